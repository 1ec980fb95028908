/*
 * Counts the 0xFF bytes while more than 8 bits remain, so that the last byte is left for the
 * trailing bits.
 */
#include "FDReader.h"

#include "TLibCommon/CommonDef.h"

void FDReader::readFillerData(TComInputBitstream* bs, uint32_t& fdSize)
{
  setBitstream(bs);
  fdSize = 0;
  while (m_pcBitstream->getNumBitsLeft() > 8)
  {
    uint32_t ffByte;
    readCode(8, ffByte);
    VEX_CHECK(ffByte == 0xff, "Bitstream error: filler data byte 0x%02x is not 0xff (ffByte==0xff)", ffByte);
    fdSize++;
  }
  readRbspTrailingBits();
}
