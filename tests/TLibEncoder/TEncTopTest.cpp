/*
 * Checks how TEncTop takes in pictures, groups them into GOPs and reuses their buffers, without
 * coding a single picture. A recording GOP coder is plugged into a small encoder before create and
 * init, so encodeFrame and encodeFieldPair do their own intake work and each finished group is
 * merely noted. The fixture feeds one cleared frame repeatedly, and the tests compare the recorded
 * group sizes and POCs with the count each call returns. The EncTopCreate tests use a plain
 * TEncTop instead and look at what create alone sets up.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TEncTopTestSupport.h"

namespace
{
// Records the pictures of every GOP the encoder top hands over.
class CountingGop : public TEncGOP
{
public:
  // Leaves the picture, reconstruction and access unit lists untouched, so what a test finds in
  // them comes from the encoder top alone. The three vectors grow together: index i in each
  // describes the same group.
  void encodePictureGroup(int pocLast, int numPicRcvd, std::list<TComPic*>&, std::list<TComPicYuv*>&,
                          std::list<AccessUnitList>&, bool isField, bool, InputColourSpaceConversion, bool, bool,
                          TComStats*) override
  {
    gops.push_back(numPicRcvd);
    lastPocs.push_back(pocLast);
    fieldFlags.push_back(isField);
  }

  std::vector<int> gops;
  std::vector<int> lastPocs;
  std::vector<bool> fieldFlags;
};

class CountingTop : public TEncTop
{
public:
  explicit CountingTop(int gopSize, bool adaptiveQp = false)
  {
    enctoptest::configureSmallEncoder(*this, gopSize);
    setAdaptiveQP(adaptiveQp);
    setMaxCuDQPDepth(1);
    // The replacement goes in after the configuration but before create and init, so the encoder
    // already holds the recorder when its first picture arrives.
    m_gopCoder = &counter;
    create();
    init(false);
  }
  // Members are destroyed after this body has run, so the counter that m_gopCoder points to is
  // still alive during both calls.
  ~CountingTop() override
  {
    deletePictureBuffers();
    destroy();
  }

  CountingGop counter;
};

class EncTopIntake : public ::testing::Test
{
protected:
  void SetUp() override
  {
    frame.create(64, 64, CHROMA_420, 64, 64, 4, true);
    frame.clearPlanes();
  }
  void TearDown() override { frame.destroy(); }

  // One encodeFrame call with a frame, or without one; endOfSequence is the flush flag.
  int feed(TEncTop& top, bool endOfSequence, bool withFrame = true)
  {
    // Starts at -1, a value no count can have, so a call that left the output unset would fail the
    // comparisons with 0.
    int numEncoded = -1;
    top.encodeFrame(endOfSequence, withFrame ? &frame : nullptr, withFrame ? &frame : nullptr,
                    IPCOLOURSPACE_UNCHANGED, recList, accessUnits, numEncoded, nullptr);
    return numEncoded;
  }

  TComPicYuv frame;
  std::list<TComPicYuv*> recList;
  std::list<AccessUnitList> accessUnits;
};

// With a GOP of 8, frame 1 (POC 0) is coded alone, frames 2 to 9 (POCs 1 to 8) form the second
// group and frames 10 to 17 the third. The flush flag comes with frame 17, which completes its
// group anyway, so the later flush without a frame finds nothing pending.
TEST_F(EncTopIntake, FirstPictureAloneThenWholeGopsThenTheFlushCodesNothing)
{
  CountingTop top(8);
  std::vector<int> coded;
  for (int frameIdx = 1; frameIdx <= 17; frameIdx++)
  {
    const int numEncoded = feed(top, frameIdx == 17);
    if (numEncoded > 0)
    {
      coded.push_back(frameIdx);
    }
  }
  EXPECT_EQ(coded, (std::vector<int>{ 1, 9, 17 }));
  EXPECT_EQ(top.counter.gops, (std::vector<int>{ 1, 8, 8 }));
  EXPECT_EQ(top.counter.lastPocs, (std::vector<int>{ 0, 8, 16 }));
  EXPECT_EQ(top.getNumAllPicCoded(), 17u);

  EXPECT_EQ(feed(top, true, false), 0);
  EXPECT_EQ(top.counter.gops.size(), 3u);
}

TEST_F(EncTopIntake, FlushCodesAPartialGop)
{
  CountingTop top(8);
  for (int frameIdx = 1; frameIdx <= 4; frameIdx++)
  {
    feed(top, false);
  }
  // POC 0 was coded on arrival; POCs 1 to 3 were still waiting for a group of 8, and the flush
  // hands over just those three.
  EXPECT_EQ(feed(top, true, false), 3);
  EXPECT_EQ(top.counter.gops, (std::vector<int>{ 1, 3 }));
}

TEST_F(EncTopIntake, PictureBuffersAreReusedLowestUnreferencedFirstElseHighestPoc)
{
  // GOPSize 2 + buffering 2 + 2: six pictures before any is reused.
  CountingTop top(2);
  for (int i = 0; i < 6; i++)
  {
    feed(top, false);
  }
  TComPicList& pictures = *top.getListPic();
  ASSERT_EQ(pictures.size(), 6u);

  // Reads the list in its current order, which is why the callers sort by POC first: the
  // comparison then shows which pictures remain, not where a reused buffer sits in the list.
  auto pocs = [&pictures]() {
    std::vector<int> result;
    for (TComPic* pic : pictures)
    {
      result.push_back(pic->getSlice(0)->getPOC());
    }
    return result;
  };

  // POCs 0..5; only POCs 2 and 4 no longer referenced: POC 2's buffer takes POC 6.
  for (TComPic* pic : pictures)
  {
    const int poc = pic->getSlice(0)->getPOC();
    // The recording GOP coder never updates reference marks, so the test sets them by hand to
    // steer which buffer is taken next.
    pic->getSlice(0)->setReferenced(poc != 2 && poc != 4);
  }
  feed(top, false);
  TComSlice::sortPicListByPOC(pictures);
  EXPECT_EQ(pocs(), (std::vector<int>{ 0, 1, 3, 4, 5, 6 }));

  // Every picture referenced: the highest POC's buffer takes POC 7.
  for (TComPic* pic : pictures)
  {
    // POC 6 is now the highest, so it is the one missing from the list after the next call.
    pic->getSlice(0)->setReferenced(true);
  }
  feed(top, false);
  TComSlice::sortPicListByPOC(pictures);
  EXPECT_EQ(pictures.size(), 6u);
  EXPECT_EQ(pocs(), (std::vector<int>{ 0, 1, 3, 4, 5, 7 }));
}

TEST_F(EncTopIntake, FieldPairsCodeTheFirstFieldsAloneThenWholeGops)
{
  CountingTop top(4);
  TComPicYuv fieldFrame;
  // Twice the configured height, because each field takes every second row: 128 interleaved rows
  // give two pictures of 64 rows.
  fieldFrame.create(64, 128, CHROMA_420, 64, 64, 4, true);
  fieldFrame.clearPlanes();
  // Rows alternate 10 (top field) and 20 (bottom field).
  for (int y = 0; y < 128; y++)
  {
    for (int x = 0; x < 64; x++)
    {
      fieldFrame.getPlaneOrigin(COMPONENT_Y)[y * fieldFrame.getStride(COMPONENT_Y) + x] = (y & 1) ? 20 : 10;
    }
  }

  std::vector<int> perCall;
  for (int call = 0; call < 4; call++)
  {
    // The fourth call brings no frame. POCs 2 to 5 were coded in the third, so it returns 0.
    const bool flush = call == 3;
    int numEncoded = -1;
    top.encodeFieldPair(flush, flush ? nullptr : &fieldFrame, flush ? nullptr : &fieldFrame, IPCOLOURSPACE_UNCHANGED,
                        recList, accessUnits, numEncoded, true, nullptr);
    perCall.push_back(numEncoded);
  }
  // POC 0 and POC 1 alone (POC-last / 2 = 0), then POCs 2..5 as one GOP of four.
  EXPECT_EQ(top.counter.gops, (std::vector<int>{ 1, 1, 4 }));
  EXPECT_EQ(perCall, (std::vector<int>{ 2, 0, 4, 0 }));
  EXPECT_EQ(top.counter.fieldFlags, (std::vector<bool>{ true, true, true }));
  // Each second field appended one reconstruction buffer.
  EXPECT_EQ(recList.size(), 3u);

  // The top field holds the even rows.
  TComPicList& pictures = *top.getListPic();
  TComSlice::sortPicListByPOC(pictures);
  const TComPic* first = pictures.front();
  EXPECT_TRUE(first->isTopField());
  // Row 5 of the top field is row 10 of the frame, value 10, and row 5 of the bottom field is row
  // 11, value 20. A top field copied without separating the rows would show 20 here.
  EXPECT_EQ(first->getPicYuvOrg()->getPlaneOrigin(COMPONENT_Y)[5 * first->getPicYuvOrg()->getStride(COMPONENT_Y)], 10);
  const TComPic* second = *std::next(pictures.begin());
  EXPECT_FALSE(second->isTopField());
  EXPECT_EQ(second->getPicYuvOrg()->getPlaneOrigin(COMPONENT_Y)[5 * second->getPicYuvOrg()->getStride(COMPONENT_Y)],
            20);

  for (TComPicYuv* buffer : recList)
  {
    // The buffers appended to recList belong to the caller, so the test releases them itself.
    buffer->destroy();
    delete buffer;
  }
  fieldFrame.destroy();
}

TEST_F(EncTopIntake, AdaptiveQpPicturesCarryOneLayerMoreThanTheDeltaQpDepth)
{
  CountingTop top(2, true);
  feed(top, false);
  const TEncPic* pic = dynamic_cast<const TEncPic*>(top.getListPic()->front());
  ASSERT_NE(pic, nullptr);
  // CountingTop sets the delta QP depth to 1, giving layers 0 and 1. Layer 1 halves the 64-sample
  // CTU, hence two partitions across the picture below.
  EXPECT_EQ(pic->getNumAqLayers(), 2u);
  // They run the reduced-resolution networks like every other picture of the encoder.
  EXPECT_EQ(pic->getUpsamplingNet(), top.getUpsamplingNet());
  EXPECT_EQ(pic->getDownscalingNet(), top.getDownscalingNet());
  // Analysed on arrival: a black picture has activity 1 everywhere (0 before).
  EXPECT_EQ(pic->getAqLayer(1)->getNumAQPartInWidth(), 2u);
  EXPECT_DOUBLE_EQ(pic->getAqLayer(0)->getAvgActivity(), 1.0);
  EXPECT_DOUBLE_EQ(pic->getAqLayer(1)->getAvgActivity(), 1.0);
}

TEST(EncTopCreate, RdCoderSetsCoverEverySizeClassAndSlot)
{
  TEncTop top;
  enctoptest::configureSmallEncoder(top, 1);
  top.create();
  // 64-sample CTUs: classes 4, 8, 16, 32, 64.
  ASSERT_EQ(top.getNumRDCoderClasses(), 5);
  for (int w = 0; w < 5; w++)
  {
    for (int h = 0; h < 5; h++)
    {
      for (int s = 0; s < TEncTop::NUM_RD_CODER_SLOTS; s++)
      {
        ASSERT_NE(top.getRDSbacCoders()[w][h][s], nullptr);
        // Each SBAC coder must write to the bin coder with the same three indices; a shared or
        // shifted one would mix the states of different block sizes or slots.
        EXPECT_EQ(top.getRDSbacCoders()[w][h][s]->getEncBinIf(), top.getRDBinCoders()[w][h][s]);
      }
    }
  }
  EXPECT_EQ(top.getSbacCoder()->getEncBinIf(), top.getBinCABAC());
  top.destroy();
  EXPECT_EQ(top.getRDSbacCoders(), nullptr);
}

TEST(EncTopCreate, AdaptiveQpSelectionStartsTheSliceQpOffsetsAtZeroBelowQp17AndOneFromIt)
{
  TEncTop top;
  enctoptest::configureSmallEncoder(top, 1);
  top.setAdaptiveQpSelection(true);
  top.create();
  for (int qp = 0; qp <= MAX_QP; qp++)
  {
    EXPECT_EQ(top.getTrQuant()->getSliceQpOffset(qp), qp >= 17 ? 1 : 0) << "QP " << qp;
  }
  top.destroy();
}
}  // namespace
