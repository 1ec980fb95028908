#pragma once
// The reader of everything outside the CABAC slice data: video, sequence and picture
// parameter sets (TDecCavlc.cpp) and the slice segment header with its entry points
// and stored-context table (TDecCavlcSlice.cpp), exactly the syntax TEncCavlc writes.
//
// Bad input never ends the program here. Every read is checked against the bits left
// in the NAL unit, and every coded count or index is range-checked before it bounds a
// loop, indexes a table or sizes an allocation. After a refused unit hasError() is
// true and getLastError() holds one message naming the element and its value (each
// parse call clears it). The object being filled is the caller's and is only partly
// written: the caller drops it (store a parameter set only after a successful parse).
//
// Of the TDecEntropyIf operations of the CABAC slice data the CAVLC reader serves the
// delta QP and the ALF value codes; the others are internal errors (TDecCavlcCabacOnly.cpp).

#include <functional>
#include <string>

#include "TLibCommon/ParameterSetManager.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComVPS.h"
#include "SyntaxElementParser.h"
#include "TDecEntropyIf.h"

class TComStats;

class TDecCavlc : public SyntaxElementParser, public TDecEntropyIf
{
public:
  TDecCavlc() {}
  ~TDecCavlc() override {}

  void initSliceContexts(TComSlice* pcSlice) override;
  void setInputBitstream(TComInputBitstream* p) override { setBitstream(p); }

  // Each reads one whole RBSP (after the two NAL header bytes), trailing bits included.
  // The SPS parse sets the process-wide clipping bit depths (ClipParam::nbBitsY,
  // ClipParam::nbBitsUV); a PPS with adaptive clipping sets ClipParam::cquantiz.
  void parseVpsSyntax(TComVPS* pcVPS) override;
  void parseSpsSyntax(TComSPS* pcSPS) override;
  void parsePpsSyntax(TComPPS* pcPPS) override;

  // The slice segment header into a slice prepared by the decoder top (NAL unit type,
  // temporal id and slice index set). The PPS and its SPS come from the store (the
  // last received of each id). Derives the POC from prevTid0POC (the POC of the
  // previous temporal-id-0 picture) and points the slice's RPS at its own set.
  // Segment addresses are stored in raster scan. Entry-point offsets are kept as read
  // until parseStoredContextTable turns them into substream sizes.
  void parseSliceHeaderSyntax(TComSlice* pcSlice, ParameterSetManager* parameterSetManager, int prevTid0POC) override;
  // The stored-context table, then the byte alignment that ends the header (the reader
  // then stands at the first slice-data byte); sets the slice's stored-context index
  // and the substream sizes (entry-point offsets less the emulation-prevention bytes
  // inside each substream).
  void parseStoredContextTable(TComSlice* pcSlice, TComStats* pcStats) override;

  bool hasError() const { return !m_lastError.empty(); }
  const std::string& getLastError() const { return m_lastError; }

  void* getAuxPointer() override { return m_auxPointer; }
  void setAuxPointer(void* p) override { m_auxPointer = p; }

  // True while RBSP data other than the trailing bits is left.
  bool moreRbspData();

  // ---- end of slice segment ----
  // 1 when at most 8 bits are left and they are a 1 followed by zeros; reads nothing.
  void parseTerminatingBin(uint32_t& ruiBit) override;
  // Checks that the substream ends here (endOfSubstream) or that only zero bytes follow.
  void finishSliceData(bool endOfSubstream) override;

  // ---- CU syntax: only the delta QP is served ----
  void parseMvpIndex(int& riMVPIdx) override;
  void parseCuSkipFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void parseInterSliceCuFlag(TComDataCU* pcCtu, uint32_t uiAbsPartIdx, uint32_t uiDepth) override;
  void parseCuNeighbourFlag(TComDataCU* pcCtu, uint32_t uiAbsPartIdx) override;
  void parseChannelNeighbourFlag(TComDataCU* pcCtu, ChannelType chType) override;
  void parseObmcFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void parseiMVFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void parseIllumCompFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void parseTransquantBypassFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth) override;
  void parseQtSplitFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth) override;
  void parseBTSplitMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiWidth, uint32_t uiHeight,
                        uint32_t uiBTDepth) override;
  void parseMergeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void parseLumaSecondaryTransformIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth) override;
  void parseChromaSecondaryTransformIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth) override;
  void parseMergeIndex(TComDataCU* pcCU, uint32_t& ruiMergeIndex) override;
  void parseFRUCMgrMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void parsePredModeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void parseLumaIntraMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void parseChromaIntraMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void parseInterDirection(TComDataCU* pcCU, uint32_t& ruiInterDir, uint32_t uiAbsPartIdx) override;
  void parseRefIndex(TComDataCU* pcCU, int& riRefFrmIdx, RefPicList eRefList) override;
  void parseMvd(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiPUIdx, uint32_t uiDepth, RefPicList eRefList) override;
  void parseCrossComponentWeight(TComTU& rTu, ComponentID compID) override;
  void parseIndexedContextBin(uint32_t& ruiBin, uint32_t uiCtxIdx) override;
  void parseCodedBlockFlag(TComTU& rTu, ComponentID compID) override;
  void parseRootCodedBlockFlag(TComDataCU* pcCU, uint32_t& ruiQtRootCbf) override;
  // se(v) delta; the QP, wrapped into the QP range, is stored for the quantisation
  // group and as the CU's coded QP.
  void parseDeltaQp(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void parseChromaQpAdjustment(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth) override;
  void parsePcmSamples(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth) override;
  void parseCoeffNxN(TComTU& rTu, ComponentID compID, uint8_t* codedGroup, int32_t* numNonZeroNotTs) override;
  void parseTransformSkipFlag(TComTU& rTu, ComponentID compID) override;
  void parseLumaTuFlag(TComTU& rTu, ComponentID compID) override;
  void parseTuTernaryIndex(TComTU& rTu, ComponentID compID) override;

  // ---- ALF value codes ----
  void parseAlfBit(uint32_t& ruiValue) override;
  void parseAlfTruncatedValue(uint32_t& ruiValue, uint32_t uiNumSymbols) override;
  void parseAlfGolombValue(uint32_t& ruiValue) override;
  void parseAlfFlag(uint32_t& ruiValue) override;
  void parseAlfUnsignedValue(uint32_t& ruiValue) override;
  void parseAlfSignedValue(int& riValue) override;
  void parseAlfCtrlDepth(uint32_t& ruiDepth, uint32_t uiMaxDepth) override;
  // uiMinValue plus the bits of (uiMinValue x 4^depth) - uiMinValue.
  void parseAlfRangedValue(uint32_t& ruiValue, uint32_t uiMinValue, uint32_t uiDepth) override;
  void parseAlfCtrlFlag(uint32_t& ruiFlag) override;

  // ---- plain bins and the remaining CU syntax: CABAC only ----
  uint32_t parseContextFlag() override;
  uint32_t parseBypassBin() override;
  uint32_t parseBypassBinAlt() override;
  uint32_t parseTwoBypassBits() override;
  void parseCuTernaryIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void parseEmtCuFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, bool bCodeCuFlag) override;
  void parseAffineFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void parseAffineMvd(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiPUIdx, uint32_t uiDepth,
                      RefPicList eRefList) override;
  void parseAffineTypeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void parseMergeComplexFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void parseMergeComplexIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t& ruiIndex) override;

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

  struct SubLayerOrdering
  {
    uint32_t maxDecPicBuffering;
    uint32_t numReorderPics;
    uint32_t maxLatency;
  };
  // The four offsets of a window (element names prefix_left_offset ...), in luma samples.
  Window xParseWindow(const TComSPS* sps, const char* prefix, const char* what);
  void xParseTimingInfo(TimingInfo* timing, const char* prefix);
  void xParseSubLayerOrdering(const char* prefix, uint32_t numSubLayers,
                              const std::function<void(uint32_t, const SubLayerOrdering&)>& store);
  // The extension-present flag and the eight extension flags; true when an extension
  // other than the range extension follows.
  bool xParseExtensionFlags(const char* prefix, bool& rangeExtension);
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

  // Runs one parse; a refusal becomes the message of getLastError().
  void guarded(const std::function<void()>& parse);

  std::string m_lastError;
  void* m_auxPointer = nullptr;
};
