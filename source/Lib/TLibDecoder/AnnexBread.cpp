/*
 * Splits a byte stream into NAL units. readNextAnnexBNalUnit drives extractAnnexBNalUnit, which
 * skips zero bytes and a start code, copies the unit and skips the zeros after it. The end of the
 * stream arrives as an exception from takeByte and becomes the return value, while
 * isByteStreamEndWithin catches it and reports it as true. Bytes pulled in for looking ahead stay
 * in the reader until taken.
 */
#include "AnnexBread.h"

#include <cassert>
#include <ios>

#include "TLibCommon/CommonDef.h"

ByteStreamReader::ByteStreamReader(std::istream& istream) : m_lookAheadCount(0), m_lookAheadBytes(0), m_input(istream)
{
  m_input.exceptions(std::istream::eofbit | std::istream::badbit);
}

bool ByteStreamReader::isByteStreamEndWithin(uint32_t n)
{
  assert(n <= 4);
  if (m_lookAheadCount >= int32_t(n))
  {
    return false;
  }
  try
  {
    for (uint32_t i = uint32_t(m_lookAheadCount); i < n; i++)
    {
      char c;
      m_input.get(c);
      m_lookAheadBytes = (m_lookAheadBytes << 8) | uint8_t(c);
      m_lookAheadCount++;
    }
  }
  catch (const std::ios_base::failure&)
  {
    // Bytes read before the end was hit stay in the look-ahead, so takeByte still delivers them.
    return true;
  }
  return false;
}

uint32_t ByteStreamReader::peekValue(uint32_t n)
{
  isByteStreamEndWithin(n);
  return m_lookAheadBytes >> (8 * (m_lookAheadCount - int32_t(n)));
}

uint8_t ByteStreamReader::takeByte()
{
  if (m_lookAheadCount == 0)
  {
    char c;
    m_input.get(c);
    return uint8_t(c);
  }
  m_lookAheadCount--;
  const uint32_t shift = 8 * uint32_t(m_lookAheadCount);
  const uint8_t b = uint8_t(m_lookAheadBytes >> shift);
  // peekValue shifts without masking, so a consumed byte left here would show up above the bytes
  // it returns.
  m_lookAheadBytes &= ~(0xFFu << shift);
  return b;
}

uint32_t ByteStreamReader::takeBytes(uint32_t n)
{
  uint32_t value = 0;
  for (uint32_t i = 0; i < n; i++)
  {
    value = (value << 8) | takeByte();
  }
  return value;
}

// A three-byte (00 00 01) or four-byte (00 00 00 01) start code follows.
static bool isStartCodeNext(ByteStreamReader& bs)
{
  return (!bs.isByteStreamEndWithin(3) && bs.peekValue(3) == 0x000001) ||
         (!bs.isByteStreamEndWithin(4) && bs.peekValue(4) == 0x00000001);
}

void extractAnnexBNalUnit(ByteStreamReader& bs, std::vector<uint8_t>& nalUnit, AnnexBCounts& stats)
{
  // For 00 00 00 00 01 one leading zero is counted here, then one zero_byte and three prefix
  // bytes.
  while (!isStartCodeNext(bs))
  {
    const uint8_t leading_zero_8bits = bs.takeByte();
    VEX_CHECK(leading_zero_8bits == 0,
              "Bitstream error: byte 0x%02x before the first start code of a NAL unit (leading_zero_8bits == 0)",
              leading_zero_8bits);
    stats.m_leadingZeroBytes++;
  }

  if (bs.peekValue(3) != 0x000001)
  {
    const uint8_t zero_byte = bs.takeByte();
    VEX_CHECK(zero_byte == 0, "Bitstream error: bad zero_byte of a start code (zero_byte == 0)");
    stats.m_zeroBytes++;
  }

  const uint32_t start_code_prefix_one_3bytes = bs.takeBytes(3);
  VEX_CHECK(start_code_prefix_one_3bytes == 0x000001,
            "Bitstream error: bad start code prefix (start_code_prefix_one_3bytes == 0x000001)");
  stats.m_startCodeBytes += 3;

  // The unit ends before 00 00 00, 00 00 01 or 00 00 02, or at the end of the stream.
  while (bs.isByteStreamEndWithin(3) || bs.peekValue(3) > 2)
  {
    // The last bytes of the stream are taken one by one until takeByte throws. 00 00 03 has the
    // value 3 and stays in the unit.
    nalUnit.push_back(bs.takeByte());
  }

  while (!isStartCodeNext(bs))
  {
    const uint8_t trailing_zero_8bits = bs.takeByte();
    VEX_CHECK(trailing_zero_8bits == 0,
              "Bitstream error: byte 0x%02x after two zero bytes inside or after a NAL unit "
              "(trailing_zero_8bits == 0)",
              trailing_zero_8bits);
    stats.m_trailingZeroBytes++;
  }
}

bool readNextAnnexBNalUnit(ByteStreamReader& bs, std::vector<uint8_t>& nalUnit, AnnexBCounts& stats)
{
  bool endOfStream = false;
  try
  {
    extractAnnexBNalUnit(bs, nalUnit, stats);
  }
  catch (const std::ios_base::failure&)
  {
    VEX_CHECK(!bs.hasReadError(), "Error: reading the bitstream failed");
    endOfStream = true;
  }
  // Set after the catch so that a unit cut off by the end of the stream is counted too.
  stats.m_nalUnitBytes = uint32_t(nalUnit.size());
  return endOfStream;
}
