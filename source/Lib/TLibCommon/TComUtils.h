#pragma once
// Block sample kernels: the inner loops that every sample buffer and most prediction
// code run over rectangular blocks. Free functions over pointer + stride; strides are
// in samples except for copyBlockBytes, whose strides and width are in bytes.
//
// Intermediate precision of motion compensation: a sample of bit depth B is carried
// as (sample << S) - 8192 with S = max(2, 14 - B); callers compute S.

#include "CommonDef.h"

static const int IF_INTERNAL_OFFS = 1 << 13;  // 8192, the intermediate offset

void copyBlockBytes(void* dst, int dstStrideBytes, const void* src, int srcStrideBytes, int widthBytes, int height);

// dst = a - b per sample, wrapping in 16 bits. Width and height even.
void subtractBlocks(const Pel* a, int strideA, const Pel* b, int strideB, Pel* dst, int dstStride, int width,
                    int height);

// dst = clip(a + b) with the sum formed in 16 bits. Width and height even.
void addBlocksClipped(const Pel* a, int strideA, const Pel* b, int strideB, Pel* dst, int dstStride, Pel minVal,
                      Pel maxVal, int width, int height);

// dst = clip(((scale * s) >> 5) + offset) to the component's clipping bounds; may run in place.
void applyIlluminationCompModel(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                                int scale, int offset, ComponentID compID, int bitDepth);

// dst = (s << shift) - 8192. Any size.
void shiftBlockToIntermediate(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                              int shift);
// The same for blocks of even width and height; may run in place.
void shiftBlockToIntermediateEven(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                                  int shift);

// dst = clip((v + 8192 + (1 << (shift - 1))) >> shift). Any size; shift >= 1.
void shiftBlockFromIntermediate(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                                int shift, Pel minVal, Pel maxVal, ComponentID compID);

// Counts the all-zero columns at the right and rows at the bottom of a coefficient block.
void findZeroCoefficientMargins(int width, int height, const TCoeff* coeff, int stride, int& zeroCols,
                                int& zeroRows);

void copyDoubleArray(const double* src, double* dst, int count);

inline Pel clampSample(Pel minVal, Pel maxVal, Pel v)
{
  return v < minVal ? minVal : (v > maxVal ? maxVal : v);
}

inline int clipToComponentRange(int v, ComponentID compID)
{
  return Clip3<int>(g_ClipParam.min(compID), g_ClipParam.max(compID), v);
}
