// Binarisations of the CU and prediction syntax, bin by bin: each case is written by the
// CABAC writer into a recording bin coder, compared with its exact bins and contexts,
// then fed to the parser, which must ask for the same bins and contexts and give back
// the value.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TLibCommon/CuNeighbourhood.h"
#include "TLibCommon/TComCabacSyntax.h"
#include "TLibDecoder/TDecSbac.h"
#include "TLibEncoder/TEncEntropy.h"
#include "TLibEncoder/TEncSbac.h"
#include "common/RecordingBinCoder.h"

namespace
{
using namespace vextest;

// The writer and the parser over recording coders, with contexts of one slice.
struct SyntaxPair
{
  // Both sides take their contexts from the same slice, at construction. The tests therefore
  // change slice settings, such as the number of merge candidates, first and build the pair
  // afterwards.
  explicit SyntaxPair(TComSlice* slice)
  {
    enc.init(&rec);
    dec.init(&scr);
    enc.initSliceContexts(slice);
    dec.initSliceContexts(slice);
  }
  // Writes, then parses the recorded bins; returns the writer's bins. The parser must
  // ask for exactly the recorded bins.
  std::string roundTrip(const std::function<void(TEncSbac&)>& write, const std::function<void(TDecSbac&)>& parse)
  {
    // Clearing first lets one pair serve several calls in a row; the returned text then holds the
    // bins of this call alone.
    rec.clear();
    write(enc);
    // The parser gets its bin values from the script, while the script decoder notes which kind of
    // bin and which context it asked for. A wrong context thus shows up in the text comparison
    // even if the parsed value is right.
    scr.setScript(rec.bins);
    parse(dec);
    EXPECT_EQ(scr.text(), rec.text());
    // The two checks cover opposite errors: a parser that stops early leaves bins unconsumed, and
    // one that reads too far sets the overrun.
    EXPECT_TRUE(scr.allConsumed());
    EXPECT_FALSE(scr.overrun);
    EXPECT_FALSE(dec.hasDecodingError());
    // The caller compares this with a literal string. Without that, a writer and a parser sharing
    // the same mistake would still agree with each other.
    return rec.text();
  }

  // The bin coders are declared before the writer and parser that receive their addresses, so they
  // are constructed first and destroyed last.
  RecordingBinEncoder rec;
  ScriptedBinDecoder scr;
  TEncSbac enc;
  TDecSbac dec;
};

// A B picture of 64 x 64 in 32 x 32 CTUs whose first CU (0, 0) has no neighbours.
class CuSyntax : public ::testing::Test
{
protected:
  // Both parameters have defaults because TEST_F needs a fixture it can construct without
  // arguments. The configure function runs after the fixture's own settings and can override them;
  // an empty one, the default, is skipped.
  explicit CuSyntax(SliceType type = B_SLICE, const CuNeighbourhood::Configure& configure = CuNeighbourhood::Configure())
    : nb(64, 64, 32, type, 8, CHROMA_420, [&configure](TComSPS& sps, TComPPS& pps) {
      sps.setUseLMChroma(true);
      sps.setUseFRUCMgrMode(1);
      sps.setIMV(true);
      sps.setMaxBTDepth(3);
      if (configure)
      {
        configure(sps, pps);
      }
    })
  {
    nb.slice()->setMaxNumMergeCand(5);
  }
  TComDataCU* ctu() { return nb.ctu(0); }
  // Fills a w x h sample area from the CTU's first unit. The arrays hold one entry per 4 x 4 unit,
  // so a 16 x 16 CU takes entries 0 to 15, and entry 15 is the last one to check. The array comes
  // first here, the value first in fillPartRectByte.
  void setByte(uint8_t* array, uint8_t value, uint32_t w, uint32_t h) { ctu()->fillPartRectByte(value, array, 0, w, h); }

  CuNeighbourhood nb;
};

// The code is one 1-bin per step up to the index, then a 0 unless the index is the last candidate.
// Index 2 of 5 gives 1 1 0, index 4 of 5 gives four ones with no 0, and a single candidate needs
// no bins. The context advances with each bin and stays at C46 from the fifth, as index 6 of 7
// shows.
TEST_F(CuSyntax, MergeIndexIsTruncatedUnaryOverTheCandidates)
{
  const struct
  {
    uint32_t numCand;
    uint8_t index;
    const char* bins;
  } cases[] = {
    { 5, 0, "C42:0" },
    { 5, 2, "C42:1 C43:1 C44:0" },
    { 5, 4, "C42:1 C43:1 C44:1 C45:1" },
    { 7, 6, "C42:1 C43:1 C44:1 C45:1 C46:1 C46:1" },
    { 2, 1, "C42:1" },
    { 1, 0, "" },
  };
  nb.placeInter(0, 0, 16, 16, mvRef(0, 0, 0));
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.bins);
    nb.slice()->setMaxNumMergeCand(c.numCand);
    setByte(ctu()->getMergeIndex(), c.index, 16, 16);
    SyntaxPair p(nb.slice());
    // 99 is no valid index, so a parser that leaves the variable alone is noticed. This matters
    // most with one candidate, where no bin is read and 0 must still be returned.
    uint32_t parsed = 99;
    EXPECT_EQ(p.roundTrip([&](TEncSbac& e) { e.codeMergeIndex(ctu(), 0); },
                          [&](TDecSbac& d) { d.parseMergeIndex(ctu(), parsed); }),
              c.bins);
    EXPECT_EQ(parsed, c.index);
  }
}

// The luma direction of the rank among the non-MPM modes.
int modeOfRank(uint32_t rank, const int* mpm)
{
  // Counts through the 67 modes in rising order and skips the six MPMs, leaving ranks 0 to 60.
  // With the MPMs 0, 1, 50, 18, 2 and 34, rank 4 passes 3, 4, 5 and 6 and returns 7. A rank above
  // 60 falls out of the loop and gives -1.
  for (int mode = 0; mode < 67; mode++)
  {
    if (std::find(mpm, mpm + NUM_MOST_PROBABLE_MODES, mode) != mpm + NUM_MOST_PROBABLE_MODES)
    {
      continue;
    }
    if (rank-- == 0)
    {
      return mode;
    }
  }
  return -1;
}

// C60 tells an MPM from the rest. Among the 61 other modes, a rank divisible by 4 is sent as rank
// / 4 in four bins after C69:1, which covers 16 of them. The other 45 are renumbered as rank -
// rank / 4 - 1 and coded in truncated binary: 64 - 45 = 19 values take five bins, the remaining 26
// take six with 19 added.
TEST_F(CuSyntax, LumaIntraModeMpmAndNonMpmCodes)
{
  nb.placeIntra(0, 0, 16, 16, PLANAR_IDX);
  int mpm[NUM_MOST_PROBABLE_MODES];
  ctu()->buildLumaMPMList(0, mpm, false);
  const int expectedMpm[] = { 0, 1, 50, 18, 2, 34 };  // no neighbours
  // The bins in the table hold for exactly this list in this order, so the test stops here if the
  // list differs.
  ASSERT_TRUE(std::equal(mpm, mpm + 6, expectedMpm));
  const struct
  {
    int mode;
    const char* bins;
  } cases[] = {
    { 0, "C60:1 C61:0" },                              // MPM 0, planar class
    { 50, "C60:1 C61:1 C61:1 C63:0" },                 // MPM 2: classes of planar, DC, then 50
    { 34, "C60:1 C61:1 C61:1 C63:1 B:1 B:1" },         // MPM 5: two bypass ones, no terminating bin
    { 2, "C60:1 C61:1 C61:1 C63:1 B:1 B:0" },          // MPM 4
    { modeOfRank(0, mpm), "C60:0 C69:1 B:0 B:0 B:0 B:0" },
    { modeOfRank(8, mpm), "C60:0 C69:1 B:0 B:0 B:1 B:0" },   // selected: 8 / 4 in four bins
    { modeOfRank(60, mpm), "C60:0 C69:1 B:1 B:1 B:1 B:1" },
    { modeOfRank(1, mpm), "C60:0 C69:0 B:0 B:0 B:0 B:0 B:0" },
    { modeOfRank(9, mpm), "C60:0 C69:0 B:0 B:0 B:1 B:1 B:0" },    // 9 - 2 - 1 = 6 < 19: five bins
    { modeOfRank(59, mpm), "C60:0 C69:0 B:1 B:1 B:1 B:1 B:1 B:1" }, // 44 + 19 = 63 in six bins
  };
  EXPECT_EQ(modeOfRank(0, mpm), 3);   // selected remainder 0: the lowest mode that is not an MPM
  EXPECT_EQ(modeOfRank(4, mpm), 7);
  EXPECT_EQ(modeOfRank(60, mpm), 66);
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.mode);
    setByte(ctu()->getIntraDir(CHANNEL_TYPE_LUMA), uint8_t(c.mode), 16, 16);
    SyntaxPair p(nb.slice());
    const std::string bins = p.roundTrip([&](TEncSbac& e) { e.codeLumaIntraMode(ctu(), 0, false, nullptr); },
                                         [&](TDecSbac& d) {
                                           // This runs after the writer has read the real mode. 77
                                           // lies outside 0 to 66, so the mode checked below can
                                           // only come from the parser.
                                           setByte(ctu()->getIntraDir(CHANNEL_TYPE_LUMA), 77, 16, 16);
                                           d.parseLumaIntraMode(ctu(), 0);
                                         });
    EXPECT_EQ(bins, c.bins);
    EXPECT_EQ(ctu()->getIntraDir(CHANNEL_TYPE_LUMA, 0), c.mode);
    EXPECT_EQ(ctu()->getIntraDir(CHANNEL_TYPE_LUMA, 15), c.mode) << "written over the CU";
  }
}

// With linear models enabled, C72 first separates modes 67 to 72 (bin 0) from the ordinary
// candidates (bin 1). An ordinary mode is then sent as its position counted from candidates[6], in
// truncated unary up to 4. With linear models off, the C72 bin is absent and the code starts
// directly at C73.
TEST_F(CuSyntax, ChromaIntraModesWithAndWithoutLinearModels)
{
  nb.placeIntra(0, 0, 16, 16, 50);
  int candidates[NUM_CHROMA_MODE];
  // The list is taken once from the fixture's CU. The pictures built in the loop use the same luma
  // mode 50, so its entries can serve as their chroma modes.
  ctu()->getChromaIntraCandidates(0, candidates);
  const struct
  {
    bool lm;
    int mode;
    const char* bins;
  } cases[] = {
    { true, 67, "C72:0 C78:0 C79:1" },
    { true, 68, "C72:0 C78:1" },
    { true, 69, "C72:0 C78:0 C79:0 C80:0 C81:0" },
    { true, 72, "C72:0 C78:0 C79:0 C80:1 C81:1" },
    { true, candidates[6], "C72:1 C73:0" },
    { true, candidates[8], "C72:1 C73:1 C74:1 C75:0" },
    { true, candidates[10], "C72:1 C73:1 C74:1 C75:1 C76:1" },  // index 4: no terminating bin
    { false, candidates[7], "C73:1 C74:0" },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.bins);
    // The linear model switch belongs to the SPS and is set while the picture is built, so each
    // case gets a picture of its own.
    CuNeighbourhood pic(64, 64, 32, B_SLICE, 8, CHROMA_420, [&](TComSPS& sps, TComPPS&) { sps.setUseLMChroma(c.lm); });
    pic.placeIntra(0, 0, 16, 16, 50, uint8_t(c.mode));
    TComDataCU* cu = pic.ctu(0);
    SyntaxPair p(pic.slice());
    EXPECT_EQ(p.roundTrip([&](TEncSbac& e) { e.codeChromaIntraMode(cu, 0); },
                          [&](TDecSbac& d) {
                            // Wipes the mode the writer has just used, so the check after the
                            // round trip sees what the parser stored.
                            cu->fillPartRectByte(0, cu->getIntraDir(CHANNEL_TYPE_CHROMA), 0, 16, 16);
                            d.parseChromaIntraMode(cu, 0);
                          }),
              c.bins);
    EXPECT_EQ(cu->getIntraDir(CHANNEL_TYPE_CHROMA, 0), c.mode);
  }
}

// The bins come in the order non-zero flag of both components (C94), greater-than-one flag of the
// non-zero ones (C95), then remainder and sign of the horizontal and of the vertical component.
// The stored MVD is divided by 4, 16 or 64 for precision 0, 1 or 2. The parser does not undo the
// adaptive part: 32 at precision 1 is coded as 2 and comes back as 8.
TEST_F(CuSyntax, MvdComponentsAndPrecision)
{
  // MVDs in 1/16 sample; coded at quarter sample, or at 1 or 4 samples under adaptive
  // precision. The parser stores four times the coded value.
  const struct
  {
    int hor, ver;
    uint8_t precision;
    const char* bins;
    int parsedHor, parsedVer;
  } cases[] = {
    { -12, 0, 0, "C94:1 C94:0 C95:1 B:0 B:1 B:1", -12, 0 },  // (-3, 0): EG1 of 1, sign
    { 0, 0, 0, "C94:0 C94:0", 0, 0 },
    { 4, -4, 0, "C94:1 C94:1 C95:0 C95:0 B:0 B:1", 4, -4 },
    { 32, -16, 1, "C94:1 C94:1 C95:1 C95:0 B:0 B:0 B:0 B:1", 8, -4 },  // integer (2, -1)
    { 64, 0, 2, "C94:1 C94:0 C95:0 B:0", 4, 0 },                       // four samples: 1
    { 4 * 7, 0, 0, "C94:1 C94:0 C95:1 B:1 B:0 B:1 B:1 B:0", 28, 0 },   // 7 - 2 = 5: EG1 10 11
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.bins);
    // The parser writes its result into the same motion field, so CU, MVD and precision are set up
    // afresh for each case.
    nb.placeInter(0, 0, 16, 16, mvRef(0, 0, 0));
    ctu()->getCUMvField(REF_PIC_LIST_0)->setMvd(0, MotionVector(c.hor, c.ver));
    setByte(ctu()->getiMVFlag(), c.precision, 16, 16);
    SyntaxPair p(nb.slice());
    EXPECT_EQ(p.roundTrip([&](TEncSbac& e) { e.codeMvd(ctu(), 0, REF_PIC_LIST_0); },
                          [&](TDecSbac& d) { d.parseMvd(ctu(), 0, 0, 0, REF_PIC_LIST_0); }),
              c.bins);
    EXPECT_EQ(ctu()->getCUMvField(REF_PIC_LIST_0)->getMvd(0), MotionVector(c.parsedHor, c.parsedVer));
    // Unit 15 is the last of the 16 x 16 CU; the MVD has to reach it as well as the first unit.
    EXPECT_EQ(ctu()->getCUMvField(REF_PIC_LIST_0)->getMvd(15), MotionVector(c.parsedHor, c.parsedVer));
  }
}

// The first bin alone says bi-prediction (direction 3), in a context chosen by CU size: C87 plus 5
// - (log2(size) - 2), at most 3. For 32 that is 5 - 3 = 2, hence C89. If the bin is 0, C91 picks
// list 0 (direction 1) or list 1 (direction 2).
TEST_F(CuSyntax, InterDirectionAndReferenceIndex)
{
  const struct
  {
    uint32_t size;
    uint8_t dir;
    const char* bins;
  } dirCases[] = {
    { 16, 3, "C90:1" },         // context 5 - 2 = 3
    { 16, 1, "C90:0 C91:0" },
    { 32, 2, "C89:0 C91:1" },   // context 5 - 3 = 2
    { 8, 3, "C90:1" },          // 5 - 1 clipped to 3
  };
  for (const auto& c : dirCases)
  {
    SCOPED_TRACE(c.bins);
    nb.placeInter(0, 0, c.size, c.size, mvRef(0, 0, 0));
    setByte(ctu()->getInterDir(), c.dir, c.size, c.size);
    SyntaxPair p(nb.slice());
    // 0 is not a coded direction, so the comparison fails if the parser sets nothing.
    uint32_t parsed = 0;
    EXPECT_EQ(p.roundTrip([&](TEncSbac& e) { e.codeInterDirection(ctu(), 0); },
                          [&](TDecSbac& d) { d.parseInterDirection(ctu(), parsed, 0); }),
              c.bins);
    EXPECT_EQ(parsed, c.dir);
  }

  // Truncated unary up to numRef - 1: the first two bins have contexts C92 and C93, the third is a
  // bypass bin. With four references, index 3 is three ones without a closing 0; with two
  // references, index 1 is one bin.
  const struct
  {
    int numRef;
    int refIdx;
    const char* bins;
  } refCases[] = {
    { 4, 0, "C92:0" }, { 4, 1, "C92:1 C93:0" }, { 4, 2, "C92:1 C93:1 B:0" }, { 4, 3, "C92:1 C93:1 B:1" },
    { 2, 1, "C92:1" }, { 3, 2, "C92:1 C93:1" },
  };
  for (const auto& c : refCases)
  {
    SCOPED_TRACE(c.bins);
    nb.slice()->setNumRefIdx(REF_PIC_LIST_1, c.numRef);
    // List 0 gets no motion, so the CU predicts from list 1 only, the list whose index is coded
    // here.
    nb.placeInter(0, 0, 16, 16, noMotion(), mvRef(0, 0, c.refIdx));
    SyntaxPair p(nb.slice());
    int parsed = -1;
    EXPECT_EQ(p.roundTrip([&](TEncSbac& e) { e.codeRefIndex(ctu(), 0, REF_PIC_LIST_1); },
                          [&](TDecSbac& d) { d.parseRefIndex(ctu(), parsed, REF_PIC_LIST_1); }),
              c.bins);
    EXPECT_EQ(parsed, c.refIdx);
  }
}

// The allowed modes form a four-bit mask. Restriction 1 takes away 8, the horizontal binary split
// (15 to 7), and restriction 2 takes away 4, the vertical binary split (15 to 11). The triple bin
// C13 is sent only if the chosen direction still has both kinds; otherwise the kind is already
// known after C8.
TEST_F(CuSyntax, BinarySplitModesOverTheAllowedModes)
{
  // A 16 x 16 quadtree leaf of a 32 x 32 CTU (area depth 0): split bin with the
  // neighbour context 0, direction bin C8 (square), triple bin C13.
  const struct
  {
    int restriction;  // 1 no horizontal binary, 2 no vertical binary
    uint32_t expectedAllowed;
    uint32_t nibble;
    const char* bins;
  } cases[] = {
    { 0, 15, SPLIT_CODE_NONE, "C5:0" },
    { 0, 15, SPLIT_CODE_HOR_BT, "C5:1 C8:0 C13:0" },
    { 0, 15, SPLIT_CODE_VER_TT, "C5:1 C8:1 C13:1" },
    { 1, 7, SPLIT_CODE_HOR_TT, "C5:1 C8:0" },          // the only horizontal mode left
    { 1, 7, SPLIT_CODE_VER_BT, "C5:1 C8:1 C13:0" },
    { 2, 11, SPLIT_CODE_VER_TT, "C5:1 C8:1" },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.bins);
    CuNeighbourhood pic(64, 64, 32, B_SLICE, 8, CHROMA_420,
                        [](TComSPS& sps, TComPPS&) { sps.setMaxBTDepth(3); });
    TComDataCU* cu = pic.squareCu(0, 0, 16);
    cu->setSplitRestriction(c.restriction);
    // Checked before coding because the mask decides which bins exist; a wrong mask would
    // otherwise appear only as a puzzling bin mismatch.
    ASSERT_EQ(cu->getAllowedSplitModes(0, 16, 16, 0), c.expectedAllowed);
    cu->storeBTSplitMode(c.nibble, 16, 16, 0);
    SyntaxPair p(pic.slice());
    EXPECT_EQ(p.roundTrip([&](TEncSbac& e) { e.codeBTSplitMode(cu, 0, 16, 16); },
                          [&](TDecSbac& d) {
                            // Resets the stored split, so the value compared below is the parser's
                            // own.
                            cu->storeBTSplitMode(0, 16, 16, 0);
                            d.parseBTSplitMode(cu, 0, 16, 16, 0);
                          }),
              c.bins);
    // A triple split marks its first part as a quarter.
    EXPECT_EQ(cu->getBTSplitModeAt(0, 0) & ~SPLIT_CODE_QUARTER_BIT, c.nibble);
  }
}

// C47 tells whether the mode is non-zero. C50 then separates mode 1 (bin 1) from modes 2 and 3,
// and a last bin separates 2 (bin 1) from 3 (bin 0). The context of that last bin depends on the
// size: C53 for 16, C54 for 8. With one reference per list, the C50 bin is left out.
TEST_F(CuSyntax, FrucModeBins)
{
  const struct
  {
    int numRef;   // per list
    uint32_t size;
    uint8_t mode;
    const char* bins;
  } cases[] = {
    { 2, 16, 0, "C47:0" },
    { 2, 16, 1, "C47:1 C50:1" },
    { 2, 16, 2, "C47:1 C50:0 C53:1" },
    { 2, 16, 3, "C47:1 C50:0 C53:0" },
    { 1, 8, 2, "C47:1 C54:1" },   // no kind bin: bilateral matching is not available
    { 1, 16, 3, "C47:1 C53:0" },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.bins);
    nb.slice()->setNumRefIdx(REF_PIC_LIST_0, c.numRef);
    nb.slice()->setNumRefIdx(REF_PIC_LIST_1, c.numRef);
    nb.placeInter(0, 0, c.size, c.size, mvRef(0, 0, 0));
    setByte(ctu()->getFRUCMgrMode(), c.mode, c.size, c.size);
    SyntaxPair p(nb.slice());
    EXPECT_EQ(p.roundTrip([&](TEncSbac& e) { e.codeFRUCMgrMode(ctu(), 0, 0); },
                          [&](TDecSbac& d) {
                            // 9 is not one of the modes 0 to 3, so mode 0 is also seen to be
                            // written by the parser.
                            setByte(ctu()->getFRUCMgrMode(), 9, c.size, c.size);
                            d.parseFRUCMgrMode(ctu(), 0);
                          }),
              c.bins);
    EXPECT_EQ(ctu()->getFRUCMgrMode(0), c.mode);
  }
}

// One pair and one CU serve the whole test, so state left by one step is visible to the next. The
// strings record context numbers, not probabilities, so earlier steps do not disturb the expected
// bins.
TEST_F(CuSyntax, OneBinFlagsAndSmallIndices)
{
  nb.placeInter(0, 0, 16, 16, mvRef(4, 4, 0));
  TComDataCU* cu = ctu();
  SyntaxPair p(nb.slice());
  auto setAll = [&](uint8_t* array, uint8_t v) { cu->fillPartRectByte(v, array, 0, 16, 16); };

  setAll(cu->getSkipFlag(), 1);
  EXPECT_EQ(p.roundTrip([&](TEncSbac& e) { e.codeCuSkipFlag(cu, 0); },
                        [&](TDecSbac& d) {
                          setAll(cu->getSkipFlag(), 0);
                          // The merge flag is cleared too, because parsing a skip flag of 1 has to
                          // set it without a bin of its own.
                          setAll(cu->getMergeFlag(), 0);
                          d.parseCuSkipFlag(cu, 0);
                        }),
            "C16:1");
  EXPECT_EQ(cu->getSkipFlag(0), 1);
  EXPECT_EQ(cu->getMergeFlag(0), 1) << "a skipped CU is merged";
  EXPECT_TRUE(cu->isInter(0));

  // The index goes out as three binary digits, highest first: 5 is 1 0 1, with a context for the
  // first digit and bypass for the other two.
  setAll(cu->getMergeComplexIndex(), 5);
  uint32_t index = 0;
  EXPECT_EQ(p.roundTrip([&](TEncSbac& e) { e.codeMergeComplexIndex(cu, 0); },
                        [&](TDecSbac& d) { d.parseMergeComplexIndex(cu, 0, index); }),
            "C357:1 B:0 B:1");
  EXPECT_EQ(index, 5u);

  cu->setMVPIdxSubParts(1, REF_PIC_LIST_0, 0);
  int mvpIdx = 0;
  EXPECT_EQ(p.roundTrip([&](TEncSbac& e) { e.codeMvpIndex(cu, 0, REF_PIC_LIST_0); },
                        [&](TDecSbac& d) { d.parseMvpIndex(mvpIdx); }),
            "C303:1");
  EXPECT_EQ(mvpIdx, 1);

  // The skip step left the merge flag at 1; from here on the CU is treated as not merged.
  setAll(cu->getMergeFlag(), 0);
  // The first bin tells quarter-sample precision from the coarser ones, the second picks between 1
  // and 2.
  for (uint8_t precision : { 0, 1, 2 })
  {
    setAll(cu->getiMVFlag(), precision);
    const char* expected = precision == 0 ? "C329:0" : precision == 1 ? "C329:1 C332:0" : "C329:1 C332:1";
    EXPECT_EQ(p.roundTrip([&](TEncSbac& e) { e.codeiMVFlag(cu, 0); },
                          [&](TDecSbac& d) {
                            setAll(cu->getiMVFlag(), 0);
                            d.parseiMVFlag(cu, 0);
                          }),
              expected);
    EXPECT_EQ(cu->getiMVFlag(0), precision);
  }

  // Flag and type are coded in one round trip because their order matters: parsing the flag resets
  // the type, so a type parsed earlier would be lost.
  setAll(cu->getAffineFlag(), 1);
  setAll(cu->getAffineParamFlag(), 1);
  EXPECT_EQ(p.roundTrip(
              [&](TEncSbac& e) {
                e.codeAffineFlag(cu, 0);
                e.codeAffineTypeFlag(cu, 0);
              },
              [&](TDecSbac& d) {
                setAll(cu->getAffineFlag(), 0);
                d.parseAffineFlag(cu, 0);
                // The type is still 1 from the setup above, so a 0 here is the work of
                // parseAffineFlag.
                EXPECT_EQ(cu->getAffineParamFlag(0), 0) << "the affine flag resets the type";
                d.parseAffineTypeFlag(cu, 0);
              }),
            "C347:1 C351:1");
  EXPECT_TRUE(cu->isAffine(0));
  EXPECT_EQ(cu->getAffineParamFlag(0), 1);

  // These calls handle plain values and need no CU. The two bypass bits go out highest first, so 2
  // is 1 0, and index 3 selects C109.
  EXPECT_EQ(p.roundTrip(
              [&](TEncSbac& e) {
                e.codeTwoBypassBits(2);
                e.codeContextFlag(1);
                e.codeIndexedContextBin(1, 3);
              },
              [&](TDecSbac& d) {
                EXPECT_EQ(d.parseTwoBypassBits(), 2u);
                EXPECT_EQ(d.parseContextFlag(), 1u);
                uint32_t bin = 0;
                d.parseIndexedContextBin(bin, 3);
                EXPECT_EQ(bin, 1u);
              }),
            "B:1 B:0 C358:1 C109:1");
}

TEST_F(CuSyntax, QuadtreeSplitFlagStopsAtTheMinimumSize)
{
  // Minimum QT size 8 in P and B slices: depth 2 of a 32 x 32 CTU codes nothing.
  TComDataCU* cu = ctu();
  SyntaxPair p(nb.slice());
  // Depth 2 stored in the CTU is what makes the writer, asked at depth 1, signal a split.
  cu->fillPartRectByte(2, cu->getDepth(), 0, 32, 32);
  EXPECT_EQ(p.roundTrip([&](TEncSbac& e) { e.codeQtSplitFlag(cu, 0, 1); },
                        [&](TDecSbac& d) {
                          cu->fillPartRectByte(0, cu->getDepth(), 0, 32, 32);
                          d.parseQtSplitFlag(cu, 0, 1);
                        }),
            "C0:1");
  EXPECT_EQ(cu->getDepth(0), 2);
  // At depth 1 the block is 16 x 16, so its first quadrant is 8 x 8, that is units 0 to 3. Unit 4
  // begins the next quadrant and must keep the cleared depth.
  EXPECT_EQ(cu->getDepth(3), 2);
  EXPECT_EQ(cu->getDepth(4), 0) << "a split marks only the first quadrant";
  EXPECT_EQ(p.roundTrip([&](TEncSbac& e) { e.codeQtSplitFlag(cu, 0, 2); },
                        [&](TDecSbac& d) { d.parseQtSplitFlag(cu, 0, 2); }),
            "");
  EXPECT_EQ(cu->getDepth(0), 2);
}

TEST_F(CuSyntax, AffineControlPointMvdsAtTheCorners)
{
  // Two control points: the second MVD is top-right, or bottom-left for a CU at least
  // twice as tall as wide; the parser fills the corner units as the motion field does.
  const struct
  {
    uint32_t w, h;
    uint8_t threePoints;
    bool secondAtBottomLeft;
  } cases[] = { { 16, 16, 0, false }, { 32, 16, 0, false }, { 16, 32, 0, true }, { 16, 16, 1, false } };
  TEncEntropy front;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " three " << int(c.threePoints));
    nb.placeInter(0, 0, c.w, c.h, mvRef(0, 0, 0));
    TComDataCU* cu = ctu();
    cu->fillPartRectByte(1, cu->getAffineFlag(), 0, c.w, c.h);
    cu->fillPartRectByte(c.threePoints, cu->getAffineParamFlag(), 0, c.w, c.h);
    // A corner is addressed by the first sample of its 4 x 4 unit, hence the width or height less
    // 4.
    const uint32_t tr = CabacSyntax::partAtOffset(cu, 0, c.w - 4, 0);
    const uint32_t bl = CabacSyntax::partAtOffset(cu, 0, 0, c.h - 4);
    const uint32_t br = CabacSyntax::partAtOffset(cu, 0, c.w - 4, c.h - 4);
    CuMotionField* field = cu->getCUMvField(REF_PIC_LIST_0);
    // Three corners get an MVD even where only two are coded. After parsing, the uncoded corner
    // must read as the default vector, which shows that the old value does not survive. The
    // components are multiples of 4 and so pass through quarter-sample coding unchanged.
    field->setMvd(0, MotionVector(4, 0));
    field->setMvd(tr, MotionVector(8, 0));
    field->setMvd(bl, MotionVector(0, 12));
    SyntaxPair p(nb.slice());
    // The front end is shared by the cases but the writer belongs to this iteration's pair, so it
    // has to be connected again each time. The write step ignores its argument, as the front end
    // already leads to the same writer.
    front.setEntropyCoder(&p.enc);
    p.roundTrip([&](TEncSbac&) { front.encodeMvd(cu, 0, REF_PIC_LIST_0); },
                [&](TDecSbac& d) { d.parseAffineMvd(cu, 0, 0, 0, REF_PIC_LIST_0); });
    const MotionVector cp0(4, 0);
    const MotionVector cp1 = (c.threePoints || !c.secondAtBottomLeft) ? MotionVector(8, 0) : MotionVector();
    const MotionVector cp2 = (c.threePoints || c.secondAtBottomLeft) ? MotionVector(0, 12) : MotionVector();
    EXPECT_EQ(field->getMvd(0), cp0);
    EXPECT_EQ(field->getMvd(tr), cp1);
    EXPECT_EQ(field->getMvd(bl), cp2);
    // The fourth corner is not coded but follows from the others. For 16 x 32 with two points it
    // is (0, 0) + (0, 12) - (4, 0) = (-4, 12); with three points it is (8, 0) + (0, 12) - (4, 0) =
    // (4, 12).
    EXPECT_EQ(field->getMvd(br), cp1 + cp2 - cp0);
  }
}
}  // namespace

namespace
{
using namespace vextest;

TEST(CuSyntaxLimits, ReducedResolutionFlagContextFromTheLeftCtu)
{
  // Three CTUs in one row. CTU 0 has no left neighbour and uses C22, CTU 1 sees the flag set on
  // its left and uses C23, and CTU 2 sees it clear and uses C22 again.
  CuNeighbourhood pic(96, 32, 32, I_SLICE);
  pic.ctu(0)->setReducedResolution(CHANNEL_TYPE_LUMA, true);
  pic.ctu(2)->setReducedResolution(CHANNEL_TYPE_LUMA, true);
  const struct
  {
    uint32_t addr;
    const char* bins;
  } cases[] = { { 0, "C22:1" }, { 1, "C23:0" }, { 2, "C22:1" } };
  SyntaxPair p(pic.slice());
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.bins);
    TComDataCU* ctu = pic.ctu(c.addr);
    const bool flag = ctu->isReducedResolution(CHANNEL_TYPE_LUMA);
    EXPECT_EQ(p.roundTrip([&](TEncSbac& e) { e.codeChannelNeighbourFlag(ctu, CHANNEL_TYPE_LUMA); },
                          [&](TDecSbac& d) {
                            // The flag is inverted so that the parser has to write it back. The
                            // next CTU takes its context from it, so a wrong value would also
                            // change the following case.
                            ctu->setReducedResolution(CHANNEL_TYPE_LUMA, !flag);
                            d.parseChannelNeighbourFlag(ctu, CHANNEL_TYPE_LUMA);
                          }),
              c.bins);
    EXPECT_EQ(ctu->isReducedResolution(CHANNEL_TYPE_LUMA), flag);
  }
}

TEST(CuSyntaxLimits, MaximumBinaryDepthAtASinglePictureEdge)
{
  // 32 x 32 CTUs over a 64 x 48 picture: the bottom row crosses only the bottom edge,
  // one halving of the CTU size. The raise counts from the depth of the maximum BT size
  // (not the minimum QT size, 8 here): max(1, 1 - depth + 3).
  CuNeighbourhood pic(64, 48, 32, P_SLICE, 8, CHROMA_420, [](TComSPS& sps, TComPPS&) { sps.setMaxBTDepth(1); });
  // The halvings are derived by this call, before any depth is asked for. The bottom row has 48 -
  // 32 = 16 of its 32 lines inside the picture, which gives one halving.
  pic.slice()->deriveBoundaryHalvings();
  ASSERT_EQ(pic.slice()->getHeightHalvings(), 1);
  const struct
  {
    uint32_t maxBTSize;
    uint32_t sizeDepth;
    uint32_t edgeDepth;
  } cases[] = { { 32, 0, 4 }, { 16, 1, 3 }, { 8, 2, 2 }, { 4, 3, 1 } };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.maxBTSize);
    pic.slice()->setMaxBTSize(c.maxBTSize);
    // The size depth counts the halvings from the 32 x 32 CTU down to the maximum BT size, so 8
    // gives 2. CTU 0 lies fully inside the picture and keeps the configured depth of 1. CTU 2
    // opens the bottom row and gets the raised depth, here 1 - 2 + 3 = 2.
    EXPECT_EQ(CabacSyntax::getMaxBTSizeDepth(pic.slice()), c.sizeDepth);
    EXPECT_EQ(CabacSyntax::getMaxBTDepth(pic.ctu(0), 0), 1u);
    EXPECT_EQ(CabacSyntax::getMaxBTDepth(pic.ctu(2), 0), c.edgeDepth);
  }
}

TEST(CuSyntaxLimits, OutOfRangeMvdIsADecodingError)
{
  // An Exp-Golomb prefix of 32 ones cannot come from the writer; the parser stops the
  // code, raises the error and stores a bounded value.
  CuNeighbourhood pic(64, 64, 32, B_SLICE);
  pic.placeInter(0, 0, 16, 16, mvRef(0, 0, 0));
  // The script opens a horizontal component of at least 2 with a zero vertical one, so the bins
  // that follow are its Exp-Golomb prefix. Forty ones exceed the limit of 32, so the parser has to
  // stop by itself before the script runs out.
  std::vector<RecordedBin> script = { { 'C', 1, 94 }, { 'C', 0, 94 }, { 'C', 1, 95 } };
  for (int i = 0; i < 40; i++)
  {
    script.push_back({ 'B', 1, -1 });
  }
  ScriptedBinDecoder scr(script);
  TDecSbac dec;
  dec.init(&scr);
  dec.initSliceContexts(pic.slice());
  dec.parseMvd(pic.ctu(0), 0, 0, 0, REF_PIC_LIST_0);
  EXPECT_TRUE(dec.hasDecodingError());
  EXPECT_STREQ(dec.getDecodingError(), "motion vector difference (abs_mvd_minus2) of more than 32 Exp-Golomb bins");
  const MotionVector mvd = pic.ctu(0)->getCUMvField(REF_PIC_LIST_0)->getMvd(0);
  EXPECT_LE(std::abs(mvd.getHor()), 4 * 8191);
  // The error stays readable until it is cleared, after which the parser reports none.
  dec.clearDecodingError();
  EXPECT_FALSE(dec.hasDecodingError());
}
}  // namespace

namespace
{
using namespace vextest;

TEST(CuSyntaxLimits, ChromaTreeUsesItsOwnMinimumQuadtreeSize)
{
  // I slice: minimum QT size 8 for luma (depth 2 of a 32 x 32 CTU), 4 for the chroma tree.
  CuNeighbourhood pic(64, 64, 32, I_SLICE);
  TComDataCU* cu = pic.ctu(0);
  SyntaxPair p(pic.slice());
  auto qtAtDepth2 = [&]() {
    return p.roundTrip([&](TEncSbac& e) { e.codeQtSplitFlag(cu, 0, 2); }, [&](TDecSbac& d) { d.parseQtSplitFlag(cu, 0, 2); });
  };
  // The slice's channel type selects the tree, and with it the minimum size. For luma an 8 x 8
  // block is already at the minimum, so neither side handles a bin.
  pic.slice()->setTextType(CHANNEL_TYPE_LUMA);
  cu->fillPartRectByte(2, cu->getDepth(), 0, 32, 32);
  EXPECT_EQ(qtAtDepth2(), "");
  pic.slice()->setTextType(CHANNEL_TYPE_CHROMA);
  // Depth 3 stands for 4 x 4 blocks, so the writer, asked at depth 2, has a split to signal, which
  // the chroma tree allows.
  cu->fillPartRectByte(3, cu->getDepth(), 0, 32, 32);
  EXPECT_EQ(qtAtDepth2().substr(0, 2), "C0");
  EXPECT_EQ(cu->getDepth(0), 3);
}

TEST(CuSyntaxLimits, PcmSamplesOfAMonochromeCu)
{
  // 4:0:0: the luma samples only, as raw codes between the PCM alignment and the restart.
  CuNeighbourhood pic(64, 64, 32, I_SLICE, 8, CHROMA_400, [](TComSPS& sps, TComPPS&) {
    // With a PCM depth of 6 bits, the sample values 0 to 63 used below just fit and come back
    // unchanged.
    sps.setUsePCM(true);
    sps.setPCMBitDepth(CHANNEL_TYPE_LUMA, 6);
  });
  pic.placeIntra(0, 0, 8, 8, DC_IDX);
  TComDataCU* cu = pic.ctu(0);
  cu->setPCMFlagSubParts(0, 2);
  for (int i = 0; i < 64; i++)
  {
    cu->getPCMSample(COMPONENT_Y)[i] = Pel(i);
  }
  SyntaxPair p(pic.slice());
  const std::string bins = p.roundTrip([&](TEncSbac& e) { e.codePcmSamples(cu, 0); },
                                       [&](TDecSbac& d) {
                                         std::fill_n(cu->getPCMSample(COMPONENT_Y), 64, Pel(0));
                                         d.parsePcmSamples(cu, 0, 2);
                                       });
  // In the recorded text, T:1 is the terminating bin that announces PCM, P the alignment, R6 a raw
  // code of six bits and S the restart. The 64 R codes are one for each sample of the 8 x 8 luma
  // block, so no chroma was written.
  EXPECT_EQ(bins.substr(0, 13), "T:1 P R6:0 R6");
  EXPECT_EQ(bins.substr(bins.size() - 7), "R6:63 S");
  EXPECT_EQ(std::count(bins.begin(), bins.end(), 'R'), 64);
  for (int i = 0; i < 64; i++)
  {
    ASSERT_EQ(cu->getPCMSample(COMPONENT_Y)[i], i);
  }
  EXPECT_EQ(cu->getPCMFlag(0), 1);
}
}  // namespace
