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
  const __m128i ones = _mm_set1_epi16(1);
  const sse41::ClipRange clip(minVal, maxVal);
  sse41::mapBlocks(
    p0, stride0, p1, stride1, dst, dstStride, width, height,
    [&](__m128i a, __m128i b) {
      // a + b of each lane pair in 32 bits, by multiply-adding the interleaved samples with 1.
      const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(a, b), ones);
      const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(a, b), ones);
      return clip.pack(_mm_sra_epi32(_mm_add_epi32(lo, vOffset), vShift),
                       _mm_sra_epi32(_mm_add_epi32(hi, vOffset), vShift));
    },
    [&](Pel a, Pel b) { return averageSample(a, b, shift, offset, minVal, maxVal); });
}

void copyBlockClippedSse41(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, Pel minVal,
                           Pel maxVal)
{
  const sse41::ClipRange clip(minVal, maxVal);
  sse41::mapBlocks(
    src, srcStride, src, srcStride, dst, dstStride, width, height, [&](__m128i v, __m128i) { return clip(v); },
    [&](Pel v, Pel) { return clampSample(minVal, maxVal, v); });
}

void doubleAndSubtractBlocksSse41(Pel* dst, int dstStride, const Pel* other, int otherStride, int width, int height,
                                  bool clip, Pel minVal, Pel maxVal)
{
  const sse41::ClipRange range(minVal, maxVal);
  sse41::mapBlocks(
    dst, dstStride, other, otherStride, dst, dstStride, width, height,
    [&](__m128i a, __m128i b) {
      if (!clip)
      {
        // The low 16 bits of 2a - b are those of the wrapping 16-bit arithmetic.
        return _mm_sub_epi16(_mm_add_epi16(a, a), b);
      }
      const __m128i lo = _mm_sub_epi32(_mm_slli_epi32(sse41::widenLow(a), 1), sse41::widenLow(b));
      const __m128i hi = _mm_sub_epi32(_mm_slli_epi32(sse41::widenHigh(a), 1), sse41::widenHigh(b));
      return range.pack(lo, hi);
    },
    [&](Pel a, Pel b) { return doubleAndSubtractSample(a, b, clip, minVal, maxVal); });
}
}  // namespace

const YuvKernels g_yuvKernelsSse41 = {
  averageBlocksSse41,
  copyBlockClippedSse41,
  doubleAndSubtractBlocksSse41,
};
