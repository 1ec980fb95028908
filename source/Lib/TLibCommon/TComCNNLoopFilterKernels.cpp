// Plain (scalar) form of the CNN loop-filter kernel: the reference every vector form
// matches bit for bit.

#include "TComCNNLoopFilterKernels.h"

namespace
{
void networkOutputToSamplesPlain(const float* src, int width, int height, Pel* dst, int dstStride, int lo, int hi)
{
  assert(0 <= lo && lo <= hi && hi <= INT16_MAX);
  const float fLo = float(lo);
  const float fHi = float(hi);
  for (int y = 0; y < height; y++, src += width, dst += dstStride)
  {
    for (int x = 0; x < width; x++)
    {
      dst[x] = networkOutputSample(src[x], fLo, fHi);
    }
  }
}
}  // namespace

const CnnLoopFilterKernels g_cnnLoopFilterKernelsPlain = {
  networkOutputToSamplesPlain,
};

const CnnLoopFilterKernels& getCnnLoopFilterKernels(KernelIsa isa)
{
  return selectKernelTable(isa, g_cnnLoopFilterKernelsPlain, g_cnnLoopFilterKernelsSse41);
}
