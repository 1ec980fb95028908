#pragma once
// The CABAC syntax writer of the slice data: CU and prediction syntax, residual, SAO,
// ALF and CNN loop-filter flags, each binarised onto the bin coder it is given (a
// TEncBinCABAC that writes, or a TEncBinCABACCounter that prices). The context sets and
// their init tables are shared with the decoder (CabacContexts).
//
// Sources: TEncSbac.cpp (contexts, slice set-up, state copies, bit-cost records),
// TEncSbacCu.cpp (CU and prediction syntax), TEncSbacResidual.cpp (transform and
// coefficient syntax), TEncSbacFilter.cpp (SAO, CNN flags and ALF value codes).

#include <cstdint>

#include "TEncBinCoder.h"
#include "TEncEntropyIf.h"
#include "TLibCommon/CabacContexts.h"

struct SaoComponentParams;
class TEncBinCABACCounter;

class TEncSbac : public TEncEntropyIf
{
public:
  static const int NUM_GOLOMB_RICE_STATISTICS = 4;

  TEncSbac();
  ~TEncSbac() override;
  TEncSbac(const TEncSbac&) = delete;
  TEncSbac& operator=(const TEncSbac&) = delete;

  // The bin coder every bin goes to (not owned).
  void init(TEncBinIf* p);
  TEncBinIf* getEncBinIf() { return m_pcBinIf; }
  void uninit() { init(nullptr); }

  // ---- writer-state copies (the bin coder state, every context in use and the four
  // Golomb-Rice counters; loadContexts and loadContextsAndCounters leave the coder) ----
  void load(const TEncSbac* pSrc);
  void store(TEncSbac* pDest) const;
  void loadContexts(const TEncSbac* pSrc);
  void loadContextsAndCounters(const TEncSbac* pSrc) { loadContexts(pSrc); }
  // The bin coder state and the luma intra-mode contexts only.
  void loadIntraDirModeLuma(const TEncSbac* pSrc);

  // ---- stored states of TComStats ----
  // mode 0: records the probability of every context in use into entry (0..51) of
  // sliceType. Other modes: when entry is not -1 and record recordIdx of sliceType holds
  // a non-zero stored-context count, loads those probabilities into both estimates.
  void storeContextStatesForQp(TComStats* pcStats, int sliceType, int entry, int mode, int recordIdx);
  // Unless entry is -1, the window shift of every context in use from the store.
  void loadContextWindowSizes(int sliceType, int entry, const TComStats* pcStats);

  CabacContexts& getContexts() { return m_contexts; }
  const CabacContexts& getContexts() const { return m_contexts; }
  int getNumContextModels() const { return m_contexts.getNumContextModels(); }
  uint32_t getGolombRiceStatistic(int i) const { return m_golombRiceAdaptationStatistics[i]; }

  // ---- TEncEntropyIf ----
  void initSliceContexts(TComSlice* pcSlice) override;
  SliceType chooseCabacInitTable(TComSlice* pcSlice) override;
  void setOutputBitstream(TComBitIf* p) override;
  void resetBitCount() override;
  uint32_t getWrittenBitCount() override;

  void codeVpsSyntax(const TComVPS* pcVPS) override;
  void codeSpsSyntax(const TComSPS* pcSPS) override;
  void codePpsSyntax(const TComPPS* pcPPS) override;
  void codeSliceHeaderSyntax(TComSlice* pcSlice) override;
  void codeEntryPointOffsets(TComSlice* pcSlice) override;
  void codeStoredContextTable(TComSlice* pcSlice, TComStats* pcStats) override;

  void codeTerminatingBin(uint32_t uiBin) override;
  void finishSliceData() override;

  void codeMvpIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList) override;
  void codeTransquantBypassFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeCuSkipFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeInterSliceCuFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeChannelNeighbourFlag(TComDataCU* pcCU, ChannelType chType) override;
  void codeCuNeighbourFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeLumaSecondaryTransformIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth) override;
  void codeChromaSecondaryTransformIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth) override;
  void codeiMVFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeObmcFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeIllumCompFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeMergeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeMergeIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeCabacOnlyPartFlag(ComponentID compID, const uint8_t* flags, TComDataCU* pcCtu) override;
  void codeFRUCMgrMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiPUIdx) override;
  void codeQtSplitFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth) override;
  void codeBTSplitMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiWidth, uint32_t uiHeight) override;
  void codePredModeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codePcmSamples(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeIndexedContextBin(uint32_t uiBin, uint32_t uiCtxIdx) override;

  void codeCodedBlockFlag(TComTU& rTu, ComponentID compID, bool lowestLevel) override;
  void codeRootCodedBlockFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeZeroCodedBlockFlag(TComTU& rTu, ChannelType chType) override;
  void codeZeroRootCodedBlockFlag() override;

  void codeLumaIntraMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool isMultiple, const int* mpmList) override;
  void codeChromaIntraMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeInterDirection(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeRefIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList) override;
  void codeMvd(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList) override;

  void codeCrossComponentWeight(TComTU& rTu, ComponentID compID) override;
  void codeDeltaQp(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeChromaQpAdjustment(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeCoeffNxN(TComTU& rTu, TCoeff* pcCoef, ComponentID compID, uint32_t& absSum, int& numNonZeroNotTs) override;
  void codeTransformSkipFlag(TComTU& rTu, ComponentID compID) override;
  void codeLumaTuFlag(TComTU& rTu, ComponentID compID) override;

  void codeSaoCtuParams(const SaoCtuParams& ctuParams, int lumaBitDepth, int chromaBitDepth, const bool* sliceEnabled,
                        bool leftMergeAvail, bool aboveMergeAvail, bool onlyMergeInfo) override;
  // One component's SAO type and offsets; the SAO encoder prices candidates with it.
  void codeSaoComponentOffsets(ComponentID compIdx, const SaoComponentParams& ctbParam, bool sliceEnabled,
                               int bitDepth);

  void storeContextStates(CoeffBitEstimates* pcEstimates, uint32_t width, uint32_t height, ChannelType chType,
                          COEFF_SCAN_TYPE scanType) override;
  void fillContextBitCosts(ModeBitCosts* pcCosts) override;

  void codeTuTernaryIndex(TComTU& rTu, ComponentID compID) override;

  void* getAuxPointer() override { return m_pAuxPointer; }
  void setAuxPointer(void* p) override { m_pAuxPointer = p; }

  void codeAlfTruncatedValue(uint32_t uiValue, uint32_t uiMaxSymbol) override;
  void codeAlfGolombValue(uint32_t uiValue) override;
  void codeAlfFlag(uint32_t uiValue) override;
  int getAlfCtrl() override { return m_iAlfCtrl; }
  int getAlfCtrlDepth() override { return m_iAlfCtrlDepth; }
  void setAlfCtrl(int iAlfCtrl) override { m_iAlfCtrl = iAlfCtrl; }
  void setAlfCtrlDepth(int iAlfCtrlDepth) override { m_iAlfCtrlDepth = iAlfCtrlDepth; }
  void codeAlfCtrlDepth(uint32_t uiMaxTotalCUDepth) override;
  void codeAlfBit(uint32_t uiValue) override;
  void codeAlfUnsignedValue(uint32_t uiValue) override;
  void codeAlfSignedValue(int iValue) override;
  void codeAlfRangedValue(uint32_t uiValue, uint32_t uiMinValue) override;
  void codeAlfCtrlFlag(uint32_t uiFlag) override;

  void codeCuTernaryIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeEmtCuFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, bool bCodeCuFlag) override;

  void codeAffineFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeMergeComplexFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeMergeComplexIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeAffineTypeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;

  void codeTwoBypassBits(uint32_t uiCode) override;
  void codeContextFlag(uint32_t uiFlag) override;
  void codeBypassBin(uint32_t uiBin) override;
  void codeBypassBinAlt(uint32_t uiBin) override;

protected:
  // ---- binarisations ----
  // Nothing for uiMaxSymbol 0; else the bin (v != 0) with ctx[0], v - 1 ones with
  // ctx[offset] and, below the maximum, a terminating 0 with ctx[offset].
  void xCodeTruncatedUnary(uint32_t uiSymbol, ContextModel* pcBase, int iOffset, uint32_t uiMaxSymbol);
  // Exp-Golomb code of order uiCount, as one run of at most 32 bypass bins.
  void xCodeExpGolombBypass(uint32_t uiSymbol, uint32_t uiCount);
  // Truncated binary code of uiSymbol < uiMaxSymbol in bypass bins (the ALF code too).
  void xCodeTruncatedBinary(uint32_t uiSymbol, uint32_t uiMaxSymbol);
  void xCodeLastCoeffPosition(uint32_t uiPosX, uint32_t uiPosY, int width, int height, ComponentID component,
                              uint32_t uiScanIdx);
  void xCodeCoeffRemainder(uint32_t uiSymbol, uint32_t rParam, bool useLimitedPrefixLength,
                           int maxLog2TrDynamicRange);

  TComBitIf* m_pcBitIf;
  TEncBinIf* m_pcBinIf;
  // m_pcBinIf when it is a counter: the coefficient syntax then prices its bins
  // straight into the counter's totals.
  TEncBinCABACCounter* m_pcCounter;
  CabacContexts m_contexts;
  int m_iAlfCtrl;
  int m_iAlfCtrlDepth;
  uint32_t m_golombRiceAdaptationStatistics[NUM_GOLOMB_RICE_STATISTICS];
  void* m_pAuxPointer;
};
