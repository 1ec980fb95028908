#pragma once
// Parser of access unit delimiter NAL units.

#include "SyntaxElementParser.h"

class AUDReader : public SyntaxElementParser
{
public:
  // Reads the 3-bit picture type and the trailing bits.
  void readAccessUnitDelimiter(TComInputBitstream* bs, uint32_t& picType);
};
