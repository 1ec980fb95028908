/*
 * Checks the text that the encoder configuration prints, down to its spacing. Most tests pass
 * extra options to reportOf, which returns the whole report, and then pick a single line with
 * lineOf or toolLineOf, or search for a block of neighbouring lines. Two cases need another route:
 * a profile combination that the checks refuse is printed through ProbeCfg directly, and a run
 * that ends the process goes through runConfiguration. The last test calls the profile name
 * functions without any configuration.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "VexEncCfgProbe.h"
#include "VexEncCfgRun.h"

namespace
{
using cfgtest::ConfigOutcome;
using cfgtest::configure;
using cfgtest::ProbeCfg;
using cfgtest::runConfiguration;
using cfgtest::withBase;

// Calls the free function configure, not the ProbeCfg member of the same name, and hands back only
// the text. The extra options come on top of a base set: with an empty list the report already
// shows in.yuv at 416x240 with two frames.
std::string reportOf(const std::vector<std::string>& extra)
{
  std::string out;
  configure(extra, &out);
  return out;
}

// The line of the report that starts with label, without its line end; empty when there
// is none.
std::string lineOf(const std::string& report, const std::string& label)
{
  // The first match wins, which matters for a short label. "QP " also begins the "QP adaptation"
  // line, and finds the plain QP line only because that one is printed earlier.
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line))
  {
    // A line shorter than the label compares as different, so empty lines need no separate test.
    if (line.compare(0, label.size(), label) == 0)
    {
      return line;
    }
  }
  // Tests use the empty result to show that a line is absent, so a misspelt label would make such
  // a check pass without testing anything.
  return std::string();
}

// The returned line keeps its label, so a searched part may include "TOOL CFG: " to pin down the
// first item.
std::string toolLineOf(const std::string& report)
{
  return lineOf(report, "TOOL CFG: ");
}

// Compares the complete report in one piece, so an added, dropped or reordered line fails here
// even if the other tests do not look at it. Other tests rely on these defaults as the contrast
// for their own options.
TEST(ConfigurationReport, DefaultToolsReportedLineByLine)
{
  // Adjacent literals join into one string, so the tool items form a single line up to the only
  // line end after "RRCNS:1 ". Uneven spacing, such as "4 /8" and the missing gap before
  // "SaveLoadSplitDecision", is part of the expected text.
  EXPECT_EQ(reportOf({}),
            "\n"
            "Input          File                    : in.yuv\n"
            "Bitstream      File                    : out.bin\n"
            "Reconstruction File                    : \n"
            "Real     Format                        : 416x240 30Hz\n"
            "Internal Format                        : 416x240 30Hz\n"
            "Sequence PSNR output                   : Linear average only\n"
            "Sequence MSE output                    : Disabled\n"
            "True Bitdepth PSNR                     : Disabled\n"
            "Frame MSE output                       : Disabled\n"
            "MS-SSIM output                         : Disabled\n"
            "Cabac-zero-word-padding                : Enabled\n"
            "Frame/Field                            : Frame based coding\n"
            "Frame index                            : 0 - 1 (2 frames)\n"
            "Profile                                : main\n"
            "CTU size / minQTL / minQTC / minQT          : 128 / 8 / 4 /8\n"
            "I slice: MaxBTSize: 32, 64; MaxBTDepth: 4, 0; MinBTSize: 4, 4\n"
            "P/B slice: MaxBTSize: 128; MaxBTDepth: 4; MinBTSize: 4\n"
            "SPS MaxBTDepth: 3; MaxBTDepthISliceL: 3; MaxBTDepthISliceC: 3\n"
            "RQT trans. size (min / max)            : 4 / 64\n"
            "Max RQT depth inter                    : 2\n"
            "Max RQT depth intra                    : 1\n"
            "Min PCM size                           : 8\n"
            "Motion search range                    : 96\n"
            "Intra period                           : 1\n"
            "Decoding refresh type                  : 0\n"
            "Deep Learning Framework                : Caffe\n"
            "Caffe model path                       : ./CaffeModel/\n"
            "Working Mode                           : CPU\n"
            "GPU id                                 : 0\n"
            "CNNLoopFilter                          : 1\n"
            "Rewriting parameter sets flag (RAP)    : Enabled\n"
            "QP                                     : 30\n"
            "Max dQP signaling depth                : 0\n"
            "Cb QP Offset                           : 0\n"
            "Cr QP Offset                           : 0\n"
            "QP adaptation                          : 0 (range=0)\n"
            "GOP size                               : 1\n"
            "Input bit depth                        : (Y:8, C:8)\n"
            "MSB-extended bit depth                 : (Y:8, C:8)\n"
            "Internal bit depth                     : (Y:8, C:8)\n"
            "PCM sample bit depth                   : (Y:8, C:8)\n"
            "Intra reference smoothing              : Enabled\n"
            "diff_cu_chroma_qp_offset_depth         : -1\n"
            "extended_precision_processing_flag     : Disabled\n"
            "implicit_rdpcm_enabled_flag            : Disabled\n"
            "explicit_rdpcm_enabled_flag            : Disabled\n"
            "transform_skip_rotation_enabled_flag   : Disabled\n"
            "transform_skip_context_enabled_flag    : Disabled\n"
            "cross_component_prediction_enabled_flag: Disabled\n"
            "high_precision_offsets_enabled_flag    : Disabled\n"
            "persistent_rice_adaptation_enabled_flag: Disabled\n"
            "cabac_bypass_alignment_enabled_flag    : Disabled\n"
            "log2_sao_offset_scale_luma             : 0\n"
            "log2_sao_offset_scale_chroma           : 0\n"
            "Cost function:                         : Lossy coding (default)\n"
            "RateControl                            : 0\n"
            "Max Num Merge Candidates               : 7\n"
            "\n"
            "TOOL CFG: IBD:0 HAD:1 RDQ:1 RDQTS:1 RDpenalty:0 LQP:0 SQP:0 ASR:0 MinSearchWindow:8 FEN:0 ECU:0 "
            "FDM:1 CFM:0 ESD:0 RQT:1 SaveLoadEncInfo: 1SaveLoadSplitDecision: 0TransformSkip:0 TransformSkipFast:0 "
            "TransformSkipLog2MaxSize:2 Slice: M=0 SliceSegment: M=0 CIP:0 SAO:1 PCM:0 TransQuantBypassEnabled:0 "
            "BBR:0 WPP:0 WPB:0 PME:2  WaveFrontSynchro:0 WaveFrontSubstreams:1 ScalingList:0 TMVPMode:1 AQpS:0 "
            "SignBitHidingFlag:1 RecalQP:0 ATMVP:1,  SubPUTLog2Size:2   OBMC: 1  OBMCBLK: 4 FRUC:1 FRUCF:1 "
            "FRUCR:8 FRUCRDepth:3  IMV:1  IMVMaxCand:4 IlluCompEnable:1  ALF:1 LCTUFast:1  EMT: 1(intra) "
            "1(inter) FEMT: 1(intra) 1(inter)  KLT: 0(intra) 0(inter) Intra4TapFilter:1 IntraBoundaryFilter:1 "
            "ExtIntraAngularMode:1 LMC:1 BIO:1 DMVR:1 PDPC:1 NSST:1 AFFINE:1 MRGCOMPLEX:1 ACLIP:1 "
            "BilateralFilter:1 BarcInter:0 BarcIntraChroma:0 BarcIntraLuma:1 FrameBasedFRUC:0 RRCNS:1 \n"
            "\n");
}

TEST(ConfigurationReport, FieldCodingAndConformanceWindowLines)
{
  // Five frames as ten fields from frame 2 on; the internal format is one field.
  const std::string fields =
    reportOf({ "--FieldCoding", "--TopFieldFirst", "--SEIPictureTiming=1", "-f", "5", "--FrameSkip=2" });
  // Half of the 240 lines make one field, hence 120, while the printed rate stays at 30Hz.
  EXPECT_EQ(lineOf(fields, "Internal Format"), "Internal Format                        : 416x120 30Hz");
  // The last index is start plus count minus one: 2 + 10 - 1 = 11. Searching for the three lines
  // as one block also checks their order and that nothing comes between them.
  EXPECT_NE(fields.find("Frame/Field                            : Field based coding\n"
                        "Field index                            : 2 - 11 (10 fields)\n"
                        "Field Order                            : Top field first\n"),
            std::string::npos);
  // The field line takes the place of the frame line, so the two must not appear together.
  EXPECT_EQ(lineOf(fields, "Frame index"), "");

  const std::string window = reportOf({ "--SourceWidth=1920", "--SourceHeight=1080", "--ConformanceWindowMode=3",
                                        "--ConfWinBottom=8", "--FrameRate=60", "--TemporalSubsampleRatio=2" });
  // The real format leaves out the conformance window, 1080 - 8 = 1072 lines, while the internal
  // format below keeps all 1080. Both show the subsampled rate, 60 / 2 = 30Hz.
  EXPECT_EQ(lineOf(window, "Real     Format"), "Real     Format                        : 1920x1072 30Hz");
  EXPECT_EQ(lineOf(window, "Internal Format"), "Internal Format                        : 1920x1080 30Hz");
  // The two frames of the base set are halved by the subsample ratio, leaving one frame with index
  // 0.
  EXPECT_EQ(lineOf(window, "Frame index"), "Frame index                            : 0 - 0 (1 frames)");
}

TEST(ConfigurationReport, OptionalLines)
{
  // Switches on several settings that change or add a line, so that one report serves all the
  // checks down to the rate control block.
  const std::string report = reportOf({ "--QPIncrementFrame=5", "--RateControl", "--TargetBitrate=500000",
                                        "--InitialQP=32", "--AdaptiveQP", "--MaxQPAdaptationRange=4", "--SAO=0",
                                        "--CostMode=mixed_lossless_lossy", "--ATMVP=0", "-o", "rec.yuv" });
  EXPECT_EQ(lineOf(report, "Reconstruction File"), "Reconstruction File                    : rec.yuv");
  // The note in brackets is added to the line only when an increment frame is given; the default
  // report ends after the 30.
  EXPECT_EQ(lineOf(report, "QP "), "QP                                     : 30 (incrementing internal QP at source frame 5)");
  EXPECT_EQ(lineOf(report, "QP adaptation"), "QP adaptation                          : 1 (range=4)");
  // The label is a common prefix of the luma and chroma offset lines, so one check covers both
  // being left out when SAO is off.
  EXPECT_EQ(lineOf(report, "log2_sao"), "");
  EXPECT_EQ(lineOf(report, "Cost function"),
            "Cost function:                         : Mixed_lossless_lossy coding with QP'=4 for lossless evaluation");
  // With rate control off, the merge candidate line directly follows "RateControl"; with it on,
  // six more lines come between. Those not set above show their defaults. The candidate count is 5
  // here against 7 in the default report, as ATMVP is off.
  EXPECT_NE(report.find("RateControl                            : 1\n"
                        "TargetBitrate                          : 500000\n"
                        "KeepHierarchicalBit                    : 0\n"
                        "LCULevelRC                             : 1\n"
                        "UseLCUSeparateModel                    : 1\n"
                        "InitialQP                              : 32\n"
                        "ForceIntraQP                           : 0\n"
                        "Max Num Merge Candidates               : 5\n"),
            std::string::npos);
  // The option sets only the cost mode; the fixed QP of 0 in the text does not come from the base
  // QP of 30.
  EXPECT_EQ(lineOf(reportOf({ "--CostMode=lossless" }), "Cost function"),
            "Cost function:                         : Lossless coding with fixed QP of 0");
  // Cross-component prediction works on 4:4:4 video, so the profile and the input chroma format
  // are changed along with it.
  EXPECT_EQ(lineOf(reportOf({ "--CrossComponentPrediction", "--ReconBasedCrossCPredictionEstimate",
                              "--Profile=main_444", "--InputChromaFormat=444", "--RRCNS=0" }),
                   "cross_component"),
            "cross_component_prediction_enabled_flag: Enabled (reconstructed-residual-based estimate)");
}

// Range extension profiles are printed as "main-RExt" with the specific name in brackets. The
// main10 case is the contrast: an ordinary profile appears by its name alone.
TEST(ConfigurationReport, RangeExtensionProfileNames)
{
  const struct
  {
    std::vector<std::string> args;
    // Only the text after the colon; the loop puts the padded label in front.
    std::string line;
  } cases[] = {
    { { "--Profile=main_444_16", "--InputChromaFormat=444", "--RRCNS=0" }, "main-RExt (main_444_16 [NON STANDARD])" },
    { { "--Profile=main_444_still_picture", "--InputChromaFormat=444", "-f", "1", "--RRCNS=0" },
      "main-RExt (main_444_still_picture)" },
    { { "--Profile=main_422_10", "--InputChromaFormat=422", "--RRCNS=0" }, "main-RExt (main_422_10)" },
    { { "--Profile=main10" }, "main10" },
  };
  for (const auto& c : cases)
  {
    // Names the failing case in the output, since all cases share the same check.
    SCOPED_TRACE(c.line);
    EXPECT_EQ(lineOf(reportOf(c.args), "Profile"), "Profile                                : " + c.line);
  }

  // A combination without a profile is refused by the checks; the report still names it.
  ProbeCfg invalid;
  // Only parse is usable here, as it stops before the checks. It adds nothing but the program
  // name, so the base settings must be put in with withBase. The assertion ends the test if
  // reading fails, because printing would then show a half-filled configuration.
  ASSERT_TRUE(invalid.parse(withBase({ "--Profile=main-RExt", "--MaxBitDepthConstraint=10",
                                       "--MaxChromaFormatConstraint=420" })));
  ::testing::internal::CaptureStdout();
  // Prints straight to stdout, so the call has to sit between starting and reading the capture.
  invalid.printConfiguration();
  EXPECT_EQ(lineOf(::testing::internal::GetCapturedStdout(), "Profile"),
            "Profile                                : main-RExt (INVALID REXT PROFILE)");
}

// The EMT, EMTFAST and KLT values act as bit masks, 1 for intra and 2 for inter. EMT=2 therefore
// prints 0(intra) 1(inter). EMTFAST=3 asks for both, but its intra part stays 0 because intra EMT
// is off. With EMT=0 the FEMT item is missing altogether.
TEST(ConfigurationReport, ToolLineItems)
{
  // Some items depend on the picture or on a mode. Wavefront coding gives one substream per CTU
  // row, and 240 lines with a CTU size of 128 need 2 rows. The "A=" argument of a slice item
  // appears only for a mode other than 0, and IBD turns to 1 when the internal depth of 10 exceeds
  // the input depth of 8.
  const struct
  {
    std::vector<std::string> args;
    // A piece of the tool line, often with its neighbours or the spaces around it, which fixes the
    // item's place and separators too. Each case holds one piece, so options that affect two
    // distant items are listed twice.
    std::string part;
  } cases[] = {
    { { "--EMT=2", "--EMTFAST=3" }, " EMT: 0(intra) 1(inter) FEMT: 0(intra) 1(inter)  KLT:" },
    { { "--EMT=0", "--KLT=1" }, " EMT: 0(intra) 0(inter)  KLT: 1(intra) 0(inter) " },
    { { "--SaveLoadEncInfo=0", "--SaveLoadSplitDecision=1" }, "SaveLoadEncInfo: 0SaveLoadSplitDecision: 1TransformSkip:" },
    { { "--SliceMode=1", "--SliceArgument=10", "--SliceSegmentMode=2", "--SliceSegmentArgument=1500" },
      "Slice: M=1 A=10 SliceSegment: M=2 A=1500 CIP:" },
    { { "--TransquantBypassEnableFlag", "--CUTransquantBypassFlagForce" }, "HAD:0 " },
    { { "--TransquantBypassEnableFlag", "--CUTransquantBypassFlagForce" }, "TransQuantBypassEnabled: =1BBR:0 " },
    { { "--TransquantBypassEnableFlag" }, "TransQuantBypassEnabled:1 BBR:0 " },
    { { "--WaveFrontSynchro=1" }, " WaveFrontSynchro:1 WaveFrontSubstreams:2 ScalingList:0 " },
    { { "--PCMEnabledFlag" }, "PCM:1 " },
    { { "--LumaLevelToDeltaQPMode=1", "--isSDR" }, "LQP:1 SdrLQPLUT 1 SQP:0 " },
    { { "--InternalBitDepth=10", "--Profile=main10" }, "TOOL CFG: IBD:1 " },
    { { "--AClip=0", "--OBMCBLK=8" }, " OBMC: 1  OBMCBLK: 8 " },
    { { "--AClip=0", "--OBMCBLK=8" }, "ACLIP:0 " },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.part);
    // If the report has no tool line, the searched text is empty and the case fails as it should.
    EXPECT_NE(toolLineOf(reportOf(c.args)).find(c.part), std::string::npos);
  }
}

// A block size other than 4 or 8 is noticed only while the tool line is being built. The run must
// end with exit code 1, and the captured output must stop before the OBMC item.
TEST(ConfigurationReport, UnsupportedObmcBlockSizeEndsTheRun)
{
  // Returns exit code and output as data, so the test can look at both streams after the run has
  // ended.
  const ConfigOutcome outcome = runConfiguration(withBase({ "--OBMCBLK=6" }));
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err, "Error: OBMCBLK must be 4 or 8 (it is 6)\n");
  EXPECT_EQ(outcome.out.find(" OBMC:"), std::string::npos);
}

// Covers the two name functions directly, including values that have no name, which they treat
// differently.
TEST(ConfigurationReport, ProfileNames)
{
  const struct
  {
    Profile::Name profile;
    const char* name;
  } cases[] = {
    { Profile::NONE, "none" },           { Profile::MAIN, "main" },
    { Profile::MAIN10, "main10" },       { Profile::MAINSTILLPICTURE, "main-still-picture" },
    { Profile::MAINREXT, "main-RExt" },  { Profile::HIGHTHROUGHPUTREXT, "high-throughput-RExt" },
  };
  for (const auto& c : cases)
  {
    // Compares the characters; comparing the two pointers would depend on how literals are stored.
    EXPECT_STREQ(profileToString(c.profile), c.name);
  }
  // The call ends the process, so EXPECT_EXIT runs it in a child process and matches the child's
  // stderr. The anchors at both ends allow no other output there.
  EXPECT_EXIT(profileToString((Profile::Name)9), ::testing::ExitedWithCode(1),
              "^ERROR: Unknown profile \"9\" in profileToString\n$");

  EXPECT_STREQ(extendedProfileToString(EXT_PROFILE_MAINSTILLPICTURE), "main_still_picture");
  EXPECT_STREQ(extendedProfileToString(EXT_PROFILE_MAIN_444_16_STILL_PICTURE), "main_444_16_still_picture");
  // Unlike profileToString, an extended value without a name yields an empty string and the
  // process goes on, so the caller has to handle the empty result.
  EXPECT_STREQ(extendedProfileToString((ExtendedProfileName)1111), "");
}
}  // namespace
