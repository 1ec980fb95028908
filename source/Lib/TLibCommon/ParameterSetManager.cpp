/*
 * Activates a parameter set chain by following ids from PPS to SPS to VPS. Outside IRAP pictures
 * the chain must lead to the SPS and VPS that are already active; an IRAP picture may switch them.
 */
#include "ParameterSetManager.h"

#include <cstdio>

bool ParameterSetManager::activatePPS(int ppsId, bool isIRAP)
{
  // A failure also drops the previous activation, so later non-IRAP calls cannot match the old
  // ids.
  auto fail = [this](const char* message) {
    std::printf("%s", message);
    m_activeVPSId = -1;
    m_activeSPSId = -1;
    return false;
  };
  const TComPPS* pps = m_ppsMap.getPS(ppsId);
  if (pps == nullptr)
  {
    return fail("Warning: tried to activate non-existing PPS.");
  }
  const int spsId = pps->getSPSId();
  if (!isIRAP && spsId != m_activeSPSId)
  {
    return fail("Warning: tried to activate PPS referring to a inactive SPS at non-IDR.");
  }
  const TComSPS* sps = m_spsMap.getPS(spsId);
  if (sps == nullptr)
  {
    return fail("Warning: tried to activate a PPS that refers to a non-existing SPS.");
  }
  const int vpsId = sps->getVPSId();
  if (!isIRAP && vpsId != m_activeVPSId)
  {
    return fail("Warning: tried to activate PPS referring to a inactive VPS at non-IDR.");
  }
  if (m_vpsMap.getPS(vpsId) == nullptr)
  {
    return fail("Warning: tried to activate PPS that refers to a non-existing VPS.");
  }
  // Stored only once all three sets are found.
  m_activeVPSId = vpsId;
  m_activeSPSId = spsId;
  return true;
}
