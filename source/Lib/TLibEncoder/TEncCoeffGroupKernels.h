#pragma once
// The per-group pre-pass of the coefficient writer and its bit counter: what the syntax of
// one 4x4 coefficient group needs from the levels alone, before the adaptive contexts are
// touched. Plain form in TEncCoeffGroupKernels.cpp, SSE4.1 form in
// x86/TEncCoeffGroupKernels_sse41.cpp; both give identical results for any levels.

#include <cstdint>

#include "TLibCommon/CommonDef.h"

// The group's 16 positions in scan order (entry i is scan position 16 g + i): context
// offsets from each position's template, before the first-coefficient rule of the TU's
// last group, and the levels (magnitudes by position in the group, 4 dy + dx).
struct CoeffGroupAnalysis
{
  uint8_t sigCtx[16];       // significance context offset
  uint8_t greater1Ctx[16];  // greater-than-one context offset
  uint8_t greater2Ctx[16];  // greater-than-two context offset
  uint8_t riceParam[16];    // Rice parameter of the template
  uint32_t absLevel[16];    // by position in the group
  uint32_t sigMask;   // bit i: level i is non-zero
  uint32_t signMask;  // bit i: level i is negative
};

// The positions of a 4x4 group of a TU 2^log2Width coefficients wide whose top-left
// coefficient is at raster position origin, x0 + y0 = diagonal0 for it; rasterOrder[i] is
// the position (4 dy + dx in the group) of scan entry i. Shares are the packed template
// shares (coeffctx::packedTemplateShare) of the padded block of TComCoeffTemplate.h, at
// the group's top-left: the group writes its 16 shares there first (zero for zero levels),
// then reads every template, whose other shares (the groups right of and below it) must
// already be there.
struct CoeffGroupGeometry
{
  int log2Width;
  uint32_t origin;
  int diagonal0;
  uint8_t rasterOrder[16];
};

typedef void (*CoeffGroupAnalysisKernel)(const TCoeff* levels, uint32_t* shares, int shareStride,
                                         const CoeffGroupGeometry& group, bool chroma, CoeffGroupAnalysis& out);

struct CoeffGroupKernels
{
  CoeffGroupAnalysisKernel analyseGroup;
};

extern const CoeffGroupKernels g_coeffGroupKernelsPlain;
extern const CoeffGroupKernels g_coeffGroupKernelsSse41;

// The table of one form; the avx2 set serves the SSE4.1 form.
const CoeffGroupKernels& getCoeffGroupKernels(KernelIsa isa);

// The form the codec runs (KERNEL_ISA_ACTIVE, chosen once per process).
inline const CoeffGroupKernels& activeCoeffGroupKernels()
{
  return activeKernelTable<CoeffGroupKernels, getCoeffGroupKernels>();
}
