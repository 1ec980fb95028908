/*
 * Turns the decoder's command line into the members the decoding code reads. parseConfiguration
 * registers the options, applies their defaults and parses the arguments over them, then checks
 * what the option parser cannot judge: the framework name, the colour-space name, the presence of
 * an input name and the layer-id file. Options that need conversion land in local variables first
 * and reach the members only after their check. The checks run one after another, and the first
 * that fails ends the parse.
 */
#include "VexDecCfg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "OptionParser/ProgramOptionsLite.h"
#include "TLibCommon/TComConvNet.h"

namespace po = px::program_options_lite;

namespace
{
// A copy owned by the configuration (released with std::free), or null for an empty name.
char* duplicateName(const std::string& name)
{
  return name.empty() ? nullptr : ::strdup(name.c_str());
}
}  // namespace

VexDecCfg::VexDecCfg()
{
}

VexDecCfg::~VexDecCfg()
{
  releaseFileNames();
}

// The pointers are set to null after the release, so a further call, such as the destructor's
// after a parse, frees nothing twice.
void VexDecCfg::releaseFileNames()
{
  std::free(m_bitstreamFile);
  m_bitstreamFile = nullptr;
  std::free(m_reconFile);
  m_reconFile = nullptr;
}

// The comparison is exact, including upper and lower case. The value 2 is never returned.
int VexDecCfg::parseOutputColourSpaceConvert(const std::string& name)
{
  if (name.empty() || name == "UNCHANGED")
  {
    return 0;
  }
  if (name == "YCrCbtoYCbCr")
  {
    return 1;
  }
  if (name == "GBRtoRGB")
  {
    return 3;
  }
  return COLOUR_SPACE_NAME_UNKNOWN;
}

// The list is emptied first, so nothing from an earlier call remains. A file that cannot be opened
// is no failure: the result is true with an empty set, meaning all layers.
bool VexDecCfg::readTargetLayerIdSetFile(const std::string& fileName, std::vector<int32_t>& layerIds)
{
  layerIds.clear();
  std::ifstream file(fileName);
  if (!file.is_open())
  {
    std::fprintf(stderr, "File %s could not be opened. Using all LayerIds as default.\n", fileName.c_str());
    return true;
  }
  bool hasLayerZero = false;
  while (!file.eof())
  {
    int32_t layerId = 0;
    // Fails on a word that is not a number and on an empty file alike. The values accepted before
    // it are kept: "0 1 x 2" gives 0 and 1.
    if (!(file >> layerId))
    {
      if (layerIds.empty())
      {
        std::fprintf(stderr, "No LayerId could be parsed in file %s. Decoding all LayerIds as default.\n",
                     fileName.c_str());
      }
      break;
    }
    // Takes the white space after the value, so that a final newline brings the end of the file
    // into view and the loop ends without another, failing read.
    file >> std::ws;
    // Drops what was read before it and ignores what follows: "0 3 -1 5" gives an empty set.
    if (layerId == -1)
    {
      layerIds.clear();
      break;
    }
    // Taken as unsigned, every negative value other than -1 is out of range as well.
    if (uint32_t(layerId) > uint32_t(MAX_NUH_LAYER_ID))
    {
      std::fprintf(stderr, "Warning! Parsed LayerId %d is not within allowed range [0,%d]. Ignoring this value.\n",
                   layerId, MAX_NUH_LAYER_ID);
      continue;
    }
    layerIds.push_back(layerId);
    hasLayerZero = hasLayerZero || layerId == 0;
  }
  file.close();
  if (!layerIds.empty() && !hasLayerZero)
  {
    std::fprintf(stderr, "TargetDecLayerIdSet must contain LayerId=0, aborting");
    return false;
  }
  return true;
}

bool VexDecCfg::parseConfiguration(int argc, const char* const* argv)
{
  bool doHelp = false;
  std::string bitstreamFileName;
  std::string reconFileName;
  int warnUnknownParameter = 0;
  std::string outputColourSpaceConvert;
  std::string targetDecLayerIdSetFile;

  po::OptionRegistry opts;
  // clang-format off
  opts.addOptions()
  ("help", doHelp, false, "this help text")
  ("BitstreamFile,b", bitstreamFileName, std::string(""), "bitstream input file name")
  ("ReconFile,o", reconFileName, std::string(""), "reconstructed YUV output file name\n"
                                                  "YUV writing is skipped if omitted")
  ("DLframework,-dl", m_dlFramework, std::string("Caffe"), "Deep Learning Framework")
  ("CaffeModelPrefix,-cmpath", m_caffeModelPrefix, std::string("./CaffeModel/"), "Caffe model path")
  ("WorkingMode,-mode", m_workingMode, std::string("CPU"), "Deep Learning Working Mode")
  ("GPUid,-gpuid", m_gpuId, 0, "GPU id")
  ("WarnUnknowParameter,w", warnUnknownParameter, 0, "warn for unknown configuration parameters instead of failing")
  ("SkipFrames,s", m_skipFrames, 0, "number of frames to skip before random access")
  ("OutputBitDepth,d", m_outputBitDepth[0], 0, "bit depth of YUV output luma component (default: use 0 for native depth)")
  ("OutputBitDepthC,d", m_outputBitDepth[1], 0, "bit depth of YUV output chroma component (default: use 0 for native depth)")
  ("OutputColourSpaceConvert", outputColourSpaceConvert, std::string(""),
   "Colour space conversion to apply to input 444 video. Permitted values are (empty string=UNCHANGED) "
   "UNCHANGED, YCrCbtoYCbCr or GBRtoRGB")
  ("MaxTemporalLayer,t", m_maxTemporalLayer, -1, "Maximum Temporal Layer to be decoded. -1 to decode all layers")
  ("SEIDecodedPictureHash", m_seiDecodedPictureHash, 1,
   "Control handling of decoded picture hash SEI messages\n"
   "\t1: check hash in SEI messages if available in the bitstream\n"
   "\t0: ignore SEI message")
  ("SEINoDisplay", m_seiNoDisplay, true, "Control handling of decoded no display SEI messages")
  ("TarDecLayerIdSetFile,l", targetDecLayerIdSetFile, std::string(""),
   "targetDecLayerIdSet file name. The file should include white space separated LayerId values to be decoded. "
   "Omitting the option or a value of -1 in the file decodes all layers.")
  ("RespectDefDispWindow,w", m_respectDefDispWindow, 0, "Only output content inside the default display window\n")
  ("OutputDecodedSEIMessagesFilename", m_outputDecodedSeiMessagesFilename, std::string(""),
   "When non empty, output decoded SEI messages to the indicated file. If file is '-', then output to stdout\n")
  ("ClipOutputVideoToRec709Range", m_clipOutputVideoToRec709Range, false,
   "If true then clip output video to the Rec. 709 Range on saving");
  // clang-format on
  opts.applyDefaults();

  po::ErrorReporter reporter;
  // Arguments that no option took are only reported; they do not make the parse fail.
  const std::vector<const char*> unhandled = po::parseArguments(opts, argc, argv, reporter);
  for (const char* arg : unhandled)
  {
    std::fprintf(stderr, "Unhandled argument ignored: `%s'\n", arg);
  }

  // An argc of 1 means the program name alone. Help is handled before the error test, so a request
  // for help is answered even beside a wrong option, and it returns false like a refusal.
  if (argc == 1 || doHelp)
  {
    po::printHelp(opts, std::cout);
    return false;
  }
  // With a nonzero WarnUnknowParameter the collected errors do not stop the parse, and the checks
  // below still apply.
  if (reporter.isError() && warnUnknownParameter == 0)
  {
    return false;
  }

  // Tested here so that an unknown name ends the program before any decoding starts.
  if (!TComConvNet::isKnownFramework(m_dlFramework))
  {
    std::fprintf(stderr, "DLframework \"%s\" is not known: it must be Caffe, Opencv or Tensorflow\n",
                 m_dlFramework.c_str());
    return false;
  }

  m_outputColourSpaceConvert = parseOutputColourSpaceConvert(outputColourSpaceConvert);
  if (m_outputColourSpaceConvert >= COLOUR_SPACE_NAME_UNKNOWN)
  {
    std::fprintf(stderr, "Bad output colour space conversion string\n");
    return false;
  }

  // A second parse on the same object would otherwise lose the names held from the first.
  releaseFileNames();
  m_bitstreamFile = duplicateName(bitstreamFileName);
  m_reconFile = duplicateName(reconFileName);
  // An omitted option and an empty name both arrive here as null.
  if (m_bitstreamFile == nullptr)
  {
    std::fprintf(stderr, "No input file specified, aborting\n");
    return false;
  }

  // Without the file option the set must be empty, also when an earlier parse had filled it.
  m_targetDecLayerIdSet.clear();
  if (!targetDecLayerIdSetFile.empty())
  {
    return readTargetLayerIdSetFile(targetDecLayerIdSetFile, m_targetDecLayerIdSet);
  }
  return true;
}
