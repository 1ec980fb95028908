// Coefficient syntax written by TEncSbac::codeCoeffNxN and read back by
// TDecSbac::parseCoeffNxN: random residual blocks of every TU shape and both channel
// types under the coding options that change the syntax, and the zero-out of wide TUs.
// The same blocks priced by a counter, straight or through the bin-coder interface,
// count the same bits and leave the same contexts.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "TLibCommon/TComCoeffSyntax.h"
#include "TLibDecoder/ResidualSyntaxScene.h"
#include "TLibEncoder/TEncBinCoderCABACCounter.h"
#include "common/TestSupport.h"

namespace
{
using vextest::CabacReader;
using vextest::CabacWriter;
using vextest::SyntaxScene;

struct Options
{
  const char* name;
  bool signHiding;
  bool persistentRice;
  bool extendedPrecision;
  bool bypassAlignment;
  bool transformSkip;  // every TU transform-skipped where its size allows
  bool intra;
};

const Options kOptions[] = {
  { "plain-inter", false, false, false, false, false, false },
  { "sign-hiding-intra", true, false, false, false, false, true },
  { "persistent-rice-alignment", true, true, false, true, false, false },
  { "extended-precision", false, true, true, false, false, true },
  { "transform-skip", true, true, false, false, true, true },
};

// Residual of a typical TU: non-zero levels thin out with frequency, most are 1 or 2,
// a few large ones reach the escape codes. Without transform skip, TUs wider or taller
// than 32 keep their levels in the top-left 32 x 32.
std::vector<TCoeff> makeLevels(std::mt19937& rng, int w, int h, bool zeroOut, int maxLog2Range)
{
  std::vector<TCoeff> levels(size_t(w * h), 0);
  const int limitX = zeroOut ? std::min(w, 32) : w;
  const int limitY = zeroOut ? std::min(h, 32) : h;
  const double density = 0.15 + 0.7 * double(rng() % 100) / 100.0;
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int y = 0; y < limitY; y++)
  {
    for (int x = 0; x < limitX; x++)
    {
      if (u(rng) > density / (1.0 + 0.15 * (x + y)))
      {
        continue;
      }
      const double r = u(rng);
      int magnitude = r < 0.55 ? 1 : (r < 0.8 ? 2 : (r < 0.95 ? 3 + int(rng() % 20) : 1 + int(rng() % 3000)));
      if (rng() % 200 == 0)
      {
        magnitude = (1 << maxLog2Range) - 1;  // the largest positive level
      }
      levels[size_t(y * w + x)] = (rng() & 1) ? -magnitude : magnitude;
    }
  }
  if (std::all_of(levels.begin(), levels.end(), [](TCoeff v) { return v == 0; }))
  {
    levels[size_t(rng() % uint32_t(limitY)) * size_t(w) + rng() % uint32_t(limitX)] = 1;
  }
  return levels;
}

// Where the writer hides a sign, the parser takes it from the parity of the group's
// level sum: give the lowest-position level of such a group the sign its parity tells,
// as the quantiser does.
void applySignHidingParity(std::vector<TCoeff>& levels, const CoefScanParams& scan, int w, int h)
{
  const int groupSize = (w == 2 || h == 2) ? 4 : 16;
  for (int first = 0; first < w * h; first += groupSize)
  {
    int lowest = -1;
    int highest = -1;
    int sum = 0;
    for (int n = first; n < first + groupSize; n++)
    {
      const TCoeff v = levels[scan.scan[n]];
      if (v != 0)
      {
        lowest = lowest < 0 ? n : lowest;
        highest = n;
        sum += std::abs(v);
      }
    }
    if (lowest >= 0 && coeffsyntax::hidesSign(true, lowest, highest, w, h))
    {
      TCoeff& v = levels[scan.scan[lowest]];
      v = (sum & 1) ? -std::abs(v) : std::abs(v);
    }
  }
}

// Hands every call to a counter. Not being a counter itself, it makes the writer code
// the coefficients bin by bin through the interface, as it does for the slice data.
class ForwardingCounter : public TEncBinIf
{
public:
  void attachBitstream(TComBitIf* p) override { counter.attachBitstream(p); }
  void detachBitstream() override { counter.detachBitstream(); }
  void startCoding() override { counter.startCoding(); }
  void finishCoding() override { counter.finishCoding(); }
  void copyCoderState(const TEncBinIf* p) override { counter.copyCoderState(p); }
  void flushAndRestart() override { counter.flushAndRestart(); }
  void restart() override { counter.restart(); }
  void alignForPcm() override { counter.alignForPcm(); }
  void writeRawPcmCode(uint32_t code, uint32_t length) override { counter.writeRawPcmCode(code, length); }
  void resetBitCounters() override { counter.resetBitCounters(); }
  uint32_t getWrittenBitCount() const override { return counter.getWrittenBitCount(); }
  void codeContextBin(uint32_t bin, ContextModel& ctx) override { counter.codeContextBin(bin, ctx); }
  void codeBypassBin(uint32_t bin) override { counter.codeBypassBin(bin); }
  void codeBypassBins(uint32_t bins, uint32_t numBins) override { counter.codeBypassBins(bins, numBins); }
  void codeTerminatingBin(uint32_t bin) override { counter.codeTerminatingBin(bin); }
  void alignRange() override { counter.alignRange(); }
  TEncBinCABAC* getCabacCoder() override { return &counter; }
  const TEncBinCABAC* getCabacCoderConst() const override { return &counter; }

  TEncBinCABACCounter counter;
};

// A rate-estimation writer over a counter of its own or over a forwarding coder.
template <typename Coder> struct PricingWriter
{
  Coder coder;
  TEncSbac sbac;

  explicit PricingWriter(TComSlice* slice)
  {
    sbac.init(&coder);
    sbac.initSliceContexts(slice);
    counter().setBinCountingEnabled(true);
  }
  TEncBinCABACCounter& counter();
};
template <> TEncBinCABACCounter& PricingWriter<TEncBinCABACCounter>::counter() { return coder; }
template <> TEncBinCABACCounter& PricingWriter<ForwardingCounter>::counter() { return coder.counter; }

void expectSamePricing(PricingWriter<TEncBinCABACCounter>& direct, PricingWriter<ForwardingCounter>& forwarded)
{
  EXPECT_EQ(direct.counter().getFracBits(), forwarded.counter().getFracBits());
  EXPECT_EQ(direct.counter().getNumBinsCoded(), forwarded.counter().getNumBinsCoded());
  for (int i = 0; i < TEncSbac::NUM_GOLOMB_RICE_STATISTICS; i++)
  {
    EXPECT_EQ(direct.sbac.getGolombRiceStatistic(i), forwarded.sbac.getGolombRiceStatistic(i)) << "statistic " << i;
  }
  for (int i = 0; i < NUM_CABAC_CONTEXTS_IN_USE; i++)
  {
    const ContextModel& a = direct.sbac.getContexts().at(uint32_t(i));
    const ContextModel& b = forwarded.sbac.getContexts().at(uint32_t(i));
    ASSERT_TRUE(a.getProb0() == b.getProb0() && a.getProb1() == b.getProb1() &&
                a.getUsageCount() == b.getUsageCount())
        << "context " << i;
  }
}

void roundTrip(const Options& o, uint32_t ctuSize, ChromaFormat format, uint32_t cuW, uint32_t cuH, uint8_t intraDir,
               std::mt19937& rng)
{
  SyntaxScene scene(ctuSize, format, o.intra ? I_SLICE : B_SLICE, [&](TComSPS& sps, TComPPS& pps) {
    pps.setSignDataHidingEnabledFlag(o.signHiding);
    pps.setUseTransformSkip(o.transformSkip);
    pps.setLog2MaxTransformSkipBlockSize(o.transformSkip ? 7 : 2);
    sps.setPersistentRiceAdaptationEnabledFlag(o.persistentRice);
    sps.setExtendedPrecisionProcessingFlag(o.extendedPrecision);
    sps.setCabacBypassAlignmentEnabledFlag(o.bypassAlignment);
    sps.setBitDepth(CHANNEL_TYPE_LUMA, o.extendedPrecision ? 12 : 8);
    sps.setBitDepth(CHANNEL_TYPE_CHROMA, o.extendedPrecision ? 12 : 8);
  });
  scene.setCu(cuW, cuH, o.intra ? MODE_INTRA : MODE_INTER);
  TComDataCU* cu = scene.cu;
  cu->setIntraDirSubParts(CHANNEL_TYPE_LUMA, intraDir, 0);
  cu->setIntraDirSubParts(CHANNEL_TYPE_CHROMA, intraDir, 0);
  TComTU tu(cu, 0, 0);
  const int numComponents = getNumberValidComponents(format);

  std::vector<std::vector<TCoeff>> written(static_cast<size_t>(numComponents));
  CabacWriter writer(scene.picture.slice());
  PricingWriter<TEncBinCABACCounter> direct(scene.picture.slice());
  PricingWriter<ForwardingCounter> forwarded(scene.picture.slice());
  uint32_t absSum = 0;
  int nonZeroNotTs = 0;
  for (int c = 0; c < numComponents; c++)
  {
    const ComponentID compID = ComponentID(c);
    const int w = int(tu.getRect(compID).width);
    const int h = int(tu.getRect(compID).height);
    cu->setTransformSkipSubParts(o.transformSkip ? 1 : 0, compID, 0);
    const int maxLog2 = o.extendedPrecision ? 18 : 15;
    written[size_t(c)] = makeLevels(rng, w, h, !o.transformSkip, maxLog2);
    if (o.signHiding)
    {
      CoefScanParams scan;
      getCoefScanParams(scan, tu, compID);
      applySignHidingParity(written[size_t(c)], scan, w, h);
    }
    writer.sbac.codeCoeffNxN(tu, written[size_t(c)].data(), compID, absSum, nonZeroNotTs);

    uint32_t directAbsSum = 0;
    uint32_t forwardedAbsSum = 0;
    int unused = 0;
    direct.sbac.codeCoeffNxN(tu, written[size_t(c)].data(), compID, directAbsSum, unused);
    forwarded.sbac.codeCoeffNxN(tu, written[size_t(c)].data(), compID, forwardedAbsSum, unused);
    EXPECT_EQ(directAbsSum, forwardedAbsSum);
    expectSamePricing(direct, forwarded);
  }
  const std::vector<uint8_t> bytes = writer.bytes();

  CabacReader reader(bytes, scene.picture.slice());
  int parsedNonZeroNotTs = 0;
  for (int c = 0; c < numComponents; c++)
  {
    const ComponentID compID = ComponentID(c);
    SCOPED_TRACE(testing::Message() << "component " << c);
    cu->setTransformSkipSubParts(0, compID, 0);  // the parser must read it back
    uint8_t codedGroup = 0;
    reader.sbac.parseCoeffNxN(tu, compID, &codedGroup, &parsedNonZeroNotTs);
    EXPECT_EQ(codedGroup, 1);
    EXPECT_EQ(cu->getTransformSkip(0, compID), o.transformSkip ? 1 : 0);
    const std::vector<TCoeff>& expected = written[size_t(c)];
    const TCoeff* parsed = cu->getCoeff(compID);
    for (size_t i = 0; i < expected.size(); i++)
    {
      ASSERT_EQ(parsed[i], expected[i]) << "at " << i;
    }
  }
  EXPECT_EQ(parsedNonZeroNotTs, nonZeroNotTs);
  reader.finish();
}

TEST(CoeffSyntaxRoundTrip, EveryTuShapeAndChannelUnderEachOption)
{
  const uint32_t sides[] = { 4, 8, 16, 32, 64, 128 };
  for (const Options& o : kOptions)
  {
    for (ChromaFormat format : { CHROMA_420, CHROMA_444 })
    {
      for (uint32_t w : sides)
      {
        for (uint32_t h : sides)
        {
          // A horizontal, vertical and diagonal scan for the small intra blocks.
          for (uint8_t dir : { uint8_t(VER_IDX), uint8_t(HOR_IDX), uint8_t(DIA_IDX) })
          {
            if (dir != DIA_IDX && (w > 8 || h > 8))
            {
              continue;
            }
            std::mt19937 rng(vextest::testSeed() + w * 131 + h * 7 + dir + format);
            SCOPED_TRACE(testing::Message() << o.name << " format " << format << " " << w << "x" << h << " dir "
                                            << int(dir) << " seed " << vextest::testSeed());
            roundTrip(o, 128, format, w, h, dir, rng);
            if (HasFatalFailure())
            {
              return;
            }
          }
        }
      }
    }
  }
}
}  // namespace

namespace
{
// The CTU record keeps the TU flags of the picture it last held: a flag the stream does
// not carry must read as 0, not as that stale value.
TEST(CoeffSyntaxRoundTrip, TuFlagsTheStreamLeavesOutReadAsZero)
{
  SyntaxScene scene(16, CHROMA_420, B_SLICE, [](TComSPS& sps, TComPPS& pps) {
    pps.setUseTransformSkip(false);
    pps.setCrossComponentPredictionEnabledFlag(false);
    sps.setRdpcmEnabledFlag(true, true);
  });
  scene.setCu(16, 16, MODE_INTER);
  TComDataCU* cu = scene.cu;
  TComTU tu(cu, 0, 0);
  std::vector<TCoeff> levels(256, 0);
  levels[0] = 4;
  levels[17] = -1;
  CabacWriter writer(scene.picture.slice());
  uint32_t absSum = 0;
  int nonZero = 0;
  writer.sbac.codeCoeffNxN(tu, levels.data(), COMPONENT_Y, absSum, nonZero);
  writer.sbac.codeCoeffNxN(tu, levels.data(), COMPONENT_Y, absSum, nonZero);

  cu->setTransformSkipSubParts(1, COMPONENT_Y, 0);
  cu->setExplicitRdpcmModeSubParts(2, COMPONENT_Y, 0);
  cu->setCrossComponentPredictionAlphaSubParts(4, COMPONENT_Cb, 0);
  CabacReader reader(writer.bytes(), scene.picture.slice());
  uint8_t coded = 0;
  int32_t count = 0;
  reader.sbac.parseCoeffNxN(tu, COMPONENT_Y, &coded, &count);
  EXPECT_EQ(cu->getTransformSkip(0, COMPONENT_Y), 0);
  EXPECT_EQ(cu->getExplicitRdpcmMode(COMPONENT_Y, 0), 0);
  EXPECT_EQ(count, 2);  // counted as transformed
  reader.sbac.parseCoeffNxN(tu, COMPONENT_Y, &coded, &count);
  EXPECT_EQ(cu->getCoeff(COMPONENT_Y)[17], -1);
  reader.sbac.parseCrossComponentWeight(tu, COMPONENT_Cb);
  EXPECT_EQ(cu->getCrossComponentPredictionAlpha(0, COMPONENT_Cb), 0);
  reader.finish();
}
}  // namespace
