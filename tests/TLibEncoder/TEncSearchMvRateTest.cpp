// Bits of the motion data and their cost, and the motion-rate members of the RD cost.

#include <gtest/gtest.h>

#include "SearchTestScene.h"

namespace
{
using namespace vextest;

const uint32_t BIT = 32768;

class MvRateTest : public ::testing::Test
{
protected:
  MvRateTest() : pic(128, 128, 128, CHROMA_420, B_SLICE, 30, [](TComSPS& sps, TComPPS&) { sps.setIMV(true); })
  {
    pic.startAll();
    fillKnownBitCosts(*search.getContextBitCosts());
  }
  TComDataCU* cu() { return pic.ctu(0); }

  CuTestPicture pic;
  TEncSearch search;  // not initialised: the bit counts need only the contexts
};

TEST_F(MvRateTest, MvdComponentBitsByValueAndPrecision)
{
  struct Case
  {
    int value;  // 1/16 sample
    uint8_t imvFlag;
    uint32_t bits;
  };
  const uint32_t gt0 = 1000, gt0Set = 40000, gt1 = 20000, gt1Set = 50000;
  const Case cases[] = {
    { 0, 0, gt0 },
    { 4, 0, gt0Set + gt1 + BIT },  // one quarter sample: greater-0, greater-1, sign
    { -4, 0, gt0Set + gt1 + BIT },
    { 8, 0, gt0Set + gt1Set + 2 * BIT + BIT },    // 2: a - 2 = 0 in 2 bins
    { 16, 0, gt0Set + gt1Set + 4 * BIT + BIT },   // 4: m = 2 reaches k = 2
    { -24, 0, gt0Set + gt1Set + 4 * BIT + BIT },  // 6: m = 4 stays below 2 + 4
    { 40, 0, gt0Set + gt1Set + 6 * BIT + BIT },   // 10: m = 8 - 2 - 4 = 2 < 8
    { 16, 1, gt0Set + gt1 + BIT },                // one sample at integer precision
    { 12, 1, gt0 },                               // below one sample
    { 64, 2, gt0Set + gt1 + BIT },                // four samples
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "value " << c.value << " flag " << int(c.imvFlag));
    cu()->setiMVFlagSubParts(c.imvFlag);
    EXPECT_EQ(c.bits, search.mvComponentBitCost(cu(), 0, c.value));
  }
  // Without adaptive MV resolution in the SPS the flag is not read.
  CuTestPicture quarterOnly(128, 128, 128, CHROMA_420, B_SLICE);
  quarterOnly.startAll();
  quarterOnly.ctu(0)->setiMVFlagSubParts(1);
  EXPECT_EQ(gt0Set + gt1Set + 4 * BIT + BIT, search.mvComponentBitCost(quarterOnly.ctu(0), 0, 16));
  EXPECT_EXIT(search.mvComponentBitCost(cu(), 0, 6), testing::ExitedWithCode(1),
              "iCurVal == \\(iCurVal >> Orlan_AZ07_MV_ADD_PRECISION_BIT_FOR_STORE");
}

TEST_F(MvRateTest, CandidateBitsAgainstThePredictorAtTheSearchShift)
{
  TComRdCost rd;
  TEncCfg cfg;
  TComPattern pattern;
  const MotionVector pred(8, -4);
  pattern.setSearchContext(8, false, cu(), 0, &pred);
  // The search object reads the shift from its RD cost; the bits need nothing else.
  class Probe : public TEncSearch
  {
  public:
    void link(TComRdCost* rd) { m_pcRdCost = rd; }
  } probe;
  fillKnownBitCosts(*probe.getContextBitCosts());
  probe.link(&rd);
  rd.setSearchPrecisionShift(2);
  // Integer candidate (1, 0) as 4 x: (16 - 8, 0 + 4) = quarter-sample (2, 1).
  EXPECT_EQ(search.mvComponentBitCost(cu(), 0, 8) + search.mvComponentBitCost(cu(), 0, 4),
            probe.mvBitCost(pattern, 4, 0));
  rd.setSearchPrecisionShift(0);
  EXPECT_EQ(search.mvComponentBitCost(cu(), 0, 0) + search.mvComponentBitCost(cu(), 0, 0),
            probe.mvBitCost(pattern, 8, -4));
}

TEST_F(MvRateTest, ReferenceIndexBitsForOneToFourReferences)
{
  // Bin 0 in context 0 (0: 100, 1: 200), bin 1 in context 1 (300, 400), then bypass.
  const uint32_t expected[4][4] = {
    { 0, 0, 0, 0 },
    { 100, 200, 0, 0 },
    { 100, 200 + 300, 200 + 400, 0 },
    { 100, 200 + 300, 200 + 400 + BIT, 200 + 400 + BIT },
  };
  for (int n = 1; n <= 4; n++)
  {
    for (int idx = 0; idx < n; idx++)
    {
      SCOPED_TRACE(::testing::Message() << n << " references, index " << idx);
      EXPECT_EQ(expected[n - 1][idx], search.refIdxBitCost(idx, n));
    }
  }
}

TEST_F(MvRateTest, InterDirectionBitsPerCuSizeAndFreeInPSlices)
{
  struct Case
  {
    uint32_t width, height;
    int ctx;  // 5 - ((log2 w - 2 + log2 h - 2 + 1) >> 1), clipped to 0..3
  };
  const Case cases[] = { { 128, 128, 0 }, { 64, 64, 1 }, { 64, 32, 1 }, { 32, 32, 2 }, { 16, 16, 3 }, { 4, 4, 3 } };
  const ModeBitCosts& c = *search.getContextBitCosts();
  for (const Case& k : cases)
  {
    SCOPED_TRACE(::testing::Message() << k.width << "x" << k.height);
    cu()->setSizeSubParts(k.width, k.height, 0);
    uint32_t bits[3];
    search.fillInterDirBits(false, bits, cu(), 0);
    EXPECT_EQ(uint32_t(c.interDirBits[k.ctx][0] + c.interDirBits[4][0]), bits[0]);
    EXPECT_EQ(uint32_t(c.interDirBits[k.ctx][0] + c.interDirBits[4][1]), bits[1]);
    EXPECT_EQ(uint32_t(c.interDirBits[k.ctx][1]), bits[2]);
    search.fillInterDirBits(true, bits, cu(), 0);
    EXPECT_EQ((std::vector<uint32_t>{ 0, 0, 0 }), std::vector<uint32_t>(bits, bits + 3));
  }
}

TEST_F(MvRateTest, MvpIndexTableFromTheContexts)
{
  search.buildMvpIdxBitTable();
  EXPECT_EQ(uint32_t(INT32_MAX), search.getMvpIdxBitTableEntry(0, 0));
  EXPECT_EQ(0u, search.getMvpIdxBitTableEntry(0, 1));
  EXPECT_EQ(uint32_t(INT32_MAX), search.getMvpIdxBitTableEntry(1, 1));
  EXPECT_EQ(7u, search.mvpIdxBitCost(0));
  EXPECT_EQ(9u, search.mvpIdxBitCost(1));
  MvpCandidateList src;
  src.iN = 2;
  src.m_acMvCand[0].set(4, 8);
  src.m_acMvCand[1].set(-4, 0);
  src.m_acMvCand[2].set(99, 99);
  MvpCandidateList dst;
  TEncSearch::copyAmvpList(src, dst);
  EXPECT_EQ(2, dst.iN);
  EXPECT_EQ(src.m_acMvCand[1], dst.m_acMvCand[1]);
  EXPECT_EQ(MotionVector(), dst.m_acMvCand[2]);  // only the count's worth is copied
}

TEST(RdCostMotionRate, LosslessCostPerBitIsSelectedOnlyForBypassCusInMixedMode)
{
  TComRdCost rd;
  const int depth8[2] = { 8, 8 };
  const int depth10[2] = { 10, 10 };
  rd.setLambdaAndMotionCost(16.0, depth8);
  EXPECT_EQ(262144u, rd.getMotionLambdaSad());  // 4 x 65536
  // floor(65536 sqrt(0.57 x 2^(-8/3))) = 19635 and, at 10 bits, with 2^(-20/3).
  EXPECT_EQ(19635u, rd.getMotionLambdaLossless());
  struct Case
  {
    CostMode mode;
    bool bypass;
    bool lossless;
  };
  const Case cases[] = { { COST_MIXED_LOSSLESS_LOSSY_CODING, true, true },
                         { COST_MIXED_LOSSLESS_LOSSY_CODING, false, false },
                         { COST_STANDARD_LOSSY, true, false },
                         { COST_LOSSLESS_CODING, true, false } };
  for (const Case& c : cases)
  {
    rd.setCostMode(c.mode);
    rd.selectMotionLambda(c.bypass);
    EXPECT_EQ(c.lossless ? rd.getMotionLambdaLossless() : rd.getMotionLambdaSad(), rd.getMotionLambdaInUse());
  }
  rd.setCostMode(COST_STANDARD_LOSSY);
  rd.selectMotionLambda(false);
  EXPECT_EQ(4u, rd.getCostOfOneBit());
  EXPECT_FALSE(rd.isBitDomain());
  rd.setLambdaAndMotionCost(16.0, depth10);
  EXPECT_EQ(uint32_t(std::floor(65536.0 * std::sqrt(0.57 * std::pow(2.0, -20.0 / 3.0)))),
            rd.getMotionLambdaLossless());
}

TEST(RdCostMotionRate, BitsToCostTruncatesAndCorrectionsTruncateEachTerm)
{
  TComRdCost rd;
  rd.setLambdaAndMotionCost(2.25);  // sqrt 1.5
  // 3 bits: 3 x 1.5 = 4.5 -> 4; 1.5 bits (49152): 2.25 -> 2.
  EXPECT_EQ(4u, rd.getMotionCost(3 * BIT));
  EXPECT_EQ(2u, rd.getMotionCost(49152));
  // From 1.6 bits (2.4 -> 2) to 2.2 bits (3.3 -> 3): + 1, where the change of bits alone
  // would cost floor(0.9) = 0.
  EXPECT_EQ(101u, rd.correctMotionCost(100, 52429, 72090));
  rd.setLambdaAndMotionCost(4.0);
  rd.saveSliceLambda();
  rd.setLambdaAndMotionCost(9.0);
  EXPECT_EQ(4.0, rd.getSliceLambda());
  EXPECT_EQ(9.0, rd.getLambda());
}

TEST(RdCostMotionRate, MotionSearchRecordTakesBitDepthSubSamplingMeanRemovalAndWeights)
{
  TComRdCost rd;
  std::vector<Pel> org(16 * 16, 0);
  std::vector<Pel> cand(16 * 16, 0);
  TComPattern pattern;
  pattern.setROIY(org.data(), 16, 16, 16);
  const MotionVector pred;
  pattern.setSearchContext(10, true, nullptr, 0, &pred);
  WeightedPredictionParams weights[MAX_NUM_COMPONENT];
  DistortionParams p;
  rd.setMotionSearchDistParams(pattern, cand.data(), 16, p, 1, weights);
  EXPECT_EQ(10, p.iBitDepth);
  EXPECT_EQ(1, p.iSubShift);
  EXPECT_TRUE(p.bMeanRemoved);
  EXPECT_TRUE(p.bWeighted);
  EXPECT_EQ(weights, p.pWeights);
  pattern.setSearchContext(8, false, nullptr, 0, &pred);
  rd.setMotionSearchDistParams(pattern, cand.data(), 16, p);
  EXPECT_FALSE(p.bMeanRemoved);
  EXPECT_FALSE(p.bWeighted);
  EXPECT_EQ(0, p.iSubShift);
}
}  // namespace
