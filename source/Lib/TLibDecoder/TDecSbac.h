#pragma once
// The CABAC syntax parser of the slice data: reads what TEncSbac writes, with the same
// binarisations and the same context sets (CabacContexts), and stores the values in the
// CU record.
//
// A value that the stream gives but the record cannot hold (an index beyond its
// candidate list, an intra direction out of range) is clamped to a safe value and
// raised as a decoding error: the caller checks hasDecodingError() after each CTU and
// stops decoding the slice with the message.
//
// Sources: TDecSbac.cpp (contexts, slice set-up, stored states, binarisation readers,
// plain bins), TDecSbacCu.cpp (CU and prediction syntax), TDecSbacResidual.cpp
// (transform and coefficient syntax), TDecSbacFilter.cpp (SAO, CNN flags, ALF value
// codes, end of slice segment and substream).

#include <cstdint>

#include "TDecBinCoder.h"
#include "TDecEntropyIf.h"
#include "TLibCommon/CabacContexts.h"

struct SaoCtuParams;

class TDecSbac : public TDecEntropyIf
{
public:
  static const int NUM_GOLOMB_RICE_STATISTICS = 4;

  TDecSbac();
  ~TDecSbac() override;
  TDecSbac(const TDecSbac&) = delete;
  TDecSbac& operator=(const TDecSbac&) = delete;

  // The bin decoder every bin comes from (not owned).
  void init(TDecBinIf* p) { m_pcTDecBinIf = p; }
  TDecBinIf* getDecBinIf() { return m_pcTDecBinIf; }
  void uninit() { m_pcTDecBinIf = nullptr; }

  // The contexts in use and the four Golomb-Rice statistics.
  void copyContextsFrom(const TDecSbac* pSrc);
  // Without restore: the probability of every context into entry e of sliceType. With
  // restore: when e is not -1 and slot q of sliceType is in use, loads entry e into both
  // estimates of every context.
  void saveStoredContextStates(TComStats* pcStats, int sliceType, int e, bool restore, int q);
  // For an index other than -1, the stored window shifts of sliceType and index.
  void loadStoredContextStates(int sliceType, int tableIdx, const TComStats* pcStats);

  CabacContexts& getContexts() { return m_contexts; }
  const CabacContexts& getContexts() const { return m_contexts; }
  int getNumContextModels() const { return m_contexts.getNumContextModels(); }
  uint32_t getGolombRiceStatistic(int i) const { return m_golombRiceAdaptationStatistics[i]; }

  // ---- decoding errors of the stream ----
  bool hasDecodingError() const { return m_decodingError != nullptr; }
  // A static message naming what was out of range; null without an error.
  const char* getDecodingError() const { return m_decodingError; }
  void clearDecodingError() { m_decodingError = nullptr; }

  // ---- TDecEntropyIf ----
  void initSliceContexts(TComSlice* pcSlice) override;
  void setInputBitstream(TComInputBitstream* p) override;
  void parseVpsSyntax(TComVPS*) override {}
  void parseSpsSyntax(TComSPS*) override {}
  void parsePpsSyntax(TComPPS*) override {}
  void* getAuxPointer() override { return m_pAuxPointer; }
  void setAuxPointer(void* p) override { m_pAuxPointer = p; }
  void parseStoredContextTable(TComSlice*, TComStats*) override {}
  void parseSliceHeaderSyntax(TComSlice*, ParameterSetManager*, int) override {}

  void parseTerminatingBin(uint32_t& ruiBit) override;
  void finishSliceData(bool endOfSubstream) override;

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
  void parseMvd(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiPUIdx, uint32_t uiDepth,
                RefPicList eRefList) override;
  void parseCrossComponentWeight(TComTU& rTu, ComponentID compID) override;
  void parseIndexedContextBin(uint32_t& ruiBin, uint32_t uiCtxIdx) override;
  void parseCodedBlockFlag(TComTU& rTu, ComponentID compID) override;
  void parseRootCodedBlockFlag(TComDataCU* pcCU, uint32_t& ruiQtRootCbf) override;
  void parseDeltaQp(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void parseChromaQpAdjustment(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth) override;
  void parsePcmSamples(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth) override;
  void parseCoeffNxN(TComTU& rTu, ComponentID compID, uint8_t* codedGroup, int32_t* numNonZeroNotTs) override;
  void parseTransformSkipFlag(TComTU& rTu, ComponentID compID) override;
  void parseLumaTuFlag(TComTU& rTu, ComponentID compID) override;
  void parseTuTernaryIndex(TComTU& rTu, ComponentID compID) override;

  void parseAlfBit(uint32_t& ruiValue) override;
  void parseAlfTruncatedValue(uint32_t& ruiValue, uint32_t uiNumSymbols) override;
  void parseAlfGolombValue(uint32_t& ruiValue) override;
  void parseAlfFlag(uint32_t& ruiValue) override;
  void parseAlfUnsignedValue(uint32_t& ruiValue) override;
  void parseAlfSignedValue(int& riValue) override;
  void parseAlfCtrlDepth(uint32_t& ruiDepth, uint32_t uiMaxDepth) override;
  void parseAlfRangedValue(uint32_t& ruiValue, uint32_t uiMinValue, uint32_t uiDepth) override;
  void parseAlfCtrlFlag(uint32_t& ruiFlag) override;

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

  // ---- SAO and CNN loop-filter flags (called by the slice decoder) ----
  // sliceEnabled: per component; bitDepths: per channel type.
  void parseSaoBlkParam(SaoCtuParams& saoBlkParam, const bool* sliceEnabled, bool leftMergeAvail,
                        bool aboveMergeAvail, const int* bitDepths);
  // flags: three bytes per CTU (Y, Cb, Cr) in raster order; Cr copies Cb.
  void parseCnnLoopFilterCtuFlags(uint8_t* flags, TComDataCU* pcCtu);
  void parseCnnLoopFilterCtuFlag(uint8_t* flags, TComDataCU* pcCtu, uint8_t& ruiFlag, ComponentID compID);

protected:
  // ---- binarisation readers ----
  void parseLastSignificantXY(uint32_t& uiPosLastX, uint32_t& uiPosLastY, int width, int height,
                              ComponentID component, uint32_t uiScanIdx);
  void parseCoeffRemainder(uint32_t& rSymbol, uint32_t rParam, bool useLimitedPrefixLength,
                           int maxLog2TrDynamicRange);
  // Truncated binary code of uiNumSymbols symbols in bypass bins.
  void parseTruncatedBinary(uint32_t& ruiSymbol, uint32_t uiNumSymbols);
  // Exp-Golomb code of order uiCount in bypass bins; values that do not fit 32 bits are
  // the decoding error overflowMessage (naming the syntax element).
  void parseExpGolombBypass(uint32_t& ruiSymbol, uint32_t uiCount, const char* overflowMessage);
  // The inverse of the writer's truncated unary: the first bin with pcBase[0], the later
  // ones with pcBase[iOffset].
  void parseTruncatedUnaryContexts(uint32_t& ruiSymbol, ContextModel* pcBase, int iOffset, uint32_t uiMaxSymbol);
  // One MVD component pair as the writer's codeMvd writes it (quarter-sample units).
  void xReadMvdPair(int& riHor, int& riVer);
  void setDecodingError(const char* message)
  {
    if (m_decodingError == nullptr)
    {
      m_decodingError = message;
    }
  }

  void* m_pAuxPointer;
  TComInputBitstream* m_pcBitstream;
  TDecBinIf* m_pcTDecBinIf;
  CabacContexts m_contexts;
  uint32_t m_golombRiceAdaptationStatistics[NUM_GOLOMB_RICE_STATISTICS];
  const char* m_decodingError;
};
