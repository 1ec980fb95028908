#pragma once
// The abstract syntax reader of the decoder: TDecSbac parses the CABAC slice data, and
// TDecCavlc the parameter sets and slice headers (answering the CU-level operations with
// assertions). Partition indices are z-order indices of 4x4 units in the CTU record;
// values are stored in the CU record unless an operation returns them.

#include <cstdint>

#include "TLibCommon/TypeDef.h"

class ParameterSetManager;
class TComDataCU;
class TComInputBitstream;
class TComPPS;
class TComSPS;
class TComSlice;
class TComStats;
class TComTU;
class TComVPS;

class TDecEntropyIf
{
public:
  virtual void initSliceContexts(TComSlice* pcSlice) = 0;
  virtual void setInputBitstream(TComInputBitstream* p) = 0;

  // ---- headers (CAVLC) ----
  virtual void parseVpsSyntax(TComVPS* pcVPS) = 0;
  virtual void parseSpsSyntax(TComSPS* pcSPS) = 0;
  virtual void parsePpsSyntax(TComPPS* pcPPS) = 0;
  virtual void* getAuxPointer() = 0;
  virtual void setAuxPointer(void* p) = 0;
  // The stored context-state table and the alignment that ends the slice header.
  virtual void parseStoredContextTable(TComSlice* pcSlice, TComStats* pcStats) = 0;
  // prevTid0POC: POC of the previous picture with temporal id 0.
  virtual void parseSliceHeaderSyntax(TComSlice* pcSlice, ParameterSetManager* parameterSetManager,
                                      int prevTid0POC) = 0;

  // ---- end of slice segment and substream ----
  virtual void parseTerminatingBin(uint32_t& ruiBit) = 0;
  virtual void finishSliceData(bool endOfSubstream) = 0;

  // ---- CU and prediction syntax ----
  virtual void parseMvpIndex(int& riMVPIdx) = 0;
  virtual void parseCuSkipFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  // Background-update flag of a CTU.
  virtual void parseInterSliceCuFlag(TComDataCU* pcCtu, uint32_t uiAbsPartIdx, uint32_t uiDepth) = 0;
  // CNN up-sampling flag of a reduced-resolution CTU.
  virtual void parseCuNeighbourFlag(TComDataCU* pcCtu, uint32_t uiAbsPartIdx) = 0;
  // Reduced-resolution flag of a channel type of a CTU.
  virtual void parseChannelNeighbourFlag(TComDataCU* pcCtu, ChannelType chType) = 0;
  virtual void parseObmcFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void parseiMVFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void parseIllumCompFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void parseTransquantBypassFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth) = 0;
  virtual void parseQtSplitFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth) = 0;
  virtual void parseBTSplitMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiWidth, uint32_t uiHeight,
                                uint32_t uiBTDepth) = 0;
  virtual void parseMergeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void parseLumaSecondaryTransformIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth) = 0;
  virtual void parseChromaSecondaryTransformIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth) = 0;
  virtual void parseMergeIndex(TComDataCU* pcCU, uint32_t& ruiMergeIndex) = 0;
  virtual void parseFRUCMgrMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void parsePredModeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void parseLumaIntraMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void parseChromaIntraMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void parseInterDirection(TComDataCU* pcCU, uint32_t& ruiInterDir, uint32_t uiAbsPartIdx) = 0;
  virtual void parseRefIndex(TComDataCU* pcCU, int& riRefFrmIdx, RefPicList eRefList) = 0;
  virtual void parseMvd(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiPUIdx, uint32_t uiDepth,
                        RefPicList eRefList) = 0;
  virtual void parseCrossComponentWeight(TComTU& rTu, ComponentID compID) = 0;
  virtual void parseIndexedContextBin(uint32_t& ruiBin, uint32_t uiCtxIdx) = 0;
  virtual void parseCodedBlockFlag(TComTU& rTu, ComponentID compID) = 0;
  virtual void parseRootCodedBlockFlag(TComDataCU* pcCU, uint32_t& ruiQtRootCbf) = 0;
  virtual void parseDeltaQp(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void parseChromaQpAdjustment(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth) = 0;
  virtual void parsePcmSamples(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth) = 0;
  // codedGroup is set to 1 when a coefficient group holds a non-zero coefficient;
  // numNonZeroNotTs is increased by the non-zero coefficients unless transform-skipped.
  virtual void parseCoeffNxN(TComTU& rTu, ComponentID compID, uint8_t* codedGroup, int32_t* numNonZeroNotTs) = 0;
  virtual void parseTransformSkipFlag(TComTU& rTu, ComponentID compID) = 0;
  // KLT flag of a TU.
  virtual void parseLumaTuFlag(TComTU& rTu, ComponentID compID) = 0;
  // Explicit residual-DPCM mode of a TU component.
  virtual void parseTuTernaryIndex(TComTU& rTu, ComponentID compID) = 0;

  virtual ~TDecEntropyIf() {}

  // ---- ALF value codes ----
  virtual void parseAlfBit(uint32_t& ruiValue) = 0;
  virtual void parseAlfTruncatedValue(uint32_t& ruiValue, uint32_t uiNumSymbols) = 0;
  virtual void parseAlfGolombValue(uint32_t& ruiValue) = 0;
  virtual void parseAlfFlag(uint32_t& ruiValue) = 0;
  virtual void parseAlfUnsignedValue(uint32_t& ruiValue) = 0;
  virtual void parseAlfSignedValue(int& riValue) = 0;
  // Truncated unary of maximum uiMaxDepth - 1.
  virtual void parseAlfCtrlDepth(uint32_t& ruiDepth, uint32_t uiMaxDepth) = 0;
  virtual void parseAlfRangedValue(uint32_t& ruiValue, uint32_t uiMinValue, uint32_t uiDepth) = 0;
  virtual void parseAlfCtrlFlag(uint32_t& ruiFlag) = 0;

  // ---- plain bins ----
  virtual uint32_t parseContextFlag() = 0;
  virtual uint32_t parseBypassBin() = 0;
  virtual uint32_t parseBypassBinAlt() = 0;
  virtual uint32_t parseTwoBypassBits() = 0;

  // ---- transform choices, affine and merge-complex ----
  // EMT TU index of a CU.
  virtual void parseCuTernaryIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void parseEmtCuFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, bool bCodeCuFlag) = 0;
  virtual void parseAffineFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void parseAffineMvd(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiPUIdx, uint32_t uiDepth,
                              RefPicList eRefList) = 0;
  virtual void parseAffineTypeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void parseMergeComplexFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) = 0;
  virtual void parseMergeComplexIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t& ruiIndex) = 0;
};
