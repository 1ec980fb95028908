#pragma once
// The deblocking filter: deblocks the reconstruction of a picture in place, all vertical
// edges of the picture before any horizontal edge. Edges are the boundaries of the leaf
// CUs of the coding tree (quadtree plus binary and three-part splits), examined every 4
// luma samples; chroma edges lie on an 8 x 8 chroma-sample grid. I slices carry a
// separate chroma tree, walked after the luma tree of each CTU; a CTU coded at reduced
// resolution has its luma tree at half size (depth 1), its data on reduced units.
//
// Split three ways: the picture and CU walk (TComLoopFilter.cpp, over the coding tree
// of TComCodingTreeWalk.h), the decisions on edge
// availability, marks, boundary strength and thresholds (TComLoopFilterDecisions.cpp),
// and the sample kernels (TComDeblockingKernels.h), taken at create.
//
// Internal bit depths must be at least 8. Normal-filter results are clipped to the
// picture's ClipParam bounds; strong-filter results only to +- 2 tC of their input.

#include "TComDeblockingKernels.h"
#include "TComDeblockingTables.h"

class TComDataCU;
class TComPic;

// Edge flags of the CU being processed.
struct DeblockCuEdgeFlags
{
  bool bInternal = false;  // deblocking not disabled in the CU's slice
  bool bLeft = false;      // the CU's left edge is filtered
  bool bTop = false;       // the CU's top edge is filtered
};

class TComLoopFilter
{
public:
  TComLoopFilter();
  // Frees nothing: destroy first.
  virtual ~TComLoopFilter() {}
  TComLoopFilter(const TComLoopFilter&) = delete;
  TComLoopFilter& operator=(const TComLoopFilter&) = delete;

  // Units of a CTU: 1 << (2 maxTotalDepth) minimum units (4 x 4 luma samples). The
  // kernel table serves every later pass.
  void create(uint32_t maxTotalDepth, const DeblockingKernels& kernels = getDeblockingKernels(KERNEL_ISA_ACTIVE));
  void destroy();

  // Whether edges on tile boundaries are filtered (the PPS flag), set before every picture.
  void setLFCrossTile(bool b) { m_bLFCrossTile = b; }
  bool getLFCrossTile() const { return m_bLFCrossTile; }

  // Deblocks the picture's reconstruction in place. Leaves the current channel type of
  // every I slice at chroma and of every other slice at luma.
  void deblockPicture(TComPic* pic);

private:
  void xDeblockCu(TComDataCU* cu, uint32_t zIdx, uint32_t depth, uint32_t width, uint32_t height, DeblockEdgeDir dir);
  // One leaf CU of width x height data samples: marks, strengths, luma and chroma edges.
  void xDeblockLeafCu(TComDataCU* cu, uint32_t zIdx, uint32_t width, uint32_t height, DeblockEdgeDir dir);
  void xSetCuEdgeAvailability(const TComDataCU* cu, uint32_t zIdx, DeblockEdgeDir dir);
  // Marks the numEdgeUnits units of m_edgeUnits (the CU's edge of the pass direction) with
  // the CU's edge flag.
  void xMarkBlockEdges(uint32_t numEdgeUnits, DeblockEdgeDir dir);
  // q: the data index of the unit (a quarter of its unit index in a reduced CTU).
  void xBoundaryStrength(const TComDataCU* cu, DeblockEdgeDir dir, uint32_t q);
  // numEdgeUnits: the units of m_edgeUnits along the CU's edge.
  void xFilterLumaEdge(TComDataCU* cu, uint32_t zIdx, DeblockEdgeDir dir, uint32_t numEdgeUnits);
  void xFilterChromaEdge(TComDataCU* cu, uint32_t zIdx, DeblockEdgeDir dir);
  // The neighbour across the edge of data index q in direction dir, with the slice and
  // tile requirements of the current slice and picture; null when there is none.
  const TComDataCU* xEdgeNeighbour(const TComDataCU* cu, DeblockEdgeDir dir, uint32_t q, uint32_t& p) const;
  // The z-order index of the unit at (dx, dy) luma samples from unit zIdx of the CTU.
  uint32_t xUnitAt(uint32_t zIdx, uint32_t dx, uint32_t dy) const;

  uint32_t m_uiNumUnits;
  uint8_t* m_apucStrength[NUM_EDGE_DIR];
  // The neighbour across the edge of each data index whose strength was computed in
  // the current CU (the CU's edge filters read it back instead of looking it up again).
  const TComDataCU** m_edgeNeighbour;
  uint32_t* m_edgeNeighbourIdx;
  bool* m_apbEdgeMark[NUM_EDGE_DIR];
  DeblockCuEdgeFlags m_cuEdgeFlags;
  // Full-resolution z-order indices of the units along the edge of the current leaf CU
  // (its left column for vertical edges, its top row for horizontal ones), top or left first.
  uint32_t m_edgeUnits[MAX_NUM_PART_IDXS_IN_CTU_WIDTH];
  bool m_bLFCrossTile;
  const DeblockingKernels* m_kernels;
  // Geometry of the picture being filtered, set at the start of deblockPicture.
  uint32_t m_unitsPerCtuRow;
  uint32_t m_unitSize;
};
