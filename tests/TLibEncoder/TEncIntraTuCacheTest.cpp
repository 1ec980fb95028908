// The store of intra TU trials: a trial is found only when its key, its residual and its
// residual-coding contexts are all those of a committed one; the other contexts do not
// matter; a full store starts afresh and a block larger than the store is not kept.

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "TLibEncoder/TEncIntraTuCache.h"

namespace
{
const int W = 8;
const int H = 4;
const int STRIDE = 16;  // the residual's buffer is wider than the block

TEncIntraTuCache::Key baseKey()
{
  TEncIntraTuCache::Key k;
  static const int picture = 0;
  k.picture = &picture;
  k.poc = 3;
  k.ctuRsAddr = 2;
  k.zorderIdx = 16;
  k.cuWidth = W;
  k.cuHeight = H;
  k.params.compID = COMPONENT_Y;
  k.params.width = W;
  k.params.height = H;
  k.params.intraDir = 34;
  k.params.transformIndex = 7;
  k.qp = 32;
  k.lambda = 57.5;
  k.clipLow = 0;
  k.clipHigh = 255;
  k.rdoq = true;
  return k;
}

std::vector<Pel> residual(int seed)
{
  std::vector<Pel> r(size_t(STRIDE) * H, Pel(-999));  // outside the block: never read
  for (int y = 0; y < H; y++)
  {
    for (int x = 0; x < W; x++)
    {
      r[size_t(y) * STRIDE + x] = Pel((x * 7 + y * 13 + seed) % 41 - 20);
    }
  }
  return r;
}

// Stores one trial with distortion 1234 and returns the store.
void storeTrial(TEncIntraTuCache& cache, const TEncIntraTuCache::Key& key, const std::vector<Pel>& r,
                const CabacContexts& contexts)
{
  TEncIntraTuCache::Result* result = cache.reserve(key, r.data(), STRIDE, contexts);
  ASSERT_NE(nullptr, result);
  result->distortion = 1234;
  result->levels[0] = 5;
  cache.commit();
}

TEST(IntraTuCache, FoundOnlyWithTheSameKeyResidualAndResidualContexts)
{
  CabacContexts contexts;
  contexts.initFromTables(I_SLICE, 32);
  TEncIntraTuCache cache;
  cache.create(4096, 16);
  const std::vector<Pel> r = residual(1);
  storeTrial(cache, baseKey(), r, contexts);

  const TEncIntraTuCache::Result* hit = cache.find(baseKey(), r.data(), STRIDE, contexts);
  ASSERT_NE(nullptr, hit);
  EXPECT_EQ(1234u, hit->distortion);
  EXPECT_EQ(5, hit->levels[0]);

  // A context outside residual coding (a split flag) is not an input of the trial.
  CabacContexts other;
  other.copyFrom(contexts);
  other.get(CTX_SPLIT_FLAG, 0).update(1);
  EXPECT_NE(nullptr, cache.find(baseKey(), r.data(), STRIDE, other));

  const std::vector<std::pair<const char*, std::function<void(TEncIntraTuCache::Key&)>>> changes = {
    { "poc", [](TEncIntraTuCache::Key& k) { k.poc++; } },
    { "z-order", [](TEncIntraTuCache::Key& k) { k.zorderIdx += 4; } },
    { "cu size", [](TEncIntraTuCache::Key& k) { k.cuHeight = 8; } },
    { "component", [](TEncIntraTuCache::Key& k) { k.params.compID = COMPONENT_Cb; } },
    { "direction", [](TEncIntraTuCache::Key& k) { k.params.intraDir = 35; } },
    { "transform index", [](TEncIntraTuCache::Key& k) { k.params.transformIndex = 1; } },
    { "transform skip", [](TEncIntraTuCache::Key& k) { k.params.transformSkip = true; } },
    { "secondary index", [](TEncIntraTuCache::Key& k) { k.params.secondaryTransformIdx = 2; } },
    { "luma qp", [](TEncIntraTuCache::Key& k) { k.params.lumaQp = 40; } },
    { "qp", [](TEncIntraTuCache::Key& k) { k.qp = 33; } },
    { "lambda", [](TEncIntraTuCache::Key& k) { k.lambda = 57.25; } },
    { "clip bound", [](TEncIntraTuCache::Key& k) { k.clipHigh = 254; } },
    { "rdoq", [](TEncIntraTuCache::Key& k) { k.rdoq = false; } },
  };
  for (const auto& change : changes)
  {
    SCOPED_TRACE(change.first);
    TEncIntraTuCache::Key k = baseKey();
    change.second(k);
    EXPECT_EQ(nullptr, cache.find(k, r.data(), STRIDE, contexts));
  }

  std::vector<Pel> changed = r;
  changed[size_t(H - 1) * STRIDE + W - 1]++;
  EXPECT_EQ(nullptr, cache.find(baseKey(), changed.data(), STRIDE, contexts));
  // A coefficient context changes the quantiser's rate tables.
  other.copyFrom(contexts);
  other.get(CTX_SIG, 20).update(0);
  EXPECT_EQ(nullptr, cache.find(baseKey(), r.data(), STRIDE, other));
  EXPECT_EQ(2u, cache.getHits());
}

TEST(IntraTuCache, UncommittedFullAndOversizedTrialsAreNotKept)
{
  CabacContexts contexts;
  contexts.initFromTables(B_SLICE, 27);
  TEncIntraTuCache cache;
  const std::vector<Pel> r = residual(2);
  // Before create nothing is kept and nothing is found.
  EXPECT_EQ(nullptr, cache.reserve(baseKey(), r.data(), STRIDE, contexts));
  EXPECT_EQ(nullptr, cache.find(baseKey(), r.data(), STRIDE, contexts));

  cache.create(W * H * 2, 2);
  ASSERT_NE(nullptr, cache.reserve(baseKey(), r.data(), STRIDE, contexts));
  EXPECT_EQ(nullptr, cache.find(baseKey(), r.data(), STRIDE, contexts));  // not committed

  storeTrial(cache, baseKey(), r, contexts);
  TEncIntraTuCache::Key second = baseKey();
  second.zorderIdx = 32;
  storeTrial(cache, second, r, contexts);
  EXPECT_NE(nullptr, cache.find(baseKey(), r.data(), STRIDE, contexts));
  // A third trial finds the store full: it starts afresh and keeps only the new one.
  TEncIntraTuCache::Key third = baseKey();
  third.zorderIdx = 48;
  storeTrial(cache, third, r, contexts);
  EXPECT_EQ(nullptr, cache.find(baseKey(), r.data(), STRIDE, contexts));
  EXPECT_EQ(nullptr, cache.find(second, r.data(), STRIDE, contexts));
  EXPECT_NE(nullptr, cache.find(third, r.data(), STRIDE, contexts));

  TEncIntraTuCache::Key large = baseKey();
  large.params.width = 16;
  large.params.height = 16;
  std::vector<Pel> block(256, 1);
  EXPECT_EQ(nullptr, cache.reserve(large, block.data(), 16, contexts));
  EXPECT_EQ(3u, cache.getStored());
}
}  // namespace
