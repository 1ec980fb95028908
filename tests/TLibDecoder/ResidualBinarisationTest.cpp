// Binarisation of the residual and filter syntax, bin by bin through the recording
// coder, each read back by the parser where the Part pairs them.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "TLibCommon/SaoCtuParams.h"
#include "TLibDecoder/ResidualSyntaxScene.h"
#include "common/TestSupport.h"

namespace
{
using vextest::CabacReader;
using vextest::CabacWriter;
using vextest::RecordingBinCoder;
using vextest::RecordingWriter;
using vextest::SyntaxScene;
using Bin = RecordingBinCoder::Bin;

// Flat number of context k of a set, counted over all sets. The recorder stores the same kind of
// index, so expected and recorded bins compare directly.
int ctxNumber(CabacContextSetId set, uint32_t k) { return int(CabacContextSetFirst[set] + k); }
Bin ctxBin(uint32_t value, CabacContextSetId set, uint32_t k) { return { 'C', value, ctxNumber(set, k) }; }

// Exposes the binarisation helpers of the writer and the parser.
struct TestEncSbac : TEncSbac
{
  using TEncSbac::xCodeCoeffRemainder;
  using TEncSbac::xCodeLastCoeffPosition;
};
struct TestDecSbac : TDecSbac
{
  using TDecSbac::parseCoeffRemainder;
};

// One 16 x 16 CTU unless configured otherwise. Tests that call a coding helper directly need it
// only for the slice that initialises the contexts.
SyntaxScene plainScene(SliceType type = I_SLICE, const vextest::CuTestPicture::Configure& configure = {})
{
  return SyntaxScene(16, CHROMA_420, type, configure);
}

TEST(ResidualBinarisation, SingleDcCoefficientCodesLastPrefixesOneGreater1FlagAndASign)
{
  SyntaxScene scene(16, CHROMA_420, I_SLICE, {});
  scene.setCu(16, 16, MODE_INTRA);
  scene.cu->setIntraDirSubParts(CHANNEL_TYPE_LUMA, DC_IDX, 0);
  TComTU tu(scene.cu, 0, 0);
  std::vector<TCoeff> levels(256, 0);
  // A lone level at DC puts the last position at (0, 0). Each prefix is then a single 0 without a
  // suffix, and no significance bin follows, because the last position already implies a non-zero
  // level.
  levels[0] = -1;
  RecordingWriter w(scene.picture.slice());
  uint32_t absSum = 0;
  int nonZero = 0;
  w.sbac.codeCoeffNxN(tu, levels.data(), COMPONENT_Y, absSum, nonZero);
  const std::vector<Bin> expected = {
    ctxBin(0, CTX_LAST_X, 6), ctxBin(0, CTX_LAST_Y, 6),  // 16-wide luma: offset 6
    ctxBin(0, CTX_GREATER1, 0),                          // context 0 for the last coefficient
    { 'B', 1, -1 },                                      // the sign
  };
  EXPECT_EQ(w.recorder.bins, expected);
  EXPECT_EQ(absSum, 1u);
  EXPECT_EQ(nonZero, 1);
}

TEST(ResidualBinarisation, LastPositionIn16x16UsesSharedPrefixContextsAndSuffixBits)
{
  SyntaxScene scene = plainScene();
  RecordingBinCoder recorder;
  TestEncSbac sbac;
  sbac.init(&recorder);
  sbac.initSliceContexts(scene.picture.slice());
  sbac.xCodeLastCoeffPosition(13, 6, 16, 16, COMPONENT_Y, SCAN_DIAG);
  // x = 13: group 7 of 7, seven 1s and no 0, contexts 6 + (i >> 1); suffix 13 - 12 in 2
  // bits. y = 6: group 5, five 1s and a 0; suffix 0 in 1 bit.
  std::vector<Bin> expected;
  // Seven 1s use contexts 6, 6, 7, 7, 8, 8, 9. Group 7 is the largest for a width of 16, so a
  // closing 0 would carry no information.
  for (uint32_t i = 0; i < 7; i++)
  {
    expected.push_back(ctxBin(1, CTX_LAST_X, 6 + (i >> 1)));
  }
  // Group 5 is not the largest, so its five 1s need the 0 that is added after the loop.
  for (uint32_t i = 0; i < 5; i++)
  {
    expected.push_back(ctxBin(1, CTX_LAST_Y, 6 + (i >> 1)));
  }
  expected.push_back(ctxBin(0, CTX_LAST_Y, 6 + (5 >> 1)));
  // Both suffixes come after both prefixes: the first two digits are the 01 of x, the last is the
  // 0 of y.
  for (char b : std::string("010"))
  {
    expected.push_back({ 'B', uint32_t(b - '0'), -1 });
  }
  EXPECT_EQ(recorder.bins, expected);

  // The vertical scan exchanges the axes; chroma uses row 1 with offset 0.
  recorder.clear();
  sbac.xCodeLastCoeffPosition(1, 0, 8, 8, COMPONENT_Cb, SCAN_VER);
  // Row 1 begins after the contexts of row 0, so the number of columns is its first index.
  const uint32_t chromaRow = CabacContextSetTable[CTX_LAST_X].columns;
  const std::vector<Bin> vertical = {
    ctxBin(0, CTX_LAST_X, chromaRow + 0),   // y = 0 coded as x
    ctxBin(1, CTX_LAST_Y, chromaRow + 0),   // x = 1 coded as y, shift 1
    ctxBin(0, CTX_LAST_Y, chromaRow + 0),
  };
  EXPECT_EQ(recorder.bins, vertical);
}

TEST(ResidualBinarisation, RemaindersAtRiceParametersZeroToFour)
{
  struct Case
  {
    uint32_t value, rice;
    const char* bins;
  };
  // Below threshold << rice the value is a run of value >> rice ones, a 0, and the low rice bits:
  // 23 at rice 2 is five ones, 0, then 11. From there on every further one in the prefix doubles
  // the range of the suffix: 32 at rice 3 leaves 32 - 24 = 8, one past the first range of 8, so
  // 11110 is followed by 0 in 4 bits.
  const Case cases[] = {
    { 5, 0, "111110" },   { 6, 0, "1111110" },        { 7, 0, "111111100" },  // threshold 6, escape
    { 9, 1, "111101" },   { 10, 1, "1111100" },                              // threshold 5
    { 23, 2, "11111011" }, { 24, 2, "111111000" },                           // threshold 6
    { 23, 3, "110111" },  { 24, 3, "1110000" },         { 32, 3, "111100000" },  // threshold 3
    { 47, 4, "1101111" }, { 48, 4, "11100000" },
  };
  SyntaxScene scene = plainScene();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.value << " at rice " << c.rice);
    RecordingBinCoder recorder;
    TestEncSbac sbac;
    sbac.init(&recorder);
    sbac.xCodeCoeffRemainder(c.value, c.rice, false, 15);
    EXPECT_EQ(recorder.bypassString(), c.bins);
  }
}

TEST(ResidualBinarisation, RemaindersRoundTripWithAndWithoutTheLimitedPrefix)
{
  SyntaxScene scene = plainScene();
  std::vector<uint32_t> values;
  // The dense run crosses the switch to the escape code, which for the rice parameters of the
  // previous test lies between 6 and 48.
  for (uint32_t v = 0; v < 300; v++)
  {
    values.push_back(v);
  }
  for (uint32_t v : { 1000u, 4095u, 32767u, 32768u, 65535u, 262143u })
  {
    values.push_back(v);
  }
  for (bool limited : { false, true })
  {
    const int maxLog2 = limited ? 18 : 15;
    // Writer and reader must visit the same cases in the same order, because the stream holds
    // nothing but the bins. Sharing one loop keeps the two passes in step.
    auto forEachCase = [&](const std::function<void(uint32_t rice, uint32_t value)>& f) {
      for (uint32_t rice = 0; rice <= 9; rice++)
      {
        for (uint32_t v : values)
        {
          // Values above the dynamic range are left out: at 15 bits 32768 is still coded and 65535
          // is not, while 18 bits admit the whole list.
          if (v <= (1u << maxLog2))
          {
            f(rice, v);
          }
        }
      }
    };
    vextest::BasicCabacWriter<TestEncSbac> writer(scene.picture.slice());
    forEachCase([&](uint32_t rice, uint32_t v) { writer.sbac.xCodeCoeffRemainder(v, rice, limited, maxLog2); });
    // bytes() codes the sentinel and ends the segment, so it may be called only once, after the
    // last remainder is written.
    vextest::BasicCabacReader<TestDecSbac> reader(writer.bytes(), scene.picture.slice());
    forEachCase([&](uint32_t rice, uint32_t v) {
      uint32_t parsed = 0;
      reader.sbac.parseCoeffRemainder(parsed, rice, limited, maxLog2);
      ASSERT_EQ(parsed, v) << "rice " << rice << (limited ? " limited" : "");
    });
    reader.finish();
  }
}

TEST(ResidualBinarisation, RemainderBeyondTheDynamicRangeIsADecodingError)
{
  SyntaxScene scene = plainScene();
  // Bypass bins of a prefix of 31 ones: no 15-bit level needs it.
  CabacWriter writer(scene.picture.slice());
  writer.binCoder.codeBypassBins(0x7FFFFFFFu, 31);
  // Zeros after the run of ones give the parser defined bins to read if it goes on past the
  // prefix.
  writer.binCoder.codeBypassBins(0, 32);
  vextest::BasicCabacReader<TestDecSbac> reader(writer.bytes(), scene.picture.slice());
  TestDecSbac& decoder = reader.sbac;
  // Starts at a value other than 0, so the final check shows that the parser itself cleared the
  // result. There is no finish() here, since that expects a stream without a decoding error.
  uint32_t parsed = 7;
  decoder.parseCoeffRemainder(parsed, 0, false, 15);
  EXPECT_TRUE(decoder.hasDecodingError());
  EXPECT_STREQ(decoder.getDecodingError(), "coefficient level beyond the dynamic range");
  EXPECT_EQ(parsed, 0u);
}

// Sign hiding drops one sign bin in a group whose significant positions span at least
// 4 scan positions, never in a TU with a side of 2.
TEST(ResidualBinarisation, SignHidingDropsOneSignPerQualifyingGroup)
{
  struct Case
  {
    uint32_t w, h;
    int lastScanPos;  // second significant coefficient, with one at scan position 0
    uint32_t signBins;
  };
  // Positions 0 and 4 span 4, so one of the two signs is dropped; positions 0 and 3 span only 3
  // and keep both.
  const Case cases[] = { { 4, 4, 4, 1 }, { 4, 4, 3, 2 }, { 8, 8, 4, 1 }, { 2, 8, 3, 2 } };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " last " << c.lastScanPos);
    // 4:2:0 chroma of a 4 x 16 CU is 2 x 8.
    const bool chromaCase = c.w == 2;
    SyntaxScene scene(16, CHROMA_420, B_SLICE, [](TComSPS&, TComPPS& pps) { pps.setSignDataHidingEnabledFlag(true); });
    scene.setCu(chromaCase ? 4 : c.w, chromaCase ? 16 : c.h, MODE_INTER);
    TComTU tu(scene.cu, 0, 0);
    const ComponentID comp = chromaCase ? COMPONENT_Cb : COMPONENT_Y;
    CoefScanParams scan;
    getCoefScanParams(scan, tu, comp);
    std::vector<TCoeff> levels(c.w * c.h, 0);
    // scan.scan turns a scan position into an index of the level array. Taking it from the same TU
    // makes the span hold in the order that the coder uses.
    levels[scan.scan[0]] = 1;
    // Both magnitudes are 1, so no remainder bins mix with the signs counted below.
    levels[scan.scan[c.lastScanPos]] = -1;
    RecordingWriter w(scene.picture.slice());
    uint32_t absSum = 0;
    int nonZero = 0;
    w.sbac.codeCoeffNxN(tu, levels.data(), comp, absSum, nonZero);
    // The bypass bins are the signs only: the last bypass bins of the TU.
    EXPECT_EQ(w.recorder.bypassString().size(), c.signBins);
  }
}

TEST(ResidualBinarisation, ZeroOutSkipsTheGroupFlagsBeyond32OfA64x64Tu)
{
  for (bool transformSkip : { false, true })
  {
    SCOPED_TRACE(transformSkip ? "transform skip" : "transformed");
    // Transform skip has to be allowed up to log2 size 6 here, or the 64 x 64 TU could not use it.
    SyntaxScene scene(64, CHROMA_420, B_SLICE, [&](TComSPS&, TComPPS& pps) {
      pps.setUseTransformSkip(transformSkip);
      pps.setLog2MaxTransformSkipBlockSize(6);
    });
    scene.setCu(64, 64, MODE_INTER);
    scene.cu->setTransformSkipSubParts(transformSkip ? 1 : 0, COMPONENT_Y, 0);
    TComTU tu(scene.cu, 0, 0);
    std::vector<TCoeff> levels(64 * 64, 0);
    levels[0] = 3;
    levels[31 * 64 + 31] = 1;  // last position: group (7, 7), diagonal 14 of the group grid
    RecordingWriter w(scene.picture.slice());
    uint32_t absSum = 0;
    int nonZero = 0;
    w.sbac.codeCoeffNxN(tu, levels.data(), COMPONENT_Y, absSum, nonZero);
    int groupFlags = 0;
    for (const Bin& b : w.recorder.contextBins())
    {
      // Counts the bins that used one of the two group-flag contexts. Group 0 and the group of the
      // last position add none, because their flags are inferred.
      groupFlags += b.context >= ctxNumber(CTX_SIG_GROUP, 0) && b.context < ctxNumber(CTX_SIG_GROUP, 2) ? 1 : 0;
    }
    // Groups scanned before (7, 7): the 105 on diagonals 0..13 and the 7 below-left of
    // it on diagonal 14, less group 0; without transform skip only the 63 - 1 of the
    // top-left 8 x 8 groups.
    EXPECT_EQ(groupFlags, transformSkip ? 111 : 62);

    // The recorder yields no bytes, so the TU is coded a second time with the arithmetic coder for
    // the parser.
    CabacWriter writer(scene.picture.slice());
    writer.sbac.codeCoeffNxN(tu, levels.data(), COMPONENT_Y, absSum, nonZero);
    CabacReader reader(writer.bytes(), scene.picture.slice());
    uint8_t coded = 0;
    int count = 0;
    reader.sbac.parseCoeffNxN(tu, COMPONENT_Y, &coded, &count);
    // The parser fills the coefficient buffer of the CU, while the levels written came from a
    // separate vector. A match can therefore only come from the stream.
    EXPECT_EQ(scene.cu->getCoeff(COMPONENT_Y)[31 * 64 + 31], 1);
    EXPECT_EQ(scene.cu->getCoeff(COMPONENT_Y)[0], 3);
    reader.finish();
  }
}

TEST(ResidualBinarisation, DeltaQpMagnitudeAndSign)
{
  struct Case
  {
    int qp, predicted;
    std::vector<uint32_t> contextBins;
    const char* bypass;
  };
  // The magnitude is coded as ones with a closing 0 in context bins, then one bypass sign, 1 for
  // negative: 27 from 30 is -3, so 1, 1, 1, 0 and sign 1. A difference of 0 has no sign.
  const Case cases[] = {
    { 30, 30, { 0 }, "" },
    { 31, 30, { 1, 0 }, "0" },
    { 27, 30, { 1, 1, 1, 0 }, "1" },
    { 34, 30, { 1, 1, 1, 1, 0 }, "0" },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.qp << " from " << c.predicted);
    SyntaxScene scene = plainScene(I_SLICE);
    scene.setCu(16, 16, MODE_INTRA);
    scene.cu->setQpPredictionReference(c.predicted);
    scene.cu->fillQPInRect(c.qp, 0, 16, 16);
    // The expected bins hold only for this prediction, so the case stops if the CU predicts
    // another QP.
    ASSERT_EQ(scene.cu->getPredictedQP(0), c.predicted);
    RecordingWriter w(scene.picture.slice());
    w.sbac.codeDeltaQp(scene.cu, 0);
    std::vector<uint32_t> values;
    for (const Bin& b : w.recorder.contextBins())
    {
      values.push_back(b.value);
    }
    EXPECT_EQ(values, c.contextBins);
    EXPECT_EQ(w.recorder.bypassString(), c.bypass);

    CabacWriter writer(scene.picture.slice());
    writer.sbac.codeDeltaQp(scene.cu, 0);
    // Overwrites the QP that the writer used, so that the checks below see what the parser stored.
    scene.cu->fillQPInRect(0, 0, 16, 16);
    CabacReader reader(writer.bytes(), scene.picture.slice());
    reader.sbac.parseDeltaQp(scene.cu, 0);
    EXPECT_EQ(scene.cu->getQP(0), c.qp);
    EXPECT_EQ(scene.cu->getCodedQP(), c.qp);
    reader.finish();
  }
}

// ---- SAO ----

SaoComponentParams saoNew(int type, int bandPosition, std::initializer_list<int> offsets)
{
  SaoComponentParams p;
  p.modeIdc = SAO_MODE_NEW;
  p.typeIdc = type;
  p.typeAuxInfo = type == SAO_TYPE_START_BO ? bandPosition : 0;
  int i = 0;
  for (int v : offsets)
  {
    // Band offsets fill consecutive slots from the band position and wrap around: with 32 classes,
    // position 30 uses slots 30, 31, 0 and 1. Edge offsets go through a slot mapping, since they
    // do not fill consecutive entries.
    const int slot = type == SAO_TYPE_START_BO ? (bandPosition + i) % MAX_NUM_SAO_CLASSES : saoEdgeOffsetSlot(i);
    p.offset[slot] = v;
    i++;
  }
  return p;
}

TEST(SaoSyntax, MergesCodeOnlyTheirFlags)
{
  SyntaxScene scene = plainScene();
  const bool enabled[3] = { true, true, true };
  SaoCtuParams params;
  for (SaoComponentParams& p : params.params)
  {
    p.modeIdc = SAO_MODE_MERGE;
    p.typeIdc = SAO_MERGE_LEFT;
  }
  RecordingWriter left(scene.picture.slice());
  // With both neighbours available, a left merge is one bin of 1. No offsets follow, as a merged
  // CTU takes them from its neighbour.
  left.sbac.codeSaoCtuParams(params, 8, 8, enabled, true, true, false);
  EXPECT_EQ(left.recorder.bins, std::vector<Bin>({ ctxBin(1, CTX_SAO_MERGE, 0) }));
  for (SaoComponentParams& p : params.params)
  {
    p.typeIdc = SAO_MERGE_ABOVE;
  }
  RecordingWriter above(scene.picture.slice());
  // The left neighbour is still available, so a 0 must first decline it before the 1 selects the
  // one above.
  above.sbac.codeSaoCtuParams(params, 8, 8, enabled, true, true, false);
  EXPECT_EQ(above.recorder.bins, std::vector<Bin>({ ctxBin(0, CTX_SAO_MERGE, 0), ctxBin(1, CTX_SAO_MERGE, 0) }));
}

TEST(SaoSyntax, OffsetMagnitudesBandPositionsAndEdgeClasses)
{
  SyntaxScene scene = plainScene();
  struct Case
  {
    const char* name;
    SaoComponentParams params;
    ComponentID comp;
    int bitDepth;
    const char* bypass;
  };
  const Case cases[] = {
    // Band: type bin 0, magnitudes 7 (no terminating 0 at the 8-bit maximum), 6, 0, 1;
    // signs of the non-zero ones; band position 30 in 5 bits.
    { "band 8-bit", saoNew(SAO_TYPE_START_BO, 30, { 7, -6, 0, 1 }), COMPONENT_Y, 8,
      "0" "1111111" "1111110" "0" "10" "010" "11110" },
    // 10-bit: a magnitude of 8 is below the maximum 31 and ends with a 0.
    { "band 10-bit", saoNew(SAO_TYPE_START_BO, 0, { 8, 0, 0, 0 }), COMPONENT_Y, 10,
      "0" "111111110" "0" "0" "0" "0" "00000" },
    // Edge class 2: type bin 1, magnitudes of entries 0, 1, 3, 4, then the class.
    { "edge", saoNew(SAO_TYPE_START_EO + 2, 0, { 1, 0, -2, -7 }), COMPONENT_Cb, 8,
      "1" "10" "0" "110" "1111111" "10" },
    // Cr codes its magnitudes only.
    { "edge Cr", saoNew(SAO_TYPE_START_EO + 2, 0, { 1, 0, -2, 0 }), COMPONENT_Cr, 8, "10" "0" "110" "0" },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    RecordingWriter w(scene.picture.slice());
    w.sbac.codeSaoComponentOffsets(c.comp, c.params, true, c.bitDepth);
    // Compares bypass bins only; bins coded with a context do not appear in the strings.
    EXPECT_EQ(w.recorder.bypassString(), c.bypass);
  }
}

TEST(SaoSyntax, RandomCtuParametersRoundTrip)
{
  std::mt19937 rng(vextest::testSeed());
  SyntaxScene scene = plainScene();
  for (int iter = 0; iter < 200; iter++)
  {
    SCOPED_TRACE(iter);
    const int bitDepths[2] = { 8 + int(rng() % 3), 8 + int(rng() % 3) };
    const bool enabled[3] = { rng() % 4 != 0, rng() % 4 != 0, false };
    // The two chroma components share one enable flag, so Cr repeats the entry of Cb and the third
    // value of the drawn array is not used.
    const bool enabledAll[3] = { enabled[0], enabled[1], enabled[1] };
    const bool leftAvail = rng() & 1;
    const bool aboveAvail = rng() & 1;
    SaoCtuParams params;
    const int merge = int(rng() % 4);
    // A merge with a neighbour that is not available cannot be signalled, so such draws fall
    // through to explicit parameters, as do 0 and 3.
    if ((merge == 1 && leftAvail) || (merge == 2 && aboveAvail))
    {
      // The writer reads the merge from the luma record, whatever the slice enables.
      for (int c = 0; c < 3; c++)
      {
        params.params[c].modeIdc = SAO_MODE_MERGE;
        params.params[c].typeIdc = merge == 1 ? SAO_MERGE_LEFT : SAO_MERGE_ABOVE;
      }
    }
    else
    {
      for (int c = 0; c < 3; c++)
      {
        // Only luma and Cb may be switched off at random. Cr has no mode of its own in the syntax
        // and has to follow Cb.
        if (!enabledAll[c] || (c < 2 && rng() % 4 == 0))
        {
          params.params[c].modeIdc = SAO_MODE_OFF;
          continue;
        }
        if (c == 2 && params.params[1].modeIdc != SAO_MODE_NEW)
        {
          params.params[2] = params.params[1];
          continue;
        }
        const int maxMag = int(maxSaoOffsetMagnitude(bitDepths[c == 0 ? 0 : 1]));
        auto mag = [&]() { return int(rng() % uint32_t(maxMag + 1)); };
        // Cr also takes its type from Cb; luma and Cb draw from the four edge classes and the band
        // type.
        int type = c == 2 ? params.params[1].typeIdc : int(rng() % 5);
        if (c == 2 && type != SAO_TYPE_START_BO)
        {
          type = params.params[1].typeIdc;
        }
        if (type == SAO_TYPE_START_BO)
        {
          auto sgn = [&]() { return (rng() & 1) ? -1 : 1; };
          // Band offsets may have either sign, because a sign bin is written for each one that is
          // not zero.
          params.params[c] = saoNew(type, int(rng() % 32), { sgn() * mag(), sgn() * mag(), sgn() * mag(), sgn() * mag() });
        }
        else
        {
          // Edge offsets carry no sign bins: the first two are read back as positive and the last
          // two as negative, so other signs would not survive the round trip.
          params.params[c] = saoNew(type, 0, { mag(), mag(), -mag(), -mag() });
        }
      }
    }
    CabacWriter writer(scene.picture.slice());
    writer.sbac.codeSaoCtuParams(params, bitDepths[0], bitDepths[1], enabledAll, leftAvail, aboveAvail, false);
    CabacReader reader(writer.bytes(), scene.picture.slice());
    SaoCtuParams parsed;
    reader.sbac.parseSaoBlkParam(parsed, enabledAll, leftAvail, aboveAvail, bitDepths);
    for (int c = 0; c < 3; c++)
    {
      const SaoComponentParams& e = params.params[c];
      const SaoComponentParams& p = parsed.params[c];
      // A component that the slice disables must come back as off, even when the CTU merges.
      ASSERT_EQ(p.modeIdc, enabledAll[c] ? e.modeIdc : SAO_MODE_OFF) << c;
      if (p.modeIdc == SAO_MODE_OFF)
      {
        continue;
      }
      ASSERT_EQ(p.typeIdc, e.typeIdc) << c;
      // For a merge only mode and direction can be compared, since the record written here holds
      // no offsets.
      if (e.modeIdc == SAO_MODE_NEW)
      {
        ASSERT_EQ(p.typeAuxInfo, e.typeAuxInfo) << c;
        // Checks every slot, not just the four coded ones, so an offset stored in a wrong class is
        // noticed.
        for (int k = 0; k < MAX_NUM_SAO_CLASSES; k++)
        {
          ASSERT_EQ(p.offset[k], e.offset[k]) << c << " slot " << k;
        }
      }
    }
    reader.finish();
  }
}

// ---- CNN loop-filter CTU flags ----

TEST(CnnLoopFilterFlags, ContextCountsSetNeighboursAndReachesTheSaoContexts)
{
  // 2 x 2 CTUs; CTU 3 has CTU 2 on its left and CTU 1 above.
  SyntaxScene scene(16, CHROMA_420, B_SLICE, {}, 32, 32);
  // Three flags for each of the four CTUs, at index 3 * CTU + component.
  uint8_t flags[4 * 3] = {};
  flags[3 * 2 + 0] = 1;  // left, luma
  flags[3 * 1 + 0] = 1;  // above, luma
  flags[3 * 1 + 1] = 1;  // above, Cb
  flags[3 * 3 + 0] = 1;
  flags[3 * 3 + 1] = 0;
  TComDataCU* ctu = scene.picture.ctu(3);
  RecordingWriter w(scene.picture.slice());
  for (ComponentID c : { COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr })
  {
    w.sbac.codeCabacOnlyPartFlag(c, flags, ctu);
  }
  // Luma: both neighbours set, context 306 (the SAO type context); Cb: one, 305; Cr none.
  const std::vector<Bin> expected = { { 'C', 1, 306 }, { 'C', 0, 305 } };
  // The context is a base plus the number of set neighbours: Cb with one gives 305 and luma with
  // two gives 306, so the base is 304. The third value lies in the SAO type set, and both syntax
  // elements adapt the same state.
  EXPECT_EQ(w.recorder.bins, expected);
  EXPECT_EQ(ctxNumber(CTX_SAO_TYPE, 0), 306);

  CabacWriter writer(scene.picture.slice());
  writer.sbac.codeCabacOnlyPartFlag(COMPONENT_Y, flags, ctu);
  writer.sbac.codeCabacOnlyPartFlag(COMPONENT_Cb, flags, ctu);
  uint8_t parsed[4 * 3];
  std::copy(flags, flags + 12, parsed);
  // The parser needs the flags of the neighbours to choose its contexts, so those are copied. The
  // entries of CTU 3 become 7, which no flag can be, to expose one that is left unwritten.
  parsed[9] = parsed[10] = parsed[11] = 7;
  CabacReader reader(writer.bytes(), scene.picture.slice());
  reader.sbac.parseCnnLoopFilterCtuFlags(parsed, ctu);
  EXPECT_EQ(parsed[9], 1);
  EXPECT_EQ(parsed[10], 0);
  EXPECT_EQ(parsed[11], 0);  // Cr copies Cb
  reader.finish();
}
}  // namespace
