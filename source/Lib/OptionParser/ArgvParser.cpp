/*
 * Walks the command line once, left to right, and sorts each argument into an option or a
 * leftover. Both option forms end in the inherited storeNameValue, with a pair of flags telling
 * the long form from the short. Leftovers are returned as the original argv pointers, so argv must
 * outlive the result.
 */
#include "ArgvParser.h"

#include <cstring>

namespace px
{
namespace program_options_lite
{
std::vector<const char*> ArgvParser::scanArguments(int argc, const char* const* argv)
{
  std::vector<const char*> unhandled;
  for (int i = 1; i < argc; i++)
  {
    const char* arg = argv[i];
    if (arg[0] != '-' || arg[1] == '\0')
    {
      unhandled.push_back(arg);
      continue;
    }
    if (std::strcmp(arg, "--") == 0)
    {
      for (i++; i < argc; i++)
      {
        unhandled.push_back(argv[i]);
      }
      break;
    }
    if (arg[1] == '-')
    {
      parseLongOption(arg);
    }
    else
    {
      // Skips the value just consumed, so that it is not read as an argument of its own.
      i += parseShortOption(argc, argv, i);
    }
  }
  return unhandled;
}

void ArgvParser::parseLongOption(const std::string& arg)
{
  size_t nameStart = arg.find_first_not_of('-');
  // For dashes alone, such as "---", the name becomes empty; substr would throw on npos.
  if (nameStart == std::string::npos)
  {
    nameStart = arg.size();
  }
  // Only the first "=" separates: "--a=b=c" gives the name "a" and the value "b=c".
  const size_t equals = arg.find('=', nameStart);
  std::string name;
  std::string value;
  if (equals == std::string::npos)
  {
    name = arg.substr(nameStart);
    value = "1";
  }
  else
  {
    name = arg.substr(nameStart, equals - nameStart);
    value = arg.substr(equals + 1);
  }
  storeNameValue(true, false, name, value);
}

int ArgvParser::parseShortOption(int argc, const char* const* argv, int index)
{
  const std::string arg = argv[index];
  const size_t nameStart = arg.find_first_not_of('-');
  const std::string name = nameStart == std::string::npos ? std::string() : arg.substr(nameStart);
  if (index + 1 >= argc)
  {
    m_errorReporter.reportError(sourceDescription()) << "Not processing option `" << name << "' without argument\n";
    return 0;
  }
  storeNameValue(false, true, name, argv[index + 1]);
  return 1;
}

std::vector<const char*> parseArguments(OptionRegistry& registry, int argc, const char* const* argv,
                                        ErrorReporter& reporter)
{
  ArgvParser parser(registry, reporter);
  return parser.scanArguments(argc, argv);
}
}  // namespace program_options_lite
}  // namespace px
