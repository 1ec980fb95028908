#pragma once
// The arithmetic decoding engine, the exact inverse of the encoder's TEncBinCABAC: a
// 9-bit range and an offset register that carries the 9 offset bits followed by 7 bits
// of look-ahead. Bytes are loaded whole, so the reader stays byte aligned while CABAC
// data is decoded.

#include "TDecBinCoder.h"

class TDecBinCABAC : public TDecBinIf
{
public:
  TDecBinCABAC();
  ~TDecBinCABAC() override {}

  void attachBitstream(TComInputBitstream* pcTComBitstream) override { m_pcTComBitstream = pcTComBitstream; }
  void detachBitstream() override { m_pcTComBitstream = nullptr; }
  void startDecoding() override;
  void finishDecoding() override;
  void decodeContextBin(uint32_t& ruiBin, ContextModel& rcCtxModel) override;
  void decodeBypassBin(uint32_t& ruiBin) override;
  void decodeBypassBins(uint32_t& ruiBins, int uiNumBins) override;
  void alignRange() override { m_uiRange = 256; }
  void decodeTerminatingBin(uint32_t& ruiBin) override;
  void readRawPcmCode(uint32_t uiLength, uint32_t& ruiCode) override;
  void copyCoderState(const TDecBinIf* pcTDecBinIf) override;
  TDecBinCABAC* getCabacCoder() override { return this; }
  const TDecBinCABAC* getCabacCoderConst() const override { return this; }

private:
  // Bypass bins at range 256: the top bits of the offset are the stream bits.
  void decodeAlignedBypassBins(uint32_t& ruiBins, int uiNumBins);

  TComInputBitstream* m_pcTComBitstream;
  uint32_t m_uiRange;    // 256..510 between operations
  uint32_t m_uiValue;    // below m_uiRange << 7 between operations
  int32_t m_bitsNeeded;  // -8..-1; a byte is loaded when it reaches 0
};
