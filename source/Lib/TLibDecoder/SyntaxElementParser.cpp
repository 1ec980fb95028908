/*
 * Implements the fixed-length, Exp-Golomb and flag reads on m_pcBitstream, so setBitstream has to
 * come before the first read; readSvlc builds on readUvlc and only remaps its code number.
 */
#include "SyntaxElementParser.h"

#include <cassert>

#include "TLibCommon/CommonDef.h"

void SyntaxElementParser::readCode(uint32_t uiLength, uint32_t& ruiCode)
{
  assert(uiLength > 0);
  m_pcBitstream->read(uiLength, ruiCode);
}

void SyntaxElementParser::readUvlc(uint32_t& ruiVal)
{
  uint32_t bit;
  m_pcBitstream->read(1, bit);
  if (bit)
  {
    ruiVal = 0;
    return;
  }
  // Count the leading zero bits: the first was read above, the loop ends on the 1.
  uint32_t numLeadingZeros = 0;
  do
  {
    m_pcBitstream->read(1, bit);
    numLeadingZeros++;
  } while (!bit && numLeadingZeros < 32);
  VEX_CHECK(bit && numLeadingZeros <= 31, "Bitstream error: an Exp-Golomb code with more than 31 leading zero bits");
  uint32_t suffix;
  m_pcBitstream->read(numLeadingZeros, suffix);
  // For 00101 the two leading zeros give a base of 3 and the suffix 01 adds 1, so the value is 4.
  // With 31 leading zeros the largest value is 2^32 - 2, which still fits.
  ruiVal = uint32_t((uint64_t(1) << numLeadingZeros) - 1 + suffix);
}

void SyntaxElementParser::readSvlc(int32_t& riVal)
{
  uint32_t codeNum;
  readUvlc(codeNum);
  // Code numbers 0, 1, 2, 3, 4 give 0, 1, -1, 2, -2.
  const uint64_t a = uint64_t(codeNum) + 1;
  const int64_t magnitude = int64_t(a >> 1);
  riVal = int32_t((a & 1) ? -magnitude : magnitude);
}

void SyntaxElementParser::readFlag(uint32_t& ruiCode)
{
  m_pcBitstream->read(1, ruiCode);
}

void SyntaxElementParser::readRbspTrailingBits()
{
  m_pcBitstream->readRbspTrailingBits();
}
