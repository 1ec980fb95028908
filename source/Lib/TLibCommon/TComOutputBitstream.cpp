#include "TComOutputBitstream.h"

#include <cassert>
#include <cstddef>

TComOutputBitstream::TComOutputBitstream() : m_num_held_bits(0), m_held_bits(0) {}

TComOutputBitstream::~TComOutputBitstream() {}

void TComOutputBitstream::padWithOnes()
{
  const uint32_t numBits = uint32_t(getNumBitsUntilByteAligned());
  write((1u << numBits) - 1, numBits);
}

void TComOutputBitstream::padWithZeros()
{
  if (m_num_held_bits != 0)
  {
    m_fifo.push_back(m_held_bits);
    m_held_bits = 0;
    m_num_held_bits = 0;
  }
}

void TComOutputBitstream::write(uint32_t uiBits, uint32_t uiNumberOfBits)
{
  assert(uiNumberOfBits <= 32);
  // All-ones as unsigned: shifting a negative int left is undefined.
  assert(uiNumberOfBits == 32 || (uiBits & (~0u << uiNumberOfBits)) == 0);

  const uint32_t numTotalBits = uiNumberOfBits + m_num_held_bits;
  const uint32_t nextNumHeldBits = numTotalBits & 7;
  // Built in 32 bits and truncated: the bits that stay held, left-aligned.
  const uint8_t nextHeldBits = uint8_t(uiBits << (8 - nextNumHeldBits));

  if (numTotalBits < 8)
  {
    m_held_bits |= nextHeldBits;
    m_num_held_bits = nextNumHeldBits;
    return;
  }

  // The word to emit: the held bits on top of the new bits that complete bytes. It is
  // built in 64 bits because a 32-bit write onto an aligned writer shifts the held
  // byte by 32.
  const uint32_t topWord = (uiNumberOfBits - nextNumHeldBits) & ~7u;
  const uint64_t writeBits = (uint64_t(m_held_bits) << topWord) | (uint64_t(uiBits) >> nextNumHeldBits);
  switch (numTotalBits >> 3)
  {
  case 4: m_fifo.push_back(uint8_t(writeBits >> 24)); [[fallthrough]];
  case 3: m_fifo.push_back(uint8_t(writeBits >> 16)); [[fallthrough]];
  case 2: m_fifo.push_back(uint8_t(writeBits >> 8)); [[fallthrough]];
  case 1: m_fifo.push_back(uint8_t(writeBits)); break;
  default: assert(0);
  }
  m_held_bits = nextHeldBits;
  m_num_held_bits = nextNumHeldBits;
}

void TComOutputBitstream::resetCount()
{
  assert(0);
}

void TComOutputBitstream::reset()
{
  m_fifo.clear();
  m_held_bits = 0;
  m_num_held_bits = 0;
}

void TComOutputBitstream::appendBitstream(const TComOutputBitstream* other)
{
  const uint32_t numBits = other->getWrittenBitCount();
  for (uint8_t byte : other->m_fifo)
  {
    write(byte, 8);
  }
  const uint32_t numHeld = numBits & 7;
  if (numHeld != 0)
  {
    write(uint32_t(other->m_held_bits) >> (8 - numHeld), numHeld);
  }
}

void TComOutputBitstream::writeOneThenAlign()
{
  write(1, 1);
  padWithZeros();
}

uint32_t TComOutputBitstream::countEmulationPatterns() const
{
  // A pair of zero bytes followed by a byte of at most 3 needs one escape byte; the
  // search resumes at the byte after the pair in either case. A pair ending at the
  // last byte is not counted.
  uint32_t count = 0;
  const size_t size = m_fifo.size();
  size_t i = 0;
  while (i + 2 < size)
  {
    if (m_fifo[i] == 0 && m_fifo[i + 1] == 0)
    {
      if (m_fifo[i + 2] <= 3)
      {
        count++;
      }
      i += 2;
    }
    else
    {
      i++;
    }
  }
  return count;
}
