// Optical-flow kernels: the vector forms against the plain forms on seeded random blocks.
// The gradient passes over every width class, with every tap row, the shifts and offsets
// of all six passes and 16-bit inputs up to the extremes; the window sums and the
// correction over every block size, with typical and full 16-bit gradient ranges.

#include <algorithm>
#include <vector>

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

  void SetUp() override
  {
    if (!kernelIsaSupported(GetParam()))
    {
      GTEST_SKIP() << "this processor does not run the " << kernelIsaName(GetParam()) << " forms";
    }
  }
};

std::string formName(const ::testing::TestParamInfo<KernelIsa>& info)
{
  return kernelIsaName(info.param);
}

INSTANTIATE_TEST_SUITE_P(VectorForms, BioKernelMatchTest, ::testing::Values(KERNEL_ISA_SSE41, KERNEL_ISA_AVX2), formName);

TEST_P(BioKernelMatchTest, FilterPasses)
{
  const std::vector<int> heights{ 1, 2, 3, 4, 7, 8, 16, 33 };
  // Every width class, and the first pass's widths of the wide blocks (side + 5).
  std::vector<int> widths = vextest::anyBlockSides();
  widths.insert(widths.end(), { 37, 69, 133 });
  vextest::forEachBlockSize(widths, heights, [&](int w, int h) {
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

// The four gradient planes of a width x height block share one stride: they lie one
// below the other in one guarded block.
struct BioInputs
{
  GuardedBlock<Pel> gradients;
  GuardedBlock<Pel> pred0;
  GuardedBlock<Pel> pred1;
  BioBlock block;

  // Gradients and the prediction difference within +-gradientRange and +-predRange (the
  // full 16-bit range reaches the 64-bit path of the window sums).
  BioInputs(vextest::KernelRng& rng, int w, int h, int gradientRange, int predRange)
    : gradients(vextest::randomFilledBlock<Pel>(rng, w, 4 * h, vextest::randomSampleFill(rng), -gradientRange,
                                                std::min(gradientRange, int(INT16_MAX))))
    , pred0(vextest::randomFilledBlock<Pel>(rng, w, h, vextest::randomSampleFill(rng), -predRange,
                                            std::min(predRange, int(INT16_MAX))))
    , pred1(vextest::randomFilledBlock<Pel>(rng, w, h, vextest::randomSampleFill(rng), -predRange,
                                            std::min(predRange, int(INT16_MAX))))
  {
    const int plane = h * gradients.stride();
    block = { { gradients.data(), gradients.data() + plane },
              { gradients.data() + 2 * plane, gradients.data() + 3 * plane },
              gradients.stride(),
              { pred0.data(), pred1.data() },
              { pred0.stride(), pred1.stride() },
              w,
              h };
  }
};

const std::vector<int>& bioBlockSides()
{
  static const std::vector<int> sides{ 4, 8, 12, 16, 32, 64, 128 };
  return sides;
}

// Typical 8- and 10-bit ranges (32-bit sums) and the full 16-bit range (64-bit sums).
const int kGradientRanges[] = { 300, 4000, 32768 };

TEST_P(BioKernelMatchTest, WindowSums)
{
  vextest::forEachBlockSize(bioBlockSides(), bioBlockSides(), [&](int w, int h) {
    for (int range : kGradientRanges)
    {
      SCOPED_TRACE(range);
      const BioInputs in(rng, w, h, range, range == 32768 ? 32768 : 16384);
      const int numSums = (w / BIO_BLOCK) * (h / BIO_BLOCK) * BIO_NUM_SUMS;
      EXPECT_TRUE(vextest::outputsMatch(plain, tested, GuardedBlock<int64_t>(numSums, 1, numSums),
                                        [&](const BioKernels& k, GuardedBlock<int64_t>& d) {
                                          k.windowSums(in.block, d.data());
                                        }));
    }
  });
}

TEST(BioKernelWindowSums, EdgeBlocksRepeatTheEdgeSamples)
{
  // One 4 x 4 block: every window row and column outside it repeats the nearest one, so
  // an edge sample also takes the weights of the positions beyond it.
  vextest::KernelRng rng;
  BioInputs in(rng, 4, 4, 0, 0);
  in.gradients.fill([](int, int) { return 0; });
  in.pred0.fill([](int, int) { return 0; });
  in.pred1.fill([](int, int) { return 0; });
  in.gradients.at(0, 0) = 3;                     // gx0 at (0, 0)
  in.gradients.at(3, 2 * 4 + 1) = -2;            // gy0 at (3, 1)
  in.pred0.at(3, 1) = 5;
  int64_t sums[BIO_NUM_SUMS];
  g_bioKernelsPlain.windowSums(in.block, sums);
  // Column/row 0 takes the weights of positions -2, -1 and 0: 1 + 2 + 3; column 3 those
  // of 3, 4 and 5: 3 + 2 + 1; row 1 its own, 4.
  EXPECT_EQ(sums[BIO_SUM_GX_GX], 6 * 6 * 9);
  EXPECT_EQ(sums[BIO_SUM_GX_GY], 0);
  EXPECT_EQ(sums[BIO_SUM_GY_GY], 6 * 4 * 4);
  EXPECT_EQ(sums[BIO_SUM_GY_DI], 6 * 4 * -10);
  EXPECT_EQ(sums[BIO_SUM_GX_DI], 0);
}

TEST_P(BioKernelMatchTest, Correction)
{
  vextest::forEachBlockSize(bioBlockSides(), bioBlockSides(), [&](int w, int h) {
    for (int range : kGradientRanges)
    {
      SCOPED_TRACE(range);
      const BioInputs in(rng, w, h, range, 16384);
      std::vector<int> vx(size_t(w / BIO_BLOCK) * (h / BIO_BLOCK));
      std::vector<int> vy(vx.size());
      for (size_t i = 0; i < vx.size(); i++)
      {
        vx[i] = rng.oneIn(4) ? 0 : rng.uniform(-BIO_MAX_OFFSET, BIO_MAX_OFFSET);
        vy[i] = rng.oneIn(4) ? BIO_MAX_OFFSET : rng.uniform(-BIO_MAX_OFFSET, BIO_MAX_OFFSET);
      }
      const int bitDepth = rng.oneIn(2) ? 8 : 10;
      const int headroom = 14 - bitDepth;
      const auto bounds = vextest::randomClipBounds(rng, bitDepth);
      EXPECT_TRUE(vextest::outputsMatch(
        plain, tested, vextest::randomGeometryBlock<Pel>(rng, w, h), [&](const BioKernels& k, GuardedBlock<Pel>& d) {
          k.correct(in.block, vx.data(), vy.data(), d.data(), d.stride(), (1 << headroom) + 2 * 8192, headroom + 1,
                    bounds.first, bounds.second);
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
