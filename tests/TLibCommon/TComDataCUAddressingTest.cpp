#include <gtest/gtest.h>

#include "TLibCommon/CuTestPicture.h"

namespace
{
using vextest::CuTestPicture;
using vextest::TrialCU;

TEST(TComDataCUSplitCode, LevelsAndSizeDelta)
{
  struct Case
  {
    uint32_t code;
    uint32_t levels;
  };
  const Case cases[] = { { 0x0, 0 }, { 0x4, 1 }, { 0x74, 2 }, { 0xB84, 3 }, { 0x404, 1 }, { 0x44444444, 8 } };
  for (const Case& c : cases)
  {
    EXPECT_EQ(TComDataCU::countBTLevels(c.code), c.levels) << std::hex << c.code;
  }

  CuTestPicture p(64, 64, 64);
  p.startAll();
  TComDataCU* ctu = p.ctu(0);
  // 0x74: a horizontal binary split, then a quarter of a horizontal triple split.
  ctu->getBTSplitCodeBytes(0)[9] = 0x74;
  EXPECT_EQ(ctu->getBTLevelCount(9), 2u);
  EXPECT_EQ(ctu->getBTSizeDelta(9), 3u);
  EXPECT_EQ(ctu->getBTSplitModeAt(9, 0), 4u);
  EXPECT_EQ(ctu->getBTSplitModeAt(9, 1), 7u);
  ctu->getBTSplitCodeBytes(3)[9] = 0xA0;
  EXPECT_EQ(ctu->getBTSplitCode(9), 0xA0000074u);
  EXPECT_EQ(ctu->getBTSplitModeAt(9, 7), 10u);
}

TEST(TComDataCUSplitCode, BTDepthOfBlocksBelowAQuadtreeLeaf)
{
  CuTestPicture p(64, 64, 64);
  p.startAll();
  TrialCU leaf(p.pic);
  leaf->initQuadSubCU(p.ctu(0), 0, 1, 30);  // a 32x32 leaf
  EXPECT_EQ(leaf->getSizeDeltaIndex(0, 32, 32), 0);
  EXPECT_EQ(leaf->getBTDepth(0, 32, 32), 0u);
  leaf->storeBTSplitMode(SPLIT_CODE_HOR_BT, 32, 32, 0);
  EXPECT_EQ(leaf->getSizeDeltaIndex(0, 32, 16), 1);
  EXPECT_EQ(leaf->getBTDepth(0, 32, 16), 1u);
  // A 32x8 block needs one halving more than the code holds.
  EXPECT_DEBUG_DEATH(leaf->getBTDepth(0, 32, 8), "iDeltaSizeIdx==0");
}

TEST(TComDataCUSplitCode, StoreTripleSplitMarksQuartersAndCentre)
{
  CuTestPicture p(64, 64, 64);
  p.startAll();
  TrialCU leaf(p.pic);
  for (uint32_t nibble : { SPLIT_CODE_HOR_TT, SPLIT_CODE_VER_TT })
  {
    SCOPED_TRACE(nibble);
    leaf->initQuadSubCU(p.ctu(0), 1, 1, 30);  // 32x32 at z-order 64
    leaf->storeBTSplitMode(SPLIT_CODE_HOR_BT, 32, 32, 0);
    TrialCU half(p.pic);
    half->initBinarySubCU(leaf.get(), 0, 1, 32, 16, BT_SUBCU_HOR, 30);
    // The second level of the upper half: a triple split of 32x16.
    half->storeBTSplitMode(nibble, 32, 16, 1);
    const bool horizontal = nibble == SPLIT_CODE_HOR_TT;
    for (uint32_t y = 0; y < 16; y += 4)
    {
      for (uint32_t x = 0; x < 32; x += 4)
      {
        const uint32_t along = horizontal ? y : x;
        const uint32_t extent = horizontal ? 16 : 32;
        const bool centre = along >= extent / 4 && along < 3 * extent / 4;
        const uint32_t expected = ((centre ? nibble : nibble | 1) << 4) | SPLIT_CODE_HOR_BT;
        ASSERT_EQ(half->getBTSplitCode(g_auiRasterToZscan[(y / 4) * 16 + x / 4]), expected) << x << "," << y;
      }
    }
  }
}

TEST(TComDataCUAddressing, ZorderArithmetic)
{
  CuTestPicture p(64, 64, 64);  // 16 units a CTU row
  p.startAll();
  TComDataCU* ctu = p.ctu(0);
  const uint32_t z = g_auiRasterToZscan[3 * 16 + 5];
  EXPECT_EQ(ctu->addZorderIdx(z, 0), z);
  EXPECT_EQ(ctu->addZorderIdx(0, z), z);
  // (5, 3) + (2, 1) = (7, 4).
  EXPECT_EQ(ctu->addZorderIdx(z, g_auiRasterToZscan[16 + 2]), g_auiRasterToZscan[4 * 16 + 7]);
  EXPECT_EQ(ctu->getRelZorderIdx(z, z), 0u);
  EXPECT_EQ(ctu->getRelZorderIdx(0, z), z);
  // The unit (7, 4) seen from a CU whose origin is (4, 2).
  EXPECT_EQ(ctu->getRelZorderIdx(g_auiRasterToZscan[2 * 16 + 4], g_auiRasterToZscan[4 * 16 + 7]),
            g_auiRasterToZscan[2 * 16 + 3]);

  // Corners of a 16x8 CU at z-order 64 (the top-right 32x32 quadrant, units (8, 0)).
  TrialCU cu(p.pic);
  cu->initQuadSubCU(ctu, 1, 1, 30);
  cu->initTrialCU(1, 30, false, 16, 8, 0);
  uint32_t topLeft, topRight, bottomLeft, bottomRight;
  cu->getTopRightPart(topLeft, topRight);
  cu->getBottomLeftPart(bottomLeft);
  cu->getBottomRightPart(bottomRight);
  EXPECT_EQ(topLeft, 64u);
  EXPECT_EQ(topRight, g_auiRasterToZscan[11]);
  EXPECT_EQ(bottomLeft, g_auiRasterToZscan[16 + 8]);
  EXPECT_EQ(bottomRight, g_auiRasterToZscan[16 + 11]);
  uint32_t partTopLeft, partTopRight;
  cu->getTopRightPart(2, partTopLeft, partTopRight);  // partition 2 is unit (0, 1) of the CU
  EXPECT_EQ(partTopLeft, g_auiRasterToZscan[16 + 8]);
  EXPECT_EQ(partTopRight, g_auiRasterToZscan[16 + 11]);

  EXPECT_TRUE(TComDataCU::isEqualCol(3, 19, 16));
  EXPECT_FALSE(TComDataCU::isEqualRow(3, 19, 16));
  EXPECT_TRUE(TComDataCU::isZeroRow(15, 16));
  EXPECT_TRUE(TComDataCU::isZeroCol(32, 16));
  EXPECT_TRUE(TComDataCU::lessThanRow(31, 2, 16));
}

TEST(TComDataCUAddressing, GetMvFieldOfANullCu)
{
  MvRefPair out(MotionVector(3, 3), 2);
  TComDataCU::getMvField(nullptr, 0, REF_PIC_LIST_0, out);
  EXPECT_EQ(out.getMv(), MotionVector());
  EXPECT_EQ(out.getRefIdx(), -1);
}

TEST(TComDataCUSetters, BlockSettersUseTheCuSize)
{
  CuTestPicture p(64, 64, 64, CHROMA_420, B_SLICE);
  p.startAll();
  TrialCU cu(p.pic);
  cu->initQuadSubCU(p.ctu(0), 0, 1, 30);
  cu->initTrialCU(1, 30, false, 8, 32, 0);  // 8 x 32: units (0..1, 0..7)
  cu->setSkipFlagSubParts(1);
  cu->setMVPIdxSubParts(1, REF_PIC_LIST_1, 0);
  cu->setCrossComponentPredictionAlphaSubParts(-3, COMPONENT_Cr, 0);
  cu->setCuTernaryIndexSubParts(2, true, 0);
  for (uint32_t y = 0; y < 8; y++)
  {
    for (uint32_t x = 0; x < 4; x++)
    {
      const uint32_t z = g_auiRasterToZscan[y * 16 + x];
      const bool inside = x < 2;
      ASSERT_EQ(cu->getSkipFlag(z), inside ? 1 : 0) << x << "," << y;
      ASSERT_EQ(cu->getMVPIdx(REF_PIC_LIST_1, z), inside ? 1 : -1) << x << "," << y;
      ASSERT_EQ(cu->getCrossComponentPredictionAlpha(z, COMPONENT_Cr), inside ? -3 : 0) << x << "," << y;
      ASSERT_EQ(cu->getCuTernaryIndex(z), 0) << x << "," << y;
    }
  }
}

// These two write over the CU at the partition they are given (its size there).
TEST(TComDataCUSetters, TransquantBypassAndPcmWriteOverTheCuAtTheirPartition)
{
  CuTestPicture p(64, 64, 64);
  p.startAll();
  TComDataCU* ctu = p.ctu(0);
  ctu->setSizeSubParts(16, 16, 96);  // the third 16x16 block of the second 32x32
  ctu->setCUTransquantBypassSubParts(1, 96, 2);
  ctu->setPCMFlagSubParts(96, 2);
  for (uint32_t part : { 96u, 111u })
  {
    EXPECT_EQ(ctu->getCUTransquantBypass(part), 1) << part;
    EXPECT_EQ(ctu->getPCMFlag(part), 1) << part;
  }
  for (uint32_t part : { 0u, 95u, 112u })
  {
    EXPECT_EQ(ctu->getCUTransquantBypass(part), 0) << part;
    EXPECT_EQ(ctu->getPCMFlag(part), 0) << part;
  }
}

// Four 32x32 quadtree leaves; the third has coded residual: the first two take the QP,
// the walk stops at the third and the fourth keeps its QP.
TEST(TComDataCUQp, UncodedPartsBeforeTheFirstResidualTakeTheQp)
{
  for (SliceType type : { I_SLICE, P_SLICE })
  {
    SCOPED_TRACE(type);
    CuTestPicture p(64, 64, 64, CHROMA_420, type, 30);
    p.startAll();
    TComDataCU* ctu = p.ctu(0);
    std::fill_n(ctu->getDepth(), 256, 1);
    std::fill_n(ctu->getWidth(), 256, 32);
    std::fill_n(ctu->getHeight(), 256, 32);
    // A chroma cbf is residual in P slices but not for the luma tree of an I slice.
    ctu->getCbf(COMPONENT_Cb)[64] = 1;
    ctu->getCbf(COMPONENT_Y)[128] = 1;
    uint32_t found = 999;
    bool stop = false;
    ctu->setQPOfUncodedParts(22, 0, 0, 64, 64, found, stop);
    EXPECT_TRUE(stop);
    EXPECT_EQ(found, type == I_SLICE ? 128u : 64u);
    EXPECT_EQ(ctu->getQP(63), 22);
    EXPECT_EQ(ctu->getQP(64), type == I_SLICE ? 22 : 30);
    EXPECT_EQ(ctu->getQP(128), 30);
    EXPECT_EQ(ctu->getQP(255), 30);
  }
}

// Binary split below the leaf: the walk follows the split code into both halves.
TEST(TComDataCUQp, UncodedPartsFollowBinarySplits)
{
  CuTestPicture p(64, 64, 64, CHROMA_420, P_SLICE, 30);
  p.startAll();
  TComDataCU* ctu = p.ctu(0);
  ctu->storeBTSplitMode(SPLIT_CODE_VER_BT, 64, 64, 0);
  std::fill_n(ctu->getWidth(), 256, 32);
  uint32_t found = 0;
  bool stop = false;
  ctu->setQPOfUncodedParts(35, 0, 0, 64, 64, found, stop);
  EXPECT_FALSE(stop);
  EXPECT_EQ(ctu->getQP(0), 35);
  EXPECT_EQ(ctu->getQP(255), 35);
}
}  // namespace
