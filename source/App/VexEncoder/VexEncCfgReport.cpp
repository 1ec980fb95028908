// The configuration report of the encoder: the accepted settings as aligned label-value
// lines on standard output, then the tool line that begins "TOOL CFG: ".

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "VexEncCfg.h"

namespace
{
const char* enabledText(bool flag)
{
  return flag ? "Enabled" : "Disabled";
}

// File names that were not given print as empty text.
const char* fileNameText(const char* name)
{
  return name != nullptr ? name : "";
}

// 2 to the power log2Size for the printed sizes; exponents beyond the int range print
// INT_MAX.
int powerOfTwo(unsigned log2Size)
{
  return log2Size < 31 ? 1 << log2Size : INT_MAX;
}

// Bit 0 and bit 1 of a tool mode: the intra and the inter use.
int intraBit(int mode)
{
  return mode & 1;
}

int interBit(int mode)
{
  return (mode >> 1) & 1;
}

// The range-extensions profile the constraints describe, as the report names it.
const char* rextProfileText(bool onePictureOnly, bool intra, unsigned bitDepthConstraint, ChromaFormat chromaConstraint)
{
  ExtendedProfileName profile;
  if (onePictureOnly)
  {
    profile = bitDepthConstraint == 8    ? EXT_PROFILE_MAIN_444_STILL_PICTURE
              : bitDepthConstraint == 16 ? EXT_PROFILE_MAIN_444_16_STILL_PICTURE
                                         : EXT_PROFILE_NONE;
  }
  else
  {
    profile = rextProfileFromConstraints(intra, bitDepthConstraint, chromaConstraint);
  }
  if (profile == EXT_PROFILE_MAIN_444_16)
  {
    return "main_444_16 [NON STANDARD]";
  }
  const char* name = profile != EXT_PROFILE_NONE ? extendedProfileToString(profile) : "";
  return name[0] != '\0' ? name : "INVALID REXT PROFILE";
}
}  // namespace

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
    std::fprintf(stderr, "ERROR: Unknown profile \"%d\" in profileToString\n", (int)profile);
    std::exit(1);
  }
}

void VexEncCfg::printConfiguration() const
{
  const int L = CHANNEL_TYPE_LUMA;
  const int C = CHANNEL_TYPE_CHROMA;
  const double frameRate = (double)m_frameRate / m_temporalSubsampleRatio;

  std::printf("\n");
  std::printf("Input          File                    : %s\n", fileNameText(m_pchInputFile));
  std::printf("Bitstream      File                    : %s\n", fileNameText(m_pchBitstreamFile));
  std::printf("Reconstruction File                    : %s\n", fileNameText(m_pchReconFile));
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
  std::printf("CTU size / minQTL / minQTC / minQT          : %d / %d / %d /%d\n", (int)m_ctuSize,
              (int)m_minQTLumaISlice, (int)m_minQTChromaISlice, (int)m_minQTNonISlice);
  std::printf("I slice: MaxBTSize: %d, %d; MaxBTDepth: %d, %d; MinBTSize: %d, %d\n", 32, 64, 4, 0, 4, 4);
  std::printf("P/B slice: MaxBTSize: %d; MaxBTDepth: %d; MinBTSize: %d\n", 128, 4, 4);
  std::printf("SPS MaxBTDepth: %d; MaxBTDepthISliceL: %d; MaxBTDepthISliceC: %d\n", (int)m_maxBTDepth,
              (int)m_maxBTDepthISliceL, (int)m_maxBTDepthISliceC);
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
  std::printf("QP adaptation                          : %d (range=%d)\n", m_adaptiveQP ? 1 : 0,
              m_adaptiveQP ? m_maxQPAdaptationRange : 0);
  std::printf("GOP size                               : %d\n", m_gopSize);
  std::printf("Input bit depth                        : (Y:%d, C:%d)\n", m_inputBitDepth[L], m_inputBitDepth[C]);
  std::printf("MSB-extended bit depth                 : (Y:%d, C:%d)\n", m_MSBExtendedBitDepth[L],
              m_MSBExtendedBitDepth[C]);
  std::printf("Internal bit depth                     : (Y:%d, C:%d)\n", m_internalBitDepth[L], m_internalBitDepth[C]);
  const int* pcmBitDepth = m_pcmInputBitDepthFlag ? m_MSBExtendedBitDepth : m_internalBitDepth;
  std::printf("PCM sample bit depth                   : (Y:%d, C:%d)\n", pcmBitDepth[L], pcmBitDepth[C]);
  std::printf("Intra reference smoothing              : %s\n", enabledText(m_intraReferenceSmoothing));
  std::printf("diff_cu_chroma_qp_offset_depth         : %d\n", m_maxCUChromaQpAdjustmentDepth);
  std::printf("extended_precision_processing_flag     : %s\n", enabledText(m_extendedPrecision));
  std::printf("implicit_rdpcm_enabled_flag            : %s\n", enabledText(m_implicitResidualDPCM));
  std::printf("explicit_rdpcm_enabled_flag            : %s\n", enabledText(m_explicitResidualDPCM));
  std::printf("transform_skip_rotation_enabled_flag   : %s\n", enabledText(m_residualRotation));
  std::printf("transform_skip_context_enabled_flag    : %s\n", enabledText(m_singleSignificanceMapContext));
  std::printf("cross_component_prediction_enabled_flag: %s\n",
              !m_crossComponentPrediction            ? "Disabled"
              : m_reconBasedCrossCPredictionEstimate ? "Enabled (reconstructed-residual-based estimate)"
                                                     : "Enabled (encoder-side-residual-based estimate)");
  std::printf("high_precision_offsets_enabled_flag    : %s\n", enabledText(m_highPrecisionPredictionWeighting));
  std::printf("persistent_rice_adaptation_enabled_flag: %s\n", enabledText(m_golombRiceParameterAdaptation));
  std::printf("cabac_bypass_alignment_enabled_flag    : %s\n", enabledText(m_alignCABACBeforeBypass));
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
  default: std::printf("Cost function:                         : Unknown\n"); break;
  }
  std::printf("RateControl                            : %d\n", m_rateControl ? 1 : 0);
  if (m_rateControl)
  {
    std::printf("TargetBitrate                          : %d\n", m_targetBitrate);
    std::printf("KeepHierarchicalBit                    : %d\n", m_keepHierarchicalBit);
    std::printf("LCULevelRC                             : %d\n", m_lcuLevelRateControl ? 1 : 0);
    std::printf("UseLCUSeparateModel                    : %d\n", m_rcLCUSeparateModel ? 1 : 0);
    std::printf("InitialQP                              : %d\n", m_initialQP);
    std::printf("ForceIntraQP                           : %d\n", m_rcForceIntraQP ? 1 : 0);
  }
  std::printf("Max Num Merge Candidates               : %d\n", (int)m_maxNumMergeCand + (m_atmvp ? 2 : 0));
  std::printf("\n");

  printToolLine();
}

void VexEncCfg::printToolLine() const
{
  const int L = CHANNEL_TYPE_LUMA;
  const int C = CHANNEL_TYPE_CHROMA;

  std::printf("TOOL CFG: ");
  std::printf("IBD:%d ", (m_internalBitDepth[L] > m_MSBExtendedBitDepth[L] ||
                          m_internalBitDepth[C] > m_MSBExtendedBitDepth[C])
                           ? 1
                           : 0);
  std::printf("HAD:%d ", m_hadamardME ? 1 : 0);
  std::printf("RDQ:%d ", m_rdoq ? 1 : 0);
  std::printf("RDQTS:%d ", m_rdoqts ? 1 : 0);
  std::printf("RDpenalty:%d ", m_rdPenalty);
  std::printf("LQP:%d ", (int)m_lumaLevelToDeltaQPMapping.mode);
  if (m_lumaLevelToDeltaQPMapping.isEnabled())
  {
    std::printf("SdrLQPLUT %d ", m_isSDR ? 1 : 0);
  }
  std::printf("SQP:%d ", (int)m_deltaQpRD);
  std::printf("ASR:%d ", m_asr ? 1 : 0);
  std::printf("MinSearchWindow:%d ", m_minSearchWindow);
  std::printf("FEN:%d ", m_fen ? 1 : 0);
  std::printf("ECU:%d ", m_ecu ? 1 : 0);
  std::printf("FDM:%d ", m_fdm ? 1 : 0);
  std::printf("CFM:%d ", m_cfm ? 1 : 0);
  std::printf("ESD:%d ", m_esd ? 1 : 0);
  std::printf("RQT:%d ", 1);
  std::printf("SaveLoadEncInfo: %d", m_saveLoadEncInfo ? 1 : 0);
  std::printf("SaveLoadSplitDecision: %d", m_saveLoadSplitDecision ? 1 : 0);
  std::printf("TransformSkip:%d ", m_transformSkip ? 1 : 0);
  std::printf("TransformSkipFast:%d ", m_transformSkipFast ? 1 : 0);
  std::printf("TransformSkipLog2MaxSize:%d ", (int)m_transformSkipLog2MaxSize);
  std::printf("Slice: M=%d ", m_sliceMode);
  if (m_sliceMode != 0)
  {
    std::printf("A=%d ", m_sliceArgument);
  }
  std::printf("SliceSegment: M=%d ", m_sliceSegmentMode);
  if (m_sliceSegmentMode != 0)
  {
    std::printf("A=%d ", m_sliceSegmentArgument);
  }
  std::printf("CIP:%d ", m_constrainedIntraPred ? 1 : 0);
  std::printf("SAO:%d ", m_sao ? 1 : 0);
  const bool pcmFitsCtu = m_pcmLog2MinSize < 32 && (uint64_t(1) << m_pcmLog2MinSize) <= m_ctuSize;
  std::printf("PCM:%d ", m_pcmEnabledFlag && pcmFitsCtu ? 1 : 0);
  if (m_transquantBypassEnableFlag && m_cuTransquantBypassFlagForce)
  {
    std::printf("TransQuantBypassEnabled: =1");
  }
  else
  {
    std::printf("TransQuantBypassEnabled:%d ", m_transquantBypassEnableFlag ? 1 : 0);
  }
  std::printf("BBR:%d ", m_bbr ? 1 : 0);
  std::printf("WPP:%d ", m_weightedPredP ? 1 : 0);
  std::printf("WPB:%d ", m_weightedPredB ? 1 : 0);
  std::printf("PME:%d ", (int)m_log2ParallelMergeLevel);
  const int ctuRows = m_ctuSize != 0 ? (int)(((int64_t)m_sourceHeight + m_ctuSize - 1) / m_ctuSize) : 0;
  std::printf(" WaveFrontSynchro:%d WaveFrontSubstreams:%d", m_waveFrontSynchro,
              m_waveFrontSynchro != 0 ? ctuRows : 1);
  std::printf(" ScalingList:%d ", (int)m_scalingListMode);
  std::printf("TMVPMode:%d ", m_tmvpMode);
  std::printf("AQpS:%d", m_adaptiveQpSelection ? 1 : 0);
  std::printf(" SignBitHidingFlag:%d ", m_signHideFlag ? 1 : 0);
  std::printf("RecalQP:%d", m_recalculateQPAccordingToLambda ? 1 : 0);
  std::printf(" ATMVP:%d, ", m_atmvp ? 1 : 0);
  std::printf(" SubPUTLog2Size:%d  ", (int)m_subPUTempLog2Size);
  VEX_CHECK(m_obmcBlkSize == 4 || m_obmcBlkSize == 8, "Error: OBMCBLK must be 4 or 8 (it is %d)", m_obmcBlkSize);
  std::printf(" OBMC: %d  OBMCBLK: %d ", m_obmc ? 1 : 0, m_obmcBlkSize);
  std::printf("FRUC:%d FRUCF:%d FRUCR:%d FRUCRDepth:%d ", m_fruc, m_frucF, m_frucR, m_frucRDepth);
  std::printf(" IMV:%d ", m_imv ? 1 : 0);
  std::printf(" IMVMaxCand:%d ", m_imvMaxCand);
  std::printf("IlluCompEnable:%d ", m_illuCompEnable ? 1 : 0);
  std::printf(" ALF:%d ", m_alf ? 1 : 0);
  std::printf("LCTUFast:%d ", m_lctuFast);
  std::printf(" EMT: %1d(intra) %1d(inter) ", intraBit(m_emt), interBit(m_emt));
  if (m_emt != 0)
  {
    std::printf("FEMT: %1d(intra) %1d(inter) ", intraBit(m_emt & m_emtFast), interBit(m_emt & m_emtFast));
  }
  std::printf(" KLT: %1d(intra) %1d(inter) ", intraBit(m_klt), interBit(m_klt));
  std::printf("Intra4TapFilter:%d ", m_intraFourTapFilter ? 1 : 0);
  std::printf("IntraBoundaryFilter:%d ", m_intraBoundaryFilter ? 1 : 0);
  std::printf("ExtIntraAngularMode:1 ");
  std::printf("LMC:%d ", m_lmChroma ? 1 : 0);
  std::printf("BIO:%d ", m_bio ? 1 : 0);
  std::printf("DMVR:%d ", m_dmvr ? 1 : 0);
  std::printf("PDPC:%d ", m_pdpc ? 1 : 0);
  std::printf("NSST:%d ", m_nsst ? 1 : 0);
  std::printf("AFFINE:%d ", m_affine ? 1 : 0);
  std::printf("MRGCOMPLEX:%d ", m_mrgComplex ? 1 : 0);
  std::printf("ACLIP:%d ", m_clipParam.isActive ? 1 : 0);
  std::printf("BilateralFilter:%d ", m_bilateralFilter ? 1 : 0);
  std::printf("BarcInter:%d ", m_barcInter ? 1 : 0);
  std::printf("BarcIntraChroma:%d ", m_barcIntraChroma ? 1 : 0);
  std::printf("BarcIntraLuma:%d ", m_barcIntraLuma ? 1 : 0);
  std::printf("FrameBasedFRUC:%d ", m_frameBasedFRUC ? 1 : 0);
  std::printf("RRCNS:%d ", m_rrcns ? 1 : 0);
  std::printf("\n\n");
  std::fflush(stdout);
}
