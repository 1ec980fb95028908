/*
 * Holds the support code for coding luma at half resolution: choosing network files by QP,
 * splitting a plane into tiles and rebuilding full-size luma. The rebuild upsamples the whole
 * reduced plane with whichever methods the CTU modes ask for, then copies the matching result into
 * each reduced CTU. The network itself is reached through a callback, so this code handles only
 * tile positions and the conversion of its output to samples.
 */
#include "TComBarcNetworks.h"

#include <cmath>
#include <cstdlib>

#include "TComBlockUpsample.h"
#include "TComConvNet.h"
#include "TComPicYuv.h"

const char* const BARC_UPSAMPLER_DEFINITION = "./CaffeModel/net_edsr_baseline.prototxt";
// The two question marks are a placeholder that barcUpsamplerWeightsFile replaces with the QP
// class.
const char* const BARC_UPSAMPLER_WEIGHTS = "./CaffeModel/Barc_EDSR_Baseline_??_3.caffemodel";
const char* const BARC_UPSAMPLER_BLOB = "conv18";
const char* const BARC_DOWNSCALER_DEFINITION = "./CaffeModel/net_crcnn.prototxt";
const char* const BARC_DOWNSCALER_WEIGHTS = "./CaffeModel/test54_params_iter_80000.caffemodel";
const char* const BARC_DOWNSCALER_BLOB_OPENCV = "sum_ds_global";
const char* const BARC_DOWNSCALER_BLOB_CAFFE = "ds_conv10_global";

int barcQpClass(int qp)
{
  const int d42 = std::abs(qp - 42);
  const int d37 = std::abs(qp - 37);
  const int d32 = std::abs(qp - 32);
  const int d27 = std::abs(qp - 27);
  // Picks the nearest of the four classes: QPs up to 29 give 27, 30 to 34 give 32, 35 to 39 give
  // 37, and 40 or more give 42.
  if (d42 < std::min({ d37, d32, d27 }))
  {
    return 42;
  }
  if (d37 < std::min(d32, d27))
  {
    return 37;
  }
  return d32 < d27 ? 32 : 27;
}

std::string barcUpsamplerWeightsFile(int qpClass)
{
  std::string path = BARC_UPSAMPLER_WEIGHTS;
  path.replace(path.find('?'), 2, std::to_string(qpClass));
  return path;
}

std::string barcFramework(const std::string& spsFramework)
{
  // Mapped before the check, so the caller never receives "Tensorflow" back.
  if (spsFramework == "Tensorflow")
  {
    return "Caffe";
  }
  VEX_CHECK(TComConvNet::isKnownFramework(spsFramework),
            "Unknown network framework \"%s\" for block-adaptive resolution coding: the frameworks are \"Caffe\", "
            "\"Opencv\" and \"Tensorflow\"",
            spsFramework.c_str());
  return spsFramework;
}

std::vector<BarcTile> barcTiles(int width, int height, int tileSize, int minRemainder)
{
  const int cols = width / tileSize;
  const int rows = height / tileSize;
  const int right = width - tileSize * cols;
  const int bottom = height - tileSize * rows;
  std::vector<BarcTile> tiles;
  for (int i = 0; i < rows; i++)
  {
    for (int j = 0; j < cols; j++)
    {
      tiles.push_back({ tileSize * j, tileSize * i, tileSize, tileSize });
    }
  }
  // A remainder narrower than minRemainder is left uncovered. With width 100 and tiles of 32, 4
  // columns remain: a minimum of 1 adds a strip of that width, a minimum of 8 drops it.
  if (right >= minRemainder)
  {
    for (int i = 0; i < rows; i++)
    {
      tiles.push_back({ tileSize * cols, tileSize * i, right, tileSize });
    }
  }
  if (bottom >= minRemainder)
  {
    for (int j = 0; j < cols; j++)
    {
      tiles.push_back({ tileSize * j, tileSize * rows, tileSize, bottom });
    }
    // The corner tile needs both remainders to be large enough. It comes last, after the full
    // tiles, right strip and bottom strip.
    if (right >= minRemainder)
    {
      tiles.push_back({ tileSize * cols, tileSize * rows, right, bottom });
    }
  }
  return tiles;
}

Pel barcNetworkValueToLuma(double v)
{
  const int lo = g_ClipParam.min(COMPONENT_Y);
  const int hi = g_ClipParam.max(COMPONENT_Y);
  // Network output 1.0 corresponds to sample 1023, and 0.5 is added for rounding: 0.5 becomes 512.
  const double scaled = 1023.0 * v + 0.5;
  // Out-of-range and NaN outputs of a network clip instead of overflowing the conversion.
  if (!(scaled > double(lo)))
  {
    return Pel(lo);
  }
  if (scaled >= double(hi))
  {
    return Pel(hi);
  }
  return Pel(Clip3(lo, hi, int(scaled)));
}

void upsampleReducedLuma(const TComPicYuv& reduced, TComPicYuv& rec, int ctuSize,
                         const std::vector<BarcCtuUpsampling>& ctuModes, const BarcUpsampleTileFn& upsampleTile)
{
  const int width = rec.getWidth(COMPONENT_Y);
  const int height = rec.getHeight(COMPONENT_Y);
  const int ctusPerRow = (width + ctuSize - 1) / ctuSize;
  // Expects one mode per CTU in raster order, with partial CTUs at the right and bottom edges
  // counted.
  assert(ctuModes.size() == size_t(ctusPerRow) * size_t((height + ctuSize - 1) / ctuSize));
  const bool anyNetwork = std::find(ctuModes.begin(), ctuModes.end(), BARC_CTU_NETWORK) != ctuModes.end();
  const bool anyFixed = std::find(ctuModes.begin(), ctuModes.end(), BARC_CTU_FIXED_FILTER) != ctuModes.end();
  if ((!anyNetwork && !anyFixed) || width < 2 || height < 2)
  {
    return;
  }

  const Pel* half = reduced.getPlaneOrigin(COMPONENT_Y);
  const int halfStride = reduced.getStride(COMPONENT_Y);
  // Work pictures of the picture size, row stride = width.
  std::vector<double> networkOut(size_t(width) * height, 0.0);
  std::vector<Pel> fixedOut(size_t(width) * height, 0);
  if (anyNetwork)
  {
    // A minimum remainder of 1 keeps even the narrowest edge strip, so the tiles cover the whole
    // reduced plane.
    for (const BarcTile& t : barcTiles(width / 2, height / 2, BARC_UPSAMPLE_TILE, 1))
    {
      // A tile at (x, y) of the reduced plane is written at (2x, 2y) of the work picture, whose
      // row stride is width.
      upsampleTile(half + t.y * halfStride + t.x, networkOut.data() + size_t(2 * t.y) * width + 2 * t.x, halfStride,
                   width, t.width, t.height);
    }
  }
  if (anyFixed)
  {
    // Runs over the whole plane in one call, so CTU borders do not affect the fixed filter's
    // result.
    upsampleBlock2x(half, halfStride, fixedOut.data(), width, width / 2, height / 2, false, false, COMPONENT_Y);
  }

  Pel* out = rec.getPlaneOrigin(COMPONENT_Y);
  const int stride = rec.getStride(COMPONENT_Y);
  for (size_t ctu = 0; ctu < ctuModes.size(); ctu++)
  {
    // These CTUs keep the samples already in rec.
    if (ctuModes[ctu] == BARC_CTU_FULL_RESOLUTION)
    {
      continue;
    }
    // With 8 CTUs per row, CTU 9 is column 1 of row 1. The far edges are then cut to the picture.
    const int x0 = int(ctu % ctusPerRow) * ctuSize;
    const int y0 = int(ctu / ctusPerRow) * ctuSize;
    const int x1 = std::min(x0 + ctuSize, width);
    const int y1 = std::min(y0 + ctuSize, height);
    for (int y = y0; y < y1; y++)
    {
      for (int x = x0; x < x1; x++)
      {
        const size_t w = size_t(y) * width + x;
        out[y * stride + x] = ctuModes[ctu] == BARC_CTU_NETWORK ? barcNetworkValueToLuma(networkOut[w]) : fixedOut[w];
      }
    }
  }
}
