#pragma once
// Registration of kernel benchmarks: every kernel of a stage is timed in every form (AVX2
// only where the stage has AVX2 forms and the processor runs them) on
// square blocks of side 4 to 128, named "<kernel>/<form>/<side>", so both forms of one
// kernel and size stand in the same run and their ratio can be read off directly.

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "TLibCommon/CommonDef.h"

namespace vexbench
{
// One kernel: body runs it once on a side x side block of the buffers.
template <typename Table, typename Buffers> struct KernelBench
{
  const char* name;
  void (*body)(const Table& table, Buffers& buffers, int side);
};

// The forms a stage is timed in: plain and sse41, and avx2 where the stage has AVX2 forms
// (its avx2 table differs from its sse41 table) and the processor runs them; tableOf gives
// the kernel table of a form.
template <typename Table> std::vector<KernelIsa> formsOf(const Table& (*tableOf)(KernelIsa))
{
  std::vector<KernelIsa> forms{ KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41 };
  if (kernelIsaSupported(KERNEL_ISA_AVX2) && &tableOf(KERNEL_ISA_AVX2) != &tableOf(KERNEL_ISA_SSE41))
  {
    forms.push_back(KERNEL_ISA_AVX2);
  }
  return forms;
}

// Registers every benchmark in every form of formsOf(tableOf). Each benchmark holds its
// own Buffers, prepared for the block side by prepare(side).
template <typename Table, typename Buffers, size_t N>
bool registerKernelBenches(const KernelBench<Table, Buffers> (&benches)[N], const Table& (*tableOf)(KernelIsa))
{
  for (const KernelBench<Table, Buffers>& bench : benches)
  {
    for (KernelIsa isa : formsOf(tableOf))
    {
      const std::string name = std::string(bench.name) + "/" + kernelIsaName(isa);
      const auto body = bench.body;
      benchmark::RegisterBenchmark(name.c_str(),
                                   [=](benchmark::State& state) {
                                     const Table& table = tableOf(isa);
                                     const int side = int(state.range(0));
                                     Buffers buffers;
                                     buffers.prepare(side);
                                     for (auto _ : state)
                                     {
                                       body(table, buffers, side);
                                       benchmark::ClobberMemory();
                                     }
                                     state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
                                   })
        ->RangeMultiplier(2)
        ->Range(4, 128);
    }
  }
  return true;
}
}  // namespace vexbench
