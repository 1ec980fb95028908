/*
 * Feeds option lists to the encoder's configuration code and pins what comes back: exit code,
 * printed text and corrected or completed settings. Accepted and refused configurations go through
 * withBase and runConfiguration, which yields an exit code and the text of both output streams.
 * Where the resulting settings matter, configure returns the configuration object and its fields
 * are read directly, with the printed text as optional outputs. The GOP tests look at m_GOPList,
 * where the entries given by the --FrameN options come first and the extra entries for the first
 * pictures follow them. Message texts are compared literally, so a changed wording or check order
 * shows up here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VexEncCfgProbe.h"
#include "VexEncCfgRun.h"

namespace
{
using cfgtest::ConfigOutcome;
using cfgtest::configure;
using cfgtest::runConfiguration;
using cfgtest::withBase;

// Option numbers start at 1 while m_GOPList starts at 0, so --Frame1 describes entry 0. For
// example, frameOption(2, "B 1 0") gives "--Frame2=B 1 0".
std::string frameOption(int number, const std::string& line)
{
  return "--Frame" + std::to_string(number) + "=" + line;
}

TEST(ParameterChecks, BaseConfigurationPassesSilently)
{
  const ConfigOutcome outcome = runConfiguration(withBase({}));
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.err, "");
  // Position 0 matters: the settings summary has to be the very first output, so a message printed
  // by a check before it would fail the test even with exit code 0.
  EXPECT_EQ(outcome.out.find("\nInput          File                    : in.yuv\n"), 0u);
}

TEST(ParameterChecks, RefusedConfigurationsPrintEveryMessageAndExitWithOne)
{
  // Each of the 64 lines has one reference at offset -64, so POC i refers to POC i - 64. For POC 1
  // to 63 that lies before POC 0, which calls for extra entries, but the 64 given ones already use
  // up the limit that the expected message names.
  std::vector<std::string> gopOf64 = { "--IntraPeriod=-1", "--GOPSize=64" };
  for (int i = 1; i <= 64; i++)
  {
    gopOf64.push_back(frameOption(i, "B " + std::to_string(i) + " 0 0 0 1 0 0 0 1 1 -64 0"));
  }
  // Both texts are compared in full, so a repeated message is part of the expectation: the width
  // of 1918 is reported three times. In the GOP row with two frames, Frame2 is POC 1 and lists
  // offset 3, that is POC 4, which is not yet coded after POC 2, hence "ref pic 3 is not
  // available".
  const struct
  {
    std::vector<std::string> args;
    std::string out;
    // Mostly empty because the errors are expected on standard output; only warnings, such as the
    // box about --HadamardME, are expected here.
    std::string err;
  } cases[] = {
    { { "--BitstreamFile=" }, "Error: A bitstream file name must be specified (BitstreamFile)\n", "" },
    { { "--FrameRate=0" }, "Error: Frame rate must be more than 1\n", "" },
    { { "-f", "0" }, "Error: Total Number Of Frames encoded must be more than 0\n", "" },
    { { "--SearchRange=-1" }, "Error: Search Range must be more than 0\n", "" },
    { { "--QP=-1" }, "Error: QP exceeds supported range (-QpBDOffsety to 51)\n", "" },
    { { "--SEIToneMappingInfo", "--SEIToneMapTargetBitDepth=17" },
      "Error: SEIToneMapTargetBitDepth must be in rage 1 to 16\n", "" },
    { { "--SEIToneMappingInfo", "--SEIToneMapTargetBitDepth=0" },
      "Error: SEIToneMapTargetBitDepth must be in rage 1 to 16\n", "" },
    { { "--SEIToneMappingInfo", "--SEIToneMapTargetBitDepth=255" },
      "Error: SEIToneMapTargetBitDepth must be in rage 1 to 16\n", "" },
    { { "--SEIToneMappingInfo", "--SEIToneMapTargetBitDepth=300" },
      "Error: SEIToneMapTargetBitDepth must be in rage 1 to 16\n", "" },
    { { "--SourceWidth=1918" },
      "Error: Resulting coded frame width must be a multiple of the minimum unit size\n"
      "Error: Resulting coded frame width must be a multiple of the minimum unit size\n"
      "Error: Resulting coded frame width must be a multiple of the minimum unit size\n",
      "" },
    { { "--CTUSize=96" }, "Error: Width should be 2^n\nError: Height should be 2^n\n", "" },
    { { "--SubPUTempLog2Size=8" },
      "Error: SubPULog2Size must be 6 or smaller.\nError: SubPULog2Size must be log2(maxCUSize) or smaller.\n", "" },
    { { "--MaxNumMergeCand=0" }, "Error: MaxNumMergeCand must be 1 or greater.\n", "" },
    { { "--SEIDecodedPictureHash=4" }, "Error: this hash type is not correct!\n\n", "" },
    { { "--InternalBitDepth=7", "--InternalBitDepthC=8", "--ALF=0", "--RRCNS=0" }, "Error: InternalBitDepth must be at least 8\n", "" },
    { { "--InternalBitDepthC=6", "--ALF=0" }, "Error: InternalBitDepthC must be at least 8\n", "" },
    { { "--Profile=main10", "--InternalBitDepth=12", "--RRCNS=0" },
      "Error: The internalBitDepth must not be greater than the bitDepthConstraint value\n", "" },
    { { "--InputChromaFormat=444", "--RRCNS=0" },
      "LMChroma must be off for non-420 chroma format input\n"
      "Error: ChromaFormatConstraint must be 420 for non main-RExt profiles.\n",
      "" },
    { { "--ChromaFormatIDC=411" },
      "LMChroma must be off for non-420 chroma format input\n"
      "Error: ChromaFormatConstraint must be 420 for non main-RExt profiles.\n"
      "Error: ChromaFormatIDC must be either 400, 420, 422 or 444\n",
      "" },
    { { "--InputColourSpaceConvert=rgb" },
      "Error: InputColourSpaceConvert must be empty, UNCHANGED, YCbCrtoYCrCb, YCbCrtoYYY or RGBtoGBR\n", "" },
    { { "--Profile=main-RExt", "--MaxBitDepthConstraint=10", "--MaxChromaFormatConstraint=420" },
      "Error: Invalid intra constraint flag, bit depth constraint flag and chroma format constraint flag "
      "combination for a RExt profile\n",
      "" },
    { { "--Profile=high-throughput-RExt" },
      "Error: intra constraint flag must be 1 in the High Throughput 4:4:4 16-bit Intra profile.\n", "" },
    { { "--NumTileColumnsMinus1=1", "--TileUniformSpacing", "--WaveFrontSynchro=1" },
      "Error: Tile and Wavefront can not be applied together, except in the High Throughput Intra 4:4:4 16 "
      "profile\n",
      "" },
    { { "--ConformanceWindowMode=3", "--ConfWinLeft=1", "--ConfWinBottom=3" },
      "Error: Left conformance window offset must be an integer multiple of the specified chroma subsampling\n"
      "Error: Bottom conformance window offset must be an integer multiple of the specified chroma subsampling\n",
      "" },
    { { "--PCMEnabledFlag", "--PCMLog2MinSize=2" }, "Error: PCMLog2MinSize must be 3 or greater.\n", "" },
    { { "-dl", "caffe" }, "Error: DLframework \"caffe\" is not known: it must be Caffe, Opencv or Tensorflow\n", "" },
    { { "--DLframework=" }, "Error: DLframework \"\" is not known: it must be Caffe, Opencv or Tensorflow\n", "" },
    { { "--CUTransquantBypassFlagForce" },
      "Error: CUTransquantBypassFlagForce cannot be 1 when TransquantBypassEnableFlag is 0\n",
      "****************************************************************************\n"
      "** WARNING: --HadamardME has been disabled due to the enabling of         **\n"
      "**          --CUTransquantBypassFlagForce                                 **\n"
      "****************************************************************************\n" },
    { { "--DecodingRefreshType=3" },
      "Error: When using RecoveryPointSEI messages as RA points, recoveryPointSEI must be enabled\n", "" },
    { { "--RateControl", "--TargetBitrate=100000", "--DeltaQpRD=1" },
      "Error: Rate control cannot be used together with slice level multiple-QP optimization!\n\n", "" },
    { { "--RateControl" }, "Error: TargetBitrate must be greater than 0 with RateControl\n", "" },
    { { "--RateControl", "--TargetBitrate=100000", "--KeepHierarchicalBit=3" },
      "Error: KeepHierarchicalBit must be 0, 1 or 2 with RateControl\n", "" },
    { { "--RateControl", "--TargetBitrate=100000", "--KeepHierarchicalBit=-1" },
      "Error: KeepHierarchicalBit must be 0, 1 or 2 with RateControl\n", "" },
    { { "--RateControl", "--TargetBitrate=100000", "--SEIPictureTiming", "--FieldCoding" },
      "Error: Rate control is not supported with field coding\n", "" },
    { { "--RateControl", "--TargetBitrate=100000", "--TemporalSubsampleRatio=100" },
      "Error: Rate control needs FrameRate / TemporalSubsampleRatio of at least 1 (rounded)\n", "" },
    { { "--SliceMode=2", "--SliceArgument=1500", "--DeltaQpRD=1" },
      "Error: Slice level multiple-QP optimization cannot be used with slices of a fixed number of bytes "
      "(SliceMode 2)!\n\n",
      "" },
    { { "--WeightedPredB", "--SliceSegmentMode=2", "--SliceSegmentArgument=1500" },
      "Error: Weighted Prediction is not supported with slice mode determined by max number of bins.\n", "" },
    { { "--SEIKneeFunctionInfo", "--SEIKneeFunctionInputKneePointValue=600 500 900" },
      "Error: The i-th SEIKneeFunctionInputKneePointValue must be greater than the (i-1)-th value\n", "" },
    // GOP structures.
    { { "--IntraPeriod=-1", "--GOPSize=2", frameOption(1, "B 2 0 0 0 1 0 0 0 1 1 -2 0"),
        frameOption(2, "B 1 0 0 0 1 0 0 1 1 2 -1 3 0") },
      "\nError: ref pic 3 is not available for GOP frame 2\nError: Invalid GOP structure given\n", "" },
    { gopOf64,
      "\nError: GOP size 64 with the extra reference picture sets of the first pictures needs more than 64 GOP "
      "entries\nError: Invalid GOP structure given\n",
      "" },
    // GOP sizes that cannot be walked are refused without walking them.
    { { "--GOPSize=0" }, "Error: GOP Size must be greater or equal to 1\n", "" },
    { { "--GOPSize=66" },
      "Error: GOP Size must be less than or equal to 64\nError: Intra period must be more than GOP size, or -1 , not 0\n",
      "" },
    { { "--IntraPeriod=-1", frameOption(1, "P 1 0 0 0 1 0 0 7 17 1 -1 0") },
      "Error: The last frame in each GOP must have temporal ID = 0 \n"
      "Error: Temporal ID of Frame1 must be in the range of 0 to 6\n"
      "Error: ALF keeps parameters for temporal IDs 0 to 4 only, and Frame1 has temporal ID 7: set ALF to 0\n"
      "Error: Number of active reference pictures of Frame1 must be in the range of 0 to 16\n",
      "" },
  };
  for (const auto& c : cases)
  {
    // First and last option only, which keeps the 66 options of gopOf64 out of the trace. A row
    // with one option shows it twice, and a row without options would make front() and back()
    // undefined.
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const ConfigOutcome outcome = runConfiguration(withBase(c.args));
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
  }
}

// Checking has to go on after the first error. The options are passed as GOP size, frame rate, QP,
// but the messages come in the order of the checks: frame rate first, and the QP message between
// two about the intra period.
TEST(ParameterChecks, EveryFaultOfOneConfigurationIsReportedInCheckOrder)
{
  // An odd GOP size of 3 without GOP lines, a frame rate of 0 and a QP of 60.
  const ConfigOutcome outcome = runConfiguration(withBase({ "--GOPSize=3", "--FrameRate=0", "--QP=60" }));
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.out, "Error: Frame rate must be more than 1\n"
                         "Error: GOP Size must be a multiple of 2, if GOP Size is greater than 1\n"
                         "Error: Intra period must be more than GOP size, or -1 , not 0\n"
                         "Error: QP exceeds supported range (-QpBDOffsety to 51)\n"
                         "Error: Intra period must be a multiple of GOPSize, or -1\n"
                         "\nError: found fewer Reference Picture Sets than GOPSize\n"
                         "Error: Invalid GOP structure given\n");
}

// The picture-level filter tools refuse what their decisions do not settle: chroma
// formats other than 4:2:0 for the noise suppressor and the background reference (both
// on by default, so the message says to switch them off), and ALF pictures above the
// temporal layers its store keeps.
TEST(ParameterChecks, FilterToolsRefuseFormatsAndLayersTheyCannotServe)
{
  const struct
  {
    std::vector<std::string> args;
    // Text after the "Error: " prefix, which the loop adds before it searches.
    const char* message;
  } cases[] = {
    { { "--RRCNS=1", "--ChromaFormatIDC=400" }, "RRCNS (the noise suppressor) needs 4:2:0 video: set RRCNS to 0" },
    { { "--RRCNS=1", "--Profile=main_422_10", "--InputChromaFormat=422" },
      "RRCNS (the noise suppressor) needs 4:2:0 video: set RRCNS to 0" },
    { { "--RRCNS=1", "--Profile=main_444", "--InputChromaFormat=444" },
      "RRCNS (the noise suppressor) needs 4:2:0 video: set RRCNS to 0" },
    { { "--RRCNS=1", "--Profile=main12", "--InternalBitDepth=12" },
      "RRCNS (the noise suppressor) needs an InternalBitDepth of 8 to 10: set RRCNS to 0" },
    { { "--BBR=1", "-f", "50", "--ChromaFormatIDC=400" },
      "BBR (the background reference picture) needs 4:2:0 video: set BBR to 0" },
    { { "--BBR=1", "-f", "50", "--Profile=main_444", "--InputChromaFormat=444" },
      "BBR (the background reference picture) needs 4:2:0 video: set BBR to 0" },
    { { "--BBR=1", "-f", "50", "--CTUSize=64" }, "BBR (the background reference picture) needs a CTUSize of 128" },
    { { "--IntraPeriod=-1", "--GOPSize=2", "--ALF=1", frameOption(1, "B 2 0 0 0 1 0 0 0 1 1 -2 0"),
        frameOption(2, "B 1 0 0 0 1 0 0 5 1 2 -1 1 0") },
      "ALF keeps parameters for temporal IDs 0 to 4 only, and Frame2 has temporal ID 5: set ALF to 0" },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const ConfigOutcome outcome = runConfiguration(withBase(c.args));
    EXPECT_EQ(outcome.exitCode, 1);
    // A search instead of a full comparison, since a row can print more than its own message:
    // 4:4:4 input, for instance, also brings the LMChroma notice.
    EXPECT_NE(outcome.out.find(std::string("Error: ") + c.message), std::string::npos) << outcome.out;
  }
  // A temporal ID of 4 is the highest that ALF serves.
  EXPECT_EQ(runConfiguration(withBase({ "--IntraPeriod=-1", "--GOPSize=2", "--ALF=1",
                                        frameOption(1, "B 2 0 0 0 1 0 0 0 1 1 -2 0"),
                                        frameOption(2, "B 1 0 0 0 1 0 0 4 1 2 -1 1 0") }))
              .exitCode,
            0);
}

TEST(ParameterChecks, BoundaryValuesThatPass)
{
  // Mostly the nearest accepted neighbours of values refused above, such as frame rate 1 against 0
  // and tone map depth 16 against 17. The QP row sits on its lower limit: 10 bits give an offset
  // of 6 * (10 - 8) = 12, so -12 is the smallest QP. In the last row 3 / 2 keeps the subsampled
  // frame rate at 1 or more.
  const std::vector<std::string> cases[] = {
    { "--FrameRate=1" },
    { "--SearchRange=0", "--BipredSearchRange=0" },
    { "--SEIToneMappingInfo", "--SEIToneMapTargetBitDepth=16" },
    { "--CTUSize=64" },
    { "--Profile=main10", "--InternalBitDepth=10", "--QP=-12" },
    { "--Profile=main_444_still_picture", "--InputChromaFormat=444", "-f", "1", "--RRCNS=0" },
    { "--BBR=1", "-f", "50" },
    { "-dl", "Opencv" },
    { "--DLframework=Tensorflow" },
    { "--RateControl", "--TargetBitrate=1", "--KeepHierarchicalBit=2", "--FrameRate=3", "--TemporalSubsampleRatio=2" },
  };
  for (const auto& args : cases)
  {
    SCOPED_TRACE(::testing::PrintToString(args));
    // Only the exit code is checked, so these rows may print warnings or notices without failing.
    EXPECT_EQ(runConfiguration(withBase(args)).exitCode, 0);
  }
}

TEST(ParameterChecks, WarningsAndNoticesCorrectTheirSettings)
{
  // The same two strings serve several calls. The later check for an empty err holds only if
  // configure replaces the text left by the call before it.
  std::string out, err;
  // Three independent settings each bring their own box, and the comparison of the whole text also
  // fixes the order: hash, profile, level.
  auto cfg = configure({ "--SEIDecodedPictureHash=0", "--Profile=none", "--Level=none" }, &out, &err);
  EXPECT_EQ(err, "******************************************************************\n"
                 "** WARNING: --SEIDecodedPictureHash is now disabled by default. **\n"
                 "**          Automatic verification of decoded pictures by a     **\n"
                 "**          decoder requires this option to be enabled.         **\n"
                 "******************************************************************\n"
                 "***************************************************************************\n"
                 "** WARNING: For conforming bitstreams a valid Profile value must be set! **\n"
                 "***************************************************************************\n"
                 "***************************************************************************\n"
                 "** WARNING: For conforming bitstreams a valid Level value must be set!   **\n"
                 "***************************************************************************\n");

  // 49 frames is one too few for the background reference: the run goes on with the tool switched
  // off and a warning instead of an error.
  cfg = configure({ "--BBR=1", "-f", "49" }, &out, &err);
  EXPECT_FALSE(cfg->m_bbr);
  EXPECT_EQ(err, "***************************************************************************\n"
                 "** WARNING: Disable background reference picture automatically           **\n"
                 "**          due to required refresh type or short encoded frames         **\n"
                 "***************************************************************************\n");
  cfg = configure({ "--BBR=1", "-f", "50" }, &out, &err);
  EXPECT_TRUE(cfg->m_bbr);
  EXPECT_EQ(err, "");
  // Refresh type 1 switches the tool off by itself, since 50 frames were enough in the call
  // before.
  EXPECT_FALSE(configure({ "--BBR=1", "-f", "50", "--DecodingRefreshType=1" })->m_bbr);

  // Several corrections in one run. --TransquantBypassEnableFlag has to be there because
  // --CUTransquantBypassFlagForce without it is an error. The force flag then clears Hadamard ME,
  // the format clears cross-component prediction, the absent initial QP clears the forced intra
  // QP, and the absent tiles clear the tile set SEI.
  cfg = configure({ "--TransquantBypassEnableFlag", "--CUTransquantBypassFlagForce", "--CrossComponentPrediction",
                    "--Profile=main-RExt", "--RateControl", "--TargetBitrate=100000", "--RCForceIntraQP", "--SEITempMotionConstrainedTileSets" },
                  &out, &err);
  EXPECT_FALSE(cfg->m_hadamardME);
  EXPECT_FALSE(cfg->m_crossComponentPrediction);
  EXPECT_FALSE(cfg->m_rcForceIntraQP);
  EXPECT_FALSE(cfg->m_seiTempMotionConstrainedTileSets);
  EXPECT_NE(err.find("** WARNING: Cross-component prediction is specified for 4:4:4 format only **\n"),
            std::string::npos);
  EXPECT_NE(err.find("**          --CUTransquantBypassFlagForce                                 **\n"),
            std::string::npos);
  // The first notice ends without a newline, so the second follows directly after its exclamation
  // mark. Both have to stand at the very start of standard output.
  EXPECT_EQ(out.find("\nInitial QP for rate control is not specified. Reset not to use force intra QP!"
                     "Warning: SEITempMotionConstrainedTileSets is set to false to disable temporal "
                     "motion-constrained tile sets SEI message because there are no tiles enabled.\n"),
            0u);

  // LMChroma is switched off for other chroma formats than 4:2:0.
  cfg = configure({ "--Profile=main_444", "--InputChromaFormat=444", "--RRCNS=0" }, &out);
  // The notice alone does not refuse the configuration; the setting is corrected and the run goes
  // on. The last check of this test shows that LMChroma is otherwise on, so the false value here
  // really comes from the correction.
  EXPECT_FALSE(cfg->m_lmChroma);
  EXPECT_EQ(out.find("LMChroma must be off for non-420 chroma format input\n"), 0u);
  EXPECT_TRUE(configure({})->m_lmChroma);
}

// The size starts at 128 and is halved while twice the size is too large for the picture. For
// 96x80, 2 * 128 and 2 * 64 are too large, while 2 * 32 = 64 fits, so 32 remains. The 256x64 row
// shows that a height below the CTU size does not cause halving on its own.
TEST(ParameterChecks, CtuSizeIsHalvedUntilItFitsThePicture)
{
  const struct
  {
    int width, height;
    unsigned ctuSize, depth;
    std::string notice;
  } cases[] = {
    { 176, 144, 64, 4, "\nWarning: CTU size is reduced to (64x64) to better fit picture size (176x144)\n" },
    { 96, 80, 32, 3, "\nWarning: CTU size is reduced to (32x32) to better fit picture size (96x80)\n" },
    { 256, 64, 128, 5, "" },  // twice 128 does not exceed the width
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.width);
    std::string out;
    auto cfg = configure({ "--SourceWidth=" + std::to_string(c.width), "--SourceHeight=" + std::to_string(c.height) },
                         &out);
    EXPECT_EQ(cfg->m_ctuSize, c.ctuSize);
    // The depth drops by one with each halving and equals log2 of the CTU size minus 2 in these
    // rows: 128 gives 7 - 2 = 5, and 32 gives 5 - 2 = 3.
    EXPECT_EQ(cfg->m_maxTotalCUDepth, c.depth);
    // The extra character is the newline that opens the settings summary. With an empty notice the
    // comparison becomes "\n" against the first character, which proves that no notice was
    // printed.
    EXPECT_EQ(out.substr(0, c.notice.size() + 1), c.notice + "\n");
  }
}

TEST(GopCompletion, AllIntraWithoutGopLinesGetsOneEntry)
{
  auto cfg = configure({});
  const GOPEntry& entry = cfg->m_GOPList[0];
  EXPECT_EQ(entry.m_POC, 1);
  EXPECT_DOUBLE_EQ(entry.m_QPFactor, 1.0);
  EXPECT_EQ(entry.m_numRefPicsActive, 4);
  EXPECT_EQ(entry.m_numRefPics, 0);
  EXPECT_EQ(entry.m_sliceType, 'P');
  EXPECT_EQ(cfg->m_extraRPSs, 0);
  // This is a number of layers, not the highest temporal ID: ID 0 alone gives 1, and the
  // random-access GOP with IDs 0 to 3 gives 4.
  EXPECT_EQ(cfg->m_maxTempLayer, 1);
  for (int layer = 0; layer < MAX_TLAYER; layer++)
  {
    EXPECT_EQ(cfg->m_numReorderPics[layer], 0);
    // One buffer for the current picture, as there are no references to keep.
    EXPECT_EQ(cfg->m_maxDecPicBuffering[layer], 1);
  }
}

struct ExpectedEntry
{
  // index counts from 0 in m_GOPList; from the GOP size onwards it selects extra entries.
  int index, poc, qpOffset, temporalId;
  bool refPic;
  // References are POC offsets from the entry's own picture, and used holds one flag for the
  // reference at the same position.
  std::vector<int> refs, used;
  int interRps, deltaRps;
  // One flag per reference of the entry predicted from, plus a last one for that entry's own
  // picture. POC 4 is predicted from POC 8 with deltaRps 4: the offsets -8, -10, -12, -16 and 0
  // become -4, -6, -8, -12 and 4, and the flags 1 1 0 0 1 keep -4, -6 and 4.
  std::vector<int> idc;
};

// Slice type B and two active references are fixed here, so the helper suits only GOPs whose lines
// all have these values.
void expectEntry(const GOPEntry& got, const ExpectedEntry& want)
{
  SCOPED_TRACE("GOP entry " + std::to_string(want.index));
  EXPECT_EQ(got.m_POC, want.poc);
  EXPECT_EQ(got.m_QPOffset, want.qpOffset);
  EXPECT_EQ(got.m_temporalId, want.temporalId);
  EXPECT_EQ(got.m_refPic, want.refPic);
  EXPECT_EQ(got.m_sliceType, 'B');
  EXPECT_EQ(got.m_numRefPicsActive, 2);
  // The arrays are cut at their own counters, so a wrong count fails as well as a wrong value, and
  // slots beyond the count are ignored.
  EXPECT_EQ(std::vector<int>(got.m_referencePics, got.m_referencePics + got.m_numRefPics), want.refs);
  EXPECT_EQ(std::vector<int>(got.m_usedByCurrPic, got.m_usedByCurrPic + got.m_numRefPics), want.used);
  EXPECT_EQ(got.m_interRPSPrediction, want.interRps);
  EXPECT_EQ(got.m_deltaRPS, want.deltaRps);
  EXPECT_EQ(std::vector<int>(got.m_refIdc, got.m_refIdc + got.m_numRefIdc), want.idc);
}

TEST(GopCompletion, RandomAccessGopOfEightGetsExtraEntriesForTheFirstPictures)
{
  // The hierarchical random-access GOP: slice type, POC, QP offset, model offset and scale,
  // QP factor, tc and beta offsets, temporal id, active and listed references, inter RPS.
  const char* const lines[] = {
    "B 8 1 -5.0 0.25 0.442 0 0 0 2 4 -8 -10 -12 -16 0",
    "B 4 2 -4.5 0.2 0.3536 0 0 1 2 3 -4 -6 4 1 4 5 1 1 0 0 1",
    "B 2 3 -4.0 0.15 0.3536 0 0 2 2 4 -2 -4 2 6 1 2 4 1 1 1 1",
    "B 1 4 0 0 0.68 0 0 3 2 4 -1 1 3 7 1 1 5 1 1 1 1 1",
    "B 3 4 0 0 0.68 0 0 3 2 4 -1 -3 1 5 1 -2 5 1 1 1 1 0",
    "B 6 3 -4.0 0.15 0.3536 0 0 2 2 4 -2 -4 -6 2 1 -3 5 1 1 1 1 0",
    "B 5 4 0 0 0.68 1 -1 3 2 4 -1 -5 1 3 2 1",
    "B 7 4 0 0 0.68 0 0 3 2 4 -1 -3 -7 1 1 -2 5 1 0 1 1 1",
  };
  std::vector<std::string> args = { "--IntraPeriod=32", "--DecodingRefreshType=1", "--GOPSize=8", "-f", "17" };
  for (int i = 0; i < 8; i++)
  {
    args.push_back(frameOption(i + 1, lines[i]));
  }
  auto cfg = configure(args);

  // The references of the first pictures that lie before POC 0 are dropped; the
  // references the checks mark as used, and the pictures referenced from their own
  // temporal layer, follow from the coding order 8 4 2 1 3 6 5 7 16 12 10.
  ASSERT_EQ(cfg->m_extraRPSs, 3);
  // Three pictures need an extra entry. POC 8 loses -2, -4 and -8 and keeps POC 0; POC 4 and POC 2
  // each lose POC -2. The other five refer to nothing before POC 0, for example POC 1 to 0, 2, 4
  // and 8, and so use their normal entries from the start.
  const ExpectedEntry expected[] = {
    { 0, 8, 1, 0, true, { -8, -10, -12, -16 }, { 1, 0, 0, 1 }, 0, 0, {} },
    { 1, 4, 2, 1, false, { -4, -6, 4 }, { 1, 0, 1 }, 1, 4, { 1, 1, 0, 0, 1 } },
    { 2, 2, 3, 2, true, { -2, -4, 2, 6 }, { 1, 1, 1, 1 }, 1, 2, { 1, 1, 1, 1 } },
    { 5, 6, 3, 2, true, { -2, -4, -6, 2 }, { 1, 1, 1, 1 }, 1, -3, { 1, 1, 1, 1, 0 } },
    { 7, 7, 4, 3, false, { -1, -3, -7, 1 }, { 1, 1, 1, 1 }, 1, -2, { 1, 0, 1, 1, 1 } },
    // Extra entries: POC 8 with only POC 0, then POC 4 and POC 2 predicted from the extra
    // entry before them.
    { 8, 8, 1, 0, true, { -8 }, { 1 }, 0, 0, {} },
    { 9, 4, 2, 1, false, { -4, 4 }, { 1, 1 }, 1, 4, { 1, 1 } },
    { 10, 2, 3, 2, false, { -2, 2, 6 }, { 1, 1, 1 }, 1, 2, { 1, 1, 1 } },
  };
  for (const ExpectedEntry& want : expected)
  {
    expectEntry(cfg->m_GOPList[want.index], want);
  }
  // Eight given and three extra entries fill indexes 0 to 10; the POC of -1 shows that entry 11
  // was left unused.
  EXPECT_EQ(cfg->m_GOPList[11].m_POC, -1);

  EXPECT_EQ(cfg->m_maxTempLayer, 4);
  // Pictures coded earlier but shown later, by layer: POC 4 waits behind POC 8, POC 2 behind 8 and
  // 4, POC 1 behind 8, 4 and 2. Layers above the highest one in use repeat its value.
  EXPECT_EQ(std::vector<int>(cfg->m_numReorderPics, cfg->m_numReorderPics + MAX_TLAYER),
            (std::vector<int>{ 0, 1, 2, 3, 3, 3, 3 }));
  // Four references, the most that an entry lists, plus the current picture.
  EXPECT_EQ(std::vector<int>(cfg->m_maxDecPicBuffering, cfg->m_maxDecPicBuffering + MAX_TLAYER),
            (std::vector<int>{ 5, 5, 5, 5, 5, 5, 5 }));
}

TEST(GopCompletion, EarlierPicturesFillAnExtraEntryUpToItsActiveReferences)
{
  // Two P pictures: POC 1 refers to 0 and -2, POC 2 to 0 and -2. At the start POC 2
  // keeps POC 0 and takes POC 1, the picture coded before it, nearest first.
  auto cfg = configure({ "--IntraPeriod=-1", "--GOPSize=2", frameOption(1, "P 1 0 0 0 1 0 0 0 2 2 -1 -3 0"),
                         frameOption(2, "P 2 0 0 0 1 0 0 0 2 2 -2 -4 0") });
  // With a GOP size of 2 the extra entries start at index 2. The test stops here on another count,
  // because entries 2 and 3 would then not be the ones meant below.
  ASSERT_EQ(cfg->m_extraRPSs, 2);
  const GOPEntry& first = cfg->m_GOPList[2];
  EXPECT_EQ(first.m_POC, 1);
  EXPECT_EQ(std::vector<int>(first.m_referencePics, first.m_referencePics + first.m_numRefPics),
            (std::vector<int>{ -1 }));
  // The first extra entry is coded explicitly, as there is no extra entry before it to predict
  // from.
  EXPECT_EQ(first.m_interRPSPrediction, 0);
  const GOPEntry& second = cfg->m_GOPList[3];
  EXPECT_EQ(second.m_POC, 2);
  EXPECT_EQ(std::vector<int>(second.m_referencePics, second.m_referencePics + second.m_numRefPics),
            (std::vector<int>{ -1, -2 }));
  EXPECT_EQ(std::vector<int>(second.m_usedByCurrPic, second.m_usedByCurrPic + second.m_numRefPics),
            (std::vector<int>{ 1, 1 }));
  EXPECT_EQ(second.m_interRPSPrediction, 1);
  // The delta is the POC of the entry predicted from minus the own POC: 1 - 2 = -1. Added to the
  // first entry's offset -1 and to 0 for its picture, it gives -2 and -1, both kept by the flags 1
  // 1.
  EXPECT_EQ(second.m_deltaRPS, -1);
  EXPECT_EQ(std::vector<int>(second.m_refIdc, second.m_refIdc + second.m_numRefIdc), (std::vector<int>{ 1, 1 }));
  EXPECT_TRUE(cfg->m_GOPList[0].m_refPic);  // POC 1 is referenced from its own layer
  // Two references plus the current picture.
  EXPECT_EQ(cfg->m_maxDecPicBuffering[0], 3);
}

TEST(ParameterChecks, MinimumSpatialSegmentationOfTheVui)
{
  const struct
  {
    int width, height;
    std::vector<std::string> args;
    // Four times the picture's samples divided by those of the largest segment, rounded down,
    // minus 4. Slices of 4 CTUs have 4 * 64 * 64 = 16384 samples: 4 * 2073600 / 16384 is 506,
    // giving 502. With wavefronts the divisor is (2 * 1080 + 1920) * 64 = 261120: 31 - 4 = 27. At
    // 176x144 the same sum gives 3 - 4 = -1, raised to 0. Column widths 5 and 10 leave 15 of 30
    // for the last tile, half the picture: 8 - 4 = 4.
    int value;
  } cases[] = {
    { 1920, 1080, {}, 0 },
    { 1920, 1080, { "--SliceMode=1", "--SliceArgument=4" }, 502 },
    { 1920, 1080, { "--WaveFrontSynchro=1" }, 27 },
    // A wavefront segment larger than the picture gives no restriction, not -1.
    { 176, 144, { "--WaveFrontSynchro=1" }, 0 },
    { 1920, 1080, { "--NumTileColumnsMinus1=1", "--TileUniformSpacing" }, 4 },
    // 31 CTU columns in 3 uniform tiles of 10, 10 and 11: the last tile, with the last
    // (partial or full) CTU, is the widest.
    { 1936, 1080, { "--NumTileColumnsMinus1=2", "--TileUniformSpacing" }, 7 },
    { 1984, 1080, { "--NumTileColumnsMinus1=2", "--TileUniformSpacing" }, 7 },
    { 1920, 1080, { "--NumTileColumnsMinus1=2", "--TileColumnWidthArray=5 10" }, 4 },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::to_string(c.width) + " " + ::testing::PrintToString(c.args));
    // The CTU size is set to 64 because the expected values depend on it, and the two VUI options
    // are there so that the value is derived at all.
    std::vector<std::string> args = { "--VuiParametersPresent", "--BitstreamRestriction", "--CTUSize=64",
                                      "--SourceWidth=" + std::to_string(c.width),
                                      "--SourceHeight=" + std::to_string(c.height) };
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(configure(args)->m_minSpatialSegmentationIdc, c.value);
  }
  EXPECT_EQ(configure({ "--SliceMode=1", "--SliceArgument=4" })->m_minSpatialSegmentationIdc, 0);  // no VUI
}
}  // namespace
