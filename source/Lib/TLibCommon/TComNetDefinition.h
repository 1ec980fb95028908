#pragma once
// What the network adapter needs to know of a Caffe network definition (prototxt) before
// handing it to the inference library: the input blobs with their shapes, and every
// layer's name, type, bottoms and tops in file order.
//
// Definitions are outside input. Parsing failures and layer types that read further files
// or run code (data layers, Python layers) end the program with a message naming the file.

#include <string>
#include <vector>

class TComNetDefinition
{
public:
  struct InputBlob
  {
    std::string name;
    std::vector<int> shape;  // N, C, H, W as declared; may be empty
  };
  struct Layer
  {
    std::string name;
    std::string type;
    std::vector<std::string> bottoms;
    std::vector<std::string> tops;
  };

  // Parses the text of the definition; fileName names it in messages.
  void parse(const std::string& text, const std::string& fileName);

  const std::vector<InputBlob>& getInputs() const { return m_inputs; }
  const std::vector<Layer>& getLayers() const { return m_layers; }
  const std::string& getFileName() const { return m_fileName; }

  // The channel count of the first input blob, as the inference library reads it: the
  // second dimension, or 1 when the shape has fewer dimensions. The definition must
  // declare at least one input (checked by parse).
  int getInputChannels() const;

  // The layer whose output holds the blob of this name after a forward pass: the last
  // layer in file order that writes it, so that in-place layers count. Null when no
  // layer writes it.
  const Layer* findLastWriter(const std::string& blobName) const;
  const Layer* findLayer(const std::string& layerName) const;
  bool isInputBlob(const std::string& blobName) const;

  // True for layer types that read data files, write files or run code.
  static bool isRefusedLayerType(const std::string& type);

private:
  std::string m_fileName;
  std::vector<InputBlob> m_inputs;
  std::vector<Layer> m_layers;
};
