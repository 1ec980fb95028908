// AVX2 forms of the RDOQ kernels: the SSE4.1 method (x86/TComTrQuantRdoqKernels_sse41.cpp)
// eight coefficients a step. Each matches its plain form in TComTrQuantRdoqKernels.cpp bit
// for bit.
//
// The project's headers come first and the AVX2 target applies to this file's own
// functions only, so that no inline function of a header is compiled with AVX2.

#include <immintrin.h>

#include "TLibCommon/TComTrQuantRdoqKernels.h"

#pragma GCC push_options
#pragma GCC target("avx2")

namespace
{
// Fills eight 32-bit scales and their eight error factors, split over two vectors of four doubles,
// for coefficients i to i+7. Flat mode returns before either table pointer is read; the other two
// modes load eight entries from both tables.
template <RdoqScaleMode mode>
inline void loadScales8(const RdoqScales& scales, int i, __m256i& scale, __m256d& error0, __m256d& error1)
{
  if constexpr (mode == RdoqScaleMode::Flat)
  {
    scale = _mm256_set1_epi32(scales.flatScale);
    error0 = error1 = _mm256_set1_pd(scales.flatErrorScale);
    return;
  }
  const __m256i table = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(scales.quantTable + i));
  error0 = _mm256_loadu_pd(scales.errorTable + i);
  error1 = _mm256_loadu_pd(scales.errorTable + i + 4);
  if constexpr (mode == RdoqScaleMode::Table)
  {
    scale = table;
    return;
  }
  // The shift drops the fraction, so the error factors below are corrected by the ratio of the
  // table entry to this truncated scale, not by a constant.
  scale = _mm256_srai_epi32(_mm256_mullo_epi32(table, _mm256_set1_epi32(RdoqScales::ODD_AREA_SCALE)), 7);
  const __m256d ratio0 = _mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(table)),
                                       _mm256_cvtepi32_pd(_mm256_castsi256_si128(scale)));
  const __m256d ratio1 = _mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(table, 1)),
                                       _mm256_cvtepi32_pd(_mm256_extracti128_si256(scale, 1)));
  // Multiplying by the ratio twice, in this order, fixes the rounding; squaring the ratio first
  // could change the last bit.
  error0 = _mm256_mul_pd(_mm256_mul_pd(error0, ratio0), ratio0);
  error1 = _mm256_mul_pd(_mm256_mul_pd(error1, ratio1), ratio1);
}

template <RdoqScaleMode mode>
void scaledLevelsAvx2(const TCoeff* coeff, int numCoeff, const RdoqScales& scales, const RdoqLevelBounds& bounds,
                      int64_t* lvl, int32_t* maxAbs, double* costZero)
{
  const __m256i cap = _mm256_set1_epi32(int32_t(bounds.lvlCap));
  const __m256i half = _mm256_set1_epi32(1 << (bounds.qBits - 1));
  const __m128i shift = _mm_cvtsi32_si128(bounds.qBits);
  const __m256i maxLevel = _mm256_set1_epi32(bounds.maxLevel);
  const __m256i zero = _mm256_setzero_si256();
  // Largest magnitude whose product stays within the cap: with a cap of 1000 and a scale of 300 it
  // is 3, as 900 fits and 1200 does not. The -1 avoids a division by zero and, read as unsigned,
  // admits every magnitude.
  const __m256i flatLimit =
    _mm256_set1_epi32(scales.flatScale > 0 ? int32_t(bounds.lvlCap / scales.flatScale) : -1);
  // There is no tail loop: each step reads and writes eight full entries, so the arrays must cover
  // numCoeff rounded up to a multiple of eight.
  for (int i = 0; i < numCoeff; i += 8)
  {
    __m256i scale;
    __m256d error0, error1;
    loadScales8<mode>(scales, i, scale, error0, error1);
    const __m256i a = _mm256_abs_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(coeff + i)));
    __m256i v;
    if constexpr (mode == RdoqScaleMode::Flat)
    {
      // AVX2 has no unsigned 32-bit compare; the maximum equals the limit exactly when a does not
      // exceed it.
      const __m256i within = _mm256_cmpeq_epi32(_mm256_max_epu32(a, flatLimit), flatLimit);
      v = _mm256_blendv_epi8(cap, _mm256_mullo_epi32(a, scale), within);
    }
    else
    {
      // The multiply reads only the low half of each 64-bit lane, so odd coefficients are shifted
      // down for a second multiply. The blends then put low and high product halves back in
      // coefficient order.
      const __m256i even = _mm256_mul_epu32(a, scale);
      const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(scale, 32));
      const __m256i lo = _mm256_blend_epi32(even, _mm256_slli_epi64(odd, 32), 0xAA);
      const __m256i hi = _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
      // The compare is signed and misses low halves with the top bit set, which the arithmetic
      // shift catches. The high half matters too: 65536 * 65536 leaves a low half of 0 and a high
      // half of 1, and must take the cap.
      const __m256i over = _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi32(lo, cap), _mm256_srai_epi32(lo, 31)),
                                           _mm256_xor_si256(_mm256_cmpeq_epi32(hi, zero), _mm256_set1_epi32(-1)));
      v = _mm256_blendv_epi8(lo, cap, over);
    }
    // Rounds to nearest, halves upward: with qBits 4, 24 gives (24 + 8) >> 4 = 2 and 23 gives 1.
    // The logical shift keeps a sum of 2^31 or more positive.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(maxAbs + i),
                        _mm256_min_epi32(maxLevel, _mm256_srl_epi32(_mm256_add_epi32(v, half), shift)));
    const __m128i vLow = _mm256_castsi256_si128(v);
    const __m128i vHigh = _mm256_extracti128_si256(v, 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lvl + i), _mm256_cvtepi32_epi64(vLow));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lvl + i + 4), _mm256_cvtepi32_epi64(vHigh));
    const __m256d d0 = _mm256_cvtepi32_pd(vLow);
    const __m256d d1 = _mm256_cvtepi32_pd(vHigh);
    _mm256_storeu_pd(costZero + i, _mm256_mul_pd(_mm256_mul_pd(d0, d0), error0));
    _mm256_storeu_pd(costZero + i + 4, _mm256_mul_pd(_mm256_mul_pd(d1, d1), error1));
  }
}

// The lambda turns the type of its mode argument into a template argument, so the scale mode is
// settled before the loop rather than per coefficient.
void scaledLevelsAvx2Dispatch(const TCoeff* coeff, int numCoeff, const RdoqScales& scales,
                              const RdoqLevelBounds& bounds, int64_t* lvl, int32_t* maxAbs, double* costZero)
{
  dispatchScaledLevels(
    [&](auto mode) { scaledLevelsAvx2<decltype(mode)::value>(coeff, numCoeff, scales, bounds, lvl, maxAbs, costZero); },
    coeff, numCoeff, scales, bounds, lvl, maxAbs, costZero);
}

// Counts zeros in whole vectors and subtracts them from the entries covered. For n = 45 the first
// loop takes 32, the second 8, and the plain kernel the last 5.
int countNonZeroAvx2(const TCoeff* levels, int n)
{
  const __m256i zero = _mm256_setzero_si256();
  __m256i zeros = zero;
  int i = 0;
  for (; i + 32 <= n; i += 32)
  {
    const __m256i* p = reinterpret_cast<const __m256i*>(levels + i);
    const __m256i a = _mm256_add_epi32(_mm256_cmpeq_epi32(_mm256_loadu_si256(p), zero),
                                       _mm256_cmpeq_epi32(_mm256_loadu_si256(p + 1), zero));
    const __m256i b = _mm256_add_epi32(_mm256_cmpeq_epi32(_mm256_loadu_si256(p + 2), zero),
                                       _mm256_cmpeq_epi32(_mm256_loadu_si256(p + 3), zero));
    zeros = _mm256_add_epi32(zeros, _mm256_add_epi32(a, b));
  }
  for (; i + 8 <= n; i += 8)
  {
    zeros = _mm256_add_epi32(zeros,
                             _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(levels + i)), zero));
  }
  __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(zeros), _mm256_extracti128_si256(zeros, 1));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
  // The sum is zero or negative, so adding it subtracts: 40 entries with 12 zeros give 40 - 12 =
  // 28.
  int count = i + _mm_cvtsi128_si32(sum);
  return count + g_rdoqKernelsPlain.countNonZero(levels + i, n - i);
}
}  // namespace

#pragma GCC pop_options

// The entries are positional and must follow the member order of RdoqKernels.
const RdoqKernels g_rdoqKernelsAvx2 = {
  scaledLevelsAvx2Dispatch,
  countNonZeroAvx2,
};
