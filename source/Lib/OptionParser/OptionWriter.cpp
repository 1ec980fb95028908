/*
 * Resolves a name from an option source to its records and passes the value to each option's own
 * parser.
 */
#include "OptionWriter.h"

namespace px
{
namespace program_options_lite
{
bool OptionWriter::storeNameValue(bool allowLongNames, bool allowShortNames, const std::string& name,
                                  const std::string& value)
{
  const OptionRegistry::NameMap& longNames = m_registry.getLongNames();
  const OptionRegistry::NameMap& shortNames = m_registry.getShortNames();

  OptionRegistry::NameMap::const_iterator found = longNames.end();
  bool isFound = false;
  if (allowLongNames)
  {
    found = longNames.find(name);
    isFound = found != longNames.end();
  }
  // Short names are a fallback, tried only when no long name matched; with both kinds disallowed,
  // every name is unknown.
  if (allowShortNames && !isFound)
  {
    found = shortNames.find(name);
    isFound = found != shortNames.end();
  }

  if (!isFound)
  {
    m_errorReporter.reportError(sourceDescription()) << "Unknown option `" << name << "' (value:`" << value << "')\n";
    return false;
  }
  parseValueForAll(found->second, value);
  return true;
}

void OptionWriter::parseValueForAll(const OptionRegistry::NameRecordList& records, const std::string& value)
{
  // Records are handled in registration order. A ParseFailure leaves the loop, so options before
  // it keep the new value and later ones are not reached.
  for (OptionNameRecord* record : records)
  {
    record->m_option->parse(value, m_errorReporter);
  }
}
}  // namespace program_options_lite
}  // namespace px
