// SSE4.1 forms of the ALF encoder's statistics kernels. Match
// TEncAdaptiveLoopFilterKernels.cpp bit for bit.
//
// Accumulation: the tap sums of the two samples are packed as 16-bit pairs (x0, x1) in
// each 32-bit lane, so one multiply-add forms x0[k] x0[l] + x1[k] x1[l] for four l at a
// time: exactly the plain form's sum. Rows are processed in steps of four from the
// diagonal; the lanes beyond the count read zero tap sums and add 0 into the padding of
// the row (ALF_STAT_STRIDE).

#include "TLibEncoder/TEncAdaptiveLoopFilterKernels.h"

#include <smmintrin.h>

namespace
{
void accumulatePairSse41(int32_t* matrix, int32_t* vector, const int* x0, const int* x1, int d0, int d1, int count)
{
  alignas(16) int32_t packed[ALF_STAT_STRIDE + 4] = {};
  for (int k = 0; k < count; k++)
  {
    packed[k] = int32_t(uint32_t(uint16_t(x0[k])) | (uint32_t(uint16_t(x1[k])) << 16));
  }
  for (int k = 0; k < count; k++)
  {
    const __m128i pk = _mm_set1_epi32(packed[k]);
    int32_t* row = matrix + k * ALF_STAT_STRIDE;
    for (int l = k; l < count; l += 4)
    {
      const __m128i pl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(packed + l));
      __m128i acc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + l));
      acc = _mm_add_epi32(acc, _mm_madd_epi16(pk, pl));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + l), acc);
    }
  }
  const __m128i pd = _mm_set1_epi32(int32_t(uint32_t(uint16_t(d0)) | (uint32_t(uint16_t(d1)) << 16)));
  for (int k = 0; k < count; k += 4)
  {
    const __m128i pk = _mm_load_si128(reinterpret_cast<const __m128i*>(packed + k));
    __m128i acc = _mm_loadu_si128(reinterpret_cast<const __m128i*>(vector + k));
    acc = _mm_add_epi32(acc, _mm_madd_epi16(pd, pk));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(vector + k), acc);
  }
}
}  // namespace

// The tap sums are gathered by the plain rule (scattered loads gain nothing here).
const AlfStatisticsKernels g_alfStatisticsKernelsSse41 = { alfGatherTapSumsPlain, accumulatePairSse41 };
