// Sub-sample interpolation filter: the tables, the phase selection, integer phases,
// rounding and clipping of every pass kind, and whole block predictions against a
// direct evaluation of the filter formulas at bit depths 8 to 12 (vector kernels up to
// 10 bits, plain loops above).

#include <algorithm>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "InterpolationTestHelpers.h"
#include "TLibCommon/TComInterpolationFilter.h"
#include "common/KernelHarness.h"

namespace
{
using TIF = TComInterpolationFilter;

void setFullClipRange(int bitDepth)
{
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    g_ClipParam.setRange(ComponentID(c), 0, (1 << bitDepth) - 1);
  }
}

// A plane of samples with a margin of 8 on every side, enough for the taps of every
// filter; (0, 0) is the first sample inside the margin.
class TestPlane
{
public:
  static constexpr int kMargin = 8;

  TestPlane(int width, int height)
    : m_stride(width + 2 * kMargin + 3), m_buf(size_t(m_stride) * (height + 2 * kMargin)), m_width(width),
      m_height(height)
  {
  }

  int stride() const { return m_stride; }
  Pel* origin() { return m_buf.data() + kMargin * m_stride + kMargin; }
  const Pel* origin() const { return m_buf.data() + kMargin * m_stride + kMargin; }
  Pel& at(int x, int y) { return origin()[y * m_stride + x]; }
  Pel at(int x, int y) const { return origin()[y * m_stride + x]; }

  // Sets every sample, margins included, to gen(x, y) with x, y relative to origin.
  template <typename Gen> void fill(Gen&& gen)
  {
    for (int y = -kMargin; y < m_height + kMargin; y++)
    {
      for (int x = -kMargin; x < m_width + kMargin; x++)
      {
        at(x, y) = Pel(gen(x, y));
      }
    }
  }

  std::vector<Pel> block(int width, int height) const
  {
    std::vector<Pel> out;
    for (int y = 0; y < height; y++)
    {
      for (int x = 0; x < width; x++)
      {
        out.push_back(at(x, y));
      }
    }
    return out;
  }

private:
  int m_stride;
  std::vector<Pel> m_buf;
  int m_width;
  int m_height;
};

// The largest frac a pass accepts for a component, format and direction.
int maxFrac(ComponentID compID, ChromaFormat fmt, bool isVertical)
{
  const int scale = isVertical ? getComponentScaleY(compID, fmt) : getComponentScaleX(compID, fmt);
  return isLuma(compID) || !scale ? NUM_LUMA_INTERPOLATION_PHASES - 1 : NUM_CHROMA_INTERPOLATION_PHASES - 1;
}

// A block prediction at (fracX, fracY) from the plane's origin into out.
void predictBlock(ComponentID compID, ChromaFormat fmt, const TestPlane& src, int width, int height, int fracX,
                  int fracY, bool bi, int bitDepth, int lumaFilter, std::vector<Pel>& out)
{
  out.assign(size_t(width) * height, 0);
  vextest::interpolateBlock(compID, fmt, src.origin(), src.stride(), out.data(), width, width, height, fracX, fracY,
                            bi, bitDepth, lumaFilter);
}

// The rounding constants of the pass kinds per bit depth, written out as the filter
// defines them (12 and above share one row).
struct BitDepthConstants
{
  int bitDepth;
  int headroom;
  int firstOnlyShift, firstOnlyOffset;
  int lastOnlyShift, lastOnlyOffset;
  int intermediateToSampleOffset;
};
const BitDepthConstants kConstants[] = {
  { 8, 6, 0, -8192, 12, 526336, 8224 },  { 9, 5, 1, -16384, 11, 525312, 8208 },
  { 10, 4, 2, -32768, 10, 524800, 8200 }, { 11, 3, 3, -65536, 9, 524544, 8196 },
  { 12, 2, 4, -131072, 8, 524416, 8194 },
};

const BitDepthConstants& constantsOf(int bitDepth)
{
  return kConstants[std::min(bitDepth, 12) - 8];
}

// Direct evaluation of the filter on one output sample, from the tables and constants
// above, for comparison with whole block predictions.
class ReferenceFilter
{
public:
  ReferenceFilter(ComponentID compID, ChromaFormat fmt, int bitDepth, int lumaFilter)
    : m_compID(compID), m_fmt(fmt), m_k(constantsOf(bitDepth)), m_n(vextest::interpolationTapsOf(compID, lumaFilter)),
      m_lumaFilter(lumaFilter)
  {
  }

  std::vector<Pel> predict(const TestPlane& src, int width, int height, int fracX, int fracY, bool bi) const
  {
    const TFilterCoeff* cx = taps(fracX, false);
    const TFilterCoeff* cy = taps(fracY, true);
    std::vector<Pel> out;
    for (int y = 0; y < height; y++)
    {
      for (int x = 0; x < width; x++)
      {
        int v;
        if (fracX == 0 && fracY == 0)
        {
          v = bi ? (src.at(x, y) << m_k.headroom) - 8192 : src.at(x, y);
        }
        else if (fracY == 0 || fracX == 0)
        {
          const bool vertical = fracX == 0;
          const int sum = tapSum(vertical ? cy : cx, [&](int k) {
            return vertical ? src.at(x, y + k) : src.at(x + k, y);
          });
          v = bi ? (sum + m_k.firstOnlyOffset) >> m_k.firstOnlyShift : clip((sum + 32) >> 6);
        }
        else
        {
          const int sum = tapSum(cy, [&](int k) {
            return (tapSum(cx, [&](int j) { return src.at(x + j, y + k); }) + m_k.firstOnlyOffset)
                   >> m_k.firstOnlyShift;
          });
          v = bi ? sum >> 6 : clip((sum + m_k.lastOnlyOffset) >> m_k.lastOnlyShift);
        }
        out.push_back(Pel(v));
      }
    }
    return out;
  }

private:
  const TFilterCoeff* taps(int frac, bool vertical) const
  {
    if (isLuma(m_compID))
    {
      return m_lumaFilter == 1 ? g_bilinearInterpolationTaps[frac] : g_lumaInterpolationTaps[frac];
    }
    const int scale = vertical ? getComponentScaleY(m_compID, m_fmt) : getComponentScaleX(m_compID, m_fmt);
    return g_chromaInterpolationTaps[scale ? frac : 2 * frac];
  }

  // Sum of the taps over the inputs at offsets -(N/2 - 1) .. N/2.
  template <typename Input> int tapSum(const TFilterCoeff* c, Input&& input) const
  {
    int sum = 0;
    for (int k = 0; k < m_n; k++)
    {
      sum += c[k] * input(k - (m_n / 2 - 1));
    }
    return sum;
  }

  int clip(int v) const { return Clip3<int>(g_ClipParam.min(m_compID), g_ClipParam.max(m_compID), v); }

  ComponentID m_compID;
  ChromaFormat m_fmt;
  const BitDepthConstants& m_k;
  int m_n;
  int m_lumaFilter;
};

// Every row of a table of numPhases rows of N taps sums to 64, and row numPhases - p
// is row p reversed.
template <int numPhases, int N> void expectRowsSumAndMirror(const TFilterCoeff (&table)[numPhases][N])
{
  for (int p = 0; p < numPhases; p++)
  {
    SCOPED_TRACE(::testing::Message() << "phase " << p << " of " << numPhases);
    int sum = 0;
    for (int k = 0; k < N; k++)
    {
      sum += table[p][k];
      if (p > 0)
      {
        EXPECT_EQ(table[numPhases - p][k], table[p][N - 1 - k]);
      }
    }
    EXPECT_EQ(sum, 1 << INTERP_FILTER_PRECISION);
  }
}

TEST(InterpolationFilterTablesTest, RowsSumToSixtyFourAndMirror)
{
  expectRowsSumAndMirror(g_lumaInterpolationTaps);
  expectRowsSumAndMirror(g_chromaInterpolationTaps);
  for (int p = 0; p < NUM_LUMA_INTERPOLATION_PHASES; p++)
  {
    EXPECT_EQ(g_bilinearInterpolationTaps[p][0], 64 - 4 * p);
    EXPECT_EQ(g_bilinearInterpolationTaps[p][1], 4 * p);
  }
  EXPECT_THAT(g_lumaInterpolationTaps[8], ::testing::ElementsAre(-1, 4, -11, 40, 40, -11, 4, -1));
  EXPECT_THAT(g_lumaInterpolationTaps[4], ::testing::ElementsAre(-1, 4, -10, 58, 17, -5, 1, 0));
  EXPECT_THAT(g_chromaInterpolationTaps[16], ::testing::ElementsAre(-4, 36, 36, -4));
}

TEST(InterpolationFilterRoundingTest, PassConstantsPerBitDepth)
{
  for (int bitDepth = 8; bitDepth <= 14; bitDepth++)
  {
    SCOPED_TRACE(::testing::Message() << "bit depth " << bitDepth);
    const BitDepthConstants& k = constantsOf(bitDepth);
    EXPECT_EQ(TIF::getIntermediateHeadroom(bitDepth), k.headroom);
    int offset, shift;
    TIF::getPassRounding(true, true, bitDepth, offset, shift);
    EXPECT_EQ(offset, 32);
    EXPECT_EQ(shift, 6);
    TIF::getPassRounding(true, false, bitDepth, offset, shift);
    EXPECT_EQ(offset, k.firstOnlyOffset);
    EXPECT_EQ(shift, k.firstOnlyShift);
    TIF::getPassRounding(false, true, bitDepth, offset, shift);
    EXPECT_EQ(offset, k.lastOnlyOffset);
    EXPECT_EQ(shift, k.lastOnlyShift);
    TIF::getPassRounding(false, false, bitDepth, offset, shift);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(shift, 6);
  }
}

// The output of one pass over a row (horizontal) or column (vertical) holding a single
// sample 1 at position kImpulse: with the first-only kind at 8 bits each output is its
// tap sum minus 8192 exactly, so output i + 8192 is the tap that met the impulse.
const int kImpulse = 6;
const int kImpulseSpan = 12;

std::vector<int> impulseResponse(ComponentID compID, ChromaFormat fmt, int frac, bool isVertical, int lumaFilter)
{
  TestPlane src(kImpulseSpan, kImpulseSpan);
  src.fill([&](int x, int y) { return (isVertical ? y : x) == kImpulse ? 1 : 0; });
  // A few lines across the impulse (the 2-tap kernels need 4 rows); all are alike.
  const int across = 4;
  const int w = isVertical ? across : kImpulseSpan, h = isVertical ? kImpulseSpan : across;
  std::vector<Pel> out(size_t(w) * h);
  if (isVertical)
  {
    TIF::interpolateVertical(compID, src.origin(), src.stride(), out.data(), w, w, h, frac, true, false, fmt, 8,
                             lumaFilter);
  }
  else
  {
    TIF::interpolateHorizontal(compID, src.origin(), src.stride(), out.data(), w, w, h, frac, false, fmt, 8,
                               lumaFilter);
  }
  std::vector<int> taps;
  for (int i = 0; i < kImpulseSpan; i++)
  {
    taps.push_back(out[isVertical ? i * w : i] + 8192);
  }
  return taps;
}

// The response expected of a tap row: output i meets the impulse with tap
// kImpulse - i + N/2 - 1.
std::vector<int> expectedResponse(const TFilterCoeff* row, int numTaps)
{
  std::vector<int> out;
  for (int i = 0; i < kImpulseSpan; i++)
  {
    const int k = kImpulse - i + numTaps / 2 - 1;
    out.push_back(k >= 0 && k < numTaps ? row[k] : 0);
  }
  return out;
}

TEST(InterpolationFilterPhaseTest, SelectsTheTapRowAndAlignsIt)
{
  struct Case
  {
    ComponentID compID;
    ChromaFormat fmt;
    int frac;
    bool isVertical;
    int lumaFilter;
    const TFilterCoeff* row;
    int numTaps;
  };
  const Case cases[] = {
    { COMPONENT_Y, CHROMA_420, 8, false, 0, g_lumaInterpolationTaps[8], 8 },
    { COMPONENT_Y, CHROMA_420, 4, true, 0, g_lumaInterpolationTaps[4], 8 },
    { COMPONENT_Y, CHROMA_420, 13, false, 2, g_lumaInterpolationTaps[13], 8 },  // only 1 selects bilinear
    { COMPONENT_Y, CHROMA_444, 5, false, 1, g_bilinearInterpolationTaps[5], 2 },
    { COMPONENT_Y, CHROMA_444, 15, true, 1, g_bilinearInterpolationTaps[15], 2 },
    { COMPONENT_Cb, CHROMA_444, 8, false, 0, g_chromaInterpolationTaps[16], 4 },  // 1/16 doubled
    { COMPONENT_Cr, CHROMA_444, 3, true, 1, g_chromaInterpolationTaps[6], 4 },    // lumaFilter ignored
    { COMPONENT_Cb, CHROMA_420, 16, false, 0, g_chromaInterpolationTaps[16], 4 },
    { COMPONENT_Cb, CHROMA_420, 7, true, 0, g_chromaInterpolationTaps[7], 4 },
    { COMPONENT_Cr, CHROMA_422, 7, false, 1, g_chromaInterpolationTaps[7], 4 },   // subsampled across
    { COMPONENT_Cr, CHROMA_422, 7, true, 0, g_chromaInterpolationTaps[14], 4 },   // not subsampled down
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "component " << c.compID << ", format " << c.fmt << ", frac " << c.frac
                                      << (c.isVertical ? " vertical" : " horizontal") << ", lumaFilter "
                                      << c.lumaFilter);
    EXPECT_EQ(impulseResponse(c.compID, c.fmt, c.frac, c.isVertical, c.lumaFilter),
              expectedResponse(c.row, c.numTaps));
  }
}

TEST(InterpolationFilterPhaseTest, PhaseOutOfRangeStops)
{
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are compiled out of this build";
#else
  TestPlane src(16, 16);
  src.fill([](int, int) { return 0; });
  std::vector<Pel> dst(16 * 16);
  EXPECT_DEATH(TIF::interpolateHorizontal(COMPONENT_Y, src.origin(), src.stride(), dst.data(), 16, 8, 8, 16, true,
                                          CHROMA_420, 8),
               "frac >= 0 && frac < \\(LUMA_INTERPOLATION_FILTER_SUB_SAMPLE_POSITIONS");
  EXPECT_DEATH(TIF::interpolateVertical(COMPONENT_Y, src.origin(), src.stride(), dst.data(), 16, 8, 8, -1, true,
                                        true, CHROMA_420, 8),
               "frac >= 0 && frac < \\(LUMA_INTERPOLATION_FILTER_SUB_SAMPLE_POSITIONS");
  EXPECT_DEATH(TIF::interpolateHorizontal(COMPONENT_Cb, src.origin(), src.stride(), dst.data(), 16, 8, 8, 16, true,
                                          CHROMA_444, 8),
               "frac >=0 && csx<2");
  EXPECT_DEATH(TIF::interpolateVertical(COMPONENT_Cr, src.origin(), src.stride(), dst.data(), 16, 8, 8, 16, true,
                                        true, CHROMA_422, 8),
               "frac >=0 && csy<2");
#endif
}

TEST(InterpolationFilterIntegerTest, PhaseZeroCopiesOrConverts)
{
  vextest::ClipParamScope clipScope;
  vextest::KernelRng rng;
  for (int bitDepth : { 8, 10, 12 })
  {
    SCOPED_TRACE(::testing::Message() << "bit depth " << bitDepth);
    const int headroom = constantsOf(bitDepth).headroom;
    // Bounds narrower than the samples: a copy of ordinary samples ignores them.
    g_ClipParam.setRange(COMPONENT_Y, 100, 200);
    const int w = 13, h = 5;
    TestPlane src(w, h);
    src.fill([&](int, int) { return rng.uniform(0, vextest::maxSampleValue(bitDepth)); });
    std::vector<Pel> out(w * h), expected;
    TIF::interpolateHorizontal(COMPONENT_Y, src.origin(), src.stride(), out.data(), w, w, h, 0, true, CHROMA_420,
                               bitDepth);
    EXPECT_EQ(out, src.block(w, h));
    TIF::interpolateHorizontal(COMPONENT_Y, src.origin(), src.stride(), out.data(), w, w, h, 0, false, CHROMA_420,
                               bitDepth);
    for (Pel s : src.block(w, h))
    {
      expected.push_back(Pel((s << headroom) - 8192));
    }
    EXPECT_EQ(out, expected);
    // The vertical phase-0 pass for each pair of flags.
    TIF::copyIntegerPosition(bitDepth, src.origin(), src.stride(), out.data(), w, w, h, true, true, COMPONENT_Y);
    EXPECT_EQ(out, src.block(w, h));
    TIF::copyIntegerPosition(bitDepth, src.origin(), src.stride(), out.data(), w, w, h, true, false, COMPONENT_Y);
    EXPECT_EQ(out, expected);
    TestPlane intermediate(w, h);
    intermediate.fill([&](int, int) { return rng.uniform(-25085, 25079); });
    TIF::copyIntegerPosition(bitDepth, intermediate.origin(), intermediate.stride(), out.data(), w, w, h, false,
                             false, COMPONENT_Y);
    EXPECT_EQ(out, intermediate.block(w, h));
    TIF::copyIntegerPosition(bitDepth, intermediate.origin(), intermediate.stride(), out.data(), w, w, h, false,
                             true, COMPONENT_Y);
    expected.clear();
    for (Pel v : intermediate.block(w, h))
    {
      expected.push_back(Pel(Clip3(100, 200, (v + constantsOf(bitDepth).intermediateToSampleOffset) >> headroom)));
    }
    EXPECT_EQ(out, expected);
  }
}

TEST(InterpolationFilterRoundingTest, KnownSumsOfEachPassKind)
{
  vextest::ClipParamScope clipScope;
  setFullClipRange(12);
  const int w = 4, h = 4;
  // Luma phase 1 is (0, 1, -3, 63, 4, -2, 1, 0): the output at (0, 0) meets input k - 3
  // with tap k. Sums 31 and 32 on ordinary samples, -1 and 63 on intermediate ones.
  struct Case
  {
    std::vector<std::pair<int, int>> inputs;  // (position, value)
    bool isFirst, isLast;
    int bitDepth;
    int expected;
  };
  const Case cases[] = {
    { { { 0, 1 }, { 2, 16 } }, true, true, 8, 0 },            // 63 - 32 = 31
    { { { 0, 1 }, { 2, 16 }, { -2, 1 } }, true, true, 8, 1 }, // 32
    { { { 1, 1 } }, true, false, 8, -8188 },                  // 4 - 8192
    { { { -1, 1 } }, true, false, 10, -8193 },                // -3 >> 2, a floor
    { { { -1, 1 } }, true, false, 12, -8193 },
    { { { 2, 1 } }, false, false, 10, -1 },                   // -2 >> 6
    { { { 0, 1 } }, false, false, 10, 0 },                    // 63 >> 6
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "first " << c.isFirst << ", last " << c.isLast << ", bit depth "
                                      << c.bitDepth << ", expected " << c.expected);
    TestPlane src(w, h);
    src.fill([&](int x, int) {
      for (const auto& in : c.inputs)
      {
        if (x == in.first)
        {
          return in.second;
        }
      }
      return 0;
    });
    std::vector<Pel> out(w * h);
    if (c.isFirst)
    {
      TIF::interpolateHorizontal(COMPONENT_Y, src.origin(), src.stride(), out.data(), w, w, h, 1, c.isLast,
                                 CHROMA_420, c.bitDepth);
    }
    else
    {
      // The same taps vertically, on a transposed input.
      TestPlane transposed(w, h);
      transposed.fill([&](int x, int y) { return src.at(y, x); });
      TIF::interpolateVertical(COMPONENT_Y, transposed.origin(), transposed.stride(), out.data(), w, w, h, 1, false,
                               c.isLast, CHROMA_420, c.bitDepth);
    }
    EXPECT_EQ(out[0], c.expected);
  }
  // Last-only rounding at each bit depth: constant intermediate input v at a
  // fractional phase gives (v + 8192 + 2^(headroom - 1)) >> headroom, so the value at
  // which the output steps up to k is (k << headroom) - 8192 - 2^(headroom - 1).
  for (int bitDepth : { 8, 10, 12 })
  {
    const int headroom = constantsOf(bitDepth).headroom;
    for (int k : { 1, 100 })
    {
      const int step = (k << headroom) - 8192 - (1 << (headroom - 1));
      for (int delta : { 0, -1 })
      {
        SCOPED_TRACE(::testing::Message() << "bit depth " << bitDepth << ", input " << step + delta);
        TestPlane src(w, h);
        src.fill([&](int, int) { return step + delta; });
        std::vector<Pel> out(w * h);
        TIF::interpolateVertical(COMPONENT_Y, src.origin(), src.stride(), out.data(), w, w, h, 9, false, true,
                                 CHROMA_420, bitDepth);
        EXPECT_THAT(out, ::testing::Each(k + delta));
      }
    }
  }
}

// The filters of the block tests: the luma 8-tap and bilinear filters, and chroma in
// each subsampling (lumaFilter 1 on chroma must change nothing).
struct FilterCase
{
  ComponentID compID;
  ChromaFormat fmt;
  int lumaFilter;
};
const FilterCase kFilters[] = {
  { COMPONENT_Y, CHROMA_420, 0 },  { COMPONENT_Y, CHROMA_400, 1 },  { COMPONENT_Cb, CHROMA_420, 0 },
  { COMPONENT_Cr, CHROMA_422, 0 }, { COMPONENT_Cb, CHROMA_444, 1 },
};

// Every phase pair of every filter, uni and bi, on constant input.
TEST(InterpolationFilterBlockTest, ConstantInputStaysConstant)
{
  vextest::ClipParamScope clipScope;
  for (int bitDepth : { 8, 10, 12 })
  {
    setFullClipRange(bitDepth);
    const int headroom = constantsOf(bitDepth).headroom;
    for (const FilterCase& f : kFilters)
    {
      for (int value : { 0, 1, (1 << bitDepth) / 3, (1 << bitDepth) - 1 })
      {
        const int w = 8, h = 4;
        TestPlane src(w, h);
        src.fill([&](int, int) { return value; });
        std::vector<Pel> out;
        for (int fracY = 0; fracY <= maxFrac(f.compID, f.fmt, true); fracY++)
        {
          for (int fracX = 0; fracX <= maxFrac(f.compID, f.fmt, false); fracX++)
          {
            for (bool bi : { false, true })
            {
              predictBlock(f.compID, f.fmt, src, w, h, fracX, fracY, bi, bitDepth, f.lumaFilter, out);
              const Pel expected = Pel(bi ? (value << headroom) - 8192 : value);
              ASSERT_EQ(std::count(out.begin(), out.end(), expected), w * h)
                << "bit depth " << bitDepth << ", component " << f.compID << ", format " << f.fmt << ", lumaFilter "
                << f.lumaFilter << ", value " << value << ", frac (" << fracX << ", " << fracY << "), bi " << bi;
            }
          }
        }
      }
    }
  }
}

TEST(InterpolationFilterBlockTest, ClipsToComponentBounds)
{
  vextest::ClipParamScope clipScope;
  // Bounds inside the 8-bit range, the lower one above 0.
  g_ClipParam.setRange(COMPONENT_Cb, 16, 235);
  const int w = 8, h = 4;
  for (int value : { 0, 255 })
  {
    TestPlane src(w, h);
    src.fill([&](int, int) { return value; });
    const int expected = value == 0 ? 16 : 235;
    std::vector<Pel> out;
    for (const auto& frac : { std::pair<int, int>{ 5, 0 }, { 0, 21 }, { 5, 21 } })
    {
      SCOPED_TRACE(::testing::Message() << "value " << value << ", frac (" << frac.first << ", " << frac.second
                                        << ")");
      predictBlock(COMPONENT_Cb, CHROMA_420, src, w, h, frac.first, frac.second, false, 8, 0, out);
      EXPECT_THAT(out, ::testing::Each(expected));
    }
    // A phase-0 copy of ordinary samples does not clip.
    predictBlock(COMPONENT_Cb, CHROMA_420, src, w, h, 0, 0, false, 8, 0, out);
    EXPECT_THAT(out, ::testing::Each(value));
  }
}

// One pass into final samples equals the same pass into intermediate samples followed
// by the phase-0 conversion to samples, at every phase.
TEST(InterpolationFilterBlockTest, OnePassEqualsPassThroughIntermediate)
{
  vextest::ClipParamScope clipScope;
  vextest::KernelRng rng;
  for (int bitDepth : { 8, 10, 12 })
  {
    // Bounds a little inside the range, so both routes clip.
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      g_ClipParam.setRange(ComponentID(c), 3, (1 << bitDepth) - 5);
    }
    for (ComponentID compID : { COMPONENT_Y, COMPONENT_Cb })
    {
      const int w = 16, h = 6;
      TestPlane src(w, h);
      src.fill([&](int, int) { return rng.uniform(0, vextest::maxSampleValue(bitDepth)); });
      for (bool isVertical : { false, true })
      {
        for (int frac = 1; frac <= maxFrac(compID, CHROMA_420, isVertical); frac++)
        {
          SCOPED_TRACE(::testing::Message() << "bit depth " << bitDepth << ", component " << compID << ", frac "
                                            << frac << (isVertical ? " vertical" : " horizontal"));
          std::vector<Pel> direct(w * h), intermediate(w * h), viaIntermediate(w * h);
          auto pass = [&](Pel* dst, bool isLast) {
            if (isVertical)
            {
              TIF::interpolateVertical(compID, src.origin(), src.stride(), dst, w, w, h, frac, true, isLast,
                                       CHROMA_420, bitDepth);
            }
            else
            {
              TIF::interpolateHorizontal(compID, src.origin(), src.stride(), dst, w, w, h, frac, isLast, CHROMA_420,
                                         bitDepth);
            }
          };
          pass(direct.data(), true);
          pass(intermediate.data(), false);
          TIF::copyIntegerPosition(bitDepth, intermediate.data(), w, viaIntermediate.data(), w, w, h, false, true,
                                   compID);
          EXPECT_EQ(direct, viaIntermediate);
        }
      }
    }
  }
}

// Random blocks, phases, bounds and bit depths against the direct evaluation.
TEST(InterpolationFilterBlockTest, MatchesDirectEvaluation)
{
  vextest::ClipParamScope clipScope;
  vextest::KernelRng rng;
  const int sides[] = { 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 17, 24, 32, 64 };
  for (int iteration = 0; iteration < 3000; iteration++)
  {
    const FilterCase& f = kFilters[rng.uniform(0, 4)];
    const int bitDepth = rng.uniform(8, 12);
    const int maxVal = vextest::maxSampleValue(bitDepth);
    int w = sides[rng.uniform(0, 13)];
    int h = sides[rng.uniform(0, 13)];
    if (isChroma(f.compID))
    {
      w = std::max(2, w & ~1);  // chroma blocks are of even width
    }
    if (vextest::interpolationTapsOf(f.compID, f.lumaFilter) == NTAPS_BILINEAR)
    {
      h = std::max(4, h);  // bilinear blocks have at least 4 rows
    }
    const int fracX = rng.oneIn(5) ? 0 : rng.uniform(1, maxFrac(f.compID, f.fmt, false));
    const int fracY = rng.oneIn(5) ? 0 : rng.uniform(1, maxFrac(f.compID, f.fmt, true));
    const bool bi = rng.oneIn(2);
    const int a = rng.uniform(0, maxVal), b = rng.uniform(0, maxVal);
    if (rng.oneIn(2))
    {
      g_ClipParam.setRange(f.compID, std::min(a, b), std::max(a, b));
    }
    else
    {
      g_ClipParam.setRange(f.compID, 0, maxVal);
    }
    const vextest::SampleFill fill = vextest::allSampleFills()[rng.uniform(0, 3)];
    SCOPED_TRACE(::testing::Message() << "iteration " << iteration << ": component " << f.compID << ", format "
                                      << f.fmt << ", lumaFilter " << f.lumaFilter << ", bit depth " << bitDepth
                                      << ", " << w << "x" << h << ", frac (" << fracX << ", " << fracY << "), bi "
                                      << bi << ", " << vextest::sampleFillName(fill));
    TestPlane src(w, h);
    src.fill([&](int, int) {
      switch (fill)
      {
      case vextest::SampleFill::Random: return rng.uniform(0, maxVal);
      case vextest::SampleFill::Extremes: return rng.oneIn(2) ? maxVal : 0;
      case vextest::SampleFill::Minimum: return 0;
      default: return maxVal;
      }
    });
    std::vector<Pel> out;
    predictBlock(f.compID, f.fmt, src, w, h, fracX, fracY, bi, bitDepth, f.lumaFilter, out);
    ASSERT_EQ(out, ReferenceFilter(f.compID, f.fmt, bitDepth, f.lumaFilter).predict(src, w, h, fracX, fracY, bi));
  }
}
}  // namespace
