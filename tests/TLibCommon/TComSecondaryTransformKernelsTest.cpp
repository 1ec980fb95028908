// Secondary-transform rotation stages: the vector form against the plain form, in place
// on the 16 and 64 elements of both transform sizes, at every distance, forward and
// inverse, with and without the last stage's shift, on random angles and on elements
// from small coefficients up to the full 32-bit range (products past 32 bits).

#include <gtest/gtest.h>

#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSecondaryTransformKernels.h"
#include "common/KernelHarness.h"

namespace
{
using vextest::GuardedBlock;

class RotationKernelMatchTest : public ::testing::TestWithParam<KernelIsa>
{
protected:
  static void SetUpTestSuite() { initGlobalTables(); }

  const RotationKernels& plain = getRotationKernels(KERNEL_ISA_PLAIN);
  const RotationKernels& tested = getRotationKernels(GetParam());
  vextest::KernelRng rng;
};

std::string formName(const ::testing::TestParamInfo<KernelIsa>& info)
{
  return kernelIsaName(info.param);
}

INSTANTIATE_TEST_SUITE_P(VectorForms, RotationKernelMatchTest, ::testing::Values(KERNEL_ISA_SSE41), formName);

TEST_P(RotationKernelMatchTest, StagesMatchAtEveryDistance)
{
  for (int n : { 16, 64 })
  {
    for (int distance = 1; distance <= n / 2; distance *= 2)
    {
      for (int magnitude : { 1 << 20, INT32_MAX })
      {
        for (bool inverse : { false, true })
        {
          for (bool lastStage : { false, true })
          {
            SCOPED_TRACE(::testing::Message() << n << " elements, distance " << distance << ", |x| <= " << magnitude
                                              << (inverse ? ", inverse" : ", forward")
                                              << (lastStage ? ", last stage" : ""));
            int32_t angles[32];
            for (int& a : angles)
            {
              a = rng.uniform(0, 255);
            }
            GuardedBlock<int32_t> elements(n, 1, n);
            elements.fill([&](int, int) { return rng.oneIn(8) ? (rng.oneIn(2) ? -magnitude : magnitude)
                                                              : rng.uniform(-magnitude, magnitude); });
            EXPECT_TRUE(vextest::outputsMatch(plain, tested, elements,
                                              [&](const RotationKernels& k, GuardedBlock<int32_t>& x) {
                                                (inverse ? k.inverseStage : k.forwardStage)(x.data(), n, distance,
                                                                                            angles, lastStage);
                                              }));
          }
        }
      }
    }
  }
}
}  // namespace
