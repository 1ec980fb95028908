/*
 * Checks the help text character by character: the names column built by formatOptionNames and the
 * full listing that printHelp writes to a stream. The listing indents names by two columns, aligns
 * descriptions two columns after the widest names up to a limit, and wraps text at column 80. The
 * variables bound here serve only to register options; nothing is parsed.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "OptionParser/ProgramOptionsLite.h"

namespace
{
namespace po = px::program_options_lite;

// The registry holds a single option, so front() is the record made from nameString.
std::string namesOf(const std::string& nameString)
{
  po::OptionRegistry registry;
  int v = 0;
  registry.addOptions()(nameString, v, 0);
  return po::formatOptionNames(*registry.getOptionList().front());
}

TEST(OptionHelp, NamesColumnShowsFirstShortAndLongName)
{
  // The short part is padded to six characters so that long names line up: "-b," gets three
  // blanks, and an option without a short name gets six. "-cmpath, " is wider and pushes its long
  // name to the right.
  EXPECT_EQ(namesOf("BitstreamFile,b"), "-b,   --BitstreamFile");
  EXPECT_EQ(namesOf("help"), "      --help");
  EXPECT_EQ(namesOf("c"), "-c  ");
  EXPECT_EQ(namesOf("CaffeModelPrefix,-cmpath"), "-cmpath, --CaffeModelPrefix");
  EXPECT_EQ(namesOf("LambdaModifier0,-LM0"), "-LM0, --LambdaModifier0");
  EXPECT_EQ(namesOf("TopFieldFirst, Tff"), "      --TopFieldFirst");
}

TEST(OptionHelp, DescriptionsAlignAfterTheWidestNames)
{
  po::OptionRegistry registry;
  bool help = false;
  std::string file;
  // An empty description still leaves the two blanks that follow "-c" in the names column.
  registry.addOptions()("help", help, false, "this help text")("BitstreamFile,b", file, std::string(), "output bitstream")(
    "c", po::readConfigFile, "");
  std::ostringstream out;
  po::printHelp(registry, out);
  // Widest names column 21, so descriptions start at column 25.
  EXPECT_EQ(out.str(), "        --help           this help text\n"
                       "  -b,   --BitstreamFile  output bitstream\n"
                       "  -c  \n");
}

TEST(OptionHelp, LongTextsWrapAtBlanksOrAreCut)
{
  po::OptionRegistry registry;
  int v = 0;
  const std::string indent(25, ' ');  // description column; 55 columns of text
  // The first text has 63 characters, so it breaks at the blanks, which are dropped. The 60
  // letters of "Cut" offer no blank and are split into 55 and 5. The blanks beyond column 55 of
  // "Blanks" must not produce an extra line.
  registry.addOptions()("BitstreamFile,b", v, 0, std::string(50, 'a') + "   " + std::string(10, 'b'))(
    "Cut", v, 0, std::string(60, 'x'))("Lines", v, 0, "first line\nsecond")("Blanks", v, 0,
                                                                             std::string(55, 'y') + "     ");
  std::ostringstream out;
  po::printHelp(registry, out);
  const std::string expected = "  -b,   --BitstreamFile  " + std::string(50, 'a') + "\n" + indent + std::string(10, 'b') +
                               "\n" + "        --Cut            " + std::string(55, 'x') + "\n" + indent +
                               std::string(5, 'x') + "\n" + "        --Lines          first line\n" + indent +
                               "second\n" + "        --Blanks         " + std::string(55, 'y') + "\n";
  EXPECT_EQ(out.str(), expected);
}

TEST(OptionHelp, WideNamesPutTheDescriptionOnTheNextLine)
{
  po::OptionRegistry registry;
  int v = 0;
  registry.addOptions()("ANameMuchLongerThanTheNamesColumnAllows", v, 0, "text")("QP,q", v, 0, "base QP");
  std::ostringstream out;
  po::printHelp(registry, out);
  // The long name would need far more room, but the description column stops at 33. "  -q,   --QP"
  // takes 12 characters, so 21 blanks follow it.
  const std::string indent(33, ' ');
  EXPECT_EQ(out.str(), "        --ANameMuchLongerThanTheNamesColumnAllows\n" + indent + "text\n" +
                         "  -q,   --QP" + std::string(33 - 12, ' ') + "base QP\n");
}
}  // namespace
