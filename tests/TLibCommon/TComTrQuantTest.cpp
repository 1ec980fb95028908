// TComTrQuant: the QP record, the quantisation tables, the quantiser with sign data
// hiding, the dequantiser, transform skip, rotation, bypass, residual DPCM, the TU paths
// and cross-component prediction.

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComTrQuant.h"
#include "TLibCommon/TComTrQuantKernels.h"
#include "common/KernelHarness.h"
#include "TrQuantTestSupport.h"

namespace
{
using vextest::KernelRng;
using Coeffs = std::vector<TCoeff>;
using Samples = std::vector<Pel>;

using vextest::kBitDepths8;
using vextest::kFlatDynamicRange;

// Defaults to 8-bit luma, and the scan is diagonal for every block; the tests then switch on the
// flags they need in the returned record.
TrQuantTuParams makeTu(int width, int height, ComponentID comp = COMPONENT_Y, int bitDepth = 8)
{
  return vextest::scannedTu(width, height, comp, SCAN_DIAG, bitDepth);
}

// The bit depth adds 6 to the QP for each bit above 8, so lumaQp(30, 10) gives Qp 42, that is per
// 7 and rem 0. A QP passed here is therefore the nominal one, not the one the scales are picked
// with.
QuantParams lumaQp(int qp, int bitDepth = 8)
{
  return QuantParams(qp, CHANNEL_TYPE_LUMA, 6 * (bitDepth - 8), 0, CHROMA_420);
}

class TrQuant : public ::testing::Test
{
protected:
  // Runs once, before the first test of the suite and so before a fixture constructs its trQuant.
  static void SetUpTestSuite() { initGlobalTables(); }
  void SetUp() override
  {
    // The framework builds a new fixture for each test, so a test may reconfigure trQuant or fill
    // it from lists without affecting the next one. Tests that need other tables must fill them
    // themselves.
    trQuant.configure(MAX_TRANSFORM_SIZE, 0);
    trQuant.fillFlatQuantTables(kFlatDynamicRange, kBitDepths8);
  }

  // The dequantised value of a level of 1 at every position: the quantiser's step.
  Coeffs unitSteps(TrQuantTuParams tu, const QuantParams& qp)
  {
    const Coeffs ones(size_t(tu.width) * tu.height, 1);
    Coeffs steps(ones.size());
    // The record is a by-value copy, so clearing its margins gives each position a step without
    // changing the caller's record. With margins left in place, the dequantiser would return 0
    // there instead of a step.
    tu.zeroRows = tu.zeroCols = 0;
    trQuant.dequantiseCoefficients(tu, ones.data(), steps.data(), qp);
    return steps;
  }

  // Every list of every size with random weights and DC values in [lo, hi].
  TComScalingList randomScalingList(int lo, int hi)
  {
    TComScalingList lists;
    for (int size = 0; size < SCALING_LIST_SIZE_NUM; size++)
    {
      for (int list = 0; list < SCALING_LIST_NUM; list++)
      {
        for (int& w : lists.getScalingList(size, list))
        {
          w = rng.uniform(lo, hi);
        }
        // The DC is drawn apart from the weights because the larger square tables use it for
        // position 0 in place of the first list value. Callers that pass a lower bound of 1 keep
        // out 0, which a fill treats as the neutral weight 16.
        lists.setScalingListDC(size, list, rng.uniform(lo, hi));
      }
    }
    return lists;
  }

  TComTrQuant trQuant;
  KernelRng rng;
};

// ---- QP record ----

TEST(QuantParamsTest, LumaAndChromaMappingPerFormat)
{
  // Inputs in the order the QuantParams constructor takes them, followed by the QP it should hold
  // once the bit-depth offset is added.
  struct Case
  {
    int qpy;
    ChannelType ch;
    int qpBdOffset;
    int chromaOffset;
    ChromaFormat format;
    int expectedQp;
  };
  // For chroma the index is qpy plus the chroma offset, clipped to the range from -qpBdOffset to
  // 57. An index of 0 or more goes through the table of the format, then qpBdOffset is added. For
  // example 40 + 17 = 57 maps to 51 and gives 63, while 5 - 9 = -4 skips the table and gives -4 +
  // 12 = 8.
  const Case cases[] = {
    { 30, CHANNEL_TYPE_LUMA, 12, 5, CHROMA_420, 42 },     // the chroma offset does not reach luma
    { 29, CHANNEL_TYPE_CHROMA, 0, 0, CHROMA_420, 29 },
    { 30, CHANNEL_TYPE_CHROMA, 0, 0, CHROMA_420, 29 },
    { 35, CHANNEL_TYPE_CHROMA, 0, 0, CHROMA_420, 33 },
    { 43, CHANNEL_TYPE_CHROMA, 0, 0, CHROMA_420, 37 },
    { 44, CHANNEL_TYPE_CHROMA, 0, 0, CHROMA_420, 38 },
    { 40, CHANNEL_TYPE_CHROMA, 12, 17, CHROMA_420, 51 + 12 },  // index 57
    { 70, CHANNEL_TYPE_CHROMA, 12, 0, CHROMA_420, 51 + 12 },   // index clipped to 57
    { -20, CHANNEL_TYPE_CHROMA, 12, 0, CHROMA_420, 0 },        // index clipped to -12
    { 5, CHANNEL_TYPE_CHROMA, 12, -9, CHROMA_420, 8 },         // negative index: index + offset
    { 55, CHANNEL_TYPE_CHROMA, 0, 0, CHROMA_422, 51 },
    { 40, CHANNEL_TYPE_CHROMA, 6, 0, CHROMA_444, 46 },
    { 40, CHANNEL_TYPE_CHROMA, 12, 0, CHROMA_400, 12 },
  };
  for (const Case& c : cases)
  {
    const QuantParams qp(c.qpy, c.ch, c.qpBdOffset, c.chromaOffset, c.format);
    EXPECT_EQ(qp.Qp, c.expectedQp) << "qpy " << c.qpy << " offset " << c.chromaOffset << " format " << c.format;
    // per is the power-of-two part of the step and rem picks one of six scales, so a Qp of 42 must
    // split into 7 and 0.
    EXPECT_EQ(qp.per, qp.Qp / 6);
    EXPECT_EQ(qp.rem, qp.Qp % 6);
  }
  // The two formats without a curve: 4:0:0 maps every index to 0, so only the bit-depth offset is
  // left, and 4:4:4 keeps the index up to 51.
  for (int i = 0; i < CHROMA_QP_MAPPING_TABLE_SIZE; i++)
  {
    EXPECT_EQ(g_chromaQpMappingTable[CHROMA_400][i], 0);
    EXPECT_EQ(g_chromaQpMappingTable[CHROMA_444][i], std::min(i, 51));
  }
}

TEST(TransformIndexTest, ChoiceByComponentAndFlags)
{
  // With the first flag off, both luma and chroma get the default index whatever the other
  // arguments say. With it on, the passed index 2 survives only for luma with the second flag set;
  // chroma, or luma without that flag, falls back to DCT2.
  EXPECT_EQ(TComTrQuant::getTransformIndex(COMPONENT_Y, false, true, 2), TRANSFORM_INDEX_DEFAULT);
  EXPECT_EQ(TComTrQuant::getTransformIndex(COMPONENT_Cb, false, true, 2), TRANSFORM_INDEX_DEFAULT);
  EXPECT_EQ(TComTrQuant::getTransformIndex(COMPONENT_Cr, true, true, 2), TRANSFORM_INDEX_EMT_DCT2);
  EXPECT_EQ(TComTrQuant::getTransformIndex(COMPONENT_Y, true, false, 2), TRANSFORM_INDEX_EMT_DCT2);
  EXPECT_EQ(TComTrQuant::getTransformIndex(COMPONENT_Y, true, true, 2), 2);
}

// ---- Quantisation tables ----

// Calls check(w, h, list, rem, entries) for every table until it returns false.
template <typename Check> void forEveryQuantTable(Check&& check)
{
  for (int w = 0; w < SCALING_LIST_SIZE_NUM; w++)
  {
    for (int h = 0; h < SCALING_LIST_SIZE_NUM; h++)
    {
      // The number of entries in one table is the area of the shape, so a check can reach the last
      // entry as n - 1.
      const int n = g_scalingListSideLengths[w] * g_scalingListSideLengths[h];
      for (int list = 0; list < SCALING_LIST_NUM; list++)
      {
        for (int rem = 0; rem < NUM_QP_REMAINDERS; rem++)
        {
          // Leaves all four loops at once, so one wrong table gives one report rather than one for
          // each shape, list and remainder after it.
          if (!check(w, h, list, rem, n))
          {
            return;
          }
        }
      }
    }
  }
}

TEST_F(TrQuant, FlatTablesCoverEveryShapeWithOddAreaErrorScales)
{
  forEveryQuantTable([&](int w, int h, int list, int rem, int n) {
    const int32_t* q = trQuant.getQuantScaleTable(w, h, list, rem);
    const int32_t* d = trQuant.getDequantScaleTable(w, h, list, rem);
    EXPECT_EQ(q[0], g_quantScales[rem]);
    EXPECT_EQ(q[n - 1], g_quantScales[rem]);
    // The inverse scale carries the neutral weight 16 as a shift by 4: 40 for rem 0 becomes 640.
    // Tables filled from lists hold the scale times the weight in the same units, so both kinds
    // can be read alike.
    EXPECT_EQ(d[n - 1], g_invQuantScales[rem] << 4);
    // HasFailure covers the whole test so far, so the walk ends at the first table with a wrong
    // entry.
    return !::testing::Test::HasFailure();
  });
  // 4x8 (odd area): per-position error scales from 26214, the flat one from 37068.
  // 8-bit, D = 15: t = 4.5, base = 2^-9 * 32768 = 64.
  EXPECT_EQ(trQuant.getDequantScaleTable(1, 2, 0, 0)[5], 640);
  // 37068 is 26214 * 181 / 128 rounded down: the factor 181 / 128 stands for the square root of 2
  // that an odd area needs.
  EXPECT_DOUBLE_EQ(trQuant.getRdoqErrorScaleFlat(1, 2, 0, 0), 64.0 / 37068 / 37068);
  EXPECT_DOUBLE_EQ(trQuant.getRdoqErrorScale(1, 2, 0, 0)[7], 64.0 / 26214 / 26214);
  // 4x4 has an even area, so t = 15 - 8 - 2 = 5 and the base is 2^-10 * 32768 = 32; no factor of
  // 181 / 128 enters, and the scale is the plain one of the remainder, 26214 for 0 and 16384 for
  // 4.
  EXPECT_DOUBLE_EQ(trQuant.getRdoqErrorScaleFlat(1, 1, 0, 0), 32.0 / 26214 / 26214);
  EXPECT_DOUBLE_EQ(trQuant.getRdoqErrorScaleFlat(1, 1, 0, 4), 32.0 / 16384 / 16384);
  // 10-bit video with the same transform shift (D = 17): 16 times smaller.
  const int range10[MAX_NUM_CHANNEL_TYPE] = { 17, 17 };
  const int depth10[MAX_NUM_CHANNEL_TYPE] = { 10, 10 };
  // Read before the refill below overwrites the table. The shape is 16x8, so t = 15 - 8 - 3.5 =
  // 3.5, and 17 - 10 - 3.5 gives the same t at 10 bits; the two extra bits alone account for the
  // factor 2^4 = 16.
  const double eightBit = trQuant.getRdoqErrorScaleFlat(3, 2, 1, 3);
  trQuant.fillFlatQuantTables(range10, depth10);
  EXPECT_DOUBLE_EQ(trQuant.getRdoqErrorScaleFlat(3, 2, 1, 3), eightBit / 16);
  // A flat fill after a fill from scaling lists restores the flat values, even with the
  // same arguments as the flat fill before.
  TComScalingList lists;
  lists.resetToDefaults();
  trQuant.fillScalingListQuantTables(lists, range10, depth10);
  // Shows that the list fill really replaced the flat value. Without this check the two
  // expectations below would also hold if the fill had done nothing.
  ASSERT_NE(trQuant.getQuantScaleTable(2, 2, 0, 0)[63], 26214);
  trQuant.fillFlatQuantTables(range10, depth10);
  EXPECT_EQ(trQuant.getQuantScaleTable(2, 2, 0, 0)[63], 26214);
  EXPECT_EQ(trQuant.getDequantScaleTable(2, 2, 0, 0)[63], 640);
}

// The decoder's fills: the same inverse scales as a full fill; the forward tables keep
// what they held, and a full fill after the switch back writes them although its
// arguments equal those of the dequantisation-only fill before.
TEST_F(TrQuant, DequantisationOnlyFillsWriteTheSameInverseScalesAndLeaveTheForwardTables)
{
  // Weights start at 1 so that a zero weight, which is replaced by 16, does not come into play.
  TComScalingList lists = randomScalingList(1, 255);
  TComTrQuant full;
  full.fillScalingListQuantTables(lists, kFlatDynamicRange, kBitDepths8);
  TComTrQuant decoder;
  decoder.setDequantTablesOnly(true);
  decoder.fillScalingListQuantTables(lists, kFlatDynamicRange, kBitDepths8);
  const auto sameInverseScales = [&](const TComTrQuant& a, const TComTrQuant& b) {
    forEveryQuantTable([&](int w, int h, int list, int rem, int n) {
      const int32_t* x = a.getDequantScaleTable(w, h, list, rem);
      const int32_t* y = b.getDequantScaleTable(w, h, list, rem);
      // Compares the complete table, not just sample positions, because random weights can differ
      // from their neighbours at each entry.
      const bool same = std::equal(x, x + n, y);
      EXPECT_TRUE(same) << "inverse scales differ at shape " << w << "x" << h << ", list " << list << ", rem "
                        << rem;
      return same;
    });
  };
  sameInverseScales(decoder, full);

  // Forward tables of the encoder's flat fill survive the decoder's fills.
  trQuant.setDequantTablesOnly(true);
  trQuant.fillScalingListQuantTables(lists, kFlatDynamicRange, kBitDepths8);
  sameInverseScales(trQuant, full);
  EXPECT_EQ(trQuant.getQuantScaleTable(2, 2, 0, 0)[63], 26214);

  // A flat dequantisation-only fill, then a full flat fill of the same arguments: the
  // forward and error-scale tables are written by the second.
  TComTrQuant switched;
  // A newly constructed object is used so that no earlier full fill can have put the expected
  // forward values there.
  switched.setDequantTablesOnly(true);
  switched.fillFlatQuantTables(kFlatDynamicRange, kBitDepths8);
  switched.setDequantTablesOnly(false);
  switched.fillFlatQuantTables(kFlatDynamicRange, kBitDepths8);
  EXPECT_EQ(switched.getQuantScaleTable(1, 2, 0, 0)[7], 26214);
  EXPECT_DOUBLE_EQ(switched.getRdoqErrorScale(1, 2, 0, 0)[7], 64.0 / 26214 / 26214);
}

TEST_F(TrQuant, ScalingListTablesSpreadTheMatrixUseTheDcAndLeaveNonSquareShapesFlat)
{
  TComScalingList lists;
  lists.resetToDefaults();
  // The pointer leads into lists itself, so writes through it change the list, and it is read
  // again below for an expected value.
  int* matrix16 = lists.getScalingListAddress(SCALING_LIST_16x16, 2);
  for (int i = 0; i < 64; i++)
  {
    // The 64 values run from 16 to 79 without repeats, so a table entry tells which list value it
    // was spread from.
    matrix16[i] = 16 + i;
  }
  lists.setScalingListDC(SCALING_LIST_16x16, 2, 20);
  lists.getScalingListAddress(SCALING_LIST_4x4, 0)[0] = 0;
  lists.getScalingListAddress(SCALING_LIST_4x4, 0)[5] = 50;
  // A DC that differs from all 4x4 weights set here: if the 4x4 fill used it, position 0 would not
  // come out as the neutral 640.
  lists.setScalingListDC(SCALING_LIST_4x4, 0, 99);
  lists.setScalingListDC(SCALING_LIST_32x32, 1, 0);
  trQuant.fillScalingListQuantTables(lists, kFlatDynamicRange, kBitDepths8);

  // Table shapes are indexed by side length with 0 for 2x2, so 3 is 16x16. Remainder 1 selects the
  // scales 23302 and 45.
  const int sizeIdx16 = 3, rem = 1;
  const int32_t* q = trQuant.getQuantScaleTable(sizeIdx16, sizeIdx16, 2, rem);
  const int32_t* d = trQuant.getDequantScaleTable(sizeIdx16, sizeIdx16, 2, rem);
  // m = 8, r = 2: positions 1, 16 and 17 take list value 0, position 0 the DC.
  for (int pos : { 1, 16, 17 })
  {
    EXPECT_EQ(q[pos], 23302 * 16 / 16) << pos;
    EXPECT_EQ(d[pos], 45 * 16) << pos;
  }
  // Forward scales divide by the weight and inverse scales multiply by it: 23302 * 16 / 20 = 18641
  // against 45 * 20 = 900. The factor 16 makes a weight of 16 neutral, and the division drops its
  // remainder.
  EXPECT_EQ(q[0], 23302 * 16 / 20);
  EXPECT_EQ(d[0], 45 * 20);
  EXPECT_EQ(q[15 * 16 + 15], 23302 * 16 / (16 + 63));
  // Row 2, column 3 halves to row 1, column 1 of the 8x8 list, entry 9 with the value 25, so the
  // scale is 45 * 25 = 1125.
  EXPECT_EQ(d[2 * 16 + 3], 45 * matrix16[8 + 1]);
  // t = 15 - 8 - 4 = 3: base 2^-6 * 32768 = 512.
  EXPECT_DOUBLE_EQ(trQuant.getRdoqErrorScale(sizeIdx16, sizeIdx16, 2, rem)[0], 512.0 / q[0] / q[0]);
  // 4x4: the DC is not used; a weight of 0 is neutral in both directions, as is a DC of 0.
  EXPECT_EQ(trQuant.getQuantScaleTable(1, 1, 0, 0)[0], 26214);
  EXPECT_EQ(trQuant.getDequantScaleTable(1, 1, 0, 0)[0], 640);
  EXPECT_EQ(trQuant.getDequantScaleTable(1, 1, 0, 0)[5], 40 * 50);
  // This is the 32x32 table whose DC was set to 0 above, so position 0 falls back to 57 * 16.
  EXPECT_EQ(trQuant.getDequantScaleTable(4, 4, 1, 3)[0], 57 * 16);
  // Default lists: 8x8 intra luma takes the default intra matrix (last row 24 ... 115);
  // 2x2, 64x64 and 128x128 are flat.
  EXPECT_EQ(trQuant.getDequantScaleTable(2, 2, 0, 0)[63], 40 * 115);
  EXPECT_EQ(trQuant.getDequantScaleTable(0, 0, 4, 2)[3], 51 * 16);
  EXPECT_EQ(trQuant.getDequantScaleTable(6, 6, 3, 5)[127 * 128 + 127], 72 * 16);
  // Every non-square shape keeps the flat tables.
  for (int w = 0; w < SCALING_LIST_SIZE_NUM; w++)
  {
    for (int h = 0; h < SCALING_LIST_SIZE_NUM; h++)
    {
      if (w != h)
      {
        // The first and last entries are probed, one per direction, which shows that the flat
        // values span the whole shape although lists are filled.
        const int last = g_scalingListSideLengths[w] * g_scalingListSideLengths[h] - 1;
        ASSERT_EQ(trQuant.getQuantScaleTable(w, h, 0, 2)[last], 20560);
        ASSERT_EQ(trQuant.getDequantScaleTable(w, h, 5, 2)[0], 51 * 16);
      }
    }
  }
}

// ---- Quantiser and dequantiser ----

TEST_F(TrQuant, OddAreaQuantiserAndDequantiserScales)
{
  // 4x8 at per 4, rem 0, 8-bit: s = 5, qBits = 14 + 4 + 5 + 7 = 30, scale 26214 * 181; the
  // dequantiser shifts by 6 - 4 - 5 + 8 = 5 with the scale 181 * 40.
  TrQuantTuParams tu = makeTu(4, 8);
  const QuantParams qp = lumaQp(24);
  ASSERT_EQ(qp.per, 4);
  ASSERT_EQ(qp.rem, 0);
  // Only two positions are non-zero, one of each sign, to check that the sign is put back after
  // the magnitude is quantised.
  Coeffs coeff(32, 0), levels(32), fine(32), back(32);
  coeff[0] = 3000;
  coeff[9] = -777;
  TCoeff absSum = 0;
  trQuant.quantiseCoefficients(tu, coeff.data(), levels.data(), fine.data(), absSum, qp);
  // The offset is 171 / 512, about a third of a level, at 30 bits: 171 shifted by 30 - 9 = 21. It
  // gives 13 for the coefficient 3000 (13.59 rounded down) and -3 for -777 (3.77 rounded down).
  const int64_t add = int64_t(171) << 21;
  EXPECT_EQ(levels[0], TCoeff((3000LL * 26214 * 181 + add) >> 30));
  EXPECT_EQ(levels[9], -TCoeff((777LL * 26214 * 181 + add) >> 30));
  // absSum adds magnitudes, 13 + 3 = 16, so the negative level is subtracted here.
  EXPECT_EQ(absSum, levels[0] - levels[9]);
  tu.zeroRows = tu.zeroCols = 0;
  trQuant.dequantiseCoefficients(tu, levels.data(), back.data(), qp);
  // Worked through, 13 * 7240 + 16 = 94136, and a shift by 5 gives 2941. The shift rounds towards
  // minus infinity, so the level -3 gives -679 rather than -678.
  EXPECT_EQ(back[0], (levels[0] * 181 * 40 + 16) >> 5);
  EXPECT_EQ(back[9], (levels[9] * 181 * 40 + 16) >> 5);
}

struct RoundTripCase
{
  // One block shape and QP, whether the tables come from random lists, and the slice type, which
  // picks the rounding offset of the quantiser.
  int width, height, bitDepth, qp;
  bool scalingList;
  bool iSlice;
};

TEST_F(TrQuant, QuantiseThenDequantiseStaysWithinTheDeadZone)
{
  const RoundTripCase cases[] = {
    { 4, 4, 8, 0, false, true },    { 8, 8, 8, 22, false, false },  { 16, 8, 8, 37, false, true },
    { 32, 32, 8, 51, false, true }, { 2, 8, 10, 30, false, true },  { 64, 16, 10, 47, false, false },
    { 8, 8, 8, 27, true, true },    { 16, 16, 10, 32, true, false }, { 8, 4, 8, 35, true, true },
    { 32, 32, 8, 18, true, true },
  };
  for (const RoundTripCase& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " B " << c.bitDepth << " QP " << c.qp
                                      << (c.scalingList ? " with lists" : " flat"));
    const int range[MAX_NUM_CHANNEL_TYPE] = { 15, 15 };
    const int depths[MAX_NUM_CHANNEL_TYPE] = { c.bitDepth, c.bitDepth };
    // The flag and the fill have to agree: it is set in both directions in each case because
    // trQuant keeps its state from the case before.
    trQuant.setScalingListEnabled(c.scalingList);
    if (c.scalingList)
    {
      trQuant.fillScalingListQuantTables(randomScalingList(1, 255), range, depths);
    }
    else
    {
      trQuant.fillFlatQuantTables(range, depths);
    }
    TrQuantTuParams tu = makeTu(c.width, c.height, COMPONENT_Y, c.bitDepth);
    tu.isISlice = c.iSlice;
    const QuantParams qp = lumaQp(c.qp, c.bitDepth);
    // Steps come from the dequantiser itself, so the error bound below follows the QP, the shape
    // and the weight of each position without a second copy of the formulas.
    const Coeffs steps = unitSteps(tu, qp);
    const int n = c.width * c.height;
    Coeffs coeff(n), levels(n), fine(n), back(n);
    for (TCoeff& v : coeff)
    {
      v = rng.uniform(-20000, 20000);
    }
    TCoeff absSum = 0;
    trQuant.quantiseCoefficients(tu, coeff.data(), levels.data(), fine.data(), absSum, qp);
    trQuant.dequantiseCoefficients(tu, levels.data(), back.data(), qp);
    // Rounding offsets of 1/3 (I slices) and 1/6 leave an error below 5/6 of a step; the
    // integer division of the weighted forward scale adds up to 0.2 % of the value.
    for (int i = 0; i < n; i++)
    {
      // A step of 20 and a coefficient of 20000 allow 16 + 40 + 1 = 57. The last 1 leaves room for
      // rounding in the dequantiser and in the integer bound itself.
      ASSERT_LE(std::abs(back[i] - coeff[i]), steps[i] * 5 / 6 + std::abs(coeff[i]) / 500 + 1)
        << "position " << i << " step " << steps[i];
    }
  }
}

TEST_F(TrQuant, SignHidingChangesTheCheapestLevelOfAMismatchedGroup)
{
  // QP 4 on a 4x4 8-bit TU: qBits 19 and scale 2^14, so level = (|c| + 10.6875) / 32 rounded
  // down and the remainder is 8 * (|c| - 32 * level).
  TrQuantTuParams tu = makeTu(4, 4);
  tu.signDataHiding = true;
  const QuantParams qp = lumaQp(4);
  // scan[k] is the raster position of the k-th coefficient in scan order. Distances between first
  // and last non-zero levels are measured in k, so the test places its values through this table.
  const uint32_t* scan = tu.scan;
  auto quantise = [&](const Coeffs& coeff, TrQuantTuParams& t) {
    Coeffs levels(coeff.size()), fine(coeff.size());
    TCoeff absSum = 0;
    trQuant.quantiseCoefficients(t, coeff.data(), levels.data(), fine.data(), absSum, qp);
    return levels;
  };
  // The magnitudes below sum to 3 + 2 + 1 = 6, which is even, while the negative first level asks
  // for an odd sum. The non-zero levels span indices 0 to 5, far enough apart for the sign to be
  // hidden.
  Coeffs coeff(16, 0);
  coeff[scan[0]] = -96;  // level -3, remainder 0
  coeff[scan[3]] = 60;   // level 2, remainder -32
  coeff[scan[5]] = 40;   // level 1, remainder 64: the cheapest change (+1)
  Coeffs levels = quantise(coeff, tu);
  EXPECT_EQ(levels[scan[0]], -3);
  EXPECT_EQ(levels[scan[3]], 2);
  EXPECT_EQ(levels[scan[5]], 2);
  // Parity now matches the sign of the first non-zero level.
  EXPECT_EQ((levels[scan[0]] + levels[scan[3]] + levels[scan[5]]) & 1, 1);

  // Parity already matching, or first and last non-zero levels only 3 apart: unchanged.
  coeff[scan[0]] = 96;
  levels = quantise(coeff, tu);
  EXPECT_EQ(levels[scan[5]], 1);
  coeff[scan[0]] = -96;
  coeff[scan[5]] = 0;
  levels = quantise(coeff, tu);
  EXPECT_EQ(levels[scan[3]], 2);
  EXPECT_EQ(levels[scan[0]], -3);

  // A level at the top of the range is decreased, never increased.
  coeff[scan[5]] = 32 * 40000 + 10;  // clipped to 32767, remainder 80
  levels = quantise(coeff, tu);
  EXPECT_EQ(levels[scan[5]], 32766);

  // A first non-zero level of magnitude 1 is never removed by decreasing it, even where
  // that would be the cheapest change.
  coeff.assign(16, 0);
  // The sum 1 + 3 = 4 is even against a negative first level, and indices 0 and 4 are just far
  // enough apart. Turning the -1 into 0 would also take away the level whose sign is being hidden,
  // so the 3 becomes 2 instead.
  coeff[scan[0]] = -30;  // level -1, remainder -16
  coeff[scan[4]] = 96;   // level 3, remainder 0
  levels = quantise(coeff, tu);
  EXPECT_EQ(levels[scan[0]], -1);
  EXPECT_EQ(levels[scan[4]], 2);

  // A TU 2 samples wide is never sign-hidden.
  TrQuantTuParams narrow = makeTu(2, 8);
  narrow.signDataHiding = true;
  Coeffs narrowCoeff(16, 0);
  narrowCoeff[narrow.scan[0]] = -96;
  narrowCoeff[narrow.scan[3]] = 60;
  narrowCoeff[narrow.scan[5]] = 40;
  levels = quantise(narrowCoeff, narrow);
  EXPECT_EQ(levels[narrow.scan[5]], 1);
}

TEST_F(TrQuant, EarlyAllZeroTestAndSelectiveRdoq)
{
  const QuantParams qp = lumaQp(4);
  const TrQuantTuParams luma = makeTu(4, 4);
  TrQuantTuParams chroma = makeTu(4, 4, COMPONENT_Cb);
  Coeffs coeff(16, 20);
  // 20: (20 + 10.69) / 32 < 1 with the luma offset 171, (20 + 16) / 32 >= 1 with 256.
  EXPECT_FALSE(trQuant.hasNonZeroQuantisedLevel(luma, coeff.data(), qp));
  EXPECT_TRUE(trQuant.hasNonZeroQuantisedLevel(chroma, coeff.data(), qp));
  // One coefficient that reaches a level is enough: (22 + 10.69) / 32 is just above 1, while the
  // other fifteen still round to 0.
  coeff[11] = 22;
  EXPECT_TRUE(trQuant.hasNonZeroQuantisedLevel(luma, coeff.data(), qp));

  trQuant.configure(MAX_TRANSFORM_SIZE, 0, true, false, true);
  // Same magnitude as the block that the early test found empty for luma, now negative, so the
  // test must work on magnitudes.
  coeff.assign(16, -20);
  // Levels start at 9, so zeros afterwards show that the quantiser clears the output of an
  // all-zero block rather than leaving it.
  Coeffs levels(16, 9), fine(16);
  TCoeff absSum = 0;
  trQuant.quantiseCoefficients(luma, coeff.data(), levels.data(), fine.data(), absSum, qp);
  EXPECT_EQ(absSum, 0);
  EXPECT_EQ(levels, Coeffs(16, 0));
}

TEST_F(TrQuant, AdaptiveQpSelectionWritesLevelsAtSevenMoreBits)
{
  trQuant.configure(MAX_TRANSFORM_SIZE, 0, false, false, false, true, false, true);
  const TrQuantTuParams tu = makeTu(4, 4);
  const QuantParams qp = lumaQp(4);
  // The -1 fill shows that fine levels are also written where the coefficient is 0.
  Coeffs coeff(16, 0), levels(16), fine(16, -1);
  // Seven more bits mean a shift of 19 - 7 = 12 instead of 19: 100 * 2^14 / 2^12 = 400. These are
  // the values that the level statistics compare with 128 times the level.
  coeff[0] = 100;  // 100 / 32 = 3.125 -> 400 in 1/128
  coeff[1] = -50;  // magnitudes only: 1.5625 -> 200
  TCoeff absSum = 0;
  trQuant.quantiseCoefficients(tu, coeff.data(), levels.data(), fine.data(), absSum, qp);
  EXPECT_EQ(fine[0], 400);
  EXPECT_EQ(fine[1], 200);
  EXPECT_EQ(fine[2], 0);
}

TEST_F(TrQuant, DequantiserClearsTheZeroMarginsWithAndWithoutLists)
{
  for (bool lists : { false, true })
  {
    // No list fill takes place here, so both passes read the flat tables from SetUp and differ
    // only in the flag.
    trQuant.setScalingListEnabled(lists);
    TrQuantTuParams tu = makeTu(8, 8);
    // Margins count from the bottom and the right edge, so rows 5 to 7 and columns 6 and 7 must
    // come out as 0.
    tu.zeroRows = 3;
    tu.zeroCols = 2;
    // Levels are non-zero even inside the margins and the output starts at 77, so a 0 there can
    // come neither from the input nor from the buffer.
    Coeffs levels(64, 5), out(64, 77);
    trQuant.dequantiseCoefficients(tu, levels.data(), out.data(), lumaQp(30));
    for (int y = 0; y < 8; y++)
    {
      for (int x = 0; x < 8; x++)
      {
        if (y >= 5 || x >= 6)
        {
          EXPECT_EQ(out[y * 8 + x], 0) << x << "," << y;
        }
        else
        {
          EXPECT_NE(out[y * 8 + x], 0) << x << "," << y;
        }
      }
    }
  }
}

// ---- Transform skip, rotation, bypass ----

TEST_F(TrQuant, TransformSkipScalesOddAreasBy181)
{
  TrQuantTuParams tu = makeTu(8, 4);
  tu.transformSkip = true;
  Samples residual(32);
  for (int i = 0; i < 32; i++)
  {
    // Covers both signs, from -600 to 547, so that the rounding of negative products is checked
    // too.
    residual[i] = Pel(i * 37 - 600);
  }
  Coeffs coeff(32);
  TComTrQuant::forwardTransformSkip(tu, residual.data(), 8, coeff.data());
  for (int i = 0; i < 32; i++)
  {
    // For 8x4 the shift is 15 - 8 - 2.5 = 4.5 bits, and 181 / 8 = 22.625 stands for 2^4.5.
    EXPECT_EQ(coeff[i], (181 * residual[i] + 4) >> 3);
  }
  Samples back(32);
  TComTrQuant::inverseTransformSkip(tu, coeff.data(), back.data(), 8);
  for (int i = 0; i < 32; i++)
  {
    // The way back multiplies by 181 / 4096. Together the two factors give 32761 / 32768, slightly
    // below 1, which is why the round trip may miss by one sample value.
    EXPECT_EQ(back[i], (181 * coeff[i] + 2048) >> 12);
    EXPECT_NEAR(back[i], residual[i], 1);
  }
  // Even area: a plain shift by s = 15 - 8 - 2.
  TrQuantTuParams square = makeTu(4, 4);
  square.transformSkip = true;
  TComTrQuant::forwardTransformSkip(square, residual.data(), 4, coeff.data());
  EXPECT_EQ(coeff[3], residual[3] * 32);
}

TEST_F(TrQuant, RotationReversesLevelsOfBypassAndTransformSkip)
{
  TrQuantTuParams tu = makeTu(4, 4);
  // Rotation needs an intra TU with the rotation flag set. Bypass copies the residual into the
  // levels, so the order is the only thing that can change.
  tu.isIntra = true;
  tu.rotationEnabled = true;
  tu.transquantBypass = true;
  Samples residual(16);
  for (int i = 0; i < 16; i++)
  {
    residual[i] = Pel(rng.uniform(-300, 300));
  }
  Coeffs levels(16), fine(16);
  TCoeff absSum = 0;
  trQuant.forwardTransformAndQuantise(tu, residual.data(), 4, levels.data(), fine.data(), absSum, lumaQp(30));
  for (int k = 0; k < 16; k++)
  {
    EXPECT_EQ(levels[15 - k], residual[k]);
  }
  Samples back(16);
  // The inverse has to reverse the order again; the residual must return exactly, as bypass loses
  // nothing.
  trQuant.dequantiseAndInverseTransform(tu, back.data(), 4, levels.data(), lumaQp(30));
  EXPECT_EQ(back, residual);

  tu.transquantBypass = false;
  tu.transformSkip = true;
  Coeffs rotated(16), plain(16);
  TComTrQuant::forwardTransformSkip(tu, residual.data(), 4, rotated.data());
  tu.isIntra = false;  // rotation applies to intra TUs only
  TComTrQuant::forwardTransformSkip(tu, residual.data(), 4, plain.data());
  // Scaling works on each sample alone, so the rotated block must hold the same values as the
  // plain one in reverse order.
  for (int k = 0; k < 16; k++)
  {
    EXPECT_EQ(rotated[15 - k], plain[k]);
  }
}

// ---- Residual DPCM ----

TEST_F(TrQuant, ImplicitDpcmDirectionFromTheIntraMode)
{
  TrQuantTuParams tu = makeTu(4, 4);
  tu.isIntra = true;
  tu.transformSkip = true;
  tu.implicitRdpcmEnabled = true;
  // Only the pure horizontal and vertical modes imply a direction; DC and the diagonal mode 34
  // leave DPCM off.
  const struct
  {
    int intraDir;
    int direction;
  } cases[] = { { HOR_IDX, RDPCM_HOR }, { VER_IDX, RDPCM_VER }, { DC_IDX, RDPCM_OFF }, { 34, RDPCM_OFF } };
  for (const auto& c : cases)
  {
    tu.intraDir = c.intraDir;
    EXPECT_EQ(TComTrQuant::getRdpcmDirection(tu), c.direction) << "mode " << c.intraDir;
  }
  tu.intraDir = HOR_IDX;
  tu.transformSkip = false;
  EXPECT_EQ(TComTrQuant::getRdpcmDirection(tu), RDPCM_OFF) << "neither transform skip nor bypass";
  tu.transformSkip = true;
  tu.implicitRdpcmEnabled = false;
  // On an intra TU the explicit flag alone must not turn DPCM on, even in horizontal mode with
  // transform skip.
  tu.explicitRdpcmEnabled = true;
  EXPECT_EQ(TComTrQuant::getRdpcmDirection(tu), RDPCM_OFF) << "the implicit flag serves intra CUs";
}

TEST_F(TrQuant, ExplicitDpcmKeepsOffOnTiesAndPicksTheSmallestSum)
{
  TrQuantTuParams tu = makeTu(4, 4);
  tu.isIntra = false;
  tu.isISlice = false;
  tu.transformSkip = true;
  tu.explicitRdpcmEnabled = true;
  Samples residual(16, 0);
  Coeffs levels(16), fine(16);
  // Starts at -1 so that the 0 expected below must have been written by the call.
  TCoeff absSum = -1;
  // A zero residual gives a sum of 0 with each choice, so this is the tie. The chosen mode and the
  // coded-block flag are written into tu, which is why it is not const.
  trQuant.forwardTransformAndQuantise(tu, residual.data(), 4, levels.data(), fine.data(), absSum, lumaQp(22));
  EXPECT_EQ(tu.rdpcmMode, RDPCM_OFF);
  EXPECT_EQ(absSum, 0);
  EXPECT_FALSE(tu.codedBlockFlag);
  // Columns of equal samples: vertical differences vanish below the first row.
  for (int y = 0; y < 4; y++)
  {
    for (int x = 0; x < 4; x++)
    {
      residual[y * 4 + x] = Pel(40 * x - 70);
    }
  }
  trQuant.forwardTransformAndQuantise(tu, residual.data(), 4, levels.data(), fine.data(), absSum, lumaQp(22));
  EXPECT_EQ(tu.rdpcmMode, RDPCM_VER);
  EXPECT_TRUE(tu.codedBlockFlag);
  // Row 0 carries the values -70, -30, 10 and 50. Each later row codes its difference to the
  // rebuilt row above, which is only the quantisation error of row 0 and rounds to 0. The other
  // choices have to code values or steps of 40 in each row.
  for (int i = 4; i < 16; i++)
  {
    EXPECT_EQ(levels[i], 0);
  }
}

// The encoder predicts every DPCM sample from the residual the decoder will rebuild, so
// the levels it chose are exactly those of the differences to the decoder's
// reconstruction: in odd-area TUs, under extended precision and with scaling lists too.
TEST_F(TrQuant, DpcmLevelsCodeDifferencesToTheDecodersReconstruction)
{
  struct Case
  {
    int width, height;
    bool intra;
    int intraDir;
    bool extendedPrecision;
    int bitDepth;
    bool lists;
    bool bypass;
  };
  const Case cases[] = {
    { 4, 4, false, 0, false, 8, false, false },  { 2, 4, false, 0, false, 8, false, false },
    { 4, 8, false, 0, false, 10, false, false }, { 8, 4, true, HOR_IDX, false, 8, false, false },
    { 4, 2, true, VER_IDX, false, 8, false, false }, { 4, 4, false, 0, false, 8, true, false },
    { 16, 8, false, 0, true, 12, false, false },  { 4, 4, true, VER_IDX, false, 8, false, true },
  };
  const int range[MAX_NUM_CHANNEL_TYPE] = { 15, 15 };
  const int depths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
  // Filled once for all cases; the flag set in each trial tells whether the case runs with lists.
  trQuant.fillScalingListQuantTables(randomScalingList(6, 60), range, depths);
  for (const Case& c : cases)
  {
    // Counts the trials that really used DPCM, so that a case whose trials all took the early exit
    // cannot pass unnoticed.
    int dpcmTrials = 0;
    for (int trial = 0; trial < 20; trial++)
    {
      SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << (c.intra ? " intra" : " inter") << " B "
                                        << c.bitDepth << (c.extendedPrecision ? " extended" : "")
                                        << (c.lists ? " lists" : "") << (c.bypass ? " bypass" : "") << " trial "
                                        << trial);
      trQuant.setScalingListEnabled(c.lists);
      TrQuantTuParams tu = makeTu(c.width, c.height, COMPONENT_Y, c.bitDepth);
      tu.isIntra = c.intra;
      tu.isISlice = c.intra;
      tu.intraDir = c.intraDir;
      tu.transformSkip = !c.bypass;
      tu.transquantBypass = c.bypass;
      tu.extendedPrecision = c.extendedPrecision;
      // Both flags are on because each serves one kind of block: the intra cases take their
      // direction from the mode, the inter cases from the encoder's choice.
      tu.implicitRdpcmEnabled = tu.explicitRdpcmEnabled = true;
      tu.rotationEnabled = true;
      const QuantParams qp = lumaQp(rng.uniform(0, 32), c.bitDepth);
      const int n = c.width * c.height;
      Samples residual(n);
      // A common base with noise of at most 40 makes neighbouring samples alike, so an inter TU
      // has reason to choose a direction. At 8 bits the base lies between -128 and 128.
      const int base = rng.uniform(-(1 << (c.bitDepth - 1)), 1 << (c.bitDepth - 1));
      for (Pel& r : residual)
      {
        r = Pel(Clip3(-(1 << c.bitDepth) + 1, (1 << c.bitDepth) - 1, base + rng.uniform(-40, 40)));
      }
      Coeffs levels(n), fine(n);
      TCoeff absSum = 0;
      trQuant.forwardTransformAndQuantise(tu, residual.data(), c.width, levels.data(), fine.data(), absSum, qp);
      // Must follow the forward call, which stores the direction chosen for an inter TU in tu.
      const int direction = TComTrQuant::getRdpcmDirection(tu);
      if (direction == RDPCM_OFF)
      {
        continue;  // an inter TU where no DPCM direction lowered the sum
      }
      dpcmTrials++;
      Samples decoded(n);
      // The inverse path updates the record it is given, and tu is needed unchanged for the
      // requantisation below.
      TrQuantTuParams decoderTu = tu;
      trQuant.dequantiseAndInverseTransform(decoderTu, decoded.data(), c.width, levels.data(), qp);
      // Differences along the DPCM direction between the residual and the decoder's
      // previous reconstructed sample, quantised one by one, give the levels.
      const bool vertical = direction == RDPCM_VER;
      for (int y = 0; y < c.height; y++)
      {
        for (int x = 0; x < c.width; x++)
        {
          const int k = y * c.width + x;
          // Sample k and its level sit at mirrored positions in a rotated TU: in a 4x4 block,
          // sample 0 belongs to level 15.
          const int pos = tu.isRotated() ? n - 1 - k : k;
          const bool first = vertical ? y == 0 : x == 0;
          // The predictor is the decoded neighbour, not the original one: with original neighbours
          // the quantisation errors would add up along the row or column. The first sample of each
          // line is predicted from 0.
          const int previous = first ? 0 : decoded[vertical ? k - c.width : k - 1];
          const int delta = residual[k] - previous;
          if (c.bypass)
          {
            ASSERT_EQ(levels[pos], delta);
            ASSERT_EQ(decoded[k], residual[k]);
            continue;
          }
          // Only the entry at pos is compared, so the rest of the buffer plays no part.
          Coeffs expected(n);
          trQuant.quantiseDpcmSample(tu, delta, expected.data(), pos, qp, true);
          ASSERT_EQ(levels[pos], expected[pos]) << "sample " << x << "," << y;
        }
      }
    }
    // Intra cases have a fixed direction and count all 20 trials; an inter case must choose DPCM
    // in at least a quarter of them.
    EXPECT_GE(dpcmTrials, 5);
  }
}

// ---- Transform-unit paths ----

TEST_F(TrQuant, TransformUnitPathsRoundTripAndSetTheCodedBlockFlag)
{
  struct Case
  {
    int width, height;
    ComponentID comp;
    bool intra;
    int transformIndex;
  };
  // Mixes square and oblong shapes, an odd area (8x16), intra and inter, luma and chroma, and
  // default, DCT2 and other transform indices.
  const Case cases[] = { { 4, 4, COMPONENT_Y, true, TRANSFORM_INDEX_DEFAULT },
                         { 8, 16, COMPONENT_Cb, false, TRANSFORM_INDEX_DEFAULT },
                         { 32, 8, COMPONENT_Y, false, 1 },
                         { 2, 8, COMPONENT_Cr, true, TRANSFORM_INDEX_EMT_DCT2 },
                         { 64, 64, COMPONENT_Y, true, 3 } };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " comp " << c.comp << " index "
                                      << c.transformIndex);
    TrQuantTuParams tu = makeTu(c.width, c.height, c.comp);
    tu.isIntra = c.intra;
    tu.transformIndex = c.transformIndex;
    const int n = c.width * c.height;
    // Three padding samples per row make the stride differ from the width, so code that steps by
    // the wrong one reads or writes shifted rows.
    const int stride = c.width + 3;
    Samples residual(size_t(stride) * c.height, 0), back(size_t(stride) * c.height, 0);
    for (int y = 0; y < c.height; y++)
    {
      for (int x = 0; x < c.width; x++)
      {
        // A smooth residual of magnitude up to 60 whose energy gathers in few coefficients.
        residual[y * stride + x] = Pel(std::lround(60 * std::cos(0.2 * x) * std::cos(0.15 * y)));
      }
    }
    Coeffs levels(n), fine(n);
    TCoeff absSum = 0;
    // At QP 4 the step equals 1 in units of a residual sample, so the round trip may be off by
    // only a few values. The QP is passed ready-made, so the chroma blocks use it without the
    // chroma mapping.
    trQuant.forwardTransformAndQuantise(tu, residual.data(), stride, levels.data(), fine.data(), absSum,
                                        lumaQp(4));
    EXPECT_TRUE(tu.codedBlockFlag);
    trQuant.dequantiseAndInverseTransform(tu, back.data(), stride, levels.data(), lumaQp(4));
    for (int y = 0; y < c.height; y++)
    {
      for (int x = 0; x < c.width; x++)
      {
        ASSERT_NEAR(back[y * stride + x], residual[y * stride + x], 3) << x << "," << y;
      }
    }
    // A residual far below the step quantises to nothing.
    std::fill(residual.begin(), residual.end(), 1);
    // A block of ones has at most the energy of a single coefficient of 64 at 64x64, while the
    // step at QP 51 is 2^(47/6), about 228, so no level can reach 1.
    trQuant.forwardTransformAndQuantise(tu, residual.data(), stride, levels.data(), fine.data(), absSum,
                                        lumaQp(51));
    EXPECT_EQ(absSum, 0);
    EXPECT_FALSE(tu.codedBlockFlag);
    // back still holds the reconstruction from the first half, so the zeros checked below must be
    // written by this call. It also resets the margins to 0, as the next two checks show.
    trQuant.dequantiseAndInverseTransform(tu, back.data(), stride, levels.data(), lumaQp(51));
    EXPECT_EQ(tu.zeroRows, 0);
    EXPECT_EQ(tu.zeroCols, 0);
    for (int y = 0; y < c.height; y++)
    {
      for (int x = 0; x < c.width; x++)
      {
        ASSERT_EQ(back[y * stride + x], 0);
      }
    }
  }
}

TEST_F(TrQuant, InterTuResidualZeroWithoutCodedBlockAndChromaGetsTheLumaTerm)
{
  TrQuantTuParams tu = makeTu(8, 4, COMPONENT_Cb);
  tu.isIntra = false;
  tu.codedBlockFlag = false;
  // The residual starts at 99 so that a TU without a coded block has to clear it rather than skip
  // it.
  Samples residual(32, 99), luma(32);
  for (int i = 0; i < 32; i++)
  {
    luma[i] = Pel(8 * i - 100);
  }
  const Coeffs levels(32, 0);
  trQuant.invTransformInterTu(tu, residual.data(), 8, levels.data(), lumaQp(30), 0, luma.data(), 8, 8);
  EXPECT_EQ(residual, Samples(32, 0));
  // A weight of 4 out of 8 adds half the luma residual to a chroma residual of 0: luma -100 gives
  // -400 >> 3 = -50.
  trQuant.invTransformInterTu(tu, residual.data(), 8, levels.data(), lumaQp(30), 4, luma.data(), 8, 8);
  for (int i = 0; i < 32; i++)
  {
    EXPECT_EQ(residual[i], (4 * luma[i]) >> 3);
  }
  // With the coded-block flag the inverse path runs.
  Coeffs coded(32, 0);
  coded[0] = 10;
  tu.codedBlockFlag = true;
  // The reference call gets its own copy because the inverse path changes the record. With a
  // weight of 0 no luma term is added, so both calls must agree exactly.
  TrQuantTuParams reference = tu;
  Samples expected(32);
  trQuant.dequantiseAndInverseTransform(reference, expected.data(), 8, coded.data(), lumaQp(30));
  trQuant.invTransformInterTu(tu, residual.data(), 8, coded.data(), lumaQp(30), 0, luma.data(), 8, 8);
  EXPECT_EQ(residual, expected);
}

TEST_F(TrQuant, ReconfigurationSwitchesTheKltBuffersOnAndOff)
{
  trQuant.configure(64, 3, true, true, true, true, true, true);
  EXPECT_EQ(trQuant.getKltMode(), 3);
  EXPECT_EQ(trQuant.getMaxTrSize(), 64);
  // The calls go from mode 3 to 1, then off together with a larger maximum size, then on again, so
  // buffers are replaced, released and allocated anew on one object.
  trQuant.configure(64, 1);
  trQuant.configure(128, 0);
  EXPECT_EQ(trQuant.getKltMode(), 0);
  // The short form of the call turns RDOQ off again through its default arguments; a setting from
  // the earlier long call does not persist.
  EXPECT_FALSE(trQuant.getUseRdoq());
  trQuant.configure(128, 2);  // freed again by the destructor
}

// ---- Cross-component prediction ----

TEST(CrossComponentPredictionTest, WeightsShiftsSaturationAndInPlaceOnEveryForm)
{
  struct Case
  {
    int alpha, lumaDepth, chromaDepth;
    Pel luma, chroma;
    bool reverse;
    Pel expected;
  };
  // The luma value is first brought to the chroma bit depth, then p = (alpha * value) >> 3 is
  // subtracted, or added in reverse. With alpha 3 and luma 64, p = 192 >> 3 = 24 and the reverse
  // case gives 10 + 24 = 34. Forward, 32700 + 100 = 32800 wraps to -32736.
  const Case cases[] = {
    { 8, 8, 8, 57, 100, false, 43 },        // p = L
    { -1, 8, 8, 7, 0, false, 1 },           // p = -7 >> 3 = -1
    { 8, 10, 8, 13, 0, false, -3 },         // s = 13 >> 2 = 3
    { 8, 8, 10, 3, 0, false, -12 },         // s = 3 << 2 = 12
    { 8, 8, 8, 100, 32767, true, 32767 },   // reverse saturates
    { 8, 8, 8, -100, -32700, true, -32768 },
    { 8, 8, 8, -100, 32700, false, -32736 },  // forward wraps to 16 bits
    { 0, 8, 8, 500, -45, false, -45 },
    { 3, 8, 8, 64, 10, true, 34 },
  };
  // The plain and the SSE4.1 form must agree on each case, including wrapping forward and
  // saturation in reverse.
  for (KernelIsa isa : { KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41 })
  {
    const TrQuantKernels& k = getTrQuantKernels(isa);
    for (const Case& c : cases)
    {
      // A 128-bit register holds eight 16-bit samples, so the widths test a block smaller than one
      // register, an exact fit, and a full register with five samples left over.
      for (int width : { 1, 8, 13 })
      {
        SCOPED_TRACE(::testing::Message() << kernelIsaName(isa) << " alpha " << c.alpha << " L " << c.luma << " C "
                                          << c.chroma << " width " << width);
        const Samples luma(width * 2, c.luma);
        Samples chroma(width * 2, c.chroma), out(width * 2, 0);
        // The call with a separate output comes first, because the in-place call below overwrites
        // its chroma input.
        k.crossComponentPrediction(luma.data(), width, chroma.data(), width, out.data(), width, width, 2, c.alpha,
                                   c.lumaDepth - c.chromaDepth, c.reverse);
        EXPECT_EQ(out, Samples(width * 2, c.expected));
        k.crossComponentPrediction(luma.data(), width, chroma.data(), width, chroma.data(), width, width, 2, c.alpha,
                                   c.lumaDepth - c.chromaDepth, c.reverse);
        EXPECT_EQ(chroma, out) << "in place";
      }
    }
  }
  // The object's entry point takes the two bit depths.
  const Samples luma(8, 13);
  Samples chroma(8, 0);
  // Weight 8, luma at 10 bits and chroma at 8: 13 >> 2 = 3 is subtracted from 0. The chroma buffer
  // is both input and output here.
  TComTrQuant::predictChromaResidualFromLuma(8, 10, 8, luma.data(), 8, chroma.data(), 8, chroma.data(), 8, 8, 1,
                                             false);
  EXPECT_EQ(chroma, Samples(8, -3));
}
}  // namespace
