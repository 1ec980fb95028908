// Neighbour lookups of a CU across CU, CTU, slice and tile borders and between CTUs
// coded at full and reduced resolution, and the QP prediction of a quantisation group.

#include <gtest/gtest.h>

#include "TLibCommon/CuNeighbourhood.h"

namespace
{
using vextest::CuNeighbourhood;

// 48 x 48 luma samples in 3 x 3 CTUs of 16 x 16 (4 x 4 units each); the current CTU is
// the centre one (address 4, origin (16, 16)).
class CuNeighbourLookupTest : public ::testing::Test
{
protected:
  CuNeighbourLookupTest() : nb(48, 48, 16) {}

  // The lookup found the unit of sample (x, y) in the CTU record that holds it (idx is
  // read after the lookup has written it).
  void expectCtuUnit(const TComDataCU* found, const uint32_t& idx, int x, int y)
  {
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, nb.ctu(nb.ctuAt(x, y)));
    EXPECT_EQ(idx, nb.partAt(x, y));
  }

  CuNeighbourhood nb;
};

TEST_F(CuNeighbourLookupTest, LeftAndAboveInsideTheCuTheCtuAndAcrossCtus)
{
  TComDataCU* cu = nb.squareCu(24, 24, 8);  // units (2, 2) .. (3, 3) of CTU 4
  uint32_t idx = 0;

  // The left neighbour of the CU's first column lies in the CTU, outside the CU.
  expectCtuUnit(cu->getLeftNeighbour(idx, nb.partAt(24, 28)), idx, 23, 28);
  // The left neighbour of its second column lies inside the CU: relative index.
  EXPECT_EQ(cu->getLeftNeighbour(idx, nb.partAt(28, 28)), cu);
  EXPECT_EQ(idx, 2u);  // unit (0, 1) of the CU
  EXPECT_EQ(cu->getAboveNeighbour(idx, nb.partAt(28, 28)), cu);
  EXPECT_EQ(idx, 1u);  // unit (1, 0) of the CU

  // Across the CTU border: the last column of the left CTU, the last row of the above CTU.
  TComDataCU* edge = nb.squareCu(16, 16, 8);
  expectCtuUnit(edge->getLeftNeighbour(idx, nb.partAt(16, 20)), idx, 15, 20);
  expectCtuUnit(edge->getAboveNeighbour(idx, nb.partAt(20, 16)), idx, 20, 15);
  expectCtuUnit(edge->getAboveLeftNeighbour(idx, nb.partAt(16, 16)), idx, 15, 15);
  expectCtuUnit(edge->getAboveLeftNeighbour(idx, nb.partAt(16, 20)), idx, 15, 19);
  expectCtuUnit(edge->getAboveLeftNeighbour(idx, nb.partAt(20, 16)), idx, 19, 15);

  // Nothing left of the picture, with or without restrictions.
  TComDataCU* corner = nb.squareCu(0, 16, 8);
  EXPECT_EQ(corner->getLeftNeighbour(idx, nb.partAt(0, 16)), nullptr);
  EXPECT_EQ(corner->getLeftNeighbour(idx, nb.partAt(0, 16), false, false), nullptr);
  EXPECT_EQ(corner->getAboveLeftNeighbour(idx, nb.partAt(0, 16)), nullptr);
}

TEST_F(CuNeighbourLookupTest, BelowLeftAndAboveRightNeedCodedUnitsAndTheirCtu)
{
  TComDataCU* cu = nb.squareCu(20, 20, 4);  // unit (1, 1) of CTU 4
  uint32_t idx = 0;
  EXPECT_EQ(cu->getBelowLeftNeighbour(idx, nb.partAt(20, 20)), nullptr);
  EXPECT_EQ(idx, NOT_VALID_PART_IDX);
  EXPECT_EQ(cu->getAboveRightNeighbour(idx, nb.partAt(20, 20)), nullptr);
  EXPECT_EQ(idx, NOT_VALID_PART_IDX);
  nb.markCoded(16, 24, 4, 4);
  nb.markCoded(24, 16, 4, 4);
  expectCtuUnit(cu->getBelowLeftNeighbour(idx, nb.partAt(20, 20)), idx, 19, 24);
  expectCtuUnit(cu->getAboveRightNeighbour(idx, nb.partAt(20, 20)), idx, 24, 19);

  // A target in the next CTU: only the above-right CTU, from the CTU's first row.
  nb.markCoded(16, 16, 16, 16);
  TComDataCU* right = nb.squareCu(28, 20, 4);
  EXPECT_EQ(right->getAboveRightNeighbour(idx, nb.partAt(28, 20)), nullptr);
  TComDataCU* top = nb.squareCu(28, 16, 4);
  expectCtuUnit(top->getAboveRightNeighbour(idx, nb.partAt(28, 16)), idx, 32, 15);

  // Outside the picture.
  TComDataCU* rightEdge = nb.squareCu(44, 16, 4);
  EXPECT_EQ(rightEdge->getAboveRightNeighbour(idx, nb.partAt(44, 16)), nullptr);
  TComDataCU* bottom = nb.squareCu(20, 44, 4);
  EXPECT_EQ(bottom->getBelowLeftNeighbour(idx, nb.partAt(20, 44)), nullptr);
}

TEST(CuNeighbourRestrictions, OtherSliceAndOtherTile)
{
  // Two slices: CTUs 0..3 and 4..8.
  CuNeighbourhood slices(48, 48, 16);
  TComSlice* second = slices.pic.addNewSlice();
  second->setSliceCurStartCtuTsAddr(4);
  slices.pic.setCurrSliceIdx(1);
  for (uint32_t addr = 4; addr < 9; addr++)
  {
    slices.ctu(addr)->startCtu(&slices.pic, addr);
  }
  uint32_t idx = 0;
  const TComDataCU* ctu4 = slices.ctu(4);
  EXPECT_EQ(ctu4->getLeftNeighbour(idx, 0), nullptr);
  EXPECT_EQ(ctu4->getLeftNeighbour(idx, 0, false, true), slices.ctu(3));
  EXPECT_EQ(ctu4->getAboveLeftNeighbour(idx, 0), nullptr);
  EXPECT_EQ(slices.ctu(5)->getLeftNeighbour(idx, 0), ctu4);

  // Two tile columns: CTU column 0 and columns 1..2.
  CuNeighbourhood tiles(48, 48, 16, P_SLICE, 8, CHROMA_420, [](TComSPS&, TComPPS& pps) {
    pps.setTilesEnabledFlag(true);
    pps.setNumTileColumnsMinus1(1);
    pps.setTileUniformSpacingFlag(true);
  });
  ASSERT_NE(tiles.pic.getPicSym()->getTileIdxMap(0), tiles.pic.getPicSym()->getTileIdxMap(1));
  EXPECT_EQ(tiles.ctu(4)->getLeftNeighbour(idx, 0), nullptr);
  EXPECT_EQ(tiles.ctu(4)->getLeftNeighbour(idx, 0, true, false), tiles.ctu(3));
  EXPECT_EQ(tiles.ctu(5)->getLeftNeighbour(idx, 0), tiles.ctu(4));
}

TEST_F(CuNeighbourLookupTest, IndicesTranslateBetweenFullAndReducedResolutionCtus)
{
  uint32_t idx = 0;
  // A full-resolution CU next to a reduced CTU: the reduced unit of the neighbour
  // sample, in the top-left quadrant (2 x 2 units) of that CTU.
  nb.ctu(3)->setupReducedResolutionCtu(&nb.pic);
  TComDataCU* cu = nb.squareCu(16, 24, 4);  // unit (0, 2)
  EXPECT_EQ(cu->getLeftNeighbour(idx, nb.partAt(16, 24)), nb.ctu(3));
  EXPECT_EQ(idx, 3u);  // reduced unit (1, 1): column W/2 - 1, row 2 / 2

  // A reduced CTU next to a full one: the full-resolution row 2y.
  nb.ctu(4)->setupReducedResolutionCtu(&nb.pic);
  nb.ctu(3)->startCtu(&nb.pic, 3);
  EXPECT_EQ(nb.ctu(4)->getLeftNeighbour(idx, 2), nb.ctu(3));  // reduced unit (0, 1)
  EXPECT_EQ(idx, nb.partAt(15, 24));                           // full unit (3, 2)

  // The above-right CTU at reduced resolution: the bottom-left unit of its quadrant.
  nb.startAll();
  nb.ctu(2)->setupReducedResolutionCtu(&nb.pic);
  TComDataCU* top = nb.squareCu(28, 16, 4);
  EXPECT_EQ(top->getAboveRightNeighbour(idx, nb.partAt(28, 16)), nb.ctu(2));
  EXPECT_EQ(idx, 2u);  // reduced unit (0, 1)
  EXPECT_LT(idx, nb.pic.getNumPartitionsInCtu() / 4);
}

TEST(CuQpPrediction, MeanOfLeftAndAboveWithTheReferenceForMissingOnes)
{
  CuNeighbourhood nb(48, 48, 16);
  TComDataCU* ctu = nb.ctu(4);
  ctu->fillPartRect<int8_t>(20, ctu->getQP(), nb.partAt(20, 24), 4, 4);
  ctu->fillPartRect<int8_t>(31, ctu->getQP(), nb.partAt(24, 20), 4, 4);
  ctu->setQpPredictionReference(40);
  ctu->setQuantGroupZorderIdx(nb.partAt(24, 24));
  EXPECT_EQ(ctu->getPredictedQP(0), 26);  // (20 + 31 + 1) >> 1
  // At the CTU's left column only the above QP is read; the reference stands for the left.
  ctu->fillPartRect<int8_t>(31, ctu->getQP(), nb.partAt(16, 20), 4, 4);
  ctu->setQuantGroupZorderIdx(nb.partAt(16, 24));
  EXPECT_EQ(ctu->getPredictedQP(0), 36);  // (40 + 31 + 1) >> 1
  ctu->setQuantGroupZorderIdx(0);
  EXPECT_EQ(ctu->getPredictedQP(0), 40);
}

TEST(CuQpPrediction, CtuInitialQpFollowsTheSliceTileAndRow)
{
  for (bool wavefronts : { false, true })
  {
    SCOPED_TRACE(wavefronts);
    CuNeighbourhood nb(48, 48, 16, P_SLICE, 8, CHROMA_420,
                       [wavefronts](TComSPS&, TComPPS& pps) { pps.setEntropyCodingSyncEnabledFlag(wavefronts); });
    for (uint32_t addr = 0; addr < 9; addr++)
    {
      nb.ctu(addr)->setCodedQP(int(20 + addr));
    }
    EXPECT_EQ(nb.ctu(0)->getCtuInitialQP(), 30);  // first CTU of the slice
    EXPECT_EQ(nb.ctu(1)->getCtuInitialQP(), 20);  // coded QP of CTU 0
    EXPECT_EQ(nb.ctu(3)->getCtuInitialQP(), wavefronts ? 30 : 22);
  }
}
}  // namespace
