// Distortion kernels: every vector form against the plain form on seeded random and
// extreme blocks, at every bit depth the form serves, with guard bands around both
// input blocks (a load past a row's end reads canary samples and changes the sum).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComRdCostKernels.h"
#include "common/KernelHarness.h"

namespace
{
using vextest::GuardedBlock;

std::string formName(const ::testing::TestParamInfo<KernelIsa>& info)
{
  return kernelIsaName(info.param);
}

// How the two blocks of a measurement differ. Random and Extremes fill both blocks
// independently; the constant cases put the largest difference of either sign on every
// sample; Walsh puts it on every sample with the signs of a random two-dimensional
// Walsh function, which drives one transform coefficient (and every butterfly on its
// path, subtractions included) to the largest magnitude.
enum class DiffPattern
{
  Random,
  Extremes,
  MaxMinusMin,
  MinMinusMax,
  Walsh
};

const DiffPattern kAllPatterns[] = { DiffPattern::Random, DiffPattern::Extremes, DiffPattern::MaxMinusMin,
                                     DiffPattern::MinMinusMax, DiffPattern::Walsh };

const char* patternName(DiffPattern p)
{
  switch (p)
  {
  case DiffPattern::Random: return "random";
  case DiffPattern::Extremes: return "extremes";
  case DiffPattern::MaxMinusMin: return "max - min";
  case DiffPattern::MinMinusMax: return "min - max";
  default: return "walsh";
  }
}

int parity(int v)
{
  return __builtin_popcount(unsigned(v)) & 1;
}

struct BlockPair
{
  GuardedBlock<Pel> org;
  GuardedBlock<Pel> cand;
};

// Two blocks of samples in [0, 2^bitDepth - 1] with independent random geometry.
BlockPair makePair(vextest::KernelRng& rng, int width, int height, DiffPattern pattern, int bitDepth)
{
  BlockPair p{ vextest::randomGeometryBlock<Pel>(rng, width, height),
               vextest::randomGeometryBlock<Pel>(rng, width, height) };
  const int maxVal = vextest::maxSampleValue(bitDepth);
  switch (pattern)
  {
  case DiffPattern::Random:
  case DiffPattern::Extremes:
  {
    const vextest::SampleFill fill =
      pattern == DiffPattern::Random ? vextest::SampleFill::Random : vextest::SampleFill::Extremes;
    vextest::fillAtBitDepth(p.org, rng, fill, bitDepth);
    vextest::fillAtBitDepth(p.cand, rng, fill, bitDepth);
    break;
  }
  case DiffPattern::MaxMinusMin:
  case DiffPattern::MinMinusMax:
  {
    const int o = pattern == DiffPattern::MaxMinusMin ? maxVal : 0;
    p.org.fill([&](int, int) { return o; });
    p.cand.fill([&](int, int) { return maxVal - o; });
    break;
  }
  case DiffPattern::Walsh:
  {
    const int maskX = rng.uniform(0, 15);
    const int maskY = rng.uniform(0, 15);
    auto positive = [&](int x, int y) { return parity(x & maskX) == parity(y & maskY); };
    p.org.fill([&](int x, int y) { return positive(x, y) ? maxVal : 0; });
    p.cand.fill([&](int x, int y) { return positive(x, y) ? 0 : maxVal; });
    break;
  }
  }
  return p;
}

class RdCostKernelMatchTest : public ::testing::TestWithParam<KernelIsa>
{
protected:
  void SetUp() override
  {
    if (!kernelIsaSupported(GetParam()))
    {
      GTEST_SKIP() << "this processor does not run the " << kernelIsaName(GetParam()) << " forms";
    }
  }

  // Runs sum(table, pair) with the plain and the tested table on blocks of every
  // pattern and compares the sums.
  template <typename Sum>
  void expectSameSums(int width, int height, int bitDepth, Sum&& sum)
  {
    for (DiffPattern pattern : kAllPatterns)
    {
      SCOPED_TRACE(patternName(pattern));
      const BlockPair pair = makePair(rng, width, height, pattern, bitDepth);
      EXPECT_EQ(sum(plain, pair), sum(tested, pair));
    }
  }

  const RdCostKernels& plain = getRdCostKernels(KERNEL_ISA_PLAIN);
  const RdCostKernels& tested = getRdCostKernels(GetParam());
  vextest::KernelRng rng;
};

INSTANTIATE_TEST_SUITE_P(VectorForms, RdCostKernelMatchTest, ::testing::Values(KERNEL_ISA_SSE41, KERNEL_ISA_AVX2),
                         formName);

const std::vector<int> kRowCounts{ 1, 2, 3, 4, 5, 8, 16, 33, 64, 128 };

TEST_P(RdCostKernelMatchTest, FixedWidthSad)
{
  struct WidthClass
  {
    SadWidthClass cls;
    int width;
  };
  // The 12-wide SAD has no vector form.
  const WidthClass classes[] = { { SAD_WIDTH_4, 4 },   { SAD_WIDTH_8, 8 },   { SAD_WIDTH_16, 16 }, { SAD_WIDTH_24, 24 },
                                 { SAD_WIDTH_32, 32 }, { SAD_WIDTH_48, 48 }, { SAD_WIDTH_64, 64 } };
  for (int bitDepth : { 8, 10 })
  {
    SCOPED_TRACE(::testing::Message() << "bit depth " << bitDepth);
    for (const WidthClass& c : classes)
    {
      vextest::forEachBlockSize({ c.width }, kRowCounts, [&](int w, int h) {
        // Every row, and every second row through doubled strides.
        for (int step : { 1, 2 })
        {
          SCOPED_TRACE(::testing::Message() << "row step " << step);
          expectSameSums(w, h, bitDepth, [&](const RdCostKernels& k, const BlockPair& p) {
            return k.sad[c.cls](p.org.data(), p.org.stride() * step, p.cand.data(), p.cand.stride() * step, h / step);
          });
        }
      });
    }
  }
}

TEST_P(RdCostKernelMatchTest, SadRow)
{
  std::vector<int> widths;
  for (int w = 8; w <= 136; w += 8)
  {
    widths.push_back(w);
  }
  widths.push_back(256);
  for (int bitDepth : { 8, 10 })
  {
    SCOPED_TRACE(::testing::Message() << "bit depth " << bitDepth);
    vextest::forEachBlockSize(widths, { 1 }, [&](int w, int h) {
      expectSameSums(w, h, bitDepth,
                     [&](const RdCostKernels& k, const BlockPair& p) { return k.sadLine8N(p.org.data(), p.cand.data(), w); });
    });
  }
}

TEST_P(RdCostKernelMatchTest, AnyWidthSad)
{
  const std::vector<int> widths{ 4, 8, 12, 16, 20, 24, 36, 48, 64, 128 };
  for (int bitDepth : { 8, 10, 12, 14 })
  {
    SCOPED_TRACE(::testing::Message() << "bit depth " << bitDepth);
    vextest::forEachBlockSize(widths, kRowCounts, [&](int w, int h) {
      expectSameSums(w, h, bitDepth, [&](const RdCostKernels& k, const BlockPair& p) {
        return k.sadAnyWidth(p.org.data(), p.org.stride(), p.cand.data(), p.cand.stride(), w, h);
      });
    });
  }
}

// The mean-removed SAD and the block sum serve every bit depth and any width; offsets
// reach past the sample range on both sides.
TEST_P(RdCostKernelMatchTest, SadWithOffsetAndBlockSum)
{
  for (int bitDepth : { 8, 10, 12, 16 })
  {
    SCOPED_TRACE(::testing::Message() << "bit depth " << bitDepth);
    const int maxVal = vextest::maxSampleValue(bitDepth);
    vextest::forEachBlockSize(vextest::anyBlockSides(), { 1, 2, 3, 4, 8, 17, 64, 128 }, [&](int w, int h) {
      for (int offset : { 0, rng.uniform(-maxVal, maxVal), maxVal, -maxVal })
      {
        SCOPED_TRACE(::testing::Message() << "offset " << offset);
        expectSameSums(w, h, bitDepth, [&](const RdCostKernels& k, const BlockPair& p) {
          return k.sadWithOffset(p.org.data(), p.org.stride(), p.cand.data(), p.cand.stride(), w, h, offset);
        });
      }
      expectSameSums(w, h, bitDepth, [&](const RdCostKernels& k, const BlockPair& p) {
        return k.sumSamples(p.org.data(), p.org.stride(), w, h);
      });
    });
  }
}

TEST_P(RdCostKernelMatchTest, Sse)
{
  for (int bitDepth : { 8, 10, 12, 14, 15 })
  {
    SCOPED_TRACE(::testing::Message() << "bit depth " << bitDepth);
    const int shift = 2 * (bitDepth - 8);
    vextest::forEachBlockSize(vextest::anyBlockSides(), { 1, 2, 3, 4, 8, 17, 64, 128 }, [&](int w, int h) {
      expectSameSums(w, h, bitDepth, [&](const RdCostKernels& k, const BlockPair& p) {
        return k.sse(p.org.data(), p.org.stride(), p.cand.data(), p.cand.stride(), w, h, shift);
      });
    });
  }
}

struct TileShape
{
  HadamardTile tile;
  int width;
  int height;
};

const TileShape kTiles[] = { { HADAMARD_2x2, 2, 2 },   { HADAMARD_4x4, 4, 4 },   { HADAMARD_8x8, 8, 8 },
                             { HADAMARD_16x8, 16, 8 }, { HADAMARD_8x16, 8, 16 }, { HADAMARD_8x4, 8, 4 },
                             { HADAMARD_4x8, 4, 8 } };

// Many draws per tile: a tile is small and the overflow cases need the Walsh signs.
const int kTileDraws = 64;

TEST_P(RdCostKernelMatchTest, HadamardTilesUpTo10Bits)
{
  for (int bitDepth : { 8, 10 })
  {
    SCOPED_TRACE(::testing::Message() << "bit depth " << bitDepth);
    for (const TileShape& t : kTiles)
    {
      SCOPED_TRACE(::testing::Message() << "tile " << t.width << "x" << t.height);
      for (int draw = 0; draw < kTileDraws && !HasFailure(); draw++)
      {
        expectSameSums(t.width, t.height, bitDepth, [&](const RdCostKernels& k, const BlockPair& p) {
          return k.hadamard[t.tile](p.org.data(), p.org.stride(), p.cand.data(), p.cand.stride());
        });
      }
    }
  }
}

// Differences of up to 511: 8-bit samples, also after mean removal.
TEST_P(RdCostKernelMatchTest, HadamardTilesOf8BitSamples)
{
  for (const TileShape& t : kTiles)
  {
    SCOPED_TRACE(::testing::Message() << "tile " << t.width << "x" << t.height);
    for (int draw = 0; draw < kTileDraws && !HasFailure(); draw++)
    {
      expectSameSums(t.width, t.height, 9, [&](const RdCostKernels& k, const BlockPair& p) {
        return k.hadamard8Bit[t.tile](p.org.data(), p.org.stride(), p.cand.data(), p.cand.stride());
      });
    }
  }
}

// The forms the codec picks by bit depth stay exact at every bit depth, including
// those where a vector tile would overflow (8-bit tiles at 10 bits, 10-bit tiles at 12).
TEST(RdCostKernelSelectionTest, ChosenFormsMatchThePlainFormsAtEveryBitDepth)
{
  vextest::KernelRng rng;
  const RdCostKernels& plain = getRdCostKernels(KERNEL_ISA_PLAIN);
  for (int bitDepth = 8; bitDepth <= 15; bitDepth++)
  {
    SCOPED_TRACE(::testing::Message() << "bit depth " << bitDepth);
    const RdCostKernels& chosen = rdCostKernelsForBitDepth(bitDepth);
    for (int draw = 0; draw < 16; draw++)
    {
      for (DiffPattern pattern : kAllPatterns)
      {
        SCOPED_TRACE(patternName(pattern));
        for (const TileShape& t : kTiles)
        {
          const BlockPair p = makePair(rng, t.width, t.height, pattern, bitDepth);
          EXPECT_EQ(plain.hadamard[t.tile](p.org.data(), p.org.stride(), p.cand.data(), p.cand.stride()),
                    chosen.hadamard[t.tile](p.org.data(), p.org.stride(), p.cand.data(), p.cand.stride()))
            << "tile " << t.width << "x" << t.height;
        }
        const BlockPair p = makePair(rng, 64, 8, pattern, bitDepth);
        EXPECT_EQ(plain.sad[SAD_WIDTH_64](p.org.data(), p.org.stride(), p.cand.data(), p.cand.stride(), 8),
                  chosen.sad[SAD_WIDTH_64](p.org.data(), p.org.stride(), p.cand.data(), p.cand.stride(), 8));
        EXPECT_EQ(plain.sadLine8N(p.org.data(), p.cand.data(), 64), chosen.sadLine8N(p.org.data(), p.cand.data(), 64));
        if (bitDepth <= 14)
        {
          EXPECT_EQ(plain.sadAnyWidth(p.org.data(), p.org.stride(), p.cand.data(), p.cand.stride(), 64, 8),
                    chosen.sadAnyWidth(p.org.data(), p.org.stride(), p.cand.data(), p.cand.stride(), 64, 8));
        }
        const int shift = 2 * (bitDepth - 8);
        EXPECT_EQ(plain.sse(p.org.data(), p.org.stride(), p.cand.data(), p.cand.stride(), 64, 8, shift),
                  chosen.sse(p.org.data(), p.org.stride(), p.cand.data(), p.cand.stride(), 64, 8, shift));
      }
      if (HasFailure())
      {
        return;
      }
    }
  }
}
}  // namespace
