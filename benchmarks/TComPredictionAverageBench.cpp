// The kernels that combine predictions — the bi-prediction average, weighted uni- and
// bi-prediction, the clipping copy and the extrapolation 2a - b — each timed in every
// form on square blocks of side 4 to 128 inside a picture-wide stride. Names are
// "<kernel>/<form>/<side>", so both forms of one kernel and size stand in one run.

#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "TLibCommon/TComWeightPredictionKernels.h"
#include "TLibCommon/TComYuvKernels.h"
#include "KernelBenchSupport.h"

namespace
{
const int kStride = 208;  // samples per row of every buffer, wider than any block
const int kMaxSide = 128;

// Two predictions in the intermediate form of 10-bit samples and a destination.
struct BenchBuffers
{
  std::vector<Pel> p0, p1, dst;

  BenchBuffers() : p0(kStride * kMaxSide), p1(kStride * kMaxSide), dst(kStride * kMaxSide)
  {
    std::mt19937 rng(4321);
    std::uniform_int_distribution<int> sample(0, 1023);
    for (size_t i = 0; i < p0.size(); i++)
    {
      p0[i] = Pel((sample(rng) << 4) - 8192);
      p1[i] = Pel((sample(rng) << 4) - 8192);
      dst[i] = Pel(sample(rng));
    }
  }
  void prepare(int) {}
};

// The two kernel tables of one form.
struct KernelForms
{
  const YuvKernels& yuv;
  const WeightPredictionKernels& weighted;
};

const KernelForms& kernelForms(KernelIsa isa)
{
  static const KernelForms plain{ g_yuvKernelsPlain, g_weightPredictionKernelsPlain };
  static const KernelForms sse41{ g_yuvKernelsSse41, g_weightPredictionKernelsSse41 };
  return isa == KERNEL_ISA_SSE41 ? sse41 : plain;
}

using KernelBench = vexbench::KernelBench<KernelForms, BenchBuffers>;

// 10-bit parameters: S = 4, so the bi-prediction shift is 5; weights of denominator 6.
const KernelBench kBenches[] = {
  { "averageBiPrediction",
    [](const KernelForms& k, BenchBuffers& buf, int n) {
      k.yuv.averageBlocks(buf.p0.data(), kStride, buf.p1.data(), kStride, buf.dst.data(), kStride, n, n, 5,
                          (1 << 4) + 16384, 0, 1023);
    } },
  { "copyBlockClipped",
    [](const KernelForms& k, BenchBuffers& buf, int n) {
      k.yuv.copyBlockClipped(buf.p0.data(), kStride, buf.dst.data(), kStride, n, n, 0, 1023);
    } },
  { "doubleAndSubtractBlocks",
    [](const KernelForms& k, BenchBuffers& buf, int n) {
      k.yuv.doubleAndSubtractBlocks(buf.dst.data(), kStride, buf.p1.data(), kStride, n, n, true, 0, 1023);
    } },
  { "weightBiBlock",
    [](const KernelForms& k, BenchBuffers& buf, int n) {
      k.weighted.weightBiBlock(buf.p0.data(), kStride, buf.p1.data(), kStride, buf.dst.data(), kStride, n, n, 40,
                               24, (8 << 10) + (1 << 10), 11, 0, 1023);
    } },
  { "weightUniBlock",
    [](const KernelForms& k, BenchBuffers& buf, int n) {
      k.weighted.weightUniBlock(buf.p0.data(), kStride, buf.dst.data(), kStride, n, n, 70, 1 << 9, 10, 12, 0, 1023);
    } },
};

const bool kRegistered = vexbench::registerKernelBenches(kBenches, kernelForms);
}  // namespace
