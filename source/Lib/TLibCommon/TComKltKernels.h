#pragma once
// Kernels of the template-matching KLT: the two template costs of the candidate searches
// and the matrix products of the forward and inverse KLT. Each form fills one KltKernels
// table (plain scalar in TComKltKernels.cpp, SSE4.1 in x86/TComKltKernels_sse41.cpp); the
// codec calls the active table, tests and benchmarks take either. Every form gives
// bit-identical results.

#include <cstdlib>

#include "CommonDef.h"

// Samples of the largest KLT block (32 x 32): the largest dim of the matrix products.
static const int KLT_MAX_DIMENSION = 1024;

// Sum of absolute differences over the L-shaped template of a P x P patch, P = blockSize +
// templateSize: rows 0..T-1 across P samples, then rows T..P-1 across their first T
// samples. cur and ref point to the top-left sample of the patch (T rows above and T
// columns left of the block). The sum runs row by row and stops after the first row at
// which it exceeds worstCost, returning the partial sum (a caller rejects such a cost).
// The samples lie in [0, 32767] (reconstructed and predicted samples).
typedef int (*KltTemplateCostKernel)(const Pel* cur, int curStride, const Pel* ref, int refStride, int blockSize,
                                     int templateSize, int worstCost);
// The same over the whole patchSize x patchSize patch.
typedef int (*KltPatchCostKernel)(const Pel* cur, int curStride, const Pel* ref, int refStride, int patchSize,
                                  int worstCost);

// Forward KLT of one block of dim samples: coeff[k] = (sum_j basis[k * dim + j] * residual[j]
// + 2^(shift - 1)) >> shift for every row k, the sum in 64 bits, the result truncated to
// 32 bits; dim <= KLT_MAX_DIMENSION. The residual values lie in the 16-bit range (they
// come from samples) and the basis values in [-32767, 32767] (the integer basis saturates).
typedef void (*KltForwardKernel)(const int16_t* basis, const TCoeff* residual, TCoeff* coeff, int dim, int shift);
// Inverse KLT: residual[j] = (sum_k basis[k * dim + j] * coeff[k] + 2^(shift - 1)) >> shift,
// the sum in 64 bits, the result truncated to 32 bits; any 32-bit coefficients.
// dim <= KLT_MAX_DIMENSION.
typedef void (*KltInverseKernel)(const int16_t* basis, const TCoeff* coeff, TCoeff* residual, int dim, int shift);

// Sum of |a - b| over one row of width samples.
inline int kltRowSadPlain(const Pel* a, const Pel* b, int width)
{
  int sum = 0;
  for (int x = 0; x < width; x++)
  {
    sum += std::abs(int(a[x]) - int(b[x]));
  }
  return sum;
}

// The row walks of the two costs, shared by the forms: rowSad(a, b, width) sums one row.
template <typename RowSad>
inline int kltTemplateCostByRows(const Pel* cur, int curStride, const Pel* ref, int refStride, int blockSize,
                                 int templateSize, int worstCost, RowSad&& rowSad)
{
  const int patchSize = blockSize + templateSize;
  int sum = 0;
  for (int y = 0; y < patchSize; y++)
  {
    sum += rowSad(cur + y * curStride, ref + y * refStride, y < templateSize ? patchSize : templateSize);
    if (sum > worstCost)
    {
      break;
    }
  }
  return sum;
}

template <typename RowSad>
inline int kltPatchCostByRows(const Pel* cur, int curStride, const Pel* ref, int refStride, int patchSize,
                              int worstCost, RowSad&& rowSad)
{
  // The whole patch is the template walk with a template as thick as the patch.
  return kltTemplateCostByRows(cur, curStride, ref, refStride, 0, patchSize, worstCost, rowSad);
}

struct KltKernels
{
  KltTemplateCostKernel templateCost;
  KltPatchCostKernel patchCost;
  KltForwardKernel forward;
  KltInverseKernel inverse;
};

extern const KltKernels g_kltKernelsPlain;
extern const KltKernels g_kltKernelsSse41;

// The table of one form.
const KltKernels& getKltKernels(KernelIsa isa);

// The form the codec runs (KERNEL_ISA_ACTIVE, chosen once per process).
inline const KltKernels& activeKltKernels()
{
  return activeKernelTable<KltKernels, getKltKernels>();
}

// The template costs of the candidate searches through the active table.
inline int getIntraKltTemplateCost(const Pel* cur, int curStride, const Pel* ref, int refStride, int blockSize,
                                   int templateSize, int worstCost)
{
  return activeKltKernels().templateCost(cur, curStride, ref, refStride, blockSize, templateSize, worstCost);
}
inline int getInterKltPatchCost(const Pel* cur, int curStride, const Pel* ref, int refStride, int patchSize,
                                int worstCost)
{
  return activeKltKernels().patchCost(cur, curStride, ref, refStride, patchSize, worstCost);
}
