/*
 * Lays out the option help in two passes over the registry's option list. The first pass formats
 * the names of every option to find the widest, which fixes the column where descriptions start.
 * The second builds each option's text in a string, wraps its help into the remaining width and
 * writes it out.
 */
#include "OptionHelp.h"

#include <algorithm>

namespace px
{
namespace program_options_lite
{
namespace
{
const size_t HELP_COLUMNS = 80;
const size_t MAX_NAMES_COLUMN = 31;

// Appends the help text, starting at the description column of the current line, with
// every further line indented to that column. Line feeds in the text are kept as they
// are; the rest is wrapped at blanks, and a word longer than the column is cut.
void appendWrappedHelp(std::string& line, const std::string& help, size_t descColumn)
{
  // printHelp passes a column of at most 33, so at least 47 columns remain and the subtraction
  // cannot wrap.
  const size_t width = HELP_COLUMNS - descColumn;
  size_t pos = 0;
  while (true)
  {
    const size_t lineFeed = help.find('\n', pos);
    if (lineFeed != std::string::npos)
    {
      line.append(help, pos, lineFeed - pos + 1);
      line.append(descColumn, ' ');
      pos = lineFeed + 1;
      continue;
    }
    if (help.size() - pos < width)
    {
      line.append(help, pos, std::string::npos);
      return;
    }

    // A blank just past the width still counts as a break, so a word may fill the column exactly.
    const size_t limit = std::min(pos + width, help.size() - 1);
    const size_t blank = help.find_last_of(' ', limit);
    size_t wordEnd = std::string::npos;
    if (blank != std::string::npos && blank > pos)
    {
      // Steps back over a run of blanks so that none trail on the line; if only blanks lie before
      // the break, the text is cut instead.
      wordEnd = help.find_last_not_of(' ', blank);
      if (wordEnd != std::string::npos && wordEnd < pos)
      {
        wordEnd = std::string::npos;
      }
    }

    size_t next;
    if (wordEnd != std::string::npos)
    {
      line.append(help, pos, wordEnd - pos + 1);
      next = help.find_first_not_of(' ', blank);
    }
    else
    {
      line.append(help, pos, width);
      next = pos + width;
      if (help.find_first_not_of(' ', next) == std::string::npos)
      {
        next = std::string::npos;
      }
    }
    if (next == std::string::npos)
    {
      return;
    }
    line += '\n';
    line.append(descColumn, ' ');
    pos = next;
  }
}
}  // namespace

std::string formatOptionNames(const OptionNameRecord& record)
{
  std::string names;
  if (!record.m_shortNames.empty())
  {
    const std::string& shortName = record.m_shortNames.front();
    names += "-" + shortName;
    if (!record.m_longNames.empty())
    {
      names += ", ";
    }
    // Brings the short part to six characters, matching the blanks used when there is none: "-q, "
    // gains two blanks before "--QP".
    if (shortName.size() < 3)
    {
      names.append(3 - shortName.size(), ' ');
    }
  }
  else
  {
    names.append(6, ' ');
  }
  if (!record.m_longNames.empty())
  {
    names += "--" + record.m_longNames.front();
  }
  return names;
}

void printHelp(const OptionRegistry& registry, std::ostream& out)
{
  size_t maxNamesWidth = 0;
  for (const OptionNameRecord* record : registry.getOptionList())
  {
    maxNamesWidth = std::max(maxNamesWidth, formatOptionNames(*record).size());
  }
  // A widest name of 10 gives min(12, 31) + 2 = 14; one of 40 gives 33, and its help starts on the
  // next line.
  const size_t descColumn = std::min(maxNamesWidth + 2, MAX_NAMES_COLUMN) + 2;

  for (const OptionNameRecord* record : registry.getOptionList())
  {
    std::string line = "  " + formatOptionNames(*record);
    const std::string& help = record->m_option->getHelp();
    if (!help.empty())
    {
      if (line.size() > descColumn)
      {
        line += '\n';
        line.append(descColumn, ' ');
      }
      else
      {
        line.append(descColumn - line.size(), ' ');
      }
      appendWrappedHelp(line, help, descColumn);
    }
    out << line << '\n';
  }
}
}  // namespace program_options_lite
}  // namespace px
