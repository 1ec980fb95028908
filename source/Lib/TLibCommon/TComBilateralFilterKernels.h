#pragma once
// The block kernel of the bilateral filter of reconstructed blocks: each sample moves
// towards its left, right, upper and lower neighbours inside the block, each weighted by
// a range weight of the absolute difference, normalised by the centre weight plus the
// neighbour weights through a table division. Plain form in TComBilateralFilterKernels.cpp,
// SSE4.1 form in x86/TComBilateralFilterKernels_sse41.cpp (blocks of width 4 two rows a
// step, wider blocks in strips of 8 columns); both give identical results.

#include <cstdlib>

#include "CommonDef.h"

// Every weight sum the filter can form: a centre weight of at most 196 plus four range
// weights of at most 31.
static const int BILATERAL_MAX_WEIGHT_SUM = 324;
static const int BILATERAL_DIVISION_SHIFT = 23;

// Filters a width x height block from src into dst (strides in samples; the blocks must
// not overlap). rangeWeights holds rangeLimit + 1 weights by absolute difference, the
// last one 0; divisionMultipliers holds about 2^23 / n for the weight sums n. Neighbours
// outside the block take no part. Any width and height of at least 1.
typedef void (*BilateralFilterBlockKernel)(const Pel* src, int srcStride, Pel* dst, int dstStride, int width,
                                           int height, int centreWeight, const int16_t* rangeWeights, int rangeLimit,
                                           const int32_t* divisionMultipliers);

struct BilateralFilterKernels
{
  BilateralFilterBlockKernel filterBlock;
};

extern const BilateralFilterKernels g_bilateralFilterKernelsPlain;
extern const BilateralFilterKernels g_bilateralFilterKernelsSse41;

const BilateralFilterKernels& getBilateralFilterKernels(KernelIsa isa);

inline const BilateralFilterKernels& activeBilateralFilterKernels()
{
  return activeKernelTable<BilateralFilterKernels, getBilateralFilterKernels>();
}

// sign(num) * (((|num| + ((den - [num < 0]) >> 1)) * multiplier[den]) >> 23): the weighted
// mean difference num / den, rounded to nearest. The product stays below 2^32.
inline int bilateralDelta(int num, int den, const int32_t* divisionMultipliers)
{
  if (num == 0)
  {
    return 0;
  }
  const uint32_t rounded = uint32_t(std::abs(num)) + uint32_t((den - (num < 0 ? 1 : 0)) >> 1);
  const int magnitude = int((rounded * uint32_t(divisionMultipliers[den])) >> BILATERAL_DIVISION_SHIFT);
  return num < 0 ? -magnitude : magnitude;
}

// The filtered value of the sample at s, whose neighbours exist as flagged.
inline Pel bilateralFilterSample(const Pel* s, int stride, bool hasLeft, bool hasRight, bool hasAbove, bool hasBelow,
                                 int centreWeight, const int16_t* rangeWeights, int rangeLimit,
                                 const int32_t* divisionMultipliers)
{
  const int c = s[0];
  int den = centreWeight;
  int num = 0;
  const auto add = [&](int n) {
    const int d = n - c;
    const int w = rangeWeights[std::min(std::abs(d), rangeLimit)];
    den += w;
    num += w * d;
  };
  if (hasLeft)
  {
    add(s[-1]);
  }
  if (hasRight)
  {
    add(s[1]);
  }
  if (hasAbove)
  {
    add(s[-stride]);
  }
  if (hasBelow)
  {
    add(s[stride]);
  }
  return Pel(c + bilateralDelta(num, den, divisionMultipliers));
}

// The plain filter of the columns x0 .. x1 - 1 of every row: the scalar tail of the
// vector form.
void bilateralFilterColumnsPlain(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                                 int x0, int x1, int y0, int y1, int centreWeight, const int16_t* rangeWeights,
                                 int rangeLimit, const int32_t* divisionMultipliers);
