#pragma once
// Parser of filler data NAL units.

#include "SyntaxElementParser.h"

class FDReader : public SyntaxElementParser
{
public:
  // Counts the 0xFF filler bytes in front of the byte that holds the trailing bits.
  void readFillerData(TComInputBitstream* bs, uint32_t& fdSize);
};
