// Affine luma prediction of the encoder's affine search: equal control points are one
// translation, the sub-block size follows the control-point differences, corner
// sub-blocks take their control points and the others the model's centre vectors, and
// far vectors are clipped.

#include <gtest/gtest.h>

#include "InterTestScene.h"

namespace
{
using vextest::InterTestScene;
using vextest::PredictionBuffer;

struct AffineScene
{
  AffineScene() : s(64, 64, 16, CHROMA_420, P_SLICE, 1)
  {
    ref = s.addReference(REF_PIC_LIST_0, 0, vextest::texturedSample);
    cu = s.interCtu(5, MvRefPair(MotionVector(), ref));  // 16 x 16 at (16, 16)
  }
  void affine(const MotionVector cp[3], uint32_t w, uint32_t h, PredictionBuffer& dst, bool sixParameter,
              bool bi = false)
  {
    s.pred.predictAffineLuma(cu, s.reference(REF_PIC_LIST_0, ref), 0, cp, w, h, dst.get(), bi, 8, sixParameter);
  }
  // The luma of the CU's block translated by mv.
  void translated(const MotionVector& mv, uint32_t w, uint32_t h, PredictionBuffer& dst, bool bi = false)
  {
    MotionVector v = mv;
    s.pred.interpolateComponentBlock(COMPONENT_Y, cu, s.reference(REF_PIC_LIST_0, ref), 0, v, w, h, dst.get(), bi, 8,
                                     false, 0, false);
  }
  InterTestScene s;
  int ref = 0;
  TComDataCU* cu = nullptr;
};

::testing::AssertionResult sameLuma(PredictionBuffer& a, PredictionBuffer& b, int x0, int y0, int w, int h)
{
  for (int y = y0; y < y0 + h; y++)
  {
    for (int x = x0; x < x0 + w; x++)
    {
      if (a.at(COMPONENT_Y, x, y) != b.at(COMPONENT_Y, x, y))
      {
        return ::testing::AssertionFailure() << "(" << x << ", " << y << "): " << a.at(COMPONENT_Y, x, y) << " vs "
                                             << b.at(COMPONENT_Y, x, y);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(TComPredictionAffine, EqualControlPointsAreOneTranslation)
{
  for (bool sixParameter : { false, true })
  {
    for (bool bi : { false, true })
    {
      SCOPED_TRACE(::testing::Message() << (sixParameter ? "six" : "four") << " parameters" << (bi ? ", bi" : ""));
      AffineScene a;
      const MotionVector mv(37, -21);
      // The four-parameter model ignores the third point.
      const MotionVector cp[3] = { mv, mv, sixParameter ? mv : MotionVector(100, 100) };
      PredictionBuffer affine(a.s.cur.pic);
      PredictionBuffer plain(a.s.cur.pic);
      a.affine(cp, 16, 16, affine, sixParameter, bi);
      EXPECT_EQ(a.s.pred.getNumInterpolatedBlocks(), 1u);
      a.translated(mv, 16, 16, plain, bi);
      EXPECT_TRUE(sameLuma(affine, plain, 0, 0, 16, 16));
    }
  }
}

TEST(TComPredictionAffine, SubBlockSizeFollowsTheControlPointDifferences)
{
  struct Case
  {
    uint32_t w, h;
    MotionVector cp1;  // CP0 = (0, 0); CP2 = CP0, so each column of sub-blocks is one block high
    uint64_t subBlocks;
  };
  const Case cases[] = {
    { 16, 16, MotionVector(4, 0), 4 },   // a quarter sample across: 16 / 4 = 4 wide
    { 16, 16, MotionVector(1, 0), 1 },   // 16 / 1 = 16 wide
    { 16, 16, MotionVector(0, -8), 4 },  // the larger component counts
    { 16, 16, MotionVector(40, 0), 4 },  // below 4: 4 wide
    { 32, 8, MotionVector(3, 0), 4 },    // 32 / 3 = 10, lowered to the divisor 8
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " (" << c.cp1.getHor() << ", " << c.cp1.getVer() << ")");
    AffineScene a;
    a.cu->initTrialCU(1, 30, false, c.w, c.h);
    const MotionVector cp[3] = { MotionVector(), c.cp1, MotionVector() };
    PredictionBuffer dst(a.s.cur.pic);
    a.affine(cp, c.w, c.h, dst, true);
    EXPECT_EQ(a.s.pred.getNumInterpolatedBlocks(), c.subBlocks);
  }
}

TEST(TComPredictionAffine, CornersTakeTheirControlPointsAndOthersTheCentreVector)
{
  AffineScene a;
  // One sample across the width and down the height: 4 x 4 sub-blocks, gradients
  // a = d = 256 (1/256 units), b = c = 0.
  const MotionVector cp[3] = { MotionVector(8, 4), MotionVector(8 + 16, 4), MotionVector(8, 4 + 16) };
  PredictionBuffer affine(a.s.cur.pic);
  a.affine(cp, 16, 16, affine, true);
  EXPECT_EQ(a.s.pred.getNumInterpolatedBlocks(), 16u);

  struct Region
  {
    int x, y;
    MotionVector mv;
  };
  const Region regions[] = {
    { 0, 0, cp[0] },
    { 12, 0, cp[1] },
    { 0, 12, cp[2] },
    // Centre (6, 6): (8 * 256 + 256 * 6) >> 8 = 14 and (4 * 256 + 256 * 6) >> 8 = 10.
    { 4, 4, MotionVector(14, 10) },
    // Centre (14, 14) of the bottom-right sub-block: no corner rule there.
    { 12, 12, MotionVector(22, 18) },
  };
  for (const Region& r : regions)
  {
    SCOPED_TRACE(::testing::Message() << "sub-block at (" << r.x << ", " << r.y << ")");
    PredictionBuffer plain(a.s.cur.pic);
    a.translated(r.mv, 16, 16, plain);
    EXPECT_TRUE(sameLuma(affine, plain, r.x, r.y, 4, 4));
  }

  // The four-parameter model rotates with the same gradients: c = -b, d = a.
  const MotionVector rotation[3] = { MotionVector(0, 0), MotionVector(0, 32), MotionVector(-32, 0) };
  PredictionBuffer rotated(a.s.cur.pic);
  a.affine(rotation, 16, 16, rotated, false);
  PredictionBuffer plain(a.s.cur.pic);
  // b = 32 * 256 / 16 = 512, so at the centre (6, 6): ((-512) * 6) >> 8 = -12 and (512 * 6) >> 8 = 12.
  a.translated(MotionVector(-12, 12), 16, 16, plain);
  EXPECT_TRUE(sameLuma(rotated, plain, 4, 4, 4, 4));
}

TEST(TComPredictionAffine, FarVectorsAreClippedToTheMargin)
{
  AffineScene a;
  // Far left: every sub-block lands 23 or more samples left of the picture, where the
  // margin repeats column 0 of each row.
  const MotionVector cp[3] = { MotionVector(-30000, 0), MotionVector(-29000, 0), MotionVector(-30000, 0) };
  PredictionBuffer dst(a.s.cur.pic);
  a.affine(cp, 16, 16, dst, true);
  for (int y = 0; y < 16; y++)
  {
    for (int x = 0; x < 16; x++)
    {
      ASSERT_EQ(dst.at(COMPONENT_Y, x, y), vextest::texturedSample(COMPONENT_Y, 0, 16 + y)) << x << ", " << y;
    }
  }
}
}  // namespace
