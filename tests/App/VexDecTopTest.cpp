/*
 * Drives the decoding loop and picture output of VexDecTop without decoding real video. FakeDecTop
 * takes the place of the decoder and turns the small units built by sliceUnit into pictures whose
 * samples encode their POC, so the output file can be read back as a list of POCs. The DecoderLoop
 * tests send a whole stream through runLoop, while the DecoderOutput tests build a picture list by
 * hand and call the output steps of DecTopProbe directly. Options are parsed first, and the output
 * file is read only after the DecTopProbe is destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "VexDecRun.h"
#include "VexDecTop.h"

namespace
{
const int PICTURE_SIZE = 16;
// 16 * 16 luma samples plus half as many chroma samples: 384 bytes.
const int FRAME_BYTES = PICTURE_SIZE * PICTURE_SIZE * 3 / 2;  // 8-bit 4:2:0

// The two arguments are the limits that decide when a picture leaves; they are set for sub-layer
// 0, the only one here.
TComSPS outputSps(uint32_t numReorderPics, uint32_t maxDecPicBuffering)
{
  TComSPS sps;
  sps.setPicWidthInLumaSamples(PICTURE_SIZE);
  sps.setPicHeightInLumaSamples(PICTURE_SIZE);
  sps.setCTUSize(16);
  sps.setMaxTotalCUDepth(2);
  sps.setMaxTLayers(1);
  sps.setNumReorderPics(numReorderPics, 0);
  sps.setMaxDecPicBuffering(maxDecPicBuffering, 0);
  return sps;
}

// A picture whose samples all hold its POC + 16.
TComPic* makePicture(const TComSPS& sps, int poc, bool referenced = true, bool field = false, bool top = false)
{
  TComPPS pps;
  TComPic* pic = new TComPic;
  pic->create(sps, pps, nullptr, nullptr);
  pic->getSlice(0)->setPOC(poc);
  pic->getSlice(0)->setReferenced(referenced);
  pic->setField(field);
  pic->setTopField(top);
  // Both marks are set as for a finished picture that waits for output. FakeDecTop takes the
  // output mark back until its picture is finished.
  pic->setReconMark(true);
  pic->setOutputMark(true);
  TComPicYuv* rec = pic->getPicYuvRec();
  for (int c = 0; c < rec->getNumberValidComponents(); c++)
  {
    const ComponentID comp = ComponentID(c);
    // Fills the margins as well as the visible samples, so cropping cannot change the value read
    // back. In an 8-bit file the sum must stay within 0 to 255, which limits the POC to 239.
    std::fill_n(rec->getPlaneBuffer(comp), rec->getStride(comp) * rec->getPlaneHeightWithMargin(comp), Pel(poc + 16));
  }
  return pic;
}

// The first sample of every frame of an 8-bit file, minus 16: the POCs written.
std::vector<int> writtenPocs(const std::string& path, int frameBytes = FRAME_BYTES)
{
  const std::string bytes = dectest::readWholeFile(path);
  std::vector<int> pocs;
  // Steps by whole frames and ignores a shorter rest. A file of 1152 bytes is read at 0, 384 and
  // 768; first bytes 16, 17 and 18 give POCs 0, 1 and 2.
  for (size_t at = 0; at + size_t(frameBytes) <= bytes.size(); at += size_t(frameBytes))
  {
    // The cast to uint8_t comes first because char may be signed, which would make values from 128
    // up negative.
    pocs.push_back(int(uint8_t(bytes[at])) - 16);
  }
  return pocs;
}

// A decoder top that decodes nothing: every slice unit carries its POC (payload byte 1)
// and a field code (payload byte 2: 0 frame, 1 top field, 2 bottom field), and each new
// POC makes a picture of 16 x 16 samples that hold POC + 16.
class FakeDecTop : public TDecTop
{
public:
  // One decode() call: the unit's bytes as they arrived and the answer given. A unit handed over
  // twice leaves two records.
  struct Call
  {
    std::vector<uint8_t> bytes;
    bool result;
  };

  explicit FakeDecTop(const TComSPS& sps) : m_sps(sps) {}
  ~FakeDecTop() override
  {
    // Frees the pictures still in the list at the end; those already taken out by the output side
    // are not touched.
    for (TComPic* pic : getPictureList())
    {
      pic->destroy();
      delete pic;
    }
  }

  // Returns true when the unit belongs to a new picture while the current one is still open.
  // Nothing is taken from the unit then: the caller has to call finishPicture and hand over the
  // same unit again, which this time creates the picture.
  bool decode(InputNALUnit& nalu, int&, TComStats*) override
  {
    const NalUnitType type = nalu.m_nalUnitType;
    // Units above the slice types, such as end of sequence, are recorded but neither open nor
    // close a picture here.
    if (type > NAL_UNIT_CODED_SLICE_CRA)
    {
      calls.push_back({ nalu.m_Bitstream.getFifo(), false });
      return false;
    }
    const std::vector<uint8_t>& bytes = nalu.m_Bitstream.getFifo();
    // Bytes 0 and 1 are the NAL header; sliceUnit stored the POC plus one.
    const int poc = bytes[2] - 1;
    // With POC 0 open, a slice of POC 1 gives true. After finishPicture the decoder awaits a first
    // slice, so the same slice gives false and falls through to the creation below.
    const bool startsPicture = !getAwaitingFirstSliceOfPicture() && poc != m_currentPoc;
    calls.push_back({ bytes, startsPicture });
    if (startsPicture)
    {
      return true;
    }
    if (getAwaitingFirstSliceOfPicture())
    {
      m_current = makePicture(m_sps, poc, true, bytes[3] != 0, bytes[3] == 1);
      // An unfinished picture must not be taken for output; finishPicture sets the mark again.
      m_current->setOutputMark(false);
      getPictureList().push_back(m_current);
      m_currentPoc = poc;
    }
    setAwaitingFirstSliceOfPicture(false);
    setAwaitingFirstSliceOfSequence(false);
    return false;
  }

  // Needs a picture created by decode(). It closes that picture and passes its POC and the list
  // back through the references. Setting the awaiting flag is what lets the next slice open a
  // picture, even one with the same POC.
  void finishPicture(int& poc, TComPicList*& picList) override
  {
    finishedPocs.push_back(m_current->getPOC());
    m_current->setOutputMark(true);
    // Pictures arrive in decoding order; sorting puts them in output order for the code that walks
    // the list.
    TComSlice::sortPicListByPOC(getPictureList());
    poc = m_current->getPOC();
    picList = &getPictureList();
    setAwaitingFirstSliceOfPicture(true);
  }

  std::vector<Call> calls;
  std::vector<int> finishedPocs;

private:
  TComSPS m_sps;
  TComPic* m_current = nullptr;
  // No unit can carry this value: a POC read from one byte lies between -1 and 254.
  int m_currentPoc = -1000;
};

// Makes inner steps of VexDecTop callable, so a test can check the list between writeOutput and
// flushOutput, which runDecoding would not allow.
class DecTopProbe : public VexDecTop
{
public:
  bool parseInto(const std::vector<std::string>& args) { return dectest::parseDecoderArguments(*this, args); }

  using VexDecTop::flushOutput;
  using VexDecTop::getPocLastDisplay;
  using VexDecTop::openReconFile;
  using VexDecTop::useDecoderTop;
  using VexDecTop::writeOutput;
};

// One slice unit behind a three-byte (or four-byte) start code.
std::string sliceUnit(NalUnitType type, int poc, int fieldCode = 0, bool longStartCode = false)
{
  // The explicit lengths keep the zero bytes of the start code in the string.
  std::string bytes = longStartCode ? std::string("\x00\x00\x00\x01", 4) : std::string("\x00\x00\x01", 3);
  // The type sits above the lowest bit of the first header byte: type 19 becomes 0x26. The next
  // byte holds the temporal id plus one, here 1.
  bytes += char(uint32_t(type) << 1);
  bytes += char(1);
  // POC 0 is stored as 1, so a frame of POC 0 has no two zero bytes in a row that could look like
  // the beginning of a start code.
  bytes += char(poc + 1);
  bytes += char(fieldCode);
  // A last byte other than zero keeps the unit's end distinct from the zeros of the next start
  // code.
  bytes += char(0x80);
  return bytes;
}

std::string endOfSequenceUnit()
{
  // 0x48 is type 36, end of sequence, shifted left by one; the unit is just its header.
  return std::string("\x00\x00\x01\x48\x01", 5);
}

struct LoopRun
{
  std::vector<FakeDecTop::Call> calls;
  std::vector<int> finished;
  std::vector<int> written;
};

// Runs the complete loop over the stream and returns what the fake decoder saw together with what
// reached the file.
LoopRun runLoop(const std::string& stream, const TComSPS& sps)
{
  const std::string bitstream = vextest::tempPath("loop.bin");
  const std::string recon = vextest::tempPath("loop.yuv");
  dectest::writeWholeFile(bitstream, stream);
  // Declared outside the block so that it outlives the application, which works on it through a
  // pointer.
  FakeDecTop fake(sps);
  {
    // The block destroys the application, and with it the output file's writer, before writtenPocs
    // reads the file.
    DecTopProbe app;
    EXPECT_TRUE(app.parseInto({ "-b", bitstream, "-o", recon }));
    app.useDecoderTop(&fake);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(app.runDecoding());
    testing::internal::GetCapturedStdout();
  }
  return { fake.calls, fake.finishedPocs, writtenPocs(recon) };
}

const NalUnitType IDR = NAL_UNIT_CODED_SLICE_IDR_W_RADL;
const NalUnitType TRAIL = NAL_UNIT_CODED_SLICE_TRAIL_R;

TEST(DecoderLoop, UnitStartingAPictureIsReadAgainAfterThePictureIsFinished)
{
  const LoopRun run = runLoop(sliceUnit(IDR, 0, 0, true) + sliceUnit(TRAIL, 1) + sliceUnit(TRAIL, 1) +
                                sliceUnit(TRAIL, 2, 0, true),
                              outputSps(0, 1));
  // Four units make six calls: the second and the fourth each start a picture and are read twice.
  // The third continues POC 1 and needs one call.
  ASSERT_EQ(run.calls.size(), 6u);
  const bool results[] = { false, true, false, false, true, false };
  for (size_t i = 0; i < run.calls.size(); i++)
  {
    EXPECT_EQ(run.calls[i].result, results[i]) << i;
  }
  // Both start-code lengths: the same bytes come back.
  EXPECT_EQ(run.calls[1].bytes, run.calls[2].bytes);
  // The fourth unit has the four-byte start code, the second the three-byte one; stepping back
  // must suit both.
  EXPECT_EQ(run.calls[4].bytes, run.calls[5].bytes);
  // No unit follows POC 2, so the end of the file has to finish it.
  EXPECT_EQ(run.finished, (std::vector<int>{ 0, 1, 2 }));
  EXPECT_EQ(run.written, (std::vector<int>{ 0, 1, 2 }));
}

TEST(DecoderLoop, IdrWritesTheWaitingPicturesFirst)
{
  // Four pictures may wait for reordering: nothing is written before the second IDR.
  const LoopRun run = runLoop(sliceUnit(IDR, 0) + sliceUnit(TRAIL, 2) + sliceUnit(TRAIL, 1) + sliceUnit(IDR, 0) +
                                sliceUnit(TRAIL, 1),
                              outputSps(4, 8));
  EXPECT_EQ(run.finished, (std::vector<int>{ 0, 2, 1, 0, 1 }));
  // Each group is in POC order. Without the output at the second IDR, both pictures of POC 0 would
  // wait in one list and the groups would mix.
  EXPECT_EQ(run.written, (std::vector<int>{ 0, 1, 2, 0, 1 }));
}

TEST(DecoderLoop, EndOfSequenceFinishesThePictureAndTheNextIdrStartsAgain)
{
  const LoopRun run = runLoop(sliceUnit(IDR, 0) + sliceUnit(TRAIL, 1) + endOfSequenceUnit() + sliceUnit(IDR, 0) +
                                sliceUnit(TRAIL, 1) + endOfSequenceUnit() + sliceUnit(IDR, 0),
                              outputSps(0, 1));
  // The last picture follows an end-of-sequence unit and ends the file: it is finished
  // and written too.
  EXPECT_EQ(run.finished, (std::vector<int>{ 0, 1, 0, 1, 0 }));
  // POC 0 returns after each end of sequence and must count as a new picture, not as a repetition.
  EXPECT_EQ(run.written, (std::vector<int>{ 0, 1, 0, 1, 0 }));
}

// Calls writeOutput once on three waiting pictures, then flushes. With reorder count 1, three and
// then two waiting pictures exceed it, so 0 and 1 leave. With buffer size 2, unreferenced pictures
// stop after POC 0 because two remain, while referenced ones still occupy three places and all
// leave. With 3 and 3 neither limit is exceeded.
TEST(DecoderOutput, FramesLeaveByReorderCountOrBufferFullness)
{
  const struct
  {
    uint32_t numReorderPics, maxDecPicBuffering;
    bool referenced;
    std::vector<int> written;
  } cases[] = {
    { 1, 4, true, { 0, 1 } },    // waiting pictures above the reorder count
    { 4, 2, true, { 0, 1, 2 } }, // references keep the buffer full
    { 4, 2, false, { 0 } },      // a written picture that no longer refers frees its place
    { 3, 3, true, {} },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.numReorderPics << " " << c.maxDecPicBuffering << " " << c.referenced);
    const std::string recon = vextest::tempPath("frames.yuv");
    const TComSPS sps = outputSps(c.numReorderPics, c.maxDecPicBuffering);
    TComPicList list = { makePicture(sps, 0, c.referenced), makePicture(sps, 1, c.referenced),
                         makePicture(sps, 2, c.referenced) };
    {
      DecTopProbe app;
      app.parseInto({ "-b", "stream.bin", "-o", recon });
      app.openReconFile(list);
      app.writeOutput(&list);
      EXPECT_EQ(app.getPocLastDisplay(), c.written.empty() ? VexDecTop::POC_NONE_DISPLAYED : c.written.back());
      for (const TComPic* pic : list)
      {
        const bool written = std::find(c.written.begin(), c.written.end(), pic->getPOC()) != c.written.end();
        EXPECT_EQ(pic->getOutputMark(), !written);
        // A written picture keeps its reconstruction mark while it is referenced; only an
        // unreferenced one gives its place free.
        EXPECT_EQ(pic->getReconMark(), !written || c.referenced);
      }
      // The flush writes whatever still waits, empties the list and forgets the last displayed
      // POC, so that a new sequence can start at 0.
      app.flushOutput(&list);
      EXPECT_TRUE(list.empty());
      EXPECT_EQ(app.getPocLastDisplay(), VexDecTop::POC_NONE_DISPLAYED);
    }
    // The expected file is what writeOutput took, followed by the rest in POC order. For { 0 }
    // this adds 1 and 2.
    std::vector<int> all = c.written;
    for (int poc = 0; poc < 3; poc++)
    {
      if (std::find(all.begin(), all.end(), poc) == all.end())
      {
        all.push_back(poc);
      }
    }
    EXPECT_EQ(writtenPocs(recon), all);
  }
}

// Two fields stay until the flush. With four, both pairs leave in one call, although only two
// fields wait once the first pair has gone.
TEST(DecoderOutput, FieldPairsLeaveTogetherOnceThreeFieldsWait)
{
  const int pairBytes = 2 * FRAME_BYTES;
  const struct
  {
    int numFields;
    bool noDisplayOnFirstPair;
    std::vector<int> leftByOutput;  // top POCs of the pairs that writeOutput took
    std::vector<int> writtenInAll;
  } cases[] = {
    { 2, false, {}, { 0 } },
    { 4, false, { 0, 2 }, { 0, 2 } },
    { 4, true, { 0, 2 }, { 2 } },  // taken, but not written
    { 5, false, { 0, 2 }, { 0, 2, 4 } },  // the unpaired last field is written on its own at the flush
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.numFields << " " << c.noDisplayOnFirstPair);
    const std::string recon = vextest::tempPath("fields.yuv");
    const TComSPS sps = outputSps(0, 1);
    TComPicList list;
    for (int poc = 0; poc < c.numFields; poc++)
    {
      // Even POCs are top fields and odd ones bottom fields, so 0 and 1 form the first pair. None
      // is referenced.
      list.push_back(makePicture(sps, poc, false, true, poc % 2 == 0));
    }
    if (c.noDisplayOnFirstPair)
    {
      SEINoDisplay* noDisplay = new SEINoDisplay;
      noDisplay->m_noDisplay = true;
      // The message is attached to the top field alone, yet keeps the whole pair out of the file.
      list.front()->getSEIs().push_back(noDisplay);
    }
    std::vector<int> afterOutput;
    {
      DecTopProbe app;
      app.parseInto({ "-b", "stream.bin", "-o", recon });
      app.openReconFile(list);
      app.writeOutput(&list);
      for (const TComPic* pic : list)
      {
        // A cleared output mark shows that the picture was taken. Counting top fields alone lists
        // each pair once.
        if (!pic->getOutputMark() && pic->isTopField())
        {
          afterOutput.push_back(pic->getPOC());
        }
      }
      app.flushOutput(&list);
      EXPECT_TRUE(list.empty());
    }
    EXPECT_EQ(afterOutput, c.leftByOutput);
    const std::string bytes = dectest::readWholeFile(recon);
    std::vector<int> tops;
    // The step varies, so writtenPocs cannot be used. Five fields give 768 + 768 + 384 bytes, read
    // at 0, 768 and 1536 as POCs 0, 2 and 4; the last step is 384 because less than a pair is
    // left.
    for (size_t at = 0; at < bytes.size();)
    {
      tops.push_back(int(uint8_t(bytes[at])) - 16);
      // A pair is two fields of rows interleaved; an unpaired field is one frame.
      at += bytes.size() - at >= size_t(pairBytes) ? size_t(pairBytes) : size_t(FRAME_BYTES);
    }
    EXPECT_EQ(tops, c.writtenInAll);
  }
}
TEST(DecoderOutput, WindowsAndBitDepthsShapeTheWrittenFrame)
{
  // A 10-bit 16 x 16 picture, 4 columns of conformance cropping on the right, a default
  // display window 4 rows above the bottom.
  TComSPS sps = outputSps(0, 1);
  sps.setBitDepth(CHANNEL_TYPE_LUMA, 10);
  sps.setBitDepth(CHANNEL_TYPE_CHROMA, 10);
  // The arguments are left, right, top and bottom: 12 of the 16 columns remain.
  sps.getConformanceWindow().setWindow(0, 4, 0, 0);
  sps.setVuiParametersPresentFlag(true);
  sps.getVuiParameters()->getDefaultDisplayWindow().setWindow(0, 0, 0, 4);
  const struct
  {
    std::vector<std::string> args;
    // Without options, 12 x 16 luma samples make 288 samples in 4:2:0, or 576 bytes at two bytes
    // each. `-d 8` halves that to 288, and `-w 1` also cuts four rows, which leaves 216.
    // `--WarnUnknowParameter=1` shares the short name `-w` but must not crop, so it stays at 288.
    size_t bytes;
  } cases[] = {
    { {}, 12 * 16 * 3 / 2 * 2 },
    { { "-d", "8" }, 12 * 16 * 3 / 2 },
    { { "--OutputBitDepth=8" }, 12 * 16 * 3 / 2 * 2 },  // chroma stays at 10 bits: two bytes for every plane
    { { "-w", "1", "-d", "8" }, 12 * 12 * 3 / 2 },
    { { "--WarnUnknowParameter=1", "-d", "8" }, 12 * 16 * 3 / 2 },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.bytes);
    const std::string recon = vextest::tempPath("window.yuv");
    TComPicList list = { makePicture(sps, 0) };
    {
      DecTopProbe app;
      std::vector<std::string> args = { "-b", "stream.bin", "-o", recon };
      args.insert(args.end(), c.args.begin(), c.args.end());
      app.parseInto(args);
      app.openReconFile(list);
      // The flush alone writes the single picture, so the output limits play no part in the size.
      app.flushOutput(&list);
    }
    EXPECT_EQ(dectest::readWholeFile(recon).size(), c.bytes);
  }
}
}  // namespace
