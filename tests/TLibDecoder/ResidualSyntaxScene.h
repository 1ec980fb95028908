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
    if (adapt)
    {
      ctx.update(bin);
    }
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
  bool adapt = true;  // false: contexts keep their state, as the rate estimates assume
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

// Ends every written test stream, so that a parser that reads more or fewer bins than
// were written fails on it.
static const uint32_t STREAM_SENTINEL = 0xA5C3;
static const int STREAM_SENTINEL_BINS = 16;

// A writer over a real arithmetic coder; bytes() adds the sentinel and ends the slice
// segment.
template <typename Sbac> struct BasicCabacWriter
{
  TComOutputBitstream bitstream;
  TEncBinCABAC binCoder;
  Sbac sbac;

  explicit BasicCabacWriter(TComSlice* slice)
  {
    sbac.init(&binCoder);
    sbac.setOutputBitstream(&bitstream);
    sbac.initSliceContexts(slice);
  }
  std::vector<uint8_t> bytes()
  {
    binCoder.codeBypassBins(STREAM_SENTINEL, STREAM_SENTINEL_BINS);
    sbac.codeTerminatingBin(1);
    sbac.finishSliceData();
    bitstream.write(1, 1);
    bitstream.padWithZeros();
    return bitstream.getByteVector();
  }
};

using CabacWriter = BasicCabacWriter<TEncSbac>;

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

// A parser over written bytes; finish() checks the sentinel and that the slice segment
// ends there.
template <typename Sbac> struct BasicCabacReader
{
  TComInputBitstream bitstream;
  TDecBinCABAC binDecoder;
  Sbac sbac;

  BasicCabacReader(const std::vector<uint8_t>& bytes, TComSlice* slice)
  {
    bitstream.getFifo() = bytes;
    sbac.init(&binDecoder);
    sbac.setInputBitstream(&bitstream);
    sbac.initSliceContexts(slice);
  }
  void finish()
  {
    uint32_t sentinel = 0;
    binDecoder.decodeBypassBins(sentinel, STREAM_SENTINEL_BINS);
    EXPECT_EQ(sentinel, STREAM_SENTINEL) << "the parser read more or fewer bins than were written";
    uint32_t last = 0;
    sbac.parseTerminatingBin(last);
    EXPECT_EQ(last, 1u);
    EXPECT_FALSE(sbac.hasDecodingError()) << sbac.getDecodingError();
  }
};
using CabacReader = BasicCabacReader<TDecSbac>;
}  // namespace vextest
