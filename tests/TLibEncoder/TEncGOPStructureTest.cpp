// Picture order of a GOP call: GOP size, POCs of the entries, NAL unit types, the field
// IRAP swap, the buffers of a POC and the long-term entries of an RPS.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TEncTopTestSupport.h"
#include "TLibCommon/TestPictureSet.h"
#include "TLibEncoder/TEncGOP.h"
#include "TLibEncoder/TEncTop.h"

namespace
{
using vextest::makeRPS;
using vextest::TestPictureSet;

struct GopFixture
{
  TEncTop top;
  TEncGOP gop;

  explicit GopFixture(int gopSize = 8)
  {
    enctoptest::configureSmallEncoder(top, gopSize);
    gop.init(&top);
  }
};

// One letter per NAL unit type: I IDR_W_RADL, C CRA, T TRAIL_R, S RASL_R, D RADL_R.
char letterOf(NalUnitType type)
{
  switch (type)
  {
  case NAL_UNIT_CODED_SLICE_IDR_W_RADL:
    return 'I';
  case NAL_UNIT_CODED_SLICE_CRA:
    return 'C';
  case NAL_UNIT_CODED_SLICE_TRAIL_R:
    return 'T';
  case NAL_UNIT_CODED_SLICE_RASL_R:
    return 'S';
  case NAL_UNIT_CODED_SLICE_RADL_R:
    return 'D';
  default:
    return '?';
  }
}

// The types of the POCs in coding order, with the last IDR and CRA POCs kept as the
// coding loop and the refresh marking keep them.
std::string typesInCodingOrder(TEncGOP& gop, const std::vector<int>& pocs, bool isField)
{
  std::string letters;
  for (int poc : pocs)
  {
    const NalUnitType type = gop.chooseNalUnitType(poc, gop.getLastIDR(), isField);
    if (type == NAL_UNIT_CODED_SLICE_IDR_W_RADL)
    {
      gop.setLastIDR(poc);
    }
    if (type == NAL_UNIT_CODED_SLICE_CRA)
    {
      gop.lastCraPoc() = poc;
    }
    letters += letterOf(type);
  }
  return letters;
}

std::string repeat(const std::string& s, int n)
{
  std::string r;
  for (int i = 0; i < n; i++)
  {
    r += s;
  }
  return r;
}

TEST(TEncGOPNalUnitType, RandomAccessGopOfEightOverRefreshTypesIntraPeriodsAndFields)
{
  // Frames: POC 0, then four random-access GOPs of 8 (8 4 2 1 3 6 5 7, ...).
  std::vector<int> framePocs = { 0 };
  // Fields: POC 0 and 1 alone, then two GOPs of 16 fields in frame-pair order.
  std::vector<int> fieldPocs = { 0, 1 };
  const int order[8] = { 8, 4, 2, 1, 3, 6, 5, 7 };
  for (int g = 0; g < 4; g++)
  {
    for (int e : order)
    {
      framePocs.push_back(8 * g + e);
    }
  }
  for (int g = 0; g < 2; g++)
  {
    for (int e : order)
    {
      fieldPocs.push_back(16 * g + 2 * e);
      fieldPocs.push_back(16 * g + 2 * e + 1);
    }
  }
  const std::string T24 = std::string(24, 'T');
  const std::string T32 = std::string(32, 'T');
  const std::string T16 = std::string(16, 'T');
  struct Case
  {
    int refreshType;
    int intraPeriod;
    bool isField;
    bool efficient;
    std::string expected;
  };
  const Case cases[] = {
    // Frames: the efficient field-IRAP order changes nothing.
    { 0, 8, false, false, "I" + T32 },
    { 3, 8, false, false, "I" + T32 },
    { 1, 8, false, false, "I" + repeat("CSSSSSSS", 4) },
    { 1, 32, false, true, "I" + T24 + "CSSSSSSS" },
    { 1, -1, false, false, "I" + T32 },
    { 2, 8, false, true, "I" + repeat("IDDDDDDD", 4) },
    { 2, 32, false, false, "I" + T24 + "IDDDDDDD" },
    { 2, -1, false, false, "I" + T32 },
    // Fields: an IRAP where POC - 1 is a multiple of the intra period, so POC 1 always
    // (also with the period -1) unless the efficient order makes it a trailing field.
    { 0, 8, true, false, "I" + T32 + "T" },
    { 3, 32, true, true, "I" + T32 + "T" },
    { 1, 8, true, false, "IC" + repeat("TCSCSSSSSSTTTTTT", 2) },
    { 1, 8, true, true, "IT" + repeat("TCSCSSSSSSTTTTTT", 2) },
    { 2, 8, true, false, "II" + repeat("TIDIDDDDDDTTTTTT", 2) },
    { 2, 8, true, true, "IT" + repeat("TIDIDDDDDDTTTTTT", 2) },
    { 1, 32, true, false, "IC" + T16 + "TC" + std::string(14, 'S') },
    { 1, 32, true, true, "IT" + T16 + "TC" + std::string(14, 'S') },
    { 2, 32, true, false, "II" + T16 + "TI" + std::string(14, 'D') },
    { 1, -1, true, false, "IC" + T32 },
    { 2, -1, true, false, "II" + T32 },
    { 2, -1, true, true, "IT" + T32 },
  };
  for (const Case& c : cases)
  {
    for (bool efficient : { c.efficient, c.isField ? c.efficient : !c.efficient })
    {
      SCOPED_TRACE("refresh " + std::to_string(c.refreshType) + " period " + std::to_string(c.intraPeriod) +
                   (c.isField ? " fields" : " frames") + (efficient ? " efficient" : ""));
      GopFixture f;
      f.top.setDecodingRefreshType(c.refreshType);
      f.top.setIntraPeriod(c.intraPeriod);
      f.top.setEfficientFieldIRAPEnabled(efficient);
      EXPECT_EQ(typesInCodingOrder(f.gop, c.isField ? fieldPocs : framePocs, c.isField), c.expected);
    }
  }
}

TEST(TEncGOPNalUnitType, LeadingPicturesOfAnEarlierRefreshWithoutPeriodicRefresh)
{
  GopFixture f;
  f.top.setDecodingRefreshType(3);
  f.top.setIntraPeriod(8);
  f.gop.lastCraPoc() = 16;
  EXPECT_EQ(f.gop.chooseNalUnitType(12, 0, false), NAL_UNIT_CODED_SLICE_RASL_R);
  EXPECT_EQ(f.gop.chooseNalUnitType(16, 0, false), NAL_UNIT_CODED_SLICE_TRAIL_R);
  f.gop.lastCraPoc() = 0;
  EXPECT_EQ(f.gop.chooseNalUnitType(12, 24, false), NAL_UNIT_CODED_SLICE_RADL_R);
  EXPECT_EQ(f.gop.chooseNalUnitType(0, 24, false), NAL_UNIT_CODED_SLICE_IDR_W_RADL);
}

// The GOP entries in the order the coding loop codes them.
std::vector<int> codedEntries(FieldIrapReordering& reorder, int gopSize)
{
  std::vector<int> coded;
  for (int g = 0; g < gopSize; g++)
  {
    g = reorder.adjustGopIndex(g);
    coded.push_back(g);
    g = reorder.restoreGopIndex(g);
  }
  return coded;
}

TEST(TEncGOPFieldIrap, TheIrapFieldAndItsPartnerSwapInBothDirections)
{
  struct Case
  {
    int intraPeriod;
    int irapIndex;
    std::vector<int> order;
  };
  // Entries 1..6, pocLast 7 and 4 fields received: POCs 4..9 (POC = entry + 3).
  const Case cases[] = {
    // Period 4: POC 5 (odd) is the IRAP at entry 1, its partner POC 4 the entry before:
    // the IRAP field is coded first.
    { 4, 1, { 1, 0, 2, 3, 4, 5 } },
    // Period 3: POC 4 (even) is the IRAP at entry 0, its partner POC 5 the entry after:
    // the partner is coded first.
    { 3, 0, { 1, 0, 2, 3, 4, 5 } },
    // Period 6: POC 7 (odd) at entry 3.
    { 6, 3, { 0, 1, 3, 2, 4, 5 } },
    // Period 5: POC 6 (even) at entry 2, partner POC 7 at entry 3.
    { 5, 2, { 0, 1, 3, 2, 4, 5 } },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE("intra period " + std::to_string(c.intraPeriod));
    GopFixture f(6);
    f.top.setDecodingRefreshType(1);
    f.top.setIntraPeriod(c.intraPeriod);
    f.top.setEfficientFieldIRAPEnabled(true);
    FieldIrapReordering reorder;
    reorder.initialize(true, 6, 7, 4, 0, &f.gop, &f.top);
    EXPECT_EQ(reorder.getIrapGopIndex(), c.irapIndex);
    EXPECT_EQ(codedEntries(reorder, 6), c.order);
    EXPECT_FALSE(reorder.isReordering());
  }
  // Frames and a GOP without an IRAP field keep the entry order.
  GopFixture f(6);
  f.top.setDecodingRefreshType(1);
  f.top.setIntraPeriod(64);
  FieldIrapReordering none;
  none.initialize(true, 6, 7, 4, 0, &f.gop, &f.top);
  EXPECT_EQ(none.getIrapGopIndex(), -1);
  EXPECT_EQ(codedEntries(none, 6), (std::vector<int>{ 0, 1, 2, 3, 4, 5 }));
  f.top.setIntraPeriod(4);
  none.initialize(false, 6, 7, 4, 0, &f.gop, &f.top);
  EXPECT_EQ(codedEntries(none, 6), (std::vector<int>{ 0, 1, 2, 3, 4, 5 }));
}

TEST(TEncGOPOrder, PocLsbOfNegativeZeroAndWrappingPocs)
{
  const int cases[][3] = { { 0, 16, 0 },   { 5, 16, 5 },    { 16, 16, 0 },  { 17, 16, 1 }, { -1, 16, 15 },
                           { -16, 16, 0 }, { -17, 16, 15 }, { 300, 256, 44 }, { -300, 256, 212 } };
  for (const auto& c : cases)
  {
    EXPECT_EQ(pocLsb(c[0], c[1]), c[2]) << c[0] << " mod " << c[1];
  }
}

TEST(TEncGOPOrder, GopSizeAndEntryPocs)
{
  GopFixture f(8);
  f.gop.chooseGopSize(0, 1, false);
  EXPECT_EQ(f.gop.getGopSize(), 1);
  f.gop.chooseGopSize(1, 1, true);
  EXPECT_EQ(f.gop.getGopSize(), 1);
  f.gop.chooseGopSize(1, 1, false);
  EXPECT_EQ(f.gop.getGopSize(), 8);

  int poc = -1;
  int timeOffset = -1;
  f.gop.computeEntryPoc(3, 1, 1, true, poc, timeOffset);
  EXPECT_EQ(poc, 1);
  EXPECT_EQ(timeOffset, 1);
  f.gop.chooseGopSize(16, 8, false);
  // Entry 1 has POC offset 2: POC 16 - 8 + 2.
  f.gop.computeEntryPoc(1, 16, 8, false, poc, timeOffset);
  EXPECT_EQ(poc, 10);
  EXPECT_EQ(timeOffset, 2);
  // Fields after the first two count as frames do: the call of 8 fields ending at POC
  // 17 holds POCs 10..17, none of them coded before and none left out.
  f.gop.chooseGopSize(17, 8, true);
  f.gop.computeEntryPoc(1, 17, 8, true, poc, timeOffset);
  EXPECT_EQ(poc, 11);
  EXPECT_EQ(timeOffset, 2);
  std::vector<int> fieldPocs;
  for (int e = 0; e < 8; e++)
  {
    f.gop.computeEntryPoc(e, 17, 8, true, poc, timeOffset);
    fieldPocs.push_back(poc);
  }
  std::sort(fieldPocs.begin(), fieldPocs.end());
  EXPECT_EQ(fieldPocs, (std::vector<int>{ 10, 11, 12, 13, 14, 15, 16, 17 }));
  f.gop.chooseGopSize(0, 1, false);
  f.gop.computeEntryPoc(5, 0, 1, false, poc, timeOffset);
  EXPECT_EQ(poc, 0);
  EXPECT_EQ(timeOffset, 1);

  f.top.setGOPSize(0);
  EXPECT_EXIT(f.gop.chooseGopSize(8, 8, false), testing::ExitedWithCode(1), "");
}

TEST(TEncGOPOrder, BuffersOfAPoc)
{
  GopFixture f(4);
  TestPictureSet set;
  for (int poc : { 4, 1, 2, 3 })
  {
    set.add(poc);
  }
  TComPicYuv recs[4];
  std::list<TComPicYuv*> recList = { &recs[0], &recs[1], &recs[2], &recs[3] };
  TComPic* pic = nullptr;
  TComPicYuv* rec = nullptr;

  f.gop.chooseGopSize(4, 4, false);
  // Time offset 4 of 4 received: the last buffer; offset 1: the fourth from the end.
  f.gop.findPictureForPoc(set.list, recList, 4, 4, pic, rec, 2, false);
  EXPECT_EQ(pic->getPOC(), 2);
  EXPECT_EQ(rec, &recs[3]);
  f.gop.findPictureForPoc(set.list, recList, 4, 1, pic, rec, 3, false);
  EXPECT_EQ(rec, &recs[0]);
  // One buffer per field: fields step as frames do.
  f.gop.findPictureForPoc(set.list, recList, 4, 4, pic, rec, 2, true);
  EXPECT_EQ(rec, &recs[3]);

  EXPECT_EXIT(f.gop.findPictureForPoc(set.list, recList, 4, 4, pic, rec, 7, false), testing::ExitedWithCode(1),
              "");
  // A time offset beyond the received pictures designates no buffer.
  EXPECT_EXIT(f.gop.findPictureForPoc(set.list, recList, 2, 3, pic, rec, 1, false), testing::ExitedWithCode(1),
              "");
}

// A slice at POC currentPoc with its own RPS of the given long-term POCs (all used).
TComSlice* sliceWithLongTerm(TestPictureSet& set, int currentPoc, const std::vector<int>& longTermPocs)
{
  TComSlice* slice = set.current(currentPoc, P_SLICE, makeRPS({ -1 }, { true }, longTermPocs, false, currentPoc));
  *slice->getLocalRPS() = set.rps;
  slice->setRPS(slice->getLocalRPS());
  slice->setRPSidx(-1);
  return slice;
}

std::vector<int> longTermPocs(const TComReferencePictureSet* rps)
{
  std::vector<int> pocs;
  for (int i = rps->getNumberOfPictures() - 1; i >= rps->getNumberOfPositivePictures() + rps->getNumberOfNegativePictures(); i--)
  {
    pocs.push_back(rps->getPOC(i));
  }
  return pocs;
}

TEST(TEncGOPLongTerm, EntriesSortedByMsbWithEqualMsbsInTheirOrder)
{
  TestPictureSet set;
  set.sps.setBitsForPOC(4);  // m = 16
  // Referenced pictures: 3 and 19 share LSB 3; 40 has LSB 8 alone; 33 is not referenced.
  set.add(3);
  set.add(19);
  set.add(40);
  set.add(33, false);
  set.add(49);
  // Entries from the last index: 3 (MSB 0), 40 (MSB 32), 19 (MSB 16), 33 (MSB 32).
  TComSlice* slice = sliceWithLongTerm(set, 50, { 33, 19, 40, 3 });
  slice->getLocalRPS()->setUsed(1, false);  // POC 33
  TEncGOP gop;
  gop.arrangeLongTermPictures(slice, set.list);

  const TComReferencePictureSet* rps = slice->getLocalRPS();
  EXPECT_EQ(longTermPocs(rps), (std::vector<int>{ 40, 33, 19, 3 }));
  struct Expect
  {
    int poc, lsb, cycle;
    bool msbPresent, used;
  };
  // Current MSB 48: cycles (48 - MSB) / 16. 40: no other referenced LSB 8. 33: LSB 1
  // shared by 49 (referenced). 19 and 3 share LSB 3 with each other.
  const Expect expected[] = { { 40, 8, 1, false, true },
                              { 33, 1, 1, true, false },
                              { 19, 3, 2, true, true },
                              { 3, 3, 3, true, true } };
  for (int c = 0; c < 4; c++)
  {
    const int i = rps->getNumberOfPictures() - 1 - c;
    SCOPED_TRACE("POC " + std::to_string(expected[c].poc));
    EXPECT_EQ(rps->getPOC(i), expected[c].poc);
    EXPECT_EQ(rps->getDeltaPOC(i), expected[c].poc - 50);
    EXPECT_EQ(rps->getPocLSBLT(i), expected[c].lsb);
    EXPECT_EQ(rps->getDeltaPocMSBCycleLT(i), expected[c].cycle);
    EXPECT_EQ(rps->getDeltaPocMSBPresentFlag(i), expected[c].msbPresent);
    EXPECT_EQ(rps->getUsed(i), expected[c].used);
  }
  // The short-term entry is untouched.
  EXPECT_EQ(rps->getDeltaPOC(0), -1);
}

TEST(TEncGOPLongTerm, EqualMsbsKeepTheirOrderAndShortTermOnlySetsAreLeftAlone)
{
  TestPictureSet set;
  set.sps.setBitsForPOC(4);
  TComSlice* slice = sliceWithLongTerm(set, 40, { 21, 17, 25 });
  TEncGOP gop;
  gop.arrangeLongTermPictures(slice, set.list);
  EXPECT_EQ(longTermPocs(slice->getLocalRPS()), (std::vector<int>{ 25, 17, 21 }));

  TestPictureSet shortOnly;
  TComSlice* plain = shortOnly.current(8, P_SLICE, makeRPS({ -1 }, { true }));
  plain->setRPSidx(3);
  gop.arrangeLongTermPictures(plain, shortOnly.list);
  EXPECT_EQ(plain->getRPS()->getDeltaPOC(0), -1);
}

TEST(TEncGOPLongTerm, RefusedSets)
{
  TEncGOP gop;
  {
    TestPictureSet set;
    TComSlice* slice = sliceWithLongTerm(set, 40, { 21 });
    slice->setRPSidx(0);
    EXPECT_EXIT(gop.arrangeLongTermPictures(slice, set.list), testing::ExitedWithCode(1), "");
  }
  {
    // A long-term picture after the current MSB.
    TestPictureSet set;
    set.sps.setBitsForPOC(4);
    TComSlice* slice = sliceWithLongTerm(set, 40, { 70 });
    EXPECT_EXIT(gop.arrangeLongTermPictures(slice, set.list), testing::ExitedWithCode(1), "");
  }
  {
    TestPictureSet set;
    TComSlice* slice = sliceWithLongTerm(set, 40, { 21, 21 });
    EXPECT_EXIT(gop.arrangeLongTermPictures(slice, set.list), testing::ExitedWithCode(1), "");
  }
}
}  // namespace
