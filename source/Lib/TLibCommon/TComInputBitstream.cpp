/*
 * Serves bit reads from a byte vector by holding the last loaded byte and the count of its low
 * bits still unread, with m_fifo_idx just past that byte. Bit-level operations go through read(),
 * which keeps these three fields consistent. readByteTo() and peekPreviousByte() use m_fifo_idx
 * alone, so they match the bit position only when no bits are held. extractSubstream() uses both
 * ways: a bulk copy when aligned, bit reads otherwise.
 */
#include "TComInputBitstream.h"

#include <algorithm>
#include <cassert>

#include "CommonDef.h"

TComInputBitstream::TComInputBitstream() : m_fifo_idx(0), m_heldBitCount(0), m_heldBits(0), m_bitsReadCount(0) {}

TComInputBitstream::TComInputBitstream(const TComInputBitstream& src)
  : m_fifo(src.m_fifo)
  , m_emulationPreventionPositions(src.m_emulationPreventionPositions)
  , m_fifo_idx(src.m_fifo_idx)
  , m_heldBitCount(src.m_heldBitCount)
  , m_heldBits(src.m_heldBits)
  , m_bitsReadCount(src.m_bitsReadCount)
{
}

void TComInputBitstream::resetToStart()
{
  m_fifo_idx = 0;
  m_heldBitCount = 0;
  m_heldBits = 0;
  m_bitsReadCount = 0;
}

void TComInputBitstream::read(uint32_t uiNumberOfBits, uint32_t& ruiBits)
{
  assert(uiNumberOfBits <= 32);
  m_bitsReadCount += uiNumberOfBits;

  // A request of 0 bits ends here and gives 0, so bitsNeeded below is at least 1 and bitsNeeded -
  // 1 cannot wrap.
  if (uiNumberOfBits <= m_heldBitCount)
  {
    // Served from the held byte (n <= 7 here, so the mask shift is defined).
    ruiBits = uint32_t((m_heldBits >> (m_heldBitCount - uiNumberOfBits)) & ((1u << uiNumberOfBits) - 1));
    m_heldBitCount -= uiNumberOfBits;
    return;
  }

  // With 3 bits held, a read of 13 needs 10 more: 9 >> 3 = 1, so two bytes are loaded, and (8 - 2)
  // & 7 = 6 bits stay held.
  const uint32_t bitsNeeded = uiNumberOfBits - m_heldBitCount;
  const uint32_t num_bytes_to_load = (bitsNeeded - 1) >> 3;
  VEX_CHECK(m_fifo_idx + num_bytes_to_load < m_fifo.size(),
            "Bitstream error: reading %u bits with %u bits left in the NAL unit data "
            "(m_fifo_idx + num_bytes_to_load < m_fifo.size())",
            uiNumberOfBits, getNumBitsLeft());

  uint32_t word = 0;
  for (uint32_t i = 0; i <= num_bytes_to_load; i++)
  {
    word = (word << 8) | m_fifo[m_fifo_idx++];
  }
  const uint32_t nextHeldBitCount = (8 - (bitsNeeded & 7)) & 7;
  // Held bits that are still unread go on top; 64 bits because the shift can be 32.
  const uint64_t held = uint64_t(m_heldBits & ((1u << m_heldBitCount) - 1)) << bitsNeeded;
  ruiBits = uint32_t(held | (word >> nextHeldBitCount));
  m_heldBitCount = nextHeldBitCount;
  // The whole last byte is kept; the next read masks off its consumed high bits.
  m_heldBits = uint8_t(word);
}

void TComInputBitstream::peek(uint32_t uiNumberOfBits, uint32_t& ruiBits)
{
  const uint32_t savedIdx = m_fifo_idx;
  const uint32_t savedHeldBitCount = m_heldBitCount;
  const uint8_t savedHeldBits = m_heldBits;

  // With 5 bits left, a peek of 8 reads 5 and shifts them up by 3; with none left it reads 0 bits
  // and gives 0.
  const uint32_t numBits = std::min(uiNumberOfBits, getNumBitsLeft());
  uint32_t bits;
  read(numBits, bits);
  ruiBits = uint32_t(uint64_t(bits) << (uiNumberOfBits - numBits));

  m_fifo_idx = savedIdx;
  m_heldBitCount = savedHeldBitCount;
  m_heldBits = savedHeldBits;
}

uint32_t TComInputBitstream::readZeroBitsToByteAlign()
{
  uint32_t count = 0;
  while (getNumBitsLeft() > 0 && getNumBitsUntilByteAligned() != 0)
  {
    uint32_t bit;
    read(1, bit);
    count++;
  }
  return count;
}

uint32_t TComInputBitstream::readRbspTrailingBits()
{
  uint32_t code;
  read(1, code);
  VEX_CHECK(code == 1, "Bitstream error: the rbsp stop bit is 0 (code == 1)");
  const uint32_t numBits = uint32_t(getNumBitsUntilByteAligned());
  if (numBits != 0)
  {
    VEX_CHECK(numBits <= getNumBitsLeft(), "Bitstream error: truncated rbsp trailing bits (numBits <= getNumBitsLeft())");
    read(numBits, code);
    VEX_CHECK(code == 0, "Bitstream error: a non-zero rbsp alignment bit (code == 0)");
  }
  // An aligned byte 0x80 gives 7 + 1 = 8; a stop bit that is the last bit of its byte gives 1.
  return numBits + 1;
}

TComInputBitstream* TComInputBitstream::extractSubstream(uint32_t uiNumBits)
{
  TComInputBitstream* sub = new TComInputBitstream;
  std::vector<uint8_t>& buf = sub->m_fifo;
  buf.reserve((uiNumBits + 7) >> 3);
  const uint32_t numBytes = uiNumBits >> 3;

  if (m_heldBitCount == 0)
  {
    const uint32_t available = std::min<uint32_t>(numBytes, uint32_t(m_fifo.size() - m_fifo_idx));
    buf.insert(buf.end(), m_fifo.begin() + m_fifo_idx, m_fifo.begin() + m_fifo_idx + available);
    m_fifo_idx += available;
    buf.resize(numBytes, 0);
  }
  else
  {
    for (uint32_t i = 0; i < numBytes; i++)
    {
      buf.push_back(uint8_t(readBits(8)));
    }
  }

  // Twelve bits make one whole byte and 4 remaining bits, shifted up by 4 so that the new reader
  // meets them first. They come through the checked read, so zero padding covers whole bytes only.
  const uint32_t numRemaining = uiNumBits & 7;
  if (numRemaining != 0)
  {
    buf.push_back(uint8_t(readBits(numRemaining) << (8 - numRemaining)));
  }
  return sub;
}

void TComInputBitstream::readByteTo(uint32_t& ruiByte)
{
  VEX_CHECK(m_fifo_idx < m_fifo.size(), "Bitstream error: the arithmetic-coded data ends early (m_fifo_idx < m_fifo.size())");
  ruiByte = m_fifo[m_fifo_idx++];
}

void TComInputBitstream::peekPreviousByte(uint32_t& ruiByte) const
{
  assert(m_fifo_idx > 0);
  ruiByte = m_fifo[m_fifo_idx - 1];
}
