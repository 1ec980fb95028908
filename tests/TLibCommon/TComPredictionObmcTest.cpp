// Overlapped block motion compensation: which sub-blocks and lines a neighbour's
// prediction changes and by how much, the narrow blends, the motion-estimation inverse,
// the sub-block walk with four directions, the switches that turn it off, and that the
// CU's motion is restored.

#include <map>

#include <gtest/gtest.h>

#include "InterTestScene.h"
#include "TLibCommon/TComPic.h"

namespace
{
using vextest::InterTestScene;
using vextest::PredictionBuffer;
using PartitionMotion = TComPrediction::PartitionMotion;

const int kSample = 16;

PartitionMotion uniMotion(const MotionVector& mv)
{
  PartitionMotion m;
  m.motion[0] = MvRefPair(mv, 0);
  m.interDir = 1;
  return m;
}

// Neighbour motion by direction, as a CU-data fetch would give it, recording each call.
struct ScriptedNeighbours
{
  std::map<int, PartitionMotion> byDirection;
  std::vector<std::pair<uint32_t, int>> calls;
  TComDataCU* cu = nullptr;

  TComPrediction::ObmcNeighbourFetch fetch()
  {
    return [this](uint32_t part, int direction, PartitionMotion& neighbour, PartitionMotion& own, bool& ownSaved) {
      calls.emplace_back(part, direction);
      const auto it = byDirection.find(direction);
      if (it == byDirection.end())
      {
        return false;
      }
      if (!ownSaved)
      {
        for (int l = 0; l < 2; l++)
        {
          own.motion[l] = cu->getCUMvField(RefPicList(l))->getMvRefPair(part);
        }
        own.interDir = cu->getInterDir(part);
        ownSaved = true;
      }
      neighbour = it->second;
      return true;
    };
  }
};

// A P picture with OBMC of block size blockSize; the CU is CTU 5 (at (16, 16)) cut to
// width x height, predicted with own motion (0, 0) from a textured reference.
struct ObmcScene
{
  ObmcScene(uint32_t width, uint32_t height, int blockSize, bool spsObmc = true)
    : s(64, 64, 16, CHROMA_420, P_SLICE, 1, [=](TComSPS& sps, TComPPS&) {
        sps.setUseOBMC(spsObmc);
        sps.setOBMCBlkSize(blockSize);
      }),
      block(s.cur.pic), tmp(s.cur.pic)
  {
    ref = s.addReference(REF_PIC_LIST_0, 0, vextest::texturedSample);
    cu = s.cur.ctu(5);
    cu->initTrialCU(1, 30, false, width, height);
    InterTestScene::setMotion(cu, MvRefPair(MotionVector(), ref), MvRefPair());
    cu->setOBMCFlagSubParts(1);
    neighbours.cu = cu;
    s.pred.predictInterPartition(cu, block.get(), true);
    own = snapshot();
  }
  // The reference sample under the CU's sample (x, y) of a component moved by mv (whole
  // samples of the component).
  int refAt(ComponentID c, int x, int y, const MotionVector& mv)
  {
    TComPicYuv* pic = s.reference(REF_PIC_LIST_0, ref);
    const int px = ((16 * kSample + mv.getHor()) >> (4 + pic->getComponentScaleX(c))) + x;
    const int py = ((16 * kSample + mv.getVer()) >> (4 + pic->getComponentScaleY(c))) + y;
    return pic->getPlaneOrigin(c)[py * pic->getStride(c) + px];
  }
  std::vector<Pel> snapshot()
  {
    std::vector<Pel> v;
    for (ComponentID c : { COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr })
    {
      const int sx = c == COMPONENT_Y ? 0 : 1;
      for (int y = 0; y < int(cu->getHeight(0)) >> sx; y++)
      {
        for (int x = 0; x < int(cu->getWidth(0)) >> sx; x++)
        {
          v.push_back(block.at(c, x, y));
        }
      }
    }
    return v;
  }
  void apply(bool motionEstimation = false)
  {
    s.pred.applyOverlappedBlockMCWith(cu, block.get(), tmp.get(), true, motionEstimation, neighbours.fetch());
  }

  InterTestScene s;
  PredictionBuffer block;
  PredictionBuffer tmp;
  int ref = 0;
  TComDataCU* cu = nullptr;
  ScriptedNeighbours neighbours;
  std::vector<Pel> own;
};

// ((2^(j+2) - 1) P + N + 2^(j+1)) >> (j + 2)
int blended(int p, int n, int line)
{
  const int shift = line + 2;
  return (((1 << shift) - 1) * p + n + (1 << (shift - 1))) >> shift;
}

TEST(TComPredictionObmc, UniformCuBlendsItsTopAndLeftSubBlocks)
{
  // 8 x 8, B = 4 = the minimum unit: the top-left sub-block is blended with the above
  // and then the left neighbour, the top-right with the above one, the bottom-left with
  // the left one, the bottom-right not at all. Area 64 is not narrow: luma lines 0-3,
  // chroma lines 0 and 1.
  ObmcScene o(8, 8, 4);
  const MotionVector above(4 * kSample, 0);
  const MotionVector left(0, 2 * kSample);
  o.neighbours.byDirection = { { 0, uniMotion(above) }, { 1, uniMotion(left) } };
  o.apply();

  for (ComponentID c : { COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr })
  {
    SCOPED_TRACE(c);
    const int sub = c == COMPONENT_Y ? 4 : 2;  // sub-block side in the component
    const int lines = c == COMPONENT_Y ? 4 : 2;
    for (int y = 0; y < 2 * sub; y++)
    {
      for (int x = 0; x < 2 * sub; x++)
      {
        int expected = o.refAt(c, x, y, MotionVector());
        if (y < lines && y < sub)
        {
          expected = blended(expected, o.refAt(c, x, y, above), y);
        }
        if (x < lines && x < sub)
        {
          expected = blended(expected, o.refAt(c, x, y, left), x);
        }
        ASSERT_EQ(o.block.at(c, x, y), expected) << "(" << x << ", " << y << ")";
      }
    }
  }
  // Sub-blocks column by column; two directions each, above only on the top row, left
  // only in the left column.
  const std::vector<std::pair<uint32_t, int>> calls{ { 0, 0 }, { 0, 1 }, { 2, 1 }, { 1, 0 } };
  EXPECT_EQ(o.neighbours.calls, calls);
}

TEST(TComPredictionObmc, SmallCusBlendNarrowly)
{
  // An 8 x 4 CU (area 32): luma lines 0 and 1, chroma line 0.
  ObmcScene o(8, 4, 4);
  const MotionVector above(4 * kSample, 0);
  o.neighbours.byDirection = { { 0, uniMotion(above) } };
  o.apply();
  for (ComponentID c : { COMPONENT_Y, COMPONENT_Cb })
  {
    const int lines = c == COMPONENT_Y ? 2 : 1;
    const int sx = c == COMPONENT_Y ? 0 : 1;
    for (int y = 0; y < 4 >> sx; y++)
    {
      for (int x = 0; x < 8 >> sx; x++)
      {
        const int own = o.refAt(c, x, y, MotionVector());
        ASSERT_EQ(o.block.at(c, x, y), y < lines ? blended(own, o.refAt(c, x, y, above), y) : own)
          << c << " (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(TComPredictionObmc, BlocksNeverReachBeyondANarrowCu)
{
  // A 4 x 8 CU with 8 x 8 blocks: the neighbour prediction and the blend cover the CU's
  // own 4 x 8 samples; the buffer beyond the CU's width keeps its samples.
  ObmcScene o(4, 8, 8);
  for (int y = 0; y < 8; y++)
  {
    for (int x = 4; x < 8; x++)
    {
      o.block->getSampleAddrXY(COMPONENT_Y, x, y)[0] = 1234;
      o.tmp->getSampleAddrXY(COMPONENT_Y, x, y)[0] = 4321;
    }
  }
  o.neighbours.byDirection = { { 0, uniMotion(MotionVector(4 * kSample, 0)) } };
  o.apply();
  for (int y = 0; y < 8; y++)
  {
    for (int x = 4; x < 8; x++)
    {
      ASSERT_EQ(o.block.at(COMPONENT_Y, x, y), 1234);
      ASSERT_EQ(o.tmp.at(COMPONENT_Y, x, y), 4321);
    }
  }
  EXPECT_NE(o.block.at(COMPONENT_Y, 0, 0), o.own[0]);
}

TEST(TComPredictionObmc, SubBlockMotionTriesAllFourSidesInsideTheCu)
{
  // An affine 8 x 8 CU with B = 4: every sub-block, four directions, but no below for
  // the last row and no right for the last column.
  ObmcScene o(8, 8, 4);
  o.cu->fillPartRectByte(1, o.cu->getAffineFlag(), 0, 8, 8);
  o.apply();
  const std::vector<std::pair<uint32_t, int>> calls{
    { 0, 0 }, { 0, 1 }, { 0, 2 }, { 0, 3 },  // (0, 0)
    { 2, 0 }, { 2, 1 }, { 2, 3 },            // (0, 1): no below
    { 1, 0 }, { 1, 1 }, { 1, 2 },            // (1, 0): no right
    { 3, 0 }, { 3, 1 },                      // (1, 1)
  };
  EXPECT_EQ(o.neighbours.calls, calls);
}

TEST(TComPredictionObmc, MotionAndAffineFlagAreRestored)
{
  ObmcScene o(8, 8, 4);
  o.cu->fillPartRectByte(1, o.cu->getAffineFlag(), 0, 8, 8);
  o.neighbours.byDirection = { { 0, uniMotion(MotionVector(3, 5)) }, { 2, uniMotion(MotionVector(-7, 1)) } };
  o.apply();
  for (uint32_t part = 0; part < 4; part++)
  {
    EXPECT_EQ(o.cu->getCUMvField(REF_PIC_LIST_0)->getMv(part), MotionVector()) << part;
    EXPECT_EQ(o.cu->getCUMvField(REF_PIC_LIST_0)->getRefIdx(part), o.ref) << part;
    EXPECT_EQ(o.cu->getCUMvField(REF_PIC_LIST_1)->getRefIdx(part), -1) << part;
    EXPECT_EQ(o.cu->getInterDir(part), 1) << part;
    EXPECT_TRUE(o.cu->isAffine(part)) << part;
  }
  EXPECT_NE(o.snapshot(), o.own);
}

TEST(TComPredictionObmc, NothingChangesWhenOffOrWithoutUsableNeighbours)
{
  struct Case
  {
    const char* name;
    bool sps;
    bool cuFlag;
    bool neighbours;
  };
  const Case cases[] = {
    { "SPS switch off", false, true, true },
    { "CU flag off", true, false, true },
    { "no usable neighbour", true, true, false },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    ObmcScene o(16, 16, 4, c.sps);
    o.cu->setOBMCFlagSubParts(c.cuFlag ? 1 : 0);
    if (c.neighbours)
    {
      o.neighbours.byDirection = { { 0, uniMotion(MotionVector(32, 0)) }, { 1, uniMotion(MotionVector(0, 32)) } };
    }
    o.apply();
    EXPECT_EQ(o.snapshot(), o.own);
    EXPECT_EQ(o.neighbours.calls.empty(), !c.sps || !c.cuFlag);  // switched off: no neighbour asked
  }
}

TEST(TComPredictionObmc, BlendAndRemoveWeightsByLine)
{
  ObmcScene o(16, 16, 4);
  PredictionBuffer p(o.s.cur.pic);
  PredictionBuffer n(o.s.cur.pic);
  for (int y = 0; y < 16; y++)
  {
    for (int x = 0; x < 16; x++)
    {
      p->getSampleAddrXY(COMPONENT_Y, x, y)[0] = 100;
      n->getSampleAddrXY(COMPONENT_Y, x, y)[0] = 20;
    }
  }
  // Right neighbour of the sub-block at partition 0: lines are columns from the right.
  TComPrediction::blendObmcNeighbour(COMPONENT_Y, o.cu, 0, p.get(), n.get(), 4, 4, 3, false);
  const int blend[4] = { 98, 95, 90, 80 };  // columns 0..3: lines 3..0
  for (int x = 0; x < 4; x++)
  {
    EXPECT_EQ(p.at(COMPONENT_Y, x, 2), blend[x]) << x;
  }
  EXPECT_EQ(p.at(COMPONENT_Y, 4, 2), 100);
  // Below, motion-estimation form: T + ((T - N + 2^(j+1)) >> (j + 2)), line 0 the bottom
  // row; column 0 holds 98 after the blend.
  TComPrediction::removeObmcNeighbour(o.cu, 0, p.get(), n.get(), 4, 4, 2, false);
  const int removed[4] = { 98 + ((98 - 20 + 16) >> 5), 98 + ((98 - 20 + 8) >> 4), 98 + ((98 - 20 + 4) >> 3),
                           98 + ((98 - 20 + 2) >> 2) };
  for (int y = 0; y < 4; y++)
  {
    EXPECT_EQ(p.at(COMPONENT_Y, 0, y), removed[y]) << y;
  }
  // Zero-sized chroma blocks (4:0:0) are left alone.
  TComPrediction::blendObmcNeighbour(COMPONENT_Cb, o.cu, 0, p.get(), n.get(), 0, 0, 0, false);
}

TEST(TComPredictionObmc, MotionEstimationFormChangesLumaOnly)
{
  ObmcScene o(8, 8, 4);
  const MotionVector above(4 * kSample, 0);
  o.neighbours.byDirection = { { 0, uniMotion(above) } };
  o.apply(true);
  for (int x = 0; x < 8; x++)
  {
    const int t = o.refAt(COMPONENT_Y, x, 0, MotionVector());
    EXPECT_EQ(o.block.at(COMPONENT_Y, x, 0), t + ((t - o.refAt(COMPONENT_Y, x, 0, above) + 2) >> 2)) << x;
  }
  for (int x = 0; x < 4; x++)
  {
    EXPECT_EQ(o.block.at(COMPONENT_Cb, x, 0), o.refAt(COMPONENT_Cb, x, 0, MotionVector())) << x;
  }
}

TEST(TComPredictionObmc, RedundantNeighbourMotionIsPredictedFromOneList)
{
  InterTestScene s(64, 64, 16, CHROMA_420, B_SLICE, 4);
  const int ref0 = s.addReference(REF_PIC_LIST_0, 0, vextest::texturedSample);
  const int ref1 = s.addReference(REF_PIC_LIST_1, 0, vextest::texturedSample);
  const MotionVector mv(21, -6);
  TComDataCU* cu = s.interCtu(5, MvRefPair(mv, ref0), MvRefPair(mv, ref1));
  PredictionBuffer tmp(s.cur.pic);
  s.pred.predictWithNeighbourMotion(cu, tmp.get(), 0, 4, 4, true);
  EXPECT_EQ(s.pred.getNumInterpolatedBlocks(), 3u);
  cu->getCUMvField(REF_PIC_LIST_1)->setMv(0, MotionVector(22, -6));
  s.pred.predictWithNeighbourMotion(cu, tmp.get(), 0, 4, 4, true);
  EXPECT_EQ(s.pred.getNumInterpolatedBlocks(), 3u + 6u);
}
}  // namespace

namespace
{
// The CU of CTU 5 (16 x 16 at (16, 16)) with motion (0, 0) next to the CTU above and the
// CTU on the left as the neighbour cases set them; OBMC with 4 x 4 blocks.
TEST(TComPredictionObmc, NeighboursFromTheCuDataBlendOnlyWhereUsable)
{
  struct Case
  {
    const char* name;
    bool leftSameMotion;
    bool leftInOtherSlice;
    bool blended;
  };
  const Case cases[] = {
    { "inter left, intra above", false, false, true },
    { "left with the same motion", true, false, false },
    { "left in another slice", false, true, false },
  };
  const MotionVector leftMv(3 * kSample, 0);
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    InterTestScene s(64, 64, 16, CHROMA_420, P_SLICE, 1, [](TComSPS& sps, TComPPS&) {
      sps.setUseOBMC(true);
      sps.setOBMCBlkSize(4);
    });
    const int ref = s.addReference(REF_PIC_LIST_0, 0, vextest::texturedSample);
    s.cur.ctu(1)->setPredModeSubParts(MODE_INTRA);
    s.interCtu(4, MvRefPair(c.leftSameMotion ? MotionVector() : leftMv, ref));
    if (c.leftInOtherSlice)
    {
      // CTUs 5 on form a second slice with the same reference lists.
      TComSlice* second = s.cur.pic.addNewSlice();
      second->copyFrom(s.slice());
      second->setSliceCurStartCtuTsAddr(5);
      s.cur.pic.setCurrSliceIdx(1);
      s.cur.ctu(5)->startCtu(&s.cur.pic, 5);
    }
    TComDataCU* cu = s.interCtu(5, MvRefPair(MotionVector(), ref));
    cu->setOBMCFlagSubParts(1);
    PredictionBuffer block(s.cur.pic);
    PredictionBuffer tmp(s.cur.pic);
    s.pred.predictInterPartition(cu, block.get(), true);
    s.pred.applyOverlappedBlockMC(cu, block.get(), tmp.get(), true, false);

    TComPicYuv* refPic = s.reference(REF_PIC_LIST_0, ref);
    auto refAt = [&](int x, int y, int dx) {
      return refPic->getPlaneOrigin(COMPONENT_Y)[(16 + y) * refPic->getStride(COMPONENT_Y) + 16 + x + dx];
    };
    for (int y = 0; y < 16; y++)
    {
      for (int x = 0; x < 16; x++)
      {
        const int own = refAt(x, y, 0);
        const int expected = c.blended && x < 4 ? blended(own, refAt(x, y, 3), x) : own;
        ASSERT_EQ(block.at(COMPONENT_Y, x, y), expected) << "(" << x << ", " << y << ")";
      }
    }
  }
}
}  // namespace

namespace
{
// The centre of a vertical triple split lies off the grid of its own size: the 16 x 32 CU
// at (40, 32) of CTU 1 (picture (104, 32)), whose partitions' z-order indices in the CTU
// are not those of a CU at the CTU origin. Its left neighbour (the split's left quarter)
// and the CU above it carry other motion. The decoder reconstructs the CU through a view
// of the CTU record, the encoder through a trial CU of its own: both must blend the same
// samples at the same places, with sub-blocks predicted from their own picture positions,
// into a buffer of exactly the CU's size.
TEST(TComPredictionObmc, OffGridCuOfATripleSplitBlendsAtItsOwnPositions)
{
  const uint32_t cuX = 104;
  const uint32_t cuY = 32;
  const uint32_t width = 16;
  const uint32_t height = 32;
  const MotionVector above(4 * kSample, 0);
  const MotionVector left(0, 2 * kSample);
  for (bool decoderView : { true, false })
  {
    SCOPED_TRACE(decoderView ? "decoder view of the CTU record" : "encoder trial CU");
    InterTestScene s(128, 64, 64, CHROMA_420, P_SLICE, 1, [](TComSPS& sps, TComPPS&) {
      sps.setUseOBMC(true);
      sps.setOBMCBlkSize(4);
    });
    const int ref = s.addReference(REF_PIC_LIST_0, 0, vextest::texturedSample);
    TComDataCU* ctu = s.interCtu(1, MvRefPair(left, ref));
    const CuPartitionLayout ctuLayout = ctu->getPartitionLayout();
    auto ctuPart = [](uint32_t x, uint32_t y) { return g_auiRasterToZscan[(y / 4) * 16 + x / 4]; };
    const uint32_t centre = ctuPart(cuX - 64, cuY);
    ctu->getCUMvField(REF_PIC_LIST_0)->fillMvRefPair(MvRefPair(above, ref), ctuLayout, ctuPart(cuX - 64, 0), width, 32);
    ctu->getCUMvField(REF_PIC_LIST_0)->fillMvRefPair(MvRefPair(MotionVector(), ref), ctuLayout, centre, width, height);
    ctu->setSizeSubParts(width, height, centre);

    TComDataCU view;
    vextest::TrialCU leaf(s.cur.pic);
    vextest::TrialCU part(s.cur.pic);
    TComDataCU* cu = nullptr;
    if (decoderView)
    {
      view.initSubCUView(ctu, centre);
      cu = &view;
    }
    else
    {
      leaf->initQuadSubCU(ctu, 3, 1, 30);
      leaf->storeBTSplitMode(SPLIT_CODE_VER_TT, 32, 32, 0);
      part->initBinarySubCU(leaf.get(), 1, 1, width, height, TT_SUBCU_VER_CENTRE, 30);
      InterTestScene::setMotion(part.get(), MvRefPair(MotionVector(), ref), MvRefPair());
      cu = part.get();
    }
    ASSERT_EQ(cu->getCUPelX(), cuX);
    ASSERT_EQ(cu->getCUPelY(), cuY);
    cu->setOBMCFlagSubParts(1);

    TComYuv block;
    TComYuv tmp;
    block.create(width, height, CHROMA_420);
    tmp.create(width, height, CHROMA_420);
    s.pred.predictInterPartition(cu, &block, true);
    s.pred.applyOverlappedBlockMC(cu, &block, &tmp, true, false);

    TComPicYuv* refPic = s.reference(REF_PIC_LIST_0, ref);
    for (ComponentID c : { COMPONENT_Y, COMPONENT_Cb, COMPONENT_Cr })
    {
      SCOPED_TRACE(c);
      const int shift = c == COMPONENT_Y ? 0 : 1;
      const int sub = 4 >> shift;    // sub-block side in the component
      const int lines = 4 >> shift;  // blended lines of a CU of 512 samples
      auto refAt = [&](int x, int y, const MotionVector& mv) {
        const int px = int(cuX >> shift) + x + (mv.getHor() >> (4 + shift));
        const int py = int(cuY >> shift) + y + (mv.getVer() >> (4 + shift));
        return int(refPic->getPlaneOrigin(c)[py * refPic->getStride(c) + px]);
      };
      for (int y = 0; y < int(height) >> shift; y++)
      {
        for (int x = 0; x < int(width) >> shift; x++)
        {
          int expected = refAt(x, y, MotionVector());
          if (y < lines && y < sub)
          {
            expected = blended(expected, refAt(x, y, above), y);
          }
          if (x < lines && x < sub)
          {
            expected = blended(expected, refAt(x, y, left), x);
          }
          ASSERT_EQ(block.getSampleAddrXY(c, x, y)[0], expected) << "(" << x << ", " << y << ")";
        }
      }
    }
    block.destroy();
    tmp.destroy();
  }
}
}  // namespace

TEST(TComPredictionObmc, NeighbourCacheReusesOnlyPredictionsOfTheSameCuAndMotion)
{
  // A 16 x 8 CU walked again and again with the cache on: the neighbour predictions of
  // a motion seen before come from the cache (the above row and the left column are one
  // run each), those of a new motion are made anew, and after a clear nothing is reused.
  // Every walk gives what a walk without the cache gives.
  const PartitionMotion left = uniMotion(MotionVector(0, 2 * kSample));
  struct Walk
  {
    MotionVector above;
    bool clearFirst;
    uint64_t hits;
  };
  const Walk walks[] = {
    { MotionVector(4 * kSample, 0), false, 0 },
    { MotionVector(4 * kSample, 0), false, 2 },
    { MotionVector(-3 * kSample, kSample + 4), false, 1 },
    { MotionVector(-3 * kSample, kSample + 4), true, 0 },
  };
  ObmcScene cached(16, 8, 4);
  cached.s.pred.setObmcNeighbourCache(true);
  uint64_t hits = 0;
  for (const Walk& w : walks)
  {
    SCOPED_TRACE(testing::Message() << "above " << w.above.getHor() << ", " << w.above.getVer());
    ObmcScene plain(16, 8, 4);
    plain.neighbours.byDirection = { { 0, uniMotion(w.above) }, { 1, left } };
    plain.apply();
    EXPECT_EQ(plain.s.pred.getNumObmcCacheHits(), 0u);  // off by default

    if (w.clearFirst)
    {
      cached.s.pred.clearObmcNeighbourCache();
    }
    cached.s.pred.predictInterPartition(cached.cu, cached.block.get(), true);
    cached.neighbours.byDirection = plain.neighbours.byDirection;
    cached.apply();
    EXPECT_EQ(cached.snapshot(), plain.snapshot());
    EXPECT_EQ(cached.s.pred.getNumObmcCacheHits() - hits, w.hits);
    hits = cached.s.pred.getNumObmcCacheHits();
  }
}

TEST(TComPredictionObmc, IcNeighbourPredictionsAreCachedOnlyWithinOneNeighbourhood)
{
  // With illumination compensation a neighbour prediction is fitted to the reconstruction
  // around the CU: the cache keeps it only under a neighbourhood epoch (none by default),
  // and a new epoch, as a change of that reconstruction requires, makes it anew. Every
  // walk gives what a walk without the cache gives.
  const std::map<int, PartitionMotion> motions = { { 0, uniMotion(MotionVector(4 * kSample, 0)) },
                                                   { 1, uniMotion(MotionVector(0, 2 * kSample)) } };
  struct Step
  {
    uint64_t epoch;
    int reconstruction;  // the new base value of the current reconstruction; -1: kept
    uint64_t hits;
  };
  const Step steps[] = {
    { 0, 40, 0 }, { 0, -1, 0 }, { 7, -1, 0 }, { 7, -1, 2 }, { 8, 90, 0 }, { 8, -1, 2 },
  };
  ObmcScene cached(16, 8, 4);
  ObmcScene plain(16, 8, 4);
  cached.s.pred.setObmcNeighbourCache(true);
  std::vector<Pel> previous;
  uint64_t hits = 0;
  for (const Step& step : steps)
  {
    SCOPED_TRACE(testing::Message() << "epoch " << step.epoch << ", reconstruction " << step.reconstruction);
    cached.s.pred.setNeighbourhoodEpoch(step.epoch);
    for (ObmcScene* o : { &cached, &plain })
    {
      if (step.reconstruction >= 0)
      {
        const int base = step.reconstruction;
        vextest::fillPicture(o->s.cur.pic.getPicYuvRec(),
                             [base](ComponentID, int x, int y) { return base + (3 * x + y) % 11; });
      }
      o->cu->setICFlagSubParts(1);
      o->s.pred.predictInterPartition(o->cu, o->block.get(), true);
      o->neighbours.byDirection = motions;
    }
    cached.apply();
    plain.apply();
    EXPECT_EQ(cached.snapshot(), plain.snapshot());
    if (step.reconstruction >= 0 && !previous.empty())
    {
      EXPECT_NE(plain.snapshot(), previous);  // the fit follows the reconstruction
    }
    previous = plain.snapshot();
    EXPECT_EQ(cached.s.pred.getNumObmcCacheHits() - hits, step.hits);
    hits = cached.s.pred.getNumObmcCacheHits();
  }
}
