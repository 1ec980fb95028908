// Fixed 2x up-sampling: output grid, picture-corner handling of missing neighbours, and
// clipping to the component's bounds.

#include <functional>

#include <gtest/gtest.h>

#include "TLibCommon/TComBlockUpsample.h"
#include "common/ClipParamScope.h"
#include "TLibCommon/BlockResampleSupport.h"
#include "common/KernelHarness.h"

namespace
{
using vextest::GuardedBlock;

const int kBorder = 4;  // neighbour rows and columns available around every source block

// A source block with kBorder samples of neighbours around it.
struct Source : vextest::ResampleSource
{
  Source(int w, int h, const std::function<int(int, int)>& gen) : ResampleSource(w, h, kBorder, gen) {}
};

GuardedBlock<Pel> upsample(const Source& src, int w, int h, bool useAbove, bool useLeft, ComponentID c)
{
  GuardedBlock<Pel> dst(2 * w, 2 * h, 2 * w + 3);
  dst.fill([](int, int) { return -1; });
  upsampleBlock2x(src.block(), src.stride(), dst.data(), dst.stride(), w, h, useAbove, useLeft, c);
  EXPECT_TRUE(dst.guardsIntact());
  return dst;
}

class BlockUpsampleTest : public ::testing::Test
{
protected:
  void SetUp() override { clipScope.setBitDepthRange(10); }
  vextest::ClipParamScope clipScope;
  vextest::KernelRng rng;
};

TEST_F(BlockUpsampleTest, SourceSamplesLandOnOddPositionsAndLinesInterpolateExactly)
{
  // A plane a + b x + c y: symmetric filters reproduce it exactly where no edge rule
  // applies, so every interior half-sample position gets the midpoint.
  for (ComponentID c : { COMPONENT_Y, COMPONENT_Cb })
  {
    SCOPED_TRACE(c == COMPONENT_Y ? "luma" : "chroma");
    const int w = 12, h = 8;
    const Source src(w, h, [](int x, int y) { return 300 + 8 * x + 16 * y; });
    const GuardedBlock<Pel> out = upsample(src, w, h, true, true, c);
    for (int y = 0; y < 2 * h; y++)
    {
      for (int x = 0; x < 2 * w; x++)
      {
        // Output (x, y) stands at source position ((x - 1) / 2, (y - 1) / 2).
        const int expected = 300 + 4 * (x - 1) + 8 * (y - 1);
        const int taps = c == COMPONENT_Y ? 4 : 2;
        const bool nearRightOrBottom = (x / 2) + taps > w || (y / 2) + taps > h;
        // The interpolated rows take their left neighbours unfiltered from the source rows.
        const bool nearLeftOfInterpolatedRow = y % 2 == 0 && x / 2 < taps;
        const bool corner = x == 2 * w - 1 && y == 0;
        if (!nearRightOrBottom && !nearLeftOfInterpolatedRow && !corner)
        {
          ASSERT_EQ(out.at(x, y), expected) << "(" << x << ", " << y << ")";
        }
      }
    }
    // Source sample (i, j) itself at output (2i + 1, 2j + 1).
    EXPECT_EQ(out.at(2 * w - 1, 2 * h - 1), src.block()[(h - 1) * src.stride() + w - 1]);
  }
}

TEST_F(BlockUpsampleTest, MissingNeighboursRepeatTheFirstRowAndColumn)
{
  // At the top-left of a picture the flags are clear; the result equals up-sampling with
  // neighbours that repeat the block's first row (above) and first column (left; shown
  // on a block whose columns are constant, since the left neighbours of the interpolated
  // rows are taken unfiltered from the source rows).
  const int w = 8, h = 8;
  std::vector<int> random(w * h);
  for (int& v : random)
  {
    v = rng.uniform(0, 1023);
  }
  // The block's samples, repeated outward from its edges.
  auto replicate = [&](int x, int y) { return random[Clip3(0, h - 1, y) * w + Clip3(0, w - 1, x)]; };
  const Source replicated(w, h, replicate);
  EXPECT_TRUE(vextest::sameBlock(upsample(replicated, w, h, false, false, COMPONENT_Y),
                                 upsample(replicated, w, h, true, false, COMPONENT_Y)));
  const Source columns(w, h, [&](int x, int) { return replicate(x, 0); });
  EXPECT_TRUE(vextest::sameBlock(upsample(columns, w, h, false, false, COMPONENT_Y),
                                 upsample(columns, w, h, false, true, COMPONENT_Y)));
  // Neighbours that differ from the block change the result only when they are used.
  const Source brightAbove(w, h, [&](int x, int y) { return y < 0 ? 1000 : replicate(x, y); });
  EXPECT_TRUE(vextest::sameBlock(upsample(replicated, w, h, false, false, COMPONENT_Y),
                                 upsample(brightAbove, w, h, false, false, COMPONENT_Y)));
  EXPECT_FALSE(vextest::sameBlock(upsample(replicated, w, h, false, false, COMPONENT_Y),
                                  upsample(brightAbove, w, h, true, false, COMPONENT_Y)));
  // Below and to the right the block's last row and column are always repeated: samples
  // there are never read.
  const Source brightBelowRight(w, h, [&](int x, int y) { return x >= w || y >= h ? 1000 : replicate(x, y); });
  EXPECT_TRUE(vextest::sameBlock(upsample(replicated, w, h, true, true, COMPONENT_Y),
                                 upsample(brightBelowRight, w, h, true, true, COMPONENT_Y)));
}

TEST_F(BlockUpsampleTest, TopRightSampleTakesTheValueBelowIt)
{
  const int w = 4, h = 4;
  const Source src(w, h, [](int x, int y) { return 100 * y + 10 * x; });
  const GuardedBlock<Pel> out = upsample(src, w, h, true, false, COMPONENT_Cr);
  EXPECT_EQ(out.at(2 * w - 1, 0), out.at(2 * w - 1, 1));
  EXPECT_EQ(out.at(2 * w - 1, 1), src.block()[w - 1]);
}

TEST_F(BlockUpsampleTest, OvershootIsClippedToTheComponentBounds)
{
  // A checkerboard of the extremes makes the negative taps overshoot both ways.
  const int w = 8, h = 8;
  struct Case
  {
    ComponentID c;
    int lo, hi;
  };
  for (const Case& tc : { Case{ COMPONENT_Y, 0, 1023 }, Case{ COMPONENT_Y, 64, 940 }, Case{ COMPONENT_Cb, 64, 960 } })
  {
    SCOPED_TRACE(::testing::Message() << "component " << tc.c << " bounds " << tc.lo << ".." << tc.hi);
    g_ClipParam.setRange(tc.c, tc.lo, tc.hi);
    const Source src(w, h, [&](int x, int y) { return ((x / 2 + y / 2) & 1) ? tc.hi : tc.lo; });
    const GuardedBlock<Pel> out = upsample(src, w, h, true, true, tc.c);
    bool reachedLo = false, reachedHi = false;
    for (int y = 0; y < 2 * h; y++)
    {
      for (int x = 0; x < 2 * w; x++)
      {
        ASSERT_GE(out.at(x, y), tc.lo);
        ASSERT_LE(out.at(x, y), tc.hi);
        reachedLo = reachedLo || (x % 2 == 0 && out.at(x, y) == tc.lo);
        reachedHi = reachedHi || (x % 2 == 0 && out.at(x, y) == tc.hi);
      }
    }
    EXPECT_TRUE(reachedLo && reachedHi) << "interpolated samples clipped at both bounds";
  }
}
}  // namespace
