// SSE4.1 form of the weighted-prediction kernels: eight samples a step, products and
// sums in wrapping 32-bit lanes. Matches the plain form bit for bit.

#include "TLibCommon/TComWeightPredictionKernels.h"

#include "SampleSteps_sse41.h"

namespace
{
// w * (v + 8192) for the four 32-bit lanes of v, wrapping.
inline __m128i weighLanes(__m128i v, __m128i vWeight)
{
  return _mm_mullo_epi32(_mm_add_epi32(v, _mm_set1_epi32(IF_INTERNAL_OFFS)), vWeight);
}

void weightBiBlockSse41(const Pel* p0, int stride0, const Pel* p1, int stride1, Pel* dst, int dstStride, int width,
                        int height, int w0, int w1, int addend, int shift, Pel minVal, Pel maxVal)
{
  const __m128i vW0 = _mm_set1_epi32(w0);
  const __m128i vW1 = _mm_set1_epi32(w1);
  const __m128i vAddend = _mm_set1_epi32(addend);
  const __m128i vShift = _mm_cvtsi32_si128(shift);
  const __m128i vMin = _mm_set1_epi16(minVal);
  const __m128i vMax = _mm_set1_epi16(maxVal);
  auto half = [&](__m128i a, __m128i b) {
    const __m128i sum = _mm_add_epi32(_mm_add_epi32(weighLanes(a, vW0), weighLanes(b, vW1)), vAddend);
    return _mm_sra_epi32(sum, vShift);
  };
  sse41::walkBlock(
    width, height,
    [&](auto count, int x, int y) {
      constexpr int N = decltype(count)::value;
      const __m128i a = sse41::loadSamples<N>(p0 + y * stride0 + x);
      const __m128i b = sse41::loadSamples<N>(p1 + y * stride1 + x);
      const __m128i lo = half(sse41::widenLow(a), sse41::widenLow(b));
      const __m128i hi = half(sse41::widenHigh(a), sse41::widenHigh(b));
      sse41::storeSamples<N>(dst + y * dstStride + x, sse41::packClipped(lo, hi, vMin, vMax));
    },
    [&](int x, int y) {
      dst[y * dstStride + x] =
        weightBiSample(p0[y * stride0 + x], p1[y * stride1 + x], w0, w1, addend, shift, minVal, maxVal);
    });
}

void weightUniBlockSse41(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, int w,
                         int round, int shift, int offset, Pel minVal, Pel maxVal)
{
  const __m128i vWeight = _mm_set1_epi32(w);
  const __m128i vRound = _mm_set1_epi32(round);
  const __m128i vOffset = _mm_set1_epi32(offset);
  const __m128i vShift = _mm_cvtsi32_si128(shift);
  const __m128i vMin = _mm_set1_epi16(minVal);
  const __m128i vMax = _mm_set1_epi16(maxVal);
  auto half = [&](__m128i v) {
    const __m128i scaled = _mm_sra_epi32(_mm_add_epi32(weighLanes(v, vWeight), vRound), vShift);
    return _mm_add_epi32(scaled, vOffset);
  };
  sse41::walkBlock(
    width, height,
    [&](auto count, int x, int y) {
      constexpr int N = decltype(count)::value;
      const __m128i v = sse41::loadSamples<N>(src + y * srcStride + x);
      sse41::storeSamples<N>(dst + y * dstStride + x,
                             sse41::packClipped(half(sse41::widenLow(v)), half(sse41::widenHigh(v)), vMin, vMax));
    },
    [&](int x, int y) {
      dst[y * dstStride + x] = weightUniSample(src[y * srcStride + x], w, round, shift, offset, minVal, maxVal);
    });
}
}  // namespace

const WeightPredictionKernels g_weightPredictionKernelsSse41 = {
  weightBiBlockSse41,
  weightUniBlockSse41,
};
