/*
 * Feeds hand-written byte sequences to readInputNalUnit and checks what it leaves in the unit. The
 * stripping table compares the remaining bytes, the recorded positions and the text on stdout; the
 * header table compares type, layer id and temporal id. The death test runs malformed units in
 * child processes and expects exit code 1 with a matching message. In each case unitOf loads the
 * FIFO first, and the read then works on that same FIFO.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TLibDecoder/NALread.h"

namespace
{
InputNALUnit unitOf(const std::vector<uint8_t>& escaped)
{
  InputNALUnit nalu;
  // The bytes go in still escaped. Stripping happens in place, so after the read getFifo() holds
  // the payload.
  nalu.m_Bitstream.getFifo() = escaped;
  return nalu;
}

std::vector<uint32_t> positionsOf(const TComInputBitstream& bs)
{
  return bs.getEmulationPreventionPositions();
}

TEST(NALread, StripEmulationPrevention)
{
  const struct
  {
    std::vector<uint8_t> escaped;
    std::vector<uint8_t> payload;
    // Indices count in the escaped bytes, not in the payload: in the first case the 0x03 bytes
    // stand at 5 and 8.
    std::vector<uint32_t> positions;
    const char* message;
  } cases[] = {
    // VCL: the trailing zero words go too, with the message.
    { { 0x02, 0x01, 0x80, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03 }, { 0x02, 0x01, 0x80 }, { 5, 8 },
      "\nDetected 2 instances of cabac_zero_word\n" },
    // Non-VCL: the zero bytes stay.
    { { 0x4E, 0x01, 0x80, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03 }, { 0x4E, 0x01, 0x80, 0x00, 0x00, 0x00, 0x00 }, { 5, 8 }, "" },
    // A 0x03 after a single zero byte is payload.
    { { 0x4E, 0x01, 0x00, 0x03, 0x01 }, { 0x4E, 0x01, 0x00, 0x03, 0x01 }, {}, "" },
    { { 0x26, 0x01, 0x00, 0x00, 0x03, 0x01 }, { 0x26, 0x01, 0x00, 0x00, 0x01 }, { 4 }, "" },
    { { 0x26, 0x01, 0x00, 0x00, 0x03, 0x03, 0x00, 0x00, 0x03, 0x00, 0x07 },
      { 0x26, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x07 }, { 4, 8 }, "" },
  };
  for (const auto& c : cases)
  {
    InputNALUnit nalu = unitOf(c.escaped);
    ::testing::internal::CaptureStdout();
    readInputNalUnit(nalu);
    // An empty message requires that nothing was printed.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.message);
    EXPECT_EQ(nalu.m_Bitstream.getFifo(), c.payload) << ::testing::PrintToString(c.escaped);
    EXPECT_EQ(positionsOf(nalu.m_Bitstream), c.positions) << ::testing::PrintToString(c.escaped);
    EXPECT_EQ(nalu.m_Bitstream.getBitsReadCount(), 16u);  // rewound, then the header read
  }
}

TEST(NALread, HeaderFieldsAndTemporalRules)
{
  const struct
  {
    // The two header bytes: 0x04, 0x0A gives type 0x04 >> 1 = 2, layer 0x0A >> 3 = 1 and temporal
    // id (0x0A & 7) - 1 = 1.
    uint8_t first, second;
    NalUnitType type;
    uint32_t layerId;
    int temporalId;
  } good[] = {
    { 0x42, 0x01, NAL_UNIT_SPS, 0, 0 },
    { 0x02, 0x04, NAL_UNIT_CODED_SLICE_TRAIL_R, 0, 3 },
    { 0x04, 0x0A, NAL_UNIT_CODED_SLICE_TSA_N, 1, 1 },
    // Layers other than 0 are not checked: a TSA at temporal id 0, an IDR at 1.
    { 0x04, 0x09, NAL_UNIT_CODED_SLICE_TSA_N, 1, 0 },
    { 0x26, 0x0A, NAL_UNIT_CODED_SLICE_IDR_W_RADL, 1, 1 },
  };
  for (const auto& c : good)
  {
    InputNALUnit nalu = unitOf({ c.first, c.second, 0x80 });
    readInputNalUnit(nalu);
    EXPECT_EQ(nalu.m_nalUnitType, c.type);
    EXPECT_EQ(nalu.m_nuhLayerId, c.layerId);
    EXPECT_EQ(nalu.m_temporalId, c.temporalId);
  }
}
// Escaped units and headers that a conforming writer cannot produce.
TEST(NALreadDeathTest, MalformedUnitsEndTheProgram)
{
  // This style runs the test binary anew for each child, which does not depend on the threads of
  // the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct
  {
    std::vector<uint8_t> escaped;
    // A regular expression searched in the child's stderr, so the | and * of the assertion texts
    // are escaped.
    const char* message;
  } cases[] = {
    { { 0x4E, 0x01, 0x00, 0x00, 0x02, 0x05 }, "zeroCount < 2 \\|\\| \\*it_read >= 0x03" },
    { { 0x4E, 0x01, 0x00, 0x00, 0x03, 0x04 }, "\\*it_read <= 0x03" },
    { { 0x4E, 0x01, 0x80, 0x00 }, "zeroCount == 0" },
    { { 0x4E }, "shorter than its two-byte header" },
    { { 0xC2, 0x01, 0x80 }, "forbidden_zero_bit == 0" },
    { { 0x02, 0x00, 0x80 }, "nuh_temporal_id_plus1 equal to 0" },
    { { 0x04, 0x01, 0x80 }, "TSA or STSA NAL unit \\(type 2\\) with temporal id 0" },
    { { 0x26, 0x02, 0x80 }, "type 19 with temporal id 1 instead of 0" },
    { { 0x40, 0x02, 0x80 }, "type 32 with temporal id 1" },
  };
  for (const auto& c : cases)
  {
    EXPECT_EXIT(
      {
        InputNALUnit nalu = unitOf(c.escaped);
        readInputNalUnit(nalu);
      },
      ::testing::ExitedWithCode(1), c.message)
      << ::testing::PrintToString(c.escaped);
  }
}
}  // namespace
