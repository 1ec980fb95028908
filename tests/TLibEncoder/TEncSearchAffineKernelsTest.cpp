// The affine search kernels: every form gives the plain form's gradients (guards
// intact) and normal equations on seeded samples, at block sides 16 to 128.

#include <cstring>

#include <gtest/gtest.h>

#include "TLibEncoder/TEncSearchAffineKernels.h"
#include "common/KernelHarness.h"

namespace
{
using namespace vextest;

typedef int64_t EquationMatrix[AFFINE_EQUATION_SIDE][AFFINE_EQUATION_SIDE];

class AffineSearchKernelTest : public ::testing::TestWithParam<KernelIsa>
{
protected:
  const AffineSearchKernels& plain = g_affineSearchKernelsPlain;
  const AffineSearchKernels& tested = getAffineSearchKernels(GetParam());
  KernelRng rng;

  // The two gradient blocks of one run share a stride, as the kernel requires.
  struct GradientPair
  {
    GradientPair(int w, int h, int stride, int lead) : x(w, h, stride, lead), y(w, h, stride, lead) {}
    GuardedBlock<int32_t> x;
    GuardedBlock<int32_t> y;
  };
  void sobel(const AffineSearchKernels& k, const GuardedBlock<Pel>& pred, GradientPair& g)
  {
    k.sobelPair(pred.data(), pred.stride(), g.x.data(), g.y.data(), g.x.stride(), g.x.width(), g.x.height());
  }
};

const std::vector<int>& affineSides()
{
  static const std::vector<int> sides{ 16, 32, 64, 128 };
  return sides;
}

TEST_P(AffineSearchKernelTest, SobelPairMatchesPlain)
{
  forEachBlockSize(affineSides(), affineSides(), [&](int w, int h) {
    for (SampleFill fill : allSampleFills())
    {
      SCOPED_TRACE(sampleFillName(fill));
      // 16-bit samples of either sign reach the largest sums.
      const GuardedBlock<Pel> pred = randomFilledBlock<Pel>(rng, w, h, fill, INT16_MIN, INT16_MAX);
      const int stride = w + rng.uniform(0, 9);
      const int lead = rng.uniform(0, 7);
      GradientPair expected(w, h, stride, lead);
      GradientPair actual(w, h, stride, lead);
      sobel(plain, pred, expected);
      sobel(tested, pred, actual);
      EXPECT_TRUE(sameBlock(expected.x, actual.x));
      EXPECT_TRUE(sameBlock(expected.y, actual.y));
    }
  });
}

TEST_P(AffineSearchKernelTest, NormalEquationsMatchPlain)
{
  forEachBlockSize(affineSides(), affineSides(), [&](int w, int h) {
    for (int bitDepth : { 8, 10, 12 })
    {
      SCOPED_TRACE(::testing::Message() << "bit depth " << bitDepth);
      const SampleFill fill = randomSampleFill(rng);
      const GuardedBlock<Pel> pred = randomFilledBlock<Pel>(rng, w, h, fill, 0, maxSampleValue(bitDepth));
      // Gradients and error share the stride w, as the search lays them out.
      GradientPair g(w, h, w, 0);
      sobel(plain, pred, g);
      std::vector<Pel> error(size_t(w) * h);
      for (Pel& e : error)
      {
        e = Pel(rng.uniform(-maxSampleValue(bitDepth), maxSampleValue(bitDepth)));
      }
      for (int n : { 4, 6 })
      {
        SCOPED_TRACE(::testing::Message() << n << " parameters");
        EquationMatrix expected;
        EquationMatrix actual;
        // Both start from the same non-zero sums: the kernels add to what is there.
        for (int i = 0; i < AFFINE_EQUATION_SIDE; i++)
        {
          for (int j = 0; j < AFFINE_EQUATION_SIDE; j++)
          {
            expected[i][j] = actual[i][j] = int64_t(rng.uniform(-1000, 1000));
          }
        }
        (n == 4 ? plain.equations4 : plain.equations6)(error.data(), g.x.data(), g.y.data(), w, expected, w, h);
        (n == 4 ? tested.equations4 : tested.equations6)(error.data(), g.x.data(), g.y.data(), w, actual, w, h);
        EXPECT_EQ(0, std::memcmp(expected, actual, sizeof(expected)));
      }
    }
  });
}

INSTANTIATE_TEST_SUITE_P(AllForms, AffineSearchKernelTest, ::testing::Values(KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41),
                         [](const ::testing::TestParamInfo<KernelIsa>& info) { return kernelIsaName(info.param); });
}  // namespace
