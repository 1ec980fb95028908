/*
 * Sizes the grids of activity values, one layer per depth, and ties their lifetime to the
 * picture's create and destroy.
 */
#include "TEncPic.h"

void TEncPicQPAdaptationLayer::create(int picWidth, int picHeight, uint32_t blockWidth, uint32_t blockHeight)
{
  m_aqPartWidth = blockWidth;
  m_aqPartHeight = blockHeight;
  // Rounded up so that a cut block counts: a width of 1000 in blocks of 64 gives 1063 / 64 = 16
  // columns.
  m_numAQPartInWidth = (uint32_t(picWidth) + blockWidth - 1) / blockWidth;
  m_numAQPartInHeight = (uint32_t(picHeight) + blockHeight - 1) / blockHeight;
  m_activities.assign(size_t(m_numAQPartInWidth) * m_numAQPartInHeight, 0.0);
  m_avgActivity = 0.0;
}

void TEncPic::create(const TComSPS& sps, const TComPPS& pps, uint32_t numAqLayers, TComConvNet* upsamplingNet,
                     TComConvNet* downscalingNet)
{
  TComPic::create(sps, pps, upsamplingNet, downscalingNet);
  m_aqLayers.assign(numAqLayers, TEncPicQPAdaptationLayer());
  const uint32_t ctuSize = sps.getCTUSize();
  for (uint32_t i = 0; i < numAqLayers; i++)
  {
    // numAqLayers must be small enough that side stays above 0, as the layer divides by it.
    const uint32_t side = ctuSize >> i;
    m_aqLayers[i].create(int(sps.getPicWidthInLumaSamples()), int(sps.getPicHeightInLumaSamples()), side, side);
  }
}

void TEncPic::destroy()
{
  m_aqLayers.clear();
  TComPic::destroy();
}
