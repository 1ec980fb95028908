// TComTrQuant adaptive QP selection: pooling of level statistics and the slice QP offset
// derived from them.

#include <gtest/gtest.h>

#include "TLibCommon/TComTrQuant.h"

namespace
{
class SliceQp : public ::testing::Test
{
protected:
  void SetUp() override
  {
    trQuant.configure(MAX_TRANSFORM_SIZE, 0, true, false, false, true, false, true);
    trQuant.resetSliceQpOffsets();
    trQuant.clearLevelStatistics();
  }

  // count levels of value u whose fine-precision levels are u * 128 * ratio.
  void pool(int count, int u, double ratio)
  {
    for (int i = 0; i < count; i++)
    {
      trQuant.addLevelStatistic(i % 2 ? u : -u, TCoeff(u * 128 * ratio + 0.5));
    }
  }

  TComTrQuant trQuant;
};

TEST_F(SliceQp, OffsetsStartAtOneFromBaseQp17)
{
  for (int q = 0; q <= MAX_QP; q++)
  {
    EXPECT_EQ(trQuant.getSliceQpOffset(q), q >= 17 ? 1 : 0) << "QP " << q;
  }
}

TEST_F(SliceQp, StatisticsPoolLevelsByValueAndFromThirtyTogether)
{
  trQuant.addLevelStatistic(3, 390);
  trQuant.addLevelStatistic(-3, 380);
  trQuant.addLevelStatistic(29, 29 * 128 + 5);
  trQuant.addLevelStatistic(30, 30 * 128 + 7);
  trQuant.addLevelStatistic(-500, 500 * 128 - 9);
  EXPECT_EQ(trQuant.getLevelStatCount(3), 2);
  EXPECT_DOUBLE_EQ(trQuant.getLevelStatSum(3), 770);
  EXPECT_EQ(trQuant.getLevelStatCount(29), 1);
  EXPECT_EQ(trQuant.getLevelStatCount(30), 2);
  EXPECT_DOUBLE_EQ(trQuant.getLevelStatSum(30), 7 - 9);  // only the fraction beyond u << 7
  trQuant.clearLevelStatistics();
  EXPECT_EQ(trQuant.getLevelStatCount(3), 0);
  EXPECT_DOUBLE_EQ(trQuant.getLevelStatSum(30), 0);
}

TEST_F(SliceQp, MatchingQpWithinThreeOfTheQpUsed)
{
  struct Case
  {
    int qpBase, qpUsed;
    double ratio;  // mean fine-precision value per unit level over 128
    int expectedQp;
  };
  // From base QP 17 the comparison is against the step of each QP itself, so a matching
  // mean lands one above; below 17 against the midpoint of two steps.
  const Case cases[] = {
    { 30, 30, 1.0, 31 },  { 30, 31, 1.0, 32 },  { 30, 30, 2.0, 33 },  // a step of QP 36: +3 at most
    { 30, 30, 0.5, 27 },  // QP 24: -3 at most
    { 30, 30, 1.2, 32 },  // between the steps of QP 31 and 32
    { 10, 10, 1.0, 10 },  { 10, 12, 0.8, 10 },  { 16, 16, 1.13, 17 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "base " << c.qpBase << " used " << c.qpUsed << " ratio " << c.ratio);
    trQuant.clearLevelStatistics();
    pool(100, 1, c.ratio);
    pool(30, 4, c.ratio);
    trQuant.adaptSliceQpFromLevelStatistics(c.qpBase, c.qpUsed);
    EXPECT_EQ(c.qpBase + trQuant.getSliceQpOffset(c.qpBase), c.expectedQp);
  }
}

TEST_F(SliceQp, FewLevelsOnlyLargeLevelsOrNoRdoqKeepTheQp)
{
  // 120 levels are too few: the QP used stands.
  pool(120, 2, 2.0);
  trQuant.adaptSliceQpFromLevelStatistics(30, 32);
  EXPECT_EQ(trQuant.getSliceQpOffset(30), 2);
  // Only levels of 30 and more: nothing to compare per unit level.
  trQuant.clearLevelStatistics();
  pool(200, 40, 2.0);
  trQuant.adaptSliceQpFromLevelStatistics(30, 32);
  EXPECT_EQ(trQuant.getSliceQpOffset(30), 2);
  // The pool of 30 and more counts towards the 120 but not into the mean.
  trQuant.clearLevelStatistics();
  pool(100, 1, 1.0);
  pool(21, 35, 3.0);
  trQuant.adaptSliceQpFromLevelStatistics(30, 30);
  EXPECT_EQ(trQuant.getSliceQpOffset(30), 1);
  // Without RDOQ the comparison starts from the base QP against midpoints.
  trQuant.configure(MAX_TRANSFORM_SIZE, 0, false, false, false, true, false, true);
  trQuant.clearLevelStatistics();
  pool(100, 1, 1.0);
  pool(30, 4, 1.0);
  trQuant.adaptSliceQpFromLevelStatistics(30, 33);
  EXPECT_EQ(trQuant.getSliceQpOffset(30), 0);
  trQuant.clearLevelStatistics();
  trQuant.adaptSliceQpFromLevelStatistics(30, 33);
  EXPECT_EQ(trQuant.getSliceQpOffset(30), 0);
}
}  // namespace
