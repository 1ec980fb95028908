// Slice segment headers written by TEncCavlc and read back by TDecCavlc: I, P and B
// slices with every optional part, the POC derivation, the stored-context table, the
// entry points and the parser's refusals.

#include <functional>
#include <memory>
#include <random>

#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComStats.h"
#include "TLibDecoder/HlsTestSupport.h"
#include "common/TestSupport.h"

using namespace vextest;

namespace
{
// One picture of the rich SPS (416x240, CTU 128: 4x2 CTUs) with its stored parameter
// sets; the encoder's slice is the picture's slice 0.
class SliceScene
{
public:
  // The callback runs before anything is built from the sets, so the picture, the slice defaults
  // and the stored copies agree with it. The writer works on the members sps and pps through the
  // slice, while the parser looks the sets up in the manager. A test that changes a member later
  // must store a new copy if the parser is to see it. Storing a different copy under the same id
  // makes the two sides disagree, which several refusal cases rely on.
  explicit SliceScene(const std::function<void(TComSPS&, TComPPS&)>& change = {})
  {
    ensureGlobalTables();
    sps = richSps();
    pps = richPps();
    if (change)
    {
      change(sps, pps);
    }
    // These depths are static members of ClipParam, shared by every scene of the process. They are
    // taken after the callback, so a test that sets the chroma depth to 8 gets 8-bit clipping
    // bounds here.
    ClipParam::nbBitsY = sps.getBitDepth(CHANNEL_TYPE_LUMA);
    ClipParam::nbBitsUV = sps.getBitDepth(CHANNEL_TYPE_CHROMA);
    TComVPS* vps = new TComVPS;
    vps->setVPSId(sps.getVPSId());
    manager.storeVPS(vps, {});
    manager.storeSPS(new TComSPS(sps), {});
    manager.storePPS(new TComPPS(pps), {});
    // The picture is laid out from the changed sets: 416x240 in CTUs of 128 gives 4 x 2, the 8
    // CTUs that bound segment addresses and entry points.
    pic.create(sps, pps, nullptr, nullptr);
    slice = pic.getSlice(0);
    slice->setSPS(&sps);
    slice->setPPS(&pps);
    slice->setPic(&pic);
    slice->setPPSId(pps.getPPSId());
    slice->setSliceQp(30);
    slice->setMaxNumMergeCand(5);
    slice->setMaxBTSize(sps.getCTUSize());
    slice->setNalUnitType(NAL_UNIT_CODED_SLICE_TRAIL_R);
    slice->setEncCABACTableIdx(I_SLICE);
    // With -1 the table writer sends a single presence bit of 0. A test that wants a stored table
    // sets the entry index and fills that entry in encStats.
    slice->setStatsEntryIdx(-1);
    // With -1 the slice codes its own picture set in the header; 0 or more names a set of the SPS
    // list.
    slice->setRPSidx(-1);
    // Without an override the slice filters with the PPS values.
    slice->setDeblockingFilterDisable(pps.getPPSDeblockingFilterDisabledFlag());
    slice->setDeblockingFilterBetaOffsetDiv2(pps.getDeblockingFilterBetaOffsetDiv2());
    slice->setDeblockingFilterTcOffsetDiv2(pps.getDeblockingFilterTcOffsetDiv2());
  }
  ~SliceScene() { pic.destroy(); }

  // The slice as an inter slice with its own reference picture set.
  TComSlice* interSlice(SliceType type, int poc, const TComReferencePictureSet& rps, int numRefL0, int numRefL1 = 0)
  {
    // The set is copied into the slice's local storage, so the caller may pass a temporary. RPSidx
    // is not touched: a slice that named an SPS set before has to be put back to -1 by the caller
    // if the new set is to be coded.
    slice->setSliceType(type);
    slice->setPOC(poc);
    *slice->getLocalRPS() = rps;
    slice->setRPS(slice->getLocalRPS());
    slice->setNumRefIdx(REF_PIC_LIST_0, numRefL0);
    slice->setNumRefIdx(REF_PIC_LIST_1, numRefL1);
    return slice;
  }

  // Header and stored-context table, then payloadBytes of slice data.
  std::vector<uint8_t> write(size_t payloadBytes = 0)
  {
    // The table writer follows the header on the same bit position and ends with the stop bit and
    // the alignment, so the payload starts on a whole byte.
    std::vector<uint8_t> bytes = writeRbsp([&](TEncCavlc& w) {
      w.codeSliceHeaderSyntax(slice);
      w.codeStoredContextTable(slice, &encStats);
    });
    // Taken before the payload is added, this is also the offset of the first slice-data byte,
    // which the emulation-prevention test uses to place its escapes.
    headerBytes = bytes.size();
    bytes.resize(bytes.size() + payloadBytes, 0x5A);
    return bytes;
  }
  // Parses into the scene's decoded slice; the message of a refusal lands in error.
  bool parse(const std::vector<uint8_t>& bytes, int prevTid0POC, const std::vector<uint32_t>& escapes = {})
  {
    // Each parse gets a new slice, so no value of an earlier parse can hide an element that was
    // not read. decStats is not renewed: stored contexts carry over from one parse to the next, as
    // the kept-entry check needs.
    decoded = std::make_unique<TComSlice>();
    // The NAL unit type is not part of the slice header, yet the syntax depends on it, for example
    // whether POC and reference sets are present. It has to be set before parsing.
    decoded->setNalUnitType(slice->getNalUnitType());
    TComInputBitstream in = readerOfBytes(bytes);
    for (uint32_t p : escapes)
    {
      // The positions must be known before the header is parsed, because the entry point sizes are
      // corrected with them while it is read.
      in.recordEmulationPreventionPosition(p);
    }
    TDecCavlc parser;
    parser.setInputBitstream(&in);
    parser.parseSliceHeaderSyntax(decoded.get(), &manager, prevTid0POC);
    // After a refused header the bit position means nothing for the table, so the table is
    // skipped. The error is fetched after both steps and therefore covers a refusal in either.
    if (!parser.hasError())
    {
      parser.parseStoredContextTable(decoded.get(), &decStats);
    }
    error = parser.getLastError();
    bitsLeftAfterHeader = in.getNumBitsLeft();
    return error.empty();
  }
  void expectRoundTrip(int prevTid0POC, size_t payloadBytes = 0)
  {
    // A failed ASSERT leaves this helper but not the calling test, which goes on with its next
    // statement.
    ASSERT_TRUE(parse(write(payloadBytes), prevTid0POC)) << error;
    // Having exactly the payload left shows that header and table were consumed to the last bit. A
    // parser that skipped or added an element could still produce equal fields by chance.
    EXPECT_EQ(bitsLeftAfterHeader, 8 * payloadBytes);
    EXPECT_TRUE(sameSliceHeader(*slice, *decoded));
  }

  TComSPS sps;
  TComPPS pps;
  ParameterSetManager manager;
  TComPic pic;
  TComSlice* slice = nullptr;
  TComStats encStats;
  TComStats decStats;
  std::unique_ptr<TComSlice> decoded;
  std::string error;
  size_t headerBytes = 0;
  uint32_t bitsLeftAfterHeader = 0;
};

// For a picture at POC 300 with 8 POC LSB bits: short-term -2 and +4 (used), then
// long-term entries coded from the last index: POC 290 (MSB cycle 0, used), POC 34 (the
// same LSB, cycle 1) and POC 20 (another LSB, cycle 1, used). Their cycles are coded as
// differences: 0, 1, 0.
TComReferencePictureSet makeRpsForLongTerm()
{
  // Entries are ordered negative, positive, long-term, so the long-term pictures take indices 2 to
  // 4 behind one short-term picture of each kind.
  TComReferencePictureSet rps;
  rps.setDeltaPOC(0, -2);
  rps.setUsed(0, true);
  rps.setDeltaPOC(1, 4);
  rps.setUsed(1, true);
  rps.setNumberOfNegativePictures(1);
  rps.setNumberOfPositivePictures(1);
  const struct
  {
    int poc, cycle;
    bool used;
  } longTerm[] = { { 20, 1, true }, { 34, 1, false }, { 290, 0, true } };
  for (int k = 0; k < 3; k++)
  {
    const int j = 2 + k;
    rps.setPOC(j, longTerm[k].poc);
    rps.setDeltaPOC(j, longTerm[k].poc - 300);
    rps.setUsed(j, longTerm[k].used);
    // The LSBs are 20, 34 and 34 (290 - 256). The last two are equal, so without the MSB cycle the
    // parser could not tell POC 290 from POC 34.
    rps.setPocLSBLT(j, longTerm[k].poc & 255);
    rps.setDeltaPocMSBCycleLT(j, longTerm[k].cycle);
    rps.setDeltaPocMSBPresentFlag(j, true);
    rps.setCheckLTMSBPresent(j, true);
  }
  rps.setNumberOfLongtermPictures(3);
  rps.setNumberOfPictures(5);
  return rps;
}

// Fills the three component records of one reference. With seed 3 and everything present, luma
// gets weight 32 + 3 = 35 and offset 9, Cb gets 8 + 3 - 1 = 10 and 2, Cr gets 8 + 3 - 2 = 9 and
// -5. Differing values per component reveal swapped components.
void setWeights(TComSlice* slice, RefPicList list, int refIdx, bool luma, bool chroma, int seed)
{
  WeightedPredictionParams* wp = slice->getWeightParams(list, refIdx);
  // The denominators are the same on every call because a header carries one luma and one chroma
  // denominator for the whole slice.
  const uint32_t denoms[] = { 5, 3, 3 };
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    wp[c].uiLog2WeightDenom = denoms[c];
    // Cb and Cr share one presence flag in the syntax, hence the single chroma argument.
    wp[c].bPresentFlag = c == 0 ? luma : chroma;
    // An absent weight must hold unity and offset 0, the values the parser infers; anything else
    // would be lost in the bitstream and break the comparison.
    wp[c].iWeight = wp[c].bPresentFlag ? (1 << denoms[c]) + seed - c : 1 << denoms[c];
    wp[c].iOffset = wp[c].bPresentFlag ? 3 * seed - 7 * c : 0;
  }
}

// The written slice points at set 0 of the SPS while the decoded one ends with an empty set, so
// the fields are checked one by one instead of through expectRoundTrip.
TEST(SliceHeaderRoundTrip, IdrSliceWithClippingBounds)
{
  // Declared ahead of the scene so that it spans the scene's writes to the static bit depths as
  // well as the change of cquantiz.
  ClipGlobalsScope clipScope;
  SliceScene scene([](TComSPS& s, TComPPS& p) {
    s.setUseSAO(true);
    p.setUseClipQuant(true);
  });
  ClipParam::cquantiz = 2;
  TComSlice* slice = scene.slice;
  slice->setNalUnitType(NAL_UNIT_CODED_SLICE_IDR_W_RADL);
  slice->setSliceType(I_SLICE);
  slice->setNoOutputPriorPicsFlag(true);
  slice->setPicOutputFlag(false);
  slice->setMaxBTSize(32);
  slice->setSaoEnabledFlag(CHANNEL_TYPE_CHROMA, true);
  slice->setSliceQp(-12);  // the lowest QP of 10-bit video
  slice->setSliceChromaQpDelta(COMPONENT_Cb, 2);
  // The override makes the slice carry its own offsets; -6 and 6 differ from the PPS values -2 and
  // 3, so the check below can tell the two sources apart.
  slice->setDeblockingFilterOverrideFlag(true);
  slice->setDeblockingFilterBetaOffsetDiv2(-6);
  slice->setDeblockingFilterTcOffsetDiv2(6);
  slice->setLFCrossSliceBoundaryFlag(true);
  slice->setRPS(scene.sps.getRPSList()->getReferencePictureSet(0));
  ClipParam& clip = scene.pic.getClipParam();
  clip.isActive = true;
  clip.isChromaActive = true;
  // Bounds are coded shifted right by cquantiz, so with 2 they must be multiples of 4: 1020 is
  // coded as 255 and returns as 255 << 2. The full-range value 1023 would have no code.
  clip.setRange(COMPONENT_Y, 4, 1020);
  clip.setRange(COMPONENT_Cb, 64, 960);
  clip.setRange(COMPONENT_Cr, 0, 1020);

  // A previous POC of 250 is passed to show that it has no influence on an IDR picture, whose POC
  // is 0.
  ASSERT_TRUE(scene.parse(scene.write(), 250)) << scene.error;
  const TComSlice& decoded = *scene.decoded;
  // IDR: POC 0 and an empty set although the SPS holds sets; the writer sends no RPS.
  EXPECT_EQ(decoded.getPOC(), 0);
  EXPECT_EQ(decoded.getRPS()->getNumberOfPictures(), 0);
  // The parser must point the slice at its own local set here, not at a set of the SPS list.
  EXPECT_EQ(decoded.getRPS(), &scene.decoded->getLocalRPS()[0]);
  EXPECT_TRUE(decoded.getNoOutputPriorPicsFlag());
  EXPECT_FALSE(decoded.getPicOutputFlag());
  EXPECT_EQ(decoded.getSliceQp(), -12);
  EXPECT_EQ(decoded.getMaxBTSize(), 32u);
  EXPECT_TRUE(decoded.getSaoEnabledFlag(CHANNEL_TYPE_CHROMA));
  EXPECT_FALSE(decoded.getSaoEnabledFlag(CHANNEL_TYPE_LUMA));
  EXPECT_EQ(decoded.getSliceChromaQpDelta(COMPONENT_Cb), 2);
  EXPECT_EQ(decoded.getDeblockingFilterBetaOffsetDiv2(), -6);
  EXPECT_EQ(decoded.getDeblockingFilterTcOffsetDiv2(), 6);
  EXPECT_TRUE(decoded.getLFCrossSliceBoundaryFlag());
  EXPECT_TRUE(decoded.getClipParam() == clip);
  // Without slice-level offsets the PPS deblocking values apply.
  slice->setDeblockingFilterOverrideFlag(false);
  // The slice still holds -6 and 6, but without the override they are not written. The parser has
  // to take -2 and 3 from the stored PPS.
  ASSERT_TRUE(scene.parse(scene.write(), 0));
  EXPECT_EQ(scene.decoded->getDeblockingFilterBetaOffsetDiv2(), -2);
  EXPECT_EQ(scene.decoded->getDeblockingFilterTcOffsetDiv2(), 3);
}

TEST(SliceHeaderRoundTrip, ClippingBoundsAreReadInTheirQuantisedWidth)
{
  // 10 bits with cquantiz 2: each bound takes 8 bits, codes 1 and 255 give 4 and 1020.
  ClipGlobalsScope clipScope;
  SliceScene scene([](TComSPS&, TComPPS& p) { p.setUseClipQuant(true); });
  ClipParam::cquantiz = 2;
  scene.slice->setNalUnitType(NAL_UNIT_CODED_SLICE_IDR_N_LP);
  scene.slice->setSliceType(I_SLICE);
  ClipParam& clip = scene.pic.getClipParam();
  // Only the luma range is activated, so the chroma bounds have to come from the bit depth: (1 <<
  // 10) - 1 = 1023.
  clip.isActive = true;
  clip.setRange(COMPONENT_Y, 4, 1020);
  ASSERT_TRUE(scene.parse(scene.write(), 0));
  EXPECT_EQ(scene.decoded->getClipParam().Y[0], 4);
  EXPECT_EQ(scene.decoded->getClipParam().Y[1], 1020);
  // Chroma keeps the full range of its bit depth.
  EXPECT_EQ(scene.decoded->getClipParam().U[1], 1023);
}

TEST(SliceHeaderRoundTrip, PSliceWithSpsSetWeightsAndTools)
{
  SliceScene scene([](TComSPS& s, TComPPS&) {
    s.setIlluCompEnable(true);
    s.setUseBBR(true);
    s.setUseSAO(true);
  });
  TComSlice* slice = scene.slice;
  slice->setSliceType(P_SLICE);
  slice->setPOC(9);
  slice->setRPS(scene.sps.getRPSList()->getReferencePictureSet(1));
  // A non-negative index makes the header name set 1 of the SPS instead of spelling out its
  // pictures. The RPS pointer set above has to refer to that same set.
  slice->setRPSidx(1);
  slice->setEnableTMVPFlag(true);
  slice->setColRefIdx(1);
  slice->setColFromL0Flag(true);
  // Two references differ from the PPS default of 3, so the reference count override is coded. The
  // collocated index 1 is the last valid one for a list of two.
  slice->setNumRefIdx(REF_PIC_LIST_0, 2);
  slice->setApplyIC(true);
  slice->setMaxBTSize(32);
  slice->setMaxNumMergeCand(3);
  slice->setSliceBgQp(24);
  // A P slice that starts from the B table is signalled by the CABAC initialisation flag, which
  // the decoded slice is checked for below.
  slice->setEncCABACTableIdx(B_SLICE);
  slice->setSaoEnabledFlag(CHANNEL_TYPE_LUMA, true);
  // Not coded: the SAO flag makes the cross-slice flag coded even with deblocking off.
  slice->setDeblockingFilterOverrideFlag(true);
  slice->setDeblockingFilterDisable(true);
  slice->setLFCrossSliceBoundaryFlag(false);
  setWeights(slice, REF_PIC_LIST_0, 0, true, true, 3);
  // Here luma is absent and chroma present: Cb gets weight 8 - 5 - 1 = 2 and offset -22, Cr gets 1
  // and -29. Together with reference 0 this covers negative offsets and an inferred luma weight of
  // 32.
  setWeights(slice, REF_PIC_LIST_0, 1, false, true, -5);
  scene.expectRoundTrip(8);
  const TComSlice& decoded = *scene.decoded;
  EXPECT_EQ(decoded.getPOC(), 9);
  EXPECT_EQ(decoded.getRPSidx(), 1);
  EXPECT_EQ(decoded.getNumRefIdx(REF_PIC_LIST_1), 0);
  EXPECT_TRUE(decoded.getCabacInitFlag());
  EXPECT_EQ(decoded.getSliceBgQp(), 24);
  EXPECT_EQ(decoded.getMaxBTSize(), 32u);
  // The derived weights are ready for prediction.
  EXPECT_EQ(decoded.getWeightParams(REF_PIC_LIST_0, 0)[COMPONENT_Y].w, (1 << 5) + 3);

  // With the PPS defaults no override is coded and list 1 stays empty.
  slice->setNumRefIdx(REF_PIC_LIST_0, 3);
  // The list now has three entries, so index 2 becomes valid for the collocated picture.
  slice->setColRefIdx(2);
  // Reference 2 is new to the slice and needs its own record with the shared denominators 5 and 3,
  // since the parser gives those to every reference of the list.
  setWeights(slice, REF_PIC_LIST_0, 2, true, false, 1);
  scene.expectRoundTrip(8);
}

TEST(SliceHeaderRoundTrip, MonochromeSliceCodesNoChromaElements)
{
  SliceScene scene([](TComSPS& s, TComPPS&) {
    s.setChromaFormatIdc(CHROMA_400);
    s.setBitDepth(CHANNEL_TYPE_CHROMA, 8);
    s.setQpBDOffset(CHANNEL_TYPE_CHROMA, 0);
    s.setUseSAO(true);
  });
  TComSlice* slice = scene.interSlice(P_SLICE, 3, makeRPS({ -1, -2 }, { true, true }), 2);
  slice->setSaoEnabledFlag(CHANNEL_TYPE_LUMA, true);
  setWeights(slice, REF_PIC_LIST_0, 0, true, false, 6);
  setWeights(slice, REF_PIC_LIST_0, 1, false, false, 0);
  // Chroma weights and denominators are not coded: the parser's chroma records are
  // at denominator 0.
  for (int r = 0; r < 2; r++)
  {
    for (int c = COMPONENT_Cb; c <= COMPONENT_Cr; c++)
    {
      // setWeights stored 3 here, a value a monochrome header cannot carry.
      slice->getWeightParams(REF_PIC_LIST_0, r)[c].uiLog2WeightDenom = 0;
    }
  }
  // With the SAO chroma flag and the slice chroma offsets absent, only luma SAO counts.
  const std::vector<uint8_t> bytes = scene.write();
  slice->setSaoEnabledFlag(CHANNEL_TYPE_CHROMA, true);
  slice->setSliceChromaQpDelta(COMPONENT_Cb, 4);
  // Equal bytes with the chroma values set prove that the writer leaves them out altogether,
  // instead of coding them as zero.
  EXPECT_EQ(scene.write(), bytes);
  // Both values go back to what the parser infers; otherwise the comparison that follows would see
  // fields that were not transmitted.
  slice->setSaoEnabledFlag(CHANNEL_TYPE_CHROMA, false);
  slice->setSliceChromaQpDelta(COMPONENT_Cb, 0);
  scene.expectRoundTrip(2);
}

TEST(SliceHeaderRoundTrip, BSliceWithOwnSetLongTermPicturesListModificationAndEntryPoints)
{
  // ATMVP raises the limit of merge candidates from 5 to 7, and two tile columns make the header
  // carry entry points.
  SliceScene scene([](TComSPS& s, TComPPS& p) {
    s.setUseATMVP(true);
    p.setTilesEnabledFlag(true);
    p.setNumTileColumnsMinus1(1);
    p.setTileUniformSpacingFlag(true);
  });
  // Four of the five pictures are used by the current one (-2, +4, POC 20 and POC 290), so list
  // entries may range from 0 to 3 and take 2 bits each.
  TComSlice* slice = scene.interSlice(B_SLICE, 300, makeRpsForLongTerm(), 3, 2);
  TComRefPicListModification* mod = slice->getRefPicListModification();
  mod->setRefPicListModificationFlagL0(true);
  mod->setRefPicSetIdxL0(0, 2);
  mod->setRefPicSetIdxL0(1, 0);
  mod->setRefPicSetIdxL0(2, 1);
  mod->setRefPicListModificationFlagL1(true);
  // Only entry 1 is set; entry 0 of list 1 goes out with its initial value.
  mod->setRefPicSetIdxL1(1, 2);
  slice->setMvdL1ZeroFlag(true);
  slice->setEncCABACTableIdx(P_SLICE);
  slice->setEnableTMVPFlag(true);
  // The collocated picture comes from list 1, so the index 1 below is bounded by that list's two
  // entries and not by the three of list 0.
  slice->setColFromL0Flag(false);
  slice->setColRefIdx(1);
  slice->setMaxNumMergeCand(7);
  // One pair of denominators serves every reference.
  for (int l = 0; l < 2; l++)
  {
    for (int r = 0; r < slice->getNumRefIdx(RefPicList(l)); r++)
    {
      // Every reference first gets absent weights with the common denominators. The two calls
      // after the loop then replace single records.
      setWeights(slice, RefPicList(l), r, false, false, 0);
    }
  }
  setWeights(slice, REF_PIC_LIST_0, 2, true, false, 2);
  setWeights(slice, REF_PIC_LIST_1, 0, false, true, 4);
  slice->addSubstreamSize(40);
  slice->addSubstreamSize(3);
  slice->addSubstreamSize(300);
  // The payload is the sum of the substreams, 40 + 3 + 300 = 343, so the last entry point ends
  // exactly at the end of the unit. The previous POC 299 shares its MSB part of 256 with POC 300,
  // whose LSB is 44.
  scene.expectRoundTrip(299, 343);
  EXPECT_EQ(scene.decoded->getMaxNumMergeCand(), 7u);
  // The writer sends the long-term pictures from the last index down. The parser must store them
  // back at their original indices, 290 at 4 and 20 at 2.
  EXPECT_EQ(scene.decoded->getRPS()->getPOC(4), 290);
  EXPECT_EQ(scene.decoded->getRPS()->getPOC(2), 20);
}

TEST(SliceHeaderRoundTrip, OwnSetPredictedFromAnEarlierSpsSet)
{
  // Predicted from set 0 (-1, -3, +2) over two sets (delta_idx_minus1 = 1) with delta
  // -1 and the indicators 1, 0, 2, 1: -2 used, +1 unused, -1 used.
  SliceScene scene;
  // Each picture of set 0 moves by -1, and the last indicator belongs to the reference set's own
  // picture at 0. So -1 becomes -2 (used), -3 becomes -4 and is dropped by indicator 0, +2 becomes
  // +1 (unused), and 0 becomes -1 (used). Sorted by distance this is -1, -2, +1, the expected
  // list.
  scene.interSlice(P_SLICE, 40, makePredictedRps(1, -1, { 1, 0, 2, 1 }, { -1, -2, 1 }, { true, true, false }), 3);
  scene.expectRoundTrip(39);
}

TEST(SliceHeaderRoundTrip, LongTermPicturesFromTheSpsList)
{
  SliceScene scene;
  TComSlice* slice = scene.slice;
  slice->setSliceType(P_SLICE);
  slice->setPOC(21);
  // SPS entries: LSB 5 used, LSB 9 unused. One entry of each, the first with an MSB.
  TComReferencePictureSet* rps = slice->getLocalRPS();
  rps->setDeltaPOC(0, -1);
  rps->setUsed(0, true);
  rps->setNumberOfNegativePictures(1);
  // Both POCs are below 256, so POC and LSB are the same number and select the SPS candidates
  // directly. The used flags must match the SPS entries, because the header sends an index in
  // place of LSB and flag.
  const int pocs[] = { 9, 5 };  // coded from the last index: 5 first, then 9
  const bool used[] = { false, true };
  for (int k = 0; k < 2; k++)
  {
    const int j = 1 + k;
    rps->setPOC(j, pocs[k]);
    rps->setDeltaPOC(j, pocs[k] - 21);
    rps->setUsed(j, used[k]);
    rps->setPocLSBLT(j, pocs[k]);
    // Only index 2 (POC 5) carries an MSB. Its cycle keeps the initial value: POC 5 and POC 21 lie
    // in the same LSB period.
    rps->setDeltaPocMSBPresentFlag(j, k == 1);
    rps->setCheckLTMSBPresent(j, k == 1);
  }
  rps->setNumberOfLongtermPictures(2);
  rps->setNumberOfPictures(3);
  slice->setRPS(rps);
  slice->setNumRefIdx(REF_PIC_LIST_0, 3);
  scene.expectRoundTrip(20);
}

// A dependent segment takes the rest of its header from the segment before it. None exists here,
// so only the transmitted fields are checked and not the whole slice.
TEST(SliceHeaderRoundTrip, DependentSegmentCarriesOnlyItsAddressAndEntryPoints)
{
  SliceScene scene([](TComSPS&, TComPPS& p) {
    p.setDependentSliceSegmentsEnabledFlag(true);
    p.setEntropyCodingSyncEnabledFlag(true);
  });
  TComSlice* slice = scene.slice;
  slice->setDependentSliceSegmentFlag(true);
  // Addresses of a picture with 8 CTUs take 3 bits, which is where the u(3) in the count below
  // comes from.
  slice->setSliceSegmentCurStartCtuTsAddr(5);
  slice->addSubstreamSize(12);
  ASSERT_TRUE(scene.parse(scene.write(12), 0)) << scene.error;
  EXPECT_TRUE(scene.decoded->getDependentSliceSegmentFlag());
  EXPECT_EQ(scene.decoded->getSliceSegmentCurStartCtuTsAddr(), 5u);
  // The end address is not transmitted; the parser sets it to the CTU count of the picture.
  EXPECT_EQ(scene.decoded->getSliceSegmentCurEndCtuTsAddr(), 8u);
  ASSERT_EQ(scene.decoded->getNumberOfSubstreamSizes(), 1u);
  EXPECT_EQ(scene.decoded->getSubstreamSize(0), 12u);
  // first flag, PPS id ue(7), dependent flag, address u(3) (12 bits); entry points ue(1),
  // ue(3), a 4-bit offset (12 bits); extension length ue(0); the empty table; the stop
  // bit: 27 bits, 4 bytes.
  EXPECT_EQ(scene.headerBytes, 4u);
}

TEST(SliceHeaderPoc, LsbWrapAndRandomAccessPictures)
{
  // The MSB part is chosen so that the POC lies closest to the previous one. With previous POC 250
  // and LSB 4 the LSB fell by 246, at least half of 256, so one period is added: 256 + 4 = 260.
  // From 260 (LSB 4) to LSB 250 it rose by 246, so one period is taken off: 0 + 250. From 4 to 10
  // nothing changes: 256 + 10 = 266.
  const struct
  {
    const char* what;
    NalUnitType type;
    int prevTid0POC;
    int lsb;
    int poc;
    // A CRA keeps its coded set although it may not use it, a BLA has its coded set dropped, and
    // an IDR codes none.
    bool keepsRps;
  } cases[] = {
    { "forward over the wrap", NAL_UNIT_CODED_SLICE_TRAIL_R, 250, 4, 260, true },
    { "backward over the wrap", NAL_UNIT_CODED_SLICE_TRAIL_R, 260, 250, 250, true },
    { "no wrap", NAL_UNIT_CODED_SLICE_TRAIL_R, 260, 10, 266, true },
    { "CRA", NAL_UNIT_CODED_SLICE_CRA, 250, 4, 260, true },
    { "BLA: MSB 0, no references", NAL_UNIT_CODED_SLICE_BLA_W_LP, 250, 4, 4, false },
    { "IDR", NAL_UNIT_CODED_SLICE_IDR_W_RADL, 250, 4, 0, false },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    SliceScene scene;
    TComSlice* slice = scene.slice;
    slice->setNalUnitType(c.type);
    slice->setSliceType(TComSlice::isIRAP(c.type) ? I_SLICE : P_SLICE);
    // The header holds the low 8 bits of the POC, so giving the slice the bare LSB is enough. The
    // full POC has to come out of the parser's derivation.
    slice->setPOC(c.lsb);
    // Random-access pictures may not use their references.
    *slice->getLocalRPS() = makeRPS({ -3 }, { !TComSlice::isIRAP(c.type) });
    slice->setRPS(slice->getLocalRPS());
    slice->setNumRefIdx(REF_PIC_LIST_0, 1);
    ASSERT_TRUE(scene.parse(scene.write(), c.prevTid0POC)) << scene.error;
    EXPECT_EQ(scene.decoded->getPOC(), c.poc);
    EXPECT_EQ(scene.decoded->getRPS()->getNumberOfPictures(), c.keepsRps ? 1 : 0);
  }
}

TEST(SliceHeaderBits, StoredContextTableRunsAndWindows)
{
  SliceScene scene;
  TComSlice* slice = scene.slice;
  slice->setSliceType(I_SLICE);
  slice->setNalUnitType(NAL_UNIT_CODED_SLICE_IDR_W_RADL);
  const int type = I_SLICE;
  const int entry = 4;
  TComStatsSlot& slot = scene.encStats.getSlot(type, entry);
  // An entry marked new is written out with its windows; an entry in use but not new is signalled
  // by the keep flag alone.
  slot.inUse = 1;
  slot.isNew = 1;
  slot.qp = slice->getSliceQp();
  scene.encStats.setNumSignalledContexts(type, entry, MAX_NUM_CTX_MOD);
  slice->setStatsEntryIdx(entry);
  // Both pointers lead into the table of encStats, so the assignments further down change what the
  // next tableBits call writes.
  uint8_t* flags = scene.encStats.getWindowSignalFlags(type, entry);
  uint8_t* windows = scene.encStats.getWindowSizes(type, entry);

  // Each call uses a new bitstream and writer, so every string starts at bit 0. The table writer
  // appends the stop bit and the zeros to the byte boundary itself, which is why they appear in
  // the expected strings.
  auto tableBits = [&]() {
    TComOutputBitstream bs;
    TEncCavlc w;
    w.setOutputBitstream(&bs);
    w.codeStoredContextTable(slice, &scene.encStats);
    return bitString(bs);
  };
  // Flags at 0 and 383: runs ue(0), ue(382); windows 5 and 7: ue(0), ue(2).
  flags[0] = flags[383] = 1;
  // A run counts the unflagged contexts before the next flagged one: 0 before context 0, then 383
  // - 0 - 1 = 382. The flag at 383 ends the table, so no closing run follows. The windows come
  // after all runs, coded minus 5.
  windows[0] = 5;
  windows[383] = 7;
  EXPECT_EQ(tableBits(), "10" "1" "00000000101111111" "1" "011" "1" "0000000");
  // No flag: the single run ue(384); an entry the decoder keeps: presence and keep flag.
  flags[0] = flags[383] = 0;
  // The first two bits are presence 1 and keep 0. The run 384 equals the table size and so means
  // that no flagged context follows. The window sizes 5 and 7 are still stored but are not sent
  // without their flags.
  EXPECT_EQ(tableBits(), "10" "00000000110000001" "1" "0000");
  slot.isNew = 0;
  EXPECT_EQ(tableBits(), "11" "1" "00000");
  slice->setStatsEntryIdx(-1);
  EXPECT_EQ(tableBits(), "0" "1" "000000");
}

TEST(SliceHeaderStoredContexts, ParsedIntoTheEntryOfTheSliceTypeAndQp)
{
  SliceScene scene;
  TComSlice* slice = scene.slice;
  slice->setSliceType(I_SLICE);
  slice->setNalUnitType(NAL_UNIT_CODED_SLICE_IDR_W_RADL);
  TComStatsSlot& encSlot = scene.encStats.getSlot(I_SLICE, 0);
  encSlot.inUse = 1;
  encSlot.isNew = 1;
  // This count is not transmitted: the decoder's entry is checked below for the full table size.
  scene.encStats.setNumSignalledContexts(I_SLICE, 0, 1);
  slice->setStatsEntryIdx(0);
  const int used[] = { 3, 4, 200 };
  const uint8_t codes[] = { 7, 5, 6 };
  for (int k = 0; k < 3; k++)
  {
    scene.encStats.getWindowSignalFlags(I_SLICE, 0)[used[k]] = 1;
    scene.encStats.getWindowSizes(I_SLICE, 0)[used[k]] = codes[k];
  }
  // Written now and parsed later, since encSlot is changed further down.
  const std::vector<uint8_t> newTable = scene.write();

  // The decoder's entry for this type and QP is the second slot in use.
  TComStatsSlot& other = scene.decStats.getSlot(I_SLICE, 0);
  // The first slot is in use for the right slice type but has a QP one higher, so a parser that
  // took the first used slot would return 0 instead of 1.
  other.inUse = 1;
  other.qp = slice->getSliceQp() + 1;
  TComStatsSlot& match = scene.decStats.getSlot(I_SLICE, 1);
  match.inUse = 1;
  match.qp = slice->getSliceQp();
  ASSERT_TRUE(scene.parse(newTable, 0)) << scene.error;
  EXPECT_EQ(scene.decoded->getStatsEntryIdx(), 1);
  EXPECT_EQ(scene.decStats.getNumSignalledContexts(I_SLICE, 1), MAX_NUM_CTX_MOD);
  const uint8_t* flags = scene.decStats.getWindowSignalFlags(I_SLICE, 1);
  const uint8_t* windows = scene.decStats.getWindowSizes(I_SLICE, 1);
  for (int i = 0; i < MAX_NUM_CTX_MOD; i++)
  {
    // Gives the position of context i in used, or 3 when it is not listed. Unlisted contexts must
    // have flag 0 and the default window, so the whole entry is checked and not just the three
    // signalled places.
    const int k = int(std::find(used, used + 3, i) - used);
    EXPECT_EQ(flags[i], k < 3 ? 1 : 0) << i;
    EXPECT_EQ(windows[i], k < 3 ? codes[k] : TComStats::DEFAULT_WINDOW_SIZE) << i;
  }

  // A kept entry stays as it was.
  encSlot.isNew = 0;
  // Context 3 was parsed as 7 and the encoder still holds 7. The value 6 therefore survives only
  // if the keep flag really leaves the decoder's entry alone.
  scene.decStats.getWindowSizes(I_SLICE, 1)[3] = 6;
  ASSERT_TRUE(scene.parse(scene.write(), 0));
  EXPECT_EQ(scene.decStats.getWindowSizes(I_SLICE, 1)[3], 6);

  // No entry of this QP: the table is read past (into scratch space) and the index is -1.
  match.qp = 0;
  encSlot.isNew = 1;
  const std::vector<uint8_t> withPayload = scene.write(5);
  // The slice QP stays 30, so neither slot matches any more. The table bits must still be
  // consumed, which the remaining 5 bytes, or 40 bits, confirm.
  ASSERT_TRUE(scene.parse(withPayload, 0));
  EXPECT_EQ(scene.decoded->getStatsEntryIdx(), -1);
  EXPECT_EQ(scene.bitsLeftAfterHeader, 40u);

  // Presence 0: index -1.
  slice->setStatsEntryIdx(-1);
  // The matching entry is restored first, so that an index of -1 can only come from the presence
  // bit.
  match.qp = slice->getSliceQp();
  ASSERT_TRUE(scene.parse(scene.write(), 0));
  EXPECT_EQ(scene.decoded->getStatsEntryIdx(), -1);
}

TEST(SliceHeaderBits, EntryPointOffsetLength)
{
  SliceScene scene([](TComSPS&, TComPPS& p) { p.setEntropyCodingSyncEnabledFlag(true); });
  scene.slice->addSubstreamSize(255);
  scene.slice->addSubstreamSize(256);
  TComOutputBitstream bs;
  TEncCavlc w;
  w.setOutputBitstream(&bs);
  w.codeEntryPointOffsets(scene.slice);
  // ue(2), offset_len_minus1 ue(8), then 254 and 255 in 9 bits each.
  EXPECT_EQ(bitString(bs), "011" "0001001" "011111110" "011111111");
}

TEST(SliceHeaderEntryPoints, EmulationPreventionBytesAreTakenOutOfTheSubstreams)
{
  SliceScene scene([](TComSPS&, TComPPS& p) { p.setEntropyCodingSyncEnabledFlag(true); });
  scene.slice->setSliceType(I_SLICE);
  scene.slice->setNalUnitType(NAL_UNIT_CODED_SLICE_IDR_W_RADL);
  scene.slice->addSubstreamSize(100);
  scene.slice->addSubstreamSize(80);
  // The escaped substreams hold one emulation-prevention byte each, at L + 10 and
  // L + 150 (L: the first slice-data byte); the unescaped payload is 178 bytes.
  std::vector<uint8_t> bytes = scene.write(178);
  const uint32_t start = uint32_t(scene.headerBytes);
  // Entry point sizes count escaped bytes, 100 + 80 = 180, while the parser works on the unescaped
  // data. Position 10 falls into the first substream (0..99) and 150 into the second (100..179),
  // so each loses one byte: 99 + 79 = 178, the payload written.
  ASSERT_TRUE(scene.parse(bytes, 0, { start + 10, start + 150 })) << scene.error;
  ASSERT_EQ(scene.decoded->getNumberOfSubstreamSizes(), 2u);
  EXPECT_EQ(scene.decoded->getSubstreamSize(0), 99u);
  EXPECT_EQ(scene.decoded->getSubstreamSize(1), 79u);

  // An escape inside the header moves the start of the slice data by one byte.
  ASSERT_TRUE(scene.parse(bytes, 0, { 1, start + 11, start + 151 })) << scene.error;
  EXPECT_EQ(scene.decoded->getSubstreamSize(0), 99u);
  EXPECT_EQ(scene.decoded->getSubstreamSize(1), 79u);
}

TEST(SliceHeaderRefusal, OutOfRangeValuesAreRefusedWithTheirElement)
{
  // The messages carry the coded value next to the derived one. The QP cases follow from the PPS
  // base of 22: 22 + 30 = 52 and 22 - 35 = -13, just outside the 10-bit range of -12 to 51.
  const struct
  {
    const char* what;
    // Runs after the common slice setup of the loop and may alter the slice, the sets, or what the
    // manager holds.
    std::function<void(SliceScene&)> change;
    const char* message;
  } cases[] = {
    { "slice QP 52", [](SliceScene& s) { s.slice->setSliceQp(52); },
      "slice_qp_delta = 30 gives slice QP 52 out of range (-12..51)" },
    { "slice QP -13", [](SliceScene& s) { s.slice->setSliceQp(-13); },
      "slice_qp_delta = -35 gives slice QP -13 out of range (-12..51)" },
    { "no merge candidate", [](SliceScene& s) { s.slice->setMaxNumMergeCand(0); },
      "five_minus_max_num_merge_cand = 5 is out of range (0..4)" },
    { "unknown PPS", [](SliceScene& s) { s.slice->setPPSId(12); }, "slice_pic_parameter_set_id = 12 names no received PPS" },
    { "SPS not received", [](SliceScene& s) { TComPPS* p = new TComPPS(s.pps); p->setSPSId(3); s.manager.storePPS(p, {}); },
      "PPS 7 names SPS 3, which was not received" },
    { "entry point past the unit", [](SliceScene& s) { s.pps.setEntropyCodingSyncEnabledFlag(true), s.manager.storePPS(new TComPPS(s.pps), {}), s.slice->addSubstreamSize(9); },
      "entry point 0 (offset 9 bytes) reaches past the end of the NAL unit" },
    // Eight entry points for the eight CTUs of the picture: one more than substreams can start.
    { "more entry points than CTUs", [](SliceScene& s) { s.pps.setEntropyCodingSyncEnabledFlag(true), s.manager.storePPS(new TComPPS(s.pps), {}); for (int i = 0; i < 8; i++) s.slice->addSubstreamSize(1); },
      "num_entry_point_offsets = 8 is out of range (0..7)" },
    { "tiles wider than the picture", [](SliceScene& s) { s.pps.setTilesEnabledFlag(true), s.pps.setTileUniformSpacingFlag(true), s.pps.setNumTileColumnsMinus1(4), s.manager.storePPS(new TComPPS(s.pps), {}); },
      "the tile grid of PPS 7 (5 x 1 tiles) does not fit a picture of 4 x 2 CTUs" },
    // Three pictures used by the current one: entries take 2 bits, 3 names none of them.
    { "list entry at NumPicTotalCurr", [](SliceScene& s) {
        s.interSlice(P_SLICE, 40, makeRPS({ -1, -2, -3 }, { true, true, true }), 3);
        // The loop has already selected SPS set 0, which would hide the set given here; -1 makes
        // the header carry it.
        s.slice->setRPSidx(-1);
        s.slice->getRefPicListModification()->setRefPicListModificationFlagL0(true);
        s.slice->getRefPicListModification()->setRefPicSetIdxL0(1, 3); },
      "list_entry_l0 = 3 is out of range (0..2)" },
    // Written against the two long-term candidates of the SPS, read with an SPS of one.
    { "more long-term pictures from the SPS than it lists", [](SliceScene& s) {
        s.interSlice(P_SLICE, 21, makeRPS({ -1 }, { true }, { 9, 5 }, false, 21), 2);
        s.slice->setRPSidx(-1);
        // Index 1 is the long-term picture at POC 9, and the SPS lists LSB 9 as unused. The flag
        // has to agree for the writer to find the picture in the SPS list.
        s.slice->getLocalRPS()->setUsed(1, false);
        // The copy keeps the SPS id and takes the place of the stored set. The slice still points
        // at scene.sps with two candidates, so the writer sends 2 where the parser allows 1.
        TComSPS* fewer = new TComSPS(s.sps);
        fewer->setNumLongTermRefPicSPS(1);
        s.manager.storeSPS(fewer, {}); },
      "num_long_term_sps = 2 is out of range (0..1)" },
    // Candidate 3 of four written; the SPS read lists three (the index keeps 2 bits).
    { "long-term index past the SPS list", [](SliceScene& s) {
        // The writer's SPS is extended in place to four candidates, which puts POC 17 at index 3.
        // The copy stored for the parser is then cut to three, leaving 0 to 2 as valid indices.
        s.sps.setNumLongTermRefPicSPS(4);
        s.sps.setLtRefPicPocLsbSps(2, 13);
        s.sps.setLtRefPicPocLsbSps(3, 17);
        s.sps.setUsedByCurrPicLtSPSFlag(3, true);
        s.interSlice(P_SLICE, 21, makeRPS({ -1 }, { true }, { 17 }, false, 21), 2);
        s.slice->setRPSidx(-1);
        TComSPS* fewer = new TComSPS(s.sps);
        fewer->setNumLongTermRefPicSPS(3);
        s.manager.storeSPS(fewer, {}); },
      "lt_idx_sps = 3 is out of range (0..2)" },
    // SPS set 0 (3 pictures) and 13 long-term pictures fill the 16 entries; read with a
    // set 0 of 4 pictures there is room for 12.
    { "more long-term pictures than the RPS holds", [](SliceScene& s) {
        std::vector<int> longTerm;
        // POCs 100 to 112 give 13 pictures. Their LSBs are not among the SPS candidates, so they
        // are coded in the slice and counted by num_long_term_pics.
        for (int poc = 100; poc < 113; poc++)
        {
          longTerm.push_back(poc);
        }
        s.interSlice(P_SLICE, 300, makeRPS({ -1, -3, 2 }, { true, false, true }, longTerm, false, 300), 2);
        // Naming set 0 by index is what lets the two sides differ: the header holds no pictures of
        // the set, so the parser takes the four of the stored SPS and has 16 - 4 = 12 entries
        // left.
        s.slice->setRPSidx(0);
        TComSPS* longerSet = new TComSPS(s.sps);
        *longerSet->getRPSList()->getReferencePictureSet(0) = makeRPS({ -1, -2, -3, 2 }, { true, true, false, true });
        s.manager.storeSPS(longerSet, {}); },
      "num_long_term_pics = 13 is out of range (0..12)" },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    // A new scene per case, since the changes reach into the parameter sets and the manager.
    SliceScene scene;
    scene.slice->setSliceType(P_SLICE);
    scene.slice->setRPS(scene.sps.getRPSList()->getReferencePictureSet(0));
    scene.slice->setRPSidx(0);
    scene.slice->setNumRefIdx(REF_PIC_LIST_0, 3);
    // Must follow the defaults above, because interSlice and the single setters in the cases
    // replace them.
    c.change(scene);
    EXPECT_FALSE(scene.parse(scene.write(), 0));
    EXPECT_EQ(scene.error, std::string("Bitstream error: ") + c.message);
  }
}

TEST(SliceHeaderRefusal, StoredContextCodesOutOfRange)
{
  const struct
  {
    const char* what;
    // A run may be as large as the number of contexts left. After a run of 10 the flag sits at 10
    // and 383 - 10 = 373 remain, so 374 is refused. In the first case the runs 0 and 383 flag
    // context 0 and close the table, so the 3 is read as a window code.
    std::vector<uint32_t> codes;  // ue codes after presence 1 and keep 0
    const char* message;
  } cases[] = {
    { "window code 3", { 0, 383, 3 }, "stored_context_window_minus5 = 3 is out of range (0..2)" },
    { "run past the table", { 385 }, "stored_context_run = 385 is out of range (0..384)" },
    { "second run past the table", { 10, 374 }, "stored_context_run = 374 is out of range (0..373)" },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    SliceScene scene;
    scene.slice->setSliceType(I_SLICE);
    scene.slice->setNalUnitType(NAL_UNIT_CODED_SLICE_IDR_W_RADL);
    // The table is composed bit by bit behind a regular header, which allows codes that do not
    // come from an encoder entry.
    const std::vector<uint8_t> bytes = writeRbsp([&](TEncCavlc& w) {
      w.codeSliceHeaderSyntax(scene.slice);
      w.writeOneBit(1);
      w.writeOneBit(0);
      for (uint32_t code : c.codes)
      {
        w.writeUnsignedExpGolomb(code);
      }
      w.writeStopBitAndAlign();
    });
    // The decoder's entry of this type and QP is left as it was.
    TComStatsSlot& slot = scene.decStats.getSlot(I_SLICE, 2);
    slot.inUse = 1;
    slot.qp = scene.slice->getSliceQp();
    scene.decStats.getWindowSizes(I_SLICE, 2)[0] = 6;
    EXPECT_FALSE(scene.parse(bytes, 0));
    EXPECT_EQ(scene.error, std::string("Bitstream error: ") + c.message);
    EXPECT_EQ(scene.decStats.getWindowSizes(I_SLICE, 2)[0], 6);
    // In the first case the run had already signalled context 0 when the window code was refused.
    // A flag of 0 here shows that nothing reaches the entry before the whole table has been
    // accepted.
    EXPECT_EQ(scene.decStats.getWindowSignalFlags(I_SLICE, 2)[0], 0);
    EXPECT_EQ(scene.decStats.getNumSignalledContexts(I_SLICE, 2), 0);
  }
}

// A B slice with every optional part and a new stored-context entry, 1 byte of data.
std::vector<uint8_t> richBSlice(SliceScene& scene)
{
  // Expects a scene built with richBSliceScene: the entry point is coded only with wavefronts or
  // tiles. References without a setWeights call keep their initial records, which is enough here,
  // as the callers check whether the parse succeeds and not whether the slices are equal.
  TComSlice* slice = scene.interSlice(B_SLICE, 300, makeRpsForLongTerm(), 2, 2);
  slice->getRefPicListModification()->setRefPicListModificationFlagL1(true);
  setWeights(slice, REF_PIC_LIST_1, 1, true, true, 1);
  // The size equals the single payload byte that write adds, so the entry point just fits into the
  // unit.
  slice->addSubstreamSize(1);
  TComStatsSlot& slot = scene.encStats.getSlot(B_SLICE, 0);
  slot.inUse = 1;
  slot.isNew = 1;
  scene.encStats.setNumSignalledContexts(B_SLICE, 0, 1);
  scene.encStats.getWindowSignalFlags(B_SLICE, 0)[17] = 1;
  scene.encStats.getWindowSizes(B_SLICE, 0)[17] = 6;
  slice->setStatsEntryIdx(0);
  return scene.write(1);
}

void richBSliceScene(TComSPS& s, TComPPS& p)
{
  // Passed to the SliceScene constructor, so these tools are also in the copies the parser reads.
  s.setUseBBR(true);
  s.setIlluCompEnable(true);
  p.setEntropyCodingSyncEnabledFlag(true);
}

TEST(SliceHeaderRefusal, TruncatedAtEveryByte)
{
  SliceScene scene(richBSliceScene);
  const std::vector<uint8_t> bytes = richBSlice(scene);
  // The complete unit has to parse first; otherwise the refusals below could have a cause other
  // than the cut.
  ASSERT_TRUE(scene.parse(bytes, 299)) << scene.error;
  // The longest cut removes just the payload byte. Header and table are then complete, but the
  // entry point of 1 byte reaches past the end.
  for (size_t length = 0; length < bytes.size(); length++)
  {
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(length));
    EXPECT_FALSE(scene.parse(cut, 299)) << length;
    // A result of 0 from rfind with start position 0 means that the message begins with this
    // prefix.
    EXPECT_EQ(scene.error.rfind("Bitstream error: ", 0), 0u) << length;
  }
}

// Headers with random bits flipped: each is parsed or refused, never more.
TEST(SliceHeaderRefusal, CorruptedHeadersAreParsedOrRefused)
{
  const uint32_t seed = testSeed();
  // Adds the seed to every failure message, so that a failing run can be repeated.
  SCOPED_TRACE(seedTrace(seed));
  std::mt19937 rng(seed);
  SliceScene scene(richBSliceScene);
  const std::vector<uint8_t> bytes = richBSlice(scene);
  int refused = 0;
  for (int iter = 0; iter < 2000; iter++)
  {
    std::vector<uint8_t> corrupted = bytes;
    flipRandomBits(corrupted, rng);
    // The previous POC is drawn from -100 to 499, so the derivation also meets negative values.
    // The scene is reused, and decStats with it, across all iterations.
    if (!scene.parse(corrupted, int(rng() % 600) - 100))
    {
      refused++;
      ASSERT_EQ(scene.error.rfind("Bitstream error: ", 0), 0u) << scene.error;
    }
  }
  // A lower bound of 200 out of 2000 guards against flips that have no effect, with which the loop
  // would pass without testing a refusal.
  EXPECT_GT(refused, 200);
}

// Random combinations of the SPS, PPS and slice choices that steer the header syntax,
// each written and read back equal.
TEST(SliceHeaderRoundTrip, RandomCombinationsOfSetsAndSlices)
{
  ClipGlobalsScope clipScope;
  const uint32_t seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  std::mt19937 rng(seed);
  auto coin = [&rng]() { return (rng() & 1) != 0; };
  // Both ends are included: pick(0, 3) takes the remainder by 4 and gives 0 to 3. The later
  // choices depend on this, for example the last valid index of a list.
  auto pick = [&rng](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
  for (int iter = 0; iter < 300; iter++)
  {
    SCOPED_TRACE(iter);
    const ChromaFormat format = ChromaFormat(pick(0, 3));
    // Drawn outside the callback because the payload further down also depends on them.
    const bool tiles = coin();
    const bool wavefronts = coin();
    ClipParam::cquantiz = 2 * pick(0, 3);
    SliceScene scene([&](TComSPS& s, TComPPS& p) {
      s.setChromaFormatIdc(format);
      if (format == CHROMA_400)
      {
        s.setBitDepth(CHANNEL_TYPE_CHROMA, 8);
        s.setQpBDOffset(CHANNEL_TYPE_CHROMA, 0);
      }
      s.setUseSAO(coin());
      s.setIlluCompEnable(coin());
      s.setUseBBR(coin());
      s.setUseATMVP(coin());
      s.setTMVPFlagsPresent(coin());
      s.setLongTermRefsPresent(coin());
      p.setSliceChromaQpFlag(coin());
      p.setUseWP(coin());
      p.setWPBiPred(coin());
      p.setCabacInitPresentFlag(coin());
      p.setListsModificationPresentFlag(coin());
      p.setDeblockingFilterControlPresentFlag(coin());
      p.setDeblockingFilterOverrideEnabledFlag(coin());
      p.setPPSDeblockingFilterDisabledFlag(coin());
      p.setLoopFilterAcrossSlicesEnabledFlag(coin());
      p.setOutputFlagPresentFlag(coin());
      p.setNumExtraSliceHeaderBits(pick(0, 7));
      p.setSliceHeaderExtensionPresentFlag(coin());
      p.setUseClipQuant(coin());
      p.setTilesEnabledFlag(tiles);
      p.setTileUniformSpacingFlag(true);
      p.setNumTileColumnsMinus1(tiles ? pick(0, 1) : 0);  // tiles of at least 2 CTUs
      p.setEntropyCodingSyncEnabledFlag(wavefronts);
      if (coin())
      {
        p.setChromaQpOffsetListEntry(1, 2, -2);
      }
    });
    TComSlice* slice = scene.slice;
    const SliceType type = SliceType(pick(0, 2));
    slice->setSliceType(type);
    slice->setNalUnitType(type == I_SLICE && coin() ? NAL_UNIT_CODED_SLICE_IDR_W_RADL : NAL_UNIT_CODED_SLICE_TRAIL_R);
    const int poc = slice->getIdrPicFlag() ? 0 : pick(20, 1000);
    slice->setPOC(poc);
    // Elements that are not coded must hold the value the parser infers, or the comparison fails.
    // Here a PPS without the output flag implies true; the conditions on the setters below follow
    // the same rule.
    slice->setPicOutputFlag(!scene.pps.getOutputFlagPresentFlag() || coin());
    slice->setEnableTMVPFlag(!slice->getIdrPicFlag() && scene.sps.getTMVPFlagsPresent() && coin());
    const bool chroma = format != CHROMA_400;

    // References: one to four pictures before, up to two after, at least one used.
    std::vector<int> deltas;
    std::vector<bool> used;
    for (int i = pick(1, 4), d = 0; i > 0; i--)
    {
      // d accumulates, so the distances grow strictly, for instance -2, then -5, and no picture
      // appears twice. The size test is true for the first picture alone, which guarantees at
      // least one used reference.
      deltas.push_back(d -= pick(1, 3));
      used.push_back(coin() || deltas.size() == 1);
    }
    for (int i = pick(0, 2), d = 0; i > 0; i--)
    {
      deltas.push_back(d += pick(1, 3));
      used.push_back(coin());
    }
    *slice->getLocalRPS() = slice->getIdrPicFlag() ? TComReferencePictureSet() : makeRPS(deltas, used);
    slice->setRPS(slice->getLocalRPS());
    if (!slice->isIntra())
    {
      slice->setNumRefIdx(REF_PIC_LIST_0, pick(1, 4));
      slice->setNumRefIdx(REF_PIC_LIST_1, slice->isInterB() ? pick(1, 4) : 0);
      TComRefPicListModification* mod = slice->getRefPicListModification();
      const int numUsed = slice->countUsedByCurrRefs();
      // With a single used picture there is nothing to reorder, so the header has no modification
      // flags and both must stay false.
      const bool coded = scene.pps.getListsModificationPresentFlag() && numUsed > 1;
      mod->setRefPicListModificationFlagL0(coded && coin());
      mod->setRefPicListModificationFlagL1(coded && slice->isInterB() && coin());
      for (int i = 0; mod->getRefPicListModificationFlagL0() && i < slice->getNumRefIdx(REF_PIC_LIST_0); i++)
      {
        mod->setRefPicSetIdxL0(uint32_t(i), uint32_t(pick(0, numUsed - 1)));
      }
      for (int i = 0; mod->getRefPicListModificationFlagL1() && i < slice->getNumRefIdx(REF_PIC_LIST_1); i++)
      {
        mod->setRefPicSetIdxL1(uint32_t(i), uint32_t(pick(0, numUsed - 1)));
      }
      // Drawn once per slice and not per reference, as one pair is coded for all. Monochrome needs
      // 0, the value left in the parser's chroma records.
      const uint32_t lumaDenom = uint32_t(pick(0, 7));
      const uint32_t chromaDenom = chroma ? uint32_t(pick(0, 7)) : 0;
      for (int l = 0; l < 2; l++)
      {
        for (int r = 0; r < slice->getNumRefIdx(RefPicList(l)); r++)
        {
          WeightedPredictionParams* wp = slice->getWeightParams(RefPicList(l), r);
          const bool chromaPresent = chroma && coin();
          for (int c = 0; c < MAX_NUM_COMPONENT; c++)
          {
            wp[c].uiLog2WeightDenom = c == 0 ? lumaDenom : chromaDenom;
            wp[c].bPresentFlag = c == 0 ? coin() : chromaPresent;
            // Chroma weights of at most twice unity keep the coded offset in its range.
            const int unity = 1 << wp[c].uiLog2WeightDenom;
            // With denominator 3 unity is 8, so a present chroma weight lies between 0 and 15; a
            // luma weight lies between 8 - 128 and 8 + 127. An absent weight is exactly unity.
            wp[c].iWeight = unity + (!wp[c].bPresentFlag ? 0 : (c == 0 ? pick(-128, 127) : pick(-unity, unity - 1)));
            wp[c].iOffset = wp[c].bPresentFlag ? pick(-128, 127) : 0;
          }
        }
      }
      slice->setColFromL0Flag(slice->isInterP() || coin());
      const RefPicList colList = slice->getColFromL0Flag() ? REF_PIC_LIST_0 : REF_PIC_LIST_1;
      // The index is bounded by the list chosen above, whose length may differ from that of the
      // other list.
      slice->setColRefIdx(uint32_t(pick(0, slice->getNumRefIdx(colList) - 1)));
      slice->setMvdL1ZeroFlag(slice->isInterB() && coin());
      slice->setEncCABACTableIdx(SliceType(pick(0, 2)));
      slice->setApplyIC(scene.sps.getIlluCompEnable() && coin());
      slice->setMaxBTSize(128u >> pick(0, 5));
      slice->setMaxNumMergeCand(uint32_t(pick(1, scene.sps.getUseATMVP() ? 7 : 5)));
      slice->setSliceBgQp(pick(-12, 51));
    }
    else
    {
      slice->setMaxBTSize(32);
    }
    slice->setSliceQp(pick(-12, 51));
    slice->setSaoEnabledFlag(CHANNEL_TYPE_LUMA, scene.sps.getUseSAO() && coin());
    slice->setSaoEnabledFlag(CHANNEL_TYPE_CHROMA, scene.sps.getUseSAO() && chroma && coin());
    const bool chromaOffsets = scene.pps.getSliceChromaQpFlag() && chroma;
    // The sum of PPS and slice offset has to stay within -12 to 12 as well. For Cb, -3 plus -9 to
    // 12 gives -12 to 9; for Cr, 5 plus -12 to 7 gives -7 to 12.
    slice->setSliceChromaQpDelta(COMPONENT_Cb, chromaOffsets ? pick(-9, 12) : 0);  // PPS Cb offset -3
    slice->setSliceChromaQpDelta(COMPONENT_Cr, chromaOffsets ? pick(-12, 7) : 0);  // PPS Cr offset 5
    slice->setUseChromaQpAdj(scene.pps.getChromaQpOffsetListEnabledFlag() && coin());
    if (scene.pps.getDeblockingFilterControlPresentFlag() && scene.pps.getDeblockingFilterOverrideEnabledFlag() && coin())
    {
      slice->setDeblockingFilterOverrideFlag(true);
      slice->setDeblockingFilterDisable(coin());
      slice->setDeblockingFilterBetaOffsetDiv2(pick(-6, 6));
      slice->setDeblockingFilterTcOffsetDiv2(pick(-6, 6));
    }
    else if (!scene.pps.getDeblockingFilterControlPresentFlag())
    {
      // The constructor copied the PPS values into the slice, but a PPS without deblocking control
      // does not supply any, and the inferred state is enabled with zero offsets. With control
      // present and no override, the copies are right as they are.
      slice->setDeblockingFilterDisable(false);
      slice->setDeblockingFilterBetaOffsetDiv2(0);
      slice->setDeblockingFilterTcOffsetDiv2(0);
    }
    slice->setLFCrossSliceBoundaryFlag(coin());
    const bool saoUsed = slice->getSaoEnabledFlag(CHANNEL_TYPE_LUMA) || slice->getSaoEnabledFlag(CHANNEL_TYPE_CHROMA);
    if (!scene.pps.getLoopFilterAcrossSlicesEnabledFlag() || (!saoUsed && slice->getDeblockingFilterDisable()))
    {
      // The flag is coded only if the PPS allows filtering across slices and the slice uses SAO or
      // deblocking. Otherwise the parser takes over the PPS value, so the random choice is
      // replaced by it.
      slice->setLFCrossSliceBoundaryFlag(scene.pps.getLoopFilterAcrossSlicesEnabledFlag());
    }
    size_t payload = 0;
    if (tiles || wavefronts)
    {
      for (int i = pick(0, 4); i > 0; i--)
      {
        const uint32_t size = uint32_t(pick(1, 300));
        slice->addSubstreamSize(size);
        // The payload has to cover the sum of the sizes, or the parser refuses an entry point past
        // the end of the unit.
        payload += size;
      }
    }
    ClipParam& clip = scene.pic.getClipParam();
    const int maxY = (1 << ClipParam::nbBitsY) - 1;
    const int maxUV = (1 << ClipParam::nbBitsUV) - 1;
    const int q = ClipParam::cquantiz;
    // Starts from full ranges, which is what the decoded slice must report for each range that is
    // not coded.
    clip = ClipParam();
    clip.setRange(COMPONENT_Y, 0, maxY);
    clip.setRange(COMPONENT_Cb, 0, maxUV);
    clip.setRange(COMPONENT_Cr, 0, maxUV);
    if (scene.pps.getUseClipQuant() && coin())
    {
      clip.isActive = true;
      // Shifting down and up again clears the bits the quantised code cannot carry: with q = 4,
      // 1000 becomes 62 and then 992. The lower bound may come out above the upper one, as both
      // are drawn independently.
      clip.setRange(COMPONENT_Y, (pick(0, maxY) >> q) << q, (pick(0, maxY) >> q) << q);
      clip.isChromaActive = coin();
      if (clip.isChromaActive)
      {
        clip.setRange(COMPONENT_Cb, (pick(0, maxUV) >> q) << q, (pick(0, maxUV) >> q) << q);
        clip.setRange(COMPONENT_Cr, (pick(0, maxUV) >> q) << q, (pick(0, maxUV) >> q) << q);
      }
    }
    // The previous POC lies 1 to 100 behind, less than half of the 256 LSB values, so the
    // derivation has one answer. For an IDR picture it is negative and without effect.
    scene.expectRoundTrip(poc - pick(1, 100), payload);
    // The writer takes the bounds from the picture and not from the slice, so they are compared
    // separately.
    EXPECT_TRUE(scene.decoded->getClipParam() == clip);
  }
}
}  // namespace
