#pragma once
// The binary arithmetic coder of the slice data. The interval is a 9-bit range
// (256..510 between bins) over a low register that holds up to 23 - m_bitsLeft pending
// bits; bytes leave it once fewer than 12 free bit positions remain, a byte that a
// later carry may still change is held back together with any run of 0xFF behind it.
//
// A context-coded bin 1 takes the lower sub-interval (range minus the table's
// sub-range of the value 0), a bypass bin 1 the upper half.

#include "TEncBinCoder.h"

class TEncBinCABAC : public TEncBinIf
{
public:
  static const uint32_t BIN_STORE_CONTEXTS = 384;

  TEncBinCABAC();
  ~TEncBinCABAC() override;

  void attachBitstream(TComBitIf* pcTComBitIf) override { m_pcTComBitIf = pcTComBitIf; }
  void detachBitstream() override { m_pcTComBitIf = nullptr; }
  void startCoding() override;
  void finishCoding() override;
  void copyCoderState(const TEncBinIf* pcTEncBinIf) override;
  void flushAndRestart() override;
  void restart() override { startCoding(); }
  void alignForPcm() override;
  void writeRawPcmCode(uint32_t uiCode, uint32_t uiLength) override;
  void resetBitCounters() override;
  uint32_t getWrittenBitCount() const override;
  void codeContextBin(uint32_t uiBin, ContextModel& rcCtxModel) override;
  void codeBypassBin(uint32_t uiBin) override;
  void codeBypassBins(uint32_t uiBins, uint32_t uiNumBins) override;
  void codeTerminatingBin(uint32_t uiBin) override;
  void alignRange() override { m_uiRange = 256; }
  TEncBinCABAC* getCabacCoder() override { return this; }
  const TEncBinCABAC* getCabacCoderConst() const override { return this; }

  // Counting of coded bins: every bin adds 0 (default) or 1 to the bins coded.
  void setBinCountingEnabled(bool enabled) { m_uiBinCountIncrement = enabled ? 1 : 0; }
  uint32_t getNumBinsCoded() const { return m_uiBinsCoded; }
  void resetNumBinsCoded() { m_uiBinsCoded = 0; }
  // Accumulated bin cost of the counter, in 1/32768 bit.
  uint64_t getFracBits() const { return m_fracBits; }

  // Per-context bin store of the slice coder, read when it derives the stored context
  // states. No coding operation records bins into it, so it stays empty: allocation only
  // switches recording on and reserves nothing, every count is 0 and no row exists.
  void allocateBinStore() { m_bRecording = true; }
  void releaseBinStore() {}
  void setBinRecording(bool enabled) { m_bRecording = enabled; }
  bool getBinRecording() const { return m_bRecording; }
  const uint8_t* getBinStoreRow(uint32_t) const { return nullptr; }
  uint32_t getBinStoreCount(uint32_t) const { return 0; }

protected:
  // Writes the bytes that left the low register once fewer than 12 bits are free.
  void testAndWriteOut()
  {
    if (m_bitsLeft < 12)
    {
      writeOut();
    }
  }
  void writeOut();
  // Bypass bins at range 256: chunks of up to 8 raw bits.
  void codeAlignedBins(uint32_t uiBins, uint32_t uiNumBins);

  TComBitIf* m_pcTComBitIf;
  uint32_t m_uiLow;
  uint32_t m_uiRange;
  int32_t m_bufferedByte;
  int32_t m_numBufferedBytes;  // the held byte plus the 0xFF bytes waiting behind it
  int32_t m_bitsLeft;          // free bit positions in m_uiLow before a byte must leave
  uint32_t m_uiBinsCoded;
  uint32_t m_uiBinCountIncrement;
  uint64_t m_fracBits;         // 1/32768 bit
  bool m_bRecording;
};
