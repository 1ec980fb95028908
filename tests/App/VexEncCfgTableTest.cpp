/*
 * Registers the whole option table on a fresh configuration, applies the defaults and checks the
 * order, names, aliases, default values and help layout, without parsing any argument. Each test
 * builds its own RegisteredTable, so nothing carries over from one test to the next. Defaults are
 * read from the configuration and value variables rather than from the table, which also shows
 * that each checked option is bound to the right variable.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "VexEncCfgProbe.h"

namespace
{
namespace po = px::program_options_lite;
using cfgtest::ProbeCfg;

struct RegisteredTable
{
  // The options registered in opts write into cfg and values. Declaring opts last means it is
  // destroyed first, so it does not outlive the variables its options refer to.
  ProbeCfg cfg;
  VexEncCfg::OptionValues values;
  po::OptionRegistry opts;

  RegisteredTable()
  {
    // Registration has to come first, because applyDefaults can only set the variables of options
    // already in the table.
    cfg.registerOptions(opts, values);
    opts.applyDefaults();
  }

  const po::OptionNameRecord& record(const std::string& longName) const
  {
    // A name that is not registered makes at() throw, so a mistyped name ends the test instead of
    // reading a missing record.
    return *opts.getLongNames().at(longName).front();
  }
};

TEST(EncoderOptionTable, HoldsEveryOptionOnceInHelpOrder)
{
  RegisteredTable t;
  const po::OptionRegistry::NameRecordList& list = t.opts.getOptionList();
  // The 362 described options come first and the 64 GOP entries follow, 426 in all. This is an
  // assertion that stops the test because the checks below index up to list[425].
  ASSERT_EQ(list.size(), 362u + 64u);
  EXPECT_EQ(list[0]->m_option->getName(), "help");
  EXPECT_EQ(list[1]->m_option->getName(), "c");
  EXPECT_EQ(list[2]->m_option->getName(), "WarnUnknowParameter,w");
  EXPECT_EQ(list[3]->m_option->getName(), "InputFile,i");
  EXPECT_EQ(list[361]->m_option->getName(), "FrameBasedFRUC");
  for (int i = 0; i < 64; i++)
  {
    // The index counts from 0 and the names from 1: list[362] is Frame1 and list[425] is Frame64.
    EXPECT_EQ(list[362 + i]->m_option->getName(), "Frame" + std::to_string(i + 1));
    EXPECT_TRUE(list[362 + i]->m_option->getHelp().empty());
  }

  // A name registered twice would set two variables at once.
  for (const auto& entry : t.opts.getLongNames())
  {
    EXPECT_EQ(entry.second.size(), 1u) << entry.first;
  }
  for (const auto& entry : t.opts.getShortNames())
  {
    EXPECT_EQ(entry.second.size(), 1u) << entry.first;
  }
  // Frame0 and Frame65 lie just outside the range 1 to 64, and Frame01 would be a padded spelling.
  // Tff is registered with a leading space, and f is a short name, so neither is found among the
  // long names.
  for (const char* notAnOption : { "Frame0", "Frame65", "Frame01", "Tff", "f" })
  {
    EXPECT_EQ(t.opts.getLongNames().count(notAnOption), 0u) << notAnOption;
  }
  // Every option but the GOP entries explains itself.
  for (int i = 0; i < 362; i++)
  {
    EXPECT_FALSE(list[i]->m_option->getHelp().empty()) << list[i]->m_option->getName();
  }
}

TEST(EncoderOptionTable, RepresentativeNamesAndAliases)
{
  RegisteredTable t;
  const struct
  {
    // The key for the lookup. The two lists after it are compared whole, so a missing, additional
    // or reordered alias fails the row.
    const char* longName;
    std::vector<std::string> longNames;
    std::vector<std::string> shortNames;
  } rows[] = {
    { "FramesToBeEncoded", { "FramesToBeEncoded" }, { "f" } },
    { "CaffeModelPrefix", { "CaffeModelPrefix" }, { "cmpath" } },
    { "TopFieldFirst", { "TopFieldFirst", " Tff" }, {} },
    { "QP", { "QP" }, { "q" } },
    { "LambdaModifier3", { "LambdaModifier3" }, { "LM3" } },
    { "WarnUnknowParameter", { "WarnUnknowParameter" }, { "w" } },
    { "SignHideFlag", { "SignHideFlag" }, { "SBH" } },
  };
  for (const auto& row : rows)
  {
    const po::OptionNameRecord& r = t.record(row.longName);
    EXPECT_EQ(r.m_longNames, row.longNames) << row.longName;
    EXPECT_EQ(r.m_shortNames, row.shortNames) << row.longName;
  }
  EXPECT_EQ(t.opts.getShortNames().at("c").front()->m_option->getHelp(), "configuration file name");
}

TEST(EncoderOptionTable, DefaultsOfRepresentativeRows)
{
  RegisteredTable t;
  EXPECT_EQ(t.cfg.m_ctuSize, 128u);
  EXPECT_EQ(t.cfg.m_qp, 30);
  EXPECT_EQ(t.cfg.m_intraPeriod, -1);
  EXPECT_EQ(t.cfg.m_gopSize, 1);
  EXPECT_EQ(t.cfg.m_temporalSubsampleRatio, 1u);
  EXPECT_DOUBLE_EQ(t.cfg.m_saoEncodingRate, 0.75);
  EXPECT_DOUBLE_EQ(t.cfg.m_lambdaModifier[6], 1.0);
  EXPECT_EQ(t.cfg.m_levelTier, Level::MAIN);
  EXPECT_EQ(t.cfg.m_level, Level::NONE);
  EXPECT_EQ(t.cfg.m_costMode, COST_STANDARD_LOSSY);
  EXPECT_EQ(t.cfg.m_scalingListMode, SCALING_LIST_OFF);
  EXPECT_TRUE(t.cfg.m_cnnLoopFilterFlag);
  EXPECT_TRUE(t.cfg.m_clipParam.isActive);
  EXPECT_TRUE(t.cfg.m_strongIntraSmoothing);  // forced off only by the derivation
  EXPECT_FALSE(t.cfg.m_qpIncrementFrame.bPresent);
  // The last of the 64 entries is checked, so defaults must reach the end of the GOP array.
  EXPECT_EQ(t.cfg.m_GOPList[63].m_POC, -1);
  EXPECT_EQ(t.cfg.m_GOPList[63].m_sliceType, 'P');
  EXPECT_EQ(t.cfg.m_inputBitDepth[CHANNEL_TYPE_LUMA], 8);
  EXPECT_EQ(t.values.warnUnknownParameter, 1);
  EXPECT_EQ(t.values.inputChromaFormat, 420);
  EXPECT_EQ(t.values.extendedProfile, EXT_PROFILE_NONE);
  EXPECT_EQ(t.values.cnnModelPrefix, "./CaffeModel/");
  EXPECT_EQ(t.values.dlFramework, "Caffe");
  EXPECT_EQ(t.values.workingMode, "CPU");
  EXPECT_EQ(t.values.kneeInputKneePointValue.getValues(), (std::vector<unsigned>{ 600, 800, 900 }));
  EXPECT_EQ(t.values.kneeOutputKneePointValue.getValues(), (std::vector<unsigned>{ 100, 250, 450 }));
  EXPECT_EQ(t.values.masteringDisplayPrimaries.getValues(), (std::vector<int>{ 0, 50000, 0, 0, 50000, 0 }));
  EXPECT_EQ(t.values.masteringDisplayWhitePoint.getValues(), (std::vector<int>{ 16667, 16667 }));
  EXPECT_TRUE(t.values.tileColumnWidths.empty());
  // The list bounds stay those of the variables.
  EXPECT_EQ(t.values.kneeInputKneePointValue.getMinValue(), 1u);
  EXPECT_EQ(t.values.masteringDisplayPrimaries.getMinCount(), 6u);
}

TEST(EncoderOptionTable, HelpFitsEightyColumns)
{
  RegisteredTable t;
  std::ostringstream out;
  po::printHelp(t.opts, out);
  std::istringstream lines(out.str());
  std::string line;
  // The first line is read apart from the loop because its exact text is known: 8 spaces, 6
  // characters of --help and 19 spaces bring the description to column 33.
  std::getline(lines, line);
  // The widest names push the description column to 33.
  EXPECT_EQ(line, "        --help" + std::string(19, ' ') + "this help text");
  int count = 1;
  while (std::getline(lines, line))
  {
    count++;
    EXPECT_LE(line.size(), 80u) << line;
  }
  // Every option takes at least one line, 362 + 64 = 426, and wrapped descriptions may add more,
  // so this is a lower bound.
  EXPECT_GE(count, 426);
}
}  // namespace
