// Interpolation kernels, each form timed on 10-bit square blocks of side 8, 16, 32 and 64
// (and chroma blocks 2 wide and 2, 4 or 8 high) inside a picture-wide stride: luma 8-tap
// and chroma 4-tap, one pass (horizontal,
// samples to samples) and two passes (horizontal into intermediate samples over
// side + N - 1 rows, then vertical back to samples), as a block prediction at a
// fractional position runs them. Benchmarks are named "<filter>/<passes>/<form>/<side>",
// so the plain and the vector time of one case stand in the same run.

#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "TLibCommon/TComInterpolationFilter.h"

namespace
{
const int kStride = 208;  // samples per row of every buffer, wider than any block plus taps
const int kRows = 80;
const int kBitDepth = 10;

struct InterpBuffers
{
  std::vector<Pel> src, tmp, dst;

  InterpBuffers() : src(kStride * kRows), tmp(kStride * kRows), dst(kStride * kRows)
  {
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> sample(0, (1 << kBitDepth) - 1);
    for (Pel& s : src)
    {
      s = Pel(sample(rng));
    }
  }
};

struct FilterCase
{
  const char* name;
  int numTaps;
  const TFilterCoeff* coeff;
  bool twoColumns;  // blocks 2 wide and side high (the chroma of 4-wide luma blocks)
};

const FilterCase kFilters[] = {
  { "luma8tap", NTAPS_LUMA, g_lumaInterpolationTaps[6], false },
  { "chroma4tap", NTAPS_CHROMA, g_chromaInterpolationTaps[11], false },
  { "chroma4tap2wide", NTAPS_CHROMA, g_chromaInterpolationTaps[11], true },
};

void runInterpolation(benchmark::State& state, KernelIsa isa, FilterCase filter, bool twoPass)
{
  const InterpolationKernels& k = getInterpolationKernels(isa);
  const int side = int(state.range(0));
  const int width = filter.twoColumns ? 2 : side;
  const int n = filter.numTaps;
  int firstOffset, firstShift, lastOffset, lastShift, oneOffset, oneShift;
  TComInterpolationFilter::getPassRounding(true, false, kBitDepth, firstOffset, firstShift);
  TComInterpolationFilter::getPassRounding(false, true, kBitDepth, lastOffset, lastShift);
  TComInterpolationFilter::getPassRounding(true, true, kBitDepth, oneOffset, oneShift);
  const Pel maxVal = Pel((1 << kBitDepth) - 1);
  InterpBuffers buf;
  const Pel* src = buf.src.data();  // the taps' first sample and row
  for (auto _ : state)
  {
    if (twoPass)
    {
      k.get(n, false)(src, kStride, buf.tmp.data(), kStride, filter.coeff, width, side + n - 1, false, 0, 0,
                      firstOffset, firstShift);
      k.get(n, true)(buf.tmp.data(), kStride, buf.dst.data(), kStride, filter.coeff, width, side, true, 0, maxVal,
                     lastOffset, lastShift);
    }
    else
    {
      k.get(n, false)(src, kStride, buf.dst.data(), kStride, filter.coeff, width, side, true, 0, maxVal, oneOffset,
                      oneShift);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(width) * side);
}

const bool kRegistered = [] {
  for (const FilterCase& filter : kFilters)
  {
    for (bool twoPass : { false, true })
    {
      for (KernelIsa isa : { KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41, KERNEL_ISA_AVX2 })
      {
        if (!kernelIsaSupported(isa))
        {
          continue;
        }
        const std::string name =
          std::string(filter.name) + (twoPass ? "/twoPass/" : "/onePass/") + kernelIsaName(isa);
        auto* bench = benchmark::RegisterBenchmark(name.c_str(), runInterpolation, isa, filter, twoPass);
        filter.twoColumns ? bench->Arg(2)->Arg(4)->Arg(8) : bench->Arg(8)->Arg(16)->Arg(32)->Arg(64);
      }
    }
  }
  return true;
}();
}  // namespace
