// The transform-unit iterator: one TU per CU with per-component rectangles and
// coefficient offsets, its child and section walk, and the scan parameters of a TU.

#include <gtest/gtest.h>

#include "TLibCommon/CuNeighbourhood.h"
#include "TLibCommon/TComTU.h"

namespace
{
using vextest::CuNeighbourhood;
using vextest::mvRef;

// A 16 x 8 luma block maps to 8 x 4 chroma in 4:2:0, 8 x 8 in 4:2:2 and 16 x 8 in 4:4:4; with
// 4:0:0 the chroma rectangles must still be readable, as empty ones.
TEST(TComTU, RectanglesOfA16x8CuInEveryChromaFormat)
{
  struct Case
  {
    ChromaFormat format;
    uint32_t chromaWidth, chromaHeight;
  };
  for (const Case& c : { Case{ CHROMA_420, 8, 4 }, Case{ CHROMA_422, 8, 8 }, Case{ CHROMA_444, 16, 8 },
                         Case{ CHROMA_400, 0, 0 } })
  {
    SCOPED_TRACE(c.format);
    CuNeighbourhood nb(32, 32, 32, I_SLICE, 0, c.format);
    TComDataCU* cu = nb.binaryCu(0, 0, 16, true, 0);
    nb.pic.addCodedAreaInCTU(1000);  // a CU at partition 0 starts at offset 0 anyway
    TComTU tu(cu);
    EXPECT_EQ(tu.getRect(COMPONENT_Y).width, 16u);
    EXPECT_EQ(tu.getRect(COMPONENT_Y).height, 8u);
    for (ComponentID comp : { COMPONENT_Cb, COMPONENT_Cr })
    {
      EXPECT_EQ(tu.getRect(comp).width, c.chromaWidth);
      EXPECT_EQ(tu.getRect(comp).height, c.chromaHeight);
      EXPECT_EQ(tu.getRect(comp).x0, 0u);
      EXPECT_EQ(tu.getCoefficientOffset(comp), 0u);
    }
    EXPECT_EQ(tu.getCoefficientOffset(COMPONENT_Y), 0u);
    // The sides have log2 sizes 4 and 3, whose mean of 3.5 is expected to be rounded down to 3.
    EXPECT_EQ(tu.getMeanLog2Size(COMPONENT_Y), 3);
    EXPECT_EQ(tu.GetTransformDepthRel(), 0u);
    EXPECT_EQ(tu.GetAbsPartIdxTU(), 0u);
    EXPECT_TRUE(tu.IsRoot());
    // A CU holds a single TU, so a walk over sections ends at once.
    EXPECT_FALSE(tu.nextSection());
  }
}

TEST(TComTU, CoefficientOffsetFollowsTheCodedAreaAndChildrenKeepTheTu)
{
  CuNeighbourhood nb(64, 64, 64, I_SLICE);
  // The second 16 x 16 CU of the CTU, after 512 coded luma samples (its own included).
  nb.placeIntra(16, 0, 16, 16, VER_IDX);
  nb.pic.addCodedAreaInCTU(512);
  TComTU tu(nb.ctu(0), nb.partAt(16, 0), 2);
  EXPECT_EQ(tu.getRect(COMPONENT_Y).width, 16u);
  // The TU's own 16 x 16 = 256 samples are already in the coded area, so it starts at 512 - 256 =
  // 256. Chroma has a quarter of the samples, which gives 256 / 4 = 64.
  EXPECT_EQ(tu.getCoefficientOffset(COMPONENT_Y), 256u);
  EXPECT_EQ(tu.getCoefficientOffset(COMPONENT_Cb), 64u);
  EXPECT_EQ(tu.GetAbsPartIdxTU(), nb.partAt(16, 0));
  // 16 partitions cover the 16 x 16 CU, one for each 4 x 4 unit.
  EXPECT_EQ(tu.GetAbsPartIdxNumParts(), 16u);
  EXPECT_TRUE(tu.isIntraLuma(COMPONENT_Y));
  EXPECT_FALSE(tu.isIntraLuma(COMPONENT_Cb));

  // A child does not split its parent: rectangle, partition index and coefficient offset stay the
  // same, and only the parent link and the root state differ.
  TComTU child(tu, COMPONENT_Cb);
  EXPECT_FALSE(child.IsRoot());
  EXPECT_EQ(child.getParent(), &tu);
  EXPECT_EQ(child.getRect(COMPONENT_Cb).width, 8u);
  EXPECT_EQ(child.GetAbsPartIdxTU(), tu.GetAbsPartIdxTU());
  EXPECT_EQ(child.getCoefficientOffset(COMPONENT_Cb), 64u);
  EXPECT_FALSE(child.nextSection());
}

// The TU is built once and the CU is changed afterwards, so the getters have to follow the CU's
// current flags and not a copy taken at construction.
TEST(TComTU, GolombRiceSetAndResidualRotation)
{
  CuNeighbourhood nb(32, 32, 32, I_SLICE, 0, CHROMA_420,
                     [](TComSPS& sps, TComPPS&) { sps.setTransformSkipRotationEnabledFlag(true); });
  TComDataCU* cu = nb.squareCu(0, 0, 8);
  cu->setPredModeSubParts(MODE_INTRA);
  TComTU tu(cu);
  // Luma starts at set 0 and chroma at set 2; transform skip or transquant bypass moves either one
  // up by 1.
  EXPECT_EQ(tu.getGolombRiceStatisticsIndex(COMPONENT_Y), 0u);
  EXPECT_EQ(tu.getGolombRiceStatisticsIndex(COMPONENT_Cb), 2u);
  cu->setTransformSkipSubParts(1, COMPONENT_Y, 0);
  EXPECT_EQ(tu.getGolombRiceStatisticsIndex(COMPONENT_Y), 1u);
  cu->setCUTransquantBypassSubParts(1, 0, 2);
  EXPECT_EQ(tu.getGolombRiceStatisticsIndex(COMPONENT_Cr), 3u);
  EXPECT_FALSE(tu.isResidualRotated(COMPONENT_Y));  // 8 wide
  EXPECT_TRUE(tu.isResidualRotated(COMPONENT_Cb));  // 4 wide
  // Only the prediction mode changes here, so the 4 wide Cb block loses its rotation because it is
  // no longer intra.
  cu->setPredModeSubParts(MODE_INTER);
  EXPECT_FALSE(tu.isResidualRotated(COMPONENT_Cb));
}

TEST(TComTU, CoefficientScanParameters)
{
  CuNeighbourhood nb(32, 32, 32, I_SLICE);
  TComDataCU* cu = nb.binaryCu(0, 0, 8, false, 0);  // 4 x 8: chroma 2 x 4
  cu->setPredModeSubParts(MODE_INTRA);
  cu->setIntraDirSubParts(CHANNEL_TYPE_LUMA, VER_IDX, 0);
  cu->setIntraDirSubParts(CHANNEL_TYPE_CHROMA, HOR_IDX, 0);
  TComTU tu(cu);
  CoefScanParams luma;
  getCoefScanParams(luma, tu, COMPONENT_Y);
  // A vertical intra direction selects the horizontal scan, and the horizontal chroma direction
  // below selects the vertical one.
  EXPECT_EQ(luma.scanType, SCAN_HOR);
  EXPECT_EQ(luma.widthInGroups, 1u);
  EXPECT_EQ(luma.heightInGroups, 2u);
  // The last two indices are the log2 width and height: 2 and 3 for 4 x 8 samples, then 0 and 1
  // for the 1 x 2 groups.
  EXPECT_EQ(luma.scan, ScanOrderTables[SCAN_GROUPED_4x4][SCAN_HOR][2][3]);
  EXPECT_EQ(luma.groupScan, ScanOrderTables[SCAN_UNGROUPED][SCAN_HOR][0][1]);
  CoefScanParams chroma;
  getCoefScanParams(chroma, tu, COMPONENT_Cb);
  EXPECT_EQ(chroma.scanType, SCAN_VER);
  // A 4 x 4 group would not fit a block 2 samples wide, so 2 x 4 chroma is divided into 1 x 2
  // smaller groups, though its scan still comes from the SCAN_GROUPED_4x4 tables.
  EXPECT_EQ(chroma.widthInGroups, 1u);  // 2 x 2 groups
  EXPECT_EQ(chroma.heightInGroups, 2u);
  EXPECT_EQ(chroma.scan, ScanOrderTables[SCAN_GROUPED_4x4][SCAN_VER][1][2]);
  EXPECT_EQ(chroma.groupScan, ScanOrderTables[SCAN_UNGROUPED][SCAN_VER][0][1]);
}
}  // namespace
