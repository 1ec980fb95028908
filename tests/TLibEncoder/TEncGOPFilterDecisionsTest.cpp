// The GOP coder's picture-level filter decisions on small hand-built pictures: the
// noise-suppression block distortions, the background-reference tests and QP, the
// deblocking metric and the adaptive clip bounds. The noise-suppression choice itself is
// tested with the decoder's parser (TLibDecoder/NoiseSuppressionChoiceTest.cpp).

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "TLibCommon/CuTestPicture.h"
#include "TLibCommon/TComNoiseSuppressor.h"
#include "TLibEncoder/TEncGOP.h"
#include "TLibEncoder/TEncTop.h"

using vextest::CuTestPicture;
using vextest::fillPlane;

namespace
{
Pel sampleAt(const TComPicYuv& pic, ComponentID comp, int x, int y) { return pic.getPlaneOrigin(comp)[y * pic.getStride(comp) + x]; }

// ---- noise suppression ----

TEST(NoiseSuppressionBlocks, LastPartialColumnIsOneMoreBlockAndDistortionsAreInEightBitUnits)
{
  const int width = 12;
  const int height = 8;
  std::vector<Pel> org(width * height, 0);
  std::vector<Pel> rec(width * height, 4);       // off by 4 at 10 bits: 16 per sample, 1 at 8 bits
  std::vector<Pel> filtered(width * height, 0);  // exact
  std::vector<uint64_t> recSsd;
  std::vector<uint64_t> filteredSsd;
  TEncGOP::measureBlockDistortions(org.data(), width, rec.data(), width, filtered.data(), width, height, 8, 8, 10,
                                   recSsd, filteredSsd);
  ASSERT_EQ(recSsd.size(), 2u);
  EXPECT_EQ(recSsd[0], 64u);  // 8 x 8 samples of 16, shifted right by 4
  EXPECT_EQ(recSsd[1], 32u);  // the 4 x 8 rest
  EXPECT_EQ(filteredSsd[1], 0u);
}

TEST(NoiseSuppressionSigma, FollowsQpSliceTypeAndBitDepth)
{
  EXPECT_FLOAT_EQ(TComNoiseSuppressor::sigmaForSlice(27, true, 8), 2.0f);
  EXPECT_FLOAT_EQ(TComNoiseSuppressor::sigmaForSlice(27, false, 8), 1.1f);
  EXPECT_FLOAT_EQ(TComNoiseSuppressor::sigmaForSlice(27, true, 10), 8.0f);
  EXPECT_FLOAT_EQ(TComNoiseSuppressor::sigmaForSlice(27, false, 10), 4.4f);
}

// ---- background reference ----

TEST(BackgroundReference, QpIsLoweredByTheFramesThatFollow)
{
  EXPECT_EQ(TEncGOP::backgroundQp(32, 101, 1), 25);    // trunc(3.5 ln 100 - 8.5) = 7
  EXPECT_EQ(TEncGOP::backgroundQp(32, 50, 1), 27);     // 49 frames: 5
  EXPECT_EQ(TEncGOP::backgroundQp(32, 100050, 50), 17);  // at most 15
  EXPECT_EQ(TEncGOP::backgroundQp(4, 101, 1), 0);      // never below 0
}

class BackgroundBlocks : public ::testing::Test
{
protected:
  BackgroundBlocks()
  {
    cur.create(64, 64, CHROMA_420, 64, 64, 4, true);
    past.create(64, 64, CHROMA_420, 64, 64, 4, true);
  }
  ~BackgroundBlocks() override
  {
    cur.destroy();
    past.destroy();
  }
  // A checkerboard of +-8 around 100 (luma variance 64), offset by shift columns; flat chroma.
  static void texture(TComPicYuv& pic, int shift)
  {
    fillPlane(pic, COMPONENT_Y, [shift](int x, int y) { return 100 + (((x + shift) / 2 + y / 2) % 2 ? 8 : -8); });
    fillPlane(pic, COMPONENT_Cb, [](int, int) { return 128; });
    fillPlane(pic, COMPONENT_Cr, [](int, int) { return 128; });
  }
  TComPicYuv cur;
  TComPicYuv past;
};

TEST_F(BackgroundBlocks, StaticTexturePassesAndMovingOrFlatContentFails)
{
  texture(cur, 0);
  texture(past, 0);
  EXPECT_TRUE(TEncGOP::isStaticTexturedBlock(cur, past, 0, 0));
  EXPECT_TRUE(TEncGOP::isStaticTexturedBlock(cur, past, 32, 32));

  texture(past, 2);  // the texture moved by two samples
  EXPECT_FALSE(TEncGOP::isStaticTexturedBlock(cur, past, 0, 0));

  texture(past, 0);
  fillPlane(past, COMPONENT_Cr, [](int, int) { return 130; });  // chroma changed by 2 everywhere
  EXPECT_FALSE(TEncGOP::isStaticTexturedBlock(cur, past, 0, 0));

  fillPlane(cur, COMPONENT_Y, [](int, int) { return 100; });
  fillPlane(past, COMPONENT_Y, [](int, int) { return 100; });
  fillPlane(past, COMPONENT_Cr, [](int, int) { return 128; });
  EXPECT_FALSE(TEncGOP::isStaticTexturedBlock(cur, past, 0, 0)) << "flat content is not textured";
}

// Two 128 x 128 blocks side by side; the left one already refreshed the background.
class BackgroundSeam : public ::testing::Test
{
protected:
  BackgroundSeam() : background(256, 128, 128, CHROMA_420, P_SLICE, 32)
  {
    background.pic.createSpliceIdx();
    background.pic.setSpliceIdx(0, 3);
    org.create(256, 128, CHROMA_420, 128, 128, 5, true);
  }
  ~BackgroundSeam() override { org.destroy(); }
  TComPicYuv& bgRec() { return *background.pic.getPicYuvRec(); }

  CuTestPicture background;
  TComPicYuv org;
};

TEST_F(BackgroundSeam, StepAgainstAFlatRefreshedNeighbourFailsTheBlock)
{
  fillPlane(bgRec(), COMPONENT_Y, [](int, int) { return 100; });
  fillPlane(org, COMPONENT_Y, [](int, int) { return 120; });  // (1, 2, 1) sums differ by 80
  EXPECT_FALSE(TEncGOP::passesSeamTest(background.pic, org, 128, 0));
  // The left block itself has no refreshed neighbour to meet.
  EXPECT_TRUE(TEncGOP::passesSeamTest(background.pic, org, 0, 0));

  fillPlane(org, COMPONENT_Y, [](int, int) { return 105; });  // sums differ by 20: no visible step
  EXPECT_TRUE(TEncGOP::passesSeamTest(background.pic, org, 128, 0));

  background.pic.setSpliceIdx(0, 0);
  fillPlane(org, COMPONENT_Y, [](int, int) { return 120; });
  EXPECT_TRUE(TEncGOP::passesSeamTest(background.pic, org, 128, 0)) << "an unrefreshed neighbour is no seam";
}

TEST_F(BackgroundSeam, StepWhereTheBackgroundHasAnEdgeOfItsOwnPasses)
{
  // The background rises by 10 per column near the seam: its gradient across the edge
  // (columns 125 and 127) is 4 x 20 = 80.
  fillPlane(bgRec(), COMPONENT_Y, [](int x, int) { return x < 120 ? 100 : 100 + 10 * (x - 120); });
  fillPlane(org, COMPONENT_Y, [](int, int) { return 40; });
  EXPECT_TRUE(TEncGOP::passesSeamTest(background.pic, org, 128, 0));
}

// The background update of a GOP coder bound to an encoder configuration and a list of
// 256 x 128 pictures in 128 x 128 CTUs: POC 1 (the previous picture) and POC 2.
class BackgroundUpdate : public ::testing::Test
{
protected:
  class Probe : public TEncGOP
  {
  public:
    void bind(TEncTop* top, TComPicList* pictures)
    {
      m_encTop = top;
      m_pcListPic = pictures;
    }
  };

  BackgroundUpdate()
    : background(256, 128, 128, CHROMA_420, P_SLICE, 32), prev(256, 128, 128, CHROMA_420, P_SLICE, 32, withBackground()),
      cur(256, 128, 128, CHROMA_420, P_SLICE, 32, withBackground())
  {
    background.pic.createSpliceIdx();
    background.pic.setSpliceIdx(0, 1);  // chosen at POC 1: refreshed at POC 2
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      fillPlane(*background.pic.getPicYuvRec(), ComponentID(c), [](int, int) { return 7; });
      fillPlane(*prev.pic.getPicYuvRec(), ComponentID(c), [](int, int) { return 50; });
    }
    prev.slice()->setPOC(1);
    prev.pic.getSlice(0)->setPOC(1);
    cur.slice()->setPOC(2);
    pictures = { &prev.pic, &cur.pic };
    probe.bind(&top, &pictures);
  }

  CuTestPicture::Configure withBackground()
  {
    return [this](TComSPS& sps, TComPPS&) {
      sps.setUseBBR(true);
      sps.setPicBg(&background.pic);
    };
  }
  int backgroundSample(int x, int y) { return sampleAt(*background.pic.getPicYuvRec(), COMPONENT_Y, x, y); }

  CuTestPicture background;
  CuTestPicture prev;
  CuTestPicture cur;
  TComPicList pictures;
  TEncTop top;
  Probe probe;
};

TEST_F(BackgroundUpdate, TooFewFramesLeftLeaveTheBackgroundAloneAndFortyEightOnlyRefresh)
{
  top.setFramesToBeEncoded(49);  // 47 frames after POC 2
  probe.updateBackgroundPicture(&cur.pic, cur.slice());
  EXPECT_EQ(backgroundSample(0, 0), 7);
  EXPECT_EQ(cur.slice()->getCtuQpMap(), nullptr);

  top.setFramesToBeEncoded(50);  // 48 after POC 2: the chosen block arrives, no new choice
  probe.updateBackgroundPicture(&cur.pic, cur.slice());
  EXPECT_EQ(backgroundSample(0, 0), 50);
  EXPECT_EQ(backgroundSample(127, 127), 50);
  EXPECT_EQ(backgroundSample(128, 0), 7);
  EXPECT_EQ(cur.slice()->getCtuQpMap(), nullptr);
  EXPECT_EQ(background.pic.getSpliceIdx(1), 0);
}

// ---- deblocking metric ----

// A luma plane whose columns step by d at every multiple of 16 and carry a bend of 1 on
// either side of each step, so that each edge row counts |p0 - q0| = d; rows are equal,
// so horizontal edges count nothing. The average is then 512 d.
std::vector<Pel> steppedColumns(int width, int height, int d)
{
  std::vector<Pel> plane(size_t(width) * height);
  for (int x = 0; x < width; x++)
  {
    const int j = x % 16;
    const int value = 100 + ((x / 16) % 2 ? d : 0) + ((j == 0 || j == 15) ? 1 : 0);
    for (int y = 0; y < height; y++)
    {
      plane[size_t(y) * width + x] = Pel(value);
    }
  }
  return plane;
}

TEST(DeblockingMetric, AverageAboveTheThresholdRaisesTheOffsets)
{
  TComPPS pps;
  pps.setPPSDeblockingFilterDisabledFlag(false);
  pps.setDeblockingFilterBetaOffsetDiv2(1);
  pps.setDeblockingFilterTcOffsetDiv2(-1);
  const struct
  {
    int width;
    int trSize;
    int step;
    bool measured;
    uint64_t average;
    bool override;
    int offset;
  } cases[] = {
    { 64, 16, 4, true, 2048, false, 1 },   // exactly the threshold: the PPS values
    { 64, 16, 8, true, 4096, true, 6 },    // 4096 >> 9 = 8, at most 6
    { 64, 16, 5, true, 2560, true, 5 },
    { 64, 64, 8, false, 0, false, 1 },     // one transform block across: no value
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.step);
    const std::vector<Pel> plane = steppedColumns(c.width, 64, c.step);
    uint64_t average = 1;
    // QP 37: beta' 36, so the bends (a = 4) lie between thresholds 2 and 9.
    EXPECT_EQ(TEncGOP::measureBlockiness(plane.data(), c.width, c.width, 64, c.trSize, 8, 37, average), c.measured);
    EXPECT_EQ(average, c.average);
    TComSlice slice;
    slice.setDeblockingFilterDisable(true);
    TEncGOP::applyDeblockingMetric(&slice, pps, c.measured, average);
    EXPECT_EQ(slice.getDeblockingFilterOverrideFlag(), c.override);
    EXPECT_FALSE(slice.getDeblockingFilterDisable());
    EXPECT_EQ(slice.getDeblockingFilterBetaOffsetDiv2(), c.offset);
    EXPECT_EQ(slice.getDeblockingFilterTcOffsetDiv2(), c.override ? c.offset : -1);
  }
}

TEST(DeblockingMetric, SmoothSidesOrLargeStepsAreNoBlockiness)
{
  // Without the bends both sides are flat (a = 0); at QP 20 (beta' 10, thr2 2) no a fits.
  std::vector<Pel> flatSides(64 * 64);
  for (int x = 0; x < 64; x++)
  {
    for (int y = 0; y < 64; y++)
    {
      flatSides[size_t(y) * 64 + x] = Pel(100 + ((x / 16) % 2 ? 8 : 0));
    }
  }
  uint64_t average = 1;
  EXPECT_TRUE(TEncGOP::measureBlockiness(flatSides.data(), 64, 64, 64, 16, 8, 37, average));
  EXPECT_EQ(average, 0u);
  const std::vector<Pel> bent = steppedColumns(64, 64, 8);
  EXPECT_TRUE(TEncGOP::measureBlockiness(bent.data(), 64, 64, 64, 16, 8, 20, average));
  EXPECT_EQ(average, 0u);
}

// ---- adaptive clipping ----

// Saves the clipping statics and internal bit depths that a test changes.
struct ClipStateScope
{
  int bitsY = ClipParam::nbBitsY;
  int bitsUV = ClipParam::nbBitsUV;
  int quant = ClipParam::cquantiz;
  int depthY = g_internalBitDepthLuma;
  int depthC = g_internalBitDepthChroma;
  ~ClipStateScope()
  {
    ClipParam::nbBitsY = bitsY;
    ClipParam::nbBitsUV = bitsUV;
    ClipParam::cquantiz = quant;
    g_internalBitDepthLuma = depthY;
    g_internalBitDepthChroma = depthC;
  }
  void set(int bitDepth, int quantisation)
  {
    ClipParam::nbBitsY = ClipParam::nbBitsUV = bitDepth;
    g_internalBitDepthLuma = g_internalBitDepthChroma = bitDepth;
    ClipParam::cquantiz = quantisation;
  }
};

TEST(AdaptiveClipping, PairsAreQuantisedCappedAtTheirCodeAndClippedToTheBitDepth)
{
  ClipStateScope scope;
  const struct
  {
    std::array<int32_t, 2> pair;
    int quantisation;
    int codedBits;
    int bitDepth;
    std::array<int32_t, 2> expected;
  } cases[] = {
    { { 16, 235 }, 0, 8, 8, { 16, 235 } },
    { { 17, 1023 }, 2, 10, 10, { 16, 1020 } },  // a 10-bit bound coded in 8 bits
    { { 250, 300 }, 2, 8, 8, { 248, 252 } },    // 300 >> 2 is capped at 2^6 - 1
    { { 0, 1000 }, 0, 10, 8, { 0, 255 } },      // a code wider than the samples
    { { -8, 40 }, 2, 8, 8, { 0, 40 } },
  };
  for (const auto& c : cases)
  {
    ClipParam::cquantiz = c.quantisation;
    EXPECT_EQ(quantizeClipPair(c.pair, c.codedBits, c.bitDepth), c.expected);
  }
}

TEST(AdaptiveClipping, SignallingOnlyWhereTheNearSamplesOutweighTheBits)
{
  ClipStateScope scope;
  scope.set(8, 0);
  ClipParam range;
  range.isActive = range.isChromaActive = true;
  range.setRange(COMPONENT_Y, 16, 235);
  range.setRange(COMPONENT_Cb, 30, 200);
  range.setRange(COMPONENT_Cr, 40, 210);
  const double lambda = 25;  // 2 sqrt(lambda) = 10 per bit: luma 170, chroma 320 more

  const ClipParam none = TEncGOP::decideClipBoundSignalling(range, 100, 100, lambda, lambda);
  EXPECT_FALSE(none.isActive) << "every cost positive: the default record is coded";

  const ClipParam luma = TEncGOP::decideClipBoundSignalling(range, 200, 100, lambda, lambda);
  EXPECT_TRUE(luma.isActive);
  EXPECT_FALSE(luma.isChromaActive);
  EXPECT_EQ(luma.min(COMPONENT_Y), 16);
  EXPECT_EQ(luma.max(COMPONENT_Y), 235);
  EXPECT_EQ(luma.min(COMPONENT_Cb), 0);
  EXPECT_EQ(luma.max(COMPONENT_Cr), 255);

  const ClipParam both = TEncGOP::decideClipBoundSignalling(range, 200, 400, lambda, lambda);
  EXPECT_TRUE(both.isActive);
  EXPECT_TRUE(both.isChromaActive);
  EXPECT_EQ(both.min(COMPONENT_Cb), 30);
  EXPECT_EQ(both.max(COMPONENT_Cr), 210);
}
}  // namespace
