// Affine motion of a CU: sub-block sizes and vectors from the control points under the
// four- and six-parameter models, the corner form, and the affine merge candidate.

#include <gtest/gtest.h>

#include "TLibCommon/CuNeighbourhood.h"

namespace
{
using vextest::CuNeighbourhood;
using vextest::mvRef;

// MV of list 0 at sample (x, y) of the CU.
MotionVector mvAt(TComDataCU* cu, uint32_t x, uint32_t y)
{
  const CuPartitionLayout layout = cu->getPartitionLayout();
  return cu->getCUMvField(REF_PIC_LIST_0)->getMv(layout.partOfRaster(layout.rasterOfPart(0) + (y / 4) * layout.unitsPerCtuRow + x / 4));
}

class AffineField : public ::testing::Test
{
protected:
  AffineField() : nb(64, 64, 32, P_SLICE, 8) {}
  CuNeighbourhood nb;
};

TEST_F(AffineField, EqualControlPointsGiveOneSubblockOfTheWholeCu)
{
  const MotionVector cp[3] = { MotionVector(12, -7), MotionVector(12, -7), MotionVector(12, -7) };
  uint32_t w = 0;
  uint32_t h = 0;
  TComDataCU::getAffineSubblockSize(cp, 16, 32, w, h);
  EXPECT_EQ(w, 16u);
  EXPECT_EQ(h, 32u);
  TComDataCU* cu = nb.squareCu(32, 32, 16);
  const MvRefPair field[3] = { mvRef(12, -7, 2), mvRef(12, -7, 2), mvRef(12, -7, 2) };
  cu->setAffineMotionField(0, field, REF_PIC_LIST_0, false);
  for (uint32_t i = 0; i < 16; i++)
  {
    EXPECT_EQ(cu->getCUMvField(REF_PIC_LIST_0)->getMvRefPair(i), mvRef(12, -7, 2)) << i;
  }
}

TEST_F(AffineField, SubblockSizeIsADivisorOfTheSideAndAtLeastFour)
{
  struct Case
  {
    MotionVector delta;
    uint32_t expected;
  };
  // 32 / 5 = 6 falls to the divisor 4; 32 / 2 = 16; a large difference stays at 4.
  for (const Case& c : { Case{ MotionVector(5, 0), 4 }, Case{ MotionVector(0, -2), 16 }, Case{ MotionVector(100, 3), 4 },
                         Case{ MotionVector(1, 1), 32 } })
  {
    const MotionVector cp[3] = { MotionVector(), c.delta, c.delta };
    uint32_t w = 0;
    uint32_t h = 0;
    TComDataCU::getAffineSubblockSize(cp, 32, 32, w, h);
    EXPECT_EQ(w, c.expected);
    EXPECT_EQ(h, c.expected);
  }
}

TEST_F(AffineField, FourParameterZoomDerivesTheBottomLeftPointAndSubblockVectors)
{
  TComDataCU* cu = nb.squareCu(32, 32, 16);
  MotionVector cp[3] = { MotionVector(0, 0), MotionVector(16, 0), MotionVector(99, 99) };
  cu->deriveAffineSubblockMvs(0, cp, REF_PIC_LIST_0, false);
  EXPECT_EQ(cp[2], MotionVector(0, 16));
  // The vector at each 4 x 4 sub-block centre (c, c) is (c, c) for this zoom.
  EXPECT_EQ(mvAt(cu, 4, 4), MotionVector(6, 6));
  EXPECT_EQ(mvAt(cu, 8, 4), MotionVector(10, 6));
  EXPECT_EQ(mvAt(cu, 12, 12), MotionVector(14, 14));
  // Corner sub-blocks hold the control points.
  EXPECT_EQ(mvAt(cu, 0, 0), MotionVector(0, 0));
  EXPECT_EQ(mvAt(cu, 12, 0), MotionVector(16, 0));
  EXPECT_EQ(mvAt(cu, 0, 12), MotionVector(0, 16));
}

TEST_F(AffineField, TallFourParameterCuKeepsTheBottomLeftPointAndDerivesTheTopRight)
{
  TComDataCU* cu = nb.binaryCu(32, 32, 16, false, 0);  // 8 x 16
  ASSERT_EQ(cu->getWidth(0), 8);
  ASSERT_EQ(cu->getHeight(0), 16);
  MotionVector cp[3] = { MotionVector(0, 0), MotionVector(99, 99), MotionVector(0, 32) };
  cu->deriveAffineSubblockMvs(0, cp, REF_PIC_LIST_0, false);
  EXPECT_EQ(cp[1], MotionVector(16, 0));
  EXPECT_EQ(cp[2], MotionVector(0, 32));
  EXPECT_EQ(mvAt(cu, 4, 0), MotionVector(16, 0));
  EXPECT_EQ(mvAt(cu, 0, 12), MotionVector(0, 32));
}

TEST_F(AffineField, SixParameterModelUsesAllThreePoints)
{
  TComDataCU* cu = nb.squareCu(32, 32, 16);
  MotionVector cp[3] = { MotionVector(0, 0), MotionVector(16, 0), MotionVector(16, 0) };
  cu->deriveAffineSubblockMvs(0, cp, REF_PIC_LIST_0, true);
  EXPECT_EQ(cp[2], MotionVector(16, 0));  // not replaced
  // hor = x + y at the sub-block centre, ver = 0.
  EXPECT_EQ(mvAt(cu, 4, 4), MotionVector(12, 0));
  EXPECT_EQ(mvAt(cu, 8, 8), MotionVector(20, 0));
}

TEST_F(AffineField, CornerFormSetsTheMeanAndTheFourCorners)
{
  TComDataCU* cu = nb.squareCu(32, 32, 16);
  const MotionVector cp[3] = { MotionVector(0, 0), MotionVector(8, 3), MotionVector(-4, 6) };
  cu->setAffineCornerMvs(0, 0, cp, REF_PIC_LIST_0);
  EXPECT_EQ(mvAt(cu, 4, 8), MotionVector(2, 4));
  EXPECT_EQ(mvAt(cu, 0, 0), cp[0]);
  EXPECT_EQ(mvAt(cu, 12, 0), cp[1]);
  EXPECT_EQ(mvAt(cu, 0, 12), cp[2]);
  EXPECT_EQ(mvAt(cu, 12, 12), MotionVector(4, 9));
}
// An affine 8 x 8 inter CU of list 0 (reference 0) at (x, y) stored into its CTU, with
// the given MVs at its top-left, top-right and bottom-left units.
void placeAffine(CuNeighbourhood& nb, int x, int y, uint32_t size, const MotionVector& topLeft,
                 const MotionVector& topRight, const MotionVector& bottomLeft)
{
  TComDataCU* cu = nb.squareCu(x, y, size);
  cu->setPredModeSubParts(MODE_INTER);
  cu->fillPartRectByte(1, cu->getAffineFlag(), 0, size, size);
  cu->setInterDirSubParts(1, 0);
  CuMotionField* field = cu->getCUMvField(REF_PIC_LIST_0);
  const CuPartitionLayout layout = cu->getPartitionLayout();
  field->fillMvRefPair(MvRefPair(topLeft, 0), layout, 0, size, size);
  field->setMv(layout.partOfRaster(size / 4 - 1), topRight);
  field->setMv(layout.partOfRaster((size / 4 - 1) * layout.unitsPerCtuRow), bottomLeft);
  cu->storeToCtu(cu->getDepth(0), size, size);
}

struct AffineMerge
{
  MvRefPair cp[6];
  uint8_t interDir = 0;
  int found = 0;
  int paramType = 0;
  explicit AffineMerge(const TComDataCU* cu) { cu->deriveAffineMergeCandidate(cp, interDir, found, paramType); }
};

// The CU under test is 8 x 8 at (40, 40); its left neighbour (32, 40) and above
// neighbour (40, 32) lie in the same CTU.
class AffineMergeCandidate : public ::testing::Test
{
protected:
  AffineMergeCandidate() : nb(64, 64, 32, P_SLICE, 8) { nb.markCoded(32, 32, 32, 32); }
  CuNeighbourhood nb;
};

TEST_F(AffineMergeCandidate, NoAffineNeighbourFindsNothing)
{
  nb.placeInter(32, 40, 8, 8, mvRef(4, 0, 0));
  const AffineMerge merge(nb.squareCu(40, 40, 8));
  EXPECT_EQ(merge.found, -1);
  EXPECT_FALSE(nb.squareCu(40, 40, 8)->hasAffineNeighbour(0));
}

TEST_F(AffineMergeCandidate, ControlPointsExtrapolatedFromTheNeighbourModel)
{
  // Left neighbour: zoom-like field, +16 per 8 samples horizontally, +8 vertically.
  placeAffine(nb, 32, 40, 8, MotionVector(0, 0), MotionVector(16, 0), MotionVector(0, 8));
  const TComDataCU* cu = nb.squareCu(40, 40, 8);
  EXPECT_TRUE(cu->hasAffineNeighbour(0));
  EXPECT_EQ(cu->deriveAffineFlagContext(0), 1u);
  EXPECT_EQ(cu->deriveAffineParamFlagContext(0), 0u);
  const AffineMerge merge(cu);
  ASSERT_EQ(merge.found, 1);
  EXPECT_EQ(merge.interDir, 1);
  EXPECT_EQ(merge.paramType, 1);
  EXPECT_EQ(merge.cp[0], mvRef(16, 0, 0));
  EXPECT_EQ(merge.cp[1], mvRef(32, 0, 0));
  EXPECT_EQ(merge.cp[2], mvRef(16, 8, 0));
}

TEST_F(AffineMergeCandidate, EqualSizesKeepTheEarlierNeighbourALargerOneReplacesIt)
{
  // The CU at (48, 48): left neighbour covers (47, 55), above neighbour (55, 47).
  const MotionVector a(4, 0), b(8, 0);
  placeAffine(nb, 32, 48, 16, a, a, a);  // left, 16 x 16
  placeAffine(nb, 48, 32, 16, b, b, b);  // above, 16 x 16
  EXPECT_EQ(AffineMerge(nb.squareCu(48, 48, 8)).cp[0], mvRef(4, 0, 0));
  EXPECT_EQ(nb.squareCu(48, 48, 8)->deriveAffineFlagContext(0), 2u);
  placeAffine(nb, 40, 48, 8, a, a, a);  // a smaller left neighbour
  EXPECT_EQ(AffineMerge(nb.squareCu(48, 48, 8)).cp[0], mvRef(8, 0, 0));
}
// Affine predictors of list 0 (POC 8, reference 0 = POC 4) for the 8 x 8 CU at (40, 40).
class AffineAmvp : public ::testing::Test
{
protected:
  AffineAmvp() : r4(64, 64, 32, P_SLICE, 4), nb(64, 64, 32, P_SLICE, 8)
  {
    nb.addReference(REF_PIC_LIST_0, 0, r4);
    nb.slice()->setEnableTMVPFlag(false);
    nb.markCoded(32, 32, 32, 32);
  }
  AffineMvpCandidateList build(int refIdx = 0)
  {
    AffineMvpCandidateList out;
    out.iN = 99;
    TComDataCU* cu = nb.squareCu(40, 40, 8);
    cu->buildAffineAmvpCandidates(0, cu->getZorderIdxInCtu(), REF_PIC_LIST_0, refIdx, out, false);
    return out;
  }
  static void expectPredictor(const AffineMvpCandidateList& l, int i, const MotionVector& a, const MotionVector& b,
                              const MotionVector& c)
  {
    SCOPED_TRACE(i);
    EXPECT_EQ(l.m_acMvCand[i][0], a);
    EXPECT_EQ(l.m_acMvCand[i][1], b);
    EXPECT_EQ(l.m_acMvCand[i][2], c);
  }
  CuNeighbourhood r4, nb;
};

TEST_F(AffineAmvp, NegativeReferenceEmptyAndWithoutCombinationsTheAmvpPredictorsRepeated)
{
  EXPECT_EQ(build(-1).iN, 0);
  nb.placeInter(36, 40, 4, 8, mvRef(8, 4, 0));  // left only: no top-right corner vector
  const AffineMvpCandidateList l = build();
  ASSERT_EQ(l.iN, 2);
  expectPredictor(l, 0, MotionVector(8, 4), MotionVector(8, 4), MotionVector(8, 4));
  expectPredictor(l, 1, MotionVector(), MotionVector(), MotionVector());
}

TEST_F(AffineAmvp, AffineNeighbourExtrapolatedAndRounded)
{
  placeAffine(nb, 32, 40, 8, MotionVector(0, 0), MotionVector(16, 0), MotionVector(0, 8));
  const AffineMvpCandidateList l = build();
  ASSERT_EQ(l.iN, 2);
  expectPredictor(l, 0, MotionVector(16, 0), MotionVector(32, 0), MotionVector(16, 16));
}

TEST_F(AffineAmvp, CornerCombinationBeforeAmvpAndDegenerateOnesRejected)
{
  nb.placeInter(36, 36, 4, 4, mvRef(0, 0, 0));  // above-left of the top-left unit
  nb.placeInter(44, 36, 4, 4, mvRef(4, 0, 0));  // above the top-right unit
  nb.placeInter(36, 44, 4, 4, mvRef(0, 4, 0));  // left of the bottom-left unit
  AffineMvpCandidateList l = build();
  ASSERT_EQ(l.iN, 2);
  expectPredictor(l, 0, MotionVector(0, 0), MotionVector(4, 0), MotionVector(0, 4));
  expectPredictor(l, 1, MotionVector(0, 4), MotionVector(0, 4), MotionVector(0, 4));
  int cost = -1;
  const TComDataCU* cu = nb.squareCu(40, 40, 8);
  EXPECT_FALSE(cu->getAffineCombinationCost(0, MotionVector(), MotionVector(), MotionVector(0, 4), cost, false));
  EXPECT_TRUE(cu->getAffineCombinationCost(0, MotionVector(), MotionVector(), MotionVector(0, 4), cost, true));
  EXPECT_EQ(cost, 32);
  EXPECT_FALSE(cu->getAffineCombinationCost(0, MotionVector(), MotionVector(5, 0), MotionVector(), cost, false));
  // With a degenerate top-right vector the AMVP predictors fill the list.
  nb.placeInter(44, 36, 4, 4, mvRef(0, 0, 0));
  l = build();
  expectPredictor(l, 0, MotionVector(0, 4), MotionVector(0, 4), MotionVector(0, 4));
}
}  // namespace
