#pragma once
// Interpolation kernels: one filter pass of 8, 4 or 2 taps over a block, horizontal or
// vertical. Free functions over pointer + stride (strides in samples), gathered in an
// InterpolationKernels table per instruction-set form: the plain form in
// TComInterpolationKernels.cpp, the SSE4.1 and AVX2 forms in
// x86/TComInterpolationKernels_sse41.cpp and x86/TComInterpolationKernels_avx2.cpp.
// TComInterpolationFilter chooses the form; tests and benchmarks take either with
// getInterpolationKernels.
//
// Every kernel computes, for each output sample,
//   sum = coeff[0] * src[0] + ... + coeff[N-1] * src[N-1]     (32 bits)
//   v   = (sum + offset) >> shift                              (arithmetic shift)
// with src[k] the k-th sample to the right (horizontal) or the k-th row below
// (vertical) of the output position: the caller steps the source back by N/2 - 1
// samples or rows beforehand. v is stored as a 16-bit value and, when clip is set,
// clipped: below lowerBound gives lowerBound, else min(v, upperBound).
//
// Forms agree bit for bit when every v fits in 16 bits and lowerBound <= upperBound,
// which holds for every pass of bit depths up to 10 (the only ones that use a vector
// form). Out of range, the plain form wraps v to 16 bits where a vector form saturates.
//
// Preconditions (asserted by every form): the 4-tap horizontal kernel needs an even
// width, the 2-tap kernels at least 4 rows. Kernels read only the footprint of the
// block (the N - 1 extra samples or rows of the taps) and allocate nothing.

#include "CommonDef.h"

typedef int16_t TFilterCoeff;

typedef void (*InterpolationFilterKernel)(const Pel* src, int srcStride, Pel* dst, int dstStride,
                                          const TFilterCoeff* coeff, int width, int height, bool clip,
                                          Pel lowerBound, Pel upperBound, int offset, int shift);

struct InterpolationKernels
{
  InterpolationFilterKernel filterHor8;
  InterpolationFilterKernel filterHor4;
  InterpolationFilterKernel filterHor2;
  InterpolationFilterKernel filterVer8;
  InterpolationFilterKernel filterVer4;
  InterpolationFilterKernel filterVer2;

  // The kernel of a tap count (8, 4 or 2) and direction.
  InterpolationFilterKernel get(int numTaps, bool isVertical) const
  {
    assert(numTaps == 8 || numTaps == 4 || numTaps == 2);
    if (isVertical)
    {
      return numTaps == 8 ? filterVer8 : (numTaps == 4 ? filterVer4 : filterVer2);
    }
    return numTaps == 8 ? filterHor8 : (numTaps == 4 ? filterHor4 : filterHor2);
  }
};

// Constant-initialised, so usable from static initialisers.
extern const InterpolationKernels g_interpolationKernelsPlain;
extern const InterpolationKernels g_interpolationKernelsSse41;
// The AVX2 table is the SSE4.1 table with the AVX2 forms of
// x86/TComInterpolationKernels_avx2.cpp (every slot, sixteen columns a step) written
// over it; getInterpolationKernels builds it at its first use.
void overlayInterpolationKernelsAvx2(InterpolationKernels& k);

const InterpolationKernels& getInterpolationKernels(KernelIsa isa);

// The plain loop of one tap count and direction, for any block (the vector forms
// finish their last columns with it).
template <int N, bool isVertical>
void interpolationFilterPlain(const Pel* src, int srcStride, Pel* dst, int dstStride, const TFilterCoeff* coeff,
                              int width, int height, bool clip, Pel lowerBound, Pel upperBound, int offset,
                              int shift);

// The shape preconditions above; every form checks them on entry.
template <int N, bool isVertical> inline void assertInterpolationKernelShape(int iWidth, int iHeight)
{
  if constexpr (N == 4 && !isVertical)
  {
    assert(!(iWidth & 1));
  }
  if constexpr (N == 2)
  {
    assert(iHeight >= 4);
  }
  (void)iWidth;
  (void)iHeight;
}
