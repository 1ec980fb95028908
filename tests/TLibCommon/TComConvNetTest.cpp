/*
 * Feeds one-layer networks with outputs that follow directly from the input image through
 * TComConvNet and compares the result with that expectation and between the Caffe and Opencv back
 * ends. The usual path is a NetCase from tinyNets(), written to disk as definition and weights,
 * loaded and run on a 16-bit image, then checked by expectNetOutput. Faults are tested in child
 * processes, because the network code ends the program with exit code 1 instead of returning an
 * error. The last tests call the definition parser and the HDF5 check directly on text and bytes,
 * without running a network.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include <opencv2/imgproc.hpp>

#include "NetTestSupport.h"
#include "StandInModels.h"
#include "TLibCommon/TComCaffe.h"
#include "TLibCommon/TComNetDefinition.h"
#include "TLibCommon/TComNetFiles.h"

using namespace vextest;
using vexmodel::convolutionLayer;

namespace
{
const char* const FRAMEWORKS[] = { "Caffe", "Opencv" };

// Output value (row y, column x) of a network on image img, as a sample: round(v * 1023).
using Expectation = int (*)(const cv::Mat& img, int y, int x);

// `name` is more than a label: expectNetOutput compares it with "identity" to choose the rounding,
// and it becomes part of the model file names. `expected` is a plain function pointer, so its
// lambdas cannot capture anything.
struct NetCase
{
  const char* name;
  vexmodel::NetLayer layer;
  Expectation expected;
};

// The order matters: other tests take the identity network as front() or [0] and the constant one
// as [1].
std::vector<NetCase> tinyNets()
{
  // Row-major 3x3 kernel. Convolution layers do not flip the kernel, so index 0 weighs the
  // upper-left neighbour.
  std::vector<float> shiftTaps(9, 0.0f);
  shiftTaps[0] = 1.0f;  // output (y, x) = input (y - 1, x - 1), zero outside
  return {
    // Identity plus half a sample: truncation of the output times 1023 gives the input back.
    { "identity", convolutionLayer("res", "data", "res", 1, 1, 1, 0, { 1.0f }, 0.5f / 1023.0f),
      [](const cv::Mat& img, int y, int x) { return int(img.at<uint16_t>(y, x)); } },
    { "constant", convolutionLayer("res", "data", "res", 1, 1, 1, 0, { 0.0f }, 300.0f / 1023.0f),
      [](const cv::Mat&, int, int) { return 300; } },
    { "shift", convolutionLayer("res", "data", "res", 3, 3, 1, 1, shiftTaps, 0.0f),
      [](const cv::Mat& img, int y, int x) { return y > 0 && x > 0 ? int(img.at<uint16_t>(y - 1, x - 1)) : 0; } },
  };
}

// Takes `out` as tightly packed rows of img.cols values, whatever the row stride of `img`.
// Mismatches are counted so that a broken network reports one number instead of a failure per
// sample.
void expectNetOutput(const NetCase& tc, const cv::Mat& img, const std::vector<float>& out)
{
  // Guards the indexing below. A failed ASSERT leaves only this helper, and the calling test goes
  // on.
  ASSERT_EQ(out.size(), size_t(img.rows) * img.cols);
  int mismatches = 0;
  for (int y = 0; y < img.rows; y++)
  {
    for (int x = 0; x < img.cols; x++)
    {
      const float v = out[size_t(y) * img.cols + x];
      // The identity network adds half a sample, so it must be truncated: input 200 comes out near
      // 200.5, which truncates to 200 but could round to 201. The other networks add no such half,
      // and float error could put 300 at 299.9999, so they are rounded.
      const int sample = std::string(tc.name) == "identity" ? int(v * 1023.0f) : int(std::lround(v * 1023.0f));
      mismatches += sample != tc.expected(img, y, x);
    }
  }
  EXPECT_EQ(mismatches, 0);
}
}  // namespace

// Each tiny network gives its analytic output, and both back ends give the same floats,
// also on a view into a larger image (its own row stride, not continuous).
TEST(TComConvNet, TinyNetworksAgreeAcrossBackEndsAndStridedViews)
{
  const uint32_t seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  std::mt19937 rng(seed);
  const cv::Mat big = randomImage(40, 30, rng);
  const cv::Mat view = big(cv::Rect(5, 3, 19, 13));  // odd sizes, offset, stride 40
  // Without gaps between the rows the view would not exercise stride handling, and the comparison
  // with the packed copy would prove nothing.
  ASSERT_FALSE(view.isContinuous());
  const cv::Mat copy = view.clone();

  for (const NetCase& tc : tinyNets())
  {
    SCOPED_TRACE(tc.name);
    const NetFiles files = writeTestNet(singleLayerNet(tc.layer), std::string("tiny_") + tc.name);
    const std::vector<float> out = runOnBothBackEnds(files, "res", "res", view);
    expectNetOutput(tc, view, out);
    // The floats must match exactly, with no tolerance: the same samples at stride 19 instead of
    // 40 may not change any value.
    EXPECT_EQ(runOnBothBackEnds(files, "res", "res", copy), out);
  }
}

// Once the idle BLAS workers are stopped only the program's own thread is left (checked in
// a new process, where no network has started threads of its own yet), and a network
// still runs with its analytic output afterwards.
TEST(TComConvNetDeathTest, NetworksRunAfterTheIdleBlasWorkersAreStopped)
{
  // Reads the thread count from Linux procfs. If the file or the line is missing it returns -1,
  // which differs from 1 and so makes the child below fail.
  const auto threadCount = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
      if (line.rfind("Threads:", 0) == 0)
      {
        // "Threads:" is 8 characters long; stoi skips the white space after it.
        return std::stoi(line.substr(8));
      }
    }
    return -1;
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports its thread count only through the exit code: 0 for exactly one thread,
  // otherwise 1. The empty pattern accepts any error output.
  EXPECT_EXIT(
    {
      stopIdleBlasThreads();
      std::exit(threadCount() == 1 ? 0 : 1);
    },
    ::testing::ExitedWithCode(0), "");

  // The second call covers stopping when the workers are already stopped.
  stopIdleBlasThreads();
  stopIdleBlasThreads();
  const uint32_t seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  std::mt19937 rng(seed);
  const cv::Mat img = randomImage(19, 13, rng);
  const NetCase tc = tinyNets().front();
  const NetFiles files = writeTestNet(singleLayerNet(tc.layer), std::string("blas_") + tc.name);
  expectNetOutput(tc, img, runOnBothBackEnds(files, "res", "res", img));
}

// The Caffe back end resizes an image of another size bilinearly to the set input size
// (after channel conversion: a 3-channel image feeds a 1-channel network as grey).
TEST(TComConvNet, CaffeBackEndResizesAndConvertsChannels)
{
  const uint32_t seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  std::mt19937 rng(seed);
  const NetFiles files = writeTestNet(singleLayerNet(tinyNets()[0].layer), "resize_identity");
  const cv::Mat img = randomImage(12, 10, rng);

  TComConvNet net;
  // The 12x10 image has to shrink to 6x8, a factor of 2 across and 1.25 down, so swapped
  // dimensions would show up.
  net.init(files.definition, files.weights, "res", "Caffe", "CPU", 0, cv::Size(6, 8), cv::Size(0, 0));
  net.run(img);
  cv::Mat resized;
  cv::resize(img, resized, cv::Size(6, 8), 0, 0, cv::INTER_LINEAR);
  // The reference is resized beforehand, since the Opencv back end takes only the exact input
  // size. `resized` holds whole 16-bit samples, so equal floats mean that the resize also rounds
  // to samples before scaling to floats.
  EXPECT_EQ(net.getOutput(), runNet("Opencv", files, "res", resized));

  cv::Mat colour;
  // The three channels are equal, so conversion back to grey returns the same samples. The image
  // already has the input size, which leaves channel conversion as the only step tested here.
  cv::cvtColor(resized, colour, cv::COLOR_GRAY2BGR);
  net.run(colour);
  EXPECT_EQ(net.getOutput(), runNet("Opencv", files, "res", resized));
}

// A blob written in place: Caffe's blob "ds_conv10_global" is the output of the layer
// "sum_ds_global" that writes it last, not of the layer of the same name.
TEST(TComConvNet, BlobNameFollowsTheLastWriter)
{
  const uint32_t seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  std::mt19937 rng(seed);
  const NetFiles files = writeTestNet(vexmodel::barcDownscalerNet(), "inplace");
  const cv::Mat img = randomImage(16, 12, rng);
  // The first name is the Caffe blob, the second the OpenCV layer. The trailing 1, 2 set the
  // output to half of each side, here 8x6 for a 16x12 image.
  const std::vector<float> caffe = runOnBothBackEnds(files, "ds_conv10_global", "sum_ds_global", img, 1, 2);
  // OpenCV looks the name up as a layer and gives the values from before the in-place sum, so
  // equal results would mean the test cannot tell the two writers apart.
  EXPECT_NE(caffe, runNet("Opencv", files, "ds_conv10_global", img, 1, 2));
  // The input blob itself is a blob too.
  const std::vector<float> input = runNet("Caffe", files, "data", img);
  ASSERT_EQ(input.size(), size_t(16 * 12));
  // Index 13 is still in row 0 of the 16 wide image; the value shows that samples enter the
  // network divided by 1023.
  EXPECT_FLOAT_EQ(input[13], float(img.at<uint16_t>(0, 13)) / 1023.0f);
}

TEST(TComConvNetDeathTest, RefusesBadFrameworksFilesAndNetworks)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const NetFiles good = writeTestNet(singleLayerNet(tinyNets()[0].layer), "death_identity");
  const NetFiles twoChannels = writeTestNet(singleLayerNet(tinyNets()[0].layer, 2), "death_two_channels");

  vexmodel::NetDescription python = singleLayerNet(tinyNets()[0].layer);
  // Only the type differs from the working network, so the refusal can come from nothing else.
  python.layers[0].type = "Python";
  const NetFiles pythonNet = writeTestNet(python, "death_python");
  vexmodel::NetDescription data = singleLayerNet(tinyNets()[0].layer);
  // The added layer writes "data2", which no other layer reads, so the convolution stays valid and
  // the layer type alone is at fault.
  data.layers.insert(data.layers.begin(), vexmodel::NetLayer{ "reader", "ImageData", {}, { "data2" }, "", {} });
  const NetFiles dataNet = writeTestNet(data, "death_data");

  const std::string hdf5 = tempPath("death_weights.h5");
  // The signature follows a 512-byte user block, so looking at byte 0 alone would miss it. The
  // temporary stream closes the file at the end of the statement, before anything reads it.
  std::ofstream(hdf5, std::ios::binary) << std::string(512, '\0') << "\x89HDF\r\n\x1a\n" << std::string(64, '\0');
  const std::string broken = tempPath("death_broken.prototxt");
  std::ofstream(broken) << "input: \"data\"\nlayer { name: \"a\" type: \"Convolution\"\n";

  // `message` is a regular expression searched for in the child's error output, so literal dots
  // and bars are escaped.
  struct DeathCase
  {
    const char* what;
    NetFiles files;
    const char* framework;
    const char* message;
  };
  const DeathCase cases[] = {
    { "lower-case name", good, "caffe", "Unknown network framework \"caffe\"" },
    { "trailing space", good, "Caffe ", "Unknown network framework \"Caffe \"" },
    { "two input channels", twoChannels, "Caffe",
      "Check failed: m_numChannel == 3 \\|\\| m_numChannel == 1 Input layer should have 1 or 3 channels\\." },
    { "missing weights", { good.definition, tempPath("absent.caffemodel") }, "Opencv",
      "Cannot open the network weights file .*absent\\.caffemodel" },
    { "missing definition", { tempPath("absent.prototxt"), good.weights }, "Caffe",
      "Cannot open the network definition file .*absent\\.prototxt" },
    { "HDF5 weights", { good.definition, hdf5 }, "Caffe", "death_weights\\.h5\" is in HDF5 form" },
    { "weights are not a caffemodel", { good.definition, good.definition }, "Opencv",
      "Cannot load the network .*death_identity\\.prototxt" },
    { "syntax error", { broken, good.weights }, "Opencv", "death_broken\\.prototxt\", line 3: a closing bracket" },
    { "Python layer", pythonNet, "Opencv", "layer type \"Python\", which reads or writes other files or runs code" },
    { "data layer", dataNet, "Caffe", "layer type \"ImageData\"" },
  };
  for (const DeathCase& tc : cases)
  {
    SCOPED_TRACE(tc.what);
    // init alone must end the program; no image is ever passed.
    EXPECT_EXIT(
      {
        TComConvNet net;
        net.init(tc.files.definition, tc.files.weights, "res", tc.framework, "CPU", 0, cv::Size(4, 4),
                 cv::Size(4, 4));
      },
      testing::ExitedWithCode(1), tc.message);
  }
}

TEST(TComConvNetDeathTest, RunChecksImageBlobAndSizes)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const NetFiles files = writeTestNet(singleLayerNet(tinyNets()[0].layer), "run_identity");
  // 4 rows by 6 columns, which the messages below give as width x height: 6x4.
  const cv::Mat img(4, 6, CV_16UC1, cv::Scalar(7));
  for (const char* framework : FRAMEWORKS)
  {
    SCOPED_TRACE(framework);
    EXPECT_EXIT(runNet(framework, files, "res", cv::Mat()), testing::ExitedWithCode(1),
                "Check failed: !img.empty\\(\\) Unable to reconstruct image");
    EXPECT_EXIT(runNet(framework, files, "nope", img), testing::ExitedWithCode(1), "Unknown blob name: nope");
  }
  // The OpenCV back end reads exactly the set input size; it refuses another size.
  EXPECT_EXIT(
    {
      TComConvNet net;
      net.init(files.definition, files.weights, "res", "Opencv", "CPU", 0, cv::Size(6, 5), cv::Size(6, 5));
      net.run(img);
    },
    testing::ExitedWithCode(1), "6x4 samples does not match the input size 6x5");
  // Halving each side asks for 3x2 = 6 values, while the identity network gives one per sample, 6
  // * 4 = 24.
  EXPECT_EXIT(runNet("Opencv", files, "res", img, 1, 2), testing::ExitedWithCode(1),
              "gives 24 output values, not the 6 of the output size 3x2");
}

// GPU mode is not available: one warning, then the same result on the CPU.
TEST(TComConvNet, GpuModeWarnsAndRunsOnTheCpu)
{
  const NetFiles files = writeTestNet(singleLayerNet(tinyNets()[1].layer), "gpu_constant");
  const cv::Mat img(3, 5, CV_16UC1, cv::Scalar(100));
  testing::internal::CaptureStderr();
  TComConvNet net;
  net.init(files.definition, files.weights, "res", "Caffe", "GPU", 1, cv::Size(5, 3), cv::Size(0, 0));
  // Asks for GPU mode a second time, which would show a warning repeated per load.
  net.loadNet(files.definition, files.weights, "GPU");
  const std::string err = testing::internal::GetCapturedStderr();
  net.run(img);
  EXPECT_EQ(net.getOutput(), runNet("Caffe", files, "res", img));
  EXPECT_EQ(net.getFramework(), "Caffe");
  const size_t first = err.find("\"GPU\" is not available");
  // Must stop the test here: with npos, first + 1 would wrap to 0 and the next check would pass
  // although no warning was printed.
  ASSERT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find("\"GPU\" is not available", first + 1), std::string::npos) << "warned more than once";
}

// ---------------------------------------------------------------------------------------
// Definition reader.

TEST(TComNetDefinition, ReadsInputsLayersAndTextFormatForms)
{
  // Also covers both bracket kinds, a list value, stray separators, the older `layers` form with
  // an unquoted type, and adjacent strings that join: "o" "ut" names the blob "out".
  const char* text = R"(# comment
name: 'n\x41\101'   # both escapes give 'A'
input: "data" input_dim: 1 input_dim: 3 input_dim: 8 input_dim: 8
layer { name: "conv" type: "Convolution" bottom: "data" top: "conv"
        convolution_param < num_output: 2 kernel_size: [3, 3] >, }
layer: { name: "relu"; type: "ReLU"; bottom: "conv"; top: "conv" }
layers { name: "old" type: CONVOLUTION bottom: "conv" top: "o" "ut" }
layer { name: "in2" type: "Input" top: "extra" input_param { shape { dim: 1 dim: 2 } } }
)";
  TComNetDefinition def;
  def.parse(text, "inline");
  ASSERT_EQ(def.getInputs().size(), 2u);
  EXPECT_EQ(def.getInputs()[0].name, "data");
  EXPECT_EQ(def.getInputs()[0].shape, (std::vector<int>{ 1, 3, 8, 8 }));
  EXPECT_EQ(def.getInputs()[1].shape, (std::vector<int>{ 1, 2 }));
  EXPECT_EQ(def.getInputChannels(), 3);
  // Four layer blocks give three layers, because the "Input" one is counted among the inputs
  // instead.
  ASSERT_EQ(def.getLayers().size(), 3u);
  // "relu" works in place on "conv" and comes later, so it replaces the convolution as the writer.
  EXPECT_EQ(def.findLastWriter("conv")->name, "relu");
  EXPECT_EQ(def.findLastWriter("out")->type, "CONVOLUTION");
  EXPECT_EQ(def.findLastWriter("data"), nullptr);
  EXPECT_TRUE(def.isInputBlob("extra"));
}

TEST(TComNetDefinition, RefusedLayerTypes)
{
  // Upper-case names are the type values of the older `layers` form; both spellings must be
  // refused.
  for (const char* type : { "Data", "ImageData", "HDF5Data", "HDF5Output", "WindowData", "Python", "IMAGE_DATA",
                            "HDF5_OUTPUT", "DATA", "PYTHON" })
  {
    EXPECT_TRUE(TComNetDefinition::isRefusedLayerType(type)) << type;
  }
  // "CONVOLUTION" shows that the upper-case form by itself is no reason for refusal.
  for (const char* type : { "Convolution", "Deconvolution", "Input", "Eltwise", "Power", "ReLU", "CONVOLUTION" })
  {
    EXPECT_FALSE(TComNetDefinition::isRefusedLayerType(type)) << type;
  }
}

TEST(TComNetFiles, Hdf5SignatureAtAnyUserBlockOffset)
{
  const std::string signature = "\x89HDF\r\n\x1a\n";
  EXPECT_TRUE(isHdf5File(signature + "rest"));
  // HDF5 allows the signature at 0, 512, 1024, 2048 and further doublings, so 2048 counts and 100
  // does not. The data ends right after the signature, which also tests the end bound.
  EXPECT_TRUE(isHdf5File(std::string(2048, 'x') + signature));
  EXPECT_FALSE(isHdf5File(std::string(100, 'x') + signature));
  EXPECT_FALSE(isHdf5File(vexmodel::toCaffemodel(vexmodel::barcUpsamplerNet())));
}
