/*
 * Checks the SEI message classes and the list functions that pass messages around as raw pointers.
 * The first tests look at payload numbers, defaults and copying of values. The list tests then
 * follow ownership: selecting shares pointers, taking moves them to a new list, and clearing
 * deletes them. Message types that raise g_destroyed in their destructors make the deletions
 * countable, so a test that reads the counter must reset it first.
 */
#include <gtest/gtest.h>

#include "TLibCommon/SEI.h"

namespace
{
// A message that counts its destructions, to check ownership.
int g_destroyed = 0;
struct CountedRecoveryPoint : public SEIRecoveryPoint
{
  // Runs even though the lists delete through SEI pointers, because the base destructor is
  // virtual.
  ~CountedRecoveryPoint() override { g_destroyed++; }
};
struct CountedNoDisplay : public SEINoDisplay
{
  ~CountedNoDisplay() override { g_destroyed++; }
};

TEST(SEIMessages, PayloadTypesAndDefaults)
{
  SEIDisplayOrientation orientation;
  EXPECT_EQ(orientation.payloadType(), SEI::DISPLAY_ORIENTATION);
  EXPECT_TRUE(orientation.m_cancelFlag);
  EXPECT_EQ(orientation.m_anticlockwiseRotation, 0u);

  // The payload types are written as plain numbers because they go into the bitstream: a
  // renumbered enumerator would still match itself, but not these.
  EXPECT_EQ(SEIBufferingPeriod().payloadType(), 0);
  EXPECT_EQ(SEIPictureTiming().payloadType(), 1);
  EXPECT_EQ(SEIuserDataUnregistered().payloadType(), 5);
  EXPECT_EQ(SEIDecodedPictureHash().payloadType(), 132);
  EXPECT_EQ(SEIScalableNesting().payloadType(), 133);
  EXPECT_EQ(SEIKneeFunctionInfo().payloadType(), 141);
  EXPECT_FALSE(SEIGradualDecodingRefreshInfo().m_gdrForegroundFlag);
  EXPECT_TRUE(SEITempMotionConstrainedTileSets().m_tile_set_data.empty());
  // The last element of the array is read to show that the zeroing reaches its end.
  EXPECT_EQ(SEIBufferingPeriod().m_initialAltCpbRemovalDelayOffset[31][1], 0u);
}

TEST(SEIMessages, CopyValuesToCopiesEveryField)
{
  SEIBufferingPeriod bp;
  bp.m_bpSeqParameterSetId = 3;
  // Uses the last array element, so a copy that stops early would be noticed.
  bp.m_initialCpbRemovalDelay[31][1] = 900;
  bp.m_auCpbRemovalDelayDelta = 7;
  SEIBufferingPeriod bpCopy;
  bp.copyValuesTo(bpCopy);
  EXPECT_EQ(bpCopy.m_bpSeqParameterSetId, 3u);
  EXPECT_EQ(bpCopy.m_initialCpbRemovalDelay[31][1], 900u);
  EXPECT_EQ(bpCopy.m_auCpbRemovalDelayDelta, 7u);

  SEIPictureTiming pt;
  pt.m_picDpbOutputDelay = 4;
  pt.m_numNalusInDuMinus1 = { 1, 2, 3 };
  pt.m_duCpbRemovalDelayMinus1 = { 9 };
  SEIPictureTiming ptCopy;
  // The target starts with a value of its own, which shows that copying replaces the vector;
  // appending would leave { 5, 1, 2, 3 }.
  ptCopy.m_numNalusInDuMinus1 = { 5 };
  pt.copyValuesTo(ptCopy);
  EXPECT_EQ(ptCopy.m_picDpbOutputDelay, 4u);
  EXPECT_EQ(ptCopy.m_numNalusInDuMinus1, (std::vector<uint32_t>{ 1, 2, 3 }));
  EXPECT_EQ(ptCopy.m_duCpbRemovalDelayMinus1, (std::vector<uint32_t>{ 9 }));
}

TEST(SEIMessageLists, SelectSharesTakeMovesClearDeletes)
{
  // The counter is global and keeps its value between tests.
  g_destroyed = 0;
  SEIMessages list;
  SEI* a = new CountedRecoveryPoint;
  SEI* b = new CountedNoDisplay;
  SEI* c = new CountedRecoveryPoint;
  list = { a, b, c };

  {
    SEIMessages selected = selectSeiMessagesByType(list, SEI::RECOVERY_POINT);
    EXPECT_EQ(selected, (SEIMessages{ a, c }));
    EXPECT_EQ(list.size(), 3u);
    // The selection owns nothing: dropping it deletes nothing.
  }
  EXPECT_EQ(g_destroyed, 0);

  // Taking a type that is not in the list must leave both its contents and their order as they
  // were.
  SEIMessages none = takeSeiMessagesByType(list, SEI::TIME_CODE);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(list, (SEIMessages{ a, b, c }));

  SEIMessages taken = takeSeiMessagesByType(list, SEI::RECOVERY_POINT);
  EXPECT_EQ(taken, (SEIMessages{ a, c }));
  EXPECT_EQ(list, (SEIMessages{ b }));

  // Deletes a and c, which now belong to this list alone. b stays in the first list and is the
  // third deletion below.
  clearSeiMessageList(taken);
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(g_destroyed, 2);
  clearSeiMessageList(list);
  EXPECT_EQ(g_destroyed, 3);
}

// The two nested messages and the plain one beside them are counted, which gives 3. The nesting
// message itself has no counter. A second deletion through the shared view would push the number
// higher.
TEST(SEIMessageLists, NestingDeletesNestedMessagesOnce)
{
  g_destroyed = 0;
  SEIMessages outer;
  SEIScalableNesting* nesting = new SEIScalableNesting;
  nesting->m_nestedSEIs.push_back(new CountedRecoveryPoint);
  nesting->m_nestedSEIs.push_back(new CountedNoDisplay);
  // Writes the last slot, so an array shorter than MAX_NESTING_OPS would show up under the
  // sanitizer.
  nesting->m_nestingMaxTemporalIdPlus1[SEIScalableNesting::MAX_NESTING_OPS - 1] = 3;
  outer.push_back(nesting);
  outer.push_back(new CountedNoDisplay);

  // A selection of the nested messages shares them; the nesting message still frees them.
  SEIMessages view = selectSeiMessagesByType(nesting->m_nestedSEIs, SEI::NO_DISPLAY);
  EXPECT_EQ(view.size(), 1u);
  // From here on the pointer in view dangles, so its size is checked before this call and the list
  // is not used afterwards.
  clearSeiMessageList(outer);
  EXPECT_EQ(g_destroyed, 3);
  EXPECT_TRUE(outer.empty());
}

TEST(SEIMessageLists, ChromaSamplingFilterHintFreesItsTables)
{
  // Run under the address sanitizer this shows the tables are freed exactly once.
  SEIChromaSamplingFilterHint* hint = new SEIChromaSamplingFilterHint;
  hint->m_verChromaFilterIdc = 1;
  hint->m_numVerticalFilters = 2;
  // The lengths are stored minus one: 2 and 4 mean rows of 3 and 5 coefficients, matching the
  // arrays below. The message takes over the outer arrays as well as the rows, so everything must
  // come from new[].
  hint->m_verTapLengthMinus1 = new int[2]{ 2, 4 };
  hint->m_verFilterCoeff = new int*[2];
  hint->m_verFilterCoeff[0] = new int[3]();
  hint->m_verFilterCoeff[1] = new int[5]();
  hint->m_horChromaFilterIdc = 1;
  hint->m_numHorizontalFilters = 1;
  hint->m_horTapLengthMinus1 = new int[1]{ 0 };
  hint->m_horFilterCoeff = new int*[1];
  hint->m_horFilterCoeff[0] = new int[1]{ 64 };
  // The second message has no tables set, so its destructor must also cope with the default state.
  SEIMessages list = { hint, new SEIChromaSamplingFilterHint };
  clearSeiMessageList(list);
  EXPECT_TRUE(list.empty());
}
}  // namespace
