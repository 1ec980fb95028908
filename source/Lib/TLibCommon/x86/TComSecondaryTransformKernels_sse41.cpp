// SSE4.1 form of the secondary transform's rotation stage: four rotations at a time, the
// products in 64-bit lanes (_mm_mul_epi32 on the even and the odd 32-bit lanes), so the
// result equals the plain form's for any input. Distances 1 and 2 regroup the pairs of
// eight consecutive elements with shuffles; from 4 on, a and b are runs of four.

#include <smmintrin.h>

#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSecondaryTransformKernels.h"

namespace
{
// The low 32 bits of (p + q + round) >> shift per lane, p and q the 64-bit products of
// the lanes of (pa, pb) and (qa, qb); the logical shift leaves the same low 32 bits as
// the arithmetic one because shift <= 32.
inline __m128i sumOfProducts(__m128i pa, __m128i pb, __m128i qa, __m128i qb, bool subtract, __m128i round,
                             __m128i shift)
{
  auto combine = [&](__m128i p, __m128i q) {
    const __m128i sum = subtract ? _mm_sub_epi64(p, q) : _mm_add_epi64(p, q);
    return _mm_srl_epi64(_mm_add_epi64(sum, round), shift);
  };
  const __m128i even = combine(_mm_mul_epi32(pa, pb), _mm_mul_epi32(qa, qb));
  const __m128i odd = combine(_mm_mul_epi32(_mm_srli_epi64(pa, 32), _mm_srli_epi64(pb, 32)),
                              _mm_mul_epi32(_mm_srli_epi64(qa, 32), _mm_srli_epi64(qb, 32)));
  return _mm_blend_epi16(even, _mm_slli_epi64(odd, 32), 0xCC);
}

template <bool inverse>
void rotateStageSse41(int32_t* x, int numElements, int distance, const int32_t* angles, bool lastStage)
{
  const int shiftBits = lastStage ? SECONDARY_LAST_ROTATION_SHIFT : SECONDARY_ROTATION_SHIFT;
  const __m128i round = _mm_set1_epi64x(int64_t(1) << (shiftBits - 1));
  const __m128i shift = _mm_cvtsi32_si128(shiftBits);
  for (int i = 0; i < numElements / 2; i += 4)
  {
    const int32_t* a0 = RotationTable[angles[i]];
    const int32_t* a1 = RotationTable[angles[i + 1]];
    const int32_t* a2 = RotationTable[angles[i + 2]];
    const int32_t* a3 = RotationTable[angles[i + 3]];
    const __m128i c = _mm_setr_epi32(a0[0], a1[0], a2[0], a3[0]);
    const __m128i s = _mm_setr_epi32(a0[1], a1[1], a2[1], a3[1]);
    __m128i xa, xb;
    int32_t* base;
    if (distance >= 4)
    {
      base = x + i + (i & ~(distance - 1));
      xa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base));
      xb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + distance));
    }
    else
    {
      base = x + 2 * i;
      const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base));
      const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 4));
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
    }
    __m128i ya, yb;
    if (inverse)
    {
      ya = sumOfProducts(c, xa, s, xb, false, round, shift);
      yb = sumOfProducts(c, xb, s, xa, true, round, shift);
    }
    else
    {
      ya = sumOfProducts(c, xa, s, xb, true, round, shift);
      yb = sumOfProducts(s, xa, c, xb, false, round, shift);
    }
    if (distance >= 4)
    {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(base), ya);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(base + distance), yb);
    }
    else if (distance == 2)
    {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(base), _mm_unpacklo_epi64(ya, yb));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(base + 4), _mm_unpackhi_epi64(ya, yb));
    }
    else
    {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(base), _mm_unpacklo_epi32(ya, yb));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(base + 4), _mm_unpackhi_epi32(ya, yb));
    }
  }
}
}  // namespace

const RotationKernels g_rotationKernelsSse41 = { rotateStageSse41<false>, rotateStageSse41<true> };
