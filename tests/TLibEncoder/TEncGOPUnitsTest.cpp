// The units of the GOP coding loop: parameter-set NAL units, slice data attached to its
// NAL unit, cabac_zero_words padding, the statistics-store entry of a slice and the
// adaptive maximum binary-tree size.

#include <gtest/gtest.h>

#include <string>

#include "TEncTopTestSupport.h"
#include "TLibEncoder/AdaptiveMaxBtSize.h"
#include "TLibEncoder/TEncCavlc.h"
#include "TLibEncoder/TEncGOP.h"
#include "TLibEncoder/TEncTop.h"

namespace
{
struct GopUnitsFixture
{
  TEncTop top;
  TComPic pic;

  GopUnitsFixture()
  {
    enctoptest::configureSmallEncoder(top, 1);
    top.create();
    top.init(false);
    pic.create(*top.getSPS(), *top.getPPS(), nullptr, nullptr);
    pic.getSlice(0)->setSPS(top.getSPS());
    pic.getSlice(0)->setPPS(top.getPPS());
  }
  ~GopUnitsFixture()
  {
    pic.destroy();
    top.destroy();
  }
};

// The NAL unit header of an escaped unit: type and temporal id.
void expectHeader(const NALUnitEBSP* unit, NalUnitType type)
{
  const std::string bytes = unit->m_nalUnitData.str();
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ((uint8_t(bytes[0]) >> 1) & 0x3f, int(type));
  EXPECT_EQ(uint8_t(bytes[1]) & 7, 1);  // temporal id 0, layer id 0
}

TEST(TEncGOPUnits, ParameterSetsAreVpsSpsPpsWithTheirEscapedBits)
{
  GopUnitsFixture f;
  AccessUnitList au;
  const uint32_t bits = f.top.getGOPEncoder()->writeParameterSetNalUnits(au, f.pic.getSlice(0));
  ASSERT_EQ(au.size(), 3u);
  const NalUnitType types[] = { NAL_UNIT_VPS, NAL_UNIT_SPS, NAL_UNIT_PPS };
  uint32_t sum = 0;
  int i = 0;
  for (const NALUnitEBSP* unit : au)
  {
    EXPECT_EQ(unit->m_nalUnitType, types[i++]);
    expectHeader(unit, unit->m_nalUnitType);
    sum += uint32_t(unit->m_nalUnitData.str().size()) * 8;
  }
  EXPECT_EQ(bits, sum);

  // Each writer alone returns its own unit's bits.
  AccessUnitList single;
  EXPECT_EQ(f.top.getGOPEncoder()->writeSpsNalUnit(single, f.top.getSPS()),
            uint32_t((*std::next(au.begin()))->m_nalUnitData.str().size()) * 8);
}

TEST(TEncGOPUnits, SliceDataFollowsTheHeaderTrailingBitsAndIsEmptiedAfterwards)
{
  GopUnitsFixture f;
  f.top.getEntropyCoder()->setEntropyCoder(f.top.getCavlcCoder());
  for (bool withData : { true, false })
  {
    SCOPED_TRACE(withData);
    OutputNALUnit nalu(NAL_UNIT_CODED_SLICE_TRAIL_R);
    nalu.m_Bitstream.write(0x5, 3);  // header bits 101
    nalu.m_Bitstream.writeOneThenAlign();  // the trailing bits after the stored-context table
    TComOutputBitstream data;
    if (withData)
    {
      data.write(0xAB, 8);
      data.write(0x3, 2);  // held bits 11
    }
    f.top.getGOPEncoder()->attachSliceDataToNalUnit(nalu, &data);
    const std::vector<uint8_t>& bytes = nalu.m_Bitstream.getByteVector();
    ASSERT_EQ(bytes.size(), withData ? 2u : 1u);
    EXPECT_EQ(bytes[0], 0xB0);  // no second stop bit
    if (withData)
    {
      EXPECT_EQ(bytes[1], 0xAB);
      EXPECT_EQ(nalu.m_Bitstream.getWrittenBitCount(), 18u);
    }
    EXPECT_EQ(data.getWrittenBitCount(), 0u);
  }
}

TEST(TEncGOPUnits, PaddingWordsFollowTheBinsBeyondWhatTheVclBytesCarry)
{
  GopUnitsFixture f;
  // 64x64 4:2:0 8-bit: raw bits 64 x 64 x (8 + 2 x (8 >> 2)) = 49152, of which 1/32 is 1536.
  struct Case
  {
    uint32_t bins, vclBytes;
    bool enabled;
    int padBytes;  // 0: nothing printed
  };
  const Case cases[] = {
    { 2535, 100, true, 0 },   // below 10 x 100 + 1536
    { 2536, 100, true, 0 },   // at the threshold, but ((1000 x 3) + 31) / 32 = 94 bytes fit
    { 4000, 100, true, 132 }, // target 231: (231 - 100 + 2) / 3 = 44 words
    { 4000, 100, false, 132 },
  };
  for (const Case& tc : cases)
  {
    SCOPED_TRACE(tc.bins);
    std::ostringstream out;
    out << "xy";
    testing::internal::CaptureStdout();
    TEncGOP::insertPaddingBytes(f.pic.getSlice(0), &f.pic, tc.bins, tc.vclBytes, out, tc.enabled);
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string data = out.str();
    if (tc.padBytes == 0)
    {
      EXPECT_EQ(printed, "");
      EXPECT_EQ(data, "xy");
    }
    else if (tc.enabled)
    {
      EXPECT_EQ(printed, "Adding " + std::to_string(tc.padBytes) + " bytes of padding\n");
      ASSERT_EQ(data.size(), size_t(2 + tc.padBytes));
      for (int i = 0; i < tc.padBytes; i++)
      {
        EXPECT_EQ(uint8_t(data[size_t(2 + i)]), i % 3 == 2 ? 3 : 0);
      }
    }
    else
    {
      EXPECT_EQ(printed, "Standard would normally require adding " + std::to_string(tc.padBytes) +
                           " bytes of padding\n");
      EXPECT_EQ(data, "xy");
    }
  }
}

TEST(TEncGOPUnits, StatsEntryIsReturnedOnlyByTheCallThatClaimsIt)
{
  TComStats stats;
  const int type = int(B_SLICE);
  stats.getWindowSizes(type, 0)[7] = 9;
  stats.getWindowSignalFlags(type, 0)[7] = 1;
  EXPECT_EQ(TEncGOP::reserveStatsEntry(type, 32, &stats), 0);
  EXPECT_EQ(stats.getSlot(type, 0).qp, 32);
  EXPECT_EQ(stats.getWindowSizes(type, 0)[7], TComStats::DEFAULT_WINDOW_SIZE);
  EXPECT_EQ(stats.getWindowSignalFlags(type, 0)[7], 0);
  EXPECT_EQ(TEncGOP::reserveStatsEntry(type, 32, &stats), -1);
  EXPECT_EQ(stats.getSlot(type, 0).isNew, 0);
  EXPECT_EQ(TEncGOP::reserveStatsEntry(type, 35, &stats), 1);
  EXPECT_EQ(TEncGOP::reserveStatsEntry(int(P_SLICE), 32, &stats), 0);  // each slice type has its own entries

  // A full store claims nothing.
  for (int qp = 36; qp < 36 + NUM_STATS_QP_SLOTS - 2; qp++)
  {
    EXPECT_GE(TEncGOP::reserveStatsEntry(type, qp, &stats), 0);
  }
  EXPECT_EQ(TEncGOP::reserveStatsEntry(type, 20, &stats), -1);
  EXPECT_FALSE(stats.getSlot(type, NUM_STATS_QP_SLOTS - 1).qp == 20);
}

TEST(TEncGOPUnits, AdaptiveMaxBtSizeFollowsTheRootMeanCuAreaOfTheDepth)
{
  TComSlice slice;
  AdaptiveMaxBtSize& state = AdaptiveMaxBtSize::instance();
  struct Case
  {
    uint32_t side;  // of the square CUs added at depth 2
    uint32_t expected;
  };
  const Case cases[] = { { 8, 32 }, { 14, 32 }, { 16, 64 }, { 29, 64 }, { 30, 128 }, { 64, 128 } };
  for (const Case& tc : cases)
  {
    SCOPED_TRACE(tc.side);
    state.reset();
    slice.setSliceType(B_SLICE);
    slice.setPOC(3);
    slice.setHierarchyDepth(2);
    slice.setMaxBTSize(100);
    state.addCodedCu(2, tc.side, tc.side);
    state.addCodedCu(2, tc.side, tc.side);
    state.addCodedCu(1, 128, 128);  // another depth does not count
    state.applyToSlice(&slice);
    EXPECT_EQ(slice.getMaxBTSize(), tc.expected);
    // The statistics are used up.
    EXPECT_EQ(state.getCuCount(2), 0);
    slice.setMaxBTSize(100);
    state.applyToSlice(&slice);
    EXPECT_EQ(slice.getMaxBTSize(), 100u);
  }

  // Depths above 9 share the last class; an I slice restarts the statistics, and so does
  // the first later slice that follows it in output order.
  state.reset();
  state.addCodedCu(12, 8, 8);
  EXPECT_EQ(state.getCuCount(9), 1);
  slice.setSliceType(I_SLICE);
  slice.setPOC(16);
  state.applyToSlice(&slice);
  EXPECT_EQ(state.getCuCount(9), 1);  // the first I slice keeps what precedes it
  state.addCodedCu(1, 8, 8);
  slice.setSliceType(B_SLICE);
  slice.setPOC(12);  // a leading picture keeps the statistics
  slice.setHierarchyDepth(3);
  state.applyToSlice(&slice);
  EXPECT_EQ(state.getCuCount(1), 1);
  slice.setPOC(17);
  state.applyToSlice(&slice);
  EXPECT_EQ(state.getCuCount(1), 0);
  EXPECT_EQ(state.getCuCount(9), 0);
  state.reset();
}
}  // namespace
