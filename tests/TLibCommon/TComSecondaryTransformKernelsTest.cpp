// Secondary-transform rotation cascades: the vector forms against the plain form, in
// place on the 16 and 64 elements of both transform sizes, forward and inverse, on random
// angles of RotationTable and on elements from small coefficients up to the full 32-bit
// range (products past 32 bits). Cascades of every length up to one pass and a half end
// at every distance, so each distance runs with and without the last stage's shift.

#include <vector>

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

  void SetUp() override
  {
    if (!kernelIsaSupported(GetParam()))
    {
      GTEST_SKIP() << "this processor does not run the " << kernelIsaName(GetParam()) << " forms";
    }
  }

  const RotationKernels& plain = getRotationKernels(KERNEL_ISA_PLAIN);
  const RotationKernels& tested = getRotationKernels(GetParam());
  vextest::KernelRng rng;
};

std::string formName(const ::testing::TestParamInfo<KernelIsa>& info)
{
  return kernelIsaName(info.param);
}

INSTANTIATE_TEST_SUITE_P(VectorForms, RotationKernelMatchTest, ::testing::Values(KERNEL_ISA_SSE41, KERNEL_ISA_AVX2),
                         formName);

TEST_P(RotationKernelMatchTest, CascadesMatchAtEveryDistance)
{
  for (int n : { 16, 64 })
  {
    const int fullLength = n == 16 ? 8 : 24;
    const int perPass = rotationStagesPerPass(n);
    std::vector<int> lengths{ fullLength };
    for (int stages = 1; stages <= perPass + 1; stages++)
    {
      lengths.push_back(stages);
    }
    for (int stages : lengths)
    {
      for (int magnitude : { 1 << 20, INT32_MAX })
      {
        for (bool inverse : { false, true })
        {
          SCOPED_TRACE(::testing::Message() << n << " elements, " << stages << " stages, |x| <= " << magnitude
                                            << (inverse ? ", inverse" : ", forward"));
          std::vector<uint32_t> rotations(size_t(stages) * n / 2);
          for (uint32_t& r : rotations)
          {
            const int angle = rng.uniform(0, 255);
            r = packRotation(RotationTable[angle][0], RotationTable[angle][1]);
          }
          GuardedBlock<int32_t> elements(n, 1, n);
          elements.fill([&](int, int) {
            return rng.oneIn(8) ? (rng.oneIn(2) ? -magnitude : magnitude) : rng.uniform(-magnitude, magnitude);
          });
          EXPECT_TRUE(vextest::outputsMatch(plain, tested, elements,
                                            [&](const RotationKernels& k, GuardedBlock<int32_t>& x) {
                                              (inverse ? k.inverse : k.forward)(x.data(), n, rotations.data(),
                                                                                stages);
                                            }));
        }
      }
    }
  }
}
}  // namespace
