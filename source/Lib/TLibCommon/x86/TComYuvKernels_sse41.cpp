// SSE4.1 form of the block-buffer kernels: eight samples a step, sums and products in
// 32-bit lanes. Each kernel matches its plain form in TComYuvKernels.cpp bit for bit.

#include "TLibCommon/TComYuvKernels.h"

#include "TLibCommon/TComUtils.h"

#include "SampleSteps_sse41.h"

namespace
{
void averageBlocksSse41(const Pel* p0, int stride0, const Pel* p1, int stride1, Pel* dst, int dstStride, int width,
                        int height, int shift, int offset, Pel minVal, Pel maxVal)
{
  const __m128i vOffset = _mm_set1_epi32(offset);
  const __m128i vShift = _mm_cvtsi32_si128(shift);
  const __m128i vMin = _mm_set1_epi16(minVal);
  const __m128i vMax = _mm_set1_epi16(maxVal);
  const __m128i ones = _mm_set1_epi16(1);
  sse41::walkBlock(
    width, height,
    [&](auto count, int x, int y) {
      constexpr int N = decltype(count)::value;
      const __m128i a = sse41::loadSamples<N>(p0 + y * stride0 + x);
      const __m128i b = sse41::loadSamples<N>(p1 + y * stride1 + x);
      // a + b of each lane pair in 32 bits, by multiply-adding the interleaved samples with 1.
      const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(a, b), ones);
      const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(a, b), ones);
      const __m128i sumLo = _mm_sra_epi32(_mm_add_epi32(lo, vOffset), vShift);
      const __m128i sumHi = _mm_sra_epi32(_mm_add_epi32(hi, vOffset), vShift);
      sse41::storeSamples<N>(dst + y * dstStride + x, sse41::packClipped(sumLo, sumHi, vMin, vMax));
    },
    [&](int x, int y) {
      dst[y * dstStride + x] = averageSample(p0[y * stride0 + x], p1[y * stride1 + x], shift, offset, minVal, maxVal);
    });
}

void copyBlockClippedSse41(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, Pel minVal,
                           Pel maxVal)
{
  const __m128i vMin = _mm_set1_epi16(minVal);
  const __m128i vMax = _mm_set1_epi16(maxVal);
  sse41::walkBlock(
    width, height,
    [&](auto count, int x, int y) {
      constexpr int N = decltype(count)::value;
      const __m128i v = sse41::loadSamples<N>(src + y * srcStride + x);
      sse41::storeSamples<N>(dst + y * dstStride + x, _mm_min_epi16(_mm_max_epi16(v, vMin), vMax));
    },
    [&](int x, int y) {
      dst[y * dstStride + x] = clampSample(minVal, maxVal, src[y * srcStride + x]);
    });
}

void doubleAndSubtractBlocksSse41(Pel* dst, int dstStride, const Pel* other, int otherStride, int width, int height,
                                  bool clip, Pel minVal, Pel maxVal)
{
  const __m128i vMin = _mm_set1_epi16(minVal);
  const __m128i vMax = _mm_set1_epi16(maxVal);
  sse41::walkBlock(
    width, height,
    [&](auto count, int x, int y) {
      constexpr int N = decltype(count)::value;
      Pel* d = dst + y * dstStride + x;
      const __m128i a = sse41::loadSamples<N>(d);
      const __m128i b = sse41::loadSamples<N>(other + y * otherStride + x);
      __m128i r;
      if (clip)
      {
        const __m128i lo = _mm_sub_epi32(_mm_slli_epi32(sse41::widenLow(a), 1), sse41::widenLow(b));
        const __m128i hi = _mm_sub_epi32(_mm_slli_epi32(sse41::widenHigh(a), 1), sse41::widenHigh(b));
        r = sse41::packClipped(lo, hi, vMin, vMax);
      }
      else
      {
        // The low 16 bits of 2a - b are those of the wrapping 16-bit arithmetic.
        r = _mm_sub_epi16(_mm_add_epi16(a, a), b);
      }
      sse41::storeSamples<N>(d, r);
    },
    [&](int x, int y) {
      Pel& d = dst[y * dstStride + x];
      d = doubleAndSubtractSample(d, other[y * otherStride + x], clip, minVal, maxVal);
    });
}
}  // namespace

const YuvKernels g_yuvKernelsSse41 = {
  averageBlocksSse41,
  copyBlockClippedSse41,
  doubleAndSubtractBlocksSse41,
};
