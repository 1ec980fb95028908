// TComDataCU: the two merge candidates that carry one motion per sub-PU: ATMVP, which
// follows a temporal vector into a reference picture and copies that picture's motion
// sub-PU by sub-PU, and the spatial-temporal candidate, which averages per sub-PU the
// motion of the nearest left and above neighbours and of the collocated block.
//
// Sub-PU motion arrays hold two MvRefPair per sub-PU (list 0 at 2k, list 1 at 2k + 1)
// and one inter direction; sub-PUs are numbered row by row.

#include "TComDataCU.h"
#include "TComPic.h"

namespace
{
// Integer-sample part of a 1/16-sample component, rounded.
int toIntegerSample(int v) { return (v + 8) >> 4; }

uint8_t interDirOf(const MvRefPair* motion)
{
  return uint8_t((motion[0].getRefIdx() != -1 ? 1 : 0) + (motion[1].getRefIdx() != -1 ? 2 : 0));
}
}  // namespace

void TComDataCU::getSubPuLayout(uint32_t& numPerRow, uint32_t& numSubPu, uint32_t& subPuWidth,
                                uint32_t& subPuHeight) const
{
  const uint32_t width = getWidth(0);
  const uint32_t height = getHeight(0);
  const uint32_t size = 1u << m_pcSlice->getSPS()->getSubPUTLog2Size();
  numPerRow = std::max(1u, width / size);
  numSubPu = numPerRow * std::max(1u, height / size);
  subPuWidth = numPerRow == 1 ? width : size;
  subPuHeight = height / size < 2 ? height : size;
}

uint32_t TComDataCU::getSubPuPartIdx(uint32_t k) const
{
  uint32_t numPerRow = 0;
  uint32_t numSubPu = 0;
  uint32_t subPuWidth = 0;
  uint32_t subPuHeight = 0;
  getSubPuLayout(numPerRow, numSubPu, subPuWidth, subPuHeight);
  assert(k < numSubPu);
  return offsetPart(0, (k % numPerRow) * subPuWidth, (k / numPerRow) * subPuHeight);
}

void TComDataCU::setSubPuByteInRect(uint8_t value, uint32_t partIdx, uint32_t width, uint32_t height)
{
  fillPartRectByte(value, getInterDir(), partIdx, width, height);
}

void TComDataCU::applySubPuMotion(const MvRefPair* subPuMotion, const uint8_t* subPuInterDir)
{
  uint32_t numPerRow = 0;
  uint32_t numSubPu = 0;
  uint32_t subWidth = 0;
  uint32_t subHeight = 0;
  getSubPuLayout(numPerRow, numSubPu, subWidth, subHeight);
  const CuPartitionLayout layout = getPartitionLayout();
  for (uint32_t k = 0; k < numSubPu; k++)
  {
    const uint32_t part = getSubPuPartIdx(k);
    setSubPuByteInRect(subPuInterDir[k], part, subWidth, subHeight);
    for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
    {
      getCUMvField(RefPicList(l))->setMvFieldRect(layout, part, subPuMotion[2 * k + l], subWidth, subHeight);
    }
  }
}

TComPic* TComDataCU::findReferencePictureByPoc(int poc) const
{
  const int numLists = m_pcSlice->isInterB() ? 2 : 1;
  for (int l = 0; l < numLists; l++)
  {
    const RefPicList list = RefPicList(l);
    for (int i = 0; i < m_pcSlice->getNumRefIdx(list); i++)
    {
      TComPic* ref = m_pcSlice->getRefPic(list, i);
      if (ref != nullptr && ref->getPOC() == poc)
      {
        return ref;
      }
    }
  }
  return nullptr;
}

bool TComDataCU::getTemporalBlockMotion(const TComDataCU* block, RefPicList list, MotionVector& mv, uint32_t partIdx,
                                        bool& icFlag, const TComPic* tempPic, RefPicList tempPicList) const
{
  const bool fruc = m_pcSlice->getSPS()->getUseFRUCMgrMode() != 0;
  const bool isColPic = tempPic == getColocatedPicture();
  const bool lowDelay = m_pcSlice->getCheckLDC();
  RefPicList blockList = (fruc || isColPic || lowDelay) ? list : RefPicList(1 - tempPicList);
  int blockRefIdx = block->getCUMvField(blockList)->getRefIdx(partIdx);
  if (blockRefIdx < 0)
  {
    if (fruc || (!lowDelay && isColPic))
    {
      return false;
    }
    blockList = RefPicList(1 - blockList);
    blockRefIdx = block->getCUMvField(blockList)->getRefIdx(partIdx);
    if (blockRefIdx < 0)
    {
      return false;
    }
  }
  if (m_pcSlice->getNumRefIdx(list) == 0)
  {
    return false;
  }
  const TComSlice* blockSlice = block->getSlice();
  scaleMvByPocDistance(mv, block->getCUMvField(blockList)->getMv(partIdx), m_pcSlice->getPOC(),
                       m_pcSlice->getRefPOC(list, 0), blockSlice->getPOC(), blockSlice->getRefPOC(blockList, blockRefIdx));
  icFlag = block->getICFlag(partIdx) != 0;
  return true;
}

bool TComDataCU::deriveAtmvpCandidate(uint32_t numCand, const MvRefPair* candMotion, const uint8_t* /*candInterDirs*/,
                                      MvRefPair* subPuMotion, uint8_t* subPuInterDir, MvRefPair* outMotion,
                                      uint8_t& outInterDir, bool& outIC) const
{
  const bool bSlice = m_pcSlice->isInterB();
  const bool colFromL0 = m_pcSlice->getColFromL0Flag();
  const int numLists = bSlice ? 2 : 1;

  // The initial temporal vector and picture: candidate 0's motion when there is one,
  // else a zero vector into the collocated picture.
  MotionVector initialVector;
  TComPic* initialPic = getColocatedPicture();
  RefPicList initialList = bSlice && !colFromL0 ? REF_PIC_LIST_1 : REF_PIC_LIST_0;
  if (numCand > 0)
  {
    for (int i = 0; i < numLists; i++)
    {
      const RefPicList list = RefPicList(!bSlice || colFromL0 ? i : 1 - i);
      if (candMotion[list].getRefIdx() >= 0)
      {
        initialVector = candMotion[list].getMv();
        initialPic = m_pcSlice->getRefPic(list, candMotion[list].getRefIdx());
        initialList = list;
        break;
      }
    }
  }
  if (initialPic == nullptr)
  {
    return false;
  }
  const int initialPoc = initialPic->getPOC();
  const TComPic* initialRef = findReferencePictureByPoc(initialPoc);

  uint32_t numPerRow = 0;
  uint32_t numSubPu = 0;
  uint32_t subPuWidth = 0;
  uint32_t subPuHeight = 0;
  getSubPuLayout(numPerRow, numSubPu, subPuWidth, subPuHeight);
  const int width = int(getWidth(0));
  const int height = int(getHeight(0));
  const int xP = int(getCUPelX());
  const int yP = int(getCUPelY());
  const int picWidth = m_pcSlice->getSPS()->getPicWidthInLumaSamples();
  const int picHeight = m_pcSlice->getSPS()->getPicHeightInLumaSamples();
  const int curPoc = m_pcSlice->getPOC();
  // The block of a picture holding sample (x, y), clipped to the picture.
  auto blockAt = [&](const TComPic* pic, int x, int y, uint32_t& partIdx) {
    uint32_t ctuRsAddr = 0;
    pic->getCtuAndPartFromPosition(uint32_t(Clip3(0, picWidth - 1, x)), uint32_t(Clip3(0, picHeight - 1, y)), ctuRsAddr,
                                   partIdx);
    const TComDataCU* block = pic->getCtu(ctuRsAddr);
    return block->getPic() != nullptr ? block : nullptr;
  };

  // Each list the block's motion gives sets out[list] to {vector, reference 0} and icFlag
  // to the block's IC flag; true when some list did.
  auto followBlock = [&](const TComDataCU* block, uint32_t partIdx, const TComPic* pic, RefPicList picList,
                         MvRefPair* out, bool& icFlag) {
    bool any = false;
    for (int j = 0; j < numLists; j++)
    {
      MotionVector mv;
      bool blockIC = false;
      if (getTemporalBlockMotion(block, RefPicList(j), mv, partIdx, blockIC, pic, picList))
      {
        out[j].setMvRefPair(mv, 0);
        icFlag = blockIC;
        any = true;
      }
    }
    return any;
  };

  // Find the temporal picture: the initial picture first, then the references of each
  // list in turn; the first whose block at the centre of the CU (displaced by the
  // vector) gives motion for some list wins.
  MvRefPair defaultMotion[2];
  bool found = false;
  const TComPic* foundPic = nullptr;
  RefPicList foundList = REF_PIC_LIST_0;
  MotionVector foundVector;
  bool ic = false;
  for (int i = 0; i < numLists && !found; i++)
  {
    const RefPicList list = RefPicList(!bSlice || colFromL0 ? i : 1 - i);
    const int first = i == 0 && initialRef != nullptr ? -1 : 0;
    for (int refIdx = first; refIdx < m_pcSlice->getNumRefIdx(list) && !found; refIdx++)
    {
      const TComPic* pic = refIdx < 0 ? initialRef : m_pcSlice->getRefPic(list, refIdx);
      const RefPicList picList = refIdx < 0 ? initialList : list;
      const MotionVector v = pic->getPOC() == initialPoc
                                 ? initialVector
                                 : initialVector.scaleByFactor(MvScaleTable[Clip3(-128, 127, curPoc - pic->getPOC()) + 128]
                                                                           [Clip3(-128, 127, curPoc - initialPoc) + 128]);
      // The sub-PU just below and right of the CU's centre (the CU itself when it is a
      // single sub-PU).
      const int x = xP + int(subPuWidth) / 2 + ((width / int(subPuWidth)) >> 1) * int(subPuWidth) +
                    toIntegerSample(v.getHor());
      const int y = yP + int(subPuHeight) / 2 + ((height / int(subPuHeight)) >> 1) * int(subPuHeight) +
                    toIntegerSample(v.getVer());
      uint32_t partIdx = 0;
      const TComDataCU* block = blockAt(pic, x, y, partIdx);
      if (block == nullptr || block->isIntra(partIdx))
      {
        continue;
      }
      found = followBlock(block, partIdx, pic, picList, defaultMotion, ic);
      if (found)
      {
        foundPic = pic;
        foundList = picList;
        foundVector = v;
      }
    }
  }
  if (!found)
  {
    return false;
  }

  // Sub-PU motion from the found picture; sub-PUs whose block gives none take the
  // motion found at the centre.
  const uint8_t defaultInterDir = interDirOf(defaultMotion);
  const int x0 = xP + toIntegerSample(foundVector.getHor());
  const int y0 = yP + toIntegerSample(foundVector.getVer());
  uint32_t k = 0;
  for (int y = y0; y < y0 + height; y += int(subPuHeight))
  {
    for (int x = x0; x < x0 + width; x += int(subPuWidth), k++)
    {
      MvRefPair* sub = &subPuMotion[2 * k];
      sub[0].setMvRefPair(MotionVector(), -1);
      sub[1].setMvRefPair(MotionVector(), -1);
      bool any = false;
      uint32_t partIdx = 0;
      const TComDataCU* block = blockAt(foundPic, x + int(subPuWidth) / 2, y + int(subPuHeight) / 2, partIdx);
      if (block != nullptr && !block->isIntra(partIdx))
      {
        bool blockIC = false;
        any = followBlock(block, partIdx, foundPic, foundList, sub, blockIC);
      }
      if (!any)
      {
        // Also for an inter block that gives no list: a sub-PU always has motion.
        sub[0] = defaultMotion[0];
        sub[1] = defaultMotion[1];
      }
      subPuInterDir[k] = interDirOf(sub);
    }
  }
  assert(k == numSubPu);
  outMotion[0] = defaultMotion[0];
  outMotion[1] = defaultMotion[1];
  outInterDir = defaultInterDir;
  outIC = ic;
  return true;
}

bool TComDataCU::deriveSpatialTemporalSubPuCandidate(uint32_t partIdx, const MvRefPair* candMotion,
                                                     const uint8_t* candInterDirs, const uint8_t* mergeTypes,
                                                     MvRefPair* const subPuMotion[NUM_SUB_PU_MOTION_SETS],
                                                     uint8_t* const subPuInterDir[NUM_SUB_PU_MOTION_SETS],
                                                     uint32_t numCand) const
{
  uint32_t numPerRow = 0;
  uint32_t numSubPu = 0;
  uint32_t subPuWidth = 0;
  uint32_t subPuHeight = 0;
  getSubPuLayout(numPerRow, numSubPu, subPuWidth, subPuHeight);
  const uint32_t numRows = numSubPu / numPerRow;
  const uint32_t W = m_pcPic->getNumPartInCtuWidth();
  const uint32_t unitsWide = subPuWidth / m_pcPic->getMinCUWidth();
  const uint32_t unitsHigh = subPuHeight / m_pcPic->getMinCUHeight();
  const uint32_t originRaster = ZscanToRasterTable[addZorderIdx(m_absZIdxInCtu, partIdx)];
  const int numLists = m_pcSlice->isInterB() ? 2 : 1;
  MvRefPair* motion = subPuMotion[MRG_TYPE_SUBPU_ST];
  uint8_t* interDir = subPuInterDir[MRG_TYPE_SUBPU_ST];

  for (uint32_t k = 0; k < numSubPu; k++)
  {
    const uint32_t col = k % numPerRow;
    const uint32_t row = k / numPerRow;
    const uint32_t raster = originRaster + row * unitsHigh * W + col * unitsWide;

    // Up to three slots: left, above, temporal; a slot counts when it uses a list.
    static const uint32_t MAX_SLOTS = 3;
    MvRefPair slotMotion[2 * MAX_SLOTS];
    uint8_t slotDir[MAX_SLOTS] = {};
    uint32_t numSlots = 0;
    auto addSlot = [&](const MvRefPair* m, uint8_t dir) {
      if (dir != 0)
      {
        assert(numSlots < MAX_SLOTS);
        slotMotion[2 * numSlots] = m[0];
        slotMotion[2 * numSlots + 1] = m[1];
        slotDir[numSlots++] = dir;
      }
    };
    // The first non-intra neighbour along an edge of the CU, rescaled to reference 0.
    auto scanEdge = [&](bool leftEdge, uint32_t from, uint32_t to) {
      for (uint32_t i = from; i < to; i++)
      {
        const uint32_t unit = g_auiRasterToZscan[leftEdge ? originRaster + i * unitsHigh * W : originRaster + i * unitsWide];
        uint32_t idx = 0;
        const TComDataCU* cu = leftEdge ? getLeftNeighbour(idx, unit) : getAboveNeighbour(idx, unit);
        if (cu != nullptr && !cu->isIntra(idx))
        {
          MvRefPair m[2];
          uint8_t dir = 0;
          scaleNeighbourMotionToRefZero(cu, idx, m, dir);
          addSlot(m, dir);
          return;
        }
      }
    };
    if (col > 0)
    {
      addSlot(&motion[2 * (k - 1)], interDir[k - 1]);
    }
    else
    {
      scanEdge(true, row, numRows);
    }
    if (row > 0)
    {
      addSlot(&motion[2 * (k - numPerRow)], interDir[k - numPerRow]);
    }
    else
    {
      scanEdge(false, col, numPerRow);
    }
    if (m_pcSlice->getEnableTMVPFlag())
    {
      uint32_t ctuRsAddr = m_ctuRsAddr;
      uint32_t position = g_auiRasterToZscan[raster];
      getColocatedBottomRightPos(raster, false, ctuRsAddr, position);
      const uint32_t centre = getColocatedCentrePart(raster, subPuWidth, subPuHeight);
      MvRefPair m[2];
      uint8_t dir = 0;
      for (int l = 0; l < numLists; l++)
      {
        const RefPicList list = RefPicList(l);
        MotionVector mv;
        if (getColocatedMv(list, ctuRsAddr, position, mv, 0) || getColocatedMv(list, m_ctuRsAddr, centre, mv, 0))
        {
          m[l].setMvRefPair(mv, 0);
          dir |= uint8_t(1 << l);
        }
      }
      addSlot(m, dir);
    }
    averageCandidateMotion(slotMotion, slotDir, numSlots, &motion[2 * k], interDir[k]);
  }

  // A candidate with one motion for all sub-PUs is dropped when an earlier candidate
  // other than ATMVP has that motion.
  for (uint32_t k = 1; k < numSubPu; k++)
  {
    if (interDir[k] != interDir[0] || motion[2 * k] != motion[0] || motion[2 * k + 1] != motion[1])
    {
      return true;
    }
  }
  for (uint32_t i = 0; i < numCand; i++)
  {
    if (mergeTypes[i] != MRG_TYPE_SUBPU_ATMVP && candInterDirs[i] == interDir[0] && candMotion[2 * i] == motion[0] &&
        candMotion[2 * i + 1] == motion[1])
    {
      return false;
    }
  }
  return true;
}
