#pragma once
// Helpers of the SEI writer and reader tests: parameter sets with given HRD flags,
// owned message lists, and the write and read of whole SEI NAL units.

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "TLibCommon/SEI.h"
#include "TLibCommon/TComOutputBitstream.h"
#include "TLibCommon/TComSPS.h"
#include "TLibDecoder/SEIread.h"
#include "TLibEncoder/SEIwrite.h"

namespace vextest
{
struct HrdFlags
{
  bool nal = true;
  bool vcl = false;
  bool subPic = false;
  bool subPicInPt = false;
  bool frameField = false;
  uint32_t cpbCntMinus1 = 0;
};

// An SPS whose VUI carries HRD parameters with the given flags and short, distinct
// delay lengths (so a length mix-up changes the bits).
inline void configureHrd(TComSPS& sps, const HrdFlags& f)
{
  sps.setVuiParametersPresentFlag(true);
  TComVUI& vui = *sps.getVuiParameters();
  vui.setHrdParametersPresentFlag(true);
  vui.setFrameFieldInfoPresentFlag(f.frameField);
  TComHRD& hrd = *vui.getHrdParameters();
  hrd.setNalHrdParametersPresentFlag(f.nal);
  hrd.setVclHrdParametersPresentFlag(f.vcl);
  hrd.setSubPicCpbParamsPresentFlag(f.subPic);
  hrd.setSubPicCpbParamsInPicTimingSEIFlag(f.subPicInPt);
  hrd.setCpbRemovalDelayLengthMinus1(9);
  hrd.setDpbOutputDelayLengthMinus1(6);
  hrd.setInitialCpbRemovalDelayLengthMinus1(17);
  hrd.setDuCpbRemovalDelayLengthMinus1(4);
  hrd.setDpbOutputDelayDuLengthMinus1(7);
  hrd.setCpbCntMinus1(0, f.cpbCntMinus1);
}

// A message list that deletes its messages.
struct OwnedSeis
{
  SEIMessages list;
  OwnedSeis() {}
  explicit OwnedSeis(SEI* sei) { list.push_back(sei); }
  OwnedSeis(const OwnedSeis&) = delete;
  OwnedSeis& operator=(const OwnedSeis&) = delete;
  ~OwnedSeis() { clearSeiMessageList(list); }
};

// The RBSP of one SEI NAL unit holding the list.
inline std::vector<uint8_t> writeSeiRbsp(const SEIMessages& list, const TComSPS* sps)
{
  TComOutputBitstream bs;
  SEIWriter writer;
  writer.writeSeiMessageList(bs, list, sps, false);
  return bs.getByteVector();
}

// The bytes of one message as nested messages are written: type, size, payload.
inline std::vector<uint8_t> writeSeiMessageBytes(const SEI& sei, const TComSPS* sps)
{
  SEIMessages one{ const_cast<SEI*>(&sei) };
  TComOutputBitstream bs;
  SEIWriter writer;
  writer.writeSeiMessageList(bs, one, sps, true);
  return bs.getByteVector();
}

inline void readSeiRbsp(const std::vector<uint8_t>& rbsp, SEIMessages& out, NalUnitType type, const TComSPS* sps,
                        std::ostream* text = nullptr)
{
  TComInputBitstream in;
  in.getFifo() = rbsp;
  SEIReader reader;
  reader.parseSeiMessages(&in, out, type, sps, text);
}
}  // namespace vextest
