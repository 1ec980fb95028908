#pragma once
// The bin coder of every rate estimate: instead of coding, it adds each bin's cost in
// 1/32768 bit (a bypass bin 32768, a context-coded bin the fractional-bit cost of its
// estimates) and adapts the contexts exactly as the real coder does.

#include "TEncBinCoderCABAC.h"

class TEncBinCABACCounter : public TEncBinCABAC
{
public:
  TEncBinCABACCounter() {}
  ~TEncBinCABACCounter() override {}

  // Writes the whole bits counted so far to the sink as zeros; keeps the fraction.
  void finishCoding() override;
  uint32_t getWrittenBitCount() const override;
  void codeContextBin(uint32_t uiBin, ContextModel& rcCtxModel) override;
  void codeBypassBin(uint32_t uiBin) override;
  void codeBypassBins(uint32_t uiBins, uint32_t uiNumBins) override;
  void codeTerminatingBin(uint32_t uiBin) override;
  // Rounds the count up to a whole bit.
  void alignRange() override;
};
