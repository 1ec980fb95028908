#pragma once
// A source of option values (the command line or a configuration file) writing into a
// registry. Every message the source reports is prefixed by its source description.

#include <string>

#include "ErrorReporter.h"
#include "OptionRegistry.h"

namespace px
{
namespace program_options_lite
{
class OptionWriter
{
public:
  OptionWriter(OptionRegistry& registry, ErrorReporter& reporter) : m_registry(registry), m_errorReporter(reporter) {}
  virtual ~OptionWriter() {}

  virtual std::string sourceDescription() const = 0;

  // Gives value to every option registered under name and returns true; an unknown name
  // is reported as an error and gives false. Long names are searched first, so a long
  // name wins over a short name of the same text.
  bool storeNameValue(bool allowLongNames, bool allowShortNames, const std::string& name, const std::string& value);

protected:
  OptionRegistry& m_registry;
  ErrorReporter& m_errorReporter;

private:
  void parseValueForAll(const OptionRegistry::NameRecordList& records, const std::string& value);
};
}  // namespace program_options_lite
}  // namespace px
