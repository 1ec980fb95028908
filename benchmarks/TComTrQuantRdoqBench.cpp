// RDOQ kernels, each timed in every form on square TUs of side 4 to 128, named
// "<kernel>/<form>/<side>", so the plain and the vector time of one kernel and size
// stand in the same run.

#include <random>
#include <vector>

#include <benchmark/benchmark.h>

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
}  // namespace
