// Fuzz target: the configuration-file parser over the encoder's whole option table,
// then the derived settings and the parameter checks. A refused file is a reported
// error, never a crash.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "OptionParser/CfgStreamParser.h"
#include "OptionParser/ErrorReporter.h"
#include "OptionParser/OptionRegistry.h"
#include "OptionParser/ParseFailure.h"
#include "TLibCommon/CommonDef.h"
#include "VexEncCfg.h"

namespace po = px::program_options_lite;

namespace
{
class FuzzedCfg : public VexEncCfg
{
public:
  void parse(const std::string& text)
  {
    OptionValues values;
    {
      po::OptionRegistry opts;
      registerOptions(opts, values);
      opts.applyDefaults();
      po::ErrorReporter reporter;
      po::CfgStreamParser parser("fuzz.cfg", opts, reporter);
      std::istringstream in(text);
      parser.parseStream(in);
      if (reporter.isError())
      {
        return;
      }
    }
    deriveSettings(values);
    checkParameters();
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  try
  {
    const FatalErrorScope fatalErrorsThrow;
    FuzzedCfg cfg;
    cfg.parse(std::string(reinterpret_cast<const char*>(data), size));
  }
  catch (const VexFatalError&)
  {
  }
  catch (const po::ParseFailure&)
  {
  }
  return 0;
}
