#include "TComRom.h"

uint32_t ZscanToRasterTable[MAX_NUM_PARTS_IN_CTU];
uint32_t g_auiRasterToZscan[MAX_NUM_PARTS_IN_CTU];
uint32_t RasterToPelTables[2][MAX_NUM_PARTS_IN_CTU];

void buildZscanToRaster(int maxDepth, int depth, uint32_t startValue, uint32_t*& cursor)
{
  const uint32_t stride = 1u << (maxDepth - 1);
  if (depth == maxDepth)
  {
    *cursor++ = startValue;
    return;
  }
  const uint32_t step = stride >> depth;
  buildZscanToRaster(maxDepth, depth + 1, startValue, cursor);
  buildZscanToRaster(maxDepth, depth + 1, startValue + step, cursor);
  buildZscanToRaster(maxDepth, depth + 1, startValue + step * stride, cursor);
  buildZscanToRaster(maxDepth, depth + 1, startValue + step * stride + step, cursor);
}

void buildRasterToZscan(int maxWidth, int maxHeight, int maxDepth)
{
  const uint32_t unitsW = maxWidth / (maxWidth >> (maxDepth - 1));
  const uint32_t unitsH = maxHeight / (maxHeight >> (maxDepth - 1));
  for (uint32_t i = 0; i < unitsW * unitsH; i++)
  {
    g_auiRasterToZscan[ZscanToRasterTable[i]] = i;
  }
}

void buildRasterToPel(int maxWidth, int maxHeight, int maxDepth)
{
  const uint32_t minW = maxWidth >> (maxDepth - 1);
  const uint32_t unitsW = maxWidth / minW;
  const uint32_t unitsH = maxHeight / (maxHeight >> (maxDepth - 1));

  uint32_t* xTable = RasterToPelTables[0];
  uint32_t* yTable = RasterToPelTables[1];
  xTable[0] = 0;
  for (uint32_t i = 1; i < unitsW; i++)
  {
    xTable[i] = xTable[i - 1] + minW;
  }
  for (uint32_t row = 1; row < unitsH; row++)
  {
    std::copy(xTable, xTable + unitsW, xTable + row * unitsW);
  }
  // The vertical step is the unit width: CTUs are square.
  for (uint32_t i = 1; i < unitsW * unitsH; i++)
  {
    yTable[i] = (i / unitsW) * minW;
  }
}

void buildCtuUnitMaps(int maxWidth, int maxHeight, int totalDepth)
{
  uint32_t* cursor = ZscanToRasterTable;
  if (totalDepth == 1)
  {
    *cursor = 0;
  }
  else
  {
    buildZscanToRaster(totalDepth, 1, 0, cursor);
  }
  buildRasterToZscan(maxWidth, maxHeight, totalDepth);
  buildRasterToPel(maxWidth, maxHeight, totalDepth);
}
