#pragma once
// Tiny generated networks and images for the tests of the network adapter.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "CaffeNetWriter.h"
#include "TLibCommon/TComConvNet.h"
#include "common/TestSupport.h"

namespace vextest
{
// Model files of one test network in the test folder.
struct NetFiles
{
  std::string definition;
  std::string weights;
};

inline NetFiles writeTestNet(const vexmodel::NetDescription& net, const std::string& name)
{
  NetFiles files{ tempPath(name + ".prototxt"), tempPath(name + ".caffemodel") };
  vexmodel::writeNetFiles(net, files.definition, files.weights);
  return files;
}

// A network of a single layer named like its output blob.
inline vexmodel::NetDescription singleLayerNet(const vexmodel::NetLayer& layer, int channels = 1)
{
  vexmodel::NetDescription net;
  net.name = layer.name;
  net.inputShape = { 1, channels, 16, 16 };
  net.layers.push_back(layer);
  return net;
}

// 10-bit samples in a single-channel 16-bit image.
inline cv::Mat randomImage(int width, int height, std::mt19937& rng)
{
  cv::Mat img(height, width, CV_16UC1);
  std::uniform_int_distribution<int> sample(0, 1023);
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      img.at<uint16_t>(y, x) = uint16_t(sample(rng));
    }
  }
  return img;
}

// Loads the network for the framework with input and output size = the image size (the
// output size times outScale) and runs it once.
inline std::vector<float> runNet(const std::string& framework, const NetFiles& files, const std::string& blob,
                                 const cv::Mat& img, int outScaleNum = 1, int outScaleDen = 1)
{
  TComConvNet net;
  net.init(files.definition, files.weights, blob, framework, "CPU", 0, cv::Size(0, 0), cv::Size(0, 0));
  net.setInputSize(img.cols, img.rows);
  net.setOutputSize(img.cols * outScaleNum / outScaleDen, img.rows * outScaleNum / outScaleDen);
  net.run(img);
  return net.getOutput();
}
// Output (y, x) of the stand-in up-sampler in exact arithmetic: bilinear 2x interpolation
// with half-sample centres and repeated edges of the rows x cols input read through at(r, c).
template <typename At> double bilinear2x(At&& at, int rows, int cols, int y, int x)
{
  auto axis = [](int o, int size, int& near, int& far) {
    near = o / 2;
    far = std::min(std::max(o % 2 == 0 ? near - 1 : near + 1, 0), size - 1);
  };
  int y0, y1, x0, x1;
  axis(y, rows, y0, y1);
  axis(x, cols, x0, x1);
  return 0.75 * (0.75 * at(y0, x0) + 0.25 * at(y0, x1)) + 0.25 * (0.75 * at(y1, x0) + 0.25 * at(y1, x1));
}

// Runs the network through both back ends, the output named by blob for "Caffe" and by
// layer for "Opencv", expects the same floats and returns them.
inline std::vector<float> runOnBothBackEnds(const NetFiles& files, const std::string& caffeBlob,
                                            const std::string& opencvLayer, const cv::Mat& img, int outScaleNum = 1,
                                            int outScaleDen = 1)
{
  const std::vector<float> caffe = runNet("Caffe", files, caffeBlob, img);
  EXPECT_EQ(runNet("Opencv", files, opencvLayer, img, outScaleNum, outScaleDen), caffe);
  return caffe;
}
}  // namespace vextest
