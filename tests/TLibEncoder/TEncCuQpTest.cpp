// CU-level QP of the CU encoder: the base QP from adaptive QP, the QP ranges of unsplit
// nodes and of split trials, the lossless trial, the luma-level delta-QP table, the
// intra Hadamard cost of a CTU and the raw bits of PCM CUs.

#include <gtest/gtest.h>

#include "CuTreeScene.h"
#include "TLibEncoder/TEncSlice.h"

using namespace cutreetest;

namespace
{
// The CTU record and the probe's two CU records of the CTU size, started at CTU 0.
struct QpFixture
{
  explicit QpFixture(const std::function<void(TEncTop&)>& configure, int bitDepth = 8)
    : scene([&] {
        SceneOptions o;
        o.configure = configure;
        o.bitDepth = bitDepth;
        return o;
      }())
  {
    best = scene.cu.bestCu(64, 64);
    temp = scene.cu.tempCu(64, 64);
    best->startCtu(scene.pic.get(), 0);
    temp->startCtu(scene.pic.get(), 0);
  }
  int sliceQp() const { return scene.slice->getSliceQp(); }

  CuTreeScene scene;
  TComDataCU* best = nullptr;
  TComDataCU* temp = nullptr;
};
}  // namespace

TEST(TEncCuQp, WithoutAdaptiveQpEveryBlockStartsFromTheSliceQp)
{
  QpFixture f([](TEncTop& top) { top.setAdaptiveQP(false); });
  for (uint32_t depth : { 0u, 1u, 2u, 3u })
  {
    EXPECT_EQ(f.scene.cu.xComputeAdaptiveQp(f.best, depth), f.sliceQp()) << depth;
  }
}

TEST(TEncCuQp, AdaptiveQpFollowsTheActivityRatio)
{
  // Range 6: k = 2, so activity 4m moves the QP by floor(6 log2(9 / 6) + 0.49999) = 4.
  struct Case
  {
    double activityFactor;
    int delta;
  } cases[] = { { 1.0, 0 }, { 4.0, 4 }, { 0.25, -4 } };
  for (const Case& c : cases)
  {
    QpFixture f([](TEncTop& top) {
      top.setAdaptiveQP(true);
      top.setMaxQPAdaptationRange(6);
    });
    TEncPicQPAdaptationLayer* layer = f.scene.pic->getAqLayer(0);
    layer->setAvgActivity(100.0);
    layer->setActivity(0, 100.0 * c.activityFactor);
    EXPECT_EQ(f.scene.cu.xComputeAdaptiveQp(f.best, 0), f.sliceQp() + c.delta) << c.activityFactor;
  }
}

TEST(TEncCuQp, UnsplitRangesAtAndBelowAQuantisationGroupStart)
{
  // MaxCuDQPDepth 1: a QG starts at area depth 2 or less (64x64, 32x32), 32x16 lies inside.
  struct Case
  {
    int maxDeltaQp;
    uint32_t depth, width, height;
    bool qgStart;
  } cases[] = { { 0, 0, 64, 64, true }, { 0, 1, 32, 32, true }, { 2, 0, 64, 64, true },
                { 2, 1, 32, 32, true }, { 2, 1, 32, 16, false } };
  for (const Case& c : cases)
  {
    QpFixture f([&](TEncTop& top) {
      top.setMaxDeltaQP(c.maxDeltaQp);
      top.setMaxCuDQPDepth(1);
    });
    const int base = f.sliceQp();
    f.temp->initTrialCU(0, base + 3, false);
    const CuTreeProbe::NodeQpRange r = f.scene.cu.xUnsplitQpRange(f.best, f.temp, c.depth, c.width, c.height, base);
    SCOPED_TRACE(testing::Message() << c.maxDeltaQp << " " << c.width << "x" << c.height);
    if (c.qgStart)
    {
      EXPECT_EQ(r.minQp, base - c.maxDeltaQp);
      EXPECT_EQ(r.maxQp, base + c.maxDeltaQp);
      EXPECT_EQ(f.best->getQuantGroupZorderIdx(), f.best->getZorderIdxInCtu());
    }
    else
    {
      // Inside a QG the block takes the group's QP, whatever the base.
      EXPECT_EQ(r.minQp, base + 3);
      EXPECT_EQ(r.maxQp, base + 3);
    }
    EXPECT_FALSE(r.addLossless);
  }
}

TEST(TEncCuQp, LosslessTrialComesFirstAndAloneWhenForced)
{
  for (bool force : { false, true })
  {
    QpFixture f([&](TEncTop& top) {
      top.setTransquantBypassEnableFlag(true);
      top.setCUTransquantBypassFlagForce(force);
    });
    const int base = f.sliceQp();
    const CuTreeProbe::NodeQpRange r = f.scene.cu.xUnsplitQpRange(f.best, f.temp, 0, 64, 64, base);
    EXPECT_TRUE(r.addLossless);
    EXPECT_EQ(r.lowestQp, base);
    EXPECT_EQ(r.minQp, base - 1);
    EXPECT_EQ(r.maxQp, force ? base - 1 : base) << force;
  }
}

TEST(TEncCuQp, SplitRangesByAreaDepth)
{
  QpFixture f([](TEncTop& top) {
    top.setMaxDeltaQP(2);
    top.setMaxCuDQPDepth(1);
  });
  const int base = f.sliceQp();
  f.temp->initTrialCU(0, base + 5, false);
  struct Case
  {
    uint32_t depth, width, height;
    int minQp, maxQp;
  } cases[] = { { 0, 64, 64, base, base }, { 1, 32, 32, base - 2, base + 2 }, { 1, 32, 16, base + 5, base + 5 } };
  for (const Case& c : cases)
  {
    int minQp = 0;
    int maxQp = 0;
    f.scene.cu.xSplitQpRange(f.temp, c.depth, c.width, c.height, base, minQp, maxQp);
    EXPECT_EQ(minQp, c.minQp) << c.width << "x" << c.height;
    EXPECT_EQ(maxQp, c.maxQp) << c.width << "x" << c.height;
  }
}

TEST(TEncCuQp, LumaLevelTableAndBlockMean)
{
  // Points (100, 1) and (600, -3); a table without points gives 0 everywhere.
  for (bool withPoints : { false, true })
  {
    QpFixture f(
        [&](TEncTop& top) {
          LumaLevelToDeltaQPMapping mapping;
          mapping.mode = LUMALVL_TO_DQP_AVG_METHOD;
          if (withPoints)
          {
            mapping.mapping = { { 100, 1 }, { 600, -3 } };
          }
          top.setLumaLevelToDeltaQPMapping(mapping);
        },
        10);
    const int expected[][2] = { { 0, 0 }, { 99, 0 }, { 100, 1 }, { 599, 1 }, { 600, -3 }, { 1023, -3 } };
    for (const auto& e : expected)
    {
      EXPECT_EQ(f.scene.cu.lumaLevelEntry(e[0]), withPoints ? e[1] : 0) << e[0];
    }
    // Block means at or above 1023 use entry 1023.
    TComYuv* org = f.scene.cu.origYuv(64, 64);
    f.best->initTrialCU(0, f.sliceQp(), false);
    for (const auto& level : { std::make_pair(1023, -3), std::make_pair(300, 1), std::make_pair(20, 0) })
    {
      std::fill_n(org->getPlane(COMPONENT_Y), 64 * 64, Pel(level.first));
      EXPECT_EQ(f.scene.cu.xLumaLevelDeltaQp(f.best, org), withPoints ? level.second : 0) << level.first;
    }
  }
}

TEST(TEncCuQp, CtuHadamardCostCountsWholeBlocksOnly)
{
  QpFixture f([](TEncTop&) {});
  TComPicYuv* org = f.scene.pic->getPicYuvOrg();
  const int stride = org->getStride(COMPONENT_Y);
  Pel* plane = org->getPlaneOrigin(COMPONENT_Y);
  auto flat = [&]() {
    for (int y = 0; y < 64; y++)
    {
      std::fill_n(plane + y * stride, 64, Pel(90));
    }
  };
  flat();
  EXPECT_EQ(f.scene.cu.ctuIntraHadamardCost(f.best, 64, 64), 0);
  // An impulse of 100 over a flat block: 63 coefficients of magnitude 100 besides DC.
  plane[20 * stride + 20] = 190;
  EXPECT_EQ(f.scene.cu.ctuIntraHadamardCost(f.best, 64, 64), (63 * 100 + 2) >> 2);
  // A 60x60 visible CTU counts its 7x7 whole blocks: an impulse in column 60 is not seen.
  EXPECT_EQ(f.scene.cu.ctuIntraHadamardCost(f.best, 60, 60), (63 * 100 + 2) >> 2);
  flat();
  plane[30 * stride + 61] = 190;
  EXPECT_EQ(f.scene.cu.ctuIntraHadamardCost(f.best, 60, 60), 0);
  EXPECT_EQ(f.scene.cu.ctuIntraHadamardCost(f.best, 64, 64), (63 * 100 + 2) >> 2);
}

TEST(TEncCuQp, PcmRawBitsOfAnEightByEightCu)
{
  const std::pair<ChromaFormat, uint32_t> cases[] = {
    { CHROMA_400, 512 }, { CHROMA_420, 768 }, { CHROMA_422, 1024 }, { CHROMA_444, 1536 }
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(TEncCu::pcmRawBits(8, 8, c.first, 8, 8), c.second) << int(c.first);
  }
  // Luma and chroma bit depths weigh separately: 10-bit luma, 8-bit chroma, 4:2:0.
  EXPECT_EQ(TEncCu::pcmRawBits(16, 8, CHROMA_420, 10, 8), (128u * (20 + 8)) >> 1);
}

TEST(TEncCuQp, RateControlSetsBothRangesToTheControllersCtuQp)
{
  QpFixture f([](TEncTop& top) {
    top.setRateControl(true);
    top.setTargetBitrate(100000);
    top.setFrameRate(30);
    top.setFramesToBeEncoded(2);
    top.setMaxDeltaQP(2);
    top.setMaxCuDQPDepth(1);
  });
  const int base = f.sliceQp();
  f.scene.top.getRateCtrl()->setCtuQp(base + 2);
  f.temp->initTrialCU(0, base, false);
  const CuTreeProbe::NodeQpRange r = f.scene.cu.xUnsplitQpRange(f.best, f.temp, 0, 64, 64, base);
  EXPECT_EQ(r.minQp, base + 2);
  EXPECT_EQ(r.maxQp, base + 2);
  // Inside a quantisation group too, and for the split trial.
  const CuTreeProbe::NodeQpRange inner = f.scene.cu.xUnsplitQpRange(f.best, f.temp, 1, 32, 16, base);
  EXPECT_EQ(inner.minQp, base + 2);
  int minQp = 0;
  int maxQp = 0;
  f.scene.cu.xSplitQpRange(f.temp, 0, 64, 64, base, minQp, maxQp);
  EXPECT_EQ(minQp, base + 2);
  EXPECT_EQ(maxQp, base + 2);
}
