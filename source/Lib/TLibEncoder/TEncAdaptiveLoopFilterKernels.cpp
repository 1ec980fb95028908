// Plain forms of the ALF encoder's statistics kernels.

#include "TEncAdaptiveLoopFilterKernels.h"

#include <cassert>

// Sums pairs of point-symmetric samples over a diamond around one sample, and adds the products of
// two such sample vectors into 32-bit accumulators. Only the upper triangle is filled, since the
// matrix is symmetric. Callers reach both functions through a table picked by instruction set.
void alfGatherTapSumsPlain(int* out, const Pel* plane, int row, int column, int halfSize, int transform, int stride)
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
    // Negating both offsets reaches the point-symmetric partner, so one coefficient serves two
    // taps; with transform 3, (dy, dx) = (-1, 2) reads (-2, -1) and (2, 1).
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

namespace
{
void accumulatePairPlain(int32_t* matrix, int32_t* vector, const int* x0, const int* x1, int d0, int d1, int count)
{
  for (int k = 0; k < count; k++)
  {
    int32_t* row = matrix + k * ALF_STAT_STRIDE;
    const int a0 = x0[k];
    const int a1 = x1[k];
    for (int l = k; l < count; l++)
    {
      row[l] += a0 * x0[l] + a1 * x1[l];
    }
    vector[k] += d0 * a0 + d1 * a1;
  }
}
}  // namespace

const AlfStatisticsKernels g_alfStatisticsKernelsPlain = { alfGatherTapSumsPlain, accumulatePairPlain };

const AlfStatisticsKernels& getAlfStatisticsKernels(KernelIsa isa)
{
  return selectKernelTable(isa, g_alfStatisticsKernelsPlain, g_alfStatisticsKernelsSse41);
}
