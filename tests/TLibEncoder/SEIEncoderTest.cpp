/*
 * Checks the values the SEI encoder puts into its message structures from the encoder settings, a
 * slice or a picture. A test builds a fixture, which configures a small encoder top and binds it
 * to the SEI encoder with a recording NAL-type callback, then changes settings on the top, calls a
 * fill method and compares fields. Settings changed after binding must still take effect, so the
 * fill methods have to read the top when they are called. The counters for temporal level 0 live
 * in the encoder between calls, so that test keeps one fixture throughout, while the table-driven
 * tests build a new one per case.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TLibCommon/TComPictureHash.h"
#include "TLibEncoder/SEIEncoder.h"
#include "TLibEncoder/TEncTop.h"
#include "TEncTopTestSupport.h"

namespace
{
// An SEI encoder over a small encoder top whose NAL unit type choice is a fixed rule:
// IDR for POC 0, else TRAIL_R; every query is recorded.
struct SeiEncoderFixture
{
  // Declared before the encoder that is bound to it, so it is destroyed after the encoder.
  TEncTop top;
  SEIEncoder encoder;
  std::vector<int> queriedPocs;

  explicit SeiEncoderFixture(int gopSize = 4)
  {
    enctoptest::configureSmallEncoder(top, gopSize);
    // The callback captures this, so a fixture must stay where it was built: a copy or a moved
    // object would still record into the old queriedPocs.
    encoder.bind(&top, &top, [this](int poc, int, bool) {
      queriedPocs.push_back(poc);
      return poc == 0 ? NAL_UNIT_CODED_SLICE_IDR_W_RADL : NAL_UNIT_CODED_SLICE_TRAIL_R;
    });
  }
};

TEST(SeiEncoder, FramePackingFrame0FlagAlternatesOnlyForTemporalInterleaving)
{
  for (int type : { 3, 4, 5 })
  {
    SCOPED_TRACE(type);
    SeiEncoderFixture f;
    f.top.setFramePackingArrangementSEIType(type);
    f.top.setFramePackingArrangementSEIId(9);
    for (int picNum = 0; picNum < 4; picNum++)
    {
      SEIFramePacking sei;
      f.encoder.fillFramePacking(&sei, picNum);
      // For type 5 the flag runs false, true, false, true over pictures 0 to 3; for types 3 and 4
      // it stays false.
      EXPECT_EQ(sei.m_currentFrameIsFrame0Flag, type == 5 && picNum % 2 == 1);
      EXPECT_EQ(sei.m_arrangementId, 9);
      EXPECT_TRUE(sei.m_arrangementPersistenceFlag);
      EXPECT_FALSE(sei.m_fieldViewsFlag);
    }
  }
}

TEST(SeiEncoder, TemporalLevel0CountersWrapAndIrapResets)
{
  SeiEncoderFixture f;
  TComSlice slice;
  SEITemporalLevel0Index sei;
  slice.setNalUnitType(NAL_UNIT_CODED_SLICE_IDR_W_RADL);
  f.encoder.fillTemporalLevel0Index(&sei, &slice);
  EXPECT_EQ(sei.m_tl0Idx, 0u);
  EXPECT_EQ(sei.m_rapIdx, 1u);

  slice.setNalUnitType(NAL_UNIT_CODED_SLICE_TRAIL_R);
  // The index has eight bits: step 255 gives 255 and step 256 wraps to 0, so the loop needs 256
  // base-layer pictures to reach the wrap.
  for (int i = 1; i <= 256; i++)
  {
    slice.setTLayer(0);
    f.encoder.fillTemporalLevel0Index(&sei, &slice);
    ASSERT_EQ(sei.m_tl0Idx, uint32_t(i & 0xFF));
    slice.setTLayer(1);  // higher layers keep the index
    f.encoder.fillTemporalLevel0Index(&sei, &slice);
    ASSERT_EQ(sei.m_tl0Idx, uint32_t(i & 0xFF));
  }

  slice.setNalUnitType(NAL_UNIT_CODED_SLICE_CRA);
  // Starts at 2 because the IDR above was the first IRAP picture; the 255 CRA calls bring the
  // count to 256, which wraps to 0.
  for (int i = 2; i <= 256; i++)
  {
    f.encoder.fillTemporalLevel0Index(&sei, &slice);
  }
  EXPECT_EQ(sei.m_tl0Idx, 0u);
  EXPECT_EQ(sei.m_rapIdx, 0u);  // 256 IRAP pictures in all
}

TEST(SeiEncoder, OneTileSetPerTile)
{
  SeiEncoderFixture f;
  TComPPS pps;
  pps.setTilesEnabledFlag(true);
  // Both counts are stored minus 1, so this is a grid of 2 x 2 tiles and four sets are expected.
  pps.setNumTileColumnsMinus1(1);
  pps.setNumTileRowsMinus1(1);
  SEITempMotionConstrainedTileSets sei;
  f.encoder.fillTempMotionConstrainedTileSets(&sei, &pps);
  ASSERT_EQ(sei.m_tile_set_data.size(), 4u);
  for (int j = 0; j < 4; j++)
  {
    // Set j covers tile j alone, so its top-left and bottom-right corners name the same tile.
    const auto& set = sei.m_tile_set_data[size_t(j)];
    EXPECT_EQ(set.m_mcts_id, j);
    ASSERT_EQ(set.m_top_left_tile_index.size(), 1u);
    EXPECT_EQ(set.m_top_left_tile_index[0], j);
    EXPECT_EQ(set.m_bottom_right_tile_index[0], j);
  }
  EXPECT_FALSE(sei.m_each_tile_one_tile_set_flag);
}

TEST(SeiEncoder, BufferingPeriodDelaysFromTheClockTick)
{
  // The alternative delay is 45000 less one clock tick in 90 kHz units and less one sub-tick, both
  // truncated. For 1001/60000 the tick is 1501.5, taken as 1501, and divisor 0 + 2 gives 750:
  // 45000 - 1501 - 750 = 42749. For 1/25 the tick is 3600 and divisor 2 + 2 gives 900.
  const struct
  {
    uint32_t unitsInTick, timeScale, tickDivisorMinus2, altDelay;
  } cases[] = { { 1001, 60000, 0, 42749 }, { 1, 25, 2, 45000 - 900 - 3600 } };
  for (const auto& c : cases)
  {
    SeiEncoderFixture f;
    TComSPS sps;
    sps.getVuiParameters()->getTimingInfo()->setNumUnitsInTick(c.unitsInTick);
    sps.getVuiParameters()->getTimingInfo()->setTimeScale(c.timeScale);
    sps.getVuiParameters()->getHrdParameters()->setTickDivisorMinus2(c.tickDivisorMinus2);
    TComSlice slice;
    slice.setSPS(&sps);
    SEIBufferingPeriod sei;
    f.encoder.fillBufferingPeriod(&sei, &slice);
    for (int k = 0; k < 2; k++)
    {
      EXPECT_EQ(sei.m_initialCpbRemovalDelay[0][k], 45000u);
      EXPECT_EQ(sei.m_initialCpbRemovalDelayOffset[0][k], 45000u);
      EXPECT_EQ(sei.m_initialAltCpbRemovalDelay[0][k], c.altDelay);
      EXPECT_EQ(sei.m_initialAltCpbRemovalDelayOffset[0][k], c.altDelay);
    }
    EXPECT_EQ(sei.m_auCpbRemovalDelayDelta, 1u);
    EXPECT_FALSE(sei.m_rapCpbParamsPresentFlag);
  }
}

TEST(SeiEncoder, StructureOfPicturesStopsAtTheLastFrameAndTakesExtraRps)
{
  // GOP entries with POCs 4, 2, 1, 3 (temporal ids 0, 1, 2, 2) and one extra RPS for POC 6.
  SeiEncoderFixture f(4);
  const int pocs[] = { 4, 2, 1, 3 };
  for (int i = 0; i < 4; i++)
  {
    f.top.getGOPEntry(i).m_POC = pocs[i];
    f.top.getGOPEntry(i).m_temporalId = i == 0 ? 0 : (i == 1 ? 1 : 2);
  }
  f.top.setExtraRPSs(1);
  // The extra RPS sits directly behind the four GOP entries, so its index is 4, the value expected
  // below for POC 6.
  f.top.getGOPEntry(4).m_POC = 6;
  // Seven frames are POCs 0 to 6; a step that reaches POC 7 or more ends the description.
  f.top.setFramesToBeEncoded(7);
  TComSPS sps;
  TComSlice slice;
  slice.setSPS(&sps);
  slice.setPOC(4);  // the picture at GOP index 0 of the second GOP

  SEISOPDescription sei;
  f.encoder.fillSOPDescription(&sei, &slice, 0, 0, 4);
  // Deltas 0, -2, -1, +2 from POC 4.
  ASSERT_EQ(sei.m_numPicsInSopMinus1, 3u);
  EXPECT_EQ(f.queriedPocs, (std::vector<int>{ 4, 2, 1, 3 }));
  EXPECT_EQ(sei.m_sopDescVclNaluType[0], uint32_t(NAL_UNIT_CODED_SLICE_TRAIL_R));
  // A delta is taken from the preceding entry in coding order, not from the first picture: 2 - 4 =
  // -2 here, and 3 - 1 = 2 for the last entry.
  EXPECT_EQ(sei.m_sopDescPocDelta[1], -2);
  EXPECT_EQ(sei.m_sopDescPocDelta[3], 2);
  EXPECT_EQ(sei.m_sopDescTemporalId[2], 2u);
  EXPECT_EQ(sei.m_sopDescStRpsIdx[1], 1u);  // no extra RPS for POC 2: the entry itself

  // From POC 6 the first picture takes the extra RPS of POC 6.
  f.queriedPocs.clear();
  slice.setPOC(6);
  SEISOPDescription late;
  f.encoder.fillSOPDescription(&late, &slice, 0, 0, 4);
  EXPECT_EQ(late.m_sopDescStRpsIdx[0], 4u);
  // The same deltas start from 6 now: 6, 6 - 2 = 4, 4 - 1 = 3, 3 + 2 = 5, which all stay below 7.
  EXPECT_EQ(f.queriedPocs, (std::vector<int>{ 6, 4, 3, 5 }));

  // From GOP index 2 at POC 6 the next step (+2) reaches POC 8, not below the 7 frames.
  f.queriedPocs.clear();
  SEISOPDescription end;
  f.encoder.fillSOPDescription(&end, &slice, 2, 0, 4);
  EXPECT_EQ(end.m_numPicsInSopMinus1, 0u);
  // One query shows that the walk stops before asking for the NAL type of POC 8.
  EXPECT_EQ(f.queriedPocs, (std::vector<int>{ 6 }));
}

TEST(SeiEncoder, DecodedPictureHashByConfiguredMethod)
{
  TComSPS sps;
  sps.setPicWidthInLumaSamples(16);
  sps.setPicHeightInLumaSamples(16);
  sps.setCTUSize(16);
  sps.setMaxTotalCUDepth(2);
  TComPPS pps;
  std::unique_ptr<TComPic> pic(new TComPic);
  pic->create(sps, pps, nullptr, nullptr);
  TComPicYuv& rec = *pic->getPicYuvRec();
  for (int c = 0; c < 3; c++)
  {
    const ComponentID comp = ComponentID(c);
    for (int y = 0; y < rec.getHeight(comp); y++)
    {
      for (int x = 0; x < rec.getWidth(comp); x++)
      {
        // The offset of 50 per component makes the planes differ, so a digest over the wrong plane
        // would not match; the mask keeps samples within 8 bits.
        rec.getPlaneOrigin(comp)[y * rec.getStride(comp) + x] = Pel((x * 7 + y * 3 + c * 50) & 0xFF);
      }
    }
  }
  const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
  const struct
  {
    int option;
    HashType method;
    // The expected digest comes from calling the matching hash function directly on the same
    // reconstruction.
    int (*compute)(const TComPicYuv&, std::vector<uint8_t>&, const int*);
  } cases[] = { { 1, HASHTYPE_MD5, computePictureMd5 },
                { 2, HASHTYPE_CRC, computePictureCrc },
                { 3, HASHTYPE_CHECKSUM, computePictureChecksum } };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.option);
    SeiEncoderFixture f;
    f.top.setDecodedPictureHashSEIEnabled(c.option);
    SEIDecodedPictureHash sei;
    std::string text;
    f.encoder.fillDecodedPictureHash(&sei, pic.get(), text, bitDepths);
    std::vector<uint8_t> digest;
    const int bytes = c.compute(rec, digest, bitDepths);
    EXPECT_EQ(sei.m_method, c.method);
    EXPECT_EQ(sei.m_pictureHash, digest);
    EXPECT_EQ(text, digestToHexString(digest, bytes));
  }
  // Option 0 must leave both outputs alone; the preset text would reveal a method that clears the
  // string.
  SeiEncoderFixture off;
  off.top.setDecodedPictureHashSEIEnabled(0);
  SEIDecodedPictureHash untouched;
  std::string text = "kept";
  off.encoder.fillDecodedPictureHash(&untouched, pic.get(), text, bitDepths);
  EXPECT_TRUE(untouched.m_pictureHash.empty());
  EXPECT_EQ(text, "kept");
  // Pairs with create and comes last, since rec refers to the picture's own planes.
  pic->destroy();
}

TEST(SeiEncoder, ConfigurationCopiesAndFixedValues)
{
  SeiEncoderFixture f;
  int inputPoints[] = { 100, 500, 900 };
  int outputPoints[] = { 200, 600, 950 };
  f.top.setKneeSEIId(4);
  // Minus 1 again: 2 means three knee points, the length of both arrays.
  f.top.setKneeSEINumKneePointsMinus1(2);
  f.top.setKneeSEIInputKneePoint(inputPoints);
  f.top.setKneeSEIOutputKneePoint(outputPoints);
  SEIKneeFunctionInfo knee;
  f.encoder.fillKneeFunctionInfo(&knee);
  EXPECT_EQ(knee.m_kneeId, 4);
  EXPECT_EQ(knee.m_kneeOutputKneePoint, (std::vector<int>{ 200, 600, 950 }));

  TComSEITimeSet set;
  set.clockTimeStampFlag = true;
  set.hoursValue = 11;
  // Stored at index 1, so the count must be 2 for this set to reach the message.
  f.top.setTimeSet(set, 1);
  f.top.setNumberOfTimesets(2);
  SEITimeCode timeCode;
  f.encoder.fillTimeCode(&timeCode);
  EXPECT_EQ(timeCode.m_numClockTs, 2u);
  EXPECT_EQ(timeCode.m_timeSetArray[1].hoursValue, 11);

  SEIChromaSamplingFilterHint hint;
  f.encoder.fillChromaSamplingFilterHint(&hint, 1, 2);
  EXPECT_EQ(hint.m_horChromaFilterIdc, 1);
  EXPECT_EQ(hint.m_verChromaFilterIdc, 2);
  EXPECT_EQ(hint.m_numHorizontalFilters, 1);
  EXPECT_EQ(hint.m_numVerticalFilters, 0);
  EXPECT_EQ(hint.m_targetFormatIdc, 3);

  TComSlice slice;
  SEIRecoveryPoint recovery;
  slice.setPOC(0);
  f.encoder.fillRecoveryPoint(&recovery, &slice);
  EXPECT_TRUE(recovery.m_exactMatchingFlag);
  // The same message is filled again, so the flag must be written on both paths and not only set
  // for POC 0.
  slice.setPOC(8);
  f.encoder.fillRecoveryPoint(&recovery, &slice);
  EXPECT_FALSE(recovery.m_exactMatchingFlag);

  SEIScalableNesting nesting;
  auto* nested = new SEIBufferingPeriod;
  f.encoder.fillScalableNesting(&nesting, SEIMessages{ nested });
  ASSERT_EQ(nesting.m_nestedSEIs.size(), 1u);
  // Compares pointers: the nesting message holds the very object passed in, not a copy.
  EXPECT_EQ(nesting.m_nestedSEIs.front(), nested);
  EXPECT_TRUE(nesting.m_bitStreamSubsetFlag);
  EXPECT_EQ(nesting.m_nestingNoOpMaxTemporalIdPlus1, 7u);
}
}  // namespace
