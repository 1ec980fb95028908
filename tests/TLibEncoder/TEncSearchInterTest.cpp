// The AMVP inter search and the inter residual coding on the inter-search scene: known
// shifts are found, the direction rules hold, the final prediction is the motion
// compensation of the chosen motion, and every coded CU reconstructs as the decoder
// rebuilds it, with its bits those of its syntax counted afresh from the CU's start state.

#include <gtest/gtest.h>

#include "InterSearchScene.h"
#include "TLibCommon/TComTU.h"

namespace
{
using namespace vextest;

const MotionVector mvOfSamples(int x, int y)
{
  return MotionVector(16 * x, 16 * y);
}

// Adds sign x d to every sample of a reference, an offset that no sub-sample position
// removes; references offset by +d and -d average to the original.
void perturbReference(TComPicYuv* pic, int d, int sign)
{
  for (int comp = 0; comp < pic->getNumberValidComponents(); comp++)
  {
    const ComponentID c = ComponentID(comp);
    Pel* plane = pic->getPlaneOrigin(c);
    for (int y = 0; y < pic->getHeight(c); y++)
    {
      for (int x = 0; x < pic->getWidth(c); x++)
      {
        plane[y * pic->getStride(c) + x] = Pel(plane[y * pic->getStride(c) + x] + d * sign);
      }
    }
  }
  pic->setBorderExtension(false);
  pic->padBorders();
}

// The reconstruction the decoder forms from the CU's coded data and the prediction.
void decoderReconstruction(InterSearchScene& s, TComYuv& out)
{
  TComDataCU* cu = s.cu();
  TComYuv residual;
  residual.create(s.options.cuSize, s.options.cuSize, s.options.format);
  residual.clear();
  TComTU tu(cu);
  for (int c = 0; c < s.pred.getNumberValidComponents(); c++)
  {
    s.trQuant.invTransformInterTu(tu, ComponentID(c), &residual, &s.pred);
  }
  out.addAndClip(&s.pred, &residual, s.options.cuSize, s.options.cuSize);
  residual.destroy();
}

// The bits of the CU's whole syntax from the CU's start state (RD coder slot 0).
uint32_t freshCuBits(InterSearchScene& s)
{
  s.goOn.load(s.search.xRdCoder(s.cu(), 0));
  uint32_t bits = 0;
  return s.search.xInterCuBits(s.cu(), bits);
}

TEST(InterSearch, PSliceFindsTheShiftAsListZeroMotion)
{
  InterSearchScene s(interSceneOptions(P_SLICE));
  s.addShiftedReference(REF_PIC_LIST_0, 4, -4, -2);
  TComYuv original;
  original.create(16, 16, CHROMA_420);
  s.org.copyPartBlockTo(&original, 0, 16, 16);

  EXPECT_EQ(3, s.searchInter());
  TComDataCU* cu = s.cu();
  EXPECT_EQ(1, cu->getInterDir(0));
  EXPECT_EQ(MvRefPair(mvOfSamples(-4, -2), 0), s.motion(REF_PIC_LIST_0));
  EXPECT_EQ(-1, s.motion(REF_PIC_LIST_1).getRefIdx());
  const int mvpIdx = cu->getMVPIdx(REF_PIC_LIST_0, 0);
  ASSERT_GE(mvpIdx, 0);
  const MotionVector predictor = cu->getCUMvField(REF_PIC_LIST_0)->getMvpCandidateList()->m_acMvCand[mvpIdx];
  EXPECT_EQ(mvOfSamples(-4, -2) - predictor, cu->getCUMvField(REF_PIC_LIST_0)->getMvd(0));
  // An exact shift predicts the original itself; without OBMC both predictions agree,
  // and the original is what it was.
  EXPECT_TRUE(sameBlock(s.pred, original, 16, 16));
  EXPECT_TRUE(sameBlock(s.predBeforeObmc, s.pred, 16, 16));
  EXPECT_TRUE(sameBlock(s.org, original, 16, 16));
  original.destroy();
}

TEST(InterSearch, BSliceDirectionRules)
{
  struct Case
  {
    const char* name;
    bool duplicateList1;  // list 1 holds the list-0 picture again (low-delay B)
    bool averaged;        // the two references average to the original
    int expectedDir;
  };
  const Case cases[] = {
    { "list 1 matches exactly", false, false, 2 },
    { "the average matches", false, true, 3 },
    { "a duplicate list 1 never wins alone", true, false, 1 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    InterSearchScene s(interSceneOptions(B_SLICE));
    s.addShiftedReference(REF_PIC_LIST_0, 4, -2, -2);
    if (c.duplicateList1)
    {
      s.addShiftedReference(REF_PIC_LIST_1, 4, -2, -2);
    }
    else
    {
      s.addShiftedReference(REF_PIC_LIST_1, 12, -4, -2);
      perturbReference(s.scene.reference(REF_PIC_LIST_0, 0), 6, 1);
      if (c.averaged)
      {
        perturbReference(s.scene.reference(REF_PIC_LIST_1, 0), 6, -1);
      }
    }
    s.searchInter();
    TComDataCU* cu = s.cu();
    EXPECT_EQ(c.expectedDir, cu->getInterDir(0));
    // The bi refinement may trade quarter samples between the lists of a smooth
    // texture; its prediction is checked below.
    if (c.expectedDir == 1)
    {
      EXPECT_EQ(MvRefPair(mvOfSamples(-2, -2), 0), s.motion(REF_PIC_LIST_0));
    }
    if (c.expectedDir == 2)
    {
      EXPECT_EQ(MvRefPair(mvOfSamples(-4, -2), 0), s.motion(REF_PIC_LIST_1));
    }
    if (!(c.expectedDir & 2))
    {
      EXPECT_EQ(-1, s.motion(REF_PIC_LIST_1).getRefIdx());
    }
    if (c.averaged || c.expectedDir == 2)
    {
      TComYuv original;
      original.create(16, 16, CHROMA_420);
      s.org.copyPartBlockTo(&original, 0, 16, 16);
      EXPECT_TRUE(sameBlock(s.pred, original, 16, 16));
      original.destroy();
    }
  }
}

TEST(InterSearch, MvdL1ZeroKeepsListOneOnItsPredictor)
{
  InterSearchScene s(interSceneOptions(B_SLICE));
  s.addShiftedReference(REF_PIC_LIST_0, 4, -2, -2);
  s.addShiftedReference(REF_PIC_LIST_1, 12, -4, -2);
  perturbReference(s.scene.reference(REF_PIC_LIST_0, 0), 6, 1);
  perturbReference(s.scene.reference(REF_PIC_LIST_1, 0), 6, -1);
  s.slice()->setMvdL1ZeroFlag(true);
  s.searchInter();
  TComDataCU* cu = s.cu();
  ASSERT_EQ(3, cu->getInterDir(0));
  const int mvpIdx = cu->getMVPIdx(REF_PIC_LIST_1, 0);
  ASSERT_GE(mvpIdx, 0);
  EXPECT_EQ(cu->getCUMvField(REF_PIC_LIST_1)->getMvpCandidateList()->m_acMvCand[mvpIdx],
            cu->getCUMvField(REF_PIC_LIST_1)->getMv(0));
  EXPECT_EQ(MotionVector(), cu->getCUMvField(REF_PIC_LIST_1)->getMvd(0));
}

struct ResidualCase
{
  const char* name;
  ChromaFormat format;
  int bitDepth;
  bool transformSkip;
  int interEmt;
  bool bilateral;
  bool lossless;
  bool crossComponent;
};

TEST(InterResidual, ReconstructionAndBitsMatchTheCodedCu)
{
  const ResidualCase cases[] = {
    { "plain 4:2:0", CHROMA_420, 8, false, 0, false, false, false },
    { "transform skip", CHROMA_420, 8, true, 0, false, false, false },
    { "EMT", CHROMA_420, 8, false, 1, false, false, false },
    { "bilateral", CHROMA_420, 8, false, 0, true, false, false },
    { "4:0:0 10 bit", CHROMA_400, 10, false, 0, false, false, false },
    { "4:2:2 10 bit", CHROMA_422, 10, false, 0, false, false, false },
    { "4:4:4 cross-component", CHROMA_444, 8, false, 0, false, false, true },
    { "lossless", CHROMA_420, 8, false, 0, false, true, false },
  };
  for (const ResidualCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    auto configure = [c](TComSPS& sps, TComPPS& pps) {
      pps.setUseTransformSkip(c.transformSkip);
      sps.setUseInterEMT(c.interEmt);
      sps.setUseBilateralFilter(c.bilateral);
      pps.setTransquantBypassEnabledFlag(c.lossless);
      pps.setCrossComponentPredictionEnabledFlag(c.crossComponent);
    };
    InterSearchScene s(interSceneOptions(P_SLICE, 16, c.format, c.bitDepth, configure));
    s.addShiftedReference(REF_PIC_LIST_0, 4, -2, -2);
    perturbReference(s.scene.reference(REF_PIC_LIST_0, 0), 5 << (c.bitDepth - 8), 1);
    if (c.lossless)
    {
      s.cu()->setCUTransquantBypassSubParts(1, 0, 0);
    }
    s.searchInter();
    const Distortion dist = s.codeResidual(false);
    TComDataCU* cu = s.cu();
    EXPECT_TRUE(cu->hasAnyCbf(0));
    EXPECT_EQ(dist, cu->getTotalDistortion());

    TComYuv expected;
    expected.create(16, 16, c.format);
    decoderReconstruction(s, expected);
    EXPECT_TRUE(sameBlock(s.recon, expected, 16, 16));
    if (c.lossless)
    {
      EXPECT_TRUE(sameBlock(s.recon, s.org, 16, 16));
      EXPECT_EQ(0u, dist);
    }
    EXPECT_EQ(cu->getTotalBits(), freshCuBits(s));
    expected.destroy();
  }
}

TEST(InterResidual, SkipRequestAndResidualFreeMergeCuAreSkips)
{
  for (bool request : { true, false })
  {
    SCOPED_TRACE(request ? "skip request" : "merge CU without residual");
    InterSearchScene s(interSceneOptions(P_SLICE));
    s.addShiftedReference(REF_PIC_LIST_0, 4, -4, -2);
    s.searchInter();
    TComDataCU* cu = s.cu();
    cu->setMergeFlagSubParts(1, 0);
    cu->setMergeIndexSubParts(0, 0);
    s.codeResidual(request);
    EXPECT_EQ(1, cu->getSkipFlag(0));
    EXPECT_FALSE(cu->hasAnyCbf(0));
    EXPECT_TRUE(sameBlock(s.recon, s.pred, 16, 16));
    EXPECT_EQ(0u, cu->getTotalDistortion());
    EXPECT_EQ(cu->getTotalBits(), freshCuBits(s));
  }
}
}  // namespace

namespace
{
using namespace vextest;

TEST(InterResidual, FastInterEmtWithoutObmcKeepsTheEmtFlagOff)
{
  auto configure = [](TComSPS& sps, TComPPS&) {
    sps.setUseInterEMT(1);
    sps.setUseOBMC(true);
  };
  InterSearchScene s(interSceneOptions(P_SLICE, 16, CHROMA_420, 8, configure));
  s.cfg.setInterEMT(true);
  s.cfg.setFastInterEMT(true);
  s.addShiftedReference(REF_PIC_LIST_0, 4, -2, -2);
  perturbReference(s.scene.reference(REF_PIC_LIST_0, 0), 9, 1);
  s.searchInter();
  s.codeResidual(false);
  EXPECT_TRUE(s.cu()->hasAnyCbf(0));
  EXPECT_EQ(0, s.cu()->getEmtCuFlag(0));
  EXPECT_EQ(s.cu()->getTotalBits(), freshCuBits(s));
}

TEST(InterSearch, PredictionCostOfTheCuMotion)
{
  InterSearchScene s(interSceneOptions(P_SLICE));
  s.addShiftedReference(REF_PIC_LIST_0, 4, -4, -2);
  TComDataCU* cu = s.cu();
  InterTestScene::setMotion(cu, MvRefPair(mvOfSamples(-4, -2), 0), MvRefPair());
  Distortion dist = 1;
  EXPECT_EQ(0u, s.search.xPredictionCost(cu, &s.org, dist));
  EXPECT_EQ(0u, dist);
  InterTestScene::setMotion(cu, MvRefPair(mvOfSamples(0, 0), 0), MvRefPair());
  EXPECT_GT(s.search.xPredictionCost(cu, &s.org, dist), 0u);
}
}  // namespace

namespace
{
using namespace vextest;

// Both references offset so that only their average matches the original.
void addAveragingReferences(InterSearchScene& s)
{
  s.addShiftedReference(REF_PIC_LIST_0, 4, -2, -2);
  s.addShiftedReference(REF_PIC_LIST_1, 12, -4, -2);
  perturbReference(s.scene.reference(REF_PIC_LIST_0, 0), 6, 1);
  perturbReference(s.scene.reference(REF_PIC_LIST_1, 0), 6, -1);
}

TEST(InterSearch, SavedRouteWithoutBiSkipsTheBiSearch)
{
  for (int storedDir : { 3, 1 })
  {
    SCOPED_TRACE(storedDir);
    InterSearchScene s(interSceneOptions(B_SLICE));
    addAveragingReferences(s);
    TComDataCU* cu = s.cu();
    const uint32_t classW = g_aucConvertToBit[16];
    s.search.setRouteField(TEncSearch::ROUTE_STATE, cu->getRouteIdx(), cu->getZorderIdxInCtu(), classW, classW, 2);
    s.search.setRouteField(TEncSearch::ROUTE_INTER_DIR, cu->getRouteIdx(), cu->getZorderIdxInCtu(), classW, classW,
                           uint8_t(storedDir));
    s.searchInter();
    EXPECT_EQ(storedDir == 3, cu->getInterDir(0) == 3);
  }
}

TEST(InterSearch, MvPrecisionCuCodesWholeSampleDifferences)
{
  for (int imv : { 1, 2 })
  {
    SCOPED_TRACE(imv);
    InterSearchScene s(interSceneOptions(P_SLICE, 16, CHROMA_420, 8, [](TComSPS& sps, TComPPS&) { sps.setIMV(true); }));
    s.addShiftedReference(REF_PIC_LIST_0, 4, -4, -4);
    TComDataCU* cu = s.cu();
    cu->setiMVFlagSubParts(uint8_t(imv));
    s.searchInter();
    const int step = imv == 2 ? 64 : 16;
    CuMotionField* field = cu->getCUMvField(REF_PIC_LIST_0);
    const MotionVector mv = field->getMv(0);
    const MotionVector mvd = field->getMvd(0);
    EXPECT_EQ(0, mvd.getHor() % step);
    EXPECT_EQ(0, mvd.getVer() % step);
    const int mvpIdx = cu->getMVPIdx(REF_PIC_LIST_0, 0);
    ASSERT_GE(mvpIdx, 0);
    EXPECT_EQ(mv - field->getMvpCandidateList()->m_acMvCand[mvpIdx], mvd);
    // Four whole samples are reachable at either precision.
    EXPECT_EQ(mvOfSamples(-4, -4), mv);
  }
}
}  // namespace

namespace
{
using namespace vextest;

// The KLT trial of a best inter CU with a coded residual: whether the KLT wins or its
// basis cannot be trained, the CU reconstructs as the decoder rebuilds it.
TEST(InterResidual, KltTrialReconstructsAsTheDecoder)
{
  auto configure = [](TComSPS& sps, TComPPS&) {
    sps.setUseKLT(1);
    sps.setUseInterKLT(1);
  };
  InterSearchScene s(interSceneOptions(P_SLICE, 16, CHROMA_420, 8, configure));
  s.addShiftedReference(REF_PIC_LIST_0, 4, -2, -2);
  perturbReference(s.scene.reference(REF_PIC_LIST_0, 0), 7, 1);
  s.trQuant.configure(MAX_CU_SIZE, 2);
  s.search.destroy();
  s.search.init(&s.cfg, &s.trQuant, 16, 4, 1, 16, 16, 2, &s.entropy, &s.rd, s.coders, &s.goOn);
  s.search.buildSubSampleReferencePictures(s.slice()->getRefPic(REF_PIC_LIST_0, 0));
  s.searchInter();
  TEncSearch::setInterKltTrial(true);
  s.codeResidual(false);
  TEncSearch::setInterKltTrial(false);
  EXPECT_GT(s.search.getInterSearchCounters().residualAlternatives[COMPONENT_Y], 1u);
  EXPECT_EQ(1u, s.search.getInterSearchCounters().kltDerivations);

  TComYuv expected;
  expected.create(16, 16, CHROMA_420);
  decoderReconstruction(s, expected);
  EXPECT_TRUE(sameBlock(s.recon, expected, 16, 16));
  EXPECT_EQ(s.cu()->getTotalBits(), freshCuBits(s));
  expected.destroy();
}

TEST(InterSearch, AmvpTemplateCostsAreReusedOnlyWithinANodeAndOriginal)
{
  // List 1 holds the list-0 picture again, so its AMVP candidates are list 0's. Before
  // any node nothing is kept; in a node the first search costs list 1's candidates from
  // list 0's and a second search takes all of them; another original or a new node
  // costs them afresh. Every search decides as the one without a node.
  InterSearchScene s(interSceneOptions(B_SLICE));
  s.addShiftedReference(REF_PIC_LIST_0, 4, -2, -2);
  s.addShiftedReference(REF_PIC_LIST_1, 4, -2, -2);
  struct Outcome
  {
    int interDir;
    MvRefPair motion[2];
    int mvpIdx[2];
    bool operator==(const Outcome& o) const
    {
      return interDir == o.interDir && motion[0] == o.motion[0] && motion[1] == o.motion[1] &&
             mvpIdx[0] == o.mvpIdx[0] && mvpIdx[1] == o.mvpIdx[1];
    }
  };
  auto search = [&](uint64_t& measured, uint64_t& reused) {
    const TEncSearch::InterSearchCounters before = s.search.getInterSearchCounters();
    s.searchInter();
    const TEncSearch::InterSearchCounters& after = s.search.getInterSearchCounters();
    measured = after.templateCosts - before.templateCosts;
    reused = after.templateCostsReused - before.templateCostsReused;
    TComDataCU* cu = s.cu();
    return Outcome{ cu->getInterDir(0),
                    { s.motion(REF_PIC_LIST_0), s.motion(REF_PIC_LIST_1) },
                    { cu->getMVPIdx(REF_PIC_LIST_0, 0), cu->getMVPIdx(REF_PIC_LIST_1, 0) } };
  };
  uint64_t measured = 0;
  uint64_t reused = 0;
  const Outcome expected = search(measured, reused);
  EXPECT_EQ(measured + reused, 0u);

  s.search.beginCuNode();
  EXPECT_TRUE(search(measured, reused) == expected);
  const uint64_t firstMeasured = measured;
  const uint64_t perSearch = measured + reused;
  EXPECT_GT(firstMeasured, 0u);
  EXPECT_GE(reused, measured);  // list 1 repeats every list-0 candidate
  EXPECT_TRUE(search(measured, reused) == expected);
  EXPECT_EQ(measured, 0u);
  EXPECT_EQ(reused, perSearch);

  // One original sample changed: a new generation within the same node (the search
  // loads the original from the picture again at its end).
  Pel* corner = s.org.getPlane(COMPONENT_Y);
  corner[0] = Pel(corner[0] + 1);
  search(measured, reused);
  EXPECT_EQ(measured, firstMeasured);
  s.search.beginCuNode();
  EXPECT_TRUE(search(measured, reused) == expected);
  EXPECT_EQ(measured, firstMeasured);
}

TEST(InterSearch, FrucAmvpCandidateIsReusedOnlyForTheSameInputsOfOneNode)
{
  // The encoder's FRUC AMVP candidate: searched as the base class searches it, taken from
  // the node's earlier search of the same inputs (and written over the CU as the search
  // writes it), searched again for other candidates, another IC flag or a new node, and
  // always searched before the first node.
  InterSearchScene s(interSceneOptions(B_SLICE, 16, CHROMA_420, 8, [](TComSPS& sps, TComPPS&) {
    sps.setUseFRUCMgrMode(1);
    sps.setFRUCRefineRange(8 * 16);
  }));
  const int ref = s.addShiftedReference(REF_PIC_LIST_0, 4, -4, -2);
  s.addShiftedReference(REF_PIC_LIST_1, 8, 4, 2);
  fillPicture(s.scene.cur.pic.getPicYuvRec(), s.texture);
  TComDataCU* cu = s.cu();
  cu->setMergeFlagSubParts(0, 0);
  const MotionVector stale(1, 1);
  const std::vector<MotionVector> near = { mvOfSamples(-3, -2) };
  const std::vector<MotionVector> far = { mvOfSamples(2, 3), MotionVector() };
  auto derive = [&](bool base, const std::vector<MotionVector>& candidates, MotionVector& mv) {
    cu->getCUMvField(REF_PIC_LIST_0)->fillMv(stale, cu->getPartitionLayout(), 0, 16, 16);
    const bool derived = base ? s.search.TComPrediction::deriveFrucAmvpCandidate(cu, 0, REF_PIC_LIST_0, ref, candidates)
                              : s.search.deriveFrucAmvpCandidate(cu, 0, REF_PIC_LIST_0, ref, candidates);
    mv = cu->getCUMvField(REF_PIC_LIST_0)->getMv(15);
    return derived;
  };
  struct Step
  {
    const char* name;
    bool newNode;
    uint8_t icFlag;
    const std::vector<MotionVector>* candidates;
    bool reused;
  };
  const Step steps[] = {
    { "no node yet", false, 0, &near, false },
    { "no node yet, again", false, 0, &near, false },
    { "first search", true, 0, &near, false },
    { "same inputs", false, 0, &near, true },
    { "other candidates", false, 0, &far, false },
    { "first inputs again", false, 0, &near, true },
    { "IC on", false, 1, &near, false },
    { "new node", true, 0, &near, false },
  };
  for (const Step& step : steps)
  {
    SCOPED_TRACE(step.name);
    if (step.newNode)
    {
      s.search.beginCuNode();
    }
    cu->setICFlagSubParts(step.icFlag);
    MotionVector expected;
    const bool expectedDerived = derive(true, *step.candidates, expected);
    ASSERT_TRUE(expectedDerived);
    ASSERT_FALSE(expected == stale);
    const TEncSearch::InterSearchCounters before = s.search.getInterSearchCounters();
    MotionVector mv;
    EXPECT_TRUE(derive(false, *step.candidates, mv));
    EXPECT_EQ(mv, expected);
    const TEncSearch::InterSearchCounters& after = s.search.getInterSearchCounters();
    EXPECT_EQ(after.frucAmvpReused - before.frucAmvpReused, step.reused ? 1u : 0u);
    EXPECT_EQ(after.frucAmvpDerivations - before.frucAmvpDerivations, step.reused ? 0u : 1u);
  }
}
}  // namespace
