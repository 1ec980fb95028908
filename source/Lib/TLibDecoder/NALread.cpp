/*
 * Turns the escaped bytes of a NAL unit into payload and header fields. readInputNalUnit works on
 * the byte vector inside the unit's own bitstream: it strips the escapes in place, rewinds and
 * then parses the header. The order matters because the bit reader must see the unescaped bytes.
 */
#include "NALread.h"

#include <cstdio>

#include "TLibCommon/CommonDef.h"

void stripEmulationPreventionBytes(std::vector<uint8_t>& bytes, TComInputBitstream& bitstream, bool isVcl)
{
  bitstream.clearEmulationPreventionPositions();
  const size_t size = bytes.size();
  size_t readIdx = 0;
  size_t writeIdx = 0;
  uint32_t zeroCount = 0;  // consecutive zero bytes written
  bool endsOnEscape = false;
  while (readIdx < size)
  {
    uint8_t b = bytes[readIdx];
    VEX_CHECK(zeroCount < 2 || b >= 0x03,
              "Bitstream error: two zero bytes followed by 0x%02x at byte %zu of a NAL unit "
              "(zeroCount < 2 || *it_read >= 0x03)",
              b, readIdx);
    // 00 00 03 01 becomes 00 00 01 with index 2 recorded. The byte after the 03 is written in the
    // same pass, so in 00 00 03 03 the second 03 is kept as data.
    if (zeroCount == 2 && b == 0x03)
    {
      bitstream.recordEmulationPreventionPosition(uint32_t(readIdx));
      readIdx++;
      zeroCount = 0;
      if (readIdx == size)
      {
        endsOnEscape = true;
        break;
      }
      b = bytes[readIdx];
      VEX_CHECK(b <= 0x03,
                "Bitstream error: byte 0x%02x after an emulation-prevention byte at byte %zu of a NAL unit "
                "(*it_read <= 0x03)",
                b, readIdx);
    }
    bytes[writeIdx++] = b;
    zeroCount = b == 0x00 ? zeroCount + 1 : 0;
    readIdx++;
  }
  // A unit may end in zeros when an escape follows them, as in 00 00 03.
  VEX_CHECK(endsOnEscape || zeroCount == 0, "Bitstream error: a NAL unit ends in a zero byte (zeroCount == 0)");

  if (isVcl)
  {
    // Trailing cabac_zero_words; the header byte at the start is never taken.
    size_t numZeros = 0;
    while (writeIdx > 1 && bytes[writeIdx - 1] == 0x00)
    {
      writeIdx--;
      numZeros++;
    }
    if (numZeros > 0)
    {
      // Each word is two zero bytes: an escaped tail of 00 00 03 00 00 03 leaves four zeros,
      // reported as 2.
      std::printf("\nDetected %d instances of cabac_zero_word\n", int(numZeros / 2));
    }
  }
  bytes.resize(writeIdx);
}

void parseNalUnitHeader(InputNALUnit& nalu)
{
  TComInputBitstream& bs = nalu.m_Bitstream;
  VEX_CHECK(bs.getNumBitsLeft() >= 16, "Bitstream error: a NAL unit of %u bytes is shorter than its two-byte header",
            bs.getNumBitsLeft() / 8);

  // The 16 bits split into 1 + 6 + 6 + 3: the bytes 40 01 give type 32, layer 0 and temporal id 0.
  const uint32_t forbidden_zero_bit = bs.readBits(1);
  VEX_CHECK(forbidden_zero_bit == 0, "Bitstream error: NAL unit header with forbidden_zero_bit set (forbidden_zero_bit == 0)");
  const uint32_t type = bs.readBits(6);
  nalu.m_nalUnitType = NalUnitType(type);
  nalu.m_nuhLayerId = bs.readBits(6);
  const uint32_t nuh_temporal_id_plus1 = bs.readBits(3);
  // A temporal id of -1 would later index the per-layer tables.
  VEX_CHECK(nuh_temporal_id_plus1 != 0,
            "Bitstream error: NAL unit of type %u with nuh_temporal_id_plus1 equal to 0 (nuh_temporal_id_plus1 > 0)",
            type);
  nalu.m_temporalId = int(nuh_temporal_id_plus1) - 1;

  // The temporal id rules below apply to layer 0 alone.
  if (nalu.m_nuhLayerId == 0)
  {
    if (nalu.m_temporalId == 0)
    {
      VEX_CHECK(type < NAL_UNIT_CODED_SLICE_TSA_N || type > NAL_UNIT_CODED_SLICE_STSA_R,
                "Bitstream error: a TSA or STSA NAL unit (type %u) with temporal id 0", type);
    }
    else
    {
      const bool needsTemporalIdZero = (type >= NAL_UNIT_CODED_SLICE_BLA_W_LP && type <= NAL_UNIT_CODED_SLICE_CRA) ||
                                       type == NAL_UNIT_VPS || type == NAL_UNIT_SPS || type == NAL_UNIT_EOS ||
                                       type == NAL_UNIT_EOB;
      VEX_CHECK(!needsTemporalIdZero, "Bitstream error: a NAL unit of type %u with temporal id %d instead of 0", type,
                nalu.m_temporalId);
    }
  }
}

void readInputNalUnit(InputNALUnit& nalu)
{
  TComInputBitstream& bs = nalu.m_Bitstream;
  std::vector<uint8_t>& bytes = bs.getFifo();
  // The top bit of the type is bit 6 of the first byte, clear for types below 32. It is read here
  // because stripping needs it before the header is parsed.
  const bool isVcl = !bytes.empty() && (bytes[0] & 0x40) == 0;
  stripEmulationPreventionBytes(bytes, bs, isVcl);
  bs.resetToStart();
  parseNalUnitHeader(nalu);
}
