/*
 * Checks how configuration text of the form "Name : value" reaches the options of a SampleOptions
 * registry, first line by line through CfgStreamParser and then as files named with "-c" on a
 * command line. Malformed lines give a warning and leave the error flag clear, unknown names give
 * an error and set it, and unreadable values throw ParseFailure. Reading goes on after a warning.
 * Files take effect at their position among the arguments, so later settings replace earlier ones.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "OptionParserTestSupport.h"
#include "common/TestSupport.h"

namespace
{
using namespace optiontest;

struct ConfigLineCase
{
  const char* label;
  std::string line;
  int frames;            // FramesToBeEncoded afterwards (default 10)
  std::string name;      // Name afterwards (default "none")
  std::string messages;  // exact standard-error text
  // Kept apart from the messages because a warning prints text without setting the error flag.
  bool isError;
};

void PrintTo(const ConfigLineCase& c, std::ostream* os)
{
  *os << c.label;
}

class ConfigLineForms : public ::testing::TestWithParam<ConfigLineCase>
{
};

TEST_P(ConfigLineForms, ApplyOrReportTheLine)
{
  const ConfigLineCase& c = GetParam();
  SampleOptions options;
  po::ErrorReporter reporter;
  po::CfgStreamParser parser("enc.cfg", options.registry, reporter);
  // The header comment makes the tested line the second one, hence "enc.cfg:2" in the expected
  // messages.
  std::istringstream in("# header\n" + c.line);
  ::testing::internal::CaptureStderr();
  parser.parseStream(in);
  const std::string messages = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(options.frames, c.frames);
  EXPECT_EQ(options.name, c.name);
  EXPECT_EQ(messages, c.messages);
  EXPECT_EQ(reporter.isError(), c.isError);
}

// A '#' starts a comment at the beginning of a line or after a blank, so "a#b" stays whole.
// "FramesToBeEncoded : #5" has text behind the colon and passes the format check, but nothing is
// left once the comment is gone, which gives a different warning from a line with only blanks
// there. Names of one letter are short names and are not looked up here, so neither `f' nor `c' is
// known.
const ConfigLineCase CONFIG_LINE_CASES[] = {
  { "NameColonValue", "FramesToBeEncoded : 5", 5, "none", "", false },
  { "NoBlanksAroundColon", "FramesToBeEncoded:6\n", 6, "none", "", false },
  { "TrailingCommentAndCarriageReturn", "FramesToBeEncoded : 7   # seven\r\n", 7, "none", "", false },
  { "InnerBlanksStay", "Name : two  words # comment", 10, "two  words", "", false },
  { "HashInsideWordStays", "Name : a#b", 10, "a#b", "", false },
  { "IndentedComment", "   # FramesToBeEncoded : 5", 10, "none", "", false },
  { "EmptyAndBlankLines", "\n \t \n", 10, "none", "", false },
  { "NothingAfterColon", "FramesToBeEncoded :   ", 10, "none", "enc.cfg:2 warning: line formatting error\n", false },
  { "EqualsInsteadOfColon", "FramesToBeEncoded = 5", 10, "none", "enc.cfg:2 warning: line formatting error\n", false },
  { "NameAlone", "FramesToBeEncoded", 10, "none", "enc.cfg:2 warning: line formatting error\n", false },
  { "OnlyACommentAfterColon", "FramesToBeEncoded : #5", 10, "none", "enc.cfg:2 warning: no value found\n", false },
  { "UnknownName", "Nope : 3 # x", 10, "none", "enc.cfg:2 error: Unknown option `Nope' (value:`3')\n", true },
  { "ShortNamesAreNotLooked", "f : 3", 10, "none", "enc.cfg:2 error: Unknown option `f' (value:`3')\n", true },
  { "NoNestedConfigFiles", "c : other.cfg", 10, "none", "enc.cfg:2 error: Unknown option `c' (value:`other.cfg')\n", true },
};

INSTANTIATE_TEST_SUITE_P(CfgStreamParser, ConfigLineForms, ::testing::ValuesIn(CONFIG_LINE_CASES),
                         [](const ::testing::TestParamInfo<ConfigLineCase>& info) { return info.param.label; });

TEST(CfgStreamParser, LineNumbersCountEveryLineAndTheLastLineNeedsNoLineFeed)
{
  SampleOptions options;
  po::ErrorReporter reporter;
  po::CfgStreamParser parser("a.cfg", options.registry, reporter);
  std::istringstream in("Rate : 2\n\n# comment\nBad line\nName : last");
  ::testing::internal::CaptureStderr();
  parser.parseStream(in);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "a.cfg:4 warning: line formatting error\n");
  EXPECT_DOUBLE_EQ(options.rate, 2.0);
  EXPECT_EQ(options.name, "last");
}

TEST(CfgStreamParser, BadValueRaisesParseFailure)
{
  SampleOptions options;
  po::ErrorReporter reporter;
  po::CfgStreamParser parser("a.cfg", options.registry, reporter);
  // The exception passes through the parser to the caller; it is not turned into a reported
  // message.
  EXPECT_THROW(parser.parseLine("Flag : yes"), po::ParseFailure);
}

TEST(ReadConfigFile, FilesApplyAtTheirPlaceOnTheCommandLine)
{
  const std::string path = vextest::tempPath("order.cfg");
  {
    // The inner scope closes the stream, so the text is on disk before the parser opens the file.
    std::ofstream out(path);
    out << "FramesToBeEncoded : 5\nName : from file\n";
  }
  SampleOptions options;
  po::ErrorReporter reporter;
  // The file replaces the name given before it, and its 5 frames are in turn replaced by the 8
  // given after it.
  runCommandLine(options, { "--Name=before", "-c", path, "--FramesToBeEncoded=8" }, reporter);
  EXPECT_FALSE(reporter.isError());
  EXPECT_EQ(options.name, "from file");
  EXPECT_EQ(options.frames, 8);

  // Several files are read in turn.
  const std::string second = vextest::tempPath("second.cfg");
  {
    std::ofstream out(second);
    out << "Name : second";
  }
  runCommandLine(options, { "-c", path, "-c", second }, reporter);
  EXPECT_EQ(options.name, "second");
  // The second file sets just the name. The 5 comes from the first file, read again over the 8
  // left by the previous run.
  EXPECT_EQ(options.frames, 5);
}

TEST(ReadConfigFile, MissingFileIsReportedAndSkipped)
{
  SampleOptions options;
  po::ErrorReporter reporter;
  // Nothing is written to this path; the test depends on no file being there.
  const std::string path = vextest::tempPath("missing.cfg");
  ::testing::internal::CaptureStderr();
  runCommandLine(options, { "-c", path, "-f", "3" }, reporter);
  // The file was never read, so the message has no line number behind the path.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), path + " error: Failed to open config file\n");
  EXPECT_TRUE(reporter.isError());
  EXPECT_EQ(options.frames, 3);
}
}  // namespace
