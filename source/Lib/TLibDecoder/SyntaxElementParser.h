#pragma once
// The base of every header parser: fixed-length codes, ue(v), se(v), flags and the rbsp
// trailing bits from the bitstream it points to (not owned). Reading is silent.
//
// Codes that cannot come from a conforming stream (past the end of the data, an
// Exp-Golomb code whose value does not fit 32 bits, a wrong stop or alignment bit) end
// the program with a message.

#include <cstdint>

#include "TLibCommon/TComInputBitstream.h"

class SyntaxElementParser
{
public:
  SyntaxElementParser() : m_pcBitstream(nullptr) {}
  virtual ~SyntaxElementParser() {}

  void setBitstream(TComInputBitstream* p) { m_pcBitstream = p; }

  // uiLength (1..32) bits.
  void readCode(uint32_t uiLength, uint32_t& ruiCode);
  void readUvlc(uint32_t& ruiVal);
  void readSvlc(int32_t& riVal);
  void readFlag(uint32_t& ruiCode);
  // rbsp_stop_one_bit and the zero bits to the byte boundary.
  void readRbspTrailingBits();

protected:
  TComInputBitstream* m_pcBitstream;
};
