#pragma once
// A small description of a Caffe network, and the two files that carry it: the text
// network definition (prototxt) and the binary weights (caffemodel).
//
// The weights file is a serialised NetParameter message in protobuf wire format. Only the
// few fields that a weights file needs are written, hand-encoded (field numbers below):
//
//   NetParameter   name = 1 (string), layer = 100 (LayerParameter, repeated)
//   LayerParameter name = 1 (string), type = 2 (string), bottom = 3 (string, repeated),
//                  top = 4 (string, repeated), blobs = 7 (BlobProto, repeated)
//   BlobProto      data = 5 (float, repeated, packed), shape = 7 (BlobShape)
//   BlobShape      dim = 1 (int64, repeated, packed)
//
// Wire format: every field starts with the varint key (field number << 3 | wire type);
// wire type 0 is a varint, 2 a varint length followed by that many bytes (strings,
// nested messages, packed repeated scalars), 5 a little-endian 32-bit value. Packed
// floats are 4 little-endian bytes each.

#include <cstdint>
#include <string>
#include <vector>

namespace vexmodel
{
struct NetBlob
{
  std::vector<int64_t> shape;  // for example {outputs, inputs, kernel height, kernel width}
  std::vector<float> data;     // row-major over shape
};

struct NetLayer
{
  std::string name;
  std::string type;  // Caffe layer type, for example "Convolution"
  std::vector<std::string> bottoms;
  std::vector<std::string> tops;
  std::string params;  // text-format parameter block(s), for example "convolution_param { kernel_size: 1 }"
  std::vector<NetBlob> blobs;
};

struct NetDescription
{
  std::string name;
  std::string inputName = "data";
  std::vector<int64_t> inputShape = { 1, 1, 64, 64 };  // N, C, H, W; the codec reshapes per run
  std::vector<NetLayer> layers;
};

// The network definition in protobuf text format.
std::string toPrototxt(const NetDescription& net);
// The binary weights file: the layers with their names, types, bottoms, tops and blobs.
std::string toCaffemodel(const NetDescription& net);
// Writes both files; false (with a message on standard error) when a file cannot be written.
bool writeNetFiles(const NetDescription& net, const std::string& definitionPath, const std::string& weightsPath);

// Text that reads back as the same float (for parameter blocks).
std::string floatText(float v);

// Layer builders for the stand-in and test networks.
// Single-output convolution over a single-channel input; weights are kernelH x kernelW, row-major.
NetLayer convolutionLayer(const std::string& name, const std::string& bottom, const std::string& top, int kernelH,
                          int kernelW, int stride, int pad, const std::vector<float>& weights, float bias);
}  // namespace vexmodel
