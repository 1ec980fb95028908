// TEncAdaptiveLoopFilter: the numerical core of the filter design. Correlation
// statistics of the unfiltered reconstruction against a target per class and shape, the
// Cholesky solver of the normal equations, the 9-bit quantisation with its integer
// refinement and the design of one filter per group of classes.
//
// Sample products are 32-bit integers; they are summed in 64-bit integers and converted
// to double once per picture, which gives exactly the double sums (every partial sum is
// an integer below 2^53).

#include <cmath>
#include <cstring>

#include "TEncAdaptiveLoopFilter.h"

#include "TLibCommon/TComPicYuv.h"

namespace
{
const double PIVOT_MIN = 1e-7;       // smallest accepted Cholesky pivot
const double REGULARISATION = 1e-4;  // added once to the diagonal of a singular matrix

void gatherTapSumsPlain(int* out, const Pel* plane, int row, int column, int halfSize, int transform, int stride)
{
  const Pel* centre = plane + row * stride + column;
  int n = 0;
  auto pairSum = [&](int dy, int dx) {
    int ty = dy, tx = dx;
    switch (transform)
    {
    case 1: ty = dx, tx = dy; break;
    case 2: ty = dy, tx = -dx; break;
    case 3: ty = -dx, tx = dy; break;
    default: break;
    }
    out[n++] = centre[ty * stride + tx] + centre[-ty * stride - tx];
  };
  for (int dy = -halfSize; dy < 0; dy++)
  {
    for (int dx = -(halfSize + dy); dx <= halfSize + dy; dx++)
    {
      pairSum(dy, dx);
    }
  }
  for (int dx = -halfSize; dx < 0; dx++)
  {
    pairSum(0, dx);
  }
  out[n] = centre[0];
}

void accumulatePlain(int64_t* matrix, int64_t* vector, const int* x, int d, int count)
{
  for (int k = 0; k < count; k++)
  {
    int64_t* row = matrix + k * count;
    const int xk = x[k];
    for (int l = k; l < count; l++)
    {
      row[l] += int64_t(xk * x[l]);
    }
    vector[k] += int64_t(d * xk);
  }
}

// 64-bit sums of one collection: the upper triangles, vectors and energies of the classes.
struct IntegerStatistics
{
  std::vector<int64_t> matrix;
  std::vector<int64_t> vector;
  int64_t energy[ALF_NUM_CLASSES] = {};
  int count;

  IntegerStatistics(int numClasses, int n)
    : matrix(size_t(numClasses) * n * n, 0), vector(size_t(numClasses) * n, 0), count(n)
  {
  }
  int64_t* matrixOf(int c) { return matrix.data() + size_t(c) * count * count; }
  int64_t* vectorOf(int c) { return vector.data() + size_t(c) * count; }

  // Into the double statistics, mirroring the upper triangle.
  void store(double*** statMatrix, double** statVector, double* statEnergy, int numClasses)
  {
    for (int c = 0; c < numClasses; c++)
    {
      const int64_t* m = matrixOf(c);
      for (int k = 0; k < count; k++)
      {
        for (int l = k; l < count; l++)
        {
          statMatrix[c][k][l] = statMatrix[c][l][k] = double(m[k * count + l]);
        }
        statVector[c][k] = double(vectorOf(c)[k]);
      }
      statEnergy[c] = double(energy[c]);
    }
  }
};
}  // namespace

const AlfStatisticsKernels g_alfStatisticsKernelsPlain = { gatherTapSumsPlain, accumulatePlain };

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

void TEncAdaptiveLoopFilter::xCollectLumaStatistics(const Pel* org, const Pel* rec, int tap, int stride)
{
  const int shape = shapeOfTap(tap);
  const int count = s_shapeNumCoeff[shape];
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
  int marked = 0;
  for (int y = 0; y < m_iEncPicHeight; y++)
  {
    for (int x = 0; x < m_iEncPicWidth; x++)
    {
      marked += m_cuOnMap[y][x] == 1 ? 1 : 0;
    }
  }
  IntegerStatistics sums(ALF_NUM_CLASSES, count);
  const int halfSize = tap / 2;
  int x[ALF_MAX_NUM_COEF];
  for (int row = 0; row < m_iEncPicHeight; row++)
  {
    const int16_t* codes = m_curClassCodeImage[row];
    const int16_t* marks = m_cuOnMap[row];
    for (int col = 0; col < m_iEncPicWidth; col++)
    {
      if (marked != 0 && marks[col] == 0)
      {
        continue;
      }
      const int code = codes[col];
      const int cls = alfClassOfCode(code);
      xGatherTapSums(x, rec, row, col, halfSize, alfTransformOfCode(code), stride);
      const int d = org[row * stride + col] - rec[row * stride + col];
      m_statKernels->accumulate(sums.matrixOf(cls), sums.vectorOf(cls), x, d, count);
      sums.energy[cls] += int64_t(d * d);
    }
  }
  sums.store(m_statMatrix[shape], m_statVector[shape], m_statEnergy, ALF_NUM_CLASSES);
}

void TEncAdaptiveLoopFilter::xCollectChromaStatistics(const TComPicYuv* org, const TComPicYuv* rec, int tap,
                                                      int chromaIdc)
{
  const int shape = shapeOfTap(tap);
  const int count = s_shapeNumCoeff[shape];
  IntegerStatistics sums(1, count);
  int x[ALF_MAX_NUM_COEF];
  for (int c = COMPONENT_Cb; c <= COMPONENT_Cr; c++)
  {
    const bool enabled = c == COMPONENT_Cb ? chromaIdc >= 2 : (chromaIdc & 1) != 0;
    if (!enabled)
    {
      continue;
    }
    const ComponentID comp = ComponentID(c);
    const Pel* src = org->getPlaneOrigin(comp);
    const Pel* unf = rec->getPlaneOrigin(comp);
    const int srcStride = org->getStride(comp);
    const int stride = rec->getStride(comp);
    for (int row = 0; row < rec->getHeight(comp); row++)
    {
      for (int col = 0; col < rec->getWidth(comp); col++)
      {
        xGatherTapSums(x, unf, row, col, tap / 2, 0, stride);
        const int a = src[row * srcStride + col];
        m_statKernels->accumulate(sums.matrixOf(0), sums.vectorOf(0), x, a, count);
        sums.energy[0] += int64_t(a) * a;
      }
    }
  }
  std::fill(m_statEnergy, m_statEnergy + ALF_NUM_CLASSES, 0.0);
  sums.store(m_statMatrix[shape], m_statVector[shape], m_statEnergy, 1);
}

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

bool TEncAdaptiveLoopFilter::choleskyDecompose(double** matrix, double** upper, int n)
{
  for (int i = 0; i < n; i++)
  {
    double pivot = matrix[i][i];
    for (int k = 0; k < i; k++)
    {
      pivot -= upper[k][i] * upper[k][i];
    }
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
    error -= c[i] * vector[i];
  }
  return error;
}

void TEncAdaptiveLoopFilter::xQuantizeCoeffs(int* out, const double* in, int n)
{
  for (int i = 0; i < n; i++)
  {
    const int sign = in[i] > 0 ? 1 : -1;
    out[i] = sign * int(sign * in[i] * 512 + 0.5);
  }
}

double TEncAdaptiveLoopFilter::xSearchQuantizedCoeffs(double* coeffOut, int* intOut, double** matrix,
                                                      const double* vector, int n, const int* weights,
                                                      bool fullFilter) const
{
  const int target = fullFilter ? 512 : 0;
  double c[ALF_NUM_POSITIONS];
  solveNormalEquations(matrix, vector, c, n);
  xQuantizeCoeffs(intOut, c, n);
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
      if (weights[k] > gap)
      {
        continue;
      }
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
  const int bitDepth = m_lumaBitDepth;
  const int m = bitDepth + 3 + (bitDepth - 8);
  const int lo = std::max(-(1 << std::min(m, 30)), -16384);
  const int hi = std::min((1 << std::min(m, 30)) - 1, 16383);
  for (int k = 0; k < n; k++)
  {
    intOut[k] = Clip3(lo, hi, intOut[k]);
    coeffOut[k] = intOut[k] / 512.0;
  }
  return quadraticError(matrix, vector, coeffOut, n);
}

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

double TEncAdaptiveLoopFilter::xDesignGroupFilters(const int* classToGroup, int numClasses, int n, int numGroups,
                                                   const int* weights, double (*distOut)[2])
{
  double total = 0;
  double vector[ALF_NUM_POSITIONS];
  double coeff[ALF_NUM_POSITIONS];
  for (int g = 0; g < numGroups; g++)
  {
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
  }
  return total;
}
