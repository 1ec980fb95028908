#pragma once
// One picture of the codec: its symbol store (slices, CTU records, tiles), its six
// sample buffers, its SEI messages, the marks that reference-picture handling maintains,
// and the per-picture and per-CTU work records that the encoder's CU decision, motion
// search and GOP control share through the picture: the coded map and coded area of the
// CTU being coded, the saved integer motion vectors, the block-decision maps, the
// background splice indices, and the adaptive-clipping bounds.
//
// The networks of block-adaptive resolution coding are kept here (not owned); the
// operations that run them are in TComPicBarc.cpp.

#include <list>

#include "SEI.h"
#include "TComPicSym.h"
#include "TComPicYuv.h"

class TComConvNet;
class TComDataCU;
class TComSlice;

class TComPic
{
public:
  // The sample buffers by index.
  enum PictureBuffer
  {
    PIC_YUV_ORG = 0,           // original, as coded
    PIC_YUV_REC = 1,           // reconstruction: hashed, and read by later pictures as reference
    PIC_YUV_TRUE_ORG = 2,      // the input frame as read; quality figures are measured against it
    PIC_YUV_WORK = 3,          // work picture of the encoder's CU decision
    PIC_YUV_REDUCED_REC = 4,   // reduced-resolution reconstruction (half-size picture in its top-left quarter)
    PIC_YUV_HALF_ORG = 5,      // half-resolution original by the fixed 2:1 filter (top-left quarter)
    NUM_PIC_YUV = 6
  };

  // The encoder's block-decision maps: the block was decided as skip, as inter, as intra.
  enum BlockDecisionMap
  {
    BLOCK_DECIDED_SKIP = 0,
    BLOCK_DECIDED_INTER = 1,
    BLOCK_DECIDED_INTRA = 2,
    NUM_BLOCK_DECISION_MAPS = 3
  };

  // Quarter-sample phases per direction of the pre-interpolated luma pictures.
  static const int NUM_QUARTER_PHASES = 4;
  // Side of the coded map in 4x4 units (a 128x128 CTU).
  static const int CODED_MAP_SIZE = MAX_NUM_PART_IDXS_IN_CTU_WIDTH;

  TComPic();
  virtual ~TComPic();
  TComPic(const TComPic&) = delete;
  TComPic& operator=(const TComPic&) = delete;

  // Creates the symbol store from copies of sps and pps, the six sample buffers at the
  // SPS picture size with margins and, when the SPS enables the inter KLT, the fifteen
  // quarter-sample phase pictures; keeps the two networks (not owned).
  void create(const TComSPS& sps, const TComPPS& pps, TComConvNet* upsamplingNet, TComConvNet* downscalingNet);
  // Releases what create allocated and the SEI messages; safe to call twice.
  virtual void destroy();

  // One motion per 16x16 luma area in every CTU, both lists (after the picture is coded).
  void compressMotionField();
  // Minimum and maximum of every plane of the original and the numbers of samples within
  // 8 of a bound that is not the bit-depth limit. A 4:0:0 picture has no chroma planes:
  // its chroma range is the full chroma bit-depth range and its chroma count 0.
  void computeOrgClipRange(ClipParam& clipParam, int& lumaCount, int& chromaCount) const;

  uint32_t getTLayer() const { return m_uiTLayer; }
  void setTLayer(uint32_t tLayer) { m_uiTLayer = tLayer; }
  bool getUsedByCurr() const { return m_bUsedByCurr; }
  void setUsedByCurr(bool b) { m_bUsedByCurr = b; }
  bool getIsLongTerm() const { return m_bIsLongTerm; }
  void setIsLongTerm(bool b) { m_bIsLongTerm = b; }
  bool getReconMark() const { return m_bReconMark; }
  void setReconMark(bool b) { m_bReconMark = b; }
  // The picture waits to be written by the decoder application.
  bool getOutputMark() const { return m_bNeededForOutput; }
  void setOutputMark(bool b) { m_bNeededForOutput = b; }
  // Set when the picture enters a reference list: a long-term entry identifies it by
  // its full POC (MSBs included); false for short-term entries.
  bool getCheckLTMSBPresent() const { return m_bCheckLTMSB; }
  void setCheckLTMSBPresent(bool b) { m_bCheckLTMSB = b; }
  bool isField() const { return m_isField; }
  void setField(bool b) { m_isField = b; }
  bool isTopField() const { return m_isTopField; }
  void setTopField(bool b) { m_isTopField = b; }

  // ---- symbol store, slices, CTUs ----
  TComPicSym* getPicSym() { return &m_picSym; }
  const TComPicSym* getPicSym() const { return &m_picSym; }
  uint32_t getCurrSliceIdx() const { return m_uiCurrSliceIdx; }
  void setCurrSliceIdx(uint32_t i) { m_uiCurrSliceIdx = i; }
  TComSlice* getSlice(uint32_t i) const { return m_picSym.getSlice(i); }
  TComSlice* getSlice() const { return m_picSym.getSlice(m_uiCurrSliceIdx); }
  uint32_t getNumAllocatedSlice() const { return m_picSym.getNumAllocatedSlice(); }
  // A new slice of this picture (TComPicSym::addNewSlice).
  TComSlice* addNewSlice();
  void deleteAllSlices() { m_picSym.deleteAllSlices(); }
  // The POC of the current slice.
  int getPOC() const;
  TComDataCU* getCtu(uint32_t ctuRsAddr) const { return m_picSym.getCtu(ctuRsAddr); }
  uint32_t getNumberOfCtusInFrame() const { return m_picSym.getNumberOfCtusInFrame(); }
  uint32_t getFrameWidthInCtus() const { return m_uiFrameWidthInCtus; }
  uint32_t getNumPartInCtuWidth() const { return m_picSym.getNumPartInCtuWidth(); }
  uint32_t getNumPartInCtuHeight() const { return m_picSym.getNumPartInCtuHeight(); }
  uint32_t getNumPartitionsInCtu() const { return m_picSym.getNumPartitionsInCtu(); }
  uint32_t getMinCUWidth() const { return m_uiMinCUWidth; }
  uint32_t getMinCUHeight() const { return m_uiMinCUHeight; }
  uint32_t getCtuSize() const { return m_picSym.getSPS().getCTUSize(); }
  ChromaFormat getChromaFormat() const { return m_picSym.getSPS().getChromaFormatIdc(); }

  // The CTU raster address and the partition (z-order) of a luma sample position.
  void getCtuAndPartFromPosition(uint32_t x, uint32_t y, uint32_t& ctuRsAddr, uint32_t& partIdx) const;
  // The entropy substream of a CTU (raster address, or tile-scan address when not raster).
  uint32_t getSubstreamIndex(uint32_t ctuAddr, bool addressIsRaster, const TComSlice* slice) const;
  // SAO may merge the parameters of the candidate CTU: it is not before the current
  // CTU's slice and lies in the same tile.
  bool isSaoMergeAvailable(uint32_t currAddr, uint32_t candAddr) const;

  // ---- buffers ----
  TComPicYuv* getPicYuv(PictureBuffer idx) const { return m_apcPicYuv[idx]; }
  TComPicYuv* getPicYuvOrg() const { return m_apcPicYuv[PIC_YUV_ORG]; }
  TComPicYuv* getPicYuvRec() const { return m_apcPicYuv[PIC_YUV_REC]; }
  // Puts another picture of the same geometry in place of the reconstruction (the ALF
  // swaps it with its work picture); the caller takes over the former one.
  void setPicYuvRec(TComPicYuv* pic) { m_apcPicYuv[PIC_YUV_REC] = pic; }
  TComPicYuv* getPicYuvTrueOrg() const { return m_apcPicYuv[PIC_YUV_TRUE_ORG]; }
  TComPicYuv* getPicYuvWork() const { return m_apcPicYuv[PIC_YUV_WORK]; }
  TComPicYuv* getPicYuvReducedRec() const { return m_apcPicYuv[PIC_YUV_REDUCED_REC]; }
  TComPicYuv* getPicYuvHalfOrg() const { return m_apcPicYuv[PIC_YUV_HALF_ORG]; }
  // The half-resolution original of the down-scaling network (top-left quarter), kept
  // apart from the fixed-filter one so that neither overwrites the other. Allocated
  // only when the SPS enables block-adaptive resolution for intra luma, else null.
  TComPicYuv* getPicYuvCnnHalfOrg() const { return m_cnnHalfOrg; }
  // The half-resolution original that reduced-resolution blocks are decided against:
  // the fixed-filter one, or the network one while the encoder's reduced-resolution
  // trial codes its network candidate (useCnnReducedOrg).
  TComPicYuv* getPicYuvReducedOrg() const
  {
    return m_useCnnReducedOrg ? m_cnnHalfOrg : m_apcPicYuv[PIC_YUV_HALF_ORG];
  }
  void useCnnReducedOrg(bool cnn) { m_useCnnReducedOrg = cnn && m_cnnHalfOrg != nullptr; }
  // Pre-interpolated luma at quarter-sample phase (phaseY, phaseX); (0, 0) is the
  // reconstruction. Null when the SPS does not enable the inter KLT.
  TComPicYuv* getPhasePicture(int phaseY, int phaseX) const;

  // The encoder slice coder's prediction and residual pictures (not owned).
  TComPicYuv* getPicYuvPred() const { return m_pcPicYuvPred; }
  void setPicYuvPred(TComPicYuv* pic) { m_pcPicYuvPred = pic; }
  TComPicYuv* getPicYuvResi() const { return m_pcPicYuvResi; }
  void setPicYuvResi(TComPicYuv* pic) { m_pcPicYuvResi = pic; }

  TComConvNet* getUpsamplingNet() const { return m_upsamplingNet; }
  TComConvNet* getDownscalingNet() const { return m_downscalingNet; }

  // The adaptive-clipping bounds of the picture.
  ClipParam& getClipParam() { return m_clipParam; }
  const ClipParam& getClipParam() const { return m_clipParam; }

  // ---- networks of block-adaptive resolution coding (luma only; TComPicBarc.cpp) ----
  // Prepares both networks for the current slice when its SPS enables block-adaptive
  // resolution for intra luma (otherwise nothing): framework, working mode and device from
  // the SPS, the up-sampler's weights by the slice QP's class. A network already loaded
  // from the same files is kept.
  void initBarcNetworks();
  // Fills the top-left quarter of the network's half-resolution original from the
  // original, in network runs over tiles of at most 512 x 512 samples; an odd last
  // column or row is left out. Nothing when the tool is off.
  void downScaleOrgCRCNN();
  // cnnDownsampleTile: one run of the down-scaler on a width x height block (strides in
  // samples), writing width/2 x height/2 luma samples clipped to the luma ClipParam bounds.
  void cnnDownsampleTile(const Pel* src, Pel* dst, int srcStride, int dstStride, int width, int height);
  // cnnUpsampleTile: one run of the up-sampler on a width x height block, writing
  // 2 width x 2 height values, each the network output + 0.5, i.e. sample / 1023.
  void cnnUpsampleTile(const Pel* src, double* dst, int srcStride, int dstStride, int width, int height);
  // Per-CTU steps of both programs, on the luma of CTU ctuRsAddr over its visible area
  // (getVisibleCtuSize). A CTU's half-size block lies at its half-resolution position in
  // the reduced-resolution reconstruction; its reduced tree is reconstructed into the
  // top-left quarter of its area of the reconstruction.
  // Width and height of the CTU's area inside the picture, in luma samples.
  void getVisibleCtuSize(uint32_t ctuRsAddr, int& width, int& height) const;
  // The reduced reconstruction into the half-resolution reconstruction.
  void copyReducedCtuToHalfResolution(uint32_t ctuRsAddr);
  // The half-size block up-sampled into the CTU's area of the reconstruction by the fixed
  // filter, reading the samples above and to the left where the CTU has picture there.
  void upsampleReducedCtuFixed(uint32_t ctuRsAddr);
  // The same by the up-sampling network; values is a work area of MAX_CU_SIZE x
  // MAX_CU_SIZE doubles (row stride MAX_CU_SIZE).
  void upsampleReducedCtuNetwork(uint32_t ctuRsAddr, double* values);
  // The CTU's reconstruction down-scaled by the network into its half-size block.
  void downsampleCtuNetwork(uint32_t ctuRsAddr);

  // Writes the full-resolution luma of every CTU coded at reduced resolution into the
  // reconstruction from the reduced-resolution reconstruction: by the network (in tiles of
  // 128 x 128) where the CTU's CNN up-sampling flag is set, else by the fixed filter.
  // CTUs at full resolution keep their samples. Nothing when the tool is off.
  void upsampleReducedPicture();

  // Owned messages.
  SEIMessages& getSEIs() { return m_SEIs; }
  const SEIMessages& getSEIs() const { return m_SEIs; }

  // ---- state of the CTU being coded ----
  // Writes fill into the width x height rectangle (4x4 units) at (x, y) of the coded map.
  void setCodedMapRect(uint8_t fill, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
  // The unit (x, y) of the CTU being coded already holds a decided block.
  uint8_t getCodedMap(uint32_t x, uint32_t y) const
  {
    assert(x < uint32_t(CODED_MAP_SIZE) && y < uint32_t(CODED_MAP_SIZE));
    return m_codedMap[y][x];
  }
  // Luma samples of the current CTU's tree coded so far: the coefficient offset of the
  // next CU. Never negative.
  int getCodedAreaInCTU() const { return m_iCodedArea; }
  void resetCodedAreaInCTU() { m_iCodedArea = 0; }
  void addCodedAreaInCTU(int area)
  {
    m_iCodedArea += area;
    assert(m_iCodedArea>=0);
  }

  // ---- encoder caches of the CTU being coded (index: z-order position of the block's
  // top-left unit in the CTU, width and height in samples 4..128) ----
  // Saved integer MV of a block for a list and reference index (at most MAX_NUM_REF):
  // horizontal in the low 16 bits, vertical in the high 16 bits, integer samples.
  void setSavedIntMv(uint32_t zIdx, uint32_t width, uint32_t height, RefPicList list, int refIdx, int32_t mv);
  int32_t getSavedIntMv(uint32_t zIdx, uint32_t width, uint32_t height, RefPicList list, int refIdx) const;
  bool isSavedIntMvValid(uint32_t zIdx, uint32_t width, uint32_t height, RefPicList list, int refIdx) const;
  void clearSavedIntMvs();
  void setBlockDecision(BlockDecisionMap map, uint32_t zIdx, uint32_t width, uint32_t height, bool decided);
  bool getBlockDecision(BlockDecisionMap map, uint32_t zIdx, uint32_t width, uint32_t height) const;
  void clearBlockDecisions();

  // ---- background reference: POC of the picture that last refreshed each CTU ----
  // Allocates the per-CTU table, zeroed.
  void createSpliceIdx();
  bool hasSpliceIdx() const { return m_spliceIdx != nullptr; }
  int getSpliceIdx(uint32_t ctuRsAddr) const
  {
    assert(m_spliceIdx != nullptr && ctuRsAddr < getNumberOfCtusInFrame());
    return m_spliceIdx[ctuRsAddr];
  }
  void setSpliceIdx(uint32_t ctuRsAddr, int value)
  {
    assert(m_spliceIdx != nullptr && ctuRsAddr < getNumberOfCtusInFrame());
    m_spliceIdx[ctuRsAddr] = value;
  }
  // Side of a refresh block of the background picture in luma samples (the CTU size
  // the tool works with; chroma 4:2:0).
  static constexpr int BACKGROUND_BLOCK_SIZE = 128;
  // This background picture starts as first's reconstruction (first's borders extended
  // beforehand, margins copied), its CTUs re-initialised as intra without motion.
  void startBackgroundFrom(TComPic& first);
  // Copies into this background picture's reconstruction every refresh block whose
  // splice index is spliceValue, from previous's reconstruction; then extends the borders.
  void refreshBackgroundBlocks(const TComPic& previous, int spliceValue);

private:
  bool usesBarcNetworks() const;
  // The luma of a CTU in the reconstruction and its half-size block in the
  // reduced-resolution reconstruction, with the CTU's visible size.
  struct CtuLumaPlanes
  {
    Pel* rec = nullptr;
    int recStride = 0;
    Pel* half = nullptr;
    int halfStride = 0;
    int width = 0;
    int height = 0;
  };
  CtuLumaPlanes ctuLumaPlanes(uint32_t ctuRsAddr);
  // Entries per position of the saved-MV cache and of a decision map: 6 width classes x
  // 6 height classes (log2 side - 2).
  static const int NUM_SIZE_CLASSES = 6;
  static size_t blockClassIndex(uint32_t zIdx, uint32_t width, uint32_t height);
  static size_t savedMvIndex(uint32_t zIdx, uint32_t width, uint32_t height, RefPicList list, int refIdx);

  uint32_t m_uiTLayer;
  bool m_bUsedByCurr;
  bool m_bIsLongTerm;
  TComPicSym m_picSym;
  TComPicYuv* m_apcPicYuv[NUM_PIC_YUV];
  TComPicYuv* m_cnnHalfOrg = nullptr;
  bool m_useCnnReducedOrg = false;
  TComConvNet* m_upsamplingNet;
  TComConvNet* m_downscalingNet;
  TComPicYuv* m_pcPicYuvPred;
  TComPicYuv* m_pcPicYuvResi;
  bool m_bReconMark;
  bool m_bCheckLTMSB;
  bool m_isField;
  bool m_isTopField;
  uint32_t m_uiCurrSliceIdx;
  uint32_t m_uiMinCUWidth;
  uint32_t m_uiMinCUHeight;
  uint32_t m_uiFrameWidthInCtus;
  uint8_t m_codedMap[CODED_MAP_SIZE][CODED_MAP_SIZE];
  int m_iCodedArea;
  // Allocated on the first store; the decoder never needs them.
  int32_t* m_savedIntMv;
  uint8_t* m_savedIntMvValid;
  uint8_t m_blockDecisions[NUM_BLOCK_DECISION_MAPS][MAX_NUM_PARTS_IN_CTU * NUM_SIZE_CLASSES * NUM_SIZE_CLASSES];
  int* m_spliceIdx;
  SEIMessages m_SEIs;
  // [4 * phaseY + phaseX]; entry 0 stays null (the reconstruction stands for it).
  TComPicYuv* m_phasePictures[NUM_QUARTER_PHASES * NUM_QUARTER_PHASES];
  ClipParam m_clipParam;
  bool m_bNeededForOutput = false;
};

// The codec's list of pictures.
typedef std::list<TComPic*> TComPicList;
