/*
 * Defines the debug settings as global objects whose constructors run before main, and prints a
 * table of compile-time switches followed by the kernel set report.
 */
#include "VexEncStartupSettings.h"

#include <cstdio>

#include "TLibCommon/TComBuildInfo.h"
#include "TLibCommon/TypeDef.h"

// Built before main, in this order.
static const EnvOption s_debuggingHeading("-- Debugging", "", "");
// Objects in one source file are constructed in the order of their definitions, so moving a line
// here changes the build order.
const EnvOption g_debugSbac("DEBUG_SBAC", "0", "Output debug data from SBAC entropy coder (coefficient data etc.)");
const EnvOption g_debugRqt("DEBUG_RQT", "0", "Output RQT debug data from entropy coder");
const EnvOption g_debugPred("DEBUG_PRED", "0", "Output prediction debug");
const EnvOption g_forceLumaMode("FORCE_LUMA_MODE", "0", "Force a particular intra direction for Luma (0-34)");
const EnvOption g_forceChromaMode("FORCE_CHROMA_MODE", "0", "Force a particular intra direction for chroma (0-5)");
const EnvOption g_statPath("STAT_PATH", "", "Path for dumping CU flags statistic ");

void printMacroSettings()
{
  struct Switch
  {
    const char* name;
    int value;
  };
  // A further switch is reported by adding a row; the loop below takes its length from the array.
  static const Switch SWITCHES[] = {
    { "RExt__DECODER_DEBUG_BIT_STATISTICS", RExt__DECODER_DEBUG_BIT_STATISTICS },
    { "RExt__HIGH_BIT_DEPTH_SUPPORT", RExt__HIGH_BIT_DEPTH_SUPPORT },
    { "RExt__HIGH_PRECISION_FORWARD_TRANSFORM", RExt__HIGH_PRECISION_FORWARD_TRANSFORM },
    { "O0043_BEST_EFFORT_DECODING", O0043_BEST_EFFORT_DECODING },
  };
  std::printf("Non-environment-variable-controlled macros set as follows: \n\n");
  for (const Switch& s : SWITCHES)
  {
    std::printf("%66s = %3d\n", s.name, s.value);
  }
  std::printf("\n%s\n", kernelSetReport().c_str());
  // Pushes the report out now, even when standard output is a buffered file or pipe.
  std::fflush(stdout);
}
