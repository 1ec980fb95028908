// The optical-flow kernels, each timed in every form on square blocks of side 4 to 128
// inside a picture-wide stride: the gradient passes, horizontal and vertical, with the
// rounding of the second pass of 10-bit video; the window sums and the correction of the
// offset fit. Names are "<kernel>/<form>/<side>".

#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "TLibCommon/TComBioKernels.h"
#include "KernelBenchSupport.h"

namespace
{
const int kStride = 208;  // samples per row, wider than any block and its taps
const int kRows = 136;

// First-pass samples of 10-bit video and a gradient destination.
struct BenchBuffers
{
  std::vector<Pel> src, dst;

  BenchBuffers() : src(kStride * kRows), dst(kStride * kRows)
  {
    std::mt19937 rng(2468);
    std::uniform_int_distribution<int> sample(-8192, 8191);
    for (Pel& v : src)
    {
      v = Pel(sample(rng));
    }
  }
  void prepare(int) {}
  const Pel* origin() const { return src.data() + BIO_TAPS_BEFORE * kStride + BIO_TAPS_BEFORE; }

  // A side x side block of the fit: the gradients of the second pass (the lower rows of
  // src, divided down to their usual range) and two predictions in dst.
  BioBlock fitBlock(int side)
  {
    if (!fitReady)
    {
      fitReady = true;
      for (size_t i = 0; i < src.size(); i++)
      {
        fit.push_back(Pel(src[i] / 4));
      }
    }
    const Pel* g = fit.data();
    return { { g, g + 1 }, { g + 2, g + 3 }, kStride, { src.data(), src.data() + 5 }, { kStride, kStride }, side,
             side };
  }
  std::vector<Pel> fit;
  bool fitReady = false;
  std::vector<int64_t> sums = std::vector<int64_t>(size_t(BIO_NUM_SUMS) * 128 * 128 / 16);
  std::vector<int> offsets = std::vector<int>(128 * 128 / 16, 300);
};

using KernelBench = vexbench::KernelBench<BioKernels, BenchBuffers>;

const KernelBench kBenches[] = {
  { "bioFilterHorizontal",
    [](const BioKernels& k, BenchBuffers& buf, int n) {
      k.filter(buf.origin(), kStride, 1, buf.dst.data(), kStride, n, n, g_bioGradientTaps[5], 8, 128);
    } },
  { "bioFilterVertical",
    [](const BioKernels& k, BenchBuffers& buf, int n) {
      k.filter(buf.origin(), kStride, kStride, buf.dst.data(), kStride, n, n, g_bioInterpolationTaps[9], 8, 128);
    } },
  { "bioWindowSums", [](const BioKernels& k, BenchBuffers& buf, int n) { k.windowSums(buf.fitBlock(n), buf.sums.data()); } },
  { "bioCorrect",
    [](const BioKernels& k, BenchBuffers& buf, int n) {
      k.correct(buf.fitBlock(n), buf.offsets.data(), buf.offsets.data(), buf.dst.data(), kStride, 16384 + 64, 7, 0,
                255);
    } },
};

const bool kRegistered = vexbench::registerKernelBenches(kBenches, getBioKernels);
}  // namespace
