// TComReconBilateralFilter: the division and weight tables, the per-sample rule on
// crafted blocks, the intra and inter entry points with their size and QP rules, the
// inter TU path of TComTrQuant, and the vector form of the block kernel against the plain
// form.

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComBilateralFilterKernels.h"
#include "TLibCommon/TComReconBilateralFilter.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComTrQuant.h"
#include "common/ClipParamScope.h"
#include "common/KernelHarness.h"

namespace
{
using vextest::GuardedBlock;
using vextest::KernelRng;
using Samples = std::vector<Pel>;

// A filter object of its own with every table built, as the programs build theirs.
struct BuiltFilter
{
  TComReconBilateralFilter filter;
  BuiltFilter()
  {
    filter.buildDivisionTable();
    for (int qp = BILATERAL_MIN_QP; qp < BILATERAL_MIN_QP + BILATERAL_NUM_QPS; qp++)
    {
      filter.buildWeightTables(qp);
    }
  }
};

// The static is built on the first call and shared by the tests that use it. It is separate from
// TComReconBilateralFilter::instance(), whose tables a test must build itself before it calls the
// entry points. Handing it out as const keeps one test from changing the expected results of
// another.
const TComReconBilateralFilter& builtFilter()
{
  static BuiltFilter built;
  return built.filter;
}

// Rows start at BILATERAL_MIN_QP, so a smaller qp would index before the array. The length L
// counts the differences that still weigh: at QP 18 it is 6, so differences 0 to 5 have a weight
// and 6 has none.
int rangeLength(int qp) { return g_bilateralRangeTableLengths[qp - BILATERAL_MIN_QP]; }

// A block with the same value everywhere but the listed (x, y, value) samples.
Samples block(int width, int height, Pel base, std::initializer_list<std::array<int, 3>> samples = {})
{
  Samples b(size_t(width) * height, base);
  for (const auto& s : samples)
  {
    // Each entry is x, y, value, so y picks the row. If a position is listed twice, the later
    // value wins.
    b[size_t(s[1]) * width + s[0]] = Pel(s[2]);
  }
  return b;
}

// Filters out of place and serves as the reference for the in-place and residual tests below. Both
// buffers are compact, with the stride equal to the width, so a picture with a wider stride has to
// be copied into that form first.
Samples filtered(int width, int height, int mode, int qp, const Samples& src)
{
  // The output starts at -1, which none of the inputs here contain, so a sample the filter failed
  // to write shows up as a mismatch.
  Samples dst(src.size(), -1);
  // The smaller side goes in as the size that selects the centre weight: a 4x32 block is weighted
  // like a 4x4 one.
  builtFilter().filterBlock(width, height, dst.data(), width, std::min(width, height), mode, qp, src.data(), width);
  return dst;
}

TEST(BilateralFilterTablesTest, DivisionMultipliersApproximateTheReciprocalFromAbove)
{
  const TComReconBilateralFilter& f = builtFilter();
  const struct
  {
    // Entry 0 repeats entry 1, so a lookup with a zero sum still finds a defined value. The last
    // entry, 320, is the largest sum the weights can give: a centre weight of 196 plus four
    // neighbours at 31 each.
    int n, multiplier;
  } known[] = { { 0, 8388608 }, { 1, 8388608 }, { 3, 2796288 }, { 5, 1677824 }, { 100, 83888 }, { 320, 26216 } };
  for (const auto& k : known)
  {
    EXPECT_EQ(f.getDivisionMultiplier(k.n), k.multiplier) << "weight sum " << k.n;
  }
  for (int n = 0; n <= BILATERAL_MAX_WEIGHT_SUM; n++)
  {
    ASSERT_EQ(f.getDivisionShift(n), 9);
    if (n > 0)
    {
      // The multiplier may exceed 2^23 / n by less than 512 and may never fall below it. For n =
      // 3, 3 * 2796288 = 8388864, which is 256 above 2^23 and within the limit of 1536. A
      // multiplier rounded down could push an exact quotient just under its integer.
      const int64_t product = int64_t(f.getDivisionMultiplier(n)) * n;
      ASSERT_GE(product, int64_t(1) << 23) << n;
      ASSERT_LT(product - (int64_t(1) << 23), int64_t(n) << 9) << n;
    }
  }
}

TEST(BilateralFilterTablesTest, WeightTablesEndAtTheirLengthAtEveryQp)
{
  const TComReconBilateralFilter& f = builtFilter();
  // Classes 0 to 2 are the intra ones for sides of 4, 8 and 16 or more; 3 and 4 are the inter ones
  // for 4 and 8.
  const int centre[BILATERAL_NUM_CENTRE_CLASSES] = { 65, 81, 196, 113, 196 };
  for (int k = 0; k < BILATERAL_NUM_CENTRE_CLASSES; k++)
  {
    EXPECT_EQ(f.getCentreWeight(k), centre[k]) << "class " << k;
  }
  for (int qp = BILATERAL_MIN_QP; qp <= MAX_QP; qp++)
  {
    SCOPED_TRACE(::testing::Message() << "QP " << qp);
    const int16_t* w = f.getRangeWeights(qp);
    const int L = rangeLength(qp);
    EXPECT_EQ(w[0], 31);
    EXPECT_EQ(w[L - 1], 1);
    // The entry at L is read too, so each table holds at least L + 1 weights and ends in a zero.
    // The loop below includes that last step.
    EXPECT_EQ(w[L], 0);
    for (int i = 1; i <= L; i++)
    {
      ASSERT_LE(w[i], w[i - 1]);
    }
  }
  EXPECT_EQ(f.getRangeWeights(18)[1], 27);
  EXPECT_EQ(f.getRangeWeights(18)[5], 1);
  EXPECT_EQ(f.getRangeWeights(51)[195], 1);
  // A fresh object holds zero tables until they are built.
  TComReconBilateralFilter fresh;
  EXPECT_EQ(fresh.getRangeWeights(30)[0], 0);
  // The shared object is the same on each call, so tables built through it in one test stay in
  // place for later tests in the same process.
  EXPECT_EQ(&TComReconBilateralFilter::instance(), &TComReconBilateralFilter::instance());
}

TEST(BilateralFilterTest, FlatBlocksAndIsolatedStepsAboveTheRangeStayUnchanged)
{
  for (int qp : { 18, 30, 51 })
  {
    for (int mode : { BILATERAL_INTRA, BILATERAL_INTER })
    {
      // Equal samples give zero differences, so the correction is zero whatever the weights are.
      // Width and height differ here so that a mix-up of the two can show.
      const Samples flat = block(8, 4, 517);
      EXPECT_EQ(filtered(8, 4, mode, qp, flat), flat) << "QP " << qp;
    }
  }
  // QP 18: a difference of 10 is beyond the range (L = 6), so the sample and its
  // neighbours keep their values.
  const Samples step = block(4, 4, 100, { { 1, 1, 110 } });
  EXPECT_EQ(filtered(4, 4, BILATERAL_INTRA, 18, step), step);
  // At QP 51 every difference below 196 weighs: the same step is smoothed.
  EXPECT_NE(filtered(4, 4, BILATERAL_INTRA, 51, step), step);
}

TEST(BilateralFilterTest, NeighboursInsideTheBlockOnlyWithRoundingBySign)
{
  // 8x8 intra (centre weight 81), QP 18 (a difference of 1 weighs 27): a checkerboard of
  // 100 and 101. n neighbours at +-1 give num = +-27n and den = 81 + 27n: a corner (n = 2)
  // moves by round(0.4) = 0, an edge (n = 3) by exactly a half, which rounds up for a
  // positive and down for a negative difference, an inner sample (n = 4) by round(0.57) = 1.
  Samples board(64);
  for (int y = 0; y < 8; y++)
  {
    for (int x = 0; x < 8; x++)
    {
      board[y * 8 + x] = Pel(100 + ((x + y) & 1));
    }
  }
  const Samples out = filtered(8, 8, BILATERAL_INTRA, 18, board);
  for (int y = 0; y < 8; y++)
  {
    for (int x = 0; x < 8; x++)
    {
      // Counts the neighbours that lie inside the block: 2 at a corner, 3 on an edge, 4 inside.
      // Samples beyond the block border must not contribute.
      const int neighbours = (x > 0) + (x < 7) + (y > 0) + (y < 7);
      const int c = board[y * 8 + x];
      // On an edge 81 / 162 is exactly a half: a 100 becomes 101, while a 101 stays, because minus
      // a half rounds to 0. Inside, 108 / 189 moves both values by one, so 100 and 101 swap.
      const int expected = neighbours == 2 ? c : (c == 100 ? 101 : (neighbours == 3 ? 101 : 100));
      EXPECT_EQ(out[y * 8 + x], expected) << "(" << x << ", " << y << ") with " << neighbours << " neighbours";
    }
  }
}

TEST(BilateralFilterTest, IntraFiltersInPlaceAndInterLeavesTheFilteredResidual)
{
  vextest::ClipParamScope clip;
  clip.setBitDepthRange(8);
  KernelRng rng;
  // The entry points are called on the shared object, whose tables are built here so that the test
  // does not depend on another one having run first.
  TComReconBilateralFilter& f = TComReconBilateralFilter::instance();
  f.buildDivisionTable();
  for (int qp = BILATERAL_MIN_QP; qp <= MAX_QP; qp++)
  {
    f.buildWeightTables(qp);
  }
  // Intra, 16x16 (class 2), in place inside a wider buffer.
  const int stride = 24;
  // The rows are 24 samples apart but the block is 16 wide, so columns 16 to 23 show whether the
  // filter writes past its right side.
  Samples picture(size_t(stride) * 16);
  for (Pel& s : picture)
  {
    s = Pel(rng.uniform(90, 130));
  }
  Samples compact(16 * 16);
  for (int y = 0; y < 16; y++)
  {
    std::copy_n(&picture[y * stride], 16, &compact[y * 16]);
  }
  // The reference is computed from an untouched copy. The in-place result can only match it if
  // each sample is filtered from the unfiltered values of its neighbours, not from ones already
  // overwritten.
  const Samples expected = filtered(16, 16, BILATERAL_INTRA, 37, compact);
  const Samples before = picture;
  f.filterIntraBlock(16, 16, picture.data(), stride, 37);
  for (int y = 0; y < 16; y++)
  {
    for (int x = 0; x < stride; x++)
    {
      ASSERT_EQ(picture[y * stride + x], x < 16 ? expected[y * 16 + x] : before[y * stride + x]) << x << "," << y;
    }
  }
  // Inter 16x8 (class 4): the reconstruction clipped to 0..255, filtered, and the residual
  // of the filtered block; here the reconstruction is written over the residual.
  Samples pred(16 * 8), residual(16 * 8);
  for (size_t i = 0; i < pred.size(); i++)
  {
    // The sums run from 180 to 295, so the upper clip is exercised and the lower one cannot be
    // reached. That is why a plain minimum with 255 is enough for the expected reconstruction.
    pred[i] = Pel(rng.uniform(200, 255));
    residual[i] = Pel(rng.uniform(-20, 40));
  }
  Samples reco(pred.size());
  for (size_t i = 0; i < pred.size(); i++)
  {
    reco[i] = Pel(std::min(255, pred[i] + residual[i]));
  }
  const Samples filteredReco = filtered(16, 8, BILATERAL_INTER, 30, reco);
  Samples inPlace = residual;
  // The same buffer is passed as residual and as reconstruction, so the residual must be read
  // before it is overwritten, and the buffer must end up holding the new residual. The second call
  // uses separate buffers and also exposes the filtered reconstruction.
  f.filterInterBlock(16, 8, inPlace.data(), 16, pred.data(), 16, inPlace.data(), 16, 30);
  Samples separate = residual, recoOut(pred.size());
  f.filterInterBlock(16, 8, separate.data(), 16, pred.data(), 16, recoOut.data(), 16, 30);
  EXPECT_EQ(recoOut, filteredReco);
  for (size_t i = 0; i < pred.size(); i++)
  {
    // The result is relative to the filtered block, so it can differ from the input residual even
    // where the filter changes nothing: 250 + 40 is clipped to 255 and leaves 5.
    ASSERT_EQ(separate[i], filteredReco[i] - pred[i]) << i;
    ASSERT_EQ(inPlace[i], filteredReco[i] - pred[i]) << i;
  }
}

TEST(BilateralFilterTest, InterTuPathFiltersLumaBelowSixteenFromQp18WithCoefficients)
{
  struct Case
  {
    int width, height;
    ComponentID comp;
    int qp;
    bool enabled, coded;
    bool applies;
  };
  // The first three rows meet all conditions, and 4x32 shows that only the smaller side counts.
  // The other five each break exactly one: the size, the QP, the component, the enable flag or the
  // coded flag.
  const Case cases[] = {
    { 8, 8, COMPONENT_Y, 18, true, true, true },    { 16, 8, COMPONENT_Y, 30, true, true, true },
    { 4, 32, COMPONENT_Y, 30, true, true, true },   { 16, 16, COMPONENT_Y, 30, true, true, false },
    { 8, 8, COMPONENT_Y, 17, true, true, false },   { 8, 8, COMPONENT_Cb, 30, true, true, false },
    { 8, 8, COMPONENT_Y, 30, false, true, false },  { 8, 8, COMPONENT_Y, 30, true, false, false },
  };
  initGlobalTables();
  vextest::ClipParamScope clip;
  clip.setBitDepthRange(8);
  // trQuant is given no filter object, so the tables are built on the shared instance.
  TComReconBilateralFilter& f = TComReconBilateralFilter::instance();
  f.buildDivisionTable();
  for (int qp = BILATERAL_MIN_QP; qp <= MAX_QP; qp++)
  {
    f.buildWeightTables(qp);
  }
  TComTrQuant trQuant;
  trQuant.configure(MAX_TRANSFORM_SIZE, 0);
  const int range[MAX_NUM_CHANNEL_TYPE] = { 15, 15 };
  const int depth[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
  trQuant.fillFlatQuantTables(range, depth);
  KernelRng rng;
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " component " << c.comp << " QP " << c.qp
                                      << " enabled " << c.enabled << " coded " << c.coded);
    const int n = c.width * c.height;
    TrQuantTuParams tu;
    tu.compID = c.comp;
    tu.width = c.width;
    tu.height = c.height;
    tu.isIntra = false;
    tu.isISlice = false;
    // For a power of two the number of trailing zero bits is its base-2 logarithm, so 8 gives
    // index 3 and 32 gives 5. A side that is not a power of two would pick the wrong table.
    tu.scan = ScanOrderTables[SCAN_GROUPED_4x4][SCAN_DIAG][__builtin_ctz(c.width)][__builtin_ctz(c.height)];
    tu.bilateralFilterEnabled = c.enabled;
    tu.codedBlockFlag = c.coded;
    tu.lumaQp = c.qp;
    Samples pred(n);
    for (Pel& p : pred)
    {
      p = Pel(rng.uniform(100, 140));
    }
    tu.prediction = pred.data();
    tu.predictionStride = c.width;
    std::vector<TCoeff> levels(n, 0);
    levels[0] = c.coded ? 3 : 0;
    levels[1] = c.coded ? -2 : 0;
    const QuantParams qp(c.qp, toChannelType(c.comp), 0, 0, CHROMA_444);
    EXPECT_EQ(TComTrQuant::interBilateralFilterApplies(tu), c.applies);
    // The copy differs only in the enable flag, so running both on the same levels isolates what
    // the filter adds. Its output is also the unfiltered residual from which the expected values
    // are built.
    TrQuantTuParams plainTu = tu;
    plainTu.bilateralFilterEnabled = false;
    Samples plain(n), residual(n);
    trQuant.invTransformInterTu(plainTu, plain.data(), c.width, levels.data(), qp, 0, nullptr, 0, 8);
    trQuant.invTransformInterTu(tu, residual.data(), c.width, levels.data(), qp, 0, nullptr, 0, 8);
    if (!c.applies)
    {
      EXPECT_EQ(residual, plain);
      // Leaving here also keeps the 16x16 row away from the reference filter, which asserts on an
      // inter block of that size.
      continue;
    }
    Samples reco(n);
    for (int i = 0; i < n; i++)
    {
      // The transform output can have either sign, so both ends are clipped, as the filter works
      // on valid 8-bit samples.
      reco[i] = Pel(Clip3(0, 255, pred[i] + plain[i]));
    }
    const Samples expected = filtered(c.width, c.height, BILATERAL_INTER, c.qp, reco);
    for (int i = 0; i < n; i++)
    {
      ASSERT_EQ(residual[i], expected[i] - pred[i]) << i;
    }
  }
}

TEST(BilateralFilterTest, SizeClassesAndTheirAssertion)
{
  EXPECT_EQ(TComReconBilateralFilter::centreWeightClass(BILATERAL_INTRA, 4), 0);
  EXPECT_EQ(TComReconBilateralFilter::centreWeightClass(BILATERAL_INTRA, 8), 1);
  EXPECT_EQ(TComReconBilateralFilter::centreWeightClass(BILATERAL_INTRA, 16), 2);
  EXPECT_EQ(TComReconBilateralFilter::centreWeightClass(BILATERAL_INTRA, 64), 2);
  EXPECT_EQ(TComReconBilateralFilter::centreWeightClass(BILATERAL_INTER, 4), 3);
  EXPECT_EQ(TComReconBilateralFilter::centreWeightClass(BILATERAL_INTER, 8), 4);
#ifdef NDEBUG
  // The class checks above have already run at this point; only the death check is left out.
  GTEST_SKIP() << "assertions are off in this build";
#else
  const Samples flat = block(16, 16, 9);
  EXPECT_DEATH(filtered(16, 16, BILATERAL_INTER, 30, flat), "below a smaller side of 16");
#endif
}

// ---- Kernel harness ----

class BilateralKernelMatchTest : public ::testing::TestWithParam<KernelIsa>
{
protected:
  // Skipping in SetUp keeps the test body from running. The two kernel references below are
  // initialised before this check, so looking up a form must be possible on a processor that
  // cannot run it.
  void SetUp() override
  {
    if (!kernelIsaSupported(GetParam()))
    {
      GTEST_SKIP() << "this processor does not run the " << kernelIsaName(GetParam()) << " forms";
    }
  }

  const BilateralFilterKernels& plain = getBilateralFilterKernels(KERNEL_ISA_PLAIN);
  const BilateralFilterKernels& tested = getBilateralFilterKernels(GetParam());
  KernelRng rng;
};

// The name becomes part of the test name, so it has to be unique and made of letters, digits and
// underscores.
std::string formName(const ::testing::TestParamInfo<KernelIsa>& info) { return kernelIsaName(info.param); }

INSTANTIATE_TEST_SUITE_P(VectorForms, BilateralKernelMatchTest, ::testing::Values(KERNEL_ISA_SSE41, KERNEL_ISA_AVX2),
                         formName);

TEST_P(BilateralKernelMatchTest, FilterBlock)
{
  const TComReconBilateralFilter& f = builtFilter();
  vextest::forEachBlockSize(vextest::anyBlockSides(), vextest::anyBlockSides(), [&](int w, int h) {
    for (int trial = 0; trial < 3; trial++)
    {
      const int qp = rng.uniform(BILATERAL_MIN_QP, MAX_QP);
      // The class is drawn independently of the block size, since the kernel takes the centre
      // weight as an argument. This covers pairs that the size rule would not select.
      const int cls = rng.uniform(0, BILATERAL_NUM_CENTRE_CLASSES - 1);
      const int L = rangeLength(qp);
      // Near samples (differences within the range, so weights count), random samples of
      // 8, 10 or 12 bits, or the 16-bit extremes, whose differences saturate in 16 bits.
      const int kind = trial == 0 ? 0 : rng.uniform(0, 2);
      const int maxValue = vextest::maxSampleValue(8 + 2 * rng.uniform(0, 2));
      SCOPED_TRACE(::testing::Message() << "QP " << qp << ", class " << cls << ", kind " << kind << ", max "
                                        << maxValue);
      GuardedBlock<Pel> src = vextest::randomGeometryBlock<Pel>(rng, w, h);
      const int base = rng.uniform(0, maxValue);
      src.fill([&](int, int) {
        if (kind == 0)
        {
          // Two neighbours can lie up to 2L apart, so this kind gives differences on both sides of
          // the end of the table: at QP 18 they reach 12 while L is 6.
          return Clip3(0, maxValue, base + rng.uniform(-L, L));
        }
        if (kind == 1)
        {
          return rng.uniform(0, maxValue);
        }
        const int r = rng.uniform(0, 3);
        // A quarter of the samples take each extreme and half are random, so neighbours at -32768
        // and 32767, 65535 apart, turn up often.
        return r == 0 ? INT16_MIN : (r == 1 ? INT16_MAX : rng.uniform(INT16_MIN, INT16_MAX));
      });
      const GuardedBlock<Pel> dst = vextest::randomGeometryBlock<Pel>(rng, w, h);
      EXPECT_TRUE(vextest::outputsMatch(plain, tested, dst, [&](const BilateralFilterKernels& k, GuardedBlock<Pel>& d) {
        // The kernel gets its weights, their length and the multipliers as arguments, so both
        // forms work from identical tables. Source and destination have their own strides, which
        // must not be confused.
        k.filterBlock(src.data(), src.stride(), d.data(), d.stride(), w, h, f.getCentreWeight(cls),
                      f.getRangeWeights(qp), L, f.getDivisionMultipliers());
      }));
    }
  });
}
}  // namespace
