// AVX2 forms of the distortion kernels: the fixed-width SADs of 16 samples and more, a row
// of 16 samples a step. Each returns exactly the value of its plain form whenever every
// difference org - cand fits 16 bits (|org - cand| <= 32767): the absolute differences
// stay in 16-bit lanes only until each row's pairs are added into 32-bit lanes.
//
// The project's headers come first and the AVX2 target applies to this file's own
// functions only, so that no inline function of a header is compiled with AVX2.

#include <immintrin.h>

#include "TLibCommon/TComRdCostKernels.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace
{
inline __m256i absDiff16(const Pel* org, const Pel* cand)
{
  const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(org));
  const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cand));
  return _mm256_abs_epi16(_mm256_sub_epi16(o, c));
}

template <int W>
uint32_t sadBlockAvx2(const Pel* org, int orgStride, const Pel* cand, int candStride, int rows)
{
  static_assert(W % 16 == 0, "rows of whole 16-sample steps");
  const __m256i ones = _mm256_set1_epi16(1);
  __m256i acc = _mm256_setzero_si256();
  for (int y = 0; y < rows; y++)
  {
    for (int x = 0; x < W; x += 16)
    {
      acc = _mm256_add_epi32(acc, _mm256_madd_epi16(absDiff16(org + x, cand + x), ones));
    }
    org += orgStride;
    cand += candStride;
  }
  __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
  return uint32_t(_mm_cvtsi128_si32(sum));
}
}  // namespace

#pragma GCC pop_options

// Outside the AVX2 target: it only fills the table, on any processor.
void overlayRdCostKernelsAvx2(RdCostKernels& k)
{
  k.sad[SAD_WIDTH_16] = sadBlockAvx2<16>;
  k.sad[SAD_WIDTH_32] = sadBlockAvx2<32>;
  k.sad[SAD_WIDTH_48] = sadBlockAvx2<48>;
  k.sad[SAD_WIDTH_64] = sadBlockAvx2<64>;
}
