// Secondary-transform rotation stages in the plain and the SSE4.1 form: one whole cascade
// of stages over the 16 elements of the 4x4 form (8 stages) and the 64 of the 8x8 form
// (24 stages) at the distances the transform uses, forward and inverse. Named
// "rotations<elements>/<direction>/<form>"; the ratio of a pair's times is the gain.

#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSecondaryTransformKernels.h"

namespace
{
void runCascade(benchmark::State& state, KernelIsa isa, int n, bool inverse)
{
  initGlobalTables();
  const RotationKernels& k = getRotationKernels(isa);
  const int stages = n == 16 ? 8 : 24;
  const int stagesPerPass = n == 16 ? 4 : 6;
  std::mt19937 rng(99);
  std::vector<int32_t> angles(size_t(stages) * 32);
  for (int32_t& a : angles)
  {
    a = int32_t(rng() % 256);
  }
  std::vector<int32_t> x(static_cast<size_t>(n));
  for (int32_t& v : x)
  {
    v = int32_t(rng() % 65536) - 32768;
  }
  const RotationStageFunc stage = inverse ? k.inverseStage : k.forwardStage;
  for (auto _ : state)
  {
    for (int t = 0; t < stages; t++)
    {
      stage(x.data(), n, 1 << (t % stagesPerPass), &angles[size_t(t) * 32], t == stages - 1);
    }
    benchmark::ClobberMemory();
  }
}

const bool kRegistered = [] {
  for (int n : { 16, 64 })
  {
    for (bool inverse : { false, true })
    {
      for (KernelIsa isa : { KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41 })
      {
        const std::string name = "rotations" + std::to_string(n) + (inverse ? "/inverse/" : "/forward/") +
                                 kernelIsaName(isa);
        benchmark::RegisterBenchmark(name.c_str(), runCascade, isa, n, inverse);
      }
    }
  }
  return true;
}();
}  // namespace
