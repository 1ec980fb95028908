#include "TDecTop.h"

#include <cstdio>

// The parameter-set, slice-header and SEI parsers are not part of the decoder library
// yet: until they are, units that need them are refused.

bool TDecTop::parseVps(InputNALUnit& nalu, TComVPS&)
{
  refuse(nalu, "parameter-set parsing is not available yet");
  return false;
}

bool TDecTop::parseSps(InputNALUnit& nalu, TComSPS&)
{
  refuse(nalu, "parameter-set parsing is not available yet");
  return false;
}

bool TDecTop::parsePps(InputNALUnit& nalu, TComPPS&)
{
  refuse(nalu, "parameter-set parsing is not available yet");
  return false;
}

bool TDecTop::parseSliceHeader(InputNALUnit& nalu, TComSlice&, TComStats*)
{
  refuse(nalu, "slice-header parsing is not available yet");
  return false;
}

bool TDecTop::parseSeiMessages(InputNALUnit& nalu, SEIMessages&, const TComSPS*)
{
  refuse(nalu, "SEI parsing is not available yet");
  return false;
}

bool TDecTop::activatePps(int ppsId, bool)
{
  const TComPPS* pps = m_parameterSets.getPPS(ppsId);
  if (pps == nullptr || m_parameterSets.getSPS(pps->getSPSId()) == nullptr)
  {
    m_activeSpsId = -1;
    return false;
  }
  m_activeSpsId = pps->getSPSId();
  return true;
}

const TComSPS* TDecTop::getActiveSps()
{
  return m_activeSpsId >= 0 ? m_parameterSets.getSPS(m_activeSpsId) : nullptr;
}

void TDecTop::checkCraReferences(TComSlice& slice)
{
  if (TComSlice::isCodedIRAP(slice.getNalUnitType()))
  {
    m_lastIrapPoc = slice.getPOC();
    m_lastIrapNalType = slice.getNalUnitType();
  }
}
