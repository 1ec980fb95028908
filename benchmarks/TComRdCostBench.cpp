// Distortion kernels, each timed in its plain, SSE4.1 and AVX2 form (the AVX2 table
// holds SSE4.1 forms where no AVX2 form pays) on 8- and 10-bit
// samples inside a picture-wide stride. Benchmarks are named
// "<kernel><size>/<form>/<bit depth>bit", so the two forms of one kernel, size and bit
// depth stand side by side; the plain/vector ratio is the ratio of their times.

#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "TLibCommon/TComRdCostKernels.h"

namespace
{
const int kStride = 208;  // samples per row, wider than any block
const int kRows = 64;

// An original and a candidate block of random samples of a bit depth.
struct BenchBlocks
{
  std::vector<Pel> org, cand;

  explicit BenchBlocks(int bitDepth) : org(kStride * kRows), cand(kStride * kRows)
  {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> sample(0, (1 << bitDepth) - 1);
    for (size_t i = 0; i < org.size(); i++)
    {
      org[i] = Pel(sample(rng));
      cand[i] = Pel(sample(rng));
    }
  }
};

using Body = uint32_t (*)(const RdCostKernels& k, const BenchBlocks& b, int bitDepth);

struct KernelBench
{
  const char* name;
  Body body;
};

// The Hadamard slots the codec uses at a bit depth: 8-bit samples take hadamard8Bit.
const HadamardTileFunc* hadamardSlots(const RdCostKernels& k, int bitDepth)
{
  return bitDepth == 8 ? k.hadamard8Bit : k.hadamard;
}

const KernelBench kBenches[] = {
  { "sad8x8",
    [](const RdCostKernels& k, const BenchBlocks& b, int) {
      return k.sad[SAD_WIDTH_8](b.org.data(), kStride, b.cand.data(), kStride, 8);
    } },
  { "sad16x16",
    [](const RdCostKernels& k, const BenchBlocks& b, int) {
      return k.sad[SAD_WIDTH_16](b.org.data(), kStride, b.cand.data(), kStride, 16);
    } },
  { "sad64x64",
    [](const RdCostKernels& k, const BenchBlocks& b, int) {
      return k.sad[SAD_WIDTH_64](b.org.data(), kStride, b.cand.data(), kStride, 64);
    } },
  { "satd8x8",
    [](const RdCostKernels& k, const BenchBlocks& b, int bitDepth) {
      return hadamardSlots(k, bitDepth)[HADAMARD_8x8](b.org.data(), kStride, b.cand.data(), kStride);
    } },
  { "sadMeanRemoved8x8",
    [](const RdCostKernels& k, const BenchBlocks& b, int) {
      return k.sadWithOffset(b.org.data(), kStride, b.cand.data(), kStride, 8, 8, 3);
    } },
  { "sadMeanRemoved16x16",
    [](const RdCostKernels& k, const BenchBlocks& b, int) {
      return k.sadWithOffset(b.org.data(), kStride, b.cand.data(), kStride, 16, 16, 3);
    } },
  { "blockSum8x8",
    [](const RdCostKernels& k, const BenchBlocks& b, int) {
      return uint32_t(k.sumSamples(b.org.data(), kStride, 8, 8));
    } },
  { "blockSum16x16",
    [](const RdCostKernels& k, const BenchBlocks& b, int) {
      return uint32_t(k.sumSamples(b.org.data(), kStride, 16, 16));
    } },
  { "satd16x8",
    [](const RdCostKernels& k, const BenchBlocks& b, int bitDepth) {
      return hadamardSlots(k, bitDepth)[HADAMARD_16x8](b.org.data(), kStride, b.cand.data(), kStride);
    } },
};

void runKernel(benchmark::State& state, KernelIsa isa, Body body, int bitDepth)
{
  const RdCostKernels& kernels = getRdCostKernels(isa);
  const BenchBlocks blocks(bitDepth);
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(body(kernels, blocks, bitDepth));
  }
}

const bool kRegistered = [] {
  for (const KernelBench& bench : kBenches)
  {
    for (int bitDepth : { 8, 10 })
    {
      for (KernelIsa isa : { KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41, KERNEL_ISA_AVX2 })
      {
        if (!kernelIsaSupported(isa))
        {
          continue;
        }
        const std::string name =
          std::string(bench.name) + "/" + kernelIsaName(isa) + "/" + std::to_string(bitDepth) + "bit";
        benchmark::RegisterBenchmark(name.c_str(), runKernel, isa, bench.body, bitDepth);
      }
    }
  }
  return true;
}();
}  // namespace
