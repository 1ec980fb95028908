#pragma once
// The abstract syntax writer of the encoder: every syntax element that the encoder
// writes or prices goes through one of these operations. TEncSbac implements them for
// the CABAC slice data (CU, residual, SAO and ALF syntax), TEncCavlc for parameter sets
// and slice headers; each answers the other's operations as its behaviour table says
// (an assertion, a message and an assertion, or nothing).
//
// Partition indices (absPartIdx) are z-order indices of 4x4 units in the CTU record.
// Whether a call writes bits or only counts them depends on the bin coder behind the
// TEncSbac in use.

#include <cstdint>

#include "TLibCommon/TComCoeffBitEstimates.h"
#include "TLibCommon/TypeDef.h"

class TComBitIf;
class TComDataCU;
class TComPPS;
class TComSPS;
class TComSlice;
class TComStats;
class TComTU;
class TComVPS;
struct SaoCtuParams;

// Bit costs of the prediction syntax read by the inter search and the merge/skip
// checks: pairs [bin 0, bin 1] in 1/32768 bit of the contexts named per field.
struct ModeBitCosts
{
  int32_t mvdBits[2][2];            // MVD contexts
  int32_t mvpIdxBits[2];            // MVP index context
  int32_t mergeFlagBits[2];
  int32_t mergeIdxBits[5][2];
  int32_t refIdxBits[2][2];
  int32_t frucFlagBits[3][2];       // FRUC merge on/off
  int32_t frucBilateralBits[3][2];  // FRUC mode kind
  int32_t reservedBits[3][2];       // not written by the CABAC writer
  int32_t interDirBits[5][2];
  int32_t affineFlagBits[3][2];
  int32_t mergeFlagAndIdxBits[3][2];  // the merge-flag context, then the first two merge-index contexts
};

class TEncEntropyIf
{
public:
  // ---- slice, output and bit count ----
  virtual void initSliceContexts(TComSlice* pcSlice) = 0;
  // The init-table row (B_SLICE or P_SLICE; I_SLICE for I slices) that would have cost
  // the fewest bits for the data coded so far.
  virtual SliceType chooseCabacInitTable(TComSlice* pcSlice) = 0;
  virtual void setOutputBitstream(TComBitIf* p) = 0;
  virtual void resetBitCount() = 0;
  virtual uint32_t getWrittenBitCount() = 0;

  // ---- headers (CAVLC) ----
  virtual void codeVpsSyntax(const TComVPS* pcVPS) = 0;
  virtual void codeSpsSyntax(const TComSPS* pcSPS) = 0;
  virtual void codePpsSyntax(const TComPPS* pcPPS) = 0;
  virtual void codeSliceHeaderSyntax(TComSlice* pcSlice) = 0;
  virtual void codeEntryPointOffsets(TComSlice* pcSlice) = 0;

  // ---- end of slice segment ----
  virtual void codeTerminatingBin(uint32_t uiBin) = 0;
  virtual void finishSliceData() = 0;

  // ---- CU and prediction syntax ----
  virtual void codeMvpIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList) = 0;
  virtual void codeTransquantBypassFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void codeCuSkipFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  // Background-reference flag of a CTU in non-I slices.
  virtual void codeInterSliceCuFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  // Reduced-resolution flag of a channel type of a CTU.
  virtual void codeChannelNeighbourFlag(TComDataCU* pcCU, ChannelType chType) = 0;
  // CNN up-sampling choice of a reduced-resolution CTU.
  virtual void codeCuNeighbourFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void codeLumaSecondaryTransformIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth) = 0;
  virtual void codeChromaSecondaryTransformIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth) = 0;
  virtual void codeiMVFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void codeObmcFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void codeIllumCompFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void codeMergeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void codeMergeIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  // CNN loop-filter flag of a CTU: flags holds three bytes per CTU (Y, Cb, Cr) in raster order.
  virtual void codeCabacOnlyPartFlag(ComponentID compID, const uint8_t* flags, TComDataCU* pcCtu) = 0;
  virtual void codeFRUCMgrMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiPUIdx) = 0;
  virtual void codeQtSplitFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth) = 0;
  virtual void codeBTSplitMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiWidth, uint32_t uiHeight) = 0;
  virtual void codePredModeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void codePcmSamples(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void codeIndexedContextBin(uint32_t uiBin, uint32_t uiCtxIdx) = 0;

  // ---- residual syntax ----
  // lowestLevel is always true for the one-TU-per-CU residual.
  virtual void codeCodedBlockFlag(TComTU& rTu, ComponentID compID, bool lowestLevel) = 0;
  virtual void codeRootCodedBlockFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  // A cbf of 0 with the context of the TU's component and depth, for pricing.
  virtual void codeZeroCodedBlockFlag(TComTU& rTu, ChannelType chType) = 0;
  virtual void codeZeroRootCodedBlockFlag() = 0;

  // mpmList: the six most probable modes when the caller has them (isMultiple must then
  // be false), else null.
  virtual void codeLumaIntraMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool isMultiple, const int* mpmList) = 0;
  virtual void codeChromaIntraMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void codeInterDirection(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void codeRefIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList) = 0;
  virtual void codeMvd(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList) = 0;

  virtual void codeCrossComponentWeight(TComTU& rTu, ComponentID compID) = 0;
  virtual void codeDeltaQp(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void codeChromaQpAdjustment(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  // absSum receives the sum of the absolute levels; numNonZeroNotTs is increased by the
  // non-zero coefficients of a TU that is not transform-skipped.
  virtual void codeCoeffNxN(TComTU& rTu, TCoeff* pcCoef, ComponentID compID, uint32_t& absSum,
                            int& numNonZeroNotTs) = 0;
  virtual void codeTransformSkipFlag(TComTU& rTu, ComponentID compID) = 0;
  // KLT flag of a luma TU.
  virtual void codeLumaTuFlag(TComTU& rTu, ComponentID compID) = 0;

  // ---- SAO ----
  // sliceEnabled: per component; the merge candidates' availability; onlyMergeInfo codes
  // the merge flags alone.
  virtual void codeSaoCtuParams(const SaoCtuParams& ctuParams, int lumaBitDepth, int chromaBitDepth,
                                const bool* sliceEnabled, bool leftMergeAvail, bool aboveMergeAvail,
                                bool onlyMergeInfo) = 0;

  // ---- bit-cost records ----
  virtual void storeContextStates(CoeffBitEstimates* pcEstimates, uint32_t width, uint32_t height, ChannelType chType,
                                  COEFF_SCAN_TYPE scanType) = 0;
  virtual void fillContextBitCosts(ModeBitCosts* pcCosts) = 0;

  // Explicit residual-DPCM mode of a TU component.
  virtual void codeTuTernaryIndex(TComTU& rTu, ComponentID compID) = 0;

  virtual ~TEncEntropyIf() {}

  virtual void* getAuxPointer() = 0;
  virtual void setAuxPointer(void* p) = 0;

  // Stored context-state table after the slice header (CAVLC).
  virtual void codeStoredContextTable(TComSlice* pcSlice, TComStats* pcStats) = 0;

  // ---- ALF value codes ----
  virtual void codeAlfTruncatedValue(uint32_t uiValue, uint32_t uiMaxSymbol) = 0;
  virtual void codeAlfGolombValue(uint32_t uiValue) = 0;
  virtual void codeAlfFlag(uint32_t uiValue) = 0;
  virtual int getAlfCtrl() = 0;
  virtual int getAlfCtrlDepth() = 0;
  virtual void setAlfCtrl(int iAlfCtrl) = 0;
  virtual void setAlfCtrlDepth(int iAlfCtrlDepth) = 0;
  virtual void codeAlfCtrlDepth(uint32_t uiMaxTotalCUDepth) = 0;
  virtual void codeAlfBit(uint32_t uiValue) = 0;
  virtual void codeAlfUnsignedValue(uint32_t uiValue) = 0;
  virtual void codeAlfSignedValue(int iValue) = 0;
  virtual void codeAlfRangedValue(uint32_t uiValue, uint32_t uiMinValue) = 0;
  virtual void codeAlfCtrlFlag(uint32_t uiFlag) = 0;

  // ---- transform choices ----
  // EMT TU index of a CU.
  virtual void codeCuTernaryIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void codeEmtCuFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, bool bCodeCuFlag) = 0;

  // ---- affine and merge-complex ----
  virtual void codeAffineFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void codeMergeComplexFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void codeMergeComplexIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void codeAffineTypeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;

  // ---- plain bins (CABAC only) ----
  virtual void codeTwoBypassBits(uint32_t uiCode) = 0;
  virtual void codeContextFlag(uint32_t uiFlag) = 0;
  virtual void codeBypassBin(uint32_t uiBin) = 0;
  virtual void codeBypassBinAlt(uint32_t uiBin) = 0;
};
