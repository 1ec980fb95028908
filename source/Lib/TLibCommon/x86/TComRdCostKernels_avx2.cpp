// AVX2 forms of the distortion kernels: the fixed-width SADs of 16 samples and more, a row
// of 16 samples a step, and the 16 x 8 and 8 x 16 Hadamard tiles. Each SAD returns
// exactly the value of its plain form whenever every difference org - cand fits 16 bits
// (|org - cand| <= 32767): the absolute differences stay in 16-bit lanes only until each
// row's pairs are added into 32-bit lanes. The 16 x 8 and 8 x 16 Hadamard tiles of up to
// 10-bit samples (the hadamard slots) run their two 8 x 8 halves side by side in the two
// 128-bit lanes, with the exact range of their SSE4.1 forms (header). The 8-bit tiles
// (all in 16-bit lanes) and the lone 8 x 8 tile gain too little over SSE4.1 this way, so
// the AVX2 table keeps their SSE4.1 forms.
//
// The project's headers come first and the AVX2 target applies to this file's own
// functions only, so that no inline function of a header is compiled with AVX2.

#include <immintrin.h>

#include "TLibCommon/TComRdCostKernels.h"

#pragma GCC push_options
#pragma GCC target("avx2")

#include "SampleSteps_avx2.h"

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

// ---- Hadamard ----
//
// As in the SSE4.1 forms, the last butterfly stage is never computed: for its pairs
// |a + b| + |a - b| = 2 max(|a|, |b|).

inline __m128i load8(const Pel* p)
{
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline __m256i diff16(const Pel* org, const Pel* cand)
{
  return _mm256_sub_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(org)),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cand)));
}

// [row a | row b] of differences.
inline __m256i diffRowPair(const Pel* orgA, const Pel* candA, const Pel* orgB, const Pel* candB)
{
  const __m256i o = _mm256_inserti128_si256(_mm256_castsi128_si256(load8(orgA)), load8(orgB), 1);
  const __m256i c = _mm256_inserti128_si256(_mm256_castsi128_si256(load8(candA)), load8(candB), 1);
  return _mm256_sub_epi16(o, c);
}

// [A | B] to [A + B | A - B]: the butterfly between the two 128-bit lanes.
inline __m256i laneButterfly(__m256i x)
{
  const __m256i swapped = _mm256_permute2x128_si256(x, x, 0x01);
  return _mm256_blend_epi32(_mm256_add_epi16(x, swapped), _mm256_sub_epi16(swapped, x), 0xF0);
}

inline void butterfly16(__m256i& a, __m256i& b)
{
  const __m256i t = a;
  a = _mm256_add_epi16(t, b);
  b = _mm256_sub_epi16(t, b);
}

inline void butterfly32(__m256i& a, __m256i& b)
{
  const __m256i t = a;
  a = _mm256_add_epi32(t, b);
  b = _mm256_sub_epi32(t, b);
}

inline uint32_t sumLanes32(__m256i v)
{
  __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
  return uint32_t(_mm_cvtsi128_si32(sum));
}

// Adds pairs of 16-bit lanes (each at most 32767) into 32-bit lanes.
inline __m256i widenPairs(__m256i v)
{
  return _mm256_madd_epi16(v, _mm256_set1_epi16(1));
}

// Sum of |coefficient| of the 8 x 8 transforms of both 128-bit lanes of eight rows of
// inputs up to 2046 (the first 16-point stage of 1023-bounded differences): four stages in
// 16-bit lanes, the fifth in 32-bit lanes.
uint32_t absSum8x8Pair(__m256i* r)
{
  butterfly16(r[0], r[4]);
  butterfly16(r[1], r[5]);
  butterfly16(r[2], r[6]);
  butterfly16(r[3], r[7]);
  butterfly16(r[0], r[2]);
  butterfly16(r[1], r[3]);
  butterfly16(r[4], r[6]);
  butterfly16(r[5], r[7]);
  butterfly16(r[0], r[1]);
  butterfly16(r[2], r[3]);
  butterfly16(r[4], r[5]);
  butterfly16(r[6], r[7]);
  avx2::transpose8x8Lanes(r);
  butterfly16(r[0], r[4]);
  butterfly16(r[1], r[5]);
  butterfly16(r[2], r[6]);
  butterfly16(r[3], r[7]);
  __m256i acc = _mm256_setzero_si256();
  for (int lane = 0; lane < 2; lane++)
  {
    __m256i w[8];
    for (int k = 0; k < 8; k++)
    {
      w[k] = _mm256_cvtepi16_epi32(lane ? _mm256_extracti128_si256(r[k], 1) : _mm256_castsi256_si128(r[k]));
    }
    butterfly32(w[0], w[2]);
    butterfly32(w[1], w[3]);
    butterfly32(w[4], w[6]);
    butterfly32(w[5], w[7]);
    for (int k = 0; k < 8; k += 2)
    {
      acc = _mm256_add_epi32(acc, _mm256_max_epi32(_mm256_abs_epi32(w[k]), _mm256_abs_epi32(w[k + 1])));
    }
  }
  return 2 * sumLanes32(acc);
}

// The 16-point stage pairs column x with x + 8: the two lanes of each row.
uint32_t hadamard16x8Avx2(const Pel* org, int orgStride, const Pel* cand, int candStride)
{
  __m256i r[8];
  for (int i = 0; i < 8; i++)
  {
    r[i] = laneButterfly(diff16(org + i * orgStride, cand + i * candStride));
  }
  return hadamardTileValue(HADAMARD_16x8, absSum8x8Pair(r));
}

// The 16-point stage pairs row y with y + 8, held in the two lanes.
uint32_t hadamard8x16Avx2(const Pel* org, int orgStride, const Pel* cand, int candStride)
{
  __m256i r[8];
  for (int i = 0; i < 8; i++)
  {
    r[i] = laneButterfly(diffRowPair(org + i * orgStride, cand + i * candStride, org + (i + 8) * orgStride,
                                     cand + (i + 8) * candStride));
  }
  return hadamardTileValue(HADAMARD_8x16, absSum8x8Pair(r));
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
  k.hadamard[HADAMARD_16x8] = hadamard16x8Avx2;
  k.hadamard[HADAMARD_8x16] = hadamard8x16Avx2;
}
