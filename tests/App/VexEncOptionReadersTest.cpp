/*
 * Feeds option text to the stream readers for GOP entries, enumerations and optional values, and
 * checks both the value stored and whether the stream accepted the text. These readings go through
 * readValue, which stands in for the option parser. The two plain helper functions, for the chroma
 * format number and for clamping, are called directly.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "VexEncCfg.h"
#include "VexEncOptionReaders.h"

namespace
{
// Success means that the stream did not fail. Reaching the end of the text while reading the last
// item is no failure, and text left over after the value is not looked at, so trailing items do
// not cause a refusal here.
template <typename T>
bool readValue(const std::string& text, T& value)
{
  std::istringstream in(text);
  in >> value;
  return !in.fail();
}

TEST(ReadGopEntry, ReadsEveryFieldOfAnInterRpsLine)
{
  GOPEntry e;
  // The items in order: slice type, POC 4, QP offset 3, model offset -6.5 and scale 0.259, factor
  // 1.0, two deblocking offsets, temporal id 2, 3 active references, then 4 reference deltas. Mode
  // 1 follows with delta RPS -2 and 5 reference idcs.
  ASSERT_TRUE(readValue("B 4 3 -6.5 0.2590 1.0 0 0 2 3 4 -4 -2 -6 -12 1 -2 5 1 1 1 0 1", e));
  EXPECT_EQ(e.m_sliceType, 'B');
  EXPECT_EQ(e.m_POC, 4);
  EXPECT_EQ(e.m_QPOffset, 3);
  EXPECT_DOUBLE_EQ(e.m_QPOffsetModelOffset, -6.5);
  EXPECT_DOUBLE_EQ(e.m_QPOffsetModelScale, 0.259);
  EXPECT_DOUBLE_EQ(e.m_QPFactor, 1.0);
  EXPECT_EQ(e.m_tcOffsetDiv2, 0);
  EXPECT_EQ(e.m_betaOffsetDiv2, 0);
  EXPECT_EQ(e.m_temporalId, 2);
  EXPECT_EQ(e.m_numRefPicsActive, 3);
  // The count must be right before it is used as the length of the range compared next; the same
  // holds for the idcs below.
  ASSERT_EQ(e.m_numRefPics, 4);
  EXPECT_EQ(std::vector<int>(e.m_referencePics, e.m_referencePics + 4), (std::vector<int>{ -4, -2, -6, -12 }));
  EXPECT_EQ(e.m_interRPSPrediction, 1);
  EXPECT_EQ(e.m_deltaRPS, -2);
  ASSERT_EQ(e.m_numRefIdc, 5);
  EXPECT_EQ(std::vector<int>(e.m_refIdc, e.m_refIdc + 5), (std::vector<int>{ 1, 1, 1, 0, 1 }));
  // Fields the line does not carry keep their construction values.
  EXPECT_FALSE(e.m_refPic);
  EXPECT_EQ(e.m_usedByCurrPic[0], 0);
}

TEST(ReadGopEntry, ModeTwoTakesADeltaRpsAloneAndModeZeroNothing)
{
  GOPEntry two;
  // One reference, -8, is followed by mode 2 and its delta RPS -8. The 99 stays unread: taken as
  // an idc count, it would show up in m_numRefIdc.
  ASSERT_TRUE(readValue("P 8 1 0 0 0.5 0 0 0 1 1 -8 2 -8 99", two));
  EXPECT_EQ(two.m_sliceType, 'P');
  EXPECT_EQ(two.m_deltaRPS, -8);
  EXPECT_EQ(two.m_numRefIdc, 0);

  GOPEntry zero;
  // With no references the mode follows the count directly. Mode 0 ends the entry, so neither 7
  // may land in m_deltaRPS.
  ASSERT_TRUE(readValue("I 1 0 0 0 1 0 0 0 0 0 0 7 7", zero));
  EXPECT_EQ(zero.m_numRefPics, 0);
  EXPECT_EQ(zero.m_deltaRPS, 0);
}

TEST(ReadGopEntry, RefusesMissingItemsAndCountsBeyondTheArrays)
{
  // Both strings end with mode 0, so they are complete entries and differ only in the number of
  // references: 16 is the largest count accepted and 17 is refused.
  const std::string refs16 = " 16 -1 -2 -3 -4 -5 -6 -7 -8 -9 -10 -11 -12 -13 -14 -15 -16 0";
  const std::string refs17 = " 17 -1 -2 -3 -4 -5 -6 -7 -8 -9 -10 -11 -12 -13 -14 -15 -16 -17 0";
  const struct
  {
    // The idc lines probe the other limit in the same way: 17 idcs, one more than the 16
    // references, are accepted and 18 are refused, although each line carries as many items as it
    // announces.
    std::string line;
    bool accepted;
  } cases[] = {
    { "B 1 0 0 0 1 0 0 0 1" + refs16, true },
    { "B 1 0 0 0 1 0 0 0 1" + refs17, false },
    { "B 1 0 0 0 1 0 0 0 1 1 -1 1 -1 17 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1", true },
    { "B 1 0 0 0 1 0 0 0 1 1 -1 1 -1 18 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1", false },
    { "B 1 0 0 0 1 0 0 0 1 2 -1", false },  // fewer reference deltas than announced
    { "B 1 0 0 0 1 0 0 0 1 1 -1", false },  // no inter-RPS mode
    { "B x 0 0 0 1 0 0 0 0 0 0", false },
    { "", false },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.line);
    GOPEntry e;
    EXPECT_EQ(readValue(c.line, e), c.accepted);
  }
}

TEST(EnumerationReaders, NamesAreExactAndCaseSensitive)
{
  // The variable starts with a value other than the expected one, so a reader that reports success
  // without storing anything is caught.
  ExtendedProfileName profile = EXT_PROFILE_MAIN;
  EXPECT_TRUE(readValue("main_422_10", profile));
  EXPECT_EQ(profile, EXT_PROFILE_MAIN_422_10);
  EXPECT_TRUE(readValue("high-throughput-rext", profile));
  EXPECT_EQ(profile, EXT_PROFILE_HIGHTHROUGHPUTREXT);
  EXPECT_TRUE(readValue("main_444_16_still_picture", profile));
  EXPECT_EQ(profile, 12316);
  EXPECT_FALSE(readValue("Main", profile));
  EXPECT_EQ(profile, 12316);  // an unknown name leaves the value

  Level::Name level = Level::NONE;
  EXPECT_TRUE(readValue("5.2", level));
  // Level values are thirty times the level number: 5.2 gives 156 and 8.5 gives 255.
  EXPECT_EQ(level, 156);
  EXPECT_TRUE(readValue("8.5", level));
  EXPECT_EQ(level, 255);
  EXPECT_FALSE(readValue("7", level));

  Level::Tier tier = Level::MAIN;
  EXPECT_TRUE(readValue("high", tier));
  EXPECT_EQ(tier, Level::HIGH);
  EXPECT_FALSE(readValue("HIGH", tier));

  CostMode cost = COST_STANDARD_LOSSY;
  EXPECT_TRUE(readValue("mixed_lossless_lossy", cost));
  EXPECT_EQ(cost, COST_MIXED_LOSSLESS_LOSSY_CODING);

  ScalingListMode scaling = SCALING_LIST_OFF;
  EXPECT_TRUE(readValue("file", scaling));
  EXPECT_EQ(scaling, SCALING_LIST_FILE_READ);
  // The scaling list mode can be given as a digit as well as by name; a digit beyond the known
  // modes is refused.
  EXPECT_TRUE(readValue("1", scaling));
  EXPECT_EQ(scaling, SCALING_LIST_DEFAULT);
  EXPECT_FALSE(readValue("3", scaling));
}

TEST(EnumerationReaders, ProfileTableHoldsEveryNameOnce)
{
  ASSERT_EQ(NUM_EXTENDED_PROFILE_NAMES, 34);
  for (int i = 0; i < NUM_EXTENDED_PROFILE_NAMES; i++)
  {
    ExtendedProfileName read = EXT_PROFILE_NONE;
    ASSERT_TRUE(readValue(g_extendedProfileNames[i].name, read)) << g_extendedProfileNames[i].name;
    // Equal text reads as an equal value, so two rows with the same name but different values
    // could not both pass.
    EXPECT_EQ(read, g_extendedProfileNames[i].value) << g_extendedProfileNames[i].name;
  }
  // The first name of a profile with several names is the one a value lookup finds.
  EXPECT_STREQ(g_extendedProfileNames[3].name, "main_still_picture");
  EXPECT_STREQ(g_extendedProfileNames[5].name, "main_RExt");
}

TEST(ChromaFormatFromNumber, FourFormatsAndInvalid)
{
  EXPECT_EQ(chromaFormatFromNumber(400), CHROMA_400);
  EXPECT_EQ(chromaFormatFromNumber(420), CHROMA_420);
  EXPECT_EQ(chromaFormatFromNumber(422), CHROMA_422);
  EXPECT_EQ(chromaFormatFromNumber(444), CHROMA_444);
  // A number that is not one of the four formats gives the enumeration's count, which serves as
  // the invalid marker.
  EXPECT_EQ(chromaFormatFromNumber(411), NUM_CHROMA_FORMAT);
  EXPECT_EQ(chromaFormatFromNumber(0), NUM_CHROMA_FORMAT);
}

TEST(ReadOptionalValue, EmptyIsAbsentANumberIsPresent)
{
  VexEncCfg::OptionalValue<unsigned int> v;
  // Set beforehand so that the test sees the reader clear it; a new value might already be absent.
  v.bPresent = true;
  EXPECT_TRUE(readValue("", v));
  EXPECT_FALSE(v.bPresent);
  v.bPresent = true;
  EXPECT_TRUE(readValue("   ", v));
  EXPECT_FALSE(v.bPresent);
  EXPECT_TRUE(readValue("7", v));
  EXPECT_TRUE(v.bPresent);
  EXPECT_EQ(v.value, 7u);
  // Text that is not a number is an error and not an absent value.
  EXPECT_FALSE(readValue("x", v));
}

TEST(ClampToRange, ClipsBothSides)
{
  // The arguments are the lower bound, the upper bound and then the value: -1 is raised to 0 and 3
  // is lowered to 2.
  EXPECT_EQ(clampToRange(0, 2, -1), 0);
  EXPECT_EQ(clampToRange(0, 2, 1), 1);
  EXPECT_EQ(clampToRange(0, 2, 3), 2);
}
}  // namespace
