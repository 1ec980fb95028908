/*
 * Serialises a NAL unit as a 16-bit header followed by its payload, escaped in one pass that
 * tracks the run of zero bytes.
 */
#include "NALwrite.h"

#include <cassert>
#include <vector>

void writeNalUnitHeader(std::ostream& out, const NALUnit& nalu)
{
  TComOutputBitstream header;
  header.write(0, 1);
  header.write(uint32_t(nalu.m_nalUnitType), 6);
  header.write(nalu.m_nuhLayerId, 6);
  header.write(uint32_t(nalu.m_temporalId + 1), 3);
  out.write(reinterpret_cast<const char*>(header.getFirstByte()), header.getByteCount());
}

void writeEscapedNalUnit(std::ostream& out, const OutputNALUnit& nalu)
{
  writeNalUnitHeader(out, nalu);

  const std::vector<uint8_t>& rbsp = nalu.m_Bitstream.getByteVector();
  assert(nalu.m_Bitstream.getNumBitsUntilByteAligned() == 0);
  std::vector<uint8_t> escaped;
  // Upper bound: at most one inserted byte per payload byte, plus the final one.
  escaped.reserve(2 * rbsp.size() + 1);
  uint32_t zeroCount = 0;
  for (uint8_t b : rbsp)
  {
    if (zeroCount == 2 && b <= 3)
    {
      escaped.push_back(0x03);
      // The inserted byte breaks the run: 00 00 00 00 becomes 00 00 03 00 00, and the ending below
      // adds 03.
      zeroCount = 0;
    }
    escaped.push_back(b);
    zeroCount = b == 0 ? zeroCount + 1 : 0;
  }
  // A zero byte may not end the unit: the reader would take it for trailing zeros.
  if (zeroCount > 0)
  {
    escaped.push_back(0x03);
  }
  out.write(reinterpret_cast<const char*>(escaped.data()), std::streamsize(escaped.size()));
}
