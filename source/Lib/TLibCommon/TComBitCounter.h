#pragma once
// A bit sink that only counts: syntax is written through it whenever a size must be
// known before the real writing (SEI payload sizes, rate decisions).

#include "TComBitIf.h"

class TComBitCounter : public TComBitIf
{
public:
  TComBitCounter() : m_uiBitCounter(0) {}
  ~TComBitCounter() override {}

  void write(uint32_t /*uiBits*/, uint32_t uiNumberOfBits) override { m_uiBitCounter += uiNumberOfBits; }
  void resetCount() override { m_uiBitCounter = 0; }
  uint32_t getWrittenBitCount() const override { return m_uiBitCounter; }
  int getNumBitsUntilByteAligned() const override { return int((0u - m_uiBitCounter) & 7); }

private:
  uint32_t m_uiBitCounter;
};
