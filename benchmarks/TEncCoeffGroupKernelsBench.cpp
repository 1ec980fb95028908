// Timing of the coefficient group pre-pass in every form: every 4x4 group of a side x side
// TU of decaying levels (about a third non-zero near DC), from the last group to the first.
#include <random>
#include <vector>

#include "KernelBenchSupport.h"

#include "TLibCommon/TComCoeffTemplate.h"
#include "TLibEncoder/TEncCoeffGroupKernels.h"

namespace
{
struct BenchBuffers
{
  std::vector<TCoeff> levels;
  std::vector<uint32_t> shares;
  CoeffGroupAnalysis analysis;

  void prepare(int side)
  {
    std::mt19937 rng(24680);
    levels.assign(size_t(side) * side, 0);
    for (int y = 0; y < side; y++)
    {
      for (int x = 0; x < side; x++)
      {
        if (std::uniform_real_distribution<double>(0, 1)(rng) < 0.35 / (1.0 + 0.25 * (x + y)))
        {
          levels[size_t(y * side + x)] = int(rng() % 7) - 3;
        }
      }
    }
    shares.assign(size_t(coeffctx::paddedTemplateStride(side)) * (side + coeffctx::TEMPLATE_PADDING), 0);
  }
};

const vexbench::KernelBench<CoeffGroupKernels, BenchBuffers> kBenches[] = {
  { "analyseGroup",
    [](const CoeffGroupKernels& k, BenchBuffers& buf, int side) {
      const int log2Side = __builtin_ctz(uint32_t(side));
      const int stride = coeffctx::paddedTemplateStride(side);
      CoeffGroupGeometry group;
      group.log2Width = log2Side;
      for (int i = 0; i < 16; i++)
      {
        group.rasterOrder[i] = uint8_t(i);
      }
      for (int gy = side - 4; gy >= 0; gy -= 4)
      {
        for (int gx = side - 4; gx >= 0; gx -= 4)
        {
          group.origin = uint32_t(gy * side + gx);
          group.diagonal0 = gx + gy;
          k.analyseGroup(buf.levels.data(), buf.shares.data() + coeffctx::paddedTemplateIndex(group.origin, log2Side),
                         stride, group, false, buf.analysis);
        }
      }
      benchmark::DoNotOptimize(buf.analysis);
    } },
};

const bool kRegistered = vexbench::registerKernelBenches(kBenches, getCoeffGroupKernels);
}  // namespace
