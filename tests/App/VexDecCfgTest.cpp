/*
 * Tests the decoder's command line from two sides. The DecoderProgram tests run the real program
 * through runDecoderProgram and compare its exit code, standard error and parts of its standard
 * output. The DecoderConfiguration tests parse options in this process, mostly through
 * DecCfgProbe, and read the fields the parser filled. Most tests walk a table of cases, and input
 * files are written to vextest::tempPath locations just before they are needed.
 */
#include <gtest/gtest.h>

#include "TLibCommon/TComBuildInfo.h"
#include "VexDecRun.h"

namespace
{
using dectest::DecCfgProbe;
using dectest::runDecoderProgram;

// Compared at position 0 of standard output, so the leading newline and every space count. The
// platform part comes from buildPlatformTags() and so follows the build.
const std::string BANNER =
  "\nOrvo software: Decoder Version [Orvo-16.6-Pell-6.0-Sarn4.0] (including RExt)" + buildPlatformTags() + "\n";

TEST(DecoderProgram, CommandLineOutcomes)
{
  const std::string empty = vextest::tempPath("empty.bin");
  dectest::writeWholeFile(empty, "");
  // The explicit length 7 keeps the zero bytes: built from the bare literal, the string would end
  // at the first of them.
  const std::string aud = vextest::tempPath("aud.bin");
  // An access unit delimiter: start code, header (type 35), picture type 0 and the stop bit.
  dectest::writeWholeFile(aud, std::string("\x00\x00\x00\x01\x46\x01\x10", 7));
  const std::string picture = std::string(VEX_PROJECT_DIR "/testdata/corpus/intra_64x64.bin");
  const struct
  {
    std::vector<std::string> args;
    int exitCode;
    std::string err;
    std::string outPart;  // text standard output must hold
    bool decodes;         // the decoding run took place (its time is printed)
  } cases[] = {
    { {}, 1, "", "        --help", false },
    { { "-b", "/nonexistent/stream.bin" }, 1, "\nfailed to open bitstream file `/nonexistent/stream.bin' for reading\n",
      "", false },
    { { "-o", "out.yuv" }, 1, "No input file specified, aborting\n", "", false },
    { { "-b", empty, "--OutputColourSpaceConvert=RGB" }, 1, "Bad output colour space conversion string\n", "", false },
    { { "-b", empty, "--GPUid=abc" }, 1, "Error parsing option \"GPUid,-gpuid\" with argument \"abc\".\n", "",
      false },
    { { "-b", empty, "--Nope=1" }, 1, "command line error: Unknown option `Nope' (value:`1')\n", "", false },
    { { "-b", picture, "-w", "1", "--Nope=1", "extra" }, 0,
      "command line error: Unknown option `Nope' (value:`1')\nUnhandled argument ignored: `extra'\n",
      "\n Total Time: ", true },
    { { "-b", empty, "--OutputDecodedSEIMessagesFilename=/nonexistent/sei.txt" }, 1,
      "\nUnable to open file `/nonexistent/sei.txt' for writing decoded SEI messages\n", "", false },
    // A stream without pictures (empty, or an access unit delimiter alone) is an error.
    { { "-b", empty }, 1,
      "Warning: Attempt to decode an empty NAL unit\nError: no picture was decoded from `" + empty + "'\n",
      "\n Total Time: ", true },
    { { "-b", aud }, 1, "Error: no picture was decoded from `" + aud + "'\n",
      "Note: found NAL_UNIT_ACCESS_UNIT_DELIMITER\n", true },
    { { "-b", picture, "--SkipFrames=2" }, 1, "Error: no picture was decoded from `" + picture + "'\n", "", true },
  };
  for (const auto& c : cases)
  {
    // Names the arguments of the row in each failure message; the row without arguments gets a
    // label of its own.
    SCOPED_TRACE(c.args.empty() ? std::string("no arguments") : ::testing::PrintToString(c.args));
    const dectest::ProgramOutcome outcome = runDecoderProgram(c.args);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    // The whole of standard error is compared, so one additional warning fails the row.
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out.find(BANNER), 0u);
    EXPECT_NE(outcome.out.find(c.outPart), std::string::npos);
    // Exit code 1 alone does not tell whether decoding began: an unopened bitstream and
    // `--SkipFrames=2` both end with 1, but only the second prints its time.
    EXPECT_EQ(outcome.out.find("Total Time") != std::string::npos, c.decodes);
  }
}

// The decoder reports its kernel set after the banner; a VEX_KERNEL_ISA value that
// names none ends it with exit code 1.
TEST(DecoderProgram, KernelSetChoice)
{
  const std::string stream = std::string(VEX_PROJECT_DIR "/testdata/corpus/intra_64x64.bin");
  {
    // The program inherits the variable from this process. The block ends this setting before the
    // next one is made, so the two objects never overlap.
    const vextest::ScopedEnv kernelSet("VEX_KERNEL_ISA", "plain");
    const dectest::ProgramOutcome outcome = runDecoderProgram({ "-b", stream });
    EXPECT_EQ(outcome.exitCode, 0);
    // The kernel line is joined to BANNER, so nothing may be printed between the two.
    EXPECT_EQ(outcome.out.find(BANNER + "Kernel set (VEX_KERNEL_ISA): plain\n"), 0u) << outcome.out;
  }
  // Differs from the accepted "sse41" in case alone: names are matched case-sensitively.
  const vextest::ScopedEnv kernelSet("VEX_KERNEL_ISA", "SSE41");
  const dectest::ProgramOutcome outcome = runDecoderProgram({ "-b", stream });
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("VEX_KERNEL_ISA is \"SSE41\"; it must be \"plain\", \"sse41\" or \"avx2\""),
            std::string::npos)
    << outcome.err;
}

// `-d` fills both bit depths, while each long name fills one: `-d 10` gives 10 and 10,
// `--OutputBitDepth=10` gives 10 and 0. In the same way `-w 1` both respects the display window
// and lets an unknown option pass.
TEST(DecoderConfiguration, ShortNamesSharedByTwoOptionsSetBoth)
{
  const struct
  {
    std::vector<std::string> args;
    int lumaDepth, chromaDepth, respectWindow;
    bool accepted;  // with an unknown option
  } cases[] = {
    { { "-d", "10" }, 10, 10, 0, false },
    { { "--OutputBitDepth=10" }, 10, 0, 0, false },
    { { "--OutputBitDepthC=8" }, 0, 8, 0, false },
    { { "-w", "1" }, 0, 0, 1, true },
    { { "--WarnUnknowParameter=1" }, 0, 0, 0, true },
    { { "--RespectDefDispWindow=1" }, 0, 0, 1, false },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.args.front());
    DecCfgProbe cfg;
    // The unknown option stands before those of the row, so a later `-w 1` must still be able to
    // excuse it.
    std::vector<std::string> args = { "-b", "stream.bin", "--Unknown=3" };
    args.insert(args.end(), c.args.begin(), c.args.end());
    testing::internal::CaptureStderr();
    EXPECT_EQ(cfg.parse(args), c.accepted);
    // Ends the capture and drops the text; GoogleTest allows one standard error capture at a time,
    // so the next row needs this one closed.
    testing::internal::GetCapturedStderr();
    // The fields are checked for refused command lines too: options after the unknown one are
    // still stored.
    EXPECT_EQ(cfg.m_outputBitDepth[0], c.lumaDepth);
    EXPECT_EQ(cfg.m_outputBitDepth[1], c.chromaDepth);
    EXPECT_EQ(cfg.m_respectDefDispWindow, c.respectWindow);
  }
}

// "UNCHANGED" gives 0 but "unchanged" gives 4, so the comparison is case-sensitive.
TEST(DecoderConfiguration, OutputColourSpaceNames)
{
  const struct
  {
    const char* name;
    int value;
  } cases[] = { { "", 0 },         { "UNCHANGED", 0 }, { "YCrCbtoYCbCr", 1 }, { "GBRtoRGB", 3 },
                { "YCbCrtoYYY", 4 }, { "unchanged", 4 }, { "RGBtoGBR", 4 } };
  for (const auto& c : cases)
  {
    EXPECT_EQ(VexDecCfg::parseOutputColourSpaceConvert(c.name), c.value) << c.name;
  }
}

// A value outside 0 to 63 is reported and skipped, and repeated values are kept: "0\n-5\n0" gives
// { 0, 0 }. The value -1 empties the list and ends the reading, whereas text that is no number
// ends it with the values so far. A list with values but without 0 is refused, yet stays in the
// field.
TEST(DecoderConfiguration, TargetLayerIdFile)
{
  const std::string path = vextest::tempPath("layers.txt");
  const struct
  {
    const char* contents;  // null: no such file
    bool accepted;
    std::vector<int32_t> layers;
    std::string err;  // with %s for the file name
  } cases[] = {
    { "0 1", true, { 0, 1 }, "" },
    { "1 2", false, { 1, 2 }, "TargetDecLayerIdSet must contain LayerId=0, aborting" },
    { "0 -1 3", true, {}, "" },
    { "", true, {}, "No LayerId could be parsed in file %s. Decoding all LayerIds as default.\n" },
    { "0 64", true, { 0 }, "Warning! Parsed LayerId 64 is not within allowed range [0,63]. Ignoring this value.\n" },
    { "0\n-5\n0", true, { 0, 0 },
      "Warning! Parsed LayerId -5 is not within allowed range [0,63]. Ignoring this value.\n" },
    { "0 x 1", true, { 0 }, "" },
    { nullptr, true, {}, "File %s could not be opened. Using all LayerIds as default.\n" },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.contents != nullptr ? c.contents : "(no file)");
    // The missing file needs a name of its own, because earlier rows have already created
    // layers.txt.
    const std::string file = c.contents != nullptr ? path : vextest::tempPath("missing-layers.txt");
    if (c.contents != nullptr)
    {
      dectest::writeWholeFile(file, c.contents);
    }
    DecCfgProbe cfg;
    testing::internal::CaptureStderr();
    EXPECT_EQ(cfg.parse({ "-b", "stream.bin", "-l", file }), c.accepted);
    const std::string err = testing::internal::GetCapturedStderr();
    std::string expected = c.err;
    // Messages without the placeholder stay as they are; replace() at npos would throw. The 2
    // below is the length of "%s".
    const size_t at = expected.find("%s");
    if (at != std::string::npos)
    {
      expected.replace(at, 2, file);
    }
    EXPECT_EQ(err, expected);
    EXPECT_EQ(cfg.m_targetDecLayerIdSet, c.layers);
  }
}
}  // namespace

#if defined(__linux__)
// Both banners name the platform the program was built for, never a fixed one.
TEST(DecoderProgram, BannerNamesTheRealPlatform)
{
  // A run without arguments is enough, as the banner comes before the help text. The tags are
  // spelled out here, since BANNER takes them from buildPlatformTags() and could repeat a wrong
  // one.
  const auto outcome = runDecoderProgram({});
  EXPECT_NE(outcome.out.find("(including RExt)[Linux]["), std::string::npos) << outcome.out.substr(0, 120);
  EXPECT_EQ(outcome.out.find("[Windows]"), std::string::npos);
}
#endif
