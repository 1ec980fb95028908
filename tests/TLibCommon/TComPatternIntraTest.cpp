// Intra reference samples: the copy and substitution of unavailable units along the
// reference line (none, all, and gaps at the start, in the middle and at the far end),
// the unit geometry of 4:2:2 chroma, the [1 2 1] and the strong smoothing, and the
// smoothing decision by mode and block size.

#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComPattern.h"
#include "TLibCommon/TComPrediction.h"
#include "TLibCommon/TComRom.h"

namespace
{
// The reference array of a w x h block; only its first row and column are read.
struct RefArray
{
  std::vector<Pel> samples;
  int w = 0;
  int h = 0;

  void reset(int width, int height, Pel fill)
  {
    w = width;
    h = height;
    samples.assign(size_t(w + h + 1) * (w + h + 1), fill);
  }
  Pel* data() { return samples.data(); }
  const Pel* data() const { return samples.data(); }
  // The first row: 0 the corner, k = 1..W+H the k-th sample above (and above-right).
  int top(int k) const { return samples[size_t(k)]; }
  // The first column: k = 1..W+H the k-th sample left (and below-left).
  int left(int k) const { return samples[size_t(k) * (w + h + 1)]; }
  void set(int k, int topValue, int leftValue)
  {
    samples[size_t(k)] = Pel(topValue);
    samples[size_t(k) * (w + h + 1)] = Pel(leftValue);
  }
};

// A reconstructed plane with a block at (origin, origin) and the reference array the
// substitution writes, pre-filled with a stale value so that any entry left unwritten
// shows.
class ReferenceLine : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { initGlobalTables(); }

  static constexpr Pel kStale = -999;
  static constexpr int kStride = 300;
  static constexpr int kOrigin = 140;

  ReferenceLine() : m_plane(size_t(kStride) * kStride) {}

  // Sample value of the plane at block coordinates (x, y): distinct along every side.
  static Pel sample(int x, int y) { return Pel(500 + 3 * x - 2 * y); }

  void substitute(int w, int h, int unitW, int unitH, const std::vector<bool>& flags)
  {
    for (int y = 0; y < kStride; y++)
    {
      for (int x = 0; x < kStride; x++)
      {
        m_plane[size_t(y) * kStride + x] = sample(x - kOrigin, y - kOrigin);
      }
    }
    m_ref.reset(w, h, kStale);
    bool raw[MAX_INTRA_REFERENCE_UNITS];
    int numAvailable = 0;
    for (size_t i = 0; i < flags.size(); i++)
    {
      raw[i] = flags[i];
      numAvailable += flags[i] ? 1 : 0;
    }
    ASSERT_EQ(int(flags.size()), countIntraReferenceUnits(w, h, unitW, unitH).total());
    substituteReferenceSamples(10, m_plane.data() + kOrigin * kStride + kOrigin, kStride, m_ref.data(), raw,
                               numAvailable, unitW, unitH, w, h);
  }

  int top(int k) const { return m_ref.top(k); }
  int left(int k) const { return m_ref.left(k); }

  std::vector<Pel> m_plane;
  RefArray m_ref;
};

TEST_F(ReferenceLine, WithoutNeighboursEverySampleIsMidGrey)
{
  substitute(8, 4, 4, 4, std::vector<bool>(7, false));  // units: below-left 2, left 1, corner, above 2, above-right 1
  for (int k = 0; k <= 12; k++)
  {
    EXPECT_EQ(512, top(k)) << k;
    EXPECT_EQ(512, left(k)) << k;
  }
}

TEST_F(ReferenceLine, WithEveryNeighbourBothSidesAreCopied)
{
  substitute(8, 4, 4, 4, std::vector<bool>(7, true));
  EXPECT_EQ(sample(-1, -1), top(0));
  for (int k = 1; k <= 12; k++)
  {
    EXPECT_EQ(sample(k - 1, -1), top(k)) << k;
    EXPECT_EQ(sample(-1, k - 1), left(k)) << k;
  }
}

// 8 x 8 luma, 4-sample units: below-left 2, left 2, corner, above 2, above-right 2.
TEST_F(ReferenceLine, UnavailableUnitsTakeTheirNeighbourAlongTheLine)
{
  struct Case
  {
    const char* name;
    std::vector<bool> flags;
  };
  const Case cases[] = {
    // The first available unit lends its first sample to everything before it; the
    // above-right units at a right picture edge repeat the last above sample.
    { "below-left and above-right missing", { false, false, true, true, true, true, true, false, false } },
    // A missing corner takes the top-most left sample, the missing above units the corner.
    { "corner and above missing", { true, true, true, true, false, false, false, true, true } },
    // Only the above-right units: everything before them takes their first sample.
    { "only above-right", { false, false, false, false, false, false, false, true, true } },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    substitute(8, 8, 4, 4, c.flags);
    std::vector<int> expectedLeft(17), expectedTop(17);
    if (c.flags[0])
    {
      for (int k = 1; k <= 16; k++)
      {
        expectedLeft[k] = sample(-1, k - 1);
      }
      expectedTop[0] = sample(-1, -1);
      for (int k = 1; k <= 8; k++)
      {
        expectedTop[k] = sample(k - 1, -1);
      }
      for (int k = 1; k <= 4; k++)
      {
        expectedTop[k] = c.flags[5] ? expectedTop[k] : sample(-1, 0);
        expectedTop[k + 4] = c.flags[6] ? expectedTop[k + 4] : sample(-1, 0);
      }
      expectedTop[0] = c.flags[4] ? expectedTop[0] : sample(-1, 0);
      for (int k = 9; k <= 16; k++)
      {
        expectedTop[k] = sample(k - 1, -1);
      }
    }
    else if (c.flags[2])
    {
      for (int k = 1; k <= 8; k++)
      {
        expectedLeft[k] = sample(-1, k - 1);
      }
      for (int k = 9; k <= 16; k++)
      {
        expectedLeft[k] = sample(-1, 7);
      }
      expectedTop[0] = sample(-1, -1);
      for (int k = 1; k <= 8; k++)
      {
        expectedTop[k] = sample(k - 1, -1);
      }
      for (int k = 9; k <= 16; k++)
      {
        expectedTop[k] = sample(7, -1);
      }
    }
    else
    {
      for (int k = 1; k <= 16; k++)
      {
        expectedLeft[k] = sample(8, -1);
      }
      for (int k = 0; k <= 8; k++)
      {
        expectedTop[k] = sample(8, -1);
      }
      for (int k = 9; k <= 16; k++)
      {
        expectedTop[k] = sample(k - 1, -1);
      }
    }
    for (int k = 0; k <= 16; k++)
    {
      EXPECT_EQ(expectedTop[k], top(k)) << "top " << k;
      if (k > 0)
      {
        EXPECT_EQ(expectedLeft[k], left(k)) << "left " << k;
      }
    }
  }
}

// 4:2:2 chroma units are 2 samples wide and 4 high: each side still spans exactly W + H
// samples, so no entry of the line is left over from an earlier block.
TEST_F(ReferenceLine, ChromaOf422SpansBothSidesExactly)
{
  const IntraReferenceUnitCounts counts = countIntraReferenceUnits(2, 4, 2, 4);
  EXPECT_EQ(1, counts.belowLeft);  // 2 rows, cut from a 4-row unit
  EXPECT_EQ(1, counts.left);
  EXPECT_EQ(1, counts.above);
  EXPECT_EQ(2, counts.aboveRight);

  // Every unit available but the last above-right one: the general path.
  substitute(2, 4, 2, 4, { true, true, true, true, true, false });
  for (int k = 1; k <= 6; k++)
  {
    EXPECT_EQ(sample(-1, k - 1), left(k)) << k;
  }
  EXPECT_EQ(sample(-1, -1), top(0));
  for (int k = 1; k <= 4; k++)
  {
    EXPECT_EQ(sample(k - 1, -1), top(k)) << k;
  }
  EXPECT_EQ(sample(3, -1), top(5));
  EXPECT_EQ(sample(3, -1), top(6));

  // A 4 x 8 block: the top counts 6 units of 2, the left 3 of 4.
  const IntraReferenceUnitCounts larger = countIntraReferenceUnits(4, 8, 2, 4);
  EXPECT_EQ(12, (larger.above + larger.aboveRight) * 2);
  EXPECT_EQ(12, (larger.left + larger.belowLeft) * 4);
}

// ---- smoothing ----

class ReferenceSmoothing : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { initGlobalTables(); }

  void setLine(int w, int h, int corner, const std::vector<int>& topSide, const std::vector<int>& leftSide)
  {
    m_ref.reset(w, h, 0);
    m_out.reset(w, h, -1);
    m_ref.set(0, corner, corner);
    for (int k = 1; k <= w + h; k++)
    {
      m_ref.set(k, topSide[size_t(k - 1)], leftSide[size_t(k - 1)]);
    }
  }
  void smooth(bool allowStrong)
  {
    smoothReferenceSamples(m_ref.data(), m_out.data(), m_ref.w, m_ref.h, allowStrong, 10);
  }
  int top(int k) const { return m_out.top(k); }
  int left(int k) const { return m_out.left(k); }
  int refTop(int k) const { return m_ref.top(k); }
  int refLeft(int k) const { return m_ref.left(k); }

  RefArray m_ref;
  RefArray m_out;
};

TEST_F(ReferenceSmoothing, ThreeTapFilterRunsThroughTheCornerAndKeepsTheEnds)
{
  std::vector<int> topSide(12, 100), leftSide(12, 100);
  topSide[0] = 164;  // next to the corner
  leftSide[11] = 40; // the far end
  setLine(8, 4, 100, topSide, leftSide);
  smooth(true);
  EXPECT_EQ((100 + 200 + 164 + 2) >> 2, top(0));
  EXPECT_EQ((100 + 328 + 100 + 2) >> 2, top(1));
  EXPECT_EQ((164 + 200 + 100 + 2) >> 2, top(2));
  EXPECT_EQ(100, top(12));
  EXPECT_EQ((100 + 200 + 40 + 2) >> 2, left(11));
  EXPECT_EQ(40, left(12));
}

// 32 x 32 luma with sides that rise linearly plus a ripple below the flatness threshold:
// strong smoothing puts the exact ramps from the corner to each end in their place.
TEST_F(ReferenceSmoothing, StrongSmoothingReplacesFlatSidesOfSquaresByRamps)
{
  const int n = 32;
  const int corner = 200;
  std::vector<int> topSide(2 * n), leftSide(2 * n);
  for (int k = 1; k <= 2 * n; k++)
  {
    const int ripple = (k % 2 == 1 && k != 2 * n) ? 3 : 0;
    topSide[size_t(k - 1)] = corner + 2 * k + ripple;
    leftSide[size_t(k - 1)] = corner + k + ripple;
  }
  setLine(n, n, corner, topSide, leftSide);
  smooth(true);
  EXPECT_EQ(corner, top(0));
  for (int k = 1; k <= 2 * n; k++)
  {
    EXPECT_EQ(corner + 2 * k, top(k)) << k;
    EXPECT_EQ(corner + k, left(k)) << k;
  }

  // Not allowed (chroma, or the SPS flag off): the three-tap filter keeps the ripple.
  smooth(false);
  EXPECT_EQ((refTop(1) + 2 * refTop(2) + refTop(3) + 2) >> 2, top(2));
  EXPECT_NE(corner + 4, top(2));
}

// The ramp formulas hold for squares only: a 32 x 16 block with the same kind of sides
// takes the three-tap filter.
TEST_F(ReferenceSmoothing, NonSquareBlocksAreNotStronglySmoothed)
{
  const int w = 32;
  const int h = 16;
  std::vector<int> topSide(w + h), leftSide(w + h);
  for (int k = 1; k <= w + h; k++)
  {
    topSide[size_t(k - 1)] = 200 + 2 * k + (k % 2 == 1 ? 3 : 0);
    leftSide[size_t(k - 1)] = 200 + k + (k % 2 == 1 ? 3 : 0);
  }
  setLine(w, h, 200, topSide, leftSide);
  smooth(true);
  for (int k = 1; k < w + h; k++)
  {
    EXPECT_EQ((refTop(k - 1) + 2 * refTop(k) + refTop(k + 1) + 2) >> 2, top(k)) << k;
    EXPECT_EQ((refLeft(k - 1) + 2 * refLeft(k) + refLeft(k + 1) + 2) >> 2, left(k)) << k;
  }
}

TEST_F(ReferenceSmoothing, SidesThatBendAreNotStronglySmoothed)
{
  const int n = 32;
  std::vector<int> topSide(2 * n, 200), leftSide(2 * n, 200);
  leftSide[n - 1] = 200 + 16;  // |BL + TL - 2 left(N)| = 32, at the 10-bit threshold
  setLine(n, n, 200, topSide, leftSide);
  smooth(true);
  EXPECT_EQ((200 + 2 * 216 + 200 + 2) >> 2, left(n));
}

TEST(ReferenceSmoothingDecision, FollowsTheThresholdTable)
{
  initGlobalTables();
  struct Case
  {
    ChannelType ch;
    uint32_t mode;
    uint32_t w;
    uint32_t h;
    ChromaFormat fmt;
    bool disabled;
    bool expected;
  };
  const ChannelType L = CHANNEL_TYPE_LUMA;
  const ChannelType C = CHANNEL_TYPE_CHROMA;
  const Case cases[] = {
    { L, 0, 4, 4, CHROMA_420, false, false },     // planar: 18 is not above 20
    { L, 0, 4, 8, CHROMA_420, false, false },
    { L, 0, 8, 8, CHROMA_420, false, true },      // 8 x 8 class: above 14
    { L, 2, 8, 8, CHROMA_420, false, true },      // distance 16: the table, not "planar only"
    { L, 65, 8, 16, CHROMA_420, false, true },    // distance 15
    { L, 4, 8, 8, CHROMA_420, false, false },     // distance 14
    { L, 21, 16, 16, CHROMA_420, false, true },   // distance 3 above 2
    { L, 20, 16, 16, CHROMA_420, false, false },
    { L, 52, 8, 32, CHROMA_420, false, false },   // 16 x 16 class
    { L, 19, 32, 32, CHROMA_420, false, true },   // every mode but 18 and 50
    { L, 18, 32, 32, CHROMA_420, false, false },
    { L, 50, 16, 64, CHROMA_420, false, false },
    { L, 0, 64, 64, CHROMA_420, false, false },   // 64 x 64 class: never
    { L, 17, 128, 128, CHROMA_420, false, true },
    { L, 1, 32, 32, CHROMA_420, false, false },   // DC never
    { L, 0, 32, 32, CHROMA_420, true, false },    // smoothing disabled by the SPS
    { C, 0, 32, 32, CHROMA_420, false, false },   // chroma only in 4:4:4
    { C, 0, 32, 32, CHROMA_422, false, false },
    { C, 0, 32, 32, CHROMA_444, false, true },
  };
  for (const Case& c : cases)
  {
    EXPECT_EQ(c.expected, TComPrediction::isReferenceSmoothingApplied(c.ch, c.mode, c.w, c.h, c.fmt, c.disabled))
      << "channel " << c.ch << " mode " << c.mode << " " << c.w << "x" << c.h << " format " << c.fmt;
  }
}
}  // namespace
