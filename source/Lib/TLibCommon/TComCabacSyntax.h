#pragma once
// Rules of the CABAC CU syntax that the writer and the parser share: split limits,
// which binary/triple split bins are coded and what the absent ones are, and the
// context increments that depend on the block alone.

#include <algorithm>
#include <cstdint>

#include "TComDataCU.h"
#include "TComRom.h"

namespace CabacSyntax
{
// log2 of a block side 4..128.
inline uint32_t log2Side(uint32_t side) { return uint32_t(g_aucConvertToBit[side] + 2); }

// The minimum quadtree size of the channel being coded: the chroma tree's, I-slice
// luma's, or that of P and B slices.
inline uint32_t getMinQtSize(const TComSlice* slice)
{
  const TComSPS* sps = slice->getSPS();
  if (slice->getTextType() == CHANNEL_TYPE_CHROMA)
  {
    return sps->getMinQTChromaISlice();
  }
  return slice->isIntra() ? sps->getMinQTLumaISlice() : sps->getMinQTNonISlice();
}

// The quadtree depth of the minimum quadtree size: no split flag is coded there.
inline uint32_t getMaxQtDepth(const TComSlice* slice)
{
  return log2Side(slice->getSPS()->getCTUSize()) - log2Side(getMinQtSize(slice));
}

// The maximum binary-tree block side of the tree being coded: 64 for the chroma tree,
// else the slice's.
inline uint32_t getMaxBTSize(const TComSlice* slice)
{
  return slice->getTextType() == CHANNEL_TYPE_CHROMA ? 64 : slice->getMaxBTSize();
}

// The quadtree depth at which blocks reach the maximum binary-tree size (0 when the CTU
// is no larger).
inline uint32_t getMaxBTSizeDepth(const TComSlice* slice)
{
  const uint32_t log2Ctu = log2Side(slice->getSPS()->getCTUSize());
  const uint32_t log2Bt = log2Side(std::min<uint32_t>(getMaxBTSize(slice), MAX_CU_SIZE));
  return log2Ctu > log2Bt ? log2Ctu - log2Bt : 0;
}

// Maximum binary-tree depth of a partition: the SPS value of the tree being coded,
// raised in a CTU that crosses exactly one picture edge (outside the part that keeps the
// normal limit) to the halvings of the crossed dimension - the depth of the maximum BT
// size + 3. The CU decision, the writer and the parser all take it from here.
inline uint32_t getMaxBTDepth(const TComDataCU* cu, uint32_t partIdx)
{
  const TComSlice* slice = cu->getSlice();
  const TComSPS* sps = slice->getSPS();
  int maxDepth = int(slice->getTextType() == CHANNEL_TYPE_CHROMA ? sps->getMaxBTDepthISliceC()
                     : slice->isIntra()                           ? sps->getMaxBTDepthISliceL()
                                                                  : sps->getMaxBTDepth());
  const int boundary = cu->getCtuBoundaryType();
  if (boundary != BOUNDARY_NONE && !cu->isBoundaryPartInside(partIdx))
  {
    const int halvings = boundary == BOUNDARY_BOTTOM_ONLY ? slice->getHeightHalvings() : slice->getWidthHalvings();
    maxDepth = std::max(maxDepth, halvings - int(getMaxBTSizeDepth(slice)) + 3);
  }
  return uint32_t(maxDepth);
}

// Area depth of a width x height block below the quadtree node of depth cuDepth:
// 2 * log2(CTU size >> cuDepth) - log2 width - log2 height.
inline uint32_t getBTAreaDepth(uint32_t ctuSize, uint32_t cuDepth, uint32_t width, uint32_t height)
{
  return 2 * log2Side(ctuSize >> cuDepth) - log2Side(width) - log2Side(height);
}

// ---- binary/triple split bins over the getAllowedSplitModes mask ----
inline bool hasHorizontalSplit(uint32_t allowed) { return (allowed & (SPLIT_ALLOW_HOR_BT | SPLIT_ALLOW_HOR_TT)) != 0; }
inline bool hasVerticalSplit(uint32_t allowed) { return (allowed & (SPLIT_ALLOW_VER_BT | SPLIT_ALLOW_VER_TT)) != 0; }
// The direction bin (1 vertical) is coded when both directions have an allowed mode;
// otherwise the direction is the one that has.
inline bool isBTDirectionCoded(uint32_t allowed) { return hasHorizontalSplit(allowed) && hasVerticalSplit(allowed); }
inline uint32_t impliedBTDirection(uint32_t allowed) { return hasVerticalSplit(allowed) ? 1 : 0; }
// The triple bin is coded when both modes of the chosen direction are allowed; otherwise
// the mode is the allowed one (0 binary, 1 triple).
inline bool isBTModeCoded(uint32_t allowed, uint32_t vertical)
{
  const uint32_t both = vertical ? (SPLIT_ALLOW_VER_BT | SPLIT_ALLOW_VER_TT) : (SPLIT_ALLOW_HOR_BT | SPLIT_ALLOW_HOR_TT);
  return (allowed & both) == both;
}
inline uint32_t impliedBTMode(uint32_t allowed, uint32_t vertical)
{
  return (allowed & (vertical ? SPLIT_ALLOW_VER_BT : SPLIT_ALLOW_HOR_BT)) ? 0 : 1;
}
// Context increment of the direction bin: 0 square, 1 wider up to 2:1, 2 taller up to
// 1:2, 3 wider beyond, 4 taller beyond.
inline uint32_t btDirectionContext(uint32_t width, uint32_t height)
{
  if (width == height)
  {
    return 0;
  }
  if (width > height)
  {
    return width <= 2 * height ? 1 : 3;
  }
  return height <= 2 * width ? 2 : 4;
}
// Split code nibble of a split: 4 horizontal binary, 6 horizontal triple, 8 vertical
// binary, 10 vertical triple.
inline uint32_t btSplitNibble(uint32_t vertical, uint32_t triple) { return 4 * (vertical + 1) + 2 * triple; }

// A part of a binary or triple split: offset in the block and size, in samples.
struct SplitPart
{
  uint32_t dx, dy, w, h;
};
// The parts of a w x h block split by split-code nibble mode, in coding order; 0 parts
// for a nibble that is no split.
inline uint32_t getSplitParts(uint32_t mode, uint32_t w, uint32_t h, SplitPart parts[3])
{
  const uint32_t kind = mode & ~SPLIT_CODE_QUARTER_BIT;
  if (mode == SPLIT_CODE_HOR_BT)
  {
    parts[0] = { 0, 0, w, h / 2 };
    parts[1] = { 0, h / 2, w, h / 2 };
    return 2;
  }
  if (mode == SPLIT_CODE_VER_BT)
  {
    parts[0] = { 0, 0, w / 2, h };
    parts[1] = { w / 2, 0, w / 2, h };
    return 2;
  }
  if (kind == SPLIT_CODE_HOR_TT)
  {
    parts[0] = { 0, 0, w, h / 4 };
    parts[1] = { 0, h / 4, w, h / 2 };
    parts[2] = { 0, 3 * h / 4, w, h / 4 };
    return 3;
  }
  if (kind == SPLIT_CODE_VER_TT)
  {
    parts[0] = { 0, 0, w / 4, h };
    parts[1] = { w / 4, 0, w / 2, h };
    parts[2] = { 3 * w / 4, 0, w / 4, h };
    return 3;
  }
  return 0;
}

// The split restriction of the second half of a binary split (mode) whose first half
// took split-code nibble firstHalf at the next level: 1 no horizontal binary split, 2 no
// vertical binary split, 0 none. The second half may not repeat a split that the
// quadtree or the other direction already expresses; quadtreeCapable: a P or B slice and
// a split block that is a quadtree node above the minimum quadtree size.
inline int getSecondHalfRestriction(uint32_t mode, uint32_t firstHalf, bool intraSlice, bool quadtreeCapable)
{
  if (mode == SPLIT_CODE_HOR_BT)
  {
    return firstHalf == SPLIT_CODE_HOR_BT ? 1 : (firstHalf == SPLIT_CODE_VER_BT && !intraSlice ? 2 : 0);
  }
  return firstHalf == SPLIT_CODE_VER_BT ? 2 : (firstHalf == SPLIT_CODE_HOR_BT && quadtreeCapable ? 1 : 0);
}

// ---- context increments of the block alone ----
// Inter direction: larger blocks take lower contexts, 0..3.
inline uint32_t interDirContext(uint32_t width, uint32_t height)
{
  const int c = 5 - int((log2Side(width) - 2 + log2Side(height) - 2 + 1) >> 1);
  return uint32_t(std::min(3, std::max(0, c)));
}
// MPM index bins: 1 for planar and DC, 2 for modes 2..34, 3 for 35..66.
inline uint32_t mpmModeClass(int mode) { return mode <= 1 ? 1 : mode <= 34 ? 2 : 3; }
// Size bin of the FRUC mode: 0 for blocks wider and taller than 8, else 1.
inline uint32_t frucTemplateContext(uint32_t width, uint32_t height) { return (width > 8 && height > 8) ? 0 : 1; }

// The z-order index (in the record's index space) of the 4x4 unit at sample offset
// (dx, dy) from partition partIdx.
inline uint32_t partAtOffset(const TComDataCU* cu, uint32_t partIdx, uint32_t dx, uint32_t dy)
{
  const CuPartitionLayout layout = cu->getPartitionLayout();
  return layout.partOfRaster(layout.rasterOfPart(partIdx) + (dy / 4) * layout.unitsPerCtuRow + dx / 4);
}

// The PCM samples of one component of a CU at partIdx: the block size (chroma halved
// horizontally unless 4:4:4 and vertically for 4:2:0), the offset of its first sample in
// the CU's PCM array, and the SPS PCM bit depth of its channel type.
struct PcmComponentBlock
{
  uint32_t width;
  uint32_t height;
  uint32_t offset;
  uint32_t bitDepth;
};
inline PcmComponentBlock getPcmComponentBlock(const TComDataCU* cu, uint32_t partIdx, ComponentID comp)
{
  const ChromaFormat format = cu->getChromaFormat();
  const bool chroma = comp != COMPONENT_Y;
  const uint32_t shiftX = chroma && format != CHROMA_444 ? 1 : 0;
  const uint32_t shiftY = chroma && format == CHROMA_420 ? 1 : 0;
  PcmComponentBlock b;
  b.width = uint32_t(cu->getWidth(partIdx)) >> shiftX;
  b.height = uint32_t(cu->getHeight(partIdx)) >> shiftY;
  b.offset = (partIdx * MIN_PU_SIZE * MIN_PU_SIZE) >> (shiftX + shiftY);
  b.bitDepth = uint32_t(cu->getSlice()->getSPS()->getPCMBitDepth(chroma ? CHANNEL_TYPE_CHROMA : CHANNEL_TYPE_LUMA));
  return b;
}
inline int getNumPcmComponents(const TComDataCU* cu) { return cu->getChromaFormat() == CHROMA_400 ? 1 : 3; }

// Non-MPM luma modes: a mode's rank among the 61 modes that are not most probable, and
// back. The selected ranks are the multiples of 4 (16 of them, 4 bypass bins); the other
// 45 are coded as truncated binary values of v = rank - rank / 4 - 1.
static const uint32_t NUM_NON_MPM_SELECTED_MODES = 16;
static const uint32_t NUM_NON_MPM_OTHER_MODES = 45;
inline uint32_t nonSelectedRankToValue(uint32_t rank) { return rank - rank / 4 - 1; }
inline uint32_t nonSelectedValueToRank(uint32_t v) { return v + v / 3 + 1; }
}  // namespace CabacSyntax
