// Every SEI payload written by SEIWriter and read back by SEIReader, on its own and
// nested in a scalable nesting message. A read-back message is compared with the
// original by writing both again: every coded field takes part in the bytes, so a
// field stored under the wrong member or with the wrong stored-value rule shows.

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "SEITestSupport.h"

using namespace vextest;

namespace
{
// A factory is stored rather than a message, because the test needs a fresh object for the plain
// round trip and for each nesting variant, and an OwnedSeis takes charge of the one it is given.
struct MessageCase
{
  const char* name;
  std::function<SEI*()> make;
  NalUnitType nalType;
};

SEI* makeUserData(size_t dataBytes)
{
  auto* sei = new SEIuserDataUnregistered;
  for (int i = 0; i < ISO_IEC_11578_LEN; i++)
  {
    // The bytes run from 0xA0 to 0xAF, all different, so a shifted or swapped UUID byte changes
    // the comparison.
    sei->m_uuid_iso_iec_11578[i] = uint8_t(0xA0 + i);
  }
  // With dataBytes 0 the payload is the UUID alone, the shortest one the reader accepts; 5 gives
  // 0, 7, 14, 21 and 28.
  for (size_t i = 0; i < dataBytes; i++)
  {
    sei->m_userData.push_back(uint8_t(i * 7));
  }
  return sei;
}

// The fields of the different models are filled in whichever model is asked for. The model id
// decides which of them are coded, so the rest have no effect on the bytes compared.
SEI* makeToneMapping(int model)
{
  auto* sei = new SEIToneMappingInfo;
  sei->m_toneMapId = 3;
  sei->m_toneMapPersistenceFlag = true;
  sei->m_codedDataBitDepth = 10;
  // Model 2 codes 2^target bit depth interval starts, so 3 bits match the eight entries pushed
  // below. Changing one means changing the other.
  sei->m_targetBitDepth = model == 2 ? 3 : 12;
  sei->m_modelId = model;
  sei->m_minValue = 17;
  // As an unsigned field this is 0xFFFFFFFE, which shows a write or read that loses the upper bits
  // or the sign.
  sei->m_maxValue = -2;  // all 32 bits
  sei->m_sigmoidMidpoint = 500;
  sei->m_sigmoidWidth = 90;
  for (int i = 0; i < 8; i++)
  {
    sei->m_startOfCodedInterval.push_back(i * 100);
  }
  // The pivot count must match the length of both lists that follow.
  sei->m_numPivots = 2;
  sei->m_codedPivotValue = { 5, 1000 };
  sei->m_targetPivotValue = { 9, 4000 };
  // 255 is the value that is followed by an explicit ISO speed, here 400. The exposure index below
  // uses 3, a table value with nothing after it.
  sei->m_cameraIsoSpeedIdc = 255;
  sei->m_cameraIsoSpeedValue = 400;
  sei->m_exposureIndexIdc = 3;
  sei->m_exposureCompensationValueSignFlag = true;
  sei->m_exposureCompensationValueNumerator = 7;
  sei->m_exposureCompensationValueDenomIdc = 2;
  sei->m_refScreenLuminanceWhite = 350;
  sei->m_extendedRangeWhiteLevel = 800;
  sei->m_nominalBlackLevelLumaCodeValue = 16;
  sei->m_nominalWhiteLevelLumaCodeValue = 235;
  sei->m_extendedWhiteLevelLumaCodeValue = 300;
  return sei;
}

// Three branches are steered by the arguments: a cancelled message ends after its cancel flag, and
// the grid positions are coded when quincunx sampling is off and the type is not 5.
SEI* makeFramePacking(int type, bool quincunx, bool cancel)
{
  auto* sei = new SEIFramePacking;
  sei->m_arrangementId = 5;
  sei->m_arrangementCancelFlag = cancel;
  sei->m_arrangementType = type;
  sei->m_quincunxSamplingFlag = quincunx;
  sei->m_contentInterpretationType = 2;
  sei->m_frame0FlippedFlag = true;
  sei->m_currentFrameIsFrame0Flag = true;
  sei->m_frame1SelfContainedFlag = true;
  // The four positions differ and fit the 4 bits they are given, so a swap between frames or
  // between x and y shows.
  sei->m_frame0GridPositionX = 3;
  sei->m_frame0GridPositionY = 12;
  sei->m_frame1GridPositionX = 7;
  sei->m_frame1GridPositionY = 1;
  sei->m_arrangementReservedByte = 0x5A;
  sei->m_arrangementPersistenceFlag = true;
  sei->m_upsampledAspectRatio = true;
  return sei;
}

SEI* makeSop()
{
  auto* sei = new SEISOPDescription;
  sei->m_sopSeqParameterSetId = 2;
  sei->m_numPicsInSopMinus1 = 3;
  // 19 and 20 are the IDR picture types, for which no reference picture set index is coded, hence
  // the 0 stored for them below. The pictures between get 5 and 6.
  const uint32_t nuts[] = { 19, 1, 0, 20 };
  for (int i = 0; i < 4; i++)
  {
    sei->m_sopDescVclNaluType[i] = nuts[i];
    sei->m_sopDescTemporalId[i] = uint32_t(i);
    sei->m_sopDescStRpsIdx[i] = (nuts[i] == 19 || nuts[i] == 20) ? 0 : uint32_t(i + 4);
    // The first picture has no coded delta, so it stays 0. The others get 4, -3 and 4, which
    // covers both signs.
    sei->m_sopDescPocDelta[i] = i == 0 ? 0 : (i == 2 ? -3 : 4);
  }
  return sei;
}

// The flags choose one of three header forms: a list of operation points, all layers, or a list of
// layer ids. Fields of the forms not chosen are filled in but not coded.
SEI* makeNesting(bool opFlag, bool defaultOp, bool allLayers, SEI* nested)
{
  auto* sei = new SEIScalableNesting;
  sei->m_bitStreamSubsetFlag = true;
  sei->m_nestingOpFlag = opFlag;
  sei->m_defaultOpFlag = defaultOp;
  sei->m_nestingNumOpsMinus1 = 2;
  for (int i = 0; i < 3; i++)
  {
    // With the default operation flag the first operation point is implied and coding begins at
    // index 1, so entry 0 holds zeros. The coded entries are then 5 and 6 with indices 9 and 18.
    sei->m_nestingMaxTemporalIdPlus1[i] = uint32_t(defaultOp && i == 0 ? 0 : i + 4);
    sei->m_nestingOpIdx[i] = uint32_t(defaultOp && i == 0 ? 0 : i * 9);
  }
  sei->m_allLayersFlag = allLayers;
  sei->m_nestingNoOpMaxTemporalIdPlus1 = 7;
  sei->m_nestingNumLayersMinus1 = 1;
  sei->m_nestingLayerId[0] = 0;
  // 63 is the largest value a 6-bit layer id can hold.
  sei->m_nestingLayerId[1] = 63;
  sei->m_nestedSEIs.push_back(nested);
  return sei;
}

SEI* makeTimeCode()
{
  auto* sei = new SEITimeCode;
  sei->m_numClockTs = 3;
  TComSEITimeSet full;
  full.clockTimeStampFlag = true;
  full.countingType = 4;
  full.fullTimeStampFlag = true;
  full.cntDroppedFlag = true;
  full.numberOfFrames = 300;
  full.secondsValue = 59;
  full.minutesValue = 1;
  full.hoursValue = 23;
  full.timeOffsetLength = 5;
  // The length is the number of bits for the signed offset. Five bits reach from -16 to 15, enough
  // for -3.
  full.timeOffsetValue = -3;
  TComSEITimeSet partial;
  partial.clockTimeStampFlag = true;
  partial.numUnitFieldBasedFlag = true;
  partial.discontinuityFlag = true;
  partial.numberOfFrames = 12;
  // Without a full timestamp each unit has its own flag, and the next one is coded only if the
  // previous flag is set. The chain ends here at the hours, whose flag is left alone.
  partial.secondsFlag = true;
  partial.secondsValue = 30;
  partial.minutesFlag = true;
  partial.minutesValue = 45;
  // 200 needs nine bits, since eight signed bits end at 127.
  partial.timeOffsetLength = 9;
  partial.timeOffsetValue = 200;
  sei->m_timeSetArray[0] = full;
  // A set with its clock flag off takes a single bit. Placed between two filled sets, it makes a
  // reader that misjudges its length misread the third one.
  sei->m_timeSetArray[1] = TComSEITimeSet();
  sei->m_timeSetArray[2] = partial;
  return sei;
}

// With eachTile set, the one tier and level of the message is coded; without it, the list of sets
// is. Both halves are filled in, so the same object serves either branch.
SEI* makeTileSets(bool eachTile)
{
  auto* sei = new SEITempMotionConstrainedTileSets;
  sei->m_each_tile_one_tile_set_flag = eachTile;
  sei->m_max_mcts_tier_level_idc_present_flag = true;
  sei->m_max_mcts_tier_flag = true;
  sei->m_max_mcts_level_idc = 93;
  sei->m_limited_tile_set_display_flag = true;
  sei->m_tile_set_data.resize(2);
  sei->m_tile_set_data[0].m_mcts_id = 4;
  sei->m_tile_set_data[0].m_display_tile_set_flag = true;
  // The two corner lists assigned below must have as many entries as are set here. This set has
  // the rectangles 0 to 3 and 5 to 9.
  sei->m_tile_set_data[0].setNumberOfTileRects(2);
  sei->m_tile_set_data[0].m_top_left_tile_index = { 0, 5 };
  sei->m_tile_set_data[0].m_bottom_right_tile_index = { 3, 9 };
  sei->m_tile_set_data[0].m_exact_sample_value_match_flag = true;
  sei->m_tile_set_data[1].m_mcts_id = 7;
  sei->m_tile_set_data[1].setNumberOfTileRects(1);
  sei->m_tile_set_data[1].m_top_left_tile_index = { 2 };
  sei->m_tile_set_data[1].m_bottom_right_tile_index = { 2 };
  // Tier and level are present in the second set and absent from the first, so the optional fields
  // are read both ways in one message.
  sei->m_tile_set_data[1].m_mcts_tier_level_idc_present_flag = true;
  sei->m_tile_set_data[1].m_mcts_tier_flag = true;
  sei->m_tile_set_data[1].m_mcts_level_idc = 120;
  return sei;
}

SEI* makeKnee(int numMinus1, bool cancel)
{
  auto* sei = new SEIKneeFunctionInfo;
  sei->m_kneeId = 9;
  sei->m_kneeCancelFlag = cancel;
  sei->m_kneePersistenceFlag = true;
  sei->m_kneeInputDrange = 1000;
  sei->m_kneeInputDispLuminance = 100;
  sei->m_kneeOutputDrange = 4000;
  sei->m_kneeOutputDispLuminance = 800;
  sei->m_kneeNumKneePointsMinus1 = numMinus1;
  // The count is stored minus one, so the loop includes numMinus1: 2 gives inputs 100, 200, 300
  // and outputs 1000, 999, 998, within the range of the 10-bit fields.
  for (int i = 0; i <= numMinus1; i++)
  {
    sei->m_kneeInputKneePoint.push_back(100 * (i + 1));
    sei->m_kneeOutputKneePoint.push_back(1000 - i);
  }
  return sei;
}

template <typename T, typename F> std::function<SEI*()> maker(F fill)
{
  // The fill function is captured by value because the returned factory outlives this call. Each
  // run allocates a new message, which the caller has to take over.
  return [fill]() {
    T* sei = new T;
    fill(*sei);
    return static_cast<SEI*>(sei);
  };
}

std::vector<MessageCase> messageCases()
{
  const NalUnitType prefix = NAL_UNIT_PREFIX_SEI;
  return {
    { "user data without data", [] { return makeUserData(0); }, prefix },
    { "user data", [] { return makeUserData(5); }, NAL_UNIT_SUFFIX_SEI },
    { "recovery point", maker<SEIRecoveryPoint>([](SEIRecoveryPoint& s) {
        s.m_recoveryPocCnt = -6;
        s.m_brokenLinkFlag = true;
      }), prefix },
    { "tone mapping cancelled", maker<SEIToneMappingInfo>([](SEIToneMappingInfo& s) {
        s.m_toneMapId = 70;
        s.m_toneMapCancelFlag = true;
      }), prefix },
    { "tone mapping model 0", [] { return makeToneMapping(0); }, prefix },
    { "tone mapping model 1", [] { return makeToneMapping(1); }, prefix },
    { "tone mapping model 2", [] { return makeToneMapping(2); }, prefix },
    { "tone mapping model 3", [] { return makeToneMapping(3); }, prefix },
    { "tone mapping model 4", [] { return makeToneMapping(4); }, prefix },
    { "frame packing type 3", [] { return makeFramePacking(3, false, false); }, prefix },
    { "frame packing type 5", [] { return makeFramePacking(5, false, false); }, prefix },
    { "frame packing quincunx", [] { return makeFramePacking(4, true, false); }, prefix },
    { "frame packing cancelled", [] { return makeFramePacking(4, false, true); }, prefix },
    { "display orientation", maker<SEIDisplayOrientation>([](SEIDisplayOrientation& s) {
        // A newly constructed message counts as cancelled, so the flag has to be cleared for the
        // other fields to be coded.
        s.m_cancelFlag = false;
        s.m_verFlip = true;
        s.m_anticlockwiseRotation = 0xC000;
        s.m_persistenceFlag = true;
      }), prefix },
    { "display orientation cancelled", maker<SEIDisplayOrientation>([](SEIDisplayOrientation&) {}), prefix },
    { "structure of pictures", makeSop, prefix },
    { "active parameter sets", maker<SEIActiveParameterSets>([](SEIActiveParameterSets& s) {
        s.m_activeVPSId = 11;
        s.m_noParameterSetUpdateFlag = true;
        // One less than the number of ids in the list below.
        s.m_numSpsIdsMinus1 = 2;
        s.m_activeSeqParameterSetId = { 0, 15, 3 };
      }), prefix },
    { "temporal level 0 index", maker<SEITemporalLevel0Index>([](SEITemporalLevel0Index& s) {
        s.m_tl0Idx = 255;
        s.m_rapIdx = 17;
      }), prefix },
    { "decoded picture hash", maker<SEIDecodedPictureHash>([](SEIDecodedPictureHash& s) {
        s.m_method = HASHTYPE_CRC;
        // A CRC takes two bytes per colour component, so six bytes cover three components.
        s.m_pictureHash = { 0x12, 0x34, 0xAB, 0xCD, 0x00, 0xFF };
      }), NAL_UNIT_SUFFIX_SEI },
    { "region refresh", maker<SEIGradualDecodingRefreshInfo>([](SEIGradualDecodingRefreshInfo& s) {
        s.m_gdrForegroundFlag = true;
      }), prefix },
    { "no display", maker<SEINoDisplay>([](SEINoDisplay& s) { s.m_noDisplay = true; }), prefix },
    { "time code", makeTimeCode, prefix },
    { "mastering display", maker<SEIMasteringDisplayColourVolume>([](SEIMasteringDisplayColourVolume& s) {
        const uint16_t p[3][2] = { { 13250, 34500 }, { 7500, 3000 }, { 34000, 16000 } };
        for (int i = 0; i < 3; i++)
        {
          s.m_primaries[i][0] = p[i][0];
          s.m_primaries[i][1] = p[i][1];
        }
        s.m_whitePoint[0] = 15635;
        s.m_whitePoint[1] = 16450;
        // Luminance is in steps of 0.0001 candela per square metre, so this is 1000. It does not
        // fit in 16 bits, which shows a field written too narrow.
        s.m_maxLuminance = 10000000;
        s.m_minLuminance = 50;
      }), prefix },
    { "segmented frame packing", maker<SEISegmentedRectFramePacking>([](SEISegmentedRectFramePacking& s) {
        s.m_contentInterpretationType = 2;
        s.m_arrangementPersistenceFlag = true;
      }), prefix },
    { "segmented frame packing cancelled",
      maker<SEISegmentedRectFramePacking>([](SEISegmentedRectFramePacking& s) { s.m_arrangementCancelFlag = true; }),
      prefix },
    { "tile sets", [] { return makeTileSets(false); }, prefix },
    { "tile sets one per tile", [] { return makeTileSets(true); }, prefix },
    { "chroma filter hint", maker<SEIChromaSamplingFilterHint>([](SEIChromaSamplingFilterHint& s) {
        // 1 in either direction asks for explicit filters, which the writer takes from its own
        // fixed tables. The next case uses 2 and 0, where no coefficients follow.
        s.m_verChromaFilterIdc = 1;
        s.m_horChromaFilterIdc = 1;
        s.m_verFilteringProcessFlag = true;
      }), prefix },
    { "chroma filter hint without filters", maker<SEIChromaSamplingFilterHint>([](SEIChromaSamplingFilterHint& s) {
        s.m_verChromaFilterIdc = 2;
        s.m_horChromaFilterIdc = 0;
      }), prefix },
    { "knee function", [] { return makeKnee(2, false); }, prefix },
    { "knee function with one point", [] { return makeKnee(0, false); }, prefix },
    { "knee function cancelled", [] { return makeKnee(0, true); }, prefix },
  };
}

// A read-back message equals the original when both write the same bytes.
void expectSameMessage(const SEI& original, const SEI& readBack, const TComSPS* sps)
{
  // The payload type does not take part in the cast made by the caller, so it is checked before
  // the bytes. A failure returns from this helper alone.
  ASSERT_EQ(readBack.payloadType(), original.payloadType());
  // Fields that the message's own flags leave uncoded do not affect the result, for example grid
  // positions with quincunx sampling. That lets the builders above fill in more than is written.
  EXPECT_EQ(writeSeiMessageBytes(readBack, sps), writeSeiMessageBytes(original, sps));
}

TEST(SeiRoundTrip, EveryPayloadAloneAndNested)
{
  TComSPS sps;
  configureHrd(sps, HrdFlags());
  for (const MessageCase& c : messageCases())
  {
    SCOPED_TRACE(c.name);
    {
      OwnedSeis written(c.make());
      OwnedSeis read;
      readSeiRbsp(writeSeiRbsp(written.list, &sps), read.list, c.nalType, &sps);
      ASSERT_EQ(read.list.size(), 1u);
      expectSameMessage(*written.list.front(), *read.list.front(), &sps);
    }
    // The temporary lives to the end of the condition, so the type is read before the message is
    // released.
    if (OwnedSeis(c.make()).list.front()->payloadType() == SEI::DECODED_PICTURE_HASH)
    {
      continue;  // a hash is read from suffix units only, and nested messages count as prefix
    }
    // Variant 0 uses operation points with the default one implied, 1 uses all layers and 2 lists
    // two layer ids. Their headers differ in length, so the nested message follows different
    // amounts of alignment.
    for (int variant = 0; variant < 3; variant++)
    {
      SCOPED_TRACE(variant);
      OwnedSeis written(makeNesting(variant == 0, variant == 0, variant == 1, c.make()));
      OwnedSeis read;
      readSeiRbsp(writeSeiRbsp(written.list, &sps), read.list, NAL_UNIT_PREFIX_SEI, &sps);
      ASSERT_EQ(read.list.size(), 1u);
      const auto& nesting = static_cast<const SEIScalableNesting&>(*read.list.front());
      ASSERT_EQ(nesting.m_nestedSEIs.size(), 1u);
      // The bytes of the nesting message contain those of the nested one, so a single comparison
      // covers both.
      expectSameMessage(*written.list.front(), nesting, &sps);
    }
  }
}

// The stored-value rules of the reader: values that differ from the coded ones.
TEST(SeiRoundTrip, StoredValuesFollowTheReaderRules)
{
  TComSPS sps;
  configureHrd(sps, HrdFlags());
  OwnedSeis written;
  // The messages are read back in the order they are pushed here, and the iterator below steps
  // through them in that order without searching by type.
  written.list.push_back(makeTimeCode());
  written.list.push_back(makeToneMapping(2));
  written.list.push_back(new SEINoDisplay);
  auto* hint = new SEIChromaSamplingFilterHint;
  hint->m_verChromaFilterIdc = 1;
  hint->m_horChromaFilterIdc = 1;
  written.list.push_back(hint);
  written.list.push_back(makeUserData(0));
  OwnedSeis read;
  readSeiRbsp(writeSeiRbsp(written.list, &sps), read.list, NAL_UNIT_PREFIX_SEI, &sps);
  ASSERT_EQ(read.list.size(), 5u);
  auto it = read.list.begin();

  const auto& timeCode = static_cast<const SEITimeCode&>(**it++);
  // In five bits -3 is 11101. Without sign extension it would be read as 29.
  EXPECT_EQ(timeCode.m_timeSetArray[0].timeOffsetValue, -3);
  EXPECT_EQ(timeCode.m_timeSetArray[2].timeOffsetValue, 200);
  EXPECT_FALSE(timeCode.m_timeSetArray[1].clockTimeStampFlag);
  // No further fields are coded for a set whose clock flag is off, so its values must be the
  // defaults and not leftovers from the set before.
  EXPECT_EQ(timeCode.m_timeSetArray[1].numberOfFrames, 0);

  // Model 2 with 3 target bits: 8 starts read, a ninth stored as 2^coded bit depth.
  const auto& toneMap = static_cast<const SEIToneMappingInfo&>(**it++);
  ASSERT_EQ(toneMap.m_startOfCodedInterval.size(), 9u);
  EXPECT_EQ(toneMap.m_startOfCodedInterval[7], 700);
  // The coded bit depth is 10, so the added entry is 2^10 = 1024 and closes the last interval,
  // which starts at 700.
  EXPECT_EQ(toneMap.m_startOfCodedInterval[8], 1024);

  // The payload has no fields, so the flag comes from the message being there at all. Comparing
  // bytes could not show whether it was set.
  EXPECT_TRUE(static_cast<const SEINoDisplay&>(**it++).m_noDisplay);

  // The writer's fixed filters, each with as many coefficients as its tap-length field says.
  const auto& readHint = static_cast<const SEIChromaSamplingFilterHint&>(**it++);
  EXPECT_EQ(readHint.m_targetFormatIdc, 3);
  ASSERT_EQ(readHint.m_numVerticalFilters, 3);
  // The length is stored minus one, so 5 means six coefficients, of which index 4 is checked
  // below.
  EXPECT_EQ(readHint.m_verTapLengthMinus1[0], 5);
  EXPECT_EQ(readHint.m_verFilterCoeff[0][0], -3);
  EXPECT_EQ(readHint.m_verFilterCoeff[0][4], 3);
  EXPECT_EQ(readHint.m_verFilterCoeff[2][1], 186);
  ASSERT_EQ(readHint.m_numHorizontalFilters, 1);
  EXPECT_EQ(readHint.m_horTapLengthMinus1[0], 3);
  EXPECT_EQ(readHint.m_horFilterCoeff[0][1], 6);

  // Once the UUID has been read no payload bytes are left, and the data must come out empty rather
  // than be refused.
  EXPECT_TRUE(static_cast<const SEIuserDataUnregistered&>(**it++).m_userData.empty());
}

// Buffering period, picture timing and decoding unit info over the HRD flag combinations.
TEST(SeiRoundTrip, TimingPayloadsFollowTheHrdFlags)
{
  // The columns are nal, vcl, subPic, subPicInPt, frameField and the CPB count minus one. The rows
  // cover either HRD alone, both with three CPBs, sub-picture data inside picture timing, and no
  // HRD at all.
  const HrdFlags cases[] = {
    { true, false, false, false, false, 0 }, { false, true, false, false, true, 0 },
    { true, true, true, false, false, 2 },   { true, false, true, true, true, 1 },
    { false, false, false, false, true, 0 },
  };
  for (const HrdFlags& flags : cases)
  {
    SCOPED_TRACE(::testing::Message() << "nal " << flags.nal << " vcl " << flags.vcl << " subPic " << flags.subPic
                                      << " inPt " << flags.subPicInPt << " frameField " << flags.frameField);
    TComSPS sps;
    configureHrd(sps, flags);
    for (int common = 0; common < 2; common++)
    {
      OwnedSeis written;
      auto* bp = new SEIBufferingPeriod;
      bp->m_bpSeqParameterSetId = 3;
      // This flag is coded only when sub-picture parameters are absent. Setting it exactly then
      // means that the alternative delays are coded with either setting.
      bp->m_rapCpbParamsPresentFlag = !flags.subPic;
      bp->m_cpbDelayOffset = 5;
      bp->m_dpbDelayOffset = 9;
      bp->m_concatenationFlag = true;
      bp->m_auCpbRemovalDelayDelta = 4;
      // Three CPBs are filled because the largest count in the table is 2 + 1. In the second index
      // 0 is NAL and 1 is VCL.
      for (int i = 0; i < 3; i++)
      {
        for (int k = 0; k < 2; k++)
        {
          // Each table, CPB and HRD type has its own number, so a value stored in the wrong place
          // is recognisable: the VCL delay of CPB 2 is 1021 and its offset 2021.
          bp->m_initialCpbRemovalDelay[i][k] = uint32_t(1000 + 10 * i + k);
          bp->m_initialCpbRemovalDelayOffset[i][k] = uint32_t(2000 + 10 * i + k);
          bp->m_initialAltCpbRemovalDelay[i][k] = uint32_t(3000 + 10 * i + k);
          bp->m_initialAltCpbRemovalDelayOffset[i][k] = uint32_t(4000 + 10 * i + k);
        }
      }
      written.list.push_back(bp);
      auto* pt = new SEIPictureTiming;
      pt->m_picStruct = 2;
      pt->m_sourceScanType = 1;
      pt->m_duplicateFlag = true;
      pt->m_auCpbRemovalDelay = 7;
      pt->m_picDpbOutputDelay = 3;
      pt->m_picDpbOutputDuDelay = 6;
      pt->m_numDecodingUnitsMinus1 = 2;
      pt->m_duCommonCpbRemovalDelayFlag = common != 0;
      pt->m_duCommonCpbRemovalDelayMinus1 = 11;
      // One entry for each of the three decoding units. The last unit has no coded delay
      // increment, so its entry in the list below is 0.
      pt->m_numNalusInDuMinus1 = { 0, 4, 1 };
      pt->m_duCpbRemovalDelayMinus1 = { 8, 2, 0 };
      written.list.push_back(pt);
      auto* du = new SEIDecodingUnitInfo;
      du->m_decodingUnitIdx = 2;
      // The increment is coded only with this flag, so it is given a value only then.
      du->m_duSptCpbRemovalDelay = flags.subPicInPt ? 13 : 0;
      du->m_dpbOutputDuDelayPresentFlag = common != 0;
      du->m_picSptDpbOutputDuDelay = 99;
      written.list.push_back(du);

      OwnedSeis read;
      readSeiRbsp(writeSeiRbsp(written.list, &sps), read.list, NAL_UNIT_PREFIX_SEI, &sps);
      ASSERT_EQ(read.list.size(), 3u);
      auto w = written.list.begin();
      // Both lists have three messages at this point, so the second iterator can advance in step
      // without a bounds check.
      for (const SEI* sei : read.list)
      {
        expectSameMessage(**w++, *sei, &sps);
      }
      const auto& readBp = static_cast<const SEIBufferingPeriod&>(*read.list.front());
      // Coded as 3 and stored as 4, so the reader has to add the one back.
      EXPECT_EQ(readBp.m_auCpbRemovalDelayDelta, 4u);
      // The VCL delays are coded only if the VCL HRD is present. The last CPB is checked because
      // it shows that the loop ran over the full count; with three CPBs the value is 2021.
      if (flags.vcl)
      {
        EXPECT_EQ(readBp.m_initialCpbRemovalDelayOffset[flags.cpbCntMinus1][1], 2001 + 10 * flags.cpbCntMinus1);
      }
      const auto& readPt = static_cast<const SEIPictureTiming&>(**std::next(read.list.begin()));
      // Without either HRD the message holds no delays, so there is nothing to compare in the last
      // row.
      if (flags.nal || flags.vcl)
      {
        EXPECT_EQ(readPt.m_auCpbRemovalDelay, 7u);
      }
      if (flags.subPic && flags.subPicInPt)
      {
        EXPECT_EQ(readPt.m_numNalusInDuMinus1.size(), 3u);
        // With a common delay the separate increments are not coded and are read as 0. Otherwise
        // the second unit keeps its 2.
        EXPECT_EQ(readPt.m_duCpbRemovalDelayMinus1[1], common ? 0u : 2u);
      }
    }
  }
}
}  // namespace
