// The CU decision over the shared tree clip (320x240, 8-bit 4:2:0): an I picture, then P
// pictures that each refer to the previous reconstruction, every CTU of 128x128 decided
// and its syntax written; one thread. The encoder library is configured as VexEncoder
// configures it from its option defaults (every default tool), with the CNN loop filter
// and block-adaptive resolution off and one QP for all pictures; each P picture takes its
// largest binary-tree root from the CUs of the one before, as the GOP coder does (the
// last one is the counter "lastMaxBt"). "cuDecision/<setting>/
// <QP>": setting A has ECU, ESD, FDM and LCTUFast off, C all of them on, ECU, ESD, FDM,
// LCTUFast each alone, and "default" the option defaults (FDM and LCTUFast).
// Counters: CPU milliseconds per I and per P picture (the machine may be shared; CPU time
// keeps the ratios steady), bits (written CTU syntax), PSNR-Y, the decision's work (nodes,
// mode-search nodes, saved-route hits, checks, merge candidates coded, split trials) and
// "pruning" (0 in the benchmark-only build VEX_BENCH_NO_PRUNING).
// The clip is read from VEX_TEST_DATA (default /work/shared/testdata); frames from
// VEX_CU_BENCH_FRAMES (default 9; a clip with fewer frames is looped); VEX_CU_BENCH_CROP
// (WxH, for example 160x128) codes the top-left window of that size instead of the whole
// picture. tools/bench.sh cu prints the time ratios and BD-rates against setting A.
//
// "barcTrial/<off|on>/<QP>": the first VEX_BARC_BENCH_FRAMES (default 1) frames each coded
// as an I picture with BarcIntraLuma off or on (the stand-in networks, run from a folder
// of their own), the half-resolution originals and the final up-sampling included as the
// slice coder runs them. Counters: milliseconds per I picture, bits, PSNR-Y, and the CTUs
// that tried reduced resolution and kept it with the fixed filter or the network.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/TLibEncoder/CuTreeScene.h"
#include "../tests/common/StandInModelFolder.h"
#include "TLibEncoder/AdaptiveMaxBtSize.h"
#include "VexEncTop.h"

namespace
{
const int CLIP_WIDTH = 320;
const int CLIP_HEIGHT = 240;
const int CLIP_FRAMES = 30;

std::string clipPath()
{
  const char* dir = std::getenv("VEX_TEST_DATA");
  return std::string(dir != nullptr ? dir : "/work/shared/testdata") + "/tree_320x240_8bit_420_30f.yuv";
}

int frameCount(const char* variable = "VEX_CU_BENCH_FRAMES", int fallback = 9)
{
  const char* n = std::getenv(variable);
  return n != nullptr ? std::max(1, std::atoi(n)) : fallback;
}

// The coded window: VEX_CU_BENCH_CROP=WxH (even sides within the clip), else the clip.
bool codedWindow(int& width, int& height)
{
  width = CLIP_WIDTH;
  height = CLIP_HEIGHT;
  const char* crop = std::getenv("VEX_CU_BENCH_CROP");
  if (crop == nullptr)
  {
    return true;
  }
  return std::sscanf(crop, "%dx%d", &width, &height) == 2 && width >= 8 && height >= 8 && width <= CLIP_WIDTH &&
         height <= CLIP_HEIGHT && width % 2 == 0 && height % 2 == 0;
}

// One 4:2:0 8-bit frame (the top-left window of a clip frame) as three planes.
struct Frame
{
  int width = CLIP_WIDTH;
  int height = CLIP_HEIGHT;
  std::vector<uint8_t> planes[3];
  int sample(ComponentID c, int x, int y) const
  {
    const int w = c == COMPONENT_Y ? width : width / 2;
    return planes[c][size_t(y) * size_t(w) + size_t(x)];
  }
};

// count frames of width x height from the clip, looping over it when it holds fewer.
bool readFrames(int count, std::vector<Frame>& frames, int width = CLIP_WIDTH, int height = CLIP_HEIGHT)
{
  std::FILE* f = std::fopen(clipPath().c_str(), "rb");
  if (f == nullptr)
  {
    return false;
  }
  frames.resize(size_t(count));
  std::vector<uint8_t> row(CLIP_WIDTH);
  bool ok = true;
  for (int i = 0; i < count && ok; i++)
  {
    Frame& frame = frames[size_t(i)];
    frame.width = width;
    frame.height = height;
    const long frameBytes = long(CLIP_WIDTH) * CLIP_HEIGHT * 3 / 2;
    ok = std::fseek(f, long(i % CLIP_FRAMES) * frameBytes, SEEK_SET) == 0;
    for (int c = 0; c < 3 && ok; c++)
    {
      const int shift = c == 0 ? 0 : 1;
      const int clipW = CLIP_WIDTH >> shift;
      const int w = width >> shift;
      const int h = height >> shift;
      frame.planes[c].resize(size_t(w) * size_t(h));
      for (int y = 0; y < (CLIP_HEIGHT >> shift) && ok; y++)
      {
        ok = std::fread(row.data(), 1, size_t(clipW), f) == size_t(clipW);
        if (ok && y < h)
        {
          std::copy(row.begin(), row.begin() + w, frame.planes[c].begin() + std::ptrdiff_t(y) * w);
        }
      }
    }
  }
  std::fclose(f);
  return ok;
}

double lumaPsnr(const TComPicYuv* org, const TComPicYuv* rec, int width, int height)
{
  double sse = 0;
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      const double d = org->getPlaneOrigin(COMPONENT_Y)[y * org->getStride(COMPONENT_Y) + x] -
                       rec->getPlaneOrigin(COMPONENT_Y)[y * rec->getStride(COMPONENT_Y) + x];
      sse += d * d;
    }
  }
  return sse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * width * height / sse);
}

// Processor time of the process in milliseconds.
double cpuMilliseconds()
{
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Decides every CTU of the scene's picture and writes its syntax; the bits written.
uint64_t decideAndWritePicture(cutreetest::CuTreeScene& scene)
{
  uint64_t bits = 0;
  for (uint32_t addr = 0; addr < scene.numCtus(); addr++)
  {
    TComDataCU* ctu = scene.decide(addr);
    TEncEntropy* entropy = scene.top.getEntropyCoder();
    entropy->setEntropyCoder(scene.ctuRdCoder());
    entropy->setBitstream(&scene.bitCounter);
    entropy->resetBits();
    scene.cu.writeCtu(ctu);
    bits += entropy->getNumberOfWrittenBits();
  }
  return bits;
}

// The encoder library's configuration as VexEncoder derives it from its option defaults
// for a width x height clip at one QP: CTU 128 and every default tool, the CNN loop filter
// and block-adaptive resolution off, a GOP of one P picture with the previous picture as
// its only reference and no QP offset.
class DefaultEncoderConfiguration : public VexEncTop
{
public:
  bool read(int width, int height, int qp)
  {
    const std::vector<std::string> args = { "VexEncoder", "-i", clipPath(), "-b", "/dev/null",
                                            "-wdt", std::to_string(width), "-hgt", std::to_string(height),
                                            "-fr", "30", "-f", "9", "-q", std::to_string(qp),
                                            "--CNNLoopFilterFlag=0", "--BarcIntraLuma=0", "--GOPSize=1",
                                            "--Frame1=P 1 0 0.0 0.0 0.4 0 0 0 1 1 -1 0" };
    std::vector<const char*> argv;
    for (const std::string& a : args)
    {
      argv.push_back(a.c_str());
    }
    // The configuration report goes nowhere: the benchmark's output is its table.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    std::FILE* null = std::fopen("/dev/null", "w");
    dup2(fileno(null), STDOUT_FILENO);
    const bool ok = parseConfiguration(int(argv.size()), argv.data());
    if (ok)
    {
      configureEncoder();
    }
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::fclose(null);
    return ok;
  }
  const TEncCfg& library() const { return m_encTop; }
};

struct Setting
{
  bool ecu, esd, fdm, lctuFast;
};

void cuDecision(benchmark::State& state, Setting setting)
{
  const int qp = int(state.range(0));
  int width = 0;
  int height = 0;
  if (!codedWindow(width, height))
  {
    state.SkipWithError("VEX_CU_BENCH_CROP is not WxH with even sides of 8 to the clip's size");
    return;
  }
  std::vector<Frame> frames;
  if (!readFrames(frameCount(), frames, width, height))
  {
    state.SkipWithError("the tree clip cannot be read (VEX_TEST_DATA)");
    return;
  }
  DefaultEncoderConfiguration defaults;
  // The settings of the whole clip (a window smaller than 256 samples in both directions
  // would lower the CTU size), applied to the window.
  if (!defaults.read(CLIP_WIDTH, CLIP_HEIGHT, qp))
  {
    state.SkipWithError("VexEncoder's option defaults were refused");
    return;
  }
  for (auto _ : state)
  {
    double msI = 0;
    double msP = 0;
    uint64_t bits = 0;
    double psnr = 0;
    TEncCu::Counters work;
    double lastMaxBt = 0;  // the last picture's largest binary-tree root
    std::vector<Pel> previous[3];
    AdaptiveMaxBtSize::instance().reset();
    for (size_t i = 0; i < frames.size(); i++)
    {
      cutreetest::SceneOptions o;
      o.width = width;
      o.height = height;
      o.ctuSize = 128;
      o.qp = qp;
      o.sliceType = i == 0 ? I_SLICE : P_SLICE;
      o.poc = int(i);
      o.configure = [&](TEncTop& top) {
        static_cast<TEncCfg&>(top) = defaults.library();
        top.setSourceWidth(width);
        top.setSourceHeight(height);
        top.setUseEarlyCU(setting.ecu);
        top.setUseEarlySkipDetection(setting.esd);
        top.setUseFastDecisionForMerge(setting.fdm);
        top.setLCTUFast(setting.lctuFast ? 1 : 0);
      };
      cutreetest::CuTreeScene scene(o);
      const Frame& frame = frames[i];
      vextest::fillPicture(scene.pic->getPicYuvOrg(), [&](ComponentID c, int x, int y) { return frame.sample(c, x, y); });
      if (i > 0)
      {
        scene.addShiftedReference(0, 0);
        vextest::fillPicture(scene.reference->getPicYuvRec(), [&](ComponentID c, int x, int y) {
          const int w = c == COMPONENT_Y ? width : width / 2;
          return int(previous[c][size_t(y) * size_t(w) + size_t(x)]);
        });
      }
      // The largest binary-tree root from the CUs of the previous P picture, as the GOP
      // coder sets it.
      AdaptiveMaxBtSize::instance().applyToSlice(scene.slice);
      scene.slice->deriveBoundaryHalvings();
      lastMaxBt = scene.slice->getMaxBTSize();
      const double start = cpuMilliseconds();
      bits += decideAndWritePicture(scene);
      (i == 0 ? msI : msP) += cpuMilliseconds() - start;
      psnr += lumaPsnr(scene.pic->getPicYuvOrg(), scene.pic->getPicYuvRec(), width, height);
      // The reconstruction is the next picture's reference.
      TComPicYuv* rec = scene.pic->getPicYuvRec();
      for (int c = 0; c < 3; c++)
      {
        const ComponentID comp = ComponentID(c);
        previous[c].resize(size_t(rec->getWidth(comp) * rec->getHeight(comp)));
        for (int y = 0; y < rec->getHeight(comp); y++)
        {
          for (int x = 0; x < rec->getWidth(comp); x++)
          {
            previous[c][size_t(y * rec->getWidth(comp) + x)] = rec->getPlaneOrigin(comp)[y * rec->getStride(comp) + x];
          }
        }
      }
      const TEncCu::Counters& n = scene.cu.getCounters();
      work.nodes += n.nodes;
      work.modeSearchNodes += n.modeSearchNodes;
      work.savedRouteHits += n.savedRouteHits;
      work.mergeSkipChecks += n.mergeSkipChecks;
      work.mergeRdTrials[0] += n.mergeRdTrials[0] + n.mergeRdTrials[1];
      work.earlySkips += n.earlySkips;
      work.intraChecks += n.intraChecks;
      work.interChecks[0] += n.interChecks[0] + n.interChecks[1] + n.interChecks[2];
      work.binarySplitTrials += n.binarySplitTrials + n.tripleSplitTrials;
      work.quadSplitTrials += n.quadSplitTrials;
    }
    const double numP = double(frames.size() - 1);
    state.counters["width"] = width;
    state.counters["height"] = height;
    state.counters["frames"] = double(frames.size());
    state.counters["pruning"] = TEncCu::DECISION_PRUNING ? 1 : 0;
    state.counters["msPerI"] = msI;
    state.counters["msPerP"] = numP > 0 ? msP / numP : 0;
    state.counters["bits"] = double(bits);
    state.counters["psnrY"] = psnr / double(frames.size());
    state.counters["nodes"] = double(work.nodes);
    state.counters["searchNodes"] = double(work.modeSearchNodes);
    state.counters["routeHits"] = double(work.savedRouteHits);
    state.counters["mergeChecks"] = double(work.mergeSkipChecks);
    state.counters["mergeRdTrials"] = double(work.mergeRdTrials[0]);
    state.counters["earlySkips"] = double(work.earlySkips);
    state.counters["interChecks"] = double(work.interChecks[0]);
    state.counters["intraChecks"] = double(work.intraChecks);
    state.counters["btTtTrials"] = double(work.binarySplitTrials);
    state.counters["qtTrials"] = double(work.quadSplitTrials);
    state.counters["lastMaxBt"] = lastMaxBt;
  }
}

void barcTrial(benchmark::State& state, bool barc)
{
  const int qp = int(state.range(0));
  std::vector<Frame> frames;
  if (!readFrames(frameCount("VEX_BARC_BENCH_FRAMES", 1), frames))
  {
    state.SkipWithError("the tree clip cannot be read (VEX_TEST_DATA)");
    return;
  }
  vextest::StandInModelFolder models((std::filesystem::temp_directory_path() / "vex-barc-bench").string());
  for (auto _ : state)
  {
    double ms = 0;
    uint64_t bits = 0;
    double psnr = 0;
    TEncCu::Counters work;
    for (const Frame& frame : frames)
    {
      cutreetest::SceneOptions o;
      o.width = CLIP_WIDTH;
      o.height = CLIP_HEIGHT;
      o.ctuSize = 128;
      o.qp = qp;
      o.configure = [&](TEncTop& top) {
        top.setMinQTLumaISlice(8);
        top.setBarcIntraLuma(barc);
        top.setDLFramework("Caffe");
        top.setWorkingMode("CPU");
      };
      cutreetest::CuTreeScene scene(o);
      vextest::fillPicture(scene.pic->getPicYuvOrg(), [&](ComponentID c, int x, int y) { return frame.sample(c, x, y); });
      const auto start = std::chrono::steady_clock::now();
      if (barc)
      {
        scene.prepareReducedResolution();
      }
      bits += decideAndWritePicture(scene);
      scene.pic->upsampleReducedPicture();
      ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      psnr += lumaPsnr(scene.pic->getPicYuvOrg(), scene.pic->getPicYuvRec(), CLIP_WIDTH, CLIP_HEIGHT);
      const TEncCu::Counters& n = scene.cu.getCounters();
      work.reducedTrials += n.reducedTrials;
      work.reducedFixed += n.reducedFixed;
      work.reducedNetwork += n.reducedNetwork;
    }
    const double count = double(frames.size());
    state.counters["msPerI"] = ms / count;
    state.counters["bits"] = double(bits) / count;
    state.counters["psnrY"] = psnr / count;
    state.counters["ctus"] = count * ((CLIP_WIDTH + 127) / 128) * ((CLIP_HEIGHT + 127) / 128);
    state.counters["tried"] = double(work.reducedTrials);
    state.counters["fixed"] = double(work.reducedFixed);
    state.counters["network"] = double(work.reducedNetwork);
  }
}

void qps(benchmark::internal::Benchmark* b)
{
  for (int qp : { 22, 27, 32, 37 })
  {
    b->Arg(qp);
  }
  b->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}
}  // namespace

BENCHMARK_CAPTURE(cuDecision, A, Setting{ false, false, false, false })->Apply(qps);
BENCHMARK_CAPTURE(cuDecision, C, Setting{ true, true, true, true })->Apply(qps);
BENCHMARK_CAPTURE(cuDecision, ECU, Setting{ true, false, false, false })->Apply(qps);
BENCHMARK_CAPTURE(cuDecision, ESD, Setting{ false, true, false, false })->Apply(qps);
BENCHMARK_CAPTURE(cuDecision, FDM, Setting{ false, false, true, false })->Apply(qps);
BENCHMARK_CAPTURE(cuDecision, LCTUFast, Setting{ false, false, false, true })->Apply(qps);
BENCHMARK_CAPTURE(cuDecision, default, Setting{ false, false, true, true })->Apply(qps);
BENCHMARK_CAPTURE(barcTrial, off, false)->Apply(qps);
BENCHMARK_CAPTURE(barcTrial, on, true)->Apply(qps);
