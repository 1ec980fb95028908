// Block sample kernels: known answers on every form, then every vector form against the
// plain form on seeded random blocks of every width and height class.

#include <functional>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TLibCommon/TComUtils.h"
#include "common/ClipParamScope.h"
#include "common/KernelHarness.h"

namespace
{
using vextest::GuardedBlock;
using vextest::SampleFill;

// The full 16-bit range, for draws that should make the kernels' arithmetic wrap.
const int kPelMin = -32768;
const int kPelMax = 32767;

using vextest::ClipParamScope;

// GoogleTest appends this to the test name, so a failure names the kernel form and not just a
// parameter index.
std::string formName(const ::testing::TestParamInfo<KernelIsa>& info)
{
  return kernelIsaName(info.param);
}

// A sample kernel of one source and one destination block, bound to its other
// arguments: (src, srcStride, dst, dstStride, width, height).
using UnaryKernel = std::function<void(const Pel*, int, Pel*, int, int, int)>;

// Leaves out the padding between rows, so that a matcher over the result sees only samples of the
// block.
std::vector<Pel> samplesOf(const GuardedBlock<Pel>& block)
{
  std::vector<Pel> out;
  for (int y = 0; y < block.height(); y++)
  {
    for (int x = 0; x < block.width(); x++)
    {
      out.push_back(block.at(x, y));
    }
  }
  return out;
}

// Runs kernel on a width x height block whose samples all equal value and returns the
// output samples in raster order.
std::vector<Pel> runOnUniformBlock(int width, int height, Pel value, const UnaryKernel& kernel)
{
  // Source and destination have different strides, width + 3 and width + 5, so a kernel that used
  // one for the other would read or write in the wrong place. The guard check then covers
  // everything around the destination.
  GuardedBlock<Pel> src(width, height, width + 3, 1);
  src.fill([&](int, int) { return value; });
  GuardedBlock<Pel> dst(width, height, width + 5, 3);
  kernel(src.data(), src.stride(), dst.data(), dst.stride(), width, height);
  EXPECT_TRUE(dst.guardsIntact());
  return samplesOf(dst);
}

// The same, with the kernel run in place on the block.
std::vector<Pel> runInPlaceOnUniformBlock(int width, int height, Pel value, const UnaryKernel& kernel)
{
  // Source and destination are the same block with one stride, so a kernel that read a sample
  // after overwriting it would give a wrong result.
  GuardedBlock<Pel> block(width, height, width + 2, 1);
  block.fill([&](int, int) { return value; });
  kernel(block.data(), block.stride(), block.data(), block.stride(), width, height);
  EXPECT_TRUE(block.guardsIntact());
  return samplesOf(block);
}

// Sizes of the known-answer blocks: an 8-sample step, a 2-sample step and, where the
// kernel takes any size, an odd last column and an odd last row.
const int kEvenW = 10, kEvenH = 2;
// 11 columns are 8 + 2 + 1 and 3 rows are 2 + 1, so one block passes through each step and both
// odd remainders.
const int kAnyW = 11, kAnyH = 3;

// Known answers, on every form.
class BlockKernelFormTest : public ::testing::TestWithParam<KernelIsa>
{
protected:
  const BlockKernels& k = getBlockKernels(GetParam());
  // Held for the length of each test, because some of the tests change the global g_ClipParam.
  ClipParamScope clipScope;
};

INSTANTIATE_TEST_SUITE_P(AllForms, BlockKernelFormTest, ::testing::Values(KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41),
                         formName);

TEST_P(BlockKernelFormTest, ShiftToIntermediate)
{
  struct Case
  {
    int shift;
    Pel in;
    Pel out;
  };
  // The result is (in << shift) - 8192, kept to 16 bits: 255 << 6 = 16320 gives 8128 and 1023 << 4
  // = 16368 gives 8176.
  const Case cases[] = {
    { 6, 0, -8192 },    { 6, 255, 8128 },   { 4, 1023, 8176 }, { 2, 4095, 8188 },
    { 14, 3, -24576 },  // 3 << 14 = 49152, minus 8192, wraps in 16 bits
    { 0, -100, -8292 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "shift " << c.shift << ", sample " << c.in);
    auto anySize = [&](const Pel* s, int ss, Pel* d, int ds, int w, int h) {
      k.shiftBlockToIntermediate(s, ss, d, ds, w, h, c.shift);
    };
    // The even variant is called only on even sizes, and it is the one that is also run in place
    // below.
    auto even = [&](const Pel* s, int ss, Pel* d, int ds, int w, int h) {
      k.shiftBlockToIntermediateEven(s, ss, d, ds, w, h, c.shift);
    };
    EXPECT_THAT(runOnUniformBlock(kAnyW, kAnyH, c.in, anySize), ::testing::Each(c.out));
    EXPECT_THAT(runOnUniformBlock(kEvenW, kEvenH, c.in, even), ::testing::Each(c.out));
    EXPECT_THAT(runInPlaceOnUniformBlock(kEvenW, kEvenH, c.in, even), ::testing::Each(c.out));
  }
}

TEST_P(BlockKernelFormTest, ShiftFromIntermediate)
{
  struct Case
  {
    int shift;
    Pel minVal, maxVal;
    Pel in;
    Pel out;
  };
  // The result is (in + 8192 + rounding) >> shift, then clipped, with half of 1 << shift as the
  // rounding. At shift 2, -8190 + 8194 = 4 gives 1 and -8191 + 8194 = 3 gives 0. An input of 8128
  // at shift 6 gives 16352 >> 6 = 255.
  const Case cases[] = {
    { 6, 0, 255, -8192, 0 },  { 6, 0, 255, 8128, 255 },   // the 8-bit round trip
    { 6, 0, 255, -9000, 0 },  { 6, 16, 235, -9000, 16 },  // below the intermediate zero
    { 2, 0, 4095, -8190, 1 },                              // rounding constant 8194, not 8192
    { 2, 0, 4095, -8191, 0 }, { 2, 0, 4095, 32767, 4095 },
    { 0, 0, 16383, 100, 8292 },                            // no rounding at shift 0
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "shift " << c.shift << ", value " << c.in);
    auto kernel = [&](const Pel* s, int ss, Pel* d, int ds, int w, int h) {
      k.shiftBlockFromIntermediate(s, ss, d, ds, w, h, c.shift, c.minVal, c.maxVal, COMPONENT_Y);
    };
    EXPECT_THAT(runOnUniformBlock(kAnyW, kAnyH, c.in, kernel), ::testing::Each(c.out));
  }
}

TEST_P(BlockKernelFormTest, ShiftFromIntermediateClipsEveryColumnToTheArguments)
{
  // Bounds that differ from the component's clipping record: the last, odd column
  // must clip like all the others.
  g_ClipParam.setRange(COMPONENT_Cb, 0, 1023);
  auto kernel = [&](const Pel* s, int ss, Pel* d, int ds, int w, int h) {
    k.shiftBlockFromIntermediate(s, ss, d, ds, w, h, 4, 100, 200, COMPONENT_Cb);
  };
  // 8000 + 8192 + 8 = 16200, and 16200 >> 4 = 1012. The argument bounds turn that into 200, while
  // the component's record, 0 to 1023, would let it through.
  EXPECT_THAT(runOnUniformBlock(kAnyW, kAnyH, 8000, kernel), ::testing::Each(200));
  // The shifted value is 0, which the record would accept as it is but the lower argument bound
  // raises to 100.
  EXPECT_THAT(runOnUniformBlock(kAnyW, kAnyH, -8192, kernel), ::testing::Each(100));
}

TEST_P(BlockKernelFormTest, AddBlocksClipped)
{
  struct Case
  {
    Pel a, b;
    Pel minVal, maxVal;
    Pel out;
  };
  // The clip applies to the sum: 70 - 10 = 60 lies below 64 and becomes 64, and 1000 + 100 is cut
  // to 1023.
  const Case cases[] = {
    { 1000, 100, 0, 1023, 1023 }, { 1000, -1100, 0, 1023, 0 }, { 500, -20, 0, 1023, 480 },
    { 70, -10, 64, 940, 64 },
    { 32767, 1, 0, 1023, 0 },  // the sum wraps to -32768 before the clip
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.a << " + " << c.b);
    auto kernel = [&](const Pel* s, int ss, Pel* d, int ds, int w, int h) {
      // The second operand is built inside the lambda, since a UnaryKernel passes only one source
      // block. Its stride equals its width and so differs from the other two.
      GuardedBlock<Pel> b(w, h, w, 0);
      b.fill([&](int, int) { return c.b; });
      k.addBlocksClipped(s, ss, b.data(), b.stride(), d, ds, c.minVal, c.maxVal, w, h);
    };
    EXPECT_THAT(runOnUniformBlock(kEvenW, kEvenH, c.a, kernel), ::testing::Each(c.out));
  }
}

TEST_P(BlockKernelFormTest, SubtractBlocksWraps)
{
  struct Case
  {
    Pel a, b;
    Pel out;
  };
  // Differences are kept to 16 bits and not saturated: -32768 - 1 wraps to 32767, and 32767 + 1
  // wraps to -32768.
  const Case cases[] = { { 5, 7, -2 }, { -32768, 1, 32767 }, { 32767, -1, -32768 } };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.a << " - " << c.b);
    auto kernel = [&](const Pel* s, int ss, Pel* d, int ds, int w, int h) {
      GuardedBlock<Pel> b(w, h, w, 0);
      b.fill([&](int, int) { return c.b; });
      k.subtractBlocks(s, ss, b.data(), b.stride(), d, ds, w, h);
    };
    EXPECT_THAT(runOnUniformBlock(kEvenW, kEvenH, c.a, kernel), ::testing::Each(c.out));
  }
}

TEST_P(BlockKernelFormTest, IlluminationCompModel)
{
  struct Case
  {
    int scale, offset, bitDepth;
    Pel minVal, maxVal;
    Pel in;
    Pel out;
  };
  // The model is ((scale * in) >> 5) + offset, then clipped. 16 * 517 = 8272 gives 258, 48 * 1000
  // = 48000 gives 1500 and then 1400 with the offset, and 40000 * 1 gives 1250, which is clipped
  // to 1023.
  const Case cases[] = {
    { 32, 0, 10, 0, 1023, 517, 517 },     // unity
    { 16, 0, 10, 0, 1023, 517, 258 },     // halves, rounding towards minus infinity
    { 16, 0, 12, 0, 4095, 4095, 2047 },   // the same in the 32-bit path
    { 32, 0, 8, 16, 235, 250, 235 },      // clipped to the component's bounds
    { -32, 0, 10, 0, 1023, 5, 0 },
    { 48, -100, 12, 0, 4095, 1000, 1400 },
    { 32, 1024, 10, 0, 1023, 0, 1023 },   // 32 * offset does not fit in 16 bits
    { 40000, 0, 10, 0, 1023, 1, 1023 },   // nor does the scale
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "scale " << c.scale << ", offset " << c.offset << ", bit depth "
                                      << c.bitDepth << ", sample " << c.in);
    // The kernel takes a component, not bounds, and reads the range from g_ClipParam, so the range
    // must be set before the kernel runs.
    g_ClipParam.setRange(COMPONENT_Cr, c.minVal, c.maxVal);
    auto kernel = [&](const Pel* s, int ss, Pel* d, int ds, int w, int h) {
      k.applyIlluminationCompModel(s, ss, d, ds, w, h, c.scale, c.offset, COMPONENT_Cr, c.bitDepth);
    };
    EXPECT_THAT(runOnUniformBlock(kEvenW, kEvenH, c.in, kernel), ::testing::Each(c.out));
    EXPECT_THAT(runInPlaceOnUniformBlock(kEvenW, kEvenH, c.in, kernel), ::testing::Each(c.out));
  }
}

TEST_P(BlockKernelFormTest, FindZeroCoefficientMargins)
{
  struct Case
  {
    int width, height;
    std::vector<std::pair<int, int>> nonZero;  // (x, y)
    int zeroCols, zeroRows;
  };
  // The margins are width - 1 minus the largest non-zero x and height - 1 minus the largest
  // non-zero y, and the two maxima may come from different coefficients. In the last case x = 5
  // and y = 9 give 32 - 1 - 5 = 26 columns and 32 - 1 - 9 = 22 rows.
  const Case cases[] = {
    { 4, 4, { { 1, 1 } }, 2, 2 },
    { 4, 4, {}, 0, 0 },                   // all zero claims nothing
    { 4, 4, { { 0, 3 }, { 2, 0 } }, 1, 0 },  // a row above narrows the zero columns
    { 8, 8, { { 7, 7 } }, 0, 0 },
    { 2, 2, { { 0, 0 } }, 1, 1 },
    { 1, 1, { { 0, 0 } }, 0, 0 },
    { 6, 3, { { 4, 1 }, { 0, 0 } }, 1, 1 },
    { 16, 4, { { 13, 0 }, { 2, 1 } }, 2, 2 },
    { 32, 32, { { 5, 0 }, { 0, 9 } }, 26, 22 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " block, " << c.nonZero.size()
                                      << " non-zero coefficients");
    // The stride is one more than the width, so a kernel that assumed contiguous rows would look
    // at the wrong columns.
    GuardedBlock<TCoeff> coeff(c.width, c.height, c.width + 1, 0);
    coeff.fill([](int, int) { return 0; });
    for (const auto& p : c.nonZero)
    {
      // A negative value, so a search that tested for greater than zero would miss it.
      coeff.at(p.first, p.second) = -7;
    }
    // Neither margin can be -1, so an output that is not written is noticed, also in the cases
    // that expect 0.
    int zeroCols = -1, zeroRows = -1;
    k.findZeroCoefficientMargins(c.width, c.height, coeff.data(), coeff.stride(), zeroCols, zeroRows);
    EXPECT_EQ(zeroCols, c.zeroCols);
    EXPECT_EQ(zeroRows, c.zeroRows);
  }
}

TEST_P(BlockKernelFormTest, CopyBlockBytesCopiesExactlyTheBlock)
{
  vextest::KernelRng rng;
  // Starts at width 0, where nothing may be written, and passes through the remainders on both
  // sides of 16 and 32 bytes.
  for (int widthBytes = 0; widthBytes <= 40; widthBytes++)
  {
    SCOPED_TRACE(::testing::Message() << widthBytes << " bytes a row");
    const int height = 3;
    auto src = vextest::randomGeometryBlock<uint8_t>(rng, widthBytes, height);
    src.fill([&](int, int) { return rng.uniform(0, 255); });
    auto dst = vextest::randomGeometryBlock<uint8_t>(rng, widthBytes, height);
    k.copyBlockBytes(dst.data(), dst.stride(), src.data(), src.stride(), widthBytes, height);
    // The expected block has its own random geometry and receives the source samples through the
    // harness, so the comparison does not depend on the kernel under test.
    auto expected = vextest::randomGeometryBlock<uint8_t>(rng, widthBytes, height);
    expected.copySamplesFrom(src);
    EXPECT_TRUE(vextest::sameBlock(expected, dst));
  }
}

// Every vector form against the plain form on seeded random blocks.
class BlockKernelMatchTest : public ::testing::TestWithParam<KernelIsa>
{
protected:
  // A block of random samples in [lo, hi] filled as fill says, with random geometry.
  GuardedBlock<Pel> randomPels(int width, int height, SampleFill fill, int lo, int hi)
  {
    return vextest::randomFilledBlock<Pel>(rng, width, height, fill, lo, hi);
  }

  // An output block of random 16-bit contents, so both forms start from the same
  // samples and any sample a form leaves unwritten differs from what it should be.
  GuardedBlock<Pel> outputBlock(int width, int height)
  {
    return randomPels(width, height, SampleFill::Random, kPelMin, kPelMax);
  }

  // Clipping bounds lo <= hi within [0, 2^bitDepth - 1].
  std::pair<Pel, Pel> randomBounds(int bitDepth) { return vextest::randomClipBounds(rng, bitDepth); }

  // The component picks the clipping record in the kernels that look one up, so it is drawn from
  // the whole range of components.
  ComponentID randomComponent() { return ComponentID(rng.uniform(0, MAX_NUM_COMPONENT - 1)); }

  const BlockKernels& plain = getBlockKernels(KERNEL_ISA_PLAIN);
  const BlockKernels& tested = getBlockKernels(GetParam());
  // One generator serves geometry, contents and arguments in turn, so adding or moving a draw
  // changes all the values after it.
  vextest::KernelRng rng;
  ClipParamScope clipScope;
};

// The plain form is the reference here and is left out of the list; the known-answer tests above
// cover it.
INSTANTIATE_TEST_SUITE_P(VectorForms, BlockKernelMatchTest, ::testing::Values(KERNEL_ISA_SSE41), formName);

TEST_P(BlockKernelMatchTest, CopyBlockBytes)
{
  std::vector<int> widths;
  for (int w = 0; w <= 40; w++)
  {
    widths.push_back(w);
  }
  // Widths at and around larger powers of two, where a copy changes from its wide steps to the
  // remainder.
  for (int w : { 63, 64, 65, 127, 128, 255, 256, 257 })
  {
    widths.push_back(w);
  }
  vextest::forEachBlockSize(widths, { 1, 2, 3, 4, 5, 7, 8, 9 }, [&](int w, int h) {
    auto src = vextest::randomGeometryBlock<uint8_t>(rng, w, h);
    src.fill([&](int, int) { return rng.uniform(0, 255); });
    auto dst = vextest::randomGeometryBlock<uint8_t>(rng, w, h);
    EXPECT_TRUE(vextest::outputsMatch(plain, tested, dst, [&](const BlockKernels& k, GuardedBlock<uint8_t>& d) {
      k.copyBlockBytes(d.data(), d.stride(), src.data(), src.stride(), w, h);
    }));
  });
}

TEST_P(BlockKernelMatchTest, SubtractBlocks)
{
  vextest::forEachBlockSize(vextest::evenBlockSides(), vextest::evenBlockSides(), [&](int w, int h) {
    // Both operands use the same kind of fill but are drawn separately.
    for (SampleFill fill : vextest::allSampleFills())
    {
      SCOPED_TRACE(vextest::sampleFillName(fill));
      // With full-range operands the difference can wrap. With samples from 0 to 1023 it stays
      // within -1023 to 1023 and cannot.
      const bool fullRange = rng.oneIn(2);
      const int lo = fullRange ? kPelMin : 0, hi = fullRange ? kPelMax : 1023;
      const GuardedBlock<Pel> a = randomPels(w, h, fill, lo, hi);
      const GuardedBlock<Pel> b = randomPels(w, h, fill, lo, hi);
      EXPECT_TRUE(vextest::outputsMatch(plain, tested, outputBlock(w, h),
                                        [&](const BlockKernels& k, GuardedBlock<Pel>& d) {
                                          k.subtractBlocks(a.data(), a.stride(), b.data(), b.stride(), d.data(),
                                                           d.stride(), w, h);
                                        }));
    }
  });
}

TEST_P(BlockKernelMatchTest, AddBlocksClipped)
{
  for (int bitDepth : { 8, 10, 12 })
  {
    SCOPED_TRACE(::testing::Message() << "bit depth " << bitDepth);
    const int maxVal = vextest::maxSampleValue(bitDepth);
    vextest::forEachBlockSize(vextest::evenBlockSides(), vextest::evenBlockSides(), [&](int w, int h) {
      for (SampleFill fill : vextest::allSampleFills())
      {
        SCOPED_TRACE(vextest::sampleFillName(fill));
        // A prediction plus a residual, or any two 16-bit values to reach the wrap.
        const bool fullRange = rng.oneIn(4);
        const GuardedBlock<Pel> a = randomPels(w, h, fill, fullRange ? kPelMin : 0, fullRange ? kPelMax : maxVal);
        // Outside the full-range draws, b acts as a residual of either sign. At 12 bits the sum
        // then lies between -4095 and 8190, which leaves 16 bits unstrained and the clip with work
        // on both sides.
        const GuardedBlock<Pel> b = randomPels(w, h, fill, fullRange ? kPelMin : -maxVal, fullRange ? kPelMax : maxVal);
        const auto bounds = randomBounds(bitDepth);
        EXPECT_TRUE(vextest::outputsMatch(plain, tested, outputBlock(w, h),
                                          [&](const BlockKernels& k, GuardedBlock<Pel>& d) {
                                            k.addBlocksClipped(a.data(), a.stride(), b.data(), b.stride(), d.data(),
                                                               d.stride(), bounds.first, bounds.second, w, h);
                                          }));
      }
    });
  }
}

TEST_P(BlockKernelMatchTest, ApplyIlluminationCompModel)
{
  // Scale and offset ranges, drawn independently: typical models, the 16-bit extremes,
  // and values beyond the 16-bit multiply-add of the low bit depths.
  struct Range
  {
    int lo, hi;
  };
  // The last range starts at 32768, so none of its scales fits a signed 16-bit multiplier.
  const Range scales[] = { { -64, 128 }, { kPelMin, kPelMax }, { 32768, 65535 } };
  // The middle range is the set of offsets for which 32 * offset still fits in 16 bits: 32 * -1024
  // = -32768 and 32 * 1023 = 32736. The last range goes well beyond it.
  const Range offsets[] = { { -512, 512 }, { -1024, 1023 }, { kPelMin, kPelMax } };
  for (int bitDepth : { 8, 10, 12, 14 })
  {
    SCOPED_TRACE(::testing::Message() << "bit depth " << bitDepth);
    vextest::forEachBlockSize(vextest::evenBlockSides(), vextest::evenBlockSides(), [&](int w, int h) {
      for (SampleFill fill : vextest::allSampleFills())
      {
        const Range& scaleRange = scales[rng.uniform(0, 2)];
        const Range& offsetRange = offsets[rng.uniform(0, 2)];
        const int scale = rng.uniform(scaleRange.lo, scaleRange.hi);
        const int offset = rng.uniform(offsetRange.lo, offsetRange.hi);
        const ComponentID compID = randomComponent();
        const auto bounds = randomBounds(bitDepth);
        // Set before either form runs, so that both read the same bounds for this component.
        g_ClipParam.setRange(compID, bounds.first, bounds.second);
        SCOPED_TRACE(::testing::Message() << vextest::sampleFillName(fill) << ", scale " << scale << ", offset "
                                          << offset);
        const GuardedBlock<Pel> src = randomPels(w, h, fill, 0, vextest::maxSampleValue(bitDepth));
        // The source is a parameter and not captured, because the in-place check supplies its own
        // source block while the first check passes src.
        auto run = [&](const BlockKernels& k, const GuardedBlock<Pel>& s, GuardedBlock<Pel>& d) {
          k.applyIlluminationCompModel(s.data(), s.stride(), d.data(), d.stride(), w, h, scale, offset, compID,
                                       bitDepth);
        };
        EXPECT_TRUE(vextest::outputsMatch(plain, tested, outputBlock(w, h),
                                          [&](const BlockKernels& k, GuardedBlock<Pel>& d) { run(k, src, d); }));
        EXPECT_TRUE(vextest::inPlaceMatches(rng, plain, tested, src, run));
      }
    });
  }
}

TEST_P(BlockKernelMatchTest, ShiftBlockToIntermediate)
{
  vextest::forEachBlockSize(vextest::anyBlockSides(), vextest::anyBlockSides(), [&](int w, int h) {
    // Goes beyond the shifts that a bit depth of 8 or more would need, up to 15, where a single
    // bit of the sample is left in the 16-bit result.
    for (int shift = 0; shift < 16; shift++)
    {
      // Samples of the bit depth the shift serves (14 - shift, at least 8 bits), or any
      // 16-bit values.
      const SampleFill fill = vextest::randomSampleFill(rng);
      const bool fullRange = rng.oneIn(2);
      // Shift 2 gives 12-bit samples up to 4095 and shift 6 gives 8-bit samples up to 255. Larger
      // shifts stay at 8 bits.
      const int maxVal = vextest::maxSampleValue(std::max(8, 14 - shift));
      SCOPED_TRACE(::testing::Message() << "shift " << shift << ", " << vextest::sampleFillName(fill));
      const GuardedBlock<Pel> src = randomPels(w, h, fill, fullRange ? kPelMin : 0, fullRange ? kPelMax : maxVal);
      EXPECT_TRUE(vextest::outputsMatch(plain, tested, outputBlock(w, h),
                                        [&](const BlockKernels& k, GuardedBlock<Pel>& d) {
                                          k.shiftBlockToIntermediate(src.data(), src.stride(), d.data(), d.stride(),
                                                                     w, h, shift);
                                        }));
    }
  });
}

TEST_P(BlockKernelMatchTest, ShiftBlockToIntermediateEven)
{
  vextest::forEachBlockSize(vextest::evenBlockSides(), vextest::evenBlockSides(), [&](int w, int h) {
    for (int bitDepth : { 8, 10, 12 })
    {
      // The shifts are 6, 4 and 2 for these bit depths. The lower limit of 2 would take effect
      // only above 12 bits.
      const int shift = std::max(2, 14 - bitDepth);
      const SampleFill fill = vextest::randomSampleFill(rng);
      SCOPED_TRACE(::testing::Message() << "bit depth " << bitDepth << ", " << vextest::sampleFillName(fill));
      // Samples stay within the bit depth here, unlike in the any-size test above: 4095 << 2 =
      // 16380 is the largest shifted value, so nothing wraps.
      const GuardedBlock<Pel> src = randomPels(w, h, fill, 0, vextest::maxSampleValue(bitDepth));
      auto run = [&](const BlockKernels& k, const GuardedBlock<Pel>& s, GuardedBlock<Pel>& d) {
        k.shiftBlockToIntermediateEven(s.data(), s.stride(), d.data(), d.stride(), w, h, shift);
      };
      EXPECT_TRUE(vextest::outputsMatch(plain, tested, outputBlock(w, h),
                                        [&](const BlockKernels& k, GuardedBlock<Pel>& d) { run(k, src, d); }));
      EXPECT_TRUE(vextest::inPlaceMatches(rng, plain, tested, src, run));
    }
  });
}

TEST_P(BlockKernelMatchTest, ShiftBlockFromIntermediate)
{
  vextest::forEachBlockSize(vextest::anyBlockSides(), vextest::anyBlockSides(), [&](int w, int h) {
    for (int shift = 0; shift < 16; shift++)
    {
      const SampleFill fill = vextest::randomSampleFill(rng);
      // The bounds belong to the depth that the shift restores: shift 4 returns to 10 bits, and
      // shifts above 6 are treated as 8 bits.
      const int bitDepth = std::max(8, 14 - shift);
      const auto bounds = randomBounds(bitDepth);
      const ComponentID compID = randomComponent();
      SCOPED_TRACE(::testing::Message() << "shift " << shift << ", " << vextest::sampleFillName(fill));
      // Intermediate values may lie anywhere in 16 bits, so the input is not limited to what the
      // forward shift can produce.
      const GuardedBlock<Pel> src = randomPels(w, h, fill, kPelMin, kPelMax);
      EXPECT_TRUE(vextest::outputsMatch(plain, tested, outputBlock(w, h),
                                        [&](const BlockKernels& k, GuardedBlock<Pel>& d) {
                                          k.shiftBlockFromIntermediate(src.data(), src.stride(), d.data(),
                                                                       d.stride(), w, h, shift, bounds.first,
                                                                       bounds.second, compID);
                                        }));
    }
  });
}

TEST_P(BlockKernelMatchTest, FindZeroCoefficientMargins)
{
  vextest::forEachBlockSize(vextest::anyBlockSides(), vextest::anyBlockSides(), [&](int w, int h) {
    for (int pattern = 0; pattern < 4; pattern++)
    {
      // Non-zero coefficients only inside a random top-left region, at a density of
      // none, one in eight, one in two or all.
      const int regionW = rng.uniform(1, w), regionH = rng.uniform(1, h);
      // A density of 0 must be caught before rng.oneIn is called, which the && chain in the fill
      // does by testing density > 0 first. A density of 1 makes the whole region non-zero.
      const int density[] = { 0, 8, 2, 1 };
      GuardedBlock<TCoeff> coeff = vextest::randomGeometryBlock<TCoeff>(rng, w, h);
      coeff.fill([&](int x, int y) {
        const bool nonZero = x < regionW && y < regionH && density[pattern] > 0 && rng.oneIn(density[pattern]);
        // Setting the lowest bit keeps a random value of 0 from becoming an unintended zero
        // coefficient.
        return nonZero ? rng.bits<TCoeff>() | 1 : 0;
      });
      // The results are two integers and not a block, so the forms are compared directly. The -1
      // start values differ from any valid margin.
      int expectCols = -1, expectRows = -1, cols = -1, rows = -1;
      plain.findZeroCoefficientMargins(w, h, coeff.data(), coeff.stride(), expectCols, expectRows);
      tested.findZeroCoefficientMargins(w, h, coeff.data(), coeff.stride(), cols, rows);
      EXPECT_EQ(cols, expectCols) << "region " << regionW << "x" << regionH << ", density " << pattern;
      EXPECT_EQ(rows, expectRows) << "region " << regionW << "x" << regionH << ", density " << pattern;
    }
  });
}

TEST_P(BlockKernelMatchTest, CopyDoubleArray)
{
  std::vector<int> counts;
  // Counts from 0 to 33 cover the empty array and the remainders of the vector steps, and 1000
  // adds a long run.
  for (int n = 0; n <= 33; n++)
  {
    counts.push_back(n);
  }
  counts.push_back(1000);
  // Arrays are treated as blocks of one row, which lets the same guards and comparison serve a
  // kernel that has no stride.
  vextest::forEachBlockSize(counts, { 1 }, [&](int count, int) {
    auto src = vextest::randomGeometryBlock<double>(rng, count, 1);
    // Random bit patterns can include NaNs and denormals, which a plain copy must carry over with
    // their bits unchanged.
    src.fill([&](int, int) { return rng.bits<double>(); });
    auto dst = vextest::randomGeometryBlock<double>(rng, count, 1);
    EXPECT_TRUE(vextest::outputsMatch(plain, tested, dst, [&](const BlockKernels& k, GuardedBlock<double>& d) {
      k.copyDoubleArray(src.data(), d.data(), count);
    }));
  });
}
}  // namespace
