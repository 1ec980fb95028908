// The CU decision over the shared tree clip (320x240, 8-bit 4:2:0): an I picture, then P
// pictures that each refer to the previous reconstruction, every CTU of 128x128 decided
// and its syntax written; one thread. "cuDecision/<setting>/<QP>": setting A has ECU,
// ESD, FDM and LCTUFast off, C all of them on, and ECU, ESD, FDM, LCTUFast each alone.
// Counters: milliseconds per I and per P picture, bits (written CTU syntax), PSNR-Y, and
// the decision's work (nodes, mode-search nodes, saved-route hits, checks, split trials).
// The clip is read from VEX_TEST_DATA (default /work/shared/testdata); frames from
// VEX_CU_BENCH_FRAMES (default 9).
//
// "barcTrial/<off|on>/<QP>": the first VEX_BARC_BENCH_FRAMES (default 1) frames each coded
// as an I picture with BarcIntraLuma off or on (the stand-in networks, run from a folder
// of their own), the half-resolution originals and the final up-sampling included as the
// slice coder runs them. Counters: milliseconds per I picture, bits, PSNR-Y, and the CTUs
// that tried reduced resolution and kept it with the fixed filter or the network.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/TLibEncoder/CuTreeScene.h"
#include "../tests/common/StandInModelFolder.h"

namespace
{
const int CLIP_WIDTH = 320;
const int CLIP_HEIGHT = 240;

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

// One 4:2:0 8-bit frame as three planes.
struct Frame
{
  std::vector<uint8_t> planes[3];
  int sample(ComponentID c, int x, int y) const
  {
    const int w = c == COMPONENT_Y ? CLIP_WIDTH : CLIP_WIDTH / 2;
    return planes[c][size_t(y) * size_t(w) + size_t(x)];
  }
};

bool readFrames(int count, std::vector<Frame>& frames)
{
  std::FILE* f = std::fopen(clipPath().c_str(), "rb");
  if (f == nullptr)
  {
    return false;
  }
  frames.resize(size_t(count));
  bool ok = true;
  for (Frame& frame : frames)
  {
    for (int c = 0; c < 3 && ok; c++)
    {
      const size_t n = c == 0 ? size_t(CLIP_WIDTH * CLIP_HEIGHT) : size_t(CLIP_WIDTH * CLIP_HEIGHT / 4);
      frame.planes[c].resize(n);
      ok = std::fread(frame.planes[c].data(), 1, n, f) == n;
    }
  }
  std::fclose(f);
  return ok;
}

double lumaPsnr(const TComPicYuv* org, const TComPicYuv* rec)
{
  double sse = 0;
  for (int y = 0; y < CLIP_HEIGHT; y++)
  {
    for (int x = 0; x < CLIP_WIDTH; x++)
    {
      const double d = org->getPlaneOrigin(COMPONENT_Y)[y * org->getStride(COMPONENT_Y) + x] -
                       rec->getPlaneOrigin(COMPONENT_Y)[y * rec->getStride(COMPONENT_Y) + x];
      sse += d * d;
    }
  }
  return sse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * CLIP_WIDTH * CLIP_HEIGHT / sse);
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

struct Setting
{
  bool ecu, esd, fdm, lctuFast;
};

void cuDecision(benchmark::State& state, Setting setting)
{
  const int qp = int(state.range(0));
  std::vector<Frame> frames;
  if (!readFrames(frameCount(), frames))
  {
    state.SkipWithError("the tree clip cannot be read (VEX_TEST_DATA)");
    return;
  }
  for (auto _ : state)
  {
    double msI = 0;
    double msP = 0;
    uint64_t bits = 0;
    double psnr = 0;
    TEncCu::Counters work;
    std::vector<Pel> previous[3];
    for (size_t i = 0; i < frames.size(); i++)
    {
      cutreetest::SceneOptions o;
      o.width = CLIP_WIDTH;
      o.height = CLIP_HEIGHT;
      o.ctuSize = 128;
      o.qp = qp;
      o.sliceType = i == 0 ? I_SLICE : P_SLICE;
      o.configure = [&](TEncTop& top) {
        top.setMinQTLumaISlice(8);
        top.setMinQTNonISlice(8);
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
          const int w = c == COMPONENT_Y ? CLIP_WIDTH : CLIP_WIDTH / 2;
          return int(previous[c][size_t(y) * size_t(w) + size_t(x)]);
        });
      }
      const auto start = std::chrono::steady_clock::now();
      bits += decideAndWritePicture(scene);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      (i == 0 ? msI : msP) += ms;
      psnr += lumaPsnr(scene.pic->getPicYuvOrg(), scene.pic->getPicYuvRec());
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
      work.intraChecks += n.intraChecks;
      work.interChecks[0] += n.interChecks[0] + n.interChecks[1] + n.interChecks[2];
      work.binarySplitTrials += n.binarySplitTrials + n.tripleSplitTrials;
      work.quadSplitTrials += n.quadSplitTrials;
    }
    const double numP = double(frames.size() - 1);
    state.counters["msPerI"] = msI;
    state.counters["msPerP"] = numP > 0 ? msP / numP : 0;
    state.counters["bits"] = double(bits);
    state.counters["psnrY"] = psnr / double(frames.size());
    state.counters["nodes"] = double(work.nodes);
    state.counters["searchNodes"] = double(work.modeSearchNodes);
    state.counters["routeHits"] = double(work.savedRouteHits);
    state.counters["mergeChecks"] = double(work.mergeSkipChecks);
    state.counters["interChecks"] = double(work.interChecks[0]);
    state.counters["intraChecks"] = double(work.intraChecks);
    state.counters["btTtTrials"] = double(work.binarySplitTrials);
    state.counters["qtTrials"] = double(work.quadSplitTrials);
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
      psnr += lumaPsnr(scene.pic->getPicYuvOrg(), scene.pic->getPicYuvRec());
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
BENCHMARK_CAPTURE(barcTrial, off, false)->Apply(qps);
BENCHMARK_CAPTURE(barcTrial, on, true)->Apply(qps);
