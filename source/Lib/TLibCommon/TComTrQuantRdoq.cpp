// TComTrQuant: rate-distortion optimised quantisation.
//
// One pass in reverse scan order decides each level against its estimated rate, then each
// coefficient group whether coding it pays off; a second walk down from the last decided
// level finds the cheapest last position together with the coded-block flag; cost-based
// sign data hiding ends it. Distortions are squared errors of the scaled magnitudes times
// an error scale that brings them to 8-bit sample precision in units of lambda / 32768, so
// that they add to rates (1/32768 bit) times lambda.

#include "TComTrQuant.h"

#include <cmath>
#include <cstring>

#include "TComCoeffSyntax.h"
#include "TComCoeffTemplate.h"
#include "TComRom.h"
#include "TComTrQuantRdoqKernels.h"
#include "TComTrQuantSetup.h"
#include "TComTrQuantSignHiding.h"

using namespace trquant;

namespace
{
const int RDOQ_MAX_COEFFS = MAX_TRANSFORM_SIZE * MAX_TRANSFORM_SIZE;
const int GROUP_SIZE = 16;  // 4 x 4
const int MAX_GROUPS = RDOQ_MAX_COEFFS / GROUP_SIZE;
const int GREATER1_MAX_COUNT = 8;  // greater-than-one flags coded per group
const double MAX_COST = 1.7e308;
// Sign hiding: shrinking the last level of magnitude 1 also moves the last position, about
// four bits less to code.
const int LAST_LEVEL_REMOVAL_BONUS = 4 * 32768;

// Every Rice parameter from 3 on, including those from the Golomb-Rice statistics
// (a quarter of a counter the entropy coder keeps), has the range 3.
int riceRange(int riceParam) { return int(coeffsyntax::remainderThreshold(uint32_t(riceParam))); }

// Golomb-Rice statistics set of the TU: bit 0 transform skip or bypass, bit 1 chroma.
int golombRiceStatisticsIndex(const TrQuantTuParams& tu)
{
  const int index = ((tu.transformSkip || tu.transquantBypass) ? 1 : 0) + (isChroma(tu.compID) ? 2 : 0);
  assert(index < NUM_RICE_STATISTICS_SETS && "selectedIndex < RExt__GOLOMB_RICE_ADAPTATION_STATISTICS_SETS");
  return index;
}

// The template of raster position (x, y) in the padded block of packed template shares
// (coeffctx::packedTemplateShare) of stride coeffctx::paddedTemplateStride(width).
__attribute__((always_inline)) inline coeffctx::TemplateCounts readPaddedTemplate(const uint32_t* padded, int stride,
                                                                                  int x, int y)
{
  return coeffctx::unpackTemplate(coeffctx::paddedTemplateSum(padded + y * stride + x, stride), x + y);
}

// Sums over the positions of one coefficient group, for its zeroing decision.
struct GroupCosts
{
  double sigCostSum = 0;        // significance-flag costs
  double sigCostPos0 = 0;       // the significance-flag cost of position 0
  double codedMinusSigSum = 0;  // over non-zero levels: chosen cost minus significance cost
  double uncodedSum = 0;        // over non-zero levels: cost of level 0
  int numNonZeroAbove0 = 0;     // non-zero levels at positions 1..15
};

// The state of the group walk at one level decision that sign hiding needs again to price
// a change of that level by one, and that the level's template cannot give again: whether
// it was the last position, the Rice parameter (persistent Rice adaptation carries it
// from the decisions before), and the greater-flag counts, which matter only as
// gt1Count >= 8 and gt2Count = 0, so representatives of those classes are kept. The
// contexts themselves come from the template again, which still holds what it held at
// the decision (see quantiseRdo's sign hiding).
struct DecisionState
{
  bool isLast;
  int rice;
  int gt1Count;
  int gt2Count;
};

// One word: gt2Count > 0 in bit 0, gt1Count >= 8 in bit 1, the last-position flag in bit 2,
// the Rice parameter from bit 3.
inline uint32_t packDecisionState(bool isLast, int rice, int gt1Count, int gt2Count)
{
  assert(rice >= 0);
  return (uint32_t(rice) << 3) | (isLast ? 4u : 0u) | (gt1Count >= GREATER1_MAX_COUNT ? 2u : 0u) |
         (gt2Count > 0 ? 1u : 0u);
}

inline DecisionState unpackDecisionState(uint32_t packed)
{
  DecisionState c;
  c.gt2Count = int(packed & 1);
  c.gt1Count = (packed & 2) != 0 ? GREATER1_MAX_COUNT : 0;
  c.isLast = (packed & 4) != 0;
  c.rice = int(packed >> 3);
  return c;
}

// 2^e, exactly, as std::ldexp(1.0, e) gives it, without the library call for the usual
// exponents.
inline double powerOfTwo(int e) { return e >= 0 && e < 63 ? double(int64_t(1) << e) : std::ldexp(1.0, e); }
}  // namespace

void TComTrQuant::allocateRdoqBuffers()
{
  m_estimatedBits = new CoeffBitEstimates();
  m_decisionContext = new uint32_t[RDOQ_MAX_COEFFS]();
  m_costLevel = new double[RDOQ_MAX_COEFFS]();
  m_costSigFlag = new double[RDOQ_MAX_COEFFS]();
  m_costZero = new double[RDOQ_MAX_COEFFS]();
  m_scaledLevel = new int64_t[RDOQ_MAX_COEFFS]();
  m_roundedLevel = new int32_t[RDOQ_MAX_COEFFS]();
  m_uncodedCost = new double[RDOQ_MAX_COEFFS]();
  m_templateLevels = new uint32_t[(MAX_TRANSFORM_SIZE + coeffctx::TEMPLATE_PADDING) *
                                  (MAX_TRANSFORM_SIZE + coeffctx::TEMPLATE_PADDING)]();
  m_templateWritten = new uint32_t[RDOQ_MAX_COEFFS];
}

void TComTrQuant::releaseRdoqBuffers()
{
  delete m_estimatedBits;
  delete[] m_decisionContext;
  delete[] m_costLevel;
  delete[] m_costSigFlag;
  delete[] m_costZero;
  delete[] m_scaledLevel;
  delete[] m_roundedLevel;
  delete[] m_uncodedCost;
  delete[] m_templateLevels;
  delete[] m_templateWritten;
  m_estimatedBits = nullptr;
  m_scaledLevel = nullptr;
  m_roundedLevel = nullptr;
  m_uncodedCost = nullptr;
  m_templateLevels = nullptr;
  m_templateWritten = nullptr;
  m_decisionContext = nullptr;
  m_costLevel = m_costSigFlag = m_costZero = nullptr;
}

namespace
{
// The bodies of getLevelRate and decideCodedLevel, inlined into the level decisions of
// quantiseRdo, which run them for every decided coefficient.
__attribute__((always_inline)) inline int levelRate(const CoeffBitEstimates& bits, int level, int greater1Ctx,
                                                    int greater2Ctx, int riceParam, int gt1Count, int gt2Count,
                                                    bool extendedPrecision, int maxLog2TrDynamicRange)
{
  const int bypass = TComTrQuant::getBypassBinRate();
  const int baseLevel = gt1Count >= GREATER1_MAX_COUNT ? 1 : (gt2Count == 0 ? 3 : 2);
  if (level >= baseLevel)
  {
    const int symbol = level - baseLevel;
    const int k = riceParam;
    const int range = riceRange(k);
    int rate;
    if (symbol < (range << k))
    {
      rate = ((symbol >> k) + k + 2) * bypass;
    }
    else if (extendedPrecision)
    {
      const int maxPrefix = 29 - maxLog2TrDynamicRange;
      const int u = (symbol >> k) - 3;
      int prefix = 0;
      while (prefix < maxPrefix && u > (2 << prefix) - 2)
      {
        prefix++;
      }
      const int suffix = prefix == maxPrefix ? maxLog2TrDynamicRange - k : prefix + 1;
      rate = (4 + prefix + suffix + k) * bypass;
    }
    else
    {
      int u = symbol - (range << k);
      int length = k;
      while (u >= (1 << length))
      {
        u -= 1 << length;
        length++;
      }
      rate = (range - k + 2 * (length + 1)) * bypass;
    }
    if (gt1Count < GREATER1_MAX_COUNT)
    {
      rate += bits.greaterBits[greater1Ctx][1];
      if (gt2Count == 0)
      {
        rate += bits.greaterBits[greater2Ctx][1];
      }
    }
    return rate;
  }
  if (level == 1)
  {
    return bits.greaterBits[greater1Ctx][0] + bypass;
  }
  if (level == 2)
  {
    return bits.greaterBits[greater1Ctx][1] + bits.greaterBits[greater2Ctx][0] + bypass;
  }
  return 0;
}

// The body of getLastPositionRate.
__attribute__((always_inline)) inline int lastPositionRate(const CoeffBitEstimates& bits, int posX, int posY,
                                                           ChannelType channelType)
{
  const int groupX = CoefficientGroupTables.groupIndex[posX];
  const int groupY = CoefficientGroupTables.groupIndex[posY];
  int rate = bits.lastXBits[channelType][groupX] + bits.lastYBits[channelType][groupY];
  // Fixed-length suffixes of the groups above 3.
  if (groupX > 3)
  {
    rate += TComTrQuant::getBypassBinRate() * ((groupX - 2) >> 1);
  }
  if (groupY > 3)
  {
    rate += TComTrQuant::getBypassBinRate() * ((groupY - 2) >> 1);
  }
  return rate;
}

__attribute__((always_inline)) inline int decideLevel(const TComTrQuant& tq, const CoeffBitEstimates& bits,
                                                      double& costLevel, double costZero, double& costSigFlag,
                                                      int64_t lvl, int maxAbs, int sigCtx, int greater1Ctx,
                                                      int greater2Ctx, int riceParam, int gt1Count, int gt2Count,
                                                      int qBits, double errorScale, bool isLastPosition,
                                                      bool extendedPrecision, int maxLog2TrDynamicRange)
{
  int best = 0;
  if (!isLastPosition && maxAbs < 3)
  {
    costSigFlag = tq.getSignificanceRate(sigCtx, 0);
    costLevel = costZero + costSigFlag;
    if (maxAbs == 0)
    {
      return 0;
    }
  }
  else
  {
    costLevel = MAX_COST;
    costSigFlag = 0;
  }
  const double sig1 = isLastPosition ? 0 : tq.getSignificanceRate(sigCtx, 1);
  const auto tryLevel = [&](int level, int rate) __attribute__((always_inline)) {
    const double err = double(lvl - (int64_t(level) << qBits));
    const double cost = tq.getCost(rate) + err * err * errorScale + sig1;
    if (cost < costLevel)
    {
      best = level;
      costLevel = cost;
      costSigFlag = sig1;
    }
  };
  if (maxAbs == 1)
  {
    // Most decided levels: level 1 costs its greater-one flag, or, past the greater-one
    // flags of the group, a remainder of 0; both with the sign bit.
    const int bypass = TComTrQuant::getBypassBinRate();
    tryLevel(1, gt1Count >= GREATER1_MAX_COUNT ? (riceParam + 2) * bypass : bits.greaterBits[greater1Ctx][0] + bypass);
    return best;
  }
  // maxAbs, then maxAbs - 1 (never 0: level 0 was priced above).
  const int lowest = std::max(1, maxAbs - 1);
  for (int level = maxAbs; level >= lowest; level--)
  {
    tryLevel(level, levelRate(bits, level, greater1Ctx, greater2Ctx, riceParam, gt1Count, gt2Count, extendedPrecision,
                              maxLog2TrDynamicRange));
  }
  return best;
}

}  // namespace

int TComTrQuant::getLevelRate(int level, int greater1Ctx, int greater2Ctx, int riceParam, int gt1Count, int gt2Count,
                              bool extendedPrecision, int maxLog2TrDynamicRange) const
{
  return levelRate(*m_estimatedBits, level, greater1Ctx, greater2Ctx, riceParam, gt1Count, gt2Count,
                   extendedPrecision, maxLog2TrDynamicRange);
}

int TComTrQuant::decideCodedLevel(double& costLevel, double costZero, double& costSigFlag, int64_t lvl, int maxAbs,
                                  int sigCtx, int greater1Ctx, int greater2Ctx, int riceParam, int gt1Count,
                                  int gt2Count, int qBits, double errorScale, bool isLastPosition,
                                  bool extendedPrecision, int maxLog2TrDynamicRange) const
{
  return decideLevel(*this, *m_estimatedBits, costLevel, costZero, costSigFlag, lvl, maxAbs, sigCtx, greater1Ctx,
                     greater2Ctx, riceParam, gt1Count, gt2Count, qBits, errorScale, isLastPosition, extendedPrecision,
                     maxLog2TrDynamicRange);
}

int TComTrQuant::getLastPositionRate(int posX, int posY, ChannelType channelType) const
{
  return lastPositionRate(*m_estimatedBits, posX, posY, channelType);
}

void TComTrQuant::quantiseRdo(const TrQuantTuParams& tu, const TCoeff* coeff, TCoeff* levels, TCoeff* fineLevels,
                              TCoeff& absSum, const QuantParams& qp)
{
  const int width = tu.width;
  const int height = tu.height;
  const int numCoeff = width * height;
  const ComponentID compID = tu.compID;
  const int listType = tu.scalingListType();
  assert(compID < MAX_NUM_COMPONENT && "compID<MAX_NUM_COMPONENT");
  assert(listType < SCALING_LIST_NUM && "scalingListType < SCALING_LIST_NUM");
  assert(width >= 4 && height >= 4 && numCoeff <= RDOQ_MAX_COEFFS);

  const CoeffBitEstimates& bits = *m_estimatedBits;
  const ChannelType channelType = toChannelType(compID);
  const bool chroma = isChroma(compID);
  const int D = tu.maxLog2TrDynamicRange();
  const int qBits = 14 + qp.per + quantTransformShift(tu);
  const int log2Width = tu.log2Width();
  const int widthIdx = log2Width - 1;
  const int heightIdx = tu.log2Height() - 1;
  const bool scalingList = scalingListApplies(tu);
  const RdoqScales scales(scalingList ? m_quantScaleTable[widthIdx][heightIdx][listType][qp.rem] : nullptr,
                          scalingList ? m_rdoqErrorScale[widthIdx][heightIdx][listType][qp.rem] : nullptr,
                          g_quantScales[qp.rem], m_rdoqErrorScaleFlat[widthIdx][heightIdx][listType][qp.rem],
                          ((widthIdx + heightIdx) & 1) != 0);
  const int initialRice = bits.riceStatistics[golombRiceStatisticsIndex(tu)] / 4;
  const int log2TrSize = (widthIdx + heightIdx + 2) >> 1;
  const int sigCtxOffset = chroma ? 0 : (log2TrSize == 3 ? 18 : (log2TrSize >= 4 ? 36 : 0));
  const coeffsyntax::CoeffGroupGrid groups(tu.scan, tu.width, tu.height, tu.scanType);
  const int numGroups = numCoeff / GROUP_SIZE;
  const uint32_t* scan = tu.scan;
  // The scaled magnitude and its rounding stay within 32 bits; only where the
  // quantisation shift itself passes 31 bits (16-bit video with extended precision at high
  // QP) do they need 64.
  const int64_t lvlCap = (qBits <= 31 ? (int64_t(1) << 31) : (int64_t(1) << 62)) - 1 - (int64_t(1) << (qBits - 1));
  const int64_t maxLevel = entropyCodingMaximum(D);

  // Only the TU's own groups are cleared: a 4x4 TU must not pay for clearing the 1024
  // groups of the largest one.
  uint8_t groupFlags[MAX_GROUPS];
  double groupFlagCost[MAX_GROUPS];
  std::memset(groupFlags, 0, size_t(numGroups));
  std::memset(groupFlagCost, 0, sizeof(double) * size_t(numGroups));
  double runningCost = 0;
  double uncodedTotal = 0;
  int lastScanPos = -1;
  int lastGroup = -1;
  int previousRice = 0;
  int gt1Count = 0;
  int gt2Count = 0;

  // Every position's scaled magnitude, rounded level and uncoded distortion at once; the
  // decisions below read them.
  activeRdoqKernels().scaledLevels(coeff, numCoeff, scales, RdoqLevelBounds{ qBits, lvlCap, int32_t(maxLevel) },
                                   m_scaledLevel, m_roundedLevel, m_uncodedCost);
  // The fine-precision levels depend on the scaled magnitudes alone; without adaptive QP
  // selection they are zero.
  if (fineLevels && m_useAdaptiveQpSelection)
  {
    for (int pos = 0; pos < numCoeff; pos++)
    {
      fineLevels[pos] = TCoeff(scaleByPowerOfTwo(m_scaledLevel[pos] + scaleByPowerOfTwo(1, qBits - 8), 7 - qBits));
    }
  }
  else if (fineLevels)
  {
    std::memset(fineLevels, 0, sizeof(TCoeff) * size_t(numCoeff));
  }
  // Every level not decided below is 0.
  std::memset(levels, 0, sizeof(TCoeff) * size_t(numCoeff));

  // The last position: the first with a non-zero rounded level. Above it nothing is coded,
  // and a TU without any such level codes nothing at all. The positions above it are
  // uncoded: the running cost takes the same level-0 costs in the same order as the
  // uncoded total, so it equals it there. The sum skips the zero costs of zero
  // coefficients (the larger transforms zero three quarters of theirs): adding +0 to a sum
  // of non-negative terms leaves it unchanged.
  for (int p = numCoeff - 1; p >= 0; p--)
  {
    const uint32_t pos = scan[p];
    if (m_roundedLevel[pos] > 0)
    {
      lastScanPos = p;
      lastGroup = p / GROUP_SIZE;
      break;
    }
    const double cost = m_uncodedCost[pos];
    if (cost != 0)
    {
      uncodedTotal += cost;
    }
  }
  runningCost = uncodedTotal;
  if (lastScanPos < 0)
  {
    return;
  }
  const int templateStride = coeffctx::paddedTemplateStride(width);
  // All zero between calls: each call clears the entries it wrote, which
  // m_templateWritten lists (an entry may be listed twice, never missed).
  uint32_t* templateLevels = m_templateLevels;
  uint32_t* templateWritten = m_templateWritten;
  int numTemplateWritten = 0;
  const auto templateIndex = [&](uint32_t pos) {
    return int(pos >> log2Width) * templateStride + int(pos & uint32_t(width - 1));
  };
  // The levels take the signs of their coefficients as they are decided; decidedSum
  // follows the sum of their magnitudes.
  TCoeff decidedSum = 0;
  const auto setLevel = [&](uint32_t pos, int magnitude) {
    levels[pos] = coeff[pos] < 0 ? -magnitude : magnitude;
    const int index = templateIndex(pos);
    templateLevels[index] = coeffctx::packedTemplateShare(magnitude);
    templateWritten[numTemplateWritten++] = uint32_t(index);
  };
  const bool persistentRice = tu.persistentRiceAdaptation;
  // Sign hiding still reads the template: it is cleared at the two returns below.
  const auto clearTemplate = [&] {
    for (int i = 0; i < numTemplateWritten; i++)
    {
      templateLevels[templateWritten[i]] = 0;
    }
  };

  // ---- Level decisions ----
  for (int group = lastGroup; group >= 0; group--)
  {
    const int flagIndex = groups.flagIndex(group);
    GroupCosts groupCosts;
    const int firstN = group == lastGroup ? lastScanPos - group * GROUP_SIZE : GROUP_SIZE - 1;
    for (int n = firstN; n >= 0; n--)
    {
      const int p = group * GROUP_SIZE + n;
      const uint32_t pos = scan[p];
      const int maxAbs = m_roundedLevel[pos];
      const double costZero = m_uncodedCost[pos];
      uncodedTotal += costZero;
      const bool isLast = p == lastScanPos;
      const int x = int(pos & uint32_t(width - 1));
      const int y = int(pos >> log2Width);
      if (maxAbs == 0 && !isLast)
      {
        // Level 0 is the only choice: only its significance flag is priced.
        const coeffctx::TemplateCounts t = readPaddedTemplate(templateLevels, templateStride, x, y);
        const int sigCtx = sigCtxOffset + coeffctx::significanceContext(t, chroma);
        const double costSig = getSignificanceRate(sigCtx, 0);
        runningCost += costZero + costSig;
        if (persistentRice)
        {
          previousRice = std::max(std::max(previousRice, coeffctx::riceParameter(t)) - 1, 0);
        }
        m_costSigFlag[p] = costSig;
        groupCosts.sigCostSum += costSig;
        if (n == 0)
        {
          groupCosts.sigCostPos0 = costSig;
        }
        continue;
      }
      int sigCtx = 0;
      int greater1Ctx = 0;
      int greater2Ctx = 0;
      int rice = initialRice;
      if (!isLast)
      {
        int templateRice;
        sigCtx = sigCtxOffset + coeffctx::rdoqContexts(readPaddedTemplate(templateLevels, templateStride, x, y), chroma,
                                                       greater1Ctx, greater2Ctx, templateRice);
        rice = persistentRice ? std::max(previousRice, templateRice) : templateRice;
      }
      int32_t scale;
      double errorScale;
      scales.at(int(pos), scale, errorScale);
      const int64_t lvl = m_scaledLevel[pos];
      double costLevel;
      double costSig;
      const int level = decideLevel(*this, bits, costLevel, costZero, costSig, lvl, maxAbs, sigCtx, greater1Ctx,
                                    greater2Ctx, rice, gt1Count, gt2Count, qBits, errorScale, isLast,
                                    tu.extendedPrecision, D);
      m_decisionContext[pos] = packDecisionState(isLast, rice, gt1Count, gt2Count);
      runningCost += costLevel;
      previousRice = std::max(rice - 1, 0);
      m_costLevel[p] = costLevel;
      m_costSigFlag[p] = costSig;
      m_costZero[p] = costZero;
      groupCosts.sigCostSum += costSig;
      if (n == 0)
      {
        groupCosts.sigCostPos0 = costSig;
      }
      if (level == 0)
      {
        continue;
      }
      setLevel(pos, level);
      decidedSum += level;
      gt1Count++;
      gt2Count += level > 1 ? 1 : 0;
      groupFlags[flagIndex] = 1;
      groupCosts.codedMinusSigSum += costLevel - costSig;
      groupCosts.uncodedSum += costZero;
      groupCosts.numNonZeroAbove0 += n != 0 ? 1 : 0;
    }
    gt1Count = 0;
    gt2Count = 0;

    // ---- Group decision ----
    if (group == 0)
    {
      groupFlags[flagIndex] = 1;
      continue;
    }
    int groupX, groupY;
    groups.position(group, groupX, groupY);
    const int ctx = getSigGroupContext(groupFlags, groupX, groupY, groups.widthInGroups(), groups.heightInGroups(),
                                       groups.scanType());
    const double rate0 = getSigGroupRate(ctx, 0);
    const double rate1 = getSigGroupRate(ctx, 1);
    if (!groupFlags[flagIndex])
    {
      runningCost += rate0 - groupCosts.sigCostSum;
      groupFlagCost[group] = rate0;
    }
    else if (group < lastGroup)
    {
      if (groupCosts.numNonZeroAbove0 == 0)
      {
        // The significance of position 0 would be implied by the group flag.
        runningCost -= groupCosts.sigCostPos0;
        groupCosts.sigCostSum -= groupCosts.sigCostPos0;
      }
      const double groupZeroCost =
        runningCost + rate0 + groupCosts.uncodedSum - groupCosts.codedMinusSigSum - groupCosts.sigCostSum;
      runningCost += rate1;
      groupFlagCost[group] = rate1;
      if (groupZeroCost < runningCost)
      {
        groupFlags[flagIndex] = 0;
        runningCost = groupZeroCost;
        groupFlagCost[group] = rate0;
        for (int n = GROUP_SIZE - 1; n >= 0; n--)
        {
          const int p = group * GROUP_SIZE + n;
          if (levels[scan[p]] != 0)
          {
            decidedSum -= std::abs(levels[scan[p]]);
            levels[scan[p]] = 0;
            templateLevels[templateIndex(scan[p])] = 0;
            m_costLevel[p] = m_costZero[p];
            m_costSigFlag[p] = 0;
          }
        }
      }
    }
  }
  // ---- Last position and coded-block flag ----
  const int32_t* cbfBits =
    (isLuma(compID) && !tu.isIntra) ? bits.rootCbfBits[0] : bits.cbfBits[isLuma(compID) ? 1 : 5];
  double bestCost = uncodedTotal + getCost(cbfBits[0]);
  runningCost += getCost(cbfBits[1]);
  int bestLast = 0;
  bool stop = false;
  for (int group = lastGroup; group >= 0 && !stop; group--)
  {
    runningCost -= groupFlagCost[group];
    if (!groupFlags[groups.flagIndex(group)])
    {
      continue;
    }
    for (int n = GROUP_SIZE - 1; n >= 0; n--)
    {
      const int p = group * GROUP_SIZE + n;
      if (p > lastScanPos)
      {
        continue;
      }
      const uint32_t pos = scan[p];
      if (levels[pos] != 0)
      {
        int x = int(pos & uint32_t(width - 1));
        int y = int(pos >> log2Width);
        if (tu.scanType == SCAN_VER)
        {
          std::swap(x, y);
        }
        const double total = getCost(lastPositionRate(bits, x, y, channelType)) + runningCost - m_costSigFlag[p];
        if (total < bestCost)
        {
          bestLast = p + 1;
          bestCost = total;
        }
        if (std::abs(levels[pos]) > 1)
        {
          stop = true;
          break;
        }
        runningCost += m_costZero[p] - m_costLevel[p];
      }
      else
      {
        runningCost -= m_costSigFlag[p];
      }
    }
  }
  for (int p = bestLast; p <= lastScanPos; p++)
  {
    decidedSum -= std::abs(levels[scan[p]]);
    levels[scan[p]] = 0;
  }
  absSum += decidedSum;

  // ---- Sign data hiding by the cheapest level change ----
  if (!tu.signDataHiding || absSum < 2)
  {
    clearTemplate();
    return;
  }
  const int64_t invScale = g_invQuantScales[qp.rem];
  const double distScaleReal = double(invScale * invScale) * powerOfTwo(2 * qp.per) / m_lambda * 0.0625 /
                                 powerOfTwo(2 * tu.bitDepth - 16) +
                               0.5;
  // Bounded so that every product with a remainder stays within 64 bits even for a
  // vanishing lambda.
  const int64_t distScale = int64_t(std::min(distScaleReal, std::ldexp(1.0, 40)));
  // Every candidate is a decided position whose level is still the decided one: groups
  // that were zeroed or lie past the coded last position hold no level and are skipped,
  // and the last coded group offers only positions up to its last level. So the rates of
  // a change by one come from the contexts the decision used: those it stored for a
  // non-zero level, and for a zero level (never the last position) its template, which
  // still holds what it held then: its entries are levels of groups decided before the
  // candidate's or earlier in its group, and only zeroing the candidate's own group would
  // have changed them. Together with the stored state of the group walk they give the
  // decision's contexts. No level lies at or above scan position bestLast.
  hideSignBitsInGroups(
    levels, coeff, scan, bestLast, D, [&](int n, uint32_t pos, const SignHidingGroup& group) -> SignHidingCandidate {
      const TCoeff magnitude = std::abs(levels[pos]);
      const int64_t remainder = scaleByPowerOfTwo(m_scaledLevel[pos] - (int64_t(magnitude) << qBits), 8 - qBits);
      if (magnitude != 0)
      {
        const DecisionState state = unpackDecisionState(m_decisionContext[pos]);
        int sigRateChange = 0;
        int greater1Ctx = 0;
        int greater2Ctx = 0;
        if (!state.isLast)
        {
          int templateRice;
          const int sigCtx =
            sigCtxOffset + coeffctx::rdoqContexts(readPaddedTemplate(templateLevels, templateStride,
                                                                     int(pos & uint32_t(width - 1)),
                                                                     int(pos >> log2Width)),
                                                  chroma, greater1Ctx, greater2Ctx, templateRice);
          sigRateChange = bits.sigBits[sigCtx][1] - bits.sigBits[sigCtx][0];
        }
        const auto rate = [&](int l) __attribute__((always_inline)) {
          return levelRate(bits, l, greater1Ctx, greater2Ctx, state.rice, state.gt1Count, state.gt2Count,
                           tu.extendedPrecision, D);
        };
        const int rateLevel = rate(magnitude);
        const int64_t costUp = distScale * -remainder + (rate(magnitude + 1) - rateLevel);
        int64_t costDown = distScale * remainder + ((magnitude == 1 ? 0 : rate(magnitude - 1)) - rateLevel) -
                           (magnitude == 1 ? sigRateChange : 0);
        if (group.isLastGroup && n == group.lastNZ && magnitude == 1)
        {
          costDown -= LAST_LEVEL_REMOVAL_BONUS;
        }
        if (costUp < costDown)
        {
          return { costUp, 1 };
        }
        if (n == group.firstNZ && magnitude == 1)
        {
          return excludedCandidate();
        }
        return { costDown, -1 };
      }
      if (!zeroLevelMayTakeSign(n, group, coeff[pos]))
      {
        return excludedCandidate();
      }
      const coeffctx::TemplateCounts t = readPaddedTemplate(templateLevels, templateStride, int(pos & uint32_t(width - 1)),
                                                            int(pos >> log2Width));
      const int sigCtx = sigCtxOffset + coeffctx::significanceContext(t, chroma);
      const int greater1Ctx = coeffctx::greaterContext(t.numGreater1, t.diagonal, chroma);
      const int sigRateChange = bits.sigBits[sigCtx][1] - bits.sigBits[sigCtx][0];
      return { distScale * -std::abs(remainder) + getBypassBinRate() + bits.greaterBits[greater1Ctx][0] + sigRateChange,
               1 };
    });
  clearTemplate();
}
