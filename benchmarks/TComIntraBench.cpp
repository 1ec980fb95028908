// Intra kernels, each form timed on 10-bit square blocks of side 4 to 128: the planar
// prediction from a reference array of the block's size, n angular rows, the transpose. Names are
// "<kernel>/<form>/<side>", so both forms of one size stand in the same run.

#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "TLibCommon/TComIntraKernels.h"
#include "TLibCommon/TComRom.h"
#include "KernelBenchSupport.h"

namespace
{
const int kRefStride = 2 * MAX_CU_SIZE + 1;  // the reference array of a 128 x 128 block

struct IntraBuffers
{
  std::vector<Pel> ref, dst;

  IntraBuffers() : ref(size_t(kRefStride) * kRefStride), dst(size_t(MAX_CU_SIZE) * MAX_CU_SIZE)
  {
    std::mt19937 rng(2468);
    std::uniform_int_distribution<int> sample(0, 1023);
    for (Pel& s : ref)
    {
      s = Pel(sample(rng));
    }
  }
  void prepare(int) { initGlobalTables(); }
};

using KernelBench = vexbench::KernelBench<IntraKernels, IntraBuffers>;

const KernelBench kBenches[] = {
  { "predictPlanar",
    [](const IntraKernels& k, IntraBuffers& buf, int n) {
      k.predictPlanar(buf.ref.data() + kRefStride + 1, kRefStride, buf.dst.data(), MAX_CU_SIZE, n, n);
    } },
  // An angular block: n rows of n samples at a fractional phase from one main reference.
  { "angularFourTap",
    [](const IntraKernels& k, IntraBuffers& buf, int n) {
      for (int y = 0; y < n; y++)
      {
        k.angularRowFourTap(buf.ref.data() + y, buf.dst.data() + y * MAX_CU_SIZE, n,
                            g_intraSharpInterpolationTaps[((y * 13 + 5) & 31) | 1], n <= 8, 0, 1023);
      }
    } },
  { "angularTwoTap",
    [](const IntraKernels& k, IntraBuffers& buf, int n) {
      for (int y = 0; y < n; y++)
      {
        k.angularRowTwoTap(buf.ref.data() + y, buf.dst.data() + y * MAX_CU_SIZE, n, ((y * 13 + 5) & 31) | 1);
      }
    } },
  // The transpose of a horizontal mode's prediction, from the 128-stride work block.
  { "transposeBlock",
    [](const IntraKernels& k, IntraBuffers& buf, int n) {
      k.transposeBlock(buf.ref.data(), MAX_CU_SIZE, buf.dst.data(), MAX_CU_SIZE, n, n);
    } },
};

const bool kRegistered = vexbench::registerKernelBenches(kBenches, &getIntraKernels);
}  // namespace
