/*
 * Runs a Caffe network on one image through OpenCV's dnn module and keeps the values of one named
 * layer as floats. init has to come before forward, which checks the image against the stored
 * input size and the result against the stored output size. Both sizes can be changed between runs
 * without loading the network again, while the channel count is taken from each image.
 */
#include "TComOpencv.h"

#include "CommonDef.h"
#include "TComNetFiles.h"

TComOpencv::TComOpencv()
  : m_inputWidth(0), m_inputHeight(0), m_outputWidth(0), m_outputHeight(0), m_numChannel(0)
{
}

void TComOpencv::init(const std::string& definitionFile, const std::string& weightsFile, const std::string& blobName,
                      cv::Size inputSize, cv::Size outputSize)
{
  m_net = loadCaffeNet(definitionFile, weightsFile, m_definition);
  m_blobName = blobName;
  setInputSize(inputSize.width, inputSize.height);
  setOutputSize(outputSize.width, outputSize.height);
}

void TComOpencv::setInputSize(int width, int height)
{
  m_inputWidth = width;
  m_inputHeight = height;
}

void TComOpencv::setOutputSize(int width, int height)
{
  m_outputWidth = width;
  m_outputHeight = height;
}

void TComOpencv::forward(const cv::Mat& img)
{
  VEX_CHECK(!img.empty(), "Check failed: !img.empty() Unable to reconstruct image ");
  const std::string& definitionFile = m_definition.getFileName();
  m_numChannel = img.channels();
  VEX_CHECK(img.cols == m_inputWidth && img.rows == m_inputHeight,
            "An image of %dx%d samples does not match the input size %dx%d of the network \"%s\"", img.cols, img.rows,
            m_inputWidth, m_inputHeight, definitionFile.c_str());
  VEX_CHECK(m_definition.findLayer(m_blobName) != nullptr, "Unknown blob name: %s (network \"%s\")",
            m_blobName.c_str(), definitionFile.c_str());

  // Batch, channels, rows, columns: height comes before width here, unlike in cv::Size.
  const int shape[4] = { 1, m_numChannel, m_inputHeight, m_inputWidth };
  cv::Mat inputBlob(4, shape, CV_32F);
  // The conversion writes through these per-channel views, and the blob itself goes to the
  // network, so they must share its memory.
  std::vector<cv::Mat> inputChannels = wrapBlobChannels(inputBlob);
  try
  {
    convertIntoChannels(img, inputChannels);
  }
  catch (const cv::Exception& e)
  {
    vexFatal("Cannot prepare the input of the network \"%s\": %s", definitionFile.c_str(), e.what());
  }

  m_output = forwardToLayer(m_net, inputBlob, "", m_blobName, definitionFile);
  // Multiplied as size_t so that large sizes do not overflow int. A 64x48 output with 3 channels
  // needs 9216 values; a size left at zero fails the check below.
  const size_t expected = size_t(m_outputWidth) * size_t(m_outputHeight) * size_t(m_numChannel);
  VEX_CHECK(expected > 0 && m_output.size() == expected,
            "The network \"%s\" gives %zu output values, not the %zu of the output size %dx%d with %d channel(s)",
            definitionFile.c_str(), m_output.size(), expected, m_outputWidth, m_outputHeight, m_numChannel);
}
