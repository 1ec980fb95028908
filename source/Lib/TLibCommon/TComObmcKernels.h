#pragma once
// Sample kernels of overlapped block motion compensation: the blend of a neighbour's
// prediction into the lines of a block nearest the shared edge, and its inverse for the
// motion-estimation target. Free functions over pointer + stride (strides in samples),
// gathered in an ObmcKernels table per instruction-set form (plain in TComObmcKernels.cpp,
// SSE4.1 in x86/TComObmcKernels_sse41.cpp); the plain form is the reference every other
// form matches bit for bit.

#include "CommonDef.h"

static const int OBMC_MAX_LINES = 4;

struct ObmcKernels
{
  // Lines 0 .. numLines - 1 (1 to OBMC_MAX_LINES, at most the block's extent across the
  // lines) of a width x height block, line 0 the one touching the shared edge: rows when
  // rows is set (line 0 the top row, or the bottom one with fromEnd: above and below
  // edges), else columns (line 0 the left column, or the right one with fromEnd). Line j
  // is weighted by 1 / 2^(j+2): blend P + ((N - P + 2^(j+1)) >> (j+2)), which equals
  // ((2^(j+2) - 1) P + N + 2^(j+1)) >> (j+2); remove T + ((T - N + 2^(j+1)) >> (j+2)).
  // Formed in 32 bits with arithmetic shifts, the low 16 bits stored, no clipping.
  void (*blendLines)(Pel* block, int blockStride, const Pel* neighbour, int neighbourStride, int width, int height,
                     bool rows, bool fromEnd, int numLines, bool remove);
};

// One sample of line j: the formula every form shares for its scalar path.
inline Pel obmcBlendSample(int p, int n, int line, bool remove)
{
  const int shift = line + 2;
  const int d = remove ? p - n : n - p;
  return Pel(p + ((d + (1 << (shift - 1))) >> shift));
}

extern const ObmcKernels g_obmcKernelsPlain;
extern const ObmcKernels g_obmcKernelsSse41;

const ObmcKernels& getObmcKernels(KernelIsa isa);

inline const ObmcKernels& activeObmcKernels()
{
  return activeKernelTable<ObmcKernels, getObmcKernels>();
}
