// The deblocking filter metric: the slices' deblocking offsets from how blocky the luma
// reconstruction is at the edges of the largest transform blocks.

#include <algorithm>
#include <cstdlib>

#include "TLibCommon/TComDeblockingTables.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"
#include "TEncGOP.h"

namespace
{
// Averages above this (in 1/1024 sample per edge sample, 8-bit units) raise the offsets.
const uint64_t BLOCKINESS_THRESHOLD = 2048;

// The blockiness of one edge sample: |p0 - q0| when the two sides are smooth enough
// that the step shows (a between thr1 and thr2, exclusive), else 0. p[k] and q[k] are
// the samples k + 1 positions before and after the edge; step is the sample distance
// across the edge.
uint64_t edgeStep(const Pel* q0, int step, int thr1, int thr2)
{
  const int p0 = q0[-step], p1 = q0[-2 * step], p2 = q0[-3 * step];
  const int q1 = q0[step], q2 = q0[2 * step];
  const int a = 2 * (std::abs(p2 - 2 * p1 + p0) + std::abs(q0[0] - 2 * q1 + q2));
  return (a > thr1 && a < thr2) ? uint64_t(std::abs(p0 - q0[0])) : 0;
}
}  // namespace

bool TEncGOP::measureBlockiness(const Pel* luma, int stride, int width, int height, int trSize, int bitDepth, int qp,
                                uint64_t& average)
{
  average = 0;
  const int cols = width / trSize;
  const int rows = height / trSize;
  if (cols <= 1 || rows <= 1)
  {
    return false;
  }
  // Thresholds and the result are in 8-bit units (depths below 8 count as 8).
  const int extraBits = std::max(0, bitDepth - 8);
  const int scale = 1 << extraBits;
  const int beta = DeblockingTables::betaTable[std::clamp(qp, 0, 51)];
  const int thr1 = 2 * scale;
  const int thr2 = (beta * scale) >> 2;

  // The first cols - 1 vertical and rows - 1 horizontal edges count; a last edge before
  // a partial block does not.
  uint64_t columnSum = 0;
  for (int edge = 1; edge < cols; edge++)
  {
    const int x = edge * trSize;
    for (int y = 0; y < height; y++)
    {
      columnSum += edgeStep(luma + y * stride + x, 1, thr1, thr2);
    }
  }
  uint64_t rowSum = 0;
  for (int edge = 1; edge < rows; edge++)
  {
    const int y = edge * trSize;
    for (int x = 0; x < width; x++)
    {
      rowSum += edgeStep(luma + y * stride + x, stride, thr1, thr2);
    }
  }
  const uint64_t columnAverage = columnSum * 1024 / uint64_t(cols - 1) / uint64_t(height);
  const uint64_t rowAverage = rowSum * 1024 / uint64_t(rows - 1) / uint64_t(width);
  average = ((columnAverage + rowAverage) >> 1) >> extraBits;
  return true;
}

void TEncGOP::applyDeblockingMetric(TComSlice* slice, const TComPPS& pps, bool measured, uint64_t average)
{
  if (measured && average > BLOCKINESS_THRESHOLD)
  {
    const int offset = int(std::clamp<uint64_t>(average >> 9, 2, 6));
    slice->setDeblockingFilterOverrideFlag(true);
    slice->setDeblockingFilterDisable(false);
    slice->setDeblockingFilterBetaOffsetDiv2(offset);
    slice->setDeblockingFilterTcOffsetDiv2(offset);
    return;
  }
  slice->setDeblockingFilterOverrideFlag(false);
  slice->setDeblockingFilterDisable(pps.getPPSDeblockingFilterDisabledFlag());
  slice->setDeblockingFilterBetaOffsetDiv2(pps.getDeblockingFilterBetaOffsetDiv2());
  slice->setDeblockingFilterTcOffsetDiv2(pps.getDeblockingFilterTcOffsetDiv2());
}

void TEncGOP::computeDeblockingMetric(TComPic* pic, uint32_t numSlices)
{
  TComSlice* slice0 = pic->getSlice(0);
  const TComSPS& sps = *slice0->getSPS();
  const int trSize = 1 << sps.getQuadtreeTULog2MaxSize();
  // Edges of 8 samples or closer are the deblocking grid itself.
  if (trSize <= 8)
  {
    return;
  }
  const TComPicYuv* rec = pic->getPicYuvRec();
  uint64_t average = 0;
  const bool measured =
    measureBlockiness(rec->getPlaneOrigin(COMPONENT_Y), rec->getStride(COMPONENT_Y), rec->getWidth(COMPONENT_Y),
                      rec->getHeight(COMPONENT_Y), trSize, sps.getBitDepth(CHANNEL_TYPE_LUMA), slice0->getSliceQp(),
                      average);
  for (uint32_t s = 0; s < numSlices; s++)
  {
    TComSlice* slice = pic->getSlice(s);
    applyDeblockingMetric(slice, *slice->getPPS(), measured, average);
  }
}
