// Affine motion search: the equation solver, the Sobel gradients, the recovery of a
// known warp by the gradient estimation, the end of the estimation on flat content, and
// the whole search's decision and outputs on warped content.

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "AffineSearchScene.h"

namespace
{
using vextest::AffineSceneOptions;
using vextest::AffineSearchScene;

// The type matches the matrix argument of xSolveLinearSystem, so one size serves both the four-
// and the six-parameter systems; a smaller system leaves the remaining cells unused.
typedef double SolverMatrix[TEncSearch::AFFINE_MATRIX_SIDE][TEncSearch::AFFINE_MATRIX_SIDE];

// Rows 1..n of the solver layout from an n x (n + 1) augmented matrix.
void load(SolverMatrix& m, const std::vector<std::vector<double>>& rows)
{
  // Clearing everything first gives row 0 and the columns beyond the right-hand side a defined
  // value, since the copy below fills only n rows of n + 1 entries.
  std::memset(m, 0, sizeof(m));
  for (size_t i = 0; i < rows.size(); i++)
  {
    // The right-hand side travels with its row and lands in column n, so for four unknowns row i
    // of the table ends as m[i + 1][0..4].
    std::copy(rows[i].begin(), rows[i].end(), m[i + 1]);
  }
}

TEST(AffineSolver, SolvesTheTableOfSystems)
{
  struct Case
  {
    const char* name;
    std::vector<std::vector<double>> rows;
    std::vector<double> expected;
  };
  // The last entry of each row is the right-hand side; in the six-parameter case it equals the row
  // sum, so the answer is all ones. In the small-pivot case, eliminating with 1e-17 would use a
  // factor of 1e17: the second row becomes about -1e17 on both sides, which gives a second unknown
  // of 1 but a first of (1 - 1) / 1e-17 = 0 instead of 1.
  const Case cases[] = {
    { "diagonal", { { 2, 0, 0, 0, 4 }, { 0, 4, 0, 0, -8 }, { 0, 0, 1, 0, 3 }, { 0, 0, 0, 8, 4 } }, { 2, -2, 3, 0.5 } },
    // A zero leading entry needs a row exchange.
    { "zero first pivot", { { 0, 1, 0, 0, 2 }, { 1, 0, 0, 0, 5 }, { 0, 0, 0, 1, 7 }, { 0, 0, 1, 0, -1 } },
      { 5, 2, -1, 7 } },
    // Elimination with the small first entry alone would lose the answer to rounding.
    { "small pivot", { { 1e-17, 1, 0, 0, 1 }, { 1, 1, 0, 0, 2 }, { 0, 0, 1, 0, 0 }, { 0, 0, 0, 1, 0 } },
      { 1, 1, 0, 0 } },
    { "six parameters",
      { { 4, 1, 0, 0, 0, 0, 5 }, { 1, 3, 1, 0, 0, 0, 5 }, { 0, 1, 5, 1, 0, 0, 7 }, { 0, 0, 1, 2, 1, 0, 4 },
        { 0, 0, 0, 1, 6, 1, 8 }, { 0, 0, 0, 0, 1, 2, 3 } },
      { 1, 1, 1, 1, 1, 1 } },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    SolverMatrix m;
    load(m, c.rows);
    // The number of unknowns comes from the expected answer, so a new case needs exactly that many
    // rows, each one entry longer, and at most six because p holds six.
    const int n = int(c.expected.size());
    double p[6] = {};
    ASSERT_TRUE(TEncSearch::xSolveLinearSystem(m, n, p));
    for (int i = 0; i < n; i++)
    {
      EXPECT_NEAR(p[i], c.expected[i], 1e-9) << i;
    }
  }
}

TEST(AffineSolver, EqualPivotsKeepTheUpperRow)
{
  SolverMatrix m;
  // The first two rows read 2a + b = 3 and -2a + b = -1, so a = b = 1 whichever row is the pivot.
  // The answer cannot reveal an exchange; only the matrix left after the solve can.
  load(m, { { 2, 1, 0, 0, 3 }, { -2, 1, 0, 0, -1 }, { 0, 0, 1, 0, 1 }, { 0, 0, 0, 1, 1 } });
  double p[4] = {};
  ASSERT_TRUE(TEncSearch::xSolveLinearSystem(m, 4, p));
  EXPECT_EQ(m[1][0], 2.0);  // not exchanged with the equally large -2
  EXPECT_NEAR(p[0], 1.0, 1e-12);
  EXPECT_NEAR(p[1], 1.0, 1e-12);
}

TEST(AffineSolver, SingularSystemsGiveZeroParameters)
{
  // The three systems fail at different stages: no pivot at all, a second row that vanishes
  // because it is twice the first, and a last equation 0 = 1 that is reached only after three good
  // pivots.
  const std::vector<std::vector<std::vector<double>>> singular = {
    { { 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0 } },  // a flat block
    { { 1, 2, 0, 0, 1 }, { 2, 4, 0, 0, 2 }, { 0, 0, 1, 0, 1 }, { 0, 0, 0, 1, 1 } },  // dependent rows
    { { 1, 0, 0, 0, 1 }, { 0, 1, 0, 0, 1 }, { 0, 0, 1, 0, 1 }, { 0, 0, 0, 0, 1 } },  // last pivot zero
  };
  for (size_t i = 0; i < singular.size(); i++)
  {
    SolverMatrix m;
    load(m, singular[i]);
    // Starting from 9 proves that the solver itself writes the zeros on failure, including when it
    // had already worked through earlier columns.
    double p[4] = { 9, 9, 9, 9 };
    EXPECT_FALSE(TEncSearch::xSolveLinearSystem(m, 4, p)) << i;
    for (double v : p)
    {
      EXPECT_EQ(v, 0.0) << i;
    }
  }
}

TEST(AffineSolver, ChangesRoundToQuarterSamplesAndHugeOnesAreClamped)
{
  // The change is rounded in quarter samples, halves away from zero, then scaled by 4: 0.374 is
  // 1.496 quarters, so 1 and 4 sixteenths, while 0.375 is 1.5 quarters, so 2 and 8. The limit 4 <<
  // 20 sixteenths is 262144 samples; 1e300 does not fit an int, so it has to be clamped before the
  // conversion.
  const struct
  {
    double samples;
    int sixteenths;
  } cases[] = { { 0.0, 0 },     { 0.124, 0 },   { 0.125, 4 },    { -0.125, -4 },          { 0.374, 4 },
                { 0.375, 8 },   { -1.0, -16 },  { 2.6, 40 },     { 1e300, 4 << 20 },      { -1e300, -(4 << 20) } };
  for (const auto& c : cases)
  {
    EXPECT_EQ(TEncSearch::affineDeltaToSixteenths(c.samples), c.sixteenths) << c.samples;
  }
}

TEST(AffineGradients, RampAndProductGiveTheirSobelSums)
{
  const int w = 16;
  const int h = 8;
  std::vector<Pel> ramp(w * h);
  std::vector<Pel> product(w * h);
  for (int y = 0; y < h; y++)
  {
    for (int x = 0; x < w; x++)
    {
      // Sobel weights 1, 2, 1 sum to 4 and the difference spans two samples, so a slope of 3 gives
      // 4 x 2 x 3 = 24 and a slope of -2 gives -16.
      ramp[y * w + x] = Pel(3 * x - 2 * y + 100);
      product[y * w + x] = Pel(x * y);
    }
  }
  // The fill of -1 differs from both expected gradients, so a border sample that was never written
  // fails the check.
  std::vector<int32_t> gx(w * h, -1);
  std::vector<int32_t> gy(w * h, -1);
  TEncSearch::xHorizontalGradients(ramp.data(), w, gx.data(), w, w, h);
  TEncSearch::xVerticalGradients(ramp.data(), w, gy.data(), w, w, h);
  for (int i = 0; i < w * h; i++)
  {
    ASSERT_EQ(gx[i], 24) << i;  // 8 x the slope, borders included
    ASSERT_EQ(gy[i], -16) << i;
  }
  // The product's slope changes from row to row, which the ramp's does not, so this part shows
  // which neighbour a border copies. At x = 15, y = 7 the inner neighbour is (14, 6), giving 48
  // and 112.
  TEncSearch::xHorizontalGradients(product.data(), w, gx.data(), w, w, h);
  TEncSearch::xVerticalGradients(product.data(), w, gy.data(), w, w, h);
  for (int y = 0; y < h; y++)
  {
    for (int x = 0; x < w; x++)
    {
      // Inner samples: 8y and 8x; borders repeat their inner neighbour.
      const int iy = Clip3(1, h - 2, y);
      const int ix = Clip3(1, w - 2, x);
      EXPECT_EQ(gx[y * w + x], 8 * iy) << x << "," << y;
      EXPECT_EQ(gy[y * w + x], 8 * ix) << x << "," << y;
    }
  }
}

TEST(AffineEquations, TranslatedRampGivesItsShift)
{
  // A ramp error-free but for a shift of 0.5 samples right: e = 3 x 0.5 everywhere.
  const int w = 16;
  const int h = 16;
  std::vector<Pel> pred(w * h);
  std::vector<Pel> error(w * h, 0);
  for (int y = 0; y < h; y++)
  {
    for (int x = 0; x < w; x++)
    {
      // The horizontal gradient is 32 at every sample, while the vertical one varies with the row,
      // so the two cannot be confused in the sums checked below.
      pred[y * w + x] = Pel(4 * x + y * y);
      error[y * w + x] = Pel(2);  // 4 x 0.5
    }
  }
  std::vector<int32_t> gx(w * h);
  std::vector<int32_t> gy(w * h);
  TEncSearch::xHorizontalGradients(pred.data(), w, gx.data(), w, w, h);
  TEncSearch::xVerticalGradients(pred.data(), w, gy.data(), w, w, h);
  int64_t eq[TEncSearch::AFFINE_MATRIX_SIDE][TEncSearch::AFFINE_MATRIX_SIDE];
  for (auto& row : eq)
  {
    // The filler must not survive in the rows that are used: the exact sums below hold only if the
    // function starts them from zero, although the kernels beneath it add to what is there.
    std::fill(row, row + TEncSearch::AFFINE_MATRIX_SIDE, 12345);
  }
  TEncSearch::xAffineEquations(error.data(), gx.data(), gy.data(), w, eq, w, h, 0);
  // Column 0 of row 1 is the sum of gx^2 = (8 x 4)^2 per sample.
  EXPECT_EQ(eq[1][0], int64_t(w * h) * 32 * 32);
  // Column 4 is the right-hand side: gradient times error, with the error scaled by 8 to match the
  // Sobel sums, hence 2 x 8 = 16. The ratio of the two entries, 131072 / 262144, is the shift of
  // 0.5.
  EXPECT_EQ(eq[1][4], int64_t(w * h) * 32 * 16);
  EXPECT_EQ(eq[5][0], 12345);  // rows beyond n + 1 are not touched
}

struct Shape
{
  uint32_t width;
  uint32_t height;
};
// The shapes cover both choices of the second coded point in the four-parameter model: 32x32 and
// 32x16 use the top-right corner, 16x32 uses the bottom-left one.
const Shape SHAPES[] = { { 32, 32 }, { 32, 16 }, { 16, 32 } };

// The coded points of a result lie within a quarter sample of the model's.
::testing::AssertionResult nearModel(const MotionVector* got, const MotionVector* model, bool sixParameter, int w,
                                     int h)
{
  // Integer division matters here: 32 / 16 gives 2 and selects the bottom-left corner, while 16 /
  // 32 gives 0 and 32 / 32 gives 1.
  const bool bottomLeft = h / w >= 2;
  for (int k = 0; k < 3; k++)
  {
    // CP0 is compared in every case. With four parameters exactly one of CP1 and CP2 joins it, and
    // the other is skipped because it is derived from the coded pair and may stray further.
    const bool coded = k == 0 || sixParameter || (k == 2) == bottomLeft;
    if (coded && (std::abs(got[k].getHor() - model[k].getHor()) > 4 || std::abs(got[k].getVer() - model[k].getVer()) > 4))
    {
      return ::testing::AssertionFailure() << "CP" << k << " (" << got[k].getHor() << ", " << got[k].getVer()
                                           << ") vs (" << model[k].getHor() << ", " << model[k].getVer() << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// The model's control points for a W x H CU: a rotation-zoom (four parameters) or a
// shear (six), about a translation of (1.5, -1) samples.
void modelFor(const Shape& shape, bool sixParameter, MotionVector cp[3])
{
  // Vectors are in sixteenths of a sample, so (24, -16) is the (1.5, -1) translation and the
  // offsets added below are fractions of a sample, up to one whole sample.
  cp[0] = MotionVector(24, -16);
  cp[1] = cp[0] + MotionVector(12, 8);
  cp[2] = sixParameter ? cp[0] + MotionVector(-8, 16) : MotionVector();
  if (!sixParameter)
  {
    if (shape.height / shape.width >= 2)
    {
      // In a tall CU the model is defined by CP0 and CP2, so CP2 has to be set before the
      // completion fills in the remaining point.
      cp[2] = cp[0] + MotionVector(-8, 12);
    }
    TComDataCU::completeFourParameterModel(cp, int(shape.width), int(shape.height));
  }
}

TEST(AffineGradientSearch, RecoversAKnownWarp)
{
  for (const Shape& shape : SHAPES)
  {
    for (int type : { 0, 1 })
    {
      SCOPED_TRACE(::testing::Message() << shape.width << "x" << shape.height << " type " << type);
      AffineSearchScene scene;
      const int ref = scene.addReference(REF_PIC_LIST_0, 0);
      TComDataCU* cu = scene.cu(shape.width, shape.height);
      MotionVector model[3];
      modelFor(shape, type == 1, model);
      scene.warpOriginal(cu, REF_PIC_LIST_0, ref, model, type == 1);
      scene.startCu(cu);
      const MotionVector zero[3];
      // The start is a pure translation of (1, -1) samples, half a sample away from the model at
      // CP0. With all three points equal, the rotation, zoom or shear has to come from the
      // gradient steps.
      MotionVector triple[3] = { MotionVector(16, -16), MotionVector(16, -16), MotionVector(16, -16) };
      uint32_t bits = 0;
      uint32_t cost = 0;
      scene.s.search.xAffineGradientSearch(cu, &scene.s.org, 0, REF_PIC_LIST_0, zero, ref, triple, bits, cost, type,
                                           false);
      EXPECT_TRUE(nearModel(triple, model, type == 1, int(shape.width), int(shape.height)));
      // Coded points stay on the quarter-sample grid.
      for (int k : { 0, type == 1 || shape.height / shape.width < 2 ? 1 : 2 })
      {
        EXPECT_EQ(triple[k].getHor() & 3, 0) << k;
        EXPECT_EQ(triple[k].getVer() & 3, 0) << k;
      }
      EXPECT_GT(bits, 0u);
    }
  }
}

TEST(AffineGradientSearch, FlatBlockEndsAtOnce)
{
  AffineSearchScene scene;
  const int ref = scene.s.scene.addReference(REF_PIC_LIST_0, 0, [](ComponentID, int, int) { return 90; });
  TComDataCU* cu = scene.cu(32, 32);
  scene.s.setOriginal([](ComponentID, int, int) { return 90; });
  scene.startCu(cu);
  const MotionVector zero[3];
  MotionVector triple[3] = { MotionVector(8, 4), MotionVector(8, 4), MotionVector(8, 4) };
  uint32_t bits = 0;
  uint32_t cost = 0;
  // The counter runs on over the life of the search object, so only the difference across the call
  // is meaningful.
  const uint64_t before = scene.s.search.getAffineSearchCounters().gradientIterations;
  scene.s.search.xAffineGradientSearch(cu, &scene.s.org, 0, REF_PIC_LIST_0, zero, ref, triple, bits, cost, 0, false);
  // With every gradient zero the equations are all zero and the solver returns zero parameters, so
  // the first iteration changes nothing and the loop has to stop there with the starting vectors
  // intact.
  EXPECT_EQ(scene.s.search.getAffineSearchCounters().gradientIterations - before, 1u);
  EXPECT_EQ(triple[0], MotionVector(8, 4));
  EXPECT_EQ(triple[1], MotionVector(8, 4));
}

}  // namespace

namespace
{
using vextest::AffineSceneOptions;
using vextest::AffineSearchScene;

// Bundles a scene with the four-parameter results that outlive one run. A six-parameter run uses
// what the preceding four-parameter run stored, so tests call run with type 0 before type 1 on the
// same object.
struct AffineSearchRun
{
  explicit AffineSearchRun(const AffineSceneOptions& o = AffineSceneOptions()) : scene(o) {}
  TEncSearch::AffineSearchResult run(TComDataCU* cu, int type, uint32_t incoming = UINT32_MAX)
  {
    scene.startCu(cu);
    TEncSearch::AffineSearchResult result;
    // The search must beat this cost to report a result. The default, the largest value, lets
    // practically any affine candidate win; a low one makes the search lose.
    result.cost = incoming;
    TEncSearch::AffineSearchOptions options;
    options.affineType = type;
    scene.s.search.xAffineMotionSearch(cu, &scene.s.org, 0, result, fourParameter, options);
    return result;
  }
  AffineSearchScene scene;
  TEncSearch::AffineFourParameterResults fourParameter;
};

TEST(AffineGradientSearch, NearlySingularSystemsStayWithinTheBounds)
{
  // One bright sample on a flat block gives gradients around it only: the equations are
  // close to singular.
  for (int type : { 0, 1 })
  {
    SCOPED_TRACE(::testing::Message() << "type " << type);
    AffineSearchScene scene;
    const int ref = scene.s.scene.addReference(REF_PIC_LIST_0, 0,
                                               [](ComponentID, int x, int y) { return x == 70 && y == 70 ? 250 : 90; });
    TComDataCU* cu = scene.cu(32, 32);
    scene.s.setOriginal([](ComponentID, int x, int y) { return x == 9 && y == 5 ? 250 : 90; });
    scene.startCu(cu);
    const MotionVector zero[3];
    MotionVector triple[3] = { MotionVector(), MotionVector(), MotionVector() };
    uint32_t bits = 0;
    uint32_t cost = 0;
    scene.s.search.xAffineGradientSearch(cu, &scene.s.org, 0, REF_PIC_LIST_0, zero, ref, triple, bits, cost, type,
                                         false);
    const TComDataCU::MvClipBounds b = TComDataCU::getMvClipBounds(128, 128, 64, 64, 64);
    // A vector lies within the bounds exactly when clipping leaves it unchanged. All three points
    // are checked, since the derived one could leave the range even when the coded ones do not.
    for (const MotionVector& mv : triple)
    {
      EXPECT_EQ(b.clipHor(mv.getHor()), mv.getHor());
      EXPECT_EQ(b.clipVer(mv.getVer()), mv.getVer());
    }
  }
}

TEST(AffineMotionSearch, WarpedContentGivesAnAffineListZeroResult)
{
  for (int type : { 0, 1 })
  {
    SCOPED_TRACE(::testing::Message() << "type " << type);
    AffineSearchRun r;
    const int ref = r.scene.addReference(REF_PIC_LIST_0, 0);
    TComDataCU* cu = r.scene.cu(32, 32);
    MotionVector model[3];
    modelFor(Shape{ 32, 32 }, type == 1, model);
    r.scene.warpOriginal(cu, REF_PIC_LIST_0, ref, model, type == 1);
    if (type == 1)
    {
      // This run's own result is dropped; it is made to fill the stored four-parameter results
      // that the six-parameter search starts from.
      r.run(cu, 0);
    }
    const TEncSearch::AffineSearchResult res = r.run(cu, type);
    ASSERT_TRUE(res.found);
    // Mode 0 stands for list 0 alone, which matches direction 1 and the unused list's reference of
    // -1.
    EXPECT_EQ(res.lastMode, 0);
    EXPECT_EQ(res.interDir, 1);
    EXPECT_EQ(res.affineType, type);
    EXPECT_EQ(res.refIdx[0], ref);
    EXPECT_EQ(res.refIdx[1], -1);
    EXPECT_TRUE(nearModel(res.mv[0], model, type == 1, 32, 32));

    // The CU: affine, the sub-block motion of the result, the MVDs at the corners.
    EXPECT_TRUE(cu->isAffine(0));
    EXPECT_EQ(cu->getAffineParamFlag(0), type);
    EXPECT_EQ(cu->getInterDir(0), 1);
    EXPECT_EQ(cu->getMVPIdx(REF_PIC_LIST_0, 0), res.mvpIdx[0]);
    EXPECT_EQ(cu->getMVPNum(REF_PIC_LIST_0, 0), res.mvpNum[0]);
    const CuMotionField* field = cu->getCUMvField(REF_PIC_LIST_0);
    const CuPartitionLayout layout = cu->getPartitionLayout();
    EXPECT_EQ(field->getMv(0), res.mv[0][0]);
    // A 32x32 CU has eight 4x4 units a side, so raster unit 7 is the top-right corner and unit 7
    // of the first column, seven rows down, the bottom-left. partOfRaster turns the raster
    // position into the field's index.
    EXPECT_EQ(field->getMv(layout.partOfRaster(7)), res.mv[0][1]);
    EXPECT_EQ(field->getMvd(0), res.mvd[0][0]);
    EXPECT_EQ(field->getMvd(layout.partOfRaster(7)), res.mvd[0][1]);
    EXPECT_EQ(field->getMvd(layout.partOfRaster(7 * layout.unitsPerCtuRow)), res.mvd[0][2]);
    // A unit inside the CU, column 5 of row 3, shows that the reference index is filled over the
    // whole block and not just at the corners.
    EXPECT_EQ(field->getRefIdx(layout.partOfRaster(3 * layout.unitsPerCtuRow + 5)), ref);
    for (int k = 0; k < 3; k++)
    {
      EXPECT_EQ(res.mvd[0][k].getHor() & 3, 0);
    }
  }
}

TEST(AffineMotionSearch, NothingIsWrittenWhenTheIncomingCostIsLower)
{
  AffineSearchRun r;
  const int ref = r.scene.addReference(REF_PIC_LIST_0, 0);
  TComDataCU* cu = r.scene.cu(32, 16);
  MotionVector model[3];
  modelFor(Shape{ 32, 16 }, false, model);
  r.scene.warpOriginal(cu, REF_PIC_LIST_0, ref, model, false);
  // An incoming cost of 1 cannot be beaten here, so both the result and the CU must stay as they
  // were before the search.
  const TEncSearch::AffineSearchResult res = r.run(cu, 0, 1);
  EXPECT_FALSE(res.found);
  EXPECT_EQ(res.cost, 1u);
  EXPECT_EQ(cu->getCUMvField(REF_PIC_LIST_0)->getRefIdx(0), -1);
  EXPECT_EQ(cu->getMVPIdx(REF_PIC_LIST_0, 0), -1);
}

TEST(AffineMotionSearch, SixParameterSearchTriesOnlyTheFourParameterReference)
{
  AffineSearchRun r;
  r.scene.addReference(REF_PIC_LIST_0, 0, 40, 40);  // unrelated content
  const int ref = r.scene.addReference(REF_PIC_LIST_0, 4);
  TComDataCU* cu = r.scene.cu(32, 32);
  MotionVector model[3];
  modelFor(Shape{ 32, 32 }, true, model);
  r.scene.warpOriginal(cu, REF_PIC_LIST_0, ref, model, true);
  const TEncSearch::AffineSearchResult four = r.run(cu, 0);
  ASSERT_TRUE(four.found);
  EXPECT_EQ(four.refIdx[0], ref);
  // The snapshot is taken after the four-parameter run, which had two references to try, so the
  // difference counts the six-parameter run alone; trying both references would give 2.
  const uint64_t before = r.scene.s.search.getAffineSearchCounters().gradientSearches;
  const TEncSearch::AffineSearchResult six = r.run(cu, 1);
  EXPECT_EQ(r.scene.s.search.getAffineSearchCounters().gradientSearches - before, 1u);
  ASSERT_TRUE(six.found);
  EXPECT_EQ(six.refIdx[0], ref);
  // The content is a shear, which a four-parameter model can only approximate. The second run also
  // starts from the largest incoming cost, so this comparison does not follow from its having
  // found a result.
  EXPECT_LE(six.cost, four.cost);
}

TEST(AffineMotionSearch, IdenticalLowDelayListsRunTheBiSearchFromListOne)
{
  AffineSceneOptions o;
  o.sliceType = B_SLICE;
  AffineSearchRun r(o);
  const int ref0 = r.scene.addReference(REF_PIC_LIST_0, 0);
  r.scene.addReference(REF_PIC_LIST_1, 0);  // the same picture: no valid list-1 result
  r.scene.s.slice()->setCheckLDC(true);
  TComDataCU* cu = r.scene.cu(32, 32);
  MotionVector model[3];
  modelFor(Shape{ 32, 32 }, false, model);
  r.scene.warpOriginal(cu, REF_PIC_LIST_0, ref0, model, false);
  // The rest of the test relies on the slice recognising list 1's picture as list 0's; without
  // that mapping the duplicate-list path would not be exercised.
  ASSERT_EQ(r.scene.s.slice()->getRefIdxOfL0FromRefIdxOfL1(0), 0);
  for (bool fen : { false, true })
  {
    SCOPED_TRACE(fen ? "FEN" : "full");
    r.scene.s.cfg.setUseFastEnc(fen);
    const TEncSearch::AffineSearchResult res = r.run(cu, 0);
    ASSERT_TRUE(res.found);
    EXPECT_NE(res.lastMode, 1);  // list 1 alone is never the answer
    EXPECT_EQ(res.refIdx[0], ref0);
    // A bi result is allowed but not required, so its fields are checked only when it occurs;
    // direction 3 means both lists are used.
    if (res.lastMode == 2)
    {
      EXPECT_EQ(res.refIdx[1], 0);
      EXPECT_EQ(cu->getInterDir(0), 3);
    }
  }
}

TEST(AffineMotionSearch, MvdL1ZeroBiResultsCodeListOneAsThePredictorAtItsIndex)
{
  // With MVD-L1-zero list 1 of a bi result is coded by its reference and MVP index
  // alone, so its control points must be exactly that predictor, whatever predictor the
  // list-1 search itself ended on. The neighbour CTUs' motion gives the predictors; the
  // original is the average of an affine warp of the list-0 reference and the list-1
  // reference moved by the above neighbour's motion, so that bi-prediction pays.
  int biResults = 0;
  // No single seed is certain to end in bi-prediction, so many are tried and the ones that do are
  // counted.
  for (int seed = 0; seed < 24; seed++)
  {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    AffineSceneOptions o;
    o.sliceType = B_SLICE;
    AffineSearchRun r(o);
    const int ref0 = r.scene.addReference(REF_PIC_LIST_0, 0);
    const int ref1 = r.scene.addReference(REF_PIC_LIST_1, 4, 7, 3);
    r.scene.s.slice()->setPOC(8);
    r.scene.s.slice()->setCheckLDC(true);
    r.scene.s.slice()->setMvdL1ZeroFlag(true);
    uint32_t state = uint32_t(seed) * 2654435761u + 1;
    auto next = [&state](int range) {
      state = state * 1103515245u + 12345u;
      // Takes the upper half of the state and maps it to -range..range: for a range of 6 the
      // remainder covers 0..12 and becomes -6..6. The sequence depends on the seed alone, so a
      // failing seed can be repeated.
      return int((state >> 16) % uint32_t(2 * range + 1)) - range;
    };
    MotionVector neighbour[3];
    for (uint32_t ctu : { 0u, 1u, 2u })
    {
      neighbour[ctu] = MotionVector(16 * next(6), 16 * next(6));
      vextest::InterTestScene::setMotion(r.scene.s.scene.cur.ctu(ctu), MvRefPair(neighbour[ctu], ref0),
                                         MvRefPair(neighbour[ctu], ref1));
    }
    TComDataCU* cu = r.scene.cu(32, 32);
    // Three equal control points make the warp a plain shift by the neighbour's motion, the motion
    // a list-1 predictor can supply without any difference.
    const MotionVector shifted[3] = { neighbour[1], neighbour[1], neighbour[1] };
    r.scene.warpOriginal(cu, REF_PIC_LIST_1, ref1, shifted, false);
    TComYuv& org = r.scene.s.org;
    // The luma has to be copied now, because the list-0 warp below writes over the same original
    // block.
    std::vector<Pel> list1Part(org.getPlane(COMPONENT_Y), org.getPlane(COMPONENT_Y) + 32 * org.getWidth(COMPONENT_Y));
    // CP0 moves by up to 4 samples in quarter-sample steps, and CP1 differs from it by at most one
    // sample, which keeps the warp gentle.
    MotionVector model[3] = { MotionVector(4 * next(16), 4 * next(16)), MotionVector(), MotionVector() };
    model[1] = model[0] + MotionVector(4 * next(4), 4 * next(4));
    TComDataCU::completeFourParameterModel(model, 32, 32);
    r.scene.warpOriginal(cu, REF_PIC_LIST_0, ref0, model, false);
    for (size_t i = 0; i < list1Part.size(); i++)
    {
      // A rounded average, as in (90 + 93 + 1) >> 1 = 92, so neither reference alone matches the
      // original.
      org.getPlane(COMPONENT_Y)[i] = Pel((org.getPlane(COMPONENT_Y)[i] + list1Part[i] + 1) >> 1);
    }
    const TEncSearch::AffineSearchResult res = r.run(cu, 0);
    if (!res.found || res.lastMode != 2)
    {
      continue;
    }
    biResults++;
    const AffineMvpCandidateList& list1 = *cu->getCUMvField(REF_PIC_LIST_1)->getAffineMvpCandidateList(0);
    // The index is used to read the candidate list below, so a negative one must end the test
    // here.
    ASSERT_GE(res.mvpIdx[1], 0);
    for (int k = 0; k < 3; k++)
    {
      EXPECT_EQ(res.mv[1][k], list1.m_acMvCand[res.mvpIdx[1]][k]) << "control point " << k;
      EXPECT_EQ(res.mvd[1][k], MotionVector()) << "control point " << k;
    }
  }
  // Without this count the test would pass even if every seed were skipped and the predictor rule
  // never checked.
  EXPECT_GT(biResults, 0);
}
}  // namespace
