#include "TComBarcNetworks.h"

#include <cmath>
#include <cstdlib>

#include "TComConvNet.h"

const char* const BARC_UPSAMPLER_DEFINITION = "./CaffeModel/net_edsr_baseline.prototxt";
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
  if (spsFramework == "Tensorflow")
  {
    return "Caffe";
  }
  VEX_CHECK(TComConvNet::isCaffe(spsFramework) || TComConvNet::isOpencv(spsFramework),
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
