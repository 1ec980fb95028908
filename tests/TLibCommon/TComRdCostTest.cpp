// TComRdCost: costs and lambdas, the choice of distortion function, and known values of
// every distortion family on tiny blocks (through the codec's forms at each bit depth;
// the plain-vs-vector equality is in TComRdCostKernelTest).

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComPattern.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComRdCostWeightPrediction.h"
#include "TLibCommon/TComRom.h"
#include "common/TestSupport.h"

namespace
{
// A block of samples inside a wider buffer (stride = width + 3), all `value` at first.
struct TestBlock
{
  int width;
  int height;
  int stride;
  std::vector<Pel> samples;

  TestBlock(int w, int h, int value = 0) : width(w), height(h), stride(w + 3), samples(size_t(stride) * h, Pel(value)) {}

  Pel& at(int x, int y) { return samples[size_t(y) * stride + x]; }
  Pel* data() { return samples.data(); }
  const Pel* data() const { return samples.data(); }

  // Sets every sample to f(x, y).
  template <typename F> TestBlock& set(F f)
  {
    for (int y = 0; y < height; y++)
    {
      for (int x = 0; x < width; x++)
      {
        at(x, y) = Pel(f(x, y));
      }
    }
    return *this;
  }
};

// A random block of samples of a bit depth.
TestBlock randomBlock(std::mt19937& rng, int w, int h, int bitDepth)
{
  std::uniform_int_distribution<int> sample(0, (1 << bitDepth) - 1);
  return TestBlock(w, h).set([&](int, int) { return sample(rng); });
}

// A record measuring cand against org.
DistortionParams record(const TestBlock& org, const TestBlock& cand, int bitDepth)
{
  DistortionParams p;
  p.pOrgBlock = org.data();
  p.iOrgStride = org.stride;
  p.pCandBlock = cand.data();
  p.iCandStride = cand.stride;
  p.iCols = org.width;
  p.iRows = org.height;
  p.iBitDepth = bitDepth;
  return p;
}

// Unit weights of shift s: P(c) = c for every c >= 0.
WeightedPredictionParams unitWeights(int shift)
{
  WeightedPredictionParams wp;
  wp.w = 1 << shift;
  wp.shift = shift;
  wp.round = shift ? 1 << (shift - 1) : 0;
  wp.offset = 0;
  return wp;
}

class TComRdCostTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { initGlobalTables(); }
  static void TearDownTestSuite() { destroyGlobalTables(); }

  TComRdCost rd;
};

// ---------------------------------------------------------------------------------
// Costs and lambdas

TEST_F(TComRdCostTest, DefaultCostUsesTheLambdaOfTheLastReset)
{
  rd.setLambdaAndMotionCost(1.0);
  rd.resetLambda();
  EXPECT_EQ(110.0, rd.computeRdCost(10, 100, DIST_DEFAULT));
  rd.setLambdaAndMotionCost(2.0);
  EXPECT_EQ(110.0, rd.computeRdCost(10, 100, DIST_DEFAULT));
  EXPECT_EQ(120.0, rd.computeRdCost(10, 100, DIST_DEFAULT_BASE));
  EXPECT_EQ(2.0, rd.getLambda());
  EXPECT_DOUBLE_EQ(std::sqrt(2.0), rd.getSqrtLambda());
}

TEST_F(TComRdCostTest, CostsOfEveryTypeAndMode)
{
  struct Case
  {
    CostMode mode;
    double lambda;
    uint32_t bits;
    Distortion dist;
    DistFuncType type;
    double cost;
  };
  const Case cases[] = {
    // Lossy: floor(bits x lambda + dist + 0.5).
    { COST_STANDARD_LOSSY, 0.25, 2, 10, DIST_DEFAULT, 11.0 },
    { COST_STANDARD_LOSSY, 0.25, 1, 10, DIST_DEFAULT, 10.0 },
    // Motion lambda of 4.0 is 131072 in 16.16: floor(50 + floor(3 x 131072 + 0.5) / 65536).
    { COST_STANDARD_LOSSY, 4.0, 3, 50, DIST_SAD, 56.0 },
    { COST_STANDARD_LOSSY, 2.0, 1, 10, DIST_SAD, 11.0 },  // floor(10 + 92681 / 65536)
    // The bit domain: dist / lambda + bits, for the motion lambda dist x 65536 / F + bits.
    { COST_LOSSLESS_CODING, 2.0, 10, 100, DIST_DEFAULT, 60.0 },
    { COST_MIXED_LOSSLESS_LOSSY_CODING, 4.0, 3, 50, DIST_SAD, 28.0 },
    { COST_SEQUENCE_LEVEL_LOSSLESS, 4.0, 3, 50, DIST_DEFAULT_BASE, 15.5 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", type " << c.type << ", lambda " << c.lambda);
    rd.setCostMode(c.mode);
    rd.setLambdaAndMotionCost(c.lambda);
    rd.resetLambda();
    EXPECT_EQ(c.cost, rd.computeRdCost(c.bits, c.dist, c.type));
  }
}

TEST_F(TComRdCostTest, PictureCostIsNotRounded)
{
  rd.setPictureLambda(2.5);
  EXPECT_EQ(17.5, rd.computePictureRdCost(3, 10));
  EXPECT_EQ(18.0, rd.computeRdCost(3, 10, DIST_PICTURE));  // the block cost rounds
  rd.setCostMode(COST_LOSSLESS_CODING);
  EXPECT_EQ(7.0, rd.computePictureRdCost(3, 10));
  // A 64-bit count of bits beyond 32 bits.
  rd.setCostMode(COST_STANDARD_LOSSY);
  EXPECT_EQ(2.5 * 4294967296.0 * 2 + 1.0, rd.computePictureRdCost(uint64_t(1) << 33, 1));
}

TEST_F(TComRdCostTest, ChromaDistortionWeightIsTheMeanOfCbAndCr)
{
  rd.setComponentDistortionWeight(COMPONENT_Cb, 0.5);
  rd.setComponentDistortionWeight(COMPONENT_Cr, 1.5);
  EXPECT_EQ(1.0, rd.getChromaDistortionWeight());
}

// ---------------------------------------------------------------------------------
// Choice of function

TEST_F(TComRdCostTest, FunctionByTypeAndWidth)
{
  struct Case
  {
    DistFuncType type;
    int width;
    FpDistFunc expected;
  };
  const Case cases[] = {
    { DIST_SSE, 4, TComRdCost::distSse4 },
    { DIST_SSE, 64, TComRdCost::distSse64 },
    { DIST_SSE, 12, TComRdCost::distSse },   // not a power of two: any width
    { DIST_SSE, 128, TComRdCost::distSse },  // above 64: any width
    { DIST_SSE, 2, TComRdCost::distSse },
    { DIST_SSE, 1, TComRdCost::distSse },  // not the slot before the family
    { DIST_SAD, 24, TComRdCost::distSad },
    { DIST_SAD, 16, TComRdCost::distSad16 },
    { DIST_SAD_SUBPEL, 32, TComRdCost::distSad32 },
    { DIST_SAD_SUBPEL, 1, TComRdCost::distSad },
    { DIST_HADAMARD, 8, TComRdCost::distHadamard },
    { DIST_HADAMARD, 128, TComRdCost::distHadamard },
    { DIST_SSE_LUMA_WEIGHTED, 8, TComRdCost::distSseLumaWeighted8 },
    { DIST_SSE_LUMA_WEIGHTED, 48, TComRdCost::distSseLumaWeighted },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << ", width " << c.width);
    EXPECT_EQ(c.expected, rd.getDistortionFunction(c.type, c.width));
    DistortionParams p;
    rd.setSizeDistParams(c.width, 4, c.type, p);
    EXPECT_EQ(c.expected, p.pfnDistortion);
  }
}

TEST_F(TComRdCostTest, MotionSearchSetUpsOverrideWidths12To48)
{
  struct Case
  {
    int width;
    FpDistFunc integer;
    FpDistFunc subPel;
    FpDistFunc block;
  };
  const Case cases[] = {
    { 12, TComRdCost::distSad12, TComRdCost::distSad12, TComRdCost::distSad },
    { 24, TComRdCost::distSad24, TComRdCost::distSad24, TComRdCost::distSad },
    { 48, TComRdCost::distSad48, TComRdCost::distSad48, TComRdCost::distSad },
    { 16, TComRdCost::distSad16, TComRdCost::distSad16, TComRdCost::distSad16 },
    { 128, TComRdCost::distSad, TComRdCost::distSad, TComRdCost::distSad },
  };
  TestBlock org(128, 8);
  TestBlock cand(128, 8);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "width " << c.width);
    TComPattern pattern;
    pattern.setROIY(org.data(), c.width, 8, org.stride);
    DistortionParams p;
    p.iStep = 3;
    p.iSubShift = 1;
    rd.setMotionSearchDistParams(pattern, cand.data(), cand.stride, p);
    EXPECT_EQ(c.integer, p.pfnDistortion);
    EXPECT_EQ(3, p.iStep);  // left as it was
    EXPECT_EQ(0, p.iSubShift);
    EXPECT_EQ(org.data(), p.pOrgBlock);
    EXPECT_EQ(c.width, p.iCols);
    EXPECT_EQ(8, p.iRows);

    rd.setSubPelDistParams(pattern, cand.data(), cand.stride, 4, p, false);
    EXPECT_EQ(c.subPel, p.pfnDistortion);
    EXPECT_EQ(1, p.iStep);  // the step passed is ignored
    rd.setSubPelDistParams(pattern, cand.data(), cand.stride, 4, p, true);
    EXPECT_EQ(TComRdCost::distHadamard, p.pfnDistortion);

    rd.setBlockDistParams(p, 10, org.data(), org.stride, cand.data(), cand.stride, c.width, 8, false);
    EXPECT_EQ(c.block, p.pfnDistortion);
    EXPECT_EQ(10, p.iBitDepth);
    rd.setBlockDistParams(p, 10, org.data(), org.stride, cand.data(), cand.stride, c.width, 8, true);
    EXPECT_EQ(TComRdCost::distHadamard, p.pfnDistortion);
  }
}

// ---------------------------------------------------------------------------------
// SAD and SSE

TEST_F(TComRdCostTest, SadOfAConstantDifferenceInEveryMember)
{
  struct Case
  {
    FpDistFunc func;
    int width;
  };
  const Case cases[] = {
    { TComRdCost::distSad, 8 },     { TComRdCost::distSad, 20 },   { TComRdCost::distSad, 128 },
    { TComRdCost::distSad4, 4 },    { TComRdCost::distSad8, 8 },   { TComRdCost::distSad12, 12 },
    { TComRdCost::distSad16, 16 },  { TComRdCost::distSad24, 24 }, { TComRdCost::distSad32, 32 },
    { TComRdCost::distSad48, 48 },  { TComRdCost::distSad64, 64 }, { TComRdCost::distSad16N, 48 },
    { TComRdCost::distSad16N, 128 },
  };
  for (const Case& c : cases)
  {
    for (int bitDepth : { 8, 10, 12 })
    {
      SCOPED_TRACE(::testing::Message() << "width " << c.width << ", bit depth " << bitDepth);
      const TestBlock org = TestBlock(c.width, 8).set([](int x, int y) { return 100 + x + y; });
      const TestBlock cand = TestBlock(c.width, 8).set([](int x, int y) { return 104 + x + y; });
      DistortionParams p = record(org, cand, bitDepth);
      // 4 x samples, normalised to 8 bits: at 10 bits 4 x samples >> 2 = samples.
      EXPECT_EQ(Distortion(4 * c.width * 8) >> (bitDepth - 8), c.func(&p));
    }
  }
}

// Every second row, twice: the width-specific members take rows 0, 2, 4, ...; the any-
// width member takes the upper half of the block.
TEST_F(TComRdCostTest, RowSubsampledSad)
{
  struct Case
  {
    FpDistFunc func;
    int width;
    int height;
    bool upperHalf;
  };
  const Case cases[] = {
    { TComRdCost::distSad4, 4, 8, false },
    { TComRdCost::distSad16N, 32, 8, false },
    { TComRdCost::distSad64, 64, 4, false },
    { TComRdCost::distSad, 128, 8, true },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    const TestBlock org(c.width, c.height, 50);
    // Rows that are measured differ by 1, the others by 40.
    const TestBlock cand = TestBlock(c.width, c.height).set([&](int, int y) {
      const bool measured = c.upperHalf ? y < c.height / 2 : (y % 2) == 0;
      return measured ? 51 : 90;
    });
    DistortionParams p = record(org, cand, 8);
    p.iSubShift = 1;
    EXPECT_EQ(Distortion(c.width * c.height / 2 * 2), c.func(&p));
  }
}

TEST_F(TComRdCostTest, SseShiftsEachSquareBeforeSumming)
{
  struct Case
  {
    int width;
    int height;
    int difference;
    int bitDepth;
    Distortion expected;
  };
  const Case cases[] = {
    { 8, 4, 3, 10, 0 },        // 9 >> 4 = 0 per sample
    { 8, 4, -4, 10, 32 },      // 16 >> 4 = 1 per sample
    { 2, 4, 5, 8, 8 * 25 },    // a 2-wide chroma block
    { 5, 3, -3, 8, 15 * 9 },   // an odd width
    { 16, 2, 64, 12, 32 * 16 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " at bit depth " << c.bitDepth);
    const TestBlock org(c.width, c.height, 500);
    const TestBlock cand(c.width, c.height, 500 + c.difference);
    DistortionParams p = record(org, cand, c.bitDepth);
    EXPECT_EQ(c.expected, TComRdCost::distSse(&p));
  }
}

TEST_F(TComRdCostTest, BlockDistortionScalesChromaAndTruncates)
{
  rd.setComponentDistortionWeight(COMPONENT_Cb, 0.7);
  // Squared errors 961 + 36 + 4 = 1001.
  TestBlock org(4, 4, 100);
  TestBlock rec(4, 4, 100);
  rec.at(0, 0) = 131;
  rec.at(1, 2) = 94;
  rec.at(3, 3) = 102;
  EXPECT_EQ(1001u, rd.getBlockDistortion(8, rec.data(), rec.stride, org.data(), org.stride, 4, 4, COMPONENT_Y,
                                         DIST_SSE, nullptr, 0, CHROMA_420));
  EXPECT_EQ(700u, rd.getBlockDistortion(8, rec.data(), rec.stride, org.data(), org.stride, 4, 4, COMPONENT_Cb,
                                        DIST_SSE, org.data(), org.stride, CHROMA_420));
}

// ---------------------------------------------------------------------------------
// Mean-removed SAD

TEST_F(TComRdCostTest, MeanRemovedSadIgnoresAConstantOffset)
{
  const FpDistFunc members[] = { TComRdCost::distSad, TComRdCost::distSad8, TComRdCost::distSad16N };
  std::mt19937 rng(vextest::testSeed());
  SCOPED_TRACE(vextest::seedTrace(rng()));
  for (FpDistFunc func : members)
  {
    for (int c : { -37, 0, 5, 200 })
    {
      SCOPED_TRACE(::testing::Message() << "offset " << c);
      TestBlock org = randomBlock(rng, func == TComRdCost::distSad16N ? 32 : 8, 8, 8);
      TestBlock cand = TestBlock(org.width, 8).set([&](int x, int y) { return org.at(x, y) + c; });
      DistortionParams p = record(org, cand, 8);
      p.bMeanRemoved = true;
      p.bWeighted = true;  // ignored: the mean-removed form has no weights
      p.pWeights = nullptr;
      EXPECT_EQ(0u, func(&p));
      p.iSubShift = 1;
      EXPECT_EQ(0u, func(&p));
    }
  }
}

TEST_F(TComRdCostTest, MeanRemovedSadOffsetTruncatesTowardZero)
{
  // Every row of the original sums 5 more (or 5 less) than the candidate's: the offset
  // is 5 / 4 = 1 (or -1), leaving |4| + 3 x |1| per row.
  const TestBlock zero(4, 4, 20);
  const TestBlock impulse = TestBlock(4, 4, 20).set([](int x, int) { return x == 0 ? 25 : 20; });
  DistortionParams above = record(impulse, zero, 8);
  above.bMeanRemoved = true;
  EXPECT_EQ(4u * 7, TComRdCost::distSad4(&above));
  DistortionParams below = record(zero, impulse, 8);
  below.bMeanRemoved = true;
  EXPECT_EQ(4u * 7, TComRdCost::distSad4(&below));
}

TEST_F(TComRdCostTest, MeanRemovedSadMeanModes)
{
  TestBlock org(8, 4, 60);
  const TestBlock cand(8, 4, 50);
  DistortionParams p = record(org, cand, 8);
  p.bMeanRemoved = true;
  p.iMeanMode = 0;
  EXPECT_EQ(0u, TComRdCost::distSad8(&p));
  EXPECT_EQ(60 * 32, p.iOrgSum);
  EXPECT_EQ(50 * 32, p.iCandSum);

  // Mode 1 takes the kept original sum even though the block has changed since.
  org.set([](int, int) { return 70; });
  p.iMeanMode = 1;
  EXPECT_EQ(10u * 32, TComRdCost::distSad8(&p));
  EXPECT_EQ(60 * 32, p.iOrgSum);

  // Any other mode measures without an offset.
  p.iMeanMode = 2;
  EXPECT_EQ(20u * 32, TComRdCost::distSad8(&p));
}

// ---------------------------------------------------------------------------------
// Luma-level-weighted SSE

class LumaLevelWeightTest : public TComRdCostTest
{
protected:
  void SetUp() override { TComRdCost::buildLumaLevelWeightTable(true); }
};

TEST_F(LumaLevelWeightTest, TableValues)
{
  EXPECT_NEAR(1.0, g_lumaLevelWeights[0], 1e-12);
  EXPECT_NEAR(1.0, g_lumaLevelWeights[100], 1e-12);
  EXPECT_NEAR(2.0, g_lumaLevelWeights[200], 1e-12);
  EXPECT_NEAR(16.0, g_lumaLevelWeights[500], 1e-12);
  EXPECT_NEAR(16.0, g_lumaLevelWeights[1023], 1e-12);
  TComRdCost::buildLumaLevelWeightTable(false);
  EXPECT_NEAR(0.5, g_lumaLevelWeights[0], 1e-12);
  EXPECT_NEAR(0.5, g_lumaLevelWeights[300], 1e-12);
  EXPECT_NEAR(1.0, g_lumaLevelWeights[500], 1e-12);
  EXPECT_NEAR(4.0, g_lumaLevelWeights[900], 1e-12);
  EXPECT_NEAR(4.0, g_lumaLevelWeights[1023], 1e-12);
}

TEST_F(LumaLevelWeightTest, LumaBlockWeighsEachErrorByItsOwnLevel)
{
  const TestBlock org = TestBlock(8, 2).set([](int, int y) { return y == 0 ? 200 : 50; });  // weights 2 and 1
  const TestBlock rec = TestBlock(8, 2).set([&](int, int y) { return (y == 0 ? 200 : 50) + 3; });
  EXPECT_EQ(8u * 18 + 8u * 9, rd.getBlockDistortion(8, rec.data(), rec.stride, org.data(), org.stride, 8, 2,
                                                    COMPONENT_Y, DIST_SSE_LUMA_WEIGHTED, nullptr, 0, CHROMA_420));
}

// A chroma error at (1, 1) is weighed by the luma sample co-located in the picture's
// chroma format: (2, 2) in 4:2:0, (2, 1) in 4:2:2, (1, 1) in 4:4:4.
TEST_F(LumaLevelWeightTest, ChromaTakesTheLumaLevelOfItsChromaFormat)
{
  TestBlock luma(4, 4, 0);  // weight 1
  luma.at(2, 2) = 500;      // weight 16
  luma.at(2, 1) = 300;      // weight 4
  luma.at(1, 1) = 200;      // weight 2
  const TestBlock org(2, 2, 10);
  TestBlock rec(2, 2, 10);
  rec.at(1, 1) = 11;
  struct Case
  {
    ChromaFormat format;
    Distortion expected;
  };
  for (const Case& c : { Case{ CHROMA_420, 16 }, Case{ CHROMA_422, 4 }, Case{ CHROMA_444, 2 } })
  {
    SCOPED_TRACE(::testing::Message() << "chroma format " << c.format);
    EXPECT_EQ(c.expected, rd.getBlockDistortion(8, rec.data(), rec.stride, org.data(), org.stride, 2, 2, COMPONENT_Cr,
                                                DIST_SSE_LUMA_WEIGHTED, luma.data(), luma.stride, c.format));
  }
}

TEST_F(LumaLevelWeightTest, LumaAbove10BitsTakesTheLastWeight)
{
  // 12 bits: the error 16 squares to 256, shifted by 8 to 1, times the weight 16.
  const TestBlock org(4, 4, 4000);
  const TestBlock rec(4, 4, 4016);
  EXPECT_EQ(16u * 16, rd.getBlockDistortion(12, rec.data(), rec.stride, org.data(), org.stride, 4, 4, COMPONENT_Y,
                                            DIST_SSE_LUMA_WEIGHTED, nullptr, 0, CHROMA_420));
}

// ---------------------------------------------------------------------------------
// Hadamard

TEST_F(TComRdCostTest, HadamardTilingOfAConstantDifference)
{
  // Per tile of a constant difference 3: 2x2 12, 4x4 24, 8x8 48, 8x4 and 4x8
  // trunc(96 / sqrt(32) x 2) = 33, 16x8 and 8x16 trunc(384 / sqrt(128) x 2) = 67.
  struct Case
  {
    int width;
    int height;
    Distortion expected;
  };
  const Case cases[] = {
    { 4, 4, 24 },      { 8, 8, 48 },          { 16, 16, 4 * 48 }, { 16, 8, 67 },   { 8, 16, 67 },
    { 32, 8, 2 * 67 }, { 64, 128, 64 * 67 },  { 8, 4, 33 },       { 4, 8, 33 },    { 16, 4, 2 * 33 },
    { 4, 16, 2 * 33 }, { 2, 8, 4 * 12 },      { 8, 2, 4 * 12 },   { 2, 2, 12 },
    { 24, 8, 3 * 48 },    // no exact 16x8 tiling: 8x8 tiles
    { 12, 16, 12 * 24 },  // no exact 8x16 tiling: 4x4 tiles
  };
  for (const Case& c : cases)
  {
    for (int sign : { 1, -1 })
    {
      SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << ", difference " << 3 * sign);
      const TestBlock org(c.width, c.height, 500);
      const TestBlock cand(c.width, c.height, 500 - 3 * sign);
      for (int bitDepth : { 8, 10, 12 })
      {
        DistortionParams p = record(org, cand, bitDepth);
        EXPECT_EQ(c.expected >> (bitDepth - 8), TComRdCost::distHadamard(&p)) << "bit depth " << bitDepth;
      }
    }
  }
}

TEST_F(TComRdCostTest, MeanRemovedHadamard)
{
  // Differences 2 everywhere but 10 at one sample: the mean 40 / 16 = 2 leaves a single
  // impulse of 8, whose 16 coefficients give (16 x 8 + 1) >> 1 = 64. Negated, the mean
  // -2.5 truncates to -2 and the impulse is -8.
  for (int sign : { 1, -1 })
  {
    SCOPED_TRACE(::testing::Message() << "sign " << sign);
    const TestBlock cand(4, 4, 300);
    TestBlock org = TestBlock(4, 4).set([&](int x, int y) { return 300 + sign * (x == 1 && y == 2 ? 10 : 2); });
    const std::vector<Pel> before = org.samples;
    DistortionParams p = record(org, cand, 8);
    p.bMeanRemoved = true;
    EXPECT_EQ(64u, TComRdCost::distHadamard(&p));
    EXPECT_EQ(before, org.samples);
  }
  // A constant offset on a random block vanishes, at every tile shape.
  std::mt19937 rng(vextest::testSeed());
  SCOPED_TRACE(vextest::seedTrace(rng()));
  for (int bitDepth : { 8, 10 })
  {
    for (int w : { 4, 8, 16 })
    {
      const TestBlock org = randomBlock(rng, w, 8, bitDepth - 1);
      const TestBlock cand = TestBlock(w, 8).set([&](int x, int y) { return org.samples[y * org.stride + x] + 77; });
      DistortionParams p = record(org, cand, bitDepth);
      p.bMeanRemoved = true;
      EXPECT_EQ(0u, TComRdCost::distHadamard(&p)) << w << "x8 at bit depth " << bitDepth;
    }
  }
}

// ---------------------------------------------------------------------------------
// Weighted prediction

// Under weighted prediction the luma-level weights are not applied, and the Hadamard
// takes 8x8 tiles, as the plain one does on a square block.
TEST_F(TComRdCostTest, UnitWeightsReduceToThePlainMeasures)
{
  TComRdCost::buildLumaLevelWeightTable(true);
  std::mt19937 rng(vextest::testSeed());
  SCOPED_TRACE(vextest::seedTrace(rng()));
  struct Pair
  {
    FpDistFunc weighted;
    FpDistFunc plain;
  };
  const Pair pairs[] = {
    { TComRdCost::distSad, TComRdCost::distSad },           { TComRdCost::distSad16, TComRdCost::distSad16 },
    { TComRdCost::distSse, TComRdCost::distSse },           { TComRdCost::distSse16, TComRdCost::distSse16 },
    { TComRdCost::distSseLumaWeighted16, TComRdCost::distSse16 }, { TComRdCost::distHadamard, TComRdCost::distHadamard },
  };
  for (int shift : { 0, 1, 6 })
  {
    for (int bitDepth : { 8, 10 })
    {
      SCOPED_TRACE(::testing::Message() << "log2 denominator " << shift << ", bit depth " << bitDepth);
      const WeightedPredictionParams weights[MAX_NUM_COMPONENT] = { unitWeights(shift), unitWeights(shift),
                                                                    unitWeights(shift) };
      const TestBlock org = randomBlock(rng, 16, 16, bitDepth);
      const TestBlock cand = randomBlock(rng, 16, 16, bitDepth);
      for (const Pair& pair : pairs)
      {
        DistortionParams plain = record(org, cand, bitDepth);
        DistortionParams weighted = record(org, cand, bitDepth);
        weighted.bWeighted = true;
        weighted.pWeights = weights;
        weighted.compIdx = COMPONENT_Cb;
        EXPECT_EQ(pair.plain(&plain), pair.weighted(&weighted));
      }
    }
  }
}

TEST_F(TComRdCostTest, WeightedCandidateValue)
{
  const TestBlock org(4, 4, 90);
  const TestBlock cand(4, 4, 1);
  WeightedPredictionParams weights[MAX_NUM_COMPONENT];
  DistortionParams p = record(org, cand, 8);
  p.bWeighted = true;
  p.pWeights = weights;

  // Weight 0 and offset 30: the candidate is ignored.
  weights[COMPONENT_Y].w = 0;
  weights[COMPONENT_Y].offset = 30;
  p.compIdx = COMPONENT_Y;
  EXPECT_EQ(16u * 60, TComRdCost::distSad4(&p));
  // The offset takes the value past 32767: it wraps to -32768 instead of clipping.
  weights[COMPONENT_Cr].w = 1;
  weights[COMPONENT_Cr].offset = 32767;
  p.compIdx = COMPONENT_Cr;
  EXPECT_EQ(16u * (90 + 32768), TComRdCost::distSad4(&p));
  // (3 x 1 + 2) >> 2 + 89 = 90: no difference.
  weights[COMPONENT_Cb].w = 3;
  weights[COMPONENT_Cb].round = 2;
  weights[COMPONENT_Cb].shift = 2;
  weights[COMPONENT_Cb].offset = 89;
  p.compIdx = COMPONENT_Cb;
  EXPECT_EQ(0u, TComRdCost::distSse4(&p));
}

// An 8x8 block against a candidate 2 below it, under unit weights.
struct UnitWeightedBlocks
{
  const WeightedPredictionParams weights[MAX_NUM_COMPONENT] = { unitWeights(0), unitWeights(0), unitWeights(0) };
  const TestBlock org{ 8, 8, 9 };
  const TestBlock cand{ 8, 8, 7 };

  DistortionParams weightedRecord(ComponentID compID) const
  {
    DistortionParams p = record(org, cand, 8);
    p.bWeighted = true;
    p.pWeights = weights;
    p.compIdx = compID;
    return p;
  }
};

TEST_F(TComRdCostTest, WeightedSadAndSseNeedTheComponentAgain)
{
  const UnitWeightedBlocks blocks;
  DistortionParams p = blocks.weightedRecord(COMPONENT_Cb);
  p.iSubShift = 1;  // the weighted SAD measures every row all the same
  EXPECT_EQ(128u, TComRdCost::distSad8(&p));
  EXPECT_EQ(MAX_NUM_COMPONENT, p.compIdx);
  p.compIdx = COMPONENT_Cr;
  p.iSubShift = 0;
  EXPECT_EQ(256u, TComRdCost::distSse(&p));
  EXPECT_EQ(MAX_NUM_COMPONENT, p.compIdx);
  p.compIdx = COMPONENT_Y;
  EXPECT_EQ(32u, TComRdCost::distHadamard(&p));  // one 8x8 tile: (64 x 2 + 2) >> 2
  EXPECT_EQ(COMPONENT_Y, p.compIdx);
}

TEST_F(TComRdCostTest, SecondWeightedSadWithoutAComponentStops)
{
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are off in this build";
#else
  const UnitWeightedBlocks blocks;
  DistortionParams p = blocks.weightedRecord(COMPONENT_Y);
  EXPECT_EQ(128u, TComRdCost::distSad8(&p));
  EXPECT_DEATH(TComRdCost::distSad8(&p), "compID<MAX_NUM_COMPONENT");
#endif
}

TEST_F(TComRdCostTest, WeightedHadamardTiles)
{
  // Unit weights and a constant difference 3: 4x4 tiles of 24, 8x8 tiles of 48, 2x2
  // tiles of 12.
  const WeightedPredictionParams weights[MAX_NUM_COMPONENT] = { unitWeights(2), unitWeights(2), unitWeights(2) };
  struct Case
  {
    int width;
    int height;
    Distortion expected;
  };
  for (const Case& c : { Case{ 12, 8, 6 * 24 }, Case{ 16, 8, 2 * 48 }, Case{ 2, 4, 2 * 12 }, Case{ 4, 4, 24 } })
  {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    const TestBlock org(c.width, c.height, 40);
    const TestBlock cand(c.width, c.height, 37);
    DistortionParams p = record(org, cand, 8);
    p.bWeighted = true;
    p.pWeights = weights;
    p.compIdx = COMPONENT_Y;
    EXPECT_EQ(c.expected, TComRdCost::distHadamard(&p));
  }
}

TEST_F(TComRdCostTest, HadamardOfAnOddSideStops)
{
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are off in this build";
#else
  const TestBlock org(3, 4, 1);
  const TestBlock cand(3, 4, 0);
  DistortionParams p = record(org, cand, 8);
  EXPECT_DEATH(TComRdCost::distHadamard(&p), "false");
#endif
}
}  // namespace
