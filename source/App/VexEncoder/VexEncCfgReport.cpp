// The configuration report of the encoder: the accepted settings as aligned label-value
// lines on standard output, then the tool line that begins "TOOL CFG: ".

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "VexEncCfg.h"

namespace
{
// Prints the accepted configuration to standard output without changing it. printConfiguration
// writes one setting per line and finishes by calling printToolLine, which packs the coding tools
// into a single line from lists of format and value pairs. Both read members as the derive steps
// left them, so they have to run after those steps: sizes already include padding, and frame
// counts already reflect subsampling and fields. The helpers in the unnamed namespace turn flags,
// null names, exponents and mode bits into printable values.
const char* enabledText(bool flag)
{
  return flag ? "Enabled" : "Disabled";
}

// File names that were not given print as empty text.
const char* fileNameText(const char* name)
{
  // copyOrNull stores nullptr for an option that was left empty, and passing a null pointer to
  // "%s" is undefined.
  return name != nullptr ? name : "";
}

// 2 to the power log2Size for the printed sizes; exponents beyond the int range print
// INT_MAX.
int powerOfTwo(unsigned log2Size)
{
  // The largest shift done is 30, because 1 << 31 does not fit an int. An exponent of 5 prints 32.
  return log2Size < 31 ? 1 << log2Size : INT_MAX;
}

// Bit 0 and bit 1 of a tool mode: the intra and the inter use.
int intraBit(int mode)
{
  // Mode 1 is intra alone, 2 inter alone and 3 both; mode 2 therefore gives 0 here and 1 from
  // interBit.
  return mode & 1;
}

int interBit(int mode)
{
  // The mask after the shift drops higher bits, so the result is 0 or 1.
  return (mode >> 1) & 1;
}

// One item of the tool line: a format with one "%d" and its value (flags as 0 or 1).
struct ToolItem
{
  // Left non-explicit so that a braced pair in the lists below converts to an item. Braces refuse
  // narrowing, which is why unsigned members are cast to int at the call while flags pass as they
  // are.
  ToolItem(const char* itemFormat, int itemValue)
    : format(itemFormat)
    , value(itemValue)
  {
  }
  // Just the pointer is kept, so the text must outlive the item; the string literals used below
  // do.
  const char* format;
  int value;
};

// Items print in list order with nothing added between them, so spacing is part of each format.
void printToolItems(std::initializer_list<ToolItem> items)
{
  for (const ToolItem& item : items)
  {
    // The format is data here, so the compiler cannot check it against the value. Each one must
    // hold exactly one int conversion.
    std::printf(item.format, item.value);
  }
}

// The range-extensions profile the constraints describe, as the report names it.
const char* rextProfileText(bool onePictureOnly, bool intra, unsigned bitDepthConstraint, ChromaFormat chromaConstraint)
{
  ExtendedProfileName profile;
  if (onePictureOnly)
  {
    // One-picture profiles are told apart by depth alone. 8 and 16 have names; another depth gives
    // no profile and ends as the invalid text below.
    profile = bitDepthConstraint == 8    ? EXT_PROFILE_MAIN_444_STILL_PICTURE
              : bitDepthConstraint == 16 ? EXT_PROFILE_MAIN_444_16_STILL_PICTURE
                                         : EXT_PROFILE_NONE;
  }
  else
  {
    profile = rextProfileFromConstraints(intra, bitDepthConstraint, chromaConstraint);
  }
  // Caught before the general lookup because this profile is reported with an extra remark.
  if (profile == EXT_PROFILE_MAIN_444_16)
  {
    return "main_444_16 [NON STANDARD]";
  }
  const char* name = profile != EXT_PROFILE_NONE ? extendedProfileToString(profile) : "";
  // An empty name, whether from no match or from the lookup itself, is reported as invalid, so the
  // parentheses in the report are not left blank.
  return name[0] != '\0' ? name : "INVALID REXT PROFILE";
}
}  // namespace

// Returns string literals, so the caller frees nothing.
const char* profileToString(Profile::Name profile)
{
  switch (profile)
  {
  case Profile::NONE: return "none";
  case Profile::MAIN: return "main";
  case Profile::MAIN10: return "main10";
  case Profile::MAINSTILLPICTURE: return "main-still-picture";
  case Profile::MAINREXT: return "main-RExt";
  case Profile::HIGHTHROUGHPUTREXT: return "high-throughput-RExt";
  default:
    // An unknown value ends the process with status 1. std::exit does not return, so this branch
    // needs no return value. A new profile has to be added above before it can be reported.
    std::fprintf(stderr, "ERROR: Unknown profile \"%d\" in profileToString\n", (int)profile);
    std::exit(1);
  }
}

// Each label is padded by hand to put its colon in a column, so a changed label needs its spaces
// adjusted.
void VexEncCfg::printConfiguration() const
{
  const int L = CHANNEL_TYPE_LUMA;
  const int C = CHANNEL_TYPE_CHROMA;
  // The cast makes the division fractional: 50 Hz at a ratio of 4 prints as 12.5.
  const double frameRate = (double)m_frameRate / m_temporalSubsampleRatio;

  std::printf("\n");
  std::printf("Input          File                    : %s\n", fileNameText(m_pchInputFile));
  std::printf("Bitstream      File                    : %s\n", fileNameText(m_pchBitstreamFile));
  std::printf("Reconstruction File                    : %s\n", fileNameText(m_pchReconFile));
  // Subtracting the window undoes the padding: a coded height of 1088 with 8 lines at the bottom
  // prints 1080. With field coding these heights are those of one field.
  std::printf("Real     Format                        : %dx%d %gHz\n", m_sourceWidth - m_confWinRight - m_confWinLeft,
              m_sourceHeight - m_confWinBottom - m_confWinTop, frameRate);
  std::printf("Internal Format                        : %dx%d %gHz\n", m_sourceWidth, m_sourceHeight, frameRate);
  std::printf("Sequence PSNR output                   : %s\n",
              m_mseBasedSequencePSNR ? "Linear average, MSE-based" : "Linear average only");
  std::printf("Sequence MSE output                    : %s\n", enabledText(m_printSequenceMSE));
  std::printf("True Bitdepth PSNR                     : %s\n", enabledText(m_trueBitdepthPSNR));
  std::printf("Frame MSE output                       : %s\n", enabledText(m_printFrameMSE));
  std::printf("MS-SSIM output                         : %s\n", enabledText(m_printMSSSIM));
  std::printf("Cabac-zero-word-padding                : %s\n", enabledText(m_cabacZeroWordPaddingEnabled));
  // The last index is inclusive: 0 skipped and 60 pictures print 0 - 59. The cast keeps the sum
  // signed, so a count of 0 gives -1 instead of a huge unsigned number.
  const int lastFrame = (int)m_frameSkip + m_framesToBeEncoded - 1;
  if (m_fieldCoding)
  {
    std::printf("Frame/Field                            : Field based coding\n");
    std::printf("Field index                            : %u - %d (%d fields)\n", m_frameSkip, lastFrame,
                m_framesToBeEncoded);
    std::printf("Field Order                            : %s field first\n", m_topFieldFirst ? "Top" : "Bottom");
  }
  else
  {
    std::printf("Frame/Field                            : Frame based coding\n");
    std::printf("Frame index                            : %u - %d (%d frames)\n", m_frameSkip, lastFrame,
                m_framesToBeEncoded);
  }
  // MAINREXT covers a family of profiles, so the specific one is worked out from the constraints
  // and added in parentheses.
  if (m_profile == Profile::MAINREXT)
  {
    std::printf("Profile                                : %s (%s)\n", profileToString(m_profile),
                rextProfileText(m_onePictureOnlyConstraintFlag, m_intraConstraintFlag, m_bitDepthConstraint,
                                m_chromaFormatConstraint));
  }
  else
  {
    std::printf("Profile                                : %s\n", profileToString(m_profile));
  }
  // The casts make the arguments match "%d", since printf does not convert them itself.
  std::printf("CTU size / minQTL / minQTC / minQT          : %d / %d / %d /%d\n", (int)m_ctuSize,
              (int)m_minQTLumaISlice, (int)m_minQTChromaISlice, (int)m_minQTNonISlice);
  // The numbers in this line and the next are literals, so no setting alters them.
  std::printf("I slice: MaxBTSize: %d, %d; MaxBTDepth: %d, %d; MinBTSize: %d, %d\n", 32, 64, 4, 0, 4, 4);
  std::printf("P/B slice: MaxBTSize: %d; MaxBTDepth: %d; MinBTSize: %d\n", 128, 4, 4);
  std::printf("SPS MaxBTDepth: %d; MaxBTDepthISliceL: %d; MaxBTDepthISliceC: %d\n", (int)m_maxBTDepth,
              (int)m_maxBTDepthISliceL, (int)m_maxBTDepthISliceC);
  // The transform sizes are stored as exponents and printed as sample counts, so 2 and 5 show as 4
  // / 32.
  std::printf("RQT trans. size (min / max)            : %d / %d\n", powerOfTwo(m_quadtreeTULog2MinSize),
              powerOfTwo(m_quadtreeTULog2MaxSize));
  std::printf("Max RQT depth inter                    : %d\n", (int)m_quadtreeTUMaxDepthInter);
  std::printf("Max RQT depth intra                    : %d\n", (int)m_quadtreeTUMaxDepthIntra);
  std::printf("Min PCM size                           : %d\n", powerOfTwo(m_pcmLog2MinSize));
  std::printf("Motion search range                    : %d\n", m_searchRange);
  std::printf("Intra period                           : %d\n", m_intraPeriod);
  std::printf("Decoding refresh type                  : %d\n", m_decodingRefreshType);
  std::printf("Deep Learning Framework                : %s\n", fileNameText(m_pchDLFramework));
  std::printf("Caffe model path                       : %s\n", fileNameText(m_pchCNNModelPrefix));
  std::printf("Working Mode                           : %s\n", fileNameText(m_pchWorkingMode));
  std::printf("GPU id                                 : %d\n", m_gpuId);
  std::printf("CNNLoopFilter                          : %d\n", m_cnnLoopFilterFlag ? 1 : 0);
  std::printf("Rewriting parameter sets flag (RAP)    : %s\n", enabledText(m_reWriteParamSetsFlag));
  // The value is read just when the option is present. It is the source frame number as given, not
  // the index into the delta-QP array.
  if (m_qpIncrementFrame.bPresent)
  {
    std::printf("QP                                     : %d (incrementing internal QP at source frame %d)\n", m_qp,
                (int)m_qpIncrementFrame.value);
  }
  else
  {
    std::printf("QP                                     : %d\n", m_qp);
  }
  std::printf("Max dQP signaling depth                : %d\n", m_maxCuDQPDepth);
  std::printf("Cb QP Offset                           : %d\n", m_cbQpOffset);
  std::printf("Cr QP Offset                           : %d\n", m_crQpOffset);
  // The range prints as 0 while adaptation is off, even if a range is configured.
  std::printf("QP adaptation                          : %d (range=%d)\n", m_adaptiveQP ? 1 : 0,
              m_adaptiveQP ? m_maxQPAdaptationRange : 0);
  std::printf("GOP size                               : %d\n", m_gopSize);
  std::printf("Input bit depth                        : (Y:%d, C:%d)\n", m_inputBitDepth[L], m_inputBitDepth[C]);
  std::printf("MSB-extended bit depth                 : (Y:%d, C:%d)\n", m_MSBExtendedBitDepth[L],
              m_MSBExtendedBitDepth[C]);
  std::printf("Internal bit depth                     : (Y:%d, C:%d)\n", m_internalBitDepth[L], m_internalBitDepth[C]);
  // PCM samples use either the extended input depth or the internal depth. The pointer selects
  // both channels at once, so luma and chroma cannot come from different sources.
  const int* pcmBitDepth = m_pcmInputBitDepthFlag ? m_MSBExtendedBitDepth : m_internalBitDepth;
  std::printf("PCM sample bit depth                   : (Y:%d, C:%d)\n", pcmBitDepth[L], pcmBitDepth[C]);
  std::printf("Intra reference smoothing              : %s\n", enabledText(m_intraReferenceSmoothing));
  std::printf("diff_cu_chroma_qp_offset_depth         : %d\n", m_maxCUChromaQpAdjustmentDepth);
  std::printf("extended_precision_processing_flag     : %s\n", enabledText(m_extendedPrecision));
  std::printf("implicit_rdpcm_enabled_flag            : %s\n", enabledText(m_implicitResidualDPCM));
  std::printf("explicit_rdpcm_enabled_flag            : %s\n", enabledText(m_explicitResidualDPCM));
  std::printf("transform_skip_rotation_enabled_flag   : %s\n", enabledText(m_residualRotation));
  std::printf("transform_skip_context_enabled_flag    : %s\n", enabledText(m_singleSignificanceMapContext));
  // The kind of estimate matters only with the prediction on, so the main flag is tested first.
  std::printf("cross_component_prediction_enabled_flag: %s\n",
              !m_crossComponentPrediction            ? "Disabled"
              : m_reconBasedCrossCPredictionEstimate ? "Enabled (reconstructed-residual-based estimate)"
                                                     : "Enabled (encoder-side-residual-based estimate)");
  std::printf("high_precision_offsets_enabled_flag    : %s\n", enabledText(m_highPrecisionPredictionWeighting));
  std::printf("persistent_rice_adaptation_enabled_flag: %s\n", enabledText(m_golombRiceParameterAdaptation));
  std::printf("cabac_bypass_alignment_enabled_flag    : %s\n", enabledText(m_alignCABACBeforeBypass));
  // The shifts shown are the derived ones, so an automatic setting appears as the value picked for
  // the QP and bit depth.
  if (m_sao)
  {
    std::printf("log2_sao_offset_scale_luma             : %d\n", m_saoOffsetBitShift[L]);
    std::printf("log2_sao_offset_scale_chroma           : %d\n", m_saoOffsetBitShift[C]);
  }
  switch (m_costMode)
  {
  case COST_STANDARD_LOSSY: std::printf("Cost function:                         : Lossy coding (default)\n"); break;
  case COST_SEQUENCE_LEVEL_LOSSLESS:
    std::printf("Cost function:                         : Sequence_level_lossless coding\n");
    break;
  case COST_LOSSLESS_CODING:
    std::printf("Cost function:                         : Lossless coding with fixed QP of %d\n", 0);
    break;
  case COST_MIXED_LOSSLESS_LOSSY_CODING:
    std::printf("Cost function:                         : Mixed_lossless_lossy coding with QP'=%d for lossless "
                "evaluation\n",
                4);
    break;
  // Unlike profileToString, an unknown mode is just printed and the report goes on.
  default: std::printf("Cost function:                         : Unknown\n"); break;
  }
  std::printf("RateControl                            : %d\n", m_rateControl ? 1 : 0);
  // The details are printed only with rate control on.
  if (m_rateControl)
  {
    std::printf("TargetBitrate                          : %d\n", m_targetBitrate);
    std::printf("KeepHierarchicalBit                    : %d\n", m_keepHierarchicalBit);
    std::printf("LCULevelRC                             : %d\n", m_lcuLevelRateControl ? 1 : 0);
    std::printf("UseLCUSeparateModel                    : %d\n", m_rcLCUSeparateModel ? 1 : 0);
    std::printf("InitialQP                              : %d\n", m_initialQP);
    std::printf("ForceIntraQP                           : %d\n", m_rcForceIntraQP ? 1 : 0);
  }
  // ATMVP adds two candidates to the configured number, so 5 prints as 7.
  std::printf("Max Num Merge Candidates               : %d\n", (int)m_maxNumMergeCand + (m_atmvp ? 2 : 0));
  std::printf("\n");

  // Comes last, after the blank line, because it ends the report and flushes the output.
  printToolLine();
}

// Builds one long line from several calls, since some items depend on a mode or need a computed
// value. The line stays open until the final printf, so a new item must not print a newline.
void VexEncCfg::printToolLine() const
{
  const int L = CHANNEL_TYPE_LUMA;
  const int C = CHANNEL_TYPE_CHROMA;
  // One channel with extra internal precision is enough: 10 internal bits over 8 extended bits in
  // luma alone already report 1.
  const bool increasedBitDepth =
    m_internalBitDepth[L] > m_MSBExtendedBitDepth[L] || m_internalBitDepth[C] > m_MSBExtendedBitDepth[C];

  std::printf("TOOL CFG: ");
  printToolItems({ { "IBD:%d ", increasedBitDepth },
                   { "HAD:%d ", m_hadamardME },
                   { "RDQ:%d ", m_rdoq },
                   { "RDQTS:%d ", m_rdoqts },
                   { "RDpenalty:%d ", m_rdPenalty },
                   { "LQP:%d ", m_lumaLevelToDeltaQPMapping.mode } });
  // The choice between the SDR and HDR tables matters only while the luma-level mapping is on.
  if (m_lumaLevelToDeltaQPMapping.isEnabled())
  {
    printToolItems({ { "SdrLQPLUT %d ", m_isSDR } });
  }
  printToolItems({ { "SQP:%d ", (int)m_deltaQpRD },
                   { "ASR:%d ", m_asr },
                   { "MinSearchWindow:%d ", m_minSearchWindow },
                   { "FEN:%d ", m_fen },
                   { "ECU:%d ", m_ecu },
                   { "FDM:%d ", m_fdm },
                   { "CFM:%d ", m_cfm },
                   { "ESD:%d ", m_esd },
                   { "RQT:%d ", 1 },
                   { "SaveLoadEncInfo: %d", m_saveLoadEncInfo },
                   { "SaveLoadSplitDecision: %d", m_saveLoadSplitDecision },
                   { "TransformSkip:%d ", m_transformSkip },
                   { "TransformSkipFast:%d ", m_transformSkipFast },
                   { "TransformSkipLog2MaxSize:%d ", (int)m_transformSkipLog2MaxSize },
                   { "Slice: M=%d ", m_sliceMode } });
  // The argument has a meaning only for a slice mode other than 0, so it is left out otherwise.
  // Slice segments below follow the same rule.
  if (m_sliceMode != 0)
  {
    printToolItems({ { "A=%d ", m_sliceArgument } });
  }
  printToolItems({ { "SliceSegment: M=%d ", m_sliceSegmentMode } });
  if (m_sliceSegmentMode != 0)
  {
    printToolItems({ { "A=%d ", m_sliceSegmentArgument } });
  }
  // PCM is reported as on only if its smallest block fits a CTU: exponent 5 is 32 samples and fits
  // 128, while 8 is 256 and does not. The bound is tested before the shift, so a huge exponent
  // cannot make the shift undefined.
  const bool pcmFitsCtu = m_pcmLog2MinSize < 32 && (uint64_t(1) << m_pcmLog2MinSize) <= m_ctuSize;
  printToolItems({ { "CIP:%d ", m_constrainedIntraPred },
                   { "SAO:%d ", m_sao },
                   { "PCM:%d ", m_pcmEnabledFlag && pcmFitsCtu } });
  // With bypass both enabled and forced the text changes to "=1", which has no placeholder and so
  // goes to printf directly.
  if (m_transquantBypassEnableFlag && m_cuTransquantBypassFlagForce)
  {
    std::printf("TransQuantBypassEnabled: =1");
  }
  else
  {
    printToolItems({ { "TransQuantBypassEnabled:%d ", m_transquantBypassEnableFlag } });
  }
  // Rounds up, so a partial row at the bottom counts: 1080 lines with a CTU of 128 give 1207 / 128
  // = 9. The sum is formed in 64 bits, and a CTU size of 0 gives 0 instead of a division by zero.
  const int ctuRows = m_ctuSize != 0 ? (int)(((int64_t)m_sourceHeight + m_ctuSize - 1) / m_ctuSize) : 0;
  // The substream count is one per CTU row with wavefront on, and 1 without it.
  printToolItems({ { "BBR:%d ", m_bbr },
                   { "WPP:%d ", m_weightedPredP },
                   { "WPB:%d ", m_weightedPredB },
                   { "PME:%d ", (int)m_log2ParallelMergeLevel },
                   { " WaveFrontSynchro:%d", m_waveFrontSynchro },
                   { " WaveFrontSubstreams:%d", m_waveFrontSynchro != 0 ? ctuRows : 1 },
                   { " ScalingList:%d ", m_scalingListMode },
                   { "TMVPMode:%d ", m_tmvpMode },
                   { "AQpS:%d", m_adaptiveQpSelection },
                   { " SignBitHidingFlag:%d ", m_signHideFlag },
                   { "RecalQP:%d", m_recalculateQPAccordingToLambda },
                   { " ATMVP:%d, ", m_atmvp },
                   { " SubPUTLog2Size:%d  ", (int)m_subPUTempLog2Size } });
  // Allows the two block sizes 4 and 8. The first part of the line has already gone to printf, so
  // a refusal here comes in the middle of it.
  VEX_CHECK(m_obmcBlkSize == 4 || m_obmcBlkSize == 8, "Error: OBMCBLK must be 4 or 8 (it is %d)", m_obmcBlkSize);
  printToolItems({ { " OBMC: %d", m_obmc },
                   { "  OBMCBLK: %d ", m_obmcBlkSize },
                   { "FRUC:%d", m_fruc },
                   { " FRUCF:%d", m_frucF },
                   { " FRUCR:%d", m_frucR },
                   { " FRUCRDepth:%d ", m_frucRDepth },
                   { " IMV:%d ", m_imv },
                   { " IMVMaxCand:%d ", m_imvMaxCand },
                   { "IlluCompEnable:%d ", m_illuCompEnable },
                   { " ALF:%d ", m_alf },
                   { "LCTUFast:%d ", m_lctuFast },
                   { " EMT: %1d(intra)", intraBit(m_emt) },
                   { " %1d(inter) ", interBit(m_emt) } });
  // The mask keeps the fast mode only for uses that are themselves on: m_emt 1 with m_emtFast 3
  // gives 1, so intra prints 1 and inter 0.
  if (m_emt != 0)
  {
    printToolItems({ { "FEMT: %1d(intra)", intraBit(m_emt & m_emtFast) }, { " %1d(inter) ", interBit(m_emt & m_emtFast) } });
  }
  // The mode is split into its intra and inter bits, as for EMT above.
  printToolItems({ { " KLT: %1d(intra)", intraBit(m_klt) },
                   { " %1d(inter) ", interBit(m_klt) },
                   { "Intra4TapFilter:%d ", m_intraFourTapFilter },
                   { "IntraBoundaryFilter:%d ", m_intraBoundaryFilter },
                   { "ExtIntraAngularMode:%d ", 1 },
                   { "LMC:%d ", m_lmChroma },
                   { "BIO:%d ", m_bio },
                   { "DMVR:%d ", m_dmvr },
                   { "PDPC:%d ", m_pdpc },
                   { "NSST:%d ", m_nsst },
                   { "AFFINE:%d ", m_affine },
                   { "MRGCOMPLEX:%d ", m_mrgComplex },
                   { "ACLIP:%d ", m_clipParam.isActive },
                   { "BilateralFilter:%d ", m_bilateralFilter },
                   { "BarcInter:%d ", m_barcInter },
                   { "BarcIntraChroma:%d ", m_barcIntraChroma },
                   { "BarcIntraLuma:%d ", m_barcIntraLuma },
                   { "FrameBasedFRUC:%d ", m_frameBasedFRUC },
                   { "RRCNS:%d ", m_rrcns } });
  // The first newline closes the tool line and the second leaves a blank one.
  std::printf("\n\n");
  // Pushes the report out now; redirected output is usually buffered and would otherwise appear
  // much later.
  std::fflush(stdout);
}
