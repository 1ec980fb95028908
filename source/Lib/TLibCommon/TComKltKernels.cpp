// Plain forms of the KLT kernels.

#include "TComKltKernels.h"

#include <algorithm>
#include <cstdlib>

namespace
{
int templateCostPlain(const Pel* cur, int curStride, const Pel* ref, int refStride, int blockSize, int templateSize,
                      int worstCost)
{
  // A result above worstCost may be a partial sum, so it serves to reject a position but not to
  // rank it.
  return kltTemplateCostByRows(cur, curStride, ref, refStride, blockSize, templateSize, worstCost, kltRowSadPlain);
}

int patchCostPlain(const Pel* cur, int curStride, const Pel* ref, int refStride, int patchSize, int worstCost)
{
  return kltPatchCostByRows(cur, curStride, ref, refStride, patchSize, worstCost, kltRowSadPlain);
}

void forwardPlain(const int16_t* basis, const TCoeff* residual, TCoeff* coeff, int dim, int shift)
{
  // Half of the divisor, for rounding to nearest; shift must be at least 1. With shift = 2 a sum
  // of 7 becomes (7 + 2) >> 2 = 2.
  const int64_t add = int64_t(1) << (shift - 1);
  for (int k = 0; k < dim; k++)
  {
    const int16_t* row = basis + size_t(k) * dim;
    int64_t sum = 0;
    for (int j = 0; j < dim; j++)
    {
      // Widened before multiplying: 1024 products of up to about 2^30 can reach about 2^40, beyond
      // 32 bits.
      sum += int64_t(row[j]) * residual[j];
    }
    coeff[k] = TCoeff((sum + add) >> shift);
  }
}

// Row by row, so that the basis is read in storage order; zero coefficients (most of them
// after quantisation) add nothing and are skipped.
void inversePlain(const int16_t* basis, const TCoeff* coeff, TCoeff* residual, int dim, int shift)
{
  int64_t sums[KLT_MAX_DIMENSION];
  // Each sum starts at the rounding offset, so the last loop needs just the shift. Only the first
  // dim entries are set, and dim must not exceed the array's length.
  std::fill(sums, sums + dim, int64_t(1) << (shift - 1));
  for (int k = 0; k < dim; k++)
  {
    const int64_t c = coeff[k];
    if (c == 0)
    {
      continue;
    }
    const int16_t* row = basis + size_t(k) * dim;
    for (int j = 0; j < dim; j++)
    {
      sums[j] += row[j] * c;
    }
  }
  for (int j = 0; j < dim; j++)
  {
    residual[j] = TCoeff(sums[j] >> shift);
  }
}
}  // namespace

const KltKernels g_kltKernelsPlain = {
  templateCostPlain,
  patchCostPlain,
  forwardPlain,
  inversePlain,
};

const KltKernels& getKltKernels(KernelIsa isa)
{
  return selectKernelTable(isa, g_kltKernelsPlain, g_kltKernelsSse41);
}
