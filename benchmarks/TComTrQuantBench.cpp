// Transforms and dequantisation on square blocks of side 4 to 64 (128 for the 1-D
// DST-VII kernels). Names: "<operation>/<variant>/<side>"; the kernels with a vector form
// are timed in every form ("plain", "sse41", and "avx2" for the kernels with an AVX2 form)
// so their ratios stand in one run.

#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComTrQuant.h"
#include "TLibCommon/TComTrQuantKernels.h"

namespace
{
// Also the length of every buffer: 128 * 128 = 16384 entries. The benchmarks pass n * n blocks
// packed from the start, so side 128 fills a buffer exactly and a larger registered side would run
// past its end.
const int kMaxSide = 128;

// A 10-bit residual, coefficients of moderate size (zero beyond the 32nd frequency of a
// side, as the forward transforms leave them) and random levels.
struct TrQuantBuffers
{
  // out is scratch space that successive benchmarks overwrite; the other vectors serve as inputs.
  std::vector<TCoeff> residual, coeff, levels, out;
  std::vector<Pel> samples;

  TrQuantBuffers()
    : residual(kMaxSide * kMaxSide), coeff(kMaxSide * kMaxSide), levels(kMaxSide * kMaxSide),
      out(kMaxSide * kMaxSide), samples(kMaxSide * kMaxSide)
  {
    // The fixed seed gives each run, and both sides of a plain/vector pair, the same data.
    // Reordering or adding draws changes all the values that follow.
    std::mt19937 rng(4321);
    std::uniform_int_distribution<int> sample(-1023, 1023), level(-40, 40);
    for (size_t i = 0; i < residual.size(); i++)
    {
      residual[i] = sample(rng);
      samples[i] = Pel(sample(rng));
    }
    for (int y = 0; y < kMaxSide; y++)
    {
      for (int x = 0; x < kMaxSide; x++)
      {
        levels[y * kMaxSide + x] = level(rng);
        // Scaling by 4 keeps the values within -4092 to 4092, well inside 16 bits.
        coeff[y * kMaxSide + x] = (x < 32 && y < 32) ? sample(rng) * 4 : 0;
      }
    }
  }
};

// Built on the first call and then shared by all benchmarks of the process, so a body that changed
// an input would change what later ones measure. The bodies call this before their loop, which
// keeps the filling out of the measured time.
TrQuantBuffers& buffers()
{
  static TrQuantBuffers buf;
  return buf;
}

// The zero margins of a side longer than 32.
int zeroOut(int side) { return side > 32 ? side - 32 : 0; }

// The smallest exponent whose power of two reaches side: 64 gives 6, and a side such as 48 would
// round up to 6 as well.
int log2Of(int side)
{
  int log2 = 0;
  while ((1 << log2) < side)
  {
    log2++;
  }
  return log2;
}

// One item is one sample position of the block, so item rates can be compared across sides.
// Positions in zero margins count too.
void setItems(benchmark::State& state, int side) { state.SetItemsProcessed(state.iterations() * int64_t(side) * side); }

// ---- 2-D transforms ----

void forwardDefault(benchmark::State& state)
{
  const int n = int(state.range(0));
  TrQuantBuffers& b = buffers();
  for (auto _ : state)
  {
    TComTrQuant::forwardTransform2D(10, b.residual.data(), b.out.data(), n, n, n == 4, 15);
    // Makes the compiler treat memory as read here, so the stores to out cannot be dropped as
    // unused.
    benchmark::ClobberMemory();
  }
  setItems(state, n);
}

void inverseDefault(benchmark::State& state)
{
  const int n = int(state.range(0));
  TrQuantBuffers& b = buffers();
  for (auto _ : state)
  {
    // Both margins are 32 for side 64, leaving a 32 x 32 corner, and 0 for the smaller sides.
    TComTrQuant::inverseTransform2D(10, b.coeff.data(), b.out.data(), n, n, zeroOut(n), zeroOut(n), n == 4, 15);
    benchmark::ClobberMemory();
  }
  setItems(state, n);
}

// Taking the index as a template argument gives each instance the plain benchmark signature, so it
// can be registered without bound arguments.
template <int trIdx> void forwardEmt(benchmark::State& state)
{
  const int n = int(state.range(0));
  TrQuantBuffers& b = buffers();
  for (auto _ : state)
  {
    TComTrQuant::forwardEmtTransform2D(10, b.residual.data(), b.out.data(), n, n, 15, trIdx);
    benchmark::ClobberMemory();
  }
  setItems(state, n);
}

template <int trIdx> void inverseEmt(benchmark::State& state)
{
  const int n = int(state.range(0));
  TrQuantBuffers& b = buffers();
  for (auto _ : state)
  {
    TComTrQuant::inverseEmtTransform2D(10, b.coeff.data(), b.out.data(), n, n, zeroOut(n), zeroOut(n), 15, trIdx);
    benchmark::ClobberMemory();
  }
  setItems(state, n);
}

// ---- 1-D forward DST-VII kernels of the kernel table, n lines of n points ----

void forwardDst7Kernel(benchmark::State& state, KernelIsa isa)
{
  const int n = int(state.range(0));
  const TrQuantKernels& k = getTrQuantKernels(isa);
  TrQuantBuffers& b = buffers();
  for (auto _ : state)
  {
    // Only the second margin depends on the side: 0 up to 32, then 32 for side 64 and 96 for side
    // 128, so 32 positions stay live.
    k.forwardDst7[dst7TableIndex(n)](b.residual.data(), b.out.data(), 9, n, 0, n > 32 ? n - 32 : 0);
    benchmark::ClobberMemory();
  }
  setItems(state, n);
}

void inverseDst7Kernel(benchmark::State& state, KernelIsa isa)
{
  const int n = int(state.range(0));
  const TrQuantKernels& k = getTrQuantKernels(isa);
  TrQuantBuffers& b = buffers();
  for (auto _ : state)
  {
    k.inverseDst7[dst7TableIndex(n)](b.coeff.data(), b.out.data(), 7, n, 0, zeroOut(n), -32768, 32767);
    benchmark::ClobberMemory();
  }
  setItems(state, n);
}

// ---- 1-D DCT-II kernels of the kernel table (compact for 4..32, store for 64), n lines ----
// of n points each.

void dct2Kernel(benchmark::State& state, KernelIsa isa, bool inverse)
{
  const int n = int(state.range(0));
  const TrQuantKernels& k = getTrQuantKernels(isa);
  TrQuantBuffers& b = buffers();
  // The two tables start at different sides: the compact one at 4 (4 gives slot 0, 32 gives slot
  // 3), the other at 2 (64 gives slot 5). A side below 4 would index before the compact table.
  const int log2n = log2Of(n);
  for (auto _ : state)
  {
    if (inverse)
    {
      (n <= 32 ? k.inverseDct2Compact[log2n - 2] : k.inverseDct2[log2n - 1])(b.coeff.data(), b.out.data(), 7, n, 0,
                                                                            zeroOut(n), -32768, 32767);
    }
    else
    {
      (n <= 32 ? k.forwardDct2Compact[log2n - 2] : k.forwardDct2[log2n - 1])(b.residual.data(), b.out.data(), 4, n,
                                                                            0, zeroOut(n));
    }
    benchmark::ClobberMemory();
  }
  setItems(state, n);
}

// ---- Dequantisation: the flat path through the object, the scaling-list kernels ----

struct DequantFixture
{
  // The flat tables must be filled before the object dequantises, hence the constructor below.
  TComTrQuant trQuant;
  DequantFixture()
  {
    const int range[MAX_NUM_CHANNEL_TYPE] = { 15, 15 };
    const int depths[MAX_NUM_CHANNEL_TYPE] = { 10, 10 };
    trQuant.fillFlatQuantTables(range, depths);
  }
};

void dequantiseFlat(benchmark::State& state)
{
  const int n = int(state.range(0));
  // Static, so the tables are filled once, on the first call and ahead of the timed loop, then
  // reused for every side.
  static DequantFixture fixture;
  TrQuantTuParams tu;
  tu.width = tu.height = n;
  tu.bitDepth = 10;
  // Half of each side is declared zero even for small blocks, unlike zeroOut: side 8 keeps a 4 x 4
  // corner, a quarter of the positions.
  tu.zeroRows = tu.zeroCols = n / 2;
  const QuantParams qp(30, CHANNEL_TYPE_LUMA, 12, 0, CHROMA_420);
  TrQuantBuffers& b = buffers();
  for (auto _ : state)
  {
    fixture.trQuant.dequantiseCoefficients(tu, b.levels.data(), b.out.data(), qp);
    benchmark::ClobberMemory();
  }
  setItems(state, n);
}

void dequantiseScaled(benchmark::State& state, KernelIsa isa)
{
  const int n = int(state.range(0));
  const TrQuantKernels& k = getTrQuantKernels(isa);
  // The parentheses matter: they ask for 16384 equal entries, where braces would make a vector of
  // just two values.
  static const std::vector<int32_t> scales(kMaxSide * kMaxSide, 57 * 23);
  TrQuantBuffers& b = buffers();
  for (auto _ : state)
  {
    k.dequantiseScaledRightShift(n, n, n / 2, n / 2, b.levels.data(), n, b.out.data(), n, scales.data(), 9, 1,
                                 -32768, 32767, -32768, 32767);
    benchmark::ClobberMemory();
  }
  setItems(state, n);
}

// Calls the table's kernel directly with a chosen instruction set, whereas dequantiseFlat goes
// through the TComTrQuant object.
void dequantiseFlatKernel(benchmark::State& state, KernelIsa isa)
{
  const int n = int(state.range(0));
  const TrQuantKernels& k = getTrQuantKernels(isa);
  TrQuantBuffers& b = buffers();
  for (auto _ : state)
  {
    k.dequantiseFlat(n, n, n / 2, n / 2, b.levels.data(), n, b.out.data(), n, 57, 3, 1, -32768, 32767, -32768,
                     32767);
    benchmark::ClobberMemory();
  }
  setItems(state, n);
}

void crossComponent(benchmark::State& state, KernelIsa isa)
{
  const int n = int(state.range(0));
  const TrQuantKernels& k = getTrQuantKernels(isa);
  TrQuantBuffers& b = buffers();
  // A private copy, because the kernel is handed this block twice and works in place; the shared
  // samples stay unchanged for later runs. Each iteration continues from the previous result.
  std::vector<Pel> chroma(b.samples.begin(), b.samples.begin() + n * n);
  for (auto _ : state)
  {
    k.crossComponentPrediction(b.samples.data(), n, chroma.data(), n, chroma.data(), n, n, n, 3, 0, true);
    benchmark::ClobberMemory();
  }
  setItems(state, n);
}

// The initialiser runs before main, which is how the benchmarks come to be registered; the value
// itself carries no information.
const bool kRegistered = [] {
  // Done once here, so the benchmark bodies need not do it themselves.
  initGlobalTables();
  // The multiplier has to be set before Range, which uses it to build the sides 4, 8, 16, 32, 64;
  // the library's default of 8 would give only 4, 8 and 64.
  benchmark::RegisterBenchmark("forwardTransform2D/default", forwardDefault)->RangeMultiplier(2)->Range(4, 64);
  benchmark::RegisterBenchmark("inverseTransform2D/default", inverseDefault)->RangeMultiplier(2)->Range(4, 64);
  benchmark::RegisterBenchmark("forwardEmtTransform2D/dct2", forwardEmt<3>)->RangeMultiplier(2)->Range(4, 64);
  benchmark::RegisterBenchmark("inverseEmtTransform2D/dct2", inverseEmt<3>)->RangeMultiplier(2)->Range(4, 64);
  benchmark::RegisterBenchmark("forwardEmtTransform2D/dst7", forwardEmt<0>)->RangeMultiplier(2)->Range(4, 64);
  benchmark::RegisterBenchmark("inverseEmtTransform2D/dst7", inverseEmt<0>)->RangeMultiplier(2)->Range(4, 64);
  benchmark::RegisterBenchmark("dequantiseCoefficients/flat", dequantiseFlat)->RangeMultiplier(2)->Range(4, 64);
  for (KernelIsa isa : { KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41, KERNEL_ISA_AVX2 })
  {
    // An unsupported form gets no entry in the results, as running it could hit an illegal
    // instruction.
    if (!kernelIsaSupported(isa))
    {
      continue;
    }
    const std::string form = kernelIsaName(isa);
    // The arguments after the function are bound to it and passed on each call, here the form and
    // inverse = false.
    benchmark::RegisterBenchmark(("forwardDct2Kernel/" + form).c_str(), dct2Kernel, isa, false)
      ->RangeMultiplier(2)
      ->Range(4, 64);
    benchmark::RegisterBenchmark(("inverseDct2Kernel/" + form).c_str(), dct2Kernel, isa, true)
      ->RangeMultiplier(2)
      ->Range(4, 64);
    benchmark::RegisterBenchmark(("inverseDst7Kernel/" + form).c_str(), inverseDst7Kernel, isa)
      ->RangeMultiplier(2)
      ->Range(4, 64);
    // Position decides the forms: registrations above this test get all three, those below only
    // plain and SSE4.1. A kernel that gains an AVX2 form has to move above it.
    if (isa == KERNEL_ISA_AVX2)
    {
      continue;  // the other kernels have no AVX2 form
    }
    benchmark::RegisterBenchmark(("forwardDst7Kernel/" + form).c_str(), forwardDst7Kernel, isa)
      ->RangeMultiplier(2)
      ->Range(4, 128);
    benchmark::RegisterBenchmark(("dequantiseScaledRightShift/" + form).c_str(), dequantiseScaled, isa)
      ->RangeMultiplier(2)
      ->Range(4, 64);
    benchmark::RegisterBenchmark(("dequantiseFlat/" + form).c_str(), dequantiseFlatKernel, isa)
      ->RangeMultiplier(2)
      ->Range(4, 64);
    benchmark::RegisterBenchmark(("crossComponentPrediction/" + form).c_str(), crossComponent, isa)
      ->RangeMultiplier(2)
      ->Range(4, 64);
  }
  return true;
}();
}  // namespace
