// SSE4.1 form of the interpolation kernels. Eight output samples per vector: the
// inputs of taps 2j and 2j + 1 are interleaved and multiplied-and-added with the tap
// pair (pmaddwd), giving exact 32-bit sums, which are rounded, shifted, packed to 16
// bits with saturation and clipped. Blocks are walked eight columns at a time, then
// four, and the last one to three columns are left to the plain form. Every load stays
// inside the block's footprint, so no buffer needs padding for these kernels.

#include "TLibCommon/TComInterpolationKernels.h"
#include "TLibCommon/x86/SampleSteps_sse41.h"

#include <smmintrin.h>

namespace
{
// The per-vector helpers must dissolve into the walkers' loops, so that the tap inputs
// stay in registers; the inliner's size limits would otherwise keep some as calls.
#define VEX_INLINE inline __attribute__((always_inline))

// The rounding, shift and optional clip shared by all kernels of one call.
struct OutputStage
{
  __m128i offset;
  __m128i shift;
  __m128i lowerBound;
  __m128i upperBound;

  OutputStage(int offsetValue, int shiftValue, Pel lower, Pel upper)
    : offset(_mm_set1_epi32(offsetValue)), shift(_mm_cvtsi32_si128(shiftValue)), lowerBound(_mm_set1_epi16(lower)),
      upperBound(_mm_set1_epi16(upper))
  {
  }

  template <bool clip> VEX_INLINE __m128i finish(__m128i sumLo, __m128i sumHi) const
  {
    const __m128i lo = _mm_sra_epi32(_mm_add_epi32(sumLo, offset), shift);
    const __m128i hi = _mm_sra_epi32(_mm_add_epi32(sumHi, offset), shift);
    const __m128i v = _mm_packs_epi32(lo, hi);
    if constexpr (clip)
    {
      return _mm_min_epi16(_mm_max_epi16(v, lowerBound), upperBound);
    }
    else
    {
      return v;
    }
  }
};

// Tap pairs (c[2j], c[2j + 1]) repeated in every 32-bit lane.
template <int N> struct TapPairs
{
  __m128i pair[N / 2];

  explicit TapPairs(const TFilterCoeff* coeff)
  {
    for (int j = 0; j < N / 2; j++)
    {
      pair[j] = _mm_set1_epi32(int32_t((uint32_t(uint16_t(coeff[2 * j + 1])) << 16) | uint16_t(coeff[2 * j])));
    }
  }
};

// 32-bit sums of N taps for L outputs, in[k] holding the input of tap k of every output
// lane. sumHi is only meaningful for L = 8.
template <int N, int L>
VEX_INLINE void tapSums(const __m128i (&in)[N], const TapPairs<N>& taps, __m128i& sumLo, __m128i& sumHi)
{
  sumLo = _mm_setzero_si128();
  sumHi = _mm_setzero_si128();
#pragma GCC unroll 4
  for (int k = 0; k < N; k += 2)
  {
    sumLo = _mm_add_epi32(sumLo, _mm_madd_epi16(_mm_unpacklo_epi16(in[k], in[k + 1]), taps.pair[k / 2]));
    if constexpr (L == 8)
    {
      sumHi = _mm_add_epi32(sumHi, _mm_madd_epi16(_mm_unpackhi_epi16(in[k], in[k + 1]), taps.pair[k / 2]));
    }
  }
}

// L outputs of a row from the N inputs at s, s + 1, ..., s + N - 1.
template <int N, bool clip, int L>
VEX_INLINE void filterRowStep(const Pel* s, Pel* d, const TapPairs<N>& taps, const OutputStage& out)
{
  __m128i in[N];
#pragma GCC unroll 8
  for (int k = 0; k < N; k++)
  {
    in[k] = sse41::loadSamples<L>(s + k);
  }
  __m128i sumLo, sumHi;
  tapSums<N, L>(in, taps, sumLo, sumHi);
  sse41::storeSamples<L>(d, out.finish<clip>(sumLo, sumHi));
}

template <int N, bool clip>
void filterHorizontal(const Pel* src, int srcStride, Pel* dst, int dstStride, const TapPairs<N>& taps,
                      const OutputStage& out, int width, int height)
{
  const int width8 = width & ~7;
  const bool has4 = (width & 4) != 0;
  for (int y = 0; y < height; y++, src += srcStride, dst += dstStride)
  {
    int x = 0;
    for (; x < width8; x += 8)
    {
      filterRowStep<N, clip, 8>(src + x, dst + x, taps, out);
    }
    if (has4)
    {
      filterRowStep<N, clip, 4>(src + x, dst + x, taps, out);
    }
  }
}

// Column strips of L samples, each walked down the block with the N input rows of the
// current output row kept in registers, so every source row is loaded once per strip.
template <int N, bool clip, int L>
void filterVerticalStrip(const Pel* src, int srcStride, Pel* dst, int dstStride, const TapPairs<N>& taps,
                         const OutputStage& out, int height)
{
  __m128i in[N];
#pragma GCC unroll 8
  for (int k = 0; k < N - 1; k++)
  {
    in[k] = sse41::loadSamples<L>(src + k * srcStride);
  }
  src += (N - 1) * srcStride;
  for (int y = 0; y < height; y++, src += srcStride, dst += dstStride)
  {
    in[N - 1] = sse41::loadSamples<L>(src);
    __m128i sumLo, sumHi;
    tapSums<N, L>(in, taps, sumLo, sumHi);
    sse41::storeSamples<L>(dst, out.finish<clip>(sumLo, sumHi));
#pragma GCC unroll 8
    for (int k = 0; k < N - 1; k++)
    {
      in[k] = in[k + 1];
    }
  }
}

template <int N, bool clip>
void filterVertical(const Pel* src, int srcStride, Pel* dst, int dstStride, const TapPairs<N>& taps,
                    const OutputStage& out, int width, int height)
{
  const int width8 = width & ~7;
  int x = 0;
  for (; x < width8; x += 8)
  {
    filterVerticalStrip<N, clip, 8>(src + x, srcStride, dst + x, dstStride, taps, out, height);
  }
  if (width & 4)
  {
    filterVerticalStrip<N, clip, 4>(src + x, srcStride, dst + x, dstStride, taps, out, height);
  }
}

template <int N, bool isVertical>
void vectorFilter(const Pel* src, int srcStride, Pel* dst, int dstStride, const TFilterCoeff* coeff, int iWidth,
                  int iHeight, bool clip, Pel lowerBound, Pel upperBound, int offset, int shift)
{
  assertInterpolationKernelShape<N, isVertical>(iWidth, iHeight);
  const TapPairs<N> taps(coeff);
  const OutputStage out(offset, shift, lowerBound, upperBound);
  auto run = [&](auto walker) { walker(src, srcStride, dst, dstStride, taps, out, iWidth, iHeight); };
  if constexpr (isVertical)
  {
    clip ? run(filterVertical<N, true>) : run(filterVertical<N, false>);
  }
  else
  {
    clip ? run(filterHorizontal<N, true>) : run(filterHorizontal<N, false>);
  }
  const int vectorWidth = iWidth & ~3;
  if (vectorWidth < iWidth)
  {
    interpolationFilterPlain<N, isVertical>(src + vectorWidth, srcStride, dst + vectorWidth, dstStride, coeff,
                                            iWidth - vectorWidth, iHeight, clip, lowerBound, upperBound, offset,
                                            shift);
  }
}
}  // namespace

const InterpolationKernels g_interpolationKernelsSse41 = {
  vectorFilter<8, false>, vectorFilter<4, false>, vectorFilter<2, false>,
  vectorFilter<8, true>,  vectorFilter<4, true>,  vectorFilter<2, true>,
};
