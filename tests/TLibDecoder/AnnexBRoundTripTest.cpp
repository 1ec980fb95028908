#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TLibCommon/AccessUnitList.h"
#include "TLibDecoder/AnnexBread.h"
#include "TLibDecoder/NALread.h"
#include "TLibEncoder/AnnexBwrite.h"
#include "common/TestSupport.h"

namespace
{
struct ExtractedUnit
{
  std::vector<uint8_t> bytes;
  AnnexBCounts counts;
  bool endOfStream;
};

// Every unit of the stream, up to and including the call that reports its end.
std::vector<ExtractedUnit> extractAll(const std::string& stream)
{
  std::istringstream in(stream);
  ByteStreamReader reader(in);
  std::vector<ExtractedUnit> units;
  for (;;)
  {
    ExtractedUnit u;
    u.endOfStream = readNextAnnexBNalUnit(reader, u.bytes, u.counts);
    units.push_back(u);
    if (u.endOfStream)
    {
      return units;
    }
  }
}

std::string str(const std::vector<uint8_t>& bytes)
{
  return std::string(bytes.begin(), bytes.end());
}

TEST(AnnexBread, StartCodesAndZeroBytes)
{
  const std::vector<ExtractedUnit> units =
    extractAll(str({ 0, 0, 1, 0x40, 0x01, 0xAA, 0, 0, 0, 0, 1, 0x42, 0x01, 0, 0, 0, 0, 1, 0x44, 0x01, 0x05 }));
  ASSERT_EQ(units.size(), 3u);
  EXPECT_EQ(units[0].bytes, std::vector<uint8_t>({ 0x40, 0x01, 0xAA }));
  EXPECT_EQ(units[0].counts.m_zeroBytes, 0u);
  EXPECT_EQ(units[0].counts.m_startCodeBytes, 3u);
  EXPECT_EQ(units[0].counts.m_trailingZeroBytes, 1u);  // 00 00 00 00 01: one trailing zero, then a long start code
  EXPECT_FALSE(units[0].endOfStream);

  EXPECT_EQ(units[1].bytes, std::vector<uint8_t>({ 0x42, 0x01 }));
  EXPECT_EQ(units[1].counts.m_zeroBytes, 1u);
  EXPECT_EQ(units[1].counts.m_trailingZeroBytes, 1u);

  // The last unit ends with the stream and comes with the end indication.
  EXPECT_EQ(units[2].bytes, std::vector<uint8_t>({ 0x44, 0x01, 0x05 }));
  EXPECT_EQ(units[2].counts.m_nalUnitBytes, 3u);
  EXPECT_TRUE(units[2].endOfStream);
}

TEST(AnnexBread, LeadingZerosEmptyStreamAndEnd)
{
  std::vector<ExtractedUnit> units = extractAll(str({ 0, 0, 0, 0, 0, 1, 0x40, 0x01 }));
  ASSERT_EQ(units.size(), 1u);
  EXPECT_EQ(units[0].counts.m_leadingZeroBytes, 2u);
  EXPECT_EQ(units[0].counts.m_zeroBytes, 1u);
  EXPECT_EQ(units[0].bytes, std::vector<uint8_t>({ 0x40, 0x01 }));
  EXPECT_TRUE(units[0].endOfStream);

  units = extractAll("");
  ASSERT_EQ(units.size(), 1u);
  EXPECT_TRUE(units[0].bytes.empty());
  EXPECT_TRUE(units[0].endOfStream);

  // Once the stream has ended, a further call returns an empty unit.
  std::istringstream in(str({ 0, 0, 1, 0x40, 0x01 }));
  ByteStreamReader reader(in);
  std::vector<uint8_t> bytes;
  AnnexBCounts counts;
  EXPECT_TRUE(readNextAnnexBNalUnit(reader, bytes, counts));
  EXPECT_EQ(bytes.size(), 2u);
  bytes.clear();
  counts = AnnexBCounts();
  EXPECT_TRUE(readNextAnnexBNalUnit(reader, bytes, counts));
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(counts.m_nalUnitBytes, 0u);
}

// Re-reading a unit: the input goes back 3 bytes before the point where its extraction
// began and the look-ahead is dropped; the same unit comes out again, whichever start
// code it had.
TEST(AnnexBread, RewindReadsTheUnitAgain)
{
  std::istringstream in(str({ 0, 0, 1, 0x40, 0x01, 0x11, 0, 0, 0, 1, 0x42, 0x01, 0x22, 0, 0, 1, 0x44, 0x01, 0x33 }));
  ByteStreamReader reader(in);
  for (int unit = 0; unit < 2; unit++)
  {
    std::vector<uint8_t> bytes;
    AnnexBCounts counts;
    readNextAnnexBNalUnit(reader, bytes, counts);
  }
  const std::streampos start = in.tellg();
  std::vector<uint8_t> first;
  AnnexBCounts counts;
  readNextAnnexBNalUnit(reader, first, counts);
  EXPECT_EQ(first, std::vector<uint8_t>({ 0x44, 0x01, 0x33 }));

  in.clear();
  in.seekg(start - std::streamoff(3));
  reader.reset();
  std::vector<uint8_t> again;
  counts = AnnexBCounts();
  EXPECT_TRUE(readNextAnnexBNalUnit(reader, again, counts));
  EXPECT_EQ(again, first);
}

// Several access units of random NAL units (payloads rich in zero bytes, so that they
// need escapes), written as a byte stream and split back into the same units: same
// types, temporal ids and payloads, and sizes that add up to the stream.
TEST(AnnexBRoundTrip, AccessUnitsOfRandomUnits)
{
  const uint32_t seed = vextest::testSeed();
  SCOPED_TRACE(vextest::seedTrace(seed));
  std::mt19937 rng(seed);
  const NalUnitType types[] = { NAL_UNIT_VPS, NAL_UNIT_SPS, NAL_UNIT_PPS, NAL_UNIT_PREFIX_SEI,
                                NAL_UNIT_CODED_SLICE_IDR_W_RADL, NAL_UNIT_CODED_SLICE_TRAIL_R,
                                NAL_UNIT_CODED_SLICE_TRAIL_N, NAL_UNIT_SUFFIX_SEI };
  struct Expected
  {
    NalUnitType type;
    int temporalId;
    std::vector<uint8_t> rbsp;
  };
  std::vector<Expected> expected;
  std::ostringstream out;
  uint64_t writtenBytes = 0;
  for (int auIdx = 0; auIdx < 40; auIdx++)
  {
    AccessUnitList au;
    const int numUnits = 1 + int(rng() % 6);
    for (int i = 0; i < numUnits; i++)
    {
      Expected e;
      e.type = types[rng() % 8];
      const bool needsTemporalIdZero = e.type == NAL_UNIT_VPS || e.type == NAL_UNIT_SPS ||
                                       e.type == NAL_UNIT_CODED_SLICE_IDR_W_RADL;
      e.temporalId = needsTemporalIdZero ? 0 : int(rng() % 7);
      OutputNALUnit nalu(e.type, e.temporalId);
      const int payloadBytes = 1 + int(rng() % 200);
      for (int k = 0; k < payloadBytes; k++)
      {
        const uint8_t b = rng() % 3 ? uint8_t(rng() % 4) : uint8_t(rng());
        nalu.m_Bitstream.write(b, 8);
      }
      nalu.m_Bitstream.writeOneThenAlign();  // rbsp trailing bits: never a final zero byte
      e.rbsp = nalu.m_Bitstream.getByteVector();
      au.push_back(new NALUnitEBSP(nalu));
      expected.push_back(e);
    }
    for (uint32_t size : writeByteStreamUnits(out, au))
    {
      writtenBytes += size;
    }
  }
  const std::string stream = out.str();
  EXPECT_EQ(stream.size(), writtenBytes);

  const std::vector<ExtractedUnit> units = extractAll(stream);
  ASSERT_EQ(units.size(), expected.size());
  uint64_t readBytes = 0;
  for (size_t i = 0; i < units.size(); i++)
  {
    const AnnexBCounts& c = units[i].counts;
    readBytes += c.m_leadingZeroBytes + c.m_zeroBytes + c.m_startCodeBytes + c.m_nalUnitBytes + c.m_trailingZeroBytes;
    EXPECT_EQ(units[i].endOfStream, i + 1 == units.size());

    InputNALUnit nalu;
    nalu.m_Bitstream.getFifo() = units[i].bytes;
    readInputNalUnit(nalu);
    ASSERT_EQ(nalu.m_nalUnitType, expected[i].type) << "unit " << i;
    ASSERT_EQ(nalu.m_temporalId, expected[i].temporalId) << "unit " << i;
    EXPECT_EQ(nalu.m_nuhLayerId, 0u);
    const std::vector<uint8_t>& payload = nalu.m_Bitstream.getFifo();
    ASSERT_EQ(std::vector<uint8_t>(payload.begin() + 2, payload.end()), expected[i].rbsp) << "unit " << i;
    // Each escape sits behind two zero bytes of the escaped unit.
    for (uint32_t k = 0; k < nalu.m_Bitstream.getEmulationPreventionPositionCount(); k++)
    {
      const uint32_t pos = nalu.m_Bitstream.getEmulationPreventionPosition(k);
      ASSERT_GE(pos, 2u);
      EXPECT_EQ(units[i].bytes[pos], 0x03);
      EXPECT_EQ(units[i].bytes[pos - 1], 0x00);
      EXPECT_EQ(units[i].bytes[pos - 2], 0x00);
    }
  }
  EXPECT_EQ(readBytes, writtenBytes);
}

TEST(AnnexBreadDeathTest, MalformedByteStreamsEndTheProgram)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct
  {
    std::vector<uint8_t> stream;
    const char* message;
  } cases[] = {
    { { 0x12, 0, 0, 1, 0x40, 0x01 }, "leading_zero_8bits == 0" },
    { { 0, 0, 1, 0x40, 0x01, 0x80, 0, 0, 2 }, "trailing_zero_8bits == 0" },
  };
  for (const auto& c : cases)
  {
    EXPECT_EXIT(extractAll(str(c.stream)), ::testing::ExitedWithCode(1), c.message);
  }
}
}  // namespace
