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
  const sse41::ClipRange clip(minVal, maxVal);
  // (w0 (a + 8192) + w1 (b + 8192) + addend) >> shift for four widened lane pairs.
  auto combine = [&](__m128i a, __m128i b) {
    return _mm_sra_epi32(_mm_add_epi32(_mm_add_epi32(weighLanes(a, vW0), weighLanes(b, vW1)), vAddend), vShift);
  };
  sse41::mapBlocks(
    p0, stride0, p1, stride1, dst, dstStride, width, height,
    [&](__m128i a, __m128i b) {
      return clip.pack(combine(sse41::widenLow(a), sse41::widenLow(b)),
                       combine(sse41::widenHigh(a), sse41::widenHigh(b)));
    },
    [&](Pel a, Pel b) { return weightBiSample(a, b, w0, w1, addend, shift, minVal, maxVal); });
}

void weightUniBlockSse41(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, int w,
                         int round, int shift, int offset, Pel minVal, Pel maxVal)
{
  const __m128i vWeight = _mm_set1_epi32(w);
  const __m128i vRound = _mm_set1_epi32(round);
  const __m128i vOffset = _mm_set1_epi32(offset);
  const __m128i vShift = _mm_cvtsi32_si128(shift);
  const sse41::ClipRange clip(minVal, maxVal);
  // ((w (v + 8192) + round) >> shift) + offset for four widened lanes.
  auto scale = [&](__m128i v) {
    return _mm_add_epi32(_mm_sra_epi32(_mm_add_epi32(weighLanes(v, vWeight), vRound), vShift), vOffset);
  };
  sse41::mapBlocks(
    src, srcStride, src, srcStride, dst, dstStride, width, height,
    [&](__m128i v, __m128i) { return clip.pack(scale(sse41::widenLow(v)), scale(sse41::widenHigh(v))); },
    [&](Pel v, Pel) { return weightUniSample(v, w, round, shift, offset, minVal, maxVal); });
}
}  // namespace

const WeightPredictionKernels g_weightPredictionKernelsSse41 = {
  weightBiBlockSse41,
  weightUniBlockSse41,
};
