/*
 * Feeds one image to a network and keeps a single named blob of the result as floats. Loading
 * fills the net, its definition and the input channel count together, and the forward pass reads
 * all three along with the blob name and the input size. A load and a positive size must therefore
 * come before the first run. Each run builds its own input blob and replaces the previous output.
 */
#include "TComCaffe.h"

#include <glog/logging.h>
#include <opencv2/imgproc.hpp>

#include "CommonDef.h"
#include "TComNetFiles.h"

extern "C" void openblas_set_num_threads(int numThreads);
// Stops the worker pool; the library starts it again when a call needs it (its fork handler).
extern "C" int blas_thread_shutdown_(void);

namespace
{
const int BLAS_THREADS = 8;

// The logging library logs errors and fatal messages only; the BLAS library uses at most
// 8 threads. Once per process.
void initLibrariesOnce()
{
  static bool done = false;
  if (done)
  {
    return;
  }
  done = true;
  // Initialising glog twice is a fatal error, so a host program that has already done it keeps its
  // set-up; the log level and thread count below apply either way.
  if (!google::IsGoogleLoggingInitialized())
  {
    google::InitGoogleLogging("XXX");
  }
  FLAGS_minloglevel = google::GLOG_ERROR;
  openblas_set_num_threads(BLAS_THREADS);
}

// The channel conversion for an image of imgChannels channels fed to a network input of
// netChannels, or -1 when the image is taken as it is.
int channelConversion(int imgChannels, int netChannels)
{
  if (imgChannels == 3 && netChannels == 1)
  {
    return cv::COLOR_BGR2GRAY;
  }
  if (imgChannels == 4 && netChannels == 1)
  {
    return cv::COLOR_BGRA2GRAY;
  }
  if (imgChannels == 4 && netChannels == 3)
  {
    return cv::COLOR_BGRA2BGR;
  }
  if (imgChannels == 1 && netChannels == 3)
  {
    return cv::COLOR_GRAY2BGR;
  }
  // Equal counts end here, but so do pairs without a conversion, such as 2 channels to 3; the
  // channel check in forward stops those.
  return -1;
}
}  // namespace

void stopIdleBlasThreads() { blas_thread_shutdown_(); }

// Zero marks the input size as not set, which forward refuses.
TComCaffe::TComCaffe() : m_inputWidth(0), m_inputHeight(0), m_numChannel(0) {}

void TComCaffe::selectMode(const std::string& mode)
{
  if (mode == "GPU")
  {
    static bool warned = false;
    if (!warned)
    {
      warned = true;
      std::fprintf(stderr, "Warning: working mode \"GPU\" is not available in this build; the networks run on the "
                           "CPU.\n");
    }
  }
}

void TComCaffe::init(const std::string& definitionFile, const std::string& weightsFile, const std::string& blobName,
                     const std::string& mode, int deviceId, cv::Size inputSize)
{
  initLibrariesOnce();
  (void)deviceId;  // one CPU device only
  // The name is not looked up here, so an unknown blob shows only at the first forward.
  m_blobName = blobName;
  loadNet(definitionFile, weightsFile, mode);
  m_inputWidth = inputSize.width;
  m_inputHeight = inputSize.height;
}

void TComCaffe::loadNet(const std::string& definitionFile, const std::string& weightsFile, const std::string& mode)
{
  selectMode(mode);
  m_net = std::make_shared<cv::dnn::Net>(loadCaffeNet(definitionFile, weightsFile, m_definition));
  // Read after loadCaffeNet, which fills m_definition.
  m_numChannel = m_definition.getInputChannels();
  VEX_CHECK(m_numChannel == 3 || m_numChannel == 1,
            "Check failed: m_numChannel == 3 || m_numChannel == 1 Input layer should have 1 or 3 channels. (network "
            "\"%s\")",
            definitionFile.c_str());
}

void TComCaffe::setInputSize(int width, int height)
{
  m_inputWidth = width;
  m_inputHeight = height;
}

void TComCaffe::forward(const cv::Mat& img)
{
  VEX_CHECK(!img.empty(), "Check failed: !img.empty() Unable to reconstruct image ");
  assert(m_net != nullptr);
  const std::string& definitionFile = m_definition.getFileName();
  VEX_CHECK(m_inputWidth > 0 && m_inputHeight > 0, "The input size of the network \"%s\" is not set",
            definitionFile.c_str());

  // Caffe's blob names: the output is the blob as its last writer leaves it.
  const TComNetDefinition::Layer* writer = m_definition.findLastWriter(m_blobName);
  // No layer writes the blob but it is a network input: the result is then the prepared image
  // itself and the network is not run.
  const bool outputIsInput = writer == nullptr && m_definition.isInputBlob(m_blobName);
  VEX_CHECK(writer != nullptr || outputIsInput, "Unknown blob name: %s (network \"%s\")", m_blobName.c_str(),
            definitionFile.c_str());

  // Height comes before width: a 416 x 240 input with 1 channel gives {1, 1, 240, 416}.
  const int shape[4] = { 1, m_numChannel, m_inputHeight, m_inputWidth };
  cv::Mat inputBlob(4, shape, CV_32F);
  std::vector<cv::Mat> inputChannels = wrapBlobChannels(inputBlob);

  try
  {
    // Shares the caller's pixels; a conversion changes the channel count, so cvtColor allocates a
    // new buffer and img stays untouched.
    cv::Mat sample = img;
    const int conversion = channelConversion(img.channels(), m_numChannel);
    if (conversion >= 0)
    {
      cv::cvtColor(img, sample, conversion);
    }
    VEX_CHECK(sample.channels() == m_numChannel,
              "An image of %d channels cannot feed the network \"%s\", whose input has %d channels", img.channels(),
              definitionFile.c_str(), m_numChannel);
    if (sample.cols != m_inputWidth || sample.rows != m_inputHeight)
    {
      cv::Mat resized;
      cv::resize(sample, resized, cv::Size(m_inputWidth, m_inputHeight), 0, 0, cv::INTER_LINEAR);
      sample = resized;
    }
    convertIntoChannels(sample, inputChannels);
  }
  catch (const cv::Exception& e)
  {
    vexFatal("Cannot prepare the input of the network \"%s\": %s", definitionFile.c_str(), e.what());
  }
  // The channel Mats must still point into inputBlob; had the conversion reallocated them, the
  // samples would sit elsewhere and the blob would hold uninitialised memory.
  VEX_CHECK(reinterpret_cast<float*>(inputChannels.at(0).data) == inputBlob.ptr<float>(),
            "Check failed: reinterpret_cast<Float*>(input_channels->at(0).data) == "
            "m_net->input_blobs()[0]->cpu_data() Input channels are not wrapping the input layer of the network.");

  if (outputIsInput)
  {
    const float* data = inputBlob.ptr<float>();
    m_output.assign(data, data + inputBlob.total());
    return;
  }
  // Asked for by layer name, since in-place layers share one blob name and only the last holds its
  // final values.
  m_output = forwardToLayer(*m_net, inputBlob, m_definition.getInputs()[0].name, writer->name, definitionFile);
}
