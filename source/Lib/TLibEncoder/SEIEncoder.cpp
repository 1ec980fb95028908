/*
 * Fills SEI message structures from the encoder configuration, the current slice or the
 * reconstructed picture. bind has to run first, because it supplies the configuration, the encoder
 * and the callback that chooses NAL unit types; the fill methods assert this. They write into the
 * structure passed in and do not keep its pointer. fillTemporalLevel0Index also advances counters
 * held in this object, so its result depends on the order and number of calls. The checks are
 * asserts and act only in builds without NDEBUG, so callers have to meet the conditions
 * themselves.
 */
#include "SEIEncoder.h"

#include <cassert>

#include "TEncTop.h"
#include "TLibCommon/TComPictureHash.h"

// Both pointers are stored as they are, so the configuration and the encoder must live as long as
// fill methods are called.
void SEIEncoder::bind(const TEncCfg* cfg, const TEncTop* encTop, NalUnitTypeChoice chooseNalUnitType)
{
  m_pcCfg = cfg;
  m_pcEncTop = encTop;
  m_chooseNalUnitType = std::move(chooseNalUnitType);
  m_isInitialized = true;
}

void SEIEncoder::fillActiveParameterSets(SEIActiveParameterSets* seiActiveParameterSets, const TComVPS* vps,
                                         const TComSPS* sps)
{
  assert(m_isInitialized);
  assert(seiActiveParameterSets != nullptr);
  assert(vps != nullptr);
  assert(sps != nullptr);
  seiActiveParameterSets->m_activeVPSId = vps->getVPSId();
  seiActiveParameterSets->m_selfContainedCvsFlag = false;
  seiActiveParameterSets->m_noParameterSetUpdateFlag = false;
  // The count is stored minus one, so 0 goes with the single SPS id assigned below; change the two
  // together.
  seiActiveParameterSets->m_numSpsIdsMinus1 = 0;
  seiActiveParameterSets->m_activeSeqParameterSetId.assign(1, sps->getSPSId());
}

// currPicNum matters only for arrangement type 5, where an odd number marks the picture as frame
// 0: picture 3 sets the flag and picture 4 clears it.
void SEIEncoder::fillFramePacking(SEIFramePacking* seiFramePacking, int currPicNum)
{
  assert(m_isInitialized);
  assert(seiFramePacking != nullptr);
  SEIFramePacking& s = *seiFramePacking;
  s.m_arrangementId = m_pcCfg->getFramePackingArrangementSEIId();
  s.m_arrangementCancelFlag = false;
  s.m_arrangementType = m_pcCfg->getFramePackingArrangementSEIType();
  // Only types 3, 4 and 5 may be configured.
  assert((s.m_arrangementType > 2) && (s.m_arrangementType < 6));
  s.m_quincunxSamplingFlag = m_pcCfg->getFramePackingArrangementSEIQuincunx() != 0;
  s.m_contentInterpretationType = m_pcCfg->getFramePackingArrangementSEIInterpretation();
  s.m_spatialFlippingFlag = false;
  s.m_frame0FlippedFlag = false;
  s.m_fieldViewsFlag = s.m_arrangementType == 2;
  // Temporal interleaving: the pictures alternate between the two constituent frames.
  s.m_currentFrameIsFrame0Flag = s.m_arrangementType == 5 && (currPicNum & 1) != 0;
  s.m_frame0SelfContainedFlag = false;
  s.m_frame1SelfContainedFlag = false;
  s.m_frame0GridPositionX = 0;
  s.m_frame0GridPositionY = 0;
  s.m_frame1GridPositionX = 0;
  s.m_frame1GridPositionY = 0;
  s.m_arrangementReservedByte = 0;
  s.m_arrangementPersistenceFlag = true;
  s.m_upsampledAspectRatio = false;
}

// The type and the persistence flag are filled even when the cancel flag is set; there is no early
// return as in fillKneeFunctionInfo.
void SEIEncoder::fillSegmentedRectFramePacking(SEISegmentedRectFramePacking* seiSegmentedRectFramePacking)
{
  assert(m_isInitialized);
  assert(seiSegmentedRectFramePacking != nullptr);
  seiSegmentedRectFramePacking->m_arrangementCancelFlag = m_pcCfg->getSegmentedRectFramePackingArrangementSEICancel();
  seiSegmentedRectFramePacking->m_contentInterpretationType =
    m_pcCfg->getSegmentedRectFramePackingArrangementSEIType();
  seiSegmentedRectFramePacking->m_arrangementPersistenceFlag =
    m_pcCfg->getSegmentedRectFramePackingArrangementSEIPersistence();
}

void SEIEncoder::fillDisplayOrientation(SEIDisplayOrientation* seiDisplayOrientation)
{
  assert(m_isInitialized);
  assert(seiDisplayOrientation != nullptr);
  seiDisplayOrientation->m_cancelFlag = false;
  seiDisplayOrientation->m_horFlip = false;
  seiDisplayOrientation->m_verFlip = false;
  // The configured number is converted but not scaled, so it must already be in the unit of the
  // message field.
  seiDisplayOrientation->m_anticlockwiseRotation = uint32_t(m_pcCfg->getDisplayOrientationSEIAngle());
}

// The model id decides which group of fields is filled; the fields of the other models keep what
// they held before the call. A set cancel flag does not shorten the work, so the configuration
// must be valid in that case too.
void SEIEncoder::fillToneMappingInfo(SEIToneMappingInfo* seiToneMappingInfo)
{
  assert(m_isInitialized);
  assert(seiToneMappingInfo != nullptr);
  SEIToneMappingInfo& s = *seiToneMappingInfo;
  const TEncCfg& cfg = *m_pcCfg;
  s.m_toneMapId = cfg.getTMISEIToneMapId();
  s.m_toneMapCancelFlag = cfg.getTMISEIToneMapCancelFlag();
  s.m_toneMapPersistenceFlag = cfg.getTMISEIToneMapPersistenceFlag();
  s.m_codedDataBitDepth = cfg.getTMISEICodedDataBitDepth();
  assert(s.m_codedDataBitDepth >= 8 && s.m_codedDataBitDepth <= 14);
  s.m_targetBitDepth = cfg.getTMISEITargetBitDepth();
  assert(s.m_targetBitDepth >= 1 && s.m_targetBitDepth <= 17);
  s.m_modelId = cfg.getTMISEIModelID();
  assert(s.m_modelId >= 0 && s.m_modelId <= 4);
  switch (s.m_modelId)
  {
  case 0:
    s.m_minValue = cfg.getTMISEIMinValue();
    s.m_maxValue = cfg.getTMISEIMaxValue();
    break;
  case 1:
    s.m_sigmoidMidpoint = cfg.getTMISEISigmoidMidpoint();
    s.m_sigmoidWidth = cfg.getTMISEISigmoidWidth();
    break;
  case 2:
  {
    // One interval start for each target code value: a target bit depth of 8 gives 256 entries,
    // and the limit of 17 gives 131072. The configured table must hold at least that many, since
    // its length is not known here.
    const size_t num = size_t(1) << s.m_targetBitDepth;
    s.m_startOfCodedInterval.resize(num);
    if (cfg.getTMISEIStartOfCodedInterval() != nullptr)
    {
      s.m_startOfCodedInterval.assign(cfg.getTMISEIStartOfCodedInterval(), cfg.getTMISEIStartOfCodedInterval() + num);
    }
    break;
  }
  case 3:
    s.m_numPivots = cfg.getTMISEINumPivots();
    s.m_codedPivotValue.resize(size_t(s.m_numPivots));
    s.m_targetPivotValue.resize(size_t(s.m_numPivots));
    // Coded and target pivots are paired by index, so the configured values are taken only when
    // both arrays exist. Each must then hold at least m_numPivots entries.
    if (cfg.getTMISEICodedPivotValue() != nullptr && cfg.getTMISEITargetPivotValue() != nullptr)
    {
      s.m_codedPivotValue.assign(cfg.getTMISEICodedPivotValue(), cfg.getTMISEICodedPivotValue() + s.m_numPivots);
      s.m_targetPivotValue.assign(cfg.getTMISEITargetPivotValue(), cfg.getTMISEITargetPivotValue() + s.m_numPivots);
    }
    break;
  case 4:
    s.m_cameraIsoSpeedIdc = cfg.getTMISEICameraIsoSpeedIdc();
    s.m_cameraIsoSpeedValue = cfg.getTMISEICameraIsoSpeedValue();
    assert(s.m_cameraIsoSpeedValue != 0);
    s.m_exposureIndexIdc = cfg.getTMISEIExposureIndexIdc();
    s.m_exposureIndexValue = cfg.getTMISEIExposureIndexValue();
    assert(s.m_exposureIndexValue != 0);
    s.m_exposureCompensationValueSignFlag = cfg.getTMISEIExposureCompensationValueSignFlag();
    s.m_exposureCompensationValueNumerator = cfg.getTMISEIExposureCompensationValueNumerator();
    s.m_exposureCompensationValueDenomIdc = cfg.getTMISEIExposureCompensationValueDenomIdc();
    s.m_refScreenLuminanceWhite = cfg.getTMISEIRefScreenLuminanceWhite();
    s.m_extendedRangeWhiteLevel = cfg.getTMISEIExtendedRangeWhiteLevel();
    assert(s.m_extendedRangeWhiteLevel >= 100);
    s.m_nominalBlackLevelLumaCodeValue = cfg.getTMISEINominalBlackLevelLumaCodeValue();
    s.m_nominalWhiteLevelLumaCodeValue = cfg.getTMISEINominalWhiteLevelLumaCodeValue();
    // Together with the assert on the extended white level, this demands black < nominal white <=
    // extended white; 16, 235 and 300 would pass.
    assert(s.m_nominalWhiteLevelLumaCodeValue > s.m_nominalBlackLevelLumaCodeValue);
    s.m_extendedWhiteLevelLumaCodeValue = cfg.getTMISEIExtendedWhiteLevelLumaCodeValue();
    assert(s.m_extendedWhiteLevelLumaCodeValue >= s.m_nominalWhiteLevelLumaCodeValue);
    break;
  default: assert(!"Undefined SEIToneMapModelId"); break;
  }
}

// Describes the pictures from GOP entry picInGOP to the end of the GOP, starting with the slice's
// own picture. With slice POC 8 and entries of POC 8, 4 and 2, the stored deltas are 0, -4 and -2,
// and poc runs through 8, 4 and 2.
void SEIEncoder::fillSOPDescription(SEISOPDescription* sopDescriptionSEI, const TComSlice* slice, int picInGOP,
                                    int lastIdr, int currGOPSize)
{
  assert(m_isInitialized);
  assert(sopDescriptionSEI != nullptr);
  assert(slice != nullptr);
  SEISOPDescription& s = *sopDescriptionSEI;
  const bool isField = slice->getPic() != nullptr && slice->getPic()->isField();
  int poc = slice->getPOC();
  s.m_sopSeqParameterSetId = uint32_t(slice->getSPS()->getSPSId());
  uint32_t count = 0;
  int prevEntry = picInGOP;
  for (int j = picInGOP; j < currGOPSize; j++)
  {
    // Measured from the last entry described, not from entry j - 1, so a skipped picture does not
    // break the chain. With 6 frames to encode and entries 4, 8, 2 from POC 4 on, entry 8 is
    // skipped and entry 2 gets -2, which leads to POC 2.
    const int deltaPoc = m_pcCfg->getGOPEntry(j).m_POC - m_pcCfg->getGOPEntry(prevEntry).m_POC;
    // Pictures past the end of the sequence are not described.
    if (poc + deltaPoc < m_pcCfg->getFramesToBeEncoded())
    {
      assert(count < uint32_t(SEISOPDescription::MAX_SOP_PICTURES));
      // Advanced before the two lookups below, which take the absolute POC of the picture being
      // described.
      poc += deltaPoc;
      s.m_sopDescVclNaluType[count] = uint32_t(m_chooseNalUnitType(poc, lastIdr, isField));
      s.m_sopDescTemporalId[count] = uint32_t(m_pcCfg->getGOPEntry(j).m_temporalId);
      s.m_sopDescStRpsIdx[count] = uint32_t(m_pcEncTop->findRpsIndexForPoc(poc, j));
      s.m_sopDescPocDelta[count] = deltaPoc;
      prevEntry = j;
      count++;
    }
  }
  // The count is unsigned, so the subtraction below would wrap if no picture had been described.
  assert(count > 0);
  s.m_numPicsInSopMinus1 = count - 1;
}

// The slice's SPS must carry VUI parameters with HRD and timing information, because all three are
// read without a test.
void SEIEncoder::fillBufferingPeriod(SEIBufferingPeriod* bufferingPeriodSEI, const TComSlice* slice)
{
  assert(m_isInitialized);
  assert(bufferingPeriodSEI != nullptr);
  assert(slice != nullptr);
  const TComVUI& vui = *slice->getSPS()->getVuiParameters();
  const TComHRD& hrd = *vui.getHrdParameters();
  SEIBufferingPeriod& s = *bufferingPeriodSEI;

  const uint32_t delay = 45000;  // half a second at 90 kHz
  // One clock tick in 90 kHz units.
  const uint32_t tick = uint32_t(double(vui.getTimingInfo()->getNumUnitsInTick()) /
                                 double(vui.getTimingInfo()->getTimeScale()) * 90000.0);
  // The alternative delay is shorter by one tick and one sub-tick. With 1 unit in a tick and a
  // time scale of 50, the tick is 1800; a tickDivisorMinus2 of 98 makes the sub-tick 18, so the
  // result is 45000 - 18 - 1800 = 43182. The arithmetic is unsigned, so tick and sub-tick together
  // must not exceed 45000.
  const uint32_t altDelay = delay - tick / (hrd.getTickDivisorMinus2() + 2) - tick;
  // Both kinds of HRD get the same delays, and only entry 0 of the first index is filled.
  for (int nalOrVcl = 0; nalOrVcl < 2; nalOrVcl++)
  {
    s.m_initialCpbRemovalDelay[0][nalOrVcl] = delay;
    s.m_initialCpbRemovalDelayOffset[0][nalOrVcl] = delay;
    s.m_initialAltCpbRemovalDelay[0][nalOrVcl] = altDelay;
    s.m_initialAltCpbRemovalDelayOffset[0][nalOrVcl] = altDelay;
  }
  s.m_rapCpbParamsPresentFlag = false;
  s.m_cpbDelayOffset = 0;
  s.m_concatenationFlag = false;
  s.m_auCpbRemovalDelayDelta = 1;
}

void SEIEncoder::fillScalableNesting(SEIScalableNesting* scalableNestingSEI, const SEIMessages& nestedSEIs)
{
  assert(m_isInitialized);
  assert(scalableNestingSEI != nullptr);
  SEIScalableNesting& s = *scalableNestingSEI;
  s.m_bitStreamSubsetFlag = true;
  // With this flag and m_allLayersFlag both false, the nesting is given by a layer list. The list
  // has one entry, layer 0, and the value 7 below stands for temporal ids up to 6.
  s.m_nestingOpFlag = false;
  s.m_nestingNumOpsMinus1 = 0;
  s.m_allLayersFlag = false;
  s.m_nestingNoOpMaxTemporalIdPlus1 = 7;
  s.m_nestingNumLayersMinus1 = 0;
  s.m_nestingLayerId[0] = 0;
  s.m_nestedSEIs = nestedSEIs;
}

void SEIEncoder::fillRecoveryPoint(SEIRecoveryPoint* recoveryPointSEI, const TComSlice* slice)
{
  assert(m_isInitialized);
  assert(recoveryPointSEI != nullptr);
  assert(slice != nullptr);
  // A count of 0 puts the recovery point at this picture itself. An exact match is claimed only
  // for POC 0.
  recoveryPointSEI->m_recoveryPocCnt = 0;
  recoveryPointSEI->m_exactMatchingFlag = slice->getPOC() == 0;
  recoveryPointSEI->m_brokenLinkFlag = false;
}

// The configured hash setting chooses the method. The hash function fills the digest and returns
// the bytes per component, which digestToHexString needs to format the text in rHashString.
void SEIEncoder::fillDecodedPictureHash(SEIDecodedPictureHash* decodedPictureHashSEI, const TComPic* pcPic,
                                        std::string& rHashString, const int bitDepths[MAX_NUM_CHANNEL_TYPE])
{
  assert(m_isInitialized);
  assert(decodedPictureHashSEI != nullptr);
  assert(pcPic != nullptr);
  const TComPicYuv& rec = *pcPic->getPicYuvRec();
  int bytesPerComponent;
  switch (m_pcCfg->getDecodedPictureHashSEIEnabled())
  {
  case 1:
    decodedPictureHashSEI->m_method = HASHTYPE_MD5;
    bytesPerComponent = computePictureMd5(rec, decodedPictureHashSEI->m_pictureHash, bitDepths);
    break;
  case 2:
    decodedPictureHashSEI->m_method = HASHTYPE_CRC;
    bytesPerComponent = computePictureCrc(rec, decodedPictureHashSEI->m_pictureHash, bitDepths);
    break;
  case 3:
    decodedPictureHashSEI->m_method = HASHTYPE_CHECKSUM;
    bytesPerComponent = computePictureChecksum(rec, decodedPictureHashSEI->m_pictureHash, bitDepths);
    break;
  // With any other setting the message and the string stay as they were. Returning here also keeps
  // the unset bytesPerComponent from being used below.
  default: return;
  }
  rHashString = digestToHexString(decodedPictureHashSEI->m_pictureHash, bytesPerComponent);
}

// Call this once for each picture that carries the message, as every call may step the counters.
// An IRAP picture followed by two pictures of temporal layer 0 yields m_tl0Idx 0, 1 and 2; the
// next IRAP picture returns it to 0 and raises m_rapIdx by one. Pictures of higher layers repeat
// the current values.
void SEIEncoder::fillTemporalLevel0Index(SEITemporalLevel0Index* temporalLevel0IndexSEI, const TComSlice* slice)
{
  assert(m_isInitialized);
  assert(temporalLevel0IndexSEI != nullptr);
  assert(slice != nullptr);
  const NalUnitType type = slice->getNalUnitType();
  // The range test relies on the IRAP types being numbered consecutively from BLA_W_LP to CRA.
  if (type >= NAL_UNIT_CODED_SLICE_BLA_W_LP && type <= NAL_UNIT_CODED_SLICE_CRA)
  {
    m_tl0Idx = 0;
    m_rapIdx = (m_rapIdx + 1) & 0xFF;
  }
  else if (slice->getTLayer() == 0)
  {
    // The mask keeps the index in 8 bits, so 255 is followed by 0.
    m_tl0Idx = (m_tl0Idx + 1) & 0xFF;
  }
  temporalLevel0IndexSEI->m_tl0Idx = m_tl0Idx;
  temporalLevel0IndexSEI->m_rapIdx = m_rapIdx;
}

// Makes every tile a set of its own, so the PPS must have tiles enabled; otherwise the message is
// left unfilled.
void SEIEncoder::fillTempMotionConstrainedTileSets(SEITempMotionConstrainedTileSets* sei, const TComPPS* pps)
{
  assert(m_isInitialized);
  assert(sei != nullptr);
  assert(pps != nullptr);
  if (!pps->getTilesEnabledFlag())
  {
    assert(!"Tile is not enabled");
    return;
  }
  sei->m_mc_all_tiles_exact_sample_value_match_flag = false;
  sei->m_each_tile_one_tile_set_flag = false;
  sei->m_limited_tile_set_display_flag = false;
  // Both PPS counts are stored minus one: values of 2 and 1 mean 3 columns and 2 rows, hence 6
  // sets with ids 0 to 5.
  const int numSets = (pps->getNumTileColumnsMinus1() + 1) * (pps->getNumTileRowsMinus1() + 1);
  sei->m_tile_set_data.assign(size_t(numSets), SEITempMotionConstrainedTileSets::TileSetData());
  for (int j = 0; j < numSets; j++)
  {
    SEITempMotionConstrainedTileSets::TileSetData& set = sei->m_tile_set_data[size_t(j)];
    set.m_mcts_id = j;
    set.setNumberOfTileRects(1);
    // The same index for both corners makes the rectangle exactly one tile.
    set.m_top_left_tile_index[0] = j;
    set.m_bottom_right_tile_index[0] = j;
    set.m_exact_sample_value_match_flag = false;
    set.m_mcts_tier_level_idc_present_flag = false;
  }
}

void SEIEncoder::fillKneeFunctionInfo(SEIKneeFunctionInfo* seiKneeFunctionInfo)
{
  assert(m_isInitialized);
  assert(seiKneeFunctionInfo != nullptr);
  SEIKneeFunctionInfo& s = *seiKneeFunctionInfo;
  const TEncCfg& cfg = *m_pcCfg;
  s.m_kneeId = cfg.getKneeSEIId();
  s.m_kneeCancelFlag = cfg.getKneeSEICancelFlag();
  if (s.m_kneeCancelFlag)
  {
    // A cancelling message needs only its id and the flag, so the remaining fields are not
    // touched.
    return;
  }
  s.m_kneePersistenceFlag = cfg.getKneeSEIPersistenceFlag();
  s.m_kneeInputDrange = cfg.getKneeSEIInputDrange();
  s.m_kneeInputDispLuminance = cfg.getKneeSEIInputDispLuminance();
  s.m_kneeOutputDrange = cfg.getKneeSEIOutputDrange();
  s.m_kneeOutputDispLuminance = cfg.getKneeSEIOutputDispLuminance();
  s.m_kneeNumKneePointsMinus1 = cfg.getKneeSEINumKneePointsMinus1();
  // A stored value of 2 means 3 knee points, and both configured arrays must hold at least that
  // many.
  const size_t num = size_t(s.m_kneeNumKneePointsMinus1 + 1);
  if (cfg.getKneeSEIInputKneePoint() != nullptr && cfg.getKneeSEIOutputKneePoint() != nullptr)
  {
    s.m_kneeInputKneePoint.assign(cfg.getKneeSEIInputKneePoint(), cfg.getKneeSEIInputKneePoint() + num);
    s.m_kneeOutputKneePoint.assign(cfg.getKneeSEIOutputKneePoint(), cfg.getKneeSEIOutputKneePoint() + num);
  }
}

void SEIEncoder::fillChromaSamplingFilterHint(SEIChromaSamplingFilterHint* seiChromaSamplingFilterHint,
                                              int iHorFilterIndex, int iVerFilterIndex)
{
  assert(m_isInitialized);
  assert(seiChromaSamplingFilterHint != nullptr);
  SEIChromaSamplingFilterHint& s = *seiChromaSamplingFilterHint;
  s.m_verChromaFilterIdc = iVerFilterIndex;
  s.m_horChromaFilterIdc = iHorFilterIndex;
  s.m_verFilteringProcessFlag = true;
  // Format 3 is 4:4:4 in the numbering of chroma_format_idc.
  s.m_targetFormatIdc = 3;
  // One filter without coefficients per signalled direction: the writer codes its own
  // fixed filters.
  auto oneEmptyFilter = [](int& numFilters, int*& tapLengthMinus1, int**& coeffRows) {
    // Existing rows mean that an earlier call allocated the arrays; allocating again would lose
    // them.
    if (coeffRows != nullptr)
    {
      return;  // filled before
    }
    numFilters = 1;
    // The empty parentheses zero the new arrays, giving a tap length minus one of 0 and a null
    // coefficient row, so readers must not follow the row pointer.
    tapLengthMinus1 = new int[1]();
    coeffRows = new int*[1]();
  };
  // Only index 1 asks for a filter description in its direction; with any other index the arrays
  // of that direction are left alone.
  if (s.m_verChromaFilterIdc == 1)
  {
    oneEmptyFilter(s.m_numVerticalFilters, s.m_verTapLengthMinus1, s.m_verFilterCoeff);
  }
  if (s.m_horChromaFilterIdc == 1)
  {
    oneEmptyFilter(s.m_numHorizontalFilters, s.m_horTapLengthMinus1, s.m_horFilterCoeff);
  }
}

void SEIEncoder::fillTimeCode(SEITimeCode* seiTimeCode)
{
  assert(m_isInitialized);
  assert(seiTimeCode != nullptr);
  const int numClockTs = m_pcCfg->getNumberOfTimesets();
  // The count bounds the writes into m_timeSetArray below. Zero is allowed and copies nothing, and
  // entries beyond the count keep their old content.
  assert(numClockTs >= 0 && numClockTs <= SEITimeCode::MAX_TIMECODE_SEI_SETS);
  seiTimeCode->m_numClockTs = uint32_t(numClockTs);
  for (int i = 0; i < numClockTs; i++)
  {
    seiTimeCode->m_timeSetArray[i] = m_pcCfg->getTimeSet(i);
  }
}
