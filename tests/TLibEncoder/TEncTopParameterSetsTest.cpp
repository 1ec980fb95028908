/*
 * Checks how an encoder's settings end up in its parameter sets, its slice QPs and its quantiser.
 * A test configures a small TEncTop, changes some settings, runs a fill, build or init step and
 * reads the result back from the SPS, PPS, VPS or slice. Setters come before that step, and the
 * SPS is filled before the PPS where a test needs both. The tables for timing, reference counts
 * and slice QP build a new encoder for each row, so no setting leaks into the next one. The
 * reference picture set tests share a fixture whose SPS list follows the order of the GOP entries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TEncTopTestSupport.h"

namespace
{
using enctoptest::configureSmallEncoder;

// Time scale divided by units in tick is the picture rate: 27000000 / 1125000 = 24, while 900900
// units give 29.97 for a rate of 30.
TEST(EncTopHrd, TimingAndBufferValuesFromTheConfiguration)
{
  const struct
  {
    int frameRate;
    // The ratio normally multiplies the units: 1125000 x 2 = 2250000. With 4000 the product would
    // be 4500000000, too large for 32 bits, so the time scale is divided instead: 27000000 / 4000
    // = 6750.
    unsigned subsampleRatio;
    int targetBitrate;
    int sliceMode;
    uint32_t unitsInTick;
    uint32_t timeScale;
  } cases[] = {
    { 24, 1, 0, 0, 1125000, 27000000 },  { 24, 2, 0, 0, 2250000, 27000000 },
    { 25, 1, 0, 0, 1080000, 27000000 },  { 30, 1, 0, 0, 900900, 27000000 },
    { 50, 1, 0, 0, 540000, 27000000 },   { 60, 1, 0, 0, 450450, 27000000 },
    { 23, 1, 0, 0, 1001, 60000 },        { 24, 4000, 0, 0, 1125000, 6750 },  // units x ratio above 2^32 - 1
    { 30, 1, 1048576, 1, 900900, 27000000 },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "FrameRate " << c.frameRate << " ratio " << c.subsampleRatio << " rate "
                                    << c.targetBitrate << " SliceMode " << c.sliceMode);
    TEncTop top;
    configureSmallEncoder(top, 1);
    // The timing and HRD values are read after fillSps, so the VUI and picture timing switches
    // have to be on before it runs.
    top.setVuiParametersPresentFlag(true);
    top.setPictureTimingSEIEnabled(1);
    top.setFrameRate(c.frameRate);
    top.setTemporalSubsampleRatio(c.subsampleRatio);
    top.setTargetBitrate(c.targetBitrate);
    top.setSliceMode(c.sliceMode);
    top.fillSps();

    const TComVUI& vui = *top.getSPS()->getVuiParameters();
    const TComHRD& hrd = *vui.getHrdParameters();
    // The HRD structure is present in every row, even at rate 0; only its NAL and VCL parts depend
    // on a target bitrate.
    EXPECT_TRUE(vui.getHrdParametersPresentFlag());
    EXPECT_TRUE(vui.getTimingInfo()->getTimingInfoPresentFlag());
    EXPECT_EQ(vui.getTimingInfo()->getNumUnitsInTick(), c.unitsInTick);
    EXPECT_EQ(vui.getTimingInfo()->getTimeScale(), c.timeScale);
    EXPECT_EQ(hrd.getNalHrdParametersPresentFlag(), c.targetBitrate > 0);
    EXPECT_EQ(hrd.getVclHrdParametersPresentFlag(), c.targetBitrate > 0);
    EXPECT_EQ(hrd.getSubPicCpbParamsPresentFlag(), c.sliceMode > 0);
    EXPECT_EQ(hrd.getSubPicCpbParamsInPicTimingSEIFlag(), c.sliceMode > 0);
    if (c.sliceMode > 0)
    {
      // The fields hold reduced values: 98 means a tick divisor of 100, and 7 and 12 mean delay
      // fields of 8 and 13 bits.
      EXPECT_EQ(hrd.getTickDivisorMinus2(), 98u);
      EXPECT_EQ(hrd.getDuCpbRemovalDelayLengthMinus1(), 7u);
      EXPECT_EQ(hrd.getDpbOutputDelayDuLengthMinus1(), 12u);
    }
    if (c.targetBitrate > 0)
    {
      // The rate of 1048576 is 1024 units of 1024, stored minus one as 1023. Every temporal layer
      // must carry the values, for both the NAL (0) and the VCL (1) set.
      for (int t = 0; t < MAX_TLAYER; t++)
      {
        for (int nalOrVcl = 0; nalOrVcl < 2; nalOrVcl++)
        {
          EXPECT_EQ(hrd.getBitRateValueMinus1(t, 0, nalOrVcl), 1023u);
          EXPECT_EQ(hrd.getCpbSizeValueMinus1(t, 0, nalOrVcl), 1023u);
          EXPECT_EQ(hrd.getDuBitRateValueMinus1(t, 0, nalOrVcl), 1023u);
          EXPECT_EQ(hrd.getDuCpbSizeValueMinus1(t, 0, nalOrVcl), 1023u);
        }
      }
    }
    // IntraPeriod -1 (not 0): the shorter delay fields.
    EXPECT_EQ(hrd.getCpbRemovalDelayLengthMinus1(), 5u);
  }
}

// A rate of 500 is less than one unit of 1024, so the division gives 0. Subtracting one from an
// unsigned 0 would give 4294967295; the stored value has to stay 0.
TEST(EncTopHrd, RateBelowOneUnitDoesNotWrapTheMinusOneValues)
{
  TEncTop top;
  configureSmallEncoder(top, 1);
  top.setVuiParametersPresentFlag(true);
  top.setPictureTimingSEIEnabled(1);
  top.setTargetBitrate(500);
  top.fillSps();
  const TComHRD& hrd = *top.getSPS()->getVuiParameters()->getHrdParameters();
  EXPECT_EQ(hrd.getBitRateValueMinus1(0, 0, 0), 0u);
  EXPECT_EQ(hrd.getCpbSizeValueMinus1(0, 0, 1), 0u);
}

TEST(EncTopSps, ToolFlagsAndTemporalLayersFromTheConfiguration)
{
  TEncTop top;
  configureSmallEncoder(top, 1);
  top.setProfile(Profile::MAIN);
  top.setMaxTempLayer(3);
  // The value comes first and the temporal layer second: 4 pictures for layer 2, the highest of
  // the three layers. The checks below read the same index back.
  top.setMaxDecPicBuffering(4, 2);
  top.setNumReorderPics(2, 2);
  top.setIntraFourTapFilter(true);
  top.setIntraBoundaryFilter(true);
  top.setBIO(true);
  top.setDMVR(true);
  top.setNSST(true);
  // Intra and inter EMT get opposite values, so a mix-up of the two flags would fail the checks.
  top.setIntraEMT(false);
  top.setInterEMT(true);
  top.setFRUCRefineRange(128);
  top.setTMVPModeId(2);
  top.setDLFramework("Opencv");
  top.fillSps();

  const TComSPS& sps = *top.getSPS();
  // Set again here, so that no later fill of the SPS loses them.
  EXPECT_TRUE(sps.getUseIntra4TapFilter());
  EXPECT_TRUE(sps.getUseIntraBoundaryFilter());
  EXPECT_TRUE(sps.getUseBIO());
  EXPECT_TRUE(sps.getUseDMVR());
  EXPECT_TRUE(sps.getUseNSST());
  EXPECT_EQ(sps.getUseIntraEMT(), 0);
  EXPECT_EQ(sps.getUseInterEMT(), 1);
  EXPECT_EQ(sps.getFRUCRefineRange(), 128);
  // The SPS is checked for a presence flag here, which the non-zero mode id 2 turns on.
  EXPECT_TRUE(sps.getTMVPFlagsPresent());
  EXPECT_EQ(sps.getDLframework(), "Opencv");
  EXPECT_EQ(sps.getMaxTLayers(), 3u);
  EXPECT_FALSE(sps.getTemporalIdNestingFlag());
  EXPECT_EQ(sps.getMaxDecPicBuffering(2), 4u);
  EXPECT_EQ(sps.getNumReorderPics(2), 2u);
  const ProfileTierLevel& ptl = *sps.getPTL()->getGeneralPTL();
  EXPECT_TRUE(ptl.getProfileCompatibilityFlag(Profile::MAIN));
  // A Main stream can also be decoded by a Main 10 decoder, so both compatibility flags are
  // expected although only MAIN was configured.
  EXPECT_TRUE(ptl.getProfileCompatibilityFlag(Profile::MAIN10));

  top.fillVps();
  EXPECT_EQ(top.getVPS()->getPTL()->getGeneralPTL()->getProfileIdc(), Profile::MAIN);
  EXPECT_EQ(top.getVPS()->getNumHrdParameters(), 0u);
}

// The SPS flag of the CNN loop filter is the configuration's, in both directions (the
// encoder top also holds a filter object under a getter of the same name).
TEST(EncTopSps, CnnLoopFilterFlagFollowsTheConfiguration)
{
  // Both values are needed: a flag taken from the mere existence of the filter object would be the
  // same in both runs and so fail one of them.
  for (bool on : { false, true })
  {
    TEncTop top;
    configureSmallEncoder(top, 1);
    top.setCNNLoopFilter(on);
    top.fillSps();
    EXPECT_EQ(top.getSPS()->getUseCNNLoopFilter(), on);
  }
}

// The counts of all GOP entries are tallied and the most frequent one becomes the default: { 1, 3,
// 3, 4 } gives 3. In { 2, 2, 3, 3 } both occur twice, so the smaller, 2, is taken.
TEST(EncTopPps, DefaultActiveReferencesAreTheMostCommonCountSmallerOnTies)
{
  const struct
  {
    std::vector<int> activeCounts;
    bool bbr;
    int expected;
  } cases[] = {
    { { 2, 2, 3, 3 }, false, 2 },
    { { 1, 3, 3, 4 }, false, 3 },
    { { 4 }, false, 4 },
    // A count of 0 cannot be coded (the PPS holds the count minus 1): 1 instead.
    { { 0, 0, 16 }, false, 1 },
    // The background picture adds one reference to every entry.
    { { 1, 1, 2 }, true, 2 },
  };
  for (const auto& c : cases)
  {
    TEncTop top;
    // The GOP size equals the number of counts, so the loop below sets every entry that takes part
    // in the tally.
    configureSmallEncoder(top, int(c.activeCounts.size()));
    for (size_t i = 0; i < c.activeCounts.size(); i++)
    {
      top.getGOPEntry(int(i)).m_numRefPicsActive = c.activeCounts[i];
    }
    top.setBBR(c.bbr);
    top.fillSps();
    top.fillPps();
    // Both lists get the same default; there is no separate tally for list 1.
    EXPECT_EQ(top.getPPS()->getNumRefIdxL0DefaultActive(), uint32_t(c.expected));
    EXPECT_EQ(top.getPPS()->getNumRefIdxL1DefaultActive(), uint32_t(c.expected));
    if (c.bbr)
    {
      // The extra reference is written back to the GOP entry itself, so 1 has become 2. Code that
      // reads the entry after the fills sees the raised count.
      EXPECT_EQ(top.getGOPEntry(0).m_numRefPicsActive, 2);
    }
  }
}

TEST(EncTopPps, DeltaQpChromaOffsetsAndDeblockingControl)
{
  TEncTop top;
  configureSmallEncoder(top, 1);
  top.setMaxCuDQPDepth(2);
  top.setWCGChromaQPControlEnabled(true);
  top.setQP(30);
  // Scale 1.0 and offset 0.0 keep the QP of 30 as the base that the Cb and Cr scales multiply: 30
  // x -0.25 = -7.5 and 30 x 0.5 = 15.
  top.setWCGChromaQpScale(1.0);
  top.setWCGChromaQpOffset(0.0);
  top.setWCGChromaCbQpScale(-0.25);  // -7.5 rounds to -8
  top.setWCGChromaCrQpScale(0.5);    // positive: min(0, 15) adds nothing
  top.setChromaCbQpOffset(-6);
  top.setChromaCrQpOffset(2);
  top.setLoopFilterOffsetInPPS(true);
  top.setLoopFilterBetaOffset(2);
  top.fillSps();
  top.fillPps();
  const TComPPS& pps = *top.getPPS();
  EXPECT_TRUE(pps.getUseDQP());
  EXPECT_EQ(pps.getMaxCuDQPDepth(), 2u);
  EXPECT_EQ(pps.getQpOffset(COMPONENT_Cb), -12);  // -8 - 6 = -14, clipped
  EXPECT_EQ(pps.getQpOffset(COMPONENT_Cr), 2);
  // With the deblocking offsets held in the PPS, slices get no right to override them.
  EXPECT_FALSE(pps.getDeblockingFilterOverrideEnabledFlag());
  EXPECT_EQ(pps.getDeblockingFilterBetaOffsetDiv2(), 2);
  EXPECT_TRUE(pps.getDeblockingFilterControlPresentFlag());

  // Lossless coding has no CU QP delta.
  top.setCostMode(COST_LOSSLESS_CODING);
  // The configured depth is still 2 and the first fill turned delta QP on, so this second fill
  // must reset both the flag and the depth.
  top.fillPps();
  EXPECT_FALSE(top.getPPS()->getUseDQP());
  EXPECT_EQ(top.getPPS()->getMaxCuDQPDepth(), 0u);
}

// The offset is added first, and the model then works on that sum: floor(sum x scale + model
// offset + 0.5), limited to 0..3, is added on top. The final QP is clipped last, as in 50 + 3 =
// 53, which becomes 51.
TEST(EncTopSliceQp, QpFromOffsetsModelAndClipping)
{
  const struct
  {
    const char* name;
    SliceType sliceType;
    int qp;
    int qpOffset;
    double modelOffset;
    double modelScale;
    CostMode costMode;
    int expected;
  } cases[] = {
    { "I slice adds IntraQPOffset only", I_SLICE, 32, 5, -5.0, 0.25, COST_STANDARD_LOSSY, 29 },
    // 33 x 0.25 - 5 + 0.5 = 3.75, clipped to 3.
    { "B slice adds the offset and the clipped model", B_SLICE, 32, 1, -5.0, 0.25, COST_STANDARD_LOSSY, 36 },
    // 34 x 0.2 - 4.5 + 0.5 = 2.8, floored to 2.
    { "model value is floored", B_SLICE, 32, 2, -4.5, 0.2, COST_STANDARD_LOSSY, 36 },
    // 22 x 0.1 - 5 + 0.5 = -2.3, clipped to 0.
    { "negative model adds nothing", P_SLICE, 20, 2, -5.0, 0.1, COST_STANDARD_LOSSY, 22 },
    { "clipped to 51", B_SLICE, 50, 3, 0.0, 0.0, COST_STANDARD_LOSSY, 51 },
    { "lossless cost mode gives 0", B_SLICE, 32, 1, 0.0, 0.0, COST_LOSSLESS_CODING, 0 },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    TEncTop top;
    configureSmallEncoder(top, 1);
    top.setQP(c.qp);
    top.setIntraQPOffset(-3);
    top.setCostMode(c.costMode);
    GOPEntry& entry = top.getGOPEntry(0);
    entry.m_QPOffset = c.qpOffset;
    entry.m_QPOffsetModelOffset = c.modelOffset;
    entry.m_QPOffsetModelScale = c.modelScale;
    top.fillSps();
    top.fillPps();
    TComSlice slice;
    slice.setSliceType(c.sliceType);
    EXPECT_EQ(top.computeSliceQp(0, &slice), c.expected);
  }
}

TEST(EncTopSliceQp, PerPictureDeltasAndTheLosslessException)
{
  TEncTop top;
  configureSmallEncoder(top, 1);
  top.setQP(30);
  top.getGOPEntry(0).m_QPOffset = 2;
  // The deltas are indexed by POC, so the slice at POC 3 takes the last one: 30 + 2 - 4 = 28.
  const int deltas[] = { 0, 0, 0, -4 };
  top.setdQPs(deltas);
  top.fillSps();
  top.fillPps();
  TComSlice slice;
  slice.setSliceType(B_SLICE);
  slice.setPOC(3);
  EXPECT_EQ(top.computeSliceQp(0, &slice), 28);

  // QP at -QpBDOffset with transquant bypass and no delta QP: the offsets are not added.
  top.setdQPs(nullptr);
  top.setQP(0);
  top.setTransquantBypassEnableFlag(true);
  // The PPS is filled again so that it reflects the bypass setting. The entry offset is still 2,
  // so a result of 2 instead of 0 would show that the offset had been added.
  top.fillPps();
  EXPECT_EQ(top.computeSliceQp(0, &slice), 0);
}

// GoogleTest constructs the fixture anew for each test, so changes to the GOP entries last only
// within one test. In the SPS list, the GOP entries come first, then the extra entries, then one
// slot for the field RPS.
class EncTopRps : public ::testing::Test
{
protected:
  // Entry 0: POC 1 with the one reference -1; entry 1 as the case sets it.
  void SetUp() override
  {
    configureSmallEncoder(top, 2);
    top.getGOPEntry(1).m_POC = 2;
  }

  // buildRpsList with standard output captured.
  std::string build(bool isField = false)
  {
    // The warnings are part of the expected behaviour, and the tests compare their text and order
    // exactly.
    testing::internal::CaptureStdout();
    top.buildRpsList(isField);
    return testing::internal::GetCapturedStdout();
  }

  const TComReferencePictureSet& rps(int i) { return *top.getSPS()->getRPSList()->getReferencePictureSet(i); }

  // The two vectors run in parallel: used needs a value for each delta, as the loop reads it by
  // the same index.
  void setRefs(GOPEntry& entry, std::vector<int> deltas, std::vector<int> used)
  {
    entry.m_numRefPics = int(deltas.size());
    for (size_t i = 0; i < deltas.size(); i++)
    {
      entry.m_referencePics[i] = deltas[i];
      entry.m_usedByCurrPic[i] = used[i];
    }
  }

  TEncTop top;
};

TEST_F(EncTopRps, DeltaZeroCountsAmongTheNegativePictures)
{
  setRefs(top.getGOPEntry(1), { -1, 0, 2 }, { 1, 0, 1 });
  EXPECT_EQ(build(), "");
  // Two GOP entries, no extra ones and the final slot: 2 + 0 + 1 = 3. The slot is counted even
  // though this build is not for fields.
  EXPECT_EQ(top.getSPS()->getRPSList()->getNumberOfReferencePictureSets(), 3);
  EXPECT_EQ(rps(1).getNumberOfPictures(), 3);
  EXPECT_EQ(rps(1).getNumberOfNegativePictures(), 2);
  EXPECT_EQ(rps(1).getNumberOfPositivePictures(), 1);
  EXPECT_FALSE(rps(1).getUsed(1));
}

TEST_F(EncTopRps, AutomaticInterRpsPredictsOrFallsBackWithTheWarning)
{
  // Relative to entry 0 (POC 1, reference -1), deltaRPS = -1 predicts -2 and -1.
  GOPEntry& entry = top.getGOPEntry(1);
  // Mode 2 lets the build work out the delta and the idc values; the entry supplies only its own
  // pictures.
  entry.m_interRPSPrediction = 2;
  setRefs(entry, { -1, -2 }, { 1, 0 });
  EXPECT_EQ(build(), "");
  EXPECT_TRUE(rps(1).getInterRPSPrediction());
  EXPECT_EQ(rps(1).getDeltaRPS(), -1);
  // One idc for each picture of entry 0 plus one for entry 0 itself: 1 + 1 = 2. The first stands
  // for -1 + -1 = -2, the second for 0 + -1 = -1.
  EXPECT_EQ(rps(1).getNumRefIdc(), 2);
  EXPECT_EQ(rps(1).getRefIdc(0), 2);  // -2: referenced, not used
  EXPECT_EQ(rps(1).getRefIdc(1), 1);  // -1: used

  // Entry 0 can predict only -2 and -1, so -5 has no match and the RPS must be coded without
  // prediction.
  setRefs(entry, { -1, -5 }, { 1, 1 });
  EXPECT_EQ(build(), "Warning: Unable fully predict all delta POCs using the reference RPS index given in the config "
                     "file.  Setting Inter RPS to false for this RPS.\n");
  EXPECT_FALSE(rps(1).getInterRPSPrediction());
}

TEST_F(EncTopRps, ExplicitInterRpsCorrectsCountsDeltasAndUsedFlags)
{
  // The idc values describe -1 and -2, both used; the entry lists only -1.
  GOPEntry& entry = top.getGOPEntry(1);
  // Mode 1 takes the delta and idc values from the entry and compares what they describe with the
  // pictures it lists. On a mismatch the idc values win, with a warning for each kind of
  // difference.
  entry.m_interRPSPrediction = 1;
  entry.m_deltaRPS = -1;
  entry.m_numRefIdc = 2;
  entry.m_refIdc[0] = 1;
  entry.m_refIdc[1] = 1;
  setRefs(entry, { -1 }, { 1 });
  EXPECT_EQ(build(),
            "Warning: number of negative pictures in RPS is different between intra and inter RPS specified in the "
            "config file.\n"
            "Warning: delta POC is different between intra RPS and inter RPS specified in the config file.\n"
            "Warning: Used by Current in RPS is different between intra and inter RPS specified in the config "
            "file.\n");
  EXPECT_EQ(rps(1).getNumberOfPictures(), 2);
  EXPECT_EQ(rps(1).getNumberOfNegativePictures(), 2);
  // The pictures are stored nearest first, -1 before -2, although the idc values describe -2
  // first.
  EXPECT_EQ(rps(1).getDeltaPOC(0), -1);
  EXPECT_EQ(rps(1).getDeltaPOC(1), -2);
  EXPECT_TRUE(rps(1).getUsed(1));
  EXPECT_TRUE(rps(1).getInterRPSPrediction());
}

TEST_F(EncTopRps, ExtraRpsByPocInThePeriodAndTheFieldRpsForPoc1)
{
  // Two extra entries after the GOP, for POCs 1 and 2 of each intra period of 8.
  top.setExtraRPSs(2);
  top.setIntraPeriod(8);
  top.setDecodingRefreshType(1);
  top.getGOPEntry(2).m_POC = 1;
  top.getGOPEntry(3).m_POC = 2;
  build(true);
  // 2 GOP entries + 2 extra + 1 field slot = 5. This must hold before the cases run, because they
  // index the list up to 4.
  ASSERT_EQ(top.getSPS()->getRPSList()->getNumberOfReferencePictureSets(), 5);

  // The POC is taken modulo the period of 8: 9 gives 1 and 10 gives 2, which match the extra
  // entries at indices 2 and 3. POC 16 gives 0, matches neither and keeps its GOP index 1. POC 1
  // of a field goes to the last slot instead.
  const struct
  {
    int poc;
    int gopId;
    bool isField;
    int expected;
  } cases[] = {
    { 9, 0, false, 2 }, { 10, 1, false, 3 }, { 16, 1, false, 1 }, { 1, 0, true, 4 }, { 1, 0, false, 2 },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "POC " << c.poc << (c.isField ? " field" : ""));
    TComSlice slice;
    top.chooseRpsForPicture(&slice, c.poc, c.gopId, c.isField);
    EXPECT_EQ(slice.getRPSidx(), c.expected);
    // Compares addresses: the slice must refer to the set inside the SPS list, not to a copy.
    EXPECT_EQ(slice.getRPS(), &rps(c.expected));
  }
  // Without an intra period the POC itself must match.
  top.setIntraPeriod(0);
  // POC 9 no longer reduces to 1, so the GOP index 0 comes back; POC 2 still equals the POC of the
  // entry at index 3.
  EXPECT_EQ(top.findRpsIndexForPoc(9, 0), 0);
  EXPECT_EQ(top.findRpsIndexForPoc(2, 1), 3);

  // The field RPS: the first field, one picture back.
  const TComReferencePictureSet& field = rps(4);
  EXPECT_EQ(field.getNumberOfPictures(), 1);
  EXPECT_EQ(field.getNumberOfNegativePictures(), 1);
  EXPECT_EQ(field.getDeltaPOC(0), -1);
  EXPECT_TRUE(field.getUsed(0));
  EXPECT_FALSE(field.getInterRPSPrediction());
}

TEST(EncTopScalingLists, ModesAndAnUnreadableFile)
{
  {
    TEncTop top;
    configureSmallEncoder(top, 1);
    top.setUseScalingListId(SCALING_LIST_DEFAULT);
    top.create();
    top.init(false);
    // Enabled but not present means that the decoder uses the default tables, so no list data is
    // sent in the SPS.
    EXPECT_TRUE(top.getSPS()->getScalingListFlag());
    EXPECT_FALSE(top.getSPS()->getScalingListPresentFlag());
    EXPECT_TRUE(top.getTrQuant()->getScalingListEnabled());
    top.destroy();
  }
  {
    TEncTop top;
    configureSmallEncoder(top, 1);
    top.create();
    top.init(false);
    EXPECT_FALSE(top.getSPS()->getScalingListFlag());
    EXPECT_FALSE(top.getTrQuant()->getScalingListEnabled());
    top.destroy();
  }
  // The statement runs in a child process, so the exit does not end the test program. If init
  // returned instead of exiting with code 1, the test would fail.
  EXPECT_EXIT(
    {
      TEncTop top;
      configureSmallEncoder(top, 1);
      top.setUseScalingListId(SCALING_LIST_FILE_READ);
      top.setScalingListFile("/nonexistent/scaling-list.txt");
      top.create();
      top.init(false);
    },
    testing::ExitedWithCode(1), "");
}
}  // namespace
