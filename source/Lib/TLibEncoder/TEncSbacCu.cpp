// CU and prediction syntax of the CABAC writer.

#include <cassert>
#include <cstdlib>

#include "TEncSbac.h"
#include "TLibCommon/TComCabacSyntax.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"

using namespace CabacSyntax;

// ---- binarisations ----

void TEncSbac::xCodeTruncatedUnary(uint32_t uiSymbol, ContextModel* pcBase, int iOffset, uint32_t uiMaxSymbol)
{
  // With a maximum of 0 the value can only be 0, so the reader needs no bin.
  if (uiMaxSymbol == 0)
  {
    return;
  }
  m_pcBinIf->codeContextBin(uiSymbol ? 1 : 0, pcBase[0]);
  if (uiSymbol == 0)
  {
    return;
  }
  // Taken before the loop counts uiSymbol down. With a maximum of 4, the value 2 gives 1, 1, 0,
  // while 4 gives four ones and no terminator.
  const bool terminated = uiSymbol < uiMaxSymbol;
  // The decrement comes first, so the value 1 adds no further ones; 0 has returned above and
  // cannot wrap round.
  while (--uiSymbol)
  {
    m_pcBinIf->codeContextBin(1, pcBase[iOffset]);
  }
  if (terminated)
  {
    m_pcBinIf->codeContextBin(0, pcBase[iOffset]);
  }
}

void TEncSbac::xCodeExpGolombBypass(uint32_t uiSymbol, uint32_t uiCount)
{
  uint32_t bins = 0;
  int numBins = 0;
  // Each prefix one takes 2^uiCount off the value and raises the order. The value 5 at order 1
  // becomes 3 at order 2 with one prefix bin; the closing zero and the two-bit suffix then give
  // 1011.
  while (uiSymbol >= (1u << uiCount))
  {
    bins = 2 * bins + 1;
    numBins++;
    uiSymbol -= 1u << uiCount;
    uiCount++;
  }
  bins = 2 * bins;
  numBins++;
  bins = (bins << uiCount) | uiSymbol;
  numBins += int(uiCount);
  // The whole code is gathered in one 32-bit word, so a longer one would lose its leading bins.
  assert(numBins <= 32);
  m_pcBinIf->codeBypassBins(bins, uint32_t(numBins));
}

void TEncSbac::xCodeTruncatedBinary(uint32_t uiSymbol, uint32_t uiMaxSymbol)
{
  assert(uiSymbol < uiMaxSymbol);
  uint32_t n = 0;
  // Ends with n as the rounded-down log2 of uiMaxSymbol, which must be at least 1; the assert
  // above ensures that.
  while ((2u << n) <= uiMaxSymbol)
  {
    n++;
  }
  const uint32_t u = 1u << n;
  // The first b values take n bins and the rest n + 1. For uiMaxSymbol 5, n is 2 and b is 3, so 2
  // is coded as 10 and 3 as 110. For a power of two, b equals uiMaxSymbol and all codes have n
  // bins.
  const uint32_t b = 2 * u - uiMaxSymbol;
  if (uiSymbol < b)
  {
    m_pcBinIf->codeBypassBins(uiSymbol, n);
  }
  else
  {
    // Adding b moves the long codes past the prefixes used by the short ones, which keeps the code
    // uniquely decodable.
    m_pcBinIf->codeBypassBins(uiSymbol + b, n + 1);
  }
}

// ---- split syntax ----

void TEncSbac::codeQtSplitFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth)
{
  // At the largest quadtree depth no further split can be signalled, so the reader takes the flag
  // as 0.
  if (uiDepth == getMaxQtDepth(pcCU->getSlice()))
  {
    return;
  }
  const uint32_t ctx = pcCU->deriveSplitFlagContext(uiAbsPartIdx, uiDepth);
  assert(ctx < 5);
  // The bin says whether the depth stored for the CU lies below the level now being visited.
  m_pcBinIf->codeContextBin(uiDepth < pcCU->getDepth(uiAbsPartIdx) ? 1 : 0, m_contexts.get(CTX_SPLIT_FLAG, ctx));
}

void TEncSbac::codeBTSplitMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiWidth, uint32_t uiHeight)
{
  const uint32_t maxDepth = getMaxBTDepth(pcCU, uiAbsPartIdx);
  const uint32_t areaDepth =
    getBTAreaDepth(pcCU->getSlice()->getSPS()->getCTUSize(), pcCU->getDepth(uiAbsPartIdx), uiWidth, uiHeight);
  // A block whose area depth equals maxDepth still codes its mode; the syntax stops one step
  // beyond that.
  if (areaDepth >= maxDepth + 1)
  {
    return;
  }
  const uint32_t level = pcCU->getBTDepth(uiAbsPartIdx, uiWidth, uiHeight);
  const uint32_t nibble = pcCU->getBTSplitModeAt(uiAbsPartIdx, level);
  const uint32_t allowed = pcCU->getAllowedSplitModes(uiAbsPartIdx, uiWidth, uiHeight, level);
  // With no split allowed the reader infers "no split", so a stored mode other than 0 could not be
  // conveyed.
  if (allowed == 0)
  {
    assert(nibble == 0);
    return;
  }
  const uint32_t split = nibble != 0 ? 1 : 0;
  m_pcBinIf->codeContextBin(split,
                            m_contexts.get(CTX_BT_SPLIT_MODE, pcCU->deriveBinarySplitContext(uiAbsPartIdx, uiWidth, uiHeight)));
  if (!split)
  {
    return;
  }
  // The upper two bits of the nibble hold the direction, with 2 for vertical, and bit 1 marks a
  // triple split. A nibble of 10, binary 1010, is therefore a vertical triple split.
  const uint32_t vertical = (nibble >> 2) == 2 ? 1 : 0;
  const uint32_t triple = (nibble >> 1) & 1;
  // Both triple splits without a binary one cannot occur.
  assert(allowed != (SPLIT_ALLOW_HOR_TT | SPLIT_ALLOW_VER_TT));
  // The direction bin is left out when the allowed modes leave one direction; the assert in the
  // other branch checks that the encoder's choice is the one the reader will infer.
  if (isBTDirectionCoded(allowed))
  {
    m_pcBinIf->codeContextBin(vertical, m_contexts.get(CTX_BT_SPLIT_MODE, 3 + btDirectionContext(uiWidth, uiHeight)));
  }
  else
  {
    assert(vertical == impliedBTDirection(allowed));
  }
  // Whether the triple bin is needed depends on the direction, so the direction has to be coded
  // first.
  if (isBTModeCoded(allowed, vertical))
  {
    // The context follows the area depth up to 2, so depths 2 and 5 both use context 10.
    m_pcBinIf->codeContextBin(triple, m_contexts.get(CTX_BT_SPLIT_MODE, 8 + std::min(2u, areaDepth)));
  }
  else
  {
    assert(triple == impliedBTMode(allowed, vertical));
  }
}

// ---- CU flags ----

void TEncSbac::codeCuSkipFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_pcBinIf->codeContextBin(pcCU->getSkipFlag(uiAbsPartIdx) ? 1 : 0,
                            m_contexts.get(CTX_SKIP_FLAG, pcCU->deriveSkipFlagContext(uiAbsPartIdx)));
}

void TEncSbac::codeInterSliceCuFlag(TComDataCU* pcCU, uint32_t)
{
  m_pcBinIf->codeContextBin(pcCU->getInterSliceFlag() ? 1 : 0, m_contexts.get(CTX_INTER_SLICE_FLAG, 0));
}

void TEncSbac::codeChannelNeighbourFlag(TComDataCU* pcCU, ChannelType chType)
{
  // The left CTU counts only within the same slice and tile.
  const TComDataCU* left = pcCU->getCtuLeft();
  // The null test comes first, so a CTU without a left neighbour gets context 0 without a
  // dereference.
  const uint32_t ctx = (left != nullptr && pcCU->isSameSliceAndTile(left) && left->isReducedResolution(chType)) ? 1 : 0;
  m_pcBinIf->codeContextBin(pcCU->isReducedResolution(chType) ? 1 : 0, m_contexts.get(CTX_CHANNEL_NEIGHBOUR_FLAG, ctx));
}

void TEncSbac::codeCuNeighbourFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_pcBinIf->codeContextBin(pcCU->getCnnUpsampleFlag() ? 1 : 0,
                            m_contexts.get(CTX_CNN_UPSAMPLE_FLAG, pcCU->deriveCnnUpsampleFlagContext(uiAbsPartIdx)));
}

void TEncSbac::codePredModeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_pcBinIf->codeContextBin(pcCU->isIntra(uiAbsPartIdx) ? 1 : 0, m_contexts.get(CTX_PRED_MODE, 0));
}

void TEncSbac::codeTransquantBypassFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_pcBinIf->codeContextBin(pcCU->getCUTransquantBypass(uiAbsPartIdx) ? 1 : 0, m_contexts.get(CTX_TRANSQUANT_BYPASS, 0));
}

void TEncSbac::codeMergeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_pcBinIf->codeContextBin(pcCU->getMergeFlag(uiAbsPartIdx) ? 1 : 0, m_contexts.get(CTX_MERGE_FLAG, 0));
}

void TEncSbac::codeObmcFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_pcBinIf->codeContextBin(pcCU->getOBMCFlag(uiAbsPartIdx) ? 1 : 0, m_contexts.get(CTX_OBMC_FLAG, 0));
}

void TEncSbac::codeIllumCompFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_pcBinIf->codeContextBin(pcCU->getICFlag(uiAbsPartIdx) ? 1 : 0, m_contexts.get(CTX_ILLUM_COMP_FLAG, 0));
}

void TEncSbac::codeAffineFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_pcBinIf->codeContextBin(pcCU->isAffine(uiAbsPartIdx) ? 1 : 0,
                            m_contexts.get(CTX_AFFINE_FLAG, pcCU->deriveAffineFlagContext(uiAbsPartIdx)));
}

void TEncSbac::codeAffineTypeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  // The type has a meaning for affine CUs alone, so callers must check the affine flag before
  // calling.
  assert(pcCU->isAffine(uiAbsPartIdx));
  m_pcBinIf->codeContextBin(pcCU->getAffineParamFlag(uiAbsPartIdx) ? 1 : 0,
                            m_contexts.get(CTX_AFFINE_TYPE_FLAG, pcCU->deriveAffineParamFlagContext(uiAbsPartIdx)));
}

void TEncSbac::codeMergeComplexFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_pcBinIf->codeContextBin(pcCU->getMergeComplexFlag(uiAbsPartIdx) ? 1 : 0,
                            m_contexts.get(CTX_MERGE_COMPLEX_FLAG, pcCU->deriveComplexMergeFlagContext(uiAbsPartIdx)));
}

void TEncSbac::codeMergeComplexIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  const uint32_t index = pcCU->getMergeComplexIndex(uiAbsPartIdx);
  assert(index < 8);
  // The top bit of the three-bit index has its own context and the low two are bypass bins: index
  // 6 gives a context bin 1, then 10.
  m_pcBinIf->codeContextBin(index >> 2, m_contexts.get(CTX_MERGE_COMPLEX_IDX, 0));
  m_pcBinIf->codeBypassBins(index & 3, 2);
}

// ---- merge and FRUC ----

void TEncSbac::codeMergeIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  const uint32_t numCand = pcCU->getSlice()->getMaxNumMergeCand();
  // With fewer than two candidates there is no choice to signal.
  if (numCand < 2)
  {
    return;
  }
  const uint32_t index = pcCU->getMergeIndex(uiAbsPartIdx);
  assert(index < numCand);
  // Truncated unary: with five candidates, index 2 gives 1, 1, 0 and index 4 gives four ones, the
  // last candidate needing no terminator. From the fifth bin on, the bins share context 4.
  for (uint32_t i = 0; i < numCand - 1; i++)
  {
    const uint32_t bin = i < index ? 1 : 0;
    m_pcBinIf->codeContextBin(bin, m_contexts.get(CTX_MERGE_IDX, std::min(i, 4u)));
    if (!bin)
    {
      break;
    }
  }
}

void TEncSbac::codeFRUCMgrMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t)
{
  const TComSlice* slice = pcCU->getSlice();
  // With the tool off in the SPS not even the zero flag is written.
  if (!slice->getSPS()->getUseFRUCMgrMode())
  {
    return;
  }
  const uint32_t mode = pcCU->getFRUCMgrMode(uiAbsPartIdx);
  m_pcBinIf->codeContextBin(mode != 0 ? 1 : 0,
                            m_contexts.get(CTX_FRUC_FLAG, pcCU->deriveFrucMergeModeContext(uiAbsPartIdx)));
  if (mode == 0)
  {
    return;
  }
  ContextModel& sizeCtx =
    m_contexts.get(CTX_FRUC_TEMPLATE, frucTemplateContext(pcCU->getWidth(uiAbsPartIdx), pcCU->getHeight(uiAbsPartIdx)));
  // The bin that separates bilateral matching from the other modes is needed just when both lists
  // hold more than one picture. Otherwise the final bin alone settles the mode.
  if (slice->getNumRefIdx(REF_PIC_LIST_0) > 1 && slice->getNumRefIdx(REF_PIC_LIST_1) > 1)
  {
    if (slice->getSliceType() == P_SLICE)
    {
      // The reader infers template matching.
      assert(mode == FRUC_MERGE_TEMPLATE);
      return;
    }
    m_pcBinIf->codeContextBin(mode == FRUC_MERGE_BILATERALMV ? 1 : 0,
                              m_contexts.get(CTX_FRUC_BILATERAL, pcCU->deriveFrucModeKindContext(uiAbsPartIdx)));
    if (mode == FRUC_MERGE_BILATERALMV)
    {
      return;
    }
  }
  else
  {
    // Bilateral matching needs its kind bin.
    assert(mode != FRUC_MERGE_BILATERALMV);
  }
  // In full, bilateral gives 1, 1, template gives 1, 0, 1 and any other non-zero mode 1, 0, 0.
  // Where the bilateral bin is absent, template shortens to 1, 1.
  m_pcBinIf->codeContextBin(mode == FRUC_MERGE_TEMPLATE ? 1 : 0, sizeCtx);
}

// ---- intra modes ----

void TEncSbac::codeLumaIntraMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool isMultiple, const int* mpmList)
{
  const int dir = pcCU->getIntraDir(CHANNEL_TYPE_LUMA, uiAbsPartIdx);
  int built[NUM_MOST_PROBABLE_MODES];
  const int* mpm = mpmList;
  (void)isMultiple;
  // A caller that already has the MPM list passes it to save rebuilding it; a null pointer has it
  // built here.
  if (mpm != nullptr)
  {
    assert(!isMultiple);
  }
  else
  {
    pcCU->buildLumaMPMList(uiAbsPartIdx, built, false);
    mpm = built;
  }
  int pos = -1;
  for (int i = 0; i < NUM_MOST_PROBABLE_MODES; i++)
  {
    if (mpm[i] == dir)
    {
      pos = i;
      break;
    }
  }
  // This bin chooses between two codes: a position in the MPM list, or a rank among the modes
  // outside it.
  m_pcBinIf->codeContextBin(pos >= 0 ? 1 : 0, m_contexts.get(CTX_LUMA_INTRA_MODE, 0));
  if (pos >= 0)
  {
    // Truncated unary of the position, maximum 5: three context bins by the class of the
    // MPM they pass, then bypass bins.
    for (int i = 0; i < NUM_MOST_PROBABLE_MODES - 1; i++)
    {
      const uint32_t bin = i < pos ? 1 : 0;
      if (i < 3)
      {
        // The context comes from the list entry being tested, which the reader also knows at this
        // point. Position 2 gives 1, 1, 0 with the classes of entries 0, 1 and 2.
        m_pcBinIf->codeContextBin(bin, m_contexts.get(CTX_LUMA_INTRA_MODE, mpmModeClass(mpm[i])));
      }
      else
      {
        m_pcBinIf->codeBypassBin(bin);
      }
      if (!bin)
      {
        break;
      }
    }
    return;
  }
  // The rank closes the gaps left by the MPMs. Mode 20 with MPMs 0, 1, 18, 50, 10 and 2 has five
  // smaller entries and gets rank 15. The entries must be distinct, since a repeated one would be
  // subtracted twice.
  uint32_t rank = uint32_t(dir);
  for (int i = 0; i < NUM_MOST_PROBABLE_MODES; i++)
  {
    if (mpm[i] < dir)
    {
      rank--;
    }
  }
  assert(rank < NUM_NON_MPM_SELECTED_MODES + NUM_NON_MPM_OTHER_MODES);
  // Each fourth rank belongs to the selected group and is sent as rank / 4 in four bins, so rank
  // 16 becomes 0100. Rank 15 is not a multiple of 4 and takes the truncated binary code.
  const uint32_t selected = (rank % 4) == 0 ? 1 : 0;
  m_pcBinIf->codeContextBin(selected, m_contexts.get(CTX_LUMA_INTRA_MODE, 9));
  if (selected)
  {
    m_pcBinIf->codeBypassBins(rank / 4, 4);
  }
  else
  {
    xCodeTruncatedBinary(nonSelectedRankToValue(rank), NUM_NON_MPM_OTHER_MODES);
  }
}

void TEncSbac::codeChromaIntraMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  const int mode = pcCU->getIntraDir(CHANNEL_TYPE_CHROMA, uiAbsPartIdx);
  const bool lmEnabled = pcCU->getSlice()->getSPS()->getUseLMChroma();
  if (lmEnabled && isLMChromaMode(uint32_t(mode)))
  {
    // A leading 0 announces a linear-model mode. LM_CHROMA_IDX + 1 then ends with 1, and
    // LM_CHROMA_IDX with 0, 1; the higher modes continue after 0, 0.
    m_pcBinIf->codeContextBin(0, m_contexts.get(CTX_CHROMA_INTRA_MODE, 0));
    m_pcBinIf->codeContextBin(mode == LM_CHROMA_IDX + 1 ? 1 : 0, m_contexts.get(CTX_CHROMA_INTRA_MODE, 6));
    if (mode == LM_CHROMA_IDX + 1)
    {
      return;
    }
    m_pcBinIf->codeContextBin(mode == LM_CHROMA_IDX ? 1 : 0, m_contexts.get(CTX_CHROMA_INTRA_MODE, 7));
    if (mode >= LM_CHROMA_IDX + 2)
    {
      // The modes from LM_CHROMA_IDX + 2 on are told apart by a two-bit offset, high bit first:
      // LM_CHROMA_IDX + 4 gives 1, 0.
      const uint32_t v = uint32_t(mode - (LM_CHROMA_IDX + 2));
      m_pcBinIf->codeContextBin(v >> 1, m_contexts.get(CTX_CHROMA_INTRA_MODE, 8));
      m_pcBinIf->codeContextBin(v & 1, m_contexts.get(CTX_CHROMA_INTRA_MODE, 9));
    }
    return;
  }
  // With linear-model modes disabled the reader expects no leading bin, so it must be left out
  // here too.
  if (lmEnabled)
  {
    m_pcBinIf->codeContextBin(1, m_contexts.get(CTX_CHROMA_INTRA_MODE, 0));
  }
  int candidates[NUM_CHROMA_MODE];
  pcCU->getChromaIntraCandidates(uiAbsPartIdx, candidates);
  // The modes to compare with sit at the tail of the candidate array, so the index sent counts
  // from there.
  const int firstConventional = NUM_CHROMA_MODE - NUM_CHROMA_DM_CANDIDATES;
  uint32_t index = 0;
  for (int i = 0; i < NUM_CHROMA_DM_CANDIDATES; i++)
  {
    if (candidates[firstConventional + i] == mode)
    {
      index = uint32_t(i);
      break;
    }
  }
  // Truncated unary of maximum 4: no terminating bin after index 4.
  for (uint32_t k = 0; k < NUM_CHROMA_DM_CANDIDATES - 1; k++)
  {
    const uint32_t bin = k < index ? 1 : 0;
    // Bin k uses context 1 + k because context 0 belongs to the linear-model bin. Index 2 gives 1,
    // 1, 0 on contexts 1, 2 and 3.
    m_pcBinIf->codeContextBin(bin, m_contexts.get(CTX_CHROMA_INTRA_MODE, 1 + k));
    if (!bin)
    {
      break;
    }
  }
}

// ---- inter syntax ----

void TEncSbac::codeInterDirection(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  const uint32_t dir = pcCU->getInterDir(uiAbsPartIdx);
  const uint32_t ctx = interDirContext(pcCU->getWidth(uiAbsPartIdx), pcCU->getHeight(uiAbsPartIdx));
  assert(ctx < 4);
  // The first bin separates bi-prediction, value 3, from a single list, with a context by block
  // size. Value 2 then gives 0, 1 and value 1 gives 0, 0.
  m_pcBinIf->codeContextBin(dir == 3 ? 1 : 0, m_contexts.get(CTX_INTER_DIR, ctx));
  if (dir != 3)
  {
    m_pcBinIf->codeContextBin(dir == 2 ? 1 : 0, m_contexts.get(CTX_INTER_DIR, 4));
  }
}

void TEncSbac::codeRefIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList)
{
  const int refIdx = pcCU->getCUMvField(eRefList)->getRefIdx(uiAbsPartIdx);
  const int numRef = pcCU->getSlice()->getNumRefIdx(eRefList);
  assert(refIdx >= 0 && refIdx < numRef);
  m_pcBinIf->codeContextBin(refIdx != 0 ? 1 : 0, m_contexts.get(CTX_REF_IDX, 0));
  if (refIdx == 0)
  {
    return;
  }
  // The remaining index is truncated unary with its maximum set by numRef. With four pictures,
  // index 2 gives 1, 1, 0 overall and index 3 gives 1, 1, 1 without a terminator.
  for (int i = 0; i < numRef - 2; i++)
  {
    const uint32_t bin = refIdx != i + 1 ? 1 : 0;
    if (i == 0)
    {
      m_pcBinIf->codeContextBin(bin, m_contexts.get(CTX_REF_IDX, 1));
    }
    else
    {
      m_pcBinIf->codeBypassBin(bin);
    }
    if (!bin)
    {
      break;
    }
  }
}

void TEncSbac::codeMvd(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList)
{
  // Under this slice flag the reader takes the list 1 difference of a bi-predicted block as zero,
  // so nothing is sent.
  if (eRefList == REF_PIC_LIST_1 && pcCU->getSlice()->getMvdL1ZeroFlag() && pcCU->getInterDir(uiAbsPartIdx) == 3)
  {
    return;
  }
  const MotionVector& mvd = pcCU->getCUMvField(eRefList)->getMvd(uiAbsPartIdx);
  int hor = mvd.getHor();
  int ver = mvd.getVer();
  // 1/16-sample storage of quarter-sample differences.
  assert((hor & 3) == 0 && (ver & 3) == 0);
  // The low bits were checked to be zero, so the shift is exact for negative values too: -48
  // becomes -12.
  hor >>= 2;
  ver >>= 2;
  const uint32_t precision = pcCU->getiMVFlag(uiAbsPartIdx);
  // Coarser precision sends smaller numbers. A stored 48 is 12 in quarter samples and 3 at
  // precision 1; a stored 192 goes through 48 and 12 to 3 at precision 2.
  if (precision != 0 && pcCU->getSlice()->getSPS()->getIMV())
  {
    assert((hor & 0x03) == 0 && (ver & 0x03) == 0);
    hor >>= 2;
    ver >>= 2;
    if (precision == 2)
    {
      assert((hor % 4) == 0 && (ver % 4) == 0);
      hor /= 4;
      ver /= 4;
    }
  }
  const uint32_t absHor = uint32_t(std::abs(hor));
  const uint32_t absVer = uint32_t(std::abs(ver));
  // The context bins of both components come before the bypass bins, an order the reader relies
  // on. A difference of -5, 0 gives 1, 0, then 1 for "greater than one", the remainder 3 as 1001,
  // and the sign 1.
  m_pcBinIf->codeContextBin(absHor != 0 ? 1 : 0, m_contexts.get(CTX_MVD, 0));
  m_pcBinIf->codeContextBin(absVer != 0 ? 1 : 0, m_contexts.get(CTX_MVD, 0));
  if (absHor)
  {
    m_pcBinIf->codeContextBin(absHor > 1 ? 1 : 0, m_contexts.get(CTX_MVD, 1));
  }
  if (absVer)
  {
    m_pcBinIf->codeContextBin(absVer > 1 ? 1 : 0, m_contexts.get(CTX_MVD, 1));
  }
  if (absHor)
  {
    if (absHor > 1)
    {
      // The two flags have already told 0 and 1 apart from the rest, so the remainder starts at 2.
      xCodeExpGolombBypass(absHor - 2, 1);
    }
    m_pcBinIf->codeBypassBin(hor < 0 ? 1 : 0);
  }
  if (absVer)
  {
    if (absVer > 1)
    {
      xCodeExpGolombBypass(absVer - 2, 1);
    }
    m_pcBinIf->codeBypassBin(ver < 0 ? 1 : 0);
  }
}

void TEncSbac::codeMvpIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList)
{
  const int index = pcCU->getMVPIdx(eRefList, uiAbsPartIdx);
  assert(index == 0 || index == 1);
  // With a maximum of 1 this is a single context bin, and the offset argument goes unused.
  xCodeTruncatedUnary(uint32_t(index), &m_contexts.get(CTX_MVP_IDX, 0), 1, 1);
}

void TEncSbac::codeiMVFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  const uint32_t precision = pcCU->getiMVFlag(uiAbsPartIdx);
  // Precision 0 gives 0, 1 gives 1, 0 and 2 gives 1, 1. The second bin has a fixed context of its
  // own.
  m_pcBinIf->codeContextBin(precision != 0 ? 1 : 0,
                            m_contexts.get(CTX_IMV_FLAG, pcCU->deriveMvPrecisionFlagContext(uiAbsPartIdx)));
  if (precision != 0)
  {
    m_pcBinIf->codeContextBin(precision > 1 ? 1 : 0, m_contexts.get(CTX_IMV_FLAG, 3));
  }
}

// ---- PCM ----

void TEncSbac::codePcmSamples(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  const uint32_t pcm = pcCU->getPCMFlag(uiAbsPartIdx) ? 1 : 0;
  // The PCM flag is a terminating bin because a 1 ends the arithmetic codeword, after which raw
  // bits can follow.
  m_pcBinIf->codeTerminatingBin(pcm);
  if (!pcm)
  {
    return;
  }
  // Has to come between the terminating bin and the first sample, so that the raw codes start
  // where the reader looks for them.
  m_pcBinIf->alignForPcm();
  for (int c = 0; c < getNumPcmComponents(pcCU); c++)
  {
    const PcmComponentBlock block = getPcmComponentBlock(pcCU, uiAbsPartIdx, ComponentID(c));
    const Pel* samples = pcCU->getPCMSample(ComponentID(c)) + block.offset;
    for (uint32_t i = 0; i < block.width * block.height; i++)
    {
      // Samples are read consecutively, without a stride, and each is written with the fixed bit
      // depth of its component.
      m_pcBinIf->writeRawPcmCode(uint32_t(samples[i]), block.bitDepth);
    }
  }
  // Arithmetic coding must begin afresh after the raw samples, before the next bin; the context
  // models are not touched here.
  m_pcBinIf->restart();
}

// ---- plain bins ----

void TEncSbac::codeIndexedContextBin(uint32_t uiBin, uint32_t uiCtxIdx)
{
  // The caller picks the context, so uiCtxIdx has to lie within the indexed-bin set.
  m_pcBinIf->codeContextBin(uiBin, m_contexts.get(CTX_INDEXED_BIN, uiCtxIdx));
}

void TEncSbac::codeTwoBypassBits(uint32_t uiCode)
{
  assert(uiCode < 4);
  // High bit first: the code 2 is written as 1, then 0.
  m_pcBinIf->codeBypassBin(uiCode >> 1);
  m_pcBinIf->codeBypassBin(uiCode & 1);
}

void TEncSbac::codeContextFlag(uint32_t uiFlag) { m_pcBinIf->codeContextBin(uiFlag, m_contexts.get(CTX_CONTEXT_FLAG, 0)); }

void TEncSbac::codeBypassBin(uint32_t uiBin) { m_pcBinIf->codeBypassBin(uiBin); }

// Produces the same bin as codeBypassBin; the two differ in name alone here.
void TEncSbac::codeBypassBinAlt(uint32_t uiBin) { m_pcBinIf->codeBypassBin(uiBin); }
