// The intra search: the sorted candidate list and the full-RD counts, the choice of a
// mode that predicts the block exactly, the secondary-index limits, the inter-cost early
// exit, the cross-component weight, PCM, the inputs taken from the route cache, and over a
// table of tools and formats the consistency of the chosen CU: its reconstruction equals
// prediction plus the inverse of its stored coefficients.

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "IntraSearchScene.h"
#include "TLibCommon/TComQuantParams.h"
#include "TLibCommon/TComReconBilateralFilter.h"

namespace
{
using namespace vextest;

TEST(IntraCandidateList, InsertKeepsAscendingCostsAndEqualCostsInArrivalOrder)
{
  uint32_t modes[4] = {};
  double costs[4] = { MAX_DOUBLE, MAX_DOUBLE, MAX_DOUBLE, MAX_DOUBLE };
  EXPECT_TRUE(TEncSearch::insertCandidateByCost(10, 5.0, 4, modes, costs));
  EXPECT_TRUE(TEncSearch::insertCandidateByCost(11, 3.0, 4, modes, costs));
  EXPECT_TRUE(TEncSearch::insertCandidateByCost(12, 5.0, 4, modes, costs));  // behind the equal 10
  EXPECT_TRUE(TEncSearch::insertCandidateByCost(13, 1.0, 4, modes, costs));
  EXPECT_EQ((std::vector<uint32_t>{ 13, 11, 10, 12 }), std::vector<uint32_t>(modes, modes + 4));
  EXPECT_FALSE(TEncSearch::insertCandidateByCost(14, 5.0, 4, modes, costs));  // beats none
  EXPECT_TRUE(TEncSearch::insertCandidateByCost(15, 4.0, 4, modes, costs));   // 12 falls out
  EXPECT_EQ((std::vector<uint32_t>{ 13, 11, 15, 10 }), std::vector<uint32_t>(modes, modes + 4));
}

TEST(IntraCandidateList, FullRdCountsAtTheCornersOfTheSizeTable)
{
  EXPECT_EQ(3u, TEncSearch::intraFullRdModeCount(128, 128));
  EXPECT_EQ(2u, TEncSearch::intraFullRdModeCount(4, 128));
  EXPECT_EQ(2u, TEncSearch::intraFullRdModeCount(128, 4));
  EXPECT_EQ(2u, TEncSearch::intraFullRdModeCount(64, 4));
  EXPECT_EQ(3u, TEncSearch::intraFullRdModeCount(8, 8));
}

// The luma of the CU predicted by a TComPrediction of its own in mode m (plain references
// or smoothed as the search decides).
void predictOriginalInMode(IntraSearchScene& s, uint32_t mode)
{
  TComTU tu(s.cu());
  const uint32_t size = s.options.cuSize;
  const bool smooth = TComPrediction::isReferenceSmoothingApplied(CHANNEL_TYPE_LUMA, mode, size, size,
                                                                  s.options.format, false);
  s.scene.pred.gatherIntraReferenceSamples(tu, COMPONENT_Y, smooth, false);
  s.scene.pred.predictIntraBlock(COMPONENT_Y, mode, nullptr, 0, s.org.getPlane(COMPONENT_Y),
                                 int(s.org.getWidth(COMPONENT_Y)), tu, smooth);
}

TEST(IntraLumaSearch, ABlockPredictedExactlyByAModeChoosesIt)
{
  for (uint32_t mode : { 0u, 1u, 18u, 23u, 50u, 61u })
  {
    SCOPED_TRACE(mode);
    IntraSceneOptions o;
    o.lambda = 1.0;
    IntraSearchScene s(o);
    predictOriginalInMode(s, mode);
    s.searchIntra();
    EXPECT_EQ(mode, s.cu()->getIntraDir(CHANNEL_TYPE_LUMA, 0));
  }
}

TEST(IntraLumaSearch, SecondaryIndicesTwoAndThreeNeverChoosePlanarOrDc)
{
  IntraSceneOptions o;
  o.lambda = 1.0;
  o.configure = [](TComSPS& sps, TComPPS&) { sps.setUseNSST(true); };
  IntraSearchScene s(o);
  predictOriginalInMode(s, PLANAR_IDX);
  s.searchIntra();
  EXPECT_EQ(uint32_t(PLANAR_IDX), s.cu()->getIntraDir(CHANNEL_TYPE_LUMA, 0));
  for (uint8_t idx : { uint8_t(2), uint8_t(3) })
  {
    SCOPED_TRACE(int(idx));
    s.cu()->setSecondaryTransformIdxSubParts(CHANNEL_TYPE_LUMA, idx);
    s.cu()->setSecondaryTransformIdxSubParts(CHANNEL_TYPE_CHROMA, idx);
    s.searchIntra();
    EXPECT_GT(s.cu()->getIntraDir(CHANNEL_TYPE_LUMA, 0), uint32_t(DC_IDX));
    EXPECT_NE(UINT32_MAX, s.cu()->getTotalDistortion());
  }
}

// The passes of one CU code the same residuals again: a later secondary index takes their
// primary transforms from the earlier pass, and a changed residual never finds one. Its
// refinement takes the first-pass costs of the modes index 0 evaluated.
TEST(IntraLumaSearch, LaterSecondaryPassesReuseThePrimaryTransformsOfEqualResiduals)
{
  IntraSceneOptions o;
  o.lambda = 20.0;
  o.configure = [](TComSPS& sps, TComPPS&) { sps.setUseNSST(true); };
  IntraSearchScene s(o);
  s.searchIntra();
  const uint64_t afterFirst = s.search.getIntraSearchCounters().primaryTransformsReused;
  s.cu()->setSecondaryTransformIdxSubParts(CHANNEL_TYPE_LUMA, 1);
  s.cu()->setSecondaryTransformIdxSubParts(CHANNEL_TYPE_CHROMA, 1);
  s.searchIntra();
  const uint64_t afterSecond = s.search.getIntraSearchCounters().primaryTransformsReused;
  EXPECT_GT(afterSecond, afterFirst);
  EXPECT_GT(s.search.getIntraSearchCounters().firstPassEvaluationsReused, 0u);
  for (ComponentID c : { COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr })
  {
    Pel* plane = s.org.getPlane(c);
    for (uint32_t i = 0; i < s.org.getWidth(c) * s.org.getHeight(c); i++)
    {
      plane[i] = Pel(std::min(255, plane[i] + 3));
    }
  }
  s.searchIntra();
  EXPECT_EQ(afterSecond, s.search.getIntraSearchCounters().primaryTransformsReused);
}

TEST(IntraLumaSearch, InterCostBelowEveryIntraCostEndsTheSearch)
{
  IntraSceneOptions o;
  o.sliceType = P_SLICE;
  IntraSearchScene s(o);
  s.cu()->setIntraDirSubParts(CHANNEL_TYPE_LUMA, 7, 0);
  s.cu()->setInterSatd(1);
  s.searchIntra();
  EXPECT_EQ(UINT32_MAX, s.cu()->getTotalDistortion());
  EXPECT_EQ(0u, s.cu()->getInterSatd());
  EXPECT_EQ(7u, s.cu()->getIntraDir(CHANNEL_TYPE_LUMA, 0));

  // Unknown inter cost (all ones): never an exit.
  s.cu()->setInterSatd(UINT32_MAX);
  s.searchIntra();
  EXPECT_NE(UINT32_MAX, s.cu()->getTotalDistortion());
}

TEST(CrossComponentWeight, QuotientMapsToTheCodedMagnitudes)
{
  struct Case
  {
    double ratio;  // chroma = ratio x luma
    int alpha;
  };
  const Case cases[] = { { 0.0, 0 }, { 0.05, 0 }, { 0.1, 1 }, { 0.2, 2 }, { 0.3, 2 }, { 0.5, 4 },
                         { 0.75, 8 }, { 1.0, 8 },  { 3.0, 8 }, { -0.5, -4 }, { -1.0, -8 } };
  IntraSceneOptions o;
  o.format = CHROMA_444;
  IntraSearchScene s(o);
  TComTU tu(s.cu());
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.ratio);
    std::vector<Pel> luma(16 * 16), chroma(16 * 16);
    for (int i = 0; i < 256; i++)
    {
      luma[i] = Pel((i % 13) * 8 - 48);
      chroma[i] = Pel(std::lround(c.ratio * luma[i]));
    }
    EXPECT_EQ(c.alpha, s.search.xEstimateCrossComponentWeight(tu, COMPONENT_Cb, luma.data(), chroma.data(), 16, 16,
                                                              16, 16));
    EXPECT_EQ(c.alpha, s.cu()->getCrossComponentPredictionAlpha(0, COMPONENT_Cb));
  }
  // A zero luma residual gives 0.
  std::vector<Pel> zero(256, 0), any(256, 40);
  EXPECT_EQ(0, s.search.xEstimateCrossComponentWeight(tu, COMPONENT_Cr, zero.data(), any.data(), 16, 16, 16, 16));
}

TEST(CrossComponentWeight, SumsDoNotOverflowAtTwelveBits)
{
  // 64 x 64 residuals near +-4095: Sxx alone exceeds 2^32.
  IntraSceneOptions o;
  o.format = CHROMA_444;
  o.bitDepth = 12;
  o.cuSize = 64;
  IntraSearchScene s(o);
  TComTU tu(s.cu());
  std::vector<Pel> luma(64 * 64, 4000), chroma(64 * 64, 2000);
  EXPECT_EQ(4, s.search.xEstimateCrossComponentWeight(tu, COMPONENT_Cb, luma.data(), chroma.data(), 64, 64, 64, 64));
}

TEST(PcmMode, SamplesAreTheOriginalShiftedAndTheDistortionIsZero)
{
  for (int pcmDepth : { 8, 5 })
  {
    SCOPED_TRACE(pcmDepth);
    IntraSceneOptions o;
    o.configure = [pcmDepth](TComSPS& sps, TComPPS&) {
      sps.setUsePCM(true);
      sps.setPCMLog2MinSize(3);
      sps.setPCMLog2MaxSize(5);
      sps.setPCMBitDepth(CHANNEL_TYPE_LUMA, pcmDepth);
      sps.setPCMBitDepth(CHANNEL_TYPE_CHROMA, pcmDepth);
    };
    IntraSearchScene s(o);
    s.cu()->setPCMFlagSubParts(0, 0);
    s.cu()->getPCMFlag()[0] = 1;
    std::fill(s.cu()->getPCMFlag(), s.cu()->getPCMFlag() + s.cu()->getTotalNumPart(), uint8_t(1));
    s.startCu();
    s.search.evaluatePcmMode(s.cu(), &s.org, &s.pred, &s.resi, &s.recon);
    EXPECT_EQ(0u, s.cu()->getTotalDistortion());
    const int shift = 8 - pcmDepth;
    for (ComponentID c : { COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr })
    {
      const int w = int(s.org.getWidth(c));
      for (int i = 0; i < w * int(s.org.getHeight(c)); i++)
      {
        ASSERT_EQ(s.org.getPlane(c)[i] >> shift, s.cu()->getPCMSample(c)[i]);
        ASSERT_EQ(Pel((s.org.getPlane(c)[i] >> shift) << shift), s.recon.getPlane(c)[i]);
      }
    }
    // The bits hold the raw samples: 16 x 16 luma and two 8 x 8 chroma blocks.
    const uint32_t rawBits = uint32_t(pcmDepth) * (256 + 2 * 64);
    EXPECT_GE(s.cu()->getTotalBits(), rawBits);
    EXPECT_LE(s.cu()->getTotalBits(), rawBits + 40);
  }
}
}  // namespace

namespace
{
using namespace vextest;

// Rebuilds component c of the CU as a decoder would, from the CU's mode, flags and
// coefficients and the picture's reconstruction around it; lumaResidual and cbResidual
// receive the rebuilt residuals (stride = block width) for the components after them.
std::vector<Pel> rebuildComponent(IntraSearchScene& s, ComponentID c, std::vector<Pel>& lumaResidual,
                                  std::vector<Pel>& cbResidual)
{
  TComDataCU* cu = s.cu();
  TComTU tu(cu);
  const TComSPS& sps = *cu->getSlice()->getSPS();
  const ChannelType ch = toChannelType(c);
  const int w = int(tu.getRect(c).width);
  const int h = int(tu.getRect(c).height);
  uint32_t mode = cu->getIntraDir(ch, 0);
  if (isChroma(c) && s.options.format == CHROMA_422 && mode < uint32_t(NUM_CHROMA_422_MAPPED_MODES))
  {
    mode = g_chroma422IntraAngleMappingTable[mode];
  }
  std::vector<Pel> pred(size_t(w) * h), resi(size_t(w) * h, 0);
  TestPrediction& p = s.scene.pred;
  const bool lm = isChroma(c) && mode >= uint32_t(LM_CHROMA_IDX);
  if (cu->getPCMFlag(0))
  {
    ADD_FAILURE() << "PCM CU";
  }
  if (lm)
  {
    p.gatherIntraReferenceSamples(tu, c, false, false);
    p.buildLumaReferenceForLM(tu, w, h);
    p.predictChromaFromLuma(tu, c, pred.data(), w, w, h, mode);
  }
  else
  {
    const bool smooth =
        TComPrediction::isReferenceSmoothingApplied(ch, mode, uint32_t(w), uint32_t(h), s.options.format, false);
    p.gatherIntraReferenceSamples(tu, c, smooth, false);
    p.predictIntraBlock(c, mode, nullptr, 0, pred.data(), w, tu, smooth);
    if (c == COMPONENT_Cr && sps.getUseLMChroma())
    {
      p.predictCrFromCbResidual(tu, c, pred.data(), w, w, h, cbResidual.data(), w);
    }
  }
  if (cu->getCbf(0, c, 0))
  {
    s.trQuant.dequantiseAndInverseTransform(tu, c, resi.data(), w, cu->getCoeff(c), QuantParams(*cu, c));
  }
  if (isChroma(c) && cu->getCrossComponentPredictionAlpha(0, c) != 0)
  {
    TComTrQuant::predictChromaResidualFromLuma(tu, c, lumaResidual.data(), w, resi.data(), w, resi.data(), w, w, h,
                                               true);
  }
  if (c == COMPONENT_Y)
  {
    lumaResidual = resi;
  }
  if (c == COMPONENT_Cb)
  {
    cbResidual = resi;
  }
  const int maxValue = (1 << sps.getBitDepth(ch)) - 1;
  for (size_t i = 0; i < pred.size(); i++)
  {
    pred[i] = Pel(Clip3(0, maxValue, int(pred[i]) + resi[i]));
  }
  if (c == COMPONENT_Y && sps.getUseBilateralFilter() && cu->getCbf(0, c, 0) &&
      cu->getQP(CHANNEL_TYPE_LUMA, 0) >= BILATERAL_MIN_QP)
  {
    TComReconBilateralFilter::instance().filterIntraBlock(w, h, pred.data(), w, cu->getQP(CHANNEL_TYPE_LUMA, 0));
  }
  return pred;
}

struct ConsistencyCase
{
  const char* name;
  ChromaFormat format;
  int bitDepth;
  uint32_t cuSize;
  CuTestPicture::Configure configure;
  bool rdoq = false;
  bool emt = false;          // search with EMT CU flag 0, then 1
  uint8_t secondaryIdx = 0;  // searched after index 0
  bool bypass = false;
  uint32_t cuWidth = 0;      // a CU of cuWidth x cuSize at the CTU's origin (0: cuSize)
};

TEST(IntraSearchConsistency, ReconstructionEqualsPredictionPlusTheStoredCoefficients)
{
  const ConsistencyCase cases[] = {
    { "4:2:0 8 bit", CHROMA_420, 8, 16, nullptr },
    { "4:0:0", CHROMA_400, 8, 16, nullptr },
    { "4:2:2 10 bit", CHROMA_422, 10, 16, nullptr },
    { "4:4:4", CHROMA_444, 8, 8, nullptr },
    { "4:4:4 cross-component 10 bit", CHROMA_444, 10, 16,
      [](TComSPS&, TComPPS& pps) { pps.setCrossComponentPredictionEnabledFlag(true); } },
    { "transform skip", CHROMA_420, 8, 8,
      [](TComSPS&, TComPPS& pps) {
        pps.setUseTransformSkip(true);
        pps.setLog2MaxTransformSkipBlockSize(3);
      } },
    { "RDOQ", CHROMA_420, 8, 16, nullptr, true },
    { "EMT", CHROMA_420, 8, 16, [](TComSPS& sps, TComPPS&) { sps.setUseIntraEMT(1); }, false, true },
    { "secondary index 2", CHROMA_420, 8, 16, [](TComSPS& sps, TComPPS&) { sps.setUseNSST(true); }, false, false,
      2 },
    { "bilateral", CHROMA_420, 8, 16, [](TComSPS& sps, TComPPS&) { sps.setUseBilateralFilter(true); } },
    { "LM chroma", CHROMA_420, 8, 16, [](TComSPS& sps, TComPPS&) { sps.setUseLMChroma(true); } },
    { "LM chroma 32x32 RDOQ", CHROMA_420, 10, 32, [](TComSPS& sps, TComPPS&) { sps.setUseLMChroma(true); }, true },
    { "bypass", CHROMA_420, 8, 16, [](TComSPS&, TComPPS& pps) { pps.setTransquantBypassEnabledFlag(true); }, false,
      false, 0, true },
    { "16x32 in a 32x32 CTU, LM chroma", CHROMA_420, 8, 32, [](TComSPS& sps, TComPPS&) { sps.setUseLMChroma(true); },
      false, false, 0, false, 16 },
  };
  for (const ConsistencyCase& k : cases)
  {
    SCOPED_TRACE(k.name);
    IntraSceneOptions o;
    o.format = k.format;
    o.bitDepth = k.bitDepth;
    o.cuSize = k.cuSize;
    o.cuWidth = k.cuWidth;
    o.configure = k.configure;
    o.lambda = 20.0;
    o.qp = 27;
    IntraSearchScene s(o);
    if (k.rdoq)
    {
      s.cfg.setUseRDOQ(true);
      s.cfg.setUseRDOQTS(true);
      s.trQuant.configure(int(k.cuSize), 0, true, true, false, true);
    }
    if (k.emt)
    {
      s.cfg.setIntraEMT(true);
    }
    if (k.bypass)
    {
      s.cu()->setCUTransquantBypassSubParts(1, 0, 0);
      std::fill(s.cu()->getCUTransquantBypass(), s.cu()->getCUTransquantBypass() + s.cu()->getTotalNumPart(),
                uint8_t(1));
    }
    s.searchIntra();
    if (k.emt)
    {
      s.cu()->setEmtCuFlagSubParts(1);
      s.searchIntra();
    }
    if (k.secondaryIdx != 0)
    {
      s.cu()->setSecondaryTransformIdxSubParts(CHANNEL_TYPE_LUMA, k.secondaryIdx);
      s.cu()->setSecondaryTransformIdxSubParts(CHANNEL_TYPE_CHROMA, k.secondaryIdx);
      s.searchIntra();
    }
    ASSERT_NE(UINT32_MAX, s.cu()->getTotalDistortion());
    std::vector<Pel> lumaResidual, cbResidual;
    Distortion sse = 0;
    size_t numSamples = 0;
    for (int comp = 0; comp < getNumberValidComponents(k.format); comp++)
    {
      const ComponentID c = ComponentID(comp);
      SCOPED_TRACE(comp);
      const std::vector<Pel> rebuilt = rebuildComponent(s, c, lumaResidual, cbResidual);
      const int w = int(s.recon.getWidth(c));
      Distortion componentSse = 0;
      for (size_t i = 0; i < rebuilt.size(); i++)
      {
        ASSERT_EQ(rebuilt[i], s.recon.getPlane(c)[i]) << "sample " << i % w << ", " << i / w;
        const int d = rebuilt[i] - s.org.getPlane(c)[i];
        // Distortions are kept at 8-bit scale, each squared error shifted.
        componentSse += Distortion(d * d) >> (2 * (k.bitDepth - 8));
      }
      sse += componentSse;
      numSamples += rebuilt.size();
    }
    EXPECT_EQ(sse, Distortion(s.cu()->getTotalDistortion()));
    EXPECT_LT(sse, Distortion(40 * numSamples));  // an RD choice, not a collapse to the prediction
    if (k.bypass)
    {
      EXPECT_EQ(0u, s.cu()->getTotalDistortion());
    }
    // The bits of the chosen CU counted afresh from slot 0 agree with a second count.
    TComTU tu(s.cu());
    s.startCu();
    s.goOn.load(s.search.xRdCoder(s.cu(), 0));
    const uint32_t bits = s.search.xIntraCuBits(tu, true, true);
    s.goOn.load(s.search.xRdCoder(s.cu(), 0));
    EXPECT_EQ(bits, s.search.xIntraCuBits(tu, true, true));
    EXPECT_GT(bits, 0u);
  }
}
}  // namespace

namespace
{
using namespace vextest;

TEST(IntraChromaSearch, ABlockPredictedByAMultiFilterLinearModelChoosesIt)
{
  for (uint32_t mode : { 69u, 70u, 72u })
  {
    SCOPED_TRACE(mode);
    IntraSceneOptions o;
    o.lambda = 1.0;
    o.configure = [](TComSPS& sps, TComPPS&) { sps.setUseLMChroma(true); };
    IntraSearchScene s(o);
    s.searchIntra();  // the luma reconstruction the linear model reads is now final
    TComTU tu(s.cu());
    const int w = int(tu.getRect(COMPONENT_Cb).width);
    const int h = int(tu.getRect(COMPONENT_Cb).height);
    for (ComponentID c : { COMPONENT_Cb, COMPONENT_Cr })
    {
      s.scene.pred.gatherIntraReferenceSamples(tu, c, false, false);
      s.scene.pred.buildLumaReferenceForLM(tu, w, h);
      s.scene.pred.predictChromaFromLuma(tu, c, s.org.getPlane(c), int(s.org.getWidth(c)), w, h, mode);
    }
    s.startCu();
    Pel* residual[2] = { s.lumaResidual[0].data(), s.lumaResidual[1].data() };
    s.search.searchChromaIntraModes(s.cu(), &s.org, &s.pred, &s.resi, &s.recon, residual);
    EXPECT_EQ(mode, s.cu()->getIntraDir(CHANNEL_TYPE_CHROMA, 0));
  }
}

TEST(IntraChromaSearch, WithoutLinearModelNoLinearModelModeIsChosen)
{
  IntraSceneOptions o;
  o.lambda = 1.0;
  IntraSearchScene s(o);
  s.searchIntra();
  EXPECT_LT(s.cu()->getIntraDir(CHANNEL_TYPE_CHROMA, 0), uint32_t(LM_CHROMA_IDX));
}
}  // namespace

namespace
{
using namespace vextest;

int countNonZero(const TCoeff* c, int n)
{
  int count = 0;
  for (int i = 0; i < n; i++)
  {
    count += c[i] != 0 ? 1 : 0;
  }
  return count;
}

TEST(IntraLumaTransformSearch, TransformSkipWithoutCoefficientsIsNeverChosen)
{
  IntraSceneOptions o;
  o.cuSize = 8;
  o.configure = [](TComSPS&, TComPPS& pps) {
    pps.setUseTransformSkip(true);
    pps.setLog2MaxTransformSkipBlockSize(3);
  };
  IntraSearchScene s(o);
  predictOriginalInMode(s, 34);  // a zero residual: both alternatives code nothing
  s.searchIntra();
  EXPECT_EQ(0, s.cu()->getCbf(0, COMPONENT_Y, 0));
  EXPECT_EQ(0, s.cu()->getTransformSkip(0, COMPONENT_Y));
}

// A transform-skip TU takes no secondary transform, so the later passes of the CU meet its
// trials again and take them whole; the CU they leave is the one a search that runs every
// trial leaves.
TEST(IntraLumaTransformSearch, LaterPassesTakeTransformSkipTrialsWhole)
{
  struct Outcome
  {
    uint32_t mode = 0;
    uint8_t transformSkip = 0;
    uint8_t cbf = 0;
    uint32_t distortion = 0;
    std::vector<TCoeff> coeff;
    std::vector<Pel> recon;
    uint64_t reused = 0;
  };
  auto run = [](bool forgetTrials) {
    IntraSceneOptions o;
    o.cuSize = 8;
    o.cuWidth = 4;
    o.cuHeight = 8;
    o.qp = 27;
    o.lambda = 30.0;
    o.configure = [](TComSPS& sps, TComPPS& pps) {
      sps.setUseNSST(true);
      pps.setUseTransformSkip(true);
      pps.setLog2MaxTransformSkipBlockSize(3);
    };
    IntraSearchScene s(o);
    s.searchIntra();
    if (forgetTrials)
    {
      s.search.m_intraTuCache.clear();
    }
    s.cu()->setSecondaryTransformIdxSubParts(CHANNEL_TYPE_LUMA, 1);
    s.cu()->setSecondaryTransformIdxSubParts(CHANNEL_TYPE_CHROMA, 1);
    const uint64_t before = s.search.getIntraSearchCounters().tuTrialsReused;
    s.searchIntra();
    Outcome out;
    out.reused = s.search.getIntraSearchCounters().tuTrialsReused - before;
    out.mode = s.cu()->getIntraDir(CHANNEL_TYPE_LUMA, 0);
    out.transformSkip = s.cu()->getTransformSkip(0, COMPONENT_Y);
    out.cbf = s.cu()->getCbf(0, COMPONENT_Y);
    out.distortion = s.cu()->getTotalDistortion();
    out.coeff.assign(s.cu()->getCoeff(COMPONENT_Y), s.cu()->getCoeff(COMPONENT_Y) + 32);
    for (uint32_t y = 0; y < 8; y++)
    {
      const Pel* row = s.recon.getPlane(COMPONENT_Y) + y * s.recon.getWidth(COMPONENT_Y);
      out.recon.insert(out.recon.end(), row, row + 4);
    }
    return out;
  };
  const Outcome reused = run(false);
  const Outcome recomputed = run(true);
  EXPECT_GT(reused.reused, 0u);
  EXPECT_EQ(0u, recomputed.reused);
  EXPECT_EQ(recomputed.mode, reused.mode);
  EXPECT_EQ(recomputed.transformSkip, reused.transformSkip);
  EXPECT_EQ(recomputed.cbf, reused.cbf);
  EXPECT_EQ(recomputed.distortion, reused.distortion);
  EXPECT_EQ(recomputed.coeff, reused.coeff);
  EXPECT_EQ(recomputed.recon, reused.recon);
}

TEST(IntraLumaTransformSearch, EmtIndicesAboveZeroKeepMoreThanTwoCoefficients)
{
  int nonZeroIndexSeen = 0;
  for (uint32_t seed = 1; seed <= 6; seed++)
  {
    SCOPED_TRACE(seed);
    IntraSceneOptions o;
    o.seed = seed;
    o.qp = 37;  // coarse: few coefficients survive
    o.lambda = 60.0;
    o.configure = [](TComSPS& sps, TComPPS& pps) {
      sps.setUseIntraEMT(1);
      pps.setUseTransformSkip(true);  // never tried with the EMT CU flag set
    };
    IntraSearchScene s(o);
    s.cfg.setIntraEMT(true);
    s.searchIntra();
    s.cu()->setEmtCuFlagSubParts(1);
    s.searchIntra();
    EXPECT_EQ(0, s.cu()->getTransformSkip(0, COMPONENT_Y));
    const int idx = s.cu()->getEmtTuIdx(0, COMPONENT_Y);
    if (idx != 0)
    {
      nonZeroIndexSeen++;
      EXPECT_GT(countNonZero(s.cu()->getCoeff(COMPONENT_Y), 256), 2);
    }
  }
  EXPECT_GT(nonZeroIndexSeen, 0);  // the property was exercised
}
}  // namespace

namespace
{
using namespace vextest;

// Marks the CU's block as decided on an earlier route, with the given luma EMT TU index.
void saveRouteDecision(IntraSearchScene& s, uint8_t emtTuIdx)
{
  TComDataCU* cu = s.cu();
  const uint32_t cls = g_aucConvertToBit[s.options.cuSize];
  const uint32_t route = cu->getRouteIdx();
  s.search.setRouteField(TEncSearch::ROUTE_STATE, route, cu->getZorderIdxInCtu(), cls, cls, 2);
  s.search.setRouteField(TEncSearch::ROUTE_TERNARY_INDEX, route, cu->getZorderIdxInCtu(), cls, cls, emtTuIdx);
}

// A decision stored for the block on an earlier route: the EMT trials after the first
// keep only the stored index (so the result has index 0 or that one, with fewer TU
// codings than a free search), and a secondary-index search runs its own first pass
// instead of reusing the one of index 0.
TEST(IntraRouteCache, SavedDecisionKeepsItsEmtIndexAndRunsTheFirstPass)
{
  auto configure = [](TComSPS& sps, TComPPS&) {
    sps.setUseIntraEMT(1);
    sps.setUseNSST(true);
  };
  for (uint8_t saved : { uint8_t(0), uint8_t(1), uint8_t(2) })
  {
    SCOPED_TRACE(int(saved));
    uint64_t tuCalls[2] = {};
    uint64_t predictions[2] = {};  // first-pass and refinement predictions, secondary index 1
    for (int withRoute = 0; withRoute < 2; withRoute++)
    {
      IntraSceneOptions o;
      o.seed = 3;
      o.lambda = 20.0;
      o.configure = configure;
      IntraSearchScene s(o);
      s.cfg.setIntraEMT(true);
      s.searchIntra();
      if (withRoute)
      {
        saveRouteDecision(s, saved);
      }
      s.cu()->setEmtCuFlagSubParts(1);
      const uint64_t before = s.search.getIntraSearchCounters().codeIntraTuCalls;
      s.searchIntra();
      tuCalls[withRoute] = s.search.getIntraSearchCounters().codeIntraTuCalls - before;
      const int idx = s.cu()->getEmtTuIdx(0, COMPONENT_Y);
      if (withRoute)
      {
        EXPECT_TRUE(idx == 0 || idx == saved) << idx;
      }

      // Secondary index 1 after a search with index 0: the index-0 first pass is reused
      // unless the block has a stored decision.
      s.cu()->setEmtCuFlagSubParts(0);
      s.searchIntra();
      s.cu()->setSecondaryTransformIdxSubParts(CHANNEL_TYPE_LUMA, 1);
      s.cu()->setSecondaryTransformIdxSubParts(CHANNEL_TYPE_CHROMA, 1);
      const uint64_t firstPass = s.search.getIntraSearchCounters().firstPassPredictions;
      s.searchIntra();
      predictions[withRoute] = s.search.getIntraSearchCounters().firstPassPredictions - firstPass;
    }
    EXPECT_LT(tuCalls[1], tuCalls[0]);
    EXPECT_GT(predictions[1], predictions[0]);
  }
}
}  // namespace
