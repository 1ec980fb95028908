#pragma once
// Helpers of the bitstream tests.

#include <string>

#include "TLibCommon/TComOutputBitstream.h"

namespace vextest
{
// Every bit written so far, partial byte included, as a string of '0' and '1'.
inline std::string bitString(const TComOutputBitstream& bs)
{
  std::string bits;
  for (uint8_t b : bs.getByteVector())
  {
    for (int i = 7; i >= 0; i--)
    {
      bits += char('0' + ((b >> i) & 1));
    }
  }
  for (uint32_t i = 0; i < (bs.getWrittenBitCount() & 7); i++)
  {
    bits += char('0' + ((bs.getPendingBits() >> (7 - i)) & 1));
  }
  return bits;
}
}  // namespace vextest
