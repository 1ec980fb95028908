// The intra search: the sorted candidate list and the full-RD counts, the choice of a
// mode that predicts the block exactly, the secondary-index limits, the inter-cost early
// exit, the cross-component weight, PCM, and over a table of tools and formats the
// consistency of the chosen CU: its reconstruction equals prediction plus the inverse of
// its stored coefficients.

#include <cmath>

#include <gtest/gtest.h>

#include "IntraSearchScene.h"
#include "TLibCommon/TComQuantParams.h"
#include "TLibCommon/TComReconBilateralFilter.h"

namespace
{
using namespace vextest;

TEST(IntraCandidateList, InsertKeepsAscendingCostsAndEqualCostsInArrivalOrder)
{
  uint32_t modes[4] = {};
  double costs[4] = { MAX_DOUBLE, MAX_DOUBLE, MAX_DOUBLE, MAX_DOUBLE };
  EXPECT_TRUE(TEncSearch::insertCandidateByCost(10, 5.0, 4, modes, costs));
  EXPECT_TRUE(TEncSearch::insertCandidateByCost(11, 3.0, 4, modes, costs));
  EXPECT_TRUE(TEncSearch::insertCandidateByCost(12, 5.0, 4, modes, costs));  // behind the equal 10
  EXPECT_TRUE(TEncSearch::insertCandidateByCost(13, 1.0, 4, modes, costs));
  EXPECT_EQ((std::vector<uint32_t>{ 13, 11, 10, 12 }), std::vector<uint32_t>(modes, modes + 4));
  EXPECT_FALSE(TEncSearch::insertCandidateByCost(14, 5.0, 4, modes, costs));  // beats none
  EXPECT_TRUE(TEncSearch::insertCandidateByCost(15, 4.0, 4, modes, costs));   // 12 falls out
  EXPECT_EQ((std::vector<uint32_t>{ 13, 11, 15, 10 }), std::vector<uint32_t>(modes, modes + 4));
}

TEST(IntraCandidateList, FullRdCountsAtTheCornersOfTheSizeTable)
{
  EXPECT_EQ(3u, TEncSearch::intraFullRdModeCount(128, 128));
  EXPECT_EQ(2u, TEncSearch::intraFullRdModeCount(4, 128));
  EXPECT_EQ(2u, TEncSearch::intraFullRdModeCount(128, 4));
  EXPECT_EQ(2u, TEncSearch::intraFullRdModeCount(64, 4));
  EXPECT_EQ(3u, TEncSearch::intraFullRdModeCount(8, 8));
}

// The luma of the CU predicted by a TComPrediction of its own in mode m (plain references
// or smoothed as the search decides).
void predictOriginalInMode(IntraSearchScene& s, uint32_t mode)
{
  TComTU tu(s.cu());
  const uint32_t size = s.options.cuSize;
  const bool smooth = TComPrediction::isReferenceSmoothingApplied(CHANNEL_TYPE_LUMA, mode, size, size,
                                                                  s.options.format, false);
  s.scene.pred.gatherIntraReferenceSamples(tu, COMPONENT_Y, smooth, false);
  s.scene.pred.predictIntraBlock(COMPONENT_Y, mode, nullptr, 0, s.org.getPlane(COMPONENT_Y),
                                 int(s.org.getWidth(COMPONENT_Y)), tu, smooth);
}

TEST(IntraLumaSearch, ABlockPredictedExactlyByAModeChoosesIt)
{
  for (uint32_t mode : { 0u, 1u, 18u, 23u, 50u, 61u })
  {
    SCOPED_TRACE(mode);
    IntraSceneOptions o;
    o.lambda = 1.0;
    IntraSearchScene s(o);
    predictOriginalInMode(s, mode);
    s.searchIntra();
    EXPECT_EQ(mode, s.cu()->getIntraDir(CHANNEL_TYPE_LUMA, 0));
  }
}

TEST(IntraLumaSearch, SecondaryIndicesTwoAndThreeNeverChoosePlanarOrDc)
{
  IntraSceneOptions o;
  o.lambda = 1.0;
  o.configure = [](TComSPS& sps, TComPPS&) { sps.setUseNSST(true); };
  IntraSearchScene s(o);
  predictOriginalInMode(s, PLANAR_IDX);
  s.searchIntra();
  EXPECT_EQ(uint32_t(PLANAR_IDX), s.cu()->getIntraDir(CHANNEL_TYPE_LUMA, 0));
  for (uint8_t idx : { uint8_t(2), uint8_t(3) })
  {
    SCOPED_TRACE(int(idx));
    s.cu()->setSecondaryTransformIdxSubParts(CHANNEL_TYPE_LUMA, idx);
    s.cu()->setSecondaryTransformIdxSubParts(CHANNEL_TYPE_CHROMA, idx);
    s.searchIntra();
    EXPECT_GT(s.cu()->getIntraDir(CHANNEL_TYPE_LUMA, 0), uint32_t(DC_IDX));
    EXPECT_NE(UINT32_MAX, s.cu()->getTotalDistortion());
  }
}

TEST(IntraLumaSearch, InterCostBelowEveryIntraCostEndsTheSearch)
{
  IntraSceneOptions o;
  o.sliceType = P_SLICE;
  IntraSearchScene s(o);
  s.cu()->setIntraDirSubParts(CHANNEL_TYPE_LUMA, 7, 0);
  s.cu()->setInterSatd(1);
  s.searchIntra();
  EXPECT_EQ(UINT32_MAX, s.cu()->getTotalDistortion());
  EXPECT_EQ(0u, s.cu()->getInterSatd());
  EXPECT_EQ(7u, s.cu()->getIntraDir(CHANNEL_TYPE_LUMA, 0));

  // Unknown inter cost (all ones): never an exit.
  s.cu()->setInterSatd(UINT32_MAX);
  s.searchIntra();
  EXPECT_NE(UINT32_MAX, s.cu()->getTotalDistortion());
}

TEST(CrossComponentWeight, QuotientMapsToTheCodedMagnitudes)
{
  struct Case
  {
    double ratio;  // chroma = ratio x luma
    int alpha;
  };
  const Case cases[] = { { 0.0, 0 }, { 0.05, 0 }, { 0.1, 1 }, { 0.2, 2 }, { 0.3, 2 }, { 0.5, 4 },
                         { 0.75, 8 }, { 1.0, 8 },  { 3.0, 8 }, { -0.5, -4 }, { -1.0, -8 } };
  IntraSceneOptions o;
  o.format = CHROMA_444;
  IntraSearchScene s(o);
  TComTU tu(s.cu());
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.ratio);
    std::vector<Pel> luma(16 * 16), chroma(16 * 16);
    for (int i = 0; i < 256; i++)
    {
      luma[i] = Pel((i % 13) * 8 - 48);
      chroma[i] = Pel(std::lround(c.ratio * luma[i]));
    }
    EXPECT_EQ(c.alpha, s.search.xEstimateCrossComponentWeight(tu, COMPONENT_Cb, luma.data(), chroma.data(), 16, 16,
                                                              16, 16));
    EXPECT_EQ(c.alpha, s.cu()->getCrossComponentPredictionAlpha(0, COMPONENT_Cb));
  }
  // A zero luma residual gives 0.
  std::vector<Pel> zero(256, 0), any(256, 40);
  EXPECT_EQ(0, s.search.xEstimateCrossComponentWeight(tu, COMPONENT_Cr, zero.data(), any.data(), 16, 16, 16, 16));
}

TEST(CrossComponentWeight, SumsDoNotOverflowAtTwelveBits)
{
  // 64 x 64 residuals near +-4095: Sxx alone exceeds 2^32.
  IntraSceneOptions o;
  o.format = CHROMA_444;
  o.bitDepth = 12;
  o.cuSize = 64;
  IntraSearchScene s(o);
  TComTU tu(s.cu());
  std::vector<Pel> luma(64 * 64, 4000), chroma(64 * 64, 2000);
  EXPECT_EQ(4, s.search.xEstimateCrossComponentWeight(tu, COMPONENT_Cb, luma.data(), chroma.data(), 64, 64, 64, 64));
}

TEST(PcmMode, SamplesAreTheOriginalShiftedAndTheDistortionIsZero)
{
  for (int pcmDepth : { 8, 5 })
  {
    SCOPED_TRACE(pcmDepth);
    IntraSceneOptions o;
    o.configure = [pcmDepth](TComSPS& sps, TComPPS&) {
      sps.setUsePCM(true);
      sps.setPCMLog2MinSize(3);
      sps.setPCMLog2MaxSize(5);
      sps.setPCMBitDepth(CHANNEL_TYPE_LUMA, pcmDepth);
      sps.setPCMBitDepth(CHANNEL_TYPE_CHROMA, pcmDepth);
    };
    IntraSearchScene s(o);
    s.cu()->setPCMFlagSubParts(0, 0);
    s.cu()->getPCMFlag()[0] = 1;
    std::fill(s.cu()->getPCMFlag(), s.cu()->getPCMFlag() + s.cu()->getTotalNumPart(), uint8_t(1));
    s.startCu();
    s.search.evaluatePcmMode(s.cu(), &s.org, &s.pred, &s.resi, &s.recon);
    EXPECT_EQ(0u, s.cu()->getTotalDistortion());
    const int shift = 8 - pcmDepth;
    for (ComponentID c : { COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr })
    {
      const int w = int(s.org.getWidth(c));
      for (int i = 0; i < w * int(s.org.getHeight(c)); i++)
      {
        ASSERT_EQ(s.org.getPlane(c)[i] >> shift, s.cu()->getPCMSample(c)[i]);
        ASSERT_EQ(Pel((s.org.getPlane(c)[i] >> shift) << shift), s.recon.getPlane(c)[i]);
      }
    }
    // The bits hold the raw samples: 16 x 16 luma and two 8 x 8 chroma blocks.
    const uint32_t rawBits = uint32_t(pcmDepth) * (256 + 2 * 64);
    EXPECT_GE(s.cu()->getTotalBits(), rawBits);
    EXPECT_LE(s.cu()->getTotalBits(), rawBits + 40);
  }
}
}  // namespace
