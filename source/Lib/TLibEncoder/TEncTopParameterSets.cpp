// The encoder top's parameter sets and reference structure, all from the configuration:
// the single VPS, SPS and PPS, the SPS's reference picture sets, the RPS and QP of each
// picture.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

#include "TEncTop.h"

// Copies the configuration into the single SPS. The order of steps matters: the VUI block clears
// the HRD flag that the SEI test further down may set, and the HRD step writes into the same VUI
// object. fillVps, fillPps and computeSliceQp read values back from m_cSPS, so they must run after
// this.
void TEncTop::fillSps()
{
  ProfileTierLevel& ptl = *m_cSPS.getPTL()->getGeneralPTL();
  ptl.setProfileIdc(getProfile());
  ptl.setTierFlag(getTier());
  ptl.setLevelIdc(getLevel());
  ptl.setProfileCompatibilityFlag(getProfile(), true);
  if (getProfile() == Profile::MAIN10 && getBitDepth(CHANNEL_TYPE_LUMA) == 8 && getBitDepth(CHANNEL_TYPE_CHROMA) == 8)
  {
    // A 10-bit profile coding 8-bit video is also Main.
    ptl.setProfileCompatibilityFlag(Profile::MAIN, true);
  }
  // A Main stream also meets Main 10, whose decoders accept 8-bit video too. The reverse holds
  // just for 8 bits in both channel types, hence the bit depth test above and none here.
  if (getProfile() == Profile::MAIN)
  {
    ptl.setProfileCompatibilityFlag(Profile::MAIN10, true);
  }
  ptl.setProgressiveSourceFlag(getProgressiveSourceFlag());
  ptl.setInterlacedSourceFlag(getInterlacedSourceFlag());
  ptl.setNonPackedConstraintFlag(getNonPackedConstraintFlag());
  ptl.setFrameOnlyConstraintFlag(getFrameOnlyConstraintFlag());
  ptl.setBitDepthConstraint(getBitDepthConstraintValue());
  ptl.setChromaFormatConstraint(getChromaFormatConstraint());
  ptl.setIntraConstraintFlag(getIntraConstraintFlag());
  ptl.setOnePictureOnlyConstraintFlag(getOnePictureOnlyConstraintFlag());
  ptl.setLowerBitRateConstraintFlag(getLowerBitRateConstraintFlag());

  m_cSPS.setPicWidthInLumaSamples(getSourceWidth());
  m_cSPS.setPicHeightInLumaSamples(getSourceHeight());
  m_cSPS.setConformanceWindow(getConformanceWindow());
  m_cSPS.setChromaFormatIdc(getChromaFormatIdc());

  m_cSPS.setCTUSize(getMaxCUWidth());
  m_cSPS.setMinQTLumaISlice(getMinQTLumaISlice());
  m_cSPS.setMinQTChromaISlice(getMinQTChromaISlice());
  m_cSPS.setMinQTNonISlice(getMinQTNonISlice());
  m_cSPS.setMaxBTDepth(getMaxBTDepth());
  m_cSPS.setMaxBTDepthISliceL(getMaxBTDepthISliceL());
  m_cSPS.setMaxBTDepthISliceC(getMaxBTDepthISliceC());
  m_cSPS.setMaxTotalCUDepth(getMaxTotalCUDepth());

  m_cSPS.setUsePCM(getUsePCM());
  m_cSPS.setPCMLog2MaxSize(getPCMLog2MaxSize());
  m_cSPS.setPCMLog2MinSize(getPCMLog2MinSize());
  m_cSPS.setPCMFilterDisableFlag(getPCMFilterDisableFlag());
  m_cSPS.setUseBBR(getBBR());

  m_cSPS.setQuadtreeTULog2MaxSize(getQuadtreeTULog2MaxSize());
  m_cSPS.setQuadtreeTULog2MinSize(getQuadtreeTULog2MinSize());
  m_cSPS.setQuadtreeTUMaxDepthInter(getQuadtreeTUMaxDepthInter());
  m_cSPS.setQuadtreeTUMaxDepthIntra(getQuadtreeTUMaxDepthIntra());

  // TMVP is signalled as present for modes 1 and 2; another value, 0 included, turns it off for
  // the sequence.
  m_cSPS.setTMVPFlagsPresent(getTMVPModeId() == 1 || getTMVPModeId() == 2);
  m_cSPS.setUseAMP(getUseAMP());

  for (int ch = 0; ch < MAX_NUM_CHANNEL_TYPE; ch++)
  {
    const ChannelType channel = ChannelType(ch);
    m_cSPS.setBitDepth(channel, getBitDepth(channel));
    // The quantiser step doubles every 6 QP, so each bit of depth above 8 is worth 6 QP steps.
    // 8-bit video gets 0 and 10-bit video 6 * (10 - 8) = 12, which lets its QP go down to -12;
    // computeSliceQp uses the luma value as that lower limit.
    m_cSPS.setQpBDOffset(channel, 6 * (getBitDepth(channel) - 8));
    m_cSPS.setPCMBitDepth(channel, getPCMBitDepth(channel));
  }

  m_cSPS.setUseSAO(getUseSAO());
  m_cSPS.setDLframework(getDLFramework());
  m_cSPS.setCaffeModelPrefix(getCNNModelPrefix());
  m_cSPS.setWorkingMode(getWorkingMode());
  m_cSPS.setGpuId(getGPUId());
  // TEncTop declares a getCNNLoopFilter of its own that hides the one in TEncCfg. Without the
  // qualifier the call would return the address of the module, which is never null, instead of the
  // configured value.
  m_cSPS.setUseCNNLoopFilter(TEncCfg::getCNNLoopFilter());  // the option, not the module of that name

  // Refused by the application's parameter checks.
  assert(getMaxTempLayer() <= MAX_TLAYER);
  m_cSPS.setMaxTLayers(uint32_t(getMaxTempLayer()));
  // HEVC requires the nesting flag to be 1 when there is a single temporal layer. With more layers
  // it stays false, which makes no promise about switching up between them.
  m_cSPS.setTemporalIdNestingFlag(getMaxTempLayer() == 1);
  // The std::min keeps the index within MAX_TLAYER layers also in builds where assert is compiled
  // out.
  for (int t = 0; t < std::min(getMaxTempLayer(), MAX_TLAYER); t++)
  {
    m_cSPS.setMaxDecPicBuffering(uint32_t(getMaxDecPicBuffering(t)), uint32_t(t));
    m_cSPS.setNumReorderPics(uint32_t(getNumReorderPics(t)), uint32_t(t));
  }

  m_cSPS.setScalingListFlag(getUseScalingListId() != SCALING_LIST_OFF);
  m_cSPS.setUseStrongIntraSmoothing(getUseStrongIntraSmoothing());

  m_cSPS.setVuiParametersPresentFlag(getVuiParametersPresentFlag());
  if (getVuiParametersPresentFlag())
  {
    TComVUI& vui = *m_cSPS.getVuiParameters();
    vui.setAspectRatioInfoPresentFlag(getAspectRatioInfoPresentFlag());
    vui.setAspectRatioIdc(getAspectRatioIdc());
    vui.setSarWidth(getSarWidth());
    vui.setSarHeight(getSarHeight());
    vui.setOverscanInfoPresentFlag(getOverscanInfoPresentFlag());
    vui.setOverscanAppropriateFlag(getOverscanAppropriateFlag());
    vui.setVideoSignalTypePresentFlag(getVideoSignalTypePresentFlag());
    vui.setVideoFormat(getVideoFormat());
    vui.setVideoFullRangeFlag(getVideoFullRangeFlag());
    vui.setColourDescriptionPresentFlag(getColourDescriptionPresentFlag());
    vui.setColourPrimaries(getColourPrimaries());
    vui.setTransferCharacteristics(getTransferCharacteristics());
    vui.setMatrixCoefficients(getMatrixCoefficients());
    vui.setChromaLocInfoPresentFlag(getChromaLocInfoPresentFlag());
    vui.setChromaSampleLocTypeTopField(getChromaSampleLocTypeTopField());
    vui.setChromaSampleLocTypeBottomField(getChromaSampleLocTypeBottomField());
    vui.setNeutralChromaIndicationFlag(getNeutralChromaIndicationFlag());
    vui.setDefaultDisplayWindow(getDefaultDisplayWindow());
    vui.setFrameFieldInfoPresentFlag(getFrameFieldInfoPresentFlag());
    vui.setFieldSeqFlag(false);
    // Starts at false and is raised again below when one of the SEI messages that depend on HRD
    // data is enabled. This block must stay ahead of that test or it would erase the result.
    vui.setHrdParametersPresentFlag(false);
    vui.getTimingInfo()->setPocProportionalToTimingFlag(getPocProportionalToTimingFlag());
    vui.getTimingInfo()->setNumTicksPocDiffOneMinus1(getNumTicksPocDiffOneMinus1());
    vui.setBitstreamRestrictionFlag(getBitstreamRestrictionFlag());
    vui.setTilesFixedStructureFlag(getTilesFixedStructureFlag());
    vui.setMotionVectorsOverPicBoundariesFlag(getMotionVectorsOverPicBoundariesFlag());
    vui.setMinSpatialSegmentationIdc(getMinSpatialSegmentationIdc());
    vui.setMaxBytesPerPicDenom(getMaxBytesPerPicDenom());
    vui.setMaxBitsPerMinCuDenom(getMaxBitsPerMinCuDenom());
    vui.setLog2MaxMvLengthHorizontal(getLog2MaxMvLengthHorizontal());
    vui.setLog2MaxMvLengthVertical(getLog2MaxMvLengthVertical());
  }

  if (getPictureTimingSEIEnabled() != 0 || getDecodingUnitInfoSEIEnabled() != 0)
  {
    fillHrdParameters();
  }
  if (getBufferingPeriodSEIEnabled() != 0 || getPictureTimingSEIEnabled() != 0 ||
      getDecodingUnitInfoSEIEnabled() != 0)
  {
    m_cSPS.getVuiParameters()->setHrdParametersPresentFlag(true);
  }

  m_cSPS.setTransformSkipRotationEnabledFlag(getUseResidualRotation());
  m_cSPS.setTransformSkipContextEnabledFlag(getUseSingleSignificanceMapContext());
  // The first argument picks the kind of residual DPCM: false for implicit, true for explicit.
  m_cSPS.setRdpcmEnabledFlag(false, getUseImplicitResidualDPCM());
  m_cSPS.setRdpcmEnabledFlag(true, getUseExplicitResidualDPCM());
  m_cSPS.setExtendedPrecisionProcessingFlag(getExtendedPrecisionProcessingFlag());
  m_cSPS.setIntraSmoothingDisabledFlag(getDisableIntraReferenceSmoothing());
  m_cSPS.setHighPrecisionOffsetsEnabledFlag(getHighPrecisionOffsetsEnabledFlag());
  m_cSPS.setPersistentRiceAdaptationEnabledFlag(getUseGolombRiceParameterAdaptation());
  m_cSPS.setCabacBypassAlignmentEnabledFlag(getAlignCABACBeforeBypass());

  m_cSPS.setUseATMVP(getATMVP());
  m_cSPS.setSubPUTLog2Size(int(getSubPUTLog2Size()));
  m_cSPS.setUseOBMC(getOBMC());
  m_cSPS.setOBMCBlkSize(getOBMCBlkSize());
  m_cSPS.setUseFRUCMgrMode(getFRUCMgrMode());
  m_cSPS.setFRUCRefineFilter(getFRUCRefineFilter());
  m_cSPS.setFRUCRefineRange(getFRUCRefineRange());
  m_cSPS.setFRUCSmallBlkRefineDepth(getFRUCSmallBlkRefineDepth());
  m_cSPS.setIMV(getIMV());
  m_cSPS.setIMVMaxCand(getIMVMaxCand());
  m_cSPS.setIlluCompEnable(getIlluCompEnable());
  m_cSPS.setUseALF(getALF());
  m_cSPS.setUseIntraEMT(getIntraEMT());
  m_cSPS.setUseInterEMT(getInterEMT());
  m_cSPS.setUseIntraKLT(getIntraKLT());
  m_cSPS.setUseInterKLT(getInterKLT());
  m_cSPS.setUseKLT(getKLT());
  m_cSPS.setUseLMChroma(getLMChroma());
  m_cSPS.setUseAffine(getAffine());
  m_cSPS.setUseMRGComplex(getMergeComplex());
  m_cSPS.setUseBilateralFilter(getBilateralFilter());
  m_cSPS.setUseBarcInter(getBarcInter());
  m_cSPS.setUseBarcIntraChroma(getBarcIntraChroma());
  m_cSPS.setUseBarcIntraLuma(getBarcIntraLuma());
  m_cSPS.setUseFrameBasedFRUC(getFrameBasedFRUC());
  m_cSPS.setUseRRCNS(getRRCNS());
  // Also set by create; set here too so that filling the SPS again keeps them.
  setSpsToolFlags();
}

// Derives the timing and the buffer model from the frame rate and the target bit rate. The results
// live in the SPS's VUI, so nothing is done when no VUI is sent. Every temporal layer and both the
// NAL and the VCL set get the same values, with one CPB specification each.
void TEncTop::fillHrdParameters()
{
  if (!getVuiParametersPresentFlag())
  {
    return;
  }
  TComVUI& vui = *m_cSPS.getVuiParameters();
  TComHRD& hrd = *vui.getHrdParameters();
  TimingInfo& timing = *vui.getTimingInfo();

  timing.setTimingInfoPresentFlag(true);
  uint32_t unitsInTick = 1001;
  uint32_t timeScale = 60000;
  // The picture rate is timeScale / unitsInTick. 24, 25 and 50 give exact rates, for example
  // 27000000 / 1080000 = 25, while 30 and 60 stand for the NTSC rates: 27000000 / 900900 is about
  // 29.97. A rate without a case keeps the start values, 60000 / 1001 or about 59.94.
  switch (getFrameRate())
  {
  case 24: unitsInTick = 1125000; timeScale = 27000000; break;
  case 25: unitsInTick = 1080000; timeScale = 27000000; break;
  case 30: unitsInTick = 900900; timeScale = 27000000; break;
  case 50: unitsInTick = 540000; timeScale = 27000000; break;
  case 60: unitsInTick = 450450; timeScale = 27000000; break;
  default: break;
  }
  const uint32_t ratio = getTemporalSubsampleRatio();
  if (ratio > 1)
  {
    // Coding one picture in ratio makes a tick ratio times longer. The product is formed in 64
    // bits because it may exceed the 32-bit field: 1080000 * 2 = 2160000 fits and gives 12.5 Hz,
    // but 1080000 * 4000 does not, so the time scale is divided instead, rounding down.
    if (uint64_t(unitsInTick) * ratio > 4294967295u)
    {
      timeScale /= ratio;
    }
    else
    {
      unitsInTick *= ratio;
    }
  }
  timing.setNumUnitsInTick(unitsInTick);
  timing.setTimeScale(timeScale);

  // Without a target bit rate neither HRD set is flagged as present. The values below are still
  // filled in, held at one unit.
  const bool rateGiven = getTargetBitrate() > 0;
  hrd.setNalHrdParametersPresentFlag(rateGiven);
  hrd.setVclHrdParametersPresentFlag(rateGiven);

  const bool subPicParams = getSliceMode() > 0 || getSliceSegmentMode() > 0;
  hrd.setSubPicCpbParamsPresentFlag(subPicParams);
  if (subPicParams)
  {
    // The tick divisor is coded minus 2, so 98 splits the clock tick into 100 parts. The lengths
    // are coded minus 1: 7 means a field of 8 bits and 12 one of 13 bits.
    hrd.setTickDivisorMinus2(98);
    hrd.setDuCpbRemovalDelayLengthMinus1(7);
    hrd.setSubPicCpbParamsInPicTimingSEIFlag(true);
    hrd.setDpbOutputDelayDuLengthMinus1(12);
  }
  else
  {
    hrd.setSubPicCpbParamsInPicTimingSEIFlag(false);
  }

  const uint32_t bitRateScale = 4;
  const uint32_t cpbSizeScale = 6;
  hrd.setBitRateScale(bitRateScale);
  hrd.setCpbSizeScale(cpbSizeScale);
  hrd.setDuCpbSizeScale(cpbSizeScale);
  hrd.setInitialCpbRemovalDelayLengthMinus1(15);
  // A longer delay field when there is no intra refresh bounding the removal delays.
  const uint32_t delayLengthMinus1 = getIntraPeriod() != 0 ? 5 : 9;
  // The length is coded minus 1, so the delay fields have 6 bits with an intra period and 10 bits
  // without one.
  hrd.setCpbRemovalDelayLengthMinus1(delayLengthMinus1);
  hrd.setDpbOutputDelayLengthMinus1(delayLengthMinus1);

  // Values in units of 2^(6 + scale) bits (per second for the rate). A rate below one
  // unit is signalled as one unit rather than wrapping the minus-1 value around.
  const uint32_t bitrateValue = std::max(1u, uint32_t(getTargetBitrate()) / (1u << (bitRateScale + 6)));
  // The CPB size counts in units of 2^(4 + cpbSizeScale) = 2^10 bits, the same number as the
  // rate's 2^(6 + bitRateScale). Both values are therefore equal and the buffer holds about one
  // second at the target rate. A target of 1000000 gives 976 for both, coded below as 975.
  const uint32_t cpbSizeValue = std::max(1u, uint32_t(getTargetBitrate()) / (1u << (cpbSizeScale + 4)));
  for (int t = 0; t < MAX_TLAYER; t++)
  {
    hrd.setFixedPicRateFlag(t, true);
    hrd.setFixedPicRateWithinCvsFlag(t, false);
    hrd.setLowDelayHrdFlag(t, false);
    hrd.setCpbCntMinus1(t, 0);
    for (int nalOrVcl = 0; nalOrVcl < 2; nalOrVcl++)
    {
      hrd.setBitRateValueMinus1(t, 0, nalOrVcl, bitrateValue - 1);
      hrd.setCpbSizeValueMinus1(t, 0, nalOrVcl, cpbSizeValue - 1);
      hrd.setDuCpbSizeValueMinus1(t, 0, nalOrVcl, cpbSizeValue - 1);
      hrd.setDuBitRateValueMinus1(t, 0, nalOrVcl, bitrateValue - 1);
      hrd.setCbrFlag(t, 0, nalOrVcl, false);
    }
  }
}

// Takes profile, tier and level over from the SPS, so fillSps must have run first and the two sets
// agree. Timing and HRD data go into the SPS's VUI, hence no timing here and an HRD buffer of zero
// entries.
void TEncTop::fillVps()
{
  TComVPS& vps = *getVPS();
  *vps.getPTL() = *m_cSPS.getPTL();
  vps.setMaxOpSets(1);
  vps.getTimingInfo()->setTimingInfoPresentFlag(false);
  vps.createHrdParamBuffer(0);
}

// Reads the BBR switches from m_cSPS, so fillSps comes first. With BBR and no replaced reference
// it also raises the active reference counts in the configuration's GOP entries, and a second call
// would raise them again. The histogram further down has to see the raised counts.
void TEncTop::fillPps()
{
  m_cPPS.setConstrainedIntraPred(getUseConstrainedIntraPred());

  // CU QPs are needed as soon as something can move the QP inside a picture: a delta QP range,
  // adaptive QP, a QP depth above 0 or the luma-dependent mapping. The lossless cost modes cancel
  // these reasons, but rate control below enables CU QPs regardless.
  bool useDQP = getMaxDeltaQP() != 0 || getAdaptiveQP() || getMaxCuDQPDepth() > 0 ||
                getLumaLevelToDeltaQPMapping().mode != LUMALVL_TO_DQP_DISABLED;
  if (getCostMode() == COST_SEQUENCE_LEVEL_LOSSLESS || getCostMode() == COST_LOSSLESS_CODING)
  {
    useDQP = false;
  }
  if (getRateControl() || useDQP)
  {
    m_cPPS.setUseDQP(true);
    m_cPPS.setMaxCuDQPDepth(uint32_t(getMaxCuDQPDepth()));
  }
  else
  {
    m_cPPS.setUseDQP(false);
    m_cPPS.setMaxCuDQPDepth(0);
  }
  if (m_cSPS.getUseBBR())
  {
    if (getBBRWithDQP())
    {
      // The decoder gives a refreshing CTU the background QP only where CU QPs are
      // enabled; without them it would dequantise with the slice QP.
      const bool lossless = getCostMode() == COST_SEQUENCE_LEVEL_LOSSLESS || getCostMode() == COST_LOSSLESS_CODING;
      m_cPPS.setUseDQP(m_cPPS.getUseDQP() || !lossless);
      // Depth 0 makes the whole CTU one quantisation group, which matches a refresh decided per
      // CTU. It replaces the depth set above.
      m_cPPS.setMaxCuDQPDepth(0);
    }
    if (!getBBRReplaceOneRef())
    {
      // The background picture is an extra reference of every picture.
      for (int i = 0; i < getGOPSize(); i++)
      {
        getGOPEntry(i).m_numRefPicsActive++;
      }
    }
  }

  // A negative depth turns the CU chroma QP adjustment off, while 0 is a valid depth, hence the
  // test for >= 0. The list is cleared in both branches so that entries of an earlier call do not
  // stay behind.
  if (getMaxCUChromaQpAdjustmentDepth() >= 0)
  {
    m_cPPS.setDiffCuChromaQpOffsetDepth(uint32_t(getMaxCUChromaQpAdjustmentDepth()));
    m_cPPS.clearChromaQpOffsetList();
    m_cPPS.setChromaQpOffsetListEntry(1, 6, 6);
  }
  else
  {
    m_cPPS.setDiffCuChromaQpOffsetDepth(0);
    m_cPPS.clearChromaQpOffsetList();
  }
  m_cPPS.setCrossComponentPredictionEnabledFlag(getUseCrossComponentPrediction());
  m_cPPS.setLog2SaoOffsetScale(CHANNEL_TYPE_LUMA, uint32_t(getSaoOffsetBitShift(CHANNEL_TYPE_LUMA)));
  m_cPPS.setLog2SaoOffsetScale(CHANNEL_TYPE_CHROMA, uint32_t(getSaoOffsetBitShift(CHANNEL_TYPE_CHROMA)));

  if (getWCGChromaQPControlEnabled())
  {
    const double q = getQP() * getWCGChromaQpScale() + getWCGChromaQpOffset();
    // std::round rounds halves away from zero.
    const int cb = int(std::round(q * getWCGChromaCbQpScale()));
    const int cr = int(std::round(q * getWCGChromaCrQpScale()));
    // The model can lower the chroma QP but not raise it, since a positive value counts as 0. The
    // configured offset is then added and the sum held to -12 .. 12, the range HEVC allows. With
    // an offset of 1, cb = -3 gives -2 and cb = 4 gives 1.
    m_cPPS.setQpOffset(COMPONENT_Cb, std::clamp(std::min(0, cb) + getChromaCbQpOffset(), -12, 12));
    m_cPPS.setQpOffset(COMPONENT_Cr, std::clamp(std::min(0, cr) + getChromaCrQpOffset(), -12, 12));
  }
  else
  {
    m_cPPS.setQpOffset(COMPONENT_Cb, getChromaCbQpOffset());
    m_cPPS.setQpOffset(COMPONENT_Cr, getChromaCrQpOffset());
  }

  m_cPPS.setEntropyCodingSyncEnabledFlag(getEntropyCodingSyncEnabledFlag() > 0);
  m_cPPS.setTilesEnabledFlag(getNumColumnsMinus1() > 0 || getNumRowsMinus1() > 0);
  m_cPPS.setUseWP(getUseWP());
  m_cPPS.setWPBiPred(getUseWPBiPred());
  m_cPPS.setSignDataHidingEnabledFlag(getSignHideFlag());
  m_cPPS.setOutputFlagPresentFlag(false);

  // With the deblocking metric, slices must be able to override the PPS, and the filter stays
  // enabled there whatever the disable option says. Otherwise overriding is allowed exactly when
  // the offsets are not kept in the PPS.
  if (getDeblockingFilterMetric())
  {
    m_cPPS.setDeblockingFilterOverrideEnabledFlag(true);
    m_cPPS.setPPSDeblockingFilterDisabledFlag(false);
  }
  else
  {
    m_cPPS.setDeblockingFilterOverrideEnabledFlag(!getLoopFilterOffsetInPPS());
    m_cPPS.setPPSDeblockingFilterDisabledFlag(getLoopFilterDisable());
  }
  // Read back from the PPS, not from the configuration, because the metric branch may have decided
  // against the configured option. A disabled filter has no use for offsets, so they are set to 0.
  const bool disabled = m_cPPS.getPPSDeblockingFilterDisabledFlag();
  m_cPPS.setDeblockingFilterBetaOffsetDiv2(disabled ? 0 : getLoopFilterBetaOffset());
  m_cPPS.setDeblockingFilterTcOffsetDiv2(disabled ? 0 : getLoopFilterTcOffset());
  // The control fields are sent when at least one of them differs from its default. The test reads
  // the offsets just stored, so it must come after them.
  m_cPPS.setDeblockingFilterControlPresentFlag(m_cPPS.getDeblockingFilterOverrideEnabledFlag() || disabled ||
                                               m_cPPS.getDeblockingFilterBetaOffsetDiv2() != 0 ||
                                               m_cPPS.getDeblockingFilterTcOffsetDiv2() != 0);

  m_cPPS.setLog2ParallelMergeLevelMinus2(getLog2ParallelMergeLevelMinus2());
  m_cPPS.setLoopFilterAcrossSlicesEnabledFlag(getLFCrossSliceBoundaryFlag());
  m_cPPS.setCabacInitPresentFlag(true);

  // The most common active reference count of the GOP; ties take the smaller count.
  int histogram[MAX_NUM_REF + 1] = {};
  for (int i = 0; i < getGOPSize(); i++)
  {
    const int active = getGOPEntry(i).m_numRefPicsActive;
    // Refused by the application's parameter checks.
    assert(active >= 0 && active <= MAX_NUM_REF);
    histogram[active]++;
  }
  int bestPos = 0;
  for (int value = 1; value <= MAX_NUM_REF; value++)
  {
    // The strict comparison is what keeps the smaller count on a tie: active counts 2, 4, 4, 2 put
    // two entries in slot 2 and two in slot 4, and 2 is chosen. Slot 0 is the starting point, so
    // it takes part as well.
    if (histogram[value] > histogram[bestPos])
    {
      bestPos = value;
    }
  }
  assert(bestPos <= 15);
  // The PPS codes the count minus 1, so a GOP of intra entries (count 0) takes 1: a
  // count of 0 would be written as 2^32 - 1 and break the parameter set.
  bestPos = std::max(bestPos, 1);
  m_cPPS.setNumRefIdxL0DefaultActive(uint32_t(bestPos));
  m_cPPS.setNumRefIdxL1DefaultActive(uint32_t(bestPos));

  m_cPPS.setTransquantBypassEnabledFlag(getTransquantBypassEnableFlag());
  m_cPPS.setUseTransformSkip(getUseTransformSkip());
  m_cPPS.setLog2MaxTransformSkipBlockSize(getTransformSkipLog2MaxSize());
  m_cPPS.setUseClipQuant(getClipParam().isActive);
  m_cPPS.setDependentSliceSegmentsEnabledFlag(getSliceSegmentMode() != 0);
}

// The counts are coded minus 1. Explicit column widths and row heights are copied just for
// non-uniform spacing, because a uniform layout follows from the counts and the picture size.
void TEncTop::fillPpsTiles()
{
  m_cPPS.setNumTileColumnsMinus1(getNumColumnsMinus1());
  m_cPPS.setNumTileRowsMinus1(getNumRowsMinus1());
  m_cPPS.setTileUniformSpacingFlag(getTileUniformSpacingFlag());
  if (!getTileUniformSpacingFlag())
  {
    m_cPPS.setTileColumnWidth(std::vector<int>(getColumnWidth().begin(), getColumnWidth().end()));
    m_cPPS.setTileRowHeight(std::vector<int>(getRowHeight().begin(), getRowHeight().end()));
  }
  m_cPPS.setLoopFilterAcrossTilesEnabledFlag(getLFCrossTileBoundaryFlag());
}

// Builds one RPS for each GOP entry and then for each extra entry, so an index into the list is
// also an index into the GOP entries; findRpsIndexForPoc and chooseRpsForPicture rely on this. One
// more slot, at index numRps, is reserved for the second field of the first frame and filled when
// fields are coded.
void TEncTop::buildRpsList(bool isFieldCoding)
{
  const int numRps = getGOPSize() + getExtraRPSs();
  TComRPSList* rpsList = m_cSPS.getRPSList();
  rpsList->create(numRps + 1);

  for (int i = 0; i < numRps; i++)
  {
    GOPEntry& entry = getGOPEntry(i);
    TComReferencePictureSet* rps = rpsList->getReferencePictureSet(i);

    rps->setNumberOfPictures(entry.m_numRefPics);
    int numNegative = 0;
    int numPositive = 0;
    for (int j = 0; j < entry.m_numRefPics; j++)
    {
      rps->setDeltaPOC(j, entry.m_referencePics[j]);
      rps->setUsed(j, entry.m_usedByCurrPic[j] != 0);
      // A delta of 0 counts among the negative pictures.
      if (entry.m_referencePics[j] > 0)
      {
        numPositive++;
      }
      else
      {
        numNegative++;
      }
    }
    rps->setNumberOfNegativePictures(numNegative);
    rps->setNumberOfPositivePictures(numPositive);
    rps->setNumRefIdc(entry.m_numRefIdc);
    rps->setInterRPSPrediction(entry.m_interRPSPrediction > 0);
    // The prediction refers to the set just before this one: a distance of 1, coded minus 1 as 0.
    // refRps below points to that same set, which has already had its corrections because the loop
    // goes upwards.
    rps->setDeltaRIdxMinus1(0);
    const TComReferencePictureSet* refRps = i > 0 ? rpsList->getReferencePictureSet(i - 1) : nullptr;

    if (entry.m_interRPSPrediction == 2)
    {
      // Refused for entry 0 by the application's parameter checks.
      assert(refRps != NULL && "RPSRef!=NULL");
      // Mode 2 works the prediction out from two neighbouring entries. With the previous entry at
      // POC 8 referring to -8 and this one at POC 4 referring to -4 and 4, deltaRPS is 8 - 4 = 4.
      // Then -8 + 4 = -4 and 0 + 4 = 4 are both found, so two idc values describe the whole set.
      const int deltaRPS = getGOPEntry(i - 1).m_POC - entry.m_POC;
      const int numRefDeltaPOC = refRps->getNumberOfPictures();
      rps->setDeltaRPS(deltaRPS);
      rps->setNumRefIdc(numRefDeltaPOC + 1);
      int found = 0;
      for (int k = 0; k <= numRefDeltaPOC; k++)
      {
        // k = numRefDeltaPOC stands for the reference picture itself (delta 0).
        const int refDelta = k < numRefDeltaPOC ? refRps->getDeltaPOC(k) : 0;
        rps->setRefIdc(k, 0);
        for (int j = 0; j < rps->getNumberOfPictures(); j++)
        {
          if (rps->getDeltaPOC(j) == deltaRPS + refDelta)
          {
            // An idc of 1 keeps the picture for use by the current picture, 2 keeps it for later
            // pictures, and the 0 set above drops it.
            rps->setRefIdc(k, rps->getUsed(j) ? 1 : 2);
            found++;
            break;
          }
        }
      }
      // Each picture of this set must be reachable from the reference set. If one is missed, the
      // configured deltas stay as they are and the set is coded explicitly.
      if (found != rps->getNumberOfPictures())
      {
        std::printf("Warning: Unable fully predict all delta POCs using the reference RPS index given in the config "
                    "file.  Setting Inter RPS to false for this RPS.\n");
        rps->setInterRPSPrediction(false);
      }
    }
    else if (entry.m_interRPSPrediction == 1)
    {
      assert(refRps != NULL && "RPSRef!=NULL");
      // Mode 1 takes deltaRPS and the idc values from the configuration. A decoder rebuilds the
      // set from these, so where the listed pictures disagree with them the rebuilt set wins and
      // the listed one is overwritten with a warning.
      rps->setDeltaRPS(entry.m_deltaRPS);
      rps->setNumRefIdc(entry.m_numRefIdc);
      for (int k = 0; k < entry.m_numRefIdc; k++)
      {
        rps->setRefIdc(k, entry.m_refIdc[k]);
      }

      // The RPS the idc values describe, to correct this one where they differ.
      TComReferencePictureSet predicted;
      int count = 0;
      int negatives = 0;
      int positives = 0;
      for (int k = 0; k < rps->getNumRefIdc(); k++)
      {
        if (rps->getRefIdc(k) == 0)
        {
          continue;
        }
        // As in mode 2, the index just past the pictures of the reference set stands for the
        // reference picture itself, with delta 0.
        const int refDelta = k < refRps->getNumberOfPictures() ? refRps->getDeltaPOC(k) : 0;
        const int delta = rps->getDeltaRPS() + refDelta;
        predicted.setDeltaPOC(count, delta);
        predicted.setUsed(count, rps->getRefIdc(k) == 1);
        if (delta < 0)
        {
          negatives++;
        }
        else
        {
          positives++;
        }
        count++;
      }
      if (negatives != rps->getNumberOfNegativePictures())
      {
        std::printf("Warning: number of negative pictures in RPS is different between intra and inter RPS specified "
                    "in the config file.\n");
        rps->setNumberOfNegativePictures(negatives);
        rps->setNumberOfPictures(negatives + positives);
      }
      if (positives != rps->getNumberOfPositivePictures())
      {
        std::printf("Warning: number of positive pictures in RPS is different between intra and inter RPS specified "
                    "in the config file.\n");
        rps->setNumberOfPositivePictures(positives);
        rps->setNumberOfPictures(negatives + positives);
      }
      predicted.setNumberOfPictures(count);
      predicted.setNumberOfNegativePictures(negatives);
      predicted.setNumberOfPositivePictures(positives);
      // The idc values follow the order of the reference set, which need not be the order of the
      // resulting deltas. The comparison below goes position by position and so needs them sorted.
      predicted.orderDeltaPOCs();
      for (int j = 0; j < std::min(rps->getNumRefIdc(), int(GOPEntry::MAX_REF_PICS)); j++)
      {
        if (predicted.getDeltaPOC(j) != rps->getDeltaPOC(j))
        {
          std::printf("Warning: delta POC is different between intra RPS and inter RPS specified in the config "
                      "file.\n");
          rps->setDeltaPOC(j, predicted.getDeltaPOC(j));
        }
        if (predicted.getUsed(j) != rps->getUsed(j))
        {
          std::printf("Warning: Used by Current in RPS is different between intra and inter RPS specified in the "
                      "config file.\n");
          rps->setUsed(j, predicted.getUsed(j));
        }
      }
    }
  }

  if (isFieldCoding)
  {
    // The second field of the first frame refers to the first field only.
    TComReferencePictureSet* rps = rpsList->getReferencePictureSet(numRps);
    // The single delta of -1 makes POC 1 refer to POC 0. Inter RPS prediction is off, so the set
    // is coded without the one before it.
    rps->setNumberOfPictures(1);
    rps->setNumberOfNegativePictures(1);
    rps->setNumberOfPositivePictures(0);
    rps->setNumberOfLongtermPictures(0);
    rps->setDeltaPOC(0, -1);
    rps->setPOC(0, 0);
    rps->setUsed(0, true);
    rps->setInterRPSPrediction(false);
    rps->setDeltaRIdxMinus1(0);
    rps->setDeltaRPS(0);
    rps->setNumRefIdc(0);
  }
}

// Starts from defaultIndex and lets a matching extra entry replace it. The loop does not stop at a
// match, so of two matching entries the later one is taken.
int TEncTop::findRpsIndexForPoc(int poc, int defaultIndex) const
{
  int rpsIdx = defaultIndex;
  for (int x = getGOPSize(); x < getGOPSize() + getExtraRPSs(); x++)
  {
    // With an intra period and a refresh type other than 0 the extra entries apply again in each
    // period. Otherwise their POC is compared with the picture's full POC.
    if (getIntraPeriod() != 0 && getDecodingRefreshType() != 0)
    {
      // The POC within the intra period, 1 .. IntraPeriod.
      uint32_t withinPeriod = uint32_t(poc) % uint32_t(getIntraPeriod());
      // A multiple of the period counts as its end, not as 0. With a period of 32, POC 40 becomes
      // 8 and POC 64 becomes 32.
      if (withinPeriod == 0)
      {
        withinPeriod = uint32_t(getIntraPeriod());
      }
      if (withinPeriod == uint32_t(getGOPEntry(x).m_POC))
      {
        rpsIdx = x;
      }
    }
    else if (poc == getGOPEntry(x).m_POC)
    {
      rpsIdx = x;
    }
  }
  return rpsIdx;
}

void TEncTop::chooseRpsForPicture(TComSlice* slice, int poc, int gopId, bool isField)
{
  int rpsIdx = findRpsIndexForPoc(poc, gopId);
  if (isField && poc == 1)
  {
    // Overrides a match found above. This slot has content only if buildRpsList ran with field
    // coding on.
    rpsIdx = getGOPSize() + getExtraRPSs();
  }
  slice->setRPSidx(rpsIdx);
  slice->setRPS(m_cSPS.getRPSList()->getReferencePictureSet(rpsIdx));
}

// Adds up the base QP, the per-picture delta and then either the intra offset or the GOP entry's
// offset and model. The SPS and PPS must be filled before, and the slice must have its POC and
// type.
int TEncTop::computeSliceQp(int gopId, const TComSlice* slice) const
{
  const int qpBdOffset = m_cSPS.getQpBDOffset(CHANNEL_TYPE_LUMA);
  if (getCostMode() == COST_LOSSLESS_CODING)
  {
    return 0;
  }
  int qp = getQP();
  if (getdQPs() != nullptr)
  {
    // The table is indexed by POC, so it has to reach as far as the highest POC coded.
    qp += getdQPs()[slice->getPOC()];
  }
  if (slice->getSliceType() == I_SLICE)
  {
    qp += getIntraQPOffset();
  }
  else if (!(getMaxDeltaQP() == 0 && qp == -qpBdOffset && m_cPPS.getTransquantBypassEnabledFlag()))
  {
    // Not reached when the QP is already at its lowest value with a delta QP range of 0 and
    // transquant bypass enabled; the picture then stays at exactly -qpBdOffset.
    const GOPEntry& entry = getGOPEntry(gopId);
    qp += entry.m_QPOffset;
    // The model sees the QP with the entry's offset already added. The clamp allows a rise of 0 to
    // 3 and no drop. For QP 32, offset 1, scale 0.25 and model offset -6.5, 33 * 0.25 - 6.5 + 0.5
    // = 2.25, so 2 is added and the QP becomes 35.
    const double modelled = std::clamp(qp * entry.m_QPOffsetModelScale + entry.m_QPOffsetModelOffset + 0.5, 0.0, 3.0);
    qp += int(std::floor(modelled));
  }
  return std::clamp(qp, -qpBdOffset, 51);
}
