// TDecSbac: transform and coefficient syntax, read as TEncSbac writes it; the values go
// into the CU record over the CU (or the TU) at the given partition.

#include <cstring>

#include "TDecSbac.h"

#include "TLibCommon/TComCoeffSyntax.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComTU.h"
#include "TLibCommon/TComTrQuant.h"
#include "TLibCommon/TComTrQuantSetup.h"
#include "TLibCommon/TComUtils.h"

using namespace coeffsyntax;

namespace
{
// Context numbers of luma and chroma do not overlap: luma uses 1 at depth 0 and 0 deeper down,
// chroma starts at 5. Chroma at depth 2, for example, uses context 7.
uint32_t cbfContext(ChannelType chType, uint32_t depth)
{
  return chType == CHANNEL_TYPE_LUMA ? (depth == 0 ? 1 : 0) : 5 + depth;
}

// The CU size of the current channel at partIdx.
void fillOverCu(TComDataCU* cu, uint8_t* entries, uint8_t value, uint32_t partIdx)
{
  cu->fillPartRect(value, entries, partIdx, cu->getWidth(partIdx), cu->getHeight(partIdx));
}
}  // namespace

// ---- coded block flags ----

void TDecSbac::parseCodedBlockFlag(TComTU& rTu, ComponentID compID)
{
  TComDataCU* cu = rTu.getCU();
  const uint32_t absPartIdx = rTu.GetAbsPartIdxTU();
  const uint32_t depth = rTu.GetTransformDepthRel(compID);
  uint32_t cbf = 0;
  m_pcTDecBinIf->decodeContextBin(cbf, m_contexts.get(CTX_CBF, cbfContext(toChannelType(compID), depth)));
  // The flag is stored at the bit of its transform depth, not as a plain 0 or 1: a set flag at
  // depth 2 is written as 4. A reader has to test the bit of the depth it asks about.
  cu->setCbfSubParts(uint8_t(cbf << depth), compID, absPartIdx);
}

void TDecSbac::parseRootCodedBlockFlag(TComDataCU*, uint32_t& ruiQtRootCbf)
{
  m_pcTDecBinIf->decodeContextBin(ruiQtRootCbf, m_contexts.get(CTX_ROOT_CBF, 0));
}

// ---- transform choices ----

void TDecSbac::parseTransformSkipFlag(TComTU& rTu, ComponentID compID)
{
  TComDataCU* cu = rTu.getCU();
  const uint32_t absPartIdx = rTu.GetAbsPartIdxTU();
  const TComRectangle& rect = rTu.getRect(compID);
  // Returning here leaves the CU record untouched. That works because parseCoeffNxN sets the flag
  // of this TU to 0 before calling, so a new caller has to do the same.
  if (!transformSkipFlagIsCoded(cu, absPartIdx, compID, rect.width, rect.height))
  {
    return;
  }
  uint32_t flag = 0;
  m_pcTDecBinIf->decodeContextBin(flag, m_contexts.get(CTX_TRANSFORM_SKIP, isLuma(compID) ? 0 : 1));
  cu->setTransformSkipSubParts(uint8_t(flag), compID, absPartIdx);
}

void TDecSbac::parseTuTernaryIndex(TComTU& rTu, ComponentID compID)
{
  const uint32_t row = isLuma(compID) ? 0 : 1;
  uint32_t mode = 0;
  m_pcTDecBinIf->decodeContextBin(mode, m_contexts.get(CTX_TU_TERNARY_IDX_0, row));
  // One bin separates 0 from the rest and a second one picks between the other two: bins 0 give
  // mode 0, bins 1 0 give 1 and bins 1 1 give 2. Luma and chroma adapt separate contexts through
  // the row.
  if (mode != 0)
  {
    uint32_t vertical = 0;
    m_pcTDecBinIf->decodeContextBin(vertical, m_contexts.get(CTX_TU_TERNARY_IDX_1, row));
    mode = vertical ? 2 : 1;
  }
  rTu.getCU()->setExplicitRdpcmModeSubParts(uint8_t(mode), compID, rTu.GetAbsPartIdxTU());
}

void TDecSbac::parseLumaTuFlag(TComTU& rTu, ComponentID compID)
{
  TComDataCU* cu = rTu.getCU();
  const uint32_t absPartIdx = rTu.GetAbsPartIdxTU();
  // A lossless CU has no such flag in the stream; the record keeps the 0 that parseCoeffNxN wrote
  // beforehand.
  if (cu->getCUTransquantBypass(absPartIdx))
  {
    return;
  }
  uint32_t flag = 0;
  m_pcTDecBinIf->decodeContextBin(flag, m_contexts.get(CTX_LUMA_TU_FLAG, isLuma(compID) ? 0 : 1));
  cu->setKltFlagSubParts(uint8_t(flag), compID, absPartIdx);
}

void TDecSbac::parseEmtCuFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, bool bCodeCuFlag)
{
  // Index 7 selects the default transform until an index is read.
  static const uint8_t DEFAULT_TRANSFORM_IDX = 7;
  // Both defaults are written before the test, so a CU whose flag is not coded ends up with flag 0
  // and index 7 instead of values left from an earlier use of the record.
  fillOverCu(pcCU, pcCU->getEmtCuFlag(), 0, uiAbsPartIdx);
  pcCU->setEmtTuIdxSubParts(DEFAULT_TRANSFORM_IDX, uiAbsPartIdx);
  if (emtCuFlagIsCoded(pcCU, uiAbsPartIdx, bCodeCuFlag))
  {
    uint32_t flag = 0;
    // The depth selects the context and is capped at 5, so deeper CUs share the last one and the
    // index stays within 0 to 5.
    m_pcTDecBinIf->decodeContextBin(flag, m_contexts.get(CTX_EMT_CU_FLAG, std::min(uiDepth, 5u)));
    fillOverCu(pcCU, pcCU->getEmtCuFlag(), uint8_t(flag), uiAbsPartIdx);
  }
}

void TDecSbac::parseCuTernaryIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  uint32_t index = 0;
  // A CU with a side above 64 reads no bin at all and still gets index 0 stored, which replaces
  // the default 7 from parseEmtCuFlag.
  if (pcCU->getWidth(uiAbsPartIdx) <= 64 && pcCU->getHeight(uiAbsPartIdx) <= 64)
  {
    const uint32_t first = pcCU->isIntra(uiAbsPartIdx) ? 1 : 0;  // intra 1 and 3, inter 0 and 2
    m_pcTDecBinIf->decodeContextBin(index, m_contexts.get(CTX_CU_TERNARY_IDX, first));
    if (index != 0)
    {
      uint32_t notOne = 0;
      m_pcTDecBinIf->decodeContextBin(notOne, m_contexts.get(CTX_CU_TERNARY_IDX, first + 2));
      // The second bin tells 2 from 1: bins 1 0 give index 1 and bins 1 1 give index 2. For an
      // intra CU they use contexts 1 and 3.
      index = notOne ? 2 : 1;
    }
  }
  pcCU->setEmtTuIdxSubParts(uint8_t(index), uiAbsPartIdx);
}

namespace
{
// Returns an index from 0 to 3 and reads nothing, giving 0, unless the SPS enables the tool and
// the CU is intra and not lossless. The callers store the result in either case, so a CU without
// the syntax gets a defined 0.
uint32_t parseSecondaryTransformIdx(TDecBinIf& bins, CabacContexts& contexts, const TComDataCU* pcCU,
                                    uint32_t uiAbsPartIdx, ChannelType chType)
{
  if (!pcCU->getSlice()->getSPS()->getUseNSST() || !pcCU->isIntra(uiAbsPartIdx) ||
      pcCU->getCUTransquantBypass(uiAbsPartIdx))
  {
    return 0;
  }
  uint32_t bin = 0;
  // The short form can only tell 0 from 1 and has context 1 to itself, so its statistics do not
  // mix with those of the longer form below, which uses contexts 0, 2 and 4.
  if (secondaryTransformHasOneBin(pcCU, uiAbsPartIdx, chType))
  {
    bins.decodeContextBin(bin, contexts.get(CTX_SECONDARY_TRANSFORM_IDX, 1));
    return bin;
  }
  uint32_t index = 0;
  // Truncated unary code with three bins at most: 0 gives 0, 1 0 gives 1, 1 1 0 gives 2 and 1 1 1
  // gives 3. No closing zero follows the third bin.
  bins.decodeContextBin(bin, contexts.get(CTX_SECONDARY_TRANSFORM_IDX, 0));
  if (bin)
  {
    index = 1;
    bins.decodeContextBin(bin, contexts.get(CTX_SECONDARY_TRANSFORM_IDX, 2));
    if (bin)
    {
      index = 2;
      bins.decodeContextBin(bin, contexts.get(CTX_SECONDARY_TRANSFORM_IDX, 4));
      index += bin;
    }
  }
  return index;
}
}  // namespace

void TDecSbac::parseLumaSecondaryTransformIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t)
{
  const uint32_t index = parseSecondaryTransformIdx(*m_pcTDecBinIf, m_contexts, pcCU, uiAbsPartIdx, CHANNEL_TYPE_LUMA);
  fillOverCu(pcCU, pcCU->getSecondaryTransformIdx(CHANNEL_TYPE_LUMA), uint8_t(index), uiAbsPartIdx);
}

void TDecSbac::parseChromaSecondaryTransformIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t)
{
  const uint32_t index = parseSecondaryTransformIdx(*m_pcTDecBinIf, m_contexts, pcCU, uiAbsPartIdx, CHANNEL_TYPE_CHROMA);
  fillOverCu(pcCU, pcCU->getSecondaryTransformIdx(CHANNEL_TYPE_CHROMA), uint8_t(index), uiAbsPartIdx);
}

// ---- cross-component prediction and QP ----

void TDecSbac::parseCrossComponentWeight(TComTU& rTu, ComponentID compID)
{
  TComDataCU* cu = rTu.getCU();
  const uint32_t absPartIdx = rTu.GetAbsPartIdxTU();
  if (!crossComponentWeightIsCoded(cu, absPartIdx, compID))
  {
    // A chroma TU without a coded weight needs an explicit 0, as the record may hold an older
    // value. For luma nothing is written.
    if (isChroma(compID))
    {
      cu->setCrossComponentPredictionAlphaSubParts(0, compID, absPartIdx);
    }
    return;
  }
  // Cb and Cr have five contexts each, Cr starting at 5. Within a set, s[0] serves the zero test,
  // s[1] the first magnitude step, the ones from s[2] the further steps and s[4] the sign.
  ContextModel* s = &m_contexts.get(CTX_CROSS_COMPONENT_WEIGHT, compID == COMPONENT_Cr ? 5 : 0);
  uint32_t bin = 0;
  int alpha = 0;
  m_pcTDecBinIf->decodeContextBin(bin, s[0]);
  if (bin)
  {
    // Magnitude index k of the weight 1 << (k - 1).
    uint32_t k = 1;
    m_pcTDecBinIf->decodeContextBin(bin, s[1]);
    if (bin)
    {
      uint32_t extra = 0;
      parseTruncatedUnaryContexts(extra, &s[2], 1, 2);
      k = 2 + extra;
    }
    uint32_t negative = 0;
    m_pcTDecBinIf->decodeContextBin(negative, s[4]);
    // Weights are signed powers of two. With extra equal to 1, k is 3 and the magnitude 1 << 2 =
    // 4, so a set sign bin gives alpha -4. Zero has no sign bin.
    alpha = (negative ? -1 : 1) * (1 << (k - 1));
  }
  cu->setCrossComponentPredictionAlphaSubParts(int8_t(alpha), compID, absPartIdx);
}

// Reads a signed QP difference, turns it into a QP with the predicted one and stores that over the
// whole CU. The magnitude is a context-coded unary prefix, continued by an Exp-Golomb suffix once
// the prefix reaches its limit.
void TDecSbac::parseDeltaQp(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  assert(pcCU->getSlice()->isIntra() || pcCU->getSlice()->getTextType() == CHANNEL_TYPE_LUMA);
  uint32_t bin = 0;
  int delta = 0;
  m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_DELTA_QP, 0));
  if (bin)
  {
    uint32_t magnitude = 1;
    while (magnitude < uint32_t(DELTA_QP_PREFIX_LIMIT))
    {
      // The first bin has context 0 and all further prefix bins share context 1. No closing zero
      // is read when the limit is reached, which is why the suffix test below compares with the
      // limit itself.
      m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_DELTA_QP, 1));
      if (!bin)
      {
        break;
      }
      magnitude++;
    }
    if (magnitude == uint32_t(DELTA_QP_PREFIX_LIMIT))
    {
      uint32_t suffix = 0;
      parseExpGolombBypass(suffix, 0, "delta QP (cu_qp_delta_abs suffix) of more than 32 Exp-Golomb bins");
      // The suffix counts on from the limit, so a suffix of 0 means exactly the limit and a suffix
      // of 3 means the limit plus 3.
      magnitude += suffix;
    }
    uint32_t negative = 0;
    m_pcTDecBinIf->decodeBypassBin(negative);
    // Far beyond any QP range: the wrap below would still give a valid QP, but the
    // stream is damaged.
    if (magnitude > 1024)
    {
      // Setting the error does not stop the parse: a harmless difference of 0 is used, and
      // TDecSlice::decodeSliceCtus tests the error once the CTU has been parsed, before it is
      // reconstructed.
      setDecodingError("delta QP magnitude beyond the QP range");
      magnitude = 0;
    }
    delta = negative ? -int(magnitude) : int(magnitude);
  }
  const int qpBdOffset = pcCU->getSlice()->getSPS()->getQpBDOffset(CHANNEL_TYPE_LUMA);
  // This also runs when the first bin was 0: a difference of 0 goes through the same derivation,
  // so the CU is filled and the coded QP updated in that case too.
  const int qp = qpFromDelta(pcCU->getPredictedQP(uiAbsPartIdx), delta, qpBdOffset);
  pcCU->fillQPInRect(qp, uiAbsPartIdx, pcCU->getWidth(uiAbsPartIdx), pcCU->getHeight(uiAbsPartIdx));
  pcCU->setCodedQP(qp);
}

void TDecSbac::parseChromaQpAdjustment(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t)
{
  const int tableSize = pcCU->getSlice()->getPPS()->getChromaQpOffsetListLen();
  uint32_t index = 0;
  m_pcTDecBinIf->decodeContextBin(index, m_contexts.get(CTX_CHROMA_QP_ADJ_FLAG, 0));
  // The flag alone gives index 1, and further bins are read only if the list has more than one
  // entry. With four entries and extra equal to 2, the stored index is 3; 0 stands for a flag that
  // was not set.
  if (index && tableSize > 1)
  {
    uint32_t extra = 0;
    parseTruncatedUnaryContexts(extra, &m_contexts.get(CTX_CHROMA_QP_ADJ_IDX, 0), 0, uint32_t(tableSize - 1));
    index += extra;
  }
  pcCU->setChromaQpAdjSubParts(uint8_t(index), uiAbsPartIdx);
  pcCU->setCodedChromaQpAdj(uint8_t(index));
}

// ---- coefficients ----

void TDecSbac::parseLastSignificantXY(uint32_t& uiPosLastX, uint32_t& uiPosLastY, int width, int height,
                                      ComponentID component, uint32_t uiScanIdx)
{
  // With the vertical scan the stream carries the two coordinates exchanged. The sizes are swapped
  // so that each axis gets the contexts and the group limit of its real length, and the results
  // are swapped back at the end.
  if (uiScanIdx == SCAN_VER)
  {
    std::swap(width, height);
  }
  const bool chroma = isChroma(component);
  const uint32_t row = chroma ? 1 : 0;
  auto parseAxis = [&](CabacContextSetId set, int size) {
    const LastPositionContexts ctx = lastPositionContexts(uint32_t(size), chroma);
    const uint32_t maxGroup = CoefficientGroupTables.groupIndex[size - 1];
    uint32_t group = 0;
    // The group number is unary with a ceiling: at maxGroup the zero bin is left out, because the
    // TU size already rules out a larger group. Neighbouring groups may share a context through
    // the shift.
    while (group < maxGroup)
    {
      uint32_t bin = 0;
      m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(set, row, ctx.offset + (group >> ctx.shift)));
      if (!bin)
      {
        break;
      }
      group++;
    }
    return group;
  };
  // Both prefixes come before both suffixes in the stream, X first each time. Reading one axis
  // completely before the other would take bins that belong to the other one.
  const uint32_t groupX = parseAxis(CTX_LAST_X, width);
  const uint32_t groupY = parseAxis(CTX_LAST_Y, height);
  auto position = [&](uint32_t group) {
    uint32_t pos = CoefficientGroupTables.minPosition[group];
    // Groups 0 to 3 hold one position each and need no suffix. From 4 on, the suffix has (group -
    // 2) >> 1 bypass bins: one for groups 4 and 5, two for groups 6 and 7.
    if (group > 3)
    {
      uint32_t suffix = 0;
      m_pcTDecBinIf->decodeBypassBins(suffix, int((group - 2) >> 1));
      pos += suffix;
    }
    return pos;
  };
  uiPosLastX = position(groupX);
  uiPosLastY = position(groupY);
  if (uiScanIdx == SCAN_VER)
  {
    std::swap(uiPosLastX, uiPosLastY);
  }
}

// Reads one level remainder as a run of ones followed by a suffix. Short runs give a Rice code
// with rParam low bits, longer ones an escape whose suffix grows with the run. The limited form
// caps the run so that the whole code stays short at high dynamic ranges.
void TDecSbac::parseCoeffRemainder(uint32_t& rSymbol, uint32_t rParam, bool useLimitedPrefixLength,
                                   int maxLog2TrDynamicRange)
{
  // The longest prefix a writer's level can need; a longer one is a damaged stream.
  static const uint32_t MAX_PREFIX = 32;
  const uint32_t longestPrefix =
      useLimitedPrefixLength ? uint32_t(32 - maxLog2TrDynamicRange) : MAX_PREFIX;
  uint32_t prefix = 0;
  uint32_t bin = 1;
  // The run ends at a zero bin or at the longest prefix. In the second case no zero has been
  // consumed, so the branches below have to treat prefix == longestPrefix separately.
  while (prefix < longestPrefix)
  {
    m_pcTDecBinIf->decodeBypassBin(bin);
    if (!bin)
    {
      break;
    }
    prefix++;
  }
  const uint32_t threshold = useLimitedPrefixLength ? uint32_t(LIMITED_PREFIX_ESCAPE) : remainderThreshold(rParam);
  uint32_t low = 0;
  uint64_t value = 0;
  if (prefix < threshold)
  {
    m_pcTDecBinIf->decodeBypassBins(low, int(rParam));
    // Plain Rice code: prefix 2 with rParam 1 and a low bin of 1 gives (2 << 1) + 1 = 5.
    value = (uint64_t(prefix) << rParam) + low;
  }
  else if (useLimitedPrefixLength)
  {
    const uint32_t prefixLength = prefix - LIMITED_PREFIX_ESCAPE;
    // At the longest prefix no separating zero was read: the suffix has the full width.
    const uint32_t suffixLength =
        prefix == longestPrefix ? uint32_t(maxLog2TrDynamicRange) - rParam : prefixLength;
    m_pcTDecBinIf->decodeBypassBins(low, int(suffixLength + rParam));
    // The low rParam bins of the suffix are the Rice part and the bins above them the escape part.
    // The latter is offset by (1 << prefixLength) - 1, so that every prefix length starts where
    // the previous one ended.
    const uint64_t codeValue = (uint64_t(low) >> rParam) + (uint64_t(1) << prefixLength) - 1;
    value = ((codeValue + LIMITED_PREFIX_ESCAPE) << rParam) + (low & ((1u << rParam) - 1));
  }
  else if (prefix < longestPrefix && prefix - threshold + rParam <= 32)
  {
    const uint32_t escapeLength = prefix - threshold + rParam;
    m_pcTDecBinIf->decodeBypassBins(low, int(escapeLength));
    // The escape continues the Rice range without a gap: with prefix equal to threshold t, the
    // value is (t << rParam) + low, one above the largest Rice value when low is 0. With prefix t
    // + 2 and rParam 1, three bins are read and the base is (t + 3) << 1.
    value = (((uint64_t(1) << (prefix - threshold)) + threshold - 1) << rParam) + low;
  }
  else
  {
    value = UINT64_MAX;
  }
  // No level of the dynamic range needs more; a larger value is a damaged stream.
  if (value > (uint64_t(1) << maxLog2TrDynamicRange))
  {
    setDecodingError("coefficient level beyond the dynamic range");
    value = 0;
  }
  rSymbol = uint32_t(value);
}

// Reads the TU flags, the last position and then the groups from the last one back to the first.
// The coefficient buffer doubles as working state: it holds the magnitudes known so far, from
// which the contexts and Rice parameters are derived, so each update has to be written at once.
// codedGroup is only ever set and numNonZeroNotTs only added to, which leaves clearing them to the
// caller.
void TDecSbac::parseCoeffNxN(TComTU& rTu, ComponentID compID, uint8_t* codedGroup, int32_t* numNonZeroNotTs)
{
  TComDataCU* cu = rTu.getCU();
  const uint32_t absPartIdx = rTu.GetAbsPartIdxTU();
  const TComRectangle& rect = rTu.getRect(compID);
  const int width = int(rect.width);
  const int height = int(rect.height);
  const TComSPS& sps = *cu->getSlice()->getSPS();
  const TComPPS& pps = *cu->getSlice()->getPPS();
  VEX_CHECK(uint32_t(width) <= sps.getCTUSize(),
            "ERROR: parseCoeffNxN was passed a TU with dimensions larger than the maximum allowed size");

  TCoeff* coeff = cu->getCoeff(compID) + rTu.getCoefficientOffset(compID);
  // Only significant positions are written later, and the context derivations look at positions
  // not yet read, so the whole TU has to start at zero.
  std::memset(coeff, 0, sizeof(TCoeff) * size_t(width * height));

  const ChannelType chType = toChannelType(compID);
  const bool chroma = isChroma(compID);
  const bool extendedPrecision = sps.getExtendedPrecisionProcessingFlag();
  // Extended precision widens the range with the bit depth but never goes below 15: 12 bits give
  // 18, while 8 bits would give 14 and stay at 15.
  const int maxLog2TrDynamicRange = extendedPrecision ? std::max(15, sps.getBitDepth(chType) + 6) : 15;
  const bool bypass = cu->getCUTransquantBypass(absPartIdx) != 0;
  const bool interExplicitRdpcm = !cu->isIntra(absPartIdx) && sps.getRdpcmEnabledFlag(true);

  // The TU flags that the stream may leave out are 0 unless read below.
  cu->setTransformSkipSubParts(0, compID, absPartIdx);
  cu->setExplicitRdpcmModeSubParts(0, compID, absPartIdx);
  cu->setKltFlagSubParts(0, compID, absPartIdx);

  bool signHiding = pps.getSignDataHidingEnabledFlag() && !bypass;
  if (bypass && interExplicitRdpcm)
  {
    parseTuTernaryIndex(rTu, compID);
  }
  if (pps.getUseTransformSkip())
  {
    parseTransformSkipFlag(rTu, compID);
    // For a transform-skipped inter TU the mode follows its skip flag directly. Any mode other
    // than 0 turns sign hiding off, and the number of sign bins read per group depends on that.
    if (cu->getTransformSkip(absPartIdx, compID) && interExplicitRdpcm)
    {
      parseTuTernaryIndex(rTu, compID);
      if (cu->getExplicitRdpcmMode(compID, absPartIdx) != 0)
      {
        signHiding = false;
      }
    }
  }
  const bool transformSkip = cu->getTransformSkip(absPartIdx, compID) != 0;
  if (kltFlagIsCoded(cu, absPartIdx, compID, rect.width, rect.height))
  {
    parseLumaTuFlag(rTu, compID);
  }
  if (usesImplicitRdpcm(cu, absPartIdx, compID))
  {
    signHiding = false;
  }

  // This is a reference into the decoder's member, so updates made in this TU carry over to later
  // TUs that map to the same statistic.
  uint32_t& riceStatistic = m_golombRiceAdaptationStatistics[rTu.getGolombRiceStatisticsIndex(compID)];
  const bool persistentRice = sps.getPersistentRiceAdaptationEnabledFlag();

  CoefScanParams scan;
  getCoefScanParams(scan, rTu, compID);
  const CoeffGroupGrid groups(scan.scan, width, height, scan.scanType);
  const int log2GroupSize = groups.log2GroupSize();
  const int groupSize = groups.groupSize();

  uint32_t posLastX = 0;
  uint32_t posLastY = 0;
  parseLastSignificantXY(posLastX, posLastY, width, height, compID, scan.scanType);
  // The position has to lie inside the TU before the search below: one outside it would match no
  // scan entry and the loop would run past the table.
  if (posLastX >= uint32_t(width) || posLastY >= uint32_t(height))
  {
    setDecodingError("last significant coefficient position outside the TU");
    posLastX = 0;
    posLastY = 0;
  }
  const uint32_t blkPosLast = posLastY * uint32_t(width) + posLastX;
  int scanPosLast = 0;
  while (scan.scan[scanPosLast] != blkPosLast)
  {
    scanPosLast++;
  }
  coeff[blkPosLast] = 1;

  // Transform-skipped and lossless TUs are exempt from zero-out, so each of their groups between
  // the last and the first has its flag read.
  const bool zeroOutApplies = !transformSkip && !bypass;
  // Counting trailing zeros equals the logarithm for power-of-two sides only: 16 gives 4.
  const int log2Width = __builtin_ctz(uint32_t(width));
  const int log2Height = __builtin_ctz(uint32_t(height));
  ContextModel* sigGroupCtx = &m_contexts.get(CTX_SIG_GROUP, chType, 0);
  ContextModel* sigCtx = &m_contexts.get(CTX_SIG, uint32_t(significanceContextBase(chroma, log2Width, log2Height)));
  ContextModel* greaterCtx = &m_contexts.get(CTX_GREATER1, uint32_t(greater1ContextBase(chroma)));
  // With groups of 16, for example, last scan position 37 lies in group 2 at offset 5. Groups
  // behind it are never visited and keep level 0.
  const int lastGroup = scanPosLast >> log2GroupSize;
  uint8_t groupFlags[MAX_TRANSFORM_SIZE * MAX_TRANSFORM_SIZE / MAX_GROUP_COEFFS];
  std::memset(groupFlags, 0, size_t(groups.numGroups()));
  const uint32_t maxAbsLevel = uint32_t(1) << maxLog2TrDynamicRange;  // a negative level may reach it
  int riceMinimum = 0;
  int numSig = 0;

  for (int group = lastGroup; group >= 0; group--)
  {
    const int firstPos = group << log2GroupSize;
    int scanPos = firstPos + groupSize - 1;
    uint32_t absLevels[MAX_GROUP_COEFFS];
    uint32_t blkPositions[MAX_GROUP_COEFFS];
    int count = 0;
    int firstNZ = -1;
    int lastNZ = -1;
    // Adds a significant coefficient with provisional level 1. Calls come in descending scan
    // order, so lastNZ is fixed by the first call and firstNZ follows each one: offsets 9, 6 and 2
    // leave lastNZ 9 and firstNZ 2. Entry count - 1 is therefore the lowest position, which the
    // sign hiding relies on.
    auto record = [&](int pos) {
      const uint32_t blkPos = scan.scan[pos];
      coeff[blkPos] = 1;
      blkPositions[count] = blkPos;
      absLevels[count] = 1;
      count++;
      if (lastNZ < 0)
      {
        lastNZ = pos - firstPos;
      }
      firstNZ = pos - firstPos;
    };

    const int flagIdx = groups.flagIndex(group);
    if (group == lastGroup)
    {
      // The last position is known to be significant, so no flag is read for it and the scan
      // continues one below. The flag of this group is implied as well.
      record(scanPosLast);
      scanPos = scanPosLast - 1;
      groupFlags[flagIdx] = 1;
    }
    else if (group == 0)
    {
      // The first group is taken as coded without reading a flag. It can still turn out empty, as
      // nothing is inferred for it below.
      groupFlags[flagIdx] = 1;
    }
    else
    {
      // Outside the zero-out region the writer codes no group flag: the group is empty.
      if (!groups.inZeroOutRegion(group) && zeroOutApplies)
      {
        continue;
      }
      int groupX, groupY;
      groups.position(group, groupX, groupY);
      const int ctx = TComTrQuant::getSigGroupContext(groupFlags, groupX, groupY, groups.widthInGroups(),
                                                      groups.heightInGroups(), scan.scanType);
      uint32_t flag = 0;
      m_pcTDecBinIf->decodeContextBin(flag, sigGroupCtx[ctx]);
      // The flag is stored even when it is 0, since the groups still to come derive their contexts
      // from this array.
      groupFlags[flagIdx] = uint8_t(flag);
      if (!flag)
      {
        continue;
      }
    }

    // A group whose flag was read as 1 must hold a coefficient. If all positions above its first
    // one were 0, the first has to be significant and its flag is left out. For the last group and
    // group 0 no flag was read, so this conclusion is not available.
    const bool mayInferFirst = group != lastGroup && group != 0;
    for (; scanPos >= firstPos; scanPos--)
    {
      const uint32_t blkPos = scan.scan[scanPos];
      uint32_t significant = 1;
      if (!(scanPos == firstPos && mayInferFirst && count == 0))
      {
        const int ctx = TComTrQuant::getSignificanceContext(coeff, int(blkPos), width, height, chroma);
        m_pcTDecBinIf->decodeContextBin(significant, sigCtx[ctx]);
      }
      if (significant)
      {
        record(scanPos);
      }
    }
    // Only group 0 can arrive here empty: the last group holds the last position, and any other
    // group has either been skipped or been given its first position.
    if (count == 0)
    {
      continue;
    }
    *codedGroup = 1;

    const bool firstIsLast = group == lastGroup;
    const int numFlagged = std::min(count, NUM_GREATER1_FLAGS);
    int firstGreater1 = -1;
    // Coefficients beyond the flagged ones have no flag to limit their level, so their presence
    // alone means that remainders follow. The other triggers are a second greater-than-1 flag and
    // a set greater-than-2 flag.
    bool escapeDataPresent = count > NUM_GREATER1_FLAGS;
    for (int i = 0; i < numFlagged; i++)
    {
      const int ctx = greater1Context(coeff, int(blkPositions[i]), width, height, chroma, i == 0 && firstIsLast);
      uint32_t greater1 = 0;
      m_pcTDecBinIf->decodeContextBin(greater1, greaterCtx[ctx]);
      if (greater1)
      {
        absLevels[i] = 2;
        coeff[blkPositions[i]] = 2;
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
    // Only the first coefficient above 1 gets this second flag. It is read after all
    // greater-than-1 flags of the group, so its context sees their results in coeff.
    if (firstGreater1 >= 0)
    {
      const int ctx = greater2Context(coeff, int(blkPositions[firstGreater1]), width, height, chroma,
                                      firstGreater1 == 0 && firstIsLast);
      uint32_t greater2 = 0;
      m_pcTDecBinIf->decodeContextBin(greater2, greaterCtx[ctx]);
      if (greater2)
      {
        absLevels[firstGreater1] = 3;
        coeff[blkPositions[firstGreater1]] = 3;
        escapeDataPresent = true;
      }
    }

    if (escapeDataPresent)
    {
      if (sps.getCabacBypassAlignmentEnabledFlag())
      {
        // The alignment belongs before the first bypass bin of the group and happens once per
        // group, only when remainders follow.
        m_pcTDecBinIf->alignRange();
      }
      bool firstRemainder = true;
      for (int i = 0; i < count; i++)
      {
        const uint32_t baseLevel = remainderBaseLevel(i, firstGreater1);
        // A remainder exists only where the flags ran out at the base level. A coefficient whose
        // flag settled its level, such as one with a greater-than-1 flag of 0, differs from the
        // base and is skipped.
        if (absLevels[i] != baseLevel)
        {
          continue;
        }
        const int riceParam = remainderRiceParameter(coeff, int(blkPositions[i]), width, height, persistentRice,
                                                     firstRemainder && firstIsLast, riceStatistic, riceMinimum);
        uint32_t remainder = 0;
        // The cap at 31 keeps the shifts by rParam inside the 32-bit type.
        parseCoeffRemainder(remainder, uint32_t(std::min(riceParam, 31)), extendedPrecision, maxLog2TrDynamicRange);
        // Written as a subtraction so that the sum cannot wrap. With a range of 15 bits and base
        // 3, the largest accepted remainder is 32765, which gives level 32768.
        if (remainder > maxAbsLevel - baseLevel)
        {
          setDecodingError("coefficient level beyond the dynamic range");
          remainder = 0;
        }
        absLevels[i] = baseLevel + remainder;
        // Stored before the next pass, because the Rice parameter of the next coefficient is
        // derived from the levels in coeff.
        coeff[blkPositions[i]] = TCoeff(absLevels[i]);
        // Only the first remainder of each group feeds the statistic. Updating it more often would
        // change later Rice parameters and lose step with the writer.
        if (persistentRice && firstRemainder)
        {
          updateRiceStatistic(riceStatistic, remainder);
        }
        firstRemainder = false;
      }
    }

    const bool hidden = hidesSign(signHiding, firstNZ, lastNZ, width, height);
    uint32_t signs = 0;
    m_pcTDecBinIf->decodeBypassBins(signs, hidden ? count - 1 : count);
    if (hidden)
    {
      // Moves the bins up so that bit count - 1 - i belongs to coefficient i with or without
      // hiding. For count 3 and bins 1 0, signs becomes 100 in binary: the first coefficient is
      // negative and the second positive.
      signs <<= 1;
    }
    uint32_t levelSum = 0;
    for (int i = 0; i < count; i++)
    {
      levelSum += absLevels[i];
      // The hidden sign is the parity of the sum of all levels in the group, complete only at the
      // last entry. Levels 2, 1 and 2 add up to 5, which is odd, so the last one is negative.
      const bool negative = hidden && i == count - 1 ? (levelSum & 1) != 0 : ((signs >> (count - 1 - i)) & 1) != 0;
      // The range is that of a two's complement number: with 15 bits -32768 is a valid level but
      // +32768 is not, and the latter becomes 32767 with the error set.
      if (!negative && absLevels[i] == maxAbsLevel)
      {
        setDecodingError("coefficient level beyond the dynamic range");
        absLevels[i] = maxAbsLevel - 1;
      }
      coeff[blkPositions[i]] = negative ? -TCoeff(absLevels[i]) : TCoeff(absLevels[i]);
    }
    numSig += count;
  }

  if (!transformSkip)
  {
    *numNonZeroNotTs += numSig;
  }
  // The index comes after the coefficients in the stream because its presence depends on their
  // number. An intra TU with one or two of them reads nothing and gets index 0.
  if (isLuma(compID) && !transformSkip && cu->getEmtCuFlag(absPartIdx))
  {
    if (!cu->isIntra(absPartIdx) || numSig > 2)
    {
      parseCuTernaryIndex(cu, absPartIdx);
    }
    else
    {
      cu->setEmtTuIdxSubParts(0, absPartIdx);
    }
  }
  if (!cu->getKltFlag(absPartIdx, compID))
  {
    int zeroCols = 0;
    int zeroRows = 0;
    // Needs the final coefficients, so it runs last. The function returns columns before rows,
    // while the setter below takes rows before columns.
    findZeroCoefficientMargins(width, height, coeff, width, zeroCols, zeroRows);
    cu->setZeroCoefficientMargins(compID, absPartIdx, uint8_t(zeroRows), uint8_t(zeroCols));
  }
}
