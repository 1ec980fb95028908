// The kernel set changes speed only: VexEncoder codes the project's clip with every
// shipped configuration into the same bitstream and reconstruction with the plain and
// the SSE4.1 kernels.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "VexDecRun.h"
#include "common/TestSupport.h"

namespace
{
// The project folder: this file is tests/App/ in it.
std::string projectDir()
{
  return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().string();
}

struct EncoderRun
{
  int exitCode = -1;
  std::string err;
  std::string bitstream;
  std::string recon;
};

// Two frames of the clip with cfg, the kernel set chosen by the environment.
EncoderRun encodeWith(const std::string& cfg, const char* kernelSet)
{
  const std::string name = "kernels-" + std::filesystem::path(cfg).stem().string() + "-" + kernelSet;
  const std::string bitstream = vextest::tempPath(name + ".bin");
  const std::string recon = vextest::tempPath(name + ".yuv");
  const std::string errPath = vextest::tempPath(name + ".err");
  std::remove(bitstream.c_str());
  std::remove(recon.c_str());
  const std::string command = std::string("VEX_KERNEL_ISA=") + kernelSet + " '" + VEX_ENCODER_PROGRAM + "' -c '" +
                              cfg + "' -i '" + projectDir() + "/testdata/tree_320x240_8bit_420_5f.yuv' -f 2 -b '" +
                              bitstream + "' -o '" + recon + "' >/dev/null 2>'" + errPath + "'";
  const int status = std::system(command.c_str());
  EncoderRun run;
  if (status != -1 && WIFEXITED(status))
  {
    run.exitCode = WEXITSTATUS(status);
  }
  run.err = dectest::readWholeFile(errPath);
  run.bitstream = dectest::readWholeFile(bitstream);
  run.recon = dectest::readWholeFile(recon);
  return run;
}
}  // namespace

TEST(KernelSetEquivalence, PlainAndSse41KernelsCodeTheSameStreamAndReconstruction)
{
  for (const char* cfgName : { "encoder_intra.cfg", "encoder_lowdelay.cfg", "encoder_randomaccess.cfg" })
  {
    SCOPED_TRACE(cfgName);
    const std::string cfg = projectDir() + "/cfg/" + cfgName;
    const EncoderRun plain = encodeWith(cfg, "plain");
    if (plain.err.find("encoding is not available yet") != std::string::npos)
    {
      GTEST_SKIP() << "VexEncoder does not code pictures yet";
    }
    const EncoderRun sse41 = encodeWith(cfg, "sse41");
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    ASSERT_EQ(sse41.exitCode, 0) << sse41.err;
    EXPECT_FALSE(plain.bitstream.empty());
    EXPECT_EQ(plain.recon.size(), 2u * 320 * 240 * 3 / 2);
    EXPECT_TRUE(plain.bitstream == sse41.bitstream) << "the bitstreams differ";
    EXPECT_TRUE(plain.recon == sse41.recon) << "the reconstructions differ";
  }
}
