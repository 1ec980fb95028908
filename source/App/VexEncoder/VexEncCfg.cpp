/*
 * Carries the encoder configuration from the command line to checked settings, and frees the
 * strings and arrays the object owns. Options are parsed into members and a temporary
 * OptionValues, which deriveSettings then converts. Checks, CU depth and report follow in that
 * order, because the checks may still alter settings.
 */
#include "VexEncCfg.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace po = px::program_options_lite;

// Each list takes its lowest and highest value, then its smallest and largest number of entries.
// The mastering display lists thus need exactly 6 and 2 values, while a time-code list may hold 0
// to 3.
VexEncCfg::OptionValues::OptionValues()
  : tileColumnWidths(0, UINT_MAX, 0, UINT_MAX)
  , tileRowHeights(0, UINT_MAX, 0, UINT_MAX)
  , lumaLevelToDQPMappingLuma(0, 0, 0, 0)
  , lumaLevelToDQPMappingDQP(0, 0, 0, 0)
  , toneMapStartOfCodedInterval(INT_MIN, INT_MAX, 0, 1 << 16)
  , toneMapCodedPivotValue(INT_MIN, INT_MAX, 0, 1 << 16)
  , toneMapTargetPivotValue(INT_MIN, INT_MAX, 0, 1 << 16)
  , timeCodeTimeStampFlag(false, true, 0, MAX_TIME_SETS)
  , timeCodeFieldBasedFlag(false, true, 0, MAX_TIME_SETS)
  , timeCodeCountingType(0, 6, 0, MAX_TIME_SETS)
  , timeCodeFullTsFlag(false, true, 0, MAX_TIME_SETS)
  , timeCodeDiscontinuityFlag(false, true, 0, MAX_TIME_SETS)
  , timeCodeCntDroppedFlag(false, true, 0, MAX_TIME_SETS)
  , timeCodeNumFrames(0, 511, 0, MAX_TIME_SETS)
  , timeCodeSecondsValue(0, 59, 0, MAX_TIME_SETS)
  , timeCodeMinutesValue(0, 59, 0, MAX_TIME_SETS)
  , timeCodeHoursValue(0, 23, 0, MAX_TIME_SETS)
  , timeCodeSecondsFlag(false, true, 0, MAX_TIME_SETS)
  , timeCodeMinutesFlag(false, true, 0, MAX_TIME_SETS)
  , timeCodeHoursFlag(false, true, 0, MAX_TIME_SETS)
  , timeCodeOffsetLength(0, 31, 0, MAX_TIME_SETS)
  , timeCodeTimeOffset(INT_MIN, INT_MAX, 0, MAX_TIME_SETS)
  , kneeInputKneePointValue(1, 999, 0, 999)
  , kneeOutputKneePointValue(0, 1000, 0, 999)
  , masteringDisplayPrimaries(0, 50000, NUM_MASTERING_PRIMARY_VALUES, NUM_MASTERING_PRIMARY_VALUES)
  , masteringDisplayWhitePoint(0, 50000, NUM_MASTERING_WHITE_POINT_VALUES, NUM_MASTERING_WHITE_POINT_VALUES)
{
}

VexEncCfg::VexEncCfg()
{
}

VexEncCfg::~VexEncCfg()
{
  releaseOwnedData();
}

void VexEncCfg::releaseOwnedData()
{
  // The table holds the addresses of the members, so the loop resets the members themselves and a
  // second call deletes nothing. Each string must come from new[] or be null.
  char** strings[] = { &m_pchInputFile,      &m_pchBitstreamFile,  &m_pchReconFile,
                       &m_pchPreciseLogFile, &m_pchdQPFile,        &m_pchScalingListFile,
                       &m_pchCNNModelPrefix, &m_pchDLFramework,    &m_pchWorkingMode };
  for (char** s : strings)
  {
    delete[] *s;
    *s = nullptr;
  }
  int** arrays[] = { &m_aidQP,           &m_startOfCodedInterval,  &m_codedPivotValue,
                     &m_targetPivotValue, &m_kneeSEIInputKneePoint, &m_kneeSEIOutputKneePoint };
  for (int** a : arrays)
  {
    delete[] *a;
    *a = nullptr;
  }
}

bool VexEncCfg::parseConfiguration(int argc, const char* const* argv)
{
  if (!readConfiguration(argc, argv))
  {
    return false;
  }
  if (!checkParameters())
  {
    std::fflush(stdout);
    // A failed check ends the process here, so a false return only means that reading stopped
    // early.
    std::exit(1);
  }
  // The checks may have reduced the CTU size.
  deriveMaxTotalCUDepth();
  printConfiguration();
  return true;
}

bool VexEncCfg::readConfiguration(int argc, const char* const* argv)
{
  OptionValues values;
  {
    // The registry is bound to values, so it is declared later and destroyed first.
    po::OptionRegistry opts;
    registerOptions(opts, values);
    // Defaults go in before parsing so that given arguments override them.
    opts.applyDefaults();

    po::ErrorReporter reporter;
    const std::vector<const char*> unhandled = po::parseArguments(opts, argc, argv, reporter);
    for (const char* arg : unhandled)
    {
      std::fprintf(stderr, "Unhandled argument ignored: `%s'\n", arg);
    }

    if (argc == 1 || values.help)
    {
      po::printHelp(opts);
      return false;
    }
    // Help was handled above, so it wins over a parser error. With a nonzero warnUnknownParameter,
    // reported errors do not stop the run.
    if (reporter.isError() && values.warnUnknownParameter == 0)
    {
      return false;
    }
  }

  deriveSettings(values);
  return true;
}
