#pragma once
// Test access to the decoder program: its configuration parsed in this process, and the
// real program run in a folder of its own with its output captured.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VexDecCfg.h"
#include "common/TestSupport.h"

namespace dectest
{
// parseConfiguration of cfg on "VexDecoder" followed by args.
inline bool parseDecoderArguments(VexDecCfg& cfg, const std::vector<std::string>& args)
{
  std::vector<const char*> argv = { "VexDecoder" };
  for (const std::string& a : args)
  {
    argv.push_back(a.c_str());
  }
  return cfg.parseConfiguration(int(argv.size()), argv.data());
}

class DecCfgProbe : public VexDecCfg
{
public:
  bool parse(const std::vector<std::string>& args) { return parseDecoderArguments(*this, args); }

  using VexDecCfg::m_bitstreamFile;
  using VexDecCfg::m_outputBitDepth;
  using VexDecCfg::m_reconFile;
  using VexDecCfg::m_respectDefDispWindow;
  using VexDecCfg::m_targetDecLayerIdSet;
};

struct ProgramOutcome
{
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string readWholeFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeWholeFile(const std::string& path, const std::string& bytes)
{
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Runs program with args (each passed as one shell word) in the current folder; its
// output goes through files named after label. shellPrefix comes before the program in
// the shell command (for example vextest::memoryLimitPrefix).
inline ProgramOutcome runProgram(const std::string& program, const std::string& label,
                                 const std::vector<std::string>& args, const std::string& shellPrefix = "")
{
  const std::string outPath = vextest::tempPath(label + "-stdout.txt");
  const std::string errPath = vextest::tempPath(label + "-stderr.txt");
  std::string command = shellPrefix + "'" + program + "'";
  for (const std::string& a : args)
  {
    command += " '" + a + "'";
  }
  command += " >'" + outPath + "' 2>'" + errPath + "'";
  const int status = std::system(command.c_str());
  ProgramOutcome outcome;
  if (status != -1 && WIFEXITED(status))
  {
    outcome.exitCode = WEXITSTATUS(status);
  }
  outcome.out = readWholeFile(outPath);
  outcome.err = readWholeFile(errPath);
  return outcome;
}

// Runs VexDecoder with args (each passed as one shell word).
inline ProgramOutcome runDecoderProgram(const std::vector<std::string>& args, const std::string& shellPrefix = "")
{
  return runProgram(VEX_DECODER_PROGRAM, "decoder", args, shellPrefix);
}

}  // namespace dectest
