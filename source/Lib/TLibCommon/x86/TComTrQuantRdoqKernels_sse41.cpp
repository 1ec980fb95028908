// SSE4.1 forms of the RDOQ kernels, four coefficients a step; each matches its plain form
// in TComTrQuantRdoqKernels.cpp bit for bit.
//
// The scaled magnitude |c| * q is an unsigned 64-bit product of two 32-bit values; with
// qBits <= 31 the cap is below 2^31, so a lane keeps the low 32 bits of its product
// when the high half is zero and the low half does not pass the cap, and takes the cap
// otherwise. Under one flat scale the test is a compare of |c| with cap / scale before a
// 32-bit multiply.

#include "TLibCommon/TComTrQuantRdoqKernels.h"

#include <smmintrin.h>

namespace
{
template <RdoqScaleMode mode>
inline void loadScales4(const RdoqScales& scales, int i, __m128i& scale, __m128d& error0, __m128d& error1)
{
  if constexpr (mode == RdoqScaleMode::Flat)
  {
    scale = _mm_set1_epi32(scales.flatScale);
    error0 = error1 = _mm_set1_pd(scales.flatErrorScale);
    return;
  }
  const __m128i table = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scales.quantTable + i));
  error0 = _mm_loadu_pd(scales.errorTable + i);
  error1 = _mm_loadu_pd(scales.errorTable + i + 2);
  if constexpr (mode == RdoqScaleMode::Table)
  {
    scale = table;
    return;
  }
  scale = _mm_srai_epi32(_mm_mullo_epi32(table, _mm_set1_epi32(RdoqScales::ODD_AREA_SCALE)), 7);
  const __m128d ratio0 = _mm_div_pd(_mm_cvtepi32_pd(table), _mm_cvtepi32_pd(scale));
  const __m128d ratio1 = _mm_div_pd(_mm_cvtepi32_pd(_mm_srli_si128(table, 8)), _mm_cvtepi32_pd(_mm_srli_si128(scale, 8)));
  error0 = _mm_mul_pd(_mm_mul_pd(error0, ratio0), ratio0);
  error1 = _mm_mul_pd(_mm_mul_pd(error1, ratio1), ratio1);
}

template <RdoqScaleMode mode>
void scaledLevelsSse41(const TCoeff* coeff, int numCoeff, const RdoqScales& scales, const RdoqLevelBounds& bounds,
                       int64_t* lvl, int32_t* maxAbs, double* costZero)
{
  const __m128i cap = _mm_set1_epi32(int32_t(bounds.lvlCap));
  const __m128i half = _mm_set1_epi32(1 << (bounds.qBits - 1));
  const __m128i shift = _mm_cvtsi32_si128(bounds.qBits);
  const __m128i maxLevel = _mm_set1_epi32(bounds.maxLevel);
  const __m128i zero = _mm_setzero_si128();
  const __m128i flatLimit = _mm_set1_epi32(scales.flatScale > 0 ? int32_t(bounds.lvlCap / scales.flatScale) : -1);
  for (int i = 0; i < numCoeff; i += 4)
  {
    __m128i scale;
    __m128d error0, error1;
    loadScales4<mode>(scales, i, scale, error0, error1);
    const __m128i a = _mm_abs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coeff + i)));
    __m128i v;
    if constexpr (mode == RdoqScaleMode::Flat)
    {
      // a * scale <= cap exactly when a <= cap / scale (unsigned: |INT_MIN| is 2^31).
      const __m128i within = _mm_cmpeq_epi32(_mm_max_epu32(a, flatLimit), flatLimit);
      v = _mm_blendv_epi8(cap, _mm_mullo_epi32(a, scale), within);
    }
    else
    {
      const __m128i even = _mm_mul_epu32(a, scale);
      const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(scale, 32));
      const __m128i lo = _mm_blend_epi16(even, _mm_slli_epi64(odd, 32), 0xCC);
      const __m128i hi = _mm_blend_epi16(_mm_srli_epi64(even, 32), odd, 0xCC);
      // Over the cap: a high half, a low half of 2^31 or more, or one above the cap.
      const __m128i over = _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi32(lo, cap), _mm_srai_epi32(lo, 31)),
                                        _mm_xor_si128(_mm_cmpeq_epi32(hi, zero), _mm_set1_epi32(-1)));
      v = _mm_blendv_epi8(lo, cap, over);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(maxAbs + i),
                     _mm_min_epi32(maxLevel, _mm_srl_epi32(_mm_add_epi32(v, half), shift)));
    const __m128i vHigh = _mm_srli_si128(v, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lvl + i), _mm_cvtepi32_epi64(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lvl + i + 2), _mm_cvtepi32_epi64(vHigh));
    const __m128d d0 = _mm_cvtepi32_pd(v);
    const __m128d d1 = _mm_cvtepi32_pd(vHigh);
    _mm_storeu_pd(costZero + i, _mm_mul_pd(_mm_mul_pd(d0, d0), error0));
    _mm_storeu_pd(costZero + i + 2, _mm_mul_pd(_mm_mul_pd(d1, d1), error1));
  }
}

void scaledLevelsSse41Dispatch(const TCoeff* coeff, int numCoeff, const RdoqScales& scales,
                               const RdoqLevelBounds& bounds, int64_t* lvl, int32_t* maxAbs, double* costZero)
{
  dispatchScaledLevels(
    [&](auto mode) { scaledLevelsSse41<decltype(mode)::value>(coeff, numCoeff, scales, bounds, lvl, maxAbs, costZero); },
    coeff, numCoeff, scales, bounds, lvl, maxAbs, costZero);
}

// Sixteen levels a step: each lane counts its zeros as -1 (the compare's all-ones) in
// 32-bit lanes, which cannot wrap for any TU.
int countNonZeroSse41(const TCoeff* levels, int n)
{
  const __m128i zero = _mm_setzero_si128();
  __m128i zeros = zero;
  int i = 0;
  for (; i + 16 <= n; i += 16)
  {
    const __m128i* p = reinterpret_cast<const __m128i*>(levels + i);
    const __m128i a = _mm_add_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(p), zero),
                                    _mm_cmpeq_epi32(_mm_loadu_si128(p + 1), zero));
    const __m128i b = _mm_add_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(p + 2), zero),
                                    _mm_cmpeq_epi32(_mm_loadu_si128(p + 3), zero));
    zeros = _mm_add_epi32(zeros, _mm_add_epi32(a, b));
  }
  for (; i + 4 <= n; i += 4)
  {
    zeros = _mm_add_epi32(zeros, _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + i)), zero));
  }
  zeros = _mm_add_epi32(zeros, _mm_shuffle_epi32(zeros, _MM_SHUFFLE(1, 0, 3, 2)));
  zeros = _mm_add_epi32(zeros, _mm_shuffle_epi32(zeros, _MM_SHUFFLE(2, 3, 0, 1)));
  int count = i + _mm_cvtsi128_si32(zeros);
  return count + g_rdoqKernelsPlain.countNonZero(levels + i, n - i);
}
}  // namespace

const RdoqKernels g_rdoqKernelsSse41 = {
  scaledLevelsSse41Dispatch,
  countNonZeroSse41,
};
