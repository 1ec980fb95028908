/*
 * Derives, from a CU's size, depth and coded position, the rectangle and coefficient start of each
 * colour component of its transform unit. The root constructor does this arithmetic once; a child
 * copies the result and links back to its parent. The mode queries read the CU at the unit's
 * absolute partition index. getCoefScanParams turns a component's rectangle into scan table
 * pointers and a group grid.
 */
#include "TComTU.h"

#include "TComPic.h"

namespace
{
uint32_t log2Side(uint32_t side)
{
  // The table holds log2 minus 2, so an entry of -2 stands for side 1. The size test comes first
  // because it keeps the table index in range.
  assert(side <= uint32_t(MAX_CU_SIZE) && g_aucConvertToBit[side] >= -2);
  return uint32_t(g_aucConvertToBit[side] + 2);
}
}  // namespace

TComTU::TComTU(TComDataCU* pcCU, uint32_t absPartIdxCU, uint32_t cuDepth)
  : mChFmt(pcCU->getSlice()->getSPS()->getChromaFormatIdc())
  , mRoot(true)
  , mCuDepth(cuDepth)
  , mTrDepthRelCU{ 0, 0, 0 }
  , mSection(0)
  , mSplitMode(0)
  , mAbsPartIdxCU(absPartIdxCU)
  , mAbsPartIdxTURelCU(0)
  , mAbsPartIdxStep(pcCU->getPic()->getNumPartitionsInCtu() >> (2 * pcCU->getDepth(absPartIdxCU)))
  , mpcCU(pcCU)
  , mpParent(nullptr)
{
  const uint32_t width = pcCU->getWidth(absPartIdxCU);
  const uint32_t height = pcCU->getHeight(absPartIdxCU);
  // Coefficients of the CTU's CUs lie in coding order: this CU's start where the area
  // coded before it ends (the coded area already counts this CU).
  int lumaOffset = 0;
  if (absPartIdxCU != 0)
  {
    // With 1280 luma samples coded, this 16x16 CU included, its coefficients start at 1280 - 256 =
    // 1024.
    lumaOffset = pcCU->getPic()->getCodedAreaInCTU() - int(width * height);
    assert(lumaOffset >= 0);
  }
  const int numValid = getNumberValidComponents(mChFmt);
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    const ComponentID compID = ComponentID(c);
    const uint32_t sx = uint32_t(getComponentScaleX(compID, mChFmt));
    const uint32_t sy = uint32_t(getComponentScaleY(compID, mChFmt));
    const bool valid = c < numValid;
    mRect[c] = TComRectangle{ valid ? width >> sx : 0, valid ? height >> sy : 0, 0, 0 };
    mOrigWidth[c] = mRect[c].width;
    mCodeAll[c] = true;
    // In 4:2:0 a luma offset of 1024 becomes 1024 >> 2 = 256 for chroma.
    mOffsets[c] = valid ? uint32_t(lumaOffset) >> (sx + sy) : 0;
  }
}

TComTU::TComTU(TComDataCU* pcCU) : TComTU(pcCU, 0, pcCU->getDepth(0)) {}

// The copy brings over rectangles, offsets and the CU pointer. The parent is held by raw pointer,
// so it must outlive the child.
TComTU::TComTU(TComTU& parent, ComponentID compID) : TComTU(parent)
{
  mRoot = false;
  mSplitMode = 0;
  mSection = 0;
  mpParent = &parent;
  mAbsPartIdxTURelCU = parent.mCodeAll[compID] ? parent.mAbsPartIdxTURelCU : parent.mAbsPartIdxTURelCU & ~3u;
  // The root's shift by twice the depth can reach 0; a child covers at least one partition.
  mAbsPartIdxStep = std::max(1u, parent.mAbsPartIdxStep);
}

bool TComTU::nextSection()
{
  mSection++;
  return false;
}

int TComTU::getMeanLog2Size(ComponentID compID) const
{
  // An odd sum rounds down: 8x4 gives (3 + 2) >> 1 = 2.
  return int(log2Side(mRect[compID].width) + log2Side(mRect[compID].height)) >> 1;
}

bool TComTU::isIntraLuma(ComponentID compID) const
{
  return isLuma(compID) && mpcCU->isIntra(GetAbsPartIdxTU());
}

bool TComTU::isResidualRotated(ComponentID compID) const
{
  return mpcCU->getSlice()->getSPS()->getTransformSkipRotationEnabledFlag() && mRect[compID].width == 4 &&
         mpcCU->isIntra(GetAbsPartIdxTU());
}

uint32_t TComTU::getGolombRiceStatisticsIndex(ComponentID compID) const
{
  const uint32_t absPartIdx = GetAbsPartIdxTU();
  const bool transformSkipOrBypass =
      mpcCU->getTransformSkip(absPartIdx, compID) != 0 || mpcCU->getCUTransquantBypass(absPartIdx) != 0;
  const uint32_t selectedIndex = (transformSkipOrBypass ? 1 : 0) + (isChroma(compID) ? 2 : 0);
  assert(selectedIndex < RExt__GOLOMB_RICE_ADAPTATION_STATISTICS_SETS);
  return selectedIndex;
}

void getCoefScanParams(CoefScanParams& params, const TComTU& tu, ComponentID compID)
{
  const TComRectangle& rect = tu.getRect(compID);
  const uint32_t width = rect.width;
  const uint32_t height = rect.height;
  params.scanType = tu.getCU()->selectCoeffScanType(tu.GetAbsPartIdxTU(), width, height, isChroma(compID));
  // Coefficient groups are 2x2 when a side is 2, else 4x4.
  const uint32_t shift = (width == 2 || height == 2) ? 1 : 2;
  // A 16x8 component has 4x2 groups; a 2x8 one has 1x4.
  params.widthInGroups = width >> shift;
  params.heightInGroups = height >> shift;
  params.scan = ScanOrderTables[SCAN_GROUPED_4x4][params.scanType][log2Side(width)][log2Side(height)];
  params.groupScan =
      ScanOrderTables[SCAN_UNGROUPED][params.scanType][log2Side(params.widthInGroups)][log2Side(params.heightInGroups)];
}
