/*
 * Turns a network description into a text definition and a binary weights message for Caffe. The
 * binary side is built from the inside out: blobs and layers are first serialised to byte strings
 * of their own, because the length of a nested message has to precede its content. Layer
 * parameters go only into the text and blob values only into the weights, so a network needs both
 * files, and Caffe pairs their layers by name.
 */
#include "CaffeNetWriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vexmodel
{
namespace
{
// Field numbers of the messages a weights file carries.
const uint32_t NET_NAME = 1;
const uint32_t NET_LAYER = 100;
const uint32_t LAYER_NAME = 1;
const uint32_t LAYER_TYPE = 2;
const uint32_t LAYER_BOTTOM = 3;
const uint32_t LAYER_TOP = 4;
const uint32_t LAYER_BLOBS = 7;
const uint32_t BLOB_DATA = 5;
const uint32_t BLOB_SHAPE = 7;
const uint32_t SHAPE_DIM = 1;

const uint32_t WIRE_LENGTH_DELIMITED = 2;

// Appends protobuf wire-format fields to a byte string.
class WireWriter
{
public:
  void varint(uint64_t v)
  {
    // Groups of seven bits go out lowest first, with the top bit set while more follow: 300
    // becomes the bytes AC 02. Zero skips the loop and still yields one byte.
    while (v >= 0x80)
    {
      m_bytes.push_back(char(uint8_t(v) | 0x80));
      v >>= 7;
    }
    m_bytes.push_back(char(uint8_t(v)));
  }
  void bytesField(uint32_t field, const std::string& bytes)
  {
    // For a layer in the network, field 100 gives the key 100 << 3 | 2 = 802, which takes two
    // bytes, A2 06.
    varint((uint64_t(field) << 3) | WIRE_LENGTH_DELIMITED);
    varint(bytes.size());
    m_bytes += bytes;
  }
  void packedFloats(uint32_t field, const std::vector<float>& values)
  {
    std::string packed;
    for (float f : values)
    {
      uint32_t bits;
      std::memcpy(&bits, &f, sizeof(bits));
      // Shifting the copied bits out from the low end gives little-endian bytes whatever the
      // host's byte order: 1.0f is 0x3F800000 and is written as 00 00 80 3F.
      for (int i = 0; i < 4; i++)
      {
        packed.push_back(char(uint8_t(bits >> (8 * i))));
      }
    }
    bytesField(field, packed);
  }
  void packedVarints(uint32_t field, const std::vector<int64_t>& values)
  {
    WireWriter packed;
    for (int64_t v : values)
    {
      packed.varint(uint64_t(v));
    }
    bytesField(field, packed.bytes());
  }
  const std::string& bytes() const { return m_bytes; }

private:
  std::string m_bytes;
};

std::string encodeBlob(const NetBlob& blob)
{
  WireWriter shape;
  shape.packedVarints(SHAPE_DIM, blob.shape);
  WireWriter w;
  w.packedFloats(BLOB_DATA, blob.data);
  w.bytesField(BLOB_SHAPE, shape.bytes());
  return w.bytes();
}

std::string encodeLayer(const NetLayer& layer)
{
  WireWriter w;
  w.bytesField(LAYER_NAME, layer.name);
  w.bytesField(LAYER_TYPE, layer.type);
  for (const std::string& b : layer.bottoms)
  {
    w.bytesField(LAYER_BOTTOM, b);
  }
  for (const std::string& t : layer.tops)
  {
    w.bytesField(LAYER_TOP, t);
  }
  for (const NetBlob& blob : layer.blobs)
  {
    w.bytesField(LAYER_BLOBS, encodeBlob(blob));
  }
  return w.bytes();
}

bool writeFile(const std::string& path, const std::string& content)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), std::streamsize(content.size()));
  // Closing before the check flushes buffered data, so a write that fails only at that point is
  // still reported. A failed open also leaves the stream in error and ends up here.
  out.close();
  if (!out)
  {
    std::fprintf(stderr, "Cannot write the model file \"%s\"\n", path.c_str());
    return false;
  }
  return true;
}
}  // namespace

std::string toPrototxt(const NetDescription& net)
{
  std::ostringstream s;
  s << "name: \"" << net.name << "\"\n";
  s << "input: \"" << net.inputName << "\"\n";
  s << "input_shape {";
  for (int64_t d : net.inputShape)
  {
    s << " dim: " << d;
  }
  s << " }\n";
  for (const NetLayer& layer : net.layers)
  {
    s << "layer {\n  name: \"" << layer.name << "\"\n  type: \"" << layer.type << "\"\n";
    for (const std::string& b : layer.bottoms)
    {
      s << "  bottom: \"" << b << "\"\n";
    }
    for (const std::string& t : layer.tops)
    {
      s << "  top: \"" << t << "\"\n";
    }
    if (!layer.params.empty())
    {
      s << "  " << layer.params << "\n";
    }
    s << "}\n";
  }
  return s.str();
}

std::string toCaffemodel(const NetDescription& net)
{
  WireWriter w;
  w.bytesField(NET_NAME, net.name);
  for (const NetLayer& layer : net.layers)
  {
    w.bytesField(NET_LAYER, encodeLayer(layer));
  }
  return w.bytes();
}

std::string floatText(float v)
{
  char buf[32];
  // Nine significant digits tell any two finite floats apart, so reading the text back restores
  // the value: 0.1f prints as 0.100000001.
  std::snprintf(buf, sizeof(buf), "%.9g", double(v));
  return buf;
}

bool writeNetFiles(const NetDescription& net, const std::string& definitionPath, const std::string& weightsPath)
{
  // The weights are not attempted when the definition fails; when only the weights fail, the new
  // definition stays on disk.
  return writeFile(definitionPath, toPrototxt(net)) && writeFile(weightsPath, toCaffemodel(net));
}

NetLayer convolutionLayer(const std::string& name, const std::string& bottom, const std::string& top, int kernelH,
                          int kernelW, int stride, int pad, const std::vector<float>& weights, float bias)
{
  NetLayer layer;
  layer.name = name;
  layer.type = "Convolution";
  layer.bottoms = { bottom };
  layer.tops = { top };
  std::ostringstream p;
  p << "convolution_param { num_output: 1 kernel_h: " << kernelH << " kernel_w: " << kernelW << " stride: " << stride
    << " pad: " << pad << " }";
  layer.params = p.str();
  // Caffe takes the first blob as the weights and the second as the bias, so this order matters.
  // The caller must pass kernelH * kernelW weights, nine for a 3x3 kernel, as the count is not
  // checked against the shape.
  layer.blobs.push_back({ { 1, 1, kernelH, kernelW }, weights });
  layer.blobs.push_back({ { 1 }, { bias } });
  return layer;
}
}  // namespace vexmodel
