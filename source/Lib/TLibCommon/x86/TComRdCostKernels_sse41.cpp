// SSE4.1 forms of the distortion kernels. Each returns exactly the value of its plain
// form in TComRdCostKernels.cpp within the difference ranges stated in the header.
// Loads cover only the block's own samples: 4-sample rows are read with 64-bit loads
// and 2-sample tails with 32-bit loads.

#include <smmintrin.h>

#include <cstdlib>
#include <cstring>

#include "TLibCommon/TComRdCostKernels.h"

#include "SampleSteps_sse41.h"

namespace
{
inline __m128i load8(const Pel* p)
{
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline __m128i load4(const Pel* p)
{
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

inline __m128i load2(const Pel* p)
{
  int32_t v;
  std::memcpy(&v, p, sizeof(v));
  return _mm_cvtsi32_si128(v);
}

inline uint32_t sumLanes32(__m128i v)
{
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return uint32_t(_mm_cvtsi128_si32(v));
}

// Adds pairs of 16-bit lanes (each at most 32767) into 32-bit lanes.
inline __m128i widenPairs(__m128i v)
{
  return _mm_madd_epi16(v, _mm_set1_epi16(1));
}

inline __m128i absDiff8(const Pel* org, const Pel* cand)
{
  return _mm_abs_epi16(_mm_sub_epi16(load8(org), load8(cand)));
}

// ---------------------------------------------------------------------------------
// SAD

// Row sums stay in 16-bit lanes: at most 8 groups of 8 columns of |d| <= 1023 per lane.
template <int W>
uint32_t sadBlockSse41(const Pel* org, int orgStride, const Pel* cand, int candStride, int rows)
{
  __m128i acc = _mm_setzero_si128();
  if (W == 4)
  {
    int y = 0;
    for (; y + 1 < rows; y += 2)
    {
      const __m128i o = _mm_unpacklo_epi64(load4(org), load4(org + orgStride));
      const __m128i c = _mm_unpacklo_epi64(load4(cand), load4(cand + candStride));
      acc = _mm_add_epi32(acc, widenPairs(_mm_abs_epi16(_mm_sub_epi16(o, c))));
      org += 2 * orgStride;
      cand += 2 * candStride;
    }
    if (y < rows)
    {
      acc = _mm_add_epi32(acc, widenPairs(_mm_abs_epi16(_mm_sub_epi16(load4(org), load4(cand)))));
    }
    return sumLanes32(acc);
  }
  for (int y = 0; y < rows; y++)
  {
    __m128i row = absDiff8(org, cand);
    for (int x = 8; x < W; x += 8)
    {
      row = _mm_add_epi16(row, absDiff8(org + x, cand + x));
    }
    acc = _mm_add_epi32(acc, widenPairs(row));
    org += orgStride;
    cand += candStride;
  }
  return sumLanes32(acc);
}

// Widened every 128 columns so that no 16-bit lane passes 16 x 1023.
uint32_t sadLine8NSse41(const Pel* org, const Pel* cand, int width)
{
  assert(!(width & 0x07));
  __m128i acc = _mm_setzero_si128();
  for (int x0 = 0; x0 < width; x0 += 128)
  {
    const int x1 = std::min(width, x0 + 128);
    __m128i row = _mm_setzero_si128();
    for (int x = x0; x < x1; x += 8)
    {
      row = _mm_add_epi16(row, absDiff8(org + x, cand + x));
    }
    acc = _mm_add_epi32(acc, widenPairs(row));
  }
  return sumLanes32(acc);
}

// Two rows are added in 16-bit lanes before widening: 2 x 16383 fits.
uint32_t sadAnyWidthSse41(const Pel* org, int orgStride, const Pel* cand, int candStride, int width, int rows)
{
  assert(!(width & 3));
  const int width8 = width & ~7;
  __m128i acc = _mm_setzero_si128();
  int y = 0;
  for (; y + 1 < rows; y += 2)
  {
    for (int x = 0; x < width8; x += 8)
    {
      const __m128i s = _mm_add_epi16(absDiff8(org + x, cand + x),
                                      absDiff8(org + orgStride + x, cand + candStride + x));
      acc = _mm_add_epi32(acc, widenPairs(s));
    }
    if (width8 < width)
    {
      const __m128i o = _mm_unpacklo_epi64(load4(org + width8), load4(org + orgStride + width8));
      const __m128i c = _mm_unpacklo_epi64(load4(cand + width8), load4(cand + candStride + width8));
      acc = _mm_add_epi32(acc, widenPairs(_mm_abs_epi16(_mm_sub_epi16(o, c))));
    }
    org += 2 * orgStride;
    cand += 2 * candStride;
  }
  if (y < rows)
  {
    for (int x = 0; x < width8; x += 8)
    {
      acc = _mm_add_epi32(acc, widenPairs(absDiff8(org + x, cand + x)));
    }
    if (width8 < width)
    {
      acc = _mm_add_epi32(acc, widenPairs(_mm_abs_epi16(_mm_sub_epi16(load4(org + width8), load4(cand + width8)))));
    }
  }
  return sumLanes32(acc);
}

// ---------------------------------------------------------------------------------
// Mean-removed SAD and block sums: 32-bit lanes, so that any 16-bit samples and offsets
// are exact; a row's last width % 4 (width % 8) samples are added one by one.

inline __m128i widen4(const Pel* p)
{
  return _mm_cvtepi16_epi32(load4(p));
}

uint32_t sadWithOffsetSse41(const Pel* org, int orgStride, const Pel* cand, int candStride, int width, int rows,
                            int offset)
{
  const int width4 = width & ~3;
  const __m128i off = _mm_set1_epi32(offset);
  __m128i acc = _mm_setzero_si128();
  uint32_t tail = 0;
  for (int y = 0; y < rows; y++)
  {
    for (int x = 0; x < width4; x += 4)
    {
      const __m128i d = _mm_sub_epi32(_mm_sub_epi32(widen4(org + x), widen4(cand + x)), off);
      acc = _mm_add_epi32(acc, _mm_abs_epi32(d));
    }
    for (int x = width4; x < width; x++)
    {
      tail += uint32_t(std::abs(org[x] - cand[x] - offset));
    }
    org += orgStride;
    cand += candStride;
  }
  return sumLanes32(acc) + tail;
}

int sumSamplesSse41(const Pel* block, int stride, int width, int rows)
{
  const int width8 = width & ~7;
  const __m128i ones = _mm_set1_epi16(1);
  __m128i acc = _mm_setzero_si128();
  uint32_t tail = 0;
  for (int y = 0; y < rows; y++)
  {
    for (int x = 0; x < width8; x += 8)
    {
      acc = _mm_add_epi32(acc, _mm_madd_epi16(load8(block + x), ones));
    }
    for (int x = width8; x < width; x++)
    {
      tail += uint32_t(block[x]);
    }
    block += stride;
  }
  return int(sumLanes32(acc) + tail);
}

// ---------------------------------------------------------------------------------
// SSE

// Squares of eight 16-bit differences, each shifted right before the lanes are added.
// Unshifted, pairs of squares are added by one multiply-add: 2 x 32767^2 < 2^31.
template <bool SHIFTED>
inline __m128i squares(__m128i d, __m128i shift)
{
  if (!SHIFTED)
  {
    return _mm_madd_epi16(d, d);
  }
  const __m128i lo = _mm_unpacklo_epi16(d, _mm_setzero_si128());
  const __m128i hi = _mm_unpackhi_epi16(d, _mm_setzero_si128());
  return _mm_add_epi32(_mm_srl_epi32(_mm_madd_epi16(lo, lo), shift), _mm_srl_epi32(_mm_madd_epi16(hi, hi), shift));
}

template <bool SHIFTED>
uint32_t sseRows(const Pel* org, int orgStride, const Pel* cand, int candStride, int width, int rows, int shift)
{
  const __m128i shiftCount = _mm_cvtsi32_si128(shift);
  __m128i acc = _mm_setzero_si128();
  uint32_t tail = 0;
  for (int y = 0; y < rows; y++)
  {
    int x = 0;
    for (; x + 8 <= width; x += 8)
    {
      acc = _mm_add_epi32(acc, squares<SHIFTED>(_mm_sub_epi16(load8(org + x), load8(cand + x)), shiftCount));
    }
    if (x + 4 <= width)
    {
      acc = _mm_add_epi32(acc, squares<SHIFTED>(_mm_sub_epi16(load4(org + x), load4(cand + x)), shiftCount));
      x += 4;
    }
    if (x + 2 <= width)
    {
      acc = _mm_add_epi32(acc, squares<SHIFTED>(_mm_sub_epi16(load2(org + x), load2(cand + x)), shiftCount));
      x += 2;
    }
    if (x < width)
    {
      const uint32_t e = uint32_t(std::abs(org[x] - cand[x]));
      tail += (e * e) >> shift;
    }
    org += orgStride;
    cand += candStride;
  }
  return sumLanes32(acc) + tail;
}

uint32_t sseSse41(const Pel* org, int orgStride, const Pel* cand, int candStride, int width, int rows, int shift)
{
  return shift == 0 ? sseRows<false>(org, orgStride, cand, candStride, width, rows, 0)
                    : sseRows<true>(org, orgStride, cand, candStride, width, rows, shift);
}

// ---------------------------------------------------------------------------------
// Hadamard
//
// The butterflies run in 16-bit lanes as long as the values fit: after k stages a
// value is at most 2^k x max|d|. The last stage is never computed: for its pairs
// |a + b| + |a - b| = 2 max(|a|, |b|), so the sum takes the larger magnitude of each
// pair twice. With |d| <= 1023 five stages fit 16 bits (32736), which covers every
// tile up to 8x8; the 16x8 and 8x16 tiles run their sixth stage in 32-bit lanes
// unless |d| <= 511 (their first stage doubles the bound, five more fit 64 x 511).

inline void butterfly16(__m128i& a, __m128i& b)
{
  const __m128i t = a;
  a = _mm_add_epi16(t, b);
  b = _mm_sub_epi16(t, b);
}

inline void butterfly32(__m128i& a, __m128i& b)
{
  const __m128i t = a;
  a = _mm_add_epi32(t, b);
  b = _mm_sub_epi32(t, b);
}

inline __m128i diff8(const Pel* org, const Pel* cand)
{
  return _mm_sub_epi16(load8(org), load8(cand));
}

inline __m128i diff4(const Pel* org, const Pel* cand)
{
  return _mm_sub_epi16(load4(org), load4(cand));
}

// max(|a|, |b|) per lane of each register pair (0,1), (2,3), ...
inline __m128i maxAbsPairs16(const __m128i& a, const __m128i& b)
{
  return _mm_max_epi16(_mm_abs_epi16(a), _mm_abs_epi16(b));
}

// max(|lo half|, |hi half|) per lane, in both halves: summing all eight lanes counts
// each pair's larger magnitude twice, which is the sum of its two coefficients.
inline __m128i maxAbsHalves16(__m128i q)
{
  q = _mm_abs_epi16(q);
  return _mm_max_epi16(q, _mm_shuffle_epi32(q, _MM_SHUFFLE(1, 0, 3, 2)));
}

// 8-point transform across eight registers, lane by lane.
inline void transformAcross8(__m128i* r)
{
  butterfly16(r[0], r[4]);
  butterfly16(r[1], r[5]);
  butterfly16(r[2], r[6]);
  butterfly16(r[3], r[7]);
  butterfly16(r[0], r[2]);
  butterfly16(r[1], r[3]);
  butterfly16(r[4], r[6]);
  butterfly16(r[5], r[7]);
  butterfly16(r[0], r[1]);
  butterfly16(r[2], r[3]);
  butterfly16(r[4], r[5]);
  butterfly16(r[6], r[7]);
}

// Sum of |coefficient| of the 8x8 transform of eight rows of values. Narrow, every
// stage stays in 16-bit lanes (inputs up to 1023); WIDE runs the fifth stage in
// 32-bit lanes (inputs up to 2046, the first 16-point stage of 1023-bounded
// differences).
template <bool WIDE>
uint32_t absSum8x8(__m128i* r)
{
  transformAcross8(r);
  sse41::transpose8x8(r);
  butterfly16(r[0], r[4]);
  butterfly16(r[1], r[5]);
  butterfly16(r[2], r[6]);
  butterfly16(r[3], r[7]);
  if (!WIDE)
  {
    butterfly16(r[0], r[2]);
    butterfly16(r[1], r[3]);
    butterfly16(r[4], r[6]);
    butterfly16(r[5], r[7]);
    const __m128i m01 = widenPairs(maxAbsPairs16(r[0], r[1]));
    const __m128i m23 = widenPairs(maxAbsPairs16(r[2], r[3]));
    const __m128i m45 = widenPairs(maxAbsPairs16(r[4], r[5]));
    const __m128i m67 = widenPairs(maxAbsPairs16(r[6], r[7]));
    return 2 * sumLanes32(_mm_add_epi32(_mm_add_epi32(m01, m23), _mm_add_epi32(m45, m67)));
  }
  __m128i acc = _mm_setzero_si128();
  for (int half = 0; half < 2; half++)
  {
    __m128i w[8];
    for (int k = 0; k < 8; k++)
    {
      w[k] = _mm_cvtepi16_epi32(half ? _mm_srli_si128(r[k], 8) : r[k]);
    }
    butterfly32(w[0], w[2]);
    butterfly32(w[1], w[3]);
    butterfly32(w[4], w[6]);
    butterfly32(w[5], w[7]);
    for (int k = 0; k < 8; k += 2)
    {
      acc = _mm_add_epi32(acc, _mm_max_epi32(_mm_abs_epi32(w[k]), _mm_abs_epi32(w[k + 1])));
    }
  }
  return 2 * sumLanes32(acc);
}

// Sum of |coefficient| of the transform of a 4 x 8 array held in four registers of
// eight lanes (4-point across the registers, 8-point along the lanes).
uint32_t absSum4Regs8Lanes(__m128i* r)
{
  butterfly16(r[0], r[2]);
  butterfly16(r[1], r[3]);
  butterfly16(r[0], r[1]);
  butterfly16(r[2], r[3]);
  // q[k] = [lane 2k of r0..r3 | lane 2k + 1 of r0..r3]
  const __m128i a = _mm_unpacklo_epi16(r[0], r[1]);
  const __m128i b = _mm_unpackhi_epi16(r[0], r[1]);
  const __m128i c = _mm_unpacklo_epi16(r[2], r[3]);
  const __m128i d = _mm_unpackhi_epi16(r[2], r[3]);
  __m128i q0 = _mm_unpacklo_epi32(a, c);
  __m128i q1 = _mm_unpackhi_epi32(a, c);
  __m128i q2 = _mm_unpacklo_epi32(b, d);
  __m128i q3 = _mm_unpackhi_epi32(b, d);
  butterfly16(q0, q2);
  butterfly16(q1, q3);
  butterfly16(q0, q1);
  butterfly16(q2, q3);
  const __m128i m01 = widenPairs(_mm_add_epi16(maxAbsHalves16(q0), maxAbsHalves16(q1)));
  const __m128i m23 = widenPairs(_mm_add_epi16(maxAbsHalves16(q2), maxAbsHalves16(q3)));
  return sumLanes32(_mm_add_epi32(m01, m23));
}

uint32_t hadamard4x4Sse41(const Pel* org, int orgStride, const Pel* cand, int candStride)
{
  const __m128i r01 = _mm_unpacklo_epi64(diff4(org, cand), diff4(org + orgStride, cand + candStride));
  const __m128i r23 =
    _mm_unpacklo_epi64(diff4(org + 2 * orgStride, cand + 2 * candStride), diff4(org + 3 * orgStride, cand + 3 * candStride));
  // Rows: (0,2), (1,3), then the two halves of each register.
  const __m128i p = _mm_add_epi16(r01, r23);
  const __m128i m = _mm_sub_epi16(r01, r23);
  __m128i v0 = _mm_unpacklo_epi64(p, m);
  __m128i v1 = _mm_unpackhi_epi64(p, m);
  butterfly16(v0, v1);
  // Transpose: w0 = [column 0 | column 1], w1 = [column 2 | column 3].
  const __m128i u0 = _mm_unpacklo_epi16(v0, v1);
  const __m128i u1 = _mm_unpackhi_epi16(v0, v1);
  __m128i w0 = _mm_unpacklo_epi16(u0, u1);
  __m128i w1 = _mm_unpackhi_epi16(u0, u1);
  butterfly16(w0, w1);
  const uint32_t sum = sumLanes32(widenPairs(_mm_add_epi16(maxAbsHalves16(w0), maxAbsHalves16(w1))));
  return hadamardTileValue(HADAMARD_4x4, sum);
}

uint32_t hadamard8x8Sse41(const Pel* org, int orgStride, const Pel* cand, int candStride)
{
  __m128i r[8];
  for (int i = 0; i < 8; i++)
  {
    r[i] = diff8(org + i * orgStride, cand + i * candStride);
  }
  return hadamardTileValue(HADAMARD_8x8, absSum8x8<false>(r));
}

// The 16-point stage pairs column x with x + 8; each of the two results is then an
// 8x8 transform.
template <bool WIDE>
uint32_t hadamard16x8Sse41(const Pel* org, int orgStride, const Pel* cand, int candStride)
{
  __m128i a[8];
  __m128i b[8];
  for (int i = 0; i < 8; i++)
  {
    a[i] = diff8(org + i * orgStride, cand + i * candStride);
    b[i] = diff8(org + i * orgStride + 8, cand + i * candStride + 8);
    butterfly16(a[i], b[i]);
  }
  return hadamardTileValue(HADAMARD_16x8, absSum8x8<WIDE>(a) + absSum8x8<WIDE>(b));
}

// The 16-point stage pairs row y with y + 8.
template <bool WIDE>
uint32_t hadamard8x16Sse41(const Pel* org, int orgStride, const Pel* cand, int candStride)
{
  __m128i a[8];
  __m128i b[8];
  for (int i = 0; i < 8; i++)
  {
    a[i] = diff8(org + i * orgStride, cand + i * candStride);
    b[i] = diff8(org + (i + 8) * orgStride, cand + (i + 8) * candStride);
    butterfly16(a[i], b[i]);
  }
  return hadamardTileValue(HADAMARD_8x16, absSum8x8<WIDE>(a) + absSum8x8<WIDE>(b));
}

uint32_t hadamard8x4Sse41(const Pel* org, int orgStride, const Pel* cand, int candStride)
{
  __m128i r[4];
  for (int i = 0; i < 4; i++)
  {
    r[i] = diff8(org + i * orgStride, cand + i * candStride);
  }
  return hadamardTileValue(HADAMARD_8x4, absSum4Regs8Lanes(r));
}

// Transposed into four column registers of eight rows: the coefficient magnitudes of
// a block and of its transpose are the same.
uint32_t hadamard4x8Sse41(const Pel* org, int orgStride, const Pel* cand, int candStride)
{
  __m128i rows[8];
  for (int i = 0; i < 8; i++)
  {
    rows[i] = diff4(org + i * orgStride, cand + i * candStride);
  }
  const __m128i a = _mm_unpacklo_epi16(rows[0], rows[1]);
  const __m128i b = _mm_unpacklo_epi16(rows[2], rows[3]);
  const __m128i c = _mm_unpacklo_epi16(rows[4], rows[5]);
  const __m128i d = _mm_unpacklo_epi16(rows[6], rows[7]);
  const __m128i e = _mm_unpacklo_epi32(a, b);
  const __m128i f = _mm_unpackhi_epi32(a, b);
  const __m128i g = _mm_unpacklo_epi32(c, d);
  const __m128i h = _mm_unpackhi_epi32(c, d);
  __m128i cols[4] = { _mm_unpacklo_epi64(e, g), _mm_unpackhi_epi64(e, g), _mm_unpacklo_epi64(f, h),
                      _mm_unpackhi_epi64(f, h) };
  return hadamardTileValue(HADAMARD_4x8, absSum4Regs8Lanes(cols));
}
}  // namespace

const RdCostKernels g_rdCostKernelsSse41 = {
  { sadBlockSse41<4>, sadBlockSse41<8>, sadBlock12Plain, sadBlockSse41<16>, sadBlockSse41<24>, sadBlockSse41<32>,
    sadBlockSse41<48>, sadBlockSse41<64> },
  sadLine8NSse41,
  sadAnyWidthSse41,
  sseSse41,
  { hadamard2x2Plain, hadamard4x4Sse41, hadamard8x8Sse41, hadamard16x8Sse41<true>, hadamard8x16Sse41<true>,
    hadamard8x4Sse41, hadamard4x8Sse41 },
  { hadamard2x2Plain, hadamard4x4Sse41, hadamard8x8Sse41, hadamard16x8Sse41<false>, hadamard8x16Sse41<false>,
    hadamard8x4Sse41, hadamard4x8Sse41 },
  sadWithOffsetSse41,
  sumSamplesSse41,
};
