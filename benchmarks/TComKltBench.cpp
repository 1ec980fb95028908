// The template-matching KLT on blocks of side 4 to 32: the kernels in both forms ("plain",
// "sse41") and the basis derivation of each method. Names "<operation>/<variant>/<side>".

#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "TLibCommon/TComKltKernels.h"
#include "TLibCommon/TComTrQuant.h"

namespace
{
// A random 16-bit basis, 10-bit residuals, sparse levels and two 10-bit patches.
struct KltBuffers
{
  // Sized for the largest block, and smaller ones use the front of each array: the kernels take n
  // * n as the vector length, so side 32 reads 1024 residuals and a basis of 1024 x 1024 entries.
  std::vector<int16_t> basis;
  std::vector<TCoeff> residual, levels, out;
  std::vector<Pel> patchA, patchB;

  KltBuffers()
    : basis(KLT_MAX_DIMENSION * KLT_MAX_DIMENSION), residual(KLT_MAX_DIMENSION), levels(KLT_MAX_DIMENSION),
      out(KLT_MAX_DIMENSION), patchA(KLT_MAX_PATCH_SIZE * KLT_MAX_PATCH_SIZE),
      patchB(KLT_MAX_PATCH_SIZE * KLT_MAX_PATCH_SIZE)
  {
    // A fixed seed gives the plain and the vector form the same input in each run, so their times
    // can be compared.
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> b(-32767, 32767), r(-1023, 1023), s(0, 1023), sparse(0, 7);
    for (int16_t& v : basis)
    {
      v = int16_t(b(rng));
    }
    for (int i = 0; i < KLT_MAX_DIMENSION; i++)
    {
      residual[i] = r(rng);
      // About one level in eight is nonzero; the others are zero.
      levels[i] = sparse(rng) == 0 ? r(rng) : 0;
    }
    for (size_t i = 0; i < patchA.size(); i++)
    {
      patchA[i] = Pel(s(rng));
      patchB[i] = Pel(s(rng));
    }
  }
};

// Built on the first call and then shared by the kernel benchmarks. The products write only to
// out, so the inputs stay the same whichever benchmarks are selected.
KltBuffers& buffers()
{
  static KltBuffers buf;
  return buf;
}

// Counts samples rather than blocks. The cast to int64_t comes before the multiplications by the
// side, which keeps the product in 64 bits.
void setItems(benchmark::State& state, int side) { state.SetItemsProcessed(state.iterations() * int64_t(side) * side); }

// The forward or the inverse product of a block.
void productKernel(benchmark::State& state, KernelIsa isa, bool inverse)
{
  const int n = int(state.range(0));
  const KltKernels& k = getKltKernels(isa);
  KltBuffers& b = buffers();
  for (auto _ : state)
  {
    if (inverse)
    {
      k.inverse(b.basis.data(), b.levels.data(), b.out.data(), n * n, 15);
    }
    else
    {
      k.forward(b.basis.data(), b.residual.data(), b.out.data(), n * n, 15);
    }
    // Makes the compiler treat the stores to out as visible, so the product can't be dropped as
    // unused work.
    benchmark::ClobberMemory();
  }
  setItems(state, n);
}

// The whole patch without an early stop, as for the candidates that enter the list.
void patchCostKernel(benchmark::State& state, KernelIsa isa)
{
  const int n = int(state.range(0));
  // The patch is the block plus a template 3 samples thick, so sides 4 to 32 give patches of 7 to
  // 35. Rows are packed, with p as the stride too.
  const int p = n + 3;
  const KltKernels& k = getKltKernels(isa);
  KltBuffers& b = buffers();
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(k.patchCost(b.patchA.data(), p, b.patchB.data(), p, p, 1 << 30));
  }
  setItems(state, p);
}

// The cost of the template alone, from the same patches as patchCostKernel. The item count is
// again the full p x p square, so both rates are per patch sample and compare directly as time per
// patch.
void templateCostKernel(benchmark::State& state, KernelIsa isa)
{
  const int n = int(state.range(0));
  const int p = n + 3;
  const KltKernels& k = getKltKernels(isa);
  KltBuffers& b = buffers();
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(k.templateCost(b.patchA.data(), p, b.patchB.data(), p, n, 3, 1 << 30));
  }
  setItems(state, p);
}

// One basis from 100 random training samples: covariance (4, 8) or Gram matrix (16, 32).
void deriveBasis(benchmark::State& state)
{
  const int n = int(state.range(0));
  TComTrQuant trQuant;
  trQuant.configure(MAX_TRANSFORM_SIZE, 3);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> d(-40, 40);
  // Each candidate slot that the derivation is told to use gets its n * n samples here, before the
  // timed loop, so only the derivation is measured.
  for (int k = 0; k < KLT_MAX_CANDIDATES; k++)
  {
    for (int i = 0; i < n * n; i++)
    {
      trQuant.getKltTrainingSamples(k)[i] = int16_t(d(rng));
    }
  }
  for (auto _ : state)
  {
    benchmark::DoNotOptimize(trQuant.deriveKltBasis(n, KLT_MAX_CANDIDATES));
  }
  setItems(state, n);
}

// The lambda runs while the namespace's constants are initialized, which registers the cases
// before main starts. Range with multiplier 2 gives the sides 4, 8, 16 and 32.
const bool kRegistered = [] {
  benchmark::RegisterBenchmark("deriveKltBasis/100", deriveBasis)->RangeMultiplier(2)->Range(4, 32);
  for (KernelIsa isa : { KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41 })
  {
    const std::string form = kernelIsaName(isa);
    benchmark::RegisterBenchmark(("kltForward/" + form).c_str(), productKernel, isa, false)
      ->RangeMultiplier(2)
      ->Range(4, 32);
    benchmark::RegisterBenchmark(("kltInverse/" + form).c_str(), productKernel, isa, true)
      ->RangeMultiplier(2)
      ->Range(4, 32);
    benchmark::RegisterBenchmark(("kltPatchCost/" + form).c_str(), patchCostKernel, isa)
      ->RangeMultiplier(2)
      ->Range(4, 32);
    benchmark::RegisterBenchmark(("kltTemplateCost/" + form).c_str(), templateCostKernel, isa)
      ->RangeMultiplier(2)
      ->Range(4, 32);
  }
  return true;
}();
}  // namespace
