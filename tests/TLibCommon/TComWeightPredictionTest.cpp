// Weighted sample prediction: derived parameters and weighted blocks on known values at
// 8 and 10 bits, and the vector kernels against the plain ones.

#include <gtest/gtest.h>

#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComWeightPrediction.h"
#include "TLibCommon/TComWeightPredictionKernels.h"
#include "TLibCommon/TComYuv.h"
#include "common/ClipParamScope.h"
#include "common/KernelHarness.h"
#include "common/YuvTestSupport.h"

namespace
{
// A record set of one reference: the same signalled values for every component.
struct RecordSet
{
  // The constructor sets the signalled fields; w, o, offset, shift and round are results that
  // deriveWeightParams writes into the same records, so a set has to go through the derivation
  // before it can be applied to samples.
  WeightedPredictionParams wp[MAX_NUM_COMPONENT];
  RecordSet(int weight, int offset, uint32_t log2Denom)
  {
    for (WeightedPredictionParams& p : wp)
    {
      p.bPresentFlag = true;
      p.iWeight = weight;
      p.iOffset = offset;
      p.uiLog2WeightDenom = log2Denom;
    }
  }
};

// An 8 x 8 block buffer.
struct Buffer : vextest::ScopedYuv
{
  // In 4:2:0 the 8 x 8 luma block comes with 4 x 4 chroma blocks, so a quarter partition is 4 x 4
  // in luma and 2 x 2 in chroma.
  explicit Buffer(ChromaFormat format = CHROMA_420) : vextest::ScopedYuv(8, 8, format) {}
};

using TComWeightPredictionTest = vextest::BlockBufferTest;

// With a single reference the rounding term is half the divisor: denominator 6 divides by 64 and
// gives 32. The signalled offset is scaled by 1 << (bitDepth - 8) unless high precision is on, so
// 5 becomes 20 at 10 bits.
TEST_F(TComWeightPredictionTest, OneSidedDerivation)
{
  struct Case
  {
    int bitDepth;
    bool highPrecision;
    int weight, offset;
    uint32_t log2Denom;
    int derivedOffset, round;
  };
  const Case cases[] = {
    { 8, false, 64, 5, 6, 5, 32 },
    { 10, false, 64, 5, 6, 20, 32 },  // offsets coded at 8 bits
    { 10, true, 64, 5, 6, 5, 32 },
    { 8, false, 1, 0, 0, 0, 0 },      // denominator 0: no rounding
  };
  for (const Case& tc : cases)
  {
    SCOPED_TRACE(::testing::Message() << tc.bitDepth << " bits, offset " << tc.offset << ", denominator "
                                      << tc.log2Denom);
    RecordSet set(tc.weight, tc.offset, tc.log2Denom);
    const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { tc.bitDepth, tc.bitDepth };
    // The null first argument leaves the second list as the sole reference.
    // WeightedBlocksOnKnownValues passes its single set through the first argument, so both
    // one-sided paths are covered.
    TComWeightPrediction::deriveWeightParams(nullptr, set.wp, bitDepths, tc.highPrecision, false, 3);
    for (const WeightedPredictionParams& p : set.wp)
    {
      EXPECT_EQ(p.w, tc.weight);
      EXPECT_EQ(p.offset, tc.derivedOffset);
      EXPECT_EQ(p.shift, int(tc.log2Denom));
      EXPECT_EQ(p.round, tc.round);
    }
  }
}

// With two references each record keeps its own weight and scaled offset (3 * 4 = 12 and -1 * 4 =
// -4), while the sum 12 - 4 = 8 is stored in both. The shift is the denominator plus one, 5 + 1 =
// 6, because the sum of two predictions must also be halved, and the rounding term is 1 << 5 = 32.
TEST_F(TComWeightPredictionTest, BiDirectionalDerivationSharesTheOffsetAndShift)
{
  RecordSet set0(32, 3, 5), set1(40, -1, 5);
  const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { 10, 10 };
  TComWeightPrediction::deriveWeightParams(set0.wp, set1.wp, bitDepths, false, true, 3);
  for (int c = 0; c < 3; c++)
  {
    EXPECT_EQ(set0.wp[c].w, 32);
    EXPECT_EQ(set1.wp[c].w, 40);
    EXPECT_EQ(set0.wp[c].o, 12);
    EXPECT_EQ(set1.wp[c].o, -4);
    for (const WeightedPredictionParams* p : { &set0.wp[c], &set1.wp[c] })
    {
      EXPECT_EQ(p->offset, 8);
      EXPECT_EQ(p->shift, 6);
      EXPECT_EQ(p->round, 32);
    }
  }
}

TEST_F(TComWeightPredictionTest, RecordsOfTheSliceReferencesInUse)
{
  TComSPS sps;
  // Different luma and chroma depths show that the offset scale is chosen per channel type: the
  // same signalled 3 must come out as 12 in luma and 3 in chroma.
  sps.setBitDepth(CHANNEL_TYPE_LUMA, 10);
  sps.setBitDepth(CHANNEL_TYPE_CHROMA, 8);
  TComPPS pps;
  pps.setWPBiPred(true);
  TComSlice slice;
  slice.setSPS(&sps);
  slice.setPPS(&pps);
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    WeightedPredictionParams& p0 = slice.getWeightParams(REF_PIC_LIST_0, 2)[c];
    p0.iWeight = 20;
    p0.iOffset = 3;
    p0.uiLog2WeightDenom = 4;
    // The denominator of this record is not set here. The bi-directional shift of 5 expected below
    // is the list 0 denominator 4 plus one.
    slice.getWeightParams(REF_PIC_LIST_1, 1)[c].iOffset = -1;
  }
  WeightedPredictionParams* wp0 = nullptr;
  WeightedPredictionParams* wp1 = nullptr;
  // Index -1 marks a list as unused and yields a null record pointer. For the other list the
  // pointer leads into the slice's own table, so the derived values are written in place.
  TComWeightPrediction::getWeightParams(&slice, 3, 2, -1, wp0, wp1);
  // A fatal assertion, since the lines below dereference wp0.
  ASSERT_EQ(wp0, slice.getWeightParams(REF_PIC_LIST_0, 2));
  EXPECT_EQ(wp1, nullptr);
  EXPECT_EQ(wp0[COMPONENT_Y].offset, 12);   // luma offsets scaled to 10 bits
  EXPECT_EQ(wp0[COMPONENT_Cb].offset, 3);  // chroma at 8 bits
  EXPECT_EQ(wp0[COMPONENT_Cr].round, 8);

  // The second call derives into the list 0 records again. It starts from the signalled offset and
  // not from the earlier result, so luma goes from 12 to 12 - 4 = 8.
  TComWeightPrediction::getWeightParams(&slice, 3, 2, 1, wp0, wp1);
  ASSERT_EQ(wp1, slice.getWeightParams(REF_PIC_LIST_1, 1));
  EXPECT_EQ(wp0[COMPONENT_Y].offset, 12 - 4);
  EXPECT_EQ(wp1[COMPONENT_Cb].offset, 3 - 1);
  EXPECT_EQ(wp1[COMPONENT_Cb].shift, 5);

  // Two references without weighted bi-prediction, and no reference at all, break preconditions
  // that are checked by assertions. In a build with NDEBUG the death macro just runs the statement
  // and expects no death.
  pps.setWPBiPred(false);
  EXPECT_DEBUG_DEATH(TComWeightPrediction::getWeightParams(&slice, 3, 2, 1, wp0, wp1), "0");
  EXPECT_DEBUG_DEATH(TComWeightPrediction::getWeightParams(&slice, 3, -1, -1, wp0, wp1),
                     "iRefIdx0 >= 0 \\|\\| iRefIdx1 >= 0");
}

// Each case runs derivation and weighting together on flat blocks, so one expected number holds
// for the whole partition. In "bi weighted", 48 * 400 + 16 * 800 = 32000, divided by 2 * 32 gives
// 500, and half the offset sum adds 2. In "uni clipped below", 200 - 100 * 4 = -200 is raised to
// 64.
TEST_F(TComWeightPredictionTest, WeightedBlocksOnKnownValues)
{
  struct Case
  {
    const char* name;
    int bitDepth;
    bool bi;
    int weight0, offset0, weight1, offset1;
    uint32_t log2Denom;
    int value0, value1;
    int clipMin, clipMax;
    int expected;
  };
  const Case cases[] = {
    { "uni unity", 8, false, 64, 0, 0, 0, 6, 100, 0, 0, 255, 100 },   // ((64 * 6400 + 2048) >> 12) + 0
    { "uni offset", 8, false, 64, 5, 0, 0, 6, 100, 0, 0, 255, 105 },
    { "uni offset at 10 bits", 10, false, 64, 5, 0, 0, 6, 400, 0, 0, 1023, 420 },
    { "uni denominator 0", 8, false, 1, 0, 0, 0, 0, 77, 0, 0, 255, 77 },  // rounds by 1 << (S - 1)
    { "uni halves", 10, false, 1, -3, 0, 0, 1, 401, 0, 0, 1023, 189 },   // 200.5 rounds up, then -12
    { "bi equal", 8, true, 32, 0, 32, 0, 5, 100, 100, 0, 255, 100 },    // (32 * 6400 * 2 + 2048) >> 12
    { "bi weighted", 10, true, 48, 2, 16, -1, 5, 400, 800, 0, 1023, 502 },  // 500 + (8 - 4) / 2, 502.5 down
    { "bi clipped to the adaptive bounds", 8, true, 32, 40, 32, 40, 5, 200, 210, 16, 235, 235 },
    { "uni clipped below", 10, false, 64, -100, 0, 0, 6, 200, 0, 64, 940, 64 },
  };
  for (const Case& tc : cases)
  {
    SCOPED_TRACE(tc.name);
    for (int c = 0; c < 3; c++)
    {
      // The apply functions take no bounds as arguments; the range reaches them through the global
      // g_ClipParam, so it must be set for each component before they run.
      g_ClipParam.setRange(ComponentID(c), tc.clipMin, tc.clipMax);
    }
    RecordSet set0(tc.weight0, tc.offset0, tc.log2Denom), set1(tc.weight1, tc.offset1, tc.log2Denom);
    const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { tc.bitDepth, tc.bitDepth };
    Buffer p0, p1, dst;
    p0.fill(vextest::toIntermediate(tc.value0, tc.bitDepth));
    p1.fill(vextest::toIntermediate(tc.value1, tc.bitDepth));
    // No case expects -7, so a sample that still holds it was not written.
    dst.fill(-7);
    if (tc.bi)
    {
      TComWeightPrediction::deriveWeightParams(set0.wp, set1.wp, bitDepths, false, true, 3);
      TComWeightPrediction::applyBiWeight(p0.get(), p1.get(), bitDepths, 3, 4, 4, set0.wp, set1.wp, dst.get());
    }
    else
    {
      TComWeightPrediction::deriveWeightParams(set0.wp, nullptr, bitDepths, false, false, 3);
      TComWeightPrediction::applyUniWeight(p0.get(), bitDepths, 3, 4, 4, set0.wp, dst.get());
    }
    // Partition 3: luma (4, 4) and chroma (2, 2), 4 x 4 and 2 x 2.
    EXPECT_EQ(dst.at(COMPONENT_Y, 4, 4), tc.expected);
    // The opposite corner of the partition shows that the full width and height were covered. The
    // two -7 checks look at samples just outside it.
    EXPECT_EQ(dst.at(COMPONENT_Y, 7, 7), tc.expected);
    EXPECT_EQ(dst.at(COMPONENT_Cb, 3, 3), tc.expected);
    EXPECT_EQ(dst.at(COMPONENT_Cr, 2, 2), tc.expected);
    EXPECT_EQ(dst.at(COMPONENT_Y, 3, 4), -7);
    EXPECT_EQ(dst.at(COMPONENT_Cr, 1, 2), -7);
  }
}

TEST_F(TComWeightPredictionTest, MonochromeWeighsLumaOnly)
{
  RecordSet set(64, 1, 6);
  const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
  // A component count of 1 stops the derivation after luma. At 8 bits a derived chroma offset
  // would be 1, so the 0 checked next tells that the chroma record was left alone.
  TComWeightPrediction::deriveWeightParams(set.wp, nullptr, bitDepths, false, false, 1);
  EXPECT_EQ(set.wp[COMPONENT_Cb].offset, 0);  // chroma records stay as they were
  Buffer p(CHROMA_400), dst(CHROMA_400);
  p.fill(vextest::toIntermediate(50, 8));
  dst.fill(-7);
  TComWeightPrediction::applyUniWeight(p.get(), bitDepths, 0, 8, 8, set.wp, dst.get());
  EXPECT_EQ(dst.at(COMPONENT_Y, 5, 5), 51);
}

// The vector kernels against the plain ones.
class WeightPredictionKernelMatchTest : public ::testing::TestWithParam<KernelIsa>
{
protected:
  vextest::GuardedBlock<Pel> randomPels(int width, int height, vextest::SampleFill fill, int lo, int hi)
  {
    return vextest::randomFilledBlock<Pel>(rng, width, height, fill, lo, hi);
  }

  // Parameters of a weighted prediction at a bit depth, as the slice header allows
  // them (weights -128 .. 255, offsets of 8-bit precision scaled up), or any values.
  struct Weights
  {
    int w0, w1, offset, log2Denom;
  };
  Weights randomWeights(int bitDepth)
  {
    // One draw in eight leaves the legal range. Weights up to 40000 in magnitude do not fit in 16
    // bits, which tests the vector form where narrow multiplications would fail.
    if (rng.oneIn(8))
    {
      return { rng.uniform(-40000, 40000), rng.uniform(-40000, 40000), rng.uniform(-100000, 100000),
               rng.uniform(0, 7) };
    }
    // At 10 bits the scale is 4, so offsets are multiples of 4 starting at -1024.
    const int scale = 1 << (bitDepth - 8);
    return { rng.uniform(-128, 255), rng.uniform(-128, 255), rng.uniform(-256, 255) * scale, rng.uniform(0, 7) };
  }

  const WeightPredictionKernels& plain = getWeightPredictionKernels(KERNEL_ISA_PLAIN);
  const WeightPredictionKernels& tested = getWeightPredictionKernels(GetParam());
  vextest::KernelRng rng;
};

INSTANTIATE_TEST_SUITE_P(VectorForms, WeightPredictionKernelMatchTest, ::testing::Values(KERNEL_ISA_SSE41),
                         [](const ::testing::TestParamInfo<KernelIsa>& info) { return kernelIsaName(info.param); });

TEST_P(WeightPredictionKernelMatchTest, WeightBiAndUniBlocks)
{
  vextest::forEachBlockSize(vextest::anyBlockSides(), vextest::anyBlockSides(), [&](int w, int h) {
    for (int bitDepth : { 8, 10, 12 })
    {
      // Intermediate samples carry 14 bits, with at least 2 bits of headroom: 6 at 8 bits, 4 at 10
      // and 2 at 12.
      const int headroom = std::max(2, 14 - bitDepth);
      const vextest::SampleFill fill = vextest::allSampleFills()[rng.uniform(0, 3)];
      // Intermediate samples of the bit depth with some filter overshoot, or anything.
      const bool anyValues = rng.oneIn(4);
      const int lo = anyValues ? INT16_MIN : -8192 - 600;
      // Intermediate samples are shifted up by the headroom and lowered by 8192. At 8 bits the top
      // is 255 * 64 - 8192 + 600 = 8728.
      const int hi = anyValues ? INT16_MAX : (vextest::maxSampleValue(bitDepth) << headroom) - 8192 + 600;
      const Weights wt = randomWeights(bitDepth);
      const auto bounds = vextest::randomClipBounds(rng, bitDepth);
      SCOPED_TRACE(::testing::Message() << "bit depth " << bitDepth << ", " << vextest::sampleFillName(fill)
                                        << ", weights " << wt.w0 << " and " << wt.w1 << ", offset " << wt.offset
                                        << ", denominator " << wt.log2Denom);
      const auto p0 = randomPels(w, h, fill, lo, hi);
      const auto p1 = randomPels(w, h, fill, lo, hi);
      // The shift removes the headroom and the denominator, plus one bit for adding two
      // predictions: 6 + 5 + 1 = 12 at 8 bits with denominator 5.
      const int biShift = headroom + wt.log2Denom + 1;
      // The offset is the sum for both references, so it is scaled by half the divisor and joined
      // with the rounding term. With shift 10 and offset 8 this is 8 * 512 + 512 = 4608, which
      // adds 4 after the shift. Multiplying avoids a left shift of a negative offset, and even
      // 100000 at the largest shift, 14, stays within 32 bits.
      const int addend = wt.offset * (1 << (biShift - 1)) + (1 << (biShift - 1));
      EXPECT_TRUE(vextest::outputsMatch(plain, tested, randomPels(w, h, vextest::SampleFill::Random, -1, 1),
                                        [&](const WeightPredictionKernels& k, vextest::GuardedBlock<Pel>& d) {
                                          k.weightBiBlock(p0.data(), p0.stride(), p1.data(), p1.stride(), d.data(),
                                                          d.stride(), w, h, wt.w0, wt.w1, addend, biShift,
                                                          bounds.first, bounds.second);
                                        }))
        << "bi";
      // The headroom keeps this shift at 2 or more, so 1 << (uniShift - 1) is valid even for
      // denominator 0. Unlike the bi case, the offset is passed unscaled, to be added after the
      // shift.
      const int uniShift = headroom + wt.log2Denom;
      EXPECT_TRUE(vextest::outputsMatch(plain, tested, randomPels(w, h, vextest::SampleFill::Random, -1, 1),
                                        [&](const WeightPredictionKernels& k, vextest::GuardedBlock<Pel>& d) {
                                          k.weightUniBlock(p0.data(), p0.stride(), d.data(), d.stride(), w, h, wt.w0,
                                                           1 << (uniShift - 1), uniShift, wt.offset, bounds.first,
                                                           bounds.second);
                                        }))
        << "uni";
    }
  });
}
}  // namespace
