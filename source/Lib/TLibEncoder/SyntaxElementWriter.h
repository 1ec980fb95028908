#pragma once
// The primitives of every header written outside CABAC (parameter sets, slice headers,
// SEI payloads): fixed-length codes, ue(v), se(v), flags and the rbsp trailing bits,
// over the current bit sink, which may be a real bitstream or a counter.

#include <cstdint>

#include "TLibCommon/TComBitIf.h"

class SyntaxElementWriter
{
public:
  SyntaxElementWriter() : m_pcBitIf(nullptr) {}
  virtual ~SyntaxElementWriter() {}

  void setBitstream(TComBitIf* p) { m_pcBitIf = p; }
  TComBitIf* getBitstream() const { return m_pcBitIf; }

  // The low uiLength (1..32) bits of uiCode, most significant first.
  void writeFixedLengthCode(uint32_t uiCode, uint32_t uiLength);
  // ue(v) of any value but 0xFFFFFFFF.
  void writeUnsignedExpGolomb(uint32_t uiCode);
  void writeSignedExpGolomb(int32_t iCode);
  void writeOneBit(uint32_t uiCode) { m_pcBitIf->write(uiCode, 1); }
  // One 1 bit, then 0 bits to the byte boundary.
  void writeStopBitAndAlign();

protected:
  TComBitIf* m_pcBitIf;
};
