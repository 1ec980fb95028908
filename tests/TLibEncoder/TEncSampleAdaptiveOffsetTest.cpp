// The encoder's SAO decision: rounding and distortion arithmetic, the offset search,
// the offsets of a type (sign rules, band window), the skip tables, the statistics of a
// picture with and without the pre-deblocking strips, and the picture-level enables.

#include <gtest/gtest.h>

#include "TLibCommon/FilterTestScene.h"
#include "TLibEncoder/TEncSampleAdaptiveOffset.h"
#include "common/KernelHarness.h"

using namespace vextest;

namespace
{
struct EncSaoFor
{
  TEncSampleAdaptiveOffset sao;
  EncSaoFor(FilterScene& scene, bool preDeblock, KernelIsa isa = KERNEL_ISA_PLAIN, int lumaShift = 0)
  {
    const TComSPS& sps = scene.sps;
    sao.create(sps.getPicWidthInLumaSamples(), sps.getPicHeightInLumaSamples(), sps.getChromaFormatIdc(),
               sps.getCTUSize(), sps.getCTUSize(), sps.getMaxTotalCUDepth(), uint32_t(lumaShift), 0,
               getSaoKernels(isa));
    sao.allocateEncoderData(preDeblock);
  }
};

void fillPicture(TComPicYuv* pic, const std::function<int(ComponentID, int, int)>& fn)
{
  for (int c = 0; c < pic->getNumberValidComponents(); c++)
  {
    const ComponentID comp = ComponentID(c);
    for (int y = 0; y < pic->getHeight(comp); y++)
    {
      for (int x = 0; x < pic->getWidth(comp); x++)
      {
        pic->getPlaneOrigin(comp)[y * pic->getStride(comp) + x] = Pel(fn(comp, x, y));
      }
    }
  }
}

int64_t totalCount(const SaoStatistics& s)
{
  int64_t n = 0;
  for (int64_t c : s.count)
  {
    n += c;
  }
  return n;
}
}  // namespace

TEST(SaoEncoderArithmetic, RoundingAndDistortion)
{
  struct Case
  {
    int bitDepth;
    double f;
    int expected;
  };
  for (const Case& c : { Case{ 8, 2.49, 2 }, Case{ 8, -2.5, -3 }, Case{ 8, 2.5, 3 }, Case{ 10, 22.0, 6 },
                         Case{ 10, -22.0, -6 }, Case{ 10, 1.9, 0 } })
  {
    EXPECT_EQ(TEncSampleAdaptiveOffset::roundSaoOffset(c.bitDepth, c.f), c.expected) << c.bitDepth << " " << c.f;
  }
  EXPECT_EQ(TEncSampleAdaptiveOffset::saoDistortion(10, 3, 20, 0), -30);
  // Arithmetic shift of a negative product.
  EXPECT_EQ(TEncSampleAdaptiveOffset::saoDistortion(10, 3, 20, 2), -8);
  // 64-bit products: a CTU of 128 x 128 12-bit differences.
  EXPECT_EQ(TEncSampleAdaptiveOffset::saoDistortion(16384, 124, 16384 * 4000, 0),
            (int64_t(16384) * 124 - 2 * int64_t(16384) * 4000) * 124);
}

TEST(SaoEncoderArithmetic, OffsetSearchPrefersLargerMagnitudesOnTiesAndZeroAboveLambda)
{
  int64_t dist = 99;
  double cost = 99;
  // count 10, diff 30 (mean 3), 8 bits: candidates 3, 2, 1; distortions -90, -80, -50.
  EXPECT_EQ(TEncSampleAdaptiveOffset::xSearchBestOffset(0, 1.0, 3, 10, 30, 0, 0, dist, cost, 7), 3);
  EXPECT_EQ(dist, -90);
  EXPECT_DOUBLE_EQ(cost, -90 + 4.0);
  // At the largest magnitude the rate is one bin less: 7 costs 7 bins, not 8.
  EXPECT_EQ(TEncSampleAdaptiveOffset::xSearchBestOffset(0, 1.0, 7, 10, 70, 0, 0, dist, cost, 7), 7);
  EXPECT_DOUBLE_EQ(cost, -490 + 7.0);
  // Nothing beats a huge lambda: 0, outputs untouched.
  dist = 5;
  cost = 6;
  EXPECT_EQ(TEncSampleAdaptiveOffset::xSearchBestOffset(4, 1e9, -2, 10, -20, 0, 0, dist, cost, 7), 0);
  EXPECT_EQ(dist, 5);
  EXPECT_EQ(cost, 6);
}

TEST(SaoEncoderOffsets, EdgeSignsAndTheBandWindow)
{
  FilterScene scene(16, 16, 16);
  EncSaoFor enc(scene, false);
  const double lambdas[3] = { 1.0, 1.0, 1.0 };
  enc.sao.setLambdas(lambdas);
  // Edge: category 0 wants -3 (wrong sign: 0), category 1 +2, category 3 +1 (wrong sign),
  // category 4 -3.
  SaoStatistics edge;
  const int64_t counts[5] = { 100, 100, 100, 100, 100 };
  const int64_t diffs[5] = { -300, 200, 0, 100, -300 };
  std::copy_n(counts, 5, edge.count);
  std::copy_n(diffs, 5, edge.diff);
  int offsets[32];
  int bandPosition = -1;
  enc.sao.deriveTypeOffsets(COMPONENT_Y, 8, 1, edge, offsets, bandPosition);
  EXPECT_EQ(bandPosition, 0);
  const int expectedEdge[5] = { 0, 2, 0, 0, -3 };
  for (int k = 0; k < 5; k++)
  {
    EXPECT_EQ(offsets[k], expectedEdge[k]) << k;
  }
  // Band: strong offsets in bands 29..31 and none in 28: the window may not start past 28.
  SaoStatistics band;
  for (int k = 29; k < 32; k++)
  {
    band.count[k] = 50;
    band.diff[k] = 200;
  }
  band.count[3] = 0;  // a band without samples enters the search at cost lambda
  enc.sao.deriveTypeOffsets(COMPONENT_Y, 8, SAO_TYPE_START_BO, band, offsets, bandPosition);
  EXPECT_EQ(bandPosition, 28);
  EXPECT_EQ(offsets[28], 0);
  for (int k = 29; k < 32; k++)
  {
    EXPECT_EQ(offsets[k], 4) << k;
  }
  EXPECT_EQ(std::count(offsets, offsets + 28, 0), 28);
  // Applied distortion of the chosen band offsets: three bands of (50 * 4 - 400) * 4.
  EXPECT_EQ(TEncSampleAdaptiveOffset::estimateOffsetDistortion(8, SAO_TYPE_START_BO, 28, offsets, band), 3 * -800);
}

TEST(SaoEncoderStatistics, SkipTablesAndThePreDeblockingStrips)
{
  FilterScene plainTables(16, 16, 16);
  EncSaoFor normal(plainTables, false);
  EncSaoFor pre(plainTables, true);
  // type: {normal Y right, normal Y bottom, pre Y right, pre Y bottom, pre Cb right, pre Cb bottom}
  const int expected[NUM_SAO_TYPES][6] = {
    { 5, 4, 5, 3, 3, 1 }, { 5, 4, 4, 4, 2, 2 }, { 5, 4, 5, 4, 3, 2 }, { 5, 4, 5, 4, 3, 2 }, { 5, 4, 4, 3, 2, 1 },
  };
  for (int t = 0; t < NUM_SAO_TYPES; t++)
  {
    EXPECT_EQ(normal.sao.getSkipColumnsRight(COMPONENT_Y, t), expected[t][0]) << t;
    EXPECT_EQ(normal.sao.getSkipRowsBottom(COMPONENT_Y, t), expected[t][1]) << t;
    EXPECT_EQ(normal.sao.getSkipColumnsRight(COMPONENT_Cr, t), 3) << t;
    EXPECT_EQ(normal.sao.getSkipRowsBottom(COMPONENT_Cr, t), 2) << t;
    EXPECT_EQ(pre.sao.getSkipColumnsRight(COMPONENT_Y, t), expected[t][2]) << t;
    EXPECT_EQ(pre.sao.getSkipRowsBottom(COMPONENT_Y, t), expected[t][3]) << t;
    EXPECT_EQ(pre.sao.getSkipColumnsRight(COMPONENT_Cb, t), expected[t][4]) << t;
    EXPECT_EQ(pre.sao.getSkipRowsBottom(COMPONENT_Cb, t), expected[t][5]) << t;
  }

  // A 2 x 2 CTU picture: CTU 0 has right and below neighbours, no left or above.
  FilterScene scene(32, 32, 16);
  fillPicture(scene.pic.getPicYuvRec(), [](ComponentID, int x, int y) { return 100 + (x * 5 + y * 3) % 40; });
  fillPicture(scene.pic.getPicYuvOrg(), [&](ComponentID c, int x, int y) {
    return scene.pic.getPicYuvRec()->getPlaneOrigin(c)[y * scene.pic.getPicYuvRec()->getStride(c) + x] + 2;
  });
  for (bool preDeblock : { false, true })
  {
    SCOPED_TRACE(preDeblock ? "with pre-deblocking strips" : "normal statistics only");
    EncSaoFor enc(scene, preDeblock);
    std::vector<SaoCtuStatistics> stats(4);
    enc.sao.collectStatistics(stats.data(), scene.pic.getPicYuvOrg(), scene.pic.getPicYuvRec(), &scene.pic, false);
    if (preDeblock)
    {
      std::vector<SaoCtuStatistics> strips(4);
      enc.sao.collectStatistics(strips.data(), scene.pic.getPicYuvOrg(), scene.pic.getPicYuvRec(), &scene.pic, true);
      for (int t = 0; t < NUM_SAO_TYPES; t++)
      {
        stats[0].s[COMPONENT_Y][t].addSaoStatistics(strips[0].s[COMPONENT_Y][t]);
        stats[0].s[COMPONENT_Cb][t].addSaoStatistics(strips[0].s[COMPONENT_Cb][t]);
      }
    }
    const SaoStatistics* y = stats[0].s[COMPONENT_Y];
    const SaoStatistics* cb = stats[0].s[COMPONENT_Cb];
    if (!preDeblock)
    {
      // The rightmost 5 (chroma 3) columns and bottom 4 (chroma 2) rows are left out.
      EXPECT_EQ(totalCount(y[SAO_TYPE_START_BO]), 11 * 12);
      EXPECT_EQ(totalCount(cb[SAO_TYPE_START_BO]), 5 * 6);
      EXPECT_EQ(totalCount(y[0]), 10 * 12);  // column 0 has no left neighbour
      EXPECT_EQ(totalCount(y[1]), 11 * 11);  // row 0 has no above neighbour
    }
    else
    {
      // Both passes together count every sample the type can classify.
      EXPECT_EQ(totalCount(y[SAO_TYPE_START_BO]), 16 * 16);
      EXPECT_EQ(totalCount(cb[SAO_TYPE_START_BO]), 8 * 8);
      EXPECT_EQ(totalCount(y[0]), 15 * 16);
      EXPECT_EQ(totalCount(y[1]), 16 * 15);
    }
    int64_t diff = 0;
    for (int64_t d : y[SAO_TYPE_START_BO].diff)
    {
      diff += d;
    }
    EXPECT_EQ(diff, 2 * totalCount(y[SAO_TYPE_START_BO]));
  }
}

TEST(SaoEncoderStatistics, BothKernelFormsGiveTheSameStatistics)
{
  KernelRng rng;
  for (ChromaFormat format : { CHROMA_420, CHROMA_422, CHROMA_444, CHROMA_400 })
  {
    for (int bitDepth : { 8, 10 })
    {
      SCOPED_TRACE(::testing::Message() << "format " << format << ", " << bitDepth << " bits");
      FilterScene scene(72, 40, 32, I_SLICE, format, bitDepth);
      fillPicture(scene.pic.getPicYuvRec(), [&](ComponentID, int, int) { return rng.uniform(0, (1 << bitDepth) - 1); });
      fillPicture(scene.pic.getPicYuvOrg(), [&](ComponentID, int, int) { return rng.uniform(0, (1 << bitDepth) - 1); });
      for (bool preDeblock : { false, true })
      {
        std::vector<SaoCtuStatistics> stats[2] = { std::vector<SaoCtuStatistics>(6), std::vector<SaoCtuStatistics>(6) };
        for (KernelIsa isa : { KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41 })
        {
          EncSaoFor enc(scene, preDeblock, isa);
          enc.sao.collectStatistics(stats[isa].data(), scene.pic.getPicYuvOrg(), scene.pic.getPicYuvRec(), &scene.pic,
                                    preDeblock);
        }
        for (int addr = 0; addr < 6; addr++)
        {
          for (int c = 0; c < MAX_NUM_COMPONENT; c++)
          {
            for (int t = 0; t < NUM_SAO_TYPES; t++)
            {
              const SaoStatistics& a = stats[0][addr].s[c][t];
              const SaoStatistics& b = stats[1][addr].s[c][t];
              EXPECT_TRUE(std::equal(a.diff, a.diff + 32, b.diff) && std::equal(a.count, a.count + 32, b.count))
                << "CTU " << addr << " component " << c << " type " << t;
            }
          }
        }
      }
    }
  }
}

TEST(SaoEncoderEnables, OffRateHistoryOfTheHierarchy)
{
  FilterScene scene(16, 16, 16);
  EncSaoFor enc(scene, false);
  TComSlice* slice = scene.slice();
  bool enables[3];
  // An IRAP picture at POC 0 (depth 0): everything on; it arms the reset of depths 1..6.
  slice->setNalUnitType(NAL_UNIT_CODED_SLICE_IDR_W_RADL);
  slice->setPOC(0);
  slice->setHierarchyDepth(0);
  enc.sao.decidePictureEnables(&scene.pic, enables, 0.75, 0.5);
  EXPECT_TRUE(enables[0] && enables[1] && enables[2]);

  // The last depth-1 picture had Y off in 70 %, Cb in 60 %, Cr in 40 % of its CTUs:
  // a depth-2 picture disables Cb only.
  enc.sao.setSaoOffRate(COMPONENT_Y, 1, 0.7);
  enc.sao.setSaoOffRate(COMPONENT_Cb, 1, 0.6);
  enc.sao.setSaoOffRate(COMPONENT_Cr, 1, 0.4);
  enc.sao.setSaoOffRate(COMPONENT_Y, 6, 0.9);
  slice->setNalUnitType(NAL_UNIT_CODED_SLICE_TRAIL_R);
  slice->setPOC(0);
  slice->setHierarchyDepth(2);
  enc.sao.decidePictureEnables(&scene.pic, enables, 0.75, 0.5);
  EXPECT_TRUE(enables[COMPONENT_Y]);
  EXPECT_FALSE(enables[COMPONENT_Cb]);
  EXPECT_TRUE(enables[COMPONENT_Cr]);
  // A depth beyond the history reads its last entry.
  slice->setHierarchyDepth(9);
  enc.sao.decidePictureEnables(&scene.pic, enables, 0.75, 0.5);
  EXPECT_FALSE(enables[COMPONENT_Y]);
  // Without a chroma rate, the depth-0 luma rate decides for every component.
  enc.sao.setSaoOffRate(COMPONENT_Y, 0, 0.8);
  slice->setHierarchyDepth(1);
  enc.sao.decidePictureEnables(&scene.pic, enables, 0.75, 0.0);
  EXPECT_FALSE(enables[0] || enables[1] || enables[2]);
  // The first picture after the IRAP picture clears depths 1..6 (not 0).
  slice->setPOC(8);
  slice->setHierarchyDepth(2);
  enc.sao.decidePictureEnables(&scene.pic, enables, 0.75, 0.5);
  EXPECT_EQ(enc.sao.getSaoOffRate(COMPONENT_Cb, 1), 0.0);
  EXPECT_EQ(enc.sao.getSaoOffRate(COMPONENT_Y, 6), 0.0);
  EXPECT_EQ(enc.sao.getSaoOffRate(COMPONENT_Y, 0), 0.8);
  EXPECT_TRUE(enables[0] && enables[1] && enables[2]);
  // With rate 0 nothing is disabled.
  enc.sao.setSaoOffRate(COMPONENT_Cb, 1, 1.0);
  enc.sao.decidePictureEnables(&scene.pic, enables, 0.0, 0.5);
  EXPECT_TRUE(enables[COMPONENT_Cb]);
}
