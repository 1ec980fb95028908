/*
 * Derives from VexEncCfg so that using-declarations can make inherited members public, and wraps
 * its argc/argv functions in calls that take strings. Both parse and configure first build a
 * pointer array with makeArgv and then hand it to the base class: parse stops after reading and
 * one derivation, configure goes through parseConfiguration. Results stay in the object, where
 * tests read them directly.
 */
#pragma once
// Test access to the encoder configuration: parses a command line given as strings and
// exposes the settings the tests read.

#include <string>
#include <vector>

#include "VexEncCfg.h"

namespace cfgtest
{
// Adds no data of its own. A test that needs another inherited member has to add a using line
// below, which works only for members that a derived class may access.
class ProbeCfg : public VexEncCfg
{
public:
  // Reads "VexEncoder" followed by args and derives the settings and the CU depth, without
  // the parameter checks and the report.
  bool parse(const std::vector<std::string>& args)
  {
    // Holds pointers into args, so args must stay unchanged until the base class call has
    // returned.
    const std::vector<const char*> argv = makeArgv(args);
    // The size includes the program name, so the count passed on is at least 1. A ParseFailure is
    // not caught here and travels on to the test.
    if (!readConfiguration((int)argv.size(), argv.data()))
    {
      // Returning early skips the depth derivation, so m_maxTotalCUDepth is not derived after a
      // failed read.
      return false;
    }
    // Runs after reading because it works from the settings that were just read.
    deriveMaxTotalCUDepth();
    return true;
  }

  // The whole configuration step: reading, derivation, checks and report.
  bool configure(const std::vector<std::string>& args)
  {
    const std::vector<const char*> argv = makeArgv(args);
    return parseConfiguration((int)argv.size(), argv.data());
  }

  // The result borrows the characters of args and must not outlive them. With a temporary list,
  // the pointers are valid only until the end of the full expression. No null pointer is appended,
  // so the array is bounded by its size alone.
  static std::vector<const char*> makeArgv(const std::vector<std::string>& args)
  {
    // Takes the place of argv[0], the program name, ahead of the real arguments. A string literal
    // lives for the whole program, so this pointer has no lifetime limit.
    std::vector<const char*> argv = { "VexEncoder" };
    for (const std::string& a : args)
    {
      // The loop variable has to be a reference: with a copy, c_str() would point into a string
      // destroyed at the end of each pass.
      argv.push_back(a.c_str());
    }
    return argv;
  }

  using VexEncCfg::registerOptions;
  using VexEncCfg::checkParameters;
  using VexEncCfg::printConfiguration;

  using VexEncCfg::m_pchInputFile;
  using VexEncCfg::m_pchBitstreamFile;
  using VexEncCfg::m_pchReconFile;
  using VexEncCfg::m_pchCNNModelPrefix;
  using VexEncCfg::m_pchdQPFile;
  using VexEncCfg::m_gpuId;
  using VexEncCfg::m_sourceWidth;
  using VexEncCfg::m_sourceHeight;
  using VexEncCfg::m_sourceFrameHeight;
  using VexEncCfg::m_inputBitDepth;
  using VexEncCfg::m_outputBitDepth;
  using VexEncCfg::m_MSBExtendedBitDepth;
  using VexEncCfg::m_internalBitDepth;
  using VexEncCfg::m_inputColourSpaceConvert;
  using VexEncCfg::m_InputChromaFormatIDC;
  using VexEncCfg::m_chromaFormatIDC;
  using VexEncCfg::m_conformanceWindowMode;
  using VexEncCfg::m_horizontalPadding;
  using VexEncCfg::m_verticalPadding;
  using VexEncCfg::m_confWinLeft;
  using VexEncCfg::m_confWinRight;
  using VexEncCfg::m_confWinTop;
  using VexEncCfg::m_confWinBottom;
  using VexEncCfg::m_framesToBeEncoded;
  using VexEncCfg::m_temporalSubsampleRatio;
  using VexEncCfg::m_topFieldFirst;
  using VexEncCfg::m_profile;
  using VexEncCfg::m_level;
  using VexEncCfg::m_levelTier;
  using VexEncCfg::m_bitDepthConstraint;
  using VexEncCfg::m_chromaFormatConstraint;
  using VexEncCfg::m_intraConstraintFlag;
  using VexEncCfg::m_onePictureOnlyConstraintFlag;
  using VexEncCfg::m_ctuSize;
  using VexEncCfg::m_maxTotalCUDepth;
  using VexEncCfg::m_intraPeriod;
  using VexEncCfg::m_decodingRefreshType;
  using VexEncCfg::m_gopSize;
  using VexEncCfg::m_GOPList;
  using VexEncCfg::m_lambdaModifier;
  using VexEncCfg::m_lumaLevelToDeltaQPMapping;
  using VexEncCfg::m_qp;
  using VexEncCfg::m_qpIncrementFrame;
  using VexEncCfg::m_aidQP;
  using VexEncCfg::m_saoOffsetBitShift;
  using VexEncCfg::m_saoEncodingRate;
  using VexEncCfg::m_strongIntraSmoothing;
  using VexEncCfg::m_tileColumnWidth;
  using VexEncCfg::m_tileRowHeight;
  using VexEncCfg::m_costMode;
  using VexEncCfg::m_scalingListMode;
  using VexEncCfg::m_startOfCodedInterval;
  using VexEncCfg::m_codedPivotValue;
  using VexEncCfg::m_targetPivotValue;
  using VexEncCfg::m_kneeSEIInputKneePoint;
  using VexEncCfg::m_kneeSEIOutputKneePoint;
  using VexEncCfg::m_masteringDisplayPrimaries;
  using VexEncCfg::m_masteringDisplayWhitePoint;
  using VexEncCfg::m_timeSetArray;
  using VexEncCfg::m_clipParam;
  using VexEncCfg::m_cnnLoopFilterFlag;
  using VexEncCfg::m_fieldCoding;
  using VexEncCfg::m_extraRPSs;
  using VexEncCfg::m_maxTempLayer;
  using VexEncCfg::m_numReorderPics;
  using VexEncCfg::m_maxDecPicBuffering;
  using VexEncCfg::m_minSpatialSegmentationIdc;
  using VexEncCfg::m_lmChroma;
  using VexEncCfg::m_hadamardME;
  using VexEncCfg::m_bbr;
  using VexEncCfg::m_crossComponentPrediction;
  using VexEncCfg::m_rcForceIntraQP;
  using VexEncCfg::m_seiTempMotionConstrainedTileSets;
};
}  // namespace cfgtest
