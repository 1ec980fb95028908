// The encoder program: banner, configuration, compile-time settings and the encoding run,
// timed with the process clock.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>

#include "OptionParser/ParseFailure.h"
#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComBuildInfo.h"
#include "TLibCommon/TComCaffe.h"
#include "VexEncStartupSettings.h"
#include "VexEncTop.h"

namespace
{
const char* const VEX_VERSION = "1.0";

void printBanner()
{
  std::printf("\n");
  std::printf("Orvo software: Encoder Version [%s] (including RExt)", VEX_VERSION);
  std::printf("%s", buildPlatformTags().c_str());
  std::printf("\n\n");
}

int runProgram(VexEncTop& encoder, int argc, char* argv[])
{
  // The BLAS workers spin from program load on; the network tools bring them back at
  // their first run.
  stopIdleBlasThreads();
  printBanner();

  try
  {
    if (!encoder.parseConfiguration(argc, argv))
    {
      return 1;
    }
  }
  catch (const px::program_options_lite::ParseFailure& failure)
  {
    std::fprintf(stderr, "Error parsing option \"%s\" with argument \"%s\".\n", failure.getOptionName().c_str(),
                 failure.getValue().c_str());
    return 1;
  }

  printMacroSettings();

  const std::clock_t start = std::clock();
  encoder.runEncoding();
  std::printf("\n Total Time: %12.3f sec.\n", processSecondsSince(start));
  return 0;
}
}  // namespace

int main(int argc, char* argv[])
{
  std::unique_ptr<VexEncTop> encoder(new VexEncTop());
  // A failed allocation anywhere ends the run here, the way every other error does: exit
  // code 1 by std::exit, which removes the partial bitstream and leaves the encoder's
  // half-made state alone.
  try
  {
    return runProgram(*encoder, argc, argv);
  }
  catch (const std::bad_alloc&)
  {
    std::fflush(stdout);
    std::fprintf(stderr, "Error: out of memory while %s\n", encoder->getActivity().c_str());
    std::exit(1);
  }
}
