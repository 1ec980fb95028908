/*
 * Splits name strings into lookup entries and manages the lifetime of the registered options. One
 * record is shared by the option list and both name maps.
 */
#include "OptionRegistry.h"

namespace px
{
namespace program_options_lite
{
OptionRegistry::~OptionRegistry()
{
  // Only the list deletes records, since the maps hold the same pointers; each record deletes its
  // option.
  for (OptionNameRecord* record : m_optionList)
  {
    delete record;
  }
  m_longNames.clear();
  m_shortNames.clear();
  m_optionList.clear();
}

void OptionRegistry::registerOption(OptionBase* option)
{
  OptionNameRecord* record = new OptionNameRecord(option);
  const std::string& nameString = option->getName();

  size_t start = 0;
  while (true)
  {
    const size_t comma = nameString.find(',', start);
    std::string part = nameString.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // The dash test comes first so that a longer short name is possible: "-ab" is entered as short
    // "ab", plain "ab" as long.
    if (!part.empty() && part[0] == '-')
    {
      part.erase(0, 1);
      record->m_shortNames.push_back(part);
      m_shortNames[part].push_back(record);
    }
    else if (part.size() == 1)
    {
      record->m_shortNames.push_back(part);
      m_shortNames[part].push_back(record);
    }
    else
    {
      record->m_longNames.push_back(part);
      m_longNames[part].push_back(record);
    }
    if (comma == std::string::npos)
    {
      break;
    }
    start = comma + 1;
  }
  m_optionList.push_back(record);
}

void OptionRegistry::applyDefaults()
{
  for (OptionNameRecord* record : m_optionList)
  {
    record->m_option->setDefault();
  }
}
}  // namespace program_options_lite
}  // namespace px
