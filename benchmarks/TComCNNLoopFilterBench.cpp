// The CNN loop filter on 10-bit 4:2:0 pictures of 1920 x 1080 and 320 x 240 (CTUs of 128,
// QP 37, random samples), run by the "Opencv" back end at one OpenCV thread and at the
// default thread count, with three networks: identity (1x1), box (3x3 mean) and heavy
// (six 3x3 layers of 16 channels). Named
//   CnnDecoder/<network>/<size>/flags<percent>/threads<n|default>: filterDecodedPicture
//     with 0 %, 10 % or 100 % of the CTU flags set;
//   CnnEncoder/<network>/<size>/threads<n|default>: applyToPicture.
// Wall time per steady-state picture in ms. Counters: first_ms (the first picture of a new
// filter, network load included), loads (network loads over the whole run: one per QP
// class), passes (forward passes per picture), copy_ms, forward_ms, writeback_ms (the
// steady state's split, per picture, in wall time).

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include "CaffeNetWriter.h"
#include "TLibCommon/TComCNNLoopFilter.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"
#include "TLibEncoder/TEncCNNLoopFilter.h"

namespace
{
const int kCtuSize = 128;
const int kBitDepth = 10;

// A 3x3 convolution with a padding of 1, so the output keeps the input's size. The weight blob
// holds outputs x inputs x 9 equal values, 2304 for 16 to 16 channels, and the second blob one
// bias per output.
vexmodel::NetLayer convLayer(const std::string& name, const std::string& bottom, const std::string& top, int inputs,
                             int outputs, float weight, float bias)
{
  vexmodel::NetLayer layer;
  layer.name = name;
  layer.type = "Convolution";
  layer.bottoms = { bottom };
  layer.tops = { top };
  layer.params = "convolution_param { num_output: " + std::to_string(outputs) + " kernel_size: 3 pad: 1 }";
  layer.blobs.push_back({ { outputs, inputs, 3, 3 }, std::vector<float>(size_t(outputs) * inputs * 9, weight) });
  layer.blobs.push_back({ { outputs }, std::vector<float>(size_t(outputs), bias) });
  return layer;
}

vexmodel::NetDescription networkNamed(const std::string& name)
{
  vexmodel::NetDescription net;
  net.name = name;
  net.inputShape = { 1, 1, 16, 16 };
  if (name == "identity")
  {
    // A single weight of 1 passes the sample through; the bias is half a 10-bit step on a scale of
    // 0 to 1.
    net.layers.push_back(vexmodel::convolutionLayer("res", "data", "res", 1, 1, 1, 0, { 1.0f }, 0.5f / 1023.0f));
  }
  else if (name == "box")
  {
    // Nine weights of 1/9 add up to 1, which makes the output the mean of the 3x3 neighbourhood.
    net.layers.push_back(
      vexmodel::convolutionLayer("res", "data", "res", 3, 3, 1, 1, std::vector<float>(9, 1.0f / 9.0f), 0.3f / 1023.0f));
  }
  else
  {
    // Any other name builds the heavy network: five layers chained through bottom, then "res" back
    // to one channel. With 16 inputs the 144 weights add up to 1; the first layer has one input,
    // so its nine add up to 1/16.
    std::string bottom = "data";
    for (int i = 1; i <= 5; i++)
    {
      const std::string top = "conv" + std::to_string(i);
      net.layers.push_back(convLayer(top, bottom, top, i == 1 ? 1 : 16, 16, 1.0f / (9.0f * 16.0f), 0.0f));
      bottom = top;
    }
    net.layers.push_back(convLayer("res", bottom, "res", 16, 1, 1.0f / (9.0f * 16.0f), 0.5f / 1023.0f));
  }
  return net;
}

// The model folder of a network (written once per process), as a prefix.
std::string modelPrefix(const std::string& name)
{
  // The process id keeps benchmark runs going on at the same time out of each other's folders, and
  // the name separates the networks.
  const std::string folder =
    (std::filesystem::temp_directory_path() / ("vex-cnnlf-bench-" + std::to_string(::getpid()) + "-" + name)).string();
  // The description file serves as the marker that the folder is already written, so later cases
  // with this network reuse it.
  if (!std::filesystem::exists(folder + "/deploy.prototxt"))
  {
    std::filesystem::create_directories(folder);
    const vexmodel::NetDescription net = networkNamed(name);
    for (int qpClass : CNN_LF_QP_CLASSES)
    {
      // Each QP class gets its own weights file with the same contents, so whichever class the
      // filter picks finds a network.
      vexmodel::writeNetFiles(net, folder + "/deploy.prototxt",
                              cnnLoopFilterWeightsFile(folder + "/", qpClass));
    }
  }
  // The trailing slash matters: callers use the result as a prefix and append file names directly.
  return folder + "/";
}

struct BenchPicture
{
  TComSPS sps;
  TComPPS pps;
  TComPic pic;
  std::vector<Pel> deblocked;

  // The SPS is complete before the picture is created from it; slice QP and clipping range are set
  // on the created picture.
  BenchPicture(int width, int height, const std::string& prefix)
  {
    sps.setPicWidthInLumaSamples(width);
    sps.setPicHeightInLumaSamples(height);
    sps.setChromaFormatIdc(CHROMA_420);
    sps.setCTUSize(kCtuSize);
    sps.setMaxTotalCUDepth(5);
    sps.setBitDepth(CHANNEL_TYPE_LUMA, kBitDepth);
    sps.setBitDepth(CHANNEL_TYPE_CHROMA, kBitDepth);
    sps.setDLframework("Opencv");
    sps.setCaffeModelPrefix(prefix);
    sps.setWorkingMode("CPU");
    pic.create(sps, pps, nullptr, nullptr);
    pic.getSlice()->setSliceQp(37);
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      pic.getClipParam().setRange(ComponentID(c), 0, (1 << kBitDepth) - 1);
    }
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> sample(0, 1023);
    // One generator fills both pictures in turn, so original and reconstruction hold different
    // samples, each spread over the full 10-bit range.
    for (TComPicYuv* yuv : { pic.getPicYuvOrg(), pic.getPicYuvRec() })
    {
      for (int c = 0; c < 3; c++)
      {
        const ComponentID comp = ComponentID(c);
        for (int y = 0; y < yuv->getHeight(comp); y++)
        {
          for (int x = 0; x < yuv->getWidth(comp); x++)
          {
            yuv->getPlaneOrigin(comp)[y * yuv->getStride(comp) + x] = Pel(sample(rng));
          }
        }
      }
    }
  }
  ~BenchPicture() { pic.destroy(); }

  void setFlagPercent(int percent)
  {
    uint8_t* flags = pic.getPicSym()->getCnnLoopFilterFlags();
    const int numCtus = int(pic.getNumberOfCtusInFrame());
    for (int b = 0; b < numCtus; b++)
    {
      // Sets every (100 / percent)-th CTU. For 10 that is CTU 0, 10, 20 and so on: 14 of the 135
      // CTUs at 1920x1080, but only CTU 0 of the 6 at 320x240. The test for percent > 0 prevents a
      // division by zero, and values from 51 up set all CTUs because the quotient is 1.
      const bool on = percent >= 100 || (percent > 0 && b % (100 / percent) == 0);
      // The flags lie as three consecutive bytes per CTU, set or cleared together.
      std::memset(flags + 3 * b, on ? 1 : 0, 3);
    }
  }
};

double wallMs(const std::function<void()>& run)
{
  // The steady clock never jumps back, so the difference cannot be distorted by a change of the
  // system time.
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Runs one picture operation: the first picture of a fresh filter, then the steady state.
template <typename Filter>
void runCase(benchmark::State& state, const std::string& network, int width, int height, int threads, int percent,
             const std::function<void(Filter&, TComPic&)>& apply)
{
  // OpenCV's thread count is shared by the whole process, so it is saved here and restored at the
  // end. Otherwise a one-thread case would also slow down the "default" cases after it.
  const int savedThreads = cv::getNumThreads();
  if (threads > 0)
  {
    cv::setNumThreads(threads);
  }
  BenchPicture picture(width, height, modelPrefix(network));
  picture.setFlagPercent(percent);
  Filter filter;
  filter.create(width, height, CHROMA_420, kCtuSize, kCtuSize, 5);
  // Run before the timed loop, so that loading the network counts in first_ms and not in the
  // steady state.
  const double firstMs = wallMs([&] { apply(filter, picture.pic); });
  // The filter's statistics accumulate. This snapshot is subtracted below, so the per-picture
  // figures leave out the first picture.
  const CnnRunStats first = filter.getRunStats();
  for (auto _ : state)
  {
    // The picture is not refilled between iterations: each run starts from the samples and flags
    // the previous one left.
    apply(filter, picture.pic);
  }
  const CnnRunStats all = filter.getRunStats();
  const double pictures = double(state.iterations());
  state.counters["first_ms"] = firstMs;
  // Taken without subtracting the snapshot, because the loads of the first picture belong in this
  // total.
  state.counters["loads"] = all.networkLoads;
  state.counters["passes"] = (all.forwardPasses - first.forwardPasses) / pictures;
  // The statistics are in seconds; the factor 1000 and the division by the iterations give
  // milliseconds per picture.
  state.counters["copy_ms"] = 1000.0 * (all.copySeconds - first.copySeconds) / pictures;
  state.counters["forward_ms"] = 1000.0 * (all.forwardSeconds - first.forwardSeconds) / pictures;
  state.counters["writeback_ms"] = 1000.0 * (all.writeBackSeconds - first.writeBackSeconds) / pictures;
  cv::setNumThreads(savedThreads);
}

void registerCases()
{
  const struct
  {
    int width, height;
    const char* name;
  } sizes[] = { { 1920, 1080, "1920x1080" }, { 320, 240, "320x240" } };
  for (const auto& size : sizes)
  {
    for (const char* network : { "identity", "box", "heavy" })
    {
      // The heavy network at the large size gets one iteration instead of five. A decoder case
      // with no flags set keeps five.
      const bool slow = std::string(network) == "heavy" && size.width == 1920;
      // A value of 0 leaves OpenCV's current thread count untouched, which is the "default" case.
      for (int threads : { 1, 0 })
      {
        const std::string threadName = threads > 0 ? "threads1" : "threadsdefault";
        for (int percent : { 0, 10, 100 })
        {
          const std::string name = std::string("CnnDecoder/") + network + "/" + size.name + "/flags" +
                                   std::to_string(percent) + "/" + threadName;
          // The body runs after this function has returned. It copies the size entry, and network
          // points to a string literal, so both stay valid. Real time is reported because CPU time
          // of the calling thread would miss work done on OpenCV's other threads.
          benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
            runCase<TComCNNLoopFilter>(state, network, size.width, size.height, threads, percent,
                                       [](TComCNNLoopFilter& f, TComPic& pic) { f.filterDecodedPicture(&pic); });
          })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(slow && percent > 0 ? 1 : 5);
        }
        const std::string name = std::string("CnnEncoder/") + network + "/" + size.name + "/" + threadName;
        // The encoder cases do not vary the flags; all of them are set before the first picture.
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
          runCase<TEncCNNLoopFilter>(state, network, size.width, size.height, threads, 100,
                                     [](TEncCNNLoopFilter& f, TComPic& pic) { f.applyToPicture(&pic); });
        })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(slow ? 1 : 5);
      }
    }
  }
}

// The initialiser registers all cases before main; the value 0 itself carries no meaning.
const int kRegistered = (registerCases(), 0);
}  // namespace
