// TComTrQuant: derivation of the KLT basis from the training samples of a block, and the
// forward and inverse KLT with it.
//
// The decoder derives every basis again from its own candidates, so each floating-point
// step here (its precision, its order, the eigen-solver) is part of the coded format. Both
// programs link this code from the one common library, built for x86-64-v2 without
// fast-math and without contraction of multiply-adds; the checks below refuse a build that
// would let the compiler evaluate these steps differently.

#include "TComTrQuant.h"

#include <cfloat>
#include <cmath>

#include <Eigen/Eigenvalues>

#include "TComKltKernels.h"

#if defined(__FAST_MATH__)
#error "The KLT basis derivation must not be built with fast-math: the decoder repeats it bit for bit"
#endif
#if defined(__FMA__) || defined(__FMA4__) || defined(__AVX__)
#error "The KLT basis derivation must be built for x86-64-v2 (no AVX, no fused multiply-add)"
#endif
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error "The KLT basis derivation needs float and double arithmetic evaluated at their own precision"
#endif

const int16_t* g_kltBasisTable[KLT_NUM_BLOCK_SIZES] = { nullptr, nullptr, nullptr, nullptr };

namespace
{
// Sample-space basis vectors of the Gram method: at most 32, and only those whose
// eigenvalue magnitude reaches the floor.
const int KLT_MAX_GRAM_BASIS_VECTORS = 32;
const double KLT_EIGENVALUE_FLOOR = 1e-6;
// Row length of the Gram eigenvector store.
const int KLT_GRAM_EIGENVECTOR_STRIDE = 1024;
// An integer basis value of a 32 x 32 block may round to 32768; int16 holds 32767.
const int KLT_MAX_BASIS_VALUE = 32767;

int log2Of(int n)
{
  int l = 0;
  while ((1 << l) < n)
  {
    l++;
  }
  return l;
}

// round(scale * v): the product in single precision, then taken to double; half away
// from zero, then truncated toward zero and saturated to the int16 range.
int16_t integerBasisValue(float scale, float v)
{
  const double f = double(scale * v);
  const double rounded = f >= 0 ? f + 0.5 : f - 0.5;
  return int16_t(Clip3<double>(-KLT_MAX_BASIS_VALUE, KLT_MAX_BASIS_VALUE, std::trunc(rounded)));
}

// Rows 0..numRows-1 of the integer basis from the float basis (scale N * 1024), the other
// rows of the V x V basis zero.
void makeIntegerBasis(const float* basis, int16_t* basis16, int blockSize, int numRows)
{
  const int dim = blockSize * blockSize;
  const float scale = float(blockSize * 1024);
  for (int r = 0; r < numRows; r++)
  {
    for (int k = 0; k < dim; k++)
    {
      basis16[r * dim + k] = integerBasisValue(scale, basis[r * dim + k]);
    }
  }
  std::fill(basis16 + size_t(numRows) * dim, basis16 + size_t(dim) * dim, int16_t(0));
}

// The symmetric eigen-decomposition of the n x n single-precision matrix m (row length n)
// in double precision. The eigenvalues, as the solver returns them (ascending), go to
// eigenvalues and are sorted into descending magnitudes (order: the solver's index of each);
// the eigenvectors, in that order, become the float rows of vectors (rowStride apart).
void decomposeSorted(const float* m, int n, double* eigenvalues, int* order, float* vectors, int rowStride)
{
  Eigen::MatrixXd a(n, n);
  for (int i = 0; i < n; i++)
  {
    for (int j = 0; j < n; j++)
    {
      a(i, j) = double(m[i * n + j]);
    }
  }
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(a, Eigen::ComputeEigenvectors);
  for (int i = 0; i < n; i++)
  {
    eigenvalues[i] = solver.eigenvalues()(i);
  }
  TComTrQuant::sortEigenvalues(order, eigenvalues, n);
  for (int r = 0; r < n; r++)
  {
    for (int k = 0; k < n; k++)
    {
      vectors[size_t(r) * rowStride + k] = float(solver.eigenvectors()(k, order[r]));
    }
  }
}
}  // namespace

bool TComTrQuant::deriveKltBasis(int blockSize, int numSamples)
{
  return blockSize > 15 ? deriveKltBasisBySampleGram(blockSize, numSamples)
                        : deriveKltBasisByCovariance(blockSize, numSamples);
}

// C[i][j] = sum_k s_k[i] s_k[j] / K over the V sample positions, the mean not removed. The
// sum is formed in 64 bits (32 bits could overflow above 12 bits per sample) and taken to
// single precision before the single-precision division.
void TComTrQuant::computeKltCovariance(int blockSize, int numSamples)
{
  const int dim = blockSize * blockSize;
  float* cov = m_kltCovariance[kltSizeIndex(blockSize)];
  for (int i = 0; i < dim; i++)
  {
    for (int j = 0; j <= i; j++)
    {
      int64_t sum = 0;
      for (int k = 0; k < numSamples; k++)
      {
        sum += int32_t(m_kltCandidateBlocks[k][i]) * m_kltCandidateBlocks[k][j];
      }
      const float c = float(sum) / float(numSamples);
      cov[i * dim + j] = c;
      cov[j * dim + i] = c;
    }
  }
}

// G[a][b] = sum_i s_a[i] s_b[i] over the V positions, row length numSamples; the sum in
// 64 bits, stored in single precision.
void TComTrQuant::computeKltGramMatrix(int blockSize, int numSamples)
{
  const int dim = blockSize * blockSize;
  float* gram = m_kltCovariance[kltSizeIndex(blockSize)];
  for (int a = 0; a < numSamples; a++)
  {
    const int16_t* sa = m_kltCandidateBlocks[a];
    for (int b = 0; b <= a; b++)
    {
      const int16_t* sb = m_kltCandidateBlocks[b];
      int64_t sum = 0;
      for (int i = 0; i < dim; i++)
      {
        sum += int32_t(sa[i]) * sb[i];
      }
      gram[a * numSamples + b] = float(sum);
      gram[b * numSamples + a] = float(sum);
    }
  }
}

void TComTrQuant::sortEigenvalues(int* order, double* values, int count)
{
  assert(values && "pData");
  for (int i = 0; i < count; i++)
  {
    order[i] = i;
    values[i] = std::fabs(values[i]);
  }
  // Bubble sort: equal magnitudes keep the solver's (ascending) order.
  for (int j = 1; j < count; j++)
  {
    for (int a = count - 1; a >= j; a--)
    {
      if (values[a] > values[a - 1])
      {
        std::swap(values[a], values[a - 1]);
        std::swap(order[a], order[a - 1]);
      }
    }
  }
}

bool TComTrQuant::deriveKltBasisByCovariance(int blockSize, int numSamples)
{
  const int sizeIdx = kltSizeIndex(blockSize);
  const int dim = blockSize * blockSize;
  computeKltCovariance(blockSize, numSamples);
  // The basis rows are the covariance eigenvectors themselves.
  decomposeSorted(m_kltCovariance[sizeIdx], dim, m_kltEigenvalues, m_kltEigenOrder, m_kltBasis[sizeIdx], dim);
  makeIntegerBasis(m_kltBasis[sizeIdx], m_kltBasis16[sizeIdx], blockSize, dim);
  g_kltBasisTable[sizeIdx] = m_kltBasis16[sizeIdx];
  return true;
}

bool TComTrQuant::deriveKltBasisBySampleGram(int blockSize, int numSamples)
{
  const int sizeIdx = kltSizeIndex(blockSize);
  const int dim = blockSize * blockSize;
  const int used = std::min(g_kltMaxCandidates[sizeIdx], numSamples);
  computeKltGramMatrix(blockSize, used);
  decomposeSorted(m_kltCovariance[sizeIdx], used, m_kltEigenvalues, m_kltEigenOrder, m_kltGramEigenvectors,
                  KLT_GRAM_EIGENVECTOR_STRIDE);
  assert(used <= dim && "uiSampleNum <= uiDim");

  // Basis vector r in sample space: the samples weighted by Gram eigenvector r, divided by
  // the square root of its eigenvalue (so that it has unit length). Each product in single
  // precision, the sum in double.
  float* basis = m_kltBasis[sizeIdx];
  int numVectors = std::min(used, KLT_MAX_GRAM_BASIS_VECTORS);
  for (int r = 0; r < numVectors; r++)
  {
    const double lambda = m_kltEigenvalues[r];
    if (lambda < KLT_EIGENVALUE_FLOOR)
    {
      numVectors = r;
      break;
    }
    const double norm = std::sqrt(lambda);
    const float* v = m_kltGramEigenvectors + size_t(r) * KLT_GRAM_EIGENVECTOR_STRIDE;
    for (int j = 0; j < dim; j++)
    {
      double sum = 0;
      for (int k = 0; k < used; k++)
      {
        const float product = float(m_kltCandidateBlocks[k][j]) * v[k];
        sum += double(product);
      }
      basis[r * dim + j] = float(sum / norm);
    }
  }
  makeIntegerBasis(basis, m_kltBasis16[sizeIdx], blockSize, numVectors);
  g_kltBasisTable[sizeIdx] = m_kltBasis16[sizeIdx];
  return true;
}

void TComTrQuant::forwardKlt(int bitDepth, const TCoeff* residual, TCoeff* coeff, int blockSize)
{
  const int16_t* basis = g_kltBasisTable[kltSizeIndex(blockSize)];
  assert(basis && "a KLT basis of the block size is derived before the transform");
  const int shift = bitDepth + 2 * log2Of(blockSize) - 5;
  activeKltKernels().forward(basis, residual, coeff, blockSize * blockSize, shift);
}

void TComTrQuant::inverseKlt(int bitDepth, const TCoeff* coeff, TCoeff* residual, int blockSize)
{
  const int16_t* basis = g_kltBasisTable[kltSizeIndex(blockSize)];
  assert(basis && "a KLT basis of the block size is derived before the transform");
  const int shift = 25 - bitDepth;
  activeKltKernels().inverse(basis, coeff, residual, blockSize * blockSize, shift);
}
