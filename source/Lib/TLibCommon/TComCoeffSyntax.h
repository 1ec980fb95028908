#pragma once
// Pieces of the coefficient syntax of one TU component that the CABAC writer, the
// parser and the rate-distortion quantiser share: the coefficient-group grid and its
// zero-out region, the context offsets of the last position, significance and level
// flags, the Rice prefix thresholds and the adaptation of the Golomb-Rice statistics.

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "TComDataCU.h"
#include "TComRom.h"
#include "TComSlice.h"
#include "TComTrQuant.h"
#include "TypeDef.h"

namespace coeffsyntax
{
static const int MAX_GROUP_COEFFS = 16;        // a 4x4 group
static const int NUM_GREATER1_FLAGS = 8;       // greater-than-one flags coded per group
static const int ZERO_OUT_TH = 32;             // coefficients beyond stay zero in wide or tall TUs
static const int SIGN_HIDING_MIN_DISTANCE = 4; // last - first significant scan position in a group
static const int LIMITED_PREFIX_ESCAPE = 3;    // unary part of the limited-prefix remainder code
static const int SIG_CTX_CHROMA_OFFSET = 54;
static const int GREATER1_CTX_CHROMA_OFFSET = 16;

// Remainder prefix length before the escape code, by Rice parameter.
inline uint32_t remainderThreshold(uint32_t riceParam)
{
  static const uint8_t thresholds[8] = { 6, 5, 6, 3, 3, 3, 3, 3 };
  return thresholds[std::min(riceParam, 7u)];
}

// First significance context of a TU: chroma 54; luma 0, 18 or 36 by the mean log2 side.
inline int significanceContextBase(bool chroma, int log2Width, int log2Height)
{
  if (chroma)
  {
    return SIG_CTX_CHROMA_OFFSET;
  }
  const int meanLog2 = (log2Width + log2Height) >> 1;
  return meanLog2 <= 2 ? 0 : (meanLog2 == 3 ? 18 : 36);
}

inline int greater1ContextBase(bool chroma) { return chroma ? GREATER1_CTX_CHROMA_OFFSET : 0; }

// Contexts of the prefix bins of one last-position axis of a side of `size` samples:
// bin i takes context offset + (i >> shift) of its row.
struct LastPositionContexts
{
  uint32_t offset;
  uint32_t shift;
};
inline LastPositionContexts lastPositionContexts(uint32_t size, bool chroma)
{
  static const uint8_t lumaOffsets[6] = { 0, 3, 6, 10, 15, 21 };  // sizes 4 .. 128
  if (chroma)
  {
    return { 0, std::min(2u, size >> 3) };
  }
  const uint32_t log2Size = uint32_t(__builtin_ctz(size));
  assert(log2Size >= 2 && log2Size <= 7);
  return { lumaOffsets[log2Size - 2], (log2Size + 1) >> 2 };
}

// The Golomb-Rice statistic after the first remainder of a group.
inline void updateRiceStatistic(uint32_t& statistic, uint32_t remainder)
{
  if (remainder >= (3u << (statistic / 4)))
  {
    statistic++;
  }
  else if (2 * remainder < (1u << (statistic / 4)) && statistic > 0)
  {
    statistic--;
  }
}

// The level a remainder adds to, for the i-th significant coefficient of a group in
// coding order: 3 up to the first one above 1 among the first eight, 2 for the later
// ones of the eight, 1 from the ninth. firstGreater1 is -1 when none is above 1.
inline uint32_t remainderBaseLevel(int i, int firstGreater1)
{
  if (i >= NUM_GREATER1_FLAGS)
  {
    return 1;
  }
  return (firstGreater1 < 0 || i <= firstGreater1) ? 3 : 2;
}

// The Rice parameter of a remainder: a quarter of the Golomb-Rice statistic for the first
// remainder of the TU's last group with persistent adaptation, else from the template;
// with persistent adaptation at least the running minimum of the TU, which then becomes
// one below the parameter.
// templateRice is the template's parameter (coeffctx::riceParameter).
inline int remainderRiceParameter(int templateRice, bool persistentRice, bool fromStatistic, uint32_t statistic,
                                  int& riceMinimum)
{
  int riceParam = persistentRice && fromStatistic ? int(statistic / 4) : templateRice;
  if (persistentRice)
  {
    riceParam = std::max(riceParam, riceMinimum);
    riceMinimum = std::max(riceParam - 1, 0);
  }
  return riceParam;
}
inline int remainderRiceParameter(const TCoeff* levels, int pos, int width, int height, bool persistentRice,
                                  bool fromStatistic, uint32_t statistic, int& riceMinimum)
{
  const int templateRice =
    persistentRice && fromStatistic ? 0 : TComTrQuant::getRiceParameterFromTemplate(levels, pos, width, height);
  return remainderRiceParameter(templateRice, persistentRice, fromStatistic, statistic, riceMinimum);
}

// Level-flag contexts: context 0 for the very first coefficient of the TU's last group.
inline int greater1Context(const TCoeff* levels, int pos, int width, int height, bool chroma, bool firstOfTu)
{
  return firstOfTu ? 0 : TComTrQuant::getGreater1Context(levels, pos, width, height, chroma);
}
inline int greater2Context(const TCoeff* levels, int pos, int width, int height, bool chroma, bool firstOfTu)
{
  return firstOfTu ? 0 : TComTrQuant::getGreater2Context(levels, pos, width, height, chroma);
}

// Signs are hidden in a group whose significant scan positions span at least 4, in TUs
// of at least 4 x 4.
inline bool hidesSign(bool signHidingEnabled, int firstPos, int lastPos, int width, int height)
{
  return signHidingEnabled && lastPos - firstPos >= SIGN_HIDING_MIN_DISTANCE && width >= 4 && height >= 4;
}

// The coefficient groups of a TU component in group-scan order: group g holds scan
// positions g * groupSize .. g * groupSize + groupSize - 1, groups being 4x4, or 2x2 when
// a side is 2. Its position on the group grid and its index in a flag array laid out as
// the group-flag contexts see it (an 8x8 TU in horizontal scan is one column of four
// groups of 8 x 2, in vertical scan one row of four groups of 2 x 8).
class CoeffGroupGrid
{
public:
  CoeffGroupGrid(const uint32_t* scan, int width, int height, int scanType)
    : m_scan(scan), m_log2Width(__builtin_ctz(uint32_t(width))), m_log2GroupSide(width == 2 || height == 2 ? 1 : 2),
      m_widthInGroups(width >> m_log2GroupSide), m_heightInGroups(height >> m_log2GroupSide), m_scanType(scanType),
      m_lineLayout(width == 8 && height == 8 && (scanType == SCAN_HOR || scanType == SCAN_VER))
  {
  }

  int widthInGroups() const { return m_widthInGroups; }
  int heightInGroups() const { return m_heightInGroups; }
  int scanType() const { return m_scanType; }
  int groupSize() const { return 1 << (2 * m_log2GroupSide); }
  int log2GroupSize() const { return 2 * m_log2GroupSide; }
  int numGroups() const { return m_widthInGroups * m_heightInGroups; }

  void position(int group, int& x, int& y) const
  {
    if (m_lineLayout)
    {
      x = m_scanType == SCAN_VER ? group : 0;
      y = m_scanType == SCAN_VER ? 0 : group;
      return;
    }
    // Sides are powers of two: no division per group.
    const uint32_t first = m_scan[group << log2GroupSize()];
    x = int(first & ((1u << m_log2Width) - 1)) >> m_log2GroupSide;
    y = int(first >> m_log2Width) >> m_log2GroupSide;
  }

  int flagIndex(int group) const
  {
    int x, y;
    position(group, x, y);
    return m_lineLayout ? group : y * m_widthInGroups + x;
  }

  // Whether the group lies in the top-left 32 x 32 coefficients (first 8 groups, or 16
  // of 2x2, in both directions), outside which the group flags are neither written nor
  // read unless the TU is transform-skipped or transquant-bypassed.
  bool inZeroOutRegion(int group) const
  {
    int x, y;
    position(group, x, y);
    const int limit = ZERO_OUT_TH >> m_log2GroupSide;
    return x < limit && y < limit;
  }

private:
  const uint32_t* m_scan;
  int m_log2Width;
  int m_log2GroupSide;
  int m_widthInGroups;
  int m_heightInGroups;
  int m_scanType;
  bool m_lineLayout;
};

// ---- conditions and values of the TU and CU residual syntax ----
static const int DELTA_QP_PREFIX_LIMIT = 5;  // context-coded unary part of |delta QP|

// The delta QP that a QP and its prediction code, in -(26 + o / 2) .. 25 + o / 2 for the
// luma QP bit-depth offset o; the parser's wrap of the prediction plus the delta
// restores the QP.
inline int codedDeltaQp(int qp, int predictedQp, int qpBdOffset)
{
  return ((qp - predictedQp + 78 + qpBdOffset + qpBdOffset / 2) % (52 + qpBdOffset)) - 26 - qpBdOffset / 2;
}
inline int qpFromDelta(int predictedQp, int delta, int qpBdOffset)
{
  return ((predictedQp + delta + 52 + 2 * qpBdOffset) % (52 + qpBdOffset)) - qpBdOffset;
}

// The direction that the secondary-transform index and the implicit residual DPCM read:
// the channel's intra direction; for chroma the cross-component and derived modes
// 67..72 count as planar for the index.
inline bool secondaryTransformHasOneBin(const TComDataCU* cu, uint32_t partIdx, ChannelType chType)
{
  uint32_t dir = cu->getIntraDir(chType, partIdx);
  if (chType == CHANNEL_TYPE_CHROMA && isLMChromaMode(dir))
  {
    dir = PLANAR_IDX;
  }
  return dir == uint32_t(PLANAR_IDX) || dir == uint32_t(DC_IDX);
}

// The intra direction of a TU component for the residual DPCM, 4:2:2 chroma through the
// 4:2:2 direction mapping (the cross-component modes have no direction and are kept).
inline int rdpcmIntraDirection(const TComDataCU* cu, uint32_t partIdx, ComponentID compID)
{
  const int dir = cu->getIntraDir(toChannelType(compID), partIdx);
  if (isChroma(compID) && cu->getChromaFormat() == CHROMA_422 && dir < NUM_CHROMA_422_MAPPED_MODES)
  {
    return g_chroma422IntraAngleMappingTable[dir];
  }
  return dir;
}

// Implicit residual DPCM: a transform-skipped TU of an intra CU predicted horizontally or
// vertically, in an SPS that enables it.
inline bool usesImplicitRdpcm(const TComDataCU* cu, uint32_t partIdx, ComponentID compID)
{
  if (!cu->getTransformSkip(partIdx, compID) || !cu->isIntra(partIdx) ||
      !cu->getSlice()->getSPS()->getRdpcmEnabledFlag(false))
  {
    return false;
  }
  const int dir = rdpcmIntraDirection(cu, partIdx, compID);
  return dir == HOR_IDX || dir == VER_IDX;
}

// The transform-skip flag of a TU component: not for transquant-bypass CUs, TUs above
// the PPS maximum transform-skip area, or luma of CUs with the multiple-transform flag.
inline bool transformSkipFlagIsCoded(const TComDataCU* cu, uint32_t partIdx, ComponentID compID, uint32_t width,
                                     uint32_t height)
{
  const uint32_t log2MaxSize = cu->getSlice()->getPPS()->getLog2MaxTransformSkipBlockSize();
  return !cu->getCUTransquantBypass(partIdx) && width * height <= (1u << (2 * log2MaxSize)) &&
         !(isLuma(compID) && cu->getEmtCuFlag(partIdx));
}

// The multiple-transform CU flag: asked for, a CU of at most 64 x 64 whose prediction
// kind has the multiple transforms on.
inline bool emtCuFlagIsCoded(const TComDataCU* cu, uint32_t partIdx, bool codeCuFlag)
{
  if (!codeCuFlag || cu->getWidth(partIdx) > 64 || cu->getHeight(partIdx) > 64)
  {
    return false;
  }
  const TComSPS& sps = *cu->getSlice()->getSPS();
  return cu->isIntra(partIdx) ? sps.getUseIntraEMT() != 0 : sps.getUseInterEMT() != 0;
}

// The weight of a chroma TU is coded with the PPS enable, unless the CU is intra with a
// cross-component chroma mode.
inline bool crossComponentWeightIsCoded(const TComDataCU* cu, uint32_t partIdx, ComponentID compID)
{
  return isChroma(compID) && cu->getSlice()->getPPS()->getCrossComponentPredictionEnabledFlag() &&
         !(cu->isIntra(partIdx) && isLMChromaMode(cu->getIntraDir(CHANNEL_TYPE_CHROMA, partIdx)));
}

// The KLT flag of a TU: a square luma TU of side 4..32 that is not transform-skipped, in
// a CU whose prediction kind has the KLT on.
inline bool kltFlagIsCoded(const TComDataCU* cu, uint32_t partIdx, ComponentID compID, uint32_t width, uint32_t height)
{
  const TComSPS& sps = *cu->getSlice()->getSPS();
  if (!sps.getUseKLT() || !isLuma(compID) || width != height || width < 4 || width > 32 ||
      cu->getTransformSkip(partIdx, compID))
  {
    return false;
  }
  return cu->isIntra(partIdx) ? sps.getUseIntraKLT() != 0 : sps.getUseInterKLT() != 0;
}
}  // namespace coeffsyntax
