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
#include "common/RecordingBinCoder.h"

namespace vextest
{
// The recording coder of the syntax tests, with the bypass bins as a string, the
// context bins alone, and contexts that may keep their state (as rate estimates assume).
class RecordingBinCoder : public RecordingBinEncoder
{
public:
  using Bin = RecordedBin;

  void codeContextBin(uint32_t bin, ContextModel& ctx) override
  {
    if (adapt)
    {
      RecordingBinEncoder::codeContextBin(bin, ctx);
      return;
    }
    bins.push_back({ 'C', bin, ctx.getIndex() });
  }

  std::string bypassString() const
  {
    std::string s;
    for (const Bin& b : bins)
    {
      if (b.kind == 'B')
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
      if (b.kind == 'C')
      {
        out.push_back(b);
      }
    }
    return out;
  }

  bool adapt = true;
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
