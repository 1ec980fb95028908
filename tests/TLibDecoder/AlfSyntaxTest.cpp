// ALF parameter syntax: the value codes bin by bin, and whole picture parameters written
// by TEncEntropy and read back by TDecEntropy, with CU-control flags; out-of-table values
// in a stream are refused.

#include <gtest/gtest.h>

#include <random>

#include "TLibCommon/AlfPictureParams.h"
#include "TLibCommon/TComAdaptiveLoopFilter.h"
#include "TLibDecoder/ResidualSyntaxScene.h"
#include "TLibDecoder/TDecEntropy.h"
#include "TLibEncoder/TEncEntropy.h"
#include "common/TestSupport.h"

namespace
{
using vextest::CabacReader;
using vextest::CabacWriter;
using vextest::RecordingWriter;
using vextest::SyntaxScene;

// Both sides of a round trip are given this same depth limit, and randomParams draws
// cu_control_depth below it, from 0 to 3.
const uint32_t kMaxCuDepth = 4;  // 64x64 CTUs

// Records of a 128 x 64 picture of 64x64 CTUs.
struct AlfRecords
{
  TComAdaptiveLoopFilter alf;
  AlfPictureParams written;
  AlfPictureParams parsed;

  // Both records are allocated from the same filter object, so they have the same sizes. This has
  // to come before randomParams, which reads num_ctus and num_coeff_chroma without setting them.
  AlfRecords()
  {
    alf.create(128, 64, CHROMA_420, 64, 64, int(kMaxCuDepth), 8, 8);
    alf.allocateAlfParams(&written);
    alf.allocateAlfParams(&parsed);
  }
  ~AlfRecords()
  {
    TComAdaptiveLoopFilter::releaseAlfParams(&written);
    TComAdaptiveLoopFilter::releaseAlfParams(&parsed);
    alf.destroy();
  }
};

TEST(AlfValueCodes, BinsOfTheValueCodes)
{
  SyntaxScene scene(16, CHROMA_420, B_SLICE, {});
  struct Case
  {
    const char* name;
    std::function<void(TEncSbac&)> code;
    const char* bins;
  };
  // Truncated codes of 25 values: 32 - 25 = 7, so values 0 to 6 take 4 bins and the others are
  // written as value + 7 in 5 bins. Unsigned 3 is three ones and a closing 0, and signed -2 gives
  // the same bins. The ranged code writes the distance from the lower bound, 9 - 5 = 4, as 0100;
  // its depth is set first because the bin count goes with it.
  const Case cases[] = {
    { "truncated 7 of 25: 14 in 5 bins", [](TEncSbac& s) { s.codeAlfTruncatedValue(7, 25); }, "01110" },
    { "truncated 6 of 25: 4 bins", [](TEncSbac& s) { s.codeAlfTruncatedValue(6, 25); }, "0110" },
    { "unsigned 3", [](TEncSbac& s) { s.codeAlfUnsignedValue(3); }, "1110" },
    { "signed -2", [](TEncSbac& s) { s.codeAlfSignedValue(-2); }, "1110" },
    { "signed 0", [](TEncSbac& s) { s.codeAlfSignedValue(0); }, "0" },
    { "golomb 2", [](TEncSbac& s) { s.codeAlfGolombValue(2); }, "101" },
    { "ranged 9 from 5 at depth 1: 4 bins", [](TEncSbac& s) { s.setAlfCtrlDepth(1); s.codeAlfRangedValue(9, 5); },
      "0100" },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // A new writer for every case, so neither recorded bins nor the control depth set by one case
    // reaches the next.
    RecordingWriter w(scene.picture.slice());
    c.code(w.sbac);
    EXPECT_EQ(w.recorder.bypassString(), c.bins);
  }
}

TEST(AlfValueCodes, GolombCoefficientsAndPatternCodes)
{
  SyntaxScene scene(16, CHROMA_420, B_SLICE, {});
  RecordingWriter w(scene.picture.slice());
  TEncEntropy entropy;
  entropy.setEntropyCoder(&w.sbac);
  entropy.encodeAlfGolombCoeff(0, 2);  // 0, two suffix bits, no sign
  EXPECT_EQ(w.recorder.bypassString(), "000");
  // The recorder keeps adding to its string, so it is cleared before each code that is compared on
  // its own.
  w.recorder.clear();
  entropy.encodeAlfGolombCoeff(-9, 2);  // 9 >> 2 = 2 ones, 0, bits of 1 lsb first, sign 0
  EXPECT_EQ(w.recorder.bypassString(), "110" "10" "0");
  // Prefix of two ones, the closing 0, two suffix bits and the sign make 6 bins for 9. For 0 only
  // the closing 0 and the suffix remain, since zero has no sign: 3 bins.
  EXPECT_EQ(TEncEntropy::alfGolombLength(9, 2), 2 + 2 + 2);
  EXPECT_EQ(TEncEntropy::alfGolombLength(0, 2), 3);

  AlfRecords records;
  AlfPictureParams& p = records.written;
  // With a single filter there is no class-to-filter map to send, which is why the expected
  // strings go straight from the shape code to the pattern code.
  p.num_filters = 1;
  p.filter_shape = 1;
  struct Pattern
  {
    int predicted;  // classes with a fixed-filter predictor
    const char* bins;
  };
  // Filter count 1 (truncated of 25: 4 bins), shape code 1, then the pattern: all 0 is
  // code 1 and nothing more; a mix is code 2 and 25 flags; all with one set is code 0.
  const Pattern patterns[] = { { 0, "0000" "10" "100" }, { 25, "0000" "10" "0" } };
  for (const Pattern& pat : patterns)
  {
    for (int c = 0; c < ALF_NUM_CLASSES; c++)
    {
      // Index 0 means no predictor and 1 the first fixed filter, so a count of 0 clears all
      // classes and 25 sets them all.
      p.fixed_filter_idx[c] = int8_t(c < pat.predicted ? 1 : 0);
    }
    // With one fixed filter to choose from, the choice itself takes no bins: the string for 25
    // predicted classes ends with the pattern code.
    p.num_fixed_filters = 1;
    w.recorder.clear();
    entropy.encodeAlfClassMerge(&p);
    EXPECT_EQ(w.recorder.bypassString(), pat.bins) << pat.predicted;
  }
  // The loop left all 25 classes predicted; clearing one gives the mixed pattern, 24 against 1.
  // The encoder works the pattern out from the indices and stores it in iPredPattern.
  p.fixed_filter_idx[3] = 0;
  w.recorder.clear();
  entropy.encodeAlfClassMerge(&p);
  EXPECT_EQ(p.iPredPattern, 2);
  EXPECT_EQ(w.recorder.bypassString().size(), 4u + 2u + 3u + 25u);  // code 2 is 101
}

// A random record the encoder could decide.
void randomParams(std::mt19937& rng, AlfPictureParams& p, SliceType sliceType)
{
  // True about once in oneIn draws.
  auto coin = [&](int oneIn) { return rng() % uint32_t(oneIn) == 0; };
  p.alf_flag = coin(6) ? 0 : 1;
  p.temproalPredFlag = sliceType != I_SLICE && coin(4);
  p.prev_idx = int(rng() % 6);
  p.filter_shape = int(rng() % 3);
  // The coefficient count follows from the shape and must agree with it, because expectSameParams
  // compares it with the count the parser arrives at.
  p.num_coeff = TComAdaptiveLoopFilter::s_shapeNumCoeff[p.filter_shape];
  p.num_filters = 1 + int(rng() % 25);
  p.filters_per_group = p.num_filters;
  p.filters_per_group_diff = p.num_filters;
  for (int c = 0; c < ALF_NUM_CLASSES; c++)
  {
    p.class_filter_idx[c] = p.num_filters > 1 ? int(rng() % uint32_t(p.num_filters)) : 0;
  }
  // The three counts reach different syntax: 0 gives no prediction, 1 a predictor without a
  // choice, 16 a predictor index to send.
  p.num_fixed_filters = uint8_t(coin(5) ? 0 : (coin(3) ? 1 : 16));
  // 0 predicts no class, 1 predicts every class and 2 tosses a coin per class, so that all three
  // pattern codes come up. With no fixed filters the indices stay 0 in any mode.
  const int mode = int(rng() % 3);
  for (int c = 0; c < ALF_NUM_CLASSES; c++)
  {
    const bool predicted = mode == 1 || (mode == 2 && (rng() & 1));
    p.fixed_filter_idx[c] = int8_t(predicted && p.num_fixed_filters > 0 ? 1 + int(rng() % p.num_fixed_filters) : 0);
  }
  p.zero_filters_flag = p.num_filters > 1 && coin(3);
  // The condition covers both terms before the question mark: with the zero-filter flag set or a
  // single filter, the value has to be 0, as the comparison expects the parser to end up with the
  // same value.
  p.pred_from_previous = p.zero_filters_flag || p.num_filters == 1 ? 0 : int(rng() & 1);
  const int spread = coin(3) ? 600 : 40;  // large coefficients raise the Golomb orders
  for (int i = 0; i < p.num_filters; i++)
  {
    // Without the zero-filter flag every filter is coded; with it each one is left out about half
    // the time and its coefficients are set to 0.
    p.filter_coded[i] = !p.zero_filters_flag || (rng() & 1);
    // The last coefficient is neither drawn nor compared, as it is not part of the syntax: a
    // filter of 7 coefficients sends 6.
    for (int j = 0; j < p.num_coeff - 1; j++)
    {
      // Values lie in -spread to spread: for 40, a remainder of 0 to 80 less 40.
      p.coeff_coded[i][j] = p.filter_coded[i] ? int(rng() % uint32_t(2 * spread + 1)) - spread : 0;
    }
  }
  p.chroma_idc = int(rng() % 4);
  for (int j = 0; j < p.num_coeff_chroma - 1; j++)
  {
    p.coeff_chroma[j] = int(rng() % 201) - 100;
  }
  p.cu_control_flag = coin(2) ? 1 : 0;
  p.cu_control_depth = int(rng() % kMaxCuDepth);
  // Each depth level splits a block in four, so two CTUs at depth 3 have at most 2 << 6 = 128
  // flags. The count drawn next lies between one flag per CTU and this limit, here 2 to 128; at
  // depth 0 both ends are 2.
  const int maxFlags = p.num_ctus << (2 * p.cu_control_depth);
  p.num_cu_flags = p.num_ctus + int(rng() % uint32_t(maxFlags - p.num_ctus + 1));
  for (int i = 0; i < p.num_cu_flags; i++)
  {
    p.cu_flags[i] = rng() & 1;
  }
}

// Compares just the fields that the written record's flags bring into the stream; the others may
// differ. ASSERT leaves only this function, so the caller has to check HasFatalFailure itself.
void expectSameParams(const AlfPictureParams& w, const AlfPictureParams& r)
{
  ASSERT_EQ(r.alf_flag, w.alf_flag);
  if (!w.alf_flag)
  {
    return;
  }
  ASSERT_EQ(r.temproalPredFlag, w.temproalPredFlag);
  // With temporal prediction the store index stands in for the whole luma filter set, so none of
  // the filter fields is compared.
  if (w.temproalPredFlag)
  {
    EXPECT_EQ(r.prev_idx, w.prev_idx);
  }
  else
  {
    ASSERT_EQ(r.num_filters, w.num_filters);
    ASSERT_EQ(r.filter_shape, w.filter_shape);
    EXPECT_EQ(r.num_coeff, w.num_coeff);
    for (int c = 0; c < ALF_NUM_CLASSES; c++)
    {
      EXPECT_EQ(r.class_filter_idx[c], w.class_filter_idx[c]) << c;
      EXPECT_EQ(r.fixed_filter_idx[c], w.num_fixed_filters ? w.fixed_filter_idx[c] : 0) << c;
    }
    ASSERT_EQ(r.zero_filters_flag, w.zero_filters_flag);
    EXPECT_EQ(r.pred_from_previous, w.pred_from_previous);
    for (int i = 0; i < w.num_filters; i++)
    {
      ASSERT_EQ(r.filter_coded[i], w.filter_coded[i]) << i;
      // The filter_coded test is part of the loop condition, so a filter that was left out is
      // skipped without looking at its coefficients.
      for (int j = 0; w.filter_coded[i] && j < w.num_coeff - 1; j++)
      {
        ASSERT_EQ(r.coeff_coded[i][j], w.coeff_coded[i][j]) << i << "," << j;
      }
    }
  }
  ASSERT_EQ(r.chroma_idc, w.chroma_idc);
  // chroma_idc is compared in both cases, but the chroma coefficients only when the picture does
  // not take its filters from the store.
  if (!w.temproalPredFlag && w.chroma_idc)
  {
    for (int j = 0; j < w.num_coeff_chroma - 1; j++)
    {
      EXPECT_EQ(r.coeff_chroma[j], w.coeff_chroma[j]) << j;
    }
  }
  ASSERT_EQ(r.cu_control_flag, w.cu_control_flag);
  if (w.cu_control_flag)
  {
    ASSERT_EQ(r.cu_control_depth, w.cu_control_depth);
    ASSERT_EQ(r.num_cu_flags, w.num_cu_flags);
    for (int i = 0; i < w.num_cu_flags; i++)
    {
      ASSERT_EQ(r.cu_flags[i], w.cu_flags[i]) << i;
    }
  }
}

TEST(AlfPictureParamsSyntax, RandomParametersRoundTripWithCuControlFlags)
{
  std::mt19937 rng(vextest::testSeed());
  for (int iter = 0; iter < 150; iter++)
  {
    SCOPED_TRACE(testing::Message() << "iteration " << iter << " seed " << vextest::testSeed());
    const SliceType sliceType = iter % 3 == 0 ? I_SLICE : B_SLICE;
    SyntaxScene scene(16, CHROMA_420, sliceType, {});
    AlfRecords records;
    randomParams(rng, records.written, sliceType);
    // The count of fixed filters is not coded: both sides hold the same.
    records.parsed.num_fixed_filters = records.written.num_fixed_filters;
    CabacWriter writer(scene.picture.slice());
    // The writer is told the control flag and depth before any syntax is written. The reader gets
    // no such calls.
    writer.sbac.setAlfCtrl(records.written.cu_control_flag);
    writer.sbac.setAlfCtrlDepth(records.written.cu_control_depth);
    TEncEntropy encoder;
    encoder.setEntropyCoder(&writer.sbac);
    encoder.encodeAlfPictureParams(&records.written, kMaxCuDepth, scene.picture.slice());
    // The CU flags need a call of their own on the writing side, while decodeAlfPictureParams
    // reads them along with the parameters.
    if (records.written.alf_flag && records.written.cu_control_flag)
    {
      encoder.encodeAlfCtrlFlags(&records.written);
    }
    // The chosen orders (of the last coded set: every shape has two groups at least)
    // never fall and rise by at most one a group.
    const int* orders = records.written.golomb_order;
    EXPECT_GE(orders[0] - records.written.golomb_order_start, 0);
    EXPECT_LE(orders[0] - records.written.golomb_order_start, 1);
    EXPECT_GE(orders[1] - orders[0], 0);
    EXPECT_LE(orders[1] - orders[0], 1);

    CabacReader reader(writer.bytes(), scene.picture.slice());
    TDecEntropy decoder;
    decoder.setEntropyDecoder(&reader.sbac);
    decoder.decodeAlfPictureParams(&records.parsed, kMaxCuDepth, scene.picture.slice());
    EXPECT_FALSE(decoder.hasDecodingError()) << decoder.getDecodingError();
    expectSameParams(records.written, records.parsed);
    // After a fatal mismatch the remaining iterations are dropped, so the trace still names the
    // iteration and seed that failed.
    if (HasFatalFailure())
    {
      return;
    }
    reader.finish();
  }
}

TEST(AlfPictureParamsSyntax, GolombOrderChoiceKeepsTheSmallerStartOnTies)
{
  // One 5x5 filter of zeros: every start from 1 on prices the same, so start 1 stays.
  SyntaxScene scene(16, CHROMA_420, I_SLICE, {});
  AlfRecords records;
  AlfPictureParams& p = records.written;
  p.alf_flag = 1;
  p.num_filters = p.filters_per_group = p.filters_per_group_diff = 1;
  p.filter_shape = 2;
  p.num_coeff = 7;
  p.num_fixed_filters = 0;
  RecordingWriter w(scene.picture.slice());
  TEncEntropy encoder;
  encoder.setEntropyCoder(&w.sbac);
  // The chosen start and the order of each group are left in the record, where the checks below
  // find them.
  encoder.encodeAlfFilterCoeffs(&p);
  EXPECT_EQ(p.golomb_order_start, 1);
  EXPECT_EQ(p.golomb_order[0], 1);
  EXPECT_EQ(p.golomb_order[1], 1);
  // Zero flag, no force flag for one filter, start 1 - 1, two group bits, six zeros of
  // order 1 (a 0 and one suffix bit each).
  EXPECT_EQ(w.recorder.bypassString(), "0" "0" "00" + std::string(12, '0'));
}

TEST(AlfPictureParamsSyntax, OutOfTableValuesAreDecodingErrors)
{
  struct Case
  {
    const char* name;
    std::function<void(TEncSbac&)> code;
    const char* error;
  };
  // Each sequence follows the syntax up to the bad value: ALF on, temporal flag, and then either
  // the store index or, with the flag 0, filter count 1 (coded as 0 of 25), shape and pattern. The
  // slice has to be a B slice for the second bit to be read as the temporal flag.
  const Case cases[] = {
    { "store index 6",
      [](TEncSbac& s) {
        s.codeAlfBit(1);
        s.codeAlfBit(1);
        s.codeAlfUnsignedValue(6);
      },
      "ALF temporal store index (prev_idx) above 5" },
    { "shape code 3",
      [](TEncSbac& s) {
        s.codeAlfBit(1);
        s.codeAlfBit(0);
        s.codeAlfTruncatedValue(0, 25);
        s.codeAlfUnsignedValue(3);
      },
      "ALF filter shape code above 2" },
    { "pattern code 3",
      [](TEncSbac& s) {
        s.codeAlfBit(1);
        s.codeAlfBit(0);
        s.codeAlfTruncatedValue(0, 25);
        s.codeAlfUnsignedValue(0);
        s.codeAlfGolombValue(3);
      },
      "ALF prediction pattern code above 2" },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    SyntaxScene scene(16, CHROMA_420, B_SLICE, {});
    AlfRecords records;
    CabacWriter writer(scene.picture.slice());
    c.code(writer.sbac);
    // Zeros to read on with the safe values that replace the refused ones.
    for (int i = 0; i < 4096; i++)
    {
      writer.sbac.codeAlfBit(0);
    }
    CabacReader reader(writer.bytes(), scene.picture.slice());
    TDecEntropy decoder;
    decoder.setEntropyDecoder(&reader.sbac);
    decoder.decodeAlfPictureParams(&records.parsed, kMaxCuDepth, scene.picture.slice());
    ASSERT_TRUE(decoder.hasDecodingError());
    EXPECT_STREQ(decoder.getDecodingError(), c.error);
    // The refused value must not remain in the record: whatever replaces it has to be within the
    // table.
    EXPECT_LT(records.parsed.prev_idx, 6);
    EXPECT_LE(records.parsed.filter_shape, 2);
  }
}
}  // namespace
