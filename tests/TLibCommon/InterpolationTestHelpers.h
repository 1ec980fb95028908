#pragma once
// Block interpolation in the calling order of motion compensation, for tests that
// compare against it, and a guard of the clipping bounds that such tests change.

#include <vector>

#include "TLibCommon/TComInterpolationFilter.h"
#include "common/ClipParamScope.h"

namespace vextest
{
// The taps of the filter a component uses: 8 for luma (2 with lumaFilter 1), 4 for chroma.
inline int interpolationTapsOf(ComponentID compID, int lumaFilter)
{
  return isLuma(compID) ? (lumaFilter == 1 ? NTAPS_BILINEAR : NTAPS_LUMA) : NTAPS_CHROMA;
}

// The width x height block at src interpolated at phase (fracX, fracY) into dst: one
// pass when a phase is zero, otherwise a horizontal pass into an intermediate block of
// height + N - 1 rows starting N/2 - 1 rows above, then a vertical pass from it. bi
// keeps the result in the intermediate format.
inline void interpolateBlock(ComponentID compID, ChromaFormat fmt, const Pel* src, int srcStride, Pel* dst,
                             int dstStride, int width, int height, int fracX, int fracY, bool bi, int bitDepth,
                             int lumaFilter = 0)
{
  using TIF = TComInterpolationFilter;
  if (fracY == 0)
  {
    TIF::interpolateHorizontal(compID, src, srcStride, dst, dstStride, width, height, fracX, !bi, fmt, bitDepth,
                               lumaFilter);
    return;
  }
  if (fracX == 0)
  {
    TIF::interpolateVertical(compID, src, srcStride, dst, dstStride, width, height, fracY, true, !bi, fmt, bitDepth,
                             lumaFilter);
    return;
  }
  const int above = interpolationTapsOf(compID, lumaFilter) / 2 - 1;
  const int rows = height + interpolationTapsOf(compID, lumaFilter) - 1;
  std::vector<Pel> tmp(size_t(width) * rows);
  TIF::interpolateHorizontal(compID, src - above * srcStride, srcStride, tmp.data(), width, width, rows, fracX, false,
                             fmt, bitDepth, lumaFilter);
  TIF::interpolateVertical(compID, tmp.data() + above * width, width, dst, dstStride, width, height, fracY, false,
                           !bi, fmt, bitDepth, lumaFilter);
}
}  // namespace vextest
