// The motion search per block on a textured 416x240 reference with a known motion of
// (5 + 1/4, 3 + 1/2) samples: the integer search of each FastSearch mode and the
// fractional refinement, for blocks of 8x8 to 128x128, on the vector kernels and on the
// plain ones ("search/<stage>/<form>/<side>"). Counters: search points per block and
// heap allocations per block (expected 0).

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include <benchmark/benchmark.h>

#include "../tests/TLibCommon/CuTestPicture.h"
#include "TLibCommon/TComInterpolationFilter.h"
#include "TLibCommon/TComRdCostKernels.h"
#include "TLibEncoder/TEncCfg.h"
#include "TLibEncoder/TEncSearch.h"

namespace
{
// Counts every call of the replaced operator new in the whole program, the benchmark library's
// included, so a single reading means nothing: take the difference of two readings around the code
// of interest.
std::atomic<uint64_t> g_allocations{ 0 };
}  // namespace

// Replaces the global allocation for the whole program. A request of 0 bytes is raised to 1
// because malloc(0) may return null, which would be taken here for a failed allocation.
void* operator new(size_t size)
{
  // Relaxed order is enough, as no other data is published through the counter.
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size != 0 ? size : 1))
  {
    return p;
  }
  throw std::bad_alloc();
}
// Has to match operator new above, which takes its memory from malloc.
void operator delete(void* p) noexcept
{
  std::free(p);
}
// The sized form may be chosen by the compiler instead of the plain one, so it must go to free as
// well.
void operator delete(void* p, size_t) noexcept
{
  std::free(p);
}

namespace
{
const int PIC_WIDTH = 416;
const int PIC_HEIGHT = 240;
const uint32_t CTU_SIZE = 128;
// 21 = 5 * 4 + 1 and 14 = 3 * 4 + 2, so a shift right by 2 gives the whole samples (5, 3) and a
// mask with 3 gives the quarters (1, 2).
const int MOTION_QX = 21;  // quarter samples
const int MOTION_QY = 14;

// Depends on the position alone, so every run and both kernel forms see the same picture. The
// values stay within 128 - 75 = 53 and 128 + 75 + 10 = 213, which fits 8 bits without clipping.
int texture(int x, int y)
{
  return int(128 + 45 * std::sin(x * 0.23) * std::cos(y * 0.19) + 30 * std::sin((x - 2 * y) * 0.07)
             + ((x * 7 + y * 3) % 11));
}

// Gives each component the same pattern over its own size. Padding comes last because it spreads
// the finished edge samples outward; the searched block lies at the top edge, so upward candidates
// read that border.
void fill(TComPicYuv* pic)
{
  for (int c = 0; c < pic->getNumberValidComponents(); c++)
  {
    const ComponentID comp = ComponentID(c);
    for (int y = 0; y < pic->getHeight(comp); y++)
    {
      for (int x = 0; x < pic->getWidth(comp); x++)
      {
        pic->getPlaneOrigin(comp)[y * pic->getStride(comp) + x] = Pel(texture(x, y));
      }
    }
  }
  pic->setBorderExtension(false);
  pic->padBorders();
}

// The search object with its steps in reach of the benchmark.
class BenchSearch : public TEncSearch
{
public:
  using TEncSearch::IntTZSearchStruct;
  using TEncSearch::xDiamondPatternSearch;
  using TEncSearch::xExtendedPatternSearch;
  using TEncSearch::xFractionalRefinement;
  using TEncSearch::xFullSearch;
  void setMethod(int method) { m_motionEstimationSearchMethod = method; }
  DistortionParams& distParam() { return m_cDistParam; }
};

// Holds all that one run needs. The slice is given the address of ref.pic, and the search those of
// cfg and rd, so a Scene must stay where it was built; cfg and rd are declared before search and
// so outlive it.
struct Scene
{
  Scene(int side, int searchRange)
    : cur(PIC_WIDTH, PIC_HEIGHT, CTU_SIZE, CHROMA_420, P_SLICE), ref(PIC_WIDTH, PIC_HEIGHT, CTU_SIZE, CHROMA_420,
                                                                     P_SLICE)
  {
    cur.startAll();
    fill(ref.pic.getPicYuvRec());
    TComSlice* slice = cur.slice();
    slice->setNumRefIdx(REF_PIC_LIST_0, 1);
    slice->setRefPic(&ref.pic, REF_PIC_LIST_0, 0);
    slice->setRefPOC(0, REF_PIC_LIST_0, 0);
    slice->setPOC(1);
    cfg.setSourceWidth(PIC_WIDTH);
    cfg.setSourceHeight(PIC_HEIGHT);
    cfg.setChromaFormatIdc(CHROMA_420);
    cfg.setBitDepth(CHANNEL_TYPE_LUMA, 8);
    cfg.setBitDepth(CHANNEL_TYPE_CHROMA, 8);
    cfg.setUseHADME(true);
    cfg.setFastMEAssumingSmootherMVEnabled(true);
    rd.setLambdaAndMotionCost(20.0);
    search.init(&cfg, nullptr, searchRange, 4, 1, CTU_SIZE, CTU_SIZE, 5, nullptr, &rd, nullptr, nullptr);
    // Fixed values keep the rate part of the motion cost the same in each run, independent of
    // anything coded before.
    ModeBitCosts& bits = *search.getContextBitCosts();
    bits.mvdBits[0][0] = 4000;
    bits.mvdBits[0][1] = 40000;
    bits.mvdBits[1][0] = 30000;
    bits.mvdBits[1][1] = 36000;
    // With blocks up to 128 wide and a range of 64, horizontal candidates span columns 64 to 319,
    // inside the 416 of the picture.
    cu = cur.ctu(1);  // at (128, 0)
    cu->setPredModeSubParts(MODE_INTER);
    cu->setSizeSubParts(uint32_t(side), uint32_t(side), 0);
    org.create(CTU_SIZE, CTU_SIZE, CHROMA_420);
    // The original: the reference at the known motion, interpolated as motion
    // compensation would.
    const TComPicYuv* r = ref.pic.getPicYuvRec();
    const int stride = r->getStride(COMPONENT_Y);
    // Row 3, column 128 + 5 = 133: the block's own position moved by the whole-sample part of the
    // motion.
    const Pel* src = r->getPlaneOrigin(COMPONENT_Y) + (MOTION_QY >> 2) * stride + 128 + (MOTION_QX >> 2);
    std::vector<Pel> tmp(size_t(side) * size_t(side + 7));
    // The vertical filter reads three rows above and four below each sample, so this pass starts
    // three rows early and makes side + 7 rows (15 for a side of 8). The fraction is in
    // sixteenths: (21 & 3) * 4 = 4, a quarter sample.
    TComInterpolationFilter::interpolateHorizontal(COMPONENT_Y, src - 3 * stride, stride, tmp.data(), side, side,
                                                   side + 7, (MOTION_QX & 3) * 4, false, CHROMA_420, 8);
    // Skips the three extra rows on top, so that output row 0 belongs to the block's first row.
    // The fraction is (14 & 3) * 4 = 8, half a sample.
    TComInterpolationFilter::interpolateVertical(COMPONENT_Y, tmp.data() + 3 * side, side, org.getPlane(COMPONENT_Y),
                                                 int(org.getWidth(COMPONENT_Y)), side, side, (MOTION_QY & 3) * 4,
                                                 false, true, CHROMA_420, 8);
    // One whole estimation leaves the window and the distortion record set up.
    MotionVector mv;
    uint32_t b = 0;
    Distortion cost = 0;
    search.setMethod(0);
    search.xEstimateMotionForRef(cu, &org, 0, REF_PIC_LIST_0, &pred, 0, mv, b, cost, false);
    pattern.setROIY(org.getPlane(COMPONENT_Y), side, side, int(org.getWidth(COMPONENT_Y)));
    pattern.setSearchContext(8, false, cu, 0, &pred);
    TComPicYuv* rec = ref.pic.getPicYuvRec();
    // The block's own position in the reference, where the motion is zero; the refinement adds its
    // starting vector to this address.
    state.piRefY = rec->getSampleAddr(COMPONENT_Y, 1, 0);
    state.iYStride = rec->getStride(COMPONENT_Y);
  }
  ~Scene() { org.destroy(); }

  vextest::CuTestPicture cur;
  vextest::CuTestPicture ref;
  TEncCfg cfg;
  TComRdCost rd;
  BenchSearch search;
  TComDataCU* cu = nullptr;
  TComYuv org;
  MotionVector pred;
  TComPattern pattern;
  BenchSearch::IntTZSearchStruct state;
};

// Both switches are static and outlast the run, so whoever selects the plain form has to undo it.
void setForm(KernelIsa isa)
{
  forcePlainRdCostKernels(isa == KERNEL_ISA_PLAIN);
  TComInterpolationFilter::forcePlainKernels(isa == KERNEL_ISA_PLAIN);
}

// stage: 0, 1, 2 the integer search of that mode, 3 the fractional refinement.
void runSearch(benchmark::State& st, int stage, int range, KernelIsa isa)
{
  const int side = int(st.range(0));
  // Built before the form is switched, so the set-up estimation does not run on the form chosen
  // for this run but on the one in force before it.
  auto scene = std::make_unique<Scene>(side, range);
  setForm(isa);
  BenchSearch& s = scene->search;
  scene->rd.setSearchPrecisionShift(2);
  // The set-up estimation ended with the refinement's record; the integer searches
  // measure against the reference.
  scene->rd.setMotionSearchDistParams(scene->pattern, scene->state.piRefY, scene->state.iYStride, s.distParam());
  MotionVector best;
  Distortion sad = 0;
  // Shared by the timed loop and the allocation count, so both measure the same work.
  auto body = [&]() {
    if (stage == 3)
    {
      // Starts at the true whole-sample position (5, 3), which leaves only the fraction to be
      // found.
      s.xFractionalRefinement(scene->pattern,
                              scene->state.piRefY + (MOTION_QY >> 2) * scene->state.iYStride + (MOTION_QX >> 2),
                              scene->state.iYStride, MotionVector(MOTION_QX >> 2, MOTION_QY >> 2), true, best);
      // Put back after each refinement, so that every iteration begins with the same shift as the
      // first.
      scene->rd.setSearchPrecisionShift(2);
      return;
    }
    s.setMethod(stage);
    if (stage == 0)
    {
      s.xFullSearch(scene->pattern, scene->state, best, sad);
    }
    else if (stage == 1)
    {
      s.xDiamondPatternSearch(scene->pattern, scene->state, scene->pred, best, sad);
    }
    else
    {
      s.xExtendedPatternSearch(scene->pattern, scene->state, scene->pred, best, sad);
    }
  };
  const uint64_t points = s.getNumSearchPoints();
  for (auto _ : st)
  {
    body();
    benchmark::DoNotOptimize(best);
  }
  // Read before the extra call below, which would otherwise add its points to the average.
  st.counters["points"] = double(s.getNumSearchPoints() - points) / double(st.iterations());
  // Heap allocations of the search itself, outside the benchmark loop's own.
  const uint64_t allocations = g_allocations.load();
  body();
  st.counters["allocs"] = double(g_allocations.load() - allocations);
  // The MV found: integer samples, or 1/16 samples for the refinement.
  st.counters["mv_x"] = best.getHor();
  // For the refinement, the known motion in 1/16 samples is 21 * 4 = 84 across and 14 * 4 = 56
  // down.
  st.counters["mv_y"] = best.getVer();
  setForm(KERNEL_ISA_SSE41);
}

struct Stage
{
  const char* name;
  int stage;
  int range;
};
// An unclipped window of range 16 has 33 * 33 = 1089 whole-sample positions; one of range 64 has
// 129 * 129 = 16641.
const Stage STAGES[] = { { "integer_mode0_range16", 0, 16 },
                         { "integer_mode1_range64", 1, 64 },
                         { "integer_mode2_range64", 2, 64 },
                         { "fractional", 3, 64 } };

// The initialiser runs for its side effect, registering 4 stages in 2 forms; the sides 8, 16, 32,
// 64 and 128 then make 40 runs.
const bool registered = [] {
  for (const Stage& stage : STAGES)
  {
    for (KernelIsa isa : { KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41 })
    {
      const std::string name = std::string("search/") + stage.name + "/" + kernelIsaName(isa);
      const Stage st = stage;
      // Captures by value, because the benchmark runs long after this loop and its variables are
      // gone.
      benchmark::RegisterBenchmark(name.c_str(), [st, isa](benchmark::State& state) {
        runSearch(state, st.stage, st.range, isa);
      })->RangeMultiplier(2)->Range(8, 128);
    }
  }
  return true;
}();
}  // namespace
