// The CNN loop-filter kernel: every vector form against the plain form on seeded random
// network outputs of every width and height class, with the values that reach each
// branch (below and above the bounds, exactly on them, just below a whole sample, NaN
// and infinities).

#include <gtest/gtest.h>

#include <limits>

#include "TLibCommon/TComCNNLoopFilterKernels.h"
#include "common/KernelHarness.h"

namespace
{
using vextest::GuardedBlock;

class CnnLoopFilterKernelMatchTest : public ::testing::TestWithParam<KernelIsa>
{
protected:
  // A network output value: mostly sample / 1023 in and around [0, 1], the rest special.
  float randomOutput(int lo, int hi)
  {
    switch (rng.uniform(0, 9))
    {
    case 0: return std::numeric_limits<float>::quiet_NaN();
    case 1: return rng.oneIn(2) ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    case 2: return float(rng.oneIn(2) ? lo : hi) / 1023.0f;
    case 3: return (float(rng.uniform(0, 1023)) - 0.001f) / 1023.0f;
    case 4: return rng.bits<float>();
    default: return float(rng.uniform(-20000, 1043000)) / 1000000.0f;
    }
  }

  const CnnLoopFilterKernels& plain = getCnnLoopFilterKernels(KERNEL_ISA_PLAIN);
  const CnnLoopFilterKernels& tested = getCnnLoopFilterKernels(GetParam());
  vextest::KernelRng rng;
};

std::string formName(const ::testing::TestParamInfo<KernelIsa>& info)
{
  return kernelIsaName(info.param);
}

INSTANTIATE_TEST_SUITE_P(VectorForms, CnnLoopFilterKernelMatchTest, ::testing::Values(KERNEL_ISA_SSE41), formName);

TEST_P(CnnLoopFilterKernelMatchTest, NetworkOutputToSamples)
{
  vextest::forEachBlockSize(vextest::anyBlockSides(), vextest::anyBlockSides(), [&](int w, int h) {
    for (int bitDepth : { 8, 10, 12 })
    {
      const auto bounds = rng.oneIn(2) ? std::make_pair(int16_t(0), int16_t(vextest::maxSampleValue(bitDepth)))
                                       : vextest::randomClipBounds(rng, bitDepth);
      SCOPED_TRACE(::testing::Message() << "bounds [" << bounds.first << ", " << bounds.second << "]");
      // The kernel reads width values per row (the network's output layout).
      std::vector<float> output(size_t(w) * size_t(h));
      for (float& v : output)
      {
        v = randomOutput(bounds.first, bounds.second);
      }
      GuardedBlock<Pel> dst = vextest::randomGeometryBlock<Pel>(rng, w, h);
      vextest::fillSamples(dst, rng, vextest::SampleFill::Random, INT16_MIN, INT16_MAX);
      EXPECT_TRUE(vextest::outputsMatch(plain, tested, dst, [&](const CnnLoopFilterKernels& k, GuardedBlock<Pel>& d) {
        k.networkOutputToSamples(output.data(), w, h, d.data(), d.stride(), bounds.first, bounds.second);
      }));
    }
  });
}
}  // namespace
