// SSE4.1 forms of the KLT kernels; each matches its plain form in TComKltKernels.cpp bit
// for bit.

#include "TLibCommon/TComKltKernels.h"

#include <cstdlib>

#include <smmintrin.h>

#include "SampleSteps_sse41.h"

namespace
{
inline int horizontalSum(__m128i v)
{
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(v);
}

// The sum of absolute differences of one row: eight samples at a time, the rest (and rows
// narrower than eight, such as the template's left columns) sample by sample. Samples in
// [0, 32767] differ by at most 32767, so the differences and their magnitudes stay in 16
// bits; pairs of them are summed into 32-bit lanes.
inline int rowSad(const Pel* a, const Pel* b, int width)
{
  if (width < 8)
  {
    return kltRowSadPlain(a, b, width);
  }
  const __m128i ones = _mm_set1_epi16(1);
  __m128i acc = _mm_setzero_si128();
  int x = 0;
  for (; x + 8 <= width; x += 8)
  {
    const __m128i d = _mm_abs_epi16(_mm_sub_epi16(sse41::loadSamples<8>(a + x), sse41::loadSamples<8>(b + x)));
    acc = _mm_add_epi32(acc, _mm_madd_epi16(d, ones));
  }
  return horizontalSum(acc) + kltRowSadPlain(a + x, b + x, width - x);
}

int templateCostSse41(const Pel* cur, int curStride, const Pel* ref, int refStride, int blockSize, int templateSize,
                      int worstCost)
{
  return kltTemplateCostByRows(cur, curStride, ref, refStride, blockSize, templateSize, worstCost, rowSad);
}

int patchCostSse41(const Pel* cur, int curStride, const Pel* ref, int refStride, int patchSize, int worstCost)
{
  return kltPatchCostByRows(cur, curStride, ref, refStride, patchSize, worstCost, rowSad);
}

// Pairs of 16-bit products summed in 32 bits (no pair can pass 2^31 with the basis in
// [-32767, 32767]), then widened and accumulated in 64 bits.
void forwardSse41(const int16_t* basis, const TCoeff* residual, TCoeff* coeff, int dim, int shift)
{
  assert(dim % 8 == 0 && dim <= KLT_MAX_DIMENSION);
  alignas(16) int16_t packed[KLT_MAX_DIMENSION];
  for (int j = 0; j < dim; j += 8)
  {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(residual + j));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(residual + j + 4));
    _mm_store_si128(reinterpret_cast<__m128i*>(packed + j), _mm_packs_epi32(lo, hi));
  }
  const int64_t add = int64_t(1) << (shift - 1);
  for (int k = 0; k < dim; k++)
  {
    const int16_t* row = basis + size_t(k) * dim;
    __m128i acc = _mm_setzero_si128();
    for (int j = 0; j < dim; j += 8)
    {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
      const __m128i r = _mm_load_si128(reinterpret_cast<const __m128i*>(packed + j));
      const __m128i pairs = _mm_madd_epi16(b, r);
      acc = _mm_add_epi64(acc, _mm_add_epi64(_mm_cvtepi32_epi64(pairs), _mm_cvtepi32_epi64(_mm_srli_si128(pairs, 8))));
    }
    const int64_t sum = _mm_cvtsi128_si64(acc) + _mm_extract_epi64(acc, 1);
    coeff[k] = TCoeff((sum + add) >> shift);
  }
}

// sums[0..1] += basis pair * c, in 64 bits.
inline void accumulateProducts(int64_t* sums, __m128i basisPair, __m128i c)
{
  __m128i* s = reinterpret_cast<__m128i*>(sums);
  _mm_store_si128(s, _mm_add_epi64(_mm_load_si128(s), _mm_mul_epi32(basisPair, c)));
}

// Row by row like the plain form: each basis value widened to 64 bits and multiplied by
// the coefficient (_mm_mul_epi32 takes the low 32 bits of each 64-bit lane, which hold the
// sign-extended value).
void inverseSse41(const int16_t* basis, const TCoeff* coeff, TCoeff* residual, int dim, int shift)
{
  assert(dim % 8 == 0 && dim <= KLT_MAX_DIMENSION);
  alignas(16) int64_t sums[KLT_MAX_DIMENSION];
  const __m128i add = _mm_set1_epi64x(int64_t(1) << (shift - 1));
  for (int j = 0; j < dim; j += 2)
  {
    _mm_store_si128(reinterpret_cast<__m128i*>(sums + j), add);
  }
  for (int k = 0; k < dim; k++)
  {
    if (coeff[k] == 0)
    {
      continue;
    }
    const __m128i c = _mm_set1_epi64x(int64_t(coeff[k]));
    const int16_t* row = basis + size_t(k) * dim;
    for (int j = 0; j < dim; j += 8)
    {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
      accumulateProducts(sums + j, _mm_cvtepi16_epi64(b), c);
      accumulateProducts(sums + j + 2, _mm_cvtepi16_epi64(_mm_srli_si128(b, 4)), c);
      accumulateProducts(sums + j + 4, _mm_cvtepi16_epi64(_mm_srli_si128(b, 8)), c);
      accumulateProducts(sums + j + 6, _mm_cvtepi16_epi64(_mm_srli_si128(b, 12)), c);
    }
  }
  for (int j = 0; j < dim; j++)
  {
    residual[j] = TCoeff(sums[j] >> shift);
  }
}
}  // namespace

const KltKernels g_kltKernelsSse41 = {
  templateCostSse41,
  patchCostSse41,
  forwardSse41,
  inverseSse41,
};
