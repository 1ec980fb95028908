// TEncSbac: transform and coefficient syntax: coded-block flags, the transform choices
// of a CU and a TU, cross-component weights, delta QP, chroma QP adjustment and the
// coefficients of one TU component.

#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "TEncSbac.h"

#include "TEncBinCoderCABACCounter.h"
#include "TEncCoeffGroupKernels.h"

#include "TLibCommon/TComCoeffSyntax.h"
#include "TLibCommon/TComCoeffTemplate.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComTU.h"
#include "TLibCommon/TComTrQuant.h"
#include "TLibCommon/TComTrQuantRdoqKernels.h"

using namespace coeffsyntax;

namespace
{
// An internal invariant that release builds must not pass silently either.
[[noreturn]] void stopOnInvariant(const char* message)
{
  std::fprintf(stderr, "%s", message);
  assert(false);
  std::exit(1);
}
}  // namespace

// ---- coded block flags ----

void TEncSbac::codeCodedBlockFlag(TComTU& rTu, ComponentID compID, bool)
{
  TComDataCU* cu = rTu.getCU();
  const uint32_t absPartIdx = rTu.GetAbsPartIdxTU();
  const uint32_t depth = rTu.GetTransformDepthRel(compID);
  const uint32_t ctx = isLuma(compID) ? (depth == 0 ? 1 : 0) : 5 + depth;
  m_pcBinIf->codeContextBin(cu->getCbf(absPartIdx, compID, depth), m_contexts.get(CTX_CBF, ctx));
}

void TEncSbac::codeZeroCodedBlockFlag(TComTU& rTu, ChannelType chType)
{
  const uint32_t depth = rTu.GetTransformDepthRel();
  const uint32_t ctx = chType == CHANNEL_TYPE_LUMA ? (depth == 0 ? 1 : 0) : 5 + depth;
  m_pcBinIf->codeContextBin(0, m_contexts.get(CTX_CBF, ctx));
}

void TEncSbac::codeRootCodedBlockFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  const bool chroma = pcCU->getChromaFormat() != CHROMA_400;
  const uint32_t cbf = pcCU->getCbf(uiAbsPartIdx, COMPONENT_Y, 0) ||
                       (chroma && (pcCU->getCbf(uiAbsPartIdx, COMPONENT_Cb, 0) || pcCU->getCbf(uiAbsPartIdx, COMPONENT_Cr, 0)));
  m_pcBinIf->codeContextBin(cbf ? 1 : 0, m_contexts.get(CTX_ROOT_CBF, 0));
}

void TEncSbac::codeZeroRootCodedBlockFlag()
{
  m_pcBinIf->codeContextBin(0, m_contexts.get(CTX_ROOT_CBF, 0));
}

// ---- transform choices ----

void TEncSbac::codeTransformSkipFlag(TComTU& rTu, ComponentID compID)
{
  TComDataCU* cu = rTu.getCU();
  const uint32_t absPartIdx = rTu.GetAbsPartIdxTU();
  const TComRectangle& rect = rTu.getRect(compID);
  if (transformSkipFlagIsCoded(cu, absPartIdx, compID, rect.width, rect.height))
  {
    m_pcBinIf->codeContextBin(cu->getTransformSkip(absPartIdx, compID),
                              m_contexts.get(CTX_TRANSFORM_SKIP, isLuma(compID) ? 0 : 1));
  }
}

void TEncSbac::codeTuTernaryIndex(TComTU& rTu, ComponentID compID)
{
  const uint32_t mode = rTu.getCU()->getExplicitRdpcmMode(compID, rTu.GetAbsPartIdxTU());
  const uint32_t row = isLuma(compID) ? 0 : 1;
  assert(mode <= 2);
  m_pcBinIf->codeContextBin(mode != 0 ? 1 : 0, m_contexts.get(CTX_TU_TERNARY_IDX_0, row));
  if (mode != 0)
  {
    m_pcBinIf->codeContextBin(mode == 2 ? 1 : 0, m_contexts.get(CTX_TU_TERNARY_IDX_1, row));
  }
}

void TEncSbac::codeLumaTuFlag(TComTU& rTu, ComponentID compID)
{
  TComDataCU* cu = rTu.getCU();
  const uint32_t absPartIdx = rTu.GetAbsPartIdxTU();
  const TComRectangle& rect = rTu.getRect(compID);
  if (cu->getCUTransquantBypass(absPartIdx) || !isLuma(compID) || rect.width != rect.height || rect.width < 4 ||
      rect.width > 32)
  {
    return;
  }
  m_pcBinIf->codeContextBin(cu->getKltFlag(absPartIdx, compID), m_contexts.get(CTX_LUMA_TU_FLAG, 0));
}

void TEncSbac::codeEmtCuFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, bool bCodeCuFlag)
{
  if (emtCuFlagIsCoded(pcCU, uiAbsPartIdx, bCodeCuFlag))
  {
    m_pcBinIf->codeContextBin(pcCU->getEmtCuFlag(uiAbsPartIdx), m_contexts.get(CTX_EMT_CU_FLAG, std::min(uiDepth, 5u)));
  }
}

void TEncSbac::codeCuTernaryIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  if (pcCU->getWidth(uiAbsPartIdx) > 64 || pcCU->getHeight(uiAbsPartIdx) > 64)
  {
    return;
  }
  const uint32_t index = pcCU->getEmtTuIdx(uiAbsPartIdx, COMPONENT_Y);
  const uint32_t first = pcCU->isIntra(uiAbsPartIdx) ? 1 : 0;  // intra 1 and 3, inter 0 and 2
  m_pcBinIf->codeContextBin(index != 0 ? 1 : 0, m_contexts.get(CTX_CU_TERNARY_IDX, first));
  if (index != 0)
  {
    m_pcBinIf->codeContextBin(index != 1 ? 1 : 0, m_contexts.get(CTX_CU_TERNARY_IDX, first + 2));
  }
}

namespace
{
void codeSecondaryTransformIdx(TEncBinIf& bins, CabacContexts& contexts, const TComDataCU* pcCU,
                               uint32_t uiAbsPartIdx, ChannelType chType)
{
  if (!pcCU->getSlice()->getSPS()->getUseNSST() || !pcCU->isIntra(uiAbsPartIdx) ||
      pcCU->getCUTransquantBypass(uiAbsPartIdx))
  {
    return;
  }
  const uint32_t index = pcCU->getSecondaryTransformIdx(chType, uiAbsPartIdx);
  if (secondaryTransformHasOneBin(pcCU, uiAbsPartIdx, chType))
  {
    bins.codeContextBin(index != 0 ? 1 : 0, contexts.get(CTX_SECONDARY_TRANSFORM_IDX, 1));
    return;
  }
  bins.codeContextBin(index != 0 ? 1 : 0, contexts.get(CTX_SECONDARY_TRANSFORM_IDX, 0));
  if (index != 0)
  {
    bins.codeContextBin(index != 1 ? 1 : 0, contexts.get(CTX_SECONDARY_TRANSFORM_IDX, 2));
    if (index != 1)
    {
      bins.codeContextBin(index != 2 ? 1 : 0, contexts.get(CTX_SECONDARY_TRANSFORM_IDX, 4));
    }
  }
}
}  // namespace

void TEncSbac::codeLumaSecondaryTransformIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t)
{
  codeSecondaryTransformIdx(*m_pcBinIf, m_contexts, pcCU, uiAbsPartIdx, CHANNEL_TYPE_LUMA);
}

void TEncSbac::codeChromaSecondaryTransformIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t)
{
  codeSecondaryTransformIdx(*m_pcBinIf, m_contexts, pcCU, uiAbsPartIdx, CHANNEL_TYPE_CHROMA);
}

// ---- cross-component prediction and QP ----

void TEncSbac::codeCrossComponentWeight(TComTU& rTu, ComponentID compID)
{
  TComDataCU* cu = rTu.getCU();
  const uint32_t absPartIdx = rTu.GetAbsPartIdxTU();
  if (!crossComponentWeightIsCoded(cu, absPartIdx, compID))
  {
    return;
  }
  const int alpha = cu->getCrossComponentPredictionAlpha(absPartIdx, compID);
  ContextModel* s = &m_contexts.get(CTX_CROSS_COMPONENT_WEIGHT, compID == COMPONENT_Cr ? 5 : 0);
  m_pcBinIf->codeContextBin(alpha != 0 ? 1 : 0, s[0]);
  if (alpha == 0)
  {
    return;
  }
  const int magnitude = std::abs(alpha);
  assert(magnitude <= 8 && "abs(alpha) <= 8");
  if (magnitude < 2)
  {
    m_pcBinIf->codeContextBin(0, s[1]);
  }
  else
  {
    static const uint32_t log2Plus1[8] = { 0, 1, 1, 2, 2, 2, 3, 3 };
    m_pcBinIf->codeContextBin(1, s[1]);
    xCodeTruncatedUnary(log2Plus1[magnitude - 1] - 1, &s[2], 1, 2);
  }
  m_pcBinIf->codeContextBin(alpha < 0 ? 1 : 0, s[4]);
}

void TEncSbac::codeDeltaQp(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  assert(pcCU->getSlice()->isIntra() || pcCU->getSlice()->getTextType() == CHANNEL_TYPE_LUMA);
  const int qpBdOffset = pcCU->getSlice()->getSPS()->getQpBDOffset(CHANNEL_TYPE_LUMA);
  const int delta = codedDeltaQp(pcCU->getQP(uiAbsPartIdx), pcCU->getPredictedQP(uiAbsPartIdx), qpBdOffset);
  const uint32_t magnitude = uint32_t(std::abs(delta));
  m_pcBinIf->codeContextBin(magnitude != 0 ? 1 : 0, m_contexts.get(CTX_DELTA_QP, 0));
  if (magnitude == 0)
  {
    return;
  }
  const uint32_t prefix = std::min(magnitude, uint32_t(DELTA_QP_PREFIX_LIMIT));
  for (uint32_t i = 1; i < prefix; i++)
  {
    m_pcBinIf->codeContextBin(1, m_contexts.get(CTX_DELTA_QP, 1));
  }
  if (magnitude < uint32_t(DELTA_QP_PREFIX_LIMIT))
  {
    m_pcBinIf->codeContextBin(0, m_contexts.get(CTX_DELTA_QP, 1));
  }
  else
  {
    xCodeExpGolombBypass(magnitude - DELTA_QP_PREFIX_LIMIT, 0);
  }
  m_pcBinIf->codeBypassBin(delta < 0 ? 1 : 0);
}

void TEncSbac::codeChromaQpAdjustment(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  const uint32_t index = pcCU->getChromaQpAdj(uiAbsPartIdx);
  const int tableSize = pcCU->getSlice()->getPPS()->getChromaQpOffsetListLen();
  m_pcBinIf->codeContextBin(index != 0 ? 1 : 0, m_contexts.get(CTX_CHROMA_QP_ADJ_FLAG, 0));
  if (index != 0 && tableSize > 1)
  {
    xCodeTruncatedUnary(index - 1, &m_contexts.get(CTX_CHROMA_QP_ADJ_IDX, 0), 0, uint32_t(tableSize - 1));
  }
}

// ---- coefficients ----

namespace
{
// The bypass bins of a level remainder: a prefix of ones ended by a zero (none in the
// escape of the limited-prefix code) and a suffix, each sent most significant bit first.
struct RemainderCode
{
  uint32_t prefix;
  uint32_t prefixLength;
  uint32_t suffix;
  uint32_t suffixLength;

  uint32_t numBins() const { return prefixLength + suffixLength; }
};

__attribute__((always_inline)) inline RemainderCode remainderCode(uint32_t symbol, uint32_t riceParam, bool useLimitedPrefixLength,
                                   int maxLog2TrDynamicRange)
{
  const uint32_t lowMask = (1u << riceParam) - 1;
  if (useLimitedPrefixLength)
  {
    // The limited-prefix code escapes after 3 unary bins, whatever the parameter, so that
    // its escape prefixes (3 ones and more) never read as unary values.
    if (symbol < (uint32_t(LIMITED_PREFIX_ESCAPE) << riceParam))
    {
      const uint32_t ones = symbol >> riceParam;
      return { ((1u << ones) - 1) << 1, ones + 1, symbol & lowMask, riceParam };
    }
    const uint32_t maximumPrefixLength = uint32_t(32 - (LIMITED_PREFIX_ESCAPE + maxLog2TrDynamicRange));
    const uint32_t codeValue = (symbol >> riceParam) - LIMITED_PREFIX_ESCAPE;
    uint32_t prefixLength = 0;
    uint32_t suffixLength = 0;
    if (codeValue >= ((1u << maximumPrefixLength) - 1))
    {
      prefixLength = maximumPrefixLength;
      suffixLength = uint32_t(maxLog2TrDynamicRange) - riceParam;
    }
    else
    {
      while (codeValue > ((2u << prefixLength) - 2))
      {
        prefixLength++;
      }
      suffixLength = prefixLength + 1;  // the separating zero leads the suffix
    }
    const uint32_t totalPrefixLength = prefixLength + LIMITED_PREFIX_ESCAPE;
    const uint32_t suffix = ((codeValue - ((1u << prefixLength) - 1)) << riceParam) | (symbol & lowMask);
    return { (1u << totalPrefixLength) - 1, totalPrefixLength, suffix, suffixLength + riceParam };
  }
  // Unary part and riceParam low bits below the threshold; above it an Exp-Golomb
  // escape, whose suffix length is the first l from k on at which the escaped value,
  // less 2^k + 2^(k+1) + ... + 2^(l-1) = 2^l - 2^k, drops below 2^l, i.e.
  // floor(log2(escaped + 2^k)). Both are formed and one is chosen without a branch, as
  // which of them applies is not predictable.
  const uint32_t threshold = remainderThreshold(riceParam);
  const bool unary = symbol < (threshold << riceParam);
  const uint32_t escaped = symbol - (threshold << riceParam);  // wraps for unary codes, then unused
  const uint32_t length = uint32_t(31 - __builtin_clz((escaped + (1u << riceParam)) | 1u));
  // threshold + length - riceParam ones and a zero (at most 32 bins for 15-bit levels).
  const uint32_t ones = unary ? symbol >> riceParam : threshold + length - riceParam;
  assert(ones < 32);
  const uint32_t suffix = unary ? symbol & lowMask : escaped - ((1u << length) - (1u << riceParam));
  return { ((1u << ones) - 1) << 1, ones + 1, suffix, unary ? riceParam : length };
}

// Where the coefficient syntax sends its bins: through the bin-coder interface (the
// slice writer, or any other coder), or straight into the totals of a counter, which
// spares a virtual call per bin in every rate estimate. Both code the same bins in the
// same order.
struct InterfaceBins
{
  TEncBinIf* coder;

  void contextBin(uint32_t bin, ContextModel& ctx) { coder->codeContextBin(bin, ctx); }
  void bypassBins(uint32_t value, uint32_t numBins) { coder->codeBypassBins(value, numBins); }
  void remainder(const RemainderCode& code)
  {
    coder->codeBypassBins(code.prefix, code.prefixLength);
    coder->codeBypassBins(code.suffix, code.suffixLength);
  }
  void alignRange() { coder->alignRange(); }
};

struct CounterBins
{
  CountedBins counts;

  void contextBin(uint32_t bin, ContextModel& ctx) { counts.contextBin(bin, ctx); }
  void bypassBins(uint32_t, uint32_t numBins) { counts.bypassBins(numBins); }
  // A whole remainder in one step.
  void remainder(const RemainderCode& code) { counts.bypassBins(code.numBins()); }
  void alignRange() { counts.alignRange(); }
};

template <typename Bins>
void codeLastPosition(Bins& bins, CabacContexts& contexts, uint32_t posX, uint32_t posY, int width, int height,
                      ComponentID component, uint32_t scanIdx)
{
  if (scanIdx == SCAN_VER)
  {
    std::swap(posX, posY);
    std::swap(width, height);
  }
  const bool chroma = isChroma(component);
  const uint32_t row = chroma ? 1 : 0;
  const uint32_t groupX = CoefficientGroupTables.groupIndex[posX];
  const uint32_t groupY = CoefficientGroupTables.groupIndex[posY];
  const LastPositionContexts ctxX = lastPositionContexts(uint32_t(width), chroma);
  const LastPositionContexts ctxY = lastPositionContexts(uint32_t(height), chroma);
  ContextModel* lastX = &contexts.get(CTX_LAST_X, row, 0);
  ContextModel* lastY = &contexts.get(CTX_LAST_Y, row, 0);

  for (uint32_t i = 0; i < groupX; i++)
  {
    bins.contextBin(1, lastX[ctxX.offset + (i >> ctxX.shift)]);
  }
  if (groupX < CoefficientGroupTables.groupIndex[width - 1])
  {
    bins.contextBin(0, lastX[ctxX.offset + (groupX >> ctxX.shift)]);
  }
  for (uint32_t i = 0; i < groupY; i++)
  {
    bins.contextBin(1, lastY[ctxY.offset + (i >> ctxY.shift)]);
  }
  if (groupY < CoefficientGroupTables.groupIndex[height - 1])
  {
    bins.contextBin(0, lastY[ctxY.offset + (groupY >> ctxY.shift)]);
  }
  if (groupX > 3)
  {
    bins.bypassBins(posX - CoefficientGroupTables.minPosition[groupX], (groupX - 2) >> 1);
  }
  if (groupY > 3)
  {
    bins.bypassBins(posY - CoefficientGroupTables.minPosition[groupY], (groupY - 2) >> 1);
  }
}

// What the group loop of one TU component needs from the TU and its coding options.
struct CoeffTuState
{
  const TCoeff* coef;
  const CoefScanParams* scan;
  const CoeffGroupGrid* groups;
  const uint8_t* groupFlags;
  int width;
  int height;
  bool chroma;
  bool zeroOutApplies;
  bool signHiding;
  bool persistentRice;
  bool bypassAlignment;
  bool extendedPrecision;
  int maxLog2TrDynamicRange;
  int scanPosLast;
  ContextModel* sigGroupCtx;
  ContextModel* sigCtx;
  ContextModel* greaterCtx;
};

// Packed template shares (coeffctx::packedTemplateShare) of the coefficients coded so far
// in the TU, on the padded block of TComCoeffTemplate.h, and the indices (of single
// shares, or of the top-left share of whole 4x4 groups) set in it. Every neighbour a
// template reads lies later in the scan, so it is coded, and its share set, before the
// position that reads it; a level never coded is 0 and so is its share. All zero between
// calls: each call clears the entries it set. One block serves every writer, since the
// encoder codes one TU at a time on one thread.
uint32_t g_templateShares[(MAX_TRANSFORM_SIZE + coeffctx::TEMPLATE_PADDING) *
                          (MAX_TRANSFORM_SIZE + coeffctx::TEMPLATE_PADDING)];
uint16_t g_templateSharesSet[MAX_TRANSFORM_SIZE * MAX_TRANSFORM_SIZE];
uint16_t g_templateGroupsSet[MAX_TRANSFORM_SIZE * MAX_TRANSFORM_SIZE / MAX_GROUP_COEFFS];

// The significant coefficients of one group in coding order (from the highest scan
// position down), with the contexts and Rice parameter of their templates.
struct GroupRecord
{
  uint32_t absLevels[MAX_GROUP_COEFFS];
  uint8_t greater1Ctx[MAX_GROUP_COEFFS];
  uint8_t greater2Ctx[MAX_GROUP_COEFFS];
  uint8_t riceParams[MAX_GROUP_COEFFS];
  uint32_t signs = 0;  // most recent in the lowest bit
  int count = 0;
  int firstNZ = -1;    // lowest and highest significant position in the group
  int lastNZ = -1;
};

// Significance bins and record of a 4x4 group from its pre-pass (CoeffGroupKernels): the
// bins of positions top down to 0, position 0 inferred when inferFirst and nothing above
// it is significant.
template <typename Bins>
void codeGroupSignificance(Bins& bins, const CoeffGroupAnalysis& a, const uint8_t* rasterOrder, int top,
                           bool inferFirst, ContextModel* sigCtx, GroupRecord& rec, uint32_t& absSum)
{
  const uint32_t mask = a.sigMask;
  const int last = inferFirst && (mask & ~1u) == 0 ? 1 : 0;
  for (int i = top; i >= last; i--)
  {
    bins.contextBin((mask >> i) & 1, sigCtx[a.sigCtx[i]]);
  }
  if (mask == 0)
  {
    return;
  }
  rec.lastNZ = 31 - __builtin_clz(mask);
  rec.firstNZ = __builtin_ctz(mask);
  for (uint32_t m = mask; m != 0;)
  {
    const int i = 31 - __builtin_clz(m);
    m &= ~(1u << i);
    const uint32_t magnitude = a.absLevel[rasterOrder[i]];
    rec.absLevels[rec.count] = magnitude;
    rec.greater1Ctx[rec.count] = a.greater1Ctx[i];
    rec.greater2Ctx[rec.count] = a.greater2Ctx[i];
    rec.riceParams[rec.count] = a.riceParam[i];
    rec.signs = (rec.signs << 1) | ((a.signMask >> i) & 1);
    absSum += magnitude;
    rec.count++;
  }
}

// The coefficient groups from the one holding the last position down to group 0:
// group flags, significance, greater-than-one and -two flags, remainders and signs.
// Adds the magnitudes to absSum. Each position's template is read once, from the share
// block, and gives its significance context and, when it is significant, its level-flag
// contexts and Rice parameter; groups that are 4x4 blocks get all of that from one
// pre-pass (CoeffGroupKernels).
template <typename Bins>
void codeCoefficientGroups(Bins& bins, const CoeffTuState& tu, uint32_t& riceStatistic, uint32_t& absSum)
{
  const TCoeff* pcCoef = tu.coef;
  const uint32_t* scan = tu.scan->scan;
  const CoeffGroupGrid& groups = *tu.groups;
  const int width = tu.width;
  const bool chroma = tu.chroma;
  const int log2Width = __builtin_ctz(uint32_t(width));
  const int log2GroupSize = groups.log2GroupSize();
  const int groupSize = groups.groupSize();
  const int lastGroup = tu.scanPosLast >> log2GroupSize;
  const int stride = coeffctx::paddedTemplateStride(width);
  uint32_t* const shares = g_templateShares;
  int numSharesSet = 0;
  int numGroupsSet = 0;
  int riceMinimum = 0;

  // 4x4 groups that are 4x4 blocks of the TU (all but the row and column pairs of 8x8
  // TUs in horizontal and vertical scan) start at their top-left coefficient and share
  // one order of positions, that of group 0.
  const bool blockGroups = log2GroupSize == 4 && !(width == 8 && tu.height == 8 && groups.scanType() != SCAN_DIAG);
  CoeffGroupGeometry geometry;
  geometry.log2Width = log2Width;
  if (blockGroups)
  {
    for (int i = 0; i < MAX_GROUP_COEFFS; i++)
    {
      geometry.rasterOrder[i] = uint8_t(((scan[i] >> log2Width) << 2) + (scan[i] & 3));
    }
  }
  const CoeffGroupAnalysisKernel analyseGroup = activeCoeffGroupKernels().analyseGroup;

  for (int group = lastGroup; group >= 0; group--)
  {
    const int firstPos = group << log2GroupSize;
    const int flagIdx = groups.flagIndex(group);
    if (group != lastGroup && group != 0)
    {
      if (!groups.inZeroOutRegion(group) && tu.zeroOutApplies)
      {
        assert(0 == tu.groupFlags[flagIdx]);
        continue;
      }
      int groupX, groupY;
      groups.position(group, groupX, groupY);
      const int ctx = TComTrQuant::getSigGroupContext(tu.groupFlags, groupX, groupY, groups.widthInGroups(),
                                                      groups.heightInGroups(), groups.scanType());
      bins.contextBin(tu.groupFlags[flagIdx], tu.sigGroupCtx[ctx]);
      if (tu.groupFlags[flagIdx] == 0)
      {
        continue;
      }
    }

    // Significance from the highest position down (below the last position in the last
    // group, whose significance is known); the first position of a flagged group other
    // than the last and group 0 is inferred when nothing else is set.
    const bool mayInferFirst = group != lastGroup && group != 0;
    const int top = group == lastGroup ? tu.scanPosLast - firstPos - 1 : groupSize - 1;
    GroupRecord rec;
    if (blockGroups)
    {
      const uint32_t origin = scan[firstPos];
      geometry.origin = origin;
      geometry.diagonal0 = int((origin & uint32_t(width - 1)) + (origin >> log2Width));
      const uint32_t index = coeffctx::paddedTemplateIndex(origin, log2Width);
      CoeffGroupAnalysis analysis;
      analyseGroup(pcCoef, shares + index, stride, geometry, chroma, analysis);
      g_templateGroupsSet[numGroupsSet++] = uint16_t(index);
      codeGroupSignificance(bins, analysis, geometry.rasterOrder, top, mayInferFirst, tu.sigCtx, rec, absSum);
    }
    else
    {
      auto record = [&](int pos) {
        const uint32_t blkPos = scan[pos];
        const TCoeff level = pcCoef[blkPos];
        const uint32_t index = coeffctx::paddedTemplateIndex(blkPos, log2Width);
        const int diagonal = int((blkPos & uint32_t(width - 1)) + (blkPos >> log2Width));
        const coeffctx::TemplateCounts t =
          coeffctx::unpackTemplate(coeffctx::paddedTemplateSum(shares + index, stride), diagonal);
        if (pos != tu.scanPosLast)
        {
          const int ctx = coeffctx::significanceContext(t, chroma);
          if (!(pos == firstPos && mayInferFirst && rec.count == 0))
          {
            bins.contextBin(level != 0 ? 1 : 0, tu.sigCtx[ctx]);
          }
        }
        if (level == 0)
        {
          return;
        }
        shares[index] = coeffctx::packedTemplateShare(level);
        g_templateSharesSet[numSharesSet++] = uint16_t(index);
        rec.absLevels[rec.count] = uint32_t(std::abs(level));
        rec.greater1Ctx[rec.count] = uint8_t(coeffctx::greaterContext(t.numGreater1, diagonal, chroma));
        rec.greater2Ctx[rec.count] = uint8_t(coeffctx::greaterContext(t.numGreater2, diagonal, chroma));
        rec.riceParams[rec.count] = uint8_t(coeffctx::riceParameter(t));
        rec.signs = (rec.signs << 1) | (level < 0 ? 1u : 0u);
        absSum += rec.absLevels[rec.count];
        rec.count++;
        if (rec.lastNZ < 0)
        {
          rec.lastNZ = pos - firstPos;
        }
        rec.firstNZ = pos - firstPos;
      };
      if (group == lastGroup)
      {
        record(tu.scanPosLast);
      }
      for (int scanPos = firstPos + top; scanPos >= firstPos; scanPos--)
      {
        record(scanPos);
      }
    }
    const int count = rec.count;

    // Greater-than-one flags of the first eight, greater-than-two of the first above one;
    // context 0 for the very first coefficient of the TU's last group.
    const bool firstIsLast = group == lastGroup;
    const int numFlagged = std::min(count, NUM_GREATER1_FLAGS);
    int firstGreater1 = -1;
    bool escapeDataPresent = count > NUM_GREATER1_FLAGS;
    for (int i = 0; i < numFlagged; i++)
    {
      const bool greater1 = rec.absLevels[i] > 1;
      const int ctx = i == 0 && firstIsLast ? 0 : rec.greater1Ctx[i];
      bins.contextBin(greater1 ? 1 : 0, tu.greaterCtx[ctx]);
      if (greater1)
      {
        if (firstGreater1 < 0)
        {
          firstGreater1 = i;
        }
        else
        {
          escapeDataPresent = true;
        }
      }
    }
    if (firstGreater1 >= 0)
    {
      const bool greater2 = rec.absLevels[firstGreater1] > 2;
      const int ctx = firstGreater1 == 0 && firstIsLast ? 0 : rec.greater2Ctx[firstGreater1];
      bins.contextBin(greater2 ? 1 : 0, tu.greaterCtx[ctx]);
      escapeDataPresent |= greater2;
    }

    if (escapeDataPresent)
    {
      if (tu.bypassAlignment)
      {
        bins.alignRange();
      }
      bool firstRemainder = true;
      for (int i = 0; i < count; i++)
      {
        const uint32_t baseLevel = remainderBaseLevel(i, firstGreater1);
        if (rec.absLevels[i] < baseLevel)
        {
          continue;
        }
        const int riceParam = remainderRiceParameter(rec.riceParams[i], tu.persistentRice,
                                                     firstRemainder && firstIsLast, riceStatistic, riceMinimum);
        const uint32_t remainder = rec.absLevels[i] - baseLevel;
        bins.remainder(remainderCode(remainder, uint32_t(riceParam), tu.extendedPrecision, tu.maxLog2TrDynamicRange));
        if (tu.persistentRice && firstRemainder)
        {
          updateRiceStatistic(riceStatistic, remainder);
        }
        firstRemainder = false;
      }
    }

    if (count == 0)
    {
      continue;
    }
    if (hidesSign(tu.signHiding, rec.firstNZ, rec.lastNZ, width, tu.height))
    {
      bins.bypassBins(rec.signs >> 1, uint32_t(count - 1));
    }
    else
    {
      bins.bypassBins(rec.signs, uint32_t(count));
    }
  }

  for (int i = 0; i < numSharesSet; i++)
  {
    shares[g_templateSharesSet[i]] = 0;
  }
  for (int i = 0; i < numGroupsSet; i++)
  {
    uint32_t* at = shares + g_templateGroupsSet[i];
    for (int r = 0; r < 4; r++)
    {
      std::memset(at + r * stride, 0, 4 * sizeof(uint32_t));
    }
  }
}
}  // namespace

void TEncSbac::xCodeLastCoeffPosition(uint32_t uiPosX, uint32_t uiPosY, int width, int height, ComponentID component,
                                      uint32_t uiScanIdx)
{
  InterfaceBins bins{ m_pcBinIf };
  codeLastPosition(bins, m_contexts, uiPosX, uiPosY, width, height, component, uiScanIdx);
}

void TEncSbac::xCodeCoeffRemainder(uint32_t uiSymbol, uint32_t rParam, bool useLimitedPrefixLength,
                                   int maxLog2TrDynamicRange)
{
  InterfaceBins bins{ m_pcBinIf };
  bins.remainder(remainderCode(uiSymbol, rParam, useLimitedPrefixLength, maxLog2TrDynamicRange));
}

void TEncSbac::codeCoeffNxN(TComTU& rTu, TCoeff* pcCoef, ComponentID compID, uint32_t& absSum, int& numNonZeroNotTs)
{
  TComDataCU* cu = rTu.getCU();
  const uint32_t absPartIdx = rTu.GetAbsPartIdxTU();
  const TComRectangle& rect = rTu.getRect(compID);
  const int width = int(rect.width);
  const int height = int(rect.height);
  const TComSPS& sps = *cu->getSlice()->getSPS();
  const TComPPS& pps = *cu->getSlice()->getPPS();

  if (uint32_t(width) > sps.getCTUSize())
  {
    stopOnInvariant("ERROR: codeCoeffNxN was passed a TU with dimensions larger than the maximum allowed size");
  }
  const int numSig = activeRdoqKernels().countNonZero(pcCoef, width * height);
  const bool transformSkip = cu->getTransformSkip(absPartIdx, compID) != 0;
  if (!transformSkip)
  {
    numNonZeroNotTs += numSig;
  }
  if (numSig == 0)
  {
    stopOnInvariant("ERROR: codeCoeffNxN called for empty TU!");
  }

  const ChannelType chType = toChannelType(compID);
  const bool chroma = isChroma(compID);
  const bool extendedPrecision = sps.getExtendedPrecisionProcessingFlag();
  const bool bypass = cu->getCUTransquantBypass(absPartIdx) != 0;
  const bool interExplicitRdpcm = !cu->isIntra(absPartIdx) && sps.getRdpcmEnabledFlag(true);

  bool signHiding = pps.getSignDataHidingEnabledFlag();
  if (bypass || usesImplicitRdpcm(cu, absPartIdx, compID))
  {
    signHiding = false;
    if (bypass && interExplicitRdpcm)
    {
      codeTuTernaryIndex(rTu, compID);
    }
  }
  if (pps.getUseTransformSkip())
  {
    codeTransformSkipFlag(rTu, compID);
    if (transformSkip && interExplicitRdpcm)
    {
      codeTuTernaryIndex(rTu, compID);
      if (cu->getExplicitRdpcmMode(compID, absPartIdx) != 0)
      {
        signHiding = false;
      }
    }
  }
  if (kltFlagIsCoded(cu, absPartIdx, compID, rect.width, rect.height))
  {
    codeLumaTuFlag(rTu, compID);
  }

  CoefScanParams scan;
  getCoefScanParams(scan, rTu, compID);
  const CoeffGroupGrid groups(scan.scan, width, height, scan.scanType);
  const int log2GroupSize = groups.log2GroupSize();

  // The significant groups, in scan order until every non-zero level is found, and the
  // last position in the last of them. Groups are counted whole, without a branch per
  // position.
  uint8_t groupFlags[MAX_TRANSFORM_SIZE * MAX_TRANSFORM_SIZE / MAX_GROUP_COEFFS];
  std::memset(groupFlags, 0, size_t(groups.numGroups()));
  const int groupSize = groups.groupSize();
  int lastGroup = 0;
  for (int found = 0;; lastGroup++)
  {
    const uint32_t* groupScan = scan.scan + (lastGroup << log2GroupSize);
    int inGroup = 0;
    for (int i = 0; i < groupSize; i++)
    {
      inGroup += pcCoef[groupScan[i]] != 0 ? 1 : 0;
    }
    if (inGroup != 0)
    {
      groupFlags[groups.flagIndex(lastGroup)] = 1;
      found += inGroup;
      if (found >= numSig)
      {
        break;
      }
    }
  }
  int scanPosLast = (lastGroup << log2GroupSize) + groupSize - 1;
  while (pcCoef[scan.scan[scanPosLast]] == 0)
  {
    scanPosLast--;
  }
  const uint32_t blkPosLast = scan.scan[scanPosLast];
  const uint32_t posLastX = blkPosLast & uint32_t(width - 1);  // sides are powers of two
  const uint32_t posLastY = blkPosLast >> __builtin_ctz(uint32_t(width));
  const bool zeroOutApplies = !transformSkip && !bypass;
  if (zeroOutApplies && (width > ZERO_OUT_TH || height > ZERO_OUT_TH))
  {
    assert((posLastX < uint32_t(ZERO_OUT_TH)) && (posLastY < uint32_t(ZERO_OUT_TH)));
  }

  CoeffTuState tu;
  tu.coef = pcCoef;
  tu.scan = &scan;
  tu.groups = &groups;
  tu.groupFlags = groupFlags;
  tu.width = width;
  tu.height = height;
  tu.chroma = chroma;
  tu.zeroOutApplies = zeroOutApplies;
  tu.signHiding = signHiding;
  tu.persistentRice = sps.getPersistentRiceAdaptationEnabledFlag();
  tu.bypassAlignment = sps.getCabacBypassAlignmentEnabledFlag();
  tu.extendedPrecision = extendedPrecision;
  tu.maxLog2TrDynamicRange = extendedPrecision ? std::max(15, sps.getBitDepth(chType) + 6) : 15;
  tu.scanPosLast = scanPosLast;
  tu.sigGroupCtx = &m_contexts.get(CTX_SIG_GROUP, chType, 0);
  tu.sigCtx = &m_contexts.get(CTX_SIG, uint32_t(significanceContextBase(chroma, __builtin_ctz(uint32_t(width)),
                                                                          __builtin_ctz(uint32_t(height)))));
  tu.greaterCtx = &m_contexts.get(CTX_GREATER1, uint32_t(greater1ContextBase(chroma)));
  uint32_t& riceStatistic = m_golombRiceAdaptationStatistics[rTu.getGolombRiceStatisticsIndex(compID)];

  if (m_pcCounter != nullptr)
  {
    CounterBins bins{ m_pcCounter->takeCounts() };
    codeLastPosition(bins, m_contexts, posLastX, posLastY, width, height, compID, scan.scanType);
    codeCoefficientGroups(bins, tu, riceStatistic, absSum);
    m_pcCounter->giveCounts(bins.counts);
  }
  else
  {
    InterfaceBins bins{ m_pcBinIf };
    codeLastPosition(bins, m_contexts, posLastX, posLastY, width, height, compID, scan.scanType);
    codeCoefficientGroups(bins, tu, riceStatistic, absSum);
  }

  if (isLuma(compID) && !transformSkip && cu->getEmtCuFlag(absPartIdx))
  {
    if (cu->isIntra(absPartIdx))
    {
      if (numSig >= 3)
      {
        codeCuTernaryIndex(cu, absPartIdx);
      }
      else
      {
        assert(cu->getEmtTuIdx(absPartIdx, COMPONENT_Y) == 0);
      }
    }
    else
    {
      codeCuTernaryIndex(cu, absPartIdx);
    }
  }
}
