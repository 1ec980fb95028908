/*
 * Settles the shape of a GOP before its pictures are coded: how many it has, which POC and NAL
 * unit type each entry gets, and which buffers belong to it. FieldIrapReordering uses
 * computeEntryPoc and chooseNalUnitType to find an IRAP field whose partner is its neighbour in
 * coding order, then swaps the two by mapping indices. For long-term references,
 * arrangeLongTermPictures rewrites that part of the slice's own reference picture set. A state
 * that cannot be coded ends the process through stopAtPoc, so callers get no error to handle.
 */
#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "TEncGOP.h"
#include "TEncTop.h"

namespace
{
[[noreturn]] void stopAtPoc(const char* what, int poc)
{
  std::printf("\nError: %s (POC %d)\n", what, poc);
  std::fflush(stdout);
  std::exit(1);
}

bool isCodedIrapType(NalUnitType type)
{
  return type >= NAL_UNIT_CODED_SLICE_BLA_W_LP && type <= NAL_UNIT_CODED_SLICE_CRA;
}
}  // namespace

int pocLsb(int poc, int m)
{
  assert(m > 0);
  if (poc >= 0)
  {
    return poc % m;
  }
  // The remainder is taken of the positive value, as % would give a negative result for a negative
  // POC: with m = 16, POC -3 gives 16 - 3 = 13. The outer % turns m itself into 0 when poc is a
  // multiple of m, such as -16.
  return (m - ((-poc) % m)) % m;
}

void FieldIrapReordering::initialize(bool isField, int gopSize, int pocLast, int numPicRcvd, int lastIDR,
                                     const TEncGOP* gopEncoder, const TEncCfg* cfg)
{
  // Reset first, so that a frame GOP, or one without a pair to swap, keeps no reordering from an
  // earlier call.
  m_irapGopIndex = -1;
  m_reorder = false;
  m_swapForward = false;
  if (!isField || gopSize <= 0)
  {
    return;
  }
  for (int i = 0; i < gopSize; i++)
  {
    int poc = 0;
    int timeOffset = 0;
    gopEncoder->computeEntryPoc(i, pocLast, numPicRcvd, isField, poc, timeOffset);
    if (!isCodedIrapType(gopEncoder->chooseNalUnitType(poc, lastIDR, isField)))
    {
      continue;
    }
    if (poc % 2 != 0)
    {
      // Entry i - 1 is the other field of the pair and would be coded first; the backward swap
      // puts the IRAP field ahead of it. An IRAP without such a neighbour is passed over and the
      // search goes on.
      if (i > 0 && cfg->getGOPEntry(i).m_POC == cfg->getGOPEntry(i - 1).m_POC + 1)
      {
        m_irapGopIndex = i;
        m_reorder = true;
        m_swapForward = false;
        return;
      }
    }
    else if (i < gopSize - 1 && cfg->getGOPEntry(i).m_POC == cfg->getGOPEntry(i + 1).m_POC - 1)
    {
      // Here the IRAP field already comes first, and the swap codes its partner, entry i + 1,
      // before it.
      m_irapGopIndex = i;
      m_reorder = true;
      m_swapForward = true;
      return;
    }
  }
}

int FieldIrapReordering::adjustGopIndex(int gopIndex) const
{
  if (!m_reorder)
  {
    return gopIndex;
  }
  const int k = m_irapGopIndex;
  if (m_swapForward)
  {
    if (gopIndex == k)
    {
      return k + 1;
    }
    if (gopIndex == k + 1)
    {
      return k;
    }
  }
  else
  {
    if (gopIndex == k - 1)
    {
      return k;
    }
    if (gopIndex == k)
    {
      return k - 1;
    }
  }
  return gopIndex;
}

// Undoes adjustGopIndex once the picture is coded, so that a loop counter can advance normally;
// the second picture of the pair also ends the reordering. With k = 3 and a backward swap, index 2
// becomes 3 and returns to 2, then index 3 becomes 2 and returns to 3 with m_reorder cleared.
int FieldIrapReordering::restoreGopIndex(int gopIndex)
{
  if (!m_reorder)
  {
    return gopIndex;
  }
  const int k = m_irapGopIndex;
  if (m_swapForward)
  {
    if (gopIndex == k)
    {
      m_reorder = false;
      return k + 1;
    }
    if (gopIndex == k + 1)
    {
      return k;
    }
  }
  else
  {
    if (gopIndex == k)
    {
      return k - 1;
    }
    if (gopIndex == k - 1)
    {
      m_reorder = false;
      return k;
    }
  }
  return gopIndex;
}

void TEncGOP::chooseGopSize(int pocLast, int numPicRcvd, bool isField)
{
  assert(numPicRcvd > 0);
  (void)numPicRcvd;
  const bool firstPictures = isField ? (uint32_t(pocLast) == 0 || uint32_t(pocLast) == 1) : pocLast == 0;
  m_iGopSize = firstPictures ? 1 : m_encTop->getGOPSize();
  if (m_iGopSize <= 0)
  {
    stopAtPoc("the GOP size must be positive", pocLast);
  }
}

void TEncGOP::computeEntryPoc(int gopId, int pocLast, int numPicRcvd, bool isField, int& pocCurr,
                              int& timeOffset) const
{
  if (pocLast == 0)
  {
    pocCurr = 0;
    timeOffset = 1;
  }
  else if (pocLast == 1 && isField)
  {
    pocCurr = 1;
    timeOffset = 1;
  }
  else
  {
    // The call holds the pictures pocLast - numPicRcvd + 1 .. pocLast, fields as well as
    // frames: the first two fields were coded alone, so a field GOP starts at an even POC.
    const int entryPoc = m_encTop->getGOPEntry(gopId).m_POC;
    // With pocLast = 16, 8 pictures received and an entry POC of 4, this is 16 - 8 + 4 = 12.
    pocCurr = pocLast - numPicRcvd + entryPoc;
    timeOffset = entryPoc;
  }
}

NalUnitType TEncGOP::chooseNalUnitType(int pocCurr, int lastIDR, bool isField) const
{
  if (pocCurr == 0)
  {
    return NAL_UNIT_CODED_SLICE_IDR_W_RADL;
  }
  if (m_encTop->getEfficientFieldIRAPEnabled() && isField && pocCurr == 1)
  {
    return NAL_UNIT_CODED_SLICE_TRAIL_R;
  }
  const int refreshType = m_encTop->getDecodingRefreshType();
  // Under field coding the period counts from POC 1: with a period of 32, POC 33 gives (33 - 1) %
  // 32 = 0 and is the refresh picture, not POC 32. The cast turns a period of -1 into 4294967295,
  // which no later POC reaches.
  const uint32_t intraPeriod = uint32_t(m_encTop->getIntraPeriod());
  // An intra period of 0 is refused by the configuration checks; it never divides here.
  if (refreshType != 3 && intraPeriod != 0 && (uint32_t(pocCurr) - uint32_t(isField)) % intraPeriod == 0)
  {
    if (refreshType == 1)
    {
      return NAL_UNIT_CODED_SLICE_CRA;
    }
    if (refreshType == 2)
    {
      return NAL_UNIT_CODED_SLICE_IDR_W_RADL;
    }
  }
  if (m_pocCRA > 0 && pocCurr < m_pocCRA)
  {
    return NAL_UNIT_CODED_SLICE_RASL_R;
  }
  if (lastIDR > 0 && pocCurr < lastIDR)
  {
    return NAL_UNIT_CODED_SLICE_RADL_R;
  }
  return NAL_UNIT_CODED_SLICE_TRAIL_R;
}

void TEncGOP::findPictureForPoc(TComPicList& pictures, std::list<TComPicYuv*>& recList, int numPicRcvd,
                                int timeOffset, TComPic*& pic, TComPicYuv*& rec, int pocCurr, bool /*isField*/) const
{
  // The buffers of the call's pictures end the list in POC order (one per field under
  // field coding), so the picture pocLast - numPicRcvd + timeOffset is that many places
  // before the end.
  const int steps = numPicRcvd - timeOffset + 1;
  // Of 8 pictures, time offset 8 takes one step back, to the last buffer, and offset 1 takes
  // eight. The check keeps the iterator from running past the front of the list.
  if (steps <= 0 || steps > int(recList.size()))
  {
    stopAtPoc("no reconstruction buffer for the picture", pocCurr);
  }
  auto recIt = recList.end();
  for (int i = 0; i < steps; i++)
  {
    --recIt;
  }
  rec = *recIt;

  pic = nullptr;
  for (TComPic* candidate : pictures)
  {
    candidate->setCurrSliceIdx(0);
    if (candidate->getPOC() == pocCurr)
    {
      pic = candidate;
      break;
    }
  }
  if (pic == nullptr)
  {
    stopAtPoc("no picture of this POC in the picture list", pocCurr);
  }
}

void TEncGOP::arrangeLongTermPictures(TComSlice* slice, const TComPicList& pictures) const
{
  if (slice->getRPS() == nullptr || slice->getRPS()->getNumberOfLongtermPictures() == 0)
  {
    return;
  }
  const int slicePoc = slice->getPOC();
  // Only a set the slice owns may be rewritten; one chosen by index comes from the SPS and is
  // shared with other slices.
  if (slice->getRPSidx() != -1)
  {
    stopAtPoc("long-term pictures can only be arranged in the slice's own reference picture set", slicePoc);
  }
  TComReferencePictureSet* rps = slice->getLocalRPS();
  const int m = 1 << slice->getSPS()->getBitsForPOC();
  // Long-term entries follow the negative and positive ones, so they fill offset to numPics - 1;
  // the arrays below hold them from the last index down.
  const int offset = rps->getNumberOfNegativePictures() + rps->getNumberOfPositivePictures();
  const int numPics = rps->getNumberOfPictures();
  const int numLongPics = rps->getNumberOfLongtermPictures();

  int poc[MAX_NUM_REF_PICS];
  int lsb[MAX_NUM_REF_PICS];
  int index[MAX_NUM_REF_PICS];
  int msb[MAX_NUM_REF_PICS];
  bool msbPresent[MAX_NUM_REF_PICS];
  bool used[MAX_NUM_REF_PICS];
  int ctr = 0;
  for (int i = numPics - 1; i >= offset; i--, ctr++)
  {
    poc[ctr] = rps->getPOC(i);
    lsb[ctr] = pocLsb(poc[ctr], m);
    index[ctr] = i;
    msb[ctr] = poc[ctr] - lsb[ctr];
  }
  assert(ctr == numLongPics);

  // Strictly smaller MSBs move back, so equal MSBs keep their order.
  for (int pass = 0; pass < numLongPics; pass++)
  {
    for (int j = 0; j < numLongPics - 1; j++)
    {
      if (msb[j] < msb[j + 1])
      {
        std::swap(poc[j], poc[j + 1]);
        std::swap(lsb[j], lsb[j + 1]);
        std::swap(index[j], index[j + 1]);
        std::swap(msb[j], msb[j + 1]);
      }
    }
  }

  for (int c = 0; c < numLongPics; c++)
  {
    // The MSB is signalled only if another referenced picture in the list has the same LSBs, as
    // the LSBs alone would then be ambiguous.
    msbPresent[c] = false;
    for (const TComPic* pic : pictures)
    {
      if (pocLsb(pic->getPOC(), m) == lsb[c] && pic->getSlice(0)->isReferenced() && pic->getPOC() != poc[c])
      {
        msbPresent[c] = true;
        break;
      }
    }
    // Read through the sorted index now, before the loop below overwrites the flags in place.
    used[c] = rps->getUsed(index[c]);
  }

  const int currMsb = slicePoc - pocLsb(slicePoc, m);
  ctr = 0;
  for (int i = numPics - 1; i >= offset; i--, ctr++)
  {
    rps->setPOC(i, poc[ctr]);
    rps->setDeltaPOC(i, poc[ctr] - slicePoc);
    rps->setUsed(i, used[ctr]);
    rps->setPocLSBLT(i, lsb[ctr]);
    // For m = 256 and slice POC 600, currMsb is 512; a long-term POC of 300 has LSB 44 and MSB
    // 256, giving (512 - 256) / 256 = 1.
    rps->setDeltaPocMSBCycleLT(i, (currMsb - (poc[ctr] - lsb[ctr])) / m);
    rps->setDeltaPocMSBPresentFlag(i, msbPresent[ctr]);
    rps->setCheckLTMSBPresent(i, msbPresent[ctr]);
    if (rps->getDeltaPocMSBCycleLT(i) < 0)
    {
      stopAtPoc("a long-term picture follows the current picture's POC MSB", slicePoc);
    }
  }

  for (int i = numPics - 1; i >= offset; i--)
  {
    for (int j = i - 1; j >= offset; j--)
    {
      if (rps->getPOC(i) == rps->getPOC(j))
      {
        stopAtPoc("two long-term entries of the reference picture set name one picture", slicePoc);
      }
    }
  }
}
