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

// ---- blocks two columns wide (the chroma of 4-wide luma blocks) ----

// The 32-bit pair of samples at p.
VEX_INLINE __m128i loadPair(const Pel* p)
{
  return sse41::loadSamples<2>(p);
}

// Stores the R rows of two outputs each in the 32-bit lanes of v.
template <int R> VEX_INLINE void storePairs(Pel* dst, int dstStride, __m128i v)
{
  sse41::storeSamples<2>(dst, v);
  if constexpr (R >= 2)
  {
    sse41::storeSamples<2>(dst + dstStride, _mm_srli_si128(v, 4));
  }
  if constexpr (R == 4)
  {
    sse41::storeSamples<2>(dst + 2 * dstStride, _mm_srli_si128(v, 8));
    sse41::storeSamples<2>(dst + 3 * dstStride, _mm_srli_si128(v, 12));
  }
}

// Vertical: four output rows a vector (lanes 2r and 2r + 1 hold row r), then two; the
// input of tap k is the pairs of rows k .. k + 3. Returns the rows done.
template <int N, bool clip>
int filterVertical2(const Pel* src, int srcStride, Pel* dst, int dstStride, const TapPairs<N>& taps,
                    const OutputStage& out, int height)
{
  int y = 0;
  for (; y + 4 <= height; y += 4, src += 4 * srcStride, dst += 4 * dstStride)
  {
    // The N + 3 rows of the footprint, and the pairs of rows r and r + 1.
    __m128i rows[N + 3];
#pragma GCC unroll 11
    for (int r = 0; r < N + 3; r++)
    {
      rows[r] = loadPair(src + r * srcStride);
    }
    __m128i pairs[N + 2];
#pragma GCC unroll 10
    for (int r = 0; r < N + 2; r++)
    {
      pairs[r] = _mm_unpacklo_epi32(rows[r], rows[r + 1]);
    }
    __m128i in[N];
#pragma GCC unroll 8
    for (int k = 0; k < N; k++)
    {
      in[k] = _mm_unpacklo_epi64(pairs[k], pairs[k + 2]);
    }
    __m128i sumLo, sumHi;
    tapSums<N, 8>(in, taps, sumLo, sumHi);
    storePairs<4>(dst, dstStride, out.finish<clip>(sumLo, sumHi));
  }
  for (; y + 2 <= height; y += 2, src += 2 * srcStride, dst += 2 * dstStride)
  {
    __m128i in[N];
#pragma GCC unroll 8
    for (int k = 0; k < N; k++)
    {
      in[k] = _mm_unpacklo_epi32(loadPair(src + k * srcStride), loadPair(src + (k + 1) * srcStride));
    }
    __m128i sumLo, sumHi;
    tapSums<N, 4>(in, taps, sumLo, sumHi);
    storePairs<2>(dst, dstStride, out.finish<clip>(sumLo, _mm_setzero_si128()));
  }
  return y;
}

// Horizontal: two rows a step. Each row's inputs s[0 ..] and s[1 ..] are multiplied by
// the taps side by side and the pair sums added up, so that the sums of the outputs come
// out in order. Returns the rows done.
template <int N, bool clip>
int filterHorizontal2(const Pel* src, int srcStride, Pel* dst, int dstStride, const TFilterCoeff* coeff,
                      const OutputStage& out, int height)
{
  static_assert(N == 8 || N == 4, "8 or 4 taps");
  __m128i c;
  if constexpr (N == 8)
  {
    c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coeff));
  }
  else
  {
    const __m128i c4 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(coeff));
    c = _mm_unpacklo_epi64(c4, c4);
  }
  // The pair sums of one row: for N = 8 those of output 0 then of output 1, four each;
  // for N = 4 two of output 0 then two of output 1.
  auto rowProducts = [&](const Pel* s, __m128i& a, __m128i& b) {
    if constexpr (N == 8)
    {
      a = _mm_madd_epi16(sse41::loadSamples<8>(s), c);
      b = _mm_madd_epi16(sse41::loadSamples<8>(s + 1), c);
    }
    else
    {
      a = _mm_madd_epi16(_mm_unpacklo_epi64(sse41::loadSamples<4>(s), sse41::loadSamples<4>(s + 1)), c);
      b = _mm_setzero_si128();
    }
  };
  int y = 0;
  for (; y + 2 <= height; y += 2, src += 2 * srcStride, dst += 2 * dstStride)
  {
    __m128i a0, b0, a1, b1;
    rowProducts(src, a0, b0);
    rowProducts(src + srcStride, a1, b1);
    __m128i sums;  // row 0 outputs 0 and 1, row 1 outputs 0 and 1
    if constexpr (N == 8)
    {
      sums = _mm_hadd_epi32(_mm_hadd_epi32(a0, b0), _mm_hadd_epi32(a1, b1));
    }
    else
    {
      sums = _mm_hadd_epi32(a0, a1);
    }
    storePairs<2>(dst, dstStride, out.finish<clip>(sums, _mm_setzero_si128()));
  }
  return y;
}

// A block two columns wide: the vector steps, then the last row (if any) by the plain form.
template <int N, bool isVertical>
void filterTwoColumns(const Pel* src, int srcStride, Pel* dst, int dstStride, const TFilterCoeff* coeff, int height,
                      bool clip, Pel lowerBound, Pel upperBound, int offset, int shift)
{
  const OutputStage out(offset, shift, lowerBound, upperBound);
  int rows = 0;
  if constexpr (isVertical)
  {
    const TapPairs<N> taps(coeff);
    rows = clip ? filterVertical2<N, true>(src, srcStride, dst, dstStride, taps, out, height)
                : filterVertical2<N, false>(src, srcStride, dst, dstStride, taps, out, height);
  }
  else
  {
    rows = clip ? filterHorizontal2<N, true>(src, srcStride, dst, dstStride, coeff, out, height)
                : filterHorizontal2<N, false>(src, srcStride, dst, dstStride, coeff, out, height);
  }
  if (rows < height)
  {
    interpolationFilterPlain<N, isVertical>(src + rows * srcStride, srcStride, dst + rows * dstStride, dstStride,
                                            coeff, 2, height - rows, clip, lowerBound, upperBound, offset, shift);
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
  if constexpr (N >= 4)
  {
    if (iWidth - vectorWidth == 2)
    {
      filterTwoColumns<N, isVertical>(src + vectorWidth, srcStride, dst + vectorWidth, dstStride, coeff, iHeight,
                                      clip, lowerBound, upperBound, offset, shift);
      return;
    }
  }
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
