// SSE4.1 form of the deblocking kernels: luma two segments (eight lines) a step, chroma
// eight lines a step (then four, and two across horizontal edges), both in 16-bit lanes
// (samples of at most 12 bits keep every sum within 16 bits). Each kernel matches its
// plain form in TComDeblockingKernels.cpp bit for bit.

#include "TLibCommon/TComDeblockingKernels.h"

#include "SampleSteps_sse41.h"

#include <algorithm>
#include <cstring>

#include <smmintrin.h>

namespace
{
// Two segments of an edge at once: eight lines in 16-bit lanes, lanes 0..3 the first
// segment, 4..7 the second. Samples of at most 12 bits keep every sum within 16 bits;
// the weighted difference of the normal filter is formed in 32 bits.
// Sample positions: 0..3 = p3, p2, p1, p0; 4..7 = q0, q1, q2, q3.
struct LumaLines
{
  __m128i s[8];
};

inline __m128i clip16(__m128i v, __m128i lo, __m128i hi)
{
  return _mm_min_epi16(_mm_max_epi16(v, lo), hi);
}

// 16-bit lanes: the first four from a, the last four from b.
inline __m128i halves(int a, int b)
{
  return _mm_setr_epi16(int16_t(a), int16_t(a), int16_t(a), int16_t(a), int16_t(b), int16_t(b), int16_t(b),
                        int16_t(b));
}

// Each lane gets the value of line 0 (lineOf0) or line 3 (lineOf3) of its segment.
inline __m128i lineOf0(__m128i v)
{
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x00), 0x00);
}
inline __m128i lineOf3(__m128i v)
{
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
}

// The decisions of each segment (from its lines 0 and 3), formed in every lane of the
// segment, and the filter on its lanes. segments: 1 or 2 (the lanes of a missing second
// segment stay off); false when no sample changes.
__attribute__((always_inline)) inline bool filterLumaLines(LumaLines& v, const DeblockLumaParams* params, int segments)
{
  const __m128i p3 = v.s[0], p2 = v.s[1], p1 = v.s[2], p0 = v.s[3];
  const __m128i q0 = v.s[4], q1 = v.s[5], q2 = v.s[6], q3 = v.s[7];
  const DeblockLumaParams& second = params[segments - 1];
  const int beta1 = segments == 2 ? second.beta : 0;
  const __m128i beta = halves(params[0].beta, beta1);
  // Second differences of at most 4 x 4095 each; sums of two lines saturate at 32767,
  // which no beta reaches, so every comparison keeps its outcome.
  const __m128i dp = _mm_abs_epi16(_mm_add_epi16(_mm_sub_epi16(p2, _mm_slli_epi16(p1, 1)), p0));
  const __m128i dq = _mm_abs_epi16(_mm_add_epi16(_mm_sub_epi16(q2, _mm_slli_epi16(q1, 1)), q0));
  const __m128i d = _mm_add_epi16(dp, dq);
  const __m128i d0 = lineOf0(d);
  const __m128i d3 = lineOf3(d);
  const __m128i on = _mm_cmpgt_epi16(beta, _mm_adds_epi16(d0, d3));
  if (_mm_testz_si128(on, on))
  {
    return false;
  }
  const __m128i sideThreshold = _mm_srai_epi16(_mm_add_epi16(beta, _mm_srai_epi16(beta, 1)), 3);
  const __m128i filterP1 = _mm_cmpgt_epi16(sideThreshold, _mm_adds_epi16(lineOf0(dp), lineOf3(dp)));
  const __m128i filterQ1 = _mm_cmpgt_epi16(sideThreshold, _mm_adds_epi16(lineOf0(dq), lineOf3(dq)));
  const __m128i vtc = halves(params[0].tc, second.tc);
  const __m128i flat = _mm_add_epi16(_mm_abs_epi16(_mm_sub_epi16(p3, p0)), _mm_abs_epi16(_mm_sub_epi16(q0, q3)));
  const __m128i step = _mm_abs_epi16(_mm_sub_epi16(p0, q0));
  const __m128i beta3 = _mm_srai_epi16(beta, 3);
  const __m128i beta2 = _mm_srai_epi16(beta, 2);
  const __m128i strongStep = _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(vtc, _mm_set1_epi16(5)), _mm_set1_epi16(1)), 1);
  // Per line: |p3 - p0| + |q0 - q3| < beta / 8, 2 d < beta / 4 and |p0 - q0| < (5 tc + 1) / 2.
  const __m128i strongLine = _mm_and_si128(
    _mm_and_si128(_mm_cmpgt_epi16(beta3, flat), _mm_cmpgt_epi16(beta2, _mm_adds_epi16(d, d))),
    _mm_cmpgt_epi16(strongStep, step));
  const __m128i strong = _mm_and_si128(lineOf0(strongLine), lineOf3(strongLine));
  const __m128i strongMask = _mm_and_si128(on, strong);
  const __m128i normalOn = _mm_andnot_si128(strong, on);
  const __m128i keepP = halves(params[0].noFilterP ? -1 : 0, second.noFilterP ? -1 : 0);
  const __m128i keepQ = halves(params[0].noFilterQ ? -1 : 0, second.noFilterQ ? -1 : 0);

  __m128i np[3] = { p0, p1, p2 };
  __m128i nq[3] = { q0, q1, q2 };
  if (!_mm_testz_si128(strongMask, strongMask))
  {
    const __m128i tc2 = _mm_slli_epi16(vtc, 1);
    const auto strongSide = [&](__m128i s3, __m128i s2, __m128i s1, __m128i s0, __m128i t0, __m128i t1,
                                __m128i out[3]) {
      const __m128i four = _mm_set1_epi16(4);
      const __m128i s0t0 = _mm_add_epi16(s0, t0);
      // (s2 + 2 s1 + 2 s0 + 2 t0 + t1 + 4) >> 3
      const __m128i n0 = _mm_srai_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(s2, t1), _mm_slli_epi16(_mm_add_epi16(s1, s0t0), 1)), four), 3);
      // (s2 + s1 + s0 + t0 + 2) >> 2
      const __m128i n1 = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(_mm_add_epi16(s2, s1), s0t0), _mm_set1_epi16(2)), 2);
      // (2 s3 + 3 s2 + s1 + s0 + t0 + 4) >> 3
      const __m128i n2 = _mm_srai_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(s3, 1), _mm_mullo_epi16(s2, _mm_set1_epi16(3))),
                                    _mm_add_epi16(s1, s0t0)),
                      four),
        3);
      const __m128i m[3] = { clip16(n0, _mm_sub_epi16(s0, tc2), _mm_add_epi16(s0, tc2)),
                             clip16(n1, _mm_sub_epi16(s1, tc2), _mm_add_epi16(s1, tc2)),
                             clip16(n2, _mm_sub_epi16(s2, tc2), _mm_add_epi16(s2, tc2)) };
      for (int i = 0; i < 3; i++)
      {
        out[i] = _mm_blendv_epi8(out[i], m[i], strongMask);
      }
    };
    strongSide(p3, p2, p1, p0, q0, q1, np);
    strongSide(q3, q2, q1, q0, p0, p1, nq);
  }
  if (!_mm_testz_si128(normalOn, normalOn))
  {
    // 9 (q0 - p0) - 3 (q1 - p1) in 32 bits from interleaved differences.
    const __m128i d0 = _mm_sub_epi16(q0, p0);
    const __m128i d1 = _mm_sub_epi16(q1, p1);
    const __m128i weights = _mm_setr_epi16(9, -3, 9, -3, 9, -3, 9, -3);
    const __m128i eight = _mm_set1_epi32(8);
    const __m128i lo = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(d0, d1), weights), eight), 4);
    const __m128i hi = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(d0, d1), weights), eight), 4);
    __m128i delta = _mm_packs_epi32(lo, hi);
    // Lines whose |delta| reaches 10 tc keep their samples.
    const __m128i active =
      _mm_and_si128(normalOn, _mm_cmpgt_epi16(_mm_mullo_epi16(vtc, _mm_set1_epi16(10)), _mm_abs_epi16(delta)));
    if (!_mm_testz_si128(active, active))
    {
      const __m128i clipLo = halves(params[0].clipMin, second.clipMin);
      const __m128i clipHi = halves(params[0].clipMax, second.clipMax);
      delta = clip16(delta, _mm_sub_epi16(_mm_setzero_si128(), vtc), vtc);
      np[0] = _mm_blendv_epi8(np[0], clip16(_mm_add_epi16(p0, delta), clipLo, clipHi), active);
      nq[0] = _mm_blendv_epi8(nq[0], clip16(_mm_sub_epi16(q0, delta), clipLo, clipHi), active);
      const __m128i vtc2 = _mm_srai_epi16(vtc, 1);
      const __m128i vntc2 = _mm_sub_epi16(_mm_setzero_si128(), vtc2);
      const __m128i one = _mm_set1_epi16(1);
      const __m128i activeP1 = _mm_and_si128(active, filterP1);
      const __m128i activeQ1 = _mm_and_si128(active, filterQ1);
      if (!_mm_testz_si128(activeP1, activeP1))
      {
        const __m128i avg = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(p2, p0), one), 1);
        const __m128i d = clip16(_mm_srai_epi16(_mm_add_epi16(_mm_sub_epi16(avg, p1), delta), 1), vntc2, vtc2);
        np[1] = _mm_blendv_epi8(np[1], clip16(_mm_add_epi16(p1, d), clipLo, clipHi), activeP1);
      }
      if (!_mm_testz_si128(activeQ1, activeQ1))
      {
        const __m128i avg = _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(q2, q0), one), 1);
        const __m128i d = clip16(_mm_srai_epi16(_mm_sub_epi16(_mm_sub_epi16(avg, q1), delta), 1), vntc2, vtc2);
        nq[1] = _mm_blendv_epi8(nq[1], clip16(_mm_add_epi16(q1, d), clipLo, clipHi), activeQ1);
      }
    }
  }
  for (int i = 0; i < 3; i++)
  {
    v.s[3 - i] = _mm_blendv_epi8(np[i], v.s[3 - i], keepP);
    v.s[4 + i] = _mm_blendv_epi8(nq[i], v.s[4 + i], keepQ);
  }
  return true;
}

void filterLumaEdgeVerSse41(Pel* src, int stride, int numSegments, const DeblockLumaParams* params)
{
  for (int i = 0; i < numSegments; i += 2)
  {
    const int segments = std::min(2, numSegments - i);
    const int rows = 4 * segments;
    Pel* base = src + 4 * i * stride - 4;
    // Rows of eight samples (p3 .. q3) to one vector per position, and back.
    LumaLines v;
    for (int k = 0; k < 8; k++)
    {
      v.s[k] = k < rows ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + k * stride)) : _mm_setzero_si128();
    }
    sse41::transpose8x8(v.s);
    if (!filterLumaLines(v, params + i, segments))
    {
      continue;
    }
    sse41::transpose8x8(v.s);
    for (int k = 0; k < rows; k++)
    {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(base + k * stride), v.s[k]);
    }
  }
}

void filterLumaEdgeHorSse41(Pel* src, int stride, int numSegments, const DeblockLumaParams* params)
{
  for (int i = 0; i < numSegments; i += 2)
  {
    const int segments = std::min(2, numSegments - i);
    Pel* base = src + 4 * i;
    LumaLines v;
    for (int k = 0; k < 8; k++)
    {
      const Pel* row = base + (k - 4) * stride;
      v.s[k] = segments == 2 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(row))
                             : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row));
    }
    if (!filterLumaLines(v, params + i, segments))
    {
      continue;
    }
    // p3 and q3 never change.
    for (int k = 1; k < 7; k++)
    {
      Pel* row = base + (k - 4) * stride;
      if (segments == 2)
      {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row), v.s[k]);
      }
      else
      {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row), v.s[k]);
      }
    }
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
  if (k + 4 <= numLines)
  {
    // Four rows of (p1, p0, q0, q1): the low halves hold the lanes of the four lines.
    Pel* base = src + k * stride - 2;
    __m128i r[4];
    for (int i = 0; i < 4; i++)
    {
      r[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + i * stride));
    }
    const __m128i a = _mm_unpacklo_epi16(r[0], r[1]);
    const __m128i b = _mm_unpacklo_epi16(r[2], r[3]);
    const __m128i p1p0 = _mm_unpacklo_epi32(a, b);
    const __m128i q0q1 = _mm_unpackhi_epi32(a, b);
    __m128i p0 = _mm_unpackhi_epi64(p1p0, p1p0);
    __m128i q0 = q0q1;
    filterChromaLanes(p1p0, p0, q0, _mm_unpackhi_epi64(q0q1, q0q1), params);
    alignas(16) int32_t pairs[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(pairs), _mm_unpacklo_epi16(p0, q0));
    for (int i = 0; i < 4; i++)
    {
      std::memcpy(base + i * stride + 1, &pairs[i], sizeof(int32_t));
    }
    k += 4;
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
  if (k + 2 <= numLines)
  {
    Pel* base = src + k;
    const __m128i p1 = sse41::loadSamples<2>(base - 2 * stride);
    __m128i p0 = sse41::loadSamples<2>(base - stride);
    __m128i q0 = sse41::loadSamples<2>(base);
    const __m128i q1 = sse41::loadSamples<2>(base + stride);
    filterChromaLanes(p1, p0, q0, q1, params);
    sse41::storeSamples<2>(base - stride, p0);
    sse41::storeSamples<2>(base, q0);
    k += 2;
  }
  if (k < numLines)
  {
    g_deblockingKernelsPlain.filterChromaLines[EDGE_DIR_HOR](src + k, stride, numLines - k, params);
  }
}
}  // namespace

const DeblockingKernels g_deblockingKernelsSse41 = {
  { filterLumaEdgeVerSse41, filterLumaEdgeHorSse41 },
  { filterChromaLinesVerSse41, filterChromaLinesHorSse41 },
};
