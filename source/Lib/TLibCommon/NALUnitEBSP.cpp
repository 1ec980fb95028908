/*
 * Construction copies the header fields, then writes header and escaped payload into
 * m_nalUnitData.
 */
#include "NALUnitEBSP.h"

#include "NALwrite.h"

NALUnitEBSP::NALUnitEBSP(const OutputNALUnit& nalu) : NALUnit(nalu)
{
  writeEscapedNalUnit(m_nalUnitData, nalu);
}
