/*
 * Pins down the bit writer, the bit counter and the bit reader with small byte patterns worked out
 * by hand, then runs random fields from the writer through the reader. Bits go most significant
 * first: the writer collects whole bytes and holds an unfinished one left-aligned, and the reader
 * starts from a plain byte vector. Most tests are one running sequence on a single object, so each
 * expectation depends on the calls before it. The last test covers input the reader refuses, where
 * the process exits with code 1.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "TLibCommon/TComBitCounter.h"
#include "TLibCommon/TComInputBitstream.h"
#include "TLibCommon/TComOutputBitstream.h"
#include "common/TestSupport.h"

namespace
{
// A reader over the given bytes, positioned at the first bit.
TComInputBitstream makeReader(const std::vector<uint8_t>& bytes)
{
  TComInputBitstream bs;
  bs.getFifo() = bytes;
  return bs;
}

TEST(OutputBitstream, WriteEdgeCases)
{
  TComOutputBitstream bs;
  bs.write(0, 0);
  EXPECT_EQ(bs.getWrittenBitCount(), 0u);

  // The top eight bits complete byte 0xAB; the remaining 1100 stays held as 0xC0, so the count is
  // 12 while only one byte exists.
  bs.write(0xABC, 12);
  ASSERT_EQ(bs.getByteCount(), 1u);
  EXPECT_EQ(bs.getFirstByte()[0], 0xAB);
  EXPECT_EQ(bs.getPendingBits(), 0xC0);
  EXPECT_EQ(bs.getWrittenBitCount(), 12u);
  EXPECT_EQ(bs.getNumBitsUntilByteAligned(), 4);

  // 32 bits onto 4 held bits, then 32 bits onto an aligned writer.
  bs.write(0x89ABCDEF, 32);
  // The 32-bit write left 0xF held, so these four bits complete 0xFC and leave the writer aligned
  // for the next case.
  bs.write(0xC, 4);
  bs.write(0xFFFFFFFF, 32);
  const std::vector<uint8_t> expected = { 0xAB, 0xC8, 0x9A, 0xBC, 0xDE, 0xFC, 0xFF, 0xFF, 0xFF, 0xFF };
  EXPECT_EQ(bs.getByteVector(), expected);
  EXPECT_EQ(bs.getNumBitsUntilByteAligned(), 0);
}

TEST(OutputBitstream, PaddingAndStopBit)
{
  TComOutputBitstream bs;
  bs.write(5, 3);  // 101
  // 101 filled with ones gives 10111111, 0xBF. The zero padding that follows finds the writer
  // aligned and adds nothing.
  bs.padWithOnes();
  bs.padWithZeros();
  EXPECT_EQ(bs.getByteVector(), std::vector<uint8_t>({ 0xBF }));

  // Unlike plain padding, this adds a whole byte, 0x80, even when the writer is already aligned.
  bs.writeOneThenAlign();
  EXPECT_EQ(bs.getByteVector(), std::vector<uint8_t>({ 0xBF, 0x80 }));

  bs.write(3, 2);
  bs.padWithZeros();
  EXPECT_EQ(bs.getByteVector(), std::vector<uint8_t>({ 0xBF, 0x80, 0xC0 }));

  bs.reset();
  EXPECT_EQ(bs.getWrittenBitCount(), 0u);
  EXPECT_EQ(bs.getPendingBits(), 0);
}

TEST(OutputBitstream, AppendKeepsPartialByte)
{
  TComOutputBitstream sub;
  sub.write(0xAB, 8);
  sub.write(0xC, 4);  // 1100 held

  TComOutputBitstream empty;
  empty.appendBitstream(&sub);
  EXPECT_EQ(empty.getByteVector(), sub.getByteVector());
  EXPECT_EQ(empty.getPendingBits(), 0xC0);
  EXPECT_EQ(empty.getWrittenBitCount(), 12u);

  TComOutputBitstream unaligned;
  unaligned.write(1, 1);
  // One held bit shifts everything appended: 1 + 10101011 + 1100 becomes 11010101 (0xD5) with
  // 11100 left over.
  unaligned.appendBitstream(&sub);
  EXPECT_EQ(unaligned.getWrittenBitCount(), 13u);
  EXPECT_EQ(unaligned.getByteVector(), std::vector<uint8_t>({ 0xD5 }));
  EXPECT_EQ(unaligned.getPendingBits(), 0xE0);  // 11100 left-aligned
}

TEST(OutputBitstream, CountEmulationPatterns)
{
  // A pattern is two zero bytes followed by a byte of at most 3. The zero run restarts at that
  // third byte, so five zeros count twice (at the third and fifth), and two zeros at the end count
  // nothing.
  const struct
  {
    std::vector<uint8_t> bytes;
    uint32_t count;
  } cases[] = {
    { { 0, 0, 0, 0, 0 }, 2 }, { { 0, 0, 1 }, 1 },       { { 0, 0, 4 }, 0 },    { { 7, 0, 0 }, 0 },
    { { 0, 0, 3, 0, 0, 2 }, 2 }, { { 0, 0, 5, 0, 0, 0 }, 1 }, { {}, 0 },         { { 0, 1, 0, 0, 3, 9 }, 1 },
  };
  for (const auto& c : cases)
  {
    TComOutputBitstream bs;
    for (uint8_t b : c.bytes)
    {
      bs.write(b, 8);
    }
    EXPECT_EQ(bs.countEmulationPatterns(), c.count) << ::testing::PrintToString(c.bytes);
  }
}

TEST(BitCounter, CountsAndAlignment)
{
  TComBitCounter counter;
  // Calls go through the base interface, the way code that accepts either a writer or a counter
  // would make them.
  TComBitIf& sink = counter;
  sink.write(0x1234, 16);
  EXPECT_EQ(sink.getWrittenBitCount(), 16u);
  EXPECT_EQ(sink.getNumBitsUntilByteAligned(), 0);
  sink.resetCount();
  sink.write(0, 13);
  EXPECT_EQ(sink.getNumBitsUntilByteAligned(), 3);
  sink.padWithZeros();  // a counter has no partial byte to complete
  EXPECT_EQ(sink.getWrittenBitCount(), 13u);
}

TEST(InputBitstream, ReadEdgeCases)
{
  TComInputBitstream bs = makeReader({ 0xA5, 0x12, 0x34, 0x56, 0x78, 0x9F });
  EXPECT_EQ(bs.readBits(0), 0u);
  EXPECT_EQ(bs.getNumBitsLeft(), 48u);

  EXPECT_EQ(bs.readBits(5), 0x14u);  // 10100, 3 bits held
  // The three held bits 101 lead, then come 0x12, 0x34, 0x56 and the top five bits of 0x78. The
  // byte location is then 5, since the partly used byte counts as passed.
  EXPECT_EQ(bs.readBits(32), 0xA2468ACFu);
  EXPECT_EQ(bs.getNumBitsUntilByteAligned(), 3);
  EXPECT_EQ(bs.getByteLocation(), 5u);
  EXPECT_EQ(bs.getBitsReadCount(), 37u);

  // 11 bits left: 000 1001 1111. A peek of 16 bits stands them left-aligned.
  EXPECT_EQ(bs.peekBits(16), 0x13E0u);
  EXPECT_EQ(bs.getNumBitsLeft(), 11u);
  // The result is the number of bits skipped, so a second call on the now aligned reader gives 0.
  EXPECT_EQ(bs.readZeroBitsToByteAlign(), 3u);
  EXPECT_EQ(bs.readZeroBitsToByteAlign(), 0u);
  EXPECT_EQ(bs.readByte(), 0x9F);
  uint32_t prev;
  bs.peekPreviousByte(prev);
  EXPECT_EQ(prev, 0x9Fu);

  bs.resetToStart();
  EXPECT_EQ(bs.getBitsReadCount(), 0u);
  EXPECT_EQ(bs.readBits(8), 0xA5u);
}

TEST(InputBitstream, PeekAtEndLeftAligns)
{
  TComInputBitstream bs = makeReader({ 0x0D });
  bs.readBits(3);
  EXPECT_EQ(bs.peekBits(8), 0x68u);  // 01101 then three zero bits
  EXPECT_EQ(bs.getNumBitsLeft(), 5u);
  EXPECT_EQ(bs.readBits(5), 0x0Du);
}

TEST(InputBitstream, RbspTrailingBits)
{
  TComInputBitstream aligned = makeReader({ 0x01 });
  aligned.readBits(7);
  // The count includes the stop bit itself: 1 when it is the last bit of the byte, 8 for a whole
  // 0x80.
  EXPECT_EQ(aligned.readRbspTrailingBits(), 1u);

  TComInputBitstream full = makeReader({ 0x80 });
  EXPECT_EQ(full.readRbspTrailingBits(), 8u);
  EXPECT_EQ(full.getNumBitsLeft(), 0u);
}

TEST(InputBitstream, ExtractSubstream)
{
  TComInputBitstream bs = makeReader({ 0x11, 0x22, 0x3C, 0x44 });
  std::unique_ptr<TComInputBitstream> sub(bs.extractSubstream(20));
  // The last four of the 20 bits are filled up to a whole byte, 0x30, which is why the substream
  // reports 24 bits. The source itself advances by just 20, so its next bits are the 1100 of 0x3C.
  EXPECT_EQ(sub->getFifo(), std::vector<uint8_t>({ 0x11, 0x22, 0x30 }));
  EXPECT_EQ(sub->getNumBitsLeft(), 24u);
  EXPECT_EQ(bs.readBits(2), 0x3u);

  // Unaligned: the bytes are re-read across the byte boundary.
  std::unique_ptr<TComInputBitstream> sub2(bs.extractSubstream(8));
  // The two bits 00 left from 0x3C and the top six of 0x44, 010001, form 0x11.
  EXPECT_EQ(sub2->getFifo(), std::vector<uint8_t>({ 0x11 }));

  // A request beyond the end of an aligned reader is padded with zero bytes.
  TComInputBitstream shortBs = makeReader({ 0xAA });
  std::unique_ptr<TComInputBitstream> padded(shortBs.extractSubstream(24));
  EXPECT_EQ(padded->getFifo(), std::vector<uint8_t>({ 0xAA, 0, 0 }));
  EXPECT_EQ(padded->getEmulationPreventionPositionCount(), 0u);
}

// Random fields of 0..32 bits written, read back identically, also when read in other
// field sizes than written.
TEST(BitstreamRoundTrip, RandomFields)
{
  const uint32_t seed = vextest::testSeed();
  SCOPED_TRACE(vextest::seedTrace(seed));
  std::mt19937 rng(seed);
  for (int iter = 0; iter < 200; iter++)
  {
    std::vector<std::pair<uint32_t, uint32_t>> fields;
    TComOutputBitstream out;
    const int numFields = 1 + int(rng() % 300);
    for (int i = 0; i < numFields; i++)
    {
      const uint32_t len = rng() % 33;
      // Shifting a 32-bit one by 32 is undefined, so full-width fields skip the mask. The others
      // are cut to their length, or the comparison after reading could not match.
      const uint32_t val = len == 32 ? uint32_t(rng()) : uint32_t(rng()) & ((1u << len) - 1);
      fields.emplace_back(val, len);
      out.write(val, len);
    }
    // Taken before the padding, which would add to the count. The padding is still needed: the
    // byte vector holds whole bytes only, and the last field's tail would be lost.
    const uint32_t totalBits = out.getWrittenBitCount();
    out.padWithZeros();

    TComInputBitstream in = makeReader(out.getByteVector());
    for (const auto& f : fields)
    {
      ASSERT_EQ(in.peekBits(f.second), f.first);
      ASSERT_EQ(in.readBits(f.second), f.first);
    }
    // Every field was peeked before it was read, and a peek keeps its bits in the count.
    EXPECT_EQ(in.getBitsReadCount(), 2 * totalBits);

    // Re-read bit by bit against the fields.
    in.resetToStart();
    for (const auto& f : fields)
    {
      // The index is signed so that the loop can end below 0; a field of length 0 runs no step.
      // Value 5 in 3 bits is expected as 1, 0, 1.
      for (int b = int(f.second) - 1; b >= 0; b--)
      {
        ASSERT_EQ(in.readBits(1), (f.first >> b) & 1u);
      }
    }
  }
}

TEST(InputBitstreamDeathTest, MalformedDataEndsTheProgram)
{
  // This style runs each death test in a freshly started process. The patterns below match the
  // failed condition printed to stderr, so rewording those conditions in the reader breaks this
  // test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
    {
      TComInputBitstream bs = makeReader({ 0xFF });
      bs.readBits(9);
    },
    ::testing::ExitedWithCode(1), "m_fifo_idx \\+ num_bytes_to_load < m_fifo.size\\(\\)");
  // 0x40 starts with a 0 where the stop bit must be. 0x81 in the next case has its stop bit, but a
  // 1 among the zeros that must follow.
  EXPECT_EXIT(
    {
      TComInputBitstream bs = makeReader({ 0x40 });
      bs.readRbspTrailingBits();
    },
    ::testing::ExitedWithCode(1), "code == 1");
  EXPECT_EXIT(
    {
      TComInputBitstream bs = makeReader({ 0x81 });
      bs.readRbspTrailingBits();
    },
    ::testing::ExitedWithCode(1), "code == 0");
  EXPECT_EXIT(
    {
      TComInputBitstream bs = makeReader({});
      bs.readByte();
    },
    ::testing::ExitedWithCode(1), "m_fifo_idx < m_fifo.size\\(\\)");
}
}  // namespace
