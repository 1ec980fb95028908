/*
 * Narrows an interval, kept as m_uiLow and m_uiRange, with each bin and moves finished bytes to
 * the attached sink. Every coding method shifts the interval up when needed, lowers m_bitsLeft by
 * the same amount and lets testAndWriteOut release a byte. Released bytes pass through a one-byte
 * hold with a count of 0xFF bytes, so a late carry can still be added. A sink must be attached and
 * startCoding called before the first bin, and a flush must be followed by a restart.
 */
#include "TEncBinCoderCABAC.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "TLibCommon/ProbabilityTables.h"

TEncBinCABAC::TEncBinCABAC()
  : m_pcTComBitIf(nullptr)
  , m_uiLow(0)
  , m_uiRange(510)
  , m_bufferedByte(0xFF)
  , m_numBufferedBytes(0)
  , m_bitsLeft(23)
  , m_uiBinsCoded(0)
  , m_uiBinCountIncrement(0)
  , m_fracBits(0)
  , m_bRecording(false)
{
}

TEncBinCABAC::~TEncBinCABAC() {}

void TEncBinCABAC::startCoding()
{
  m_uiLow = 0;
  m_uiRange = 510;
  m_bitsLeft = 23;
  m_numBufferedBytes = 0;
  // Must be 0xFF: when the first byte out is 0xFF, writeOut only raises the count and relies on
  // this value as the held byte.
  m_bufferedByte = 0xFF;
  m_fracBits = 0;
}

void TEncBinCABAC::finishCoding()
{
  // The register holds 32 - m_bitsLeft valid bits, so anything above them is a carry. Right after
  // a start that is 9 bits.
  if (m_uiLow >> (32 - m_bitsLeft))
  {
    // The carry reaches the held byte: it becomes its successor and every 0xFF
    // behind it wraps to 0x00.
    m_pcTComBitIf->write(uint32_t(m_bufferedByte + 1), 8);
    while (m_numBufferedBytes > 1)
    {
      m_pcTComBitIf->write(0x00, 8);
      m_numBufferedBytes--;
    }
    // Removes the carry just passed on, so that it is not written a second time below.
    m_uiLow -= 1u << (32 - m_bitsLeft);
  }
  else
  {
    if (m_numBufferedBytes > 0)
    {
      m_pcTComBitIf->write(uint32_t(m_bufferedByte), 8);
    }
    while (m_numBufferedBytes > 1)
    {
      m_pcTComBitIf->write(0xFF, 8);
      m_numBufferedBytes--;
    }
  }
  // Writes the valid bits except the lowest 8. With m_bitsLeft at 16 that is 8 bits.
  m_pcTComBitIf->write(m_uiLow >> 8, uint32_t(24 - m_bitsLeft));
}

// Takes over the interval, the held bytes and the fraction, but not the sink, the bin count or the
// recording switch. The source must be a CABAC coder.
void TEncBinCABAC::copyCoderState(const TEncBinIf* pcTEncBinIf)
{
  const TEncBinCABAC* src = pcTEncBinIf->getCabacCoderConst();
  assert(src != nullptr);
  m_uiLow = src->m_uiLow;
  m_uiRange = src->m_uiRange;
  m_bitsLeft = src->m_bitsLeft;
  m_bufferedByte = src->m_bufferedByte;
  m_numBufferedBytes = src->m_numBufferedBytes;
  m_fracBits = src->m_fracBits;
}

void TEncBinCABAC::flushAndRestart()
{
  codeTerminatingBin(1);
  finishCoding();
  m_pcTComBitIf->write(1, 1);
  m_pcTComBitIf->padWithZeros();
  startCoding();
}

// Codes no terminating bin, unlike flushAndRestart, and leaves the registers as the flush left
// them.
void TEncBinCABAC::alignForPcm()
{
  finishCoding();
  m_pcTComBitIf->write(1, 1);
  m_pcTComBitIf->padWithZeros();
}

void TEncBinCABAC::writeRawPcmCode(uint32_t uiCode, uint32_t uiLength)
{
  m_pcTComBitIf->write(uiCode, uiLength);
}

void TEncBinCABAC::resetBitCounters()
{
  // Keeps the part below one bit, as 0x7FFF is 32767 of 32768 units.
  m_fracBits &= 0x7FFF;
  m_uiLow = 0;
  m_bitsLeft = 23;
  m_numBufferedBytes = 0;
  m_bufferedByte = 0xFF;
  if (m_uiBinCountIncrement)
  {
    m_uiBinsCoded = 0;
  }
}

uint32_t TEncBinCABAC::getWrittenBitCount() const
{
  // Adds held bytes and bits still in the register. After 12 bypass bins from a fresh start one
  // byte is held and m_bitsLeft is 19: 8 + 23 - 19 = 12.
  return m_pcTComBitIf->getWrittenBitCount() + 8 * uint32_t(m_numBufferedBytes) + 23 - uint32_t(m_bitsLeft);
}

void TEncBinCABAC::codeContextBin(uint32_t uiBin, ContextModel& rcCtxModel)
{
  m_uiBinsCoded += m_uiBinCountIncrement;
  rcCtxModel.markUsed();
  // A range of 256 to 510 maps to columns 0 to 63. The row must be read before update changes the
  // context.
  const uint32_t lps = RangeTable.v[rcCtxModel.getRangeRow()][(m_uiRange >> 2) - 64];
  m_uiRange -= lps;
  rcCtxModel.update(uiBin);
  if (uiBin)
  {
    // Still normalised, so no bit is settled and nothing can leave the register.
    if (m_uiRange >= 256)
    {
      return;
    }
    const uint32_t numBits = RenormTable.v[m_uiRange >> 2];
    m_uiLow <<= numBits;
    m_uiRange <<= numBits;
    m_bitsLeft -= int32_t(numBits);
  }
  else
  {
    const uint32_t numBits = RenormTable.v[lps >> 2];
    m_uiLow = (m_uiLow + m_uiRange) << numBits;
    m_uiRange = lps << numBits;
    m_bitsLeft -= int32_t(numBits);
  }
  testAndWriteOut();
}

void TEncBinCABAC::codeBypassBin(uint32_t uiBin)
{
  m_uiBinsCoded += m_uiBinCountIncrement;
  // Both paths agree at range 256, since adding 256 x bin equals adding bin << 8, so it does not
  // matter how the range got there.
  if (m_uiRange == 256)
  {
    codeAlignedBins(uiBin, 1);
    return;
  }
  m_uiLow <<= 1;
  if (uiBin)
  {
    m_uiLow += m_uiRange;
  }
  m_bitsLeft--;
  testAndWriteOut();
}

void TEncBinCABAC::codeBypassBins(uint32_t uiBins, uint32_t uiNumBins)
{
  if (m_uiBinCountIncrement)
  {
    m_uiBinsCoded += uiNumBins;
  }
  if (m_uiRange == 256)
  {
    codeAlignedBins(uiBins, uiNumBins);
    return;
  }
  // Steps of 8 fit because at least 12 positions are free between calls. Ten bins of value 718 go
  // as 179, then 2. uiBins must be below 2^uiNumBins, as nothing is masked here.
  while (uiNumBins > 8)
  {
    uiNumBins -= 8;
    const uint32_t pattern = uiBins >> uiNumBins;
    m_uiLow = (m_uiLow << 8) + m_uiRange * pattern;
    uiBins -= pattern << uiNumBins;
    m_bitsLeft -= 8;
    testAndWriteOut();
  }
  m_uiLow = (m_uiLow << uiNumBins) + m_uiRange * uiBins;
  m_bitsLeft -= int32_t(uiNumBins);
  testAndWriteOut();
}

void TEncBinCABAC::codeAlignedBins(uint32_t uiBins, uint32_t uiNumBins)
{
  assert(m_uiRange == 256);
  uint32_t remaining = uiNumBins;
  while (remaining > 0)
  {
    const uint32_t numBits = remaining < 8 ? remaining : 8;
    const uint32_t chunk = (uiBins >> (remaining - numBits)) & ((1u << numBits) - 1);
    m_uiLow = (m_uiLow << numBits) + (chunk << 8);
    remaining -= numBits;
    m_bitsLeft -= int32_t(numBits);
    testAndWriteOut();
  }
}

void TEncBinCABAC::codeTerminatingBin(uint32_t uiBin)
{
  m_uiBinsCoded += m_uiBinCountIncrement;
  m_uiRange -= 2;
  if (uiBin)
  {
    m_uiLow += m_uiRange;
    m_uiLow <<= 7;
    // The sub-interval of bin 1 has size 2; seven doublings bring it to 256.
    m_uiRange = 2 << 7;
    m_bitsLeft -= 7;
  }
  else if (m_uiRange >= 256)
  {
    return;
  }
  else
  {
    // The range is 254 or 255 here, so one doubling is enough.
    m_uiLow <<= 1;
    m_uiRange <<= 1;
    m_bitsLeft--;
  }
  testAndWriteOut();
}

void TEncBinCABAC::writeOut()
{
  // Bit 8 of leadByte is the carry, which is why 0x1FF does not take the 0xFF branch.
  const uint32_t leadByte = m_uiLow >> (24 - m_bitsLeft);
  m_bitsLeft += 8;
  m_uiLow &= 0xFFFFFFFFu >> m_bitsLeft;

  if (leadByte == 0xFF)
  {
    m_numBufferedBytes++;
  }
  else if (m_numBufferedBytes > 0)
  {
    // Example: 0x3A held with two 0xFF behind it and leadByte 0x105 writes 0x3B, 0x00, 0x00 and
    // holds 0x05.
    const uint32_t carry = leadByte >> 8;
    const uint32_t byte = uint32_t(m_bufferedByte) + carry;
    m_bufferedByte = int32_t(leadByte & 0xFF);
    m_pcTComBitIf->write(byte, 8);
    const uint32_t heldByte = (0xFF + carry) & 0xFF;
    while (m_numBufferedBytes > 1)
    {
      m_pcTComBitIf->write(heldByte, 8);
      m_numBufferedBytes--;
    }
  }
  else
  {
    m_numBufferedBytes = 1;
    m_bufferedByte = int32_t(leadByte);
  }
}

