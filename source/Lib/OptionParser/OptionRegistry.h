#pragma once
// The registry of options: every option with its long and short names, looked up by
// exact, case-sensitive name. The registry owns the options and their name records.

#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "Option.h"

namespace px
{
namespace program_options_lite
{
// One registered option with the names its name string gave it, in the order given.
class OptionNameRecord
{
public:
  explicit OptionNameRecord(OptionBase* option) : m_option(option) {}
  ~OptionNameRecord() { delete m_option; }
  OptionNameRecord(const OptionNameRecord&) = delete;
  OptionNameRecord& operator=(const OptionNameRecord&) = delete;

  std::vector<std::string> m_longNames;
  std::vector<std::string> m_shortNames;
  OptionBase* m_option;  // owned
};

class OptionChain;

class OptionRegistry
{
public:
  typedef std::vector<OptionNameRecord*> NameRecordList;
  typedef std::map<std::string, NameRecordList> NameMap;

  OptionRegistry() {}
  ~OptionRegistry();
  OptionRegistry(const OptionRegistry&) = delete;
  OptionRegistry& operator=(const OptionRegistry&) = delete;

  // The chain through which a whole table is registered in one expression.
  OptionChain addOptions();

  // Splits the option's name string into names and enters them; takes ownership.
  // A part beginning with "-" (the dash dropped) or of a single character is a short
  // name, any other part a long name.
  void registerOption(OptionBase* option);

  // Stores every option's default, in registration order.
  void applyDefaults();

  const NameRecordList& getOptionList() const { return m_optionList; }
  const NameMap& getLongNames() const { return m_longNames; }
  const NameMap& getShortNames() const { return m_shortNames; }

private:
  NameRecordList m_optionList;  // registration order
  NameMap m_longNames;          // every record registered under a long name, in registration order
  NameMap m_shortNames;
};

class OptionChain
{
public:
  explicit OptionChain(OptionRegistry& registry) : m_registry(registry) {}

  // Registers an option bound to storage; the default is converted to the variable's type.
  template <typename T>
  OptionChain& operator()(const std::string& name, T& storage, const typename std::common_type<T>::type& defaultValue,
                          const std::string& help = "")
  {
    m_registry.registerOption(new Option<T>(name, storage, defaultValue, help));
    return *this;
  }

  // Registers an option that calls func with the registry and the value.
  OptionChain& operator()(const std::string& name, OptionFunc::Func* func, const std::string& help = "")
  {
    m_registry.registerOption(new OptionFunc(name, m_registry, func, help));
    return *this;
  }

private:
  OptionRegistry& m_registry;
};

inline OptionChain OptionRegistry::addOptions()
{
  return OptionChain(*this);
}
}  // namespace program_options_lite
}  // namespace px
