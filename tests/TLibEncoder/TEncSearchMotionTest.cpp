// Integer motion estimation and fractional refinement: the pattern searches on a mock
// distortion whose landscape and visited points the tests control, and the whole
// estimation on a smooth reference with a known motion.

#include <functional>

#include <gtest/gtest.h>

#include "SearchTestScene.h"

namespace
{
using namespace vextest;

// The mock distortion: the candidate's position relative to origin (integer search) or
// its call number (refinement), and a cost the test chooses.
struct MockDistortion
{
  const Pel* origin = nullptr;
  int stride = 0;
  std::vector<std::pair<int, int>> points;
  std::vector<const Pel*> candidates;
  std::vector<int> subShifts;
  std::function<Distortion(int x, int y, int call)> cost;
};
MockDistortion g_mock;

Distortion mockDistortion(DistortionParams* p)
{
  const long off = long(p->pCandBlock - g_mock.origin);
  const long s = g_mock.stride;
  const long y = off >= 0 ? (off + s / 2) / s : -((-off + s / 2) / s);
  const int call = int(g_mock.candidates.size());
  g_mock.points.emplace_back(int(off - y * s), int(y));
  g_mock.candidates.push_back(p->pCandBlock);
  g_mock.subShifts.push_back(p->iSubShift);
  return g_mock.cost(int(off - y * s), int(y), call);
}

class PatternSearchTest : public ::testing::Test
{
protected:
  PatternSearchTest()
  {
    g_mock = MockDistortion();
    cu = s.cu();
    pattern.setROIY(org.data(), 16, 16, 16);
    pattern.setSearchContext(8, false, cu, 0, &pred);
    s.rd.setSearchPrecisionShift(2);
    s.rd.setMotionPredictor(pred);
    DistortionParams& p = s.search.distParam();
    p.pOrgBlock = org.data();
    p.iOrgStride = 16;
    p.iCols = 16;
    p.iRows = 16;
    p.iBitDepth = 8;
    p.pfnDistortion = mockDistortion;
    state.piRefY = s.refAt(2, 2, 0, 0);
    state.iYStride = s.ref()->getStride(COMPONENT_Y);
    p.iCandStride = state.iYStride;
    g_mock.origin = state.piRefY;
    g_mock.stride = state.iYStride;
  }
  void setWindow(int left, int top, int right, int bottom)
  {
    s.search.window() = { left, top, right, bottom };
  }
  bool allInside(int left, int top, int right, int bottom) const
  {
    for (const auto& pt : g_mock.points)
    {
      if (pt.first < left || pt.first > right || pt.second < top || pt.second > bottom)
      {
        return false;
      }
    }
    return true;
  }

  SearchScene s;
  TComDataCU* cu = nullptr;
  std::vector<Pel> org = std::vector<Pel>(16 * 16, 0);
  MotionVector pred;
  TComPattern pattern;
  SearchProbe::IntTZSearchStruct state;
  MotionVector best;
  Distortion bestSad = 0;
};

TEST_F(PatternSearchTest, DiamondWithRangeZeroTestsOnlyPredictorAndOrigin)
{
  pred.set(32, 16);  // (2, 1) samples
  setWindow(-8, -8, 8, 8);
  s.search.setRangeInForce(0);
  g_mock.cost = [](int x, int y, int) { return Distortion(10 * (std::abs(x - 5) + std::abs(y - 5))); };
  s.search.xDiamondPatternSearch(pattern, state, pred, best, bestSad);
  EXPECT_EQ((std::vector<std::pair<int, int>>{ { 2, 1 }, { 0, 0 } }), g_mock.points);
  EXPECT_EQ(MotionVector(2, 1), best);
  EXPECT_EQ(70u, bestSad);
}

TEST_F(PatternSearchTest, DiamondsAndRefinementsStayInTheWindow)
{
  // The landscape falls toward (10, 10), far outside the window.
  g_mock.cost = [](int x, int y, int) { return Distortion(100 * (std::abs(x - 10) + std::abs(y - 10))); };
  for (bool smoother : { false, true })
  {
    SCOPED_TRACE(smoother);
    g_mock.points.clear();
    s.cfg.setFastMEAssumingSmootherMVEnabled(smoother);
    setWindow(-2, -1, 1, 2);
    s.search.setRangeInForce(16);
    s.search.xDiamondPatternSearch(pattern, state, pred, best, bestSad);
    EXPECT_TRUE(allInside(-2, -1, 1, 2));
    EXPECT_EQ(MotionVector(1, 2), best);
  }
}

TEST_F(PatternSearchTest, EqualCostsKeepTheFirstPointTested)
{
  s.rd.setLambdaAndMotionCost(0.0);  // no rate: every point costs the same
  g_mock.cost = [](int, int, int) { return Distortion(7); };
  setWindow(-3, -2, 3, 2);
  s.search.xFullSearch(pattern, state, best, bestSad);
  EXPECT_EQ(MotionVector(-3, -2), best);  // rows top down, points left to right
  EXPECT_EQ(size_t(7 * 5), g_mock.points.size());

  pred.set(16, 16);
  s.search.setRangeInForce(8);
  s.search.xDiamondPatternSearch(pattern, state, pred, best, bestSad);
  EXPECT_EQ(MotionVector(1, 1), best);  // the predictor, tested first
}

TEST_F(PatternSearchTest, FastEncoderSettingHalvesTheRowsOfBlocksTallerThanEight)
{
  g_mock.cost = [](int, int, int) { return Distortion(7); };
  setWindow(0, 0, 1, 0);
  for (int rows : { 16, 8 })
  {
    for (bool fen : { false, true })
    {
      SCOPED_TRACE(::testing::Message() << rows << " rows, FEN " << fen);
      g_mock.subShifts.clear();
      s.cfg.setUseFastEnc(fen);
      s.search.distParam().iRows = rows;
      s.search.xFullSearch(pattern, state, best, bestSad);
      EXPECT_EQ(std::vector<int>(2, fen && rows > 8 ? 1 : 0), g_mock.subShifts);
    }
  }
}

TEST_F(PatternSearchTest, RowSubsampledRejectionEndsWithTheFullDistortion)
{
  // A real SAD: the original is the reference two samples left and three up, with noise.
  for (int i = 0; i < 256; i++)
  {
    org[size_t(i)] = Pel(state.piRefY[(i / 16 - 3) * state.iYStride + i % 16 - 2] + (i * 29) % 5 - 2);
  }
  s.search.distParam().pfnDistortion = TComRdCost::distSad16;
  setWindow(-12, -12, 12, 12);
  s.search.setRangeInForce(16);
  for (int rows : { 16, 8 })
  {
    SCOPED_TRACE(::testing::Message() << rows << " rows");
    s.search.distParam().iRows = rows;
    s.search.setMethod(2);
    s.search.xExtendedPatternSearch(pattern, state, pred, best, bestSad);
    EXPECT_EQ(MotionVector(-2, -3), best);
    const Distortion full = s.rd.getBlockDistortion(8, state.piRefY - 3 * state.iYStride - 2, state.iYStride,
                                                    org.data(), 16, 16, rows, COMPONENT_Y, DIST_SAD, nullptr, 0,
                                                    CHROMA_420);
    EXPECT_EQ(full, bestSad);
    s.search.setMethod(1);
    MotionVector diamondBest;
    Distortion diamondSad = 0;
    s.search.xDiamondPatternSearch(pattern, state, pred, diamondBest, diamondSad);
    EXPECT_EQ(best, diamondBest);
    EXPECT_EQ(full, diamondSad);
  }
}

TEST_F(PatternSearchTest, RatePullsTowardThePredictor)
{
  // Flat distortion: the full search ends at the candidate with the fewest MV bits.
  g_mock.cost = [](int, int, int) { return Distortion(7); };
  s.rd.setLambdaAndMotionCost(100.0);
  pred.set(32, -16);
  setWindow(-4, -4, 4, 4);
  s.search.xFullSearch(pattern, state, best, bestSad);
  EXPECT_EQ(MotionVector(2, -1), best);
}

// ---- fractional refinement ----

class RefinementTest : public PatternSearchTest
{
protected:
  RefinementTest()
  {
    s.rd.setLambdaAndMotionCost(0.0);
    ref = s.refAt(2, 2, 0, 0);
    refStride = s.ref()->getStride(COMPONENT_Y);
    s.search.distParam().iCandStride = s.search.planeStride();
    s.search.xBuildRefinementPlanesStage1(ref, refStride, 16, 16, 8);
  }
  // The block that candidate call `call` of the last pass read, against motion
  // compensation at quarter position (qx, qy).
  ::testing::AssertionResult readsQuarterPosition(int call, int qx, int qy)
  {
    std::vector<Pel> expected(16 * 16);
    interpolateAtQuarter(ref, refStride, 16, 16, qx, qy, expected.data(), 16);
    const Pel* cand = g_mock.candidates[size_t(call)];
    for (int y = 0; y < 16; y++)
    {
      for (int x = 0; x < 16; x++)
      {
        if (cand[y * s.search.planeStride() + x] != expected[size_t(y * 16 + x)])
        {
          return ::testing::AssertionFailure() << "sample (" << x << ", " << y << ") of (" << qx << ", " << qy << ")";
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  const Pel* ref = nullptr;
  int refStride = 0;
};

const int HALF_TABLE[9][2] = { { 0, 0 }, { 0, -1 }, { 0, 1 }, { -1, 0 }, { 1, 0 }, { -1, -1 }, { 1, -1 }, { -1, 1 }, { 1, 1 } };
const int QUARTER_TABLE[9][2] = { { 0, 0 },  { 0, -1 }, { 0, 1 }, { -1, -1 }, { 1, -1 },
                                  { -1, 0 }, { 1, 0 },  { -1, 1 }, { 1, 1 } };

TEST_F(RefinementTest, EveryCandidateReadsTheSampleInterpolatedAtItsPosition)
{
  g_mock.cost = [](int, int, int) { return Distortion(1); };
  MotionVector mv;
  s.search.xSubPelRefinement(pattern, MotionVector(0, 0), 2, mv);
  for (int i = 0; i < 9; i++)
  {
    EXPECT_TRUE(readsQuarterPosition(i, 2 * HALF_TABLE[i][0], 2 * HALF_TABLE[i][1])) << "half candidate " << i;
  }
  for (const auto& half : HALF_TABLE)
  {
    SCOPED_TRACE(::testing::Message() << "best half offset (" << half[0] << ", " << half[1] << ")");
    s.search.xBuildRefinementPlanesStage2(ref, refStride, 16, 16, 8, MotionVector(half[0], half[1]));
    g_mock.candidates.clear();
    s.search.xSubPelRefinement(pattern, MotionVector(2 * half[0], 2 * half[1]), 1, mv);
    for (int i = 0; i < 9; i++)
    {
      EXPECT_TRUE(readsQuarterPosition(i, 2 * half[0] + QUARTER_TABLE[i][0], 2 * half[1] + QUARTER_TABLE[i][1]))
        << "quarter candidate " << i;
    }
  }
}

TEST_F(RefinementTest, TiesKeepTheEarlierOffsetOfEachTable)
{
  MotionVector mv;
  g_mock.cost = [](int, int, int) { return Distortion(5); };
  s.search.xSubPelRefinement(pattern, MotionVector(0, 0), 2, mv);
  EXPECT_EQ(MotionVector(0, 0), mv);
  // (-1, 0) and (-1, -1) equally cheap: the half table tests (-1, 0) first, the quarter
  // table (-1, -1).
  auto cheapAt = [](int a, int b) {
    return [a, b](int, int, int call) { return Distortion(call == a || call == b ? 1 : 5); };
  };
  g_mock.candidates.clear();
  g_mock.cost = cheapAt(3, 5);
  s.search.xSubPelRefinement(pattern, MotionVector(0, 0), 2, mv);
  EXPECT_EQ(MotionVector(-1, 0), mv);
  s.search.xBuildRefinementPlanesStage2(ref, refStride, 16, 16, 8, MotionVector(0, 0));
  g_mock.candidates.clear();
  g_mock.cost = cheapAt(3, 5);
  s.search.xSubPelRefinement(pattern, MotionVector(0, 0), 1, mv);
  EXPECT_EQ(MotionVector(-1, -1), mv);
}

TEST_F(RefinementTest, StageTwoForHalfOffsetZeroBuildsTheEightPlanesAroundIt)
{
  const Pel CANARY = 0x5A5;
  for (int py = 0; py < 4; py++)
  {
    for (int px = 0; px < 4; px++)
    {
      s.search.plane(py, px).getPlane(COMPONENT_Y)[0] = CANARY;
    }
  }
  s.search.xBuildRefinementPlanesStage2(ref, refStride, 16, 16, 8, MotionVector(0, 0));
  const bool built[4][4] = {
    { false, true, false, true }, { true, true, false, true }, { false, false, false, false }, { true, true, false, true }
  };
  for (int py = 0; py < 4; py++)
  {
    for (int px = 0; px < 4; px++)
    {
      EXPECT_EQ(built[py][px], s.search.plane(py, px).getPlane(COMPONENT_Y)[0] != CANARY) << py << " " << px;
    }
  }
}

// ---- the whole estimation ----

class EstimationTest : public ::testing::Test
{
protected:
  explicit EstimationTest(int searchRange = 16) : s(smoothSample, searchRange) {}

  // The original block: the reference at quarter-sample displacement (qx, qy) from the CU.
  void setMotion(int qx, int qy, int noise = 0)
  {
    interpolateAtQuarter(s.refAt(2, 2, 0, 0), s.ref()->getStride(COMPONENT_Y), 16, 16, qx, qy,
                         org->getPlane(COMPONENT_Y), int(org->getWidth(COMPONENT_Y)));
    for (int i = 0; i < 16 * 16 && noise != 0; i++)
    {
      org->getSampleAddrXY(COMPONENT_Y, i % 16, i / 16)[0] += Pel(((i * 37) % 7 - 3) * noise);
    }
  }
  struct Result
  {
    MotionVector mv;
    uint32_t bits = 0;
    Distortion cost = 0;
  };
  Result estimate(int method, bool bi = false, MotionVector start = MotionVector())
  {
    s.search.setMethod(method);
    Result r;
    r.mv = start;
    s.search.xEstimateMotionForRef(cu, org.get(), 0, REF_PIC_LIST_0, &pred, 0, r.mv, r.bits, r.cost, bi);
    return r;
  }

  SearchScene s;
  TComDataCU* cu = s.cu();
  PredictionBuffer org{ s.scene.cur.pic };
  MotionVector pred;
};

TEST_F(EstimationTest, KnownMotionIsFoundByEveryMode)
{
  struct Case
  {
    int qx, qy;  // quarter samples
  };
  const Case cases[] = { { 12, -8 }, { 13, -5 }, { -6, 3 } };
  for (int method : { 0, 1, 2 })
  {
    for (const Case& c : cases)
    {
      SCOPED_TRACE(::testing::Message() << "FastSearch " << method << ", motion (" << c.qx << ", " << c.qy << ")/4");
      cu->getPic()->clearSavedIntMvs();
      setMotion(c.qx, c.qy);
      const Result r = estimate(method);
      EXPECT_EQ(MotionVector(4 * c.qx, 4 * c.qy), r.mv);
      // No distortion is left: the cost is that of the bits.
      EXPECT_EQ(s.rd.getMotionCost(r.bits), r.cost);
      EXPECT_EQ(s.search.mvComponentBitCost(cu, 0, r.mv.getHor()) + s.search.mvComponentBitCost(cu, 0, r.mv.getVer()),
                r.bits);
    }
  }
}

TEST_F(EstimationTest, ABlockReachedAgainStartsFromItsSavedMvInAOneSampleWindow)
{
  setMotion(-20, 12);
  cu->getPic()->clearSavedIntMvs();
  const Result first = estimate(1);
  EXPECT_TRUE(cu->getPic()->isSavedIntMvValid(cu->getZorderIdxInCtu(), 16, 16, REF_PIC_LIST_0, 0));
  EXPECT_EQ(int32_t((3u << 16) | uint16_t(-5)),
            cu->getPic()->getSavedIntMv(cu->getZorderIdxInCtu(), 16, 16, REF_PIC_LIST_0, 0));
  const uint64_t before = s.search.getNumSearchPoints();
  const Result again = estimate(1);
  EXPECT_EQ(first.mv, again.mv);
  EXPECT_EQ(uint64_t(9 + 18), s.search.getNumSearchPoints() - before);  // 3x3 full search, two passes
}

TEST_F(EstimationTest, BiSearchesTheSmallWindowAndReturnsHalfTheDistortion)
{
  setMotion(8, 4, 3);  // two samples right, one down, with noise
  cu->getPic()->clearSavedIntMvs();
  const Result uni = estimate(1);
  const Distortion distortion = uni.cost - s.rd.getMotionCost(uni.bits);
  ASSERT_GT(distortion, 1u);
  // The other list predicts the original itself, so the target 2 x org - pred is org.
  org->copyPartBlockTo(&s.search.listPrediction(1), 0, 16, 16);
  const uint64_t before = s.search.getNumSearchPoints();
  const Result bi = estimate(1, true, uni.mv);
  EXPECT_EQ(uni.mv, bi.mv);
  EXPECT_EQ(uni.bits, bi.bits);
  EXPECT_EQ(distortion / 2 + s.rd.getMotionCost(bi.bits), bi.cost);
  EXPECT_EQ(uint64_t(9 * 9 + 18), s.search.getNumSearchPoints() - before);  // +- 4 samples
}

TEST_F(EstimationTest, IntegerPrecisionCusEndIntegerWithoutPlanes)
{
  const Pel CANARY = 0x5A5;
  for (int py = 0; py < 4; py++)
  {
    for (int px = 0; px < 4; px++)
    {
      s.search.plane(py, px).getPlane(COMPONENT_Y)[0] = CANARY;
    }
  }
  cu->setiMVFlagSubParts(1);
  setMotion(13, -5);
  cu->getPic()->clearSavedIntMvs();
  const Result r = estimate(1);
  EXPECT_EQ(0, r.mv.getHor() % 16);
  EXPECT_EQ(0, r.mv.getVer() % 16);
  for (int py = 0; py < 4; py++)
  {
    for (int px = 0; px < 4; px++)
    {
      EXPECT_EQ(CANARY, s.search.plane(py, px).getPlane(COMPONENT_Y)[0]);
    }
  }
}

TEST_F(EstimationTest, RefinementMeasuresHadamardExceptForLosslessCus)
{
  s.cfg.setUseHADME(true);
  setMotion(5, 7);
  estimate(0);
  EXPECT_EQ(TComRdCost::distHadamard, s.search.distParam().pfnDistortion);
  cu->setCUTransquantBypassSubParts(1, 0, 0);
  estimate(0);
  EXPECT_EQ(TComRdCost::distSad16, s.search.distParam().pfnDistortion);
}

class LargeRangeEstimationTest : public EstimationTest
{
protected:
  LargeRangeEstimationTest() : EstimationTest(30000) {}
};

TEST_F(LargeRangeEstimationTest, AHugeSearchRangeIsClippedToThePictureNotWrapped)
{
  setMotion(8, -8);
  cu->getPic()->clearSavedIntMvs();
  s.search.setAdaptiveRange(30000);
  estimate(1);
  const SearchProbe::SearchWindow& w = s.search.window();
  // CU at (32, 32) in a 96 x 96 picture with 16-sample CTUs: the MV bounds.
  EXPECT_EQ(-(16 + 32 + 7), w.left);
  EXPECT_EQ(96 - 32 + 7, w.right);
  EXPECT_EQ(-(16 + 32 + 7), w.top);
  EXPECT_EQ(96 - 32 + 7, w.bottom);
}
}  // namespace
