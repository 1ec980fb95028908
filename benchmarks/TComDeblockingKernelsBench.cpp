// The deblocking edge kernels in every form on edges of 4 to 128 samples, named
// "<kernel>/<form>/<length>": a luma edge of length / 4 segments, or a chroma run of length
// lines, across a vertical or a horizontal edge of a 10-bit plane whose two sides differ by
// a small step under noise, at the tc and beta of QP 37 (most segments filtered, normal and
// strong). The kernels filter in place, so later iterations see the samples of earlier ones.

#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "TLibCommon/TComDeblockingKernels.h"
#include "TLibCommon/TComDeblockingTables.h"
#include "KernelBenchSupport.h"

namespace
{
const int kStride = 144;
const int kEdge = 8;  // the edge lies between columns (rows) kEdge - 1 and kEdge
const int kMaxLength = 128;
const int kQp = 37;
const int kBitDepth = 10;

struct EdgeBuffers
{
  std::vector<Pel> plane;
  DeblockLumaParams luma[kMaxLength / 4];
  DeblockChromaParams chroma;

  EdgeBuffers() : plane(kStride * kStride)
  {
    std::mt19937 rng(37);
    std::uniform_int_distribution<int> noise(-3, 3);
    for (int y = 0; y < kStride; y++)
    {
      for (int x = 0; x < kStride; x++)
      {
        const int step = (x >= kEdge ? 12 : 0) + (y >= kEdge ? 8 : 0);
        plane[y * kStride + x] = Pel(500 + step + noise(rng));
      }
    }
    const int scale = 1 << (kBitDepth - 8);
    const int tc = DeblockingTables::tcTable[kQp + 2] * scale;
    const int beta = DeblockingTables::betaTable[kQp] * scale;
    const Pel maxValue = Pel((1 << kBitDepth) - 1);
    for (DeblockLumaParams& p : luma)
    {
      p = { tc, beta, false, false, 0, maxValue };
    }
    chroma = { tc, false, false, 0, maxValue };
  }

  void prepare(int) {}
  Pel* verticalEdge() { return &plane[kEdge]; }
  Pel* horizontalEdge() { return &plane[kEdge * kStride]; }
};

using KernelBench = vexbench::KernelBench<DeblockingKernels, EdgeBuffers>;

const KernelBench kBenches[] = {
  { "deblockLumaEdgeVer",
    [](const DeblockingKernels& k, EdgeBuffers& b, int n) {
      k.filterLumaEdge[EDGE_DIR_VER](b.verticalEdge(), kStride, n / 4, b.luma);
    } },
  { "deblockLumaEdgeHor",
    [](const DeblockingKernels& k, EdgeBuffers& b, int n) {
      k.filterLumaEdge[EDGE_DIR_HOR](b.horizontalEdge(), kStride, n / 4, b.luma);
    } },
  { "deblockChromaLinesVer",
    [](const DeblockingKernels& k, EdgeBuffers& b, int n) {
      k.filterChromaLines[EDGE_DIR_VER](b.verticalEdge(), kStride, n, b.chroma);
    } },
  { "deblockChromaLinesHor",
    [](const DeblockingKernels& k, EdgeBuffers& b, int n) {
      k.filterChromaLines[EDGE_DIR_HOR](b.horizontalEdge(), kStride, n, b.chroma);
    } },
};

const bool kRegistered = vexbench::registerKernelBenches(kBenches, getDeblockingKernels);
}  // namespace
