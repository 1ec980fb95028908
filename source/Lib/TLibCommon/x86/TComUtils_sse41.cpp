// SSE4.1 form of the block sample kernels: 128-bit vectors of eight 16-bit samples
// (four 32-bit intermediates where products or rounding need the room), unaligned
// loads and stores throughout. Each kernel matches its plain form in TComUtils.cpp bit
// for bit; the odd last column of the any-size kernels is left to the plain form.

#include "TLibCommon/TComUtils.h"

#include <cstring>
#include <type_traits>

#include <smmintrin.h>

#include "SampleSteps_sse41.h"

// The walkers below take the per-step work as lambdas; flattening each kernel inlines
// them all, so the loops keep pointers and constants in registers.
#define VEX_FLATTEN __attribute__((flatten))

namespace
{
template <int N> using Lanes = sse41::SampleCount<N>;
using sse41::clipSamples;
using sse41::loadSamples;
using sse41::storeSamples;

// Calls rowFn(y) for every row, four rows per iteration, then two, then one.
template <typename RowFn> inline void forEachRow(int height, RowFn rowFn)
{
  int y = 0;
  for (; y + 4 <= height; y += 4)
  {
    rowFn(y);
    rowFn(y + 1);
    rowFn(y + 2);
    rowFn(y + 3);
  }
  if (y + 2 <= height)
  {
    rowFn(y);
    rowFn(y + 1);
    y += 2;
  }
  if (y < height)
  {
    rowFn(y);
  }
}

// Walks the first (width & ~1) columns of a block for an element-wise kernel:
// step(Lanes<N>(), x, y) handles N samples from column x of row y, eight per step while
// they last, then four, then two. The odd last column, if any, is the caller's.
template <typename StepFn> inline void forEachVectorStep(int width, int height, StepFn step)
{
  const int width8 = width & ~7;
  const bool has4 = (width & 4) != 0;
  const bool has2 = (width & 2) != 0;
  forEachRow(height, [=](int y) {
    int x = 0;
    for (; x < width8; x += 8)
    {
      step(Lanes<8>(), x, y);
    }
    if (has4)
    {
      step(Lanes<4>(), x, y);
      x += 4;
    }
    if (has2)
    {
      step(Lanes<2>(), x, y);
    }
  });
}

// Applies f to the 32-bit sign extensions of the N samples of v and packs the results
// back into 16-bit lanes with saturation.
template <int N, typename F> inline __m128i mapWidened(__m128i v, F f)
{
  const __m128i lo = f(_mm_cvtepi16_epi32(v));
  if constexpr (N == 8)
  {
    return _mm_packs_epi32(lo, f(_mm_cvtepi16_epi32(_mm_srli_si128(v, 8))));
  }
  else
  {
    return _mm_packs_epi32(lo, lo);
  }
}

VEX_FLATTEN
void copyBlockBytesSse41(void* dst, int dstStrideBytes, const void* src, int srcStrideBytes, int widthBytes,
                         int height)
{
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  const int width16 = widthBytes & ~15;
  forEachRow(height, [=](int y) {
    const uint8_t* sr = s + ptrdiff_t(y) * srcStrideBytes;
    uint8_t* dr = d + ptrdiff_t(y) * dstStrideBytes;
    int x = 0;
    for (; x + 64 <= width16; x += 64)
    {
      const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sr + x));
      const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sr + x + 16));
      const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sr + x + 32));
      const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sr + x + 48));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dr + x), v0);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dr + x + 16), v1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dr + x + 32), v2);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dr + x + 48), v3);
    }
    for (; x < width16; x += 16)
    {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dr + x), _mm_loadu_si128(reinterpret_cast<const __m128i*>(sr + x)));
    }
    if (widthBytes & 8)
    {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dr + x), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(sr + x)));
      x += 8;
    }
    if (widthBytes & 4)
    {
      std::memcpy(dr + x, sr + x, 4);
      x += 4;
    }
    for (; x < widthBytes; x++)
    {
      dr[x] = sr[x];
    }
  });
}

VEX_FLATTEN
void subtractBlocksSse41(const Pel* a, int strideA, const Pel* b, int strideB, Pel* dst, int dstStride, int width,
                         int height)
{
  forEachVectorStep(width, height, [=](auto lanes, int x, int y) {
    constexpr int N = decltype(lanes)::value;
    const __m128i va = loadSamples<N>(a + y * strideA + x);
    const __m128i vb = loadSamples<N>(b + y * strideB + x);
    storeSamples<N>(dst + y * dstStride + x, _mm_sub_epi16(va, vb));
  });
}

VEX_FLATTEN
void addBlocksClippedSse41(const Pel* a, int strideA, const Pel* b, int strideB, Pel* dst, int dstStride, Pel minVal,
                           Pel maxVal, int width, int height)
{
  const __m128i vMin = _mm_set1_epi16(minVal);
  const __m128i vMax = _mm_set1_epi16(maxVal);
  forEachVectorStep(width, height, [=](auto lanes, int x, int y) {
    constexpr int N = decltype(lanes)::value;
    const __m128i va = loadSamples<N>(a + y * strideA + x);
    const __m128i vb = loadSamples<N>(b + y * strideB + x);
    storeSamples<N>(dst + y * dstStride + x, clipSamples(_mm_add_epi16(va, vb), vMin, vMax));
  });
}

inline bool fitsInt16(int v)
{
  return v >= -32768 && v <= 32767;
}

VEX_FLATTEN
void applyIlluminationCompModelSse41(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                                     int scale, int offset, ComponentID compID, int bitDepth)
{
  assert(width % 2 == 0);
  assert(height % 2 == 0);
  const __m128i vMin = _mm_set1_epi16(Pel(g_ClipParam.min(compID)));
  const __m128i vMax = _mm_set1_epi16(Pel(g_ClipParam.max(compID)));
  // Up to 10 bits the model is one multiply-add of (s, 1) with (scale, 32 * offset),
  // which needs both factors in 16 bits; (s * scale + 32 * offset) >> 5 equals
  // ((s * scale) >> 5) + offset. Otherwise the scale multiplies in 32 bits.
  const bool offsetFits = offset >= -1024 && offset <= 1023;
  if (bitDepth <= 10 && fitsInt16(scale) && offsetFits)
  {
    const __m128i factors = _mm_set1_epi32(int32_t(uint32_t(offset * 32) << 16 | (uint32_t(scale) & 0xFFFFu)));
    const __m128i one = _mm_set1_epi16(1);
    forEachVectorStep(width, height, [=](auto lanes, int x, int y) {
      constexpr int N = decltype(lanes)::value;
      const __m128i s = loadSamples<N>(src + y * srcStride + x);
      const __m128i lo = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(s, one), factors), 5);
      __m128i hi = lo;
      if constexpr (N == 8)
      {
        hi = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(s, one), factors), 5);
      }
      storeSamples<N>(dst + y * dstStride + x, clipSamples(_mm_packs_epi32(lo, hi), vMin, vMax));
    });
  }
  else
  {
    const __m128i vScale = _mm_set1_epi32(scale);
    const __m128i vOffset = _mm_set1_epi32(offset);
    auto model = [=](__m128i s32) {
      return _mm_add_epi32(_mm_srai_epi32(_mm_mullo_epi32(s32, vScale), 5), vOffset);
    };
    forEachVectorStep(width, height, [=](auto lanes, int x, int y) {
      constexpr int N = decltype(lanes)::value;
      const __m128i s = loadSamples<N>(src + y * srcStride + x);
      storeSamples<N>(dst + y * dstStride + x, clipSamples(mapWidened<N>(s, model), vMin, vMax));
    });
  }
}

VEX_FLATTEN
void shiftBlockToIntermediateSse41(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                                   int shift)
{
  assert(shift >= 0);
  assert(shift < 16);
  const __m128i count = _mm_cvtsi32_si128(shift);
  const __m128i offs = _mm_set1_epi16(IF_INTERNAL_OFFS);
  forEachVectorStep(width, height, [=](auto lanes, int x, int y) {
    constexpr int N = decltype(lanes)::value;
    const __m128i s = loadSamples<N>(src + y * srcStride + x);
    storeSamples<N>(dst + y * dstStride + x, _mm_sub_epi16(_mm_sll_epi16(s, count), offs));
  });
  if (width & 1)
  {
    g_blockKernelsPlain.shiftBlockToIntermediate(src + width - 1, srcStride, dst + width - 1, dstStride, 1, height,
                                                 shift);
  }
}

void shiftBlockToIntermediateEvenSse41(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                                       int shift)
{
  assert(width % 2 == 0);
  assert(height % 2 == 0);
  shiftBlockToIntermediateSse41(src, srcStride, dst, dstStride, width, height, shift);
}

VEX_FLATTEN
void shiftBlockFromIntermediateSse41(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                                     int shift, Pel minVal, Pel maxVal, ComponentID compID)
{
  assert(shift >= 0);
  assert(shift < 16);
  const __m128i count = _mm_cvtsi32_si128(shift);
  const __m128i round = _mm_set1_epi32(IF_INTERNAL_OFFS + ((1 << shift) >> 1));
  const __m128i vMin = _mm_set1_epi16(minVal);
  const __m128i vMax = _mm_set1_epi16(maxVal);
  auto toSample = [=](__m128i v32) { return _mm_sra_epi32(_mm_add_epi32(v32, round), count); };
  forEachVectorStep(width, height, [=](auto lanes, int x, int y) {
    constexpr int N = decltype(lanes)::value;
    const __m128i v = loadSamples<N>(src + y * srcStride + x);
    storeSamples<N>(dst + y * dstStride + x, clipSamples(mapWidened<N>(v, toSample), vMin, vMax));
  });
  if (width & 1)
  {
    g_blockKernelsPlain.shiftBlockFromIntermediate(src + width - 1, srcStride, dst + width - 1, dstStride, 1, height,
                                                   shift, minVal, maxVal, compID);
  }
}

// Index of the highest non-zero lane of four 32-bit lanes, -1 when all are zero.
inline int highestNonZeroLane(__m128i v)
{
  const int zeroMask = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, _mm_setzero_si128())));
  const int nonZero = ~zeroMask & 0xF;
  return nonZero ? 31 - __builtin_clz(unsigned(nonZero)) : -1;
}

bool isZeroRow(const TCoeff* row, int width)
{
  __m128i acc = _mm_setzero_si128();
  int x = 0;
  for (; x + 4 <= width; x += 4)
  {
    acc = _mm_or_si128(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)));
  }
  TCoeff rest = 0;
  for (; x < width; x++)
  {
    rest |= row[x];
  }
  return rest == 0 && _mm_testz_si128(acc, acc);
}

// The zero rows are the all-zero rows at the bottom; the zero columns are then the
// all-zero columns at the right of the rows above them, found four columns at a time
// from the right after the width % 4 columns at the right end.
void findZeroCoefficientMarginsSse41(int width, int height, const TCoeff* coeff, int stride, int& zeroCols,
                                     int& zeroRows)
{
  zeroCols = 0;
  zeroRows = 0;
  int lastRow = height - 1;
  while (lastRow >= 0 && isZeroRow(coeff + lastRow * stride, width))
  {
    lastRow--;
  }
  if (lastRow < 0)
  {
    return;  // all zero
  }
  zeroRows = height - 1 - lastRow;
  const int width4 = width & ~3;
  for (int x = width - 1; x >= width4; x--)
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
  for (int x = width4 - 4; x >= 0; x -= 4)
  {
    __m128i acc = _mm_setzero_si128();
    for (int y = 0; y <= lastRow; y++)
    {
      acc = _mm_or_si128(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(coeff + y * stride + x)));
    }
    const int lane = highestNonZeroLane(acc);
    if (lane >= 0)
    {
      zeroCols = width - 1 - (x + lane);
      return;
    }
  }
  assert(false && "a non-zero row has a non-zero column");
}

void copyDoubleArraySse41(const double* src, double* dst, int count)
{
  int i = 0;
  for (; i + 2 <= count; i += 2)
  {
    _mm_storeu_pd(dst + i, _mm_loadu_pd(src + i));
  }
  if (i < count)
  {
    dst[i] = src[i];
  }
}
}  // namespace

const BlockKernels g_blockKernelsSse41 = {
  copyBlockBytesSse41,
  subtractBlocksSse41,
  addBlocksClippedSse41,
  applyIlluminationCompModelSse41,
  shiftBlockToIntermediateSse41,
  shiftBlockToIntermediateEvenSse41,
  shiftBlockFromIntermediateSse41,
  findZeroCoefficientMarginsSse41,
  copyDoubleArraySse41,
};
