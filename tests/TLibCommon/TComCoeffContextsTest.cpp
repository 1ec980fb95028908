// TComTrQuant coefficient contexts: significance, greater-than-one and -two contexts and
// the Rice parameter from the template of right and lower neighbours, and the context of
// a coefficient group's significance flag.

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComTrQuant.h"
#include "common/KernelHarness.h"

namespace
{
using Levels = std::vector<TCoeff>;

// A width x height block of zeros with the given (x, y, level) entries.
Levels block(int width, int height, std::initializer_list<std::array<int, 3>> entries)
{
  Levels levels(size_t(width) * height, 0);
  for (const auto& e : entries)
  {
    levels[size_t(e[1]) * width + e[0]] = e[2];
  }
  return levels;
}

TEST(CoeffContextsTest, CornerWithoutNeighboursGivesTheDiagonalClassesOnly)
{
  struct Case
  {
    int width, height;
    bool chroma;
    int sig, greater;
  };
  // Bottom-right corners on the diagonals 6 (4x4), 2 (2x2), 14 (8x8) and 1 (1x2).
  const Case cases[] = {
    { 4, 4, false, 0, 1 + 5 },  { 4, 4, true, 0, 1 },  { 2, 2, false, 6, 1 + 10 },
    { 2, 2, true, 0, 1 },       { 8, 8, false, 0, 1 }, { 1, 2, false, 12, 1 + 10 },
    { 1, 2, true, 6, 1 },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << (c.chroma ? " chroma" : " luma"));
    const Levels levels(size_t(c.width) * c.height, 7);  // every other level is ignored: no neighbour
    const int pos = c.width * c.height - 1;
    EXPECT_EQ(TComTrQuant::getSignificanceContext(levels.data(), pos, c.width, c.height, c.chroma), c.sig);
    EXPECT_EQ(TComTrQuant::getGreater1Context(levels.data(), pos, c.width, c.height, c.chroma), c.greater);
    EXPECT_EQ(TComTrQuant::getGreater2Context(levels.data(), pos, c.width, c.height, c.chroma), c.greater);
    EXPECT_EQ(TComTrQuant::getRiceParameterFromTemplate(levels.data(), pos, c.width, c.height), 0);
  }
}

TEST(CoeffContextsTest, TemplateCountsOnlyTheFiveNeighboursInsideTheBlock)
{
  // 4 wide: at x = 2 the right neighbour counts, two to the right would be outside; the
  // level at (0, 2) lies on the next row's start, not at x + 2.
  Levels levels = block(4, 4, { { 3, 1, 1 }, { 0, 2, 1 } });
  EXPECT_EQ(TComTrQuant::getSignificanceContext(levels.data(), 1 * 4 + 2, 4, 4, false), 1 + 6);
  // All five neighbours of (1, 1): right, right 2, below-right, below, below 2; (0, 1) on
  // the left and (1, 0) above do not count.
  levels = block(8, 8,
                 { { 2, 1, 2 }, { 3, 1, 3 }, { 2, 2, 1 }, { 1, 2, -4 }, { 1, 3, 1 }, { 0, 1, 9 }, { 1, 0, 9 } });
  const int pos = 1 * 8 + 1;  // diagonal 2
  EXPECT_EQ(TComTrQuant::getSignificanceContext(levels.data(), pos, 8, 8, false), 5 + 6);
  EXPECT_EQ(TComTrQuant::getSignificanceContext(levels.data(), pos, 8, 8, true), 5);
  EXPECT_EQ(TComTrQuant::getGreater1Context(levels.data(), pos, 8, 8, false), 4 + 10);  // three above 1
  EXPECT_EQ(TComTrQuant::getGreater2Context(levels.data(), pos, 8, 8, false), 3 + 10);  // two above 2
  // s = 11, n = 5: v = 10, one doubling of 8.
  EXPECT_EQ(TComTrQuant::getRiceParameterFromTemplate(levels.data(), pos, 8, 8), 1);
  // Five significant neighbours on diagonal 6.
  levels = block(8, 8, { { 4, 3, 1 }, { 5, 3, 1 }, { 4, 4, 1 }, { 3, 4, 1 }, { 3, 5, 1 } });
  EXPECT_EQ(TComTrQuant::getSignificanceContext(levels.data(), 3 * 8 + 3, 8, 8, false), 5);
}

TEST(CoeffContextsTest, DiagonalOffsetsOfTheGreaterContexts)
{
  struct Case
  {
    int x, y;
    int lumaOffset;
    int sigClassLuma, sigClassChroma;
  };
  const Case cases[] = {
    { 1, 0, 10, 2, 1 }, { 2, 0, 10, 1, 0 }, { 1, 2, 5, 1, 0 }, { 4, 0, 5, 1, 0 },
    { 5, 0, 5, 0, 0 },  { 9, 0, 5, 0, 0 },  { 5, 5, 0, 0, 0 }, { 10, 0, 0, 0, 0 },
  };
  const Levels levels(16 * 16, 0);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "(" << c.x << ", " << c.y << ")");
    const int pos = c.y * 16 + c.x;
    EXPECT_EQ(TComTrQuant::getGreater1Context(levels.data(), pos, 16, 16, false), 1 + c.lumaOffset);
    EXPECT_EQ(TComTrQuant::getGreater1Context(levels.data(), pos, 16, 16, true), 1);
    EXPECT_EQ(TComTrQuant::getSignificanceContext(levels.data(), pos, 16, 16, false), 6 * c.sigClassLuma);
    EXPECT_EQ(TComTrQuant::getSignificanceContext(levels.data(), pos, 16, 16, true), 6 * c.sigClassChroma);
  }
}

TEST(CoeffContextsTest, RiceParameterFromTheTemplateSum)
{
  struct Case
  {
    int level;  // of all five neighbours
    int rice;
  };
  // v = 5 * (level - 1) + 4.
  const Case cases[] = { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 }, { 4, 2 }, { 6, 2 }, { 8, 3 }, { 200, 7 },
                         { 1000, 9 }, { 30000, 9 } };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "neighbours " << c.level);
    const Levels levels =
      block(8, 8, { { 2, 1, c.level }, { 3, 1, -c.level }, { 2, 2, c.level }, { 1, 2, c.level }, { 1, 3, c.level } });
    EXPECT_EQ(TComTrQuant::getRiceParameterFromTemplate(levels.data(), 1 * 8 + 1, 8, 8), c.rice);
  }
}

TEST(CoeffContextsTest, CombinedFormEqualsTheSingleFunctions)
{
  vextest::KernelRng rng;
  const int sides[] = { 1, 2, 4, 8, 16, 32, 64 };
  for (int width : sides)
  {
    for (int height : sides)
    {
      SCOPED_TRACE(::testing::Message() << width << "x" << height);
      Levels levels(size_t(width) * height);
      for (TCoeff& l : levels)
      {
        const int kind = rng.uniform(0, 9);
        l = kind < 4 ? 0 : (kind < 8 ? rng.uniform(-3, 3) : rng.uniform(-500, 500));
      }
      for (int pos = 0; pos < width * height; pos++)
      {
        for (bool chroma : { false, true })
        {
          int g1 = -1, g2 = -1, rice = -1;
          const int sig = TComTrQuant::getRdoqContexts(levels.data(), pos, width, height, chroma, g1, g2, rice);
          ASSERT_EQ(sig, TComTrQuant::getSignificanceContext(levels.data(), pos, width, height, chroma));
          ASSERT_EQ(g1, TComTrQuant::getGreater1Context(levels.data(), pos, width, height, chroma));
          ASSERT_EQ(g2, TComTrQuant::getGreater2Context(levels.data(), pos, width, height, chroma));
          ASSERT_EQ(rice, TComTrQuant::getRiceParameterFromTemplate(levels.data(), pos, width, height));
          ASSERT_LE(sig, chroma ? 11 : 17);
          ASSERT_LE(g1, chroma ? 5 : 15);
          ASSERT_GE(g1, 1);
        }
      }
    }
  }
}

// RDOQ keeps its decided levels as packed shares and adds the five of a template at once;
// the capped magnitude must not change the Rice parameter, up to the largest levels of
// extended precision.
TEST(CoeffContextsTest, PackedTemplateSharesGiveTheContextsOfTheLevels)
{
  vextest::KernelRng rng;
  const int magnitudes[] = { 3, 40, 2047, 2049, 4095, 4096, 1 << 22 };
  for (int maxMagnitude : magnitudes)
  {
    for (int trial = 0; trial < 2000; trial++)
    {
      coeffctx::TemplateCounts counts;
      uint32_t packed = 0;
      for (int k = 0; k < 5; k++)
      {
        const TCoeff level = rng.uniform(0, 2) == 0 ? 0 : rng.uniform(-maxMagnitude, maxMagnitude);
        counts.add(level);
        packed += coeffctx::packedTemplateShare(level);
      }
      counts.diagonal = rng.uniform(0, 12);
      const coeffctx::TemplateCounts unpacked = coeffctx::unpackTemplate(packed, counts.diagonal);
      for (bool chroma : { false, true })
      {
        int g1 = -1, g2 = -1, rice = -1;
        int g1Unpacked = -1, g2Unpacked = -1, riceUnpacked = -1;
        const int sig = coeffctx::rdoqContexts(counts, chroma, g1, g2, rice);
        ASSERT_EQ(coeffctx::rdoqContexts(unpacked, chroma, g1Unpacked, g2Unpacked, riceUnpacked), sig);
        ASSERT_EQ(g1Unpacked, g1);
        ASSERT_EQ(g2Unpacked, g2);
        ASSERT_EQ(riceUnpacked, rice) << "sum of magnitudes " << counts.sumAbs;
      }
    }
  }
}

TEST(CoeffContextsTest, GroupContextFromTheRightAndLowerGroups)
{
  // 4 x 4 grid: only the right or the lower neighbour counts.
  uint8_t grid[16] = {};
  grid[1 * 4 + 2] = 1;  // group (2, 1)
  EXPECT_EQ(TComTrQuant::getSigGroupContext(grid, 1, 1, 4, 4, SCAN_DIAG), 1);  // right
  EXPECT_EQ(TComTrQuant::getSigGroupContext(grid, 2, 0, 4, 4, SCAN_DIAG), 1);  // below
  EXPECT_EQ(TComTrQuant::getSigGroupContext(grid, 3, 1, 4, 4, SCAN_DIAG), 0);  // left of it
  EXPECT_EQ(TComTrQuant::getSigGroupContext(grid, 2, 2, 4, 4, SCAN_DIAG), 0);  // above it
  EXPECT_EQ(TComTrQuant::getSigGroupContext(grid, 1, 0, 4, 4, SCAN_DIAG), 0);  // diagonal only
  // An 8x8 TU in vertical scan is one row of four groups: group 1 sees group 2 on its
  // right and nothing below; in horizontal scan one column, group 1 sees group 2 below.
  uint8_t line[4] = { 0, 0, 1, 0 };
  EXPECT_EQ(TComTrQuant::getSigGroupContext(line, 1, 0, 2, 2, SCAN_VER), 1);
  EXPECT_EQ(TComTrQuant::getSigGroupContext(line, 0, 1, 2, 2, SCAN_HOR), 1);
  EXPECT_EQ(TComTrQuant::getSigGroupContext(line, 2, 0, 2, 2, SCAN_VER), 0);
  // In diagonal scan the 2 x 2 grid stays: flag 2 is group (0, 1), below group (0, 0).
  EXPECT_EQ(TComTrQuant::getSigGroupContext(line, 0, 0, 2, 2, SCAN_DIAG), 1);
  EXPECT_EQ(TComTrQuant::getSigGroupContext(line, 1, 0, 2, 2, SCAN_DIAG), 0);
}
}  // namespace
