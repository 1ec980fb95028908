// The optical-flow gradient passes, horizontal and vertical, each timed in every form on
// square blocks of side 4 to 128 inside a picture-wide stride, with the rounding of the
// second pass of 10-bit video. Names are "<kernel>/<form>/<side>".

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
};

const bool kRegistered = vexbench::registerKernelBenches(kBenches, getBioKernels);
}  // namespace
