/*
 * Reads the VPS, SPS and PPS, with their profile, HRD, VUI, scaling list and reference picture set
 * parts, into objects the caller passes in. The public entry points for the three sets run their
 * parsing inside guarded, while the reading helpers test the bits left and the value ranges. A
 * violation throws HlsRefusal through refuse, and guarded turns it into the text in m_lastError. A
 * refused object keeps the fields stored up to that point, so the caller has to look at the
 * message before using it. An accepted SPS, and an accepted PPS with clipping enabled, also write
 * ClipParam statics that later slice headers depend on.
 */
#include "TDecCavlc.h"

#include <cmath>
#include <cstdarg>
#include <stdexcept>

#include "TLibCommon/TComHlsSyntax.h"
#include "TLibCommon/TComRom.h"

namespace
{
// A refused unit; what() is the message for the caller.
class HlsRefusal : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

// Largest picture side in luma samples a stream may code (the largest level's bound,
// sqrt(8 x 35,651,584)).
const uint32_t MAX_PICTURE_SIDE = 16888;
// Tile columns or rows of the largest picture with the smallest CTU (16).
const uint32_t MAX_TILE_LINES = (MAX_PICTURE_SIDE + 15) / 16;
// Largest DPB size a stream may code.
const uint32_t MAX_DEC_PIC_BUFFERING = MAX_NUM_REF_PICS;
// delta_poc_s0/s1_minus1 and abs_delta_rps_minus1 are at most 2^15 - 1.
const uint32_t MAX_POC_DELTA_CODE = 32767;
// Largest coded FRUC refinement range in luma samples.
const uint32_t MAX_FRUC_REFINE_RANGE = 256;
}  // namespace

// ---- checked reading ----

void TDecCavlc::refuse(const char* format, ...)
{
  // The text goes into a fixed 256-byte buffer; vsnprintf cuts a longer message and still
  // terminates it. The throw unwinds whichever parse method is running, so statements after a call
  // to refuse are not reached.
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  throw HlsRefusal(std::string("Bitstream error: ") + text);
}

void TDecCavlc::checkRange(const char* name, int64_t value, int64_t lo, int64_t hi)
{
  // Both bounds are inclusive. The 64-bit parameters take uint32_t codes and negative limits
  // without wrapping, so an upper limit of -1 refuses even a code of 0.
  if (value < lo || value > hi)
  {
    refuse("%s = %lld is out of range (%lld..%lld)", name, (long long)value, (long long)lo, (long long)hi);
  }
}

void TDecCavlc::guarded(const std::function<void()>& parse)
{
  // The old message is cleared first, so an empty m_lastError afterwards means that this parse was
  // accepted. Only HlsRefusal is caught; another exception, such as std::bad_alloc, goes on to the
  // caller.
  m_lastError.clear();
  try
  {
    parse();
  }
  catch (const HlsRefusal& refusal)
  {
    m_lastError = refusal.what();
  }
}

uint32_t TDecCavlc::xReadCode(uint32_t length, const char* name)
{
  // The count is tested before the read because reading past the end of the data ends the program,
  // whereas a refusal can be reported. A length of 0 passes, reads nothing and returns 0, since
  // readCode asserts at least one bit.
  if (m_pcBitstream->getNumBitsLeft() < length)
  {
    refuse("the NAL unit ends inside %s (%u bits needed, %u left)", name, length, m_pcBitstream->getNumBitsLeft());
  }
  uint32_t value = 0;
  if (length > 0)
  {
    readCode(length, value);
  }
  return value;
}

bool TDecCavlc::xReadFlag(const char* name) { return xReadCode(1, name) != 0; }

uint32_t TDecCavlc::xReadUvlc(const char* name)
{
  // The whole code (leading zeros, the 1 and as many suffix bits) must be in the unit.
  const uint32_t bitsLeft = m_pcBitstream->getNumBitsLeft();
  // The code is inspected by peeking, so the reader has not moved when a bad code is refused. A
  // window of 32 bits is enough to see 31 zeros and the 1 behind them.
  const uint32_t window = std::min<uint32_t>(bitsLeft, 32);
  const uint32_t bits = window > 0 ? m_pcBitstream->peekBits(window) : 0;
  uint32_t leadingZeros = 0;
  while (leadingZeros < window && ((bits >> (window - 1 - leadingZeros)) & 1) == 0)
  {
    leadingZeros++;
  }
  // This can hold only when a full 32-bit window is zero. A shorter window of zeros, or an empty
  // one, falls to the next test.
  if (leadingZeros > 31)
  {
    refuse("%s is an Exp-Golomb code with more than 31 leading zero bits", name);
  }
  // A code with n leading zeros takes 2n + 1 bits. If only the bits 001 are left, n is 2 and 5
  // bits are needed, so the code is refused.
  if (leadingZeros == window || 2 * leadingZeros + 1 > bitsLeft)
  {
    refuse("the NAL unit ends inside %s (%u bits left)", name, bitsLeft);
  }
  uint32_t value;
  readUvlc(value);
  return value;
}

int32_t TDecCavlc::xReadSvlc(const char* name)
{
  const uint32_t codeNum = xReadUvlc(name);
  // Code numbers 0, 1, 2, 3, 4 give 0, 1, -1, 2, -2.
  const int64_t magnitude = (int64_t(codeNum) + 1) >> 1;
  // The largest code number, 2^32 - 2, gives a magnitude of 2^31 - 1, so the result fits int32_t
  // with either sign.
  return int32_t((codeNum & 1) ? magnitude : -magnitude);
}

uint32_t TDecCavlc::xReadUvlcMax(const char* name, uint32_t maxValue)
{
  const uint32_t value = xReadUvlc(name);
  checkRange(name, value, 0, maxValue);
  return value;
}

int32_t TDecCavlc::xReadSvlcRange(const char* name, int32_t lo, int32_t hi)
{
  const int32_t value = xReadSvlc(name);
  checkRange(name, value, lo, hi);
  return value;
}

void TDecCavlc::xReadRbspTrailingBits()
{
  // The stop bit is required even when the reader is already byte aligned; seven zero bits then
  // follow it. If the stop bit is the last bit of a byte, the loop below reads nothing.
  if (!xReadFlag("rbsp_stop_one_bit"))
  {
    refuse("rbsp_stop_one_bit = 0, must be 1");
  }
  while (m_pcBitstream->getNumBitsUntilByteAligned() != 0)
  {
    if (xReadFlag("rbsp_alignment_zero_bit"))
    {
      refuse("rbsp_alignment_zero_bit = 1, must be 0");
    }
  }
}

bool TDecCavlc::moreRbspData()
{
  // More than 8 bits cannot be just a stop bit and its alignment zeros, so the answer is known
  // without looking. With 8 or fewer, the zeros at the end are stripped: 10000 shrinks to the lone
  // stop bit and means no data, while 01100 shrinks to 011 and still holds one data bit.
  uint32_t bitsLeft = m_pcBitstream->getNumBitsLeft();
  if (bitsLeft > 8)
  {
    return true;
  }
  if (bitsLeft == 0)
  {
    return false;
  }
  uint32_t lastByte = m_pcBitstream->peekBits(bitsLeft);
  while (bitsLeft > 0 && (lastByte & 1) == 0)
  {
    lastByte >>= 1;
    bitsLeft--;
  }
  // The stop bit itself is not data; no stop bit at all is refused by the trailing bits.
  return bitsLeft > 1;
}

void TDecCavlc::xSkipExtensionData()
{
  // Each pass consumes one bit, so the loop ends at the stop bit, which the trailing-bits check
  // then reads. The extension bits themselves are dropped.
  while (moreRbspData())
  {
    xReadFlag("extension_data_flag");
  }
  xReadRbspTrailingBits();
}

// ---- profile, tier and level ----

void TDecCavlc::parseProfileTier(ProfileTierLevel* ptl)
{
  // The fields must be read in exactly this order. Both branches below consume 43 bits, so the bit
  // that closes the structure sits at the same place whichever profile is coded.
  ptl->setProfileSpace(int(xReadCode(2, "profile_space")));
  ptl->setTierFlag(xReadFlag("tier_flag") ? Level::HIGH : Level::MAIN);
  // Profiles the codec does not know are kept as NONE; their number still selects the
  // syntax below.
  const int idc = int(xReadCode(5, "profile_idc"));
  ptl->setProfileIdc(idc <= Profile::HIGHTHROUGHPUTREXT ? Profile::Name(idc) : Profile::NONE);
  for (int j = 0; j < ProfileTierLevel::NUM_PROFILE_COMPATIBILITY_FLAGS; j++)
  {
    ptl->setProfileCompatibilityFlag(j, xReadFlag("profile_compatibility_flag"));
  }
  ptl->setProgressiveSourceFlag(xReadFlag("progressive_source_flag"));
  ptl->setInterlacedSourceFlag(xReadFlag("interlaced_source_flag"));
  ptl->setNonPackedConstraintFlag(xReadFlag("non_packed_constraint_flag"));
  ptl->setFrameOnlyConstraintFlag(xReadFlag("frame_only_constraint_flag"));

  // The test uses the coded number and not the stored profile, because an unknown number has been
  // stored as NONE. Compatibility flag 4 or 5 selects this layout as well, whatever the number is.
  if (idc == Profile::MAINREXT || idc == Profile::HIGHTHROUGHPUTREXT || ptl->getProfileCompatibilityFlag(4) ||
      ptl->getProfileCompatibilityFlag(5))
  {
    const bool max12bit = xReadFlag("max_12bit_constraint_flag");
    const bool max10bit = xReadFlag("max_10bit_constraint_flag");
    const bool max8bit = xReadFlag("max_8bit_constraint_flag");
    // The strictest flag that is set wins: with the 12-bit and 10-bit flags set and the 8-bit flag
    // clear the limit is 10, and with none set it is 16. The chroma limit below is chosen in the
    // same way.
    ptl->setBitDepthConstraint(max8bit ? 8 : (max10bit ? 10 : (max12bit ? 12 : 16)));
    const bool max422 = xReadFlag("max_422chroma_constraint_flag");
    const bool max420 = xReadFlag("max_420chroma_constraint_flag");
    const bool monochrome = xReadFlag("max_monochrome_constraint_flag");
    ptl->setChromaFormatConstraint(monochrome ? CHROMA_400 : (max420 ? CHROMA_420 : (max422 ? CHROMA_422 : CHROMA_444)));
    ptl->setIntraConstraintFlag(xReadFlag("intra_constraint_flag"));
    ptl->setOnePictureOnlyConstraintFlag(xReadFlag("one_picture_only_constraint_flag"));
    ptl->setLowerBitRateConstraintFlag(xReadFlag("lower_bit_rate_constraint_flag"));
    // Nine flags came before, so 34 reserved bits complete the 43. They are split because one read
    // takes at most 32 bits, and their values are ignored.
    xReadCode(16, "reserved_zero_34bits");
    xReadCode(16, "reserved_zero_34bits");
    xReadCode(2, "reserved_zero_34bits");
  }
  else
  {
    ptl->setBitDepthConstraint(idc == Profile::MAIN10 ? 10 : 8);
    ptl->setChromaFormatConstraint(CHROMA_420);
    ptl->setIntraConstraintFlag(false);
    ptl->setLowerBitRateConstraintFlag(true);
    xReadCode(16, "reserved_zero_43bits");
    xReadCode(16, "reserved_zero_43bits");
    xReadCode(11, "reserved_zero_43bits");
  }

  // The last bit is inbld_flag only if the profile number or one of the compatibility flags 1..5
  // says so. Otherwise it is a reserved bit, and either value is accepted.
  bool inbldApplies = idc >= 1 && idc <= 5;
  for (int j = 1; j <= 5; j++)
  {
    inbldApplies = inbldApplies || ptl->getProfileCompatibilityFlag(j);
  }
  const bool lastBit = xReadFlag(inbldApplies ? "inbld_flag" : "reserved_zero_bit");
  if (inbldApplies && lastBit)
  {
    refuse("inbld_flag = 1, must be 0");
  }
}

void TDecCavlc::parseProfileTierLevel(TComProfileTierLevel* ptl, int maxNumSubLayersMinus1)
{
  parseProfileTier(ptl->getGeneralPTL());
  ptl->getGeneralPTL()->setLevelIdc(Level::Name(xReadCode(8, "general_level_idc")));
  // The presence flags of the sub-layers come as one block before any sub-layer data, which is why
  // a second loop reads the data itself.
  for (int i = 0; i < maxNumSubLayersMinus1; i++)
  {
    ptl->setSubLayerProfilePresentFlag(i, xReadFlag("sub_layer_profile_present_flag"));
    ptl->setSubLayerLevelPresentFlag(i, xReadFlag("sub_layer_level_present_flag"));
  }
  if (maxNumSubLayersMinus1 > 0)
  {
    // The flag pairs are padded to eight slots of 2 bits. With two sub-layer entries, two pairs
    // and six paddings make 16 bits; with none, the whole block is absent.
    for (int i = maxNumSubLayersMinus1; i < 8; i++)
    {
      const uint32_t reserved = xReadCode(2, "reserved_zero_2bits");
      if (reserved != 0)
      {
        refuse("reserved_zero_2bits = %u, must be 0", reserved);
      }
    }
  }
  for (int i = 0; i < maxNumSubLayersMinus1; i++)
  {
    if (ptl->getSubLayerProfilePresentFlag(i))
    {
      parseProfileTier(ptl->getSubLayerPTL(i));
    }
    if (ptl->getSubLayerLevelPresentFlag(i))
    {
      ptl->getSubLayerPTL(i)->setLevelIdc(Level::Name(xReadCode(8, "sub_layer_level_idc")));
    }
  }
}

// ---- HRD and VUI ----

void TDecCavlc::parseHrdParameters(TComHRD* hrd, bool commonInfPresent, uint32_t maxNumSubLayersMinus1)
{
  if (commonInfPresent)
  {
    hrd->setNalHrdParametersPresentFlag(xReadFlag("nal_hrd_parameters_present_flag"));
    hrd->setVclHrdParametersPresentFlag(xReadFlag("vcl_hrd_parameters_present_flag"));
    if (hrd->getNalHrdParametersPresentFlag() || hrd->getVclHrdParametersPresentFlag())
    {
      // This flag also decides whether the scale below and the two extra values of each CPB entry
      // are present, so it has to be stored before they are reached.
      hrd->setSubPicCpbParamsPresentFlag(xReadFlag("sub_pic_hrd_params_present_flag"));
      if (hrd->getSubPicCpbParamsPresentFlag())
      {
        hrd->setTickDivisorMinus2(xReadCode(8, "tick_divisor_minus2"));
        hrd->setDuCpbRemovalDelayLengthMinus1(xReadCode(5, "du_cpb_removal_delay_increment_length_minus1"));
        hrd->setSubPicCpbParamsInPicTimingSEIFlag(xReadFlag("sub_pic_cpb_params_in_pic_timing_sei_flag"));
        hrd->setDpbOutputDelayDuLengthMinus1(xReadCode(5, "dpb_output_delay_du_length_minus1"));
      }
      hrd->setBitRateScale(xReadCode(4, "bit_rate_scale"));
      hrd->setCpbSizeScale(xReadCode(4, "cpb_size_scale"));
      if (hrd->getSubPicCpbParamsPresentFlag())
      {
        hrd->setDuCpbSizeScale(xReadCode(4, "cpb_size_du_scale"));
      }
      hrd->setInitialCpbRemovalDelayLengthMinus1(xReadCode(5, "initial_cpb_removal_delay_length_minus1"));
      hrd->setCpbRemovalDelayLengthMinus1(xReadCode(5, "au_cpb_removal_delay_length_minus1"));
      hrd->setDpbOutputDelayLengthMinus1(xReadCode(5, "dpb_output_delay_length_minus1"));
    }
  }
  for (int i = 0; i <= int(maxNumSubLayersMinus1); i++)
  {
    hrd->setFixedPicRateFlag(i, xReadFlag("fixed_pic_rate_general_flag"));
    // A general flag of 1 implies the second flag, and the short circuit then reads no bit for it.
    // Reading it regardless would shift the fields that follow.
    hrd->setFixedPicRateWithinCvsFlag(i, hrd->getFixedPicRateFlag(i) || xReadFlag("fixed_pic_rate_within_cvs_flag"));
    // These are the values that hold when the fields are not coded. They are set first because the
    // conditions below read them back from hrd.
    hrd->setLowDelayHrdFlag(i, false);
    hrd->setCpbCntMinus1(i, 0);
    if (hrd->getFixedPicRateWithinCvsFlag(i))
    {
      hrd->setPicDurationInTcMinus1(i, xReadUvlc("elemental_duration_in_tc_minus1"));
    }
    else
    {
      hrd->setLowDelayHrdFlag(i, xReadFlag("low_delay_hrd_flag"));
    }
    if (!hrd->getLowDelayHrdFlag(i))
    {
      hrd->setCpbCntMinus1(i, xReadUvlcMax("cpb_cnt_minus1", MAX_CPB_CNT - 1));
    }
    for (int nalOrVcl = 0; nalOrVcl < 2; nalOrVcl++)
    {
      const bool present = nalOrVcl == 0 ? hrd->getNalHrdParametersPresentFlag() : hrd->getVclHrdParametersPresentFlag();
      if (!present)
      {
        continue;
      }
      // The count is stored minus 1, so a stored 0 still reads one entry. NAL entries come before
      // VCL entries, and a kind whose flag is off has no entries in the data.
      for (int j = 0; j <= int(hrd->getCpbCntMinus1(i)); j++)
      {
        hrd->setBitRateValueMinus1(i, j, nalOrVcl, xReadUvlc("bit_rate_value_minus1"));
        hrd->setCpbSizeValueMinus1(i, j, nalOrVcl, xReadUvlc("cpb_size_value_minus1"));
        if (hrd->getSubPicCpbParamsPresentFlag())
        {
          hrd->setDuCpbSizeValueMinus1(i, j, nalOrVcl, xReadUvlc("cpb_size_du_value_minus1"));
          hrd->setDuBitRateValueMinus1(i, j, nalOrVcl, xReadUvlc("bit_rate_du_value_minus1"));
        }
        hrd->setCbrFlag(i, j, nalOrVcl, xReadFlag("cbr_flag"));
      }
    }
  }
}

Window TDecCavlc::xParseWindow(const TComSPS* sps, const char* prefix, const char* what)
{
  const std::string p(prefix);
  // The offsets are coded in chroma-dependent units, so the chroma format and the picture size
  // must already be in sps. With a unit of 2, a right offset of 4 removes 8 luma columns.
  const int64_t left = xReadUvlc((p + "_left_offset").c_str());
  const int64_t right = xReadUvlc((p + "_right_offset").c_str());
  const int64_t top = xReadUvlc((p + "_top_offset").c_str());
  const int64_t bottom = xReadUvlc((p + "_bottom_offset").c_str());
  const int64_t unitX = hls::windowUnitX(sps->getChromaFormatIdc());
  const int64_t unitY = hls::windowUnitY(sps->getChromaFormatIdc());
  // The sums are 64-bit, so two offsets near 2^32 cannot wrap to a small number. Equality is
  // refused too, which leaves at least one column and one row, and the narrowing to int below is
  // then exact.
  if ((left + right) * unitX >= sps->getPicWidthInLumaSamples() || (top + bottom) * unitY >= sps->getPicHeightInLumaSamples())
  {
    refuse("the %s offsets leave no picture of %dx%d", what, sps->getPicWidthInLumaSamples(),
           sps->getPicHeightInLumaSamples());
  }
  Window window;
  window.setWindow(int(left * unitX), int(right * unitX), int(top * unitY), int(bottom * unitY));
  return window;
}

void TDecCavlc::xParseTimingInfo(TimingInfo* timing, const char* prefix)
{
  // The VPS and the VUI share this layout; the prefix only changes the element names used in
  // messages.
  const std::string p(prefix);
  timing->setTimingInfoPresentFlag(xReadFlag((p + "_timing_info_present_flag").c_str()));
  if (timing->getTimingInfoPresentFlag())
  {
    timing->setNumUnitsInTick(xReadCode(32, (p + "_num_units_in_tick").c_str()));
    timing->setTimeScale(xReadCode(32, (p + "_time_scale").c_str()));
    timing->setPocProportionalToTimingFlag(xReadFlag((p + "_poc_proportional_to_timing_flag").c_str()));
    if (timing->getPocProportionalToTimingFlag())
    {
      // The tick count is coded only if the POC is proportional to time, and the object otherwise
      // keeps the value it had.
      timing->setNumTicksPocDiffOneMinus1(int(xReadUvlc((p + "_num_ticks_poc_diff_one_minus1").c_str())));
    }
  }
}

void TDecCavlc::xParseSubLayerOrdering(const char* prefix, uint32_t numSubLayers,
                                       const std::function<void(uint32_t, const SubLayerOrdering&)>& store)
{
  const std::string p(prefix);
  const bool present = xReadFlag((p + "_sub_layer_ordering_info_present_flag").c_str());
  // v lives outside the loop, so values read for sub-layer 0 carry over to the later calls of
  // store when nothing more is coded. store runs once for each sub-layer either way.
  SubLayerOrdering v{};
  for (uint32_t i = 0; i < numSubLayers; i++)
  {
    // Without the flag sub-layer 0's values serve every sub-layer.
    if (i == 0 || present)
    {
      // The buffer size is kept as a count and not minus 1. It also limits the reordering: a coded
      // 4 means 5 pictures, of which at most 4 may be reordered.
      v.maxDecPicBuffering = xReadUvlcMax((p + "_max_dec_pic_buffering_minus1").c_str(), MAX_DEC_PIC_BUFFERING - 1) + 1;
      v.numReorderPics = xReadUvlcMax((p + "_max_num_reorder_pics").c_str(), v.maxDecPicBuffering - 1);
      v.maxLatency = xReadUvlc((p + "_max_latency_increase_plus1").c_str());
    }
    store(i, v);
  }
}

bool TDecCavlc::xParseExtensionFlags(const char* prefix, bool& rangeExtension)
{
  const std::string p(prefix);
  // The output is cleared before the early return, so a caller may test it even if no extension is
  // present.
  rangeExtension = false;
  if (!xReadFlag((p + "_extension_present_flag").c_str()))
  {
    return false;
  }
  // The first of the eight flags announces the range extension, and the other seven are merged
  // into one result. True tells the caller to skip extension data after the range extension it has
  // parsed.
  bool other = false;
  for (int i = 0; i < 8; i++)
  {
    const bool f = xReadFlag((p + "_extension_flag").c_str());
    (i == 0 ? rangeExtension : other) |= f;
  }
  return other;
}

void TDecCavlc::parseVUI(TComVUI* vui, const TComSPS* sps)
{
  // sps has to hold the chroma format, picture size and sub-layer count already, because the
  // display window and the HRD parameters depend on them. Fields whose presence flag is 0 are not
  // written and keep what the object held.
  vui->setAspectRatioInfoPresentFlag(xReadFlag("aspect_ratio_info_present_flag"));
  if (vui->getAspectRatioInfoPresentFlag())
  {
    vui->setAspectRatioIdc(int(xReadCode(8, "aspect_ratio_idc")));
    // The value 255 means that the sample aspect ratio is coded explicitly; other values refer to
    // a predefined ratio and carry no width or height.
    if (vui->getAspectRatioIdc() == 255)
    {
      vui->setSarWidth(int(xReadCode(16, "sar_width")));
      vui->setSarHeight(int(xReadCode(16, "sar_height")));
    }
  }
  vui->setOverscanInfoPresentFlag(xReadFlag("overscan_info_present_flag"));
  if (vui->getOverscanInfoPresentFlag())
  {
    vui->setOverscanAppropriateFlag(xReadFlag("overscan_appropriate_flag"));
  }
  vui->setVideoSignalTypePresentFlag(xReadFlag("video_signal_type_present_flag"));
  if (vui->getVideoSignalTypePresentFlag())
  {
    vui->setVideoFormat(int(xReadCode(3, "video_format")));
    vui->setVideoFullRangeFlag(xReadFlag("video_full_range_flag"));
    vui->setColourDescriptionPresentFlag(xReadFlag("colour_description_present_flag"));
    if (vui->getColourDescriptionPresentFlag())
    {
      vui->setColourPrimaries(int(xReadCode(8, "colour_primaries")));
      vui->setTransferCharacteristics(int(xReadCode(8, "transfer_characteristics")));
      vui->setMatrixCoefficients(int(xReadCode(8, "matrix_coeffs")));
    }
  }
  vui->setChromaLocInfoPresentFlag(xReadFlag("chroma_loc_info_present_flag"));
  if (vui->getChromaLocInfoPresentFlag())
  {
    vui->setChromaSampleLocTypeTopField(int(xReadUvlcMax("chroma_sample_loc_type_top_field", 5)));
    vui->setChromaSampleLocTypeBottomField(int(xReadUvlcMax("chroma_sample_loc_type_bottom_field", 5)));
  }
  vui->setNeutralChromaIndicationFlag(xReadFlag("neutral_chroma_indication_flag"));
  vui->setFieldSeqFlag(xReadFlag("field_seq_flag"));
  vui->setFrameFieldInfoPresentFlag(xReadFlag("frame_field_info_present_flag"));

  if (xReadFlag("default_display_window_flag"))
  {
    vui->setDefaultDisplayWindow(xParseWindow(sps, "def_disp_win", "default display window"));
  }

  xParseTimingInfo(vui->getTimingInfo(), "vui");
  // The HRD flag exists only behind timing information. The HRD parser takes the sub-layer count
  // minus 1 and loops up to and including it.
  if (vui->getTimingInfo()->getTimingInfoPresentFlag())
  {
    vui->setHrdParametersPresentFlag(xReadFlag("vui_hrd_parameters_present_flag"));
    if (vui->getHrdParametersPresentFlag())
    {
      parseHrdParameters(vui->getHrdParameters(), true, sps->getMaxTLayers() - 1);
    }
  }

  vui->setBitstreamRestrictionFlag(xReadFlag("bitstream_restriction_flag"));
  if (vui->getBitstreamRestrictionFlag())
  {
    vui->setTilesFixedStructureFlag(xReadFlag("tiles_fixed_structure_flag"));
    vui->setMotionVectorsOverPicBoundariesFlag(xReadFlag("motion_vectors_over_pic_boundaries_flag"));
    vui->setRestrictedRefPicListsFlag(xReadFlag("restricted_ref_pic_lists_flag"));
    vui->setMinSpatialSegmentationIdc(int(xReadUvlcMax("min_spatial_segmentation_idc", 4095)));
    vui->setMaxBytesPerPicDenom(int(xReadUvlcMax("max_bytes_per_pic_denom", 16)));
    vui->setMaxBitsPerMinCuDenom(int(xReadUvlcMax("max_bits_per_min_cu_denom", 16)));
    vui->setLog2MaxMvLengthHorizontal(int(xReadUvlcMax("log2_max_mv_length_horizontal", 16)));
    vui->setLog2MaxMvLengthVertical(int(xReadUvlcMax("log2_max_mv_length_vertical", 16)));
  }
}

// ---- scaling lists ----

void TDecCavlc::decodeScalingMatrix(TComScalingList* scalingList, uint32_t sizeId, uint32_t listId)
{
  const uint32_t log2Side = TComScalingList::getCodingScanLog2Side(sizeId);
  // The coefficients arrive in diagonal order; the scan turns the coding position i into the
  // position in dst.
  const uint32_t* scan = ScanOrderTables[SCAN_UNGROUPED][SCAN_DIAG][log2Side][log2Side];
  const uint32_t count = TComScalingList::getStoredCount(sizeId);
  int* dst = scalingList->getScalingListAddress(sizeId, listId);
  int nextCoef = hls::SCALING_LIST_START_VALUE;
  if (sizeId >= SCALING_LIST_16x16)
  {
    // The coded range -7..247 gives DC values 1..255. The DC value is also the starting point for
    // the first delta.
    nextCoef = xReadSvlcRange("scaling_list_dc_coef_minus8", -7, 247) + 8;
    scalingList->setScalingListDC(sizeId, listId, nextCoef);
  }
  for (uint32_t i = 0; i < count; i++)
  {
    const int delta = xReadSvlcRange("scaling_list_delta_coef", -128, 127);
    // Values wrap modulo 256: 8 with a delta of -10 becomes 254. Adding 256 first keeps the
    // operand of % positive, as the delta is at least -128.
    nextCoef = (nextCoef + delta + 256) % 256;
    dst[scan[i]] = nextCoef;
  }
}

void TDecCavlc::parseScalingList(TComScalingList* scalingList)
{
  // Sizes are parsed in ascending order, and lists in ascending order within a size. Both matter,
  // because a list may copy from an earlier list of its size and the 32x32 chroma lists copy from
  // the 16x16 ones.
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    const uint32_t count = TComScalingList::getStoredCount(sizeId);
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      if (sizeId == SCALING_LIST_32x32 && listId % 3 != 0)
      {
        // 32x32 chroma lists are not coded: they repeat the 16x16 ones.
        const std::vector<int>& src = scalingList->getScalingList(SCALING_LIST_16x16, listId);
        std::copy(src.begin(), src.begin() + count, scalingList->getScalingListAddress(sizeId, listId));
        scalingList->setScalingListDC(sizeId, listId, scalingList->getScalingListDC(SCALING_LIST_16x16, listId));
        continue;
      }
      const bool explicitlyCoded = xReadFlag("scaling_list_pred_mode_flag");
      scalingList->setScalingListPredModeFlag(sizeId, listId, explicitlyCoded);
      if (explicitlyCoded)
      {
        decodeScalingMatrix(scalingList, sizeId, listId);
        continue;
      }
      // At 32x32 only lists 0 and 3 are coded, so a coded delta of 1 means three lists back. For
      // list 3 the limit is 3 / 3 = 1, which leads to list 0; at the other sizes the limit is
      // listId itself.
      const uint32_t step = sizeId == SCALING_LIST_32x32 ? 3 : 1;
      const uint32_t delta = xReadUvlcMax("scaling_list_pred_matrix_id_delta", listId / step) * step;
      const uint32_t refListId = listId - delta;
      scalingList->setRefMatrixId(sizeId, listId, refListId);
      // A delta of 0 does not mean a copy of the list itself but selects the default coefficients,
      // and the DC value below follows the same rule.
      const int* src = refListId == listId ? TComScalingList::getDefaultCoefs(sizeId, listId)
                                           : scalingList->getScalingListAddress(sizeId, refListId);
      std::copy(src, src + count, scalingList->getScalingListAddress(sizeId, listId));
      if (sizeId >= SCALING_LIST_16x16)
      {
        scalingList->setScalingListDC(sizeId, listId,
                                      delta == 0 ? SCALING_LIST_DC : scalingList->getScalingListDC(sizeId, refListId));
      }
    }
  }
}

// ---- short-term reference picture set ----

void TDecCavlc::parseShortTermRefPicSet(const TComSPS* sps, TComReferencePictureSet* rps, int idx)
{
  *rps = TComReferencePictureSet();
  // Set 0 has no earlier set to predict from, so its flag is not coded and the short circuit reads
  // nothing.
  const bool interPrediction = idx > 0 && xReadFlag("inter_ref_pic_set_prediction_flag");
  rps->setInterRPSPrediction(interPrediction);
  if (interPrediction)
  {
    const int numSpsSets = sps->getRPSList()->getNumberOfReferencePictureSets();
    // Only a set placed behind the sets of the SPS, with idx equal to their number, codes how far
    // back its reference is. With idx = 4 and a coded 1 the reference is set 2. A set inside the
    // SPS uses the one just before it, and the limit idx - 1 keeps refIdx from going negative.
    const uint32_t deltaIdxMinus1 = idx == numSpsSets ? xReadUvlcMax("delta_idx_minus1", uint32_t(idx - 1)) : 0;
    const int refIdx = idx - 1 - int(deltaIdxMinus1);
    assert(refIdx >= 0 && refIdx < numSpsSets);
    const TComReferencePictureSet* ref = sps->getRPSList()->getReferencePictureSet(refIdx);
    const bool sign = xReadFlag("delta_rps_sign");
    const uint32_t absDeltaMinus1 = xReadUvlcMax("abs_delta_rps_minus1", MAX_POC_DELTA_CODE);
    // The magnitude is coded minus 1, so the shift is never 0 and lies within -32768..32768.
    const int deltaRPS = (sign ? -1 : 1) * int(absDeltaMinus1 + 1);
    rps->setDeltaRIdxMinus1(int(deltaIdxMinus1));
    rps->setDeltaRPS(deltaRPS);

    const int refCount = ref->getNumberOfPictures();
    int k = 0;
    int numNegative = 0;
    // The loop runs once more than the reference set has pictures. The extra pass, j = refCount,
    // stands for the reference set's own picture, whose delta is deltaRPS alone.
    for (int j = 0; j <= refCount; j++)
    {
      const bool used = xReadFlag("used_by_curr_pic_flag");
      // 1 keeps the picture for use by the current one, 2 keeps it without such use, and 0 drops
      // it. The second flag is in the data only if the first is 0.
      const int refIdc = used ? 1 : (xReadFlag("use_delta_flag") ? 2 : 0);
      if (refIdc != 0)
      {
        // The limit is tested before the entry is stored, since a full reference set plus the
        // extra pass could yield one picture too many.
        if (k >= MAX_NUM_REF_PICS)
        {
          refuse("an inter-predicted reference picture set with more than %d pictures", MAX_NUM_REF_PICS);
        }
        // If the reference set holds -1 and -3 and the shift is -1, the entries become -2, -4 and,
        // from the extra pass, -1. They stay in that order until orderDeltaPOCs runs.
        const int deltaPOC = deltaRPS + (j < refCount ? ref->getDeltaPOC(j) : 0);
        rps->setDeltaPOC(k, deltaPOC);
        rps->setUsed(k, refIdc == 1);
        numNegative += deltaPOC < 0;
        k++;
      }
      rps->setRefIdc(j, refIdc);
    }
    // One code was stored for each pass, dropped pictures included, so this count can exceed the
    // number of pictures kept.
    rps->setNumRefIdc(refCount + 1);
    rps->setNumberOfPictures(k);
    rps->setNumberOfNegativePictures(numNegative);
    rps->setNumberOfPositivePictures(k - numNegative);
    rps->orderDeltaPOCs();
    return;
  }

  const uint32_t numNegative = xReadUvlcMax("num_negative_pics", MAX_NUM_REF_PICS);
  // The second limit is what the negative pictures leave free, so both kinds together never exceed
  // MAX_NUM_REF_PICS.
  const uint32_t numPositive = xReadUvlcMax("num_positive_pics", MAX_NUM_REF_PICS - numNegative);
  int poc = 0;
  for (uint32_t j = 0; j < numNegative; j++)
  {
    // Each code is the gap to the previous picture minus 1, so codes 0 and 1 give -1 and -3. The
    // deltas therefore move strictly away from the current picture.
    poc -= int(xReadUvlcMax("delta_poc_s0_minus1", MAX_POC_DELTA_CODE)) + 1;
    rps->setDeltaPOC(int(j), poc);
    rps->setUsed(int(j), xReadFlag("used_by_curr_pic_s0_flag"));
  }
  // Positive deltas start again from 0 and are stored behind the negative ones: codes 0 and 2 give
  // 1 and 4.
  poc = 0;
  for (uint32_t j = numNegative; j < numNegative + numPositive; j++)
  {
    poc += int(xReadUvlcMax("delta_poc_s1_minus1", MAX_POC_DELTA_CODE)) + 1;
    rps->setDeltaPOC(int(j), poc);
    rps->setUsed(int(j), xReadFlag("used_by_curr_pic_s1_flag"));
  }
  rps->setNumberOfNegativePictures(int(numNegative));
  rps->setNumberOfPositivePictures(int(numPositive));
  rps->setNumberOfPictures(int(numNegative + numPositive));
}

// ---- parameter sets ----

void TDecCavlc::parseVpsSyntax(TComVPS* pcVPS)
{
  // The lambda lets guarded catch a refusal from any depth of the parse. The caller sees the
  // outcome in m_lastError, as nothing is returned.
  guarded([&] { xParseVps(pcVPS); });
}
void TDecCavlc::parseSpsSyntax(TComSPS* pcSPS)
{
  guarded([&] { xParseSps(pcSPS); });
}
void TDecCavlc::parsePpsSyntax(TComPPS* pcPPS)
{
  guarded([&] { xParsePps(pcPPS); });
}

void TDecCavlc::xParseVps(TComVPS* pcVPS)
{
  pcVPS->setVPSId(int(xReadCode(4, "vps_video_parameter_set_id")));
  if (!xReadFlag("vps_base_layer_internal_flag"))
  {
    refuse("vps_base_layer_internal_flag = 0, must be 1");
  }
  if (!xReadFlag("vps_base_layer_available_flag"))
  {
    refuse("vps_base_layer_available_flag = 0, must be 1");
  }
  // The layer count is read only to move past it; its value is neither stored nor checked.
  xReadCode(6, "vps_max_layers_minus1");
  const uint32_t maxSubLayersMinus1 = xReadCode(3, "vps_max_sub_layers_minus1");
  // The 3-bit code can reach 7. The check comes before the value sizes the sub-layer loops and is
  // stored as a count.
  checkRange("vps_max_sub_layers_minus1", maxSubLayersMinus1, 0, MAX_TLAYER - 1);
  pcVPS->setMaxTLayers(maxSubLayersMinus1 + 1);
  pcVPS->setTemporalNestingFlag(xReadFlag("vps_temporal_id_nesting_flag"));
  if (pcVPS->getMaxTLayers() == 1 && !pcVPS->getTemporalNestingFlag())
  {
    refuse("vps_temporal_id_nesting_flag = 0 with a single sub-layer, must be 1");
  }
  const uint32_t reserved = xReadCode(16, "vps_reserved_0xffff_16bits");
  if (reserved != 0xffff)
  {
    refuse("vps_reserved_0xffff_16bits = 0x%04x, must be 0xffff", reserved);
  }
  parseProfileTierLevel(pcVPS->getPTL(), int(maxSubLayersMinus1));

  // The callback copies the same three values into the VPS for each sub-layer, including those
  // that had nothing coded.
  xParseSubLayerOrdering("vps", pcVPS->getMaxTLayers(), [pcVPS](uint32_t i, const SubLayerOrdering& v) {
    pcVPS->setMaxDecPicBuffering(v.maxDecPicBuffering, i);
    pcVPS->setNumReorderPics(v.numReorderPics, i);
    pcVPS->setMaxLatencyIncrease(v.maxLatency, i);
  });

  const uint32_t maxLayerId = xReadCode(6, "vps_max_layer_id");
  checkRange("vps_max_layer_id", maxLayerId, 0, MAX_VPS_NUH_RESERVED_ZERO_LAYER_ID_PLUS1 - 1);
  pcVPS->setMaxNuhReservedZeroLayerId(maxLayerId);
  pcVPS->setMaxOpSets(xReadUvlcMax("vps_num_layer_sets_minus1", MAX_VPS_OP_SETS_PLUS1 - 1) + 1);
  // Layer set 0 is not coded, so the flags start at set 1. With a single layer set no flag is
  // read.
  for (uint32_t opsIdx = 1; opsIdx < pcVPS->getMaxOpSets(); opsIdx++)
  {
    for (uint32_t layerId = 0; layerId <= maxLayerId; layerId++)
    {
      pcVPS->setLayerIdIncludedFlag(xReadFlag("layer_id_included_flag"), opsIdx, layerId);
    }
  }

  xParseTimingInfo(pcVPS->getTimingInfo(), "vps");
  if (pcVPS->getTimingInfo()->getTimingInfoPresentFlag())
  {
    const uint32_t numHrd = xReadUvlcMax("vps_num_hrd_parameters", pcVPS->getMaxOpSets());
    // The buffer has to exist before the loop asks for its entries. The count is at most the
    // number of layer sets, so it is bounded before anything is allocated.
    pcVPS->createHrdParamBuffer(numHrd);
    for (uint32_t i = 0; i < numHrd; i++)
    {
      pcVPS->setHrdOpSetIdx(xReadUvlcMax("hrd_layer_set_idx", pcVPS->getMaxOpSets() - 1), i);
      // The first HRD structure carries the common part without a flag; the flag is in the data
      // only from the second one on.
      pcVPS->setCprmsPresentFlag(i == 0 || xReadFlag("cprms_present_flag"), i);
      parseHrdParameters(pcVPS->getHrdParameters(i), pcVPS->getCprmsPresentFlag(i), maxSubLayersMinus1);
    }
  }
  if (xReadFlag("vps_extension_flag"))
  {
    xSkipExtensionData();
  }
  else
  {
    xReadRbspTrailingBits();
  }
}

void TDecCavlc::xParseSps(TComSPS* pcSPS)
{
  pcSPS->setVPSId(int(xReadCode(4, "sps_video_parameter_set_id")));
  const uint32_t maxSubLayersMinus1 = xReadCode(3, "sps_max_sub_layers_minus1");
  checkRange("sps_max_sub_layers_minus1", maxSubLayersMinus1, 0, 6);
  pcSPS->setMaxTLayers(maxSubLayersMinus1 + 1);
  pcSPS->setTemporalIdNestingFlag(xReadFlag("sps_temporal_id_nesting_flag"));
  if (maxSubLayersMinus1 == 0 && !pcSPS->getTemporalIdNestingFlag())
  {
    refuse("sps_temporal_id_nesting_flag = 0 with a single sub-layer, must be 1");
  }
  parseProfileTierLevel(pcSPS->getPTL(), int(maxSubLayersMinus1));

  pcSPS->setSPSId(int(xReadUvlcMax("sps_seq_parameter_set_id", 15)));
  const ChromaFormat format = ChromaFormat(xReadUvlcMax("chroma_format_idc", 3));
  pcSPS->setChromaFormatIdc(format);
  // The flag is coded for 4:4:4 only, and the short circuit avoids reading a bit for the other
  // formats.
  if (format == CHROMA_444 && xReadFlag("separate_colour_plane_flag"))
  {
    refuse("separate_colour_plane_flag = 1, must be 0");
  }
  // A huge code can turn negative in the cast to int, for example 4294967294 to -2. The range
  // check on the stored value refuses that as well.
  pcSPS->setPicWidthInLumaSamples(int(xReadUvlc("pic_width_in_luma_samples")));
  checkRange("pic_width_in_luma_samples", pcSPS->getPicWidthInLumaSamples(), 1, MAX_PICTURE_SIDE);
  pcSPS->setPicHeightInLumaSamples(int(xReadUvlc("pic_height_in_luma_samples")));
  checkRange("pic_height_in_luma_samples", pcSPS->getPicHeightInLumaSamples(), 1, MAX_PICTURE_SIDE);
  // The level bounds the picture before anything is allocated for it: at most MaxLumaPs
  // luma samples, and neither side above sqrt(8 x MaxLumaPs).
  const Level::Name level = pcSPS->getPTL()->getGeneralPTL()->getLevelIdc();
  // The level was stored by parseProfileTierLevel above, which therefore has to run before the
  // size is judged.
  const uint64_t maxLumaPs = getMaxLumaPictureSize(level);
  const uint64_t lumaSamples =
    uint64_t(pcSPS->getPicWidthInLumaSamples()) * uint64_t(pcSPS->getPicHeightInLumaSamples());
  // For a limit of 2,228,224 samples the longest side is 4222. A 4224x512 picture has only
  // 2,162,688 samples but is still refused because of its width.
  const uint64_t maxSide = uint64_t(std::sqrt(double(8 * maxLumaPs)));
  if (lumaSamples > maxLumaPs || uint64_t(pcSPS->getPicWidthInLumaSamples()) > maxSide ||
      uint64_t(pcSPS->getPicHeightInLumaSamples()) > maxSide)
  {
    refuse("a picture of %dx%d luma samples exceeds the limits of general_level_idc %d (%llu samples, sides up to %llu)",
           pcSPS->getPicWidthInLumaSamples(), pcSPS->getPicHeightInLumaSamples(), int(level),
           (unsigned long long)maxLumaPs, (unsigned long long)maxSide);
  }
  if (xReadFlag("conformance_window_flag"))
  {
    // The window is parsed after the chroma format and both sides have been stored, as its units
    // and limits come from them.
    pcSPS->setConformanceWindow(xParseWindow(pcSPS, "conf_win", "conformance window"));
  }

  const int lumaBitDepth = int(xReadUvlcMax("bit_depth_luma_minus8", 8)) + 8;
  pcSPS->setBitDepth(CHANNEL_TYPE_LUMA, lumaBitDepth);
  // Each bit above 8 adds 6 to the QP range, so 10-bit video has an offset of 12.
  pcSPS->setQpBDOffset(CHANNEL_TYPE_LUMA, 6 * (lumaBitDepth - 8));
  const int chromaBitDepth = int(xReadUvlcMax("bit_depth_chroma_minus8", 8)) + 8;
  pcSPS->setBitDepth(CHANNEL_TYPE_CHROMA, chromaBitDepth);
  pcSPS->setQpBDOffset(CHANNEL_TYPE_CHROMA, 6 * (chromaBitDepth - 8));

  // The result is 4..16 bits. It is also the width of the long-term POC values read further down,
  // so it must be set before them.
  pcSPS->setBitsForPOC(xReadUvlcMax("log2_max_pic_order_cnt_lsb_minus4", 12) + 4);
  xParseSubLayerOrdering("sps", pcSPS->getMaxTLayers(), [pcSPS](uint32_t i, const SubLayerOrdering& v) {
    pcSPS->setMaxDecPicBuffering(v.maxDecPicBuffering, i);
    pcSPS->setNumReorderPics(v.numReorderPics, i);
    pcSPS->setMaxLatencyIncreasePlus1(v.maxLatency, i);
  });

  const uint32_t maxLog2Ctu = hls::floorLog2(MAX_CU_SIZE);
  const uint32_t log2CtuMinus2 = xReadUvlcMax("log2_ctu_size_minus2", maxLog2Ctu - 2);
  // A code of 4 gives a CTU of 64 and a total depth of 4, the number of halvings from 64 down to
  // 4.
  pcSPS->setCTUSize(1u << (log2CtuMinus2 + 2));
  pcSPS->setMaxTotalCUDepth(log2CtuMinus2);
  // The three minimum quadtree sizes lie between 4 and the CTU size, because the CTU's own code is
  // their upper limit.
  pcSPS->setMinQTLumaISlice(1u << (xReadUvlcMax("log2_min_qt_luma_islice_minus2", log2CtuMinus2) + 2));
  pcSPS->setMinQTChromaISlice(1u << (xReadUvlcMax("log2_min_qt_chroma_islice_minus2", log2CtuMinus2) + 2));
  pcSPS->setMinQTNonISlice(1u << (xReadUvlcMax("log2_min_qt_non_islice_minus2", log2CtuMinus2) + 2));
  pcSPS->setMaxBTDepth(xReadUvlcMax("max_bt_depth", MAX_CU_DEPTH));
  pcSPS->setMaxBTDepthISliceL(xReadUvlcMax("max_bt_depth_islice_luma", MAX_CU_DEPTH));
  pcSPS->setMaxBTDepthISliceC(xReadUvlcMax("max_bt_depth_islice_chroma", MAX_CU_DEPTH));

  const uint32_t maxLog2Tr = hls::floorLog2(MAX_TRANSFORM_SIZE);
  // The limit on the minimum also makes the limit of the following difference non-negative, so the
  // maximum never exceeds MAX_TRANSFORM_SIZE. Codes 0 and 3 give sizes 4 and 32.
  const uint32_t log2MinTr = xReadUvlcMax("log2_min_luma_transform_block_size_minus2", maxLog2Tr - 2) + 2;
  pcSPS->setQuadtreeTULog2MinSize(log2MinTr);
  pcSPS->setQuadtreeTULog2MaxSize(
    log2MinTr + xReadUvlcMax("log2_diff_max_min_luma_transform_block_size", maxLog2Tr - log2MinTr));
  // The coded depth is stored plus 1, so a coded 0 becomes 1.
  pcSPS->setQuadtreeTUMaxDepthInter(xReadUvlcMax("max_transform_hierarchy_depth_inter", MAX_CU_DEPTH) + 1);
  pcSPS->setQuadtreeTUMaxDepthIntra(xReadUvlcMax("max_transform_hierarchy_depth_intra", MAX_CU_DEPTH) + 1);

  pcSPS->setScalingListFlag(xReadFlag("scaling_list_enabled_flag"));
  if (pcSPS->getScalingListFlag())
  {
    pcSPS->setScalingListPresentFlag(xReadFlag("sps_scaling_list_data_present_flag"));
    if (pcSPS->getScalingListPresentFlag())
    {
      parseScalingList(&pcSPS->getScalingList());
    }
  }
  pcSPS->setUseAMP(xReadFlag("amp_enabled_flag"));
  pcSPS->setUseSAO(xReadFlag("sample_adaptive_offset_enabled_flag"));
  pcSPS->setUseCNNLoopFilter(xReadFlag("cnn_loop_filter_enabled_flag"));
  pcSPS->setUsePCM(xReadFlag("pcm_enabled_flag"));
  if (pcSPS->getUsePCM())
  {
    // Four bits plus 1 give sample depths of 1..16.
    pcSPS->setPCMBitDepth(CHANNEL_TYPE_LUMA, int(xReadCode(4, "pcm_sample_bit_depth_luma_minus1")) + 1);
    pcSPS->setPCMBitDepth(CHANNEL_TYPE_CHROMA, int(xReadCode(4, "pcm_sample_bit_depth_chroma_minus1")) + 1);
    // Minimum and maximum are coded like the transform sizes: the smallest PCM block is 8, and the
    // difference is limited by what is left up to MAX_CU_SIZE.
    const uint32_t log2MinPcm = xReadUvlcMax("log2_min_pcm_luma_coding_block_size_minus3", maxLog2Ctu - 3) + 3;
    pcSPS->setPCMLog2MinSize(log2MinPcm);
    pcSPS->setPCMLog2MaxSize(log2MinPcm +
                             xReadUvlcMax("log2_diff_max_min_pcm_luma_coding_block_size", maxLog2Ctu - log2MinPcm));
    pcSPS->setPCMFilterDisableFlag(xReadFlag("pcm_loop_filter_disabled_flag"));
  }

  const uint32_t numRps = xReadUvlcMax("num_short_term_ref_pic_sets", 64);
  TComRPSList* rpsList = pcSPS->getRPSList();
  // The list gets its full size before the first set is parsed. parseShortTermRefPicSet compares
  // the index with that size, and since i stays below it, no set in this loop codes a reference
  // distance.
  rpsList->create(int(numRps));
  for (uint32_t i = 0; i < numRps; i++)
  {
    parseShortTermRefPicSet(pcSPS, rpsList->getReferencePictureSet(int(i)), int(i));
  }
  pcSPS->setUseBBR(xReadFlag("bbr_enabled_flag"));
  pcSPS->setLongTermRefsPresent(xReadFlag("long_term_ref_pics_present_flag"));
  if (pcSPS->getLongTermRefsPresent())
  {
    pcSPS->setNumLongTermRefPicSPS(xReadUvlcMax("num_long_term_ref_pics_sps", MAX_NUM_LONG_TERM_REF_PICS));
    for (uint32_t k = 0; k < pcSPS->getNumLongTermRefPicSPS(); k++)
    {
      pcSPS->setLtRefPicPocLsbSps(k, xReadCode(pcSPS->getBitsForPOC(), "lt_ref_pic_poc_lsb_sps"));
      pcSPS->setUsedByCurrPicLtSPSFlag(k, xReadFlag("used_by_curr_pic_lt_sps_flag"));
    }
  }
  pcSPS->setTMVPFlagsPresent(xReadFlag("sps_temporal_mvp_enabled_flag"));
  pcSPS->setUseStrongIntraSmoothing(xReadFlag("strong_intra_smoothing_enabled_flag"));
  pcSPS->setVuiParametersPresentFlag(xReadFlag("vui_parameters_present_flag"));
  if (pcSPS->getVuiParametersPresentFlag())
  {
    parseVUI(pcSPS->getVuiParameters(), pcSPS);
  }

  pcSPS->setUseATMVP(xReadFlag("atmvp_enabled_flag"));
  pcSPS->setSubPUTLog2Size(int(xReadCode(3, "sub_pu_temporal_log2_size")));
  pcSPS->setUseOBMC(xReadFlag("obmc_enabled_flag"));
  if (pcSPS->getUseOBMC())
  {
    // Only two sizes are accepted, so the value is compared directly and not checked as a range.
    // Without OBMC nothing is read and the stored size is left alone.
    const uint32_t blockSize = xReadUvlc("obmc_block_size");
    if (blockSize != 4 && blockSize != 8)
    {
      refuse("obmc_block_size = %u, must be 4 or 8", blockSize);
    }
    pcSPS->setOBMCBlkSize(int(blockSize));
  }
  pcSPS->setIMV(xReadFlag("imv_enabled_flag"));
  pcSPS->setUseFRUCMgrMode(xReadFlag("fruc_merge_enabled_flag") ? 1 : 0);
  if (pcSPS->getUseFRUCMgrMode() != 0)
  {
    pcSPS->setFRUCRefineFilter(int(xReadUvlc("fruc_refine_filter")));
    // The range is coded in luma samples and stored multiplied by 16, so a coded 8 becomes 128.
    // The limit applies to the coded number, which keeps the product at 4096 or less.
    pcSPS->setFRUCRefineRange(int(xReadUvlcMax("fruc_refine_range", MAX_FRUC_REFINE_RANGE)) * 16);
    pcSPS->setFRUCSmallBlkRefineDepth(int(xReadUvlcMax("fruc_refine_depth", MAX_CU_DEPTH)));
  }
  pcSPS->setIlluCompEnable(xReadFlag("illumination_compensation_enabled_flag"));
  pcSPS->setUseALF(xReadFlag("alf_enabled_flag"));
  pcSPS->setUseIntraEMT(xReadFlag("intra_emt_enabled_flag"));
  pcSPS->setUseInterEMT(xReadFlag("inter_emt_enabled_flag"));
  pcSPS->setUseIntraKLT(xReadFlag("intra_klt_enabled_flag"));
  pcSPS->setUseInterKLT(xReadFlag("inter_klt_enabled_flag"));
  // The two flags are packed into one number: 1 for intra only, 2 for inter only, 3 for both and 0
  // for none.
  pcSPS->setUseKLT(pcSPS->getUseIntraKLT() + 2 * pcSPS->getUseInterKLT());
  pcSPS->setUseIntra4TapFilter(xReadFlag("intra_4tap_filter_enabled_flag"));
  pcSPS->setUseIntraBoundaryFilter(xReadFlag("intra_boundary_filter_enabled_flag"));
  pcSPS->setUseLMChroma(xReadFlag("lm_chroma_enabled_flag"));
  pcSPS->setUseBIO(xReadFlag("bio_enabled_flag"));
  pcSPS->setUseDMVR(xReadFlag("dmvr_enabled_flag"));
  pcSPS->setUseNSST(xReadFlag("nsst_enabled_flag"));
  pcSPS->setUseAffine(xReadFlag("affine_enabled_flag"));
  pcSPS->setUseMRGComplex(xReadFlag("merge_complex_enabled_flag"));
  pcSPS->setUseBilateralFilter(xReadFlag("bilateral_filter_enabled_flag"));
  pcSPS->setUseBarcInter(xReadFlag("barc_inter_enabled_flag"));
  pcSPS->setUseBarcIntraChroma(xReadFlag("barc_intra_chroma_enabled_flag"));
  pcSPS->setUseBarcIntraLuma(xReadFlag("barc_intra_luma_enabled_flag"));
  pcSPS->setUseFrameBasedFRUC(xReadFlag("frame_based_fruc_enabled_flag"));
  pcSPS->setUseRRCNS(xReadFlag("noise_suppressor_enabled_flag"));

  bool rangeExtension;
  // The range extension has to be parsed before the rest is skipped, because its fields come first
  // in the data.
  const bool otherExtension = xParseExtensionFlags("sps", rangeExtension);
  if (rangeExtension)
  {
    pcSPS->setTransformSkipRotationEnabledFlag(xReadFlag("transform_skip_rotation_enabled_flag"));
    pcSPS->setTransformSkipContextEnabledFlag(xReadFlag("transform_skip_context_enabled_flag"));
    // The first argument selects the kind of RDPCM: false for implicit, true for explicit.
    pcSPS->setRdpcmEnabledFlag(false, xReadFlag("implicit_rdpcm_enabled_flag"));
    pcSPS->setRdpcmEnabledFlag(true, xReadFlag("explicit_rdpcm_enabled_flag"));
    pcSPS->setExtendedPrecisionProcessingFlag(xReadFlag("extended_precision_processing_flag"));
    pcSPS->setIntraSmoothingDisabledFlag(xReadFlag("intra_smoothing_disabled_flag"));
    pcSPS->setHighPrecisionOffsetsEnabledFlag(xReadFlag("high_precision_offsets_enabled_flag"));
    pcSPS->setPersistentRiceAdaptationEnabledFlag(xReadFlag("persistent_rice_adaptation_enabled_flag"));
    pcSPS->setCabacBypassAlignmentEnabledFlag(xReadFlag("cabac_bypass_alignment_enabled_flag"));
  }
  if (otherExtension)
  {
    xSkipExtensionData();
  }
  else
  {
    xReadRbspTrailingBits();
  }
  // The clipping bounds of later slice headers are coded at these bit depths; a refused
  // SPS leaves them.
  ClipParam::nbBitsY = lumaBitDepth;
  ClipParam::nbBitsUV = chromaBitDepth;
}

void TDecCavlc::xParsePps(TComPPS* pcPPS)
{
  pcPPS->setPPSId(int(xReadUvlcMax("pps_pic_parameter_set_id", 63)));
  // The SPS is named only by its id here and is not looked up. The limits in this method therefore
  // come from constants and not from the picture size, CTU size or bit depth of that SPS.
  pcPPS->setSPSId(int(xReadUvlcMax("pps_seq_parameter_set_id", 15)));
  pcPPS->setDependentSliceSegmentsEnabledFlag(xReadFlag("dependent_slice_segments_enabled_flag"));
  pcPPS->setOutputFlagPresentFlag(xReadFlag("output_flag_present_flag"));
  pcPPS->setNumExtraSliceHeaderBits(int(xReadCode(3, "num_extra_slice_header_bits")));
  pcPPS->setSignDataHidingEnabledFlag(xReadFlag("sign_data_hiding_enabled_flag"));
  pcPPS->setCabacInitPresentFlag(xReadFlag("cabac_init_present_flag"));
  // The codes 0..14 are stored as counts of 1..15 active references.
  pcPPS->setNumRefIdxL0DefaultActive(xReadUvlcMax("num_ref_idx_l0_default_active_minus1", 14) + 1);
  pcPPS->setNumRefIdxL1DefaultActive(xReadUvlcMax("num_ref_idx_l1_default_active_minus1", 14) + 1);
  // The luma QP bit-depth offset of 16-bit video is 48.
  pcPPS->setPicInitQPMinus26(xReadSvlcRange("init_qp_minus26", -(26 + 48), MAX_QP - 26));
  pcPPS->setConstrainedIntraPred(xReadFlag("constrained_intra_pred_flag"));
  pcPPS->setUseTransformSkip(xReadFlag("transform_skip_enabled_flag"));
  pcPPS->setUseDQP(xReadFlag("cu_qp_delta_enabled_flag"));
  // Without QP deltas no depth is coded, and 0 is stored so that an older value does not remain.
  pcPPS->setMaxCuDQPDepth(pcPPS->getUseDQP() ? xReadUvlcMax("diff_cu_qp_delta_depth", MAX_CU_DEPTH) : 0);
  pcPPS->setQpOffset(COMPONENT_Cb, xReadSvlcRange("pps_cb_qp_offset", -12, 12));
  pcPPS->setQpOffset(COMPONENT_Cr, xReadSvlcRange("pps_cr_qp_offset", -12, 12));
  pcPPS->setSliceChromaQpFlag(xReadFlag("pps_slice_chroma_qp_offsets_present_flag"));
  pcPPS->setUseWP(xReadFlag("weighted_pred_flag"));
  pcPPS->setWPBiPred(xReadFlag("weighted_bipred_flag"));
  pcPPS->setTransquantBypassEnabledFlag(xReadFlag("transquant_bypass_enabled_flag"));
  pcPPS->setTilesEnabledFlag(xReadFlag("tiles_enabled_flag"));
  pcPPS->setEntropyCodingSyncEnabledFlag(xReadFlag("entropy_coding_sync_enabled_flag"));
  if (pcPPS->getTilesEnabledFlag())
  {
    // MAX_TILE_LINES works out as (16888 + 15) / 16 = 1056, so the code is at most 1055. This also
    // bounds the size vectors allocated below.
    pcPPS->setNumTileColumnsMinus1(int(xReadUvlcMax("num_tile_columns_minus1", MAX_TILE_LINES - 1)));
    pcPPS->setNumTileRowsMinus1(int(xReadUvlcMax("num_tile_rows_minus1", MAX_TILE_LINES - 1)));
    pcPPS->setTileUniformSpacingFlag(xReadFlag("uniform_spacing_flag"));
    if (!pcPPS->getTileUniformSpacingFlag())
    {
      // Every column and row but the last is coded; together they leave room for it.
      auto readSizes = [this](int count, const char* name) {
        std::vector<int> sizes(static_cast<size_t>(count));
        int64_t total = 0;
        for (int& size : sizes)
        {
          const uint32_t code = xReadUvlc(name);
          // The limit shrinks with the sum so far and keeps one unit for the last, uncoded line.
          // The first code may be at most 1054, which means a size of 1055; after that the limit
          // is -1, so another code is refused.
          checkRange(name, code, 0, int64_t(MAX_TILE_LINES) - 2 - total);
          size = int(code) + 1;
          total += size;
        }
        return sizes;
      };
      // The count minus 1 is exactly the number of coded sizes. With one column it is 0, and an
      // empty vector is stored.
      pcPPS->setTileColumnWidth(readSizes(pcPPS->getNumTileColumnsMinus1(), "column_width_minus1"));
      pcPPS->setTileRowHeight(readSizes(pcPPS->getNumTileRowsMinus1(), "row_height_minus1"));
    }
    // A grid of one column and one row has no inner tile border, and no bit is read for it.
    if (pcPPS->getNumTileColumnsMinus1() != 0 || pcPPS->getNumTileRowsMinus1() != 0)
    {
      pcPPS->setLoopFilterAcrossTilesEnabledFlag(xReadFlag("loop_filter_across_tiles_enabled_flag"));
    }
  }
  pcPPS->setLoopFilterAcrossSlicesEnabledFlag(xReadFlag("pps_loop_filter_across_slices_enabled_flag"));
  pcPPS->setDeblockingFilterControlPresentFlag(xReadFlag("deblocking_filter_control_present_flag"));
  if (pcPPS->getDeblockingFilterControlPresentFlag())
  {
    pcPPS->setDeblockingFilterOverrideEnabledFlag(xReadFlag("deblocking_filter_override_enabled_flag"));
    pcPPS->setPPSDeblockingFilterDisabledFlag(xReadFlag("pps_deblocking_filter_disabled_flag"));
    // The offsets are present only while the filter is on; with it disabled, the object's offsets
    // are not touched.
    if (!pcPPS->getPPSDeblockingFilterDisabledFlag())
    {
      // Slices without an override use these offsets to index the deblocking tables.
      pcPPS->setDeblockingFilterBetaOffsetDiv2(xReadSvlcRange("pps_beta_offset_div2", -6, 6));
      pcPPS->setDeblockingFilterTcOffsetDiv2(xReadSvlcRange("pps_tc_offset_div2", -6, 6));
    }
  }
  pcPPS->setScalingListPresentFlag(xReadFlag("pps_scaling_list_data_present_flag"));
  if (pcPPS->getScalingListPresentFlag())
  {
    parseScalingList(&pcPPS->getScalingList());
  }
  pcPPS->setListsModificationPresentFlag(xReadFlag("lists_modification_present_flag"));
  // The limit ties the merge level to the largest CTU: the stored value plus 2 is at most log2 of
  // MAX_CU_SIZE.
  pcPPS->setLog2ParallelMergeLevelMinus2(
    xReadUvlcMax("log2_parallel_merge_level_minus2", hls::floorLog2(MAX_CU_SIZE) - 2));
  pcPPS->setSliceHeaderExtensionPresentFlag(xReadFlag("slice_segment_header_extension_present_flag"));
  pcPPS->setUseClipQuant(xReadFlag("adaptive_clipping_enabled_flag"));
  // The 2-bit code is doubled, giving 0, 2, 4 or 6. It stays in a local variable because the
  // extension and trailing bits can still refuse the PPS.
  const int clipQuantisation = pcPPS->getUseClipQuant() ? 2 * int(xReadCode(2, "clipping_quantisation")) : 0;

  bool rangeExtension;
  const bool otherExtension = xParseExtensionFlags("pps", rangeExtension);
  if (rangeExtension)
  {
    // The size limit is coded only if transform skip was enabled earlier in this PPS, so that flag
    // must already be stored.
    if (pcPPS->getUseTransformSkip())
    {
      pcPPS->setLog2MaxTransformSkipBlockSize(
        xReadUvlcMax("log2_max_transform_skip_block_size_minus2", hls::floorLog2(MAX_TRANSFORM_SIZE) - 2) + 2);
    }
    pcPPS->setCrossComponentPredictionEnabledFlag(xReadFlag("cross_component_prediction_enabled_flag"));
    // The list and its depth are reset before the flag is read, so a PPS without a list does not
    // keep entries the object held before.
    pcPPS->clearChromaQpOffsetList();
    pcPPS->setDiffCuChromaQpOffsetDepth(0);
    if (xReadFlag("chroma_qp_offset_list_enabled_flag"))
    {
      pcPPS->setDiffCuChromaQpOffsetDepth(xReadUvlcMax("diff_cu_chroma_qp_offset_depth", MAX_CU_DEPTH));
      const uint32_t lengthMinus1 = xReadUvlcMax("chroma_qp_offset_list_len_minus1", MAX_QP_OFFSET_LIST_SIZE - 1);
      // Entries are numbered from 1, so a coded length of 0 fills entry 1 only. Each entry is a Cb
      // and Cr pair, read in that order.
      for (uint32_t idx = 1; idx <= lengthMinus1 + 1; idx++)
      {
        const int cbOffset = xReadSvlcRange("cb_qp_offset_list", -12, 12);
        const int crOffset = xReadSvlcRange("cr_qp_offset_list", -12, 12);
        pcPPS->setChromaQpOffsetListEntry(int(idx), cbOffset, crOffset);
      }
    }
    // Shifts of the SAO offsets: at most bit depth - 10 for 16-bit video.
    pcPPS->setLog2SaoOffsetScale(CHANNEL_TYPE_LUMA, xReadUvlcMax("log2_sao_offset_scale_luma", 6));
    pcPPS->setLog2SaoOffsetScale(CHANNEL_TYPE_CHROMA, xReadUvlcMax("log2_sao_offset_scale_chroma", 6));
  }
  // Extension data that is not parsed is skipped bit by bit, and that path checks the trailing
  // bits itself, so they are read once in either branch.
  if (otherExtension)
  {
    xSkipExtensionData();
  }
  else
  {
    xReadRbspTrailingBits();
  }
  // Process-wide, for the slice headers that follow; a refused PPS leaves it.
  if (pcPPS->getUseClipQuant())
  {
    // The value is written only if clipping is enabled. An accepted PPS without it leaves the
    // value of an earlier one in place.
    ClipParam::cquantiz = clipQuantisation;
  }
}
