// Interpolation kernels: every vector form against the plain form, slot by slot, on
// seeded random blocks of every width and height class, with the rounding of every
// pass kind, extreme values under the negative lobes and clipping bounds narrower than
// the sample range. Sources end exactly at the end of their allocation, so that the
// sanitizer build catches any read beyond a kernel's footprint.

#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComInterpolationFilter.h"
#include "common/KernelHarness.h"

namespace
{
using vextest::GuardedBlock;

struct Slot
{
  int numTaps;
  bool isVertical;
  const char* name;
};

const Slot kSlots[] = {
  { 8, false, "Hor8" }, { 4, false, "Hor4" }, { 2, false, "Hor2" },
  { 8, true, "Ver8" },  { 4, true, "Ver4" },  { 2, true, "Ver2" },
};

// Pass kinds: whether the input is ordinary samples and the output is.
struct PassKind
{
  bool isFirst;
  bool isLast;
};
const PassKind kAllKinds[] = { { true, true }, { true, false }, { false, true }, { false, false } };

// Extreme values of intermediate samples after a first pass of bit depth up to 12.
const int kIntermediateMin = -14335;
const int kIntermediateMax = 14330;

// How the input is filled: the harness fills, or the extremes arranged under the taps
// so that the outputs at every N-th position get the largest sum (Lobes: the maximum
// under positive taps, the minimum under negative ones) or the smallest (AntiLobes).
enum class InputFill
{
  Random,
  Extremes,
  Minimum,
  Maximum,
  Lobes,
  AntiLobes
};
const InputFill kAllInputFills[] = { InputFill::Random, InputFill::Extremes,  InputFill::Minimum,
                                     InputFill::Maximum, InputFill::Lobes,    InputFill::AntiLobes };

const TFilterCoeff* tapRow(int numTaps, int phase)
{
  return numTaps == 8 ? g_lumaInterpolationTaps[phase]
                      : (numTaps == 4 ? g_chromaInterpolationTaps[phase] : g_bilinearInterpolationTaps[phase]);
}

int numPhases(int numTaps)
{
  return numTaps == 4 ? NUM_CHROMA_INTERPOLATION_PHASES : NUM_LUMA_INTERPOLATION_PHASES;
}

// A source block of cols x rows samples whose last sample is the last element of its
// allocation, with a random stride and, every other time, a random start offset.
class TightSource
{
public:
  TightSource(vextest::KernelRng& rng, int cols, int rows)
    : m_cols(cols), m_rows(rows), m_stride(cols + rng.uniform(0, 9)), m_lead(rng.oneIn(2) ? 0 : rng.uniform(1, 7)),
      m_storage(size_t(m_lead) + size_t(m_stride) * (rows - 1) + cols)
  {
  }

  int stride() const { return m_stride; }
  const Pel* data() const { return m_storage.data() + m_lead; }
  Pel& at(int x, int y) { return m_storage[size_t(m_lead) + size_t(y) * m_stride + x]; }

  void fill(vextest::KernelRng& rng, InputFill fill, int lo, int hi, const TFilterCoeff* coeff, int numTaps,
            bool isVertical)
  {
    for (int y = 0; y < m_rows; y++)
    {
      for (int x = 0; x < m_cols; x++)
      {
        const int tap = coeff[(isVertical ? y : x) % numTaps];
        int v = 0;
        switch (fill)
        {
        case InputFill::Random: v = rng.uniform(lo, hi); break;
        case InputFill::Extremes: v = rng.oneIn(2) ? lo : hi; break;
        case InputFill::Minimum: v = lo; break;
        case InputFill::Maximum: v = hi; break;
        case InputFill::Lobes: v = tap < 0 ? lo : hi; break;
        case InputFill::AntiLobes: v = tap < 0 ? hi : lo; break;
        }
        at(x, y) = Pel(v);
      }
    }
  }

private:
  int m_cols;
  int m_rows;
  int m_stride;
  int m_lead;
  std::vector<Pel> m_storage;
};

class InterpolationKernelMatchTest : public ::testing::TestWithParam<std::tuple<KernelIsa, Slot>>
{
protected:
  void SetUp() override
  {
    if (!kernelIsaSupported(std::get<0>(GetParam())))
    {
      GTEST_SKIP() << "this processor does not run the " << kernelIsaName(std::get<0>(GetParam())) << " forms";
    }
  }
  const InterpolationKernels& plain = getInterpolationKernels(KERNEL_ISA_PLAIN);
  const InterpolationKernels& tested = getInterpolationKernels(std::get<0>(GetParam()));
  const Slot slot = std::get<1>(GetParam());
  vextest::KernelRng rng;
};

std::string slotTestName(const ::testing::TestParamInfo<std::tuple<KernelIsa, Slot>>& info)
{
  return std::string(kernelIsaName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(VectorForms, InterpolationKernelMatchTest,
                         ::testing::Combine(::testing::Values(KERNEL_ISA_SSE41, KERNEL_ISA_AVX2),
                                            ::testing::ValuesIn(kSlots)),
                         slotTestName);

TEST_P(InterpolationKernelMatchTest, MatchesPlainForm)
{
  const int n = slot.numTaps;
  std::vector<int> widths, heights;
  for (int w : vextest::anyBlockSides())
  {
    if (!(n == 4 && !slot.isVertical && (w & 1)))
    {
      widths.push_back(w);
    }
  }
  for (int h : vextest::anyBlockSides())
  {
    if (n != 2 || h >= 4)
    {
      heights.push_back(h);
    }
  }
  vextest::forEachBlockSize(widths, heights, [&](int w, int h) {
    for (const PassKind& kind : kAllKinds)
    {
      if (!slot.isVertical && !kind.isFirst)
      {
        continue;  // the horizontal pass is always a first pass
      }
      const int bitDepth = rng.uniform(8, INTERP_MAX_VECTOR_BIT_DEPTH);
      const int maxVal = vextest::maxSampleValue(bitDepth);
      const InputFill fill = kAllInputFills[rng.uniform(0, 5)];
      const int phase = rng.oneIn(4) ? numPhases(n) / 2 : rng.uniform(1, numPhases(n) - 1);
      const TFilterCoeff* coeff = tapRow(n, phase);
      int offset = 0, shift = 0;
      TComInterpolationFilter::getPassRounding(kind.isFirst, kind.isLast, bitDepth, offset, shift);
      // Bounds narrower than the sample range every other time.
      Pel lo = 0, hi = Pel(maxVal);
      if (rng.oneIn(2))
      {
        const int a = rng.uniform(0, maxVal), b = rng.uniform(0, maxVal);
        lo = Pel(std::min(a, b));
        hi = Pel(std::max(a, b));
      }
      SCOPED_TRACE(::testing::Message() << "first " << kind.isFirst << ", last " << kind.isLast << ", bit depth "
                                        << bitDepth << ", phase " << phase << ", fill " << int(fill) << ", bounds "
                                        << lo << ".." << hi);
      TightSource src(rng, w + (slot.isVertical ? 0 : n - 1), h + (slot.isVertical ? n - 1 : 0));
      src.fill(rng, fill, kind.isFirst ? 0 : kIntermediateMin, kind.isFirst ? maxVal : kIntermediateMax, coeff, n,
               slot.isVertical);
      GuardedBlock<Pel> dst = vextest::randomGeometryBlock<Pel>(rng, w, h);
      dst.fill([&](int, int) { return rng.uniform(-32768, 32767); });
      EXPECT_TRUE(vextest::outputsMatch(plain, tested, dst, [&](const InterpolationKernels& k, GuardedBlock<Pel>& d) {
        k.get(n, slot.isVertical)(src.data(), src.stride(), d.data(), d.stride(), coeff, w, h, kind.isLast, lo, hi,
                                  offset, shift);
      }));
    }
  });
}

// Two 8-tap or 4-tap passes chained through an intermediate block, as a block
// prediction at a fractional position runs them, with the largest 10-bit inputs.
TEST(InterpolationKernelChainTest, TwoPassPredictionMatchesPlainForm)
{
  vextest::KernelRng rng;
  const int bitDepth = 10;
  const int maxVal = vextest::maxSampleValue(bitDepth);
  const InterpolationKernels& plain = getInterpolationKernels(KERNEL_ISA_PLAIN);
  for (KernelIsa isa : { KERNEL_ISA_SSE41, KERNEL_ISA_AVX2 })
  {
  if (!kernelIsaSupported(isa))
  {
    continue;
  }
  SCOPED_TRACE(kernelIsaName(isa));
  const InterpolationKernels& tested = getInterpolationKernels(isa);
  for (int n : { 8, 4 })
  {
    for (InputFill fill : { InputFill::Maximum, InputFill::Lobes, InputFill::AntiLobes, InputFill::Extremes })
    {
      for (int phase = 1; phase < numPhases(n); phase++)
      {
        SCOPED_TRACE(::testing::Message() << n << " taps, phase " << phase << " both ways, fill " << int(fill));
        const int w = 16, h = 8;
        const TFilterCoeff* coeff = tapRow(n, phase);
        TightSource src(rng, w + n - 1, h + n - 1);
        src.fill(rng, fill, 0, maxVal, coeff, n, rng.oneIn(2));
        int firstOffset, firstShift, lastOffset, lastShift;
        TComInterpolationFilter::getPassRounding(true, false, bitDepth, firstOffset, firstShift);
        TComInterpolationFilter::getPassRounding(false, true, bitDepth, lastOffset, lastShift);
        auto predict = [&](const InterpolationKernels& k, GuardedBlock<Pel>& d) {
          GuardedBlock<Pel> tmp(w, h + n - 1, w);
          k.get(n, false)(src.data(), src.stride(), tmp.data(), tmp.stride(), coeff, w, h + n - 1, false, 0, 0,
                          firstOffset, firstShift);
          k.get(n, true)(tmp.data(), tmp.stride(), d.data(), d.stride(), coeff, w, h, true, 0, Pel(maxVal),
                         lastOffset, lastShift);
          EXPECT_TRUE(tmp.guardsIntact());
        };
        EXPECT_TRUE(vextest::outputsMatch(plain, tested, GuardedBlock<Pel>(w, h, w + 3), predict));
      }
    }
  }
  }
}

// The shape preconditions stop the program in every form.
class InterpolationKernelShapeTest : public ::testing::TestWithParam<KernelIsa>
{
};

INSTANTIATE_TEST_SUITE_P(AllForms, InterpolationKernelShapeTest,
                         ::testing::Values(KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41, KERNEL_ISA_AVX2),
                         [](const ::testing::TestParamInfo<KernelIsa>& info) { return kernelIsaName(info.param); });

TEST_P(InterpolationKernelShapeTest, RejectsOddWidthFourTapRowsAndShortTwoTapBlocks)
{
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are compiled out of this build";
#else
  if (!kernelIsaSupported(GetParam()))
  {
    GTEST_SKIP() << "this processor does not run the " << kernelIsaName(GetParam()) << " forms";
  }
  const InterpolationKernels& k = getInterpolationKernels(GetParam());
  std::vector<Pel> src(64 * 64), dst(64 * 64);
  EXPECT_DEATH(k.filterHor4(src.data(), 64, dst.data(), 64, g_chromaInterpolationTaps[16], 5, 4, true, 0, 255, 32, 6),
               "!\\(iWidth & 1\\)");
  EXPECT_DEATH(k.filterHor2(src.data(), 64, dst.data(), 64, g_bilinearInterpolationTaps[8], 8, 3, true, 0, 255, 32, 6),
               "iHeight >= 4");
  EXPECT_DEATH(k.filterVer2(src.data(), 64, dst.data(), 64, g_bilinearInterpolationTaps[8], 8, 3, false, 0, 0, 0, 6),
               "iHeight >= 4");
#endif
}
}  // namespace
