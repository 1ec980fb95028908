// The ALF parameter record's allocation, reset and copy, and the shape tables.

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "TLibCommon/TComAdaptiveLoopFilter.h"

namespace
{
// Checks how an ALF parameter record is allocated, cleared and copied, then checks the static
// shape and fixed-filter tables. The fixture allocates two records from one filter object, whose
// picture geometry sizes their flag arrays. The record tests fill the first with seeded
// non-default values, run clearAlfParams or copyAlfParams, and compare fields by hand. The table
// tests need no fixture because they read only static members, and they recompute the expected
// numbering, counts and sums from the geometry.
class AlfRecordTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // 416x240 with 64x64 CTUs: 7 x 4 CTUs, depth 4 gives 64 flags per CTU.
    m_alf.create(416, 240, CHROMA_420, 64, 64, 4, 8, 8);
    m_alf.allocateAlfParams(&m_a);
    m_alf.allocateAlfParams(&m_b);
  }
  void TearDown() override
  {
    // The records are released before the filter object that allocated them is destroyed.
    TComAdaptiveLoopFilter::releaseAlfParams(&m_a);
    TComAdaptiveLoopFilter::releaseAlfParams(&m_b);
    m_alf.destroy();
  }

  // Fills every field of a record with values that differ from the reset state.
  static void scribble(AlfPictureParams& p, int seed)
  {
    // Needs an allocated record, because the flag loop below runs to its cu_flags_capacity. The
    // capacity and num_ctus are left alone so that the record still describes its own array.
    p.alf_flag = 1;
    p.cu_control_flag = 1;
    p.chroma_idc = 3;
    p.tap = 7;
    p.tap_v = 7;
    p.num_coeff = 13;
    p.tap_chroma = 5;
    p.num_coeff_chroma = 7;
    p.filter_shape = 1;
    p.filter_mode = 2;
    p.num_fixed_filters = 9;
    p.iPredPattern = 2;
    p.num_filters = 4;
    p.temproalPredFlag = false;
    p.prev_idx = 3;
    p.filters_per_group_diff = 3;
    p.filters_per_group = 4;
    p.zero_filters_flag = true;
    p.pred_from_previous = 1;
    p.golomb_order_start = 2;
    p.num_cu_flags = 17;
    p.cu_control_depth = 2;
    for (int i = 0; i < ALF_CHROMA_COEF_ROW; i++)
    {
      p.coeff_chroma[i] = seed + i;
      p.coeff_chroma_final[i] = seed - i;
    }
    for (int c = 0; c < ALF_NUM_CLASSES; c++)
    {
      p.class_filter_idx[c] = (c + seed) % 4;
      p.class_filter_idx_copy[c] = (c + seed + 1) % 4;
      p.fixed_filter_idx[c] = int8_t((c + seed) % 17);
      // False for classes 0, 3, 6 and so on, so a reset to true shows up there.
      p.filter_coded[c] = (c % 3) != 0;
      for (int k = 0; k < ALF_COEF_ROW; k++)
      {
        // Seed, class and position all enter the value: seed 3 at [24][41] gives 300 + 24 + 41 =
        // 365, which a zeroed destination cannot match.
        p.coeff_final[c][k] = seed * 100 + c + k;
        p.coeff_coded[c][k] = seed * 10 - c - k;
      }
    }
    for (int g = 0; g < ALF_NUM_GOLOMB_ORDERS; g++)
    {
      p.golomb_order[g] = seed + g;
    }
    for (int i = 0; i < p.cu_flags_capacity; i++)
    {
      // Neighbouring flags always differ, so any adjacent pair sums to 1 whatever the seed.
      p.cu_flags[i] = unsigned((i + seed) & 1);
    }
  }

  TComAdaptiveLoopFilter m_alf;
  AlfPictureParams m_a;
  AlfPictureParams m_b;
};

TEST_F(AlfRecordTest, AllocationSizesTheFlagsByCtusAndDepthAndResetsTheControlFields)
{
  // Partial CTUs count: 416 / 64 = 6.5 rounds up to 7 columns and 240 / 64 = 3.75 to 4 rows.
  EXPECT_EQ(28, m_a.num_ctus);
  EXPECT_EQ(28 << 6, m_a.cu_flags_capacity);
  EXPECT_EQ(-1, m_a.prev_idx);
  EXPECT_EQ(16, m_a.num_fixed_filters);
  EXPECT_FALSE(m_a.temproalPredFlag);
  for (int c = 0; c < ALF_NUM_CLASSES; c++)
  {
    for (int k = 0; k < ALF_COEF_ROW; k++)
    {
      ASSERT_EQ(0, m_a.coeff_final[c][k]);
      ASSERT_EQ(0, m_a.coeff_coded[c][k]);
    }
  }
  for (int i = 0; i < m_a.cu_flags_capacity; i++)
  {
    ASSERT_EQ(0u, m_a.cu_flags[i]);
  }
}

TEST_F(AlfRecordTest, ClearResetsTheTabledFieldsAndKeepsTheOthers)
{
  scribble(m_a, 5);
  // scribble writes 5, which is also the value expected after the reset, so a different one is
  // needed to see the reset happen.
  m_a.tap_chroma = 9;
  TComAdaptiveLoopFilter::clearAlfParams(&m_a);
  EXPECT_EQ(0, m_a.alf_flag);
  EXPECT_EQ(0, m_a.cu_control_flag);
  EXPECT_EQ(0, m_a.chroma_idc);
  EXPECT_EQ(5, m_a.tap_chroma);
  EXPECT_EQ(16, m_a.num_fixed_filters);
  EXPECT_EQ(-1, m_a.prev_idx);
  EXPECT_EQ(0, m_a.num_cu_flags);
  EXPECT_FALSE(m_a.zero_filters_flag);
  EXPECT_EQ(0, m_a.coeff_final[24][41]);
  EXPECT_EQ(0, m_a.coeff_coded[3][7]);
  EXPECT_EQ(0, m_a.coeff_chroma[6]);
  for (int c = 0; c < ALF_NUM_CLASSES; c++)
  {
    EXPECT_TRUE(m_a.filter_coded[c]);
    EXPECT_EQ(0, m_a.fixed_filter_idx[c]);
  }
  // Kept: the chroma count, the first Golomb order, the CTU count, the control depth and
  // the flags themselves.
  EXPECT_EQ(7, m_a.num_coeff_chroma);
  EXPECT_EQ(2, m_a.golomb_order_start);
  EXPECT_EQ(28, m_a.num_ctus);
  EXPECT_EQ(2, m_a.cu_control_depth);
  // Seed 5 set these two flags to 1 and 0. Cleared flags would sum to 0.
  EXPECT_EQ(1u, m_a.cu_flags[0] + m_a.cu_flags[1]);
}

TEST_F(AlfRecordTest, CopyTakesEverythingButTheStoreAndGeometryFields)
{
  scribble(m_a, 3);
  // The flag is set in the source only, so finding it still false in the destination shows that it
  // is not copied. The destination's false value is also the case in which the CU flags are taken
  // over.
  m_a.temproalPredFlag = true;
  // These differ from the 3 and 2 that scribble put in the source, so an overwrite would be
  // noticed.
  m_b.prev_idx = 1;
  m_b.cu_control_depth = 1;
  TComAdaptiveLoopFilter::copyAlfParams(&m_b, &m_a);
  EXPECT_FALSE(m_b.temproalPredFlag);
  EXPECT_EQ(1, m_b.prev_idx);
  EXPECT_EQ(1, m_b.cu_control_depth);
  EXPECT_EQ(28, m_b.num_ctus);
  EXPECT_EQ(1, m_b.alf_flag);
  EXPECT_EQ(17, m_b.num_cu_flags);
  EXPECT_EQ(3, m_b.chroma_idc);
  EXPECT_EQ(9, m_b.num_fixed_filters);
  EXPECT_EQ(m_a.coeff_final[24][41], m_b.coeff_final[24][41]);
  EXPECT_EQ(m_a.coeff_coded[12][3], m_b.coeff_coded[12][3]);
  EXPECT_EQ(m_a.coeff_chroma_final[13], m_b.coeff_chroma_final[13]);
  EXPECT_EQ(m_a.golomb_order[41], m_b.golomb_order[41]);
  for (int c = 0; c < ALF_NUM_CLASSES; c++)
  {
    EXPECT_EQ(m_a.class_filter_idx_copy[c], m_b.class_filter_idx_copy[c]);
    EXPECT_EQ(m_a.filter_coded[c], m_b.filter_coded[c]);
    EXPECT_EQ(m_a.fixed_filter_idx[c], m_b.fixed_filter_idx[c]);
  }
  for (int i = 0; i < m_a.cu_flags_capacity; i++)
  {
    ASSERT_EQ(m_a.cu_flags[i], m_b.cu_flags[i]);
  }
}

TEST_F(AlfRecordTest, TemporallyPredictedDestinationKeepsItsOwnFlags)
{
  scribble(m_a, 4);
  m_b.temproalPredFlag = true;
  m_b.alf_flag = 1;
  m_b.cu_control_flag = 0;
  m_b.chroma_idc = 2;
  m_b.num_cu_flags = 5;
  // scribble writes only 0 or 1, so a 7 that survives must be the destination's own flag.
  m_b.cu_flags[0] = 7;
  TComAdaptiveLoopFilter::copyAlfParams(&m_b, &m_a);
  EXPECT_TRUE(m_b.temproalPredFlag);
  EXPECT_EQ(0, m_b.cu_control_flag);
  EXPECT_EQ(2, m_b.chroma_idc);
  EXPECT_EQ(5, m_b.num_cu_flags);
  EXPECT_EQ(7u, m_b.cu_flags[0]);
  // The luma coefficients and the shape still come from the source; only the control fields
  // checked above stay.
  EXPECT_EQ(m_a.coeff_final[7][20], m_b.coeff_final[7][20]);
  EXPECT_EQ(m_a.filter_shape, m_b.filter_shape);
}

// Every shape is the diamond |dy| + |dx| <= tap / 2, numbered in raster order, with the
// centre last; the Golomb groups are the distance from the ring's edge.
TEST(AlfShapeTables, ShapesAreRasterNumberedDiamonds)
{
  for (int s = 0; s < ALF_NUM_SHAPES; s++)
  {
    SCOPED_TRACE(s);
    const int radius = TComAdaptiveLoopFilter::s_shapeTaps[s] / 2;
    // Numbers start at 1 because 0 in the table marks a position outside the shape.
    int next = 1;
    for (int k = 0; k < ALF_NUM_POSITIONS; k++)
    {
      // Positions run along rows of a 9-wide grid centred on (4, 4): k = 31 gives dy = -1, dx = 0,
      // and k = 40 is the centre. For tap 5 the radius is 2, and the rows hold 1, 3 and 3
      // positions, 7 coefficients in total.
      const int dy = k / 9 - 4;
      const int dx = k % 9 - 4;
      const bool inside = std::abs(dy) + std::abs(dx) <= radius;
      EXPECT_EQ(inside ? next : 0, TComAdaptiveLoopFilter::s_shapeCoeffNumber[s][k]) << "position " << k;
      next += inside ? 1 : 0;
    }
    // next has moved one past the last number given out.
    EXPECT_EQ(TComAdaptiveLoopFilter::s_shapeNumCoeff[s], next - 1);
    EXPECT_EQ(TComAdaptiveLoopFilter::s_shapeNumCoeff[s],
              TComAdaptiveLoopFilter::numCoeffForTap(TComAdaptiveLoopFilter::s_shapeTaps[s]));
    int maxGroup = 0;
    // Stops before the last coefficient, the centre, which takes no part in the maximum group.
    for (int n = 0; n < TComAdaptiveLoopFilter::s_shapeNumCoeff[s] - 1; n++)
    {
      maxGroup = std::max(maxGroup, TComAdaptiveLoopFilter::s_golombGroup[s][n]);
    }
    EXPECT_EQ(TComAdaptiveLoopFilter::s_shapeMaxGolombGroup[s], maxGroup);
  }
}
}  // namespace

namespace
{
TEST(AlfFixedFilters, EveryRowSumsTo512AndTheKnownRowsAreKept)
{
  const int known[4][ALF_MAX_NUM_COEF] = {
    { 0, -6, 3, -6, -8, -2, 7, 0, -5, -10, -1, 28, 64, 36, 4, -2, -1, 7, 15, 68, 130 },
    { -6, -5, 6, -4, -5, 1, 10, 4, 3, -7, 4, 24, 53, 34, 11, 2, -9, 8, 20, 61, 102 },
    { 2, 1, -8, -1, -3, -14, -1, -11, 0, 0, -12, 30, 80, 38, -10, 3, 2, -11, 4, 83, 168 },
    { -1, -6, 8, 0, 4, -2, 8, -20, 8, 7, -16, -9, 17, 14, -16, 4, 2, -11, 0, 85, 360 },
  };
  // Pairs of class and filter index, in the same order as the rows of known.
  const int knownAt[4][2] = { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 24, 15 } };
  for (int i = 0; i < 4; i++)
  {
    const int* row = TComAdaptiveLoopFilter::fixedFilter(knownAt[i][0], knownAt[i][1]);
    EXPECT_TRUE(std::equal(known[i], known[i] + ALF_MAX_NUM_COEF, row)) << "known row " << i;
  }
  int distinct = 0;
  for (int c = 0; c < ALF_NUM_CLASSES; c++)
  {
    for (int f = 0; f < ALF_NUM_FIXED_FILTERS; f++)
    {
      const int* row = TComAdaptiveLoopFilter::fixedFilter(c, f);
      int sum = 0;
      for (int k = 0; k < ALF_MAX_NUM_COEF - 1; k++)
      {
        sum += row[k];
        // Only the side coefficients are bounded; a centre may be far larger, such as the 360 in
        // the last known row.
        EXPECT_LE(std::abs(row[k]), 100);
      }
      // A side coefficient weighs two mirrored samples and so counts twice, the centre once. The
      // first known row has a side sum of 191, and 2 x 191 + 130 = 512.
      EXPECT_EQ(512, 2 * sum + row[ALF_MAX_NUM_COEF - 1]) << "class " << c << " filter " << f;
      // Compares a row only with the one before it in the same class, so f = 0 adds nothing and
      // equal rows further apart would not be noticed.
      distinct += (f > 0 && !std::equal(row, row + ALF_MAX_NUM_COEF, TComAdaptiveLoopFilter::fixedFilter(c, f - 1)));
    }
  }
  EXPECT_EQ(ALF_NUM_CLASSES * (ALF_NUM_FIXED_FILTERS - 1), distinct);
}
}  // namespace
