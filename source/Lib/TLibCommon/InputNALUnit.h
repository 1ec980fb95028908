#pragma once
// A NAL unit read from the byte stream: first its escaped bytes (header included), after
// emulation-prevention removal its payload, with the header fields parsed.

#include "NALUnit.h"
#include "TComInputBitstream.h"

class InputNALUnit : public NALUnit
{
public:
  InputNALUnit() {}
  InputNALUnit(const InputNALUnit& src) = default;

  TComInputBitstream m_Bitstream;
};
