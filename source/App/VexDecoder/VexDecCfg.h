#pragma once
// The configuration of the decoder program: its 19 command-line options (the decoder has
// no configuration-file option) and the target layer-id set file. The decoder
// application object derives from it.

#include <cstdint>
#include <string>
#include <vector>

class VexDecCfg
{
public:
  // Value of an unknown output colour-space name; every value from it up is refused.
  static const int COLOUR_SPACE_NAME_UNKNOWN = 4;
  // Largest nuh_layer_id a target layer-id file may name.
  static const int MAX_NUH_LAYER_ID = 63;

  VexDecCfg();
  virtual ~VexDecCfg();
  VexDecCfg(const VexDecCfg&) = delete;
  VexDecCfg& operator=(const VexDecCfg&) = delete;

  // Registers the options, parses the command line and reads the layer-id file. False
  // means that the program ends with exit code 1 (the reason is already printed). A value
  // that cannot be read as its option's type leaves through ParseFailure.
  bool parseConfiguration(int argc, const char* const* argv);

  // "" and "UNCHANGED" 0, "YCrCbtoYCbCr" 1 (chroma planes exchanged), "GBRtoRGB" 3;
  // anything else COLOUR_SPACE_NAME_UNKNOWN.
  static int parseOutputColourSpaceConvert(const std::string& name);

  // Reads a target layer-id file into layerIds: decimal values separated by white space;
  // -1 selects every layer (empty set). Warnings go to standard error. False when the set
  // is not empty and lacks layer 0.
  static bool readTargetLayerIdSetFile(const std::string& fileName, std::vector<int32_t>& layerIds);

protected:
  // Frees the two file names.
  void releaseFileNames();

  char* m_bitstreamFile = nullptr;  // owned (malloc); null when not given
  char* m_reconFile = nullptr;      // owned (malloc); null means no YUV output
  std::string m_dlFramework;
  std::string m_caffeModelPrefix;
  std::string m_workingMode;
  int32_t m_gpuId = 0;
  int32_t m_skipFrames = 0;                 // counted down by the decoder top
  int32_t m_outputBitDepth[2] = { 0, 0 };   // luma, chroma; 0 is the reconstruction's depth
  int32_t m_outputColourSpaceConvert = 0;
  int32_t m_maxTemporalLayer = -1;          // -1 decodes every temporal layer
  int32_t m_seiDecodedPictureHash = 1;
  bool m_seiNoDisplay = true;
  std::vector<int32_t> m_targetDecLayerIdSet;  // empty means every layer
  int32_t m_respectDefDispWindow = 0;
  std::string m_outputDecodedSeiMessagesFilename;
  bool m_clipOutputVideoToRec709Range = false;
};
