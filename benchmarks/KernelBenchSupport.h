#pragma once
// Registration of kernel benchmarks: every kernel of a stage is timed in every form (AVX2
// only where the stage has AVX2 forms and the processor runs them) on
// square blocks of side 4 to 128, named "<kernel>/<form>/<side>", so both forms of one
// kernel and size stand in the same run and their ratio can be read off directly.

#include <cstdint>
#include <string>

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

// Registers every benchmark in every form; tableOf gives the kernel table of a form.
// Each benchmark holds its own Buffers, prepared for the block side by prepare(side).
template <typename Table, typename Buffers, size_t N>
bool registerKernelBenches(const KernelBench<Table, Buffers> (&benches)[N], const Table& (*tableOf)(KernelIsa))
{
  for (const KernelBench<Table, Buffers>& bench : benches)
  {
    for (KernelIsa isa : { KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41, KERNEL_ISA_AVX2 })
    {
      // The AVX2 form of a stage that has one (its table differs from the SSE4.1 table).
      if (isa == KERNEL_ISA_AVX2 && (!kernelIsaSupported(isa) || &tableOf(isa) == &tableOf(KERNEL_ISA_SSE41)))
      {
        continue;
      }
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
