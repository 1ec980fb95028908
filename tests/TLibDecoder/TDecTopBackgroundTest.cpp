/*
 * Feeds scripted slices to the decoder top and checks the life of the background reference
 * picture: its creation from POC 0, its refresh from the previous picture, its place in the
 * reference list, and the refusals and warnings around it. The onSlice hook stands in for slice
 * decoding by painting each picture with a value derived from its POC, so a block's value later
 * tells which picture it came from. Pictures depend on feeding order: parameter sets first, then
 * an IDR, then the P slices that use the background.
 */
#include <gtest/gtest.h>

#include "DecTopTestSupport.h"
#include "TLibCommon/TComDataCU.h"

namespace
{
using dectest::makeSps;
using dectest::ScriptedDecTop;
using dectest::SliceScript;

// Every sample of the picture (margins included) becomes value + component index.
void fillPicture(TComPicYuv& rec, int value)
{
  // Filling starts at the plane buffer, not the plane origin, and covers stride times full height,
  // so the margins get the value too and no border extension is needed before the samples are
  // referenced.
  for (int c = 0; c < rec.getNumberValidComponents(); c++)
  {
    const ComponentID comp = ComponentID(c);
    std::fill_n(rec.getPlaneBuffer(comp), rec.getStride(comp) * rec.getPlaneHeightWithMargin(comp), Pel(value + c));
  }
}

// The value + component index of a block (luma position and size) in every plane, or -1
// when the block is not uniform.
int blockValue(const TComPicYuv& rec, int x, int y, int width, int height)
{
  // The component index is subtracted again, so planes filled by fillPicture agree on one value.
  // -1 marks "no sample seen yet" as well as "not uniform", so the painted values must stay above
  // it; the tests use 100 and up.
  int value = -1;
  for (int c = 0; c < rec.getNumberValidComponents(); c++)
  {
    const ComponentID comp = ComponentID(c);
    const int sx = rec.getComponentScaleX(comp);
    const int sy = rec.getComponentScaleY(comp);
    // The luma rectangle is scaled to each plane: in 4:2:0 the CTU at x = 384 covers chroma
    // columns 192 to 255 and rows 0 to 63.
    for (int row = y >> sy; row < (y + height) >> sy; row++)
    {
      for (int col = x >> sx; col < (x + width) >> sx; col++)
      {
        const int v = rec.getPlaneOrigin(comp)[row * rec.getStride(comp) + col] - c;
        if (value == -1)
        {
          value = v;
        }
        else if (v != value)
        {
          return -1;
        }
      }
    }
  }
  return value;
}

SliceScript slice(NalUnitType type, int poc, SliceType sliceType)
{
  SliceScript s;
  s.type = type;
  s.poc = poc;
  s.sliceType = sliceType;
  if (sliceType != I_SLICE)
  {
    s.deltas = { -1 };
    s.used = { true };
    s.numRefL0 = 2;
  }
  return s;
}

// The defaults are a combination the tool accepts: 512 x 256 with 128 x 128 CTUs gives 4 x 2 = 8
// CTUs. The refusal test changes one argument at a time.
TComSPS backgroundSps(uint32_t ctuSize = 128, ChromaFormat format = CHROMA_420)
{
  TComSPS sps = makeSps(0, 512, 256, ctuSize);
  sps.setChromaFormatIdc(format);
  sps.setUseBBR(true);
  return sps;
}

TEST(DecoderBackgroundPicture, StartsAsPocZeroAndTakesSplicedBlocksAtTheNextPicture)
{
  ScriptedDecTop dec;
  dec.feedAll(dec.parameterSets(backgroundSps()));
  int backgroundAtPoc1 = -2;
  // The hook runs while the slice is decoded, so it sees the background as the slice would. It
  // reads that background before painting the current picture.
  dec.gop.onSlice = [&](TComPic* pic) {
    const int poc = pic->getPOC();
    TComPic* background = pic->getSlice()->getSPS()->getPicBg();
    if (poc == 1)
    {
      ASSERT_NE(background, nullptr);
      backgroundAtPoc1 = blockValue(*background->getPicYuvRec(), 0, 0, 512, 256);
      // What the slice decoder does for a CTU with the background-update flag.
      background->setSpliceIdx(3, 1);
    }
    // POC 0 is painted 100, POC 1 110 and POC 2 120, each plus the component index.
    fillPicture(*pic->getPicYuvRec(), 10 * poc + 100);
  };
  dec.feed(dec.slice(slice(NAL_UNIT_CODED_SLICE_IDR_W_RADL, 0, I_SLICE)));
  // The IDR alone creates no background picture; the first P slice does, from POC 0.
  EXPECT_EQ(dec.getBackgroundPicture(), nullptr);
  dec.feed(dec.slice(slice(NAL_UNIT_CODED_SLICE_TRAIL_R, 1, P_SLICE)));
  EXPECT_EQ(backgroundAtPoc1, 100);

  // The mark set on CTU 3 during POC 1 takes effect only now: starting POC 2 copies that block
  // from the finished POC 1.
  dec.feed(dec.slice(slice(NAL_UNIT_CODED_SLICE_TRAIL_R, 2, P_SLICE)));
  const TComPic* background = dec.getBackgroundPicture();
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->getCtu(0)->getPredictionMode(0), MODE_INTRA);
  const TComPicYuv& rec = *background->getPicYuvRec();
  for (int ctu = 0; ctu < 8; ctu++)
  {
    SCOPED_TRACE(ctu);
    // CTU 3 is the last of the top row, at x = 384, y = 0. It carries POC 1's 10 * 1 + 100 = 110,
    // while the other seven keep POC 0's 100.
    EXPECT_EQ(blockValue(rec, (ctu % 4) * 128, (ctu / 4) * 128, 128, 128), ctu == 3 ? 110 : 100);
  }
  EXPECT_TRUE(rec.isBorderExtended());
  // The background picture is a long-term reference of the P slice, never listed or output.
  const TComSlice* poc2 = dec.findPicture(2)->getSlice(0);
  // The background takes the last list 0 entry, after the short-term reference.
  EXPECT_EQ(poc2->getRefPic(REF_PIC_LIST_0, poc2->getNumRefIdx(REF_PIC_LIST_0) - 1), background);
  for (const TComPic* pic : dec.getPictureList())
  {
    EXPECT_NE(pic, background);
  }
}

TEST(DecoderBackgroundPicture, StreamsTheToolCannotServeAreRefused)
{
  // Two streams fail on their format at the first slice. The third has a valid format but jumps
  // from POC 0 to POC 2, so POC 1, from which the background would have been set up, never
  // arrived.
  const struct
  {
    TComSPS sps;
    std::vector<SliceScript> slices;  // the last one is refused
    const char* reason;
  } cases[] = {
    { backgroundSps(64), { slice(NAL_UNIT_CODED_SLICE_IDR_W_RADL, 0, I_SLICE) },
      "the background reference picture needs 128 x 128 CTUs and 4:2:0 video" },
    { backgroundSps(128, CHROMA_444), { slice(NAL_UNIT_CODED_SLICE_IDR_W_RADL, 0, I_SLICE) },
      "the background reference picture needs 128 x 128 CTUs and 4:2:0 video" },
    { backgroundSps(),
      { slice(NAL_UNIT_CODED_SLICE_IDR_W_RADL, 0, I_SLICE), slice(NAL_UNIT_CODED_SLICE_TRAIL_R, 2, P_SLICE) },
      "no background reference picture exists before this picture" },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.reason);
    ScriptedDecTop dec;
    dec.feedAll(dec.parameterSets(c.sps));
    testing::internal::CaptureStdout();
    for (const SliceScript& s : c.slices)
    {
      dec.feed(dec.slice(s));
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(std::string("refused: ") + c.reason), std::string::npos);
    EXPECT_EQ(dec.getRefusedUnitCount(), 1);
    // All slices but the last must have reached picture decoding, which shows that the refusal hit
    // the intended slice.
    EXPECT_EQ(dec.gop.slices.size(), c.slices.size() - 1);
  }
}

TEST(DecoderBackgroundPicture, MissingPreviousPictureSkipsTheRefreshWithAWarning)
{
  ScriptedDecTop dec;
  dec.feedAll(dec.parameterSets(backgroundSps()));
  dec.gop.onSlice = [&](TComPic* pic) { fillPicture(*pic->getPicYuvRec(), 10 * pic->getPOC() + 100); };
  dec.feed(dec.slice(slice(NAL_UNIT_CODED_SLICE_IDR_W_RADL, 0, I_SLICE)));
  dec.feed(dec.slice(slice(NAL_UNIT_CODED_SLICE_TRAIL_R, 1, P_SLICE)));
  // The SPS re-sent: the background picture stays attached to the new SPS.
  dec.feed(dectest::makeNalu(NAL_UNIT_SPS, dec.addSps(backgroundSps())));
  SliceScript poc3 = slice(NAL_UNIT_CODED_SLICE_TRAIL_R, 3, P_SLICE);
  // POC 3 refers to POC 1, which is present, so no short-term reference is lost. Only the refresh
  // misses its source, POC 2.
  poc3.deltas = { -2 };
  testing::internal::CaptureStdout();
  dec.feed(dec.slice(poc3));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Warning: the picture with POC 2 is missing; the background picture is not refreshed\n"),
            std::string::npos);
  // The picture's own copy of the re-sent SPS must point to the same background picture, or its
  // slices would lose the reference.
  EXPECT_EQ(dec.findPicture(3)->getPicSym()->getSPS().getPicBg(), dec.getBackgroundPicture());
  // Without a refresh the background still holds the samples of POC 0: 10 * 0 + 100.
  EXPECT_EQ(blockValue(*dec.getBackgroundPicture()->getPicYuvRec(), 0, 0, 512, 256), 100);
}
TEST(DecoderBackgroundPicture, RefusedPictureTakesItsPrefixSeiMessagesWithIt)
{
  ScriptedDecTop dec;
  dec.feedAll(dec.parameterSets(backgroundSps()));
  dec.feed(dec.slice(slice(NAL_UNIT_CODED_SLICE_IDR_W_RADL, 0, I_SLICE)));
  // A picture structure of 1 would make the picture that takes this message a top field, so a
  // message that leaks to the wrong picture becomes visible below.
  dec.feed(dectest::makeNalu(NAL_UNIT_PREFIX_SEI, dec.addSei([](SEIMessages& messages) {
    SEIPictureTiming* timing = new SEIPictureTiming;
    timing->m_picStruct = 1;
    messages.push_back(timing);
  })));
  testing::internal::CaptureStdout();
  // POC 2 is refused because POC 1 is absent and no background exists yet; the pending message
  // belongs to this picture.
  dec.feed(dec.slice(slice(NAL_UNIT_CODED_SLICE_TRAIL_R, 2, P_SLICE)));
  testing::internal::GetCapturedStdout();
  dec.feed(dec.slice(slice(NAL_UNIT_CODED_SLICE_TRAIL_R, 3, I_SLICE)));
  EXPECT_EQ(dec.getRefusedUnitCount(), 1);
  const TComPic* next = dec.findPicture(3);
  ASSERT_NE(next, nullptr);
  // A frame without messages shows that the timing message went away with POC 2 instead of waiting
  // for the next picture.
  EXPECT_FALSE(next->isField());
  EXPECT_TRUE(next->getSEIs().empty());
}
}  // namespace
