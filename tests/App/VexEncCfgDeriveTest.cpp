/*
 * Runs the configuration parser on short option lists and checks the settings it derives from
 * them: frame counts, bit depths, profile constraints, padding, delta QPs, tiles and SEI payloads.
 * A successful case goes through derive(), which adds its options to a common base and hands back
 * the parsed object, whose fields are then compared with worked values. A refused case goes
 * through EXPECT_CONFIG_EXIT, which parses in a child process and expects exit code 1. Parsing
 * also writes process-wide values such as ClipParam::cquantiz, so a test must read those before it
 * derives another configuration.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "VexEncCfgProbe.h"
#include "common/TestSupport.h"

namespace
{
using cfgtest::ProbeCfg;

// A configuration parsed from the base options plus the given ones.
std::unique_ptr<ProbeCfg> derive(const std::vector<std::string>& extra)
{
  // The base is ten 1080p frames. Expected values in the tests below, such as 4 frames at a
  // subsample ratio of 3, are worked out from these numbers, so changing them changes many
  // results.
  std::vector<std::string> args = { "--SourceWidth=1920", "--SourceHeight=1080", "-f", "10" };
  // The extra options go last so that they override the base: "-f 40" replaces the 10 frames, and
  // "--SourceWidth=1916" replaces the 1920.
  args.insert(args.end(), extra.begin(), extra.end());
  std::unique_ptr<ProbeCfg> cfg(new ProbeCfg());
  // This check is non-fatal because ASSERT macros need a void function. After a failed parse the
  // caller still receives the object and goes on to compare its fields.
  EXPECT_TRUE(cfg->parse(args));
  return cfg;
}

// The name ends in DeathTest so that GoogleTest runs this suite ahead of the ordinary ones. Every
// refusal test uses this fixture to get the process style set in SetUp.
class DerivedSettingsDeathTest : public ::testing::Test
{
protected:
  // In the threadsafe style the child starts the test binary afresh and runs this one test up to
  // its death statement, rather than continuing from a plain fork. GoogleTest restores its flags
  // after each test, so the setting has to be made in SetUp.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The statement runs in a child process, so its exit and its process-wide writes do not reach the
// other tests. If parse() returns instead of exiting, the expectation fails. The regex is searched
// for within the child's stderr, so part of a message is enough. Callers wrap the vector in
// parentheses, because the preprocessor would otherwise split the braced list at its commas.
#define EXPECT_CONFIG_EXIT(args, messageRegex)                                     \
  EXPECT_EXIT(                                                                     \
    {                                                                              \
      ProbeCfg cfg;                                                                \
      cfg.parse(args);                                                             \
    },                                                                             \
    ::testing::ExitedWithCode(1), messageRegex)

TEST(DerivedSettings, FrameCountsUnderSubsamplingAndFieldCoding)
{
  // Subsampling rounds up: frames 0, 3, 6 and 9 of the ten are kept, which makes 4. The height is
  // untouched without field coding.
  auto cfg = derive({ "--TemporalSubsampleRatio=3" });
  EXPECT_EQ(cfg->m_framesToBeEncoded, 4);
  EXPECT_EQ(cfg->m_sourceHeight, 1080);

  // Each of the 4 kept frames becomes two fields, giving 8 pictures of 1080 / 2 = 540 lines. The
  // full height survives in m_sourceFrameHeight.
  cfg = derive({ "--TemporalSubsampleRatio=3", "--FieldCoding" });
  EXPECT_EQ(cfg->m_framesToBeEncoded, 8);
  EXPECT_EQ(cfg->m_sourceHeight, 540);
  EXPECT_EQ(cfg->m_sourceFrameHeight, 1080);
}

TEST(DerivedSettings, OwnedStringsAndForcedValues)
{
  auto cfg = derive({ "-i", "in.yuv", "--BitstreamFile=out.bin", "--GPUid=-3", "--StrongIntraSmoothing=1",
                      "--InputColourSpaceConvert=RGBtoGBR" });
  EXPECT_STREQ(cfg->m_pchInputFile, "in.yuv");
  EXPECT_STREQ(cfg->m_pchBitstreamFile, "out.bin");
  // File names that were not given stay null, whereas the model prefix below falls back to a
  // default path.
  EXPECT_EQ(cfg->m_pchReconFile, nullptr);
  EXPECT_EQ(cfg->m_pchdQPFile, nullptr);
  EXPECT_STREQ(cfg->m_pchCNNModelPrefix, "./CaffeModel/");
  // The negative GPU id comes out as 0, and strong intra smoothing ends up off although the
  // options ask for it.
  EXPECT_EQ(cfg->m_gpuId, 0);
  EXPECT_FALSE(cfg->m_strongIntraSmoothing);
  EXPECT_EQ(cfg->m_inputColourSpaceConvert, IPCOLOURSPACE_RGBtoGBR);
  // The name match is case-sensitive. An unknown name does not fail the parse but yields the
  // enum's count value, so code that uses the setting must expect a value that is no real
  // conversion.
  EXPECT_EQ(derive({ "--InputColourSpaceConvert=rgbtogbr" })->m_inputColourSpaceConvert,
            NUMBER_INPUT_COLOUR_SPACE_CONVERSIONS);
}

TEST(DerivedSettings, BitDepthsFollowEachOtherAndSetTheProcessWideValues)
{
  const int L = CHANNEL_TYPE_LUMA;
  const int C = CHANNEL_TYPE_CHROMA;
  // With the input depth alone given, the MSB-extended, internal and output depths take the same
  // value in both channels, and equal input and internal depths need no clip bound shift.
  auto cfg = derive({ "--InputBitDepth=10" });
  for (int ch : { L, C })
  {
    EXPECT_EQ(cfg->m_inputBitDepth[ch], 10);
    EXPECT_EQ(cfg->m_MSBExtendedBitDepth[ch], 10);
    EXPECT_EQ(cfg->m_internalBitDepth[ch], 10);
    EXPECT_EQ(cfg->m_outputBitDepth[ch], 10);
  }
  EXPECT_EQ(ClipParam::cquantiz, 0);

  // The MSB-extended depth follows the input (8), while the output depth follows the internal one
  // (10). The shift is the difference, 10 - 8 = 2.
  cfg = derive({ "--InputBitDepth=8", "--InternalBitDepth=10" });
  EXPECT_EQ(cfg->m_MSBExtendedBitDepth[L], 8);
  EXPECT_EQ(cfg->m_MSBExtendedBitDepth[C], 8);
  EXPECT_EQ(cfg->m_internalBitDepth[C], 10);
  EXPECT_EQ(cfg->m_outputBitDepth[L], 10);
  EXPECT_EQ(cfg->m_outputBitDepth[C], 10);
  EXPECT_EQ(ClipParam::cquantiz, 2);
  // These are process-wide copies of the internal depths, overwritten by each successful
  // derivation here, so they describe the latest configuration and not necessarily the object at
  // hand.
  EXPECT_EQ(g_internalBitDepthLuma, 10);
  EXPECT_EQ(g_internalBitDepthChroma, 10);
  EXPECT_EQ(ClipParam::nbBitsY, 10);
  // The upper clip bound is the largest value of the internal depth, 2^10 - 1 = 1023.
  EXPECT_EQ(cfg->m_clipParam.max(COMPONENT_Y), 1023);

  // Chroma output follows the chroma internal depth, not the luma output option: OutputBitDepth=8
  // sets luma to 8, while chroma stays at 12 and its clip maximum becomes 2^12 - 1 = 4095.
  cfg = derive({ "--InputBitDepth=8", "--InternalBitDepth=10", "--InternalBitDepthC=12", "--OutputBitDepth=8" });
  EXPECT_EQ(cfg->m_outputBitDepth[L], 8);
  EXPECT_EQ(cfg->m_outputBitDepth[C], 12);
  EXPECT_EQ(ClipParam::nbBitsUV, 12);
  EXPECT_EQ(cfg->m_clipParam.min(COMPONENT_Cr), 0);
  EXPECT_EQ(cfg->m_clipParam.max(COMPONENT_Cb), 4095);
}

// The shift is internal minus input depth, rounded down to an even number and limited to 0..6. So
// 11 - 8 = 3 gives 2, 13 - 4 = 9 gives 8 and then 6, and 8 - 11 = -3 gives 0.
TEST(DerivedSettings, ClipBoundShiftIsEvenAndWithinZeroToSix)
{
  const struct
  {
    int inputBitDepth, internalBitDepth, cquantiz;
  } cases[] = {
    { 8, 11, 2 },  // 3 extra bits
    { 4, 13, 6 },  // 9 extra bits, capped
    { 8, 16, 6 },
    { 10, 10, 0 },
    { 11, 8, 0 },  // fewer internal bits than input bits: no shift rather than a negative one
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.inputBitDepth);
    // The returned object is dropped at once, since the value under test is static and outlives
    // it.
    derive({ "--InputBitDepth=" + std::to_string(c.inputBitDepth),
             "--InternalBitDepth=" + std::to_string(c.internalBitDepth) });
    EXPECT_EQ(ClipParam::cquantiz, c.cquantiz);
  }
}

TEST(DerivedSettings, ChromaFormats)
{
  // The coding format copies the input format unless it is set itself. The reverse does not hold:
  // ChromaFormatIDC=444 leaves the input at its 4:2:0 default.
  auto cfg = derive({ "--InputChromaFormat=422" });
  EXPECT_EQ(cfg->m_InputChromaFormatIDC, CHROMA_422);
  EXPECT_EQ(cfg->m_chromaFormatIDC, CHROMA_422);
  cfg = derive({ "--ChromaFormatIDC=444" });
  EXPECT_EQ(cfg->m_InputChromaFormatIDC, CHROMA_420);
  EXPECT_EQ(cfg->m_chromaFormatIDC, CHROMA_444);
  // An unrecognised format parses successfully and yields the enum's count value, so it must not
  // be used as an index before it has been checked.
  EXPECT_EQ(derive({ "-cf", "411" })->m_chromaFormatIDC, NUM_CHROMA_FORMAT);
}

TEST(DerivedSettings, ProfilesAndTheirConstraints)
{
  // Explicit RExt names carry their constraints in the name. Plain main-RExt derives them from the
  // depth, chroma format and tools in use, picking a combination that can be larger than the
  // input: 4:0:0 at 10 bits gives 12 bits with 4:0:0, but 4:0:0 at 8 bits with the intra flag
  // gives 8 bits with 4:2:0. When both limits are given, they are taken as they stand.
  const struct
  {
    std::vector<std::string> args;
    Profile::Name profile;
    unsigned bitDepthConstraint;
    ChromaFormat chromaConstraint;
    // The two flags are independent for explicit names: main_444_still_picture sets onePicture
    // alone, while main_444_16_still_picture sets both.
    bool intra, onePicture;
  } cases[] = {
    { { "--Profile=main_422_10" }, Profile::MAINREXT, 10, CHROMA_422, false, false },
    { { "--Profile=main_444_still_picture" }, Profile::MAINREXT, 8, CHROMA_444, false, true },
    { { "--Profile=main_444_16_still_picture" }, Profile::MAINREXT, 16, CHROMA_444, true, true },
    { { "--Profile=monochrome12" }, Profile::MAINREXT, 12, CHROMA_400, false, false },
    { { "--Profile=main_12_intra" }, Profile::MAINREXT, 12, CHROMA_420, true, false },
    // main-RExt with automatic constraints.
    { { "--Profile=main-RExt" }, Profile::MAINREXT, 12, CHROMA_420, false, false },
    { { "--Profile=main-RExt", "--MaxCUChromaQpAdjustmentDepth=0" }, Profile::MAINREXT, 10, CHROMA_422, false, false },
    { { "--Profile=main-RExt", "--InputChromaFormat=400" }, Profile::MAINREXT, 8, CHROMA_400, false, false },
    { { "--Profile=main-RExt", "--InputChromaFormat=400", "--InputBitDepth=10" }, Profile::MAINREXT, 12, CHROMA_400, false, false },
    { { "--Profile=main-RExt", "--InputChromaFormat=400", "--IntraConstraintFlag" }, Profile::MAINREXT, 8, CHROMA_420, true, false },
    { { "--Profile=main-RExt", "--InputChromaFormat=444", "--InputBitDepth=9" }, Profile::MAINREXT, 10, CHROMA_444, false, false },
    { { "--Profile=main-RExt", "--ExtendedPrecision" }, Profile::MAINREXT, 16, CHROMA_444, false, false },
    { { "--Profile=main-RExt", "--InternalBitDepth=13" }, Profile::MAINREXT, 16, CHROMA_444, false, false },
    { { "--Profile=main-RExt", "--ResidualRotation" }, Profile::MAINREXT, 8, CHROMA_444, false, false },
    { { "--Profile=main-RExt", "--InputChromaFormat=400", "--TransformSkipLog2MaxSize=3" }, Profile::MAINREXT, 16, CHROMA_400, false, false },
    { { "--Profile=main-RExt", "--MaxBitDepthConstraint=12", "--MaxChromaFormatConstraint=422" }, Profile::MAINREXT, 12, CHROMA_422, false, false },
    { { "--Profile=main-RExt", "--OnePictureOnlyConstraintFlag", "--IntraConstraintFlag", "--InputBitDepth=10" }, Profile::MAINREXT, 16, CHROMA_444, true, true },
    { { "--Profile=high-throughput-RExt" }, Profile::HIGHTHROUGHPUTREXT, 16, CHROMA_444, false, false },
    { { "--Profile=high-throughput-RExt", "--MaxBitDepthConstraint=10", "--MaxChromaFormatConstraint=422" }, Profile::HIGHTHROUGHPUTREXT, 10, CHROMA_422, false, false },
    // Other profiles: the bit-depth constraint follows the profile whatever was given.
    { { "--Profile=main", "--InternalBitDepth=10", "--MaxBitDepthConstraint=12" }, Profile::MAIN, 8, CHROMA_420, false, false },
    { { "--Profile=main10", "--MaxChromaFormatConstraint=422" }, Profile::MAIN10, 10, CHROMA_422, false, false },
    { {}, Profile::NONE, 8, CHROMA_420, false, false },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto cfg = derive(c.args);
    EXPECT_EQ(cfg->m_profile, c.profile);
    EXPECT_EQ(cfg->m_bitDepthConstraint, c.bitDepthConstraint);
    // Outside the RExt profiles the chroma limit is handled differently from the bit depth: main10
    // keeps a given 4:2:2 limit, whereas main resets a given 12 bits to 8.
    EXPECT_EQ(cfg->m_chromaFormatConstraint, c.chromaConstraint);
    EXPECT_EQ(cfg->m_intraConstraintFlag, c.intra);
    EXPECT_EQ(cfg->m_onePictureOnlyConstraintFlag, c.onePicture);
  }
}

TEST_F(DerivedSettingsDeathTest, ContradictoryProfileConstraintsAreRefused)
{
  // An explicit RExt name already fixes both limits, so giving one as an option as well is refused
  // rather than ignored.
  EXPECT_CONFIG_EXIT((std::vector<std::string>{ "--Profile=main_422_10", "--MaxBitDepthConstraint=12" }),
                     "Error: The bit depth and chroma format constraints are not used when an explicit RExt profile");
  // One limit without the other is refused. Either both are derived or both are given, as in the
  // accepted 12-bit 4:2:2 case of the profile table.
  EXPECT_CONFIG_EXIT((std::vector<std::string>{ "--Profile=main-RExt", "--MaxBitDepthConstraint=12" }),
                     "must either both be specified or both be configured automatically");
  // This rule binds main-RExt, where the flags come from options. The explicit
  // main_444_still_picture profile is accepted with the intra flag false.
  EXPECT_CONFIG_EXIT((std::vector<std::string>{ "--Profile=main-RExt", "--OnePictureOnlyConstraintFlag" }),
                     "Error: Intra constraint flag must be true when one_picture_only_constraint_flag is true");
}

TEST(DerivedSettings, ConformanceWindowModes)
{
  // In mode 1 the size is rounded up and the window hides the added samples: with a minimum size
  // of 16, 1080 becomes 1088 and bottom is 8. With field coding, each 540-line field grows to 544,
  // so bottom is 4 per field while padY is 8 per frame. Mode 2 adds the given padding, 1920 + 8 =
  // 1928. Mode 0 clears window and padding, and mode 5 keeps both as given without enlarging the
  // picture.
  const struct
  {
    std::vector<std::string> args;
    int width, height, frameHeight, left, right, top, bottom, padX, padY;
  } cases[] = {
    { { "--ConformanceWindowMode=1" }, 1920, 1080, 0, 0, 0, 0, 0, 0, 0 },
    { { "--ConformanceWindowMode=1", "--MinQTLumaISlice=16" }, 1920, 1088, 0, 0, 0, 0, 8, 0, 8 },
    { { "--ConformanceWindowMode=1", "--SourceWidth=1916", "--FieldCoding" }, 1920, 544, 1088, 0, 4, 0, 4, 4, 8 },
    { { "--ConformanceWindowMode=2", "-pdx", "8", "-pdy", "4" }, 1928, 1084, 0, 0, 8, 0, 4, 8, 4 },
    { { "--ConformanceWindowMode=0", "--ConfWinLeft=2", "--HorizontalPadding=8" }, 1920, 1080, 0, 0, 0, 0, 0, 0, 0 },
    { { "--ConformanceWindowMode=5", "--ConfWinLeft=2", "--HorizontalPadding=8" }, 1920, 1080, 0, 2, 0, 0, 0, 8, 0 },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto cfg = derive(c.args);
    EXPECT_EQ(cfg->m_sourceWidth, c.width);
    EXPECT_EQ(cfg->m_sourceHeight, c.height);
    // A frameHeight of 0 in the table means the row does not check it; the field-coded row does.
    if (c.frameHeight != 0)
    {
      EXPECT_EQ(cfg->m_sourceFrameHeight, c.frameHeight);
    }
    EXPECT_EQ(cfg->m_confWinLeft, c.left);
    EXPECT_EQ(cfg->m_confWinRight, c.right);
    EXPECT_EQ(cfg->m_confWinTop, c.top);
    EXPECT_EQ(cfg->m_confWinBottom, c.bottom);
    EXPECT_EQ(cfg->m_horizontalPadding, c.padX);
    EXPECT_EQ(cfg->m_verticalPadding, c.padY);
  }
}

TEST(DerivedSettings, ExplicitWindowWarnsAndDropsPadding)
{
  ::testing::internal::CaptureStderr();
  // Mode 3 takes the window from the options. With no edge set it warns and carries on, then warns
  // again because the padding is discarded. The text is compared in full, so the order of the two
  // warnings matters and any other stderr output would fail the test.
  auto cfg = derive({ "--ConformanceWindowMode=3", "-pdy", "8" });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Warning: Conformance window enabled, but all conformance window parameters set to zero\n"
            "Warning: Conformance window enabled, padding parameters will be ignored\n");
  EXPECT_EQ(cfg->m_verticalPadding, 0);
  EXPECT_EQ(cfg->m_sourceHeight, 1080);

  ::testing::internal::CaptureStderr();
  cfg = derive({ "--ConformanceWindowMode=3", "--ConfWinBottom=8" });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(cfg->m_confWinBottom, 8);
}

TEST_F(DerivedSettingsDeathTest, PaddingMustSuitTheChromaSubsampling)
{
  // Rounding 1917 up to 1920 needs 3 columns of padding, and 4:2:0 chroma cannot represent an odd
  // number of luma samples. The height case is the same, from 1077 to 1080.
  EXPECT_CONFIG_EXIT((std::vector<std::string>{ "--ConformanceWindowMode=1", "--SourceWidth=1917" }),
                     "Error: picture width is not an integer multiple of the specified chroma subsampling");
  EXPECT_CONFIG_EXIT((std::vector<std::string>{ "--ConformanceWindowMode=1", "--SourceHeight=1077" }),
                     "Error: picture height is not an integer multiple of the specified chroma subsampling");
  // Automatic padding rounds to a size taken from these minimums. With all three at zero there is
  // no size to round to, so the parse has to stop before the rounding.
  EXPECT_CONFIG_EXIT((std::vector<std::string>{ "--ConformanceWindowMode=1", "--MinQTLumaISlice=0",
                                                "--MinQTChromaISlice=0", "--MinQTNonISlice=0" }),
                     "automatic padding needs");
}

TEST(DerivedSettings, DeltaQpArrayFromTheIncrementFrameAndTheFile)
{
  // The increment frame counts source frames, so it is converted to a coded picture index: (20 - 4
  // skipped) / 2 = 8. Entries from 8 onwards get 1. The 40 frames subsampled by 2 give the 20
  // pictures.
  auto cfg = derive({ "-f", "40", "--QPIncrementFrame=20", "--FrameSkip=4", "--TemporalSubsampleRatio=2" });
  ASSERT_EQ(cfg->m_framesToBeEncoded, 20);
  for (int i = 0; i < 22; i++)  // 20 pictures + GOPSize 1 + 1
  {
    EXPECT_EQ(cfg->m_aidQP[i], i >= 8 ? 1 : 0) << i;
  }
  // An option with nothing after the equals sign counts as not present, so no step is added to the
  // array.
  cfg = derive({ "--QPIncrementFrame=" });
  EXPECT_FALSE(cfg->m_qpIncrementFrame.bPresent);
  EXPECT_EQ(cfg->m_aidQP[10], 0);

  const std::string path = vextest::tempPath("dqp.txt");
  {
    std::ofstream out(path);
    // Reading stops at the first token that is not a number, so the 7 after "x" is never used.
    out << "3 -2\n5 x 7\n";
  }
  cfg = derive({ "--dQPFile=" + path, "--QPIncrementFrame=1" });
  // The three values from the file replace the start of the array, including the 1 that the
  // increment had put at index 1. The rest keep the increment. Twelve entries are 10 pictures +
  // GOP size 1 + 1.
  const std::vector<int> expected = { 3, -2, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1 };
  EXPECT_EQ(std::vector<int>(cfg->m_aidQP, cfg->m_aidQP + 12), expected);

  // A file that cannot be opened does not fail the parse, and the array stays at zero.
  cfg = derive({ "-m", vextest::tempPath("no-such-dqp.txt") });
  EXPECT_EQ(cfg->m_aidQP[0], 0);
}

TEST(DerivedSettings, SaoOffsetShiftsWhenAutomatic)
{
  // A shift of -1 asks for a value derived from QP and internal bit depth. Explicit values are
  // kept, as the luma shift of 1 below shows.
  auto cfg = derive({ "--InputBitDepth=12", "-q", "22", "--SaoLumaOffsetBitShift=-1", "--SaoChromaOffsetBitShift=-1" });
  EXPECT_EQ(cfg->m_saoOffsetBitShift[CHANNEL_TYPE_LUMA], 2);
  EXPECT_EQ(cfg->m_saoOffsetBitShift[CHANNEL_TYPE_CHROMA], 2);
  // Each channel uses its own internal depth: at the same QP of 22, chroma gets 2 at 12 bits but 0
  // at 10 bits.
  cfg = derive({ "--InputBitDepth=12", "--InternalBitDepthC=10", "-q", "22", "--SaoChromaOffsetBitShift=-1",
                 "--SaoLumaOffsetBitShift=1" });
  EXPECT_EQ(cfg->m_saoOffsetBitShift[CHANNEL_TYPE_LUMA], 1);
  EXPECT_EQ(cfg->m_saoOffsetBitShift[CHANNEL_TYPE_CHROMA], 0);
  cfg = derive({ "--InputBitDepth=12", "-q", "0", "--SaoLumaOffsetBitShift=-1" });
  EXPECT_EQ(cfg->m_saoOffsetBitShift[CHANNEL_TYPE_LUMA], 0);  // trunc(-0.72) clipped at 0
}

TEST(DerivedSettings, LumaLevelTablesReplaceTheOptions)
{
  // Each pair is a starting luma level and the delta QP applied from there. The default is the HDR
  // table, which runs from -3 at level 0 up to 6 at level 834.
  auto cfg = derive({ "--LumaLevelToDeltaQPMode=1" });
  // This reference points into the object that cfg owns. The next assignment to cfg destroys that
  // object, so hdr must not be used after it, and the SDR case takes a new reference.
  const auto& hdr = cfg->m_lumaLevelToDeltaQPMapping.mapping;
  ASSERT_EQ(hdr.size(), 10u);
  EXPECT_EQ(hdr.front(), std::make_pair(0, -3));
  EXPECT_EQ(hdr[4], std::make_pair(501, 1));
  EXPECT_EQ(hdr.back(), std::make_pair(834, 6));

  // The mapping given in the options is discarded in favour of the built-in SDR table, which has
  // 13 entries.
  cfg = derive({ "--LumaLevelToDeltaQPMode=1", "--isSDR", "--LumaLevelToDeltaQPMappingLuma=0 0" });
  const auto& sdr = cfg->m_lumaLevelToDeltaQPMapping.mapping;
  ASSERT_EQ(sdr.size(), 13u);
  EXPECT_EQ(sdr[1], std::make_pair(117, 1));
  EXPECT_EQ(sdr.back(), std::make_pair(484, 12));

  EXPECT_TRUE(derive({})->m_lumaLevelToDeltaQPMapping.mapping.empty());
}

TEST(DerivedSettings, TilesOfExplicitSpacing)
{
  // Two widths describe three columns, since the count option is the number of columns minus 1 and
  // the last column has no entry of its own.
  auto cfg = derive({ "--NumTileColumnsMinus1=2", "--TileColumnWidthArray=3 4", "--NumTileRowsMinus1=1",
                      "--TileRowHeightArray=5" });
  EXPECT_EQ(cfg->m_tileColumnWidth, (std::vector<unsigned>{ 3, 4 }));
  EXPECT_EQ(cfg->m_tileRowHeight, (std::vector<unsigned>{ 5 }));
  // With uniform spacing the list is dropped before its length matters. One width for three
  // columns would otherwise be refused, as the next test shows.
  cfg = derive({ "--TileUniformSpacing", "--NumTileColumnsMinus1=2", "--TileColumnWidthArray=3" });
  EXPECT_TRUE(cfg->m_tileColumnWidth.empty());
}

TEST_F(DerivedSettingsDeathTest, TileListsOfTheWrongLengthAreRefused)
{
  // The list must hold exactly NumTileColumnsMinus1 widths: one is too few for 2 here, and two are
  // too many for 1 in the next case.
  EXPECT_CONFIG_EXIT((std::vector<std::string>{ "--NumTileColumnsMinus1=2", "--TileColumnWidthArray=3" }), "");
  EXPECT_CONFIG_EXIT((std::vector<std::string>{ "--NumTileColumnsMinus1=1", "--TileColumnWidthArray=3,4" }), "");
  EXPECT_CONFIG_EXIT((std::vector<std::string>{ "--NumTileRowsMinus1=2", "--RowHeightArray=3" }), "");
}

TEST(DerivedSettings, KneeAndMasteringDisplayPayloads)
{
  auto cfg = derive({ "--SEIKneeFunctionInfo" });
  EXPECT_EQ(std::vector<int>(cfg->m_kneeSEIInputKneePoint, cfg->m_kneeSEIInputKneePoint + 3),
            (std::vector<int>{ 600, 800, 900 }));
  EXPECT_EQ(std::vector<int>(cfg->m_kneeSEIOutputKneePoint, cfg->m_kneeSEIOutputKneePoint + 3),
            (std::vector<int>{ 100, 250, 450 }));
  // Minus1=4 means five points. The default lists hold three, and the missing ones are filled with
  // 1 for input and 0 for output.
  cfg = derive({ "--SEIKneeFunctionInfo", "--SEIKneeFunctionNumKneePointsMinus1=4" });
  EXPECT_EQ(std::vector<int>(cfg->m_kneeSEIInputKneePoint, cfg->m_kneeSEIInputKneePoint + 5),
            (std::vector<int>{ 600, 800, 900, 1, 1 }));
  EXPECT_EQ(std::vector<int>(cfg->m_kneeSEIOutputKneePoint, cfg->m_kneeSEIOutputKneePoint + 5),
            (std::vector<int>{ 100, 250, 450, 0, 0 }));
  // A cancel message carries no points, so the array is not allocated and readers must test it for
  // null.
  EXPECT_EQ(derive({ "--SEIKneeFunctionInfo", "--SEIKneeFunctionCancelFlag" })->m_kneeSEIInputKneePoint, nullptr);

  // The primaries keep their defaults when only the white point is given; the two settings are
  // filled independently.
  cfg = derive({ "--SEIMasteringDisplayColourVolume", "--SEIMasteringDisplayWhitePoint=15635 16450" });
  EXPECT_EQ(std::vector<uint16_t>(cfg->m_masteringDisplayPrimaries, cfg->m_masteringDisplayPrimaries + 6),
            (std::vector<uint16_t>{ 0, 50000, 0, 0, 50000, 0 }));
  EXPECT_EQ(cfg->m_masteringDisplayWhitePoint[0], 15635);
  EXPECT_EQ(cfg->m_masteringDisplayWhitePoint[1], 16450);
}

// Each array is sized by a count or bit depth, not by the list the user gave. Longer lists are cut
// and shorter ones are padded with zeros.
TEST(DerivedSettings, ToneMapArraysAreSizedFromCheckedValues)
{
  std::string twenty;
  for (int i = 0; i < 20; i++)
  {
    twenty += std::to_string(i * 10) + " ";
  }
  // The loop yields 0 to 190, so this last value makes 21, five more than the 2^4 = 16 entries of
  // the table.
  twenty += "200";
  // 21 interval starts for a 4-bit target: the table has 16 entries and takes the first 16.
  auto cfg = derive({ "--SEIToneMappingInfo", "--SEIToneMapModelId=2", "--SEIToneMapTargetBitDepth=4",
                      "--SEIToneMapStartOfCodedInterval=" + twenty });
  ASSERT_NE(cfg->m_startOfCodedInterval, nullptr);
  // Index 15 is the last entry and holds 15 * 10 = 150; the values from 160 to 200 are dropped.
  EXPECT_EQ(cfg->m_startOfCodedInterval[15], 150);

  cfg = derive({ "--SEIToneMappingInfo", "--SEIToneMapModelId=2", "--SEIToneMapStartOfCodedInterval=0 64" });
  EXPECT_EQ(cfg->m_startOfCodedInterval[1], 64);
  // Entries beyond the two given are zero. Reading index 255 relies on the default target depth
  // giving a table of at least 256 entries.
  EXPECT_EQ(cfg->m_startOfCodedInterval[255], 0);

  cfg = derive({ "--SEIToneMappingInfo", "--SEIToneMapModelId=3", "--SEIToneMapNumPivots=3",
                 "--SEIToneMapCodedPivotValue=10 20", "--SEIToneMapTargetPivotValue=30 40 50 60" });
  EXPECT_EQ(std::vector<int>(cfg->m_codedPivotValue, cfg->m_codedPivotValue + 3), (std::vector<int>{ 10, 20, 0 }));
  EXPECT_EQ(std::vector<int>(cfg->m_targetPivotValue, cfg->m_targetPivotValue + 3), (std::vector<int>{ 30, 40, 50 }));

  cfg = derive({ "--SEIToneMappingInfo", "--SEIToneMapModelId=3", "--SEIToneMapNumPivots=3" });
  // Without pivot lists nothing is allocated, even though the pivot count is 3.
  EXPECT_EQ(cfg->m_codedPivotValue, nullptr);
  // The user table is not made for another model, and nothing is made when cancelled.
  cfg = derive({ "--SEIToneMappingInfo", "--SEIToneMapModelId=3", "--SEIToneMapStartOfCodedInterval=1" });
  EXPECT_EQ(cfg->m_startOfCodedInterval, nullptr);
  cfg = derive({ "--SEIToneMappingInfo", "--SEIToneMapCancelFlag", "--SEIToneMapModelId=2",
                 "--SEIToneMapStartOfCodedInterval=1" });
  EXPECT_EQ(cfg->m_startOfCodedInterval, nullptr);
}

TEST(DerivedSettings, TimeSetsTakeTheirListElements)
{
  // Element i of each list goes to time set i, and lists may be separated by spaces or commas. A
  // set beyond the end of a list keeps zero or false: CountingType has one element, so set 1 reads
  // 0, and TimeOffset has two, so set 2 reads 0.
  auto cfg = derive({ "--SEITimeCodeEnabled", "--SEITimeCodeNumClockTs=5", "--SEITimeCodeTimeStampFlag=1 0 1",
                      "--SEITimeCodeCountingType=6", "--SEITimeCodeHoursValue=1,2,23", "--SEITimeCodeTimeOffset=-7 8" });
  EXPECT_TRUE(cfg->m_timeSetArray[0].clockTimeStampFlag);
  EXPECT_FALSE(cfg->m_timeSetArray[1].clockTimeStampFlag);
  EXPECT_TRUE(cfg->m_timeSetArray[2].clockTimeStampFlag);
  EXPECT_EQ(cfg->m_timeSetArray[0].countingType, 6);
  EXPECT_EQ(cfg->m_timeSetArray[1].countingType, 0);
  EXPECT_EQ(cfg->m_timeSetArray[2].hoursValue, 23);
  EXPECT_EQ(cfg->m_timeSetArray[0].timeOffsetValue, -7);
  EXPECT_EQ(cfg->m_timeSetArray[2].timeOffsetValue, 0);

  cfg = derive({ "--SEITimeCodeNumClockTs=2", "--SEITimeCodeTimeStampFlag=1" });
  EXPECT_FALSE(cfg->m_timeSetArray[0].clockTimeStampFlag);  // the SEI is off
}

TEST(DerivedSettings, MaximumCuDepthFromTheCtuSize)
{
  // The depth is the number of halvings from the CTU size down to 4 samples, or log2(size) - 2:
  // 128 gives 7 - 2 = 5, and 4 gives 0.
  const struct
  {
    unsigned ctuSize, depth;
  } cases[] = { { 128, 5 }, { 64, 4 }, { 16, 2 }, { 4, 0 }, { 256, 6 } };
  for (const auto& c : cases)
  {
    EXPECT_EQ(derive({ "--CTUSize=" + std::to_string(c.ctuSize) })->m_maxTotalCUDepth, c.depth) << c.ctuSize;
  }
}

TEST_F(DerivedSettingsDeathTest, ValuesThatWouldBreakTheDerivationAreRefused)
{
  // The frame count is divided by this ratio, so zero has to be refused before the derivation
  // reaches that step.
  EXPECT_CONFIG_EXIT((std::vector<std::string>{ "--TemporalSubsampleRatio=0" }),
                     "Error: Temporal subsample rate must be no less than 1");
  EXPECT_CONFIG_EXIT((std::vector<std::string>{ "--InternalBitDepth=17" }),
                     "Error: InternalBitDepth must be in the range of 1 to 16");
  EXPECT_CONFIG_EXIT((std::vector<std::string>{ "--InternalBitDepthC=-2" }),
                     "Error: InternalBitDepthC must be in the range of 1 to 16");
  EXPECT_CONFIG_EXIT((std::vector<std::string>{ "--LumaLevelToDeltaQPMode=2" }),
                     "lumaLevelToDeltaQPMode<LUMALVL_TO_DQP_NUM_MODES");
  // 999 and -1 are the values just outside the accepted range of 0 to 998. The check must come
  // first because the number sizes the knee point arrays.
  EXPECT_CONFIG_EXIT((std::vector<std::string>{ "--SEIKneeFunctionInfo", "--SEIKneeFunctionNumKneePointsMinus1=999" }),
                     "SEIKneeFunctionNumKneePointsMinus1 must be in the range of 0 to 998");
  EXPECT_CONFIG_EXIT((std::vector<std::string>{ "--SEIKneeFunctionInfo", "--SEIKneeFunctionNumKneePointsMinus1=-1" }),
                     "SEIKneeFunctionNumKneePointsMinus1 must be in the range of 0 to 998");
  // The interval list is supplied on purpose, because the table is made only when there is one.
  // Its size is two to the power of the target depth, so 255 must be rejected before that is
  // computed.
  EXPECT_CONFIG_EXIT((std::vector<std::string>{ "--SEIToneMappingInfo", "--SEIToneMapModelId=2",
                                                "--SEIToneMapTargetBitDepth=255", "--SEIToneMapStartOfCodedInterval=1" }),
                     "SEIToneMapTargetBitDepth must be in the range of 1 to 16");
  EXPECT_CONFIG_EXIT((std::vector<std::string>{ "--SEIToneMappingInfo", "--SEIToneMapModelId=3",
                                                "--SEIToneMapNumPivots=70000", "--SEIToneMapCodedPivotValue=1",
                                                "--SEIToneMapTargetPivotValue=1" }),
                     "SEIToneMapNumPivots must be in the range of 0 to 65535");
}
}  // namespace
