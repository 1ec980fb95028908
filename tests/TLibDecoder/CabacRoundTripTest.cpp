#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "TLibCommon/ContextModel.h"
#include "TLibCommon/TComInputBitstream.h"
#include "TLibCommon/TComOutputBitstream.h"
#include "TLibDecoder/TDecBinCoderCABAC.h"
#include "TLibEncoder/TEncBinCoderCABAC.h"
#include "common/TestSupport.h"

namespace
{
enum class Op
{
  CONTEXT,
  BYPASS,
  BYPASS_RUN,
  TERMINATE_0,
  ALIGN_RANGE,
  PCM,
};

struct Step
{
  Op op;
  uint32_t value;              // bin or bins
  uint32_t count;              // context index, or bins of a run
  std::vector<uint32_t> pcm;   // PCM sample values
  std::vector<uint32_t> pcmBits;
};

// One random sequence over several contexts with varied initialisation values and
// window shifts; each context's bins lean toward 0 or 1 by its own amount.
struct Sequence
{
  std::vector<ContextModel> contexts;
  std::vector<Step> steps;
};

Sequence makeSequence(std::mt19937& rng)
{
  Sequence seq;
  const int numContexts = 1 + int(rng() % 12);
  std::vector<uint32_t> oneInThousand;
  for (int c = 0; c < numContexts; c++)
  {
    ContextModel ctx;
    ctx.init(int(rng() % 60) - 4, int(rng() % 256));
    ctx.setWindowShift(uint8_t(1 + rng() % 7));
    seq.contexts.push_back(ctx);
    const uint32_t skew[] = { 0, 2, 50, 300, 500, 700, 950, 998, 1000 };
    oneInThousand.push_back(skew[rng() % 9]);
  }
  const int numSteps = int(rng() % 400);
  for (int i = 0; i < numSteps; i++)
  {
    Step s{};
    const uint32_t r = rng() % 1000;
    if (r < 700)
    {
      s.op = Op::CONTEXT;
      s.count = rng() % numContexts;
      s.value = rng() % 1000 < oneInThousand[s.count] ? 1 : 0;
    }
    else if (r < 800)
    {
      s.op = Op::BYPASS;
      s.value = rng() & 1;
    }
    else if (r < 900)
    {
      s.op = Op::BYPASS_RUN;
      s.count = rng() % 33;
      s.value = s.count == 32 ? uint32_t(rng()) : uint32_t(rng()) & ((1u << s.count) - 1);
    }
    else if (r < 960)
    {
      s.op = Op::TERMINATE_0;
    }
    else if (r < 990)
    {
      s.op = Op::ALIGN_RANGE;
    }
    else
    {
      // PCM samples of 1..16 bits; their total ends on a byte boundary.
      s.op = Op::PCM;
      const int numSamples = 1 + int(rng() % 6);
      uint32_t total = 0;
      for (int k = 0; k < numSamples; k++)
      {
        const uint32_t bits = 1 + rng() % 16;
        s.pcmBits.push_back(bits);
        s.pcm.push_back(uint32_t(rng()) & ((1u << bits) - 1));
        total += bits;
      }
      if (total & 7)
      {
        const uint32_t bits = 8 - (total & 7);
        s.pcmBits.push_back(bits);
        s.pcm.push_back(uint32_t(rng()) & ((1u << bits) - 1));
      }
    }
    seq.steps.push_back(s);
  }
  return seq;
}

// Codes the sequence as slice data: the steps, then the terminating bin 1, the flush, the
// stop bit and the alignment.
std::vector<uint8_t> encode(const Sequence& seq)
{
  std::vector<ContextModel> ctx = seq.contexts;
  TComOutputBitstream bs;
  TEncBinCABAC coder;
  coder.attachBitstream(&bs);
  coder.startCoding();
  for (const Step& s : seq.steps)
  {
    switch (s.op)
    {
    case Op::CONTEXT: coder.codeContextBin(s.value, ctx[s.count]); break;
    case Op::BYPASS: coder.codeBypassBin(s.value); break;
    case Op::BYPASS_RUN: coder.codeBypassBins(s.value, s.count); break;
    case Op::TERMINATE_0: coder.codeTerminatingBin(0); break;
    case Op::ALIGN_RANGE: coder.alignRange(); break;
    case Op::PCM:
      coder.codeTerminatingBin(1);
      coder.alignForPcm();
      for (size_t k = 0; k < s.pcm.size(); k++)
      {
        coder.writeRawPcmCode(s.pcm[k], s.pcmBits[k]);
      }
      coder.restart();
      break;
    }
  }
  coder.codeTerminatingBin(1);
  coder.finishCoding();
  bs.write(1, 1);
  bs.padWithZeros();
  return bs.getByteVector();
}

// Decodes the sequence back and checks every bin, every PCM sample and the final
// context states; the reader must be used up exactly.
void decodeAndCheck(const Sequence& seq, const std::vector<uint8_t>& bytes)
{
  std::vector<ContextModel> ctx = seq.contexts;
  std::vector<ContextModel> encCtx = seq.contexts;
  TComInputBitstream bs;
  bs.getFifo() = bytes;
  TDecBinCABAC decoder;
  decoder.attachBitstream(&bs);
  decoder.startDecoding();
  for (size_t i = 0; i < seq.steps.size(); i++)
  {
    const Step& s = seq.steps[i];
    uint32_t bin = 0;
    switch (s.op)
    {
    case Op::CONTEXT:
      decoder.decodeContextBin(bin, ctx[s.count]);
      encCtx[s.count].update(s.value);
      ASSERT_EQ(bin, s.value) << "step " << i;
      break;
    case Op::BYPASS:
      decoder.decodeBypassBin(bin);
      ASSERT_EQ(bin, s.value) << "step " << i;
      break;
    case Op::BYPASS_RUN:
      decoder.decodeBypassBins(bin, int(s.count));
      ASSERT_EQ(bin, s.value) << "step " << i << ", " << s.count << " bins";
      break;
    case Op::TERMINATE_0:
      decoder.decodeTerminatingBin(bin);
      ASSERT_EQ(bin, 0u) << "step " << i;
      break;
    case Op::ALIGN_RANGE: decoder.alignRange(); break;
    case Op::PCM:
      decoder.decodeTerminatingBin(bin);
      ASSERT_EQ(bin, 1u) << "step " << i;
      ASSERT_EQ(bs.getNumBitsUntilByteAligned(), 0);
      for (size_t k = 0; k < s.pcm.size(); k++)
      {
        uint32_t sample;
        decoder.readRawPcmCode(s.pcmBits[k], sample);
        ASSERT_EQ(sample, s.pcm[k]) << "step " << i << " sample " << k;
      }
      decoder.startDecoding();
      break;
    }
  }
  uint32_t last;
  decoder.decodeTerminatingBin(last);
  ASSERT_EQ(last, 1u);
  decoder.finishDecoding();
  EXPECT_EQ(bs.getNumBitsLeft(), 0u);
  for (size_t c = 0; c < ctx.size(); c++)
  {
    EXPECT_EQ(ctx[c].getProb0(), encCtx[c].getProb0());
    EXPECT_EQ(ctx[c].getProb1(), encCtx[c].getProb1());
  }
}

TEST(CabacRoundTrip, RandomBinSequences)
{
  const uint32_t seed = vextest::testSeed();
  SCOPED_TRACE(vextest::seedTrace(seed));
  std::mt19937 rng(seed);
  for (int iter = 0; iter < 4000; iter++)
  {
    SCOPED_TRACE("sequence " + std::to_string(iter));
    const Sequence seq = makeSequence(rng);
    decodeAndCheck(seq, encode(seq));
    if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure())
    {
      return;
    }
  }
}

// Long runs on strongly skewed contexts produce the held 0xFF bytes and the carries
// into them; the round trip must survive both.
TEST(CabacRoundTrip, SkewedContextsWithCarries)
{
  const uint32_t seed = vextest::testSeed();
  SCOPED_TRACE(vextest::seedTrace(seed));
  std::mt19937 rng(seed);
  size_t numFFRuns = 0;
  for (int iter = 0; iter < 200; iter++)
  {
    Sequence seq;
    ContextModel ctx;
    ctx.init(51, 0);  // a one-bin is unlikely: zero-bins take the upper sub-interval
    ctx.setWindowShift(uint8_t(1 + rng() % 3));
    seq.contexts.push_back(ctx);
    for (int i = 0; i < 3000; i++)
    {
      Step s{};
      s.op = rng() % 16 ? Op::CONTEXT : Op::BYPASS;
      s.value = s.op == Op::CONTEXT ? (rng() % 64 == 0) : (rng() % 8 != 0);
      seq.steps.push_back(s);
    }
    const std::vector<uint8_t> bytes = encode(seq);
    for (size_t i = 1; i < bytes.size(); i++)
    {
      numFFRuns += bytes[i] == 0xFF && bytes[i - 1] == 0xFF;
    }
    decodeAndCheck(seq, bytes);
    if (::testing::Test::HasFailure())
    {
      return;
    }
  }
  EXPECT_GT(numFFRuns, 0u);
}

TEST(TDecBinCABAC, EdgeCases)
{
  // Both estimates at 32767 select the last row of the sub-range table.
  ContextModel ctx;
  ctx.setProbabilities(32767, 32767);
  EXPECT_EQ(ctx.getRangeRow(), 511u);

  TComInputBitstream bs;
  bs.getFifo() = { 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0 };
  TDecBinCABAC decoder;
  decoder.attachBitstream(&bs);
  decoder.startDecoding();
  EXPECT_EQ(bs.getByteLocation(), 2u);

  uint32_t bins = 7;
  decoder.decodeBypassBins(bins, 0);
  EXPECT_EQ(bins, 0u);
  EXPECT_EQ(bs.getByteLocation(), 2u);

  // A terminating bin 0 whose range stays at 256 or more changes only the range.
  decoder.decodeTerminatingBin(bins);
  EXPECT_EQ(bins, 0u);
  EXPECT_EQ(bs.getByteLocation(), 2u);

  // After alignment, bypass bins are the stream bits behind the first bit of the
  // offset, across byte boundaries; an engine with a copied state reads the same.
  decoder.alignRange();
  TComInputBitstream copy = bs;
  TDecBinCABAC other;
  other.attachBitstream(&copy);
  other.copyCoderState(&decoder);
  const uint32_t streamBits = (0x12345678u << 1) | (0x9Au >> 7);
  const struct
  {
    int count;
    uint32_t expected;
  } runs[] = { { 5, streamBits >> 27 }, { 11, (streamBits >> 16) & 0x7FF }, { 16, streamBits & 0xFFFF } };
  for (const auto& run : runs)
  {
    uint32_t a, b;
    decoder.decodeBypassBins(a, run.count);
    other.decodeBypassBins(b, run.count);
    EXPECT_EQ(a, run.expected) << run.count << " bins";
    EXPECT_EQ(b, run.expected) << run.count << " bins";
  }
}

// Slice data whose arithmetic code does not end with the stop bit, and data that ends
// before the engine has the bytes it needs.
TEST(TDecBinCABACDeathTest, MalformedSliceDataEndsTheProgram)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
    {
      TComOutputBitstream out;
      TEncBinCABAC coder;
      coder.attachBitstream(&out);
      coder.startCoding();
      coder.codeTerminatingBin(1);
      coder.finishCoding();
      out.write(0, 1);  // a zero where the stop bit belongs
      out.write(0xFF, 8);
      out.padWithZeros();
      TComInputBitstream in;
      in.getFifo() = out.getByteVector();
      TDecBinCABAC decoder;
      decoder.attachBitstream(&in);
      decoder.startDecoding();
      uint32_t bin;
      decoder.decodeTerminatingBin(bin);
      decoder.finishDecoding();
    },
    ::testing::ExitedWithCode(1), "does not end where its arithmetic code ends");
  EXPECT_EXIT(
    {
      TComInputBitstream in;
      in.getFifo() = std::vector<uint8_t>(3, 0x55);
      TDecBinCABAC decoder;
      decoder.attachBitstream(&in);
      decoder.startDecoding();
      uint32_t bins;
      decoder.decodeBypassBins(bins, 32);
    },
    ::testing::ExitedWithCode(1), "the arithmetic-coded data ends early");
}
}  // namespace
