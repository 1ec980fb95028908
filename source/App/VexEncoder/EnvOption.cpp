/*
 * Turns environment variables into settings whose text, floating-point and integer forms are fixed
 * at construction. Each constructor call also adds to process-wide lists: help for every setting,
 * and a pointer to each one found in the environment. Help text is wrapped and indented once, on
 * entry, so printing only aligns the name.
 */
#include "EnvOption.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>

namespace
{
const size_t HELP_LINE_WIDTH = 84;        // characters of a help line
const size_t HELP_CONTINUATION_INDENT = 70;
const int NAME_WIDTH = 66;

// Casting NaN or an out-of-range double to int is undefined behaviour, so NaN gives 0 and the rest
// saturates: 1e12 becomes INT_MAX, while -2.9 becomes -2.
int truncateToInt(double value)
{
  if (std::isnan(value))
  {
    return 0;
  }
  if (value >= (double)INT_MAX)
  {
    return INT_MAX;
  }
  if (value <= (double)INT_MIN)
  {
    return INT_MIN;
  }
  return (int)value;
}
}  // namespace

EnvOption::EnvOption(const char* name, const char* defaultValue, const char* help)
  : m_name(name)
  , m_help(help)
{
  const char* value = std::getenv(name);
  if (value != nullptr)
  {
    m_valueText = value;
    m_isSet = true;
    // The list keeps the bare address, so this object has to outlive every use of the list.
    inUseList().push_back(this);
  }
  else
  {
    m_valueText = defaultValue;
  }
  m_doubleValue = std::strtod(m_valueText.c_str(), nullptr);
  m_intValue = truncateToInt(m_doubleValue);
  helpList().push_back(HelpEntry(m_name, formatHelpText(m_help)));
}

std::vector<EnvOption::HelpEntry>& EnvOption::helpList()
{
  // A function-local static is built by the first call, so settings constructed during static
  // initialisation of other source files can register.
  static std::vector<HelpEntry> list;
  return list;
}

std::vector<const EnvOption*>& EnvOption::inUseList()
{
  static std::vector<const EnvOption*> list;
  return list;
}

std::string EnvOption::formatHelpText(const std::string& help)
{
  std::string text = help;

  // An item "<number> = <meaning>" starts a line: the blank before its number breaks.
  for (size_t pos = text.find(" = "); pos != std::string::npos; pos = text.find(" = ", pos + 3))
  {
    const size_t digit = text.find_last_of("0123456789", pos);
    if (digit == std::string::npos)
    {
      continue;
    }
    const size_t blank = text.find_last_of(' ', digit);
    if (blank != std::string::npos)
    {
      // Overwriting the blank keeps the length, so pos stays valid: "mode 0 = off 1 = on" becomes
      // the lines "mode", "0 = off" and "1 = on".
      text[blank] = '\n';
    }
  }

  // Wrap at the last blank of the next 85 characters, or hyphenate a longer word.
  size_t lineStart = text.find_first_not_of(' ');
  if (lineStart == std::string::npos)
  {
    // For empty or all-blank text the unsigned subtraction below then gives 0 instead of wrapping
    // round.
    lineStart = text.size();
  }
  while (text.size() - lineStart > HELP_LINE_WIDTH)
  {
    const size_t windowLast = lineStart + HELP_LINE_WIDTH;
    const size_t lineBreak = text.find('\n', lineStart);
    if (lineBreak != std::string::npos && lineBreak <= windowLast)
    {
      lineStart = lineBreak + 1;
      continue;
    }
    const size_t blank = text.find_last_of(' ', windowLast);
    if (blank != std::string::npos && blank >= lineStart)
    {
      text[blank] = '\n';
      lineStart = blank + 1;
    }
    else
    {
      text.insert(lineStart + HELP_LINE_WIDTH, "-\n");
      lineStart += HELP_LINE_WIDTH + 2;
    }
  }

  // Continuation lines start in the help column.
  for (size_t pos = text.find('\n'); pos != std::string::npos && pos + 1 < text.size();
       pos = text.find('\n', pos + 1 + HELP_CONTINUATION_INDENT))
  {
    // Indenting follows wrapping so that these blanks do not count towards the line width. A break
    // at the very end of the text gets none.
    text.insert(pos + 1, HELP_CONTINUATION_INDENT, ' ');
  }
  return text;
}

void EnvOption::printHelpLine(const HelpEntry& entry)
{
  if (entry.second.empty())
  {
    std::cout << "\n" << std::setw(NAME_WIDTH) << std::right << entry.first << "\n" << std::endl;
  }
  else
  {
    std::cout << std::setw(NAME_WIDTH) << std::right << entry.first << ":   " << entry.second << "\n" << std::endl;
  }
}

void EnvOption::printValue() const
{
  std::cout << std::setw(NAME_WIDTH) << std::right << m_name << " = " << std::setw(3) << m_intValue
            << " (string = " << std::setw(15) << m_valueText << ")" << std::endl;
}
