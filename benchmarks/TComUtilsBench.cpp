// Block sample kernels, each timed in every form on square blocks of side 4 to 128
// inside a picture-wide stride. Benchmarks are named "<kernel>/<form>/<side>", so the
// plain and the vector time of one kernel and size stand in the same run.

#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "TLibCommon/TComUtils.h"
#include "KernelBenchSupport.h"

namespace
{
const int kStride = 208;  // samples per row of every buffer, wider than any block
const int kMaxSide = 128;

// Source, second source and destination blocks of random 10-bit samples (residuals of
// either sign in the second), coefficients with non-zero values in the top-left quarter
// only, and arrays of doubles.
struct BenchBuffers
{
  std::vector<Pel> a, b, dst;
  std::vector<TCoeff> coeff;
  std::vector<double> doublesSrc, doublesDst;

  BenchBuffers()
    : a(kStride * kMaxSide), b(kStride * kMaxSide), dst(kStride * kMaxSide), coeff(kStride * kMaxSide),
      doublesSrc(kMaxSide * kMaxSide), doublesDst(kMaxSide * kMaxSide)
  {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> sample(0, 1023), residual(-1023, 1023);
    for (size_t i = 0; i < a.size(); i++)
    {
      a[i] = Pel(sample(rng));
      b[i] = Pel(residual(rng));
    }
    for (double& d : doublesSrc)
    {
      d = sample(rng) * 0.25;
    }
  }

  // Non-zero coefficients in the top-left quarter of a side x side block.
  void prepare(int side)
  {
    std::fill(coeff.begin(), coeff.end(), 0);
    for (int y = 0; y < side / 4 + 1; y++)
    {
      for (int x = 0; x < side / 4 + 1; x++)
      {
        coeff[y * kStride + x] = (x + y) % 3 - 1;
      }
    }
  }
};

using KernelBench = vexbench::KernelBench<BlockKernels, BenchBuffers>;

const int kBytesStride = kStride * int(sizeof(Pel));

const KernelBench kBenches[] = {
  { "copyBlockBytes",
    [](const BlockKernels& k, BenchBuffers& buf, int n) {
      k.copyBlockBytes(buf.dst.data(), kBytesStride, buf.a.data(), kBytesStride, n * int(sizeof(Pel)), n);
    } },
  { "subtractBlocks",
    [](const BlockKernels& k, BenchBuffers& buf, int n) {
      k.subtractBlocks(buf.a.data(), kStride, buf.b.data(), kStride, buf.dst.data(), kStride, n, n);
    } },
  { "addBlocksClipped",
    [](const BlockKernels& k, BenchBuffers& buf, int n) {
      k.addBlocksClipped(buf.a.data(), kStride, buf.b.data(), kStride, buf.dst.data(), kStride, 0, 1023, n, n);
    } },
  { "applyIlluminationCompModel",  // 10 bits: the 16-bit multiply-add path
    [](const BlockKernels& k, BenchBuffers& buf, int n) {
      k.applyIlluminationCompModel(buf.a.data(), kStride, buf.dst.data(), kStride, n, n, 37, -12, COMPONENT_Y, 10);
    } },
  { "applyIlluminationCompModel12bit",  // the 32-bit multiply path
    [](const BlockKernels& k, BenchBuffers& buf, int n) {
      k.applyIlluminationCompModel(buf.a.data(), kStride, buf.dst.data(), kStride, n, n, 37, -12, COMPONENT_Y, 12);
    } },
  { "shiftBlockToIntermediate",
    [](const BlockKernels& k, BenchBuffers& buf, int n) {
      k.shiftBlockToIntermediate(buf.a.data(), kStride, buf.dst.data(), kStride, n, n, 4);
    } },
  { "shiftBlockToIntermediateEven",
    [](const BlockKernels& k, BenchBuffers& buf, int n) {
      k.shiftBlockToIntermediateEven(buf.a.data(), kStride, buf.dst.data(), kStride, n, n, 4);
    } },
  { "shiftBlockFromIntermediate",
    [](const BlockKernels& k, BenchBuffers& buf, int n) {
      k.shiftBlockFromIntermediate(buf.b.data(), kStride, buf.dst.data(), kStride, n, n, 4, 0, 1023, COMPONENT_Y);
    } },
  { "findZeroCoefficientMargins",
    [](const BlockKernels& k, BenchBuffers& buf, int n) {
      int zeroCols = 0, zeroRows = 0;
      k.findZeroCoefficientMargins(n, n, buf.coeff.data(), kStride, zeroCols, zeroRows);
      benchmark::DoNotOptimize(zeroCols);
      benchmark::DoNotOptimize(zeroRows);
    } },
  { "copyDoubleArray",
    [](const BlockKernels& k, BenchBuffers& buf, int n) {
      k.copyDoubleArray(buf.doublesSrc.data(), buf.doublesDst.data(), n * n);
    } },
};

const bool kRegistered = vexbench::registerKernelBenches(kBenches, getBlockKernels);
}  // namespace
