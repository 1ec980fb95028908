// The ALF encoder's numerics and bit estimates: quantisation and the integer search,
// the solver on empty classes, the Golomb lengths and order estimates against the
// writer's real coding, the SSD measure, and the class merging's tie rules.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TLibEncoder/AlfEncoderScene.h"
#include "common/TestSupport.h"

namespace
{
using vextest::AlfEncoderScene;

// A diagonal system whose solution is the given coefficients.
struct DiagonalSystem
{
  std::vector<std::vector<double>> storage;
  // Points into storage, so a copied system would still refer to the rows of the one it was copied
  // from.
  std::vector<double*> rows;
  std::vector<double> vector;

  explicit DiagonalSystem(const std::vector<double>& solution)
    : storage(solution.size(), std::vector<double>(ALF_NUM_POSITIONS, 0.0)), rows(solution.size()),
      vector(solution.size())
  {
    for (size_t i = 0; i < solution.size(); i++)
    {
      rows[i] = storage[i].data();
      // The solver adds 1e-4 to the diagonal, as the empty-class test shows. Against 1e6 that
      // shifts the solution by about one part in 10^10, too little to change a coefficient after
      // rounding.
      storage[i][i] = 1e6;
      vector[i] = 1e6 * solution[i];
    }
  }
  double** matrix() { return rows.data(); }
};

TEST(AlfEncoderNumerics, QuantisationRoundsHalvesAwayFromZero)
{
  // Coefficients are scaled by 512: 0.1 becomes 51.2 and rounds to 51, while the two values of
  // exactly half a step go to 1 and -1.
  const double in[5] = { 0.1, 0.5 / 512, -0.5 / 512, 0.0, -1.0 };
  int out[5];
  TEncAdaptiveLoopFilter::xQuantizeCoeffs(out, in, 5);
  EXPECT_EQ(out[0], 51);
  EXPECT_EQ(out[1], 1);
  EXPECT_EQ(out[2], -1);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[4], -512);
}

TEST(AlfEncoderNumerics, IntegerSearchReachesTheTargetAndClips)
{
  struct Case
  {
    const char* name;
    int bitDepth;
    // The six pair coefficients count twice and the centre once towards the target of 512. In the
    // first case 2 * (10 - 4 + 3 + 7) + 480 = 512, in the second 2 * 10 + 493 = 513, so the centre
    // drops by one.
    std::vector<int> quantised;  // 5x5 shape, centre last (the solution x 512)
    // Clipping follows the search and the sum is not restored: 2 * 2047 - 2048 = 2046 in the 8-bit
    // case. An empty vector means that only the limits are checked.
    std::vector<int> expected;
  };
  const Case cases[] = {
    { "sum already 512: no step", 8, { 10, -4, 3, 0, 0, 7, 480 }, { 10, -4, 3, 0, 0, 7, 480 } },
    { "one above: closed through the centre", 8, { 10, 0, 0, 0, 0, 0, 493 }, { 10, 0, 0, 0, 0, 0, 492 } },
    { "8-bit 2100 clips to 2047", 8, { 2100, 0, 0, 0, 0, 0, 512 - 4200 }, { 2047, 0, 0, 0, 0, 0, -2048 } },
    { "10-bit 2100 stays", 10, { 2100, 0, 0, 0, 0, 0, 512 - 4200 }, { 2100, 0, 0, 0, 0, 0, -3688 } },
    { "10-bit 20000 clips to 16383", 10, { 20000, 0, 0, 0, 0, 0, 512 - 40000 }, { 16383, 0, 0, 0, 0, 0, -16384 } },
    // A near-singular system's huge solution: the walk ends, and every value is clipped.
    { "a huge solution ends clipped", 8, { 1 << 30, 0, 0, 0, 0, 0, 0 }, {} },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    // The bit depth sets the clipping range: -2048 to 2047 at 8 bits, -16384 to 16383 at 10 bits.
    AlfEncoderScene scene(16, 16, 16, CHROMA_420, I_SLICE, c.bitDepth);
    std::vector<double> solution;
    for (int q : c.quantised)
    {
      // Dividing by 512 is exact in a double, so quantising the solution gives back the listed
      // integers as the start of the search.
      solution.push_back(q / 512.0);
    }
    DiagonalSystem system(solution);
    double coeff[7];
    int result[7];
    scene.alf.xSearchQuantizedCoeffs(coeff, result, system.matrix(), system.vector.data(), 7,
                                     TEncAdaptiveLoopFilter::coeffWeights(2), true);
    if (c.expected.empty())
    {
      EXPECT_EQ(result[0], 2047);
      for (int q : result)
      {
        EXPECT_TRUE(q >= -2048 && q <= 2047) << q;
      }
      continue;
    }
    EXPECT_EQ(std::vector<int>(result, result + 7), c.expected);
  }
}

TEST(AlfEncoderNumerics, OddDifferencesCloseOnTheTargetAndEmptyClassesSolveToZero)
{
  AlfEncoderScene scene(16, 16, 16, CHROMA_420, I_SLICE);
  // Three above the target: pairs (weight 2) and the centre may step; the sum ends on 512.
  DiagonalSystem system({ 3.0 / 512, 1.0 / 512, 0, 0, 0, 0, 507.0 / 512 });
  double coeff[7];
  int result[7];
  scene.alf.xSearchQuantizedCoeffs(coeff, result, system.matrix(), system.vector.data(), 7,
                                   TEncAdaptiveLoopFilter::coeffWeights(2), true);
  // The start is 2 * (3 + 1) + 507 = 515. Several combinations of steps can remove the excess of
  // 3, so the test checks the weighted sum and not single coefficients.
  int sum = result[6];
  for (int k = 0; k < 6; k++)
  {
    sum += 2 * result[k];
  }
  EXPECT_EQ(sum, 512);

  // A class without samples: zero statistics regularise to a zero solution.
  std::vector<std::vector<double>> zero(21, std::vector<double>(ALF_NUM_POSITIONS, 0.0));
  std::vector<double*> rows;
  for (auto& r : zero)
  {
    rows.push_back(r.data());
  }
  std::vector<double> y(21, 0.0);
  double c[21];
  int q[21];
  // An all-zero matrix is singular; the 1e-4 put on its diagonal makes it solvable, and the zero
  // right-hand side then gives zero coefficients.
  TEncAdaptiveLoopFilter::solveNormalEquations(rows.data(), y.data(), c, 21);
  TEncAdaptiveLoopFilter::xQuantizeCoeffs(q, c, 21);
  for (int k = 0; k < 21; k++)
  {
    EXPECT_EQ(q[k], 0) << k;
    // The solver changes the matrix it is given, so a caller that needs the unregularised
    // statistics afterwards must keep its own copy.
    EXPECT_DOUBLE_EQ(zero[k][k], 1e-4) << "the regularisation stays in the caller's matrix";
  }
}

TEST(AlfEncoderNumerics, PlaneSsdShiftsEveryTermAtTenBits)
{
  // A 10-bit step is a quarter of an 8-bit one, so squared differences are 16 times larger; the
  // shift by 4 brings them back to the 8-bit scale.
  AlfEncoderScene scene(16, 16, 16, CHROMA_420, I_SLICE, 10);
  const Pel a[4] = { 100, 100, 100, 100 };
  const Pel b[4] = { 103, 117, 100, 100 };
  // 9 >> 4 = 0 and 289 >> 4 = 18: shifted before the sum.
  EXPECT_EQ(scene.alf.planeSsd(a, b, 2, 2, 2), 18u);
}

TEST(AlfEncoderBits, GolombLengthsAndEstimates)
{
  // At order k the length is the quotient |v| >> k in unary with its stop bit, k remainder bits
  // and a sign bit unless v is 0. For 5 at order 1 that is 2 + 1 + 1 + 1 = 5; for 0 at order 2 it
  // is 1 + 2 = 3.
  EXPECT_EQ(TEncAdaptiveLoopFilter::alfGolombLength(5, 1), 5);
  EXPECT_EQ(TEncAdaptiveLoopFilter::alfGolombLength(0, 2), 3);
  EXPECT_EQ(TEncAdaptiveLoopFilter::alfGolombLength(-5, 1), 5);
  struct Case
  {
    std::vector<int> filter;  // 5x5: six coded coefficients
    int bits;                 // groups + 3 + lengths at the chosen orders
  };
  const Case cases[] = {
    { { 0, 0, 0, 0, 0, 0 }, 2 + 3 + 12 },   // orders 1, 1: every zero costs 2
    { { 5, 0, 0, 0, 0, 0 }, 2 + 3 + 15 },   // 5 costs 5 at order 1
  };
  for (const Case& c : cases)
  {
    std::vector<int> row = c.filter;
    // Seven coefficients are passed on but six are priced: 6 * 2 = 12 for the zero filter, 5 + 5 *
    // 2 = 15 for the other. The centre adds nothing.
    row.resize(ALF_NUM_POSITIONS, 0);
    int* rows[1] = { row.data() };
    EXPECT_EQ(TEncAdaptiveLoopFilter::estimateFilterBits(rows, 2, 7, 1), c.bits);
    const bool coded[1] = { true };
    // The coded flag costs one bit per filter, hence one more than the plain estimate for this
    // single filter.
    EXPECT_EQ(TEncAdaptiveLoopFilter::estimateCodedFilterBits(rows, 2, 7, 1, coded, 0), c.bits + 1);
  }
}

TEST(AlfEncoderBits, WriteModesReturnTheBitsTheWriterProduces)
{
  AlfEncoderScene scene(32, 32, 16, CHROMA_420, B_SLICE);
  scene.allocate();
  std::mt19937 rng(vextest::testSeed());
  // A reference to the record the merge code uses; both write calls below fill it, so its contents
  // are those of the latest call.
  AlfPictureParams& record = scene.alf.mergeParams();
  for (int iter = 0; iter < 40; iter++)
  {
    SCOPED_TRACE(testing::Message() << "iteration " << iter << " seed " << vextest::testSeed());
    const int shape = int(rng() % 3);
    const int numCoeff = TComAdaptiveLoopFilter::s_shapeNumCoeff[shape];
    const int halfTaps = TComAdaptiveLoopFilter::s_shapeTaps[shape] / 2;
    const int numFilters = 1 + int(rng() % 25);
    std::vector<std::vector<int>> storage(ALF_NUM_CLASSES, std::vector<int>(ALF_NUM_POSITIONS, 0));
    int* rows[ALF_NUM_CLASSES];
    bool coded[ALF_NUM_CLASSES];
    const int base = int(rng() % 40);
    for (int i = 0; i < ALF_NUM_CLASSES; i++)
    {
      rows[i] = storage[i].data();
      coded[i] = (rng() & 1) != 0;
      for (int j = 0; j < numCoeff - 1; j++)
      {
        // Filters scatter by at most 4 around a common value between -20 and 19, so neighbours
        // differ by at most 8. A common value far from 0 favours prediction from the previous
        // filter, one near 0 favours plain coding, and the random base lets both occur.
        storage[i][j] = base - 20 + int(rng() % 9) - 4;
      }
    }
    // An independent coder counts the coefficient syntax of the record as left.
    auto countBits = [&]() {
      // Coder and contexts are built anew per count, so no adaptation carries over from an earlier
      // one. The lambda reads the record as it stands and must run before the next call that
      // rewrites it.
      TComBitCounter bs;
      TEncBinCABACCounter counter;
      TEncSbac sbac;
      sbac.init(&counter);
      sbac.setOutputBitstream(&bs);
      sbac.initSliceContexts(scene.slice());
      sbac.resetBitCount();
      TEncEntropy entropy;
      entropy.setEntropyCoder(&sbac);
      entropy.encodeAlfFilterCoeffs(&record);
      return uint64_t(sbac.getWrittenBitCount());
    };
    const uint64_t predicted = scene.alf.xCoeffBitsPredicted(rows, halfTaps, numCoeff, numFilters, true, &record,
                                                             scene.slice());
    EXPECT_EQ(predicted, countBits());
    EXPECT_EQ(record.zero_filters_flag, false);
    // Here the coded flags pick which filters are sent, and the record must switch to the
    // zero-filter syntax, which countBits then follows.
    const uint64_t zeroed = scene.alf.xCoeffBitsWithZeroFilters(rows, halfTaps, numCoeff, numFilters, coded, true,
                                                                &record, scene.slice());
    EXPECT_EQ(zeroed, countBits());
    EXPECT_EQ(record.zero_filters_flag, true);

    // Estimate mode: prediction chosen when the differences price lower, plus one bit.
    std::vector<std::vector<int>> diff = storage;
    int* diffRows[ALF_NUM_CLASSES];
    for (int i = 0; i < ALF_NUM_CLASSES; i++)
    {
      diffRows[i] = diff[i].data();
      // Filter 0 has no predecessor, so its row keeps the full coefficients in the difference set
      // too.
      for (int j = 0; j < numCoeff - 1 && i > 0; j++)
      {
        diff[i][j] = storage[i][j] - storage[i - 1][j];
      }
    }
    const int plain = TEncAdaptiveLoopFilter::estimateFilterBits(rows, halfTaps, numCoeff, numFilters);
    const int fromPrevious = TEncAdaptiveLoopFilter::estimateFilterBits(diffRows, halfTaps, numCoeff, numFilters);
    EXPECT_EQ(scene.alf.xCoeffBitsPredicted(rows, halfTaps, numCoeff, numFilters, false, &record, scene.slice()),
              uint64_t(std::min(plain, fromPrevious) + 1));
    // The comparison is strict: on equal prices the filters are coded without prediction.
    EXPECT_EQ(record.pred_from_previous, fromPrevious < plain ? 1 : 0);
  }
}

TEST(AlfEncoderMerging, EqualCostsMergeTheFirstPairAndKeepTwentyFiveFilters)
{
  AlfEncoderScene scene(32, 32, 16, CHROMA_420, I_SLICE);
  scene.allocate();
  TEncAdaptiveLoopFilter& alf = scene.alf;
  // Zero statistics: every merge costs exactly 0 at every step.
  for (int c = 0; c < ALF_NUM_CLASSES; c++)
  {
    // With no statistics the costs cannot tell pairs apart, so the tables below depend purely on
    // the scan order and on how ties are broken.
    for (int k = 0; k < 21; k++)
    {
      std::fill(alf.workMatrices()[c][k], alf.workMatrices()[c][k] + 21, 0.0);
      alf.adjustedVectors()[c][k] = 0.0;
    }
    alf.workEnergies()[c] = 0.0;
  }
  alf.xGreedyMergeClasses(21);
  // The table for n filters maps a class to its filter. After the first merge classes 0 and 1
  // share filter 0 and later ones move down by one, so class 2 has filter 1 and class 24 has
  // filter 23.
  const int* table24 = alf.mergeTable(24);
  EXPECT_EQ(table24[0], 0);
  EXPECT_EQ(table24[1], 0) << "the first pair (0, 1) merges first";
  EXPECT_EQ(table24[2], 1);
  EXPECT_EQ(table24[24], 23);
  const int* table23 = alf.mergeTable(23);
  EXPECT_EQ(table23[2], 0) << "then (0, 2)";
  const int* table2 = alf.mergeTable(2);
  // Class 0 keeps absorbing the next class, so at two filters classes 0 to 23 share filter 0 and
  // class 24 is still alone.
  for (int c = 0; c < 24; c++)
  {
    EXPECT_EQ(table2[c], 0) << c;
  }
  EXPECT_EQ(table2[24], 1);

  // Zero statistics and lambda 0: every filter count costs 0, and 25 are kept.
  alf.initFixedFilters();
  alf.setUseFixedFilters(false);
  alf.setFullStatistics(true);
  int numFilters = 0;
  // Lambda 0 takes the bit cost out of the choice, so the filter counts tie on distortion and the
  // tie must go to the largest. numFilters starts at 0, so the 25 can only come from this call.
  alf.xMergeClasses(0, numFilters, nullptr, 0.0, scene.slice(), nullptr, 0);
  EXPECT_EQ(numFilters, 25);
}
}  // namespace
