/*
 * Reads the SEI messages of one NAL unit into a list and, when a text stream is given, prints
 * their syntax elements. parseSeiMessages loops over xReadSeiMessage, which reads type and size,
 * cuts the payload out as a substream and points m_pcBitstream at it while xReadPayload selects
 * the parser. m_pcBitstream is shared state: the read functions work on whatever it points at,
 * null signals a refused message, and it must be back on the enclosing stream before the next
 * message. The logged readers at the end pair a read with a line of text.
 */
#include "SEIread.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <iomanip>
#include <memory>
#include <string>

// Titles for the log. A name here does not mean that the message is parsed: filler payload has one
// but no case in xReadPayload. The strings are literals, so the caller must not free them.
const char* getSeiMessageName(SEI::PayloadType payloadType)
{
  switch (payloadType)
  {
  case SEI::BUFFERING_PERIOD: return "Buffering period";
  case SEI::PICTURE_TIMING: return "Picture timing";
  case SEI::PAN_SCAN_RECT: return "Pan-scan rectangle";
  case SEI::FILLER_PAYLOAD: return "Filler payload";
  case SEI::USER_DATA_REGISTERED_ITU_T_T35: return "User data registered";
  case SEI::USER_DATA_UNREGISTERED: return "User data unregistered";
  case SEI::RECOVERY_POINT: return "Recovery point";
  case SEI::SCENE_INFO: return "Scene information";
  case SEI::FULL_FRAME_SNAPSHOT: return "Picture snapshot";
  case SEI::PROGRESSIVE_REFINEMENT_SEGMENT_START: return "Progressive refinement segment start";
  case SEI::PROGRESSIVE_REFINEMENT_SEGMENT_END: return "Progressive refinement segment end";
  case SEI::FILM_GRAIN_CHARACTERISTICS: return "Film grain characteristics";
  case SEI::POST_FILTER_HINT: return "Post filter hint";
  case SEI::TONE_MAPPING_INFO: return "Tone mapping information";
  case SEI::FRAME_PACKING: return "Frame packing arrangement";
  case SEI::DISPLAY_ORIENTATION: return "Display orientation";
  case SEI::SOP_DESCRIPTION: return "Structure of pictures information";
  case SEI::ACTIVE_PARAMETER_SETS: return "Active parameter sets";
  case SEI::DECODING_UNIT_INFO: return "Decoding unit information";
  case SEI::TEMPORAL_LEVEL0_INDEX: return "Temporal sub-layer zero index";
  case SEI::DECODED_PICTURE_HASH: return "Decoded picture hash";
  case SEI::SCALABLE_NESTING: return "Scalable nesting";
  case SEI::REGION_REFRESH_INFO: return "Region refresh information";
  case SEI::NO_DISPLAY: return "No display";
  case SEI::TIME_CODE: return "Time code";
  case SEI::MASTERING_DISPLAY_COLOUR_VOLUME: return "Mastering display colour volume";
  case SEI::SEGM_RECT_FRAME_PACKING: return "Segmented rectangular frame packing arrangement";
  case SEI::TEMP_MOTION_CONSTRAINED_TILE_SETS: return "Temporal motion constrained tile sets";
  case SEI::CHROMA_SAMPLING_FILTER_HINT: return "Chroma sampling filter hint";
  case SEI::KNEE_FUNCTION_INFO: return "Knee function information";
  default: return "Unknown";
  }
}

// sps may be null; messages that depend on it are then skipped with a warning. A null
// decodedSeiText turns the text output off. The objects appended to seis are raw pointers that no
// unique_ptr owns any more.
void SEIReader::parseSeiMessages(TComInputBitstream* bs, SEIMessages& seis, NalUnitType nalUnitType,
                                 const TComSPS* sps, std::ostream* decodedSeiText)
{
  setBitstream(bs);
  assert(!m_pcBitstream->getNumBitsUntilByteAligned());
  // The body runs at least once, so the unit has to hold a message. The loop stops at 8 bits or
  // fewer because the last byte holds the trailing bits.
  do
  {
    xReadSeiMessage(seis, nalUnitType, sps, decodedSeiText);
    // Every payload takes whole bytes.
    assert(!m_pcBitstream->getNumBitsUntilByteAligned());
  } while (m_pcBitstream->getNumBitsLeft() > 8);
  readRbspTrailingBits();
}

void SEIReader::xReadSeiMessage(SEIMessages& seis, NalUnitType nalUnitType, const TComSPS* sps, std::ostream* os)
{
  // Type and size: sums of bytes up to the first byte other than 255.
  auto readByteRun = [this]() {
    // FF FF 05 gives 255 + 255 + 5 = 515. The 64-bit sum does not wrap on a long run of FF bytes,
    // and a size that saturates at UINT32_MAX fails the check against bytesLeft.
    uint64_t sum = 0;
    uint32_t byte;
    do
    {
      readCode(8, byte);
      sum += byte;
    } while (byte == 0xFF);
    return uint32_t(std::min<uint64_t>(sum, UINT32_MAX));
  };
  const uint32_t payloadType = readByteRun();
  const uint32_t payloadSize = readByteRun();

  TComInputBitstream* const enclosing = m_pcBitstream;
  const uint32_t bytesLeft = enclosing->getNumBitsLeft() / 8;
  if (payloadSize > bytesLeft)
  {
    // A truncated or damaged unit: nothing after this header can be placed.
    std::printf("Warning: SEI message (payloadType = %u) of %u bytes exceeds the %u bytes left in its NAL unit. "
                "Ignoring.\n",
                payloadType, payloadSize, bytesLeft);
    delete enclosing->extractSubstream(enclosing->getNumBitsLeft());
    return;
  }

  // payloadSize is at most bytesLeft here, so the product stays within 32 bits. The substream
  // keeps a parser from reading into the next message.
  std::unique_ptr<TComInputBitstream> payload(enclosing->extractSubstream(payloadSize * 8));
  m_pcBitstream = payload.get();

  bool readTrailingBits = true;
  // The enumeration holds the values 0..255 only; any larger type is unknown like 255.
  const SEI::PayloadType type = SEI::PayloadType(std::min<uint32_t>(payloadType, 255));
  const bool isPrefix = nalUnitType == NAL_UNIT_PREFIX_SEI;
  bool known = false;
  // A null result has three meanings: known is false for an unsupported type; known is true and
  // m_pcBitstream null for a refused message; known is true and m_pcBitstream still set when the
  // SPS is missing, and the payload is then consumed by the extension code below.
  SEI* sei = xReadPayload(type, payloadSize, nalUnitType, sps, os, known);
  if (sei != nullptr)
  {
    seis.push_back(sei);
  }
  else if (!known)
  {
    // Consuming the whole payload leaves no bits for the trailing-bit step below.
    for (uint32_t i = 0; i < payloadSize; i++)
    {
      uint32_t dropped;
      readCode(8, dropped);
    }
    const char* kind = isPrefix ? "prefix" : "suffix";
    std::printf("Unknown %s SEI message (payloadType = %u) was found!\n", kind, payloadType);
    if (os != nullptr)
    {
      *os << "Unknown " << kind << " SEI message (payloadType = " << payloadType << ") was found!\n";
    }
  }
  else if (m_pcBitstream == nullptr)
  {
    readTrailingBits = false;  // refused: the rest of the payload goes unread
  }

  if (readTrailingBits)
  {
    // Payload extension, then payload_bit_equal_to_one and the payload_bit_equal_to_zero bits.
    uint32_t bitsLeft = xBitsLeft();
    // The search below looks at the last 9 bits at most, so earlier bits are read here and logged
    // as extension data.
    if (bitsLeft > 9)
    {
      for (uint32_t i = bitsLeft - 9; i > 0; i--)
      {
        uint32_t bit;
        readFlagLogged(os, bit, "reserved_payload_extension_data");
      }
      bitsLeft = 9;
    }
    if (bitsLeft > 0)
    {
      const uint32_t value = m_pcBitstream->peekBits(bitsLeft);
      // n: 9 - n is the length of the final one bit and its zero bits.
      uint32_t n = 0;
      if ((value & 0xFF) != 0)
      {
        // Example with 8 bits left, 1010 0000: the masks 7F and 3F still hit a one bit, 1F does
        // not, so n is 3. The last 9 - 3 = 6 bits are the final one and five zeros, and the 2 bits
        // before them are extension data.
        n = 1;
        while ((value & (0xFFu >> n)) != 0)
        {
          n++;
        }
      }
      uint32_t bit;
      for (; bitsLeft > 9 - n; bitsLeft--)
      {
        readFlag(bit);  // reserved_payload_extension_data
      }
      for (; bitsLeft > 0; bitsLeft--)
      {
        readFlag(bit);
      }
    }
  }
  // payload is destroyed on return and a refused message left m_pcBitstream null, so the next read
  // depends on this line.
  m_pcBitstream = enclosing;
}

// Picks the parser for a payload type and returns the filled object, owned by the caller, or null.
// known tells whether the type is supported in this kind of NAL unit, not whether parsing
// succeeded.
SEI* SEIReader::xReadPayload(SEI::PayloadType type, uint32_t payloadSize, NalUnitType nalUnitType,
                             const TComSPS* sps, std::ostream* os, bool& known)
{
  known = true;
  TComInputBitstream* const payload = m_pcBitstream;
  // A reader that refuses its message clears m_pcBitstream so that the caller skips the
  // trailing-bit rule. The object stays owned until its reader succeeded, so that a
  // reader that throws loses nothing.
  auto run = [&](auto& sei, bool ok) -> SEI* {
    if (ok)
    {
      return sei.release();
    }
    m_pcBitstream = nullptr;
    return nullptr;
  };
  auto missingSps = [](const char* what) {
    std::printf("Warning: Found %s SEI message, but no active SPS is available. Ignoring.", what);
    return nullptr;
  };

  // Any NAL type other than prefix SEI is handled as suffix, where two payload types are accepted;
  // a picture timing message there is reported as unknown.
  if (nalUnitType != NAL_UNIT_PREFIX_SEI)
  {
    if (type == SEI::USER_DATA_UNREGISTERED)
    {
      auto sei = std::make_unique<SEIuserDataUnregistered>();
      return run(sei, xParseUserDataUnregistered(*sei, payloadSize, os));
    }
    if (type == SEI::DECODED_PICTURE_HASH)
    {
      auto sei = std::make_unique<SEIDecodedPictureHash>();
      return run(sei, xParseDecodedPictureHash(*sei, payloadSize, os));
    }
    known = false;
    return nullptr;
  }

  switch (type)
  {
  case SEI::BUFFERING_PERIOD:
  {
    if (sps == nullptr)
    {
      return missingSps("Buffering period");
    }
    auto sei = std::make_unique<SEIBufferingPeriod>();
    return run(sei, xParseBufferingPeriod(*sei, payloadSize, *sps, os));
  }
  case SEI::PICTURE_TIMING:
  {
    if (sps == nullptr)
    {
      return missingSps("Picture timing");
    }
    auto sei = std::make_unique<SEIPictureTiming>();
    return run(sei, xParsePictureTiming(*sei, payloadSize, *sps, os));
  }
  case SEI::DECODING_UNIT_INFO:
  {
    if (sps == nullptr)
    {
      return missingSps("Decoding unit");
    }
    auto sei = std::make_unique<SEIDecodingUnitInfo>();
    return run(sei, xParseDecodingUnitInfo(*sei, payloadSize, *sps, os));
  }
  case SEI::USER_DATA_UNREGISTERED:
  {
    auto sei = std::make_unique<SEIuserDataUnregistered>();
    return run(sei, xParseUserDataUnregistered(*sei, payloadSize, os));
  }
  case SEI::RECOVERY_POINT:
  {
    auto sei = std::make_unique<SEIRecoveryPoint>();
    return run(sei, xParseRecoveryPoint(*sei, payloadSize, os));
  }
  case SEI::TONE_MAPPING_INFO:
  {
    auto sei = std::make_unique<SEIToneMappingInfo>();
    return run(sei, xParseToneMappingInfo(*sei, payloadSize, os));
  }
  case SEI::FRAME_PACKING:
  {
    auto sei = std::make_unique<SEIFramePacking>();
    return run(sei, xParseFramePacking(*sei, payloadSize, os));
  }
  case SEI::DISPLAY_ORIENTATION:
  {
    auto sei = std::make_unique<SEIDisplayOrientation>();
    return run(sei, xParseDisplayOrientation(*sei, payloadSize, os));
  }
  case SEI::SOP_DESCRIPTION:
  {
    auto sei = std::make_unique<SEISOPDescription>();
    return run(sei, xParseSOPDescription(*sei, payloadSize, os));
  }
  case SEI::ACTIVE_PARAMETER_SETS:
  {
    auto sei = std::make_unique<SEIActiveParameterSets>();
    return run(sei, xParseActiveParameterSets(*sei, payloadSize, os));
  }
  case SEI::TEMPORAL_LEVEL0_INDEX:
  {
    auto sei = std::make_unique<SEITemporalLevel0Index>();
    return run(sei, xParseTemporalLevel0Index(*sei, payloadSize, os));
  }
  case SEI::SCALABLE_NESTING:
  {
    if (m_nestingDepth > 0)
    {
      // A nesting message never nests another; reading one would recurse once per
      // few bytes of the payload.
      std::printf("Warning: Found Scalable nesting SEI message inside a scalable nesting SEI message. Ignoring.\n");
      // Cleared by hand because there is no object to pass to run; the caller sees an ordinary
      // refusal.
      m_pcBitstream = nullptr;
      return nullptr;
    }
    auto sei = std::make_unique<SEIScalableNesting>();
    // Raised around the nested parse, so that a nesting message met inside it finds a depth above
    // 0.
    m_nestingDepth++;
    const bool ok = xParseScalableNesting(*sei, payloadSize, sps, os);
    m_nestingDepth--;
    // The nested parse may leave m_pcBitstream changed, and the caller reads null as a refusal;
    // restoring it first lets ok alone decide.
    m_pcBitstream = payload;
    return run(sei, ok);
  }
  case SEI::REGION_REFRESH_INFO:
  {
    auto sei = std::make_unique<SEIGradualDecodingRefreshInfo>();
    return run(sei, xParseRegionRefreshInfo(*sei, payloadSize, os));
  }
  case SEI::NO_DISPLAY:
  {
    auto sei = std::make_unique<SEINoDisplay>();
    return run(sei, xParseNoDisplay(*sei, payloadSize, os));
  }
  case SEI::TIME_CODE:
  {
    auto sei = std::make_unique<SEITimeCode>();
    return run(sei, xParseTimeCode(*sei, payloadSize, os));
  }
  case SEI::MASTERING_DISPLAY_COLOUR_VOLUME:
  {
    auto sei = std::make_unique<SEIMasteringDisplayColourVolume>();
    return run(sei, xParseMasteringDisplayColourVolume(*sei, payloadSize, os));
  }
  case SEI::SEGM_RECT_FRAME_PACKING:
  {
    auto sei = std::make_unique<SEISegmentedRectFramePacking>();
    return run(sei, xParseSegmentedRectFramePacking(*sei, payloadSize, os));
  }
  case SEI::TEMP_MOTION_CONSTRAINED_TILE_SETS:
  {
    auto sei = std::make_unique<SEITempMotionConstrainedTileSets>();
    return run(sei, xParseTempMotionConstrainedTileSets(*sei, payloadSize, os));
  }
  case SEI::CHROMA_SAMPLING_FILTER_HINT:
  {
    auto sei = std::make_unique<SEIChromaSamplingFilterHint>();
    return run(sei, xParseChromaSamplingFilterHint(*sei, payloadSize, os));
  }
  case SEI::KNEE_FUNCTION_INFO:
  {
    auto sei = std::make_unique<SEIKneeFunctionInfo>();
    return run(sei, xParseKneeFunctionInfo(*sei, payloadSize, os));
  }
  // Also reached by types with a name but no parser, and by a decoded picture hash in a prefix
  // unit.
  default: known = false; return nullptr;
  }
}

// Prints a dashed line as long as the title, then the title and the payload size; does nothing
// without a stream.
void SEIReader::xWriteSeiHeader(const SEI& sei, std::ostream* os, uint32_t payloadSize)
{
  if (os == nullptr)
  {
    return;
  }
  const std::string title = std::string(getSeiMessageName(sei.payloadType())) + " SEI message";
  *os << std::string(title.size(), '-') << "\n" << title << " (" << payloadSize << " bytes)" << "\n";
}

namespace
{
// setw applies to the name alone, the next item written, so names shorter than 55 characters are
// padded and the colons line up.
template <typename T> void writeElementLine(std::ostream* os, const char* name, T value)
{
  if (os != nullptr)
  {
    *os << "  " << std::setw(55) << name << ": " << value << "\n";
  }
}
}  // namespace

// The element is read even when os is null, so the bit position does not depend on logging. The
// same holds for the three readers below.
void SEIReader::readCodeLogged(std::ostream* os, uint32_t length, uint32_t& ruiCode, const char* name)
{
  assert(length > 0);
  readCode(length, ruiCode);
  writeElementLine(os, name, ruiCode);
}

void SEIReader::readUvlcLogged(std::ostream* os, uint32_t& ruiCode, const char* name)
{
  readUvlc(ruiCode);
  writeElementLine(os, name, ruiCode);
}

void SEIReader::readSvlcLogged(std::ostream* os, int32_t& riCode, const char* name)
{
  readSvlc(riCode);
  writeElementLine(os, name, riCode);
}

void SEIReader::readFlagLogged(std::ostream* os, uint32_t& ruiCode, const char* name)
{
  readFlag(ruiCode);
  writeElementLine(os, name, ruiCode);
}
