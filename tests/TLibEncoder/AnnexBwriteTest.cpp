/*
 * Checks the byte stream writer by building units with known payload sizes, then comparing the
 * returned sizes and the bytes in the stream. A second test gives it a stream that cannot be
 * written and expects the process to exit.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <streambuf>

#include "TLibCommon/AccessUnitList.h"
#include "TLibEncoder/AnnexBwrite.h"

namespace
{
NALUnitEBSP* makeUnit(NalUnitType type, uint32_t payloadBytes)
{
  OutputNALUnit nalu(type);
  for (uint32_t i = 0; i < payloadBytes; i++)
  {
    // Bytes run from 0xA0 to 0xAF and are never zero, so the payload needs no emulation prevention
    // bytes and sizes stay predictable.
    nalu.m_Bitstream.write(0xA0 + (i & 15), 8);
  }
  return new NALUnitEBSP(nalu);
}

TEST(AnnexBwrite, StartCodesAndSizes)
{
  std::ostringstream out;
  {
    AccessUnitList empty;
    EXPECT_TRUE(writeByteStreamUnits(out, empty).empty());
    EXPECT_TRUE(out.str().empty());
  }

  AccessUnitList single;
  single.push_back(makeUnit(NAL_UNIT_CODED_SLICE_TRAIL_R, 98));  // 100 bytes with its header
  EXPECT_EQ(writeByteStreamUnits(out, single), std::vector<uint32_t>({ 104 }));
  EXPECT_EQ(out.str().substr(0, 4), std::string("\0\0\0\1", 4));
  EXPECT_EQ(out.str().size(), 104u);

  // Long start codes for the first unit and every parameter set, short ones otherwise.
  std::ostringstream out2;
  AccessUnitList au;
  au.push_back(makeUnit(NAL_UNIT_PREFIX_SEI, 3));
  au.push_back(makeUnit(NAL_UNIT_PPS, 2));
  au.push_back(makeUnit(NAL_UNIT_CODED_SLICE_TRAIL_R, 5));
  au.push_back(makeUnit(NAL_UNIT_CODED_SLICE_TRAIL_R, 1));
  au.push_back(makeUnit(NAL_UNIT_SPS, 1));
  const std::vector<uint32_t> sizes = writeByteStreamUnits(out2, au);
  // Each sum is start code plus two header bytes plus payload, so the units begin at offsets 0, 9,
  // 17, 27 and 33.
  EXPECT_EQ(sizes, std::vector<uint32_t>({ 4 + 5, 4 + 4, 3 + 7, 3 + 3, 4 + 3 }));
  const std::string s = out2.str();
  size_t total = 0;
  for (uint32_t size : sizes)
  {
    total += size;
  }
  EXPECT_EQ(s.size(), total);
  EXPECT_EQ(s.substr(9, 4), std::string("\0\0\0\1", 4));
  EXPECT_EQ(s.substr(17, 3), std::string("\0\0\1", 3));
  // The fourth byte is already the slice's NAL header, type 1 shifted left by one, which proves
  // the start code is short.
  EXPECT_EQ(s.substr(27, 4), std::string("\0\0\1\x02", 4));
}

// A sink that refuses every byte, like a full disk.
class FailingBuffer : public std::streambuf
{
protected:
  // With no put area, single characters arrive here and blocks in xsputn; either failure sets the
  // stream's badbit.
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(AnnexBwriteDeathTest, WriteErrorEndsTheProgram)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
    {
      FailingBuffer buffer;
      std::ostream out(&buffer);
      AccessUnitList au;
      au.push_back(makeUnit(NAL_UNIT_VPS, 10));
      writeByteStreamUnits(out, au);
    },
    ::testing::ExitedWithCode(1), "Error: writing the bitstream failed");
}
}  // namespace
