// The binary and triple split stages in the CU decision, with stand-in mode checks whose
// trials cost what the test sets: the fast rules that drop splits from the costs found,
// the equal-distortion rule and the quadtree cancellation.

#include <gtest/gtest.h>

#include "CuTreeScene.h"

using namespace cutreetest;

namespace
{
// A 64 x 64 CTU whose quadtree children (32 x 32) are not split further.
SceneOptions stageScene(SliceType type, uint32_t maxBTDepth)
{
  SceneOptions o;
  o.sliceType = type;
  o.configure = [maxBTDepth](TEncTop& top) {
    top.setUseEarlyCU(false);
    top.setUseEarlySkipDetection(false);
    top.setUseFastDecisionForMerge(false);
    top.setLCTUFast(0);
    top.setIMV(false);
    top.setMaxDeltaQP(0);
    top.setMinQTLumaISlice(32);
    top.setMinQTChromaISlice(32);
    top.setMinQTNonISlice(32);
    top.setMaxBTDepth(maxBTDepth);
    top.setMaxBTDepthISliceL(maxBTDepth);
    top.setMaxBTDepthISliceC(maxBTDepth);
  };
  return o;
}

// A trial of that distortion and no bits of its own: the costs the decision compares are
// the distortions plus the bits of the split syntax.
FakeTrial trialOfDistortion(const CheckCall& c, uint32_t distortion)
{
  FakeTrial t;
  t.mode = c.kind == CheckKind::INTRA || c.kind == CheckKind::PCM ? MODE_INTRA : MODE_INTER;
  t.bits = 0;
  t.distortion = distortion;
  t.cost = double(distortion);
  return t;
}

size_t checksOfSize(const CuTreeProbe& cu, uint32_t w, uint32_t h)
{
  size_t n = 0;
  for (const CheckCall& c : cu.calls)
  {
    n += c.width == w && c.height == h ? 1 : 0;
  }
  return n;
}
}  // namespace

TEST(TEncCuSplitStages, ClearlyBetterUnsplitResultStopsTriplesAndQuadtreeInInterSlices)
{
  // The whole CTU has distortion `root`, every smaller block its area. With BT depth 1 the
  // halves split no further.
  const struct
  {
    SliceType type;
    uint32_t root;
    bool stops;
  } cases[] = {
    { P_SLICE, 1000, true },    // below 0.95 x any split (4096 and more)
    { P_SLICE, 4097, false },   // within 5 % of the splits
    { I_SLICE, 1000, false },   // the rule is for P and B slices
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.root);
    CuTreeScene scene(stageScene(c.type, 1));
    scene.slice->setMaxBTSize(64);
    scene.cu.fake = true;
    scene.cu.trialOf = [&](const CheckCall& call) {
      const uint32_t area = call.width * call.height;
      return trialOfDistortion(call, area == 4096 ? c.root : area);
    };
    scene.decide(0);
    const TEncCu::Counters& n = scene.cu.getCounters();
    if (c.stops)
    {
      EXPECT_EQ(n.binarySplitTrials, 2u);
      EXPECT_EQ(n.tripleSplitTrials, 0u);
      EXPECT_EQ(n.quadSplitTrials, 0u);
      EXPECT_EQ(checksOfSize(scene.cu, 32, 32), 0u);
    }
    else
    {
      EXPECT_GT(n.tripleSplitTrials, 0u);
    }
  }
}

TEST(TEncCuSplitStages, EqualDistortionOfTheFirstBinarySplitSkipsTheSecond)
{
  // Square blocks try the vertical split first. When its result has the unsplit
  // distortion, the horizontal halves (64 x 32) are never decided.
  for (bool equal : { true, false })
  {
    SCOPED_TRACE(equal);
    CuTreeScene scene(stageScene(P_SLICE, 1));
    scene.slice->setMaxBTSize(64);
    scene.cu.fake = true;
    scene.cu.trialOf = [&](const CheckCall& call) {
      const uint32_t area = call.width * call.height;
      return trialOfDistortion(call, equal ? 0 : area + 1);
    };
    scene.decide(0);
    EXPECT_GT(checksOfSize(scene.cu, 32, 64), 0u);
    EXPECT_EQ(checksOfSize(scene.cu, 64, 32) > 0, !equal);
  }
}

TEST(TEncCuSplitStages, UnsplitBestAfterBothBinaryDirectionsCancelsTheQuadtreeSplit)
{
  // Every block's distortion is its area + 1, so no split beats the unsplit CTU. The quadtree split is
  // cancelled from maximum BT depth 2 (3 in I slices, which decide two trees).
  const struct
  {
    SliceType type;
    uint32_t maxBTDepth;
    uint64_t quadTrials;
  } cases[] = {
    { P_SLICE, 1, 1 },
    { P_SLICE, 2, 0 },
    { I_SLICE, 2, 2 },
    { I_SLICE, 3, 0 },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.maxBTDepth);
    CuTreeScene scene(stageScene(c.type, c.maxBTDepth));
    scene.slice->setMaxBTSize(64);
    scene.cu.fake = true;
    scene.cu.trialOf = [](const CheckCall& call) {
      const uint32_t area = call.width * call.height;
      return trialOfDistortion(call, area + 1);
    };
    scene.decide(0);
    EXPECT_EQ(scene.cu.getCounters().quadSplitTrials, c.quadTrials);
  }
}

TEST(TEncCuSplitStages, RealIntraDecisionWithBinaryAndTripleSplitsIsCompleteAndRepeatable)
{
  // The real checks on the seeded texture, 72 x 40 so that the CTUs cross both picture
  // edges: every CTU gets a finite cost and its whole area coded, some block is binary or
  // triple split, and a second run decides the same trees.
  auto run = [](std::vector<uint32_t>& codes, std::vector<double>& costs) {
    SceneOptions o;
    o.width = 72;
    o.height = 40;
    CuTreeScene scene(o);
    for (uint32_t addr = 0; addr < scene.numCtus(); addr++)
    {
      TComDataCU* ctu = scene.decide(addr);
      costs.push_back(ctu->getTotalCost());
      EXPECT_LT(ctu->getTotalCost(), MAX_DOUBLE) << addr;
      // Parts outside the picture count as coded too.
      EXPECT_EQ(scene.pic->getCodedAreaInCTU(), 64 * 64) << addr;
      for (uint32_t p = 0; p < ctu->getTotalNumPart(); p++)
      {
        codes.push_back(ctu->getBTSplitCode(CHANNEL_TYPE_LUMA, p));
      }
    }
    return scene.cu.getCounters().binarySplitTrials + scene.cu.getCounters().tripleSplitTrials;
  };
  std::vector<uint32_t> codes[2];
  std::vector<double> costs[2];
  EXPECT_GT(run(codes[0], costs[0]), 0u);
  run(codes[1], costs[1]);
  EXPECT_EQ(codes[0], codes[1]);
  EXPECT_EQ(costs[0], costs[1]);
  bool anySplit = false;
  for (uint32_t code : codes[0])
  {
    anySplit = anySplit || code != 0;
  }
  EXPECT_TRUE(anySplit);
}
