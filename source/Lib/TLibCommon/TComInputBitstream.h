#pragma once
// The decoder's bit source: the payload of one NAL unit after emulation-prevention
// removal, or one substream cut out of such a payload, read most significant bit
// first. It also keeps the positions of the removed emulation-prevention bytes,
// which turn entry-point offsets into substream sizes.
//
// Reads past the end of the data come from damaged or truncated bitstreams: they end
// the program with a message (they are checks of outside input, not invariants).

#include <cstdint>
#include <vector>

class TComInputBitstream
{
public:
  TComInputBitstream();
  TComInputBitstream(const TComInputBitstream& src);
  virtual ~TComInputBitstream() {}

  // Rewinds to the first bit; the data and the emulation-prevention positions stay.
  void resetToStart();

  // Reads 0..32 bits into ruiBits, the first bit most significant.
  void read(uint32_t uiNumberOfBits, uint32_t& ruiBits);
  uint32_t readBits(uint32_t uiNumberOfBits)
  {
    uint32_t bits;
    read(uiNumberOfBits, bits);
    return bits;
  }
  // The value the next bits would give, without moving. At the end of the data the
  // bits that are left stand left-aligned in the n-bit value. The bit-read count
  // keeps the bits of the peek.
  void peek(uint32_t uiNumberOfBits, uint32_t& ruiBits);
  uint32_t peekBits(uint32_t uiNumberOfBits)
  {
    uint32_t bits;
    peek(uiNumberOfBits, bits);
    return bits;
  }

  uint32_t getNumBitsLeft() const { return 8 * uint32_t(m_fifo.size() - m_fifo_idx) + m_heldBitCount; }
  int getNumBitsUntilByteAligned() const { return int(m_heldBitCount & 7); }
  uint32_t getBitsReadCount() const { return m_bitsReadCount; }
  std::vector<uint8_t>& getFifo() { return m_fifo; }
  const std::vector<uint8_t>& getFifo() const { return m_fifo; }
  // Index of the next byte to load: the byte position of the next unread bit when aligned.
  uint32_t getByteLocation() const { return m_fifo_idx; }

  // Reads single bits up to the byte boundary (unchecked); returns how many.
  uint32_t readZeroBitsToByteAlign();
  // The stop bit 1 and the zero bits to the byte boundary; returns the bits consumed.
  uint32_t readRbspTrailingBits();

  // A new reader, owned by the caller, holding the next uiNumBits bits of this one;
  // this one advances past them. From an aligned reader a request beyond the end is
  // padded with zero bytes.
  TComInputBitstream* extractSubstream(uint32_t uiNumBits);

  // Whole-byte access for the arithmetic decoder on an aligned reader; held bits and
  // the bit-read count are not touched.
  uint8_t readByte()
  {
    uint32_t byte;
    readByteTo(byte);
    return uint8_t(byte);
  }
  void readByteTo(uint32_t& ruiByte);
  void peekPreviousByte(uint32_t& ruiByte) const;

  void clearEmulationPreventionPositions() { m_emulationPreventionPositions.clear(); }
  void recordEmulationPreventionPosition(uint32_t position) { m_emulationPreventionPositions.push_back(position); }
  uint32_t getEmulationPreventionPositionCount() const { return uint32_t(m_emulationPreventionPositions.size()); }
  uint32_t getEmulationPreventionPosition(uint32_t i) const { return m_emulationPreventionPositions[i]; }
  const std::vector<uint32_t>& getEmulationPreventionPositions() const { return m_emulationPreventionPositions; }

private:
  std::vector<uint8_t> m_fifo;                          // the payload being read
  std::vector<uint32_t> m_emulationPreventionPositions; // byte indices in the escaped unit, ascending
  uint32_t m_fifo_idx;       // next byte to load
  uint32_t m_heldBitCount;   // unread bits of the last loaded byte, 0..7
  uint8_t m_heldBits;        // the last loaded byte; its low m_heldBitCount bits are unread
  uint32_t m_bitsReadCount;  // bits passed to read() since construction or resetToStart()
};
