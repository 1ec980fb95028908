#pragma once
// A NAL unit being written: its header fields and the bitstream that receives its RBSP.

#include "NALUnit.h"
#include "TComOutputBitstream.h"

class OutputNALUnit : public NALUnit
{
public:
  OutputNALUnit(NalUnitType nalUnitType, int temporalId = 0, uint32_t nuhLayerId = 0)
    : NALUnit(nalUnitType, temporalId, nuhLayerId)
  {
  }

  TComOutputBitstream m_Bitstream;
};
