// RDOQ kernels: a known answer of the level pre-pass on every form (the cap, the rounding,
// the clamp to the entropy-coding range and the odd-area scales), then every vector form
// against the plain form on seeded random inputs over every TU shape, 8 and 10 bit; the
// same for the count of non-zero levels that the coefficient writer starts from.

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComTrQuantRdoqKernels.h"
#include "common/KernelHarness.h"

namespace
{
using vextest::GuardedBlock;
using vextest::KernelRng;

const int kSides[] = { 4, 8, 16, 32, 64, 128 };

// The bounds RDOQ uses for a quantisation shift and a dynamic range D.
RdoqLevelBounds boundsFor(int qBits, int maxLog2TrDynamicRange)
{
  const int64_t top = qBits <= 31 ? (int64_t(1) << 31) : (int64_t(1) << 62);
  return { qBits, top - 1 - (int64_t(1) << (qBits - 1)), (int32_t(1) << maxLog2TrDynamicRange) - 1 };
}

class RdoqKernelForms : public ::testing::TestWithParam<KernelIsa>
{
protected:
  void SetUp() override
  {
    if (!kernelIsaSupported(GetParam()))
    {
      GTEST_SKIP() << "this processor does not run the " << kernelIsaName(GetParam()) << " forms";
    }
  }
  const RdoqKernels& plain = getRdoqKernels(KERNEL_ISA_PLAIN);
  const RdoqKernels& tested = getRdoqKernels(GetParam());
  KernelRng rng;
};

// One 4 x 4 TU at qBits 20 (a step of 2^20): below half a step rounds to 0, half a step
// to 1, the largest magnitudes stop at the cap and their level at the entropy-coding
// maximum; the odd-area scale is (s * 181) >> 7 and its error scale e * (s / s')^2.
TEST_P(RdoqKernelForms, LevelsRoundCapAndClampOnEveryForm)
{
  const int qBits = 20;
  const RdoqLevelBounds bounds = boundsFor(qBits, 15);
  const int step = 1 << qBits;
  std::vector<TCoeff> coeff(16, 0);
  coeff[1] = -(step / 2 - 1);  // with scale 1
  coeff[2] = step / 2;
  coeff[3] = INT_MIN;
  coeff[4] = INT_MAX;
  coeff[5] = -3 * step;
  std::vector<int64_t> lvl(16);
  std::vector<int32_t> maxAbs(16);
  std::vector<double> costZero(16);
  tested.scaledLevels(coeff.data(), 16, RdoqScales(nullptr, nullptr, 1, 0.5, false), bounds, lvl.data(),
                      maxAbs.data(), costZero.data());
  EXPECT_EQ(maxAbs[0], 0);
  EXPECT_EQ(costZero[0], 0.0);
  EXPECT_EQ(maxAbs[1], 0);
  EXPECT_EQ(lvl[1], step / 2 - 1);
  EXPECT_EQ(maxAbs[2], 1);
  EXPECT_EQ(lvl[3], bounds.lvlCap);
  EXPECT_EQ(lvl[4], bounds.lvlCap);
  EXPECT_EQ(maxAbs[4], 2047);  // (2^31 - 1) >> 20
  EXPECT_EQ(maxAbs[5], 3);
  EXPECT_EQ(costZero[5], double(3 * step) * double(3 * step) * 0.5);

  // Under a level range of 2^10 - 1 the large magnitudes clamp.
  RdoqLevelBounds narrow = bounds;
  narrow.maxLevel = 1023;
  tested.scaledLevels(coeff.data(), 16, RdoqScales(nullptr, nullptr, 1, 0.5, false), narrow, lvl.data(),
                      maxAbs.data(), costZero.data());
  EXPECT_EQ(maxAbs[4], 1023);

  // Odd area under a scaling list: scale 1000 becomes 1414.
  std::vector<int32_t> table(16, 1000);
  std::vector<double> error(16, 2.0);
  std::fill(coeff.begin(), coeff.end(), step);
  tested.scaledLevels(coeff.data(), 16, RdoqScales(table.data(), error.data(), 0, 0, true), bounds, lvl.data(),
                      maxAbs.data(), costZero.data());
  const double ratio = 1000.0 / 1414.0;
  const int64_t scaled = int64_t(1414) << qBits;
  EXPECT_EQ(lvl[7], scaled);
  EXPECT_EQ(maxAbs[7], 1414);
  EXPECT_EQ(costZero[7], double(scaled) * double(scaled) * (2.0 * ratio * ratio));
}

// Every TU shape, 8 and 10 bit (their quantisation shifts over QP 0 to 51, and the shifts
// of 31 and above that only 16-bit extended precision reaches), flat scales, scaling-list
// tables and odd-area tables; coefficients at random, at the extremes of 32 bits and
// mostly zero.
TEST_P(RdoqKernelForms, ScaledLevelsMatchThePlainForm)
{
  for (int w : kSides)
  {
    for (int h : kSides)
    {
      const int n = w * h;
      const int log2Size = (__builtin_ctz(unsigned(w)) + __builtin_ctz(unsigned(h))) / 2;
      for (int bitDepth : { 8, 10 })
      {
        for (int mode = 0; mode < 3; mode++)
        {
          SCOPED_TRACE(::testing::Message() << "TU " << w << "x" << h << ", " << bitDepth << " bit, scale mode "
                                            << mode);
          const int per = rng.uniform(0, 8);
          const int qBits = rng.oneIn(8) ? rng.uniform(29, 33) : 14 + per + 15 - bitDepth - log2Size;
          const int maxLog2TrDynamicRange = rng.oneIn(2) ? 15 : bitDepth + 6;
          const RdoqLevelBounds bounds = boundsFor(qBits, std::max(15, maxLog2TrDynamicRange));
          const vextest::SampleFill fill = vextest::randomSampleFill(rng);
          const int magnitude = rng.oneIn(4) ? INT_MAX : (1 << rng.uniform(8, 17));
          GuardedBlock<TCoeff> coeff(n, 1, n, rng.uniform(0, 7));
          coeff.fill([&](int, int) {
            if (rng.oneIn(3))
            {
              return 0;
            }
            switch (fill)
            {
            case vextest::SampleFill::Random: return rng.uniform(-magnitude, magnitude);
            case vextest::SampleFill::Extremes: return rng.oneIn(2) ? INT_MIN : INT_MAX;
            case vextest::SampleFill::Minimum: return -magnitude;
            default: return magnitude;
            }
          });
          std::vector<int32_t> table(static_cast<size_t>(n));
          std::vector<double> error(static_cast<size_t>(n));
          for (int i = 0; i < n; i++)
          {
            table[size_t(i)] = rng.uniform(1, 1 << 19);
            error[size_t(i)] = std::ldexp(double(rng.uniform(1, 1 << 20)), -rng.uniform(20, 40));
          }
          const RdoqScales scales = mode == 0 ? RdoqScales(nullptr, nullptr, rng.uniform(1, 26214),
                                                           std::ldexp(double(rng.uniform(1, 1 << 20)), -30),
                                                           rng.oneIn(2))
                                              : RdoqScales(table.data(), error.data(), 0, 0, mode == 2);
          const auto run = [&](const RdoqKernels& k, std::vector<uint8_t>& out) {
            GuardedBlock<int64_t> lvl(n, 1, n, 3);
            GuardedBlock<int32_t> maxAbs(n, 1, n, 1);
            GuardedBlock<double> costZero(n, 1, n, 5);
            k.scaledLevels(coeff.data(), n, scales, bounds, lvl.data(), maxAbs.data(), costZero.data());
            EXPECT_TRUE(lvl.guardsIntact());
            EXPECT_TRUE(maxAbs.guardsIntact());
            EXPECT_TRUE(costZero.guardsIntact());
            const auto append = [&](const void* p, size_t bytes) {
              const uint8_t* b = static_cast<const uint8_t*>(p);
              out.insert(out.end(), b, b + bytes);
            };
            append(lvl.data(), sizeof(int64_t) * size_t(n));
            append(maxAbs.data(), sizeof(int32_t) * size_t(n));
            append(costZero.data(), sizeof(double) * size_t(n));
          };
          std::vector<uint8_t> expected, actual;
          run(plain, expected);
          run(tested, actual);
          ASSERT_EQ(expected.size(), actual.size());
          const auto diff = std::mismatch(expected.begin(), expected.end(), actual.begin());
          ASSERT_TRUE(diff.first == expected.end())
            << "qBits " << qBits << ": outputs differ at byte " << (diff.first - expected.begin()) << " of "
            << expected.size() << " (lvl, then maxAbs, then costZero)";
        }
      }
    }
  }
}

// Every count 0..n of non-zero levels (of any sign and size) over lengths that reach the
// 16- and 32-level steps, the 4- and 8-level steps and the single-level tail.
TEST_P(RdoqKernelForms, CountNonZeroMatchesThePlainForm)
{
  for (int n : { 0, 1, 3, 4, 12, 16, 20, 31, 32, 40, 64, 100, 256, 1024, 4096, 16384 })
  {
    SCOPED_TRACE(::testing::Message() << n << " levels");
    GuardedBlock<TCoeff> levels(n, 1, n, rng.uniform(0, 7));
    const int density = rng.uniform(0, 4);  // 0: all zero, 4: all non-zero
    levels.fill([&](int, int) {
      if (rng.uniform(0, 3) >= density)
      {
        return 0;
      }
      return rng.oneIn(8) ? (rng.oneIn(2) ? INT_MIN : INT_MAX) : rng.uniform(-40, 40) | 1;
    });
    EXPECT_EQ(tested.countNonZero(levels.data(), n), plain.countNonZero(levels.data(), n));
    EXPECT_TRUE(levels.guardsIntact());
  }
  const std::vector<TCoeff> known{ 0, 5, 0, -1, 0, 0, INT_MIN, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7 };
  EXPECT_EQ(tested.countNonZero(known.data(), int(known.size())), 4);
}

INSTANTIATE_TEST_SUITE_P(Forms, RdoqKernelForms, ::testing::Values(KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41, KERNEL_ISA_AVX2),
                         [](const ::testing::TestParamInfo<KernelIsa>& info) { return kernelIsaName(info.param); });
}  // namespace
