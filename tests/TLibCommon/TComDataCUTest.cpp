/*
 * Checks how a CU record is created, started as a CTU, positioned as a part of another CU, reset
 * for a trial and copied back. Data goes down from a CTU through initQuadSubCU and
 * initBinarySubCU, and up again through copyFromQuadSubCU or storeToCtu. Per-partition data is
 * indexed by z-order relative to the CU, while coefficients lie one part after another in coding
 * order, so the two need different offsets. Order matters: a CTU is started before parts are taken
 * from it, a split is stored before its parts are set up, and the coded area is set before a
 * store.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "TLibCommon/CuTestPicture.h"

namespace
{
using vextest::CuTestPicture;
using vextest::TrialCU;

// The partitions (CU-relative z-order) of a w x h block at the CU origin.
std::vector<uint32_t> partsOf(uint32_t w, uint32_t h, uint32_t unitsPerRow)
{
  // Walks the block's 4 x 4 units in raster order and maps them through the z-order table, so
  // unitsPerRow must be the row length of the CTU the table was built for (16 for 64 samples). A
  // 32 x 16 block gives 8 * 4 = 32 indices, which are not sorted; the last is the bottom-right
  // unit.
  std::vector<uint32_t> parts;
  for (uint32_t y = 0; y < h / 4; y++)
  {
    for (uint32_t x = 0; x < w / 4; x++)
    {
      parts.push_back(g_auiRasterToZscan[y * unitsPerRow + x]);
    }
  }
  return parts;
}

TEST(TComDataCUStart, NeighbourCtusAtCornersAndEdges)
{
  CuTestPicture p(48, 48, 16);  // 3 x 3 CTUs
  p.startAll();
  struct Case
  {
    uint32_t addr;
    int left, above, aboveLeft, aboveRight;  // expected address or -1
  };
  // CTU 4 is the middle of the grid: left is 4 - 1 = 3 and above is 4 - 3 = 1. CTU 3 starts a row,
  // so address 2, one lower, is not its left neighbour.
  const Case cases[] = {
    { 0, -1, -1, -1, -1 }, { 1, 0, -1, -1, -1 }, { 2, 1, -1, -1, -1 },  // first row
    { 3, -1, 0, -1, 1 },   { 4, 3, 1, 0, 2 },    { 5, 4, 2, 1, -1 },     // last column: no above-right
    { 7, 6, 4, 3, 5 },
  };
  auto at = [&](int addr) { return addr < 0 ? nullptr : p.ctu(uint32_t(addr)); };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.addr);
    const TComDataCU* ctu = p.ctu(c.addr);
    EXPECT_EQ(ctu->getCtuLeft(), at(c.left));
    EXPECT_EQ(ctu->getCtuAbove(), at(c.above));
    EXPECT_EQ(ctu->getCtuAboveLeft(), at(c.aboveLeft));
    EXPECT_EQ(ctu->getCtuAboveRight(), at(c.aboveRight));
    EXPECT_EQ(ctu->getCUPelX(), (c.addr % 3) * 16);
    EXPECT_EQ(ctu->getCUPelY(), (c.addr / 3) * 16);
  }
}

TEST(TComDataCUStart, DefaultsAndCollocatedCtus)
{
  CuTestPicture ref(64, 32, 32, CHROMA_420, P_SLICE);
  CuTestPicture p(64, 32, 32, CHROMA_420, P_SLICE, 33);
  p.slice()->setNumRefIdx(REF_PIC_LIST_0, 1);
  p.slice()->setRefPic(&ref.pic, REF_PIC_LIST_0, 0);
  TComDataCU* ctu = p.ctu(1);
  // Partitions 5 and 7 are soiled and the reference is set before the restart, so the checks below
  // see the defaults replace old data and the collocated CTU being found.
  ctu->getSkipFlag()[5] = 1;
  ctu->getCUMvField(REF_PIC_LIST_0)->setRefIdx(7, 2);
  ctu->startCtu(&p.pic, 1);

  EXPECT_EQ(ctu->getCUColocated(REF_PIC_LIST_0), ref.ctu(1));
  EXPECT_EQ(ctu->getCUColocated(REF_PIC_LIST_1), nullptr);
  EXPECT_EQ(ctu->getTotalCost(), MAX_DOUBLE);
  EXPECT_EQ(ctu->getTotalNumPart(), 64u);
  for (uint32_t part : { 0u, 5u, 7u, 63u })
  {
    SCOPED_TRACE(part);
    EXPECT_EQ(ctu->getSkipFlag(part), 0);
    EXPECT_EQ(ctu->getPredictionMode(part), MODE_NONE);
    EXPECT_EQ(ctu->getOBMCFlag(part), 1);
    EXPECT_EQ(ctu->getIntraDir(CHANNEL_TYPE_LUMA, part), DC_IDX);
    EXPECT_EQ(ctu->getIntraDir(CHANNEL_TYPE_CHROMA, part), PLANAR_IDX);
    EXPECT_EQ(ctu->getExplicitRdpcmMode(COMPONENT_Cr, part), RDPCM_MODE_NOT_SET);
    EXPECT_EQ(ctu->getMVPIdx(REF_PIC_LIST_1, part), -1);
    EXPECT_EQ(ctu->getMVPNum(REF_PIC_LIST_0, part), -1);
    EXPECT_EQ(ctu->getWidth(CHANNEL_TYPE_CHROMA, part), 32);
    EXPECT_EQ(ctu->getDepth(part), 0);
    EXPECT_EQ(ctu->getBTSplitCode(part), 0u);
    EXPECT_EQ(ctu->getQP(part), 33);
    EXPECT_EQ(ctu->getCUMvField(REF_PIC_LIST_0)->getRefIdx(part), -1);
  }
}

TEST(TComDataCUStart, PerCtuQpMapAppliesOutsideISlicesOnly)
{
  const int map[2] = { 40, 22 };
  for (SliceType type : { I_SLICE, P_SLICE, B_SLICE })
  {
    CuTestPicture p(64, 32, 32, CHROMA_420, type, 30);
    // The map has to be in place before the CTUs are started, since starting them writes their QP
    // values.
    p.slice()->setCtuQpMap(map);
    p.startAll();
    EXPECT_EQ(p.ctu(1)->getQP(CHANNEL_TYPE_LUMA, 10), type == I_SLICE ? 30 : 22) << type;
    EXPECT_EQ(p.ctu(1)->getQP(CHANNEL_TYPE_CHROMA, 10), type == I_SLICE ? 30 : 22) << type;
  }
}

// At half resolution 64 x 64 luma needs the units of a 32 x 32 block, 256 / 4 = 64. The first 64
// luma entries take the new size and depth; entry 64 and the chroma arrays keep the full-size
// values.
TEST(TComDataCUStart, ReducedResolutionCtu)
{
  CuTestPicture p(64, 64, 64);
  p.startAll();
  p.ctu(0)->setupReducedResolutionCtu(&p.pic);
  EXPECT_TRUE(p.ctu(0)->isReducedResolution(CHANNEL_TYPE_LUMA));
  EXPECT_FALSE(p.ctu(0)->isReducedResolution(CHANNEL_TYPE_CHROMA));
  EXPECT_EQ(p.ctu(0)->getTotalNumPart(), 64u);
  EXPECT_EQ(p.ctu(0)->getWidth(CHANNEL_TYPE_LUMA, 63), 32);
  EXPECT_EQ(p.ctu(0)->getDepth(CHANNEL_TYPE_LUMA, 63), 1);
  EXPECT_EQ(p.ctu(0)->getWidth(CHANNEL_TYPE_LUMA, 64), 64);
  EXPECT_EQ(p.ctu(0)->getWidth(CHANNEL_TYPE_CHROMA, 0), 64);
}

TEST(TComDataCUTrial, InitTrialCUWritesItsRectangleOnly)
{
  CuTestPicture p(64, 64, 64);
  p.startAll();
  TrialCU trial(p.pic);
  trial->startCtu(&p.pic, 0);
  trial->setPredModeSubParts(MODE_INTRA);
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    // The product is formed before the shift: 4096 luma samples, and 4096 >> 2 = 1024 for a 4:2:0
    // chroma component. The 9s reveal how far the clearing reaches.
    std::fill_n(trial->getCoeff(ComponentID(c)), 64 * 64 >> (c == 0 ? 0 : 2), 9);
  }
  trial->initTrialCU(1, 27, true, 32, 16, 0x4);

  const std::vector<uint32_t> inside = partsOf(32, 16, 16);
  for (uint32_t part : inside)
  {
    SCOPED_TRACE(part);
    EXPECT_EQ(trial->getWidth(part), 32);
    EXPECT_EQ(trial->getHeight(part), 16);
    EXPECT_EQ(trial->getDepth(part), 1);
    EXPECT_EQ(trial->getQP(part), 27);
    EXPECT_EQ(trial->getCUTransquantBypass(part), 1);
    EXPECT_EQ(trial->getBTSplitCode(part), 0x4u);
    EXPECT_EQ(trial->getPredictionMode(part), MODE_NONE);
  }
  // Below the rectangle the CTU values stay.
  const uint32_t below = g_auiRasterToZscan[4 * 16];
  // Unit row 4 starts at sample row 16, the first one under the 32 x 16 rectangle.
  EXPECT_EQ(trial->getWidth(below), 64);
  EXPECT_EQ(trial->getPredictionMode(below), MODE_INTRA);
  EXPECT_EQ(trial->getTotalCost(), MAX_DOUBLE);
  // Coefficients cleared for the CU area only, chroma by the subsampling.
  EXPECT_EQ(trial->getCoeff(COMPONENT_Y)[32 * 16 - 1], 0);
  // The luma area is 32 * 16 = 512 coefficients, so index 512 is the first one outside; for chroma
  // it is 16 * 8 = 128.
  EXPECT_EQ(trial->getCoeff(COMPONENT_Y)[32 * 16], 9);
  EXPECT_EQ(trial->getCoeff(COMPONENT_Cb)[16 * 8 - 1], 0);
  EXPECT_EQ(trial->getCoeff(COMPONENT_Cb)[16 * 8], 9);

  // Width or height 0 and split code KEEP_SPLIT_CODE keep the CU's size and code.
  trial->setPredModeSubParts(MODE_INTER);
  trial->initTrialCU(1, 25, false, 0, 16);
  EXPECT_EQ(trial->getWidth(inside.back()), 32);
  EXPECT_EQ(trial->getHeight(inside.back()), 16);
  EXPECT_EQ(trial->getBTSplitCode(inside.back()), 0x4u);
  EXPECT_EQ(trial->getQP(inside.back()), 25);
  // The mode was set to inter before the second call, so MODE_NONE shows that the defaults are
  // rewritten even when the size is kept.
  EXPECT_EQ(trial->getPredictionMode(0), MODE_NONE);
}

// CTU 3 starts at (64, 64). A 32 x 32 quarter has 64 units, so part n starts at z-order n * 64;
// bit 0 of the part index moves it right and bit 1 down. The neighbour CTUs are those of CTU 3.
TEST(TComDataCUTrial, QuadSubCUs)
{
  CuTestPicture p(128, 128, 64, CHROMA_420, I_SLICE, 32);
  p.startAll();
  TComDataCU* ctu = p.ctu(3);
  TrialCU sub(p.pic);
  for (uint32_t part = 0; part < 4; part++)
  {
    SCOPED_TRACE(part);
    sub->initQuadSubCU(ctu, part, 1, 29);
    EXPECT_EQ(sub->getZorderIdxInCtu(), part * 64);
    EXPECT_EQ(sub->getTotalNumPart(), 64u);
    EXPECT_EQ(sub->getCUPelX(), 64 + (part & 1) * 32);
    EXPECT_EQ(sub->getCUPelY(), 64 + (part >> 1) * 32);
    EXPECT_EQ(sub->getWidth(63), 32);
    EXPECT_EQ(sub->getQP(63), 29);
    EXPECT_EQ(sub->getQTLeafZorderIdxOfPart(0), part * 64);
    EXPECT_EQ(sub->getCtuLeft(), p.ctu(2));
    EXPECT_EQ(sub->getCtuAboveLeft(), p.ctu(0));
  }
}

// Parts of a 32x32 QT leaf (depth 1 of a 64x64 CTU at the second CTU) by split mode.
TEST(TComDataCUTrial, BinaryAndTripleSubCUs)
{
  struct Case
  {
    uint32_t mode;
    uint32_t nibble;  // the split stored in the parent for its part
    uint32_t part, width, height;
    uint32_t x, y;    // expected offset in the leaf
    uint32_t numParts;
    // Units coded before the part within the leaf: a 32 x 8 side has 16 and the 32 x 16 centre 32,
    // so part 2 of a triple split starts at 48. It follows coding order, unlike the z-order index.
    int areaOffset;
  };
  const Case cases[] = {
    { BT_SUBCU_HOR, SPLIT_CODE_HOR_BT, 1, 32, 16, 0, 16, 32, 32 },
    { BT_SUBCU_VER, SPLIT_CODE_VER_BT, 1, 16, 32, 16, 0, 32, 32 },
    { TT_SUBCU_HOR_SIDE, SPLIT_CODE_HOR_TT, 0, 32, 8, 0, 0, 16, 0 },
    { TT_SUBCU_HOR_CENTRE, SPLIT_CODE_HOR_TT, 1, 32, 16, 0, 8, 32, 16 },
    { TT_SUBCU_HOR_SIDE, SPLIT_CODE_HOR_TT, 2, 32, 8, 0, 24, 16, 48 },
    { TT_SUBCU_VER_CENTRE, SPLIT_CODE_VER_TT, 1, 16, 32, 8, 0, 32, 16 },
    { TT_SUBCU_VER_SIDE, SPLIT_CODE_VER_TT, 2, 8, 32, 24, 0, 16, 48 },
  };
  CuTestPicture p(128, 64, 64);
  p.startAll();
  TrialCU leaf(p.pic);
  TrialCU part(p.pic);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " part " << c.part);
    leaf->initQuadSubCU(p.ctu(1), 3, 1, 30);  // the bottom-right leaf: z-order 192, at (96, 32)
    leaf->setSplitSearchPair(2, 1, 77);
    // The split is stored in the leaf first because the part takes over the parent's code while it
    // is set up; the 77 set above has to arrive with it.
    leaf->storeBTSplitMode(c.nibble, 32, 32, 0);
    part->initBinarySubCU(leaf.get(), c.part, 1, c.width, c.height, c.mode, 28);

    EXPECT_EQ(part->getCUPelX(), 96 + c.x);
    EXPECT_EQ(part->getCUPelY(), 32 + c.y);
    // For the lower half of a horizontal split, y = 16 is raster unit 4 * 16 = 64, which is
    // z-order 32, so the part starts at 224.
    EXPECT_EQ(part->getZorderIdxInCtu(), 192 + g_auiRasterToZscan[(c.y / 4) * 16 + c.x / 4]);
    EXPECT_EQ(part->getTotalNumPart(), c.numParts);
    EXPECT_EQ(part->getBTPartIdx(), c.part);
    EXPECT_EQ(part->getBTPath(), c.part);
    EXPECT_EQ(part->getSplitSearchPair(2, 1), 77);
    EXPECT_EQ(part->getQTLeafZorderIdx(), 192u);
    EXPECT_EQ(part->getQTLeafOffsetX(), int(c.x));
    EXPECT_EQ(part->getQTLeafOffsetY(), int(c.y));
    EXPECT_EQ(part->getQTLeafAreaOffset(), c.areaOffset);
    // The part inherits the parent's split code, quarter bit included.
    const uint32_t expectedNibble = (c.nibble & 2) != 0 && c.part != 1 ? c.nibble | 1 : c.nibble;
    for (uint32_t idx : partsOf(c.width, c.height, 16))
    {
      // The side parts 0 and 2 of a triple split carry the code with its lowest bit set; the
      // centre and the binary parts keep it as stored.
      ASSERT_EQ(part->getBTSplitCode(idx), expectedNibble) << idx;
      ASSERT_EQ(part->getWidth(idx), c.width) << idx;
      // The per-partition entry points at the part itself, whereas getQTLeafZorderIdx above still
      // gives 192 for the leaf.
      ASSERT_EQ(part->getQTLeafZorderIdxOfPart(idx), part->getZorderIdxInCtu()) << idx;
    }
  }
}

// Trial records and the spare are positioned without their defaults: the contents stay
// until initTrialCU, which must then leave such a record exactly as a fully initialised
// one, whatever an earlier CU left in it. Quadtree and binary parts of a 64x64 CTU.
TEST(TComDataCUTrial, SubCUsWithoutDefaultsMatchAfterInitTrialCU)
{
  CuTestPicture p(128, 64, 64);
  p.startAll();
  TComDataCU* ctu = p.ctu(1);
  TrialCU leaf(p.pic);
  leaf->initQuadSubCU(ctu, 2, 1, 30);  // the bottom-left 32x32 leaf
  leaf->storeBTSplitMode(SPLIT_CODE_HOR_BT, 32, 32, 0);

  // A record as an earlier CU elsewhere leaves it.
  auto soil = [&](TComDataCU* cu) {
    // The record first serves another position with a different QP and is then filled with values
    // that differ from the defaults, so something left behind would show.
    cu->initQuadSubCU(ctu, 1, 1, 22);
    cu->setPredModeSubParts(MODE_INTER);
    cu->setSkipFlagSubParts(1);
    cu->setMergeFlagSubParts(1, 0);
    cu->setCbfSubParts(1, COMPONENT_Cb, 0);
    cu->setIntraDirSubParts(CHANNEL_TYPE_LUMA, 18, 0);
    cu->setMVPIdxSubParts(1, REF_PIC_LIST_0, 0);
    for (uint32_t i = 0; i < 64; i++)
    {
      cu->getCUMvField(REF_PIC_LIST_1)->setMv(i, MotionVector(5, -7));
      cu->getCUMvField(REF_PIC_LIST_1)->setRefIdx(i, 2);
    }
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      std::fill_n(cu->getCoeff(ComponentID(c)), 32 * 32 >> (c == 0 ? 0 : 2), 9);
      std::fill_n(cu->getArlCoeff(ComponentID(c)), 32 * 32 >> (c == 0 ? 0 : 2), 8);
      std::fill_n(cu->getPCMSample(ComponentID(c)), 32 * 32 >> (c == 0 ? 0 : 2), Pel(7));
    }
  };
  // Compares w x h and no more, as a trial reset does not touch data outside its rectangle. An
  // ASSERT that fails leaves this lambda but not the test, so the checks after the call still run.
  auto expectSame = [](TComDataCU* a, TComDataCU* b, uint32_t w, uint32_t h) {
    for (uint32_t idx : partsOf(w, h, 16))
    {
      ASSERT_EQ(a->getPredictionMode(idx), b->getPredictionMode(idx)) << idx;
      ASSERT_EQ(a->getSkipFlag()[idx], b->getSkipFlag()[idx]) << idx;
      ASSERT_EQ(a->getMergeFlag(idx), b->getMergeFlag(idx)) << idx;
      ASSERT_EQ(a->getCbf(idx, COMPONENT_Cb), b->getCbf(idx, COMPONENT_Cb)) << idx;
      ASSERT_EQ(a->getIntraDir(CHANNEL_TYPE_LUMA, idx), b->getIntraDir(CHANNEL_TYPE_LUMA, idx)) << idx;
      ASSERT_EQ(a->getMVPIdx(REF_PIC_LIST_0, idx), b->getMVPIdx(REF_PIC_LIST_0, idx)) << idx;
      ASSERT_EQ(a->getWidth(idx), b->getWidth(idx)) << idx;
      ASSERT_EQ(a->getQP(idx), b->getQP(idx)) << idx;
      ASSERT_EQ(a->getBTSplitCode(idx), b->getBTSplitCode(idx)) << idx;
      ASSERT_EQ(a->getQTLeafZorderIdxOfPart(idx), b->getQTLeafZorderIdxOfPart(idx)) << idx;
      ASSERT_TRUE(a->getCUMvField(REF_PIC_LIST_1)->getMv(idx) == b->getCUMvField(REF_PIC_LIST_1)->getMv(idx)) << idx;
      ASSERT_EQ(a->getCUMvField(REF_PIC_LIST_1)->getRefIdx(idx), b->getCUMvField(REF_PIC_LIST_1)->getRefIdx(idx));
    }
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      const ComponentID comp = ComponentID(c);
      const uint32_t n = w * h >> (c == 0 ? 0 : 2);
      ASSERT_TRUE(std::equal(a->getCoeff(comp), a->getCoeff(comp) + n, b->getCoeff(comp))) << c;
      ASSERT_TRUE(std::equal(a->getArlCoeff(comp), a->getArlCoeff(comp) + n, b->getArlCoeff(comp))) << c;
      ASSERT_TRUE(std::equal(a->getPCMSample(comp), a->getPCMSample(comp) + n, b->getPCMSample(comp))) << c;
    }
    EXPECT_EQ(a->getCUPelX(), b->getCUPelX());
    EXPECT_EQ(a->getCUPelY(), b->getCUPelY());
    EXPECT_EQ(a->getZorderIdxInCtu(), b->getZorderIdxInCtu());
    EXPECT_EQ(a->getTotalCost(), b->getTotalCost());
  };

  TrialCU lite(p.pic);
  TrialCU full(p.pic);
  {
    SCOPED_TRACE("quadtree part");
    soil(lite.get());
    // The last argument false leaves out the defaults: position, size and QP are written, while
    // modes and coefficients keep what soil left.
    lite->initQuadSubCU(ctu, 3, 1, 27, false);
    EXPECT_EQ(lite->getCUPelX(), 96u);
    EXPECT_EQ(lite->getWidth(63), 32);
    EXPECT_EQ(lite->getQP(63), 27);
    EXPECT_EQ(lite->getPredictionMode(0), MODE_INTER);  // contents kept
    EXPECT_EQ(lite->getCoeff(COMPONENT_Y)[0], 9);
    full->initQuadSubCU(ctu, 3, 1, 27);
    lite->initTrialCU(1, 27, false);
    full->initTrialCU(1, 27, false);
    expectSame(lite.get(), full.get(), 32, 32);
  }
  {
    SCOPED_TRACE("binary part");
    soil(lite.get());
    lite->initBinarySubCU(leaf.get(), 1, 1, 32, 16, BT_SUBCU_HOR, 29, false);
    EXPECT_EQ(lite->getCUPelY(), 48u);
    EXPECT_EQ(lite->getBTSplitCode(0), SPLIT_CODE_HOR_BT);
    EXPECT_EQ(lite->getSkipFlag()[0], 1);  // contents kept
    full->initBinarySubCU(leaf.get(), 1, 1, 32, 16, BT_SUBCU_HOR, 29);
    lite->initTrialCU(1, 29, true);
    full->initTrialCU(1, 29, true);
    expectSame(lite.get(), full.get(), 32, 16);
  }
}

// A second binary level below a horizontal split: the path records both part indices.
TEST(TComDataCUTrial, BTPathAndGeometryOverTwoLevels)
{
  CuTestPicture p(64, 64, 64);
  p.startAll();
  TrialCU leaf(p.pic);
  TrialCU half(p.pic);
  TrialCU quarter(p.pic);
  leaf->initQuadSubCU(p.ctu(0), 0, 0, 30);
  leaf->storeBTSplitMode(SPLIT_CODE_HOR_BT, 64, 64, 0);
  half->initBinarySubCU(leaf.get(), 1, 0, 64, 32, BT_SUBCU_HOR, 30);
  half->storeBTSplitMode(SPLIT_CODE_VER_BT, 64, 32, 1);
  quarter->initBinarySubCU(half.get(), 1, 0, 32, 32, BT_SUBCU_VER, 30);
  // One nibble per level, level 0 lowest: 4 for the horizontal split and 8 above it for the
  // vertical one. The path has the same layout, with part 1 at both levels.
  EXPECT_EQ(quarter->getBTSplitCode(0), 0x84u);
  EXPECT_EQ(quarter->getBTPath(), 0x11u);
  EXPECT_EQ(quarter->getCUPelX(), 32u);
  EXPECT_EQ(quarter->getCUPelY(), 32u);
  EXPECT_EQ(quarter->getQTLeafOffsetX(), 32);
  EXPECT_EQ(quarter->getQTLeafOffsetY(), 32);
  // The upper 64 x 32 half comes first with 128 units, then the left 32 x 32 quarter with 64.
  EXPECT_EQ(quarter->getQTLeafAreaOffset(), 128 + 64);
}

TEST(TComDataCUCopy, TriplePartsKeepCodingOrderInTheParentCoefficients)
{
  CuTestPicture p(64, 64, 64);
  p.startAll();
  TrialCU parent(p.pic);
  TrialCU part(p.pic);
  parent->initQuadSubCU(p.ctu(0), 0, 1, 30);  // 32x32
  parent->storeBTSplitMode(SPLIT_CODE_HOR_TT, 32, 32, 0);
  const uint32_t heights[3] = { 8, 16, 8 };
  const uint32_t modes[3] = { TT_SUBCU_HOR_SIDE, TT_SUBCU_HOR_CENTRE, TT_SUBCU_HOR_SIDE };
  for (uint32_t i = 0; i < 3; i++)
  {
    part->initBinarySubCU(parent.get(), i, 1, 32, heights[i], modes[i], 30);
    part->setTotalCost(10.0);
    part->setTotalBins(5);
    part->setPredModeSubParts(MODE_INTRA);
    std::fill_n(part->getCoeff(COMPONENT_Y), 32 * heights[i], TCoeff(i + 1));
    // A 4:2:0 chroma part is 16 wide and half as high, so it has 8 * height values: 64, 128 and
    // 64.
    std::fill_n(part->getCoeff(COMPONENT_Cb), 8 * heights[i], TCoeff(i + 1));
    // The part's coefficients go behind the areas of the parts before it: the centre starts at 32
    // * 8 = 256 luma values and part 2 at 256 + 32 * 16 = 768. An offset of a quarter of the
    // parent per part would let them overlap.
    parent->copyFromQuadSubCU(part.get(), i, 1, 32, heights[i], true);
  }
  // Luma: [0, 256) part 0, [256, 768) the centre part, [768, 1024) part 2.
  const TCoeff* luma = parent->getCoeff(COMPONENT_Y);
  EXPECT_EQ(luma[0], 1);
  EXPECT_EQ(luma[255], 1);
  EXPECT_EQ(luma[256], 2);
  EXPECT_EQ(luma[767], 2);
  EXPECT_EQ(luma[768], 3);
  EXPECT_EQ(luma[1023], 3);
  const TCoeff* cb = parent->getCoeff(COMPONENT_Cb);
  EXPECT_EQ(cb[63], 1);
  EXPECT_EQ(cb[64], 2);
  EXPECT_EQ(cb[192], 3);
  // Bins add up over the three copies, 3 * 5.
  EXPECT_EQ(parent->getTotalBins(), 15u);
  // The parent's cost started unevaluated, so it stays at the marker; the parts' data
  // now fill the parent.
  for (uint32_t idx : partsOf(32, 32, 16))
  {
    ASSERT_EQ(parent->getPredictionMode(idx), MODE_INTRA) << idx;
  }
}

TEST(TComDataCUCopy, CopyAllFromTakesOnlyTheBins)
{
  CuTestPicture p(32, 32, 32, CHROMA_420, P_SLICE);
  p.startAll();
  TrialCU a(p.pic);
  TrialCU b(p.pic);
  a->startCtu(&p.pic, 0);
  b->startCtu(&p.pic, 0);
  a->setTotalCost(12.5);
  a->setTotalBits(40);
  a->setTotalDistortion(99);
  a->setTotalBins(7);
  a->setMergeFlagSubParts(1, 0);
  a->getCUMvField(REF_PIC_LIST_1)->fillMvRefPair(MvRefPair(MotionVector(5, -3), 1), 0);
  // Index 255 is the last of the 16 x 16 Cr values and partition 63 the last of the CTU, so a copy
  // that stops short is noticed.
  a->getCoeff(COMPONENT_Cr)[255] = 4;
  b->copyAllFrom(a.get(), 0, 0);
  // Cost, bits and distortion come out as 0 although the source holds 12.5, 40 and 99; the
  // target's cost was at MAX_DOUBLE after startCtu, so the copy resets it.
  EXPECT_EQ(b->getTotalCost(), 0.0);
  EXPECT_EQ(b->getTotalBits(), 0u);
  EXPECT_EQ(b->getTotalDistortion(), 0u);
  EXPECT_EQ(b->getTotalBins(), 7u);
  EXPECT_EQ(b->getMergeFlag(63), 1);
  EXPECT_EQ(b->getCUMvField(REF_PIC_LIST_1)->getMv(63), MotionVector(5, -3));
  EXPECT_EQ(b->getCUMvField(REF_PIC_LIST_1)->getRefIdx(63), 1);
  EXPECT_EQ(b->getCoeff(COMPONENT_Cr)[255], 4);
}

// A quadtree child decided in a trial record goes into the CTU at its position and its
// coefficients to the coded-area offset; a chroma-tree store leaves the luma data alone.
TEST(TComDataCUCopy, StoreToCtuAndBackToATrialRecord)
{
  CuTestPicture p(64, 64, 64);
  p.startAll();
  TComDataCU* ctu = p.ctu(0);
  TrialCU child(p.pic);
  child->initQuadSubCU(ctu, 3, 1, 26);  // the bottom-right 32x32
  child->setPredModeSubParts(MODE_INTRA);
  child->setIntraDirSubParts(CHANNEL_TYPE_LUMA, 30, 0);
  child->setIntraDirSubParts(CHANNEL_TYPE_CHROMA, 5, 0);
  child->setCbfSubParts(1, COMPONENT_Cb, 0);
  child->setTotalCost(3.0);
  child->setTotalBins(11);
  std::fill_n(child->getCoeff(COMPONENT_Y), 32 * 32, 6);
  std::fill_n(child->getCoeff(COMPONENT_Cr), 16 * 16, 8);
  // The coded-area counter decides where storeToCtu puts the coefficients. It is set as if the
  // three earlier quarters were coded: 3 * 1024 = 3072 for luma and a quarter of that, 768, for
  // chroma.
  p.pic.resetCodedAreaInCTU();
  p.pic.addCodedAreaInCTU(3 * 32 * 32);
  child->storeToCtu(1, 32, 32);

  for (uint32_t z = 192; z < 256; z++)
  {
    ASSERT_EQ(ctu->getPredictionMode(z), MODE_INTRA) << z;
    ASSERT_EQ(ctu->getIntraDir(CHANNEL_TYPE_LUMA, z), 30) << z;
    ASSERT_EQ(ctu->getWidth(z), 32) << z;
    ASSERT_EQ(ctu->getQP(z), 26) << z;
  }
  EXPECT_EQ(ctu->getPredictionMode(191), MODE_NONE);
  EXPECT_EQ(ctu->getWidth(191), 64);
  EXPECT_EQ(ctu->getTotalCost(), 3.0);
  EXPECT_EQ(ctu->getTotalBins(), 11u);
  EXPECT_EQ(ctu->getCoeff(COMPONENT_Y)[3 * 1024 - 1], 0);
  EXPECT_EQ(ctu->getCoeff(COMPONENT_Y)[3 * 1024], 6);
  EXPECT_EQ(ctu->getCoeff(COMPONENT_Y)[4 * 1024 - 1], 6);
  EXPECT_EQ(ctu->getCoeff(COMPONENT_Cr)[3 * 256], 8);

  // The chroma tree of the same CTU: only chroma data moves.
  p.slice()->setTextType(CHANNEL_TYPE_CHROMA);
  TrialCU working(p.pic);
  working->initFromCtu(ctu);
  EXPECT_EQ(working->getIntraDir(CHANNEL_TYPE_LUMA, 200), 30);
  EXPECT_EQ(working->getCoeff(COMPONENT_Y)[3 * 1024], 6);
  TrialCU chroma(p.pic);
  chroma->initQuadSubCU(working.get(), 3, 1, 24);
  // The prediction mode, luma direction and QP differ from the luma data stored before, so a
  // chroma store that wrote them into the luma side would be noticed.
  chroma->setPredModeSubParts(MODE_INTER);
  chroma->setIntraDirSubParts(CHANNEL_TYPE_CHROMA, 9, 0);
  chroma->setIntraDirSubParts(CHANNEL_TYPE_LUMA, 2, 0);
  p.pic.resetCodedAreaInCTU();
  chroma->storeToCtu(1, 32, 32);
  EXPECT_EQ(ctu->getIntraDir(CHANNEL_TYPE_CHROMA, 200), 9);
  EXPECT_EQ(ctu->getQP(CHANNEL_TYPE_CHROMA, 200), 24);
  EXPECT_EQ(ctu->getIntraDir(CHANNEL_TYPE_LUMA, 200), 30);
  EXPECT_EQ(ctu->getPredictionMode(200), MODE_INTRA);  // luma is not reduced
  EXPECT_EQ(ctu->getQP(CHANNEL_TYPE_LUMA, 200), 26);
  EXPECT_EQ(ctu->getCoeff(COMPONENT_Y)[3 * 1024], 6);
}

// Every array of a record travels in a copy, whatever the run length: the luma tree
// takes the mode, component and MVP arrays and the intra data of both channels, but
// not the tree of the other channel.
TEST(TComDataCUCopy, StoreToCtuMovesEveryArrayInRunsOfEveryLength)
{
  for (uint32_t depth = 1; depth <= 4; depth++)  // runs of 64, 16, 4 and 1 units
  {
    SCOPED_TRACE(depth);
    CuTestPicture p(64, 64, 64);
    p.startAll();
    TComDataCU* ctu = p.ctu(0);
    // The records are held by pointer: when the vector grows, the objects stay where they are, so
    // parent remains valid and the ancestors live to the end of the iteration.
    std::vector<std::unique_ptr<TrialCU>> chain;
    const TComDataCU* parent = ctu;
    for (uint32_t d = 1; d <= depth; d++)
    {
      chain.push_back(std::make_unique<TrialCU>(p.pic));
      (*chain.back())->initQuadSubCU(parent, 3, d, 30);  // the bottom-right block
      parent = chain.back()->get();
    }
    TComDataCU* child = chain.back()->get();
    const uint32_t size = 64 >> depth;
    // Units in the child: 8 * 8 = 64 at depth 1, down to 1 at depth 4, where the block is 4 x 4.
    const uint32_t n = (size / 4) * (size / 4);
    std::fill_n(child->getSkipFlag(), n, 1);
    std::fill_n(child->getMergeComplexIndex(), n, 2);
    std::fill_n(child->getIntraDir(CHANNEL_TYPE_CHROMA), n, 7);
    std::fill_n(child->getSecondaryTransformIdx(CHANNEL_TYPE_CHROMA), n, 3);
    std::fill_n(child->getCbf(COMPONENT_Cr), n, 1);
    std::fill_n(child->getExplicitRdpcmMode(COMPONENT_Cr), n, 2);
    std::fill_n(child->getMVPNum(REF_PIC_LIST_1), n, 1);
    p.pic.resetCodedAreaInCTU();
    child->storeToCtu(depth, size, size);

    // Taking part 3 at every level ends at the bottom-right corner, the last n units of the 256;
    // 255 - n is the unit just before them.
    for (uint32_t z = 256 - n; z < 256; z++)
    {
      ASSERT_EQ(ctu->getSkipFlag(z), 1) << z;
      ASSERT_EQ(ctu->getMergeComplexIndex(z), 2) << z;
      ASSERT_EQ(ctu->getIntraDir(CHANNEL_TYPE_CHROMA, z), 7) << z;
      ASSERT_EQ(ctu->getSecondaryTransformIdx(CHANNEL_TYPE_CHROMA, z), 3) << z;
      ASSERT_EQ(ctu->getCbf(z, COMPONENT_Cr), 1) << z;
      ASSERT_EQ(ctu->getExplicitRdpcmMode(COMPONENT_Cr, z), 2) << z;
      ASSERT_EQ(ctu->getMVPNum(REF_PIC_LIST_1, z), 1) << z;
      ASSERT_EQ(ctu->getWidth(CHANNEL_TYPE_LUMA, z), size) << z;
      ASSERT_EQ(ctu->getWidth(CHANNEL_TYPE_CHROMA, z), 64) << z;  // the other tree stays
    }
    EXPECT_EQ(ctu->getSkipFlag(255 - n), 0);
    EXPECT_EQ(ctu->getMVPNum(REF_PIC_LIST_1, 255 - n), -1);
    EXPECT_EQ(ctu->getWidth(CHANNEL_TYPE_LUMA, 255 - n), 64);
  }
}

// The working copy of a CTU whose luma is coded at half resolution reads the luma
// directions of the quarter grid.
TEST(TComDataCUCopy, InitFromReducedCtuSpreadsTheLumaDirections)
{
  CuTestPicture p(64, 64, 64);
  p.startAll();
  TComDataCU* ctu = p.ctu(0);
  ctu->setupReducedResolutionCtu(&p.pic);
  // A unit of the reduced grid covers 2 x 2 full units, so entry 3 spreads to 4 * 3 = 12 up to 15.
  ctu->getIntraDir(CHANNEL_TYPE_LUMA)[3] = 44;
  p.slice()->setTextType(CHANNEL_TYPE_CHROMA);
  TrialCU working(p.pic);
  working->initFromCtu(ctu);
  for (uint32_t z = 12; z < 16; z++)
  {
    EXPECT_EQ(working->getIntraDir(CHANNEL_TYPE_LUMA)[z], 44) << z;
  }
  // The working copy is back at full size, although the reduced CTU has 64 partitions.
  EXPECT_EQ(working->getTotalNumPart(), 256u);
}

// CTU records share the picture's QP-selection buffer: each destroy leaves it alone, and
// a record destroyed twice or never created frees nothing (checked by the sanitizer build).
TEST(TComDataCULifecycle, BorrowedQpSelectionBufferIsNotFreed)
{
  std::vector<TCoeff> shared(3 * 16 * 16, 0);
  TComDataCU a;
  TComDataCU b;
  a.create(CHROMA_422, 16, 16, 16, 4, 16, 16, shared.data());
  b.create(CHROMA_422, 16, 16, 16, 4, 16, 16, shared.data());
  EXPECT_EQ(a.getArlCoeff(COMPONENT_Y), shared.data());
  // With 4:2:2 a 16 x 16 block has 256 luma values and 8 * 16 = 128 per chroma component, so Cb
  // starts at 256 and Cr at 384. Both records point into the same memory.
  EXPECT_EQ(a.getArlCoeff(COMPONENT_Cb), shared.data() + 256);
  EXPECT_EQ(a.getArlCoeff(COMPONENT_Cr), shared.data() + 384);
  EXPECT_EQ(b.getArlCoeff(COMPONENT_Cr), shared.data() + 384);
  a.destroy();
  b.destroy();
  b.destroy();
  TComDataCU never;
  never.destroy();
  EXPECT_EQ(a.getPic(), nullptr);
  EXPECT_EQ(a.getCoeff(COMPONENT_Y), nullptr);
}

TEST(TComDataCULifecycle, PartitionCountFromTheMaximumSize)
{
  TComDataCU cu;
  // Room for 256 partitions is requested, but the count in use comes from the 32 x 16 size: 32 *
  // 16 / (4 * 4) = 32. Entry 255 can still be read and holds the default -1.
  cu.create(CHROMA_420, 256, 32, 16, 4, 32, 16);
  EXPECT_EQ(cu.getTotalNumPart(), 32u);
  EXPECT_EQ(cu.getCUMvField(REF_PIC_LIST_0)->getNumPartitions(), 32u);
  EXPECT_EQ(cu.getProjectedMvField(REF_PIC_LIST_1)->getNumPartitions(), 32u);
  EXPECT_EQ(cu.getMVPIdx(REF_PIC_LIST_0, 255), -1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(cu.getCoeff(COMPONENT_Cb)) % MEMORY_ALIGN_BYTES, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(cu.getCbf(COMPONENT_Cr)) % MEMORY_ALIGN_BYTES, 0u);
  cu.destroy();
}

TEST(TComDataCUPredicates, SameSliceTileAndRow)
{
  CuTestPicture p(64, 64, 32, CHROMA_420, I_SLICE, 30, [](TComSPS&, TComPPS& pps) {
    pps.setTilesEnabledFlag(true);
    pps.setNumTileColumnsMinus1(1);
    pps.setTileUniformSpacingFlag(true);
    pps.setEntropyCodingSyncEnabledFlag(true);
  });
  TComSlice* second = p.pic.addNewSlice();
  // In tile scan the order is CTU 0, 2, 1, 3, as tile column 0 is coded first, so address 3 is CTU
  // 3.
  second->setSliceCurStartCtuTsAddr(3);
  p.ctu(0)->startCtu(&p.pic, 0);
  p.ctu(1)->startCtu(&p.pic, 1);
  p.ctu(2)->startCtu(&p.pic, 2);
  // CTU 3 is started after the switch of the current slice, so it belongs to the second slice
  // while CTUs 0 to 2 belong to the first.
  p.pic.setCurrSliceIdx(1);
  p.ctu(3)->startCtu(&p.pic, 3);
  const TComDataCU* c0 = p.ctu(0);
  EXPECT_FALSE(c0->isSameSliceAndTile(nullptr));
  EXPECT_TRUE(c0->isSameSlice(p.ctu(1)));
  EXPECT_FALSE(c0->isSameTile(p.ctu(1)));  // tile columns 0 and 1
  EXPECT_TRUE(c0->isSameSliceAndTile(p.ctu(2)));
  EXPECT_FALSE(c0->isSameSliceTileAndRow(p.ctu(2)));  // wavefronts: another CTU row
  EXPECT_FALSE(p.ctu(1)->isSameSlice(p.ctu(3)));
  EXPECT_TRUE(p.ctu(1)->isSameTile(p.ctu(3)));
  TComDataCU unstarted;
  EXPECT_FALSE(c0->isSameTile(&unstarted));
}
}  // namespace
