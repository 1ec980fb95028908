// KLT kernels: known answers of the template costs and of the 64-bit matrix products on
// every form, then every vector form against the plain form on seeded random inputs.

#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComKltKernels.h"
#include "common/KernelHarness.h"

namespace
{
using vextest::GuardedBlock;
using vextest::KernelRng;

std::string formName(const ::testing::TestParamInfo<KernelIsa>& info) { return kernelIsaName(info.param); }

const int kBlockSizes[] = { 4, 8, 16, 32 };
const int kTemplate = 3;

class KltKernelFormTest : public ::testing::TestWithParam<KernelIsa>
{
protected:
  const KltKernels& k = getKltKernels(GetParam());
};

INSTANTIATE_TEST_SUITE_P(AllForms, KltKernelFormTest, ::testing::Values(KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41),
                         formName);

// A patch of ones against zeros: the template cost counts the L-shape only, the patch cost
// every sample, and both stop after the row where the running sum first passes worstCost.
TEST_P(KltKernelFormTest, CostsCountTheirAreaAndStopAfterTheRowThatPassesTheWorstCost)
{
  for (int N : kBlockSizes)
  {
    SCOPED_TRACE(::testing::Message() << "block " << N);
    const int P = N + kTemplate;
    GuardedBlock<Pel> ones(P, P, P + 5, 1), zeros(P, P, P + 2, 3);
    ones.fill([](int, int) { return 1; });
    zeros.fill([](int, int) { return 0; });
    const int noLimit = 1 << 30;
    EXPECT_EQ(k.templateCost(ones.data(), ones.stride(), zeros.data(), zeros.stride(), N, kTemplate, noLimit),
              P * P - N * N);
    EXPECT_EQ(k.patchCost(ones.data(), ones.stride(), zeros.data(), zeros.stride(), P, noLimit), P * P);
    // Template rows 0..2 hold P each; a worst cost of P stops after row 1 (sum 2P).
    EXPECT_EQ(k.templateCost(ones.data(), ones.stride(), zeros.data(), zeros.stride(), N, kTemplate, P), 2 * P);
    // A worst cost equal to a row boundary does not stop there: the sum must exceed it.
    EXPECT_EQ(k.patchCost(ones.data(), ones.stride(), zeros.data(), zeros.stride(), P, 3 * P), 4 * P);
    EXPECT_TRUE(ones.guardsIntact());
    EXPECT_TRUE(zeros.guardsIntact());
  }
}

// The largest products of a 32 x 32 block pass 32 bits many times over; the sums are 64-bit
// and the result is the shifted sum.
TEST_P(KltKernelFormTest, ProductsAccumulateInSixtyFourBits)
{
  const int dim = 1024;
  const std::vector<int16_t> basis(size_t(dim) * dim, 32767);
  const std::vector<TCoeff> residual(dim, -32768);
  std::vector<TCoeff> coeff(dim, 7);
  const int shift = 10 + 2 * 5 - 5;  // 10-bit video, N = 32
  k.forward(basis.data(), residual.data(), coeff.data(), dim, shift);
  const int64_t sum = int64_t(dim) * 32767 * -32768;
  EXPECT_EQ(coeff[0], TCoeff((sum + (int64_t(1) << (shift - 1))) >> shift));
  EXPECT_EQ(coeff[dim - 1], coeff[0]);

  const std::vector<TCoeff> levels(dim, 1 << 22);
  std::vector<TCoeff> out(dim, 7);
  k.inverse(basis.data(), levels.data(), out.data(), dim, 15);
  const int64_t inverseSum = int64_t(dim) * 32767 * (1 << 22);
  EXPECT_EQ(out[5], TCoeff((inverseSum + (1 << 14)) >> 15));
}

class KltKernelMatchTest : public ::testing::TestWithParam<KernelIsa>
{
protected:
  const KltKernels& plain = getKltKernels(KERNEL_ISA_PLAIN);
  const KltKernels& tested = getKltKernels(GetParam());
  KernelRng rng;
};

INSTANTIATE_TEST_SUITE_P(VectorForms, KltKernelMatchTest, ::testing::Values(KERNEL_ISA_SSE41), formName);

// Every block size, 8, 10 and 15 bits with their extremes, with worst costs that stop the
// walk anywhere from the first row to never.
TEST_P(KltKernelMatchTest, TemplateAndPatchCosts)
{
  for (int bitDepth : { 8, 10, 15 })
  {
    SCOPED_TRACE(::testing::Message() << "bit depth " << bitDepth);
    for (int N : kBlockSizes)
    {
      SCOPED_TRACE(::testing::Message() << "block " << N);
      const int P = N + kTemplate;
      for (vextest::SampleFill fill : vextest::allSampleFills())
      {
        SCOPED_TRACE(vextest::sampleFillName(fill));
        const auto cur = vextest::randomFilledBlock<Pel>(rng, P, P, fill, 0, vextest::maxSampleValue(bitDepth));
        const auto ref = vextest::randomFilledBlock<Pel>(rng, P, P, vextest::randomSampleFill(rng), 0,
                                                         vextest::maxSampleValue(bitDepth));
        for (int trial = 0; trial < 8; trial++)
        {
          const int worst = trial == 0 ? (1 << 30) : rng.uniform(0, P * P << bitDepth >> 2);
          EXPECT_EQ(plain.templateCost(cur.data(), cur.stride(), ref.data(), ref.stride(), N, kTemplate, worst),
                    tested.templateCost(cur.data(), cur.stride(), ref.data(), ref.stride(), N, kTemplate, worst));
          EXPECT_EQ(plain.patchCost(cur.data(), cur.stride(), ref.data(), ref.stride(), P, worst),
                    tested.patchCost(cur.data(), cur.stride(), ref.data(), ref.stride(), P, worst));
        }
      }
    }
  }
}

// Random and extreme bases, residuals and coefficients (sparse ones too, as quantisation
// leaves them), with the shifts of 8 to 15 bits.
TEST_P(KltKernelMatchTest, ForwardAndInverseProducts)
{
  for (int N : kBlockSizes)
  {
    SCOPED_TRACE(::testing::Message() << "block " << N);
    const int dim = N * N;
    const int log2N = N == 4 ? 2 : N == 8 ? 3 : N == 16 ? 4 : 5;
    for (int trial = 0; trial < 4; trial++)
    {
      const bool extreme = trial == 1;
      std::vector<int16_t> basis(size_t(dim) * dim);
      for (int16_t& b : basis)
      {
        b = int16_t(extreme ? (rng.oneIn(2) ? 32767 : -32767) : rng.uniform(-32767, 32767));
      }
      GuardedBlock<TCoeff> residual(dim, 1, dim);
      residual.fill([&](int, int) { return extreme ? (rng.oneIn(2) ? 32767 : -32768) : rng.uniform(-32768, 32767); });
      GuardedBlock<TCoeff> levels(dim, 1, dim);
      const int coeffMax = trial == 3 ? (1 << 22) : 32767;
      levels.fill([&](int, int) { return rng.oneIn(trial == 2 ? 9 : 1) ? rng.uniform(-coeffMax - 1, coeffMax) : 0; });
      const int bitDepth = rng.uniform(8, 15);
      SCOPED_TRACE(::testing::Message() << "trial " << trial << ", bit depth " << bitDepth);
      const GuardedBlock<TCoeff> out(dim, 1, dim);
      EXPECT_TRUE(vextest::outputsMatch(plain, tested, out, [&](const KltKernels& k, GuardedBlock<TCoeff>& d) {
        k.forward(basis.data(), residual.data(), d.data(), dim, bitDepth + 2 * log2N - 5);
      }));
      EXPECT_TRUE(vextest::outputsMatch(plain, tested, out, [&](const KltKernels& k, GuardedBlock<TCoeff>& d) {
        k.inverse(basis.data(), levels.data(), d.data(), dim, 25 - bitDepth);
      }));
    }
  }
}
}  // namespace
