// Per-CU cost of the inter search on the inter-search scene (tests/TLibEncoder): the AMVP
// search (P slice with one reference, B slice with one reference per list) and the inter
// residual search (skip request; residual with the EMT CU flag trials off and on; residual
// with the inter-KLT trial), for square CUs of 8 to 64 samples (the search also for a
// 16x64 CU in a 64x64 CTU), on the vector kernels and on the plain ones of the distortion
// and interpolation stages ("inter/<stage>/<form>/<width>/<height>"). The KLT and transform kernels follow VEX_KERNEL_ISA, so
// running the whole binary with VEX_KERNEL_ISA=plain gives the all-plain figures.
// Counters per CU: motion estimations, transform alternatives per component, and KLT basis
// derivations.

#include <algorithm>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "../tests/TLibEncoder/InterSearchScene.h"
#include "TLibCommon/TComInterpolationFilter.h"
#include "TLibCommon/TComRdCostKernels.h"

namespace
{
using vextest::InterSearchScene;

void setForm(KernelIsa isa)
{
  forcePlainRdCostKernels(isa == KERNEL_ISA_PLAIN);
  TComInterpolationFilter::forcePlainKernels(isa == KERNEL_ISA_PLAIN);
}

std::unique_ptr<InterSearchScene> makeScene(SliceType type, uint32_t width, uint32_t height, int interEmt,
                                            bool interKlt = false)
{
  const uint32_t side = std::max(width, height);
  auto configure = [interEmt, interKlt](TComSPS& sps, TComPPS& pps) {
    sps.setUseInterEMT(interEmt);
    pps.setUseTransformSkip(true);
    if (interKlt)
    {
      sps.setUseKLT(1);
      sps.setUseInterKLT(1);
    }
  };
  vextest::IntraSceneOptions o = vextest::interSceneOptions(type, side, CHROMA_420, 8, configure);
  o.cuWidth = width;
  o.cuHeight = height;
  auto s = std::make_unique<InterSearchScene>(o);
  const int shift = int(side) / 4;
  s->addShiftedReference(REF_PIC_LIST_0, 4, -shift, -2);
  if (type == B_SLICE)
  {
    s->addShiftedReference(REF_PIC_LIST_1, 12, -2, -shift);
  }
  if (interKlt)
  {
    // The KLT trains its basis on the sub-sample phase pictures of the reference.
    s->trQuant.configure(MAX_CU_SIZE, 2);
    s->search.destroy();
    s->search.init(&s->cfg, &s->trQuant, 16, 4, 1, side, side, vextest::log2Of(side) - 2, &s->entropy, &s->rd, s->coders,
                   &s->goOn);
    s->search.buildSubSampleReferencePictures(s->slice()->getRefPic(REF_PIC_LIST_0, 0));
  }
  return s;
}

void interSearch(benchmark::State& st, SliceType type, KernelIsa isa)
{
  auto s = makeScene(type, uint32_t(st.range(0)), uint32_t(st.range(1)), 0);
  setForm(isa);
  const uint64_t before = s->search.getInterSearchCounters().motionEstimations;
  for (auto _ : st)
  {
    benchmark::DoNotOptimize(s->searchInter());
  }
  const double n = double(st.iterations());
  st.counters["ME_calls"] = double(s->search.getInterSearchCounters().motionEstimations - before) / n;
  setForm(KERNEL_ISA_ACTIVE);
}

// mode 0 skip request, 1 residual (EMT off), 2 residual with both EMT CU flag trials,
// 3 residual with the inter-KLT trial (EMT off).
void interResidual(benchmark::State& st, int mode, KernelIsa isa)
{
  const uint32_t side = uint32_t(st.range(0));
  auto s = makeScene(P_SLICE, side, side, mode == 2 ? 1 : 0, mode == 3);
  setForm(isa);
  s->searchInter();
  // A residual worth coding: the prediction moved away from the original.
  s->pred.getPlane(COMPONENT_Y)[0] = Pel(s->pred.getPlane(COMPONENT_Y)[0] + 40);
  if (mode == 3)
  {
    // The KLT basis is trained only after an ordinary alternative kept coefficients: a
    // residual of a whole first row.
    Pel* row = s->pred.getPlane(COMPONENT_Y);
    for (int x = 1; x < int(st.range(0)); x++)
    {
      row[x] = Pel(row[x] + ((x & 1) ? 40 : -40));
    }
  }
  const TEncSearch::InterSearchCounters before = s->search.getInterSearchCounters();
  TEncSearch::setInterKltTrial(mode == 3);
  for (auto _ : st)
  {
    benchmark::DoNotOptimize(s->codeResidual(mode == 0));
  }
  TEncSearch::setInterKltTrial(false);
  const double n = double(st.iterations());
  const TEncSearch::InterSearchCounters& after = s->search.getInterSearchCounters();
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    st.counters[std::string("alternatives_") + "YUV"[c]] =
        double(after.residualAlternatives[c] - before.residualAlternatives[c]) / n;
  }
  st.counters["KLT_derivations"] = double(after.kltDerivations - before.kltDerivations) / n;
  setForm(KERNEL_ISA_ACTIVE);
}

void sides(benchmark::internal::Benchmark* b)
{
  for (int side : { 8, 16, 32, 64 })
  {
    b->Args({ side, side });
  }
  b->Args({ 16, 64 });
}
void residualSides(benchmark::internal::Benchmark* b)
{
  for (int side : { 16, 32, 64 })
  {
    b->Arg(side);
  }
}

BENCHMARK_CAPTURE(interSearch, pSse41, P_SLICE, KERNEL_ISA_SSE41)->Apply(sides)->Name("inter/searchP/sse41");
BENCHMARK_CAPTURE(interSearch, pPlain, P_SLICE, KERNEL_ISA_PLAIN)->Apply(sides)->Name("inter/searchP/plain");
BENCHMARK_CAPTURE(interSearch, bSse41, B_SLICE, KERNEL_ISA_SSE41)->Apply(sides)->Name("inter/searchB/sse41");
BENCHMARK_CAPTURE(interSearch, bPlain, B_SLICE, KERNEL_ISA_PLAIN)->Apply(sides)->Name("inter/searchB/plain");
BENCHMARK_CAPTURE(interResidual, skip, 0, KERNEL_ISA_SSE41)->Apply(residualSides)->Name("inter/residualSkip/sse41");
BENCHMARK_CAPTURE(interResidual, emt0, 1, KERNEL_ISA_SSE41)->Apply(residualSides)->Name("inter/residualEmtOff/sse41");
BENCHMARK_CAPTURE(interResidual, emt0p, 1, KERNEL_ISA_PLAIN)->Apply(residualSides)->Name("inter/residualEmtOff/plain");
BENCHMARK_CAPTURE(interResidual, emt1, 2, KERNEL_ISA_SSE41)->Apply(residualSides)->Name("inter/residualEmtOn/sse41");
BENCHMARK_CAPTURE(interResidual, emt1p, 2, KERNEL_ISA_PLAIN)->Apply(residualSides)->Name("inter/residualEmtOn/plain");
BENCHMARK_CAPTURE(interResidual, klt, 3, KERNEL_ISA_SSE41)->Apply(residualSides)->Name("inter/residualKlt/sse41");
BENCHMARK_CAPTURE(interResidual, kltp, 3, KERNEL_ISA_PLAIN)->Apply(residualSides)->Name("inter/residualKlt/plain");
}  // namespace
