// The GOP coding loop over a stand-in slice coder (one slice over the whole picture, a
// fixed payload): coding order, skipped entries, NAL unit types and the order of the
// NAL units in each access unit.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "TEncTopTestSupport.h"
#include "TLibEncoder/TEncGOP.h"
#include "TLibEncoder/TEncSlice.h"
#include "TLibEncoder/TEncTop.h"

namespace
{
// Decides nothing: every slice covers the picture and writes 16 bits. It notes whether
// the picture's CNN flags were all zero when its decision began, then sets every flag, as
// a picture whose blocks all took the network output would.
class StandInSliceCoder : public TEncSlice
{
public:
  void decideSliceCtus(TComPic* pic, bool, bool) override
  {
    TComSlice* slice = pic->getSlice(pic->getCurrSliceIdx());
    slice->setSliceCurEndCtuTsAddr(pic->getNumberOfCtusInFrame());
    slice->setSliceSegmentCurEndCtuTsAddr(pic->getNumberOfCtusInFrame());
    decidedPocs.push_back(slice->getPOC());
    uint8_t* flags = pic->getPicSym()->getCnnLoopFilterFlags();
    const size_t numFlags = size_t(MAX_NUM_COMPONENT) * pic->getNumberOfCtusInFrame();
    cnnFlagsClearAtDecision.push_back(std::all_of(flags, flags + numFlags, [](uint8_t f) { return f == 0; }));
    std::fill_n(flags, numFlags, uint8_t(1));
    decidedPictures.insert(pic);
  }
  void writeSliceData(TComPic*, TComOutputBitstream* substreams, uint32_t& binCount, AlfPictureParams*) override
  {
    substreams[0].write(0xA5C3, 16);
    binCount = 16;
  }
  std::vector<int> decidedPocs;
  std::vector<bool> cnnFlagsClearAtDecision;
  std::set<const TComPic*> decidedPictures;
};

class LoopProbe : public TEncGOP
{
public:
  void useSliceCoder(TEncSlice* coder) { m_pcSliceEncoder = coder; }
};

class LoopTop : public TEncTop
{
public:
  // GOP entries of (POC, temporal id, slice type, reference deltas).
  struct Entry
  {
    int poc;
    int temporalId;
    char type;
    std::vector<int> refs;
  };

  // With fieldCoding the pictures are the 64 x 64 fields of 64 x 128 frames.
  LoopTop(const std::vector<Entry>& entries, int framesToBeEncoded, int intraPeriod, bool fieldCoding = false)
  {
    enctoptest::configureSmallEncoder(*this, int(entries.size()));
    setFramesToBeEncoded(framesToBeEncoded);
    setIntraPeriod(intraPeriod);
    setDecodingRefreshType(intraPeriod > 0 ? 1 : 0);
    setDecodedPictureHashSEIEnabled(1);
    setReWriteParamSetsFlag(true);
    setMaxTempLayer(4);
    for (int t = 0; t < MAX_TLAYER; t++)
    {
      setMaxDecPicBuffering(5, t);
      setLambdaModifier(t, 1.0);
    }
    setIQPFactor(-1.0);
    TComVPS* vps = getVPS();
    vps->setMaxTLayers(4);
    vps->setMaxLayers(1);
    for (int t = 0; t < MAX_TLAYER; t++)
    {
      vps->setMaxDecPicBuffering(5, uint32_t(t));
      vps->setNumReorderPics(4, uint32_t(t));
    }
    for (size_t i = 0; i < entries.size(); i++)
    {
      GOPEntry& e = getGOPEntry(int(i));
      e = GOPEntry();
      e.m_POC = entries[i].poc;
      e.m_temporalId = entries[i].temporalId;
      e.m_sliceType = entries[i].type;
      e.m_QPFactor = 0.4;
      e.m_refPic = true;
      e.m_numRefPicsActive = 2;
      e.m_numRefPics = int(entries[i].refs.size());
      for (size_t r = 0; r < entries[i].refs.size(); r++)
      {
        e.m_referencePics[r] = entries[i].refs[r];
        e.m_usedByCurrPic[r] = 1;
      }
    }
    m_gopCoder = &probe;
    create();
    init(fieldCoding);
    probe.init(this);
    sliceCoder.create(64, 64, CHROMA_420, 64, 64, 4);
    sliceCoder.init(this);
    probe.useSliceCoder(&sliceCoder);
  }
  ~LoopTop() override
  {
    sliceCoder.destroy();
    deletePictureBuffers();
    destroy();
  }

  LoopProbe probe;
  StandInSliceCoder sliceCoder;
};

struct CodedRun
{
  std::vector<std::vector<int>> nalTypes;  // per access unit in coding order
};

// Makes numFrames calls of encode(last, frame, recList, accessUnits, stats) with a flat
// 64-wide frame of frameHeight rows, adding one 64x64 reconstruction buffer (the
// application's pool) before each call; the NAL unit types per access unit of the run.
template <typename Encode> CodedRun codeCalls(int numFrames, int frameHeight, Encode encode)
{
  TComPicYuv frame;
  frame.create(64, frameHeight, CHROMA_420, 64, 64, 4, true);
  frame.clearPlanes();
  std::list<TComPicYuv*> recList;
  std::list<AccessUnitList> accessUnits;
  CodedRun run;
  TComStats stats;
  testing::internal::CaptureStdout();
  for (int i = 0; i < numFrames; i++)
  {
    TComPicYuv* rec = new TComPicYuv;
    rec->create(64, 64, CHROMA_420, 64, 64, 4, true);
    recList.push_back(rec);
    encode(i + 1 == numFrames, &frame, recList, accessUnits, stats);
  }
  testing::internal::GetCapturedStdout();
  for (const AccessUnitList& au : accessUnits)
  {
    std::vector<int> types;
    for (const NALUnitEBSP* unit : au)
    {
      types.push_back(int(unit->m_nalUnitType));
    }
    run.nalTypes.push_back(types);
  }
  for (TComPicYuv* rec : recList)
  {
    rec->destroy();
    delete rec;
  }
  frame.destroy();
  return run;
}

CodedRun codeFrames(LoopTop& top, int numFrames)
{
  return codeCalls(numFrames, 64,
                   [&](bool last, TComPicYuv* frame, std::list<TComPicYuv*>& recList,
                       std::list<AccessUnitList>& accessUnits, TComStats& stats) {
                     int numEncoded = 0;
                     top.encodeFrame(last, frame, frame, IPCOLOURSPACE_UNCHANGED, recList, accessUnits,
                                     numEncoded, &stats);
                   });
}

// Field pairs of numFrames frames through encodeFieldPair, the last call flushing; the
// encoder adds the second field's buffer to the application's one.
void codeFieldPairs(LoopTop& top, int numFrames, bool topFieldFirst)
{
  codeCalls(numFrames, 128,
            [&](bool last, TComPicYuv* frame, std::list<TComPicYuv*>& recList,
                std::list<AccessUnitList>& accessUnits, TComStats& stats) {
              int numEncoded = 0;
              top.encodeFieldPair(last, frame, frame, IPCOLOURSPACE_UNCHANGED, recList, accessUnits, numEncoded,
                                  topFieldFirst, &stats);
            });
}

TEST(TEncGOPLoop, FieldGopsCodeEveryFieldOnceAndSwapTheIrapFieldWithItsPartner)
{
  struct Case
  {
    const char* what;
    int intraPeriod;
    bool efficientIrap;
    std::vector<int> order;
  };
  // Low delay, GOP 4, three frames: fields 0 and 1 alone, then one GOP of POCs 2..5.
  const Case cases[] = {
    { "no IRAP field after the first", -1, true, { 0, 1, 2, 3, 4, 5 } },
    // Period 4: POC 5 is a CRA; its partner POC 4 is the entry before, so the IRAP field
    // is coded first when efficient field-IRAP coding is on.
    { "odd IRAP field", 4, true, { 0, 1, 2, 3, 5, 4 } },
    { "odd IRAP field in entry order", 4, false, { 0, 1, 2, 3, 4, 5 } },
    // Period 3: POC 4 is a CRA whose partner POC 5 is the next entry: the partner first.
    { "even IRAP field", 3, true, { 0, 1, 2, 3, 5, 4 } },
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    LoopTop top({ { 1, 0, 'B', { -1 } }, { 2, 0, 'B', { -1, -2 } }, { 3, 0, 'B', { -1, -3 } },
                  { 4, 0, 'B', { -1, -4 } } },
                6, c.intraPeriod, true);
    top.setEfficientFieldIRAPEnabled(c.efficientIrap);
    codeFieldPairs(top, 3, true);
    EXPECT_EQ(top.sliceCoder.decidedPocs, c.order);
    EXPECT_EQ(top.getNumAllPicCoded(), 6u);
  }
}

TEST(TEncGOPLoop, RandomAccessGopCodesTheReceivedPicturesInGopOrder)
{
  // A hierarchical GOP of 8; five frames code POCs 0, then 4, 2, 1, 3 (entries at POCs
  // 8, 6, 5 and 7 lie beyond the frames to be coded).
  LoopTop top({ { 8, 0, 'B', { -8 } },
                { 4, 1, 'B', { -4, 4 } },
                { 2, 2, 'B', { -2, 2, 6 } },
                { 1, 3, 'B', { -1, 1, 3, 7 } },
                { 3, 3, 'B', { -1, 1, 5 } },
                { 6, 2, 'B', { -2, 2 } },
                { 5, 3, 'B', { -1, 1, 3 } },
                { 7, 3, 'B', { -1, 1 } } },
              5, -1);
  const CodedRun run = codeFrames(top, 5);
  EXPECT_EQ(top.sliceCoder.decidedPocs, (std::vector<int>{ 0, 4, 2, 1, 3 }));
  ASSERT_EQ(run.nalTypes.size(), 5u);
  // The first access unit: the parameter sets, the IDR slice, the picture hash.
  EXPECT_EQ(run.nalTypes[0], (std::vector<int>{ 32, 33, 34, 19, 40 }));
  for (size_t i = 1; i < run.nalTypes.size(); i++)
  {
    SCOPED_TRACE(i);
    ASSERT_EQ(run.nalTypes[i].size(), 2u);  // no parameter sets after the first picture
    EXPECT_LE(run.nalTypes[i][0], int(NAL_UNIT_CODED_SLICE_RASL_R));
    EXPECT_EQ(run.nalTypes[i][1], 40);
  }
  EXPECT_EQ(top.getNumAllPicCoded(), 5u);
}

TEST(TEncGOPLoop, IntraPicturesRepeatTheParameterSetsAndNonReferencesAreTrailN)
{
  // Low delay, GOP 2 with a non-reference second entry; intra period 2 gives a CRA at
  // POC 2 whose I slice repeats the parameter sets (ReWriteParamSetsFlag is on).
  LoopTop top({ { 1, 0, 'B', { -1 } }, { 2, 0, 'B', { -1 } } }, 3, 2);
  top.getGOPEntry(0).m_refPic = false;
  const CodedRun run = codeFrames(top, 3);
  ASSERT_EQ(run.nalTypes.size(), 3u);
  EXPECT_EQ(run.nalTypes[0], (std::vector<int>{ 32, 33, 34, 19, 40 }));
  EXPECT_EQ(run.nalTypes[1], (std::vector<int>{ int(NAL_UNIT_CODED_SLICE_TRAIL_N), 40 }));
  EXPECT_EQ(run.nalTypes[2], (std::vector<int>{ 32, 33, 34, int(NAL_UNIT_CODED_SLICE_CRA), 40 }));
}
// The encoder reuses picture buffers once its list is full; a reused buffer must not
// carry the CNN loop-filter flags of the picture it held before.
TEST(TEncGOPLoop, ReusedPicturesStartWithoutTheCnnFlagsOfTheirLastPicture)
{
  LoopTop top({ { 1, 0, 'B', { -1 } } }, 10, -1);
  codeFrames(top, 10);
  ASSERT_EQ(top.sliceCoder.cnnFlagsClearAtDecision.size(), 10u);
  ASSERT_LT(top.sliceCoder.decidedPictures.size(), 10u) << "no picture buffer was reused";
  for (size_t i = 0; i < top.sliceCoder.cnnFlagsClearAtDecision.size(); i++)
  {
    EXPECT_TRUE(top.sliceCoder.cnnFlagsClearAtDecision[i]) << "picture " << i;
  }
}
}  // namespace
