#pragma once
// Helpers of the parameter-set and slice-header tests: RBSPs written by TEncCavlc and
// read back by TDecCavlc, raw syntax for streams the writer cannot produce, and
// parameter sets with most fields away from their defaults.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "TLibCommon/TComHlsEquality.h"
#include "TLibCommon/TComOutputBitstream.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TestPictureSet.h"
#include "TLibDecoder/TDecCavlc.h"
#include "TLibEncoder/TEncCavlc.h"
#include "common/BitstreamTestSupport.h"

namespace vextest
{
// Restores the process-wide clipping values that the parsers set.
class ClipGlobalsScope
{
public:
  ClipGlobalsScope() : m_y(ClipParam::nbBitsY), m_uv(ClipParam::nbBitsUV), m_q(ClipParam::cquantiz) {}
  ~ClipGlobalsScope()
  {
    ClipParam::nbBitsY = m_y;
    ClipParam::nbBitsUV = m_uv;
    ClipParam::cquantiz = m_q;
  }

private:
  int m_y, m_uv, m_q;
};

inline TComInputBitstream readerOfBytes(const std::vector<uint8_t>& bytes)
{
  TComInputBitstream in;
  in.getFifo() = bytes;
  return in;
}

// The scaling lists are coded in scan order.
inline void ensureGlobalTables()
{
  static const bool done = [] {
    initGlobalTables();
    return true;
  }();
  (void)done;
}

// The profile values the parser infers for a profile without constraint flags.
inline void setInferredConstraints(ProfileTierLevel* ptl)
{
  ptl->setBitDepthConstraint(ptl->getProfileIdc() == Profile::MAIN10 ? 10 : 8);
  ptl->setChromaFormatConstraint(CHROMA_420);
  ptl->setLowerBitRateConstraintFlag(true);
}

// The RBSP a writer call produces.
template <class F> std::vector<uint8_t> writeRbsp(F&& write)
{
  ensureGlobalTables();
  TComOutputBitstream bs;
  TEncCavlc writer;
  writer.setOutputBitstream(&bs);
  write(writer);
  return bs.getByteVector();
}

// Parses bytes with one TDecCavlc call; the message of a refusal lands in error.
template <class F> bool parseRbsp(const std::vector<uint8_t>& bytes, F&& parse, std::string* error = nullptr)
{
  ensureGlobalTables();
  TComInputBitstream in = readerOfBytes(bytes);
  TDecCavlc parser;
  parser.setInputBitstream(&in);
  parse(parser);
  const bool ok = !parser.hasError();
  if (error != nullptr)
  {
    *error = parser.getLastError();
  }
  if (ok)
  {
    EXPECT_EQ(in.getNumBitsLeft(), 0u) << "the parse stopped before the end of the RBSP";
  }
  return ok;
}

// Flips one to three random bits of a unit.
inline void flipRandomBits(std::vector<uint8_t>& bytes, std::mt19937& rng)
{
  for (int flips = 1 + int(rng() % 3); flips > 0; flips--)
  {
    const size_t bit = rng() % (8 * bytes.size());
    bytes[bit / 8] ^= uint8_t(0x80 >> (bit % 8));
  }
}

// Raw syntax for streams the writer never produces.
class RawSyntax
{
public:
  RawSyntax() { m_writer.setBitstream(&m_bs); }
  RawSyntax(const RawSyntax&) = delete;
  RawSyntax& operator=(const RawSyntax&) = delete;

  RawSyntax& u(uint32_t value, uint32_t length)
  {
    m_writer.writeFixedLengthCode(value, length);
    return *this;
  }
  RawSyntax& ue(uint32_t value)
  {
    m_writer.writeUnsignedExpGolomb(value);
    return *this;
  }
  RawSyntax& se(int32_t value)
  {
    m_writer.writeSignedExpGolomb(value);
    return *this;
  }
  // profile_tier_level of the Main profile; sub-layers without profile or level.
  RawSyntax& mainProfileTierLevel(int maxNumSubLayersMinus1 = 0)
  {
    u(0, 2).u(0, 1).u(1, 5).u(0x40000000, 32).u(0, 4).u(0, 16).u(0, 16).u(0, 11).u(0, 1);
    u(93, 8);
    for (int i = 0; i < maxNumSubLayersMinus1; i++)
    {
      u(0, 2);
    }
    for (int i = maxNumSubLayersMinus1; maxNumSubLayersMinus1 > 0 && i < 8; i++)
    {
      u(0, 2);
    }
    return *this;
  }
  // A VPS with maxNumSubLayersMinus1 + 1 sub-layers up to and including
  // vps_sub_layer_ordering_info_present_flag.
  RawSyntax& vpsHead(uint32_t maxNumSubLayersMinus1, bool orderingInfo = true)
  {
    u(0, 4).u(1, 1).u(1, 1).u(0, 6).u(maxNumSubLayersMinus1, 3).u(1, 1).u(0xffff, 16);
    return mainProfileTierLevel(int(maxNumSubLayersMinus1)).u(orderingInfo, 1);
  }
  // A 4:2:0 SPS of one sub-layer, 64x64, CTU 32, up to num_short_term_ref_pic_sets.
  RawSyntax& spsHeadUpToRps()
  {
    u(0, 4).u(0, 3).u(1, 1).mainProfileTierLevel().ue(0).ue(1).ue(64).ue(64).u(0, 1).ue(0).ue(0).ue(4);
    u(1, 1).ue(3).ue(0).ue(0);                   // sub-layer ordering
    ue(3).ue(1).ue(1).ue(1).ue(0).ue(0).ue(0);   // CTU, quadtree leaves, BT depths
    ue(0).ue(3).ue(0).ue(0);                     // transform sizes and depths
    return u(0, 1).u(0, 1).u(0, 1).u(0, 1).u(0, 1);  // scaling list, AMP, SAO, CNN, PCM
  }
  // A PPS up to and including pps_extension_present_flag, no tools.
  RawSyntax& ppsHeadUpToExtension(bool extension)
  {
    ue(0).ue(0).u(0, 1).u(0, 1).u(0, 3).u(0, 1).u(0, 1).ue(0).ue(0).se(0).u(0, 1).u(0, 1).u(0, 1).se(0).se(0);
    u(0, 6).u(0, 1).u(0, 1).u(0, 1).u(0, 1).ue(0).u(0, 1).u(0, 1);
    return u(extension, 1);
  }
  std::vector<uint8_t> rbsp()
  {
    m_writer.writeStopBitAndAlign();
    return m_bs.getByteVector();
  }

private:
  TComOutputBitstream m_bs;
  SyntaxElementWriter m_writer;
};

// An inter-predicted set: its reference indicators and the resulting pictures (in
// their stored order, negative ones first).
inline TComReferencePictureSet makePredictedRps(int deltaRIdxMinus1, int deltaRPS, const std::vector<int>& refIdc,
                                                const std::vector<int>& deltas, const std::vector<bool>& used)
{
  TComReferencePictureSet rps;
  rps.setInterRPSPrediction(true);
  rps.setDeltaRIdxMinus1(deltaRIdxMinus1);
  rps.setDeltaRPS(deltaRPS);
  rps.setNumRefIdc(int(refIdc.size()));
  for (size_t j = 0; j < refIdc.size(); j++)
  {
    rps.setRefIdc(int(j), refIdc[j]);
  }
  int numNegative = 0;
  for (size_t i = 0; i < deltas.size(); i++)
  {
    rps.setDeltaPOC(int(i), deltas[i]);
    rps.setUsed(int(i), used[i]);
    numNegative += deltas[i] < 0;
  }
  rps.setNumberOfNegativePictures(numNegative);
  rps.setNumberOfPositivePictures(int(deltas.size()) - numNegative);
  rps.setNumberOfPictures(int(deltas.size()));
  return rps;
}

// An SPS with every coded structure present: three sub-layers with sub-layer profile
// and level entries, a conformance window, two short-term sets (the second predicted
// from the first), long-term pictures, VUI with HRD. Tools are off.
inline TComSPS richSps()
{
  TComSPS sps;
  sps.setVPSId(3);
  sps.setSPSId(5);
  sps.setMaxTLayers(3);
  sps.setTemporalIdNestingFlag(true);
  ProfileTierLevel* general = sps.getPTL()->getGeneralPTL();
  general->setProfileIdc(Profile::MAIN10);
  general->setProfileCompatibilityFlag(2, true);
  general->setLevelIdc(Level::LEVEL4_1);
  general->setTierFlag(Level::HIGH);
  general->setProgressiveSourceFlag(true);
  general->setFrameOnlyConstraintFlag(true);
  setInferredConstraints(general);
  sps.getPTL()->setSubLayerProfilePresentFlag(0, true);
  sps.getPTL()->setSubLayerLevelPresentFlag(0, true);
  sps.getPTL()->setSubLayerLevelPresentFlag(1, true);
  ProfileTierLevel* sub0 = sps.getPTL()->getSubLayerPTL(0);
  sub0->setProfileIdc(Profile::MAINREXT);
  sub0->setBitDepthConstraint(12);
  sub0->setChromaFormatConstraint(CHROMA_422);
  sub0->setOnePictureOnlyConstraintFlag(true);
  sub0->setLevelIdc(Level::LEVEL3_1);
  sps.getPTL()->getSubLayerPTL(1)->setLevelIdc(Level::LEVEL4);

  sps.setChromaFormatIdc(CHROMA_420);
  sps.setPicWidthInLumaSamples(416);
  sps.setPicHeightInLumaSamples(240);
  Window conf;
  conf.setWindow(2, 4, 6, 8);
  sps.setConformanceWindow(conf);
  for (ChannelType ch : { CHANNEL_TYPE_LUMA, CHANNEL_TYPE_CHROMA })
  {
    sps.setBitDepth(ch, 10);
    sps.setQpBDOffset(ch, 12);
  }
  sps.setBitsForPOC(8);
  for (uint32_t t = 0; t < 3; t++)
  {
    sps.setMaxDecPicBuffering(4 + t, t);
    sps.setNumReorderPics(1 + t, t);
    sps.setMaxLatencyIncreasePlus1(t, t);
  }
  sps.setCTUSize(128);
  sps.setMaxTotalCUDepth(5);
  sps.setMinQTLumaISlice(8);
  sps.setMinQTChromaISlice(16);
  sps.setMinQTNonISlice(8);
  sps.setMaxBTDepth(3);
  sps.setMaxBTDepthISliceL(2);
  sps.setMaxBTDepthISliceC(1);
  sps.setQuadtreeTULog2MinSize(2);
  sps.setQuadtreeTULog2MaxSize(6);
  sps.setQuadtreeTUMaxDepthInter(3);
  sps.setQuadtreeTUMaxDepthIntra(2);

  // Set 0: -1 (used), -3 (unused), +2 (used). Set 1 predicts from it with delta -1 and
  // the reference indicators 1, 2, 0, 1: -2 used, -4 unused, +1 dropped, -1 used.
  TComRPSList* list = sps.getRPSList();
  list->create(2);
  *list->getReferencePictureSet(0) = makeRPS({ -1, -3, 2 }, { true, false, true });
  *list->getReferencePictureSet(1) = makePredictedRps(0, -1, { 1, 2, 0, 1 }, { -1, -2, -4 }, { true, true, false });

  sps.setLongTermRefsPresent(true);
  sps.setNumLongTermRefPicSPS(2);
  sps.setLtRefPicPocLsbSps(0, 5);
  sps.setUsedByCurrPicLtSPSFlag(0, true);
  sps.setLtRefPicPocLsbSps(1, 9);
  sps.setTMVPFlagsPresent(true);
  sps.setUseStrongIntraSmoothing(true);

  sps.setVuiParametersPresentFlag(true);
  TComVUI* vui = sps.getVuiParameters();
  vui->setAspectRatioInfoPresentFlag(true);
  vui->setAspectRatioIdc(255);
  vui->setSarWidth(4);
  vui->setSarHeight(3);
  vui->setVideoSignalTypePresentFlag(true);
  vui->setColourDescriptionPresentFlag(true);
  vui->setColourPrimaries(9);
  vui->setChromaLocInfoPresentFlag(true);
  vui->setChromaSampleLocTypeTopField(2);
  vui->setFrameFieldInfoPresentFlag(true);
  Window display;
  display.setWindow(0, 2, 4, 0);
  vui->setDefaultDisplayWindow(display);
  vui->getTimingInfo()->setTimingInfoPresentFlag(true);
  vui->getTimingInfo()->setPocProportionalToTimingFlag(true);
  vui->getTimingInfo()->setNumTicksPocDiffOneMinus1(1);
  vui->setHrdParametersPresentFlag(true);
  TComHRD* hrd = vui->getHrdParameters();
  hrd->setNalHrdParametersPresentFlag(true);
  hrd->setSubPicCpbParamsPresentFlag(true);
  hrd->setTickDivisorMinus2(7);
  hrd->setBitRateScale(3);
  hrd->setCpbCntMinus1(0, 1);
  hrd->setBitRateValueMinus1(0, 1, 0, 999);
  hrd->setFixedPicRateFlag(2, true);
  hrd->setFixedPicRateWithinCvsFlag(2, true);
  hrd->setPicDurationInTcMinus1(2, 5);
  hrd->setLowDelayHrdFlag(1, true);
  vui->setBitstreamRestrictionFlag(true);
  vui->setMinSpatialSegmentationIdc(100);
  return sps;
}

// A PPS with many fields away from their defaults; tiles, clipping and range
// extension are left to the tests.
inline TComPPS richPps()
{
  TComPPS pps;
  pps.setPPSId(7);
  pps.setSPSId(5);
  pps.setOutputFlagPresentFlag(true);
  pps.setNumExtraSliceHeaderBits(2);
  pps.setSignDataHidingEnabledFlag(true);
  pps.setCabacInitPresentFlag(true);
  pps.setNumRefIdxL0DefaultActive(3);
  pps.setNumRefIdxL1DefaultActive(2);
  pps.setPicInitQPMinus26(-4);
  pps.setUseDQP(true);
  pps.setMaxCuDQPDepth(2);
  pps.setQpOffset(COMPONENT_Cb, -3);
  pps.setQpOffset(COMPONENT_Cr, 5);
  pps.setSliceChromaQpFlag(true);
  pps.setUseWP(true);
  pps.setWPBiPred(true);
  pps.setLoopFilterAcrossSlicesEnabledFlag(true);
  pps.setDeblockingFilterControlPresentFlag(true);
  pps.setDeblockingFilterOverrideEnabledFlag(true);
  pps.setDeblockingFilterBetaOffsetDiv2(-2);
  pps.setDeblockingFilterTcOffsetDiv2(3);
  pps.setListsModificationPresentFlag(true);
  pps.setLog2ParallelMergeLevelMinus2(1);
  pps.setSliceHeaderExtensionPresentFlag(true);
  return pps;
}
}  // namespace vextest
