// Decoder-side motion-vector refinement: when it applies, the candidate order, the
// strict-improvement rule and the diagonal's tie-breaks of one search pass, the
// alternating whole-sample steps with their mirrored moves and step limit, and that the
// refined prediction equals a plain prediction at the refined vectors.

#include <cmath>
#include <map>

#include <gtest/gtest.h>

#include "InterTestScene.h"

namespace
{
using vextest::InterTestScene;
using vextest::PredictionBuffer;

const int kSample = 16;

// A merge CU of a B picture at POC 4 (CTU 23 of a 256 x 64 picture: 16 x 16 at (112, 16))
// between references given by gen0 (POC 0) and gen1 (POC poc1), refinement switched by dmvr.
struct DmvrScene
{
  DmvrScene(bool dmvr, const vextest::SampleGen& gen0, const vextest::SampleGen& gen1, int poc1 = 8,
            const vextest::CuTestPicture::Configure& more = vextest::CuTestPicture::Configure())
    : s(256, 64, 16, CHROMA_420, B_SLICE, 4, [dmvr, more](TComSPS& sps, TComPPS& pps) {
        sps.setUseDMVR(dmvr);
        if (more)
        {
          more(sps, pps);
        }
      })
  {
    ref0 = s.addReference(REF_PIC_LIST_0, 0, gen0);
    ref1 = s.addReference(REF_PIC_LIST_1, poc1, gen1);
  }
  TComDataCU* cu(const MotionVector& mv0, const MotionVector& mv1)
  {
    TComDataCU* c = s.interCtu(23, MvRefPair(mv0, ref0), MvRefPair(mv1, ref1));
    c->setMergeFlagSubParts(1, 0);
    return c;
  }
  MotionVector mv(TComDataCU* c, RefPicList l, uint32_t part = 0) { return c->getCUMvField(l)->getMv(part); }

  InterTestScene s;
  int ref0 = 0;
  int ref1 = 0;
};

// Parabolas along x, centred at x = 128 + shift, the same on every row.
vextest::SampleGen parabola(int shift)
{
  return [shift](ComponentID c, int x, int y) {
    (void)y;
    if (c != COMPONENT_Y)
    {
      return 100;
    }
    const int u = x - 128 - shift;
    return std::min(255, u * u / 8);
  };
}

TEST(TComPredictionDmvr, AppliesToBiPredictedMergeCusWithReferencesOnBothSides)
{
  struct Case
  {
    const char* name;
    bool sps;
    int poc1;
    bool merge;
    std::function<void(TComDataCU*)> flags;
    bool weightedBi;
    bool allow;
    bool neighbourMotion;
    bool expected;
  };
  const auto none = [](TComDataCU*) {};
  const Case cases[] = {
    { "merge CU, both sides", true, 8, true, none, false, true, false, true },
    { "switched off", false, 8, true, none, false, true, false, false },
    { "not merge", true, 8, false, none, false, true, false, false },
    { "same side", true, 2, true, none, false, true, false, false },
    { "caller forbids", true, 8, true, none, false, false, false, false },
    { "neighbour motion", true, 8, true, none, false, true, true, false },
    { "weighted bi-prediction", true, 8, true, none, true, true, false, false },
    { "illumination compensation", true, 8, true, [](TComDataCU* c) { c->setICFlagSubParts(1); }, false, true, false,
      false },
    { "affine", true, 8, true, [](TComDataCU* c) { c->fillPartRectByte(1, c->getAffineFlag(), 0, 16, 16); }, false,
      true, false, false },
    { "FRUC merge", true, 8, true, [](TComDataCU* c) { c->setFRUCMgrModeSubParts(1); }, false, true, false, false },
    { "sub-PU merge", true, 8, true, [](TComDataCU* c) { c->setMergeTypeSubParts(2); }, false, true, false, false },
    { "corner motion", true, 8, true,
      [](TComDataCU* c) { c->fillPartRectByte(1, c->getMergeComplexFlag(), 0, 16, 16); }, false, true, false, false },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    DmvrScene d(c.sps, parabola(0), parabola(0), c.poc1,
                [&](TComSPS&, TComPPS& pps) { pps.setWPBiPred(c.weightedBi); });
    TComDataCU* cu = d.cu(MotionVector(0, 0), MotionVector(0, 0));
    cu->setMergeFlagSubParts(c.merge ? 1 : 0, 0);
    c.flags(cu);
    EXPECT_EQ(d.s.pred.isDmvrApplicable(cu, 0, c.allow, c.neighbourMotion), c.expected);
  }
  // A P slice has no second list to refine with.
  InterTestScene p(64, 64, 16, CHROMA_420, P_SLICE, 4, [](TComSPS& sps, TComPPS&) { sps.setUseDMVR(true); });
  const int ref = p.addReference(REF_PIC_LIST_0, 0, parabola(0));
  TComDataCU* cu = p.interCtu(5, MvRefPair(MotionVector(0, 0), ref));
  cu->setMergeFlagSubParts(1, 0);
  EXPECT_FALSE(p.pred.isDmvrApplicable(cu, 0, true, false));
}

// Costs of a search pass by candidate offset, keyed through the block the pass reads.
struct FakeCosts
{
  static std::map<std::pair<int, int>, Distortion> table;
  static std::vector<std::pair<int, int>> asked;
  static const Pel* origin;  // the block at offset (0, 0)
  static int stride;
  static int unit;           // pointer step of one pattern unit horizontally

  static Distortion cost(DistortionParams* params)
  {
    const std::ptrdiff_t d = params->pCandBlock - origin;
    const int dy = int(std::lround(double(d) / stride));
    const int dx = int(d - std::ptrdiff_t(dy) * stride) / unit;
    asked.emplace_back(dx, dy);
    return table.at({ dx, dy });
  }
};
std::map<std::pair<int, int>, Distortion> FakeCosts::table;
std::vector<std::pair<int, int>> FakeCosts::asked;
const Pel* FakeCosts::origin = nullptr;
int FakeCosts::stride = 0;
int FakeCosts::unit = 1;

TEST(TComPredictionDmvr, OnePassTakesStrictlyLowerCostsAndTiesPointLeftAndUp)
{
  struct Case
  {
    const char* name;
    Distortion down, up, right, left;
    std::pair<int, int> diagonal;  // where the diagonal must point
    Distortion diagonalCost;
    MotionVector offset;  // the expected winner, (9, 9) for none
    Distortion best;
  };
  const Case cases[] = {
    { "ties point left and up", 10, 10, 8, 8, { -1, -1 }, 5, MotionVector(-1, -1), 5 },
    { "right and up", 10, 9, 7, 9, { 1, -1 }, 3, MotionVector(1, -1), 3 },
    { "right and down", 4, 9, 7, 9, { 1, 1 }, 6, MotionVector(0, 1), 4 },
    { "an equal cost keeps the earlier", 12, 11, 11, 15, { 1, -1 }, 11, MotionVector(0, -1), 11 },
    { "nothing below the start", 20, 20, 20, 20, { -1, -1 }, 20, MotionVector(9, 9), 20 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    DmvrScene d(true, parabola(0), parabola(0));
    TComDataCU* cu = d.cu(MotionVector(40, -24), MotionVector(-40, 24));
    PredictionBuffer templ(d.s.cur.pic);
    TComYuv& search = d.s.pred.searchBuffer();
    FakeCosts::stride = int(search.getWidth(COMPONENT_Y));
    FakeCosts::origin = search.getPlane(COMPONENT_Y) + FakeCosts::stride + 1;
    FakeCosts::unit = 1;
    FakeCosts::asked.clear();
    FakeCosts::table = { { { 0, 1 }, c.down }, { { 0, -1 }, c.up }, { { 1, 0 }, c.right }, { { -1, 0 }, c.left },
                         { c.diagonal, c.diagonalCost } };
    DistortionParams params;
    params.pOrgBlock = templ->getPartSampleAddr(COMPONENT_Y, 0);
    params.pfnDistortion = FakeCosts::cost;
    Distortion best = 20;
    MotionVector offset(9, 9);
    d.s.pred.refineMotionByDmvr(cu, 0, REF_PIC_LIST_0, 16, 16, templ.get(), 4, best, params, offset, false);

    const std::vector<std::pair<int, int>> order{ { 0, 1 }, { 0, -1 }, { 1, 0 }, { -1, 0 }, c.diagonal };
    EXPECT_EQ(FakeCosts::asked, order);
    EXPECT_EQ(best, c.best);
    EXPECT_EQ(offset, c.offset);
    const MotionVector moved = c.offset == MotionVector(9, 9)
                                 ? MotionVector(40, -24)
                                 : MotionVector(40 + 16 * c.offset.getHor(), -24 + 16 * c.offset.getVer());
    for (uint32_t part : { 0u, 5u, 15u })  // written over the whole CU
    {
      EXPECT_EQ(d.mv(cu, REF_PIC_LIST_0, part), moved) << part;
    }
    EXPECT_EQ(d.mv(cu, REF_PIC_LIST_1), MotionVector(-40, 24));
  }
}

TEST(TComPredictionDmvr, HalfSamplePassReadsTheShiftedBlocks)
{
  DmvrScene d(true, parabola(0), parabola(0));
  TComDataCU* cu = d.cu(MotionVector(40, -24), MotionVector(-40, 24));
  PredictionBuffer templ(d.s.cur.pic);
  // The candidates are told apart by the block they read: row 0 or 1 of the vertical
  // half-sample block, column 0 or 1 of the horizontal one.
  TComYuv& vertical = d.s.pred.halfSampleBlock(0, 1);
  TComYuv& horizontal = d.s.pred.halfSampleBlock(1, 0);
  static const Pel* verticalRow0;
  static const Pel* horizontalColumn0;
  verticalRow0 = vertical.getPlane(COMPONENT_Y);
  horizontalColumn0 = horizontal.getPlane(COMPONENT_Y);
  static int verticalStride;
  verticalStride = int(vertical.getWidth(COMPONENT_Y));
  static std::vector<std::string> asked;
  asked.clear();
  DistortionParams params;
  params.pOrgBlock = templ->getPartSampleAddr(COMPONENT_Y, 0);
  params.pfnDistortion = [](DistortionParams* p) -> Distortion {
    if (p->pCandBlock == verticalRow0 + verticalStride)
    {
      asked.push_back("down");
      return 12;
    }
    if (p->pCandBlock == verticalRow0)
    {
      asked.push_back("up");
      return 9;
    }
    if (p->pCandBlock == horizontalColumn0 + 1)
    {
      asked.push_back("right");
      return 9;
    }
    if (p->pCandBlock == horizontalColumn0)
    {
      asked.push_back("left");
      return 8;
    }
    asked.push_back("elsewhere");
    return 0;
  };
  Distortion threshold = 10;
  MotionVector offset(0, 0);
  d.s.pred.refineMotionByDmvr(cu, 0, REF_PIC_LIST_1, 16, 16, templ.get(), 3, threshold, params, offset, true);
  EXPECT_EQ(asked, (std::vector<std::string>{ "down", "up", "right", "left" }));
  EXPECT_EQ(threshold, 8u);
  EXPECT_EQ(offset, MotionVector(-1, 0));
  EXPECT_EQ(d.mv(cu, REF_PIC_LIST_1), MotionVector(-40 - 8, 24));
  EXPECT_EQ(d.mv(cu, REF_PIC_LIST_0), MotionVector(40, -24));
}

TEST(TComPredictionDmvr, WholeSampleStepsMirrorAndStopAfterElevenSteps)
{
  // The two references hold the same parabola, 20 samples left of the centre in list 0
  // and 20 right of it in list 1: the lists agree when list 0 has moved 20 samples left
  // and list 1 20 right. Every step moves one sample, one list mirroring the other, so
  // the limit of eleven steps stops them at 11 (and a half-sample step may follow).
  DmvrScene d(true, parabola(-20), parabola(20));
  TComDataCU* cu = d.cu(MotionVector(0, 0), MotionVector(0, 0));
  PredictionBuffer buf(d.s.cur.pic);
  d.s.pred.predictInterPartition(cu, buf.get(), true);
  const MotionVector mv0 = d.mv(cu, REF_PIC_LIST_0);
  const MotionVector mv1 = d.mv(cu, REF_PIC_LIST_1);
  EXPECT_LE(std::abs(mv0.getHor() + 11 * kSample), 8) << mv0.getHor();
  EXPECT_LE(std::abs(mv1.getHor() - 11 * kSample), 8) << mv1.getHor();
  for (uint32_t part : { 1u, 10u, 15u })
  {
    EXPECT_EQ(d.mv(cu, REF_PIC_LIST_0, part), mv0);
    EXPECT_EQ(d.mv(cu, REF_PIC_LIST_1, part), mv1);
  }
}

TEST(TComPredictionDmvr, NothingMovesWhereNoCandidateImproves)
{
  // Flat references: every candidate costs the same as the start, so the first step
  // ends the search and no half-sample candidate beats its threshold.
  auto flat = [](ComponentID, int, int) { return 77; };
  DmvrScene d(true, flat, flat);
  TComDataCU* cu = d.cu(MotionVector(21, -5), MotionVector(-3, 9));
  PredictionBuffer buf(d.s.cur.pic);
  d.s.pred.predictInterPartition(cu, buf.get(), true);
  EXPECT_EQ(d.mv(cu, REF_PIC_LIST_0), MotionVector(21, -5));
  EXPECT_EQ(d.mv(cu, REF_PIC_LIST_1), MotionVector(-3, 9));
}

TEST(TComPredictionDmvr, RefinedPredictionEqualsAPlainPredictionAtTheRefinedVectors)
{
  for (int shift : { 3, -2 })
  {
    SCOPED_TRACE(shift);
    // Smooth structure in both directions, the lists apart by 2 x shift samples.
    auto waves = [](ComponentID c, double x, double y) {
      return int(std::lround(128 + 60 * std::sin(x / 5) + 50 * std::cos(y / 7))) - 10 * int(c);
    };
    auto gen0 = [=](ComponentID c, int x, int y) { return waves(c, x - shift, y + shift); };
    auto gen1 = [=](ComponentID c, int x, int y) { return waves(c, x + shift, y - shift); };
    DmvrScene refined(true, gen0, gen1);
    TComDataCU* cu = refined.cu(MotionVector(5, 3), MotionVector(-2, 7));
    PredictionBuffer withDmvr(refined.s.cur.pic);
    refined.s.pred.predictInterPartition(cu, withDmvr.get(), true);
    const MotionVector mv0 = refined.mv(cu, REF_PIC_LIST_0);
    const MotionVector mv1 = refined.mv(cu, REF_PIC_LIST_1);
    EXPECT_NE(mv0, MotionVector(5, 3));

    DmvrScene plain(false, gen0, gen1);
    TComDataCU* plainCu = plain.cu(mv0, mv1);
    PredictionBuffer without(plain.s.cur.pic);
    plain.s.pred.predictInterPartition(plainCu, without.get(), true);
    for (ComponentID c : { COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr })
    {
      const int side = c == COMPONENT_Y ? 16 : 8;
      for (int y = 0; y < side; y++)
      {
        for (int x = 0; x < side; x++)
        {
          ASSERT_EQ(withDmvr.at(c, x, y), without.at(c, x, y)) << c << " (" << x << ", " << y << ")";
        }
      }
    }
    // The encoder's candidate predictions that forbid refinement keep the vectors.
    TComDataCU* kept = refined.cu(MotionVector(5, 3), MotionVector(-2, 7));
    refined.s.pred.predictInterPartition(kept, withDmvr.get(), false);
    EXPECT_EQ(refined.mv(kept, REF_PIC_LIST_0), MotionVector(5, 3));
  }
}
}  // namespace
