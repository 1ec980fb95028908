// Slice initialisation of the CABAC writer and parser: the init-table row, the cheaper
// table choice of the writer, the stored window sizes, state copies and the bit-cost
// records built from the contexts.

#include <gtest/gtest.h>

#include "TLibCommon/CuNeighbourhood.h"
#include "TLibCommon/TComBitCounter.h"
#include "TLibCommon/TComStats.h"
#include "TLibDecoder/TDecSbac.h"
#include "TLibEncoder/TEncBinCoderCABACCounter.h"
#include "TLibEncoder/TEncSbac.h"
#include "common/RecordingBinCoder.h"

namespace
{
using namespace vextest;

bool sameProbabilities(const CabacContexts& a, const CabacContexts& b)
{
  for (int i = 0; i < NUM_CABAC_CONTEXTS_IN_USE; i++)
  {
    if (a.at(uint32_t(i)).getProb0() != b.at(uint32_t(i)).getProb0() ||
        a.at(uint32_t(i)).getProb1() != b.at(uint32_t(i)).getProb1())
    {
      return false;
    }
  }
  return true;
}

CuNeighbourhood::Configure cabacInitPresent(bool present)
{
  return [present](TComSPS&, TComPPS& pps) { pps.setCabacInitPresentFlag(present); };
}

TEST(CabacSliceContexts, InitRowSwapAndStoredWindowSizesOnBothSides)
{
  // A P slice signalling the B rows: the probabilities come from the B rows, the window
  // sizes from the P entry of the store.
  const struct
  {
    bool ppsFlag;
    bool sliceFlag;
    int statsEntry;
    int expectedRow;
    uint8_t expectedWindow;
  } cases[] = {
    { true, true, 3, B_SLICE, 6 },
    { false, true, 3, P_SLICE, 6 },
    { true, false, -1, P_SLICE, 4 },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "pps " << c.ppsFlag << " slice " << c.sliceFlag << " entry " << c.statsEntry);
    CuNeighbourhood pic(64, 64, 32, P_SLICE, 8, CHROMA_420, cabacInitPresent(c.ppsFlag));
    TComSlice* slice = pic.slice();
    slice->setSliceQp(37);
    TComStats stats;
    stats.getWindowSizes(P_SLICE, 3)[100] = 6;
    stats.getWindowSizes(B_SLICE, 3)[100] = 7;
    slice->setStats(&stats);
    slice->setStatsEntryIdx(c.statsEntry);
    slice->setCabacInitFlag(c.sliceFlag);
    slice->setEncCABACTableIdx(c.sliceFlag ? B_SLICE : P_SLICE);

    CabacContexts expected;
    expected.initFromTables(c.expectedRow, 37);
    RecordingBinEncoder rec;
    TEncSbac enc;
    enc.init(&rec);
    enc.initSliceContexts(slice);
    ScriptedBinDecoder scr;
    TDecSbac dec;
    dec.init(&scr);
    dec.initSliceContexts(slice);
    EXPECT_TRUE(sameProbabilities(enc.getContexts(), expected));
    EXPECT_TRUE(sameProbabilities(dec.getContexts(), expected));
    EXPECT_EQ(enc.getContexts().at(100).getWindowShift(), c.expectedWindow);
    EXPECT_EQ(dec.getContexts().at(100).getWindowShift(), c.expectedWindow);
    EXPECT_EQ(enc.getContexts().at(99).getWindowShift(), 4);
    EXPECT_EQ(dec.getContexts().at(358).getWindowShift(), 4);
  }
}

TEST(CabacSliceContexts, WriterChoosesTheCheaperInitTable)
{
  CuNeighbourhood pic(64, 64, 32, P_SLICE, 8, CHROMA_420, cabacInitPresent(true));
  TComSlice* slice = pic.slice();
  TComBitCounter sink;
  TEncBinCABACCounter counter;
  TEncSbac enc;
  enc.init(&counter);
  enc.setOutputBitstream(&sink);

  // The second merge-complex context starts near probability 0 of a one in the B row
  // and high in the P row; unused contexts add nothing.
  const struct
  {
    SliceType type;
    int numBins;
    uint32_t bin;
    SliceType expected;
  } cases[] = {
    { P_SLICE, 0, 1, B_SLICE },  // nothing coded: equal costs keep B
    { P_SLICE, 200, 1, P_SLICE },
    { P_SLICE, 200, 0, B_SLICE },
    { B_SLICE, 200, 1, P_SLICE },
    { I_SLICE, 200, 1, I_SLICE },  // no choice in I slices
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.numBins << " x " << c.bin);
    slice->setSliceType(c.type);
    enc.initSliceContexts(slice);
    for (int i = 0; i < c.numBins; i++)
    {
      enc.getEncBinIf()->codeContextBin(c.bin, enc.getContexts().get(CTX_MERGE_COMPLEX_FLAG, 1));
    }
    EXPECT_EQ(enc.chooseCabacInitTable(slice), c.expected);
  }
}

TEST(CabacSliceContexts, WriterStateCopies)
{
  CuNeighbourhood pic(64, 64, 32, B_SLICE);
  TComBitCounter sinkA, sinkB;
  TEncBinCABACCounter coderA, coderB;
  TEncSbac a, b;
  a.init(&coderA);
  a.setOutputBitstream(&sinkA);
  b.init(&coderB);
  b.setOutputBitstream(&sinkB);
  a.initSliceContexts(pic.slice());
  b.initSliceContexts(pic.slice());
  for (int i = 0; i < 50; i++)
  {
    coderA.codeContextBin(1, a.getContexts().get(CTX_LUMA_INTRA_MODE, 0));
    coderA.codeContextBin(1, a.getContexts().get(CTX_MVD, 0));
  }
  b.loadIntraDirModeLuma(&a);
  EXPECT_EQ(b.getContexts().get(CTX_LUMA_INTRA_MODE, 0).getProb0(), a.getContexts().get(CTX_LUMA_INTRA_MODE, 0).getProb0());
  EXPECT_NE(b.getContexts().get(CTX_MVD, 0).getProb0(), a.getContexts().get(CTX_MVD, 0).getProb0());
  EXPECT_EQ(b.getWrittenBitCount(), a.getWrittenBitCount());
  b.load(&a);
  EXPECT_TRUE(sameProbabilities(b.getContexts(), a.getContexts()));

  // Stored probabilities of an entry reach both estimates of a later writer.
  TComStats stats;
  a.storeContextStatesForQp(&stats, B_SLICE, 5, 0, 5);
  TEncSbac c;
  c.init(&coderB);
  c.getContexts().initFromTables(B_SLICE, 30);
  stats.getSlot(B_SLICE, 5).state = 0;
  c.storeContextStatesForQp(&stats, B_SLICE, 5, 1, 5);
  EXPECT_NE(c.getContexts().get(CTX_MVD, 0).getProb1(), a.getContexts().get(CTX_MVD, 0).getProb())
    << "a record without stored contexts loads nothing";
  stats.getSlot(B_SLICE, 5).state = 359;
  c.storeContextStatesForQp(&stats, B_SLICE, 5, 1, 5);
  EXPECT_EQ(c.getContexts().get(CTX_MVD, 0).getProb0(), a.getContexts().get(CTX_MVD, 0).getProb());
  EXPECT_EQ(c.getContexts().get(CTX_MVD, 0).getProb1(), a.getContexts().get(CTX_MVD, 0).getProb());
}

TEST(CabacSliceContexts, LastPositionBitEstimates)
{
  // Entry j of an axis is the cost of a prefix of j ones and a terminating zero; the
  // longest prefix has no terminating bin. A vertical scan codes the transposed
  // position, so the X contexts price the height.
  CuNeighbourhood pic(64, 64, 32, B_SLICE);
  TComBitCounter sink;
  TEncBinCABACCounter counter;
  TEncSbac enc;
  enc.init(&counter);
  enc.setOutputBitstream(&sink);
  enc.initSliceContexts(pic.slice());
  // Make the luma X contexts of the 16-sample size (offset 6, shift 1) distinct.
  for (uint32_t k = 6; k < 10; k++)
  {
    for (uint32_t i = 0; i < 3 * k; i++)
    {
      counter.codeContextBin(i % 3 != 0, enc.getContexts().get(CTX_LAST_X, 0, k));
    }
  }
  auto cost = [&](uint32_t k, uint32_t bin) { return enc.getContexts().get(CTX_LAST_X, 0, k).getBinCost(bin); };
  for (COEFF_SCAN_TYPE scan : { SCAN_DIAG, SCAN_VER })
  {
    SCOPED_TRACE(scan);
    CoeffBitEstimates e{};
    const uint32_t w = scan == SCAN_VER ? 4 : 16;
    const uint32_t h = scan == SCAN_VER ? 16 : 4;
    enc.storeContextStates(&e, w, h, CHANNEL_TYPE_LUMA, scan);
    // Size 16: groups 0..7, bin j with context 6 + (j >> 1).
    const int32_t ones = cost(6, 1) * 2 + cost(7, 1) * 2 + cost(8, 1) * 2;
    EXPECT_EQ(e.lastXBits[0][0], cost(6, 0));
    EXPECT_EQ(e.lastXBits[0][3], cost(6, 1) + cost(6, 1) + cost(7, 1) + cost(7, 0));
    EXPECT_EQ(e.lastXBits[0][6], ones + cost(9, 0));
    EXPECT_EQ(e.lastXBits[0][7], ones + cost(9, 1));
  }
}
}  // namespace
