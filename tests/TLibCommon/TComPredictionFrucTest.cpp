// FRUC motion derivation: the sub-block size rule, the cases that must return false
// without writing motion, a known translation found by bilateral and template matching
// (with the bi/uni choice of modes 2 and 3 and repeatable results), the point counts of
// the cross refinement, and the same motion and prediction for the encoder's trial CU and
// the decoder's view of a triple-split centre.

#include <gtest/gtest.h>

#include <algorithm>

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

namespace
{
using vextest::PredictionBuffer;
using vextest::TrialCU;

// The partition of the CU's luma sample (x, y), in the CU's own index space.
uint32_t partAt(const TComDataCU* cu, uint32_t x, uint32_t y)
{
  const CuPartitionLayout layout = cu->getPartitionLayout();
  return layout.partOfRaster(layout.rasterOfPart(0) + (y / 4) * layout.unitsPerCtuRow + x / 4);
}

struct TripleCentre
{
  const char* name;
  uint32_t splitCode;
  uint32_t subCuMode;
  uint32_t width, height;
};
const TripleCentre kTripleCentres[] = {
  { "vertical centre", SPLIT_CODE_VER_TT, TT_SUBCU_VER_CENTRE, 32, 64 },
  { "horizontal centre", SPLIT_CODE_HOR_TT, TT_SUBCU_HOR_CENTRE, 64, 32 },
};

// The centre part of a triple split of CTU 4 (at (64, 64) in 64 x 64 CTUs, away from the
// picture edges) as the encoder's trial CU and as the decoder's view of the CTU record.
// The centre lies off the grid of its own size: its partition indices are not offsets
// to add to its z-order index in the CTU. The CTU records above, to the left and of CTU 4
// itself (the parts coded before the CU) carry the true motion.
struct TripleCentreScene
{
  TripleCentreScene(const TripleCentre& c, int refineDepth)
    : f(1, B_SLICE, 192, 192, 64, refineDepth), root(f.s.cur.pic), trial(f.s.cur.pic)
  {
    for (uint32_t addr : { 1u, 3u, 4u })
    {
      f.s.interCtu(addr, f.trueMotion(REF_PIC_LIST_0), f.trueMotion(REF_PIC_LIST_1));
    }
    root->startCtu(&f.s.cur.pic, 4);
    root->storeBTSplitMode(c.splitCode, 64, 64, 0);
    trial->initBinarySubCU(root.get(), 1, 0, c.width, c.height, c.subCuMode, 30);
    TComDataCU* ctu = f.s.cur.ctu(4);
    ctu->setSizeSubParts(c.width, c.height, trial->getZorderIdxInCtu());
    view.initSubCUView(ctu, trial->getZorderIdxInCtu());
    EXPECT_EQ(view.getCUPelX(), trial->getCUPelX());
    EXPECT_EQ(view.getCUPelY(), trial->getCUPelY());
    for (TComDataCU* cu : { trial.get(), &view })
    {
      cu->setPredModeSubParts(MODE_INTER);
      cu->setMergeFlagSubParts(1, 0);
    }
  }
  ~TripleCentreScene() { view.destroy(); }

  // Both records hold the same motion and inter direction at every 4 x 4 unit.
  void expectSameMotion(const TripleCentre& c)
  {
    for (uint32_t y = 0; y < c.height; y += 4)
    {
      for (uint32_t x = 0; x < c.width; x += 4)
      {
        const uint32_t t = partAt(trial.get(), x, y);
        const uint32_t v = partAt(&view, x, y);
        for (RefPicList l : { REF_PIC_LIST_0, REF_PIC_LIST_1 })
        {
          ASSERT_TRUE(sameMotion(FrucScene::motion(trial.get(), l, t), FrucScene::motion(&view, l, v)))
            << "unit at " << x << ", " << y << " list " << l;
        }
        ASSERT_EQ(trial->getInterDir(t), view.getInterDir(v)) << x << ", " << y;
      }
    }
  }

  FrucScene f;
  TrialCU root;
  TrialCU trial;
  TComDataCU view;
};

// The encoder derives FRUC motion on the trial CU, the decoder on the view: both reach
// the same motion in every 8 x 8 sub-block, and both predictions show the reference at
// that motion in the right place.
TEST(TComPredictionFruc, TripleSplitCentreGivesTheSameMotionAndPredictionToTrialCuAndView)
{
  for (const TripleCentre& c : kTripleCentres)
  {
    for (uint8_t mode = 1; mode <= 3; mode++)
    {
      SCOPED_TRACE(testing::Message() << c.name << ", FRUC mode " << int(mode));
      TripleCentreScene t(c, 3);
      PredictionBuffer trialPrediction(t.f.s.cur.pic);
      PredictionBuffer viewPrediction(t.f.s.cur.pic);
      const std::pair<TComDataCU*, TComYuv*> runs[] = { { t.trial.get(), trialPrediction.get() },
                                                        { &t.view, viewPrediction.get() } };
      for (const auto& run : runs)
      {
        TComDataCU* cu = run.first;
        cu->setFRUCMgrModeSubParts(mode);
        TComPrediction::resetFrucStoredTemplateResult();
        ASSERT_TRUE(t.f.s.pred.deriveFrucMergeMotion(cu, 0, false));
        EXPECT_TRUE(t.f.s.pred.searchFrucSubBlockMotion(cu, mode != 1));
        t.f.s.pred.predictInterPartition(cu, run.second, true);
      }
      t.expectSameMotion(c);
      // Every motion of the scene finds the texture itself.
      for (uint32_t y = 0; y < c.height; y++)
      {
        for (uint32_t x = 0; x < c.width; x++)
        {
          const int expected = vextest::texture(int(t.trial->getCUPelX() + x), int(t.trial->getCUPelY() + y));
          ASSERT_EQ(trialPrediction.at(COMPONENT_Y, int(x), int(y)), expected) << "trial CU at " << x << ", " << y;
          ASSERT_EQ(viewPrediction.at(COMPONENT_Y, int(x), int(y)), expected) << "view at " << x << ", " << y;
        }
      }
    }
  }
}

// A CU-level bilateral result one sample off: the sub-block stage moves every 32 x 32
// sub-block onto the true motion. The vertical centre's sub-blocks lie off the 32 x 32
// grid of the CTU, so in the view they are not runs of consecutive partitions.
TEST(TComPredictionFruc, TripleSplitCentreSubBlocksAreRefinedInPlace)
{
  for (const TripleCentre& c : kTripleCentres)
  {
    SCOPED_TRACE(c.name);
    TripleCentreScene t(c, 0);
    const MvRefPair off0(MotionVector(kTrue.getHor() + 16, kTrue.getVer()), t.f.ref0);
    const MvRefPair off1(MotionVector(-kTrue.getHor() - 16, -kTrue.getVer()), t.f.ref1);
    for (TComDataCU* cu : { t.trial.get(), &t.view })
    {
      cu->setFRUCMgrModeSubParts(1);
      InterTestScene::setMotion(cu, off0, off1);
      EXPECT_TRUE(t.f.s.pred.searchFrucSubBlockMotion(cu, false));
    }
    t.expectSameMotion(c);
    for (uint32_t y = 0; y < c.height; y += 4)
    {
      for (uint32_t x = 0; x < c.width; x += 4)
      {
        ASSERT_EQ(FrucScene::motion(&t.view, REF_PIC_LIST_0, partAt(&t.view, x, y)).getMv(), kTrue)
          << x << ", " << y;
      }
    }
  }
}
}  // namespace

namespace
{
// Under a neighbourhood epoch the matching costs of a block, reference and vector are
// kept, plain and mean-removed: every cost equals the one measured afresh, for IC off and
// on, with another start cost, for another block, for the second list's templates and
// after the neighbourhood changed with a new epoch.
TEST(TComPredictionFruc, MatchingCostsKeptUnderAnEpochEqualFreshOnes)
{
  FrucScene f;
  f.s.slice()->setApplyIC(true);
  TComDataCU* cu = f.cu(23, 2);
  TComPrediction& pred = f.s.pred;
  std::vector<MvRefPair> candidates;
  for (int dy = -12; dy <= 12; dy += 6)
  {
    for (int dx = -8; dx <= 8; dx += 2)
    {
      candidates.push_back(MvRefPair(MotionVector(kTrue.getHor() + dx, kTrue.getVer() + dy), f.ref0));
    }
  }
  enum Kind
  {
    TEMPLATE_16,
    TEMPLATE_8,  // the 8 x 8 sub-block at the CU's origin
    BILATERAL,
    SECOND_LIST,  // templates doubled and reduced by a list-0 prediction
    TEMPLATE_LIST1,  // the same list-1 vectors with the block's own templates
    KINDS
  };
  auto measure = [&](Kind kind, uint8_t ic, const MvRefPair& c, uint32_t start) {
    cu->setICFlagSubParts(ic);
    const uint32_t side = kind == TEMPLATE_8 ? 8 : 16;
    if (kind == BILATERAL)
    {
      MvRefPair mirrored;
      return pred.computeFrucBilateralCost(cu, 0, 16, 16, REF_PIC_LIST_0, c, mirrored, start);
    }
    EXPECT_TRUE(pred.prepareFrucTemplate(cu, 0, side, side));
    if (kind == SECOND_LIST || kind == TEMPLATE_LIST1)
    {
      if (kind == SECOND_LIST)
      {
        pred.updateFrucTemplatesForSecondList(cu, 0, 16, 16, f.trueMotion(REF_PIC_LIST_0));
      }
      return pred.computeFrucTemplateCost(cu, 0, 16, 16, REF_PIC_LIST_1, MvRefPair(c.getMv(), f.ref1), start);
    }
    return pred.computeFrucTemplateCost(cu, 0, side, side, REF_PIC_LIST_0, c, start);
  };
  auto freshCosts = [&]() {
    pred.setNeighbourhoodEpoch(0);
    std::vector<uint32_t> costs;
    for (int kind = 0; kind < KINDS; kind++)
    {
      for (uint8_t ic = 0; ic < 2; ic++)
      {
        for (const MvRefPair& c : candidates)
        {
          costs.push_back(measure(Kind(kind), ic, c, 0));
        }
      }
    }
    return costs;
  };
  auto keptCosts = [&](uint64_t epoch, uint32_t start) {
    pred.setNeighbourhoodEpoch(epoch);
    std::vector<uint32_t> costs;
    for (int kind = 0; kind < KINDS; kind++)
    {
      for (uint8_t ic = 0; ic < 2; ic++)
      {
        for (const MvRefPair& c : candidates)
        {
          costs.push_back(measure(Kind(kind), ic, c, start) - start);
        }
      }
    }
    return costs;
  };

  const std::vector<uint32_t> fresh = freshCosts();
  EXPECT_NE(fresh[0], fresh[candidates.size()]) << "IC should change the first cost";
  // The IC-on pass of each kept kind finds the measures of the IC-off pass, and a second
  // round finds both; keys that share a slot of the direct-mapped store replace each
  // other, so not quite all are found.
  const uint64_t keptKinds = KINDS - 1;
  const uint64_t before = pred.getNumFrucCostsReused();
  EXPECT_EQ(keptCosts(1, 0), fresh);
  const uint64_t firstRound = pred.getNumFrucCostsReused() - before;
  EXPECT_LE(firstRound, keptKinds * candidates.size());
  EXPECT_GE(firstRound, keptKinds * candidates.size() * 3 / 4);
  EXPECT_EQ(keptCosts(1, 7), fresh);
  const uint64_t secondRound = pred.getNumFrucCostsReused() - before - firstRound;
  EXPECT_LE(secondRound, 2 * keptKinds * candidates.size());
  EXPECT_GE(secondRound, 2 * keptKinds * candidates.size() * 3 / 4);

  // A new neighbourhood with a new epoch: the templates change, the kept costs go.
  vextest::fillPicture(f.s.cur.pic.getPicYuvRec(),
                       [](ComponentID c, int x, int y) { return c == COMPONENT_Y ? vextest::texture(x + 1, y) : 128; });
  const std::vector<uint32_t> changed = freshCosts();
  EXPECT_NE(changed, fresh);
  EXPECT_EQ(keptCosts(2, 0), changed);
}
}  // namespace

namespace
{
// The candidate lists built under an epoch equal those built without one, for merge and
// AMVP lists of the same CU in turn, and follow a neighbour's new motion under a new epoch.
TEST(TComPredictionFruc, CandidateListsUnderAnEpochEqualFreshOnes)
{
  FrucScene f;
  TComDataCU* cu = f.cu(23, 2);
  TComPrediction& pred = f.s.pred;
  const std::vector<MotionVector> amvp = { MotionVector(4, -8) };
  auto lists = [&](uint64_t epoch) {
    pred.setNeighbourhoodEpoch(epoch);
    std::vector<std::vector<MvRefPair>> made;
    for (int build = 0; build < 3; build++)
    {
      if (build == 1)
      {
        pred.buildFrucCandidateList(cu, 0, REF_PIC_LIST_1, f.ref1, &amvp);
      }
      else
      {
        pred.buildFrucCandidateList(cu, 0, REF_PIC_LIST_0, -1, nullptr);
      }
      made.push_back(pred.getFrucCandidates(REF_PIC_LIST_0));
      made.push_back(pred.getFrucCandidates(REF_PIC_LIST_1));
    }
    return made;
  };
  auto same = [](const std::vector<std::vector<MvRefPair>>& a, const std::vector<std::vector<MvRefPair>>& b) {
    if (a.size() != b.size())
    {
      return false;
    }
    for (size_t i = 0; i < a.size(); i++)
    {
      if (a[i].size() != b[i].size()
          || !std::equal(a[i].begin(), a[i].end(), b[i].begin(), [](const MvRefPair& x, const MvRefPair& y) {
               return sameMotion(x, y);
             }))
      {
        return false;
      }
    }
    return true;
  };
  const auto fresh = lists(0);
  EXPECT_TRUE(same(lists(1), fresh));

  // The left neighbour moves elsewhere; a new epoch declares it.
  f.s.interCtu(22, MvRefPair(MotionVector(-20, 12), f.ref0), MvRefPair(MotionVector(20, -12), f.ref1));
  const auto moved = lists(0);
  EXPECT_FALSE(same(moved, fresh));
  EXPECT_TRUE(same(lists(2), moved));
}
}  // namespace
