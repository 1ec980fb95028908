// Optical-flow gradient passes: the vector form against the plain form on seeded random
// blocks of every width class, with every tap row, the shifts and offsets of all six
// passes and 16-bit inputs up to the extremes.

#include <gtest/gtest.h>

#include "TLibCommon/TComBioKernels.h"
#include "common/KernelHarness.h"

namespace
{
using vextest::GuardedBlock;
using vextest::SampleFill;

class BioKernelMatchTest : public ::testing::TestWithParam<KernelIsa>
{
protected:
  const BioKernels& plain = getBioKernels(KERNEL_ISA_PLAIN);
  const BioKernels& tested = getBioKernels(GetParam());
  vextest::KernelRng rng;
};

std::string formName(const ::testing::TestParamInfo<KernelIsa>& info)
{
  return kernelIsaName(info.param);
}

INSTANTIATE_TEST_SUITE_P(VectorForms, BioKernelMatchTest, ::testing::Values(KERNEL_ISA_SSE41), formName);

TEST_P(BioKernelMatchTest, FilterPasses)
{
  const std::vector<int> heights{ 1, 2, 3, 4, 7, 8, 16, 33 };
  vextest::forEachBlockSize(vextest::anyBlockSides(), heights, [&](int w, int h) {
    for (bool vertical : { false, true })
    {
      const bool gradientTaps = rng.oneIn(2);
      const int phase = rng.uniform(0, BIO_NUM_PHASES - 1);
      const int16_t* taps = gradientTaps ? g_bioGradientTaps[phase] : g_bioInterpolationTaps[phase];
      // The passes' roundings: half the shift, none, or the first pass's removal of the
      // intermediate offset inside the magnitude.
      const int shift = rng.uniform(0, 10);
      const int kind = rng.uniform(0, 2);
      const int offset = kind == 0 ? (shift > 0 ? 1 << (shift - 1) : 0)
                                   : (kind == 1 ? 0 : (shift > 0 ? 1 << (shift - 1) : 0) - (8192 << shift));
      const SampleFill fill = vextest::randomSampleFill(rng);
      SCOPED_TRACE(::testing::Message() << (vertical ? "vertical" : "horizontal") << ", "
                                        << (gradientTaps ? "gradient" : "interpolation") << " phase " << phase
                                        << ", shift " << shift << ", offset " << offset << ", "
                                        << vextest::sampleFillName(fill));
      // The input with the two samples (rows) before and three after the block.
      const int before = BIO_TAPS_BEFORE;
      const GuardedBlock<Pel> src = vextest::randomFilledBlock<Pel>(rng, w + 5, h + 5, fill, INT16_MIN, INT16_MAX);
      const Pel* origin = src.data() + before * src.stride() + before;
      EXPECT_TRUE(vextest::outputsMatch(
        plain, tested, vextest::randomFilledBlock<Pel>(rng, w, h, SampleFill::Random, INT16_MIN, INT16_MAX),
        [&](const BioKernels& k, GuardedBlock<Pel>& d) {
          k.filter(origin, src.stride(), vertical ? src.stride() : 1, d.data(), d.stride(), w, h, taps, shift, offset);
        }));
    }
  });
}

TEST(BioKernelTables, RowsSumToTheirGain)
{
  for (int p = 0; p < BIO_NUM_PHASES; p++)
  {
    int interpolation = 0;
    int gradient = 0;
    for (int k = 0; k < BIO_FILTER_TAPS; k++)
    {
      interpolation += g_bioInterpolationTaps[p][k];
      gradient += g_bioGradientTaps[p][k];
    }
    EXPECT_EQ(interpolation, 64) << p;
    EXPECT_EQ(gradient, 0) << p;
  }
  int weights = 0;
  for (const auto& row : g_bioWindowWeights)
  {
    for (int w : row)
    {
      weights += w;
    }
  }
  EXPECT_EQ(weights, 400);
}

TEST(BioKernelRounding, NegativeSumsRoundTheirMagnitude)
{
  // sign(s) x ((|s| + offset) >> shift), sign(0) = +1.
  EXPECT_EQ(bioRoundFilterSum(40, 4, 8), 3);
  EXPECT_EQ(bioRoundFilterSum(-40, 4, 8), -3);
  EXPECT_EQ(bioRoundFilterSum(-7, 4, 8), 0);
  // The first pass of the horizontal gradient, 8-bit (shift 0, offset -8192): a positive
  // sum loses the offset, a negative one gives 8192 - |s|, and 0 gives -8192.
  EXPECT_EQ(bioRoundFilterSum(100, 0, -8192), 100 - 8192);
  EXPECT_EQ(bioRoundFilterSum(-100, 0, -8192), 8192 - 100);
  EXPECT_EQ(bioRoundFilterSum(0, 0, -8192), -8192);
  // 10-bit: shift 2, offset 2 - 8192 * 4.
  EXPECT_EQ(bioRoundFilterSum(-9, 2, 2 - 32768), 8192 - ((9 + 2) >> 2));
}
}  // namespace
