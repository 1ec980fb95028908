// Weighted-prediction analysis: plane statistics, weights of flat and steep fades, the
// starting denominator, the SAD gain thresholds, the slice flags, and random fades whose
// chosen records must all be codable by the slice header.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "TLibEncoder/WeightPredAnalysis.h"
#include "common/KernelHarness.h"

namespace
{
// Makes the working records reachable, indexed by list, reference and component, so a test can
// read them after a single step or preset them before one.
class Analysis : public WeightPredAnalysis
{
public:
  using WeightPredAnalysis::m_wp;
};

// Gives the sample of a component at x, y, counted in that component's own plane: 0 to 7 for
// chroma of a 16 x 16 picture in 4:2:0.
typedef std::function<int(ComponentID, int, int)> SampleFn;

// A current picture with numRefs references in list 0 (and list 1 for B slices), 16 x 16.
struct WpScene
{
  TComSPS sps;
  TComPPS pps;
  TComPic cur;
  std::vector<std::unique_ptr<TComPic>> refs;

  // The SPS and PPS are filled in before the first create call, since the pictures are built from
  // them. The slice is then given pointers to members of this scene, so the scene must outlive
  // every use of the slice.
  WpScene(ChromaFormat format, int bitDepth, bool highPrecision, SliceType type, int numRefs)
  {
    sps.setChromaFormatIdc(format);
    sps.setPicWidthInLumaSamples(16);
    sps.setPicHeightInLumaSamples(16);
    sps.setCTUSize(16);
    sps.setMaxTotalCUDepth(2);
    sps.setBitDepth(CHANNEL_TYPE_LUMA, bitDepth);
    sps.setBitDepth(CHANNEL_TYPE_CHROMA, bitDepth);
    sps.setHighPrecisionOffsetsEnabledFlag(highPrecision);
    pps.setUseWP(true);
    pps.setWPBiPred(true);
    cur.create(sps, pps, nullptr, nullptr);
    slice()->setSPS(&sps);
    slice()->setPPS(&pps);
    slice()->setPic(&cur);
    slice()->setSliceType(type);
    for (int i = 0; i < numRefs; i++)
    {
      refs.emplace_back(new TComPic);
      refs.back()->create(sps, pps, nullptr, nullptr);
      // The statistics are computed from a slice alone, so each reference's slice has to know its
      // picture as well.
      refs.back()->getSlice(0)->setPic(refs.back().get());
      for (int l = 0; l < (type == B_SLICE ? 2 : 1); l++)
      {
        // For a B slice the same picture takes the same index in both lists, so both lists should
        // get equal weights.
        slice()->setRefPic(refs.back().get(), RefPicList(l), i);
      }
    }
    slice()->setNumRefIdx(REF_PIC_LIST_0, numRefs);
    slice()->setNumRefIdx(REF_PIC_LIST_1, type == B_SLICE ? numRefs : 0);
  }
  ~WpScene()
  {
    cur.destroy();
    for (auto& r : refs)
    {
      r->destroy();
    }
  }
  TComSlice* slice() { return cur.getSlice(0); }

  // Covers the valid components only, so 4:0:0 gets luma alone. Values are cast to Pel without
  // clipping; the sample function has to stay within the bit depth.
  static void fill(TComPicYuv* yuv, const SampleFn& sample)
  {
    for (int c = 0; c < yuv->getNumberValidComponents(); c++)
    {
      const ComponentID comp = ComponentID(c);
      for (int y = 0; y < yuv->getHeight(comp); y++)
      {
        for (int x = 0; x < yuv->getWidth(comp); x++)
        {
          yuv->getPlaneOrigin(comp)[y * yuv->getStride(comp) + x] = Pel(sample(comp, x, y));
        }
      }
    }
  }
  // Sets the pictures' samples and the statistics of every slice; a reference's
  // reconstruction equals its original.
  void setSamples(const SampleFn& current, const SampleFn& reference)
  {
    fill(cur.getPicYuvOrg(), current);
    Analysis stats;
    stats.computePlaneStatistics(slice());
    for (auto& r : refs)
    {
      fill(r->getPicYuvOrg(), reference);
      fill(r->getPicYuvRec(), reference);
      stats.computePlaneStatistics(r->getSlice(0));
    }
  }
};

TEST(WeightPredAnalysis, NeutralRecordsAndPlaneStatistics)
{
  Analysis a;
  const WeightedPredictionParams& wp = a.getWeightRecords(REF_PIC_LIST_1, 15)[COMPONENT_Cr];
  EXPECT_FALSE(wp.bPresentFlag);
  EXPECT_EQ(wp.uiLog2WeightDenom, 0u);
  EXPECT_EQ(wp.iWeight, 1);
  EXPECT_EQ(wp.iOffset, 0);

  WpScene s(CHROMA_420, 8, false, P_SLICE, 1);
  // Luma: half the samples 10, half 13: sum 2952 over 256, DC (2952 + 128) / 256 = 12;
  // AC = 128 x 2 + 128 x 1. Chroma 8 x 8: flat 7.
  s.setSamples([](ComponentID c, int x, int) { return c == COMPONENT_Y ? (x < 8 ? 10 : 13) : 7; },
               [](ComponentID, int, int) { return 0; });
  const WPACDCParam* st = s.slice()->getWpAcDcParam();
  // The true mean is 11.53, so this shows rounding rather than truncation. The AC sum then takes
  // its distances from the rounded 12, not from the mean.
  EXPECT_EQ(st[COMPONENT_Y].iDC, 12);
  EXPECT_EQ(st[COMPONENT_Y].iAC, 384);
  EXPECT_EQ(st[COMPONENT_Cb].iDC, 7);
  EXPECT_EQ(st[COMPONENT_Cb].iAC, 0);
}

// A flat reference has an AC of 0, so no ratio can be formed from it. The weight stays at one, 64
// at denominator 6, and the offset alone carries the change in brightness.
TEST(WeightPredAnalysis, FlatReferenceGetsUnitWeightAndAnOffset)
{
  WpScene s(CHROMA_420, 8, false, P_SLICE, 1);
  s.setSamples([](ComponentID c, int x, int y) { return c == COMPONENT_Y ? 60 + (x + y) % 5 : 128; },
               [](ComponentID, int, int) { return 40; });
  Analysis a;
  a.estimateWeights(s.slice());
  const WeightedPredictionParams* wp = s.slice()->getWeightParams(REF_PIC_LIST_0, 0);
  EXPECT_TRUE(wp[COMPONENT_Y].bPresentFlag);
  EXPECT_EQ(wp[COMPONENT_Y].uiLog2WeightDenom, 6u);
  EXPECT_EQ(wp[COMPONENT_Y].iWeight, 64);
  // DC 62 against 40.
  EXPECT_EQ(wp[COMPONENT_Y].iOffset, 22);
}

TEST(WeightPredAnalysis, SteepFadeRatioClippedAndDenominatorLowered)
{
  // Luma AC ratio 20 is clipped to 15; weights 15 << d fit the coded delta from d = 3.
  WpScene s(CHROMA_420, 8, false, P_SLICE, 1);
  s.setSamples([](ComponentID c, int x, int) { return c == COMPONENT_Y ? 100 + (x % 2 ? 20 : -20) : 128; },
               [](ComponentID c, int x, int) { return c == COMPONENT_Y ? 100 + (x % 2 ? 1 : -1) : 128; });
  Analysis a;
  // The coded delta is the weight minus 1 << d and may reach 127. At d = 6 it is 960 - 64 = 896,
  // at d = 4 it is 240 - 16 = 224, and at d = 3 it is 120 - 8 = 112, the first of the three that
  // fits.
  ASSERT_FALSE(a.fitWeightsForDenominator(s.slice(), 6));
  ASSERT_FALSE(a.fitWeightsForDenominator(s.slice(), 4));
  ASSERT_TRUE(a.fitWeightsForDenominator(s.slice(), 3));
  EXPECT_EQ(a.m_wp[0][0][COMPONENT_Y].iWeight, 120);
  a.estimateWeights(s.slice());
  const WeightedPredictionParams& wp = s.slice()->getWeightParams(REF_PIC_LIST_0, 0)[COMPONENT_Y];
  // The offset saturates at -128 for so steep a gain, so the weights do not pay: they
  // become neutral at the denominator found.
  EXPECT_EQ(wp.uiLog2WeightDenom, 3u);
  // Even a reference sample of 101 would be predicted as (120 x 101 >> 3) - 128 = 1387, far above
  // the original 120, while the unweighted error is just 19 per sample.
  EXPECT_FALSE(wp.bPresentFlag);
  EXPECT_EQ(wp.iWeight, 8);
}

// Sizes 3 and 4 sit on both sides of the switch from 6 to 7. The record of the last reference is
// read, which shows that the neutral values reach the end of the list.
TEST(WeightPredAnalysis, StartDenominatorBySizeOfListZero)
{
  for (int numRefs : { 3, 4, 8 })
  {
    WpScene s(CHROMA_420, 8, false, P_SLICE, numRefs);
    s.setSamples([](ComponentID, int x, int) { return 50 + x; }, [](ComponentID, int x, int) { return 50 + x; });
    Analysis a;
    a.estimateWeights(s.slice());
    // Identical pictures: the weights do not pay and become neutral at the start value.
    const WeightedPredictionParams& wp = s.slice()->getWeightParams(REF_PIC_LIST_0, numRefs - 1)[COMPONENT_Y];
    EXPECT_EQ(wp.uiLog2WeightDenom, numRefs > 3 ? 7u : 6u) << numRefs << " references";
    EXPECT_FALSE(wp.bPresentFlag);
    EXPECT_EQ(wp.iWeight, 1 << wp.uiLog2WeightDenom);
  }
}

// Presets a record and runs only the dropping step, so the outcome depends on the threshold and
// not on the estimation. The cases at exactly 0.85 and 0.99 show that the weighted SAD must be
// strictly lower to be kept.
TEST(WeightPredAnalysis, SadGainThresholdsFromBothSides)
{
  struct Case
  {
    int offset;
    bool illuminationCompensation;
    bool kept;
  };
  // Original 100, reference 0 (4:0:0, d = 0): the unweighted SAD is 100, the weighted
  // one 100 - offset.
  const Case cases[] = {
    { 20, true, true },   // 0.80 < 0.85
    { 10, true, false },  // 0.90 >= 0.85
    { 15, true, false },  // 0.85 exactly
    { 10, false, true },  // 0.90 < 0.99
    { 1, false, false },  // 0.99 exactly
    { 2, false, true },   // 0.98
  };
  for (const Case& c : cases)
  {
    WpScene s(CHROMA_400, 8, false, P_SLICE, 1);
    s.sps.setIlluCompEnable(c.illuminationCompensation);
    s.setSamples([](ComponentID, int, int) { return 100; }, [](ComponentID, int, int) { return 0; });
    Analysis a;
    // A reference into the analysis object, so the checks below see what the call did to the
    // record. Weight 1 is the neutral weight at d = 0, which leaves the offset as the only gain.
    WeightedPredictionParams& wp = a.m_wp[0][0][COMPONENT_Y];
    wp.bPresentFlag = true;
    wp.iWeight = 1;
    wp.iOffset = c.offset;
    a.dropIneffectiveWeights(s.slice(), 0);
    EXPECT_EQ(wp.bPresentFlag, c.kept) << "offset " << c.offset << (c.illuminationCompensation ? " with IC" : "");
    EXPECT_EQ(wp.iOffset, c.kept ? c.offset : 0);
  }
}

// The first pair differs by a gain of 2 and a shift of 20, so the weights pay and both flags
// follow the PPS, where the scene enables them. The second pair is identical, so both flags must
// be cleared although the PPS still allows them.
TEST(WeightPredAnalysis, SliceFlagsFromThePpsOrClearedWithNeutralRecords)
{
  WpScene s(CHROMA_420, 8, false, B_SLICE, 1);
  s.setSamples([](ComponentID, int x, int) { return 60 + 2 * x; }, [](ComponentID, int x, int) { return 20 + x; });
  Analysis a;
  a.estimateWeights(s.slice());
  ASSERT_TRUE(s.slice()->getWeightParams(REF_PIC_LIST_1, 0)[COMPONENT_Y].bPresentFlag);
  a.applySliceWeightFlags(s.slice());
  EXPECT_TRUE(s.slice()->getUseWeightedPred());
  EXPECT_TRUE(s.slice()->getUseWeightedBiPred());

  // The same scene and analysis object are used again on purpose: the records of the first fade
  // must not survive into this estimate.
  s.setSamples([](ComponentID, int x, int) { return 20 + x; }, [](ComponentID, int x, int) { return 20 + x; });
  a.estimateWeights(s.slice());
  a.applySliceWeightFlags(s.slice());
  EXPECT_FALSE(s.slice()->getUseWeightedPred());
  EXPECT_FALSE(s.slice()->getUseWeightedBiPred());
  const WeightedPredictionParams& wp = s.slice()->getWeightParams(REF_PIC_LIST_0, 0)[COMPONENT_Cb];
  // Estimation alone leaves neutral records at the denominator it found, such as weight 64 at 6.
  // Clearing the flags takes them back to weight 1 at 0, in the slice and in the analysis object
  // alike.
  EXPECT_EQ(wp.uiLog2WeightDenom, 0u);
  EXPECT_EQ(wp.iWeight, 1);
  EXPECT_EQ(a.getWeightRecords(REF_PIC_LIST_0, 0)[COMPONENT_Y].iWeight, 1);
}

TEST(WeightPredAnalysis, RandomFadesGiveRecordsTheSliceHeaderCanCode)
{
  vextest::KernelRng rng;
  for (int bitDepth : { 8, 10 })
  {
    for (bool highPrecision : { false, true })
    {
      for (int trial = 0; trial < 40; trial++)
      {
        const int maxVal = (1 << bitDepth) - 1;
        // Reference: a textured plane; current: a scaled and shifted copy per component.
        const int base = rng.uniform(0, maxVal / 2);
        // At least 1, because the texture takes a remainder by it; 1 itself gives a flat
        // reference. With 8 bits the texture stays at or below 127 + 62 = 189, so the reference
        // needs no clipping.
        const int amplitude = rng.uniform(1, maxVal / 4);
        double gain[3];
        int shift[3];
        for (int c = 0; c < 3; c++)
        {
          // Gains run from 0.01 to 4, and every component draws its own gain and shift, so a
          // single denominator has to suit three different fades.
          gain[c] = rng.uniform(1, 400) / 100.0;
          shift[c] = rng.uniform(-maxVal / 2, maxVal / 2);
        }
        const uint32_t seed = uint32_t(rng.uniform(0, 1 << 20));
        auto texture = [=](ComponentID c, int x, int y) {
          return base + int((uint32_t(x * 7919 + y * 104729 + int(c) * 31) ^ seed) % uint32_t(amplitude));
        };
        auto faded = [=](ComponentID c, int x, int y) {
          // Clipping keeps the samples valid, and it also flattens strong fades at black or white,
          // so the estimate meets pictures that no exact weight and offset describe.
          return Clip3(0, maxVal, int(gain[c] * texture(c, x, y)) + shift[c]);
        };
        WpScene s(CHROMA_420, bitDepth, highPrecision, P_SLICE, 2);
        s.setSamples(faded, texture);
        Analysis a;
        a.estimateWeights(s.slice());
        // Offsets span half the sample range with high precision, 512 at 10 bits, and otherwise
        // 128 whatever the bit depth.
        const int range = highPrecision ? (1 << bitDepth) / 2 : 128;
        for (int r = 0; r < 2; r++)
        {
          const WeightedPredictionParams* wp = s.slice()->getWeightParams(REF_PIC_LIST_0, r);
          for (int c = 0; c < 3; c++)
          {
            SCOPED_TRACE("bit depth " + std::to_string(bitDepth) + (highPrecision ? " high precision" : "") +
                         " trial " + std::to_string(trial) + " component " + std::to_string(c));
            const int denom = int(wp[c].uiLog2WeightDenom);
            EXPECT_EQ(denom, int(wp[0].uiLog2WeightDenom));
            // The header codes the weight as its distance from 1 << denom in a signed 8-bit range.
            // At denominator 6, weights from -64 to 191 can be coded.
            const int delta = wp[c].iWeight - (1 << denom);
            EXPECT_GE(delta, -128);
            EXPECT_LE(delta, 127);
            EXPECT_GE(wp[c].iOffset, -range);
            EXPECT_LE(wp[c].iOffset, range - 1);
            if (c > 0)
            {
              // A chroma offset is coded relative to a prediction made from the weight, range -
              // (range x weight >> denom). With range 128, weight 128, denominator 6 and offset
              // -100, the prediction is -128 and the coded value 28. An offset within its own
              // limits can still fail here if the weight is large.
              const int codedOffset = ((range * wp[c].iWeight) >> denom) + wp[c].iOffset - range;
              EXPECT_GE(codedOffset, -4 * range);
              EXPECT_LE(codedOffset, 4 * range - 1);
            }
          }
        }
      }
    }
  }
}
}  // namespace
