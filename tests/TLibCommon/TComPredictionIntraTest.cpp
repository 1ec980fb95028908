// Intra sample prediction: every mode family on constant and ramp references over square
// and non-square blocks, the edge filters of modes 18 and 50, the boundary filters of
// DC and of modes 2, 66 and the near-diagonal ones, the 4-tap filter switch and the
// cubic/Gaussian choice, planar with its combination weights, the planar reference
// filter with its invalid-order error, the choice of the smoothed references, and the
// lossless residual-DPCM path.

#include <vector>

#include <gtest/gtest.h>

#include "IntraTestSupport.h"

namespace
{
using vextest::IntraPredictionTest;
using Tools = TComPrediction::IntraBlockTools;

class IntraBlock : public IntraPredictionTest
{
protected:
  std::vector<Pel> predict(ComponentID compID, uint32_t mode, int w, int h, const Tools& tools, bool smoothed = false)
  {
    std::vector<Pel> out(size_t(w) * h, -1);
    m_pred.predictIntraBlock(compID, mode, nullptr, 0, out.data(), w, w, h, tools, smoothed, false);
    return out;
  }
  static Tools allTools(bool fourTap = true)
  {
    Tools t;
    t.fourTapFilter = fourTap;
    t.boundaryFilter = true;
    t.edgeFilters = true;
    return t;
  }
};

struct Shape
{
  int w;
  int h;
};

TEST_F(IntraBlock, ConstantReferencesPredictTheConstantInEveryMode)
{
  const Shape shapes[] = { { 4, 4 }, { 8, 4 }, { 4, 16 }, { 16, 16 }, { 32, 8 }, { 8, 64 }, { 64, 64 }, { 128, 32 } };
  for (const Shape& s : shapes)
  {
    for (ComponentID c : { COMPONENT_Y, COMPONENT_Cb })
    {
      m_pred.setConstantReference(c, s.w, s.h, 613);
      for (bool fourTap : { false, true })
      {
        for (uint32_t mode = 0; mode < 67; mode++)
        {
          const std::vector<Pel> out = predict(c, mode, s.w, s.h, allTools(fourTap));
          for (size_t i = 0; i < out.size(); i++)
          {
            ASSERT_EQ(613, out[i]) << s.w << "x" << s.h << " component " << c << " mode " << mode << " 4-tap "
                                   << fourTap << " sample " << i;
          }
        }
      }
    }
  }
  // Chroma blocks of 4:2:0 with a side of 2.
  for (const Shape& s : { Shape{ 2, 8 }, Shape{ 8, 2 }, Shape{ 2, 2 } })
  {
    m_pred.setConstantReference(COMPONENT_Cr, s.w, s.h, 77);
    for (uint32_t mode = 0; mode < 67; mode++)
    {
      for (Pel p : predict(COMPONENT_Cr, mode, s.w, s.h, allTools()))
      {
        ASSERT_EQ(77, p) << s.w << "x" << s.h << " mode " << mode;
      }
    }
  }
}

// 4 x 4 luma: mode 18 repeats each left sample along its row and the top row gets half
// the top gradient; mode 50 the same transposed.
TEST_F(IntraBlock, HorizontalAndVerticalModesFilterTheirFirstLine)
{
  auto top = [](int k) { return 400 + 40 * k; };
  auto left = [](int k) { return 300 - 20 * k; };
  const int corner = 360;
  m_pred.setReference(COMPONENT_Y, 4, 4, corner, top, left);
  const std::vector<Pel> hor = predict(COMPONENT_Y, 18, 4, 4, allTools());
  const std::vector<Pel> ver = predict(COMPONENT_Y, 50, 4, 4, allTools());
  for (int y = 0; y < 4; y++)
  {
    for (int x = 0; x < 4; x++)
    {
      EXPECT_EQ(y == 0 ? std::min(1023, left(0) + ((top(x) - corner) >> 1)) : left(y), hor[size_t(y) * 4 + x])
        << "mode 18 at (" << x << ", " << y << ")";
      EXPECT_EQ(x == 0 ? std::max(0, top(0) + ((left(y) - corner) >> 1)) : top(x), ver[size_t(y) * 4 + x])
        << "mode 50 at (" << x << ", " << y << ")";
    }
  }

  // No edge filter under lossless residual DPCM, for chroma, or beyond 16 samples.
  Tools noEdge = allTools();
  noEdge.edgeFilters = false;
  EXPECT_EQ(left(0), predict(COMPONENT_Y, 18, 4, 4, noEdge)[1]);
  m_pred.setReference(COMPONENT_Cb, 4, 4, corner, top, left);
  EXPECT_EQ(left(0), predict(COMPONENT_Cb, 18, 4, 4, allTools())[1]);
  m_pred.setReference(COMPONENT_Y, 32, 4, corner, top, left);
  EXPECT_EQ(top(0), predict(COMPONENT_Y, 50, 32, 4, allTools())[32]);
}

// Modes 34 (with the main reference extended from the side), 2 and 66 on ramps: each
// sample is the reference sample its diagonal meets, for non-square blocks too.
TEST_F(IntraBlock, DiagonalModesFollowTheirDiagonal)
{
  auto top = [](int k) { return 100 + 7 * k; };
  auto left = [](int k) { return 900 - 9 * k; };
  const int corner = 500;
  Tools tools = allTools();
  tools.boundaryFilter = false;
  const Shape shapes[] = { { 8, 4 }, { 4, 8 }, { 16, 16 }, { 32, 8 } };
  for (const Shape& s : shapes)
  {
    SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
    m_pred.setReference(COMPONENT_Y, s.w, s.h, corner, top, left);
    const std::vector<Pel> m34 = predict(COMPONENT_Y, 34, s.w, s.h, tools);
    const std::vector<Pel> m2 = predict(COMPONENT_Y, 2, s.w, s.h, tools);
    const std::vector<Pel> m66 = predict(COMPONENT_Y, 66, s.w, s.h, tools);
    for (int y = 0; y < s.h; y++)
    {
      for (int x = 0; x < s.w; x++)
      {
        const size_t i = size_t(y) * s.w + x;
        EXPECT_EQ(x > y ? top(x - y - 1) : (x == y ? corner : left(y - x - 1)), m34[i]) << x << ", " << y;
        EXPECT_EQ(left(x + y + 1), m2[i]) << x << ", " << y;
        EXPECT_EQ(top(x + y + 1), m66[i]) << x << ", " << y;
      }
    }
  }
}

// The boundary filters of modes 2 and 66 blend the first four rows (columns) with the
// reference samples further along the diagonal; the near-diagonal modes their first row
// (column) only.
TEST_F(IntraBlock, DiagonalBoundaryFiltersBlendTheFirstFourLines)
{
  auto top = [](int k) { return 100 + 7 * k; };
  auto left = [](int k) { return 900 - 9 * k; };
  m_pred.setReference(COMPONENT_Y, 16, 16, 500, top, left);
  const std::vector<Pel> m2 = predict(COMPONENT_Y, 2, 16, 16, allTools());
  const std::vector<Pel> m66 = predict(COMPONENT_Y, 66, 16, 16, allTools());
  const int weights[4] = { 8, 12, 14, 15 };
  for (int y = 0; y < 16; y++)
  {
    for (int x = 0; x < 16; x++)
    {
      const size_t i = size_t(y) * 16 + x;
      const int p2 = left(x + y + 1);
      const int e2 = y < 4 ? (weights[y] * p2 + (16 - weights[y]) * top(x + y + 1) + 8) >> 4 : p2;
      EXPECT_EQ(e2, m2[i]) << "mode 2 at " << x << ", " << y;
      const int p66 = top(x + y + 1);
      const int e66 = x < 4 ? (weights[x] * p66 + (16 - weights[x]) * left(x + y + 1) + 8) >> 4 : p66;
      EXPECT_EQ(e66, m66[i]) << "mode 66 at " << x << ", " << y;
    }
  }

  // Mode 3 (weights 8, 7, 1 at offsets 1, 2) on the first row, mode 58 (12, 3, 1 at 2, 3)
  // on the first column.
  Tools off = allTools();
  off.boundaryFilter = false;
  const std::vector<Pel> m3 = predict(COMPONENT_Y, 3, 16, 16, allTools());
  const std::vector<Pel> m3off = predict(COMPONENT_Y, 3, 16, 16, off);
  const std::vector<Pel> m58 = predict(COMPONENT_Y, 58, 16, 16, allTools());
  const std::vector<Pel> m58off = predict(COMPONENT_Y, 58, 16, 16, off);
  for (int k = 0; k < 16; k++)
  {
    EXPECT_EQ((8 * m3off[size_t(k)] + 7 * top(k + 1) + top(k + 2) + 8) >> 4, m3[size_t(k)]) << k;
    EXPECT_EQ(m3off[16 + size_t(k)], m3[16 + size_t(k)]) << k;
    EXPECT_EQ((12 * m58off[size_t(k) * 16] + 3 * left(k + 2) + left(k + 3) + 8) >> 4, m58[size_t(k) * 16]) << k;
    EXPECT_EQ(m58off[size_t(k) * 16 + 1], m58[size_t(k) * 16 + 1]) << k;
  }

  // Not for chroma, and not for blocks 2 wide or high.
  m_pred.setReference(COMPONENT_Cb, 16, 16, 500, top, left);
  EXPECT_EQ(left(1), predict(COMPONENT_Cb, 2, 16, 16, allTools())[0]);
  m_pred.setReference(COMPONENT_Y, 2, 8, 500, top, left);
  EXPECT_EQ(left(1), predict(COMPONENT_Y, 2, 2, 8, allTools())[0]);
}

TEST_F(IntraBlock, DcAveragesBothSidesAndFiltersSmallLumaBlocks)
{
  auto top = [](int k) { return k < 8 ? 100 + 10 * k : 0; };
  auto left = [](int k) { return k < 4 ? 700 : 0; };
  m_pred.setReference(COMPONENT_Y, 8, 4, 1000, top, left);
  // (8 * 100 + 280 + 4 * 700 + 6) / 12 = 323
  const Pel* origin = m_pred.m_intraRef[COMPONENT_Y][0] + 13 + 1;
  EXPECT_EQ(323, TComPrediction::computeDcValue(origin, 13, 8, 4));
  const std::vector<Pel> dc = predict(COMPONENT_Y, 1, 8, 4, allTools());
  EXPECT_EQ((700 + 2 * 323 + 100 + 2) >> 2, dc[0]);
  EXPECT_EQ((130 + 3 * 323 + 2) >> 2, dc[3]);
  EXPECT_EQ((700 + 3 * 323 + 2) >> 2, dc[2 * 8]);
  EXPECT_EQ(323, dc[2 * 8 + 5]);

  m_pred.setReference(COMPONENT_Cb, 8, 4, 1000, top, left);
  EXPECT_EQ(323, predict(COMPONENT_Cb, 1, 8, 4, allTools())[0]);
  m_pred.setReference(COMPONENT_Y, 32, 4, 1000, [](int) { return 200; }, [](int) { return 400; });
  EXPECT_EQ((32 * 200 + 4 * 400 + 18) / 36, predict(COMPONENT_Y, 1, 32, 4, allTools())[0]);
}

// Top references 0, 1023, 1023, 0 repeating, so that the cubic filter overshoots at
// half-sample phase: mode 51 at row 15 (phase 16) and columns 4 and 2.
TEST_F(IntraBlock, FourTapFilterChoiceAndClipping)
{
  auto top = [](int k) { return ((k + 1) & 3) == 1 || ((k + 1) & 3) == 2 ? 1023 : 0; };
  struct Case
  {
    int w;
    int h;
    bool fourTap;
    int at4;
    int at2;
  };
  const Case cases[] = {
    { 8, 32, true, 1023, 0 },   // cubic: 1151 and -128 clipped
    { 16, 16, true, 943, 80 },  // Gaussian, never beyond the references
    { 8, 32, false, 1023, 0 },  // two-tap
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << (c.fourTap ? " 4-tap" : " 2-tap"));
    m_pred.setReference(COMPONENT_Y, c.w, c.h, 0, top, [](int) { return 0; });
    Tools tools = allTools(c.fourTap);
    const std::vector<Pel> out = predict(COMPONENT_Y, 51, c.w, c.h, tools);
    EXPECT_EQ(c.at4, out[size_t(15) * c.w + 4]);
    EXPECT_EQ(c.at2, out[size_t(15) * c.w + 2]);
    // Mode 50 has no fraction: every row is the top row, whatever the filter.
    const std::vector<Pel> vertical = predict(COMPONENT_Y, 50, c.w, c.h, tools);
    for (int x = 1; x < c.w; x++)
    {
      EXPECT_EQ(top(x), vertical[size_t(c.h - 1) * c.w + x]) << x;
    }
  }
}

// 64 x 4 planar, references v but for the corner: in row 3 only the corner weight of
// the combination is left, -1 at column 0 and 0 from column 1 on, columns 32 to 63
// included (a weight shifted right by 32 and more stays 0, or -1 for a negative weight).
TEST_F(IntraBlock, PlanarCombinationWeightsFadeAcrossWideBlocks)
{
  const int v = 512;
  m_pred.setReference(COMPONENT_Y, 64, 4, 0, [=](int) { return v; }, [=](int) { return v; });
  const std::vector<Pel> out = predict(COMPONENT_Y, 0, 64, 4, allTools());
  EXPECT_EQ((63 * v + 32) >> 6, out[3 * 64]);
  for (int x = 1; x < 64; x++)
  {
    EXPECT_EQ(v, out[3 * 64 + size_t(x)]) << x;
  }
  // The references are restored after the filtered line served the planar value.
  EXPECT_EQ(0, m_pred.m_intraRef[COMPONENT_Y][0][0]);
  EXPECT_EQ(v, m_pred.m_intraRef[COMPONENT_Y][0][1]);
}

TEST_F(IntraBlock, PlanarReferenceFilterOrders)
{
  // An impulse of 64 in the middle of a line of 9 and, separately, at its upper end
  // (the mirror repeats the end sample).
  struct Case
  {
    int order;
    int blend;
    int impulseAt;
    std::vector<int> expected;  // indices -4..4
  };
  const Case cases[] = {
    { 1, 0, 0, { 0, 0, 0, 16, 32, 16, 0, 0, 0 } },
    { 2, 0, 0, { 0, 0, 4, 16, 24, 16, 4, 0, 0 } },
    { 3, 0, 0, { 0, 1, 6, 15, 20, 15, 6, 1, 0 } },
    { 5, 0, 0, { 0, 3, 7, 14, 16, 14, 7, 3, 0 } },
    { 7, 0, 0, { 0, 4, 9, 12, 14, 12, 9, 4, 0 } },
    { 3, 32, 0, { 0, 1, 3, 8, 42, 8, 3, 1, 0 } },    // halfway back to the source
    { 1, -19, 0, { 0, 0, 0, 21, 23, 21, 0, 0, 0 } },  // extrapolated away from it
    { 1, 0, 4, { 0, 0, 0, 0, 0, 0, 0, 16, 48 } },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "order " << c.order << " blend " << c.blend << " impulse at "
                                      << c.impulseAt);
    int32_t src[9] = {};
    int32_t dst[9] = {};
    src[4 + c.impulseAt] = 64;
    m_pred.filterIntraReference(4, c.blend, c.order, src + 4, dst + 4);
    for (int i = 0; i < 9; i++)
    {
      EXPECT_EQ(c.expected[size_t(i)], dst[i]) << "index " << i - 4;
    }
  }
}

TEST_F(IntraBlock, InvalidReferenceFilterOrderEndsTheProgram)
{
  int32_t src[5] = {};
  int32_t dst[5] = {};
  EXPECT_EXIT(m_pred.filterIntraReference(2, 0, 4, src + 2, dst + 2), ::testing::ExitedWithCode(1),
              "Invalid intra prediction reference filter order 4");
}

TEST_F(IntraBlock, SmoothedReferencesServeAngularLumaModesOnly)
{
  for (ComponentID c : { COMPONENT_Y, COMPONENT_Cb })
  {
    m_pred.setConstantReference(c, 8, 8, 100, 0);
    m_pred.setConstantReference(c, 8, 8, 200, 1);
  }
  EXPECT_EQ(200, predict(COMPONENT_Y, 10, 8, 8, allTools(), true)[9]);
  EXPECT_EQ(100, predict(COMPONENT_Y, 10, 8, 8, allTools(), false)[9]);
  EXPECT_EQ(100, predict(COMPONENT_Cb, 10, 8, 8, allTools(), true)[9]);
  EXPECT_EQ(100, predict(COMPONENT_Y, 0, 8, 8, allTools(), true)[9]);  // planar filters its own line
}

TEST_F(IntraBlock, LosslessDpcmTakesOnlyTheFirstLineFromTheReferences)
{
  m_pred.setReference(COMPONENT_Y, 4, 4, 0, [](int k) { return 100 + k; }, [](int k) { return 200 + k; });
  const Pel source[4 * 4] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
  Pel hor[16];
  Pel ver[16];
  m_pred.predictIntraBlock(COMPONENT_Y, 18, source, 4, hor, 4, 4, 4, allTools(), false, true);
  m_pred.predictIntraBlock(COMPONENT_Y, 50, source, 4, ver, 4, 4, 4, allTools(), false, true);
  for (int y = 0; y < 4; y++)
  {
    for (int x = 0; x < 4; x++)
    {
      EXPECT_EQ(x == 0 ? 200 + y : source[y * 4 + x - 1], hor[y * 4 + x]) << x << ", " << y;
      EXPECT_EQ(y == 0 ? 100 + x : source[(y - 1) * 4 + x], ver[y * 4 + x]) << x << ", " << y;
    }
  }
}
}  // namespace
