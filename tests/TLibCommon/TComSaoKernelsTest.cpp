// The SAO kernels in the kernel harness: plain and SSE4.1 forms give identical results
// and statistics on seeded random blocks of every width class, every availability of
// the neighbours, 8, 10 and 12 bits, random clipping bounds and extreme samples.

#include <gtest/gtest.h>

#include "TLibCommon/TComSaoKernels.h"
#include "common/KernelHarness.h"

using namespace vextest;

namespace
{
// Each flag is drawn independently, so a corner may be available while the sides next to it are
// not.
SaoNeighbours randomNeighbours(KernelRng& rng)
{
  SaoNeighbours nb;
  nb.left = rng.oneIn(2);
  nb.right = rng.oneIn(2);
  nb.above = rng.oneIn(2);
  nb.below = rng.oneIn(2);
  nb.aboveLeft = rng.oneIn(2);
  nb.aboveRight = rng.oneIn(2);
  nb.belowLeft = rng.oneIn(2);
  nb.belowRight = rng.oneIn(2);
  return nb;
}

// A source block with one sample of neighbours around it (the kernels read them).
struct BorderedSource
{
  // Two samples wider and higher than the tested block. Since origin() is at (1, 1), offsets -1
  // and w or h still fall inside this allocation.
  GuardedBlock<Pel> block;
  BorderedSource(KernelRng& rng, int w, int h, int bitDepth)
    : block(randomFilledBlock<Pel>(rng, w + 2, h + 2, randomSampleFill(rng), 0, maxSampleValue(bitDepth)))
  {
    // Flat areas make equal neighbours (category 2 and the zero signs) common.
    if (rng.oneIn(2))
    {
      const int levels = rng.uniform(2, 4);
      // Replaces the random fill with two to four evenly spaced values. With 8 bits and two levels
      // these are 0 and 255 / 2 = 127.
      block.fill([&](int, int) { return rng.uniform(0, levels - 1) * (maxSampleValue(bitDepth) / levels); });
    }
  }
  const Pel* origin() const { return &block.at(1, 1); }
  int stride() const { return block.stride(); }
};

const std::vector<int>& saoSides()
{
  // Mixes multiples of 8 with sides just beside them, such as 15, 16 and 17, so that loops working
  // on several samples at once also meet leftover columns.
  static const std::vector<int> sides{ 2, 3, 4, 6, 8, 9, 12, 15, 16, 17, 24, 32, 60, 64, 128 };
  return sides;
}
}  // namespace

TEST(SaoKernelHarness, OffsetsOfEveryTypeAgree)
{
  KernelRng rng;
  const SaoKernels& plain = getSaoKernels(KERNEL_ISA_PLAIN);
  const SaoKernels& sse = getSaoKernels(KERNEL_ISA_SSE41);
  for (int bitDepth : { 8, 10, 12 })
  {
    SCOPED_TRACE(::testing::Message() << bitDepth << " bits");
    // Gives 31 at 8 and 10 bits and 31 << 2 = 124 at 12 bits.
    const int maxOffset = 31 << std::max(0, bitDepth - 10);
    forEachBlockSize(saoSides(), saoSides(), [&](int w, int h) {
      BorderedSource src(rng, w, h, bitDepth);
      GuardedBlock<Pel> dst = randomFilledBlock<Pel>(rng, w, h, SampleFill::Random, 0, maxSampleValue(bitDepth));
      const auto bounds = randomClipBounds(rng, bitDepth);
      // Each bound is chosen separately, so a block may be clipped narrowly on one side and keep
      // the full sample range on the other.
      const Pel lo = rng.oneIn(2) ? bounds.first : Pel(0);
      const Pel hi = rng.oneIn(2) ? bounds.second : Pel(maxSampleValue(bitDepth));
      // Follows the sign pattern of edge offsets: the first two categories never lower a sample,
      // the middle one leaves it alone and the last two never raise it.
      int edgeOffsets[SAO_EO_CATEGORIES] = { rng.uniform(0, maxOffset), rng.uniform(0, maxOffset), 0,
                                             -rng.uniform(0, maxOffset), -rng.uniform(0, maxOffset) };
      int bandOffsets[SAO_NUM_BANDS] = {};
      const int start = rng.uniform(0, 31);
      for (int i = 0; i < 4; i++)
      {
        // Four consecutive bands get an offset, wrapping at 32: a start of 30 sets bands 30, 31, 0
        // and 1.
        bandOffsets[(start + i) % 32] = rng.uniform(-maxOffset, maxOffset);
      }
      const SaoNeighbours nb = randomNeighbours(rng);
      // Scratch lines for the edge kernels, shared by all types and both forms and not cleared in
      // between, so a result must not depend on what an earlier call left there.
      std::vector<int8_t> line1(size_t(w) + 1), line2(size_t(w) + 1);
      for (int type = 0; type < SAO_NUM_EO_TYPES; type++)
      {
        SCOPED_TRACE(::testing::Message() << "edge type " << type);
        EXPECT_TRUE(outputsMatch(plain, sse, dst, [&](const SaoKernels& k, GuardedBlock<Pel>& d) {
          k.offsetEdge[type](src.origin(), src.stride(), d.data(), d.stride(), w, h, edgeOffsets, nb, lo, hi,
                             line1.data(), line2.data());
        }));
      }
      EXPECT_TRUE(outputsMatch(plain, sse, dst, [&](const SaoKernels& k, GuardedBlock<Pel>& d) {
        // Takes no neighbour flags or scratch lines, because a band offset depends only on the
        // sample's own value.
        k.offsetBand(src.origin(), src.stride(), d.data(), d.stride(), w, h, bitDepth, bandOffsets, lo, hi);
      }));
    });
  }
}

TEST(SaoKernelHarness, StatisticsAgree)
{
  KernelRng rng;
  const SaoKernels& plain = getSaoKernels(KERNEL_ISA_PLAIN);
  const SaoKernels& sse = getSaoKernels(KERNEL_ISA_SSE41);
  for (int bitDepth : { 8, 10, 12 })
  {
    SCOPED_TRACE(::testing::Message() << bitDepth << " bits");
    forEachBlockSize(saoSides(), saoSides(), [&](int w, int h) {
      BorderedSource rec(rng, w, h, bitDepth);
      GuardedBlock<Pel> org = randomFilledBlock<Pel>(rng, w, h, randomSampleFill(rng), 0, maxSampleValue(bitDepth));
      // A sub-rectangle, as the statistics leave strips out.
      const int x0 = rng.uniform(0, 1);
      const int y0 = rng.uniform(0, 1);
      // x1 may equal x0, and y1 may equal y0, so empty rectangles occur as well and must leave all
      // counts at zero.
      const int x1 = rng.uniform(x0, w);
      const int y1 = rng.uniform(y0, h);
      // The bound is inclusive on purpose: the values below SAO_NUM_EO_TYPES select an edge
      // kernel, and the one extra pass runs the band statistics.
      for (int type = 0; type <= SAO_NUM_EO_TYPES; type++)
      {
        SCOPED_TRACE(::testing::Message() << "type " << type);
        // First index is the form, plain or SSE4.1. The band count is used as the size for edge
        // types too, so one comparison loop serves both kinds.
        int64_t diff[2][SAO_NUM_BANDS] = {};
        int64_t count[2][SAO_NUM_BANDS] = {};
        for (int form = 0; form < 2; form++)
        {
          const SaoKernels& k = form == 0 ? plain : sse;
          if (type < SAO_NUM_EO_TYPES)
          {
            k.edgeStatistics[type](rec.origin(), rec.stride(), org.data(), org.stride(), x0, x1, y0, y1, diff[form],
                                   count[form]);
          }
          else
          {
            k.bandStatistics(rec.origin(), rec.stride(), org.data(), org.stride(), x0, x1, y0, y1, bitDepth, diff[form],
                             count[form]);
          }
        }
        int64_t total = 0;
        for (int i = 0; i < SAO_NUM_BANDS; i++)
        {
          EXPECT_EQ(diff[0][i], diff[1][i]) << "class " << i;
          EXPECT_EQ(count[0][i], count[1][i]) << "class " << i;
          total += count[0][i];
        }
        // Every sample of the rectangle belongs to exactly one class. Comparing the two forms
        // alone would miss a sample that both of them skip.
        EXPECT_EQ(total, int64_t(x1 - x0) * (y1 - y0));
      }
    });
  }
}

TEST(SaoKernels, OutOfRangeSamplesLandInTheEdgeBands)
{
  // 8-bit band shift 3: 300 would be band 37, -8 band -1; both stay inside the table.
  for (KernelIsa isa : { KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41 })
  {
    SCOPED_TRACE(kernelIsaName(isa));
    int offsets[SAO_NUM_BANDS] = {};
    offsets[0] = 5;
    offsets[31] = -7;
    Pel src[8] = { 300, -8, 255, 0, 300, -8, 255, 0 };
    Pel dst[8] = {};
    // The bounds -100 and 400 are wide enough not to clip, so the results show the bare offsets:
    // 300 - 7 = 293 and -8 + 5 = -3.
    getSaoKernels(isa).offsetBand(src, 8, dst, 8, 8, 1, 8, offsets, -100, 400);
    const Pel expected[8] = { 293, -3, 248, 5, 293, -3, 248, 5 };
    for (int i = 0; i < 8; i++)
    {
      EXPECT_EQ(dst[i], expected[i]) << i;
    }
    int64_t diff[SAO_NUM_BANDS] = {};
    int64_t count[SAO_NUM_BANDS] = {};
    Pel org[8] = {};
    getSaoKernels(isa).bandStatistics(src, 8, org, 8, 0, 8, 0, 1, 8, diff, count);
    // Band 0 collects the two samples of -8 and the two of 0; band 31 collects the two of 300 and
    // the two of 255.
    EXPECT_EQ(count[0], 4);
    EXPECT_EQ(count[31], 4);
  }
}
