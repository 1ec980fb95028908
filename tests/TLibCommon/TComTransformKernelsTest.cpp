// One-dimensional transform kernels: the compact matrices, every kernel against the
// plain integer matrix product (with skipped lines, zeroed outputs, zero inputs and the
// inverse clip), and the vector forms of the kernel table against their plain forms.

#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComTrQuant.h"
#include "TLibCommon/TComTransformKernels.h"
#include "TLibCommon/TComTrQuantKernels.h"
#include "common/KernelHarness.h"

namespace
{
using vextest::GuardedBlock;
using vextest::KernelRng;

class TransformKernels : public ::testing::Test
{
protected:
  // Runs once before the first test of the suite, because the matrices and kernels read the global
  // tables.
  static void SetUpTestSuite() { initGlobalTables(); }
};

// The reference: y[k * lines + i] = (sum_n T[k][n] x[i * N + n] + r) >> shift.
std::vector<TCoeff> referenceForward(const int16_t* T, int N, const std::vector<TCoeff>& src, int shift, int lines,
                                     int skippedLines, int zeroedOutputs)
{
  // Starting from zero gives the expected value of skipped lines and zeroed outputs: a kernel must
  // write zeros there, not leave the old contents.
  std::vector<TCoeff> dst(size_t(N) * lines, 0);
  // Half of the divisor, for rounding to nearest. Shift 0 needs its own case, since 1 << -1 is
  // undefined.
  const int64_t add = shift > 0 ? int64_t(1) << (shift - 1) : 0;
  for (int i = 0; i < lines - skippedLines; i++)
  {
    for (int k = 0; k < N - zeroedOutputs; k++)
    {
      // Summed in 64 bits, so the reference stays exact for 128 products of full 16-bit inputs.
      int64_t sum = 0;
      for (int n = 0; n < N; n++)
      {
        sum += int64_t(T[k * N + n]) * src[size_t(i) * N + n];
      }
      dst[size_t(k) * lines + i] = TCoeff((sum + add) >> shift);
    }
  }
  return dst;
}

// The mirror of referenceForward: it reads coefficient k of line i at k * lines + i, multiplies by
// the transposed matrix and writes each line contiguously. It takes no count of zero inputs,
// because callers clear those coefficients and the full product then equals the shortened one.
std::vector<TCoeff> referenceInverse(const int16_t* T, int N, const std::vector<TCoeff>& src, int shift, int lines,
                                     int skippedLines, TCoeff clipMin, TCoeff clipMax)
{
  std::vector<TCoeff> dst(size_t(N) * lines, 0);
  const int64_t add = shift > 0 ? int64_t(1) << (shift - 1) : 0;
  for (int i = 0; i < lines - skippedLines; i++)
  {
    for (int n = 0; n < N; n++)
    {
      int64_t sum = 0;
      for (int k = 0; k < N; k++)
      {
        sum += int64_t(T[k * N + n]) * src[size_t(k) * lines + i];
      }
      // The clip comes after rounding and shifting, and is done in 64 bits so that the narrowing
      // cast sees only values within the bounds.
      dst[size_t(i) * N + n] = TCoeff(std::min<int64_t>(clipMax, std::max<int64_t>(clipMin, (sum + add) >> shift)));
    }
  }
  return dst;
}

std::vector<TCoeff> randomValues(KernelRng& rng, size_t count, int lo, int hi)
{
  std::vector<TCoeff> v(count);
  for (TCoeff& x : v)
  {
    x = rng.uniform(lo, hi);
  }
  return v;
}

// Inverse input whose coefficients k >= N - zeroInputs of every line are zero.
void zeroLastCoefficients(std::vector<TCoeff>& coeff, int N, int lines, int zeroInputs)
{
  // With N = 8, 4 lines and 2 zero inputs this clears coefficients 6 and 7, indices 24 to 31. A
  // count of 0 clears nothing.
  for (int k = N - zeroInputs; k < N; k++)
  {
    for (int i = 0; i < lines; i++)
    {
      coeff[size_t(k) * lines + i] = 0;
    }
  }
}

// The smallest l with 2^l >= n: 8 gives 3 and 1 gives 0. A value that is not a power of two rounds
// up.
int log2Of(int n)
{
  int l = 0;
  while ((1 << l) < n)
  {
    l++;
  }
  return l;
}

TEST_F(TransformKernels, CompactMatricesFoldFromTheFirstColumnOfThe32PointMatrix)
{
  const int firstColumn32[32] = { 64, 90, 90, 90, 89, 88, 87, 85, 83, 82, 80, 78, 75, 73, 70, 67,
                                  64, 61, 57, 54, 50, 46, 43, 38, 36, 31, 25, 22, 18, 13, 9,  4 };
  const int16_t matrix4[4][4] = { { 64, 64, 64, 64 }, { 83, 36, -36, -83 }, { 64, -64, -64, 64 }, { 36, -83, 83, -36 } };
  const int16_t matrix8[8][8] = {
    { 64, 64, 64, 64, 64, 64, 64, 64 },     { 89, 75, 50, 18, -18, -50, -75, -89 },
    { 83, 36, -36, -83, -83, -36, 36, 83 }, { 75, -18, -89, -50, 50, 89, 18, -75 },
    { 64, -64, -64, 64, 64, -64, -64, 64 }, { 50, -89, 18, 75, -75, -18, 89, -50 },
    { 36, -83, 83, -36, -36, 83, -83, 36 }, { 18, -50, 75, -89, 89, -75, 50, -18 },
  };
  // These are the even entries of firstColumn32, as row k of the 16-point matrix corresponds to
  // row 2k of the 32-point one. The 8- and 4-point first columns take each fourth and each eighth
  // entry in the same way.
  const int firstColumn16[16] = { 64, 90, 89, 87, 83, 80, 75, 70, 64, 57, 50, 43, 36, 25, 18, 9 };
  // These are the odd entries of firstColumn32: column n of row 1 equals entry 2n + 1 of the first
  // column. For n = 2 that is entry 5, which is 88.
  const int row1of32[16] = { 90, 90, 88, 85, 82, 78, 73, 67, 61, 54, 46, 38, 31, 22, 13, 4 };
  for (int k = 0; k < 32; k++)
  {
    EXPECT_EQ(g_dct2Matrix32[k][0], firstColumn32[k]) << "k " << k;
  }
  for (int n = 0; n < 16; n++)
  {
    EXPECT_EQ(g_dct2Matrix32[1][n], row1of32[n]) << "n " << n;
    EXPECT_EQ(g_dct2Matrix16[n][0], firstColumn16[n]) << "k " << n;
  }
  for (int k = 0; k < 8; k++)
  {
    for (int n = 0; n < 8; n++)
    {
      EXPECT_EQ(g_dct2Matrix8[k][n], matrix8[k][n]) << k << "," << n;
      // The 4x4 matrix is checked inside the 8x8 loop, so the guard keeps the indices within its
      // bounds.
      if (k < 4 && n < 4)
      {
        EXPECT_EQ(g_dct2Matrix4[k][n], matrix4[k][n]) << k << "," << n;
      }
    }
  }
  // Every compact matrix is symmetric row by row, which the even-odd form relies on.
  for (int k = 0; k < 32; k++)
  {
    for (int n = 0; n < 32; n++)
    {
      // Even rows mirror with the same sign and odd rows with the opposite sign. Row 1 of the
      // 8-point matrix above shows it: it begins with 89 and ends with -89.
      EXPECT_EQ(g_dct2Matrix32[k][31 - n], (k % 2 ? -1 : 1) * g_dct2Matrix32[k][n]);
    }
  }
}

TEST_F(TransformKernels, StoreKernelsEqualTheMatrixProductWithSkipsZeroOutAndClip)
{
  KernelRng rng;
  for (int type : { TRANSFORM_DCT2, TRANSFORM_DST7 })
  {
    // The DST-VII sizes start at 4 and the DCT-II sizes at 2.
    for (int N = type == TRANSFORM_DST7 ? 4 : 2; N <= 128; N *= 2)
    {
      SCOPED_TRACE(::testing::Message() << "type " << type << " N " << N);
      const int16_t* T = getTransformMatrix(type, N);
      // Both kernel tables are indexed from size 2: N = 2 gives 0 and N = 128 gives 6. The DST-VII
      // table uses the same index here, so its 4-point kernel is at 1.
      const int sizeIdx = log2Of(N) - 1;
      for (int trial = 0; trial < 6; trial++)
      {
        // The first trial has a single line and the second the full 128; the others have random
        // counts.
        const int lines = trial == 0 ? 1 : (trial == 1 ? 128 : rng.uniform(1, 64));
        // At most lines - 1 lines are skipped, which leaves at least one to compute.
        const int skippedLines = trial < 2 ? 0 : rng.uniform(0, lines - 1);
        const int zeroCount = trial < 3 ? 0 : rng.uniform(0, N - 1);
        // Only the DCT-II kernels above 32 points and the DST-VII kernels from 8 points zero their
        // last outputs. The others are passed the count but must still compute every output: a
        // 16-point DCT-II called with 5 is compared with the full product.
        const int zeroed = (N > 32 || (type == TRANSFORM_DST7 && N >= 8)) ? zeroCount : 0;
        const int shift = rng.uniform(1, 12);
        SCOPED_TRACE(::testing::Message() << "lines " << lines << " skipped " << skippedLines << " zero count "
                                          << zeroCount << " shift " << shift);
        const std::vector<TCoeff> src = randomValues(rng, size_t(N) * lines, -32768, 32767);
        // The fill value exposes outputs that a kernel leaves unwritten, among them the zeros it
        // owes for skipped lines.
        std::vector<TCoeff> dst(size_t(N) * lines, 12345);
        g_forwardTransformKernels[type][sizeIdx](src.data(), dst.data(), shift, lines, skippedLines, zeroCount);
        EXPECT_EQ(dst, referenceForward(T, N, src, shift, lines, skippedLines, zeroed));

        std::vector<TCoeff> coeff = randomValues(rng, size_t(N) * lines, -32768, 32767);
        // For the inverse the count is a promise by the caller that the last coefficients are
        // zero, so they are cleared before the call.
        zeroLastCoefficients(coeff, N, lines, zeroCount);
        // The lower bound is negative and the upper one is not, so 0 stays within the range and
        // the zeros of skipped lines agree with the clip.
        const TCoeff clipMin = -rng.uniform(1, 1 << 16), clipMax = rng.uniform(0, 1 << 16);
        // Filled again, because the buffer still holds the forward result and would hide samples
        // that the inverse does not write.
        std::fill(dst.begin(), dst.end(), 12345);
        g_inverseTransformKernels[type][sizeIdx](coeff.data(), dst.data(), shift, lines, skippedLines, zeroCount,
                                                 clipMin, clipMax);
        EXPECT_EQ(dst, referenceInverse(T, N, coeff, shift, lines, skippedLines, clipMin, clipMax));
      }
    }
  }
}

TEST_F(TransformKernels, CompactKernelsEqualTheMatrixProductIncludingShiftZero)
{
  KernelRng rng;
  const int16_t* matrices[] = { &g_dct2Matrix4[0][0], &g_dct2Matrix8[0][0], &g_dct2Matrix16[0][0],
                                &g_dct2Matrix32[0][0] };
  for (int s = 0; s < 4; s++)
  {
    // The sizes 4, 8, 16 and 32, in the order of the matrices array.
    const int N = 4 << s;
    SCOPED_TRACE(::testing::Message() << "N " << N);
    for (int trial = 0; trial < 4; trial++)
    {
      const int lines = trial == 0 ? 4 : rng.uniform(1, 64);
      const int skippedLines = trial == 0 ? 0 : rng.uniform(0, lines - 1);
      // Shift 0, with no rounding offset, is tested in the first trial only; the store kernels
      // above are called with shifts from 1.
      const int shift = trial == 0 ? 0 : rng.uniform(1, 12);
      const std::vector<TCoeff> src = randomValues(rng, size_t(N) * lines, -32768, 32767);
      std::vector<TCoeff> dst(size_t(N) * lines, 12345);
      // The size is a template argument, so each value of N needs its own call.
      switch (N)
      {
      case 4: forwardDct2Compact<4>(src.data(), dst.data(), shift, lines, skippedLines); break;
      case 8: forwardDct2Compact<8>(src.data(), dst.data(), shift, lines, skippedLines); break;
      case 16: forwardDct2Compact<16>(src.data(), dst.data(), shift, lines, skippedLines); break;
      default: forwardDct2Compact<32>(src.data(), dst.data(), shift, lines, skippedLines); break;
      }
      // The compact kernels take no zero count, so the reference computes every output.
      EXPECT_EQ(dst, referenceForward(matrices[s], N, src, shift, lines, skippedLines, 0));
      std::fill(dst.begin(), dst.end(), 12345);
      switch (N)
      {
      // Bounds of 40000 lie outside the 16-bit range, so a kernel that clipped to 16 bits instead
      // of to its arguments would differ.
      case 4: inverseDct2Compact<4>(src.data(), dst.data(), shift, lines, skippedLines, -40000, 40000); break;
      case 8: inverseDct2Compact<8>(src.data(), dst.data(), shift, lines, skippedLines, -40000, 40000); break;
      case 16: inverseDct2Compact<16>(src.data(), dst.data(), shift, lines, skippedLines, -40000, 40000); break;
      default: inverseDct2Compact<32>(src.data(), dst.data(), shift, lines, skippedLines, -40000, 40000); break;
      }
      EXPECT_EQ(dst, referenceInverse(matrices[s], N, src, shift, lines, skippedLines, -40000, 40000));
    }
  }
  // The 4-point DST-VII kernels take neither a line count nor a skip count: they transform a whole
  // 4x4 block, so the reference gets 4 lines and 0 skipped. Shift 0 covers the case without a
  // rounding offset.
  for (int shift : { 0, 7 })
  {
    const std::vector<TCoeff> src = randomValues(rng, 16, -32768, 32767);
    std::vector<TCoeff> dst(16);
    forwardDst7Compact4(src.data(), dst.data(), shift);
    EXPECT_EQ(dst, referenceForward(&g_dst7Matrix4[0][0], 4, src, shift, 4, 0, 0));
    inverseDst7Compact4(src.data(), dst.data(), shift, -1000, 1000);
    EXPECT_EQ(dst, referenceInverse(&g_dst7Matrix4[0][0], 4, src, shift, 4, 0, -1000, 1000));
  }
}

TEST_F(TransformKernels, KnownAnswers)
{
  // Shift 0 returns the plain products.
  const TCoeff ones[4] = { 1, 1, 1, 1 };
  TCoeff out[4];
  // Row 0 sums to 4 * 64 = 256. The other rows sum to zero, for example 83 + 36 - 36 - 83.
  forwardDct2Compact<4>(ones, out, 0, 1, 0);
  EXPECT_EQ(std::vector<TCoeff>(out, out + 4), (std::vector<TCoeff>{ 256, 0, 0, 0 }));
  // The 2-point kernel: ((a + b) * 256 + r) >> shift and ((a - b) * 256 + r) >> shift, with
  // negative sums rounded toward minus infinity after the offset.
  const TCoeff pair[2] = { 3, -5 };
  // The sum is -2 and the difference 8. The first output is -256 >> 9, which floors to -1 where a
  // truncating division would give 0; the second is 2304 >> 9 = 4.
  forwardDct2Kernel<2>(pair, out, 9, 1, 0, 0);
  EXPECT_EQ(out[0], (-2 * 256 + 256) >> 9);  // -1
  EXPECT_EQ(out[1], (8 * 256 + 256) >> 9);   // 4
  // An all-zero input gives an all-zero output.
  std::vector<TCoeff> zeros(128 * 4, 0), result(128 * 4, 7);
  // The result starts out filled with 7, so the zeros must be written by the kernel.
  forwardDst7Kernel<128>(zeros.data(), result.data(), 12, 4, 0, 0);
  EXPECT_EQ(result, zeros);
  // A 128-point forward kernel with 96 zeroed outputs keeps frequencies 0 to 31 only.
  KernelRng rng;
  const std::vector<TCoeff> src = randomValues(rng, 128 * 2, -1000, 1000);
  forwardDct2Kernel<128>(src.data(), result.data(), 8, 2, 0, 96);
  // With two lines, frequency k occupies indices 2k and 2k + 1, so zeroed frequencies 32 to 127
  // are entries 64 to 255.
  for (int k = 32; k < 128; k++)
  {
    EXPECT_EQ(result[k * 2], 0);
    EXPECT_EQ(result[k * 2 + 1], 0);
  }
}

// ---- Vector forms of the kernel table against the plain form ----

class TrQuantKernelForms : public ::testing::TestWithParam<KernelIsa>
{
protected:
  static void SetUpTestSuite() { initGlobalTables(); }
  void SetUp() override
  {
    // Skipping in SetUp keeps the test body from running, so no instruction that the processor
    // lacks is executed.
    if (!kernelIsaSupported(GetParam()))
    {
      GTEST_SKIP() << "this processor does not run the " << kernelIsaName(GetParam()) << " forms";
    }
  }
  // The members are initialised when the fixture is constructed, before SetUp checks the
  // processor. Fetching a table there only yields its kernels; calling through it is left to the
  // test bodies.
  const TrQuantKernels& plain = getTrQuantKernels(KERNEL_ISA_PLAIN);
  const TrQuantKernels& tested = getTrQuantKernels(GetParam());
  KernelRng rng;
};

TEST_P(TrQuantKernelForms, ForwardDst7MatchesThePlainForm)
{
  for (int N = 4; N <= 128; N *= 2)
  {
    for (int trial = 0; trial < 8; trial++)
    {
      const int lines = trial == 0 ? 128 : rng.uniform(1, 64);
      const int skippedLines = trial < 2 ? 0 : rng.uniform(0, lines - 1);
      // The first two trials keep at most 32 outputs: 32 are zeroed for N = 64 and 96 for N = 128,
      // none for smaller sizes. Later trials zero any count up to N - 1, for small sizes too.
      const int zeroedOutputs = trial < 2 ? (N > 32 ? N - 32 : 0) : rng.uniform(0, N - 1);
      const int shift = rng.uniform(1, 14);
      SCOPED_TRACE(::testing::Message() << "N " << N << " lines " << lines << " skipped " << skippedLines
                                        << " zeroed " << zeroedOutputs << " shift " << shift);
      // Trial 1 replaces the random input with values at the two ends of the 16-bit range, to
      // drive the intermediate sums towards their largest magnitudes.
      const int extreme = trial == 1 ? 32767 : 0;
      std::vector<TCoeff> src = randomValues(rng, size_t(N) * lines, -32768, 32767);
      if (extreme)
      {
        for (TCoeff& v : src)
        {
          v = rng.oneIn(2) ? -32768 : 32767;
        }
      }
      // The whole output is one row of N * lines values, so the guards catch writes before or
      // after the buffer.
      GuardedBlock<TCoeff> dst(N * lines, 1, N * lines);
      // Both forms start from the same random contents, so an output that only one of them writes
      // shows up as a difference.
      dst.fill([&](int, int) { return rng.uniform(-9, 9); });
      EXPECT_TRUE(vextest::outputsMatch(plain, tested, dst, [&](const TrQuantKernels& k, GuardedBlock<TCoeff>& d) {
        k.forwardDst7[dst7TableIndex(N)](src.data(), d.data(), shift, lines, skippedLines, zeroedOutputs);
      }));
    }
  }
}

// Every DCT-II slot (store and compact) and every inverse DST-VII slot, forward and
// inverse, on line counts that are and are not multiples of the vector width.
TEST_P(TrQuantKernelForms, TransformSlotsMatchThePlainForm)
{
  enum Kind
  {
    DCT2_STORE,
    DCT2_COMPACT,
    DST7_INVERSE
  };
  // The index is relative to the kind's own array: index 0 is the 2-point kernel for the DCT-II
  // store slots but the 4-point one for the other two kinds.
  struct Slot
  {
    Kind kind;
    int N;
    int index;
  };
  std::vector<Slot> slots;
  for (int idx = 0; idx < NUM_TRANSFORM_SIZES; idx++)
  {
    slots.push_back({ DCT2_STORE, 2 << idx, idx });
  }
  for (int idx = 0; idx < 4; idx++)
  {
    slots.push_back({ DCT2_COMPACT, 4 << idx, idx });
  }
  for (int idx = 0; idx < 6; idx++)
  {
    slots.push_back({ DST7_INVERSE, 4 << idx, idx });
  }
  const char* kindNames[] = { "DCT-II store", "DCT-II compact", "inverse DST-VII" };
  for (const Slot& slot : slots)
  {
    const int N = slot.N;
    const bool compact = slot.kind == DCT2_COMPACT;
    const bool dst7 = slot.kind == DST7_INVERSE;
    // Called for the DCT-II kinds only, because the forward DST-VII has its own test above.
    auto forwardOf = [&](const TrQuantKernels& k) {
      return compact ? k.forwardDct2Compact[slot.index] : k.forwardDct2[slot.index];
    };
    auto inverseOf = [&](const TrQuantKernels& k) {
      return dst7 ? k.inverseDst7[slot.index] : (compact ? k.inverseDct2Compact[slot.index] : k.inverseDct2[slot.index]);
    };
    // Trials 6 and 7 compute a multiple of eight lines, as the eight-line forms need.
    for (int trial = 0; trial < 8; trial++)
    {
      const int lines = trial < 4 ? trial + 1 : (trial < 6 ? rng.uniform(5, 128) : 8 * rng.uniform(1, 16));
      // In trials 6 and 7 the skipped count is a multiple of eight as well, so the computed count
      // stays one: 24 lines with 8 skipped leaves 16.
      const int skippedLines =
        trial < 2 ? 0 : (trial < 6 ? rng.uniform(0, lines - 1) : 8 * rng.uniform(0, lines / 8 - 1));
      const int zeroCount = trial < 3 ? 0 : rng.uniform(0, N - 1);
      // Only the compact slots are called with shift 0.
      const int shift = rng.uniform(compact ? 0 : 1, 14);
      SCOPED_TRACE(::testing::Message() << kindNames[slot.kind] << " N " << N << " lines " << lines << " skipped "
                                        << skippedLines << " zero count " << zeroCount << " shift " << shift);
      std::vector<TCoeff> src = randomValues(rng, size_t(N) * lines, -32768, 32767);
      // Values at the 16-bit ends are used once with an arbitrary line count (trial 5) and once
      // with a multiple of eight (trial 7).
      if (trial == 5 || trial == 7)
      {
        for (TCoeff& v : src)
        {
          v = rng.oneIn(2) ? -32768 : 32767;
        }
      }
      GuardedBlock<TCoeff> dst(N * lines, 1, N * lines, rng.uniform(0, 3));
      dst.fill([&](int, int) { return rng.uniform(-9, 9); });
      // The forward comparison comes before the coefficients are cleared, so it runs on the full
      // random input.
      if (!dst7)
      {
        EXPECT_TRUE(vextest::outputsMatch(plain, tested, dst, [&](const TrQuantKernels& k, GuardedBlock<TCoeff>& d) {
          forwardOf(k)(src.data(), d.data(), shift, lines, skippedLines, zeroCount);
        }));
      }
      // The inverse kernels may leave out the last zeroCount coefficients, so these must really be
      // zero before the two forms are compared.
      zeroLastCoefficients(src, N, lines, zeroCount);
      const TCoeff clipMin = -rng.uniform(1, 1 << 16), clipMax = rng.uniform(0, 1 << 16);
      EXPECT_TRUE(vextest::outputsMatch(plain, tested, dst, [&](const TrQuantKernels& k, GuardedBlock<TCoeff>& d) {
        inverseOf(k)(src.data(), d.data(), shift, lines, skippedLines, zeroCount, clipMin, clipMax);
      }));
    }
  }
}

TEST_P(TrQuantKernelForms, DequantisersMatchThePlainForm)
{
  const int sides[] = { 2, 4, 8, 16, 32, 64, 128 };
  for (int w : sides)
  {
    for (int h : sides)
    {
      SCOPED_TRACE(::testing::Message() << "block " << w << "x" << h);
      GuardedBlock<TCoeff> levels = vextest::randomGeometryBlock<TCoeff>(rng, w, h);
      const int bits = rng.uniform(1, 24);
      // One level in four sits at an end of the 16-bit range and the rest spread over up to 24
      // bits, so many blocks exceed the input bounds drawn below and exercise the input clip.
      levels.fill([&](int, int) { return rng.oneIn(4) ? (rng.oneIn(2) ? -32768 : 32767) : rng.uniform(-(1 << bits), 1 << bits); });
      std::vector<int32_t> scales(size_t(w) * h);
      for (int32_t& s : scales)
      {
        s = rng.uniform(0, 255) * 72;
      }
      // A third of the blocks have no zero margin. Otherwise the margin can reach the full width,
      // which leaves no column to dequantise. The levels inside a margin are not cleared, so both
      // forms must treat them alike.
      const int zeroCols = rng.oneIn(3) ? 0 : rng.uniform(0, w);
      const int zeroRows = rng.oneIn(3) ? 0 : rng.uniform(0, h);
      const int factor = rng.oneIn(2) ? 181 : 1;
      const int inBits = rng.uniform(8, 16);
      // For example, 8 input bits give the range -256 to 255.
      const TCoeff inMin = -(1 << inBits), inMax = (1 << inBits) - 1;
      GuardedBlock<TCoeff> out = vextest::randomGeometryBlock<TCoeff>(rng, w, h);
      for (bool right : { true, false })
      {
        // Right shifts start at 1, while the left-shift kernel must also take a shift of 0.
        const int shift = right ? rng.uniform(1, 20) : rng.uniform(0, 6);
        SCOPED_TRACE(::testing::Message() << (right ? "right" : "left") << " shift " << shift << " factor " << factor
                                          << " zero cols " << zeroCols << " rows " << zeroRows);
        EXPECT_TRUE(vextest::outputsMatch(plain, tested, out, [&](const TrQuantKernels& k, GuardedBlock<TCoeff>& d) {
          (right ? k.dequantiseScaledRightShift : k.dequantiseScaledLeftShift)(
            w, h, zeroCols, zeroRows, levels.data(), levels.stride(), d.data(), d.stride(), scales.data(), shift,
            factor, inMin, inMax, -32768, 32767);
        }));
      }
      // Without scaling lists, up to the input clip and output range of a 22-bit dynamic
      // range, where the product of a level no longer fits 32 bits.
      const int32_t flatScale = g_invQuantScales[rng.uniform(0, 5)];
      // Half of the blocks use the 16-bit output range, where 15 gives -32768 to 32767, and the
      // rest use wider ranges.
      const int dynamicRange = rng.oneIn(2) ? 15 : rng.uniform(16, 22);
      const int flatInBits = rng.uniform(8, dynamicRange);
      // One flat kernel takes both directions: a negative value means a left shift, where the
      // scaled kernels above have one entry for each direction.
      const int rightShift = rng.uniform(-6, 20);
      SCOPED_TRACE(::testing::Message() << "flat scale " << flatScale << " right shift " << rightShift << " range "
                                        << dynamicRange << " input bits " << flatInBits);
      // Clipped levels reach 2^22, and times the factor 181 that is already about 759 million
      // before the scale multiplies it again, hence the need for products wider than 32 bits.
      EXPECT_TRUE(vextest::outputsMatch(plain, tested, out, [&](const TrQuantKernels& k, GuardedBlock<TCoeff>& d) {
        k.dequantiseFlat(w, h, zeroCols, zeroRows, levels.data(), levels.stride(), d.data(), d.stride(), flatScale,
                         rightShift, factor, -(1 << flatInBits), (1 << flatInBits) - 1, -(1 << dynamicRange),
                         (1 << dynamicRange) - 1);
      }));
    }
  }
}

TEST_P(TrQuantKernelForms, CrossComponentPredictionMatchesThePlainFormAlsoInPlace)
{
  vextest::forEachBlockSize(vextest::anyBlockSides(), { 1, 2, 3, 8, 17 }, [&](int w, int h) {
    GuardedBlock<Pel> luma = vextest::randomGeometryBlock<Pel>(rng, w, h);
    GuardedBlock<Pel> chroma = vextest::randomGeometryBlock<Pel>(rng, w, h);
    const vextest::SampleFill fill = vextest::randomSampleFill(rng);
    vextest::fillSamples(luma, rng, fill, -32768, 32767);
    vextest::fillSamples(chroma, rng, vextest::randomSampleFill(rng), -32768, 32767);
    const int alpha = rng.uniform(-8, 8);
    // A negative and a positive difference call for shifts in opposite directions, so both signs
    // are drawn.
    const int delta = rng.uniform(-8, 8);
    // Both directions of the prediction go through the same kernel, chosen by its last argument.
    for (bool reverse : { false, true })
    {
      SCOPED_TRACE(::testing::Message() << "alpha " << alpha << " bit-depth delta " << delta << " reverse " << reverse
                                        << " fill " << vextest::sampleFillName(fill));
      GuardedBlock<Pel> dst = vextest::randomGeometryBlock<Pel>(rng, w, h);
      EXPECT_TRUE(vextest::outputsMatch(plain, tested, dst, [&](const TrQuantKernels& k, GuardedBlock<Pel>& d) {
        k.crossComponentPrediction(luma.data(), luma.stride(), chroma.data(), chroma.stride(), d.data(), d.stride(),
                                   w, h, alpha, delta, reverse);
      }));
      // Here the chroma input is also the output, so a form must read each chroma sample before it
      // stores over it. Luma stays a separate block.
      EXPECT_TRUE(vextest::inPlaceMatches(rng, plain, tested, chroma,
                                          [&](const TrQuantKernels& k, const GuardedBlock<Pel>& c, GuardedBlock<Pel>& d) {
                                            k.crossComponentPrediction(luma.data(), luma.stride(), c.data(), c.stride(),
                                                                       d.data(), d.stride(), w, h, alpha, delta,
                                                                       reverse);
                                          }));
    }
  });
}

// The plain form is in the list too and is then compared with itself, which checks the harness and
// the argument ranges without any vector code.
INSTANTIATE_TEST_SUITE_P(Forms, TrQuantKernelForms, ::testing::Values(KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41, KERNEL_ISA_AVX2),
                         [](const ::testing::TestParamInfo<KernelIsa>& info) { return kernelIsaName(info.param); });
}  // namespace
