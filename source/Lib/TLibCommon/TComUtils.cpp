// Plain (scalar) form of the block sample kernels: the reference that every vector
// form matches bit for bit, written for clarity rather than speed.

#include "TComUtils.h"

#include <cstring>

namespace
{
// 16-bit two's-complement wrap of an int, without relying on narrowing conversions.
inline Pel wrap16(int v)
{
  return Pel(int16_t(uint16_t(unsigned(v) & 0xFFFFu)));
}

inline int saturate16(int v)
{
  return Clip3<int>(-32768, 32767, v);
}

void copyBlockBytesPlain(void* dst, int dstStrideBytes, const void* src, int srcStrideBytes, int widthBytes,
                         int height)
{
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  for (int y = 0; y < height; y++)
  {
    std::memcpy(d, s, widthBytes);
    d += dstStrideBytes;
    s += srcStrideBytes;
  }
}

void subtractBlocksPlain(const Pel* a, int strideA, const Pel* b, int strideB, Pel* dst, int dstStride, int width,
                         int height)
{
  for (int y = 0; y < height; y++, a += strideA, b += strideB, dst += dstStride)
  {
    for (int x = 0; x < width; x++)
    {
      dst[x] = wrap16(a[x] - b[x]);
    }
  }
}

void addBlocksClippedPlain(const Pel* a, int strideA, const Pel* b, int strideB, Pel* dst, int dstStride, Pel minVal,
                           Pel maxVal, int width, int height)
{
  for (int y = 0; y < height; y++, a += strideA, b += strideB, dst += dstStride)
  {
    for (int x = 0; x < width; x++)
    {
      dst[x] = clampSample(minVal, maxVal, wrap16(a[x] + b[x]));
    }
  }
}

void applyIlluminationCompModelPlain(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                                     int scale, int offset, ComponentID compID, int /*bitDepth*/)
{
  assert(width % 2 == 0);
  assert(height % 2 == 0);
  const Pel minVal = Pel(g_ClipParam.min(compID));
  const Pel maxVal = Pel(g_ClipParam.max(compID));
  for (int y = 0; y < height; y++, src += srcStride, dst += dstStride)
  {
    for (int x = 0; x < width; x++)
    {
      dst[x] = clampSample(minVal, maxVal, Pel(saturate16(((scale * src[x]) >> 5) + offset)));
    }
  }
}

void shiftBlockToIntermediatePlain(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                                   int shift)
{
  assert(shift >= 0);
  assert(shift < 16);
  for (int y = 0; y < height; y++, src += srcStride, dst += dstStride)
  {
    for (int x = 0; x < width; x++)
    {
      dst[x] = wrap16(int(unsigned(src[x]) << shift) - IF_INTERNAL_OFFS);
    }
  }
}

void shiftBlockToIntermediateEvenPlain(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                                       int shift)
{
  assert(width % 2 == 0);
  assert(height % 2 == 0);
  shiftBlockToIntermediatePlain(src, srcStride, dst, dstStride, width, height, shift);
}

void shiftBlockFromIntermediatePlain(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                                     int shift, Pel minVal, Pel maxVal, ComponentID /*compID*/)
{
  assert(shift >= 0);
  assert(shift < 16);
  const int round = IF_INTERNAL_OFFS + ((1 << shift) >> 1);
  for (int y = 0; y < height; y++, src += srcStride, dst += dstStride)
  {
    for (int x = 0; x < width; x++)
    {
      dst[x] = clampSample(minVal, maxVal, Pel(saturate16((src[x] + round) >> shift)));
    }
  }
}

// Number of zero coefficients at the right end of a row of width coefficients.
int countTrailingZeros(const TCoeff* row, int width)
{
  int x = width - 1;
  while (x >= 0 && row[x] == 0)
  {
    x--;
  }
  return width - 1 - x;
}

void findZeroCoefficientMarginsPlain(int width, int height, const TCoeff* coeff, int stride, int& zeroCols,
                                     int& zeroRows)
{
  zeroCols = 0;
  zeroRows = 0;
  // The lowest row holding a non-zero coefficient fixes the zero rows, and the zeros at
  // its right end bound the zero columns.
  int lastRow = height - 1;
  while (lastRow >= 0 && countTrailingZeros(coeff + lastRow * stride, width) == width)
  {
    lastRow--;
  }
  if (lastRow < 0)
  {
    return;  // all zero
  }
  zeroRows = height - 1 - lastRow;
  const int candidateCols = countTrailingZeros(coeff + lastRow * stride, width);
  zeroCols = candidateCols;
  // The first candidate column from the right that holds a non-zero coefficient in the
  // rows above ends the zero columns.
  for (int x = width - 1; x >= width - candidateCols; x--)
  {
    for (int y = lastRow; y >= 0; y--)
    {
      if (coeff[y * stride + x] != 0)
      {
        zeroCols = width - 1 - x;
        return;
      }
    }
  }
}

void copyDoubleArrayPlain(const double* src, double* dst, int count)
{
  for (int i = 0; i < count; i++)
  {
    dst[i] = src[i];
  }
}
}  // namespace

const BlockKernels g_blockKernelsPlain = {
  copyBlockBytesPlain,
  subtractBlocksPlain,
  addBlocksClippedPlain,
  applyIlluminationCompModelPlain,
  shiftBlockToIntermediatePlain,
  shiftBlockToIntermediateEvenPlain,
  shiftBlockFromIntermediatePlain,
  findZeroCoefficientMarginsPlain,
  copyDoubleArrayPlain,
};

const BlockKernels& getBlockKernels(KernelIsa isa)
{
  return selectKernelTable(isa, g_blockKernelsPlain, g_blockKernelsSse41);
}
