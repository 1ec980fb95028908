#pragma once
// Sample kernels of the block buffer (TComYuv): the bi-prediction average of two
// intermediate-precision predictions, the clipping copy and the extrapolation 2a - b.
// Free functions over pointer + stride (strides in samples), gathered in a YuvKernels
// table per instruction-set form (plain in TComYuvKernels.cpp, SSE4.1 in
// x86/TComYuvKernels_sse41.cpp); the plain form is the reference every other form
// matches bit for bit. Every kernel takes any width and height.

#include "CommonDef.h"

struct YuvKernels
{
  // dst = clip(minVal, maxVal, (p0 + p1 + offset) >> shift), the sum formed in 32 bits
  // with an arithmetic shift; 0 <= shift < 32.
  void (*averageBlocks)(const Pel* p0, int stride0, const Pel* p1, int stride1, Pel* dst, int dstStride, int width,
                        int height, int shift, int offset, Pel minVal, Pel maxVal);
  // dst = clip(minVal, maxVal, src).
  void (*copyBlockClipped)(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, Pel minVal,
                           Pel maxVal);
  // dst = 2 * dst - other, formed in 32 bits: clipped to minVal..maxVal when clip is set,
  // else its low 16 bits are stored.
  void (*doubleAndSubtractBlocks)(Pel* dst, int dstStride, const Pel* other, int otherStride, int width, int height,
                                  bool clip, Pel minVal, Pel maxVal);
};

// The per-sample formulas of the kernels, shared by every form's scalar path.
inline Pel averageSample(int a, int b, int shift, int offset, Pel minVal, Pel maxVal)
{
  return Pel(Clip3<int>(minVal, maxVal, (a + b + offset) >> shift));
}

inline Pel doubleAndSubtractSample(int a, int b, bool clip, Pel minVal, Pel maxVal)
{
  const int v = 2 * a - b;
  return clip ? Pel(Clip3<int>(minVal, maxVal, v)) : Pel(int16_t(uint16_t(unsigned(v) & 0xFFFFu)));
}

extern const YuvKernels g_yuvKernelsPlain;
extern const YuvKernels g_yuvKernelsSse41;

const YuvKernels& getYuvKernels(KernelIsa isa);

inline const YuvKernels& activeYuvKernels()
{
  return activeKernelTable<YuvKernels, getYuvKernels>();
}

// dst = (s0 + s1 + 1) >> 1 per sample, in int (the result always fits 16 bits).
inline void averageBlocksRounded(const Pel* s0, int stride0, const Pel* s1, int stride1, Pel* dst, int dstStride,
                                 int width, int height)
{
  activeYuvKernels().averageBlocks(s0, stride0, s1, stride1, dst, dstStride, width, height, 1, 1, INT16_MIN,
                                   INT16_MAX);
}
