/*
 * Ties a registry to plain member variables, so a test can parse text and read the results
 * straight from the struct. Values stay in place between calls of runCommandLine, which lets a
 * test parse several times and see what a later run leaves alone.
 */
#pragma once
// A small registry of options of every scalar type, shared by the parser tests.

#include <string>
#include <vector>

#include "OptionParser/ProgramOptionsLite.h"

namespace optiontest
{
namespace po = px::program_options_lite;

struct SampleOptions
{
  int frames = 0;
  bool flag = false;
  std::string name;
  double rate = 0.0;
  unsigned count = 0;
  std::string modelPrefix;
  int sharedA = 0;
  int sharedB = 0;
  // The registered options write to the members above, so the object has to stay alive while the
  // registry is used.
  po::OptionRegistry registry;

  SampleOptions()
  {
    registry.addOptions()
      ("c", po::readConfigFile, "configuration file name")
      ("FramesToBeEncoded,f", frames, 10, "frames to encode")
      ("Flag", flag, false, "a flag")
      ("Name,n", name, std::string("none"), "a text")
      ("Rate", rate, 1.5, "a rate")
      ("Count", count, 4u, "a count")
      ("CaffeModelPrefix,-cmpath", modelPrefix, std::string("./CaffeModel/"), "model folder")
      ("Shared,-s", sharedA, 1, "first option named Shared")
      ("Shared", sharedB, 2, "second option named Shared");
    // Registration alone is not relied on to set the variables: frames starts at 0 and becomes 10
    // here.
    registry.applyDefaults();
  }
};

// Runs the command line (argv[0] is added) and returns the unhandled arguments.
inline std::vector<std::string> runCommandLine(SampleOptions& options, const std::vector<std::string>& args,
                                               po::ErrorReporter& reporter)
{
  std::vector<const char*> argv = { "prog" };
  for (const std::string& arg : args)
  {
    // The pointers refer to the strings in args, which outlive the parse.
    argv.push_back(arg.c_str());
  }
  std::vector<const char*> rest = po::parseArguments(options.registry, (int)argv.size(), argv.data(), reporter);
  return std::vector<std::string>(rest.begin(), rest.end());
}
}  // namespace optiontest
