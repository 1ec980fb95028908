// Fixed 2:1 down-sampling: the 11-tap filter with its edge rules (missing rows above,
// missing columns to the left), the 1-2-1 last row and column, and clipping.

#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "TLibCommon/TComBlockDownsample.h"
#include "common/ClipParamScope.h"
#include "common/KernelHarness.h"

namespace
{
using vextest::GuardedBlock;

const int kBorder = 5;  // neighbour rows and columns around every source block

struct Source
{
  GuardedBlock<Pel> samples;
  Source(int w, int h, const std::function<int(int, int)>& gen)
    : samples(w + 2 * kBorder, h + 2 * kBorder, w + 2 * kBorder)
  {
    samples.fill([&](int x, int y) { return gen(x - kBorder, y - kBorder); });
  }
  const Pel* block() const { return samples.data() + kBorder * samples.stride() + kBorder; }
  int stride() const { return samples.stride(); }
};

GuardedBlock<Pel> downsample(const Source& src, int w, int h, bool top, bool left)
{
  GuardedBlock<Pel> dst(w / 2, h / 2, w / 2 + 3);
  dst.fill([](int, int) { return -1; });
  resampleBlockFiveTap(src.block(), dst.data(), src.stride(), dst.stride(), w, h, top, left, COMPONENT_Y);
  EXPECT_TRUE(dst.guardsIntact());
  return dst;
}

// The filter along one line centred at t = 1 of a function of the line position.
int filterAt1(const std::function<int(int)>& f)
{
  const int sum = 64 * f(1) + 40 * (f(2) + f(0)) - 12 * (f(4) + f(-2)) + 4 * (f(6) + f(-4));
  return (sum + 64) / 128;
}

class BlockDownsampleTest : public ::testing::Test
{
protected:
  void SetUp() override { clip.setBitDepthRange(10); }
  vextest::ClipParamScope clip;
};

TEST_F(BlockDownsampleTest, MissingRowsAboveComeFromRowOneAndPictureRowsAreReadWhenAvailable)
{
  // Samples vary by row only; the picture rows above the block hold 5.
  auto rowValue = [](int y) { return y < 0 ? 5 : 20 * y + (y % 3) * 7; };
  const Source src(16, 16, [&](int, int y) { return rowValue(y); });

  const auto without = downsample(src, 16, 16, false, true);
  const int expectedWithout = filterAt1([&](int y) { return rowValue(y < 0 ? 1 : y); });
  EXPECT_EQ(without.at(0, 0), expectedWithout);
  EXPECT_EQ(without.at(3, 0), expectedWithout);

  const auto with = downsample(src, 16, 16, true, true);
  EXPECT_EQ(with.at(0, 0), filterAt1(rowValue));
  EXPECT_NE(with.at(0, 0), without.at(0, 0));
  // Output row 2 is centred on row 5: every tap lies inside the block.
  EXPECT_EQ(with.at(0, 2), filterAt1([&](int t) { return rowValue(t + 4); }));
  EXPECT_EQ(without.at(0, 2), with.at(0, 2));
}

TEST_F(BlockDownsampleTest, MissingColumnsRepeatTheFirstFilteredColumnAndPictureColumnsAreReadUnfiltered)
{
  // Samples vary by column only; the picture columns left of the block hold 40, and
  // the rows above are a different, vertically varying picture area.
  auto colValue = [](int x) { return x < 0 ? 40 : 16 * x + (x & 1) * 5; };
  const Source src(16, 8, [&](int x, int y) { return y < 0 ? 900 + x : colValue(x); });

  const auto without = downsample(src, 16, 8, false, false);
  EXPECT_EQ(without.at(0, 0), filterAt1([&](int x) { return colValue(std::max(x, 0)); }));
  const auto with = downsample(src, 16, 8, false, true);
  EXPECT_EQ(with.at(0, 0), filterAt1(colValue));
  EXPECT_NE(with.at(0, 0), without.at(0, 0));
  // Columns right of the block repeat its last filtered column.
  EXPECT_EQ(with.at(6, 0), filterAt1([&](int x) { return colValue(std::min(x + 12, 15)); }));
}

TEST_F(BlockDownsampleTest, LastRowAndColumnUseTheOneTwoOneFilterWithTheColumnWinningTheCorner)
{
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> value(0, 1023);
  const Source src(8, 16, [&](int, int) { return value(rng); });
  auto s = [&](int x, int y) { return int(src.block()[y * src.stride() + x]); };
  const auto out = downsample(src, 8, 16, true, true);
  for (int c = 0; c < 3; c++)
  {
    EXPECT_EQ(out.at(c, 7), (s(2 * c, 15) + 2 * s(2 * c + 1, 15) + s(2 * c + 2, 15)) >> 2) << c;
  }
  for (int r = 0; r < 8; r++)
  {
    EXPECT_EQ(out.at(3, r), (s(7, 2 * r) + 2 * s(7, 2 * r + 1) + s(7, std::min(2 * r + 2, 15))) >> 2) << r;
  }
}

TEST_F(BlockDownsampleTest, ConstantBlocksStayConstantAndOvershootIsClipped)
{
  const Source flat(32, 32, [](int, int) { return 517; });
  const auto out = downsample(flat, 32, 32, false, false);
  for (int y = 0; y < 16; y++)
  {
    for (int x = 0; x < 16; x++)
    {
      ASSERT_EQ(out.at(x, y), 517) << x << "," << y;
    }
  }
  // A bright line next to dark ones: the negative lobes would undershoot below 0.
  const Source stripes(16, 16, [](int, int y) { return (y % 4) == 1 ? 0 : 1023; });
  const auto clipped = downsample(stripes, 16, 16, true, true);
  for (int y = 0; y < 8; y++)
  {
    for (int x = 0; x < 8; x++)
    {
      ASSERT_GE(clipped.at(x, y), 0);
      ASSERT_LE(clipped.at(x, y), 1023);
    }
  }
}
}  // namespace
