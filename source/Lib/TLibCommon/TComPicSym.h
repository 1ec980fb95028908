#pragma once
// The symbol store of one picture: its own copies of the SPS and PPS, its slices, one
// TComDataCU record per CTU, the tile layout and the CTU scan-order maps, the per-CTU
// SAO parameters and CNN loop-filter flags, the noise-suppressor decisions, and two
// per-CTU services: the neighbour availability of the in-loop filters and the
// projection of the reference pictures' motion for the frame-rate up-conversion tools.
//
// Sources: TComPicSym.cpp (storage, slices, tiles, scan maps, availability),
// TComPicSymProjection.cpp (motion projection).

#include <algorithm>
#include <deque>
#include <vector>

#include "SaoCtuParams.h"
#include "TComPPS.h"
#include "TComSPS.h"
#include "TComTile.h"

class TComDataCU;
class TComPic;
class TComSlice;

// Number of block decisions of the noise suppressor kept per CTU.
static const int NS_BLOCK_DECISIONS_PER_CTU = 256;

class TComPicSym
{
public:
  TComPicSym();
  ~TComPicSym() { destroy(); }
  TComPicSym(const TComPicSym&) = delete;
  TComPicSym& operator=(const TComPicSym&) = delete;

  // Copies the parameter sets, allocates the CTU records, the spare records, the maps
  // and per-CTU tables, makes the first slice and lays out the tiles. A second create
  // first releases what the first allocated; its CTU records start as fresh ones but
  // keep the storage of the previous ones where the sizes fit.
  void create(const TComSPS& sps, const TComPPS& pps, uint32_t maxDepth);
  // Safe to call twice.
  void destroy();

  // Appends a slice pointed at the parameter-set copies; a further slice starts as a
  // copy of the previous slice's header with its per-picture fields reset.
  TComSlice* addNewSlice();
  void deleteAllSlices();
  // Puts slice in place of slice i, pointed at this store's parameter-set copies, and
  // hands the replaced slice back through slice with no parameter sets (PPS id -1).
  void swapSliceObject(TComSlice*& slice, uint32_t i);

  // ---- sizes ----
  uint32_t getFrameWidthInCtus() const { return m_frameWidthInCtus; }
  uint32_t getFrameHeightInCtus() const { return m_frameHeightInCtus; }
  uint32_t getMinCUWidth() const { return m_uiMinCUWidth; }
  uint32_t getMinCUHeight() const { return m_uiMinCUHeight; }
  uint32_t getMaxDepth() const { return m_uhTotalDepth; }
  uint32_t getNumPartitionsInCtu() const { return m_numPartitionsInCtu; }
  uint32_t getNumPartInCtuWidth() const { return m_numPartInCtuWidth; }
  uint32_t getNumPartInCtuHeight() const { return m_numPartInCtuHeight; }
  uint32_t getNumberOfCtusInFrame() const { return m_numCtusInFrame; }

  // ---- slices and CTU records ----
  TComSlice* getSlice(uint32_t i) const
  {
    assert(i < m_apSlices.size());
    return m_apSlices[i];
  }
  uint32_t getNumAllocatedSlice() const { return uint32_t(m_apSlices.size()); }
  TComDataCU* getCtu(uint32_t ctuRsAddr) const
  {
    assert(ctuRsAddr < m_numCtusInFrame);
    return m_pictureCtuArray[ctuRsAddr];
  }
  // The two spare CTU-sized records (work areas of the encoder).
  TComDataCU* getSpareCtu(uint32_t i) const
  {
    assert(i < NUM_SPARE_CTUS);
    return m_spareCtus[i];
  }

  // ---- tiles and scan orders ----
  uint32_t getNumTileColumnsMinus1() const { return m_numTileColumnsMinus1; }
  uint32_t getNumTileRowsMinus1() const { return m_numTileRowsMinus1; }
  uint32_t getNumTiles() const { return uint32_t(m_tileParameters.size()); }
  const TComTile* getTComTile(uint32_t tileIdx) const { return &m_tileParameters.at(tileIdx); }
  // Index of the tile that holds a CTU (raster address).
  uint32_t getTileIdxMap(uint32_t ctuRsAddr) const
  {
    assert(ctuRsAddr < m_numCtusInFrame);
    return m_puiTileIdxMap[ctuRsAddr];
  }
  // Both maps answer the CTU count for the CTU count.
  uint32_t getCtuTsToRsAddrMap(uint32_t ctuTsAddr) const { return m_ctuTsToRsAddrMap[std::min(ctuTsAddr, m_numCtusInFrame)]; }
  uint32_t getCtuRsToTsAddrMap(uint32_t ctuRsAddr) const { return m_ctuRsToTsAddrMap[std::min(ctuRsAddr, m_numCtusInFrame)]; }
  // Raster address of the CTU after ctuRsAddr in tile-scan order; the CTU count after
  // the last CTU of the last tile.
  uint32_t getNextCtuInTileScan(uint32_t ctuRsAddr) const;

  // Which of the eight neighbours of a CTU the in-loop filters may read: inside the
  // picture, in the same slice or allowed across the slice border, and in the same tile
  // or allowed across tiles.
  void getNeighbourCtuAvailability(uint32_t ctuRsAddr, bool& left, bool& right, bool& above, bool& below,
                                   bool& aboveLeft, bool& aboveRight, bool& belowLeft, bool& belowRight) const;

  // Fills the projected motion fields of every CTU from the motion of the current
  // slice's reference pictures. Inter slices only.
  void projectRefMotionFields();

  // ---- parameter sets and per-CTU tables ----
  const TComSPS& getSPS() const { return m_sps; }
  const TComPPS& getPPS() const { return m_pps; }
  SaoCtuParams* getSAOCtuParams() { return m_saoCtuParams; }
  // Three bytes per CTU (Y, Cb, Cr) in raster order; zero after create.
  uint8_t* getCnnLoopFilterFlags() { return m_cnnLoopFilterFlags; }
  // Zeroes the flags: a reused picture starts without the previous picture's choices.
  void clearCnnLoopFilterFlags() { std::fill_n(m_cnnLoopFilterFlags, size_t(MAX_NUM_COMPONENT) * m_numCtusInFrame, 0); }
  // The CTU coefficient buffer shared by every CTU record (QP-selection coefficients).
  TCoeff* getCtuCoefficientBuffer() { return m_ctuCoefficientBuffer; }

  // ---- noise-suppressor decisions of the picture ----
  uint8_t getNsEnabledFlag() const { return m_nsEnabledFlag; }
  void setNsEnabledFlag(uint8_t flag) { m_nsEnabledFlag = flag; }
  uint8_t getNsSecondFlag() const { return m_nsSecondFlag; }
  void setNsSecondFlag(uint8_t flag) { m_nsSecondFlag = flag; }
  // The chosen candidate, -1 after construction.
  int getNsCandidateIdx() const { return m_nsCandidateIdx; }
  void setNsCandidateIdx(int idx) { m_nsCandidateIdx = idx; }
  // NS_BLOCK_DECISIONS_PER_CTU decisions of a CTU.
  int32_t* getNsBlockDecisions(uint32_t ctuRsAddr)
  {
    assert(ctuRsAddr < m_numCtusInFrame);
    return m_nsBlockDecisions + size_t(ctuRsAddr) * NS_BLOCK_DECISIONS_PER_CTU;
  }

private:
  static const uint32_t NUM_SPARE_CTUS = 2;

  void setupTiles();
  void buildCtuScanMaps();
  // The CTU's slice start (tile scan), or -1 when the CTU has no slice.
  int64_t sliceStartOf(uint32_t ctuRsAddr) const;

  uint32_t m_frameWidthInCtus;
  uint32_t m_frameHeightInCtus;
  uint32_t m_uiMinCUWidth;
  uint32_t m_uiMinCUHeight;
  uint8_t m_uhTotalDepth;
  uint32_t m_numPartitionsInCtu;
  uint32_t m_numPartInCtuWidth;
  uint32_t m_numPartInCtuHeight;
  uint32_t m_numCtusInFrame;
  std::deque<TComSlice*> m_apSlices;
  TComDataCU** m_pictureCtuArray;
  TComDataCU* m_spareCtus[NUM_SPARE_CTUS];
  uint32_t m_numTileColumnsMinus1;
  uint32_t m_numTileRowsMinus1;
  std::vector<TComTile> m_tileParameters;
  uint32_t* m_ctuTsToRsAddrMap;
  uint32_t* m_puiTileIdxMap;
  uint32_t* m_ctuRsToTsAddrMap;
  SaoCtuParams* m_saoCtuParams;
  uint8_t* m_cnnLoopFilterFlags;
  TCoeff* m_ctuCoefficientBuffer;
  size_t m_ctuCoefficientCount = 0;  // entries of m_ctuCoefficientBuffer
  TComSPS m_sps;
  TComPPS m_pps;
  uint8_t m_nsEnabledFlag;
  uint8_t m_nsSecondFlag;
  int32_t m_nsCandidateIdx;
  int32_t* m_nsBlockDecisions;
};
