#pragma once
// The pixel loops of the noise suppressor: the patch distances of a search (sums of squared
// differences of square patches over a run of rows), the nearest candidates of a search, the
// sample moments of a patch (its variance test), the group shrinkage (the transform of a
// patch group across its patches, the table shrinkage and the aggregation into sums and
// weights) and the denoised samples from the sums and weights. Plain forms in TComNoiseSuppressorKernels.cpp, SSE4.1 forms in
// x86/TComNoiseSuppressorKernels_sse41.cpp; both give identical results. The avx2 set
// runs the SSE4.1 forms: with the table look-ups done by gathers, AVX2 forms gained at most
// 1.3x over them on this processor class (1.5x would be needed to keep them).

#include <cstdint>

#include "CommonDef.h"

// Patch distances of one search: distances[i] is the sum of squared differences of the
// rows x width samples (width 4 or 8) at ref and at ref + offsets[i] (same stride, in
// samples), for i < count. Each sum is exact when it is at most threshold; otherwise the
// result is threshold + 1 (the sum may stop early), so a caller that keeps only distances
// within this threshold, or within a lower one, keeps exact sums. Pass INT32_MAX - 1 for
// the complete sums.
typedef void (*PatchSsdKernel)(const Pel* ref, int stride, const int* offsets, int count, int width, int rows,
                               int32_t threshold, int32_t* distances);

// The sample sum and the sum of squared samples of the patchSize x patchSize patch (side 4
// or 8, samples of at most 10 bits, stride in samples).
typedef void (*PatchMomentsKernel)(const Pel* patch, int stride, int patchSize, int32_t* sum, int32_t* sumSquares);

// The k (1 to 12) nearest candidates of a search: of the count (at most 1024) distances
// a[i] + b[i] (a[i] alone when b is null) those at most threshold (below 2^22), as keys
// distance x 1024 + i in increasing order, so equal distances by index. Returns how many
// keys were written (at most k).
typedef int (*NearestKeysKernel)(const int32_t* a, const int32_t* b, int count, int32_t threshold, int k,
                                 uint32_t* keys);

// Collaborative filtering of one group of groupSize (1, 2, 4 or 8) patches of
// patchSize x patchSize samples (2, 4 or 8) at the given positions of plane (samples of
// at most 10 bits in magnitude, stride in samples). For every offset (y, x) inside the
// patch the groupSize co-located samples are Walsh-Hadamard transformed across the group
// (Sylvester order), each coefficient c replaced by sign(c) x gains[|c|], transformed
// back, and each patch's estimate e gains e x 8 / groupSize in its sum (units of 1/8
// sample) and 1 in its weight, at the patch's own sample. gains holds the shrunk magnitude
// of every coefficient magnitude 0 .. 1024 groupSize - 1, each at most its magnitude, so
// that every partial sum of the inverse transform is at most the sum of the coefficient
// magnitudes, groupSize^1.5 x 1023, and every estimate in eighths (8 / groupSize times
// such a sum) at most 8 groupSize^0.5 x 1023: both below 2^15. A group of one adds its
// samples x 8 without shrinkage (gains unused). Patches of a group may overlap: every
// estimate is added, one patch after the other.
typedef void (*GroupShrinkKernel)(const Pel* plane, int32_t* sums, int16_t* weights, const uint32_t* positions,
                                  int groupSize, int patchSize, int stride, const int16_t* gains);

// The same filtering of one group on two planes of the same geometry (the chroma planes):
// the sums of each plane gain its estimates, and weights (shared by both) gains 1 once at
// every estimated sample.
typedef void (*GroupShrinkPairKernel)(const Pel* planeA, const Pel* planeB, int32_t* sumsA, int32_t* sumsB,
                                      int16_t* weights, const uint32_t* positions, int groupSize, int patchSize,
                                      int stride, const int16_t* gains);

// The denoised samples of a run of count samples: (q + 512) >> 10 clipped to
// [0, maxValue], with q = 128 sums[i] / max(weights[i], 1) truncated towards zero (the
// estimate in units of 1/1024 sample; sums in eighths). Every sum is the sum of
// weights[i] estimates below 2^15 eighths in magnitude (0 without any), so |q| < 2^22.
typedef void (*ResolveEstimatesKernel)(Pel* out, const int32_t* sums, const int16_t* weights, int count, int maxValue);

struct NoiseSuppressorKernels
{
  PatchSsdKernel patchSsd;
  GroupShrinkKernel shrinkGroup;
  NearestKeysKernel nearestKeys;
  PatchMomentsKernel patchMoments;
  GroupShrinkPairKernel shrinkGroupPair;
  ResolveEstimatesKernel resolveEstimates;
};

extern const NoiseSuppressorKernels g_noiseSuppressorKernelsPlain;
extern const NoiseSuppressorKernels g_noiseSuppressorKernelsSse41;
// The table of one form.
const NoiseSuppressorKernels& getNoiseSuppressorKernels(KernelIsa isa);

// The form the codec runs (KERNEL_ISA_ACTIVE, chosen once per process).
inline const NoiseSuppressorKernels& activeNoiseSuppressorKernels()
{
  return activeKernelTable<NoiseSuppressorKernels, getNoiseSuppressorKernels>();
}
