// The search object: size classes, the route cache and the clip-bound smoothing.

#include <gtest/gtest.h>

#include "SearchTestScene.h"

namespace
{
using namespace vextest;

TEST(TEncSearchObject, SizeClassesFollowTheCtuAndInitTwiceOrDestroyTwiceEnds)
{
  for (uint32_t ctu : { 64u, 128u })
  {
    TEncCfg cfg;
    cfg.setSourceWidth(128);
    cfg.setSourceHeight(128);
    cfg.setChromaFormatIdc(CHROMA_420);
    cfg.setBitDepth(CHANNEL_TYPE_LUMA, 8);
    TComRdCost rd;
    TEncSearch search;
    search.init(&cfg, nullptr, 96, 4, 1, ctu, ctu, 4, nullptr, &rd, nullptr, nullptr);
    EXPECT_EQ(ctu == 128 ? 6 : 5, search.getNumSizeClasses());
    EXPECT_EQ(96, search.getAdaptiveSearchRange(1, MAX_NUM_REF));
    // Whole-bit MVP-index bits until the contexts are read.
    EXPECT_EQ(0u, search.getMvpIdxBitTableEntry(0, 1));
    EXPECT_EQ(1u, search.getMvpIdxBitTableEntry(1, 2));
    EXPECT_EQ(uint32_t(INT32_MAX), search.getMvpIdxBitTableEntry(1, 1));
    EXPECT_EXIT(search.init(&cfg, nullptr, 96, 4, 1, ctu, ctu, 4, nullptr, &rd, nullptr, nullptr),
                testing::ExitedWithCode(1), "!m_isInitialized");
    search.destroy();
    EXPECT_FALSE(search.isInitialized());
    EXPECT_EXIT(search.destroy(), testing::ExitedWithCode(1), "m_isInitialized");
  }
}

class RouteCacheTest : public ::testing::Test
{
protected:
  SearchScene s;
  TEncSearch& search = s.search;
};

TEST_F(RouteCacheTest, FlagClearEntersRouteZeroAndOnlyCounts)
{
  const uint32_t keys[3] = { 1, 2, 3 };
  EXPECT_EQ(0u, search.lookupSavedRoute(17, 2, 1, 0, keys));
  EXPECT_EQ(0u, search.lookupSavedRoute(17, 2, 1, 0, keys));
  EXPECT_EQ(2u, search.getRouteCount(17, 2, 1));
  EXPECT_EQ(1, search.getRouteField(TEncSearch::ROUTE_STATE, 0, 17, 2, 1));
  EXPECT_EQ(0u, search.getRouteCount(17, 1, 2));  // another class
  search.resetRouteCount(17, 2, 1);
  EXPECT_EQ(0u, search.getRouteCount(17, 2, 1));
}

TEST_F(RouteCacheTest, ExactMatchBeforePartialMatchElseAppends)
{
  const uint32_t a[3] = { 5, 8, 12 };
  const uint32_t x[3] = { 5, 16, 12 };
  EXPECT_EQ(0u, search.lookupSavedRoute(3, 0, 0, 1, a));
  EXPECT_EQ(1u, search.lookupSavedRoute(3, 0, 0, 1, x));
  struct Lookup
  {
    uint32_t keys[3];
    uint32_t route;
  };
  const Lookup lookups[] = {
    { { 5, 8, 12 }, 0 },   // exact
    { { 5, 17, 12 }, 1 },  // keys 1 and 2 equal without their low 2 bits
    { { 5, 9, 15 }, 0 },
    { { 5, 12, 12 }, 2 },  // key 1 differs above the low bits: a new route
    { { 6, 8, 12 }, 3 },   // key 0 must match exactly
  };
  for (const Lookup& l : lookups)
  {
    EXPECT_EQ(l.route, search.lookupSavedRoute(3, 0, 0, 1, l.keys)) << l.keys[0] << " " << l.keys[1];
  }
  EXPECT_EQ(4u, search.getRouteCount(3, 0, 0));
  search.setRouteField(TEncSearch::ROUTE_INTER_DIR, 2, 3, 0, 0, 3);
  EXPECT_EQ(3, search.getRouteField(TEncSearch::ROUTE_INTER_DIR, 2, 3, 0, 0));
  EXPECT_EQ(1, search.getRouteField(TEncSearch::ROUTE_STATE, 2, 3, 0, 0));
}

TEST_F(RouteCacheTest, FullCacheReturnsARouteThatIsNotReusable)
{
  for (uint32_t k = 0; k < TEncSearch::MAX_NUM_ROUTE; k++)
  {
    const uint32_t keys[3] = { k, 0, 0 };
    ASSERT_EQ(k, search.lookupSavedRoute(9, 5, 5, 1, keys));
  }
  const uint32_t fresh[3] = { 1000, 0, 0 };
  const uint32_t route = search.lookupSavedRoute(9, 5, 5, 1, fresh);
  EXPECT_EQ(TEncSearch::ROUTE_NOT_REUSABLE, route);
  EXPECT_EQ(TEncSearch::MAX_NUM_ROUTE, search.getRouteCount(9, 5, 5));
  search.setRouteField(TEncSearch::ROUTE_STATE, route, 9, 5, 5, 2);  // ignored
  EXPECT_EQ(0, search.getRouteField(TEncSearch::ROUTE_STATE, route, 9, 5, 5));
  const uint32_t known[3] = { 40, 0, 0 };
  EXPECT_EQ(40u, search.lookupSavedRoute(9, 5, 5, 1, known));  // saved routes still match
}

// ---- clip-bound smoothing ----

struct SmoothCase
{
  const char* name;
  std::vector<int> ref;    // 3 x 3 original
  std::vector<int> block;  // 3 x 3 residual
  std::vector<int> expected;
};

TEST(TEncSearchSmoothing, OnlyBoundPositionsMoveTowardTheirMean)
{
  SearchScene s;
  ClipParamScope clip;
  g_ClipParam.setRange(COMPONENT_Y, 16, 235);
  const SmoothCase cases[] = {
    { "every original sample inside the range", { 17, 100, 234, 50, 60, 70, 80, 90, 200 },
      { 9, -9, 4, 0, 30, 0, 1, 2, 3 }, { 9, -9, 4, 0, 30, 0, 1, 2, 3 } },
    { "one high sample in a flat block", { 100, 100, 100, 100, 240, 100, 100, 100, 100 },
      { 7, 7, 7, 7, 7, 7, 7, 7, 7 }, { 7, 7, 7, 7, 7, 7, 7, 7, 7 } },
    // Low at the centre: the wrapped mean of {-13 + 8 x 0} is (-13 + 4) / 9 = -1 toward
    // zero (a floor would give -2); pass two sees -1 and keeps it.
    { "a negative mean truncates toward zero", { 100, 100, 100, 100, 10, 100, 100, 100, 100 },
      { 0, 0, 0, 0, -13, 0, 0, 0, 0 }, { 0, 0, 0, 0, -13, 0, 0, 0, 0 } },
    // Low at the centre whose residual lies above its neighbourhood: lowered each pass
    // from 90: (90 + 4) / 9 = 10, (10 + 4) / 9 = 1, then 0.
    { "a low position is lowered", { 100, 100, 100, 100, 16, 100, 100, 100, 100 },
      { 0, 0, 0, 0, 90, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
    // High at the corner: its wrapped neighbourhood holds the whole block, so it rises
    // from -18 to (54 + 4) / 9 = 6, then to (78 + 4) / 9 = 9.
    { "a high position is raised, wrapping around the edges", { 235, 100, 100, 100, 100, 100, 100, 100, 100 },
      { -18, 9, 9, 9, 9, 9, 9, 9, 9 }, { 9, 9, 9, 9, 9, 9, 9, 9, 9 } },
    { "a high position keeps a sample above its mean", { 235, 100, 100, 100, 100, 100, 100, 100, 100 },
      { 50, 0, -27, 0, 0, 0, -27, 0, 0 }, { 50, 0, -27, 0, 0, 0, -27, 0, 0 } },
  };
  for (const SmoothCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::vector<Pel> ref(c.ref.begin(), c.ref.end());
    std::vector<Pel> block(c.block.begin(), c.block.end());
    s.search.smoothAtClipBounds(COMPONENT_Y, ref.data(), 3, block.data(), 3, 3, 3);
    EXPECT_EQ(std::vector<Pel>(c.expected.begin(), c.expected.end()), block);
  }
}

TEST(TEncSearchSmoothing, AllComponentsUseTheirOwnBoundsAnd400HasNoChroma)
{
  SearchScene s;
  ClipParamScope clip;
  clip.setBitDepthRange(8);
  for (ChromaFormat fmt : { CHROMA_420, CHROMA_400 })
  {
    SCOPED_TRACE(fmt);
    TComYuv ref;
    TComYuv block;
    ref.create(8, 8, fmt);
    block.create(8, 8, fmt);
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      const ComponentID comp = ComponentID(c);
      const int n = int(ref.getWidth(comp) * ref.getHeight(comp));
      for (int i = 0; i < n; i++)
      {
        ref.getPlane(comp)[i] = 0;  // every sample at the low bound
        block.getPlane(comp)[i] = Pel(i == 0 ? 90 : 0);
      }
    }
    g_ClipParam.setRange(COMPONENT_Cb, -1, 255);  // Cb: no sample at a bound
    s.search.smoothAtClipBounds(&ref, &block, 8, 8);
    EXPECT_EQ(0, block.getPlane(COMPONENT_Y)[0]);
    EXPECT_EQ(90, block.getPlane(COMPONENT_Cb)[0]);
    EXPECT_EQ(fmt == CHROMA_400 ? 90 : 0, block.getPlane(COMPONENT_Cr)[0]);
    g_ClipParam.setRange(COMPONENT_Cb, 0, 255);
    ref.destroy();
    block.destroy();
  }
}
}  // namespace
