/*
 * Checks the reading of number lists by SMultiValueInput: separators, number bases, limits on
 * values and on their count, and what the list holds after a rejected text. Most tests extract
 * from a string stream and look at its fail state. The last one goes through a registry and
 * CfgStreamParser, where the same rejection surfaces as ParseFailure.
 */
#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "OptionParser/ProgramOptionsLite.h"

namespace
{
namespace po = px::program_options_lite;

// A rejected text shows up as the stream's fail state. The list belongs to the caller, so its
// contents can be examined after a failure too.
template <typename T>
bool readList(po::SMultiValueInput<T>& list, const std::string& text)
{
  std::istringstream in(text);
  in >> list;
  return !in.fail();
}

struct IntListCase
{
  std::string text;
  bool accepted;
  std::vector<int> values;  // the values held afterwards
};

TEST(SMultiValueInput, IntListSeparatorsBasesAndBounds)
{
  // Values read before the offending item remain: "1,x" leaves 1, and five values leave the first
  // four. A blank at the end is refused before any value is stored, so "1 2 " leaves nothing.
  const IntListCase cases[] = {
    { "1,2, 3 ,4", true, { 1, 2, 3, 4 } },
    { "1 2 3 4", true, { 1, 2, 3, 4 } },
    { "  -5\t7", true, { -5, 7 } },
    { "1,,2", true, { 1, 0, 2 } },          // an empty item reads as 0
    { "0xA 010 -0x3", true, { 10, 8, -3 } },  // hexadecimal, octal
    { "1;2", false, {} },
    { "1,x", false, { 1 } },
    { "", false, {} },
    { "1 2 ", false, {} },                   // a value ending in a blank
    { "1 2 3 4 5", false, { 1, 2, 3, 4 } },  // more than the maximum count
    { "11", false, {} },                     // above the maximum value
    { "-11", false, {} },
  };
  for (const IntListCase& c : cases)
  {
    SCOPED_TRACE("\"" + c.text + "\"");
    // The initial 9 shows that old contents are dropped even when the new text is rejected. The
    // minimum count is 0, yet an empty text still fails.
    po::SMultiValueInput<int> list(-10, 10, 0, 4, { 9 });
    EXPECT_EQ(readList(list, c.text), c.accepted);
    EXPECT_EQ(list.getValues(), c.values);
  }
}

TEST(SMultiValueInput, UnsignedListsCompareUnsigned)
{
  po::SMultiValueInput<unsigned> knees(1, 999, 0, 999);
  EXPECT_TRUE(readList(knees, "600 0x320 900"));
  // 0x320 is 3 * 256 + 2 * 16 = 800.
  EXPECT_EQ(knees.getValues(), (std::vector<unsigned>{ 600, 800, 900 }));
  EXPECT_FALSE(readList(knees, "0"));
  EXPECT_FALSE(readList(knees, "-1"));

  po::SMultiValueInput<unsigned> widths(0, UINT_MAX, 0, UINT_MAX);
  EXPECT_TRUE(readList(widths, "4294967295 0"));
  EXPECT_EQ(widths[0], 4294967295u);
  // One above the largest 32-bit value. Wrapped to 0 it would lie within these bounds, so the
  // overflow itself has to be detected.
  EXPECT_FALSE(readList(widths, "4294967296"));
}

TEST(SMultiValueInput, BoolListsTakeZeroAndOneOnly)
{
  po::SMultiValueInput<bool> flags(false, true, 0, 3);
  EXPECT_TRUE(readList(flags, "1,0 1"));
  EXPECT_EQ(flags.getValues(), (std::vector<bool>{ true, false, true }));
  // A plain conversion would turn 2 into true; it has to be refused instead.
  EXPECT_FALSE(readList(flags, "2"));
}

TEST(SMultiValueInput, MinimumCountIsRequired)
{
  // Minimum and maximum count are both 6, so five values and seven values fail alike.
  po::SMultiValueInput<int> primaries(0, 50000, 6, 6);
  EXPECT_FALSE(readList(primaries, "0 50000 0 0 50000"));
  EXPECT_TRUE(readList(primaries, "0 50000 0 0 50000 0"));
  EXPECT_FALSE(readList(primaries, "0 50000 0 0 50000 0 1"));
}

TEST(SMultiValueInput, AssignmentCopiesValuesButKeepsBounds)
{
  po::SMultiValueInput<int> target(0, 3, 0, 2);
  const po::SMultiValueInput<int> source(-100, 100, 1, 0, { 50, 60, 70 });
  // The three values exceed both the target's maximum value of 3 and its maximum count of 2:
  // assignment does not check them. Construction does not either, as source holds three values
  // with a maximum count of 0.
  target = source;
  EXPECT_EQ(target.getValues(), source.getValues());
  EXPECT_EQ(target.getMaxValue(), 3);
  EXPECT_EQ(target.getMaxCount(), 2u);

  // Unlike assignment, copy construction takes over the bounds as well.
  const po::SMultiValueInput<int> copy(source);
  EXPECT_EQ(copy.getMinValue(), -100);
  EXPECT_EQ(copy.getMinCount(), 1u);
}

TEST(SMultiValueInput, ListOptionsKeepTheirDefaultAndFailAsAWhole)
{
  po::OptionRegistry registry;
  po::SMultiValueInput<unsigned> knees(1, 999, 0, 999);
  registry.addOptions()("Knees", knees, po::SMultiValueInput<unsigned>(1, 999, 0, 999, { 600, 800, 900 }));
  registry.applyDefaults();
  EXPECT_EQ(knees.getValues(), (std::vector<unsigned>{ 600, 800, 900 }));
  EXPECT_EQ(knees.getMinValue(), 1u);

  po::CfgStreamParser parser("k.cfg", registry, po::g_defaultErrorReporter);
  parser.parseLine("Knees : 100, 200");
  EXPECT_EQ(knees.getValues(), (std::vector<unsigned>{ 100, 200 }));
  // 100 is valid, but 1000 lies above 999, and one bad item fails the whole option.
  EXPECT_THROW(parser.parseLine("Knees : 100, 1000"), po::ParseFailure);
}
}  // namespace
