// The deblocking filter: its tables, the filter arithmetic on a line, the boundary
// strength rules, which edges are examined (CU tree, chroma grid, I-slice chroma tree,
// reduced-resolution CTUs), the slice, tile, PCM and lossless exclusions, and the plain,
// SSE4.1 and AVX2 kernels in the kernel harness.

#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/FilterTestScene.h"
#include "TLibCommon/TComLoopFilter.h"
#include "common/KernelHarness.h"

using namespace vextest;

namespace
{
// Every form this processor runs.
const std::vector<KernelIsa> kIsas = [] {
  std::vector<KernelIsa> isas{ KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41 };
  if (kernelIsaSupported(KERNEL_ISA_AVX2))
  {
    isas.push_back(KERNEL_ISA_AVX2);
  }
  return isas;
}();

// Deblocks the scene's picture with the given kernel form.
void deblock(FilterScene& scene, KernelIsa isa = KERNEL_ISA_PLAIN, bool crossTiles = true)
{
  TComLoopFilter filter;
  filter.create(scene.sps.getMaxTotalCUDepth(), getDeblockingKernels(isa));
  filter.setLFCrossTile(crossTiles);
  filter.deblockPicture(&scene.pic);
  filter.destroy();
}

// Luma (or chroma) positions k * step along x (vertical edges) where the samples next
// to the edge in row `row` changed, compared with `before`.
std::set<int> changedVerticalEdges(FilterScene& scene, const std::vector<Pel>& before, ComponentID c, int step,
                                   int row = 0)
{
  std::set<int> edges;
  const int width = scene.rec()->getWidth(c);
  for (int x = step; x < width; x += step)
  {
    if (scene.sample(c, x - 1, row) != before[row * width + x - 1] || scene.sample(c, x, row) != before[row * width + x])
    {
      edges.insert(x);
    }
  }
  return edges;
}

// Columns of 4 samples alternate 60 and 70 (every 4-sample column boundary is a step);
// chroma likewise with columns of 2.
int stripes(ComponentID c, int x, int)
{
  return ((x / (c == COMPONENT_Y ? 4 : 2)) & 1) ? 70 : 60;
}
}  // namespace

TEST(DeblockingTables, HoldTheThresholdAndChromaQpValues)
{
  EXPECT_EQ(DeblockingTables::betaTable[15], 0);
  EXPECT_EQ(DeblockingTables::betaTable[16], 6);
  EXPECT_EQ(DeblockingTables::betaTable[28], 18);
  EXPECT_EQ(DeblockingTables::betaTable[29], 20);
  EXPECT_EQ(DeblockingTables::betaTable[51], 64);
  EXPECT_EQ(DeblockingTables::tcTable[17], 0);
  EXPECT_EQ(DeblockingTables::tcTable[18], 1);
  EXPECT_EQ(DeblockingTables::tcTable[53], 24);
  EXPECT_EQ(ChromaQpMappingTable[CHROMA_420][29], 29);
  EXPECT_EQ(ChromaQpMappingTable[CHROMA_420][30], 29);
  EXPECT_EQ(ChromaQpMappingTable[CHROMA_420][43], 37);
  EXPECT_EQ(ChromaQpMappingTable[CHROMA_420][57], 51);
  EXPECT_EQ(ChromaQpMappingTable[CHROMA_422][57], 51);
  EXPECT_EQ(ChromaQpMappingTable[CHROMA_400][40], 0);
}

TEST(DeblockingKernels, LumaLineOfTheNormalAndTheStrongFilter)
{
  // p3..p0 = 60, q0..q3 = 70, bS 2, 8 bits: QP 32 takes the normal filter, QP 40 the strong one.
  struct Case
  {
    int qp;
    int expected[8];
  };
  const Case cases[] = {
    { 32, { 60, 60, 61, 63, 67, 69, 70, 70 } },
    { 40, { 60, 61, 63, 64, 66, 68, 69, 70 } },
  };
  for (KernelIsa isa : kIsas)
  {
    for (DeblockEdgeDir dir : { EDGE_DIR_VER, EDGE_DIR_HOR })
    {
      for (const Case& c : cases)
      {
        SCOPED_TRACE(::testing::Message() << kernelIsaName(isa) << " dir " << dir << " QP " << c.qp);
        // An 8 x 8 block, the edge between samples 3 and 4 of every line.
        std::vector<Pel> block(64);
        for (int y = 0; y < 8; y++)
        {
          for (int x = 0; x < 8; x++)
          {
            block[y * 8 + x] = Pel((dir == EDGE_DIR_VER ? x : y) < 4 ? 60 : 70);
          }
        }
        DeblockLumaParams params{ DeblockingTables::tcTable[c.qp + 2], DeblockingTables::betaTable[c.qp], false,
                                  false, 0, 255 };
        Pel* q0 = dir == EDGE_DIR_VER ? &block[4] : &block[4 * 8];
        getDeblockingKernels(isa).filterLumaEdge[dir](q0, 8, 1, &params);
        for (int k = 0; k < 4; k++)
        {
          for (int i = 0; i < 8; i++)
          {
            EXPECT_EQ(dir == EDGE_DIR_VER ? block[k * 8 + i] : block[i * 8 + k], c.expected[i]) << "line " << k;
          }
        }
      }
    }
  }
}

TEST(DeblockingKernels, NormalResultsClipToTheBoundsStrongOnesToTwoTc)
{
  for (KernelIsa isa : kIsas)
  {
    SCOPED_TRACE(kernelIsaName(isa));
    // Normal filter, bounds [62, 68]: p0 63 and q0 67 stay inside, p1 61 is clipped to 62.
    Pel line[8] = { 60, 60, 60, 60, 70, 70, 70, 70 };
    DeblockLumaParams normal{ 3, 26, false, false, 62, 68 };
    std::vector<Pel> seg(8 * 4);
    for (int r = 0; r < 4; r++)
    {
      std::copy(line, line + 8, &seg[r * 8]);
    }
    getDeblockingKernels(isa).filterLumaEdge[EDGE_DIR_VER](&seg[4], 8, 1, &normal);
    EXPECT_EQ(seg[2], 62);
    EXPECT_EQ(seg[3], 63);
    EXPECT_EQ(seg[4], 67);
    EXPECT_EQ(seg[5], 68);  // 69 clipped to the maximum
    // Strong filter with a bound of 61: the strong results ignore the bounds.
    for (int r = 0; r < 4; r++)
    {
      std::copy(line, line + 8, &seg[r * 8]);
    }
    DeblockLumaParams strong{ 7, 42, false, true, 0, 61 };
    getDeblockingKernels(isa).filterLumaEdge[EDGE_DIR_VER](&seg[4], 8, 1, &strong);
    EXPECT_EQ(seg[3], 64);
    EXPECT_EQ(seg[4], 70);  // noFilterQ keeps the q side
  }
}

class DeblockingKernelHarness : public ::testing::TestWithParam<KernelIsa>
{
protected:
  void SetUp() override
  {
    if (!kernelIsaSupported(GetParam()))
    {
      GTEST_SKIP() << "this processor does not run the " << kernelIsaName(GetParam()) << " forms";
    }
  }
};

INSTANTIATE_TEST_SUITE_P(VectorForms, DeblockingKernelHarness, ::testing::Values(KERNEL_ISA_SSE41, KERNEL_ISA_AVX2),
                         [](const ::testing::TestParamInfo<KernelIsa>& info) { return kernelIsaName(info.param); });

TEST_P(DeblockingKernelHarness, VectorFormAgreesWithPlainOnRandomSegments)
{
  KernelRng rng;
  const DeblockingKernels& plain = getDeblockingKernels(KERNEL_ISA_PLAIN);
  const DeblockingKernels& tested = getDeblockingKernels(GetParam());
  // The edge runs along the middle of a square block; edges of up to 11 segments and chroma
  // runs of up to 44 lines cross every step width and tail of the vector forms.
  const int side = 48;
  const int mid = side / 2;
  for (int bitDepth : { 8, 10, 12 })
  {
    SCOPED_TRACE(::testing::Message() << bitDepth << " bits");
    const int scale = 1 << (bitDepth - 8);
    for (int trial = 0; trial < 3000; trial++)
    {
      // The luma edge at the centre, the chroma run along it.
      const SampleFill fill = randomSampleFill(rng);
      GuardedBlock<Pel> src = randomGeometryBlock<Pel>(rng, side, side);
      // Smooth sides with a step reach every decision; random fills reach the extremes.
      const int base = rng.uniform(0, maxSampleValue(bitDepth));
      const int stepSize = rng.uniform(-40, 40) * scale;
      const int noise = rng.uniform(0, 3) * scale;
      if (trial % 2 == 0)
      {
        src.fill([&](int x, int y) {
          const int across = (trial % 4 == 0 ? x : y) >= mid ? stepSize : 0;
          return Clip3(0, maxSampleValue(bitDepth), base + across + rng.uniform(-noise, noise));
        });
      }
      else
      {
        fillAtBitDepth(src, rng, fill, bitDepth);
      }
      // Up to eleven segments along the edge, each with its own settings (beta 0: skipped).
      const int numSegments = rng.uniform(1, 11);
      DeblockLumaParams luma[11];
      const auto bounds = randomClipBounds(rng, bitDepth);
      for (DeblockLumaParams& seg : luma)
      {
        const int qp = rng.uniform(0, 51);
        seg.tc = DeblockingTables::tcTable[Clip3(0, 53, qp + 2 * rng.uniform(0, 1))] * scale;
        seg.beta = rng.oneIn(6) ? 0 : DeblockingTables::betaTable[qp] * scale;
        seg.noFilterP = rng.oneIn(5);
        seg.noFilterQ = rng.oneIn(5);
        seg.clipMin = rng.oneIn(2) ? bounds.first : 0;
        seg.clipMax = rng.oneIn(2) ? bounds.second : Pel(maxSampleValue(bitDepth));
      }
      DeblockChromaParams chroma{ luma[0].tc, luma[0].noFilterP, luma[0].noFilterQ, luma[0].clipMin, luma[0].clipMax };
      const int lines = rng.uniform(1, side - 4);
      const DeblockEdgeDir dir = rng.oneIn(2) ? EDGE_DIR_VER : EDGE_DIR_HOR;
      const int lineStart = rng.uniform(0, side - lines);
      EXPECT_TRUE(outputsMatch(plain, tested, src, [&](const DeblockingKernels& k, GuardedBlock<Pel>& d) {
        Pel* edge = dir == EDGE_DIR_VER ? &d.at(mid, 0) : &d.at(0, mid);
        k.filterLumaEdge[dir](edge, d.stride(), numSegments, luma);
        Pel* chromaEdge = dir == EDGE_DIR_VER ? &d.at(mid, lineStart) : &d.at(lineStart, mid);
        k.filterChromaLines[dir](chromaEdge, d.stride(), lines, chroma);
      }));
      if (::testing::Test::HasFailure())
      {
        return;
      }
    }
  }
}

// ---- boundary strength: two 16 x 16 CUs side by side, luma 60 | 70 and chroma 60 | 70 ----

namespace
{
enum class Outcome
{
  Untouched,    // bS 0
  LumaOnly,     // bS 1: chroma is filtered at bS 2 only
  LumaAndChroma // bS 2
};

// Runs the pair scene: reference POCs 4 and 0 in list 0, POC 0 in list 1 (B slices).
Outcome strengthOutcome(SliceType sliceType, const std::function<void(FilterScene&)>& place)
{
  FilterScene r4(32, 16, 16, P_SLICE);
  FilterScene r0(32, 16, 16, P_SLICE);
  r4.slice()->setPOC(4);
  r0.slice()->setPOC(0);
  FilterScene scene(32, 16, 16, sliceType);
  if (sliceType != I_SLICE)
  {
    scene.addReference(REF_PIC_LIST_0, 0, r4);
    scene.addReference(REF_PIC_LIST_0, 1, r0);
    if (sliceType == B_SLICE)
    {
      scene.addReference(REF_PIC_LIST_1, 0, r0);
      scene.addReference(REF_PIC_LIST_1, 1, r4);
    }
  }
  scene.slice()->setSliceQp(32);
  scene.startAll();
  place(scene);
  scene.fill([](ComponentID c, int x, int) { return x < (c == COMPONENT_Y ? 16 : 8) ? 60 : 70; });
  deblock(scene);
  const bool luma = scene.sample(COMPONENT_Y, 15, 0) != 60;
  const bool chroma = scene.sample(COMPONENT_Cb, 7, 0) != 60;
  EXPECT_EQ(scene.sample(COMPONENT_Y, 15, 0) != 60, scene.sample(COMPONENT_Y, 15, 15) != 60);
  return chroma ? Outcome::LumaAndChroma : (luma ? Outcome::LumaOnly : Outcome::Untouched);
}
}  // namespace

TEST(DeblockingBoundaryStrength, FollowsModesCoefficientsReferencesAndMotion)
{
  using Place = std::function<void(FilterScene&)>;
  const auto pair = [](MvRefPair p0, MvRefPair p1, MvRefPair q0, MvRefPair q1) -> Place {
    return [=](FilterScene& s) {
      s.placeInter(0, 0, 16, 16, p0, p1);
      s.placeInter(16, 0, 16, 16, q0, q1);
    };
  };
  struct Case
  {
    const char* name;
    SliceType sliceType;
    Place place;
    Outcome expected;
  };
  const Case cases[] = {
    { "intra side", P_SLICE,
      [](FilterScene& s) {
        s.placeIntra(0, 0, 16, 16, PLANAR_IDX);
        s.placeInter(16, 0, 16, 16, mvRef(0, 0, 0));
      },
      Outcome::LumaAndChroma },
    { "coded coefficients", P_SLICE,
      [](FilterScene& s) {
        s.placeInter(0, 0, 16, 16, mvRef(0, 0, 0));
        s.placeInter(16, 0, 16, 16, mvRef(0, 0, 0));
        s.setLumaCbf(16, 0, 16, 16);
      },
      Outcome::LumaOnly },
    { "P: MV differs by 16", P_SLICE, pair(mvRef(0, 0, 0), noMotion(), mvRef(16, 0, 0), noMotion()),
      Outcome::LumaOnly },
    { "P: MV differs by 15", P_SLICE, pair(mvRef(0, 0, 0), noMotion(), mvRef(0, -15, 0), noMotion()),
      Outcome::Untouched },
    { "P: other reference picture", P_SLICE, pair(mvRef(0, 0, 0), noMotion(), mvRef(0, 0, 1), noMotion()),
      Outcome::LumaOnly },
    { "B: same pictures crossed, same MVs", B_SLICE,
      pair(mvRef(3, 0, 0), mvRef(0, 0, 0), mvRef(0, 0, 1), mvRef(3, 0, 1)), Outcome::Untouched },
    { "B: same pictures crossed, MV of one pair differs", B_SLICE,
      pair(mvRef(3, 0, 0), mvRef(0, 0, 0), mvRef(0, 0, 1), mvRef(19, 0, 1)), Outcome::LumaOnly },
    // RP0 = RP1 (POC 4 in both lists): bS 1 only when both pairings differ.
    { "B: RP0 = RP1, one pairing matches", B_SLICE,
      pair(mvRef(0, 0, 0), mvRef(32, 0, 1), mvRef(32, 0, 0), mvRef(0, 0, 1)), Outcome::Untouched },
    { "B: RP0 = RP1, both pairings differ", B_SLICE,
      pair(mvRef(0, 0, 0), mvRef(32, 0, 1), mvRef(64, 0, 0), mvRef(0, 0, 1)), Outcome::LumaOnly },
    { "B: different picture sets", B_SLICE, pair(mvRef(0, 0, 0), noMotion(), mvRef(0, 0, 1), noMotion()),
      Outcome::LumaOnly },
    { "I: luma tree edges are bS 2", I_SLICE,
      [](FilterScene& s) {
        s.placeIntra(0, 0, 16, 16, PLANAR_IDX);
        s.placeIntra(16, 0, 16, 16, PLANAR_IDX);
      },
      Outcome::LumaAndChroma },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(strengthOutcome(c.sliceType, c.place), c.expected);
  }
}

// ---- which edges are examined ----

TEST(DeblockingEdges, EveryCuEdgeOfTheTreeEvenBetweenCusFourSamplesWide)
{
  // A 64 x 16 I picture of four 16 x 16 CTUs.
  FilterScene scene(64, 16, 16, I_SLICE);
  // CTU 0: an 8 x 8 quadtree level, each 8 x 8 leaf split vertically into 4 x 8.
  for (int y = 0; y < 16; y += 8)
  {
    for (int x = 0; x < 16; x += 8)
    {
      scene.placeIntra(x, y, 4, 8, DC_IDX);
      scene.placeIntra(x + 4, y, 4, 8, DC_IDX);
      scene.splitLeaf(x, y, 8, SPLIT_CODE_VER_BT);
    }
  }
  // CTU 1: a vertical three-part split of the 16 x 16 CTU: 4 | 8 | 4.
  scene.placeIntra(16, 0, 4, 16, DC_IDX);
  scene.placeIntra(20, 0, 8, 16, DC_IDX);
  scene.placeIntra(28, 0, 4, 16, DC_IDX);
  scene.splitLeaf(16, 0, 16, SPLIT_CODE_VER_TT);
  // CTUs 2 and 3: whole 16 x 16 CUs.
  scene.placeIntra(32, 0, 16, 16, DC_IDX);
  scene.placeIntra(48, 0, 16, 16, DC_IDX);
  // The chroma tree: whole CTUs.
  scene.slice()->setSliceQp(32);
  scene.fill(stripes);
  const std::vector<Pel> lumaBefore = scene.plane(COMPONENT_Y);
  const std::vector<Pel> cbBefore = scene.plane(COMPONENT_Cb);
  deblock(scene);
  EXPECT_EQ(changedVerticalEdges(scene, lumaBefore, COMPONENT_Y, 4),
            (std::set<int>{ 4, 8, 12, 16, 20, 28, 32, 48 }));
  // The chroma tree of each CTU is one 16 x 16 CU: its left edges, at luma 16, 32, 48.
  EXPECT_EQ(changedVerticalEdges(scene, cbBefore, COMPONENT_Cb, 2), (std::set<int>{ 8, 16, 24 }));
}

TEST(DeblockingEdges, ChromaEdgesOfFourSampleCusLieOnTheChromaGrid)
{
  // A P picture of 4 x 8 intra CUs (every edge bS 2): luma edges every 4 samples, 4:2:0
  // chroma edges only every 16 luma samples.
  FilterScene scene(64, 16, 16, P_SLICE);
  // 8 x 8 quadtree leaves, each split vertically into two 4 x 8 CUs.
  for (int x = 0; x < 64; x += 8)
  {
    scene.placeIntra(x, 8, 4, 8, DC_IDX);
    scene.placeIntra(x + 4, 8, 4, 8, DC_IDX);
    scene.placeIntra(x, 0, 4, 8, DC_IDX);
    scene.placeIntra(x + 4, 0, 4, 8, DC_IDX);
    scene.splitLeaf(x, 0, 8, SPLIT_CODE_VER_BT);
    scene.splitLeaf(x, 8, 8, SPLIT_CODE_VER_BT);
  }
  scene.slice()->setSliceQp(32);
  scene.fill(stripes);
  const std::vector<Pel> lumaBefore = scene.plane(COMPONENT_Y);
  const std::vector<Pel> cbBefore = scene.plane(COMPONENT_Cb);
  deblock(scene);
  std::set<int> every4;
  for (int x = 4; x < 64; x += 4)
  {
    every4.insert(x);
  }
  EXPECT_EQ(changedVerticalEdges(scene, lumaBefore, COMPONENT_Y, 4), every4);
  EXPECT_EQ(changedVerticalEdges(scene, cbBefore, COMPONENT_Cb, 2), (std::set<int>{ 8, 16, 24 }));
}

TEST(DeblockingEdges, ReducedResolutionCtuUsesQpPlusSevenAndStrengthAtTheGroupsFirstUnit)
{
  // Two 16 x 16 intra CTUs: CTU 0 at full resolution with QP 40, CTU 1 at reduced
  // resolution storing QP 33 (40 for its samples). Luma 60 | 100 across their border.
  FilterScene scene(32, 16, 16, I_SLICE, CHROMA_420);
  scene.placeIntra(0, 0, 16, 16, DC_IDX);
  scene.placeIntra(16, 0, 16, 16, DC_IDX);
  scene.setQp(0, 0, 16, 16, 40);
  scene.ctu(1)->setupReducedResolutionCtu(&scene.pic);
  std::fill_n(scene.ctu(1)->getQP(), scene.pic.getNumPartitionsInCtu() / 4, int8_t(33));
  scene.fill([](ComponentID c, int x, int) { return c == COMPONENT_Y && x >= 16 ? 100 : 60; });
  deblock(scene);
  // qp (40 + 33 + 7 + 1) >> 1 = 40. The first unit of each 2 x 2 group gets its computed
  // bS 2 (tC 7); the unit below it keeps its mark 1 as strength (tC 6).
  const int expectedP0[4] = { 67, 66, 67, 66 };
  for (int unitRow = 0; unitRow < 4; unitRow++)
  {
    for (int line = 0; line < 4; line++)
    {
      EXPECT_EQ(scene.sample(COMPONENT_Y, 15, 4 * unitRow + line), expectedP0[unitRow]) << "row " << 4 * unitRow + line;
    }
  }
}

TEST(DeblockingEdges, SliceAndTileBordersFollowTheirFlags)
{
  struct Case
  {
    const char* name;
    bool crossSlices;   // of the second slice
    bool disableFirst;  // deblocking disabled in the first slice
    bool disableSecond;
    bool expectFiltered;
  };
  const Case cases[] = {
    { "across slices allowed", true, false, false, true },
    { "across slices not allowed", false, false, false, false },
    { "right slice enabled, left disabled", true, true, false, true },
    { "right slice disabled", true, false, true, false },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    FilterScene scene(32, 16, 16, I_SLICE);
    scene.slice()->setDeblockingFilterDisable(c.disableFirst);
    TComSlice* second = scene.addSliceFrom(1);
    second->setLFCrossSliceBoundaryFlag(c.crossSlices);
    second->setDeblockingFilterDisable(c.disableSecond);
    scene.placeIntra(0, 0, 16, 16, DC_IDX);
    scene.placeIntra(16, 0, 16, 16, DC_IDX);
    scene.fill([](ComponentID c, int x, int) { return x < (c == COMPONENT_Y ? 16 : 8) ? 60 : 70; });
    const std::vector<Pel> before = scene.plane(COMPONENT_Y);
    deblock(scene);
    EXPECT_EQ(scene.plane(COMPONENT_Y) != before, c.expectFiltered);
  }

  for (bool crossTiles : { false, true })
  {
    SCOPED_TRACE(::testing::Message() << "across tiles " << crossTiles);
    FilterScene scene(32, 16, 16, I_SLICE, CHROMA_420, 8, [](TComSPS&, TComPPS& pps) {
      pps.setTilesEnabledFlag(true);
      pps.setNumTileColumnsMinus1(1);
      pps.setTileUniformSpacingFlag(true);
    });
    scene.placeIntra(0, 0, 16, 16, DC_IDX);
    scene.placeIntra(16, 0, 16, 16, DC_IDX);
    scene.fill([](ComponentID c, int x, int) { return x < (c == COMPONENT_Y ? 16 : 8) ? 60 : 70; });
    const std::vector<Pel> luma = scene.plane(COMPONENT_Y);
    const std::vector<Pel> cb = scene.plane(COMPONENT_Cb);
    deblock(scene, KERNEL_ISA_PLAIN, crossTiles);
    EXPECT_EQ(scene.plane(COMPONENT_Y) != luma, crossTiles);
    EXPECT_EQ(scene.plane(COMPONENT_Cb) != cb, crossTiles);
  }
}

TEST(DeblockingEdges, PcmAndLosslessSidesKeepTheirSamples)
{
  struct Case
  {
    const char* name;
    bool pcm;  // else lossless
    bool onQSide;
  };
  for (const Case& c : { Case{ "PCM q side", true, true }, Case{ "lossless p side", false, false } })
  {
    SCOPED_TRACE(c.name);
    FilterScene scene(32, 16, 16, I_SLICE, CHROMA_420, 8, [&](TComSPS& sps, TComPPS& pps) {
      sps.setUsePCM(c.pcm);
      sps.setPCMFilterDisableFlag(c.pcm);
      pps.setTransquantBypassEnabledFlag(!c.pcm);
    });
    scene.placeIntra(0, 0, 16, 16, DC_IDX);
    scene.placeIntra(16, 0, 16, 16, DC_IDX);
    const int x0 = c.onQSide ? 16 : 0;
    if (c.pcm)
    {
      scene.setPcm(x0, 0, 16, 16);
    }
    else
    {
      scene.setBypass(x0, 0, 16, 16);
    }
    scene.fill([](ComponentID c, int x, int) { return x < (c == COMPONENT_Y ? 16 : 8) ? 60 : 70; });
    deblock(scene);
    for (int y = 0; y < 16; y++)
    {
      const int kept = c.onQSide ? 16 : 15;
      const int filtered = c.onQSide ? 15 : 16;
      EXPECT_EQ(scene.sample(COMPONENT_Y, kept, y), c.onQSide ? 70 : 60);
      EXPECT_NE(scene.sample(COMPONENT_Y, filtered, y), c.onQSide ? 60 : 70);
    }
    EXPECT_EQ(scene.sample(COMPONENT_Cb, c.onQSide ? 8 : 7, 0), c.onQSide ? 70 : 60);
    EXPECT_NE(scene.sample(COMPONENT_Cb, c.onQSide ? 7 : 8, 0), c.onQSide ? 60 : 70);
  }
}

TEST(DeblockingPicture, EveryKernelFormGivesTheSamePicture)
{
  // A 10-bit P picture of mixed intra and inter CUs of 8 x 8 and 32 x 32 (long edges reach
  // the widest vector steps) with random samples, motion and coefficients, narrowed
  // clipping bounds: every form, the same picture.
  KernelRng rng;
  for (ChromaFormat format : { CHROMA_420, CHROMA_422, CHROMA_444, CHROMA_400 })
  {
    SCOPED_TRACE(::testing::Message() << "format " << format);
    std::vector<Pel> planes[NUM_KERNEL_ISAS][MAX_NUM_COMPONENT];
    const uint32_t seed = uint32_t(rng.uniform(0, 1 << 30));
    for (KernelIsa isa : kIsas)
    {
      std::mt19937 gen(seed);
      FilterScene ref(64, 32, 32, P_SLICE, format, 10);
      FilterScene scene(64, 32, 32, P_SLICE, format, 10);
      scene.addReference(REF_PIC_LIST_0, 0, ref);
      scene.slice()->setSliceQp(37);
      scene.startAll();
      for (int tileX = 0; tileX < 64; tileX += 32)
      {
        const int cuSide = gen() % 2 == 0 ? 32 : 8;
        for (int y = 0; y < 32; y += cuSide)
        {
          for (int x = tileX; x < tileX + 32; x += cuSide)
          {
            if (gen() % 3 == 0)
            {
              scene.placeIntra(x, y, cuSide, cuSide, DC_IDX);
            }
            else
            {
              scene.placeInter(x, y, cuSide, cuSide, mvRef(int(gen() % 40) - 20, int(gen() % 40) - 20, 0));
            }
            if (gen() % 2 == 0)
            {
              scene.setLumaCbf(x, y, cuSide, cuSide);
            }
            scene.setQp(x, y, cuSide, cuSide, 30 + int(gen() % 15));
          }
        }
      }
      for (int c = 0; c < scene.numComponents(); c++)
      {
        scene.pic.getClipParam().setRange(ComponentID(c), 40, 1000);
      }
      scene.fill([&](ComponentID, int x, int y) {
        return Clip3(0, 1023, 500 + ((x / 8 + y / 8) % 3) * 30 + int(gen() % 9) - 4);
      });
      deblock(scene, isa);
      for (int c = 0; c < scene.numComponents(); c++)
      {
        planes[isa][c] = scene.plane(ComponentID(c));
      }
    }
    for (KernelIsa isa : kIsas)
    {
      for (int c = 0; c < MAX_NUM_COMPONENT; c++)
      {
        EXPECT_EQ(planes[KERNEL_ISA_PLAIN][c], planes[isa][c]) << kernelIsaName(isa) << ", component " << c;
      }
    }
  }
}
