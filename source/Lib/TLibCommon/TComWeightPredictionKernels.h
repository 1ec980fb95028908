#pragma once
// Sample kernels of explicit weighted prediction: weighted averages of intermediate-
// precision predictions (sample << S) - 8192 into final samples. Free functions over
// pointer + stride (strides in samples), in a WeightPredictionKernels table per
// instruction-set form (plain in TComWeightPredictionKernels.cpp, SSE4.1 in
// x86/TComWeightPredictionKernels_sse41.cpp); the plain form is the reference. Any width
// and height. Sums are formed in wrapping 32-bit arithmetic with arithmetic shifts, so
// every form gives the same result for any input.

#include "CommonDef.h"
#include "TComUtils.h"

struct WeightPredictionKernels
{
  // dst = clip((w0 * (p0 + 8192) + w1 * (p1 + 8192) + addend) >> shift); 0 <= shift < 32.
  void (*weightBiBlock)(const Pel* p0, int stride0, const Pel* p1, int stride1, Pel* dst, int dstStride, int width,
                        int height, int w0, int w1, int addend, int shift, Pel minVal, Pel maxVal);
  // dst = clip(((w * (p + 8192) + round) >> shift) + offset); 0 <= shift < 32.
  void (*weightUniBlock)(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, int w,
                         int round, int shift, int offset, Pel minVal, Pel maxVal);
};

extern const WeightPredictionKernels g_weightPredictionKernelsPlain;
extern const WeightPredictionKernels g_weightPredictionKernelsSse41;

const WeightPredictionKernels& getWeightPredictionKernels(KernelIsa isa);

inline const WeightPredictionKernels& activeWeightPredictionKernels()
{
  return activeKernelTable<WeightPredictionKernels, getWeightPredictionKernels>();
}

// One sample of each kernel; every form's scalar path uses them.
inline Pel weightBiSample(Pel p0, Pel p1, int w0, int w1, int addend, int shift, Pel minVal, Pel maxVal)
{
  const uint32_t sum = uint32_t(w0) * uint32_t(p0 + IF_INTERNAL_OFFS) + uint32_t(w1) * uint32_t(p1 + IF_INTERNAL_OFFS) +
                       uint32_t(addend);
  return Pel(Clip3<int>(minVal, maxVal, int32_t(sum) >> shift));
}

inline Pel weightUniSample(Pel p, int w, int round, int shift, int offset, Pel minVal, Pel maxVal)
{
  const uint32_t scaled = uint32_t(int32_t(uint32_t(w) * uint32_t(p + IF_INTERNAL_OFFS) + uint32_t(round)) >> shift);
  return Pel(Clip3<int>(minVal, maxVal, int32_t(scaled + uint32_t(offset))));
}
