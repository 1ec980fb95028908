/*
 * Compares syntax objects field by field and leaves at the first difference. Large objects build
 * on the operators of the smaller ones: the SPS comparison reaches those for profile and level,
 * reference picture sets, scaling lists and VUI, and the VUI comparison goes on to HRD and timing.
 * A flag or count that decides which dependent fields matter, or how far a loop runs, is usually
 * read from a alone, which is sound because the same flag or count is also compared between both
 * objects. A new conditional field therefore needs its condition compared as well.
 */
#include "TComHlsEquality.h"

// Compares one accessor of both objects.
#define SAME(expr) (a.expr == b.expr)

// The offsets count even when both windows are disabled, so leftover offsets in a disabled window
// make two windows differ.
bool operator==(const Window& a, const Window& b)
{
  return SAME(getWindowEnabledFlag()) && SAME(getWindowLeftOffset()) && SAME(getWindowRightOffset()) &&
         SAME(getWindowTopOffset()) && SAME(getWindowBottomOffset());
}

// Includes the level, which is why the sub-layer comparison below has to neutralise it before
// calling this operator.
bool operator==(const ProfileTierLevel& a, const ProfileTierLevel& b)
{
  for (int j = 0; j < ProfileTierLevel::NUM_PROFILE_COMPATIBILITY_FLAGS; j++)
  {
    if (!SAME(getProfileCompatibilityFlag(j)))
    {
      return false;
    }
  }
  return SAME(getProfileSpace()) && SAME(getTierFlag()) && SAME(getProfileIdc()) && SAME(getLevelIdc()) &&
         SAME(getProgressiveSourceFlag()) && SAME(getInterlacedSourceFlag()) && SAME(getNonPackedConstraintFlag()) &&
         SAME(getFrameOnlyConstraintFlag()) && SAME(getBitDepthConstraint()) && SAME(getChromaFormatConstraint()) &&
         SAME(getIntraConstraintFlag()) && SAME(getOnePictureOnlyConstraintFlag()) &&
         SAME(getLowerBitRateConstraintFlag());
}

bool operator==(const TComProfileTierLevel& a, const TComProfileTierLevel& b)
{
  // The getters return pointers, so both are dereferenced; comparing them directly would compare
  // addresses.
  if (!(*a.getGeneralPTL() == *b.getGeneralPTL()))
  {
    return false;
  }
  // Runs over all MAX_SUB_LAYERS entries, since this object is not asked how many layers are in
  // use. The presence flags of unused layers must therefore match too.
  for (int i = 0; i < TComProfileTierLevel::MAX_SUB_LAYERS; i++)
  {
    if (!SAME(getSubLayerProfilePresentFlag(i)) || !SAME(getSubLayerLevelPresentFlag(i)))
    {
      return false;
    }
    // An absent profile part leaves the entry untouched, an absent level its level.
    if (a.getSubLayerProfilePresentFlag(i))
    {
      // Works on copies because the level is about to be overwritten and the inputs are const.
      // With Level::NONE on both sides the level drops out of this test, so a differing level
      // cannot fail it when only the profile part is present.
      ProfileTierLevel pa = *a.getSubLayerPTL(i);
      ProfileTierLevel pb = *b.getSubLayerPTL(i);
      pa.setLevelIdc(Level::NONE);
      pb.setLevelIdc(Level::NONE);
      if (!(pa == pb))
      {
        return false;
      }
    }
    // The level is judged under its own flag, separately from the profile. Reading the flag from a
    // is enough, as the flags were found equal above.
    if (a.getSubLayerLevelPresentFlag(i) && !SAME(getSubLayerPTL(i)->getLevelIdc()))
    {
      return false;
    }
  }
  return true;
}

bool operator==(const TimingInfo& a, const TimingInfo& b)
{
  if (!SAME(getTimingInfoPresentFlag()))
  {
    return false;
  }
  // Two nested conditions apply. With both presence flags false, 1001/60000 and 1/25 still compare
  // equal; with them true, the tick count per POC step matters only if POC is proportional to
  // timing.
  return !a.getTimingInfoPresentFlag() ||
         (SAME(getNumUnitsInTick()) && SAME(getTimeScale()) && SAME(getPocProportionalToTimingFlag()) &&
          (!a.getPocProportionalToTimingFlag() || SAME(getNumTicksPocDiffOneMinus1())));
}

// Unlike the timing comparison, no flag hides a field here: sub-picture fields are compared even
// when the sub-picture flag is false in both objects.
bool operator==(const TComHRD& a, const TComHRD& b)
{
  if (!(SAME(getNalHrdParametersPresentFlag()) && SAME(getVclHrdParametersPresentFlag()) &&
        SAME(getSubPicCpbParamsPresentFlag()) && SAME(getTickDivisorMinus2()) &&
        SAME(getDuCpbRemovalDelayLengthMinus1()) && SAME(getSubPicCpbParamsInPicTimingSEIFlag()) &&
        SAME(getDpbOutputDelayDuLengthMinus1()) && SAME(getBitRateScale()) && SAME(getCpbSizeScale()) &&
        SAME(getDuCpbSizeScale()) && SAME(getInitialCpbRemovalDelayLengthMinus1()) &&
        SAME(getCpbRemovalDelayLengthMinus1()) && SAME(getDpbOutputDelayLengthMinus1())))
  {
    return false;
  }
  // Covers every layer the object can hold, not just those a VPS or SPS uses, so stale values in
  // an upper layer count as a difference.
  for (int t = 0; t < MAX_TLAYER; t++)
  {
    if (!(SAME(getFixedPicRateFlag(t)) && SAME(getFixedPicRateWithinCvsFlag(t)) && SAME(getPicDurationInTcMinus1(t)) &&
          SAME(getLowDelayHrdFlag(t)) && SAME(getCpbCntMinus1(t))))
    {
      return false;
    }
    // The bound is the table size, not cpbCntMinus1. With cpbCntMinus1 at 0 in both objects, a
    // difference in CPB 1 still makes them unequal.
    for (int j = 0; j < MAX_CPB_CNT; j++)
    {
      // k is the kind index, 0 for NAL and 1 for VCL, the two values the accessors accept.
      for (int k = 0; k < 2; k++)
      {
        if (!(SAME(getBitRateValueMinus1(t, j, k)) && SAME(getCpbSizeValueMinus1(t, j, k)) &&
              SAME(getDuCpbSizeValueMinus1(t, j, k)) && SAME(getDuBitRateValueMinus1(t, j, k)) &&
              SAME(getCbrFlag(t, j, k))))
        {
          return false;
        }
      }
    }
  }
  return true;
}

bool operator==(const TComVUI& a, const TComVUI& b)
{
  // Most presence flags do not gate their fields; the sample aspect ratio, for instance, is
  // compared even if its flag is off. The HRD is the exception: it counts only if both the HRD and
  // the timing flag are set. The timing flag is read from a before the timing objects are
  // compared, but a mismatch in it is still caught by that later term. The [0] after a getter
  // dereferences the returned pointer, as SAME can only append to the object name.
  return SAME(getAspectRatioInfoPresentFlag()) && SAME(getAspectRatioIdc()) && SAME(getSarWidth()) &&
         SAME(getSarHeight()) && SAME(getOverscanInfoPresentFlag()) && SAME(getOverscanAppropriateFlag()) &&
         SAME(getVideoSignalTypePresentFlag()) && SAME(getVideoFormat()) && SAME(getVideoFullRangeFlag()) &&
         SAME(getColourDescriptionPresentFlag()) && SAME(getColourPrimaries()) && SAME(getTransferCharacteristics()) &&
         SAME(getMatrixCoefficients()) && SAME(getChromaLocInfoPresentFlag()) &&
         SAME(getChromaSampleLocTypeTopField()) && SAME(getChromaSampleLocTypeBottomField()) &&
         SAME(getNeutralChromaIndicationFlag()) && SAME(getFieldSeqFlag()) && SAME(getFrameFieldInfoPresentFlag()) &&
         SAME(getDefaultDisplayWindow()) && SAME(getHrdParametersPresentFlag()) &&
         (!a.getHrdParametersPresentFlag() || !a.getTimingInfo()->getTimingInfoPresentFlag() ||
          SAME(getHrdParameters()[0])) &&
         SAME(getTimingInfo()[0]) && SAME(getBitstreamRestrictionFlag()) && SAME(getTilesFixedStructureFlag()) &&
         SAME(getMotionVectorsOverPicBoundariesFlag()) && SAME(getRestrictedRefPicListsFlag()) &&
         SAME(getMinSpatialSegmentationIdc()) && SAME(getMaxBytesPerPicDenom()) && SAME(getMaxBitsPerMinCuDenom()) &&
         SAME(getLog2MaxMvLengthHorizontal()) && SAME(getLog2MaxMvLengthVertical());
}

bool operator==(const TComScalingList& a, const TComScalingList& b)
{
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      // DC values take part from 16x16 upwards; for the smaller sizes they are ignored.
      if (!SAME(getScalingList(sizeId, listId)) ||
          (sizeId >= SCALING_LIST_16x16 && !SAME(getScalingListDC(sizeId, listId))))
      {
        return false;
      }
      // The 32x32 chroma lists are not coded: only their values count.
      const bool coded = sizeId != SCALING_LIST_32x32 || listId % 3 == 0;
      // At 32x32 lists 0 and 3 pass the listId % 3 test, while 1 and 2 skip this check. For a
      // coded list the reference matrix matters only when the prediction mode flag is false, that
      // is, when the list is predicted from another one instead of being sent explicitly.
      if (coded && (!SAME(getScalingListPredModeFlag(sizeId, listId)) ||
                    (!a.getScalingListPredModeFlag(sizeId, listId) && !SAME(getRefMatrixId(sizeId, listId)))))
      {
        return false;
      }
    }
  }
  return true;
}

bool operator==(const TComReferencePictureSet& a, const TComReferencePictureSet& b)
{
  // These counts bound the loops below, so they must be known equal before b is indexed with
  // limits taken from a.
  if (!(SAME(getNumberOfPictures()) && SAME(getNumberOfNegativePictures()) && SAME(getNumberOfPositivePictures()) &&
        SAME(getNumberOfLongtermPictures()) && SAME(getInterRPSPrediction())))
  {
    return false;
  }
  // How the set was coded matters, not just its result: two sets with the same pictures differ if
  // only one of them uses inter prediction, or if their prediction data differ.
  if (a.getInterRPSPrediction())
  {
    if (!(SAME(getDeltaRIdxMinus1()) && SAME(getDeltaRPS()) && SAME(getNumRefIdc())))
    {
      return false;
    }
    for (int j = 0; j < a.getNumRefIdc(); j++)
    {
      if (!SAME(getRefIdc(j)))
      {
        return false;
      }
    }
  }
  // Short-term pictures come first in the set and long-term ones follow, so this sum is the index
  // of the first long-term entry. With 2 negative, 1 positive and 4 pictures in total, only index
  // 3 gets the long-term checks.
  const int numShortTerm = a.getNumberOfNegativePictures() + a.getNumberOfPositivePictures();
  for (int i = 0; i < a.getNumberOfPictures(); i++)
  {
    if (!SAME(getDeltaPOC(i)) || !SAME(getUsed(i)))
    {
      return false;
    }
    // The MSB cycle is compared only if its presence flag is set; the flag itself is compared just
    // before, so a's value holds for both.
    if (i >= numShortTerm &&
        !(SAME(getPOC(i)) && SAME(getCheckLTMSBPresent(i)) && SAME(getPocLSBLT(i)) &&
          SAME(getDeltaPocMSBPresentFlag(i)) && (!a.getDeltaPocMSBPresentFlag(i) || SAME(getDeltaPocMSBCycleLT(i)))))
    {
      return false;
    }
  }
  return true;
}

bool operator==(const TComVPS& a, const TComVPS& b)
{
  // Layer, operation set and HRD counts are settled here first, because the loops below take their
  // limits from a and index b with them.
  if (!(SAME(getVPSId()) && SAME(getMaxTLayers()) && SAME(getTemporalNestingFlag()) && SAME(getPTL()[0]) &&
        SAME(getMaxNuhReservedZeroLayerId()) && SAME(getMaxOpSets()) && SAME(getTimingInfo()[0]) &&
        SAME(getNumHrdParameters())))
  {
    return false;
  }
  for (uint32_t t = 0; t < a.getMaxTLayers(); t++)
  {
    if (!(SAME(getMaxDecPicBuffering(t)) && SAME(getNumReorderPics(t)) && SAME(getMaxLatencyIncrease(t))))
    {
      return false;
    }
  }
  // Starts at 1, so operation set 0 is not compared: a difference confined to its layer flags
  // leaves the two VPSs equal. The inner loop includes its limit, since that is the highest layer
  // id and not a count; a value of 0 still checks layer 0.
  for (uint32_t s = 1; s < a.getMaxOpSets(); s++)
  {
    for (uint32_t l = 0; l <= a.getMaxNuhReservedZeroLayerId(); l++)
    {
      if (!SAME(getLayerIdIncludedFlag(s, l)))
      {
        return false;
      }
    }
  }
  // The HRD is compared in full for each entry, whatever its cprms flag says, so inherited common
  // parameters must be filled in alike on both sides.
  for (uint32_t i = 0; i < a.getNumHrdParameters(); i++)
  {
    if (!(SAME(getHrdOpSetIdx(i)) && SAME(getCprmsPresentFlag(i)) && SAME(getHrdParameters(i)[0])))
    {
      return false;
    }
  }
  return true;
}

bool operator==(const TComSPS& a, const TComSPS& b)
{
  // The maximum number of temporal layers is part of this group, as it limits the loop over the
  // buffering values further down.
  if (!(SAME(getSPSId()) && SAME(getVPSId()) && SAME(getMaxTLayers()) && SAME(getTemporalIdNestingFlag()) &&
        SAME(getChromaFormatIdc()) && SAME(getPicWidthInLumaSamples()) && SAME(getPicHeightInLumaSamples()) &&
        SAME(getConformanceWindow()) && SAME(getCTUSize()) && SAME(getMinQTLumaISlice()) &&
        SAME(getMinQTChromaISlice()) && SAME(getMinQTNonISlice()) && SAME(getMaxBTDepth()) &&
        SAME(getMaxBTDepthISliceL()) && SAME(getMaxBTDepthISliceC()) && SAME(getMaxTotalCUDepth()) &&
        SAME(getQuadtreeTULog2MaxSize()) && SAME(getQuadtreeTULog2MinSize()) && SAME(getQuadtreeTUMaxDepthInter()) &&
        SAME(getQuadtreeTUMaxDepthIntra())))
  {
    return false;
  }
  for (int ch = 0; ch < MAX_NUM_CHANNEL_TYPE; ch++)
  {
    const ChannelType type = ChannelType(ch);
    // PCM bit depths are skipped when a has PCM off. The PCM switch is compared only after this
    // loop, which still catches an SPS pair where one has it on and the other off.
    if (!(SAME(getBitDepth(type)) && SAME(getQpBDOffset(type)) && (!a.getUsePCM() || SAME(getPCMBitDepth(type)))))
    {
      return false;
    }
  }
  // Apart from the PCM details, these fields are compared unconditionally. The presence flags and
  // the long-term count among them are relied on by the later steps, so they have to stay ahead of
  // those.
  if (!(SAME(getUsePCM()) &&
        (!a.getUsePCM() || (SAME(getPCMLog2MaxSize()) && SAME(getPCMLog2MinSize()) && SAME(getPCMFilterDisableFlag()))) &&
        SAME(getUseAMP()) && SAME(getUseSAO()) && SAME(getUseCNNLoopFilter()) && SAME(getScalingListFlag()) &&
        SAME(getScalingListPresentFlag()) && SAME(getUseStrongIntraSmoothing()) && SAME(getTMVPFlagsPresent()) &&
        SAME(getVuiParametersPresentFlag()) && SAME(getBitsForPOC()) && SAME(getLongTermRefsPresent()) &&
        SAME(getNumLongTermRefPicSPS()) && SAME(getUseBBR()) && SAME(getPTL()[0])))
  {
    return false;
  }
  for (uint32_t t = 0; t < a.getMaxTLayers(); t++)
  {
    if (!(SAME(getMaxDecPicBuffering(t)) && SAME(getNumReorderPics(t)) && SAME(getMaxLatencyIncreasePlus1(t))))
    {
      return false;
    }
  }
  // Must precede the loop: equal list lengths make each index valid for both lists. Order matters
  // as well, since sets are compared position by position.
  if (!SAME(getRPSList()->getNumberOfReferencePictureSets()))
  {
    return false;
  }
  for (int i = 0; i < a.getRPSList()->getNumberOfReferencePictureSets(); i++)
  {
    if (!SAME(getRPSList()->getReferencePictureSet(i)[0]))
    {
      return false;
    }
  }
  for (uint32_t k = 0; k < a.getNumLongTermRefPicSPS(); k++)
  {
    if (!(SAME(getLtRefPicPocLsbSps(k)) && SAME(getUsedByCurrPicLtSPSFlag(k))))
    {
      return false;
    }
  }
  // The lists count only if the SPS carries them; differing contents behind a cleared presence
  // flag are ignored.
  if (a.getScalingListPresentFlag() && !SAME(getScalingList()))
  {
    return false;
  }
  // The VUI is likewise ignored when absent, even if the two objects hold different values.
  if (a.getVuiParametersPresentFlag() && !SAME(getVuiParameters()[0]))
  {
    return false;
  }
  // The FRUC mode is reduced to on or off, so modes 1 and 2 compare equal while 0 and 1 do not.
  // The refinement settings matter only when it is on.
  const bool fruc = a.getUseFRUCMgrMode() != 0;
  // The intra and inter EMT and KLT settings are also compared as zero against non-zero; a direct
  // comparison would report differences between non-zero values that this function treats as the
  // same. The OBMC block size counts only when OBMC is enabled.
  return SAME(getTransformSkipRotationEnabledFlag()) && SAME(getTransformSkipContextEnabledFlag()) &&
         SAME(getRdpcmEnabledFlag(false)) && SAME(getRdpcmEnabledFlag(true)) &&
         SAME(getExtendedPrecisionProcessingFlag()) && SAME(getIntraSmoothingDisabledFlag()) &&
         SAME(getHighPrecisionOffsetsEnabledFlag()) && SAME(getPersistentRiceAdaptationEnabledFlag()) &&
         SAME(getCabacBypassAlignmentEnabledFlag()) && SAME(getUseATMVP()) && SAME(getSubPUTLog2Size()) &&
         SAME(getUseOBMC()) && (!a.getUseOBMC() || SAME(getOBMCBlkSize())) && SAME(getIMV()) &&
         (a.getUseFRUCMgrMode() != 0) == (b.getUseFRUCMgrMode() != 0) &&
         (!fruc || (SAME(getFRUCRefineFilter()) && SAME(getFRUCRefineRange()) && SAME(getFRUCSmallBlkRefineDepth()))) &&
         SAME(getIlluCompEnable()) && SAME(getUseALF()) && (a.getUseIntraEMT() != 0) == (b.getUseIntraEMT() != 0) &&
         (a.getUseInterEMT() != 0) == (b.getUseInterEMT() != 0) &&
         (a.getUseIntraKLT() != 0) == (b.getUseIntraKLT() != 0) &&
         (a.getUseInterKLT() != 0) == (b.getUseInterKLT() != 0) && SAME(getUseIntra4TapFilter()) &&
         SAME(getUseIntraBoundaryFilter()) && SAME(getUseLMChroma()) && SAME(getUseBIO()) && SAME(getUseDMVR()) &&
         SAME(getUseNSST()) && SAME(getUseAffine()) && SAME(getUseMRGComplex()) && SAME(getUseBilateralFilter()) &&
         SAME(getUseBarcInter()) && SAME(getUseBarcIntraChroma()) && SAME(getUseBarcIntraLuma()) &&
         SAME(getUseFrameBasedFRUC()) && SAME(getUseRRCNS());
}

bool operator==(const TComPPS& a, const TComPPS& b)
{
  // Holds the switches that the conditional checks below read from a alone. Moving a field such as
  // the tiles or deblocking control flag out of this group would let one-sided settings pass
  // unnoticed.
  if (!(SAME(getPPSId()) && SAME(getSPSId()) && SAME(getDependentSliceSegmentsEnabledFlag()) &&
        SAME(getOutputFlagPresentFlag()) && SAME(getNumExtraSliceHeaderBits()) &&
        SAME(getSignDataHidingEnabledFlag()) && SAME(getCabacInitPresentFlag()) &&
        SAME(getNumRefIdxL0DefaultActive()) && SAME(getNumRefIdxL1DefaultActive()) && SAME(getPicInitQPMinus26()) &&
        SAME(getConstrainedIntraPred()) && SAME(getUseTransformSkip()) && SAME(getUseDQP()) &&
        SAME(getMaxCuDQPDepth()) && SAME(getQpOffset(COMPONENT_Cb)) && SAME(getQpOffset(COMPONENT_Cr)) &&
        SAME(getSliceChromaQpFlag()) && SAME(getUseWP()) && SAME(getWPBiPred()) &&
        SAME(getTransquantBypassEnabledFlag()) && SAME(getTilesEnabledFlag()) &&
        SAME(getEntropyCodingSyncEnabledFlag()) && SAME(getLoopFilterAcrossSlicesEnabledFlag()) &&
        SAME(getDeblockingFilterControlPresentFlag()) && SAME(getScalingListPresentFlag()) &&
        SAME(getListsModificationPresentFlag()) && SAME(getLog2ParallelMergeLevelMinus2()) &&
        SAME(getSliceHeaderExtensionPresentFlag()) && SAME(getUseClipQuant()) &&
        SAME(getCrossComponentPredictionEnabledFlag()) && SAME(getChromaQpOffsetListLen()) &&
        SAME(getDiffCuChromaQpOffsetDepth()) && SAME(getLog2SaoOffsetScale(CHANNEL_TYPE_LUMA)) &&
        SAME(getLog2SaoOffsetScale(CHANNEL_TYPE_CHROMA))))
  {
    return false;
  }
  // The size limit has no effect without transform skip, so a difference in it is then ignored.
  if (a.getUseTransformSkip() && !SAME(getLog2MaxTransformSkipBlockSize()))
  {
    return false;
  }
  if (a.getTilesEnabledFlag())
  {
    if (!(SAME(getNumTileColumnsMinus1()) && SAME(getNumTileRowsMinus1()) && SAME(getTileUniformSpacingFlag())))
    {
      return false;
    }
    // With uniform spacing the sizes follow from the tile counts, so explicit sizes are compared
    // only without it.
    if (!a.getTileUniformSpacingFlag())
    {
      // The last column is left out because its width is whatever remains of the picture. With
      // NumTileColumnsMinus1 at 2 there are three columns, and only columns 0 and 1 are compared;
      // the rows below work the same way.
      for (int i = 0; i < a.getNumTileColumnsMinus1(); i++)
      {
        if (!SAME(getTileColumnWidth(uint32_t(i))))
        {
          return false;
        }
      }
      for (int i = 0; i < a.getNumTileRowsMinus1(); i++)
      {
        if (!SAME(getTileRowHeight(uint32_t(i))))
        {
          return false;
        }
      }
    }
    // A single tile has no inner tile boundary, so the flag is compared only when there are at
    // least two columns or two rows.
    if ((a.getNumTileColumnsMinus1() > 0 || a.getNumTileRowsMinus1() > 0) &&
        !SAME(getLoopFilterAcrossTilesEnabledFlag()))
    {
      return false;
    }
  }
  // Two levels of gating: nothing here counts without the control flag, and the beta and tC
  // offsets count only if the filter is not disabled.
  if (a.getDeblockingFilterControlPresentFlag() &&
      !(SAME(getDeblockingFilterOverrideEnabledFlag()) && SAME(getPPSDeblockingFilterDisabledFlag()) &&
        (a.getPPSDeblockingFilterDisabledFlag() ||
         (SAME(getDeblockingFilterBetaOffsetDiv2()) && SAME(getDeblockingFilterTcOffsetDiv2())))))
  {
    return false;
  }
  // Entries are numbered from 1 and the limit is inclusive, so a length of 0 compares none and
  // entry 0 is never looked at.
  for (int idx = 1; idx <= a.getChromaQpOffsetListLen(); idx++)
  {
    if (!(SAME(getChromaQpOffsetListEntry(idx).CbOffset) && SAME(getChromaQpOffsetListEntry(idx).CrOffset)))
    {
      return false;
    }
  }
  // Reached only when everything else matched; without coded lists the PPSs are equal at this
  // point.
  return !a.getScalingListPresentFlag() || SAME(getScalingList());
}

bool operator==(const TComRefPicListModification& a, const TComRefPicListModification& b)
{
  // Compares every index slot, even if the modification flags are off or fewer references are
  // active, so unused slots must hold the same values.
  for (uint32_t i = 0; i < uint32_t(REF_PIC_LIST_NUM_IDX); i++)
  {
    if (!SAME(getRefPicSetIdxL0(i)) || !SAME(getRefPicSetIdxL1(i)))
    {
      return false;
    }
  }
  return SAME(getRefPicListModificationFlagL0()) && SAME(getRefPicListModificationFlagL1());
}

bool operator==(const ClipParam& a, const ClipParam& b)
{
  // The two flags do not gate the other values: inactive objects that differ only in Y[0] are
  // unequal.
  return a.isActive == b.isActive && a.isChromaActive == b.isChromaActive && a.Y[0] == b.Y[0] && a.Y[1] == b.Y[1] &&
         a.U[0] == b.U[0] && a.U[1] == b.U[1] && a.V[0] == b.V[0] && a.V[1] == b.V[1];
}

bool sameSliceHeader(const TComSlice& a, const TComSlice& b)
{
  // Slice type, reference counts, TMVP flag and substream count are established here as equal and
  // steer the checks that follow. Deblocking offsets are left out when the filter is disabled for
  // the slice.
  if (!(SAME(getPPSId()) && SAME(getPicOutputFlag()) && SAME(getPOC()) && SAME(getNoOutputPriorPicsFlag()) &&
        SAME(getDependentSliceSegmentFlag()) && SAME(getSliceType()) && SAME(getSliceQp()) &&
        SAME(getSliceChromaQpDelta(COMPONENT_Cb)) && SAME(getSliceChromaQpDelta(COMPONENT_Cr)) &&
        SAME(getUseChromaQpAdj()) && SAME(getSaoEnabledFlag(CHANNEL_TYPE_LUMA)) &&
        SAME(getSaoEnabledFlag(CHANNEL_TYPE_CHROMA)) && SAME(getDeblockingFilterOverrideFlag()) &&
        SAME(getDeblockingFilterDisable()) &&
        (a.getDeblockingFilterDisable() ||
         (SAME(getDeblockingFilterBetaOffsetDiv2()) && SAME(getDeblockingFilterTcOffsetDiv2()))) &&
        SAME(getLFCrossSliceBoundaryFlag()) && SAME(getMaxBTSize()) && SAME(getEnableTMVPFlag()) && SAME(getMvdL1ZeroFlag()) && SAME(getCabacInitFlag()) &&
        SAME(getApplyIC()) && SAME(getNumRefIdx(REF_PIC_LIST_0)) && SAME(getNumRefIdx(REF_PIC_LIST_1)) &&
        SAME(getRefPicListModification()[0]) &&
        SAME(getSliceSegmentCurStartCtuTsAddr()) && SAME(getNumberOfSubstreamSizes())))
  {
    return false;
  }
  // Merge candidates matter only for P and B slices; an intra slice may hold any leftover number.
  if (!a.isIntra() && !SAME(getMaxNumMergeCand()))
  {
    return false;
  }
  // The condition uses only a's SPS, and a slice without one skips the background QP check instead
  // of dereferencing null.
  if (!a.isIntra() && a.getSPS() != nullptr && a.getSPS()->getUseBBR() && !SAME(getSliceBgQp()))
  {
    return false;
  }
  // The collocated picture is coded only with TMVP, its list only in B slices.
  if (a.getEnableTMVPFlag() && !a.isIntra() &&
      (!SAME(getColRefIdx()) || (a.isInterB() && !SAME(getColFromL0Flag()))))
  {
    return false;
  }
  // Two null sets are equal and one null set is a difference. The first test has to come first,
  // since it ensures that b's pointer is valid whenever a's is dereferenced. Sets are compared by
  // content, so separate copies may match.
  if ((a.getRPS() == nullptr) != (b.getRPS() == nullptr) || (a.getRPS() != nullptr && !(*a.getRPS() == *b.getRPS())))
  {
    return false;
  }
  for (uint32_t i = 0; i < a.getNumberOfSubstreamSizes(); i++)
  {
    if (!SAME(getSubstreamSize(i)))
    {
      return false;
    }
  }
  // The weights are coded when the PPS enables weighted prediction for the slice type.
  const bool weighted = a.getPPS() != nullptr && ((a.isInterP() && a.getPPS()->getUseWP()) ||
                                                  (a.isInterB() && a.getPPS()->getWPBiPred()));
  // Because weighted is part of the loop condition, no weights are read when it is false, which
  // includes the case of a having no PPS. A P slice depends on getUseWP() and a B slice on
  // getWPBiPred(), so one switch alone does not cover both types.
  for (int l = 0; weighted && l < NUM_REF_PIC_LIST_01; l++)
  {
    // Covers active references only; weights stored beyond the reference count are ignored.
    for (int r = 0; r < a.getNumRefIdx(RefPicList(l)); r++)
    {
      for (int c = 0; c < MAX_NUM_COMPONENT; c++)
      {
        const WeightedPredictionParams& wa = a.getWeightParams(RefPicList(l), r)[c];
        const WeightedPredictionParams& wb = b.getWeightParams(RefPicList(l), r)[c];
        // The denominator is compared even for entries without weights, whereas weight and offset
        // count only if the presence flag is set. Values left in an unflagged entry, such as
        // derived defaults, therefore cause no mismatch.
        if (wa.bPresentFlag != wb.bPresentFlag || wa.uiLog2WeightDenom != wb.uiLog2WeightDenom ||
            (wa.bPresentFlag && (wa.iWeight != wb.iWeight || wa.iOffset != wb.iOffset)))
        {
          return false;
        }
      }
    }
  }
  return true;
}
