#pragma once
// The bin coder of every rate estimate: instead of coding, it adds each bin's cost in
// 1/32768 bit (a bypass bin 32768, a context-coded bin the fractional-bit cost of its
// estimates) and adapts the contexts exactly as the real coder does.

#include "TEncBinCoderCABAC.h"

// The totals of a counter while a syntax writer prices a run of bins without going
// through the bin-coder interface (the coefficients of one TU): taken from the counter,
// advanced bin by bin in registers, and given back before the counter is used again.
// The counter's own operations run through the same code.
struct CountedBins
{
  static const uint64_t ONE_BIT = 32768;  // 1 bit in units of 1/32768 bit

  uint64_t fracBits;     // 1/32768 bit
  uint32_t binsCoded;
  uint32_t increment;    // 0 or 1 per bin

  void contextBin(uint32_t bin, ContextModel& ctx)
  {
    binsCoded += increment;
    ctx.markUsed();
    fracBits += uint64_t(ctx.getBinCost(bin));
    ctx.update(bin);
  }
  void bypassBins(uint32_t numBins)
  {
    binsCoded += increment * numBins;
    fracBits += uint64_t(numBins) * ONE_BIT;
  }
  // Rounds the count up to a whole bit.
  void alignRange() { fracBits = (fracBits + (ONE_BIT - 1)) & ~(ONE_BIT - 1); }
};

class TEncBinCABACCounter final : public TEncBinCABAC
{
public:
  TEncBinCABACCounter() {}
  ~TEncBinCABACCounter() override {}

  // Writes the whole bits counted so far to the sink as zeros; keeps the fraction.
  void finishCoding() override;
  uint32_t getWrittenBitCount() const override;
  void codeContextBin(uint32_t uiBin, ContextModel& rcCtxModel) override
  {
    CountedBins bins = takeCounts();
    bins.contextBin(uiBin, rcCtxModel);
    giveCounts(bins);
  }
  void codeBypassBin(uint32_t) override { codeBypassBins(0, 1); }
  void codeBypassBins(uint32_t, uint32_t uiNumBins) override
  {
    CountedBins bins = takeCounts();
    bins.bypassBins(uiNumBins);
    giveCounts(bins);
  }
  void codeTerminatingBin(uint32_t uiBin) override;
  void alignRange() override
  {
    CountedBins bins = takeCounts();
    bins.alignRange();
    giveCounts(bins);
  }

  CountedBins takeCounts() const { return { m_fracBits, m_uiBinsCoded, m_uiBinCountIncrement }; }
  void giveCounts(const CountedBins& bins)
  {
    m_fracBits = bins.fracBits;
    m_uiBinsCoded = bins.binsCoded;
  }
};
