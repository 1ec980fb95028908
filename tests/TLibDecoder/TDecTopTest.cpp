/*
 * Drives the decoder top with scripted slices and parameter sets and checks its decisions around
 * picture decoding: which slices are dropped, where a picture begins, how lost references are
 * replaced, and which streams are refused or end decoding. ScriptedDecTop supplies the parsed
 * content, and its recording picture decoder lists the slices and finished pictures that got
 * through. feed() returns true when a slice starts a new picture while an earlier one is still
 * open, and finish() closes the last picture. A refusal raises a counter and decoding goes on,
 * whereas a fatal condition is thrown as VexFatalError.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DecTopTestSupport.h"

namespace
{
using dectest::makeNalu;
using dectest::makeSps;
using dectest::ScriptedDecTop;
using dectest::SliceScript;

const NalUnitType IDR = NAL_UNIT_CODED_SLICE_IDR_W_RADL;
const NalUnitType CRA = NAL_UNIT_CODED_SLICE_CRA;
const NalUnitType TRAIL = NAL_UNIT_CODED_SLICE_TRAIL_R;
const NalUnitType RASL = NAL_UNIT_CODED_SLICE_RASL_R;
const NalUnitType RADL = NAL_UNIT_CODED_SLICE_RADL_R;

// Scripts a P slice whose references are given as POC differences, all of them used by the current
// picture, with one list 0 entry for each.
SliceScript pSlice(NalUnitType type, int poc, std::vector<int> deltas)
{
  SliceScript s;
  s.type = type;
  s.poc = poc;
  s.sliceType = P_SLICE;
  // Both uses of the size must come before deltas is moved from below; afterwards the vector could
  // be empty.
  s.used = std::vector<bool>(deltas.size(), true);
  s.numRefL0 = int(deltas.size());
  s.deltas = std::move(deltas);
  return s;
}

SliceScript iSlice(NalUnitType type, int poc)
{
  SliceScript s;
  s.type = type;
  s.poc = poc;
  return s;
}

TEST(DecoderTopRandomAccess, SlicesBeforeTheFirstRandomAccessPointAreDroppedWithOneWarning)
{
  ScriptedDecTop dec;
  dec.feedAll(dec.parameterSets(makeSps(0, 64, 64, 64)));
  testing::internal::CaptureStdout();
  dec.feed(dec.slice(pSlice(TRAIL, 5, { -1 })));
  dec.feed(dec.slice(pSlice(TRAIL, 6, { -1 })));
  dec.feed(dec.slice(iSlice(CRA, 8)));
  dec.feed(dec.slice(pSlice(TRAIL, 9, { -1 })));
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string warning =
    "\nWarning: this is not a valid random access point and the data is discarded until the first CRA picture";
  // Equal first and last positions mean that the text occurs at most once. Both would also be
  // equal if it were absent, so the next check is needed as well.
  EXPECT_EQ(out.find(warning), out.rfind(warning));
  EXPECT_NE(out.find(warning), std::string::npos);
  // POC 5 and 6 come before any random access point and are dropped silently as far as the refusal
  // counter is concerned.
  EXPECT_EQ(dec.gop.slicePocs(), (std::vector<int>{ 8, 9 }));
  EXPECT_EQ(dec.getRefusedUnitCount(), 0);
}

TEST(DecoderTopRandomAccess, RaslPicturesOfTheStartingCraAreDropped)
{
  ScriptedDecTop dec;
  dec.feedAll(dec.parameterSets(makeSps(0, 64, 64, 64)));
  dec.feed(dec.slice(iSlice(CRA, 16)));
  // POC 14 and 15 precede the CRA in output order and may refer to pictures from before it, which
  // were never decoded when the stream starts here. POC 17 follows the CRA and is decoded.
  dec.feed(dec.slice(pSlice(RASL, 14, { -2 })));
  dec.feed(dec.slice(pSlice(RASL, 15, { -1 })));
  dec.feed(dec.slice(pSlice(TRAIL, 17, { -1 })));
  EXPECT_EQ(dec.gop.slicePocs(), (std::vector<int>{ 16, 17 }));
}

TEST(DecoderTopRandomAccess, SkipFramesDropsSlicesWhateverTheirType)
{
  ScriptedDecTop dec;
  // Three slices are to be skipped, so the counter is used up by POC 0, 1 and 2.
  dec.skipFrames = 3;
  dec.feedAll(dec.parameterSets(makeSps(0, 64, 64, 64)));
  // The IDR is among the three: the trailing slice after them waits for the next IRAP.
  testing::internal::CaptureStdout();
  dec.feed(dec.slice(iSlice(IDR, 0)));
  dec.feed(dec.slice(pSlice(TRAIL, 1, { -1 })));
  dec.feed(dec.slice(pSlice(TRAIL, 2, { -1 })));
  // The skip count has run out, but the IDR was skipped too, so no random access point has been
  // seen and this slice is discarded with the warning. Decoding begins at the CRA.
  dec.feed(dec.slice(pSlice(TRAIL, 3, { -1 })));
  dec.feed(dec.slice(iSlice(CRA, 4)));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(dec.skipFrames, 0);
  EXPECT_NE(out.find("not a valid random access point"), std::string::npos);
  EXPECT_EQ(dec.gop.slicePocs(), (std::vector<int>{ 4 }));
}

TEST(DecoderTopRandomAccess, EndOfSequenceRestartsRandomAccessAtTheNextIdr)
{
  ScriptedDecTop dec;
  dec.feedAll(dec.parameterSets(makeSps(0, 64, 64, 64)));
  dec.feed(dec.slice(iSlice(CRA, 16)));
  // The open picture is closed before the end of the sequence, as the next slice belongs to
  // another one.
  dec.finish();
  dec.feed(makeNalu(NAL_UNIT_EOS));
  // What the application does at an end-of-sequence unit.
  dec.setAwaitingFirstSliceOfSequence(true);
  dec.setAwaitingFirstSliceOfPicture(false);
  // The IDR starts a new picture and a new random access; its RASL-typed successor with
  // a POC below the old CRA is no longer dropped.
  EXPECT_TRUE(dec.feed(dec.slice(iSlice(IDR, 0))));
  // POC 1 is below the old random access POC of 16. It is decoded only because the IDR has reset
  // that reference point.
  dec.feed(dec.slice(pSlice(TRAIL, 1, { -1 })));
  EXPECT_EQ(dec.gop.slicePocs(), (std::vector<int>{ 16, 0, 1 }));
}

TEST(DecoderTopRandomAccess, CraInsideTheSequenceKeepsThePriorPicturesAndItsRaslPicturesForOutput)
{
  // The slice records the pilot passes through carry the IDR's NoRaslOutputFlag; a CRA
  // after the first picture of the sequence must still clear it.
  ScriptedDecTop dec;
  dec.feedAll(dec.parameterSets(makeSps(0, 64, 64, 64)));
  dec.feed(dec.slice(iSlice(IDR, 0)));
  dec.feed(dec.slice(pSlice(TRAIL, 1, { -1 })));
  dec.feed(dec.slice(iSlice(CRA, 4)));
  // A set flag here would discard POC 0 and 1 before they were output.
  EXPECT_FALSE(dec.getApplyNoOutputOfPriorPics());
  // Delta 1 points forward: POC 3 refers to the CRA at POC 4. The sequence began at the IDR, so
  // this RASL picture can be decoded and must not be dropped.
  dec.feed(dec.slice(pSlice(RASL, 3, { 1 })));
  dec.finish();
  // Pictures finish in decoding order, not in POC order, so 4 comes before 3.
  EXPECT_EQ(dec.gop.finished, (std::vector<int>{ 0, 1, 4, 3 }));
  for (int poc : { 0, 1, 3, 4 })
  {
    EXPECT_TRUE(dec.findPicture(poc)->getOutputMark()) << "POC " << poc;
  }
}

TEST(DecoderTopPictures, CraFollowedByTwoRadlPicturesGivesThreePictures)
{
  // After random access at the CRA the leading pictures lie below the random-access POC;
  // each still starts a picture of its own.
  ScriptedDecTop dec;
  dec.feedAll(dec.parameterSets(makeSps(0, 64, 64, 64)));
  // The first picture has no predecessor to close, hence false; each RADL slice after it closes
  // one and gives true.
  EXPECT_FALSE(dec.feed(dec.slice(iSlice(CRA, 16))));
  // Both leading pictures refer to the CRA itself: 14 + 2 = 16 and 15 + 1 = 16.
  EXPECT_TRUE(dec.feed(dec.slice(pSlice(RADL, 14, { 2 }))));
  EXPECT_TRUE(dec.feed(dec.slice(pSlice(RADL, 15, { 1 }))));
  dec.finish();
  EXPECT_EQ(dec.gop.finished, (std::vector<int>{ 16, 14, 15 }));
  for (const auto& call : dec.gop.slices)
  {
    // Index 0 for each slice shows that no leading picture was appended to the one before it.
    EXPECT_EQ(call.sliceIdx, 0u);
  }
}

TEST(DecoderTopPictures, LaterSlicesJoinThePictureUntilAFirstSliceOfANewOne)
{
  ScriptedDecTop dec;
  // 128 x 64 with 64 x 64 CTUs gives two CTUs, so a second slice can start at CTU 1.
  dec.feedAll(dec.parameterSets(makeSps(0, 128, 64, 64)));
  SliceScript second = iSlice(IDR, 0);
  second.firstCtu = 1;
  dec.feed(dec.slice(iSlice(IDR, 0)));
  dec.feed(dec.slice(second));
  // The nonzero first CTU kept the second slice in POC 0; only this slice, which starts at CTU 0,
  // opens a new picture.
  EXPECT_TRUE(dec.feed(dec.slice(pSlice(TRAIL, 1, { -1 }))));
  ASSERT_EQ(dec.gop.slices.size(), 3u);
  EXPECT_EQ(dec.gop.slices[1].poc, 0);
  EXPECT_EQ(dec.gop.slices[1].sliceIdx, 1u);
  EXPECT_EQ(dec.gop.slices[2].sliceIdx, 0u);
  // The picture holds two slices, the second with index 1, while numbering restarts at 0 for POC
  // 1.
  EXPECT_EQ(dec.findPicture(0)->getNumAllocatedSlice(), 2u);
}

TEST(DecoderTopPictures, LostShortTermReferenceIsConcealedFromTheNearestPicture)
{
  ScriptedDecTop dec;
  dec.feedAll(dec.parameterSets(makeSps(0, 64, 64, 64)));
  // Each decoded picture is painted with 50 + POC, margins included, so a concealed picture
  // reveals its source by its sample value.
  dec.gop.onSlice = [](TComPic* pic) {
    TComPicYuv* rec = pic->getPicYuvRec();
    std::fill_n(rec->getPlaneBuffer(COMPONENT_Y), rec->getStride(COMPONENT_Y) * rec->getPlaneHeightWithMargin(COMPONENT_Y),
                Pel(50 + pic->getPOC()));
  };
  dec.feed(dec.slice(iSlice(IDR, 0)));
  testing::internal::CaptureStdout();
  // POC 2 refers to POC 1 and POC 0. POC 1 was never sent, which leaves POC 0 as the only picture
  // to copy from.
  dec.feed(dec.slice(pSlice(TRAIL, 2, { -1, -2 })));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\nShort-term reference picture with POC =   1 is lost or not correctly decoded!"),
            std::string::npos);
  EXPECT_NE(out.find("\ninserting lost poc : 1\n"), std::string::npos);
  EXPECT_NE(out.find("copying picture 0 to 1 (2)\n"), std::string::npos);
  TComPic* lost = dec.findPicture(1);
  ASSERT_NE(lost, nullptr);
  // The substitute must look like a normally decoded picture: reconstructed, marked for output and
  // usable as a reference.
  EXPECT_TRUE(lost->getOutputMark());
  EXPECT_TRUE(lost->getReconMark());
  EXPECT_TRUE(lost->getSlice(0)->isReferenced());
  // 50 + 0 = 50: the samples are those of POC 0.
  EXPECT_EQ(lost->getPicYuvRec()->getPlaneOrigin(COMPONENT_Y)[0], 50);
  // The concealed picture is built without passing through picture decoding, so the recorder never
  // sees POC 1.
  EXPECT_EQ(dec.gop.slicePocs(), (std::vector<int>{ 0, 2 }));
  EXPECT_EQ(dec.findPicture(2)->getSlice(0)->getRefPic(REF_PIC_LIST_0, 0), lost);
}

TEST(DecoderTopPictures, PictureTimingDecidesFieldAndParity)
{
  // Structures 1 and 9 are top fields and 2, 10 and 12 bottom fields; 0 and a missing message both
  // mean a frame. A frame also reports false for top, so the two flags are checked together.
  const struct
  {
    int picStruct;  // -1: no picture-timing message
    bool field;
    bool top;
  } cases[] = { { -1, false, false }, { 0, false, false }, { 1, true, true }, { 2, true, false },
                { 9, true, true },    { 10, true, false }, { 12, true, false } };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.picStruct);
    ScriptedDecTop dec;
    dec.feedAll(dec.parameterSets(makeSps(0, 64, 64, 64)));
    if (c.picStruct >= 0)
    {
      // The message is sent before the slice, since a prefix SEI belongs to the picture that
      // follows it.
      dec.feed(makeNalu(NAL_UNIT_PREFIX_SEI, dec.addSei([&](SEIMessages& messages) {
        SEIPictureTiming* timing = new SEIPictureTiming;
        timing->m_picStruct = uint32_t(c.picStruct);
        messages.push_back(timing);
      })));
    }
    dec.feed(dec.slice(iSlice(IDR, 0)));
    const TComPic* pic = dec.findPicture(0);
    EXPECT_EQ(pic->isField(), c.field);
    EXPECT_EQ(pic->isTopField(), c.top);
    // The message must also end up attached to the picture, and a picture without one must have an
    // empty list.
    EXPECT_EQ(pic->getSEIs().size(), c.picStruct >= 0 ? 1u : 0u);
  }
}

TEST(DecoderTopDispatch, NotesForUnitsThatCarryNoPicture)
{
  ScriptedDecTop dec;
  // Prefix SEI units are held until a slice arrives to claim them. Two are queued so that the
  // discard is seen to cover the whole queue.
  dec.feed(makeNalu(NAL_UNIT_PREFIX_SEI));
  dec.feed(makeNalu(NAL_UNIT_PREFIX_SEI));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  dec.feed(makeNalu(NAL_UNIT_SUFFIX_SEI));
  // A reserved slice type cannot own the waiting SEI units, so both are thrown away here, one note
  // each. Types 41 and 48 lie outside the slice range and only produce their own note.
  dec.feed(makeNalu(NalUnitType(22)));
  dec.feed(makeNalu(NalUnitType(41)));
  dec.feed(makeNalu(NalUnitType(48)));
  // A unit of another layer is ignored before its type matters: it reports on stderr and neither
  // starts a picture nor triggers the random access warning.
  dec.feed(makeNalu(TRAIL, 0, 0, 1));
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  // The whole text is compared, so the order of the notes and the absence of any others are
  // checked too.
  EXPECT_EQ(out,
            "Note: received suffix SEI but no picture currently active.\n"
            "Note: found reserved VCL NAL unit.\n"
            "Discarding Prefix SEI associated with unknown VCL NAL unit.\n"
            "Discarding Prefix SEI associated with unknown VCL NAL unit.\n"
            "Note: found reserved NAL unit.\n"
            "Note: found unspecified NAL unit.\n");
  EXPECT_EQ(err, "Warning: found NAL unit with nuh_layer_id equal to 1. Ignoring.\n");

  // The discarded units are gone: the next picture's activation parses nothing.
  dec.feedAll(dec.parameterSets(makeSps(0, 64, 64, 64)));
  dec.feed(dec.slice(iSlice(IDR, 0)));
  // A count of 0 proves that the two queued units were dropped and not merely reported.
  EXPECT_EQ(dec.seiParseCount, 0);
  EXPECT_EQ(dec.gop.slicePocs(), (std::vector<int>{ 0 }));
}

TEST(DecoderTopParameterSets, SpsResentBetweenPicturesIsUsedByTheNextPicture)
{
  ScriptedDecTop dec;
  dec.feedAll(dec.parameterSets(makeSps(0, 64, 64, 64)));
  dec.feed(dec.slice(iSlice(IDR, 0)));
  // The new SPS reuses id 0 but has 10-bit samples, so the bit depth tells which version a picture
  // was set up with.
  dec.feed(makeNalu(NAL_UNIT_SPS, dec.addSps(makeSps(0, 64, 64, 64, 10))));
  // Both IDRs have POC 0, so the POC cannot separate them; the second must still be recognised as
  // a new picture.
  EXPECT_TRUE(dec.feed(dec.slice(iSlice(IDR, 0))));
  EXPECT_EQ(dec.gop.slices.size(), 2u);
  const TComPic* second = dec.getPictureList().back();
  EXPECT_EQ(second->getPicSym()->getSPS().getBitDepth(CHANNEL_TYPE_LUMA), 10);
  // The network settings are the decoder's own, whatever the SPS carried.
  dec.setCnnSettings("Opencv", "models/", "CPU", 2);
  dec.feed(makeNalu(NAL_UNIT_SPS, dec.addSps(makeSps(0, 64, 64, 64))));
  dec.feed(dec.slice(iSlice(IDR, 0)));
  EXPECT_EQ(dec.getPictureList().back()->getPicSym()->getSPS().getDLframework(), "Opencv");
  EXPECT_EQ(dec.getPictureList().back()->getPicSym()->getSPS().getGpuId(), 2);
}

// Conditions after which decoding cannot go on reach the caller as VexFatalError.
void expectDecodingEnds(const std::function<void(ScriptedDecTop&)>& feed, const std::string& message)
{
  ScriptedDecTop dec;
  // The capture is closed after the catch block, so it ends both when the expected error arrives
  // and when nothing is thrown. Left open, it would disturb the next test that captures output.
  testing::internal::CaptureStdout();
  try
  {
    feed(dec);
    ADD_FAILURE() << "decoding went on; expected: " << message;
  }
  catch (const VexFatalError& error)
  {
    EXPECT_EQ(error.what(), message);
  }
  testing::internal::GetCapturedStdout();
}

TEST(DecoderTopParameterSets, SpsChangedInsideAPictureEndsDecoding)
{
  expectDecodingEnds(
    [](ScriptedDecTop& dec) {
      dec.feedAll(dec.parameterSets(makeSps(0, 128, 64, 64)));
      dec.feed(dec.slice(iSlice(IDR, 0)));
      // The SPS with a different bit depth arrives between two slices of one picture. The second
      // slice starts at CTU 1 and so still belongs to the open picture, which cannot change its
      // SPS halfway.
      dec.feed(makeNalu(NAL_UNIT_SPS, dec.addSps(makeSps(0, 128, 64, 64, 10))));
      SliceScript second = iSlice(IDR, 0);
      second.firstCtu = 1;
      dec.feed(dec.slice(second));
    },
    "Error - a new SPS has been decoded while processing a picture");
}

TEST(DecoderTopParameterSets, HighBitDepthEndsDecoding)
{
  expectDecodingEnds(
    [](ScriptedDecTop& dec) {
      // Sending a 14-bit SPS raises no error by itself; the error comes when the slice activates
      // it.
      dec.feedAll(dec.parameterSets(makeSps(0, 64, 64, 64, 14)));
      dec.feed(dec.slice(iSlice(IDR, 0)));
    },
    "High bit depth support must be enabled at compile-time in order to decode this bitstream");
}

TEST(DecoderTopParameterSets, SliceWithoutItsParameterSetsIsRefused)
{
  ScriptedDecTop dec;
  testing::internal::CaptureStdout();
  // No parameter sets were fed at all, so the slice's references lead nowhere. This is a refusal
  // and not a fatal error: a later unit could still be decoded.
  dec.feed(dec.slice(iSlice(IDR, 0)));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Error: NAL unit of type 19 refused: the slice refers to a missing parameter set"),
            std::string::npos);
  EXPECT_EQ(dec.getRefusedUnitCount(), 1);
  EXPECT_TRUE(dec.gop.slices.empty());
}

// The adaptive loop filter works on one bit depth for both channel types.
TEST(DecoderTopParameterSets, AlfWithUnequalBitDepthsIsRefused)
{
  ScriptedDecTop dec;
  TComSPS sps = makeSps(0, 64, 64, 64);
  sps.setUseALF(true);
  // Only chroma is changed, which makes the two depths differ while each remains acceptable on its
  // own.
  sps.setBitDepth(CHANNEL_TYPE_CHROMA, 10);
  dec.feedAll(dec.parameterSets(sps));
  testing::internal::CaptureStdout();
  dec.feed(dec.slice(iSlice(IDR, 0)));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("refused: the adaptive loop filter needs equal luma and chroma bit depths"), std::string::npos)
    << out;
  EXPECT_EQ(dec.getRefusedUnitCount(), 1);
  EXPECT_TRUE(dec.gop.slices.empty());
}

TEST(DecoderTopPictures, PictureListGrowsOnlyUpToTheLevelsLargestBuffer)
{
  // The limit depends on level and picture size. Level 1 allows 36864 luma samples: 192 x 192 uses
  // them all and gets 6 pictures, while 96 x 96 = 9216 is a quarter of that and gets the maximum
  // of 16. Without a level the maximum applies as well.
  const struct
  {
    Level::Name level;
    int width, height;
    size_t bound;
  } cases[] = { { Level::NONE, 64, 64, 16 }, { Level::LEVEL1, 192, 192, 6 }, { Level::LEVEL1, 96, 96, 16 } };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.bound);
    ScriptedDecTop dec;
    TComSPS sps = makeSps(0, c.width, c.height, 64);
    sps.getPTL()->getGeneralPTL()->setLevelIdc(c.level);
    dec.feedAll(dec.parameterSets(sps));
    // Nobody writes the pictures, so none of them is free again.
    dec.feed(dec.slice(iSlice(IDR, 0)));
    testing::internal::CaptureStdout();
    // The IDR takes the first place, so with a bound of 6 the POCs 1 to 5 fill the list and POC 6
    // is the one refused.
    for (int poc = 1; poc <= int(c.bound); poc++)
    {
      dec.feed(dec.slice(pSlice(TRAIL, poc, { -1 })));
    }
    const std::string out = testing::internal::GetCapturedStdout();
    // The list must stop exactly at the bound; the refused picture leaves no entry behind.
    EXPECT_EQ(dec.getPictureList().size(), c.bound);
    EXPECT_EQ(dec.getRefusedUnitCount(), 1);
    EXPECT_NE(out.find("refused: the picture buffer is full (" + std::to_string(c.bound) + " pictures)"),
              std::string::npos);
  }
}

TEST(DecoderTopPictures, SliceAfterTheApplicationFlushedTheListStartsAFreshPicture)
{
  // An IDR whose first slice is refused after the flush leaves no current picture; an
  // end-of-sequence unit then makes the application clear the first-slice flag.
  ScriptedDecTop dec;
  dec.feedAll(dec.parameterSets(makeSps(0, 64, 64, 64)));
  dec.feed(dec.slice(iSlice(IDR, 0)));
  // The open picture has to be finished before the list is freed, since the decoder would
  // otherwise still be working on a deleted picture.
  dec.finish();
  for (TComPic* pic : dec.getPictureList())
  {
    pic->destroy();
    delete pic;
  }
  // The loop deleted the pictures but left their pointers in the list, so it is cleared before the
  // decoder looks at it again.
  dec.getPictureList().clear();
  dec.feed(makeNalu(NAL_UNIT_EOS));
  dec.setAwaitingFirstSliceOfPicture(false);
  // False means that no previous picture was reported as complete: the CRA must not be compared
  // with, or joined to, a picture that no longer exists.
  EXPECT_FALSE(dec.feed(dec.slice(iSlice(CRA, 4))));
  EXPECT_EQ(dec.gop.slicePocs(), (std::vector<int>{ 0, 4 }));
  EXPECT_EQ(dec.getPictureList().size(), 1u);
}

TEST(DecoderTopDequantisation, ScalingListOfThePpsElseTheSpsElseTheDefaults)
{
  // Size index 2 (8 x 8), list 0: a list of 20s in the PPS, of 24s in the SPS.
  const struct
  {
    // The cases walk down the order of precedence: switched off, both lists present, only the SPS
    // list, and neither. The weights 20 and 24 differ so that the result shows which list was
    // taken.
    bool enabled, ppsList, spsList;
    int expectedWeight;  // 0: flat (no tables), -1: the default lists
  } cases[] = { { false, true, true, 0 }, { true, true, true, 20 }, { true, false, true, 24 }, { true, false, false, -1 } };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.expectedWeight);
    ScriptedDecTop dec;
    TComSPS sps = makeSps(0, 64, 64, 64);
    sps.setScalingListFlag(c.enabled);
    sps.setScalingListPresentFlag(c.spsList);
    sps.getScalingList().resetToDefaults();
    // The SPS list gets its 24s in every case, even when its present flag is off. The last case
    // therefore also shows that the flag, not the content, decides.
    std::fill(sps.getScalingList().getScalingList(2, 0).begin(), sps.getScalingList().getScalingList(2, 0).end(), 24);
    const int ppsIdx = dec.addPps(0, 0);
    // This is a reference into the script, so the edits below must be made before the PPS unit
    // that uses the script is fed.
    TComPPS& pps = dec.ppsScripts[size_t(ppsIdx)];
    pps.setScalingListPresentFlag(c.ppsList);
    pps.getScalingList().resetToDefaults();
    std::fill(pps.getScalingList().getScalingList(2, 0).begin(), pps.getScalingList().getScalingList(2, 0).end(), 20);
    dec.feed(makeNalu(NAL_UNIT_VPS));
    dec.feed(makeNalu(NAL_UNIT_SPS, dec.addSps(sps)));
    dec.feed(makeNalu(NAL_UNIT_PPS, ppsIdx));
    dec.feed(dec.slice(iSlice(IDR, 0)));

    // A second quantiser builds the expected tables from a list made here, so the test compares
    // which list was used and needs no knowledge of how weights become table entries.
    TComTrQuant expected;
    const int range[MAX_NUM_CHANNEL_TYPE] = { 15, 15 };
    const int depths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
    TComScalingList list;
    list.resetToDefaults();
    // For -1 the list keeps the defaults set above.
    if (c.expectedWeight > 0)
    {
      std::fill(list.getScalingList(2, 0).begin(), list.getScalingList(2, 0).end(), c.expectedWeight);
    }
    EXPECT_EQ(dec.getTrQuant().getScalingListEnabled(), c.enabled);
    // Only the enabled flag can be checked here: there are no table contents to compare.
    if (c.expectedWeight == 0)
    {
      // Flat dequantisation reads no table, so the decoder fills none.
      continue;
    }
    expected.fillScalingListQuantTables(list, range, depths);
    const int32_t* actualTable = dec.getTrQuant().getDequantScaleTable(2, 2, 0, 0);
    const int32_t* expectedTable = expected.getDequantScaleTable(2, 2, 0, 0);
    // The 64 entries are the whole 8 x 8 table.
    EXPECT_EQ(std::vector<int32_t>(actualTable, actualTable + 64), std::vector<int32_t>(expectedTable, expectedTable + 64));
  }
}

TEST(DecoderTopParameterSets, FailedActivationDropsTheSliceAndCountsAsRefused)
{
  ScriptedDecTop dec;
  dec.feedAll(dec.parameterSets(makeSps(0, 64, 64, 64)));
  dec.feed(dec.slice(iSlice(IDR, 0)));
  // SPS 0 is active. A second SPS with id 2 and a PPS with id 1 that refers to it are stored
  // without error, because nothing is activated until a slice uses them.
  dec.feed(makeNalu(NAL_UNIT_SPS, dec.addSps(makeSps(2, 64, 64, 64))));
  dec.feed(makeNalu(NAL_UNIT_PPS, dec.addPps(1, 2)));
  SliceScript trailing = pSlice(TRAIL, 1, { -1 });
  // A trailing picture may not switch to another SPS; that is possible only at a random access
  // point, so activation fails for this slice.
  trailing.ppsId = 1;
  testing::internal::CaptureStdout();
  // True although the slice is then refused: the start of a new picture is detected, and the IDR
  // closed, before activation is tried.
  EXPECT_TRUE(dec.feed(dec.slice(trailing)));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Warning: tried to activate PPS referring to a inactive SPS at non-IDR.Parameter set activation "
                     "failed!Error: NAL unit of type 1 refused: its parameter sets cannot be activated\n"),
            std::string::npos);
  EXPECT_EQ(dec.getRefusedUnitCount(), 1);
  // Only the IDR reached picture decoding; the failed slice left no trace there.
  EXPECT_EQ(dec.gop.slicePocs(), (std::vector<int>{ 0 }));
}
}  // namespace
