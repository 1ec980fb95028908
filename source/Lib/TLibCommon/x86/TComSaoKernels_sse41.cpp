// SSE4.1 form of the SAO kernels: sixteen samples a step, compared in 16-bit lanes and
// classified in bytes. The horizontal and vertical edge types reuse each neighbour sign
// as the plain form does (the horizontal one within the row's registers, the vertical
// one down a strip of columns); the diagonal types compare each sample with both
// neighbours directly. Categories and bands select their offsets with byte shuffles.
// Each kernel matches its plain form in TComSaoKernels.cpp bit for bit.

#include "TLibCommon/TComSaoKernels.h"

#include <cstring>
#include <utility>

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

// Sixteen 16-bit values (edge categories or a window of 16 bands) split into their low
// and high bytes, so that one byte shuffle per byte looks up sixteen lanes at once.
struct ByteSplitTable
{
  __m128i lo;
  __m128i hi;
  ByteSplitTable(const int* values, int n)
  {
    alignas(16) uint8_t l[16] = {};
    alignas(16) uint8_t h[16] = {};
    for (int i = 0; i < n; i++)
    {
      l[i] = uint8_t(uint16_t(values[i]) & 0xff);
      h[i] = uint8_t(uint16_t(values[i]) >> 8);
    }
    lo = _mm_load_si128(reinterpret_cast<const __m128i*>(l));
    hi = _mm_load_si128(reinterpret_cast<const __m128i*>(h));
  }
  // The values of the 16 byte indices (an index with its top bit set gives 0): lanes
  // 0-7 in v0, 8-15 in v1.
  void lookup(__m128i index, __m128i& v0, __m128i& v1) const
  {
    const __m128i l = _mm_shuffle_epi8(lo, index);
    const __m128i h = _mm_shuffle_epi8(hi, index);
    v0 = _mm_unpacklo_epi8(l, h);
    v1 = _mm_unpackhi_epi8(l, h);
  }
};

// N = 16, 8 or 4 samples at p in two vectors (lanes past N zero).
template <int N> inline void loadRun(const Pel* p, __m128i& v0, __m128i& v1)
{
  if (N == 16)
  {
    v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
  }
  else
  {
    v0 = N == 8 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(p))
                : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    v1 = _mm_setzero_si128();
  }
}

template <int N> inline void storeRun(Pel* p, __m128i v0, __m128i v1)
{
  if (N == 16)
  {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), v1);
  }
  else if (N == 8)
  {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v0);
  }
  else
  {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v0);
  }
}

// sign(c - n) of sixteen lanes as bytes.
inline __m128i signBytes(__m128i c0, __m128i c1, __m128i n0, __m128i n1)
{
  return _mm_packs_epi16(signOf(c0, n0), signOf(c1, n1));
}

// Everything an edge step needs besides the samples: the category table and the bounds.
struct EdgeApply
{
  ByteSplitTable table;
  __m128i lo;
  __m128i hi;
  EdgeApply(const int offsets[SAO_EO_CATEGORIES], Pel clipMin, Pel clipMax)
    : table(offsets, SAO_EO_CATEGORIES), lo(_mm_set1_epi16(clipMin)), hi(_mm_set1_epi16(clipMax))
  {
  }
  // Stores clip(c + offset[category]) of N lanes; edgeSum holds sign(c - a) + sign(c - b)
  // per byte.
  template <int N> void store(Pel* d, __m128i c0, __m128i c1, __m128i edgeSum) const
  {
    __m128i o0, o1;
    table.lookup(_mm_add_epi8(edgeSum, _mm_set1_epi8(2)), o0, o1);
    storeRun<N>(d, _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(c0, o0), lo), hi),
                _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(c1, o1), lo), hi));
  }
};

// Calls step(x, N) over [x0, x1) in steps of 16, 8 and 4 samples and tail(x) for each
// sample left.
template <typename Step, typename Tail> inline void walkRow(int x0, int x1, Step&& step, Tail&& tail)
{
  int x = x0;
  for (; x + 16 <= x1; x += 16)
  {
    step(x, std::integral_constant<int, 16>());
  }
  if (x + 8 <= x1)
  {
    step(x, std::integral_constant<int, 8>());
    x += 8;
  }
  if (x + 4 <= x1)
  {
    step(x, std::integral_constant<int, 4>());
    x += 4;
  }
  for (; x < x1; x++)
  {
    tail(x);
  }
}

inline void offsetEdgeSample(const Pel* s, Pel* d, ptrdiff_t a, const int offsets[SAO_EO_CATEGORIES], Pel clipMin,
                             Pel clipMax)
{
  const int k = 2 + saoSign(s[0] - s[a]) + saoSign(s[0] - s[-a]);
  d[0] = saoClip(s[0] + offsets[k], clipMin, clipMax);
}

// Columns x0..x1 - 1 of one row, neighbours at a and -a samples from each sample, both
// loaded (the diagonal types).
__attribute__((always_inline)) inline void offsetEdgeRow(const Pel* s, Pel* d, int x0, int x1, ptrdiff_t a,
                                                         const EdgeApply& apply, const int offsets[SAO_EO_CATEGORIES],
                                                         Pel clipMin, Pel clipMax)
{
  walkRow(
    x0, x1,
    [&](int x, auto n) {
      constexpr int N = decltype(n)::value;
      __m128i c0, c1, a0, a1, b0, b1;
      loadRun<N>(s + x, c0, c1);
      loadRun<N>(s + x + a, a0, a1);
      loadRun<N>(s + x - a, b0, b1);
      apply.store<N>(d + x, c0, c1, _mm_add_epi8(signBytes(c0, c1, a0, a1), signBytes(c0, c1, b0, b1)));
    },
    [&](int x) { offsetEdgeSample(s + x, d + x, a, offsets, clipMin, clipMax); });
}

// Type 0 on one row: the sign towards the right neighbour of each sample, negated and
// moved up one lane, is the sign towards the left neighbour of the next, so each step
// compares once.
inline void offsetEdgeRowHor(const Pel* s, Pel* d, int x0, int x1, const EdgeApply& apply,
                             const int offsets[SAO_EO_CATEGORIES], Pel clipMin, Pel clipMax)
{
  if (x1 <= x0)
  {
    return;
  }
  // Byte 15: sign(s[x - 1] - s[x]), the right sign of the sample before the step.
  __m128i previous = _mm_insert_epi8(_mm_setzero_si128(), saoSign(s[x0 - 1] - s[x0]), 15);
  walkRow(
    x0, x1,
    [&](int x, auto n) {
      constexpr int N = decltype(n)::value;
      __m128i c0, c1, r0, r1;
      loadRun<N>(s + x, c0, c1);
      loadRun<N>(s + x + 1, r0, r1);
      const __m128i right = signBytes(c0, c1, r0, r1);
      const __m128i rightOfPrevious = _mm_alignr_epi8(right, previous, 15);
      apply.store<N>(d + x, c0, c1, _mm_sub_epi8(right, rightOfPrevious));
      previous = _mm_slli_si128(right, 16 - N);
    },
    [&](int x) { offsetEdgeSample(s + x, d + x, 1, offsets, clipMin, clipMax); });
}

// Type 1 on rows y0..y1 - 1 of a strip of N columns, walked down: the sign towards the
// sample below, negated, is the next row's sign towards the sample above, and the row
// below is the next row, so each row loads and compares once.
template <int N>
inline void offsetEdgeStripVer(const Pel* s, int srcStride, Pel* d, int dstStride, int y0, int y1,
                               const EdgeApply& apply)
{
  if (y1 <= y0)
  {
    return;
  }
  s += ptrdiff_t(y0) * srcStride;
  d += ptrdiff_t(y0) * dstStride;
  __m128i c0, c1, u0, u1;
  loadRun<N>(s, c0, c1);
  loadRun<N>(s - srcStride, u0, u1);
  __m128i up = signBytes(c0, c1, u0, u1);
  for (int y = y0; y < y1; y++, s += srcStride, d += dstStride)
  {
    __m128i b0, b1;
    loadRun<N>(s + srcStride, b0, b1);
    const __m128i down = signBytes(c0, c1, b0, b1);
    apply.store<N>(d, c0, c1, _mm_add_epi8(up, down));
    up = _mm_sub_epi8(_mm_setzero_si128(), down);
    c0 = b0;
    c1 = b1;
  }
}

// N sign bytes at p and back (N = 16, 8 or 4).
template <int N> inline __m128i loadSignBytes(const int8_t* p)
{
  if (N == 16)
  {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  if (N == 8)
  {
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  }
  int32_t v;
  std::memcpy(&v, p, sizeof(v));
  return _mm_cvtsi32_si128(v);
}

template <int N> inline void storeSignBytes(int8_t* p, __m128i v)
{
  if (N == 16)
  {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  }
  else if (N == 8)
  {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  }
  else
  {
    const int32_t w = _mm_cvtsi128_si32(v);
    std::memcpy(p, &w, sizeof(w));
  }
}

// Sign lines of the first row: line[x] = sign(sample (x, 1) - sample (x + dx, 0)) for x
// in [x0, x1).
inline void fillFirstSignLine(const Pel* src, int srcStride, int x0, int x1, int dx, int8_t* line)
{
  walkRow(
    x0, x1,
    [&](int x, auto n) {
      constexpr int N = decltype(n)::value;
      __m128i b0, b1, a0, a1;
      loadRun<N>(src + srcStride + x, b0, b1);
      loadRun<N>(src + x + dx, a0, a1);
      storeSignBytes<N>(line + x, signBytes(b0, b1, a0, a1));
    },
    [&](int x) { line[x] = int8_t(saoSign(src[srcStride + x] - src[x + dx])); });
}

// One middle row of a diagonal type, columns sx..ex - 1: the sign towards the neighbour
// above comes from up[x]; the negated sign towards the neighbour below (dx columns to the
// side, one row down) is that neighbour's sign towards this sample, stored at next[x].
inline void offsetEdgeDiagonalRow(const Pel* s, int srcStride, Pel* d, int sx, int ex, int dx, const int8_t* up,
                                  int8_t* next, const EdgeApply& apply, const int offsets[SAO_EO_CATEGORIES],
                                  Pel clipMin, Pel clipMax)
{
  const ptrdiff_t below = srcStride + dx;
  walkRow(
    sx, ex,
    [&](int x, auto n) {
      constexpr int N = decltype(n)::value;
      __m128i c0, c1, b0, b1;
      loadRun<N>(s + x, c0, c1);
      loadRun<N>(s + x + below, b0, b1);
      const __m128i down = signBytes(c0, c1, b0, b1);
      apply.store<N>(d + x, c0, c1, _mm_add_epi8(down, loadSignBytes<N>(up + x)));
      storeSignBytes<N>(next + x, _mm_sub_epi8(_mm_setzero_si128(), down));
    },
    [&](int x) {
      const int signDown = saoSign(s[x] - s[x + below]);
      d[x] = saoClip(s[x] + offsets[2 + signDown + up[x]], clipMin, clipMax);
      next[x] = int8_t(-signDown);
    });
}

// Type 2, rows 1 .. height - 2: the upper sign line holds the signs towards the
// above-left neighbours; a row writes the next row's into the lower line, one sample to
// the right, and the two lines swap after each row.
inline void offsetEdgeMiddleRows135(const Pel* src, int srcStride, Pel* dst, int dstStride, int sx, int ex,
                                    int height, const EdgeApply& apply, const int offsets[SAO_EO_CATEGORIES],
                                    Pel clipMin, Pel clipMax, int8_t* upper, int8_t* lower)
{
  if (height < 3 || ex <= sx)
  {
    return;
  }
  fillFirstSignLine(src, srcStride, sx, ex + 1, -1, upper);
  for (int y = 1; y < height - 1; y++)
  {
    const Pel* s = src + ptrdiff_t(y) * srcStride;
    offsetEdgeDiagonalRow(s, srcStride, dst + ptrdiff_t(y) * dstStride, sx, ex, 1, upper, lower + 1, apply, offsets,
                          clipMin, clipMax);
    lower[sx] = int8_t(saoSign(s[sx + srcStride] - s[sx - 1]));
    std::swap(upper, lower);
  }
}

// Type 3, rows 1 .. height - 2, on one sign line read from x = -1: the sign towards the
// above-right neighbour comes from line[x], and the next row's sign of the sample below
// left replaces line[x - 1] (already read).
inline void offsetEdgeMiddleRows45(const Pel* src, int srcStride, Pel* dst, int dstStride, int sx, int ex,
                                   int height, const EdgeApply& apply, const int offsets[SAO_EO_CATEGORIES],
                                   Pel clipMin, Pel clipMax, int8_t* signLine)
{
  if (height < 3 || ex <= sx)
  {
    return;
  }
  int8_t* line = signLine + 1;
  fillFirstSignLine(src, srcStride, sx - 1, ex, 1, line);
  for (int y = 1; y < height - 1; y++)
  {
    const Pel* s = src + ptrdiff_t(y) * srcStride;
    offsetEdgeDiagonalRow(s, srcStride, dst + ptrdiff_t(y) * dstStride, sx, ex, -1, line, line - 1, apply, offsets,
                          clipMin, clipMax);
    line[ex - 1] = int8_t(saoSign(s[ex - 1 + srcStride] - s[ex]));
  }
}

// The rows and columns each type classifies, as the plain form walks them.
template <int type>
void offsetEdgeSse41(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                     const int offsets[SAO_EO_CATEGORIES], const SaoNeighbours& nb, Pel clipMin, Pel clipMax, int8_t* signLine1,
                     int8_t* signLine2)
{
  const ptrdiff_t a = ptrdiff_t(SAO_EO_NEIGHBOUR_DY[type]) * srcStride + SAO_EO_NEIGHBOUR_DX[type];
  const EdgeApply apply(offsets, clipMin, clipMax);
  const auto row = [&](int y, int x0, int x1) {
    offsetEdgeRow(src + ptrdiff_t(y) * srcStride, dst + ptrdiff_t(y) * dstStride, x0, x1, a, apply, offsets,
                  clipMin, clipMax);
  };
  const int sx = nb.left ? 0 : 1;
  const int ex = nb.right ? width : width - 1;
  if (type == 0)
  {
    for (int y = 0; y < height; y++)
    {
      offsetEdgeRowHor(src + ptrdiff_t(y) * srcStride, dst + ptrdiff_t(y) * dstStride, sx, ex, apply, offsets,
                       clipMin, clipMax);
    }
  }
  else if (type == 1)
  {
    const int y0 = nb.above ? 0 : 1;
    const int y1 = nb.below ? height : height - 1;
    walkRow(
      0, width,
      [&](int x, auto n) {
        offsetEdgeStripVer<decltype(n)::value>(src + x, srcStride, dst + x, dstStride, y0, y1, apply);
      },
      [&](int x) {
        for (int y = y0; y < y1; y++)
        {
          offsetEdgeSample(src + ptrdiff_t(y) * srcStride + x, dst + ptrdiff_t(y) * dstStride + x, srcStride, offsets,
                           clipMin, clipMax);
        }
      });
  }
  else if (type == 2)
  {
    row(0, nb.aboveLeft ? 0 : 1, nb.above ? ex : 1);
    offsetEdgeMiddleRows135(src, srcStride, dst, dstStride, sx, ex, height, apply, offsets, clipMin, clipMax,
                            signLine1, signLine2);
    row(height - 1, nb.below ? sx : width - 1, nb.belowRight ? width : width - 1);
  }
  else
  {
    row(0, nb.above ? sx : width - 1, nb.aboveRight ? width : width - 1);
    offsetEdgeMiddleRows45(src, srcStride, dst, dstStride, sx, ex, height, apply, offsets, clipMin, clipMax,
                           signLine1);
    row(height - 1, nb.belowLeft ? 0 : 1, nb.below ? ex : 1);
  }
}

// The band of each lane, clamped to 0..31.
inline __m128i bandOf(__m128i v, __m128i shift)
{
  return _mm_min_epi16(_mm_max_epi16(_mm_sra_epi16(v, shift), _mm_setzero_si128()), _mm_set1_epi16(SAO_NUM_BANDS - 1));
}

// The 32 band offsets as two windows of 16 bands, looked up by byte shuffles: an index
// plus 0x70 with unsigned saturation keeps its low four bits below 16 and sets the top
// bit (a zero result) from 16 up, so each window answers only for its own bands.
struct BandApply
{
  ByteSplitTable low;
  ByteSplitTable high;
  __m128i shift;
  __m128i lo;
  __m128i hi;
  BandApply(const int offsets[SAO_NUM_BANDS], int bitDepth, Pel clipMin, Pel clipMax)
    : low(offsets, 16), high(offsets + 16, 16), shift(_mm_cvtsi32_si128(bitDepth - 5)), lo(_mm_set1_epi16(clipMin)),
      hi(_mm_set1_epi16(clipMax))
  {
  }
  template <int N> void run(const Pel* s, Pel* d) const
  {
    __m128i c0, c1;
    loadRun<N>(s, c0, c1);
    // Bands of negative samples saturate to 0, those past 31 are capped.
    const __m128i band = _mm_min_epu8(
      _mm_packus_epi16(_mm_sra_epi16(c0, shift), _mm_sra_epi16(c1, shift)), _mm_set1_epi8(SAO_NUM_BANDS - 1));
    const __m128i bias = _mm_set1_epi8(0x70);
    __m128i l0, l1, h0, h1;
    low.lookup(_mm_adds_epu8(band, bias), l0, l1);
    high.lookup(_mm_adds_epu8(_mm_sub_epi8(band, _mm_set1_epi8(16)), bias), h0, h1);
    storeRun<N>(d, _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(c0, _mm_or_si128(l0, h0)), lo), hi),
                _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(c1, _mm_or_si128(l1, h1)), lo), hi));
  }
};

void offsetBandSse41(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, int bitDepth,
                     const int offsets[SAO_NUM_BANDS], Pel clipMin, Pel clipMax)
{
  const BandApply apply(offsets, bitDepth, clipMin, clipMax);
  for (int y = 0; y < height; y++, src += srcStride, dst += dstStride)
  {
    walkRow(
      0, width, [&](int x, auto n) { apply.run<decltype(n)::value>(src + x, dst + x); },
      [&](int x) { dst[x] = saoClip(src[x] + offsets[saoBandOf(src[x], bitDepth)], clipMin, clipMax); });
  }
}

// Horizontal sum of four 32-bit lanes.
inline int64_t sumLanes(__m128i v)
{
  v = _mm_add_epi32(v, _mm_srli_si128(v, 8));
  v = _mm_add_epi32(v, _mm_srli_si128(v, 4));
  return _mm_cvtsi128_si32(v);
}

// Edge statistics: per category and lane, differences are added in 16-bit lanes for at
// most eight steps (|org - rec| <= 4095 keeps eight of them within 16 bits) and then
// widened into 32-bit lanes; counts likewise. Only categories 0, 1, 3 and 4 are sorted
// out; category 2 takes the rest of the totals. 32-bit lanes hold the sums of blocks of
// up to 2^21 samples.
template <int type>
void edgeStatisticsSse41(const Pel* rec, int recStride, const Pel* org, int orgStride, int x0, int x1, int y0, int y1,
                         int64_t diff[SAO_EO_CATEGORIES], int64_t count[SAO_EO_CATEGORIES])
{
  const ptrdiff_t a = ptrdiff_t(SAO_EO_NEIGHBOUR_DY[type]) * recStride + SAO_EO_NEIGHBOUR_DX[type];
  const int kSorted[4] = { 0, 1, 3, 4 };
  const __m128i ones = _mm_set1_epi16(1);
  __m128i diff32[4], count32[4], part[4], partCount[4];
  for (int k = 0; k < 4; k++)
  {
    diff32[k] = count32[k] = part[k] = partCount[k] = _mm_setzero_si128();
  }
  __m128i total32 = _mm_setzero_si128();
  __m128i partTotal = _mm_setzero_si128();
  int steps = 0;
  int64_t vectorSamples = 0;
  const auto flush = [&]() {
    for (int k = 0; k < 4; k++)
    {
      diff32[k] = _mm_add_epi32(diff32[k], _mm_madd_epi16(part[k], ones));
      count32[k] = _mm_add_epi32(count32[k], _mm_madd_epi16(partCount[k], ones));
      part[k] = partCount[k] = _mm_setzero_si128();
    }
    total32 = _mm_add_epi32(total32, _mm_madd_epi16(partTotal, ones));
    partTotal = _mm_setzero_si128();
    steps = 0;
  };
  for (int y = y0; y < y1; y++)
  {
    const Pel* r = rec + ptrdiff_t(y) * recStride;
    const Pel* o = org + ptrdiff_t(y) * orgStride;
    int x = x0;
    for (; x + 8 <= x1; x += 8)
    {
      __m128i c;
      const __m128i cat = categoryAt<8>(r + x, a, -a, c);
      const __m128i d = _mm_sub_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(o + x)), c);
      for (int k = 0; k < 4; k++)
      {
        const __m128i mask = _mm_cmpeq_epi16(cat, _mm_set1_epi16(int16_t(kSorted[k])));
        part[k] = _mm_add_epi16(part[k], _mm_and_si128(mask, d));
        partCount[k] = _mm_sub_epi16(partCount[k], mask);
      }
      partTotal = _mm_add_epi16(partTotal, d);
      vectorSamples += 8;
      if (++steps == 8)
      {
        flush();
      }
    }
    for (; x < x1; x++)
    {
      const int k = 2 + saoSign(r[x] - r[x + a]) + saoSign(r[x] - r[x - a]);
      diff[k] += o[x] - r[x];
      count[k]++;
    }
  }
  flush();
  int64_t sortedDiff = 0;
  int64_t sortedCount = 0;
  for (int k = 0; k < 4; k++)
  {
    const int64_t d = sumLanes(diff32[k]);
    const int64_t n = sumLanes(count32[k]);
    diff[kSorted[k]] += d;
    count[kSorted[k]] += n;
    sortedDiff += d;
    sortedCount += n;
  }
  diff[2] += sumLanes(total32) - sortedDiff;
  count[2] += vectorSamples - sortedCount;
}

// Band statistics sample by sample, into four interleaved copies of the tables so that
// neighbouring samples of one band do not wait on each other's additions.
void bandStatisticsSse41(const Pel* rec, int recStride, const Pel* org, int orgStride, int x0, int x1, int y0, int y1,
                         int bitDepth, int64_t diff[SAO_NUM_BANDS], int64_t count[SAO_NUM_BANDS])
{
  const __m128i shift = _mm_cvtsi32_si128(bitDepth - 5);
  int64_t localDiff[4][SAO_NUM_BANDS] = {};
  int64_t localCount[4][SAO_NUM_BANDS] = {};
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
        localDiff[i & 3][bands[i]] += diffs[i];
        localCount[i & 3][bands[i]]++;
      }
    }
    for (; x < x1; x++)
    {
      const int k = saoBandOf(r[x], bitDepth);
      diff[k] += o[x] - r[x];
      count[k]++;
    }
  }
  for (int k = 0; k < SAO_NUM_BANDS; k++)
  {
    diff[k] += localDiff[0][k] + localDiff[1][k] + localDiff[2][k] + localDiff[3][k];
    count[k] += localCount[0][k] + localCount[1][k] + localCount[2][k] + localCount[3][k];
  }
}
}  // namespace

const SaoKernels g_saoKernelsSse41 = {
  { offsetEdgeSse41<0>, offsetEdgeSse41<1>, offsetEdgeSse41<2>, offsetEdgeSse41<3> },
  offsetBandSse41,
  { edgeStatisticsSse41<0>, edgeStatisticsSse41<1>, edgeStatisticsSse41<2>, edgeStatisticsSse41<3> },
  bandStatisticsSse41,
};
