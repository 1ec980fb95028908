// AVX2 form of the secondary transform's rotation cascade: the SSE4.1 method
// (x86/TComSecondaryTransformKernels_sse41.cpp) eight rotations at a time, with the whole
// vector in registers from the first stage to the last (a stage then waits only for the
// arithmetic of the one before, not for its stores). From distance 8 on, a and b are runs
// of eight; below it, the sixteen elements of two vectors are
// regrouped so that lane j of the a and b vectors holds one pair. Distances 1 and 2 leave
// the pairs in the rotation order 0, 1, 4, 5, 2, 3, 6, 7, so their packed coefficients
// are permuted the same way. Matches the plain form for any input.
//
// The project's headers come first and the AVX2 target applies to this file's own
// functions only, so that no inline function of a header is compiled with AVX2.

#include <immintrin.h>

#include "TLibCommon/TComSecondaryTransformKernels.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace
{
inline __m256i load8(const void* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void store8(int32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// c0 a + c1 b per lane, rounded and shifted by sh, for the pairs (a, b) split into lo and
// hi and the packed coefficient pairs (c0 low, c1 high) of coef. The bias of the low
// halves and the rounding form one term that depends on the coefficients only.
template <int sh> inline __m256i rotatedLanes(__m256i lo, __m256i hi, __m256i coef)
{
  const __m256i biasAndRound =
    _mm256_sub_epi32(_mm256_madd_epi16(coef, _mm256_set1_epi16(-32768)), _mm256_set1_epi32(1 << (sh - 1)));
  const __m256i low = _mm256_sub_epi32(_mm256_madd_epi16(lo, coef), biasAndRound);
  const __m256i high = _mm256_madd_epi16(hi, coef);
  return _mm256_add_epi32(_mm256_slli_epi32(high, 16 - sh), _mm256_srai_epi32(low, sh));
}

template <bool inverse, int sh> inline void rotate(__m256i& xa, __m256i& xb, __m256i cs)
{
  const __m256i swap = _mm256_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13, 2, 3, 0, 1, 6, 7, 4, 5,
                                        10, 11, 8, 9, 14, 15, 12, 13);
  __m256i coefA, coefB;
  if (inverse)
  {
    coefA = cs;                                                                                // (c, s)
    coefB = _mm256_sign_epi16(_mm256_shuffle_epi8(cs, swap), _mm256_set1_epi32(0x0001FFFF));  // (-s, c)
  }
  else
  {
    coefA = _mm256_sign_epi16(cs, _mm256_set1_epi32(int32_t(0xFFFF0001)));  // (c, -s)
    coefB = _mm256_shuffle_epi8(cs, swap);                                    // (s, c)
  }
  const __m256i lo =
    _mm256_xor_si256(_mm256_blend_epi16(xa, _mm256_slli_epi32(xb, 16), 0xAA), _mm256_set1_epi32(0x80008000));
  const __m256i hi = _mm256_blend_epi16(_mm256_srli_epi32(xa, 16), xb, 0xAA);
  xa = rotatedLanes<sh>(lo, hi, coefA);
  xb = rotatedLanes<sh>(lo, hi, coefB);
}

// One stage at distance d on the n elements held in v (n / 8 vectors), the rotations of
// the stage from rotations.
template <int n, int d, bool inverse, int sh> inline void stageAvx2(__m256i* v, const uint32_t* rotations)
{
  for (int i = 0; i < n / 2; i += 8)
  {
    __m256i cs = load8(rotations + i);
    if constexpr (d >= 8)
    {
      const int a = (i + (i & ~(d - 1))) / 8;
      rotate<inverse, sh>(v[a], v[a + d / 8], cs);
    }
    else
    {
      __m256i& v0 = v[i / 4];
      __m256i& v1 = v[i / 4 + 1];
      __m256i xa, xb;
      if constexpr (d == 4)
      {
        xa = _mm256_permute2x128_si256(v0, v1, 0x20);
        xb = _mm256_permute2x128_si256(v0, v1, 0x31);
      }
      else
      {
        cs = _mm256_permute4x64_epi64(cs, _MM_SHUFFLE(3, 1, 2, 0));
        if constexpr (d == 2)
        {
          xa = _mm256_unpacklo_epi64(v0, v1);
          xb = _mm256_unpackhi_epi64(v0, v1);
        }
        else
        {
          xa = _mm256_castps_si256(
            _mm256_shuffle_ps(_mm256_castsi256_ps(v0), _mm256_castsi256_ps(v1), _MM_SHUFFLE(2, 0, 2, 0)));
          xb = _mm256_castps_si256(
            _mm256_shuffle_ps(_mm256_castsi256_ps(v0), _mm256_castsi256_ps(v1), _MM_SHUFFLE(3, 1, 3, 1)));
        }
      }
      rotate<inverse, sh>(xa, xb, cs);
      if constexpr (d == 4)
      {
        v0 = _mm256_permute2x128_si256(xa, xb, 0x20);
        v1 = _mm256_permute2x128_si256(xa, xb, 0x31);
      }
      else if constexpr (d == 2)
      {
        v0 = _mm256_unpacklo_epi64(xa, xb);
        v1 = _mm256_unpackhi_epi64(xa, xb);
      }
      else
      {
        v0 = _mm256_unpacklo_epi32(xa, xb);
        v1 = _mm256_unpackhi_epi32(xa, xb);
      }
    }
  }
}

template <int n, bool inverse, int sh> inline void stageAtDistance(__m256i* v, int distance, const uint32_t* rotations)
{
  switch (distance)
  {
  case 1: stageAvx2<n, 1, inverse, sh>(v, rotations); break;
  case 2: stageAvx2<n, 2, inverse, sh>(v, rotations); break;
  case 4: stageAvx2<n, 4, inverse, sh>(v, rotations); break;
  case 8: stageAvx2<n, 8, inverse, sh>(v, rotations); break;
  case 16:
    if constexpr (n == 64)
    {
      stageAvx2<n, 16, inverse, sh>(v, rotations);
    }
    break;
  default:
    if constexpr (n == 64)
    {
      stageAvx2<n, 32, inverse, sh>(v, rotations);
    }
    break;
  }
}

// The whole cascade with the n elements in registers.
template <int n, bool inverse> void cascadeAvx2(int32_t* x, const uint32_t* rotations, int numStages)
{
  constexpr int perPass = rotationStagesPerPass(n);
  constexpr int perStage = n / 2;
  __m256i v[n / 8];
  for (int j = 0; j < n / 8; j++)
  {
    v[j] = load8(x + 8 * j);
  }
  const int last = inverse ? 0 : numStages - 1;
  for (int k = 0; k < numStages - 1; k++)
  {
    const int t = inverse ? numStages - 1 - k : k;
    stageAtDistance<n, inverse, SECONDARY_ROTATION_SHIFT>(v, 1 << (t % perPass), rotations + t * perStage);
  }
  stageAtDistance<n, inverse, SECONDARY_LAST_ROTATION_SHIFT>(v, 1 << (last % perPass), rotations + last * perStage);
  for (int j = 0; j < n / 8; j++)
  {
    store8(x + 8 * j, v[j]);
  }
}

void forwardCascadeAvx2(int32_t* x, int numElements, const uint32_t* rotations, int numStages)
{
  (numElements == 16 ? cascadeAvx2<16, false> : cascadeAvx2<64, false>)(x, rotations, numStages);
}

void inverseCascadeAvx2(int32_t* x, int numElements, const uint32_t* rotations, int numStages)
{
  (numElements == 16 ? cascadeAvx2<16, true> : cascadeAvx2<64, true>)(x, rotations, numStages);
}
}  // namespace

#pragma GCC pop_options

// Outside the AVX2 target: it only fills the table, on any processor.
void overlayRotationKernelsAvx2(RotationKernels& k)
{
  k.forward = forwardCascadeAvx2;
  k.inverse = inverseCascadeAvx2;
}
