// TComTrQuant rate-distortion optimised quantisation on synthetic bit estimates: the
// level choice, coefficient-group zeroing, the last position and coded-block flag, sign
// hiding, and its cost against plain quantisation under the same rate model.
//
// Units used throughout: with QP 4 (rem 4, per 0) at 8 bits one quantisation step squared
// costs 32768, one bit at lambda 1.

#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComTrQuant.h"
#include "common/KernelHarness.h"
#include "TrQuantTestSupport.h"

namespace
{
using vextest::KernelRng;
using Coeffs = std::vector<TCoeff>;

using vextest::coefficientsAtScan;
using vextest::kBitDepths8;
using vextest::kFlatDynamicRange;
using vextest::log2Side;

const int kBit = 32768;

TrQuantTuParams makeTu(int width, int height, ComponentID comp = COMPONENT_Y, int scanType = SCAN_DIAG)
{
  return vextest::scannedTu(width, height, comp, scanType);
}

QuantParams qpOf(int qp, ComponentID comp = COMPONENT_Y)
{
  return QuantParams(qp, toChannelType(comp), 0, 0, CHROMA_444);
}

// One quantisation step of a TU at QP 4 in coefficient units: 2^qBits / 16384.
int stepAtQp4(const TrQuantTuParams& tu) { return 1 << tu.transformShift(); }

class Rdoq : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { initGlobalTables(); }
  void SetUp() override
  {
    trQuant.configure(MAX_TRANSFORM_SIZE, 0, true, true, false, true);
    trQuant.fillFlatQuantTables(kFlatDynamicRange, kBitDepths8);
    trQuant.setLambda(1.0);
    setUniformBits(kBit, kBit);
  }

  CoeffBitEstimates& bits() { return *trQuant.getEstimatedBits(); }

  // Calls fill(pair) for the [bin 0, bin 1] pair of every context of every field.
  template <typename Fill> void forEachContextPair(Fill&& fill)
  {
    CoeffBitEstimates& b = bits();
    const auto field = [&](int32_t(*pairs)[2], int n) {
      for (int i = 0; i < n; i++)
      {
        fill(pairs[i]);
      }
    };
    field(b.sigGroupBits, NUM_SIG_GROUP_BIT_CONTEXTS);
    field(b.sigBits, NUM_SIG_BIT_CONTEXTS);
    field(b.greaterBits, NUM_GREATER_BIT_CONTEXTS);
    field(b.cbfBits, NUM_CBF_BIT_CONTEXTS);
    field(b.rootCbfBits, NUM_ROOT_CBF_BIT_CONTEXTS);
  }

  // Last-position prefixes of each channel and group index: the sum of step() over the
  // groups up to it, per axis.
  template <typename Step> void setLastPrefixes(Step&& step)
  {
    CoeffBitEstimates& b = bits();
    for (int ch = 0; ch < 2; ch++)
    {
      int x = 0, y = 0;
      for (int g = 0; g < NUM_LAST_POSITION_BIT_GROUPS; g++)
      {
        x += step();
        y += step();
        b.lastXBits[ch][g] = x;
        b.lastYBits[ch][g] = y;
      }
    }
  }

  // Every bin of every context costs bin0 or bin1; the last-position prefixes cost one
  // bin1 per group index; the Rice statistics are 0.
  void setUniformBits(int32_t bin0, int32_t bin1)
  {
    forEachContextPair([&](int32_t* pair) {
      pair[0] = bin0;
      pair[1] = bin1;
    });
    setLastPrefixes([&] { return bin1; });
    std::fill(bits().riceStatistics, bits().riceStatistics + NUM_RICE_STATISTICS_SETS, 0);
  }

  // Plausible estimates: each context a probability p of a 0 between 0.02 and 0.98, its
  // bins -log2(p) and -log2(1 - p); prefixes of 0.25 to 2 bits more per group.
  void setRandomBits(KernelRng& rng)
  {
    forEachContextPair([&](int32_t* pair) {
      const double p0 = rng.uniform(2, 98) / 100.0;
      pair[0] = int32_t(-std::log2(p0) * kBit + 0.5);
      pair[1] = int32_t(-std::log2(1 - p0) * kBit + 0.5);
    });
    setLastPrefixes([&] { return rng.uniform(kBit / 4, 2 * kBit); });
    for (int32_t& s : bits().riceStatistics)
    {
      s = rng.uniform(0, 12);
    }
  }

  Coeffs rdoq(const TrQuantTuParams& tu, const Coeffs& coeff, const QuantParams& qp, TCoeff* absSumOut = nullptr,
              TCoeff absSumStart = 0)
  {
    Coeffs levels(coeff.size(), 99), fine(coeff.size(), 99);
    TCoeff absSum = absSumStart;
    trQuant.quantiseRdo(tu, coeff.data(), levels.data(), fine.data(), absSum, qp);
    if (absSumOut)
    {
      *absSumOut = absSum;
    }
    return levels;
  }

  Coeffs plain(const TrQuantTuParams& tu, const Coeffs& coeff, const QuantParams& qp)
  {
    trQuant.configure(MAX_TRANSFORM_SIZE, 0, false, false, false, true);
    Coeffs levels(coeff.size()), fine(coeff.size());
    TCoeff absSum = 0;
    trQuant.quantiseCoefficients(tu, coeff.data(), levels.data(), fine.data(), absSum, qp);
    trQuant.configure(MAX_TRANSFORM_SIZE, 0, true, true, false, true);
    return levels;
  }

  // The cost of a set of levels under RDOQ's own model of the coefficient syntax, from the
  // final levels: distortion of the scaled magnitudes, coded-block flag, last position,
  // group flags, significance flags (none at the last position and none for position 0 of
  // a middle group whose other levels are all zero), and level rates with their
  // contexts. Flat quantisation tables, no persistent Rice adaptation.
  double modelCost(const TrQuantTuParams& tu, const Coeffs& coeff, const Coeffs& levels, const QuantParams& qp)
  {
    const CoeffBitEstimates& b = bits();
    const int W = tu.width, H = tu.height, n = W * H;
    const bool chroma = isChroma(tu.compID);
    const int qBits = 14 + qp.per + tu.transformShift();
    const int scale = tu.isOddArea() ? (g_quantScales[qp.rem] * 181) >> 7 : g_quantScales[qp.rem];
    const double e = trQuant.getRdoqErrorScaleFlat(log2Side(W) - 1, log2Side(H) - 1, tu.scalingListType(), qp.rem);
    Coeffs mags(levels.size());
    double dist = 0;
    for (int pos = 0; pos < n; pos++)
    {
      mags[pos] = std::abs(levels[pos]);
      const double err = double(int64_t(std::abs(coeff[pos])) * scale - (int64_t(mags[pos]) << qBits));
      dist += err * err * e;
    }
    const uint32_t* scan = tu.scan;
    int last = -1;
    for (int p = 0; p < n; p++)
    {
      last = mags[scan[p]] ? p : last;
    }
    const int32_t* cbf = (!chroma && !tu.isIntra) ? b.rootCbfBits[0] : b.cbfBits[chroma ? 5 : 1];
    if (last < 0)
    {
      return dist + trQuant.getCost(cbf[0]);
    }
    int x = scan[last] % W, y = scan[last] / W;
    if (tu.scanType == SCAN_VER)
    {
      std::swap(x, y);
    }
    double rate = cbf[1] + trQuant.getLastPositionRate(x, y, toChannelType(tu.compID));
    const int lastGroup = last / 16;
    const bool line = W == 8 && H == 8 && tu.scanType != SCAN_DIAG;
    std::vector<uint8_t> flags(64, 0);
    auto groupPos = [&](int g, int& gx, int& gy) {
      if (line)
      {
        gx = tu.scanType == SCAN_VER ? g : 0;
        gy = tu.scanType == SCAN_VER ? 0 : g;
      }
      else
      {
        gx = (scan[16 * g] % W) / 4;
        gy = (scan[16 * g] / W) / 4;
      }
    };
    const int layoutWidth = line ? (tu.scanType == SCAN_VER ? 4 : 1) : W / 4;
    const int sigOffset = chroma ? 0 : (tu.log2TrSize() == 3 ? 18 : (tu.log2TrSize() >= 4 ? 36 : 0));
    const int initialRice = b.riceStatistics[chroma ? 2 : 0] / 4;
    for (int g = lastGroup; g >= 0; g--)
    {
      bool significant = false, otherThan0 = false;
      for (int k = 0; k < 16; k++)
      {
        significant |= mags[scan[16 * g + k]] != 0;
        otherThan0 |= k > 0 && mags[scan[16 * g + k]] != 0;
      }
      int gx, gy;
      groupPos(g, gx, gy);
      if (g != lastGroup && g != 0)
      {
        const int ctx = TComTrQuant::getSigGroupContext(flags.data(), gx, gy, W / 4, H / 4, tu.scanType);
        rate += b.sigGroupBits[ctx][significant ? 1 : 0];
      }
      flags[gy * layoutWidth + gx] = significant ? 1 : 0;
      if (!significant && g != 0)
      {
        continue;
      }
      int gt1 = 0, gt2 = 0;
      for (int k = 15; k >= 0; k--)
      {
        const int p = 16 * g + k;
        if (p > last)
        {
          continue;
        }
        const int pos = int(scan[p]);
        int g1 = 0, g2 = 0, rice = initialRice;
        if (p != last)
        {
          const int sig = TComTrQuant::getRdoqContexts(mags.data(), pos, W, H, chroma, g1, g2, rice);
          const bool implied = g != lastGroup && g != 0 && k == 0 && !otherThan0;
          if (!implied)
          {
            rate += b.sigBits[sigOffset + sig][mags[pos] ? 1 : 0];
          }
        }
        if (mags[pos])
        {
          rate += trQuant.getLevelRate(mags[pos], g1, g2, rice, gt1, gt2, false, 15);
          gt1++;
          gt2 += mags[pos] > 1 ? 1 : 0;
        }
      }
    }
    return dist + trQuant.getCost(rate);
  }

  TComTrQuant trQuant;
};

TEST_F(Rdoq, CoefficientsBelowHalfAStepGiveZerosAndLeaveAbsSum)
{
  const TrQuantTuParams tu = makeTu(8, 8);
  Coeffs coeff(64);
  for (int i = 0; i < 64; i++)
  {
    coeff[i] = (i % 2 ? 1 : -1) * (i % 8);  // below 8, half a step of 16
  }
  TCoeff absSum = 0;
  EXPECT_EQ(rdoq(tu, coeff, qpOf(4), &absSum, 7), Coeffs(64, 0));
  EXPECT_EQ(absSum, 7);
}

TEST_F(Rdoq, SmallCoefficientsAreZeroedWhenTheirBitsOutweighTheirDistortion)
{
  const TrQuantTuParams tu = makeTu(8, 8, COMPONENT_Cb);
  Coeffs coeff(64);
  for (int i = 0; i < 64; i++)
  {
    coeff[i] = (i % 3 ? 10 : -10);  // 0.625 of a step: level 1 when rounded
  }
  TCoeff absSum = 0;
  EXPECT_EQ(rdoq(tu, coeff, qpOf(4, COMPONENT_Cb), &absSum), Coeffs(64, 0));
  EXPECT_EQ(absSum, 0);
  // Bits almost free: every coefficient keeps its rounded level and its sign.
  trQuant.setLambda(1e-6);
  const Coeffs levels = rdoq(tu, coeff, qpOf(4, COMPONENT_Cb), &absSum);
  for (int i = 0; i < 64; i++)
  {
    ASSERT_EQ(levels[i], coeff[i] > 0 ? 1 : -1) << "position " << i;
  }
  EXPECT_EQ(absSum, 64);
}

TEST_F(Rdoq, SingleLargeCoefficientKeepsItsNearestLevelOrOneBelow)
{
  const TrQuantTuParams tu = makeTu(16, 16);
  const int step = stepAtQp4(tu);  // 8
  Coeffs coeff(256, 0);
  const int pos = 2 * 16 + 3;
  coeff[pos] = -(step * 1003) / 10;  // 100.25 steps
  for (double lambda : { 1e-3, 1.0, 30.0 })
  {
    SCOPED_TRACE(::testing::Message() << "lambda " << lambda);
    trQuant.setLambda(lambda);
    TCoeff absSum = 0;
    Coeffs levels = rdoq(tu, coeff, qpOf(4), &absSum);
    EXPECT_TRUE(levels[pos] == -100 || levels[pos] == -99) << levels[pos];
    if (lambda < 1)
    {
      EXPECT_EQ(levels[pos], -100);
    }
    EXPECT_EQ(absSum, -levels[pos]);
    levels[pos] = 0;
    EXPECT_EQ(levels, Coeffs(256, 0));
  }
}

TEST_F(Rdoq, LevelChoiceTriesTwoLevelsAndZeroOnlyBelowThree)
{
  const int qBits = 19;
  const double errorScale = 32.0 / 16384 / 16384;  // one step squared = 32768
  struct Case
  {
    int maxAbs;
    int64_t lvl;
    bool last;
    double lambda;
    int expected;
  };
  const Case cases[] = {
    { 1, int64_t(1) << qBits, false, 1000.0, 0 },  // bits dear: 0 beats 1
    { 1, int64_t(1) << qBits, true, 1000.0, 1 },   // the last position is never 0
    { 1, int64_t(1) << qBits, false, 1e-6, 1 },
    { 2, int64_t(2) << qBits, false, 1000.0, 0 },
    { 5, int64_t(5) << qBits, false, 1000.0, 4 },  // never 0 from 3 on, only 5 and 4
    { 5, int64_t(5) << qBits, false, 1e-6, 5 },
    { 3, (int64_t(5) << qBits) / 2 + 1, false, 1e-6, 3 },  // 2.5+ rounds to 3, the nearer
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "maxAbs " << c.maxAbs << " last " << c.last << " lambda " << c.lambda);
    trQuant.setLambda(c.lambda);
    const double costZero = double(c.lvl) * double(c.lvl) * errorScale;
    double costLevel = -1, costSig = -1;
    const int level = trQuant.decideCodedLevel(costLevel, costZero, costSig, c.lvl, c.maxAbs, 3, 1, 1, 0, 0, 0, qBits,
                                               errorScale, c.last, false, 15);
    EXPECT_EQ(level, c.expected);
    EXPECT_DOUBLE_EQ(costSig, c.last ? 0.0 : kBit * c.lambda);
    if (level == 0)
    {
      EXPECT_DOUBLE_EQ(costLevel, costZero + kBit * c.lambda);
    }
  }
  // maxAbs 0: level 0 at the cost of the zero flag.
  double costLevel = -1, costSig = -1;
  EXPECT_EQ(trQuant.decideCodedLevel(costLevel, 5.0, costSig, 10, 0, 0, 1, 1, 0, 0, 0, qBits, errorScale, false,
                                     false, 15),
            0);
  EXPECT_DOUBLE_EQ(costLevel, 5.0 + kBit * 1e-6);
}

TEST_F(Rdoq, LevelRatesOfFlagsPrefixesAndEscapes)
{
  CoeffBitEstimates& b = bits();
  b.greaterBits[3][0] = 1000;
  b.greaterBits[3][1] = 2000;
  b.greaterBits[4][0] = 300;
  b.greaterBits[4][1] = 400;
  struct Case
  {
    int level, rice, gt1Count, gt2Count;
    bool extended;
    int expected;
  };
  const int g12 = 2000 + 400;  // both flags 1
  const Case cases[] = {
    { 0, 0, 0, 0, false, 0 },
    { 1, 0, 0, 0, false, 1000 + kBit },
    { 2, 0, 0, 0, false, 2000 + 300 + kBit },
    { 3, 0, 0, 0, false, 2 * kBit + g12 },                    // base 3, symbol 0
    { 8, 0, 0, 0, false, 7 * kBit + g12 },                    // symbol 5 < 6
    { 9, 0, 0, 0, false, 8 * kBit + g12 },                    // escape: u 0, length 0
    { 10, 0, 0, 0, false, 10 * kBit + g12 },                  // u 1 -> length 1
    { 9, 1, 0, 0, false, (3 + 1 + 2) * kBit + g12 },          // symbol 6 < 5 << 1
    { 2, 0, 0, 1, false, 2 * kBit + 2000 },                   // base 2 after a level above 1
    { 1, 2, 8, 1, false, (0 + 2 + 2) * kBit },                // base 1 beyond 8 flags: no flag bits
    { 9, 0, 0, 0, true, (4 + 2 + 3 + 0) * kBit + g12 },       // u 3: prefix 2, suffix 3
    { 9, 9, 0, 0, false, (0 + 9 + 2) * kBit + g12 },          // parameter 9 has a range too
    { 3, 12, 0, 0, false, (0 + 12 + 2) * kBit + g12 },        // and so has 12, from the statistics
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "level " << c.level << " rice " << c.rice << " gt1 " << c.gt1Count
                                      << " gt2 " << c.gt2Count << " extended " << c.extended);
    EXPECT_EQ(trQuant.getLevelRate(c.level, 3, 4, c.rice, c.gt1Count, c.gt2Count, c.extended, 15), c.expected);
  }
  // Extended precision: the prefix stops at 29 - D, whose suffix holds D - k bits.
  EXPECT_EQ(trQuant.getLevelRate(3 + (1 << 20), 3, 4, 0, 0, 0, true, 22), (4 + 7 + 22) * kBit + g12);
}

TEST_F(Rdoq, LastPositionSearchStopsAtTheFirstLevelAboveOne)
{
  // Scan positions of the 4x4 diagonal scan: 0 at (0, 0), 5 at (2, 0), 10 at (1, 3). A
  // last position anywhere but (0, 0) costs 30 bits per axis: without the stop, keeping
  // only position 0 would be cheapest.
  const TrQuantTuParams tu = makeTu(4, 4);
  CoeffBitEstimates& b = bits();
  for (int g = 0; g < NUM_LAST_POSITION_BIT_GROUPS; g++)
  {
    b.lastXBits[CHANNEL_TYPE_LUMA][g] = g == 0 ? 0 : 30 * kBit;
    b.lastYBits[CHANNEL_TYPE_LUMA][g] = g == 0 ? 0 : 30 * kBit;
  }
  const Coeffs coeff = coefficientsAtScan(tu, { { 0, 20 * 32 }, { 5, 3 * 32 }, { 10, 32 } });
  const Coeffs levels = rdoq(tu, coeff, qpOf(4));
  EXPECT_GE(levels[tu.scan[0]], 19);
  EXPECT_GE(levels[tu.scan[5]], 2);
  EXPECT_EQ(levels[tu.scan[10]], 0);
}

TEST_F(Rdoq, LastPositionDoesNotPayTheSignificanceFlagItImplies)
{
  // 4x4 diagonal scan: position 12 at (3, 1) holds a level of 1 (the first non-zero), 8 at
  // (2, 1) a level of 3, 0 a level of 20. A last x prefix of group 2 costs 8 bits, of
  // group 3 none. A significance flag 1 costs 10 bits, 0 one bit. Ending at position 8
  // saves the level at 12 (1 bit net of its distortion) and three zero flags, pays 8
  // bits of prefix, and no longer codes the 10-bit flag of position 8: 6 bits cheaper.
  for (auto& sig : bits().sigBits)
  {
    sig[1] = 10 * kBit;
  }
  for (int g = 0; g < NUM_LAST_POSITION_BIT_GROUPS; g++)
  {
    bits().lastXBits[CHANNEL_TYPE_LUMA][g] = g == 3 ? 0 : 8 * kBit;
    bits().lastYBits[CHANNEL_TYPE_LUMA][g] = 0;
  }
  const TrQuantTuParams tu = makeTu(4, 4);
  const Coeffs coeff = coefficientsAtScan(tu, { { 12, 32 }, { 8, 3 * 32 }, { 0, 20 * 32 } });
  const Coeffs levels = rdoq(tu, coeff, qpOf(4));
  EXPECT_EQ(levels[tu.scan[12]], 0);
  EXPECT_GE(levels[tu.scan[8]], 2);
}

TEST_F(Rdoq, PersistentRiceAdaptationKeepsThePreviousParameterLessOne)
{
  // The last position (15) codes with the statistics' parameter 24 / 4 = 6, so the next
  // level may not use less than 5. Position 14 at 3 steps: with parameter 0 a level of 3
  // costs as much as 2 plus its one bit of distortion (3 wins the tie), with parameter 5
  // its remainder prefix makes 2 cheaper.
  bits().riceStatistics[0] = 24;
  TrQuantTuParams tu = makeTu(4, 4);
  const Coeffs coeff = coefficientsAtScan(tu, { { 15, 32 }, { 14, 3 * 32 }, { 0, 20 * 32 } });
  EXPECT_EQ(rdoq(tu, coeff, qpOf(4))[tu.scan[14]], 3);
  tu.persistentRiceAdaptation = true;
  EXPECT_EQ(rdoq(tu, coeff, qpOf(4))[tu.scan[14]], 2);
  // Statistics far above the template's range (parameter 15) still price every level.
  bits().riceStatistics[0] = 60;
  EXPECT_EQ(rdoq(tu, coeff, qpOf(4))[tu.scan[0]], 20);
}

TEST_F(Rdoq, VerticalScanPricesTheRowAsTheFirstAxis)
{
  struct Case
  {
    int scanType;
    bool kept;
  };
  // A level of 4 at (0, 3): 16 bits of distortion when dropped. A last x prefix of group 3
  // costs 40 bits, every other prefix 0; significance flags 0.1 bit.
  const Case cases[] = { { SCAN_DIAG, true }, { SCAN_HOR, true }, { SCAN_VER, false } };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "scan type " << c.scanType);
    const TrQuantTuParams tu = makeTu(4, 4, COMPONENT_Y, c.scanType);
    CoeffBitEstimates& b = bits();
    for (auto& sig : b.sigBits)
    {
      sig[0] = sig[1] = kBit / 10;
    }
    for (int g = 0; g < NUM_LAST_POSITION_BIT_GROUPS; g++)
    {
      b.lastXBits[CHANNEL_TYPE_LUMA][g] = g == 3 ? 40 * kBit : 0;
      b.lastYBits[CHANNEL_TYPE_LUMA][g] = 0;
    }
    Coeffs coeff(16, 0);
    coeff[3 * 4 + 0] = 4 * 32;
    EXPECT_EQ(rdoq(tu, coeff, qpOf(4))[12], c.kept ? 4 : 0);
  }
}

TEST_F(Rdoq, GroupWithOnlyPositionZeroIsPricedWithoutItsImpliedFlag)
{
  // 8x8: group 3 holds the last level (20 steps at its position 0), group 1 only a level
  // of 3 at its position 0. A significance flag 1 costs 12 bits, a flag 0 0.1 bit. Keeping
  // group 1 costs its group flag, the level (4 bits) and 15 zero flags; zeroing it costs 9
  // bits of distortion. With the flag of position 0 implied keeping is cheaper; charged
  // with it, zeroing would be.
  setUniformBits(kBit, kBit);
  for (auto& sig : bits().sigBits)
  {
    sig[0] = kBit / 10;
    sig[1] = 12 * kBit;
  }
  const TrQuantTuParams tu = makeTu(8, 8);
  const Coeffs coeff = coefficientsAtScan(tu, { { 48, 20 * 16 }, { 16, 3 * 16 } });
  const Coeffs levels = rdoq(tu, coeff, qpOf(4));
  EXPECT_GE(levels[tu.scan[48]], 19);
  EXPECT_EQ(levels[tu.scan[16]], 3);
}

// RDOQ's choice against plain quantisation, both priced by RDOQ's own rate model over the
// final levels. The search is greedy, so a single TU may come out dearer: its
// contexts see levels before the group and last-position zeroing, and a level decided 0
// is never tried as the last position. Over many TUs it must be clearly cheaper, and
// dearer only in a few (about 1 in 100 TUs on these estimates).
TEST_F(Rdoq, CheaperThanPlainQuantisationUnderItsRateModel)
{
  KernelRng rng;
  const int sides[] = { 4, 8, 16, 32 };
  int trials = 0, dearer = 0;
  double ratioSum = 0;  // RDOQ cost over plain cost
  for (int w : sides)
  {
    for (int h : sides)
    {
      for (int scanType : { SCAN_DIAG, SCAN_HOR, SCAN_VER })
      {
        if (scanType != SCAN_DIAG && (w > 8 || h > 8))
        {
          continue;  // the directional scans serve small TUs
        }
        for (int trial = 0; trial < 8; trial++)
        {
          SCOPED_TRACE(::testing::Message() << w << "x" << h << " scan " << scanType << " trial " << trial);
          const ComponentID comp = trial % 3 == 2 ? COMPONENT_Cr : COMPONENT_Y;
          TrQuantTuParams tu = makeTu(w, h, comp, scanType);
          tu.isIntra = trial % 2 == 0;
          tu.isISlice = tu.isIntra;
          setRandomBits(rng);
          trQuant.setLambda(std::ldexp(1.0, rng.uniform(-3, 3)));
          const QuantParams qp = qpOf(rng.uniform(0, 45), comp);
          // Magnitudes falling off with the frequency, a few steps at the low end.
          const int step = std::max(1, int(std::ldexp(1.0, 14 + qp.per + tu.transformShift()) / g_quantScales[qp.rem]));
          Coeffs coeff(size_t(w) * h);
          for (int y = 0; y < h; y++)
          {
            for (int x = 0; x < w; x++)
            {
              const int amplitude = std::max(1, 6 * step / (1 + x + y));
              coeff[y * w + x] = rng.oneIn(3) ? 0 : rng.uniform(-amplitude, amplitude);
            }
          }
          TCoeff absSum = 0;
          const Coeffs levels = rdoq(tu, coeff, qp, &absSum);
          TCoeff sum = 0;
          for (TCoeff l : levels)
          {
            sum += std::abs(l);
          }
          ASSERT_EQ(sum, absSum);
          const double rdoqCost = modelCost(tu, coeff, levels, qp);
          const double plainCost = modelCost(tu, coeff, plain(tu, coeff, qp), qp);
          dearer += rdoqCost > plainCost * (1 + 1e-12) ? 1 : 0;
          ratioSum += rdoqCost / plainCost;
          trials++;
        }
      }
    }
  }
  EXPECT_GT(trials, 100);
  EXPECT_LT(ratioSum / trials, 0.95);
  EXPECT_LT(dearer, trials / 20);
}

TEST_F(Rdoq, SignHidingLeavesEveryWideGroupWithTheParityOfItsFirstSign)
{
  KernelRng rng;
  int groupsHidden = 0;
  for (int trial = 0; trial < 60; trial++)
  {
    const int w = 4 << rng.uniform(0, 3), h = 4 << rng.uniform(0, 3);
    SCOPED_TRACE(::testing::Message() << w << "x" << h << " trial " << trial);
    TrQuantTuParams tu = makeTu(w, h);
    tu.signDataHiding = true;
    setRandomBits(rng);
    trQuant.setLambda(std::ldexp(1.0, rng.uniform(-4, 1)));
    Coeffs coeff(size_t(w) * h);
    for (TCoeff& c : coeff)
    {
      c = rng.oneIn(4) ? 0 : rng.uniform(-200, 200);
    }
    const QuantParams qp = qpOf(rng.uniform(4, 30));
    TCoeff absSum = 0;
    const Coeffs levels = rdoq(tu, coeff, qp, &absSum);
    // absSum counts the levels before hiding, which never empties a TU.
    bool anyLevel = false;
    for (int n = 0; n < w * h; n++)
    {
      anyLevel |= levels[n] != 0;
      if (levels[n] != 0)
      {
        ASSERT_EQ(levels[n] < 0, coeff[n] < 0) << "a level takes its coefficient's sign";
      }
    }
    EXPECT_EQ(anyLevel, absSum > 0);
    for (int g = 0; g < w * h / 16; g++)
    {
      int first = 16, last = -1, groupSum = 0;
      for (int k = 0; k < 16; k++)
      {
        const TCoeff l = levels[tu.scan[16 * g + k]];
        if (l != 0)
        {
          first = std::min(first, k);
          last = k;
          groupSum += l;
        }
      }
      if (last - first >= 4)
      {
        groupsHidden++;
        ASSERT_EQ(groupSum & 1, levels[tu.scan[16 * g + first]] < 0 ? 1 : 0) << "group " << g;
      }
    }
  }
  EXPECT_GT(groupsHidden, 20);
}

TEST_F(Rdoq, OddAreaTuWithScalingListsTakesTheSameLevelsAsWithFlatScales)
{
  // The scaling-list tables of non-square shapes hold the flat scales without the odd-area
  // factor; RDOQ must still quantise 4x8 and 16x8 TUs at the step of the dequantiser.
  KernelRng rng;
  TComScalingList lists;
  lists.resetToDefaults();
  for (auto shape : { std::pair<int, int>{ 4, 8 }, { 8, 4 }, { 16, 8 }, { 32, 16 } })
  {
    const int w = shape.first, h = shape.second;
    SCOPED_TRACE(::testing::Message() << w << "x" << h);
    const TrQuantTuParams tu = makeTu(w, h);
    Coeffs coeff(size_t(w) * h);
    for (TCoeff& c : coeff)
    {
      c = rng.uniform(-3000, 3000);
    }
    trQuant.setScalingListEnabled(false);
    trQuant.fillFlatQuantTables(kFlatDynamicRange, kBitDepths8);
    const Coeffs flat = rdoq(tu, coeff, qpOf(22));
    trQuant.setScalingListEnabled(true);
    trQuant.fillScalingListQuantTables(lists, kFlatDynamicRange, kBitDepths8);
    EXPECT_EQ(rdoq(tu, coeff, qpOf(22)), flat);
    // And those levels are the plain quantiser's within one.
    trQuant.setLambda(1e-6);
    const Coeffs nearest = rdoq(tu, coeff, qpOf(22));
    const Coeffs plainLevels = plain(tu, coeff, qpOf(22));
    for (size_t i = 0; i < coeff.size(); i++)
    {
      ASSERT_LE(std::abs(nearest[i] - plainLevels[i]), 1) << "position " << i;
    }
    trQuant.setLambda(1.0);
  }
}

TEST_F(Rdoq, FinePrecisionLevelsWithAdaptiveQpSelection)
{
  const TrQuantTuParams tu = makeTu(4, 4);
  Coeffs coeff(16, 0);
  coeff[0] = 100;  // 100 / 32 = 3.125 -> 400 in 1/128
  coeff[5] = -50;  // 1.5625 -> 200
  Coeffs levels(16), fine(16, -1);
  TCoeff absSum = 0;
  trQuant.quantiseRdo(tu, coeff.data(), levels.data(), fine.data(), absSum, qpOf(4));
  EXPECT_EQ(fine, Coeffs(16, 0)) << "zeroed without adaptive QP selection";
  trQuant.configure(MAX_TRANSFORM_SIZE, 0, true, true, false, true, false, true);
  trQuant.quantiseRdo(tu, coeff.data(), levels.data(), fine.data(), absSum, qpOf(4));
  EXPECT_EQ(fine[0], 400);
  EXPECT_EQ(fine[5], 200);
  EXPECT_EQ(fine[1], 0);
}

TEST_F(Rdoq, QuantiserHandsOnlyTusOfFourAndMoreToRdoq)
{
  trQuant.setLambda(1000.0);  // RDOQ zeroes every small level
  const QuantParams qp = qpOf(4, COMPONENT_Cb);
  for (auto shape : { std::pair<int, int>{ 4, 4 }, { 2, 8 }, { 8, 2 } })
  {
    const int w = shape.first, h = shape.second;
    SCOPED_TRACE(::testing::Message() << w << "x" << h);
    const TrQuantTuParams tu = makeTu(w, h, COMPONENT_Cb);
    const Coeffs coeff(size_t(w) * h, stepAtQp4(tu));
    Coeffs levels(coeff.size()), fine(coeff.size());
    TCoeff absSum = 0;
    trQuant.quantiseCoefficients(tu, coeff.data(), levels.data(), fine.data(), absSum, qp);
    EXPECT_EQ(absSum, w >= 4 && h >= 4 ? 0 : w * h);
  }
}
}  // namespace
