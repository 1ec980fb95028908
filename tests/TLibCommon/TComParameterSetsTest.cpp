/*
 * Checks the parameter set classes directly, with no bitstream parsed: the values a newly built
 * set holds, the independence of copies, the sorting of a reference picture set and the
 * bookkeeping of the manager. The tests share no state, as each builds its own objects. The copy
 * test fills a set, copies it, changes the source and then reads the copy, so that storage shared
 * by the two would show. Order matters most in the manager test, where each store of an SPS is
 * judged against the bytes left by the one before.
 */
#include <gtest/gtest.h>

#include "TLibCommon/ParameterSetManager.h"

namespace
{
TEST(TComParameterSets, FreshSetsHaveTheirDefaults)
{
  TComSPS sps;
  EXPECT_EQ(sps.getPicWidthInLumaSamples(), 352);
  EXPECT_EQ(sps.getPicHeightInLumaSamples(), 288);
  EXPECT_EQ(sps.getChromaFormatIdc(), CHROMA_420);
  EXPECT_EQ(sps.getBitDepth(CHANNEL_TYPE_LUMA), 8);
  EXPECT_EQ(sps.getBitDepth(CHANNEL_TYPE_CHROMA), 8);
  EXPECT_EQ(sps.getCTUSize(), 32u);
  EXPECT_EQ(sps.getBitsForPOC(), 8u);
  EXPECT_EQ(sps.getMaxTLayers(), 1u);
  // The last temporal layer is read although a fresh set has just one, so the default has to reach
  // past the layers in use.
  EXPECT_EQ(sps.getMaxDecPicBuffering(MAX_TLAYER - 1), 1u);
  EXPECT_EQ(sps.getSubPUTLog2Size(), 6);
  EXPECT_EQ(sps.getPCMLog2MaxSize(), 5u);
  EXPECT_EQ(sps.getPCMLog2MinSize(), 7u);
  EXPECT_FALSE(sps.getUseATMVP());
  EXPECT_EQ(sps.getPicBg(), nullptr);
  EXPECT_EQ(sps.getRPSList()->getNumberOfReferencePictureSets(), 0);

  const TComVUI& vui = *sps.getVuiParameters();
  EXPECT_EQ(vui.getVideoFormat(), 5);
  EXPECT_EQ(vui.getColourPrimaries(), 2);
  EXPECT_EQ(vui.getTransferCharacteristics(), 2);
  EXPECT_EQ(vui.getMatrixCoefficients(), 2);
  EXPECT_EQ(vui.getLog2MaxMvLengthHorizontal(), 15);
  EXPECT_EQ(vui.getLog2MaxMvLengthVertical(), 15);
  EXPECT_TRUE(vui.getMotionVectorsOverPicBoundariesFlag());
  // A tick of 1001 units at 60000 units per second gives 60000 / 1001, about 59.94 ticks per
  // second.
  EXPECT_EQ(vui.getTimingInfo()->getNumUnitsInTick(), 1001u);
  EXPECT_EQ(vui.getTimingInfo()->getTimeScale(), 60000u);
  EXPECT_EQ(vui.getHrdParameters()->getCpbRemovalDelayLengthMinus1(), 23u);

  TComPPS pps;
  EXPECT_TRUE(pps.getLoopFilterAcrossTilesEnabledFlag());
  // The level is stored minus 2, so a fresh 0 means a log2 size of 2, a 4x4 merge region.
  EXPECT_EQ(pps.getLog2ParallelMergeLevelMinus2() + 2, 2u);
  EXPECT_EQ(pps.getNumRefIdxL0DefaultActive(), 1u);
  EXPECT_EQ(pps.getLog2MaxTransformSkipBlockSize(), 2u);
  EXPECT_FALSE(pps.getChromaQpOffsetListEnabledFlag());

  TComVPS vps;
  EXPECT_EQ(vps.getMaxTLayers(), 1u);
  EXPECT_EQ(vps.getMaxDecPicBuffering(3), 1u);
  EXPECT_EQ(vps.getNumHrdParameters(), 0u);
  EXPECT_EQ(vps.getPTL()->getGeneralPTL()->getLevelIdc(), Level::NONE);
}

TEST(TComParameterSets, CopiesAreDeep)
{
  TComSPS sps;
  sps.getRPSList()->create(2);
  sps.getRPSList()->getReferencePictureSet(1)->setDeltaPOC(0, -3);
  sps.getScalingList().resetToDefaults();
  sps.getVuiParameters()->getHrdParameters()->setCbrFlag(6, 31, 1, true);
  sps.setDLframework("Caffe");
  sps.setLtRefPicPocLsbSps(32, 77);

  TComSPS copy;
  // The target is built beforehand so that this runs the assignment operator; the PPS and VPS
  // below go through their copy constructors.
  copy = sps;
  // With shared storage the copy would now read -5 here, and 99 in the scaling list, instead of -3
  // and 16.
  sps.getRPSList()->getReferencePictureSet(1)->setDeltaPOC(0, -5);
  sps.getScalingList().getScalingList(SCALING_LIST_8x8, 0)[0] = 99;
  sps.setDLframework("Opencv");
  EXPECT_EQ(copy.getRPSList()->getReferencePictureSet(1)->getDeltaPOC(0), -3);
  EXPECT_EQ(copy.getScalingList().getScalingList(SCALING_LIST_8x8, 0)[0], 16);
  EXPECT_TRUE(copy.getVuiParameters()->getHrdParameters()->getCbrFlag(6, 31, 1));
  EXPECT_EQ(copy.getDLframework(), "Caffe");
  EXPECT_EQ(copy.getLtRefPicPocLsbSps(32), 77u);

  TComPPS pps;
  pps.setTileColumnWidth({ 3, 4 });
  // Writing entry 6 alone makes the list length 6, and entry 0 keeps zero offsets.
  pps.setChromaQpOffsetListEntry(6, -2, 3);
  TComPPS ppsCopy(pps);
  // The source shrinks to one column, so a copy sharing its widths would have no column 1 left to
  // read.
  pps.setTileColumnWidth({ 1 });
  EXPECT_EQ(ppsCopy.getTileColumnWidth(1), 4u);
  EXPECT_EQ(ppsCopy.getChromaQpOffsetListLen(), 6);
  EXPECT_EQ(ppsCopy.getChromaQpOffsetListEntry(6).CrOffset, 3);
  EXPECT_EQ(ppsCopy.getChromaQpOffsetListEntry(0).CbOffset, 0);

  TComVPS vps;
  vps.createHrdParamBuffer(1);
  vps.getHrdParameters(0)->setBitRateScale(5);
  // The value comes first and the index second: entry 0 receives 3.
  vps.setHrdOpSetIdx(3, 0);
  TComVPS vpsCopy(vps);
  vps.getHrdParameters(0)->setBitRateScale(6);
  EXPECT_EQ(vpsCopy.getNumHrdParameters(), 1u);
  EXPECT_EQ(vpsCopy.getHrdParameters(0)->getBitRateScale(), 5u);
  EXPECT_EQ(vpsCopy.getHrdOpSetIdx(0), 3u);
}

TEST(TComReferencePictureSet, OrderDeltaPOCsPutsNearestFirst)
{
  TComReferencePictureSet rps;
  // Negatives and positives are each out of order, and the used flags differ within both groups,
  // so a sort that moved the deltas without their flags would fail.
  const int deltas[] = { -4, -1, -2, 2, 1 };
  const bool used[] = { true, false, true, false, true };
  for (int i = 0; i < 5; i++)
  {
    rps.setDeltaPOC(i, deltas[i]);
    rps.setUsed(i, used[i]);
  }
  // A long-term entry after the short-term ones keeps its place.
  rps.setDeltaPOC(5, -100);
  rps.setUsed(5, true);
  // The counts are set by hand before sorting and must agree with the entries: 3 negative + 2
  // positive + 1 long-term = 6.
  rps.setNumberOfNegativePictures(3);
  rps.setNumberOfPositivePictures(2);
  rps.setNumberOfLongtermPictures(1);
  rps.setNumberOfPictures(6);
  rps.orderDeltaPOCs();
  const int expectedDelta[] = { -1, -2, -4, 1, 2, -100 };
  const bool expectedUsed[] = { false, true, true, true, false, true };
  for (int i = 0; i < 6; i++)
  {
    EXPECT_EQ(rps.getDeltaPOC(i), expectedDelta[i]) << "entry " << i;
    EXPECT_EQ(rps.getUsed(i), expectedUsed[i]) << "entry " << i;
  }
}

TEST(ParameterSetManager, StoreReplacesAndNoticesChangedBytes)
{
  ParameterSetManager manager;
  const std::vector<uint8_t> bytes = { 0x42, 0x01, 0x01 };
  TComSPS* first = new TComSPS;
  first->setSPSId(2);
  // The manager owns the set from here on, which is why each store below gets its own allocation.
  manager.storeSPS(first, bytes);
  EXPECT_EQ(manager.getSPS(2), first);
  EXPECT_EQ(manager.getSPS(0), nullptr);
  EXPECT_EQ(manager.getFirstSPS(), first);
  // A first store has no earlier bytes to differ from, so it does not count as a change.
  EXPECT_FALSE(manager.getSPSChangedFlag(2));

  // The same bytes again: replaced, not changed.
  TComSPS* second = new TComSPS;
  second->setSPSId(2);
  manager.storeSPS(second, bytes);
  EXPECT_EQ(manager.getSPS(2), second);
  EXPECT_FALSE(manager.getSPSChangedFlag(2));

  struct Case
  {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // The second case begins with the original three bytes, so comparing just the common length
  // would miss the change.
  const Case changes[] = { { "one byte different", { 0x42, 0x01, 0x02 } }, { "one byte more", { 0x42, 0x01, 0x01, 0x00 } } };
  for (const Case& tc : changes)
  {
    SCOPED_TRACE(tc.what);
    TComSPS* sps = new TComSPS;
    sps->setSPSId(2);
    manager.storeSPS(sps, tc.bytes);
    EXPECT_TRUE(manager.getSPSChangedFlag(2));
    // The flag stays raised until cleared, even for equal bytes.
    TComSPS* same = new TComSPS;
    same->setSPSId(2);
    manager.storeSPS(same, tc.bytes);
    EXPECT_TRUE(manager.getSPSChangedFlag(2));
    manager.clearSPSChangedFlag(2);
    EXPECT_FALSE(manager.getSPSChangedFlag(2));
    // Restore the original bytes for the next case.
    TComSPS* original = new TComSPS;
    original->setSPSId(2);
    // These bytes differ from the case's, so this store raises the flag again and it has to be
    // cleared once more.
    manager.storeSPS(original, bytes);
    manager.clearSPSChangedFlag(2);
  }

  TComPPS* pps = new TComPPS;
  // 63 is the highest PPS id that HEVC allows.
  pps->setPPSId(63);
  manager.storePPS(pps, bytes);
  TComVPS* vps = new TComVPS;
  // No id was set, so the lookup under 0 also shows the default VPS id; an empty byte vector is
  // accepted.
  manager.storeVPS(vps, {});
  EXPECT_EQ(manager.getPPS(63), pps);
  EXPECT_EQ(manager.getVPS(0), vps);
  // The manager's destructor frees every stored set and its bytes (checked by the
  // leak sanitizer).
}
}  // namespace
