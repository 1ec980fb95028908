/*
 * Checks the initial contents of the statistics store and the layout of its tables by slice type,
 * QP slot and context.
 */
#include <gtest/gtest.h>

#include <memory>

#include "TLibCommon/TComStats.h"

namespace
{
TEST(TComStats, FreshStoreIsEmpty)
{
  std::unique_ptr<TComStats> stats(new TComStats);
  EXPECT_EQ(stats->getLastIrapPoc(), 0);
  for (int t = 0; t < NUMBER_OF_SLICE_TYPES; t++)
  {
    for (int s = 0; s < NUM_STATS_QP_SLOTS; s++)
    {
      const TComStatsSlot& slot = stats->getSlot(t, s);
      ASSERT_EQ(slot.inUse, 0);
      ASSERT_EQ(slot.isNew, 0);
      ASSERT_EQ(slot.qp, 0);
      // A new slot starts at state -1, not at 0, which is the value a random-access reset writes
      // to B and P slots.
      ASSERT_EQ(slot.state, -1);
      for (int c = 0; c < MAX_NUM_CTX_MOD; c++)
      {
        ASSERT_EQ(stats->getWindowSizes(t, s)[c], 4);
        ASSERT_EQ(stats->getWindowSignalFlags(t, s)[c], 0);
      }
    }
  }
}

TEST(TComStats, StoredProbabilitiesOnlyForBAndP)
{
  std::unique_ptr<TComStats> stats(new TComStats);
  EXPECT_EQ(TComStats::NUM_STORED_SLICE_TYPES, 2);
  for (int t = B_SLICE; t <= P_SLICE; t++)
  {
    for (int s = 0; s < NUM_STATS_QP_SLOTS; s++)
    {
      // The table is an array of row pointers. The rows must lie one value apart in a single
      // block, so that code may treat them as contiguous.
      uint16_t** probs = stats->getStoredProbabilities(t, s);
      ASSERT_NE(probs, nullptr);
      // One value per context row, all rows over one zeroed block.
      for (int c = 0; c < MAX_NUM_CTX_MOD; c++)
      {
        ASSERT_EQ(probs[c], probs[0] + c);
        ASSERT_EQ(probs[c][0], 0);
      }
    }
  }
  // Slots of different slice types and QP slots are independent.
  stats->getStoredProbabilities(P_SLICE, 51)[383][0] = 1234;
  stats->getWindowSizes(I_SLICE, 0)[0] = 7;
  // The writes went to the same slot numbers under another slice type, so an index that ignored
  // the type would show up here.
  EXPECT_EQ(stats->getStoredProbabilities(B_SLICE, 51)[383][0], 0);
  EXPECT_EQ(stats->getWindowSizes(P_SLICE, 0)[0], 4);
}
}  // namespace
