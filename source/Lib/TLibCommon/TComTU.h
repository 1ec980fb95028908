#pragma once
// The transform unit a residual stage works on: per component its rectangle, where its
// coefficients start in the coefficient buffers, and which partitions of the CU it
// covers. With the quadtree plus binary-tree partitioning a CU is never split further
// for the transform, so a TU always covers its whole CU and has exactly one section;
// the residual code still walks it through the iterator interface (root, child, next
// section).

#include "TComCoeffBitEstimates.h"
#include "TComDataCU.h"

// Golomb-Rice adaptation statistics sets: transform-skip or bypass, times luma or chroma.
static const int RExt__GOLOMB_RICE_ADAPTATION_STATISTICS_SETS = NUM_RICE_STATISTICS_SETS;

class TComTU
{
public:
  // The root TU of the CU at absolute partition index absPartIdxCU and depth cuDepth.
  TComTU(TComDataCU* pcCU, uint32_t absPartIdxCU, uint32_t cuDepth);
  // The root TU of the whole CU (partition 0 at the CU's depth there).
  explicit TComTU(TComDataCU* pcCU);
  // A child of parent for one component: the same TU, linked to its parent.
  TComTU(TComTU& parent, ComponentID compID);

  // There is never a further section: advances the section count and returns false.
  bool nextSection();

  // Rectangle of a component in its own samples; x0 and y0 are offsets inside the CU.
  const TComRectangle& getRect(ComponentID compID) const { return mRect[compID]; }
  // Offset of the component's coefficients in the coefficient buffer, in its samples.
  uint32_t getCoefficientOffset(ComponentID compID) const { return mOffsets[compID]; }
  uint32_t GetTransformDepthRel(ComponentID compID = COMPONENT_Y) const { return mTrDepthRelCU[compID]; }
  uint32_t GetTransformDepthTotal() const { return mCuDepth; }
  // Absolute partition index of the TU: the CU's plus the TU's offset inside the CU.
  uint32_t GetAbsPartIdxTU() const { return mAbsPartIdxCU + mAbsPartIdxTURelCU; }
  uint32_t GetAbsPartIdxCU() const { return mAbsPartIdxCU; }
  uint32_t GetRelPartIdxTU() const { return mAbsPartIdxTURelCU; }
  uint32_t GetAbsPartIdxNumParts() const { return mAbsPartIdxStep; }
  uint32_t GetSectionNumber() const { return mSection; }
  bool ProcessComponentSection(ComponentID compID) const { return mCodeAll[compID]; }
  bool IsRoot() const { return mRoot; }
  ChromaFormat GetChromaFormat() const { return mChFmt; }
  TComDataCU* getCU() const { return mpcCU; }
  TComTU* getParent() const { return mpParent; }

  // (log2 width + log2 height) / 2 of the component rectangle.
  int getMeanLog2Size(ComponentID compID) const;
  bool isIntraLuma(ComponentID compID) const;
  // Residual rotation of small intra blocks (transform_skip_rotation_enabled_flag).
  bool isResidualRotated(ComponentID compID) const;
  // Bit 0: transform skip or transquant bypass; bit 1: chroma.
  uint32_t getGolombRiceStatisticsIndex(ComponentID compID) const;

private:
  ChromaFormat mChFmt;
  bool mRoot;
  uint32_t mCuDepth;
  uint32_t mTrDepthRelCU[MAX_NUM_COMPONENT];
  uint32_t mSection;
  uint32_t mSplitMode;  // always 0: no split
  TComRectangle mRect[MAX_NUM_COMPONENT];
  bool mCodeAll[MAX_NUM_COMPONENT];
  uint32_t mOrigWidth[MAX_NUM_COMPONENT];
  uint32_t mOffsets[MAX_NUM_COMPONENT];
  uint32_t mAbsPartIdxCU;
  uint32_t mAbsPartIdxTURelCU;
  uint32_t mAbsPartIdxStep;
  TComDataCU* mpcCU;
  TComTU* mpParent;
};

// The coefficient scans of one TU component.
struct CoefScanParams
{
  const uint32_t* scan = nullptr;       // raster positions of the TU in scan order (grouped scan)
  const uint32_t* groupScan = nullptr;  // coefficient groups in scan order
  COEFF_SCAN_TYPE scanType = SCAN_DIAG;
  uint32_t widthInGroups = 0;  // groups of 4x4, or 2x2 when a side is 2
  uint32_t heightInGroups = 0;
};

void getCoefScanParams(CoefScanParams& params, const TComTU& tu, ComponentID compID);
