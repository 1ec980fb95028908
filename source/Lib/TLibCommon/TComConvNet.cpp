/*
 * Hands every request to one of two back ends, picked by the framework name that init stores, and
 * keeps the last result as a plain float vector. init has to come first, since run stops with a
 * fatal check while the stored name is empty. The files and settings are recorded after loading,
 * so that a caller can ask whether the network it wants is already in place.
 */
#include "TComConvNet.h"

#include "CommonDef.h"

void TComConvNet::init(const std::string& definitionFile, const std::string& weightsFile, const std::string& blobName,
                       const std::string& framework, const std::string& mode, int deviceId, cv::Size inputSize,
                       cv::Size outputSize)
{
  VEX_CHECK(isCaffe(framework) || isOpencv(framework),
            "Unknown network framework \"%s\": the frameworks are \"Caffe\" and \"Opencv\"", framework.c_str());
  // Stored only once the check has passed, so outside init the name is either empty or one of the
  // two accepted ones.
  m_framework = framework;
  if (isOpencv(framework))
  {
    m_opencv.init(definitionFile, weightsFile, blobName, inputSize, outputSize);
  }
  else
  {
    m_caffe.init(definitionFile, weightsFile, blobName, mode, deviceId, inputSize);
  }
  m_definitionFile = definitionFile;
  m_weightsFile = weightsFile;
  m_blobName = blobName;
  m_mode = mode;
  m_deviceId = deviceId;
}

// The empty-name test keeps the answer false before the first init, even for a caller that passes
// an empty framework name.
bool TComConvNet::isInitialisedWith(const std::string& definitionFile, const std::string& weightsFile,
                                    const std::string& blobName, const std::string& framework,
                                    const std::string& mode, int deviceId) const
{
  return !m_framework.empty() && m_framework == framework && m_definitionFile == definitionFile &&
         m_weightsFile == weightsFile && m_blobName == blobName && m_mode == mode && m_deviceId == deviceId;
}

void TComConvNet::loadNet(const std::string& definitionFile, const std::string& weightsFile, const std::string& mode)
{
  if (isCaffe(m_framework))
  {
    m_caffe.loadNet(definitionFile, weightsFile, mode);
    // Recorded so that isInitialisedWith answers for the network now loaded; blob name and device
    // id stay as init set them.
    m_definitionFile = definitionFile;
    m_weightsFile = weightsFile;
    m_mode = mode;
  }
}

void TComConvNet::setInputSize(int width, int height)
{
  if (isOpencv(m_framework))
  {
    m_opencv.setInputSize(width, height);
  }
  else
  {
    m_caffe.setInputSize(width, height);
  }
}

void TComConvNet::setOutputSize(int width, int height)
{
  if (isOpencv(m_framework))
  {
    m_opencv.setOutputSize(width, height);
  }
}

void TComConvNet::run(const cv::Mat& img)
{
  VEX_CHECK(isCaffe(m_framework) || isOpencv(m_framework), "The network is run before it is initialised");
  // Copying a cv::Mat copies the header and shares the samples, so no image data is duplicated.
  const cv::Mat header = img;
  if (isOpencv(m_framework))
  {
    m_opencv.forward(header);
    m_output = m_opencv.getOutput();
  }
  else
  {
    m_caffe.forward(header);
    m_output = m_caffe.getOutput();
  }
}
