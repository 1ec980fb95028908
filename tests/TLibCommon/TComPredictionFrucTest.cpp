// FRUC motion derivation: the sub-block size rule, the cases that must return false
// without writing motion, a known translation found by bilateral and template matching
// (with the bi/uni choice of modes 2 and 3 and repeatable results), and the point
// counts of the cross refinement.

#include <gtest/gtest.h>

#include "FrucTestScene.h"

namespace
{
using vextest::FrucScene;
using vextest::InterTestScene;
using vextest::kTrue;

bool sameMotion(const MvRefPair& a, const MvRefPair& b)
{
  return a.getMv() == b.getMv() && a.getRefIdx() == b.getRefIdx();
}

TEST(TComPredictionFruc, SubBlockSizeFollowsCuShapeDepthAndBlock)
{
  struct Case
  {
    uint32_t cuW, cuH, w, h;
    int depth;
    int expected;
  };
  const Case cases[] = {
    { 16, 16, 16, 16, 0, 16 }, { 16, 8, 16, 8, 0, 8 }, { 32, 8, 32, 8, 0, 8 },
    { 16, 16, 16, 16, 3, 4 },  { 4, 4, 4, 4, 0, 4 },   { 64, 64, 64, 16, 0, 16 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.cuW << "x" << c.cuH << " block " << c.w << "x" << c.h << " d" << c.depth);
    InterTestScene s(64, 64, 64, CHROMA_420, B_SLICE, 4,
                     [&](TComSPS& sps, TComPPS&) { sps.setFRUCSmallBlkRefineDepth(c.depth); });
    TComDataCU* cu = s.cur.ctu(0);
    cu->getWidth()[0] = uint8_t(c.cuW);
    cu->getHeight()[0] = uint8_t(c.cuH);
    EXPECT_EQ(s.pred.getFrucSubBlockSize(cu, 0, c.w, c.h), c.expected);
  }
}

TEST(TComPredictionFruc, ReturnsFalseWithoutTouchingMotion)
{
  struct Case
  {
    const char* name;
    int sps;
    SliceType type;
    uint32_t ctu;
    int mode;
    bool amvp;
  };
  const Case cases[] = {
    { "switched off, bilateral", 0, B_SLICE, 23, 1, false },
    { "switched off, template", 0, B_SLICE, 23, 2, false },
    { "switched off, AMVP", 0, B_SLICE, 23, 0, true },
    { "bilateral in a P slice", 1, P_SLICE, 23, 1, false },
    { "top-left, mode 2", 1, B_SLICE, 0, 2, false },
    { "top-left, mode 3", 1, B_SLICE, 0, 3, false },
    { "top-left, AMVP", 1, B_SLICE, 0, 0, true },
    { "FRUC off in the CU", 1, B_SLICE, 23, 0, false },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    FrucScene f(c.sps, c.type);
    TComDataCU* cu = f.cu(c.ctu, c.mode);
    const MvRefPair before0 = FrucScene::motion(cu, REF_PIC_LIST_0);
    const MvRefPair before1 = FrucScene::motion(cu, REF_PIC_LIST_1);
    const uint8_t dir = cu->getInterDir(0);
    const bool result = c.amvp ? f.s.pred.deriveFrucAmvpCandidate(cu, 0, REF_PIC_LIST_0, f.ref0, { MotionVector() })
                               : f.s.pred.deriveFrucMergeMotion(cu, 0, false);
    EXPECT_FALSE(result);
    EXPECT_TRUE(sameMotion(FrucScene::motion(cu, REF_PIC_LIST_0), before0));
    EXPECT_TRUE(sameMotion(FrucScene::motion(cu, REF_PIC_LIST_1), before1));
    EXPECT_EQ(cu->getInterDir(0), dir);
  }
}

TEST(TComPredictionFruc, BilateralMatchingFindsTheTranslation)
{
  for (int run = 0; run < 2; run++)
  {
    SCOPED_TRACE(run);
    FrucScene f;
    TComDataCU* cu = f.cu(23, 1);
    ASSERT_TRUE(f.s.pred.deriveFrucMergeMotion(cu, 0, false));
    EXPECT_EQ(cu->getInterDir(0), 3);
    EXPECT_EQ(FrucScene::motion(cu, REF_PIC_LIST_0).getMv(), kTrue);
    EXPECT_EQ(FrucScene::motion(cu, REF_PIC_LIST_1).getMv(), MotionVector(-kTrue.getHor(), -kTrue.getVer()));
    EXPECT_TRUE(f.s.pred.searchFrucSubBlockMotion(cu, false));
    for (uint32_t p = 0; p < 16; p++)
    {
      EXPECT_EQ(FrucScene::motion(cu, REF_PIC_LIST_0, p).getMv(), kTrue) << p;
    }
  }
}

TEST(TComPredictionFruc, TemplateMatchingFindsTheTranslationAndModesSplitBiAndUni)
{
  // Both lists match exactly: mode 2 keeps bi-prediction, mode 3 the cheaper list
  // (list 0 on equal costs), and mode 3 with reuse takes what mode 2 stored.
  FrucScene f;
  TComDataCU* cu = f.cu(23, 2);
  ASSERT_TRUE(f.s.pred.deriveFrucMergeMotion(cu, 0, false));
  EXPECT_EQ(cu->getInterDir(0), 3);
  EXPECT_EQ(FrucScene::motion(cu, REF_PIC_LIST_0).getMv(), kTrue);
  EXPECT_EQ(FrucScene::motion(cu, REF_PIC_LIST_1).getMv(), MotionVector(-kTrue.getHor(), -kTrue.getVer()));

  cu->setFRUCMgrModeSubParts(3);
  ASSERT_TRUE(f.s.pred.deriveFrucMergeMotion(cu, 0, true));
  EXPECT_EQ(cu->getInterDir(0), 1);
  EXPECT_EQ(FrucScene::motion(cu, REF_PIC_LIST_0).getMv(), kTrue);
  // The stored result is consumed.
  EXPECT_FALSE(f.s.pred.deriveFrucMergeMotion(cu, 0, true));

  // Searching mode 3 gives the same as reusing.
  ASSERT_TRUE(f.s.pred.deriveFrucMergeMotion(cu, 0, false));
  EXPECT_EQ(cu->getInterDir(0), 1);
  EXPECT_EQ(FrucScene::motion(cu, REF_PIC_LIST_0).getMv(), kTrue);
  EXPECT_TRUE(f.s.pred.searchFrucSubBlockMotion(cu, true));
  EXPECT_EQ(FrucScene::motion(cu, REF_PIC_LIST_0, 15).getMv(), kTrue);
}

TEST(TComPredictionFruc, BiPredictionThresholdIsInclusive)
{
  // c0 = 100, c1 = 120: bi-prediction is good up to biCost 250 included.
  EXPECT_TRUE(TComPrediction::isFrucBiPredictionGood(249, 100, 120));
  EXPECT_TRUE(TComPrediction::isFrucBiPredictionGood(250, 100, 120));
  EXPECT_FALSE(TComPrediction::isFrucBiPredictionGood(251, 100, 120));
  EXPECT_TRUE(TComPrediction::isFrucBiPredictionGood(250, 120, 100));
}

TEST(TComPredictionFruc, AmvpCandidateRefinesTowardsTheTranslation)
{
  FrucScene f;
  TComDataCU* cu = f.cu(23, 0);
  cu->setMergeFlagSubParts(0, 0);
  ASSERT_TRUE(f.s.pred.deriveFrucAmvpCandidate(cu, 0, REF_PIC_LIST_0, f.ref0, { kTrue }));
  EXPECT_EQ(FrucScene::motion(cu, REF_PIC_LIST_0).getMv(), kTrue);
  EXPECT_EQ(f.s.pred.getFrucCandidates(REF_PIC_LIST_0).front().getMv(), kTrue);
}

// The whole sequence: a merge CU gets the CU-level result refined per sub-block, an AMVP
// CU the template-matched candidate.
TEST(TComPredictionFruc, DeriveFrucMotionRunsTheCallersSequence)
{
  {
    FrucScene f;
    TComDataCU* merged = f.cu(23, 2);
    ASSERT_TRUE(f.s.pred.deriveFrucMotion(merged, 0, REF_PIC_LIST_0, f.ref0, {}, false));
    EXPECT_EQ(merged->getInterDir(0), 3);
    EXPECT_EQ(FrucScene::motion(merged, REF_PIC_LIST_0, 15).getMv(), kTrue);
  }
  {
    FrucScene f;
    TComDataCU* amvp = f.cu(23, 0);
    amvp->setMergeFlagSubParts(0, 0);
    ASSERT_TRUE(f.s.pred.deriveFrucMotion(amvp, 0, REF_PIC_LIST_0, f.ref0, { kTrue }, false));
    EXPECT_EQ(FrucScene::motion(amvp, REF_PIC_LIST_0).getMv(), kTrue);
  }
}

TEST(TComPredictionFruc, CrossRefinementCountsAndLimits)
{
  FrucScene f;
  TComDataCU* cu = f.cu(23, 2);
  ASSERT_TRUE(f.s.pred.prepareFrucTemplate(cu, 0, 16, 16));
  const MotionVector start(kTrue.getHor() - 16, kTrue.getVer());
  MvRefPair work[2] = { MvRefPair(start, f.ref0), MvRefPair() };

  // Limit 0 returns the given cost without evaluating.
  uint64_t before = f.s.pred.getNumFrucRefineEvaluations();
  EXPECT_EQ(f.s.pred.refineFrucMvCross(work, REF_PIC_LIST_0, cu, 0, start, 16, 16, 1000, true, 4, 0, true), 1000u);
  EXPECT_EQ(f.s.pred.getNumFrucRefineEvaluations(), before);

  // Limit 1 evaluates the four points once and moves one sample right onto the match.
  const uint32_t startCost = f.s.pred.computeFrucTemplateCost(cu, 0, 16, 16, REF_PIC_LIST_0, work[0], 0);
  before = f.s.pred.getNumFrucRefineEvaluations();
  EXPECT_EQ(f.s.pred.refineFrucMvCross(work, REF_PIC_LIST_0, cu, 0, start, 16, 16, startCost, true, 4, 1, true),
            0u);
  EXPECT_EQ(f.s.pred.getNumFrucRefineEvaluations() - before, 4u);
  EXPECT_EQ(work[0].getMv(), kTrue);

  // With the MV cost, points beyond the range are not evaluated: from a start at the
  // range's edge only three points remain.
  const MotionVector edge(start.getHor() - 8 * 16, start.getVer());
  MvRefPair atEdge[2] = { MvRefPair(start, f.ref0), MvRefPair() };
  before = f.s.pred.getNumFrucRefineEvaluations();
  (void)f.s.pred.refineFrucMvCross(atEdge, REF_PIC_LIST_0, cu, 0, edge, 16, 16, 0xFFFFFFFFu, true, 4, 1, false);
  EXPECT_EQ(f.s.pred.getNumFrucRefineEvaluations() - before, 3u);
}
}  // namespace

namespace
{
TEST(TComPredictionFruc, SubBlockTemplateStageMovesAnOffCuResultOntoTheMatch)
{
  // A CU-level result one sample off; the left neighbour's true motion is a spatial
  // candidate of the single 16 x 16 sub-block, which has both templates.
  FrucScene f;
  TComDataCU* cu = f.cu(23, 2);
  InterTestScene::setMotion(cu, MvRefPair(MotionVector(kTrue.getHor() + 16, kTrue.getVer()), f.ref0), MvRefPair());
  EXPECT_TRUE(f.s.pred.searchFrucSubBlockMotion(cu, true));
  for (uint32_t p = 0; p < 16; p++)
  {
    EXPECT_EQ(FrucScene::motion(cu, REF_PIC_LIST_0, p).getMv(), kTrue) << p;
    EXPECT_EQ(FrucScene::motion(cu, REF_PIC_LIST_1, p).getRefIdx(), -1) << p;
    EXPECT_EQ(cu->getInterDir(p), 1) << p;
  }
}
}  // namespace
