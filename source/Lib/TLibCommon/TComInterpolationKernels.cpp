// Plain form of the interpolation kernels: the reference that every vector form
// matches bit for bit.

#include "TComInterpolationKernels.h"

#include "TComUtils.h"

namespace
{
// The low 16 bits of v as a sample (two's-complement wrap).
inline Pel truncateToPel(int v)
{
  // Going through unsigned keeps the low bits of negative values too: 40000 becomes -25536, and -1
  // stays -1.
  return Pel(int16_t(uint16_t(unsigned(v) & 0xFFFFu)));
}
}  // namespace

template <int N, bool isVertical>
void interpolationFilterPlain(const Pel* src, int srcStride, Pel* dst, int dstStride, const TFilterCoeff* coeff,
                              int width, int height, bool clip, Pel lowerBound, Pel upperBound, int offset, int shift)
{
  static_assert(N == 8 || N == 4 || N == 2, "8, 4 or 2 taps");
  // Also applies when a vector form hands over its last columns: for 4 horizontal taps that
  // remainder must be even as well.
  assertInterpolationKernelShape<N, isVertical>(width, height);
  const ptrdiff_t tapStep = isVertical ? srcStride : 1;
  for (int y = 0; y < height; y++, src += srcStride, dst += dstStride)
  {
    for (int x = 0; x < width; x++)
    {
      const Pel* s = src + x;
      // 32 bits are ample for the interpolation tables: the largest sum of absolute taps is 112,
      // so 16-bit samples stay within 112 * 32768 = 3670016 before the offset.
      int sum = 0;
      for (int k = 0; k < N; k++)
      {
        sum += coeff[k] * s[k * tapStep];
      }
      // Narrowing comes before clipping, so the bounds are compared with the 16-bit value. The
      // order matters only when the shifted sum leaves the 16-bit range.
      const Pel v = truncateToPel((sum + offset) >> shift);
      dst[x] = clip ? clampSample(lowerBound, upperBound, v) : v;
    }
  }
}

// The header only declares the template, so the vector kernels' source files link to these
// instances.
template void interpolationFilterPlain<8, false>(const Pel*, int, Pel*, int, const TFilterCoeff*, int, int, bool, Pel,
                                                 Pel, int, int);
template void interpolationFilterPlain<4, false>(const Pel*, int, Pel*, int, const TFilterCoeff*, int, int, bool, Pel,
                                                 Pel, int, int);
template void interpolationFilterPlain<2, false>(const Pel*, int, Pel*, int, const TFilterCoeff*, int, int, bool, Pel,
                                                 Pel, int, int);
template void interpolationFilterPlain<8, true>(const Pel*, int, Pel*, int, const TFilterCoeff*, int, int, bool, Pel,
                                                Pel, int, int);
template void interpolationFilterPlain<4, true>(const Pel*, int, Pel*, int, const TFilterCoeff*, int, int, bool, Pel,
                                                Pel, int, int);
template void interpolationFilterPlain<2, true>(const Pel*, int, Pel*, int, const TFilterCoeff*, int, int, bool, Pel,
                                                Pel, int, int);

// The entries follow the field order of InterpolationKernels. All six have the same pointer type,
// so a swapped pair would still compile and silently filter with the wrong length or direction.
const InterpolationKernels g_interpolationKernelsPlain = {
  interpolationFilterPlain<8, false>, interpolationFilterPlain<4, false>, interpolationFilterPlain<2, false>,
  interpolationFilterPlain<8, true>,  interpolationFilterPlain<4, true>,  interpolationFilterPlain<2, true>,
};

const InterpolationKernels& getInterpolationKernels(KernelIsa isa)
{
  return selectKernelTable<InterpolationKernels, overlayInterpolationKernelsAvx2>(isa, g_interpolationKernelsPlain, g_interpolationKernelsSse41);
}
