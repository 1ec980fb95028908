// SSE4.1 form of the intra prediction kernels: four columns a step in 32-bit lanes. Each
// kernel matches its plain form in TComIntraKernels.cpp bit for bit.

#include "TLibCommon/TComIntraKernels.h"

#include <smmintrin.h>

#include "TLibCommon/TComRom.h"

namespace
{
// Blocks narrower than four columns take the plain loop.
void predictPlanarSse41(const Pel* blockOrigin, int refStride, Pel* dst, int dstStride, int width, int height)
{
  if (width < 4)
  {
    predictPlanarPlain(blockOrigin, refStride, dst, dstStride, width, height);
    return;
  }
  const int log2Width = g_aucConvertToBit[width] + MIN_CU_LOG2;
  const int log2Height = g_aucConvertToBit[height] + MIN_CU_LOG2;
  const Pel* top = blockOrigin - refStride;
  const __m128i vTopRight = _mm_set1_epi32(top[width]);
  const int bottomLeft = blockOrigin[height * refStride - 1];
  const __m128i vRound = _mm_set1_epi32(width * height);
  const __m128i vShiftW = _mm_cvtsi32_si128(log2Width);
  const __m128i vShiftH = _mm_cvtsi32_si128(log2Height);
  const __m128i vShift = _mm_cvtsi32_si128(log2Width + log2Height + 1);
  const __m128i vWidthMinus1 = _mm_set1_epi32(width - 1);
  const __m128i vOne = _mm_set1_epi32(1);

  for (int y = 0; y < height; y++, dst += dstStride)
  {
    const __m128i vLeft = _mm_set1_epi32(blockOrigin[y * refStride - 1]);
    const __m128i vTopWeight = _mm_set1_epi32(height - 1 - y);
    const __m128i vBottomLeftTerm = _mm_set1_epi32((y + 1) * bottomLeft);
    __m128i vX = _mm_setr_epi32(0, 1, 2, 3);
    for (int x = 0; x < width; x += 4)
    {
      const __m128i vTop = _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + x)));
      const __m128i vertical =
        _mm_sll_epi32(_mm_add_epi32(_mm_mullo_epi32(vTopWeight, vTop), vBottomLeftTerm), vShiftW);
      const __m128i leftWeight = _mm_sub_epi32(vWidthMinus1, vX);
      const __m128i rightWeight = _mm_add_epi32(vX, vOne);
      const __m128i horizontal = _mm_sll_epi32(
        _mm_add_epi32(_mm_mullo_epi32(leftWeight, vLeft), _mm_mullo_epi32(rightWeight, vTopRight)), vShiftH);
      const __m128i sum = _mm_sra_epi32(_mm_add_epi32(_mm_add_epi32(vertical, horizontal), vRound), vShift);
      // A planar sample is a weighted mean of 16-bit references, so the saturating pack
      // never saturates and equals the plain form's 16-bit store.
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x), _mm_packs_epi32(sum, sum));
      vX = _mm_add_epi32(vX, _mm_set1_epi32(4));
    }
  }
}

// Eight samples a step: the tap pairs (p0, p1) and (p2, p3) interleaved and multiplied
// with _mm_madd_epi16 (exact: 16-bit samples and taps), the low 16 bits of each 32-bit
// result kept. The four-tap rows compute x = 0 and x = width - 1 with ordinary
// neighbours and then overwrite those two samples with their edge values.
inline __m128i low16Of32(__m128i lo, __m128i hi)
{
  const __m128i pick = _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
  return _mm_unpacklo_epi64(_mm_shuffle_epi8(lo, pick), _mm_shuffle_epi8(hi, pick));
}

inline __m128i loadPel8(const Pel* p)
{
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline __m128i tapPair(int a, int b)
{
  return _mm_set1_epi32(int32_t((uint32_t(uint16_t(b)) << 16) | uint16_t(a)));
}

void angularRowFourTapSse41(const Pel* m, Pel* row, int width, const int32_t* taps, bool clip, int lo, int hi)
{
  if (width < 8)
  {
    angularRowFourTapPlain(m, row, width, taps, clip, lo, hi);
    return;
  }
  const __m128i c01 = tapPair(taps[0], taps[1]);
  const __m128i c23 = tapPair(taps[2], taps[3]);
  const __m128i round = _mm_set1_epi32(128);
  const __m128i vLo = _mm_set1_epi32(lo);
  const __m128i vHi = _mm_set1_epi32(hi);
  for (int x = 0; x < width; x += 8)
  {
    const __m128i p0 = loadPel8(m + x);
    const __m128i p1 = loadPel8(m + x + 1);
    const __m128i p2 = loadPel8(m + x + 2);
    const __m128i p3 = loadPel8(m + x + 3);
    __m128i sumLo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(p0, p1), c01),
                                  _mm_madd_epi16(_mm_unpacklo_epi16(p2, p3), c23));
    __m128i sumHi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(p0, p1), c01),
                                  _mm_madd_epi16(_mm_unpackhi_epi16(p2, p3), c23));
    sumLo = _mm_srai_epi32(_mm_add_epi32(sumLo, round), 8);
    sumHi = _mm_srai_epi32(_mm_add_epi32(sumHi, round), 8);
    if (clip)
    {
      sumLo = _mm_min_epi32(_mm_max_epi32(sumLo, vLo), vHi);
      sumHi = _mm_min_epi32(_mm_max_epi32(sumHi, vLo), vHi);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), low16Of32(sumLo, sumHi));
  }
  row[0] = angularFourTapSample(m, 0, width, taps, clip, lo, hi);
  row[width - 1] = angularFourTapSample(m, width - 1, width, taps, clip, lo, hi);
}

void angularRowTwoTapSse41(const Pel* m, Pel* row, int width, int f)
{
  if (width < 8)
  {
    angularRowTwoTapPlain(m, row, width, f);
    return;
  }
  const __m128i c = tapPair(32 - f, f);
  const __m128i round = _mm_set1_epi32(16);
  for (int x = 0; x < width; x += 8)
  {
    const __m128i p1 = loadPel8(m + x + 1);
    const __m128i p2 = loadPel8(m + x + 2);
    const __m128i sumLo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(p1, p2), c), round), 5);
    const __m128i sumHi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(p1, p2), c), round), 5);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), low16Of32(sumLo, sumHi));
  }
}
}  // namespace

const IntraKernels g_intraKernelsSse41 = { predictPlanarSse41, angularRowFourTapSse41, angularRowTwoTapSse41 };
