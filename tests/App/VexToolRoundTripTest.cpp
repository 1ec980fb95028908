// The round-trip matrix per coding tool and per picture format: the real VexEncoder codes
// a few frames of a small window of the shipped clip with all extended tools off and one
// tool switched on, or with every working tool on in each chroma format and bit depth,
// GOP structure, CTU size and odd picture size; the real VexDecoder must then give back the
// encoder's reconstruction byte for byte with every picture hash "(OK)". A few formats are
// also coded with both kernel sets, which must give the same stream and pictures.
//
// The CNN loop filter and block-adaptive resolution run here with the trained networks
// that the build installs (CaffeModel/ of the build folder); their stand-in and fault
// cases are in VexCnnRoundTripTest and VexBarcRoundTripTest.
//
// Not here: ATMVP, OBMC and FRUC (rows of their own once their mismatches are mended).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComScalingList.h"
#include "VexDecodeInProcess.h"
#include "VexEncTopProbe.h"
#include "VexRoundTrip.h"

namespace
{
using roundtrip::ChromaSource;
using roundtrip::ClipFormat;
using roundtrip::FAST;


// Every extended tool off, and the optional tools of the base codec that the shipped
// configurations switch on (SAO, ALF, the noise suppressor, the background reference,
// transform skip, sign hiding).
const std::vector<std::string> ALL_OFF = {
  "--ATMVP=0", "--OBMC=0", "--FRUC=0", "--AFFINE=0", "--MRGCOMPLEX=0", "--IlluCompEnable=0", "--IMV=0",
  "--EMT=0", "--EMTFAST=0", "--NSST=0", "--KLT=0", "--LMChroma=0", "--BIO=0", "--DMVR=0", "--PDPC=0",
  "--BilateralFilter=0", "--IntraFourTapFilter=0", "--IntraBoundaryFilter=0", "--SAO=0", "--TransformSkip=0",
  "--TransformSkipFast=0", "--SignHideFlag=0", "--BBR=0", "--ALF=0", "--RRCNS=0"
};

// Every tool that both programs agree on (ATMVP, OBMC and FRUC stay off), with the
// range-extension profile that residual DPCM needs. The encoder turns LM chroma off
// outside 4:2:0 itself.
const std::vector<std::string> ALL_ON = {
  "--ATMVP=0", "--OBMC=0", "--FRUC=0", "--AFFINE=1", "--MRGCOMPLEX=1", "--IlluCompEnable=1", "--IMV=1",
  "--EMT=3", "--EMTFAST=3", "--NSST=1", "--KLT=3", "--LMChroma=1", "--BIO=1", "--DMVR=1", "--PDPC=1",
  "--BilateralFilter=1", "--IntraFourTapFilter=1", "--IntraBoundaryFilter=1", "--SAO=1", "--TransformSkip=1",
  "--SignHideFlag=1", "--PCMEnabledFlag=1", "--ScalingList=1", "--Profile=main-RExt",
  "--ImplicitResidualDPCM=1", "--ExplicitResidualDPCM=1"
};

const char* const SCALING_LIST_FILE = "%SCALING_LIST_FILE%";

// A scaling-list file with a distinct, non-flat matrix per size and kind (DC entries
// included), written on first use.
std::string scalingListFile()
{
  static std::string path;
  if (!path.empty())
  {
    return path;
  }
  std::string text;
  for (uint32_t sizeId = SCALING_LIST_4x4; sizeId <= SCALING_LIST_32x32; sizeId++)
  {
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      if (!TComScalingList::isReadableList(sizeId, listId))
      {
        continue;
      }
      text += std::string(TComScalingList::getMatrixName(sizeId, listId)) + " =\n";
      const uint32_t count = TComScalingList::getStoredCount(sizeId);
      for (uint32_t i = 0; i < count; i++)
      {
        text += std::to_string(8 + int((i * 7 + sizeId * 5 + listId * 3) % 48)) + ",";
        text += (i % 8 == 7) ? "\n" : " ";
      }
      if (const char* dcName = TComScalingList::getDCName(sizeId, listId))
      {
        text += std::string(dcName) + " =\n" + std::to_string(12 + int(listId)) + "\n";
      }
      text += "\n";
    }
  }
  path = vextest::tempPath("roundtrip-scaling-lists.txt");
  dectest::writeWholeFile(path, text);
  return path;
}

struct ToolRow
{
  const char* name;
  const char* cfg;
  ClipFormat clip;
  int frames;
  bool allOn;                        // the base is ALL_ON, else ALL_OFF
  std::vector<std::string> options;  // after the base
  bool lossless = false;             // the reconstruction must equal the source
  const char* skip = nullptr;        // why the row cannot pass yet
  bool usesIntraKlt = false;         // encoded with the intra template-KLT trial, which must code some blocks
  bool trainedNetworks = false;      // both programs run in the build folder with its CaffeModel/
};

// The decoder top that counts, over the finished pictures, the 4x4 luma units of intra CUs
// coded as template-KLT blocks.
class IntraKltCounter : public dectest::FinishedPictureVisitor
{
public:
  int units = 0;

protected:
  void visitPicture(TComPic& pic) override
  {
    for (uint32_t ctu = 0; ctu < pic.getNumberOfCtusInFrame(); ctu++)
    {
      const TComDataCU* record = pic.getCtu(ctu);
      for (uint32_t part = 0; part < pic.getNumPartitionsInCtu(); part++)
      {
        units += record->isIntra(part) && record->getKltFlag(part, COMPONENT_Y) != 0 ? 1 : 0;
      }
    }
  }
};

// The build folder's model folder as a model prefix for the CNN loop filter; the
// block-adaptive resolution networks are read from ./CaffeModel/ of the working folder.
const std::string TRAINED_MODEL_PREFIX = std::string(VEX_INSTALLED_MODEL_DIR) + "/";

// Makes the build folder the working folder while it lives.
class InBuildFolder
{
public:
  explicit InBuildFolder(bool active) : m_saved(std::filesystem::current_path())
  {
    if (active)
    {
      std::filesystem::current_path(std::filesystem::path(VEX_INSTALLED_MODEL_DIR).parent_path());
    }
  }
  ~InBuildFolder() { std::filesystem::current_path(m_saved); }
  InBuildFolder(const InBuildFolder&) = delete;
  InBuildFolder& operator=(const InBuildFolder&) = delete;

private:
  std::filesystem::path m_saved;
};

// The row's encode as VexEncoder runs it, but in this process with the intra
// template-KLT trial on: VexEncoder itself never codes intra blocks with the template KLT,
// so these streams are how the decoder's reconstruction of such blocks is checked.
roundtrip::EncoderRun encodeWithIntraKltTrial(const ToolRow& row, const std::vector<std::string>& options)
{
  roundtrip::EncoderRun run;
  run.streamPath = vextest::tempPath(std::string(row.name) + ".bin");
  const std::string recon = vextest::tempPath(std::string(row.name) + "-rec.yuv");
  std::vector<std::string> args = { "-c", std::string(VEX_PROJECT_DIR "/cfg/") + row.cfg,
                                    "-i", roundtrip::testClip(row.clip),
                                    "-wdt", std::to_string(row.clip.width),
                                    "-hgt", std::to_string(row.clip.height),
                                    "--InputChromaFormat=" + std::to_string(row.clip.chromaFormat),
                                    "--InputBitDepth=" + std::to_string(row.clip.bitDepth),
                                    "-b", run.streamPath, "-o", recon, "-f", std::to_string(row.frames) };
  args.insert(args.end(), options.begin(), options.end());
  cfgtest::ProbeTop top;
  if (!top.configureExactly(args))
  {
    run.encoder.exitCode = 1;
    return run;
  }
  top.encoderTop().setIntraTemplateKltTrial(true);
  testing::internal::CaptureStdout();
  top.runEncoding();
  run.encoder.out = testing::internal::GetCapturedStdout();
  run.encoder.exitCode = 0;
  run.stream = dectest::readWholeFile(run.streamPath);
  run.recon = dectest::readWholeFile(recon);
  return run;
}

// Names the row in test listings.
void PrintTo(const ToolRow& row, std::ostream* os) { *os << row.name; }

std::vector<std::string> rowOptions(const ToolRow& row)
{
  std::vector<std::string> options = FAST;
  const std::vector<std::string>& base = row.allOn ? ALL_ON : ALL_OFF;
  options.insert(options.end(), base.begin(), base.end());
  if (!row.allOn && (row.clip.chromaFormat != 420 || row.clip.bitDepth > 8))
  {
    options.push_back("--Profile=main-RExt");
  }
  if (row.clip.chromaFormat != 420)
  {
    // The noise suppressor and the background reference work on 4:2:0 video only.
    options.push_back("--RRCNS=0");
    options.push_back("--BBR=0");
  }
  for (const std::string& option : row.options)
  {
    options.push_back(option == SCALING_LIST_FILE ? "--ScalingListFile=" + scalingListFile() : option);
  }
  if (row.trainedNetworks)
  {
    options.push_back("--CaffeModelPrefix=" + TRAINED_MODEL_PREFIX);
  }
  return options;
}

std::string rowName(const ::testing::TestParamInfo<ToolRow>& info) { return info.param.name; }

class VexToolRoundTrip : public ::testing::TestWithParam<ToolRow>
{
};

TEST_P(VexToolRoundTrip, DecodedVideoEqualsTheReconstructionWithEveryHashOk)
{
  const ToolRow& row = GetParam();
  if (row.skip != nullptr)
  {
    GTEST_SKIP() << row.skip;
  }
  const std::vector<std::string> options = rowOptions(row);
  InBuildFolder folder(row.trainedNetworks);
  const roundtrip::EncoderRun run = row.usesIntraKlt ? encodeWithIntraKltTrial(row, options)
                                                     : roundtrip::encode(row.name, row.cfg, row.clip, row.frames, options);
  ASSERT_EQ(run.encoder.exitCode, 0) << run.encoder.out << run.encoder.err;
  const size_t frameBytes = roundtrip::frameBytes(row.clip);
  ASSERT_EQ(run.recon.size(), size_t(row.frames) * frameBytes);

  const std::vector<std::string> decoderOptions =
    row.trainedNetworks ? std::vector<std::string>{ "--CaffeModelPrefix=" + TRAINED_MODEL_PREFIX }
                        : std::vector<std::string>{};
  const roundtrip::DecoderRun dec =
    roundtrip::decode(run.streamPath, vextest::tempPath(std::string(row.name) + "-dec.yuv"), "", decoderOptions);
  EXPECT_EQ(dec.decoder.exitCode, 0) << dec.decoder.out << dec.decoder.err;
  EXPECT_TRUE(dec.output == run.recon) << "decoded output differs from the reconstruction";
  EXPECT_EQ(dec.okCount, size_t(row.frames)) << dec.decoder.out;
  EXPECT_EQ(dec.decoder.out.find("ERROR"), std::string::npos) << dec.decoder.out;
  if (row.usesIntraKlt)
  {
    IntraKltCounter counter;
    const dectest::InProcessDecode again = dectest::decodeInProcess(
      { "-b", run.streamPath, "-o", vextest::tempPath(std::string(row.name) + "-dec2.yuv") }, counter);
    EXPECT_TRUE(again.ok) << again.out;
    EXPECT_GT(counter.units, 0) << "no intra block is coded with the template KLT";
  }
  if (row.lossless)
  {
    const std::string source = dectest::readWholeFile(roundtrip::testClip(row.clip));
    EXPECT_TRUE(run.recon == source.substr(0, run.recon.size())) << "the lossless reconstruction differs from the source";
  }
}

const ClipFormat CROP_420 = { 136, 72, 420, 8 };

// Each tool on alone, over all extended tools off, in 4:2:0 8-bit random access on the
// 136 x 72 window (whose second CTU column and row are cut by the picture edges).
INSTANTIATE_TEST_SUITE_P(
  ToolAlone, VexToolRoundTrip,
  ::testing::Values(
    ToolRow{ "AllToolsOff", "encoder_randomaccess.cfg", CROP_420, 3, false, {} },
    ToolRow{ "Affine", "encoder_randomaccess.cfg", CROP_420, 3, false, { "--AFFINE=1" } },
    ToolRow{ "MergeComplex", "encoder_randomaccess.cfg", CROP_420, 3, false, { "--MRGCOMPLEX=1" } },
    ToolRow{ "IlluminationCompensation", "encoder_randomaccess.cfg", CROP_420, 3, false, { "--IlluCompEnable=1" } },
    ToolRow{ "AdaptiveMvPrecision", "encoder_randomaccess.cfg", CROP_420, 3, false, { "--IMV=1" } },
    ToolRow{ "MultipleTransforms", "encoder_randomaccess.cfg", CROP_420, 3, false, { "--EMT=3", "--EMTFAST=3" } },
    ToolRow{ "SecondaryTransform", "encoder_randomaccess.cfg", CROP_420, 3, false, { "--NSST=1" } },
    // QP 22 leaves the residuals that the template KLT is tried on; with the test-only
    // intra trial on, intra KLT (values 1 and 3) codes some luma blocks of the intra and
    // inter pictures as template-KLT blocks.
    ToolRow{ "KltIntra", "encoder_randomaccess.cfg", CROP_420, 3, false, { "--KLT=1", "--QP=22" }, false, nullptr,
             true },
    ToolRow{ "KltIntraTenBit", "encoder_randomaccess.cfg", { 136, 72, 420, 10 }, 3, false, { "--KLT=1", "--QP=22" },
             false, nullptr, true },
    ToolRow{ "KltIntraAllIntra", "encoder_intra.cfg", { 72, 40, 420, 8 }, 2, false, { "--KLT=1", "--QP=22" }, false,
             nullptr, true },
    ToolRow{ "KltInter", "encoder_randomaccess.cfg", CROP_420, 3, false, { "--KLT=2", "--QP=22" } },
    ToolRow{ "KltBoth", "encoder_lowdelay.cfg", CROP_420, 3, false, { "--KLT=3", "--QP=22" }, false, nullptr, true },
    ToolRow{ "KltBothTenBit", "encoder_lowdelay.cfg", { 72, 40, 420, 10 }, 3, false, { "--KLT=3", "--QP=22" }, false,
             nullptr, true },
    ToolRow{ "LmChroma", "encoder_randomaccess.cfg", CROP_420, 3, false, { "--LMChroma=1" } },
    ToolRow{ "OpticalFlow", "encoder_randomaccess.cfg", CROP_420, 3, false, { "--BIO=1" } },
    ToolRow{ "DecoderSideRefinement", "encoder_randomaccess.cfg", CROP_420, 3, false, { "--DMVR=1" } },
    ToolRow{ "BilateralFilter", "encoder_randomaccess.cfg", CROP_420, 3, false, { "--BilateralFilter=1" } },
    ToolRow{ "IntraFourTapFilter", "encoder_randomaccess.cfg", CROP_420, 3, false, { "--IntraFourTapFilter=1" } },
    ToolRow{ "IntraBoundaryFilter", "encoder_randomaccess.cfg", CROP_420, 3, false, { "--IntraBoundaryFilter=1" } },
    ToolRow{ "PositionDependentIntra", "encoder_randomaccess.cfg", CROP_420, 3, false, { "--PDPC=1" } },
    // PCM wins its rate-distortion check only against dearly coded blocks: QP 0 and CUs
    // of 32x32 at least (smaller chroma-tree CUs inside the luma PCM CUs of the I
    // picture); the PCM samples are kept out of the loop filters.
    ToolRow{ "Pcm", "encoder_randomaccess.cfg", { 64, 64, 420, 8 }, 3, false,
             { "--QP=0", "--PCMEnabledFlag=1", "--PCMLog2MinSize=5", "--PCMLog2MaxSize=5", "--PCMFilterDisableFlag=1",
               "--MinQTLumaISlice=32", "--MinQTChromaISlice=16", "--MinQTNonISlice=32", "--MaxBTDepth=0",
               "--MaxBTDepthISliceL=0", "--MaxBTDepthISliceC=0" } },
    ToolRow{ "TransquantBypass", "encoder_randomaccess.cfg", CROP_420, 3, false,
             { "--TransquantBypassEnableFlag=1", "--CUTransquantBypassFlagForce=1" }, true },
    // Lossless and lossy CUs side by side (QP 1), also in the separate trees of the I
    // picture, with SAO restoring the lossless samples.
    ToolRow{ "TransquantBypassMixed", "encoder_randomaccess.cfg", { 64, 64, 420, 8 }, 3, false,
             { "--TransquantBypassEnableFlag=1", "--QP=1", "--SAO=1" } },
    ToolRow{ "TransquantBypassWithRdpcm", "encoder_randomaccess.cfg", { 64, 64, 420, 8 }, 3, false,
             { "--Profile=main-RExt", "--ImplicitResidualDPCM=1", "--ExplicitResidualDPCM=1",
               "--TransquantBypassEnableFlag=1", "--CUTransquantBypassFlagForce=1" },
             true },
    ToolRow{ "TransformSkipAndRdpcm", "encoder_randomaccess.cfg", CROP_420, 3, false,
             { "--Profile=main-RExt", "--TransformSkip=1", "--TransformSkipLog2MaxSize=3", "--ImplicitResidualDPCM=1",
               "--ExplicitResidualDPCM=1" } },
    ToolRow{ "SignHiding", "encoder_randomaccess.cfg", CROP_420, 3, false, { "--SignHideFlag=1" } },
    ToolRow{ "ScalingListsDefault", "encoder_randomaccess.cfg", CROP_420, 3, false, { "--ScalingList=1" } },
    ToolRow{ "ScalingListsFromFile", "encoder_randomaccess.cfg", CROP_420, 3, false,
             { "--ScalingList=2", SCALING_LIST_FILE } },
    ToolRow{ "Sao", "encoder_randomaccess.cfg", CROP_420, 3, false, { "--SAO=1" } },
    ToolRow{ "DeblockingOff", "encoder_randomaccess.cfg", CROP_420, 3, false, { "--LoopFilterDisable=1" } },
    ToolRow{ "BackgroundReference", "encoder_randomaccess.cfg", CROP_420, 3, false, { "--BBR=1" } },
    // Chroma planes that follow the luma, so that the encoder chooses non-zero weights.
    ToolRow{ "CrossComponentPrediction", "encoder_randomaccess.cfg", { 136, 72, 444, 8, ChromaSource::FROM_LUMA }, 3,
             false, { "--CrossComponentPrediction=1" } }),
  rowName);

// Every chroma format and bit depth with all tools off and with every working tool on;
// the three shipped GOP structures, CTUs of 64 and 128 and odd picture sizes.
INSTANTIATE_TEST_SUITE_P(
  Formats, VexToolRoundTrip,
  ::testing::Values(
    ToolRow{ "Off400", "encoder_randomaccess.cfg", { 136, 72, 400, 8 }, 3, false, {} },
    ToolRow{ "Off422", "encoder_randomaccess.cfg", { 136, 72, 422, 8 }, 3, false, {} },
    ToolRow{ "Off444", "encoder_randomaccess.cfg", { 136, 72, 444, 8 }, 3, false, {} },
    ToolRow{ "Off420TenBit", "encoder_randomaccess.cfg", { 136, 72, 420, 10 }, 3, false, {} },
    ToolRow{ "Off444TenBit", "encoder_randomaccess.cfg", { 72, 40, 444, 10 }, 3, false, {} },
    ToolRow{ "On400", "encoder_randomaccess.cfg", { 136, 72, 400, 8 }, 3, true, {} },
    ToolRow{ "On420", "encoder_randomaccess.cfg", CROP_420, 3, true, {} },
    ToolRow{ "On420Qp22", "encoder_randomaccess.cfg", CROP_420, 3, true, { "--QP=22" } },
    ToolRow{ "On422", "encoder_randomaccess.cfg", { 136, 72, 422, 8 }, 3, true, {} },
    ToolRow{ "On444", "encoder_randomaccess.cfg", { 136, 72, 444, 8 }, 3, true, { "--CrossComponentPrediction=1" } },
    ToolRow{ "On420TenBit", "encoder_randomaccess.cfg", { 136, 72, 420, 10 }, 3, true, {} },
    ToolRow{ "On422TenBit", "encoder_randomaccess.cfg", { 72, 40, 422, 10 }, 3, true, {} },
    ToolRow{ "On420Intra", "encoder_intra.cfg", CROP_420, 2, true, {} },
    ToolRow{ "On444Intra", "encoder_intra.cfg", { 72, 40, 444, 8 }, 2, true, { "--CrossComponentPrediction=1" } },
    ToolRow{ "On420LowDelay", "encoder_lowdelay.cfg", CROP_420, 3, true, {} },
    ToolRow{ "On400LowDelayTenBit", "encoder_lowdelay.cfg", { 72, 40, 400, 10 }, 3, true, {} },
    ToolRow{ "On420Ctu128", "encoder_randomaccess.cfg", CROP_420, 3, true, { "--CTUSize=128" } },
    ToolRow{ "On420Ctu128LowDelay", "encoder_lowdelay.cfg", { 72, 40, 420, 8 }, 3, true, { "--CTUSize=128" } },
    ToolRow{ "On420Odd72x40", "encoder_randomaccess.cfg", { 72, 40, 420, 8 }, 3, true, {} },
    ToolRow{ "On420Odd72x40DeepBinaryTree", "encoder_randomaccess.cfg", { 72, 40, 420, 8 }, 3, true,
             { "--MaxBTDepth=3", "--MaxBTDepthISliceL=3", "--MaxBTDepthISliceC=3" } },
    ToolRow{ "On420Square64", "encoder_lowdelay.cfg", { 64, 64, 420, 8 }, 3, true, {} },
    ToolRow{ "On420MixedLossless", "encoder_randomaccess.cfg", { 64, 64, 420, 8 }, 3, true,
             { "--TransquantBypassEnableFlag=1", "--QP=1" } }),
  rowName);

// The CU decision's fast switches over every working tool (IC passes, adaptive MV
// precision, affine and PCM are what they reorder or skip): all off, early skip
// detection alone, and all four on.
INSTANTIATE_TEST_SUITE_P(
  FastSwitches, VexToolRoundTrip,
  ::testing::Values(
    ToolRow{ "On420FastSwitchesOff", "encoder_randomaccess.cfg", CROP_420, 3, true,
             { "--ECU=0", "--ESD=0", "--FDM=0", "--LCTUFast=0" } },
    ToolRow{ "On420EarlySkipDetection", "encoder_randomaccess.cfg", CROP_420, 3, true, { "--ESD=1" } },
    ToolRow{ "On420FastSwitchesAllOn", "encoder_randomaccess.cfg", CROP_420, 3, true,
             { "--ECU=1", "--ESD=1", "--FDM=1", "--LCTUFast=1" } }),
  rowName);

// The trained networks: the CNN loop filter alone in random access and with every tool in
// low delay, block-adaptive resolution in intra pictures (128 x 64: one whole CTU of 128,
// which the reduced-resolution trial needs), and both together at a QP where reduced CTUs
// win.
INSTANTIATE_TEST_SUITE_P(
  TrainedNetworks, VexToolRoundTrip,
  ::testing::Values(
    ToolRow{ "CnnLoopFilterTrained", "encoder_randomaccess.cfg", CROP_420, 3, false, { "--CNNLoopFilterFlag=1" },
             false, nullptr, false, true },
    ToolRow{ "CnnLoopFilterTrainedAllOnLowDelay", "encoder_lowdelay.cfg", CROP_420, 2, true,
             { "--CNNLoopFilterFlag=1", "--QP=40" }, false, nullptr, false, true },
    ToolRow{ "BarcIntraLumaTrained", "encoder_intra.cfg", { 128, 64, 420, 8 }, 2, false,
             { "--CTUSize=128", "--BarcIntraLuma=1", "--QP=42" }, false, nullptr, false, true },
    ToolRow{ "CnnAndBarcTrainedAllOn", "encoder_intra.cfg", { 128, 64, 420, 8 }, 1, true,
             { "--CTUSize=128", "--BarcIntraLuma=1", "--CNNLoopFilterFlag=1", "--QP=37" }, false, nullptr, false, true }),
  rowName);

// The formats whose kernels the shipped configurations do not reach: every kernel set
// codes the same stream and reconstruction, and plain kernels decode it to the same
// pictures. Skipped (after sse41 was compared) on a processor without AVX2.
class VexToolKernelSets : public ::testing::TestWithParam<ToolRow>
{
};

TEST_P(VexToolKernelSets, PlainAndVectorKernelsGiveTheSameStreamAndPictures)
{
  const ToolRow& row = GetParam();
  const std::vector<std::string> options = rowOptions(row);
  const roundtrip::EncoderRun plain =
    roundtrip::encode(std::string(row.name) + "-plain", row.cfg, row.clip, row.frames, options, "plain");
  ASSERT_EQ(plain.encoder.exitCode, 0) << plain.encoder.err;
  for (KernelIsa isa : { KERNEL_ISA_SSE41, KERNEL_ISA_AVX2 })
  {
    if (!kernelIsaSupported(isa))
    {
      continue;
    }
    const std::string name = kernelIsaName(isa);
    SCOPED_TRACE(name);
    const roundtrip::EncoderRun vector =
      roundtrip::encode(std::string(row.name) + "-" + name, row.cfg, row.clip, row.frames, options, name);
    ASSERT_EQ(vector.encoder.exitCode, 0) << vector.encoder.err;
    EXPECT_TRUE(plain.stream == vector.stream);
    EXPECT_TRUE(plain.recon == vector.recon);

    const roundtrip::DecoderRun decodedPlain = roundtrip::decode(
      vector.streamPath, vextest::tempPath(std::string(row.name) + "-" + name + "-dec-plain.yuv"), "plain");
    EXPECT_EQ(decodedPlain.decoder.exitCode, 0) << decodedPlain.decoder.out;
    EXPECT_TRUE(decodedPlain.output == vector.recon) << "plain kernels decode other pictures";
  }
  if (!kernelIsaSupported(KERNEL_ISA_AVX2))
  {
    GTEST_SKIP() << "this processor does not run the avx2 forms; plain and sse41 were compared";
  }
}

INSTANTIATE_TEST_SUITE_P(
  Formats, VexToolKernelSets,
  ::testing::Values(ToolRow{ "On420TenBit", "encoder_randomaccess.cfg", { 136, 72, 420, 10 }, 2, true, {} },
                    ToolRow{ "On422", "encoder_randomaccess.cfg", { 136, 72, 422, 8 }, 2, true, {} },
                    ToolRow{ "On444", "encoder_randomaccess.cfg", { 136, 72, 444, 8 }, 2, true,
                             { "--CrossComponentPrediction=1" } }),
  rowName);
}  // namespace
