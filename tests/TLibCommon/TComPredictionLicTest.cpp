// Local illumination compensation: the fitted scale and offset for flat, scaled and
// offset neighbourhoods, missing sides, the sub-sampling of long sides and chroma
// extents, the rounded displacement, and each side's clipping with its own record.
// Expected values come from a separate model of the fitting rules.

#include <gtest/gtest.h>

#include "InterTestScene.h"
#include "TLibCommon/TComPic.h"

namespace
{
using vextest::InterTestScene;

int ramp(int x, int y)
{
  return 20 + (3 * x + 5 * y) % 100;
}

struct Fit
{
  int scale;
  int offset;
};

::testing::AssertionResult fits(const Fit& actual, const Fit& expected)
{
  if (actual.scale == expected.scale && actual.offset == expected.offset)
  {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "fit (" << actual.scale << ", " << actual.offset << "), expected ("
                                       << expected.scale << ", " << expected.offset << ")";
}

TEST(TComPredictionLic, FitsFlatScaledAndOffsetNeighbourhoods)
{
  struct Case
  {
    const char* name;
    std::function<int(int, int)> cur;
    std::function<int(int, int)> ref;
    bool above;
    bool left;
    MotionVector mv;
    Fit expected;
  };
  const Case cases[] = {
    { "no neighbours", [](int x, int y) { return ramp(x, y) + 40; }, ramp, false, false, MotionVector(), { 32, 0 } },
    { "flat", [](int, int) { return 100; }, [](int, int) { return 100; }, true, true, MotionVector(), { 32, 0 } },
    // The bias on both sums pulls the scale towards 1.
    { "scaled", [](int x, int y) { return 2 * ramp(x, y); }, ramp, true, true, MotionVector(), { 61, 7 } },
    { "offset", [](int x, int y) { return ramp(x, y) + 10; }, ramp, true, true, MotionVector(), { 32, 10 } },
    { "offset, above only", [](int x, int y) { return ramp(x, y) + 10; }, ramp, true, false, MotionVector(),
      { 32, 10 } },
    // No energy in the reference: a non-positive denominator gives scale 0 and the
    // rounded mean of the current samples.
    { "zero reference", ramp, [](int, int) { return 0; }, true, true, MotionVector(), { 0, 72 } },
    // (30, -18) rounds to whole samples (2, -1), halves upwards.
    { "displaced", [](int x, int y) { return ramp(x, y) + 10; }, [](int x, int y) { return ramp(x - 2, y + 1); },
      true, true, MotionVector(30, -18), { 32, 10 } },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    InterTestScene s(64, 64, 16, CHROMA_420, P_SLICE, 1);
    const int ref = s.addReference(REF_PIC_LIST_0, 0, [&](ComponentID, int x, int y) { return c.ref(x, y); });
    vextest::fillPicture(s.cur.pic.getPicYuvRec(), [&](ComponentID, int x, int y) { return c.cur(x, y); });
    TComDataCU* cu = s.interCtu(5, MvRefPair(c.mv, ref));  // 16 x 16 at (16, 16): g = 2, 8 samples a side
    Fit fit{};
    s.pred.deriveIlluminationCompParamsFrom(cu, c.above ? s.cur.ctu(1) : nullptr, c.left ? s.cur.ctu(4) : nullptr,
                                            c.mv, s.reference(REF_PIC_LIST_0, ref), fit.scale, fit.offset,
                                            COMPONENT_Y, 8);
    EXPECT_TRUE(fits(fit, c.expected));
  }
}

TEST(TComPredictionLic, LongSidesAndChromaUseTheShortSideCount)
{
  // A 32 x 8 CU: n = 8, g = 1, the top row every 4th sample and the left column every
  // sample.
  {
    InterTestScene s(96, 96, 32, CHROMA_420, P_SLICE, 1);
    const int ref = s.addReference(REF_PIC_LIST_0, 0, [](ComponentID, int x, int y) { return ramp(x, y); });
    vextest::fillPicture(s.cur.pic.getPicYuvRec(), [](ComponentID, int x, int y) { return ramp(x, y) / 2 + 7; });
    TComDataCU* cu = s.interCtu(4, MvRefPair(MotionVector(), ref));  // CTU 4 at (32, 32)
    cu->initTrialCU(0, 30, false, 32, 8);
    Fit fit{};
    s.pred.deriveIlluminationCompParamsFrom(cu, s.cur.ctu(1), s.cur.ctu(3), MotionVector(),
                                            s.reference(REF_PIC_LIST_0, ref), fit.scale, fit.offset, COMPONENT_Y, 8);
    EXPECT_TRUE(fits(fit, { 17, 4 }));
  }
  // 4:4:4 chroma of a 16 x 16 CU fits over an 8 x 8 extent: only the first half of the
  // row above and of the column to the left count.
  {
    InterTestScene s(64, 64, 16, CHROMA_444, P_SLICE, 1);
    const int ref = s.addReference(REF_PIC_LIST_0, 0, [](ComponentID, int x, int y) { return ramp(x, y); });
    vextest::fillPicture(s.cur.pic.getPicYuvRec(), [](ComponentID c, int x, int y) {
      return c == COMPONENT_Y ? 0 : ramp(x, y) + (x < 24 && y < 24 ? 5 : 50);
    });
    TComDataCU* cu = s.interCtu(5, MvRefPair(MotionVector(), ref));
    Fit fit{};
    s.pred.deriveIlluminationCompParamsFrom(cu, s.cur.ctu(1), s.cur.ctu(4), MotionVector(),
                                            s.reference(REF_PIC_LIST_0, ref), fit.scale, fit.offset, COMPONENT_Cb, 8);
    EXPECT_TRUE(fits(fit, { 32, 5 }));
  }
}

TEST(TComPredictionLic, EachSideIsClippedWithTheRecordHoldingIt)
{
  // A vector far beyond the bottom-right corner. Clipped for the CTU above (at y = 0) the
  // above row lands 23 rows below the picture; the left column, clipped for the CTU on
  // the left (at y = 16), lands 7 to 22 rows below it. Clipped for the CTU above it would
  // reach 39 rows below the picture, past the bottom margin. Every sample read is the
  // replicated corner sample.
  InterTestScene s(64, 64, 16, CHROMA_420, P_SLICE, 1);
  const int ref = s.addReference(REF_PIC_LIST_0, 0, [](ComponentID, int x, int y) { return ramp(x, y); });
  vextest::fillPicture(s.cur.pic.getPicYuvRec(), [](ComponentID, int x, int y) { return ramp(x, y) + 10; });
  const MotionVector far(30000, 30000);
  TComDataCU* cu = s.interCtu(5, MvRefPair(far, ref));
  Fit fit{};
  s.pred.deriveIlluminationCompParamsFrom(cu, s.cur.ctu(1), s.cur.ctu(4), far, s.reference(REF_PIC_LIST_0, ref),
                                          fit.scale, fit.offset, COMPONENT_Y, 8);
  EXPECT_TRUE(fits(fit, { 31, 59 }));
}

TEST(TComPredictionLic, TenBitOffsets)
{
  InterTestScene s(64, 64, 16, CHROMA_420, P_SLICE, 1, vextest::CuTestPicture::Configure(), 10);
  const int ref = s.addReference(REF_PIC_LIST_0, 0, [](ComponentID, int x, int y) { return 4 * ramp(x, y); });
  vextest::fillPicture(s.cur.pic.getPicYuvRec(), [](ComponentID, int x, int y) { return 4 * ramp(x, y) + 40; });
  TComDataCU* cu = s.interCtu(5, MvRefPair(MotionVector(), ref));
  Fit fit{};
  s.pred.deriveIlluminationCompParamsFrom(cu, s.cur.ctu(1), s.cur.ctu(4), MotionVector(),
                                          s.reference(REF_PIC_LIST_0, ref), fit.scale, fit.offset, COMPONENT_Y, 10);
  EXPECT_TRUE(fits(fit, { 32, 40 }));
}
}  // namespace

namespace
{
TEST(TComPredictionLic, CompensatedPredictionFromTheNeighboursOfTheCuData)
{
  // The reconstruction around the CU is its reference plus 10: every component of the
  // prediction of both one and two lists comes out as the reference plus 10.
  for (SliceType type : { P_SLICE, B_SLICE })
  {
    SCOPED_TRACE(type == P_SLICE ? "one list" : "two lists");
    InterTestScene s(64, 64, 16, CHROMA_420, type, 4);
    auto gen = [](ComponentID, int x, int y) { return ramp(x, y); };
    const int ref0 = s.addReference(REF_PIC_LIST_0, 0, gen);
    const int ref1 = type == B_SLICE ? s.addReference(REF_PIC_LIST_1, 8, gen) : -1;
    vextest::fillPicture(s.cur.pic.getPicYuvRec(), [](ComponentID, int x, int y) { return ramp(x, y) + 10; });
    TComDataCU* cu = s.interCtu(5, MvRefPair(MotionVector(), ref0), MvRefPair(MotionVector(), ref1));
    cu->setICFlagSubParts(1);
    vextest::PredictionBuffer buf(s.cur.pic);
    s.pred.predictInterPartition(cu, buf.get(), true);
    for (ComponentID c : { COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr })
    {
      const int shift = c == COMPONENT_Y ? 0 : 1;
      for (int y = 0; y < 16 >> shift; y++)
      {
        for (int x = 0; x < 16 >> shift; x++)
        {
          ASSERT_EQ(buf.at(c, x, y), ramp((16 >> shift) + x, (16 >> shift) + y) + 10)
            << c << " (" << x << ", " << y << ")";
        }
      }
    }
  }
}

TEST(TComPredictionLic, AFitLastsForItsPredictionOrItsNeighbourhoodEpoch)
{
  // Without a neighbourhood epoch the fit is reused within one prediction of the CU only:
  // the next prediction fits anew, so a reconstruction changed in between (as the CU
  // decision changes it) is followed. Under an epoch fits outlive the prediction: a
  // reconstruction changed under the same epoch (which the caller promises not to do) is
  // not followed, one changed with a new epoch is.
  struct Step
  {
    uint64_t epoch;
    int offset;    // the reconstruction is the reference plus offset
    int expected;  // the offset the prediction shows
  };
  const Step steps[] = { { 0, 10, 10 }, { 0, 20, 20 }, { 3, 30, 30 }, { 3, 40, 30 },
                         { 4, 40, 40 }, { 4, 50, 40 }, { 0, 50, 50 } };
  InterTestScene s(64, 64, 16, CHROMA_420, P_SLICE, 1);
  auto gen = [](ComponentID, int x, int y) { return ramp(x, y); };
  const int ref = s.addReference(REF_PIC_LIST_0, 0, gen);
  TComDataCU* cu = s.interCtu(5, MvRefPair(MotionVector(), ref));
  cu->setICFlagSubParts(1);
  vextest::PredictionBuffer buf(s.cur.pic);
  for (const Step& step : steps)
  {
    SCOPED_TRACE(testing::Message() << "epoch " << step.epoch << ", offset " << step.offset);
    const int offset = step.offset;
    vextest::fillPicture(s.cur.pic.getPicYuvRec(), [=](ComponentID, int x, int y) { return ramp(x, y) + offset; });
    s.pred.setNeighbourhoodEpoch(step.epoch);
    s.pred.predictInterPartition(cu, buf.get(), true);
    EXPECT_EQ(buf.at(COMPONENT_Y, 3, 5), ramp(16 + 3, 16 + 5) + step.expected);
    EXPECT_EQ(buf.at(COMPONENT_Cr, 2, 1), ramp(8 + 2, 8 + 1) + step.expected);
  }
}
}  // namespace
