// SSE4.1 form of the secondary transform's rotation cascade: four rotations at a time,
// exact for any 32-bit input. Each element x is split as xh * 2^16 + xl (xh its signed
// high half, xl its unsigned low half); both halves of a pair (xa, xb) meet their
// coefficients in one _mm_madd_epi16 each, so the 64-bit sum c xa - s xb + r is
//   2^16 (c xah - s xbh) + (c xal - s xbl + r)
// and its shift by sh <= 16 is (high << (16 - sh)) + (low >> sh), both in 32 bits
// (|high| < 2^26, |low| < 2^28 for |c|, |s| <= 1024). The low halves enter _mm_madd_epi16
// biased by -32768 to fit 16 signed bits; the bias is added back as 32768 (c0 + c1).
// Distances 1 and 2 regroup the pairs of eight consecutive elements with shuffles; from 4
// on, a and b are runs of four.

#include <smmintrin.h>

#include "TLibCommon/TComSecondaryTransformKernels.h"

namespace
{
inline __m128i load4(const void* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store4(int32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// c0 a + c1 b per lane, rounded and shifted by sh, for the pairs (a, b) split into lo and
// hi and the packed coefficient pairs (c0 low, c1 high) of coef. The bias of the low
// halves and the rounding form one term that depends on the coefficients only.
template <int sh> inline __m128i rotatedLanes(__m128i lo, __m128i hi, __m128i coef)
{
  const __m128i biasAndRound =
    _mm_sub_epi32(_mm_madd_epi16(coef, _mm_set1_epi16(-32768)), _mm_set1_epi32(1 << (sh - 1)));
  const __m128i low = _mm_sub_epi32(_mm_madd_epi16(lo, coef), biasAndRound);
  const __m128i high = _mm_madd_epi16(hi, coef);
  return _mm_add_epi32(_mm_slli_epi32(high, 16 - sh), _mm_srai_epi32(low, sh));
}

template <bool inverse, int sh> inline void rotate(__m128i& xa, __m128i& xb, __m128i cs)
{
  const __m128i swap = _mm_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13);
  __m128i coefA, coefB;
  if (inverse)
  {
    coefA = cs;                                                                       // (c, s)
    coefB = _mm_sign_epi16(_mm_shuffle_epi8(cs, swap), _mm_set1_epi32(0x0001FFFF));  // (-s, c)
  }
  else
  {
    coefA = _mm_sign_epi16(cs, _mm_set1_epi32(int32_t(0xFFFF0001)));  // (c, -s)
    coefB = _mm_shuffle_epi8(cs, swap);                                 // (s, c)
  }
  const __m128i lo = _mm_xor_si128(_mm_blend_epi16(xa, _mm_slli_epi32(xb, 16), 0xAA), _mm_set1_epi32(0x80008000));
  const __m128i hi = _mm_blend_epi16(_mm_srli_epi32(xa, 16), xb, 0xAA);
  xa = rotatedLanes<sh>(lo, hi, coefA);
  xb = rotatedLanes<sh>(lo, hi, coefB);
}

template <bool inverse, int sh> void stageSse41(int32_t* x, int numElements, int distance, const uint32_t* rotations)
{
  for (int i = 0; i < numElements / 2; i += 4)
  {
    const __m128i cs = load4(rotations + i);
    if (distance >= 4)
    {
      int32_t* base = x + i + (i & ~(distance - 1));
      __m128i xa = load4(base);
      __m128i xb = load4(base + distance);
      rotate<inverse, sh>(xa, xb, cs);
      store4(base, xa);
      store4(base + distance, xb);
      continue;
    }
    int32_t* base = x + 2 * i;
    const __m128i v0 = load4(base);
    const __m128i v1 = load4(base + 4);
    __m128i xa, xb;
    if (distance == 2)
    {
      xa = _mm_unpacklo_epi64(v0, v1);
      xb = _mm_unpackhi_epi64(v0, v1);
    }
    else
    {
      xa = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(v0), _mm_castsi128_ps(v1), _MM_SHUFFLE(2, 0, 2, 0)));
      xb = _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(v0), _mm_castsi128_ps(v1), _MM_SHUFFLE(3, 1, 3, 1)));
    }
    rotate<inverse, sh>(xa, xb, cs);
    if (distance == 2)
    {
      store4(base, _mm_unpacklo_epi64(xa, xb));
      store4(base + 4, _mm_unpackhi_epi64(xa, xb));
    }
    else
    {
      store4(base, _mm_unpacklo_epi32(xa, xb));
      store4(base + 4, _mm_unpackhi_epi32(xa, xb));
    }
  }
}

void forwardCascadeSse41(int32_t* x, int numElements, const uint32_t* rotations, int numStages)
{
  const int perPass = rotationStagesPerPass(numElements);
  const int perStage = numElements / 2;
  for (int t = 0; t < numStages - 1; t++)
  {
    stageSse41<false, SECONDARY_ROTATION_SHIFT>(x, numElements, 1 << (t % perPass), rotations + t * perStage);
  }
  const int last = numStages - 1;
  stageSse41<false, SECONDARY_LAST_ROTATION_SHIFT>(x, numElements, 1 << (last % perPass), rotations + last * perStage);
}

void inverseCascadeSse41(int32_t* x, int numElements, const uint32_t* rotations, int numStages)
{
  const int perPass = rotationStagesPerPass(numElements);
  const int perStage = numElements / 2;
  for (int t = numStages - 1; t > 0; t--)
  {
    stageSse41<true, SECONDARY_ROTATION_SHIFT>(x, numElements, 1 << (t % perPass), rotations + t * perStage);
  }
  stageSse41<true, SECONDARY_LAST_ROTATION_SHIFT>(x, numElements, 1, rotations);
}
}  // namespace

const RotationKernels g_rotationKernelsSse41 = { forwardCascadeSse41, inverseCascadeSse41 };
