// The merge-complex candidate choice: the lowest prediction distortion wins, ties go to
// the lower index, a single candidate is returned whatever it costs, and the CU keeps
// the last candidate tried with its merge-complex flag cleared.

#include <gtest/gtest.h>

#include "InterSearchScene.h"

namespace
{
using namespace vextest;

// Combinations of the corner table: 5 = top-left and top-right, 6 = top-left and
// bottom-left.
const int PAIR_TOP = 5;
const int PAIR_LEFT = 6;

struct MergeComplexScene
{
  MergeComplexScene() : s(interSceneOptions(P_SLICE, 16))
  {
    ref = s.addShiftedReference(REF_PIC_LIST_0, 0, -4, -2);  // the CU matches at (-4, -2) samples
  }
  // Corners A, B and C of list 0 with the given MVs (1/16 sample), the candidates in order.
  TEncSearch::MergeComplexCandidateSet set(const MotionVector& a, const MotionVector& b, const MotionVector& c,
                                           std::vector<int> candidates)
  {
    TEncSearch::MergeComplexCandidateSet out;
    const MotionVector corners[3] = { a, b, c };
    for (int k = 0; k < 3; k++)
    {
      out.cornerMotion[2 * k] = MvRefPair(corners[k], ref);
      out.cornerInterDir[k] = 1;
    }
    out.cornerCount[0] = 3;
    for (int comb : candidates)
    {
      out.distinct[comb][0] = 2;
      out.candidates[out.numCandidates++] = comb;
    }
    return out;
  }
  struct Choice
  {
    int interDir = 0;
    MergeComplexCandidateRecord record;
    uint32_t index = 99;
    uint32_t distortion = 0;
  };
  Choice choose(const TEncSearch::MergeComplexCandidateSet& set)
  {
    s.startCu();
    Choice c;
    s.search.evaluateMergeComplexCandidates(s.cu(), &s.org, set, c.interDir, c.record, c.index, c.distortion);
    return c;
  }
  InterSearchScene s;
  int ref = 0;
};

const MotionVector TRUE_MV(-64, -32);
const MotionVector FAR_MV(-32, 48);

TEST(MergeComplexChoice, LowestDistortionWinsAndTheCuKeepsTheLastCandidate)
{
  MergeComplexScene m;
  // Candidate 0 (top pair) is the true translation, candidate 1 mixes in a far corner.
  const MergeComplexScene::Choice c = m.choose(m.set(TRUE_MV, TRUE_MV, FAR_MV, { PAIR_TOP, PAIR_LEFT }));
  EXPECT_EQ(c.index, 0u);
  EXPECT_EQ(c.interDir, 1);
  EXPECT_EQ(c.distortion, 0u);
  EXPECT_EQ(c.record.cornerMotion[0], MvRefPair(TRUE_MV, m.ref));
  EXPECT_EQ(c.record.cornerMotion[2], MvRefPair(TRUE_MV, m.ref));
  TComDataCU* cu = m.s.cu();
  EXPECT_EQ(cu->getMergeComplexFlag(0), 0);
  EXPECT_EQ(cu->getMergeComplexIndex(0), 1);  // the last one tried
  EXPECT_EQ(cu->getMergeComplexCandidate(0).cornerMotion[2], MvRefPair(FAR_MV, m.ref));

  const MergeComplexScene::Choice swapped = m.choose(m.set(TRUE_MV, TRUE_MV, FAR_MV, { PAIR_LEFT, PAIR_TOP }));
  EXPECT_EQ(swapped.index, 1u);
  EXPECT_EQ(swapped.distortion, 0u);
}

TEST(MergeComplexChoice, EqualDistortionsGiveIndexZeroAndOneCandidateIsReturned)
{
  MergeComplexScene m;
  // Every corner alike: both candidates are the same translation.
  const MergeComplexScene::Choice tie = m.choose(m.set(FAR_MV, FAR_MV, FAR_MV, { PAIR_TOP, PAIR_LEFT }));
  EXPECT_EQ(tie.index, 0u);
  EXPECT_GT(tie.distortion, 0u);

  const MergeComplexScene::Choice single = m.choose(m.set(FAR_MV, TRUE_MV, FAR_MV, { PAIR_LEFT }));
  EXPECT_EQ(single.index, 0u);
  EXPECT_EQ(single.interDir, 1);
  EXPECT_GT(single.distortion, 0u);
  EXPECT_LT(single.distortion, UINT32_MAX);

  const MergeComplexScene::Choice none = m.choose(TEncSearch::MergeComplexCandidateSet());
  EXPECT_EQ(none.distortion, UINT32_MAX);
  EXPECT_EQ(none.index, 99u);
}
}  // namespace
