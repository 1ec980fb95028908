// Motion-vector clipping of a CU: every vector that reads a reference picture is first
// brought inside the area that the picture's margins cover.

#include "TComDataCU.h"
#include "TComPic.h"

TComDataCU::MvClipBounds TComDataCU::getMvClipBounds(int picWidth, int picHeight, int ctuSize, int x, int y)
{
  const int scale = 1 << (2 + Orlan_AZ07_MV_ADD_PRECISION_BIT_FOR_STORE);  // 16 units a sample
  return { (1 - ctuSize - x - 8) * scale, (picWidth - x + 7) * scale, (1 - ctuSize - y - 8) * scale,
           (picHeight - y + 7) * scale };
}

void TComDataCU::clipMvToPicture(MotionVector& mv) const
{
  const TComSPS* sps = m_pcSlice->getSPS();
  // The lower bound is applied first, then the upper one.
  const MvClipBounds bounds = getMvClipBounds(sps->getPicWidthInLumaSamples(), sps->getPicHeightInLumaSamples(),
                                              int(sps->getCTUSize()), int(m_uiCUPelX), int(m_uiCUPelY));
  mv.set(bounds.clipHor(mv.getHor()), bounds.clipVer(mv.getVer()));
}
