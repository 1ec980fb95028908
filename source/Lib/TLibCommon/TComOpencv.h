#pragma once
// The "Opencv" back end of the network adapter: the dnn module of OpenCV on the CPU. The
// output is named by layer (OpenCV's addressing), and read back reshaped to the set
// output size.

#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "TComNetDefinition.h"

class TComOpencv
{
public:
  TComOpencv();

  // Sizes are {width, height}.
  void init(const std::string& definitionFile, const std::string& weightsFile, const std::string& blobName,
            cv::Size inputSize, cv::Size outputSize);
  void setInputSize(int width, int height);
  void setOutputSize(int width, int height);
  // Runs the network on the image, which must have the set input size (rows read with the
  // image's own stride; samples scaled by 1/1023); the output must hold one plane of the
  // output size per image channel.
  void forward(const cv::Mat& img);
  const std::vector<float>& getOutput() const { return m_output; }

private:
  cv::dnn::Net m_net;
  TComNetDefinition m_definition;
  int m_inputWidth;
  int m_inputHeight;
  int m_outputWidth;
  int m_outputHeight;
  int m_numChannel;
  std::string m_blobName;
  std::vector<float> m_output;
};
