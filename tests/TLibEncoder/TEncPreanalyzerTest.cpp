// Adaptive-QP pre-analysis: block activities of every layer at the picture edges, the
// layer averages, pictures without layers and 16-bit samples.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "TLibEncoder/TEncPreanalyzer.h"
#include "common/KernelHarness.h"

namespace
{
struct AqPicture
{
  TComSPS sps;
  TComPPS pps;
  TEncPic pic;

  AqPicture(int width, int height, int ctuSize, uint32_t layers, const std::function<int(int, int)>& sample)
  {
    sps.setPicWidthInLumaSamples(width);
    sps.setPicHeightInLumaSamples(height);
    sps.setCTUSize(uint32_t(ctuSize));
    sps.setMaxTotalCUDepth(2);
    pic.create(sps, pps, layers);
    TComPicYuv* org = pic.getPicYuvOrg();
    for (int y = 0; y < height; y++)
    {
      for (int x = 0; x < width; x++)
      {
        org->getPlaneOrigin(COMPONENT_Y)[y * org->getStride(COMPONENT_Y) + x] = Pel(sample(x, y));
      }
    }
  }
  ~AqPicture() { pic.destroy(); }
};

// The activity of a block by direct summation over each quadrant (N of the whole block).
double directActivity(const std::function<int(int, int)>& sample, int x0, int y0, int w, int h)
{
  double minVariance = std::numeric_limits<double>::max();
  const int xs[3] = { 0, w / 2, w };
  const int ys[3] = { 0, h / 2, h };
  for (int qy = 0; qy < 2; qy++)
  {
    for (int qx = 0; qx < 2; qx++)
    {
      double sum = 0.0;
      double sumSq = 0.0;
      for (int y = ys[qy]; y < ys[qy + 1]; y++)
      {
        for (int x = xs[qx]; x < xs[qx + 1]; x++)
        {
          const double s = sample(x0 + x, y0 + y);
          sum += s;
          sumSq += s * s;
        }
      }
      const double mean = sum / (w * h);
      minVariance = std::min(minVariance, sumSq / (w * h) - mean * mean);
    }
  }
  return 1.0 + minVariance;
}

TEST(TEncPreanalyzer, EdgeBlocksAtTheirRealSizeAndLayerAverages)
{
  vextest::KernelRng rng;
  std::vector<int> values(40 * 20);
  for (int& v : values)
  {
    v = rng.uniform(0, 1023);
  }
  const auto sample = [&](int x, int y) { return values[size_t(y * 40 + x)]; };
  // 40 x 20 luma with 16 x 16 CTUs: layer 0 has 3 x 2 blocks (the last column 8 wide,
  // the last row 4 high), layer 1 5 x 3 blocks of 8 (the last row 4 high).
  AqPicture p(40, 20, 16, 2, sample);
  TEncPreanalyzer().analyse(&p.pic);
  ASSERT_EQ(p.pic.getNumAqLayers(), 2u);
  for (uint32_t d = 0; d < 2; d++)
  {
    const TEncPicQPAdaptationLayer* layer = p.pic.getAqLayer(d);
    const int side = 16 >> d;
    ASSERT_EQ(layer->getNumAQPartInWidth(), d == 0 ? 3u : 5u);
    ASSERT_EQ(layer->getNumAQPartInHeight(), d == 0 ? 2u : 3u);
    double sum = 0.0;
    for (uint32_t by = 0; by < layer->getNumAQPartInHeight(); by++)
    {
      for (uint32_t bx = 0; bx < layer->getNumAQPartInWidth(); bx++)
      {
        const int x = int(bx) * side;
        const int y = int(by) * side;
        const double expected = directActivity(sample, x, y, std::min(side, 40 - x), std::min(side, 20 - y));
        const double got = layer->getActivity(by * layer->getNumAQPartInWidth() + bx);
        EXPECT_NEAR(got, expected, 1e-9 * expected) << "layer " << d << " block " << bx << "," << by;
        sum += got;
      }
    }
    EXPECT_NEAR(layer->getAvgActivity(), sum / (layer->getNumAQPartInWidth() * layer->getNumAQPartInHeight()), 1e-9);
  }
}

TEST(TEncPreanalyzer, FlatAndOneSampleWideBlocks)
{
  // A flat block of value v: each quadrant's mean is v / 4 of the whole block's count,
  // so its variance is 3 v^2 / 16; only v = 0 gives 1.0.
  for (int v : { 0, 4, 100 })
  {
    AqPicture p(16, 16, 16, 1, [&](int, int) { return v; });
    TEncPreanalyzer().analyse(&p.pic);
    EXPECT_DOUBLE_EQ(p.pic.getAqLayer(0)->getActivity(0), 1.0 + 3.0 * v * v / 16.0) << "value " << v;
  }
  // 17 wide: the last block is one sample wide, its left quadrants are empty, so its
  // smallest variance is 0 whatever its samples.
  AqPicture p(17, 16, 16, 1, [](int x, int y) { return (x * 37 + y * 91) % 200; });
  TEncPreanalyzer().analyse(&p.pic);
  EXPECT_DOUBLE_EQ(p.pic.getAqLayer(0)->getActivity(1), 1.0);
}

TEST(TEncPreanalyzer, SixteenBitSamplesAndNoLayers)
{
  // 4096 samples of 32767 in one quadrant pass 2^32 in their sum of squares.
  AqPicture p(128, 128, 128, 1, [](int, int) { return 32767; });
  TEncPreanalyzer().analyse(&p.pic);
  const double mean = 32767.0 / 4;
  const double expected = 1.0 + 32767.0 * 32767.0 / 4 - mean * mean;
  EXPECT_NEAR(p.pic.getAqLayer(0)->getActivity(0), expected, 1e-6 * expected);

  AqPicture none(16, 16, 16, 0, [](int, int) { return 5; });
  TEncPreanalyzer().analyse(&none.pic);
  EXPECT_EQ(none.pic.getNumAqLayers(), 0u);
}
}  // namespace
