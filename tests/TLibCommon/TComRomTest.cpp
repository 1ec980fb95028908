/*
 * Checks the lookup tables that initGlobalTables builds, from coefficient scans and transform
 * bases to rotation values and intra filter taps, along with ScanGenerator, the scan reorder pair
 * and several small lookup helpers. Expected results are either literals or properties such as
 * permutation, orthogonality and mirror symmetry, so a wrong entry is not compared with itself.
 * Tests on the GlobalTables fixture share one build of the global tables and read them through it.
 * The lifecycle test frees the tables, so it belongs to a suite of its own and does its own build
 * and release.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TLibCommon/TComRom.h"

namespace
{
// The tables are built once before the first test of the suite and freed after the last one. A
// test on this fixture must therefore leave them built and unchanged for the tests that follow.
class GlobalTables : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { initGlobalTables(); }
  static void TearDownTestSuite() { destroyGlobalTables(); }

  // Sides are passed as log2 values, width first: a 16x8 block is [4][3]. The array holds 1 <<
  // (log2W + log2H) raster positions and still belongs to the tables, so callers must not free it.
  static const uint32_t* scan(COEFF_SCAN_GROUPING grouping, COEFF_SCAN_TYPE type, int log2W, int log2H)
  {
    return ScanOrderTables[grouping][type][log2W][log2H];
  }
};

TEST_F(GlobalTables, ConvertToBitHasValuesOnlyForPowersOfTwo)
{
  // A power of two maps to log2(side) - 2, so 4 gives 0, 128 gives 7 - 2 = 5 and 1 gives -2. Every
  // other side tested gives -1, which is also the real value for side 2 (1 - 2), so -1 alone does
  // not tell that a side is invalid.
  const struct
  {
    int side;
    int expected;
  } cases[] = {
    { 0, -1 }, { 1, -2 }, { 2, -1 }, { 3, -1 }, { 4, 0 },   { 5, -1 },  { 6, -1 },  { 7, -1 },
    { 8, 1 },  { 12, -1 }, { 16, 2 }, { 32, 3 }, { 64, 4 }, { 100, -1 }, { 127, -1 }, { 128, 5 },
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(g_aucConvertToBit[c.side], c.expected) << "side " << c.side;
  }
}

// Describes a window into one scan. Only expected.size() entries starting at firstIndex are
// compared, which lets a long scan be checked at chosen places, such as index 16 where the second
// 4x4 group of an 8x8 block begins.
struct ScanCase
{
  const char* name;
  COEFF_SCAN_GROUPING grouping;
  COEFF_SCAN_TYPE type;
  int log2W;
  int log2H;
  uint32_t firstIndex;             // index of the first expected position
  std::vector<uint32_t> expected;  // positions from firstIndex on
};

TEST_F(GlobalTables, ScanOrdersOfSelectedShapes)
{
  // Positions are raster indices, y * width + x. In the 4x2 vertical scan, column 0 gives 0 and 4,
  // then column 1 gives 1 and 5. Diagonals run from bottom left to top right: in the 4x4 scan,
  // index 1 is position 4 (x 0, y 1) and index 2 is position 1 (x 1, y 0).
  const ScanCase cases[] = {
    { "4x4 diagonal", SCAN_UNGROUPED, SCAN_DIAG, 2, 2, 0, { 0, 4, 1, 8, 5, 2, 12, 9, 6, 3, 13, 10, 7, 14, 11, 15 } },
    { "2x2 horizontal", SCAN_UNGROUPED, SCAN_HOR, 1, 1, 0, { 0, 1, 2, 3 } },
    // The 2x2 vertical scan is a copy of the horizontal one, not the column order.
    { "2x2 vertical", SCAN_UNGROUPED, SCAN_VER, 1, 1, 0, { 0, 1, 2, 3 } },
    { "4x2 vertical", SCAN_UNGROUPED, SCAN_VER, 2, 1, 0, { 0, 4, 1, 5, 2, 6, 3, 7 } },
    { "2x4 diagonal", SCAN_UNGROUPED, SCAN_DIAG, 1, 2, 0, { 0, 2, 1, 4, 3, 6, 5, 7 } },
    { "8x2 diagonal", SCAN_UNGROUPED, SCAN_DIAG, 3, 1, 0, { 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15 } },
    { "1x4 vertical", SCAN_UNGROUPED, SCAN_VER, 0, 2, 0, { 0, 1, 2, 3 } },
    { "4x1 vertical", SCAN_UNGROUPED, SCAN_VER, 2, 0, 0, { 0, 1, 2, 3 } },
    // Grouped 8x8: the diagonal scan visits the 4x4 groups top-left, bottom-left, top-right,
    // bottom-right, each scanned diagonally.
    { "grouped 8x8 diagonal, first group", SCAN_GROUPED_4x4, SCAN_DIAG, 3, 3, 0,
      { 0, 8, 1, 16, 9, 2, 24, 17, 10, 3, 25, 18, 11, 26, 19, 27 } },
    { "grouped 8x8 diagonal, second group", SCAN_GROUPED_4x4, SCAN_DIAG, 3, 3, 16, { 32, 40, 33, 48 } },
    { "grouped 8x8 diagonal, third group", SCAN_GROUPED_4x4, SCAN_DIAG, 3, 3, 32, { 4, 12, 5, 20 } },
    { "grouped 8x8 diagonal, last group", SCAN_GROUPED_4x4, SCAN_DIAG, 3, 3, 48, { 36, 44, 37, 52 } },
    // Grouped 8x8 horizontal and vertical run over whole lines, not 4x4 groups.
    { "grouped 8x8 horizontal", SCAN_GROUPED_4x4, SCAN_HOR, 3, 3, 0,
      { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 } },
    { "grouped 8x8 vertical", SCAN_GROUPED_4x4, SCAN_VER, 3, 3, 0, { 0, 8, 16, 24, 32, 40, 48, 56, 1, 9 } },
    // Other shapes keep the groups for horizontal and vertical scans.
    { "grouped 16x8 horizontal", SCAN_GROUPED_4x4, SCAN_HOR, 4, 3, 0,
      { 0, 1, 2, 3, 16, 17, 18, 19, 32, 33, 34, 35, 48, 49, 50, 51, 4, 5 } },
    { "grouped 8x16 vertical", SCAN_GROUPED_4x4, SCAN_VER, 3, 4, 0,
      { 0, 8, 16, 24, 1, 9, 17, 25, 2, 10, 18, 26, 3, 11, 19, 27, 32, 40 } },
    // A side of 2 selects 2x2 groups: a 2x8 block has a 1 x 4 group grid.
    { "grouped 2x8 diagonal", SCAN_GROUPED_4x4, SCAN_DIAG, 1, 3, 0, { 0, 2, 1, 3, 4, 6, 5, 7, 8, 10, 9, 11, 12, 14, 13, 15 } },
    { "grouped 8x2 horizontal", SCAN_GROUPED_4x4, SCAN_HOR, 3, 1, 0, { 0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13 } },
    // The 2x2 exception belongs to the plain scan only.
    { "grouped 2x2 vertical", SCAN_GROUPED_4x4, SCAN_VER, 1, 1, 0, { 0, 2, 1, 3 } },
  };
  for (const ScanCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    const uint32_t* positions = scan(c.grouping, c.type, c.log2W, c.log2H);
    ASSERT_NE(positions, nullptr);
    // The window must end inside the block before the pointer range below is read. For the last
    // 8x8 group that is 48 + 4 = 52 against 64 entries.
    ASSERT_LE(c.firstIndex + c.expected.size(), 1u << (c.log2W + c.log2H));
    const std::vector<uint32_t> actual(positions + c.firstIndex, positions + c.firstIndex + c.expected.size());
    EXPECT_EQ(actual, c.expected);
  }
}

// Shows the permutation by counting: if count entries are all below count and none repeats, each
// position of the block occurs exactly once.
TEST_F(GlobalTables, EveryCodedScanIsAPermutationOfItsBlock)
{
  for (int g = 0; g < SCAN_NUMBER_OF_GROUP_TYPES; g++)
  {
    for (int t = 0; t < SCAN_NUMBER_OF_TYPES; t++)
    {
      for (int log2W = 0; log2W < MAX_LOG2_SCAN_SIDE; log2W++)
      {
        for (int log2H = 0; log2H < MAX_LOG2_SCAN_SIDE; log2H++)
        {
          SCOPED_TRACE("grouping " + std::to_string(g) + " type " + std::to_string(t) + " " +
                       std::to_string(1 << log2W) + "x" + std::to_string(1 << log2H));
          const uint32_t count = 1u << (log2W + log2H);
          const uint32_t* positions = scan(COEFF_SCAN_GROUPING(g), COEFF_SCAN_TYPE(t), log2W, log2H);
          ASSERT_NE(positions, nullptr);
          std::vector<int> seen(count, 0);
          if (g == SCAN_GROUPED_4x4 && (log2W == 0 || log2H == 0))
          {
            // No group grid fits a side of 1: the array exists but is never written.
            for (uint32_t i = 0; i < count; i++)
            {
              ASSERT_EQ(positions[i], 0u) << "index " << i;
            }
            // The repeat check below would reject such an array at index 1, where the value 0
            // turns up for the second time.
            continue;
          }
          for (uint32_t i = 0; i < count; i++)
          {
            // The range check has to come first and has to abort the test, because the next line
            // uses the value as an index into seen.
            ASSERT_LT(positions[i], count) << "index " << i;
            ASSERT_EQ(seen[positions[i]]++, 0) << "position " << positions[i] << " repeated at index " << i;
          }
        }
      }
    }
  }
}

TEST_F(GlobalTables, RebuildKeepsScanAddressesAndContents)
{
  // This pointer leads into the live table, so the contents are copied to a vector before the
  // second init can write to the same memory.
  const uint32_t* before = scan(SCAN_GROUPED_4x4, SCAN_DIAG, 3, 3);
  const std::vector<uint32_t> contents(before, before + 64);
  // The fixture has already built the tables, so this is an init on top of an existing build, with
  // no destroy in between. Pointers taken earlier have to remain usable after it.
  initGlobalTables();
  EXPECT_EQ(scan(SCAN_GROUPED_4x4, SCAN_DIAG, 3, 3), before);
  EXPECT_EQ(std::vector<uint32_t>(before, before + 64), contents);
  // Rebuilding leaves the mirrored filter rows as they were.
  EXPECT_EQ(g_intraSharpInterpolationTaps[31][2], 252);
}

// Does not use the fixture, since it needs the tables in their freed state. It ends with a
// destroy, so it leaves nothing allocated behind.
TEST(GlobalTablesLifecycle, DestroyFreesEveryScanAndInitRebuildsThem)
{
  initGlobalTables();
  destroyGlobalTables();
  // Views the four-dimensional pointer table as one flat run, so the loop reaches every slot
  // without knowing the dimensions.
  uint32_t* const* first = &ScanOrderTables[0][0][0][0];
  const size_t numScans = sizeof(ScanOrderTables) / sizeof(*first);
  // 2 groupings * 3 scan types * 8 widths * 8 heights = 384. A new grouping, type or side length
  // changes this number.
  ASSERT_EQ(numScans, 384u);
  for (size_t i = 0; i < numScans; i++)
  {
    ASSERT_EQ(first[i], nullptr) << "scan array " << i;
  }
  initGlobalTables();
  ASSERT_NE(ScanOrderTables[SCAN_UNGROUPED][SCAN_DIAG][7][7], nullptr);
  // The second step of a 128x128 diagonal scan goes one row down, to 1 * 128 + 0 = 128, so this
  // also shows that the rebuilt array was filled and not just allocated.
  EXPECT_EQ(ScanOrderTables[SCAN_UNGROUPED][SCAN_DIAG][7][7][1], 128u);
  destroyGlobalTables();
}

TEST_F(GlobalTables, TransformBasesMatchIndependentValues)
{
  // Entries carry a scale of 256 * sqrt(N). For type 0, N = 4, k = 1, entry n is 256 * sqrt(2) *
  // cos((2n + 1) * pi / 8): n = 0 gives 334.48, stored as 334, and n = 1 gives 138.55, stored as
  // 139.
  const struct
  {
    int type;
    int size;
    int k;
    std::vector<int16_t> row;
  } rows[] = {
    { 0, 2, 0, { 256, 256 } },
    { 0, 2, 1, { 256, -256 } },
    { 0, 4, 1, { 334, 139, -139, -334 } },
    { 0, 4, 3, { 139, -334, 334, -139 } },
    { 0, 8, 1, { 355, 301, 201, 71, -71, -201, -301, -355 } },
    { 1, 4, 0, { 194, 274, 274, 274 } },
    { 1, 4, 1, { 274, 241, -86, -349 } },
    { 2, 4, 0, { 336, 296, 219, 117 } },
    { 2, 4, 3, { 117, -296, 336, -219 } },
    { 3, 2, 1, { 256, -256 } },
    { 3, 4, 1, { 308, 190, -190, -308 } },
    { 4, 4, 0, { 117, 219, 296, 336 } },
    { 4, 4, 1, { 296, 296, 0, -296 } },
    { 4, 4, 3, { 219, -336, 296, -117 } },
    { 4, 8, 0, { 65, 127, 185, 237, 280, 314, 338, 350 } },
  };
  for (const auto& r : rows)
  {
    SCOPED_TRACE("type " + std::to_string(r.type) + " N " + std::to_string(r.size) + " row " + std::to_string(r.k));
    const int16_t* basis = getTransformMatrix(r.type, r.size);
    // The matrix is stored row by row without gaps, so row k covers the half-open range from k *
    // size to (k + 1) * size.
    EXPECT_EQ(std::vector<int16_t>(basis + r.k * r.size, basis + (r.k + 1) * r.size), r.row);
  }

  // Single entries of the 128-point bases: [type][k][n].
  const struct
  {
    int type, k, n, value;
  } entries[] = {
    { 0, 1, 0, 362 }, { 0, 127, 127, -4 }, { 0, 64, 3, 256 }, { 1, 1, 0, 257 }, { 1, 64, 3, 7 },
    { 2, 1, 0, 361 }, { 2, 127, 127, -9 }, { 3, 1, 0, 18 },  { 3, 64, 3, 18 },  { 4, 1, 0, 13 },
    { 4, 127, 127, -4 },
  };
  for (const auto& e : entries)
  {
    // Reads the 128-point member directly, by type, row and column, instead of through
    // getTransformMatrix.
    EXPECT_EQ(TransformMatrices.size128[e.type][e.k][e.n], e.value) << "type " << e.type << " k " << e.k << " n " << e.n;
  }
}

TEST_F(GlobalTables, TransformBasesAreScaledOrthogonalAndDct2IsSymmetric)
{
  for (int size = 2; size <= MAX_TRANSFORM_SIZE; size *= 2)
  {
    for (int type = 0; type < NUM_TRANSFORM_TYPES; type++)
    {
      SCOPED_TRACE("type " + std::to_string(type) + " N " + std::to_string(size));
      const int16_t* T = getTransformMatrix(type, size);
      // Rows are orthonormal before the 256 * sqrt(N) scaling; the rounding of each entry by at
      // most 1/2 bounds the error of a dot product by about N * 363.
      const int64_t norm = int64_t(65536) * size;
      // Each product carries two rounding errors of up to 1/2 times an entry near 256 * sqrt(2) =
      // 362, plus at most 1/4 for the product of the errors. For N = 4 the norm is 262144 and the
      // tolerance 1452; type 0, row 1 gives 2 * 334 * 334 + 2 * 139 * 139 = 261754, which is off
      // by 390.
      const int64_t tolerance = int64_t(363) * size;
      for (int k = 0; k < size; k++)
      {
        // The dot product is symmetric in k and l, so starting at l = k covers every pair of rows
        // once, including each row with itself.
        for (int l = k; l < size; l++)
        {
          int64_t dot = 0;
          for (int n = 0; n < size; n++)
          {
            dot += int64_t(T[k * size + n]) * T[l * size + n];
          }
          const int64_t expected = k == l ? norm : 0;
          ASSERT_LE(std::llabs(dot - expected), tolerance) << "rows " << k << " and " << l;
        }
      }
      // These two checks are exact, with no rounding tolerance. Even rows read the same from both
      // ends and odd rows change sign: row 1 for N = 4 is 334, 139, -139, -334.
      if (type == 0)
      {
        for (int n = 0; n < size; n++)
        {
          ASSERT_EQ(T[n], 256) << "row 0, n " << n;
        }
        for (int k = 0; k < size; k++)
        {
          for (int n = 0; n < size; n++)
          {
            ASSERT_EQ(T[k * size + size - 1 - n], (k % 2 ? -1 : 1) * T[k * size + n]) << "k " << k << " n " << n;
          }
        }
      }
    }
  }
}

TEST_F(GlobalTables, RotationTableEntries)
{
  // A full turn has 256 steps and values are scaled by 1024. Angle 32 is 45 degrees, 1024 * 0.7071
  // = 724 for both columns. Angle 255 is one step short of a full turn: its cosine, 1023.7, rounds
  // to 1024, while its sine is already -25.
  const struct
  {
    int angle;
    int cosValue, sinValue;
  } cases[] = {
    { 0, 1024, 0 }, { 16, 946, 392 }, { 32, 724, 724 }, { 64, 0, 1024 }, { 128, -1024, 0 }, { 192, 0, -1024 }, { 255, 1024, -25 },
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(RotationTable[c.angle][0], c.cosValue) << "angle " << c.angle;
    EXPECT_EQ(RotationTable[c.angle][1], c.sinValue) << "angle " << c.angle;
  }
}

TEST_F(GlobalTables, LastPositionGroups)
{
  // From position 4 on, groups widen in pairs: groups 4 and 5 hold two positions each, groups 6
  // and 7 hold four each, and group 8 starts at 16.
  const uint8_t firstGroups[] = {0, 1, 2, 3, 4, 4, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8};
  for (size_t pos = 0; pos < sizeof(firstGroups); pos++)
  {
    EXPECT_EQ(CoefficientGroupTables.groupIndex[pos], firstGroups[pos]) << "position " << pos;
  }
  // Positions 95 and 96 lie on either side of the last group border, and 127 is the end of group
  // 13.
  EXPECT_EQ(CoefficientGroupTables.groupIndex[95], 12);
  EXPECT_EQ(CoefficientGroupTables.groupIndex[96], 13);
  EXPECT_EQ(CoefficientGroupTables.groupIndex[127], 13);
  // The inverse direction: the smallest position that falls into each group. Both tables must
  // agree, as with position 96, which has group 13 and is also the minimum of group 13.
  const uint32_t minPositions[NUM_LAST_POSITION_GROUPS] = {0, 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96};
  for (int g = 0; g < NUM_LAST_POSITION_GROUPS; g++)
  {
    EXPECT_EQ(CoefficientGroupTables.minPosition[g], minPositions[g]) << "group " << g;
  }
}

TEST_F(GlobalTables, IntraFiltersSumTo256AndMirrorTheUpperPhases)
{
  const struct
  {
    const char* name;
    int32_t (*taps)[4];
    int32_t phase17[4];
    int32_t phase31[4];
  } filters[] = {
    { "sharp", g_intraSharpInterpolationTaps, { -16, 135, 153, -16 }, { -1, 8, 252, -3 } },
    { "smooth", g_intraSmoothInterpolationTaps, { 9, 113, 123, 11 }, { 1, 51, 161, 43 } },
  };
  for (const auto& f : filters)
  {
    SCOPED_TRACE(f.name);
    for (int r = 0; r < 32; r++)
    {
      // Taps that sum to 256 scale a flat area by exactly 256, so no phase brightens or darkens
      // it.
      EXPECT_EQ(f.taps[r][0] + f.taps[r][1] + f.taps[r][2] + f.taps[r][3], 256) << "phase " << r;
    }
    // Phase r holds the taps of phase 32 - r in reverse order, so tap 2 of phase 31 equals tap 1
    // of phase 1. Phase 16 would be paired with itself, hence the start at 17.
    for (int r = 17; r < 32; r++)
    {
      for (int j = 0; j < 4; j++)
      {
        EXPECT_EQ(f.taps[r][j], f.taps[32 - r][3 - j]) << "phase " << r << " tap " << j;
      }
    }
    // The sum and mirror rules would also hold for other coefficients, so two rows are pinned to
    // literal values.
    EXPECT_EQ(std::vector<int32_t>(f.taps[17], f.taps[17] + 4), std::vector<int32_t>(f.phase17, f.phase17 + 4));
    EXPECT_EQ(std::vector<int32_t>(f.taps[31], f.taps[31] + 4), std::vector<int32_t>(f.phase31, f.phase31 + 4));
  }
}

TEST(ScanGenerator, OffsetsAndStrideAddressALargerArray)
{
  // A 2x2 horizontal walk placed at column 4, row 2 of an array 8 wide.
  ScanGenerator gen(2, 2, 8, SCAN_HOR);
  // Row 2 starts at 2 * 8 = 16 and column 4 makes it 20. The second row of the walk adds the
  // stride of 8, not the block width of 2, and gives 28.
  const uint32_t expected[] = { 20, 21, 28, 29 };
  for (uint32_t e : expected)
  {
    // Each call returns the index of the current position and then steps on, so the first call
    // yields the starting corner.
    EXPECT_EQ(gen.GetNextIndex(4, 2), e);
  }
  ScanGenerator diag(3, 2, 3, SCAN_DIAG);
  // The returned index is dropped because only the step matters here: the walk moves from (0, 0)
  // down to (0, 1), then up the diagonal to (1, 0).
  diag.GetNextIndex(0, 0);
  EXPECT_EQ(diag.GetCurrentX(), 0u);
  EXPECT_EQ(diag.GetCurrentY(), 1u);
  diag.GetNextIndex(0, 0);
  EXPECT_EQ(diag.GetCurrentX(), 1u);
  EXPECT_EQ(diag.GetCurrentY(), 0u);
}

TEST(ScanGeneratorDeathTest, UnknownScanTypeEndsWithExitCodeOne)
{
  ScanGenerator gen(4, 4, 4, COEFF_SCAN_TYPE(3));
  // Constructing the generator with type 3 succeeds; the exit happens on the first step.
  // EXPECT_EXIT runs that call in a child process, so the remaining tests still run.
  EXPECT_EXIT(gen.GetNextIndex(0, 0), ::testing::ExitedWithCode(1),
              "^ERROR: Unknown scan type \"3\"in ScanGenerator::GetNextIndex\n$");
}

TEST_F(GlobalTables, ReordersBetweenScanAndRasterAreInverse)
{
  const uint32_t* diag4x4 = scan(SCAN_UNGROUPED, SCAN_DIAG, 2, 2);
  int32_t values[16];
  for (int i = 0; i < 16; i++)
  {
    values[i] = 100 + i;  // value i sits at scan index i
  }
  // Works in place: afterwards the value from scan index i sits at raster position diag4x4[i].
  reorderScanToRaster(values, diag4x4, 4, 4);
  // Scan index 1 is raster position 4, scan index 2 raster position 1.
  EXPECT_EQ(values[0], 100);
  EXPECT_EQ(values[4], 101);
  EXPECT_EQ(values[1], 102);
  EXPECT_EQ(values[15], 115);
  for (int i = 0; i < 16; i++)
  {
    EXPECT_EQ(values[diag4x4[i]], 100 + i);
  }
  // Undoes the first call on its own output. A wrong order shared by both functions would cancel
  // out in this round trip, which is why the raster layout is checked separately above.
  reorderRasterToScan(values, diag4x4, 4, 4);
  for (int i = 0; i < 16; i++)
  {
    EXPECT_EQ(values[i], 100 + i);
  }
}

TEST(NalUnitTypeName, NamedAndUnknownTypes)
{
  // Covers both edges of the unnamed ranges, 10 to 15 and 22 to 31, and values outside the six-bit
  // type field (64 and -1), which must also give "UNK".
  const struct
  {
    int type;
    const char* name;
  } cases[] = {
    { 0, "TRAIL_N" },     { 1, "TRAIL_R" },     { 2, "TSA_N" },      { 3, "TSA_R" },   { 4, "STSA_N" },
    { 5, "STSA_R" },      { 6, "RADL_N" },      { 7, "RADL_R" },     { 8, "RASL_N" },  { 9, "RASL_R" },
    { 10, "UNK" },        { 15, "UNK" },        { 16, "BLA_W_LP" },  { 17, "BLA_W_RADL" },
    { 18, "BLA_N_LP" },   { 19, "IDR_W_RADL" }, { 20, "IDR_N_LP" },  { 21, "CRA" },     { 22, "UNK" },
    { 31, "UNK" },        { 32, "VPS" },        { 33, "SPS" },       { 34, "PPS" },     { 35, "AUD" },
    { 36, "EOS" },        { 37, "EOB" },        { 38, "FILLER" },    { 39, "Prefix SEI" },
    { 40, "Suffix SEI" }, { 41, "UNK" },        { 63, "UNK" },       { 64, "UNK" },     { -1, "UNK" },
  };
  for (const auto& c : cases)
  {
    EXPECT_STREQ(getNalUnitTypeName(c.type), c.name) << "type " << c.type;
  }
}

TEST(ColourSpaceConversion, ExactCaseSensitiveNames)
{
  // The enum's count value doubles as the answer for an unknown name. A change of case or one
  // trailing space is enough to get it.
  const struct
  {
    const char* text;
    InputColourSpaceConversion expected;
  } cases[] = {
    { "", IPCOLOURSPACE_UNCHANGED },
    { "UNCHANGED", IPCOLOURSPACE_UNCHANGED },
    { "YCbCrtoYCrCb", IPCOLOURSPACE_YCbCrtoYCrCb },
    { "YCbCrtoYYY", IPCOLOURSPACE_YCbCrtoYYY },
    { "RGBtoGBR", IPCOLOURSPACE_RGBtoGBR },
    { "unchanged", NUMBER_INPUT_COLOUR_SPACE_CONVERSIONS },
    { "RGBtoGBR ", NUMBER_INPUT_COLOUR_SPACE_CONVERSIONS },
    { "GBRtoRGB", NUMBER_INPUT_COLOUR_SPACE_CONVERSIONS },
  };
  for (const auto& c : cases)
  {
    EXPECT_EQ(parseColourSpaceConversion(c.text), c.expected) << "\"" << c.text << "\"";
  }
  // The help text lists the same four names that the parser accepts above, so a new conversion has
  // to be added in both places.
  EXPECT_STREQ(getColourSpaceConversionList(), "UNCHANGED, YCbCrtoYCrCb, YCbCrtoYYY or RGBtoGBR");
}

TEST(LMChromaMode, OnlyModes67To72)
{
  // The range includes both ends; 66 and 73 are its nearest neighbours outside.
  EXPECT_FALSE(isLMChromaMode(66));
  EXPECT_TRUE(isLMChromaMode(67));
  EXPECT_TRUE(isLMChromaMode(72));
  EXPECT_FALSE(isLMChromaMode(73));
  EXPECT_FALSE(isLMChromaMode(0));
}
}  // namespace
