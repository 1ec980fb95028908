#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "EnvOption.h"

namespace
{
bool inUse(const EnvOption& option)
{
  const auto& list = EnvOption::inUseList();
  return std::find(list.begin(), list.end(), &option) != list.end();
}

std::string blanks(size_t count)
{
  return std::string(count, ' ');
}

// The settings live as long as the process: the in-use list points at them.
TEST(EnvOption, ValueFromTheEnvironmentOrTheDefault)
{
  setenv("VEXTEST_ENV_NUMBER", "12.7", 1);
  setenv("VEXTEST_ENV_TEXT", "abc", 1);
  setenv("VEXTEST_ENV_NEGATIVE", "-3.9", 1);
  unsetenv("VEXTEST_ENV_UNSET");
  const size_t helpEntries = EnvOption::helpList().size();
  static const EnvOption number("VEXTEST_ENV_NUMBER", "0", "a number");
  static const EnvOption text("VEXTEST_ENV_TEXT", "0", "a text");
  static const EnvOption negative("VEXTEST_ENV_NEGATIVE", "0", "a negative number");
  static const EnvOption unset("VEXTEST_ENV_UNSET", "7.5", "");

  EXPECT_TRUE(number.isSet());
  EXPECT_EQ(number.getValueText(), "12.7");
  EXPECT_DOUBLE_EQ(number.getDoubleValue(), 12.7);
  EXPECT_EQ(number.getIntValue(), 12);
  EXPECT_TRUE(inUse(number));

  EXPECT_TRUE(text.isSet());
  EXPECT_EQ(text.getValueText(), "abc");
  EXPECT_EQ(text.getDoubleValue(), 0.0);
  EXPECT_EQ(text.getIntValue(), 0);

  EXPECT_EQ(negative.getIntValue(), -3);

  EXPECT_FALSE(unset.isSet());
  EXPECT_EQ(unset.getValueText(), "7.5");
  EXPECT_EQ(unset.getIntValue(), 7);
  EXPECT_FALSE(inUse(unset));

  // Every setting registers its help entry, set or not.
  ASSERT_EQ(EnvOption::helpList().size(), helpEntries + 4);
  EXPECT_EQ(EnvOption::helpList()[helpEntries], EnvOption::HelpEntry("VEXTEST_ENV_NUMBER", "a number"));
  EXPECT_EQ(EnvOption::helpList()[helpEntries + 3], EnvOption::HelpEntry("VEXTEST_ENV_UNSET", ""));
}

TEST(EnvOption, HelpTextFormatting)
{
  const std::string indent = "\n" + blanks(70);
  std::string words;
  for (int i = 0; i < 20; i++)
  {
    words += "word ";
  }
  std::string line84;
  for (int i = 0; i < 17; i++)
  {
    line84 += i == 0 ? "word" : " word";
  }
  const struct
  {
    std::string help, formatted;
  } cases[] = {
    { "Output prediction debug", "Output prediction debug" },
    { "Path for dumping CU flags statistic ", "Path for dumping CU flags statistic " },
    { "", "" },
    // Each numbered item starts a line of its own.
    { "Mode: 0 = off, 1 = on, 10 = both", "Mode:" + indent + "0 = off," + indent + "1 = on," + indent + "10 = both" },
    // 100 characters: broken at the last blank of the first 85.
    { words, line84 + indent + "word word word " },
    { "  " + words, "  " + line84 + indent + "word word word " },
    // A word longer than a line is hyphenated after 84 characters.
    { std::string(100, 'x'), std::string(84, 'x') + "-" + indent + std::string(16, 'x') },
    // A line of exactly 84 characters stays whole.
    { line84, line84 },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.help);
    EXPECT_EQ(EnvOption::formatHelpText(c.help), c.formatted);
  }
}

TEST(EnvOption, ListingLines)
{
  ::testing::internal::CaptureStdout();
  EnvOption::printHelpLine(EnvOption::HelpEntry("-- Debugging", ""));
  EnvOption::printHelpLine(EnvOption::HelpEntry("DEBUG_RQT", "Output RQT debug data from entropy coder"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "\n" + blanks(54) + "-- Debugging\n\n" + blanks(57) +
              "DEBUG_RQT:   Output RQT debug data from entropy coder\n\n");

  setenv("VEXTEST_FORCE_LUMA_MODE", "12.7", 1);
  static const EnvOption forced("VEXTEST_FORCE_LUMA_MODE", "0", "forced mode");
  ::testing::internal::CaptureStdout();
  forced.printValue();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            blanks(43) + "VEXTEST_FORCE_LUMA_MODE =  12 (string =            12.7)\n");
}
}  // namespace
