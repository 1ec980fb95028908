// Runs the VexEncoder program: help, option errors, refused configurations, a missing
// input file and the stop after the encoder is set up.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "StandInModels.h"
#include "VexEncCfgRun.h"
#include "common/TestSupport.h"

namespace
{
struct ProgramOutcome
{
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string quoted(const std::string& text)
{
  return "'" + text + "'";
}

// shellPrefix comes before the program in the shell command (vextest::memoryLimitPrefix).
ProgramOutcome runEncoder(const std::vector<std::string>& args, const std::string& shellPrefix = "")
{
  const std::string outPath = vextest::tempPath("encoder-stdout.txt");
  const std::string errPath = vextest::tempPath("encoder-stderr.txt");
  std::string command = shellPrefix + quoted(VEX_ENCODER_PROGRAM);
  for (const std::string& arg : args)
  {
    command += " " + quoted(arg);
  }
  command += " >" + quoted(outPath) + " 2>" + quoted(errPath);
  const int status = std::system(command.c_str());
  ProgramOutcome outcome;
  if (status != -1 && WIFEXITED(status))
  {
    outcome.exitCode = WEXITSTATUS(status);
  }
  outcome.out = cfgtest::readWholeFile(outPath);
  outcome.err = cfgtest::readWholeFile(errPath);
  return outcome;
}

bool fileExists(const std::string& path)
{
  return std::ifstream(path).good();
}

// Two 416x240 4:2:0 8-bit frames of mid-grey.
std::string writeInputClip()
{
  const std::string path = vextest::tempPath("encoder-input.yuv");
  std::ofstream file(path, std::ios::binary);
  const std::string frame(416 * 240 * 3 / 2, char(128));
  file << frame << frame;
  return path;
}

// Two 64x64 4:2:0 8-bit frames of mid-grey, the input of the coding runs (SMALL_RUN).
std::string writeSmallClip()
{
  const std::string path = vextest::tempPath("encoder-small-input.yuv");
  std::ofstream file(path, std::ios::binary);
  file << std::string(2 * 64 * 64 * 3 / 2, char(128));
  return path;
}

// The base configuration of the parameter-check tests with real files.
std::vector<std::string> baseArgs(const std::string& input, const std::string& bitstream,
                                  const std::vector<std::string>& extra = {})
{
  std::vector<std::string> args = cfgtest::withBase({});
  args[1] = input;
  args[3] = bitstream;
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

TEST(VexEncoderProgram, NoArgumentsPrintsTheBannerAndHelp)
{
  const ProgramOutcome outcome = runEncoder({});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.out.find("\nOrvo software: Encoder Version ["), 0u) << outcome.out.substr(0, 80);
  EXPECT_NE(outcome.out.find("(including RExt)"), std::string::npos);
  EXPECT_NE(outcome.out.find("[64 bit] \n\n"), std::string::npos);
  EXPECT_NE(outcome.out.find("FramesToBeEncoded"), std::string::npos);
}

TEST(VexEncoderProgram, UnreadableValueReportsTheOptionAndValue)
{
  const ProgramOutcome outcome = runEncoder({ "-f", "abc" });
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err, "Error parsing option \"FramesToBeEncoded,f\" with argument \"abc\".\n");
}

TEST(VexEncoderProgram, RefusedConfigurationsExitWithOne)
{
  const std::string input = writeInputClip();
  const std::string bitstream = vextest::tempPath("refused.bin");
  const struct
  {
    std::vector<std::string> args;
    const char* message;  // on standard output, or on standard error for an option error
  } cases[] = {
    { { "--ALF=1", "--InternalBitDepthC=10", "--Profile=main-RExt" },
      "Error: ALF requires InternalBitDepth and InternalBitDepthC to be equal" },
    { { "--IntraPeriod=-1", "--GOPSize=1", "--Frame1=P 1 0 0 0 1 0 0 0 17 1 -1 0" },
      "Error: Number of active reference pictures of Frame1 must be in the range of 0 to 16" },
    { { "--IntraPeriod=-1", "--GOPSize=1", "--Frame1=P 1 0 0 0 1 0 0 0 1 1 -1 2 -1" },
      "Error: Frame1 cannot use inter RPS prediction" },
    { { "--IntraPeriod=-1", "--GOPSize=1", "--Frame1=P 1 0 0 0 1 0 0 7 1 1 -1 0" },
      "Error: Temporal ID of Frame1 must be in the range of 0 to 6" },
    { { "--ScalingList=3" }, "Error parsing option \"ScalingList\" with argument \"3\"." },
    { { "--ScalingList=2", "--ScalingListFile=/nonexistent/lists.txt" },
      "Error: ScalingListFile \"/nonexistent/lists.txt\" cannot be read" },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.message);
    const ProgramOutcome outcome = runEncoder(baseArgs(input, bitstream, c.args));
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.out.find(c.message) != std::string::npos || outcome.err.find(c.message) != std::string::npos)
      << outcome.out.substr(outcome.out.size() > 2000 ? outcome.out.size() - 2000 : 0) << outcome.err;
    EXPECT_FALSE(fileExists(bitstream));
  }
}

TEST(VexEncoderProgram, MissingInputFileExitsWithOne)
{
  const ProgramOutcome outcome =
    runEncoder(baseArgs(vextest::tempPath("no-such-input.yuv"), vextest::tempPath("missing-input.bin")));
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.out.find("failed to open Input YUV file"), std::string::npos);
}

TEST(VexEncoderProgram, UnwritableBitstreamExitsWithOne)
{
  const ProgramOutcome outcome = runEncoder(baseArgs(writeInputClip(), "/nonexistent/out.bin"));
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("\nfailed to open bitstream file `/nonexistent/out.bin' for writing\n"),
            std::string::npos);
}

// A folder with the stand-in models, given as the model prefix (with its separator).
std::string standInModelPrefix()
{
  const std::string folder = vextest::tempPath("encoder-models");
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(vexmodel::writeStandInModels(folder));
  return folder + "/";
}

// A small grey picture keeps the coding runs short; the reduced-resolution networks
// (from the working folder) stay off.
const std::vector<std::string> SMALL_RUN = { "-f", "1", "-wdt", "64", "-hgt", "64", "--BarcIntraLuma=0" };

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(VexEncoderProgram, CodesThePicturesAndWritesTheBitstream)
{
  const std::string bitstream = vextest::tempPath("coded.bin");
  const ProgramOutcome outcome = runEncoder(
    baseArgs(writeSmallClip(), bitstream, joined({ "--CaffeModelPrefix=" + standInModelPrefix() }, SMALL_RUN)));
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  std::ifstream file(bitstream, std::ios::binary | std::ios::ate);
  ASSERT_TRUE(file.good());
  EXPECT_GT(file.tellg(), 0);
}
// With the CNN loop filter on, every model file is checked while the encoder is set up;
// a missing one ends the run before anything is coded. Without a network to run
// ("Tensorflow") or with the filter off, no model file is needed.
TEST(VexEncoderProgram, MissingCnnModelFilesEndTheStartUp)
{
  const std::string input = writeSmallClip();
  const std::string bitstream = vextest::tempPath("missing-models.bin");
  const std::string missing = vextest::tempPath("no-such-models") + "/";
  const std::string partial = vextest::tempPath("partial-models");
  std::filesystem::create_directories(partial);
  ASSERT_TRUE(vexmodel::writeStandInModels(partial));
  std::filesystem::remove(partial + "/QP46.caffemodel");

  const struct
  {
    std::vector<std::string> args;
    std::string message;  // empty: the set-up passes
  } cases[] = {
    { { "--CaffeModelPrefix=" + missing }, "\"" + missing + "deploy.prototxt\" cannot be read" },
    { { "--CaffeModelPrefix=" + partial + "/", "-dl", "Opencv" },
      "\"" + partial + "/QP46.caffemodel\" cannot be read" },
    { { "--CaffeModelPrefix=" + missing, "-dl", "Tensorflow" }, "" },
    { { "--CaffeModelPrefix=" + missing, "--CNNLoopFilterFlag=0" }, "" },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::filesystem::remove(bitstream);
    const ProgramOutcome outcome = runEncoder(baseArgs(input, bitstream, joined(c.args, SMALL_RUN)));
    if (c.message.empty())
    {
      EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    }
    else
    {
      EXPECT_EQ(outcome.exitCode, 1);
      EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
      // Before any output: no picture coded, no bitstream.
      EXPECT_EQ(outcome.out.find("POC"), std::string::npos) << outcome.out;
      EXPECT_FALSE(fileExists(bitstream));
    }
  }
}

// Bad input files, unwritable or full outputs: a message naming the file, exit code 1,
// and no bitstream left behind (it is written under a temporary name until the run
// succeeds).
TEST(VexEncoderProgram, BadFilesExitWithOneAndLeaveNoBitstream)
{
  const std::string small = writeSmallClip();
  const std::string empty = vextest::tempPath("encoder-empty.yuv");
  std::ofstream(empty, std::ios::binary).close();
  const std::string truncated = vextest::tempPath("encoder-truncated.yuv");
  std::ofstream(truncated, std::ios::binary) << std::string(64 * 64 * 3 / 2 + 100, char(128));
  const std::string missing = vextest::tempPath("no-such-input.yuv");
  const std::string folder = vextest::tempPath("encoder-input-folder");
  std::filesystem::create_directories(folder);
  const std::string bitstream = vextest::tempPath("bad-files.bin");
  const std::string models = "--CaffeModelPrefix=" + standInModelPrefix();
  const struct
  {
    std::string input;
    std::vector<std::string> args;
    std::string message;  // on standard error
  } cases[] = {
    { missing, {}, "Error: cannot open `" + missing + "' for reading" },
    { folder, {}, "Error: no frame was read from the input file `" + folder + "'" },
    { small, { "--FrameSkip=2" }, "Error: no frame was read from the input file `" + small + "'" },
    { empty, {}, "Error: the input file `" + empty + "' is empty" },
    { truncated, {}, "Error: the input file `" + truncated + "' of 6244 bytes is not a whole number of frames of 6144 bytes" },
    { small, { "-wdt", "48" }, "of 12288 bytes is not a whole number of frames of 4608 bytes (48x64, chroma format 1, 8-bit" },
    { small, { "--InputChromaFormat=422", "--Profile=main-RExt", "--RRCNS=0", "--BBR=0" }, "of 12288 bytes is not a whole number of frames of 8192 bytes (64x64, chroma format 2, 8-bit" },
    { small, { "--InputBitDepth=10", "-hgt", "48", "--Profile=main-RExt" }, "of 12288 bytes is not a whole number of frames of 9216 bytes (64x48, chroma format 1, 10-bit" },
    { small, { "-o", "/nonexistent/rec.yuv" }, "Error: cannot open `/nonexistent/rec.yuv' for writing" },
    { small, { "-o", "/dev/full" }, "failed to write reconstructed YUV file `/dev/full'" },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.message);
    std::remove(bitstream.c_str());
    const ProgramOutcome outcome = runEncoder(baseArgs(c.input, bitstream, joined(joined({ models }, SMALL_RUN), c.args)));
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    EXPECT_FALSE(fileExists(bitstream));
    EXPECT_FALSE(fileExists(bitstream + ".part"));
  }

  // A full disk under the bitstream itself.
  const ProgramOutcome full = runEncoder(baseArgs(small, "/dev/full", joined({ models }, SMALL_RUN)));
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_NE(full.err.find("Error: writing the bitstream file `/dev/full' failed (an access unit of "), std::string::npos)
    << full.err;

  // Pictures of the largest size of level 6.2 with 384 MB of memory (under the sanitizers
  // no allocation above 64 MB, such as a plane of 75 MB): a failed allocation ends the run
  // with a message saying what it was doing (the input is one sparse frame).
  const std::string huge = vextest::tempPath("encoder-8192x4320.yuv");
  std::ofstream(huge, std::ios::binary).close();
  std::filesystem::resize_file(huge, 8192 * 4320 * 3 / 2);
  std::remove(bitstream.c_str());
  const ProgramOutcome memory =
    runEncoder(baseArgs(huge, bitstream,
                        { models, "--BarcIntraLuma=0", "-f", "1", "-wdt", "8192", "-hgt", "4320", "--Level=6.2" }),
               vextest::memoryLimitPrefix(384, 64));
  std::filesystem::remove(huge);
  EXPECT_EQ(memory.exitCode, 1);
  EXPECT_NE(memory.err.find("Error: out of memory while setting up the encoder for 8192x4320 pictures\n"),
            std::string::npos)
    << memory.err;
  EXPECT_FALSE(fileExists(bitstream));
  EXPECT_FALSE(fileExists(bitstream + ".part"));
}
}  // namespace

// The kernel set is chosen by VEX_KERNEL_ISA; a value that names none ends the program
// before anything is written.
TEST(VexEncoderProgram, UnknownKernelSetExitsWithOne)
{
  const std::string bitstream = vextest::tempPath("bad-kernel-set.bin");
  const vextest::ScopedEnv kernelSet("VEX_KERNEL_ISA", "avx512");
  const ProgramOutcome outcome = runEncoder(baseArgs(writeInputClip(), bitstream));
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("VEX_KERNEL_ISA is \"avx512\"; it must be \"plain\", \"sse41\" or \"avx2\""), std::string::npos)
    << outcome.err;
  EXPECT_FALSE(fileExists(bitstream));
}
