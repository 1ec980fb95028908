#pragma once
// A picture of the encoder with the QP-adaptation layers of the adaptive-QP pre-analysis:
// per CU-QP-delta depth, a grid of blocks with a spatial activity each.

#include <cstdint>
#include <vector>

#include "TLibCommon/TComPic.h"

class TEncPicQPAdaptationLayer
{
public:
  TEncPicQPAdaptationLayer() {}
  virtual ~TEncPicQPAdaptationLayer() {}

  // Blocks of blockWidth x blockHeight luma samples over a picWidth x picHeight picture;
  // the last column and row may be cut by the picture edge.
  void create(int picWidth, int picHeight, uint32_t blockWidth, uint32_t blockHeight);

  uint32_t getAQPartWidth() const { return m_aqPartWidth; }
  uint32_t getAQPartHeight() const { return m_aqPartHeight; }
  uint32_t getNumAQPartInWidth() const { return m_numAQPartInWidth; }
  uint32_t getNumAQPartInHeight() const { return m_numAQPartInHeight; }
  // Activity of a block (row-major).
  double getActivity(uint32_t idx) const { return m_activities.at(idx); }
  void setActivity(uint32_t idx, double activity) { m_activities.at(idx) = activity; }
  double getAvgActivity() const { return m_avgActivity; }
  void setAvgActivity(double activity) { m_avgActivity = activity; }

private:
  uint32_t m_aqPartWidth = 0;
  uint32_t m_aqPartHeight = 0;
  uint32_t m_numAQPartInWidth = 0;
  uint32_t m_numAQPartInHeight = 0;
  std::vector<double> m_activities;
  double m_avgActivity = 0.0;
};

class TEncPic : public TComPic
{
public:
  TEncPic() {}
  ~TEncPic() override { m_aqLayers.clear(); }

  // Layer i has square blocks of the SPS CTU size >> i; the two networks of block-adaptive
  // resolution are kept as TComPic::create keeps them (null: a picture without networks).
  void create(const TComSPS& sps, const TComPPS& pps, uint32_t numAqLayers, TComConvNet* upsamplingNet = nullptr,
              TComConvNet* downscalingNet = nullptr);
  void destroy() override;

  uint32_t getNumAqLayers() const { return uint32_t(m_aqLayers.size()); }
  TEncPicQPAdaptationLayer* getAqLayer(uint32_t depth) { return &m_aqLayers.at(depth); }
  const TEncPicQPAdaptationLayer* getAqLayer(uint32_t depth) const { return &m_aqLayers.at(depth); }

private:
  std::vector<TEncPicQPAdaptationLayer> m_aqLayers;
};
