/*
 * Checks which pictures stay marked as references, whether the pictures a set names are present,
 * and how a slice rebuilds its own set or is copied. The marking functions change flags on the
 * pictures of the shared list in place, so each check depends on the calls made before it, and the
 * expected POCs follow list order. The availability check reports through a return code and
 * optional console text, while broken leading-picture rules only write to stderr. Where the code
 * exits instead, the call runs in a death test.
 */
#include <gtest/gtest.h>

#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TestPictureSet.h"

namespace
{
using vextest::makeRPS;
using vextest::TestPictureSet;
typedef std::vector<int> Pocs;

// Collects POCs in list order, not sorted, so the expected values follow the order in which a test
// added its pictures, with the current picture at the point where it was created. The flag is read
// from slice 0 only.
Pocs referencedPocs(const TComPicList& list)
{
  Pocs result;
  for (const TComPic* pic : list)
  {
    if (pic->getSlice(0)->isReferenced())
    {
      result.push_back(pic->getPOC());
    }
  }
  return result;
}

TEST(TComSliceMarking, MarkPicsByRPS)
{
  TestPictureSet set;
  TComPic* p0 = set.add(0);
  TComPic* p4 = set.add(4);
  TComPic* p6 = set.add(6);
  TComPic* lt = set.add(17);  // long-term, named by its LSBs
  lt->setIsLongTerm(true);
  set.sps.setBitsForPOC(4);
  // Picture 0 is in neither part of the set. It gets both marks beforehand so that the checks at
  // the end can see them being cleared.
  p0->setUsedByCurr(true);
  p0->setIsLongTerm(true);
  // At POC 8 the deltas name 6, which is used, and 4, which is only kept for later pictures. The
  // long-term entry 1 matches 17, since 17 mod 16 = 1 with 4 POC bits. The current picture stays
  // referenced although its own set does not name it.
  TComSlice* slice = set.current(8, P_SLICE, makeRPS({ -2, -4 }, { true, false }, { 1 }, false, 8));
  slice->markPicsByRPS(set.list, slice->getRPS());

  EXPECT_EQ(referencedPocs(set.list), (Pocs{ 4, 6, 17, 8 }));
  EXPECT_TRUE(p6->getUsedByCurr());
  EXPECT_FALSE(p4->getUsedByCurr());
  EXPECT_TRUE(lt->getUsedByCurr());
  EXPECT_TRUE(lt->getIsLongTerm());
  // An unmarked picture loses its marks.
  EXPECT_FALSE(p0->getUsedByCurr());
  EXPECT_FALSE(p0->getIsLongTerm());
}

TEST(TComSliceMarking, RefreshAtIdrAndAfterCra)
{
  // IDR: everything but the current picture is unmarked.
  {
    TestPictureSet set;
    set.add(0);
    set.add(4);
    TComSlice* slice = set.current(8, I_SLICE, TComReferencePictureSet());
    slice->setNalUnitType(NAL_UNIT_CODED_SLICE_IDR_W_RADL);
    int pocCRA = 0;
    bool pending = false;
    // The POC of the last CRA and the pending flag belong to the caller and are passed by
    // reference: each call reads what earlier pictures left and may update it.
    slice->applyRefreshMarking(pocCRA, pending, set.list, false);
    EXPECT_EQ(referencedPocs(set.list), (Pocs{ 8 }));
    EXPECT_FALSE(pending);
  }
  // CRA at 16: its leading picture at 12 unmarks nothing; the first picture after it
  // unmarks everything but itself and the CRA, once.
  TestPictureSet set;
  set.add(4);
  set.add(8);
  TComSlice* cra = set.current(16, I_SLICE, TComReferencePictureSet());
  cra->setNalUnitType(NAL_UNIT_CODED_SLICE_CRA);
  // One pair of variables serves all three calls below, which must run in decoding order. The CRA
  // only records its POC and sets the flag; the unmarking is left to a later picture.
  int pocCRA = 0;
  bool pending = false;
  cra->applyRefreshMarking(pocCRA, pending, set.list, false);
  EXPECT_TRUE(pending);
  EXPECT_EQ(pocCRA, 16);
  EXPECT_EQ(referencedPocs(set.list), (Pocs{ 4, 8, 16 }));

  TComSlice* leading = set.add(12)->getSlice(0);
  leading->setNalUnitType(NAL_UNIT_CODED_SLICE_RASL_R);
  leading->applyRefreshMarking(pocCRA, pending, set.list, false);
  EXPECT_TRUE(pending);
  EXPECT_EQ(referencedPocs(set.list), (Pocs{ 4, 8, 16, 12 }));

  TComSlice* trailing = set.add(20)->getSlice(0);
  trailing->setNalUnitType(NAL_UNIT_CODED_SLICE_TRAIL_R);
  // 20 lies after the CRA's 16 and the flag is still set, so 4, 8 and the leading picture 12 lose
  // their marks. Clearing the flag is what keeps the next pictures from unmarking again.
  trailing->applyRefreshMarking(pocCRA, pending, set.list, false);
  EXPECT_FALSE(pending);
  EXPECT_EQ(referencedPocs(set.list), (Pocs{ 16, 20 }));
}

TEST(TComSliceMarking, TemporalSwitchPoints)
{
  TestPictureSet set;
  TComPic* low = set.add(4, true, 0);
  TComPic* same = set.add(6, true, 1);
  TComSlice* slice = set.current(8, B_SLICE, TComReferencePictureSet());
  slice->setTLayer(1);
  low->setUsedByCurr(true);
  same->setUsedByCurr(false);
  // Picture 6 lies in the slice's own layer 1 and is still marked as a reference, which rules out
  // a switch point. The stepwise check lets it pass because the current picture does not use it.
  // Picture 4 is used but lies in a lower layer and blocks neither.
  EXPECT_FALSE(slice->isTemporalSwitchPoint(set.list));
  EXPECT_TRUE(slice->isStepwiseTemporalSwitchCandidate(set.list));
  same->getSlice(0)->setReferenced(false);
  EXPECT_TRUE(slice->isTemporalSwitchPoint(set.list));
}

TEST(TComSliceMarking, LeadingPictureViolationsAreReported)
{
  TestPictureSet set;
  TComSlice* slice = set.current(8, B_SLICE, TComReferencePictureSet());
  slice->setAssociatedIRAPPOC(16);
  slice->setAssociatedIRAPType(NAL_UNIT_CODED_SLICE_CRA);

  // The slice at POC 8 precedes its IRAP at 16, so it is a leading picture. RASL at a CRA is the
  // permitted combination and must print nothing.
  slice->setNalUnitType(NAL_UNIT_CODED_SLICE_RASL_N);
  testing::internal::CaptureStderr();
  slice->checkLeadingPictureRules(set.list);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // A trailing picture before its IRAP, and a RASL picture of an IDR.
  slice->setNalUnitType(NAL_UNIT_CODED_SLICE_TRAIL_R);
  testing::internal::CaptureStderr();
  slice->checkLeadingPictureRules(set.list);
  // The message quotes the condition that failed. Searching for a part of it leaves room for other
  // text, and the program goes on, so the same slice can be tried again below.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("nalUnitType == NAL_UNIT_CODED_SLICE_RASL_N"), std::string::npos);

  slice->setNalUnitType(NAL_UNIT_CODED_SLICE_RASL_N);
  slice->setAssociatedIRAPType(NAL_UNIT_CODED_SLICE_IDR_W_RADL);
  testing::internal::CaptureStderr();
  slice->checkLeadingPictureRules(set.list);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("irapType != NAL_UNIT_CODED_SLICE_IDR_W_RADL"), std::string::npos);

  // A picture decoded before a CRA must precede it in output order.
  TestPictureSet set2;
  set2.add(20);
  TComSlice* irap = set2.current(16, I_SLICE, TComReferencePictureSet());
  irap->setNalUnitType(NAL_UNIT_CODED_SLICE_CRA);
  // The CRA is its own associated IRAP, so it does not precede it. What remains is picture 20:
  // already in the list when the CRA at 16 is decoded, yet later in output order.
  irap->setAssociatedIRAPPOC(16);
  testing::internal::CaptureStderr();
  irap->checkLeadingPictureRules(set2.list);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("\"rpcPic->getPOC() < this->getPOC()\" does not hold"),
            std::string::npos);
}

// One picture set at current POC 8, checked against the pictures that are present. A delta of -1
// therefore means POC 7.
struct AvailabilityCase
{
  const char* what;
  Pocs present;
  std::vector<int> deltas;
  std::vector<bool> used;
  int pocRandomAccess;
  bool useRecoveryPoint;
  // 0 means that nothing has to be reported. A lost picture gives its POC + 1, which keeps POC 0
  // apart from success: 7 lost gives 8. When 7 and then 6 are lost, the later one overwrites the
  // result, 6 + 1 = 7. An unused picture that is gone gives -2, and one excluded by the recovery
  // point gives -1.
  int result;
  std::string printed;
};

TEST(TComSliceAvailability, LostRemovedAndExcludedPictures)
{
  // In the last two cases only POC 2 is missing, and it lies before the random-access POC 3. The
  // recovery-point flag alone decides whether that is ignored, with result 0, or returned as -1.
  const AvailabilityCase cases[] = {
    { "all present", { 4, 6 }, { -2, -4 }, { true, false }, 0, false, 0, "" },
    { "used picture lost", { 4 }, { -1, -4 }, { true, true }, 0, false, 8,
      "\nShort-term reference picture with POC =   7 is lost or not correctly decoded!" },
    { "unused picture removed", { 4 }, { -1, -4 }, { false, true }, 0, false, -2,
      "\nShort-term reference picture with POC =   7 seems to have been removed or not correctly decoded." },
    { "the last lost picture wins", {}, { -1, -2 }, { true, true }, 0, false, 7,
      "\nShort-term reference picture with POC =   7 is lost or not correctly decoded!"
      "\nShort-term reference picture with POC =   6 is lost or not correctly decoded!" },
    { "before the random-access point: not reported", { 4 }, { -4, -6 }, { true, true }, 3, false, 0, "" },
    { "excluded by the recovery point", { 4 }, { -4, -6 }, { true, true }, 3, true, -1, "" },
  };
  for (const AvailabilityCase& tc : cases)
  {
    SCOPED_TRACE(tc.what);
    TestPictureSet set;
    for (int poc : tc.present)
    {
      set.add(poc);
    }
    TComSlice* slice = set.current(8, P_SLICE, makeRPS(tc.deltas, tc.used));
    testing::internal::CaptureStdout();
    const int result = slice->checkRefPicsAvailable(set.list, slice->getRPS(), true, tc.pocRandomAccess, tc.useRecoveryPoint);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), tc.printed);
    EXPECT_EQ(result, tc.result);
    // The encoder asks without printing.
    testing::internal::CaptureStdout();
    slice->checkRefPicsAvailable(set.list, slice->getRPS(), false, tc.pocRandomAccess, tc.useRecoveryPoint);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
}

TEST(TComSliceAvailability, LongTermEntries)
{
  // Named by LSBs only, a short-term picture of matching LSBs becomes the long-term
  // reference.
  TestPictureSet set;
  set.sps.setBitsForPOC(4);
  TComPic* pic = set.add(18);
  TComSlice* slice = set.current(24, P_SLICE, makeRPS({}, {}, { 2 }, false, 24));
  EXPECT_EQ(slice->checkRefPicsAvailable(set.list, slice->getRPS(), false), 0);
  EXPECT_TRUE(pic->getIsLongTerm());

  // With the MSB flag the full POC must match.
  TestPictureSet set2;
  set2.sps.setBitsForPOC(4);
  set2.add(18);
  TComSlice* slice2 = set2.current(24, P_SLICE, makeRPS({}, {}, { 2 }, true, 24));
  testing::internal::CaptureStdout();
  // The picture at 18 shares the LSBs 2 but not the full POC 2, so the entry counts as lost and
  // the result is 2 + 1 = 3.
  EXPECT_EQ(slice2->checkRefPicsAvailable(set2.list, slice2->getRPS(), true), 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nLong-term reference picture with POC =   2 is lost or not correctly decoded!");
}

TEST(TComSliceExplicitRPS, KeepsPresentPicturesAndPredictsFromTheSps)
{
  TestPictureSet set;
  // SPS sets: 0 = {-1, -2}; 1 = {-1, -2, -3} predicted from set 0 with delta RPS -1.
  set.sps.getRPSList()->create(2);
  *set.sps.getRPSList()->getReferencePictureSet(0) = makeRPS({ -1, -2 }, { true, true });
  TComReferencePictureSet predicted = makeRPS({ -1, -2, -3 }, { true, true, true });
  predicted.setInterRPSPrediction(true);
  predicted.setDeltaRIdxMinus1(0);
  predicted.setDeltaRPS(-1);
  *set.sps.getRPSList()->getReferencePictureSet(1) = predicted;

  set.add(5);
  set.add(6, false);  // present but no longer referenced
  set.add(7);
  TComSlice* slice = set.current(8, P_SLICE, predicted);
  slice->setSPS(&set.sps);
  // The index is needed to find the set that the prediction starts from: 1 - (0 + 1) = 0, with the
  // delta index set above.
  slice->setRPSidx(1);
  // From the POCs 7, 6 and 5 the unreferenced 6 is dropped, which leaves the deltas -1 and -3.
  slice->buildExplicitRPS(set.list, &predicted, false, 0, false, false);

  const TComReferencePictureSet* rps = slice->getRPS();
  EXPECT_EQ(rps, slice->getLocalRPS());
  EXPECT_EQ(slice->getRPSidx(), -1);
  ASSERT_EQ(rps->getNumberOfPictures(), 2);
  EXPECT_EQ(rps->getNumberOfNegativePictures(), 2);
  EXPECT_EQ(rps->getDeltaPOC(0), -1);
  EXPECT_EQ(rps->getDeltaPOC(1), -3);
  EXPECT_TRUE(rps->getUsed(0));
  // Prediction from set 0 shifted by -1: -2 absent, -3 used, and delta RPS itself (-1) used.
  EXPECT_TRUE(rps->getInterRPSPrediction());
  // There is one code per entry of SPS set 0 plus one for the delta RPS itself. The entries -1 and
  // -2 shifted by -1 give -2 and -3. Code 0 means absent from the new set, 1 used, and 2 kept but
  // not used.
  EXPECT_EQ(rps->getNumRefIdc(), 3);
  EXPECT_EQ(rps->getRefIdc(0), 0);
  EXPECT_EQ(rps->getRefIdc(1), 1);
  EXPECT_EQ(rps->getRefIdc(2), 1);
  EXPECT_EQ(rps->getDeltaRPS(), -1);
  // The new set counts as index 2, after the two SPS sets, so reaching set 0 takes 2 - 0 - 1 = 1
  // instead of the 0 that set 1 had.
  EXPECT_EQ(rps->getDeltaRIdxMinus1(), 1);

  // Rebuilt from its own set (which stands after the SPS sets) at a random-access
  // picture: nothing is used any more, and the prediction still names SPS set 0.
  slice->buildExplicitRPS(set.list, slice->getLocalRPS(), true, 0, false, false);
  rps = slice->getRPS();
  ASSERT_EQ(rps->getNumberOfPictures(), 2);
  EXPECT_EQ(rps->getDeltaPOC(1), -3);
  EXPECT_FALSE(rps->getUsed(0));
  EXPECT_TRUE(rps->getInterRPSPrediction());
  EXPECT_EQ(rps->getRefIdc(0), 0);
  // Both pictures are still there but no longer used, so their codes change from 1 to 2 while the
  // absent one stays 0.
  EXPECT_EQ(rps->getRefIdc(1), 2);
  EXPECT_EQ(rps->getRefIdc(2), 2);
  EXPECT_EQ(rps->getDeltaRIdxMinus1(), 1);
}

TEST(TComSliceCopy, CopyFromKeepsOwnLinks)
{
  TestPictureSet set;
  TComPic* ref = set.add(4);
  TComSlice* first = set.current(8, P_SLICE, makeRPS({ -4 }, { true }), 1);
  first->buildRefPicLists(set.list);
  first->fillRefPOCs();
  first->addSubstreamSize(100);
  first->setSliceQp(30);
  first->getWeightParams(REF_PIC_LIST_0, 0)[0].iWeight = 5;
  // This moves the set into the source's own record. A plain copy of the pointer would leave the
  // copy reading the source's record, which the check of getRPS against getLocalRPS rules out.
  first->buildExplicitRPS(set.list, first->getRPS(), false, 0, false, false);

  TComSPS otherSps;
  TComSlice copy;
  // The SPS and the statistics index are set before the copy, because the test must show that they
  // survive it. The substream sizes are not taken over either.
  copy.setSPS(&otherSps);
  copy.setStatsEntryIdx(7);
  copy.copyFrom(first);
  EXPECT_EQ(copy.getPOC(), 8);
  EXPECT_EQ(copy.getSliceQp(), 30);
  EXPECT_EQ(copy.getSliceType(), P_SLICE);
  EXPECT_EQ(copy.getRefPic(REF_PIC_LIST_0, 0), ref);
  EXPECT_EQ(copy.getRefPOC(REF_PIC_LIST_0, 0), 4);
  EXPECT_EQ(copy.getWeightParams(REF_PIC_LIST_0, 0)[0].iWeight, 5);
  EXPECT_EQ(copy.getPic(), first->getPic());
  EXPECT_EQ(copy.getSPS(), &otherSps);
  EXPECT_EQ(copy.getStatsEntryIdx(), 7);
  EXPECT_EQ(copy.getNumberOfSubstreamSizes(), 0u);
  // The source's own set is used through the copy's own record.
  EXPECT_EQ(copy.getRPS(), copy.getLocalRPS());
  EXPECT_EQ(copy.getRPS()->getDeltaPOC(0), -4);

  // A reset returns coding parameters to their defaults but leaves the POC alone.
  copy.reset();
  EXPECT_EQ(copy.getNumRefIdx(REF_PIC_LIST_0), 0);
  EXPECT_EQ(copy.getMaxNumMergeCand(), 7u);
  EXPECT_TRUE(copy.getColFromL0Flag());
  EXPECT_EQ(copy.getPOC(), 8);
}

TEST(TComSliceCopyDeathTest, SlicesOfAPictureMustShareTheCollocatedPicture)
{
  TestPictureSet set;
  set.add(4);
  set.add(6);
  TComSlice* first = set.current(8, P_SLICE, makeRPS({ -2, -4 }, { true, true }), 2);
  first->buildRefPicLists(set.list);
  first->fillRefPOCs();
  TComPic* pic = first->getPic();
  TComSlice* second = pic->addNewSlice();
  second->copyFrom(first);
  first->checkCollocatedRefIdx(1, pic);  // same collocated picture: nothing happens

  // List 0 holds 6 and 4, so index 1 makes the second slice name picture 4 while the first one
  // still names 6. Just before, both named the same picture and the check returned.
  second->setColRefIdx(1);
  EXPECT_EXIT(first->checkCollocatedRefIdx(1, pic), testing::ExitedWithCode(1),
              "Collocated_ref_idx shall always be the same for all slices of a coded picture!");
}
}  // namespace
