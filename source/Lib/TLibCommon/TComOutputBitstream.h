#pragma once
// A bit writer that collects bits, most significant first, into a growable byte
// vector: the payload container of every NAL unit the encoder builds.

#include <vector>

#include "TComBitIf.h"

class TComOutputBitstream : public TComBitIf
{
public:
  TComOutputBitstream();
  ~TComOutputBitstream() override;

  void padWithOnes() override;
  void padWithZeros() override;
  void write(uint32_t uiBits, uint32_t uiNumberOfBits) override;
  // An output bitstream cannot be reset through the sink interface (use reset()).
  void resetCount() override;
  uint32_t getWrittenBitCount() const override { return 8 * uint32_t(m_fifo.size()) + m_num_held_bits; }
  int getNumBitsUntilByteAligned() const override { return int((0u - m_num_held_bits) & 7); }

  std::vector<uint8_t>& getByteVector() { return m_fifo; }
  const std::vector<uint8_t>& getByteVector() const { return m_fifo; }
  // The partial byte, left-aligned (its first written bit in bit 7).
  uint8_t getPendingBits() const { return m_held_bits; }
  uint8_t* getFirstByte() { return m_fifo.data(); }
  const uint8_t* getFirstByte() const { return m_fifo.data(); }
  uint32_t getByteCount() const { return uint32_t(m_fifo.size()); }

  // Empties the writer: no bytes, no held bits.
  void reset();
  // Appends every bit written to `other`, partial byte included.
  void appendBitstream(const TComOutputBitstream* other);
  // The rbsp stop bit followed by zero bits to the byte boundary.
  void writeOneThenAlign();
  // Number of emulation-prevention bytes the NAL unit writer will insert into the
  // completed bytes.
  uint32_t countEmulationPatterns() const;

private:
  std::vector<uint8_t> m_fifo;  // completed bytes in output order
  uint32_t m_num_held_bits;     // 0..7 bits of the partial byte
  uint8_t m_held_bits;          // the partial byte, left-aligned
};
