#pragma once
// The reader of everything outside the CABAC slice data: video, sequence and picture
// parameter sets (TDecCavlc.cpp) and the slice segment header with its entry points
// and stored-context table (TDecCavlcSlice.cpp), exactly the syntax TEncCavlc writes.
//
// Bad input never ends the program here. Every read is checked against the bits left
// in the NAL unit, and every coded count or index is range-checked before it bounds a
// loop, indexes a table or sizes an allocation. A refused unit makes the parse call
// return false; getLastError() then holds one message naming the element and its
// value. The object being filled is the caller's and is only partly written: the
// caller drops it (parameter sets are stored only after a successful parse).

#include <functional>
#include <string>

#include "TLibCommon/ParameterSetManager.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComVPS.h"
#include "SyntaxElementParser.h"

class TComStats;

class TDecCavlc : public SyntaxElementParser
{
public:
  TDecCavlc() {}
  ~TDecCavlc() override {}

  void setInputBitstream(TComInputBitstream* p) { setBitstream(p); }

  // Each reads one whole RBSP (after the two NAL header bytes), trailing bits included.
  // The SPS parse sets the process-wide clipping bit depths (ClipParam::nbBitsY,
  // ClipParam::nbBitsUV); a PPS with adaptive clipping sets ClipParam::cquantiz.
  bool parseVpsSyntax(TComVPS* pcVPS);
  bool parseSpsSyntax(TComSPS* pcSPS);
  bool parsePpsSyntax(TComPPS* pcPPS);

  // The slice segment header into a slice prepared by the decoder top (NAL unit type,
  // temporal id and slice index set). The PPS and its SPS come from the store (the
  // last received of each id). Derives the POC from prevTid0POC (the POC of the
  // previous temporal-id-0 picture) and points the slice's RPS at its own set.
  // Segment addresses are stored in raster scan. Entry-point offsets are kept as read
  // until parseStoredContextTable turns them into substream sizes.
  bool parseSliceHeaderSyntax(TComSlice* pcSlice, ParameterSetManager* parameterSetManager, int prevTid0POC);
  // The stored-context table, then the byte alignment that ends the header (the reader
  // then stands at the first slice-data byte); sets the slice's stored-context index
  // and the substream sizes (entry-point offsets less the emulation-prevention bytes
  // inside each substream).
  bool parseStoredContextTable(TComSlice* pcSlice, TComStats* stats);

  const std::string& getLastError() const { return m_lastError; }

  void* getAuxPointer() const { return m_auxPointer; }
  void setAuxPointer(void* p) { m_auxPointer = p; }

  // True while RBSP data other than the trailing bits is left.
  bool moreRbspData();

private:
  // ---- checked reading: each throws a refusal that the public calls catch ----
  uint32_t xReadCode(uint32_t length, const char* name);
  bool xReadFlag(const char* name);
  uint32_t xReadUvlc(const char* name);
  int32_t xReadSvlc(const char* name);
  // ue(v) at most maxValue.
  uint32_t xReadUvlcMax(const char* name, uint32_t maxValue);
  // se(v) within [lo, hi].
  int32_t xReadSvlcRange(const char* name, int32_t lo, int32_t hi);
  void xReadRbspTrailingBits();
  // Extension data flags up to the trailing bits, then the trailing bits.
  void xSkipExtensionData();
  [[noreturn]] static void refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
  static void checkRange(const char* name, int64_t value, int64_t lo, int64_t hi);

  void parseProfileTier(ProfileTierLevel* ptl);
  void parseProfileTierLevel(TComProfileTierLevel* ptl, int maxNumSubLayersMinus1);
  void parseHrdParameters(TComHRD* hrd, bool commonInfPresent, uint32_t maxNumSubLayersMinus1);
  void parseVUI(TComVUI* vui, const TComSPS* sps);
  void parseScalingList(TComScalingList* scalingList);
  void decodeScalingMatrix(TComScalingList* scalingList, uint32_t sizeId, uint32_t listId);
  void parseShortTermRefPicSet(const TComSPS* sps, TComReferencePictureSet* rps, int idx);

  void xParseVps(TComVPS* pcVPS);
  void xParseSps(TComSPS* pcSPS);
  void xParsePps(TComPPS* pcPPS);
  void xParseSliceHeader(TComSlice* pcSlice, ParameterSetManager* parameterSetManager, int prevTid0POC);
  void xParseLongTermPictures(TComSlice* pcSlice, const TComSPS* sps, TComReferencePictureSet* rps, int pocLsb);
  void xParseRefPicListModification(TComSlice* pcSlice);
  void parsePredWeightTable(TComSlice* pcSlice, const TComSPS* sps);
  void xParseClippingBounds(TComSlice* pcSlice, const TComPPS* pps, bool firstSegment);
  void xParseStoredContextTable(TComSlice* pcSlice, TComStats* stats);
  void xDeriveSubstreamSizes(TComSlice* pcSlice);

  // Runs one parse, turning a refusal into false and its message.
  bool guarded(const std::function<void()>& parse);

  std::string m_lastError;
  void* m_auxPointer = nullptr;
};
