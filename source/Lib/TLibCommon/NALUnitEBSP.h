#pragma once
// A finished NAL unit ready for the byte stream: header and escaped payload.

#include <sstream>

#include "NALUnit.h"
#include "OutputNALUnit.h"

class NALUnitEBSP : public NALUnit
{
public:
  // Copies the header fields and escapes the payload at once; the OutputNALUnit can be
  // discarded afterwards.
  explicit NALUnitEBSP(const OutputNALUnit& nalu);

  std::ostringstream m_nalUnitData;
};
