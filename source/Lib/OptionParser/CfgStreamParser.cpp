/*
 * Reads a configuration stream line by line, cuts each line into a name and a value and passes the
 * pair to the inherited storeNameValue. A malformed line costs a warning and is skipped, so the
 * lines after it still apply. The line counter kept while reading gives the messages their
 * position.
 */
#include "CfgStreamParser.h"

#include <fstream>

namespace px
{
namespace program_options_lite
{
namespace
{
const char* const WHITESPACE = " \t\n\r";
}

std::string CfgStreamParser::sourceDescription() const
{
  return m_name + ":" + std::to_string(m_lineNumber);
}

void CfgStreamParser::parseStream(std::istream& in)
{
  while (true)
  {
    // Counted before reading, so the first line is number 1 in messages.
    m_lineNumber++;
    std::string line;
    std::getline(in, line);
    // Tests for failure, not end of file: a last line without a line feed sets only the
    // end-of-file state and must still be applied.
    if (in.fail())
    {
      break;
    }
    parseLine(line);
  }
}

void CfgStreamParser::parseLine(const std::string& line)
{
  const size_t nameStart = line.find_first_not_of(WHITESPACE);
  if (nameStart == std::string::npos || line[nameStart] == '#')
  {
    return;
  }

  const size_t nameEnd = line.find_first_of(std::string(":") + WHITESPACE, nameStart);
  const std::string name = line.substr(nameStart, nameEnd == std::string::npos ? std::string::npos : nameEnd - nameStart);

  const size_t colon = nameEnd == std::string::npos ? std::string::npos : line.find_first_not_of(WHITESPACE, nameEnd);
  if (colon == std::string::npos || line[colon] != ':')
  {
    m_errorReporter.reportWarning(sourceDescription()) << "line formatting error\n";
    return;
  }

  const size_t valueStart = line.find_first_not_of(WHITESPACE, colon + 1);
  if (valueStart == std::string::npos)
  {
    m_errorReporter.reportWarning(sourceDescription()) << "line formatting error\n";
    return;
  }

  // The value ends before the first word that begins with "#"; a "#" inside a word stays.
  size_t valueEnd = line.size();
  // Steps from word to word: "a#b c #d" stops at "#d" and leaves "a#b c".
  for (size_t word = valueStart; word != std::string::npos;)
  {
    if (line[word] == '#')
    {
      valueEnd = word;
      break;
    }
    const size_t gap = line.find_first_of(WHITESPACE, word);
    word = gap == std::string::npos ? std::string::npos : line.find_first_not_of(WHITESPACE, gap);
  }
  // The value began with "#", so nothing precedes the comment. Returning here also keeps valueEnd
  // - 1 at or after valueStart below.
  if (valueEnd == valueStart)
  {
    m_errorReporter.reportWarning(sourceDescription()) << "no value found\n";
    return;
  }
  const size_t lastChar = line.find_last_not_of(WHITESPACE, valueEnd - 1);
  const std::string value = line.substr(valueStart, lastChar - valueStart + 1);

  storeNameValue(true, false, name, value);
}

void readConfigFile(OptionRegistry& registry, const std::string& fileName, ErrorReporter& reporter)
{
  std::ifstream in(fileName.c_str(), std::ifstream::in);
  if (!in.is_open())
  {
    reporter.reportError(fileName) << "Failed to open config file\n";
    return;
  }
  CfgStreamParser parser(fileName, registry, reporter);
  parser.parseStream(in);
}
}  // namespace program_options_lite
}  // namespace px
