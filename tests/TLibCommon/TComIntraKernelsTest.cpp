// Intra kernels: the vector forms of the planar prediction, the angular rows and the
// transpose against the plain forms on seeded random input of every block shape the codec
// predicts, from 2 to 128 on each side, over the full 16-bit range (the planar reference
// filter may leave any 16-bit value in the line), with guard bands around the output.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComIntraKernels.h"
#include "TLibCommon/TComRom.h"
#include "common/KernelHarness.h"

namespace
{
using vextest::GuardedBlock;

const std::vector<int>& intraSides()
{
  static const std::vector<int> sides{ 2, 4, 8, 16, 32, 64, 128 };
  return sides;
}

class IntraKernelMatchTest : public ::testing::TestWithParam<KernelIsa>
{
protected:
  static void SetUpTestSuite() { initGlobalTables(); }

  const IntraKernels& plain = getIntraKernels(KERNEL_ISA_PLAIN);
  const IntraKernels& tested = getIntraKernels(GetParam());
  vextest::KernelRng rng;
};

INSTANTIATE_TEST_SUITE_P(VectorForms, IntraKernelMatchTest, ::testing::Values(KERNEL_ISA_SSE41),
                         [](const ::testing::TestParamInfo<KernelIsa>& info) { return kernelIsaName(info.param); });

TEST_P(IntraKernelMatchTest, PlanarMatchesPlainForm)
{
  struct Range
  {
    int lo;
    int hi;
  };
  const Range ranges[] = { { 0, 1023 }, { 0, 4095 }, { INT16_MIN, INT16_MAX } };
  vextest::forEachBlockSize(intraSides(), intraSides(), [&](int w, int h) {
    for (const Range& range : ranges)
    {
      for (vextest::SampleFill fill : vextest::allSampleFills())
      {
        SCOPED_TRACE(::testing::Message() << vextest::sampleFillName(fill) << " references in " << range.lo << ".."
                                          << range.hi);
        // The reference array: the planar kernel reads row 0 (columns 1..W+1) and column
        // 0 (rows 1..H+1) around the block that starts at (1, 1).
        GuardedBlock<Pel> ref = vextest::randomFilledBlock<Pel>(rng, w + 2, h + 2, fill, range.lo, range.hi);
        const Pel* origin = ref.data() + ref.stride() + 1;
        GuardedBlock<Pel> dst = vextest::randomGeometryBlock<Pel>(rng, w, h);
        ASSERT_TRUE(vextest::outputsMatch(plain, tested, dst, [&](const IntraKernels& k, GuardedBlock<Pel>& d) {
          k.predictPlanar(origin, ref.stride(), d.data(), d.stride(), w, h);
        }));
      }
    }
  });
}

// Angular rows at every phase, with both tap sets of the four-tap filter and its clip on
// and off, over every row width, from main references in the full 16-bit range; the
// output's guard bands show any store past the row.
TEST_P(IntraKernelMatchTest, AngularRowsMatchPlainForm)
{
  const int lo = 0;
  const int hi = 1023;
  for (int w : intraSides())
  {
    for (int f = 1; f < 32; f++)
    {
      for (vextest::SampleFill fill : vextest::allSampleFills())
      {
        SCOPED_TRACE(::testing::Message() << "width " << w << ", phase " << f << ", "
                                          << vextest::sampleFillName(fill));
        const int range = rng.oneIn(2) ? 1023 : INT16_MAX;
        const GuardedBlock<Pel> m = vextest::randomFilledBlock<Pel>(rng, w + 3, 1, fill, range == 1023 ? 0 : INT16_MIN,
                                                                    range);
        const GuardedBlock<Pel> dst = vextest::randomGeometryBlock<Pel>(rng, w, 1);
        for (const auto* taps : { g_intraSharpInterpolationTaps, g_intraSmoothInterpolationTaps })
        {
          for (bool clip : { false, true })
          {
            ASSERT_TRUE(vextest::outputsMatch(plain, tested, dst, [&](const IntraKernels& k, GuardedBlock<Pel>& d) {
              k.angularRowFourTap(m.data(), d.data(), w, taps[f], clip, lo, hi);
            }));
          }
        }
        ASSERT_TRUE(vextest::outputsMatch(plain, tested, dst, [&](const IntraKernels& k, GuardedBlock<Pel>& d) {
          k.angularRowTwoTap(m.data(), d.data(), w, f);
        }));
      }
    }
  }
}

// The transpose of every block shape, from sources of any stride, over the full 16-bit
// range.
TEST_P(IntraKernelMatchTest, TransposeMatchesPlainForm)
{
  vextest::forEachBlockSize(intraSides(), intraSides(), [&](int w, int h) {
    // The source holds w rows of h samples.
    const GuardedBlock<Pel> src = vextest::randomFilledBlock<Pel>(rng, h, w, vextest::randomSampleFill(rng),
                                                                  INT16_MIN, INT16_MAX);
    GuardedBlock<Pel> dst = vextest::randomGeometryBlock<Pel>(rng, w, h);
    ASSERT_TRUE(vextest::outputsMatch(plain, tested, dst, [&](const IntraKernels& k, GuardedBlock<Pel>& d) {
      k.transposeBlock(src.data(), src.stride(), d.data(), d.stride(), w, h);
    }));
  });
}

// The formula on a small case worked by hand: a 4 x 2 block with top 8, 8, 8, 8, top-right
// 16, left 0, 0 and bottom-left 0 ramps towards the top-right corner.
TEST(IntraKernelPlanarTest, FollowsTheTwoLinearInterpolations)
{
  initGlobalTables();
  const int w = 4;
  const int h = 2;
  const int stride = w + h + 1;
  std::vector<Pel> ref(size_t(stride) * stride, 0);
  for (int x = 0; x < w; x++)
  {
    ref[1 + x] = 8;
  }
  ref[1 + w] = 16;
  const Pel* origin = ref.data() + stride + 1;
  for (KernelIsa isa : { KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41 })
  {
    SCOPED_TRACE(kernelIsaName(isa));
    Pel dst[h][w];
    getIntraKernels(isa).predictPlanar(origin, stride, &dst[0][0], w, w, h);
    // p = (((1 - y) 8 + 0) << 2) + ((x + 1) 16 << 1) + 8, >> 4.
    const Pel expected[h][w] = { { 4, 6, 8, 10 }, { 2, 4, 6, 8 } };
    for (int y = 0; y < h; y++)
    {
      for (int x = 0; x < w; x++)
      {
        EXPECT_EQ(expected[y][x], dst[y][x]) << "at (" << x << ", " << y << ")";
      }
    }
  }
}
}  // namespace
