// TComTrQuant secondary transform: its tables, forward then inverse on the corner of a
// block, the class and the transposition of each direction, the choice of scan, the
// indices that leave a block alone, and the transform-unit paths around it.

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSecondaryTransform.h"
#include "TLibCommon/TComTrQuant.h"
#include "TLibCommon/TComUtils.h"
#include "common/KernelHarness.h"
#include "TrQuantTestSupport.h"

namespace
{
using vextest::KernelRng;
using Coeffs = std::vector<TCoeff>;

// Starts from the scanned unit of the shared test helper and adds the secondary-transform fields.
// The direction goes into both secondaryTransformDir and intraDir, so the two agree in these
// tests. Index 0 stands for no secondary transform; indices from 1 select one for the given
// direction.
TrQuantTuParams nsstTu(int width, int height, int dir, int index, ComponentID comp = COMPONENT_Y,
                       int scanType = SCAN_DIAG)
{
  TrQuantTuParams tu = vextest::scannedTu(width, height, comp, scanType);
  tu.secondaryTransformDir = dir;
  tu.intraDir = dir;
  tu.secondaryTransformIdx = index;
  return tu;
}

// Primary-transform-like coefficients: large at low frequencies.
Coeffs randomCoefficients(KernelRng& rng, int width, int height)
{
  Coeffs c(size_t(width) * height);
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      // The bound falls with the distance from the DC corner: 16000 at (0,0), 16000 / 7 = 2285 at
      // (3,3), and still 83 at the far corner of a 128x64 block, so the integer division does not
      // reach 0 for the shapes used here.
      const int amplitude = 16000 / (1 + x + y);
      c[y * width + x] = rng.uniform(-amplitude, amplitude);
    }
  }
  return c;
}

// The block is taken by value because the transform works in place: the copy is changed and
// returned, and the caller's block stays available for comparison.
Coeffs forward(const TrQuantTuParams& tu, Coeffs c)
{
  TComTrQuant::applyForwardSecondaryTransform(tu, c.data());
  return c;
}

Coeffs inverse(const TrQuantTuParams& tu, Coeffs c)
{
  TComTrQuant::applyInverseSecondaryTransform(tu, c.data());
  return c;
}

// Works for square blocks only, since one side serves as both width and stride. With side 4, the
// element at index 1 (row 0, column 1) moves to index 4 (row 1, column 0).
Coeffs transposed(const Coeffs& c, int side)
{
  Coeffs t(c.size());
  for (int y = 0; y < side; y++)
  {
    for (int x = 0; x < side; x++)
    {
      t[x * side + y] = c[y * side + x];
    }
  }
  return t;
}

// The global tables are built once before the first test of the suite, as the tests read them
// directly and through TComTrQuant. The generator is a member of the fixture, which gtest
// constructs anew for each test, so one test's draws do not advance another's.
class SecondaryTransform : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { initGlobalTables(); }
  KernelRng rng;
};

// Pins the first entries of the tables as literal values, then checks properties that must hold
// across all classes and sets: orders are permutations, 8x8 angles stay in range, and scans agree
// with the coefficient scans.
TEST_F(SecondaryTransform, TablesKeepTheKnownEntriesAndHoldPermutationsClassesAndScans)
{
  const int stage0[8] = { 233, 124, 86, 87, 81, 89, 85, 87 };
  const int stage1[8] = { 247, 254, 9, 10, 141, 11, 139, 13 };
  EXPECT_TRUE(std::equal(stage0, stage0 + 8, g_secondaryTransform4x4Params[0][0][0]));
  EXPECT_TRUE(std::equal(stage1, stage1 + 8, g_secondaryTransform4x4Params[0][0][1]));
  const int stage0of8x8[12] = { 228, 231, 217, 226, 226, 232, 218, 225, 230, 232, 218, 227 };
  EXPECT_TRUE(std::equal(stage0of8x8, stage0of8x8 + 12, g_secondaryTransform8x8Params[0][0][0]));
  const int order4x4[16] = { 1, 12, 0, 13, 2, 4, 3, 9, 6, 8, 10, 5, 7, 11, 14, 15 };
  EXPECT_TRUE(std::equal(order4x4, order4x4 + 16, g_secondaryTransform4x4Order[0][0]));
  const int order8x8[8] = { 63, 62, 55, 61, 54, 47, 53, 60 };
  EXPECT_TRUE(std::equal(order8x8, order8x8 + 8, g_secondaryTransform8x8Order[0][0]));

  for (int c = 0; c < NUM_SECONDARY_TRANSFORM_CLASSES; c++)
  {
    for (int s = 0; s < NUM_SECONDARY_TRANSFORM_SETS; s++)
    {
      // The orders are copied before sorting so the global tables stay untouched. A sorted
      // permutation of 0 to n - 1 equals its own indices, so a repeated or absent position shows
      // up as a mismatch.
      std::vector<int> o4(g_secondaryTransform4x4Order[c][s], g_secondaryTransform4x4Order[c][s] + 16);
      std::vector<int> o8(g_secondaryTransform8x8Order[c][s], g_secondaryTransform8x8Order[c][s] + 64);
      std::sort(o4.begin(), o4.end());
      std::sort(o8.begin(), o8.end());
      for (int i = 0; i < 64; i++)
      {
        ASSERT_EQ(o8[i], i) << "8x8 order of class " << c << " set " << s;
        // The loop runs over the 64 entries of the 8x8 order, while the 4x4 order has just 16;
        // without this guard o4 would be read past its end.
        if (i < 16)
        {
          ASSERT_EQ(o4[i], i) << "4x4 order of class " << c << " set " << s;
        }
      }
      for (int t = 0; t < SECONDARY_TRANSFORM_8x8_STAGES; t++)
      {
        for (int i = 0; i < 32; i++)
        {
          // The cast to unsigned checks both ends of 0 to 255 in one comparison, because a
          // negative entry turns into a very large number.
          ASSERT_LT(unsigned(g_secondaryTransform8x8Params[c][s][t][i]), 256u);
        }
      }
    }
  }
  // The generated tables differ between classes and sets.
  EXPECT_FALSE(std::equal(g_secondaryTransform4x4Order[3][1], g_secondaryTransform4x4Order[3][1] + 16,
                          g_secondaryTransform4x4Order[3][2]));

  // Directions up to 34 are their own class. Above that the sampled angular ones mirror to 68 -
  // dir, so 35 gives 33, 50 gives 18 and 66 gives 2, while 67 and 71 fall to the planar class 0.
  const struct
  {
    int dir, cls;
  } classes[] = { { 0, 0 }, { 1, 1 }, { 18, 18 }, { 34, 34 }, { 35, 33 }, { 50, 18 }, { 66, 2 }, { 67, 0 }, { 71, 0 } };
  for (const auto& c : classes)
  {
    EXPECT_EQ(g_secondaryTransformClass[c.dir], c.cls) << "direction " << c.dir;
  }

  const int scan8[10] = { 0, 8, 1, 16, 9, 2, 24, 17, 10, 3 };
  EXPECT_TRUE(std::equal(scan8, scan8 + 10, g_secondaryTransform8x8Scan[0]));
  for (int row = 0; row < NUM_SECONDARY_TRANSFORM_SCAN_WIDTHS; row++)
  {
    const int width = 8 << row;
    // The same walk as the 8x8 diagonal coefficient scan, placed in the wider block.
    const uint32_t* diag8x8 = ScanOrderTables[SCAN_GROUPED_4x4][SCAN_DIAG][3][3];
    for (int k = 0; k < 64; k++)
    {
      // A position in the 8x8 scan is split into row and column and rebuilt with the wider stride.
      // Position 17 is row 2, column 1, which becomes 2 * 16 + 1 = 33 in a block 16 wide.
      ASSERT_EQ(g_secondaryTransform8x8Scan[row][k], int(diag8x8[k] / 8 * width + diag8x8[k] % 8)) << width << " " << k;
    }
  }
}

// The rotation table's entries are rounded, so each rotation scales its pair by
// (C^2 + S^2) / 2^20 rather than 1, and a round trip leaks about a thousandth of the
// vector's largest value into every element, besides the rounding of each stage.
TEST_F(SecondaryTransform, ForwardThenInverseReturnsTheBlockUpToRotationRounding)
{
  struct Shape
  {
    int width, height;
  };
  const Shape shapes[] = { { 4, 4 }, { 8, 4 }, { 4, 16 }, { 8, 8 }, { 16, 8 }, { 32, 32 }, { 128, 64 } };
  for (const Shape& s : shapes)
  {
    for (int dir : { 0, 1, 2, 18, 34, 35, 50, 66 })
    {
      // Planar and DC accept index 1 alone, the other directions 1 to 3. An index that does not
      // fit leaves the block unchanged, which would trip the inequality check below.
      for (int index = 1; index <= (dir <= DC_IDX ? 1 : 3); index++)
      {
        for (ComponentID comp : { COMPONENT_Y, COMPONENT_Cb })
        {
          SCOPED_TRACE(::testing::Message() << s.width << "x" << s.height << " direction " << dir << " index " << index
                                            << " component " << comp);
          const TrQuantTuParams tu = nsstTu(s.width, s.height, dir, index, comp);
          const Coeffs original = randomCoefficients(rng, s.width, s.height);
          const Coeffs transformed = forward(tu, original);
          // Without this check, a forward and an inverse that both did nothing would pass the
          // round trip perfectly.
          ASSERT_NE(transformed, original);
          const Coeffs back = inverse(tu, transformed);
          TCoeff largest = 0;
          for (TCoeff c : original)
          {
            largest = std::max(largest, std::abs(c));
          }
          for (size_t i = 0; i < original.size(); i++)
          {
            // The tolerance grows with the block's largest magnitude: a peak of 12800 allows 2 +
            // 100 = 102, while a peak below 128 allows just 2 for stage rounding.
            ASSERT_LE(std::abs(back[i] - original[i]), 2 + largest / 128) << "position " << i;
          }
        }
      }
    }
  }
  // Small blocks come back exactly where the rounding of the stages is all there is.
  const TrQuantTuParams tu = nsstTu(4, 4, 20, 1);
  // With a peak of 3 the leak of about a thousandth is far below half a unit, so exact equality
  // can be demanded.
  Coeffs unit(16, 0);
  unit[0] = 3;
  EXPECT_EQ(inverse(tu, forward(tu, unit)), unit);
}

TEST_F(SecondaryTransform, OnlyTheCornerChangesAndNarrowTusUseTheirOwnScan)
{
  // 8x4: the 4x4 transform on the top-left 4x4, its results placed along the TU's scan.
  const Coeffs original = randomCoefficients(rng, 8, 4);
  // The two units differ in their scan alone, so a difference between their outputs comes from
  // where the results are placed, not from the rotations.
  const TrQuantTuParams diag = nsstTu(8, 4, 20, 2, COMPONENT_Y, SCAN_DIAG);
  const TrQuantTuParams hor = nsstTu(8, 4, 20, 2, COMPONENT_Y, SCAN_HOR);
  const Coeffs byDiag = forward(diag, original);
  const Coeffs byHor = forward(hor, original);
  for (int y = 0; y < 4; y++)
  {
    for (int x = 4; x < 8; x++)
    {
      EXPECT_EQ(byDiag[y * 8 + x], original[y * 8 + x]);
    }
  }
  for (int k = 0; k < 16; k++)
  {
    // Result number k is the same value in both outputs and just sits at a different position, so
    // each output is read through its own scan.
    EXPECT_EQ(byDiag[diag.scan[k]], byHor[hor.scan[k]]) << "scan position " << k;
  }
  // Guards the loop above: if both units used the same scan, it would hold without showing
  // anything about placement.
  EXPECT_NE(byDiag, byHor);
  // 16x16: the 8x8 transform on the top-left 8x8 only.
  const Coeffs big = randomCoefficients(rng, 16, 16);
  const Coeffs bigOut = forward(nsstTu(16, 16, 40, 3), big);
  int changedInCorner = 0;
  for (int y = 0; y < 16; y++)
  {
    for (int x = 0; x < 16; x++)
    {
      if (x >= 8 || y >= 8)
      {
        ASSERT_EQ(bigOut[y * 16 + x], big[y * 16 + x]);
      }
      else
      {
        changedInCorner += bigOut[y * 16 + x] != big[y * 16 + x] ? 1 : 0;
      }
    }
  }
  // More than half of the 64 corner coefficients must change. Full change is not required, since a
  // transformed value may happen to equal the one it replaces.
  EXPECT_GT(changedInCorner, 32);
}

// Checks the mirroring in both directions of the transform. The forward transposes its input, so
// its outputs compare directly; the inverse transposes its output, so one side has to be
// transposed back before comparing.
TEST_F(SecondaryTransform, MirroredDirectionsTransposeAndChromaLinearModelsTakePlanar)
{
  for (int side : { 4, 8 })
  {
    SCOPED_TRACE(::testing::Message() << side << "x" << side);
    const Coeffs block = randomCoefficients(rng, side, side);
    // Direction 35 is class 33 on the transposed corner; 66 is class 2 likewise.
    EXPECT_EQ(forward(nsstTu(side, side, 35, 2), block), forward(nsstTu(side, side, 33, 2), transposed(block, side)));
    EXPECT_EQ(forward(nsstTu(side, side, 66, 3), block), forward(nsstTu(side, side, 2, 3), transposed(block, side)));
    const Coeffs out = forward(nsstTu(side, side, 66, 3), block);
    EXPECT_EQ(transposed(inverse(nsstTu(side, side, 66, 3), out), side), inverse(nsstTu(side, side, 2, 3), out));
    // Chroma in a linear-model mode is planar: index 1 transforms as planar, index 2 does not fit.
    for (int lm = LM_CHROMA_IDX; lm <= MAX_LM_CHROMA_IDX; lm++)
    {
      // Both sides use the chroma component, so the intra direction is the sole difference between
      // the compared units.
      EXPECT_EQ(forward(nsstTu(side, side, lm, 1, COMPONENT_Cr), block),
                forward(nsstTu(side, side, PLANAR_IDX, 1, COMPONENT_Cr), block));
      EXPECT_EQ(forward(nsstTu(side, side, lm, 2, COMPONENT_Cr), block), block);
    }
  }
}

TEST_F(SecondaryTransform, IndicesThatDoNotFitTheDirectionLeaveTheBlockAlone)
{
  const Coeffs block = randomCoefficients(rng, 8, 8);
  for (int dir : { PLANAR_IDX, DC_IDX })
  {
    for (int index : { 2, 3 })
    {
      EXPECT_EQ(forward(nsstTu(8, 8, dir, index), block), block);
      EXPECT_EQ(inverse(nsstTu(8, 8, dir, index), block), block);
    }
  }
  // Direction 30 takes indices 1 to 3, so 4 and 5 are the first values past its range.
  EXPECT_EQ(forward(nsstTu(8, 8, 30, 4), block), block);
  EXPECT_EQ(inverse(nsstTu(8, 8, 30, 5), block), block);
  TrQuantTuParams tu = nsstTu(8, 8, 30, 1);
  // Establishes that the unit qualifies as built, so the refusal after the next assignment is due
  // to transformSkip alone.
  EXPECT_TRUE(TComTrQuant::secondaryTransformApplies(tu));
  tu.transformSkip = true;
  EXPECT_FALSE(TComTrQuant::secondaryTransformApplies(tu));
  EXPECT_FALSE(TComTrQuant::secondaryTransformApplies(nsstTu(8, 8, 30, 0)));
  TrQuantTuParams narrow = nsstTu(8, 2, 30, 1);
  // The last two table indices are the log2 of width and height: 3 and 1 for 8x2. A height of 2
  // cannot hold the 4x4 corner, so the transform does not apply.
  narrow.scan = ScanOrderTables[SCAN_GROUPED_4x4][SCAN_DIAG][3][1];
  EXPECT_FALSE(TComTrQuant::secondaryTransformApplies(narrow));
}

TEST_F(SecondaryTransform, DirectionAndSetAssertions)
{
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are off in this build";
#else
  const Coeffs block = randomCoefficients(rng, 4, 4);
  // The pattern is matched against the text that assert prints, which is the condition as spelled
  // in the source. Spacing therefore matters, and the forward and inverse patterns differ in it.
  // Direction 72 is one past the last direction in the class table check.
  EXPECT_DEATH(forward(nsstTu(4, 4, 72, 1), block), "uiIntraMode < NUM_INTRA_MODE - 1");
  EXPECT_DEATH(inverse(nsstTu(4, 4, 72, 1), block), "uiIntraMode<NUM_INTRA_MODE-1");
  EXPECT_DEATH(TComTrQuant::forwardSecondaryTransform8x8(3, 3), "index<4");
#endif
}

TEST_F(SecondaryTransform, TransformUnitPathsRunItAroundQuantisation)
{
  TComTrQuant trQuant;
  trQuant.configure(MAX_TRANSFORM_SIZE, 0);
  const int range[MAX_NUM_CHANNEL_TYPE] = { 15, 15 };
  const int depth[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
  // The quantisation tables have to be filled before the transform-unit calls below use them.
  trQuant.fillFlatQuantTables(range, depth);
  // QP 4 corresponds to a quantiser step of about 1, which keeps the loss small enough for the
  // tight sample bound at the end of the loop.
  const QuantParams qp(4, CHANNEL_TYPE_LUMA, 0, 0, CHROMA_420);
  for (int side : { 4, 16 })
  {
    SCOPED_TRACE(::testing::Message() << side << "x" << side);
    std::vector<Pel> residual(size_t(side) * side), back(residual.size());
    for (size_t i = 0; i < residual.size(); i++)
    {
      residual[i] = Pel(rng.uniform(-60, 60));
    }
    // Same unit with index 0. Its levels serve as the reference showing that the secondary
    // transform really took part in the other run.
    TrQuantTuParams plainTu = nsstTu(side, side, 45, 0);
    TrQuantTuParams tu = nsstTu(side, side, 45, 2);
    Coeffs plainLevels(residual.size()), levels(residual.size()), fine(residual.size());
    TCoeff absSum = 0;
    trQuant.forwardTransformAndQuantise(plainTu, residual.data(), side, plainLevels.data(), fine.data(), absSum, qp);
    trQuant.forwardTransformAndQuantise(tu, residual.data(), side, levels.data(), fine.data(), absSum, qp);
    EXPECT_NE(levels, plainLevels);
    trQuant.dequantiseAndInverseTransform(tu, back.data(), side, levels.data(), qp);
    for (size_t i = 0; i < residual.size(); i++)
    {
      ASSERT_LE(std::abs(back[i] - residual[i]), 3) << "sample " << i;
    }
    // The zero margins kept for the TU are those of its levels.
    int zeroCols = -1, zeroRows = -1;
    // The margins are recomputed from the final levels. Margins taken before the secondary
    // transform could be stale, as it moves energy within the corner.
    findZeroCoefficientMargins(side, side, levels.data(), side, zeroCols, zeroRows);
    EXPECT_EQ(tu.zeroCols, zeroCols);
    EXPECT_EQ(tu.zeroRows, zeroRows);
  }
}

// A primary transform captured under one secondary index serves the others: the levels
// equal those computed from the residual, for the DCT, an EMT index and transform skip,
// while a lossless TU never reaches the primary transform.
TEST_F(SecondaryTransform, ReusedPrimaryTransformGivesTheLevelsOfTheResidual)
{
  TComTrQuant trQuant;
  trQuant.configure(MAX_TRANSFORM_SIZE, 0);
  trQuant.fillFlatQuantTables(vextest::kFlatDynamicRange, vextest::kBitDepths8);
  const QuantParams qp(22, CHANNEL_TYPE_LUMA, 0, 0, CHROMA_420);
  struct Case
  {
    int side;
    int transformIndex;
    bool transformSkip;
  };
  for (const Case& c : { Case{ 4, TRANSFORM_INDEX_DEFAULT, false }, Case{ 16, TRANSFORM_INDEX_EMT_DCT2, false },
                         Case{ 8, 1, false }, Case{ 4, TRANSFORM_INDEX_DEFAULT, true } })
  {
    SCOPED_TRACE(::testing::Message() << c.side << " index " << c.transformIndex << " skip " << c.transformSkip);
    std::vector<Pel> residual(size_t(c.side) * c.side);
    for (Pel& r : residual)
    {
      r = Pel(rng.uniform(-90, 90));
    }
    // An all-zero residual for the reuse runs: if it were transformed, the levels would come out
    // zero and differ from the expected ones.
    const std::vector<Pel> zeros(residual.size(), 0);
    Coeffs primary(residual.size(), -1), levels(residual.size()), expected(residual.size()), fine(residual.size());
    TCoeff absSum = 0;
    TCoeff expectedSum = 0;
    TComTrQuant::PrimaryTransformReuse capture;
    capture.sink = primary.data();
    TrQuantTuParams first = nsstTu(c.side, c.side, 30, 0);
    first.transformIndex = c.transformIndex;
    first.transformSkip = c.transformSkip;
    // The reuse object is attached around a single call and detached right after. Left attached,
    // it would also affect the reference runs, and the quantiser would keep a pointer to a local
    // object.
    trQuant.setPrimaryTransformReuse(&capture);
    trQuant.forwardTransformAndQuantise(first, residual.data(), c.side, levels.data(), fine.data(), absSum, qp);
    trQuant.setPrimaryTransformReuse(nullptr);
    // Fatal on failure, because the runs below use the captured coefficients as their source.
    ASSERT_TRUE(capture.reached);
    for (int index = 0; index < 4; index++)
    {
      // Copying the unit keeps the transform index and skip flag of the capture. In the
      // transform-skip case the secondary transform does not apply, so the four indices should
      // give the same levels.
      TrQuantTuParams tu = first;
      tu.secondaryTransformIdx = index;
      trQuant.forwardTransformAndQuantise(tu, residual.data(), c.side, expected.data(), fine.data(), expectedSum, qp);
      // A new object for each index, so that reached reports on this run and not on an earlier
      // one.
      TComTrQuant::PrimaryTransformReuse reuse;
      reuse.source = primary.data();
      trQuant.setPrimaryTransformReuse(&reuse);
      // The residual is not read again: the levels come from the captured transform.
      trQuant.forwardTransformAndQuantise(tu, zeros.data(), c.side, levels.data(), fine.data(), absSum, qp);
      trQuant.setPrimaryTransformReuse(nullptr);
      EXPECT_TRUE(reuse.reached);
      EXPECT_EQ(levels, expected) << "secondary index " << index;
      EXPECT_EQ(absSum, expectedSum);
      // Rules out an empty comparison: with all-zero expected levels, a run that wrongly
      // transformed the zero residual would match too.
      EXPECT_GT(absSum, 0);
    }
  }
  TrQuantTuParams lossless = nsstTu(4, 4, 30, 1);
  lossless.transquantBypass = true;
  const std::vector<Pel> residual(16, 7);
  // The sink is prefilled with -1 so that a write of other values shows up in the final
  // comparison, in addition to the reached flag.
  Coeffs sink(16, -1), levels(16), fine(16);
  TCoeff absSum = 0;
  TComTrQuant::PrimaryTransformReuse capture;
  capture.sink = sink.data();
  trQuant.setPrimaryTransformReuse(&capture);
  trQuant.forwardTransformAndQuantise(lossless, residual.data(), 4, levels.data(), fine.data(), absSum, qp);
  trQuant.setPrimaryTransformReuse(nullptr);
  EXPECT_FALSE(capture.reached);
  EXPECT_EQ(sink, Coeffs(16, -1));
}
}  // namespace
