/*
 * Checks the debug settings that take their values from environment variables, and the printed
 * report of compile-time macros. The settings are global objects that read their variable while
 * being built, before main, and enter themselves in a help list shared by all settings. The tests
 * therefore look at a state that is already fixed when they start.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TLibCommon/TComBuildInfo.h"
#include "VexEncStartupSettings.h"

namespace
{
// Only addresses are stored, so this table does not depend on the settings being constructed
// before it.
const EnvOption* const DEBUG_SETTINGS[] = { &g_debugSbac,    &g_debugRqt,       &g_debugPred,
                                            &g_forceLumaMode, &g_forceChromaMode, &g_statPath };

TEST(StartupSettings, DebugSettingsAreBuiltBeforeMainInOrder)
{
  // Nothing else in the test program builds settings before main.
  const auto& help = EnvOption::helpList();
  // One heading and six settings make seven entries. More may follow, since only the first seven
  // are compared.
  ASSERT_GE(help.size(), 7u);
  const EnvOption::HelpEntry expected[] = {
    { "-- Debugging", "" },
    { "DEBUG_SBAC", "Output debug data from SBAC entropy coder (coefficient data etc.)" },
    { "DEBUG_RQT", "Output RQT debug data from entropy coder" },
    { "DEBUG_PRED", "Output prediction debug" },
    { "FORCE_LUMA_MODE", "Force a particular intra direction for Luma (0-34)" },
    { "FORCE_CHROMA_MODE", "Force a particular intra direction for chroma (0-5)" },
    { "STAT_PATH", "Path for dumping CU flags statistic " },
  };
  for (int i = 0; i < 7; i++)
  {
    EXPECT_EQ(help[i], expected[i]);
  }
}

TEST(StartupSettings, DefaultsWithoutEnvironmentAndNoLaterEffect)
{
  // All variables are checked before any default is, because a single one set by the caller would
  // make the expectations below wrong.
  for (const EnvOption* setting : DEBUG_SETTINGS)
  {
    if (std::getenv(setting->getName().c_str()) != nullptr)
    {
      GTEST_SKIP() << setting->getName() << " is set in the test environment";
    }
  }
  for (const EnvOption* setting : DEBUG_SETTINGS)
  {
    SCOPED_TRACE(setting->getName());
    EXPECT_FALSE(setting->isSet());
    EXPECT_EQ(setting->getIntValue(), 0);
    EXPECT_EQ(setting->getDoubleValue(), 0.0);
    // The path is a text setting with an empty default; the others are numeric and show 0.
    EXPECT_EQ(setting->getValueText(), setting == &g_statPath ? "" : "0");
    for (const EnvOption* used : EnvOption::inUseList())
    {
      EXPECT_NE(used, setting);
    }
  }
  // The environment is read once, before main.
  setenv("FORCE_LUMA_MODE", "12", 1);
  EXPECT_EQ(g_forceLumaMode.getIntValue(), 0);
  // Removed again so that later tests and child processes do not inherit it. The skip above
  // guarantees that it was not set before.
  unsetenv("FORCE_LUMA_MODE");
}

TEST(StartupSettings, MacroReport)
{
  ::testing::internal::CaptureStdout();
  printMacroSettings();
  // The names are padded to end in one column. The zeros hold for a build with these four macros
  // off, while the kernel line is compared with what kernelSetReport returns in this run.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Non-environment-variable-controlled macros set as follows: \n"
            "\n"
            "                                RExt__DECODER_DEBUG_BIT_STATISTICS =   0\n"
            "                                      RExt__HIGH_BIT_DEPTH_SUPPORT =   0\n"
            "                            RExt__HIGH_PRECISION_FORWARD_TRANSFORM =   0\n"
            "                                        O0043_BEST_EFFORT_DECODING =   0\n"
            "\n" + kernelSetReport() + "\n");
}
}  // namespace
