// Linear-model chroma: the luma down-sampling filters and which parts of the buffers
// they write, single-model fits on luma/chroma neighbours with a known linear relation,
// on flat neighbours and without neighbours, the subsampling of the longer side, the
// two-model classification with its rebalancing and empty classes, the Cr correction
// from the Cb residual, and the refusal of non-4:2:0 formats.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "IntraTestSupport.h"

namespace
{
using LMNeighbours = TComPrediction::LMNeighbours;
using LMModelSet = TComPrediction::LMModelSet;

class LinearModel : public vextest::IntraPredictionTest
{
protected:
  static constexpr Pel kUntouched = -7;

  Pel& lmLuma(int row, int column) { return m_pred.m_lmLumaBuffer[row * m_pred.m_lmLumaStride + column]; }

  // Neighbours of a w x h Cb block: luma row 1 and column 1 of the main LM buffer,
  // chroma in the gathered references, both from the given functions of the position
  // along each side; the block's own luma from blockLuma(x, y).
  LMNeighbours setNeighbours(int w, int h, bool left, bool above, const std::function<int(int)>& lumaAt,
                             const std::function<int(int)>& chromaOf)
  {
    for (int x = 0; x < w; x++)
    {
      lmLuma(1, 2 + x) = Pel(lumaAt(x));
    }
    for (int y = 0; y < h; y++)
    {
      lmLuma(2 + y, 1) = Pel(lumaAt(100 + y));
    }
    m_pred.setReference(COMPONENT_Cb, w, h, 0, [&](int k) { return chromaOf(lumaAt(k)); },
                        [&](int k) { return chromaOf(lumaAt(100 + k)); });
    LMNeighbours n;
    n.leftAvailable = left;
    n.aboveAvailable = above;
    n.bitDepth = kBitDepth;
    return n;
  }

  struct Fit
  {
    int alpha = 0;
    int beta = 0;
    int shift = 0;
    double slope() const { return double(alpha) / (1 << shift); }
  };
  Fit fitSingleModel(int w, int h, const LMNeighbours& n)
  {
    Fit f;
    m_pred.deriveLMParams(COMPONENT_Cb, w, h, false, n, f.alpha, f.beta, f.shift);
    return f;
  }

  std::vector<Pel> predictLM(int w, int h, uint32_t mode, const LMNeighbours& n)
  {
    std::vector<Pel> out(size_t(w) * h);
    m_pred.predictChromaFromLuma(COMPONENT_Cb, out.data(), w, w, h, mode, n);
    return out;
  }
};

TEST_F(LinearModel, DownSamplingFiltersOnALumaRamp)
{
  // luma(X, Y) = 500 + 4X + 2Y around a 4 x 2 chroma block at luma (8, 8).
  const int lumaStride = 32;
  std::vector<Pel> plane(size_t(lumaStride) * 20);
  auto luma = [](int x, int y) { return 500 + 4 * x + 2 * y; };
  for (int y = 0; y < 20; y++)
  {
    for (int x = 0; x < lumaStride; x++)
    {
      plane[size_t(y) * lumaStride + x] = Pel(luma(x - 8, y - 8));
    }
  }
  const Pel* origin = plane.data() + 8 * lumaStride + 8;
  for (Pel* buffer : { m_pred.m_lmLumaBuffer, m_pred.m_lmLumaAltBuffer[0], m_pred.m_lmLumaAltBuffer[1],
                       m_pred.m_lmLumaAltBuffer[2], m_pred.m_lmLumaAltBuffer[3] })
  {
    std::fill(buffer, buffer + 66 * 66, kUntouched);
  }

  m_pred.buildLumaReferenceForLM(origin, lumaStride, 4, 2, true, true);
  // Row pair (2y, 2y + 1) of chroma row y: a = luma(2x, 2y), b = a + 2.
  for (int row = 0; row < 4; row++)
  {
    const int y = row - 2;  // chroma row; -1 and -2 are the above neighbours
    for (int column = 0; column < 6; column++)
    {
      const int x = column - 2;
      if (row < 2 && column < 2)
      {
        EXPECT_EQ(kUntouched, lmLuma(row, column)) << "corner " << row << ", " << column;
        continue;
      }
      const int a = luma(2 * x, 2 * y);
      SCOPED_TRACE(::testing::Message() << "buffer row " << row << " column " << column);
      // The main filter, except the outer left column (3 a[-4] + a[-3] + 3 b[-4] + b[-3] + 4) >> 3.
      EXPECT_EQ(column == 0 ? a + 2 : a + 1, lmLuma(row, column));
      const int stride = m_pred.m_lmLumaStride;
      EXPECT_EQ(a + 5, m_pred.m_lmLumaAltBuffer[0][row * stride + column]);  // (a[2x+1] + b[2x+1] + 1) >> 1
      EXPECT_EQ(a + 4, m_pred.m_lmLumaAltBuffer[1][row * stride + column]);  // (b[2x] + b[2x+1] + 1) >> 1
      EXPECT_EQ(a + 3, m_pred.m_lmLumaAltBuffer[2][row * stride + column]);  // the four samples
      EXPECT_EQ(a + 2, m_pred.m_lmLumaAltBuffer[3][row * stride + column]);  // (a[2x] + a[2x+1] + 1) >> 1
    }
  }

  // Without the left neighbour its columns stay untouched and the first block column
  // takes the two-tap form (a[0] + b[0] + 1) >> 1; without the above one its rows.
  for (Pel* buffer : { m_pred.m_lmLumaBuffer })
  {
    std::fill(buffer, buffer + 66 * 66, kUntouched);
  }
  m_pred.buildLumaReferenceForLM(origin, lumaStride, 4, 2, false, false);
  EXPECT_EQ(kUntouched, lmLuma(1, 2));
  EXPECT_EQ(kUntouched, lmLuma(2, 1));
  EXPECT_EQ(luma(0, 0) + 1, lmLuma(2, 2));
  EXPECT_EQ(luma(2, 2) + 1, lmLuma(3, 3));
}

// Neighbour chroma = luma / 2 + 100 on both sides of an 8 x 8 block: the prediction
// follows the same line inside the block.
TEST_F(LinearModel, SingleModelRecoversALinearRelation)
{
  auto lumaAt = [](int k) { return 200 + 37 * (k % 13) + 3 * (k / 100); };
  auto chromaOf = [](int l) { return l / 2 + 100; };
  const LMNeighbours n = setNeighbours(8, 8, true, true, lumaAt, chromaOf);
  const Fit fit = fitSingleModel(8, 8, n);
  EXPECT_NEAR(0.5, fit.slope(), 1.0 / 64);
  EXPECT_NEAR(100, fit.beta, 2);

  for (int y = 0; y < 8; y++)
  {
    for (int x = 0; x < 8; x++)
    {
      lmLuma(2 + y, 2 + x) = Pel(150 + 9 * x + 70 * y);
    }
  }
  const std::vector<Pel> out = predictLM(8, 8, LM_CHROMA_IDX, n);
  for (int y = 0; y < 8; y++)
  {
    for (int x = 0; x < 8; x++)
    {
      EXPECT_NEAR(chromaOf(150 + 9 * x + 70 * y), out[size_t(y) * 8 + x], 2) << x << ", " << y;
    }
  }
}

// Both sides of an 8 x 4 block: the above row is read at every second sample, so the
// odd samples (set against the relation) do not disturb the fit of 4 + 4 pairs.
TEST_F(LinearModel, LongerSideIsSubsampled)
{
  auto lumaAt = [](int k) { return k < 100 && (k & 1) ? 1000 : 300 + 50 * (k % 8); };
  auto chromaOf = [](int l) { return l == 1000 ? 0 : 2 * l - 400; };
  const Fit fit = fitSingleModel(8, 4, setNeighbours(8, 4, true, true, lumaAt, chromaOf));
  EXPECT_NEAR(2.0, fit.slope(), 1.0 / 32);
  EXPECT_NEAR(-400, fit.beta, 4);
}

TEST_F(LinearModel, FlatOrMissingNeighboursGiveAConstant)
{
  const LMNeighbours flat = setNeighbours(4, 4, true, true, [](int) { return 444; }, [](int) { return 321; });
  const Fit fit = fitSingleModel(4, 4, flat);
  EXPECT_EQ(0, fit.alpha);
  EXPECT_EQ(321, fit.beta);

  // The first block of a picture: every sample is mid-grey.
  LMNeighbours none = flat;
  none.leftAvailable = none.aboveAvailable = false;
  for (Pel p : predictLM(4, 4, LM_CHROMA_IDX, none))
  {
    EXPECT_EQ(512, p);
  }
  // One side alone still fits.
  LMNeighbours onlyLeft = flat;
  onlyLeft.aboveAvailable = false;
  EXPECT_EQ(321, fitSingleModel(4, 4, onlyLeft).beta);
}

// Dark neighbours follow chroma = luma + 50, bright ones chroma = 900 - luma / 2: the
// two models predict each class on its own line.
TEST_F(LinearModel, TwoModelsSplitAtTheMeanLuma)
{
  const int w = 8;
  const int h = 8;
  auto lumaOf = [](int i) { return i % 2 ? 150 + 11 * (i % 7) : 700 + 13 * (i % 5); };
  auto chromaOf = [](int l) { return l < 400 ? l + 50 : 900 - l / 2; };
  // The two neighbour rows and columns: luma in the LM buffer, chroma in the picture.
  const int recStride = 16;
  std::vector<Pel> rec(size_t(recStride) * 16, 0);
  Pel* block = rec.data() + 4 * recStride + 4;
  int i = 0;
  for (int row = 0; row < 2; row++)
  {
    for (int x = 0; x < w; x++, i++)
    {
      lmLuma(row, 2 + x) = Pel(lumaOf(i));
      block[x - (2 - row) * recStride] = Pel(chromaOf(lumaOf(i)));
    }
  }
  for (int column = 0; column < 2; column++)
  {
    for (int y = 0; y < h; y++, i++)
    {
      lmLuma(2 + y, column) = Pel(lumaOf(i));
      block[y * recStride - (2 - column)] = Pel(chromaOf(lumaOf(i)));
    }
  }
  for (int y = 0; y < h; y++)
  {
    for (int x = 0; x < w; x++)
    {
      lmLuma(2 + y, 2 + x) = Pel((x + y) % 2 ? 160 + 5 * x : 720 + 4 * y);
    }
  }
  LMNeighbours n;
  n.leftAvailable = n.aboveAvailable = true;
  n.chromaRec = block;
  n.chromaRecStride = recStride;
  n.bitDepth = kBitDepth;

  int numClasses = 0;
  LMModelSet models;
  EXPECT_EQ(2, m_pred.deriveTwoModelLMParams(COMPONENT_Cb, w, h, numClasses, models, n));
  EXPECT_EQ(2, numClasses);
  EXPECT_GT(models.classes[1].low, 300);
  EXPECT_LT(models.classes[0].high, 700);
  EXPECT_EQ(models.classes[0].high + 1, models.classes[1].low);

  const std::vector<Pel> out = predictLM(w, h, LM_CHROMA_IDX + 1, n);
  for (int y = 0; y < h; y++)
  {
    for (int x = 0; x < w; x++)
    {
      EXPECT_NEAR(chromaOf(lmLuma(2 + y, 2 + x)), out[size_t(y) * w + x], 3) << x << ", " << y;
    }
  }
}

TEST_F(LinearModel, ClassificationRebalancesAndFallsBack)
{
  LMModelSet models;
  // All luma equal: class 0 is empty (and predicts the mean chroma), class 1 takes all.
  {
    const int luma[6] = { 400, 400, 400, 400, 400, 400 };
    const int chroma[6] = { 100, 200, 300, 100, 200, 300 };
    EXPECT_EQ(0, m_pred.classifyLMSamples(6, luma, chroma, 2, kBitDepth, models));
    EXPECT_EQ(399, models.classes[0].high);
    EXPECT_EQ(0, models.classes[0].alpha);
    EXPECT_EQ(200, models.classes[0].beta);
    EXPECT_EQ(0, models.classes[1].alpha);
    EXPECT_EQ(200, models.classes[1].beta);
  }
  // A single dark pair takes over the nearest bright pair after it, so class 0 fits the
  // line through (100, 200) and (500, 600).
  {
    const int luma[8] = { 500, 500, 100, 500, 500, 500, 500, 500 };
    const int chroma[8] = { 0, 0, 200, 600, 0, 0, 0, 0 };
    EXPECT_EQ(0, m_pred.classifyLMSamples(8, luma, chroma, 2, kBitDepth, models));
    const TComPrediction::LMClassModel& m = models.classes[0];
    EXPECT_NEAR(400, ((m.alpha * 300) >> m.shift) + m.beta, 2);
    EXPECT_EQ(0, models.classes[1].alpha);
    EXPECT_EQ(0, models.classes[1].beta);
  }
  // Fewer than 4 pairs: every class predicts mid-grey.
  {
    const int luma[3] = { 100, 500, 900 };
    const int chroma[3] = { 1, 2, 3 };
    EXPECT_EQ(-1, m_pred.classifyLMSamples(3, luma, chroma, 2, kBitDepth, models));
    for (const TComPrediction::LMClassModel& m : models.classes)
    {
      EXPECT_EQ(0, m.alpha);
      EXPECT_EQ(512, m.beta);
    }
  }
  int alpha = 0;
  int beta = 0;
  int shift = 0;
  EXPECT_EQ(-1, m_pred.fitLMClass(0, 0, 0, 0, 0, kBitDepth, alpha, beta, shift));
  EXPECT_EQ(512, beta);
}

// The Cr prediction moves against the Cb residual only when the Cr neighbours fall as
// the Cb ones rise.
TEST_F(LinearModel, CrFromCbResidualOnlyForANegativeSlope)
{
  const int w = 4;
  const int h = 4;
  auto cbAt = [](int k) { return 300 + 40 * (k % 5); };
  struct Case
  {
    const char* name;
    int sign;  // Cr = 600 + sign * (Cb - 300)
    bool neighbours;
    bool changes;
  };
  const Case cases[] = {
    { "negative slope", -1, true, true },
    { "positive slope", 1, true, false },
    { "no neighbours", -1, false, false },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    m_pred.setReference(COMPONENT_Cb, w, h, 300, cbAt, cbAt);
    auto crAt = [&](int k) { return 600 + c.sign * (cbAt(k) - 300); };
    m_pred.setReference(COMPONENT_Cr, w, h, 600, crAt, crAt);
    LMNeighbours n;
    n.leftAvailable = n.aboveAvailable = c.neighbours;
    n.bitDepth = kBitDepth;
    std::vector<Pel> pred(size_t(w) * h, 500);
    std::vector<Pel> cbResi(size_t(w) * h, 100);
    m_pred.predictCrFromCbResidual(pred.data(), w, w, h, cbResi.data(), w, n);
    for (Pel p : pred)
    {
      if (c.changes)
      {
        // A slope between -1 and -1/2 (pulled towards -1/2).
        EXPECT_LE(p, 450);
        EXPECT_GE(p, 400);
      }
      else
      {
        EXPECT_EQ(500, p);
      }
    }
  }
}

TEST(LinearModelFormat, OnlyFourTwoZeroIsAccepted)
{
  TComPrediction::checkLMChromaSupport(CHROMA_420, true);
  TComPrediction::checkLMChromaSupport(CHROMA_444, false);
  for (ChromaFormat fmt : { CHROMA_400, CHROMA_422, CHROMA_444 })
  {
    EXPECT_EXIT(TComPrediction::checkLMChromaSupport(fmt, true), ::testing::ExitedWithCode(1),
                "LMChroma .*needs 4:2:0");
  }
}
}  // namespace
