/*
 * Both report methods return std::cerr itself, so the caller completes the message after the
 * prefix; an error additionally marks the reporter as failed.
 */
#include "ErrorReporter.h"

#include <iostream>

namespace px
{
namespace program_options_lite
{
ErrorReporter g_defaultErrorReporter;

std::ostream& ErrorReporter::reportError(const std::string& where)
{
  m_isError = true;
  std::cerr << where << " error: ";
  return std::cerr;
}

std::ostream& ErrorReporter::reportWarning(const std::string& where)
{
  std::cerr << where << " warning: ";
  return std::cerr;
}
}  // namespace program_options_lite
}  // namespace px
