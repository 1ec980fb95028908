/*
 * Decodes bins by comparing the offset in m_uiValue with the range scaled by 2^7, then shifting
 * both until the range is at least 256 again. m_bitsNeeded counts those shifts up from -8, and a
 * new byte enters the offset when it reaches 0. startDecoding has to run on an attached,
 * byte-aligned reader before bins are decoded, and again after a terminating bin of 1. Context,
 * bypass and terminating bins share this state, so they have to be decoded in exactly the coded
 * order.
 */
#include "TDecBinCoderCABAC.h"

#include <cassert>

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/ProbabilityTables.h"

TDecBinCABAC::TDecBinCABAC() : m_pcTComBitstream(nullptr), m_uiRange(510), m_uiValue(0), m_bitsNeeded(-8) {}

void TDecBinCABAC::startDecoding()
{
  assert(m_pcTComBitstream->getNumBitsUntilByteAligned() == 0);
  m_uiRange = 510;
  m_bitsNeeded = -8;
  // Two bytes fill 9 offset bits and 7 bits of look-ahead, so eight shifts can pass before the
  // next byte is due.
  m_uiValue = uint32_t(m_pcTComBitstream->readByte()) << 8;
  m_uiValue |= m_pcTComBitstream->readByte();
}

void TDecBinCABAC::finishDecoding()
{
  // With m_bitsNeeded = -5 the shift drops the top three bits: 0xB0 leaves 0x80 and passes, 0xB8
  // leaves 0xC0 and fails.
  uint32_t lastByte;
  m_pcTComBitstream->peekPreviousByte(lastByte);
  // The last bit a 9-bit-offset decoder would have read is the stop bit 1; the
  // look-ahead bits behind it in the same byte are the zero alignment bits.
  VEX_CHECK(((lastByte << (8 + m_bitsNeeded)) & 0xFF) == 0x80,
            "Bitstream error: the slice segment data does not end where its arithmetic code ends "
            "(((lastByte << (8 + m_bitsNeeded)) & 0xff) == 0x80)");
}

void TDecBinCABAC::decodeContextBin(uint32_t& ruiBin, ContextModel& rcCtxModel)
{
  // Ranges 256..510 map to columns 0..63. The value read is the part of the range given to bin 0;
  // bin 1 keeps the rest.
  const uint32_t lps = RangeTable.v[rcCtxModel.getRangeRow()][(m_uiRange >> 2) - 64];
  m_uiRange -= lps;
  const uint32_t scaledRange = m_uiRange << 7;

  uint32_t numBits;
  if (m_uiValue < scaledRange)
  {
    ruiBin = 1;
    rcCtxModel.update(1);
    if (m_uiRange >= 256)
    {
      return;
    }
    numBits = RenormTable.v[m_uiRange >> 2];
    m_uiValue <<= numBits;
    m_uiRange <<= numBits;
  }
  else
  {
    ruiBin = 0;
    rcCtxModel.update(0);
    numBits = RenormTable.v[lps >> 2];
    // The part for bin 0 can itself be 256 or more, and then no shift or byte load is due.
    if (numBits == 0)
    {
      m_uiValue -= scaledRange;
      m_uiRange = lps;
      return;
    }
    m_uiValue = (m_uiValue - scaledRange) << numBits;
    m_uiRange = lps << numBits;
  }

  m_bitsNeeded += int32_t(numBits);
  if (m_bitsNeeded >= 0)
  {
    m_uiValue += uint32_t(m_pcTComBitstream->readByte()) << m_bitsNeeded;
    m_bitsNeeded -= 8;
  }
}

void TDecBinCABAC::decodeBypassBin(uint32_t& ruiBin)
{
  // At range 256 the comparison only tests one bit of the offset, so the shortcut yields the same
  // bins as the code below.
  if (m_uiRange == 256)
  {
    decodeAlignedBypassBins(ruiBin, 1);
    return;
  }
  m_uiValue += m_uiValue;
  if (++m_bitsNeeded >= 0)
  {
    m_bitsNeeded = -8;
    m_uiValue += m_pcTComBitstream->readByte();
  }
  ruiBin = 0;
  const uint32_t scaledRange = m_uiRange << 7;
  if (m_uiValue >= scaledRange)
  {
    ruiBin = 1;
    m_uiValue -= scaledRange;
  }
}

void TDecBinCABAC::decodeBypassBins(uint32_t& ruiBins, int uiNumBins)
{
  if (m_uiRange == 256)
  {
    decodeAlignedBypassBins(ruiBins, uiNumBins);
    return;
  }
  uint32_t bins = 0;
  // Whole bytes first: each group of 8 bins is decoded from one loaded byte.
  while (uiNumBins > 8)
  {
    // Eight bits are used and eight loaded, so m_bitsNeeded stays as it is. A request for 20 bins
    // runs as 8, 8 and 4.
    m_uiValue = (m_uiValue << 8) + (uint32_t(m_pcTComBitstream->readByte()) << (8 + m_bitsNeeded));
    uint32_t scaledRange = m_uiRange << 15;
    for (int i = 0; i < 8; i++)
    {
      bins += bins;
      scaledRange >>= 1;
      if (m_uiValue >= scaledRange)
      {
        bins++;
        m_uiValue -= scaledRange;
      }
    }
    uiNumBins -= 8;
  }

  m_bitsNeeded += uiNumBins;
  m_uiValue <<= uiNumBins;
  if (m_bitsNeeded >= 0)
  {
    m_uiValue += uint32_t(m_pcTComBitstream->readByte()) << m_bitsNeeded;
    m_bitsNeeded -= 8;
  }
  uint32_t scaledRange = m_uiRange << (uiNumBins + 7);
  for (int i = 0; i < uiNumBins; i++)
  {
    bins += bins;
    scaledRange >>= 1;
    if (m_uiValue >= scaledRange)
    {
      bins++;
      m_uiValue -= scaledRange;
    }
  }
  ruiBins = bins;
}

void TDecBinCABAC::decodeAlignedBypassBins(uint32_t& ruiBins, int uiNumBins)
{
  assert(m_uiRange == 256);
  uint32_t bins = 0;
  while (uiNumBins > 0)
  {
    const int numBits = uiNumBins < 8 ? uiNumBins : 8;
    // The offset is below 2^15 here, so its top numBits bits are the next bins.
    bins = (bins << numBits) | ((m_uiValue >> (15 - numBits)) & ((1u << numBits) - 1));
    m_uiValue = (m_uiValue << numBits) & 0x7FFF;
    m_bitsNeeded += numBits;
    if (m_bitsNeeded >= 0)
    {
      m_uiValue |= uint32_t(m_pcTComBitstream->readByte()) << m_bitsNeeded;
      m_bitsNeeded -= 8;
    }
    uiNumBins -= numBits;
  }
  ruiBins = bins;
}

void TDecBinCABAC::decodeTerminatingBin(uint32_t& ruiBin)
{
  m_uiRange -= 2;
  const uint32_t scaledRange = m_uiRange << 7;
  if (m_uiValue >= scaledRange)
  {
    // No renormalisation: the engine restarts before it decodes further bins.
    ruiBin = 1;
    return;
  }
  ruiBin = 0;
  if (m_uiRange < 256)
  {
    m_uiRange += m_uiRange;
    m_uiValue += m_uiValue;
    if (++m_bitsNeeded == 0)
    {
      m_bitsNeeded = -8;
      m_uiValue += m_pcTComBitstream->readByte();
    }
  }
}

void TDecBinCABAC::readRawPcmCode(uint32_t uiLength, uint32_t& ruiCode)
{
  assert(uiLength > 0);
  m_pcTComBitstream->read(uiLength, ruiCode);
}

void TDecBinCABAC::copyCoderState(const TDecBinIf* pcTDecBinIf)
{
  const TDecBinCABAC* src = pcTDecBinIf->getCabacCoderConst();
  assert(src != nullptr);
  // The reader and its position are not copied, only the arithmetic state.
  m_uiRange = src->m_uiRange;
  m_uiValue = src->m_uiValue;
  m_bitsNeeded = src->m_bitsNeeded;
}
