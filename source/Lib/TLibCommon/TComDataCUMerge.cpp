// TComDataCU: the merge candidate list and the collocated (temporal) motion it shares
// with the sub-PU, AMVP and corner-motion candidates.
//
// The list order is spatial A1 (left), B1 (above), B0 (above-right), A0 (below-left),
// the sub-PU candidates (ATMVP, spatial-temporal), B2 (above-left), the temporal
// candidate, combined bi-predictive candidates (B slices) and zero candidates. The
// builder stops as soon as the list holds the slice's maximum number of candidates.

#include "TComDataCU.h"
#include "TComPic.h"

namespace
{
// Combined bi-predictive candidates: list-0 motion of candidate priorityList0[i] with
// list-1 motion of candidate priorityList1[i].
const int priorityList0[NUM_PRIORITY_LIST] = { 0, 1, 0, 2, 1, 2, 0, 3, 1, 3, 2, 3 };
// The rows are ordered so that the first n * (n - 1) pairs use only candidates below n: the first
// two pair candidates 0 and 1, and the first six stay within 0 to 2.
const int priorityList1[NUM_PRIORITY_LIST] = { 1, 0, 2, 0, 2, 1, 3, 0, 3, 1, 3, 2 };

// Equal motion and IC flag of two neighbours: the pruning test of the spatial candidates.
bool sameMotionAndIC(const TComDataCU* a, uint32_t aIdx, const TComDataCU* b, uint32_t bIdx)
{
  // The IC flag is part of the test because two neighbours with equal vectors but different flags
  // are distinct candidates.
  return a->hasEqualMotion(aIdx, b, bIdx) && a->getICFlag(aIdx) == b->getICFlag(bIdx);
}
}  // namespace

// List 1 is used only in a B slice whose collocated picture is not taken from list 0. Returns null
// when the signalled index is outside the active references, which getColocatedMv turns into "no
// candidate".
TComPic* TComDataCU::getColocatedPicture() const
{
  const RefPicList list = m_pcSlice->isInterB() && !m_pcSlice->getColFromL0Flag() ? REF_PIC_LIST_1 : REF_PIC_LIST_0;
  const int refIdx = int(m_pcSlice->getColRefIdx());
  return m_pcSlice->getNumRefIdx(list) > refIdx ? m_pcSlice->getRefPic(list, refIdx) : nullptr;
}

// A neighbour in the PU's own region is rejected so that the PUs of one region can be processed
// without waiting for each other. The regions form a fixed grid: with a minus2 value of 1 the
// shift is 3, so x = 7 and x = 8 lie in different regions, while 8 and 15 share one.
bool TComDataCU::isDifferentMergeRegion(int xNeighbour, int yNeighbour, int xPu, int yPu) const
{
  const int shift = int(m_pcSlice->getPPS()->getLog2ParallelMergeLevelMinus2()) + 2;
  return (xNeighbour >> shift) != (xPu >> shift) || (yNeighbour >> shift) != (yPu >> shift);
}

// Finds the unit diagonally below and right of the given raster unit, as a CTU address plus
// z-order index. The outputs are written only when it returns true. With restrictToCtuRow set, a
// position in the CTU row below is refused.
bool TComDataCU::getColocatedBottomRightPos(uint32_t rasterInCtu, bool restrictToCtuRow, uint32_t& ctuRsAddr,
                                            uint32_t& partIdx) const
{
  const uint32_t W = m_pcPic->getNumPartInCtuWidth();
  const uint32_t H = m_pcPic->getNumPartInCtuHeight();
  const TComSPS* sps = m_pcSlice->getSPS();
  const uint32_t x = ctuPelX() + RasterToPelTables[0][rasterInCtu] + m_pcPic->getMinCUWidth();
  const uint32_t y = ctuPelY() + RasterToPelTables[1][rasterInCtu] + m_pcPic->getMinCUHeight();
  // This check comes first, so the address arithmetic below cannot leave the picture or wrap from
  // the last CTU column into the next row.
  if (x >= uint32_t(sps->getPicWidthInLumaSamples()) || y >= uint32_t(sps->getPicHeightInLumaSamples()))
  {
    return false;
  }
  const bool lastCol = rasterInCtu % W == W - 1;
  const bool lastRow = rasterInCtu / W == H - 1;
  const uint32_t frameWidthInCtus = m_pcPic->getFrameWidthInCtus();
  if (!lastCol && !lastRow)
  {
    ctuRsAddr = m_ctuRsAddr;
    partIdx = g_auiRasterToZscan[rasterInCtu + W + 1];
  }
  else if (lastRow && !lastCol)
  {
    if (restrictToCtuRow)
    {
      return false;
    }
    ctuRsAddr = m_ctuRsAddr + frameWidthInCtus;
    // The modulo wraps the raster index to the top row of the CTU below. With W = H = 4, unit 13
    // gives (13 + 5) % 16 = 2, the unit one column to the right in row 0.
    partIdx = g_auiRasterToZscan[(rasterInCtu + W + 1) % (W * H)];
  }
  else if (lastCol && !lastRow)
  {
    ctuRsAddr = m_ctuRsAddr + 1;
    // In the last column, adding 1 already moves to column 0 of the next unit row, which is the
    // wanted position inside the CTU to the right. With W = 4, unit 7 becomes unit 8.
    partIdx = g_auiRasterToZscan[rasterInCtu + 1];
  }
  else
  {
    if (restrictToCtuRow)
    {
      return false;
    }
    ctuRsAddr = m_ctuRsAddr + 1 + frameWidthInCtus;
    partIdx = 0;
  }
  return true;
}

// The halves are taken in units, so an even count selects the unit right of and below the middle.
// A block 4 units wide and 2 high starting at raster r gives r + W + 2.
uint32_t TComDataCU::getColocatedCentrePart(uint32_t originRaster, uint32_t width, uint32_t height) const
{
  const uint32_t W = m_pcPic->getNumPartInCtuWidth();
  return g_auiRasterToZscan[((height / m_pcPic->getMinCUHeight()) >> 1) * W + originRaster +
                            ((width / m_pcPic->getMinCUWidth()) >> 1)];
}

uint32_t TComDataCU::getCentrePartIdx() const
{
  return getColocatedCentrePart(ZscanToRasterTable[m_absZIdxInCtu], getWidth(0), getHeight(0));
}

// Fetches the motion stored at a collocated position and fits it to reference refIdx of the given
// list. It returns false when there is no collocated picture, the position is not inter, neither
// list has motion, or the reference kinds differ. The vector and the IC flag are written only on
// success.
bool TComDataCU::getColocatedMv(RefPicList list, uint32_t ctuRsAddr, uint32_t partIdx, MotionVector& mv, int refIdx,
                                bool* icFlag) const
{
  const TComPic* colPic = getColocatedPicture();
  if (colPic == nullptr)
  {
    return false;
  }
  const TComDataCU* colCtu = colPic->getCtu(ctuRsAddr);
  if (colCtu->getPic() == nullptr || !colCtu->isInter(partIdx))
  {
    return false;
  }
  RefPicList colList = m_pcSlice->getCheckLDC() ? list : (m_pcSlice->getColFromL0Flag() ? REF_PIC_LIST_0 : REF_PIC_LIST_1);
  int colRefIdx = colCtu->getCUMvField(colList)->getRefIdx(partIdx);
  // The other list of the collocated block serves as a fallback, so a block predicted from one
  // list can still supply motion.
  if (colRefIdx < 0)
  {
    colList = RefPicList(1 - colList);
    colRefIdx = colCtu->getCUMvField(colList)->getRefIdx(partIdx);
    if (colRefIdx < 0)
    {
      return false;
    }
  }
  const TComSlice* colSlice = colCtu->getSlice();
  const bool targetIsLongTerm = m_pcSlice->getIsUsedAsLongTerm(list, refIdx);
  const bool colIsLongTerm = colSlice->getIsUsedAsLongTerm(colList, colRefIdx);
  // A long-term reference has no meaningful POC distance, so a long-term and a short-term
  // reference cannot be scaled into one another.
  if (targetIsLongTerm != colIsLongTerm)
  {
    return false;
  }
  if (icFlag != nullptr)
  {
    *icFlag = colCtu->getICFlag(partIdx) != 0;
  }
  const MotionVector colMv = colCtu->getCUMvField(colList)->getMv(partIdx);
  if (targetIsLongTerm)
  {
    mv = colMv;  // long-term pairs keep the vector unscaled
  }
  else
  {
    // The vector is stretched by the ratio of two distances: current picture to target reference,
    // and collocated picture to the reference it used.
    scaleMvByPocDistance(mv, colMv, m_pcSlice->getPOC(), m_pcSlice->getRefPOC(list, refIdx), colSlice->getPOC(),
                         colSlice->getRefPOC(colList, colRefIdx));
  }
  return true;
}

// Tries the bottom-right position first and the centre second, for each list on its own, so the
// two lists may take motion from different positions. The target is reference index 0 in both
// cases. A return value of 0 means there is no candidate, and the IC flag is set if either list's
// source had it.
uint8_t TComDataCU::deriveTemporalMergeCandidate(MvRefPair* motion, bool& icFlag) const
{
  uint32_t bottomRight = 0;
  getBottomRightPart(bottomRight);
  uint32_t brCtu = 0;
  uint32_t brPart = 0;
  const bool hasBottomRight = getColocatedBottomRightPos(ZscanToRasterTable[bottomRight], false, brCtu, brPart);
  const uint32_t centre = getCentrePartIdx();
  const int numLists = m_pcSlice->isInterB() ? 2 : 1;
  uint8_t interDir = 0;
  icFlag = false;
  for (int l = 0; l < numLists; l++)
  {
    const RefPicList list = RefPicList(l);
    MotionVector mv;
    bool ic = false;
    // The short circuit matters: the centre is read only if the bottom-right position is missing
    // or yields nothing.
    if ((hasBottomRight && getColocatedMv(list, brCtu, brPart, mv, 0, &ic)) ||
        getColocatedMv(list, m_ctuRsAddr, centre, mv, 0, &ic))
    {
      motion[l].setMvRefPair(mv, 0);
      interDir |= uint8_t(1 << l);
      icFlag = icFlag || ic;
    }
    else
    {
      motion[l].setMvRefPair(MotionVector(), -1);
    }
  }
  return interDir;
}

// Fills the list in the order given at the top and returns its length in numValid. Candidate i
// keeps its list-0 motion at motion[2 * i] and its list-1 motion at motion[2 * i + 1]. interDirs
// is not cleared beforehand, so entries from numValid on must not be read.
void TComDataCU::buildMergeCandidates(uint32_t partIdx, uint32_t uiPUIdx, MvRefPair* motion, uint8_t* interDirs,
                                      int& numValid, bool* icFlags, uint8_t* mergeTypes,
                                      MvRefPair* const subPuMotion[NUM_SUB_PU_MOTION_SETS],
                                      uint8_t* const subPuInterDir[NUM_SUB_PU_MOTION_SETS], int lastNeeded) const
{
  assert(uiPUIdx==0);
  (void)uiPUIdx;
  const int maxCands = int(m_pcSlice->getMaxNumMergeCand());
  const bool bSlice = m_pcSlice->isInterB();
  const uint32_t width = getWidth(0);
  const uint32_t height = getHeight(0);
  const uint32_t unitWidth = m_pcPic->getMinCUWidth();
  const uint32_t unitHeight = m_pcPic->getMinCUHeight();

  // Slots that hold motion the combined bi-predictive step may pair.
  bool interMark[MRG_MAX_NUM_CANDS] = {};
  // A reference index of -1 marks unused motion. In P slices the list-1 entries of spatial and
  // zero candidates are never written later, so they depend on this reset.
  for (int i = 0; i < maxCands && i < MRG_MAX_NUM_CANDS; i++)
  {
    motion[2 * i].setMvRefPair(MotionVector(), -1);
    motion[2 * i + 1].setMvRefPair(MotionVector(), -1);
  }
  std::fill_n(icFlags, MRG_MAX_NUM_CANDS, false);
  std::fill_n(mergeTypes, MRG_MAX_NUM_CANDS, uint8_t(MRG_TYPE_REGULAR));
  const uint32_t numParts = (width / unitWidth) * (height / unitHeight);
  for (int s = 0; s < NUM_SUB_PU_MOTION_SETS; s++)
  {
    std::fill_n(subPuInterDir[s], numParts, uint8_t(0));
    std::fill_n(subPuMotion[s], 2 * numParts, MvRefPair(MotionVector(), -1));
  }

  const uint32_t W = m_pcPic->getNumPartInCtuWidth();
  const uint32_t partIdxLT = addZorderIdx(m_absZIdxInCtu, partIdx);
  const uint32_t rasterLT = ZscanToRasterTable[partIdxLT];
  // The top-right and bottom-left units are found in raster order, where a step right is 1 and a
  // step down is W. Z-order indices do not allow such steps.
  const uint32_t partIdxRT = g_auiRasterToZscan[rasterLT + width / unitWidth - 1];
  const uint32_t partIdxLB = g_auiRasterToZscan[rasterLT + (height / unitHeight - 1) * W];
  const int xP = int(getCUPelX());
  const int yP = int(getCUPelY());
  const int w = int(width);
  const int h = int(height);

  int count = 0;
  // A caller that needs just one entry can end the work early. With lastNeeded = 2 the build stops
  // at three candidates, because later ones cannot change entry 2.
  auto isFull = [&]() { return count >= maxCands || count > lastNeeded; };
  auto addNeighbour = [&](const TComDataCU* cu, uint32_t idx) {
    assert(count < MRG_MAX_NUM_CANDS);
    icFlags[count] = cu->getICFlag(idx) != 0;
    interDirs[count] = cu->getInterDir(idx);
    motion[2 * count] = cu->getCUMvField(REF_PIC_LIST_0)->getMvRefPair(idx);
    if (bSlice)
    {
      motion[2 * count + 1] = cu->getCUMvField(REF_PIC_LIST_1)->getMvRefPair(idx);
    }
    interMark[count] = true;
    count++;
  };
  // A spatial neighbour is available when it exists, is inter and lies in another
  // parallel merge region than the PU.
  auto available = [&](const TComDataCU* cu, uint32_t idx, int xN, int yN) {
    return cu != nullptr && cu->isInter(idx) && isDifferentMergeRegion(xN, yN, xP, yP);
  };

  // The steps sit in a lambda so that each early return still reaches the assignment of numValid
  // below.
  auto build = [&]() {
    // A1
    uint32_t idxA1 = 0;
    const TComDataCU* cuA1 = getLeftNeighbour(idxA1, partIdxLB);
    const bool hasA1 = available(cuA1, idxA1, xP - 1, yP + h - 1);
    if (hasA1)
    {
      addNeighbour(cuA1, idxA1);
      if (isFull())
      {
        return;
      }
    }
    // B1
    uint32_t idxB1 = 0;
    const TComDataCU* cuB1 = getAboveNeighbour(idxB1, partIdxRT);
    const bool hasB1 = available(cuB1, idxB1, xP + w - 1, yP - 1);
    // Pruning compares neighbours, not list entries. hasB1 stays true when B1 is dropped as a
    // duplicate, so later neighbours are still compared with it.
    if (hasB1 && !(hasA1 && sameMotionAndIC(cuA1, idxA1, cuB1, idxB1)))
    {
      addNeighbour(cuB1, idxB1);
      if (isFull())
      {
        return;
      }
    }
    // B0
    uint32_t idxB0 = 0;
    const TComDataCU* cuB0 = getAboveRightNeighbour(idxB0, partIdxRT, 1);
    const bool hasB0 = available(cuB0, idxB0, xP + w, yP - 1);
    if (hasB0 && !(hasB1 && sameMotionAndIC(cuB1, idxB1, cuB0, idxB0)) &&
        !(hasA1 && sameMotionAndIC(cuA1, idxA1, cuB0, idxB0)))
    {
      addNeighbour(cuB0, idxB0);
      if (isFull())
      {
        return;
      }
    }
    // A0
    uint32_t idxA0 = 0;
    const TComDataCU* cuA0 = getBelowLeftNeighbour(idxA0, partIdxLB, 1);
    const bool hasA0 = available(cuA0, idxA0, xP - 1, yP + h);
    if (hasA0 && !(hasA1 && sameMotionAndIC(cuA1, idxA1, cuA0, idxA0)) &&
        !(hasB1 && sameMotionAndIC(cuB1, idxB1, cuA0, idxA0)) && !(hasB0 && sameMotionAndIC(cuB0, idxB0, cuA0, idxA0)))
    {
      addNeighbour(cuA0, idxA0);
      if (isFull())
      {
        return;
      }
    }

    // Sub-PU candidates.
    const bool useAtmvp = m_pcSlice->getSPS()->getUseATMVP();
    // Remembers the slot of the ATMVP candidate, which the spatial-temporal IC flag and the
    // temporal duplicate test need later. It stays -1 when there is none.
    int atmvpIdx = -1;
    if (useAtmvp && m_pcSlice->getEnableTMVPFlag())
    {
      bool ic = false;
      // The derivation writes straight into slot count. The slot becomes part of the list only
      // when count is raised after success.
      if (deriveAtmvpCandidate(uint32_t(count), motion, interDirs, subPuMotion[MRG_TYPE_SUBPU_ATMVP],
                               subPuInterDir[MRG_TYPE_SUBPU_ATMVP], &motion[2 * count], interDirs[count], ic))
      {
        icFlags[count] = ic;
        mergeTypes[count] = MRG_TYPE_SUBPU_ATMVP;
        interMark[count] = true;
        atmvpIdx = count;
        count++;
        if (isFull())
        {
          return;
        }
      }
      if (deriveSpatialTemporalSubPuCandidate(partIdx, motion, interDirs, mergeTypes, subPuMotion, subPuInterDir,
                                              uint32_t(count)))
      {
        // The candidate stands for its motion by that of its last sub-PU.
        uint32_t numPerRow = 0;
        uint32_t numSubPu = 0;
        uint32_t subPuWidth = 0;
        uint32_t subPuHeight = 0;
        getSubPuLayout(numPerRow, numSubPu, subPuWidth, subPuHeight);
        const uint32_t last = numSubPu - 1;
        motion[2 * count] = subPuMotion[MRG_TYPE_SUBPU_ST][2 * last];
        motion[2 * count + 1] = subPuMotion[MRG_TYPE_SUBPU_ST][2 * last + 1];
        interDirs[count] = subPuInterDir[MRG_TYPE_SUBPU_ST][last];
        // The flag is the opposite of the ATMVP candidate's, so the two sub-PU candidates offer
        // both IC choices. Without an ATMVP candidate, or with IC off for the slice, it is false.
        icFlags[count] = m_pcSlice->getApplyIC() && atmvpIdx >= 0 && !icFlags[atmvpIdx];
        mergeTypes[count] = MRG_TYPE_SUBPU_ST;
        interMark[count] = true;
        count++;
        if (isFull())
        {
          return;
        }
      }
    }

    // B2, only while the list is short.
    if (count < (useAtmvp ? 6 : 4))
    {
      // The limit is the number of candidates that can precede B2: four spatial ones, plus two
      // sub-PU ones when ATMVP is enabled. B2 is therefore tried only if at least one of them was
      // missing or pruned.
      uint32_t idxB2 = 0;
      const TComDataCU* cuB2 = getAboveLeftNeighbour(idxB2, partIdxLT);
      const bool hasB2 = available(cuB2, idxB2, xP - 1, yP - 1);
      if (hasB2 && !(hasA1 && sameMotionAndIC(cuA1, idxA1, cuB2, idxB2)) &&
          !(hasB1 && sameMotionAndIC(cuB1, idxB1, cuB2, idxB2)) &&
          !(hasA0 && sameMotionAndIC(cuA0, idxA0, cuB2, idxB2)) &&
          !(hasB0 && sameMotionAndIC(cuB0, idxB0, cuB2, idxB2)))
      {
        addNeighbour(cuB2, idxB2);
        if (isFull())
        {
          return;
        }
      }
    }

    // Temporal candidate.
    if (m_pcSlice->getEnableTMVPFlag())
    {
      MvRefPair temporal[2];
      bool ic = false;
      const uint8_t dir = deriveTemporalMergeCandidate(temporal, ic);
      if (dir != 0)
      {
        bool duplicate = false;
        // Only the lists that the candidate uses are compared here, while the loop further down
        // compares both entries.
        if (atmvpIdx >= 0 && dir == interDirs[atmvpIdx] && ic == icFlags[atmvpIdx])
        {
          duplicate = true;
          for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
          {
            if ((dir & (1 << l)) && temporal[l] != motion[2 * atmvpIdx + l])
            {
              duplicate = false;
            }
          }
        }
        // With an ATMVP candidate the last candidate added is not compared.
        const int numCompared = atmvpIdx >= 0 ? count - 1 : count;
        for (int i = 0; i < numCompared && !duplicate; i++)
        {
          duplicate = interDirs[i] == dir && motion[2 * i] == temporal[0] && motion[2 * i + 1] == temporal[1] &&
                      icFlags[i] == ic;
        }
        if (!duplicate)
        {
          assert(count < MRG_MAX_NUM_CANDS);
          motion[2 * count] = temporal[0];
          motion[2 * count + 1] = temporal[1];
          interDirs[count] = dir;
          icFlags[count] = ic;
          interMark[count] = true;
          count++;
          if (isFull())
          {
            return;
          }
        }
      }
    }

    // Combined bi-predictive candidates.
    if (bSlice)
    {
      // The count is frozen before the loop, so combined candidates are never paired again. Four
      // candidates give 4 * 3 = 12 pairs, and fewer than two give none.
      const int n = std::min(count, 4);
      const int combinations = n * (n - 1);
      for (int idx = 0; idx < combinations && !isFull(); idx++)
      {
        assert(idx<NUM_PRIORITY_LIST);
        const int l0 = priorityList0[idx];
        const int l1 = priorityList1[idx];
        // The first candidate must supply list-0 motion and the second list-1 motion. Bits 1 and 2
        // of interDirs stand for the two lists.
        if (!interMark[l0] || !interMark[l1] || !(interDirs[l0] & 1) || !(interDirs[l1] & 2))
        {
          continue;
        }
        const MvRefPair m0 = motion[2 * l0];
        const MvRefPair m1 = motion[2 * l1 + 1];
        // The same picture with the same vector in both lists would average a block with itself,
        // so such a pair adds nothing over uni-prediction. POCs are compared because one picture
        // can have different indices in the two lists.
        if (m_pcSlice->getRefPOC(REF_PIC_LIST_1, m1.getRefIdx()) == m_pcSlice->getRefPOC(REF_PIC_LIST_0, m0.getRefIdx()) &&
            m0.getMv() == m1.getMv())
        {
          continue;
        }
        motion[2 * count] = m0;
        motion[2 * count + 1] = m1;
        interDirs[count] = 3;
        icFlags[count] = icFlags[l0] || icFlags[l1];
        count++;
      }
      if (isFull())
      {
        return;
      }
    }

    // Zero candidates: reference indices count up over the active references, then stay 0.
    const int numRef = bSlice ? std::min(m_pcSlice->getNumRefIdx(REF_PIC_LIST_0), m_pcSlice->getNumRefIdx(REF_PIC_LIST_1))
                              : m_pcSlice->getNumRefIdx(REF_PIC_LIST_0);
    // This loop ends only when the list is full, so the list always reaches the requested length.
    // With two active references the indices run 0, 1, 0, 0. IC flag and merge type keep the
    // defaults set at the start.
    for (int r = 0; !isFull(); r++)
    {
      const int refIdx = r < numRef ? r : 0;
      motion[2 * count].setMvRefPair(MotionVector(), refIdx);
      if (bSlice)
      {
        motion[2 * count + 1].setMvRefPair(MotionVector(), refIdx);
      }
      interDirs[count] = bSlice ? 3 : 1;
      count++;
    }
  };
  build();
  numValid = count;
}
