/*
 * Loads a Caffe network from disk through OpenCV's dnn module and moves image data into it and
 * results out of it. The definition is parsed and the weights format checked before OpenCV gets
 * either. For input, wrapBlobChannels creates plane headers over a blob, convertIntoChannels fills
 * the blob through them, and forwardToLayer then runs the network on it. File errors and OpenCV
 * exceptions from loading or running end the program with a message naming the file.
 */
#include "TComNetFiles.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "CommonDef.h"

namespace
{
const char HDF5_SIGNATURE[8] = { '\x89', 'H', 'D', 'F', '\r', '\n', '\x1a', '\n' };
// The superblock of an HDF5 file follows a user block of 0, 512, 1024, 2048, ... bytes.
const size_t HDF5_FIRST_USER_BLOCK = 512;
}  // namespace

// The argument what only words the messages. Binary mode keeps the bytes unchanged, which the
// weights need.
std::string readModelFile(const std::string& path, const char* what)
{
  std::ifstream in(path, std::ios::binary);
  VEX_CHECK(in.is_open(), "Cannot open the %s file \"%s\"", what, path.c_str());
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  VEX_CHECK(!in.bad(), "Cannot read the %s file \"%s\"", what, path.c_str());
  VEX_CHECK(!bytes.empty(), "The %s file \"%s\" is empty", what, path.c_str());
  return bytes;
}

bool isHdf5File(const std::string& bytes)
{
  // Tries offsets 0, 512, 1024, 2048 and so on, as long as a whole signature still fits.
  for (size_t offset = 0; offset + sizeof(HDF5_SIGNATURE) <= bytes.size();
       offset = offset == 0 ? HDF5_FIRST_USER_BLOCK : 2 * offset)
  {
    if (std::memcmp(bytes.data() + offset, HDF5_SIGNATURE, sizeof(HDF5_SIGNATURE)) == 0)
    {
      return true;
    }
  }
  return false;
}

cv::dnn::Net loadCaffeNet(const std::string& definitionFile, const std::string& weightsFile,
                          TComNetDefinition& definition)
{
  const std::string text = readModelFile(definitionFile, "network definition");
  definition.parse(text, definitionFile);
  const std::string weights = readModelFile(weightsFile, "network weights");
  VEX_CHECK(!isHdf5File(weights),
            "The network weights file \"%s\" is in HDF5 form, which is not supported: give the weights as a binary "
            "caffemodel file",
            weightsFile.c_str());
  try
  {
    // Built from the bytes already in memory, so OpenCV reads exactly the text that
    // definition.parse accepted.
    cv::dnn::Net net = cv::dnn::readNetFromCaffe(text.data(), text.size(), weights.data(), weights.size());
    net.setPreferableBackend(cv::dnn::DNN_BACKEND_DEFAULT);
    net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    return net;
  }
  catch (const cv::Exception& e)
  {
    vexFatal("Cannot load the network \"%s\" with the weights \"%s\": %s", definitionFile.c_str(),
             weightsFile.c_str(), e.what());
  }
}

std::vector<cv::Mat> wrapBlobChannels(cv::Mat& blob)
{
  assert(blob.dims == 4 && blob.size[0] == 1 && blob.type() == CV_32F && blob.isContinuous());
  const int height = blob.size[2];
  const int width = blob.size[3];
  std::vector<cv::Mat> channels;
  float* data = blob.ptr<float>();
  for (int c = 0; c < blob.size[1]; c++)
  {
    // This constructor copies nothing: each Mat is a header over one plane of the blob, so writing
    // to it changes the blob, and the blob's memory must outlive the headers.
    channels.emplace_back(height, width, CV_32FC1, data);
    data += size_t(width) * height;
  }
  return channels;
}

void convertIntoChannels(const cv::Mat& img, std::vector<cv::Mat>& channels)
{
  assert(int(channels.size()) == img.channels());
  cv::Mat scaled;
  // Scales so that a sample of 1023 becomes 1.0.
  img.convertTo(scaled, CV_MAKETYPE(CV_32F, img.channels()), 1.0 / 1023.0);
  // split reuses planes that already have the right size and type, so the samples land in the
  // wrapped blob; for an image of another size it would allocate new planes and leave the blob
  // untouched.
  cv::split(scaled, channels);
}

std::vector<float> forwardToLayer(cv::dnn::Net& net, const cv::Mat& blob, const std::string& inputName,
                                  const std::string& layerName, const std::string& definitionFile)
{
  try
  {
    net.setInput(blob, inputName);
    const cv::Mat out = net.forward(layerName);
    // The copy below walks a single pointer, so an output with gaps between rows is first cloned
    // into one block.
    const cv::Mat flat = out.isContinuous() ? out : out.clone();
    assert(flat.depth() == CV_32F);
    const float* data = flat.ptr<float>();
    // total() counts elements, not channels, hence the product. The returned vector is independent
    // of the network's buffers.
    return std::vector<float>(data, data + flat.total() * flat.channels());
  }
  catch (const cv::Exception& e)
  {
    vexFatal("Cannot run the network \"%s\" to the layer \"%s\": %s", definitionFile.c_str(), layerName.c_str(),
             e.what());
  }
}
