// The byte layout of SEI messages, the payload-extension rule, the decoded-SEI text and
// the messages the reader refuses.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>

#include "SEITestSupport.h"
#include "TLibEncoder/SyntaxElementWriter.h"

using namespace vextest;

namespace
{
// One message as raw bytes: type and size as 0xFF runs, then the payload.
std::vector<uint8_t> rawMessage(uint32_t type, const std::vector<uint8_t>& payload)
{
  // The bytes are put together by hand rather than through SEIWriter, so a test can pick the type,
  // the size and the payload freely, including combinations that the reader has to refuse.
  std::vector<uint8_t> bytes;
  auto run = [&bytes](uint32_t v) {
    // Each 0xFF stands for 255, and the remainder that ends the run is pushed even when it is
    // zero. 520 gives 0xFF 0xFF 0x0A and 255 gives 0xFF 0x00; without that zero the following byte
    // would be counted into the run.
    for (; v >= 255; v -= 255)
    {
      bytes.push_back(255);
    }
    bytes.push_back(uint8_t(v));
  };
  run(type);
  // The size covers the payload alone, so the reader can step over a message it refuses by
  // counting this many bytes from the payload's start.
  run(uint32_t(payload.size()));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

// Payload bytes from syntax elements, closed by a one bit and zero bits when unaligned.
std::vector<uint8_t> payloadOf(const std::function<void(SyntaxElementWriter&)>& elements)
{
  TComOutputBitstream bs;
  SyntaxElementWriter w;
  // The bitstream has to be attached before the callback runs, because the callback sees the
  // writer and not the stream.
  w.setBitstream(&bs);
  elements(w);
  // A payload that already ends on a byte boundary gets no closing bit, since that would lengthen
  // it by a byte. The 15 bytes of the "short user data" case below have to stay 15.
  if (bs.getNumBitsUntilByteAligned())
  {
    w.writeStopBitAndAlign();
  }
  return bs.getByteVector();
}

std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
  // The first argument is a copy, so calls can be chained and the caller's vectors stay as they
  // were.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Messages end on a byte boundary, so the closing one bit and its seven zeros take a whole byte
// after the last message.
const std::vector<uint8_t> RBSP_TRAILING = { 0x80 };

// A recovery point message (3 bytes) that every refusal case appends after the refused one.
std::vector<uint8_t> recoveryPointMessage()
{
  // The value -2 is code number 4 in signed Exp-Golomb, bits 00101. With the flags 1 and 0 and the
  // closing 1 the byte is 0010 1101, so the whole message is 6, 1, 0x2D.
  return rawMessage(SEI::RECOVERY_POINT, payloadOf([](SyntaxElementWriter& w) {
                      w.writeSignedExpGolomb(-2);
                      w.writeOneBit(1);
                      w.writeOneBit(0);
                    }));
}

std::string elementLine(const char* name, const std::string& value)
{
  // Names are right-aligned in 55 columns after two spaces: the 31 characters of
  // reserved_payload_extension_data get 24 more spaces. A name must not exceed 55 characters,
  // because the subtraction is unsigned and would wrap to a huge length.
  return "  " + std::string(55 - std::strlen(name), ' ') + name + ": " + value + "\n";
}

TEST(SeiLayout, TypeAndSizeBytesAsFfRuns)
{
  TComSPS sps;
  {
    OwnedSeis one(new SEIMasteringDisplayColourVolume);
    const std::vector<uint8_t> rbsp = writeSeiRbsp(one.list, &sps);
    // Type and size are both below 255, so one byte is enough for each. The 24 bytes are eight
    // 16-bit chromaticity coordinates and two 32-bit luminances.
    EXPECT_EQ(rbsp[0], 137);
    EXPECT_EQ(rbsp[1], 24);
  }
  // The sizes sit on and around multiples of 255. 300 leaves 45, or 0x2D, after one 0xFF, while
  // 255 and 510 leave nothing and need the closing zero byte.
  const struct
  {
    uint32_t payloadBytes;
    std::vector<uint8_t> sizeBytes;
  } cases[] = { { 255, { 0xFF, 0x00 } }, { 300, { 0xFF, 0x2D } }, { 510, { 0xFF, 0xFF, 0x00 } },
                { 520, { 0xFF, 0xFF, 0x0A } } };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.payloadBytes);
    auto* sei = new SEIuserDataUnregistered;
    // The UUID is part of the payload, so its length comes off the data: a payload of 300 bytes
    // carries 284 bytes of user data.
    sei->m_userData.assign(c.payloadBytes - ISO_IEC_11578_LEN, 0xEE);
    OwnedSeis written(sei);
    const std::vector<uint8_t> rbsp = writeSeiRbsp(written.list, &sps);
    // One type byte, the size bytes, the payload and one trailing byte; for 300 that is 1 + 2 +
    // 300 + 1 = 304. The check is fatal because the slice below relies on the length.
    ASSERT_EQ(rbsp.size(), 1 + c.sizeBytes.size() + c.payloadBytes + 1);
    EXPECT_EQ(rbsp[0], SEI::USER_DATA_UNREGISTERED);
    EXPECT_EQ(std::vector<uint8_t>(rbsp.begin() + 1, rbsp.begin() + 1 + long(c.sizeBytes.size())), c.sizeBytes);
    OwnedSeis read;
    readSeiRbsp(rbsp, read.list, NAL_UNIT_SUFFIX_SEI, &sps);
    ASSERT_EQ(read.list.size(), 1u);
    // The number of data bytes read back depends on the size run being summed correctly, so this
    // covers the reading side of the same coding.
    EXPECT_EQ(static_cast<SEIuserDataUnregistered*>(read.list.front())->m_userData.size(),
              c.payloadBytes - ISO_IEC_11578_LEN);
  }
}

TEST(SeiLayout, EmptyListAndCancelledOrientation)
{
  OwnedSeis empty;
  EXPECT_EQ(writeSeiRbsp(empty.list, nullptr), RBSP_TRAILING);
  TComOutputBitstream nested;
  SEIWriter writer;
  // With true as the last argument, as for messages inside a nesting message, an empty list must
  // add nothing, not even trailing bits, or the enclosing payload would grow.
  writer.writeSeiMessageList(nested, empty.list, nullptr, true);
  EXPECT_EQ(nested.getWrittenBitCount(), 0u);

  // The cancel flag, then the payload alignment: a 1 and six 0s.
  OwnedSeis cancelled(new SEIDisplayOrientation);
  // The message is written as constructed, which works because its cancel flag starts out set and
  // no orientation fields follow a set cancel flag.
  EXPECT_EQ(writeSeiRbsp(cancelled.list, nullptr), (std::vector<uint8_t>{ 47, 1, 0xC0, 0x80 }));
}

TEST(SeiLayout, NestedMessagesFollowAlignedNestingHeader)
{
  TComSPS sps;
  // The buffering period takes its field lengths from the HRD parameters in the SPS, so they have
  // to be set up before the list is written.
  configureHrd(sps, HrdFlags());
  auto* nesting = new SEIScalableNesting;
  nesting->m_allLayersFlag = true;  // three header bits, then five nesting_zero_bits
  auto* bp = new SEIBufferingPeriod;
  // This delay is coded minus one, so the smallest value that can be stored is 1, coded as 0.
  bp->m_auCpbRemovalDelayDelta = 1;
  nesting->m_nestedSEIs.push_back(bp);
  OwnedSeis written(nesting);
  const std::vector<uint8_t> rbsp = writeSeiRbsp(written.list, &sps);
  // Fatal, because the checks below index the first four bytes.
  ASSERT_GE(rbsp.size(), 5u);
  EXPECT_EQ(rbsp[0], SEI::SCALABLE_NESTING);
  EXPECT_EQ(rbsp[2], 0x20);  // 0 0 1 and the zero bits
  EXPECT_EQ(rbsp[3], SEI::BUFFERING_PERIOD);
  // Type byte, size byte and trailing byte are the three not counted. The formula holds while the
  // payload stays below 255 bytes, where one size byte is enough.
  EXPECT_EQ(rbsp[1], rbsp.size() - 3);  // the nested message fills the rest but the trailing byte
}

TEST(SeiLayout, DecodingUnitInfoWithoutInPictureTimingFlagHasNoIncrement)
{
  TComSPS sps;
  configureHrd(sps, HrdFlags{ true, false, true, false, false, 0 });
  auto* du = new SEIDecodingUnitInfo;
  // The delay is set to a non-zero value so that the byte comparison below fails if its bits are
  // written in spite of the cleared flag.
  du->m_duSptCpbRemovalDelay = 31;
  OwnedSeis written(du);
  // decoding_unit_idx 0 and the present flag 0: "1 0", then the alignment.
  EXPECT_EQ(writeSeiRbsp(written.list, &sps), (std::vector<uint8_t>{ 130, 1, 0xA0, 0x80 }));
}

TEST(SeiPayloadExtension, StopPatternAndReservedBits)
{
  // recovery_poc_cnt 1 ("010") and two flags leave the stop pattern 1 0 0: no extension bits.
  {
    // 0x5C is 0101 1100: 010 for the count, 1 and 1 for the two flags, then 100 as the closing
    // pattern.
    const std::vector<uint8_t> rbsp = concat(rawMessage(SEI::RECOVERY_POINT, { 0x5C }), RBSP_TRAILING);
    OwnedSeis read;
    std::ostringstream text;
    readSeiRbsp(rbsp, read.list, NAL_UNIT_PREFIX_SEI, nullptr, &text);
    ASSERT_EQ(read.list.size(), 1u);
    const auto& rp = static_cast<const SEIRecoveryPoint&>(*read.list.front());
    EXPECT_EQ(rp.m_recoveryPocCnt, 1);
    EXPECT_TRUE(rp.m_exactMatchingFlag);
    EXPECT_TRUE(rp.m_brokenLinkFlag);
    // The closing 1 0 0 must be recognised as alignment. Taken for extension data it would show up
    // in the text under this name.
    EXPECT_EQ(text.str().find("reserved_payload_extension_data"), std::string::npos);
  }
  // refreshed_region_flag 1, six logged extension bits 101010, then R = 9 with 1 1000 0000:
  // the first of the nine is one more (unlogged) extension bit.
  {
    const std::vector<uint8_t> rbsp =
      concat(concat(rawMessage(SEI::REGION_REFRESH_INFO, { 0xD5, 0x80 }), recoveryPointMessage()), RBSP_TRAILING);
    OwnedSeis read;
    std::ostringstream text;
    readSeiRbsp(rbsp, read.list, NAL_UNIT_PREFIX_SEI, nullptr, &text);
    // Finding the second message shows that the reader consumed the extension bits and stopped
    // exactly at the end of the two-byte payload.
    ASSERT_EQ(read.list.size(), 2u);
    EXPECT_TRUE(static_cast<const SEIGradualDecodingRefreshInfo&>(*read.list.front()).m_gdrForegroundFlag);
    // The dashed rule is as long as the title without its byte count, here 38 characters.
    std::string expected = std::string(38, '-') + "\n" +
                           "Region refresh information SEI message (2 bytes)\n" +
                           elementLine("refreshed_region_flag", "1");
    for (const char* bit : { "1", "0", "1", "0", "1", "0" })
    {
      expected += elementLine("reserved_payload_extension_data", bit);
    }
    // Compare just the start of the text, since the lines of the appended recovery point follow.
    EXPECT_EQ(text.str().substr(0, expected.size()), expected);
  }
}

TEST(SeiText, GoldenHashNestedBufferingPeriodAndUnknownType)
{
  TComSPS sps;
  configureHrd(sps, HrdFlags());
  {
    auto* hash = new SEIDecodedPictureHash;
    // An MD5 digest has 16 bytes and there are three colour components, which makes 48. The
    // largest value is 47 * 5 = 235, so no byte wraps and the digest text below can use i * 5
    // directly.
    for (int i = 0; i < 48; i++)
    {
      hash->m_pictureHash.push_back(uint8_t(i * 5));
    }
    OwnedSeis written(hash);
    OwnedSeis read;
    std::ostringstream text;
    readSeiRbsp(writeSeiRbsp(written.list, &sps), read.list, NAL_UNIT_SUFFIX_SEI, &sps, &text);
    std::string digest;
    for (int i = 0; i < 48; i++)
    {
      // Two hex digits and the terminating null; 235 prints as eb, so the buffer is large enough
      // for each value.
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", i * 5);
      digest += hex;
    }
    EXPECT_EQ(text.str(), "--------------------------------\n"
                          "Decoded picture hash SEI message (49 bytes)\n" +
                            elementLine("hash_type", "0") + elementLine("picture_md5", digest));
    // Stream manipulators stick: had the digest left the stream in hexadecimal, 17 would come out
    // as 11.
    text << 17;  // the stream is left decimal
    EXPECT_EQ(text.str().substr(text.str().size() - 2), "17");
  }
  {
    auto* bp = new SEIBufferingPeriod;
    bp->m_bpSeqParameterSetId = 1;
    bp->m_auCpbRemovalDelayDelta = 2;
    bp->m_initialCpbRemovalDelay[0][0] = 45000;
    bp->m_initialCpbRemovalDelayOffset[0][0] = 12;
    auto* nesting = new SEIScalableNesting;
    nesting->m_bitStreamSubsetFlag = true;
    nesting->m_nestingNoOpMaxTemporalIdPlus1 = 7;
    nesting->m_nestedSEIs.push_back(bp);
    OwnedSeis written(nesting);
    OwnedSeis read;
    std::ostringstream text;
    readSeiRbsp(writeSeiRbsp(written.list, &sps), read.list, NAL_UNIT_PREFIX_SEI, &sps, &text);
    // The nesting header has 1 + 1 + 1 + 3 + 1 + 6 = 13 bits and three zero bits, so two bytes.
    // Two more for the nested type and size and seven of nested payload give the 11 in the title.
    // The closing line comes after the nested message's own text.
    const std::string expected =
      "----------------------------\n"
      "Scalable nesting SEI message (11 bytes)\n" +
      elementLine("bitstream_subset_flag", "1") + elementLine("nesting_op_flag", "0") +
      elementLine("all_layers_flag", "0") + elementLine("nesting_no_op_max_temporal_id_plus1", "7") +
      elementLine("nesting_num_layers_minus1", "0") + elementLine("nesting_layer_id[i]", "0") +
      elementLine("nesting_zero_bit", "0") + elementLine("nesting_zero_bit", "0") +
      elementLine("nesting_zero_bit", "0") + "----------------------------\n"
      "Buffering period SEI message (7 bytes)\n" +
      elementLine("bp_seq_parameter_set_id", "1") + elementLine("irap_cpb_params_present_flag", "0") +
      elementLine("concatenation_flag", "0") + elementLine("au_cpb_removal_delay_delta_minus1", "1") +
      elementLine("nal_initial_cpb_removal_delay", "45000") + elementLine("vcl_initial_cpb_removal_offset", "12") +
      "End of scalable nesting SEI message\n";
    EXPECT_EQ(text.str(), expected);
  }
  {
    // Type 520 has to be read through a run of 0xFF 0xFF 0x0A. The three payload bytes mean
    // nothing to the reader, which must pass over them by size to reach the recovery point.
    const std::vector<uint8_t> rbsp =
      concat(concat(rawMessage(520, { 1, 2, 3 }), recoveryPointMessage()), RBSP_TRAILING);
    OwnedSeis read;
    std::ostringstream text;
    testing::internal::CaptureStdout();
    readSeiRbsp(rbsp, read.list, NAL_UNIT_PREFIX_SEI, nullptr, &text);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unknown prefix SEI message (payloadType = 520) was found!\n");
    // The notice is 58 characters long with its newline; the text of the recovery point comes
    // after it.
    EXPECT_EQ(text.str().substr(0, 58), "Unknown prefix SEI message (payloadType = 520) was found!\n");
    ASSERT_EQ(read.list.size(), 1u);
    EXPECT_EQ(read.list.front()->payloadType(), SEI::RECOVERY_POINT);
  }
}

TEST(SeiDispatch, PrefixAndSuffixTablesAndMissingSps)
{
  TComSPS sps;
  configureHrd(sps, HrdFlags());
  // A hash in a prefix unit and a recovery point in a suffix unit are unknown there.
  const struct
  {
    std::vector<uint8_t> message;
    NalUnitType nalType;
    const char* out;
  } cases[] = {
    { rawMessage(SEI::DECODED_PICTURE_HASH, { 1, 0xAB, 0xCD }), NAL_UNIT_PREFIX_SEI,
      "Unknown prefix SEI message (payloadType = 132) was found!\n" },
    { recoveryPointMessage(), NAL_UNIT_SUFFIX_SEI, "Unknown suffix SEI message (payloadType = 6) was found!\n" },
    { rawMessage(SEI::BUFFERING_PERIOD, { 0x80 }), NAL_UNIT_PREFIX_SEI,
      "Warning: Found Buffering period SEI message, but no active SPS is available. Ignoring." },
    { rawMessage(SEI::PICTURE_TIMING, { 0x80 }), NAL_UNIT_PREFIX_SEI,
      "Warning: Found Picture timing SEI message, but no active SPS is available. Ignoring." },
    { rawMessage(SEI::DECODING_UNIT_INFO, { 0x80 }), NAL_UNIT_PREFIX_SEI,
      "Warning: Found Decoding unit SEI message, but no active SPS is available. Ignoring." },
  };
  // Each case is followed by a user data message, a type accepted in prefix and suffix units
  // alike. It is the one message left in the list, so the refused one was dropped and stepped over
  // by its size.
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.out);
    OwnedSeis read;
    testing::internal::CaptureStdout();
    // The null SPS matters to the last three cases; the first two are turned away by the kind of
    // NAL unit. Sixteen bytes are the shortest user data payload, a UUID with no data after it.
    readSeiRbsp(concat(concat(c.message, rawMessage(SEI::USER_DATA_UNREGISTERED, std::vector<uint8_t>(16, 7))),
                       RBSP_TRAILING),
                read.list, c.nalType, nullptr);
    // An exact match, so the missing newline after the SPS warnings is part of what is checked.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    ASSERT_EQ(read.list.size(), 1u);
    EXPECT_EQ(read.list.front()->payloadType(), SEI::USER_DATA_UNREGISTERED);
  }

  // Without an SPS the payload bits beyond the last nine are logged as extension data.
  OwnedSeis read;
  std::ostringstream text;
  testing::internal::CaptureStdout();
  readSeiRbsp(concat(rawMessage(SEI::BUFFERING_PERIOD, { 0x12, 0x34 }), RBSP_TRAILING), read.list,
              NAL_UNIT_PREFIX_SEI, nullptr, &text);
  // The capture has to be ended although its text is not needed here, since the same warning was
  // compared above.
  testing::internal::GetCapturedStdout();
  // Sixteen bits less the last nine leave seven, the top seven bits of 0x12: 0001001. No title
  // line comes first, because the message is given up before it is parsed.
  EXPECT_EQ(text.str(), elementLine("reserved_payload_extension_data", "0") +
                          elementLine("reserved_payload_extension_data", "0") +
                          elementLine("reserved_payload_extension_data", "0") +
                          elementLine("reserved_payload_extension_data", "1") +
                          elementLine("reserved_payload_extension_data", "0") +
                          elementLine("reserved_payload_extension_data", "0") +
                          elementLine("reserved_payload_extension_data", "1"));
  EXPECT_TRUE(read.list.empty());
}

// One payload to be refused, with the HRD setup it is read under. The warning is a fragment looked
// for in the output, so it names the field and value that the message has to report.
struct RefusalCase
{
  const char* name;
  uint32_t type;
  std::function<void(SyntaxElementWriter&)> elements;
  const char* warning;
  HrdFlags hrd;
  size_t messagesRead;  // the refused one excluded; the appended one included
};

TEST(SeiRefusals, OutOfLimitMessagesAreSkippedWithAWarning)
{
  const HrdFlags plain;
  // Decoding unit data appears in a picture timing message when sub-picture parameters are present
  // and are sent in that message, so both flags are on.
  const HrdFlags subPicInPt{ true, false, true, true, false, 0 };
  // The last field is a count minus one, so 32 stands for 33 CPBs.
  const HrdFlags manyCpbs{ true, false, false, false, false, 32 };
  const RefusalCase cases[] = {
    { "hash type 3", SEI::DECODED_PICTURE_HASH,
      [](SyntaxElementWriter& w) {
        w.writeFixedLengthCode(3, 8);
        w.writeFixedLengthCode(0xABCD, 16);
      },
      "hash_type 3", plain, 1 },
    { "nesting operation points", SEI::SCALABLE_NESTING,
      [](SyntaxElementWriter& w) {
        w.writeOneBit(0);
        w.writeOneBit(1);
        w.writeOneBit(0);
        // The bits before it are the subset flag, the operation point flag set to 1 to select this
        // branch, and the default operation flag. The count then goes one past 1023.
        w.writeUnsignedExpGolomb(1024);
      },
      "nesting_num_ops_minus1 1024", plain, 1 },
    { "nesting layers", SEI::SCALABLE_NESTING,
      [](SyntaxElementWriter& w) {
        w.writeFixedLengthCode(0, 3);
        w.writeFixedLengthCode(7, 3);
        w.writeUnsignedExpGolomb(64);
      },
      "nesting_num_layers_minus1 64", plain, 1 },
    { "short user data", SEI::USER_DATA_UNREGISTERED,
      [](SyntaxElementWriter& w) {
        // One byte short of the 16-byte UUID, so there is no complete identifier to read.
        for (int i = 0; i < 15; i++)
        {
          w.writeFixedLengthCode(uint32_t(i), 8);
        }
      },
      "User data unregistered SEI message of 15 bytes", plain, 1 },
    { "tone map model 5", SEI::TONE_MAPPING_INFO,
      [](SyntaxElementWriter& w) {
        w.writeUnsignedExpGolomb(0);
        w.writeFixedLengthCode(0, 2);
        w.writeFixedLengthCode(10, 8);
        w.writeFixedLengthCode(8, 8);
        w.writeUnsignedExpGolomb(5);
      },
      "tone_map_model_id 5", plain, 1 },
    { "tone map model 2 with 17 target bits", SEI::TONE_MAPPING_INFO,
      [](SyntaxElementWriter& w) {
        w.writeUnsignedExpGolomb(0);
        w.writeFixedLengthCode(0, 2);
        w.writeFixedLengthCode(10, 8);
        // Model 2 has one interval start per target value. The 3 target bits of the round-trip
        // test give 8 starts, while 17 would ask for 131072.
        w.writeFixedLengthCode(17, 8);
        w.writeUnsignedExpGolomb(2);
      },
      "target_bit_depth 17", plain, 1 },
    { "structure of pictures entries", SEI::SOP_DESCRIPTION,
      [](SyntaxElementWriter& w) {
        w.writeUnsignedExpGolomb(0);
        w.writeUnsignedExpGolomb(1024);
      },
      "num_pics_in_sop_minus1 1024", plain, 1 },
    { "33 CPBs", SEI::BUFFERING_PERIOD,
      [](SyntaxElementWriter& w) {
        w.writeUnsignedExpGolomb(0);
        w.writeFixedLengthCode(0, 2);
        // Nothing in this payload is out of range by itself. The refusal comes from the number of
        // CPBs in the SPS, which sets how many delays would follow.
        w.writeFixedLengthCode(0, 10);
      },
      "33 CPBs", manyCpbs, 1 },
    { "frame packing type 2", SEI::FRAME_PACKING,
      [](SyntaxElementWriter& w) {
        w.writeUnsignedExpGolomb(0);
        w.writeOneBit(0);
        w.writeFixedLengthCode(2, 7);
      },
      "frame_packing_arrangement_type 2", plain, 1 },
    { "decoding units", SEI::PICTURE_TIMING,
      [](SyntaxElementWriter& w) {
        w.writeFixedLengthCode(0, 10);
        w.writeFixedLengthCode(0, 7);
        w.writeFixedLengthCode(0, 8);
        // This field is coded minus one, so 1000 is reported as 1001 units.
        w.writeUnsignedExpGolomb(1000);
        w.writeOneBit(0);
      },
      "1001 decoding units", subPicInPt, 1 },
    { "SPS ids", SEI::ACTIVE_PARAMETER_SETS,
      [](SyntaxElementWriter& w) {
        w.writeFixedLengthCode(0, 6);
        w.writeUnsignedExpGolomb(100);
      },
      "num_sps_ids_minus1 100", plain, 1 },
    { "tile sets", SEI::TEMP_MOTION_CONSTRAINED_TILE_SETS,
      [](SyntaxElementWriter& w) {
        w.writeFixedLengthCode(0, 3);
        w.writeUnsignedExpGolomb(50);
      },
      "num_sets_in_message_minus1 50", plain, 1 },
    { "tile rectangles", SEI::TEMP_MOTION_CONSTRAINED_TILE_SETS,
      [](SyntaxElementWriter& w) {
        w.writeFixedLengthCode(0, 3);
        w.writeUnsignedExpGolomb(0);
        w.writeUnsignedExpGolomb(0);
        w.writeUnsignedExpGolomb(40);
        // These 16 bits are the only data after a count of 41 rectangles, each of which takes at
        // least two bits.
        w.writeFixedLengthCode(0, 16);
      },
      "num_tile_rects_in_set_minus1 40", plain, 1 },
    { "knee points", SEI::KNEE_FUNCTION_INFO,
      [](SyntaxElementWriter& w) {
        w.writeUnsignedExpGolomb(0);
        w.writeFixedLengthCode(0, 2);
        for (int i = 0; i < 4; i++)
        {
          w.writeFixedLengthCode(100, 32);
        }
        // Four points with two 10-bit values each take 80 bits, while 40 bits follow the count.
        w.writeUnsignedExpGolomb(3);
        w.writeFixedLengthCode(0, 32);
        w.writeFixedLengthCode(0, 8);
      },
      "num_knee_points_minus1 3", plain, 1 },
    { "chroma filters", SEI::CHROMA_SAMPLING_FILTER_HINT,
      [](SyntaxElementWriter& w) {
        w.writeFixedLengthCode(1, 8);
        w.writeFixedLengthCode(0, 8);
        w.writeOneBit(0);
        w.writeUnsignedExpGolomb(3);
        w.writeUnsignedExpGolomb(40);
      },
      "num_vertical_filters 40", plain, 1 },
    { "chroma filter taps", SEI::CHROMA_SAMPLING_FILTER_HINT,
      [](SyntaxElementWriter& w) {
        w.writeFixedLengthCode(0, 8);
        w.writeFixedLengthCode(1, 8);
        w.writeOneBit(0);
        w.writeUnsignedExpGolomb(3);
        w.writeUnsignedExpGolomb(1);
        // 100 announces 101 coefficients, but a single one is coded after it.
        w.writeUnsignedExpGolomb(100);
        w.writeSignedExpGolomb(4);
      },
      "hor_tap_length_minus_1 100", plain, 1 },
    { "nesting inside nesting", SEI::SCALABLE_NESTING,
      [](SyntaxElementWriter& w) {
        w.writeFixedLengthCode(0x20, 8);  // all layers, then the zero bits
        // The inner message has a size of 4: its own header byte and the three bytes of the
        // recovery point. It is refused as a whole, yet the outer message stays in the list, which
        // is why two messages are expected.
        const std::vector<uint8_t> inner =
          rawMessage(SEI::SCALABLE_NESTING, concat({ 0x20 }, recoveryPointMessage()));
        for (uint8_t b : inner)
        {
          w.writeFixedLengthCode(b, 8);
        }
      },
      "inside a scalable nesting SEI message", plain, 2 },
    { "nested payload beyond its nesting message", SEI::SCALABLE_NESTING,
      [](SyntaxElementWriter& w) {
        w.writeFixedLengthCode(0x20, 8);
        w.writeFixedLengthCode(SEI::RECOVERY_POINT, 8);
        // Nine bytes are claimed and one follows. The damage is confined to the nested message, so
        // the outer one is kept and reading goes on after it.
        w.writeFixedLengthCode(9, 8);
        w.writeFixedLengthCode(0xFF, 8);
      },
      "of 9 bytes exceeds the 1 bytes left", plain, 2 },
  };
  for (const RefusalCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    TComSPS sps;
    configureHrd(sps, c.hrd);
    const bool suffix = c.type == SEI::DECODED_PICTURE_HASH;
    // The appended message must be known in the unit under test. A recovery point is unknown in a
    // suffix unit, so the hash case uses user data instead.
    const std::vector<uint8_t> next =
      suffix ? rawMessage(SEI::USER_DATA_UNREGISTERED, std::vector<uint8_t>(16, 1)) : recoveryPointMessage();
    const std::vector<uint8_t> rbsp = concat(concat(rawMessage(c.type, payloadOf(c.elements)), next), RBSP_TRAILING);
    OwnedSeis read;
    testing::internal::CaptureStdout();
    readSeiRbsp(rbsp, read.list, suffix ? NAL_UNIT_SUFFIX_SEI : NAL_UNIT_PREFIX_SEI, &sps);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Warning: "), std::string::npos) << out;
    EXPECT_NE(out.find(c.warning), std::string::npos) << out;
    EXPECT_EQ(read.list.size(), c.messagesRead);
    // The last message read is the appended one, which shows that reading resumed at the right
    // byte after the refusal.
    EXPECT_EQ(read.list.back()->payloadType(), suffix ? SEI::USER_DATA_UNREGISTERED : SEI::RECOVERY_POINT);
  }
}

TEST(SeiRefusals, PayloadBeyondTheNalUnitEndsWithABitstreamError)
{
  // The size claims 50 bytes where two remain. With no enclosing payload to fall back on, the
  // reader ends the process here instead of skipping the message as in the cases above.
  const std::vector<uint8_t> rbsp = { SEI::RECOVERY_POINT, 50, 0x5C, 0x80 };
  // EXPECT_EXIT runs the statement in a child process, so the exit does not end the test run, and
  // matches the message against what the child writes to stderr.
  EXPECT_EXIT(
    {
      OwnedSeis read;
      readSeiRbsp(rbsp, read.list, NAL_UNIT_PREFIX_SEI, nullptr);
    },
    ::testing::ExitedWithCode(1), "Bitstream error");
}
}  // namespace
