// SSE4.1 form of the SAO kernels: eight samples a step in 16-bit lanes. The edge types
// compare each sample with both neighbours directly (the same signs the plain form
// derives from its sign lines), the category selects the offset with a byte shuffle,
// and the band offset selects among the non-zero bands only. Each kernel matches its
// plain form in TComSaoKernels.cpp bit for bit.

#include "TLibCommon/TComSaoKernels.h"

#include <smmintrin.h>

namespace
{
// sign(c - n) per lane: -1, 0 or 1.
inline __m128i signOf(__m128i c, __m128i n)
{
  return _mm_sub_epi16(_mm_cmpgt_epi16(n, c), _mm_cmpgt_epi16(c, n));
}

// 2 + sign(c - a) + sign(c - b) of the samples at s.
template <int N> inline __m128i categoryAt(const Pel* s, ptrdiff_t a, ptrdiff_t b, __m128i& c)
{
  const auto load = [](const Pel* p) {
    return N == 8 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))
                  : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  };
  c = load(s);
  return _mm_add_epi16(_mm_add_epi16(signOf(c, load(s + a)), signOf(c, load(s + b))), _mm_set1_epi16(2));
}

// The five 16-bit offsets, looked up by category with a byte shuffle.
struct CategoryOffsets
{
  __m128i table;
  explicit CategoryOffsets(const int offsets[SAO_EO_CATEGORIES])
    : table(_mm_setr_epi16(int16_t(offsets[0]), int16_t(offsets[1]), int16_t(offsets[2]), int16_t(offsets[3]),
                           int16_t(offsets[4]), 0, 0, 0))
  {
  }
  __m128i operator()(__m128i category) const
  {
    const __m128i lowByte = _mm_slli_epi16(category, 1);
    const __m128i shuffle = _mm_or_si128(lowByte, _mm_slli_epi16(_mm_add_epi16(lowByte, _mm_set1_epi16(1)), 8));
    return _mm_shuffle_epi8(table, shuffle);
  }
};

// Columns x0..x1 - 1 of one row: neighbours at a and b samples from each sample.
__attribute__((always_inline)) inline void offsetEdgeRow(const Pel* s, Pel* d, int x0, int x1, ptrdiff_t a, ptrdiff_t b, const CategoryOffsets& lut,
                          const int offsets[SAO_EO_CATEGORIES], __m128i lo, __m128i hi, Pel clipMin, Pel clipMax)
{
  int x = x0;
  for (; x + 8 <= x1; x += 8)
  {
    __m128i c;
    const __m128i k = categoryAt<8>(s + x, a, b, c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(c, lut(k)), lo), hi));
  }
  if (x + 4 <= x1)
  {
    __m128i c;
    const __m128i k = categoryAt<4>(s + x, a, b, c);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + x), _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(c, lut(k)), lo), hi));
    x += 4;
  }
  for (; x < x1; x++)
  {
    const int k = 2 + saoSign(s[x] - s[x + a]) + saoSign(s[x] - s[x + b]);
    d[x] = saoClip(s[x] + offsets[k], clipMin, clipMax);
  }
}

// The rows and columns each type classifies, as the plain form walks them.
template <int type>
void offsetEdgeSse41(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                     const int offsets[SAO_EO_CATEGORIES], const SaoNeighbours& nb, Pel clipMin, Pel clipMax, int8_t*,
                     int8_t*)
{
  const ptrdiff_t a = ptrdiff_t(SAO_EO_NEIGHBOUR_DY[type]) * srcStride + SAO_EO_NEIGHBOUR_DX[type];
  const CategoryOffsets lut(offsets);
  const __m128i lo = _mm_set1_epi16(clipMin);
  const __m128i hi = _mm_set1_epi16(clipMax);
  const auto row = [&](int y, int x0, int x1) {
    offsetEdgeRow(src + ptrdiff_t(y) * srcStride, dst + ptrdiff_t(y) * dstStride, x0, x1, a, -a, lut, offsets, lo, hi,
                  clipMin, clipMax);
  };
  const int sx = nb.left ? 0 : 1;
  const int ex = nb.right ? width : width - 1;
  if (type == 0)
  {
    for (int y = 0; y < height; y++)
    {
      row(y, sx, ex);
    }
  }
  else if (type == 1)
  {
    for (int y = nb.above ? 0 : 1; y < (nb.below ? height : height - 1); y++)
    {
      row(y, 0, width);
    }
  }
  else if (type == 2)
  {
    row(0, nb.aboveLeft ? 0 : 1, nb.above ? ex : 1);
    for (int y = 1; y < height - 1; y++)
    {
      row(y, sx, ex);
    }
    row(height - 1, nb.below ? sx : width - 1, nb.belowRight ? width : width - 1);
  }
  else
  {
    row(0, nb.above ? sx : width - 1, nb.aboveRight ? width : width - 1);
    for (int y = 1; y < height - 1; y++)
    {
      row(y, sx, ex);
    }
    row(height - 1, nb.belowLeft ? 0 : 1, nb.below ? ex : 1);
  }
}

// The band of each lane, clamped to 0..31.
inline __m128i bandOf(__m128i v, __m128i shift)
{
  return _mm_min_epi16(_mm_max_epi16(_mm_sra_epi16(v, shift), _mm_setzero_si128()), _mm_set1_epi16(SAO_NUM_BANDS - 1));
}

void offsetBandSse41(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, int bitDepth,
                     const int offsets[SAO_NUM_BANDS], Pel clipMin, Pel clipMax)
{
  // Only the bands with an offset take part (four for a coded band offset).
  int bands[SAO_NUM_BANDS];
  __m128i bandOffsets[SAO_NUM_BANDS];
  int numBands = 0;
  for (int k = 0; k < SAO_NUM_BANDS; k++)
  {
    if (offsets[k] != 0)
    {
      bands[numBands] = k;
      bandOffsets[numBands++] = _mm_set1_epi16(int16_t(offsets[k]));
    }
  }
  const __m128i shift = _mm_cvtsi32_si128(bitDepth - 5);
  const __m128i lo = _mm_set1_epi16(clipMin);
  const __m128i hi = _mm_set1_epi16(clipMax);
  const auto apply = [&](__m128i v) {
    const __m128i band = bandOf(v, shift);
    __m128i add = _mm_setzero_si128();
    for (int i = 0; i < numBands; i++)
    {
      add = _mm_add_epi16(add, _mm_and_si128(_mm_cmpeq_epi16(band, _mm_set1_epi16(int16_t(bands[i]))), bandOffsets[i]));
    }
    return _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(v, add), lo), hi);
  };
  for (int y = 0; y < height; y++, src += srcStride, dst += dstStride)
  {
    int x = 0;
    for (; x + 8 <= width; x += 8)
    {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), apply(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x))));
    }
    if (x + 4 <= width)
    {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x), apply(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + x))));
      x += 4;
    }
    for (; x < width; x++)
    {
      dst[x] = saoClip(src[x] + offsets[saoBandOf(src[x], bitDepth)], clipMin, clipMax);
    }
  }
}

// Horizontal sum of four 32-bit lanes.
inline int64_t sumLanes(__m128i v)
{
  v = _mm_add_epi32(v, _mm_srli_si128(v, 8));
  v = _mm_add_epi32(v, _mm_srli_si128(v, 4));
  return _mm_cvtsi128_si32(v);
}

template <int type>
void edgeStatisticsSse41(const Pel* rec, int recStride, const Pel* org, int orgStride, int x0, int x1, int y0, int y1,
                         int64_t diff[SAO_EO_CATEGORIES], int64_t count[SAO_EO_CATEGORIES])
{
  const ptrdiff_t a = ptrdiff_t(SAO_EO_NEIGHBOUR_DY[type]) * recStride + SAO_EO_NEIGHBOUR_DX[type];
  const __m128i ones = _mm_set1_epi16(1);
  for (int y = y0; y < y1; y++)
  {
    const Pel* r = rec + ptrdiff_t(y) * recStride;
    const Pel* o = org + ptrdiff_t(y) * orgStride;
    // Per category and row: sums of differences in 32-bit lanes, counts in 16-bit lanes.
    __m128i sumDiff[SAO_EO_CATEGORIES];
    __m128i rowCount[SAO_EO_CATEGORIES];
    for (int k = 0; k < SAO_EO_CATEGORIES; k++)
    {
      sumDiff[k] = _mm_setzero_si128();
      rowCount[k] = _mm_setzero_si128();
    }
    int x = x0;
    for (; x + 8 <= x1; x += 8)
    {
      __m128i c;
      const __m128i cat = categoryAt<8>(r + x, a, -a, c);
      const __m128i d = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(o + x)), c);
      for (int k = 0; k < SAO_EO_CATEGORIES; k++)
      {
        const __m128i mask = _mm_cmpeq_epi16(cat, _mm_set1_epi16(int16_t(k)));
        sumDiff[k] = _mm_add_epi32(sumDiff[k], _mm_madd_epi16(_mm_and_si128(mask, d), ones));
        rowCount[k] = _mm_sub_epi16(rowCount[k], mask);
      }
    }
    for (int k = 0; k < SAO_EO_CATEGORIES; k++)
    {
      diff[k] += sumLanes(sumDiff[k]);
      count[k] += sumLanes(_mm_madd_epi16(rowCount[k], ones));
    }
    for (; x < x1; x++)
    {
      const int k = 2 + saoSign(r[x] - r[x + a]) + saoSign(r[x] - r[x - a]);
      diff[k] += o[x] - r[x];
      count[k]++;
    }
  }
}

void bandStatisticsSse41(const Pel* rec, int recStride, const Pel* org, int orgStride, int x0, int x1, int y0, int y1,
                         int bitDepth, int64_t diff[SAO_NUM_BANDS], int64_t count[SAO_NUM_BANDS])
{
  const __m128i shift = _mm_cvtsi32_si128(bitDepth - 5);
  alignas(16) int16_t bands[8];
  alignas(16) int16_t diffs[8];
  for (int y = y0; y < y1; y++)
  {
    const Pel* r = rec + ptrdiff_t(y) * recStride;
    const Pel* o = org + ptrdiff_t(y) * orgStride;
    int x = x0;
    for (; x + 8 <= x1; x += 8)
    {
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + x));
      _mm_store_si128(reinterpret_cast<__m128i*>(bands), bandOf(c, shift));
      _mm_store_si128(reinterpret_cast<__m128i*>(diffs),
                      _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(o + x)), c));
      for (int i = 0; i < 8; i++)
      {
        diff[bands[i]] += diffs[i];
        count[bands[i]]++;
      }
    }
    for (; x < x1; x++)
    {
      const int k = saoBandOf(r[x], bitDepth);
      diff[k] += o[x] - r[x];
      count[k]++;
    }
  }
}
}  // namespace

const SaoKernels g_saoKernelsSse41 = {
  { offsetEdgeSse41<0>, offsetEdgeSse41<1>, offsetEdgeSse41<2>, offsetEdgeSse41<3> },
  offsetBandSse41,
  { edgeStatisticsSse41<0>, edgeStatisticsSse41<1>, edgeStatisticsSse41<2>, edgeStatisticsSse41<3> },
  bandStatisticsSse41,
};
