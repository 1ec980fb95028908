/*
 * Drives whole command lines through runCommandLine into a SampleOptions registry and checks what
 * comes out: the values written to the bound variables, the arguments handed back as unhandled,
 * and the text on standard error. An unknown option is reported through the ErrorReporter and
 * parsing goes on, while an unreadable value throws ParseFailure and ends the parse. The
 * SampleOptions constructor has already applied the defaults, so an expectation such as 10 frames
 * means that the option was left untouched. The last two tests look at the registry itself: how
 * name strings are split and how defaults come back.
 */
#include <gtest/gtest.h>

#include "OptionParserTestSupport.h"

namespace
{
using namespace optiontest;

struct CommandLineCase
{
  const char* label;
  std::vector<std::string> args;
  int frames;                          // FramesToBeEncoded afterwards (default 10)
  std::vector<std::string> unhandled;
  std::string messages;                // exact standard-error text
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of CommandLineCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os)
{
  *os << c.label;
}

class CommandLineForms : public ::testing::TestWithParam<CommandLineCase>
{
};

TEST_P(CommandLineForms, SetValuesReportProblemsAndLeaveTheRest)
{
  const CommandLineCase& c = GetParam();
  SampleOptions options;
  po::ErrorReporter reporter;
  ::testing::internal::CaptureStderr();
  // Messages are written during the parse, so the capture has to start before this call and be
  // collected right after it.
  const std::vector<std::string> rest = runCommandLine(options, c.args, reporter);
  const std::string messages = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(options.frames, c.frames);
  EXPECT_EQ(rest, c.unhandled);
  EXPECT_EQ(messages, c.messages);
  // Every message in this table is an error, so any text at all must go with a set error flag.
  EXPECT_EQ(reporter.isError(), !c.messages.empty());
}

// A long option takes its value only from behind '=': "--FramesToBeEncoded", "7" stores 1 and
// leaves "7" unhandled. A short option takes the next argument whatever it looks like, and
// everything behind its dash is the name, so "-x=5", "9" looks up `x=5' with the value 9.
const CommandLineCase COMMAND_LINE_CASES[] = {
  { "LongWithValue", { "--FramesToBeEncoded=5" }, 5, {}, "" },
  { "LongAloneSetsOne", { "--FramesToBeEncoded" }, 1, {}, "" },
  { "LongNeverTakesNextArgument", { "--FramesToBeEncoded", "7" }, 1, { "7" }, "" },
  { "ShortTakesNextArgumentEvenWithDash", { "-f", "-3" }, -3, {}, "" },
  { "LastOccurrenceWins", { "-f", "3", "--FramesToBeEncoded=4", "-f", "6" }, 6, {}, "" },
  { "ShortNameGivenAsLong", { "--f=5" }, 10, {}, "command line error: Unknown option `f' (value:`5')\n" },
  { "LongNameGivenAsShortConsumesValue",
    { "-FramesToBeEncoded", "5" },
    10,
    {},
    "command line error: Unknown option `FramesToBeEncoded' (value:`5')\n" },
  { "ShortOptionWithEqualsIsOneName", { "-x=5", "9" }, 10, {}, "command line error: Unknown option `x=5' (value:`9')\n" },
  { "ShortOptionAsLastArgument", { "-f" }, 10, {}, "command line error: Not processing option `f' without argument\n" },
  { "UnknownLongOptionGoesOn",
    { "--Nope=1", "-f", "8" },
    8,
    {},
    "command line error: Unknown option `Nope' (value:`1')\n" },
  { "DoubleDashEndsOptions", { "--", "-f", "3" }, 10, { "-f", "3" }, "" },
  { "PlainArgumentsAndLoneDash", { "input.yuv", "-", "-f", "2" }, 2, { "input.yuv", "-" }, "" },
};

// Labels become test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(ArgvParser, CommandLineForms, ::testing::ValuesIn(COMMAND_LINE_CASES),
                         [](const ::testing::TestParamInfo<CommandLineCase>& info) { return info.param.label; });

TEST(ArgvParser, ValuesReachEveryTypeAndEveryOptionOfAName)
{
  SampleOptions options;
  po::ErrorReporter reporter;
  // "-cmpath" is a short name in spite of its length, so its value is the following argument.
  runCommandLine(options,
                 { "--Name=two words", "--Rate=0.25", "--Count=12abc", "--Flag", "-cmpath", "/models/", "--Shared=7" },
                 reporter);
  EXPECT_FALSE(reporter.isError());
  EXPECT_EQ(options.name, "two words");
  EXPECT_DOUBLE_EQ(options.rate, 0.25);
  // Reading stops at the first character that is no digit: "12abc" gives 12 and the rest is
  // dropped without an error.
  EXPECT_EQ(options.count, 12u);
  EXPECT_TRUE(options.flag);
  EXPECT_EQ(options.modelPrefix, "/models/");
  EXPECT_EQ(options.sharedA, 7);
  EXPECT_EQ(options.sharedB, 7);

  // The short alias belongs to the first "Shared" option only.
  runCommandLine(options, { "-s", "9" }, reporter);
  EXPECT_EQ(options.sharedA, 9);
  EXPECT_EQ(options.sharedB, 7);

  // An empty value is valid for a text option and clears it; for a number such as Count it is a
  // failure, as the cases below show.
  runCommandLine(options, { "--Name=" }, reporter);
  EXPECT_EQ(options.name, "");
}

struct ValueFailureCase
{
  std::string arg;
  std::string optionName;  // as registered
  std::string value;
};

TEST(ArgvParser, UnreadableValuesRaiseParseFailureWithNameAndValue)
{
  // "x1" fails because it has no leading digits, unlike "12abc" above.
  const ValueFailureCase cases[] = {
    { "--FramesToBeEncoded=", "FramesToBeEncoded,f", "" },
    { "--FramesToBeEncoded=x1", "FramesToBeEncoded,f", "x1" },
    { "--Flag=true", "Flag", "true" },
    { "--Flag=2", "Flag", "2" },
    { "--Rate=fast", "Rate", "fast" },
    { "--Count=", "Count", "" },
  };
  for (const ValueFailureCase& c : cases)
  {
    SCOPED_TRACE(c.arg);
    SampleOptions options;
    po::ErrorReporter reporter;
    try
    {
      runCommandLine(options, { c.arg, "--Name=later" }, reporter);
      // Reached only when nothing was thrown. ADD_FAILURE records the failure without leaving the
      // test, so the remaining cases still run.
      ADD_FAILURE() << "no ParseFailure";
    }
    catch (const po::ParseFailure& failure)
    {
      // The exception carries the complete name string from the registration, short names
      // included, and not the spelling used on the command line.
      EXPECT_EQ(failure.getOptionName(), c.optionName);
      EXPECT_EQ(failure.getValue(), c.value);
      EXPECT_STREQ(failure.what(), "Option Parse Failure");
    }
    // Parsing stopped at the failure: the later option was not applied.
    EXPECT_EQ(options.name, "none");
  }
}

TEST(ArgvParser, FlagsReadOnlyZeroAndOne)
{
  SampleOptions options;
  po::ErrorReporter reporter;
  runCommandLine(options, { "--Flag=1" }, reporter);
  EXPECT_TRUE(options.flag);
  // The default is already false, so the flag has to be set first for this parse to prove that 0
  // clears it.
  runCommandLine(options, { "--Flag=0" }, reporter);
  EXPECT_FALSE(options.flag);
}

TEST(OptionRegistry, NameStringsSplitIntoLongAndShortNames)
{
  SampleOptions options;
  int a = 0;
  bool b = false;
  // Commas separate the names. A leading dash or a length of one character makes a short name, and
  // the dash is dropped: "-bs" becomes "bs". Blanks are kept, so " Tff" is a long name that starts
  // with a blank.
  options.registry.addOptions()("TopFieldFirst, Tff", b, false)("BitstreamFile,b,-bs", a, 0);
  const po::OptionRegistry::NameRecordList& list = options.registry.getOptionList();
  // The list keeps the order of registration, so the two options added here are its last entries.
  const po::OptionNameRecord& tff = *list[list.size() - 2];
  EXPECT_EQ(tff.m_longNames, (std::vector<std::string>{ "TopFieldFirst", " Tff" }));
  EXPECT_TRUE(tff.m_shortNames.empty());
  const po::OptionNameRecord& bs = *list.back();
  EXPECT_EQ(bs.m_longNames, (std::vector<std::string>{ "BitstreamFile" }));
  EXPECT_EQ(bs.m_shortNames, (std::vector<std::string>{ "b", "bs" }));
  EXPECT_EQ(options.registry.getShortNames().at("cmpath").front()->m_option->getName(), "CaffeModelPrefix,-cmpath");
  EXPECT_EQ(options.registry.getLongNames().at("Shared").size(), 2u);
}

TEST(OptionRegistry, DefaultsAreRestoredByApplyDefaults)
{
  SampleOptions options;
  po::ErrorReporter reporter;
  runCommandLine(options, { "--FramesToBeEncoded=3", "--Name=x", "--Count=1" }, reporter);
  options.registry.applyDefaults();
  EXPECT_EQ(options.frames, 10);
  EXPECT_EQ(options.name, "none");
  EXPECT_EQ(options.count, 4u);
}
}  // namespace
