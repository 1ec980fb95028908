#include "TEncBinCoderCABACCounter.h"

#include "TLibCommon/ProbabilityTables.h"

static const uint64_t ONE_BIT = 32768;  // 1 bit in units of 1/32768 bit

void TEncBinCABACCounter::finishCoding()
{
  uint64_t wholeBits = m_fracBits >> 15;
  while (wholeBits > 0)
  {
    const uint32_t chunk = wholeBits > 32 ? 32 : uint32_t(wholeBits);
    m_pcTComBitIf->write(0, chunk);
    wholeBits -= chunk;
  }
  m_fracBits &= ONE_BIT - 1;
}

uint32_t TEncBinCABACCounter::getWrittenBitCount() const
{
  return m_pcTComBitIf->getWrittenBitCount() + uint32_t(m_fracBits >> 15);
}

void TEncBinCABACCounter::codeContextBin(uint32_t uiBin, ContextModel& rcCtxModel)
{
  m_uiBinsCoded += m_uiBinCountIncrement;
  rcCtxModel.markUsed();
  m_fracBits += uint64_t(rcCtxModel.getBinCost(uiBin));
  rcCtxModel.update(uiBin);
}

void TEncBinCABACCounter::codeBypassBin(uint32_t /*uiBin*/)
{
  m_uiBinsCoded += m_uiBinCountIncrement;
  m_fracBits += ONE_BIT;
}

void TEncBinCABACCounter::codeBypassBins(uint32_t /*uiBins*/, uint32_t uiNumBins)
{
  if (m_uiBinCountIncrement)
  {
    m_uiBinsCoded += uiNumBins;
  }
  m_fracBits += uiNumBins * ONE_BIT;
}

void TEncBinCABACCounter::codeTerminatingBin(uint32_t uiBin)
{
  m_uiBinsCoded += m_uiBinCountIncrement;
  m_fracBits += uint64_t(FractionalBitTable[uiBin << 8]);
}

void TEncBinCABACCounter::alignRange()
{
  m_fracBits = (m_fracBits + (ONE_BIT - 1)) & ~(ONE_BIT - 1);
}
