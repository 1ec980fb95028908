// TComTrQuant rate-distortion optimised quantisation: its levels, absSum and fine-precision
// levels over seeded TUs that reach every option the decisions read (sizes and scans,
// luma and chroma, intra and inter, transform skip, extended precision at 8 and 12 bits,
// persistent Rice adaptation, sign hiding, adaptive QP selection) must keep the digest
// recorded before the quantiser's speed work. RDOQ decides the bitstream; a speed change
// that moves a single level, or the order of a floating-point sum, shows here.

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComTrQuant.h"
#include "TrQuantTestSupport.h"

namespace
{
// A generator of its own (xorshift64*), so the inputs and the digest are the same with
// every standard library.
class Rng
{
public:
  explicit Rng(uint64_t seed) : m_state(seed) {}
  // Uniform enough in [lo, hi], both included.
  int uniform(int lo, int hi)
  {
    m_state ^= m_state >> 12;
    m_state ^= m_state << 25;
    m_state ^= m_state >> 27;
    const uint64_t r = (m_state * 2685821657736338717ull) >> 32;
    return lo + int(r % uint64_t(int64_t(hi) - lo + 1));
  }
  bool oneIn(int n) { return uniform(0, n - 1) == 0; }

private:
  uint64_t m_state;
};

// FNV-1a over 32-bit words.
struct Digest
{
  uint64_t value = 1469598103934665603ull;
  void add(uint32_t word)
  {
    for (int i = 0; i < 4; i++)
    {
      value = (value ^ ((word >> (8 * i)) & 0xff)) * 1099511628211ull;
    }
  }
};

struct Precision
{
  int bitDepth;
  bool extended;
};

// Bins of 0.1 to 3 bits, last-position prefixes growing with the group, Rice statistics
// of 0 to 4 times the adaptation step.
void randomEstimates(CoeffBitEstimates& bits, Rng& rng)
{
  int32_t* raw = reinterpret_cast<int32_t*>(&bits);
  for (size_t i = 0; i < sizeof(CoeffBitEstimates) / sizeof(int32_t); i++)
  {
    raw[i] = rng.uniform(3277, 98304);
  }
  for (int ch = 0; ch < 2; ch++)
  {
    for (int g = 0; g < NUM_LAST_POSITION_BIT_GROUPS; g++)
    {
      bits.lastXBits[ch][g] = (g + 1) * rng.uniform(20000, 60000);
      bits.lastYBits[ch][g] = (g + 1) * rng.uniform(20000, 60000);
    }
  }
  for (int& s : bits.riceStatistics)
  {
    s = rng.uniform(0, 16);
  }
}

// A decaying spectrum around DC, with sparse outliers up to the coefficient range.
std::vector<TCoeff> randomCoefficients(const TrQuantTuParams& tu, int step, Rng& rng)
{
  std::vector<TCoeff> c(size_t(tu.width) * tu.height, 0);
  const int kind = rng.uniform(0, 3);
  for (int y = 0; y < tu.height; y++)
  {
    for (int x = 0; x < tu.width; x++)
    {
      const int spread = std::max(1, (kind + 1) * 3 * step / (1 + x + y));
      int v = rng.oneIn(3) ? 0 : rng.uniform(-spread, spread);
      if (rng.oneIn(97))
      {
        v = rng.uniform(-(1 << 17), 1 << 17);
      }
      c[size_t(y) * tu.width + x] = v;
    }
  }
  return c;
}

TEST(RdoqDigest, LevelsOverEveryOptionKeepTheRecordedDigest)
{
  initGlobalTables();
  Rng rng(20270101);
  const Precision precisions[] = { { 8, false }, { 8, true }, { 12, true } };
  const int sides[] = { 4, 8, 16, 32 };
  Digest digest;
  int calls = 0;
  int nonZeroLevels = 0;
  for (const Precision& precision : precisions)
  {
    for (bool adaptiveQp : { false, true })
    {
      TComTrQuant trQuant;
      trQuant.configure(MAX_TRANSFORM_SIZE, 0, true, true, false, true, false, adaptiveQp);
      const int dynamicRange = precision.extended ? std::max(15, precision.bitDepth + 6) : 15;
      const int ranges[MAX_NUM_CHANNEL_TYPE] = { dynamicRange, dynamicRange };
      const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { precision.bitDepth, precision.bitDepth };
      trQuant.fillFlatQuantTables(ranges, bitDepths);
      for (int width : sides)
      {
        for (int height : sides)
        {
          for (int trial = 0; trial < 24; trial++)
          {
            const ComponentID comp = rng.oneIn(3) ? (rng.oneIn(2) ? COMPONENT_Cb : COMPONENT_Cr) : COMPONENT_Y;
            int scanType = SCAN_DIAG;
            if (width == height && width <= 8 && rng.oneIn(2))
            {
              scanType = rng.oneIn(2) ? SCAN_HOR : SCAN_VER;
            }
            TrQuantTuParams tu = vextest::scannedTu(width, height, comp, scanType, precision.bitDepth);
            tu.extendedPrecision = precision.extended;
            tu.isIntra = !rng.oneIn(3);
            tu.isISlice = tu.isIntra && rng.oneIn(2);
            tu.transformSkip = width == 4 && height == 4 && rng.oneIn(4);
            tu.signDataHiding = !rng.oneIn(4);
            tu.persistentRiceAdaptation = rng.oneIn(2);
            randomEstimates(*trQuant.getEstimatedBits(), rng);
            trQuant.setLambda(double(rng.uniform(1, 4000)) / 16.0);
            const int qpy = rng.uniform(0, 51);
            const QuantParams qp(qpy, toChannelType(comp), 6 * (precision.bitDepth - 8), 0, CHROMA_444);
            const int step = std::max(1, (1 << std::max(0, qp.per + tu.transformShift())) / 2);
            const std::vector<TCoeff> coeff = randomCoefficients(tu, step, rng);
            std::vector<TCoeff> levels(coeff.size(), 0x5a5a5a5a);
            std::vector<TCoeff> fine(coeff.size(), 0x5a5a5a5a);
            TCoeff absSum = rng.uniform(0, 3);
            trQuant.quantiseRdo(tu, coeff.data(), levels.data(), fine.data(), absSum, qp);
            digest.add(uint32_t(absSum));
            for (size_t i = 0; i < coeff.size(); i++)
            {
              digest.add(uint32_t(levels[i]));
              nonZeroLevels += levels[i] != 0 ? 1 : 0;
              digest.add(uint32_t(fine[i]));
            }
            calls++;
          }
        }
      }
    }
  }
  EXPECT_EQ(calls, 3 * 2 * 16 * 24);
  EXPECT_GT(nonZeroLevels, 4 * calls);  // the set is not trivially zero
  EXPECT_EQ(digest.value, 0x23995c859676f28ull) << std::hex << "digest 0x" << digest.value;
}
}  // namespace
