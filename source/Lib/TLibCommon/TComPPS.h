/*
 * Stores the settings that pictures share through one picture parameter set, from ids and coding
 * tool switches to tile layout, deblocking and chroma QP offsets. Nearly all of it is plain
 * storage: a setter keeps its argument as given and adjusts no related field, so whoever fills the
 * object must keep flags, counts and vectors consistent with each other. The CU chroma QP offset
 * list is the exception, as its length follows from the entries written. The member initialisers
 * describe a single-tile picture with most tools off. A set that is filled a second time keeps
 * earlier values wherever no setter is called.
 */
#pragma once
// Picture parameter set.

#include <vector>

#include "TComScalingList.h"

// Chroma QP offsets of one entry of the CU chroma QP offset list.
struct ChromaQpAdj
{
  // Zero by default, which is what makes the untouched entry 0 of the offset list a "no offset"
  // entry.
  int CbOffset = 0;
  int CrOffset = 0;
};

class TComPPS
{
public:
  TComPPS() {}
  // Virtual, so that deleting a derived object through a TComPPS pointer runs its own destructor.
  virtual ~TComPPS() {}

  int getPPSId() const { return m_PPSId; }
  void setPPSId(int i) { m_PPSId = i; }
  int getSPSId() const { return m_SPSId; }
  void setSPSId(int i) { m_SPSId = i; }

  bool getDependentSliceSegmentsEnabledFlag() const { return m_dependentSliceSegmentsEnabledFlag; }
  void setDependentSliceSegmentsEnabledFlag(bool b) { m_dependentSliceSegmentsEnabledFlag = b; }
  bool getOutputFlagPresentFlag() const { return m_outputFlagPresentFlag; }
  void setOutputFlagPresentFlag(bool b) { m_outputFlagPresentFlag = b; }
  int getNumExtraSliceHeaderBits() const { return m_numExtraSliceHeaderBits; }
  void setNumExtraSliceHeaderBits(int n) { m_numExtraSliceHeaderBits = n; }
  bool getSignDataHidingEnabledFlag() const { return m_signDataHidingEnabledFlag; }
  void setSignDataHidingEnabledFlag(bool b) { m_signDataHidingEnabledFlag = b; }
  bool getCabacInitPresentFlag() const { return m_cabacInitPresentFlag; }
  void setCabacInitPresentFlag(bool b) { m_cabacInitPresentFlag = b; }
  uint32_t getNumRefIdxL0DefaultActive() const { return m_numRefIdxL0DefaultActive; }
  // A true count, unlike the Minus1 fields of this class: 1 means one active reference.
  void setNumRefIdxL0DefaultActive(uint32_t n) { m_numRefIdxL0DefaultActive = n; }
  uint32_t getNumRefIdxL1DefaultActive() const { return m_numRefIdxL1DefaultActive; }
  void setNumRefIdxL1DefaultActive(uint32_t n) { m_numRefIdxL1DefaultActive = n; }
  int getPicInitQPMinus26() const { return m_picInitQPMinus26; }
  // Takes the QP with 26 already subtracted: an initial QP of 32 is passed as 6, one of 20 as -6.
  void setPicInitQPMinus26(int qp) { m_picInitQPMinus26 = qp; }
  bool getConstrainedIntraPred() const { return m_bConstrainedIntraPred; }
  void setConstrainedIntraPred(bool b) { m_bConstrainedIntraPred = b; }
  bool getUseTransformSkip() const { return m_useTransformSkip; }
  void setUseTransformSkip(bool b) { m_useTransformSkip = b; }
  bool getUseDQP() const { return m_useDQP; }
  void setUseDQP(bool b) { m_useDQP = b; }
  uint32_t getMaxCuDQPDepth() const { return m_uiMaxCuDQPDepth; }
  // Independent of setUseDQP(): setting a depth does not switch CU-level QP changes on.
  void setMaxCuDQPDepth(uint32_t depth) { m_uiMaxCuDQPDepth = depth; }

  // Chroma QP offset of COMPONENT_Cb or COMPONENT_Cr; 0 for luma.
  int getQpOffset(ComponentID compID) const
  {
    return compID == COMPONENT_Cb ? m_chromaCbQpOffset : (compID == COMPONENT_Cr ? m_chromaCrQpOffset : 0);
  }
  void setQpOffset(ComponentID compID, int offset)
  {
    // Luma has to be refused here, because the selection below treats whatever is not Cb as Cr and
    // would overwrite the Cr offset.
    assert(compID == COMPONENT_Cb || compID == COMPONENT_Cr);
    (compID == COMPONENT_Cb ? m_chromaCbQpOffset : m_chromaCrQpOffset) = offset;
  }
  bool getSliceChromaQpFlag() const { return m_bSliceChromaQpFlag; }
  void setSliceChromaQpFlag(bool b) { m_bSliceChromaQpFlag = b; }

  bool getUseWP() const { return m_bUseWeightPred; }
  void setUseWP(bool b) { m_bUseWeightPred = b; }
  bool getWPBiPred() const { return m_useWeightedBiPred; }
  void setWPBiPred(bool b) { m_useWeightedBiPred = b; }
  bool getTransquantBypassEnabledFlag() const { return m_TransquantBypassEnabledFlag; }
  void setTransquantBypassEnabledFlag(bool b) { m_TransquantBypassEnabledFlag = b; }

  // ---- tiles ----
  bool getTilesEnabledFlag() const { return m_tilesEnabledFlag; }
  void setTilesEnabledFlag(bool b) { m_tilesEnabledFlag = b; }
  int getNumTileColumnsMinus1() const { return m_numTileColumnsMinus1; }
  // Does not resize the width vector. Three columns are stored as 2 and need two explicit widths,
  // so this call and setTileColumnWidth() belong together when spacing is not uniform.
  void setNumTileColumnsMinus1(int n) { m_numTileColumnsMinus1 = n; }
  int getNumTileRowsMinus1() const { return m_numTileRowsMinus1; }
  void setNumTileRowsMinus1(int n) { m_numTileRowsMinus1 = n; }
  bool getTileUniformSpacingFlag() const { return m_uniformSpacingFlag; }
  void setTileUniformSpacingFlag(bool b) { m_uniformSpacingFlag = b; }
  // Widths and heights in CTUs of every column and row but the last.
  uint32_t getTileColumnWidth(uint32_t columnIdx) const { return m_tileColumnWidth.at(columnIdx); }
  // Replaces the whole vector. The last column is left out because it takes the rest of the
  // picture: widths {5, 4} in a picture 15 CTUs wide leave 6 for column 2. Asking
  // getTileColumnWidth() for that column throws std::out_of_range, as at() checks the index.
  // Entries must not be negative, since the getter returns them as unsigned.
  void setTileColumnWidth(const std::vector<int>& widths) { m_tileColumnWidth = widths; }
  // Same contract as the column widths: the index of the last row is out of range and throws.
  uint32_t getTileRowHeight(uint32_t rowIdx) const { return m_tileRowHeight.at(rowIdx); }
  void setTileRowHeight(const std::vector<int>& heights) { m_tileRowHeight = heights; }
  bool getLoopFilterAcrossTilesEnabledFlag() const { return m_loopFilterAcrossTilesEnabledFlag; }
  void setLoopFilterAcrossTilesEnabledFlag(bool b) { m_loopFilterAcrossTilesEnabledFlag = b; }
  bool getEntropyCodingSyncEnabledFlag() const { return m_entropyCodingSyncEnabledFlag; }
  void setEntropyCodingSyncEnabledFlag(bool b) { m_entropyCodingSyncEnabledFlag = b; }
  bool getLoopFilterAcrossSlicesEnabledFlag() const { return m_loopFilterAcrossSlicesEnabledFlag; }
  void setLoopFilterAcrossSlicesEnabledFlag(bool b) { m_loopFilterAcrossSlicesEnabledFlag = b; }

  // ---- deblocking ----
  bool getDeblockingFilterControlPresentFlag() const { return m_deblockingFilterControlPresentFlag; }
  void setDeblockingFilterControlPresentFlag(bool b) { m_deblockingFilterControlPresentFlag = b; }
  bool getDeblockingFilterOverrideEnabledFlag() const { return m_deblockingFilterOverrideEnabledFlag; }
  void setDeblockingFilterOverrideEnabledFlag(bool b) { m_deblockingFilterOverrideEnabledFlag = b; }
  bool getPPSDeblockingFilterDisabledFlag() const { return m_ppsDeblockingFilterDisabledFlag; }
  void setPPSDeblockingFilterDisabledFlag(bool b) { m_ppsDeblockingFilterDisabledFlag = b; }
  int getDeblockingFilterBetaOffsetDiv2() const { return m_deblockingFilterBetaOffsetDiv2; }
  // Half of the actual offset is stored, so a beta offset of 6 is passed as 3 and odd offsets
  // cannot be expressed.
  void setDeblockingFilterBetaOffsetDiv2(int v) { m_deblockingFilterBetaOffsetDiv2 = v; }
  int getDeblockingFilterTcOffsetDiv2() const { return m_deblockingFilterTcOffsetDiv2; }
  // Halved in the same way as the beta offset: -2 stands for a tc offset of -4.
  void setDeblockingFilterTcOffsetDiv2(int v) { m_deblockingFilterTcOffsetDiv2 = v; }

  // ---- scaling list, slice header ----
  bool getScalingListPresentFlag() const { return m_scalingListPresentFlag; }
  void setScalingListPresentFlag(bool b) { m_scalingListPresentFlag = b; }
  // Gives write access to the list in place. Changing it leaves getScalingListPresentFlag() as it
  // was, so the flag has to be set separately.
  TComScalingList& getScalingList() { return m_scalingList; }
  const TComScalingList& getScalingList() const { return m_scalingList; }
  bool getListsModificationPresentFlag() const { return m_listsModificationPresentFlag; }
  void setListsModificationPresentFlag(bool b) { m_listsModificationPresentFlag = b; }
  uint32_t getLog2ParallelMergeLevelMinus2() const { return m_log2ParallelMergeLevelMinus2; }
  // Log2 of the level, less 2: a merge level of 64 samples has log2 6 and is passed as 4.
  void setLog2ParallelMergeLevelMinus2(uint32_t v) { m_log2ParallelMergeLevelMinus2 = v; }
  bool getSliceHeaderExtensionPresentFlag() const { return m_sliceHeaderExtensionPresentFlag; }
  void setSliceHeaderExtensionPresentFlag(bool b) { m_sliceHeaderExtensionPresentFlag = b; }
  // Adaptive clipping: the clip bounds are coded quantised (ClipParam::cquantiz).
  bool getUseClipQuant() const { return m_useClipQuant; }
  void setUseClipQuant(bool b) { m_useClipQuant = b; }

  // ---- range extension ----
  uint32_t getLog2MaxTransformSkipBlockSize() const { return m_log2MaxTransformSkipBlockSize; }
  // Takes the log2 of the block side, with nothing subtracted: 2 is a 4x4 block, 5 a 32x32 block.
  void setLog2MaxTransformSkipBlockSize(uint32_t log2Size) { m_log2MaxTransformSkipBlockSize = log2Size; }
  bool getCrossComponentPredictionEnabledFlag() const { return m_crossComponentPredictionEnabledFlag; }
  void setCrossComponentPredictionEnabledFlag(bool b) { m_crossComponentPredictionEnabledFlag = b; }

  // CU chroma QP offset list: entries 1 .. getChromaQpOffsetListLen(); entry 0 is the
  // null entry of CUs that use no offset.
  bool getChromaQpOffsetListEnabledFlag() const { return m_chromaQpOffsetListLen > 0; }
  uint32_t getDiffCuChromaQpOffsetDepth() const { return m_diffCuChromaQpOffsetDepth; }
  void setDiffCuChromaQpOffsetDepth(uint32_t depth) { m_diffCuChromaQpOffsetDepth = depth; }
  // The highest entry index written since the last clear, not the number of calls to the setter.
  int getChromaQpOffsetListLen() const { return m_chromaQpOffsetListLen; }
  // Only the length is reset; the old offsets stay in the table. Needed before a shorter list is
  // written, because setChromaQpOffsetListEntry() never shrinks the list.
  void clearChromaQpOffsetList() { m_chromaQpOffsetListLen = 0; }
  const ChromaQpAdj& getChromaQpOffsetListEntry(int cuChromaQpOffsetIdxPlus1) const
  {
    // Index 0 passes even when the list is empty and yields the null entry. With a length of 2,
    // indices 0, 1 and 2 are valid.
    assert(cuChromaQpOffsetIdxPlus1 < m_chromaQpOffsetListLen+1);
    return m_ChromaQpAdjTableIncludingNullEntry[cuChromaQpOffsetIdxPlus1];
  }
  void setChromaQpOffsetListEntry(int cuChromaQpOffsetIdxPlus1, int cbOffset, int crOffset)
  {
    // Entry 0 must stay at zero offsets for CUs without an adjustment, so it cannot be written.
    // The upper bound is inclusive because the table has one element more than the list maximum.
    assert(cuChromaQpOffsetIdxPlus1 != 0 && cuChromaQpOffsetIdxPlus1 <= MAX_QP_OFFSET_LIST_SIZE);
    m_ChromaQpAdjTableIncludingNullEntry[cuChromaQpOffsetIdxPlus1].CbOffset = cbOffset;
    m_ChromaQpAdjTableIncludingNullEntry[cuChromaQpOffsetIdxPlus1].CrOffset = crOffset;
    // Taking the maximum lets entries be written in any order or rewritten. Writing entry 3 first
    // makes the length 3 at once, and entries 1 and 2 then read as whatever the table held before.
    m_chromaQpOffsetListLen = std::max(m_chromaQpOffsetListLen, cuChromaQpOffsetIdxPlus1);
  }
  uint32_t getLog2SaoOffsetScale(ChannelType type) const { return m_log2SaoOffsetScale[type]; }
  // The scale is a left shift, kept per channel type so that Cb and Cr share one: a shift of 2
  // turns an offset of 3 into 12.
  void setLog2SaoOffsetScale(ChannelType type, uint32_t uiBitShift) { m_log2SaoOffsetScale[type] = uiBitShift; }

private:
  int m_PPSId = 0;
  int m_SPSId = 0;
  bool m_dependentSliceSegmentsEnabledFlag = false;
  bool m_outputFlagPresentFlag = false;
  int m_numExtraSliceHeaderBits = 0;
  bool m_signDataHidingEnabledFlag = false;
  bool m_cabacInitPresentFlag = false;
  // One reference per list unless set otherwise.
  uint32_t m_numRefIdxL0DefaultActive = 1;
  uint32_t m_numRefIdxL1DefaultActive = 1;
  int m_picInitQPMinus26 = 0;
  bool m_bConstrainedIntraPred = false;
  bool m_useTransformSkip = false;
  bool m_useDQP = false;
  uint32_t m_uiMaxCuDQPDepth = 0;
  int m_chromaCbQpOffset = 0;
  int m_chromaCrQpOffset = 0;
  bool m_bSliceChromaQpFlag = false;
  bool m_bUseWeightPred = false;
  bool m_useWeightedBiPred = false;
  bool m_TransquantBypassEnabledFlag = false;
  bool m_tilesEnabledFlag = false;
  int m_numTileColumnsMinus1 = 0;
  int m_numTileRowsMinus1 = 0;
  bool m_uniformSpacingFlag = false;
  // Both vectors stay empty for a single tile, whose size is the whole picture.
  std::vector<int> m_tileColumnWidth;
  std::vector<int> m_tileRowHeight;
  // The one switch of this class that starts out true.
  bool m_loopFilterAcrossTilesEnabledFlag = true;
  bool m_entropyCodingSyncEnabledFlag = false;
  bool m_loopFilterAcrossSlicesEnabledFlag = false;
  bool m_deblockingFilterControlPresentFlag = false;
  bool m_deblockingFilterOverrideEnabledFlag = false;
  bool m_ppsDeblockingFilterDisabledFlag = false;
  int m_deblockingFilterBetaOffsetDiv2 = 0;
  int m_deblockingFilterTcOffsetDiv2 = 0;
  bool m_scalingListPresentFlag = false;
  // Held by value, so it lives exactly as long as the parameter set.
  TComScalingList m_scalingList;
  bool m_listsModificationPresentFlag = false;
  uint32_t m_log2ParallelMergeLevelMinus2 = 0;  // a log2 parallel merge level of 2
  bool m_sliceHeaderExtensionPresentFlag = false;
  bool m_useClipQuant = false;
  // Log2 of 4, which limits transform skip to 4x4 blocks by default.
  uint32_t m_log2MaxTransformSkipBlockSize = 2;
  bool m_crossComponentPredictionEnabledFlag = false;
  uint32_t m_diffCuChromaQpOffsetDepth = 0;
  int m_chromaQpOffsetListLen = 0;
  // The extra element is the null entry, which lets the "index plus 1" be used directly as the
  // table index.
  ChromaQpAdj m_ChromaQpAdjTableIncludingNullEntry[1 + MAX_QP_OFFSET_LIST_SIZE];
  // A shift of 0 leaves SAO offsets unscaled.
  uint32_t m_log2SaoOffsetScale[MAX_NUM_CHANNEL_TYPE] = {};
};
