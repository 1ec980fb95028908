// TComTrQuant: adaptive QP selection. The luma levels of the inter CUs of a slice are
// pooled by level value with their fine-precision levels (7 more fraction bits); at the
// end of the slice their mean value per unit level, compared with the quantisation step
// sizes, gives the QP that would have matched, kept as an offset for later slices of the
// same base QP.

#include "TComTrQuant.h"

namespace
{
const int ADAPTIVE_QP_MIN_LEVELS = 120;  // fewer pooled levels keep the QP used
const int ADAPTIVE_QP_MAX_CHANGE = 3;
const int ADAPTIVE_QP_OFFSET_FROM_QP = 17;  // base QPs from here on start with offset 1
const int FINE_PRECISION_BITS = 7;

// Quantisation step of a QP: inverse scale * 2^(QP / 6) / 64.
double quantStep(int qp)
{
  return g_invQuantScales[qp % NUM_QP_REMAINDERS] * double(1 << (qp / NUM_QP_REMAINDERS)) / 64.0;
}
}  // namespace

void TComTrQuant::resetSliceQpOffsets()
{
  for (int q = 0; q <= MAX_QP; q++)
  {
    m_sliceQpOffset[q] = q >= ADAPTIVE_QP_OFFSET_FROM_QP ? 1 : 0;
  }
}

void TComTrQuant::clearLevelStatistics()
{
  std::fill(m_levelStatCount, m_levelStatCount + LEVEL_STAT_MAX + 1, 0);
  std::fill(m_levelStatSum, m_levelStatSum + LEVEL_STAT_MAX + 1, 0.0);
}

void TComTrQuant::accumulateLevelStatistic(TCoeff level, TCoeff fineLevel, double* sums, uint32_t* counts)
{
  const int u = std::abs(level);
  assert(u > 0);
  if (u < LEVEL_STAT_MAX)
  {
    counts[u]++;
    sums[u] += fineLevel;
  }
  else
  {
    counts[LEVEL_STAT_MAX]++;
    sums[LEVEL_STAT_MAX] += fineLevel - (int64_t(u) << FINE_PRECISION_BITS);
  }
}

void TComTrQuant::addLevelStatistics(const double* sums, const uint32_t* counts)
{
  for (int u = 0; u <= LEVEL_STAT_MAX; u++)
  {
    m_levelStatSum[u] += sums[u];
    m_levelStatCount[u] += counts[u];
  }
}

void TComTrQuant::adaptSliceQpFromLevelStatistics(int qpBase, int qpUsed)
{
  assert(qpBase >= 0 && qpBase <= MAX_QP);
  double alpha = qpBase >= ADAPTIVE_QP_OFFSET_FROM_QP ? 1.0 : 0.5;
  int64_t count = 0;
  for (int u = 1; u <= LEVEL_STAT_MAX; u++)
  {
    count += m_levelStatCount[u];
  }
  if (!m_useRdoq)
  {
    qpUsed = qpBase;
    alpha = 0.5;
  }
  assert(qpUsed >= 0 && qpUsed <= MAX_QP);
  int next = qpUsed;
  if (count > ADAPTIVE_QP_MIN_LEVELS)
  {
    // The level-30 pool counts, but its values are not comparable per unit level.
    double sum = 0;
    int64_t k = 0;
    for (int u = 1; u < LEVEL_STAT_MAX; u++)
    {
      sum += u * m_levelStatSum[u];
      k += int64_t(u) * u * m_levelStatCount[u];
    }
    // With only large levels pooled there is nothing to compare: the QP used stays.
    if (k > 0)
    {
      const double qNext = sum / double(k) * quantStep(qpUsed) / double(1 << FINE_PRECISION_BITS);
      int v = 0;
      while (v < MAX_QP && !(qNext < alpha * quantStep(v) + (1 - alpha) * quantStep(v + 1)))
      {
        v++;
      }
      next = Clip3(qpUsed - ADAPTIVE_QP_MAX_CHANGE, qpUsed + ADAPTIVE_QP_MAX_CHANGE, v);
    }
  }
  m_sliceQpOffset[qpBase] = next - qpBase;
}
