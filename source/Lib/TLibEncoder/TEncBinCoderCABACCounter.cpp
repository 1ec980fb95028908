/*
 * Reports bin costs summed in m_fracBits as whole bits, and prices terminating bins from a table.
 */
#include "TEncBinCoderCABACCounter.h"

#include "TLibCommon/ProbabilityTables.h"

void TEncBinCABACCounter::finishCoding()
{
  // 70000 units are 2 whole bits; the 4464 left over stay for the next count.
  uint64_t wholeBits = m_fracBits >> 15;
  while (wholeBits > 0)
  {
    const uint32_t chunk = wholeBits > 32 ? 32 : uint32_t(wholeBits);
    m_pcTComBitIf->write(0, chunk);
    wholeBits -= chunk;
  }
  m_fracBits &= CountedBins::ONE_BIT - 1;
}

uint32_t TEncBinCABACCounter::getWrittenBitCount() const
{
  return m_pcTComBitIf->getWrittenBitCount() + uint32_t(m_fracBits >> 15);
}

void TEncBinCABACCounter::codeTerminatingBin(uint32_t uiBin)
{
  m_uiBinsCoded += m_uiBinCountIncrement;
  m_fracBits += uint64_t(FractionalBitTable[uiBin << 8]);
}
