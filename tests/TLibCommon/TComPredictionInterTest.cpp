// Motion-compensated prediction of a CU: whole-sample vectors copy the reference,
// redundant bi-prediction and equal-motion runs save interpolations, vectors are clipped
// to the padded picture, and the combination follows the weighting and tool switches.

#include <gtest/gtest.h>

#include "InterTestScene.h"
#include "InterpolationTestHelpers.h"
#include "TLibCommon/TComPic.h"

namespace
{
using vextest::InterTestScene;
using vextest::PredictionBuffer;

const int kSample = 16;  // 1/16-sample units of one luma sample

// The sample of a reference plane at (x, y), margins included.
int refSample(TComPicYuv* pic, ComponentID c, int x, int y)
{
  return pic->getPlaneOrigin(c)[y * pic->getStride(c) + x];
}

// Every sample of the CU's block of each valid component satisfies expected(c, x, y).
::testing::AssertionResult blockMatches(PredictionBuffer& buf, const TComDataCU* cu,
                                        const std::function<int(ComponentID, int, int)>& expected)
{
  for (int comp = 0; comp < buf->getNumberValidComponents(); comp++)
  {
    const ComponentID c = ComponentID(comp);
    const int w = int(cu->getWidth(0)) >> buf->getComponentScaleX(c);
    const int h = int(cu->getHeight(0)) >> buf->getComponentScaleY(c);
    for (int y = 0; y < h; y++)
    {
      for (int x = 0; x < w; x++)
      {
        if (buf.at(c, x, y) != expected(c, x, y))
        {
          return ::testing::AssertionFailure() << "component " << comp << " sample (" << x << ", " << y << "): "
                                               << buf.at(c, x, y) << ", expected " << expected(c, x, y);
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(TComPredictionInter, WholeSampleVectorCopiesTheReferenceInEveryChromaFormat)
{
  for (ChromaFormat fmt : { CHROMA_400, CHROMA_420, CHROMA_422, CHROMA_444 })
  {
    SCOPED_TRACE(fmt);
    InterTestScene s(64, 64, 16, fmt, P_SLICE, 1);
    const int ref = s.addReference(REF_PIC_LIST_0, 0, vextest::texturedSample);
    // Four samples right and two up: whole samples in every chroma plane too.
    TComDataCU* cu = s.interCtu(5, MvRefPair(MotionVector(4 * kSample, -2 * kSample), ref));
    PredictionBuffer buf(s.cur.pic);
    s.pred.predictInterPartition(cu, buf.get(), true);
    TComPicYuv* refPic = s.reference(REF_PIC_LIST_0, ref);
    EXPECT_TRUE(blockMatches(buf, cu, [&](ComponentID c, int x, int y) {
      const int sx = refPic->getComponentScaleX(c);
      const int sy = refPic->getComponentScaleY(c);
      return refSample(refPic, c, ((16 + 4) >> sx) + x, ((16 - 2) >> sy) + y);
    }));
    EXPECT_EQ(s.pred.getNumInterpolatedBlocks(), uint64_t(getNumberValidComponents(fmt)));
  }
}

TEST(TComPredictionInter, FractionalVectorMatchesTheFilterPasses)
{
  InterTestScene s(64, 64, 16, CHROMA_422, P_SLICE, 1);
  const int ref = s.addReference(REF_PIC_LIST_0, 0, vextest::texturedSample);
  const MotionVector mv(3 * kSample + 5, -kSample - 9);
  TComDataCU* cu = s.interCtu(5, MvRefPair(mv, ref));
  PredictionBuffer buf(s.cur.pic);
  s.pred.predictInterPartition(cu, buf.get(), true);

  // 4:2:2 chroma: 1/32-sample phases horizontally, 1/16 vertically.
  TComPicYuv* refPic = s.reference(REF_PIC_LIST_0, ref);
  PredictionBuffer expected(s.cur.pic);
  for (int comp = 0; comp < 3; comp++)
  {
    const ComponentID c = ComponentID(comp);
    const int sx = refPic->getComponentScaleX(c);
    const int sy = refPic->getComponentScaleY(c);
    const int shiftX = 4 + sx;
    const int shiftY = 4 + sy;
    const Pel* src = refPic->getPlaneOrigin(c) + ((16 >> sy) + (mv.getVer() >> shiftY)) * refPic->getStride(c)
                     + (16 >> sx) + (mv.getHor() >> shiftX);
    vextest::interpolateBlock(c, CHROMA_422, src, refPic->getStride(c), expected->getPlane(c),
                              int(expected->getWidth(c)), 16 >> sx, 16 >> sy, mv.getHor() & ((1 << shiftX) - 1),
                              mv.getVer() & ((1 << shiftY) - 1), false, 8);
  }
  EXPECT_TRUE(blockMatches(buf, cu, [&](ComponentID c, int x, int y) { return expected.at(c, x, y); }));
}

TEST(TComPredictionInter, IdenticalBiPredictionIsPredictedOnce)
{
  InterTestScene s(64, 64, 16, CHROMA_420, B_SLICE, 4);
  const int ref0 = s.addReference(REF_PIC_LIST_0, 0, vextest::texturedSample);
  const int ref1 = s.addReference(REF_PIC_LIST_1, 0, vextest::texturedSample);  // the same POC
  const MotionVector mv(kSample + 4, 8);
  TComDataCU* cu = s.interCtu(5, MvRefPair(mv, ref0), MvRefPair(mv, ref1));
  EXPECT_TRUE(s.pred.isBiMotionRedundant(cu, 0));
  PredictionBuffer bi(s.cur.pic);
  s.pred.predictInterPartition(cu, bi.get(), true);
  EXPECT_EQ(s.pred.getNumInterpolatedBlocks(), 3u);

  // The one-list prediction at final precision.
  InterTestScene u(64, 64, 16, CHROMA_420, P_SLICE, 4);
  const int uref = u.addReference(REF_PIC_LIST_0, 0, vextest::texturedSample);
  TComDataCU* ucu = u.interCtu(5, MvRefPair(mv, uref));
  PredictionBuffer uni(u.cur.pic);
  u.pred.predictInterPartition(ucu, uni.get(), true);
  EXPECT_TRUE(blockMatches(bi, cu, [&](ComponentID c, int x, int y) { return uni.at(c, x, y); }));

}

TEST(TComPredictionInter, AnyDifferenceMakesARealBiPrediction)
{
  struct Case
  {
    const char* name;
    int poc1;
    MotionVector mv1;
    bool weightedBi;
    uint8_t fruc;
  };
  const MotionVector mv(kSample + 4, 8);
  const Case cases[] = {
    { "redundant", 0, mv, false, 0 },
    { "other POC", 8, mv, false, 0 },
    { "other vector", 0, MotionVector(kSample + 5, 8), false, 0 },
    { "weighted bi-prediction", 0, mv, true, 0 },
    { "FRUC merge", 0, mv, false, 1 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    InterTestScene s(64, 64, 16, CHROMA_420, B_SLICE, 4,
                     [&](TComSPS&, TComPPS& pps) { pps.setWPBiPred(c.weightedBi); });
    const int ref0 = s.addReference(REF_PIC_LIST_0, 0, vextest::texturedSample);
    const int ref1 = s.addReference(REF_PIC_LIST_1, c.poc1, vextest::texturedSample);
    TComDataCU* cu = s.interCtu(5, MvRefPair(mv, ref0), MvRefPair(c.mv1, ref1));
    cu->setFRUCMgrModeSubParts(c.fruc);
    EXPECT_EQ(s.pred.isBiMotionRedundant(cu, 0), c.poc1 == 0 && c.mv1 == mv && !c.weightedBi && c.fruc == 0);
  }
}

TEST(TComPredictionInter, EqualSubBlockMotionIsPredictedInRowRuns)
{
  InterTestScene s(64, 64, 16, CHROMA_420, B_SLICE, 4);
  const int ref0 = s.addReference(REF_PIC_LIST_0, 0, vextest::texturedSample);
  const int ref1 = s.addReference(REF_PIC_LIST_1, 8, vextest::texturedSample);
  TComDataCU* cu = s.interCtu(5, MvRefPair(MotionVector(5, 3), ref0), MvRefPair(MotionVector(-7, 2), ref1));
  cu->setMergeTypeSubParts(1);  // sub-PU motion: 4x4 sub-blocks
  PredictionBuffer buf(s.cur.pic);

  // One list: each row of four equal sub-blocks is one run, per component.
  s.pred.predictInterPartition(cu, buf.get(), true, REF_PIC_LIST_0);
  EXPECT_EQ(s.pred.getNumInterpolatedBlocks(), 4u * 3u);

  // A different vector in the third column splits every row into three runs.
  for (uint32_t row = 0; row < 4; row++)
  {
    cu->getCUMvField(REF_PIC_LIST_0)->setMv(g_auiRasterToZscan[row * 4 + 2], MotionVector(6, 3));
  }
  PredictionBuffer split(s.cur.pic);
  s.pred.predictInterPartition(cu, split.get(), true, REF_PIC_LIST_0);
  EXPECT_EQ(s.pred.getNumInterpolatedBlocks(), 12u + 4u * 3u * 3u);
  // Columns 0, 1 and 3 keep the first prediction.
  EXPECT_TRUE(blockMatches(split, cu, [&](ComponentID c, int x, int y) {
    const int column = (x << (c == COMPONENT_Y ? 0 : 1)) / 4;
    return column == 2 ? split.at(c, x, y) : buf.at(c, x, y);
  }));

  // Both lists: every sub-block on its own, twice.
  const uint64_t before = s.pred.getNumInterpolatedBlocks();
  s.pred.predictInterPartition(cu, buf.get(), true);
  EXPECT_EQ(s.pred.getNumInterpolatedBlocks() - before, 16u * 2u * 3u);
}

TEST(TComDataCUMvClip, VectorsStayWithinTheMarginsOfTheCtuSize)
{
  // CTU size 128; a picture of 144 x 136, so CTU 1 starts 16 samples before the right edge.
  vextest::CuTestPicture p(144, 136, 128, CHROMA_420, P_SLICE);
  p.startAll();
  struct Case
  {
    uint32_t ctu;
    MotionVector in;
    MotionVector out;
  };
  const Case cases[] = {
    { 0, MotionVector(-30000, -30000), MotionVector(-2160, -2160) },  // (1 - 128 - 0 - 8) x 16
    { 0, MotionVector(30000, 30000), MotionVector((144 + 7) * 16, (136 + 7) * 16) },
    { 1, MotionVector(30000, 0), MotionVector(368, 0) },              // 7 samples beyond the right edge
    { 1, MotionVector(-30000, 5), MotionVector((1 - 128 - 128 - 8) * 16, 5) },
    { 0, MotionVector(-2160, 2288), MotionVector(-2160, 2288) },      // on the bounds: unchanged
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "CTU " << c.ctu << " (" << c.in.getHor() << ", " << c.in.getVer() << ")");
    MotionVector mv = c.in;
    p.ctu(c.ctu)->clipMvToPicture(mv);
    EXPECT_EQ(mv.getHor(), c.out.getHor());
    EXPECT_EQ(mv.getVer(), c.out.getVer());
  }
}

TEST(TComPredictionInter, FarVectorsReadTheReplicatedBorder)
{
  InterTestScene s(64, 64, 16, CHROMA_420, P_SLICE, 1);
  const int ref = s.addReference(REF_PIC_LIST_0, 0, vextest::texturedSample);
  // Far up and left: clipped to CTU size + 7 samples beyond the corner, where the
  // margin repeats the corner sample.
  TComDataCU* cu = s.interCtu(0, MvRefPair(MotionVector(-20000, -20000), ref));
  PredictionBuffer buf(s.cur.pic);
  s.pred.predictInterPartition(cu, buf.get(), true);
  // The whole block lies 8 to 23 samples beyond the corner, in every plane.
  EXPECT_TRUE(blockMatches(buf, cu, [&](ComponentID c, int, int) { return vextest::texturedSample(c, 0, 0); }));
}

// Weighted prediction of ref 0: luma and chroma weight 64 / 2^6 with offset 5.
void setUniformWeights(TComSlice* slice, int offset)
{
  WeightedPredictionParams* wp = slice->getWeightParams(REF_PIC_LIST_0, 0);
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    wp[c].bPresentFlag = true;
    wp[c].uiLog2WeightDenom = 6;
    wp[c].iWeight = 64;
    wp[c].iOffset = offset;
  }
}

TEST(TComPredictionInter, WeightedPredictionFollowsUnlessIlluminationCompensationIsOn)
{
  struct Case
  {
    const char* name;
    RefPicList selector;
    bool ic;
    int expectedOffset;
  };
  const Case cases[] = {
    { "list 0", REF_PIC_LIST_0, false, 5 },
    { "both lists of a P slice", REF_PIC_LIST_X, false, 5 },
    { "list 0 with illumination compensation", REF_PIC_LIST_0, true, 0 },
    { "both lists with illumination compensation", REF_PIC_LIST_X, true, 0 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    InterTestScene s(64, 64, 16, CHROMA_420, P_SLICE, 1, [](TComSPS&, TComPPS& pps) { pps.setUseWP(true); });
    const int ref = s.addReference(REF_PIC_LIST_0, 0, vextest::texturedSample);
    setUniformWeights(s.slice(), 5);
    // The CU at the picture's top-left corner has no neighbours: its fit is the identity.
    TComDataCU* cu = s.interCtu(0, MvRefPair(MotionVector(2 * kSample, kSample * 2), ref));
    cu->setICFlagSubParts(c.ic ? 1 : 0);
    PredictionBuffer buf(s.cur.pic);
    s.pred.predictInterPartition(cu, buf.get(), true, c.selector);
    TComPicYuv* refPic = s.reference(REF_PIC_LIST_0, ref);
    EXPECT_TRUE(blockMatches(buf, cu, [&](ComponentID comp, int x, int y) {
      const int sx = refPic->getComponentScaleX(comp);
      const int sy = refPic->getComponentScaleY(comp);
      return refSample(refPic, comp, (2 >> sx) + x, (2 >> sy) + y) + c.expectedOffset;
    }));
  }
}

TEST(TComPredictionInter, BiPredictionAveragesOrWeightsTheTwoLists)
{
  struct Case
  {
    const char* name;
    bool weightedBi;
    bool ic;
  };
  const Case cases[] = {
    { "average", false, false },
    { "weighted bi-prediction", true, false },
    { "illumination compensation instead of weights", true, true },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    const bool weighted = c.weightedBi && !c.ic;
    InterTestScene s(64, 64, 16, CHROMA_420, B_SLICE, 4,
                     [&](TComSPS&, TComPPS& pps) { pps.setWPBiPred(c.weightedBi); });
    const int ref0 = s.addReference(REF_PIC_LIST_0, 0, vextest::texturedSample);
    const int ref1 = s.addReference(REF_PIC_LIST_1, 8, [](ComponentID c, int x, int y) {
      return 250 - vextest::texturedSample(c, x, y);
    });
    for (RefPicList l : { REF_PIC_LIST_0, REF_PIC_LIST_1 })
    {
      WeightedPredictionParams* wp = s.slice()->getWeightParams(l, 0);
      for (int c = 0; c < MAX_NUM_COMPONENT; c++)
      {
        wp[c].uiLog2WeightDenom = 2;
        wp[c].iWeight = l == REF_PIC_LIST_0 ? 3 : 1;  // 3/4 and 1/4
        wp[c].iOffset = l == REF_PIC_LIST_0 ? 2 : 0;
      }
    }
    // Whole samples in chroma too; at the top-left corner, where illumination
    // compensation has no neighbours and keeps the prediction.
    TComDataCU* cu =
      s.interCtu(0, MvRefPair(MotionVector(0, 2 * kSample), ref0), MvRefPair(MotionVector(2 * kSample, 0), ref1));
    cu->setICFlagSubParts(c.ic ? 1 : 0);
    PredictionBuffer buf(s.cur.pic);
    s.pred.predictInterPartition(cu, buf.get(), true);
    TComPicYuv* p0 = s.reference(REF_PIC_LIST_0, ref0);
    TComPicYuv* p1 = s.reference(REF_PIC_LIST_1, ref1);
    EXPECT_TRUE(blockMatches(buf, cu, [&](ComponentID comp, int x, int y) {
      const int sx = p0->getComponentScaleX(comp);
      const int sy = p0->getComponentScaleY(comp);
      const int a = refSample(p0, comp, x, (2 >> sy) + y);
      const int b = refSample(p1, comp, (2 >> sx) + x, y);
      // Intermediate samples s * 64 - 8192 (8 bits); weights 3 and 1 over 2^2, offsets 2
      // and 0, averaged: (192 a + 64 b + ((2 + 0) << 8) + 2^8) >> 9.
      return weighted ? Clip3(0, 255, (3 * 64 * a + 64 * b + (2 << 8) + (1 << 8)) >> 9) : (a + b + 1) >> 1;
    }));
  }
}
}  // namespace
