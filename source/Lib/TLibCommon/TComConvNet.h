#pragma once
// One trained convolutional network behind a back-end name: "Caffe" (TComCaffe) or
// "Opencv" (TComOpencv), compared exactly. The codec hands it images of 16-bit samples
// (10-bit video: samples / 1023 in [0, 1]) and reads back the named output as floats.

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "TComCaffe.h"
#include "TComOpencv.h"

class TComConvNet
{
public:
  // Loads the network for the framework. mode "GPU" asks for the GPU (not available: a
  // warning, then the CPU); device id only matters there. Sizes are {width, height};
  // outputSize is used by "Opencv" only. Any other framework name is a fatal error.
  void init(const std::string& definitionFile, const std::string& weightsFile, const std::string& blobName,
            const std::string& framework, const std::string& mode, int deviceId, cv::Size inputSize,
            cv::Size outputSize);
  // "Caffe" only: replaces the network by one read from the files; nothing with "Opencv".
  void loadNet(const std::string& definitionFile, const std::string& weightsFile, const std::string& mode);
  void setInputSize(int width, int height);
  // "Opencv" only; nothing with "Caffe".
  void setOutputSize(int width, int height);
  // Runs the active back end on (a header copy of) the image and keeps its output.
  void run(const cv::Mat& img);

  std::vector<float> getOutput() const { return m_output; }
  std::string getFramework() const { return m_framework; }
  // True when the last init was given these arguments (the sizes aside), so that a
  // caller can keep a loaded network instead of reading its files again.
  bool isInitialisedWith(const std::string& definitionFile, const std::string& weightsFile,
                         const std::string& blobName, const std::string& framework, const std::string& mode,
                         int deviceId) const;

  static bool isCaffe(const std::string& framework) { return framework == "Caffe"; }
  static bool isOpencv(const std::string& framework) { return framework == "Opencv"; }
  // The names the programs accept for the option "DLframework": "Caffe", "Opencv" and
  // "Tensorflow" (which runs the block-adaptive resolution networks through Caffe and
  // no loop-filter network).
  static bool isKnownFramework(const std::string& framework)
  {
    return isCaffe(framework) || isOpencv(framework) || framework == "Tensorflow";
  }

private:
  TComCaffe m_caffe;
  TComOpencv m_opencv;
  std::vector<float> m_output;
  std::string m_framework;
  // The files and settings of the last init.
  std::string m_definitionFile;
  std::string m_weightsFile;
  std::string m_blobName;
  std::string m_mode;
  int m_deviceId = -1;
};
