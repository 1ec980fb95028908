// The noise suppressor: search geometry, group sizes, the denoising invariants, the
// threshold switch, context and table rebuilding, the patch-distance and group-shrinkage
// kernel forms and the decoder's write-back of a picture.

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComNoiseSuppressor.h"
#include "TLibCommon/TComPicYuv.h"
#include "CuTestPicture.h"
#include "common/KernelHarness.h"

namespace
{
// Chroma planes get half the luma width and height, rounded down, so a height of 481 gives 240
// chroma rows. The planes are drawn from the one generator in the order luma, chroma1, chroma2,
// and a caller that changes the number of draws also changes what later pictures contain.
YuvPlaneBuffers randomPicture(vextest::KernelRng& rng, int w, int h, int lo, int hi)
{
  YuvPlaneBuffers p(w, h, w / 2, h / 2);
  for (std::vector<Pel>* plane : { &p.luma, &p.chroma1, &p.chroma2 })
  {
    for (Pel& s : *plane)
    {
      s = Pel(rng.uniform(lo, hi));
    }
  }
  return p;
}

// A smooth ramp with noise: many similar patches, so groups of every size form.
YuvPlaneBuffers noisyRamp(vextest::KernelRng& rng, int w, int h, int bitDepth, int noise)
{
  YuvPlaneBuffers p(w, h, w / 2, h / 2);
  const int maxValue = (1 << bitDepth) - 1;
  auto fill = [&](std::vector<Pel>& plane, int pw, int ph) {
    for (int y = 0; y < ph; y++)
    {
      for (int x = 0; x < pw; x++)
      {
        // The shift scales the ramp with the sample range: position (10, 5) gives 40 at 8 bits and
        // 160 at 10 bits. The caller passes noise already scaled to the bit depth. The ramp
        // outgrows the range on larger pictures, 267 at the last sample of 64 x 40 in 8 bits, so
        // the clip leaves a saturated corner there.
        const int base = (x * 3 + y * 2) << (bitDepth - 8);
        plane[size_t(y) * pw + x] = Pel(Clip3(0, maxValue, base + rng.uniform(-noise, noise)));
      }
    }
  };
  fill(p.luma, w, h);
  fill(p.chroma1, w / 2, h / 2);
  fill(p.chroma2, w / 2, h / 2);
  return p;
}

// Comparing the vectors compares their lengths too, so planes of different sizes count as
// different.
bool samePlanes(const YuvPlaneBuffers& a, const YuvPlaneBuffers& b)
{
  return a.luma == b.luma && a.chroma1 == b.chroma1 && a.chroma2 == b.chroma2;
}

// Runs one object on a picture 480 rows high and then on one 481 rows high, the two sides of the
// switch from 4 x 4 patches with step 2 to 8 x 8 patches with step 4. Offsets, index sets and
// sizes are read back from the context, which exists only after a run.
TEST(NoiseSuppressorGeometry, SearchOffsetsIndexSetsAndPatchSizes)
{
  TComNoiseSuppressor ns;
  vextest::KernelRng rng;
  YuvPlaneBuffers small = randomPicture(rng, 32, 480, 0, 255);
  ns.run(10.0f, small, small, 8);
  EXPECT_EQ(4, ns.context().PatchSize);
  EXPECT_EQ(2, ns.context().Step);

  const auto& offsets = ns.searchOffsetVectors();
  ASSERT_EQ(684u, offsets.size());
  const std::vector<std::pair<int, int>> neighbours{ { -1, -1 }, { -1, 0 }, { -1, 1 }, { 0, -1 },
                                                      { 0, 1 },   { 1, -1 },  { 1, 0 },  { 1, 1 } };
  // The order of the offsets matters as well as their set: when a candidate list is full, equal
  // distances are resolved by the order in which candidates arrive, so another order would give
  // other groups.
  const std::vector<std::pair<int, int>> firstEight(offsets.begin(), offsets.begin() + 8);
  EXPECT_EQ(neighbours, firstEight);
  EXPECT_EQ(std::make_pair(-18, 0), offsets[8]);
  EXPECT_EQ(std::make_pair(18, 0), offsets.back());
  const std::set<std::pair<int, int>> distinct(offsets.begin(), offsets.end());
  EXPECT_EQ(684u, distinct.size());
  // A pair is (row, column) and its flat form is row * stride + column. The padded stride is the
  // width plus a margin of 18 on both sides, 32 + 36 = 68, so (-18, 0) becomes -1224.
  EXPECT_EQ(-18 * (32 + 36), ns.searchOffsets()[8]);

  // Grid positions in picture coordinates 0, 2, ..., and finally width - patch size.
  const IndexSet& cols = ns.context().ColSet;
  // The last 4-sample patch of a 32-sample row starts at 28, which lies on the step-2 grid, so 0,
  // 2, ..., 28 gives 15 entries and no extra one. The stored values are padded coordinates, hence
  // the 18 added to each.
  ASSERT_EQ(15u, cols.Size);
  EXPECT_EQ(18u, cols.Values[0]);
  EXPECT_EQ(18u + 28u, cols.Values[14]);
  IndexSet odd;
  // The second argument counts the start positions at which a patch still fits in the padded
  // length: 33 + 36 - 4 + 1 = 66. The last start inside the picture is 29, which is off the even
  // grid and has to be appended, or the final sample would belong to no reference patch.
  initCandidateIndexSet(odd, 33 + 36 - 4 + 1, 18, 2);  // length 33: 0, 2, ..., 28, then 29
  EXPECT_EQ(16u, odd.Size);
  EXPECT_EQ(18u + 29u, odd.Values[15]);

  YuvPlaneBuffers large = randomPicture(rng, 32, 481, 0, 255);
  ns.run(10.0f, large, large, 8);
  EXPECT_EQ(8, ns.context().PatchSize);
  EXPECT_EQ(4, ns.context().Step);
}

TEST(NoiseSuppressorGeometry, GroupsHoldPowersOfTwoOfTheNearestCandidates)
{
  // The expected size is the largest power of two not above candidates + 1, the reference counting
  // as a member, with a ceiling of 8. Six candidates make 7 patches and so a group of 4; nine make
  // 10 and still give 8.
  const struct
  {
    uint32_t candidates, groupSize;
  } cases[] = { { 0, 1 }, { 1, 2 }, { 2, 2 }, { 3, 4 }, { 6, 4 }, { 7, 8 }, { 9, 8 } };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.candidates);
    CandidateList list;
    list.Count = c.candidates;
    for (uint32_t i = 0; i < c.candidates; i++)
    {
      // Distances rise with the index and positions start at 100, so slot i of the group must hold
      // 100 + i - 1. A group that skipped or reordered the nearest candidates would show up as a
      // wrong position.
      list.Entries[i] = { int32_t(i), 100 + i, -1 };
    }
    PatchGroup group;
    group.Reference = 7;
    TComNoiseSuppressor::fillGroup(group, list);
    EXPECT_EQ(c.groupSize, group.Count);
    EXPECT_EQ(7u, group.Positions[0]);
    for (uint32_t i = 1; i < group.Count; i++)
    {
      EXPECT_EQ(100 + i - 1, group.Positions[i]);
    }
  }
  // Zero has no power of two at or below it; the function returns 1 for it.
  EXPECT_EQ(1u, largestPowerOfTwoAtMost(0));
  EXPECT_EQ(4u, largestPowerOfTwoAtMost(7));
}

// Patches whose variance lies around 1 (two or three neighbouring levels, or one sample
// off a flat patch), against the double-precision formula.
TEST(NoiseSuppressorGeometry, VarianceTestIsTheDoubleFormula)
{
  vextest::KernelRng rng;
  int above = 0, total = 0;
  for (int patchSize : { 4, 8 })
  {
    for (int trial = 0; trial < 2000; trial++)
    {
      // The highest sample possible is 1018 + 3 + 2 = 1023, so the patches stay within 10 bits
      // without clipping.
      const int base = rng.uniform(0, 1018), spread = rng.uniform(1, 4);
      std::vector<Pel> patch(size_t(patchSize) * patchSize, Pel(base));
      for (Pel& s : patch)
      {
        s = Pel(rng.oneIn(4) ? base : base + rng.uniform(0, spread - 1) + (rng.oneIn(16) ? 2 : 0));
      }
      double sum = 0, squares = 0;
      for (Pel s : patch)
      {
        sum += s;
        squares += double(s) * s;
      }
      const double n = double(patchSize) * patchSize, mean = sum / n;
      // The comparison is strict, so a patch with half its samples at b and half at b + 2, whose
      // variance is exactly 1, is expected to be false. The doubles are exact here: the sums are
      // integers and n is 16 or 64, so the divisions only move the binary point and no tolerance
      // is needed.
      const bool expected = squares / n - mean * mean > 1.0;
      ASSERT_EQ(expected, patchVariance(patch.data(), 0, 0, patchSize, patchSize)) << base << " " << spread;
      above += expected ? 1 : 0;
      total++;
    }
  }
  // 4000 patches are tried, so each outcome has to occur more than 500 times. Without this, a
  // generator that drifted to one side would let a constant answer pass.
  EXPECT_GT(above, total / 8);  // both outcomes are well represented
  EXPECT_LT(above, total - total / 8);
}

TEST(NoiseSuppressorGeometry, MirrorPaddingRepeatsTheEdgeSample)
{
  const std::vector<Pel> src{ 1, 2, 3, 4, 5, 6 };  // 3 x 2
  std::vector<Pel> dst;
  padPlaneInto(src, dst, 3, 2, 2);
  // The result is 7 x 6. The row 4 5 6 becomes 5 4 | 4 5 6 | 6 5, and the source rows appear in
  // the order 1, 0, 0, 1, 1, 0. The edge sample occurs twice, unlike a reflection about the edge
  // sample itself.
  const std::vector<Pel> expected{ 5, 4, 4, 5, 6, 6, 5, 2, 1, 1, 2, 3, 3, 2, 2, 1, 1, 2, 3, 3, 2,
                                   5, 4, 4, 5, 6, 6, 5, 5, 4, 4, 5, 6, 6, 5, 2, 1, 1, 2, 3, 3, 2 };
  EXPECT_EQ(expected, dst);
}

class NoiseSuppressorRunTest : public ::testing::TestWithParam<KernelIsa>
{
protected:
  // The kernel set has to be chosen before the first run of each test; the object made for a test
  // then keeps it for all its runs.
  void SetUp() override { m_ns.setKernels(getNoiseSuppressorKernels(GetParam())); }
  TComNoiseSuppressor m_ns;
  vextest::KernelRng m_rng;
};

// A constant luma plane has no variance, so each reference is flat and forms a group of one. The
// estimates of a sample are then all the sample itself, and their average must restore it exactly.
// Chroma follows the luma groups, which lets its planes sit close to 0 and at the 10-bit maximum.
TEST_P(NoiseSuppressorRunTest, ConstantPictureComesBackUnchanged)
{
  YuvPlaneBuffers p(48, 32, 24, 16);
  std::fill(p.luma.begin(), p.luma.end(), Pel(517));
  std::fill(p.chroma1.begin(), p.chroma1.end(), Pel(3));
  std::fill(p.chroma2.begin(), p.chroma2.end(), Pel(1023));
  // The picture is filtered in place, so the copy has to be taken before the run.
  const YuvPlaneBuffers original = p;
  m_ns.run(20.0f, p, p, 10);
  EXPECT_TRUE(samePlanes(original, p));
}

TEST_P(NoiseSuppressorRunTest, OutputStaysInRangeRepeatsExactlyAndMatchesThePlainForm)
{
  for (int bitDepth : { 8, 10 })
  {
    SCOPED_TRACE(bitDepth);
    const YuvPlaneBuffers input = noisyRamp(m_rng, 64, 40, bitDepth, 6 << (bitDepth - 8));
    YuvPlaneBuffers first(64, 40, 32, 20), second(64, 40, 32, 20), plain(64, 40, 32, 20);
    const float sigma = TComNoiseSuppressor::sigmaForSlice(37, true, bitDepth);
    m_ns.run(sigma, input, first, bitDepth);
    // The second run on the same object catches sums, weights or groups left over from the first
    // one. The third result below comes from a separate object with the plain kernels, so it
    // shares no state with either.
    m_ns.run(sigma, input, second, bitDepth);
    EXPECT_TRUE(samePlanes(first, second));
    TComNoiseSuppressor reference;
    reference.setKernels(g_noiseSuppressorKernelsPlain);
    reference.run(sigma, input, plain, bitDepth);
    EXPECT_TRUE(samePlanes(plain, first));
    EXPECT_FALSE(samePlanes(input, first));  // something was denoised
    for (const PatchGroup& g : m_ns.context().Groups)
    {
      ASSERT_TRUE(g.Count == 1 || g.Count == 2 || g.Count == 4 || g.Count == 8) << g.Count;
    }
    // Extreme input: alternating 0 and the maximum, with a large sigma.
    YuvPlaneBuffers extreme = randomPicture(m_rng, 64, 40, 0, 1);
    for (std::vector<Pel>* plane : { &extreme.luma, &extreme.chroma1, &extreme.chroma2 })
    {
      for (Pel& s : *plane)
      {
        // Turns the random 0 and 1 into 0 and the largest sample value. Such steps give the
        // largest group coefficients, and with the large sigma the estimates may leave the sample
        // range, which the final clip must catch.
        s = Pel(s * ((1 << bitDepth) - 1));
      }
    }
    m_ns.run(200.0f, extreme, extreme, bitDepth);
    for (const std::vector<Pel>* plane : { &extreme.luma, &extreme.chroma1, &extreme.chroma2 })
    {
      for (Pel s : *plane)
      {
        ASSERT_GE(s, 0);
        ASSERT_LE(s, (1 << bitDepth) - 1);
      }
    }
  }
}

// Patch distances near 20000 (8-bit): below the sigma-35 threshold 16 x 3500, above the
// lower one 16 x 400, so sigma 35 forms far larger groups than sigma 34.9.
TEST_P(NoiseSuppressorRunTest, SigmaThirtyFiveSwitchesTheDistanceThreshold)
{
  // The 87 levels from 80 to 166 have a variance of (87 * 87 - 1) / 12, about 631. Two independent
  // samples differ by twice that in the mean square, so 16 samples add up to about 20200. That
  // lies between the thresholds 6400 and 56000.
  const YuvPlaneBuffers input = randomPicture(m_rng, 48, 48, 80, 166);
  auto groupedPatches = [&](float sigma) {
    YuvPlaneBuffers out(48, 48, 24, 24);
    m_ns.run(sigma, input, out, 8);
    uint32_t total = 0;
    for (const PatchGroup& g : m_ns.context().Groups)
    {
      total += g.Count;
    }
    return total;
  };
  const uint32_t below = groupedPatches(34.9f);
  const uint32_t at = groupedPatches(35.0f);
  EXPECT_LT(2 * below, at);
  // With the high threshold every reference finds at least the seven candidates that a full group
  // needs. On 48 x 48 with 4 x 4 patches the grid is 23 x 23, so the total must be 529 * 8 = 4232.
  EXPECT_EQ(uint32_t(8 * m_ns.context().Groups.size()), at);
}

// The output that a picture's groups give by definition: each plane padded, every
// group's estimates added (luma positions halved for chroma) and every estimated sample's
// weight counted patch by patch, then sum / weight (1/1024 sample, truncated) rounded and
// clipped.
YuvPlaneBuffers literalFilter(const YuvPlaneBuffers& input, const std::vector<PatchGroup>& groups, float sigma,
                              int bitDepth, int patchSize)
{
  YuvPlaneBuffers out = input;
  std::vector<int16_t> gains[4];
  for (int t = 1; t < 4; t++)
  {
    // Indexed by the base-2 logarithm of the group size, so gains[3] belongs to groups of 8. Entry
    // 0 stays empty, because a group of one has nothing to shrink and is passed a null table
    // further down.
    gains[t] = TComNoiseSuppressor::shrinkageGains(1 << t, sigma);
  }
  const uint32_t lumaPaddedWidth = uint32_t(input.lumaWidth + 2 * NS_SEARCH_RANGE);
  for (int c = 0; c < 3; c++)
  {
    const int margin = c == 0 ? NS_SEARCH_RANGE : NS_CHROMA_MARGIN;
    const int w = c == 0 ? input.lumaWidth : input.chromaWidth;
    const int h = c == 0 ? input.lumaHeight : input.chromaHeight;
    const int p = c == 0 ? patchSize : patchSize / 2;
    const std::vector<Pel>& src = c == 0 ? input.luma : (c == 1 ? input.chroma1 : input.chroma2);
    std::vector<Pel>& dst = c == 0 ? out.luma : (c == 1 ? out.chroma1 : out.chroma2);
    std::vector<Pel> padded;
    padPlaneInto(src, padded, w, h, margin);
    const int stride = w + 2 * margin;
    std::vector<int32_t> sums(padded.size(), 0);
    std::vector<int> weights(padded.size(), 0);
    for (const PatchGroup& g : groups)
    {
      uint32_t positions[NS_MAX_GROUP_SIZE];
      for (uint32_t k = 0; k < g.Count; k++)
      {
        // A position is a raster index into the padded luma plane, so it must be split with the
        // luma stride before halving; halving the index itself would mix row and column. With a
        // luma stride of 100, position 2022 is row 20, column 22, and becomes row 10, column 11 in
        // chroma. This needs the chroma margin to be half the luma margin.
        const uint32_t row = g.Positions[k] / lumaPaddedWidth, column = g.Positions[k] % lumaPaddedWidth;
        positions[k] = c == 0 ? g.Positions[k] : (row / 2) * uint32_t(stride) + column / 2;
        for (int y = 0; y < p; y++)
        {
          for (int x = 0; x < p; x++)
          {
            // Patches of one group may overlap, and a sample covered twice has received two
            // estimates. The count therefore goes up per patch, not per group.
            weights[positions[k] + size_t(y * stride + x)]++;
          }
        }
      }
      const int t = g.Count == 8 ? 3 : (g.Count == 4 ? 2 : (g.Count == 2 ? 1 : 0));
      g_noiseSuppressorKernelsPlain.shrinkGroup(padded.data(), sums.data(), nullptr, positions, int(g.Count), p,
                                                stride, t > 0 ? gains[t].data() : nullptr);
    }
    for (int y = 0; y < h; y++)
    {
      for (int x = 0; x < w; x++)
      {
        const size_t i = size_t(y + margin) * stride + x + margin;
        // Sums are in eighths of a sample, so the factor 128 brings them to 1/1024 units. A sample
        // of 100 covered by two patches has the sum 1600; 1600 * 128 / 2 = 102400, and (102400 +
        // 512) >> 10 gives 100. The product needs 64 bits, and the division truncates before the
        // rounding, an order the kernels have to match.
        const int64_t value = int64_t(sums[i]) * 128 / std::max(weights[i], 1);
        dst[size_t(y) * w + x] = Pel(Clip3<int64_t>(0, (1 << bitDepth) - 1, (value + 512) >> 10));
      }
    }
  }
  return out;
}

// The groups of a picture as the search defines them, written plainly: every distance in
// full, the candidate list kept slot by slot (a full list gives up its first farthest
// entry), a stable sort, and in the listed search the per-offset cache of bottom halves.
std::vector<PatchGroup> literalSearch(const YuvPlaneBuffers& input, float sigma, int bitDepth,
                                      const std::vector<std::pair<int, int>>& offsetVectors)
{
  const int p = input.lumaHeight < 481 ? 4 : 8, half = p / 2, range = NS_SEARCH_RANGE;
  const int stride = input.lumaWidth + 2 * range;
  std::vector<Pel> plane;
  padPlaneInto(input.luma, plane, input.lumaWidth, input.lumaHeight, range);
  IndexSet rowSet, colSet;
  initCandidateIndexSet(rowSet, input.lumaHeight + 2 * range - p + 1, range, half);
  initCandidateIndexSet(colSet, stride - p + 1, range, half);
  const int rows = int(rowSet.Size), cols = int(colSet.Size);
  // Squared differences grow by 4 for each extra bit, so at 10 bits the base is multiplied by 16.
  // For 4 x 4 patches and sigma 20 at 8 bits the threshold is 16 * 400 = 6400; at 10 bits with
  // sigma 60 it is 16 * 3500 * 16 = 896000.
  const float base = (sigma < 35.0f ? 400.0f : 3500.0f) * float(1 << (2 * (bitDepth - 8)));
  const int32_t threshold = int32_t(std::trunc(float(p) * base * float(p)));
  // Takes raster indices into the padded plane and a range of patch rows, so the same code gives a
  // whole distance or one half. The largest value, 64 * 1023 * 1023, is about 67 million and fits
  // 32 bits.
  const auto ssd = [&](int a, int b, int firstRow, int numRows) {
    int32_t sum = 0;
    for (int y = firstRow; y < firstRow + numRows; y++)
    {
      for (int x = 0; x < p; x++)
      {
        const int d = plane[size_t(a + y * stride + x)] - plane[size_t(b + y * stride + x)];
        sum += d * d;
      }
    }
    return sum;
  };
  const auto flat = [&](int ref) { return !patchVariance(plane.data(), ref % stride, ref / stride, stride, p); };
  struct Entry
  {
    int32_t distance;
    int offset;
  };
  // Offers a candidate to a list of the given room; limit follows the farthest entry.
  const auto offer = [](std::vector<Entry>& list, size_t room, Entry e, int32_t& limit) {
    size_t slot = list.size();
    if (list.size() < room)
    {
      list.push_back(e);
      // While there is still room the limit stays at the threshold. The candidate that fills the
      // last slot falls through, so that the limit drops at once to the farthest distance in the
      // list.
      if (list.size() < room)
      {
        return;
      }
    }
    else
    {
      slot = 0;
      for (size_t i = 1; i < list.size(); i++)
      {
        // The strict comparison keeps the first of several equally far entries. With distances 3,
        // 9, 9 in a full list of three, a new candidate of distance 9 still passes the inclusive
        // limit and replaces the entry in slot 1.
        slot = list[i].distance > list[slot].distance ? i : slot;
      }
      list[slot] = e;
    }
    // The limit is recomputed over the whole list, because after a replacement the farthest entry
    // may be another one.
    limit = list[0].distance;
    for (const Entry& x : list)
    {
      limit = std::max(limit, x.distance);
    }
  };
  const auto fill = [](PatchGroup& g, std::vector<Entry>& list, int ref) {
    // Equal distances must keep their slot order, since the group may take only some of them. An
    // unstable sort could choose others and give different positions for the same distances.
    std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.distance < b.distance; });
    g.Count = std::min<uint32_t>(8, largestPowerOfTwoAtMost(uint32_t(list.size()) + 1));
    g.Reference = g.Positions[0] = uint32_t(ref);
    for (uint32_t i = 1; i < g.Count; i++)
    {
      // Slot 0 is the reference, so entry i - 1 goes to slot i. A list of 6 yields a group of 4
      // and uses its three nearest entries.
      g.Positions[i] = uint32_t(ref + list[i - 1].offset);
    }
  };
  // A count of 0 marks a group that has not been decided yet. The second pass relies on it to
  // leave the diagonal references alone, and a finished group has a count of at least 1.
  std::vector<PatchGroup> groups(size_t(rows) * cols);
  for (int r0 = 0; r0 < rows; r0 += NS_TILE_SIZE)
  {
    for (int c0 = 0; c0 < cols; c0 += NS_TILE_SIZE)
    {
      const int r1 = std::min(r0 + NS_TILE_SIZE, rows), c1 = std::min(c0 + NS_TILE_SIZE, cols);
      const auto refAt = [&](int r, int c) { return int(rowSet.Values[r]) * stride + int(colSet.Values[c]); };
      std::set<std::pair<int, int>> found;
      // Takes every second grid position on the diagonal: (0, 0), (2, 2), (4, 4) and so on from
      // the tile corner. In a tile cut by the picture edge the shorter side ends the walk.
      for (int k = 0; r0 + 2 * k < r1 && c0 + 2 * k < c1; k++)
      {
        const int ref = refAt(r0 + 2 * k, c0 + 2 * k);
        std::vector<Entry> list;
        int32_t limit = threshold;
        // The flat test sits in the loop condition, so a flat reference tries no offset, keeps an
        // empty list and becomes a group of one.
        for (size_t i = 0; !flat(ref) && i < offsetVectors.size(); i++)
        {
          const int o = offsetVectors[i].first * stride + offsetVectors[i].second;
          const int32_t d = ssd(ref, ref + o, 0, p);
          if (d <= limit)
          {
            offer(list, 7, { d, o }, limit);
          }
        }
        fill(groups[size_t(r0 + 2 * k) * cols + c0 + 2 * k], list, ref);
        // The whole list of up to 7 entries is collected, including those that the rounding to a
        // power of two left out of the group. With 6 entries the group uses 3 offsets, but all 6
        // are passed on to the rest of the tile.
        for (const Entry& e : list)
        {
          // Splits a flat offset back into row and column. Adding range to both parts makes them
          // non-negative, so that division and remainder separate them properly. With stride 100,
          // the offset of (-2, 3) is -197; -197 + 18 + 1800 = 1621 gives row 16 - 18 = -2 and
          // column 21 - 18 = 3.
          found.insert({ (e.offset + range + range * stride) / stride - range,
                         (e.offset + range + range * stride) % stride - range });
        }
      }
      std::vector<int> listed;
      // The set removes offsets found by several diagonal references and returns the rest sorted
      // by row, then column. That sorted order, not the order of discovery, is the order in which
      // the second pass offers candidates and so settles its ties.
      for (const auto& v : found)
      {
        if (v != std::make_pair(0, 0))
        {
          listed.push_back(v.first * stride + v.second);
        }
      }
      // Columns are the outer loop because the cache carries results from one grid row to the next
      // in the same column. The step is half a patch, so the bottom half for one reference is
      // normally the top half for the reference below it, at the same offset.
      for (int c = c0; c < c1; c++)
      {
        std::vector<int32_t> cache(listed.size(), -1);
        for (int r = r0; r < r1; r++)
        {
          PatchGroup& g = groups[size_t(r) * cols + c];
          const int ref = refAt(r, c);
          // A reference that is already decided, is flat or has no listed offsets computes no
          // halves here. The cache is emptied so that the next row does not take values that
          // belong two rows up.
          if (g.Count != 0 || listed.empty() || flat(ref))
          {
            std::fill(cache.begin(), cache.end(), -1);
            if (g.Count == 0)
            {
              std::vector<Entry> none;
              fill(g, none, ref);
            }
            continue;
          }
          std::vector<Entry> list;
          int32_t limit = threshold;
          for (size_t i = 0; i < listed.size(); i++)
          {
            // Only values from 1 up are reused; a cached 0 is computed again just like the marker
            // -1. On a regular step both ways give the same number, but before a last row that is
            // closer than one step they can differ, so the condition has to stay as it is.
            const int32_t top = cache[i] >= 1 ? cache[i] : ssd(ref, ref + listed[i], 0, half);
            // The entry is cleared before the test below. If the top half alone exceeds the limit,
            // no bottom half is computed and the next row must work out its own top half.
            cache[i] = -1;
            if (top <= limit)
            {
              const int32_t bottom = ssd(ref, ref + listed[i], half, half);
              // Stored before the sum is tested: a candidate that is rejected here still supplies
              // the top half for the next row.
              cache[i] = bottom;
              if (top + bottom <= limit)
              {
                // This list has room for 9 entries although a group takes at most 7 of them. The
                // larger room keeps the limit looser for longer, which affects which of several
                // equal candidates survive, so it cannot be reduced to 7.
                offer(list, 9, { top + bottom, listed[i] }, limit);
              }
            }
          }
          fill(g, list, ref);
        }
      }
    }
  }
  return groups;
}

// The search against its plain definition, on pictures that make many equal distances
// (two or three levels), flat areas, 10 bits with the large threshold, and 8 x 8 patches
// with and without a last grid row closer than one step; and the output against the
// filtering of those groups by definition.
TEST_P(NoiseSuppressorRunTest, SearchFindsTheGroupsOfItsPlainDefinition)
{
  // rough: rows 8 and 7 above the bottom are noisier, so that the top halves of the last
  // grid row differ from the cached bottom halves of the row above.
  const struct
  {
    // The heights 482 and 484 both give 8 x 8 patches with step 4. At 482 the last patch starts at
    // 474, only 2 rows after 472, so the cached bottom half covers rows 476 to 479 while the top
    // half of the last patch covers 474 to 477. At 484 the last start, 476, is on the grid. A
    // levels value of 0 selects the ramp.
    int width, height, bitDepth, levels;
    float sigma;
    bool rough;
  } cases[] = { { 64, 40, 8, 0, 20.0f, false },  { 56, 48, 8, 2, 12.0f, false }, { 48, 36, 8, 3, 40.0f, false },
                { 40, 32, 10, 0, 60.0f, false }, { 24, 482, 8, 0, 20.0f, true },  { 28, 484, 8, 2, 20.0f, true },
                { 20, 482, 10, 3, 50.0f, false } };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << ", " << c.bitDepth << " bit, " << c.levels
                                      << " levels");
    // Only the chroma planes of this picture survive; the loop below overwrites luma. On tall
    // pictures the plain ramp would saturate over most of its height and leave flat patches there.
    YuvPlaneBuffers input = noisyRamp(m_rng, c.width, c.height, c.bitDepth, 5 << (c.bitDepth - 8));
    for (int y = 0; y < c.height; y++)
    {
      for (int x = 0; x < c.width; x++)
      {
        // A ramp that wraps round (tall pictures stay textured), or a few levels.
        const int base = c.levels > 0 ? 40 + 3 * m_rng.uniform(0, c.levels - 1) : (x * 3 + y * 2) % 160;
        // Levels lie 3 apart, so at 8 bits each squared difference is 0, 9 or 36 and the distances
        // are multiples of 9. Many candidates then tie, which exercises the rules on replacement
        // and sorting.
        input.luma[size_t(y) * c.width + x] = Pel((base << (c.bitDepth - 8)) + (c.levels > 0 ? 0 : m_rng.uniform(0, 9)));
      }
    }
    for (int y = c.height - 8; c.rough && y < c.height - 6; y++)
    {
      for (int x = 0; x < c.width; x++)
      {
        Pel& sample = input.luma[size_t(y) * c.width + x];
        sample = Pel(Clip3(0, (1 << c.bitDepth) - 1, sample + m_rng.uniform(-40, 40) * (1 << (c.bitDepth - 8))));
      }
    }
    // A flat band across the picture.
    for (int y = c.height / 3; y < c.height / 3 + 9; y++)
    {
      std::fill(input.luma.begin() + y * c.width, input.luma.begin() + (y + 1) * c.width, Pel(77));
    }
    YuvPlaneBuffers out(c.width, c.height, c.width / 2, c.height / 2);
    m_ns.run(c.sigma, input, out, c.bitDepth);
    // The reference search receives the offset list of the tested object, since its order decides
    // ties. The list itself is checked in the geometry test.
    const std::vector<PatchGroup> expected = literalSearch(input, c.sigma, c.bitDepth, m_ns.searchOffsetVectors());
    const std::vector<PatchGroup>& actual = m_ns.context().Groups;
    ASSERT_EQ(expected.size(), actual.size());
    int grouped = 0;
    for (size_t g = 0; g < expected.size(); g++)
    {
      ASSERT_EQ(expected[g].Count, actual[g].Count) << "group " << g;
      for (uint32_t k = 0; k < expected[g].Count; k++)
      {
        ASSERT_EQ(expected[g].Positions[k], actual[g].Positions[k]) << "group " << g << ", patch " << k;
      }
      grouped += expected[g].Count > 1 ? 1 : 0;
    }
    // Requires that more than one eighth of the groups have partners; a picture where both
    // searches found nothing would otherwise agree trivially.
    EXPECT_GT(grouped, int(expected.size()) / 8);
    // The groups are known to be equal by now, so a failure here points at the shrinkage, the
    // weights or the final rounding, not at the search.
    EXPECT_TRUE(samePlanes(literalFilter(input, expected, c.sigma, c.bitDepth, c.height < 481 ? 4 : 8), out));
  }
}

// Changes the size from 64 x 40 to 40 x 72 and back on one object. The padded stride changes with
// it, so flat offsets, index sets and buffers must all be renewed, while the gain tables depend on
// sigma and should survive.
TEST_P(NoiseSuppressorRunTest, ContextFollowsThePictureSizeAndTablesFollowSigma)
{
  const YuvPlaneBuffers a = noisyRamp(m_rng, 64, 40, 8, 5);
  const YuvPlaneBuffers b = noisyRamp(m_rng, 40, 72, 8, 5);
  YuvPlaneBuffers outA(64, 40, 32, 20), outB(40, 72, 20, 36), again(64, 40, 32, 20);
  m_ns.run(12.0f, a, outA, 8);
  const int builds = m_ns.tableBuilds();
  m_ns.run(12.0f, b, outB, 8);
  EXPECT_EQ(builds, m_ns.tableBuilds());  // same sigma: tables kept
  m_ns.run(12.0f, a, again, 8);
  EXPECT_TRUE(samePlanes(outA, again));
  TComNoiseSuppressor fresh;
  fresh.setKernels(getNoiseSuppressorKernels(GetParam()));
  YuvPlaneBuffers freshB(40, 72, 20, 36);
  fresh.run(12.0f, b, freshB, 8);
  // A fresh object has never seen the first picture, so equality shows that nothing of the earlier
  // size reached the second output.
  EXPECT_TRUE(samePlanes(freshB, outB));
  m_ns.run(13.0f, a, again, 8);
  // Exactly one more build: the new sigma must replace the tables, and the switch back to the
  // first size must not have counted as one.
  EXPECT_EQ(builds + 1, m_ns.tableBuilds());
}

INSTANTIATE_TEST_SUITE_P(AllForms, NoiseSuppressorRunTest, ::testing::Values(KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41),
                         [](const ::testing::TestParamInfo<KernelIsa>& info) { return kernelIsaName(info.param); });

class NoiseSuppressorFormTest : public ::testing::TestWithParam<KernelIsa>
{
protected:
  vextest::KernelRng m_rng;
};

// Searches of 1 to 40 candidates (every remainder of the four-candidate steps) around a
// reference, full and half patches, with thresholds that cut some sums and none.
TEST_P(NoiseSuppressorFormTest, PatchSsdIsBitExactWithAndWithoutEarlyExit)
{
  const NoiseSuppressorKernels& plain = g_noiseSuppressorKernelsPlain;
  const NoiseSuppressorKernels& tested = getNoiseSuppressorKernels(GetParam());
  // The reference starts at 18 to 20 and offsets reach 18 in both directions, so an 8-sample patch
  // ends at 20 + 18 + 8 = 46 at most and begins at 0 at least. All reads stay inside the 48 x 48
  // block.
  const int side = 48, margin = 18;
  for (int bitDepth : { 8, 10 })
  {
    for (int width : { 4, 8 })
    {
      for (int rows : { 1, 2, 3, 4, 8 })
      {
        SCOPED_TRACE(::testing::Message() << bitDepth << "-bit " << width << "x" << rows);
        for (int trial = 0; trial < 60; trial++)
        {
          const int stride = side + m_rng.uniform(0, 9);
          vextest::GuardedBlock<Pel> plane(side, side, stride, m_rng.uniform(0, 7));
          vextest::fillAtBitDepth(plane, m_rng, vextest::randomSampleFill(m_rng), bitDepth);
          const int count = m_rng.uniform(1, 40);
          std::vector<int> offsets(static_cast<size_t>(count));
          for (int& o : offsets)
          {
            o = m_rng.uniform(-margin, margin) * stride + m_rng.uniform(-margin, margin);
          }
          // INT32_MAX - 1 is the largest threshold for which threshold + 1, the bound checked
          // below, still fits 32 bits. It also lets each sum run to its end, while the random
          // thresholds stop some of them.
          const int32_t threshold = m_rng.oneIn(4) ? INT32_MAX - 1 : m_rng.uniform(0, 1 << (2 * bitDepth + 4));
          const Pel* ref = &plane.at(margin + m_rng.uniform(0, 2), margin + m_rng.uniform(0, 2));
          vextest::GuardedBlock<int32_t> expected(count, 1, count), actual(count, 1, count);
          plain.patchSsd(ref, stride, offsets.data(), count, width, rows, threshold, expected.data());
          tested.patchSsd(ref, stride, offsets.data(), count, width, rows, threshold, actual.data());
          ASSERT_TRUE(vextest::sameBlock(expected, actual));
          for (int i = 0; i < count; i++)
          {
            // A candidate above the threshold does not report its real distance, which depends on
            // where the sum was stopped. Both forms must report at most threshold + 1, so that the
            // place of the early exit stays invisible.
            ASSERT_LE(expected.at(i, 0), threshold + 1);
          }
        }
      }
    }
  }
}

// Searches of 0 to 700 candidates (every remainder of the sixteen-candidate steps), one or
// two distance lists, few distinct distances (many equal keys) or many, thresholds that
// keep none, some and all, and every k.
TEST_P(NoiseSuppressorFormTest, NearestKeysAreBitExact)
{
  const NoiseSuppressorKernels& plain = g_noiseSuppressorKernelsPlain;
  const NoiseSuppressorKernels& tested = getNoiseSuppressorKernels(GetParam());
  for (int trial = 0; trial < 600; trial++)
  {
    // The first 100 trials use the counts 0 to 99 in turn, which covers the empty search and each
    // remainder several times; the later ones draw counts up to the full search and beyond.
    const int count = trial < 100 ? trial : m_rng.uniform(100, NS_NUM_SEARCH_OFFSETS + 16);
    const int k = m_rng.uniform(1, 12);
    // With two lists a distance can reach 2 * (2^21 - 1) = 2^22 - 2. Multiplied by 1024 with the
    // index added it still fits an unsigned 32-bit key, so the upper choice is the largest that
    // the key format allows here.
    const int32_t top = m_rng.oneIn(3) ? 8 : (1 << 21) - 1;
    vextest::GuardedBlock<int32_t> a(count, 1, count), b(count, 1, count);
    a.fill([&](int, int) { return m_rng.uniform(0, top); });
    b.fill([&](int, int) { return m_rng.uniform(0, top); });
    const bool withB = m_rng.oneIn(2);
    const int32_t threshold = m_rng.oneIn(8) ? (1 << 22) - 1 : m_rng.uniform(0, 2 * top);
    SCOPED_TRACE(::testing::Message() << count << " candidates, k " << k << ", threshold " << threshold
                                      << (withB ? ", two lists" : ""));
    vextest::GuardedBlock<uint32_t> expected(k, 1, k), actual(k, 1, k);
    const int n = plain.nearestKeys(a.data(), withB ? b.data() : nullptr, count, threshold, k, expected.data());
    ASSERT_EQ(n, tested.nearestKeys(a.data(), withB ? b.data() : nullptr, count, threshold, k, actual.data()));
    for (int j = n; j < k; j++)
    {
      // Entries from n on are not part of the result, and the forms may leave different values
      // there. They are set to 0 so that the block comparison sees only the valid keys.
      expected.at(j, 0) = actual.at(j, 0) = 0;
    }
    ASSERT_TRUE(vextest::sameBlock(expected, actual));
    // The plain form against a sort of all keys.
    std::vector<uint32_t> all;
    for (int i = 0; i < count; i++)
    {
      const int32_t d = a.at(i, 0) + (withB ? b.at(i, 0) : 0);
      if (d <= threshold)
      {
        // The distance is in the upper bits and the index in the lower 10, which is enough for at
        // most 700 candidates. Sorting the keys therefore orders by distance and then by the
        // earlier index: distance 5 at index 3 gives 5123 and comes before the same distance at
        // index 4.
        all.push_back(uint32_t(d) * 1024 + uint32_t(i));
      }
    }
    std::sort(all.begin(), all.end());
    ASSERT_EQ(std::min<int>(k, int(all.size())), n);
    for (int j = 0; j < n; j++)
    {
      ASSERT_EQ(all[size_t(j)], expected.at(j, 0)) << j;
    }
  }
}

// Patches of both sides at every alignment, 8 and 10 bits, extremes included.
TEST_P(NoiseSuppressorFormTest, PatchMomentsAreBitExact)
{
  const NoiseSuppressorKernels& plain = g_noiseSuppressorKernelsPlain;
  const NoiseSuppressorKernels& tested = getNoiseSuppressorKernels(GetParam());
  for (int bitDepth : { 8, 10 })
  {
    for (int patchSize : { 4, 8 })
    {
      SCOPED_TRACE(::testing::Message() << bitDepth << "-bit, patch " << patchSize);
      for (int trial = 0; trial < 50; trial++)
      {
        const int stride = patchSize + m_rng.uniform(0, 9);
        vextest::GuardedBlock<Pel> patch(patchSize, patchSize, stride, m_rng.uniform(0, 7));
        vextest::fillAtBitDepth(patch, m_rng, vextest::randomSampleFill(m_rng), bitDepth);
        int32_t expected[2], actual[2];
        plain.patchMoments(patch.data(), stride, patchSize, &expected[0], &expected[1]);
        tested.patchMoments(patch.data(), stride, patchSize, &actual[0], &actual[1]);
        ASSERT_EQ(expected[0], actual[0]);
        ASSERT_EQ(expected[1], actual[1]);
      }
    }
  }
}

// Random gains of a group size, each at most its magnitude: none shrunk (the largest
// estimates), all zeroed, or random with both extremes among them.
std::vector<int16_t> randomGains(vextest::KernelRng& rng, int groupSize)
{
  // A coefficient is a signed sum of one sample from each patch, so at 10 bits its magnitude is at
  // most 1023 * groupSize. A table of 1024 * groupSize entries covers every index the kernels can
  // form, 8184 being the largest for a group of 8.
  std::vector<int16_t> gains(size_t(1024 * groupSize));
  // Kinds 2 and 3 both lead to random gains, so about half of the tables are of that sort and the
  // two extremes share the rest.
  const int kind = rng.uniform(0, 3);
  for (size_t a = 0; a < gains.size(); a++)
  {
    const int limit = int(a);
    gains[a] = int16_t(kind == 0 ? limit : kind == 1 ? 0 : rng.oneIn(8) ? (rng.oneIn(2) ? limit : 0) : rng.uniform(0, limit));
  }
  return gains;
}

// Groups of every size on patches of every side, with overlapping patches (positions one
// sample apart) and random sums and weights to add to; random gains up to their magnitude,
// extremes included, on samples whose extremes give the largest coefficients.
TEST_P(NoiseSuppressorFormTest, GroupShrinkageIsBitExact)
{
  const NoiseSuppressorKernels& plain = g_noiseSuppressorKernelsPlain;
  const NoiseSuppressorKernels& tested = getNoiseSuppressorKernels(GetParam());
  const int width = 40, height = 30;
  for (int bitDepth : { 8, 10 })
  {
    for (int groupSize : { 1, 2, 4, 8 })
    {
      for (int patchSize : { 2, 4, 8 })
      {
        SCOPED_TRACE(::testing::Message() << bitDepth << "-bit, group of " << groupSize << ", patch " << patchSize);
        for (int trial = 0; trial < 40; trial++)
        {
          const std::vector<int16_t> gains = randomGains(m_rng, groupSize);
          const int stride = width + m_rng.uniform(0, 9);
          // Plane, sums and weights share stride and lead, since one position index addresses all
          // three. Varying the lead moves the data across vector alignments.
          const int lead = m_rng.uniform(0, 7);
          vextest::GuardedBlock<Pel> plane(width, height, stride, lead);
          vextest::fillAtBitDepth(plane, m_rng, vextest::randomSampleFill(m_rng), bitDepth);
          vextest::GuardedBlock<int32_t> sums(width, height, stride, lead);
          // The starting sums are large but stay far from the 32-bit limits, so adding a group
          // cannot overflow. Starting from random values shows that the kernel adds to the sums
          // and does not overwrite them.
          sums.fill([&](int, int) { return m_rng.uniform(-(1 << 29), 1 << 29); });
          vextest::GuardedBlock<int16_t> weights(width, height, stride, lead);
          weights.fill([&](int, int) { return m_rng.uniform(0, 300); });
          uint32_t positions[NS_MAX_GROUP_SIZE];
          for (int k = 0; k < groupSize; k++)
          {
            int x = m_rng.uniform(0, width - patchSize), y = m_rng.uniform(0, height - patchSize);
            if (k > 0 && m_rng.oneIn(2))  // overlapping the previous patch
            {
              // The remainder and quotient by the stride recover the previous column and row.
              // Moving by at most one sample makes the patches overlap, so a vector form that
              // loads all sums first and stores them later would lose contributions.
              x = Clip3(0, width - patchSize, int(positions[k - 1] % uint32_t(stride)) + m_rng.uniform(-1, 1));
              y = Clip3(0, height - patchSize, int(positions[k - 1] / uint32_t(stride)) + m_rng.uniform(-1, 1));
            }
            positions[k] = uint32_t(y * stride + x);
          }
          vextest::GuardedBlock<int32_t> expectedSums = sums, actualSums = sums;
          vextest::GuardedBlock<int16_t> expectedWeights = weights, actualWeights = weights;
          plain.shrinkGroup(plane.data(), expectedSums.data(), expectedWeights.data(), positions, groupSize, patchSize,
                            stride, gains.data());
          tested.shrinkGroup(plane.data(), actualSums.data(), actualWeights.data(), positions, groupSize, patchSize,
                             stride, gains.data());
          ASSERT_TRUE(vextest::sameBlock(expectedSums, actualSums)) << "sums";
          ASSERT_TRUE(vextest::sameBlock(expectedWeights, actualWeights)) << "weights";
          // The samples are input only; intact guards show that no write meant for the sums or
          // weights landed around them.
          ASSERT_TRUE(plane.guardsIntact());
        }
      }
    }
  }
}

// The two chroma planes filtered with one group: each plane's sums as the single-plane
// form gives them, the shared weights once per patch sample (overlapping patches
// included), and the vector form equal to the plain one.
TEST_P(NoiseSuppressorFormTest, GroupShrinkageOfAPlanePairIsBitExact)
{
  const NoiseSuppressorKernels& plain = g_noiseSuppressorKernelsPlain;
  const NoiseSuppressorKernels& tested = getNoiseSuppressorKernels(GetParam());
  const int width = 24, height = 20;
  for (int groupSize : { 1, 2, 4, 8 })
  {
    const std::vector<int16_t> gains = randomGains(m_rng, groupSize);
    for (int patchSize : { 2, 4 })
    {
      SCOPED_TRACE(::testing::Message() << "group of " << groupSize << ", patch " << patchSize);
      for (int trial = 0; trial < 30; trial++)
      {
        const int stride = width + m_rng.uniform(0, 5);
        vextest::GuardedBlock<Pel> a(width, height, stride), b(width, height, stride);
        vextest::fillAtBitDepth(a, m_rng, vextest::randomSampleFill(m_rng), 10);
        vextest::fillAtBitDepth(b, m_rng, vextest::randomSampleFill(m_rng), 10);
        vextest::GuardedBlock<int32_t> sumsA(width, height, stride), sumsB(width, height, stride);
        sumsA.fill([&](int, int) { return m_rng.uniform(-(1 << 29), 1 << 29); });
        sumsB.fill([&](int, int) { return m_rng.uniform(-(1 << 29), 1 << 29); });
        vextest::GuardedBlock<int16_t> weights(width, height, stride);
        weights.fill([&](int, int) { return m_rng.uniform(0, 300); });
        uint32_t positions[NS_MAX_GROUP_SIZE];
        int x = 0, y = 0;
        for (int k = 0; k < groupSize; k++)
        {
          const bool overlapping = k > 0 && m_rng.oneIn(3);  // one sample right of the previous patch
          x = overlapping ? std::min(x + 1, width - patchSize) : m_rng.uniform(0, width - patchSize);
          y = overlapping ? y : m_rng.uniform(0, height - patchSize);
          positions[k] = uint32_t(y * stride + x);
        }
        vextest::GuardedBlock<int32_t> singleA = sumsA, singleB = sumsB, pairA = sumsA, pairB = sumsB;
        vextest::GuardedBlock<int32_t> vectorA = sumsA, vectorB = sumsB;
        // The single-plane form adds weights at each call, the pair form once for both planes. The
        // second single call therefore writes to a scratch copy, and the pair weights are compared
        // with those of the first call alone.
        vextest::GuardedBlock<int16_t> singleWeights = weights, scratchWeights = weights, pairWeights = weights,
                                       vectorWeights = weights;
        plain.shrinkGroup(a.data(), singleA.data(), singleWeights.data(), positions, groupSize, patchSize, stride,
                          gains.data());
        plain.shrinkGroup(b.data(), singleB.data(), scratchWeights.data(), positions, groupSize, patchSize, stride,
                          gains.data());
        plain.shrinkGroupPair(a.data(), b.data(), pairA.data(), pairB.data(), pairWeights.data(), positions, groupSize,
                              patchSize, stride, gains.data());
        tested.shrinkGroupPair(a.data(), b.data(), vectorA.data(), vectorB.data(), vectorWeights.data(), positions,
                               groupSize, patchSize, stride, gains.data());
        ASSERT_TRUE(vextest::sameBlock(singleA, pairA)) << "first plane";
        ASSERT_TRUE(vextest::sameBlock(singleB, pairB)) << "second plane";
        ASSERT_TRUE(vextest::sameBlock(singleWeights, pairWeights)) << "weights";
        ASSERT_TRUE(vextest::sameBlock(pairA, vectorA)) << "first plane, vector form";
        ASSERT_TRUE(vextest::sameBlock(pairB, vectorB)) << "second plane, vector form";
        ASSERT_TRUE(vextest::sameBlock(pairWeights, vectorWeights)) << "weights, vector form";
      }
    }
  }
}

// The plain form against the filtering as defined: the signed table sign(v) x (g << 14),
// the inverse transform of the table entries in 32 bits and each estimate rounded by
// (e + 8n) >> (4 + log2 n) in units of 1/1024 sample, where the kernel adds whole eighths,
// with the real gains of several sigmas, on 10-bit samples that
// alternate between the extremes (the largest coefficients) or vary slightly.
TEST(NoiseSuppressorShrinkage, GainsGiveTheRoundedEstimatesOfTheSignedTables)
{
  vextest::KernelRng rng;
  const int stride = 24, patchSize = 4;
  for (float sigma : { 0.6f, 1.79f, 3.26f, 40.0f, 200.0f })
  {
    for (int n : { 2, 4, 8 })
    {
      SCOPED_TRACE(::testing::Message() << "sigma " << sigma << ", group of " << n);
      const std::vector<int16_t> gains = TComNoiseSuppressor::shrinkageGains(n, sigma);
      int log2n = 0;
      while ((1 << log2n) < n)
      {
        log2n++;
      }
      for (int trial = 0; trial < 50; trial++)
      {
        std::vector<Pel> plane(size_t(stride) * stride);
        const int base = rng.uniform(0, 1023);
        for (Pel& s : plane)
        {
          // Even trials use only 0 and 1023, odd ones stay within 20 of a base level, so both the
          // far end of the gain table and its strongly shrunk beginning are visited.
          s = Pel(trial % 2 == 0 ? (rng.oneIn(2) ? 0 : 1023) : Clip3(0, 1023, base + rng.uniform(-20, 20)));
        }
        uint32_t positions[NS_MAX_GROUP_SIZE];
        for (int k = 0; k < n; k++)
        {
          positions[k] = uint32_t(rng.uniform(0, stride - patchSize) * stride + rng.uniform(0, stride - patchSize));
        }
        std::vector<int64_t> expected(plane.size(), 0);
        std::vector<int32_t> actual(plane.size(), 0);
        for (int y = 0; y < patchSize; y++)
        {
          for (int x = 0; x < patchSize; x++)
          {
            int32_t c[NS_MAX_GROUP_SIZE];
            for (int j = 0; j < n; j++)
            {
              c[j] = 0;
              for (int k = 0; k < n; k++)
              {
                // The sign is negative when j and k share an odd number of set bits, which is the
                // Hadamard transform in natural order. For the samples 10 and 4 the coefficients
                // are 14 and 6, and the same signs applied again give 20 and 8, n times the
                // samples.
                const int sign = __builtin_popcount(unsigned(j & k)) % 2 == 0 ? 1 : -1;
                c[j] += sign * plane[positions[k] + size_t(y * stride + x)];
              }
              // The table is indexed by magnitude and the sign is restored afterwards, so positive
              // and negative coefficients shrink alike. The largest entry is 8184 << 14, and even
              // eight of them add up to about 1.07 billion, so the inverse transform stays within
              // 32 bits.
              const int32_t entry = int32_t(gains[size_t(std::abs(c[j]))]) << 14;
              c[j] = c[j] < 0 ? -entry : entry;
            }
            for (int k = 0; k < n; k++)
            {
              int32_t e = 0;
              for (int j = 0; j < n; j++)
              {
                e += (__builtin_popcount(unsigned(j & k)) % 2 == 0 ? 1 : -1) * c[j];
              }
              // For two samples of 100 and no shrinkage, e is 200 << 14 = 3276800, and (e + 16) >>
              // 5 gives 102400, which is 100 * 1024. The entries are multiples of 2^14, so the
              // shift never discards a set bit of e and the result is a multiple of 128. This is
              // why the kernel can work in whole eighths without rounding.
              expected[positions[k] + size_t(y * stride + x)] += (e + 8 * n) >> (4 + log2n);
            }
          }
        }
        g_noiseSuppressorKernelsPlain.shrinkGroup(plane.data(), actual.data(), nullptr, positions, n, patchSize,
                                                  stride, gains.data());
        for (size_t i = 0; i < plane.size(); i++)
        {
          ASSERT_EQ(expected[i], int64_t(actual[i]) * 128) << i;  // eighths of the 1/1024 units
        }
      }
    }
  }
}

// Runs of 1 to 40 samples (every remainder of the eight-sample steps), weights from 0 to
// the largest count, sums anywhere within what their estimates allow (negative ones, and
// those of the largest estimates, included), 8- and 10-bit clipping.
TEST_P(NoiseSuppressorFormTest, ResolvedEstimatesAreBitExact)
{
  const NoiseSuppressorKernels& plain = g_noiseSuppressorKernelsPlain;
  const NoiseSuppressorKernels& tested = getNoiseSuppressorKernels(GetParam());
  for (int trial = 0; trial < 400; trial++)
  {
    // The first 40 trials run through the lengths 1 to 40 once each, so every tail length is
    // covered whatever the seed; the others draw the length at random.
    const int count = trial < 40 ? trial + 1 : m_rng.uniform(1, 40);
    const int maxValue = m_rng.oneIn(2) ? 255 : 1023;
    vextest::GuardedBlock<int16_t> weights(count, 1, count);
    weights.fill([&](int, int) { return m_rng.oneIn(6) ? 0 : (m_rng.oneIn(6) ? 32767 : m_rng.uniform(1, 400)); });
    vextest::GuardedBlock<int32_t> sums(count, 1, count);
    sums.fill([&](int x, int) {
      const int w = weights.at(x, 0);
      // Allows each estimate a magnitude of 32767 eighths. With the largest weight the sum is
      // 32767 * 32767, about 1.07 billion, which still fits the 32-bit sums.
      const int64_t limit = int64_t(w) * ((1 << 15) - 1);
      // One estimate of a sample counts 8, so this is the sum for an average between -20 and 20
      // above the maximum. Results fall on both sides of the two clipping limits.
      const int64_t fair = int64_t(w) * 8 * m_rng.uniform(-20, maxValue + 20);
      // A weight of 0 means that no estimate was added, so its sum must be 0 as well; the quotient
      // is then 0 through the divisor 1.
      return int32_t(w == 0 ? 0 : (m_rng.oneIn(5) ? (m_rng.oneIn(2) ? limit : -limit) : std::min(limit, fair)));
    });
    SCOPED_TRACE(::testing::Message() << count << " samples, maximum " << maxValue);
    vextest::GuardedBlock<Pel> expected(count, 1, count), actual(count, 1, count);
    plain.resolveEstimates(expected.data(), sums.data(), weights.data(), count, maxValue);
    tested.resolveEstimates(actual.data(), sums.data(), weights.data(), count, maxValue);
    ASSERT_TRUE(vextest::sameBlock(expected, actual));
    ASSERT_TRUE(actual.guardsIntact());
    for (int x = 0; x < count; x++)
    {
      // The plain form against the integer quotient.
      const int64_t q = int64_t(sums.at(x, 0)) * 128 / std::max<int>(weights.at(x, 0), 1);
      // Halves round up: with weight 1 a sum of 803 is 100.375 and gives 100, while 804 is 100.5
      // and gives 101. Negative quotients are truncated towards zero first and then clipped to 0.
      ASSERT_EQ(Clip3<int64_t>(0, maxValue, (q + 512) >> 10), expected.at(x, 0)) << x;
    }
  }
}

// The plain form is left out because these tests already use it as the reference.
INSTANTIATE_TEST_SUITE_P(VectorForms, NoiseSuppressorFormTest, ::testing::Values(KERNEL_ISA_SSE41),
                         [](const ::testing::TestParamInfo<KernelIsa>& info) { return kernelIsaName(info.param); });

// ---- the decoder's picture step ----

class NoiseSuppressorPictureTest : public ::testing::Test
{
protected:
  // 72 x 40 with 32 x 32 CTUs: 16 x 16 luma blocks at shift 1, the last column and row cut.
  void SetUp() override
  {
    m_pic.reset(new vextest::CuTestPicture(72, 40, 32, CHROMA_420, B_SLICE, 32));
    TComPicYuv* rec = m_pic->pic.getPicYuvRec();
    for (int c = 0; c < 3; c++)
    {
      const ComponentID comp = ComponentID(c);
      for (int y = 0; y < rec->getHeight(comp); y++)
      {
        for (int x = 0; x < rec->getWidth(comp); x++)
        {
          rec->getPlaneOrigin(comp)[y * rec->getStride(comp) + x] = Pel(100 + 2 * x + y + m_rng.uniform(-8, 8));
        }
      }
    }
    m_before.create(72, 40, CHROMA_420, 32, 32, 3, true);
    // The copy must exist before applyToPicture is called, since that writes into the
    // reconstruction. It supplies both the input of the expected filtering and the samples
    // expected in blocks that are not written back.
    rec->copyTo(&m_before, MAX_NUM_COMPONENT, false);
    // The denoised picture as runNoiseSuppressor gives it (Cr first, then Cb).
    m_denoised = YuvPlaneBuffers(72, 40, 36, 20);
    const PlaneRef planes[3] = { plane(0), plane(1), plane(2) };
    for (const PlaneRef& p : planes)
    {
      for (int y = 0; y < p.height; y++)
      {
        for (int x = 0; x < p.width; x++)
        {
          (*p.buffer)[size_t(y) * p.width + x] = m_before.getPlaneOrigin(p.comp)[y * m_before.getStride(p.comp) + x];
        }
      }
    }
    // The sigma has to equal the one applyToPicture derives from the slice of the test picture;
    // otherwise the written blocks would differ from the expected ones even if the write-back were
    // right.
    runNoiseSuppressor(TComNoiseSuppressor::sigmaForSlice(32, false, 8), m_denoised, m_denoised, 8);
  }
  void TearDown() override { m_before.destroy(); }

  struct PlaneRef
  {
    std::vector<Pel>* buffer;
    ComponentID comp;
    int width, height;
  };
  // Index 1 is Cr and index 2 is Cb. Both the filling of the buffers and the later comparisons go
  // through this mapping, so the two chroma planes cannot be swapped in only one of them.
  PlaneRef plane(int i)
  {
    return i == 0 ? PlaneRef{ &m_denoised.luma, COMPONENT_Y, 72, 40 }
                  : (i == 1 ? PlaneRef{ &m_denoised.chroma1, COMPONENT_Cr, 36, 20 }
                            : PlaneRef{ &m_denoised.chroma2, COMPONENT_Cb, 36, 20 });
  }
  Pel recAt(ComponentID c, int x, int y)
  {
    const TComPicYuv* rec = m_pic->pic.getPicYuvRec();
    return rec->getPlaneOrigin(c)[y * rec->getStride(c) + x];
  }

  vextest::KernelRng m_rng;
  std::unique_ptr<vextest::CuTestPicture> m_pic;
  TComPicYuv m_before;
  YuvPlaneBuffers m_denoised;
};

TEST_F(NoiseSuppressorPictureTest, BlockMapWritesBackFlaggedBlocksIncludingPartialEdgeBlocks)
{
  TComPicSym* sym = m_pic->pic.getPicSym();
  sym->setNsEnabledFlag(1);
  sym->setNsCandidateIdx(1);  // 16 x 16 luma, 8 x 8 chroma blocks: a 5 x 3 grid
  int32_t* flags = sym->getNsBlockDecisions(0);
  // The flags are in raster order, 5 to a row. Block 6 is complete, 4 is cut to 8 x 16 luma
  // samples by the right edge, 13 to 16 x 8 by the bottom edge, and 14 to 8 x 8 by both.
  const bool on[15] = { 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1 };
  for (int i = 0; i < 15; i++)
  {
    flags[i] = on[i] ? 1 : 0;
  }
  TComNoiseSuppressor::applyToPicture(&m_pic->pic, m_pic->slice());
  for (int i = 0; i < 3; i++)
  {
    const PlaneRef p = plane(i);
    const int block = i == 0 ? 16 : 8;
    for (int y = 0; y < p.height; y++)
    {
      for (int x = 0; x < p.width; x++)
      {
        // One map serves the three planes, because chroma halves both the picture and the block
        // size. Luma sample (70, 35) and chroma sample (35, 17) both fall in block 2 * 5 + 4 = 14.
        const bool flagged = on[(y / block) * 5 + x / block];
        const Pel expected = flagged ? (*p.buffer)[size_t(y) * p.width + x]
                                     : m_before.getPlaneOrigin(p.comp)[y * m_before.getStride(p.comp) + x];
        ASSERT_EQ(expected, recAt(p.comp, x, y)) << "component " << p.comp << " at " << x << ", " << y;
      }
    }
  }
}

TEST_F(NoiseSuppressorPictureTest, PictureFlagWritesBackEverythingAndNoFlagNothing)
{
  TComPicSym* sym = m_pic->pic.getPicSym();
  // No flag has been set yet, so this call must leave the picture alone. The later full comparison
  // depends on it too: had this call changed samples, the next one would filter a different input
  // and miss the expected result.
  TComNoiseSuppressor::applyToPicture(&m_pic->pic, m_pic->slice());
  EXPECT_EQ(m_before.getPlaneOrigin(COMPONENT_Y)[5], recAt(COMPONENT_Y, 5, 0));
  sym->setNsSecondFlag(1);
  TComNoiseSuppressor::applyToPicture(&m_pic->pic, m_pic->slice());
  for (int i = 0; i < 3; i++)
  {
    const PlaneRef p = plane(i);
    for (int y = 0; y < p.height; y++)
    {
      for (int x = 0; x < p.width; x++)
      {
        ASSERT_EQ((*p.buffer)[size_t(y) * p.width + x], recAt(p.comp, x, y));
      }
    }
  }
}

TEST(NoiseSuppressorSupport, OtherFormatsAndDeepBitDepthsAreRefused)
{
  TComNoiseSuppressor::checkSupport(CHROMA_420, 10);
  // Refusal ends the process, so each check runs in a child process and matches the exit code and
  // the message. The plain call above must simply return for the test to get this far.
  EXPECT_EXIT(TComNoiseSuppressor::checkSupport(CHROMA_422, 8), ::testing::ExitedWithCode(1), "4:2:0 pictures only");
  EXPECT_EXIT(TComNoiseSuppressor::checkSupport(CHROMA_420, 12), ::testing::ExitedWithCode(1), "not 12");
}
}  // namespace
