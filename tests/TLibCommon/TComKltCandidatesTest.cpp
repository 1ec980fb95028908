// KltCandidateList: ascending insertion, the first of equal costs kept, the last entry
// falling off, the valid count; and the cost thresholds of the two searches.

#include <gtest/gtest.h>

#include "TLibCommon/TComKltCandidates.h"

namespace
{
class KltList : public ::testing::Test
{
protected:
  void SetUp() override
  {
    list.create();
    list.resetForInter(kThreshold);
  }
  static constexpr int kThreshold = 1000;
  KltCandidateList list;
};

TEST_F(KltList, ResetFillsEveryCostWithTheThresholdAndNothingIsValid)
{
  EXPECT_EQ(list.capacity, KLT_MAX_CANDIDATES);
  EXPECT_EQ(list.threshold, kThreshold);
  EXPECT_EQ(list.worstCost(), kThreshold);
  EXPECT_EQ(list.countValid(), 0);
}

TEST_F(KltList, KeepsAscendingCostsAndDropsACostAlreadyListed)
{
  list.insertKltCandidate(50, 1, 1, 0);
  list.insertKltCandidate(20, 2, 2, 1);
  list.insertKltCandidate(50, 3, 3, 2);  // same cost as the first: dropped
  list.insertKltCandidate(35, 4, 4, 3);
  list.insertKltCandidate(0, 5, 5, 4);
  ASSERT_EQ(list.countValid(), 4);
  const int costs[] = { 0, 20, 35, 50 };
  const int xs[] = { 5, 2, 4, 1 };
  for (int i = 0; i < 4; i++)
  {
    EXPECT_EQ(list.cost[i], costs[i]);
    EXPECT_EQ(list.posX[i], xs[i]);
    EXPECT_EQ(list.posY[i], xs[i]);
  }
  EXPECT_EQ(list.refIdx[3], 0) << "the first of two equal costs stays";
}

TEST_F(KltList, AFullListKeepsTheHundredLowestCosts)
{
  for (int c = 200; c > 0; c--)
  {
    if (c < list.worstCost())
    {
      list.insertKltCandidate(c, c, -c, c % 7);
    }
  }
  ASSERT_EQ(list.countValid(), KLT_MAX_CANDIDATES);
  EXPECT_EQ(list.cost[0], 1);
  EXPECT_EQ(list.cost[99], 100);
  EXPECT_EQ(list.worstCost(), 100);
  // A cost just below the worst goes last; the previous last falls off.
  list.insertKltCandidate(99, 7, 7, 3);  // 99 is listed already: dropped
  EXPECT_EQ(list.posX[98], 99);
  list.resetForIntra(kThreshold);
  list.insertKltCandidate(999, 0, 0, 0);
  EXPECT_EQ(list.cost[0], 999);
  EXPECT_EQ(list.cost[1], kThreshold);
  EXPECT_EQ(list.countValid(), 1);
}

TEST(KltThresholds, AQuarterOfTheSampleRangeOverTheComparedArea)
{
  struct Case
  {
    int bitDepth, blockSize, intra, inter;
  };
  const Case cases[] = {
    { 8, 4, 64 * (49 - 16), 64 * 49 },
    { 8, 32, 64 * (35 * 35 - 32 * 32), 64 * 35 * 35 },
    { 10, 8, 14592, 30976 },
    { 10, 16, 256 * (19 * 19 - 256), 256 * 19 * 19 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.bitDepth << " bits, block " << c.blockSize);
    EXPECT_EQ(kltIntraThreshold(c.bitDepth, c.blockSize, 3), c.intra);
    EXPECT_EQ(kltInterThreshold(c.bitDepth, c.blockSize, 3), c.inter);
  }
}
}  // namespace
