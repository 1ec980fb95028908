#pragma once
// Test scenes of the residual and filter syntax: a picture whose first CTU record holds
// one CU, a CABAC writer over a real arithmetic coder or over a recording coder, and a
// parser over the written bytes.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/CuTestPicture.h"
#include "TLibCommon/TComInputBitstream.h"
#include "TLibCommon/TComOutputBitstream.h"
#include "TLibCommon/TComTU.h"
#include "TLibDecoder/TDecBinCoderCABAC.h"
#include "TLibDecoder/TDecSbac.h"
#include "TLibEncoder/TEncBinCoderCABAC.h"
#include "TLibEncoder/TEncSbac.h"

namespace vextest
{
// Records every bin instead of coding it: context bins with their context number.
class RecordingBinCoder : public TEncBinIf
{
public:
  struct Bin
  {
    char kind;  // 'c' context, 'b' bypass, 't' terminating
    uint32_t value;
    int context;  // context number of a context bin, else -1
    bool operator==(const Bin& o) const { return kind == o.kind && value == o.value && context == o.context; }
  };

  void attachBitstream(TComBitIf*) override {}
  void detachBitstream() override {}
  void startCoding() override {}
  void finishCoding() override {}
  void copyCoderState(const TEncBinIf*) override {}
  void flushAndRestart() override {}
  void restart() override {}
  void alignForPcm() override {}
  void writeRawPcmCode(uint32_t, uint32_t) override {}
  void resetBitCounters() override {}
  uint32_t getWrittenBitCount() const override { return uint32_t(bins.size()); }
  void codeContextBin(uint32_t bin, ContextModel& ctx) override
  {
    bins.push_back({ 'c', bin, ctx.getIndex() });
    ctx.update(bin);
  }
  void codeBypassBin(uint32_t bin) override { bins.push_back({ 'b', bin, -1 }); }
  void codeBypassBins(uint32_t value, uint32_t numBins) override
  {
    for (uint32_t i = numBins; i-- > 0;)
    {
      bins.push_back({ 'b', (value >> i) & 1, -1 });
    }
  }
  void codeTerminatingBin(uint32_t bin) override { bins.push_back({ 't', bin, -1 }); }
  void alignRange() override { alignCount++; }

  // The bypass bins as a string of 0 and 1, and the values of the context bins.
  std::string bypassString() const
  {
    std::string s;
    for (const Bin& b : bins)
    {
      if (b.kind == 'b')
      {
        s += char('0' + b.value);
      }
    }
    return s;
  }
  std::vector<Bin> contextBins() const
  {
    std::vector<Bin> out;
    for (const Bin& b : bins)
    {
      if (b.kind == 'c')
      {
        out.push_back(b);
      }
    }
    return out;
  }
  void clear() { bins.clear(); }

  std::vector<Bin> bins;
  int alignCount = 0;
};

// A picture of one CTU (or a row of them) with its first slice; CU of a given size at
// partition 0 of CTU 0.
struct SyntaxScene
{
  CuTestPicture picture;
  TComDataCU* cu;

  SyntaxScene(uint32_t ctuSize, ChromaFormat format, SliceType sliceType, const CuTestPicture::Configure& configure,
              int picWidth = 0, int picHeight = 0)
    : picture(picWidth > 0 ? picWidth : int(ctuSize), picHeight > 0 ? picHeight : int(ctuSize), ctuSize, format,
              sliceType, 32, configure)
  {
    picture.slice()->setSPS(&picture.sps);
    picture.slice()->setPPS(&picture.pps);
    picture.startAll();
    cu = picture.ctu(0);
  }

  // A CU of width x height at partition 0 with the given prediction mode.
  void setCu(uint32_t width, uint32_t height, PredMode mode)
  {
    cu->setSizeSubParts(width, height, 0);
    cu->setPredModeSubParts(mode);
  }
};

// A writer over a real arithmetic coder; bytes() ends the slice segment.
struct CabacWriter
{
  TComOutputBitstream bitstream;
  TEncBinCABAC binCoder;
  TEncSbac sbac;

  explicit CabacWriter(TComSlice* slice)
  {
    sbac.init(&binCoder);
    sbac.setOutputBitstream(&bitstream);
    sbac.initSliceContexts(slice);
  }
  std::vector<uint8_t> bytes()
  {
    sbac.codeTerminatingBin(1);
    sbac.finishSliceData();
    bitstream.write(1, 1);
    bitstream.padWithZeros();
    return bitstream.getByteVector();
  }
};

// A writer over the recording coder.
struct RecordingWriter
{
  RecordingBinCoder recorder;
  TEncSbac sbac;

  explicit RecordingWriter(TComSlice* slice)
  {
    sbac.init(&recorder);
    sbac.initSliceContexts(slice);
  }
};

// A parser over written bytes; finish() checks that the slice segment ends there.
struct CabacReader
{
  TComInputBitstream bitstream;
  TDecBinCABAC binDecoder;
  TDecSbac sbac;

  CabacReader(const std::vector<uint8_t>& bytes, TComSlice* slice)
  {
    bitstream.getFifo() = bytes;
    sbac.init(&binDecoder);
    sbac.setInputBitstream(&bitstream);
    sbac.initSliceContexts(slice);
  }
  void finish()
  {
    uint32_t last = 0;
    sbac.parseTerminatingBin(last);
    EXPECT_EQ(last, 1u);
    EXPECT_FALSE(sbac.hasDecodingError()) << sbac.getDecodingError();
  }
};
}  // namespace vextest
