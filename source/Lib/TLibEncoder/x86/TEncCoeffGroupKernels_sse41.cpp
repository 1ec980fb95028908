// SSE4.1 form of the coefficient group pre-pass: one row of the 4x4 group per vector, the
// five template shares of a row added as five shifted rows of the share block, and the
// per-position results packed to bytes and put in scan order by one shuffle.

#include <smmintrin.h>

#include "TLibCommon/TComCoeffTemplate.h"
#include "TLibEncoder/TEncCoeffGroupKernels.h"

namespace
{
inline __m128i loadShares(const uint32_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// 0 or 1 per lane for a > b, as an addend.
inline __m128i greaterOne(__m128i a, __m128i b) { return _mm_sub_epi32(_mm_setzero_si128(), _mm_cmpgt_epi32(a, b)); }

// Rows 0-1 and 2-3 of 16-bit values (each at most 255) as 16 bytes in scan order.
inline __m128i bytesInScanOrder(const __m128i pairs[2], __m128i order)
{
  return _mm_shuffle_epi8(_mm_packus_epi16(pairs[0], pairs[1]), order);
}

// Takes row r of 32-bit values into the 16-bit row pairs.
inline void addRow(__m128i pairs[2], int r, __m128i row)
{
  pairs[r >> 1] = (r & 1) ? _mm_packs_epi32(pairs[r >> 1], row) : row;
}

void analyseGroupSse41(const TCoeff* levels, uint32_t* shares, int shareStride, const CoeffGroupGeometry& group,
                       bool chroma, CoeffGroupAnalysis& out)
{
  const int width = 1 << group.log2Width;
  const TCoeff* block = levels + group.origin;
  const __m128i capShare = _mm_set1_epi32(coeffctx::TEMPLATE_MAGNITUDE_CAP);
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi32(1);
  const __m128i two = _mm_set1_epi32(2);
  __m128i significant[2];  // rows 0-1 and 2-3, -1 / 0 per 16-bit lane
  __m128i negative[2];
#pragma GCC unroll 4
  for (int r = 0; r < 4; r++)
  {
    const __m128i level = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + r * width));
    const __m128i magnitude = _mm_abs_epi32(level);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.absLevel + 4 * r), magnitude);
    const __m128i isNegative = _mm_cmpgt_epi32(zero, level);
    const __m128i isSignificant = _mm_cmpgt_epi32(magnitude, zero);
    if (r & 1)
    {
      significant[r >> 1] = _mm_packs_epi32(significant[r >> 1], isSignificant);
      negative[r >> 1] = _mm_packs_epi32(negative[r >> 1], isNegative);
    }
    else
    {
      significant[r >> 1] = isSignificant;
      negative[r >> 1] = isNegative;
    }
    const __m128i capped = _mm_min_epu32(magnitude, capShare);
    const __m128i share =
      _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_cmpgt_epi32(capped, zero), one),
                                _mm_and_si128(_mm_cmpgt_epi32(capped, one), _mm_set1_epi32(1 << 4))),
                   _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi32(capped, two), _mm_set1_epi32(1 << 8)),
                                _mm_slli_epi32(capped, 12)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(shares + r * shareStride), share);
  }

  const __m128i lumaMask = chroma ? zero : _mm_set1_epi32(-1);
  const __m128i columnDiagonal = _mm_setr_epi32(0, 1, 2, 3);
  __m128i sigCtx[2], greater1Ctx[2], greater2Ctx[2], rice[2];
#pragma GCC unroll 4
  for (int r = 0; r < 4; r++)
  {
    const uint32_t* at = shares + r * shareStride;
    const __m128i sum =
      _mm_add_epi32(_mm_add_epi32(_mm_add_epi32(loadShares(at + 1), loadShares(at + 2)),
                                  _mm_add_epi32(loadShares(at + shareStride), loadShares(at + shareStride + 1))),
                    loadShares(at + 2 * shareStride));
    const __m128i nibble = _mm_set1_epi32(15);
    const __m128i numSig = _mm_and_si128(sum, nibble);
    const __m128i numGreater1 = _mm_and_si128(_mm_srli_epi32(sum, 4), nibble);
    const __m128i numGreater2 = _mm_and_si128(_mm_srli_epi32(sum, 8), nibble);
    const __m128i sumAbs = _mm_srli_epi32(sum, 12);
    const __m128i diagonal = _mm_add_epi32(_mm_set1_epi32(group.diagonal0 + r), columnDiagonal);

    // Significance: the count plus 6 per diagonal class (below 2; luma also below 5).
    const __m128i sigClass =
      _mm_add_epi32(greaterOne(_mm_set1_epi32(2), diagonal),
                    _mm_and_si128(greaterOne(_mm_set1_epi32(5), diagonal), lumaMask));
    addRow(sigCtx, r, _mm_add_epi32(numSig, _mm_add_epi32(_mm_slli_epi32(sigClass, 2), _mm_slli_epi32(sigClass, 1))));

    // Level flags: min(count + 1, 5), luma plus 5 below diagonal 10 and 5 more below 3.
    const __m128i greaterClass =
      _mm_add_epi32(greaterOne(_mm_set1_epi32(3), diagonal), greaterOne(_mm_set1_epi32(10), diagonal));
    const __m128i greaterOffset =
      _mm_and_si128(_mm_add_epi32(_mm_slli_epi32(greaterClass, 2), greaterClass), lumaMask);
    const __m128i five = _mm_set1_epi32(5);
    addRow(greater1Ctx, r, _mm_add_epi32(_mm_min_epi32(_mm_add_epi32(numGreater1, one), five), greaterOffset));
    addRow(greater2Ctx, r, _mm_add_epi32(_mm_min_epi32(_mm_add_epi32(numGreater2, one), five), greaterOffset));

    // Rice parameter: floor(log2(v)) - 2 within 0..9, v = sum - count + 4 (at least 4,
    // below 2^24, so exact as a float, whose exponent is the logarithm).
    const __m128i v = _mm_add_epi32(_mm_sub_epi32(sumAbs, numSig), _mm_set1_epi32(4));
    const __m128i floorLog2 =
      _mm_sub_epi32(_mm_srli_epi32(_mm_castps_si128(_mm_cvtepi32_ps(v)), 23), _mm_set1_epi32(127 + 2));
    addRow(rice, r, _mm_min_epi32(_mm_max_epi32(floorLog2, zero), _mm_set1_epi32(9)));
  }

  const __m128i order = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group.rasterOrder));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.sigCtx), bytesInScanOrder(sigCtx, order));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.greater1Ctx), bytesInScanOrder(greater1Ctx, order));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.greater2Ctx), bytesInScanOrder(greater2Ctx, order));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.riceParam), bytesInScanOrder(rice, order));

  // Masks: -1 / 0 lanes packed with signed saturation keep their sign bit.
  out.sigMask = uint32_t(_mm_movemask_epi8(_mm_shuffle_epi8(_mm_packs_epi16(significant[0], significant[1]), order)));
  out.signMask = uint32_t(_mm_movemask_epi8(_mm_shuffle_epi8(_mm_packs_epi16(negative[0], negative[1]), order)));
}
}  // namespace

const CoeffGroupKernels g_coeffGroupKernelsSse41 = { analyseGroupSse41 };
