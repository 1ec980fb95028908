/*
 * Checks the maps between z-order, raster order and sample offsets for 4x4 units. The tables are
 * global, so each test first builds them for its own CTU size.
 */
#include <gtest/gtest.h>

#include "TLibCommon/TComRom.h"

namespace
{
TEST(CtuUnitMaps, ZOrderOf128CtuStartsWithQuadrants)
{
  buildCtuUnitMaps(128, 128, 6);
  const uint32_t expected[] = { 0, 1, 32, 33, 2, 3, 34, 35 };
  for (int i = 0; i < 8; i++)
  {
    EXPECT_EQ(ZscanToRasterTable[i], expected[i]) << "z-order index " << i;
  }
  EXPECT_EQ(RasterToPelTables[1][32], 4u);
  EXPECT_EQ(RasterToPelTables[0][33], 4u);
  for (uint32_t z = 0; z < 1024; z++)
  {
    ASSERT_EQ(g_auiRasterToZscan[ZscanToRasterTable[z]], z);
  }
}

TEST(CtuUnitMaps, SmallerCtuUsesItsOwnUnitGrid)
{
  buildCtuUnitMaps(64, 64, 5);
  const uint32_t expected[] = { 0, 1, 16, 17, 2, 3, 18, 19 };
  for (int i = 0; i < 8; i++)
  {
    EXPECT_EQ(ZscanToRasterTable[i], expected[i]);
  }
  EXPECT_EQ(ZscanToRasterTable[255], 255u);
  EXPECT_EQ(RasterToPelTables[0][15], 60u);
  EXPECT_EQ(RasterToPelTables[1][255], 60u);
  // Sample (4, 4) is unit (1, 1), raster 1 * 16 + 1 = 17, which has z-order index 3.
  EXPECT_EQ(lookupZscanIndex(4, 4, 16), 3u);
}
}  // namespace
