#include "TDecTop.h"

#include <cstdio>

// The parse operations of the decoder top over the header parser and the SEI reader.
// Each parser reads from the unit's bitstream, which stands after the NAL unit header.

bool TDecTop::acceptHeaderParse(InputNALUnit& nalu)
{
  if (m_cavlcDecoder.hasError())
  {
    refuse(nalu, "%s", m_cavlcDecoder.getLastError().c_str());
    return false;
  }
  return true;
}

bool TDecTop::parseVps(InputNALUnit& nalu, TComVPS& vps)
{
  m_cavlcDecoder.setInputBitstream(&nalu.m_Bitstream);
  m_cavlcDecoder.parseVpsSyntax(&vps);
  return acceptHeaderParse(nalu);
}

bool TDecTop::parseSps(InputNALUnit& nalu, TComSPS& sps)
{
  m_cavlcDecoder.setInputBitstream(&nalu.m_Bitstream);
  m_cavlcDecoder.parseSpsSyntax(&sps);
  return acceptHeaderParse(nalu);
}

bool TDecTop::parsePps(InputNALUnit& nalu, TComPPS& pps)
{
  m_cavlcDecoder.setInputBitstream(&nalu.m_Bitstream);
  m_cavlcDecoder.parsePpsSyntax(&pps);
  return acceptHeaderParse(nalu);
}

bool TDecTop::parseSliceHeader(InputNALUnit& nalu, TComSlice& slice, TComStats* stats)
{
  m_cavlcDecoder.setInputBitstream(&nalu.m_Bitstream);
  m_cavlcDecoder.parseSliceHeaderSyntax(&slice, &m_parameterSets, m_lastTid0Poc);
  if (!acceptHeaderParse(nalu))
  {
    return false;
  }
  m_cavlcDecoder.parseStoredContextTable(&slice, stats);
  return acceptHeaderParse(nalu);
}

bool TDecTop::parseSeiMessages(InputNALUnit& nalu, SEIMessages& messages, const TComSPS* sps)
{
  // A message the reader cannot hold is skipped by the reader with its warning; a unit
  // whose bits run out or break the syntax is refused, keeping the messages read before.
  try
  {
    m_seiReader.parseSeiMessages(&nalu.m_Bitstream, messages, nalu.m_nalUnitType, sps, m_seiTextStream);
  }
  catch (const VexFatalError& error)
  {
    refuse(nalu, "%s", error.what());
    return false;
  }
  return true;
}

bool TDecTop::activatePps(int ppsId, bool isIrap)
{
  return m_parameterSets.activatePPS(ppsId, isIrap);
}

const TComSPS* TDecTop::getActiveSps()
{
  return m_parameterSets.getActiveSPS();
}

void TDecTop::checkCraReferences(TComSlice& slice)
{
  // A reference that breaks the rule is reported by the check; the slice is still
  // decoded with the references it has.
  slice.checkCraReferences(slice.getRPS(), m_lastIrapPoc, m_lastIrapNalType, m_pictureList);
}
