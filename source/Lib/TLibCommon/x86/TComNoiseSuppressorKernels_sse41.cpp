// SSE4.1 form of the noise suppressor's patch distance: differences in 16 bits (samples of
// at most 10 bits), squared and paired by a multiply-add; 4-wide patches two rows a step.
// Matches TComNoiseSuppressorKernels.cpp bit for bit: the early exit only ever replaces a
// sum above the threshold by threshold + 1.

#include "TLibCommon/TComNoiseSuppressorKernels.h"

#include <smmintrin.h>

namespace
{
inline int32_t horizontalSum(__m128i v)
{
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0x4e));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xb1));
  return _mm_cvtsi128_si32(v);
}

int32_t patchSsdSse41(const Pel* a, const Pel* b, int stride, int width, int rows, int32_t threshold)
{
  __m128i acc = _mm_setzero_si128();
  if (width == 8)
  {
    for (int y = 0; y < rows; y++)
    {
      const __m128i d = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(d, d));
      a += stride;
      b += stride;
      if ((y & 1) == 1 && y + 1 < rows && horizontalSum(acc) > threshold)
      {
        return threshold + 1;
      }
    }
  }
  else
  {
    assert(width == 4);
    int y = 0;
    for (; y + 1 < rows; y += 2)
    {
      const __m128i va = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + stride)));
      const __m128i vb = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + stride)));
      const __m128i d = _mm_sub_epi16(va, vb);
      acc = _mm_add_epi32(acc, _mm_madd_epi16(d, d));
      a += 2 * stride;
      b += 2 * stride;
    }
    if (y < rows)
    {
      const __m128i d = _mm_sub_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(d, d));
    }
  }
  const int32_t sum = horizontalSum(acc);
  return sum > threshold ? threshold + 1 : sum;
}
}  // namespace

const NoiseSuppressorKernels g_noiseSuppressorKernelsSse41 = { patchSsdSse41 };
