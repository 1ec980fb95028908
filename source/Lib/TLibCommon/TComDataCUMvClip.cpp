// Motion-vector clipping of a CU: every vector that reads a reference picture is first
// brought inside the area that the picture's margins cover.

#include "TComDataCU.h"
#include "TComPic.h"

void TComDataCU::clipMvToPicture(MotionVector& mv) const
{
  const TComSPS* sps = m_pcSlice->getSPS();
  const int ctuSize = int(sps->getCTUSize());
  const int x = int(m_uiCUPelX);
  const int y = int(m_uiCUPelY);
  const int scale = 1 << (2 + Orlan_AZ07_MV_ADD_PRECISION_BIT_FOR_STORE);  // 16 units a sample
  // The lower bound is applied first, then the upper one.
  const int minHor = (1 - ctuSize - x - 8) * scale;
  const int maxHor = (sps->getPicWidthInLumaSamples() - x + 7) * scale;
  const int minVer = (1 - ctuSize - y - 8) * scale;
  const int maxVer = (sps->getPicHeightInLumaSamples() - y + 7) * scale;
  mv.set(std::min(maxHor, std::max(minHor, mv.getHor())), std::min(maxVer, std::max(minVer, mv.getVer())));
}
