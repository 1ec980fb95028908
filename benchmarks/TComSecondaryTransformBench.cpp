// Secondary-transform rotation cascades in every form: the whole cascade over the 16
// elements of the 4x4 form (8 stages) and the 64 of the 8x8 form (24 stages), forward and
// inverse. Named "rotations<elements>/<direction>/<form>"; the ratio of a pair's times is
// the gain.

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
  std::mt19937 rng(99);
  std::vector<uint32_t> rotations(size_t(stages) * n / 2);
  for (uint32_t& r : rotations)
  {
    const int angle = int(rng() % 256);
    r = packRotation(RotationTable[angle][0], RotationTable[angle][1]);
  }
  std::vector<int32_t> x(static_cast<size_t>(n));
  for (int32_t& v : x)
  {
    v = int32_t(rng() % 65536) - 32768;
  }
  const RotationCascadeFunc cascade = inverse ? k.inverse : k.forward;
  for (auto _ : state)
  {
    cascade(x.data(), n, rotations.data(), stages);
    benchmark::ClobberMemory();
  }
}

const bool kRegistered = [] {
  for (int n : { 16, 64 })
  {
    for (bool inverse : { false, true })
    {
      for (KernelIsa isa : { KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41, KERNEL_ISA_AVX2 })
      {
        if (!kernelIsaSupported(isa))
        {
          continue;
        }
        const std::string name = "rotations" + std::to_string(n) + (inverse ? "/inverse/" : "/forward/") +
                                 kernelIsaName(isa);
        benchmark::RegisterBenchmark(name.c_str(), runCascade, isa, n, inverse);
      }
    }
  }
  return true;
}();
}  // namespace
