/*
 * Drives ProbeCfg::parse with literal command lines and, in one test, a generated configuration
 * file. Each test compares one kind of outcome: the returned bool, the text captured from stdout
 * or stderr, a thrown ParseFailure, or the members left behind. GopLine supplies both sides of the
 * file test: gopLineText turns the table into file text, and the same table is then the
 * expectation for m_GOPList. A fresh ProbeCfg is used for each command line, so no setting carries
 * over from an earlier parse.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "VexEncCfgProbe.h"
#include "common/TestSupport.h"

namespace
{
namespace po = px::program_options_lite;
using cfgtest::ProbeCfg;

TEST(ParseConfiguration, HelpOrNoArgumentsPrintTheHelpAndFail)
{
  // The empty list still reaches the parser with one argument, the program name that ProbeCfg
  // adds.
  for (const std::vector<std::string>& args : { std::vector<std::string>{}, std::vector<std::string>{ "--help" } })
  {
    ProbeCfg cfg;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(cfg.parse(args));
    const std::string help = ::testing::internal::GetCapturedStdout();
    // Position 0 means that nothing may be printed to stdout ahead of the option list.
    EXPECT_EQ(help.find("        --help"), 0u);
    EXPECT_NE(help.find("--Frame64"), std::string::npos);
  }
}

// The first two cases give the same message but opposite results. In the second, -w 0 comes after
// the unknown option, so the verdict has to depend on the whole command line and not on the state
// when the problem was met. A stray argument is reported too, but stays accepted even with -w 0.
TEST(ParseConfiguration, ReportedProblemsFailOnlyWithWarnUnknowParameterZero)
{
  const struct
  {
    std::vector<std::string> args;
    bool accepted;
    // The complete stderr text, compared for equality, so one extra or repeated message fails the
    // case.
    std::string messages;
  } cases[] = {
    { { "--Nope=1" }, true, "command line error: Unknown option `Nope' (value:`1')\n" },
    { { "--Nope=1", "-w", "0" }, false, "command line error: Unknown option `Nope' (value:`1')\n" },
    { { "-w", "0", "-f" }, false, "command line error: Not processing option `f' without argument\n" },
    { { "-w", "0", "-c", "/nonexistent/enc.cfg" }, false, "/nonexistent/enc.cfg error: Failed to open config file\n" },
    { { "-w", "0", "extra" }, true, "Unhandled argument ignored: `extra'\n" },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.messages);
    ProbeCfg cfg;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(cfg.parse(c.args), c.accepted);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.messages);
  }
}

TEST(ParseConfiguration, UnreadableValueLeavesThroughParseFailure)
{
  ProbeCfg cfg;
  try
  {
    cfg.parse({ "-f", "3", "--QP=high" });
    // FAIL returns from the test at once, so this is reached only if parse neither threw nor left
    // through another exception type.
    FAIL() << "no ParseFailure";
  }
  catch (const po::ParseFailure& failure)
  {
    // The exception carries the option's full registered spelling, long and short name together,
    // although the command line used only --QP.
    EXPECT_EQ(failure.getOptionName(), "QP,q");
    EXPECT_EQ(failure.getValue(), "high");
  }
  ProbeCfg tier;
  // Tier names are case-sensitive: "high" is read from the configuration file further down, while
  // "HIGH" has to throw.
  EXPECT_THROW(tier.parse({ "--Tier=HIGH" }), po::ParseFailure);
}

TEST(ParseConfiguration, NamesSharingAVariableTakeTheLastValue)
{
  ProbeCfg a;
  // The two spellings are given in opposite orders for left and top. Left ends at 6 through
  // ConfWinLeft and top at 8 through ConfTop, which shows that position decides and not the
  // spelling.
  ASSERT_TRUE(a.parse({ "--ConformanceMode=3", "--ConfLeft=4", "--ConfWinLeft=6", "--ConfWinTop=2", "--ConfTop=8" }));
  EXPECT_EQ(a.m_conformanceWindowMode, 3);
  EXPECT_EQ(a.m_confWinLeft, 6);
  EXPECT_EQ(a.m_confWinTop, 8);

  ProbeCfg b;
  // The second list replaces the first instead of extending it, giving {3, 4} and not {1, 2, 3,
  // 4}. One list is split by a space and the other by a comma. TopFieldFirst has no value and must
  // read as true.
  ASSERT_TRUE(b.parse({ "--NumTileColumnsMinus1=2", "--ColumnWidthArray=1 2", "--TileColumnWidthArray=3,4",
                        "--TopFieldFirst" }));
  EXPECT_EQ(b.m_tileColumnWidth, (std::vector<unsigned>{ 3, 4 }));
  EXPECT_TRUE(b.m_topFieldFirst);
}

// One GOP entry, with the members in the order in which they appear on a Frame line. The counts of
// refs and idc are not stored, because gopLineText writes them from the vector sizes.
struct GopLine
{
  char sliceType;
  int poc, qpOffset;
  double modelOffset, modelScale, qpFactor;
  int tc, beta, temporalId, active;
  std::vector<int> refs;
  // In the table deltaRps is the previous entry's POC minus this one's: 8 - 4 = 4 for the second
  // entry, 1 - 3 = -2 for the fifth.
  int interRps, deltaRps;
  // One flag for each reference of the previous entry plus one for that entry itself. For the
  // second entry, -8 -10 -12 -16 shifted by 4 become -4 -6 -8 -12, and flags 1 1 0 0 1 keep -4 and
  // -6 and add 4.
  std::vector<int> idc;
};

// A random-access GOP of 8 pictures in hierarchical order; entries 2 to 8 predict their
// reference set from the entry before (explicitly or automatically).
const GopLine RANDOM_ACCESS_GOP[] = {
  { 'B', 8, 1, -5.0, 0.25, 0.442, 0, 0, 0, 2, { -8, -10, -12, -16 }, 0, 0, {} },
  { 'B', 4, 2, -4.5, 0.2, 0.3536, 0, 0, 1, 2, { -4, -6, 4 }, 1, 4, { 1, 1, 0, 0, 1 } },
  { 'B', 2, 3, -4.0, 0.15, 0.3536, 0, 0, 2, 2, { -2, -4, 2, 6 }, 1, 2, { 1, 1, 1, 1 } },
  { 'B', 1, 4, 0.0, 0.0, 0.68, 0, 0, 3, 2, { -1, 1, 3, 7 }, 1, 1, { 1, 1, 1, 1, 1 } },
  { 'B', 3, 4, 0.0, 0.0, 0.68, 0, 0, 3, 2, { -1, -3, 1, 5 }, 1, -2, { 1, 1, 1, 1, 0 } },
  { 'B', 6, 3, -4.0, 0.15, 0.3536, 0, 0, 2, 2, { -2, -4, -6, 2 }, 1, -3, { 1, 1, 1, 1, 0 } },
  { 'B', 5, 4, 0.0, 0.0, 0.68, 1, -1, 3, 2, { -1, -5, 1, 3 }, 2, 1, {} },
  { 'B', 7, 4, 0.0, 0.0, 0.68, 0, 0, 3, 2, { -1, -3, -7, 1 }, 1, -2, { 1, 0, 1, 1, 1 } },
};

// Builds the value of a Frame option. The first table entry becomes "B  8 1 -5 0.25 0.442", a tab,
// then "0 0 0 2 4 -8 -10 -12 -16 0". The double space and the tab make the reader cope with mixed
// white space.
std::string gopLineText(const GopLine& g)
{
  std::ostringstream s;
  // Default stream precision is six significant digits. The table values fit in that, which the
  // later EXPECT_DOUBLE_EQ checks rely on; a longer value would come back rounded.
  s << g.sliceType << "  " << g.poc << " " << g.qpOffset << " " << g.modelOffset << " " << g.modelScale << " "
    << g.qpFactor << "\t" << g.tc << " " << g.beta << " " << g.temporalId << " " << g.active << " " << g.refs.size();
  for (int r : g.refs)
  {
    s << " " << r;
  }
  s << " " << g.interRps;
  // The tail depends on the mode: 0 ends the line here, 1 adds the delta, the flag count and the
  // flags, and 2 adds the delta alone.
  if (g.interRps == 1)
  {
    s << " " << g.deltaRps << " " << g.idc.size();
    for (int v : g.idc)
    {
      s << " " << v;
    }
  }
  else if (g.interRps == 2)
  {
    s << " " << g.deltaRps;
  }
  return s.str();
}

TEST(ParseConfiguration, RandomAccessConfigurationFileReadsBackFieldByField)
{
  const std::string path = vextest::tempPath("randomaccess.cfg");
  {
    // The enclosing block closes the stream, so the text is flushed to disk before parse opens the
    // file.
    std::ofstream cfg(path);
    // Full-line comments, a trailing comment, an empty line and padding before the colon are all
    // included, so the reader has to skip each of them.
    cfg << "#======== Coding structure ========\n"
           "IntraPeriod                   : 32          # period of I pictures\n"
           "DecodingRefreshType           : 1\n"
           "GOPSize                       : 8\n"
           "QP                            : 32\n"
           "Profile                       : main10\n"
           "Level                         : 5.1\n"
           "Tier                          : high\n"
           "CostMode                      : lossy\n"
           "\n"
           "#        Type POC QPoffset QPOffsetModelOff QPOffsetModelScale QPfactor tcOffsetDiv2 betaOffsetDiv2 "
           "temporal_id #ref_pics_active #ref_pics reference pictures predict deltaRPS #ref_idcs reference idcs\n";
    // Option names count from 1 and the list from 0: Frame1 is expected in m_GOPList[0].
    for (int i = 0; i < 8; i++)
    {
      cfg << "Frame" << (i + 1) << ":  " << gopLineText(RANDOM_ACCESS_GOP[i]) << "   # entry " << (i + 1) << "\n";
    }
  }

  ProbeCfg cfg;
  ASSERT_TRUE(cfg.parse({ "-c", path, "--QP=27", "-f", "17" }));
  EXPECT_EQ(cfg.m_intraPeriod, 32);
  EXPECT_EQ(cfg.m_decodingRefreshType, 1);
  EXPECT_EQ(cfg.m_gopSize, 8);
  EXPECT_EQ(cfg.m_qp, 27);  // the command line after the file wins
  EXPECT_EQ(cfg.m_framesToBeEncoded, 17);
  EXPECT_EQ(cfg.m_profile, Profile::MAIN10);
  EXPECT_EQ(cfg.m_level, Level::LEVEL5_1);
  EXPECT_EQ(cfg.m_levelTier, Level::HIGH);

  for (int i = 0; i < 8; i++)
  {
    SCOPED_TRACE("Frame" + std::to_string(i + 1));
    const GopLine& want = RANDOM_ACCESS_GOP[i];
    const GOPEntry& got = cfg.m_GOPList[i];
    EXPECT_EQ(got.m_sliceType, want.sliceType);
    EXPECT_EQ(got.m_POC, want.poc);
    EXPECT_EQ(got.m_QPOffset, want.qpOffset);
    EXPECT_DOUBLE_EQ(got.m_QPOffsetModelOffset, want.modelOffset);
    EXPECT_DOUBLE_EQ(got.m_QPOffsetModelScale, want.modelScale);
    EXPECT_DOUBLE_EQ(got.m_QPFactor, want.qpFactor);
    EXPECT_EQ(got.m_tcOffsetDiv2, want.tc);
    EXPECT_EQ(got.m_betaOffsetDiv2, want.beta);
    EXPECT_EQ(got.m_temporalId, want.temporalId);
    EXPECT_EQ(got.m_numRefPicsActive, want.active);
    // Building a vector from the stored count checks the length and the values together.
    EXPECT_EQ(std::vector<int>(got.m_referencePics, got.m_referencePics + got.m_numRefPics), want.refs);
    EXPECT_EQ(got.m_interRPSPrediction, want.interRps);
    EXPECT_EQ(got.m_deltaRPS, want.deltaRps);
    // For modes 0 and 2 the table holds no flags, so the stored count must be 0 after reading.
    EXPECT_EQ(std::vector<int>(got.m_refIdc, got.m_refIdc + got.m_numRefIdc), want.idc);
  }
  EXPECT_EQ(cfg.m_GOPList[8].m_POC, -1);  // unused entries stay constructed
}

TEST(ParseConfiguration, GopLineBeyondTheEntryCapacityIsRefused)
{
  // These fields are valid up to the last one, the reference count of 17, with one active picture.
  // The loop then supplies exactly 17 pictures, -1 to -17.
  std::string line = "B 1 0 0 0 1 0 0 0 1 17";
  for (int i = 1; i <= 17; i++)
  {
    line += " -" + std::to_string(i);
  }
  // The prediction mode 0 completes the entry, so the line is not refused merely for being too
  // short.
  line += " 0";
  ProbeCfg cfg;
  try
  {
    cfg.parse({ "--Frame1=" + line });
    FAIL() << "no ParseFailure";
  }
  catch (const po::ParseFailure& failure)
  {
    EXPECT_EQ(failure.getOptionName(), "Frame1");
  }
}
}  // namespace
