#pragma once
// The bit sink through which every syntax writer emits bits. The same writer code
// either produces real bits (TComOutputBitstream) or only counts them
// (TComBitCounter).

#include <cstdint>

class TComBitIf
{
public:
  // Writes one-bits up to the next byte boundary.
  virtual void padWithOnes() {}
  // Completes the partial byte with zero bits.
  virtual void padWithZeros() {}
  // Writes the low uiNumberOfBits bits of uiBits (at most 32), most significant first.
  virtual void write(uint32_t uiBits, uint32_t uiNumberOfBits) = 0;
  virtual void resetCount() = 0;
  virtual uint32_t getWrittenBitCount() const = 0;
  // 0 when byte aligned, else the number of bits to the next byte boundary.
  virtual int getNumBitsUntilByteAligned() const = 0;
  virtual ~TComBitIf() {}
};
