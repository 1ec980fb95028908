#pragma once
// The entropy-coding front end: holds the syntax writer in use (the CAVLC writer for
// headers, the slice's TEncSbac for slice data, an RD TEncSbac over a bit counter for
// every rate estimate), checks the slice, SPS and CU conditions of each element and
// forwards to the writer. It keeps no syntax state of its own.
//
// Operations with an `rd` flag are also used for rate estimation of a trial CU; with
// the flag set the partition index passed on is 0.
//
// Sources: TEncEntropy.cpp (forwarders, CU prediction and residual order); the ALF
// parameter syntax is defined beside the ALF value codes.

#include <cstdint>

#include "TEncEntropyIf.h"

struct AlfPictureParams;

class TEncEntropy
{
public:
  TEncEntropy() : m_pAlfAuxPointer(nullptr), m_pcEntropyCoderIf(nullptr) {}

  void setEntropyCoder(TEncEntropyIf* e) { m_pcEntropyCoderIf = e; }
  TEncEntropyIf* getEntropyCoder() const { return m_pcEntropyCoderIf; }
  void setBitstream(TComBitIf* p) { m_pcEntropyCoderIf->setOutputBitstream(p); }
  void resetBits() { m_pcEntropyCoderIf->resetBitCount(); }
  uint32_t getNumberOfWrittenBits() { return m_pcEntropyCoderIf->getWrittenBitCount(); }
  void resetEntropy(TComSlice* pcSlice) { m_pcEntropyCoderIf->initSliceContexts(pcSlice); }
  SliceType chooseCabacInitTable(TComSlice* pcSlice) { return m_pcEntropyCoderIf->chooseCabacInitTable(pcSlice); }
  // The pointer the ALF bit estimates hand to the coder (setAuxPointer).
  void setAlfAuxPointer(void* p) { m_pAlfAuxPointer = p; }

  // ---- headers and slice ends ----
  void encodeVpsSyntax(const TComVPS* pcVPS);
  void encodeSpsSyntax(const TComSPS* pcSPS);
  void encodePpsSyntax(const TComPPS* pcPPS);
  void encodeSliceHeaderSyntax(TComSlice* pcSlice);
  void encodeEntryPointOffsets(TComSlice* pcSlice);
  void encodeStoredContextTable(TComSlice* pcSlice, TComStats* pcStats);
  void encodeTerminatingBin(uint32_t uiBin);
  void finishSliceData();

  // ---- CTU and split syntax ----
  void encodeInterSliceCuFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void encodeChannelNeighbourFlag(TComDataCU* pcCU, ChannelType chType);
  void encodeCuNeighbourFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void encodeCabacOnlyPartFlag(ComponentID compID, const uint8_t* flags, TComDataCU* pcCtu);
  void encodeQtSplitFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, bool rd = false);
  void encodeBTSplitMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiWidth, uint32_t uiHeight,
                         bool rd = false);

  // ---- CU flags ----
  void encodeTransquantBypassFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool rd = false);
  void encodeCuSkipFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool rd = false);
  void encodePredModeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool rd = false);
  void encodePcmSamples(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool rd = false);
  void encodeObmcFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool rd = false);
  void encodeIllumCompFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void encodeiMVFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx);

  // ---- prediction syntax ----
  void encodeCuPrediction(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void encodeInterPrediction(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void encodeMergeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  // What follows the merge flag of a merge CU (and the skip flag of a skipped CU): FRUC
  // mode, merge-complex flag and index, affine flag, merge index, each where it is coded.
  void encodeMergeData(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void encodeMergeIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool rd = false);
  void encodeFRUCMgrMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiPUIdx);
  void encodeMergeComplexFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void encodeMergeComplexIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool rd = false);
  void encodeAffineFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void encodeAffineTypeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void encodeLumaIntraMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool isMultiple = false,
                           const int* mpmList = nullptr);
  void encodeChromaIntraMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void encodeInterDirection(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void encodeRefIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList);
  void encodeMvd(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList);
  void encodeMvpIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList);

  // ---- residual syntax ----
  // codeDQP and codeChromaQpAdj are the caller's pending flags, cleared once coded.
  // numNonZero receives the non-zero coefficients of the pass's components,
  // numNonZeroNotTs those of components without transform skip.
  void encodeCuResidual(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, bool& codeDQP,
                        bool& codeChromaQpAdj, int& numNonZero, int& numNonZeroNotTs);
  // The cbf (where coded), the EMT CU flag of luma and the coefficients of one component
  // of the CU's single TU.
  void encodeSingleTuResidual(TComTU& rTu, ComponentID compID);
  void encodeCodedBlockFlag(TComTU& rTu, ComponentID compID);
  void encodeRootCodedBlockFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void encodeZeroCodedBlockFlag(TComTU& rTu, ChannelType chType);
  void encodeZeroRootCodedBlockFlag();
  void encodeCoeffNxN(TComTU& rTu, TCoeff* pcCoef, ComponentID compID);
  void encodeTransformSkipFlag(TComTU& rTu, ComponentID compID);
  void encodeLumaTuFlag(TComTU& rTu, ComponentID compID);
  void encodeTuTernaryIndex(TComTU& rTu, ComponentID compID);
  void encodeCuTernaryIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void encodeEmtCuFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, bool bCodeCuFlag);
  void encodeLumaSecondaryTransformIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth);
  void encodeChromaSecondaryTransformIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth);
  void encodeCrossComponentWeight(TComTU& rTu, ComponentID compID);
  void encodeDeltaQp(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void encodeChromaQpAdjustment(TComDataCU* pcCU, uint32_t uiAbsPartIdx);

  // ---- SAO ----
  void encodeSaoCtuParams(const SaoCtuParams& ctuParams, int lumaBitDepth, int chromaBitDepth,
                          const bool* sliceEnabled, bool leftMergeAvail, bool aboveMergeAvail, bool onlyMergeInfo);

  // ---- bit-cost records ----
  // Nothing for a width or height of 2.
  void storeContextStates(CoeffBitEstimates* pcEstimates, uint32_t width, uint32_t height, ChannelType chType,
                          COEFF_SCAN_TYPE scanType);
  void fillContextBitCosts(ModeBitCosts* pcCosts);

  // ---- plain bins (CABAC only) ----
  void encodeTwoBypassBits(uint32_t uiCode) { m_pcEntropyCoderIf->codeTwoBypassBits(uiCode); }
  void encodeContextFlag(uint32_t uiFlag) { m_pcEntropyCoderIf->codeContextFlag(uiFlag); }
  void encodeBypassBin(uint32_t uiBin) { m_pcEntropyCoderIf->codeBypassBin(uiBin); }
  void encodeBypassBinAlt(uint32_t uiBin) { m_pcEntropyCoderIf->codeBypassBinAlt(uiBin); }

  // ---- ALF parameter syntax (defined with the ALF value codes) ----
  void encodeAlfPictureParams(AlfPictureParams* pAlfParam, uint32_t uiMaxTotalCUDepth, TComSlice* pcSlice);
  void encodeAlfClassMerge(AlfPictureParams* pAlfParam);
  void encodeAlfFilterCoeffs(AlfPictureParams* pAlfParam);
  void encodeAlfCtrlFlags(AlfPictureParams* pAlfParam);
  void estimateAlfCoeffBits(AlfPictureParams* pAlfParam, uint32_t& ruiRate, TComSlice* pcSlice);
  void estimateAlfHeaderBits(AlfPictureParams* pAlfParam, uint32_t& ruiRate, TComSlice* pcSlice);
  void encodeAlfGolombCoeff(int iCoeff, int k);
  static int alfGolombLength(int a, int k);
  // The Golomb orders of a filter set: start orders 1..7 are tried, each group moving one
  // order up when that prices its coefficients lower; the first start with the fewest bits
  // wins. Returns the start and fills orders[g - 1] per group; coded null means every
  // filter.
  static int chooseAlfGolombOrders(int shape, int numCoeff, int numFilters, const bool* coded, int* const* rows,
                                   int* orders);
  // Bits of a whole record from fresh contexts: the picture parameters and, with CU
  // control, the CU-flag count and the flags.
  void estimateAlfParamBits(AlfPictureParams* pAlfParam, uint32_t uiMaxTotalCUDepth, uint32_t& ruiRate,
                            TComSlice* pcSlice);

private:
  void* m_pAlfAuxPointer;            // handed to the coder by the ALF bit estimates
  TEncEntropyIf* m_pcEntropyCoderIf; // not owned
};
