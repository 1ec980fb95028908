// Plain form of the bilateral filter's block kernel: the per-sample rule.

#include "TComBilateralFilterKernels.h"

// The neighbour flags come from width and height, not from the x and y ranges, so a partial call
// gives the same samples as a pass over the whole block: with x0 = 8 and width 16, column 8 still
// reads column 7. Neighbours come from src; if dst overlapped it, later samples would read
// filtered values.
void bilateralFilterColumnsPlain(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                                 int x0, int x1, int y0, int y1, int centreWeight, const int16_t* rangeWeights,
                                 int rangeLimit, const int32_t* divisionMultipliers)
{
  for (int y = y0; y < y1; y++)
  {
    for (int x = x0; x < x1; x++)
    {
      dst[y * dstStride + x] =
        bilateralFilterSample(src + y * srcStride + x, srcStride, x > 0, x < width - 1, y > 0, y < height - 1,
                              centreWeight, rangeWeights, rangeLimit, divisionMultipliers);
    }
  }
}

namespace
{
// Passes the full ranges, which gives the column form the signature the kernel table needs.
void filterBlockPlain(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, int centreWeight,
                      const int16_t* rangeWeights, int rangeLimit, const int32_t* divisionMultipliers)
{
  bilateralFilterColumnsPlain(src, srcStride, dst, dstStride, width, height, 0, width, 0, height, centreWeight,
                              rangeWeights, rangeLimit, divisionMultipliers);
}
}  // namespace

const BilateralFilterKernels g_bilateralFilterKernelsPlain = { filterBlockPlain };

const BilateralFilterKernels& getBilateralFilterKernels(KernelIsa isa)
{
  return selectKernelTable(isa, g_bilateralFilterKernelsPlain, g_bilateralFilterKernelsSse41);
}
