#pragma once
// A picture of the encoder with the QP-adaptation layers of the adaptive-QP pre-analysis.
// This holds the creation the encoder top drives; the layers join it with their own work.

#include <cstdint>

#include "TLibCommon/TComPic.h"

class TEncPic : public TComPic
{
public:
  TEncPic() {}
  ~TEncPic() override {}

  // A picture without networks and with numAqLayers QP-adaptation layers.
  void create(const TComSPS& sps, const TComPPS& pps, uint32_t numAqLayers)
  {
    TComPic::create(sps, pps, nullptr, nullptr);
    m_numAqLayers = numAqLayers;
  }
  uint32_t getNumAqLayers() const { return m_numAqLayers; }

private:
  uint32_t m_numAqLayers = 0;
};
