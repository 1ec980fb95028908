// The payload readers of SEIReader, one per payload type.

#include <cstdarg>
#include <cstdio>
#include <iomanip>

#include "SEIread.h"

namespace
{
// Prints the warning of a refused message on standard output; the caller skips the message.
bool refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Gives false in every case, so a reader can end with "return refuse(...)" and report the skip in
// the same statement. The format carries its own full stop: hash_type 3 prints "Warning: Decoded
// picture hash SEI message with hash_type 3 (0 MD5, 1 CRC, 2 checksum). Ignoring." The printf
// attribute on the declaration lets the compiler check the arguments against the format, so keep
// casts such as the one to unsigned long long for %llu.
bool refuse(const char* format, ...)
{
  std::fputs("Warning: ", stdout);
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fputs(" Ignoring.\n", stdout);
  return false;
}

// Dereferences both the VUI and the HRD pointer, so the SPS must provide both objects. The readers
// that call it take the SPS by reference, which leaves the test for a missing SPS to whoever calls
// them.
const TComHRD& hrdOf(const TComSPS& sps) { return *sps.getVuiParameters()->getHrdParameters(); }
}  // namespace

// Field widths are not in the message itself but come from the HRD parameters of the SPS, so the
// wrong SPS would shift every field after the first fixed-length one. The single variable code
// receives each element in turn and must be stored before the next read overwrites it.
bool SEIReader::xParseBufferingPeriod(SEIBufferingPeriod& sei, uint32_t payloadSize, const TComSPS& sps,
                                      std::ostream* os)
{
  const TComHRD& hrd = hrdOf(sps);
  // The HRD stores lengths minus one, so a stored 23 means fields of 24 bits.
  const uint32_t lenCpb = hrd.getCpbRemovalDelayLengthMinus1() + 1;
  const uint32_t lenDpb = hrd.getDpbOutputDelayLengthMinus1() + 1;
  const uint32_t lenInitial = hrd.getInitialCpbRemovalDelayLengthMinus1() + 1;
  uint32_t code;

  xWriteSeiHeader(sei, os, payloadSize);
  readUvlcLogged(os, code, "bp_seq_parameter_set_id");
  sei.m_bpSeqParameterSetId = code;
  // With sub-picture parameters the flag is not in the payload, and m_rapCpbParamsPresentFlag
  // keeps the value the object was created with. The test that follows reads the member rather
  // than code for that reason.
  if (!hrd.getSubPicCpbParamsPresentFlag())
  {
    readFlagLogged(os, code, "irap_cpb_params_present_flag");
    sei.m_rapCpbParamsPresentFlag = code != 0;
  }
  if (sei.m_rapCpbParamsPresentFlag)
  {
    readCodeLogged(os, lenCpb, code, "cpb_delay_offset");
    sei.m_cpbDelayOffset = code;
    readCodeLogged(os, lenDpb, code, "dpb_delay_offset");
    sei.m_dpbDelayOffset = code;
  }
  readFlagLogged(os, code, "concatenation_flag");
  sei.m_concatenationFlag = code != 0;
  readCodeLogged(os, lenCpb, code, "au_cpb_removal_delay_delta_minus1");
  // Stored with the one added back, unlike members whose name ends in Minus1, which hold the coded
  // value: a coded 0 becomes a delta of 1.
  sei.m_auCpbRemovalDelayDelta = code + 1;

  // The count for sub-layer 0 is used. It has to be checked before the loops, because it becomes
  // the first index of the delay arrays.
  const uint32_t numCpb = hrd.getCpbCntMinus1(0) + 1;
  if (numCpb > uint32_t(MAX_CPB_CNT))
  {
    return refuse("Buffering period SEI message for %u CPBs (at most %d).", numCpb, MAX_CPB_CNT);
  }
  // Alternative delays are coded when either flag is set, so this must be evaluated after the IRAP
  // flag has been read.
  const bool withAlt = hrd.getSubPicCpbParamsPresentFlag() || sei.m_rapCpbParamsPresentFlag;
  // The second array index is 0 for the NAL parameters and 1 for the VCL ones, in the order they
  // are coded. With two CPBs, both kinds present and alternatives on, the loops read 2 * 2 * 4 =
  // 16 fields. A kind that is absent takes no bits and leaves its column untouched.
  for (int nalOrVcl = 0; nalOrVcl < 2; nalOrVcl++)
  {
    const bool present =
      nalOrVcl == 0 ? hrd.getNalHrdParametersPresentFlag() : hrd.getVclHrdParametersPresentFlag();
    if (!present)
    {
      continue;
    }
    for (uint32_t i = 0; i < numCpb; i++)
    {
      readCodeLogged(os, lenInitial, code,
                     nalOrVcl == 0 ? "nal_initial_cpb_removal_delay" : "vcl_initial_cpb_removal_delay");
      sei.m_initialCpbRemovalDelay[i][nalOrVcl] = code;
      readCodeLogged(os, lenInitial, code, "vcl_initial_cpb_removal_offset");
      sei.m_initialCpbRemovalDelayOffset[i][nalOrVcl] = code;
      if (withAlt)
      {
        readCodeLogged(os, lenInitial, code, "vcl_initial_alt_cpb_removal_delay");
        sei.m_initialAltCpbRemovalDelay[i][nalOrVcl] = code;
        readCodeLogged(os, lenInitial, code, "vcl_initial_alt_cpb_removal_offset");
        sei.m_initialAltCpbRemovalDelayOffset[i][nalOrVcl] = code;
      }
    }
  }
  return true;
}

// The payload grows in stages, each dependent on the HRD flags: frame fields, then access unit
// delays, then the sub-picture output delay, then the list of decoding units. Each early return is
// a complete message that simply ends at that stage, so it reports success.
bool SEIReader::xParsePictureTiming(SEIPictureTiming& sei, uint32_t payloadSize, const TComSPS& sps,
                                    std::ostream* os)
{
  const TComVUI& vui = *sps.getVuiParameters();
  const TComHRD& hrd = hrdOf(sps);
  uint32_t code;

  xWriteSeiHeader(sei, os, payloadSize);
  if (vui.getFrameFieldInfoPresentFlag())
  {
    readCodeLogged(os, 4, code, "pic_struct");
    sei.m_picStruct = code;
    readCodeLogged(os, 2, code, "source_scan_type");
    sei.m_sourceScanType = code;
    readFlagLogged(os, code, "duplicate_flag");
    sei.m_duplicateFlag = code != 0;
  }
  // The access unit delays are coded when at least one kind of HRD parameters is present. Without
  // either, nothing further belongs to the payload.
  if (!hrd.getNalHrdParametersPresentFlag() && !hrd.getVclHrdParametersPresentFlag())
  {
    return true;
  }
  readCodeLogged(os, hrd.getCpbRemovalDelayLengthMinus1() + 1, code, "au_cpb_removal_delay_minus1");
  // One is added here, while the decoding unit values further down keep their coded minus1 form.
  // Code that combines the two must allow for that.
  sei.m_auCpbRemovalDelay = code + 1;
  readCodeLogged(os, hrd.getDpbOutputDelayLengthMinus1() + 1, code, "pic_dpb_output_delay");
  sei.m_picDpbOutputDelay = code;
  if (!hrd.getSubPicCpbParamsPresentFlag())
  {
    return true;
  }
  readCodeLogged(os, hrd.getDpbOutputDelayDuLengthMinus1() + 1, code, "pic_dpb_output_du_delay");
  sei.m_picDpbOutputDuDelay = code;
  if (!hrd.getSubPicCpbParamsInPicTimingSEIFlag())
  {
    return true;
  }
  const uint32_t lenDu = hrd.getDuCpbRemovalDelayLengthMinus1() + 1;
  readUvlcLogged(os, code, "num_decoding_units_minus1");
  sei.m_numDecodingUnitsMinus1 = code;
  readFlagLogged(os, code, "du_common_cpb_removal_delay_flag");
  sei.m_duCommonCpbRemovalDelayFlag = code != 0;
  if (sei.m_duCommonCpbRemovalDelayFlag)
  {
    readCodeLogged(os, lenDu, code, "du_common_cpb_removal_delay_increment_minus1");
    sei.m_duCommonCpbRemovalDelayMinus1 = code;
  }
  // Each unit takes at least one bit.
  const uint64_t numUnits = uint64_t(sei.m_numDecodingUnitsMinus1) + 1;
  // This must come before the arrays are sized: it limits the allocation by the real length of the
  // payload instead of by a number the message states. For example, 40 units with 30 bits left are
  // refused.
  if (numUnits > xBitsLeft())
  {
    return refuse("Picture timing SEI message with %llu decoding units in %u bits.", (unsigned long long)numUnits,
                  xBitsLeft());
  }
  // Both arrays are filled with zeros for every unit, so they have equal length even though some
  // delays are never read.
  sei.m_numNalusInDuMinus1.assign(size_t(numUnits), 0);
  sei.m_duCpbRemovalDelayMinus1.assign(size_t(numUnits), 0);
  for (uint32_t i = 0; i <= sei.m_numDecodingUnitsMinus1; i++)
  {
    readUvlcLogged(os, code, "num_nalus_in_du_minus1[i]");
    sei.m_numNalusInDuMinus1[i] = code;
    // No delay is coded for the last unit, nor for any unit when a common increment was given;
    // those entries stay 0. With three units and no common increment, delays are read for units 0
    // and 1.
    if (!sei.m_duCommonCpbRemovalDelayFlag && i < sei.m_numDecodingUnitsMinus1)
    {
      readCodeLogged(os, lenDu, code, "du_cpb_removal_delay_minus1[i]");
      sei.m_duCpbRemovalDelayMinus1[i] = code;
    }
  }
  return true;
}

bool SEIReader::xParseUserDataUnregistered(SEIuserDataUnregistered& sei, uint32_t payloadSize, std::ostream* os)
{
  // Tested before the header is written, so a message refused here leaves nothing in the trace. It
  // also keeps the unsigned subtraction further down from wrapping to a huge length.
  if (payloadSize < uint32_t(ISO_IEC_11578_LEN))
  {
    return refuse("User data unregistered SEI message of %u bytes (at least %d).", payloadSize, ISO_IEC_11578_LEN);
  }
  xWriteSeiHeader(sei, os, payloadSize);
  uint32_t code;
  for (int i = 0; i < ISO_IEC_11578_LEN; i++)
  {
    readCodeLogged(os, 8, code, "uuid_iso_iec_11578");
    sei.m_uuid_iso_iec_11578[i] = uint8_t(code);
  }
  // Whatever follows the identifier is user data. A payload of exactly the identifier's length is
  // valid and gives an empty array.
  const uint32_t length = payloadSize - uint32_t(ISO_IEC_11578_LEN);
  sei.m_userData.resize(length);
  for (uint32_t i = 0; i < length; i++)
  {
    // Read without logging, since the trace gives the number of user data bytes and not their
    // contents.
    readCode(8, code);
    sei.m_userData[i] = uint8_t(code);
  }
  if (length > 0 && os != nullptr)
  {
    *os << "  User data payload size: " << length << "\n";
  }
  return true;
}

// The count is read as a signed value because the recovery point may precede the current picture
// in output order.
bool SEIReader::xParseRecoveryPoint(SEIRecoveryPoint& sei, uint32_t payloadSize, std::ostream* os)
{
  int32_t value;
  uint32_t code;
  xWriteSeiHeader(sei, os, payloadSize);
  readSvlcLogged(os, value, "recovery_poc_cnt");
  sei.m_recoveryPocCnt = value;
  readFlagLogged(os, code, "exact_matching_flag");
  sei.m_exactMatchingFlag = code != 0;
  readFlagLogged(os, code, "broken_link_flag");
  sei.m_brokenLinkFlag = code != 0;
  return true;
}

// The part after the common fields depends on tone_map_model_id, and each model fills its own
// members, leaving those of the other models as the object was created. A refusal can come after
// several elements have been read, in which case the trace already shows the title and those
// elements.
bool SEIReader::xParseToneMappingInfo(SEIToneMappingInfo& sei, uint32_t payloadSize, std::ostream* os)
{
  uint32_t code;
  xWriteSeiHeader(sei, os, payloadSize);
  readUvlcLogged(os, code, "tone_map_id");
  sei.m_toneMapId = int(code);
  readFlagLogged(os, code, "tone_map_cancel_flag");
  sei.m_toneMapCancelFlag = code != 0;
  // A cancel message ends here: the persistence flag and the model are not coded, so reading on
  // would run past its contents.
  if (sei.m_toneMapCancelFlag)
  {
    return true;
  }
  readFlagLogged(os, code, "tone_map_persistence_flag");
  sei.m_toneMapPersistenceFlag = code != 0;
  readCodeLogged(os, 8, code, "coded_data_bit_depth");
  sei.m_codedDataBitDepth = int(code);
  readCodeLogged(os, 8, code, "target_bit_depth");
  sei.m_targetBitDepth = int(code);
  readUvlcLogged(os, code, "tone_map_model_id");
  // Checked before it is stored, so the switch below sees a model from 0 to 4.
  if (code > 4)
  {
    return refuse("Tone mapping information SEI message with tone_map_model_id %u (at most 4).", code);
  }
  sei.m_modelId = int(code);

  // Interval starts and pivots take whole bytes of their bit depth (at most 255 bits).
  const uint32_t codedBits = uint32_t((sei.m_codedDataBitDepth + 7) / 8) * 8;
  const uint32_t targetBits = uint32_t((sei.m_targetBitDepth + 7) / 8) * 8;
  switch (sei.m_modelId)
  {
  case 0:
    readCodeLogged(os, 32, code, "min_value");
    sei.m_minValue = int(code);
    readCodeLogged(os, 32, code, "max_value");
    sei.m_maxValue = int(code);
    break;
  case 1:
    readCodeLogged(os, 32, code, "sigmoid_midpoint");
    sei.m_sigmoidMidpoint = int(code);
    readCodeLogged(os, 32, code, "sigmoid_width");
    sei.m_sigmoidWidth = int(code);
    break;
  case 2:
  {
    // The depth is an 8-bit field and can reach 255, but shifting a 32-bit 1 by 32 or more is
    // undefined. The limit must therefore stand before the shift, and it keeps the number of
    // intervals at 65536 or less.
    if (sei.m_targetBitDepth > 16)
    {
      return refuse("Tone mapping information SEI message of model 2 with target_bit_depth %d (at most 16).",
                    sei.m_targetBitDepth);
    }
    const uint32_t num = 1u << sei.m_targetBitDepth;
    // A field must have between 1 and 32 bits because it is read into a 32-bit variable. The
    // product is taken in 64 bits and checked before the resize. For a coded depth of 10 and a
    // target depth of 8, 256 intervals of 16 bits need 4096 bits.
    if (codedBits == 0 || codedBits > 32 || uint64_t(num) * codedBits > xBitsLeft())
    {
      return refuse("Tone mapping information SEI message with %u coded intervals of %u bits in %u bits.", num,
                    codedBits, xBitsLeft());
    }
    // One entry more than is coded, for the end of the last interval.
    sei.m_startOfCodedInterval.resize(size_t(num) + 1);
    for (uint32_t i = 0; i < num; i++)
    {
      readCodeLogged(os, codedBits, code, "start_of_coded_interval[i]");
      sei.m_startOfCodedInterval[i] = int(code);
    }
    // The closing entry is one past the largest coded value, so interval i can be taken as running
    // from entry i up to entry i + 1, the last one included. With a coded depth of 10, it is 1024.
    sei.m_startOfCodedInterval[num] = int(uint64_t(1) << sei.m_codedDataBitDepth);
    break;
  }
  case 3:
  {
    readCodeLogged(os, 16, code, "num_pivots");
    sei.m_numPivots = int(code);
    // A pivot is a coded and a target value side by side. Depths of 10 and 8 give 16 + 8 = 24
    // bits, so 100 pivots need 2400 bits. A count of 0 passes if both widths are usable, and
    // leaves both arrays empty.
    const uint32_t bitsPerPivot = codedBits + targetBits;
    if (codedBits == 0 || codedBits > 32 || targetBits == 0 || targetBits > 32 ||
        uint64_t(sei.m_numPivots) * bitsPerPivot > xBitsLeft())
    {
      return refuse("Tone mapping information SEI message with %d pivots of %u bits in %u bits.", sei.m_numPivots,
                    bitsPerPivot, xBitsLeft());
    }
    sei.m_codedPivotValue.resize(size_t(sei.m_numPivots));
    sei.m_targetPivotValue.resize(size_t(sei.m_numPivots));
    for (int i = 0; i < sei.m_numPivots; i++)
    {
      readCodeLogged(os, codedBits, code, "coded_pivot_value[i]");
      sei.m_codedPivotValue[size_t(i)] = int(code);
      readCodeLogged(os, targetBits, code, "target_pivot_value[i]");
      sei.m_targetPivotValue[size_t(i)] = int(code);
    }
    break;
  }
  case 4:
    readCodeLogged(os, 8, code, "camera_iso_speed_idc");
    sei.m_cameraIsoSpeedIdc = int(code);
    // The value 255 is an escape: the actual speed follows as a 32-bit field. For other values
    // that field is not coded. The exposure index below works in the same way.
    if (sei.m_cameraIsoSpeedIdc == 255)
    {
      readCodeLogged(os, 32, code, "camera_iso_speed_value");
      sei.m_cameraIsoSpeedValue = int(code);
    }
    readCodeLogged(os, 8, code, "exposure_index_idc");
    sei.m_exposureIndexIdc = int(code);
    if (sei.m_exposureIndexIdc == 255)
    {
      readCodeLogged(os, 32, code, "exposure_index_value");
      sei.m_exposureIndexValue = int(code);
    }
    readFlagLogged(os, code, "exposure_compensation_value_sign_flag");
    sei.m_exposureCompensationValueSignFlag = code != 0;
    readCodeLogged(os, 16, code, "exposure_compensation_value_numerator");
    sei.m_exposureCompensationValueNumerator = int(code);
    readCodeLogged(os, 16, code, "exposure_compensation_value_denom_idc");
    sei.m_exposureCompensationValueDenomIdc = int(code);
    readCodeLogged(os, 32, code, "ref_screen_luminance_white");
    sei.m_refScreenLuminanceWhite = int(code);
    readCodeLogged(os, 32, code, "extended_range_white_level");
    sei.m_extendedRangeWhiteLevel = int(code);
    readCodeLogged(os, 16, code, "nominal_black_level_code_value");
    sei.m_nominalBlackLevelLumaCodeValue = int(code);
    readCodeLogged(os, 16, code, "nominal_white_level_code_value");
    sei.m_nominalWhiteLevelLumaCodeValue = int(code);
    readCodeLogged(os, 16, code, "extended_white_level_code_value");
    sei.m_extendedWhiteLevelLumaCodeValue = int(code);
    break;
  default: break;
  }
  return true;
}

// Here a cancel message does not end early: the aspect ratio flag at the end is coded in both
// cases, so it stays outside the condition.
bool SEIReader::xParseFramePacking(SEIFramePacking& sei, uint32_t payloadSize, std::ostream* os)
{
  uint32_t code;
  xWriteSeiHeader(sei, os, payloadSize);
  readUvlcLogged(os, code, "frame_packing_arrangement_id");
  sei.m_arrangementId = int(code);
  readFlagLogged(os, code, "frame_packing_arrangement_cancel_flag");
  sei.m_arrangementCancelFlag = code != 0;
  if (!sei.m_arrangementCancelFlag)
  {
    readCodeLogged(os, 7, code, "frame_packing_arrangement_type");
    // The field has 7 bits and could hold up to 127. Types outside 3 to 5 are refused before
    // anything is stored in m_arrangementType, on which the grid position test below relies.
    if (code < 3 || code > 5)
    {
      return refuse("Frame packing arrangement SEI message with frame_packing_arrangement_type %u (3 to 5).", code);
    }
    sei.m_arrangementType = int(code);
    readFlagLogged(os, code, "quincunx_sampling_flag");
    sei.m_quincunxSamplingFlag = code != 0;
    readCodeLogged(os, 6, code, "content_interpretation_type");
    sei.m_contentInterpretationType = int(code);
    readFlagLogged(os, code, "spatial_flipping_flag");
    sei.m_spatialFlippingFlag = code != 0;
    readFlagLogged(os, code, "frame0_flipped_flag");
    sei.m_frame0FlippedFlag = code != 0;
    readFlagLogged(os, code, "field_views_flag");
    sei.m_fieldViewsFlag = code != 0;
    readFlagLogged(os, code, "current_frame_is_frame0_flag");
    sei.m_currentFrameIsFrame0Flag = code != 0;
    readFlagLogged(os, code, "frame0_self_contained_flag");
    sei.m_frame0SelfContainedFlag = code != 0;
    readFlagLogged(os, code, "frame1_self_contained_flag");
    sei.m_frame1SelfContainedFlag = code != 0;
    // The four grid positions are not in the payload for quincunx sampling or for type 5. Reading
    // them anyway would take 16 bits that belong to the reserved byte and the fields after it.
    if (!sei.m_quincunxSamplingFlag && sei.m_arrangementType != 5)
    {
      readCodeLogged(os, 4, code, "frame0_grid_position_x");
      sei.m_frame0GridPositionX = int(code);
      readCodeLogged(os, 4, code, "frame0_grid_position_y");
      sei.m_frame0GridPositionY = int(code);
      readCodeLogged(os, 4, code, "frame1_grid_position_x");
      sei.m_frame1GridPositionX = int(code);
      readCodeLogged(os, 4, code, "frame1_grid_position_y");
      sei.m_frame1GridPositionY = int(code);
    }
    readCodeLogged(os, 8, code, "frame_packing_arrangement_reserved_byte");
    sei.m_arrangementReservedByte = int(code);
    readFlagLogged(os, code, "frame_packing_arrangement_persistence_flag");
    sei.m_arrangementPersistenceFlag = code != 0;
  }
  readFlagLogged(os, code, "upsampled_aspect_ratio_flag");
  sei.m_upsampledAspectRatio = code != 0;
  return true;
}

bool SEIReader::xParseDisplayOrientation(SEIDisplayOrientation& sei, uint32_t payloadSize, std::ostream* os)
{
  uint32_t code;
  xWriteSeiHeader(sei, os, payloadSize);
  readFlagLogged(os, code, "display_orientation_cancel_flag");
  sei.m_cancelFlag = code != 0;
  // The flips, the rotation and the persistence flag are coded only in a message that does not
  // cancel. After a cancel, those members keep their initial values.
  if (sei.m_cancelFlag)
  {
    return true;
  }
  readFlagLogged(os, code, "hor_flip");
  sei.m_horFlip = code != 0;
  readFlagLogged(os, code, "ver_flip");
  sei.m_verFlip = code != 0;
  readCodeLogged(os, 16, code, "anticlockwise_rotation");
  sei.m_anticlockwiseRotation = code;
  readFlagLogged(os, code, "display_orientation_persistence_flag");
  sei.m_persistenceFlag = code != 0;
  return true;
}

bool SEIReader::xParseSOPDescription(SEISOPDescription& sei, uint32_t payloadSize, std::ostream* os)
{
  uint32_t code;
  xWriteSeiHeader(sei, os, payloadSize);
  readUvlcLogged(os, code, "sop_seq_parameter_set_id");
  sei.m_sopSeqParameterSetId = code;
  readUvlcLogged(os, code, "num_pics_in_sop_minus1");
  // Compares the minus1 value with >=, so the largest accepted one is MAX_SOP_PICTURES - 1, which
  // is also the last valid index of the loop below. Comparing before adding one avoids wrapping at
  // the largest 32-bit value.
  if (code >= uint32_t(SEISOPDescription::MAX_SOP_PICTURES))
  {
    return refuse("Structure of pictures information SEI message with num_pics_in_sop_minus1 %u (at most %d).", code,
                  SEISOPDescription::MAX_SOP_PICTURES - 1);
  }
  sei.m_numPicsInSopMinus1 = code;
  for (uint32_t i = 0; i <= sei.m_numPicsInSopMinus1; i++)
  {
    readCodeLogged(os, 6, code, "sop_vcl_nut[i]");
    sei.m_sopDescVclNaluType[i] = code;
    readCodeLogged(os, 3, code, "sop_temporal_id[i]");
    sei.m_sopDescTemporalId[i] = code;
    // IDR pictures have no reference picture set index in the payload, so their entry in
    // m_sopDescStRpsIdx is not written here. Consumers should look at the NAL unit type first.
    if (sei.m_sopDescVclNaluType[i] != NAL_UNIT_CODED_SLICE_IDR_W_RADL &&
        sei.m_sopDescVclNaluType[i] != NAL_UNIT_CODED_SLICE_IDR_N_LP)
    {
      readUvlcLogged(os, code, "sop_short_term_rps_idx[i]");
      sei.m_sopDescStRpsIdx[i] = code;
    }
    // The first picture has no coded POC delta, since there is no earlier picture in the list to
    // measure from. Entry 0 is left as it was created.
    if (i > 0)
    {
      int32_t delta;
      readSvlcLogged(os, delta, "sop_poc_delta[i]");
      sei.m_sopDescPocDelta[i] = delta;
    }
  }
  return true;
}

bool SEIReader::xParseActiveParameterSets(SEIActiveParameterSets& sei, uint32_t payloadSize, std::ostream* os)
{
  uint32_t code;
  xWriteSeiHeader(sei, os, payloadSize);
  readCodeLogged(os, 4, code, "active_video_parameter_set_id");
  sei.m_activeVPSId = int(code);
  readFlagLogged(os, code, "self_contained_cvs_flag");
  sei.m_selfContainedCvsFlag = code != 0;
  readFlagLogged(os, code, "no_parameter_set_update_flag");
  sei.m_noParameterSetUpdateFlag = code != 0;
  readUvlcLogged(os, code, "num_sps_ids_minus1");
  // Each id takes at least one bit.
  if (uint64_t(code) + 1 > xBitsLeft())
  {
    return refuse("Active parameter sets SEI message with num_sps_ids_minus1 %u in %u bits.", code, xBitsLeft());
  }
  sei.m_numSpsIdsMinus1 = int(code);
  sei.m_activeSeqParameterSetId.resize(size_t(code) + 1);
  // Runs over the array just sized, so the number of ids read equals its length, which is at least
  // one.
  for (int& id : sei.m_activeSeqParameterSetId)
  {
    readUvlcLogged(os, code, "active_seq_parameter_set_id[i]");
    id = int(code);
  }
  return true;
}

bool SEIReader::xParseDecodingUnitInfo(SEIDecodingUnitInfo& sei, uint32_t payloadSize, const TComSPS& sps,
                                       std::ostream* os)
{
  const TComHRD& hrd = hrdOf(sps);
  uint32_t code;
  xWriteSeiHeader(sei, os, payloadSize);
  readUvlcLogged(os, code, "decoding_unit_idx");
  sei.m_decodingUnitIdx = int(code);
  if (hrd.getSubPicCpbParamsInPicTimingSEIFlag())
  {
    readCodeLogged(os, hrd.getDuCpbRemovalDelayLengthMinus1() + 1, code, "du_spt_cpb_removal_delay_increment");
    sei.m_duSptCpbRemovalDelay = int(code);
  }
  else
  {
    sei.m_duSptCpbRemovalDelay = 0;
  }
  readFlagLogged(os, code, "dpb_output_du_delay_present_flag");
  sei.m_dpbOutputDuDelayPresentFlag = code != 0;
  // The output delay has its own presence flag in the message, while its width comes from the HRD.
  // When the flag is 0, m_picSptDpbOutputDuDelay is not written.
  if (sei.m_dpbOutputDuDelayPresentFlag)
  {
    readCodeLogged(os, hrd.getDpbOutputDelayDuLengthMinus1() + 1, code, "pic_spt_dpb_output_du_delay");
    sei.m_picSptDpbOutputDuDelay = int(code);
  }
  return true;
}

bool SEIReader::xParseTemporalLevel0Index(SEITemporalLevel0Index& sei, uint32_t payloadSize, std::ostream* os)
{
  uint32_t code;
  xWriteSeiHeader(sei, os, payloadSize);
  readCodeLogged(os, 8, code, "temporal_sub_layer_zero_idx");
  sei.m_tl0Idx = code;
  readCodeLogged(os, 8, code, "irap_pic_id");
  sei.m_rapIdx = code;
  return true;
}

// The digest length is not coded; it follows from the payload size. With MD5, a payload of 17
// bytes holds one 16-byte digest, and one of 49 bytes holds three, stored one after another in
// m_pictureHash.
bool SEIReader::xParseDecodedPictureHash(SEIDecodedPictureHash& sei, uint32_t payloadSize, std::ostream* os)
{
  uint32_t code;
  xWriteSeiHeader(sei, os, payloadSize);
  readCodeLogged(os, 8, code, "hash_type");
  // The type also indexes the table of names below, which has three entries, so it must be limited
  // before use.
  if (code > 2)
  {
    return refuse("Decoded picture hash SEI message with hash_type %u (0 MD5, 1 CRC, 2 checksum).", code);
  }
  static const char* const methodNames[] = { "picture_md5", "picture_crc", "picture_checksum" };
  sei.m_method = HashType(code);
  // One byte of the payload was hash_type; the rest is digest.
  sei.m_pictureHash.resize(payloadSize - 1);
  for (uint8_t& byte : sei.m_pictureHash)
  {
    // Bytes are read unlogged and then written together, which gives one hexadecimal line in the
    // trace instead of one line per byte.
    readCode(8, code);
    byte = uint8_t(code);
  }
  // The hex and fill settings stay in the stream until they are changed, whereas setw applies to
  // the next item only. That is why setw is repeated for every byte, and why the last line
  // restores decimal and blanks: later element lines would otherwise come out in hexadecimal,
  // padded with zeros.
  if (os != nullptr)
  {
    *os << "  " << std::setw(55) << methodNames[sei.m_method] << ": ";
    for (uint8_t byte : sei.m_pictureHash)
    {
      *os << std::hex << std::setfill('0') << std::setw(2) << int(byte);
    }
    *os << std::dec << std::setfill(' ') << "\n";
  }
  return true;
}

// Reads the description of what the nested messages apply to, then the messages themselves through
// xReadSeiMessage, which makes the reading recursive. Unlike the HRD-dependent readers it takes
// the SPS as a pointer, which may be null, and hands it on unchanged.
bool SEIReader::xParseScalableNesting(SEIScalableNesting& sei, uint32_t payloadSize, const TComSPS* sps,
                                      std::ostream* os)
{
  uint32_t code;
  xWriteSeiHeader(sei, os, payloadSize);
  readFlagLogged(os, code, "bitstream_subset_flag");
  sei.m_bitStreamSubsetFlag = code != 0;
  readFlagLogged(os, code, "nesting_op_flag");
  sei.m_nestingOpFlag = code != 0;
  if (sei.m_nestingOpFlag)
  {
    readFlagLogged(os, code, "default_op_flag");
    sei.m_defaultOpFlag = code != 0;
    readUvlcLogged(os, code, "nesting_num_ops_minus1");
    // The limit protects the operation point arrays, which have a fixed capacity. The accepted
    // maximum, MAX_NESTING_OPS - 1, is the last index the loop uses.
    if (code >= uint32_t(SEIScalableNesting::MAX_NESTING_OPS))
    {
      return refuse("Scalable nesting SEI message with nesting_num_ops_minus1 %u (at most %d).", code,
                    SEIScalableNesting::MAX_NESTING_OPS - 1);
    }
    sei.m_nestingNumOpsMinus1 = code;
    // With default_op_flag set, operation point 0 is implied and not coded, so reading starts at
    // entry 1 and entry 0 is not written. If nesting_num_ops_minus1 is then 0, the loop reads
    // nothing.
    for (uint32_t i = sei.m_defaultOpFlag ? 1 : 0; i <= sei.m_nestingNumOpsMinus1; i++)
    {
      readCodeLogged(os, 3, code, "nesting_max_temporal_id_plus1[i]");
      sei.m_nestingMaxTemporalIdPlus1[i] = code;
      readUvlcLogged(os, code, "nesting_op_idx[i]");
      sei.m_nestingOpIdx[i] = code;
    }
  }
  else
  {
    readFlagLogged(os, code, "all_layers_flag");
    sei.m_allLayersFlag = code != 0;
    // When the message applies to all layers, neither a temporal id nor a layer list is coded, and
    // these members keep their initial values.
    if (!sei.m_allLayersFlag)
    {
      readCodeLogged(os, 3, code, "nesting_no_op_max_temporal_id_plus1");
      sei.m_nestingNoOpMaxTemporalIdPlus1 = code;
      readUvlcLogged(os, code, "nesting_num_layers_minus1");
      if (code >= uint32_t(SEIScalableNesting::MAX_NESTING_LAYERS))
      {
        return refuse("Scalable nesting SEI message with nesting_num_layers_minus1 %u (at most %d).", code,
                      SEIScalableNesting::MAX_NESTING_LAYERS - 1);
      }
      sei.m_nestingNumLayersMinus1 = code;
      for (uint32_t i = 0; i <= sei.m_nestingNumLayersMinus1; i++)
      {
        readCodeLogged(os, 6, code, "nesting_layer_id[i]");
        sei.m_nestingLayerId[i] = uint8_t(code);
      }
    }
  }
  // The nested messages start on a byte boundary. If just the three flags 0, 0, 1 were read, five
  // filler bits follow. Without this loop, the type of the first nested message would be read from
  // the wrong position.
  while (m_pcBitstream->getNumBitsUntilByteAligned())
  {
    readFlagLogged(os, code, "nesting_zero_bit");
  }
  // At least one nested message is expected, hence the test at the end. A message needs at least a
  // type byte and a size byte, so 8 bits or fewer cannot hold another one and are left as trailing
  // bits. Nested messages are read as those of a prefix SEI NAL unit.
  do
  {
    xReadSeiMessage(sei.m_nestedSEIs, NAL_UNIT_PREFIX_SEI, sps, os);
  } while (m_pcBitstream->getNumBitsLeft() > 8);
  // The traces of the nested messages stand between the title and this line, which shows a reader
  // of the text where the nesting ends.
  if (os != nullptr)
  {
    *os << "End of scalable nesting SEI message\n";
  }
  return true;
}

bool SEIReader::xParseRegionRefreshInfo(SEIGradualDecodingRefreshInfo& sei, uint32_t payloadSize, std::ostream* os)
{
  uint32_t code;
  xWriteSeiHeader(sei, os, payloadSize);
  readFlagLogged(os, code, "refreshed_region_flag");
  sei.m_gdrForegroundFlag = code != 0;
  return true;
}

// The payload has no elements: the presence of the message is the information, so the flag is set
// without reading a bit.
bool SEIReader::xParseNoDisplay(SEINoDisplay& sei, uint32_t payloadSize, std::ostream* os)
{
  xWriteSeiHeader(sei, os, payloadSize);
  sei.m_noDisplay = true;
  return true;
}

// Up to three time sets can follow, as the count has two bits. Every set announced is stored, even
// one whose clock_time_stamp_flag is 0 and which has no further fields.
bool SEIReader::xParseTimeCode(SEITimeCode& sei, uint32_t payloadSize, std::ostream* os)
{
  uint32_t code;
  xWriteSeiHeader(sei, os, payloadSize);
  readCodeLogged(os, 2, code, "num_clock_ts");
  sei.m_numClockTs = code;
  for (uint32_t i = 0; i < sei.m_numClockTs; i++)
  {
    // A new set for each turn, so fields that are not coded hold the initial values of
    // TComSEITimeSet and not those of the previous set.
    TComSEITimeSet t;
    readFlagLogged(os, code, "clock_time_stamp_flag[i]");
    t.clockTimeStampFlag = code != 0;
    if (t.clockTimeStampFlag)
    {
      readFlagLogged(os, code, "nuit_field_based_flag");
      t.numUnitFieldBasedFlag = code != 0;
      readCodeLogged(os, 5, code, "counting_type");
      t.countingType = int(code);
      readFlagLogged(os, code, "full_timestamp_flag");
      t.fullTimeStampFlag = code != 0;
      readFlagLogged(os, code, "discontinuity_flag");
      t.discontinuityFlag = code != 0;
      readFlagLogged(os, code, "cnt_dropped_flag");
      t.cntDroppedFlag = code != 0;
      readCodeLogged(os, 9, code, "n_frames");
      t.numberOfFrames = int(code);
      // A full timestamp has seconds, minutes and hours in 17 bits without flags. Otherwise each
      // unit has a flag and is nested in the one before, so minutes can be present only with
      // seconds, and hours only with minutes.
      if (t.fullTimeStampFlag)
      {
        readCodeLogged(os, 6, code, "seconds_value");
        t.secondsValue = int(code);
        readCodeLogged(os, 6, code, "minutes_value");
        t.minutesValue = int(code);
        readCodeLogged(os, 5, code, "hours_value");
        t.hoursValue = int(code);
      }
      else
      {
        readFlagLogged(os, code, "seconds_flag");
        t.secondsFlag = code != 0;
        if (t.secondsFlag)
        {
          readCodeLogged(os, 6, code, "seconds_value");
          t.secondsValue = int(code);
          readFlagLogged(os, code, "minutes_flag");
          t.minutesFlag = code != 0;
          if (t.minutesFlag)
          {
            readCodeLogged(os, 6, code, "minutes_value");
            t.minutesValue = int(code);
            readFlagLogged(os, code, "hours_flag");
            t.hoursFlag = code != 0;
            if (t.hoursFlag)
            {
              readCodeLogged(os, 5, code, "hours_value");
              t.hoursValue = int(code);
            }
          }
        }
      }
      readCodeLogged(os, 5, code, "time_offset_length");
      t.timeOffsetLength = int(code);
      // A length of 0 means that no offset is coded. The test also keeps the shift below from
      // using a count of -1.
      if (t.timeOffsetLength > 0)
      {
        readCodeLogged(os, uint32_t(t.timeOffsetLength), code, "time_offset_value");
        // Sign and magnitude: the top bit of the field marks a negative value.
        const uint32_t signBit = 1u << (t.timeOffsetLength - 1);
        // With a length of 5 the sign bit is 16: the code 19 (binary 10011) gives -(19 & 15) = -3,
        // and the code 3 gives 3.
        t.timeOffsetValue = (code & signBit) ? -int(code & (signBit - 1)) : int(code);
      }
    }
    sei.m_timeSetArray[i] = t;
  }
  return true;
}

// The payload has a fixed layout with no conditions: eight 16-bit coordinates and two 32-bit
// luminances, 192 bits or 24 bytes. The coordinates fit their 16-bit members without loss.
bool SEIReader::xParseMasteringDisplayColourVolume(SEIMasteringDisplayColourVolume& sei, uint32_t payloadSize,
                                                   std::ostream* os)
{
  // The trace names contain the index, so they are kept in a table with the same
  // [primary][coordinate] layout as m_primaries.
  static const char* const primaryNames[3][2] = { { "display_primaries_x[0]", "display_primaries_y[0]" },
                                                  { "display_primaries_x[1]", "display_primaries_y[1]" },
                                                  { "display_primaries_x[2]", "display_primaries_y[2]" } };
  uint32_t code;
  xWriteSeiHeader(sei, os, payloadSize);
  for (int i = 0; i < 3; i++)
  {
    for (int c = 0; c < 2; c++)
    {
      readCodeLogged(os, 16, code, primaryNames[i][c]);
      sei.m_primaries[i][c] = uint16_t(code);
    }
  }
  readCodeLogged(os, 16, code, "white_point_x");
  sei.m_whitePoint[0] = uint16_t(code);
  readCodeLogged(os, 16, code, "white_point_y");
  sei.m_whitePoint[1] = uint16_t(code);
  readCodeLogged(os, 32, code, "max_display_mastering_luminance");
  sei.m_maxLuminance = code;
  readCodeLogged(os, 32, code, "min_display_mastering_luminance");
  sei.m_minLuminance = code;
  return true;
}

bool SEIReader::xParseSegmentedRectFramePacking(SEISegmentedRectFramePacking& sei, uint32_t payloadSize,
                                                std::ostream* os)
{
  uint32_t code;
  xWriteSeiHeader(sei, os, payloadSize);
  readFlagLogged(os, code, "segmented_rect_frame_packing_arrangement_cancel_flag");
  sei.m_arrangementCancelFlag = code != 0;
  // A cancel message consists of the one flag, so the remaining fields are read only when it is 0.
  if (!sei.m_arrangementCancelFlag)
  {
    readCodeLogged(os, 2, code, "segmented_rect_content_interpretation_type");
    sei.m_contentInterpretationType = int(code);
    readFlagLogged(os, code, "segmented_rect_frame_packing_arrangement_persistence");
    sei.m_arrangementPersistenceFlag = code != 0;
  }
  return true;
}

// Has two forms. When every tile is its own set, one optional tier and level serves the whole
// message, and it ends there. Otherwise the sets are listed, each with its own rectangles and
// optional tier and level.
bool SEIReader::xParseTempMotionConstrainedTileSets(SEITempMotionConstrainedTileSets& sei, uint32_t payloadSize,
                                                    std::ostream* os)
{
  uint32_t code;
  xWriteSeiHeader(sei, os, payloadSize);
  readFlagLogged(os, code, "mc_all_tiles_exact_sample_value_match_flag");
  sei.m_mc_all_tiles_exact_sample_value_match_flag = code != 0;
  readFlagLogged(os, code, "each_tile_one_tile_set_flag");
  sei.m_each_tile_one_tile_set_flag = code != 0;
  if (sei.m_each_tile_one_tile_set_flag)
  {
    readFlagLogged(os, code, "max_mcs_tier_level_idc_present_flag");
    sei.m_max_mcts_tier_level_idc_present_flag = code != 0;
    if (sei.m_max_mcts_tier_level_idc_present_flag)
    {
      readFlagLogged(os, code, "max_mcts_tier_flag");
      sei.m_max_mcts_tier_flag = code != 0;
      readCodeLogged(os, 8, code, "max_mcts_level_idc");
      sei.m_max_mcts_level_idc = int(code);
    }
    return true;
  }
  readFlagLogged(os, code, "limited_tile_set_display_flag");
  sei.m_limited_tile_set_display_flag = code != 0;
  readUvlcLogged(os, code, "num_sets_in_message_minus1");
  // A set takes at least four bits: its id, rectangle count and one rectangle.
  if ((uint64_t(code) + 1) * 4 > xBitsLeft())
  {
    return refuse("Temporal motion constrained tile sets SEI message with num_sets_in_message_minus1 %u in %u bits.",
                  code, xBitsLeft());
  }
  sei.m_tile_set_data.resize(size_t(code) + 1);
  for (SEITempMotionConstrainedTileSets::TileSetData& set : sei.m_tile_set_data)
  {
    readUvlcLogged(os, code, "mcts_id");
    set.m_mcts_id = int(code);
    if (sei.m_limited_tile_set_display_flag)
    {
      readFlagLogged(os, code, "display_tile_set_flag");
      set.m_display_tile_set_flag = code != 0;
    }
    readUvlcLogged(os, code, "num_tile_rects_in_set_minus1");
    // A rectangle takes at least two bits.
    if ((uint64_t(code) + 1) * 2 > xBitsLeft())
    {
      return refuse("Temporal motion constrained tile sets SEI message with num_tile_rects_in_set_minus1 %u in %u "
                    "bits.",
                    code, xBitsLeft());
    }
    // Must come before the loop, which takes its limit from m_num_tile_rects_in_set and writes to
    // both corner arrays. Adding one to the converted code cannot overflow, since the check above
    // bounds it by the bits left.
    set.setNumberOfTileRects(int(code) + 1);
    for (int j = 0; j < set.m_num_tile_rects_in_set; j++)
    {
      readUvlcLogged(os, code, "top_left_tile_index");
      set.m_top_left_tile_index[size_t(j)] = int(code);
      readUvlcLogged(os, code, "bottom_right_tile_index");
      set.m_bottom_right_tile_index[size_t(j)] = int(code);
    }
    // A set has its own exact match flag only when the message has not already declared exact
    // matching for all tiles.
    if (!sei.m_mc_all_tiles_exact_sample_value_match_flag)
    {
      readFlagLogged(os, code, "exact_sample_value_match_flag");
      set.m_exact_sample_value_match_flag = code != 0;
    }
    readFlagLogged(os, code, "mcts_tier_level_idc_present_flag");
    set.m_mcts_tier_level_idc_present_flag = code != 0;
    if (set.m_mcts_tier_level_idc_present_flag)
    {
      readFlagLogged(os, code, "mcts_tier_flag");
      set.m_mcts_tier_flag = code != 0;
      readCodeLogged(os, 8, code, "mcts_level_idc");
      set.m_mcts_level_idc = int(code);
    }
  }
  return true;
}

bool SEIReader::xParseChromaSamplingFilterHint(SEIChromaSamplingFilterHint& sei, uint32_t payloadSize,
                                               std::ostream* os)
{
  uint32_t code;
  xWriteSeiHeader(sei, os, payloadSize);
  readCodeLogged(os, 8, code, "ver_chroma_filter_idc");
  sei.m_verChromaFilterIdc = int(code);
  readCodeLogged(os, 8, code, "hor_chroma_filter_idc");
  sei.m_horChromaFilterIdc = int(code);
  readFlagLogged(os, code, "ver_filtering_process_flag");
  sei.m_verFilteringProcessFlag = code != 0;
  // Explicit filters are coded for a direction whose idc is 1. If neither direction has that
  // value, the message ends here, without even target_format_idc.
  if (sei.m_verChromaFilterIdc != 1 && sei.m_horChromaFilterIdc != 1)
  {
    return true;
  }
  readUvlcLogged(os, code, "target_format_idc");
  sei.m_targetFormatIdc = int(code);

  // Filters and coefficients take at least one bit each, so their counts are checked
  // against the bits left before anything is allocated. The message owns its arrays
  // from the moment they exist, also when a later count is refused.
  auto readFilters = [&](const char* countName, const char* tapName, const char* coeffName, int& numFilters,
                         int*& tapLengthMinus1, int**& coeffRows) -> bool {
    readUvlcLogged(os, code, countName);
    // Without filters, the count and both pointers keep their initial values and nothing is
    // allocated.
    if (code == 0)
    {
      return true;
    }
    if (code > xBitsLeft())
    {
      return refuse("Chroma sampling filter hint SEI message with %s %u in %u bits.", countName, code, xBitsLeft());
    }
    numFilters = int(code);
    tapLengthMinus1 = new int[size_t(numFilters)]();
    // The parentheses set every row pointer to null. If a later tap length is refused, the rows
    // not yet reached are null, and delete[] on a null pointer does nothing, so the half-filled
    // table can still be released row by row.
    coeffRows = new int*[size_t(numFilters)]();
    for (int i = 0; i < numFilters; i++)
    {
      readUvlcLogged(os, code, tapName);
      // Stands before the row is allocated, so one tap length cannot ask for more memory than the
      // payload could justify. It also guarantees that the code fits an int.
      if (code > xBitsLeft())
      {
        return refuse("Chroma sampling filter hint SEI message with %s %u in %u bits.", tapName, code, xBitsLeft());
      }
      tapLengthMinus1[i] = int(code);
      coeffRows[i] = new int[size_t(code) + 1]();
      for (uint32_t j = 0; j < code; j++)
      {
        int32_t coeff;
        readSvlcLogged(os, coeff, coeffName);
        coeffRows[i][j] = coeff;
      }
    }
    return true;
  };

  // The vertical filters come first in the payload, so this call must stay ahead of the horizontal
  // one. A direction whose idc is not 1 has no bits here and is passed over.
  if (sei.m_verChromaFilterIdc == 1 &&
      !readFilters("num_vertical_filters", "ver_tap_length_minus_1", "ver_filter_coeff", sei.m_numVerticalFilters,
                   sei.m_verTapLengthMinus1, sei.m_verFilterCoeff))
  {
    return false;
  }
  if (sei.m_horChromaFilterIdc == 1 &&
      !readFilters("num_horizontal_filters", "hor_tap_length_minus_1", "hor_filter_coeff", sei.m_numHorizontalFilters,
                   sei.m_horTapLengthMinus1, sei.m_horFilterCoeff))
  {
    return false;
  }
  return true;
}

bool SEIReader::xParseKneeFunctionInfo(SEIKneeFunctionInfo& sei, uint32_t payloadSize, std::ostream* os)
{
  uint32_t code;
  xWriteSeiHeader(sei, os, payloadSize);
  readUvlcLogged(os, code, "knee_function_id");
  sei.m_kneeId = int(code);
  readFlagLogged(os, code, "knee_function_cancel_flag");
  sei.m_kneeCancelFlag = code != 0;
  // As with the other messages that can be cancelled, only the id and the cancel flag are coded in
  // that case.
  if (sei.m_kneeCancelFlag)
  {
    return true;
  }
  readFlagLogged(os, code, "knee_function_persistence_flag");
  sei.m_kneePersistenceFlag = code != 0;
  readCodeLogged(os, 32, code, "input_d_range");
  sei.m_kneeInputDrange = int(code);
  readCodeLogged(os, 32, code, "input_disp_luminance");
  sei.m_kneeInputDispLuminance = int(code);
  readCodeLogged(os, 32, code, "output_d_range");
  sei.m_kneeOutputDrange = int(code);
  readCodeLogged(os, 32, code, "output_disp_luminance");
  sei.m_kneeOutputDispLuminance = int(code);
  readUvlcLogged(os, code, "num_knee_points_minus1");
  // Each pair takes 20 bits.
  if ((uint64_t(code) + 1) * 20 > xBitsLeft())
  {
    return refuse("Knee function information SEI message with num_knee_points_minus1 %u in %u bits.", code,
                  xBitsLeft());
  }
  sei.m_kneeNumKneePointsMinus1 = int(code);
  // The two arrays run in parallel: entry i of each makes up knee point i, and its input value is
  // coded before its output value.
  sei.m_kneeInputKneePoint.resize(size_t(code) + 1);
  sei.m_kneeOutputKneePoint.resize(size_t(code) + 1);
  for (size_t i = 0; i <= size_t(sei.m_kneeNumKneePointsMinus1); i++)
  {
    readCodeLogged(os, 10, code, "input_knee_point");
    sei.m_kneeInputKneePoint[i] = int(code);
    readCodeLogged(os, 10, code, "output_knee_point");
    sei.m_kneeOutputKneePoint[i] = int(code);
  }
  return true;
}
