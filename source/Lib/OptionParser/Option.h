#pragma once
// The registered options: an abstract option, the typed option bound to one of the
// application's variables, and the option that calls a function with its value.

#include <sstream>
#include <string>

#include "ParseFailure.h"

namespace px
{
namespace program_options_lite
{
class ErrorReporter;
class OptionRegistry;

class OptionBase
{
public:
  // name: the name string exactly as registered, long name and aliases separated by
  // commas (for example "FramesToBeEncoded,f").
  OptionBase(const std::string& name, const std::string& help) : m_name(name), m_help(help) {}
  virtual ~OptionBase() {}

  // Converts the value text and stores it; throws ParseFailure when it cannot be read.
  virtual void parse(const std::string& value, ErrorReporter& reporter) = 0;
  // Stores the registered default.
  virtual void setDefault() = 0;

  const std::string& getName() const { return m_name; }
  const std::string& getHelp() const { return m_help; }

private:
  std::string m_name;
  std::string m_help;
};

// An option that writes the application's variable of type T. The value is read with
// operator>> on a string stream (found through the type's namespace for the structured
// value types); a failed read, of any part of the value, raises ParseFailure. Leading
// whitespace is skipped and text after a successfully read value is ignored.
template <typename T>
class Option : public OptionBase
{
public:
  Option(const std::string& name, T& storage, const T& defaultValue, const std::string& help)
    : OptionBase(name, help), m_storage(&storage), m_defaultValue(defaultValue)
  {
  }

  void parse(const std::string& value, ErrorReporter& reporter) override;
  void setDefault() override { *m_storage = m_defaultValue; }

private:
  T* m_storage;     // the application's variable, not owned
  T m_defaultValue;
};

template <typename T>
void Option<T>::parse(const std::string& value, ErrorReporter&)
{
  std::istringstream in(value);
  in >> *m_storage;
  if (in.fail())
  {
    throw ParseFailure(getName(), value);
  }
}

// A string option takes the whole value unchanged, blanks included; it never fails.
template <>
inline void Option<std::string>::parse(const std::string& value, ErrorReporter&)
{
  *m_storage = value;
}

// An option whose value is handed to a function together with the registry it belongs
// to (the configuration-file option reads the named file into the same registry).
class OptionFunc : public OptionBase
{
public:
  typedef void(Func)(OptionRegistry&, const std::string&, ErrorReporter&);

  OptionFunc(const std::string& name, OptionRegistry& context, Func* func, const std::string& help)
    : OptionBase(name, help), m_context(&context), m_func(func)
  {
  }

  void parse(const std::string& value, ErrorReporter& reporter) override { m_func(*m_context, value, reporter); }
  void setDefault() override {}

private:
  OptionRegistry* m_context;
  Func* m_func;
};
}  // namespace program_options_lite
}  // namespace px
