/*
 * Gives every block of each QP-adaptation layer an activity from the original luma samples, and
 * each layer an average. Blocks are visited in row-major order, the order in which the layer
 * stores them, so the layers must have been created for the same picture size.
 */
#include "TEncPreanalyzer.h"

#include <algorithm>
#include <limits>

void TEncPreanalyzer::analyse(TEncPic* pic) const
{
  const TComPicYuv* org = pic->getPicYuvOrg();
  const int width = org->getWidth(COMPONENT_Y);
  const int height = org->getHeight(COMPONENT_Y);
  const int stride = org->getStride(COMPONENT_Y);
  const Pel* plane = org->getPlaneOrigin(COMPONENT_Y);
  for (uint32_t d = 0; d < pic->getNumAqLayers(); d++)
  {
    TEncPicQPAdaptationLayer* layer = pic->getAqLayer(d);
    const int blockWidth = int(layer->getAQPartWidth());
    const int blockHeight = int(layer->getAQPartHeight());
    double sum = 0.0;
    uint32_t idx = 0;
    for (int y = 0; y < height; y += blockHeight)
    {
      // Blocks at the bottom and right edges are cut to the picture, so no sample outside it is
      // read.
      const int h = std::min(blockHeight, height - y);
      for (int x = 0; x < width; x += blockWidth, idx++)
      {
        const int w = std::min(blockWidth, width - x);
        // Quadrants 0..3: top-left, top-right, bottom-left, bottom-right.
        int64_t sums[4] = {};
        int64_t squares[4] = {};
        for (int j = 0; j < h; j++)
        {
          const Pel* row = plane + (y + j) * stride + x;
          const int vertical = j < h / 2 ? 0 : 2;
          for (int i = 0; i < w; i++)
          {
            const int q = vertical + (i < w / 2 ? 0 : 1);
            const int64_t s = row[i];
            sums[q] += s;
            squares[q] += s * s;
          }
        }
        const double count = double(w) * double(h);
        double minVariance = std::numeric_limits<double>::max();
        for (int q = 0; q < 4; q++)
        {
          const double mean = double(sums[q]) / count;
          minVariance = std::min(minVariance, double(squares[q]) / count - mean * mean);
        }
        // A block one sample wide has empty left quadrants, whose figure is 0, so its activity is
        // 1.
        const double activity = 1.0 + minVariance;
        layer->setActivity(idx, activity);
        sum += activity;
      }
    }
    // The divisor equals the number of blocks visited, because the grid counts are rounded up to
    // include cut blocks.
    layer->setAvgActivity(sum / (double(layer->getNumAQPartInWidth()) * layer->getNumAQPartInHeight()));
  }
}
