/*
 * Checks how a slice turns its reference picture set into two reference lists, and what is derived
 * from those lists or from the slice's own fields: POC tables, index mappings, mirrored
 * references, motion-vector scale factors and weight tables. The list tests fill a TestPictureSet
 * with pictures by POC, ask it for the current slice with a set and list sizes, run
 * buildRefPicLists on the shared picture list and compare POCs. The POC table and the list-1 to
 * list-0 mapping are taken from lists already built, so they come after that call. The mirror and
 * weight tests need no pictures and set the slice's fields directly.
 */
#include <gtest/gtest.h>

#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TestPictureSet.h"

namespace
{
using vextest::makeRPS;
using vextest::TestPictureSet;
typedef std::vector<int> Pocs;

TEST(TComSliceRefLists, IntraSliceHasEmptyLists)
{
  for (bool checkTotal : { false, true })
  {
    TestPictureSet set;
    set.add(4);
    // Both list sizes are asked for as 2, so the zero counts below show that the build itself
    // clears them for an intra slice.
    TComSlice* slice = set.current(8, I_SLICE, makeRPS({ -4 }, { false }), 2, 2);
    // A P slice of this NAL type ends the program when the total is checked (see the death test
    // below); an intra slice has to pass with the check on as well as off.
    slice->setNalUnitType(NAL_UNIT_CODED_SLICE_CRA);
    slice->buildRefPicLists(set.list, checkTotal);
    EXPECT_EQ(slice->getNumRefIdx(REF_PIC_LIST_0), 0);
    EXPECT_EQ(slice->getNumRefIdx(REF_PIC_LIST_1), 0);
    EXPECT_EQ(slice->getRefPic(REF_PIC_LIST_0, 0), nullptr);
  }
}

// The entries of deltas and used belong together by index, and a delta is relative to the current
// POC 8, so -2 names picture 6. The list sizes may exceed the number of candidates. Entries of
// modL0 and modL1 are positions in the candidate order of their list, not POCs.
struct ListCase
{
  const char* what;
  SliceType type;
  std::vector<int> deltas;
  std::vector<bool> used;
  int numRefL0, numRefL1;
  std::vector<uint32_t> modL0, modL1;  // empty: no modification
  Pocs list0, list1;
};

// List 0 takes its candidates from the negative deltas first, list 1 from the positive ones; both
// wrap around when the list is longer. With pictures 6, 4 and 10, list 0 has the order 6, 4, 10,
// so the modification { 2, 2 } gives 10, 10. List 1 has the order 10, 6, 4, so { 1, 0, 2 } gives
// 6, 10, 4.
TEST(TComSliceRefLists, ShortTermListsWithAndWithoutModification)
{
  // Pictures at 4, 6 and 10 around the current picture at 8; 2 is in the list but unused.
  const ListCase cases[] = {
    { "P, cycling through the candidates", P_SLICE, { -2, -4, 2 }, { true, true, true }, 4, 0, {}, {}, { 6, 4, 10, 6 }, {} },
    { "P, unused entries are no candidates", P_SLICE, { -2, -4, -6, 2 }, { true, false, false, true }, 3, 0, {}, {},
      { 6, 10, 6 }, {} },
    { "B, list 1 starts after", B_SLICE, { -2, -4, 2 }, { true, true, true }, 2, 4, {}, {}, { 6, 4 }, { 10, 6, 4, 10 } },
    { "B, both lists modified", B_SLICE, { -2, -4, 2 }, { true, true, true }, 2, 3, { 2, 2 }, { 1, 0, 2 }, { 10, 10 },
      { 6, 10, 4 } },
  };
  for (const ListCase& tc : cases)
  {
    SCOPED_TRACE(tc.what);
    TestPictureSet set;
    set.add(2);
    set.add(4);
    set.add(6);
    set.add(10);
    TComSlice* slice = set.current(8, tc.type, makeRPS(tc.deltas, tc.used), tc.numRefL0, tc.numRefL1);
    TComRefPicListModification* mod = slice->getRefPicListModification();
    mod->setRefPicListModificationFlagL0(!tc.modL0.empty());
    mod->setRefPicListModificationFlagL1(!tc.modL1.empty());
    for (size_t i = 0; i < tc.modL0.size(); i++)
    {
      mod->setRefPicSetIdxL0(uint32_t(i), tc.modL0[i]);
    }
    for (size_t i = 0; i < tc.modL1.size(); i++)
    {
      mod->setRefPicSetIdxL1(uint32_t(i), tc.modL1[i]);
    }
    // The same slice is built twice, so the second pass also requires that a rebuild does not
    // depend on the lists left by the first.
    for (bool checkTotal : { false, true })
    {
      slice->buildRefPicLists(set.list, checkTotal);
      EXPECT_EQ(set.pocs(slice, REF_PIC_LIST_0), tc.list0);
      EXPECT_EQ(set.pocs(slice, REF_PIC_LIST_1), tc.list1);
      for (int i = 0; i < slice->getNumRefIdx(REF_PIC_LIST_0); i++)
      {
        EXPECT_FALSE(slice->getIsUsedAsLongTerm(REF_PIC_LIST_0, i));
        EXPECT_FALSE(slice->getRefPic(REF_PIC_LIST_0, i)->getIsLongTerm());
        // References are read outside the picture: their borders are padded.
        EXPECT_TRUE(slice->getRefPic(REF_PIC_LIST_0, i)->getPicYuvRec()->isBorderExtended());
      }
    }
    slice->fillRefPOCs();
    slice->mapList1ToList0();
    for (int i = 0; i < slice->getNumRefIdx(REF_PIC_LIST_1); i++)
    {
      EXPECT_EQ(slice->getRefPOC(REF_PIC_LIST_1, i), tc.list1[size_t(i)]);
      const int l0 = slice->getRefIdxOfL0FromRefIdxOfL1(i);
      // std::find returns the first match, so a picture that list 0 holds twice must map to its
      // lowest index. With list 0 = 10, 10 and list 1 = 6, 10, 4 the mapping is -1, 0, -1, where
      // -1 means that list 0 lacks the picture.
      const auto found = std::find(tc.list0.begin(), tc.list0.end(), tc.list1[size_t(i)]);
      EXPECT_EQ(l0, found == tc.list0.end() ? -1 : int(found - tc.list0.begin()));
    }
  }
}

TEST(TComSliceRefLists, LongTermAndBackgroundReferences)
{
  TestPictureSet set;
  set.sps.setUseBBR(true);
  set.add(0);
  set.add(2);
  set.add(4);
  set.add(6);
  TComPic* background = set.create(99);
  set.sps.setPicBg(background);

  // Three short-term pictures before, list-0 count 2: one short-term picture and the
  // background picture.
  TComSlice* slice = set.current(8, P_SLICE, makeRPS({ -2, -4, -6 }, { true, true, true }), 2);
  slice->buildRefPicLists(set.list);
  EXPECT_EQ(set.pocs(slice, REF_PIC_LIST_0), (Pocs{ 6, -1 }));
  EXPECT_FALSE(slice->getIsUsedAsLongTerm(REF_PIC_LIST_0, 0));
  EXPECT_TRUE(slice->getIsUsedAsLongTerm(REF_PIC_LIST_0, 1));
  EXPECT_EQ(slice->getRefPic(REF_PIC_LIST_0, 1), background);
  EXPECT_TRUE(background->getIsLongTerm());
  // The -1 expected in the list above is the background picture's own POC after the build, so it
  // cannot be told from another picture by a normal POC.
  EXPECT_EQ(background->getSlice(0)->getPOC(), -1);

  // A long-term entry (full POC 0) sits before the background picture; a short-term
  // count below the list size is not cut.
  TestPictureSet set2;
  set2.sps.setUseBBR(true);
  TComPic* lt = set2.add(0);
  set2.add(6);
  set2.sps.setPicBg(set2.create(99));
  // Long-term entries are given as POC values, here 0, and not as deltas like the short-term ones.
  // The last argument equals the POC of the current picture; keep the two in step.
  TComSlice* slice2 = set2.current(8, B_SLICE, makeRPS({ -2 }, { true }, { 0 }, true, 8), 3, 3);
  slice2->buildRefPicLists(set2.list, true);
  EXPECT_EQ(set2.pocs(slice2, REF_PIC_LIST_0), (Pocs{ 6, 0, -1 }));
  // There is no picture after the current one, so list 1 has no candidate of its own to start with
  // and comes out equal to list 0.
  EXPECT_EQ(set2.pocs(slice2, REF_PIC_LIST_1), (Pocs{ 6, 0, -1 }));
  EXPECT_TRUE(lt->getIsLongTerm());
  EXPECT_TRUE(lt->getCheckLTMSBPresent());
  EXPECT_TRUE(slice2->getIsUsedAsLongTerm(REF_PIC_LIST_1, 1));
  EXPECT_FALSE(slice2->getIsUsedAsLongTerm(REF_PIC_LIST_1, 0));
}

TEST(TComSliceRefListsDeathTest, DecoderRefusesImpossibleCandidateLists)
{
  struct Case
  {
    const char* what;
    NalUnitType nal;
    uint32_t modEntry;
    const char* message;
  };
  const Case cases[] = {
    { "references at an IRAP picture", NAL_UNIT_CODED_SLICE_CRA, 0, "numPicTotalCurr == 0" },
    { "modification past the candidates", NAL_UNIT_CODED_SLICE_TRAIL_R, 2, "cIdx >= 0 && cIdx < numPicTotalCurr" },
  };
  // EXPECT_EXIT runs the call in a child process, so the exit with code 1 does not end the test
  // run. The IRAP case uses entry 0, so the modification index is not what fails. The other case
  // has two candidates, 6 and 4, which makes 2 the first index out of range.
  for (const Case& tc : cases)
  {
    SCOPED_TRACE(tc.what);
    TestPictureSet set;
    set.add(4);
    set.add(6);
    TComSlice* slice = set.current(8, P_SLICE, makeRPS({ -2, -4 }, { true, true }), 1);
    slice->setNalUnitType(tc.nal);
    slice->getRefPicListModification()->setRefPicListModificationFlagL0(true);
    slice->getRefPicListModification()->setRefPicSetIdxL0(0, tc.modEntry);
    EXPECT_EXIT(slice->buildRefPicLists(set.list, true), testing::ExitedWithCode(1), tc.message);
  }
}

TEST(TComSliceRefListsDeathTest, MissingReferencePictureEndsTheProgram)
{
  TestPictureSet set;
  TComSlice* slice = set.current(8, P_SLICE, makeRPS({ -1 }, { true }), 1);
  EXPECT_EXIT(slice->buildRefPicLists(set.list), testing::ExitedWithCode(1), "POC 7 is not in the picture list");
}

TEST(TComSliceRefLists, LongTermLookupByLsb)
{
  TestPictureSet set;
  // With 4 bits the LSBs are the POC modulo 16: 17 and 33 both give 1, 3 gives 3 and the current
  // picture 20 gives 4. The last argument of the lookup selects between comparing these LSBs and
  // comparing the full POC.
  set.sps.setBitsForPOC(4);
  set.add(3);
  set.add(17);
  set.add(33, false);
  TComSlice* slice = set.current(20, P_SLICE, TComReferencePictureSet());
  // LSBs only: POC 1 names 17 (and 33, which is not referenced).
  EXPECT_EQ(slice->xGetLongTermRefPic(set.list, 1, false)->getPOC(), 17);
  // The full POC 1 matches nothing: the first picture of the list.
  EXPECT_EQ(slice->xGetLongTermRefPic(set.list, 1, true)->getPOC(), 3);
  // The current picture itself is never taken.
  EXPECT_EQ(slice->xGetLongTermRefPic(set.list, 4, false)->getPOC(), 3);
  // Unlike the long-term lookup, which falls back to the first picture in the misses above, this
  // one returns null, so its callers have to test for that.
  EXPECT_EQ(TComSlice::xGetRefPicByPOC(set.list, 17)->getPOC(), 17);
  EXPECT_EQ(TComSlice::xGetRefPicByPOC(set.list, 5), nullptr);
}

TEST(TComSliceRefLists, SortByPoc)
{
  TestPictureSet set;
  for (int poc : { 8, 2, 6, 2, 0, 16 })
  {
    set.add(poc);
  }
  TComPic* second = set.list.front();
  // The front picture, POC 8, gets a second slice with another POC, and that slice is made
  // current. The sort must put it between 6 and 16 by the POC of slice 0 and leave each picture at
  // slice 0; going by 100 it would come last.
  second->addNewSlice()->setPOC(100);
  second->setCurrSliceIdx(1);
  TComSlice::sortPicListByPOC(set.list);
  Pocs sorted;
  for (TComPic* pic : set.list)
  {
    sorted.push_back(pic->getPOC());
    EXPECT_EQ(pic->getCurrSliceIdx(), 0u);
  }
  EXPECT_EQ(sorted, (Pocs{ 0, 2, 2, 6, 8, 16 }));
}

TEST(TComSliceMirroredRef, MirroredPocOrNearestUnderLowDelay)
{
  struct Case
  {
    const char* what;
    Pocs list0, list1;
    bool lowDelay;
    std::vector<int> mirroredOfList0;
  };
  // The mirrored POC is 2 x 12 - POC, so 8 looks for 16 and 4 looks for 20 in the other list.
  // Under low delay, the entry nearest to the reference with a different POC is taken: for 8 in {
  // 8, 4 } that is 4 at index 1, not the equal 8 at index 0.
  const Case cases[] = {
    { "mirrored POCs present", { 8, 4 }, { 16, 20 }, false, { 0, 1 } },
    { "no mirror, not low delay", { 8 }, { 20 }, false, { -1 } },
    { "low delay: nearest other POC", { 8, 4 }, { 8, 4 }, true, { 1, 0 } },
    { "low delay: a tie goes to the highest index", { 8 }, { 4, 4 }, true, { 1 } },
  };
  for (const Case& tc : cases)
  {
    SCOPED_TRACE(tc.what);
    TComSlice slice;
    slice.setSliceType(B_SLICE);
    slice.setPOC(12);
    slice.setCheckLDC(tc.lowDelay);
    slice.setNumRefIdx(REF_PIC_LIST_0, int(tc.list0.size()));
    slice.setNumRefIdx(REF_PIC_LIST_1, int(tc.list1.size()));
    for (size_t i = 0; i < tc.list0.size(); i++)
    {
      slice.setRefPOC(tc.list0[i], REF_PIC_LIST_0, int(i));
    }
    for (size_t i = 0; i < tc.list1.size(); i++)
    {
      slice.setRefPOC(tc.list1[i], REF_PIC_LIST_1, int(i));
    }
    for (size_t i = 0; i < tc.list0.size(); i++)
    {
      EXPECT_EQ(slice.getMirroredRefIdx(REF_PIC_LIST_0, int(i)), tc.mirroredOfList0[i]) << "list-0 index " << i;
    }
  }

  // The cached table follows changes of the lists.
  TComSlice slice;
  slice.setSliceType(B_SLICE);
  slice.setPOC(12);
  slice.setNumRefIdx(REF_PIC_LIST_0, 1);
  slice.setNumRefIdx(REF_PIC_LIST_1, 1);
  slice.setRefPOC(8, REF_PIC_LIST_0, 0);
  slice.setRefPOC(20, REF_PIC_LIST_1, 0);
  // This read comes before the change on purpose: it makes the slice compute its table, so the
  // next one fails if setRefPOC leaves the old result in place.
  EXPECT_EQ(slice.getMirroredRefIdx(REF_PIC_LIST_0, 0), -1);
  slice.setRefPOC(16, REF_PIC_LIST_1, 0);
  EXPECT_EQ(slice.getMirroredRefIdx(REF_PIC_LIST_0, 0), 0);
  EXPECT_EQ(slice.getMirroredRefIdx(REF_PIC_LIST_1, 0), 0);
}

TEST(TComSliceMvScale, TableValues)
{
  TComSlice slice;  // the first slice fills the table
  struct Case
  {
    int tb, td, factor;
  };
  // The factors agree with tx = (16384 + |td| / 2) / td and (tb x tx + 32) >> 6, clipped to
  // -4096..4095. For tb 1 and td 3, tx is 5461 and the factor 5493 >> 6 = 85. For tb 127 and td 1
  // the result 32512 is clipped to 4095. A td of 0 gives 0 instead of a division.
  const Case cases[] = {
    { 1, 1, 256 }, { 2, 1, 512 }, { -1, 1, -256 }, { 1, 2, 128 }, { 1, 3, 85 }, { 4, -1, -1024 },
    { 127, 1, 4095 }, { -128, 1, -4096 }, { 3, 0, 0 }, { -128, 0, 0 }, { -3, -4, 192 }, { 5, 127, 10 },
  };
  for (const Case& tc : cases)
  {
    // Both distances can be negative, so 128 is added to make -128 the index 0.
    EXPECT_EQ(MvScaleTable[tc.tb + 128][tc.td + 128], tc.factor) << "tb " << tc.tb << " td " << tc.td;
  }
}

TEST(TComSliceWeights, DerivedTables)
{
  TComSlice slice;
  TComSPS sps;
  sps.setBitDepth(CHANNEL_TYPE_LUMA, 10);
  sps.setBitDepth(CHANNEL_TYPE_CHROMA, 8);
  WeightedPredictionParams* wp = slice.getWeightParams(REF_PIC_LIST_1, 15);
  EXPECT_FALSE(wp[0].bPresentFlag);
  EXPECT_EQ(wp[0].iWeight, 1);
  wp[COMPONENT_Y].bPresentFlag = true;
  wp[COMPONENT_Y].uiLog2WeightDenom = 6;
  wp[COMPONENT_Y].iWeight = 70;
  wp[COMPONENT_Y].iOffset = -3;
  wp[COMPONENT_Cb].uiLog2WeightDenom = 3;  // absent: the weight becomes 1 << denominator
  wp[COMPONENT_Cb].iOffset = 5;

  // For luma, the offset -3 is scaled by 1 << (10 - 8) to -12 and the rounding term is 1 << (6 -
  // 1) = 32. Cb has no present flag, so its offset 5 is dropped and its weight is 1 << 3 = 8. Cr
  // has a denominator of 0 and therefore no rounding term.
  slice.deriveWeightTables(sps);
  EXPECT_EQ(wp[COMPONENT_Y].w, 70);
  EXPECT_EQ(wp[COMPONENT_Y].o, -12);  // offset scaled to 10 bits
  EXPECT_EQ(wp[COMPONENT_Y].shift, 6);
  EXPECT_EQ(wp[COMPONENT_Y].round, 32);
  EXPECT_EQ(wp[COMPONENT_Cb].w, 8);
  EXPECT_EQ(wp[COMPONENT_Cb].o, 0);
  EXPECT_EQ(wp[COMPONENT_Cb].round, 4);
  EXPECT_EQ(wp[COMPONENT_Cr].w, 1);
  EXPECT_EQ(wp[COMPONENT_Cr].round, 0);

  sps.setHighPrecisionOffsetsEnabledFlag(true);
  // Deriving again has to start from iOffset, not from the already scaled o; with high-precision
  // offsets the -3 is taken as it is.
  slice.deriveWeightTables(sps);
  EXPECT_EQ(wp[COMPONENT_Y].o, -3);

  slice.resetWeightParams();
  EXPECT_FALSE(wp[COMPONENT_Y].bPresentFlag);
  EXPECT_EQ(wp[COMPONENT_Y].uiLog2WeightDenom, 0u);
  EXPECT_EQ(wp[COMPONENT_Y].iWeight, 1);
}
}  // namespace
