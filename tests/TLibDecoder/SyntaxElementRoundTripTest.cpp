/*
 * Writes syntax elements with the encoder's writer and reads them back with the decoder's parser,
 * bit for bit. Small Exp-Golomb codes are held against literal bit strings, and random sequences
 * go through a real bitstream and a bit counter side by side. The stream carries no element types
 * or lengths, so a reader must repeat the writer's exact order. Small hand-made payloads exercise
 * the delimiter and filler readers, and malformed input must end the process with exit code 1.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "TLibCommon/TComBitCounter.h"
#include "TLibCommon/TComOutputBitstream.h"
#include "TLibDecoder/AUDReader.h"
#include "TLibDecoder/FDReader.h"
#include "TLibDecoder/SyntaxElementParser.h"
#include "TLibEncoder/SyntaxElementWriter.h"
#include "common/BitstreamTestSupport.h"
#include "common/TestSupport.h"

namespace
{
// The parsers' bitstream member is protected; these open it for the tests.
class Parser : public SyntaxElementParser
{
};
class Writer : public SyntaxElementWriter
{
};

// Any character but '1' becomes a 0 bit. The zeros at the end complete the last byte, so "010"
// reaches the reader as 0x40 and the parser sees five more bits after the code.
TComInputBitstream readerOf(const std::string& bits)
{
  TComOutputBitstream out;
  for (char c : bits)
  {
    out.write(c == '1', 1);
  }
  out.padWithZeros();
  TComInputBitstream in;
  in.getFifo() = out.getByteVector();
  return in;
}

TEST(ExpGolomb, CodesOfSmallValues)
{
  // An unsigned v is coded as v + 1 in binary after one zero per bit that follows its leading one:
  // 6 gives 7 = 111, hence 00111. Signed values are first mapped, positive v to 2v - 1 and others
  // to -2v: -2 gives 4, then 5 = 101, hence 00101.
  const struct
  {
    int32_t value;
    bool isSigned;
    const char* bits;
  } cases[] = {
    { 0, false, "1" },  { 1, false, "010" }, { 2, false, "011" }, { 3, false, "00100" }, { 6, false, "00111" },
    { 0, true, "1" },   { 1, true, "010" },  { -1, true, "011" }, { 2, true, "00100" },  { -2, true, "00101" },
  };
  for (const auto& c : cases)
  {
    TComOutputBitstream bs;
    Writer w;
    w.setBitstream(&bs);
    if (c.isSigned)
    {
      w.writeSignedExpGolomb(c.value);
    }
    else
    {
      w.writeUnsignedExpGolomb(uint32_t(c.value));
    }
    EXPECT_EQ(vextest::bitString(bs), c.bits) << "value " << c.value;

    // The parser reads the literal bits and not the writer's output, so matching errors in the two
    // can't cancel out.
    TComInputBitstream in = readerOf(c.bits);
    Parser p;
    p.setBitstream(&in);
    if (c.isSigned)
    {
      int32_t v;
      p.readSvlc(v);
      EXPECT_EQ(v, c.value) << c.bits;
    }
    else
    {
      uint32_t v;
      p.readUvlc(v);
      EXPECT_EQ(v, uint32_t(c.value)) << c.bits;
    }
  }
}

// Random fixed-length codes, flags, ue(v) and se(v) over the whole value range, then
// the trailing bits, read back by the parser; a bit counter counts the same bits.
TEST(SyntaxElementRoundTrip, RandomElements)
{
  const uint32_t seed = vextest::testSeed();
  SCOPED_TRACE(vextest::seedTrace(seed));
  std::mt19937 rng(seed);
  for (int iter = 0; iter < 300; iter++)
  {
    struct Element
    {
      int kind;
      uint32_t value;
      uint32_t length;
    };
    std::vector<Element> elements;
    TComOutputBitstream bs;
    TComBitCounter counter;
    Writer w, wc;
    w.setBitstream(&bs);
    wc.setBitstream(&counter);
    const int numElements = int(rng() % 100);
    for (int i = 0; i < numElements; i++)
    {
      Element e{ int(rng() % 4), 0, 0 };
      // Drawing the bit width first gives short codes as much weight as long ones; plain 32-bit
      // draws would almost never be small. Width 32 has its own branch because shifting a 32-bit
      // value by 32 is undefined.
      const uint32_t magnitudeBits = rng() % 33;
      const uint32_t v = magnitudeBits == 32 ? uint32_t(rng()) : uint32_t(rng()) & ((1u << magnitudeBits) - 1);
      switch (e.kind)
      {
      case 0:
        e.length = 1 + rng() % 32;
        e.value = e.length == 32 ? v : v & ((1u << e.length) - 1);
        break;
      case 1: e.value = v & 1; break;
      // The code holds v + 1, which would wrap to 0 for 0xFFFFFFFF. The largest value kept,
      // 0xFFFFFFFE, needs 31 leading zeros, the most the parser accepts.
      case 2: e.value = v == 0xFFFFFFFF ? 0xFFFFFFFE : v; break;
      // The low bit selects the sign and the rest is the magnitude: v = 7 gives -3, v = 6 gives 3.
      default: e.value = uint32_t(int32_t(v >> 1) * ((v & 1) ? -1 : 1)); break;  // within +-(2^31 - 1)
      }
      for (Writer* wr : { &w, &wc })
      {
        switch (e.kind)
        {
        case 0: wr->writeFixedLengthCode(e.value, e.length); break;
        case 1: wr->writeOneBit(e.value); break;
        case 2: wr->writeUnsignedExpGolomb(e.value); break;
        default: wr->writeSignedExpGolomb(int32_t(e.value)); break;
        }
      }
      elements.push_back(e);
    }
    w.writeStopBitAndAlign();
    wc.writeStopBitAndAlign();
    ASSERT_EQ(counter.getWrittenBitCount(), bs.getWrittenBitCount());
    ASSERT_EQ(bs.getNumBitsUntilByteAligned(), 0);

    TComInputBitstream in;
    in.getFifo() = bs.getByteVector();
    Parser p;
    p.setBitstream(&in);
    for (size_t i = 0; i < elements.size(); i++)
    {
      const Element& e = elements[i];
      uint32_t u = 0;
      int32_t s = 0;
      switch (e.kind)
      {
      case 0: p.readCode(e.length, u); break;
      case 1: p.readFlag(u); break;
      case 2: p.readUvlc(u); break;
      default:
        p.readSvlc(s);
        // Signed values were stored as their unsigned bit pattern, so the same cast makes them
        // comparable.
        u = uint32_t(s);
        break;
      }
      ASSERT_EQ(u, e.value) << "element " << i << " of kind " << e.kind;
    }
    // Takes the stop bit and its zeros, after which nothing may remain. This also covers an
    // iteration with no elements, whose stream is the single byte 0x80.
    p.readRbspTrailingBits();
    EXPECT_EQ(in.getNumBitsLeft(), 0u);
  }
}

TEST(SyntaxElementWriter, StopBitAndAlignOnACounter)
{
  TComBitCounter counter;
  Writer w;
  w.setBitstream(&counter);
  w.writeFixedLengthCode(5, 3);
  w.writeStopBitAndAlign();
  EXPECT_EQ(counter.getWrittenBitCount(), 8u);
  // On an aligned position the call still adds a stop bit and seven zeros, a whole byte. Before, 3
  // bits + 1 + 4 zeros made 8.
  w.writeStopBitAndAlign();
  EXPECT_EQ(counter.getWrittenBitCount(), 16u);
}

TEST(SmallNalReaders, AccessUnitDelimiterAndFillerData)
{
  TComInputBitstream aud;
  aud.getFifo() = { 0x50 };  // picture type 2, stop bit, alignment
  AUDReader audReader;
  uint32_t picType = 0;
  audReader.readAccessUnitDelimiter(&aud, picType);
  EXPECT_EQ(picType, 2u);

  const struct
  {
    std::vector<uint8_t> bytes;
    uint32_t size;
  } fillers[] = { { { 0xFF, 0xFF, 0x80 }, 2 }, { { 0x80 }, 0 } };
  for (const auto& f : fillers)
  {
    TComInputBitstream fd;
    fd.getFifo() = f.bytes;
    FDReader fdReader;
    // Starts at a value no case expects, so the empty filler passes only if the reader really
    // stores 0.
    uint32_t size = 99;
    fdReader.readFillerData(&fd, size);
    EXPECT_EQ(size, f.size);
  }
}

TEST(SyntaxElementParserDeathTest, MalformedCodesEndTheProgram)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
    {
      TComInputBitstream in = readerOf(std::string(32, '0') + "1" + std::string(32, '0'));
      Parser p;
      p.setBitstream(&in);
      uint32_t v;
      p.readUvlc(v);
    },
    ::testing::ExitedWithCode(1), "more than 31 leading zero bits");
  // Padding makes this the byte 00010000. The first read takes seven bits (value 7), and the
  // second finds a single 0 bit and runs out of data.
  EXPECT_EXIT(
    {
      TComInputBitstream in = readerOf("0001");
      Parser p;
      p.setBitstream(&in);
      uint32_t v;
      p.readUvlc(v);
      p.readUvlc(v);
    },
    ::testing::ExitedWithCode(1), "Bitstream error");
  // The 0xFE stands before the trailing byte 0x80, where only 0xFF filler bytes are accepted.
  EXPECT_EXIT(
    {
      TComInputBitstream fd;
      fd.getFifo() = std::vector<uint8_t>(2, 0xFF);
      fd.getFifo()[1] = 0xFE;
      fd.getFifo().push_back(0x80);
      FDReader r;
      uint32_t size;
      r.readFillerData(&fd, size);
    },
    ::testing::ExitedWithCode(1), "ffByte==0xff");
}
}  // namespace
