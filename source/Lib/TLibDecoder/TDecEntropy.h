#pragma once
// The decoder's entropy front end: holds the reader in use (the CABAC parser for slice
// data, the CAVLC parser for headers), decides which CU syntax elements are present and
// what the absent ones are, stores every value in the CTU record, and reads the ALF
// parameters of a picture into an AlfPictureParams record.
//
// CU operations take the CTU record and the CU's first partition (absolute z-order);
// "over the CU" means every partition of the block of the current channel type's CU
// width and height there. Sources: TDecEntropy.cpp (CU syntax), TDecEntropyAlf.cpp (ALF).
//
// A value the record cannot hold (more merge candidates than the candidate buffers, an
// ALF shape, pattern or store index out of its table, more ALF CU flags than the
// record holds, a Golomb order too large) is replaced by a safe one and raised as a
// decoding error; the slice decoder checks hasDecodingError() and refuses the slice.

#include <cstdint>

#include "TDecEntropyIf.h"
#include "TLibCommon/TComMotionInfo.h"

struct AlfPictureParams;
class TComDataCU;
class TComPrediction;
class TComStats;
class TComTU;

class TDecEntropy
{
public:
  static const int MAX_MERGE_CANDIDATES = 7;  // the affine-merge candidate buffers
  static const int ALF_STORE_SIZE = 6;        // entries of a temporal ALF store ring
  static const int SUB_PU_FIELD_SIZE = 2048;
  static const int SUB_PU_DIR_SIZE = 1024;

  TDecEntropy();
  ~TDecEntropy();
  TDecEntropy(const TDecEntropy&) = delete;
  TDecEntropy& operator=(const TDecEntropy&) = delete;

  void setEntropyDecoder(TDecEntropyIf* p) { m_pcEntropyDecoderIf = p; }
  TDecEntropyIf* getEntropyDecoder() const { return m_pcEntropyDecoderIf; }
  void setPrediction(TComPrediction* p) { m_pcPrediction = p; }
  void setStats(TComStats* p) { m_pcStats = p; }
  TComStats* getStats() const { return m_pcStats; }

  // ---- decoding errors of the stream ----
  bool hasDecodingError() const { return m_decodingError != nullptr; }
  const char* getDecodingError() const { return m_decodingError; }
  void clearDecodingError() { m_decodingError = nullptr; }

  // ---- plain forwarders ----
  void decodeQtSplitFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth);
  void decodeBTSplitMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiWidth, uint32_t uiHeight,
                         uint32_t uiBTDepth);
  void decodeTransquantBypassFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth);
  void decodeInterSliceCuFlag(TComDataCU* pcCtu);
  void decodeMergeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void decodeFRUCMgrMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void decodePredModeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void decodeLumaIntraMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void decodeChromaIntraMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void decodeObmcFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void decodeChromaSecondaryTransformIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth);
  void decodeAffineFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void decodeAffineTypeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void decodeMergeComplexFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  uint32_t decodeContextFlag() { return m_pcEntropyDecoderIf->parseContextFlag(); }
  uint32_t decodeBypassBin() { return m_pcEntropyDecoderIf->parseBypassBin(); }
  uint32_t decodeBypassBinAlt() { return m_pcEntropyDecoderIf->parseBypassBinAlt(); }
  uint32_t decodeTwoBypassBits() { return m_pcEntropyDecoderIf->parseTwoBypassBits(); }

  // ---- CU prediction ----
  // Intra directions, or the inter prediction unit. cuView is a record without arrays
  // of its own that becomes the CU's motion view.
  void decodeCuPrediction(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, TComDataCU* cuView);
  void decodePuInfo(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, TComDataCU* cuView);
  void decodeInterDirection(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  void decodeRefIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, uint32_t uiPUIdx, RefPicList list);
  void decodeMvd(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, uint32_t uiPUIdx, RefPicList list);
  // cuView: the CU's motion view, on which the AMVP candidates are built.
  void decodeMvpIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, uint32_t uiPUIdx, RefPicList list,
                      TComDataCU* cuView);
  void decodeMergeIndex(TComDataCU* pcCU, uint32_t uiPUIdx, uint32_t uiAbsPartIdx);
  void decodeMergeComplexIndex(TComDataCU* pcCU, uint32_t uiPUIdx, uint32_t uiAbsPartIdx);
  void decodeIllumCompFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth);
  void decodeiMVFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth);
  void decodeIPCMInfo(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth);

  // ---- residual ----
  void decodeLumaSecondaryTransformIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth);
  void decodeChromaQpAdjustment(TComDataCU* pcCU, uint32_t uiAbsPartIdx);
  // Residual of the CU with its delta QP, chroma QP adjustment and secondary-transform
  // index; the two pending flags belong to the CU decoder and are cleared when used.
  void decodeCoeff(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, bool& bCodeDQP,
                   bool& isChromaQpAdjCoded);
  // Coded block flag and coefficients of one component of the CU's only TU.
  void decodeTransformUnit(TComTU& rTu, ComponentID compID);

  // ---- ALF parameters (TDecEntropyAlf.cpp) ----
  // The record comes reset from the picture's first slice; maxCuDepth = log2 CTU size - 2.
  void decodeAlfPictureParams(AlfPictureParams* pAlfParam, uint32_t uiMaxCuDepth, TComSlice* pcSlice);
  void decodeAlfClassMerge(AlfPictureParams* pAlfParam);
  void decodeAlfFilterCoeffs(AlfPictureParams* pAlfParam);
  void decodeAlfGolombParams(AlfPictureParams* pAlfParam, bool bChroma);
  void decodeAlfCoeffs(AlfPictureParams* pAlfParam, bool bChroma);
  int decodeAlfGolombCoeff(int k);
  void decodeAlfCtrlFlags(AlfPictureParams* pAlfParam);

private:
  void setDecodingError(const char* message)
  {
    if (m_decodingError == nullptr)
    {
      m_decodingError = message;
    }
  }
  // Luma cbf (read or inferred), then EMT CU flag and coefficients when it is set.
  void decodeLumaResidual(TComTU& rTu, bool chromaCbfSet, uint8_t& codedGroup, int32_t& numNonZeroNotTs);

  TDecEntropyIf* m_pcEntropyDecoderIf;
  TComPrediction* m_pcPrediction;
  MvRefPair* m_pMvFieldSP[3];
  uint8_t* m_phInterDirSP[3];
  TComStats* m_pcStats;
  const char* m_decodingError;
};
