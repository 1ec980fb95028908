// KLT basis derivation and the forward and inverse KLT. Eigenvector signs and the order
// inside repeated eigenvalues are the solver's, so the training sets are rank-1 or
// diagonal and the basis values are compared by magnitude.

#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComTrQuant.h"

namespace
{
using Coeffs = std::vector<TCoeff>;

class KltBasis : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { initGlobalTables(); }
  void SetUp() override { trQuant.configure(MAX_TRANSFORM_SIZE, 3); }

  // numSamples training samples of an N x N block, sample k given by value(k, position).
  template <typename Value> void setSamples(int N, int numSamples, Value&& value)
  {
    for (int k = 0; k < numSamples; k++)
    {
      for (int i = 0; i < N * N; i++)
      {
        trQuant.getKltTrainingSamples(k)[i] = int16_t(value(k, i));
      }
    }
  }

  int basisAt(int N, int row, int position) const { return trQuant.getKltIntegerBasis(N)[row * N * N + position]; }

  // Row `row` is +-(N * 1024) at `position` and zero elsewhere.
  ::testing::AssertionResult isUnitRow(int N, int row, int position, int magnitude) const
  {
    for (int i = 0; i < N * N; i++)
    {
      const int expected = i == position ? magnitude : 0;
      if (std::abs(basisAt(N, row, i)) != expected)
      {
        return ::testing::AssertionFailure() << "row " << row << " position " << i << " is " << basisAt(N, row, i)
                                             << ", magnitude " << expected << " expected";
      }
    }
    return ::testing::AssertionSuccess();
  }

  // Row 0 is +-(N * 1024) s / |s| within one unit of rounding, with one sign throughout.
  void expectNormalisedSample(int N, const std::vector<int>& s) const
  {
    double norm = 0;
    for (int v : s)
    {
      norm += double(v) * v;
    }
    norm = std::sqrt(norm);
    int sign = 0;
    for (int i = 0; i < N * N; i++)
    {
      const double expected = N * 1024 * s[i] / norm;
      if (sign == 0 && std::abs(expected) > 100)
      {
        sign = (basisAt(N, 0, i) > 0) == (expected > 0) ? 1 : -1;
      }
    }
    ASSERT_NE(sign, 0);
    for (int i = 0; i < N * N; i++)
    {
      EXPECT_NEAR(basisAt(N, 0, i), sign * N * 1024 * s[i] / norm, 1.0) << "position " << i;
    }
  }

  TComTrQuant trQuant;
};

// Eight copies of one sample: the covariance (N = 4) and the Gram matrix (N = 16) both have
// the normalised sample as their first basis vector; the Gram method keeps no other vector.
TEST_F(KltBasis, RankOneTrainingSetsGiveTheNormalisedSample)
{
  for (int N : { 4, 16 })
  {
    SCOPED_TRACE(::testing::Message() << "block " << N);
    std::vector<int> s(N * N);
    for (int i = 0; i < N * N; i++)
    {
      s[i] = (i * 37) % 61 - 30;
    }
    setSamples(N, 8, [&](int, int i) { return s[i]; });
    ASSERT_TRUE(trQuant.deriveKltBasis(N, 8));
    expectNormalisedSample(N, s);
    if (N == 16)
    {
      for (int r = 1; r < N * N; r++)
      {
        ASSERT_TRUE(isUnitRow(N, r, -1, 0));
      }
    }
  }
}

// Training sets whose energy lies in distinct single positions: every basis vector is a
// unit vector, sorted by decreasing energy. For N = 16 and 32 only the trained positions
// (at most 32) get a vector, through the Gram matrix mapped back into sample space.
TEST_F(KltBasis, DiagonalTrainingSetsGiveUnitVectorsByDecreasingEnergy)
{
  struct Case
  {
    int N, numSamples, positionStep, vectors;
  };
  const Case cases[] = { { 4, 16, 1, 16 }, { 8, 64, 1, 64 }, { 16, 20, 3, 20 }, { 32, 40, 7, 32 } };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "block " << c.N);
    // Sample k holds k + 1 at position k * step.
    setSamples(c.N, c.numSamples, [&](int k, int i) { return i == k * c.positionStep ? k + 1 : 0; });
    ASSERT_TRUE(trQuant.deriveKltBasis(c.N, c.numSamples));
    for (int r = 0; r < c.vectors; r++)
    {
      ASSERT_TRUE(isUnitRow(c.N, r, (c.numSamples - 1 - r) * c.positionStep, std::min(c.N * 1024, 32767)));
    }
    for (int r = c.vectors; c.N > 8 && r < c.N * c.N; r++)
    {
      ASSERT_TRUE(isUnitRow(c.N, r, -1, 0));
    }
  }
}

// All-zero samples: every Gram eigenvalue is below the floor, no vector is kept and every
// coefficient is zero.
TEST_F(KltBasis, ZeroTrainingSamplesGiveAZeroBasis)
{
  for (int N : { 16, 32 })
  {
    SCOPED_TRACE(::testing::Message() << "block " << N);
    setSamples(N, 8, [](int k, int i) { return (k * 7 + i) % 5; });
    ASSERT_TRUE(trQuant.deriveKltBasis(N, 8));
    setSamples(N, 8, [](int, int) { return 0; });
    ASSERT_TRUE(trQuant.deriveKltBasis(N, 8));
    for (int r = 0; r < N * N; r++)
    {
      ASSERT_TRUE(isUnitRow(N, r, -1, 0));
    }
    Coeffs residual(N * N, 200), coeff(N * N, 1);
    TComTrQuant::forwardKlt(8, residual.data(), coeff.data(), N);
    EXPECT_EQ(coeff, Coeffs(N * N, 0));
  }
}

// A 32 x 32 vector concentrated in one sample is 1.0 * 32768, which int16 cannot hold.
TEST_F(KltBasis, TheIntegerBasisSaturatesAtTheInt16Range)
{
  setSamples(32, 8, [](int, int i) { return i == 77 ? -5 : 0; });
  ASSERT_TRUE(trQuant.deriveKltBasis(32, 8));
  EXPECT_TRUE(isUnitRow(32, 0, 77, 32767));
}

TEST(KltSort, MagnitudesDescendAndEqualMagnitudesKeepTheirOrder)
{
  double values[] = { 1.0, -3.0, 3.0, 2.0, -0.5, 3.0 };
  int order[6];
  TComTrQuant::sortEigenvalues(order, values, 6);
  const int expectedOrder[] = { 1, 2, 5, 3, 0, 4 };
  const double expectedValues[] = { 3.0, 3.0, 3.0, 2.0, 1.0, 0.5 };
  for (int i = 0; i < 6; i++)
  {
    EXPECT_EQ(order[i], expectedOrder[i]);
    EXPECT_EQ(values[i], expectedValues[i]);
  }
}

// With a unit-vector basis of a 4 x 4 block the forward shift is 7 at 8 bits and 9 at 10
// bits, the inverse shift 17 and 15, and a residual comes back exactly.
TEST_F(KltBasis, ShiftsAtEightAndTenBits)
{
  setSamples(4, 16, [](int k, int i) { return i == k ? k + 1 : 0; });
  ASSERT_TRUE(trQuant.deriveKltBasis(4, 16));
  struct Case
  {
    int bitDepth, coeffMagnitude;
  };
  for (const Case& c : { Case{ 8, 160 }, Case{ 10, 40 } })
  {
    SCOPED_TRACE(::testing::Message() << c.bitDepth << " bits");
    const Coeffs residual(16, 5);
    Coeffs coeff(16), back(16);
    TComTrQuant::forwardKlt(c.bitDepth, residual.data(), coeff.data(), 4);
    for (TCoeff v : coeff)
    {
      EXPECT_EQ(std::abs(v), c.coeffMagnitude);  // (4096 * 5 + 2^(s - 1)) >> s, either sign
    }
    TComTrQuant::inverseKlt(c.bitDepth, coeff.data(), back.data(), 4);
    EXPECT_EQ(back, residual);
  }
}

// A basis lives in the object that derived it; once the object drops its KLT buffers the
// transforms no longer see it.
TEST_F(KltBasis, ReleasingTheBuffersWithdrawsTheBasis)
{
  setSamples(8, 8, [](int k, int i) { return (k + i) % 3; });
  ASSERT_TRUE(trQuant.deriveKltBasis(8, 8));
  EXPECT_EQ(g_kltBasisTable[kltSizeIndex(8)], trQuant.getKltIntegerBasis(8));
  trQuant.configure(MAX_TRANSFORM_SIZE, 0);
  EXPECT_EQ(g_kltBasisTable[kltSizeIndex(8)], nullptr);
}

// The TU paths with the KLT: KLT coefficient k is quantised at scan position k; the caller
// gathers the levels back into KLT order for the inverse path. Chroma ignores the flag.
TEST_F(KltBasis, TransformUnitPathsPlaceKltCoefficientsInScanOrder)
{
  // Row r of the basis is the unit vector at position 15 - r.
  setSamples(4, 16, [](int k, int i) { return i == k ? k + 1 : 0; });
  ASSERT_TRUE(trQuant.deriveKltBasis(4, 16));
  const int kDynamicRange[MAX_NUM_CHANNEL_TYPE] = { 15, 15 };
  const int kBitDepths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
  trQuant.fillFlatQuantTables(kDynamicRange, kBitDepths);
  TrQuantTuParams tu;
  tu.width = tu.height = 4;
  tu.isIntra = false;
  tu.isISlice = false;
  tu.scan = ScanOrderTables[SCAN_GROUPED_4x4][SCAN_DIAG][2][2];
  const QuantParams qp(22, CHANNEL_TYPE_LUMA, 0, 0, CHROMA_420);

  std::vector<Pel> residual(16, 0);
  residual[14] = 100;  // only KLT coefficient 1 is non-zero
  Coeffs levels(16), fine(16);
  TCoeff absSum = 0;
  trQuant.forwardTransformAndQuantise(tu, residual.data(), 4, levels.data(), fine.data(), absSum, qp, true);
  ASSERT_GT(absSum, 0);
  for (int pos = 0; pos < 16; pos++)
  {
    EXPECT_EQ(levels[pos] != 0, pos == int(tu.scan[1])) << "raster position " << pos;
  }

  reorderRasterToScan(levels.data(), tu.scan, 4, 4);
  std::vector<Pel> rebuilt(16, -1);
  trQuant.dequantiseAndInverseTransform(tu, rebuilt.data(), 4, levels.data(), qp, true);
  for (int pos = 0; pos < 16; pos++)
  {
    if (pos == 14)
    {
      EXPECT_NEAR(rebuilt[pos], 100, 8);
    }
    else
    {
      EXPECT_EQ(rebuilt[pos], 0) << "raster position " << pos;
    }
  }

  TrQuantTuParams chroma = tu;
  chroma.compID = COMPONENT_Cb;
  const QuantParams chromaQp(22, CHANNEL_TYPE_CHROMA, 0, 0, CHROMA_420);
  Coeffs withFlag(16), without(16);
  trQuant.forwardTransformAndQuantise(chroma, residual.data(), 4, withFlag.data(), fine.data(), absSum, chromaQp, true);
  trQuant.forwardTransformAndQuantise(chroma, residual.data(), 4, without.data(), fine.data(), absSum, chromaQp);
  EXPECT_EQ(withFlag, without);
}
}  // namespace
