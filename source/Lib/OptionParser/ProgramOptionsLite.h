#pragma once
// px::program_options_lite: options registered once with their names, defaults and help,
// then set from the command line and from configuration files of "Name : value" lines.
//
// Typical use:
//   OptionRegistry opts;
//   opts.addOptions()("help", doHelp, false, "this help text")
//                    ("c", readConfigFile, "configuration file name")
//                    ("QP,q", qp, 30, "base QP");
//   opts.applyDefaults();
//   ErrorReporter reporter;
//   std::vector<const char*> rest = parseArguments(opts, argc, argv, reporter);
//
// Unknown names and malformed lines are reported through the ErrorReporter and parsing
// goes on; a value that cannot be read as its option's type throws ParseFailure.

#include "ArgvParser.h"
#include "CfgStreamParser.h"
#include "ErrorReporter.h"
#include "Option.h"
#include "OptionHelp.h"
#include "OptionRegistry.h"
#include "OptionWriter.h"
#include "ParseFailure.h"
#include "SMultiValueInput.h"
