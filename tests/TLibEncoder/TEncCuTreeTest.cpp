// The recursive CU decision with stand-in mode checks: which checks run at which node
// (picture edges, early skip, early CU, MV precision, intra and PCM rules), the QP loops
// and the quadtree recursion.

#include <gtest/gtest.h>

#include "CuTreeScene.h"

using namespace cutreetest;

namespace
{
// quadtreeOnly: no binary or triple splits (maximum BT depth 0).
SceneOptions sceneOf(int width, int height, SliceType type, const std::function<void(TEncTop&)>& configure,
                     bool quadtreeOnly = false)
{
  SceneOptions o;
  o.width = width;
  o.height = height;
  o.sliceType = type;
  o.configure = [configure, quadtreeOnly](TEncTop& top) {
    top.setUseEarlyCU(false);
    top.setUseEarlySkipDetection(false);
    top.setUseFastDecisionForMerge(false);
    top.setLCTUFast(0);
    top.setIMV(false);
    top.setMaxDeltaQP(0);
    if (quadtreeOnly)
    {
      top.setMaxBTDepth(0);
      top.setMaxBTDepthISliceL(0);
      top.setMaxBTDepthISliceC(0);
    }
    if (configure)
    {
      configure(top);
    }
  };
  return o;
}

// A stand-in whose trials cost their area: the unsplit 64x64 wins over any split.
FakeTrial costByArea(const CheckCall& c, PredMode mode)
{
  FakeTrial t;
  t.mode = mode;
  t.cost = double(c.width * c.height);
  return t;
}

bool atNode(const CheckCall& c, uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
  return c.x == x && c.y == y && c.width == w && c.height == h;
}
}  // namespace

TEST(TEncCuTree, NodesCrossingThePictureRunNoCheck)
{
  // 72x40 with 64x64 CTUs: both CTUs cross the bottom edge, the second also the right.
  CuTreeScene scene(sceneOf(72, 40, I_SLICE, {}));
  scene.cu.fake = true;
  scene.cu.trialOf = [](const CheckCall& c) { return costByArea(c, MODE_INTRA); };
  for (uint32_t addr = 0; addr < scene.numCtus(); addr++)
  {
    scene.decide(addr);
  }
  ASSERT_FALSE(scene.cu.calls.empty());
  for (const CheckCall& c : scene.cu.calls)
  {
    EXPECT_LE(c.x + c.width, 72u) << c.x << "," << c.y << " " << c.width << "x" << c.height;
    EXPECT_LE(c.y + c.height, 40u) << c.x << "," << c.y << " " << c.width << "x" << c.height;
  }
  EXPECT_GT(scene.cu.getCounters().nodes, scene.cu.getCounters().modeSearchNodes);
}

TEST(TEncCuTree, IntraSliceTriesIntraAtEveryNodeAndRecursesTheQuadtree)
{
  CuTreeScene scene(sceneOf(
      64, 64, I_SLICE,
      [](TEncTop& top) {
        top.setMinQTLumaISlice(16);
        top.setMinQTChromaISlice(16);
      },
      true));
  scene.cu.fake = true;
  scene.cu.trialOf = [](const CheckCall& c) { return costByArea(c, MODE_INTRA); };
  scene.decide(0);
  // Luma and chroma trees: 64, 4 x 32 and 16 x 16 nodes each, one intra check apiece.
  const TEncCu::Counters& n = scene.cu.getCounters();
  EXPECT_EQ(n.nodes, 2u * (1 + 4 + 16));
  EXPECT_EQ(scene.cu.count(CheckKind::INTRA), 2u * (1 + 4 + 16));
  EXPECT_EQ(scene.cu.count(CheckKind::MERGE_SKIP) + scene.cu.count(CheckKind::INTER), 0u);
  EXPECT_EQ(n.quadSplitTrials, 2u * (1 + 4));
}

TEST(TEncCuTree, QpLoopsTryEachQpOnceAndTheLosslessTrialFirst)
{
  struct Case
  {
    int maxDeltaQp;
    bool bypass, force;
    std::vector<std::pair<int, bool>> trials;  // (QP offset from the slice QP, lossless) at the CTU node
  } cases[] = {
    { 0, false, false, { { 0, false } } },
    { 2, false, false, { { -2, false }, { -1, false }, { 0, false }, { 1, false }, { 2, false } } },
    { 0, true, false, { { 0, true }, { 0, false } } },
    { 0, true, true, { { 0, true } } },
  };
  for (const Case& c : cases)
  {
    CuTreeScene scene(sceneOf(64, 64, I_SLICE, [&](TEncTop& top) {
      top.setMaxDeltaQP(c.maxDeltaQp);
      top.setMaxCuDQPDepth(0);
      top.setTransquantBypassEnableFlag(c.bypass);
      top.setCUTransquantBypassFlagForce(c.force);
      top.setMinQTLumaISlice(32);
      top.setMinQTChromaISlice(32);
    }));
    scene.cu.fake = true;
    scene.cu.trialOf = [](const CheckCall& call) { return costByArea(call, MODE_INTRA); };
    scene.decide(0);
    std::vector<std::pair<int, bool>> trials;
    for (const CheckCall& call : scene.cu.calls)
    {
      if (call.kind == CheckKind::INTRA && atNode(call, 0, 0, 64, 64) && trials.size() < c.trials.size() + 1)
      {
        trials.emplace_back(call.qp - scene.slice->getSliceQp(), call.lossless);
      }
    }
    // The luma tree's trials come first; the chroma tree repeats them.
    trials.resize(std::min(trials.size(), c.trials.size()));
    EXPECT_EQ(trials, c.trials) << c.maxDeltaQp << c.bypass << c.force;
  }
}

TEST(TEncCuTree, EarlySkipDetectionStopsIntraAndPcmAtItsNode)
{
  for (bool early : { false, true })
  {
    CuTreeScene scene(sceneOf(
        64, 64, P_SLICE,
        [](TEncTop& top) {
          top.setMinQTNonISlice(32);
          top.setUsePCM(true);
          top.setPCMLog2MinSize(3);
          top.setPCMLog2MaxSize(5);
        },
        true));
    scene.cu.fake = true;
    scene.cu.trialOf = [&](const CheckCall& c) {
      FakeTrial t = costByArea(c, c.kind == CheckKind::INTRA || c.kind == CheckKind::PCM ? MODE_INTRA : MODE_INTER);
      if (c.kind == CheckKind::MERGE_SKIP)
      {
        t.earlySkip = early;
        t.residual = false;  // no intra check follows a best without residual
        t.bits = 1000000;    // more than raw PCM bits, so PCM would be tried
      }
      return t;
    };
    scene.decide(0);
    EXPECT_EQ(scene.cu.count(CheckKind::PCM), early ? 0u : 4u);
    EXPECT_EQ(scene.cu.count(CheckKind::INTRA), 0u);
    EXPECT_EQ(scene.cu.getCounters().earlySkips, early ? 5u : 0u);
  }
}

TEST(TEncCuTree, EarlyCuStopsTheQuadtreeBelowASkipBestButNotTheBinaryTree)
{
  for (bool ecu : { false, true })
  {
    CuTreeScene scene(sceneOf(64, 64, P_SLICE, [&](TEncTop& top) {
      top.setUseEarlyCU(ecu);
      top.setMinQTNonISlice(16);
    }));
    scene.cu.fake = true;
    // Distortion grows with the square of the area, so that splits pay.
    scene.cu.trialOf = [](const CheckCall& c) {
      FakeTrial t = costByArea(c, MODE_INTER);
      t.skip = c.kind == CheckKind::MERGE_SKIP;
      t.residual = false;
      t.distortion = c.width * c.height * c.width * c.height / 64;
      t.cost = t.distortion;
      return t;
    };
    scene.decide(0);
    const TEncCu::Counters& n = scene.cu.getCounters();
    EXPECT_EQ(n.quadSplitTrials == 0, ecu);
    EXPECT_GT(n.binarySplitTrials, 0u) << ecu;
  }
}

TEST(TEncCuTree, FourSamplePrecisionOnlyWhileTheIntegerCostIsCloseToTheQuarterCost)
{
  // Quarter-sample precision costs 1000; the 1.06 rule admits integer costs up to 1060.
  for (const std::pair<double, bool>& c : { std::make_pair(1060.0, true), std::make_pair(1061.0, false) })
  {
    CuTreeScene scene(sceneOf(
        64, 64, P_SLICE,
        [](TEncTop& top) {
          top.setIMV(true);
          top.setMinQTNonISlice(64);
        },
        true));
    scene.cu.fake = true;
    scene.cu.trialOf = [&](const CheckCall& call) {
      FakeTrial t;
      t.mode = MODE_INTER;
      t.residual = false;
      t.cost = call.kind != CheckKind::INTER ? MAX_DOUBLE : call.mvPrecision == 0 ? 1000.0 : c.first;
      return t;
    };
    scene.decide(0);
    size_t fourSample = 0;
    for (const CheckCall& call : scene.cu.calls)
    {
      fourSample += call.kind == CheckKind::INTER && call.mvPrecision == 2 ? 1 : 0;
    }
    EXPECT_EQ(fourSample, c.second ? 1u : 0u) << c.first;
  }
}

TEST(TEncCuTree, IntraInInterSlicesOnlyAfterAResultWithResidual)
{
  // The stand-in merge result is labelled intra so that no inter SATD is measured.
  struct Case
  {
    bool disable;
    bool residual;
    bool intraTried;
  } cases[] = { { false, true, true }, { false, false, false }, { true, true, false } };
  for (const Case& c : cases)
  {
    CuTreeScene scene(sceneOf(64, 64, P_SLICE, [&](TEncTop& top) {
      top.setDisableIntraPUsInInterSlices(c.disable);
      top.setMinQTNonISlice(64);
    }));
    scene.cu.fake = true;
    scene.cu.trialOf = [&](const CheckCall& call) {
      FakeTrial t = costByArea(call, MODE_INTRA);
      t.residual = c.residual;
      if (call.kind == CheckKind::INTRA)
      {
        t.cost = MAX_DOUBLE;
      }
      return t;
    };
    scene.decide(0);
    EXPECT_EQ(scene.cu.count(CheckKind::INTRA) > 0, c.intraTried) << c.disable << c.residual;
  }
}

TEST(TEncCuTree, PcmIsTriedWhenTheBestNeedsMoreBitsThanRawSamples)
{
  // 32x32 4:2:0 at 8 bits: 12288 raw bits; the PCM range is 8..32.
  for (const std::pair<uint32_t, bool>& c : { std::make_pair(20000u, true), std::make_pair(100u, false) })
  {
    CuTreeScene scene(sceneOf(
        64, 64, I_SLICE,
        [](TEncTop& top) {
          top.setUsePCM(true);
          top.setPCMLog2MinSize(3);
          top.setPCMLog2MaxSize(5);
          top.setMinQTLumaISlice(32);
          top.setMinQTChromaISlice(32);
        },
        true));
    scene.cu.fake = true;
    scene.cu.trialOf = [&](const CheckCall& call) {
      FakeTrial t = costByArea(call, MODE_INTRA);
      t.bits = c.first;
      // Raw samples at zero distortion never look cheaper than the best's cost of 1000.
      t.cost = call.kind == CheckKind::PCM ? MAX_DOUBLE : 1000.0;
      return t;
    };
    scene.decide(0);
    size_t pcmAt32 = 0;
    size_t pcmAt64 = 0;
    for (const CheckCall& call : scene.cu.calls)
    {
      pcmAt32 += call.kind == CheckKind::PCM && call.width == 32 ? 1 : 0;
      pcmAt64 += call.kind == CheckKind::PCM && call.width == 64 ? 1 : 0;
    }
    // Four blocks of the luma tree; the chroma tree of an I slice never tries PCM.
    EXPECT_EQ(pcmAt32, c.second ? 4u : 0u) << c.first;
    EXPECT_EQ(pcmAt64, 0u);
  }
}

TEST(TEncCuTree, IntraCtuAddsTheChromaTreeToTheLumaTree)
{
  CuTreeScene scene(sceneOf(
      64, 64, I_SLICE,
      [](TEncTop& top) {
        top.setMinQTLumaISlice(64);
        top.setMinQTChromaISlice(64);
      },
      true));
  scene.cu.fake = true;
  scene.cu.trialOf = [&](const CheckCall& c) {
    FakeTrial t = costByArea(c, MODE_INTRA);
    t.distortion = scene.slice->getTextType() == CHANNEL_TYPE_LUMA ? 1000 : 500;
    return t;
  };
  const TComDataCU* ctu = scene.decide(0);
  EXPECT_EQ(ctu->getTotalDistortion(), 1500u);
  EXPECT_GE(ctu->getTotalBits(), 200u);
  EXPECT_EQ(scene.slice->getTextType(), CHANNEL_TYPE_LUMA);
}

TEST(TEncCuTree, DecisionHistoryStartsClearInEveryInterCtu)
{
  // Both CTUs' root blocks are skip; the second must not see the first's marks.
  CuTreeScene scene(sceneOf(128, 64, P_SLICE, [](TEncTop& top) { top.setMinQTNonISlice(64); }, true));
  scene.cu.fake = true;
  std::vector<bool> marked;
  scene.cu.trialOf = [&](const CheckCall& c) {
    if (c.kind == CheckKind::MERGE_SKIP && c.width == 64)
    {
      marked.push_back(scene.pic->getBlockDecision(TComPic::BLOCK_DECIDED_SKIP, 0, 64, 64));
    }
    FakeTrial t = costByArea(c, MODE_INTER);
    t.skip = true;
    t.residual = false;
    return t;
  };
  scene.decide(0);
  EXPECT_TRUE(scene.pic->getBlockDecision(TComPic::BLOCK_DECIDED_SKIP, 0, 64, 64));
  scene.decide(1);
  EXPECT_EQ(marked, std::vector<bool>({ false, false }));
}

TEST(TEncCuTree, LargeCtuFastAsksNoIntraCheckOfBlocksAbove4096Samples)
{
  // A 128 x 128 CTU whose quadtree stops at 64: with LCTUFast the 128 x 128, 128 x 64 and
  // 64 x 128 blocks get no intra check at all (their inter SATD is not measured either).
  for (bool fast : { false, true })
  {
    SCOPED_TRACE(fast);
    SceneOptions o = sceneOf(128, 128, I_SLICE, [fast](TEncTop& top) {
      top.setLCTUFast(fast ? 1 : 0);
      top.setMinQTLumaISlice(64);
      top.setMinQTChromaISlice(64);
      top.setMaxBTDepthISliceL(1);
      top.setMaxBTDepthISliceC(1);
    });
    o.ctuSize = 128;
    CuTreeScene scene(o);
    scene.slice->setMaxBTSize(128);
    scene.cu.fake = true;
    scene.cu.trialOf = [](const CheckCall& c) { return costByArea(c, MODE_INTRA); };
    scene.decide(0);
    size_t large = 0;
    for (const CheckCall& c : scene.cu.calls)
    {
      large += c.kind == CheckKind::INTRA && c.width * c.height > 4096 ? 1 : 0;
    }
    EXPECT_EQ(large == 0, fast);
    EXPECT_GT(scene.cu.count(CheckKind::INTRA), 0u);
  }
}

TEST(TEncCuTree, SecondVisitThroughAnEquivalentRouteReusesTheSavedInterDecision)
{
  if (!TEncCu::DECISION_PRUNING)
  {
    GTEST_SKIP() << "the benchmark-only build reuses no route";
  }
  // The 32 x 32 block at the CTU origin is reached through the vertical then horizontal
  // binary split and again through the horizontal then vertical one, with the same
  // neighbours decided. A saved merge result skips every AMVP check there; a saved
  // quarter-sample AMVP result keeps the quarter-sample check but no MV-precision trial.
  for (bool mergeBest : { true, false })
  {
    SCOPED_TRACE(mergeBest);
    CuTreeScene scene(sceneOf(64, 64, P_SLICE, [](TEncTop& top) {
      top.setIMV(true);
      top.setMinQTNonISlice(64);
      top.setMaxBTDepth(2);
    }));
    scene.slice->setMaxBTSize(64);
    scene.cu.fake = true;
    // Per visit of the block: its AMVP checks at quarter sample and at the other precisions.
    struct Visit
    {
      int quarter = 0;
      int otherPrecisions = 0;
    };
    std::vector<Visit> visits;
    scene.cu.trialOf = [&](const CheckCall& c) {
      FakeTrial t;
      t.mode = MODE_INTER;
      // Distortion = area + 1, so that no split has the unsplit distortion.
      t.distortion = c.width * c.height + 1;
      t.bits = 0;
      const bool winner = mergeBest ? c.kind == CheckKind::MERGE_SKIP
                                    : c.kind == CheckKind::INTER && c.mvPrecision == 0;
      t.merge = c.kind == CheckKind::MERGE_SKIP;
      t.cost = winner ? double(t.distortion) : MAX_DOUBLE;
      if (atNode(c, 0, 0, 32, 32))
      {
        if (c.kind == CheckKind::MERGE_SKIP)
        {
          visits.emplace_back();
        }
        else if (c.kind == CheckKind::INTER)
        {
          (c.mvPrecision == 0 ? visits.back().quarter : visits.back().otherPrecisions)++;
        }
      }
      return t;
    };
    scene.decide(0);
    ASSERT_EQ(visits.size(), 2u);
    EXPECT_EQ(visits[0].quarter, 1);
    EXPECT_GT(visits[0].otherPrecisions, 0);
    EXPECT_EQ(visits[1].quarter, mergeBest ? 0 : 1);
    EXPECT_EQ(visits[1].otherPrecisions, 0);
    EXPECT_GT(scene.cu.getCounters().savedRouteHits, 0u);
  }
}
