// TEncAdaptiveLoopFilter: the numerical core of the filter design. Correlation
// statistics of the unfiltered reconstruction against a target per class and shape, the
// Cholesky solver of the normal equations, the 9-bit quantisation with its integer
// refinement and the design of one filter per group of classes.
//
// Sample products are 32-bit integers, summed over pairs of samples in 32 bits, flushed
// into 64-bit sums before those can overflow and converted to double once per
// collection, which gives exactly the double sums of adding every product to a double
// (every partial sum is an integer below 2^53).

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "TEncAdaptiveLoopFilter.h"

#include "TLibCommon/TComPicYuv.h"

namespace
{
// Turns picture samples into quantised filter coefficients. Collection correlates tap sums with
// the target and leaves a matrix, a vector and an energy per class; smaller luma shapes can
// instead be derived from shape 0, which must then have been collected first. For the design, the
// statistics of a group's classes are added up, solved by Cholesky decomposition and rounded, and
// the integers are then nudged until their weighted sum is exact. xDesignGroupFilters reads
// m_workMatrix, m_adjustedVector and m_workEnergy, which must be filled beforehand, and remembers
// finished groups in m_groupDesigns.
const double PIVOT_MIN = 1e-7;       // smallest accepted Cholesky pivot
const double REGULARISATION = 1e-4;  // added once to the diagonal of a singular matrix

// The statistics of one collection: 32-bit sums of sample pairs per class, flushed into
// 64-bit sums before they can overflow, then stored as doubles.
class PairStatistics
{
public:
  // Keeps a reference to kernels, which must outlive the object. numClasses may not exceed
  // ALF_NUM_CLASSES, the fixed size of the energy and pending arrays.
  PairStatistics(const AlfStatisticsKernels& kernels, int numClasses, int count, int maxSample)
    : m_kernels(kernels), m_count(count), m_numClasses(numClasses),
      m_matrix32(size_t(numClasses) * MATRIX_SIZE, 0), m_vector32(size_t(numClasses) * ALF_STAT_STRIDE, 0),
      m_matrix64(size_t(numClasses) * MATRIX_SIZE, 0), m_vector64(size_t(numClasses) * ALF_STAT_STRIDE, 0)
  {
    // A pair adds two products of at most (2 x maxSample)^2 to every 32-bit sum.
    const int64_t maxTap = 2 * int64_t(maxSample);
    // For maxSample 1023 a tap sum reaches 2046, a pair adds up to 2 * 2046^2 = 8372232, and the
    // limit becomes 256 pairs. The lower bound of 1 matters because a limit of 0 would never equal
    // the incremented counter in add, so no flush would happen there.
    m_flushLimit = int(std::max<int64_t>(1, int64_t(INT32_MAX) / (2 * maxTap * maxTap)));
  }

  // Two samples of class cls (x1 may be the zero tap sums of no sample, with d1 = 0).
  void add(int cls, const int* x0, const int* x1, int d0, int d1)
  {
    m_kernels.accumulatePair(m_matrix32.data() + size_t(cls) * MATRIX_SIZE,
                             m_vector32.data() + size_t(cls) * ALF_STAT_STRIDE, x0, x1, d0, d1, m_count);
    // The energy goes straight into 64 bits and needs no flush; the cast widens before the
    // multiplication.
    m_energy[cls] += int64_t(d0) * d0 + int64_t(d1) * d1;
    // Counted per class, as each class has its own 32-bit sums. A lone sample counts as a full
    // pair, which only makes the flush come earlier.
    if (++m_pending[cls] == m_flushLimit)
    {
      flush(cls);
    }
  }

  // Into the double statistics, mirroring the upper triangle.
  void store(double*** statMatrix, double** statVector, double* statEnergy)
  {
    for (int c = 0; c < m_numClasses; c++)
    {
      // Picks up the pairs added since the last flush; without it they would be missing from the
      // result.
      flush(c);
      const int64_t* m = m_matrix64.data() + size_t(c) * MATRIX_SIZE;
      for (int k = 0; k < m_count; k++)
      {
        for (int l = k; l < m_count; l++)
        {
          // Only entries with l >= k are read from the sums. The outputs are assigned, not added
          // to, so earlier statistics of the class are replaced.
          statMatrix[c][k][l] = statMatrix[c][l][k] = double(m[k * ALF_STAT_STRIDE + l]);
        }
        statVector[c][k] = double(m_vector64[size_t(c) * ALF_STAT_STRIDE + k]);
      }
      statEnergy[c] = double(m_energy[c]);
    }
  }

private:
  static const int MATRIX_SIZE = ALF_STAT_STRIDE * ALF_STAT_STRIDE;

  // Moves the whole stride-sized block, whatever m_count is, and restarts the class's pair count
  // along with its 32-bit sums.
  void flush(int cls)
  {
    int32_t* m32 = m_matrix32.data() + size_t(cls) * MATRIX_SIZE;
    int64_t* m64 = m_matrix64.data() + size_t(cls) * MATRIX_SIZE;
    for (int i = 0; i < MATRIX_SIZE; i++)
    {
      m64[i] += m32[i];
      m32[i] = 0;
    }
    int32_t* v32 = m_vector32.data() + size_t(cls) * ALF_STAT_STRIDE;
    int64_t* v64 = m_vector64.data() + size_t(cls) * ALF_STAT_STRIDE;
    for (int i = 0; i < ALF_STAT_STRIDE; i++)
    {
      v64[i] += v32[i];
      v32[i] = 0;
    }
    m_pending[cls] = 0;
  }

  const AlfStatisticsKernels& m_kernels;
  int m_count;
  int m_numClasses;
  int m_flushLimit;
  std::vector<int32_t> m_matrix32;
  std::vector<int32_t> m_vector32;
  std::vector<int64_t> m_matrix64;
  std::vector<int64_t> m_vector64;
  int64_t m_energy[ALF_NUM_CLASSES] = {};
  int m_pending[ALF_NUM_CLASSES] = {};
};

// Stands in for the second sample of a pair: zero tap sums with a zero difference add nothing to
// any sum.
const int kNoSample[ALF_STAT_STRIDE] = {};
}  // namespace

// The centre comes last in each shape, at index 20, 12 or 6. xSearchQuantizedCoeffs relies on that
// position and on its weight of 1.
const int* TEncAdaptiveLoopFilter::coeffWeights(int shape)
{
  // 2 for a mirrored pair, 1 for the centre.
  static const int weights[ALF_NUM_SHAPES][ALF_MAX_NUM_COEF] = {
    { 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1 },
    { 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1 },
    { 2, 2, 2, 2, 2, 2, 1 },
  };
  return weights[shape];
}

void TEncAdaptiveLoopFilter::xGatherTapSums(int* out, const Pel* plane, int row, int column, int halfSize,
                                            int transform, int stride) const
{
  m_statKernels->gatherTapSums(out, plane, row, column, halfSize, transform, stride);
}

// The target is the difference between original and reconstruction, so the solved filter yields a
// correction to add to the sample.
void TEncAdaptiveLoopFilter::xCollectLumaStatistics(const Pel* org, const Pel* rec, int tap, int stride)
{
  const int shape = shapeOfTap(tap);
  const int count = s_shapeNumCoeff[shape];
  // Taps of a smaller shape are a subset of those of shape 0, so its statistics are copied out
  // instead of being gathered again. m_statEnergy is left alone: it depends on the sample
  // differences and not on the shape.
  if (!m_bFullStatistics)
  {
    assert(tap != 9 && "tap != 9");
    for (int c = 0; c < ALF_NUM_CLASSES; c++)
    {
      mapShapeStatistics(m_statMatrix[0][c], m_statVector[0][c], m_statMatrix[shape][c], m_statVector[shape][c],
                         s_shapeCoeffNumber[0], s_shapeCoeffNumber[shape]);
    }
    return;
  }
  // When nothing is marked, the marks are ignored and the whole picture is used.
  int marked = 0;
  for (int y = 0; y < m_iEncPicHeight; y++)
  {
    for (int x = 0; x < m_iEncPicWidth; x++)
    {
      marked += m_cuOnMap[y][x] == 1 ? 1 : 0;
    }
  }
  PairStatistics sums(*m_statKernels, ALF_NUM_CLASSES, count, m_maxSampleValue);
  const int halfSize = tap / 2;
  int x0[ALF_MAX_NUM_COEF];
  int x1[ALF_MAX_NUM_COEF];
  for (int row = 0; row < m_iEncPicHeight; row++)
  {
    const int16_t* codes = m_curClassCodeImage[row];
    const int16_t* marks = m_cuOnMap[row];
    const Pel* src = org + row * stride;
    const Pel* unf = rec + row * stride;
    // Samples go in pairs of the same class code (the two columns of a 2x2 block).
    for (int col = 0; col < m_iEncPicWidth; col += 2)
    {
      const bool use0 = marked == 0 || marks[col] != 0;
      // The width test comes first so that an odd width never reads a mark past the last column.
      const bool use1 = col + 1 < m_iEncPicWidth && (marked == 0 || marks[col + 1] != 0);
      // A pair is added to a single class, and here both samples are gathered with one transform,
      // so their codes must agree. Otherwise each usable sample is added alone below.
      if (use0 && use1 && codes[col] == codes[col + 1])
      {
        const int code = codes[col];
        xGatherTapSums(x0, rec, row, col, halfSize, alfTransformOfCode(code), stride);
        xGatherTapSums(x1, rec, row, col + 1, halfSize, alfTransformOfCode(code), stride);
        sums.add(alfClassOfCode(code), x0, x1, src[col] - unf[col], src[col + 1] - unf[col + 1]);
        continue;
      }
      for (int c = col; c < col + 2; c++)
      {
        if (c == col ? use0 : use1)
        {
          xGatherTapSums(x0, rec, row, c, halfSize, alfTransformOfCode(codes[c]), stride);
          sums.add(alfClassOfCode(codes[c]), x0, kNoSample, src[c] - unf[c], 0);
        }
      }
    }
  }
  sums.store(m_statMatrix[shape], m_statVector[shape], m_statEnergy);
}

// Cb and Cr are added into the same class 0, giving one joint filter. Here the target is the
// original sample itself and not a difference, so the solved filter produces the whole sample
// value.
void TEncAdaptiveLoopFilter::xCollectChromaStatistics(const TComPicYuv* org, const TComPicYuv* rec, int tap,
                                                      int chromaIdc)
{
  const int shape = shapeOfTap(tap);
  const int count = s_shapeNumCoeff[shape];
  PairStatistics sums(*m_statKernels, 1, count, m_maxSampleValue);
  int x0[ALF_MAX_NUM_COEF];
  int x1[ALF_MAX_NUM_COEF];
  for (int c = COMPONENT_Cb; c <= COMPONENT_Cr; c++)
  {
    // Bit 1 of chromaIdc stands for Cb and bit 0 for Cr: 2 takes Cb, 1 takes Cr, 3 takes both.
    // With 0 the statistics come out as zeros.
    const bool enabled = c == COMPONENT_Cb ? chromaIdc >= 2 : (chromaIdc & 1) != 0;
    if (!enabled)
    {
      continue;
    }
    const ComponentID comp = ComponentID(c);
    const Pel* unf = rec->getPlaneOrigin(comp);
    const int stride = rec->getStride(comp);
    const int width = rec->getWidth(comp);
    for (int row = 0; row < rec->getHeight(comp); row++)
    {
      const Pel* src = org->getPlaneOrigin(comp) + row * org->getStride(comp);
      for (int col = 0; col < width; col += 2)
      {
        xGatherTapSums(x0, unf, row, col, tap / 2, 0, stride);
        if (col + 1 < width)
        {
          xGatherTapSums(x1, unf, row, col + 1, tap / 2, 0, stride);
          sums.add(0, x0, x1, src[col], src[col + 1]);
        }
        else
        {
          sums.add(0, x0, kNoSample, src[col], 0);
        }
      }
    }
  }
  // The store below writes the energy of class 0 only; clearing first keeps luma energies from
  // lingering in the other classes.
  std::fill(m_statEnergy, m_statEnergy + ALF_NUM_CLASSES, 0.0);
  sums.store(m_statMatrix[shape], m_statVector[shape], m_statEnergy);
}

// The patterns give each position its coefficient number, counted from 1, with 0 for a position
// outside the shape. Positions present in both patterns link a number of the small shape to one of
// shape 0. Values are assigned, so a number that occurs at several positions is rewritten and not
// doubled.
void TEncAdaptiveLoopFilter::mapShapeStatistics(double** matrix9, const double* vector9, double** matrixOut,
                                                double* vectorOut, const int* pattern9, const int* patternShape)
{
  for (int p = 0; p < ALF_NUM_POSITIONS; p++)
  {
    if (patternShape[p] == 0 || pattern9[p] == 0)
    {
      continue;
    }
    const int k = patternShape[p] - 1;
    const int k9 = pattern9[p] - 1;
    vectorOut[k] = vector9[k9];
    for (int q = 0; q < ALF_NUM_POSITIONS; q++)
    {
      if (patternShape[q] != 0 && pattern9[q] != 0)
      {
        matrixOut[k][patternShape[q] - 1] = matrix9[k9][pattern9[q] - 1];
      }
    }
  }
}

void TEncAdaptiveLoopFilter::mapShapeVector(const double* vector9, double* vectorOut, const int* pattern9,
                                            const int* patternShape)
{
  for (int p = 0; p < ALF_NUM_POSITIONS; p++)
  {
    if (patternShape[p] != 0 && pattern9[p] != 0)
    {
      vectorOut[patternShape[p] - 1] = vector9[pattern9[p] - 1];
    }
  }
}

// Factors matrix into U^T * U, row by row, reading just the diagonal and upper triangle. For rows
// (4, 2) and (2, 5), the first row of U is (2, 1), the next pivot is 5 - 1 = 4 and its root 2. The
// part of upper below the diagonal is never written, and on failure the rest is incomplete.
bool TEncAdaptiveLoopFilter::choleskyDecompose(double** matrix, double** upper, int n)
{
  for (int i = 0; i < n; i++)
  {
    double pivot = matrix[i][i];
    for (int k = 0; k < i; k++)
    {
      pivot -= upper[k][i] * upper[k][i];
    }
    // Written as a negated comparison so that a NaN pivot is rejected too.
    if (!(pivot > PIVOT_MIN))
    {
      return false;
    }
    upper[i][i] = std::sqrt(pivot);
    for (int j = i + 1; j < n; j++)
    {
      double v = matrix[i][j];
      for (int k = 0; k < i; k++)
      {
        v -= upper[k][i] * upper[k][j];
      }
      upper[i][j] = v / upper[i][i];
    }
  }
  return true;
}

// Forward substitution for U^T * out = rhs. The indices are upper[k][i] because the transpose is
// never stored.
void TEncAdaptiveLoopFilter::solveTransposedTriangular(double** upper, const double* rhs, double* out, int n)
{
  for (int i = 0; i < n; i++)
  {
    double v = rhs[i];
    for (int k = 0; k < i; k++)
    {
      v -= upper[k][i] * out[k];
    }
    out[i] = v / upper[i][i];
  }
}

// Backward substitution for U * out = rhs, starting from the last unknown, which stands alone in
// its row.
void TEncAdaptiveLoopFilter::solveTriangular(double** upper, const double* rhs, double* out, int n)
{
  for (int i = n - 1; i >= 0; i--)
  {
    double v = rhs[i];
    for (int k = i + 1; k < n; k++)
    {
      v -= upper[i][k] * out[k];
    }
    out[i] = v / upper[i][i];
  }
}

// n may be at most ALF_NUM_POSITIONS. If the first decomposition fails, the diagonal is raised in
// the caller's matrix and stays raised, so later uses of that matrix see the change. If the second
// one fails as well, the solution is all zeros, which the callers here use without looking at the
// return value.
bool TEncAdaptiveLoopFilter::solveNormalEquations(double** matrix, const double* vector, double* solution, int n)
{
  double storage[ALF_NUM_POSITIONS][ALF_NUM_POSITIONS];
  double* upper[ALF_NUM_POSITIONS];
  for (int i = 0; i < n; i++)
  {
    upper[i] = storage[i];
  }
  bool ok = choleskyDecompose(matrix, upper, n);
  if (!ok)
  {
    for (int i = 0; i < n; i++)
    {
      matrix[i][i] += REGULARISATION;
    }
    ok = choleskyDecompose(matrix, upper, n);
  }
  if (!ok)
  {
    std::fill(solution, solution + n, 0.0);
    return false;
  }
  double z[ALF_NUM_POSITIONS];
  solveTransposedTriangular(upper, vector, z, n);
  solveTriangular(upper, z, solution, n);
  return true;
}

// Computes c^T * M * c - 2 * c^T * v, the change in squared error against using no filter. Adding
// the energy gives the full error; zero coefficients give 0 and a useful filter gives a negative
// value.
double TEncAdaptiveLoopFilter::quadraticError(double** matrix, const double* vector, const double* coeff, int n)
{
  double error = 0;
  for (int i = 0; i < n; i++)
  {
    double row = 0;
    for (int j = 0; j < n; j++)
    {
      row += matrix[i][j] * coeff[j];
    }
    error += row * coeff[i] - 2 * coeff[i] * vector[i];
  }
  return error;
}

double TEncAdaptiveLoopFilter::minimumError(double** matrix, const double* vector, double energy, int n)
{
  double c[ALF_NUM_POSITIONS];
  solveNormalEquations(matrix, vector, c, n);
  double error = energy;
  for (int i = 0; i < n; i++)
  {
    // At the solution M * c equals v, so the quadratic form reduces to energy - c * v. If the
    // solver failed, c is zero and the plain energy is returned.
    error -= c[i] * vector[i];
  }
  return error;
}

void TEncAdaptiveLoopFilter::xQuantizeCoeffs(int* out, const double* in, int n)
{
  for (int i = 0; i < n; i++)
  {
    // Working on the magnitude rounds symmetrically: 0.3 * 512 = 153.6 becomes 154 and -0.3
    // becomes -154. Zero takes the -1 branch, but 0.5 truncates to 0.
    const int sign = in[i] > 0 ? 1 : -1;
    // Magnitudes beyond 2^30 (near-singular systems) are held there, inside int.
    out[i] = sign * int(std::min(sign * in[i] * 512 + 0.5, double(1 << 30)));
  }
}

// Solves, rounds to units of 1/512, then repairs the weighted sum one unit at a time, each time
// where it costs the least error. The return value leaves out the energy, as quadraticError does.
double TEncAdaptiveLoopFilter::xSearchQuantizedCoeffs(double* coeffOut, int* intOut, double** matrix,
                                                      const double* vector, int n, const int* weights,
                                                      bool fullFilter) const
{
  // A full filter must pass a flat area unchanged, so its weights sum to 512, which is 1.0. A
  // correction filter must give 0 there.
  const int target = fullFilter ? 512 : 0;
  double c[ALF_NUM_POSITIONS];
  solveNormalEquations(matrix, vector, c, n);
  xQuantizeCoeffs(intOut, c, n);
  const int bitDepth = m_lumaBitDepth;
  // At 8 bits m is 11 and the range is -2048 to 2047. At 10 bits m is 15, and the fixed bounds
  // -16384 and 16383 take over.
  const int m = bitDepth + 3 + (bitDepth - 8);
  const int lo = std::max(-(1 << std::min(m, 30)), -16384);
  const int hi = std::min((1 << std::min(m, 30)) - 1, 16383);
  // Values the final clipping would cut anyway start inside the range, which bounds the
  // walk below (a near-singular system can solve to huge coefficients).
  for (int k = 0; k < n; k++)
  {
    intOut[k] = Clip3(4 * lo, 4 * hi, intOut[k]);
  }
  // Relies on the clip above: a single coefficient of 2^30 with weight 2 would already overflow
  // this int sum.
  auto weightedSum = [&]() {
    int s = 0;
    for (int k = 0; k < n; k++)
    {
      s += intOut[k] * weights[k];
    }
    return s;
  };
  double trial[ALF_NUM_POSITIONS];
  for (int sum = weightedSum(); sum != target; sum = weightedSum())
  {
    const int step = sum > target ? -1 : 1;
    const int gap = std::abs(sum - target);
    int best = -1;
    double bestError = 0;
    for (int k = 0; k < n; k++)
    {
      // A weight above the gap would step over the target. From a sum of 5 with target 0, a
      // mirrored pair moves it to 3 and another to 1, where only the centre still fits. Each pass
      // thus shrinks the gap, and the loop ends.
      if (weights[k] > gap)
      {
        continue;
      }
      // The whole trial vector is rebuilt for each candidate because the previous one left its
      // changed entry behind.
      for (int j = 0; j < n; j++)
      {
        trial[j] = intOut[j] / 512.0;
      }
      trial[k] = (intOut[k] + step) / 512.0;
      const double error = quadraticError(matrix, vector, trial, n);
      if (best < 0 || error < bestError)
      {
        best = k;
        bestError = error;
      }
    }
    assert(best >= 0);  // the centre (weight 1) always qualifies
    intOut[best] += step;
  }
  int others = 0;
  for (int k = 0; k < n - 1; k++)
  {
    others += intOut[k] * weights[k];
  }
  intOut[n - 1] = target - others;
  for (int k = 0; k < n; k++)
  {
    intOut[k] = Clip3(lo, hi, intOut[k]);
    coeffOut[k] = intOut[k] / 512.0;
  }
  // Measured on the clipped integers, so the error belongs to the coefficients that are handed
  // back.
  return quadraticError(matrix, vector, coeffOut, n);
}

// Clears out first, so a group without classes yields a zero matrix.
void TEncAdaptiveLoopFilter::sumGroupMatrices(double** out, double*** perClass, const int* classToGroup, int group,
                                              int numClasses, int n)
{
  for (int i = 0; i < n; i++)
  {
    std::fill(out[i], out[i] + n, 0.0);
  }
  for (int c = 0; c < numClasses; c++)
  {
    if (classToGroup[c] != group)
    {
      continue;
    }
    for (int i = 0; i < n; i++)
    {
      for (int j = 0; j < n; j++)
      {
        out[i][j] += perClass[c][i][j];
      }
    }
  }
}

void TEncAdaptiveLoopFilter::sumGroupVectors(double* out, double** perClass, const int* classToGroup, int group,
                                             int numClasses, int n)
{
  std::fill(out, out + n, 0.0);
  for (int c = 0; c < numClasses; c++)
  {
    if (classToGroup[c] == group)
    {
      for (int i = 0; i < n; i++)
      {
        out[i] += perClass[c][i];
      }
    }
  }
}

// Designs one correction filter per group and returns the summed error with all filters applied.
// distOut[g] holds the error without and with the filter, the layout that decideCodedFilters
// expects.
double TEncAdaptiveLoopFilter::xDesignGroupFilters(const int* classToGroup, int numClasses, int n, int numGroups,
                                                   const int* weights, double (*distOut)[2])
{
  double total = 0;
  double vector[ALF_NUM_POSITIONS];
  double coeff[ALF_NUM_POSITIONS];
  for (int g = 0; g < numGroups; g++)
  {
    uint32_t mask = 0;
    for (int c = 0; c < numClasses; c++)
    {
      // The set of classes identifies a group: classes 0 and 3 give 1 + 8 = 9, whatever the
      // group's number. This needs numClasses to be at most 32.
      mask |= classToGroup[c] == g ? 1u << c : 0u;
    }
    const GroupDesign* stored = nullptr;
    // The mask is the whole key. Stored designs hold only as long as the working statistics, n and
    // weights stay the same, so m_numGroupDesigns must be back at 0 before any of these changes.
    for (int i = 0; i < m_numGroupDesigns && !stored; i++)
    {
      stored = m_groupDesigns[i].classMask == mask ? &m_groupDesigns[i] : nullptr;
    }
    if (stored)
    {
      distOut[g][0] = stored->energy;
      distOut[g][1] = stored->energy + stored->error;
      std::memcpy(m_groupCoeffInt[g], stored->coeffInt, sizeof(int) * size_t(n));
      std::memcpy(m_codedCoeff[g], stored->coeffInt, sizeof(int) * size_t(n));
      total += stored->energy + stored->error;
      continue;
    }
    sumGroupMatrices(m_groupMatrix, m_workMatrix, classToGroup, g, numClasses, n);
    sumGroupVectors(vector, m_adjustedVector, classToGroup, g, numClasses, n);
    double energy = 0;
    for (int c = 0; c < numClasses; c++)
    {
      energy += classToGroup[c] == g ? m_workEnergy[c] : 0.0;
    }
    const double error = xSearchQuantizedCoeffs(coeff, m_groupCoeffInt[g], m_groupMatrix, vector, n, weights, false);
    distOut[g][0] = energy;
    distOut[g][1] = energy + error;
    std::memcpy(m_codedCoeff[g], m_groupCoeffInt[g], sizeof(int) * size_t(n));
    total += energy + error;
    // Once the store is full, further groups are still designed but not remembered, which costs
    // time and leaves the result the same.
    if (m_numGroupDesigns < GROUP_DESIGN_CAPACITY)
    {
      GroupDesign& design = m_groupDesigns[m_numGroupDesigns++];
      design.classMask = mask;
      design.energy = energy;
      design.error = error;
      std::memcpy(design.coeffInt, m_groupCoeffInt[g], sizeof(int) * size_t(n));
    }
  }
  return total;
}
