#pragma once
// Small hand-built CTU neighbourhoods for the neighbour, predictor and candidate-list
// tests: a picture of a few CTUs whose CTU records are started, a way to place decided
// CUs (mode, intra directions, motion) at given sample positions, reference pictures
// with their own placed motion, and CU records for a block of the current CTU as the
// encoder's CU decision builds them (quadtree children, then one binary split).

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "TLibCommon/CuTestPicture.h"

namespace vextest
{
// Motion of one list: MV in 1/16 sample and reference index.
inline MvRefPair mvRef(int hor, int ver, int refIdx) { return MvRefPair(MotionVector(hor, ver), refIdx); }
inline MvRefPair noMotion() { return MvRefPair(MotionVector(), -1); }

class CuNeighbourhood : public CuTestPicture
{
public:
  // A width x height picture of ctuSize CTUs (4x4 units), its slice of the given type and
  // POC (QP 30, binary trees up to the CTU size), every CTU started. The SPS has minimum
  // QT sizes 8 (luma) and 4 (chroma of I slices) and 4 x 4 sub-PUs unless configure
  // says otherwise.
  CuNeighbourhood(int width, int height, uint32_t ctuSize, SliceType sliceType = P_SLICE, int poc = 8,
                  ChromaFormat format = CHROMA_420, const Configure& configure = Configure())
    : CuTestPicture(width, height, ctuSize, format, sliceType, 30, [&configure](TComSPS& sps, TComPPS& pps) {
      sps.setMinQTLumaISlice(8);
      sps.setMinQTChromaISlice(4);
      sps.setMinQTNonISlice(8);
      sps.setSubPUTLog2Size(2);
      if (configure)
      {
        configure(sps, pps);
      }
    })
  {
    slice()->setPOC(poc);
    slice()->setMaxBTSize(ctuSize);
    startAll();
  }

  uint32_t ctuSize() const { return sps.getCTUSize(); }

  // The CTU address and absolute z-order index of luma sample (x, y).
  uint32_t ctuAt(int x, int y) const
  {
    uint32_t addr = 0;
    uint32_t part = 0;
    pic.getCtuAndPartFromPosition(uint32_t(x), uint32_t(y), addr, part);
    return addr;
  }
  uint32_t partAt(int x, int y) const
  {
    uint32_t addr = 0;
    uint32_t part = 0;
    pic.getCtuAndPartFromPosition(uint32_t(x), uint32_t(y), addr, part);
    return part;
  }

  // A decided intra CU of w x h luma samples at (x, y) in its CTU record.
  void placeIntra(int x, int y, uint32_t w, uint32_t h, uint8_t lumaDir, uint8_t chromaDir = PLANAR_IDX)
  {
    TComDataCU* record = place(x, y, w, h, MODE_INTRA);
    const uint32_t z = partAt(x, y);
    record->fillPartRectByte(lumaDir, record->getIntraDir(CHANNEL_TYPE_LUMA), z, w, h);
    record->fillPartRectByte(chromaDir, record->getIntraDir(CHANNEL_TYPE_CHROMA), z, w, h);
  }
  // A decided inter CU; the inter direction follows from the used lists.
  void placeInter(int x, int y, uint32_t w, uint32_t h, const MvRefPair& l0, const MvRefPair& l1 = noMotion(),
                  bool ic = false)
  {
    TComDataCU* record = place(x, y, w, h, MODE_INTER);
    const uint32_t z = partAt(x, y);
    const uint8_t dir = uint8_t((l0.getRefIdx() >= 0 ? 1 : 0) | (l1.getRefIdx() >= 0 ? 2 : 0));
    record->fillPartRectByte(dir, record->getInterDir(), z, w, h);
    record->fillPartRectByte(ic ? 1 : 0, record->getICFlag(), z, w, h);
    record->getCUMvField(REF_PIC_LIST_0)->fillMvRefPair(l0, record->getPartitionLayout(), z, w, h);
    record->getCUMvField(REF_PIC_LIST_1)->fillMvRefPair(l1, record->getPartitionLayout(), z, w, h);
  }
  // Marks the block as coded in the picture's map of the CTU being coded.
  void markCoded(int x, int y, uint32_t w, uint32_t h)
  {
    const uint32_t s = ctuSize();
    pic.setCodedMapRect(1, (uint32_t(x) % s) / 4, (uint32_t(y) % s) / 4, w / 4, h / 4);
  }

  // A CU record for the size x size block at (x, y), initialised as the CU decision
  // does: quadtree children of the CTU record down to its depth.
  TComDataCU* squareCu(int x, int y, uint32_t size)
  {
    const TComDataCU* parent = ctu(ctuAt(x, y));
    uint32_t side = ctuSize();
    uint32_t depth = 0;
    const uint32_t ox = uint32_t(x) % ctuSize();
    const uint32_t oy = uint32_t(y) % ctuSize();
    while (side > size)
    {
      side /= 2;
      depth++;
      const uint32_t part = ((oy / side) & 1) * 2 + ((ox / side) & 1);
      TComDataCU* child = newRecord();
      child->initQuadSubCU(parent, part, depth, 30);
      parent = child;
    }
    if (depth == 0)
    {
      TComDataCU* whole = newRecord();
      whole->startCtu(&pic, ctuAt(x, y));
      return whole;
    }
    return const_cast<TComDataCU*>(parent);
  }
  // A half of the square block at (leafX, leafY): horizontal (two w x h/2 parts) or
  // vertical binary split, part 0 or 1.
  TComDataCU* binaryCu(int leafX, int leafY, uint32_t leafSize, bool horizontal, uint32_t part)
  {
    TComDataCU* leaf = squareCu(leafX, leafY, leafSize);
    leaf->storeBTSplitMode(horizontal ? SPLIT_CODE_HOR_BT : SPLIT_CODE_VER_BT, leafSize, leafSize, 0);
    TComDataCU* half = newRecord();
    const uint32_t w = horizontal ? leafSize : leafSize / 2;
    const uint32_t h = horizontal ? leafSize / 2 : leafSize;
    half->initBinarySubCU(leaf, part, leaf->getDepth(0), w, h, horizontal ? BT_SUBCU_HOR : BT_SUBCU_VER, 30);
    return half;
  }

  // Makes ref reference refIdx of list `list` of this picture's slice. Restarts the CTU
  // records (they link their collocated CTUs at start), so it comes before placing CUs.
  void addReference(RefPicList list, int refIdx, CuNeighbourhood& ref, bool longTerm = false)
  {
    slice()->setNumRefIdx(list, std::max(slice()->getNumRefIdx(list), refIdx + 1));
    slice()->setRefPic(&ref.pic, list, refIdx);
    slice()->setRefPOC(ref.slice()->getPOC(), list, refIdx);
    slice()->setIsUsedAsLongTerm(list, refIdx, longTerm);
    startAll();
  }

private:
  TComDataCU* place(int x, int y, uint32_t w, uint32_t h, PredMode mode)
  {
    TComDataCU* record = ctu(ctuAt(x, y));
    const uint32_t z = partAt(x, y);
    record->fillPartRectByte(uint8_t(mode), record->getPredictionMode(), z, w, h);
    record->fillPartRectByte(uint8_t(w), record->getWidth(), z, w, h);
    record->fillPartRectByte(uint8_t(h), record->getHeight(), z, w, h);
    record->fillPartRectByte(uint8_t(log2Of(ctuSize()) - log2Of(std::max(w, h))), record->getDepth(), z, w, h);
    return record;
  }
  TComDataCU* newRecord()
  {
    m_records.push_back(std::make_unique<TrialCU>(pic));
    return m_records.back()->get();
  }

  std::vector<std::unique_ptr<TrialCU>> m_records;
};

// A P picture at POC 8 of 64 x 64 (32 x 32 CTUs) with list 0 = {POC 4, POC 0}, no
// temporal prediction and CTU 3 (32, 32) started as coded; a CU of 8 x 8 at (40, 40)
// has its neighbours A1 (39, 47), A0 (39, 48), B1 (47, 39), B0 (48, 39) and B2 (39, 39)
// all in CTU 3.
class TwoReferenceScene : public ::testing::Test
{
protected:
  explicit TwoReferenceScene(const CuNeighbourhood::Configure& configure = CuNeighbourhood::Configure())
    : r4(64, 64, 32, P_SLICE, 4), r0(64, 64, 32, P_SLICE, 0), nb(64, 64, 32, P_SLICE, 8, CHROMA_420, configure)
  {
    nb.addReference(REF_PIC_LIST_0, 0, r4);
    nb.addReference(REF_PIC_LIST_0, 1, r0);
    nb.slice()->setEnableTMVPFlag(false);
    nb.markCoded(32, 32, 32, 32);
  }
  CuNeighbourhood r4, r0, nb;
};

// The current P picture at POC 12 with list 0 = {the collocated picture at POC 4}, whose
// own list 0 is {POC 0}: collocated vectors are scaled by 8 / 4.
class CollocatedScene : public ::testing::Test
{
protected:
  CollocatedScene() : r0(64, 64, 32, P_SLICE, 0), col(64, 64, 32, P_SLICE, 4), nb(64, 64, 32, P_SLICE, 12)
  {
    col.addReference(REF_PIC_LIST_0, 0, r0);
    nb.addReference(REF_PIC_LIST_0, 0, col);
    nb.slice()->setEnableTMVPFlag(true);
    nb.slice()->setCheckLDC(true);
  }
  CuNeighbourhood r0, col, nb;
};
}  // namespace vextest
