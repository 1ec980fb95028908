// Plain (scalar) form of the deblocking kernels: the reference every vector form
// matches bit for bit.

#include "TComDeblockingKernels.h"

namespace
{
// Samples of one line: across is the step from one sample of the line to the next.
inline void loadLine(const Pel* q0, int across, int p[4], int q[4])
{
  // With across 1, p[0] comes from q0[-1] and p[3] from q0[-4], so four samples must be readable
  // on both sides of the edge.
  for (int i = 0; i < 4; i++)
  {
    p[i] = q0[-(i + 1) * across];
    q[i] = q0[i * across];
  }
}

inline void storeLine(Pel* q0, int across, const int p[4], const int q[4])
{
  // Three samples per side suffice, as deblockLumaLine leaves p[3] and q[3] unchanged.
  for (int i = 0; i < 3; i++)
  {
    q0[-(i + 1) * across] = Pel(p[i]);
    q0[i * across] = Pel(q[i]);
  }
}

template <DeblockEdgeDir dir> void filterLumaSegment(Pel* src, int stride, const DeblockLumaParams& params)
{
  const int across = dir == EDGE_DIR_VER ? 1 : stride;
  const int along = dir == EDGE_DIR_VER ? stride : 1;
  int p0l[4], q0l[4], p3l[4], q3l[4];
  loadLine(src, across, p0l, q0l);
  loadLine(src + 3 * along, across, p3l, q3l);
  DeblockLumaDecision decision;
  // On false the decision's fields are unset, so returning here is required. With beta 0 this is
  // always the outcome, since the summed differences are never negative.
  if (!deblockLumaDecide(p0l, q0l, p3l, q3l, params.beta, params.tc, decision))
  {
    return;
  }
  for (int k = 0; k < 4; k++)
  {
    int p[4], q[4];
    Pel* line = src + k * along;
    loadLine(line, across, p, q);
    deblockLumaLine(p, q, decision, params);
    storeLine(line, across, p, q);
  }
}

template <DeblockEdgeDir dir>
void filterLumaEdgePlain(Pel* src, int stride, int numSegments, const DeblockLumaParams* params)
{
  const int along = dir == EDGE_DIR_VER ? stride : 1;
  for (int i = 0; i < numSegments; i++)
  {
    // Segments are four lines long: segment 2 starts 8 rows down for a vertical edge and 8 columns
    // right for a horizontal one.
    filterLumaSegment<dir>(src + 4 * i * along, stride, params[i]);
  }
}

template <DeblockEdgeDir dir>
void filterChromaLinesPlain(Pel* src, int stride, int numLines, const DeblockChromaParams& params)
{
  const int across = dir == EDGE_DIR_VER ? 1 : stride;
  const int along = dir == EDGE_DIR_VER ? stride : 1;
  for (int k = 0; k < numLines; k++)
  {
    Pel* line = src + k * along;
    // Only p0 and q0 are copied out and written back; their outer neighbours are just read. Chroma
    // has no on/off decision here, so every line is filtered.
    int p0 = line[-across];
    int q0 = line[0];
    deblockChromaLine(line[-2 * across], p0, q0, line[across], params);
    line[-across] = Pel(p0);
    line[0] = Pel(q0);
  }
}
}  // namespace

// Entries are indexed by DeblockEdgeDir, so the vertical form has to come first in both rows.
const DeblockingKernels g_deblockingKernelsPlain = {
  { filterLumaEdgePlain<EDGE_DIR_VER>, filterLumaEdgePlain<EDGE_DIR_HOR> },
  { filterChromaLinesPlain<EDGE_DIR_VER>, filterChromaLinesPlain<EDGE_DIR_HOR> },
};

const DeblockingKernels& getDeblockingKernels(KernelIsa isa)
{
  return selectKernelTable<DeblockingKernels, overlayDeblockingKernelsAvx2>(isa, g_deblockingKernelsPlain,
                                                                         g_deblockingKernelsSse41);
}
