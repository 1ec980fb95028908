// Template-matching KLT candidate searches. The pictures are a flat background with the
// block's template, a pattern of 0 and the maximum sample value that matches nothing but
// its own copies, planted at chosen positions (a copy with d samples off by one costs d), so
// each test knows exactly which positions can be candidates.

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComTrQuant.h"
#include "TLibCommon/TComYuv.h"
#include "TLibCommon/CuTestPicture.h"

namespace
{
const int kBitDepth = 10;
const int kMaxValue = (1 << kBitDepth) - 1;
const int kBackground = 512;
const int T = 3;

// A luma plane with margins, as the searches read it.
class Plane
{
public:
  Plane(int width, int height, int margin = 80)
    : m_width(width), m_height(height), m_margin(margin), m_stride(width + 2 * margin),
      m_samples(size_t(m_stride) * (height + 2 * margin), Pel(kBackground))
  {
  }
  int width() const { return m_width; }
  int height() const { return m_height; }
  int stride() const { return m_stride; }
  Pel* origin() { return m_samples.data() + m_margin * m_stride + m_margin; }
  const Pel* origin() const { return m_samples.data() + m_margin * m_stride + m_margin; }
  Pel& at(int x, int y) { return origin()[y * m_stride + x]; }
  Pel at(int x, int y) const { return origin()[y * m_stride + x]; }

private:
  int m_width, m_height, m_margin, m_stride;
  std::vector<Pel> m_samples;
};

// The L-shaped template of a block of side N at (x, y): T rows above across N + T samples,
// then T columns left across N rows; fn(sampleX, sampleY, index) for each sample in order.
template <typename Fn> void forEachTemplateSample(int x, int y, int N, Fn&& fn)
{
  int index = 0;
  for (int r = 0; r < N + T; r++)
  {
    for (int c = 0; c < (r < T ? N + T : T); c++)
    {
      fn(x - T + c, y - T + r, index++);
    }
  }
}

// Fills the block's template with a fixed pattern of 0 and the maximum value.
std::vector<Pel> plantTemplatePattern(Plane& plane, int x, int y, int N)
{
  std::mt19937 bits(12345);
  std::vector<Pel> pattern;
  forEachTemplateSample(x, y, N, [&](int sx, int sy, int) {
    plane.at(sx, sy) = Pel((bits() & 1) ? kMaxValue : 0);
    pattern.push_back(plane.at(sx, sy));
  });
  return pattern;
}

// A copy of the pattern as the template of a candidate at (x, y), its first `offSamples`
// samples off by one, and the candidate block filled with blockValue.
void plantCopy(Plane& plane, const std::vector<Pel>& pattern, int x, int y, int N, int offSamples, int blockValue)
{
  forEachTemplateSample(x, y, N, [&](int sx, int sy, int i) {
    plane.at(sx, sy) = Pel(i < offSamples ? (pattern[i] == 0 ? 1 : kMaxValue - 1) : pattern[i]);
  });
  for (int r = 0; r < N; r++)
  {
    for (int c = 0; c < N; c++)
    {
      plane.at(x + c, y + r) = Pel(blockValue);
    }
  }
}

struct Candidate
{
  int cost, x, y, refIdx;
};

std::vector<Candidate> listedCandidates(const TComTrQuant& trQuant)
{
  const KltCandidateList& list = trQuant.getKltCandidateList();
  std::vector<Candidate> out;
  for (int i = 0; i < list.countValid(); i++)
  {
    out.push_back({ list.cost[i], list.posX[i], list.posY[i], list.refIdx[i] });
  }
  return out;
}

// ---- Intra ----

// The 4x4 units of a CTU that precede the unit (blockUnitX, blockUnitY) in z-order: what a
// quadtree-only coding has reconstructed before the block.
std::vector<uint8_t> quadtreeCodedMap(int ctuSize, int blockUnitX, int blockUnitY)
{
  auto zOrder = [](int ux, int uy) {
    int z = 0;
    for (int bit = 0; bit < 8; bit++)
    {
      z |= ((ux >> bit) & 1) << (2 * bit);
      z |= ((uy >> bit) & 1) << (2 * bit + 1);
    }
    return z;
  };
  const int units = ctuSize / 4;
  std::vector<uint8_t> map(size_t(units) * units);
  for (int v = 0; v < units; v++)
  {
    for (int u = 0; u < units; u++)
    {
      map[v * units + u] = zOrder(u, v) < zOrder(blockUnitX, blockUnitY) ? 1 : 0;
    }
  }
  return map;
}

class KltIntraSearch : public ::testing::Test
{
protected:
  // A 192 x 128 picture of CTUs of 64; an 8 x 8 block at (80, 72), the second CTU of the
  // second row, after the quadtree coding of everything before it.
  static constexpr int N = 8;
  static constexpr int kBlockX = 80;
  static constexpr int kBlockY = 72;

  KltIntraSearch() : plane(192, 128)
  {
    trQuant.configure(MAX_TRANSFORM_SIZE, 3);
    pattern = plantTemplatePattern(plane, kBlockX, kBlockY, N);
    codedMap = quadtreeCodedMap(64, (kBlockX - 64) / 4, (kBlockY - 64) / 4);
  }

  KltIntraBlockInfo blockInfo(int bx = kBlockX, int by = kBlockY)
  {
    KltIntraBlockInfo b;
    b.recOrigin = plane.origin();
    b.recStride = plane.stride();
    b.picWidth = plane.width();
    b.picHeight = plane.height();
    b.blockX = bx;
    b.blockY = by;
    b.ctuX = bx / 64 * 64;
    b.ctuY = by / 64 * 64;
    b.ctuSize = 64;
    b.tileX1 = plane.width();
    b.tileY1 = plane.height();
    b.codedMap = codedMap.data();
    b.codedMapStride = 16;
    b.bitDepth = kBitDepth;
    return b;
  }

  std::vector<Candidate> search(const KltIntraBlockInfo& b, int blockSize = N)
  {
    trQuant.buildIntraKltTemplate(b, blockSize, T);
    trQuant.searchIntraKltCandidates(b, blockSize, T);
    return listedCandidates(trQuant);
  }

  Plane plane;
  std::vector<Pel> pattern;
  std::vector<uint8_t> codedMap;
  TComTrQuant trQuant;
};

// One copy in each of the five regions, with costs 0 to 4: all five are found, and the
// prediction is the rounded average of their blocks; five are too few to train a basis.
TEST_F(KltIntraSearch, FindsCopiesInEveryRegionAndAveragesThemIntoThePrediction)
{
  struct Plant
  {
    int x, y, off, value;
  };
  const Plant plants[] = {
    { 60, 57, 0, 100 },   // above the block inside the CTU (reaching into the CTU above)
    { 60, 68, 1, 200 },   // left of the block inside the CTU
    { 120, 30, 2, 300 },  // above the CTU
    { 30, 70, 3, 400 },   // left of the CTU, down to the block's top
    { 30, 100, 4, 503 },  // left of the CTU, below the block's top
  };
  for (const Plant& p : plants)
  {
    plantCopy(plane, pattern, p.x, p.y, N, p.off, p.value);
  }
  const std::vector<Candidate> found = search(blockInfo());
  ASSERT_EQ(found.size(), 5u);
  for (int i = 0; i < 5; i++)
  {
    EXPECT_EQ(found[i].cost, plants[i].off);
    EXPECT_EQ(found[i].x, plants[i].x - kBlockX);
    EXPECT_EQ(found[i].y, plants[i].y - kBlockY);
    EXPECT_EQ(found[i].refIdx, 0);
  }

  std::vector<Pel> prediction(N * N, -1);
  int count = 0;
  ASSERT_TRUE(trQuant.predictFromKltCandidates(prediction.data(), N, N, count));
  EXPECT_EQ(count, 5);
  EXPECT_EQ(prediction, std::vector<Pel>(N * N, Pel((100 + 200 + 300 + 400 + 503 + 2) / 5)));
  EXPECT_FALSE(trQuant.prepareIntraKltSamples(prediction.data(), N, N));
  EXPECT_FALSE(trQuant.prepareIntraKlt(prediction.data(), N, N));
}

// Two exact copies: only the one visited first (the lower one of the region) is kept.
TEST_F(KltIntraSearch, OfTwoEqualCostsTheFirstVisitedIsKept)
{
  plantCopy(plane, pattern, 30, 58, N, 0, 100);
  plantCopy(plane, pattern, 30, 70, N, 0, 200);
  const std::vector<Candidate> found = search(blockInfo());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].x, 30 - kBlockX);
  EXPECT_EQ(found[0].y, 70 - kBlockY);
}

// Inside the CTU a position counts only where the coded map says its samples are
// reconstructed (under binary splits, preceding in z-order is not enough); outside it only
// inside the tile.
TEST_F(KltIntraSearch, CandidatesNeedReconstructedSamplesInsideTheTile)
{
  plantCopy(plane, pattern, 84, 60, N, 0, 100);  // above the block, units (4..6, 0) of the CTU
  plantCopy(plane, pattern, 30, 70, N, 1, 200);  // left of the CTU
  ASSERT_EQ(search(blockInfo()).size(), 2u);

  codedMap[6] = 0;  // z-order 20 precedes the block (24), but the unit is not reconstructed
  KltIntraBlockInfo b = blockInfo();
  std::vector<Candidate> found = search(b);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].x, 30 - kBlockX);

  b.tileX0 = 64;  // the CTU to the left belongs to another tile
  EXPECT_TRUE(search(b).empty());
}

// In the first CTU only the regions inside it can hold candidates.
TEST_F(KltIntraSearch, TheFirstCtuSearchesOnlyAboveAndLeftOfTheBlockInsideIt)
{
  Plane first(128, 128);
  std::swap(plane, first);
  pattern = plantTemplatePattern(plane, 24, 24, N);
  codedMap = quadtreeCodedMap(64, 6, 6);
  plantCopy(plane, pattern, 20, 10, N, 0, 100);  // above the block
  plantCopy(plane, pattern, 8, 20, N, 1, 100);   // left of the block
  plantCopy(plane, pattern, 40, 10, N, 2, 100);  // above, in a quarter of the CTU coded later
  const std::vector<Candidate> found = search(blockInfo(24, 24));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].x, 20 - 24);
  EXPECT_EQ(found[1].x, 8 - 24);
}

// A block whose own template would leave the picture finds nothing, and the prediction
// reports that.
TEST_F(KltIntraSearch, ABlockWithoutAFullTemplateFindsNothing)
{
  plantCopy(plane, pattern, 30, 70, N, 0, 100);
  const int positions[][2] = { { 0, 0 }, { 0, 72 }, { 80, 0 }, { 2, 40 } };
  for (const auto& p : positions)
  {
    SCOPED_TRACE(::testing::Message() << "block at " << p[0] << ", " << p[1]);
    codedMap.assign(codedMap.size(), 1);
    EXPECT_TRUE(search(blockInfo(p[0], p[1])).empty());
    std::vector<Pel> prediction(N * N);
    int count = -1;
    EXPECT_FALSE(trQuant.predictFromKltCandidates(prediction.data(), N, N, count));
    EXPECT_EQ(count, 0);
  }
}

// A smooth picture gives far more than 100 candidates: the list keeps 100, the prediction
// averages the best 8, and all 100 become training samples of a basis.
TEST_F(KltIntraSearch, AFullListAveragesTheBestEightAndTrainsOnAllHundred)
{
  std::mt19937 noise(99);
  for (int y = 0; y < plane.height(); y++)
  {
    for (int x = 0; x < plane.width(); x++)
    {
      plane.at(x, y) = Pel(500 + int(noise() % 9));
    }
  }
  const std::vector<Candidate> found = search(blockInfo());
  ASSERT_EQ(found.size(), 100u);
  std::vector<Pel> prediction(N * N);
  int count = 0;
  ASSERT_TRUE(trQuant.predictFromKltCandidates(prediction.data(), N, N, count));
  EXPECT_EQ(count, 100);
  for (int pos : { 0, 27, 63 })
  {
    int sum = 0;
    for (int i = 0; i < 8; i++)
    {
      sum += plane.at(kBlockX + found[i].x + pos % N, kBlockY + found[i].y + pos / N);
    }
    EXPECT_EQ(prediction[pos], (sum + 4) / 8) << "position " << pos;
  }
  ASSERT_TRUE(trQuant.prepareIntraKlt(prediction.data(), N, N));
  const Candidate& last = found[99];
  EXPECT_EQ(trQuant.getKltTrainingSamples(99)[9],
            plane.at(kBlockX + last.x + 1, kBlockY + last.y + 1) - prediction[9]);
  EXPECT_EQ(g_kltBasisTable[kltSizeIndex(N)], trQuant.getKltIntegerBasis(N));
}

// ---- Inter ----

// A reference picture: its reconstruction and fifteen phase pictures, by default all the
// same picture (so the refinement finds nothing new unless a test gives a phase its own).
class Reference
{
public:
  Reference(int poc, int width, int height) : poc(poc)
  {
    for (auto& p : m_pictures)
    {
      p = std::make_unique<TComPicYuv>();
    }
    m_pictures[0]->create(width, height, CHROMA_400, 64, 64, 4, true);
    fill(0, kBackground);
    std::fill(std::begin(m_phases), std::end(m_phases), m_pictures[0].get());
  }
  ~Reference()
  {
    for (auto& p : m_pictures)
    {
      p->destroy();
    }
  }
  // Gives a phase its own picture of the same geometry, filled with the background.
  void separatePhase(int phase)
  {
    m_pictures[phase]->create(m_pictures[0]->getWidth(COMPONENT_Y), m_pictures[0]->getHeight(COMPONENT_Y), CHROMA_400,
                              64, 64, 4, true);
    m_phases[phase] = m_pictures[phase].get();
    fill(phase, kBackground);
  }
  Pel& at(int phase, int x, int y)
  {
    TComPicYuv* p = m_phases[phase];
    return p->getPlaneOrigin(COMPONENT_Y)[y * p->getStride(COMPONENT_Y) + x];
  }
  KltInterReference record() const { return { poc, m_phases }; }

  int poc;

private:
  void fill(int phase, int value)
  {
    TComPicYuv* p = m_pictures[phase].get();
    Pel* buf = p->getPlaneBuffer(COMPONENT_Y);
    std::fill(buf, buf + p->getStride(COMPONENT_Y) * p->getPlaneHeightWithMargin(COMPONENT_Y), Pel(value));
  }

  std::unique_ptr<TComPicYuv> m_pictures[16];
  TComPicYuv* m_phases[16];
};

class KltInterSearch : public ::testing::Test
{
protected:
  // An 8 x 8 block at (64, 40) of a 192 x 128 picture at POC 8, with motion (4, 0) samples
  // towards the first list-0 reference.
  static constexpr int N = 8;
  static constexpr int kBlockX = 64;
  static constexpr int kBlockY = 40;
  static constexpr int kWidth = 192;
  static constexpr int kHeight = 128;

  KltInterSearch() : current(kWidth, kHeight)
  {
    trQuant.configure(MAX_TRANSFORM_SIZE, 3);
    // The patch: the template pattern, then a prediction of the same kind.
    patch = plantTemplatePattern(current, kBlockX, kBlockY, N);
    std::mt19937 bits(54321);
    for (int i = 0; i < N * N; i++)
    {
      prediction.push_back(Pel((bits() & 1) ? kMaxValue : 0));
      patch.push_back(prediction.back());
    }
  }

  // The patch copied into a reference at displacement (dx, dy), its first offSamples
  // samples off by one (a cost of offSamples).
  void plantPatch(Reference& ref, int phase, int dx, int dy, int offSamples)
  {
    const int x = kBlockX + dx;
    const int y = kBlockY + dy;
    forEachTemplateSample(x, y, N, [&](int sx, int sy, int i) {
      ref.at(phase, sx, sy) = Pel(i < offSamples ? (patch[i] == 0 ? 1 : kMaxValue - 1) : patch[i]);
    });
    const int templateSamples = (N + T) * (N + T) - N * N;
    for (int r = 0; r < N; r++)
    {
      for (int c = 0; c < N; c++)
      {
        const int i = templateSamples + r * N + c;
        ref.at(phase, x + c, y + r) = Pel(i < offSamples ? (patch[i] == 0 ? 1 : kMaxValue - 1) : patch[i]);
      }
    }
  }

  KltInterBlockInfo blockInfo(std::vector<KltInterReference>& list0, std::vector<KltInterReference>& list1)
  {
    KltInterBlockInfo b;
    b.recOrigin = current.origin();
    b.recStride = current.stride();
    b.picWidth = kWidth;
    b.picHeight = kHeight;
    b.blockX = kBlockX;
    b.blockY = kBlockY;
    b.ctuSize = 64;
    b.currentPoc = 8;
    b.numRefIdx[0] = int(list0.size());
    b.numRefIdx[1] = int(list1.size());
    b.refs[0] = list0.data();
    b.refs[1] = list1.data();
    b.motion[0] = MvRefPair(MotionVector(4 << 4, 0), 0);
    b.bitDepth = kBitDepth;
    return b;
  }

  std::vector<Candidate> search(const KltInterBlockInfo& b)
  {
    trQuant.buildInterKltPatch(b, prediction.data(), N, N, T);
    trQuant.searchInterKltCandidates(b, N, T);
    return listedCandidates(trQuant);
  }

  Plane current;
  std::vector<Pel> patch;  // template samples in order, then the prediction in raster order
  std::vector<Pel> prediction;
  TComTrQuant trQuant;
};

TEST_F(KltInterSearch, ThePatchHoldsTheTemplateAndThePrediction)
{
  Reference ref(4, kWidth, kHeight);
  std::vector<KltInterReference> list0{ ref.record() }, list1;
  const KltInterBlockInfo b = blockInfo(list0, list1);
  trQuant.buildInterKltPatch(b, prediction.data(), N, N, T);
  const Pel* built = trQuant.getKltPatch(N);
  const int P = N + T;
  forEachTemplateSample(T, T, N, [&](int x, int y, int i) { EXPECT_EQ(built[y * P + x], patch[i]); });
  for (int i = 0; i < N * N; i++)
  {
    EXPECT_EQ(built[(T + i / N) * P + T + i % N], prediction[i]);
  }
}

// An exact copy of the patch (cost 0) is never a candidate; near copies are, by cost.
TEST_F(KltInterSearch, AnExactMatchIsNeverUsed)
{
  Reference ref(4, kWidth, kHeight);
  plantPatch(ref, 0, 4, 0, 0);
  plantPatch(ref, 0, -20, 12, 3);
  plantPatch(ref, 0, 30, -25, 2);
  std::vector<KltInterReference> list0{ ref.record() }, list1;
  const std::vector<Candidate> found = search(blockInfo(list0, list1));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].cost, 2);
  EXPECT_EQ(found[0].x, 30);
  EXPECT_EQ(found[0].y, -25);
  EXPECT_EQ(found[1].cost, 3);
  EXPECT_EQ(found[1].x, -20);
  EXPECT_EQ(trQuant.getKltSearchCount(), 2);
  EXPECT_FALSE(trQuant.prepareInterKltSamples(N, T));
  EXPECT_FALSE(trQuant.prepareInterKlt(N, T));
}

// The motion towards POC 4 is scaled to each reference: twice as far for POC 0, so the
// window of that reference is centred 8 samples right of the block.
TEST_F(KltInterSearch, TheMotionIsScaledToEachReference)
{
  Reference near(4, kWidth, kHeight), far(0, kWidth, kHeight);
  plantPatch(near, 0, 38, 0, 1);  // outside the near window (4 +- 32)
  plantPatch(far, 0, 38, 0, 2);   // inside the far window (8 +- 32)
  plantPatch(far, 0, -26, 0, 3);  // outside it
  std::vector<KltInterReference> list0{ near.record(), far.record() }, list1;
  const std::vector<Candidate> found = search(blockInfo(list0, list1));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].cost, 2);
  EXPECT_EQ(found[0].refIdx, 1);
}

// List 1 is searched only past the list-0 count, and only for pictures whose POC is not
// among its own entries below that count. A list-1 count below the list-0 count compares
// only the entries list 1 has.
TEST_F(KltInterSearch, ListOneSkipsEntriesBelowTheListZeroCount)
{
  Reference a(4, kWidth, kHeight), b(12, kWidth, kHeight), c(16, kWidth, kHeight);
  plantPatch(a, 0, 10, 0, 1);
  plantPatch(b, 0, 10, 0, 2);
  plantPatch(c, 0, 10, 0, 3);
  {
    std::vector<KltInterReference> list0{ a.record() }, list1{ b.record(), c.record() };
    const std::vector<Candidate> found = search(blockInfo(list0, list1));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].cost, 1);
    EXPECT_EQ(found[0].refIdx, 0);
    EXPECT_EQ(found[1].cost, 3) << "list-1 entry 0 is skipped, entry 1 searched";
    EXPECT_EQ(found[1].refIdx, 1);
  }
  {
    std::vector<KltInterReference> list0{ a.record(), c.record(), c.record() }, list1{ b.record() };
    const std::vector<Candidate> found = search(blockInfo(list0, list1));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].cost, 1);
    EXPECT_EQ(found[1].cost, 3);
    EXPECT_EQ(found[1].refIdx, 1) << "the second list-0 entry; the third repeats its costs";
  }
}

// The refinement probes each kept candidate in the fifteen phase pictures, at the
// candidate and one sample left and up; a better match there takes the lead.
TEST_F(KltInterSearch, TheRefinementFindsBetterMatchesAtQuarterSamplePhases)
{
  Reference ref(4, kWidth, kHeight);
  plantPatch(ref, 0, 10, 5, 5);
  const int phase = 4 * 1 + 2;  // vertical 1/4, horizontal 1/2
  ref.separatePhase(phase);
  plantPatch(ref, phase, 9, 5, 1);  // one sample left of the candidate
  std::vector<KltInterReference> list0{ ref.record() }, list1;
  const std::vector<Candidate> found = search(blockInfo(list0, list1));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].cost, 1);
  EXPECT_EQ(found[0].x, 9);
  EXPECT_EQ(found[0].y, 5);
  // Index 0 is the whole-sample reference; the refinement of the one candidate numbers
  // the phases (0,1), (0,2), (0,3), (1,0), (1,1), (1,2): the sixth is index 6.
  EXPECT_EQ(found[0].refIdx, 6);
  EXPECT_EQ(found[1].cost, 5);
  EXPECT_EQ(found[1].refIdx, 0);
}

// A smooth reference gives a full list: 100 training samples, each a candidate block
// minus the prediction, and a basis.
TEST_F(KltInterSearch, AFullListTrainsABasis)
{
  Reference ref(4, kWidth, kHeight);
  std::mt19937 noise(7);
  for (int y = -T - 40; y < kHeight + 40; y++)
  {
    for (int x = -T - 40; x < kWidth + 40; x++)
    {
      ref.at(0, x, y) = Pel(280 + int(noise() % 40));
    }
  }
  prediction.assign(N * N, 300);
  forEachTemplateSample(kBlockX, kBlockY, N, [&](int x, int y, int) { current.at(x, y) = 300; });
  std::vector<KltInterReference> list0{ ref.record() }, list1;
  const KltInterBlockInfo b = blockInfo(list0, list1);
  const std::vector<Candidate> found = search(b);
  ASSERT_EQ(found.size(), 100u);
  EXPECT_EQ(trQuant.getKltSearchCount(), 100);
  ASSERT_TRUE(trQuant.prepareInterKlt(N, T));
  EXPECT_EQ(trQuant.getKltCandidateCount(), 100);
  const Candidate& c = found[57];
  ASSERT_EQ(c.refIdx, 0);
  EXPECT_EQ(trQuant.getKltTrainingSamples(57)[2 * N + 3], ref.at(0, kBlockX + c.x + 3, kBlockY + c.y + 2) - 300);
}

// A block whose template would leave the picture finds nothing.
TEST_F(KltInterSearch, ABlockWithoutAFullTemplateFindsNothing)
{
  Reference ref(4, kWidth, kHeight);
  plantPatch(ref, 0, 10, 0, 1);
  std::vector<KltInterReference> list0{ ref.record() }, list1;
  KltInterBlockInfo b = blockInfo(list0, list1);
  b.blockX = 0;
  EXPECT_TRUE(search(b).empty());
  EXPECT_FALSE(trQuant.prepareInterKltSamples(N, T));
}
}  // namespace

// ---- Block records from the CU data ----

// The intra search of a CTU record's block finds what the search with the explicit record
// of the same block finds: position, CTU, tile and coded map are taken from the picture.
TEST(KltCuSearch, IntraRecordComesFromThePicture)
{
  vextest::CuTestPicture picture(192, 128, 64, CHROMA_420, I_SLICE, 30, [](TComSPS& sps, TComPPS&) {
    sps.setBitDepth(CHANNEL_TYPE_LUMA, kBitDepth);
  });
  TComPicYuv* rec = picture.pic.getPicYuvRec();
  Plane plane(192, 128);
  const int N = 8;
  const std::vector<Pel> pattern = plantTemplatePattern(plane, 80, 72, N);
  plantCopy(plane, pattern, 30, 70, N, 0, 100);  // left of the CTU
  plantCopy(plane, pattern, 84, 60, N, 1, 200);  // above the block, coded part of the CTU
  plantCopy(plane, pattern, 60, 68, N, 2, 300);  // left of the block, not coded yet
  for (int y = 0; y < 128; y++)
  {
    std::copy_n(&plane.at(0, y), 192, rec->getPlaneOrigin(COMPONENT_Y) + y * rec->getStride(COMPONENT_Y));
  }
  picture.startAll();
  // The units that precede the block (unit (4, 2) of CTU 4) in z-order, but for unit (0, 1).
  picture.pic.setCodedMapRect(0, 0, 0, 16, 16);
  picture.pic.setCodedMapRect(1, 0, 0, 4, 4);
  picture.pic.setCodedMapRect(1, 4, 0, 4, 2);
  picture.pic.setCodedMapRect(0, 0, 1, 1, 1);

  TComTrQuant trQuant;
  trQuant.configure(MAX_TRANSFORM_SIZE, 1);
  const TComDataCU* ctu = picture.ctu(4);
  const uint32_t partIdx = g_auiRasterToZscan[(8 / 4) * 16 + 16 / 4];
  trQuant.buildIntraKltTemplate(ctu, partIdx, N, T);
  trQuant.searchIntraKltCandidates(ctu, partIdx, N, T);
  const std::vector<Candidate> found = listedCandidates(trQuant);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].x, 30 - 80);
  EXPECT_EQ(found[1].x, 84 - 80);
  EXPECT_EQ(found[1].y, 60 - 72);
}

// The inter search of a CU takes the slice's references with their phase pictures, their
// POCs and the CU's motion.
TEST(KltCuSearch, InterRecordComesFromTheSliceAndTheMotion)
{
  const auto configure = [](TComSPS& sps, TComPPS&) {
    sps.setBitDepth(CHANNEL_TYPE_LUMA, kBitDepth);
    sps.setUseInterKLT(1);
    sps.setUseKLT(2);
  };
  vextest::CuTestPicture current(192, 128, 64, CHROMA_420, P_SLICE, 30, configure);
  vextest::CuTestPicture reference(192, 128, 64, CHROMA_420, P_SLICE, 30, configure);
  const int N = 8, bx = 64, by = 64;

  // The current template and prediction; the reference holds a near copy 12 samples right.
  Plane plane(192, 128);
  const std::vector<Pel> pattern = plantTemplatePattern(plane, bx, by, N);
  TComPicYuv* rec = current.pic.getPicYuvRec();
  forEachTemplateSample(bx, by, N, [&](int x, int y, int) {
    rec->getPlaneOrigin(COMPONENT_Y)[y * rec->getStride(COMPONENT_Y) + x] = plane.at(x, y);
  });
  TComYuv prediction;
  prediction.create(N, N, CHROMA_400);
  std::mt19937 bits(54321);
  for (int i = 0; i < N * N; i++)
  {
    prediction.getPartSampleAddr(COMPONENT_Y, 0)[i] = Pel((bits() & 1) ? kMaxValue : 0);
  }
  for (int phase = 0; phase < 16; phase++)
  {
    TComPicYuv* p = reference.pic.getPhasePicture(phase / 4, phase % 4);
    ASSERT_NE(p, nullptr);
    std::fill_n(p->getPlaneBuffer(COMPONENT_Y), p->getStride(COMPONENT_Y) * p->getPlaneHeightWithMargin(COMPONENT_Y),
                Pel(kBackground));
  }
  TComPicYuv* refRec = reference.pic.getPicYuvRec();
  Pel* refOrigin = refRec->getPlaneOrigin(COMPONENT_Y);
  const int refStride = refRec->getStride(COMPONENT_Y);
  forEachTemplateSample(bx + 12, by, N, [&](int x, int y, int i) {
    refOrigin[y * refStride + x] = Pel(i == 0 ? (pattern[0] == 0 ? 1 : kMaxValue - 1) : pattern[i]);
  });
  for (int y = 0; y < N; y++)
  {
    std::copy_n(prediction.getPartSampleAddr(COMPONENT_Y, 0) + y * N, N, refOrigin + (by + y) * refStride + bx + 12);
  }

  reference.slice()->setPOC(4);
  TComSlice* slice = current.slice();
  slice->setPOC(8);
  slice->setNumRefIdx(REF_PIC_LIST_0, 1);
  slice->setRefPic(&reference.pic, REF_PIC_LIST_0, 0);
  slice->setRefPOC(4, REF_PIC_LIST_0, 0);
  current.startAll();
  TComDataCU* ctu = current.ctu(4);
  ctu->getCUMvField(REF_PIC_LIST_0)->fillMvRefPair(MvRefPair(MotionVector(20 << 4, 0), 0), ctu->getPartitionLayout(),
                                                   0, 64, 64);

  TComTrQuant trQuant;
  trQuant.configure(MAX_TRANSFORM_SIZE, 2);
  trQuant.buildInterKltPatch(ctu, 0, &prediction, N, T);
  trQuant.searchInterKltCandidates(ctu, 0, N, T);
  const std::vector<Candidate> found = listedCandidates(trQuant);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].cost, 1);
  EXPECT_EQ(found[0].x, 12);
  EXPECT_EQ(found[0].y, 0);
  prediction.destroy();
}
