// SSE4.1 form of the deblocking kernels. A luma segment is held as eight vectors of four
// 32-bit lanes (p3..q3, lane k = line k), so every sum stays exact; chroma runs eight
// lines a step in 16-bit lanes (samples of at most 12 bits keep every sum within 16
// bits). Each kernel matches its plain form in TComDeblockingKernels.cpp bit for bit.

#include "TLibCommon/TComDeblockingKernels.h"

#include <cstring>

#include <smmintrin.h>

namespace
{
// Sample positions of a luma line: 0..3 = p3, p2, p1, p0; 4..7 = q0, q1, q2, q3.
struct LumaLanes
{
  __m128i s[8];
};

inline void loadLumaVer(const Pel* src, int stride, LumaLanes& v)
{
  const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src - 4));
  const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + stride - 4));
  const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * stride - 4));
  const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * stride - 4));
  const __m128i t0 = _mm_unpacklo_epi16(r0, r1);
  const __m128i t1 = _mm_unpackhi_epi16(r0, r1);
  const __m128i t2 = _mm_unpacklo_epi16(r2, r3);
  const __m128i t3 = _mm_unpackhi_epi16(r2, r3);
  // Two sample positions per register, four lines each.
  const __m128i u[4] = { _mm_unpacklo_epi32(t0, t2), _mm_unpackhi_epi32(t0, t2), _mm_unpacklo_epi32(t1, t3),
                         _mm_unpackhi_epi32(t1, t3) };
  for (int i = 0; i < 4; i++)
  {
    v.s[2 * i] = _mm_cvtepi16_epi32(u[i]);
    v.s[2 * i + 1] = _mm_cvtepi16_epi32(_mm_srli_si128(u[i], 8));
  }
}

inline void storeLumaVer(Pel* src, int stride, const LumaLanes& v)
{
  // Columns c0..c7 packed in pairs, then transposed back to four rows.
  const __m128i a = _mm_packs_epi32(v.s[0], v.s[1]);
  const __m128i b = _mm_packs_epi32(v.s[2], v.s[3]);
  const __m128i c = _mm_packs_epi32(v.s[4], v.s[5]);
  const __m128i d = _mm_packs_epi32(v.s[6], v.s[7]);
  const __m128i e = _mm_unpacklo_epi16(a, b);
  const __m128i f = _mm_unpackhi_epi16(a, b);
  const __m128i g = _mm_unpacklo_epi16(c, d);
  const __m128i h = _mm_unpackhi_epi16(c, d);
  const __m128i ef0 = _mm_unpacklo_epi16(e, f);
  const __m128i ef1 = _mm_unpackhi_epi16(e, f);
  const __m128i gh0 = _mm_unpacklo_epi16(g, h);
  const __m128i gh1 = _mm_unpackhi_epi16(g, h);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(src - 4), _mm_unpacklo_epi64(ef0, gh0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(src + stride - 4), _mm_unpackhi_epi64(ef0, gh0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(src + 2 * stride - 4), _mm_unpacklo_epi64(ef1, gh1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(src + 3 * stride - 4), _mm_unpackhi_epi64(ef1, gh1));
}

inline void loadLumaHor(const Pel* src, int stride, LumaLanes& v)
{
  for (int i = 0; i < 8; i++)
  {
    v.s[i] = _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + (i - 4) * stride)));
  }
}

inline void storeLumaHor(Pel* src, int stride, const LumaLanes& v)
{
  // p3 and q3 never change.
  for (int i = 1; i < 7; i++)
  {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(src + (i - 4) * stride), _mm_packs_epi32(v.s[i], v.s[i]));
  }
}

inline __m128i clip32(__m128i v, __m128i lo, __m128i hi)
{
  return _mm_min_epi32(_mm_max_epi32(v, lo), hi);
}

// The segment's decisions and filter on the lanes; false when nothing changes.
inline bool filterLumaLanes(LumaLanes& v, const DeblockLumaParams& params)
{
  const __m128i& p3 = v.s[0];
  const __m128i& p2 = v.s[1];
  const __m128i& p1 = v.s[2];
  const __m128i& p0 = v.s[3];
  const __m128i& q0 = v.s[4];
  const __m128i& q1 = v.s[5];
  const __m128i& q2 = v.s[6];
  const __m128i& q3 = v.s[7];
  const int beta = params.beta;
  const int tc = params.tc;

  const __m128i dp = _mm_abs_epi32(_mm_add_epi32(_mm_sub_epi32(p2, _mm_slli_epi32(p1, 1)), p0));
  const __m128i dq = _mm_abs_epi32(_mm_add_epi32(_mm_sub_epi32(q2, _mm_slli_epi32(q1, 1)), q0));
  const int dp0 = _mm_cvtsi128_si32(dp);
  const int dp3 = _mm_extract_epi32(dp, 3);
  const int dq0 = _mm_cvtsi128_si32(dq);
  const int dq3 = _mm_extract_epi32(dq, 3);
  const int d0 = dp0 + dq0;
  const int d3 = dp3 + dq3;
  if (d0 + d3 >= beta)
  {
    return false;
  }
  const int sideThreshold = (beta + (beta >> 1)) >> 3;
  const bool filterP1 = dp0 + dp3 < sideThreshold;
  const bool filterQ1 = dq0 + dq3 < sideThreshold;
  const __m128i flat = _mm_add_epi32(_mm_abs_epi32(_mm_sub_epi32(p3, p0)), _mm_abs_epi32(_mm_sub_epi32(q0, q3)));
  const __m128i step = _mm_abs_epi32(_mm_sub_epi32(p0, q0));
  const int strongStep = (5 * tc + 1) >> 1;
  const bool strong = _mm_cvtsi128_si32(flat) < (beta >> 3) && 2 * d0 < (beta >> 2) &&
                      _mm_cvtsi128_si32(step) < strongStep && _mm_extract_epi32(flat, 3) < (beta >> 3) &&
                      2 * d3 < (beta >> 2) && _mm_extract_epi32(step, 3) < strongStep;

  __m128i np[3];
  __m128i nq[3];
  if (strong)
  {
    const __m128i tc2 = _mm_set1_epi32(2 * tc);
    // One side of the strong filter: s0..s3 on this side (s0 next to the edge), t0 and
    // t1 on the other; the mirror image serves the q side.
    const auto strongSide = [&](__m128i s3, __m128i s2, __m128i s1, __m128i s0, __m128i t0, __m128i t1,
                                __m128i out[3]) {
      const __m128i four = _mm_set1_epi32(4);
      const __m128i s0t0 = _mm_add_epi32(s0, t0);
      // (s2 + 2 s1 + 2 s0 + 2 t0 + t1 + 4) >> 3
      const __m128i n0 = _mm_srai_epi32(
        _mm_add_epi32(_mm_add_epi32(_mm_add_epi32(s2, t1), _mm_slli_epi32(_mm_add_epi32(s1, s0t0), 1)), four), 3);
      // (s2 + s1 + s0 + t0 + 2) >> 2
      const __m128i n1 = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_add_epi32(s2, s1), s0t0), _mm_set1_epi32(2)), 2);
      // (2 s3 + 3 s2 + s1 + s0 + t0 + 4) >> 3
      const __m128i n2 = _mm_srai_epi32(
        _mm_add_epi32(_mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(s3, 1), _mm_mullo_epi32(s2, _mm_set1_epi32(3))),
                                    _mm_add_epi32(s1, s0t0)),
                      four),
        3);
      out[0] = clip32(n0, _mm_sub_epi32(s0, tc2), _mm_add_epi32(s0, tc2));
      out[1] = clip32(n1, _mm_sub_epi32(s1, tc2), _mm_add_epi32(s1, tc2));
      out[2] = clip32(n2, _mm_sub_epi32(s2, tc2), _mm_add_epi32(s2, tc2));
    };
    strongSide(p3, p2, p1, p0, q0, q1, np);
    strongSide(q3, q2, q1, q0, p0, p1, nq);
  }
  else
  {
    const __m128i vtc = _mm_set1_epi32(tc);
    const __m128i vntc = _mm_set1_epi32(-tc);
    const __m128i lo = _mm_set1_epi32(params.clipMin);
    const __m128i hi = _mm_set1_epi32(params.clipMax);
    // (9 (q0 - p0) - 3 (q1 - p1) + 8) >> 4
    const __m128i dq0p0 = _mm_sub_epi32(q0, p0);
    const __m128i dq1p1 = _mm_sub_epi32(q1, p1);
    __m128i delta = _mm_srai_epi32(
      _mm_add_epi32(_mm_sub_epi32(_mm_add_epi32(_mm_slli_epi32(dq0p0, 3), dq0p0),
                                  _mm_add_epi32(_mm_slli_epi32(dq1p1, 1), dq1p1)),
                    _mm_set1_epi32(8)),
      4);
    // Lines whose |delta| reaches 10 tc keep their samples.
    const __m128i active = _mm_cmplt_epi32(_mm_abs_epi32(delta), _mm_set1_epi32(10 * tc));
    if (_mm_testz_si128(active, active))
    {
      return false;
    }
    delta = clip32(delta, vntc, vtc);
    np[0] = _mm_blendv_epi8(p0, clip32(_mm_add_epi32(p0, delta), lo, hi), active);
    nq[0] = _mm_blendv_epi8(q0, clip32(_mm_sub_epi32(q0, delta), lo, hi), active);
    const __m128i vtc2 = _mm_set1_epi32(tc >> 1);
    const __m128i vntc2 = _mm_set1_epi32(-(tc >> 1));
    const __m128i one = _mm_set1_epi32(1);
    np[1] = p1;
    nq[1] = q1;
    if (filterP1)
    {
      const __m128i avg = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(p2, p0), one), 1);
      const __m128i d1 = clip32(_mm_srai_epi32(_mm_add_epi32(_mm_sub_epi32(avg, p1), delta), 1), vntc2, vtc2);
      np[1] = _mm_blendv_epi8(p1, clip32(_mm_add_epi32(p1, d1), lo, hi), active);
    }
    if (filterQ1)
    {
      const __m128i avg = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(q2, q0), one), 1);
      const __m128i d1 = clip32(_mm_srai_epi32(_mm_sub_epi32(_mm_sub_epi32(avg, q1), delta), 1), vntc2, vtc2);
      nq[1] = _mm_blendv_epi8(q1, clip32(_mm_add_epi32(q1, d1), lo, hi), active);
    }
    np[2] = p2;
    nq[2] = q2;
  }
  if (!params.noFilterP)
  {
    v.s[3] = np[0];
    v.s[2] = np[1];
    v.s[1] = np[2];
  }
  if (!params.noFilterQ)
  {
    v.s[4] = nq[0];
    v.s[5] = nq[1];
    v.s[6] = nq[2];
  }
  return true;
}

void filterLumaSegmentVerSse41(Pel* src, int stride, const DeblockLumaParams& params)
{
  LumaLanes v;
  loadLumaVer(src, stride, v);
  if (filterLumaLanes(v, params))
  {
    storeLumaVer(src, stride, v);
  }
}

void filterLumaSegmentHorSse41(Pel* src, int stride, const DeblockLumaParams& params)
{
  LumaLanes v;
  loadLumaHor(src, stride, v);
  if (filterLumaLanes(v, params))
  {
    storeLumaHor(src, stride, v);
  }
}

// New p0 and q0 of eight chroma lines in 16-bit lanes.
inline void filterChromaLanes(__m128i p1, __m128i& p0, __m128i& q0, __m128i q1, const DeblockChromaParams& params)
{
  const __m128i delta = _mm_srai_epi16(
    _mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(_mm_sub_epi16(q0, p0), 2), _mm_sub_epi16(p1, q1)), _mm_set1_epi16(4)),
    3);
  const __m128i d = _mm_min_epi16(_mm_max_epi16(delta, _mm_set1_epi16(int16_t(-params.tc))),
                                  _mm_set1_epi16(int16_t(params.tc)));
  const __m128i lo = _mm_set1_epi16(params.clipMin);
  const __m128i hi = _mm_set1_epi16(params.clipMax);
  // Sums of at most 12-bit samples and a small tc stay within 16 bits.
  const __m128i np0 = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(p0, d), lo), hi);
  const __m128i nq0 = _mm_min_epi16(_mm_max_epi16(_mm_sub_epi16(q0, d), lo), hi);
  if (!params.noFilterP)
  {
    p0 = np0;
  }
  if (!params.noFilterQ)
  {
    q0 = nq0;
  }
}

void filterChromaLinesVerSse41(Pel* src, int stride, int numLines, const DeblockChromaParams& params)
{
  int k = 0;
  for (; k + 8 <= numLines; k += 8)
  {
    Pel* base = src + k * stride - 2;
    __m128i r[8];
    for (int i = 0; i < 8; i++)
    {
      r[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + i * stride));
    }
    // Rows of (p1, p0, q0, q1) to one vector per position.
    const __m128i a = _mm_unpacklo_epi16(r[0], r[1]);
    const __m128i b = _mm_unpacklo_epi16(r[2], r[3]);
    const __m128i c = _mm_unpacklo_epi16(r[4], r[5]);
    const __m128i d = _mm_unpacklo_epi16(r[6], r[7]);
    const __m128i ab0 = _mm_unpacklo_epi32(a, b);
    const __m128i ab1 = _mm_unpackhi_epi32(a, b);
    const __m128i cd0 = _mm_unpacklo_epi32(c, d);
    const __m128i cd1 = _mm_unpackhi_epi32(c, d);
    const __m128i p1 = _mm_unpacklo_epi64(ab0, cd0);
    __m128i p0 = _mm_unpackhi_epi64(ab0, cd0);
    __m128i q0 = _mm_unpacklo_epi64(ab1, cd1);
    const __m128i q1 = _mm_unpackhi_epi64(ab1, cd1);
    filterChromaLanes(p1, p0, q0, q1, params);
    // Only p0 and q0 change: store them as pairs of adjacent samples.
    const __m128i lo = _mm_unpacklo_epi16(p0, q0);
    const __m128i hi = _mm_unpackhi_epi16(p0, q0);
    alignas(16) int32_t pairs[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(pairs), lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(pairs + 4), hi);
    for (int i = 0; i < 8; i++)
    {
      std::memcpy(base + i * stride + 1, &pairs[i], sizeof(int32_t));
    }
  }
  if (k < numLines)
  {
    g_deblockingKernelsPlain.filterChromaLines[EDGE_DIR_VER](src + k * stride, stride, numLines - k, params);
  }
}

void filterChromaLinesHorSse41(Pel* src, int stride, int numLines, const DeblockChromaParams& params)
{
  int k = 0;
  for (; k + 8 <= numLines; k += 8)
  {
    Pel* base = src + k;
    const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base - 2 * stride));
    __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base - stride));
    __m128i q0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base));
    const __m128i q1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + stride));
    filterChromaLanes(p1, p0, q0, q1, params);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(base - stride), p0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(base), q0);
  }
  if (k + 4 <= numLines)
  {
    Pel* base = src + k;
    const __m128i p1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base - 2 * stride));
    __m128i p0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base - stride));
    __m128i q0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base));
    const __m128i q1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + stride));
    filterChromaLanes(p1, p0, q0, q1, params);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(base - stride), p0);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(base), q0);
    k += 4;
  }
  if (k < numLines)
  {
    g_deblockingKernelsPlain.filterChromaLines[EDGE_DIR_HOR](src + k, stride, numLines - k, params);
  }
}
}  // namespace

const DeblockingKernels g_deblockingKernelsSse41 = {
  { filterLumaSegmentVerSse41, filterLumaSegmentHorSse41 },
  { filterChromaLinesVerSse41, filterChromaLinesHorSse41 },
};
