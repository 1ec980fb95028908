// Decisions taken from a CU's data by several coding stages: the coefficient scan of
// small intra blocks, the OBMC neighbour motion, proportional same-side bi-prediction,
// the template search window and the picture-boundary tests.

#include <gtest/gtest.h>

#include "TLibCommon/CuNeighbourhood.h"

namespace
{
using vextest::CuNeighbourhood;
using vextest::mvRef;
using vextest::noMotion;

TEST(CuScanChoice, ByIntraModeBlockShapeAndChromaFormat)
{
  struct Case
  {
    ChromaFormat format;
    bool chroma;
    uint32_t width, height;
    int mode;
    COEFF_SCAN_TYPE expected;
  };
  const Case cases[] = {
    { CHROMA_420, false, 8, 8, 41, SCAN_HOR },  // |41 - 50| = 9
    { CHROMA_420, false, 8, 8, 40, SCAN_DIAG },
    { CHROMA_420, false, 4, 8, 59, SCAN_HOR },
    { CHROMA_420, false, 8, 4, 27, SCAN_VER },
    { CHROMA_420, false, 8, 8, 28, SCAN_DIAG },
    { CHROMA_420, false, 16, 8, 50, SCAN_DIAG },  // too wide
    { CHROMA_420, true, 4, 4, 50, SCAN_HOR },
    { CHROMA_420, true, 4, 8, 50, SCAN_DIAG },  // chroma of 4:2:0 at most 4 high
    { CHROMA_422, true, 4, 8, 50, SCAN_HOR },
    { CHROMA_422, true, 8, 8, 50, SCAN_DIAG },
    { CHROMA_444, true, 8, 8, 18, SCAN_VER },
    // 4:2:2 chroma modes are mapped first: 25 becomes 31, 32 becomes 49.
    { CHROMA_422, true, 4, 4, 25, SCAN_DIAG },
    { CHROMA_420, true, 4, 4, 25, SCAN_VER },
    { CHROMA_422, true, 4, 4, 32, SCAN_HOR },
    { CHROMA_422, true, 4, 4, MAX_LM_CHROMA_IDX, SCAN_DIAG },  // linear-model modes have no direction
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.format << " chroma " << c.chroma << " " << c.width << "x" << c.height
                                      << " mode " << c.mode);
    CuNeighbourhood nb(32, 32, 32, I_SLICE, 0, c.format);
    TComDataCU* cu = nb.squareCu(0, 0, 8);
    cu->setPredModeSubParts(MODE_INTRA);
    cu->setIntraDirSubParts(c.chroma ? CHANNEL_TYPE_CHROMA : CHANNEL_TYPE_LUMA, uint8_t(c.mode), 0);
    EXPECT_EQ(cu->selectCoeffScanType(0, c.width, c.height, c.chroma), c.expected);
    cu->setPredModeSubParts(MODE_INTER);
    EXPECT_EQ(cu->selectCoeffScanType(0, c.width, c.height, c.chroma), SCAN_DIAG);
  }
}

TEST(CuObmcNeighbour, MotionOfTheNeighbourWhenItDiffers)
{
  CuNeighbourhood nb(64, 64, 32, P_SLICE);
  TComDataCU* cu = nb.squareCu(40, 8, 8);
  const MvRefPair own = mvRef(4, 0, 0);
  cu->setPredModeSubParts(MODE_INTER);
  cu->setInterDirSubParts(1, 0);
  cu->getCUMvField(REF_PIC_LIST_0)->fillMvRefPair(own, 0);
  // The lower half of the CU has another vector.
  cu->getCUMvField(REF_PIC_LIST_0)->fillMvRefPair(mvRef(4, 4, 0), cu->getPartitionLayout(), 2, 8, 4);

  MvRefPair neighbour[2];
  MvRefPair current[2];
  uint8_t neighbourDir = 0;
  uint8_t currentDir = 0;
  bool fetched = false;
  auto fetch = [&](uint32_t partIdx, int dir) {
    return cu->getOBMCNeighbourMotion(partIdx, neighbour, neighbourDir, dir, current, currentDir,
                                      cu->getZorderIdxInCtu(), fetched);
  };

  EXPECT_FALSE(fetch(0, OBMC_NEIGHBOUR_ABOVE));  // nothing decided above
  EXPECT_FALSE(fetched);
  nb.placeInter(40, 4, 4, 4, own);
  EXPECT_FALSE(fetch(0, OBMC_NEIGHBOUR_ABOVE));  // same motion
  EXPECT_TRUE(fetched);
  EXPECT_EQ(current[0], own);
  EXPECT_EQ(currentDir, 1);
  nb.placeInter(40, 4, 4, 4, mvRef(4, 0, 1));
  EXPECT_TRUE(fetch(0, OBMC_NEIGHBOUR_ABOVE));  // another reference
  EXPECT_EQ(neighbour[0], mvRef(4, 0, 1));
  nb.placeInter(36, 8, 4, 4, own, mvRef(0, 0, 0));
  EXPECT_TRUE(fetch(0, OBMC_NEIGHBOUR_LEFT));  // another direction
  EXPECT_EQ(neighbourDir, 3);
  nb.placeIntra(36, 8, 4, 4, DC_IDX);
  EXPECT_FALSE(fetch(0, OBMC_NEIGHBOUR_LEFT));

  // Below and right are taken inside the CU.
  EXPECT_TRUE(fetch(0, OBMC_NEIGHBOUR_BELOW));
  EXPECT_EQ(neighbour[0], mvRef(4, 4, 0));
  EXPECT_FALSE(fetch(0, OBMC_NEIGHBOUR_RIGHT));
}

TEST(CuProportionalBiMotion, SameSideReferencesWithProportionalVectors)
{
  CuNeighbourhood r4(16, 16, 16, P_SLICE, 4), r6(16, 16, 16, P_SLICE, 6), r12(16, 16, 16, P_SLICE, 12);
  CuNeighbourhood nb(16, 16, 16, B_SLICE, 8);
  nb.addReference(REF_PIC_LIST_0, 0, r4);
  nb.addReference(REF_PIC_LIST_1, 0, r6);
  nb.addReference(REF_PIC_LIST_1, 1, r12);
  nb.addReference(REF_PIC_LIST_1, 2, r4);
  nb.slice()->setCheckLDC(true);
  nb.slice()->setProportionalBiMotionEnabled(true);
  struct Case
  {
    MvRefPair l0, l1;
    bool expected;
  };
  const Case cases[] = {
    { mvRef(8, -4, 0), mvRef(4, -2, 0), true },   // distances -4 and -2
    { mvRef(8, -4, 0), mvRef(4, -3, 0), false },  // not proportional
    { mvRef(8, -4, 0), mvRef(-4, 2, 1), false },  // POC 12: the other side
    { mvRef(8, -4, 0), mvRef(8, -4, 2), false },  // the same POC
    { mvRef(0, 0, 0), mvRef(0, 0, 0), false },    // zero motion
    { mvRef(8, -4, 0), noMotion(), false },
  };
  for (const Case& c : cases)
  {
    nb.placeInter(0, 0, 8, 8, c.l0, c.l1);
    EXPECT_EQ(nb.ctu(0)->isProportionalSameSideBiMotion(0), c.expected) << c.l1.getMv().getVer();
  }
  nb.placeInter(0, 0, 8, 8, mvRef(8, -4, 0), mvRef(4, -2, 0));
  nb.slice()->setProportionalBiMotionEnabled(false);
  EXPECT_FALSE(nb.ctu(0)->isProportionalSameSideBiMotion(0));
  nb.slice()->setProportionalBiMotionEnabled(true);
  nb.slice()->setCheckLDC(false);
  EXPECT_FALSE(nb.ctu(0)->isProportionalSameSideBiMotion(0));
}

TEST(CuTemplateSearchRange, WindowsAboveAndLeftOfTheCtu)
{
  CuNeighbourhood nb(64, 64, 32);
  const TComDataCU* cu = nb.ctu(3);
  struct Case
  {
    int type;
    int left, right, top, bottom;
  };
  // An 8-sample template at (48, 40), offset (16, 8) in its CTU, lower bound 4.
  for (const Case& c : { Case{ 0, -23, 8, -36, -16 }, Case{ 1, -44, -24, -16, 0 }, Case{ 2, -44, -24, 1, 16 },
                         Case{ 3, 7, 7, 7, 7 } })
  {
    int left = 7, right = 7, top = 7, bottom = 7;
    getTemplateSearchRange(cu, c.type, left, right, top, bottom, 4, 8, 40, 48, 8, 16);
    EXPECT_EQ(left, c.left) << c.type;
    EXPECT_EQ(right, c.right) << c.type;
    EXPECT_EQ(top, c.top) << c.type;
    EXPECT_EQ(bottom, c.bottom) << c.type;
  }
}

TEST(CuBoundary, CtuAndBlockBoundaryTypes)
{
  CuNeighbourhood nb(72, 44, 32);  // 3 x 2 CTUs
  EXPECT_EQ(nb.ctu(0)->getCtuBoundaryType(), BOUNDARY_NONE);
  EXPECT_EQ(nb.ctu(2)->getCtuBoundaryType(), BOUNDARY_RIGHT_ONLY);
  EXPECT_EQ(nb.ctu(3)->getCtuBoundaryType(), BOUNDARY_BOTTOM_ONLY);
  EXPECT_EQ(nb.ctu(5)->getCtuBoundaryType(), BOUNDARY_NONE);  // both edges
  EXPECT_EQ(nb.squareCu(64, 0, 16)->getBlockBoundaryType(16, 16), BOUNDARY_RIGHT_ONLY);
  EXPECT_EQ(nb.squareCu(48, 0, 16)->getBlockBoundaryType(16, 16), BOUNDARY_NONE);
  EXPECT_EQ(nb.squareCu(0, 32, 16)->getBlockBoundaryType(16, 16), BOUNDARY_BOTTOM_ONLY);
  // A block of a reduced CTU covers twice its extent.
  CuNeighbourhood tall(64, 96, 32);
  EXPECT_EQ(tall.ctu(4)->getBlockBoundaryType(16, 16), BOUNDARY_NONE);
  tall.ctu(4)->setupReducedResolutionCtu(&tall.pic);
  EXPECT_EQ(tall.ctu(4)->getBlockBoundaryType(16, 16), BOUNDARY_NONE);
  CuNeighbourhood edge(64, 80, 32);
  edge.ctu(4)->setupReducedResolutionCtu(&edge.pic);
  EXPECT_EQ(edge.ctu(4)->getBlockBoundaryType(8, 8), BOUNDARY_NONE);     // rows 64..79
  EXPECT_EQ(edge.ctu(4)->getBlockBoundaryType(16, 16), BOUNDARY_BOTTOM_ONLY);  // rows 64..95
}

TEST(CuBoundary, BoundaryPartInsideOfIntraCtus)
{
  // 12 rows of CTU 3 lie inside the picture: with a BT size limit of 8 the aligned region
  // is 8 rows (16 does not fit, 8 does; the remaining 4 stay outside the region).
  CuNeighbourhood nb(72, 44, 32, I_SLICE);
  nb.slice()->setMaxBTSize(8);
  const TComDataCU* ctu = nb.ctu(3);
  EXPECT_TRUE(ctu->isBoundaryPartInside(nb.partAt(0, 36)));
  EXPECT_FALSE(ctu->isBoundaryPartInside(nb.partAt(0, 40)));
  EXPECT_FALSE(nb.ctu(0)->isBoundaryPartInside(0));  // crosses no edge
  EXPECT_FALSE(nb.ctu(2)->isBoundaryPartInside(0));  // 8 columns: no region
  nb.slice()->setMaxBTSize(32);
  EXPECT_FALSE(ctu->isBoundaryPartInside(nb.partAt(0, 36)));
  nb.slice()->setMaxBTSize(8);
  nb.slice()->setTextType(CHANNEL_TYPE_CHROMA);  // the chroma tree stops at 64
  EXPECT_FALSE(ctu->isBoundaryPartInside(nb.partAt(0, 36)));
  nb.slice()->setTextType(CHANNEL_TYPE_LUMA);
  nb.slice()->setSliceType(P_SLICE);
  EXPECT_FALSE(ctu->isBoundaryPartInside(nb.partAt(0, 36)));
}

TEST(CuBoundary, AlignedBlocksEndAtTheEdgeWithTheirMiddle)
{
  CuNeighbourhood nb(72, 48, 32);  // CTU 2 keeps 8 columns, CTU 3 16 rows
  EXPECT_TRUE(nb.ctu(3)->isBoundaryAlignedBlock(32, 32));
  EXPECT_FALSE(nb.squareCu(0, 32, 16)->isBoundaryAlignedBlock(16, 16));  // inside
  EXPECT_FALSE(nb.ctu(2)->isBoundaryAlignedBlock(32, 32));
  EXPECT_TRUE(nb.squareCu(64, 0, 16)->isBoundaryAlignedBlock(16, 16));
  EXPECT_FALSE(nb.ctu(0)->isBoundaryAlignedBlock(32, 32));
  // At reduced resolution a 16 x 16 block covers the CTU's 32 rows.
  nb.ctu(3)->setupReducedResolutionCtu(&nb.pic);
  EXPECT_TRUE(nb.ctu(3)->isBoundaryAlignedBlock(16, 16));
}
}  // namespace
