/*
 * Turns the VPS, SPS and PPS objects into bits, each as one run of fixed-length codes, Exp-Golomb
 * codes and single flags. The three public methods walk their object in syntax order and call
 * shared helpers for profile and level, timing, windows, HRD, VUI and scaling lists. A helper
 * writes at the current bit position and never aligns, so the order of the calls is itself the
 * format; only the public methods add the stop bit and alignment at the end. All output goes to
 * the bitstream set on the writer, which must be in place before the first call. The objects are
 * only read, and a few preconditions are held by asserts.
 */
#include "TEncCavlc.h"

#include "TLibCommon/TComHlsSyntax.h"
#include "TLibCommon/TComRom.h"

TEncCavlc::~TEncCavlc()
{
  m_alfCtrl = 0;
  m_alfCtrlDepth = 0;
}

// ---- profile, tier and level ----

void TEncCavlc::codeProfileTier(const ProfileTierLevel* ptl)
{
  // Writes the profile part shared by the general entry and the sub-layer entries. The level is
  // not included: codePTL adds it, because a level can be present without a profile.
  code(uint32_t(ptl->getProfileSpace()), 2);
  flag(ptl->getTierFlag() == Level::HIGH);
  code(uint32_t(ptl->getProfileIdc()), 5);
  for (int j = 0; j < ProfileTierLevel::NUM_PROFILE_COMPATIBILITY_FLAGS; j++)
  {
    flag(ptl->getProfileCompatibilityFlag(j));
  }
  flag(ptl->getProgressiveSourceFlag());
  flag(ptl->getInterlacedSourceFlag());
  flag(ptl->getNonPackedConstraintFlag());
  flag(ptl->getFrameOnlyConstraintFlag());
  if (ptl->getProfileIdc() == Profile::MAINREXT || ptl->getProfileIdc() == Profile::HIGHTHROUGHPUTREXT)
  {
    // The limits go out as nested flags, from loosest to tightest. A bit depth limit of 10 gives
    // 1, 1, 0 and a limit of 8 gives 1, 1, 1. The chroma flags work the same way: 4:2:0 is below
    // 4:4:4 and below 4:2:2 but is not 4:0:0, so it gives 1, 1, 0.
    const uint32_t bitDepthConstraint = ptl->getBitDepthConstraint();
    flag(bitDepthConstraint <= 12);
    flag(bitDepthConstraint <= 10);
    flag(bitDepthConstraint <= 8);
    const ChromaFormat chromaConstraint = ptl->getChromaFormatConstraint();
    flag(chromaConstraint < CHROMA_444);
    flag(chromaConstraint < CHROMA_422);
    flag(chromaConstraint == CHROMA_400);
    flag(ptl->getIntraConstraintFlag());
    flag(ptl->getOnePictureOnlyConstraintFlag());
    flag(ptl->getLowerBitRateConstraintFlag());
    // Zero bits fill this branch up to the size of the other one: 9 flags plus 16 + 16 + 2 bits
    // make 43, and the else branch writes 16 + 16 + 11 = 43. The level that follows therefore sits
    // at the same distance for every profile, so a flag added to one branch must take its bit from
    // the zeros.
    code(0, 16);
    code(0, 16);
    code(0, 2);
  }
  else
  {
    code(0, 16);
    code(0, 16);
    code(0, 11);
  }
  flag(false);  // general_inbld_flag or reserved
}

// Writes the general profile and level, then the presence flags of all lower sub-layers, and only
// then their contents. The general entry stands for the highest sub-layer, which is why the loops
// stop before maxNumSubLayersMinus1.
void TEncCavlc::codePTL(const TComProfileTierLevel* ptl, bool profilePresent, int maxNumSubLayersMinus1)
{
  if (profilePresent)
  {
    codeProfileTier(ptl->getGeneralPTL());
  }
  code(uint32_t(ptl->getGeneralPTL()->getLevelIdc()), 8);
  // Both presence flags are sent for every sub-layer before any payload. The last loop tests the
  // same getters again, so they must give the same answers in both places.
  for (int i = 0; i < maxNumSubLayersMinus1; i++)
  {
    flag(ptl->getSubLayerProfilePresentFlag(i));
    flag(ptl->getSubLayerLevelPresentFlag(i));
  }
  // Pads the flag pairs to eight whenever there is at least one. With maxNumSubLayersMinus1 = 2,
  // two real pairs and six zero pairs make 16 bits; with 0, neither flags nor padding are written.
  if (maxNumSubLayersMinus1 > 0)
  {
    for (int i = maxNumSubLayersMinus1; i < 8; i++)
    {
      code(0, 2);
    }
  }
  for (int i = 0; i < maxNumSubLayersMinus1; i++)
  {
    if (ptl->getSubLayerProfilePresentFlag(i))
    {
      codeProfileTier(ptl->getSubLayerPTL(i));
    }
    if (ptl->getSubLayerLevelPresentFlag(i))
    {
      code(uint32_t(ptl->getSubLayerPTL(i)->getLevelIdc()), 8);
    }
  }
}

// ---- pieces shared by the parameter sets ----

void TEncCavlc::codeTimingInfo(const TimingInfo* timing)
{
  // The presence flag is sent even when there is no timing. Callers test the same flag afterwards
  // to decide whether HRD syntax follows.
  flag(timing->getTimingInfoPresentFlag());
  if (timing->getTimingInfoPresentFlag())
  {
    code(timing->getNumUnitsInTick(), 32);
    code(timing->getTimeScale(), 32);
    flag(timing->getPocProportionalToTimingFlag());
    if (timing->getPocProportionalToTimingFlag())
    {
      uvlc(uint32_t(timing->getNumTicksPocDiffOneMinus1()));
    }
  }
}

// Writes the four offsets of a conformance or display window, or a single 0 bit when the window is
// disabled.
void TEncCavlc::codeWindow(const Window& window, ChromaFormat format)
{
  flag(window.getWindowEnabledFlag());
  if (window.getWindowEnabledFlag())
  {
    // The stored offsets are divided by a unit that depends on the chroma format. With a unit of
    // 2, an offset of 8 is coded as 4. The division drops any remainder, so offsets must be
    // multiples of the unit to survive the round trip.
    const int unitX = hls::windowUnitX(format);
    const int unitY = hls::windowUnitY(format);
    uvlc(uint32_t(window.getWindowLeftOffset() / unitX));
    uvlc(uint32_t(window.getWindowRightOffset() / unitX));
    uvlc(uint32_t(window.getWindowTopOffset() / unitY));
    uvlc(uint32_t(window.getWindowBottomOffset() / unitY));
  }
}

// Serves both the VPS and the SPS, whose getters differ, by fetching each sub-layer's numbers
// through the values callback. The callback is asked for indices 0 to numSubLayers - 1 in order.
void TEncCavlc::codeSubLayerOrdering(uint32_t numSubLayers, const std::function<SubLayerOrdering(uint32_t)>& values)
{
  // A set flag announces one triple for every sub-layer, which is what the loop below writes.
  flag(true);  // sub_layer_ordering_info_present_flag
  for (uint32_t i = 0; i < numSubLayers; i++)
  {
    const SubLayerOrdering v = values(i);
    // Coded minus one in unsigned arithmetic, so the buffer size must be at least 1; a 0 would
    // wrap to the largest 32-bit value. The latency value is written unchanged, and any offset in
    // it is up to the callback.
    uvlc(v.maxDecPicBuffering - 1);
    uvlc(v.numReorderPics);
    uvlc(v.maxLatency);
  }
}

// Writes either a single 0 bit or nine bits: present, range extension, then seven zeros. After
// passing true, the caller must write the range extension fields directly behind.
void TEncCavlc::codeExtensionFlags(bool rangeExtension)
{
  flag(rangeExtension);  // extension present
  if (rangeExtension)
  {
    flag(true);  // range extension
    for (int i = 1; i < 8; i++)
    {
      flag(false);
    }
  }
}

// ---- HRD and VUI ----

void TEncCavlc::codeHrdParameters(const TComHRD* hrd, bool commonInfPresent, uint32_t maxNumSubLayersMinus1)
{
  // Both flags matter beyond the common part: they also select which of the two CPB lists are
  // written for each sub-layer.
  const bool anyPresent = hrd->getNalHrdParametersPresentFlag() || hrd->getVclHrdParametersPresentFlag();
  // Without the common part, the NAL, VCL and sub-picture flags of hrd are not written but still
  // steer the loops below. They must then equal the values the reader already holds from an
  // earlier structure.
  if (commonInfPresent)
  {
    flag(hrd->getNalHrdParametersPresentFlag());
    flag(hrd->getVclHrdParametersPresentFlag());
    if (anyPresent)
    {
      flag(hrd->getSubPicCpbParamsPresentFlag());
      if (hrd->getSubPicCpbParamsPresentFlag())
      {
        code(hrd->getTickDivisorMinus2(), 8);
        code(hrd->getDuCpbRemovalDelayLengthMinus1(), 5);
        flag(hrd->getSubPicCpbParamsInPicTimingSEIFlag());
        code(hrd->getDpbOutputDelayDuLengthMinus1(), 5);
      }
      code(hrd->getBitRateScale(), 4);
      code(hrd->getCpbSizeScale(), 4);
      if (hrd->getSubPicCpbParamsPresentFlag())
      {
        code(hrd->getDuCpbSizeScale(), 4);
      }
      code(hrd->getInitialCpbRemovalDelayLengthMinus1(), 5);
      code(hrd->getCpbRemovalDelayLengthMinus1(), 5);
      code(hrd->getDpbOutputDelayLengthMinus1(), 5);
    }
  }
  // The bound is inclusive because the argument is a count minus one: 0 still writes one
  // sub-layer.
  for (int i = 0; i <= int(maxNumSubLayersMinus1); i++)
  {
    flag(hrd->getFixedPicRateFlag(i));
    // The second flag is sent only when the first is clear. Either one being set leads to a
    // picture duration; with both clear, the low-delay flag takes its place.
    if (!hrd->getFixedPicRateFlag(i))
    {
      flag(hrd->getFixedPicRateWithinCvsFlag(i));
    }
    if (hrd->getFixedPicRateFlag(i) || hrd->getFixedPicRateWithinCvsFlag(i))
    {
      uvlc(hrd->getPicDurationInTcMinus1(i));
    }
    else
    {
      flag(hrd->getLowDelayHrdFlag(i));
    }
    if (!hrd->getLowDelayHrdFlag(i))
    {
      uvlc(hrd->getCpbCntMinus1(i));
    }
    // Pass 0 writes the NAL parameters and pass 1 the VCL parameters, each with getCpbCntMinus1(i)
    // + 1 entries. An absent type is skipped without leaving a bit.
    for (int nalOrVcl = 0; nalOrVcl < 2; nalOrVcl++)
    {
      const bool present = nalOrVcl == 0 ? hrd->getNalHrdParametersPresentFlag() : hrd->getVclHrdParametersPresentFlag();
      if (!present)
      {
        continue;
      }
      for (int j = 0; j <= int(hrd->getCpbCntMinus1(i)); j++)
      {
        uvlc(hrd->getBitRateValueMinus1(i, j, nalOrVcl));
        uvlc(hrd->getCpbSizeValueMinus1(i, j, nalOrVcl));
        if (hrd->getSubPicCpbParamsPresentFlag())
        {
          uvlc(hrd->getDuCpbSizeValueMinus1(i, j, nalOrVcl));
          uvlc(hrd->getDuBitRateValueMinus1(i, j, nalOrVcl));
        }
        flag(hrd->getCbrFlag(i, j, nalOrVcl));
      }
    }
  }
}

// Writes the VUI as a chain of presence flags, each followed by its fields only when set. The SPS
// is needed for two things the VUI does not hold: the chroma format that scales the display window
// and the number of temporal sub-layers for the HRD.
void TEncCavlc::codeVUI(const TComVUI* vui, const TComSPS* sps)
{
  flag(vui->getAspectRatioInfoPresentFlag());
  if (vui->getAspectRatioInfoPresentFlag())
  {
    code(uint32_t(vui->getAspectRatioIdc()), 8);
    // Only the value 255 carries an explicit sample aspect ratio; for any other value the index
    // alone is sent.
    if (vui->getAspectRatioIdc() == 255)
    {
      code(uint32_t(vui->getSarWidth()), 16);
      code(uint32_t(vui->getSarHeight()), 16);
    }
  }
  flag(vui->getOverscanInfoPresentFlag());
  if (vui->getOverscanInfoPresentFlag())
  {
    flag(vui->getOverscanAppropriateFlag());
  }
  flag(vui->getVideoSignalTypePresentFlag());
  if (vui->getVideoSignalTypePresentFlag())
  {
    code(uint32_t(vui->getVideoFormat()), 3);
    flag(vui->getVideoFullRangeFlag());
    flag(vui->getColourDescriptionPresentFlag());
    if (vui->getColourDescriptionPresentFlag())
    {
      code(uint32_t(vui->getColourPrimaries()), 8);
      code(uint32_t(vui->getTransferCharacteristics()), 8);
      code(uint32_t(vui->getMatrixCoefficients()), 8);
    }
  }
  flag(vui->getChromaLocInfoPresentFlag());
  if (vui->getChromaLocInfoPresentFlag())
  {
    uvlc(uint32_t(vui->getChromaSampleLocTypeTopField()));
    uvlc(uint32_t(vui->getChromaSampleLocTypeBottomField()));
  }
  flag(vui->getNeutralChromaIndicationFlag());
  flag(vui->getFieldSeqFlag());
  flag(vui->getFrameFieldInfoPresentFlag());

  codeWindow(vui->getDefaultDisplayWindow(), sps->getChromaFormatIdc());

  const TimingInfo* timing = vui->getTimingInfo();
  codeTimingInfo(timing);
  // The HRD flag exists only inside the timing branch, so HRD parameters set without timing info
  // are not written. The common part is always requested here, since the VUI has just this one HRD
  // structure.
  if (timing->getTimingInfoPresentFlag())
  {
    flag(vui->getHrdParametersPresentFlag());
    if (vui->getHrdParametersPresentFlag())
    {
      codeHrdParameters(vui->getHrdParameters(), true, sps->getMaxTLayers() - 1);
    }
  }

  flag(vui->getBitstreamRestrictionFlag());
  if (vui->getBitstreamRestrictionFlag())
  {
    flag(vui->getTilesFixedStructureFlag());
    flag(vui->getMotionVectorsOverPicBoundariesFlag());
    flag(vui->getRestrictedRefPicListsFlag());
    uvlc(uint32_t(vui->getMinSpatialSegmentationIdc()));
    uvlc(uint32_t(vui->getMaxBytesPerPicDenom()));
    uvlc(uint32_t(vui->getMaxBitsPerMinCuDenom()));
    uvlc(uint32_t(vui->getLog2MaxMvLengthHorizontal()));
    uvlc(uint32_t(vui->getLog2MaxMvLengthVertical()));
  }
}

// ---- scaling lists ----

void TEncCavlc::codeScalingMatrix(const TComScalingList& scalingList, uint32_t sizeId, uint32_t listId)
{
  // Codes one matrix as differences between neighbours along the diagonal scan. Only
  // getStoredCount entries are sent, and src is indexed through the scan, so the table must match
  // the side length of the stored matrix.
  const uint32_t log2Side = TComScalingList::getCodingScanLog2Side(sizeId);
  const uint32_t* scan = ScanOrderTables[SCAN_UNGROUPED][SCAN_DIAG][log2Side][log2Side];
  const uint32_t count = TComScalingList::getStoredCount(sizeId);
  const int* src = scalingList.getScalingListAddress(sizeId, listId);
  int nextCoef = hls::SCALING_LIST_START_VALUE;
  // From 16x16 upwards the DC value is kept apart from the matrix. It is sent first, less 8, and
  // then replaces the fixed start value as the predictor of the first coefficient.
  if (sizeId >= SCALING_LIST_16x16)
  {
    svlc(scalingList.getScalingListDC(sizeId, listId) - 8);
    nextCoef = scalingList.getScalingListDC(sizeId, listId);
  }
  for (uint32_t i = 0; i < count; i++)
  {
    // Differences are wrapped modulo 256 into -128 to 127. Going from 10 to 250 gives 240, sent as
    // -16; going from 250 to 10 gives -240, sent as 16. A reader recovers the coefficient by
    // adding modulo 256. The predictor is the real coefficient, not the wrapped difference.
    int data = src[scan[i]] - nextCoef;
    nextCoef = src[scan[i]];
    if (data > 127)
    {
      data -= 256;
    }
    if (data < -128)
    {
      data += 256;
    }
    svlc(data);
  }
}

// Visits every size and list and sends each either as its own matrix or as a reference to a list
// of the same size.
void TEncCavlc::codeScalingList(const TComScalingList& scalingList)
{
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    // At 32x32 only every third list is coded, so the ids run 0, 3 and so on.
    const uint32_t step = sizeId == SCALING_LIST_32x32 ? 3 : 1;
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId += step)
    {
      const bool explicitlyCoded = scalingList.getScalingListPredModeFlag(sizeId, listId);
      flag(explicitlyCoded);
      if (!explicitlyCoded)
      {
        // The reference goes out as a backward distance in coded lists. At 32x32, list 3 referring
        // to list 0 gives 3 / 3 = 1; at smaller sizes, list 4 referring to list 2 gives 2. A later
        // list cannot be referenced, as the unsigned distance would wrap, and a list naming itself
        // gives 0.
        const uint32_t refListId = scalingList.getRefMatrixId(sizeId, listId);
        assert(refListId <= listId);
        uvlc((listId - refListId) / step);
      }
      else
      {
        codeScalingMatrix(scalingList, sizeId, listId);
      }
    }
  }
}

// ---- parameter sets ----

void TEncCavlc::codeVpsSyntax(const TComVPS* pcVPS)
{
  // A stream with a single temporal layer has to carry the nesting flag set.
  assert(pcVPS->getMaxTLayers() > 1 || pcVPS->getTemporalNestingFlag());
  code(uint32_t(pcVPS->getVPSId()), 4);
  flag(true);  // vps_base_layer_internal_flag
  flag(true);  // vps_base_layer_available_flag
  code(0, 6);  // vps_max_layers_minus1
  // Three bits for the count minus one limit the number of temporal layers to the range 1 to 8.
  code(pcVPS->getMaxTLayers() - 1, 3);
  flag(pcVPS->getTemporalNestingFlag());
  code(0xffff, 16);
  codePTL(pcVPS->getPTL(), true, int(pcVPS->getMaxTLayers()) - 1);
  codeSubLayerOrdering(pcVPS->getMaxTLayers(), [pcVPS](uint32_t i) {
    return SubLayerOrdering{ pcVPS->getMaxDecPicBuffering(i), pcVPS->getNumReorderPics(i), pcVPS->getMaxLatencyIncrease(i) };
  });
  assert(pcVPS->getNumHrdParameters() <= MAX_VPS_NUM_HRD_PARAMETERS);
  assert(pcVPS->getMaxNuhReservedZeroLayerId() < MAX_VPS_NUH_RESERVED_ZERO_LAYER_ID_PLUS1);
  code(pcVPS->getMaxNuhReservedZeroLayerId(), 6);
  assert(pcVPS->getMaxOpSets() >= 1);
  uvlc(pcVPS->getMaxOpSets() - 1);
  // Starts at 1 because the layer flags of operation set 0 are not sent. For each other set there
  // is one flag per layer id up to and including the maximum written above.
  for (uint32_t opsIdx = 1; opsIdx < pcVPS->getMaxOpSets(); opsIdx++)
  {
    for (uint32_t layerId = 0; layerId <= pcVPS->getMaxNuhReservedZeroLayerId(); layerId++)
    {
      flag(pcVPS->getLayerIdIncludedFlag(opsIdx, layerId));
    }
  }
  codeTimingInfo(pcVPS->getTimingInfo());
  if (pcVPS->getTimingInfo()->getTimingInfoPresentFlag())
  {
    uvlc(pcVPS->getNumHrdParameters());
    for (uint32_t i = 0; i < pcVPS->getNumHrdParameters(); i++)
    {
      uvlc(pcVPS->getHrdOpSetIdx(i));
      // Entry 0 has no common-part flag in the bitstream, yet its stored flag still decides below
      // whether the common part is written. It must be true there, since the first HRD structure
      // has no earlier one to take the values from.
      if (i > 0)
      {
        flag(pcVPS->getCprmsPresentFlag(i));
      }
      codeHrdParameters(pcVPS->getHrdParameters(i), pcVPS->getCprmsPresentFlag(i), pcVPS->getMaxTLayers() - 1);
    }
  }
  flag(false);  // vps_extension_flag
  writeStopBitAndAlign();
}

// Writes the sequence settings: picture format, block structure, tool switches, reference picture
// sets, VUI and range extension. Counts and depths with a known minimum are sent less that minimum
// in unsigned codes, so a setting below it would wrap to a huge value.
void TEncCavlc::codeSpsSyntax(const TComSPS* pcSPS)
{
  const ChromaFormat format = pcSPS->getChromaFormatIdc();
  const bool chroma = format != CHROMA_400;

  code(uint32_t(pcSPS->getVPSId()), 4);
  code(pcSPS->getMaxTLayers() - 1, 3);
  flag(pcSPS->getTemporalIdNestingFlag());
  codePTL(pcSPS->getPTL(), true, int(pcSPS->getMaxTLayers()) - 1);
  uvlc(uint32_t(pcSPS->getSPSId()));
  uvlc(uint32_t(format));
  if (format == CHROMA_444)
  {
    flag(false);  // separate_colour_plane_flag
  }
  uvlc(uint32_t(pcSPS->getPicWidthInLumaSamples()));
  uvlc(uint32_t(pcSPS->getPicHeightInLumaSamples()));
  codeWindow(pcSPS->getConformanceWindow(), format);
  uvlc(uint32_t(pcSPS->getBitDepth(CHANNEL_TYPE_LUMA) - 8));
  // For 4:0:0 the chroma depth field stays in the syntax with value 0, so the fields after it do
  // not move. The PCM chroma depth is treated the same way.
  uvlc(chroma ? uint32_t(pcSPS->getBitDepth(CHANNEL_TYPE_CHROMA) - 8) : 0);
  uvlc(pcSPS->getBitsForPOC() - 4);
  codeSubLayerOrdering(pcSPS->getMaxTLayers(), [pcSPS](uint32_t i) {
    return SubLayerOrdering{ pcSPS->getMaxDecPicBuffering(i), pcSPS->getNumReorderPics(i),
                             pcSPS->getMaxLatencyIncreasePlus1(i) };
  });

  // Block sizes are powers of two of at least 4 luma samples, coded as log2 - 2.
  auto codeLog2SizeMinus2 = [this](uint32_t size) {
    // The assert keeps log2 - 2 from going below 0 and rules out sizes that floorLog2 would round
    // down. A size of 128 is coded as 7 - 2 = 5.
    assert(size >= 4 && (size & (size - 1)) == 0);
    uvlc(hls::floorLog2(size) - 2);
  };
  codeLog2SizeMinus2(pcSPS->getCTUSize());
  codeLog2SizeMinus2(pcSPS->getMinQTLumaISlice());
  codeLog2SizeMinus2(pcSPS->getMinQTChromaISlice());
  codeLog2SizeMinus2(pcSPS->getMinQTNonISlice());
  uvlc(pcSPS->getMaxBTDepth());
  uvlc(pcSPS->getMaxBTDepthISliceL());
  uvlc(pcSPS->getMaxBTDepthISliceC());
  uvlc(pcSPS->getQuadtreeTULog2MinSize() - 2);
  // The maximum is sent relative to the minimum written just before: log2 sizes 2 and 5 give 0 and
  // 3. The PCM sizes below follow the same pattern with a base of 3.
  uvlc(pcSPS->getQuadtreeTULog2MaxSize() - pcSPS->getQuadtreeTULog2MinSize());
  uvlc(pcSPS->getQuadtreeTUMaxDepthInter() - 1);
  uvlc(pcSPS->getQuadtreeTUMaxDepthIntra() - 1);

  flag(pcSPS->getScalingListFlag());
  if (pcSPS->getScalingListFlag())
  {
    // Scaling lists can be on with no lists in the SPS; the second flag tells the two cases apart.
    flag(pcSPS->getScalingListPresentFlag());
    if (pcSPS->getScalingListPresentFlag())
    {
      codeScalingList(pcSPS->getScalingList());
    }
  }
  flag(pcSPS->getUseAMP());
  flag(pcSPS->getUseSAO());
  flag(pcSPS->getUseCNNLoopFilter());
  flag(pcSPS->getUsePCM());
  if (pcSPS->getUsePCM())
  {
    code(uint32_t(pcSPS->getPCMBitDepth(CHANNEL_TYPE_LUMA) - 1), 4);
    code(chroma ? uint32_t(pcSPS->getPCMBitDepth(CHANNEL_TYPE_CHROMA) - 1) : 0, 4);
    uvlc(pcSPS->getPCMLog2MinSize() - 3);
    uvlc(pcSPS->getPCMLog2MaxSize() - pcSPS->getPCMLog2MinSize());
    flag(pcSPS->getPCMFilterDisableFlag());
  }

  assert(pcSPS->getMaxTLayers() > 0);
  const TComRPSList* rpsList = pcSPS->getRPSList();
  // The count goes first, and the sets follow in index order. The false argument selects the
  // parameter-set form of the syntax rather than the slice-header form.
  uvlc(uint32_t(rpsList->getNumberOfReferencePictureSets()));
  for (int i = 0; i < rpsList->getNumberOfReferencePictureSets(); i++)
  {
    codeShortTermRps(rpsList->getReferencePictureSet(i), false, i);
  }
  flag(pcSPS->getUseBBR());
  flag(pcSPS->getLongTermRefsPresent());
  if (pcSPS->getLongTermRefsPresent())
  {
    uvlc(pcSPS->getNumLongTermRefPicSPS());
    for (uint32_t k = 0; k < pcSPS->getNumLongTermRefPicSPS(); k++)
    {
      // The POC LSBs are fixed-length codes as wide as getBitsForPOC, which was already sent
      // above, so a reader knows the width at this point.
      code(pcSPS->getLtRefPicPocLsbSps(k), pcSPS->getBitsForPOC());
      flag(pcSPS->getUsedByCurrPicLtSPSFlag(k));
    }
  }
  flag(pcSPS->getTMVPFlagsPresent());
  flag(pcSPS->getUseStrongIntraSmoothing());
  flag(pcSPS->getVuiParametersPresentFlag());
  if (pcSPS->getVuiParametersPresentFlag())
  {
    codeVUI(pcSPS->getVuiParameters(), pcSPS);
  }

  flag(pcSPS->getUseATMVP());
  code(uint32_t(pcSPS->getSubPUTLog2Size()), 3);
  flag(pcSPS->getUseOBMC());
  if (pcSPS->getUseOBMC())
  {
    assert(pcSPS->getOBMCBlkSize() == 4 || pcSPS->getOBMCBlkSize() == 8);
    uvlc(uint32_t(pcSPS->getOBMCBlkSize()));
  }
  flag(pcSPS->getIMV());
  // Only whether the mode is nonzero is sent, not its value. The EMT and KLT settings below are
  // reduced to on or off in the same way.
  flag(pcSPS->getUseFRUCMgrMode() != 0);
  if (pcSPS->getUseFRUCMgrMode() != 0)
  {
    uvlc(uint32_t(pcSPS->getFRUCRefineFilter()));
    // The range is sent in units of 16, so 32 is coded as 2 and only multiples of 16 come through
    // unchanged.
    uvlc(uint32_t(pcSPS->getFRUCRefineRange() / 16));
    uvlc(uint32_t(pcSPS->getFRUCSmallBlkRefineDepth()));
  }
  flag(pcSPS->getIlluCompEnable());
  flag(pcSPS->getUseALF());
  flag(pcSPS->getUseIntraEMT() != 0);
  flag(pcSPS->getUseInterEMT() != 0);
  flag(pcSPS->getUseIntraKLT() != 0);
  flag(pcSPS->getUseInterKLT() != 0);
  flag(pcSPS->getUseIntra4TapFilter());
  flag(pcSPS->getUseIntraBoundaryFilter());
  flag(pcSPS->getUseLMChroma());
  flag(pcSPS->getUseBIO());
  flag(pcSPS->getUseDMVR());
  flag(pcSPS->getUseNSST());
  flag(pcSPS->getUseAffine());
  flag(pcSPS->getUseMRGComplex());
  flag(pcSPS->getUseBilateralFilter());
  flag(pcSPS->getUseBarcInter());
  flag(pcSPS->getUseBarcIntraChroma());
  flag(pcSPS->getUseBarcIntraLuma());
  flag(pcSPS->getUseFrameBasedFRUC());
  flag(pcSPS->getUseRRCNS());

  // The array order is the bitstream order. The same array decides whether the extension is
  // present and supplies its flags, so a new flag added here takes part in both.
  const bool rangeExtension[] = {
    pcSPS->getTransformSkipRotationEnabledFlag(), pcSPS->getTransformSkipContextEnabledFlag(),
    pcSPS->getRdpcmEnabledFlag(false),            pcSPS->getRdpcmEnabledFlag(true),
    pcSPS->getExtendedPrecisionProcessingFlag(),  pcSPS->getIntraSmoothingDisabledFlag(),
    pcSPS->getHighPrecisionOffsetsEnabledFlag(),  pcSPS->getPersistentRiceAdaptationEnabledFlag(),
    pcSPS->getCabacBypassAlignmentEnabledFlag(),
  };
  const bool anyRangeExtension = std::any_of(std::begin(rangeExtension), std::end(rangeExtension), [](bool b) { return b; });
  codeExtensionFlags(anyRangeExtension);
  if (anyRangeExtension)
  {
    for (bool b : rangeExtension)
    {
      flag(b);
    }
  }
  writeStopBitAndAlign();
}

// Writes the picture-level settings. Optional groups follow their enabling flag, and the range
// extension is added only when one of its fields differs from the default.
void TEncCavlc::codePpsSyntax(const TComPPS* pcPPS)
{
  uvlc(uint32_t(pcPPS->getPPSId()));
  uvlc(uint32_t(pcPPS->getSPSId()));
  flag(pcPPS->getDependentSliceSegmentsEnabledFlag());
  flag(pcPPS->getOutputFlagPresentFlag());
  code(uint32_t(pcPPS->getNumExtraSliceHeaderBits()), 3);
  flag(pcPPS->getSignDataHidingEnabledFlag());
  flag(pcPPS->getCabacInitPresentFlag());
  uvlc(pcPPS->getNumRefIdxL0DefaultActive() - 1);
  uvlc(pcPPS->getNumRefIdxL1DefaultActive() - 1);
  svlc(pcPPS->getPicInitQPMinus26());
  flag(pcPPS->getConstrainedIntraPred());
  flag(pcPPS->getUseTransformSkip());
  flag(pcPPS->getUseDQP());
  // The depth is sent only with delta QP enabled; otherwise a single 0 bit stands for the whole
  // group.
  if (pcPPS->getUseDQP())
  {
    uvlc(pcPPS->getMaxCuDQPDepth());
  }
  svlc(pcPPS->getQpOffset(COMPONENT_Cb));
  svlc(pcPPS->getQpOffset(COMPONENT_Cr));
  flag(pcPPS->getSliceChromaQpFlag());
  flag(pcPPS->getUseWP());
  flag(pcPPS->getWPBiPred());
  flag(pcPPS->getTransquantBypassEnabledFlag());
  flag(pcPPS->getTilesEnabledFlag());
  flag(pcPPS->getEntropyCodingSyncEnabledFlag());
  if (pcPPS->getTilesEnabledFlag())
  {
    uvlc(uint32_t(pcPPS->getNumTileColumnsMinus1()));
    uvlc(uint32_t(pcPPS->getNumTileRowsMinus1()));
    flag(pcPPS->getTileUniformSpacingFlag());
    if (!pcPPS->getTileUniformSpacingFlag())
    {
      // Sizes are sent for all tile columns and rows but the last, whose size follows from what is
      // left of the picture. Three columns need two widths, each less 1.
      for (int i = 0; i < pcPPS->getNumTileColumnsMinus1(); i++)
      {
        uvlc(pcPPS->getTileColumnWidth(uint32_t(i)) - 1);
      }
      for (int i = 0; i < pcPPS->getNumTileRowsMinus1(); i++)
      {
        uvlc(pcPPS->getTileRowHeight(uint32_t(i)) - 1);
      }
    }
    // The filter flag is left out when there is just one tile, since there is then no inner tile
    // border for it to govern.
    if (pcPPS->getNumTileColumnsMinus1() != 0 || pcPPS->getNumTileRowsMinus1() != 0)
    {
      flag(pcPPS->getLoopFilterAcrossTilesEnabledFlag());
    }
  }
  flag(pcPPS->getLoopFilterAcrossSlicesEnabledFlag());
  flag(pcPPS->getDeblockingFilterControlPresentFlag());
  if (pcPPS->getDeblockingFilterControlPresentFlag())
  {
    flag(pcPPS->getDeblockingFilterOverrideEnabledFlag());
    flag(pcPPS->getPPSDeblockingFilterDisabledFlag());
    // The two offsets have meaning only while deblocking is on, so they are skipped when the PPS
    // disables it.
    if (!pcPPS->getPPSDeblockingFilterDisabledFlag())
    {
      svlc(pcPPS->getDeblockingFilterBetaOffsetDiv2());
      svlc(pcPPS->getDeblockingFilterTcOffsetDiv2());
    }
  }
  flag(pcPPS->getScalingListPresentFlag());
  if (pcPPS->getScalingListPresentFlag())
  {
    codeScalingList(pcPPS->getScalingList());
  }
  flag(pcPPS->getListsModificationPresentFlag());
  uvlc(pcPPS->getLog2ParallelMergeLevelMinus2());
  flag(pcPPS->getSliceHeaderExtensionPresentFlag());
  flag(pcPPS->getUseClipQuant());
  if (pcPPS->getUseClipQuant())
  {
    // The value comes from the static ClipParam, not from the PPS object, so it must be set before
    // the PPS is written. Half of it has to fit in two bits, which limits cquantiz to below 8; 6
    // is coded as 3.
    assert(ClipParam::cquantiz / 2 < 4);
    code(uint32_t(ClipParam::cquantiz / 2), 2);
  }

  // A transform-skip size counts only when transform skip is enabled and its log2 differs from 2,
  // the value that stands when no extension is sent. Each field written in the extension needs its
  // term here, or a non-default setting would be lost.
  const bool rangeExtension = (pcPPS->getUseTransformSkip() && pcPPS->getLog2MaxTransformSkipBlockSize() != 2) ||
                              pcPPS->getCrossComponentPredictionEnabledFlag() ||
                              pcPPS->getChromaQpOffsetListEnabledFlag() ||
                              pcPPS->getLog2SaoOffsetScale(CHANNEL_TYPE_LUMA) != 0 ||
                              pcPPS->getLog2SaoOffsetScale(CHANNEL_TYPE_CHROMA) != 0;
  codeExtensionFlags(rangeExtension);
  if (rangeExtension)
  {
    // The size field is present only with transform skip enabled, the flag already sent earlier in
    // this PPS.
    if (pcPPS->getUseTransformSkip())
    {
      uvlc(pcPPS->getLog2MaxTransformSkipBlockSize() - 2);
    }
    flag(pcPPS->getCrossComponentPredictionEnabledFlag());
    flag(pcPPS->getChromaQpOffsetListEnabledFlag());
    if (pcPPS->getChromaQpOffsetListEnabledFlag())
    {
      uvlc(pcPPS->getDiffCuChromaQpOffsetDepth());
      // The length is sent less 1, so an enabled list must have at least one entry. The entries
      // are numbered from 1 to the length inclusive, and entry 0 is not sent.
      uvlc(uint32_t(pcPPS->getChromaQpOffsetListLen() - 1));
      for (int idx = 1; idx <= pcPPS->getChromaQpOffsetListLen(); idx++)
      {
        svlc(pcPPS->getChromaQpOffsetListEntry(idx).CbOffset);
        svlc(pcPPS->getChromaQpOffsetListEntry(idx).CrOffset);
      }
    }
    uvlc(pcPPS->getLog2SaoOffsetScale(CHANNEL_TYPE_LUMA));
    uvlc(pcPPS->getLog2SaoOffsetScale(CHANNEL_TYPE_CHROMA));
  }
  writeStopBitAndAlign();
}
