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
}  // namespace

const IntraKernels g_intraKernelsSse41 = { predictPlanarSse41 };
