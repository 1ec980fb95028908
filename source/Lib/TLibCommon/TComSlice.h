#pragma once
// The slice header as an object, with the reference-picture machinery that works on
// it: marking the picture list by a reference picture set, checking that the set's
// pictures are present, building both reference lists, the weighted-prediction
// tables, the mirrored reference lookup, the illumination-compensation decision and
// the lookup of stored context states.

#include <vector>

#include "TComPPS.h"
#include "TComSPS.h"
#include "TComPic.h"
#include "TComWeightPredictionParams.h"

class TComStats;

// POC-distance scale factors [tb + 128][td + 128] for tb, td in -128..127; 256 is
// unity and the column td = 0 holds 0. Filled by the first TComSlice constructed.
extern int32_t MvScaleTable[256][256];

// Per list, which candidate of the reference picture set fills each list entry.
class TComRefPicListModification
{
public:
  TComRefPicListModification() {}
  virtual ~TComRefPicListModification() {}

  bool getRefPicListModificationFlagL0() const { return m_refPicListModificationFlagL0; }
  void setRefPicListModificationFlagL0(bool flag) { m_refPicListModificationFlagL0 = flag; }
  bool getRefPicListModificationFlagL1() const { return m_refPicListModificationFlagL1; }
  void setRefPicListModificationFlagL1(bool flag) { m_refPicListModificationFlagL1 = flag; }
  uint32_t getRefPicSetIdxL0(uint32_t idx) const
  {
    assert(idx<REF_PIC_LIST_NUM_IDX);
    return m_RefPicSetIdxL0[idx];
  }
  void setRefPicSetIdxL0(uint32_t idx, uint32_t refPicSetIdx)
  {
    assert(idx<REF_PIC_LIST_NUM_IDX);
    m_RefPicSetIdxL0[idx] = refPicSetIdx;
  }
  uint32_t getRefPicSetIdxL1(uint32_t idx) const
  {
    assert(idx<REF_PIC_LIST_NUM_IDX);
    return m_RefPicSetIdxL1[idx];
  }
  void setRefPicSetIdxL1(uint32_t idx, uint32_t refPicSetIdx)
  {
    assert(idx<REF_PIC_LIST_NUM_IDX);
    m_RefPicSetIdxL1[idx] = refPicSetIdx;
  }

private:
  bool m_refPicListModificationFlagL0 = false;
  bool m_refPicListModificationFlagL1 = false;
  uint32_t m_RefPicSetIdxL0[REF_PIC_LIST_NUM_IDX] = {};
  uint32_t m_RefPicSetIdxL1[REF_PIC_LIST_NUM_IDX] = {};
};

// Sums of one component gathered by the encoder's weighted-prediction analysis.
struct WPACDCParam
{
  int64_t iAC = 0;
  int64_t iDC = 0;
};

class TComSlice
{
public:
  TComSlice();
  virtual ~TComSlice() {}

  // Per-picture re-initialisation before a slice record is reused.
  void reset();
  // Copies the slice-header fields of pSrc; keeps this slice's parameter-set and
  // statistics-store pointers, stored-state indices, substream sizes and
  // weighted-prediction sums.
  void copyFrom(const TComSlice* pSrc);

  // ---- identity ----
  int getPPSId() const { return m_iPPSId; }
  void setPPSId(int id) { m_iPPSId = id; }
  bool getPicOutputFlag() const { return m_PicOutputFlag; }
  void setPicOutputFlag(bool b) { m_PicOutputFlag = b; }
  int getPOC() const { return m_iPOC; }
  void setPOC(int poc)
  {
    m_iPOC = poc;
    m_mirroredRefIdxValid = false;
  }
  int getLastIDR() const { return m_iLastIDR; }
  void setLastIDR(int poc) { m_iLastIDR = poc; }
  int getAssociatedIRAPPOC() const { return m_iAssociatedIRAP; }
  void setAssociatedIRAPPOC(int poc) { m_iAssociatedIRAP = poc; }
  NalUnitType getAssociatedIRAPType() const { return m_iAssociatedIRAPType; }
  void setAssociatedIRAPType(NalUnitType type) { m_iAssociatedIRAPType = type; }
  NalUnitType getNalUnitType() const { return m_eNalUnitType; }
  void setNalUnitType(NalUnitType type) { m_eNalUnitType = type; }
  bool getRapPicFlag() const { return isIRAP(m_eNalUnitType); }
  bool getIdrPicFlag() const
  {
    return m_eNalUnitType == NAL_UNIT_CODED_SLICE_IDR_W_RADL || m_eNalUnitType == NAL_UNIT_CODED_SLICE_IDR_N_LP;
  }
  // NAL unit types 16..23.
  static bool isIRAP(NalUnitType type)
  {
    return type >= NAL_UNIT_CODED_SLICE_BLA_W_LP && type <= NAL_UNIT_RESERVED_IRAP_VCL23;
  }
  // NAL unit types 16..21: BLA, IDR and CRA (the IRAP types in use).
  static bool isCodedIRAP(NalUnitType type)
  {
    return type >= NAL_UNIT_CODED_SLICE_BLA_W_LP && type <= NAL_UNIT_CODED_SLICE_CRA;
  }
  uint32_t getSliceIdx() const { return m_sliceIdx; }
  void setSliceIdx(uint32_t i) { m_sliceIdx = i; }
  bool getNoRaslOutputFlag() const { return m_noRaslOutputFlag; }
  void setNoRaslOutputFlag(bool b) { m_noRaslOutputFlag = b; }
  bool getHandleCraAsBlaFlag() const { return m_handleCraAsBlaFlag; }
  void setHandleCraAsBlaFlag(bool b) { m_handleCraAsBlaFlag = b; }
  bool getNoOutputPriorPicsFlag() const { return m_noOutputPriorPicsFlag; }
  void setNoOutputPriorPicsFlag(bool b) { m_noOutputPriorPicsFlag = b; }
  uint32_t getTLayer() const { return m_uiTLayer; }
  void setTLayer(uint32_t tLayer) { m_uiTLayer = tLayer; }
  bool getTemporalLayerNonReferenceFlag() const { return m_temporalLayerNonReferenceFlag; }
  void setTemporalLayerNonReferenceFlag(bool b) { m_temporalLayerNonReferenceFlag = b; }
  bool isReferenced() const { return m_bReferenced; }
  void setReferenced(bool b) { m_bReferenced = b; }

  // ---- reference picture set ----
  const TComReferencePictureSet* getRPS() const { return m_pRPS; }
  void setRPS(const TComReferencePictureSet* rps) { m_pRPS = rps; }
  TComReferencePictureSet* getLocalRPS() { return &m_localRPS; }
  // Index into the SPS list, -1 for the slice's own set.
  int getRPSidx() const { return m_rpsIdx; }
  void setRPSidx(int idx) { m_rpsIdx = idx; }
  TComRefPicListModification* getRefPicListModification() { return &m_RefPicListModification; }
  const TComRefPicListModification* getRefPicListModification() const { return &m_RefPicListModification; }

  // ---- type and QP ----
  SliceType getSliceType() const { return m_eSliceType; }
  void setSliceType(SliceType type) { m_eSliceType = type; }
  bool isIntra() const { return m_eSliceType == I_SLICE; }
  bool isInterB() const { return m_eSliceType == B_SLICE; }
  bool isInterP() const { return m_eSliceType == P_SLICE; }
  int getSliceQp() const { return m_iSliceQp; }
  void setSliceQp(int qp) { m_iSliceQp = qp; }
  // QP of the background reference picture, carried when the SPS enables it.
  int getSliceBgQp() const { return m_iSliceBgQp; }
  void setSliceBgQp(int qp) { m_iSliceBgQp = qp; }
  int getSliceChromaQpDelta(ComponentID compID) const { return isLuma(compID) ? 0 : m_iSliceChromaQpDelta[compID]; }
  void setSliceChromaQpDelta(ComponentID compID, int delta) { m_iSliceChromaQpDelta[compID] = isLuma(compID) ? 0 : delta; }
  bool getUseChromaQpAdj() const { return m_ChromaQpAdjEnabled; }
  void setUseChromaQpAdj(bool b) { m_ChromaQpAdjEnabled = b; }
  bool getDependentSliceSegmentFlag() const { return m_dependentSliceSegmentFlag; }
  void setDependentSliceSegmentFlag(bool b) { m_dependentSliceSegmentFlag = b; }

  // ---- in-loop filter switches ----
  bool getSaoEnabledFlag(ChannelType type) const { return m_saoEnabledFlag[type]; }
  void setSaoEnabledFlag(ChannelType type, bool b) { m_saoEnabledFlag[type] = b; }
  bool getDeblockingFilterOverrideFlag() const { return m_deblockingFilterOverrideFlag; }
  void setDeblockingFilterOverrideFlag(bool b) { m_deblockingFilterOverrideFlag = b; }
  bool getDeblockingFilterDisable() const { return m_deblockingFilterDisable; }
  void setDeblockingFilterDisable(bool b) { m_deblockingFilterDisable = b; }
  int getDeblockingFilterBetaOffsetDiv2() const { return m_deblockingFilterBetaOffsetDiv2; }
  void setDeblockingFilterBetaOffsetDiv2(int v) { m_deblockingFilterBetaOffsetDiv2 = v; }
  int getDeblockingFilterTcOffsetDiv2() const { return m_deblockingFilterTcOffsetDiv2; }
  void setDeblockingFilterTcOffsetDiv2(int v) { m_deblockingFilterTcOffsetDiv2 = v; }
  bool getLFCrossSliceBoundaryFlag() const { return m_LFCrossSliceBoundaryFlag; }
  void setLFCrossSliceBoundaryFlag(bool b) { m_LFCrossSliceBoundaryFlag = b; }

  // ---- tools ----
  uint32_t getMaxNumMergeCand() const { return m_maxNumMergeCand; }
  void setMaxNumMergeCand(uint32_t n)
  {
    assert(n <= MRG_MAX_NUM_CANDS);
    m_maxNumMergeCand = n;
  }
  // Largest binary-tree root of the slice in luma samples, at most the CTU size.
  uint32_t getMaxBTSize() const { return m_uiMaxBTSize; }
  void setMaxBTSize(uint32_t size) { m_uiMaxBTSize = size; }
  bool getEnableTMVPFlag() const { return m_enableTMVPFlag; }
  void setEnableTMVPFlag(bool b) { m_enableTMVPFlag = b; }
  bool getMvdL1ZeroFlag() const { return m_bLMvdL1Zero; }
  void setMvdL1ZeroFlag(bool b) { m_bLMvdL1Zero = b; }
  bool getCabacInitFlag() const { return m_cabacInitFlag; }
  void setCabacInitFlag(bool b) { m_cabacInitFlag = b; }
  // The slice type whose initial context table the encoder uses.
  SliceType getEncCABACTableIdx() const { return m_encCABACTableIdx; }
  void setEncCABACTableIdx(SliceType idx) { m_encCABACTableIdx = idx; }
  bool getApplyIC() const { return m_bApplyIC; }
  void setApplyIC(bool b) { m_bApplyIC = b; }
  int getWidthHalvings() const { return m_iWidthHalvings; }
  int getHeightHalvings() const { return m_iHeightHalvings; }

  // ---- slice and slice-segment extents (CTU addresses in tile scan) ----
  int getSliceMode() const { return m_sliceMode; }
  void setSliceMode(int mode) { m_sliceMode = mode; }
  uint32_t getSliceArgument() const { return m_sliceArgument; }
  void setSliceArgument(uint32_t arg) { m_sliceArgument = arg; }
  uint32_t getSliceCurStartCtuTsAddr() const { return m_sliceCurStartCtuTsAddr; }
  void setSliceCurStartCtuTsAddr(uint32_t addr) { m_sliceCurStartCtuTsAddr = addr; }
  uint32_t getSliceCurEndCtuTsAddr() const { return m_sliceCurEndCtuTsAddr; }
  void setSliceCurEndCtuTsAddr(uint32_t addr) { m_sliceCurEndCtuTsAddr = addr; }
  int getSliceSegmentMode() const { return m_sliceSegmentMode; }
  void setSliceSegmentMode(int mode) { m_sliceSegmentMode = mode; }
  uint32_t getSliceSegmentArgument() const { return m_sliceSegmentArgument; }
  void setSliceSegmentArgument(uint32_t arg) { m_sliceSegmentArgument = arg; }
  uint32_t getSliceSegmentCurStartCtuTsAddr() const { return m_sliceSegmentCurStartCtuTsAddr; }
  void setSliceSegmentCurStartCtuTsAddr(uint32_t addr) { m_sliceSegmentCurStartCtuTsAddr = addr; }
  uint32_t getSliceSegmentCurEndCtuTsAddr() const { return m_sliceSegmentCurEndCtuTsAddr; }
  void setSliceSegmentCurEndCtuTsAddr(uint32_t addr) { m_sliceSegmentCurEndCtuTsAddr = addr; }
  // Entry-point sizes in bytes.
  void clearSubstreamSizes() { m_substreamSizes.clear(); }
  uint32_t getNumberOfSubstreamSizes() const { return uint32_t(m_substreamSizes.size()); }
  void addSubstreamSize(uint32_t size) { m_substreamSizes.push_back(size); }
  uint32_t getSubstreamSize(uint32_t idx) const { return m_substreamSizes.at(idx); }

  // ---- reference lists ----
  int getNumRefIdx(RefPicList e) const { return m_aiNumRefIdx[list(e)]; }
  void setNumRefIdx(RefPicList e, int n)
  {
    assert(n >= 0 && n <= MAX_NUM_REF);
    m_aiNumRefIdx[list(e)] = n;
    m_mirroredRefIdxValid = false;
  }
  TComPic* getRefPic(RefPicList e, int refIdx) const { return m_apcRefPicList[list(e)][entry(refIdx)]; }
  void setRefPic(TComPic* pic, RefPicList e, int refIdx) { m_apcRefPicList[list(e)][entry(refIdx)] = pic; }
  int getRefPOC(RefPicList e, int refIdx) const { return m_aiRefPOCList[list(e)][entry(refIdx)]; }
  void setRefPOC(int poc, RefPicList e, int refIdx)
  {
    m_aiRefPOCList[list(e)][entry(refIdx)] = poc;
    m_mirroredRefIdxValid = false;
  }
  bool getIsUsedAsLongTerm(RefPicList e, int refIdx) const { return m_bIsUsedAsLongTerm[list(e)][entry(refIdx)]; }
  void setIsUsedAsLongTerm(RefPicList e, int refIdx, bool b) { m_bIsUsedAsLongTerm[list(e)][entry(refIdx)] = b; }
  // The list-0 index of the same POC as list-1 reference refIdx, or -1.
  int getRefIdxOfL0FromRefIdxOfL1(int refIdx) const
  {
    assert(refIdx >= 0 && refIdx < MAX_NUM_REF);
    return m_list1IdxToList0Idx[refIdx];
  }
  // True when every reference precedes the current picture.
  bool getCheckLDC() const { return m_bCheckLDC; }
  void setCheckLDC(bool b)
  {
    m_bCheckLDC = b;
    m_mirroredRefIdxValid = false;
  }
  // Whether the collocated picture of a B slice comes from list 0: true when the first
  // list-0 reference was coded at a higher slice QP than the first list-1 reference.
  bool chooseCollocatedFromL0() const;
  // Smallest POC distance to an active reference; the largest value when none.
  uint32_t getNearestRefDistance() const { return m_nearestRefDistance; }
  void setNearestRefDistance(uint32_t d) { m_nearestRefDistance = d; }
  bool getColFromL0Flag() const { return m_colFromL0Flag; }
  void setColFromL0Flag(bool colFromL0) { m_colFromL0Flag = colFromL0; }
  uint32_t getColRefIdx() const { return m_colRefIdx; }
  void setColRefIdx(uint32_t refIdx) { m_colRefIdx = refIdx; }
  // Whether two reference indices of a list name the same picture.
  bool getEqualRef(RefPicList e, int refIdx1, int refIdx2) const
  {
    assert(refIdx1 >= 0 && refIdx1 < MAX_NUM_REF && refIdx2 >= 0 && refIdx2 < MAX_NUM_REF);
    return m_abEqualRef[list(e)][refIdx1][refIdx2];
  }
  void setEqualRef(RefPicList e, int refIdx1, int refIdx2, bool b)
  {
    assert(refIdx1 >= 0 && refIdx1 < MAX_NUM_REF && refIdx2 >= 0 && refIdx2 < MAX_NUM_REF);
    m_abEqualRef[list(e)][refIdx1][refIdx2] = m_abEqualRef[list(e)][refIdx2][refIdx1] = b;
  }

  // ---- links (not owned) ----
  const TComSPS* getSPS() const { return m_pcSPS; }
  void setSPS(const TComSPS* sps) { m_pcSPS = sps; }
  const TComPPS* getPPS() const { return m_pcPPS; }
  void setPPS(const TComPPS* pps) { m_pcPPS = pps; }
  TComPic* getPic() const { return m_pcPic; }
  void setPic(TComPic* pic) { m_pcPic = pic; }
  TComStats* getStats() const { return m_pcStats; }
  void setStats(TComStats* stats) { m_pcStats = stats; }
  // The statistics-store entry in use for this slice's type and QP, or -1.
  int getStatsEntryIdx() const { return m_statsEntryIdx; }
  void setStatsEntryIdx(int idx) { m_statsEntryIdx = idx; }
  // That entry when found, else the first free one, or -1 when none is free.
  int getFirstFreeStatsEntryIdx() const { return m_firstFreeStatsEntryIdx; }
  void setFirstFreeStatsEntryIdx(int idx) { m_firstFreeStatsEntryIdx = idx; }
  // The entry this slice claimed for recording its final states, or -1.
  int getStatsRecordIdx() const { return m_statsRecordIdx; }
  void setStatsRecordIdx(int idx) { m_statsRecordIdx = idx; }

  // ---- weighted prediction ----
  // The three component records of a reference.
  WeightedPredictionParams* getWeightParams(RefPicList e, int refIdx)
  {
    assert(e<NUM_REF_PIC_LIST_01);
    return m_weightPredTable[e][entry16(refIdx)];
  }
  const WeightedPredictionParams* getWeightParams(RefPicList e, int refIdx) const
  {
    assert(e<NUM_REF_PIC_LIST_01);
    return m_weightPredTable[e][entry16(refIdx)];
  }
  // Every record back to: not present, denominator 0, weight 1, offset 0.
  void resetWeightParams();
  void deriveWeightTables(const TComSPS& sps);
  WPACDCParam* getWpAcDcParam() { return m_weightACDCParam; }
  const WPACDCParam* getWpAcDcParam() const { return m_weightACDCParam; }

  // ---- operations on the picture list ----
  // Insertion sort into ascending POC; every visited picture's current slice becomes 0.
  static void sortPicListByPOC(TComPicList& rcListPic);
  // The first picture of the given POC, or null.
  static TComPic* xGetRefPicByPOC(const TComPicList& rcListPic, int poc);
  // The first referenced picture other than the current one whose POC (full with
  // pocHasMsb, else its LSBs) matches; the first picture of the list when none does.
  TComPic* xGetLongTermRefPic(const TComPicList& rcListPic, int poc, bool pocHasMsb) const;

  // Both reference lists from the RPS, the list modification and the background
  // picture. checkTotal (the decoder) checks the candidate count of the picture.
  void buildRefPicLists(const TComPicList& rcListPic, bool checkTotal = false);
  void fillRefPOCs();
  void mapList1ToList0();
  int countUsedByCurrRefs() const;
  // Ends the program when slices of the picture disagree on the collocated picture.
  void checkCollocatedRefIdx(uint32_t curSliceIdx, const TComPic* pic) const;

  // Random-access marking: at IDR and BLA pictures everything else is unmarked; after a
  // CRA (pocCRA, refreshPending) the pictures before it are unmarked once.
  void applyRefreshMarking(int& pocCRA, bool& refreshPending, const TComPicList& rcListPic, bool bEfficientFieldIRAPEnabled);
  bool isTemporalSwitchPoint(const TComPicList& rcListPic) const;
  bool isStepwiseTemporalSwitchCandidate(const TComPicList& rcListPic) const;
  void checkLeadingPictureRules(const TComPicList& rcListPic) const;
  void markPicsByRPS(const TComPicList& rcListPic, const TComReferencePictureSet* rps);
  // 0 when all pictures are present; -1 when one is excluded by the recovery point or
  // flushed by an earlier IDR; lost POC + 1 when a used picture is missing; -2 when
  // only unused pictures are missing.
  int checkRefPicsAvailable(const TComPicList& rcListPic, const TComReferencePictureSet* rps, bool printErrors,
                            int pocRandomAccess = 0, bool bUseRecoveryPoint = false) const;
  // Makes the slice's own set of those pictures of rps that are present and points the
  // slice at it (RPS index -1).
  void buildExplicitRPS(const TComPicList& rcListPic, const TComReferencePictureSet* rps, bool isRAP,
                        int pocRandomAccess, bool bUseRecoveryPoint, bool bEfficientFieldIRAPEnabled);

  // The reference index in the other list at the mirrored POC distance, or -1.
  int getMirroredRefIdx(RefPicList eRefPicList, int refIdx);
  void decideIlluCompensation();
  void lookupStatsEntry();
  void invalidateStatsEntry();
  void deriveBoundaryHalvings();

  // ---- coding state ----
  // The coding tree being coded: luma, or chroma for the separate chroma tree of I
  // slices. The per-channel CU arrays that a generic accessor reads follow it.
  ChannelType getTextType() const { return m_textType; }
  void setTextType(ChannelType type) { m_textType = type; }
  // QP per CTU (raster address) of the background-reference tool in P and B slices, or
  // null. Not owned: its creator frees it.
  const int* getCtuQpMap() const { return m_ctuQpMap; }
  void setCtuQpMap(const int* map) { m_ctuQpMap = map; }
  // Whether BIO may treat same-side bi-prediction with POC-proportional motion
  // (TComDataCU::isProportionalSameSideBiMotion); set with the reference lists.
  bool getProportionalBiMotionEnabled() const { return m_proportionalBiMotionEnabled; }
  void setProportionalBiMotionEnabled(bool b) { m_proportionalBiMotionEnabled = b; }
  // The picture's adaptive-clipping bounds as the first slice segment header of the
  // picture carries them (filled by the slice-header parser).
  ClipParam& getClipParam() { return m_clipParam; }
  const ClipParam& getClipParam() const { return m_clipParam; }

  // At the first slice after an IRAP picture (pocCRA, its type irapType): every
  // reference must follow that IRAP picture in output order; at a BLA, IDR or CRA slice
  // pocCRA and irapType become this slice's. Returns false, after printing which
  // reference broke the rule, when one does not.
  bool checkCraReferences(const TComReferencePictureSet* rps, int& pocCRA, NalUnitType& irapType,
                          const TComPicList& rcListPic) const;

  // Encoder: the picture's level in the GOP hierarchy (0 at the GOP boundaries) and the
  // Lagrange multipliers of Y, Cb and Cr, which the loop-filter decisions read.
  int getHierarchyDepth() const { return m_hierarchyDepth; }
  void setHierarchyDepth(int depth) { m_hierarchyDepth = depth; }
  const double* getLambdas() const { return m_lambdas; }
  void setLambdas(const double lambdas[MAX_NUM_COMPONENT]) { std::copy_n(lambdas, int(MAX_NUM_COMPONENT), m_lambdas); }
  // Encoder: the QP the slice's trial QPs and lambdas start from, the slice QP delta,
  // the bits written for the slice, and whether its weighted-prediction records are in
  // use for P and B slices (the analysis clears both when no record is present).
  int getSliceQpBase() const { return m_iSliceQpBase; }
  void setSliceQpBase(int qp) { m_iSliceQpBase = qp; }
  int getSliceQpDelta() const { return m_iSliceQpDelta; }
  void setSliceQpDelta(int delta) { m_iSliceQpDelta = delta; }
  uint32_t getSliceBits() const { return m_sliceBits; }
  void setSliceBits(uint32_t bits) { m_sliceBits = bits; }
  // Encoder: the bits of the CTUs of the current slice segment, counted by the decision
  // pass against a byte-limited segment.
  uint32_t getSliceSegmentBits() const { return m_sliceSegmentBits; }
  void setSliceSegmentBits(uint32_t bits) { m_sliceSegmentBits = bits; }
  bool getUseWeightedPred() const { return m_useWeightedPred; }
  void setUseWeightedPred(bool b) { m_useWeightedPred = b; }
  bool getUseWeightedBiPred() const { return m_useWeightedBiPred; }
  void setUseWeightedBiPred(bool b) { m_useWeightedBiPred = b; }
  void clearBoundaryHalvings() { m_iWidthHalvings = m_iHeightHalvings = 0; }

private:
  static int list(RefPicList e)
  {
    assert(e < NUM_REF_PIC_LIST_01);
    return e;
  }
  static int entry(int refIdx)
  {
    assert(refIdx >= 0 && refIdx <= MAX_NUM_REF);
    return refIdx;
  }
  static int entry16(int refIdx)
  {
    assert(refIdx >= 0 && refIdx < MAX_NUM_REF);
    return refIdx;
  }
  void clearRefPicLists();
  void computeMirroredRefIdx();
  // POC LSB mask of the slice's SPS.
  int pocLsbMask() const;

  int m_iPPSId;
  bool m_PicOutputFlag;
  int m_iPOC;
  int m_iLastIDR;
  int m_iAssociatedIRAP;
  NalUnitType m_iAssociatedIRAPType;
  const TComReferencePictureSet* m_pRPS;
  TComReferencePictureSet m_localRPS;
  int m_rpsIdx;
  TComRefPicListModification m_RefPicListModification;
  NalUnitType m_eNalUnitType;
  SliceType m_eSliceType;
  int m_iSliceQp;
  int m_iSliceBgQp;
  bool m_dependentSliceSegmentFlag;
  bool m_saoEnabledFlag[MAX_NUM_CHANNEL_TYPE];
  int m_iSliceChromaQpDelta[MAX_NUM_COMPONENT];
  bool m_ChromaQpAdjEnabled;
  bool m_deblockingFilterOverrideFlag;
  bool m_deblockingFilterDisable;
  int m_deblockingFilterBetaOffsetDiv2;
  int m_deblockingFilterTcOffsetDiv2;
  bool m_LFCrossSliceBoundaryFlag;
  uint32_t m_maxNumMergeCand;
  uint32_t m_uiMaxBTSize;
  bool m_enableTMVPFlag;
  bool m_bLMvdL1Zero;
  bool m_cabacInitFlag;
  SliceType m_encCABACTableIdx;
  int m_sliceMode;
  uint32_t m_sliceArgument;
  uint32_t m_sliceCurStartCtuTsAddr;
  uint32_t m_sliceCurEndCtuTsAddr;
  int m_sliceSegmentMode;
  uint32_t m_sliceSegmentArgument;
  uint32_t m_sliceSegmentCurStartCtuTsAddr;
  uint32_t m_sliceSegmentCurEndCtuTsAddr;
  std::vector<uint32_t> m_substreamSizes;
  int m_list1IdxToList0Idx[MAX_NUM_REF];
  int m_aiNumRefIdx[NUM_REF_PIC_LIST_01];
  bool m_bCheckLDC;
  TComPic* m_apcRefPicList[NUM_REF_PIC_LIST_01][MAX_NUM_REF + 1];
  int m_aiRefPOCList[NUM_REF_PIC_LIST_01][MAX_NUM_REF + 1];
  bool m_bIsUsedAsLongTerm[NUM_REF_PIC_LIST_01][MAX_NUM_REF + 1];
  int m_mirroredRefIdx[NUM_REF_PIC_LIST_01][MAX_NUM_REF + 1];
  bool m_mirroredRefIdxValid;
  bool m_bReferenced;
  const TComSPS* m_pcSPS;
  const TComPPS* m_pcPPS;
  TComPic* m_pcPic;
  TComStats* m_pcStats;
  int m_statsEntryIdx;
  int m_firstFreeStatsEntryIdx;
  bool m_colFromL0Flag;
  uint32_t m_colRefIdx;
  bool m_noOutputPriorPicsFlag;
  bool m_noRaslOutputFlag;
  bool m_handleCraAsBlaFlag;
  uint32_t m_sliceIdx;
  bool m_abEqualRef[NUM_REF_PIC_LIST_01][MAX_NUM_REF][MAX_NUM_REF];
  uint32_t m_uiTLayer;
  bool m_temporalLayerNonReferenceFlag;
  WeightedPredictionParams m_weightPredTable[NUM_REF_PIC_LIST_01][MAX_NUM_REF][MAX_NUM_COMPONENT];
  WPACDCParam m_weightACDCParam[MAX_NUM_COMPONENT];
  bool m_bApplyIC;
  int m_iWidthHalvings;
  int m_iHeightHalvings;
  ChannelType m_textType = CHANNEL_TYPE_LUMA;
  int m_hierarchyDepth = 0;
  double m_lambdas[MAX_NUM_COMPONENT] = { 0.0, 0.0, 0.0 };
  const int* m_ctuQpMap = nullptr;
  bool m_proportionalBiMotionEnabled = false;
  int m_iSliceQpBase = 0;
  int m_iSliceQpDelta = 0;
  uint32_t m_sliceBits = 0;
  uint32_t m_sliceSegmentBits = 0;
  bool m_useWeightedPred = false;
  bool m_useWeightedBiPred = false;
  ClipParam m_clipParam;
  uint32_t m_nearestRefDistance = UINT32_MAX;
  int m_statsRecordIdx = -1;
};
