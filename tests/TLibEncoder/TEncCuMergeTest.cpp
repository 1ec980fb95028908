// The merge and skip check of the CU decision on a real P slice: one 64 x 64 CTU that is
// not split, one reference picture, the real merge check and stand-ins for the others.
// What is counted: the merge candidates coded with a residual allowed (pass 0) and
// without (pass 1).

#include <gtest/gtest.h>

#include "CuTreeScene.h"

using namespace cutreetest;

namespace
{
struct MergeSetup
{
  bool fdm = false;
  bool esd = false;
  bool bypass = false;  // transquant bypass enabled and forced
  int referenceNoise = 0;  // 0: the reference equals the original
  bool affine = false;     // SPS affine on: the (stand-in) affine check runs first
};

class MergeScene
{
public:
  explicit MergeScene(const MergeSetup& m) : scene(options(m))
  {
    ref = std::make_unique<TEncPic>();
    ref->create(*scene.top.getSPS(), *scene.top.getPPS(), scene.top.getPPS()->getMaxCuDQPDepth() + 1);
    const vextest::SampleGen texture = sceneTexture(8, 1);
    const int noise = m.referenceNoise;
    vextest::fillPicture(ref->getPicYuvRec(), [&](ComponentID c, int x, int y) {
      return Clip3(0, 255, texture(c, x, y) + ((x + 3 * y) % 3 - 1) * noise);
    });
    ref->getSlice(0)->setPOC(0);
    TComSlice* slice = scene.slice;
    slice->setPOC(1);
    slice->setNumRefIdx(REF_PIC_LIST_0, 1);
    slice->setRefPic(ref.get(), REF_PIC_LIST_0, 0);
    slice->setRefPOC(0, REF_PIC_LIST_0, 0);
    slice->setEnableTMVPFlag(false);
    scene.cu.fake = true;
    scene.cu.realMergeFamily = true;
    // The other checks offer nothing.
    scene.cu.trialOf = [](const CheckCall&) { return FakeTrial(); };
  }
  ~MergeScene() { ref->destroy(); }

  static SceneOptions options(const MergeSetup& m)
  {
    SceneOptions o;
    o.sliceType = P_SLICE;
    o.configure = [m](TEncTop& top) {
      top.setUseEarlyCU(false);
      top.setUseEarlySkipDetection(m.esd);
      top.setUseFastDecisionForMerge(m.fdm);
      top.setLCTUFast(0);
      top.setIMV(false);
      top.setMaxDeltaQP(0);
      top.setMinQTNonISlice(64);
      top.setMaxBTDepth(0);
      top.setTMVPModeId(0);
      top.setATMVP(false);
      top.setFRUCMgrMode(0);
      top.setAffine(m.affine);
      top.setMergeComplex(false);
      top.setIlluCompEnable(false);
      top.setMaxNumMergeCand(5);
      top.setTransquantBypassEnableFlag(m.bypass);
      top.setCUTransquantBypassFlagForce(m.bypass);
    };
    return o;
  }

  const TEncCu::Counters& decide()
  {
    scene.decide(0);
    return scene.cu.getCounters();
  }

  CuTreeScene scene;
  std::unique_ptr<TEncPic> ref;
};
}  // namespace

TEST(TEncCuMerge, ResidualPassThenSkipPassOfThePreselectedCandidates)
{
  MergeSetup setup;
  setup.referenceNoise = 6;
  MergeScene s(setup);
  const TEncCu::Counters& n = s.decide();
  EXPECT_GE(n.mergeSkipChecks, 1u);
  // At most four candidates reach the RD passes; a candidate whose residual pass coded
  // no residual is not tried again without one.
  EXPECT_GE(n.mergeRdTrials[0], 1u);
  EXPECT_LE(n.mergeRdTrials[0], 4u);
  EXPECT_LE(n.mergeRdTrials[1], n.mergeRdTrials[0]);
  EXPECT_LT(s.scene.pic->getCtu(0)->getTotalCost(), MAX_DOUBLE);
  EXPECT_TRUE(s.scene.pic->getCtu(0)->getMergeFlag(0));
}

TEST(TEncCuMerge, RepeatedCandidatesArePredictedOnce)
{
  // A lone CTU without TMVP has no spatial or temporal candidate: the list is filled
  // with zero-motion candidates of the only reference, five equal regular candidates.
  // The first is predicted, the four others take its prediction, and the decision is
  // that of five predictions: a still reference makes the first (cheapest index) a skip.
  MergeSetup setup;
  MergeScene s(setup);
  const TEncCu::Counters& n = s.decide();
  EXPECT_EQ(n.mergeSkipChecks, 1u);
  EXPECT_EQ(n.mergePredictionsReused, 4u);
  const TComDataCU* ctu = s.scene.pic->getCtu(0);
  EXPECT_TRUE(ctu->getMergeFlag(0));
  EXPECT_EQ(ctu->getMergeIndex(0), 0);
  EXPECT_TRUE(ctu->getSkipFlag(0));
}

TEST(TEncCuMerge, SkipMarkOfAnotherRouteLeavesOnlyTheSkipPass)
{
  // The block's skip mark, as another route's decision of the same block leaves it: set
  // by the stand-in of the affine check, which the node runs just before the merge check.
  for (bool marked : { false, true })
  {
    SCOPED_TRACE(marked);
    MergeSetup setup;
    setup.referenceNoise = 6;
    setup.affine = true;
    MergeScene s(setup);
    TComPic* pic = s.scene.pic.get();
    s.scene.cu.trialOf = [&](const CheckCall& call) {
      if (call.kind == CheckKind::AFFINE_MERGE)
      {
        pic->setBlockDecision(TComPic::BLOCK_DECIDED_SKIP, 0, 64, 64, marked);
      }
      return FakeTrial();
    };
    const TEncCu::Counters& n = s.decide();
    ASSERT_EQ(s.scene.cu.count(CheckKind::AFFINE_MERGE), 1u);
    if (marked)
    {
      EXPECT_EQ(n.mergeRdTrials[0], 0u);
      EXPECT_GE(n.mergeRdTrials[1], 1u);
      EXPECT_LE(n.mergeRdTrials[1], 4u);
    }
    else
    {
      EXPECT_GE(n.mergeRdTrials[0], 1u);
    }
  }
}

TEST(TEncCuMerge, LosslessCusRunOnlyTheResidualPass)
{
  MergeSetup setup;
  setup.bypass = true;
  setup.referenceNoise = 6;
  MergeScene s(setup);
  const TEncCu::Counters& n = s.decide();
  EXPECT_GT(n.mergeRdTrials[0], 0u);
  EXPECT_EQ(n.mergeRdTrials[1], 0u);
}

TEST(TEncCuMerge, FastDecisionStopsResidualPassesOnceTheBestHasNoResidual)
{
  // Without a neighbour every candidate is the zero motion, so the four with the lowest
  // costs tie and reach the RD passes. The best without residual comes from the first
  // candidate (a reference that differs from the original by +-1) or from the check
  // before the merge check (the stand-in affine check); a lossless CU, whose residual
  // pass is its only one, stops as well.
  struct Case
  {
    bool bypass;
    bool earlierBest;  // the affine stand-in leaves a cheap best without residual
    int referenceNoise;
  } cases[] = { { false, false, 1 }, { false, true, 6 }, { true, true, 6 } };
  for (const Case& c : cases)
  {
    for (bool fdm : { false, true })
    {
      SCOPED_TRACE(testing::Message() << "bypass " << c.bypass << " earlier best " << c.earlierBest << " fdm " << fdm);
      MergeSetup setup;
      setup.fdm = fdm;
      setup.bypass = c.bypass;
      setup.affine = c.earlierBest;
      setup.referenceNoise = c.referenceNoise;
      MergeScene s(setup);
      s.scene.cu.trialOf = [](const CheckCall& call) {
        FakeTrial t;
        if (call.kind == CheckKind::AFFINE_MERGE)
        {
          t.mode = MODE_INTER;
          t.residual = false;
          t.cost = 1;
        }
        return t;
      };
      const TEncCu::Counters& n = s.decide();
      if (fdm)
      {
        EXPECT_EQ(n.mergeRdTrials[0], 1u);
      }
      else
      {
        EXPECT_GT(n.mergeRdTrials[0], 1u);
      }
    }
  }
}

TEST(TEncCuMerge, EarlySkipDetectionFromAMergeBestWithoutResidual)
{
  for (bool esd : { false, true })
  {
    SCOPED_TRACE(esd);
    MergeSetup setup;
    setup.esd = esd;
    setup.referenceNoise = 1;
    MergeScene s(setup);
    const TEncCu::Counters& n = s.decide();
    EXPECT_EQ(n.earlySkips, esd ? 1u : 0u);
  }
}
