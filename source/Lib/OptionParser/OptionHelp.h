#pragma once
// The option help: every option in registration order, its names in one column and its
// help text wrapped into a second column, laid out for 80 columns.

#include <iostream>
#include <string>

#include "OptionRegistry.h"

namespace px
{
namespace program_options_lite
{
// The names column of one option: "-x, --Long" with the short name padded to three
// characters, six blanks in place of a missing short name. Only the first name of
// each kind is shown.
std::string formatOptionNames(const OptionNameRecord& record);

void printHelp(const OptionRegistry& registry, std::ostream& out = std::cout);
}  // namespace program_options_lite
}  // namespace px
