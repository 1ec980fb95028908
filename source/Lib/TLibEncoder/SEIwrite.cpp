/*
 * Serialises a list of SEI messages into a bitstream as type, size and payload. The size comes
 * before the payload, so a message is written twice: first into a bit counter to learn its length,
 * then into the real destination. The element writers all send their bits to whatever bitstream is
 * currently bound, so rebinding it decides where output goes. A dispatcher picks the payload
 * writer from the message type and pads the result to whole bytes. Scalable nesting calls back
 * into the list writer, so counting and writing also recurse. Several timing payloads take their
 * field widths from the HRD parameters of the SPS, which must therefore match the SPS that the
 * reader has active.
 */
#include "SEIwrite.h"

#include <cassert>

#include "TLibCommon/TComBitCounter.h"

namespace
{
// Needs an SPS whose VUI and HRD pointers are both set, because neither is tested here. The result
// refers to the object behind those pointers, so it must not outlive it.
const TComHRD& hrdOf(const TComSPS& sps) { return *sps.getVuiParameters()->getHrdParameters(); }
// Either the NAL or the VCL set is enough, since the CPB and DPB delays of picture timing are
// common to both.
bool hasHrdParameters(const TComHRD& hrd)
{
  return hrd.getNalHrdParametersPresentFlag() || hrd.getVclHrdParametersPresentFlag();
}
}  // namespace

// The bit count of the destination should be a multiple of 8 on entry. Padding is decided from
// that running count, while the counting pass starts from zero, so a different starting phase
// would make the announced size disagree with the bits written.
void SEIWriter::writeSeiMessageList(TComBitIf& bitstream, const SEIMessages& seiList, const TComSPS* sps,
                                    bool isNested)
{
  // This counter is local to the call, so a nested list measures its own messages without
  // disturbing the count that the outer call is taking.
  TComBitCounter counter;
  for (const SEI* sei : seiList)
  {
    // First pass into the counter gives the payload size.
    setBitstream(&counter);
    // The counter is reused for the whole list; without the reset, a message's size would include
    // the messages before it.
    counter.resetCount();
    writeSeiPayload(counter, *sei, sps);
    const uint32_t payload_data_num_bits = counter.getWrittenBitCount();
    // Holds because writeSeiPayload ends by aligning to a byte, and it makes the division by 8
    // below exact.
    assert(0 == payload_data_num_bits % 8);

    // The type and size must go to the real destination, so the binding is switched back from the
    // counter before they are written.
    setBitstream(&bitstream);
    xWriteByteRun(uint32_t(sei->payloadType()));
    xWriteByteRun(payload_data_num_bits / 8);
    writeSeiPayload(bitstream, *sei, sps);
  }
  // Matters for an empty list, where the loop never binds anything and the trailing bits below
  // would otherwise go to the previously bound stream.
  setBitstream(&bitstream);
  if (!isNested)
  {
    // The stop bit ends the whole SEI NAL unit payload, so only the outermost list writes it.
    // Inside a nesting message it would land in the middle of the enclosing payload.
    writeStopBitAndAlign();
  }
}

// Codes a number as a run of 255 bytes followed by one final byte below 255, the sum being the
// value. 300 becomes 255, 45, and 254 is a single byte. An exact 255 becomes 255, 0, because the
// final byte is what ends the run and so can't be left out.
void SEIWriter::xWriteByteRun(uint32_t value)
{
  while (value >= 255)
  {
    writeFixedLengthCode(255, 8);
    value -= 255;
  }
  writeFixedLengthCode(value, 8);
}

// Writes the body alone, without type or size, and runs identically for the counting and the real
// pass. Both passes must yield the same bits, so the payload writers should depend only on the
// message and the SPS.
void SEIWriter::writeSeiPayload(TComBitIf& bitstream, const SEI& sei, const TComSPS* sps)
{
  setBitstream(&bitstream);
  const bool needsSps = sei.payloadType() == SEI::BUFFERING_PERIOD || sei.payloadType() == SEI::PICTURE_TIMING ||
                        sei.payloadType() == SEI::DECODING_UNIT_INFO;
  // Only these three types read the SPS, so a null one is acceptable for the others. A nesting
  // message hands its SPS on, so it needs a valid one as soon as it contains any of the three.
  assert(!needsSps || sps != nullptr);
  (void)needsSps;
  switch (sei.payloadType())
  {
  case SEI::BUFFERING_PERIOD: xWriteBufferingPeriod(static_cast<const SEIBufferingPeriod&>(sei), *sps); break;
  case SEI::PICTURE_TIMING: xWritePictureTiming(static_cast<const SEIPictureTiming&>(sei), *sps); break;
  case SEI::USER_DATA_UNREGISTERED:
    xWriteUserDataUnregistered(static_cast<const SEIuserDataUnregistered&>(sei));
    break;
  case SEI::RECOVERY_POINT: xWriteRecoveryPoint(static_cast<const SEIRecoveryPoint&>(sei)); break;
  case SEI::TONE_MAPPING_INFO: xWriteToneMappingInfo(static_cast<const SEIToneMappingInfo&>(sei)); break;
  case SEI::FRAME_PACKING: xWriteFramePacking(static_cast<const SEIFramePacking&>(sei)); break;
  case SEI::DISPLAY_ORIENTATION: xWriteDisplayOrientation(static_cast<const SEIDisplayOrientation&>(sei)); break;
  case SEI::SOP_DESCRIPTION: xWriteSOPDescription(static_cast<const SEISOPDescription&>(sei)); break;
  case SEI::ACTIVE_PARAMETER_SETS:
    xWriteActiveParameterSets(static_cast<const SEIActiveParameterSets&>(sei));
    break;
  case SEI::DECODING_UNIT_INFO: xWriteDecodingUnitInfo(static_cast<const SEIDecodingUnitInfo&>(sei), *sps); break;
  case SEI::TEMPORAL_LEVEL0_INDEX:
    xWriteTemporalLevel0Index(static_cast<const SEITemporalLevel0Index&>(sei));
    break;
  case SEI::DECODED_PICTURE_HASH: xWriteDecodedPictureHash(static_cast<const SEIDecodedPictureHash&>(sei)); break;
  case SEI::SCALABLE_NESTING:
    xWriteScalableNesting(bitstream, static_cast<const SEIScalableNesting&>(sei), sps);
    break;
  case SEI::REGION_REFRESH_INFO:
    xWriteGradualDecodingRefreshInfo(static_cast<const SEIGradualDecodingRefreshInfo&>(sei));
    break;
  // The message has no body: its presence is the information. No bits are written, the alignment
  // adds none, and the size is 0.
  case SEI::NO_DISPLAY: break;
  case SEI::TIME_CODE: xWriteTimeCode(static_cast<const SEITimeCode&>(sei)); break;
  case SEI::MASTERING_DISPLAY_COLOUR_VOLUME:
    xWriteMasteringDisplayColourVolume(static_cast<const SEIMasteringDisplayColourVolume&>(sei));
    break;
  case SEI::SEGM_RECT_FRAME_PACKING:
    xWriteSegmentedRectFramePacking(static_cast<const SEISegmentedRectFramePacking&>(sei));
    break;
  case SEI::TEMP_MOTION_CONSTRAINED_TILE_SETS:
    xWriteTempMotionConstrainedTileSets(static_cast<const SEITempMotionConstrainedTileSets&>(sei));
    break;
  case SEI::CHROMA_SAMPLING_FILTER_HINT:
    xWriteChromaSamplingFilterHint(static_cast<const SEIChromaSamplingFilterHint&>(sei));
    break;
  case SEI::KNEE_FUNCTION_INFO: xWriteKneeFunctionInfo(static_cast<const SEIKneeFunctionInfo&>(sei)); break;
  default: assert(!"Unhandled SEI message"); break;
  }
  xWriteByteAlign();
}

// payload_bit_equal_to_one, then payload_bit_equal_to_zero up to the byte boundary.
void SEIWriter::xWriteByteAlign()
{
  // A payload that already ends on a byte boundary gets no padding at all. One that ends after 17
  // bits gets a 1 and six 0 bits, making 24.
  if (m_pcBitIf->getWrittenBitCount() % 8 != 0)
  {
    writeOneBit(1);
    while (m_pcBitIf->getWrittenBitCount() % 8 != 0)
    {
      writeOneBit(0);
    }
  }
}

void SEIWriter::xWriteBufferingPeriod(const SEIBufferingPeriod& sei, const TComSPS& sps)
{
  const TComHRD& hrd = hrdOf(sps);
  // The HRD stores the widths minus one, so a stored 23 means a field of 24 bits.
  const uint32_t lenCpb = hrd.getCpbRemovalDelayLengthMinus1() + 1;
  const uint32_t lenDpb = hrd.getDpbOutputDelayLengthMinus1() + 1;
  const uint32_t lenInitial = hrd.getInitialCpbRemovalDelayLengthMinus1() + 1;

  writeUnsignedExpGolomb(sei.m_bpSeqParameterSetId);
  if (!hrd.getSubPicCpbParamsPresentFlag())
  {
    writeOneBit(sei.m_rapCpbParamsPresentFlag);
  }
  if (sei.m_rapCpbParamsPresentFlag)
  {
    writeFixedLengthCode(sei.m_cpbDelayOffset, lenCpb);
    writeFixedLengthCode(sei.m_dpbDelayOffset, lenDpb);
  }
  writeOneBit(sei.m_concatenationFlag);
  // Sent minus one, so the delta must be at least 1. With a width of 8 bits, the codes 0 to 255
  // stand for deltas 1 to 256.
  writeFixedLengthCode(sei.m_auCpbRemovalDelayDelta - 1, lenCpb);
  // The alternative delays are needed when decoding units can be removed separately or when
  // alternative CPB parameters were signalled above. The reader derives the same condition, so no
  // extra flag is sent.
  const bool withAlt = hrd.getSubPicCpbParamsPresentFlag() || sei.m_rapCpbParamsPresentFlag;
  // Pass 0 handles the NAL values and pass 1 the VCL values; the pass number is also the second
  // index of the delay arrays. A set that the HRD doesn't declare is skipped without leaving any
  // mark in the payload.
  for (int nalOrVcl = 0; nalOrVcl < 2; nalOrVcl++)
  {
    const bool present =
      nalOrVcl == 0 ? hrd.getNalHrdParametersPresentFlag() : hrd.getVclHrdParametersPresentFlag();
    if (!present)
    {
      continue;
    }
    const uint32_t numCpb = hrd.getCpbCntMinus1(0) + 1;
    assert(numCpb <= uint32_t(MAX_CPB_CNT));
    for (uint32_t i = 0; i < numCpb; i++)
    {
      writeFixedLengthCode(sei.m_initialCpbRemovalDelay[i][nalOrVcl], lenInitial);
      writeFixedLengthCode(sei.m_initialCpbRemovalDelayOffset[i][nalOrVcl], lenInitial);
      if (withAlt)
      {
        writeFixedLengthCode(sei.m_initialAltCpbRemovalDelay[i][nalOrVcl], lenInitial);
        writeFixedLengthCode(sei.m_initialAltCpbRemovalDelayOffset[i][nalOrVcl], lenInitial);
      }
    }
  }
}

// The payload grows in stages: field information if the VUI asks for it, then picture delays if
// there is an HRD, then decoding unit data if sub-picture parameters are in use and are carried in
// this message. The early returns end it at the last stage that applies, and the reader finds the
// same end from the SPS.
void SEIWriter::xWritePictureTiming(const SEIPictureTiming& sei, const TComSPS& sps)
{
  const TComVUI& vui = *sps.getVuiParameters();
  const TComHRD& hrd = hrdOf(sps);
  if (vui.getFrameFieldInfoPresentFlag())
  {
    writeFixedLengthCode(sei.m_picStruct, 4);
    writeFixedLengthCode(sei.m_sourceScanType, 2);
    writeOneBit(sei.m_duplicateFlag);
  }
  if (!hasHrdParameters(hrd))
  {
    return;
  }
  // Also sent minus one, so a removal delay of 0 can't be represented.
  writeFixedLengthCode(sei.m_auCpbRemovalDelay - 1, hrd.getCpbRemovalDelayLengthMinus1() + 1);
  writeFixedLengthCode(sei.m_picDpbOutputDelay, hrd.getDpbOutputDelayLengthMinus1() + 1);
  if (!hrd.getSubPicCpbParamsPresentFlag())
  {
    return;
  }
  writeFixedLengthCode(sei.m_picDpbOutputDuDelay, hrd.getDpbOutputDelayDuLengthMinus1() + 1);
  if (!hrd.getSubPicCpbParamsInPicTimingSEIFlag())
  {
    return;
  }
  const uint32_t lenDu = hrd.getDuCpbRemovalDelayLengthMinus1() + 1;
  writeUnsignedExpGolomb(sei.m_numDecodingUnitsMinus1);
  writeOneBit(sei.m_duCommonCpbRemovalDelayFlag);
  if (sei.m_duCommonCpbRemovalDelayFlag)
  {
    writeFixedLengthCode(sei.m_duCommonCpbRemovalDelayMinus1, lenDu);
  }
  // The loop below runs up to and including the stored number, so the vector must hold one more
  // entry than that.
  assert(sei.m_numNalusInDuMinus1.size() > sei.m_numDecodingUnitsMinus1);
  for (uint32_t i = 0; i <= sei.m_numDecodingUnitsMinus1; i++)
  {
    writeUnsignedExpGolomb(sei.m_numNalusInDuMinus1[i]);
    // The last decoding unit gets no delay of its own. With m_numDecodingUnitsMinus1 equal to 2,
    // three NAL unit counts are written but only delays 0 and 1, so the delay vector may be one
    // entry shorter than the count vector.
    if (!sei.m_duCommonCpbRemovalDelayFlag && i < sei.m_numDecodingUnitsMinus1)
    {
      assert(sei.m_duCpbRemovalDelayMinus1.size() > i);
      writeFixedLengthCode(sei.m_duCpbRemovalDelayMinus1[i], lenDu);
    }
  }
}

void SEIWriter::xWriteUserDataUnregistered(const SEIuserDataUnregistered& sei)
{
  for (int i = 0; i < ISO_IEC_11578_LEN; i++)
  {
    writeFixedLengthCode(sei.m_uuid_iso_iec_11578[i], 8);
  }
  // No length is written for the user data; a reader gets it from the payload size less the UUID.
  // Empty data leaves just the UUID.
  for (uint8_t byte : sei.m_userData)
  {
    writeFixedLengthCode(byte, 8);
  }
}

void SEIWriter::xWriteRecoveryPoint(const SEIRecoveryPoint& sei)
{
  writeSignedExpGolomb(sei.m_recoveryPocCnt);
  writeOneBit(sei.m_exactMatchingFlag);
  writeOneBit(sei.m_brokenLinkFlag);
}

void SEIWriter::xWriteToneMappingInfo(const SEIToneMappingInfo& sei)
{
  writeUnsignedExpGolomb(uint32_t(sei.m_toneMapId));
  writeOneBit(sei.m_toneMapCancelFlag);
  // A cancel message ends here: it withdraws an earlier mapping by its id, so the remaining fields
  // of the object are not read.
  if (sei.m_toneMapCancelFlag)
  {
    return;
  }
  writeOneBit(sei.m_toneMapPersistenceFlag);
  writeFixedLengthCode(uint32_t(sei.m_codedDataBitDepth), 8);
  writeFixedLengthCode(uint32_t(sei.m_targetBitDepth), 8);
  writeUnsignedExpGolomb(uint32_t(sei.m_modelId));
  // Interval starts and pivots take whole bytes of their bit depth.
  const uint32_t codedBits = uint32_t((sei.m_codedDataBitDepth + 7) / 8) * 8;
  // Rounds up to whole bytes: a depth of 8 gives 8 bits, while 10 gives (10 + 7) / 8 = 2 bytes,
  // hence 16 bits.
  const uint32_t targetBits = uint32_t((sei.m_targetBitDepth + 7) / 8) * 8;
  switch (sei.m_modelId)
  {
  case 0:
    writeFixedLengthCode(uint32_t(sei.m_minValue), 32);
    writeFixedLengthCode(uint32_t(sei.m_maxValue), 32);
    break;
  case 1:
    writeFixedLengthCode(uint32_t(sei.m_sigmoidMidpoint), 32);
    writeFixedLengthCode(uint32_t(sei.m_sigmoidWidth), 32);
    break;
  case 2:
  {
    // There is one interval start for each target code value, so the table grows as a power of
    // two: a target depth of 8 needs 256 entries. The count isn't sent, because the reader works
    // it out from the target depth.
    const size_t num = size_t(1) << sei.m_targetBitDepth;
    assert(sei.m_startOfCodedInterval.size() >= num);
    for (size_t i = 0; i < num; i++)
    {
      writeFixedLengthCode(uint32_t(sei.m_startOfCodedInterval[i]), codedBits);
    }
    break;
  }
  case 3:
    writeFixedLengthCode(uint32_t(sei.m_numPivots), 16);
    // Coded and target pivots are written as interleaved pairs, so both vectors must cover the
    // announced count.
    assert(sei.m_codedPivotValue.size() >= size_t(sei.m_numPivots));
    assert(sei.m_targetPivotValue.size() >= size_t(sei.m_numPivots));
    for (int i = 0; i < sei.m_numPivots; i++)
    {
      writeFixedLengthCode(uint32_t(sei.m_codedPivotValue[size_t(i)]), codedBits);
      writeFixedLengthCode(uint32_t(sei.m_targetPivotValue[size_t(i)]), targetBits);
    }
    break;
  case 4:
    writeFixedLengthCode(uint32_t(sei.m_cameraIsoSpeedIdc), 8);
    // 255 is an escape value: only then does an explicit 32-bit number follow. The exposure index
    // below works the same way.
    if (sei.m_cameraIsoSpeedIdc == 255)
    {
      writeFixedLengthCode(uint32_t(sei.m_cameraIsoSpeedValue), 32);
    }
    writeFixedLengthCode(uint32_t(sei.m_exposureIndexIdc), 8);
    if (sei.m_exposureIndexIdc == 255)
    {
      writeFixedLengthCode(uint32_t(sei.m_exposureIndexValue), 32);
    }
    writeOneBit(sei.m_exposureCompensationValueSignFlag);
    writeFixedLengthCode(uint32_t(sei.m_exposureCompensationValueNumerator), 16);
    writeFixedLengthCode(uint32_t(sei.m_exposureCompensationValueDenomIdc), 16);
    writeFixedLengthCode(uint32_t(sei.m_refScreenLuminanceWhite), 32);
    writeFixedLengthCode(uint32_t(sei.m_extendedRangeWhiteLevel), 32);
    writeFixedLengthCode(uint32_t(sei.m_nominalBlackLevelLumaCodeValue), 16);
    writeFixedLengthCode(uint32_t(sei.m_nominalWhiteLevelLumaCodeValue), 16);
    writeFixedLengthCode(uint32_t(sei.m_extendedWhiteLevelLumaCodeValue), 16);
    break;
  default: assert(!"Undefined SEIToneMapModelId"); break;
  }
}

void SEIWriter::xWriteFramePacking(const SEIFramePacking& sei)
{
  writeUnsignedExpGolomb(uint32_t(sei.m_arrangementId));
  writeOneBit(sei.m_arrangementCancelFlag);
  if (!sei.m_arrangementCancelFlag)
  {
    writeFixedLengthCode(uint32_t(sei.m_arrangementType), 7);
    writeOneBit(sei.m_quincunxSamplingFlag);
    writeFixedLengthCode(uint32_t(sei.m_contentInterpretationType), 6);
    writeOneBit(sei.m_spatialFlippingFlag);
    writeOneBit(sei.m_frame0FlippedFlag);
    writeOneBit(sei.m_fieldViewsFlag);
    writeOneBit(sei.m_currentFrameIsFrame0Flag);
    writeOneBit(sei.m_frame0SelfContainedFlag);
    writeOneBit(sei.m_frame1SelfContainedFlag);
    // The grid positions are left out for quincunx sampling and for arrangement type 5. The reader
    // tests the two fields already sent, so this condition has to agree with what was written
    // above.
    if (!sei.m_quincunxSamplingFlag && sei.m_arrangementType != 5)
    {
      writeFixedLengthCode(uint32_t(sei.m_frame0GridPositionX), 4);
      writeFixedLengthCode(uint32_t(sei.m_frame0GridPositionY), 4);
      writeFixedLengthCode(uint32_t(sei.m_frame1GridPositionX), 4);
      writeFixedLengthCode(uint32_t(sei.m_frame1GridPositionY), 4);
    }
    writeFixedLengthCode(uint32_t(sei.m_arrangementReservedByte), 8);
    writeOneBit(sei.m_arrangementPersistenceFlag);
  }
  // Stands outside the cancel test on purpose of the syntax: this flag is present even when the
  // arrangement is cancelled.
  writeOneBit(sei.m_upsampledAspectRatio);
}

void SEIWriter::xWriteDisplayOrientation(const SEIDisplayOrientation& sei)
{
  writeOneBit(sei.m_cancelFlag);
  if (!sei.m_cancelFlag)
  {
    writeOneBit(sei.m_horFlip);
    writeOneBit(sei.m_verFlip);
    writeFixedLengthCode(sei.m_anticlockwiseRotation, 16);
    writeOneBit(sei.m_persistenceFlag);
  }
}

void SEIWriter::xWriteSOPDescription(const SEISOPDescription& sei)
{
  writeUnsignedExpGolomb(sei.m_sopSeqParameterSetId);
  writeUnsignedExpGolomb(sei.m_numPicsInSopMinus1);
  // The stored number is one less than the picture count, so it must stay strictly below the array
  // capacity for the inclusive loop to remain in bounds.
  assert(sei.m_numPicsInSopMinus1 < uint32_t(SEISOPDescription::MAX_SOP_PICTURES));
  for (uint32_t i = 0; i <= sei.m_numPicsInSopMinus1; i++)
  {
    writeFixedLengthCode(sei.m_sopDescVclNaluType[i], 6);
    writeFixedLengthCode(sei.m_sopDescTemporalId[i], 3);
    // IDR pictures use no reference pictures, so they have no RPS index, and the reader skips the
    // field after seeing the NAL unit type.
    if (sei.m_sopDescVclNaluType[i] != NAL_UNIT_CODED_SLICE_IDR_W_RADL &&
        sei.m_sopDescVclNaluType[i] != NAL_UNIT_CODED_SLICE_IDR_N_LP)
    {
      writeUnsignedExpGolomb(sei.m_sopDescStRpsIdx[i]);
    }
    // The first picture has no POC delta; its entry in the array is ignored.
    if (i > 0)
    {
      writeSignedExpGolomb(sei.m_sopDescPocDelta[i]);
    }
  }
}

void SEIWriter::xWriteActiveParameterSets(const SEIActiveParameterSets& sei)
{
  writeFixedLengthCode(uint32_t(sei.m_activeVPSId), 4);
  writeOneBit(sei.m_selfContainedCvsFlag);
  writeOneBit(sei.m_noParameterSetUpdateFlag);
  writeUnsignedExpGolomb(uint32_t(sei.m_numSpsIdsMinus1));
  // The loop follows the vector while the reader follows the number just written, so the two have
  // to agree exactly.
  assert(sei.m_activeSeqParameterSetId.size() == size_t(sei.m_numSpsIdsMinus1 + 1));
  for (int id : sei.m_activeSeqParameterSetId)
  {
    writeUnsignedExpGolomb(uint32_t(id));
  }
}

void SEIWriter::xWriteDecodingUnitInfo(const SEIDecodingUnitInfo& sei, const TComSPS& sps)
{
  const TComHRD& hrd = hrdOf(sps);
  writeUnsignedExpGolomb(uint32_t(sei.m_decodingUnitIdx));
  if (hrd.getSubPicCpbParamsInPicTimingSEIFlag())
  {
    writeFixedLengthCode(uint32_t(sei.m_duSptCpbRemovalDelay), hrd.getDuCpbRemovalDelayLengthMinus1() + 1);
  }
  writeOneBit(sei.m_dpbOutputDuDelayPresentFlag);
  // The delay is sent only behind its own flag, and its width comes from the HRD rather than from
  // the message.
  if (sei.m_dpbOutputDuDelayPresentFlag)
  {
    writeFixedLengthCode(uint32_t(sei.m_picSptDpbOutputDuDelay), hrd.getDpbOutputDelayDuLengthMinus1() + 1);
  }
}

void SEIWriter::xWriteTemporalLevel0Index(const SEITemporalLevel0Index& sei)
{
  writeFixedLengthCode(sei.m_tl0Idx, 8);
  writeFixedLengthCode(sei.m_rapIdx, 8);
}

void SEIWriter::xWriteDecodedPictureHash(const SEIDecodedPictureHash& sei)
{
  assert(sei.m_method == HASHTYPE_MD5 || sei.m_method == HASHTYPE_CRC || sei.m_method == HASHTYPE_CHECKSUM);
  writeFixedLengthCode(uint32_t(sei.m_method), 8);
  // The digest length isn't sent separately, so m_pictureHash must already hold exactly the bytes
  // that belong to the method, in output order.
  for (uint8_t byte : sei.m_pictureHash)
  {
    writeFixedLengthCode(byte, 8);
  }
}

// Writes which operation points or layers the nested messages apply to, then the messages
// themselves. As this runs in both passes of the outer message, and the inner list has two passes
// of its own, a singly nested payload is produced four times.
void SEIWriter::xWriteScalableNesting(TComBitIf& bitstream, const SEIScalableNesting& sei, const TComSPS* sps)
{
  writeOneBit(sei.m_bitStreamSubsetFlag);
  writeOneBit(sei.m_nestingOpFlag);
  if (sei.m_nestingOpFlag)
  {
    writeOneBit(sei.m_defaultOpFlag);
    writeUnsignedExpGolomb(sei.m_nestingNumOpsMinus1);
    assert(sei.m_nestingNumOpsMinus1 < uint32_t(SEIScalableNesting::MAX_NESTING_OPS));
    // With the default flag set, entry 0 is implied and not written. For m_nestingNumOpsMinus1
    // equal to 2, entries 1 and 2 follow; for 0, none do.
    for (uint32_t i = sei.m_defaultOpFlag ? 1 : 0; i <= sei.m_nestingNumOpsMinus1; i++)
    {
      writeFixedLengthCode(sei.m_nestingMaxTemporalIdPlus1[i], 3);
      writeUnsignedExpGolomb(sei.m_nestingOpIdx[i]);
    }
  }
  else
  {
    writeOneBit(sei.m_allLayersFlag);
    if (!sei.m_allLayersFlag)
    {
      writeFixedLengthCode(sei.m_nestingNoOpMaxTemporalIdPlus1, 3);
      writeUnsignedExpGolomb(sei.m_nestingNumLayersMinus1);
      assert(sei.m_nestingNumLayersMinus1 < uint32_t(SEIScalableNesting::MAX_NESTING_LAYERS));
      for (uint32_t i = 0; i <= sei.m_nestingNumLayersMinus1; i++)
      {
        writeFixedLengthCode(sei.m_nestingLayerId[i], 6);
      }
    }
  }
  // Nested messages have to start on a byte boundary. The filler here is all zeros, unlike the
  // padding at the end of a payload, which starts with a 1.
  while (m_pcBitIf->getWrittenBitCount() % 8 != 0)
  {
    writeOneBit(0);  // nesting_zero_bit
  }
  // The nested messages end byte-aligned, so the outer payload needs no further padding. The SPS
  // is passed on for nested timing messages.
  writeSeiMessageList(bitstream, sei.m_nestedSEIs, sps, true);
}

void SEIWriter::xWriteGradualDecodingRefreshInfo(const SEIGradualDecodingRefreshInfo& sei)
{
  writeOneBit(sei.m_gdrForegroundFlag);
}

void SEIWriter::xWriteTimeCode(const SEITimeCode& sei)
{
  // Two bits limit the count to 0 to 3 sets; with 0 the message holds nothing else.
  writeFixedLengthCode(sei.m_numClockTs, 2);
  assert(sei.m_numClockTs <= uint32_t(SEITimeCode::MAX_TIMECODE_SEI_SETS));
  for (uint32_t i = 0; i < sei.m_numClockTs; i++)
  {
    const TComSEITimeSet& t = sei.m_timeSetArray[i];
    writeOneBit(t.clockTimeStampFlag);
    // A set without a clock timestamp takes just this one bit.
    if (!t.clockTimeStampFlag)
    {
      continue;
    }
    writeOneBit(t.numUnitFieldBasedFlag);
    writeFixedLengthCode(uint32_t(t.countingType), 5);
    writeOneBit(t.fullTimeStampFlag);
    writeOneBit(t.discontinuityFlag);
    writeOneBit(t.cntDroppedFlag);
    writeFixedLengthCode(uint32_t(t.numberOfFrames), 9);
    // A full timestamp always has seconds, minutes and hours, so no presence flags are needed.
    // Otherwise each unit depends on the one before: hours can be sent only if minutes are, and
    // minutes only if seconds are.
    if (t.fullTimeStampFlag)
    {
      writeFixedLengthCode(uint32_t(t.secondsValue), 6);
      writeFixedLengthCode(uint32_t(t.minutesValue), 6);
      writeFixedLengthCode(uint32_t(t.hoursValue), 5);
    }
    else
    {
      writeOneBit(t.secondsFlag);
      if (t.secondsFlag)
      {
        writeFixedLengthCode(uint32_t(t.secondsValue), 6);
        writeOneBit(t.minutesFlag);
        if (t.minutesFlag)
        {
          writeFixedLengthCode(uint32_t(t.minutesValue), 6);
          writeOneBit(t.hoursFlag);
          if (t.hoursFlag)
          {
            writeFixedLengthCode(uint32_t(t.hoursValue), 5);
          }
        }
      }
    }
    // The 5-bit length gives the width of the offset field, from 0 to 31 bits; 0 means that no
    // offset follows.
    writeFixedLengthCode(uint32_t(t.timeOffsetLength), 5);
    if (t.timeOffsetLength > 0)
    {
      // Sign and magnitude: the top bit of the field marks a negative value.
      const uint32_t code = t.timeOffsetValue >= 0
                              ? uint32_t(t.timeOffsetValue)
                              : (1u << (t.timeOffsetLength - 1)) | (0u - uint32_t(t.timeOffsetValue));
      writeFixedLengthCode(code, uint32_t(t.timeOffsetLength));
    }
  }
}

// Has no optional parts: six 16-bit primaries, two 16-bit white point values and two 32-bit
// luminances always make 24 bytes, so no padding is added.
void SEIWriter::xWriteMasteringDisplayColourVolume(const SEIMasteringDisplayColourVolume& sei)
{
  for (int i = 0; i < 3; i++)
  {
    writeFixedLengthCode(sei.m_primaries[i][0], 16);
    writeFixedLengthCode(sei.m_primaries[i][1], 16);
  }
  writeFixedLengthCode(sei.m_whitePoint[0], 16);
  writeFixedLengthCode(sei.m_whitePoint[1], 16);
  writeFixedLengthCode(sei.m_maxLuminance, 32);
  writeFixedLengthCode(sei.m_minLuminance, 32);
}

// Takes one byte in either case: 1 bit when cancelled or 4 bits otherwise, filled up by the
// alignment.
void SEIWriter::xWriteSegmentedRectFramePacking(const SEISegmentedRectFramePacking& sei)
{
  writeOneBit(sei.m_arrangementCancelFlag);
  if (!sei.m_arrangementCancelFlag)
  {
    writeFixedLengthCode(uint32_t(sei.m_contentInterpretationType), 2);
    writeOneBit(sei.m_arrangementPersistenceFlag);
  }
}

void SEIWriter::xWriteTempMotionConstrainedTileSets(const SEITempMotionConstrainedTileSets& sei)
{
  writeOneBit(sei.m_mc_all_tiles_exact_sample_value_match_flag);
  writeOneBit(sei.m_each_tile_one_tile_set_flag);
  // When every tile forms its own set, the tile grid already describes the sets. One common tier
  // and level may follow, and m_tile_set_data is not read.
  if (sei.m_each_tile_one_tile_set_flag)
  {
    writeOneBit(sei.m_max_mcts_tier_level_idc_present_flag);
    if (sei.m_max_mcts_tier_level_idc_present_flag)
    {
      writeOneBit(sei.m_max_mcts_tier_flag);
      writeFixedLengthCode(uint32_t(sei.m_max_mcts_level_idc), 8);
    }
    return;
  }
  writeOneBit(sei.m_limited_tile_set_display_flag);
  // The count is sent minus one, so an empty list would make the unsigned subtraction wrap.
  assert(!sei.m_tile_set_data.empty());
  writeUnsignedExpGolomb(uint32_t(sei.m_tile_set_data.size() - 1));
  for (const SEITempMotionConstrainedTileSets::TileSetData& set : sei.m_tile_set_data)
  {
    writeUnsignedExpGolomb(uint32_t(set.m_mcts_id));
    if (sei.m_limited_tile_set_display_flag)
    {
      writeOneBit(set.m_display_tile_set_flag);
    }
    // The two vectors are parallel: entry j of both gives the corners of one rectangle of tiles,
    // and a set may consist of several.
    assert(set.m_top_left_tile_index.size() == set.m_bottom_right_tile_index.size());
    assert(!set.m_top_left_tile_index.empty());
    writeUnsignedExpGolomb(uint32_t(set.m_top_left_tile_index.size() - 1));
    for (size_t j = 0; j < set.m_top_left_tile_index.size(); j++)
    {
      writeUnsignedExpGolomb(uint32_t(set.m_top_left_tile_index[j]));
      writeUnsignedExpGolomb(uint32_t(set.m_bottom_right_tile_index[j]));
    }
    // The flag per set is needed only if exact matching wasn't already declared for all tiles
    // above.
    if (!sei.m_mc_all_tiles_exact_sample_value_match_flag)
    {
      writeOneBit(set.m_exact_sample_value_match_flag);
    }
    writeOneBit(set.m_mcts_tier_level_idc_present_flag);
    if (set.m_mcts_tier_level_idc_present_flag)
    {
      writeOneBit(set.m_mcts_tier_flag);
      writeFixedLengthCode(uint32_t(set.m_mcts_level_idc), 8);
    }
  }
}

namespace
{
// The filters every chroma sampling filter hint carries, whatever the message holds:
// three vertical filters and one horizontal filter.
const int VER_FILTER_0[] = { -3, 13, 31, 23, 3 };
const int VER_FILTER_1[] = { -1, 25, 247 };
const int VER_FILTER_2[] = { -20, 186, 100 };
const int HOR_FILTER_0[] = { 1, 6, 1 };
}  // namespace

void SEIWriter::xWriteChromaSamplingFilterHint(const SEIChromaSamplingFilterHint& sei)
{
  writeFixedLengthCode(uint32_t(sei.m_verChromaFilterIdc), 8);
  writeFixedLengthCode(uint32_t(sei.m_horChromaFilterIdc), 8);
  writeOneBit(sei.m_verFilteringProcessFlag);
  // Coefficients are sent only for a direction whose idc is 1. If neither is, the payload ends
  // after 17 bits, before alignment.
  if (sei.m_verChromaFilterIdc != 1 && sei.m_horChromaFilterIdc != 1)
  {
    return;
  }
  writeUnsignedExpGolomb(3);  // target_format_idc
  // Each tap-length field holds the number of coefficients that follow it.
  auto writeFilter = [this](const int* coeffs, uint32_t num) {
    writeUnsignedExpGolomb(num);
    for (uint32_t i = 0; i < num; i++)
    {
      writeSignedExpGolomb(coeffs[i]);
    }
  };
  if (sei.m_verChromaFilterIdc == 1)
  {
    writeUnsignedExpGolomb(3);
    // The lambda receives a bare pointer, so these lengths must be kept equal to the array sizes,
    // and the number of calls equal to the filter count written just before.
    writeFilter(VER_FILTER_0, 5);
    writeFilter(VER_FILTER_1, 3);
    writeFilter(VER_FILTER_2, 3);
  }
  if (sei.m_horChromaFilterIdc == 1)
  {
    writeUnsignedExpGolomb(1);
    writeFilter(HOR_FILTER_0, 3);
  }
}

void SEIWriter::xWriteKneeFunctionInfo(const SEIKneeFunctionInfo& sei)
{
  writeUnsignedExpGolomb(uint32_t(sei.m_kneeId));
  writeOneBit(sei.m_kneeCancelFlag);
  if (sei.m_kneeCancelFlag)
  {
    return;
  }
  writeOneBit(sei.m_kneePersistenceFlag);
  writeFixedLengthCode(uint32_t(sei.m_kneeInputDrange), 32);
  writeFixedLengthCode(uint32_t(sei.m_kneeInputDispLuminance), 32);
  writeFixedLengthCode(uint32_t(sei.m_kneeOutputDrange), 32);
  writeFixedLengthCode(uint32_t(sei.m_kneeOutputDispLuminance), 32);
  writeUnsignedExpGolomb(uint32_t(sei.m_kneeNumKneePointsMinus1));
  // The count is stored minus one, so there is always at least one knee point. Input and output
  // values are interleaved in 10-bit fields, which limits them to 0 to 1023.
  const size_t num = size_t(sei.m_kneeNumKneePointsMinus1) + 1;
  assert(sei.m_kneeInputKneePoint.size() >= num && sei.m_kneeOutputKneePoint.size() >= num);
  for (size_t i = 0; i < num; i++)
  {
    writeFixedLengthCode(uint32_t(sei.m_kneeInputKneePoint[i]), 10);
    writeFixedLengthCode(uint32_t(sei.m_kneeOutputKneePoint[i]), 10);
  }
}
