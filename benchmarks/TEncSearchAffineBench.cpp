// The affine search kernels, the Sobel gradient pair and the normal-equation sums of
// the four- and six-parameter models, each timed in every form on square blocks of side
// 4 to 128 of 10-bit samples. Names are "<kernel>/<form>/<side>".

#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "KernelBenchSupport.h"
#include "TLibEncoder/TEncSearchAffineKernels.h"

namespace
{
const int kSide = MAX_CU_SIZE;

struct BenchBuffers
{
  std::vector<Pel> pred, error;
  std::vector<int32_t> gx, gy;
  int64_t matrix[AFFINE_EQUATION_SIDE][AFFINE_EQUATION_SIDE] = {};

  BenchBuffers() : pred(kSide * kSide), error(kSide * kSide), gx(kSide * kSide), gy(kSide * kSide)
  {
    std::mt19937 rng(1357);
    std::uniform_int_distribution<int> sample(0, 1023);
    for (size_t i = 0; i < pred.size(); i++)
    {
      pred[i] = Pel(sample(rng));
      error[i] = Pel(sample(rng) - 512);
    }
  }
  // The gradients of the block side, laid out with stride side as the search does.
  void prepare(int side)
  {
    g_affineSearchKernelsPlain.sobelPair(pred.data(), kSide, gx.data(), gy.data(), side, side, side);
  }
};

using KernelBench = vexbench::KernelBench<AffineSearchKernels, BenchBuffers>;

const KernelBench kBenches[] = {
  { "affineSobelPair",
    [](const AffineSearchKernels& k, BenchBuffers& b, int n) {
      k.sobelPair(b.pred.data(), kSide, b.gx.data(), b.gy.data(), n, n, n);
    } },
  { "affineEquations4",
    [](const AffineSearchKernels& k, BenchBuffers& b, int n) {
      k.equations4(b.error.data(), b.gx.data(), b.gy.data(), n, b.matrix, n, n);
    } },
  { "affineEquations6",
    [](const AffineSearchKernels& k, BenchBuffers& b, int n) {
      k.equations6(b.error.data(), b.gx.data(), b.gy.data(), n, b.matrix, n, n);
    } },
};

const bool kRegistered = vexbench::registerKernelBenches(kBenches, getAffineSearchKernels);
}  // namespace
