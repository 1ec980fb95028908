// The merge candidate list: spatial candidates with their pruning and merge regions,
// the temporal candidate and its collocated positions, combined bi-predictive and zero
// candidates, and the ATMVP and spatial-temporal sub-PU candidates.

#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/CuNeighbourhood.h"

namespace
{
using vextest::CuNeighbourhood;
using vextest::mvRef;
using vextest::noMotion;

// The caller-owned arrays of a merge list for CUs of up to 128 x 128.
struct MergeList
{
  MvRefPair motion[2 * MRG_MAX_NUM_CANDS];
  uint8_t interDir[MRG_MAX_NUM_CANDS] = {};
  bool ic[MRG_MAX_NUM_CANDS] = {};
  uint8_t type[MRG_MAX_NUM_CANDS] = {};
  std::vector<MvRefPair> subPuMotionStore[TComDataCU::NUM_SUB_PU_MOTION_SETS];
  std::vector<uint8_t> subPuDirStore[TComDataCU::NUM_SUB_PU_MOTION_SETS];
  MvRefPair* subPuMotion[TComDataCU::NUM_SUB_PU_MOTION_SETS];
  uint8_t* subPuDir[TComDataCU::NUM_SUB_PU_MOTION_SETS];
  int count = -1;

  explicit MergeList(const TComDataCU* cu, int lastNeeded = MRG_MAX_NUM_CANDS - 1)
  {
    std::fill_n(motion, 2 * MRG_MAX_NUM_CANDS, mvRef(99, 99, 5));
    for (int s = 0; s < TComDataCU::NUM_SUB_PU_MOTION_SETS; s++)
    {
      subPuMotionStore[s].assign(2 * MAX_NUM_PARTS_IN_CTU, mvRef(99, 99, 5));
      subPuDirStore[s].assign(MAX_NUM_PARTS_IN_CTU, 9);
      subPuMotion[s] = subPuMotionStore[s].data();
      subPuDir[s] = subPuDirStore[s].data();
    }
    cu->buildMergeCandidates(0, 0, motion, interDir, count, ic, type, subPuMotion, subPuDir, lastNeeded);
  }
  MvRefPair l0(int i) const { return motion[2 * i]; }
  MvRefPair l1(int i) const { return motion[2 * i + 1]; }
};

// A list cut after each index holds exactly the first candidates of the whole list, with
// the sub-PU motion of the sub-PU candidates among them.
void expectCutListsArePrefixes(const TComDataCU* cu)
{
  const MergeList whole(cu);
  ASSERT_EQ(whole.count, 7);
  for (int last = 0; last < 7; last++)
  {
    SCOPED_TRACE(last);
    const MergeList cut(cu, last);
    ASSERT_EQ(cut.count, last + 1);
    for (int i = 0; i <= last; i++)
    {
      EXPECT_EQ(cut.l0(i), whole.l0(i)) << i;
      EXPECT_EQ(cut.l1(i), whole.l1(i)) << i;
      EXPECT_EQ(cut.interDir[i], whole.interDir[i]) << i;
      EXPECT_EQ(cut.ic[i], whole.ic[i]) << i;
      ASSERT_EQ(cut.type[i], whole.type[i]) << i;
      if (whole.type[i] != MRG_TYPE_REGULAR)
      {
        for (int k = 0; k < 4; k++)
        {
          EXPECT_EQ(cut.subPuMotion[whole.type[i]][2 * k], whole.subPuMotion[whole.type[i]][2 * k]) << k;
          EXPECT_EQ(cut.subPuDir[whole.type[i]][k], whole.subPuDir[whole.type[i]][k]) << k;
        }
      }
    }
  }
}

// The CU under test is 8 x 8 at (40, 40), its neighbours all in CTU 3.
class MergeListP : public vextest::TwoReferenceScene
{
protected:
  using TwoReferenceScene::TwoReferenceScene;
  void placeNeighbours(bool aboveIc)
  {
    nb.placeInter(36, 44, 4, 4, mvRef(4, 4, 0));                           // A1
    nb.placeInter(44, 36, 4, 4, mvRef(4, 4, 0), noMotion(), aboveIc);      // B1: A1's motion
    nb.placeInter(48, 36, 4, 4, mvRef(8, 0, 1));                           // B0
    nb.placeInter(36, 48, 4, 4, mvRef(4, 4, 0));                           // A0: A1's motion
    nb.placeInter(36, 36, 4, 4, mvRef(-4, 0, 0));                          // B2
  }
};

TEST_F(MergeListP, SpatialPruningThenZeroCandidatesCountingUpTheReferences)
{
  placeNeighbours(false);
  const MergeList list(nb.squareCu(40, 40, 8));
  ASSERT_EQ(list.count, 7);
  const MvRefPair expected[7] = { mvRef(4, 4, 0), mvRef(8, 0, 1), mvRef(-4, 0, 0), mvRef(0, 0, 0),
                                  mvRef(0, 0, 1), mvRef(0, 0, 0), mvRef(0, 0, 0) };
  for (int i = 0; i < 7; i++)
  {
    SCOPED_TRACE(i);
    EXPECT_EQ(list.l0(i), expected[i]);
    EXPECT_EQ(list.l1(i), noMotion());
    EXPECT_EQ(list.interDir[i], 1);
    EXPECT_EQ(list.type[i], MRG_TYPE_REGULAR);
    EXPECT_FALSE(list.ic[i]);
  }
  // The sub-PU sets are cleared over the CU's 4 partitions.
  for (int s = 0; s < TComDataCU::NUM_SUB_PU_MOTION_SETS; s++)
  {
    EXPECT_EQ(list.subPuDir[s][3], 0);
    EXPECT_EQ(list.subPuMotion[s][7], noMotion());
    EXPECT_EQ(list.subPuDir[s][4], 9);
  }
}

TEST_F(MergeListP, AnotherIcFlagKeepsEqualMotionAndTheMaximumStopsTheList)
{
  placeNeighbours(true);
  const MergeList list(nb.squareCu(40, 40, 8));
  ASSERT_EQ(list.count, 7);
  EXPECT_EQ(list.l0(1), mvRef(4, 4, 0));
  EXPECT_TRUE(list.ic[1]);
  EXPECT_EQ(list.l0(2), mvRef(8, 0, 1));   // A0 still equals A1
  EXPECT_EQ(list.l0(3), mvRef(-4, 0, 0));  // B2 while fewer than 4
  EXPECT_EQ(list.l0(4), mvRef(0, 0, 0));

  nb.slice()->setMaxNumMergeCand(1);
  const MergeList one(nb.squareCu(40, 40, 8));
  EXPECT_EQ(one.count, 1);
  EXPECT_EQ(one.l0(0), mvRef(4, 4, 0));
  EXPECT_EQ(one.l0(1), mvRef(99, 99, 5));  // beyond the maximum nothing is written
}

class MergeListParallelRegion : public MergeListP
{
protected:
  MergeListParallelRegion()
    : MergeListP([](TComSPS&, TComPPS& pps) { pps.setLog2ParallelMergeLevelMinus2(3); })  // 32 x 32 regions
  {
  }
};

TEST_F(MergeListParallelRegion, NeighboursInTheSameRegionGiveNoCandidate)
{
  placeNeighbours(false);
  const MergeList list(nb.squareCu(40, 40, 8));
  ASSERT_EQ(list.count, 7);
  const int refs[7] = { 0, 1, 0, 0, 0, 0, 0 };
  for (int i = 0; i < 7; i++)
  {
    EXPECT_EQ(list.l0(i), mvRef(0, 0, refs[i])) << i;
  }
  // A CU at the region's edge sees its left neighbours again.
  const MergeList edge(nb.squareCu(32, 40, 8));
  EXPECT_EQ(edge.l0(0), mvRef(0, 0, 0));
  nb.placeInter(28, 44, 4, 4, mvRef(-12, 0, 1));
  const MergeList withLeft(nb.squareCu(32, 40, 8));
  EXPECT_EQ(withLeft.l0(0), mvRef(-12, 0, 1));
}

TEST(MergeListB, CombinedBiPredictiveCandidatesSkipSamePictureSameMotion)
{
  // POC 8 with list 0 = {4} and list 1 = {12, 4}.
  CuNeighbourhood r4(64, 64, 32, P_SLICE, 4), r12(64, 64, 32, P_SLICE, 12);
  CuNeighbourhood nb(64, 64, 32, B_SLICE, 8);
  nb.addReference(REF_PIC_LIST_0, 0, r4);
  nb.addReference(REF_PIC_LIST_1, 0, r12);
  nb.addReference(REF_PIC_LIST_1, 1, r4);
  nb.slice()->setEnableTMVPFlag(false);
  nb.markCoded(32, 32, 32, 32);
  nb.placeInter(36, 44, 4, 4, mvRef(4, 0, 0), mvRef(-4, 0, 0), true);  // A1, bi-predicted
  nb.placeInter(44, 36, 4, 4, mvRef(8, 8, 0));                         // B1, list 0
  nb.placeInter(48, 36, 4, 4, noMotion(), mvRef(4, 0, 1));             // B0, list 1 at POC 4

  const MergeList list(nb.squareCu(40, 40, 8));
  ASSERT_EQ(list.count, 7);
  struct Expected
  {
    MvRefPair l0, l1;
    uint8_t dir;
    bool ic;
  };
  const Expected expected[7] = {
    { mvRef(4, 0, 0), mvRef(-4, 0, 0), 3, true },  // A1
    { mvRef(8, 8, 0), noMotion(), 1, false },      // B1
    { noMotion(), mvRef(4, 0, 1), 2, false },      // B0
    { mvRef(8, 8, 0), mvRef(-4, 0, 0), 3, true },  // B1 list 0 + A1 list 1
    // A1 list 0 + B0 list 1 is dropped: both point to POC 4 with the same vector.
    { mvRef(8, 8, 0), mvRef(4, 0, 1), 3, false },  // B1 list 0 + B0 list 1
    { mvRef(0, 0, 0), mvRef(0, 0, 0), 3, false },  // zero candidates: one reference in both lists
    { mvRef(0, 0, 0), mvRef(0, 0, 0), 3, false },
  };
  for (int i = 0; i < 7; i++)
  {
    SCOPED_TRACE(i);
    EXPECT_EQ(list.l0(i), expected[i].l0);
    EXPECT_EQ(list.l1(i), expected[i].l1);
    EXPECT_EQ(list.interDir[i], expected[i].dir);
    EXPECT_EQ(list.ic[i], expected[i].ic);
  }
  expectCutListsArePrefixes(nb.squareCu(40, 40, 8));
}

// ---- temporal candidate ----

using TemporalMerge = vextest::CollocatedScene;

TEST_F(TemporalMerge, BottomRightPositionInThisOrTheNextCtusElseTheCentre)
{
  struct Case
  {
    int x, y;
    bool bottomRightInside;
  };
  // Bottom-right (x + 8, y + 8) in the same CTU, the CTU below, the CTU to the right, the
  // CTU below-right, and outside the picture.
  for (const Case& c : { Case{ 40, 40, true }, Case{ 40, 24, true }, Case{ 24, 8, true }, Case{ 24, 24, true },
                         Case{ 56, 56, false } })
  {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    col.startAll();
    col.placeInter(c.x + 4, c.y + 4, 4, 4, mvRef(-8, 0, 0));  // centre
    if (c.bottomRightInside)
    {
      col.placeInter(c.x + 8, c.y + 8, 4, 4, mvRef(16, 8, 0));
    }
    const MergeList list(nb.squareCu(c.x, c.y, 8));
    EXPECT_EQ(list.l0(0), c.bottomRightInside ? mvRef(32, 16, 0) : mvRef(-16, 0, 0));
    EXPECT_EQ(list.interDir[0], 1);
    if (c.bottomRightInside)
    {
      // An intra block there falls back to the centre.
      col.placeIntra(c.x + 8, c.y + 8, 4, 4, DC_IDX);
      const MergeList centre(nb.squareCu(c.x, c.y, 8));
      EXPECT_EQ(centre.l0(0), mvRef(-16, 0, 0));
    }
  }
}

TEST_F(TemporalMerge, LongTermReferencesAreNotScaledAndNotMixed)
{
  col.placeInter(48, 48, 4, 4, mvRef(16, 8, 0));
  TComDataCU* cu = nb.squareCu(40, 40, 8);
  MotionVector mv;
  ASSERT_TRUE(cu->getColocatedMv(REF_PIC_LIST_0, 3, nb.partAt(48, 48), mv, 0));
  EXPECT_EQ(mv, MotionVector(32, 16));
  nb.slice()->setIsUsedAsLongTerm(REF_PIC_LIST_0, 0, true);
  EXPECT_FALSE(cu->getColocatedMv(REF_PIC_LIST_0, 3, nb.partAt(48, 48), mv, 0));
  col.slice()->setIsUsedAsLongTerm(REF_PIC_LIST_0, 0, true);
  ASSERT_TRUE(cu->getColocatedMv(REF_PIC_LIST_0, 3, nb.partAt(48, 48), mv, 0));
  EXPECT_EQ(mv, MotionVector(16, 8));
  // A collocated block that is not inter provides nothing.
  EXPECT_FALSE(cu->getColocatedMv(REF_PIC_LIST_0, 3, nb.partAt(44, 44), mv, 0));
}

// ---- sub-PU candidates ----

// ATMVP on with 4 x 4 sub-PUs; the current P picture at POC 8 has list 0 = {the
// collocated picture at POC 4}, whose list 0 is {POC 0}: equal distances, no scaling.
class SubPuMerge : public ::testing::Test
{
protected:
  explicit SubPuMerge(uint32_t log2ParallelMergeLevelMinus2 = 0, int frucMode = 0)
    : r0(64, 64, 32, P_SLICE, 0)
    , col(64, 64, 32, P_SLICE, 4)
    , nb(64, 64, 32, P_SLICE, 8, CHROMA_420, [=](TComSPS& sps, TComPPS& pps) {
      sps.setUseATMVP(true);
      sps.setUseFRUCMgrMode(frucMode);
      pps.setLog2ParallelMergeLevelMinus2(log2ParallelMergeLevelMinus2);
    })
  {
    col.addReference(REF_PIC_LIST_0, 0, r0);
    nb.addReference(REF_PIC_LIST_0, 0, col);
    nb.slice()->setEnableTMVPFlag(true);
    nb.slice()->setCheckLDC(true);
    nb.markCoded(32, 32, 32, 32);
  }
  // Collocated 4 x 4 blocks over (40..51, 40..47) whose vector is their position.
  void placeColocatedGrid()
  {
    for (int y = 40; y < 48; y += 4)
    {
      for (int x = 40; x < 52; x += 4)
      {
        col.placeInter(x, y, 4, 4, mvRef(x, y, 0));
      }
    }
  }
  void expectSubPus(const MergeList& list, int type, const std::vector<MvRefPair>& expected)
  {
    for (size_t k = 0; k < expected.size(); k++)
    {
      SCOPED_TRACE(k);
      EXPECT_EQ(list.subPuMotion[type][2 * k], expected[k]);
      EXPECT_EQ(list.subPuMotion[type][2 * k + 1], noMotion());
      EXPECT_EQ(list.subPuDir[type][k], 1);
    }
  }

  CuNeighbourhood r0, col, nb;
};

TEST_F(SubPuMerge, AtmvpStartsFromTheCollocatedPictureOrCandidateZero)
{
  placeColocatedGrid();
  const MergeList list(nb.squareCu(40, 40, 8));
  ASSERT_EQ(list.count, 7);
  EXPECT_EQ(list.type[0], MRG_TYPE_SUBPU_ATMVP);
  EXPECT_EQ(list.l0(0), mvRef(44, 44, 0));  // the block right and below of the centre
  EXPECT_EQ(list.interDir[0], 1);
  expectSubPus(list, MRG_TYPE_SUBPU_ATMVP, { mvRef(40, 40, 0), mvRef(44, 40, 0), mvRef(40, 44, 0), mvRef(44, 44, 0) });
  EXPECT_EQ(list.type[1], MRG_TYPE_SUBPU_ST);
  // The temporal candidate equals ATMVP's motion and is dropped.
  for (int i = 2; i < 7; i++)
  {
    EXPECT_EQ(list.l0(i), mvRef(0, 0, 0)) << i;
  }

  // With A1 moving 4 samples right the sub-PUs follow.
  nb.placeInter(36, 44, 4, 4, mvRef(64, 0, 0));
  const MergeList moved(nb.squareCu(40, 40, 8));
  EXPECT_EQ(moved.type[0], MRG_TYPE_REGULAR);
  EXPECT_EQ(moved.type[1], MRG_TYPE_SUBPU_ATMVP);
  EXPECT_EQ(moved.l0(1), mvRef(48, 44, 0));
  expectSubPus(moved, MRG_TYPE_SUBPU_ATMVP, { mvRef(44, 40, 0), mvRef(48, 40, 0), mvRef(44, 44, 0), mvRef(48, 44, 0) });
  expectCutListsArePrefixes(nb.squareCu(40, 40, 8));
}

TEST_F(SubPuMerge, AtmvpPositionsAreClippedToThePicture)
{
  col.placeInter(60, 40, 4, 4, mvRef(1, 0, 0));
  col.placeInter(60, 44, 4, 4, mvRef(2, 0, 0));
  nb.placeInter(52, 44, 4, 4, mvRef(1600, 0, 0));  // A1 of the CU at (56, 40): 100 samples right
  const MergeList list(nb.squareCu(56, 40, 8));
  ASSERT_EQ(list.type[1], MRG_TYPE_SUBPU_ATMVP);
  expectSubPus(list, MRG_TYPE_SUBPU_ATMVP, { mvRef(1, 0, 0), mvRef(1, 0, 0), mvRef(2, 0, 0), mvRef(2, 0, 0) });
}

TEST_F(SubPuMerge, SpatialTemporalCandidateEqualToARegularCandidateIsDropped)
{
  const MvRefPair m = mvRef(16, 16, 0);
  nb.placeInter(36, 40, 4, 8, m);  // the CU's left column
  nb.placeInter(40, 36, 8, 4, m);  // its top row
  const MergeList list(nb.squareCu(40, 40, 8));
  EXPECT_EQ(list.l0(0), m);  // A1; B1 is pruned, no ATMVP (nothing collocated)
  for (int i = 0; i < 7; i++)
  {
    EXPECT_EQ(list.type[i], MRG_TYPE_REGULAR) << i;
  }
  EXPECT_EQ(list.l0(1), mvRef(0, 0, 0));
  // The sub-PU set 2 still holds the derived motion.
  expectSubPus(list, MRG_TYPE_SUBPU_ST, { m, m, m, m });
}

class SubPuMergeWideRegion : public SubPuMerge
{
protected:
  SubPuMergeWideRegion() : SubPuMerge(3) {}
};

TEST_F(SubPuMergeWideRegion, SpatialTemporalCandidateEqualToAtmvpIsKept)
{
  const MvRefPair m = mvRef(16, 16, 0);
  nb.placeInter(36, 40, 4, 8, m);
  nb.placeInter(40, 36, 8, 4, m);
  col.placeInter(32, 32, 32, 32, m);
  const MergeList list(nb.squareCu(40, 40, 8));
  ASSERT_EQ(list.count, 7);
  EXPECT_EQ(list.type[0], MRG_TYPE_SUBPU_ATMVP);
  EXPECT_EQ(list.type[1], MRG_TYPE_SUBPU_ST);
  EXPECT_EQ(list.l0(1), m);  // its last sub-PU: (3 * 16) * 43 / 128 = 16
  expectSubPus(list, MRG_TYPE_SUBPU_ST, { m, m, m, m });
  EXPECT_EQ(list.l0(2), mvRef(0, 0, 0));  // the temporal candidate equals ATMVP
}

class SubPuMergeFruc : public SubPuMerge
{
protected:
  SubPuMergeFruc() : SubPuMerge(0, 1) {}
};

TEST_F(SubPuMergeFruc, AtmvpSubPuWithoutUsableListTakesTheCentreMotion)
{
  // With FRUC on, only the block's list of the same number is followed: a list-1 block
  // gives nothing for list 0.
  col.placeInter(44, 44, 4, 4, mvRef(8, 0, 0));
  col.placeInter(40, 40, 4, 4, noMotion(), mvRef(-8, 0, 0));
  col.placeInter(44, 40, 4, 4, mvRef(4, 0, 0));
  col.placeInter(40, 44, 4, 4, mvRef(12, 0, 0));
  const MergeList list(nb.squareCu(40, 40, 8));
  ASSERT_EQ(list.type[0], MRG_TYPE_SUBPU_ATMVP);
  expectSubPus(list, MRG_TYPE_SUBPU_ATMVP, { mvRef(8, 0, 0), mvRef(4, 0, 0), mvRef(12, 0, 0), mvRef(8, 0, 0) });
}

TEST(SubPuLayout, SubPusOfSmallAndNarrowCus)
{
  CuNeighbourhood nb(64, 64, 32, P_SLICE, 8, CHROMA_420, [](TComSPS& sps, TComPPS&) { sps.setSubPUTLog2Size(3); });
  struct Case
  {
    bool horizontal;
    uint32_t part;
    uint32_t numPerRow, numSubPu, width, height, secondPartIdx;
  };
  // Halves of a 16 x 16 block: 16 x 8 is two 8 x 8 sub-PUs side by side; 8 x 16 two stacked.
  for (const Case& c : { Case{ true, 0, 2, 2, 8, 8, 4 }, Case{ false, 1, 1, 2, 8, 8, 8 } })
  {
    TComDataCU* cu = nb.binaryCu(16, 16, 16, c.horizontal, c.part);
    uint32_t numPerRow = 0, numSubPu = 0, width = 0, height = 0;
    cu->getSubPuLayout(numPerRow, numSubPu, width, height);
    EXPECT_EQ(numPerRow, c.numPerRow);
    EXPECT_EQ(numSubPu, c.numSubPu);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    EXPECT_EQ(cu->getSubPuPartIdx(1), c.secondPartIdx);
  }
  // A CU smaller than the sub-PU size is one sub-PU of its own extent.
  TComDataCU* small = nb.squareCu(0, 0, 4);
  uint32_t numPerRow = 0, numSubPu = 0, width = 0, height = 0;
  small->getSubPuLayout(numPerRow, numSubPu, width, height);
  EXPECT_EQ(numSubPu, 1u);
  EXPECT_EQ(width, 4u);
  EXPECT_EQ(height, 4u);
}
}  // namespace
