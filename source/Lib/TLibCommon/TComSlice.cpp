/*
 * Turns a slice's header fields into the reference data its coding needs. The central path starts
 * at buildRefPicLists, which resolves the reference picture set against the picture list and fills
 * both lists with pictures; fillRefPOCs then copies their POCs into the slice, and the
 * mirrored-index lookup and the collocated check read those copies rather than the pictures. The
 * mirrored indices are cached behind a validity flag, which code that changes the current POC, the
 * list counts or the stored POCs has to clear. The remaining methods copy or reset slice records,
 * derive weighting values, compare histograms for illumination compensation and track stored
 * context states by slice type and QP.
 */
#include "TComSlice.h"

#include <climits>
#include <cstdlib>

#include "TComStats.h"

int32_t MvScaleTable[256][256];

// Checks on counts and indices that come from the bitstream in the decoder; a
// violation would index past the candidate lists, so it ends the program.
#define VEX_CHECK_REF_LIST(cond) VEX_CHECK(cond, "Error: reference picture list construction: \"%s\" does not hold", #cond)

namespace
{
// Works in fixed point, in two steps: tx approximates 16384 / td, and tb * tx is then rounded down
// to a scale where 256 is unity. For tb = 1, td = 2, tx is (16384 + 1) / 2 = 8192 and the entry is
// (8192 + 32) >> 6 = 128, one half.
void fillMvScaleTable()
{
  for (int td = -128; td < 128; td++)
  {
    // Division truncating toward zero, as C++ integer division does.
    const int tx = td != 0 ? (16384 + std::abs(td) / 2) / td : 0;
    for (int tb = -128; tb < 128; tb++)
    {
      // Clipping bounds the factor to about 16 times unity: tb = 127 with td = 1 gives 32512
      // before the clip and 4095 after it. A zero td would have no quotient, so its entries are 0.
      MvScaleTable[tb + 128][td + 128] = td != 0 ? Clip3(-4096, 4095, (tb * tx + 32) >> 6) : 0;
    }
  }
}

}  // namespace

TComSlice::TComSlice()
  : m_iPPSId(-1)
  , m_PicOutputFlag(true)
  , m_iPOC(0)
  , m_iLastIDR(0)
  , m_iAssociatedIRAP(0)
  , m_iAssociatedIRAPType(NAL_UNIT_INVALID)
  , m_pRPS(nullptr)
  , m_rpsIdx(0)
  , m_eNalUnitType(NAL_UNIT_CODED_SLICE_IDR_W_RADL)
  , m_eSliceType(I_SLICE)
  , m_iSliceQp(0)
  , m_iSliceBgQp(0)
  , m_dependentSliceSegmentFlag(false)
  , m_ChromaQpAdjEnabled(false)
  , m_deblockingFilterOverrideFlag(false)
  , m_deblockingFilterDisable(false)
  , m_deblockingFilterBetaOffsetDiv2(0)
  , m_deblockingFilterTcOffsetDiv2(0)
  , m_LFCrossSliceBoundaryFlag(false)
  , m_maxNumMergeCand(MRG_MAX_NUM_CANDS)
  , m_uiMaxBTSize(0)
  , m_enableTMVPFlag(true)
  , m_bLMvdL1Zero(false)
  , m_cabacInitFlag(false)
  , m_encCABACTableIdx(I_SLICE)
  , m_sliceMode(0)
  , m_sliceArgument(0)
  , m_sliceCurStartCtuTsAddr(0)
  , m_sliceCurEndCtuTsAddr(0)
  , m_sliceSegmentMode(0)
  , m_sliceSegmentArgument(0)
  , m_sliceSegmentCurStartCtuTsAddr(0)
  , m_sliceSegmentCurEndCtuTsAddr(0)
  , m_bCheckLDC(false)
  , m_mirroredRefIdxValid(false)
  , m_bReferenced(false)
  , m_pcSPS(nullptr)
  , m_pcPPS(nullptr)
  , m_pcPic(nullptr)
  , m_pcStats(nullptr)
  , m_statsEntryIdx(-1)
  , m_firstFreeStatsEntryIdx(0)
  , m_colFromL0Flag(true)
  , m_colRefIdx(0)
  , m_noOutputPriorPicsFlag(false)
  , m_noRaslOutputFlag(false)
  , m_handleCraAsBlaFlag(false)
  , m_sliceIdx(0)
  , m_uiTLayer(0)
  , m_temporalLayerNonReferenceFlag(false)
  , m_bApplyIC(false)
  , m_iWidthHalvings(0)
  , m_iHeightHalvings(0)
{
  static bool s_mvScaleTableFilled = false;
  if (!s_mvScaleTableFilled)
  {
    fillMvScaleTable();
    s_mvScaleTableFilled = true;
  }

  for (int i = 0; i < MAX_NUM_CHANNEL_TYPE; i++)
  {
    m_saoEnabledFlag[i] = false;
  }
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    m_iSliceChromaQpDelta[c] = 0;
  }
  for (int i = 0; i < MAX_NUM_REF; i++)
  {
    m_list1IdxToList0Idx[i] = -1;
  }
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    m_aiNumRefIdx[l] = 0;
    // The per-entry arrays hold MAX_NUM_REF + 1 elements, one more than the equality matrix below,
    // hence the two different loop bounds.
    for (int i = 0; i <= MAX_NUM_REF; i++)
    {
      m_apcRefPicList[l][i] = nullptr;
      m_aiRefPOCList[l][i] = 0;
      m_bIsUsedAsLongTerm[l][i] = false;
      m_mirroredRefIdx[l][i] = -1;
    }
    for (int i = 0; i < MAX_NUM_REF; i++)
    {
      for (int j = 0; j < MAX_NUM_REF; j++)
      {
        // Identity matrix: until setEqualRef says otherwise, an index equals itself and no other.
        m_abEqualRef[l][i][j] = i == j;
      }
    }
  }
}

// A partial reset: POC, slice type, parameter sets, reference pointers and stored POCs keep their
// old values. With both counts at 0 the old list entries are inactive until the lists are built
// again.
void TComSlice::reset()
{
  m_aiNumRefIdx[REF_PIC_LIST_0] = 0;
  m_aiNumRefIdx[REF_PIC_LIST_1] = 0;
  m_colFromL0Flag = true;
  m_colRefIdx = 0;
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    for (int i = 0; i < MAX_NUM_REF; i++)
    {
      for (int j = 0; j < MAX_NUM_REF; j++)
      {
        m_abEqualRef[l][i][j] = i == j;
      }
    }
  }
  m_bCheckLDC = false;
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    m_iSliceChromaQpDelta[c] = 0;
  }
  m_maxNumMergeCand = MRG_MAX_NUM_CANDS;
  m_substreamSizes.clear();
  // The counts above are written directly, not through setNumRefIdx, so the cache has to be
  // invalidated by hand.
  m_mirroredRefIdxValid = false;
}

// Saves the fields to keep, assigns the whole object, then puts them back. A new member is
// therefore copied from the source unless it is added to both the save and the restore steps. The
// picture pointer is among the fields that come from the source.
void TComSlice::copyFrom(const TComSlice* pSrc)
{
  assert(pSrc != NULL);
  if (pSrc == this)
  {
    return;
  }
  // What the slice keeps of its own.
  const TComSPS* sps = m_pcSPS;
  const TComPPS* pps = m_pcPPS;
  TComStats* stats = m_pcStats;
  const int statsEntryIdx = m_statsEntryIdx;
  const int firstFreeStatsEntryIdx = m_firstFreeStatsEntryIdx;
  std::vector<uint32_t> substreamSizes;
  // Swapping moves the sizes out without copying them; the second swap returns them, and the
  // source's sizes are dropped with the local vector.
  substreamSizes.swap(m_substreamSizes);
  WPACDCParam acdc[MAX_NUM_COMPONENT];
  std::copy(m_weightACDCParam, m_weightACDCParam + MAX_NUM_COMPONENT, acdc);

  *this = *pSrc;

  m_pcSPS = sps;
  m_pcPPS = pps;
  m_pcStats = stats;
  m_statsEntryIdx = statsEntryIdx;
  m_firstFreeStatsEntryIdx = firstFreeStatsEntryIdx;
  m_substreamSizes.swap(substreamSizes);
  std::copy(acdc, acdc + MAX_NUM_COMPONENT, m_weightACDCParam);
  // A set of the source's own is used through this slice's copy of it, so that the
  // slice does not depend on a record that the source may reuse.
  if (pSrc->m_pRPS == &pSrc->m_localRPS)
  {
    // The assignment copied the contents of m_localRPS but left the pointer aimed at the source's
    // member. A pointer to any other set is kept as it is.
    m_pRPS = &m_localRPS;
  }
  // The cached mirrored references describe lists that were just replaced.
  m_mirroredRefIdxValid = false;
}

void TComSlice::sortPicListByPOC(TComPicList& rcListPic)
{
  if (rcListPic.empty())
  {
    // Stepping past begin() below requires at least one element.
    return;
  }
  TComPicList::iterator it = std::next(rcListPic.begin());
  while (it != rcListPic.end())
  {
    TComPic* picToInsert = *it;
    picToInsert->setCurrSliceIdx(0);
    // The successor is taken before the splice, because afterwards the iterator follows its node
    // to the new place in the sorted part. For POCs 8, 0, 4 the order becomes 0, 8, 4 and then 0,
    // 4, 8.
    const TComPicList::iterator next = std::next(it);
    TComPicList::iterator pos = rcListPic.begin();
    for (; pos != it; ++pos)
    {
      (*pos)->setCurrSliceIdx(0);
      // Stopping at an equal POC puts the later picture in front, so pictures with the same POC
      // end up in reversed order.
      if ((*pos)->getPOC() >= picToInsert->getPOC())
      {
        break;
      }
    }
    if (pos != it)
    {
      rcListPic.splice(pos, rcListPic, it);
    }
    it = next;
  }
}

TComPic* TComSlice::xGetRefPicByPOC(const TComPicList& rcListPic, int poc)
{
  for (TComPic* pic : rcListPic)
  {
    if (pic != nullptr && pic->getPOC() == poc)
    {
      return pic;
    }
  }
  return nullptr;
}

// With 8 POC bits the mask is 255, so POCs 4 and 260 have the same LSBs.
int TComSlice::pocLsbMask() const
{
  assert(m_pcSPS != nullptr);
  return (1 << m_pcSPS->getBitsForPOC()) - 1;
}

// A non-null result does not prove a match, because the front picture stands in when no POC fits;
// null is returned for an empty list.
TComPic* TComSlice::xGetLongTermRefPic(const TComPicList& rcListPic, int poc, bool pocHasMsb) const
{
  const int mask = pocLsbMask();
  for (TComPic* pic : rcListPic)
  {
    // The current picture may itself be in the list, and slice 0 speaks for the whole picture's
    // reference marking.
    if (pic == nullptr || pic->getPOC() == m_iPOC || !pic->getSlice(0)->isReferenced())
    {
      continue;
    }
    const bool match = pocHasMsb ? pic->getPOC() == poc : (pic->getPOC() & mask) == (poc & mask);
    if (match)
    {
      return pic;
    }
  }
  return rcListPic.empty() ? nullptr : rcListPic.front();
}

void TComSlice::clearRefPicLists()
{
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    for (int i = 0; i <= MAX_NUM_REF; i++)
    {
      m_apcRefPicList[l][i] = nullptr;
    }
    m_aiNumRefIdx[l] = 0;
  }
  m_mirroredRefIdxValid = false;
}

// Works in three stages: sort the set's pictures into preceding, following and long-term
// candidates, join them in a different order per list, then pick an entry for each active index.
// The POC, slice type, RPS, list counts and list modification must be set beforehand. The POC
// copies are not updated here, so fillRefPOCs has to follow.
void TComSlice::buildRefPicLists(const TComPicList& rcListPic, bool checkTotal)
{
  // With checkTotal set, an intra slice goes on: its set's pictures still get marked and the
  // candidate count is checked before the lists are cleared.
  if (!checkTotal && isIntra())
  {
    clearRefPicLists();
    return;
  }
  assert(m_pRPS != nullptr && m_pcSPS != nullptr);
  const TComReferencePictureSet* rps = m_pRPS;
  const int numNeg = rps->getNumberOfNegativePictures();
  const int numShortTerm = numNeg + rps->getNumberOfPositivePictures();

  TComPic* rpsCurrBefore[MAX_NUM_REF_PICS];
  TComPic* rpsCurrAfter[MAX_NUM_REF_PICS];
  TComPic* rpsCurrLT[MAX_NUM_REF_PICS + 1];  // long-term entries and the background picture
  int numPicStCurr0 = 0;
  int numPicStCurr1 = 0;
  int numPicLtCurr = 0;

  // Negative deltas occupy the first numNeg indices. At POC 8 with used deltas -2, -4 and +4, the
  // preceding candidates are POCs 6 and 4 and the following one is POC 12.
  for (int i = 0; i < numShortTerm; i++)
  {
    if (!rps->getUsed(i))
    {
      // An entry the current picture does not use need not be present in the list.
      continue;
    }
    const int poc = m_iPOC + rps->getDeltaPOC(i);
    TComPic* pic = xGetRefPicByPOC(rcListPic, poc);
    VEX_CHECK(pic != nullptr, "Error: reference picture with POC %d is not in the picture list", poc);
    pic->setIsLongTerm(false);
    pic->setCheckLTMSBPresent(false);
    pic->getPicYuvRec()->padBorders();
    if (i < numNeg)
    {
      rpsCurrBefore[numPicStCurr0++] = pic;
    }
    else
    {
      rpsCurrAfter[numPicStCurr1++] = pic;
    }
  }

  // The background picture takes the last entry of each list that uses it.
  const bool useBackground = m_pcSPS->getUseBBR();
  // Makes room for the background picture. With 3 preceding pictures, no other candidates and 2
  // list-0 entries, the preceding count drops to 1 and the background picture becomes candidate 1.
  // The reduced counts apply to both lists, since both are joined from the same arrays.
  if (useBackground)
  {
    if (m_aiNumRefIdx[REF_PIC_LIST_0] > 0 && numPicStCurr0 >= m_aiNumRefIdx[REF_PIC_LIST_0])
    {
      numPicStCurr0 = m_aiNumRefIdx[REF_PIC_LIST_0] - 1;
    }
    if (m_aiNumRefIdx[REF_PIC_LIST_1] > 0 && numPicStCurr1 >= m_aiNumRefIdx[REF_PIC_LIST_1])
    {
      numPicStCurr1 = m_aiNumRefIdx[REF_PIC_LIST_1] - 1;
    }
  }

  // Long-term entries follow the short-term ones in the set and are taken from the highest index
  // down, which fixes their candidate order. Unused ones are looked up too, since their MSB flag
  // is still recorded on the picture.
  for (int i = rps->getNumberOfPictures() - 1; i >= numShortTerm; i--)
  {
    TComPic* pic = xGetLongTermRefPic(rcListPic, rps->getPOC(i), rps->getCheckLTMSBPresent(i));
    VEX_CHECK(pic != nullptr, "Error: long-term reference picture with POC %d is not in the picture list", rps->getPOC(i));
    if (rps->getUsed(i))
    {
      pic->setIsLongTerm(true);
      pic->getPicYuvRec()->padBorders();
      rpsCurrLT[numPicLtCurr++] = pic;
    }
    pic->setCheckLTMSBPresent(rps->getCheckLTMSBPresent(i));
  }

  // Appended after the set's own long-term pictures, so it is the last candidate and counts as
  // long-term.
  if (useBackground && (m_aiNumRefIdx[REF_PIC_LIST_0] > 0 || m_aiNumRefIdx[REF_PIC_LIST_1] > 0))
  {
    TComPic* background = m_pcSPS->getPicBg();
    VEX_CHECK(background != nullptr, "Error: the background reference picture is enabled but not present");
    background->setIsLongTerm(true);
    background->getSlice(0)->setPOC(-1);
    rpsCurrLT[numPicLtCurr++] = background;
  }

  const int numPicTotalCurr = numPicStCurr0 + numPicStCurr1 + numPicLtCurr;
  if (checkTotal)
  {
    // An IRAP picture is coded without reference to other pictures, so it must have no candidates.
    if (isCodedIRAP(m_eNalUnitType))
    {
      VEX_CHECK_REF_LIST(numPicTotalCurr == 0);
    }
    if (isIntra())
    {
      clearRefPicLists();
      return;
    }
    VEX_CHECK_REF_LIST(numPicTotalCurr > 0);
    VEX_CHECK_REF_LIST(numPicTotalCurr <= 8);
  }
  // The encoder's configuration checks guarantee candidates for every inter slice.
  VEX_CHECK_REF_LIST(numPicTotalCurr > 0 || (m_aiNumRefIdx[REF_PIC_LIST_0] == 0 && m_aiNumRefIdx[REF_PIC_LIST_1] == 0));

  // List 0 takes preceding, following, long-term; list 1 swaps the first two groups. For the POC 8
  // case above that gives 6, 4, 12 and 12, 6, 4.
  TComPic* rpsCurrList[NUM_REF_PIC_LIST_01][MAX_NUM_REF_PICS * 2 + 1];
  int cIdx = 0;
  for (int i = 0; i < numPicStCurr0; i++)
  {
    rpsCurrList[0][cIdx++] = rpsCurrBefore[i];
  }
  for (int i = 0; i < numPicStCurr1; i++)
  {
    rpsCurrList[0][cIdx++] = rpsCurrAfter[i];
  }
  for (int i = 0; i < numPicLtCurr; i++)
  {
    rpsCurrList[0][cIdx++] = rpsCurrLT[i];
  }
  VEX_CHECK_REF_LIST(cIdx == numPicTotalCurr);
  if (isInterB())
  {
    cIdx = 0;
    for (int i = 0; i < numPicStCurr1; i++)
    {
      rpsCurrList[1][cIdx++] = rpsCurrAfter[i];
    }
    for (int i = 0; i < numPicStCurr0; i++)
    {
      rpsCurrList[1][cIdx++] = rpsCurrBefore[i];
    }
    for (int i = 0; i < numPicLtCurr; i++)
    {
      rpsCurrList[1][cIdx++] = rpsCurrLT[i];
    }
    VEX_CHECK_REF_LIST(cIdx == numPicTotalCurr);
  }

  // Clears all entries, as the loop below writes flags just for the active indices.
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    for (int i = 0; i <= MAX_NUM_REF; i++)
    {
      m_bIsUsedAsLongTerm[l][i] = false;
    }
  }
  m_mirroredRefIdxValid = false;

  const int numLists = isInterB() ? 2 : 1;
  for (int l = 0; l < numLists; l++)
  {
    const bool modified = l == 0 ? m_RefPicListModification.getRefPicListModificationFlagL0()
                                 : m_RefPicListModification.getRefPicListModificationFlagL1();
    for (int rIdx = 0; rIdx < m_aiNumRefIdx[l]; rIdx++)
    {
      // Without modification the candidates repeat when a list is longer than their number: 2
      // candidates and 4 entries give 0, 1, 0, 1. The modulo cannot divide by zero, because the
      // check above demands candidates as soon as a list has entries.
      cIdx = !modified ? rIdx % numPicTotalCurr
                       : int(l == 0 ? m_RefPicListModification.getRefPicSetIdxL0(rIdx)
                                    : m_RefPicListModification.getRefPicSetIdxL1(rIdx));
      // A modified index is read from the list modification data and could lie outside the filled
      // candidates.
      VEX_CHECK_REF_LIST(cIdx >= 0 && cIdx < numPicTotalCurr);
      m_apcRefPicList[l][rIdx] = rpsCurrList[l][cIdx];
      // Both lists keep long-term candidates behind all short-term ones, so the position alone
      // decides this.
      m_bIsUsedAsLongTerm[l][rIdx] = cIdx >= numPicStCurr0 + numPicStCurr1;
    }
  }
  if (!isInterB())
  {
    m_aiNumRefIdx[REF_PIC_LIST_1] = 0;
    for (int i = 0; i <= MAX_NUM_REF; i++)
    {
      m_apcRefPicList[REF_PIC_LIST_1][i] = nullptr;
    }
  }
}

// Must run after the lists are filled, as each active entry is dereferenced.
void TComSlice::fillRefPOCs()
{
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    for (int i = 0; i < m_aiNumRefIdx[l]; i++)
    {
      m_aiRefPOCList[l][i] = m_apcRefPicList[l][i]->getPOC();
    }
  }
  m_mirroredRefIdxValid = false;
}

// Reads POCs from the pictures, so it does not depend on fillRefPOCs. Lists 6, 4, 12 and 12, 6, 4
// map list-1 indices 0, 1, 2 to 2, 0, 1. When list 0 repeats a picture, the lowest index wins.
void TComSlice::mapList1ToList0()
{
  for (int i = 0; i < MAX_NUM_REF; i++)
  {
    m_list1IdxToList0Idx[i] = -1;
  }
  for (int i = 0; i < m_aiNumRefIdx[REF_PIC_LIST_1]; i++)
  {
    const int poc = m_apcRefPicList[REF_PIC_LIST_1][i]->getPOC();
    for (int j = 0; j < m_aiNumRefIdx[REF_PIC_LIST_0]; j++)
    {
      if (m_apcRefPicList[REF_PIC_LIST_0][j]->getPOC() == poc)
      {
        m_list1IdxToList0Idx[i] = j;
        break;
      }
    }
  }
}

// Counts entries of the set itself, long-term ones included; the background picture is not part of
// it and is not counted.
int TComSlice::countUsedByCurrRefs() const
{
  if (isIntra())
  {
    return 0;
  }
  int count = 0;
  for (int i = 0; i < m_pRPS->getNumberOfPictures(); i++)
  {
    count += m_pRPS->getUsed(i) ? 1 : 0;
  }
  return count;
}

void TComSlice::checkCollocatedRefIdx(uint32_t curSliceIdx, const TComPic* pic) const
{
  const TComSlice* cur = pic->getSlice(curSliceIdx);
  if (cur->isIntra())
  {
    return;
  }
  // The flag is 1 for list 0, so subtracting it from 1 gives the list number.
  const int curColPOC = cur->getRefPOC(RefPicList(1 - cur->getColFromL0Flag()), int(cur->getColRefIdx()));
  for (int i = int(curSliceIdx) - 1; i >= 0; i--)
  {
    const TComSlice* prev = pic->getSlice(uint32_t(i));
    if (prev->isIntra())
    {
      continue;
    }
    const int prevColPOC = prev->getRefPOC(RefPicList(1 - prev->getColFromL0Flag()), int(prev->getColRefIdx()));
    if (curColPOC != prevColPOC)
    {
      vexFatal("Collocated_ref_idx shall always be the same for all slices of a coded picture!");
    }
    // Comparing with the nearest earlier inter slice is enough when the check is run for each
    // slice in turn, since equality then carries through the picture.
    break;
  }
}

// The derived fields w, o, shift and round are left alone; deriveWeightTables sets them.
void TComSlice::resetWeightParams()
{
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    for (int i = 0; i < MAX_NUM_REF; i++)
    {
      for (int c = 0; c < MAX_NUM_COMPONENT; c++)
      {
        WeightedPredictionParams& wp = m_weightPredTable[l][i][c];
        wp.bPresentFlag = false;
        wp.uiLog2WeightDenom = 0;
        wp.iWeight = 1;
        wp.iOffset = 0;
      }
    }
  }
}

// Turns the coded weight, offset and denominator into the values w, o, shift and round. At 10 bits
// without high-precision offsets, a coded offset of 3 becomes 12; a log2 denominator of 6 gives
// shift 6 and round 32.
void TComSlice::deriveWeightTables(const TComSPS& sps)
{
  const bool highPrecisionOffsets = sps.getHighPrecisionOffsetsEnabledFlag();
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    for (int i = 0; i < MAX_NUM_REF; i++)
    {
      for (int c = 0; c < MAX_NUM_COMPONENT; c++)
      {
        WeightedPredictionParams& wp = m_weightPredTable[l][i][c];
        const int bitDepth = sps.getBitDepth(toChannelType(ComponentID(c)));
        // Coded offsets are at 8-bit precision unless high-precision offsets are on.
        const int offsetScale = highPrecisionOffsets ? 1 : 1 << std::max(0, bitDepth - 8);
        // A reference without coded weights gets unity at its own denominator, for example 64 for
        // a log2 denominator of 6, so it can be handled like a weighted one.
        if (!wp.bPresentFlag)
        {
          wp.iWeight = 1 << wp.uiLog2WeightDenom;
          wp.iOffset = 0;
        }
        wp.w = wp.iWeight;
        wp.o = wp.iOffset * offsetScale;
        wp.shift = int(wp.uiLog2WeightDenom);
        // The test avoids a shift by -1 when the denominator is 0.
        wp.round = wp.uiLog2WeightDenom != 0 ? 1 << (wp.uiLog2WeightDenom - 1) : 0;
      }
    }
  }
}

// For a current POC of 8, a reference at POC 4 looks for POC 12 in the other list. Works from the
// stored POCs, which must be current, and leaves -1 for inactive indices.
void TComSlice::computeMirroredRefIdx()
{
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    const int other = 1 - l;
    for (int k = 0; k <= MAX_NUM_REF; k++)
    {
      m_mirroredRefIdx[l][k] = -1;
    }
    for (int k = 0; k < m_aiNumRefIdx[l]; k++)
    {
      const int poc = m_aiRefPOCList[l][k];
      const int mirroredPoc = 2 * m_iPOC - poc;
      int result = -1;
      for (int j = 0; j < m_aiNumRefIdx[other]; j++)
      {
        if (m_aiRefPOCList[other][j] == mirroredPoc)
        {
          result = j;
          break;
        }
      }
      // When all references precede the current picture, a mirrored POC lies after it and cannot
      // be found. At POC 8 with 7, 6 in both lists, index 0 then maps to index 1 and index 1 to
      // index 0. The result stays -1 if the other list holds just the same POC.
      if (result < 0 && m_bCheckLDC)
      {
        // The nearest other picture; scanning down with a strict comparison lets the
        // highest index win a tie.
        int bestDistance = INT_MAX;
        for (int j = m_aiNumRefIdx[other] - 1; j >= 0; j--)
        {
          const int otherPoc = m_aiRefPOCList[other][j];
          const int distance = std::abs(m_iPOC - otherPoc);
          if (otherPoc != poc && distance < bestDistance)
          {
            bestDistance = distance;
            result = j;
          }
        }
      }
      m_mirroredRefIdx[l][k] = result;
    }
  }
  m_mirroredRefIdxValid = true;
}

// Computes the whole table on the first request and reuses it until a setter clears the flag.
// setRefPic does not clear it, since the table depends on stored POCs and not on picture pointers.
int TComSlice::getMirroredRefIdx(RefPicList eRefPicList, int refIdx)
{
  assert(isInterB());
  if (!m_mirroredRefIdxValid)
  {
    computeMirroredRefIdx();
  }
  return m_mirroredRefIdx[list(eRefPicList)][entry(refIdx)];
}

namespace
{
// Histogram of the luma plane; samples outside the bit-depth range count in the end bins.
void lumaHistogram(const TComPicYuv& pic, int numBins, std::vector<int>& hist)
{
  // Also clears earlier counts, as the caller reuses one vector for all references.
  hist.assign(size_t(numBins), 0);
  const Pel* src = pic.getPlaneOrigin(COMPONENT_Y);
  const int stride = pic.getStride(COMPONENT_Y);
  for (int y = 0; y < pic.getHeight(COMPONENT_Y); y++, src += stride)
  {
    for (int x = 0; x < pic.getWidth(COMPONENT_Y); x++)
    {
      hist[size_t(Clip3<int>(0, numBins - 1, src[x]))]++;
    }
  }
}
}  // namespace

// Compares the luma histogram of the original picture with that of each active reference's
// original. Histograms ignore sample positions, so pure motion changes them little while a
// brightness change shifts many bins. The reference lists must be built first, and one differing
// reference is enough to enable the tool.
void TComSlice::decideIlluCompensation()
{
  m_bApplyIC = false;
  if (isIntra())
  {
    return;
  }
  const TComPicYuv& org = *m_pcPic->getPicYuvOrg();
  const int numBins = 1 << m_pcSPS->getBitDepth(CHANNEL_TYPE_LUMA);
  // Three percent of the luma samples: 2995 for a 416x240 picture. A sample that changes bins adds
  // 2 to the sum, once in each of the two bins.
  const int threshold = int(0.03 * org.getWidth(COMPONENT_Y) * org.getHeight(COMPONENT_Y));
  std::vector<int> curHist;
  std::vector<int> refHist;
  lumaHistogram(org, numBins, curHist);

  const int numLists = isInterB() ? 2 : 1;
  for (int l = 0; l < numLists; l++)
  {
    for (int i = 0; i < m_aiNumRefIdx[l]; i++)
    {
      lumaHistogram(*m_apcRefPicList[l][i]->getPicYuvOrg(), numBins, refHist);
      int sad = 0;
      for (int b = 0; b < numBins; b++)
      {
        sad += std::abs(curHist[size_t(b)] - refHist[size_t(b)]);
      }
      if (sad > threshold)
      {
        m_bApplyIC = true;
        return;
      }
    }
  }
}

// Besides finding the slot for this slice type and QP, this keeps the random-access bookkeeping in
// the shared store, so it has to see slices in coding order.
void TComSlice::lookupStatsEntry()
{
  assert(m_pcStats != nullptr);
  TComStats& stats = *m_pcStats;
  m_statsEntryIdx = -1;
  m_firstFreeStatsEntryIdx = -1;
  for (int i = 0; i < NUM_STATS_QP_SLOTS; i++)
  {
    const TComStatsSlot& slot = stats.getSlot(m_eSliceType, i);
    if (slot.inUse && slot.qp == m_iSliceQp)
    {
      m_statsEntryIdx = i;
      break;
    }
  }
  if (m_statsEntryIdx >= 0)
  {
    // A matching slot is reused for storing, so a type and QP pair does not take a second slot.
    m_firstFreeStatsEntryIdx = m_statsEntryIdx;
  }
  else
  {
    for (int i = 0; i < NUM_STATS_QP_SLOTS; i++)
    {
      if (!stats.getSlot(m_eSliceType, i).inUse)
      {
        m_firstFreeStatsEntryIdx = i;
        break;
      }
    }
  }

  // States stored before a random-access point must not be loaded after it.
  if (!stats.getPostIrapResetDone() && stats.getLastIrapPoc() < m_iPOC)
  {
    // Triggered once per IRAP picture, by the first slice with a greater POC. After an IRAP at POC
    // 32, a leading picture at POC 28 leaves the states alone and one at POC 40 clears them. The
    // slots keep their QP and remain in use.
    stats.setPostIrapResetDone(true);
    for (int type = B_SLICE; type <= P_SLICE; type++)
    {
      for (int i = 0; i < NUM_STATS_QP_SLOTS; i++)
      {
        stats.getSlot(type, i).state = 0;
      }
    }
  }
  // Recorded after the test above, so that an IRAP slice is still compared with the previous IRAP
  // picture.
  if (isCodedIRAP(m_eNalUnitType))
  {
    stats.setLastIrapPoc(m_iPOC);
    stats.setPostIrapResetDone(false);
  }
}

// Marks the state alone; the slot stays in use, so lookupStatsEntry still finds it. Without a
// matching slot nothing changes.
void TComSlice::invalidateStatsEntry()
{
  assert(m_pcStats != nullptr);
  for (int i = 0; i < NUM_STATS_QP_SLOTS; i++)
  {
    TComStatsSlot& slot = m_pcStats->getSlot(m_eSliceType, i);
    if (slot.inUse && slot.qp == m_iSliceQp)
    {
      slot.state = -1;
      return;
    }
  }
}

// For a CTU size of 128, a height of 1080 leaves 56 samples; 64, 32 and 16 do not divide that and
// 8 does, giving 4 halvings. A width of 1920 leaves no remainder and gives 0. The loop ends at
// size 1 at the latest.
void TComSlice::deriveBoundaryHalvings()
{
  // Halvings of the CTU size until it divides the partial CTU at the picture edge.
  auto halvings = [](int pictureSize, int ctuSize) {
    int remainder = pictureSize % ctuSize;
    int count = 0;
    while (remainder % ctuSize != 0)
    {
      ctuSize >>= 1;
      count++;
    }
    return count;
  };
  const int ctuSize = int(m_pcSPS->getCTUSize());
  m_iWidthHalvings = halvings(m_pcSPS->getPicWidthInLumaSamples(), ctuSize);
  m_iHeightHalvings = halvings(m_pcSPS->getPicHeightInLumaSamples(), ctuSize);
}

// Equal QPs select list 1, because the comparison is strict.
bool TComSlice::chooseCollocatedFromL0() const
{
  assert(m_aiNumRefIdx[REF_PIC_LIST_0] > 0 && m_aiNumRefIdx[REF_PIC_LIST_1] > 0 && "both lists hold a reference");
  const TComSlice* first0 = m_apcRefPicList[REF_PIC_LIST_0][0]->getSlice(0);
  const TComSlice* first1 = m_apcRefPicList[REF_PIC_LIST_1][0]->getSlice(0);
  return first0->getSliceQp() > first1->getSliceQp();
}
