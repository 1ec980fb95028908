#pragma once
// A decoder top driven by scripts instead of parsers, with a recording GOP decoder: each
// test NAL unit carries one payload byte, the index of its script entry (a parameter set,
// a slice header or an SEI message), so that the decoder top's own logic runs on exactly
// the headers a test describes.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "TLibCommon/TComStats.h"
#include "TLibCommon/TestPictureSet.h"
#include "TLibDecoder/NALread.h"
#include "TLibDecoder/TDecTop.h"

namespace dectest
{
// A slice header as the parser would leave it in the slice pilot.
struct SliceScript
{
  NalUnitType type = NAL_UNIT_CODED_SLICE_IDR_W_RADL;
  int poc = 0;
  SliceType sliceType = I_SLICE;
  std::vector<int> deltas = {};  // short-term reference picture set of the slice
  std::vector<bool> used = {};
  int numRefL0 = 0;
  bool dependent = false;
  uint32_t firstCtu = 0;  // raster address
  int ppsId = 0;
};

// The messages a scripted SEI unit yields.
using SeiScript = std::function<void(SEIMessages&)>;

// The escaped unit with its header and the script index, read back as the application
// does.
inline InputNALUnit makeNalu(NalUnitType type, int scriptIdx = 0, int temporalId = 0, uint32_t layerId = 0)
{
  InputNALUnit nalu;
  std::vector<uint8_t>& bytes = nalu.m_Bitstream.getFifo();
  bytes.push_back(uint8_t((uint32_t(type) << 1) | (layerId >> 5)));
  bytes.push_back(uint8_t(((layerId & 31) << 3) | uint32_t(temporalId + 1)));
  bytes.push_back(uint8_t(scriptIdx + 1));  // never a zero byte
  bytes.push_back(0x80);
  readInputNalUnit(nalu);
  return nalu;
}

// Sends what the code under test prints on standard output to standard error, where a
// death test matches it.
inline void stdoutToStderr()
{
  std::fflush(stdout);
  dup2(fileno(stderr), fileno(stdout));
}

// An SPS of 4:2:0 8-bit pictures of the given size and CTU size.
inline TComSPS makeSps(int id, int width, int height, uint32_t ctuSize, int bitDepth = 8)
{
  TComSPS sps;
  sps.setSPSId(id);
  sps.setPicWidthInLumaSamples(width);
  sps.setPicHeightInLumaSamples(height);
  sps.setCTUSize(ctuSize);
  uint32_t depth = 0;
  while ((4u << depth) < ctuSize)
  {
    depth++;
  }
  sps.setMaxTotalCUDepth(depth);
  sps.setChromaFormatIdc(CHROMA_420);
  sps.setBitDepth(CHANNEL_TYPE_LUMA, bitDepth);
  sps.setBitDepth(CHANNEL_TYPE_CHROMA, bitDepth);
  sps.setBitsForPOC(8);
  return sps;
}

class RecordingGop : public TDecGop
{
public:
  struct SliceCall
  {
    int poc;
    uint32_t sliceIdx;
    NalUnitType type;
  };

  void decodeSliceOfPicture(TComInputBitstream*, TComPic* pic, TComStats*) override
  {
    const TComSlice* slice = pic->getSlice();
    slices.push_back({ slice->getPOC(), pic->getCurrSliceIdx(), slice->getNalUnitType() });
    if (onSlice)
    {
      onSlice(pic);
    }
  }
  void runPictureLoopFilters(TComPic* pic) override
  {
    finished.push_back(pic->getPOC());
    pic->setOutputMark(pic->getSlice(0)->getPicOutputFlag());
    pic->setReconMark(true);
  }

  std::vector<int> slicePocs() const
  {
    std::vector<int> pocs;
    for (const SliceCall& call : slices)
    {
      pocs.push_back(call.poc);
    }
    return pocs;
  }

  std::vector<SliceCall> slices;
  std::vector<int> finished;
  std::function<void(TComPic*)> onSlice;
};

class ScriptedDecTop : public TDecTop
{
public:
  ScriptedDecTop()
  {
    useGopDecoder(&gop);
    createSlicePilot();
    init();
  }
  ~ScriptedDecTop() override
  {
    deletePictureBuffers();
    destroy();
  }

  // Hands one unit in as the application does: a unit that starts a new picture
  // finishes the current one (unless a sequence is still to start) and is handed in
  // again. Returns whether it started one.
  bool feed(const InputNALUnit& unit)
  {
    InputNALUnit nalu(unit);
    if (!decode(nalu, skipFrames, &stats))
    {
      return false;
    }
    if (getAwaitingFirstSliceOfSequence())
    {
      setAwaitingFirstSliceOfPicture(true);
    }
    else
    {
      finish();
    }
    InputNALUnit again(unit);
    EXPECT_FALSE(decode(again, skipFrames, &stats));
    return true;
  }
  void feedAll(const std::vector<InputNALUnit>& units)
  {
    for (const InputNALUnit& unit : units)
    {
      feed(unit);
    }
  }
  void finish()
  {
    int poc = 0;
    TComPicList* list = nullptr;
    finishPicture(poc, list);
  }

  // Script entries; the unit of entry i carries i.
  int addSps(const TComSPS& sps)
  {
    spsScripts.push_back(sps);
    return int(spsScripts.size()) - 1;
  }
  int addPps(int ppsId, int spsId)
  {
    TComPPS pps;
    pps.setPPSId(ppsId);
    pps.setSPSId(spsId);
    ppsScripts.push_back(pps);
    return int(ppsScripts.size()) - 1;
  }
  int addSlice(const SliceScript& slice)
  {
    sliceScripts.push_back(slice);
    return int(sliceScripts.size()) - 1;
  }
  int addSei(const SeiScript& sei)
  {
    seiScripts.push_back(sei);
    return int(seiScripts.size()) - 1;
  }
  // The parameter sets of the usual picture: a default VPS, the SPS and PPS 0.
  std::vector<InputNALUnit> parameterSets(const TComSPS& sps)
  {
    return { makeNalu(NAL_UNIT_VPS), makeNalu(NAL_UNIT_SPS, addSps(sps)),
             makeNalu(NAL_UNIT_PPS, addPps(0, sps.getSPSId())) };
  }
  InputNALUnit slice(const SliceScript& script, int temporalId = 0)
  {
    return makeNalu(script.type, addSlice(script), temporalId);
  }

  TComPic* findPicture(int poc)
  {
    for (TComPic* pic : getPictureList())
    {
      if (pic->getPOC() == poc)
      {
        return pic;
      }
    }
    return nullptr;
  }

  using TDecTop::getTrQuant;

  RecordingGop gop;
  TComStats stats;
  int skipFrames = 0;
  int seiParseCount = 0;
  std::vector<TComSPS> spsScripts;
  std::vector<TComPPS> ppsScripts;
  std::vector<SliceScript> sliceScripts;
  std::vector<SeiScript> seiScripts;

protected:
  static size_t scriptIndex(const InputNALUnit& nalu) { return size_t(nalu.m_Bitstream.getFifo()[2] - 1); }

  bool parseVps(InputNALUnit&, TComVPS& vps) override
  {
    vps.setVPSId(0);
    return true;
  }
  bool parseSps(InputNALUnit& nalu, TComSPS& sps) override
  {
    sps = spsScripts.at(scriptIndex(nalu));
    return true;
  }
  bool parsePps(InputNALUnit& nalu, TComPPS& pps) override
  {
    pps = ppsScripts.at(scriptIndex(nalu));
    return true;
  }
  bool parseSliceHeader(InputNALUnit& nalu, TComSlice& slice, TComStats*) override
  {
    const SliceScript& script = sliceScripts.at(scriptIndex(nalu));
    slice.setPOC(script.poc);
    slice.setSliceType(script.sliceType);
    slice.setPPSId(script.ppsId);
    slice.setDependentSliceSegmentFlag(script.dependent);
    slice.setSliceSegmentCurStartCtuTsAddr(script.firstCtu);
    slice.setSliceSegmentCurEndCtuTsAddr(1000);
    if (!script.dependent)
    {
      slice.setSliceCurStartCtuTsAddr(script.firstCtu);
      slice.setSliceCurEndCtuTsAddr(1000);
    }
    slice.setPicOutputFlag(true);
    *slice.getLocalRPS() = vextest::makeRPS(script.deltas, script.used);
    slice.setRPS(slice.getLocalRPS());
    slice.setNumRefIdx(REF_PIC_LIST_0, script.numRefL0);
    slice.setNumRefIdx(REF_PIC_LIST_1, 0);
    return true;
  }
  bool parseSeiMessages(InputNALUnit& nalu, SEIMessages& messages, const TComSPS*) override
  {
    seiParseCount++;
    seiScripts.at(scriptIndex(nalu))(messages);
    return true;
  }
};
}  // namespace dectest
