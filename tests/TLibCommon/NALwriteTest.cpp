/*
 * Checks how NAL units become bytes: the two-byte header, the escape bytes put into the payload,
 * and who holds the finished units of an access unit. The payload tests share one path: escape()
 * writes bytes into an OutputNALUnit, builds a NALUnitEBSP from it and returns header plus escaped
 * payload as a byte vector. The expected bytes are spelled out, except in the count test, which
 * compares the growth in size with countEmulationPatterns().
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TLibCommon/AccessUnitList.h"
#include "TLibCommon/NALUnitEBSP.h"
#include "TLibCommon/NALwrite.h"

namespace
{
std::vector<uint8_t> bytesOf(const std::string& s)
{
  return std::vector<uint8_t>(s.begin(), s.end());
}

// The result starts with the two header bytes, so callers must allow for them. An empty payload
// gives just those two.
std::vector<uint8_t> escape(const std::vector<uint8_t>& payload, NalUnitType type = NAL_UNIT_PPS, int temporalId = 0)
{
  OutputNALUnit nalu(type, temporalId);
  for (uint8_t b : payload)
  {
    nalu.m_Bitstream.write(b, 8);
  }
  NALUnitEBSP ebsp(nalu);
  EXPECT_EQ(ebsp.m_nalUnitType, type);
  EXPECT_EQ(ebsp.m_temporalId, temporalId);
  return bytesOf(ebsp.m_nalUnitData.str());
}

TEST(NALwrite, HeaderBytes)
{
  // The first byte is the type shifted left by one, the second the temporal id plus one: SPS is
  // type 33, so 0x42, and temporal id 3 gives 0x04.
  const struct
  {
    NalUnitType type;
    int temporalId;
    uint8_t first, second;
  } cases[] = {
    { NAL_UNIT_SPS, 0, 0x42, 0x01 },
    { NAL_UNIT_CODED_SLICE_IDR_W_RADL, 0, 0x26, 0x01 },
    { NAL_UNIT_CODED_SLICE_TRAIL_R, 3, 0x02, 0x04 },
    { NAL_UNIT_SUFFIX_SEI, 6, 0x50, 0x07 },
  };
  for (const auto& c : cases)
  {
    std::ostringstream out;
    writeNalUnitHeader(out, NALUnit(c.type, c.temporalId));
    EXPECT_EQ(bytesOf(out.str()), std::vector<uint8_t>({ c.first, c.second })) << "type " << int(c.type);
  }
}

TEST(NALwrite, EmulationPrevention)
{
  // After two zero bytes a 0x03 goes in before a byte of 0 to 3, and the zero count starts again
  // after it. A payload ending in zero gets a closing 0x03, which is why four zeros grow by two
  // bytes.
  const struct
  {
    std::vector<uint8_t> payload;
    std::vector<uint8_t> escaped;
  } cases[] = {
    { { 0x00, 0x00, 0x01 }, { 0x00, 0x00, 0x03, 0x01 } },
    { { 0x00, 0x00, 0x00, 0x00 }, { 0x00, 0x00, 0x03, 0x00, 0x00, 0x03 } },
    { { 0x00, 0x00, 0x04 }, { 0x00, 0x00, 0x04 } },
    { { 0x00, 0x00, 0x02, 0x00, 0x00, 0x03, 0x80 }, { 0x00, 0x00, 0x03, 0x02, 0x00, 0x00, 0x03, 0x03, 0x80 } },
    { { 0x00, 0x01, 0x00, 0x03 }, { 0x00, 0x01, 0x00, 0x03 } },
    { { 0x80, 0x00 }, { 0x80, 0x00, 0x03 } },
    { {}, {} },
  };
  for (const auto& c : cases)
  {
    std::vector<uint8_t> expected = { 0x44, 0x01 };  // PPS header
    expected.insert(expected.end(), c.escaped.begin(), c.escaped.end());
    EXPECT_EQ(escape(c.payload), expected) << ::testing::PrintToString(c.payload);
  }
}

// The count that the slice coder uses for its size limits equals the escapes that
// are inserted, apart from the one after a final zero byte.
TEST(NALwrite, CountEmulationPatternsMatchesInsertedBytes)
{
  const std::vector<std::vector<uint8_t>> payloads = {
    { 0, 0, 0, 0, 0, 7 }, { 0, 0, 1, 0, 0, 2, 0, 0, 3, 9 }, { 0, 0, 4, 0, 0, 5 }, { 1, 0, 0, 0, 1, 0, 0 },
  };
  for (const auto& payload : payloads)
  {
    TComOutputBitstream bs;
    for (uint8_t b : payload)
    {
      bs.write(b, 8);
    }
    // For { 1, 0, 0, 0, 1, 0, 0 } the result has 11 bytes: 2 header, 7 payload, one escape inside
    // and one at the end. Taking off the last leaves 1, the count expected from the bitstream.
    const size_t finalEscape = payload.back() == 0 ? 1 : 0;
    EXPECT_EQ(escape(payload).size() - 2 - payload.size() - finalEscape, bs.countEmulationPatterns())
      << ::testing::PrintToString(payload);
  }
}

TEST(AccessUnitList, OwnsItsUnits)
{
  AccessUnitList au;
  OutputNALUnit nalu(NAL_UNIT_VPS);
  au.push_back(new NALUnitEBSP(nalu));
  au.push_back(new NALUnitEBSP(nalu));
  AccessUnitList moved(std::move(au));
  EXPECT_EQ(moved.size(), 2u);
  // The list holds raw pointers, so the source must give them up on a move; otherwise two lists
  // would hold the same units.
  EXPECT_TRUE(au.empty());
}
}  // namespace
