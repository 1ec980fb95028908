// Bi-directional optical flow: when it applies, its gradients, its division, and that a
// block without gradients or without a difference between the lists keeps the plain
// average.

#include <gtest/gtest.h>

#include "InterTestScene.h"
#include "TLibCommon/TComBioKernels.h"

namespace
{
using vextest::InterTestScene;
using vextest::PredictionBuffer;

const int kSample = 16;

// A B picture at POC 4 between references at POC 0 (list 0) and 8 (list 1), optical flow
// switched by bio; the CU is CTU 5 of a 64 x 64 picture (16 x 16 at (16, 16)).
struct BioScene
{
  BioScene(bool bio, const vextest::SampleGen& gen0, const vextest::SampleGen& gen1)
    : s(64, 64, 16, CHROMA_420, B_SLICE, 4, [bio](TComSPS& sps, TComPPS&) { sps.setUseBIO(bio); })
  {
    ref0 = s.addReference(REF_PIC_LIST_0, 0, gen0);
    ref1 = s.addReference(REF_PIC_LIST_1, 8, gen1);
  }
  void predict(const MotionVector& mv0, const MotionVector& mv1, PredictionBuffer& buf)
  {
    TComDataCU* cu = s.interCtu(5, MvRefPair(mv0, ref0), MvRefPair(mv1, ref1));
    s.pred.predictInterPartition(cu, buf.get(), true);
  }
  InterTestScene s;
  int ref0 = 0;
  int ref1 = 0;
};

int countDifferences(PredictionBuffer& a, PredictionBuffer& b, ComponentID c, int w, int h)
{
  int n = 0;
  for (int y = 0; y < h; y++)
  {
    for (int x = 0; x < w; x++)
    {
      n += a.at(c, x, y) != b.at(c, x, y) ? 1 : 0;
    }
  }
  return n;
}

int waves(ComponentID c, int x, int y)
{
  return 128 + ((x * x + 3 * y * y + 5 * x * y) % 97) - 48 + int(c);
}

TEST(TComPredictionBio, WithoutGradientsOrDifferencesTheAverageStays)
{
  struct Case
  {
    const char* name;
    vextest::SampleGen gen0;
    vextest::SampleGen gen1;
    MotionVector mv0;
    MotionVector mv1;
  };
  const Case cases[] = {
    // Flat references: every gradient is 0, so S1 = r and S5 = 2r stay below m and 2m.
    { "flat", [](ComponentID, int, int) { return 90; }, [](ComponentID, int, int) { return 170; },
      MotionVector(5, 3), MotionVector(-7, 9) },
    // The same samples in both lists: dI = 0 everywhere.
    { "equal predictions", waves, waves, MotionVector(kSample + 5, 3), MotionVector(kSample + 5, 3) },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    BioScene on(true, c.gen0, c.gen1);
    BioScene off(false, c.gen0, c.gen1);
    PredictionBuffer withBio(on.s.cur.pic);
    PredictionBuffer average(off.s.cur.pic);
    on.predict(c.mv0, c.mv1, withBio);
    off.predict(c.mv0, c.mv1, average);
    for (ComponentID comp : { COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr })
    {
      const int side = comp == COMPONENT_Y ? 16 : 8;
      EXPECT_EQ(countDifferences(withBio, average, comp, side, side), 0) << comp;
    }
  }
}

TEST(TComPredictionBio, RefinesLumaOnlyWhereTheListsDisagree)
{
  // The list-1 picture is the list-0 picture moved by one sample, so the two predictions
  // at the same vector differ by a small motion that the flow can follow.
  auto moved = [](ComponentID c, int x, int y) { return waves(c, x + 1, y); };
  BioScene on(true, waves, moved);
  BioScene off(false, waves, moved);
  PredictionBuffer withBio(on.s.cur.pic);
  PredictionBuffer average(off.s.cur.pic);
  on.predict(MotionVector(3, 2), MotionVector(3, 2), withBio);
  off.predict(MotionVector(3, 2), MotionVector(3, 2), average);
  EXPECT_GT(countDifferences(withBio, average, COMPONENT_Y, 16, 16), 0);
  EXPECT_EQ(countDifferences(withBio, average, COMPONENT_Cb, 8, 8), 0);
  EXPECT_EQ(countDifferences(withBio, average, COMPONENT_Cr, 8, 8), 0);
}

TEST(TComPredictionBio, AppliesToOppositeSidesWithoutTheExcludingTools)
{
  struct Case
  {
    const char* name;
    bool spsBio;
    int poc1;
    std::function<void(TComDataCU*)> flags;
    bool weightedBi;
    bool neighbourMotion;
    bool expected;
  };
  const auto none = [](TComDataCU*) {};
  const Case cases[] = {
    { "opposite sides", true, 8, none, false, false, true },
    { "switched off", false, 8, none, false, false, false },
    { "same side", true, 2, none, false, false, false },
    { "illumination compensation", true, 8, [](TComDataCU* cu) { cu->setICFlagSubParts(1); }, false, false, false },
    { "affine", true, 8, [](TComDataCU* cu) { cu->fillPartRectByte(1, cu->getAffineFlag(), 0, 16, 16); }, false,
      false, false },
    { "corner motion", true, 8, [](TComDataCU* cu) { cu->fillPartRectByte(1, cu->getMergeComplexFlag(), 0, 16, 16); },
      false, false, false },
    { "weighted bi-prediction", true, 8, none, true, false, false },
    { "neighbour motion", true, 8, none, false, true, false },
    // Merge sub-block tools and FRUC do not stop it.
    { "sub-PU merge", true, 8, [](TComDataCU* cu) { cu->setMergeTypeSubParts(1); }, false, false, true },
    { "FRUC merge", true, 8, [](TComDataCU* cu) { cu->setFRUCMgrModeSubParts(2); }, false, false, true },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    InterTestScene s(64, 64, 16, CHROMA_420, B_SLICE, 4, [&](TComSPS& sps, TComPPS& pps) {
      sps.setUseBIO(c.spsBio);
      pps.setWPBiPred(c.weightedBi);
    });
    const int ref0 = s.addReference(REF_PIC_LIST_0, 0, waves);
    const int ref1 = s.addReference(REF_PIC_LIST_1, c.poc1, waves);
    TComDataCU* cu = s.interCtu(5, MvRefPair(MotionVector(4, 4), ref0), MvRefPair(MotionVector(-4, -4), ref1));
    c.flags(cu);
    EXPECT_EQ(s.pred.isBioApplicable(cu, 0, c.neighbourMotion), c.expected);
  }
}

TEST(TComPredictionBio, DivisionByTheReciprocalTable)
{
  TComPrediction pred;
  pred.allocateWorkBuffers(CHROMA_420, 8, false, 64, 64, 16, 16, 2);
  struct Case
  {
    int64_t a;
    int64_t b;
    int64_t expected;
  };
  const Case cases[] = {
    { 100, 0, 0 },
    { 100, 10, (100 * 3277) >> 15 },        // T[10] = 3277
    { -100, 10, -((100 * 3277) >> 15) },
    { 100, -10, -((100 * 3277) >> 15) },
    { -100, -10, (100 * 3277) >> 15 },
    { 1 << 20, 1, int64_t(1) << 20 },       // |b| <= 1: one significant bit, T[1] = 32768
    // |b| = 1000: 10 bits, h = 4, k = 62, T[62] = 529: (a x 529) >> 19.
    { 5000000, 1000, (int64_t(5000000) * 529) >> 19 },
    // |b| of 20 bits: l = 2, h = 14, k = 2^19 >> 14 = 32, T[32] = 1024.
    { int64_t(1) << 30, int64_t(1) << 19, ((int64_t(1) << 28) * 1024) >> (14 - 2 + 15) },
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(pred.divideByReciprocalTable(c.a, c.b), c.expected) << c.a << " / " << c.b;
  }
}

TEST(TComPredictionBio, GradientsTakeOnePassAtAWholeSampleRowOrColumn)
{
  TComPrediction pred;
  pred.allocateWorkBuffers(CHROMA_420, 10, false, 64, 64, 16, 16, 2);
  const int w = 8;
  const int h = 4;
  const int stride = 24;
  std::vector<Pel> picture(size_t(stride) * 16);
  for (size_t i = 0; i < picture.size(); i++)
  {
    picture[i] = Pel((i * 37 + (i / stride) * 11) % 1024);
  }
  const Pel* src = picture.data() + 5 * stride + 6;
  // The reference of each output: the 6-tap formula on the inputs from 2 before.
  auto filtered = [](const Pel* at, int step, const int16_t* taps, int shift, int offset) {
    return bioFilterSample(at - 2 * step, step, taps, shift, offset);
  };

  // Vertical phase 0: the horizontal gradient is the gradient filter on the row, shift 4.
  std::vector<Pel> gx(size_t(w) * h);
  pred.computeBioGradientX(src, stride, gx.data(), w, w, h, 0, 5, 10);
  for (int i = 0; i < w * h; i++)
  {
    ASSERT_EQ(gx[i], filtered(src + (i / w) * stride + i % w, 1, g_bioGradientTaps[5], 4, 8)) << i;
  }

  // A vertical phase: interpolation down the columns (shift 10 - 8, the intermediate
  // offset removed), then the gradient filter along the rows (shift 18 - 10).
  pred.computeBioGradientX(src, stride, gx.data(), w, w, h, 7, 5, 10);
  for (int i = 0; i < w * h; i++)
  {
    Pel column[BIO_FILTER_TAPS];
    for (int k = 0; k < BIO_FILTER_TAPS; k++)
    {
      column[k] = filtered(src + (i / w) * stride + i % w - 2 + k, stride, g_bioInterpolationTaps[7], 2,
                           2 - (8192 << 2));
    }
    ASSERT_EQ(gx[i], filtered(column + 2, 1, g_bioGradientTaps[5], 8, 128)) << i;
  }

  // The vertical gradient with horizontal phase 0: the gradient filter down the column.
  std::vector<Pel> gy(size_t(w) * h);
  pred.computeBioGradientY(src, stride, gy.data(), w, w, h, 9, 0, 10);
  for (int i = 0; i < w * h; i++)
  {
    ASSERT_EQ(gy[i], filtered(src + (i / w) * stride + i % w, stride, g_bioGradientTaps[9], 4, 8)) << i;
  }
}
}  // namespace

namespace
{
TEST(TComPredictionBio, ProportionalSameSideMotionInALowDelaySlice)
{
  // References one (list 0) and two (list 1) pictures back, vectors in the ratio 1:2.
  for (bool enabled : { false, true })
  {
    SCOPED_TRACE(enabled ? "enabled" : "not enabled");
    auto build = [&](InterTestScene& s) {
      s.slice()->setCheckLDC(true);
      s.slice()->setProportionalBiMotionEnabled(enabled);
      const int ref0 = s.addReference(REF_PIC_LIST_0, 3, waves);
      const int ref1 =
        s.addReference(REF_PIC_LIST_1, 2, [](ComponentID c, int x, int y) { return waves(c, x + 1, y); });
      return s.interCtu(5, MvRefPair(MotionVector(6, -4), ref0), MvRefPair(MotionVector(12, -8), ref1));
    };
    InterTestScene on(64, 64, 16, CHROMA_420, B_SLICE, 4, [](TComSPS& sps, TComPPS&) { sps.setUseBIO(true); });
    InterTestScene off(64, 64, 16, CHROMA_420, B_SLICE, 4);
    TComDataCU* cuOn = build(on);
    TComDataCU* cuOff = build(off);
    EXPECT_EQ(on.pred.isBioApplicable(cuOn, 0, false), enabled);
    PredictionBuffer withBio(on.cur.pic);
    PredictionBuffer average(off.cur.pic);
    on.pred.predictInterPartition(cuOn, withBio.get(), true);
    off.pred.predictInterPartition(cuOff, average.get(), true);
    EXPECT_EQ(countDifferences(withBio, average, COMPONENT_Y, 16, 16) > 0, enabled);
    EXPECT_EQ(countDifferences(withBio, average, COMPONENT_Cb, 8, 8), 0);
  }
}
}  // namespace
