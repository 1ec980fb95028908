#pragma once
// Sample kernel of the CNN loop filter: the network output of a sub-image (sample / 1023
// in single precision) back into samples. Free functions over pointer + stride
// (strides in samples) in a table per instruction-set form (plain in
// TComCNNLoopFilterKernels.cpp, SSE4.1 in x86/TComCNNLoopFilterKernels_sse41.cpp); the
// plain form is the reference every other form matches bit for bit.

#include "CommonDef.h"

struct CnnLoopFilterKernels
{
  // dst[y * dstStride + x] = trunc(min(hi, max(lo, src[y * width + x] * 1023))), all in
  // single precision; src holds width values per row; a NaN value gives lo. The bounds
  // satisfy 0 <= lo <= hi <= 32767 (exact in single precision), so the truncation of the
  // bounded value equals the bounded truncation.
  void (*networkOutputToSamples)(const float* src, int width, int height, Pel* dst, int dstStride, int lo,
                                 int hi);
};

// The per-sample formula, shared by every form's scalar path.
inline Pel networkOutputSample(float value, float lo, float hi)
{
  const float v = value * 1023.0f;
  const float bounded = v > lo ? (v < hi ? v : hi) : lo;
  return Pel(int(bounded));
}

extern const CnnLoopFilterKernels g_cnnLoopFilterKernelsPlain;
extern const CnnLoopFilterKernels g_cnnLoopFilterKernelsSse41;

const CnnLoopFilterKernels& getCnnLoopFilterKernels(KernelIsa isa);

inline const CnnLoopFilterKernels& activeCnnLoopFilterKernels()
{
  return activeKernelTable<CnnLoopFilterKernels, getCnnLoopFilterKernels>();
}
