/*
 * Puts header values as bits onto the sink set beforehand; the signed code only maps its value to
 * a code number and hands that to the unsigned one.
 */
#include "SyntaxElementWriter.h"

#include <cassert>

void SyntaxElementWriter::writeFixedLengthCode(uint32_t uiCode, uint32_t uiLength)
{
  assert(uiLength > 0);
  m_pcBitIf->write(uiCode, uiLength);
}

void SyntaxElementWriter::writeUnsignedExpGolomb(uint32_t uiCode)
{
  const uint32_t uiTemp = uiCode + 1;
  assert(uiTemp);
  uint32_t log2 = 0;
  // log2 becomes the index of the highest set bit. For uiCode 4, uiTemp is 5 (binary 101), log2
  // ends at 2, and the output is 00 then 101, five bits.
  while ((uiTemp >> log2) > 1)
  {
    log2++;
  }
  // log2 zero bits, then the value plus one in log2 + 1 bits (its leading 1 first).
  if (log2 > 0)
  {
    m_pcBitIf->write(0, log2);
  }
  m_pcBitIf->write(uiTemp, log2 + 1);
}

void SyntaxElementWriter::writeSignedExpGolomb(int32_t iCode)
{
  // 1, -1, 2, -2 ... map to the code numbers 1, 2, 3, 4 ...
  const uint32_t magnitude = iCode < 0 ? 0u - uint32_t(iCode) : uint32_t(iCode);
  writeUnsignedExpGolomb(iCode > 0 ? 2 * magnitude - 1 : 2 * magnitude);
}

void SyntaxElementWriter::writeStopBitAndAlign()
{
  m_pcBitIf->write(1, 1);
  int cnt = 0;
  while (m_pcBitIf->getNumBitsUntilByteAligned() != 0)
  {
    m_pcBitIf->write(0, 1);
    cnt++;
  }
  assert(cnt < 8);
  (void)cnt;
}
