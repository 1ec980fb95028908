#pragma once
// Block sample kernels: the inner loops that every sample buffer and most prediction
// code run over rectangular blocks. Free functions over pointer + stride; strides are
// in samples except for copyBlockBytes, whose strides and width are in bytes. They own
// nothing and keep no state. No kernel assumes any alignment of pointers or strides.
//
// Intermediate precision of motion compensation: a sample of bit depth B is carried
// as (sample << S) - 8192 with S = max(2, 14 - B); callers compute S.
//
// Dispatch: the kernels sit in a BlockKernels table, one table per instruction-set
// form (plain scalar in TComUtils.cpp, SSE4.1 in x86/TComUtils_sse41.cpp). The free
// functions below call the table of KERNEL_ISA_ACTIVE; tests and benchmarks take any
// form with getBlockKernels. The plain form is the reference every other form matches
// bit for bit.

#include "CommonDef.h"

static const int IF_INTERNAL_OFFS = 1 << 13;  // 8192, the intermediate offset

// One slot per kernel. Every form fills every slot, and each slot's contract is the one
// of the free function of the same name below.
struct BlockKernels
{
  void (*copyBlockBytes)(void* dst, int dstStrideBytes, const void* src, int srcStrideBytes, int widthBytes,
                         int height);
  void (*subtractBlocks)(const Pel* a, int strideA, const Pel* b, int strideB, Pel* dst, int dstStride, int width,
                         int height);
  void (*addBlocksClipped)(const Pel* a, int strideA, const Pel* b, int strideB, Pel* dst, int dstStride,
                           Pel minVal, Pel maxVal, int width, int height);
  void (*applyIlluminationCompModel)(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                                     int scale, int offset, ComponentID compID, int bitDepth);
  void (*shiftBlockToIntermediate)(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                                   int shift);
  void (*shiftBlockToIntermediateEven)(const Pel* src, int srcStride, Pel* dst, int dstStride, int width,
                                       int height, int shift);
  void (*shiftBlockFromIntermediate)(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                                     int shift, Pel minVal, Pel maxVal, ComponentID compID);
  void (*findZeroCoefficientMargins)(int width, int height, const TCoeff* coeff, int stride, int& zeroCols,
                                     int& zeroRows);
  void (*copyDoubleArray)(const double* src, double* dst, int count);
};

// Both tables are constant-initialised, so the kernels may be called from any static
// initialiser.
extern const BlockKernels g_blockKernelsPlain;
extern const BlockKernels g_blockKernelsSse41;

// The table of one form.
const BlockKernels& getBlockKernels(KernelIsa isa);

inline const BlockKernels& activeBlockKernels()
{
  return activeKernelTable<BlockKernels, getBlockKernels>();
}

// Copies height rows of widthBytes bytes each. Any width and height. The one copy
// routine of all sample movement.
inline void copyBlockBytes(void* dst, int dstStrideBytes, const void* src, int srcStrideBytes, int widthBytes,
                           int height)
{
  activeBlockKernels().copyBlockBytes(dst, dstStrideBytes, src, srcStrideBytes, widthBytes, height);
}

// dst = a - b per sample, wrapping in 16 bits. Width and height even (not checked).
inline void subtractBlocks(const Pel* a, int strideA, const Pel* b, int strideB, Pel* dst, int dstStride, int width,
                           int height)
{
  activeBlockKernels().subtractBlocks(a, strideA, b, strideB, dst, dstStride, width, height);
}

// dst = max(minVal, min(maxVal, a + b)) with the sum formed in 16 bits (wrapping) before
// the clip. Width and height even (not checked).
inline void addBlocksClipped(const Pel* a, int strideA, const Pel* b, int strideB, Pel* dst, int dstStride,
                             Pel minVal, Pel maxVal, int width, int height)
{
  activeBlockKernels().addBlocksClipped(a, strideA, b, strideB, dst, dstStride, minVal, maxVal, width, height);
}

// Illumination compensation: dst = ((scale * s) >> 5) + offset (scale carries 5
// fractional bits, 32 is unity), saturated to 16 bits and clipped to the component's
// g_ClipParam bounds. (scale * s) + 32 * offset must fit in 32 bits. Width and height
// even (asserted); src and dst may be the same block.
inline void applyIlluminationCompModel(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                                       int scale, int offset, ComponentID compID, int bitDepth)
{
  activeBlockKernels().applyIlluminationCompModel(src, srcStride, dst, dstStride, width, height, scale, offset,
                                                  compID, bitDepth);
}

// dst = (s << shift) - 8192, wrapping in 16 bits. Any size; 0 <= shift < 16.
inline void shiftBlockToIntermediate(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                                     int shift)
{
  activeBlockKernels().shiftBlockToIntermediate(src, srcStride, dst, dstStride, width, height, shift);
}

// The same for blocks of even width and height (asserted); src and dst may be the same
// block.
inline void shiftBlockToIntermediateEven(const Pel* src, int srcStride, Pel* dst, int dstStride, int width,
                                         int height, int shift)
{
  activeBlockKernels().shiftBlockToIntermediateEven(src, srcStride, dst, dstStride, width, height, shift);
}

// dst = max(minVal, min(maxVal, (v + 8192 + round) >> shift)) with round = (1 << shift) >> 1,
// formed in 32 bits with an arithmetic shift and saturated to 16 bits before the clip.
// Any size; 0 <= shift < 16 (callers pass at least 2; shift 0 adds no rounding). Every
// sample clips to minVal/maxVal; compID names the component for the caller's
// convenience only (callers pass its g_ClipParam bounds as minVal/maxVal).
inline void shiftBlockFromIntermediate(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                                       int shift, Pel minVal, Pel maxVal, ComponentID compID)
{
  activeBlockKernels().shiftBlockFromIntermediate(src, srcStride, dst, dstStride, width, height, shift, minVal,
                                                  maxVal, compID);
}

// Counts the all-zero columns at the right and rows at the bottom of a coefficient
// block (stride in coefficients), so the inverse transform can skip them. An all-zero
// block gives 0 and 0 (nothing to skip is claimed). Any size.
inline void findZeroCoefficientMargins(int width, int height, const TCoeff* coeff, int stride, int& zeroCols,
                                       int& zeroRows)
{
  activeBlockKernels().findZeroCoefficientMargins(width, height, coeff, stride, zeroCols, zeroRows);
}

// Copies count doubles; the arrays must not overlap.
inline void copyDoubleArray(const double* src, double* dst, int count)
{
  activeBlockKernels().copyDoubleArray(src, dst, count);
}

inline Pel clampSample(Pel minVal, Pel maxVal, Pel v)
{
  return v < minVal ? minVal : (v > maxVal ? maxVal : v);
}

// The value clipped to the component's g_ClipParam {minimum, maximum}, in 32 bits.
inline int clipToComponentRange(int v, ComponentID compID)
{
  return Clip3<int>(g_ClipParam.min(compID), g_ClipParam.max(compID), v);
}
