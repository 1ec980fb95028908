#pragma once
// Where option problems go: one line on standard error per problem, prefixed by the
// description of the source that found it.

#include <ostream>
#include <string>

namespace px
{
namespace program_options_lite
{
class ErrorReporter
{
public:
  ErrorReporter() : m_isError(false) {}
  virtual ~ErrorReporter() {}

  // Writes "<where> error: " to standard error, sets the error flag and returns the
  // stream for the message, which carries its own line end.
  virtual std::ostream& reportError(const std::string& where);
  // Writes "<where> warning: " and returns the stream; the error flag is left alone.
  virtual std::ostream& reportWarning(const std::string& where);

  bool isError() const { return m_isError; }

private:
  bool m_isError;
};

// The library's process-wide reporter, used when a caller passes none.
extern ErrorReporter g_defaultErrorReporter;
}  // namespace program_options_lite
}  // namespace px
