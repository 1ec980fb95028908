// The VexDecoder program.

#include <cstdio>
#include <ctime>
#include <new>

#include "OptionParser/ParseFailure.h"
#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComBuildInfo.h"
#include "TLibCommon/TComCaffe.h"
#include "VexDecTop.h"

namespace
{
int runProgram(int argc, char* argv[])
{
  // A stream without network tools never needs the BLAS workers; with the CNN loop
  // filter or reduced-resolution CTUs they come back at the first network run.
  stopIdleBlasThreads();
  VexDecTop decoder;
  std::printf("\n");
  std::printf("Orvo software: Decoder Version [%s] (including RExt)", "Orvo-16.6-Pell-6.0-Sarn4.0");
  // The real platform of this build: a fixed platform text would misreport it.
  std::printf("%s", buildPlatformTags().c_str());
  std::printf("\n");
  std::printf("%s", kernelSetReport().c_str());

  try
  {
    if (!decoder.parseConfiguration(argc, argv))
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

  const std::clock_t start = std::clock();
  if (!decoder.runDecoding())
  {
    return 1;
  }
  const int exitCode = decoder.reportExitCode();
  const double seconds = processSecondsSince(start);
  std::printf("\n Total Time: %12.3f sec.\n", seconds);
  return exitCode;
}
}  // namespace

int main(int argc, char* argv[])
{
  // Decoding reports a failed allocation itself and writes the pictures decoded before
  // it; one here comes from setting the decoder up.
  try
  {
    return runProgram(argc, argv);
  }
  catch (const std::bad_alloc&)
  {
    std::fflush(stdout);
    std::fprintf(stderr, "Error: out of memory while setting up the decoder\n");
    return 1;
  }
}
