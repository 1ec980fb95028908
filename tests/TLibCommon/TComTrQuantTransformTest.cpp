// Two-dimensional transforms: both paths against a separable matrix-product reference at
// every block shape (pass shifts per size, bit depth and dynamic range, kernel choice,
// zero-out), round trips, and the worked examples.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComTrQuant.h"
#include "common/KernelHarness.h"

namespace
{
using vextest::KernelRng;
using Block = std::vector<TCoeff>;

// All 49 pairs of these sides are run at 8 bits. Side 2 is special because it has no DST-VII, and
// 64 and 128 because their frequencies from 32 upwards are dropped.
const int kSides[] = { 2, 4, 8, 16, 32, 64, 128 };

// Returns the smallest l with 2^l >= n, which is the exact logarithm for the power-of-two sides
// used here (64 gives 6).
int log2Of(int n)
{
  int l = 0;
  while ((1 << l) < n)
  {
    l++;
  }
  return l;
}

// The matrix a pass uses and its matrix shift.
struct PassMatrix
{
  // Row-major with side entries per row: the row is the frequency and the column the sample
  // position. The forward reference sums along a row, the inverse down a column of the same table.
  const int16_t* T;
  int shift;
};

// dst7 matters only for side 4, so the caller must already have checked that both sides are 4.
// Sides 2, 64 and 128 take the store's DCT-II with shift 8, so one block can mix shifts: 16x64
// uses 6 horizontally and 8 vertically.
PassMatrix defaultPathMatrix(int side, bool dst7)
{
  switch (side)
  {
  case 4: return { dst7 ? &g_dst7Matrix4[0][0] : &g_dct2Matrix4[0][0], 6 };
  case 8: return { &g_dct2Matrix8[0][0], 6 };
  case 16: return { &g_dct2Matrix16[0][0], 6 };
  case 32: return { &g_dct2Matrix32[0][0], 6 };
  default: return { getTransformMatrix(TRANSFORM_DCT2, side), 8 };
  }
}

PassMatrix emtMatrix(int side, bool dct2) { return { getTransformMatrix(dct2 ? TRANSFORM_DCT2 : TRANSFORM_DST7, side), 8 }; }

// Adds half a unit and shifts right arithmetically, so ties go towards plus infinity: with shift
// 1, 3 becomes 2 and -3 becomes -1. A shift of zero or less returns the value unchanged.
int64_t roundShift(int64_t v, int shift) { return shift > 0 ? (v + (int64_t(1) << (shift - 1))) >> shift : v; }
int64_t clip(int64_t v, int64_t lo, int64_t hi) { return std::min(hi, std::max(lo, v)); }

// Forward: rows with the horizontal matrix (shift log2 W + B + M_W - D), then columns with
// the vertical one (shift log2 H + M_H); only frequencies below 32 survive.
Block referenceForward(const Block& b, int W, int H, int B, int D, PassMatrix hor, PassMatrix ver)
{
  // For width 4, 8 bits, D 15 and matrix shift 6 this is 2 + 8 + 6 - 15 = 1, the smallest first
  // shift that the tests reach.
  const int s1 = log2Of(W) + B + hor.shift - D;
  const int s2 = log2Of(H) + ver.shift;
  std::vector<int64_t> tmp(size_t(W) * H);
  for (int y = 0; y < H; y++)
  {
    for (int u = 0; u < W; u++)
    {
      int64_t sum = 0;
      for (int x = 0; x < W; x++)
      {
        sum += int64_t(hor.T[u * W + x]) * b[y * W + x];
      }
      // Horizontal frequencies from 32 upwards are cleared between the passes, so the column pass
      // yields zero there without a check of its own.
      tmp[y * W + u] = u < 32 ? roundShift(sum, s1) : 0;
    }
  }
  Block c(size_t(W) * H);
  for (int v = 0; v < H; v++)
  {
    for (int u = 0; u < W; u++)
    {
      int64_t sum = 0;
      // The sum runs over all H rows, also for H above 32: the limit applies to the output
      // frequency v, not to the input rows.
      for (int y = 0; y < H; y++)
      {
        sum += int64_t(ver.T[v * H + y]) * tmp[y * W + u];
      }
      c[v * W + u] = v < 32 ? TCoeff(roundShift(sum, s2)) : 0;
    }
  }
  return c;
}

// Inverse: columns (shift M_H + 1, clipped to the dynamic range), then rows (shift
// M_W + D - 1 - B, clipped to [secondMin, secondMax]).
Block referenceInverse(const Block& c, int W, int H, int B, int D, PassMatrix hor, PassMatrix ver, int64_t secondMin,
                       int64_t secondMax)
{
  const int s1 = ver.shift + 1;
  // With 8 bits and D 15 this is 12 for matrix shift 6 and 14 for matrix shift 8.
  const int s2 = hor.shift + D - 1 - B;
  const int64_t lo = -(int64_t(1) << D), hi = (int64_t(1) << D) - 1;
  std::vector<int64_t> tmp(size_t(W) * H);
  for (int y = 0; y < H; y++)
  {
    for (int u = 0; u < W; u++)
    {
      int64_t sum = 0;
      for (int v = 0; v < H; v++)
      {
        sum += int64_t(ver.T[v * H + y]) * c[v * W + u];
      }
      // The clip sits between the passes and is not linear, so swapping rows and columns could
      // change the result once a value saturates. For D 15 the limits are -32768 and 32767.
      tmp[y * W + u] = clip(roundShift(sum, s1), lo, hi);
    }
  }
  Block b(size_t(W) * H);
  for (int y = 0; y < H; y++)
  {
    for (int x = 0; x < W; x++)
    {
      int64_t sum = 0;
      for (int u = 0; u < W; u++)
      {
        sum += int64_t(hor.T[u * W + x]) * tmp[y * W + u];
      }
      b[y * W + x] = TCoeff(clip(roundShift(sum, s2), secondMin, secondMax));
    }
  }
  return b;
}

// Values lie within plus or minus (2^B - 1), the range of a difference of two B-bit samples, 255
// at 8 bits. The extremes are drawn on purpose now and then to load the intermediate values.
Block randomResidual(KernelRng& rng, int W, int H, int B)
{
  Block b(size_t(W) * H);
  const int maxValue = (1 << B) - 1;
  for (TCoeff& v : b)
  {
    v = rng.oneIn(8) ? (rng.oneIn(2) ? -maxValue : maxValue) : rng.uniform(-maxValue, maxValue);
  }
  return b;
}

// Coefficients within the dynamic range, zero outside the top-left 32 x 32 and in the
// given margins.
Block randomCoefficients(KernelRng& rng, int W, int H, int zeroCols, int zeroRows, int magnitude)
{
  Block c(size_t(W) * H, 0);
  // The margin and the limit of 32 do not add up: height 64 with zeroRows 10 still fills 32 rows,
  // while zeroRows 40 fills 24.
  for (int v = 0; v < std::min(32, H - zeroRows); v++)
  {
    for (int u = 0; u < std::min(32, W - zeroCols); u++)
    {
      c[v * W + u] = rng.uniform(-magnitude, magnitude);
    }
  }
  return c;
}

class Transform2D : public ::testing::Test
{
protected:
  // GoogleTest runs this once before the first test of the suite, so the tables are set up before
  // a test reads a matrix.
  static void SetUpTestSuite() { initGlobalTables(); }
  KernelRng rng;
};

struct DepthCase
{
  int bitDepth;
  int D;
  // When false, only five shapes run: 4x4, 8x4, 2x8, 64x16 and 32x128.
  bool allShapes;
};

TEST_F(Transform2D, BothPathsEqualTheSeparableReference)
{
  // D 18 is the one case where the final clips differ: the default path is still held to 16 bits,
  // the multiple-transform path to the 18-bit range.
  const DepthCase depths[] = { { 8, 15, true }, { 10, 15, false }, { 12, 15, false }, { 12, 18, false } };
  for (const DepthCase& dc : depths)
  {
    for (int W : kSides)
    {
      for (int H : kSides)
      {
        if (!dc.allShapes && !((W == 4 && H == 4) || (W == 8 && H == 4) || (W == 2 && H == 8) ||
                               (W == 64 && H == 16) || (W == 32 && H == 128)))
        {
          continue;
        }
        SCOPED_TRACE(::testing::Message() << W << "x" << H << " B " << dc.bitDepth << " D " << dc.D);
        const Block residual = randomResidual(rng, W, H, dc.bitDepth);
        // The margins are passed to the inverse as a promise that these last columns and rows are
        // zero. At most W - 1 columns are promised, so at least one can hold coefficients.
        const int zeroCols = rng.oneIn(2) ? 0 : rng.uniform(0, W - 1);
        const int zeroRows = rng.oneIn(2) ? 0 : rng.uniform(0, H - 1);
        const Block coeff = randomCoefficients(rng, W, H, zeroCols, zeroRows, 1 << 12);
        Block out(size_t(W) * H, 777);
        for (bool dst7 : { false, true })
        {
          SCOPED_TRACE(dst7 ? "default path, DST allowed" : "default path");
          // The reference picks the DST only for 4x4, while the transform gets the bare flag. With
          // the flag set, every other shape must therefore still match the DCT-II.
          const bool useDst = dst7 && W == 4 && H == 4;
          const PassMatrix hor = defaultPathMatrix(W, useDst), ver = defaultPathMatrix(H, useDst);
          TComTrQuant::forwardTransform2D(dc.bitDepth, residual.data(), out.data(), W, H, dst7, dc.D);
          EXPECT_EQ(out, referenceForward(residual, W, H, dc.bitDepth, dc.D, hor, ver));
          TComTrQuant::inverseTransform2D(dc.bitDepth, coeff.data(), out.data(), W, H, zeroCols, zeroRows, dst7, dc.D);
          EXPECT_EQ(out, referenceInverse(coeff, W, H, dc.bitDepth, dc.D, hor, ver, -32768, 32767));
        }
        // Bit 0 selects DCT-II horizontally and bit 1 vertically; a clear bit means DST-VII. Index
        // 7 expects the same as 3, so bit 2 must have no effect.
        for (int t : { 0, 1, 2, 3, 7 })
        {
          const bool horDct2 = (t & 1) != 0, verDct2 = (t & 2) != 0;
          if ((!horDct2 && W < 4) || (!verDct2 && H < 4))
          {
            continue;  // DST-VII exists from 4 points
          }
          SCOPED_TRACE(::testing::Message() << "multiple-transform path, index " << t);
          const PassMatrix hor = emtMatrix(W, horDct2), ver = emtMatrix(H, verDct2);
          TComTrQuant::forwardEmtTransform2D(dc.bitDepth, residual.data(), out.data(), W, H, dc.D, t);
          EXPECT_EQ(out, referenceForward(residual, W, H, dc.bitDepth, dc.D, hor, ver));
          TComTrQuant::inverseEmtTransform2D(dc.bitDepth, coeff.data(), out.data(), W, H, zeroCols, zeroRows, dc.D,
                                             t);
          EXPECT_EQ(out, referenceInverse(coeff, W, H, dc.bitDepth, dc.D, hor, ver, -(int64_t(1) << dc.D),
                                          (int64_t(1) << dc.D) - 1));
        }
        // EXPECT failures do not stop a test, so this ends it after the first failing shape
        // instead of printing whole blocks for all the others.
        if (HasFailure())
        {
          return;
        }
      }
    }
  }
}

// Forward then inverse restores a residual up to the rounding of the two passes. The
// residual is a low-frequency basis function of the transform, so that the zero-out of
// sides above 32 removes nothing.
TEST_F(Transform2D, ForwardThenInverseRestoresTheResidual)
{
  const double kPi = 3.14159265358979323846;
  for (int bitDepth : { 8, 10 })
  {
    for (int W : kSides)
    {
      for (int H : kSides)
      {
        SCOPED_TRACE(::testing::Message() << W << "x" << H << " B " << bitDepth);
        const double amplitude = (1 << bitDepth) / 3.0;
        // Frequencies stay at 7 or below, and below the side itself, so side 2 draws only 0 or 1.
        const int fu = rng.uniform(0, std::min(W, 8) - 1), fv = rng.uniform(0, std::min(H, 8) - 1);
        for (int path = 0; path < 3; path++)
        {
          if (path == 2 && (W < 4 || H < 4))
          {
            continue;
          }
          SCOPED_TRACE(path == 0 ? "default DCT-II" : (path == 1 ? "multiple-transform DCT-II" : "DST-VII"));
          Block residual(size_t(W) * H);
          for (int y = 0; y < H; y++)
          {
            for (int x = 0; x < W; x++)
            {
              // These are the DST-VII and DCT-II basis functions sampled at integer positions. The
              // matching path gathers nearly all the energy in the one coefficient (fu, fv).
              const double bx = path == 2 ? std::sin(kPi * (x + 1) * (fu + 0.5) / (W + 0.5))
                                          : std::cos(kPi * (2 * x + 1) * fu / (2 * W));
              const double by = path == 2 ? std::sin(kPi * (y + 1) * (fv + 0.5) / (H + 0.5))
                                          : std::cos(kPi * (2 * y + 1) * fv / (2 * H));
              residual[y * W + x] = TCoeff(std::lround(amplitude * bx * by));
            }
          }
          Block coeff(size_t(W) * H), back(size_t(W) * H);
          if (path == 0)
          {
            TComTrQuant::forwardTransform2D(bitDepth, residual.data(), coeff.data(), W, H, false, 15);
            TComTrQuant::inverseTransform2D(bitDepth, coeff.data(), back.data(), W, H, 0, 0, false, 15);
          }
          else
          {
            // Index 3 is DCT-II in both directions, index 0 is DST-VII in both, matching the basis
            // chosen above.
            const int t = path == 1 ? 3 : 0;
            TComTrQuant::forwardEmtTransform2D(bitDepth, residual.data(), coeff.data(), W, H, 15, t);
            TComTrQuant::inverseEmtTransform2D(bitDepth, coeff.data(), back.data(), W, H, 0, 0, 15, t);
          }
          int maxError = 0;
          for (size_t i = 0; i < residual.size(); i++)
          {
            maxError = std::max(maxError, std::abs(back[i] - residual[i]));
          }
          // At 8 bits both matrix sets round trip within 1. At 10 bits the intermediate keeps
          // 2 bits less headroom: the compact 16- and 32-point matrices, being not exactly
          // orthogonal, stay within 8 (about 2 % of the amplitude), the basis store within 4.
          EXPECT_LE(maxError, bitDepth == 8 ? 1 : (path == 0 ? 8 : 4));
        }
      }
    }
  }
}

// Default path, with first-row entries of 64: a row sums to 256, and shift 1 gives 128; the column
// sums to 32768, and shift 8 gives 128. Back again, 128 * 64 shifted by 7 is 64, and 64 * 64
// shifted by 12 is 1. The multiple-transform path has larger entries and larger shifts, which
// cancel to the same 128.
TEST_F(Transform2D, WorkedExampleOfA4x4BlockOfOnes)
{
  const Block ones(16, 1);
  Block coeff(16), back(16);
  Block expected(16, 0);
  expected[0] = 128;
  TComTrQuant::forwardTransform2D(8, ones.data(), coeff.data(), 4, 4, false, 15);
  EXPECT_EQ(coeff, expected);
  TComTrQuant::inverseTransform2D(8, coeff.data(), back.data(), 4, 4, 0, 0, false, 15);
  EXPECT_EQ(back, ones);
  TComTrQuant::forwardEmtTransform2D(8, ones.data(), coeff.data(), 4, 4, 15, 3);
  EXPECT_EQ(coeff, expected);
  TComTrQuant::inverseEmtTransform2D(8, coeff.data(), back.data(), 4, 4, 0, 0, 15, 3);
  EXPECT_EQ(back, ones);
}

TEST_F(Transform2D, DstOnlyFor4x4AndZeroOutAbove32)
{
  const Block r4x8 = randomResidual(rng, 4, 8, 8);
  Block a(32), b(32);
  TComTrQuant::forwardTransform2D(8, r4x8.data(), a.data(), 4, 8, true, 15);
  TComTrQuant::forwardTransform2D(8, r4x8.data(), b.data(), 4, 8, false, 15);
  EXPECT_EQ(a, b) << "a 4x8 block never uses the DST";
  const Block r4x4 = randomResidual(rng, 4, 4, 8);
  // A 4x4 block has only 16 coefficients, so the rest of a and b keeps the 4x8 results, which were
  // just expected to be equal. The difference must come from the 4x4 block.
  TComTrQuant::forwardTransform2D(8, r4x4.data(), a.data(), 4, 4, true, 15);
  TComTrQuant::forwardTransform2D(8, r4x4.data(), b.data(), 4, 4, false, 15);
  EXPECT_NE(a, b) << "a 4x4 block with the DST allowed uses it";

  struct Shape
  {
    int W, H;
  };
  // 128x32 loses only columns and 16x64 only rows, so each direction is also checked alone.
  for (const Shape s : { Shape{ 64, 64 }, Shape{ 128, 32 }, Shape{ 16, 64 }, Shape{ 128, 128 } })
  {
    SCOPED_TRACE(::testing::Message() << s.W << "x" << s.H);
    const Block r = randomResidual(rng, s.W, s.H, 10);
    Block c(r.size());
    for (bool emt : { false, true })
    {
      if (emt)
      {
        TComTrQuant::forwardEmtTransform2D(10, r.data(), c.data(), s.W, s.H, 15, 0);
      }
      else
      {
        TComTrQuant::forwardTransform2D(10, r.data(), c.data(), s.W, s.H, false, 15);
      }
      for (int v = 0; v < s.H; v++)
      {
        for (int u = 0; u < s.W; u++)
        {
          if (u >= 32 || v >= 32)
          {
            // ASSERT leaves the test at the first nonzero coefficient, which avoids thousands of
            // messages for one 128x128 block.
            ASSERT_EQ(c[v * s.W + u], 0) << "u " << u << " v " << v << (emt ? " multiple transform" : " default");
          }
        }
      }
    }
  }
  // Every row of a 16x64 block reaches the coefficients, though only 32 frequencies remain.
  Block r(16 * 64, 0), c(16 * 64);
  // The single sample sits in the last row, so a transform that skipped rows from 32 on would give
  // c[0] = 0. With first-row entries of 64 and 256, 100 * 64 shifted by 3 is 800, and 800 * 256
  // shifted by 14 rounds to 13.
  r[63 * 16 + 5] = 100;
  TComTrQuant::forwardTransform2D(8, r.data(), c.data(), 16, 64, false, 15);
  EXPECT_NE(c[0], 0);
}

TEST_F(Transform2D, ZeroInputGivesZeroAndWideMultipleTransformReadsOnly32Columns)
{
  const Block zeros(64 * 8, 0);
  Block out(64 * 8, 5);
  TComTrQuant::inverseTransform2D(8, zeros.data(), out.data(), 64, 8, 0, 0, false, 15);
  EXPECT_EQ(out, zeros);
  // The refill is needed because the first call left zeros, which would hide a second call that
  // writes nothing.
  std::fill(out.begin(), out.end(), 5);
  TComTrQuant::inverseEmtTransform2D(8, zeros.data(), out.data(), 64, 8, 0, 0, 15, 2);
  EXPECT_EQ(out, zeros);

  Block coeff = randomCoefficients(rng, 64, 8, 0, 0, 500);
  Block withJunk = coeff;
  for (int v = 0; v < 8; v++)
  {
    for (int u = 32; u < 64; u++)
    {
      // Both calls below pass zeroCols 0, so the caller gives no hint about columns 32 to 63.
      // Equal outputs show that the transform ignores them by itself.
      withJunk[v * 64 + u] = 999;
    }
  }
  Block a(64 * 8), b(64 * 8);
  TComTrQuant::inverseEmtTransform2D(8, coeff.data(), a.data(), 64, 8, 0, 0, 15, 3);
  TComTrQuant::inverseEmtTransform2D(8, withJunk.data(), b.data(), 64, 8, 0, 0, 15, 3);
  EXPECT_EQ(a, b);
}
}  // namespace
