// The process-wide kernel set: the values of VEX_KERNEL_ISA and the refusal of others.

#include <gtest/gtest.h>

#include "TLibCommon/CommonDef.h"
#include "common/TestSupport.h"

// Runs candidate strings through the parser and the accepted, supported ones through the
// environment reader, then checks that the process-wide choice stays put when the variable changes
// later.
TEST(KernelIsaChoice, ValuesOfTheEnvironmentVariable)
{
  const struct
  {
    const char* value;
    bool accepted;
    // Compared for accepted rows only; refused rows just need some value here.
    KernelIsa isa;
  } cases[] = {
    { nullptr, true, bestSupportedKernelIsa() }, { "sse41", true, KERNEL_ISA_SSE41 },
    { "plain", true, KERNEL_ISA_PLAIN },         { "avx2", true, KERNEL_ISA_AVX2 },
    { "", false, KERNEL_ISA_SSE41 },             { "SSE41", false, KERNEL_ISA_SSE41 },
    { "plain ", false, KERNEL_ISA_SSE41 },       { "avx512", false, KERNEL_ISA_SSE41 },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.value == nullptr ? "(not set)" : c.value);
    KernelIsa isa = KERNEL_ISA_SSE41;
    EXPECT_EQ(parseKernelIsa(c.value, isa), c.accepted);
    if (c.accepted)
    {
      EXPECT_EQ(isa, c.isa);
      // Without AVX2 on the machine, the avx2 row still checks parsing but skips the environment
      // read.
      if (!kernelIsaSupported(isa))
      {
        continue;
      }
      const vextest::ScopedEnv env("VEX_KERNEL_ISA", c.value);
      EXPECT_EQ(readKernelIsaFromEnvironment(), c.isa);
    }
  }
  // The process chose once, from the environment it started with.
  KernelIsa started = KERNEL_ISA_SSE41;
  ASSERT_TRUE(parseKernelIsa(std::getenv("VEX_KERNEL_ISA"), started));
  EXPECT_EQ(KERNEL_ISA_ACTIVE, started);
  // Differs from the active choice, for example plain when avx2 is active, so a repeated read
  // would show.
  const vextest::ScopedEnv other("VEX_KERNEL_ISA", started == KERNEL_ISA_PLAIN ? "sse41" : "plain");
  EXPECT_EQ(KERNEL_ISA_ACTIVE, started);
}

// The read exits a child process that inherits the variable, so the test run itself survives; the
// message is matched on stderr.
TEST(KernelIsaChoiceDeathTest, AnUnknownValueEndsTheProgram)
{
  const vextest::ScopedEnv env("VEX_KERNEL_ISA", "avx512");
  EXPECT_EXIT(readKernelIsaFromEnvironment(), testing::ExitedWithCode(1),
              "Error: VEX_KERNEL_ISA is \"avx512\"; it must be \"plain\", \"sse41\" or \"avx2\"");
}
