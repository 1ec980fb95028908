// Plain (scalar) form of the block-buffer kernels: the reference every vector form
// matches bit for bit.

#include "TComYuvKernels.h"

#include "TComUtils.h"

namespace
{
// With shift 7 and offset 16448 (8-bit bi-prediction), two zero inputs give 16448 >> 7 = 128.
void averageBlocksPlain(const Pel* p0, int stride0, const Pel* p1, int stride1, Pel* dst, int dstStride, int width,
                        int height, int shift, int offset, Pel minVal, Pel maxVal)
{
  for (int y = 0; y < height; y++, p0 += stride0, p1 += stride1, dst += dstStride)
  {
    for (int x = 0; x < width; x++)
    {
      dst[x] = averageSample(p0[x], p1[x], shift, offset, minVal, maxVal);
    }
  }
}

// Each sample is read just before its own slot is written, so src may equal dst if the strides
// match.
void copyBlockClippedPlain(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, Pel minVal,
                           Pel maxVal)
{
  for (int y = 0; y < height; y++, src += srcStride, dst += dstStride)
  {
    for (int x = 0; x < width; x++)
    {
      dst[x] = clampSample(minVal, maxVal, src[x]);
    }
  }
}

// dst is input as well as output, so a second call extrapolates again: 250 with other 200 becomes
// 300, or 255 when clipped to 0..255.
void doubleAndSubtractBlocksPlain(Pel* dst, int dstStride, const Pel* other, int otherStride, int width, int height,
                                  bool clip, Pel minVal, Pel maxVal)
{
  for (int y = 0; y < height; y++, dst += dstStride, other += otherStride)
  {
    for (int x = 0; x < width; x++)
    {
      dst[x] = doubleAndSubtractSample(dst[x], other[x], clip, minVal, maxVal);
    }
  }
}
}  // namespace

// Entries follow the member order of YuvKernels. The header's extern declaration gives this const
// table external linkage.
const YuvKernels g_yuvKernelsPlain = {
  averageBlocksPlain,
  copyBlockClippedPlain,
  doubleAndSubtractBlocksPlain,
};

// KernelIsa also names AVX2, but only these two tables are offered for selection.
const YuvKernels& getYuvKernels(KernelIsa isa)
{
  return selectKernelTable(isa, g_yuvKernelsPlain, g_yuvKernelsSse41);
}
