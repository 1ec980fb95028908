// The OBMC blend kernel in every form: the four lines of the rows of an above edge and of
// the columns of a left edge, and the two lines of a narrow blend, of square blocks of
// side 4 to 128 inside a picture-wide stride. Names are "<kernel>/<form>/<side>", so both
// forms of one kernel and size stand in one run.

#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "TLibCommon/TComObmcKernels.h"
#include "KernelBenchSupport.h"

namespace
{
const int kStride = 208;  // samples per row of every buffer, wider than any block
const int kMaxSide = 128;

// A prediction and a neighbour prediction of 10-bit samples.
struct BenchBuffers
{
  std::vector<Pel> block, neighbour;

  BenchBuffers() : block(kStride * kMaxSide), neighbour(kStride * kMaxSide)
  {
    std::mt19937 rng(2718);
    std::uniform_int_distribution<int> sample(0, 1023);
    for (size_t i = 0; i < block.size(); i++)
    {
      block[i] = Pel(sample(rng));
      neighbour[i] = Pel(sample(rng));
    }
  }
  void prepare(int) {}
};

using KernelBench = vexbench::KernelBench<ObmcKernels, BenchBuffers>;

const KernelBench kBenches[] = {
  { "obmcBlendRows",
    [](const ObmcKernels& k, BenchBuffers& buf, int n) {
      k.blendLines(buf.block.data(), kStride, buf.neighbour.data(), kStride, n, n, true, false, 4, false);
    } },
  { "obmcBlendColumns",
    [](const ObmcKernels& k, BenchBuffers& buf, int n) {
      k.blendLines(buf.block.data(), kStride, buf.neighbour.data(), kStride, n, n, false, false, 4, false);
    } },
  { "obmcBlendNarrowColumns",
    [](const ObmcKernels& k, BenchBuffers& buf, int n) {
      k.blendLines(buf.block.data(), kStride, buf.neighbour.data(), kStride, n, n, false, true, 2, false);
    } },
};

const bool kRegistered = vexbench::registerKernelBenches(kBenches, getObmcKernels);
}  // namespace
