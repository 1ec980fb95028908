// The affine motion search per CU on a reference warped by a known four-parameter
// model: the four-parameter search, the six-parameter search after it and the
// four-parameter search of a B slice with bi refinement, for CUs of 16x16, 32x32 and
// 64x64 ("affineSearch/<kind>/<side>"). Counters per CU: gradient searches (one per
// reference and refinement pass) and gradient iterations. Also the merge-complex choice
// among three candidates of corner motion ("mergeComplex/<side>").

#include <benchmark/benchmark.h>

#include "../tests/TLibEncoder/AffineSearchScene.h"
#include "../tests/TLibEncoder/InterSearchScene.h"

namespace
{
struct PerCuRun
{
  PerCuRun(SliceType type, uint32_t side) : scene(options(type))
  {
    const int ref = scene.addReference(REF_PIC_LIST_0, 0);
    if (type == B_SLICE)
    {
      scene.addReference(REF_PIC_LIST_1, 8, 2, 1);
    }
    cu = scene.cu(side, side);
    const MotionVector cp[3] = { MotionVector(24, -16), MotionVector(36, -8), MotionVector() };
    MotionVector model[3] = { cp[0], cp[1], cp[2] };
    TComDataCU::completeFourParameterModel(model, int(side), int(side));
    scene.warpOriginal(cu, REF_PIC_LIST_0, ref, model, false);
    scene.startCu(cu);
  }
  static vextest::AffineSceneOptions options(SliceType type)
  {
    vextest::AffineSceneOptions o;
    o.sliceType = type;
    return o;
  }
  void search(int affineType)
  {
    TEncSearch::AffineSearchResult result;
    TEncSearch::AffineSearchOptions o;
    o.affineType = affineType;
    scene.s.search.xAffineMotionSearch(cu, &scene.s.org, 0, result, fourParameter, o);
  }
  vextest::AffineSearchScene scene;
  TComDataCU* cu = nullptr;
  TEncSearch::AffineFourParameterResults fourParameter;
};

void runPerCu(benchmark::State& state, SliceType sliceType, int affineType)
{
  PerCuRun run(sliceType, uint32_t(state.range(0)));
  if (affineType == 1)
  {
    run.search(0);
  }
  const TEncSearch::AffineSearchCounters before = run.scene.s.search.getAffineSearchCounters();
  for (auto _ : state)
  {
    run.search(affineType);
  }
  const TEncSearch::AffineSearchCounters& after = run.scene.s.search.getAffineSearchCounters();
  const double n = double(state.iterations());
  state.counters["gradientSearches"] = double(after.gradientSearches - before.gradientSearches) / n;
  state.counters["gradientIterations"] = double(after.gradientIterations - before.gradientIterations) / n;
}

void mergeComplex(benchmark::State& state)
{
  const uint32_t side = uint32_t(state.range(0));
  vextest::InterSearchScene scene(vextest::interSceneOptions(P_SLICE, side));
  const int ref = scene.addShiftedReference(REF_PIC_LIST_0, 0, -4, -2);
  TEncSearch::MergeComplexCandidateSet set;
  const MotionVector corners[3] = { MotionVector(-64, -32), MotionVector(-56, -32), MotionVector(-64, -20) };
  for (int k = 0; k < 3; k++)
  {
    set.cornerMotion[2 * k] = MvRefPair(corners[k], ref);
    set.cornerInterDir[k] = 1;
  }
  for (int comb : { 1, 5, 6 })  // three corners, the top pair, the left pair
  {
    set.distinct[comb][0] = 2;
    set.candidates[set.numCandidates++] = comb;
  }
  scene.startCu();
  int interDir = 0;
  MergeComplexCandidateRecord record;
  uint32_t index = 0;
  uint32_t distortion = 0;
  for (auto _ : state)
  {
    scene.search.evaluateMergeComplexCandidates(scene.cu(), &scene.org, set, interDir, record, index, distortion);
  }
  state.counters["candidates"] = set.numCandidates;
}

void fourParameter(benchmark::State& state) { runPerCu(state, P_SLICE, 0); }
void sixParameter(benchmark::State& state) { runPerCu(state, P_SLICE, 1); }
void biFourParameter(benchmark::State& state) { runPerCu(state, B_SLICE, 0); }
}  // namespace

BENCHMARK(fourParameter)->Name("affineSearch/type0")->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(sixParameter)->Name("affineSearch/type1")->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(biFourParameter)->Name("affineSearch/bi")->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(mergeComplex)->Name("mergeComplex")->Arg(16)->Arg(32)->Arg(64);
