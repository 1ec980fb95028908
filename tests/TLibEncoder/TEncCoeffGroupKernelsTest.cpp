// Coefficient group pre-pass: every form against the template contexts the writer and the
// parser read from the levels themselves (TComTrQuant::getSignificanceContext and its
// kin), on seeded random TUs of every shape, luma and chroma, any order within the group,
// levels past the template cap among them; the group's shares land in its own 4x4 of the
// share block and nowhere else.

#include <algorithm>
#include <climits>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComCoeffTemplate.h"
#include "TLibEncoder/TEncCoeffGroupKernels.h"
#include "common/KernelHarness.h"

namespace
{
using vextest::KernelRng;

// Runs the test body once per instruction set; a skip in SetUp keeps the body from running, so
// unsupported instructions are not executed.
class CoeffGroupKernelForms : public ::testing::TestWithParam<KernelIsa>
{
protected:
  void SetUp() override
  {
    if (!kernelIsaSupported(GetParam()))
    {
      GTEST_SKIP() << "this processor does not run the " << kernelIsaName(GetParam()) << " forms";
    }
  }
  // Initialised while the fixture is constructed, before SetUp can skip: the lookup itself also
  // happens for an instruction set the processor lacks.
  const CoeffGroupKernels& tested = getCoeffGroupKernels(GetParam());
  KernelRng rng;
};

TEST_P(CoeffGroupKernelForms, ContextsRiceAndLevelsEqualTheTemplatesOfTheLevels)
{
  const int sides[] = { 4, 8, 16, 32 };
  const uint32_t kCanary = 0xA5A5A5A5u;
  for (int w : sides)
  {
    for (int h : sides)
    {
      for (int round = 0; round < 12; round++)
      {
        const bool chroma = rng.oneIn(2);
        // A level is non-zero when a draw from 0 to 3 is below the density, so density 1 fills
        // about a quarter of the TU.
        const int density = rng.uniform(0, 4);  // 0: all zero, 4: all non-zero
        SCOPED_TRACE(::testing::Message() << w << "x" << h << (chroma ? " chroma" : " luma") << " density "
                                          << density << " round " << round);
        std::vector<TCoeff> levels(size_t(w * h));
        for (TCoeff& v : levels)
        {
          const int kind = rng.uniform(0, 15);
          // Of the 16 kinds, one gives a very large level, three a medium one and twelve a 1 or 2,
          // so small sums and capped ones both occur.
          const TCoeff magnitude = kind == 0 ? rng.uniform(4000, 40000) : (kind < 4 ? rng.uniform(3, 60) : rng.uniform(1, 2));
          v = rng.uniform(0, 3) < density ? (rng.oneIn(2) ? -magnitude : magnitude) : 0;
        }
        // The sides are powers of two, so the count of trailing zeros is the logarithm: 32 gives
        // 5.
        const int log2Width = __builtin_ctz(uint32_t(w));
        const int stride = coeffctx::paddedTemplateStride(w);
        // The shares of every other coefficient are in place; the group's own hold a canary.
        std::vector<uint32_t> shares(size_t(stride) * (h + coeffctx::TEMPLATE_PADDING), 0);
        // Only the w x h positions are written; the padding to the right and below stays 0 for
        // templates that reach past the TU edge.
        for (int pos = 0; pos < w * h; pos++)
        {
          shares[coeffctx::paddedTemplateIndex(uint32_t(pos), log2Width)] = coeffctx::packedTemplateShare(levels[size_t(pos)]);
        }
        CoeffGroupGeometry group;
        group.log2Width = log2Width;
        const int x0 = 4 * rng.uniform(0, w / 4 - 1);
        const int y0 = 4 * rng.uniform(0, h / 4 - 1);
        // A raster position in the unpadded TU: with w = 16, x0 = 4 and y0 = 8 it is 132, and
        // diagonal0 is 12.
        group.origin = uint32_t(y0 * w + x0);
        group.diagonal0 = x0 + y0;
        // rasterOrder maps a scan entry to a position in the 4x4 group. A random permutation shows
        // up any form that relies on one particular scan.
        std::vector<uint8_t> order(16);
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), rng.engine());
        std::copy(order.begin(), order.end(), group.rasterOrder);
        // Copied before the canaries go in, so it holds the finished share block that the kernel
        // has to restore.
        std::vector<uint32_t> expectedShares = shares;
        for (int r = 0; r < 16; r++)
        {
          shares[size_t((y0 + r / 4) * stride + x0 + r % 4)] = kCanary;
        }

        CoeffGroupAnalysis out;
        // The levels are passed from the start of the TU, but the share pointer is already moved
        // to the group's first entry; the two bases must not be mixed up.
        tested.analyseGroup(levels.data(), shares.data() + coeffctx::paddedTemplateIndex(group.origin, log2Width),
                            stride, group, chroma, out);

        // Comparing the whole block catches both a canary left in the group and a write outside
        // it.
        ASSERT_EQ(shares, expectedShares);
        for (int i = 0; i < 16; i++)
        {
          const int r = group.rasterOrder[i];
          const int pos = int(group.origin) + (r / 4) * w + r % 4;
          const TCoeff level = levels[size_t(pos)];
          SCOPED_TRACE(::testing::Message() << "scan entry " << i << " at " << pos);
          EXPECT_EQ(out.sigCtx[i], TComTrQuant::getSignificanceContext(levels.data(), pos, w, h, chroma));
          EXPECT_EQ(out.greater1Ctx[i], TComTrQuant::getGreater1Context(levels.data(), pos, w, h, chroma));
          EXPECT_EQ(out.greater2Ctx[i], TComTrQuant::getGreater2Context(levels.data(), pos, w, h, chroma));
          EXPECT_EQ(out.riceParam[i], TComTrQuant::getRiceParameterFromTemplate(levels.data(), pos, w, h));
          // absLevel is indexed by raster position, whereas the contexts, the Rice parameters and
          // both masks go by scan entry. With rasterOrder[0] = 6, the first entry's context is
          // sigCtx[0] but its level is absLevel[6].
          EXPECT_EQ(out.absLevel[r], uint32_t(std::abs(level)));
          EXPECT_EQ((out.sigMask >> i) & 1, level != 0 ? 1u : 0u);
          EXPECT_EQ((out.signMask >> i) & 1, level < 0 ? 1u : 0u);
        }
        // Just 16 bits carry entries; the upper half must be zero, so that the masks can be tested
        // or counted as a whole.
        EXPECT_EQ(out.sigMask >> 16, 0u);
        EXPECT_EQ(out.signMask >> 16, 0u);
        // EXPECT failures do not stop the loops; this ends the test at the first bad TU instead of
        // repeating the report for up to 192 of them.
        if (HasFailure())
        {
          return;
        }
      }
    }
  }
}

// The ISA name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Forms, CoeffGroupKernelForms,
                         ::testing::Values(KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41, KERNEL_ISA_AVX2),
                         [](const ::testing::TestParamInfo<KernelIsa>& info) { return kernelIsaName(info.param); });
}  // namespace
