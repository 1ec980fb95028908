#pragma once
// The exception raised when an option value cannot be read as its option's type.

#include <exception>
#include <string>

namespace px
{
namespace program_options_lite
{
class ParseFailure : public std::exception
{
public:
  ParseFailure(const std::string& optionName, const std::string& value) : m_optionName(optionName), m_value(value) {}
  ~ParseFailure() noexcept override {}

  const char* what() const noexcept override { return "Option Parse Failure"; }

  // The option's name string exactly as registered (for example "FramesToBeEncoded,f").
  const std::string& getOptionName() const { return m_optionName; }
  // The value text that could not be read.
  const std::string& getValue() const { return m_value; }

private:
  std::string m_optionName;
  std::string m_value;
};
}  // namespace program_options_lite
}  // namespace px
