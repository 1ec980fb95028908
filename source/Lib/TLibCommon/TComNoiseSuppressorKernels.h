#pragma once
// The patch distance of the noise suppressor: the sum of squared differences of two
// square patches (4 or 8 samples wide) over a run of rows. Plain form in
// TComNoiseSuppressorKernels.cpp, SSE4.1 form in x86/TComNoiseSuppressorKernels_sse41.cpp;
// both give identical results.

#include <cstdint>

#include "CommonDef.h"

// SSD of rows x width samples at a and b (same stride, in samples), width 4 or 8. The sum
// is exact when it is at most threshold; otherwise the result is threshold + 1 (the row
// loop may stop early), so a caller only ever keeps exact sums. Pass INT32_MAX - 1 for the
// complete sum.
typedef int32_t (*PatchSsdKernel)(const Pel* a, const Pel* b, int stride, int width, int rows, int32_t threshold);

struct NoiseSuppressorKernels
{
  PatchSsdKernel patchSsd;
};

extern const NoiseSuppressorKernels g_noiseSuppressorKernelsPlain;
extern const NoiseSuppressorKernels g_noiseSuppressorKernelsSse41;

const NoiseSuppressorKernels& getNoiseSuppressorKernels(KernelIsa isa);

inline const NoiseSuppressorKernels& activeNoiseSuppressorKernels()
{
  return activeKernelTable<NoiseSuppressorKernels, getNoiseSuppressorKernels>();
}
