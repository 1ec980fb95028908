#pragma once
// The motion-search pattern: the block of the original luma picture that the encoder's
// motion search is matching (its region of interest). The distortion set-ups of
// TComRdCost read the block from here.

#include "CommonDef.h"

class TComPattern
{
public:
  // stride in samples, not bytes
  void setROIY(const Pel* roiOrigin, int width, int height, int stride)
  {
    m_piROIY = roiOrigin;
    m_iROIWidth = width;
    m_iROIHeight = height;
    m_iPatternStride = stride;
  }

  const Pel* getROIY() const { return m_piROIY; }
  int getROIYWidth() const { return m_iROIWidth; }
  int getROIYHeight() const { return m_iROIHeight; }
  int getPatternLStride() const { return m_iPatternStride; }

private:
  const Pel* m_piROIY = nullptr;
  int m_iROIWidth = 0;
  int m_iROIHeight = 0;
  int m_iPatternStride = 0;
};
