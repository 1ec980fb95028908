// Parameter sets written by TEncCavlc and read back by TDecCavlc, the bits of the
// fields that are easy to get wrong, and the parser's refusals.

#include <functional>
#include <random>

#include "TLibDecoder/HlsTestSupport.h"
#include "common/TestSupport.h"

using namespace vextest;

namespace
{
// Builds parameter sets, writes them with TEncCavlc and checks what TDecCavlc makes of the bits.
// The round-trip tests mostly start from a richly filled set, change one thing and pass it through
// the small writing and parsing helpers, which also report a parser error. Where exact bits are
// wanted, RawSyntax builds the payload element by element. The refusal tests feed out-of-range,
// shortened or bit-flipped payloads and look at the error text. Parsing also changes the
// process-wide ClipParam values, so several tests hold a ClipGlobalsScope.
TComVPS richVps()
{
  TComVPS vps;
  vps.setVPSId(9);
  vps.setMaxTLayers(3);
  vps.setTemporalNestingFlag(false);
  ProfileTierLevel* general = vps.getPTL()->getGeneralPTL();
  general->setProfileIdc(Profile::MAIN);
  general->setProfileCompatibilityFlag(1, true);
  general->setLevelIdc(Level::LEVEL5);
  // Called once the profile and its compatibility flag are in place. A later change to those, as
  // in the test with compatibility flag 4, does not by itself bring the constraint fields up to
  // date.
  setInferredConstraints(general);
  vps.getPTL()->setSubLayerLevelPresentFlag(1, true);
  vps.getPTL()->getSubLayerPTL(1)->setLevelIdc(Level::LEVEL3);
  // Each sub-layer gets its own values, so ordering info read into the wrong one shows up: 2, 0, 0
  // for sub-layer 0 and 4, 2, 6 for sub-layer 2.
  for (uint32_t t = 0; t < 3; t++)
  {
    vps.setMaxDecPicBuffering(2 + t, t);
    vps.setNumReorderPics(t, t);
    vps.setMaxLatencyIncrease(3 * t, t);
  }
  vps.setMaxOpSets(3);
  vps.setLayerIdIncludedFlag(true, 1, 0);
  TimingInfo* timing = vps.getTimingInfo();
  timing->setTimingInfoPresentFlag(true);
  timing->setNumUnitsInTick(1001);
  // Larger than the largest signed 32-bit value, so the field needs its whole unsigned range to
  // carry it.
  timing->setTimeScale(0xFFFFFFF0u);
  timing->setPocProportionalToTimingFlag(true);
  timing->setNumTicksPocDiffOneMinus1(4);
  // The buffer has to be created before the HRD setters below, which address its entry 0.
  vps.createHrdParamBuffer(1);
  // Index 2 is the last of the three op sets declared above.
  vps.setHrdOpSetIdx(2, 0);
  vps.setCprmsPresentFlag(true, 0);
  TComHRD* hrd = vps.getHrdParameters(0);
  hrd->setNalHrdParametersPresentFlag(true);
  hrd->setVclHrdParametersPresentFlag(true);
  hrd->setSubPicCpbParamsPresentFlag(true);
  hrd->setDuCpbSizeScale(5);
  hrd->setDpbOutputDelayLengthMinus1(17);
  // One CPB loop per sub-layer: 3, 1 and 2 CPBs; sub-layer 1 is low delay.
  const uint32_t cpbCounts[] = { 2, 0, 1 };
  for (int t = 0; t < 3; t++)
  {
    hrd->setCpbCntMinus1(t, cpbCounts[t]);
    // The counts are stored minus 1, hence the inclusive bound: sub-layer 1 holds 0 and still gets
    // one CPB.
    for (int j = 0; j <= int(cpbCounts[t]); j++)
    {
      // Both the NAL and the VCL parameters are switched on above, so both values of k are coded
      // and have to be filled.
      for (int k = 0; k < 2; k++)
      {
        // The factors make the number unique for each t, j and k, for example 2011 for t = 2, j =
        // 1, k = 1, so an entry read into the wrong place cannot pass for the right one.
        hrd->setBitRateValueMinus1(t, j, k, uint32_t(1000 * t + 10 * j + k));
        hrd->setCpbSizeValueMinus1(t, j, k, uint32_t(7 * j + k));
        hrd->setDuCpbSizeValueMinus1(t, j, k, uint32_t(j));
        hrd->setDuBitRateValueMinus1(t, j, k, uint32_t(k));
        hrd->setCbrFlag(t, j, k, (j + k) % 2 == 1);
      }
    }
  }
  hrd->setFixedPicRateWithinCvsFlag(0, true);
  // The syntax carries a picture duration only for a sub-layer whose picture rate is fixed, so the
  // flag set just before is what lets this value survive the round trip.
  hrd->setPicDurationInTcMinus1(0, 3);
  return vps;
}

TComVPS parseVps(const std::vector<uint8_t>& rbsp)
{
  TComVPS vps;
  std::string error;
  // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. After an
  // error the caller still receives the set as far as it was filled, and its own checks run on
  // that.
  EXPECT_TRUE(parseRbsp(rbsp, [&](TDecCavlc& p) { p.parseVpsSyntax(&vps); }, &error)) << error;
  return vps;
}
TComSPS parseSps(const std::vector<uint8_t>& rbsp)
{
  TComSPS sps;
  std::string error;
  EXPECT_TRUE(parseRbsp(rbsp, [&](TDecCavlc& p) { p.parseSpsSyntax(&sps); }, &error)) << error;
  return sps;
}
TComPPS parsePps(const std::vector<uint8_t>& rbsp)
{
  TComPPS pps;
  std::string error;
  EXPECT_TRUE(parseRbsp(rbsp, [&](TDecCavlc& p) { p.parsePpsSyntax(&pps); }, &error)) << error;
  return pps;
}
std::vector<uint8_t> spsRbsp(const TComSPS& sps)
{
  return writeRbsp([&](TEncCavlc& w) { w.codeSpsSyntax(&sps); });
}
std::vector<uint8_t> ppsRbsp(const TComPPS& pps)
{
  return writeRbsp([&](TEncCavlc& w) { w.codePpsSyntax(&pps); });
}

// Scaling lists exercising every coding mode: explicit lists of random values, copies
// of an earlier list and copies of the default; the 32x32 chroma lists repeat 16x16.
TComScalingList mixedScalingList(uint32_t seed)
{
  // The sequence of mt19937 is fixed by its seed, so a caller gets the same lists on every run and
  // a failure can be repeated.
  std::mt19937 rng(seed);
  TComScalingList list;
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    const uint32_t count = TComScalingList::getStoredCount(sizeId);
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      int* coef = list.getScalingListAddress(sizeId, listId);
      // The copy needs the 16x16 lists to be filled already, which holds because the outer loop
      // reaches 16x16 before 32x32. In the 32x32 size only lists 0 and 3 get past this branch.
      if (sizeId == SCALING_LIST_32x32 && listId % 3 != 0)
      {
        // The count is that of the 32x32 size, so the copy relies on a 16x16 list storing at least
        // as many coefficients.
        std::copy(list.getScalingListAddress(SCALING_LIST_16x16, listId),
                  list.getScalingListAddress(SCALING_LIST_16x16, listId) + count, coef);
        list.setScalingListDC(sizeId, listId, list.getScalingListDC(SCALING_LIST_16x16, listId));
        continue;
      }
      // Outside 32x32, lists 0 and 3 are explicit, 1 and 4 copy their predecessor, and 2 and 5
      // take the default. In 32x32, list 0 is explicit and list 3 is a copy.
      const uint32_t mode = sizeId == SCALING_LIST_32x32 ? (listId == 0 ? 0 : 1) : listId % 3;
      if (mode == 0)  // explicit
      {
        list.setScalingListPredModeFlag(sizeId, listId, true);
        for (uint32_t i = 0; i < count; i++)
        {
          // The remainder is 0 to 254, so the coefficient lies in 1 to 255. Zero has to be
          // avoided, as it is not a legal scaling factor.
          coef[i] = 1 + int(rng() % 255);
        }
        list.setScalingListDC(sizeId, listId, 1 + int(rng() % 255));
      }
      else if (mode == 1)  // copy of the previous coded list
      {
        // In 32x32 the previous coded list is three back, since the two between are not coded:
        // list 3 refers to list 0.
        const uint32_t ref = sizeId == SCALING_LIST_32x32 ? listId - 3 : listId - 1;
        list.setRefMatrixId(sizeId, listId, ref);
        // The reference alone is not enough: the parser expands it into coefficients, so the list
        // to compare with must hold the copied values and DC too.
        std::copy(list.getScalingListAddress(sizeId, ref), list.getScalingListAddress(sizeId, ref) + count, coef);
        list.setScalingListDC(sizeId, listId, list.getScalingListDC(sizeId, ref));
      }
      else  // the default
      {
        // A list that refers to its own index stands for the default coefficients, not for a copy.
        list.setRefMatrixId(sizeId, listId, listId);
        const int* def = TComScalingList::getDefaultCoefs(sizeId, listId);
        std::copy(def, def + count, coef);
        list.setScalingListDC(sizeId, listId, SCALING_LIST_DC);
      }
    }
  }
  return list;
}

TEST(ParameterSetRoundTrip, VpsWithSubLayersAndHrd)
{
  const TComVPS vps = richVps();
  const TComVPS parsed = parseVps(writeRbsp([&](TEncCavlc& w) { w.codeVpsSyntax(&vps); }));
  EXPECT_TRUE(parsed == vps);

  TComVPS single;
  // HEVC requires the nesting flag to be set when a VPS has only one sub-layer.
  single.setTemporalNestingFlag(true);
  single.setMaxOpSets(1);
  setInferredConstraints(single.getPTL()->getGeneralPTL());
  EXPECT_TRUE(parseVps(writeRbsp([&](TEncCavlc& w) { w.codeVpsSyntax(&single); })) == single);
}

TEST(ParameterSetRoundTrip, SpsWithEachToolSwitchedOn)
{
  // Parsing an SPS sets ClipParam::nbBitsY and nbBitsUV, which outlive the parsed set, so the
  // scope object is held for the whole test.
  ClipGlobalsScope clipScope;
  const struct
  {
    const char* what;
    // Edits the set from richSps() before it is written. A case that depends on several fields
    // sets them together, such as a KLT flag with the mode the parser derives from it.
    std::function<void(TComSPS&)> change;
  } cases[] = {
    { "tools off", [](TComSPS&) {} },
    { "ATMVP", [](TComSPS& s) { s.setUseATMVP(true); } },
    { "sub-PU size 3", [](TComSPS& s) { s.setSubPUTLog2Size(3); } },
    { "OBMC 4", [](TComSPS& s) { s.setUseOBMC(true), s.setOBMCBlkSize(4); } },
    { "OBMC 8", [](TComSPS& s) { s.setUseOBMC(true), s.setOBMCBlkSize(8); } },
    { "IMV", [](TComSPS& s) { s.setIMV(true); } },
    { "FRUC", [](TComSPS& s) { s.setUseFRUCMgrMode(1), s.setFRUCRefineFilter(1), s.setFRUCRefineRange(8 * 16), s.setFRUCSmallBlkRefineDepth(3); } },
    { "illumination compensation", [](TComSPS& s) { s.setIlluCompEnable(true); } },
    { "ALF", [](TComSPS& s) { s.setUseALF(true); } },
    { "EMT intra", [](TComSPS& s) { s.setUseIntraEMT(1); } },
    { "EMT inter", [](TComSPS& s) { s.setUseInterEMT(1); } },
    { "KLT intra", [](TComSPS& s) { s.setUseIntraKLT(1), s.setUseKLT(1); } },
    { "KLT inter", [](TComSPS& s) { s.setUseInterKLT(1), s.setUseKLT(2); } },
    { "intra 4-tap filter", [](TComSPS& s) { s.setUseIntra4TapFilter(true); } },
    { "intra boundary filter", [](TComSPS& s) { s.setUseIntraBoundaryFilter(true); } },
    { "LM chroma", [](TComSPS& s) { s.setUseLMChroma(true); } },
    { "BIO", [](TComSPS& s) { s.setUseBIO(true); } },
    { "DMVR", [](TComSPS& s) { s.setUseDMVR(true); } },
    { "NSST", [](TComSPS& s) { s.setUseNSST(true); } },
    { "affine", [](TComSPS& s) { s.setUseAffine(true); } },
    { "merge complex", [](TComSPS& s) { s.setUseMRGComplex(true); } },
    { "bilateral filter", [](TComSPS& s) { s.setUseBilateralFilter(true); } },
    { "barc inter", [](TComSPS& s) { s.setUseBarcInter(true); } },
    { "barc intra chroma", [](TComSPS& s) { s.setUseBarcIntraChroma(true); } },
    { "barc intra luma", [](TComSPS& s) { s.setUseBarcIntraLuma(true); } },
    { "frame-based FRUC", [](TComSPS& s) { s.setUseFrameBasedFRUC(true); } },
    { "noise suppressor", [](TComSPS& s) { s.setUseRRCNS(true); } },
    { "CNN loop filter", [](TComSPS& s) { s.setUseCNNLoopFilter(true); } },
    { "background reference", [](TComSPS& s) { s.setUseBBR(true); } },
    { "AMP and SAO", [](TComSPS& s) { s.setUseAMP(true), s.setUseSAO(true); } },
    { "PCM", [](TComSPS& s) { s.setUsePCM(true), s.setPCMBitDepth(CHANNEL_TYPE_LUMA, 7), s.setPCMBitDepth(CHANNEL_TYPE_CHROMA, 6), s.setPCMLog2MinSize(3), s.setPCMLog2MaxSize(5), s.setPCMFilterDisableFlag(true); } },
    { "scaling list enabled, not sent", [](TComSPS& s) { s.setScalingListFlag(true); } },
    { "scaling list sent", [](TComSPS& s) { s.setScalingListFlag(true), s.setScalingListPresentFlag(true), s.getScalingList() = mixedScalingList(7); } },
    { "implicit RDPCM", [](TComSPS& s) { s.setRdpcmEnabledFlag(false, true); } },
    { "explicit RDPCM", [](TComSPS& s) { s.setRdpcmEnabledFlag(true, true); } },
    { "range extension flags", [](TComSPS& s) { s.setTransformSkipRotationEnabledFlag(true), s.setTransformSkipContextEnabledFlag(true), s.setExtendedPrecisionProcessingFlag(true), s.setIntraSmoothingDisabledFlag(true), s.setHighPrecisionOffsetsEnabledFlag(true), s.setPersistentRiceAdaptationEnabledFlag(true), s.setCabacBypassAlignmentEnabledFlag(true); } },
    { "no long-term pictures, VUI or TMVP", [](TComSPS& s) { s.setLongTermRefsPresent(false), s.setNumLongTermRefPicSPS(0), s.setVuiParametersPresentFlag(false), s.setTMVPFlagsPresent(false); } },
    { "4:4:4 window in luma samples", [](TComSPS& s) { Window w; w.setWindow(1, 2, 3, 4); s.setChromaFormatIdc(CHROMA_444), s.setConformanceWindow(w), s.getVuiParameters()->setDefaultDisplayWindow(w); } },
    { "4:2:2 window", [](TComSPS& s) { Window w; w.setWindow(2, 4, 3, 4); s.setChromaFormatIdc(CHROMA_422), s.setConformanceWindow(w), s.getVuiParameters()->setDefaultDisplayWindow(w); } },
    { "one sub-layer, 8-bit", [](TComSPS& s) { s.setMaxTLayers(1), s.getVuiParameters()->setHrdParametersPresentFlag(false); for (int i = 0; i < 2; i++) s.getPTL()->setSubLayerProfilePresentFlag(i, false), s.getPTL()->setSubLayerLevelPresentFlag(i, false); for (ChannelType ch : { CHANNEL_TYPE_LUMA, CHANNEL_TYPE_CHROMA }) s.setBitDepth(ch, 8), s.setQpBDOffset(ch, 0); } },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    // A fresh set for each case keeps the changes from adding up, so a failure belongs to the tool
    // named in the trace.
    TComSPS sps = richSps();
    c.change(sps);
    const TComSPS parsed = parseSps(spsRbsp(sps));
    EXPECT_TRUE(parsed == sps);
    // The mode is derived from the two KLT flags: intra alone gives 1 and inter alone gives 2,
    // which is why the KLT cases set it by hand.
    EXPECT_EQ(parsed.getUseKLT(), sps.getUseKLT());
    // The parser must also publish the bit depths to the clipping globals. The 8-bit case shows
    // that they follow the parsed set and do not keep the values of the case before.
    EXPECT_EQ(ClipParam::nbBitsY, sps.getBitDepth(CHANNEL_TYPE_LUMA));
    EXPECT_EQ(ClipParam::nbBitsUV, sps.getBitDepth(CHANNEL_TYPE_CHROMA));
  }
}

// What the parser infers or derives rather than reads back.
TEST(ParameterSetRoundTrip, SpsValuesTheParserDerives)
{
  // 4:0:0 codes chroma bit depths as 0: they read back as 8 and PCM 1.
  TComSPS mono = richSps();
  mono.setChromaFormatIdc(CHROMA_400);
  mono.setUsePCM(true);
  // This 7 is lost on the way, as the check for 1 below shows.
  mono.setPCMBitDepth(CHANNEL_TYPE_CHROMA, 7);
  mono.setPCMLog2MinSize(3);
  mono.setPCMLog2MaxSize(3);
  TComSPS parsed = parseSps(spsRbsp(mono));
  // The depth is coded minus 8 and the PCM depth minus 1, so the coded zeros come back as 0 + 8
  // and 0 + 1. Luma keeps its 10 bits, so the chroma rule has not spilled over.
  EXPECT_EQ(parsed.getBitDepth(CHANNEL_TYPE_CHROMA), 8);
  EXPECT_EQ(parsed.getPCMBitDepth(CHANNEL_TYPE_CHROMA), 1);
  EXPECT_EQ(parsed.getBitDepth(CHANNEL_TYPE_LUMA), 10);

  // The FRUC mode is signalled as on/off; the refinement range is coded in samples.
  TComSPS fruc = richSps();
  fruc.setUseFRUCMgrMode(2);
  // The stored range is in sixteenths of a sample: 32 is written as 2 and multiplied by 16 again
  // when read. A range that is not a multiple of 16 could not come back unchanged.
  fruc.setFRUCRefineRange(2 * 16);
  parsed = parseSps(spsRbsp(fruc));
  // Mode 2 turns into 1, because one on/off flag cannot tell the two modes apart.
  EXPECT_EQ(parsed.getUseFRUCMgrMode(), 1);
  EXPECT_EQ(parsed.getFRUCRefineRange(), 32);

  // Both KLT flags give mode 3; the CU depth follows the CTU size.
  TComSPS klt = richSps();
  klt.setUseIntraKLT(1);
  klt.setUseInterKLT(1);
  // A CTU of 32 is 2 to the power of 5, coded as log2_ctu_size_minus2 = 3, and the expected depth
  // is that same number.
  klt.setCTUSize(32);
  parsed = parseSps(spsRbsp(klt));
  EXPECT_EQ(parsed.getUseKLT(), 3);
  EXPECT_EQ(parsed.getMaxTotalCUDepth(), 3u);
}

TEST(ParameterSetRoundTrip, SubLayerOrderingInfoAbsentCopiesSubLayerZero)
{
  RawSyntax raw;
  // Three sub-layers but a single set of ordering values. A parser that expected one set per
  // sub-layer would take the bits that follow for sub-layer 1 and lose its place.
  raw.vpsHead(2, false).ue(3).ue(1).ue(5);
  raw.u(0, 6).ue(0).u(0, 1).u(0, 1);
  const TComVPS vps = parseVps(raw.rbsp());
  for (uint32_t t = 0; t < 3; t++)
  {
    // The buffer size is coded minus 1, so the 3 reads back as 4, while the other two values are
    // compared as coded.
    EXPECT_EQ(vps.getMaxDecPicBuffering(t), 4u);
    EXPECT_EQ(vps.getNumReorderPics(t), 1u);
    EXPECT_EQ(vps.getMaxLatencyIncrease(t), 5u);
  }
}

TEST(ParameterSetRoundTrip, ProfileCompatibilityFlagSelectsTheConstraintFlags)
{
  // Main profile with compatibility flag 4: the writer codes 43 reserved zero bits, which
  // the parser reads as nine clear constraint flags (no constraint) and 34 reserved bits.
  TComVPS vps = richVps();
  vps.getPTL()->getGeneralPTL()->setProfileCompatibilityFlag(4, true);
  const TComVPS parsed = parseVps(writeRbsp([&](TEncCavlc& w) { w.codeVpsSyntax(&vps); }));
  // Single fields are checked here, not equality with the source VPS, whose constraints were
  // filled in before flag 4 was added.
  const ProfileTierLevel* ptl = parsed.getPTL()->getGeneralPTL();
  // The constraint flags narrow the format when set. With all of them clear the parser must settle
  // on the widest values, 16 bits and 4:4:4, although the profile is still Main.
  EXPECT_EQ(ptl->getBitDepthConstraint(), 16u);
  EXPECT_EQ(ptl->getChromaFormatConstraint(), CHROMA_444);
  EXPECT_FALSE(ptl->getLowerBitRateConstraintFlag());
}

TEST(ParameterSetRoundTrip, ExtensionDataIsSkipped)
{
  RawSyntax raw;
  raw.vpsHead(0).ue(0).ue(0).ue(0).u(0, 6).ue(0).u(0, 1);
  // The data ends in 1 bits, so the parser cannot stop at the first 1 it meets; it has to find
  // where the trailing bits really start.
  raw.u(1, 1).u(0x5A, 8).u(0x3, 2);  // vps_extension_flag, then extension data flags
  const TComVPS vps = parseVps(raw.rbsp());
  // Skipping the extension must leave the fields read before it as they were.
  EXPECT_EQ(vps.getMaxTLayers(), 1u);
}

TEST(ParameterSetRoundTrip, PpsTilesClippingAndRangeExtension)
{
  // The adaptive clipping case changes ClipParam::cquantiz, which belongs to the process and not
  // to a PPS.
  ClipGlobalsScope clipScope;
  const struct
  {
    const char* what;
    // Applied to a fresh richPps(). In the explicit tile case three columns need only two widths
    // and two rows one height, because the last column and row take what remains of the picture.
    std::function<void(TComPPS&)> change;
  } cases[] = {
    { "no tiles", [](TComPPS&) {} },
    { "uniform tiles", [](TComPPS& p) { p.setTilesEnabledFlag(true), p.setNumTileColumnsMinus1(3), p.setNumTileRowsMinus1(1), p.setTileUniformSpacingFlag(true), p.setLoopFilterAcrossTilesEnabledFlag(false); } },
    { "explicit tiles", [](TComPPS& p) { p.setTilesEnabledFlag(true), p.setNumTileColumnsMinus1(2), p.setNumTileRowsMinus1(1), p.setTileColumnWidth({ 3, 1 }), p.setTileRowHeight({ 2 }), p.setLoopFilterAcrossTilesEnabledFlag(false); } },
    { "1x1 tile grid and wavefronts", [](TComPPS& p) { p.setTilesEnabledFlag(true), p.setTileUniformSpacingFlag(true), p.setEntropyCodingSyncEnabledFlag(true); } },
    { "deblocking disabled", [](TComPPS& p) { p.setPPSDeblockingFilterDisabledFlag(true); } },
    { "scaling list", [](TComPPS& p) { p.setScalingListPresentFlag(true), p.getScalingList() = mixedScalingList(11); } },
    { "adaptive clipping", [](TComPPS& p) { p.setUseClipQuant(true); } },
    { "transform skip 16x16", [](TComPPS& p) { p.setUseTransformSkip(true), p.setLog2MaxTransformSkipBlockSize(4); } },
    { "cross-component prediction", [](TComPPS& p) { p.setCrossComponentPredictionEnabledFlag(true); } },
    { "chroma QP offset list", [](TComPPS& p) { p.setDiffCuChromaQpOffsetDepth(1), p.setChromaQpOffsetListEntry(1, -12, 3), p.setChromaQpOffsetListEntry(2, 12, -1); } },
    { "SAO offset scales", [](TComPPS& p) { p.setLog2SaoOffsetScale(CHANNEL_TYPE_LUMA, 2), p.setLog2SaoOffsetScale(CHANNEL_TYPE_CHROMA, 1); } },
  };
  // A PPS with clipping is written with this global value, so it has to be set before ppsRbsp()
  // runs.
  ClipParam::cquantiz = 6;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    TComPPS pps = richPps();
    c.change(pps);
    EXPECT_TRUE(parsePps(ppsRbsp(pps)) == pps);
  }
}

TEST(ParameterSetRoundTrip, ClippingQuantisationIsProcessWide)
{
  ClipGlobalsScope clipScope;
  TComPPS withClip = richPps();
  withClip.setUseClipQuant(true);
  ClipParam::cquantiz = 6;
  const std::vector<uint8_t> rbsp = ppsRbsp(withClip);
  // Cleared after writing, so the 6 expected below can only have come out of the bitstream.
  ClipParam::cquantiz = 0;
  // The returned PPS is not needed, only the side effect of parsing it; an error would still be
  // reported inside parsePps().
  parsePps(rbsp);
  EXPECT_EQ(ClipParam::cquantiz, 6);
  // A later PPS without clipping leaves it.
  parsePps(ppsRbsp(richPps()));
  EXPECT_EQ(ClipParam::cquantiz, 6);
}

TEST(ParameterSetBits, SubLayerFlagsAndReservedBitsOfProfileTierLevel)
{
  // The VPS header before profile_tier_level is 32 bits, the general part 96 bits.
  for (uint32_t layers : { 1u, 4u })
  {
    TComVPS vps;
    vps.setMaxTLayers(layers);
    vps.setTemporalNestingFlag(true);
    vps.setMaxOpSets(1);
    TComOutputBitstream bs;
    TEncCavlc w;
    w.setOutputBitstream(&bs);
    w.codeVpsSyntax(&vps);
    const std::string bits = bitString(bs);
    // n = 3: three flag pairs and five reserved pairs, then the ordering-info flag 1.
    const size_t extra = layers == 1 ? 0 : 16;
    // Position 128 is the 32 header bits plus the 96 general bits. With one sub-layer the compared
    // piece has no length, so the check on the next bit is the one that counts there.
    EXPECT_EQ(bits.substr(128, extra), std::string(extra, '0')) << layers;
    // With one sub-layer this is bit 128, with four it is bit 144. The 1 directly after the zeros
    // shows that no bit too many or too few was written.
    EXPECT_EQ(bits[128 + extra], '1') << layers;
  }
}

TEST(ParameterSetBits, ScalingListOf32x32CodesMatrixZeroAndThree)
{
  // Every list predicted from the default: one flag and ue(0) per coded matrix, so the
  // bit count shows how many matrices each size codes: 6 for every size but 32x32 (2).
  TComScalingList list;
  // Default prediction is set for the 32x32 chroma lists as well, although they are not coded, so
  // the source agrees with what the parser fills in for them.
  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId++)
    {
      list.setDefaultList(sizeId, listId);
    }
  }
  TComPPS pps;
  pps.setScalingListPresentFlag(true);
  pps.getScalingList() = list;
  TComPPS without;
  // Both sizes are whole bytes, so the difference is a multiple of 8 and only 72 or 80 can satisfy
  // the bounds below. A smaller first payload would wrap to a huge number and fail the upper
  // bound.
  const size_t difference = ppsRbsp(pps).size() * 8 - ppsRbsp(without).size() * 8;
  // 38 matrices x 2 bits = 76 bits, less or more the alignment of the trailing bits.
  EXPECT_GE(difference, 76u - 7u);
  EXPECT_LE(difference, 76u + 7u);
  EXPECT_TRUE(parsePps(ppsRbsp(pps)) == pps);
}

TEST(ParameterSetRefusal, OutOfRangeValuesAreRefusedWithTheirElement)
{
  ClipGlobalsScope clipScope;
  // The writer codes what it is given without refusing it, which lets a set with a bad value
  // become a payload: a luma depth of 17 goes out as bit_depth_luma_minus8 = 9.
  auto spsWith = [](std::function<void(TComSPS&)> change) {
    TComSPS sps = richSps();
    change(sps);
    return spsRbsp(sps);
  };
  auto ppsWith = [](std::function<void(TComPPS&)> change) {
    TComPPS pps = richPps();
    change(pps);
    return ppsRbsp(pps);
  };
  // The OBMC block size is rewritten from ue(4) to ue(6), codes of the same length.
  auto obmcSix = [&]() {
    TComSPS four = richSps();
    four.setUseOBMC(true);
    four.setOBMCBlkSize(4);
    // Copied from the first set, so the block size is the only field in which the two streams
    // differ.
    TComSPS eight = four;
    eight.setOBMCBlkSize(8);
    TComOutputBitstream a, b;
    TEncCavlc w;
    w.setOutputBitstream(&a);
    w.codeSpsSyntax(&four);
    w.setOutputBitstream(&b);
    w.codeSpsSyntax(&eight);
    const std::string bitsA = bitString(a);
    const std::string bitsB = bitString(b);
    size_t diff = 0;
    // 4 is coded 00101 and 8 is coded 0001001, so the streams part at the third bit of the code
    // and diff - 2 is where the code starts. The loop has no other bound and relies on the streams
    // differing.
    while (bitsA[diff] == bitsB[diff])
    {
      diff++;
    }
    std::vector<uint8_t> bytes = a.getByteVector();
    const size_t bit = diff - 2 + 3;  // "00101" -> "00111": the fourth bit of the code
    // Bits are counted from the top of each byte, so bit 10 would be mask 0x20 in byte 1. The bit
    // is 0 in the code for 4, so setting it is enough.
    bytes[bit / 8] |= uint8_t(0x80 >> (bit % 8));
    return bytes;
  };

  enum Kind
  {
    VPS,
    SPS,
    PPS
  };
  // The table entries fill these builders through comma expressions, so they must be declared
  // before it. Each case has its own, because a builder keeps appending to what it holds.
  RawSyntax subLayers, layerSets, cpbCount, reserved, chromaFormat, negativePics, predictedPics, offsetList;
  const struct
  {
    const char* what;
    Kind kind;
    std::vector<uint8_t> rbsp;
    // The text without its common prefix, including the range. A range may depend on earlier
    // values: after a column of 1000, and one unit kept for the last column, 55 of 1056 remain, so
    // the coded maximum is 54.
    const char* message;
  } cases[] = {
    { "eight sub-layers", VPS, (subLayers.u(0, 4).u(1, 1).u(1, 1).u(0, 6).u(7, 3), subLayers.rbsp()),
      "vps_max_sub_layers_minus1 = 7 is out of range (0..6)" },
    { "1025 layer sets", VPS, (layerSets.vpsHead(0).ue(0).ue(0).ue(0).u(0, 6).ue(1024), layerSets.rbsp()),
      "vps_num_layer_sets_minus1 = 1024 is out of range (0..1023)" },
    { "33 CPBs", VPS,
      (cpbCount.vpsHead(0).ue(0).ue(0).ue(0).u(0, 6).ue(0).u(1, 1).u(1, 32).u(25, 32).u(0, 1).ue(1).ue(0),
       cpbCount.u(1, 1).u(0, 1).u(0, 1).u(0, 8).u(0, 15).u(1, 1).ue(0).ue(32), cpbCount.rbsp()),
      "cpb_cnt_minus1 = 32 is out of range (0..31)" },
    { "reserved bits", VPS, (reserved.u(0, 4).u(1, 1).u(1, 1).u(0, 6).u(0, 3).u(1, 1).u(0xfffe, 16), reserved.rbsp()),
      "vps_reserved_0xffff_16bits = 0xfffe, must be 0xffff" },
    { "single sub-layer without nesting", SPS,
      spsWith([](TComSPS& s) { s.setMaxTLayers(1), s.setTemporalIdNestingFlag(false); }),
      "sps_temporal_id_nesting_flag = 0 with a single sub-layer, must be 1" },
    { "chroma format 4", SPS, (chromaFormat.u(0, 4).u(0, 3).u(1, 1).mainProfileTierLevel().ue(0).ue(4), chromaFormat.rbsp()),
      "chroma_format_idc = 4 is out of range (0..3)" },
    { "bit depth 17", SPS, spsWith([](TComSPS& s) { s.setBitDepth(CHANNEL_TYPE_LUMA, 17); }),
      "bit_depth_luma_minus8 = 9 is out of range (0..8)" },
    { "17 POC LSB bits", SPS, spsWith([](TComSPS& s) { s.setBitsForPOC(17); }),
      "log2_max_pic_order_cnt_lsb_minus4 = 13 is out of range (0..12)" },
    { "DPB of 17", SPS, spsWith([](TComSPS& s) { s.setMaxDecPicBuffering(17, 0); }),
      "sps_max_dec_pic_buffering_minus1 = 16 is out of range (0..15)" },
    { "CTU of 256", SPS, spsWith([](TComSPS& s) { s.setCTUSize(256); }), "log2_ctu_size_minus2 = 6 is out of range (0..5)" },
    { "65 reference picture sets", SPS, spsWith([](TComSPS& s) { s.getRPSList()->create(65); }),
      "num_short_term_ref_pic_sets = 65 is out of range (0..64)" },
    { "17 negative pictures", SPS, (negativePics.spsHeadUpToRps().ue(1).ue(17), negativePics.rbsp()),
      "num_negative_pics = 17 is out of range (0..16)" },
    { "a predicted set of 17 pictures", SPS,
      [&] {
        // Two sets are announced, and the first has 16 negative and no positive pictures, the most
        // that is allowed.
        predictedPics.spsHeadUpToRps().ue(2).ue(16).ue(0);
        for (int i = 0; i < 16; i++)
        {
          predictedPics.ue(0).u(1, 1);
        }
        // The second set is predicted from the first. It then needs a flag for each of the 16
        // pictures and one more for the reference set itself; all 17 are set, which is one picture
        // too many.
        predictedPics.u(1, 1).u(0, 1).ue(0);
        for (int j = 0; j < 17; j++)
        {
          predictedPics.u(1, 1);
        }
        return predictedPics.rbsp();
      }(),
      "an inter-predicted reference picture set with more than 16 pictures" },
    { "OBMC block 6", SPS, obmcSix(), "obmc_block_size = 6, must be 4 or 8" },
    { "window wider than the picture", SPS, spsWith([](TComSPS& s) { Window w; w.setWindow(208, 208, 0, 0); s.setConformanceWindow(w); }),
      "the conformance window offsets leave no picture of 416x240" },
    { "picture above its level", SPS, spsWith([](TComSPS& s) { s.getPTL()->getGeneralPTL()->setLevelIdc(Level::LEVEL1); }),
      "a picture of 416x240 luma samples exceeds the limits of general_level_idc 30 (36864 samples, sides up to 543)" },
    { "picture side above its level", SPS,
      spsWith([](TComSPS& s) {
        s.getPTL()->getGeneralPTL()->setLevelIdc(Level::LEVEL1);
        // 1000 x 16 is 16000 samples, well below the 36864 of the level, so only the limit of 543
        // on a side can refuse it.
        s.setPicWidthInLumaSamples(1000);
        s.setPicHeightInLumaSamples(16);
        // Replaces the window from richSps(), so its offsets play no part in a picture only 16
        // lines high.
        s.setConformanceWindow(Window());
      }),
      "a picture of 1000x16 luma samples exceeds the limits of general_level_idc 30 (36864 samples, sides up to 543)" },
    { "PPS id 64", PPS, ppsWith([](TComPPS& p) { p.setPPSId(64); }), "pps_pic_parameter_set_id = 64 is out of range (0..63)" },
    { "16 default references", PPS, ppsWith([](TComPPS& p) { p.setNumRefIdxL0DefaultActive(16); }),
      "num_ref_idx_l0_default_active_minus1 = 15 is out of range (0..14)" },
    { "Cb offset 13", PPS, ppsWith([](TComPPS& p) { p.setQpOffset(COMPONENT_Cb, 13); }),
      "pps_cb_qp_offset = 13 is out of range (-12..12)" },
    { "1057 tile columns", PPS, ppsWith([](TComPPS& p) { p.setTilesEnabledFlag(true), p.setTileUniformSpacingFlag(true), p.setNumTileColumnsMinus1(1056); }),
      "num_tile_columns_minus1 = 1056 is out of range (0..1055)" },
    { "explicit columns beyond the largest picture", PPS,
      ppsWith([](TComPPS& p) { p.setTilesEnabledFlag(true), p.setNumTileColumnsMinus1(2), p.setTileColumnWidth({ 1000, 56 }); }),
      "column_width_minus1 = 55 is out of range (0..54)" },
    { "beta offset 7", PPS, ppsWith([](TComPPS& p) { p.setDeblockingFilterBetaOffsetDiv2(7); }),
      "pps_beta_offset_div2 = 7 is out of range (-6..6)" },
    { "seven chroma QP offsets", PPS,
      (offsetList.ppsHeadUpToExtension(true).u(0x80, 8).u(0, 1).u(1, 1).ue(0).ue(6), offsetList.rbsp()),
      "chroma_qp_offset_list_len_minus1 = 6 is out of range (0..5)" },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::string error;
    const bool ok = parseRbsp(
      c.rbsp,
      [&](TDecCavlc& p) {
        // All three sets are created for each parse, though only the one chosen by kind is filled,
        // so nothing carries over between cases.
        TComVPS vps;
        TComSPS sps;
        TComPPS pps;
        c.kind == VPS ? p.parseVpsSyntax(&vps) : (c.kind == SPS ? p.parseSpsSyntax(&sps) : p.parsePpsSyntax(&pps));
      },
      &error);
    EXPECT_FALSE(ok);
    // The whole message is compared, which proves that the intended element caused the refusal and
    // not an earlier or later one.
    EXPECT_EQ(error, std::string("Bitstream error: ") + c.message);
  }
}

// A parameter set cut short at any byte is refused; under the sanitizer build this
// also shows that no read leaves the payload.
TEST(ParameterSetRefusal, TruncatedAtEveryByte)
{
  ClipGlobalsScope clipScope;
  TComSPS sps = richSps();
  sps.setScalingListFlag(true);
  sps.setScalingListPresentFlag(true);
  sps.getScalingList() = mixedScalingList(3);
  TComPPS pps = richPps();
  pps.setTilesEnabledFlag(true);
  pps.setNumTileColumnsMinus1(2);
  pps.setTileColumnWidth({ 1, 2 });
  pps.setChromaQpOffsetListEntry(1, 2, 3);
  // Makes the PPS carry the clipping data, so the cuts also fall in and around the part that may
  // change ClipParam::cquantiz.
  pps.setUseClipQuant(true);
  const TComVPS vps = richVps();
  const struct
  {
    const char* what;
    std::vector<uint8_t> rbsp;
    std::function<void(TDecCavlc&)> parse;
  } units[] = {
    { "VPS", writeRbsp([&](TEncCavlc& w) { w.codeVpsSyntax(&vps); }), [](TDecCavlc& p) { TComVPS v; p.parseVpsSyntax(&v); } },
    { "SPS", spsRbsp(sps), [](TDecCavlc& p) { TComSPS s; p.parseSpsSyntax(&s); } },
    { "PPS", ppsRbsp(pps), [](TDecCavlc& p) { TComPPS q; p.parsePpsSyntax(&q); } },
  };
  for (const auto& unit : units)
  {
    SCOPED_TRACE(unit.what);
    // The complete unit has to parse first, otherwise the refusals below would prove nothing about
    // the cut.
    ASSERT_TRUE(parseRbsp(unit.rbsp, unit.parse));
    // Starts with an empty payload and ends one byte short of the whole unit.
    for (size_t length = 0; length < unit.rbsp.size(); length++)
    {
      const std::vector<uint8_t> cut(unit.rbsp.begin(), unit.rbsp.begin() + long(length));
      std::string error;
      // A refused set leaves the process-wide clipping values.
      ClipParam::nbBitsY = ClipParam::nbBitsUV = 3;
      ClipParam::cquantiz = 1;
      EXPECT_FALSE(parseRbsp(cut, unit.parse, &error)) << length;
      // rfind with position 0 can match only at the start, so this is a test for the prefix.
      EXPECT_EQ(error.rfind("Bitstream error: ", 0), 0u) << length;
      // The values set above add up to 3 + 3 + 1 = 7 as long as the parser has not touched them.
      // It may therefore publish them only after the whole set has been accepted.
      EXPECT_EQ(ClipParam::nbBitsY + ClipParam::nbBitsUV + ClipParam::cquantiz, 7) << length;
    }
  }
}

// Parameter sets with random bits flipped: each is parsed or refused, never more.
TEST(ParameterSetRefusal, CorruptedUnitsAreParsedOrRefused)
{
  ClipGlobalsScope clipScope;
  const uint32_t seed = testSeed();
  // Puts the seed into any failure message, so the same flips can be produced again.
  SCOPED_TRACE(seedTrace(seed));
  std::mt19937 rng(seed);
  TComSPS sps = richSps();
  sps.setScalingListFlag(true);
  sps.setScalingListPresentFlag(true);
  sps.getScalingList() = mixedScalingList(5);
  sps.setUsePCM(true);
  TComPPS pps = richPps();
  pps.setTilesEnabledFlag(true);
  pps.setNumTileColumnsMinus1(1);
  pps.setTileColumnWidth({ 1 });
  pps.setChromaQpOffsetListEntry(1, 1, 1);
  const TComVPS vps = richVps();
  // The order VPS, SPS, PPS must match the values 0, 1 and 2 of kind in the loop.
  const std::vector<uint8_t> units[] = { writeRbsp([&](TEncCavlc& w) { w.codeVpsSyntax(&vps); }), spsRbsp(sps),
                                         ppsRbsp(pps) };
  int refused = 0;
  for (int iter = 0; iter < 3000; iter++)
  {
    const int kind = iter % 3;
    // Works on a copy, so each round damages an intact unit and the flips do not pile up.
    std::vector<uint8_t> bytes = units[kind];
    flipRandomBits(bytes, rng);
    // A corrupted unit may also end early on a pattern that looks like trailing bits.
    TComInputBitstream in = readerOfBytes(bytes);
    TDecCavlc p;
    p.setInputBitstream(&in);
    TComVPS v;
    TComSPS s;
    TComPPS q;
    kind == 0 ? p.parseVpsSyntax(&v) : (kind == 1 ? p.parseSpsSyntax(&s) : p.parsePpsSyntax(&q));
    const bool ok = !p.hasError();
    const std::string& error = p.getLastError();
    refused += !ok;
    if (!ok)
    {
      // A refusal must come with the parser's own message. ASSERT ends the test at the first one
      // that does not.
      ASSERT_EQ(error.rfind("Bitstream error: ", 0), 0u) << error;
    }
  }
  // More than a tenth of the 3000 units must be refused, which shows that the flips do reach bits
  // the parser checks. Some flips only change a legal value into another, so not all can be
  // expected to fail.
  EXPECT_GT(refused, 300);
}
}  // namespace
