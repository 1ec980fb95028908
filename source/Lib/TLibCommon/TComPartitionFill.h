#pragma once
// Rectangle fills of a CU's per-partition arrays. The arrays hold one entry per 4x4
// luma unit in z-order, and an aligned square of power-of-two side is one contiguous
// run of z-order indices, so a rectangle is written as a few runs (one block write
// each) rather than unit by unit. These fills are among the most frequent operations of
// the codec: every per-partition setter of the CU data and of its motion fields ends
// here.
//
// The unit maps of TComRom (ZscanToRasterTable, g_auiRasterToZscan) must be built for
// the CTU size in use.

#include <algorithm>
#include <cstring>

#include "CommonDef.h"
#include "TComByteRuns.h"
#include "TComRom.h"

// The index space of a CU's per-partition arrays. A partition index is an index into
// those arrays:
// - with absolute indices, the unit's z-order index in the CTU minus the CU's z-order
//   index (the arrays start at the CU's first unit of the CTU's z-order);
// - otherwise the unit's z-order index in a CTU-sized grid whose origin is the CU's
//   top-left corner.
struct CuPartitionLayout
{
  uint32_t zorderIdxInCtu = 0;  // z-order index of the CU's first unit in its CTU
  bool useAbsoluteZIdx = false;
  uint32_t unitsPerCtuRow = MAX_NUM_PART_IDXS_IN_CTU_WIDTH;  // 4x4 units per CTU row

  // Raster index of a partition's unit, in the grid its z-order index refers to.
  uint32_t rasterOfPart(uint32_t partIdx) const
  {
    return ZscanToRasterTable[useAbsoluteZIdx ? partIdx + zorderIdxInCtu : partIdx];
  }
  // The partition index of the unit at a raster index of that grid.
  uint32_t partOfRaster(uint32_t raster) const
  {
    return g_auiRasterToZscan[raster] - (useAbsoluteZIdx ? zorderIdxInCtu : 0);
  }
};

// Calls run(firstPartIdx, count) for runs of consecutive partition indices that together
// cover exactly the width x height block (luma samples, powers of two) whose top-left
// unit is partIdx. The runs are squares of the shorter side, halved until they are
// aligned in the grid (the centre part of a triple split sits half its size off the
// grid of its own size), so every run is a contiguous z-order range.
template <typename RunFn>
void forEachPartitionRun(const CuPartitionLayout& layout, uint32_t partIdx, uint32_t width, uint32_t height,
                         RunFn&& run)
{
  const uint32_t widthUnits = width / MIN_PU_SIZE;
  const uint32_t heightUnits = height / MIN_PU_SIZE;
  if (widthUnits == 0 || heightUnits == 0)
  {
    return;
  }
  const uint32_t raster = layout.rasterOfPart(partIdx);
  const uint32_t x0 = raster % layout.unitsPerCtuRow;
  const uint32_t y0 = raster / layout.unitsPerCtuRow;
  uint32_t side = std::min(widthUnits, heightUnits);
  while (((x0 | y0) & (side - 1)) != 0)
  {
    side >>= 1;
  }
  const uint32_t runLength = side * side;
  for (uint32_t y = y0; y < y0 + heightUnits; y += side)
  {
    for (uint32_t x = x0; x < x0 + widthUnits; x += side)
    {
      run(layout.partOfRaster(y * layout.unitsPerCtuRow + x), runLength);
    }
  }
}

// Writes value into count consecutive entries.
template <typename T> inline void fillPartitionRun(T* entries, uint32_t count, const T& value)
{
  std::fill_n(entries, count, value);
}
template <> inline void fillPartitionRun<uint8_t>(uint8_t* entries, uint32_t count, const uint8_t& value)
{
  withByteRun(count, [&](auto run) { run.fill(entries, value, count); });
}
template <> inline void fillPartitionRun<int8_t>(int8_t* entries, uint32_t count, const int8_t& value)
{
  fillPartitionRun(reinterpret_cast<uint8_t*>(entries), count, uint8_t(value));
}

// Writes value into every partition of the width x height block (luma samples, powers of
// two) at partIdx. Returns the number of horizontal halves of the block at the minimum
// CU width: 2 when it is wider than one unit, else 1.
template <typename T>
uint32_t fillPartRect(const T& value, T* entries, const CuPartitionLayout& layout, uint32_t partIdx,
                      uint32_t uiWidth, uint32_t uiHeight)
{
  assert(((uiWidth & (uiWidth-1))==0 ) && ((uiHeight & (uiHeight-1))==0 ));
  forEachPartitionRun(layout, partIdx, uiWidth, uiHeight,
                      [&](uint32_t first, uint32_t count) { fillPartitionRun(entries + first, count, value); });
  return uiWidth > uint32_t(MIN_PU_SIZE) ? 2 : 1;
}
