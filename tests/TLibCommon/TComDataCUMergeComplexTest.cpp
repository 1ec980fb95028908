// Corner-motion (merge-complex) candidates: corner collection, the candidate order by
// available and distinct corners, and the alignment of a combination to one reference.

#include <gtest/gtest.h>

#include "TLibCommon/CuNeighbourhood.h"

namespace
{
using vextest::CuNeighbourhood;
using vextest::mvRef;

// Runs the candidate build in its constructor and keeps the outputs as members. The corners are
// stored in pairs: corner k has its list 0 motion at corners[2 * k] and its list 1 motion at
// corners[2 * k + 1].
struct ComplexList
{
  uint8_t cornerDir[4] = {};
  MvRefPair corners[8];
  int cornerCount[2] = {};
  int distinct[NUM_COMPLEX_MERGE_TYPES][2] = {};
  int candidates[TComDataCU::MAX_COMPLEX_MERGE_CANDS] = {};
  // Starts at -1 so that a build which never writes it cannot pass for an empty list; list() needs
  // it to be non-negative.
  int count = -1;
  explicit ComplexList(const TComDataCU* cu)
  {
    cu->buildComplexMergeCandidates(cornerDir, corners, cornerCount, distinct, candidates, count);
  }
  std::vector<int> list() const { return std::vector<int>(candidates, candidates + count); }
};

// P picture at POC 8, list 0 = {POC 4, POC 0}; the CU is 8 x 8 at (40, 40): A from
// (39, 39), B from (48, 39), C from (39, 48); no temporal corner.
using ComplexMerge = vextest::TwoReferenceScene;

TEST_F(ComplexMerge, IdenticalCornersGiveNoCandidate)
{
  nb.placeInter(36, 36, 4, 4, mvRef(4, 4, 0));
  nb.placeInter(48, 36, 4, 4, mvRef(4, 4, 0));
  nb.placeInter(36, 48, 4, 4, mvRef(4, 4, 0));
  const ComplexList l(nb.squareCu(40, 40, 8));
  EXPECT_EQ(l.cornerCount[0], 3);
  // All three corners are available, but equal motion leaves nothing to combine.
  EXPECT_EQ(l.count, 0);
}

TEST_F(ComplexMerge, MissingBottomRightCornerOrdersTheThreeCornerCandidates)
{
  nb.placeInter(36, 36, 4, 4, mvRef(4, 4, 0));
  nb.placeInter(48, 36, 4, 4, mvRef(8, 4, 0));
  nb.placeInter(36, 48, 4, 4, mvRef(4, 12, 0));
  const ComplexList l(nb.squareCu(40, 40, 8));
  EXPECT_EQ(l.list(), (std::vector<int>{ 7, 6, 1, 5 }));
  EXPECT_EQ(l.cornerDir[0], 1);
  EXPECT_EQ(l.cornerDir[3], 0);
}

TEST_F(ComplexMerge, IntraNeighboursLeaveACornerUnavailable)
{
  nb.placeIntra(36, 36, 4, 8, DC_IDX);   // above-left and left of the top-left unit
  nb.placeIntra(40, 36, 4, 4, DC_IDX);   // above of it
  nb.placeInter(48, 36, 4, 4, mvRef(8, 4, 0));
  nb.placeInter(36, 48, 4, 4, mvRef(4, 12, 0));
  const ComplexList l(nb.squareCu(40, 40, 8));
  EXPECT_EQ(l.cornerCount[0], 2);
  EXPECT_EQ(l.cornerDir[0], 0);
  // Of the 7, 6, 1, 5 listed when A, B and C are all present, only 7 remains without A.
  EXPECT_EQ(l.list(), (std::vector<int>{ 7 }));
}

TEST_F(ComplexMerge, CornersAlignedToTheMostUsedReference)
{
  nb.placeInter(36, 36, 4, 4, mvRef(4, 4, 0));
  nb.placeInter(48, 36, 4, 4, mvRef(16, 8, 1));  // POC 0: scaled by 4 / 8
  nb.placeInter(36, 48, 4, 4, mvRef(4, 12, 0));
  // Not const, because the derivation below rewrites the corners in place.
  ComplexList l(nb.squareCu(40, 40, 8));
  ASSERT_EQ(l.candidates[2], 1);
  uint8_t dir = 0;
  // The 2 is a position in the candidate list, not a candidate number; that entry holds candidate
  // 1, as asserted above.
  nb.squareCu(40, 40, 8)->deriveComplexMergeCandidate(l.candidates, 2, l.cornerDir, dir, l.distinct, l.corners);
  EXPECT_EQ(dir, 1);
  EXPECT_EQ(l.corners[0], mvRef(4, 4, 0));
  // A and C use reference 0 and only B uses reference 1, so B is the one converted: (16, 8) * 4 /
  // 8 = (8, 4).
  EXPECT_EQ(l.corners[2], mvRef(8, 4, 0));
  EXPECT_EQ(l.corners[4], mvRef(4, 12, 0));
}
TEST_F(ComplexMerge, ApplyingOneListClearsTheOther)
{
  TComDataCU* cu = nb.squareCu(40, 40, 8);
  MergeComplexCandidateRecord record;
  for (int k = 0; k < 4; k++)
  {
    record.cornerMotion[2 * k] = mvRef(8, 4, 0);
    record.cornerMotion[2 * k + 1] = mvRef(-4, 4, 0);
  }
  cu->fillPartRectRecord(record, cu->getMergeComplexCandidates(), 0, 8, 8);
  // List 1 gets real motion first, so that the check below can tell clearing from leaving it
  // untouched.
  cu->getCUMvField(REF_PIC_LIST_1)->fillMvRefPair(mvRef(12, 12, 1), cu->getPartitionLayout(), 0, 8, 8);
  // Direction 1 selects list 0 alone, although the stored record has motion for both lists.
  cu->applyComplexMergeCandidate(1, 0);
  for (uint32_t i = 0; i < 4; i++)
  {
    EXPECT_EQ(cu->getCUMvField(REF_PIC_LIST_0)->getRefIdx(i), 0) << i;
    // A cleared entry has a zero vector and reference index -1, in each of the four 4 x 4 units of
    // the CU.
    EXPECT_EQ(cu->getCUMvField(REF_PIC_LIST_1)->getMvRefPair(i), mvRef(0, 0, -1)) << i;
  }
}
}  // namespace
