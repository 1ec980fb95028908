// The AMVP predictor list: spatial predictors with and without POC scaling, pruning,
// the temporal predictor restricted to the CTU row, zero filling and the rounding to
// quarter sample and to the adaptive MV precision.

#include <gtest/gtest.h>

#include <vector>

#include "TLibCommon/CuNeighbourhood.h"
#include "TLibCommon/FrucTestScene.h"

namespace
{
using vextest::CuNeighbourhood;
using vextest::mvRef;
using vextest::noMotion;

MvpCandidateList amvp(TComDataCU* cu, int refIdx, RefPicList list = REF_PIC_LIST_0)
{
  MvpCandidateList out;
  out.iN = 99;
  cu->buildAmvpCandidates(0, cu->getZorderIdxInCtu(), list, refIdx, out);
  return out;
}

void expectList(const MvpCandidateList& l, const MotionVector& a, const MotionVector& b)
{
  ASSERT_EQ(l.iN, 2);
  EXPECT_EQ(l.m_acMvCand[0], a);
  EXPECT_EQ(l.m_acMvCand[1], b);
}

// The CU under test is 8 x 8 at (40, 40).
class AmvpList : public vextest::TwoReferenceScene
{
protected:
  using TwoReferenceScene::TwoReferenceScene;
};

TEST_F(AmvpList, NegativeReferenceGivesEmptyListAndNoNeighboursTwoZeroVectors)
{
  EXPECT_EQ(amvp(nb.squareCu(40, 40, 8), -1).iN, 0);
  expectList(amvp(nb.squareCu(40, 40, 8), 0), MotionVector(), MotionVector());
}

TEST_F(AmvpList, EqualSpatialPredictorsCollapseAndVectorsRoundToQuarterSample)
{
  nb.placeInter(36, 48, 4, 4, mvRef(6, -2, 0));   // A0
  nb.placeInter(48, 36, 4, 4, mvRef(6, -2, 0));   // B0: the same vector
  expectList(amvp(nb.squareCu(40, 40, 8), 0), MotionVector(8, -4), MotionVector());
  nb.placeInter(48, 36, 4, 4, mvRef(-5, 9, 0));
  expectList(amvp(nb.squareCu(40, 40, 8), 0), MotionVector(8, -4), MotionVector(-4, 8));
}

TEST_F(AmvpList, UnscaledNeighboursComeFirstThenScaledOnes)
{
  // A0 refers to POC 0, A1 to the target POC 4: A1 wins although A0 comes first.
  nb.placeInter(36, 48, 4, 4, mvRef(16, 8, 1));
  nb.placeInter(36, 44, 4, 4, mvRef(-12, 4, 0));
  expectList(amvp(nb.squareCu(40, 40, 8), 0), MotionVector(-12, 4), MotionVector());
  // Without a vector at A1 the POC-0 vector of A0 is scaled by 4 / 8 to the target.
  nb.placeInter(36, 44, 4, 4, noMotion());
  expectList(amvp(nb.squareCu(40, 40, 8), 0), MotionVector(8, 4), MotionVector());
}

TEST_F(AmvpList, ScaledAbovePredictorOnlyWithoutInterNeighbourOnTheLeft)
{
  nb.placeInter(44, 36, 4, 4, mvRef(16, 8, 1));  // B1, POC 0: needs scaling
  // Intra left side: the scaled above predictor is used.
  nb.placeIntra(36, 44, 4, 8, DC_IDX);
  expectList(amvp(nb.squareCu(40, 40, 8), 0), MotionVector(8, 4), MotionVector());
  // An inter left side: the left predictor is A1 scaled, the above side gives none.
  nb.placeInter(36, 44, 4, 8, mvRef(32, 0, 1));
  expectList(amvp(nb.squareCu(40, 40, 8), 0), MotionVector(16, 0), MotionVector());
}

TEST_F(AmvpList, LongTermReferencesAreNeitherScaledNorMixedWithShortTerm)
{
  nb.addReference(REF_PIC_LIST_0, 1, r0, true);
  nb.markCoded(32, 32, 32, 32);
  nb.placeInter(36, 44, 4, 4, mvRef(16, 8, 1));  // A1 on the long-term POC 0
  // Target POC 4 is short-term: no predictor from A1.
  expectList(amvp(nb.squareCu(40, 40, 8), 0), MotionVector(), MotionVector());
  // A short-term neighbour reference for the long-term target POC 0: none either.
  nb.placeInter(36, 44, 4, 4, mvRef(-20, 8, 0));
  expectList(amvp(nb.squareCu(40, 40, 8), 1), MotionVector(), MotionVector());
}

TEST_F(AmvpList, DuplicateSuppressionTriesTheOtherListAfterARejectedVector)
{
  MvpCandidateList out;
  out.iN = 1;
  out.m_acMvCand[0] = MotionVector(4, 4);
  TComDataCU* cu = nb.squareCu(40, 40, 8);
  uint32_t lb = 0;
  cu->getBottomLeftPart(lb);
  nb.placeInter(36, 44, 4, 4, mvRef(4, 4, 0));
  EXPECT_FALSE(cu->addAmvpCandidate(out, REF_PIC_LIST_0, 0, lb, TComDataCU::AMVP_LEFT, true));
  EXPECT_TRUE(cu->addAmvpCandidate(out, REF_PIC_LIST_0, 0, lb, TComDataCU::AMVP_LEFT, false));
  EXPECT_EQ(out.iN, 2);
  EXPECT_FALSE(cu->addAmvpCandidate(out, REF_PIC_LIST_0, 0, lb, 7, false));
}

class AmvpListIMV : public AmvpList
{
protected:
  AmvpListIMV() : AmvpList([](TComSPS& sps, TComPPS&) { sps.setIMV(true); }) {}
};

TEST_F(AmvpListIMV, PredictorsRoundToTheCodedPrecision)
{
  struct Case
  {
    uint8_t imv;
    MotionVector expected;
  };
  nb.placeInter(36, 44, 4, 4, mvRef(40, -33, 0));
  for (const Case& c : { Case{ 0, MotionVector(40, -32) }, Case{ 1, MotionVector(48, -32) },
                         Case{ 2, MotionVector(64, -64) } })
  {
    SCOPED_TRACE(int(c.imv));
    TComDataCU* cu = nb.squareCu(40, 40, 8);
    cu->setiMVFlagSubParts(c.imv);
    expectList(amvp(cu, 0), c.expected, MotionVector());
  }
}

TEST_F(AmvpListIMV, PredictorsEqualAfterRoundingCollapse)
{
  nb.placeInter(36, 44, 4, 4, mvRef(17, 0, 0));
  nb.placeInter(44, 36, 4, 4, mvRef(20, 4, 0));
  TComDataCU* cu = nb.squareCu(40, 40, 8);
  expectList(amvp(cu, 0), MotionVector(16, 0), MotionVector(20, 4));
  cu->setiMVFlagSubParts(1);
  expectList(amvp(cu, 0), MotionVector(16, 0), MotionVector());
}

using AmvpTemporal = vextest::CollocatedScene;

TEST_F(AmvpTemporal, BottomRightOnlyInsideTheCtuRowElseTheCentre)
{
  struct Case
  {
    int x, y;
    bool bottomRightUsed;
  };
  // Bottom-right in the same CTU, in the CTU to the right, in the CTU below (not used).
  for (const Case& c : { Case{ 40, 40, true }, Case{ 24, 8, true }, Case{ 40, 24, false } })
  {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    col.startAll();
    col.placeInter(c.x + 4, c.y + 4, 4, 4, mvRef(-8, 0, 0));  // centre
    col.placeInter(c.x + 8, c.y + 8, 4, 4, mvRef(16, 8, 0));
    expectList(amvp(nb.squareCu(c.x, c.y, 8), 0), c.bottomRightUsed ? MotionVector(32, 16) : MotionVector(-16, 0),
               MotionVector());
  }
}

TEST_F(AmvpTemporal, TemporalPredictorEqualToTheSpatialOneIsKept)
{
  nb.markCoded(32, 32, 32, 32);
  nb.placeInter(36, 44, 4, 4, mvRef(32, 16, 0));
  col.placeInter(48, 48, 4, 4, mvRef(16, 8, 0));
  expectList(amvp(nb.squareCu(40, 40, 8), 0), MotionVector(32, 16), MotionVector(32, 16));
}
}  // namespace

namespace
{
// The FRUC predictor goes in front of a differing entry 0; entry 1 falls off a full list.
TEST(AmvpFrucInsertion, FrontInsertionAndDuplicateOfEntryZero)
{
  const MotionVector a(16, 0);
  const MotionVector b(0, 32);
  const MotionVector f(4, 4);
  struct Case
  {
    const char* name;
    std::vector<MotionVector> before;
    MotionVector fruc;
    std::vector<MotionVector> after;
  };
  const Case cases[] = {
    { "empty list takes it", {}, f, { f } },
    { "one entry moves behind", { a }, f, { f, a } },
    { "equal to entry 0 is dropped", { a, b }, a, { a, b } },
    { "equal to entry 1 goes in front, entry 1 falls off", { a, b }, b, { b, a } },
    { "new vector pushes entry 1 off", { a, b }, f, { f, a } },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    MvpCandidateList l;
    l.iN = 0;
    for (const MotionVector& mv : c.before)
    {
      l.m_acMvCand[l.iN++] = mv;
    }
    TComDataCU::insertFrucAmvpCandidate(l, c.fruc);
    ASSERT_EQ(l.iN, int(c.after.size()));
    for (int i = 0; i < l.iN; i++)
    {
      EXPECT_EQ(l.m_acMvCand[i], c.after[size_t(i)]);
    }
  }
}
}  // namespace

namespace
{
// A non-merge CU's coded vector and its AMVP predictor are both rounded to the coded
// precision; the MVD is their difference, and a list without reference stays untouched.
TEST_F(AmvpListIMV, ResetMotionRoundsVectorAndPredictorAndRebuildsTheMvd)
{
  nb.placeInter(36, 44, 4, 4, mvRef(40, -33, 0));  // A1: predictor 0
  struct Case
  {
    uint8_t imv;
    MotionVector mv;
    MotionVector mvd;
  };
  for (const Case& c : { Case{ 1, MotionVector(64, -16), MotionVector(16, 16) },
                         Case{ 2, MotionVector(64, 0), MotionVector(0, 64) } })
  {
    SCOPED_TRACE(int(c.imv));
    TComDataCU* cu = nb.squareCu(40, 40, 8);
    cu->setiMVFlagSubParts(c.imv);
    cu->setMergeFlagSubParts(0, 0);
    cu->setInterDirSubParts(1, 0);
    cu->setMVPIdxSubParts(0, REF_PIC_LIST_0, 0);
    cu->getCUMvField(REF_PIC_LIST_0)->fillMvRefPair(mvRef(70, -23, 0), cu->getPartitionLayout(), 0, 8, 8);
    cu->getCUMvField(REF_PIC_LIST_1)->fillMvRefPair(noMotion(), cu->getPartitionLayout(), 0, 8, 8);
    EXPECT_TRUE(cu->resetMotionToIMVPrecision(0, nullptr));
    for (uint32_t p : { 0u, 3u })
    {
      EXPECT_EQ(cu->getCUMvField(REF_PIC_LIST_0)->getMv(p), c.mv);
      EXPECT_EQ(cu->getCUMvField(REF_PIC_LIST_0)->getMvd(p), c.mvd);
      EXPECT_EQ(cu->getCUMvField(REF_PIC_LIST_0)->getRefIdx(p), 0);
    }
    EXPECT_EQ(cu->getCUMvField(REF_PIC_LIST_1)->getRefIdx(0), -1);
  }
}
}  // namespace

namespace
{
// A merge CU without FRUC takes the candidate of its merge index over the whole CU,
// with MVP index and count 0 and no MVD.
TEST_F(AmvpListIMV, ResetMotionOfAMergeCuAppliesTheMergeCandidate)
{
  nb.placeInter(36, 44, 4, 4, mvRef(40, -33, 1));  // A1: merge candidate 0
  TComDataCU* cu = nb.squareCu(40, 40, 8);
  cu->setiMVFlagSubParts(1);
  cu->setMergeFlagSubParts(1, 0);
  cu->setMergeIndexSubParts(0, 0);
  cu->setMVPIdxSubParts(1, REF_PIC_LIST_0, 0);
  cu->getCUMvField(REF_PIC_LIST_0)->fillMvd(MotionVector(4, 4), cu->getPartitionLayout(), 0, 8, 8);
  EXPECT_TRUE(cu->resetMotionToIMVPrecision(0, nullptr));
  EXPECT_EQ(cu->getInterDir(0), 1);
  for (uint32_t p : { 0u, 3u })
  {
    EXPECT_EQ(cu->getCUMvField(REF_PIC_LIST_0)->getMv(p), MotionVector(40, -33));
    EXPECT_EQ(cu->getCUMvField(REF_PIC_LIST_0)->getRefIdx(p), 1);
    EXPECT_EQ(cu->getCUMvField(REF_PIC_LIST_0)->getMvd(p), MotionVector());
    EXPECT_EQ(cu->getMVPIdx(REF_PIC_LIST_0, p), 0);
  }
  EXPECT_EQ(cu->getMergeType(0), MRG_TYPE_REGULAR);
}
}  // namespace

namespace
{
using vextest::FrucScene;
using vextest::InterTestScene;
using vextest::kTrue;

// The FRUC predictor from a real prediction engine on a picture with one known
// translation. The left neighbour of the CU (CTU 23) carries the truth or a vector one
// sample off it; that vector is the spatial predictor, and the template search started
// from it finds the truth.
TEST(AmvpFrucPredictor, TheDerivedVectorGoesInFrontOrIsDroppedWhenEqual)
{
  const MotionVector off(kTrue.getHor() + 16, kTrue.getVer());
  struct Case
  {
    const char* name;
    int spsFruc;
    bool withPrediction;
    uint32_t ctu;
    bool merge;
    int frucMode;
    MotionVector neighbour;
    MotionVector first;
    MotionVector second;
    MotionVector cuAfter;  // where the derivations leave their result
  };
  const MotionVector untouched(5, 5);  // the CU's own vector before any derivation
  const Case cases[] = {
    { "no prediction object", 1, false, 23, false, 0, off, off, MotionVector(), untouched },
    { "FRUC off in the SPS", 0, true, 23, false, 0, off, off, MotionVector(), untouched },
    { "AMVP CU: template match in front", 1, true, 23, false, 0, off, kTrue, off, kTrue },
    { "AMVP CU: equal to entry 0 dropped", 1, true, 23, false, 0, kTrue, kTrue, MotionVector(), kTrue },
    { "no template at the top-left: zero vectors", 1, true, 0, false, 0, off, MotionVector(), MotionVector(),
      untouched },
    { "merge CU, bilateral mode: equal to entry 0 dropped", 1, true, 23, true, 1, kTrue, kTrue, MotionVector(),
      kTrue },
    { "merge CU, template mode 2", 1, true, 23, true, 2, off, kTrue, off, kTrue },
    { "merge CU, template mode 3", 1, true, 23, true, 3, off, kTrue, off, kTrue },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    FrucScene f(c.spsFruc);
    f.s.slice()->setEnableTMVPFlag(false);
    TComDataCU* cu = f.cu(c.ctu, c.frucMode, false);
    if (c.ctu % 16 != 0)
    {
      f.s.interCtu(c.ctu - 1, MvRefPair(c.neighbour, f.ref0),
                   MvRefPair(MotionVector(-c.neighbour.getHor(), -c.neighbour.getVer()), f.ref1));
    }
    cu->setMergeFlagSubParts(c.merge ? 1 : 0, 0);
    MvpCandidateList out;
    cu->buildAmvpCandidates(0, 0, REF_PIC_LIST_0, f.ref0, out, c.withPrediction ? &f.s.pred : nullptr);
    expectList(out, c.first, c.second);
    EXPECT_EQ(FrucScene::motion(cu, REF_PIC_LIST_0).getMv(), c.cuAfter);
  }
}

// With adaptive MV precision, a FRUC merge CU is re-derived by the FRUC search over the
// whole CU and refined per sub-block, a coded vector against the FRUC predictor; without
// a template the FRUC merge re-derivation fails.
TEST(AmvpFrucPredictor, ResetMotionUsesTheFrucSearchOfThePredictionEngine)
{
  for (int mode : { 1, 2, 3 })
  {
    SCOPED_TRACE(mode);
    FrucScene f;
    TComDataCU* cu = f.cu(23, mode);
    cu->setiMVFlagSubParts(1);
    ASSERT_TRUE(cu->resetMotionToIMVPrecision(0, &f.s.pred));
    for (uint32_t p : { 0u, 5u, 15u })
    {
      EXPECT_EQ(FrucScene::motion(cu, REF_PIC_LIST_0, p).getMv(), kTrue) << p;
      EXPECT_EQ(FrucScene::motion(cu, REF_PIC_LIST_0, p).getRefIdx(), f.ref0) << p;
    }
  }
  {
    // A coded vector: the FRUC predictor of MVP index 0 is the truth, and the coded vector
    // is read before the predictor derivation overwrites the motion field.
    FrucScene f;
    TComDataCU* cu = f.cu(23, 0, false);
    f.s.interCtu(22, MvRefPair(MotionVector(kTrue.getHor() + 16, kTrue.getVer()), f.ref0));
    InterTestScene::setMotion(cu, MvRefPair(MotionVector(70, 20), f.ref0), MvRefPair());
    cu->setMergeFlagSubParts(0, 0);
    cu->setiMVFlagSubParts(1);
    cu->setMVPIdxSubParts(0, REF_PIC_LIST_0, 0);
    ASSERT_TRUE(cu->resetMotionToIMVPrecision(0, &f.s.pred));
    EXPECT_EQ(FrucScene::motion(cu, REF_PIC_LIST_0, 15).getMv(), MotionVector(64, 16));
    EXPECT_EQ(cu->getCUMvField(REF_PIC_LIST_0)->getMvd(15), MotionVector(16, -16));
  }
  FrucScene f;
  TComDataCU* corner = f.cu(0, 2);
  corner->setiMVFlagSubParts(1);
  EXPECT_FALSE(corner->resetMotionToIMVPrecision(0, &f.s.pred));
  EXPECT_EQ(FrucScene::motion(corner, REF_PIC_LIST_0).getMv(), MotionVector(5, 5));
}
}  // namespace
