// SSE4.1 form of the CNN loop-filter kernel: eight values a step. Matches the plain form
// in TComCNNLoopFilterKernels.cpp bit for bit.

#include "TLibCommon/TComCNNLoopFilterKernels.h"

#include <smmintrin.h>

namespace
{
void networkOutputToSamplesSse41(const float* src, int width, int height, Pel* dst, int dstStride, int lo, int hi)
{
  assert(0 <= lo && lo <= hi && hi <= INT16_MAX);
  const float fLo = float(lo);
  const float fHi = float(hi);
  const __m128 scale = _mm_set1_ps(1023.0f);
  const __m128 vLo = _mm_set1_ps(fLo);
  const __m128 vHi = _mm_set1_ps(fHi);
  // max(v, lo) gives lo for NaN (the second operand wins when unordered) and for v <= lo;
  // min(., hi) then gives hi for v >= hi: the plain form's choices, as lo <= hi.
  auto bounded = [&](const float* p) { return _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(p), scale), vLo), vHi); };
  for (int y = 0; y < height; y++, src += width, dst += dstStride)
  {
    int x = 0;
    for (; x + 8 <= width; x += 8)
    {
      const __m128i low = _mm_cvttps_epi32(bounded(src + x));
      const __m128i high = _mm_cvttps_epi32(bounded(src + x + 4));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packs_epi32(low, high));
    }
    for (; x < width; x++)
    {
      dst[x] = networkOutputSample(src[x], fLo, fHi);
    }
  }
}
}  // namespace

const CnnLoopFilterKernels g_cnnLoopFilterKernelsSse41 = {
  networkOutputToSamplesSse41,
};
