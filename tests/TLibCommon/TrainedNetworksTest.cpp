// The trained networks that the build installs into CaffeModel/: each one, run through both
// back ends on the fixed check patch of its check file, must give the outputs that PyTorch
// gave for the same patch when the network was exported (tools/train/train.py export),
// within float rounding, and both back ends the same floats. This catches a wrong weight
// layout, a lost input scaling or output offset, and a stale installed copy.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "TLibCommon/TComBarcNetworks.h"
#include "TLibCommon/TComCNNLoopFilter.h"

namespace
{
struct TrainedNet
{
  std::string label;
  std::string definition;  // file name in the installed model folder
  std::string weights;
  std::string caffeBlob;
  std::string opencvLayer;
  std::string check;  // file name in the check folder
  int outScaleNum;
  int outScaleDen;
};

void PrintTo(const TrainedNet& net, std::ostream* os) { *os << net.label; }

std::vector<TrainedNet> trainedNets()
{
  std::vector<TrainedNet> nets;
  for (int qp : CNN_LF_QP_CLASSES)
  {
    const std::string q = std::to_string(qp);
    nets.push_back({ "LoopFilterQP" + q, "deploy.prototxt", "QP" + q + ".caffemodel", "res", "res",
                     "loop_filter_QP" + q + ".txt", 1, 1 });
  }
  for (int qp : { 27, 32, 37, 42 })
  {
    const std::string q = std::to_string(qp);
    nets.push_back({ "UpsamplerQP" + q, "net_edsr_baseline.prototxt", "Barc_EDSR_Baseline_" + q + "_3.caffemodel",
                     BARC_UPSAMPLER_BLOB, BARC_UPSAMPLER_BLOB, "upsampler_QP" + q + ".txt", 2, 1 });
  }
  nets.push_back({ "Downscaler", "net_crcnn.prototxt", "test54_params_iter_80000.caffemodel",
                   BARC_DOWNSCALER_BLOB_CAFFE, BARC_DOWNSCALER_BLOB_OPENCV, "downscaler.txt", 1, 2 });
  return nets;
}

// A check file: "<in width> <in height> <out width> <out height>", the input samples, the
// expected output floats, one line each.
struct CheckData
{
  int inWidth = 0;
  int inHeight = 0;
  int outWidth = 0;
  int outHeight = 0;
  std::vector<int> input;
  std::vector<float> expected;
};

bool readCheck(const std::string& path, CheckData& data)
{
  std::ifstream in(path);
  std::string header, inputLine, outputLine;
  if (!std::getline(in, header) || !std::getline(in, inputLine) || !std::getline(in, outputLine))
  {
    return false;
  }
  std::istringstream(header) >> data.inWidth >> data.inHeight >> data.outWidth >> data.outHeight;
  std::istringstream inputs(inputLine);
  for (int v; inputs >> v;)
  {
    data.input.push_back(v);
  }
  std::istringstream outputs(outputLine);
  for (float v; outputs >> v;)
  {
    data.expected.push_back(v);
  }
  return data.input.size() == size_t(data.inWidth) * data.inHeight &&
         data.expected.size() == size_t(data.outWidth) * data.outHeight;
}

class TrainedNetworks : public ::testing::TestWithParam<TrainedNet>
{
};

TEST_P(TrainedNetworks, BothBackEndsGivePyTorchsOutputOnTheCheckPatch)
{
  const TrainedNet& net = GetParam();
  CheckData check;
  ASSERT_TRUE(readCheck(std::string(VEX_MODEL_CHECK_DIR "/") + net.check, check)) << net.check;
  cv::Mat img(check.inHeight, check.inWidth, CV_16UC1);
  for (int y = 0; y < check.inHeight; y++)
  {
    for (int x = 0; x < check.inWidth; x++)
    {
      img.at<uint16_t>(y, x) = uint16_t(check.input[size_t(y) * check.inWidth + x]);
    }
  }
  const vextest::NetFiles files{ std::string(VEX_INSTALLED_MODEL_DIR "/") + net.definition,
                                 std::string(VEX_INSTALLED_MODEL_DIR "/") + net.weights };
  const std::vector<float> out =
    vextest::runOnBothBackEnds(files, net.caffeBlob, net.opencvLayer, img, net.outScaleNum, net.outScaleDen);
  ASSERT_EQ(out.size(), check.expected.size());
  // Float rounding of other summation orders: far below a tenth of a 10-bit sample.
  const float tolerance = 1e-5f;
  float worst = 0.0f;
  size_t worstAt = 0;
  for (size_t i = 0; i < out.size(); i++)
  {
    const float d = std::fabs(out[i] - check.expected[i]);
    if (!(d <= worst))
    {
      worst = d;
      worstAt = i;
    }
  }
  EXPECT_LE(worst, tolerance) << "at value " << worstAt << ": " << out[worstAt] << " against "
                              << check.expected[worstAt];
}

INSTANTIATE_TEST_SUITE_P(Installed, TrainedNetworks, ::testing::ValuesIn(trainedNets()),
                         [](const ::testing::TestParamInfo<TrainedNet>& info) { return info.param.label; });
}  // namespace
