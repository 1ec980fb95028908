// AVX2 form of the deblocking kernels: the SSE4.1 method on sixteen 16-bit lanes, so luma
// takes four segments (sixteen lines) a step and chroma across a horizontal edge sixteen
// lines a step. Across a vertical luma edge the rows k and k + 8 share a vector (low and
// high 128-bit halves), so the in-lane unpacks of AVX2 transpose both halves at once and
// no lane crossing is needed; across a horizontal edge a row of sixteen samples is one
// vector. The lines beyond the last full step go to the SSE4.1 form. Chroma across a
// vertical edge keeps its SSE4.1 form: its four samples a line are gathered and scattered
// row by row, which wider vectors do not make cheaper (it ran slower in AVX2). Samples of
// at most 12 bits keep every sum within 16 bits; the weighted difference of the normal
// filter is formed in 32 bits. Each kernel matches its plain form in
// TComDeblockingKernels.cpp bit for bit.
//
// The project's headers come first and the AVX2 target applies to this file's own
// functions only, so that no inline function of a header is compiled with AVX2.

#include <immintrin.h>

#include "TLibCommon/TComDeblockingKernels.h"

#pragma GCC push_options
#pragma GCC target("avx2")

#include "SampleSteps_avx2.h"

namespace
{
#define VEX_INLINE inline __attribute__((always_inline))

const int kSegmentsPerStep = 4;
const int kLinesPerStep = 16;

// Sample positions: 0..3 = p3, p2, p1, p0; 4..7 = q0, q1, q2, q3. 16-bit lane l belongs to
// segment l / 4 of the step.
struct LumaLines
{
  __m256i s[8];
};

VEX_INLINE __m256i clip16(__m256i v, __m256i lo, __m256i hi)
{
  return _mm256_min_epi16(_mm256_max_epi16(v, lo), hi);
}

// Lanes 4j .. 4j + 3 hold v[j].
VEX_INLINE __m256i perSegment(const int v[kSegmentsPerStep])
{
  return _mm256_setr_epi16(int16_t(v[0]), int16_t(v[0]), int16_t(v[0]), int16_t(v[0]), int16_t(v[1]), int16_t(v[1]),
                           int16_t(v[1]), int16_t(v[1]), int16_t(v[2]), int16_t(v[2]), int16_t(v[2]), int16_t(v[2]),
                           int16_t(v[3]), int16_t(v[3]), int16_t(v[3]), int16_t(v[3]));
}

// Each lane gets the value of line 0 (lineOf0) or line 3 (lineOf3) of its segment.
VEX_INLINE __m256i lineOf0(__m256i v)
{
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0x00), 0x00);
}
VEX_INLINE __m256i lineOf3(__m256i v)
{
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF);
}

VEX_INLINE bool any(__m256i mask)
{
  return !_mm256_testz_si256(mask, mask);
}

// The decisions of each of the four segments (from its lines 0 and 3), formed in every
// lane of the segment, and the filter on its lanes; false when no sample changes.
VEX_INLINE bool filterLumaLines(LumaLines& v, const DeblockLumaParams* params)
{
  const __m256i p3 = v.s[0], p2 = v.s[1], p1 = v.s[2], p0 = v.s[3];
  const __m256i q0 = v.s[4], q1 = v.s[5], q2 = v.s[6], q3 = v.s[7];
  int betaOf[kSegmentsPerStep], tcOf[kSegmentsPerStep], keepPOf[kSegmentsPerStep], keepQOf[kSegmentsPerStep];
  int clipMinOf[kSegmentsPerStep], clipMaxOf[kSegmentsPerStep];
  for (int j = 0; j < kSegmentsPerStep; j++)
  {
    betaOf[j] = params[j].beta;
    tcOf[j] = params[j].tc;
    keepPOf[j] = params[j].noFilterP ? -1 : 0;
    keepQOf[j] = params[j].noFilterQ ? -1 : 0;
    clipMinOf[j] = params[j].clipMin;
    clipMaxOf[j] = params[j].clipMax;
  }
  const __m256i beta = perSegment(betaOf);
  // Second differences of at most 4 x 4095 each; sums of two lines saturate at 32767,
  // which no beta reaches, so every comparison keeps its outcome.
  const __m256i dp = _mm256_abs_epi16(_mm256_add_epi16(_mm256_sub_epi16(p2, _mm256_slli_epi16(p1, 1)), p0));
  const __m256i dq = _mm256_abs_epi16(_mm256_add_epi16(_mm256_sub_epi16(q2, _mm256_slli_epi16(q1, 1)), q0));
  const __m256i d = _mm256_add_epi16(dp, dq);
  const __m256i on = _mm256_cmpgt_epi16(beta, _mm256_adds_epi16(lineOf0(d), lineOf3(d)));
  if (!any(on))
  {
    return false;
  }
  const __m256i sideThreshold = _mm256_srai_epi16(_mm256_add_epi16(beta, _mm256_srai_epi16(beta, 1)), 3);
  const __m256i filterP1 = _mm256_cmpgt_epi16(sideThreshold, _mm256_adds_epi16(lineOf0(dp), lineOf3(dp)));
  const __m256i filterQ1 = _mm256_cmpgt_epi16(sideThreshold, _mm256_adds_epi16(lineOf0(dq), lineOf3(dq)));
  const __m256i vtc = perSegment(tcOf);
  const __m256i flat =
    _mm256_add_epi16(_mm256_abs_epi16(_mm256_sub_epi16(p3, p0)), _mm256_abs_epi16(_mm256_sub_epi16(q0, q3)));
  const __m256i step = _mm256_abs_epi16(_mm256_sub_epi16(p0, q0));
  const __m256i strongStep =
    _mm256_srai_epi16(_mm256_add_epi16(_mm256_mullo_epi16(vtc, _mm256_set1_epi16(5)), _mm256_set1_epi16(1)), 1);
  // Per line: |p3 - p0| + |q0 - q3| < beta / 8, 2 d < beta / 4 and |p0 - q0| < (5 tc + 1) / 2.
  const __m256i strongLine =
    _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi16(_mm256_srai_epi16(beta, 3), flat),
                                      _mm256_cmpgt_epi16(_mm256_srai_epi16(beta, 2), _mm256_adds_epi16(d, d))),
                     _mm256_cmpgt_epi16(strongStep, step));
  const __m256i strong = _mm256_and_si256(lineOf0(strongLine), lineOf3(strongLine));
  const __m256i strongMask = _mm256_and_si256(on, strong);
  const __m256i normalOn = _mm256_andnot_si256(strong, on);

  __m256i np[3] = { p0, p1, p2 };
  __m256i nq[3] = { q0, q1, q2 };
  if (any(strongMask))
  {
    const __m256i tc2 = _mm256_slli_epi16(vtc, 1);
    const auto strongSide = [&](__m256i s3, __m256i s2, __m256i s1, __m256i s0, __m256i t0, __m256i t1,
                                __m256i out[3]) {
      const __m256i four = _mm256_set1_epi16(4);
      const __m256i s0t0 = _mm256_add_epi16(s0, t0);
      // (s2 + 2 s1 + 2 s0 + 2 t0 + t1 + 4) >> 3
      const __m256i n0 = _mm256_srai_epi16(
        _mm256_add_epi16(_mm256_add_epi16(_mm256_add_epi16(s2, t1), _mm256_slli_epi16(_mm256_add_epi16(s1, s0t0), 1)),
                         four),
        3);
      // (s2 + s1 + s0 + t0 + 2) >> 2
      const __m256i n1 =
        _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(_mm256_add_epi16(s2, s1), s0t0), _mm256_set1_epi16(2)), 2);
      // (2 s3 + 3 s2 + s1 + s0 + t0 + 4) >> 3
      const __m256i n2 = _mm256_srai_epi16(
        _mm256_add_epi16(
          _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(s3, 1), _mm256_mullo_epi16(s2, _mm256_set1_epi16(3))),
                           _mm256_add_epi16(s1, s0t0)),
          four),
        3);
      const __m256i m[3] = { clip16(n0, _mm256_sub_epi16(s0, tc2), _mm256_add_epi16(s0, tc2)),
                             clip16(n1, _mm256_sub_epi16(s1, tc2), _mm256_add_epi16(s1, tc2)),
                             clip16(n2, _mm256_sub_epi16(s2, tc2), _mm256_add_epi16(s2, tc2)) };
      for (int i = 0; i < 3; i++)
      {
        out[i] = _mm256_blendv_epi8(out[i], m[i], strongMask);
      }
    };
    strongSide(p3, p2, p1, p0, q0, q1, np);
    strongSide(q3, q2, q1, q0, p0, p1, nq);
  }
  if (any(normalOn))
  {
    // 9 (q0 - p0) - 3 (q1 - p1) in 32 bits from interleaved differences (in-lane unpacks,
    // undone by the in-lane pack).
    const __m256i d0 = _mm256_sub_epi16(q0, p0);
    const __m256i d1 = _mm256_sub_epi16(q1, p1);
    const __m256i weights = _mm256_setr_epi16(9, -3, 9, -3, 9, -3, 9, -3, 9, -3, 9, -3, 9, -3, 9, -3);
    const __m256i eight = _mm256_set1_epi32(8);
    const __m256i lo =
      _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(d0, d1), weights), eight), 4);
    const __m256i hi =
      _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(d0, d1), weights), eight), 4);
    __m256i delta = _mm256_packs_epi32(lo, hi);
    // Lines whose |delta| reaches 10 tc keep their samples.
    const __m256i active = _mm256_and_si256(
      normalOn, _mm256_cmpgt_epi16(_mm256_mullo_epi16(vtc, _mm256_set1_epi16(10)), _mm256_abs_epi16(delta)));
    if (any(active))
    {
      const __m256i clipLo = perSegment(clipMinOf);
      const __m256i clipHi = perSegment(clipMaxOf);
      delta = clip16(delta, _mm256_sub_epi16(_mm256_setzero_si256(), vtc), vtc);
      np[0] = _mm256_blendv_epi8(np[0], clip16(_mm256_add_epi16(p0, delta), clipLo, clipHi), active);
      nq[0] = _mm256_blendv_epi8(nq[0], clip16(_mm256_sub_epi16(q0, delta), clipLo, clipHi), active);
      const __m256i vtc2 = _mm256_srai_epi16(vtc, 1);
      const __m256i vntc2 = _mm256_sub_epi16(_mm256_setzero_si256(), vtc2);
      const __m256i one = _mm256_set1_epi16(1);
      const __m256i activeP1 = _mm256_and_si256(active, filterP1);
      const __m256i activeQ1 = _mm256_and_si256(active, filterQ1);
      if (any(activeP1))
      {
        const __m256i avg = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(p2, p0), one), 1);
        const __m256i dd =
          clip16(_mm256_srai_epi16(_mm256_add_epi16(_mm256_sub_epi16(avg, p1), delta), 1), vntc2, vtc2);
        np[1] = _mm256_blendv_epi8(np[1], clip16(_mm256_add_epi16(p1, dd), clipLo, clipHi), activeP1);
      }
      if (any(activeQ1))
      {
        const __m256i avg = _mm256_srai_epi16(_mm256_add_epi16(_mm256_add_epi16(q2, q0), one), 1);
        const __m256i dd =
          clip16(_mm256_srai_epi16(_mm256_sub_epi16(_mm256_sub_epi16(avg, q1), delta), 1), vntc2, vtc2);
        nq[1] = _mm256_blendv_epi8(nq[1], clip16(_mm256_add_epi16(q1, dd), clipLo, clipHi), activeQ1);
      }
    }
  }
  const __m256i keepP = perSegment(keepPOf);
  const __m256i keepQ = perSegment(keepQOf);
  for (int i = 0; i < 3; i++)
  {
    v.s[3 - i] = _mm256_blendv_epi8(np[i], v.s[3 - i], keepP);
    v.s[4 + i] = _mm256_blendv_epi8(nq[i], v.s[4 + i], keepQ);
  }
  return true;
}

VEX_INLINE __m128i load128(const Pel* p)
{
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
VEX_INLINE __m256i load256(const Pel* p)
{
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
VEX_INLINE void store256(Pel* p, __m256i v)
{
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
// Two 128-bit rows in the low and high halves.
VEX_INLINE __m256i pairOfRows(__m128i low, __m128i high)
{
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// The whole steps of the edge (numSegments a multiple of four); kept apart so that
// short edges reach the SSE4.1 form without this function's set-up.
__attribute__((noinline)) void filterLumaEdgeVerSteps(Pel* src, int stride, int numSegments,
                                                       const DeblockLumaParams* params)
{
  for (int i = 0; i < numSegments; i += kSegmentsPerStep)
  {
    // Rows of eight samples (p3 .. q3): row k in the low half, row k + 8 in the high half.
    Pel* base = src + 4 * i * stride - 4;
    LumaLines v;
    for (int k = 0; k < 8; k++)
    {
      v.s[k] = pairOfRows(load128(base + k * stride), load128(base + (k + 8) * stride));
    }
    avx2::transpose8x8Lanes(v.s);
    if (!filterLumaLines(v, params + i))
    {
      continue;
    }
    avx2::transpose8x8Lanes(v.s);
    for (int k = 0; k < 8; k++)
    {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(base + k * stride), _mm256_castsi256_si128(v.s[k]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(base + (k + 8) * stride), _mm256_extracti128_si256(v.s[k], 1));
    }
  }
}

void filterLumaEdgeVerAvx2(Pel* src, int stride, int numSegments, const DeblockLumaParams* params)
{
  const int done = numSegments & ~(kSegmentsPerStep - 1);
  if (done > 0)
  {
    filterLumaEdgeVerSteps(src, stride, done, params);
  }
  if (done < numSegments)
  {
    g_deblockingKernelsSse41.filterLumaEdge[EDGE_DIR_VER](src + 4 * done * stride, stride, numSegments - done,
                                                          params + done);
  }
}

// The whole steps of the edge (numSegments a multiple of four); kept apart so that
// short edges reach the SSE4.1 form without this function's set-up.
__attribute__((noinline)) void filterLumaEdgeHorSteps(Pel* src, int stride, int numSegments,
                                                       const DeblockLumaParams* params)
{
  for (int i = 0; i < numSegments; i += kSegmentsPerStep)
  {
    Pel* base = src + 4 * i;
    LumaLines v;
    for (int k = 0; k < 8; k++)
    {
      v.s[k] = load256(base + (k - 4) * stride);
    }
    if (!filterLumaLines(v, params + i))
    {
      continue;
    }
    // p3 and q3 never change.
    for (int k = 1; k < 7; k++)
    {
      store256(base + (k - 4) * stride, v.s[k]);
    }
  }
}

void filterLumaEdgeHorAvx2(Pel* src, int stride, int numSegments, const DeblockLumaParams* params)
{
  const int done = numSegments & ~(kSegmentsPerStep - 1);
  if (done > 0)
  {
    filterLumaEdgeHorSteps(src, stride, done, params);
  }
  if (done < numSegments)
  {
    g_deblockingKernelsSse41.filterLumaEdge[EDGE_DIR_HOR](src + 4 * done, stride, numSegments - done, params + done);
  }
}

// New p0 and q0 of sixteen chroma lines (columns across a horizontal edge) in 16-bit lanes.
VEX_INLINE void filterChromaLanes(__m256i p1, __m256i& p0, __m256i& q0, __m256i q1, const DeblockChromaParams& params)
{
  const __m256i delta = _mm256_srai_epi16(
    _mm256_add_epi16(_mm256_add_epi16(_mm256_slli_epi16(_mm256_sub_epi16(q0, p0), 2), _mm256_sub_epi16(p1, q1)),
                     _mm256_set1_epi16(4)),
    3);
  const __m256i d = clip16(delta, _mm256_set1_epi16(int16_t(-params.tc)), _mm256_set1_epi16(int16_t(params.tc)));
  const __m256i lo = _mm256_set1_epi16(params.clipMin);
  const __m256i hi = _mm256_set1_epi16(params.clipMax);
  // Sums of at most 12-bit samples and a small tc stay within 16 bits.
  const __m256i np0 = clip16(_mm256_add_epi16(p0, d), lo, hi);
  const __m256i nq0 = clip16(_mm256_sub_epi16(q0, d), lo, hi);
  if (!params.noFilterP)
  {
    p0 = np0;
  }
  if (!params.noFilterQ)
  {
    q0 = nq0;
  }
}

// The whole steps of the run (numLines a multiple of 16), apart for the reason above.
__attribute__((noinline)) void filterChromaLinesHorSteps(Pel* src, int stride, int numLines,
                                                          const DeblockChromaParams& params)
{
  for (int k = 0; k < numLines; k += kLinesPerStep)
  {
    Pel* base = src + k;
    const __m256i p1 = load256(base - 2 * stride);
    __m256i p0 = load256(base - stride);
    __m256i q0 = load256(base);
    const __m256i q1 = load256(base + stride);
    filterChromaLanes(p1, p0, q0, q1, params);
    store256(base - stride, p0);
    store256(base, q0);
  }
}

void filterChromaLinesHorAvx2(Pel* src, int stride, int numLines, const DeblockChromaParams& params)
{
  const int done = numLines & ~(kLinesPerStep - 1);
  if (done > 0)
  {
    filterChromaLinesHorSteps(src, stride, done, params);
  }
  if (done < numLines)
  {
    g_deblockingKernelsSse41.filterChromaLines[EDGE_DIR_HOR](src + done, stride, numLines - done, params);
  }
}
}  // namespace

void overlayDeblockingKernelsAvx2(DeblockingKernels& k)
{
  k.filterLumaEdge[EDGE_DIR_VER] = filterLumaEdgeVerAvx2;
  k.filterLumaEdge[EDGE_DIR_HOR] = filterLumaEdgeHorAvx2;
  k.filterChromaLines[EDGE_DIR_HOR] = filterChromaLinesHorAvx2;
}

#pragma GCC pop_options
