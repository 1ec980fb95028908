// RDOQ kernels, each timed in every form on square TUs of side 4 to 128, named
// "<kernel>/<form>/<side>", so the plain and the vector time of one kernel and size
// stand in the same run; and the whole of quantiseRdo on luma TUs of side 4 to 64
// ("quantiseRdo/<side>", with the kernel set VEX_KERNEL_ISA chooses), for the serial
// decisions around the kernels.

#include <cmath>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComTrQuant.h"
#include "TLibCommon/TComTrQuantRdoqKernels.h"
#include "KernelBenchSupport.h"

namespace
{
const int kMaxCoeffs = 128 * 128;

// Coefficients of a 10-bit residual after the forward transform (zero beyond the 32nd
// frequency of a side, as the transforms leave them), a scaling-list table and its
// error scales, and the outputs (maxAbs starts as levels for the count).
struct BenchBuffers
{
  std::vector<TCoeff> coeff;
  std::vector<int32_t> table, maxAbs;
  std::vector<double> error, costZero;
  std::vector<int64_t> lvl;

  BenchBuffers()
    : coeff(kMaxCoeffs), table(kMaxCoeffs), maxAbs(kMaxCoeffs), error(kMaxCoeffs), costZero(kMaxCoeffs),
      lvl(kMaxCoeffs)
  {
    std::mt19937 rng(2468);
    std::uniform_int_distribution<int> value(-4000, 4000), scale(10000, 30000);
    for (int i = 0; i < kMaxCoeffs; i++)
    {
      table[size_t(i)] = scale(rng);
      error[size_t(i)] = 1.0 / double(scale(rng));
    }
    m_values.resize(kMaxCoeffs);
    for (TCoeff& v : m_values)
    {
      v = value(rng);
    }
  }

  void prepare(int side)
  {
    for (int i = 0; i < kMaxCoeffs; i++)
    {
      maxAbs[size_t(i)] = m_values[size_t(i)] % 3 == 0 ? m_values[size_t(i)] : 0;
    }
    for (int y = 0; y < side; y++)
    {
      for (int x = 0; x < side; x++)
      {
        coeff[size_t(y * side + x)] = (x < 32 && y < 32) ? m_values[size_t(y * side + x)] : 0;
      }
    }
  }

private:
  std::vector<TCoeff> m_values;
};

using KernelBench = vexbench::KernelBench<RdoqKernels, BenchBuffers>;

// QP 32 on a 16 x 16 TU of 8-bit video: per 5, qBits 14 + 5 + 3.
const RdoqLevelBounds kBounds = { 22, (int64_t(1) << 31) - 1 - (int64_t(1) << 21), 32767 };

const KernelBench kBenches[] = {
  { "rdoqScaledLevels",
    [](const RdoqKernels& k, BenchBuffers& buf, int n) {
      k.scaledLevels(buf.coeff.data(), n * n, RdoqScales(nullptr, nullptr, 16384, 1.0 / 4096, false), kBounds,
                     buf.lvl.data(), buf.maxAbs.data(), buf.costZero.data());
    } },
  { "rdoqScaledLevelsScalingList",
    [](const RdoqKernels& k, BenchBuffers& buf, int n) {
      k.scaledLevels(buf.coeff.data(), n * n, RdoqScales(buf.table.data(), buf.error.data(), 0, 0, false), kBounds,
                     buf.lvl.data(), buf.maxAbs.data(), buf.costZero.data());
    } },
  { "countNonZero",  // the levels of a 32 x 32 corner, about one in three non-zero
    [](const RdoqKernels& k, BenchBuffers& buf, int n) {
      benchmark::DoNotOptimize(k.countNonZero(buf.maxAbs.data(), n * n));
    } },
};

const bool kRegistered = vexbench::registerKernelBenches(kBenches, getRdoqKernels);

// Intra-like luma TUs at QP 32 of 8-bit video: coefficients of a decaying spectrum (about
// a third non-zero near DC, few beyond the eighth frequency), estimates of a plausible
// spread (each context 0.1 to 3 bits per bin), sign hiding on; 32 blocks cycled through.
void quantiseRdoBench(benchmark::State& state)
{
  static const bool tables = [] {
    initGlobalTables();
    return true;
  }();
  (void)tables;
  const int side = int(state.range(0));
  TComTrQuant trQuant;
  trQuant.configure(MAX_TRANSFORM_SIZE, 0, true, true, false, true);
  const int dynamicRange[MAX_NUM_CHANNEL_TYPE] = { 15, 15 };
  const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
  trQuant.fillFlatQuantTables(dynamicRange, bitDepths);
  trQuant.setLambda(60.0);
  std::mt19937 rng(97531);
  std::uniform_int_distribution<int> bin(3277, 98304);
  CoeffBitEstimates& bits = *trQuant.getEstimatedBits();
  int32_t* raw = reinterpret_cast<int32_t*>(&bits);
  for (size_t i = 0; i < sizeof(CoeffBitEstimates) / sizeof(int32_t); i++)
  {
    raw[i] = bin(rng);
  }
  for (int ch = 0; ch < 2; ch++)
  {
    for (int g = 0; g < NUM_LAST_POSITION_BIT_GROUPS; g++)
    {
      bits.lastXBits[ch][g] = bits.lastYBits[ch][g] = (g + 1) * 40000;
    }
  }
  std::fill(bits.riceStatistics, bits.riceStatistics + NUM_RICE_STATISTICS_SETS, 4);

  TrQuantTuParams tu;
  tu.compID = COMPONENT_Y;
  tu.width = tu.height = side;
  tu.bitDepth = 8;
  tu.scanType = SCAN_DIAG;
  tu.isIntra = true;
  tu.signDataHiding = true;
  int log2Side = 0;
  while ((1 << log2Side) < side)
  {
    log2Side++;
  }
  tu.scan = ScanOrderTables[SCAN_GROUPED_4x4][SCAN_DIAG][log2Side][log2Side];
  const QuantParams qp(32, CHANNEL_TYPE_LUMA, 0, 0, CHROMA_420);
  const int step = 1 << (qp.per + tu.transformShift());  // about one quantisation step
  const int numBlocks = 32;
  std::vector<std::vector<TCoeff>> blocks(numBlocks, std::vector<TCoeff>(size_t(side) * side, 0));
  std::uniform_real_distribution<double> u(0, 1);
  for (std::vector<TCoeff>& block : blocks)
  {
    for (int y = 0; y < std::min(side, 32); y++)
    {
      for (int x = 0; x < std::min(side, 32); x++)
      {
        const double scale = 6.0 * step / (1.0 + 0.8 * (x + y));
        const double v = scale * std::log(1.0 / std::max(1e-9, u(rng))) * 0.5;
        block[size_t(y * side + x)] = TCoeff((rng() & 1) ? -v : v);
      }
    }
  }
  std::vector<TCoeff> levels(size_t(side) * side), fine(size_t(side) * side);
  size_t next = 0;
  for (auto _ : state)
  {
    TCoeff absSum = 0;
    trQuant.quantiseRdo(tu, blocks[next].data(), levels.data(), fine.data(), absSum, qp);
    benchmark::DoNotOptimize(absSum);
    next = (next + 1) % blocks.size();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
}
BENCHMARK(quantiseRdoBench)->Name("quantiseRdo")->RangeMultiplier(2)->Range(4, 64);
}  // namespace
