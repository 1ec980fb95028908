// The transfer of the application's settings into the encoder library's configuration.
// Nearly every setting is handed over unchanged; the few that are built, converted or
// forced on the way say so.

#include "VexEncTop.h"

namespace
{
// Turns a null C string into an empty std::string and copies any other text. Building a
// std::string straight from a null pointer is undefined behaviour, so the char pointers among the
// settings go through here before they reach the encoder top.
std::string textOrEmpty(const char* text)
{
  return text != nullptr ? std::string(text) : std::string();
}
}  // namespace

// Works through the settings group by group with one setter call each, and leaves the loops and
// conditions to the values that need them. It is not a pure read of the configuration:
// m_lfCrossSliceBoundaryFlag and m_lfCrossTileBoundaryFlag can be overwritten, so code that reads
// these members later sees the forced value. Most calls are independent of each other; the order
// matters where a member is overridden before it is passed on and around checkTileLayout.
void VexEncTop::configureEncoder()
{
  // A reference, so that the setters act on the member itself; a copy would take all the settings
  // and be dropped at the end of the method.
  TEncTop& enc = m_encTop;

  {
    TComVPS vps;
    vps.setMaxTLayers(uint32_t(m_maxTempLayer));
    // With a single temporal layer there is nothing to switch up to, and HEVC demands the nesting
    // flag to be set in that case. With more layers the flag stays as the TComVPS constructor left
    // it.
    if (m_maxTempLayer == 1)
    {
      vps.setTemporalNestingFlag(true);
    }
    vps.setMaxLayers(1);
    // Runs over all MAX_TLAYER entries, not just the m_maxTempLayer in use, so both arrays need a
    // sensible value in every entry. The casts would turn a negative entry into a huge number: -1
    // becomes 4294967295.
    for (int tLayer = 0; tLayer < MAX_TLAYER; tLayer++)
    {
      vps.setNumReorderPics(uint32_t(m_numReorderPics[tLayer]), uint32_t(tLayer));
      vps.setMaxDecPicBuffering(uint32_t(m_maxDecPicBuffering[tLayer]), uint32_t(tLayer));
    }
    // The parameter set is complete before its address is handed over. The object itself lives
    // only to the end of this block, so the address means nothing after the closing brace.
    enc.setVPS(&vps);
  }

  enc.setProfile(m_profile);
  enc.setTier(m_levelTier);
  enc.setLevel(m_level);
  enc.setBitDepthConstraintValue(m_bitDepthConstraint);
  enc.setChromaFormatConstraint(m_chromaFormatConstraint);
  enc.setIntraConstraintFlag(m_intraConstraintFlag);
  enc.setOnePictureOnlyConstraintFlag(m_onePictureOnlyConstraintFlag);
  enc.setLowerBitRateConstraintFlag(m_lowerBitRateConstraintFlag);
  enc.setProgressiveSourceFlag(m_progressiveSource);
  enc.setInterlacedSourceFlag(m_interlacedSource);
  enc.setNonPackedConstraintFlag(m_nonPackedSource);
  enc.setFrameOnlyConstraintFlag(m_frameOnly);

  // Reports and picture format.
  enc.setMSEBasedSequencePSNR(m_mseBasedSequencePSNR);
  enc.setPrintFrameMSE(m_printFrameMSE);
  enc.setPrintSequenceMSE(m_printSequenceMSE);
  enc.setTrueBitdepthPSNR(m_trueBitdepthPSNR);
  enc.setPrintMSSSIM(m_printMSSSIM);
  enc.setCabacZeroWordPaddingEnabled(m_cabacZeroWordPaddingEnabled);
  enc.setFrameRate(m_frameRate);
  enc.setFrameSkip(m_frameSkip);
  enc.setTemporalSubsampleRatio(m_temporalSubsampleRatio);
  enc.setSourceWidth(m_sourceWidth);
  // With field coding this is not the height of a whole input frame: inputFrameHeight then starts
  // from m_sourceFrameHeight instead. The value also includes the vertical padding, which
  // inputFrameHeight subtracts to get the rows really present in the file.
  enc.setSourceHeight(m_sourceHeight);
  // The order is left, right, top, bottom, the same as for setDefaultDisplayWindow further down.
  enc.setConformanceWindow(m_confWinLeft, m_confWinRight, m_confWinTop, m_confWinBottom);
  enc.setFramesToBeEncoded(m_framesToBeEncoded);

  // GOP structure.
  enc.setIntraPeriod(m_intraPeriod);
  enc.setReWriteParamSetsFlag(m_reWriteParamSetsFlag);
  enc.setDecodingRefreshType(m_decodingRefreshType);
  enc.setGOPSize(m_gopSize);
  enc.setGopList(m_GOPList);
  enc.setExtraRPSs(m_extraRPSs);
  // The same two arrays that filled the parameter set above, this time for the encoder top's own
  // configuration. Both places have to read the same source, or the signalled reordering and
  // buffer sizes would differ from the ones the encoder is configured with.
  for (int tLayer = 0; tLayer < MAX_TLAYER; tLayer++)
  {
    enc.setNumReorderPics(m_numReorderPics[tLayer], tLayer);
    enc.setMaxDecPicBuffering(m_maxDecPicBuffering[tLayer], tLayer);
  }
  enc.setMaxTempLayer(m_maxTempLayer);
  for (int tLayer = 0; tLayer < MAX_TLAYER; tLayer++)
  {
    // The layer comes first here and the value second, the reverse of setNumReorderPics and
    // setMaxDecPicBuffering just above.
    enc.setLambdaModifier(tLayer, m_lambdaModifier[tLayer]);
  }

  // QP.
  enc.setQP(m_qp);
  enc.setIQPFactor(m_iqpFactor);
  enc.setIntraQPOffset(m_intraQPOffset);
  enc.setLambdaFromQpEnable(m_lambdaFromQpEnable);
  // The padding is passed on separately although the source height above already contains the
  // vertical part; it must not be added to the size a second time.
  enc.setPad(m_horizontalPadding, m_verticalPadding);
  enc.setUseAMP(m_amp);

  // Deblocking, CNN loop filter and search.
  enc.setLoopFilterDisable(m_loopFilterDisable);
  enc.setLoopFilterOffsetInPPS(m_loopFilterOffsetInPPS);
  // This offset and the next go over exactly as stored, without doubling, although the setter
  // names drop the Div2 of the members. A setting of 3 arrives as 3.
  enc.setLoopFilterBetaOffset(m_loopFilterBetaOffsetDiv2);
  enc.setLoopFilterTcOffset(m_loopFilterTcOffsetDiv2);
  enc.setDeblockingFilterMetric(m_deblockingFilterMetric);
  enc.setCNNLoopFilter(m_cnnLoopFilterFlag);
  enc.setDisableIntraPUsInInterSlices(m_disableIntraInInter);
  enc.setFastSearch(m_fastSearch);
  enc.setSearchRange(m_searchRange);
  enc.setBipredSearchRange(m_bipredSearchRange);
  enc.setClipForBiPredMeEnabled(m_clipForBiPredMEEnabled);
  enc.setFastMEAssumingSmootherMVEnabled(m_fastMEAssumingSmootherMVEnabled);
  enc.setMinSearchWindow(m_minSearchWindow);

  // Delta QP and chroma QP.
  enc.setMaxDeltaQP(m_maxDeltaQP);
  enc.setMaxCuDQPDepth(m_maxCuDQPDepth);
  enc.setMaxCUChromaQpAdjustmentDepth(m_maxCUChromaQpAdjustmentDepth);
  enc.setChromaCbQpOffset(m_cbQpOffset);
  enc.setChromaCrQpOffset(m_crQpOffset);
  enc.setWCGChromaQPControlEnabled(m_wcgPPSEnable);
  enc.setWCGChromaCbQpScale(m_wcgPPSCbQpScale);
  enc.setWCGChromaCrQpScale(m_wcgPPSCrQpScale);
  enc.setWCGChromaQpScale(m_wcgPPSChromaQpScale);
  enc.setWCGChromaQpOffset(m_wcgPPSChromaQpOffset);
  enc.setLumaLevelToDeltaQPMapping(m_lumaLevelToDeltaQPMapping);
  enc.setIsSDR(m_isSDR);
  enc.setChromaFormatIdc(m_chromaFormatIDC);
  enc.setAdaptiveQpSelection(m_adaptiveQpSelection);
  enc.setAdaptiveQP(m_adaptiveQP);
  enc.setMaxQPAdaptationRange(m_maxQPAdaptationRange);
  enc.setExtendedPrecisionProcessingFlag(m_extendedPrecision);
  enc.setHighPrecisionOffsetsEnabledFlag(m_highPrecisionPredictionWeighting);
  // Lossless coding prices no QP alternatives.
  enc.setDeltaQpRD(m_costMode == COST_LOSSLESS_CODING ? 0 : int(m_deltaQpRD));
  enc.setFastDeltaQP(m_fastDeltaQP);
  enc.setUseASR(m_asr);
  enc.setUseHADME(m_hadamardME);
  enc.setUseRDOQ(m_rdoq);
  enc.setUseRDOQTS(m_rdoqts);
  enc.setBBR(m_bbr);
  enc.setBBRWithDQP(m_bbrWithDQP);
  enc.setBBRReplaceOneRef(m_bbrReplaceOneRef);
  enc.setUseSelectiveRDOQ(m_selectiveRDOQ);
  enc.setRdPenalty(m_rdPenalty);

  // Block partitioning and transform tree.
  enc.setMaxCUWidth(m_ctuSize);
  enc.setMaxCUHeight(m_ctuSize);
  enc.setMinQTLumaISlice(m_minQTLumaISlice);
  enc.setMinQTChromaISlice(m_minQTChromaISlice);
  enc.setMinQTNonISlice(m_minQTNonISlice);
  enc.setMaxBTDepth(m_maxBTDepth);
  enc.setMaxBTDepthISliceL(m_maxBTDepthISliceL);
  enc.setMaxBTDepthISliceC(m_maxBTDepthISliceC);
  enc.setMaxTotalCUDepth(m_maxTotalCUDepth);
  enc.setQuadtreeTULog2MaxSize(m_quadtreeTULog2MaxSize);
  enc.setQuadtreeTULog2MinSize(m_quadtreeTULog2MinSize);
  enc.setQuadtreeTUMaxDepthInter(m_quadtreeTUMaxDepthInter);
  enc.setQuadtreeTUMaxDepthIntra(m_quadtreeTUMaxDepthIntra);
  enc.setUseFastEnc(m_fen);
  enc.setUseEarlyCU(m_ecu);
  enc.setUseFastDecisionForMerge(m_fdm);
  enc.setUseCbfFastMode(m_cfm);
  enc.setUseEarlySkipDetection(m_esd);
  enc.setSaveLoadEncInfo(m_saveLoadEncInfo);
  enc.setSaveLoadSplitDecision(m_saveLoadSplitDecision);
  enc.setUseCrossComponentPrediction(m_crossComponentPrediction);
  enc.setUseReconBasedCrossCPredictionEstimate(m_reconBasedCrossCPredictionEstimate);
  // The shifts are stored per channel type, so luma and chroma are indexed by the same enumerator
  // that is passed to the setter. Mixing the two would apply the shift of one channel to the
  // other.
  enc.setSaoOffsetBitShift(CHANNEL_TYPE_LUMA, m_saoOffsetBitShift[CHANNEL_TYPE_LUMA]);
  enc.setSaoOffsetBitShift(CHANNEL_TYPE_CHROMA, m_saoOffsetBitShift[CHANNEL_TYPE_CHROMA]);
  enc.setUseTransformSkip(m_transformSkip);
  enc.setUseTransformSkipFast(m_transformSkipFast);
  enc.setUseResidualRotation(m_residualRotation);
  enc.setUseSingleSignificanceMapContext(m_singleSignificanceMapContext);
  enc.setUseGolombRiceParameterAdaptation(m_golombRiceParameterAdaptation);
  enc.setAlignCABACBeforeBypass(m_alignCABACBeforeBypass);
  enc.setTransformSkipLog2MaxSize(m_transformSkipLog2MaxSize);
  enc.setUseImplicitResidualDPCM(m_implicitResidualDPCM);
  enc.setUseExplicitResidualDPCM(m_explicitResidualDPCM);
  enc.setUseConstrainedIntraPred(m_constrainedIntraPred);
  enc.setFastUDIUseMPMEnabled(m_fastUDIUseMPMEnabled);
  enc.setFastMEForGenBLowDelayEnabled(m_fastMEForGenBLowDelayEnabled);
  enc.setUseBLambdaForNonKeyLowDelayPictures(m_useBLambdaForNonKeyLowDelayPictures);

  // PCM, bit depths and merge.
  enc.setPCMLog2MinSize(m_pcmLog2MinSize);
  enc.setUsePCM(m_pcmEnabledFlag);
  // The PCM depth comes from m_MSBExtendedBitDepth and not from the internal depth, so the two may
  // differ for a channel. The casts are needed because C++ does not convert an int to an
  // enumeration by itself.
  for (int ch = 0; ch < MAX_NUM_CHANNEL_TYPE; ch++)
  {
    enc.setBitDepth(ChannelType(ch), m_internalBitDepth[ch]);
    enc.setPCMBitDepth(ChannelType(ch), m_MSBExtendedBitDepth[ch]);
  }
  enc.setPCMLog2MaxSize(m_pcmLog2MaxSize);
  enc.setMaxNumMergeCand(m_maxNumMergeCand);

  // Weighted prediction, slices and SAO.
  enc.setUseWP(m_weightedPredP);
  enc.setUseWPBiPred(m_weightedPredB);
  enc.setSliceMode(m_sliceMode);
  enc.setSliceArgument(m_sliceArgument);
  enc.setSliceSegmentMode(m_sliceSegmentMode);
  enc.setSliceSegmentArgument(m_sliceSegmentArgument);
  // Overwrites a configured false as well. This has to happen before the setter call below, which
  // reads the member; in every other slice mode the configured value goes through untouched.
  if (m_sliceMode == 0)
  {
    // One slice per picture has no slice boundary to filter across or not; the printed
    // configuration shows the value in use.
    m_lfCrossSliceBoundaryFlag = true;
  }
  enc.setLFCrossSliceBoundaryFlag(m_lfCrossSliceBoundaryFlag);
  enc.setUseSAO(m_sao);
  enc.setTestSAODisableAtPictureLevel(m_testSAODisableAtPictureLevel);
  enc.setSaoEncodingRate(m_saoEncodingRate);
  enc.setSaoEncodingRateChroma(m_saoEncodingRateChroma);
  enc.setMaxNumOffsetsPerPic(m_maxNumOffsetsPerPic);
  enc.setSaoCtuBoundary(m_saoLcuBoundary);
  enc.setPCMInputBitDepthFlag(m_pcmInputBitDepthFlag);
  enc.setPCMFilterDisableFlag(m_pcmFilterDisableFlag);
  enc.setdQPs(m_aidQP);

  // SEI messages.
  enc.setDecodedPictureHashSEIEnabled(m_seiDecodedPictureHash);
  enc.setRecoveryPointSEIEnabled(m_seiRecoveryPoint);
  enc.setBufferingPeriodSEIEnabled(m_seiBufferingPeriod);
  enc.setPictureTimingSEIEnabled(m_seiPictureTiming);
  // The fields of the tone-mapping message follow whether or not it is enabled or cancelled. No
  // setting is dropped here on account of its enabling flag, and the same holds for the
  // frame-packing, knee-function and mastering-display groups below.
  enc.setToneMappingInfoSEIEnabled(m_seiToneMappingInfo);
  enc.setTMISEIToneMapId(m_seiToneMapId);
  enc.setTMISEIToneMapCancelFlag(m_seiToneMapCancelFlag);
  enc.setTMISEIToneMapPersistenceFlag(m_seiToneMapPersistenceFlag);
  enc.setTMISEICodedDataBitDepth(m_seiToneMapCodedDataBitDepth);
  enc.setTMISEITargetBitDepth(m_seiToneMapTargetBitDepth);
  enc.setTMISEIModelID(m_seiToneMapModelId);
  enc.setTMISEIMinValue(m_seiToneMapMinValue);
  enc.setTMISEIMaxValue(m_seiToneMapMaxValue);
  enc.setTMISEISigmoidMidpoint(m_seiToneMapSigmoidMidpoint);
  enc.setTMISEISigmoidWidth(m_seiToneMapSigmoidWidth);
  enc.setTMISEIStartOfCodedInterval(m_startOfCodedInterval);
  enc.setTMISEINumPivots(m_seiToneMapNumPivots);
  enc.setTMISEICodedPivotValue(m_codedPivotValue);
  enc.setTMISEITargetPivotValue(m_targetPivotValue);
  enc.setTMISEICameraIsoSpeedIdc(m_seiToneMapCameraIsoSpeedIdc);
  enc.setTMISEICameraIsoSpeedValue(m_seiToneMapCameraIsoSpeedValue);
  enc.setTMISEIExposureIndexIdc(m_seiToneMapExposureIndexIdc);
  enc.setTMISEIExposureIndexValue(m_seiToneMapExposureIndexValue);
  enc.setTMISEIExposureCompensationValueSignFlag(m_seiToneMapExposureCompensationValueSignFlag);
  enc.setTMISEIExposureCompensationValueNumerator(m_seiToneMapExposureCompensationValueNumerator);
  enc.setTMISEIExposureCompensationValueDenomIdc(m_seiToneMapExposureCompensationValueDenomIdc);
  enc.setTMISEIRefScreenLuminanceWhite(m_seiToneMapRefScreenLuminanceWhite);
  enc.setTMISEIExtendedRangeWhiteLevel(m_seiToneMapExtendedRangeWhiteLevel);
  enc.setTMISEINominalBlackLevelLumaCodeValue(m_seiToneMapNominalBlackLevelLumaCodeValue);
  enc.setTMISEINominalWhiteLevelLumaCodeValue(m_seiToneMapNominalWhiteLevelLumaCodeValue);
  enc.setTMISEIExtendedWhiteLevelLumaCodeValue(m_seiToneMapExtendedWhiteLevelLumaCodeValue);
  enc.setChromaSamplingFilterHintEnabled(m_seiChromaSamplingFilterHint);
  enc.setChromaSamplingHorFilterIdc(m_seiChromaSamplingHorizontalFilterType);
  enc.setChromaSamplingVerFilterIdc(m_seiChromaSamplingVerticalFilterType);
  enc.setFramePackingArrangementSEIEnabled(m_seiFramePacking);
  enc.setFramePackingArrangementSEIType(m_seiFramePackingType);
  enc.setFramePackingArrangementSEIId(m_seiFramePackingId);
  enc.setFramePackingArrangementSEIQuincunx(m_seiFramePackingQuincunx);
  enc.setFramePackingArrangementSEIInterpretation(m_seiFramePackingInterpretation);
  // Any nonzero setting enables the message, since only the comparison result is passed on.
  enc.setSegmentedRectFramePackingArrangementSEIEnabled(m_seiSegmentedRectFramePacking != 0);
  enc.setSegmentedRectFramePackingArrangementSEICancel(m_seiSegmentedRectFramePackingCancel);
  // The type keeps its value: reduced to a flag, type 2 would be signalled as type 1.
  enc.setSegmentedRectFramePackingArrangementSEIType(m_seiSegmentedRectFramePackingType);
  enc.setSegmentedRectFramePackingArrangementSEIPersistence(m_seiSegmentedRectFramePackingPersistence);
  enc.setDisplayOrientationSEIAngle(m_seiDisplayOrientation);
  enc.setTemporalLevel0IndexSEIEnabled(m_seiTemporalLevel0Index);
  enc.setGradualDecodingRefreshInfoEnabled(m_seiGradualDecodingRefreshInfo);
  enc.setNoDisplaySEITLayer(m_seiNoDisplay);
  enc.setDecodingUnitInfoSEIEnabled(m_seiDecodingUnitInfo);
  enc.setSOPDescriptionSEIEnabled(m_seiSOPDescription);
  enc.setScalableNestingSEIEnabled(m_seiScalableNesting);
  enc.setTmctsSEIEnabled(m_seiTempMotionConstrainedTileSets);
  enc.setTimeCodeSEIEnabled(m_seiTimeCodeEnabled);
  enc.setNumberOfTimesets(m_seiTimeCodeNumClockTs);
  // Bounded twice: by the configured number of time sets and by MAX_TIME_SETS, so that a larger
  // count cannot read m_timeSetArray beyond that limit. If the limit were 3, a count of 5 would
  // pass on entries 0 to 2, and a count of 0 passes on none.
  for (int i = 0; i < m_seiTimeCodeNumClockTs && i < MAX_TIME_SETS; i++)
  {
    enc.setTimeSet(m_timeSetArray[i], i);
  }
  enc.setKneeSEIEnabled(m_kneeSEIEnabled);
  enc.setKneeSEIId(m_kneeSEIId);
  enc.setKneeSEICancelFlag(m_kneeSEICancelFlag);
  enc.setKneeSEIPersistenceFlag(m_kneeSEIPersistenceFlag);
  enc.setKneeSEIInputDrange(m_kneeSEIInputDrange);
  enc.setKneeSEIInputDispLuminance(m_kneeSEIInputDispLuminance);
  enc.setKneeSEIOutputDrange(m_kneeSEIOutputDrange);
  enc.setKneeSEIOutputDispLuminance(m_kneeSEIOutputDispLuminance);
  // The member already holds the count less one, so nothing is subtracted here, in contrast to the
  // parallel merge level near the end.
  enc.setKneeSEINumKneePointsMinus1(m_kneeSEINumKneePointsMinus1);
  enc.setKneeSEIInputKneePoint(m_kneeSEIInputKneePoint);
  enc.setKneeSEIOutputKneePoint(m_kneeSEIOutputKneePoint);
  enc.setMasteringDisplaySEIEnabled(m_seiMasteringDisplayColourVolume);
  enc.setMasteringDisplayMaxLuminance(m_seiMasteringDisplayMaxLuminance);
  enc.setMasteringDisplayMinLuminance(m_seiMasteringDisplayMinLuminance);
  enc.setMasteringDisplayPrimaries(m_masteringDisplayPrimaries);
  enc.setMasteringDisplayWhitePoint(m_masteringDisplayWhitePoint);

  // Wavefronts, TMVP, scaling lists, rate control, lossless coding.
  enc.setEntropyCodingSyncEnabledFlag(m_waveFrontSynchro);
  enc.setTMVPModeId(m_tmvpMode);
  enc.setUseScalingListId(m_scalingListMode);
  // The file name may be a null pointer, which arrives as an empty string.
  enc.setScalingListFile(textOrEmpty(m_pchScalingListFile));
  enc.setSignHideFlag(m_signHideFlag);
  // The bit rate, model and initial QP settings below are handed over even when rate control is
  // off.
  enc.setRateControl(m_rateControl);
  enc.setTargetBitrate(m_targetBitrate);
  enc.setKeepHierarchicalBit(m_keepHierarchicalBit);
  enc.setLCULevelRC(m_lcuLevelRateControl);
  enc.setUseLCUSeparateModel(m_rcLCUSeparateModel);
  enc.setInitialQP(m_initialQP);
  enc.setForceIntraQP(m_rcForceIntraQP);
  enc.setTransquantBypassEnableFlag(m_transquantBypassEnableFlag);
  enc.setCUTransquantBypassFlagForce(m_cuTransquantBypassFlagForce);
  // The same member has already decided the argument of setDeltaQpRD above, so a change of the
  // cost mode has to be made before this method runs, not between the two calls.
  enc.setCostMode(m_costMode);
  enc.setRecalculateQPAccordingToLambda(m_recalculateQPAccordingToLambda);
  enc.setUseStrongIntraSmoothing(m_strongIntraSmoothing);
  enc.setActiveParameterSetsSEIEnabled(m_seiActiveParameterSets);

  // Video usability information.
  enc.setVuiParametersPresentFlag(m_vuiParametersPresent);
  enc.setAspectRatioInfoPresentFlag(m_aspectRatioInfoPresent);
  enc.setAspectRatioIdc(m_aspectRatioIdc);
  enc.setSarWidth(m_sarWidth);
  enc.setSarHeight(m_sarHeight);
  enc.setOverscanInfoPresentFlag(m_overscanInfoPresent);
  enc.setOverscanAppropriateFlag(m_overscanAppropriate);
  enc.setVideoSignalTypePresentFlag(m_videoSignalTypePresent);
  enc.setVideoFormat(m_videoFormat);
  enc.setVideoFullRangeFlag(m_videoFullRange);
  enc.setColourDescriptionPresentFlag(m_colourDescriptionPresent);
  enc.setColourPrimaries(m_colourPrimaries);
  enc.setTransferCharacteristics(m_transferCharacteristics);
  enc.setMatrixCoefficients(m_matrixCoefficients);
  enc.setChromaLocInfoPresentFlag(m_chromaLocInfoPresent);
  enc.setChromaSampleLocTypeTopField(m_chromaSampleLocTypeTopField);
  enc.setChromaSampleLocTypeBottomField(m_chromaSampleLocTypeBottomField);
  enc.setNeutralChromaIndicationFlag(m_neutralChromaIndication);
  enc.setDefaultDisplayWindow(m_defDispWinLeftOffset, m_defDispWinRightOffset, m_defDispWinTopOffset,
                              m_defDispWinBottomOffset);
  enc.setFrameFieldInfoPresentFlag(m_frameFieldInfoPresentFlag);
  enc.setPocProportionalToTimingFlag(m_pocProportionalToTimingFlag);
  enc.setNumTicksPocDiffOneMinus1(m_numTicksPocDiffOneMinus1);
  enc.setBitstreamRestrictionFlag(m_bitstreamRestriction);
  enc.setTilesFixedStructureFlag(m_tilesFixedStructure);
  enc.setMotionVectorsOverPicBoundariesFlag(m_motionVectorsOverPicBoundaries);
  // The value the parameter checks derive from the tiles, wavefronts or slices.
  enc.setMinSpatialSegmentationIdc(m_minSpatialSegmentationIdc);
  enc.setMaxBytesPerPicDenom(m_maxBytesPerPicDenom);
  enc.setMaxBitsPerMinCuDenom(m_maxBitsPerMinCuDenom);
  enc.setLog2MaxMvLengthHorizontal(m_log2MaxMvLengthHorizontal);
  enc.setLog2MaxMvLengthVertical(m_log2MaxMvLengthVertical);
  enc.setEfficientFieldIRAPEnabled(m_efficientFieldIRAPEnabled);
  enc.setHarmonizeGopFirstFieldCoupleEnabled(m_harmonizeGopFirstFieldCoupleEnabled);

  // Extended and neural-network tools.
  enc.setSubPUTLog2Size(m_subPUTempLog2Size);
  enc.setATMVP(m_atmvp);
  enc.setOBMC(m_obmc);
  enc.setOBMCBlkSize(m_obmcBlkSize);
  enc.setFRUCMgrMode(m_fruc);
  enc.setFRUCRefineFilter(m_frucF);
  // The shift multiplies by 16, so a range of 8 samples arrives as 128. The setting must not be
  // negative, as shifting a negative number left is undefined before C++20.
  enc.setFRUCRefineRange(m_frucR << 4);  // in 1/16 sample
  enc.setFRUCSmallBlkRefineDepth(m_frucRDepth);
  enc.setIMV(m_imv);
  enc.setIMVMaxCand(m_imvMaxCand);
  enc.setIlluCompEnable(m_illuCompEnable);
  enc.setALF(m_alf);
  // m_emt is a bit mask: bit 0 is intra and bit 1 is inter. So 0 turns both off, 1 is intra only,
  // 2 is inter only and 3 is both. The inner parentheses are needed because != binds tighter than
  // &: without them the inter test would become m_emt & (2 != 0) and look at the intra bit.
  enc.setIntraEMT((m_emt & 1) != 0);
  enc.setInterEMT((m_emt & 2) != 0);
  // A fast mode is on only if the tool itself is on for the same kind of block. With m_emt 1 and
  // m_emtFast 3, the intra test gives 1 & 3 & 1 = 1 and the inter test gives 1 & 3 & 2 = 0, so the
  // fast inter mode stays off.
  enc.setFastIntraEMT((m_emt & m_emtFast & 1) != 0);
  enc.setFastInterEMT((m_emt & m_emtFast & 2) != 0);
  enc.setLCTUFast(m_lctuFast);
  // The same mask layout as for m_emt, but here the undivided value is passed on too: a setting of
  // 2 gives intra false, inter true and setKLT(2). The three calls must stay in step.
  enc.setIntraKLT((m_klt & 1) != 0);
  enc.setInterKLT((m_klt & 2) != 0);
  enc.setKLT(m_klt);
  enc.setIntraFourTapFilter(m_intraFourTapFilter);
  enc.setIntraBoundaryFilter(m_intraBoundaryFilter);
  enc.setLMChroma(m_lmChroma);
  enc.setBIO(m_bio);
  enc.setDMVR(m_dmvr);
  enc.setNSST(m_nsst);
  enc.setAffine(m_affine);
  enc.setMergeComplex(m_mrgComplex);
  enc.setBilateralFilter(m_bilateralFilter);
  enc.setBarcInter(m_barcInter);
  enc.setBarcIntraChroma(m_barcIntraChroma);
  enc.setBarcIntraLuma(m_barcIntraLuma);
  enc.setFrameBasedFRUC(m_frameBasedFRUC);
  enc.setRRCNS(m_rrcns);
  enc.setClipParam(m_clipParam);
  // The bitstream carries this level less two, because the smallest is 2, for 4x4 blocks. Level 2
  // arrives as 0 and level 6, for 64x64, as 4; a setting below 2 would come out negative.
  enc.setLog2ParallelMergeLevelMinus2(m_log2ParallelMergeLevel - 2);
  // The setting says that smoothing is on while the setter takes the opposite, hence the negation.
  enc.setDisableIntraReferenceSmoothing(!m_intraReferenceSmoothing);

  // These three texts may be null pointers like the scaling-list file name and are treated the
  // same way.
  enc.setDLFramework(textOrEmpty(m_pchDLFramework));
  enc.setCNNModelPrefix(textOrEmpty(m_pchCNNModelPrefix));
  enc.setWorkingMode(textOrEmpty(m_pchWorkingMode));
  enc.setGPUId(m_gpuId);

  // Tiles: the layout is checked before the single-tile rule.
  enc.setTileUniformSpacingFlag(m_tileUniformSpacingFlag);
  enc.setNumColumnsMinus1(m_numTileColumnsMinus1);
  enc.setNumRowsMinus1(m_numTileRowsMinus1);
  // Explicit column widths and row heights are handed over only for a non-uniform layout; with
  // uniform spacing the encoder top keeps what it had.
  if (!m_tileUniformSpacingFlag)
  {
    enc.setColumnWidth(m_tileColumnWidth);
    enc.setRowHeight(m_tileRowHeight);
  }
  // Takes no arguments, so it can only judge what has been set so far. The picture size, the block
  // size, the tile counts and any explicit tile sizes therefore have to be set above this call.
  enc.checkTileLayout();
  // The members hold counts less one, so 0 and 0 give 1 * 1 = 1 tile, while 1 and 0 give 2 * 1 = 2
  // and keep the configured flag. A single tile has no inner boundary to filter across, and the
  // flag is forced in the member, before the setter reads it.
  if ((m_numTileColumnsMinus1 + 1) * (m_numTileRowsMinus1 + 1) == 1)
  {
    m_lfCrossTileBoundaryFlag = true;
  }
  enc.setLFCrossTileBoundaryFlag(m_lfCrossTileBoundaryFlag);

  enc.setSummaryOutFilename(m_summaryOutFilename);
  enc.setSummaryPicFilenameBase(m_summaryPicFilenameBase);
  enc.setSummaryVerboseness(m_summaryVerboseness);
}
