/*
 * Checks the defaults of a fresh slice and the decisions it takes from its own fields and
 * pictures: the statistics slot for its QP, illumination compensation, and the CTU halvings at the
 * picture boundary. The statistics lookup reads slice type, QP, POC and NAL type and leaves its
 * result in two indices of the slice. The store remembers the last random-access POC between
 * lookups, so the order of pictures in those tests matters.
 */
#include <gtest/gtest.h>

#include <memory>

#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComStats.h"
#include "TLibCommon/TestPictureSet.h"

namespace
{
using vextest::makeRPS;
using vextest::TestPictureSet;

TEST(TComSliceDefaults, FreshSlice)
{
  TComSlice slice;
  EXPECT_EQ(slice.getPPSId(), -1);
  EXPECT_TRUE(slice.getPicOutputFlag());
  EXPECT_EQ(slice.getNalUnitType(), NAL_UNIT_CODED_SLICE_IDR_W_RADL);
  EXPECT_EQ(slice.getAssociatedIRAPType(), NAL_UNIT_INVALID);
  EXPECT_TRUE(slice.isIntra());
  EXPECT_EQ(slice.getMaxNumMergeCand(), 7u);
  EXPECT_TRUE(slice.getEnableTMVPFlag());
  EXPECT_EQ(slice.getEncCABACTableIdx(), I_SLICE);
  EXPECT_EQ(slice.getStatsEntryIdx(), -1);
  EXPECT_EQ(slice.getRefIdxOfL0FromRefIdxOfL1(15), -1);
  // Before any lists are compared, an index counts as equal only to itself.
  EXPECT_TRUE(slice.getEqualRef(REF_PIC_LIST_1, 3, 3));
  EXPECT_FALSE(slice.getEqualRef(REF_PIC_LIST_1, 3, 4));
  EXPECT_EQ(slice.getRPS(), nullptr);
}

// Ties a B slice to a store of its own. The slice keeps a pointer to the store and is declared
// after it, so it is destroyed first.
struct StatsFixture
{
  std::unique_ptr<TComStats> stats{ new TComStats };
  TComSlice slice;
  StatsFixture()
  {
    slice.setStats(stats.get());
    slice.setSliceType(B_SLICE);
    slice.setNalUnitType(NAL_UNIT_CODED_SLICE_TRAIL_R);
  }
  // Marks a slot as taken by a QP without touching its state or probabilities.
  void bind(int type, int idx, int qp)
  {
    TComStatsSlot& slot = stats->getSlot(type, idx);
    slot.inUse = 1;
    slot.qp = qp;
  }
};

TEST(TComSliceStats, LookupFindsTheSlotOfTheQp)
{
  StatsFixture f;
  f.slice.setPOC(0);  // not above the last random-access POC: no reset yet
  f.slice.setSliceQp(30);
  f.slice.lookupStatsEntry();
  EXPECT_EQ(f.slice.getStatsEntryIdx(), -1);
  EXPECT_EQ(f.slice.getFirstFreeStatsEntryIdx(), 0);

  // Slot 1 stays free between the two B slots, and the P slot with the same QP 30 must not be
  // found for a B slice.
  f.bind(B_SLICE, 0, 27);
  f.bind(B_SLICE, 2, 30);
  f.bind(P_SLICE, 1, 30);
  f.slice.lookupStatsEntry();
  EXPECT_EQ(f.slice.getStatsEntryIdx(), 2);
  // On a hit this index equals the slot found, although slot 1 is free. It names a free slot only
  // when the entry index is -1, as for QP 31 below.
  EXPECT_EQ(f.slice.getFirstFreeStatsEntryIdx(), 2);
  f.slice.setSliceQp(31);
  f.slice.lookupStatsEntry();
  EXPECT_EQ(f.slice.getStatsEntryIdx(), -1);
  EXPECT_EQ(f.slice.getFirstFreeStatsEntryIdx(), 1);

  // Once all 52 slots hold QPs, a new QP finds neither a slot nor a free one.
  for (int i = 0; i < NUM_STATS_QP_SLOTS; i++)
  {
    f.bind(B_SLICE, i, i);
  }
  f.slice.setSliceQp(60);
  f.slice.lookupStatsEntry();
  EXPECT_EQ(f.slice.getStatsEntryIdx(), -1);
  EXPECT_EQ(f.slice.getFirstFreeStatsEntryIdx(), -1);

  f.slice.setSliceQp(9);
  f.stats->getSlot(B_SLICE, 9).state = 5;
  // No lookup ran after the QP changed to 9 and the stored index is still -1, so the slot has to
  // be found from the QP here.
  f.slice.invalidateStatsEntry();
  EXPECT_EQ(f.stats->getSlot(B_SLICE, 9).state, -1);
}

TEST(TComSliceStats, StatesBeforeARandomAccessPointAreNotLoaded)
{
  StatsFixture f;
  auto setStates = [&](int value) {
    for (int type = 0; type < NUMBER_OF_SLICE_TYPES; type++)
    {
      for (int i = 0; i < NUM_STATS_QP_SLOTS; i++)
      {
        f.stats->getSlot(type, i).state = value;
      }
    }
  };
  setStates(5);
  f.slice.setPOC(1);
  f.slice.lookupStatsEntry();
  EXPECT_EQ(f.stats->getSlot(B_SLICE, 0).state, 0);
  EXPECT_EQ(f.stats->getSlot(P_SLICE, 51).state, 0);
  EXPECT_EQ(f.stats->getSlot(I_SLICE, 0).state, 5);

  // Only once per random-access period.
  setStates(5);
  f.slice.setPOC(2);
  f.slice.lookupStatsEntry();
  EXPECT_EQ(f.stats->getSlot(B_SLICE, 0).state, 5);

  // A CRA at 16 starts a new period; the next picture after it resets again.
  f.slice.setNalUnitType(NAL_UNIT_CODED_SLICE_CRA);
  f.slice.setPOC(16);
  f.slice.lookupStatsEntry();
  EXPECT_EQ(f.stats->getLastIrapPoc(), 16);
  EXPECT_EQ(f.stats->getSlot(B_SLICE, 0).state, 5);
  f.slice.setNalUnitType(NAL_UNIT_CODED_SLICE_RASL_R);
  f.slice.setPOC(12);
  // 12 is not above 16, so the leading picture leaves the states and the pending reset alone; 17
  // then triggers it.
  f.slice.lookupStatsEntry();
  EXPECT_EQ(f.stats->getSlot(B_SLICE, 0).state, 5);
  f.slice.setPOC(17);
  f.slice.lookupStatsEntry();
  EXPECT_EQ(f.stats->getSlot(B_SLICE, 0).state, 0);
}

// Writes the original luma plane row by row through the stride, which may be larger than the
// width. The first rowsWithOther rows get the other value.
void fillLuma(TComPic* pic, Pel value, int rowsWithOther = 0, Pel other = 0)
{
  TComPicYuv* org = pic->getPicYuvOrg();
  for (int y = 0; y < org->getHeight(COMPONENT_Y); y++)
  {
    for (int x = 0; x < org->getWidth(COMPONENT_Y); x++)
    {
      org->getPlaneOrigin(COMPONENT_Y)[y * org->getStride(COMPONENT_Y) + x] = y < rowsWithOther ? other : value;
    }
  }
}

TEST(TComSliceIlluComp, HistogramDifferenceAboveThreePercent)
{
  // 16x16 luma: the threshold is trunc(0.03 x 256) = 7, so a reference that differs
  // in 4 samples (histogram distance 8) turns the tool on and 3 samples (6) do not.
  struct Case
  {
    const char* what;
    SliceType type;
    int changedSamples;
    bool applyIC;
  };
  const Case cases[] = {
    { "identical", P_SLICE, 0, false },
    { "3 samples differ", P_SLICE, 3, false },
    { "4 samples differ", B_SLICE, 4, true },
    { "intra slices never use it", I_SLICE, 16, false },
  };
  for (const Case& tc : cases)
  {
    SCOPED_TRACE(tc.what);
    TestPictureSet set;
    TComPic* ref = set.add(4);
    TComSlice* slice = set.current(8, tc.type, makeRPS({ -4 }, { true }), 1, tc.type == B_SLICE ? 1 : 0);
    slice->buildRefPicLists(set.list);
    fillLuma(slice->getPic(), 100);
    fillLuma(ref, 100);
    TComPicYuv* org = ref->getPicYuvOrg();
    for (int i = 0; i < tc.changedSamples; i++)
    {
      // Each changed sample leaves bin 100 and enters bin 120, so it adds 2 to the histogram
      // distance: 3 samples give 6, 4 give 8.
      org->getPlaneOrigin(COMPONENT_Y)[i] = 120;
    }
    // Starts from the opposite value, so the decision has to write the flag when the answer is
    // false, too.
    slice->setApplyIC(!tc.applyIC);
    slice->decideIlluCompensation();
    EXPECT_EQ(slice->getApplyIC(), tc.applyIC);
  }
}

// Width and height are counted separately. For 1366 the remainder 86 is divided by none of 64, 32,
// 16, 8 and 4, only by 2, which takes six halvings. A remainder of 0 needs none.
TEST(TComSliceBoundary, HalvingsUntilTheCtuDividesTheRemainder)
{
  struct Case
  {
    int width, height, ctu, widthHalvings, heightHalvings;
  };
  const Case cases[] = {
    { 1920, 1080, 64, 0, 3 },    // 1080 mod 64 = 56: 64 -> 32 -> 16 -> 8
    { 416, 240, 128, 2, 3 },     // 416 mod 128 = 32; 240 mod 128 = 112: 128 -> 64 -> 32 -> 16
    { 352, 288, 32, 0, 0 },
    { 1366, 768, 128, 6, 0 },    // 1366 mod 128 = 86: down to 2
  };
  for (const Case& tc : cases)
  {
    TComSPS sps;
    sps.setPicWidthInLumaSamples(tc.width);
    sps.setPicHeightInLumaSamples(tc.height);
    sps.setCTUSize(uint32_t(tc.ctu));
    TComSlice slice;
    slice.setSPS(&sps);
    slice.deriveBoundaryHalvings();
    EXPECT_EQ(slice.getWidthHalvings(), tc.widthHalvings) << tc.width << " / " << tc.ctu;
    EXPECT_EQ(slice.getHeightHalvings(), tc.heightHalvings) << tc.height << " / " << tc.ctu;
  }
}
}  // namespace
