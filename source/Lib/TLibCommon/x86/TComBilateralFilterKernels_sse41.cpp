// SSE4.1 form of the bilateral filter's block kernel: eight samples a step, blocks of
// width 4 two rows a step, wider blocks in strips of 8 columns, the columns beyond the
// last full strip by the plain rule. Matches TComBilateralFilterKernels.cpp bit for bit.
//
// Differences are formed with 16-bit saturation: a difference that saturates is far
// beyond every range table, so its weight is 0 exactly as with the exact difference, and
// every weighted difference that does count (weight 31 at most, difference below 196)
// and their sum fit 16 bits. The range weights and division multipliers are looked up
// lane by lane.

#include "TLibCommon/TComBilateralFilterKernels.h"

#include <smmintrin.h>

namespace
{
// The eight table entries at the 16-bit indices of idx.
inline __m128i lookup16(const int16_t* table, __m128i idx)
{
  alignas(16) uint16_t i[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(i), idx);
  return _mm_setr_epi16(table[i[0]], table[i[1]], table[i[2]], table[i[3]], table[i[4]], table[i[5]], table[i[6]],
                        table[i[7]]);
}

// The four 32-bit table entries at the 32-bit indices of idx.
inline __m128i lookup32(const int32_t* table, __m128i idx)
{
  alignas(16) int32_t i[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(i), idx);
  return _mm_setr_epi32(table[i[0]], table[i[1]], table[i[2]], table[i[3]]);
}

struct FilterParams
{
  int centre;
  int limit;
  const int16_t* rangeWeights;
  const int32_t* divisionMultipliers;
  __m128i centreWeight;  // centre and limit in every lane
  __m128i rangeLimit;
};

// The neighbour's weight (0 where valid is clear) added to den, weight * difference to num.
inline void addNeighbour(const FilterParams& p, __m128i centre, __m128i neighbour, __m128i valid, __m128i& den,
                         __m128i& num)
{
  const __m128i diff = _mm_subs_epi16(neighbour, centre);
  const __m128i index = _mm_min_epu16(_mm_abs_epi16(diff), p.rangeLimit);
  const __m128i weight = _mm_and_si128(lookup16(p.rangeWeights, index), valid);
  den = _mm_add_epi16(den, weight);
  num = _mm_add_epi16(num, _mm_mullo_epi16(weight, diff));
}

// (|num| + ((den - [num < 0]) >> 1)) * multiplier[den] >> 23 with the sign of num, four
// lanes of 32 bits.
inline __m128i delta32(const FilterParams& p, __m128i num, __m128i den)
{
  const __m128i negative = _mm_srai_epi32(num, 31);  // -1 where num < 0
  const __m128i half = _mm_srli_epi32(_mm_add_epi32(den, negative), 1);
  const __m128i rounded = _mm_add_epi32(_mm_abs_epi32(num), half);
  const __m128i magnitude =
    _mm_srli_epi32(_mm_mullo_epi32(rounded, lookup32(p.divisionMultipliers, den)), BILATERAL_DIVISION_SHIFT);
  return _mm_sign_epi32(magnitude, num);
}

// The filtered eight samples of centre.
inline __m128i filterLanes(const FilterParams& p, __m128i centre, __m128i left, __m128i leftValid, __m128i right,
                           __m128i rightValid, __m128i above, __m128i aboveValid, __m128i below, __m128i belowValid)
{
  __m128i den = p.centreWeight;
  __m128i num = _mm_setzero_si128();
  addNeighbour(p, centre, left, leftValid, den, num);
  addNeighbour(p, centre, right, rightValid, den, num);
  addNeighbour(p, centre, above, aboveValid, den, num);
  addNeighbour(p, centre, below, belowValid, den, num);
  const __m128i lo = delta32(p, _mm_cvtepi16_epi32(num), _mm_cvtepi16_epi32(den));
  const __m128i hi = delta32(p, _mm_cvtepi16_epi32(_mm_srli_si128(num, 8)), _mm_cvtepi16_epi32(_mm_srli_si128(den, 8)));
  return _mm_add_epi16(centre, _mm_packs_epi32(lo, hi));
}

inline __m128i loadRow4(const Pel* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline __m128i load8(const Pel* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Lanes set to all ones where flagged.
inline __m128i laneMask(bool l0, bool l1, bool l2, bool l3, bool l4, bool l5, bool l6, bool l7)
{
  return _mm_setr_epi16(l0 ? -1 : 0, l1 ? -1 : 0, l2 ? -1 : 0, l3 ? -1 : 0, l4 ? -1 : 0, l5 ? -1 : 0, l6 ? -1 : 0,
                        l7 ? -1 : 0);
}

// Width 4: rows y and y + 1 in the low and high halves.
void filterWidth4(const FilterParams& p, const Pel* src, int srcStride, Pel* dst, int dstStride, int height)
{
  const __m128i all = _mm_set1_epi16(-1);
  const __m128i none = _mm_setzero_si128();
  const __m128i notFirstColumn = laneMask(false, true, true, true, false, true, true, true);
  const __m128i notLastColumn = laneMask(true, true, true, false, true, true, true, false);
  const __m128i lowHalf = laneMask(true, true, true, true, false, false, false, false);
  const __m128i highHalf = laneMask(false, false, false, false, true, true, true, true);
  int y = 0;
  for (; y + 1 < height; y += 2)
  {
    const Pel* row = src + y * srcStride;
    const __m128i row0 = loadRow4(row);
    const __m128i row1 = loadRow4(row + srcStride);
    const __m128i centre = _mm_unpacklo_epi64(row0, row1);
    const __m128i rowAbove = y > 0 ? loadRow4(row - srcStride) : none;
    const __m128i rowBelow = y + 2 < height ? loadRow4(row + 2 * srcStride) : none;
    const __m128i above = _mm_unpacklo_epi64(rowAbove, row0);
    const __m128i below = _mm_unpacklo_epi64(row1, rowBelow);
    const __m128i out = filterLanes(p, centre, _mm_slli_si128(centre, 2), notFirstColumn, _mm_srli_si128(centre, 2),
                                    notLastColumn, above, y > 0 ? all : highHalf, below,
                                    y + 2 < height ? all : lowHalf);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + y * dstStride), out);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + (y + 1) * dstStride), _mm_srli_si128(out, 8));
  }
  if (y < height)
  {
    bilateralFilterColumnsPlain(src, srcStride, dst, dstStride, 4, height, 0, 4, y, height, p.centre, p.rangeWeights,
                                p.limit, p.divisionMultipliers);
  }
}

// Strips of 8 columns, one row a step.
void filterStrips(const FilterParams& p, const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                  int stripsEnd)
{
  const __m128i all = _mm_set1_epi16(-1);
  const __m128i none = _mm_setzero_si128();
  const __m128i notFirstLane = laneMask(false, true, true, true, true, true, true, true);
  const __m128i notLastLane = laneMask(true, true, true, true, true, true, true, false);
  for (int x = 0; x < stripsEnd; x += 8)
  {
    const bool leftInside = x > 0;
    const bool rightInside = x + 8 < width;
    for (int y = 0; y < height; y++)
    {
      const Pel* s = src + y * srcStride + x;
      const __m128i centre = load8(s);
      const __m128i left = leftInside ? load8(s - 1) : _mm_slli_si128(centre, 2);
      const __m128i right = rightInside ? load8(s + 1) : _mm_srli_si128(centre, 2);
      const __m128i above = y > 0 ? load8(s - srcStride) : none;
      const __m128i below = y + 1 < height ? load8(s + srcStride) : none;
      const __m128i out =
        filterLanes(p, centre, left, leftInside ? all : notFirstLane, right, rightInside ? all : notLastLane, above,
                    y > 0 ? all : none, below, y + 1 < height ? all : none);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + y * dstStride + x), out);
    }
  }
}

void filterBlockSse41(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, int centreWeight,
                      const int16_t* rangeWeights, int rangeLimit, const int32_t* divisionMultipliers)
{
  const FilterParams p{ centreWeight, rangeLimit, rangeWeights, divisionMultipliers,
                        _mm_set1_epi16(int16_t(centreWeight)), _mm_set1_epi16(int16_t(rangeLimit)) };
  if (width == 4)
  {
    filterWidth4(p, src, srcStride, dst, dstStride, height);
    return;
  }
  const int stripsEnd = width & ~7;
  filterStrips(p, src, srcStride, dst, dstStride, width, height, stripsEnd);
  bilateralFilterColumnsPlain(src, srcStride, dst, dstStride, width, height, stripsEnd, width, 0, height, centreWeight,
                              rangeWeights, rangeLimit, divisionMultipliers);
}
}  // namespace

const BilateralFilterKernels g_bilateralFilterKernelsSse41 = { filterBlockSse41 };
