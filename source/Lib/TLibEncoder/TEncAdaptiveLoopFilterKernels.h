#pragma once
// The pixel loops of the ALF encoder's statistics: the tap sums of one sample for a
// shape, and the accumulation of the correlation products of two samples of the same
// class. Plain forms in TEncAdaptiveLoopFilterKernels.cpp, SSE4.1 forms in
// x86/TEncAdaptiveLoopFilterKernels_sse41.cpp; both give identical sums.

#include <cstdint>

#include "TLibCommon/CommonDef.h"

// Row stride of the 32-bit accumulator matrices and length of the vectors (a multiple
// of 4 above 21 coefficients); entries beyond the count are scratch.
static const int ALF_STAT_STRIDE = 24;

// One value per coefficient of the shape of half size halfSize for the sample at (row,
// column) of a plane with at least halfSize valid samples beyond every edge: the pair sums
// of the upper-half positions in raster order (transform 0 as is, 1 transposed, 2
// mirrored, 3 rotated), then the centre sample. stride in samples.
typedef void (*AlfGatherTapSumsKernel)(int* out, const Pel* plane, int row, int column, int halfSize, int transform,
                                       int stride);

// Adds, for two samples with tap sums x0 and x1 and targets d0 and d1, the upper triangle
// of x0 x0^T + x1 x1^T (count x count, row stride ALF_STAT_STRIDE) to matrix and
// d0 x0 + d1 x1 to vector, in 32 bits. Every tap sum and target fits 16 bits signed; the
// caller flushes the accumulators before a sum can pass 2^31.
typedef void (*AlfAccumulatePairKernel)(int32_t* matrix, int32_t* vector, const int* x0, const int* x1, int d0,
                                        int d1, int count);

struct AlfStatisticsKernels
{
  AlfGatherTapSumsKernel gatherTapSums;
  AlfAccumulatePairKernel accumulatePair;
};

extern const AlfStatisticsKernels g_alfStatisticsKernelsPlain;
void alfGatherTapSumsPlain(int* out, const Pel* plane, int row, int column, int halfSize, int transform, int stride);
extern const AlfStatisticsKernels g_alfStatisticsKernelsSse41;

const AlfStatisticsKernels& getAlfStatisticsKernels(KernelIsa isa);

inline const AlfStatisticsKernels& activeAlfStatisticsKernels()
{
  return activeKernelTable<AlfStatisticsKernels, getAlfStatisticsKernels>();
}
