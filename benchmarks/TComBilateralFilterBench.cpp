// The bilateral filter's block kernel in every form on square blocks of side 4 to 128,
// named "<kernel>/<form>/<side>": 10-bit samples whose differences mostly fall within the
// range table of QP 32, the intra centre weight of large blocks.

#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "TLibCommon/TComBilateralFilterKernels.h"
#include "TLibCommon/TComReconBilateralFilter.h"
#include "KernelBenchSupport.h"

namespace
{
const int kStride = 136;
const int kMaxSide = 128;
const int kQp = 32;

struct BilateralBuffers
{
  std::vector<Pel> src, dst;
  TComReconBilateralFilter filter;

  BilateralBuffers() : src(kStride * kMaxSide), dst(kStride * kMaxSide)
  {
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> noise(-40, 40);
    for (int y = 0; y < kMaxSide; y++)
    {
      for (int x = 0; x < kMaxSide; x++)
      {
        src[y * kStride + x] = Pel(512 + 3 * x - 2 * y + noise(rng));
      }
    }
    filter.buildDivisionTable();
    filter.buildWeightTables(kQp);
  }

  void prepare(int) {}
};

using KernelBench = vexbench::KernelBench<BilateralFilterKernels, BilateralBuffers>;

const KernelBench kBenches[] = {
  { "bilateralFilterBlock",
    [](const BilateralFilterKernels& k, BilateralBuffers& b, int n) {
      k.filterBlock(b.src.data(), kStride, b.dst.data(), kStride, n, n, b.filter.getCentreWeight(2),
                    b.filter.getRangeWeights(kQp), g_bilateralRangeTableLengths[kQp - BILATERAL_MIN_QP],
                    b.filter.getDivisionMultipliers());
    } },
};

const bool kRegistered = vexbench::registerKernelBenches(kBenches, getBilateralFilterKernels);
}  // namespace
