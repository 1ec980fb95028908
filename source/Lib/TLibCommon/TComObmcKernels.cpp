// Plain (scalar) form of the OBMC blend kernels: the reference every vector form matches
// bit for bit.

#include "TComObmcKernels.h"

namespace
{
void blendLinesPlain(Pel* block, int blockStride, const Pel* neighbour, int neighbourStride, int width, int height,
                     bool rows, bool fromEnd, int numLines, bool remove)
{
  // Line j starts at the edge's first sample moved inward by j lines.
  const int x0 = !rows && fromEnd ? width - 1 : 0;
  const int y0 = rows && fromEnd ? height - 1 : 0;
  const int sign = fromEnd ? -1 : 1;
  const int lineStep = sign * (rows ? blockStride : 1);
  const int neighbourLineStep = sign * (rows ? neighbourStride : 1);
  const int sampleStep = rows ? 1 : blockStride;
  const int neighbourSampleStep = rows ? 1 : neighbourStride;
  const int length = rows ? width : height;
  for (int j = 0; j < numLines; j++)
  {
    Pel* b = block + y0 * blockStride + x0 + j * lineStep;
    const Pel* n = neighbour + y0 * neighbourStride + x0 + j * neighbourLineStep;
    for (int i = 0; i < length; i++, b += sampleStep, n += neighbourSampleStep)
    {
      *b = obmcBlendSample(*b, *n, j, remove);
    }
  }
}
}  // namespace

const ObmcKernels g_obmcKernelsPlain = {
  blendLinesPlain,
};

const ObmcKernels& getObmcKernels(KernelIsa isa)
{
  return selectKernelTable(isa, g_obmcKernelsPlain, g_obmcKernelsSse41);
}
