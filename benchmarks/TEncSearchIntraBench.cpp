// Per-CU cost of the intra searches on the intra-search scene (tests/TLibEncoder): the
// luma mode search with the secondary transform and EMT off, with secondary index 1 after
// an index-0 search of the same CU (first pass reused), and with the EMT CU flag 0 and 1
// (flag 1 takes its candidates from the flag-0 search), and the chroma mode search, for
// square CUs of 8 to 64 samples and a 16x64 CU in a 64x64 CTU ("intra/<search>/<width>/
// <height>"). Counters per CU: first-pass and refinement predictions, full-RD candidates
// and xCodeIntraTu calls. The kernels follow
// VEX_KERNEL_ISA: a run with VEX_KERNEL_ISA=plain beside a default run gives the
// whole-search ratio.

#include <algorithm>
#include <memory>

#include <benchmark/benchmark.h>

#include "../tests/TLibEncoder/IntraSearchScene.h"

namespace
{
using vextest::IntraSceneOptions;
using vextest::IntraSearchScene;

enum IntraVariant
{
  LUMA_PLAIN,        // secondary transform and EMT off
  LUMA_SECONDARY_0,  // NSST on, secondary index 0
  LUMA_SECONDARY_1,  // NSST on, secondary index 1 after an index-0 search
  LUMA_EMT_0,        // intra EMT on, EMT CU flag 0
  LUMA_EMT_1,        // intra EMT on, EMT CU flag 1 after a flag-0 search
  CHROMA
};

std::unique_ptr<IntraSearchScene> makeScene(uint32_t width, uint32_t height, IntraVariant v)
{
  IntraSceneOptions o;
  o.cuSize = std::max(width, height);
  o.cuWidth = width;
  o.cuHeight = height;
  o.configure = [v](TComSPS& sps, TComPPS&) {
    sps.setUseNSST(v == LUMA_SECONDARY_0 || v == LUMA_SECONDARY_1);
    sps.setUseIntraEMT(v == LUMA_EMT_0 || v == LUMA_EMT_1 ? 1 : 0);
  };
  auto s = std::make_unique<IntraSearchScene>(o);
  s->cfg.setIntraEMT(v == LUMA_EMT_0 || v == LUMA_EMT_1);
  return s;
}

void intraSearch(benchmark::State& st, IntraVariant v)
{
  auto s = makeScene(uint32_t(st.range(0)), uint32_t(st.range(1)), v);
  // The stores the reusing searches read, and the luma decision the chroma search follows.
  s->searchIntra();
  if (v == LUMA_SECONDARY_1)
  {
    s->cu()->setSecondaryTransformIdxSubParts(CHANNEL_TYPE_LUMA, 1);
    s->cu()->setSecondaryTransformIdxSubParts(CHANNEL_TYPE_CHROMA, 1);
  }
  if (v == LUMA_EMT_1)
  {
    s->cu()->setEmtCuFlagSubParts(1);
  }
  Pel* residual[2] = { s->lumaResidual[0].data(), s->lumaResidual[1].data() };
  const TEncSearch::IntraSearchCounters before = s->search.getIntraSearchCounters();
  for (auto _ : st)
  {
    s->startCu();
    s->cu()->setTotalDistortion(0);
    if (v == CHROMA)
    {
      s->search.searchChromaIntraModes(s->cu(), &s->org, &s->pred, &s->resi, &s->recon, residual);
    }
    else
    {
      s->search.searchLumaIntraModes(s->cu(), &s->org, &s->pred, &s->resi, &s->recon, residual);
    }
    benchmark::DoNotOptimize(s->cu()->getTotalDistortion());
  }
  const double n = double(st.iterations());
  const TEncSearch::IntraSearchCounters& after = s->search.getIntraSearchCounters();
  st.counters["predictions"] = double(after.firstPassPredictions - before.firstPassPredictions) / n;
  st.counters["fullRD"] = double(after.fullRdCandidates - before.fullRdCandidates) / n;
  st.counters["codeIntraTu"] = double(after.codeIntraTuCalls - before.codeIntraTuCalls) / n;
}

void sides(benchmark::internal::Benchmark* b)
{
  for (int side : { 8, 16, 32, 64 })
  {
    b->Args({ side, side });
  }
  b->Args({ 16, 64 });
}

BENCHMARK_CAPTURE(intraSearch, luma, LUMA_PLAIN)->Apply(sides)->Name("intra/luma");
BENCHMARK_CAPTURE(intraSearch, secondary0, LUMA_SECONDARY_0)->Apply(sides)->Name("intra/lumaSecondary0");
BENCHMARK_CAPTURE(intraSearch, secondary1, LUMA_SECONDARY_1)->Apply(sides)->Name("intra/lumaSecondary1");
BENCHMARK_CAPTURE(intraSearch, emt0, LUMA_EMT_0)->Apply(sides)->Name("intra/lumaEmt0");
BENCHMARK_CAPTURE(intraSearch, emt1, LUMA_EMT_1)->Apply(sides)->Name("intra/lumaEmt1");
BENCHMARK_CAPTURE(intraSearch, chroma, CHROMA)->Apply(sides)->Name("intra/chroma");
}  // namespace
