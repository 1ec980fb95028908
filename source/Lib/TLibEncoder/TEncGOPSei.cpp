// The SEI messages of the coded pictures: which messages an access unit carries, their
// hypothetical-reference-decoder timing and their places among the NAL units.

#include <algorithm>
#include <cassert>

#include "TEncGOP.h"
#include "TEncTop.h"

namespace
{
// The parameter flags count only when the VUI presence flag is set, and either the NAL or the VCL
// set is enough. The HRD reference is taken before that flag is tested, so the VUI and HRD objects
// must exist even when the SPS does not signal them.
bool hasHrdParameters(const TComSPS& sps)
{
  const TComHRD& hrd = *sps.getVuiParameters()->getHrdParameters();
  return sps.getVuiParametersPresentFlag() &&
         (hrd.getNalHrdParametersPresentFlag() || hrd.getVclHrdParametersPresentFlag());
}

// A range test, so it relies on the BLA, IDR and CRA slice types being numbered next to each
// other.
bool isIrap(NalUnitType type) { return type >= NAL_UNIT_CODED_SLICE_BLA_W_LP && type <= NAL_UNIT_CODED_SLICE_CRA; }
}  // namespace

// Has to run before any message is created, since the create methods fill their messages through
// m_seiEncoder.
void TEncGOP::initSei(SEIEncoder::NalUnitTypeChoice chooseNalUnitType)
{
  assert(m_encTop != nullptr);
  m_seiEncoder.bind(m_encTop, m_encTop, std::move(chooseNalUnitType));
}

// Packs the whole list into one prefix NAL unit, and an empty list adds no unit at all. The unit
// goes in front of pos, which stays on the same element, so repeated calls with one pos come out
// in call order.
void TEncGOP::writeSeiNalUnit(const SEIMessages& seiMessages, AccessUnitList& accessUnit,
                              AccessUnitList::iterator& pos, int temporalId, const TComSPS* sps)
{
  if (seiMessages.empty())
  {
    return;
  }
  OutputNALUnit nalu(NAL_UNIT_PREFIX_SEI, temporalId);
  m_seiWriter.writeSeiMessageList(nalu.m_Bitstream, seiMessages, sps, false);
  accessUnit.insert(pos, new NALUnitEBSP(nalu));
}

// Gives each message a NAL unit of its own, in list order. The type is a parameter because the
// picture hash needs a suffix unit where the leading messages need prefix units.
void TEncGOP::writeSeiNalUnitPerMessage(NalUnitType naluType, const SEIMessages& seiMessages,
                                        AccessUnitList& accessUnit, AccessUnitList::iterator& pos, int temporalId,
                                        const TComSPS* sps)
{
  for (SEI* sei : seiMessages)
  {
    OutputNALUnit nalu(naluType, temporalId);
    m_seiWriter.writeSeiMessageList(nalu.m_Bitstream, SEIMessages{ sei }, sps, false);
    accessUnit.insert(pos, new NALUnitEBSP(nalu));
  }
}

// Collects the messages that depend on configuration and parameter sets rather than on a slice.
// Push order is not the final order: emitLeadingSeiInOrder pulls some types to the front. The
// messages stay allocated until its real pass clears them.
void TEncGOP::createLeadingSeiMessages(SEIMessages& leadingSeiMessages, const TComSPS* sps, const TComPPS* pps)
{
  const TEncCfg& cfg = *m_encTop;
  if (cfg.getActiveParameterSetsSEIEnabled())
  {
    auto* sei = new SEIActiveParameterSets;
    m_seiEncoder.fillActiveParameterSets(sei, cfg.getVPS(), sps);
    leadingSeiMessages.push_back(sei);
  }
  if (cfg.getFramePackingArrangementSEIEnabled())
  {
    auto* sei = new SEIFramePacking;
    m_seiEncoder.fillFramePacking(sei, m_iNumPicCoded);
    leadingSeiMessages.push_back(sei);
  }
  if (cfg.getSegmentedRectFramePackingArrangementSEIEnabled())
  {
    auto* sei = new SEISegmentedRectFramePacking;
    m_seiEncoder.fillSegmentedRectFramePacking(sei);
    leadingSeiMessages.push_back(sei);
  }
  // The angle doubles as the switch: an angle of 0 produces no message.
  if (cfg.getDisplayOrientationSEIAngle())
  {
    auto* sei = new SEIDisplayOrientation;
    m_seiEncoder.fillDisplayOrientation(sei);
    leadingSeiMessages.push_back(sei);
  }
  if (cfg.getToneMappingInfoSEIEnabled())
  {
    auto* sei = new SEIToneMappingInfo;
    m_seiEncoder.fillToneMappingInfo(sei);
    leadingSeiMessages.push_back(sei);
  }
  if (cfg.getTmctsSEIEnabled())
  {
    auto* sei = new SEITempMotionConstrainedTileSets;
    m_seiEncoder.fillTempMotionConstrainedTileSets(sei, pps);
    leadingSeiMessages.push_back(sei);
  }
  if (cfg.getTimeCodeSEIEnabled())
  {
    auto* sei = new SEITimeCode;
    m_seiEncoder.fillTimeCode(sei);
    leadingSeiMessages.push_back(sei);
  }
  if (cfg.getKneeSEIEnabled())
  {
    auto* sei = new SEIKneeFunctionInfo;
    m_seiEncoder.fillKneeFunctionInfo(sei);
    leadingSeiMessages.push_back(sei);
  }
  if (cfg.getMasteringDisplaySEIEnabled())
  {
    auto* sei = new SEIMasteringDisplayColourVolume;
    for (int i = 0; i < 3; i++)
    {
      // The configured primaries are a flat list of pairs, so i = 1 reads entries 2 and 3.
      sei->m_primaries[i][0] = cfg.getMasteringDisplayPrimaries()[2 * i];
      sei->m_primaries[i][1] = cfg.getMasteringDisplayPrimaries()[2 * i + 1];
    }
    sei->m_whitePoint[0] = cfg.getMasteringDisplayWhitePoint()[0];
    sei->m_whitePoint[1] = cfg.getMasteringDisplayWhitePoint()[1];
    sei->m_maxLuminance = cfg.getMasteringDisplayMaxLuminance();
    sei->m_minLuminance = cfg.getMasteringDisplayMinLuminance();
    leadingSeiMessages.push_back(sei);
  }
}

// Run this before createPictureTimingSeiMessages for the same picture, because that method reads
// the buffering period flag set here.
void TEncGOP::createPictureSeiMessages(int picInGOP, SEIMessages& leadingSeiMessages,
                                       SEIMessages& nestedSeiMessages, TComSlice* slice)
{
  const TEncCfg& cfg = *m_encTop;
  const TComSPS& sps = *slice->getSPS();
  const bool isISlice = slice->getSliceType() == I_SLICE;

  if (cfg.getBufferingPeriodSEIEnabled() && isISlice && hasHrdParameters(sps))
  {
    auto* sei = new SEIBufferingPeriod;
    m_seiEncoder.fillBufferingPeriod(sei, slice);
    leadingSeiMessages.push_back(sei);
    m_bufferingPeriodSEIPresentInAU = true;
    if (cfg.getScalableNestingSEIEnabled())
    {
      // The nested list gets its own object, so wrapping or clearing one list cannot touch a
      // message held by the other.
      auto* copy = new SEIBufferingPeriod;
      sei->copyValuesTo(*copy);
      nestedSeiMessages.push_back(copy);
    }
  }
  if (picInGOP == 0 && cfg.getSOPDescriptionSEIEnabled())
  {
    auto* sei = new SEISOPDescription;
    m_seiEncoder.fillSOPDescription(sei, slice, picInGOP, slice->getLastIDR(), cfg.getGOPSize());
    leadingSeiMessages.push_back(sei);
  }
  if (isISlice && cfg.getRecoveryPointSEIEnabled())
  {
    if (cfg.getGradualDecodingRefreshInfoEnabled() && !isIrap(slice->getNalUnitType()))
    {
      auto* gdr = new SEIGradualDecodingRefreshInfo;
      gdr->m_gdrForegroundFlag = true;
      leadingSeiMessages.push_back(gdr);
    }
    auto* sei = new SEIRecoveryPoint;
    m_seiEncoder.fillRecoveryPoint(sei, slice);
    leadingSeiMessages.push_back(sei);
  }
  if (cfg.getTemporalLevel0IndexSEIEnabled())
  {
    auto* sei = new SEITemporalLevel0Index;
    m_seiEncoder.fillTemporalLevel0Index(sei, slice);
    leadingSeiMessages.push_back(sei);
  }
  if (isISlice && sps.getVuiParametersPresentFlag() && cfg.getChromaSamplingFilterHintEnabled())
  {
    auto* sei = new SEIChromaSamplingFilterHint;
    m_seiEncoder.fillChromaSamplingFilterHint(sei, cfg.getChromaSamplingHorFilterIdc(),
                                              cfg.getChromaSamplingVerFilterIdc());
    leadingSeiMessages.push_back(sei);
  }
  // A threshold of 0 turns the message off. With a threshold of 2, pictures in temporal layers 2
  // and above are marked and layers 0 and 1 are not.
  if (cfg.getNoDisplaySEITLayer() > 0 && int(slice->getTLayer()) >= cfg.getNoDisplaySEITLayer())
  {
    auto* sei = new SEINoDisplay;
    sei->m_noDisplay = true;
    leadingSeiMessages.push_back(sei);
  }
}

// Builds the picture timing message even when only decoding unit info is enabled, because the
// per-unit delays are computed inside it. Values that depend on unit sizes are provisional here;
// writePictureSeiMessages recomputes them once the SEI sizes are known.
void TEncGOP::createPictureTimingSeiMessages(int irapGopIdx, SEIMessages& leadingSeiMessages,
                                             SEIMessages& nestedSeiMessages, SEIMessages& duInfoSeiMessages,
                                             TComSlice* slice, bool isField, const DecodingUnitTallies& duData)
{
  const TEncCfg& cfg = *m_encTop;
  const TComSPS& sps = *slice->getSPS();
  if (!(cfg.getPictureTimingSEIEnabled() || cfg.getDecodingUnitInfoSEIEnabled()) || !hasHrdParameters(sps))
  {
    return;
  }
  const TComHRD& hrd = *sps.getVuiParameters()->getHrdParameters();
  const bool subPic = hrd.getSubPicCpbParamsPresentFlag();

  auto* pt = new SEIPictureTiming;
  if (subPic)
  {
    const size_t numUnits = duData.size();
    // Without a unit, the minus-one count below would wrap around to a huge unsigned value.
    assert(numUnits > 0);
    pt->m_numDecodingUnitsMinus1 = uint32_t(numUnits - 1);
    pt->m_duCommonCpbRemovalDelayFlag = false;
    // Sizes both arrays for xComputeDecodingUnitValues, which writes by index and does not grow
    // them.
    pt->m_numNalusInDuMinus1.assign(numUnits, 0);
    pt->m_duCpbRemovalDelayMinus1.assign(numUnits, 0);
  }
  // The delay is coded minus one in LengthMinus1 + 1 bits, so the largest value is 2 to that
  // power. A LengthMinus1 of 4 gives 5 bits and a range of 1 to 32.
  const int64_t maxDelay = int64_t(1) << (hrd.getCpbRemovalDelayLengthMinus1() + 1);
  pt->m_auCpbRemovalDelay =
    uint32_t(std::min<int64_t>(std::max<int64_t>(1, int64_t(m_totalCoded) - m_lastBPSEI), maxDelay));
  // Distance from coding to output, shifted by the reorder depth so that pictures coded after
  // later-output ones do not go negative. With 2 reorder pictures, POC 4 and m_totalCoded at 1,
  // the delay is 2 + 4 - 1 = 5.
  int outputDelay = int(sps.getNumReorderPics(sps.getMaxTLayers() - 1)) + slice->getPOC() - m_totalCoded;
  if (cfg.getEfficientFieldIRAPEnabled() && irapGopIdx > 0 && irapGopIdx < cfg.getGOPSize())
  {
    outputDelay++;  // the field after the IRAP field is coded first
  }
  pt->m_picDpbOutputDelay = uint32_t(outputDelay);
  // Sub-picture ticks per clock tick. A divisor field of 98 gives 100, so an output delay of 5
  // ticks becomes 500 sub-ticks.
  const uint32_t factor = hrd.getTickDivisorMinus2() + 2;
  pt->m_picDpbOutputDuDelay = factor * pt->m_picDpbOutputDelay;
  const int duOutputDelay = cfg.getDecodingUnitInfoSEIEnabled() ? int(pt->m_picDpbOutputDuDelay) : 0;
  // Must follow the removal delay computation above: a picture with a buffering period still
  // measures its delay from the previous one, and only later pictures count from this one.
  if (m_bufferingPeriodSEIPresentInAU)
  {
    m_lastBPSEI = m_totalCoded;
  }
  if (subPic)
  {
    xComputeDecodingUnitValues(*pt, sps, duData);
  }

  if (cfg.getDecodingUnitInfoSEIEnabled() && subPic)
  {
    for (uint32_t i = 0; i <= pt->m_numDecodingUnitsMinus1; i++)
    {
      auto* du = new SEIDecodingUnitInfo;
      du->m_decodingUnitIdx = int(i);
      // The message carries the real delay, while the timing array stores it minus one.
      du->m_duSptCpbRemovalDelay = int(pt->m_duCpbRemovalDelayMinus1[i] + 1);
      du->m_dpbOutputDuDelayPresentFlag = false;
      du->m_picSptDpbOutputDuDelay = duOutputDelay;
      duInfoSeiMessages.push_back(du);
    }
  }
  if (!cfg.getPictureTimingSEIEnabled())
  {
    delete pt;  // it served only the decoding-unit values
    return;
  }
  // 0 is a frame, 1 a top field and 2 a bottom field.
  pt->m_picStruct = isField ? (slice->getPic()->isTopField() ? 1 : 2) : 0;
  leadingSeiMessages.push_back(pt);
  if (cfg.getScalableNestingSEIEnabled())
  {
    auto* copy = new SEIPictureTiming;
    pt->copyValuesTo(*copy);
    nestedSeiMessages.push_back(copy);
  }
}

// Fills the NAL unit count and removal delay of each decoding unit. The tallies are running totals
// up to the end of each unit, not per-unit sizes, and their NAL counts must rise from unit to unit
// or the unsigned differences wrap.
void TEncGOP::xComputeDecodingUnitValues(SEIPictureTiming& pictureTiming, const TComSPS& sps,
                                         const DecodingUnitTallies& duData) const
{
  const TComVUI& vui = *sps.getVuiParameters();
  const TComHRD& hrd = *vui.getHrdParameters();
  const int numUnits = int(duData.size());
  assert(numUnits > 0 && pictureTiming.m_numNalusInDuMinus1.size() >= size_t(numUnits) &&
         pictureTiming.m_duCpbRemovalDelayMinus1.size() >= size_t(numUnits));

  pictureTiming.m_numNalusInDuMinus1[0] = uint32_t(duData[0].numNalus - 1);
  for (int i = 1; i < numUnits; i++)
  {
    // Running totals of 3, 5 and 9 NAL units mean units of 3, 2 and 4, stored as 2, 1 and 3.
    pictureTiming.m_numNalusInDuMinus1[size_t(i)] = uint32_t(duData[size_t(i)].numNalus - duData[size_t(i - 1)].numNalus - 1);
  }
  if (numUnits == 1)
  {
    pictureTiming.m_duCpbRemovalDelayMinus1[0] = 0;
    return;
  }
  pictureTiming.m_duCpbRemovalDelayMinus1[size_t(numUnits - 1)] = 0;

  // Removal times of the units in sub-picture clock ticks before the last one, from the
  // bits still to arrive at the target bit rate; they are spread so that each unit leaves
  // at least one tick after the next.
  const int64_t factor = int64_t(hrd.getTickDivisorMinus2()) + 2;
  // Largest offset that still falls inside one clock tick: 99 when the tick is divided by 100.
  const int64_t maxDiff = factor - 1;
  // Integer division, so a fractional picture rate is rounded down. A zero tick length yields 0,
  // which makes all removal times 0 instead of dividing by zero.
  const int64_t ticksPerSecond =
    vui.getTimingInfo()->getNumUnitsInTick() ? vui.getTimingInfo()->getTimeScale() / vui.getTimingInfo()->getNumUnitsInTick() : 0;
  const int64_t bitRate = m_encTop->getTargetBitrate();
  auto removalTicks = [&](int i) -> int64_t {
    if (bitRate <= 0)
    {
      return 0;  // no target rate: no spread
    }
    // With 40000 bits still to arrive, 50 ticks per second, a factor of 100 and 1000000 bits per
    // second, this is 200 sub-ticks. The 64-bit cast comes first to keep the product from
    // overflowing an int.
    return (int64_t(duData[size_t(numUnits - 1)].numBits) - duData[size_t(i)].numBits) * ticksPerSecond * factor / bitRate;
  };
  // Counts the units whose wanted time exceeds maxDiff; the loop below reserves one slot for each
  // at the top of the range.
  int64_t numLate = 0;
  for (int i = numUnits - 2; i >= 0; i--)
  {
    if (removalTicks(i) > maxDiff)
    {
      numLate++;
    }
  }
  int64_t prev = 0;
  int64_t acc = 0;
  // Walks backwards from the last unit. With maxDiff 99 and wanted times of 120 for unit 1 and 200
  // for unit 0, numLate is 2: unit 1 is pulled back to 98 and stores 97, then unit 0 takes 99 and
  // stores 0.
  for (int i = numUnits - 2; i >= 0; i--)
  {
    int64_t ticks = removalTicks(i);
    bool spread = false;
    if (ticks > maxDiff)
    {
      if (prev >= maxDiff - numLate)
      {
        ticks = prev + 1;
        spread = true;
      }
      else
      {
        ticks = maxDiff - numLate + 1;
      }
    }
    // Stored as the gap to the following unit, minus one. Two units wanting the same time give -1,
    // which is raised to 0 and so still leaves them one sub-tick apart.
    int64_t value = ticks - prev - 1;
    if (value < 0)
    {
      value = 0;
    }
    else if (numLate > 0 && spread)
    {
      numLate--;
    }
    pictureTiming.m_duCpbRemovalDelayMinus1[size_t(i)] = uint32_t(value);
    // Accumulates the time really reached, not the one wanted, so a raised value pushes all
    // earlier units along with it.
    acc += value + 1;
    prev = acc;
  }
}

// Does nothing without sub-picture parameters, since the per-unit arrays are sized only when those
// are present.
void TEncGOP::refreshTimingSeiUnits(SEIPictureTiming* pictureTimingSEI, const TComSPS* sps,
                                    const DecodingUnitTallies& duData)
{
  if (pictureTimingSEI == nullptr || !sps->getVuiParameters()->getHrdParameters()->getSubPicCpbParamsPresentFlag())
  {
    return;
  }
  xComputeDecodingUnitValues(*pictureTimingSEI, *sps, duData);
}

// Drains the nested list into the leading list, one nesting message per entry. Call it after the
// picture and timing messages are created and before writePictureSeiMessages.
void TEncGOP::createNestedSeiMessages(SEIMessages& leadingSeiMessages, SEIMessages& nestedSeiMessages)
{
  while (!nestedSeiMessages.empty())
  {
    SEI* nested = nestedSeiMessages.front();
    nestedSeiMessages.pop_front();
    auto* nesting = new SEIScalableNesting;
    m_seiEncoder.fillScalableNesting(nesting, SEIMessages{ nested });
    leadingSeiMessages.push_back(nesting);
  }
}

// Writes active parameter sets, buffering period, picture timing, the first decoding unit info,
// nesting messages and then the rest. A test write leaves both lists intact so the same messages
// can be written again; the real write consumes them.
void TEncGOP::emitLeadingSeiInOrder(SEIMessages& leadingSeiMessages, SEIMessages& duInfoSeiMessages,
                                    AccessUnitList& accessUnit, int temporalId, const TComSPS* sps, bool testWrite)
{
  // After the VPS, SPS, PPS and access unit delimiter at the start of the unit.
  AccessUnitList::iterator pos = accessUnit.begin();
  while (pos != accessUnit.end() && (*pos)->m_nalUnitType >= NAL_UNIT_VPS &&
         (*pos)->m_nalUnitType <= NAL_UNIT_ACCESS_UNIT_DELIMITER)
  {
    ++pos;
  }
  // Types are taken out of a copy, which keeps the caller's list whole for the second pass.
  SEIMessages remaining = leadingSeiMessages;
  auto writeGroup = [&](SEIMessages group, bool onePerUnit) {
    if (onePerUnit)
    {
      writeSeiNalUnitPerMessage(NAL_UNIT_PREFIX_SEI, group, accessUnit, pos, temporalId, sps);
    }
    else
    {
      writeSeiNalUnit(group, accessUnit, pos, temporalId, sps);
    }
    if (!testWrite)
    {
      clearSeiMessageList(group);
    }
  };
  for (SEI::PayloadType type : { SEI::ACTIVE_PARAMETER_SETS, SEI::BUFFERING_PERIOD, SEI::PICTURE_TIMING })
  {
    SEIMessages group = takeSeiMessagesByType(remaining, type);
    assert(group.size() <= 1);
    writeGroup(group, false);
  }
  if (!duInfoSeiMessages.empty())
  {
    // This message describes unit 0 and so belongs with the leading SEI. The others stay in the
    // list for emitDecodingUnitSeis to place.
    SEIMessages first{ duInfoSeiMessages.front() };
    if (!testWrite)
    {
      duInfoSeiMessages.pop_front();
    }
    writeGroup(first, false);
  }
  writeGroup(takeSeiMessagesByType(remaining, SEI::SCALABLE_NESTING), true);
  writeGroup(remaining, true);
  if (!testWrite)
  {
    // Each message was already cleared through its group, so only the stale pointers are dropped
    // here.
    leadingSeiMessages.clear();
  }
}

// Adds the SEI overhead to the tallies. Because they are running totals, the leading units count
// in every entry, not just the first. A test unit of 3 NAL units with decoding unit info enabled
// raises the NAL totals by 3, 4, 5 and so on.
void TEncGOP::addLeadingSeiToUnitTally(const AccessUnitList& testAU, DecodingUnitTallies& duData)
{
  if (duData.empty())
  {
    return;
  }
  int numNalus = int(testAU.size());
  int numBytes = 0;
  for (const NALUnitEBSP* nalu : testAU)
  {
    numBytes += int(nalu->m_nalUnitData.str().size());
  }
  duData[0].numBits += 8 * numBytes;
  duData[0].numNalus += numNalus;
  // Starts at 1 because the info message of unit 0 is already part of testAU.
  for (size_t i = 1; i < duData.size(); i++)
  {
    if (m_encTop->getDecodingUnitInfoSEIEnabled())
    {
      // The decoding unit info SEI NAL unit in front of this unit.
      numNalus += 1;
      numBytes += 40;
    }
    duData[i].numBits += 8 * numBytes;
    duData[i].numNalus += numNalus;
  }
  // The hash travels in a suffix unit at the end of the picture, so it changes the last total
  // alone.
  if (m_encTop->getDecodedPictureHashSEIEnabled())
  {
    duData.back().numBits += 160;
    duData.back().numNalus += 1;
  }
}

// The delays depend on the size of the SEI that carries them, so the messages are written twice:
// once to measure, then again after the delays are recomputed. It adds to duData, so a second call
// for the same picture would count the overhead twice.
void TEncGOP::writePictureSeiMessages(SEIMessages& leadingSeiMessages, SEIMessages& duInfoSeiMessages,
                                      AccessUnitList& accessUnit, int temporalId, const TComSPS* sps,
                                      DecodingUnitTallies& duData)
{
  SEIMessages pictureTimings = selectSeiMessagesByType(leadingSeiMessages, SEI::PICTURE_TIMING);
  assert(pictureTimings.size() < 2);
  auto* pictureTiming = pictureTimings.empty() ? nullptr : static_cast<SEIPictureTiming*>(pictureTimings.front());

  {
    AccessUnitList testAU;
    emitLeadingSeiInOrder(leadingSeiMessages, duInfoSeiMessages, testAU, temporalId, sps, true);
    addLeadingSeiToUnitTally(testAU, duData);
  }
  refreshTimingSeiUnits(pictureTiming, sps, duData);
  // Without a timing message in the list, the info messages keep the delays from
  // createPictureTimingSeiMessages. The test write removed nothing, so index i still matches the
  // unit number.
  if (pictureTiming != nullptr && !duInfoSeiMessages.empty())
  {
    int i = 0;
    for (SEI* sei : duInfoSeiMessages)
    {
      auto* du = static_cast<SEIDecodingUnitInfo*>(sei);
      du->m_decodingUnitIdx = i;
      du->m_duSptCpbRemovalDelay = int(pictureTiming->m_duCpbRemovalDelayMinus1[size_t(i)] + 1);
      du->m_dpbOutputDuDelayPresentFlag = false;
      i++;
    }
  }
  // Clears the messages it writes, so pictureTiming must not be used past this point.
  emitLeadingSeiInOrder(leadingSeiMessages, duInfoSeiMessages, accessUnit, temporalId, sps, false);
}

// Places the info messages of units 1 onwards between the NAL units already in the access unit.
// Needs the totals as updated by writePictureSeiMessages, which include these messages.
void TEncGOP::emitDecodingUnitSeis(SEIMessages& duInfoSeiMessages, AccessUnitList& accessUnit, int temporalId,
                                   const TComSPS* sps, const DecodingUnitTallies& duData)
{
  if (m_encTop->getDecodingUnitInfoSEIEnabled() &&
      sps->getVuiParameters()->getHrdParameters()->getSubPicCpbParamsPresentFlag() && !duData.empty())
  {
    AccessUnitList::iterator pos = accessUnit.begin();
    int count = 0;
    // Stops behind the last NAL unit of unit 0. With totals of 5 and 9, five units are skipped,
    // the message becomes the sixth, and three more steps reach the end of unit 1.
    for (; pos != accessUnit.end() && count < duData[0].numNalus; ++pos)
    {
      count++;
    }
    for (size_t d = 1; d < duData.size(); d++)
    {
      if (duInfoSeiMessages.empty())
      {
        assert(false);
        break;
      }
      SEIMessages next{ duInfoSeiMessages.front() };
      duInfoSeiMessages.pop_front();
      writeSeiNalUnit(next, accessUnit, pos, temporalId, sps);
      clearSeiMessageList(next);
      // The insertion lands in front of pos, so the loop below never passes the new unit and it
      // has to be counted by hand.
      count++;
      for (; pos != accessUnit.end() && count < duData[d].numNalus; ++pos)
      {
        count++;
      }
    }
  }
  // Also releases messages that were never placed, for instance when there are no tallies.
  clearSeiMessageList(duInfoSeiMessages);
}

// Call it once the picture is fully reconstructed and its slices are in the access unit, as the
// hash covers the final samples and is appended behind them. When hashing is off, digest is left
// unchanged.
void TEncGOP::writeDecodedPictureHashSei(const TComPic* pic, AccessUnitList& accessUnit, int temporalId,
                                         const TComSPS* sps, std::string& digest)
{
  if (m_encTop->getDecodedPictureHashSEIEnabled() == 0)
  {
    return;
  }
  const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { sps->getBitDepth(CHANNEL_TYPE_LUMA),
                                                sps->getBitDepth(CHANNEL_TYPE_CHROMA) };
  SEIMessages trailing{ new SEIDecodedPictureHash };
  m_seiEncoder.fillDecodedPictureHash(static_cast<SEIDecodedPictureHash*>(trailing.front()), pic, digest, bitDepths);
  AccessUnitList::iterator end = accessUnit.end();
  writeSeiNalUnitPerMessage(NAL_UNIT_SUFFIX_SEI, trailing, accessUnit, end, temporalId, sps);
  clearSeiMessageList(trailing);
}
