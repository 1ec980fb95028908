// Plain (scalar) form of the weighted-prediction kernels.

#include "TComWeightPredictionKernels.h"

namespace
{
// Each pointer advances by its own stride, so the three buffers may differ in width; samples
// between width and stride are left alone.
void weightBiBlockPlain(const Pel* p0, int stride0, const Pel* p1, int stride1, Pel* dst, int dstStride, int width,
                        int height, int w0, int w1, int addend, int shift, Pel minVal, Pel maxVal)
{
  for (int y = 0; y < height; y++, p0 += stride0, p1 += stride1, dst += dstStride)
  {
    for (int x = 0; x < width; x++)
    {
      dst[x] = weightBiSample(p0[x], p1[x], w0, w1, addend, shift, minVal, maxVal);
    }
  }
}

// A sample is read before its position is written, so src and dst may be the same block with equal
// strides.
void weightUniBlockPlain(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, int w,
                         int round, int shift, int offset, Pel minVal, Pel maxVal)
{
  for (int y = 0; y < height; y++, src += srcStride, dst += dstStride)
  {
    for (int x = 0; x < width; x++)
    {
      dst[x] = weightUniSample(src[x], w, round, shift, offset, minVal, maxVal);
    }
  }
}
}  // namespace

// Entries follow the field order of the struct. The header's extern declaration gives this const
// table external linkage.
const WeightPredictionKernels g_weightPredictionKernelsPlain = {
  weightBiBlockPlain,
  weightUniBlockPlain,
};

// Also serves as the template argument of activeWeightPredictionKernels(), so its signature must
// stay as it is.
const WeightPredictionKernels& getWeightPredictionKernels(KernelIsa isa)
{
  return selectKernelTable(isa, g_weightPredictionKernelsPlain, g_weightPredictionKernelsSse41);
}
