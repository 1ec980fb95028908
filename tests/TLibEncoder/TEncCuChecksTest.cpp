// The CU encoder's best keeping, delta-QP pricing, secondary-transform rejection and the
// services around the mode checks, on the records and buffers of a real encoder set-up.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CuTreeScene.h"
#include "TLibCommon/TComTrQuant.h"

using namespace cutreetest;

namespace
{
class ChecksProbe : public TEncCu
{
public:
  using TEncCu::xAddDeltaQpCost;
  using TEncCu::xCollectLevelStatistics;
  using TEncCu::xCopyOriginalToPcmSamples;
  using TEncCu::xCopySubCuResultToTemp;
  using TEncCu::xKeepBestCandidate;
  using TEncCu::xSecondaryIndexUnsignalled;
  using TEncCu::xTryIntra;

  TComDataCU*& best(uint32_t w, uint32_t h) { return m_ppcBestCU[xSizeClass(w)][xSizeClass(h)]; }
  TComDataCU*& temp(uint32_t w, uint32_t h) { return m_ppcTempCU[xSizeClass(w)][xSizeClass(h)]; }
  TComYuv* predBest(uint32_t w, uint32_t h) { return m_ppcPredYuvBest[xSizeClass(w)][xSizeClass(h)]; }
  TComYuv* predTemp(uint32_t w, uint32_t h) { return m_ppcPredYuvTemp[xSizeClass(w)][xSizeClass(h)]; }
  TComYuv* recoBest(uint32_t w, uint32_t h) { return m_ppcRecoYuvBest[xSizeClass(w)][xSizeClass(h)]; }
  TComYuv* recoTemp(uint32_t w, uint32_t h) { return m_ppcRecoYuvTemp[xSizeClass(w)][xSizeClass(h)]; }
  TComYuv* orig(uint32_t w, uint32_t h) { return m_ppcOrigYuv[xSizeClass(w)][xSizeClass(h)]; }
  TEncSbac* rdCoder(uint32_t w, uint32_t h, int slot) { return xRdCoder(w, h, slot); }
};

// A CU encoder of its own on the scene's encoder top, and a CTU-sized record started at
// CTU 0 whose tree fields a test sets as it needs.
struct ChecksScene
{
  explicit ChecksScene(const SceneOptions& o = SceneOptions()) : scene(o)
  {
    probe.create(uint8_t(std::log2(double(o.ctuSize)) - 2), o.ctuSize, o.ctuSize, o.format);
    probe.init(&scene.top);
  }
  ~ChecksScene() { probe.destroy(); }
  // The CTU-class best and trial records started at CTU 0.
  TComDataCU* startedCu(bool best)
  {
    const uint32_t s = scene.options.ctuSize;
    TComDataCU* cu = best ? probe.best(s, s) : probe.temp(s, s);
    cu->startCtu(scene.pic.get(), 0);
    return cu;
  }
  // Sets the CU's tree data over its first width x height block.
  static void shape(TComDataCU* cu, uint32_t width, uint32_t height, uint32_t depth)
  {
    cu->fillPartRectByte(uint8_t(width), cu->getWidth(), 0, width, height);
    cu->fillPartRectByte(uint8_t(height), cu->getHeight(), 0, width, height);
    cu->fillPartRectByte(uint8_t(depth), cu->getDepth(), 0, width, height);
  }

  CuTreeScene scene;
  ChecksProbe probe;
};

TEST(TEncCuChecks, OnlyAStrictlyCheaperTrialReplacesTheBest)
{
  struct Case
  {
    double trialCost, bestCost;
    bool replaces;
  } cases[] = { { 100, 100, false }, { 99, 100, true }, { 101, 100, false }, { MAX_DOUBLE, MAX_DOUBLE, false } };
  for (const Case& c : cases)
  {
    ChecksScene s;
    ChecksProbe& p = s.probe;
    TComDataCU* best = s.startedCu(true);
    TComDataCU* temp = s.startedCu(false);
    best->setTotalCost(c.bestCost);
    temp->setTotalCost(c.trialCost);
    TComYuv* predBest = p.predBest(64, 64);
    TComYuv* recoBest = p.recoBest(64, 64);
    // Slot 2 holds the state after the trial; slot 1 takes it when the trial wins.
    TEncSbac* slot1 = p.rdCoder(64, 64, 1);
    TEncSbac* slot2 = p.rdCoder(64, 64, 2);
    slot1->load(s.scene.ctuRdCoder());
    slot2->load(s.scene.ctuRdCoder());
    for (int i = 0; i < 8; i++)
    {
      slot2->codeContextFlag(1);
    }
    const uint16_t before = slot1->getContexts().get(CTX_CONTEXT_FLAG, 0).getProb0();
    const uint16_t after = slot2->getContexts().get(CTX_CONTEXT_FLAG, 0).getProb0();
    ASSERT_NE(before, after);

    TComDataCU* bestPtr = best;
    TComDataCU* tempPtr = temp;
    p.xKeepBestCandidate(bestPtr, tempPtr);
    EXPECT_EQ(bestPtr == temp, c.replaces) << c.trialCost << " vs " << c.bestCost;
    EXPECT_EQ(tempPtr == best, c.replaces);
    EXPECT_EQ(p.predBest(64, 64) != predBest, c.replaces);
    EXPECT_EQ(p.recoBest(64, 64) != recoBest, c.replaces);
    EXPECT_EQ(p.predTemp(64, 64) == predBest, c.replaces);
    EXPECT_EQ(slot1->getContexts().get(CTX_CONTEXT_FLAG, 0).getProb0(), c.replaces ? after : before);
  }
}

// Quantisation groups of 32 x 32 (maximum delta-QP depth 1) in a 64 x 64 CTU.
TEST(TEncCuChecks, DeltaQpIsPricedAtAQuantisationGroupWithResidual)
{
  SceneOptions o;
  o.configure = [](TEncTop& top) { top.setMaxCuDQPDepth(1); };
  struct Case
  {
    uint32_t size;     // square CU at the CTU origin
    uint32_t depth;
    bool residual;
    bool priced;       // delta-QP bits added
  } cases[] = { { 64, 0, true, true }, { 32, 1, true, true }, { 32, 1, false, false }, { 16, 2, true, false } };
  for (const Case& c : cases)
  {
    ChecksScene s(o);
    ASSERT_TRUE(s.scene.slice->getPPS()->getUseDQP());
    TComDataCU* cu = s.startedCu(false);
    ChecksScene::shape(cu, c.size, c.size, c.depth);
    const int sliceQp = s.scene.slice->getSliceQp();
    cu->fillQPInRect(sliceQp + 6, 0, c.size, c.size);
    cu->setCbfSubParts(c.residual ? 1 : 0, COMPONENT_Y, 0);
    cu->setTotalBits(50);
    cu->setTotalDistortion(1000);
    cu->setTotalCost(12345);
    s.probe.xAddDeltaQpCost(cu);
    SCOPED_TRACE(c.size);
    EXPECT_EQ(cu->getTotalBits() > 50, c.priced);
    if (c.priced)
    {
      EXPECT_DOUBLE_EQ(cu->getTotalCost(),
                       s.scene.top.getRdCost()->computeRdCost(cu->getTotalBits(), 1000, DIST_DEFAULT));
    }
    else
    {
      EXPECT_EQ(cu->getTotalCost(), 12345);
    }
    // A group without residual takes the predicted QP; a CU inside a group keeps its own.
    const int expectedQp = !c.residual && c.depth <= 1 ? cu->getPredictedQP(0) : sliceQp + 6;
    EXPECT_EQ(cu->getQP(0), expectedQp);
  }
}

// An intra CU whose secondary-transform index the residual would not signal: rejected
// when coefficients would be inverted with another transform, or when index 0 would
// smooth its luma prediction differently (8 x 8: directions more than 14 away from
// horizontal and vertical).
TEST(TEncCuChecks, UnsignalledSecondaryIndexRejectsOnlyWhatDecodesDifferently)
{
  struct Case
  {
    uint8_t index;
    int numNonZeroNotTs;
    uint8_t direction;
    bool rejected;
  } cases[] = {
    { 0, 0, 34, false },       // no index
    { 1, 2, 34, false },       // signalled: more than one coefficient in an I slice
    { 1, 1, DC_IDX, true },    // one coefficient, transformed with the index
    { 1, 0, DC_IDX, false },   // no residual, DC is never smoothed
    { 1, 0, HOR_IDX, false },  // no residual, close to horizontal
    { 2, 0, 32, false },       // 14 from horizontal
    { 2, 0, 34, true },        // 16 from both: smoothed without the index
  };
  ChecksScene s;
  TComDataCU* cu = s.startedCu(false);
  ChecksScene::shape(cu, 8, 8, 3);
  for (const Case& c : cases)
  {
    cu->setSecondaryTransformIdxSubParts(CHANNEL_TYPE_LUMA, c.index);
    cu->fillPartRectByte(c.direction, cu->getIntraDir(CHANNEL_TYPE_LUMA), 0, 8, 8);
    EXPECT_EQ(s.probe.xSecondaryIndexUnsignalled(cu, c.numNonZeroNotTs), c.rejected)
        << int(c.index) << " " << c.numNonZeroNotTs << " " << int(c.direction);
  }
  // The chroma tree has no luma prediction to differ.
  s.scene.slice->setTextType(CHANNEL_TYPE_CHROMA);
  cu->setSecondaryTransformIdxSubParts(CHANNEL_TYPE_CHROMA, 1);
  EXPECT_FALSE(s.probe.xSecondaryIndexUnsignalled(cu, 0));
  EXPECT_TRUE(s.probe.xSecondaryIndexUnsignalled(cu, 1));
  s.scene.slice->setTextType(CHANNEL_TYPE_LUMA);
}

TEST(TEncCuChecks, FastDeltaQpSkipsIntraAboveItsSize)
{
  ChecksScene s;
  TComDataCU* best = s.startedCu(true);
  TComDataCU* temp = s.startedCu(false);
  best->setTotalCost(1000);
  s.probe.setFastDeltaQp(true);
  double cost = -1;
  int numNonZero = -1;
  TComDataCU* bestPtr = best;
  TComDataCU* tempPtr = temp;
  s.probe.xTryIntra(bestPtr, tempPtr, cost, numNonZero);
  EXPECT_EQ(bestPtr, best);
  EXPECT_EQ(cost, -1);
  EXPECT_EQ(temp->getTotalCost(), MAX_DOUBLE);
}

// The best result of a sub-block lands in its parent's trial buffers at its offset.
TEST(TEncCuChecks, SubBlockResultGoesToItsPlaceInTheParent)
{
  struct Case
  {
    int kind;
    uint32_t x, y, w, h;  // the sub-block in a 32 x 32 parent at the CTU origin
  } cases[] = { { 0, 16, 16, 16, 16 }, { 1, 0, 16, 32, 16 }, { 2, 16, 0, 16, 32 }, { 3, 0, 8, 32, 16 },
                { 4, 8, 0, 16, 32 },   { 5, 0, 24, 32, 8 },  { 6, 24, 0, 8, 32 } };
  ChecksScene s;
  ChecksProbe& p = s.probe;
  const uint32_t unitsPerRow = 64 / 4;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.kind);
    TComYuv* sub = p.recoBest(c.w, c.h);
    TComYuv* subPred = p.predBest(c.w, c.h);
    TComYuv* parent = p.recoTemp(32, 32);
    TComYuv* parentPred = p.predTemp(32, 32);
    parent->clear();
    parentPred->clear();
    Pel* plane = sub->getPlane(COMPONENT_Y);
    for (uint32_t i = 0; i < c.w * c.h; i++)
    {
      plane[i] = Pel(1 + i % 200);
      subPred->getPlane(COMPONENT_Y)[i] = Pel(300 + i % 50);
    }
    const uint32_t subZ = g_auiRasterToZscan[(c.y / 4) * unitsPerRow + c.x / 4];
    p.xCopySubCuResultToTemp(0, subZ, 32, 32, c.kind);
    for (uint32_t y = 0; y < 32; y++)
    {
      for (uint32_t x = 0; x < 32; x++)
      {
        const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
        const uint32_t i = (y - c.y) * c.w + (x - c.x);
        ASSERT_EQ(parent->getPlane(COMPONENT_Y)[y * 32 + x], inside ? Pel(1 + i % 200) : 0) << x << "," << y;
        ASSERT_EQ(parentPred->getPlane(COMPONENT_Y)[y * 32 + x], inside ? Pel(300 + i % 50) : 0) << x << "," << y;
      }
    }
  }
}

// The original of a lossless CU into its PCM sample arrays, per chroma format.
TEST(TEncCuChecks, LosslessOriginalFillsThePcmArraysOfEveryComponent)
{
  for (ChromaFormat format : { CHROMA_400, CHROMA_420, CHROMA_422, CHROMA_444 })
  {
    SCOPED_TRACE(int(format));
    SceneOptions o;
    o.format = format;
    ChecksScene s(o);
    TComDataCU* cu = s.startedCu(false);
    ChecksScene::shape(cu, 16, 8, 2);
    TComYuv* org = s.probe.orig(16, 8);
    const int numComps = format == CHROMA_400 ? 1 : 3;
    for (int c = 0; c < numComps; c++)
    {
      const ComponentID comp = ComponentID(c);
      for (uint32_t i = 0; i < org->getWidth(comp) * org->getHeight(comp); i++)
      {
        org->getPlane(comp)[i] = Pel(c * 1000 + i);
      }
    }
    s.probe.xCopyOriginalToPcmSamples(cu, org);
    for (int c = 0; c < numComps; c++)
    {
      const ComponentID comp = ComponentID(c);
      const uint32_t w = 16 >> getComponentScaleX(comp, format);
      const uint32_t h = 8 >> getComponentScaleY(comp, format);
      const Pel* pcm = cu->getPCMSample(comp);
      for (uint32_t y = 0; y < h; y++)
      {
        for (uint32_t x = 0; x < w; x++)
        {
          ASSERT_EQ(pcm[y * w + x], Pel(c * 1000 + y * org->getWidth(comp) + x)) << c << ": " << x << "," << y;
        }
      }
    }
  }
}

// Luma levels of inter partitions with a coded luma block pool by magnitude; 30 and more
// share one entry whose sum loses 128 per level unit; other partitions add nothing.
TEST(TEncCuChecks, LevelStatisticsPoolTheLevelsOfInterPartitionsWithLumaResidual)
{
  SceneOptions o;
  o.sliceType = P_SLICE;
  ChecksScene s(o);
  TComDataCU* ctu = s.scene.pic->getCtu(0);
  ctu->startCtu(s.scene.pic.get(), 0);
  TComTrQuant* trQuant = s.scene.top.getTrQuant();
  trQuant->clearLevelStatistics();
  TCoeff* levels = ctu->getCoeff(COMPONENT_Y);
  TCoeff* companion = ctu->getArlCoeff(COMPONENT_Y);
  ASSERT_NE(companion, nullptr);
  // Partition 0: inter with luma residual; 1: intra; 2: inter without residual.
  for (uint32_t part = 0; part < 3; part++)
  {
    ctu->fillPartRectByte(uint8_t(part == 1 ? MODE_INTRA : MODE_INTER), ctu->getPredictionMode(), part * 1, 4, 4);
    ctu->fillPartRectByte(part == 2 ? 0 : 1, ctu->getCbf(COMPONENT_Y), part, 4, 4);
    levels[16 * part + 0] = 3;
    companion[16 * part + 0] = 390;
    levels[16 * part + 1] = -31;
    companion[16 * part + 1] = 31 * 128 + 5;
  }
  s.probe.xCollectLevelStatistics(ctu);
  EXPECT_EQ(trQuant->getLevelStatCount(3), 1);
  EXPECT_DOUBLE_EQ(trQuant->getLevelStatSum(3), 390);
  EXPECT_EQ(trQuant->getLevelStatCount(TComTrQuant::LEVEL_STAT_MAX), 1);
  EXPECT_DOUBLE_EQ(trQuant->getLevelStatSum(TComTrQuant::LEVEL_STAT_MAX), 5);
  int total = 0;
  for (int u = 1; u <= TComTrQuant::LEVEL_STAT_MAX; u++)
  {
    total += trQuant->getLevelStatCount(u);
  }
  EXPECT_EQ(total, 2);
}
}  // namespace
