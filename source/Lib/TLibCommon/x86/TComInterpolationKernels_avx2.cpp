// AVX2 form of the interpolation kernels: the SSE4.1 method (inputs of taps 2j and
// 2j + 1 interleaved and multiplied-and-added with the tap pair, exact 32-bit sums,
// rounded, shifted, packed to 16 bits with saturation and clipped) sixteen output
// samples a vector. Blocks are walked sixteen columns at a time; the last columns
// (fewer than sixteen) go to the SSE4.1 form, which finishes them as it finishes its own.
// The in-lane interleave and pack of AVX2 put the sixteen outputs back in order, so no
// lane crossing is needed. Every load stays inside the block's footprint.
//
// The project's headers come first and the AVX2 target applies to this file's own
// functions only, so that no inline function of a header is compiled with AVX2.

#include <immintrin.h>

#include "TLibCommon/TComInterpolationKernels.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace
{
#define VEX_INLINE inline __attribute__((always_inline))

struct OutputStage
{
  __m256i offset;
  __m128i shift;
  __m256i lowerBound;
  __m256i upperBound;

  OutputStage(int offsetValue, int shiftValue, Pel lower, Pel upper)
    : offset(_mm256_set1_epi32(offsetValue)), shift(_mm_cvtsi32_si128(shiftValue)),
      lowerBound(_mm256_set1_epi16(lower)), upperBound(_mm256_set1_epi16(upper))
  {
  }

  template <bool clip> VEX_INLINE __m256i finish(__m256i sumLo, __m256i sumHi) const
  {
    const __m256i lo = _mm256_sra_epi32(_mm256_add_epi32(sumLo, offset), shift);
    const __m256i hi = _mm256_sra_epi32(_mm256_add_epi32(sumHi, offset), shift);
    const __m256i v = _mm256_packs_epi32(lo, hi);
    if constexpr (clip)
    {
      return _mm256_min_epi16(_mm256_max_epi16(v, lowerBound), upperBound);
    }
    else
    {
      return v;
    }
  }
};

template <int N> struct TapPairs
{
  __m256i pair[N / 2];

  explicit TapPairs(const TFilterCoeff* coeff)
  {
    for (int j = 0; j < N / 2; j++)
    {
      pair[j] = _mm256_set1_epi32(int32_t((uint32_t(uint16_t(coeff[2 * j + 1])) << 16) | uint16_t(coeff[2 * j])));
    }
  }
};

VEX_INLINE __m256i load16(const Pel* p)
{
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// sumLo holds the sums of outputs 0-3 and 8-11, sumHi those of 4-7 and 12-15, the
// order in which the in-lane pack restores them.
template <int N> VEX_INLINE void tapSums(const __m256i (&in)[N], const TapPairs<N>& taps, __m256i& sumLo, __m256i& sumHi)
{
  sumLo = _mm256_setzero_si256();
  sumHi = _mm256_setzero_si256();
#pragma GCC unroll 4
  for (int k = 0; k < N; k += 2)
  {
    sumLo = _mm256_add_epi32(sumLo, _mm256_madd_epi16(_mm256_unpacklo_epi16(in[k], in[k + 1]), taps.pair[k / 2]));
    sumHi = _mm256_add_epi32(sumHi, _mm256_madd_epi16(_mm256_unpackhi_epi16(in[k], in[k + 1]), taps.pair[k / 2]));
  }
}

template <int N, bool clip>
void filterHorizontal(const Pel* src, int srcStride, Pel* dst, int dstStride, const TapPairs<N>& taps,
                      const OutputStage& out, int width16, int height)
{
  for (int y = 0; y < height; y++, src += srcStride, dst += dstStride)
  {
    for (int x = 0; x < width16; x += 16)
    {
      __m256i in[N];
#pragma GCC unroll 8
      for (int k = 0; k < N; k++)
      {
        in[k] = load16(src + x + k);
      }
      __m256i sumLo, sumHi;
      tapSums<N>(in, taps, sumLo, sumHi);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), out.finish<clip>(sumLo, sumHi));
    }
  }
}

// Column strips of 16 samples walked down the block, the N input rows of the current
// output row kept in registers.
template <int N, bool clip>
void filterVertical(const Pel* src, int srcStride, Pel* dst, int dstStride, const TapPairs<N>& taps,
                    const OutputStage& out, int width16, int height)
{
  for (int x = 0; x < width16; x += 16)
  {
    const Pel* s = src + x;
    Pel* d = dst + x;
    __m256i in[N];
#pragma GCC unroll 8
    for (int k = 0; k < N - 1; k++)
    {
      in[k] = load16(s + k * srcStride);
    }
    s += (N - 1) * srcStride;
    for (int y = 0; y < height; y++, s += srcStride, d += dstStride)
    {
      in[N - 1] = load16(s);
      __m256i sumLo, sumHi;
      tapSums<N>(in, taps, sumLo, sumHi);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), out.finish<clip>(sumLo, sumHi));
#pragma GCC unroll 8
      for (int k = 0; k < N - 1; k++)
      {
        in[k] = in[k + 1];
      }
    }
  }
}

// The first width16 columns. Kept out of line so that a block narrower than 16 columns
// reaches the SSE4.1 form without this frame's set-up.
template <int N, bool isVertical>
__attribute__((noinline)) void filterColumns16(const Pel* src, int srcStride, Pel* dst, int dstStride,
                                               const TFilterCoeff* coeff, int width16, int iHeight, bool clip,
                                               Pel lowerBound, Pel upperBound, int offset, int shift)
{
  const TapPairs<N> taps(coeff);
  const OutputStage out(offset, shift, lowerBound, upperBound);
  auto run = [&](auto walker) { walker(src, srcStride, dst, dstStride, taps, out, width16, iHeight); };
  if constexpr (isVertical)
  {
    clip ? run(filterVertical<N, true>) : run(filterVertical<N, false>);
  }
  else
  {
    clip ? run(filterHorizontal<N, true>) : run(filterHorizontal<N, false>);
  }
}

template <int N, bool isVertical>
void vectorFilter(const Pel* src, int srcStride, Pel* dst, int dstStride, const TFilterCoeff* coeff, int iWidth,
                  int iHeight, bool clip, Pel lowerBound, Pel upperBound, int offset, int shift)
{
  assertInterpolationKernelShape<N, isVertical>(iWidth, iHeight);
  const int width16 = iWidth & ~15;
  if (width16 > 0)
  {
    filterColumns16<N, isVertical>(src, srcStride, dst, dstStride, coeff, width16, iHeight, clip, lowerBound,
                                   upperBound, offset, shift);
  }
  if (width16 < iWidth)
  {
    g_interpolationKernelsSse41.get(N, isVertical)(src + width16, srcStride, dst + width16, dstStride, coeff,
                                                   iWidth - width16, iHeight, clip, lowerBound, upperBound, offset,
                                                   shift);
  }
}
}  // namespace

#pragma GCC pop_options

// Outside the AVX2 target: it only fills the table, on any processor.
void overlayInterpolationKernelsAvx2(InterpolationKernels& k)
{
  k.filterHor8 = vectorFilter<8, false>;
  k.filterHor4 = vectorFilter<4, false>;
  k.filterHor2 = vectorFilter<2, false>;
  k.filterVer8 = vectorFilter<8, true>;
  k.filterVer4 = vectorFilter<4, true>;
  k.filterVer2 = vectorFilter<2, true>;
}
