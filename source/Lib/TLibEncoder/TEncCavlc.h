#pragma once
// The writer of everything outside the CABAC slice data: the video, sequence and
// picture parameter sets (TEncCavlc.cpp) and the slice segment header with its entry
// points and stored-context table (TEncCavlcSlice.cpp). Every order, width and
// condition here is bitstream format: TDecCavlc reads exactly this syntax.
//
// Slice NAL unit layout: slice segment header (its entry points directly after
// slice_loop_filter_across_slices_enabled_flag), the stored-context table, the stop bit
// and byte alignment, then the slice data. The entry-point offsets are the sizes of the
// coded substreams, so the header is written once the slice data is coded.
//
// Of the TEncEntropyIf operations that serve the CABAC slice data, the CAVLC writer
// implements the delta QP and the ALF value codes; the slice-context operations have
// no effect; every other one is an internal error (TEncCavlcCabacOnly.cpp).

#include <functional>

#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComVPS.h"
#include "SyntaxElementWriter.h"
#include "TEncEntropyIf.h"

class TComStats;

class TEncCavlc : public SyntaxElementWriter, public TEncEntropyIf
{
public:
  TEncCavlc() {}
  ~TEncCavlc() override;

  // ---- slice, output and bit count ----
  void initSliceContexts(TComSlice*) override {}
  SliceType chooseCabacInitTable(TComSlice* pcSlice) override;
  void setOutputBitstream(TComBitIf* p) override { setBitstream(p); }
  void resetBitCount() override { m_pcBitIf->resetCount(); }
  uint32_t getWrittenBitCount() override { return m_pcBitIf->getWrittenBitCount(); }

  // ---- headers ----
  // Each parameter set as one RBSP, rbsp trailing bits included.
  void codeVpsSyntax(const TComVPS* pcVPS) override;
  void codeSpsSyntax(const TComSPS* pcSPS) override;
  void codePpsSyntax(const TComPPS* pcPPS) override;
  // The slice segment header, entry points included. Sets both active reference counts
  // of an I slice to 0, the L1 count of a P slice to 0 and stores the cabac_init_flag
  // it writes. The slice's picture supplies the CTU address map and the clipping bounds.
  void codeSliceHeaderSyntax(TComSlice* pcSlice) override;
  // num_entry_point_offsets and the offsets from the slice's substream sizes (bytes);
  // nothing unless the PPS enables tiles or entropy-coding sync. The slice header
  // writes them in their place: call this alone only to count their bits.
  void codeEntryPointOffsets(TComSlice* pcSlice) override;
  // The stored-context table of the slice's entry of pcStats, then the stop bit and
  // the byte alignment that end the header.
  void codeStoredContextTable(TComSlice* pcSlice, TComStats* pcStats) override;

  // st_ref_pic_set(idx); the slice-header form may code the reference set's distance.
  void codeShortTermRps(const TComReferencePictureSet* rps, bool calledFromSliceHeader, int idx);

  // ---- end of slice segment: nothing to write ----
  void codeTerminatingBin(uint32_t) override {}
  void finishSliceData() override {}

  // ---- CU, prediction and residual syntax: CABAC only ----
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
  // Prints "only supported in CABAC" and ends the program.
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
  // se(v) of the CU's QP less its predicted QP, wrapped into the QP range.
  void codeDeltaQp(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeChromaQpAdjustment(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeCoeffNxN(TComTU& rTu, TCoeff* pcCoef, ComponentID compID, uint32_t& absSum, int& numNonZeroNotTs) override;
  void codeTransformSkipFlag(TComTU& rTu, ComponentID compID) override;
  void codeLumaTuFlag(TComTU& rTu, ComponentID compID) override;
  // Prints "only supported in CABAC" and ends the program.
  void codeSaoCtuParams(const SaoCtuParams& ctuParams, int lumaBitDepth, int chromaBitDepth, const bool* sliceEnabled,
                        bool leftMergeAvail, bool aboveMergeAvail, bool onlyMergeInfo) override;
  void storeContextStates(CoeffBitEstimates*, uint32_t, uint32_t, ChannelType, COEFF_SCAN_TYPE) override {}
  void fillContextBitCosts(ModeBitCosts*) override {}
  void codeTuTernaryIndex(TComTU& rTu, ComponentID compID) override;
  void codeCuTernaryIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeEmtCuFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, bool bCodeCuFlag) override;
  void codeAffineFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeMergeComplexFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeMergeComplexIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  void codeAffineTypeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) override;
  // Print "Not supported" before failing.
  void codeTwoBypassBits(uint32_t uiCode) override;
  void codeContextFlag(uint32_t uiFlag) override;
  void codeBypassBin(uint32_t uiBin) override;
  void codeBypassBinAlt(uint32_t uiBin) override;

  void* getAuxPointer() override { return m_auxPointer; }
  void setAuxPointer(void* p) override { m_auxPointer = p; }

  // ---- ALF value codes ----
  void codeAlfTruncatedValue(uint32_t uiValue, uint32_t uiMaxSymbol) override;
  void codeAlfGolombValue(uint32_t uiValue) override;
  void codeAlfFlag(uint32_t uiValue) override;
  int getAlfCtrl() override { return m_alfCtrl; }
  int getAlfCtrlDepth() override { return m_alfCtrlDepth; }
  void setAlfCtrl(int iAlfCtrl) override { m_alfCtrl = iAlfCtrl; }
  void setAlfCtrlDepth(int iAlfCtrlDepth) override { m_alfCtrlDepth = iAlfCtrlDepth; }
  // The held control depth as truncated unary of maximum uiMaxTotalCUDepth - 1.
  void codeAlfCtrlDepth(uint32_t uiMaxTotalCUDepth) override;
  void codeAlfBit(uint32_t uiValue) override { code(uiValue, 1); }
  void codeAlfUnsignedValue(uint32_t uiValue) override { uvlc(uiValue); }
  void codeAlfSignedValue(int iValue) override { svlc(iValue); }
  // uiValue - uiMinValue in the bits of (uiMinValue << 2 x depth) - uiMinValue.
  void codeAlfRangedValue(uint32_t uiValue, uint32_t uiMinValue) override;
  void codeAlfCtrlFlag(uint32_t uiFlag) override { code(uiFlag, 1); }

private:
  void code(uint32_t value, uint32_t length) { writeFixedLengthCode(value, length); }
  void uvlc(uint32_t value) { writeUnsignedExpGolomb(value); }
  void svlc(int32_t value) { writeSignedExpGolomb(value); }
  void flag(bool value) { writeOneBit(value ? 1 : 0); }

  // The DPB size, reorder count and latency value of one sub-layer.
  struct SubLayerOrdering
  {
    uint32_t maxDecPicBuffering;
    uint32_t numReorderPics;
    uint32_t maxLatency;
  };
  void codeTimingInfo(const TimingInfo* timing);
  void codeWindow(const Window& window, ChromaFormat format);
  void codeSubLayerOrdering(uint32_t numSubLayers, const std::function<SubLayerOrdering(uint32_t)>& values);
  // The extension-present flag and, when set, the eight extension flags (range only).
  void codeExtensionFlags(bool rangeExtension);
  void codeProfileTier(const ProfileTierLevel* ptl);
  void codePTL(const TComProfileTierLevel* ptl, bool profilePresent, int maxNumSubLayersMinus1);
  void codeHrdParameters(const TComHRD* hrd, bool commonInfPresent, uint32_t maxNumSubLayersMinus1);
  void codeVUI(const TComVUI* vui, const TComSPS* sps);
  void codeScalingList(const TComScalingList& scalingList);
  void codeScalingMatrix(const TComScalingList& scalingList, uint32_t sizeId, uint32_t listId);

  void codeLongTermPictures(const TComSlice* pcSlice, const TComReferencePictureSet* rps);
  void codeRefPicListModification(const TComSlice* pcSlice);
  void codePredWeightTable(const TComSlice* pcSlice);
  void codeClippingBounds(const TComSlice* pcSlice);
  // The first SPS long-term entry with this POC LSB and used flag, or -1.
  static int findMatchingLongTermPicture(const TComSPS* sps, int pocLsb, bool used);
  // The used flags of a stored-context entry as runs of clear flags.
  void xCodeContextTableEntry(const uint8_t* usedFlags);

  int m_alfCtrl = 0;
  int m_alfCtrlDepth = 0;
  void* m_auxPointer = nullptr;
};
