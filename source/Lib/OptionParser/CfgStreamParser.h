#pragma once
// Configuration files as a source of option values: one "Name : value" a line, long
// names only. A line whose first word begins with "#" is a comment, and so is every
// word of a value from the first one that begins with "#"; empty lines are skipped.

#include <istream>
#include <string>

#include "OptionWriter.h"

namespace px
{
namespace program_options_lite
{
class CfgStreamParser : public OptionWriter
{
public:
  CfgStreamParser(const std::string& name, OptionRegistry& registry, ErrorReporter& reporter)
    : OptionWriter(registry, reporter), m_name(name), m_lineNumber(0)
  {
  }

  // "<file name>:<line number>", the line being the one last read.
  std::string sourceDescription() const override;

  // Applies every line of an open stream; a last line without a line feed is applied too.
  void parseStream(std::istream& in);
  void parseLine(const std::string& line);

private:
  std::string m_name;
  int m_lineNumber;
};

// The function of the configuration-file option: opens the file and applies its lines.
// A file that cannot be opened is reported as an error and skipped.
void readConfigFile(OptionRegistry& registry, const std::string& fileName, ErrorReporter& reporter);
}  // namespace program_options_lite
}  // namespace px
