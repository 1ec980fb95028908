#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "NetTestSupport.h"
#include "StandInModels.h"

using namespace vextest;

namespace
{
// Largest distance between the samples a network run gives and the exact reference.
template <typename Sample, typename Reference>
double worstError(int width, int height, Sample&& sample, Reference&& reference)
{
  double worst = 0;
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      worst = std::max(worst, std::abs(double(sample(y, x)) - reference(y, x)));
    }
  }
  return worst;
}

}  // namespace

// The up-sampler's output is sample / 1023 - 0.5: adding 0.5 back and rounding gives the
// bilinear interpolation to within rounding, in both back ends alike.
TEST(StandInModels, UpsamplerIsBilinearWithTheHalfOffsetContract)
{
  // The seed goes into the trace, so a failure on random samples can be repeated.
  const uint32_t seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  std::mt19937 rng(seed);
  const NetFiles files = writeTestNet(vexmodel::barcUpsamplerNet(), "standin_up");
  // Odd sizes on purpose; the output is 26 x 18, and 26 is the row length used to index it below.
  const cv::Mat img = randomImage(13, 9, rng);
  const std::vector<float> out = runOnBothBackEnds(files, "conv18", "conv18", img, 2, 1);
  ASSERT_EQ(out.size(), size_t(4 * 13 * 9));
  // Adding 0.5 before the cast rounds to the nearest sample. An output of 0, for example, gives
  // int(511.5 + 0.5) = 512.
  auto sample = [&](int y, int x) { return int(1023.0 * (double(out[size_t(y) * 26 + x]) + 0.5) + 0.5); };
  // Rounding accounts for up to 0.5 of the difference; the extra 0.001 is room for float error in
  // the network.
  EXPECT_LE(worstError(26, 18, sample, [&](int y, int x) {
                         return bilinear2x([&](int r, int c) { return double(img.at<uint16_t>(r, c)); }, img.rows,
                                           img.cols, y, x);
                       }), 0.5 + 1e-3);

  // The highest sample must come back as 1023: the network gives about 0.5, and 1023 * 1.0 + 0.5
  // is cut to 1023. No clipping is applied here.
  const cv::Mat flat(4, 4, CV_16UC1, cv::Scalar(1023));
  const std::vector<float> flatOut = runNet("Caffe", files, "conv18", flat);
  for (float f : flatOut)
  {
    EXPECT_EQ(int(1023.0 * (double(f) + 0.5) + 0.5), 1023);
  }
}

TEST(StandInModels, DownscalerIsTheMeanOfEach2x2Block)
{
  const uint32_t seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  std::mt19937 rng(seed);
  const NetFiles files = writeTestNet(vexmodel::barcDownscalerNet(), "standin_down");
  const cv::Mat img = randomImage(14, 10, rng);
  // The back ends name the same output differently: the first name is a blob for Caffe, the second
  // a layer for OpenCV.
  const std::vector<float> out = runOnBothBackEnds(files, "ds_conv10_global", "sum_ds_global", img, 1, 2);
  ASSERT_EQ(out.size(), size_t(7 * 5));
  // No half offset here, unlike the up-sampler: the output is simply sample / 1023.
  auto sample = [&](int y, int x) { return int(double(out[size_t(y) * 7 + x]) * 1023.0 + 0.5); };
  auto mean = [&](int y, int x) {
    // The even image size keeps the last block inside: x = 6 reads columns 12 and 13 of 14.
    const cv::Mat block = img(cv::Rect(2 * x, 2 * y, 2, 2));
    return cv::sum(block)[0] / 4.0;
  };
  EXPECT_LE(worstError(7, 5, sample, mean), 0.5 + 1e-3);
}

// The build's generator writes every file the codec loads, under the names it loads.
TEST(StandInModels, WritesEveryModelFile)
{
  const std::string folder = tempPath("standin_all");
  // The folder is made first, so that the generator has somewhere to write.
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(vexmodel::writeStandInModels(folder));
  std::vector<std::string> names = { "net_edsr_baseline.prototxt", "net_crcnn.prototxt",
                                     "test54_params_iter_80000.caffemodel", "deploy.prototxt" };
  for (int qp : { 27, 32, 37, 42 })
  {
    names.push_back("Barc_EDSR_Baseline_" + std::to_string(qp) + "_3.caffemodel");
  }
  for (int qp : { 28, 34, 40, 46 })
  {
    names.push_back("QP" + std::to_string(qp) + ".caffemodel");
  }
  for (const std::string& name : names)
  {
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + name)) << name;
  }
  const NetFiles loopFilter{ folder + "/deploy.prototxt", folder + "/QP34.caffemodel" };
  const cv::Mat img(5, 7, CV_16UC1, cv::Scalar(517));
  for (float v : runNet("Opencv", loopFilter, "res", img))
  {
    // This cast truncates without adding 0.5, so an output even slightly below 517 / 1023 would
    // give 516 and fail.
    EXPECT_EQ(int(v * 1023.0f), 517);
  }
}
