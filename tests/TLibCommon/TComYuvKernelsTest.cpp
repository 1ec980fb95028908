// Block-buffer kernels: every vector form against the plain form on seeded random blocks
// of every width and height class.

#include <gtest/gtest.h>

#include "TLibCommon/TComYuvKernels.h"
#include "common/KernelHarness.h"

namespace
{
using vextest::GuardedBlock;
using vextest::SampleFill;

// Each test draws its inputs once and hands them to both kernel tables, so a mismatch comes from
// the kernels and not from the data. GoogleTest builds a new fixture for each test, so the random
// sequence of one test does not depend on which others ran.
class YuvKernelMatchTest : public ::testing::TestWithParam<KernelIsa>
{
protected:
  GuardedBlock<Pel> randomPels(int width, int height, SampleFill fill, int lo, int hi)
  {
    return vextest::randomFilledBlock<Pel>(rng, width, height, fill, lo, hi);
  }
  SampleFill randomFill() { return vextest::allSampleFills()[rng.uniform(0, 3)]; }

  const YuvKernels& plain = getYuvKernels(KERNEL_ISA_PLAIN);
  const YuvKernels& tested = getYuvKernels(GetParam());
  vextest::KernelRng rng;
};

std::string formName(const ::testing::TestParamInfo<KernelIsa>& info)
{
  return kernelIsaName(info.param);
}

// A further vector form is tested by adding it to this list of values; formName supplies the
// suffix of the test names.
INSTANTIATE_TEST_SUITE_P(VectorForms, YuvKernelMatchTest, ::testing::Values(KERNEL_ISA_SSE41), formName);

TEST_P(YuvKernelMatchTest, AverageBlocks)
{
  vextest::forEachBlockSize(vextest::anyBlockSides(), vextest::anyBlockSides(), [&](int w, int h) {
    for (int bitDepth : { 8, 10, 12 })
    {
      // The bi-prediction average of intermediate samples (any 16-bit values, which
      // reach the saturation), and the plain rounded average.
      const int headroom = std::max(2, 14 - bitDepth);
      const bool rounded = rng.oneIn(3);
      const int shift = rounded ? 1 : headroom + 1;
      // The 16384 cancels the 8192 taken off each intermediate sample, and 1 << headroom rounds.
      // At 8 bits, two samples of 100 are stored as 6400 - 8192 = -1792, and (-3584 + 64 + 16384)
      // >> 7 gives 100.
      const int offset = rounded ? 1 : (1 << headroom) + 16384;
      // The rounded average of two 16-bit values fits in 16 bits, so the full range leaves it
      // unclipped.
      const auto bounds = rounded ? std::make_pair(Pel(INT16_MIN), Pel(INT16_MAX)) : vextest::randomClipBounds(rng, bitDepth);
      const SampleFill fill = randomFill();
      SCOPED_TRACE(::testing::Message() << "bit depth " << bitDepth << ", " << vextest::sampleFillName(fill)
                                        << (rounded ? ", rounded" : ""));
      const GuardedBlock<Pel> a = randomPels(w, h, fill, INT16_MIN, INT16_MAX);
      const GuardedBlock<Pel> b = randomPels(w, h, fill, INT16_MIN, INT16_MAX);
      EXPECT_TRUE(vextest::outputsMatch(plain, tested, randomPels(w, h, SampleFill::Random, INT16_MIN, INT16_MAX),
                                        [&](const YuvKernels& k, GuardedBlock<Pel>& d) {
                                          k.averageBlocks(a.data(), a.stride(), b.data(), b.stride(), d.data(),
                                                          d.stride(), w, h, shift, offset, bounds.first,
                                                          bounds.second);
                                        }));
    }
  });
}

TEST_P(YuvKernelMatchTest, CopyBlockClipped)
{
  vextest::forEachBlockSize(vextest::anyBlockSides(), vextest::anyBlockSides(), [&](int w, int h) {
    const auto bounds = vextest::randomClipBounds(rng, 10);
    // The source range reaches past both ends of the 10-bit range 0 to 1023, so low and high
    // clipping both come into play.
    const GuardedBlock<Pel> src = randomPels(w, h, randomFill(), -200, 1200);
    EXPECT_TRUE(vextest::outputsMatch(plain, tested, randomPels(w, h, SampleFill::Random, INT16_MIN, INT16_MAX),
                                      [&](const YuvKernels& k, GuardedBlock<Pel>& d) {
                                        k.copyBlockClipped(src.data(), src.stride(), d.data(), d.stride(), w, h,
                                                           bounds.first, bounds.second);
                                      }));
  });
}

// The destination is also an input here, so its starting block uses the same fill and full range
// as the other operand. Doubling 32767 and subtracting -32768 gives 98302, which has to be clipped
// to the bounds or wrapped to 16 bits, as 32766.
TEST_P(YuvKernelMatchTest, DoubleAndSubtractBlocks)
{
  vextest::forEachBlockSize(vextest::anyBlockSides(), vextest::anyBlockSides(), [&](int w, int h) {
    // The bounds are passed in both modes, so the wrapping run also checks that the two forms
    // treat them alike when clip is off.
    for (bool clip : { false, true })
    {
      SCOPED_TRACE(clip ? "clipped" : "wrapping");
      const auto bounds = vextest::randomClipBounds(rng, 10);
      const SampleFill fill = randomFill();
      const GuardedBlock<Pel> other = randomPels(w, h, fill, INT16_MIN, INT16_MAX);
      EXPECT_TRUE(vextest::outputsMatch(plain, tested, randomPels(w, h, fill, INT16_MIN, INT16_MAX),
                                        [&](const YuvKernels& k, GuardedBlock<Pel>& d) {
                                          k.doubleAndSubtractBlocks(d.data(), d.stride(), other.data(),
                                                                    other.stride(), w, h, clip, bounds.first,
                                                                    bounds.second);
                                        }));
    }
  });
}
}  // namespace
