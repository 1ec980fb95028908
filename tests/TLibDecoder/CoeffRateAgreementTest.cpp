// The quantiser's rate estimates and the coefficient writer agree: the bit-estimate
// record that the CABAC writer fills prices, entry by entry, the contexts that
// codeCoeffNxN codes, and the last-position rate equals the priced bins of the position.

#include <gtest/gtest.h>

#include <random>

#include "TLibCommon/TComTrQuant.h"
#include "TLibDecoder/ResidualSyntaxScene.h"
#include "common/TestSupport.h"

namespace
{
using vextest::RecordingBinCoder;
using vextest::SyntaxScene;

// The using-declaration makes the position coder callable from the tests, so a last position can
// be coded alone, without a whole coefficient block around it.
struct TestEncSbac : TEncSbac
{
  using TEncSbac::xCodeLastCoeffPosition;
};

// A writer over a recording coder that keeps the contexts at their slice-start states,
// with the rate-estimate record filled from them for one TU shape.
struct PricedWriter
{
  // The writer codes into this recorder through the pointer given to init, so the recorder is
  // declared first and destroyed after the writer. A copied PricedWriter would still code into the
  // recorder of its source.
  RecordingBinCoder recorder;
  TestEncSbac sbac;
  TComTrQuant trQuant;

  PricedWriter(TComSlice* slice, uint32_t w, uint32_t h, ChannelType ch, COEFF_SCAN_TYPE scan)
  {
    // Adaptation is switched off before anything is coded: the record is filled once, and an
    // adapting context would move away from its stored price after the first bin.
    recorder.adapt = false;
    sbac.init(&recorder);
    sbac.initSliceContexts(slice);
    sbac.storeContextStates(trQuant.getEstimatedBits(), w, h, ch, scan);
  }
};

// The rate of the recorded bins from the contexts' states at the slice start.
int32_t pricedRate(const RecordingBinCoder& recorder, const CabacContexts& start)
{
  // Context bins cost what their own state says and bypass bins a fixed rate; bins of another kind
  // add nothing.
  int32_t rate = 0;
  for (const RecordingBinCoder::Bin& b : recorder.bins)
  {
    if (b.kind == 'C')
    {
      rate += int32_t(start.at(uint32_t(b.context)).getBinCost(b.value));
    }
    else if (b.kind == 'B')
    {
      rate += TComTrQuant::getBypassBinRate();
    }
  }
  return rate;
}

// Each position is coded alone and its recorded bins are priced, then compared with the rate the
// quantiser reads from the record.
TEST(CoeffRateAgreement, LastPositionRateEqualsThePricedBinsOfEveryPosition)
{
  struct Case
  {
    uint32_t w, h;
    ComponentID comp;
    COEFF_SCAN_TYPE scan;
  };
  const Case cases[] = {
    { 16, 16, COMPONENT_Y, SCAN_DIAG }, { 8, 32, COMPONENT_Y, SCAN_DIAG }, { 64, 16, COMPONENT_Y, SCAN_DIAG },
    { 8, 8, COMPONENT_Y, SCAN_VER },    { 8, 8, COMPONENT_Cb, SCAN_HOR },  { 32, 4, COMPONENT_Cr, SCAN_DIAG },
  };
  // One small scene serves all shapes, even 64x16, because only its slice is used and the block
  // size is passed explicitly.
  SyntaxScene scene(16, CHROMA_420, B_SLICE, {});
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " comp " << c.comp << " scan " << c.scan);
    const ChannelType ch = toChannelType(c.comp);
    PricedWriter priced(scene.picture.slice(), c.w, c.h, ch, c.scan);
    RecordingBinCoder& recorder = priced.recorder;
    TestEncSbac& sbac = priced.sbac;
    TComTrQuant& trQuant = priced.trQuant;
    for (uint32_t y = 0; y < c.h; y++)
    {
      for (uint32_t x = 0; x < c.w; x++)
      {
        recorder.clear();
        sbac.xCodeLastCoeffPosition(x, y, int(c.w), int(c.h), c.comp, c.scan);
        const bool vertical = c.scan == SCAN_VER;
        // The writer takes block coordinates, while the rate takes them as coded, swapped for a
        // vertical scan: x = 5, y = 2 is looked up as (2, 5).
        ASSERT_EQ(trQuant.getLastPositionRate(int(vertical ? y : x), int(vertical ? x : y), ch),
                  pricedRate(recorder, sbac.getContexts()))
            << x << "," << y;
      }
    }
  }
}

// Every significance, level-flag and group-flag bin of random TUs falls on a context
// whose record entry is that context's price.
TEST(CoeffRateAgreement, RecordEntriesPriceTheContextsTheWriterCodes)
{
  std::mt19937 rng(vextest::testSeed());
  struct Case
  {
    uint32_t cuW, cuH;
    ComponentID comp;
  };
  const Case cases[] = { { 4, 4, COMPONENT_Y }, { 8, 16, COMPONENT_Y }, { 32, 32, COMPONENT_Y },
                         { 64, 64, COMPONENT_Y }, { 16, 16, COMPONENT_Cb }, { 64, 32, COMPONENT_Cr } };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.cuW << "x" << c.cuH << " comp " << c.comp);
    SyntaxScene scene(64, CHROMA_420, B_SLICE, {});
    scene.setCu(c.cuW, c.cuH, MODE_INTER);
    TComTU tu(scene.cu, 0, 0);
    // The record is filled for the component's own size: in 4:2:0 a 64x32 CU has a 32x16 Cr block.
    const uint32_t w = tu.getRect(c.comp).width;
    const uint32_t h = tu.getRect(c.comp).height;
    const bool chroma = isChroma(c.comp);
    PricedWriter priced(scene.picture.slice(), w, h, toChannelType(c.comp), SCAN_DIAG);
    RecordingBinCoder& recorder = priced.recorder;
    TestEncSbac& sbac = priced.sbac;
    const CoeffBitEstimates& e = *priced.trQuant.getEstimatedBits();

    for (int iter = 0; iter < 20; iter++)
    {
      std::vector<TCoeff> levels(w * h, 0);
      // Levels stay within the top-left 32x32, the part of a wider or taller TU that keeps
      // coefficients without transform skip.
      for (uint32_t y = 0; y < std::min(h, 32u); y++)
      {
        for (uint32_t x = 0; x < std::min(w, 32u); x++)
        {
          // The chance of a draw falls with frequency, from 1/2 at the origin to 1/12 at (5, 5).
          // The drawn level lies in -3..3 and may still be zero.
          if (rng() % (2 + x + y) == 0)
          {
            levels[y * w + x] = int(rng() % 7) - 3;
          }
        }
      }
      // A fixed level of 2 keeps the block from being all zero, whatever was drawn.
      levels[0] = 2;
      recorder.clear();
      uint32_t absSum = 0;
      int nonZero = 0;
      sbac.codeCoeffNxN(tu, levels.data(), c.comp, absSum, nonZero);
      int checked = 0;
      for (const RecordingBinCoder::Bin& b : recorder.contextBins())
      {
        const int32_t price = int32_t(sbac.getContexts().at(uint32_t(b.context)).getBinCost(b.value));
        // Offsets are relative to the start of each context set; a negative one belongs to an
        // earlier set, so both bounds are tested.
        const int sig = b.context - int(CabacContextSetFirst[CTX_SIG]);
        const int greater = b.context - int(CabacContextSetFirst[CTX_GREATER1]);
        const int group = b.context - int(CabacContextSetFirst[CTX_SIG_GROUP]);
        if (sig >= 0 && sig < NUM_SIG_BIT_CONTEXTS)
        {
          // The record holds one channel type from entry 0, while chroma contexts follow 54 luma
          // ones in the set: chroma context 60 is compared with entry 6. Level flags work alike
          // with an offset of 16.
          ASSERT_EQ(e.sigBits[chroma ? sig - 54 : sig][b.value], price) << "significance context " << sig;
        }
        else if (greater >= 0 && greater < NUM_GREATER_BIT_CONTEXTS)
        {
          ASSERT_EQ(e.greaterBits[chroma ? greater - 16 : greater][b.value], price) << "level context " << greater;
        }
        else if (group >= 0 && group < 4)
        {
          // Two luma group contexts precede two chroma ones, so context 3 is chroma with entry 1.
          ASSERT_EQ(group / 2, chroma ? 1 : 0);
          ASSERT_EQ(e.sigGroupBits[group % 2][b.value], price) << "group context " << group;
        }
        else
        {
          continue;
        }
        checked++;
      }
      // Bins outside the three sets are skipped uncounted, so this keeps an iteration that
      // compared nothing from passing.
      EXPECT_GT(checked, 0);
    }
  }
}
}  // namespace
