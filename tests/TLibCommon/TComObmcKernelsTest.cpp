// OBMC blend kernels: every vector form against the plain form on seeded random blocks,
// for the rows of above and below edges and the columns of left and right edges, every
// line count, blend and remove, and any 16-bit samples (which reach the wrap of the
// 16-bit store).

#include <gtest/gtest.h>

#include "TLibCommon/TComObmcKernels.h"
#include "common/KernelHarness.h"

namespace
{
using vextest::GuardedBlock;
using vextest::SampleFill;

class ObmcKernelMatchTest : public ::testing::TestWithParam<KernelIsa>
{
protected:
  const ObmcKernels& plain = getObmcKernels(KERNEL_ISA_PLAIN);
  const ObmcKernels& tested = getObmcKernels(GetParam());
  vextest::KernelRng rng;
};

std::string formName(const ::testing::TestParamInfo<KernelIsa>& info)
{
  return kernelIsaName(info.param);
}

INSTANTIATE_TEST_SUITE_P(VectorForms, ObmcKernelMatchTest, ::testing::Values(KERNEL_ISA_SSE41), formName);

// Edges as the prediction walks them: 0 above, 1 left, 2 below, 3 right.
const char* const kEdgeNames[] = { "above", "left", "below", "right" };

TEST_P(ObmcKernelMatchTest, BlendLinesAtEveryEdge)
{
  vextest::forEachBlockSize(vextest::anyBlockSides(), vextest::anyBlockSides(), [&](int w, int h) {
    for (int edge = 0; edge < 4; edge++)
    {
      const bool rows = edge == 0 || edge == 2;
      const bool fromEnd = edge >= 2;
      for (int numLines = 1; numLines <= std::min(OBMC_MAX_LINES, rows ? h : w); numLines++)
      {
        for (bool remove : { false, true })
        {
          const SampleFill fill = vextest::randomSampleFill(rng);
          const bool wide = rng.oneIn(2);
          const int lo = wide ? INT16_MIN : 0;
          const int hi = wide ? INT16_MAX : 1023;
          SCOPED_TRACE(::testing::Message() << kEdgeNames[edge] << ", " << numLines << " lines, "
                                            << (remove ? "remove" : "blend") << ", "
                                            << vextest::sampleFillName(fill) << (wide ? ", 16-bit" : ", 10-bit"));
          const GuardedBlock<Pel> neighbour = vextest::randomFilledBlock<Pel>(rng, w, h, fill, lo, hi);
          const GuardedBlock<Pel> block = vextest::randomFilledBlock<Pel>(rng, w, h, fill, lo, hi);
          EXPECT_TRUE(vextest::outputsMatch(plain, tested, block, [&](const ObmcKernels& k, GuardedBlock<Pel>& d) {
            k.blendLines(d.data(), d.stride(), neighbour.data(), neighbour.stride(), w, h, rows, fromEnd, numLines,
                         remove);
          }));
        }
      }
    }
  });
}
}  // namespace
