// Plain form of the intra prediction kernels: the reference that every vector form
// matches bit for bit.

#include "TComIntraKernels.h"

#include "TComRom.h"

// Supplies the scalar IntraKernels table and chooses between it and the SSE4.1 table for a given
// instruction set. The planar and four-tap loops leave each sample to the header's inline
// formulas, while the two-tap row and the transpose compute theirs in place. No function keeps
// state between calls, so they may run in any order.
void predictPlanarPlain(const Pel* blockOrigin, int refStride, Pel* dst, int dstStride, int width, int height)
{
  const int log2Width = g_aucConvertToBit[width] + MIN_CU_LOG2;
  const int log2Height = g_aucConvertToBit[height] + MIN_CU_LOG2;
  const Pel* top = blockOrigin - refStride;
  const int topRight = top[width];
  const int bottomLeft = blockOrigin[height * refStride - 1];
  for (int y = 0; y < height; y++, dst += dstStride)
  {
    const int left = blockOrigin[y * refStride - 1];
    for (int x = 0; x < width; x++)
    {
      dst[x] = planarSample(top[x], topRight, left, bottomLeft, x, y, width, height, log2Width, log2Height);
    }
  }
}

void angularRowFourTapPlain(const Pel* m, Pel* row, int width, const int32_t* taps, bool clip, int lo, int hi)
{
  for (int x = 0; x < width; x++)
  {
    row[x] = angularFourTapSample(m, x, width, taps, clip, lo, hi);
  }
}

void angularRowTwoTapPlain(const Pel* m, Pel* row, int width, int f)
{
  for (int x = 0; x < width; x++)
  {
    // The added 16 rounds to nearest: with f = 8 and references 100 and 120 the sum is 2400 + 960
    // + 16 = 3376, which gives 105.
    row[x] = Pel(((32 - f) * m[x + 1] + f * m[x + 2] + 16) >> 5);
  }
}

void transposeBlockPlain(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height)
{
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      dst[y * dstStride + x] = src[x * srcStride + y];
    }
  }
}

const IntraKernels g_intraKernelsPlain = { predictPlanarPlain, angularRowFourTapPlain, angularRowTwoTapPlain,
                                           transposeBlockPlain };

const IntraKernels& getIntraKernels(KernelIsa isa)
{
  return selectKernelTable(isa, g_intraKernelsPlain, g_intraKernelsSse41);
}
