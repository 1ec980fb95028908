// SAO parameters and application: offset conversion (band wrap, offset shift), the
// clipping bounds, which samples each edge type may change at picture, slice and tile
// borders, merge resolution, 4:0:0 pictures, and the restoration of PCM and lossless
// CUs after SAO.

#include <set>

#include <gtest/gtest.h>

#include "TLibCommon/FilterTestScene.h"
#include "TLibCommon/TComSampleAdaptiveOffset.h"

using namespace vextest;

namespace
{
// A SAO object for the scene's picture with the given offset shifts.
struct SaoFor
{
  TComSampleAdaptiveOffset sao;
  SaoFor(FilterScene& scene, int lumaShift = 0, int chromaShift = 0, KernelIsa isa = KERNEL_ISA_PLAIN)
  {
    const TComSPS& sps = scene.sps;
    sao.create(sps.getPicWidthInLumaSamples(), sps.getPicHeightInLumaSamples(), sps.getChromaFormatIdc(),
               sps.getCTUSize(), sps.getCTUSize(), sps.getMaxTotalCUDepth(), uint32_t(lumaShift),
               uint32_t(chromaShift), getSaoKernels(isa));
  }
  // The decoder's order on the picture's own records.
  void run(FilterScene& scene)
  {
    sao.resolvePictureParams(&scene.pic, scene.pic.getPicSym()->getSAOCtuParams());
    sao.applyToPicture(&scene.pic);
  }
};

SaoCtuParams& paramsOf(FilterScene& scene, int ctu)
{
  return scene.pic.getPicSym()->getSAOCtuParams()[ctu];
}

void setNew(SaoComponentParams& p, int type, int bandPosition, std::initializer_list<std::pair<int, int>> offsets)
{
  p.reset();
  p.modeIdc = SAO_MODE_NEW;
  p.typeIdc = type;
  p.typeAuxInfo = type == SAO_TYPE_START_BO ? bandPosition : 0;
  for (const auto& o : offsets)
  {
    p.offset[o.first] = o.second;
  }
}

void setMerge(SaoComponentParams& p, int direction)
{
  p.reset();
  p.modeIdc = SAO_MODE_MERGE;
  p.typeIdc = direction;
}
}  // namespace

TEST(SaoParameters, MaximumOffsetMagnitudeByBitDepth)
{
  EXPECT_EQ(TComSampleAdaptiveOffset::maxSaoOffsetMagnitude(8), 7);
  EXPECT_EQ(TComSampleAdaptiveOffset::maxSaoOffsetMagnitude(9), 15);
  EXPECT_EQ(TComSampleAdaptiveOffset::maxSaoOffsetMagnitude(10), 31);
  EXPECT_EQ(TComSampleAdaptiveOffset::maxSaoOffsetMagnitude(12), 31);
}

TEST(SaoApplication, BandPositionWrapsAndOffsetsAreShifted)
{
  // 10 bits, luma offset shift 1: band position 30 covers bands 30, 31, 0 and 1.
  FilterScene scene(16, 16, 16, I_SLICE, CHROMA_420, 10);
  SaoFor sao(scene, 1, 0);
  setNew(paramsOf(scene, 0)[COMPONENT_Y], SAO_TYPE_START_BO, 30, { { 30, 3 }, { 31, -2 }, { 0, 1 }, { 1, 2 } });
  const int values[5] = { 970, 1000, 10, 40, 80 };  // bands 30, 31, 0, 1, 2
  scene.fill([&](ComponentID c, int x, int) { return c == COMPONENT_Y ? values[x % 5] : 512; });
  sao.run(scene);
  const int expected[5] = { 976, 996, 12, 44, 80 };
  for (int x = 0; x < 16; x++)
  {
    EXPECT_EQ(scene.sample(COMPONENT_Y, x, 7), expected[x % 5]) << x;
  }
  EXPECT_EQ(scene.sample(COMPONENT_Cb, 3, 3), 512);
  EXPECT_TRUE(sao.sao.getPicSaoEnabled(COMPONENT_Y));
  EXPECT_FALSE(sao.sao.getPicSaoEnabled(COMPONENT_Cb));
}

TEST(SaoApplication, ResultsStayWithinTheClippingBounds)
{
  // Luma bounds [16, 235]: 20 - 7 and 232 + 7 are clipped.
  FilterScene scene(32, 16, 16, I_SLICE);
  scene.pic.getClipParam().setRange(COMPONENT_Y, 16, 235);
  SaoFor sao(scene);
  setNew(paramsOf(scene, 0)[COMPONENT_Y], SAO_TYPE_START_BO, 0, { { 2, -7 } });
  setNew(paramsOf(scene, 1)[COMPONENT_Y], SAO_TYPE_START_BO, 28, { { 29, 7 } });
  scene.fill([](ComponentID, int x, int) { return x < 16 ? 20 : 232; });
  sao.run(scene);
  EXPECT_EQ(scene.sample(COMPONENT_Y, 3, 3), 16);
  EXPECT_EQ(scene.sample(COMPONENT_Y, 20, 3), 235);
}

TEST(SaoApplication, EdgeTypesKeepSamplesWhoseNeighbourIsUnavailable)
{
  enum Border
  {
    OPEN,
    SLICE_CLOSED,
    TILE_CLOSED
  };
  struct Case
  {
    int type;
    Border border;
    std::set<int> unchanged;  // columns of row 5 (type 1: rows of column 5)
  };
  const Case cases[] = {
    { 0, OPEN, { 0, 31 } },       { 0, SLICE_CLOSED, { 0, 15, 16, 31 } }, { 0, TILE_CLOSED, { 0, 15, 16, 31 } },
    { 1, OPEN, { 0, 15 } },       { 2, OPEN, { 0, 31 } },                 { 2, SLICE_CLOSED, { 0, 15, 16, 31 } },
    { 3, OPEN, { 0, 31 } },       { 3, TILE_CLOSED, { 0, 15, 16, 31 } },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " border " << c.border);
    FilterScene scene(32, 16, 16, I_SLICE, CHROMA_420, 8, [&](TComSPS&, TComPPS& pps) {
      if (c.border == TILE_CLOSED)
      {
        pps.setTilesEnabledFlag(true);
        pps.setNumTileColumnsMinus1(1);
        pps.setTileUniformSpacingFlag(true);
        pps.setLoopFilterAcrossTilesEnabledFlag(false);
      }
    });
    if (c.border == SLICE_CLOSED)
    {
      scene.addSliceFrom(1)->setLFCrossSliceBoundaryFlag(false);
    }
    SaoFor sao(scene);
    for (int ctu = 0; ctu < 2; ctu++)
    {
      setNew(paramsOf(scene, ctu)[COMPONENT_Y], c.type, 0, { { 0, 3 }, { 4, -3 } });
    }
    // Every sample a local extreme along the type's direction.
    scene.fill([&](ComponentID, int x, int y) { return ((c.type == 1 ? y : x) & 1) ? 100 : 50; });
    const std::vector<Pel> before = scene.plane(COMPONENT_Y);
    sao.run(scene);
    std::set<int> unchanged;
    for (int i = 0; i < (c.type == 1 ? 16 : 32); i++)
    {
      const int x = c.type == 1 ? 5 : i;
      const int y = c.type == 1 ? i : 5;
      if (scene.sample(COMPONENT_Y, x, y) == before[y * 32 + x])
      {
        unchanged.insert(i);
      }
    }
    EXPECT_EQ(unchanged, c.unchanged);
  }
}

TEST(SaoParameters, MergesTakeTheResolvedCandidateAndNeverChain)
{
  // Three CTUs, 10 bits, shift 1; the third CTU starts a second slice.
  FilterScene scene(64, 16, 16, I_SLICE, CHROMA_420, 10);
  scene.addSliceFrom(3);
  SaoFor sao(scene, 1, 1);
  setNew(paramsOf(scene, 0)[COMPONENT_Y], 0, 0, { { 0, 3 }, { 1, 1 }, { 3, -1 }, { 4, -3 } });
  setMerge(paramsOf(scene, 1)[COMPONENT_Y], SAO_MERGE_LEFT);
  setMerge(paramsOf(scene, 1)[COMPONENT_Cb], SAO_MERGE_LEFT);  // candidate component off
  setMerge(paramsOf(scene, 2)[COMPONENT_Y], SAO_MERGE_LEFT);
  SaoCtuParams* candidates[2];
  EXPECT_EQ(sao.sao.collectMergeCandidates(&scene.pic, 3, scene.pic.getPicSym()->getSAOCtuParams(), candidates), 0);
  EXPECT_EQ(candidates[SAO_MERGE_LEFT], nullptr);
  scene.fill([](ComponentID, int, int) { return 500; });
  sao.run(scene);
  for (int ctu : { 0, 1, 2 })
  {
    const SaoComponentParams& y = paramsOf(scene, ctu)[COMPONENT_Y];
    EXPECT_EQ(y.modeIdc, SAO_MODE_NEW) << ctu;
    EXPECT_EQ(y.offset[0], 6) << ctu;
    EXPECT_EQ(y.offset[4], -6) << ctu;
  }
  EXPECT_EQ(paramsOf(scene, 1)[COMPONENT_Cb].modeIdc, SAO_MODE_OFF);
}

TEST(SaoApplication, MonochromeAndAllOffPictures)
{
  // 4:0:0: only Y is resolved and filtered; the chroma records stay as they are.
  FilterScene mono(16, 16, 16, I_SLICE, CHROMA_400);
  SaoFor sao(mono);
  setNew(paramsOf(mono, 0)[COMPONENT_Y], SAO_TYPE_START_BO, 12, { { 12, 4 } });
  setNew(paramsOf(mono, 0)[COMPONENT_Cb], SAO_TYPE_START_BO, 12, { { 12, 4 } });
  mono.fill([](ComponentID, int, int) { return 100; });
  sao.run(mono);
  EXPECT_EQ(mono.sample(COMPONENT_Y, 4, 4), 104);
  EXPECT_FALSE(sao.sao.getPicSaoEnabled(COMPONENT_Cb));
  EXPECT_EQ(paramsOf(mono, 0)[COMPONENT_Cb].typeAuxInfo, 12);

  // Every CTU off: nothing changes.
  FilterScene off(32, 16, 16, I_SLICE);
  SaoFor offSao(off);
  off.fill([](ComponentID, int x, int y) { return (x * 7 + y * 3) % 256; });
  const std::vector<Pel> before = off.plane(COMPONENT_Y);
  offSao.run(off);
  EXPECT_EQ(off.plane(COMPONENT_Y), before);
  EXPECT_FALSE(offSao.sao.getPicSaoEnabled(COMPONENT_Y));
}

TEST(SaoRestore, EachLeafCuByItsOwnFlagsOverItsOwnRectangle)
{
  // A 16 x 16 I CTU whose luma quadtree leaf is split horizontally into two 16 x 8 CUs,
  // one of them PCM (10 bits, PCM samples of 8 bits); its chroma tree one 16 x 16 CU.
  for (bool pcmOnTop : { false, true })
  {
    SCOPED_TRACE(pcmOnTop ? "PCM CU on top" : "PCM CU below");
    FilterScene scene(16, 16, 16, I_SLICE, CHROMA_420, 10, [](TComSPS& sps, TComPPS&) {
      sps.setUsePCM(true);
      sps.setPCMFilterDisableFlag(true);
      sps.setPCMBitDepth(CHANNEL_TYPE_LUMA, 8);
      sps.setPCMBitDepth(CHANNEL_TYPE_CHROMA, 8);
    });
    scene.placeIntra(0, 0, 16, 8, DC_IDX);
    scene.placeIntra(0, 8, 16, 8, DC_IDX);
    scene.splitLeaf(0, 0, 16, SPLIT_CODE_HOR_BT);
    scene.setPcm(0, pcmOnTop ? 0 : 8, 16, 8);
    // The luma store in coding order: the top CU's 128 samples, then the bottom CU's.
    TComDataCU* ctu = scene.ctu(0);
    std::fill_n(ctu->getPCMSample(COMPONENT_Y) + (pcmOnTop ? 0 : 128), 128, Pel(77));
    std::fill_n(ctu->getPCMSample(COMPONENT_Cb), 64, Pel(99));
    scene.fill([](ComponentID, int, int) { return 500; });
    TComSampleAdaptiveOffset sao;
    sao.create(16, 16, CHROMA_420, 16, 16, 2, 0, 0);
    sao.restoreUnfilteredSamples(&scene.pic);
    for (int y = 0; y < 16; y++)
    {
      const bool pcmRow = (y < 8) == pcmOnTop;
      EXPECT_EQ(scene.sample(COMPONENT_Y, 9, y), pcmRow ? 77 << 2 : 500) << "row " << y;
    }
    // The chroma tree's CU is judged by its own first partition.
    EXPECT_EQ(scene.sample(COMPONENT_Cb, 2, 6), pcmOnTop ? 99 << 2 : 500);
    EXPECT_EQ(scene.slice()->getTextType(), CHANNEL_TYPE_CHROMA);
  }
}

TEST(SaoRestore, LosslessCuSamplesComeBackUnshifted)
{
  FilterScene scene(32, 16, 16, P_SLICE, CHROMA_420, 10, [](TComSPS&, TComPPS& pps) {
    pps.setTransquantBypassEnabledFlag(true);
  });
  scene.placeIntra(0, 0, 16, 16, DC_IDX);
  scene.placeIntra(16, 0, 16, 16, DC_IDX);
  scene.setBypass(16, 0, 16, 16);
  std::fill_n(scene.ctu(1)->getPCMSample(COMPONENT_Y), 256, Pel(321));
  std::fill_n(scene.ctu(1)->getPCMSample(COMPONENT_Cr), 64, Pel(123));
  scene.fill([](ComponentID, int, int) { return 500; });
  TComSampleAdaptiveOffset sao;
  sao.create(32, 16, CHROMA_420, 16, 16, 2, 0, 0);
  sao.restoreUnfilteredSamples(&scene.pic);
  EXPECT_EQ(scene.sample(COMPONENT_Y, 3, 3), 500);
  EXPECT_EQ(scene.sample(COMPONENT_Y, 20, 3), 321);
  EXPECT_EQ(scene.sample(COMPONENT_Cr, 12, 3), 123);
  EXPECT_EQ(scene.sample(COMPONENT_Cr, 3, 3), 500);
}
