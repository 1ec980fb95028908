#pragma once
// The configuration of the encoder program: every setting of the application and of the
// encoder top, registered as an option of the option parser, read from the command line
// and configuration files, and completed by the derived settings. The encoder
// application object derives from it.

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "OptionParser/ProgramOptionsLite.h"
#include "TLibCommon/CommonDef.h"
#include "TLibCommon/SEI.h"
#include "VexEncOptionReaders.h"

class VexEncCfg
{
public:
  static const int MAX_GOP = 64;            // GOP entries, "Frame1" to "Frame64"
  static const int MAX_TIME_SETS = 3;       // time sets of the time-code SEI
  static const int NUM_MASTERING_PRIMARY_VALUES = 6;
  static const int NUM_MASTERING_WHITE_POINT_VALUES = 2;

  template <typename T>
  struct OptionalValue
  {
    bool bPresent = false;
    T value = T();
  };

  // One clock time-stamp set of the time-code SEI.
  using TimeSet = TComSEITimeSet;

  // Option values that are read into temporaries and turned into settings by
  // deriveSettings: file names and network settings, the options given as numbers or
  // names that become enumerations, and every list option (with the list bounds).
  struct OptionValues
  {
    OptionValues();

    bool help = false;
    int warnUnknownParameter = 1;
    std::string inputFileName;
    std::string bitstreamFileName;
    std::string reconFileName;
    std::string preciseLogFileName;
    std::string dQPFileName;
    std::string scalingListFileName;
    std::string cnnModelPrefix;
    std::string dlFramework;
    std::string workingMode;
    int gpuId = 0;
    std::string inputColourSpaceConvert;
    int inputChromaFormat = 420;
    int chromaFormatIDC = 0;
    ExtendedProfileName extendedProfile = EXT_PROFILE_NONE;
    int maxChromaFormatConstraint = 0;
    unsigned lumaLevelToDeltaQPMode = 0;
    int saoOffsetBitShift[MAX_NUM_CHANNEL_TYPE] = {};

    px::program_options_lite::SMultiValueInput<unsigned> tileColumnWidths;  // in CTUs
    px::program_options_lite::SMultiValueInput<unsigned> tileRowHeights;
    px::program_options_lite::SMultiValueInput<int> lumaLevelToDQPMappingLuma;
    px::program_options_lite::SMultiValueInput<int> lumaLevelToDQPMappingDQP;
    px::program_options_lite::SMultiValueInput<int> toneMapStartOfCodedInterval;
    px::program_options_lite::SMultiValueInput<int> toneMapCodedPivotValue;
    px::program_options_lite::SMultiValueInput<int> toneMapTargetPivotValue;
    px::program_options_lite::SMultiValueInput<bool> timeCodeTimeStampFlag;
    px::program_options_lite::SMultiValueInput<bool> timeCodeFieldBasedFlag;
    px::program_options_lite::SMultiValueInput<int> timeCodeCountingType;
    px::program_options_lite::SMultiValueInput<bool> timeCodeFullTsFlag;
    px::program_options_lite::SMultiValueInput<bool> timeCodeDiscontinuityFlag;
    px::program_options_lite::SMultiValueInput<bool> timeCodeCntDroppedFlag;
    px::program_options_lite::SMultiValueInput<int> timeCodeNumFrames;
    px::program_options_lite::SMultiValueInput<int> timeCodeSecondsValue;
    px::program_options_lite::SMultiValueInput<int> timeCodeMinutesValue;
    px::program_options_lite::SMultiValueInput<int> timeCodeHoursValue;
    px::program_options_lite::SMultiValueInput<bool> timeCodeSecondsFlag;
    px::program_options_lite::SMultiValueInput<bool> timeCodeMinutesFlag;
    px::program_options_lite::SMultiValueInput<bool> timeCodeHoursFlag;
    px::program_options_lite::SMultiValueInput<int> timeCodeOffsetLength;
    px::program_options_lite::SMultiValueInput<int> timeCodeTimeOffset;
    px::program_options_lite::SMultiValueInput<unsigned> kneeInputKneePointValue;
    px::program_options_lite::SMultiValueInput<unsigned> kneeOutputKneePointValue;
    px::program_options_lite::SMultiValueInput<int> masteringDisplayPrimaries;  // CIE x, y in 1/50000
    px::program_options_lite::SMultiValueInput<int> masteringDisplayWhitePoint;
  };

  VexEncCfg();
  virtual ~VexEncCfg();
  VexEncCfg(const VexEncCfg&) = delete;
  VexEncCfg& operator=(const VexEncCfg&) = delete;

  // Registers the options, applies the defaults, the command line and the configuration
  // files it names, derives the settings, checks them and prints the configuration
  // report. Returns false after the help output (also for a command line without
  // arguments) and when the parser reported a problem while "WarnUnknowParameter" is 0.
  // A value that cannot be read raises ParseFailure; inconsistent values end the program
  // with exit code 1 (a failed parameter check after every check has been reported).
  bool parseConfiguration(int argc, const char* const* argv);

protected:
  // The reading half of parseConfiguration: options, configuration files and derived
  // settings, without the checks, the CU depth and the report. Same results as
  // parseConfiguration.
  bool readConfiguration(int argc, const char* const* argv);
  // Checks the whole configuration, reporting every failed check as "Error: ..." on
  // standard output and warnings on standard error. Corrects the settings some warnings
  // name, completes the GOP list with the extra reference picture sets and derives the
  // temporal layers, reorder counts, buffer sizes and the minimum spatial segmentation.
  // Returns true when no check failed.
  bool checkParameters();
  // Prints the accepted configuration and the tool line on standard output.
  void printConfiguration() const;
  // Registers the whole option table in help order: the named options bound to the
  // members and to values, then "Frame1" to "Frame64".
  void registerOptions(px::program_options_lite::OptionRegistry& opts, OptionValues& values);
  // Turns the parsed values into the settings (everything but the CU depth).
  void deriveSettings(const OptionValues& values);
  // The number of times the CTU size can be halved while staying above 4.
  void deriveMaxTotalCUDepth();

  // Files and networks (owned strings, null when not given).
  char* m_pchInputFile = nullptr;
  char* m_pchBitstreamFile = nullptr;
  char* m_pchReconFile = nullptr;
  char* m_pchPreciseLogFile = nullptr;
  char* m_pchdQPFile = nullptr;
  char* m_pchScalingListFile = nullptr;
  char* m_pchCNNModelPrefix = nullptr;
  char* m_pchDLFramework = nullptr;
  char* m_pchWorkingMode = nullptr;
  int m_gpuId = 0;
  bool m_cnnLoopFilterFlag = false;

  // Source format, bit depths (per channel type), colour space and metrics.
  int m_sourceWidth = 0;                 // luma samples, after padding
  int m_sourceHeight = 0;                // luma samples, after padding; the field height under field coding
  int m_sourceFrameHeight = 0;           // frame height under field coding
  int m_inputBitDepth[MAX_NUM_CHANNEL_TYPE] = {};
  int m_outputBitDepth[MAX_NUM_CHANNEL_TYPE] = {};
  int m_MSBExtendedBitDepth[MAX_NUM_CHANNEL_TYPE] = {};
  int m_internalBitDepth[MAX_NUM_CHANNEL_TYPE] = {};
  bool m_extendedPrecision = false;
  bool m_highPrecisionPredictionWeighting = false;
  InputColourSpaceConversion m_inputColourSpaceConvert = IPCOLOURSPACE_UNCHANGED;
  bool m_snrInternalColourSpace = false;
  bool m_outputInternalColourSpace = false;
  ChromaFormat m_InputChromaFormatIDC = CHROMA_420;
  ChromaFormat m_chromaFormatIDC = CHROMA_420;
  bool m_mseBasedSequencePSNR = false;
  bool m_printFrameMSE = false;
  bool m_printSequenceMSE = false;
  bool m_trueBitdepthPSNR = false;
  bool m_printMSSSIM = false;
  bool m_cabacZeroWordPaddingEnabled = false;

  // Conformance window and padding (luma samples).
  int m_conformanceWindowMode = 0;
  int m_horizontalPadding = 0;
  int m_verticalPadding = 0;
  int m_confWinLeft = 0;
  int m_confWinRight = 0;
  int m_confWinTop = 0;
  int m_confWinBottom = 0;

  // Frame rate, frame range, range clipping and summaries.
  int m_frameRate = 0;
  unsigned m_frameSkip = 0;
  unsigned m_temporalSubsampleRatio = 1;
  int m_framesToBeEncoded = 0;           // pictures to code: divided by the subsample ratio, doubled for fields
  bool m_clipInputVideoToRec709Range = false;
  bool m_clipOutputVideoToRec709Range = false;
  std::string m_summaryOutFilename;
  std::string m_summaryPicFilenameBase;
  unsigned m_summaryVerboseness = 0;

  // Field coding.
  bool m_fieldCoding = false;
  bool m_topFieldFirst = false;
  bool m_efficientFieldIRAPEnabled = false;
  bool m_harmonizeGopFirstFieldCoupleEnabled = false;

  // Profile, level and constraints.
  Profile::Name m_profile = Profile::NONE;
  Level::Name m_level = Level::NONE;
  Level::Tier m_levelTier = Level::MAIN;
  unsigned m_bitDepthConstraint = 0;
  ChromaFormat m_chromaFormatConstraint = CHROMA_420;
  bool m_intraConstraintFlag = false;
  bool m_onePictureOnlyConstraintFlag = false;
  bool m_lowerBitRateConstraintFlag = false;
  bool m_progressiveSource = false;
  bool m_interlacedSource = false;
  bool m_nonPackedSource = false;
  bool m_frameOnly = false;

  // Block partitioning and transform tree (sizes in luma samples).
  unsigned m_ctuSize = 0;
  unsigned m_minQTLumaISlice = 0;
  unsigned m_minQTChromaISlice = 0;
  unsigned m_minQTNonISlice = 0;
  unsigned m_maxBTDepth = 0;
  unsigned m_maxBTDepthISliceL = 0;
  unsigned m_maxBTDepthISliceC = 0;
  unsigned m_quadtreeTULog2MaxSize = 0;
  unsigned m_quadtreeTULog2MinSize = 0;
  unsigned m_quadtreeTUMaxDepthIntra = 0;
  unsigned m_quadtreeTUMaxDepthInter = 0;
  unsigned m_maxTotalCUDepth = 0;

  // GOP structure.
  int m_intraPeriod = 0;
  int m_decodingRefreshType = 0;
  int m_gopSize = 0;
  bool m_reWriteParamSetsFlag = false;
  GOPEntry m_GOPList[MAX_GOP];  // the configured GOP, then m_extraRPSs extra entries
  // Set by the parameter checks.
  int m_extraRPSs = 0;                          // extra reference picture sets after the GOP
  int m_maxTempLayer = 1;                       // number of temporal layers
  int m_numReorderPics[MAX_TLAYER] = {};        // per temporal layer
  int m_maxDecPicBuffering[MAX_TLAYER] = {};    // pictures, per temporal layer
  int m_minSpatialSegmentationIdc = 0;          // VUI bitstream restriction, 0 to 4095

  // Motion search.
  bool m_disableIntraInInter = false;
  int m_fastSearch = 0;
  int m_searchRange = 0;
  int m_bipredSearchRange = 0;
  int m_minSearchWindow = 0;
  bool m_clipForBiPredMEEnabled = false;
  bool m_fastMEAssumingSmootherMVEnabled = false;
  bool m_hadamardME = false;
  bool m_asr = false;
  double m_lambdaModifier[MAX_TLAYER] = {};  // by temporal layer

  // QP, delta QP, adaptive QP and luma-level delta QP.
  LumaLevelToDeltaQPMapping m_lumaLevelToDeltaQPMapping;
  bool m_isSDR = false;
  int m_qp = 0;
  OptionalValue<unsigned int> m_qpIncrementFrame;
  double m_iqpFactor = 0.0;
  int m_intraQPOffset = 0;
  bool m_lambdaFromQpEnable = false;
  unsigned m_deltaQpRD = 0;
  int m_maxDeltaQP = 0;
  int m_maxCuDQPDepth = 0;
  int m_maxCUChromaQpAdjustmentDepth = 0;
  bool m_fastDeltaQP = false;
  int m_cbQpOffset = 0;
  int m_crQpOffset = 0;
  bool m_wcgPPSEnable = false;
  double m_wcgPPSCbQpScale = 0.0;
  double m_wcgPPSCrQpScale = 0.0;
  double m_wcgPPSChromaQpScale = 0.0;
  double m_wcgPPSChromaQpOffset = 0.0;
  bool m_adaptiveQpSelection = false;
  bool m_adaptiveQP = false;
  int m_maxQPAdaptationRange = 0;
  int* m_aidQP = nullptr;  // per-frame delta QP, m_framesToBeEncoded + m_gopSize + 1 entries

  // Rate-distortion optimised quantisation.
  bool m_rdoq = false;
  bool m_rdoqts = false;
  bool m_selectiveRDOQ = false;
  int m_rdPenalty = 0;

  // Deblocking.
  bool m_loopFilterDisable = false;
  bool m_loopFilterOffsetInPPS = false;
  int m_loopFilterBetaOffsetDiv2 = 0;
  int m_loopFilterTcOffsetDiv2 = 0;
  bool m_deblockingFilterMetric = false;

  // Partitions, cross-component prediction and range-extension tools.
  bool m_amp = false;
  bool m_crossComponentPrediction = false;
  bool m_reconBasedCrossCPredictionEstimate = false;
  int m_saoOffsetBitShift[MAX_NUM_CHANNEL_TYPE] = {};
  bool m_transformSkip = false;
  bool m_transformSkipFast = false;
  unsigned m_transformSkipLog2MaxSize = 0;
  bool m_implicitResidualDPCM = false;
  bool m_explicitResidualDPCM = false;
  bool m_residualRotation = false;
  bool m_singleSignificanceMapContext = false;
  bool m_golombRiceParameterAdaptation = false;
  bool m_alignCABACBeforeBypass = false;

  // Sample adaptive offset.
  bool m_sao = false;
  bool m_testSAODisableAtPictureLevel = false;
  double m_saoEncodingRate = 0.0;
  double m_saoEncodingRateChroma = 0.0;
  int m_maxNumOffsetsPerPic = 0;
  bool m_saoLcuBoundary = false;

  // Slices.
  int m_sliceMode = 0;
  int m_sliceArgument = 0;
  int m_sliceSegmentMode = 0;
  int m_sliceSegmentArgument = 0;
  bool m_lfCrossSliceBoundaryFlag = false;

  // Intra coding and PCM.
  bool m_constrainedIntraPred = false;
  bool m_fastUDIUseMPMEnabled = false;
  bool m_fastMEForGenBLowDelayEnabled = false;
  bool m_useBLambdaForNonKeyLowDelayPictures = false;
  bool m_pcmEnabledFlag = false;
  unsigned m_pcmLog2MaxSize = 0;
  unsigned m_pcmLog2MinSize = 0;
  bool m_pcmInputBitDepthFlag = false;
  bool m_pcmFilterDisableFlag = false;
  bool m_intraReferenceSmoothing = false;

  // Weighted prediction and merge level.
  bool m_weightedPredP = false;
  bool m_weightedPredB = false;
  unsigned m_log2ParallelMergeLevel = 0;

  // Block-based background reference.
  bool m_bbr = false;
  bool m_bbrWithDQP = false;
  bool m_bbrReplaceOneRef = false;

  // Tiles and wavefront.
  bool m_tileUniformSpacingFlag = false;
  int m_numTileColumnsMinus1 = 0;
  int m_numTileRowsMinus1 = 0;
  std::vector<unsigned> m_tileColumnWidth;  // in CTUs; empty unless explicitly spaced
  std::vector<unsigned> m_tileRowHeight;
  bool m_lfCrossTileBoundaryFlag = false;
  int m_waveFrontSynchro = 0;

  // Scaling lists, sign hiding, merge candidates, picture hash, temporal MV prediction.
  ScalingListMode m_scalingListMode = SCALING_LIST_OFF;
  bool m_signHideFlag = false;
  unsigned m_maxNumMergeCand = 0;
  int m_seiDecodedPictureHash = 0;
  int m_tmvpMode = 0;

  // Fast encoder decisions.
  bool m_fen = false;
  bool m_ecu = false;
  bool m_fdm = false;
  bool m_cfm = false;
  bool m_esd = false;
  bool m_saveLoadEncInfo = false;
  bool m_saveLoadSplitDecision = false;

  // Rate control.
  bool m_rateControl = false;
  int m_targetBitrate = 0;
  int m_keepHierarchicalBit = 0;
  bool m_lcuLevelRateControl = false;
  bool m_rcLCUSeparateModel = false;
  int m_initialQP = 0;
  bool m_rcForceIntraQP = false;

  // Lossless coding, cost mode and further QP and smoothing settings.
  bool m_transquantBypassEnableFlag = false;
  bool m_cuTransquantBypassFlagForce = false;
  CostMode m_costMode = COST_STANDARD_LOSSY;
  bool m_recalculateQPAccordingToLambda = false;
  bool m_strongIntraSmoothing = false;
  int m_seiActiveParameterSets = 0;

  // Video usability information.
  bool m_vuiParametersPresent = false;
  bool m_aspectRatioInfoPresent = false;
  int m_aspectRatioIdc = 0;
  int m_sarWidth = 0;
  int m_sarHeight = 0;
  bool m_overscanInfoPresent = false;
  bool m_overscanAppropriate = false;
  bool m_videoSignalTypePresent = false;
  int m_videoFormat = 0;
  bool m_videoFullRange = false;
  bool m_colourDescriptionPresent = false;
  int m_colourPrimaries = 0;
  int m_transferCharacteristics = 0;
  int m_matrixCoefficients = 0;
  bool m_chromaLocInfoPresent = false;
  int m_chromaSampleLocTypeTopField = 0;
  int m_chromaSampleLocTypeBottomField = 0;
  bool m_neutralChromaIndication = false;
  bool m_defaultDisplayWindowFlag = false;
  int m_defDispWinLeftOffset = 0;
  int m_defDispWinRightOffset = 0;
  int m_defDispWinTopOffset = 0;
  int m_defDispWinBottomOffset = 0;
  bool m_frameFieldInfoPresentFlag = false;
  bool m_pocProportionalToTimingFlag = false;
  int m_numTicksPocDiffOneMinus1 = 0;
  bool m_bitstreamRestriction = false;
  bool m_tilesFixedStructure = false;
  bool m_motionVectorsOverPicBoundaries = false;
  int m_maxBytesPerPicDenom = 0;
  int m_maxBitsPerMinCuDenom = 0;
  int m_log2MaxMvLengthHorizontal = 0;  // quarter-sample units
  int m_log2MaxMvLengthVertical = 0;

  // SEI messages.
  int m_seiRecoveryPoint = 0;
  int m_seiBufferingPeriod = 0;
  int m_seiPictureTiming = 0;
  bool m_seiToneMappingInfo = false;
  int m_seiToneMapId = 0;
  bool m_seiToneMapCancelFlag = false;
  bool m_seiToneMapPersistenceFlag = false;
  int m_seiToneMapCodedDataBitDepth = 0;
  int m_seiToneMapTargetBitDepth = 0;
  int m_seiToneMapModelId = 0;
  int m_seiToneMapMinValue = 0;
  int m_seiToneMapMaxValue = 0;
  int m_seiToneMapSigmoidMidpoint = 0;
  int m_seiToneMapSigmoidWidth = 0;
  int* m_startOfCodedInterval = nullptr;  // 1 << m_seiToneMapTargetBitDepth entries (model 2)
  int m_seiToneMapNumPivots = 0;
  int* m_codedPivotValue = nullptr;       // m_seiToneMapNumPivots entries (model 3)
  int* m_targetPivotValue = nullptr;
  int m_seiToneMapCameraIsoSpeedIdc = 0;
  int m_seiToneMapCameraIsoSpeedValue = 0;
  int m_seiToneMapExposureIndexIdc = 0;
  int m_seiToneMapExposureIndexValue = 0;
  bool m_seiToneMapExposureCompensationValueSignFlag = false;
  int m_seiToneMapExposureCompensationValueNumerator = 0;
  int m_seiToneMapExposureCompensationValueDenomIdc = 0;
  int m_seiToneMapRefScreenLuminanceWhite = 0;
  int m_seiToneMapExtendedRangeWhiteLevel = 0;
  int m_seiToneMapNominalBlackLevelLumaCodeValue = 0;
  int m_seiToneMapNominalWhiteLevelLumaCodeValue = 0;
  int m_seiToneMapExtendedWhiteLevelLumaCodeValue = 0;
  bool m_seiChromaSamplingFilterHint = false;
  int m_seiChromaSamplingHorizontalFilterType = 0;
  int m_seiChromaSamplingVerticalFilterType = 0;
  int m_seiFramePacking = 0;
  int m_seiFramePackingType = 0;
  int m_seiFramePackingId = 0;
  int m_seiFramePackingQuincunx = 0;
  int m_seiFramePackingInterpretation = 0;
  int m_seiSegmentedRectFramePacking = 0;
  bool m_seiSegmentedRectFramePackingCancel = false;
  int m_seiSegmentedRectFramePackingType = 0;
  bool m_seiSegmentedRectFramePackingPersistence = false;
  int m_seiDisplayOrientation = 0;
  int m_seiTemporalLevel0Index = 0;
  int m_seiGradualDecodingRefreshInfo = 0;
  int m_seiNoDisplay = 0;
  int m_seiDecodingUnitInfo = 0;
  int m_seiSOPDescription = 0;
  int m_seiScalableNesting = 0;
  bool m_seiTempMotionConstrainedTileSets = false;
  bool m_seiTimeCodeEnabled = false;
  int m_seiTimeCodeNumClockTs = 0;
  TimeSet m_timeSetArray[MAX_TIME_SETS];
  bool m_kneeSEIEnabled = false;
  int m_kneeSEIId = 0;
  bool m_kneeSEICancelFlag = false;
  bool m_kneeSEIPersistenceFlag = false;
  int m_kneeSEIInputDrange = 0;
  int m_kneeSEIInputDispLuminance = 0;
  int m_kneeSEIOutputDrange = 0;
  int m_kneeSEIOutputDispLuminance = 0;
  int m_kneeSEINumKneePointsMinus1 = 0;
  int* m_kneeSEIInputKneePoint = nullptr;   // m_kneeSEINumKneePointsMinus1 + 1 entries
  int* m_kneeSEIOutputKneePoint = nullptr;
  bool m_seiMasteringDisplayColourVolume = false;
  unsigned m_seiMasteringDisplayMaxLuminance = 0;  // 1/10000 cd/m2
  unsigned m_seiMasteringDisplayMinLuminance = 0;
  uint16_t m_masteringDisplayPrimaries[NUM_MASTERING_PRIMARY_VALUES] = {};
  uint16_t m_masteringDisplayWhitePoint[NUM_MASTERING_WHITE_POINT_VALUES] = {};

  // Extended and neural-network coding tools.
  bool m_atmvp = false;
  unsigned m_subPUTempLog2Size = 0;
  bool m_obmc = false;
  int m_obmcBlkSize = 0;
  bool m_imv = false;
  int m_imvMaxCand = 0;
  int m_fruc = 0;
  int m_frucF = 0;
  int m_frucR = 0;
  int m_frucRDepth = 0;
  bool m_illuCompEnable = false;
  bool m_alf = false;
  int m_emt = 0;
  int m_emtFast = 0;
  int m_klt = 0;
  int m_lctuFast = 0;
  bool m_intraFourTapFilter = false;
  bool m_intraBoundaryFilter = false;
  bool m_lmChroma = false;
  bool m_bio = false;
  bool m_dmvr = false;
  bool m_pdpc = false;
  bool m_nsst = false;
  bool m_affine = false;
  bool m_mrgComplex = false;
  ClipParam m_clipParam;  // isActive is the option "AClip"; ranges from the internal bit depths
  bool m_rrcns = false;
  bool m_bilateralFilter = false;
  bool m_barcInter = false;
  bool m_barcIntraChroma = false;
  bool m_barcIntraLuma = false;
  bool m_frameBasedFRUC = false;

private:
  // Collects the outcome of the parameter checks (defined with them).
  class ParameterCheck;
  // Parameter checks, one group per concern, in check order.
  void checkProfileConstraints(ParameterCheck& check);
  void checkFormatAndStructure(ParameterCheck& check);
  void checkCodingTools(ParameterCheck& check);
  void checkGopStructure(ParameterCheck& check);
  void checkSeiAndRateControl(ParameterCheck& check);
  // Halves the CTU size while twice the size exceeds both picture dimensions.
  void reduceCtuSizeToPicture();
  // Verifies that every reference of every GOP entry is available and adds the extra
  // entries of the first pictures. Returns false for an invalid GOP.
  bool completeGopWithExtraEntries();
  void deriveReorderAndBuffering();
  void deriveMinSpatialSegmentation();
  // The "TOOL CFG: " line of the configuration report.
  void printToolLine() const;

  void releaseOwnedData();
  void deriveFrameCounts();
  void deriveTiles(const OptionValues& values);
  void deriveBitDepthsAndChromaFormats(const OptionValues& values);
  // The process-wide internal bit depths and clipping values, and this configuration's
  // clipping ranges.
  void setClippingValues();
  void deriveProfileConstraints(const OptionValues& values);
  void deriveConformanceWindow();
  void makeDeltaQPArray();
  void deriveSaoOffsetBitShifts(const OptionValues& values);
  void deriveLumaLevelToDeltaQP(const OptionValues& values);
  void readDeltaQPFile();
  void deriveSeiPayloads(const OptionValues& values);
};

// Reads an optional unsigned value: empty or blank text leaves it absent.
std::istream& readOptionalValue(std::istream& in, VexEncCfg::OptionalValue<unsigned int>& value);

inline std::istream& operator>>(std::istream& in, VexEncCfg::OptionalValue<unsigned int>& value)
{
  return readOptionalValue(in, value);
}

// value clipped to minimum .. maximum.
int clampToRange(int minimum, int maximum, int value);

// The range-extensions profile of an intra flag, a bit-depth constraint and a chroma-format
// constraint; EXT_PROFILE_NONE when no profile has that combination.
ExtendedProfileName rextProfileFromConstraints(bool intraConstraintFlag, unsigned bitDepthConstraint,
                                               ChromaFormat chromaFormatConstraint);

// The name of a profile value; an unknown value ends the program with exit code 1.
const char* profileToString(Profile::Name profile);

// The automatic bit-depth and chroma-format constraints of a main-RExt profile.
void deriveRextConstraints(bool usingGeneralRExtTools, bool usingChromaQPAdjustment, bool usingExtendedPrecision,
                           bool intraConstraintFlag, int maxBitDepth, ChromaFormat chromaFormat,
                           unsigned& bitDepthConstraint, ChromaFormat& chromaFormatConstraint);
