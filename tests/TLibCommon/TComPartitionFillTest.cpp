// Rectangle fills of per-partition arrays: every power-of-two block at every aligned and
// half-aligned position of a 128 x 128 CTU, in both index spaces, against a fill that
// visits the 4x4 units one by one.

#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComMotionInfo.h"
#include "TLibCommon/TComPartitionFill.h"
#include "TLibCommon/TComRom.h"

namespace
{
const int kCtu = 128;
const uint32_t kUnitsPerRow = kCtu / 4;
const uint32_t kNumParts = kUnitsPerRow * kUnitsPerRow;

// The CTU z-order index of the unit holding luma sample (x, y).
uint32_t zOf(int x, int y)
{
  return g_auiRasterToZscan[(x / 4) + (y / 4) * kUnitsPerRow];
}

// A block inside a CU and the partition index of its top-left unit in the CU's arrays.
struct Placement
{
  const char* name;
  CuPartitionLayout layout;
  uint32_t partIdx;
  uint32_t arrayBase;  // subtracted from CTU z-order indices to index the arrays
};

// The three index spaces a block at (x, y) can be addressed in: the CTU record, a CU of
// absolute indices starting at the block, and a CU-relative grid whose origin is the CU
// at the CTU origin (relative and CTU indices then agree).
std::vector<Placement> placementsOf(int x, int y)
{
  const uint32_t z = zOf(x, y);
  CuPartitionLayout ctu;
  ctu.useAbsoluteZIdx = true;
  ctu.unitsPerCtuRow = kUnitsPerRow;
  CuPartitionLayout absoluteCu = ctu;
  absoluteCu.zorderIdxInCtu = z;
  CuPartitionLayout relative;
  relative.unitsPerCtuRow = kUnitsPerRow;
  return { { "CTU record", ctu, z, 0 }, { "absolute CU", absoluteCu, 0, z }, { "relative", relative, z, 0 } };
}

template <typename T>
void expectFillMatchesUnitByUnit(const T& background, const T& value, int x0, int y0, int w, int h)
{
  for (const Placement& pl : placementsOf(x0, y0))
  {
    SCOPED_TRACE(pl.name);
    std::vector<T> entries(kNumParts, background);
    const uint32_t halves = fillPartRect(value, entries.data(), pl.layout, pl.partIdx, uint32_t(w), uint32_t(h));
    EXPECT_EQ(halves, w > 4 ? 2u : 1u);
    std::vector<T> expected(kNumParts, background);
    for (int y = y0; y < y0 + h; y += 4)
    {
      for (int x = x0; x < x0 + w; x += 4)
      {
        expected[zOf(x, y) - pl.arrayBase] = value;
      }
    }
    ASSERT_TRUE(entries == expected);
  }
}

class PartitionFillTest : public ::testing::Test
{
protected:
  void SetUp() override { buildCtuUnitMaps(kCtu, kCtu, 6); }
};

TEST_F(PartitionFillTest, EveryBlockAtEveryPositionMatchesAUnitByUnitFill)
{
  const int sides[] = { 4, 8, 16, 32, 64, 128 };
  for (int w : sides)
  {
    for (int h : sides)
    {
      // Positions on the grid of the block's own size and half of it (the parts of a
      // triple split sit half their size off).
      const int stepX = std::max(4, w / 2);
      const int stepY = std::max(4, h / 2);
      for (int y = 0; y + h <= kCtu; y += stepY)
      {
        for (int x = 0; x + w <= kCtu; x += stepX)
        {
          SCOPED_TRACE(::testing::Message() << w << "x" << h << " at (" << x << ", " << y << ")");
          expectFillMatchesUnitByUnit<uint8_t>(0, 7, x, y, w, h);
          expectFillMatchesUnitByUnit(MotionVector(1, -1), MotionVector(-300, 25), x, y, w, h);
          if (HasFailure())
          {
            return;
          }
        }
      }
    }
  }
}

TEST_F(PartitionFillTest, BlocksAreWrittenAsFewContiguousRuns)
{
  struct Case
  {
    int x, y, w, h;
    uint32_t numRuns, runLength;
  };
  const Case cases[] = {
    { 4, 8, 4, 4, 1, 1 },     // a minimum block is a single entry
    { 0, 0, 32, 8, 4, 4 },    // four 8 x 8 squares
    { 16, 16, 16, 16, 1, 16 },  // an aligned square is one run
    { 0, 8, 32, 16, 8, 4 },   // the centre of a horizontal triple split: 8 x 8 squares
    { 64, 0, 8, 64, 8, 4 },
  };
  CuPartitionLayout ctu;
  ctu.useAbsoluteZIdx = true;
  ctu.unitsPerCtuRow = kUnitsPerRow;
  for (const Case& tc : cases)
  {
    SCOPED_TRACE(::testing::Message() << tc.w << "x" << tc.h << " at (" << tc.x << ", " << tc.y << ")");
    uint32_t numRuns = 0;
    forEachPartitionRun(ctu, zOf(tc.x, tc.y), tc.w, tc.h, [&](uint32_t, uint32_t count) {
      numRuns++;
      EXPECT_EQ(count, tc.runLength);
    });
    EXPECT_EQ(numRuns, tc.numRuns);
  }
}

TEST_F(PartitionFillTest, SidesThatAreNotPowersOfTwoAreAnInvariantFailure)
{
  std::vector<uint8_t> entries(kNumParts);
  EXPECT_DEBUG_DEATH(fillPartRect<uint8_t>(1, entries.data(), CuPartitionLayout(), 0, 12, 4),
                     "uiWidth & \\(uiWidth-1\\)");
}
}  // namespace
