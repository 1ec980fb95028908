#pragma once
// The interface through which the CABAC syntax parser decodes bins.

#include <cstdint>

#include "TLibCommon/ContextModel.h"
#include "TLibCommon/TComInputBitstream.h"

class TDecBinCABAC;

class TDecBinIf
{
public:
  virtual void attachBitstream(TComInputBitstream* pcTComBitstream) = 0;
  virtual void detachBitstream() = 0;
  // At the start of every slice segment and substream and after PCM samples, on a
  // byte-aligned reader.
  virtual void startDecoding() = 0;
  // After the terminating bin 1 that ends a slice segment: checks the stop pattern.
  virtual void finishDecoding() = 0;
  virtual void decodeContextBin(uint32_t& ruiBin, ContextModel& rcCtxModel) = 0;
  virtual void decodeBypassBin(uint32_t& ruiBin) = 0;
  // uiNumBins bins, the first decoded in the most significant position.
  virtual void decodeBypassBins(uint32_t& ruiBins, int uiNumBins) = 0;
  virtual void alignRange() = 0;
  virtual void decodeTerminatingBin(uint32_t& ruiBin) = 0;
  // uiLength (1..32) raw bits straight from the reader, for PCM samples.
  virtual void readRawPcmCode(uint32_t uiLength, uint32_t& ruiCode) = 0;
  virtual ~TDecBinIf() {}
  virtual void copyCoderState(const TDecBinIf* pcTDecBinIf) = 0;
  virtual TDecBinCABAC* getCabacCoder() { return nullptr; }
  virtual const TDecBinCABAC* getCabacCoderConst() const { return nullptr; }
};
