#pragma once

#include <algorithm>
// The coding data of one CTU, or of one trial CU of the encoder's mode decision, kept
// per minimum partition (4x4 luma unit) in z-order: the coding tree (depths, sizes,
// binary/triple split codes), modes, intra directions, merge, affine and tool flags,
// coded-block flags, QPs, transform indices, the motion of both lists, and the
// coefficient, QP-selection and PCM sample buffers of the CU area.
//
// Index spaces: a record's partition 0 is the CU's top-left unit. Without absolute
// indices the partitions are numbered in z-order as if the CU's top-left corner were the
// CTU origin; with absolute indices (getUseAbsoluteZIdxToCtu) an index is the unit's
// z-order index in the CTU. CTU records have z-order index 0, so both coincide there.
//
// In I slices luma and chroma may be coded as separate trees: the tree arrays (depth,
// width, height, split code, QT-leaf index, QP, intra direction, secondary-transform
// index) exist per channel type, and the generic accessors use the slice's current text
// type (TComSlice::getTextType).
//
// Initialisation and copies work on contiguous z-order runs (TComPartitionFill.h): an
// aligned square block is one run, so records are filled and copied a block at a time.
//
// Sources: TComDataCU.cpp (storage, CTU start, predicates), TComDataCUInit.cpp (trial
// and sub-CU initialisation), TComDataCUCopy.cpp (copies between records and into the
// CTU), TComDataCUAddressing.cpp (index arithmetic, split codes, setters).

#include "TComMotionInfo.h"
#include "TComPartitionFill.h"
#include "TComSlice.h"

class TComPic;
class TComPrediction;

// Where a binary or triple sub-CU lies in its parent (initBinarySubCU).
enum BinarySubCuMode
{
  BT_SUBCU_HOR = 1,          // horizontal binary: two halves stacked
  BT_SUBCU_VER = 2,          // vertical binary: two halves side by side
  TT_SUBCU_HOR_CENTRE = 3,   // horizontal triple, the centre half
  TT_SUBCU_VER_CENTRE = 4,   // vertical triple, the centre half
  TT_SUBCU_HOR_SIDE = 5,     // horizontal triple, the top or bottom quarter
  TT_SUBCU_VER_SIDE = 6      // vertical triple, the left or right quarter
};

// Nibbles of the split code: bits 2-3 the direction (1 horizontal, 2 vertical), bit 1 a
// triple split, bit 0 a quarter part of a triple split. 0 ends the code.
static const uint32_t SPLIT_CODE_NONE = 0;
static const uint32_t SPLIT_CODE_HOR_BT = 4;
static const uint32_t SPLIT_CODE_VER_BT = 8;
static const uint32_t SPLIT_CODE_HOR_TT = 6;   // centre half; 7 for the quarters
static const uint32_t SPLIT_CODE_VER_TT = 10;  // centre half; 11 for the quarters
static const uint32_t SPLIT_CODE_QUARTER_BIT = 1;
static const uint32_t MAX_BT_LEVELS = 8;       // nibbles of a 32-bit split code

static const uint8_t RDPCM_MODE_NOT_SET = 3;   // explicit RDPCM mode of a partition not yet decided
// initTrialCU: keep the split code that partition 0 holds.
static const int KEEP_SPLIT_CODE = -1;

class TComDataCU
{
public:
  TComDataCU();
  virtual ~TComDataCU() {}
  TComDataCU(const TComDataCU&) = delete;
  TComDataCU& operator=(const TComDataCU&) = delete;

  // ---- life cycle ----
  // numPartition: length of every per-partition array; width x height: the samples of
  // the coefficient, QP-selection and PCM buffers (chroma by the format's subsampling);
  // unitSize: the minimum partition side. The record's partition count becomes
  // maxWidth * maxHeight / unitSize^2, which must not exceed numPartition. With an
  // external QP-selection buffer the three QP-selection buffers are consecutive slices
  // of it (luma first) and are not freed by destroy. A storage donor (a record of its
  // own arrays, not a view) gives up its partition and sample blocks where their sizes
  // fit and is destroyed: the record starts as a fresh one would, without new memory
  // (the decoder's CTU records of a picture buffer taken again).
  void create(ChromaFormat chromaFormat, uint32_t numPartition, uint32_t width, uint32_t height, uint32_t unitSize,
              uint32_t maxWidth, uint32_t maxHeight, TCoeff* externalArlBuffer = nullptr,
              TComDataCU* storageDonor = nullptr);
  // Frees the arrays unless they are borrowed (the projected motion fields always) and
  // clears the picture, slice and neighbour pointers. Safe to call twice.
  void destroy();

  // The CTU record of the picture at raster address ctuRsAddr, reset to the defaults
  // for a new coding pass: slice of the picture's current slice, CTU size, QP of the
  // slice (or of its per-CTU QP map in P and B slices), neighbour CTUs linked. The
  // coefficient, QP-selection and PCM buffers keep their contents: every block is
  // written before it is read (by storeToCtu in the encoder, by the parser in the
  // decoder, which reads no levels of a block without coded block flag).
  void startCtu(TComPic* pic, uint32_t ctuRsAddr);
  // A started CTU coded at half resolution: a quarter of the partitions, luma CUs half
  // the CTU size at depth 1.
  void setupReducedResolutionCtu(TComPic* pic);
  // A working copy of a coded CTU for the second (chroma tree) pass over it.
  void initFromCtu(const TComDataCU* ctu);
  // Before a mode test: width or height 0 keeps the size of partition 0, splitCode
  // KEEP_SPLIT_CODE its split code.
  void initTrialCU(uint32_t depth, int qp, bool transquantBypass, uint32_t width = 0, uint32_t height = 0,
                   int splitCode = KEEP_SPLIT_CODE);
  // Quadtree child partUnitIdx (0..3) of parent. Without withDefaults only the place,
  // the costs and the tree data (depth, size, QP, split code) are set, and the modes,
  // motion and samples keep what they held: for a record whose every use starts with
  // initTrialCU (a node's trial record and the spare), which writes them all again.
  void initQuadSubCU(const TComDataCU* parent, uint32_t partUnitIdx, uint32_t depth, int qp,
                     bool withDefaults = true);
  // Part partUnitIdx of a binary or triple split of parent (BinarySubCuMode); width and
  // height are the part's own size. The parent must already hold this level's split in
  // its split code (storeBTSplitMode). withDefaults as for initQuadSubCU.
  void initBinarySubCU(const TComDataCU* parent, uint32_t partUnitIdx, uint32_t depth, uint32_t width,
                       uint32_t height, uint32_t splitMode, int qp, bool withDefaults = true);

  // Every per-partition array of src (same size); cost, distortion and bits become 0,
  // the bins are taken over. partUnitIdx has no effect.
  void copyAllFrom(const TComDataCU* src, uint32_t partUnitIdx, uint32_t depth);
  // Writes a coded child (quadtree, binary or triple part partUnitIdx of width x height)
  // into this parent and adds its cost. Coefficients go to the part's place in coding
  // order: p * width * height, or for triple parts 0, width * height / 2 and
  // 3 * width * height.
  void copyFromQuadSubCU(const TComDataCU* sub, uint32_t partUnitIdx, uint32_t depth, uint32_t width,
                         uint32_t height, bool triple);
  // Writes this coded CU into its CTU record at its position; coefficients go to the
  // picture's coded-area offset. The chroma tree of an I slice stores only its chroma data.
  void storeToCtu(uint32_t depth, uint32_t width, uint32_t height) const;

  // Availability of a neighbouring CTU record (null allowed).
  bool isSameSliceAndTile(const TComDataCU* other) const;
  bool isSameTile(const TComDataCU* other) const;
  bool isSameSlice(const TComDataCU* other) const;
  bool isSameSliceTileAndRow(const TComDataCU* other) const;

  // ---- partition addressing ----
  // The z-order index of the unit at raster position Z2R[a] + Z2R[b]; a + b with
  // absolute indices or when either is 0.
  uint32_t addZorderIdx(uint32_t uiZorderIdxA, uint32_t uiZorderIdxB) const
  {
    if (m_useAbsoluteZIdxToCtu || uiZorderIdxA == 0 || uiZorderIdxB == 0)
    {
      return uiZorderIdxA + uiZorderIdxB;
    }
    // The columns add up to less than a CTU row, so the rasters add as the positions do.
    const uint32_t rasterA = ZscanToRasterTable[uiZorderIdxA];
    const uint32_t rasterB = ZscanToRasterTable[uiZorderIdxB];
    assert(rasterA % m_unitsPerCtuRow + rasterB % m_unitsPerCtuRow < m_unitsPerCtuRow);
    assert(rasterA + rasterB < m_unitsPerCtuRow * m_unitsPerCtuRow);
    return g_auiRasterToZscan[rasterA + rasterB];
  }
  // Index of partition p relative to the CU that starts at z-order index c.
  uint32_t getRelZorderIdx(uint32_t uiCUZIdxInCTU, uint32_t uiPartZIdxInCTU) const;
  // The same ignoring absolute indices (positions inside CU-sized sample buffers).
  uint32_t getRelZorderIdxRaster(uint32_t uiCUZIdxInCTU, uint32_t uiPartZIdxInCTU) const;
  // Index of partition partIdx in a CU-sized sample buffer (TComYuv), whose units are
  // numbered from the CU's top-left corner: partIdx itself without absolute indices. With
  // them the two differ for a CU off the grid of its own size (the centre part of a
  // triple split, or a block below or beside one), so the index is taken from the unit's
  // offset to the CU origin.
  uint32_t getBufferPartIdx(uint32_t partIdx) const;
  // Absolute z-order indices of the corners of the block at partIdx (its size at partIdx).
  void getTopRightPart(uint32_t partIdx, uint32_t& topLeft, uint32_t& topRight) const;
  void getBottomLeftPart(uint32_t partIdx, uint32_t& bottomLeft) const;
  // The same for the whole CU.
  void getTopRightPart(uint32_t& topLeft, uint32_t& topRight) const;
  void getBottomLeftPart(uint32_t& bottomLeft) const;
  void getBottomRightPart(uint32_t& bottomRight) const;
  void getPartIndexAndSize(uint32_t& partIdx, uint32_t& width, uint32_t& height) const;
  // MV and reference index of a list at a partition; MV 0 and -1 for a null CU.
  static void getMvField(const TComDataCU* cu, uint32_t partIdx, RefPicList list, MvRefPair& out);

  // Predicates on raster indices a, b and a power-of-two stride or size c.
  static bool isEqualCol(int a, int b, int c) { return ((a ^ b) & (c - 1)) == 0; }
  static bool isEqualRow(int a, int b, int c) { return ((a ^ b) & -c) == 0; }
  static bool isEqualRowOrCol(int a, int b, int c) { return isEqualCol(a, b, c) || isEqualRow(a, b, c); }
  static bool isZeroCol(int a, int c) { return (a & (c - 1)) == 0; }
  static bool isZeroRow(int a, int c) { return (a & -c) == 0; }
  static bool lessThanCol(int a, int b, int c) { return (a & (c - 1)) < b; }
  static bool lessThanRow(int a, int b, int c) { return a < b * c; }

  // ---- split codes ----
  uint32_t getBTSplitModeAt(uint32_t partIdx, uint32_t level) const { return (getBTSplitCode(partIdx) >> (4 * level)) & 15; }
  // Halvings of the block area below the QT leaf: 1 per binary level, 2 per triple quarter.
  uint32_t getBTSizeDelta(uint32_t partIdx) const;
  // Consecutive non-zero nibbles from the lowest.
  static uint32_t countBTLevels(uint32_t splitCode);
  uint32_t getBTLevelCount(uint32_t partIdx) const { return countBTLevels(getBTSplitCode(partIdx)); }
  // Halvings from the QT leaf at partIdx down to a width x height block.
  int getSizeDeltaIndex(uint32_t partIdx, uint32_t width, uint32_t height) const;
  // Split levels between the QT leaf and a width x height block.
  uint32_t getBTDepth(uint32_t partIdx, uint32_t width, uint32_t height) const;
  // Writes split nibble s at level btDepth over this CU's width x height block; a triple
  // split marks its quarters with s | 1 and its centre with s & 14.
  void storeBTSplitMode(uint32_t s, uint32_t uiWidth, uint32_t uiHeight, uint32_t uiBTDepth);
  // The QT leaf that contains this binary/triple sub-CU and the CU's place in it.
  void deriveQTLeafGeometry();

  // ---- QP over the tree ----
  // Walks the tree below partIdx in coding order and sets qp on every leaf before the
  // first one with coded residual; that leaf sets stop and foundIdx.
  void setQPOfUncodedParts(int qp, uint32_t partIdx, uint32_t depth, uint32_t width, uint32_t height,
                           uint32_t& foundIdx, bool& stop);
  void fillQPInRect(int qp, uint32_t partIdx, uint32_t width, uint32_t height);

  // ---- rectangle fills of per-partition arrays (index space of this record) ----
  // Returns the number of horizontal halves: 2 when the block is wider than one unit.
  template <typename T> uint32_t fillPartRect(const T& value, T* entries, uint32_t partIdx, uint32_t width, uint32_t height) const
  {
    return ::fillPartRect(value, entries, getPartitionLayout(), partIdx, width, height);
  }
  void fillPartRectRecord(const MergeComplexCandidateRecord& record, MergeComplexCandidateRecord* entries,
                          uint32_t partIdx, uint32_t width, uint32_t height) const;
  void fillPartRectByte(uint8_t value, uint8_t* entries, uint32_t partIdx, uint32_t width, uint32_t height) const;

  // ---- per-partition setters: "at p" use the CU size at p, the others the whole CU ----
  void setCbfSubParts(uint8_t cbf, ComponentID compID, uint32_t partIdx);
  void setiMVFlagSubParts(uint8_t flag);
  void setOBMCFlagSubParts(uint8_t flag);
  void setICFlagSubParts(uint8_t flag);
  void setSkipFlagSubParts(uint8_t flag);
  void setSecondaryTransformIdxSubParts(ChannelType chType, uint8_t idx);
  void setPredModeSubParts(PredMode mode);
  void setChromaQpAdjSubParts(uint8_t value);
  void setIntraDirSubParts(ChannelType chType, uint8_t dir, uint32_t partIdx);
  void setMergeFlagSubParts(uint8_t flag, uint32_t partIdx);
  void setMergeIndexSubParts(uint8_t idx, uint32_t partIdx);
  void setFRUCMgrModeSubParts(uint8_t mode);
  void setMergeTypeSubParts(uint8_t type);
  void setInterDirSubParts(uint8_t dir, uint32_t partIdx);
  void setMVPIdxSubParts(int idx, RefPicList list, uint32_t partIdx);
  void setMVPNumSubParts(int num, RefPicList list, uint32_t partIdx);
  void setCuTernaryIndexSubParts(uint8_t idx, uint32_t partIdx);
  // Writes only when skip is clear.
  void setCuTernaryIndexSubParts(uint8_t idx, bool skip, uint32_t partIdx);
  void setEmtCuFlagSubParts(uint8_t flag);
  void clearTransformSkipFlags();
  void setTransformSkipSubParts(uint8_t flag, uint32_t partIdx);
  void setTransformSkipSubParts(uint8_t flag, ComponentID compID, uint32_t partIdx);
  void setCrossComponentPredictionAlphaSubParts(int8_t alpha, ComponentID compID, uint32_t partIdx);
  void setExplicitRdpcmModeSubParts(uint8_t mode, ComponentID compID, uint32_t partIdx);
  void setEmtTuIdxSubParts(uint8_t idx, uint32_t partIdx);
  void setEmtTuIdxSubParts(uint8_t idx, ComponentID compID, uint32_t partIdx);
  // These two write over the CU at partIdx (its width and height there); depth is unused.
  void setCUTransquantBypassSubParts(uint8_t flag, uint32_t partIdx, uint32_t depth);
  void setPCMFlagSubParts(uint32_t partIdx, uint32_t depth);

  // ---- decoder views and setters (TComDataCUViews.cpp) ----
  // The decoder keeps a CTU's data in the CTU record only; these turn a record without
  // arrays of its own into a view of source at absolute partition absPartIdx: its array
  // pointers point into source's arrays there, indices given to it are relative to the
  // view and z-order computations add absPartIdx (getUseAbsoluteZIdxToCtu). The
  // coefficient, QP-selection and PCM pointers start at the picture's coded-area offset.
  void initSubCUView(TComDataCU* source, uint32_t absPartIdx);
  // A view for the merge and AMVP derivation of one list: the mode and merge arrays, the
  // current channel's tree arrays and that list's motion and MVP arrays. Called once per
  // list, the view serves both. The slice must be coding luma.
  void initSubCUViewForChannel(TComDataCU* source, uint32_t absPartIdx, RefPicList list);
  const TComDataCU* getViewSource() const { return m_viewSource; }
  // Depth, and width and height CTU size >> depth, of the current channel over the
  // partitions-per-CTU >> 2 depth entries from partIdx.
  void setDepthSubParts(uint32_t partIdx, uint32_t depth);
  // Width and height of the current channel over the width x height block at partIdx.
  void setSizeSubParts(uint32_t width, uint32_t height, uint32_t partIdx);
  // Coded-block flags of Y, Cb and Cr cleared over the CU at partIdx.
  void clearTuFlagsSubParts(uint32_t partIdx);
  // The QT-leaf index of the current channel set to partIdx itself over the CU there.
  void setPackedPairSubParts(uint32_t partIdx);
  void setChromaQpAdjSubParts(uint8_t value, uint32_t partIdx);

  // ---- identity and geometry ----
  TComPic* getPic() const { return m_pcPic; }
  TComSlice* getSlice() const { return m_pcSlice; }
  uint32_t getCtuRsAddr() const { return m_ctuRsAddr; }
  uint32_t getZorderIdxInCtu() const { return m_absZIdxInCtu; }
  uint32_t getCUPelX() const { return m_uiCUPelX; }
  uint32_t getCUPelY() const { return m_uiCUPelY; }
  uint32_t getTotalNumPart() const { return m_uiNumPartition; }
  bool getUseAbsoluteZIdxToCtu() const { return m_useAbsoluteZIdxToCtu; }
  ChromaFormat getChromaFormat() const { return m_chromaFormat; }
  // The index space of this record's arrays.
  CuPartitionLayout getPartitionLayout() const
  {
    CuPartitionLayout layout;
    layout.zorderIdxInCtu = m_absZIdxInCtu;
    layout.useAbsoluteZIdx = m_useAbsoluteZIdxToCtu;
    layout.unitsPerCtuRow = m_unitsPerCtuRow;
    return layout;
  }

  // ---- coding tree, per channel type (the generic forms use the slice's text type) ----
  uint8_t getWidth(uint32_t idx) const { return m_channelBytes[getTextType()][CH_WIDTH][idx]; }
  uint8_t getWidth(ChannelType chType, uint32_t idx) const { return m_channelBytes[chType][CH_WIDTH][idx]; }
  uint8_t* getWidth() { return m_channelBytes[getTextType()][CH_WIDTH]; }
  uint8_t getHeight(uint32_t idx) const { return m_channelBytes[getTextType()][CH_HEIGHT][idx]; }
  uint8_t getHeight(ChannelType chType, uint32_t idx) const { return m_channelBytes[chType][CH_HEIGHT][idx]; }
  uint8_t* getHeight() { return m_channelBytes[getTextType()][CH_HEIGHT]; }
  uint8_t getDepth(uint32_t idx) const { return m_channelBytes[getTextType()][CH_DEPTH][idx]; }
  uint8_t getDepth(ChannelType chType, uint32_t idx) const { return m_channelBytes[chType][CH_DEPTH][idx]; }
  uint8_t* getDepth() { return m_channelBytes[getTextType()][CH_DEPTH]; }
  uint32_t getBTSplitCode(uint32_t idx) const { return getBTSplitCode(getTextType(), idx); }
  uint32_t getBTSplitCode(ChannelType chType, uint32_t idx) const;
  // Byte b (0 lowest) of the split codes of the current channel type.
  uint8_t* getBTSplitCodeBytes(uint32_t b) { return m_channelBytes[getTextType()][CH_SPLIT_CODE_0 + b]; }
  // The z-order index of the CU that last set the partition's tree data.
  uint32_t getQTLeafZorderIdxOfPart(uint32_t idx) const;
  // Outside I slices only the luma tree exists.
  int getQP(uint32_t idx) const
  {
    assert(m_pcSlice->isIntra() || getTextType() == CHANNEL_TYPE_LUMA);
    return int8_t(m_channelBytes[getTextType()][CH_QP][idx]);
  }
  int getQP(ChannelType chType, uint32_t idx) const { return int8_t(m_channelBytes[chType][CH_QP][idx]); }
  int8_t* getQP() { return reinterpret_cast<int8_t*>(m_channelBytes[getTextType()][CH_QP]); }
  // Luma is read at idx / 4 while the full-resolution chroma tree of a CTU with reduced
  // luma is coded.
  uint8_t getIntraDir(ChannelType chType, uint32_t idx) const;
  uint8_t* getIntraDir(ChannelType chType) { return m_channelBytes[chType][CH_INTRA_DIR]; }
  uint8_t getSecondaryTransformIdx(ChannelType chType, uint32_t idx) const { return m_channelBytes[chType][CH_SECONDARY_TRANSFORM_IDX][idx]; }
  uint8_t* getSecondaryTransformIdx(ChannelType chType) { return m_channelBytes[chType][CH_SECONDARY_TRANSFORM_IDX]; }

  // ---- per-partition modes and flags ----
  uint8_t getSkipFlag(uint32_t idx) const { return m_partBytes[PB_SKIP][idx]; }
  uint8_t* getSkipFlag() { return m_partBytes[PB_SKIP]; }
  PredMode getPredictionMode(uint32_t idx) const { return PredMode(m_partBytes[PB_PRED_MODE][idx]); }
  uint8_t* getPredictionMode() { return m_partBytes[PB_PRED_MODE]; }
  bool isIntra(uint32_t idx) const { return m_partBytes[PB_PRED_MODE][idx] == MODE_INTRA; }
  bool isInter(uint32_t idx) const { return m_partBytes[PB_PRED_MODE][idx] == MODE_INTER; }
  uint8_t getCUTransquantBypass(uint32_t idx) const { return m_partBytes[PB_TRANSQUANT_BYPASS][idx]; }
  uint8_t* getCUTransquantBypass() { return m_partBytes[PB_TRANSQUANT_BYPASS]; }
  // 0 none, else index into the PPS chroma QP offset list plus 1.
  uint8_t getChromaQpAdj(uint32_t idx) const { return m_partBytes[PB_CHROMA_QP_ADJ][idx]; }
  uint8_t* getChromaQpAdj() { return m_partBytes[PB_CHROMA_QP_ADJ]; }
  uint8_t getMergeFlag(uint32_t idx) const { return m_partBytes[PB_MERGE_FLAG][idx]; }
  uint8_t* getMergeFlag() { return m_partBytes[PB_MERGE_FLAG]; }
  uint8_t getMergeIndex(uint32_t idx) const { return m_partBytes[PB_MERGE_INDEX][idx]; }
  uint8_t* getMergeIndex() { return m_partBytes[PB_MERGE_INDEX]; }
  // 0 ordinary candidate, 1 and 2 the sub-PU candidate types.
  uint8_t getMergeType(uint32_t idx) const { return m_partBytes[PB_MERGE_TYPE][idx]; }
  uint8_t* getMergeType() { return m_partBytes[PB_MERGE_TYPE]; }
  uint8_t getOBMCFlag(uint32_t idx) const { return m_partBytes[PB_OBMC_FLAG][idx]; }
  uint8_t* getOBMCFlag() { return m_partBytes[PB_OBMC_FLAG]; }
  // 0 off, 1 bilateral matching, 2 template matching.
  uint8_t getFRUCMgrMode(uint32_t idx) const { return m_partBytes[PB_FRUC_MODE][idx]; }
  uint8_t* getFRUCMgrMode() { return m_partBytes[PB_FRUC_MODE]; }
  // MVD resolution: 0 quarter sample, 1 integer, 2 four samples.
  uint8_t getiMVFlag(uint32_t idx) const { return m_partBytes[PB_IMV_FLAG][idx]; }
  uint8_t* getiMVFlag() { return m_partBytes[PB_IMV_FLAG]; }
  uint8_t getICFlag(uint32_t idx) const { return m_partBytes[PB_IC_FLAG][idx]; }
  uint8_t* getICFlag() { return m_partBytes[PB_IC_FLAG]; }
  // Bit 0 list 0, bit 1 list 1.
  uint8_t getInterDir(uint32_t idx) const { return m_partBytes[PB_INTER_DIR][idx]; }
  uint8_t* getInterDir() { return m_partBytes[PB_INTER_DIR]; }
  uint8_t getPCMFlag(uint32_t idx) const { return m_partBytes[PB_PCM_FLAG][idx]; }
  uint8_t* getPCMFlag() { return m_partBytes[PB_PCM_FLAG]; }
  uint8_t getCuTernaryIndex(uint32_t idx) const { return m_partBytes[PB_TERNARY_INDEX][idx]; }
  uint8_t* getCuTernaryIndex() { return m_partBytes[PB_TERNARY_INDEX]; }
  uint8_t getEmtCuFlag(uint32_t idx) const { return m_partBytes[PB_EMT_CU_FLAG][idx]; }
  uint8_t* getEmtCuFlag() { return m_partBytes[PB_EMT_CU_FLAG]; }
  bool isAffine(uint32_t idx) const { return m_partBytes[PB_AFFINE_FLAG][idx] != 0; }
  uint8_t* getAffineFlag() { return m_partBytes[PB_AFFINE_FLAG]; }
  // 1: six-parameter model.
  uint8_t getAffineParamFlag(uint32_t idx) const { return m_partBytes[PB_AFFINE_PARAM_FLAG][idx]; }
  uint8_t* getAffineParamFlag() { return m_partBytes[PB_AFFINE_PARAM_FLAG]; }
  uint8_t getMergeComplexFlag(uint32_t idx) const { return m_partBytes[PB_MERGE_COMPLEX_FLAG][idx]; }
  uint8_t* getMergeComplexFlag() { return m_partBytes[PB_MERGE_COMPLEX_FLAG]; }
  uint8_t getMergeComplexIndex(uint32_t idx) const { return m_partBytes[PB_MERGE_COMPLEX_INDEX][idx]; }
  uint8_t* getMergeComplexIndex() { return m_partBytes[PB_MERGE_COMPLEX_INDEX]; }
  MergeComplexCandidateRecord* getMergeComplexCandidates() { return m_mergeComplexCand; }
  const MergeComplexCandidateRecord& getMergeComplexCandidate(uint32_t idx) const { return m_mergeComplexCand[idx]; }

  // ---- per component ----
  int getCrossComponentPredictionAlpha(uint32_t idx, ComponentID compID) const { return int8_t(m_componentBytes[compID][CB_CCP_ALPHA][idx]); }
  int8_t* getCrossComponentPredictionAlpha(ComponentID compID) { return reinterpret_cast<int8_t*>(m_componentBytes[compID][CB_CCP_ALPHA]); }
  uint8_t getTransformSkip(uint32_t idx, ComponentID compID) const { return m_componentBytes[compID][CB_TRANSFORM_SKIP][idx]; }
  uint8_t* getTransformSkip(ComponentID compID) { return m_componentBytes[compID][CB_TRANSFORM_SKIP]; }
  uint8_t getEmtTuIdx(uint32_t idx, ComponentID compID) const { return m_componentBytes[compID][CB_EMT_TU_IDX][idx]; }
  uint8_t* getEmtTuIdx(ComponentID compID) { return m_componentBytes[compID][CB_EMT_TU_IDX]; }
  // Bit t: the coded-block flag at transform depth t.
  uint8_t getCbf(uint32_t idx, ComponentID compID) const { return m_componentBytes[compID][CB_CBF][idx]; }
  uint8_t getCbf(uint32_t idx, ComponentID compID, uint32_t trDepth) const { return (getCbf(idx, compID) >> trDepth) & 1; }
  uint8_t* getCbf(ComponentID compID) { return m_componentBytes[compID][CB_CBF]; }
  uint8_t getExplicitRdpcmMode(ComponentID compID, uint32_t idx) const { return m_componentBytes[compID][CB_EXPLICIT_RDPCM][idx]; }
  uint8_t* getExplicitRdpcmMode(ComponentID compID) { return m_componentBytes[compID][CB_EXPLICIT_RDPCM]; }
  // The zero margins of a TU's levels (up to 128 each), stored at the TU's first partition
  // by the inverse transform path and read by its dequantiser.
  uint8_t getZeroRows(ComponentID compID, uint32_t idx) const { return m_componentBytes[compID][CB_ZERO_ROWS][idx]; }
  uint8_t getZeroCols(ComponentID compID, uint32_t idx) const { return m_componentBytes[compID][CB_ZERO_COLS][idx]; }
  void setZeroCoefficientMargins(ComponentID compID, uint32_t idx, uint8_t zeroRows, uint8_t zeroCols)
  {
    m_componentBytes[compID][CB_ZERO_ROWS][idx] = zeroRows;
    m_componentBytes[compID][CB_ZERO_COLS][idx] = zeroCols;
  }
  // Whether the TU of the component is coded with the template-matching KLT.
  uint8_t getKltFlag(uint32_t idx, ComponentID compID) const { return m_componentBytes[compID][CB_KLT_FLAG][idx]; }
  void setKltFlagSubParts(uint8_t flag, ComponentID compID, uint32_t partIdx);

  // ---- motion ----
  // -1 when unset.
  int getMVPIdx(RefPicList list, uint32_t idx) const { return m_apiMVPIdx[list][idx]; }
  int8_t* getMVPIdx(RefPicList list) { return m_apiMVPIdx[list]; }
  int getMVPNum(RefPicList list, uint32_t idx) const { return m_apiMVPNum[list][idx]; }
  int8_t* getMVPNum(RefPicList list) { return m_apiMVPNum[list]; }
  CuMotionField* getCUMvField(RefPicList list) { return &m_acCUMvField[list]; }
  const CuMotionField* getCUMvField(RefPicList list) const { return &m_acCUMvField[list]; }
  // Motion of the reference pictures projected onto this CTU (TComPicSym::projectRefMotionFields).
  CuMotionField* getProjectedMvField(RefPicList list) { return &m_acProjMvField[list]; }
  const CuMotionField* getProjectedMvField(RefPicList list) const { return &m_acProjMvField[list]; }
  // Start candidates of the encoder's motion search.
  MvRefPair& getMvSearchCandidate(uint32_t i)
  {
    assert(i < 3);
    return m_mvSearchCandidates[i];
  }
  MotionVector& getMvSearchPredictor() { return m_mvSearchPredictor; }

  // ---- sample buffers (coding order inside a CTU record) ----
  TCoeff* getCoeff(ComponentID compID) { return m_pcTrCoeff[compID]; }
  const TCoeff* getCoeff(ComponentID compID) const { return m_pcTrCoeff[compID]; }
  TCoeff* getArlCoeff(ComponentID compID) { return m_pcArlCoeff[compID]; }
  const TCoeff* getArlCoeff(ComponentID compID) const { return m_pcArlCoeff[compID]; }
  Pel* getPCMSample(ComponentID compID) { return m_pcIPCMSample[compID]; }
  const Pel* getPCMSample(ComponentID compID) const { return m_pcIPCMSample[compID]; }

  // ---- ALF CU on/off flags (TComDataCUAlf.cpp) ----
  // One byte per partition, made with the record (zero) and freed by destroy. The backup
  // (32-byte aligned, same length) exists only between createAlfFlagBackup and
  // destroyAlfFlagBackup.
  uint8_t* getAlfCtrlFlags() { return m_alfCtrlFlags; }
  const uint8_t* getAlfCtrlFlags() const { return m_alfCtrlFlags; }
  uint8_t getAlfCtrlFlag(uint32_t partIdx) const { return m_alfCtrlFlags[partIdx]; }
  // Sets the flag over numParts partitions from partIdx (a z-order run).
  void setAlfCtrlFlagRun(uint8_t flag, uint32_t partIdx, uint32_t numParts);
  void createAlfFlagBackup();
  void destroyAlfFlagBackup();
  void saveAlfFlags();
  void restoreAlfFlags();

  // ---- CTU-level flags ----
  bool isReducedResolution(ChannelType chType) const { return m_reducedResolution[chType] != 0; }
  void setReducedResolution(ChannelType chType, bool b) { m_reducedResolution[chType] = b ? 1 : 0; }
  uint8_t getCnnUpsampleFlag() const { return m_cnnUpsampleFlag; }
  void setCnnUpsampleFlag(uint8_t flag) { m_cnnUpsampleFlag = flag; }
  // The CTU's background-reference flag.
  uint8_t getInterSliceFlag() const { return m_interSliceFlag; }
  void setInterSliceFlag(uint8_t flag) { m_interSliceFlag = flag; }

  // ---- neighbour CTUs (null where absent) ----
  TComDataCU* getCtuLeft() const { return m_pCtuLeft; }
  TComDataCU* getCtuAbove() const { return m_pCtuAbove; }
  TComDataCU* getCtuAboveLeft() const { return m_pCtuAboveLeft; }
  TComDataCU* getCtuAboveRight() const { return m_pCtuAboveRight; }
  // The CTU at this address in the first reference picture of the list.
  TComDataCU* getCUColocated(RefPicList list) const { return m_apcCUColocated[list]; }

  // ---- costs ----
  double getTotalCost() const { return m_dTotalCost; }
  void setTotalCost(double cost) { m_dTotalCost = cost; }
  uint32_t getTotalDistortion() const { return m_uiTotalDistortion; }
  void setTotalDistortion(uint32_t distortion) { m_uiTotalDistortion = distortion; }
  uint32_t getTotalBits() const { return m_uiTotalBits; }
  void setTotalBits(uint32_t bits) { m_uiTotalBits = bits; }
  // Hadamard cost of the CU's best inter prediction, recorded by the mode decision before
  // its intra checks; UINT32_MAX when unknown.
  uint32_t getInterSatd() const { return m_interSatd; }
  void setInterSatd(uint32_t satd) { m_interSatd = satd; }
  uint32_t getTotalBins() const { return m_uiTotalBins; }
  void setTotalBins(uint32_t bins) { m_uiTotalBins = bins; }

  // ---- QP state ----
  // z-order index in the CTU of the first partition of the current quantisation group.
  uint32_t getQuantGroupZorderIdx() const { return m_quantGroupZorderIdx; }
  void setQuantGroupZorderIdx(uint32_t idx) { m_quantGroupZorderIdx = idx; }
  // Used in place of an unavailable left or above QP.
  int getQpPredictionReference() const { return m_qpPredictionReference; }
  void setQpPredictionReference(int qp) { m_qpPredictionReference = int8_t(qp); }
  // QP of the last coded quantisation group of the current channel type.
  int getCodedQP() const { return m_codedQP[getTextType()]; }
  void setCodedQP(int qp) { m_codedQP[getTextType()] = int8_t(qp); }
  int getCodedQP(ChannelType chType) const { return m_codedQP[chType]; }
  // Chroma QP adjustment index of the last coded adjustment (decoder: CUs without one
  // take it).
  uint8_t getCodedChromaQpAdj() const { return m_codedChromaQpAdj; }
  void setCodedChromaQpAdj(uint8_t value) { m_codedChromaQpAdj = value; }

  // ---- encoder split-search bookkeeping ----
  // 1 forbids a horizontal and 2 a vertical binary split of this CU.
  int getSplitRestriction() const { return m_splitRestriction; }
  void setSplitRestriction(int restriction) { m_splitRestriction = restriction; }
  // Four pairs inherited by binary and triple sub-CUs from their parent.
  int getSplitSearchPair(uint32_t pair, uint32_t elem) const
  {
    assert(pair < NUM_SPLIT_SEARCH_PAIRS && elem < 2);
    return m_splitSearchPairs[pair][elem];
  }
  void setSplitSearchPair(uint32_t pair, uint32_t elem, int value)
  {
    assert(pair < NUM_SPLIT_SEARCH_PAIRS && elem < 2);
    m_splitSearchPairs[pair][elem] = value;
  }
  // The route through which the CU decision reached this block (TEncSearch route
  // cache) and the three keys it was looked up with.
  uint32_t getRouteIdx() const { return m_routeIdx; }
  void setRouteIdx(uint32_t idx) { m_routeIdx = idx; }
  uint32_t getRouteKey(uint32_t i) const
  {
    assert(i < 3);
    return m_routeKeys[i];
  }
  const uint32_t* getRouteKeys() const { return m_routeKeys; }
  void setRouteKey(uint32_t i, uint32_t key)
  {
    assert(i < 3);
    m_routeKeys[i] = key;
  }
  // Index of this CU among the parts of its last binary/triple split.
  uint32_t getBTPartIdx() const { return m_btPartIdx; }
  // The part index at every binary/triple level, 4 bits a level, first level lowest.
  uint32_t getBTPath() const { return m_btPath; }

  // ---- QT-leaf geometry of a binary/triple sub-CU ----
  uint32_t getQTLeafZorderIdx() const { return m_uiQTLeafZorderIdx; }
  // Sample offsets of the CU inside its QT leaf, and its area offset in minimum units.
  int getQTLeafOffsetX() const { return m_qtLeafOffsetX; }
  int getQTLeafOffsetY() const { return m_qtLeafOffsetY; }
  int getQTLeafAreaOffset() const { return m_qtLeafAreaOffset; }

  // ---- motion-vector clipping (TComDataCUMvClip.cpp) ----
  // Clamps mv (1/16 luma sample) so that a block at this record's top-left corner moves
  // at most CTU size + 7 samples beyond the picture's left or top edge and at most 7
  // beyond its right or bottom edge. The CTU size bounds both directions. Never fails.
  void clipMvToPicture(MotionVector& mv) const;
  // The same limits for a block at luma position (x, y), per component, in 1/16 sample.
  struct MvClipBounds
  {
    int minHor, maxHor, minVer, maxVer;
    int clipHor(int v) const { return std::min(maxHor, std::max(minHor, v)); }
    int clipVer(int v) const { return std::min(maxVer, std::max(minVer, v)); }
  };
  static MvClipBounds getMvClipBounds(int picWidth, int picHeight, int ctuSize, int x, int y);

  // ==================================================================================
  // AMVP candidates (TComDataCUAmvp.cpp). Encoder and decoder build the same list.
  // ==================================================================================
  // Neighbour direction codes of the AMVP fetches; other codes give no candidate.
  enum AmvpNeighbourDir
  {
    AMVP_LEFT = 0,
    AMVP_ABOVE = 1,
    AMVP_ABOVE_RIGHT = 2,
    AMVP_BELOW_LEFT = 3,
    AMVP_ABOVE_LEFT = 4
  };
  // The two MV predictors (1/16 sample) of reference refIdx of list `list` for the CU:
  // left, above, temporal, the FRUC template-matching predictor (only with a prediction
  // engine and FRUC enabled in the SPS; put in front of a differing entry 0), zero
  // vectors, rounded to quarter sample and, under adaptive MV precision, to the coded
  // precision. partIdx is absolute in the CTU. A negative refIdx leaves the list empty
  // (count 0); otherwise the count is 2. The FRUC derivation overwrites the CU's motion.
  void buildAmvpCandidates(uint32_t puIdx, uint32_t partIdx, RefPicList list, int refIdx,
                           MvpCandidateList& out, TComPrediction* prediction = nullptr);
  // Puts a FRUC predictor into the list: appended to an empty list, else in front of a
  // differing entry 0 (count at most 2); a predictor equal to entry 0 is dropped.
  static void insertFrucAmvpCandidate(MvpCandidateList& out, const MotionVector& mv);
  // Re-derives the motion of a CU coded with adaptive MV precision (getiMVFlag non-zero)
  // from its coded syntax: FRUC merge motion by the prediction engine, else the merge
  // candidate of the merge index, else per used list the AMVP predictor of the MVP index
  // with MV and predictor rounded to the coded precision and the MVD between them.
  // partIdx is CU-relative. False only when the FRUC merge derivation finds no motion.
  bool resetMotionToIMVPrecision(uint32_t partIdx, TComPrediction* prediction);
  // Appends the MV of the neighbour in direction dir of partition pos (absolute) that
  // refers to the target's POC, from list `list` first, else from the other list. With
  // suppressDuplicates an equal vector is not appended (a rejected list-`list` vector
  // still lets the other list be tried). True when a vector was appended.
  bool addAmvpCandidate(MvpCandidateList& out, RefPicList list, int refIdx, uint32_t pos, int dir,
                        bool suppressDuplicates) const;
  // The same with any reference of the target's long-term status, scaled by POC
  // distance between short-term references.
  bool addScaledAmvpCandidate(MvpCandidateList& out, RefPicList list, int refIdx, uint32_t pos, int dir,
                              bool suppressDuplicates) const;
  // The neighbour in AMVP direction dir of partition pos (absolute); null when none.
  const TComDataCU* getAmvpNeighbour(uint32_t& outIdx, uint32_t pos, int dir) const;
  // The common form of addAmvpCandidate (scaled false) and addScaledAmvpCandidate.
  bool fetchAmvpCandidate(MvpCandidateList& out, RefPicList list, int refIdx, uint32_t pos, int dir,
                          bool suppressDuplicates, bool scaled) const;
  // The below-left neighbour of partition lb (absolute) passes test, or else its left one.
  bool leftSideNeighbourPasses(uint32_t lb, bool (*test)(const TComDataCU* cu, uint32_t idx)) const;
  // The spatial predictor order of the AMVP and affine AMVP lists, with add(pos, dir) and
  // addScaled(pos, dir) appending one neighbour's predictor: the left side (below-left,
  // then left of lb; unscaled before scaled), the above side unscaled (above-right and
  // above of rt, above-left of lt), then, only when the left side has no neighbour of the
  // list's kind, the above side scaled. Each side stops at its first success.
  template <typename Add, typename AddScaled>
  static void addSpatialPredictors(uint32_t lb, uint32_t rt, uint32_t lt, bool leftSideHasKind, Add add,
                                   AddScaled addScaled)
  {
    (void)(add(lb, AMVP_BELOW_LEFT) || add(lb, AMVP_LEFT) || addScaled(lb, AMVP_BELOW_LEFT) ||
           addScaled(lb, AMVP_LEFT));
    (void)(add(rt, AMVP_ABOVE_RIGHT) || add(rt, AMVP_ABOVE) || add(lt, AMVP_ABOVE_LEFT));
    if (!leftSideHasKind)
    {
      (void)(addScaled(rt, AMVP_ABOVE_RIGHT) || addScaled(rt, AMVP_ABOVE) || addScaled(lt, AMVP_ABOVE_LEFT));
    }
  }
  // ---- affine motion (TComDataCUAffine.cpp; flag contexts in TComDataCUContexts.cpp) ----
  // Control points cp[0..2] (top-left, top-right, bottom-left corner MVs, 1/16 sample).
  // Sub-block size of the CU's affine motion for a width x height CU: the side over which
  // the control-point difference moves the vector by at most one unit, at least 4 and a
  // divisor of the CU side; the whole side when the difference is 0.
  static void getAffineSubblockSize(const MotionVector* cp, uint32_t width, uint32_t height, uint32_t& subWidth,
                                    uint32_t& subHeight);
  // Writes the MV array of `list` over the CU at partIdx (CU-relative) from the control
  // points, one vector per sub-block; the corner sub-blocks carry CP0, CP1 and CP2
  // themselves. Four-parameter model (sixParam false): the control point that follows
  // from the other two (CP2, or CP1 for CUs at least twice as tall as wide) is derived
  // and written back into cp.
  void deriveAffineSubblockMvs(uint32_t partIdx, MotionVector* cp, RefPicList list, bool sixParam);
  // The sub-block MVs from a copy of the control points and their common reference index
  // over the CU; the three reference indices must be equal.
  void setAffineMotionField(uint32_t partIdx, const MvRefPair* cp, RefPicList list, bool sixParam);
  // The list's MVs over the CU set to (CP1 + CP2) >> 1, then CP0, CP1, CP2 and
  // CP1 + CP2 - CP0 at the top-left, top-right, bottom-left and bottom-right units.
  // unused is ignored.
  void setAffineCornerMvs(uint32_t partIdx, int unused, const MotionVector* cp, RefPicList list);
  // The same layout in the list's MVD array, from the control-point MVDs: where the
  // encoder's MVD syntax reads them.
  void setAffineCornerMvds(uint32_t partIdx, const MotionVector* cpMvd, RefPicList list);
  // The point of a W x H four-parameter model that is not coded, from the two that are:
  // CP2 from CP0 and CP1, or, for CUs at least twice as tall as wide, CP1 from CP0 and
  // CP2. Divisions truncate toward zero.
  static void completeFourParameterModel(MotionVector* cp, int W, int H);
  // The CU has at least 64 samples and one of its left, above, above-right, below-left
  // and above-left neighbours is affine.
  bool hasAffineNeighbour(uint32_t partIdx) const;
  // Left and above neighbours that are affine (0..2).
  uint32_t deriveAffineFlagContext(uint32_t partIdx) const;
  // Left and above neighbours that are affine with the six-parameter model (0..2).
  uint32_t deriveAffineParamFlagContext(uint32_t partIdx) const;
  // Control points of this CU extrapolated from the affine motion (list `list`) of the
  // neighbour CU that covers partition neighbourIdx of neighbour.
  void extrapolateAffineControlPoints(const TComDataCU* neighbour, uint32_t neighbourIdx, RefPicList list,
                                      MotionVector* cp) const;
  // The affine merge candidate: cp[0..2] list 0, cp[3..5] list 1 extrapolated from the
  // largest affine neighbour (first in the order left, above, above-right, below-left,
  // above-left on ties); found 1, or -1 with no affine neighbour.
  void deriveAffineMergeCandidate(MvRefPair* cp, uint8_t& interDir, int& found, int& paramType) const;
  // The two affine predictors of reference refIdx of list `list`: extrapolated from
  // affine neighbours, else combinations of corner vectors of the neighbours (cheapest
  // first), else the ordinary AMVP predictors (which this leaves in the CU's predictor
  // list of `list`) as three equal control points. Every predictor is rounded to quarter
  // sample. A negative refIdx leaves the list empty.
  void buildAffineAmvpCandidates(uint32_t puIdx, uint32_t partIdx, RefPicList list, int refIdx,
                                 AffineMvpCandidateList& out, bool sixParam);
  // Appends the control points extrapolated from the affine neighbour in AMVP direction
  // dir of partition pos whose reference in `list` (else in the other list, whose motion
  // is then used) is the target's picture. True when appended.
  bool addAffineNeighbourCandidate(AffineMvpCandidateList& out, RefPicList list, int refIdx, uint32_t pos,
                                   int dir) const;
  // The same for a neighbour reference of the target's long-term status, from the
  // neighbour's list-`list` motion, scaled by POC distance between short-term pictures.
  bool addScaledAffineNeighbourCandidate(AffineMvpCandidateList& out, RefPicList list, int refIdx, uint32_t pos,
                                         int dir) const;
  // False for a degenerate combination (CP1 equal to CP0; with six parameters also CP2)
  // or one whose control points differ by more than half the CU side; else true with
  // the cost of the combination's deviation from a rotation-zoom model.
  bool getAffineCombinationCost(uint32_t partIdx, const MotionVector& cp0, const MotionVector& cp1,
                                const MotionVector& cp2, int& cost, bool sixParam) const;
  // ---- corner-motion (merge-complex) candidates (TComDataCUMergeComplex.cpp) ----
  // Corners: 0 top-left (A), 1 top-right (B), 2 bottom-left (C), 3 bottom-right from the
  // collocated picture (D). Corner motions are MvRefPair[8], entry 2 * corner + list,
  // with availability flags of the same layout; distinct holds, per combination
  // (NUM_COMPLEX_MERGE_TYPES, see the corner table in the source) and list, the number of
  // distinct available corner motions; candidate lists hold combination indices.
  static const int MAX_COMPLEX_MERGE_CANDS = 8;
  // Collects the corner motions (cornerInterDir and distinct start at 0 at the caller)
  // and orders the candidate combinations (0..MAX_COMPLEX_MERGE_CANDS).
  void buildComplexMergeCandidates(uint8_t* cornerInterDir, MvRefPair* cornerMotion, int* cornerCount,
                                   int (*distinct)[2], int* candidates, int& numCandidates) const;
  void orderComplexMergeCandidates(const bool* available, const MvRefPair* cornerMotion, int (*distinct)[2],
                                   const int* cornerCount, int* candidates, int& numCandidates) const;
  // Adds the distinct available motions per list of combination comb's corners to
  // distinct[comb]; available (a copy) loses the repeated corners.
  static void countDistinctCornerMotions(bool* available, const MvRefPair* cornerMotion, int (*distinct)[2],
                                         int comb);
  // The corner motions of the candidate at entry, in its combination's corner order,
  // aligned per list to the most used reference index (POC-scaled where the picture
  // differs), into cornerMotion; interDir the AND of the corners' inter directions.
  void deriveComplexMergeCandidate(const int* candidates, int entry, const uint8_t* cornerInterDir,
                                   uint8_t& interDir, int (*distinct)[2], MvRefPair* cornerMotion) const;
  // Writes the CU's motion from the merge-complex record stored at its partition 0, model
  // entry candidateIdx: interDir 1 list 0 only (list 1 cleared to MV 0, reference -1),
  // 2 list 1 only (list 0 cleared), 3 both lists.
  void applyComplexMergeCandidate(uint8_t interDir, int candidateIdx);
  // Left and above neighbours with the merge-complex flag set (0..2).
  uint32_t deriveComplexMergeFlagContext(uint32_t partIdx) const;
  // The motion (list `list`) at the top-left, top-right and bottom-left units of the
  // neighbour CU covering partition neighbourIdx of neighbour, its size, and the offset
  // in samples from its origin to this CU's origin.
  struct AffineNeighbourCorners
  {
    MotionVector topLeft, topRight, bottomLeft;
    int refIdx;
    double width, height, dx, dy;
  };
  AffineNeighbourCorners getAffineNeighbourCorners(const TComDataCU* neighbour, uint32_t neighbourIdx,
                                                   RefPicList list) const;

private:
  // Byte arrays per partition that do not depend on the coding tree.
  enum PartByteArray
  {
    PB_SKIP,
    PB_PRED_MODE,
    PB_TRANSQUANT_BYPASS,
    PB_CHROMA_QP_ADJ,
    PB_MERGE_FLAG,
    PB_MERGE_INDEX,
    PB_MERGE_TYPE,
    PB_OBMC_FLAG,
    PB_FRUC_MODE,
    PB_IMV_FLAG,
    PB_IC_FLAG,
    PB_INTER_DIR,
    PB_PCM_FLAG,
    PB_TERNARY_INDEX,
    PB_EMT_CU_FLAG,
    PB_AFFINE_FLAG,
    PB_AFFINE_PARAM_FLAG,
    PB_MERGE_COMPLEX_FLAG,
    PB_MERGE_COMPLEX_INDEX,
    NUM_PART_BYTE_ARRAYS
  };
  // Byte arrays per partition and channel type. The first NUM_TREE_BYTE_ARRAYS describe
  // the coding tree of that channel and travel with it; the intra direction and the
  // secondary-transform index are kept for both channels in every copy.
  enum ChannelByteArray
  {
    CH_DEPTH,
    CH_WIDTH,
    CH_HEIGHT,
    CH_SPLIT_CODE_0,  // bytes 0..3 of the split code, lowest first
    CH_SPLIT_CODE_1,
    CH_SPLIT_CODE_2,
    CH_SPLIT_CODE_3,
    CH_QT_LEAF_LO,    // low and high byte of the QT-leaf z-order index
    CH_QT_LEAF_HI,
    CH_QP,            // signed
    NUM_TREE_BYTE_ARRAYS,
    CH_INTRA_DIR = NUM_TREE_BYTE_ARRAYS,
    CH_SECONDARY_TRANSFORM_IDX,
    NUM_CHANNEL_BYTE_ARRAYS
  };
  // Byte arrays per partition and component.
  enum ComponentByteArray
  {
    CB_CCP_ALPHA,  // signed
    CB_TRANSFORM_SKIP,
    CB_EMT_TU_IDX,
    CB_CBF,
    CB_EXPLICIT_RDPCM,
    CB_ZERO_ROWS,  // all-zero rows at the bottom of the TU's levels
    CB_ZERO_COLS,  // all-zero columns at the right of the remaining rows
    CB_KLT_FLAG,
    NUM_COMPONENT_BYTE_ARRAYS
  };
  static const uint32_t NUM_SPLIT_SEARCH_PAIRS = 4;
  // Every byte array above (and the MVP index and count arrays) is one row of the
  // record's partition block, in this order and m_byteRowStride bytes apart, so a run of
  // partitions over many arrays is a run in each of a few ranges of rows.
  enum ByteRowRange
  {
    ROW_CHANNEL_FIRST = NUM_PART_BYTE_ARRAYS,
    ROW_COMPONENT_FIRST = ROW_CHANNEL_FIRST + MAX_NUM_CHANNEL_TYPE * NUM_CHANNEL_BYTE_ARRAYS,
    ROW_MVP_FIRST = ROW_COMPONENT_FIRST + MAX_NUM_COMPONENT * NUM_COMPONENT_BYTE_ARRAYS,  // index, count; per list
    NUM_BYTE_ROWS = ROW_MVP_FIRST + 2 * NUM_REF_PIC_LIST_01
  };
  static constexpr int rowOfPart(int a) { return a; }
  static constexpr int rowOfChannel(int ch, int a) { return ROW_CHANNEL_FIRST + ch * NUM_CHANNEL_BYTE_ARRAYS + a; }
  static constexpr int rowOfComponent(int c, int a) { return ROW_COMPONENT_FIRST + c * NUM_COMPONENT_BYTE_ARRAYS + a; }

  ChannelType getTextType() const { return m_pcSlice->getTextType(); }
  uint32_t ctuSize() const;
  uint32_t numPartsInCtuWidth() const;
  uint32_t numComponents() const { return uint32_t(getNumberValidComponents(m_chromaFormat)); }
  // Samples of a component for a block of lumaSamples luma samples.
  uint32_t componentSamples(ComponentID compID, uint32_t lumaSamples) const
  {
    return lumaSamples >> (getComponentScaleX(compID, m_chromaFormat) + getComponentScaleY(compID, m_chromaFormat));
  }

  // Carves every per-partition array out of one block (bytes counted when base is null).
  size_t bindPartitionArrays(uint8_t* base, uint32_t numPartition);
  size_t bindSampleBuffers(uint8_t* base, uint32_t lumaSamples, bool withArl);

  // Default values over a run of partitions: everything but the coding tree (transquant
  // bypass as given), the intra directions, secondary-transform indices, per-component
  // data and MVP indices.
  void resetModeRun(uint32_t first, uint32_t count, uint8_t transquantBypass);
  // The tree data of one channel over a run; a negative split code leaves it unwritten.
  void setTreeRun(ChannelType chType, uint32_t first, uint32_t count, int qp, uint32_t depth, uint32_t width,
                  uint32_t height, uint32_t qtLeafIdx, int64_t splitCode);
  // Zeroes the coefficient and QP-selection buffers for lumaSamples (per component by the
  // subsampling), and the PCM buffer too when withPcm.
  void clearSampleBuffers(uint32_t lumaSamples, bool withPcm);
  // Common part of the sub-CU initialisations: picture, slice, address and costs.
  void startSubCU(const TComDataCU* parent);
  // The reduced-resolution flag of the current channel (and luma, for chroma) from the
  // CTU record of the picture.
  void takeReducedResolutionFromCtu();
  void linkNeighbourCtusFrom(const TComDataCU* other);

  // Copies count partitions of every array that travels with a CU of channel chType,
  // src[srcIdx..] to dst[dstIdx..], with the motion fields.
  static void copyPartitionRun(TComDataCU& dst, uint32_t dstIdx, const TComDataCU& src, uint32_t srcIdx,
                               uint32_t count, ChannelType chType);
  // The data of the separate chroma tree only.
  static void copyChromaTreeRun(TComDataCU& dst, uint32_t dstIdx, const TComDataCU& src, uint32_t srcIdx,
                                uint32_t count, bool withPredMode);
  // Coefficient, QP-selection and PCM samples of the given components; offsets and
  // count in luma samples, scaled per component. Copies stop at the buffers' ends.
  static void copySampleBuffers(TComDataCU& dst, uint32_t dstLumaOffset, const TComDataCU& src,
                                uint32_t srcLumaOffset, uint32_t lumaCount, ComponentID firstComp,
                                ComponentID lastComp);

  // Setters' common forms: the CU size at partIdx, or the whole CU from partition 0.
  // The ALF flag array of m_uiNumPartsAllocated entries, and its release with the backup.
  void createAlfFlags();
  void destroyAlfFlags();
  void fillAtPart(uint8_t* entries, uint8_t value, uint32_t partIdx);
  void fillOverCu(uint8_t* entries, uint8_t value);
  // The partition (index space of this record) dx, dy samples right of and below partIdx.
  uint32_t offsetPart(uint32_t partIdx, uint32_t dx, uint32_t dy) const;
  // Mean of CP1 and CP2 over the CU, then the corner values, into a per-partition array.
  void xSetAffineCorners(MotionVector* target, uint32_t partIdx, const MotionVector* cp);

  // Picture, slice and CTU position of the CTU at ctuRsAddr; z-order index 0.
  void placeAtCtu(TComPic* pic, TComSlice* slice, uint32_t ctuRsAddr);
  // Calls run(innerIdx, outerIdx, count) for z-order runs covering a width x height
  // block that lies at raster index outerOriginRaster of an outer record's grid and at
  // the origin of an inner record's grid (both CU-relative, unitsPerRow units a row).
  // The runs are aligned in both grids, so each is contiguous in both.
  template <typename RunFn>
  static void forEachNestedRun(uint32_t unitsPerRow, uint32_t outerOriginRaster, uint32_t width, uint32_t height,
                               RunFn&& run)
  {
    CuPartitionLayout outer;
    outer.unitsPerCtuRow = unitsPerRow;
    forEachPartitionRun(outer, g_auiRasterToZscan[outerOriginRaster], width, height,
                        [&](uint32_t outerFirst, uint32_t count) {
                          run(g_auiRasterToZscan[ZscanToRasterTable[outerFirst] - outerOriginRaster], outerFirst, count);
                        });
  }

  TComPic* m_pcPic;
  uint32_t m_unitsPerCtuRow = 0;  // the picture's partition units per CTU row, kept with m_pcPic
  TComSlice* m_pcSlice;
  uint32_t m_ctuRsAddr;
  uint32_t m_absZIdxInCtu;
  uint32_t m_uiCUPelX;
  uint32_t m_uiCUPelY;
  uint32_t m_uiNumPartition;
  uint32_t m_uiNumPartsAllocated;  // length of every per-partition array
  uint32_t m_sampleCapacity;       // luma samples of the coefficient, QP-selection and PCM buffers
  uint32_t m_unitSize;
  ChromaFormat m_chromaFormat;

  uint8_t* m_partBytes[NUM_PART_BYTE_ARRAYS];
  uint8_t* m_channelBytes[MAX_NUM_CHANNEL_TYPE][NUM_CHANNEL_BYTE_ARRAYS];
  uint8_t* m_componentBytes[MAX_NUM_COMPONENT][NUM_COMPONENT_BYTE_ARRAYS];
  int8_t* m_apiMVPIdx[NUM_REF_PIC_LIST_01];
  int8_t* m_apiMVPNum[NUM_REF_PIC_LIST_01];
  MergeComplexCandidateRecord* m_mergeComplexCand;
  uint8_t* m_partitionBlock;  // owns every array above
  uint8_t* m_byteRows = nullptr;   // row 0 of the byte rows (rowOfPart ...), null in views
  size_t m_byteRowStride = 0;

  uint8_t* m_alfCtrlFlags = nullptr;       // ALF on/off per partition
  uint8_t* m_alfCtrlFlagBackup = nullptr;

  uint8_t m_reducedResolution[MAX_NUM_CHANNEL_TYPE];
  uint8_t m_cnnUpsampleFlag;
  uint8_t m_interSliceFlag;

  CuMotionField m_acCUMvField[NUM_REF_PIC_LIST_01];
  bool m_useAbsoluteZIdxToCtu;
  CuMotionField m_acProjMvField[NUM_REF_PIC_LIST_01];

  TCoeff* m_pcTrCoeff[MAX_NUM_COMPONENT];
  TCoeff* m_pcArlCoeff[MAX_NUM_COMPONENT];
  Pel* m_pcIPCMSample[MAX_NUM_COMPONENT];
  uint8_t* m_sampleBlock;     // owns the buffers above (the QP-selection ones unless external)
  bool m_arlCoeffIsBorrowed;
  bool m_arraysAreBorrowed;
  const TComDataCU* m_viewSource = nullptr;  // the record a decoder view points into

  TComDataCU* m_pCtuAboveLeft;
  TComDataCU* m_pCtuAboveRight;
  TComDataCU* m_pCtuAbove;
  TComDataCU* m_pCtuLeft;
  TComDataCU* m_apcCUColocated[NUM_REF_PIC_LIST_01];

  MvRefPair m_mvSearchCandidates[3];
  MotionVector m_mvSearchPredictor;
  int m_splitRestriction;

  double m_dTotalCost;
  uint32_t m_uiTotalDistortion;
  uint32_t m_uiTotalBits;
  uint32_t m_interSatd = UINT32_MAX;
  uint32_t m_uiTotalBins;

  uint32_t m_quantGroupZorderIdx;
  int8_t m_qpPredictionReference;
  int8_t m_codedQP[MAX_NUM_CHANNEL_TYPE];
  uint8_t m_codedChromaQpAdj = 0;

  int m_splitSearchPairs[NUM_SPLIT_SEARCH_PAIRS][2];
  uint32_t m_routeIdx = 0;
  uint32_t m_routeKeys[3] = {};
  uint32_t m_btPartIdx;
  uint32_t m_btPath;
  uint32_t m_uiQTLeafZorderIdx;
  int m_qtLeafOffsetX;
  int m_qtLeafOffsetY;
  int m_qtLeafAreaOffset;

  // ==================================================================================
  // Neighbours and predictors, merge and sub-PU candidates, scan choice and CU tests.
  // Encoder and decoder call these with the same data and must get the same answers:
  // every order, pruning step and tie-break below is part of the bitstream semantics.
  // None of them allocates. Sources: TComDataCUNeighbours.cpp (neighbour lookups, QP
  // prediction), TComDataCUPredictors.cpp (intra mode lists, motion scaling and
  // rounding, predicates), TComDataCUContexts.cpp (CABAC context indices, depth range,
  // allowed splits), TComDataCUMerge.cpp (merge list, collocated motion),
  // TComDataCUSubPu.cpp (ATMVP and spatial-temporal sub-PU candidates),
  // TComDataCUSharedDecisions.cpp (scan choice, OBMC neighbour, boundary tests).
  // ==================================================================================
public:
  // Sub-PU motion sets handed to the merge list, indexed by MergeCandType (set 0 is only
  // cleared).
  static const int NUM_SUB_PU_MOTION_SETS = 3;

  // ---- neighbour lookups ----
  // curPartIdx is a z-order index in the CTU. The result is this CU (the neighbour lies
  // inside it; outIdx is then relative to the CU), the CTU record of the picture (outIdx
  // absolute), a neighbouring CTU record (outIdx in that CTU's own grid, translated
  // between full and reduced resolution) or null. Below-left and above-right set outIdx
  // to NOT_VALID_PART_IDX when they return null.
  const TComDataCU* getLeftNeighbour(uint32_t& outIdx, uint32_t curPartIdx, bool enforceSliceRestriction = true,
                                     bool enforceTileRestriction = true) const;
  const TComDataCU* getAboveNeighbour(uint32_t& outIdx, uint32_t curPartIdx, bool enforceSliceRestriction = true,
                                      bool enforceTileRestriction = true) const;
  // Neighbouring CTUs must lie in the same slice and tile.
  const TComDataCU* getAboveLeftNeighbour(uint32_t& outIdx, uint32_t curPartIdx) const;
  // offsetUnits: how many 4x4 units below (to the right of) the current unit's row
  // (column) the neighbour is taken. Only units already coded (the picture's coded map)
  // are returned.
  const TComDataCU* getBelowLeftNeighbour(uint32_t& outIdx, uint32_t curPartIdx, uint32_t offsetUnits = 1) const;
  const TComDataCU* getAboveRightNeighbour(uint32_t& outIdx, uint32_t curPartIdx, uint32_t offsetUnits = 1) const;

  // ---- QP prediction ----
  // The CTU record and absolute index left of / above the first partition of the
  // current quantisation group; null at the CTU border.
  const TComDataCU* getQuantGroupLeft(uint32_t& outIdx) const;
  const TComDataCU* getQuantGroupAbove(uint32_t& outIdx) const;
  // Rounded mean of the left and above QPs of the quantisation group, each replaced by
  // the QP prediction reference when unavailable.
  int getPredictedQP(uint32_t partIdx) const;
  // The QP a CTU starts from: the slice QP, or the coded QP of the previous CTU in tile
  // scan when that lies in the same slice, tile and (with wavefronts) CTU row.
  int getCtuInitialQP() const;
  bool isLossless(uint32_t partIdx) const;

  // ---- intra mode lists ----
  // Luma (isChroma false): the NUM_MOST_PROBABLE_MODES most probable modes into
  // modeList and, in outCount, 2 when the left and above neighbours gave two distinct
  // modes, else 1. Chroma (isChroma true): completes a list of NUM_CHROMA_DM_CANDIDATES
  // modes that holds its first modes followed by CHROMA_CANDIDATE_END_MARKER; outCount
  // is not written.
  void buildLumaMPMList(uint32_t partIdx, int* modeList, bool isChroma, int* outCount = nullptr) const;
  // The NUM_CHROMA_DM_CANDIDATES derived-mode candidates of a chroma CU into modeList;
  // returns the first, outCount = NUM_CHROMA_DM_CANDIDATES.
  int getChromaDMCandidates(uint32_t partIdx, int* modeList, int& outCount) const;
  // The NUM_CHROMA_MODE chroma modes: the six linear-model modes, then the derived modes.
  void getChromaIntraCandidates(uint32_t partIdx, int* modeList) const;

  // ---- CABAC context indices (left and above neighbours of the partition) ----
  uint32_t deriveSkipFlagContext(uint32_t partIdx) const;
  // 0..2 from the neighbours deeper than depth; 3 below and 4 above the neighbour depth range.
  uint32_t deriveSplitFlagContext(uint32_t partIdx, uint32_t depth) const;
  // Neighbours smaller than the width x height block.
  uint32_t deriveBinarySplitContext(uint32_t partIdx, uint32_t width, uint32_t height) const;
  // flags: three bytes per CTU (Y, Cb, Cr) in raster order; sums those of the left and
  // above CTUs.
  uint32_t deriveCnnLoopFilterFlagContext(ComponentID compID, const uint8_t* flags) const;
  uint32_t deriveCnnUpsampleFlagContext(uint32_t partIdx) const;
  uint32_t deriveMvPrecisionFlagContext(uint32_t partIdx) const;
  uint32_t deriveFrucMergeModeContext(uint32_t partIdx) const;
  uint32_t deriveFrucModeKindContext(uint32_t partIdx) const;
  // The quadtree depths of the left, below-left, above and above-right neighbours,
  // widened by one level each way and clamped to [0, log2 CTU size - log2 minimum QT
  // size]; the full range when any of them is unavailable.
  void getNeighbourDepthRange(uint32_t& minDepth, uint32_t& maxDepth, uint32_t partIdx) const;
  // The binary and triple splits allowed for a width x height block at BT level
  // btLevel: SPLIT_ALLOW_* bits.
  uint32_t getAllowedSplitModes(uint32_t partIdx, uint32_t width, uint32_t height, uint32_t btLevel) const;

  // ---- motion scaling and rounding ----
  // motion (list `list`) mirrored into the other list at the mirrored reference
  // (TComSlice::getMirroredRefIdx), scaled by POC distance; false when there is none.
  bool deriveMirroredMv(RefPicList list, const MvRefPair& motion, MvRefPair& out) const;
  // The motion of a neighbour's partition with every used list re-expressed relative
  // to reference index 0 of that list; out[2] per list, unused lists {0, -1}.
  void scaleNeighbourMotionToRefZero(const TComDataCU* neighbour, uint32_t neighbourIdx, MvRefPair* out,
                                     uint8_t& outInterDir) const;
  // Per list the mean of the candidates that use it (three: sum * 43 / 128), reference
  // index 0; candidates[2i + list]. With no candidate: zero motion in list 0 and, outside
  // P slices, in list 1.
  void averageCandidateMotion(const MvRefPair* candidates, const uint8_t* interDirs, uint32_t count,
                              MvRefPair* out, uint8_t& outInterDir) const;
  // Rounds to the integer (MV resolution 1) or four-sample (2) precision of the partition.
  void roundMvToIMVPrecision(MotionVector& mv, uint32_t partIdx) const;

  // ---- predicates ----
  bool hasAnyCbf(uint32_t partIdx) const;
  // A used list of partition 0 has a non-zero MVD.
  bool hasNonZeroMvd() const;
  // Equal inter directions and, for every list used, equal MV and reference index.
  bool hasEqualMotion(uint32_t partIdx, const TComDataCU* other, uint32_t otherIdx) const;
  // Width or height below 9.
  bool isSmallBlock(uint32_t partIdx) const;
  // 0 (largest) .. 3 from the block area.
  int getBlockSizeClass(uint32_t partIdx) const;
  bool isICFlagCoded(uint32_t partIdx) const;
  bool isObmcFlagCodedSize(uint32_t partIdx) const;

  // ---- merge candidates ----
  // The merge list of the CU: candidate i has motion[2i] (list 0) and motion[2i + 1]
  // (list 1), interDirs[i], icFlags[i] and mergeTypes[i] (MergeCandType); the sub-PU
  // candidates keep their per-sub-PU motion in subPuMotion[type] (entry k of sub-PU k
  // at 2k and 2k + 1) and subPuInterDir[type], each sized for the CU's partitions.
  // numValid ends equal to the slice's maximum number of merge candidates. puIdx must be 0.
  // A caller that needs only the candidates up to lastNeeded (the decoder, which knows the
  // coded index) gets the list cut after that one: each candidate depends only on those
  // before it, so they are the same, and numValid is at most lastNeeded + 1.
  void buildMergeCandidates(uint32_t partIdx, uint32_t puIdx, MvRefPair* motion, uint8_t* interDirs, int& numValid,
                            bool* icFlags, uint8_t* mergeTypes, MvRefPair* const subPuMotion[NUM_SUB_PU_MOTION_SETS],
                            uint8_t* const subPuInterDir[NUM_SUB_PU_MOTION_SETS],
                            int lastNeeded = MRG_MAX_NUM_CANDS - 1) const;
  // The motion of the collocated picture at partition partIdx of its CTU ctuRsAddr,
  // scaled to reference refIdx of list `list`; false when it provides none. icFlag, when
  // given, receives the collocated partition's IC flag.
  bool getColocatedMv(RefPicList list, uint32_t ctuRsAddr, uint32_t partIdx, MotionVector& mv, int refIdx,
                      bool* icFlag = nullptr) const;
  // The two sample positions lie in different parallel merge regions.
  bool isDifferentMergeRegion(int xNeighbour, int yNeighbour, int xPu, int yPu) const;
  // The bottom-right collocated position of the unit at raster index rasterInCtu of this
  // CTU: the unit below and right of it, in this CTU or, unless restrictToCtuRow, in the
  // CTU below or below-right; in the CTU to the right in any case. False when that
  // position is outside the picture or (restricted) below the CTU row.
  bool getColocatedBottomRightPos(uint32_t rasterInCtu, bool restrictToCtuRow, uint32_t& ctuRsAddr,
                                  uint32_t& partIdx) const;
  // Absolute z-order index of the unit up and left of the centre of a width x height
  // block whose top-left unit has raster index originRaster.
  uint32_t getColocatedCentrePart(uint32_t originRaster, uint32_t width, uint32_t height) const;
  // Absolute z-order index of the CU's centre unit.
  uint32_t getCentrePartIdx() const;

  // ---- sub-PU candidates ----
  // Sub-PUs per row and in all, and their size, for the CU's width and height.
  void getSubPuLayout(uint32_t& numPerRow, uint32_t& numSubPu, uint32_t& subPuWidth, uint32_t& subPuHeight) const;
  // CU-relative partition index of the top-left unit of sub-PU k (row by row).
  uint32_t getSubPuPartIdx(uint32_t k) const;
  // The ATMVP candidate: follows candidate 0's motion (or a zero vector) into a reference
  // picture and copies that picture's motion sub-PU by sub-PU into subPuMotion and
  // subPuInterDir; outMotion[2], outInterDir and outIC get its representative motion.
  bool deriveAtmvpCandidate(uint32_t numCand, const MvRefPair* candMotion, const uint8_t* candInterDirs,
                            MvRefPair* subPuMotion, uint8_t* subPuInterDir, MvRefPair* outMotion,
                            uint8_t& outInterDir, bool& outIC) const;
  // The spatial-temporal candidate into sub-PU set MRG_TYPE_SUBPU_ST; false when it
  // duplicates an earlier regular candidate.
  bool deriveSpatialTemporalSubPuCandidate(uint32_t partIdx, const MvRefPair* candMotion,
                                           const uint8_t* candInterDirs, const uint8_t* mergeTypes,
                                           MvRefPair* const subPuMotion[NUM_SUB_PU_MOTION_SETS],
                                           uint8_t* const subPuInterDir[NUM_SUB_PU_MOTION_SETS],
                                           uint32_t numCand) const;
  // The motion of partition partIdx of a block of temporal picture tempPic (taken from
  // list tempPicList of the slice) for list `list`, scaled to reference 0 of that list.
  bool getTemporalBlockMotion(const TComDataCU* block, RefPicList list, MotionVector& mv, uint32_t partIdx,
                              bool& icFlag, const TComPic* tempPic, RefPicList tempPicList) const;
  // The first reference picture of the slice with that POC (list 0, then list 1), or null.
  TComPic* findReferencePictureByPoc(int poc) const;
  // The inter direction over a width x height rectangle of the CU.
  void setSubPuByteInRect(uint8_t value, uint32_t partIdx, uint32_t width, uint32_t height);
  // Writes a sub-PU merge candidate over the CU: per sub-PU k (getSubPuLayout order) its
  // inter direction subPuInterDir[k] and the motion subPuMotion[2k] (list 0) and
  // subPuMotion[2k + 1] (list 1) over its rectangle.
  void applySubPuMotion(const MvRefPair* subPuMotion, const uint8_t* subPuInterDir);

  // ---- scan choice, OBMC neighbour and boundary tests ----
  // Horizontal or vertical scans for small intra blocks of near-vertical or
  // near-horizontal modes, else diagonal.
  COEFF_SCAN_TYPE selectCoeffScanType(uint32_t partIdx, uint32_t width, uint32_t height, bool isChroma) const;
  // The motion OBMC blends from the neighbour in direction dir (OBMC_NEIGHBOUR_*) of
  // partition partIdx (relative to the CU whose absolute z-order index is zIdxBase).
  // curMotion/curInterDir receive the partition's own motion on the first call
  // (curFetched clear; it is then set). True when the neighbour is inter and its motion
  // differs from the partition's.
  bool getOBMCNeighbourMotion(uint32_t partIdx, MvRefPair* neighbourMotion, uint8_t& neighbourInterDir, int dir,
                              MvRefPair* curMotion, uint8_t& curInterDir, uint32_t zIdxBase, bool& curFetched) const;
  // Bi-prediction from two references on the same side of the current picture with
  // motion proportional to their POC distances.
  bool isProportionalSameSideBiMotion(uint32_t partIdx) const;
  // BOUNDARY_* of the CU's CTU, and of a width x height block at the CU's position.
  int getCtuBoundaryType() const;
  int getBlockBoundaryType(uint32_t width, uint32_t height) const;
  // I slices: the partition lies in the part of a CTU crossing one picture edge that
  // keeps the normal maximum BT depth.
  bool isBoundaryPartInside(uint32_t partIdx) const;
  // The picture edge that the block crosses lies exactly at the block's middle.
  bool isBoundaryAlignedBlock(uint32_t width, uint32_t height) const;

private:
  // The CTU record of the picture that holds this CU.
  const TComDataCU* ctuRecord() const;
  // Sample position of the CTU's top-left corner.
  uint32_t ctuPelX() const;
  uint32_t ctuPelY() const;
  // The neighbour index after crossing into a CTU coded at another resolution
  // (NeighbourKind says which lookup and which CTU).
  enum NeighbourKind
  {
    NB_LEFT,
    NB_ABOVE,
    NB_ABOVE_LEFT_IN_ABOVE,
    NB_ABOVE_LEFT_IN_LEFT,
    NB_ABOVE_LEFT_IN_ABOVE_LEFT,
    NB_BELOW_LEFT_IN_LEFT,
    NB_ABOVE_RIGHT_IN_ABOVE,
    NB_ABOVE_RIGHT_IN_ABOVE_RIGHT
  };
  uint32_t remapNeighbourIdx(NeighbourKind kind, const TComDataCU* neighbourCtu, uint32_t outIdx, uint32_t curPartIdx,
                             uint32_t offsetUnits) const;
  // getLeftNeighbour (above false) and getAboveNeighbour (above true).
  const TComDataCU* getLeftOrAboveNeighbour(uint32_t& outIdx, uint32_t curPartIdx, bool above,
                                            bool enforceSliceRestriction, bool enforceTileRestriction) const;
  // The below-left or above-right unit at raster index targetRaster of this CTU when the
  // coded map marks it: in this CU unless the current unit shares a row or column with
  // the CU's corner unit next to the target, else in the CTU record; null when not coded.
  const TComDataCU* codedNeighbourInCtu(uint32_t& outIdx, uint32_t curRaster, uint32_t targetRaster,
                                        uint32_t cornerRaster) const;
  // Number (0..2) of the left and above neighbours of the partition that pass test.
  template <typename Test> uint32_t countLeftAboveNeighbours(uint32_t partIdx, Test&& test) const;
  // The collocated picture of the slice: from list 1 in B slices unless the slice takes
  // it from list 0, at the collocated reference index; null when that list is shorter.
  TComPic* getColocatedPicture() const;
  // The temporal merge candidate: bit per list found, reference 0, OR of the IC flags.
  uint8_t deriveTemporalMergeCandidate(MvRefPair* motion, bool& icFlag) const;
};

// A not-found partition index of the neighbour lookups.
static const uint32_t NOT_VALID_PART_IDX = 0xFFFFFFFFu;

// Intra mode lists.
static const int NUM_MOST_PROBABLE_MODES = 6;
static const int NUM_CHROMA_DM_CANDIDATES = 5;
static const int NUM_CHROMA_MODE = 11;  // six linear-model modes and the derived modes
// Ends the filled part of a chroma candidate list before its completion.
static const int CHROMA_CANDIDATE_END_MARKER = 84;

// getAllowedSplitModes bits.
static const uint32_t SPLIT_ALLOW_HOR_BT = 8;
static const uint32_t SPLIT_ALLOW_VER_BT = 4;
static const uint32_t SPLIT_ALLOW_HOR_TT = 2;
static const uint32_t SPLIT_ALLOW_VER_TT = 1;

// The merge candidate kinds, also stored per partition (getMergeType) and used as the
// index of the sub-PU motion sets.
enum MergeCandType
{
  MRG_TYPE_REGULAR = 0,
  MRG_TYPE_SUBPU_ATMVP = 1,  // motion followed into a reference picture, sub-PU by sub-PU
  MRG_TYPE_SUBPU_ST = 2      // spatial-temporal mean per sub-PU
};
// Candidates of the combined bi-predictive step: pairs (list-0 candidate, list-1 candidate).
static const int NUM_PRIORITY_LIST = 12;

// getOBMCNeighbourMotion directions.
enum ObmcNeighbourDir
{
  OBMC_NEIGHBOUR_ABOVE = 0,
  OBMC_NEIGHBOUR_LEFT = 1,
  OBMC_NEIGHBOUR_BELOW = 2,
  OBMC_NEIGHBOUR_RIGHT = 3
};

// getCtuBoundaryType and getBlockBoundaryType.
enum BoundaryType
{
  BOUNDARY_NONE = 0,         // inside the picture, or crossing both the right and the bottom edge
  BOUNDARY_BOTTOM_ONLY = 1,  // crossing only the bottom edge
  BOUNDARY_RIGHT_ONLY = 2    // crossing only the right edge
};

// The factor (256 is unity) that scales a vector of POC distance colPOC - colRefPOC to
// distance curPOC - curRefPOC; 4096 marks equal distances (no scaling).
int getMvScaleFactor(int curPOC, int curRefPOC, int colPOC, int colRefPOC);
// in scaled from POC distance c - d to a - b; a copy when the distances are equal.
void scaleMvByPocDistance(MotionVector& out, const MotionVector& in, int a, int b, int c, int d);
// Search window of the template search in a reconstructed neighbour area (type 0 above
// the CTU, 1 left of it up to the block's top, 2 left of it below the block's top) for a
// templateSize-sided block at (blockX, blockY), (offsetXInCtu, offsetYInCtu) inside its
// CTU: the first and last displacement left..right and top..bottom relative to the
// block. Other types leave the outputs unchanged.
void getTemplateSearchRange(const TComDataCU* cu, int templateType, int& left, int& right, int& top, int& bottom,
                            int lowerBound, int templateSize, int blockY, int blockX, int offsetYInCtu,
                            int offsetXInCtu);
// The same for a picture of the given luma size and CTU size.
void getTemplateSearchRange(int picWidth, int picHeight, int ctuSize, int templateType, int& left, int& right,
                            int& top, int& bottom, int lowerBound, int templateSize, int blockY, int blockX,
                            int offsetYInCtu, int offsetXInCtu);
