// The SEI NAL units of a coded picture: which the access unit gets, where they go and
// the timing values they carry.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TEncTopTestSupport.h"
#include "TLibEncoder/TEncGOP.h"
#include "TLibEncoder/TEncTop.h"

namespace
{
// Opens the GOP coder's SEI state for the tests.
class GopProbe : public TEncGOP
{
public:
  using TEncGOP::m_bufferingPeriodSEIPresentInAU;
  using TEncGOP::m_lastBPSEI;
  using TEncGOP::m_totalCoded;
};

// Shared setup for the SEI tests: an encoder of GOP size 1, its GOP coder and one intra IDR slice.
// The members are destroyed in reverse order, so top, whose address the GOP coder is given, must
// stay declared before gop.
struct GopSeiFixture
{
  TEncTop top;
  GopProbe gop;
  TComSPS sps;
  TComPPS pps;
  TComSlice slice;

  GopSeiFixture()
  {
    enctoptest::configureSmallEncoder(top, 1);
    gop.init(&top);
    gop.initSei([](int poc, int, bool) {
      return poc == 0 ? NAL_UNIT_CODED_SLICE_IDR_W_RADL : NAL_UNIT_CODED_SLICE_TRAIL_R;
    });
    // The slice gets the address of the fixture's SPS, so what withHrd or a test sets on sps after
    // construction still reaches the GOP coder through the slice.
    slice.setSPS(&sps);
    slice.setSliceType(I_SLICE);
    slice.setNalUnitType(NAL_UNIT_CODED_SLICE_IDR_W_RADL);
  }

  // Turns on the VUI and its NAL HRD parameters, which carry the field lengths for the timing
  // messages. With subPic set, the parameters of decoding units are present too and travel in the
  // picture timing message. Call it before any message is created.
  void withHrd(bool subPic)
  {
    sps.setVuiParametersPresentFlag(true);
    TComHRD& hrd = *sps.getVuiParameters()->getHrdParameters();
    hrd.setNalHrdParametersPresentFlag(true);
    hrd.setSubPicCpbParamsPresentFlag(subPic);
    hrd.setSubPicCpbParamsInPicTimingSEIFlag(subPic);
    // Length minus one is 1, so the field has 2 bits and 1 << 2 = 4 is the largest delay. The
    // delay table of the capping test depends on this value.
    hrd.setCpbRemovalDelayLengthMinus1(1);  // delays capped at 4
    hrd.setDuCpbRemovalDelayLengthMinus1(7);
    hrd.setDpbOutputDelayDuLengthMinus1(7);
  }
};

void appendNal(AccessUnitList& au, NalUnitType type)
{
  OutputNALUnit nalu(type);
  nalu.m_Bitstream.write(0xA5, 8);
  au.push_back(new NALUnitEBSP(nalu));
}

// NAL unit type and, for SEI units, the type of the first payload.
std::vector<std::pair<int, int>> layout(const AccessUnitList& au)
{
  std::vector<std::pair<int, int>> result;
  for (const NALUnitEBSP* nalu : au)
  {
    const std::string bytes = nalu->m_nalUnitData.str();
    // The type sits in the six bits below the top bit of the first header byte: a prefix SEI unit,
    // type 39, starts with 0x4E, and 0x4E >> 1 is 39.
    const int type = (uint8_t(bytes[0]) >> 1) & 0x3F;
    const bool isSei = type == NAL_UNIT_PREFIX_SEI || type == NAL_UNIT_SUFFIX_SEI;
    // The NAL unit header takes bytes 0 and 1, so byte 2 is the payload type of the first message.
    // Other units get -1, which no payload type can equal.
    result.emplace_back(type, isSei ? int(uint8_t(bytes[2])) : -1);
  }
  return result;
}

// The per-picture sequence of the coding loop around one slice NAL unit of each unit.
void codePicture(GopSeiFixture& f, AccessUnitList& au, const TComPic* pic, bool writeParameterSets)
{
  SEIMessages leading, nested, duInfo;
  // The flag belongs to one access unit. Left set from an earlier picture, it would make this one
  // count as the start of a new buffering period.
  f.gop.m_bufferingPeriodSEIPresentInAU = false;
  if (writeParameterSets)
  {
    appendNal(au, NAL_UNIT_VPS);
    appendNal(au, NAL_UNIT_SPS);
    appendNal(au, NAL_UNIT_PPS);
    f.gop.createLeadingSeiMessages(leading, &f.sps, &f.pps);
  }
  f.gop.createPictureSeiMessages(0, leading, nested, &f.slice);
  appendNal(au, f.slice.getNalUnitType());
  std::string digest;
  if (pic != nullptr)
  {
    f.gop.writeDecodedPictureHashSei(pic, au, 0, &f.sps, digest);
  }
  TEncGOP::DecodingUnitTallies tally(1);
  // One decoding unit spans the picture, and its count takes in the parameter sets as well as the
  // slice, because numNalus counts from the start of the access unit.
  tally[0].numNalus = int(au.size());
  // Timing messages come after the slice because they depend on the tally of coded units. They
  // must still precede the nesting step, which wraps the copies collected in nested.
  f.gop.createPictureTimingSeiMessages(0, leading, nested, duInfo, &f.slice, false, tally);
  if (f.top.getScalableNestingSEIEnabled())
  {
    f.gop.createNestedSeiMessages(leading, nested);
  }
  // The slice is already in the list here, so the leading messages have to be inserted ahead of
  // it, not appended. The expected layouts check this position.
  f.gop.writePictureSeiMessages(leading, duInfo, au, 0, &f.sps, tally);
  f.gop.emitDecodingUnitSeis(duInfo, au, 0, &f.sps, tally);
  // The lists hold raw pointers, so an empty list shows that each message was handed on to be
  // written and none is left behind.
  EXPECT_TRUE(leading.empty());
  EXPECT_TRUE(nested.empty());
  EXPECT_TRUE(duInfo.empty());
}

TEST(GopSei, NoSwitchGivesNoSeiAndTheHashFollowsTheSlices)
{
  GopSeiFixture f;
  f.sps.setPicWidthInLumaSamples(16);
  f.sps.setPicHeightInLumaSamples(16);
  f.sps.setCTUSize(16);
  f.sps.setMaxTotalCUDepth(2);
  std::unique_ptr<TComPic> pic(new TComPic);
  pic->create(f.sps, f.pps, nullptr, nullptr);
  {
    AccessUnitList au;
    codePicture(f, au, pic.get(), true);
    // 32, 33 and 34 are the VPS, SPS and PPS, and 19 is the IDR slice. A picture is passed here
    // too, so it is the switch and not the picture that decides about the hash.
    EXPECT_EQ(layout(au), (std::vector<std::pair<int, int>>{ { 32, -1 }, { 33, -1 }, { 34, -1 }, { 19, -1 } }));
  }
  f.top.setDecodedPictureHashSEIEnabled(2);
  AccessUnitList au;
  codePicture(f, au, pic.get(), false);
  // Type 40 is a suffix SEI unit, which belongs after the slices. Only the types are compared, so
  // the digest itself does not matter.
  EXPECT_EQ(layout(au), (std::vector<std::pair<int, int>>{ { 19, -1 }, { 40, SEI::DECODED_PICTURE_HASH } }));
  pic->destroy();
}

TEST(GopSei, AccessUnitOrderOfTheLeadingMessages)
{
  GopSeiFixture f;
  f.withHrd(false);
  f.top.setActiveParameterSetsSEIEnabled(1);
  f.top.setBufferingPeriodSEIEnabled(1);
  f.top.setPictureTimingSEIEnabled(1);
  f.top.setScalableNestingSEIEnabled(1);
  f.top.setRecoveryPointSEIEnabled(1);
  f.top.setTemporalLevel0IndexSEIEnabled(1);
  f.top.setDisplayOrientationSEIAngle(90);
  AccessUnitList au;
  codePicture(f, au, nullptr, true);
  const std::vector<std::pair<int, int>> expected = {
    { 32, -1 }, { 33, -1 }, { 34, -1 },
    { 39, SEI::ACTIVE_PARAMETER_SETS }, { 39, SEI::BUFFERING_PERIOD }, { 39, SEI::PICTURE_TIMING },
    { 39, SEI::SCALABLE_NESTING }, { 39, SEI::SCALABLE_NESTING },
    { 39, SEI::DISPLAY_ORIENTATION }, { 39, SEI::RECOVERY_POINT }, { 39, SEI::TEMPORAL_LEVEL0_INDEX },
    { 19, -1 },
  };
  // Stops the test on a mismatch, since the iterator below relies on the first nesting unit being
  // at index 6, after three parameter sets and three SEI units.
  ASSERT_EQ(layout(au), expected);
  // Each nesting message holds one copy: after type, size and its two header bytes.
  auto it = std::next(au.begin(), 6);
  // Index 6 is two bytes of NAL unit header, one of payload type, one of size and two of nesting
  // header.
  EXPECT_EQ(uint8_t((*it++)->m_nalUnitData.str()[6]), SEI::BUFFERING_PERIOD);
  EXPECT_EQ(uint8_t((*it)->m_nalUnitData.str()[6]), SEI::PICTURE_TIMING);
}

TEST(GopSei, CpbRemovalDelayCountsFromTheLastBufferingPeriodAndIsCapped)
{
  GopSeiFixture f;
  f.withHrd(false);
  f.top.setPictureTimingSEIEnabled(1);
  // The delay is the distance from the last buffering period, held between 1 and 4. Count 0 gives
  // 0, raised to 1; count 10 gives 10, cut to 4. The picture at 11 carries a buffering period but
  // is still measured from the one at 0, hence 4; only then does the base move, so 12 gives 12 -
  // 11 = 1.
  const struct
  {
    int totalCoded;
    bool bufferingPeriod;
    uint32_t delay;
  } pictures[] = { { 0, true, 1 }, { 1, false, 1 }, { 3, false, 3 }, { 10, false, 4 }, { 11, true, 4 }, { 12, false, 1 } };
  // The rows share one fixture and must run in this order, since the base set by one row is used
  // by the next.
  for (const auto& p : pictures)
  {
    SCOPED_TRACE(p.totalCoded);
    f.gop.m_totalCoded = p.totalCoded;
    f.gop.m_bufferingPeriodSEIPresentInAU = p.bufferingPeriod;
    SEIMessages leading, nested, duInfo;
    f.gop.createPictureTimingSeiMessages(0, leading, nested, duInfo, &f.slice, false, TEncGOP::DecodingUnitTallies(1));
    ASSERT_EQ(leading.size(), 1u);
    EXPECT_EQ(static_cast<SEIPictureTiming*>(leading.front())->m_auCpbRemovalDelay, p.delay);
    // Nothing writes these messages, so the test has to free them itself.
    clearSeiMessageList(leading);
  }
}

TEST(GopSei, TestWriteLeavesTheListsAndGivesTheSameUnits)
{
  GopSeiFixture f;
  f.withHrd(false);
  auto* timing = new SEIPictureTiming;
  timing->m_auCpbRemovalDelay = 1;
  // The messages are listed out of output order on purpose of the check below: recovery point
  // comes first here but last in the access unit.
  SEIMessages leading{ new SEIRecoveryPoint, timing, new SEIScalableNesting };
  static_cast<SEIScalableNesting*>(leading.back())->m_nestedSEIs.push_back(new SEINoDisplay);
  SEIMessages duInfo{ new SEIDecodingUnitInfo, new SEIDecodingUnitInfo };
  // Copies the pointers, not the messages, so the comparisons after the test write demand the same
  // objects in the same order.
  const SEIMessages leadingBefore = leading;
  const SEIMessages duInfoBefore = duInfo;

  AccessUnitList testAU;
  f.gop.emitLeadingSeiInOrder(leading, duInfo, testAU, 0, &f.sps, true);
  EXPECT_EQ(leading, leadingBefore);
  EXPECT_EQ(duInfo, duInfoBefore);

  AccessUnitList au;
  f.gop.emitLeadingSeiInOrder(leading, duInfo, au, 0, &f.sps, false);
  EXPECT_TRUE(leading.empty());
  EXPECT_EQ(duInfo.size(), 1u);  // the first one went into the unit
  // Equal sizes are required before the loop, which tests only the end of au while stepping
  // through both lists.
  ASSERT_EQ(au.size(), testAU.size());
  for (auto a = au.begin(), t = testAU.begin(); a != au.end(); ++a, ++t)
  {
    EXPECT_EQ((*a)->m_nalUnitData.str(), (*t)->m_nalUnitData.str());
  }
  EXPECT_EQ(layout(au), (std::vector<std::pair<int, int>>{ { 39, SEI::PICTURE_TIMING },
                                                           { 39, SEI::DECODING_UNIT_INFO },
                                                           { 39, SEI::SCALABLE_NESTING },
                                                           { 39, SEI::RECOVERY_POINT } }));
  clearSeiMessageList(duInfo);
}

TEST(GopSei, DecodingUnitsGetTheirTimingAndInfoUnits)
{
  GopSeiFixture f;
  f.withHrd(true);
  f.top.setPictureTimingSEIEnabled(1);
  f.top.setDecodingUnitInfoSEIEnabled(1);
  f.top.setTargetBitrate(100000);
  TComVUI& vui = *f.sps.getVuiParameters();
  vui.getTimingInfo()->setNumUnitsInTick(1001);
  vui.getTimingInfo()->setTimeScale(60000);
  vui.getHrdParameters()->setTickDivisorMinus2(8);

  // Three units of 2, 1 and 2 slice NAL units.
  AccessUnitList au;
  for (int i = 0; i < 5; i++)
  {
    appendNal(au, NAL_UNIT_CODED_SLICE_TRAIL_R);
  }
  TEncGOP::DecodingUnitTallies tally(3);
  // Bits and NAL unit counts are running totals: the units hold 1000, 2000 and 3000 bits and 2, 1
  // and 2 slices.
  tally[0] = { 1000, 2 };
  tally[1] = { 3000, 3 };
  tally[2] = { 6000, 5 };

  // Removal times before the last unit: (6000 - b) x 59 ticks/s x 10 / 100000 gives 29
  // and 17 sub-picture ticks, both beyond the 9 a picture tick holds; spread to 8 and 9.
  SEIPictureTiming timing;
  timing.m_numNalusInDuMinus1.assign(3, 0);
  // 99 is a filler that must be overwritten in each entry, the last one included.
  timing.m_duCpbRemovalDelayMinus1.assign(3, 99);
  f.gop.refreshTimingSeiUnits(&timing, &f.sps, tally);
  // Differences of the running counts less one: 2 - 1, 3 - 2 - 1 and 5 - 3 - 1.
  EXPECT_EQ(timing.m_numNalusInDuMinus1, (std::vector<uint32_t>{ 1, 0, 1 }));
  // Each entry is the gap to the next unit's removal time less one: 9 - 8 - 1 = 0, then 8 - 0 - 1
  // = 7. The last unit has none after it and gets 0.
  EXPECT_EQ(timing.m_duCpbRemovalDelayMinus1, (std::vector<uint32_t>{ 0, 7, 0 }));

  // The leading units add their bits as bits, 8 per byte, and later units one info unit
  // of 40 bytes each.
  TEncGOP::DecodingUnitTallies counted = tally;
  AccessUnitList twoUnits;
  appendNal(twoUnits, NAL_UNIT_PREFIX_SEI);
  appendNal(twoUnits, NAL_UNIT_PREFIX_SEI);
  const int bytes = int(twoUnits.front()->m_nalUnitData.str().size() * 2);
  f.gop.addLeadingSeiToUnitTally(twoUnits, counted);
  EXPECT_EQ(counted[0].numBits, 1000 + 8 * bytes);
  // Both leading units count towards the first decoding unit, so 2 + 2 = 4. Being running totals,
  // the later ones also gain one info unit per step: 3 + 2 + 1 = 6 and 5 + 2 + 2 = 9.
  EXPECT_EQ(counted[0].numNalus, 4);
  EXPECT_EQ(counted[1].numBits, 3000 + 8 * (bytes + 40));
  EXPECT_EQ(counted[1].numNalus, 6);
  EXPECT_EQ(counted[2].numBits, 6000 + 8 * (bytes + 80));
  EXPECT_EQ(counted[2].numNalus, 9);

  SEIMessages leading, nested, duInfo;
  f.gop.createPictureTimingSeiMessages(0, leading, nested, duInfo, &f.slice, false, tally);
  ASSERT_EQ(duInfo.size(), 3u);
  // Takes the first info message along with the picture timing, leaving those of the second and
  // third units to the next call.
  f.gop.writePictureSeiMessages(leading, duInfo, au, 0, &f.sps, tally);
  f.gop.emitDecodingUnitSeis(duInfo, au, 0, &f.sps, tally);
  EXPECT_TRUE(duInfo.empty());
  const std::pair<int, int> slice{ 1, -1 };
  const std::pair<int, int> info{ 39, SEI::DECODING_UNIT_INFO };
  // The later info units stand directly before the first slice of their decoding unit, after two
  // and three slices, as the tally divides them.
  EXPECT_EQ(layout(au), (std::vector<std::pair<int, int>>{ { 39, SEI::PICTURE_TIMING }, info, slice, slice, info,
                                                           slice, info, slice, slice }));
}
}  // namespace
