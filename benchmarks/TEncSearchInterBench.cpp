// Per-CU cost of the inter search on the inter-search scene (tests/TLibEncoder): the AMVP
// search (P slice with one reference, B slice with one reference per list) and the inter
// residual search (skip request; residual with the EMT CU flag trials off and on), for
// square CUs of 8 to 64 samples, on the vector kernels and on the plain ones of the
// distortion and interpolation stages ("inter/<stage>/<form>/<side>"). Counters per CU:
// motion estimations, and transform alternatives per component.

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

std::unique_ptr<InterSearchScene> makeScene(SliceType type, uint32_t side, int interEmt)
{
  auto configure = [interEmt](TComSPS& sps, TComPPS& pps) {
    sps.setUseInterEMT(interEmt);
    pps.setUseTransformSkip(true);
  };
  auto s = std::make_unique<InterSearchScene>(vextest::interSceneOptions(type, side, CHROMA_420, 8, configure));
  const int shift = int(side) / 4;
  s->addShiftedReference(REF_PIC_LIST_0, 4, -shift, -2);
  if (type == B_SLICE)
  {
    s->addShiftedReference(REF_PIC_LIST_1, 12, -2, -shift);
  }
  return s;
}

void interSearch(benchmark::State& st, SliceType type, KernelIsa isa)
{
  auto s = makeScene(type, uint32_t(st.range(0)), 0);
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

// mode 0 skip request, 1 residual (EMT off), 2 residual with both EMT CU flag trials.
void interResidual(benchmark::State& st, int mode, KernelIsa isa)
{
  auto s = makeScene(P_SLICE, uint32_t(st.range(0)), mode == 2 ? 1 : 0);
  setForm(isa);
  s->searchInter();
  // A residual worth coding: the prediction moved away from the original.
  s->pred.getPlane(COMPONENT_Y)[0] = Pel(s->pred.getPlane(COMPONENT_Y)[0] + 40);
  const TEncSearch::InterSearchCounters before = s->search.getInterSearchCounters();
  for (auto _ : st)
  {
    benchmark::DoNotOptimize(s->codeResidual(mode == 0));
  }
  const double n = double(st.iterations());
  const TEncSearch::InterSearchCounters& after = s->search.getInterSearchCounters();
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    st.counters[std::string("alternatives_") + "YUV"[c]] =
        double(after.residualAlternatives[c] - before.residualAlternatives[c]) / n;
  }
  setForm(KERNEL_ISA_ACTIVE);
}

void sides(benchmark::internal::Benchmark* b)
{
  for (int side : { 8, 16, 32, 64 })
  {
    b->Arg(side);
  }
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
}  // namespace
