#pragma once
// The leaf CUs of one coding tree of a CTU record in coding order, as the in-loop
// filters walk them: quadtree splits from the stored depths (at a picture edge that
// cuts the block at exactly one side, only down to the depth the maximum binary-tree
// size allows), then the binary and three-part splits of the split code; parts whose
// origin lies outside the picture are skipped. The tree is the one of the slice's
// current channel type; a CTU coded at reduced resolution for it keeps its data on
// reduced units (start at depth 1 and half the CTU size).

#include "TComCabacSyntax.h"
#include "TComDataCU.h"
#include "TComPic.h"
#include "TComRom.h"
#include "TComSlice.h"

// leaf(zIdx, width, height) for every leaf below unit zIdx (a block of width x height
// data samples at quadtree depth `depth`).
template <typename Leaf>
void walkCodingTreeLeaves(const TComDataCU* ctu, uint32_t zIdx, uint32_t depth, uint32_t width, uint32_t height,
                          Leaf&& leaf)
{
  const TComPic* pic = ctu->getPic();
  const TComSlice* slice = ctu->getSlice();
  const ChannelType ch = slice->getTextType();
  const uint32_t scale = ctu->isReducedResolution(ch) ? 2 : 1;  // full-resolution samples per data sample
  const uint32_t picWidth = uint32_t(slice->getSPS()->getPicWidthInLumaSamples());
  const uint32_t picHeight = uint32_t(slice->getSPS()->getPicHeightInLumaSamples());
  const uint32_t ctuSize = pic->getCtuSize();
  const uint32_t ctuX = ctu->getCUPelX();
  const uint32_t ctuY = ctu->getCUPelY();
  const uint32_t raster = ZscanToRasterTable[zIdx];
  const uint32_t rx = RasterToPelTables[0][raster];
  const uint32_t ry = RasterToPelTables[1][raster];
  const auto originInside = [&](uint32_t ox, uint32_t oy) {
    return ctuX + scale * (rx + ox) < picWidth && ctuY + scale * (ry + oy) < picHeight;
  };
  // A block is cut at the bottom when it fits the picture width but not its height, and
  // at the right in the opposite case.
  const bool colInside = ctuX + scale * (rx + width) - 1 < picWidth;
  const bool rowInside = ctuY + scale * (ry + height) - 1 < picHeight;
  const bool cutAtOneSide = colInside != rowInside;

  const uint32_t maxBT = ch == CHANNEL_TYPE_LUMA ? slice->getMaxBTSize() : 64;
  const int limit = g_aucConvertToBit[ctuSize] - g_aucConvertToBit[maxBT];
  if (ctu->getDepth(zIdx) > depth && (int(depth) < limit || !cutAtOneSide))
  {
    const uint32_t quarter = (pic->getNumPartitionsInCtu() >> (2 * depth)) / 4;
    for (uint32_t k = 0; k < 4; k++)
    {
      const uint32_t zk = zIdx + k * quarter;
      const uint32_t rk = ZscanToRasterTable[zk];
      if (originInside(RasterToPelTables[0][rk] - rx, RasterToPelTables[1][rk] - ry))
      {
        walkCodingTreeLeaves(ctu, zk, depth + 1, width / 2, height / 2, leaf);
      }
    }
    return;
  }

  const uint32_t code = ctu->getBTSplitModeAt(zIdx, ctu->getBTDepth(zIdx, width, height));
  CabacSyntax::SplitPart parts[3];
  const int numParts = int(CabacSyntax::getSplitParts(code, width, height, parts));
  if (numParts == 0)
  {
    leaf(zIdx, width, height);
    return;
  }
  const uint32_t unitSize = pic->getMinCUWidth();
  const uint32_t unitsPerRow = pic->getNumPartInCtuWidth();
  if (parts[0].w < unitSize || parts[0].h < unitSize)
  {
    // A split code that does not fit the block (a tree the coder cannot produce) ends
    // the walk here rather than dividing the block below the unit size.
    leaf(zIdx, width, height);
    return;
  }
  for (int i = 0; i < numParts; i++)
  {
    if (originInside(parts[i].dx, parts[i].dy))
    {
      const uint32_t zPart = g_auiRasterToZscan[raster + (parts[i].dy / unitSize) * unitsPerRow + parts[i].dx / unitSize];
      walkCodingTreeLeaves(ctu, zPart, depth, parts[i].w, parts[i].h, leaf);
    }
  }
}
