// Plain form of the intra prediction kernels: the reference that every vector form
// matches bit for bit.

#include "TComIntraKernels.h"

#include "TComRom.h"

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

const IntraKernels g_intraKernelsPlain = { predictPlanarPlain };

const IntraKernels& getIntraKernels(KernelIsa isa)
{
  assert(isa == KERNEL_ISA_PLAIN || isa == KERNEL_ISA_SSE41);
  return isa == KERNEL_ISA_SSE41 ? g_intraKernelsSse41 : g_intraKernelsPlain;
}
