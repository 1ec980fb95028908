#pragma once
// The command line as a source of option values.
//
//   --name=value   long option with a value (the value may be empty)
//   --name         long option set to "1"; never consumes the next argument
//   -x value       short option; always consumes the next argument as its value
//   --             ends option processing; every later argument is left unhandled
// Arguments that do not begin with "-", and "-" alone, are left unhandled.

#include <string>
#include <vector>

#include "OptionWriter.h"

namespace px
{
namespace program_options_lite
{
class ArgvParser : public OptionWriter
{
public:
  ArgvParser(OptionRegistry& registry, ErrorReporter& reporter) : OptionWriter(registry, reporter) {}

  std::string sourceDescription() const override { return "command line"; }

  // Applies argv[1] .. argv[argc - 1] in order and returns the unhandled arguments.
  std::vector<const char*> scanArguments(int argc, const char* const* argv);

private:
  void parseLongOption(const std::string& arg);
  // Returns the number of following arguments consumed (0 or 1).
  int parseShortOption(int argc, const char* const* argv, int index);
};

// Applies the command line to the registry; returns the arguments that were not consumed.
std::vector<const char*> parseArguments(OptionRegistry& registry, int argc, const char* const* argv,
                                        ErrorReporter& reporter = g_defaultErrorReporter);
}  // namespace program_options_lite
}  // namespace px
