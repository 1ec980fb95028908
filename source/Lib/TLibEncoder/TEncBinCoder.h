#pragma once
// The interface through which the CABAC syntax writer codes bins: a real arithmetic
// coder writing into a bit sink, or a counter that only prices the bins.

#include <cstdint>

#include "TLibCommon/ContextModel.h"
#include "TLibCommon/TComBitIf.h"

class TEncBinCABAC;

class TEncBinIf
{
public:
  virtual void attachBitstream(TComBitIf* pcTComBitIf) = 0;
  virtual void detachBitstream() = 0;
  virtual void startCoding() = 0;
  virtual void finishCoding() = 0;
  virtual void copyCoderState(const TEncBinIf* pcTEncBinIf) = 0;
  // Terminating bin 1, flush, stop bit and zero alignment, then a fresh start.
  virtual void flushAndRestart() = 0;
  virtual void restart() = 0;
  // Flush, a 1 bit and zero alignment: PCM samples follow as raw bits, then restart().
  virtual void alignForPcm() = 0;
  virtual void writeRawPcmCode(uint32_t uiCode, uint32_t uiLength) = 0;
  // Starts a new measurement without finishing: the register state is cleared but the
  // range and the fraction of a bit of the counter are kept.
  virtual void resetBitCounters() = 0;
  virtual uint32_t getWrittenBitCount() const = 0;
  virtual void codeContextBin(uint32_t uiBin, ContextModel& rcCtxModel) = 0;
  virtual void codeBypassBin(uint32_t uiBin) = 0;
  // The low uiNumBins bins of uiBins, the most significant first.
  virtual void codeBypassBins(uint32_t uiBins, uint32_t uiNumBins) = 0;
  virtual void codeTerminatingBin(uint32_t uiBin) = 0;
  // Range 256: the bypass bins that follow are raw bits.
  virtual void alignRange() = 0;
  virtual TEncBinCABAC* getCabacCoder() { return nullptr; }
  virtual const TEncBinCABAC* getCabacCoderConst() const { return nullptr; }
  virtual ~TEncBinIf() {}
};
