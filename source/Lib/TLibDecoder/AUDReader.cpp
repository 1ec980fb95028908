/*
 * Reads the picture type first, then the trailing bits behind it.
 */
#include "AUDReader.h"

void AUDReader::readAccessUnitDelimiter(TComInputBitstream* bs, uint32_t& picType)
{
  setBitstream(bs);
  readCode(3, picType);
  readRbspTrailingBits();
}
