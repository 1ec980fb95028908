/*
 * Turns the CU areas gathered at each hierarchy depth into the next slice's binary-tree limit:
 * addCodedCu fills the sums that applyToSlice averages and then clears.
 */
#include "AdaptiveMaxBtSize.h"

#include <algorithm>
#include <cmath>

#include "TLibCommon/TComSlice.h"

AdaptiveMaxBtSize& AdaptiveMaxBtSize::instance()
{
  static AdaptiveMaxBtSize state;
  return state;
}

void AdaptiveMaxBtSize::addCodedCu(int hierarchyDepth, uint32_t width, uint32_t height)
{
  if (hierarchyDepth < 0)
  {
    return;
  }
  const int i = std::min(hierarchyDepth, NUM_DEPTHS - 1);
  m_areaSum[i] += width * height;
  m_cuCount[i]++;
}

void AdaptiveMaxBtSize::clearStatistics()
{
  std::fill_n(m_areaSum, NUM_DEPTHS, 0u);
  std::fill_n(m_cuCount, NUM_DEPTHS, 0);
}

void AdaptiveMaxBtSize::reset()
{
  clearStatistics();
  m_intraSeen = false;
  m_intraPoc = 0;
}

void AdaptiveMaxBtSize::applyToSlice(TComSlice* slice)
{
  if (slice->isIntra())
  {
    if (m_intraSeen)
    {
      clearStatistics();
    }
    m_intraSeen = true;
    m_intraPoc = slice->getPOC();
    return;
  }
  if (m_intraSeen && m_intraPoc < slice->getPOC())
  {
    clearStatistics();
    m_intraSeen = false;
  }
  const int depth = slice->getHierarchyDepth();
  if (depth < 0)
  {
    return;
  }
  const int i = std::min(depth, NUM_DEPTHS - 1);
  if (m_cuCount[i] > 0)
  {
    // Root of the mean CU area (integer mean) in luma samples.
    const double side = std::sqrt(double(m_areaSum[i] / uint32_t(m_cuCount[i])));
    // Four 16x16 and four 32x32 CUs sum to 5120; the mean of 640 has root 25.3, which selects 64.
    slice->setMaxBTSize(side < 15.0 ? 32 : side < 30.0 ? 64 : 128);
    m_areaSum[i] = 0;
    m_cuCount[i] = 0;
  }
}
