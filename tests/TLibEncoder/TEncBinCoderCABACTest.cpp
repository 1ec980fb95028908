/*
 * Checks the arithmetic bin coder by the bits it writes, and the bit counter by how well it
 * predicts them. Coder and counter take the same calls: a sink is attached, coding is started,
 * bins go in, and finishing flushes into the sink. The coder writes real bits to an output stream,
 * while the counter adds up costs in units of 1/32768 bit and hands over whole bits. Context
 * models belong to the caller and adapt as context bins are coded, so two coders that are compared
 * need their own copies.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "TLibCommon/ContextModel.h"
#include "TLibCommon/TComBitCounter.h"
#include "TLibCommon/TComOutputBitstream.h"
#include "TLibEncoder/TEncBinCoderCABAC.h"
#include "TLibEncoder/TEncBinCoderCABACCounter.h"
#include "common/BitstreamTestSupport.h"
#include "common/TestSupport.h"

namespace
{
TEST(TEncBinCABAC, StartThenFinishWritesOneZeroBit)
{
  TComOutputBitstream bs;
  TEncBinCABAC coder;
  coder.attachBitstream(&bs);
  coder.startCoding();
  EXPECT_EQ(coder.getWrittenBitCount(), 0u);
  coder.finishCoding();
  EXPECT_EQ(bs.getWrittenBitCount(), 1u);
  // One bit does not fill a byte, so its value is checked in the pending bits.
  EXPECT_EQ(bs.getPendingBits(), 0);
}

TEST(TEncBinCABAC, AlignedBypassBitsAppearUnchanged)
{
  TComOutputBitstream bs;
  TEncBinCABAC coder;
  coder.attachBitstream(&bs);
  coder.startCoding();
  ContextModel ctx;
  ctx.init(30, 140);
  coder.codeContextBin(1, ctx);
  coder.codeContextBin(0, ctx);
  coder.codeTerminatingBin(1);  // leaves the range at 256
  const uint32_t pattern = 0xDEADBEEF;
  // The 32 bits go out as 12 + 1 + 19, so grouped and single bypass calls must join without a gap.
  // The context bins before them leave the pattern at no fixed bit position, hence the search in
  // the bit string.
  coder.codeBypassBins(pattern >> 20, 12);
  coder.codeBypassBin((pattern >> 19) & 1);
  coder.codeBypassBins(pattern & 0x7FFFF, 19);
  coder.finishCoding();
  EXPECT_NE(vextest::bitString(bs).find("11011110101011011011111011101111"), std::string::npos);
}

// A slice-like sequence of context bins on skewed contexts, bypass runs and bins at
// range 256 after alignment: the counter's estimate stays close to the bits that the
// real coder writes for it.
TEST(TEncBinCABACCounter, EstimateMatchesCodedBits)
{
  const uint32_t seed = vextest::testSeed();
  SCOPED_TRACE(vextest::seedTrace(seed));
  std::mt19937 rng(seed);
  for (int iter = 0; iter < 50; iter++)
  {
    const int numContexts = 8;
    ContextModel coded[numContexts], counted[numContexts];
    uint32_t oneInThousand[numContexts];
    for (int c = 0; c < numContexts; c++)
    {
      coded[c].init(int(rng() % 52), int(rng() % 256));
      coded[c].setWindowShift(uint8_t(4 + rng() % 4));
      // Copied after the window shift is set, so both models start alike and adapt at the same
      // rate.
      counted[c] = coded[c];
      oneInThousand[c] = rng() % 1000;
    }
    TComOutputBitstream bs;
    TComBitCounter sink;
    TEncBinCABAC coder;
    TEncBinCABACCounter counter;
    coder.attachBitstream(&bs);
    counter.attachBitstream(&sink);
    coder.startCoding();
    counter.startCoding();
    for (int i = 0; i < 20000; i++)
    {
      const uint32_t op = rng() % 100;
      if (op < 85)
      {
        const int c = int(rng() % numContexts);
        const uint32_t bin = rng() % 1000 < oneInThousand[c] ? 1 : 0;
        coder.codeContextBin(bin, coded[c]);
        counter.codeContextBin(bin, counted[c]);
      }
      else if (op < 95)
      {
        const uint32_t n = 1 + rng() % 16;
        const uint32_t v = uint32_t(rng()) & ((1u << n) - 1);
        coder.codeBypassBins(v, n);
        counter.codeBypassBins(v, n);
      }
      else
      {
        const uint32_t bin = rng() & 1;
        coder.codeBypassBin(bin);
        counter.codeBypassBin(bin);
      }
    }
    coder.codeTerminatingBin(1);
    counter.codeTerminatingBin(1);
    coder.finishCoding();
    counter.finishCoding();
    for (int c = 0; c < numContexts; c++)
    {
      // The counter has to adapt the models just as the coder does; otherwise its later estimates
      // would rest on other probabilities.
      ASSERT_EQ(coded[c].getProb0(), counted[c].getProb0());
      ASSERT_EQ(coded[c].getProb1(), counted[c].getProb1());
    }
    const double actual = bs.getWrittenBitCount();
    const double estimate = sink.getWrittenBitCount();
    // The margin is 1 percent plus 16 bits: 216 bits for a stream of 20000.
    EXPECT_NEAR(estimate, actual, 0.01 * actual + 16) << "iteration " << iter;
  }
}

TEST(TEncBinCABACCounter, TerminatingBinsAlignmentAndReset)
{
  TComBitCounter sink;
  TEncBinCABACCounter counter;
  counter.attachBitstream(&sink);
  counter.startCoding();
  counter.codeTerminatingBin(1);
  EXPECT_EQ(counter.getFracBits(), 9u * 32768);
  counter.codeTerminatingBin(0);
  // A terminating 0 costs 92/32768 of a bit, about 0.003; the written count below rounds down to
  // whole bits.
  EXPECT_EQ(counter.getFracBits(), 9u * 32768 + 92);
  EXPECT_EQ(counter.getWrittenBitCount(), 9u);

  counter.alignRange();
  // Alignment rounds up to the next whole bit, from 9 bits and 92 units to 10, and a second one
  // adds nothing.
  EXPECT_EQ(counter.getFracBits(), 10u * 32768);
  counter.alignRange();
  EXPECT_EQ(counter.getFracBits(), 10u * 32768);

  counter.codeBypassBins(0x15, 5);
  counter.codeTerminatingBin(0);
  // 10 + 5 bypass bits = 15, with 92 units from the terminating 0 left over.
  EXPECT_EQ(counter.getWrittenBitCount(), 15u);
  counter.resetBitCounters();
  EXPECT_EQ(counter.getFracBits(), 92u);  // the fraction of a bit survives a reset
  EXPECT_EQ(counter.getWrittenBitCount(), 0u);

  counter.codeBypassBin(1);
  counter.finishCoding();
  // Finishing passes the one whole bit to the sink and keeps the remaining fraction of 92.
  EXPECT_EQ(sink.getWrittenBitCount(), 1u);
  EXPECT_EQ(counter.getFracBits(), 92u);
}

TEST(TEncBinCABAC, ResetKeepsRangeAndCountsBins)
{
  TComOutputBitstream bs;
  TEncBinCABAC coder;
  coder.attachBitstream(&bs);
  coder.setBinCountingEnabled(true);
  coder.startCoding();
  ContextModel ctx;
  ctx.init(30, 154);
  coder.codeContextBin(1, ctx);
  EXPECT_NE(ctx.getUsageCount(), 0);
  coder.codeBypassBins(3, 7);
  coder.codeTerminatingBin(0);
  // A bypass group counts every bin in it: 1 + 7 + 1 = 9.
  EXPECT_EQ(coder.getNumBinsCoded(), 9u);

  coder.alignRange();
  coder.resetBitCounters();
  EXPECT_EQ(coder.getNumBinsCoded(), 0u);
  EXPECT_EQ(coder.getWrittenBitCount(), 0u);
  // The range stayed at 256: bypass bins are raw bits, one written bit each.
  coder.codeBypassBins(0xAB, 8);
  EXPECT_EQ(coder.getWrittenBitCount(), 8u);
}

TEST(TEncBinCABAC, CopiedStateCodesTheSameBits)
{
  const uint32_t seed = vextest::testSeed();
  SCOPED_TRACE(vextest::seedTrace(seed));
  std::mt19937 rng(seed);
  ContextModel ctx;
  ctx.init(32, 120);
  TComOutputBitstream bsA;
  TEncBinCABAC coderA;
  coderA.attachBitstream(&bsA);
  coderA.startCoding();
  for (int i = 0; i < 500; i++)
  {
    coderA.codeContextBin(rng() % 3 == 0, ctx);
  }
  // A coder's progress is spread over three places: the bits already in the stream, the coder's
  // internal state and the context model. All three are copied, and leaving one out could make the
  // streams differ.
  TComOutputBitstream bsB = bsA;
  TEncBinCABAC coderB;
  coderB.attachBitstream(&bsB);
  coderB.copyCoderState(&coderA);
  ContextModel ctxB = ctx;
  for (int i = 0; i < 500; i++)
  {
    const uint32_t bin = rng() % 5 == 0;
    coderA.codeContextBin(bin, ctx);
    coderB.codeContextBin(bin, ctxB);
  }
  coderA.finishCoding();
  coderB.finishCoding();
  EXPECT_EQ(bsA.getByteVector(), bsB.getByteVector());
  EXPECT_EQ(bsA.getWrittenBitCount(), bsB.getWrittenBitCount());
}

// Nothing records bins into the store: allocating it switches recording on, reserves
// nothing, and every count stays 0 while bins are coded.
TEST(TEncBinCABAC, BinStoreStaysEmptyAndReservesNothing)
{
  TEncBinCABAC coder;
  TComOutputBitstream bs;
  coder.attachBitstream(&bs);
  coder.allocateBinStore();
  EXPECT_TRUE(coder.getBinRecording());
  coder.startCoding();
  ContextModel ctx;
  ctx.init(30, 154);
  for (int i = 0; i < 100; i++)
  {
    coder.codeContextBin(uint32_t(i & 1), ctx);
  }
  // A step of 97 samples the contexts instead of visiting them all.
  for (uint32_t c = 0; c < TEncBinCABAC::BIN_STORE_CONTEXTS; c += 97)
  {
    EXPECT_EQ(coder.getBinStoreCount(c), 0u);
    EXPECT_EQ(coder.getBinStoreRow(c), nullptr);
  }
  coder.releaseBinStore();
}
}  // namespace
