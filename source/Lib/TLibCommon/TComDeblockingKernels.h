#pragma once
// Sample kernels of the deblocking filter: the decisions and filtering of one four-line
// segment of a luma edge, and the filtering of a run of chroma edge lines, one kernel
// per edge direction. Free functions over pointer + stride (strides in samples),
// gathered in a DeblockingKernels table per instruction-set form (plain in
// TComDeblockingKernels.cpp, SSE4.1 in x86/TComDeblockingKernels_sse41.cpp, AVX2 in
// x86/TComDeblockingKernels_avx2.cpp); the plain form is the reference every other form
// matches bit for bit.
//
// A line crosses the edge: p0..p3 are the samples before it (p0 next to it), q0..q3
// the samples after it. src points at q0 of the first line. For a vertical edge
// (EDGE_DIR_VER) a line is a row and the lines follow each other down the plane; for a
// horizontal edge (EDGE_DIR_HOR) a line is a column and the lines follow each other to
// the right. Filtering is in place.

#include <cstdlib>

#include "CommonDef.h"

enum DeblockEdgeDir
{
  EDGE_DIR_VER = 0,  // vertical edge: filtering across sample columns
  EDGE_DIR_HOR = 1,  // horizontal edge: filtering across sample rows
  NUM_EDGE_DIR = 2
};

// Settings of one luma segment. tc and beta are already scaled to the bit depth; beta 0
// leaves the segment alone (a unit of strength 0).
struct DeblockLumaParams
{
  int tc;
  int beta;
  bool noFilterP;  // PCM or lossless side: its samples stay as they are
  bool noFilterQ;
  Pel clipMin;     // bounds of the normal filter's results (the strong filter is not clipped)
  Pel clipMax;
};

// Settings of a run of chroma lines that share one tc.
struct DeblockChromaParams
{
  int tc;
  bool noFilterP;
  bool noFilterQ;
  Pel clipMin;
  Pel clipMax;
};

struct DeblockingKernels
{
  // numSegments consecutive luma segments of four lines along one edge, segment i with
  // params[i]: per segment the on/off, strong and side decisions from its lines 0 and
  // 3, then the filter on each of its lines.
  void (*filterLumaEdge[NUM_EDGE_DIR])(Pel* src, int stride, int numSegments, const DeblockLumaParams* params);
  // numLines chroma lines (at least 1), each filtered on p0 and q0 only.
  void (*filterChromaLines[NUM_EDGE_DIR])(Pel* src, int stride, int numLines, const DeblockChromaParams& params);
};

// ---- per-line formulas, shared by every form's scalar path ----

// |p2 - 2 p1 + p0|: the second difference on one side.
inline int deblockSecondDiff(int s2, int s1, int s0)
{
  return std::abs(s2 - 2 * s1 + s0);
}

inline bool deblockUseStrongFilter(int p3, int p0, int q0, int q3, int d2, int beta, int tc)
{
  return std::abs(p3 - p0) + std::abs(q0 - q3) < (beta >> 3) && d2 < (beta >> 2) &&
         std::abs(p0 - q0) < ((5 * tc + 1) >> 1);
}

// The segment-level decisions from the samples of lines 0 and 3: false when the segment
// is left alone.
struct DeblockLumaDecision
{
  bool strong;
  bool filterP1;
  bool filterQ1;
};

// p[k][i]: p_i of line k (k = 0 or 3 only), likewise q.
inline bool deblockLumaDecide(const int p0l[4], const int q0l[4], const int p3l[4], const int q3l[4], int beta,
                              int tc, DeblockLumaDecision& out)
{
  const int dp0 = deblockSecondDiff(p0l[2], p0l[1], p0l[0]);
  const int dq0 = deblockSecondDiff(q0l[2], q0l[1], q0l[0]);
  const int dp3 = deblockSecondDiff(p3l[2], p3l[1], p3l[0]);
  const int dq3 = deblockSecondDiff(q3l[2], q3l[1], q3l[0]);
  const int d0 = dp0 + dq0;
  const int d3 = dp3 + dq3;
  if (d0 + d3 >= beta)
  {
    return false;
  }
  const int sideThreshold = (beta + (beta >> 1)) >> 3;
  out.filterP1 = dp0 + dp3 < sideThreshold;
  out.filterQ1 = dq0 + dq3 < sideThreshold;
  out.strong = deblockUseStrongFilter(p0l[3], p0l[0], q0l[0], q0l[3], 2 * d0, beta, tc) &&
               deblockUseStrongFilter(p3l[3], p3l[0], q3l[0], q3l[3], 2 * d3, beta, tc);
  return true;
}

// Filters one luma line in place: p[i] = p_i, q[i] = q_i (i = 0..3).
inline void deblockLumaLine(int p[4], int q[4], const DeblockLumaDecision& d, const DeblockLumaParams& params)
{
  const int tc = params.tc;
  int np[3] = { p[0], p[1], p[2] };
  int nq[3] = { q[0], q[1], q[2] };
  if (d.strong)
  {
    np[0] = Clip3(p[0] - 2 * tc, p[0] + 2 * tc, (p[2] + 2 * p[1] + 2 * p[0] + 2 * q[0] + q[1] + 4) >> 3);
    np[1] = Clip3(p[1] - 2 * tc, p[1] + 2 * tc, (p[2] + p[1] + p[0] + q[0] + 2) >> 2);
    np[2] = Clip3(p[2] - 2 * tc, p[2] + 2 * tc, (2 * p[3] + 3 * p[2] + p[1] + p[0] + q[0] + 4) >> 3);
    nq[0] = Clip3(q[0] - 2 * tc, q[0] + 2 * tc, (p[1] + 2 * p[0] + 2 * q[0] + 2 * q[1] + q[2] + 4) >> 3);
    nq[1] = Clip3(q[1] - 2 * tc, q[1] + 2 * tc, (p[0] + q[0] + q[1] + q[2] + 2) >> 2);
    nq[2] = Clip3(q[2] - 2 * tc, q[2] + 2 * tc, (p[0] + q[0] + q[1] + 3 * q[2] + 2 * q[3] + 4) >> 3);
  }
  else
  {
    int delta = (9 * (q[0] - p[0]) - 3 * (q[1] - p[1]) + 8) >> 4;
    if (std::abs(delta) >= tc * 10)
    {
      return;
    }
    delta = Clip3(-tc, tc, delta);
    const int lo = params.clipMin;
    const int hi = params.clipMax;
    np[0] = Clip3(lo, hi, p[0] + delta);
    nq[0] = Clip3(lo, hi, q[0] - delta);
    const int tc2 = tc >> 1;
    if (d.filterP1)
    {
      np[1] = Clip3(lo, hi, p[1] + Clip3(-tc2, tc2, (((p[2] + p[0] + 1) >> 1) - p[1] + delta) >> 1));
    }
    if (d.filterQ1)
    {
      nq[1] = Clip3(lo, hi, q[1] + Clip3(-tc2, tc2, (((q[2] + q[0] + 1) >> 1) - q[1] - delta) >> 1));
    }
  }
  for (int i = 0; i < 3; i++)
  {
    if (!params.noFilterP)
    {
      p[i] = np[i];
    }
    if (!params.noFilterQ)
    {
      q[i] = nq[i];
    }
  }
}

// Filters one chroma line in place (p0, q0 change).
inline void deblockChromaLine(int p1, int& p0, int& q0, int q1, const DeblockChromaParams& params)
{
  const int delta = Clip3(-params.tc, params.tc, (4 * (q0 - p0) + p1 - q1 + 4) >> 3);
  const int np0 = Clip3<int>(params.clipMin, params.clipMax, p0 + delta);
  const int nq0 = Clip3<int>(params.clipMin, params.clipMax, q0 - delta);
  if (!params.noFilterP)
  {
    p0 = np0;
  }
  if (!params.noFilterQ)
  {
    q0 = nq0;
  }
}

extern const DeblockingKernels g_deblockingKernelsPlain;
extern const DeblockingKernels g_deblockingKernelsSse41;
// The AVX2 table is the SSE4.1 table with the AVX2 forms of x86/TComDeblockingKernels_avx2.cpp
// written over it; getDeblockingKernels builds it at its first use.
void overlayDeblockingKernelsAvx2(DeblockingKernels& k);

const DeblockingKernels& getDeblockingKernels(KernelIsa isa);
