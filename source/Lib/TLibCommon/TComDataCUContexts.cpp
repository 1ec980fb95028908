// TComDataCU: the CABAC context indices of CU-level syntax elements, derived from the
// left and above neighbours (the entropy coder and the parser call these with the same
// arguments), the neighbour depth range of the split flag, and the binary and triple
// splits allowed for a block.

#include "TComDataCU.h"
#include "TComPic.h"

namespace
{
// Derives context indices mostly by counting how many of the left and above neighbours satisfy a
// test, which countLeftAboveNeighbours does for all but the CNN loop filter flag. The split flag
// first compares its depth with the range found around the block and falls back to the count
// inside that range. The allowed split modes come from block size, parent split and the record's
// split restriction, without looking at neighbours. Nothing here changes the record, so calls may
// come in any order.
uint32_t log2Minus2(uint32_t side)
{
  assert(side <= uint32_t(MAX_CU_SIZE) && g_aucConvertToBit[side] >= 0);
  return uint32_t(g_aucConvertToBit[side]);
}
}  // namespace

// Returns 0, 1 or 2; a missing neighbour counts as 0. partIdx is relative to the CU and is turned
// into a CTU position for the lookups.
template <typename Test> uint32_t TComDataCU::countLeftAboveNeighbours(uint32_t partIdx, Test&& test) const
{
  const uint32_t absIdx = addZorderIdx(m_absZIdxInCtu, partIdx);
  uint32_t count = 0;
  uint32_t idx = 0;
  const TComDataCU* left = getLeftNeighbour(idx, absIdx);
  count += left != nullptr && test(left, idx) ? 1 : 0;
  // The lookup overwrites idx, so the left neighbour must have been tested by now.
  const TComDataCU* above = getAboveNeighbour(idx, absIdx);
  count += above != nullptr && test(above, idx) ? 1 : 0;
  return count;
}

uint32_t TComDataCU::deriveSkipFlagContext(uint32_t partIdx) const
{
  return countLeftAboveNeighbours(partIdx, [](const TComDataCU* cu, uint32_t idx) { return cu->getSkipFlag(idx) != 0; });
}

uint32_t TComDataCU::deriveMvPrecisionFlagContext(uint32_t partIdx) const
{
  return countLeftAboveNeighbours(partIdx, [](const TComDataCU* cu, uint32_t idx) { return cu->getiMVFlag(idx) != 0; });
}

uint32_t TComDataCU::deriveFrucMergeModeContext(uint32_t partIdx) const
{
  return countLeftAboveNeighbours(partIdx,
                                  [](const TComDataCU* cu, uint32_t idx) { return cu->getFRUCMgrMode(idx) != 0; });
}

// Counts mode 1 alone, whereas deriveFrucMergeModeContext counts every non-zero mode.
uint32_t TComDataCU::deriveFrucModeKindContext(uint32_t partIdx) const
{
  return countLeftAboveNeighbours(partIdx,
                                  [](const TComDataCU* cu, uint32_t idx) { return cu->getFRUCMgrMode(idx) == 1; });
}

uint32_t TComDataCU::deriveCnnUpsampleFlagContext(uint32_t partIdx) const
{
  return countLeftAboveNeighbours(partIdx, [](const TComDataCU* cu, uint32_t) {
    return cu->isReducedResolution(cu->getTextType()) && cu->getCnnUpsampleFlag() != 0;
  });
}

// The flags are stored as three entries per CTU, so component 2 of CTU 5 is entry 17. The values
// themselves are summed, so they must be 0 or 1 for the context to stay within 0 to 2.
uint32_t TComDataCU::deriveCnnLoopFilterFlagContext(ComponentID compID, const uint8_t* flags) const
{
  uint32_t idx = 0;
  uint32_t context = 0;
  const TComDataCU* left = getLeftNeighbour(idx, 0);
  if (left != nullptr)
  {
    context += flags[3 * left->getCtuRsAddr() + compID];
  }
  const TComDataCU* above = getAboveNeighbour(idx, 0);
  if (above != nullptr)
  {
    context += flags[3 * above->getCtuRsAddr() + compID];
  }
  return context;
}

uint32_t TComDataCU::deriveBinarySplitContext(uint32_t partIdx, uint32_t width, uint32_t height) const
{
  // Halvings from the CTU to this block: a neighbour with more is smaller.
  const uint32_t halvings = 2 * log2Minus2(ctuSize()) - log2Minus2(width) - log2Minus2(height);
  return countLeftAboveNeighbours(partIdx, [halvings](const TComDataCU* cu, uint32_t idx) {
    return halvings < 2u * cu->getDepth(idx) + cu->getBTSizeDelta(idx);
  });
}

// Contexts 3 and 4 stand for depths below and above the neighbours' range; within it the count of
// deeper neighbours gives 0 to 2.
uint32_t TComDataCU::deriveSplitFlagContext(uint32_t partIdx, uint32_t depth) const
{
  uint32_t minDepth = 0;
  uint32_t maxDepth = 0;
  getNeighbourDepthRange(minDepth, maxDepth, partIdx);
  if (depth < minDepth)
  {
    return 3;
  }
  if (depth > maxDepth)
  {
    return 4;
  }
  return countLeftAboveNeighbours(partIdx, [depth](const TComDataCU* cu, uint32_t idx) { return cu->getDepth(idx) > depth; });
}

// With a 128 CTU and a minimum size of 8, the full range is 5 - 1 = 4. Neighbour depths 2, 2, 3
// and 2 then give 1 to 4 after widening by one on each side.
void TComDataCU::getNeighbourDepthRange(uint32_t& minDepth, uint32_t& maxDepth, uint32_t partIdx) const
{
  const TComSPS* sps = m_pcSlice->getSPS();
  const uint32_t minQtSize = getTextType() == CHANNEL_TYPE_CHROMA
                                 ? sps->getMinQTChromaISlice()
                                 : (m_pcSlice->isIntra() ? sps->getMinQTLumaISlice() : sps->getMinQTNonISlice());
  const uint32_t fullRange = log2Minus2(ctuSize()) - log2Minus2(minQtSize);
  const uint32_t absIdx = addZorderIdx(m_absZIdxInCtu, partIdx);
  uint32_t lo = fullRange;
  uint32_t hi = 0;
  uint32_t idx[4] = {};
  const TComDataCU* neighbours[4] = {
    getLeftNeighbour(idx[0], absIdx),
    getBelowLeftNeighbour(idx[1], absIdx, 1),
    getAboveNeighbour(idx[2], absIdx),
    getAboveRightNeighbour(idx[3], absIdx, 1),
  };
  for (int i = 0; i < 4; i++)
  {
    if (neighbours[i] != nullptr)
    {
      lo = std::min<uint32_t>(lo, neighbours[i]->getDepth(idx[i]));
      hi = std::max<uint32_t>(hi, neighbours[i]->getDepth(idx[i]));
    }
    else
    {
      // A single missing neighbour opens the whole range, whatever the others hold.
      lo = 0;
      hi = fullRange;
    }
  }
  // The check keeps the unsigned value from wrapping below zero.
  minDepth = lo > 0 ? lo - 1 : 0;
  maxDepth = std::min(hi + 1, fullRange);
}

// Returns a bit mask of allowed splits; 0 means the block cannot be split further this way.
uint32_t TComDataCU::getAllowedSplitModes(uint32_t partIdx, uint32_t width, uint32_t height, uint32_t btLevel) const
{
  bool horBT = true;
  bool verBT = true;
  bool horTT = true;
  bool verTT = true;
  // A triple split needs four units across its direction, a binary split two.
  if (width == 4)
  {
    verBT = verTT = false;
  }
  else if (width == 8)
  {
    // Width 8 still halves into 4 + 4, but a triple split would need parts of 2, 4 and 2. Width 16
    // gives 4, 8 and 4.
    verTT = false;
  }
  if (height == 4)
  {
    horBT = horTT = false;
  }
  else if (height == 8)
  {
    horTT = false;
  }
  if (btLevel > 0)
  {
    // No triple split of a triple part in the same direction.
    const uint32_t parentSplit = getBTSplitModeAt(partIdx, btLevel - 1);
    // The quarter bit is masked out so that both forms of a triple split are recognised.
    if ((parentSplit & ~SPLIT_CODE_QUARTER_BIT) == SPLIT_CODE_HOR_TT)
    {
      horTT = false;
    }
    if ((parentSplit & ~SPLIT_CODE_QUARTER_BIT) == SPLIT_CODE_VER_TT)
    {
      verTT = false;
    }
  }
  // Aspect ratio at most 1:8.
  if (width >= 8 * height)
  {
    horBT = horTT = false;
  }
  else if (height >= 8 * width)
  {
    verBT = verTT = false;
  }
  // The restriction removes one binary direction only; triple splits stay as decided above.
  if (m_splitRestriction == 1)
  {
    horBT = false;
  }
  else if (m_splitRestriction == 2)
  {
    verBT = false;
  }
  return (horBT ? SPLIT_ALLOW_HOR_BT : 0) | (verBT ? SPLIT_ALLOW_VER_BT : 0) | (horTT ? SPLIT_ALLOW_HOR_TT : 0) |
         (verTT ? SPLIT_ALLOW_VER_TT : 0);
}

uint32_t TComDataCU::deriveAffineFlagContext(uint32_t partIdx) const
{
  return countLeftAboveNeighbours(partIdx, [](const TComDataCU* cu, uint32_t idx) { return cu->isAffine(idx); });
}

uint32_t TComDataCU::deriveAffineParamFlagContext(uint32_t partIdx) const
{
  // The parameter flag counts only for a neighbour that is affine itself.
  return countLeftAboveNeighbours(
      partIdx, [](const TComDataCU* cu, uint32_t idx) { return cu->isAffine(idx) && cu->getAffineParamFlag(idx) != 0; });
}

uint32_t TComDataCU::deriveComplexMergeFlagContext(uint32_t partIdx) const
{
  return countLeftAboveNeighbours(partIdx,
                                  [](const TComDataCU* cu, uint32_t idx) { return cu->getMergeComplexFlag(idx) != 0; });
}
