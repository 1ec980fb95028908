// The ALF kernels: classification decisions and window sums, the luma filter's
// transforms and clipping, and the bit-exactness of the vector forms.

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComAdaptiveLoopFilter.h"
#include "common/ClipParamScope.h"
#include "common/KernelHarness.h"

namespace
{
const int kPad = ALF_PADDING;

// A plane with a 4-sample border on every side; at(x, y) takes x, y from -4.
struct PaddedPlane
{
  int width, height, stride;
  std::vector<Pel> samples;
  PaddedPlane(int w, int h) : width(w), height(h), stride(w + 2 * kPad + 3), samples(size_t(stride) * (h + 2 * kPad)) {}
  Pel* origin() { return samples.data() + kPad * stride + kPad; }
  Pel& at(int x, int y) { return origin()[y * stride + x]; }
  template <typename Gen> void fillAll(Gen&& gen)
  {
    for (int y = -kPad; y < height + kPad; y++)
    {
      for (int x = -kPad; x < width + kPad; x++)
      {
        at(x, y) = Pel(gen(x, y));
      }
    }
  }
};

// The class code of the 2x2 block at (x, y) straight from the definition: the four
// Laplacian sums over the 6x6 window rows y - 2 .. y + 3 and columns x - 2 .. x + 3.
int referenceCode(PaddedPlane& p, int x, int y, int bitIncrement)
{
  int v = 0, h = 0, d0 = 0, d1 = 0;
  for (int r = y - 2; r <= y + 3; r++)
  {
    for (int c = x - 2; c <= x + 3; c++)
    {
      const int s = 2 * p.at(c, r);
      v += std::abs(s - p.at(c, r - 1) - p.at(c, r + 1));
      h += std::abs(s - p.at(c - 1, r) - p.at(c + 1, r));
      d0 += std::abs(s - p.at(c - 1, r - 1) - p.at(c + 1, r + 1));
      d1 += std::abs(s - p.at(c + 1, r - 1) - p.at(c - 1, r + 1));
    }
  }
  return alfClassCodeFromSums(v, h, d0, d1, bitIncrement);
}

// A code the classification can form: activity 0..4, any directions, strength 0..2.
int16_t randomClassCode(vextest::KernelRng& rng)
{
  return int16_t(rng.uniform(0, 4) + 8 * rng.uniform(0, 1) + 16 * rng.uniform(0, 3) + 64 * rng.uniform(0, 2));
}

class AlfKernelTest : public ::testing::TestWithParam<KernelIsa>
{
protected:
  void SetUp() override
  {
    if (!kernelIsaSupported(GetParam()))
    {
      GTEST_SKIP() << "this processor does not run the " << kernelIsaName(GetParam()) << " forms";
    }
  }

  const AlfKernels& kernels() const { return getAlfKernels(GetParam()); }

  // Classifies a whole plane in 32 x 32 blocks, as classifyPicture walks it.
  std::vector<int16_t> classify(PaddedPlane& p, int bitIncrement)
  {
    std::vector<int16_t> map(size_t(p.width) * p.height, -1);
    for (int y = 0; y < p.height; y += 32)
    {
      for (int x = 0; x < p.width; x += 32)
      {
        kernels().classifyBlock(&p.at(x, y), p.stride, map.data() + y * p.width + x, p.width,
                                std::min(32, p.width - x), std::min(32, p.height - y), bitIncrement);
      }
    }
    return map;
  }

  vextest::KernelRng m_rng;
};

struct SumsCase
{
  int v, h, d0, d1;
  int classIdx, transformIdx;
};

TEST(AlfClassDecision, ClassAndTransformFollowDominanceAndStrength)
{
  const SumsCase cases[] = {
    { 0, 0, 0, 0, 0, 3 },         // flat: H/V tie, strength 0, H >= V and D1 >= D0
    { 400, 0, 200, 200, 22, 2 },  // H = 0 < V: H/V dominates with strength 2, A = 2
    { 4, 1, 8, 2, 15, 0 },        // 8 x 1 = 2 x 4: the tie goes to the H/V pair (diagonal would give 5)
    { 4, 1, 9, 2, 5, 0 },         // the diagonal pair dominates by a hair, strength 1
    { 10, 10, 100, 0, 10, 1 },    // diagonal, strength 2, D1 < D0, H >= V
    { 10, 10, 0, 100, 10, 3 },    // mirrored diagonal: D1 >= D0 and H >= V
  };
  for (const SumsCase& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "sums " << c.v << " " << c.h << " " << c.d0 << " " << c.d1);
    int cls, transform;
    TComAdaptiveLoopFilter::decodeClassCode(alfClassCodeFromSums(c.v, c.h, c.d0, c.d1, 0), cls, transform);
    EXPECT_EQ(c.classIdx, cls);
    EXPECT_EQ(c.transformIdx, transform);
  }
  EXPECT_EQ(56, alfClassCodeFromSums(0, 0, 0, 0, 2));
  // 10-bit sums whose products pass 2^31: 150000 x 150000 would wrap in 32 bits and turn
  // the diagonal decision around.
  int cls, transform;
  TComAdaptiveLoopFilter::decodeClassCode(alfClassCodeFromSums(150000, 100000, 150000, 1, 2), cls, transform);
  EXPECT_GE(cls, 5);
  EXPECT_LE(cls, 14);
}

TEST_P(AlfKernelTest, FlatAndStripedBlocksGiveTheirClasses)
{
  PaddedPlane flat(8, 8);
  flat.fillAll([](int, int) { return 300; });
  for (int16_t code : classify(flat, 0))
  {
    ASSERT_EQ(56, code);
  }
  // Horizontal stripes: every row constant, rows alternating, so H = 0 < V.
  PaddedPlane stripes(8, 8);
  stripes.fillAll([](int, int y) { return (y & 1) ? 110 : 100; });
  for (int16_t code : classify(stripes, 0))
  {
    int cls, transform;
    TComAdaptiveLoopFilter::decodeClassCode(code, cls, transform);
    ASSERT_GE(cls, 20);
    ASSERT_EQ(0, transform & 1);
  }
}

// Random pictures whose size is not a multiple of 32, so the right and bottom blocks are
// cut and read the padding: every code equals the window definition.
TEST_P(AlfKernelTest, ClassificationMatchesTheWindowDefinitionUpToThePaddedEdges)
{
  for (int bitDepth : { 8, 10 })
  {
    SCOPED_TRACE(bitDepth);
    PaddedPlane p(46, 38);
    p.fillAll([&](int, int) { return m_rng.uniform(0, (1 << bitDepth) - 1); });
    const std::vector<int16_t> map = classify(p, bitDepth - 8);
    for (int y = 0; y < p.height; y += 2)
    {
      for (int x = 0; x < p.width; x += 2)
      {
        const int expected = referenceCode(p, x, y, bitDepth - 8);
        ASSERT_EQ(expected, map[y * p.width + x]) << "block at " << x << ", " << y;
        ASSERT_EQ(expected, map[(y + 1) * p.width + x + 1]);
      }
    }
  }
}

// Rows alternating 0 and the 10-bit maximum give the largest gradients the classification
// meets (sanitizer builds check the arithmetic).
TEST_P(AlfKernelTest, ExtremeTenBitRowsClassifyCleanly)
{
  PaddedPlane p(32, 32);
  p.fillAll([](int, int y) { return (y & 1) ? 1023 : 0; });
  const std::vector<int16_t> map = classify(p, 2);
  int cls, transform;
  TComAdaptiveLoopFilter::decodeClassCode(map[0], cls, transform);
  EXPECT_EQ(24, cls);  // strongest vertical change, activity 4
  EXPECT_EQ(referenceCode(p, 16, 16, 2), map[16 * 32 + 16]);
}

// A bank in which the class-0 filter of every transform is coeff at the 41-layout
// position k (and its mirror), the centre 512 - 2 x coeff.
AlfLumaFilterBank singlePairBank(TComAdaptiveLoopFilter& alf, int k, int coeff, int centre)
{
  int16_t** c16 = alf.getClassCoeff16();
  for (int c = 0; c < ALF_NUM_CLASSES; c++)
  {
    std::fill(c16[c], c16[c] + ALF_NUM_POSITIONS, int16_t(0));
    c16[c][ALF_CENTRE_POS] = int16_t(centre);
    if (k >= 0)
    {
      c16[c][k] = int16_t(coeff);
    }
  }
  alf.buildLumaFilterBank();
  return alf.getLumaFilterBank();
}

struct PairCase
{
  int dy, dx;      // the filter position (upper half)
  int transform;
  int ey, ex;      // the neighbour it must multiply (or its mirror)
};

TEST_P(AlfKernelTest, EachTransformPicksItsNeighbour)
{
  // Class-0 codes with transforms 0..3 (activity 0, strength 0).
  const int16_t codeOfTransform[4] = { 0, 8, 24, 40 };
  const PairCase cases[] = {
    { -1, -2, 0, -1, -2 }, { -1, -2, 1, -2, -1 }, { -1, -2, 2, -1, 2 }, { -1, -2, 3, -2, 1 },
    { -4, 0, 0, -4, 0 },   { -4, 0, 1, 0, -4 },   { -4, 0, 2, -4, 0 },  { -4, 0, 3, 0, 4 },
    { 0, -1, 0, 0, -1 },   { 0, -1, 1, -1, 0 },   { 0, -1, 2, 0, 1 },   { 0, -1, 3, -1, 0 },
    { -3, 1, 0, -3, 1 },   { -3, 1, 1, 1, -3 },   { -3, 1, 2, -3, -1 }, { -3, 1, 3, 1, 3 },
  };
  TComAdaptiveLoopFilter alf;
  alf.create(16, 16, CHROMA_420, 16, 16, 2, 8, 8);
  vextest::ClipParamScope clip;
  clip.setBitDepthRange(8);
  const AlfClipRange range{ 255, 0, 255 };
  for (const PairCase& c : cases)
  {
    SCOPED_TRACE(::testing::Message() << "offset " << c.dy << "," << c.dx << " transform " << c.transform);
    const AlfLumaFilterBank bank = singlePairBank(alf, (c.dy + 4) * 9 + c.dx + 4, 256, 0);
    // An impulse at (8, 8): the sample at (8, 8) - E (and + E) sees it through the pair.
    PaddedPlane src(16, 16);
    src.fillAll([](int x, int y) { return x == 8 && y == 8 ? 200 : 0; });
    PaddedPlane dst(16, 16);
    std::vector<int16_t> map(16 * 16, codeOfTransform[c.transform]);
    kernels().filterLuma(src.origin(), dst.origin(), src.stride, map.data(), 16, 16, 16, bank, range);
    for (int y = 0; y < 16; y++)
    {
      for (int x = 0; x < 16; x++)
      {
        const bool hit = (x == 8 - c.ex && y == 8 - c.ey) || (x == 8 + c.ex && y == 8 + c.ey);
        ASSERT_EQ(hit ? 100 : 0, dst.at(x, y)) << "sample " << x << ", " << y;
      }
    }
  }
}

TEST_P(AlfKernelTest, CentreOnlyFilterChangesSamplesOnlyThroughTheClipBounds)
{
  TComAdaptiveLoopFilter alf;
  alf.create(16, 16, CHROMA_420, 16, 16, 2, 10, 10);
  const AlfLumaFilterBank bank = singlePairBank(alf, -1, 0, 512);
  PaddedPlane src(16, 16);
  src.fillAll([&](int, int) { return m_rng.uniform(0, 1023); });
  PaddedPlane dst(16, 16);
  std::vector<int16_t> map(16 * 16);
  for (int16_t& code : map)
  {
    code = randomClassCode(m_rng);
  }
  const AlfClipRange range{ 1023, 100, 900 };
  kernels().filterLuma(src.origin(), dst.origin(), src.stride, map.data(), 16, 16, 16, bank, range);
  for (int y = 0; y < 16; y++)
  {
    for (int x = 0; x < 16; x++)
    {
      ASSERT_EQ(std::min(900, std::max(100, int(src.at(x, y)))), dst.at(x, y));
    }
  }
}

TEST_P(AlfKernelTest, HugeSumsClipToZeroOrTheMaximum)
{
  TComAdaptiveLoopFilter alf;
  alf.create(16, 16, CHROMA_420, 16, 16, 2, 10, 10);
  PaddedPlane src(16, 16);
  src.fillAll([](int, int) { return 1023; });
  PaddedPlane dst(16, 16);
  std::vector<int16_t> map(16 * 16, 0);
  const AlfClipRange range{ 1023, 0, 1023 };
  for (int centre : { 32767, -32768 })
  {
    const AlfLumaFilterBank bank = singlePairBank(alf, 40 - 9, centre, centre);
    kernels().filterLuma(src.origin(), dst.origin(), src.stride, map.data(), 16, 16, 16, bank, range);
    EXPECT_EQ(centre > 0 ? 1023 : 0, dst.at(5, 7));
  }
}

// ---- vector forms against the plain form ----

void randomBank(vextest::KernelRng& rng, TComAdaptiveLoopFilter& alf, bool wideCoefficients)
{
  int16_t** c16 = alf.getClassCoeff16();
  for (int c = 0; c < ALF_NUM_CLASSES; c++)
  {
    for (int k = 0; k < ALF_NUM_POSITIONS; k++)
    {
      // Wide coefficients make the 32-bit sums wrap.
      c16[c][k] = int16_t(wideCoefficients ? rng.uniform(-32768, 32767) : rng.uniform(-64, 64));
    }
  }
  alf.buildLumaFilterBank();
}

class AlfVectorFormTest : public ::testing::TestWithParam<KernelIsa>
{
protected:
  void SetUp() override
  {
    if (!kernelIsaSupported(GetParam()))
    {
      GTEST_SKIP() << "this processor does not run the " << kernelIsaName(GetParam()) << " forms";
    }
  }

  vextest::KernelRng m_rng;
};

TEST_P(AlfVectorFormTest, ClassificationIsBitExact)
{
  const AlfKernels& plain = g_alfKernelsPlain;
  const AlfKernels& tested = getAlfKernels(GetParam());
  const std::vector<int> sides{ 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 24, 26, 30, 32 };
  for (int bitDepth : { 8, 10 })
  {
    SCOPED_TRACE(bitDepth);
    vextest::forEachBlockSize(sides, sides, [&](int w, int h) {
      const vextest::SampleFill fill = vextest::randomSampleFill(m_rng);
      vextest::GuardedBlock<Pel> src(w + 2 * kPad, h + 2 * kPad, w + 2 * kPad + m_rng.uniform(0, 5));
      vextest::fillAtBitDepth(src, m_rng, fill, bitDepth);
      const Pel* origin = &src.at(kPad, kPad);
      vextest::GuardedBlock<int16_t> map = vextest::randomGeometryBlock<int16_t>(m_rng, w, h);
      EXPECT_TRUE(vextest::outputsMatch(plain, tested, map, [&](const AlfKernels& k, vextest::GuardedBlock<int16_t>& d) {
        k.classifyBlock(origin, src.stride(), d.data(), d.stride(), w, h, bitDepth - 8);
      }));
    });
  }
}

TEST_P(AlfVectorFormTest, LumaFilterIsBitExactWithRandomClassMaps)
{
  const AlfKernels& plain = g_alfKernelsPlain;
  const AlfKernels& tested = getAlfKernels(GetParam());
  TComAdaptiveLoopFilter alf;
  alf.create(16, 16, CHROMA_420, 16, 16, 2, 8, 8);
  std::vector<int> widths;
  for (int w = 2; w <= 64; w += 2)
  {
    widths.push_back(w);
  }
  widths.push_back(63);
  for (int bitDepth : { 8, 10, 12 })
  {
    SCOPED_TRACE(bitDepth);
    vextest::forEachBlockSize(widths, { 1, 2, 3, 8, 17 }, [&](int w, int h) {
      randomBank(m_rng, alf, m_rng.oneIn(3));
      const vextest::SampleFill fill = vextest::randomSampleFill(m_rng);
      const int stride = w + 2 * kPad + m_rng.uniform(0, 5);
      vextest::GuardedBlock<Pel> src(stride, h + 2 * kPad, stride);
      vextest::fillAtBitDepth(src, m_rng, fill, bitDepth);
      // One random code per aligned 2x2 block.
      std::vector<int16_t> map(size_t(w + 1) * (h + 1));
      for (int y = 0; y < h; y += 2)
      {
        for (int x = 0; x < w; x += 2)
        {
          const int16_t code = randomClassCode(m_rng);
          for (int i = 0; i < 4; i++)
          {
            map[(y + i / 2) * (w + 1) + x + i % 2] = code;
          }
        }
      }
      const std::pair<int16_t, int16_t> bounds = vextest::randomClipBounds(m_rng, bitDepth);
      const AlfClipRange range{ (1 << bitDepth) - 1, bounds.first, bounds.second };
      vextest::GuardedBlock<Pel> dst(stride, h + 2 * kPad, stride);
      vextest::fillAtBitDepth(dst, m_rng, vextest::SampleFill::Random, bitDepth);
      EXPECT_TRUE(vextest::outputsMatch(plain, tested, dst, [&](const AlfKernels& k, vextest::GuardedBlock<Pel>& d) {
        k.filterLuma(&src.at(kPad, kPad), &d.at(kPad, kPad), stride, map.data(), w + 1, w, h, alf.getLumaFilterBank(),
                     range);
      }));
    });
  }
}

TEST_P(AlfVectorFormTest, ChromaFilterIsBitExact)
{
  const AlfKernels& plain = g_alfKernelsPlain;
  const AlfKernels& tested = getAlfKernels(GetParam());
  for (int bitDepth : { 8, 10, 12 })
  {
    SCOPED_TRACE(bitDepth);
    vextest::forEachBlockSize(vextest::anyBlockSides(), { 1, 4, 9 }, [&](int w, int h) {
      int16_t coeff[7];
      const bool wide = m_rng.oneIn(3);
      for (int16_t& c : coeff)
      {
        c = int16_t(wide ? m_rng.uniform(-32768, 32767) : m_rng.uniform(-100, 100));
      }
      const int stride = w + 2 * kPad + m_rng.uniform(0, 5);
      vextest::GuardedBlock<Pel> src(stride, h + 2 * kPad, stride);
      vextest::fillAtBitDepth(src, m_rng, vextest::randomSampleFill(m_rng), bitDepth);
      const std::pair<int16_t, int16_t> bounds = vextest::randomClipBounds(m_rng, bitDepth);
      const AlfClipRange range{ (1 << bitDepth) - 1, bounds.first, bounds.second };
      vextest::GuardedBlock<Pel> dst(stride, h + 2 * kPad, stride);
      EXPECT_TRUE(vextest::outputsMatch(plain, tested, dst, [&](const AlfKernels& k, vextest::GuardedBlock<Pel>& d) {
        k.filterChroma(&src.at(kPad, kPad), &d.at(kPad, kPad), stride, w, h, coeff, range);
      }));
    });
  }
}

INSTANTIATE_TEST_SUITE_P(AllForms, AlfKernelTest,
                         ::testing::Values(KERNEL_ISA_PLAIN, KERNEL_ISA_SSE41, KERNEL_ISA_AVX2),
                         [](const ::testing::TestParamInfo<KernelIsa>& info) { return kernelIsaName(info.param); });
INSTANTIATE_TEST_SUITE_P(VectorForms, AlfVectorFormTest, ::testing::Values(KERNEL_ISA_SSE41, KERNEL_ISA_AVX2),
                         [](const ::testing::TestParamInfo<KernelIsa>& info) { return kernelIsaName(info.param); });
}  // namespace
