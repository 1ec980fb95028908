// The affine motion search per CU on a reference warped by a known four-parameter
// model: the four-parameter search, the six-parameter search after it and the
// four-parameter search of a B slice with bi refinement, for CUs of 16x16, 32x32 and
// 64x64 ("affineSearch/<kind>/<side>"). Counters per CU: gradient searches (one per
// reference and refinement pass) and gradient iterations.

#include <benchmark/benchmark.h>

#include "../tests/TLibEncoder/AffineSearchScene.h"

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

void fourParameter(benchmark::State& state) { runPerCu(state, P_SLICE, 0); }
void sixParameter(benchmark::State& state) { runPerCu(state, P_SLICE, 1); }
void biFourParameter(benchmark::State& state) { runPerCu(state, B_SLICE, 0); }
}  // namespace

BENCHMARK(fourParameter)->Name("affineSearch/type0")->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(sixParameter)->Name("affineSearch/type1")->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(biFourParameter)->Name("affineSearch/bi")->Arg(16)->Arg(32)->Arg(64);
