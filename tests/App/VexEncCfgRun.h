#pragma once
// The whole configuration step for tests: a base configuration that passes, the step run
// in this process for configurations that pass, and the step run in a child process, so
// that a refused configuration can end with its exit code while the test reads everything
// it printed.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "VexEncCfgProbe.h"
#include "common/TestSupport.h"

namespace cfgtest
{
struct ConfigOutcome
{
  int exitCode = -1;  // 0 when the configuration was accepted, -1 when the child did not exit
  std::string out;    // standard output
  std::string err;    // standard error
};

// A configuration that passes every check without a warning: 416x240 4:2:0 8-bit,
// all-intra without GOP lines, followed by extra.
inline std::vector<std::string> withBase(const std::vector<std::string>& extra)
{
  std::vector<std::string> args = { "-i",           "in.yuv",  "-b",           "out.bin",
                                    "--SourceWidth=416",       "--SourceHeight=240",
                                    "--FrameRate=30",          "-f",           "2",
                                    "--IntraPeriod=1",         "--SEIDecodedPictureHash=1",
                                    "--Profile=main",          "--Level=4",    "--BBR=0" };
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// The whole configuration step on withBase(extra) in this process, for configurations
// that pass; what it prints is captured into out and err when given.
inline std::unique_ptr<ProbeCfg> configure(const std::vector<std::string>& extra, std::string* out = nullptr,
                                           std::string* err = nullptr)
{
  std::unique_ptr<ProbeCfg> cfg(new ProbeCfg());
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(cfg->configure(withBase(extra)));
  const std::string capturedOut = ::testing::internal::GetCapturedStdout();
  const std::string capturedErr = ::testing::internal::GetCapturedStderr();
  if (out != nullptr)
  {
    *out = capturedOut;
  }
  if (err != nullptr)
  {
    *err = capturedErr;
  }
  return cfg;
}

inline std::string readWholeFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// parseConfiguration of a fresh configuration on "VexEncoder" followed by args. An
// accepted configuration exits with 0, one for which parseConfiguration returned false
// with 2.
inline ConfigOutcome runConfiguration(const std::vector<std::string>& args)
{
  const std::string outPath = vextest::tempPath("configuration-stdout.txt");
  const std::string errPath = vextest::tempPath("configuration-stderr.txt");
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child == 0)
  {
    if (std::freopen(outPath.c_str(), "w", stdout) == nullptr || std::freopen(errPath.c_str(), "w", stderr) == nullptr)
    {
      _exit(3);
    }
    bool accepted;
    {
      ProbeCfg cfg;
      accepted = cfg.configure(args);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(accepted ? 0 : 2);
  }
  ConfigOutcome outcome;
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
  {
    outcome.exitCode = WEXITSTATUS(status);
  }
  outcome.out = readWholeFile(outPath);
  outcome.err = readWholeFile(errPath);
  return outcome;
}
}  // namespace cfgtest
