#pragma once
// The "Caffe" back end of the network adapter. No Caffe library is linked: this back end
// keeps Caffe's observable behaviour (blobs addressed by name, the input channel check,
// channel conversion and bilinear resizing of the image to the set input size, samples
// scaled by 1/1023, one-time logging and BLAS set-up, its fatal check texts) and runs the
// network on the dnn module of OpenCV. Always on the CPU; the working mode "GPU" is
// accepted with a warning.

#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "TComNetDefinition.h"

class TComCaffe
{
public:
  TComCaffe();

  // Loads the network and its weights; inputSize is {width, height}. The first input blob
  // must have 1 or 3 channels.
  void init(const std::string& definitionFile, const std::string& weightsFile, const std::string& blobName,
            const std::string& mode, int deviceId, cv::Size inputSize);
  // Replaces the network (and its input channel count) by a new one read from the files.
  void loadNet(const std::string& definitionFile, const std::string& weightsFile, const std::string& mode);
  void setInputSize(int width, int height);
  // Runs the network on the image (1, 3 or 4 channels of any sample type; samples scaled by
  // 1/1023) and keeps the output blob as flat floats in blob order.
  void forward(const cv::Mat& img);
  const std::vector<float>& getOutput() const { return m_output; }
  int getNumChannel() const { return m_numChannel; }

private:
  void selectMode(const std::string& mode);

  std::shared_ptr<cv::dnn::Net> m_net;
  TComNetDefinition m_definition;
  int m_inputWidth;
  int m_inputHeight;
  int m_numChannel;
  std::string m_blobName;
  std::vector<float> m_output;
};

// The BLAS library starts a worker thread per processor when the program loads it, and
// each spins in sched_yield for about a tenth of a second before it sleeps, on every core.
// A program that runs no network at start-up stops them here; the library starts its
// workers again at its first call that needs them.
void stopIdleBlasThreads();
