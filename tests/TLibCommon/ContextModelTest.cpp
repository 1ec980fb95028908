/*
 * Pins the arithmetic behind adaptive context models: the constant probability, bit cost, range
 * and renormalisation tables, the start state derived from an init value and a QP, and the limits
 * of the adapted estimates. ContextModel3DBuffer is then checked on top of these, for numbering
 * contexts across buffers and for estimating what each init table row would cost. Expected values
 * are partly fixed numbers and partly recomputed from the tables, so a wrong table entry can fail
 * several tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TLibCommon/ContextModel3DBuffer.h"
#include "TLibCommon/ProbabilityTables.h"

namespace
{
TEST(ProbabilityTables, SpotValues)
{
  EXPECT_EQ(ProbabilityTable[0], 614);
  EXPECT_EQ(ProbabilityTable[1], 647);
  EXPECT_EQ(ProbabilityTable[63], 16384);
  EXPECT_EQ(ProbabilityTable[64], 16384);
  EXPECT_EQ(ProbabilityTable[126], 32120);
  EXPECT_EQ(ProbabilityTable[127], 32153);
  for (int s = 1; s < NUM_PROBABILITY_STATES; s++)
  {
    EXPECT_GE(ProbabilityTable[s], ProbabilityTable[s - 1]) << "state " << s;
  }

  // Costs are in units of 1/32768 bit. Class 0 gives -log2(1 - 0.5 / 256) * 32768, about 92.4,
  // stored as 92.
  const int32_t fracStart[] = { 92, 278, 464, 651, 838 };
  for (int k = 0; k < 5; k++)
  {
    EXPECT_EQ(FractionalBitTable[k], fracStart[k]);
  }
  EXPECT_EQ(FractionalBitTable[256], 9 * 32768);
  EXPECT_EQ(FractionalBitTable[255], 9 * 32768);
  for (int k = 0; k < NUM_PROBABILITY_CLASSES; k++)
  {
    // The second half mirrors the first, so entry 256 equals entry 255, which is nine bits.
    ASSERT_EQ(FractionalBitTable[256 + k], FractionalBitTable[255 - k]) << "class " << k;
    ASSERT_NEAR(FractionalBitTable[k], -std::log2(1.0 - (k + 0.5) / 256) * 32768, 0.5);
  }

  const uint16_t row0[] = { 253, 257, 261, 265 };
  const uint16_t row256[] = { 128, 130, 132 };
  for (int r = 0; r < 4; r++)
  {
    EXPECT_EQ(RangeTable.v[0][r], row0[r]);
  }
  for (int r = 0; r < 3; r++)
  {
    EXPECT_EQ(RangeTable.v[256][r], row256[r]);
  }
  for (int q = 508; q < 512; q++)
  {
    for (int r = 0; r < CABAC_RANGE_COLUMNS; r++)
    {
      ASSERT_EQ(RangeTable.v[q][r], 3) << "row " << q;
    }
  }
  // For the listed indices from 1 to 63 the shift is the smallest one that lifts the index to at
  // least 64: 3 << 5 = 96, 7 << 4 = 112. Index 0 can never get there and has the fixed entry 7.
  const struct
  {
    int index;
    int shift;
  } renorm[] = { { 0, 7 }, { 1, 6 }, { 2, 5 }, { 3, 5 }, { 4, 4 }, { 7, 4 }, { 8, 3 }, { 16, 2 }, { 32, 1 }, { 63, 1 },
                 { 64, 0 }, { 127, 0 } };
  for (const auto& c : renorm)
  {
    EXPECT_EQ(RenormTable.v[c.index], c.shift) << "index " << c.index;
  }
}

TEST(ContextModel, InitialisationFromValueAndQp)
{
  // The init value splits into two 4-bit halves. 154 is 9 and 10: slope 9 * 5 - 45 = 0 and offset
  // (10 << 3) - 16 = 64, so QP has no influence. 255 gives slope 30 and offset 104, and at QP 51
  // the sum 95 + 104 = 199 is clipped to 126.
  const struct
  {
    int qp;
    int initValue;
    int state;
  } cases[] = {
    { 0, 154, 64 },   { 37, 154, 64 }, { 51, 154, 64 },  // slope 0, offset 64 at every QP
    { -5, 0, 1 },     { 0, 0, 1 },                        // a negative QP as 0; a state below 1 clipped
    { 60, 255, 126 }, { 51, 255, 126 },                   // a QP above 51 as 51; a state above 126 clipped
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(ContextModel::initState(c.qp, c.initValue), c.state) << "qp " << c.qp << " value " << c.initValue;
  }
  // v = 92: slope 5 * 5 - 45 = -20, offset (12 << 3) - 16 = 80; at QP 26: (26 * -20) >> 4 = -33 (arithmetic shift).
  EXPECT_EQ(ContextModel::initState(26, 92), 47);
  // -540 / 16 is -33.75. The arithmetic shift rounds down to -34, giving 80 - 34 = 46; rounding
  // toward zero would give 47.
  EXPECT_EQ(ContextModel::initState(27, 92), 46);  // -540 >> 4 = -34

  ContextModel ctx;
  // A window shift other than 4 and a usage mark are set first, so the checks below prove that
  // init() resets both.
  ctx.setWindowShift(7);
  ctx.markUsed();
  ctx.init(22, 154);
  EXPECT_EQ(ctx.getProb0(), 16384);
  EXPECT_EQ(ctx.getProb1(), 16384);
  EXPECT_EQ(ctx.getWindowShift(), 4);
  EXPECT_EQ(ctx.getUsageCount(), 0);
  ctx.init(0, 0);
  EXPECT_EQ(ctx.getProb0(), 647);
  ctx.init(51, 255);
  EXPECT_EQ(ctx.getProb0(), 32120);
}

TEST(ContextModel, EstimatesStayInsideTheOpenInterval)
{
  ContextModel ctx;
  ctx.init(0, 0);
  ctx.setWindowShift(1);
  for (int i = 0; i < 100; i++)
  {
    ctx.update(0);
  }
  // The lower limit is checked after a long run of zeros and the upper one after a long run of
  // ones, so neither estimate may reach 0 or 32768.
  EXPECT_GE(ctx.getProb0(), 1);
  EXPECT_GE(ctx.getProb1(), 1);
  for (int i = 0; i < 5000; i++)
  {
    ctx.update(1);
  }
  EXPECT_LE(ctx.getProb0(), 32767);
  EXPECT_LE(ctx.getProb1(), 32767);
  // RangeTable is read up to row 511 in the table test, so an estimate near its limit must not
  // select a higher row.
  EXPECT_LE(ctx.getRangeRow(), 511u);
}

TEST(ContextModel3DBuffer, NumberingInitAndCost)
{
  ContextModel models[10];
  int count = 0;
  // The constructor advances count by rows times columns, so the next buffer starts behind this
  // one. The first takes contexts 0 to 2 and the second 3 to 8, which makes second.get(1, 0)
  // number 3 + 3 = 6.
  ContextModel3DBuffer first(1, 3, models + count, count);
  ContextModel3DBuffer second(2, 3, models + count, count);
  EXPECT_EQ(count, 9);
  EXPECT_EQ(second.getSize(), 6u);
  EXPECT_EQ(first[2].getIndex(), 2);
  EXPECT_EQ(second.get(1, 0).getIndex(), 6);
  EXPECT_EQ(&second.get(1, 2), &models[8]);

  // One row per slice type: B, P, I.
  const uint8_t table[3 * 3] = { 154, 154, 154, 0, 0, 0, 255, 255, 255 };
  // Slice type 1 selects the middle row of zeros, which ends in state 1 and probability 647.
  first.initFromTable(1, 30, table);
  EXPECT_EQ(first[0].getProb0(), 647);
  first.initFromTable(2, 30, table);
  EXPECT_EQ(first[1].getProb1(), ProbabilityTable[ContextModel::initState(30, 255)]);

  // Never-used contexts cost nothing under any table.
  for (int sliceType = 0; sliceType < 3; sliceType++)
  {
    EXPECT_EQ(first.estimateInitTableCost(sliceType, 30, table), 0u);
  }

  // One used context at probability one half: each table row costs the mean of its
  // zero-bin and one-bin costs.
  first.initFromTable(0, 30, table);
  // Marked after the initialisation, because ContextModel::init() clears the usage count. The
  // other two contexts stay unused and add nothing to the cost.
  first[1].markUsed();
  // Dropping 7 of the 15 probability bits leaves 256 classes. Value 255 at QP 30 gives state 126,
  // and 32120 >> 7 = 250.
  const uint32_t cls = uint32_t(ProbabilityTable[ContextModel::initState(30, 255)]) >> 7;
  // Entries cls and 256 + cls are the costs of the two bin values, weighted equally because the
  // context stands at one half.
  const uint32_t expected = uint32_t((FractionalBitTable[cls] + FractionalBitTable[256 + cls]) * 0.5);
  EXPECT_EQ(first.estimateInitTableCost(2, 30, table), expected);
  EXPECT_NEAR(first.estimateInitTableCost(0, 30, table), 32768.0, 1.0);  // about 1 bit at one half
  EXPECT_GT(first.estimateInitTableCost(2, 30, table), first.estimateInitTableCost(0, 30, table));
}
}  // namespace
