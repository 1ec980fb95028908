// Slice set-up: hierarchy depth, slice type, trial QPs, lambdas and chroma weights, the
// adaptive search range, the slice-QP trial over a stand-in decision pass, the intra
// cost for rate control and the 2:1 luma down-sampler.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "TEncTopTestSupport.h"
#include "TLibCommon/TComRdCostKernels.h"
#include "TLibEncoder/TEncRateCtrl.h"
#include "TLibEncoder/TEncSlice.h"
#include "TLibEncoder/TEncTop.h"
#include "common/ClipParamScope.h"

namespace
{
// A decision pass that reports the bits and distortion given for each slice QP.
class StandInSlice : public TEncSlice
{
public:
  void decideSliceCtus(TComPic* pic, bool compressEntireSlice, bool) override
  {
    EXPECT_TRUE(compressEntireSlice);
    const int qp = pic->getSlice(0)->getSliceQp();
    qpsTried.push_back(qp);
    m_uiPicTotalBits = bitsOf(qp);
    m_uiPicDist = distOf(qp);
  }
  std::function<uint64_t(int)> bitsOf = [](int) { return 0; };
  std::function<uint64_t(int)> distOf = [](int) { return 0; };
  std::vector<int> qpsTried;
  using TEncSlice::xRateControlCtuFinish;
  using TEncSlice::xRateControlCtuStart;
};

struct SliceFixture
{
  TEncTop top;
  StandInSlice coder;
  TComPic pic;
  TComSlice* slice = nullptr;

  // gopSize random-access entries (8: POCs 8 4 2 1 3 6 5 7) with QP factor 0.4,
  // temporal ids by depth and two active references; change adjusts the configuration.
  explicit SliceFixture(int gopSize = 8, const std::function<void(TEncTop&)>& change = {})
  {
    enctoptest::configureSmallEncoder(top, gopSize);
    const int order8[8] = { 8, 4, 2, 1, 3, 6, 5, 7 };
    for (int i = 0; i < gopSize; i++)
    {
      GOPEntry& e = top.getGOPEntry(i);
      e.m_POC = gopSize == 8 ? order8[i] : i + 1;
      e.m_sliceType = 'B';
      e.m_QPFactor = 0.4;
      e.m_temporalId = 0;
      e.m_refPic = true;
      e.m_numRefPicsActive = 2;
    }
    for (int t = 0; t < MAX_TLAYER; t++)
    {
      top.setLambdaModifier(t, 1.0);
    }
    top.setUseHADME(true);
    top.setIQPFactor(-1.0);
    if (change)
    {
      change(top);
    }
    top.create();
    top.init(false);
    coder.create(64, 64, top.getChromaFormatIdc(), 64, 64, 4);
    coder.init(&top);
    pic.create(*top.getSPS(), *top.getPPS(), nullptr, nullptr);
  }
  ~SliceFixture()
  {
    pic.destroy();
    coder.destroy();
    top.destroy();
  }

  // Sets up the picture at poc of a GOP call that ends at pocLast.
  TComSlice* prepare(int pocLast, int poc, int gopId, bool isField = false, int numPicRcvd = 8)
  {
    top.getGOPEncoder()->chooseGopSize(pocLast, numPicRcvd, isField);
    coder.prepareSlice(&pic, pocLast, poc, gopId, slice, isField);
    return slice;
  }
};

TEST(TEncSliceSetup, HierarchyDepthOfGopsAndFields)
{
  struct Case
  {
    int gopSize;
    bool isField;
    bool harmonize;
    std::vector<int> depthByPoc;  // POC 0, 1, 2, ...
  };
  const Case cases[] = {
    { 8, false, false, { 0, 3, 2, 3, 1, 3, 2, 3, 0, 3 } },
    { 16, false, false, { 0, 4, 3, 4, 2, 4, 3, 4, 1, 4, 3, 4, 2, 4, 3, 4, 0 } },
    // Fields: the frame of a field pair gives its position, (POC / 2) mod (GOPSize / 2),
    // searched in the levels of the whole GOP.
    { 16, true, false, { 0, 0, 4, 4, 3, 3, 4, 4, 2, 2, 4, 4, 3, 3, 4, 4, 0, 0 } },
    { 16, true, true, { 0, 0, 4, 5, 3, 4, 4, 5, 2, 3, 4, 5, 3, 4, 4, 5, 0, 0 } },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE("GOP " + std::to_string(c.gopSize) + (c.isField ? " fields" : "") + (c.harmonize ? " harmonized" : ""));
    SliceFixture f(c.gopSize, [&](TEncTop& t) { t.setHarmonizeGopFirstFieldCoupleEnabled(c.harmonize); });
    for (int poc = 1; poc < int(c.depthByPoc.size()); poc++)
    {
      EXPECT_EQ(f.prepare(40, poc, 0, c.isField)->getHierarchyDepth(), c.depthByPoc[size_t(poc)]) << "POC " << poc;
    }
  }
}

TEST(TEncSliceSetup, SliceTypeFromIntraPeriodRefreshTypeAndGopSize)
{
  struct Case
  {
    int intraPeriod;
    int refreshType;
    bool isField;
    bool efficient;
    int pocLast;
    int poc;
    SliceType expected;
  };
  const Case cases[] = {
    { -1, 1, false, false, 0, 0, I_SLICE },  { -1, 1, false, false, 8, 8, B_SLICE },
    { -1, 1, false, false, 16, 16, B_SLICE }, { 8, 1, false, false, 16, 16, I_SLICE },
    { 8, 1, false, false, 16, 12, B_SLICE },  { 8, 1, true, false, 17, 9, I_SLICE },
    { 8, 1, true, false, 17, 8, B_SLICE },    { 8, 3, true, false, 17, 8, I_SLICE },
    { 8, 3, true, false, 17, 9, B_SLICE },    { 8, 1, true, true, 1, 1, B_SLICE },
    { 8, 1, true, false, 1, 1, I_SLICE },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE("period " + std::to_string(c.intraPeriod) + " refresh " + std::to_string(c.refreshType) + " POC " +
                 std::to_string(c.poc) + (c.isField ? " fields" : ""));
    SliceFixture f(8, [&](TEncTop& t) {
      t.setIntraPeriod(c.intraPeriod);
      t.setDecodingRefreshType(c.refreshType);
      t.setEfficientFieldIRAPEnabled(c.efficient);
    });
    EXPECT_EQ(f.prepare(c.pocLast, c.poc, 1, c.isField)->getSliceType(), c.expected);
  }
  // A GOP coder without a GOP size (before its first call) makes every picture intra.
  SliceFixture f(8);
  f.coder.prepareSlice(&f.pic, 8, 4, 1, f.slice, false);
  EXPECT_EQ(f.slice->getSliceType(), I_SLICE);
}

// The chroma QP of the 4:2:0 mapping.
int chromaQp420(int q)
{
  static const int table[] = { 29, 30, 31, 32, 33, 33, 34, 34, 35, 35, 36, 36, 37, 37 };
  return q < 30 ? q : (q < 44 ? table[q - 30] : q - 6);
}

double expectedChromaWeight(ChromaFormat format, int qp, int offset)
{
  const int qc = qp + offset;
  if (qc < 0 || format == CHROMA_400)
  {
    return 1.0;
  }
  auto map = [&](int q) { return format == CHROMA_420 ? chromaQp420(std::min(q, 57)) : std::min(q, 51); };
  return std::pow(2.0, (qp - (map(qc) + map(qc + 1)) / 2.0) / 3.0);
}

TEST(TEncSliceLambda, EveryBranchAgainstTheFormula)
{
  struct Case
  {
    const char* name;
    bool fromQp;
    bool hadamard;
    double iqpFactor;
    char entryType;
    int pocLast, poc, gopId;
    std::vector<double> intraModifiers;
  };
  // GOP 8: scale 1 - 0.05 x 7 = 0.65.
  const Case cases[] = {
    { "I at POC 0", false, true, -1.0, 'B', 0, 0, 0, {} },
    { "I with IQPFactor", false, true, 0.3, 'B', 0, 0, 0, {} },
    { "I entry ignores IQPFactor", false, true, 0.3, 'I', 0, 0, 0, {} },
    { "I from QP", true, true, -1.0, 'B', 0, 0, 0, {} },
    { "I intra modifier", false, true, -1.0, 'B', 0, 0, 0, { 0.7, 0.8 } },
    { "B depth 1", false, true, -1.0, 'B', 8, 4, 1, {} },
    { "B depth 0 no Hadamard", false, false, -1.0, 'B', 8, 8, 0, {} },
    { "B from QP depth 3", true, true, -1.0, 'B', 8, 5, 6, {} },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    SliceFixture f(8, [&](TEncTop& t) {
      t.setLambdaFromQpEnable(c.fromQp);
      t.setUseHADME(c.hadamard);
      t.setIQPFactor(c.iqpFactor);
      t.setIntraLambdaModifier(c.intraModifiers);
      t.getGOPEntry(c.gopId).m_sliceType = c.entryType;
      t.setLambdaModifier(0, 0.9);
    });
    TComSlice* slice = f.prepare(c.pocLast, c.poc, c.gopId);
    const int qp = slice->getSliceQp();
    const bool intra = slice->isIntra();
    const int depth = slice->getHierarchyDepth();
    double factor = 0.4;
    if (intra)
    {
      factor = (c.iqpFactor >= 0 && c.entryType != 'I') ? c.iqpFactor : (c.fromQp ? 0.57 : 0.57 * 0.65);
    }
    else if (c.fromQp)
    {
      factor = 0.4 * 0.57;
    }
    double lambda = factor * std::pow(2.0, (qp - 12) / 3.0);
    if (!c.fromQp && depth > 0)
    {
      lambda *= std::min(4.0, std::max(2.0, (qp - 12) / 6.0));
    }
    if (!c.hadamard && !intra)
    {
      lambda *= 0.95;
    }
    lambda *= (intra && !c.intraModifiers.empty()) ? c.intraModifiers[0] : 0.9;
    EXPECT_DOUBLE_EQ(slice->getLambdas()[COMPONENT_Y], lambda);
    EXPECT_DOUBLE_EQ(f.top.getRdCost()->getLambda(), lambda);
    EXPECT_DOUBLE_EQ(f.top.getTrQuant()->getComponentLambda(COMPONENT_Y), lambda);
    // The CU encoder's lambda of another QP: the depth factor reads the slice QP.
    const double other = f.coder.lambdaForQp(slice, qp + 3);
    double expectedOther = lambda * std::pow(2.0, 1.0);
    EXPECT_NEAR(other, expectedOther, 1e-9 * expectedOther);
  }
}

TEST(TEncSliceLambda, ChromaWeightsOfEveryFormatAndOffset)
{
  const ChromaFormat formats[] = { CHROMA_400, CHROMA_420, CHROMA_422, CHROMA_444 };
  for (ChromaFormat format : formats)
  {
    SliceFixture f(8, [&](TEncTop& t) { t.setChromaFormatIdc(format); });
    TComSlice* slice = f.prepare(8, 4, 1);
    for (int qp : { 0, 20, 33, 40, 51 })
    {
      for (int offset : { -12, -3, 0, 5, 12 })
      {
        SCOPED_TRACE("format " + std::to_string(int(format)) + " qp " + std::to_string(qp) + " offset " +
                     std::to_string(offset));
        slice->setSliceChromaQpDelta(COMPONENT_Cb, offset);
        slice->setSliceChromaQpDelta(COMPONENT_Cr, -offset);
        f.coder.setupLambdas(slice, 10.0, qp);
        const double* lambdas = slice->getLambdas();
        EXPECT_DOUBLE_EQ(lambdas[COMPONENT_Y], 10.0);
        EXPECT_NEAR(lambdas[COMPONENT_Cb], 10.0 / expectedChromaWeight(format, qp, offset), 1e-9);
        EXPECT_NEAR(lambdas[COMPONENT_Cr], 10.0 / expectedChromaWeight(format, qp, -offset), 1e-9);
        EXPECT_DOUBLE_EQ(f.top.getTrQuant()->getComponentLambda(COMPONENT_Cb), lambdas[COMPONENT_Cb]);
      }
    }
  }
}

TEST(TEncSliceSetup, TrialQpsInOrderAndClipped)
{
  struct Case
  {
    int qp;
    std::vector<int> expected;
  };
  // Trial i moves the base by (i + 1) / 2, up for odd i: base, +1, -1, +2, -2.
  const Case cases[] = { { 30, { 30, 31, 29, 32, 28 } }, { 51, { 51, 51, 50, 51, 49 } }, { 0, { 0, 1, 0, 2, 0 } } };
  for (const Case& c : cases)
  {
    SliceFixture f(8, [&](TEncTop& t) {
      t.setDeltaQpRD(2);
      t.setQP(c.qp);
    });
    f.prepare(0, 0, 0);
    ASSERT_EQ(f.coder.getNumTrialQps(), 5);
    for (int i = 0; i < 5; i++)
    {
      EXPECT_EQ(f.coder.getTrialIntQp(i), c.expected[size_t(i)]) << "QP " << c.qp << " trial " << i;
    }
    // Trial QPs beyond the range (-2, 53) keep their own lambdas.
    EXPECT_DOUBLE_EQ(f.coder.getTrialQp(3), c.qp + 2.0);
    EXPECT_GT(f.coder.getTrialLambda(3), f.coder.getTrialLambda(1));
  }
}

TEST(TEncSliceSetup, SliceFieldsFromTheConfiguration)
{
  SliceFixture f(8, [](TEncTop& t) {
    t.setATMVP(true);
    t.setMaxNumMergeCand(5);
    t.setSliceMode(1);
    t.setSliceArgument(3);
    t.getGOPEntry(1).m_temporalId = 2;
    t.getGOPEntry(1).m_refPic = false;
  });
  TComSlice* slice = f.prepare(8, 4, 1);
  EXPECT_EQ(slice->getMaxNumMergeCand(), 7u);
  EXPECT_EQ(slice->getMaxBTSize(), 128u);
  EXPECT_EQ(slice->getSliceMode(), 1);
  EXPECT_EQ(slice->getSliceArgument(), 3u);
  EXPECT_EQ(slice->getTLayer(), 2u);
  EXPECT_EQ(f.pic.getTLayer(), 2u);
  EXPECT_TRUE(slice->getTemporalLayerNonReferenceFlag());
  EXPECT_EQ(slice->getNumRefIdx(REF_PIC_LIST_1), 2);
  EXPECT_EQ(slice->getSliceQpBase(), slice->getSliceQp());
  EXPECT_EQ(slice->getSliceBgQp(), slice->getSliceQp());
  EXPECT_NE(f.pic.getPicYuvPred(), nullptr);
  slice = f.prepare(0, 0, 1);
  EXPECT_EQ(slice->getMaxBTSize(), 32u);
  EXPECT_EQ(slice->getTLayer(), 0u);
  EXPECT_FALSE(slice->getTemporalLayerNonReferenceFlag());
}

TEST(TEncSliceSetup, RecalculatedQpFollowsTheLambda)
{
  SliceFixture f(8, [](TEncTop& t) { t.setRecalculateQPAccordingToLambda(true); });
  TComSlice* slice = f.prepare(8, 4, 1);
  const double lambda = f.coder.getTrialLambda(0);
  EXPECT_EQ(slice->getSliceQp(), int(std::floor(4.2005 * std::log(lambda) + 13.7122 + 0.5)));
}

TEST(TEncSliceSearchRange, RangeByPocDistanceClipped)
{
  SliceFixture f(8, [](TEncTop& t) {
    t.setSearchRange(64);
    t.setMinSearchWindow(8);
  });
  TComSlice* slice = f.prepare(8, 4, 1);
  slice->setSliceType(B_SLICE);
  slice->setNumRefIdx(REF_PIC_LIST_0, 3);
  slice->setNumRefIdx(REF_PIC_LIST_1, 1);
  const int pocs0[] = { 3, 0, -100 };
  for (int i = 0; i < 3; i++)
  {
    slice->setRefPOC(pocs0[i], REF_PIC_LIST_0, i);
  }
  slice->setRefPOC(5, REF_PIC_LIST_1, 0);
  f.coder.setupSearchRange(slice);
  const TEncSearch* search = f.top.getPredSearch();
  // (4 + 64 d) / 8: distance 1 gives 8, 4 gives 32, 104 is clipped to 64.
  EXPECT_EQ(search->getAdaptiveSearchRange(0, 0), 8);
  EXPECT_EQ(search->getAdaptiveSearchRange(0, 1), 32);
  EXPECT_EQ(search->getAdaptiveSearchRange(0, 2), 64);
  EXPECT_EQ(search->getAdaptiveSearchRange(1, 0), 8);
  // The minimum window holds below distance 1.
  f.top.setMinSearchWindow(12);
  f.coder.setupSearchRange(slice);
  EXPECT_EQ(search->getAdaptiveSearchRange(0, 0), 12);
}

TEST(TEncSliceQpTrial, LowestCostWinsFirstOnTies)
{
  struct Case
  {
    CostMode mode;
    std::function<uint64_t(int)> bits;
    std::function<uint64_t(int)> dist;
    int expectedQp;
  };
  const Case cases[] = {
    // Lossy cost: dist + lambda x bits; the distortion term decides at QP 33.
    { COST_STANDARD_LOSSY, [](int) { return 10; }, [](int qp) { return qp == 33 ? 100 : 1000; }, 33 },
    // Equal costs: the base QP (the first trial) stays.
    { COST_STANDARD_LOSSY, [](int) { return 10; }, [](int) { return 500; }, 32 },
    // Ties between later trials keep the earlier one (31 before 34).
    { COST_STANDARD_LOSSY, [](int) { return 0; }, [](int qp) { return (qp == 31 || qp == 34) ? 5 : 9; }, 31 },
    // The other cost modes weigh dist / lambda + bits: the fewest bits win here.
    { COST_LOSSLESS_CODING, [](int qp) { return qp == 30 ? 1 : 1000; }, [](int) { return 10; }, 30 },
  };
  for (const Case& c : cases)
  {
    SliceFixture f(8, [](TEncTop& t) { t.setDeltaQpRD(2); });
    f.top.getRdCost()->setCostMode(c.mode);
    f.prepare(8, 4, 1);
    f.coder.bitsOf = c.bits;
    f.coder.distOf = c.dist;
    f.coder.optimiseSliceQp(&f.pic);
    EXPECT_EQ(f.coder.qpsTried, (std::vector<int>{ 32, 33, 31, 34, 30 }));
    EXPECT_EQ(f.slice->getSliceQp(), c.expectedQp);
    EXPECT_EQ(f.slice->getSliceQpBase(), c.expectedQp);
  }
  // DeltaQpRD 0: no pass.
  SliceFixture none;
  none.prepare(8, 4, 1);
  none.coder.optimiseSliceQp(&none.pic);
  EXPECT_TRUE(none.coder.qpsTried.empty());
}

TEST(TEncSliceQpTrial, PictureLambdaDoubledForBSlicesOfLongerGops)
{
  for (int gopSize : { 1, 8 })
  {
    SliceFixture f(gopSize, [](TEncTop& t) { t.setDeltaQpRD(1); });
    TComSlice* slice = f.prepare(8, gopSize == 1 ? 8 : 4, 0);
    ASSERT_TRUE(slice->isInterB());
    f.coder.bitsOf = [](int) { return 1; };
    f.coder.optimiseSliceQp(&f.pic);
    const double expected = 0.68 * std::pow(2.0, (f.coder.getTrialIntQp(0) - 12) / 3.0) * (gopSize > 1 ? 2.0 : 1.0);
    EXPECT_DOUBLE_EQ(f.top.getRdCost()->computePictureRdCost(1, 0), expected) << "GOP " << gopSize;
  }
}

TEST(TEncSliceQpTrial, RefusedUnderRateControlAndWithByteLimitedSlices)
{
  {
    SliceFixture f(8, [](TEncTop& t) { t.setDeltaQpRD(1); });
    f.prepare(8, 4, 1);
    f.top.setRateControl(true);
    EXPECT_EXIT(f.coder.optimiseSliceQp(&f.pic), testing::ExitedWithCode(1), "");
  }
  SliceFixture f(8, [](TEncTop& t) {
    t.setDeltaQpRD(1);
    t.setSliceMode(2);
    t.setSliceArgument(1500);
  });
  f.prepare(8, 4, 1);
  EXPECT_EXIT(f.coder.optimiseSliceQp(&f.pic), testing::ExitedWithCode(1), "");
}

TEST(TEncSliceIntraCost, HadamardOfWholeBlocksNormalisedToEightBits)
{
  // A flat block has only the DC coefficient, which does not count.
  std::vector<Pel> flat(64, 100);
  EXPECT_EQ(hadamard8x8Cost(flat.data(), 8), 0);
  // One sample of 4 at (0, 0): every coefficient is +-4; 63 of them count: (252 + 2) >> 2.
  std::vector<Pel> impulse(64, 0);
  impulse[0] = 4;
  EXPECT_EQ(hadamard8x8Cost(impulse.data(), 8), 63);
  // A 20x12 area holds two whole blocks.
  std::vector<Pel> area(20 * 12, 0);
  area[0] = 4;
  area[8] = 4;
  area[16] = 4;  // in the remainder column
  EXPECT_EQ(areaIntraHadamardCost(area.data(), 20, 20, 12), 126);

  SliceFixture f(8, [](TEncTop& t) {
    t.setBitDepth(CHANNEL_TYPE_LUMA, 10);
    t.setBitDepth(CHANNEL_TYPE_CHROMA, 10);
  });
  f.prepare(0, 0, 0);
  TComPicYuv* org = f.pic.getPicYuvOrg();
  Pel* y = org->getPlaneOrigin(COMPONENT_Y);
  for (int r = 0; r < 64; r++)
  {
    for (int c = 0; c < 64; c++)
    {
      y[r * org->getStride(COMPONENT_Y) + c] = Pel(c % 2 == 0 ? 0 : 8);
    }
  }
  f.slice->setSliceCurStartCtuTsAddr(0);
  f.slice->setSliceCurEndCtuTsAddr(1);
  std::vector<int> costs;
  const int64_t total = f.coder.estimateIntraCostForRc(&f.pic, costs);
  // Each 8x8 block: one coefficient of 8 x 32 = 256: (256 + 2) >> 2 = 64; 64 blocks of
  // 10-bit samples: (4096 + 2) >> 2.
  ASSERT_EQ(costs.size(), 1u);
  EXPECT_EQ(costs[0], (64 * 64 + 2) >> 2);
  EXPECT_EQ(total, costs[0]);
}

// A plane with margins of 8 samples around a width x height area.
struct PaddedPlane
{
  static const int MARGIN = 8;
  int width, height, stride;
  std::vector<Pel> buffer;
  PaddedPlane(int w, int h) : width(w), height(h), stride(w + 2 * MARGIN), buffer(size_t(stride * (h + 2 * MARGIN)), 0) {}
  Pel* origin() { return buffer.data() + MARGIN * stride + MARGIN; }
  void fill(const std::function<int(int, int)>& value)
  {
    for (int y = -MARGIN; y < height + MARGIN; y++)
    {
      for (int x = -MARGIN; x < width + MARGIN; x++)
      {
        origin()[y * stride + x] = Pel(value(x, y));
      }
    }
  }
};

TEST(TEncSliceDownsample, RampFlatAndClippedEdge)
{
  vextest::ClipParamScope clip;
  clip.setBitDepthRange(10);
  // A horizontal and vertical ramp: the filter is symmetric with unit gain, so the
  // sample at the centre position 2k + 1 comes out.
  PaddedPlane ramp(32, 16);
  ramp.fill([](int x, int y) { return 200 + 3 * x + 5 * y; });
  PaddedPlane out(32, 8);
  out.fill([](int, int) { return 777; });
  downsamplePlane2to1(ramp.origin(), out.origin(), ramp.stride, out.stride, 32, 16);
  for (int r = 0; r < 8; r++)
  {
    for (int c = 0; c < 16; c++)
    {
      EXPECT_EQ(out.origin()[r * out.stride + c], 200 + 3 * (2 * c + 1) + 5 * (2 * r + 1)) << r << "," << c;
    }
    for (int c = 16; c < 32; c++)
    {
      EXPECT_EQ(out.origin()[r * out.stride + c], 0);
    }
    EXPECT_EQ(out.origin()[r * out.stride + 32], 777) << "written past the row";
  }
  EXPECT_EQ(out.origin()[8 * out.stride], 777) << "written past the last row";

  PaddedPlane flat(16, 16);
  flat.fill([](int, int) { return 321; });
  downsamplePlane2to1(flat.origin(), out.origin(), flat.stride, out.stride, 16, 16);
  EXPECT_EQ(out.origin()[3 * out.stride + 5], 321);

  // A bright column two samples right of a dark centre: the -12 tap makes the sum
  // negative, which clips to the minimum (0).
  PaddedPlane edge(16, 16);
  edge.fill([](int x, int) { return x == 4 || x == 0 ? 1023 : 0; });
  downsamplePlane2to1(edge.origin(), out.origin(), edge.stride, out.stride, 16, 16);
  // Output column 1 is centred on x = 3: taps at distance 1 (x = 4, 2) and 3 (x = 0, 6).
  EXPECT_EQ(out.origin()[1], 0 + (40 * 1023 - 12 * 1023 + 64) / 128);
  // Column 3 is centred on x = 7: only x = 4 at distance 3 is bright: clipped to 0.
  EXPECT_EQ(out.origin()[3], 0);
}

TEST(TEncSliceDownsample, LumaPictureWithExtendedBorders)
{
  vextest::ClipParamScope clip;
  clip.setBitDepthRange(8);
  TComPicYuv src;
  TComPicYuv dst;
  src.create(32, 32, CHROMA_420, 32, 32, 0, true);
  dst.create(32, 32, CHROMA_420, 32, 32, 0, true);
  Pel* y = src.getPlaneOrigin(COMPONENT_Y);
  for (int r = 0; r < 32; r++)
  {
    for (int c = 0; c < 32; c++)
    {
      y[r * src.getStride(COMPONENT_Y) + c] = 90;
    }
  }
  src.setBorderExtension(false);
  downsampleLumaPicture2to1(&src, &dst);
  const Pel* d = dst.getPlaneOrigin(COMPONENT_Y);
  const int stride = dst.getStride(COMPONENT_Y);
  // Borders replicated around the source make the corners flat too.
  EXPECT_EQ(d[0], 90);
  EXPECT_EQ(d[15 * stride + 15], 90);
  EXPECT_EQ(d[-1 - stride], 90);
  EXPECT_TRUE(dst.isBorderExtended());
  src.destroy();
  dst.destroy();
}
}  // namespace

// Per-CTU rate control decides each CTU with the controller's lambda: the default cost
// that the mode decision compares, not only the base and motion lambdas, and the
// quantiser's lambdas; after the CTU the slice's lambda is back in both.
TEST(TEncSliceRateControl, CtuLambdaReachesTheDecisionCostAndIsUndoneAfterTheCtu)
{
  SliceFixture f(8, [](TEncTop& t) {
    t.setRateControl(true);
    t.setTargetBitrate(20000);
    t.setLCULevelRC(true);
    t.setUseLCUSeparateModel(true);
  });
  TComSlice* slice = f.prepare(8, 4, 1);
  TEncRateCtrl& rc = *f.top.getRateCtrl();
  TEncRcGop gop;
  gop.create(&rc, 8);
  rc.setRCGOP(&gop);
  rc.initRCPic(rc.getRCSeq()->getGOPID2Level(1));
  TEncRcPicture& rcPic = *rc.getRCPic();
  rcPic.estimatePictureLambda(rc.getPicList(), slice->getSliceType());

  TComRdCost& rdCost = *f.top.getRdCost();
  const double sliceLambda = rdCost.getLambda();
  const double returned = f.coder.xRateControlCtuStart(&f.pic, slice);
  EXPECT_DOUBLE_EQ(returned, sliceLambda);
  const double ctuLambda = rdCost.getLambda();
  ASSERT_GT(std::fabs(ctuLambda - sliceLambda), 1.0) << "the fixture must give the CTU a lambda of its own";
  const uint32_t bits = 1000;
  EXPECT_EQ(rdCost.computeRdCost(bits, 0, DIST_DEFAULT), std::floor(bits * ctuLambda + 0.5));
  EXPECT_EQ(f.top.getTrQuant()->getComponentLambda(COMPONENT_Y), ctuLambda);
  EXPECT_DOUBLE_EQ(f.top.getTrQuant()->getComponentLambda(COMPONENT_Cb),
                   ctuLambda / rdCost.getChromaDistortionWeight());
  EXPECT_LE(std::abs(rc.getCtuQp() - slice->getSliceQp()), 2);

  TComDataCU* ctu = f.pic.getCtu(0);
  ctu->startCtu(&f.pic, 0);
  f.coder.xRateControlCtuFinish(slice, ctu, 500, returned);
  EXPECT_EQ(rdCost.computeRdCost(bits, 0, DIST_DEFAULT), std::floor(bits * sliceLambda + 0.5));
  EXPECT_EQ(rcPic.getLCU(0).m_lambda, ctuLambda);
  EXPECT_EQ(rcPic.getLCU(0).m_actualBits, 500);
  EXPECT_EQ(rcPic.getLCUCoded(), 1);
  rc.setRCGOP(nullptr);
}
