// CU and prediction syntax of the CABAC parser.

#include <algorithm>
#include <cassert>
#include <cstring>

#include "TDecSbac.h"
#include "TLibCommon/TComCabacSyntax.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"

using namespace CabacSyntax;

namespace
{
// Writes value into every partition of the CU of the current channel at partIdx.
void fillOverCu(TComDataCU* cu, uint8_t* entries, uint8_t value, uint32_t partIdx)
{
  // The extent comes from the size stored at partIdx, so the CU's width and height entries must be
  // set before a parse method fills a field through this helper.
  cu->fillPartRectByte(value, entries, partIdx, cu->getWidth(partIdx), cu->getHeight(partIdx));
}
}  // namespace

// ---- partition syntax ----

void TDecSbac::parseQtSplitFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth)
{
  // At the deepest level no bin is in the stream, so the depth is stored unchanged, which stands
  // for no split.
  const uint32_t maxDepth = getMaxQtDepth(pcCU->getSlice());
  uint32_t depth = uiDepth;
  if (uiDepth < maxDepth)
  {
    const uint32_t ctx = pcCU->deriveSplitFlagContext(uiAbsPartIdx, uiDepth);
    uint32_t bin = 0;
    m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_SPLIT_FLAG, ctx));
    depth += bin;
  }
  // A split marks only the first quadrant; the quadrants are parsed from there.
  const uint32_t numParts = pcCU->getPic()->getNumPartitionsInCtu() >> (2 * depth);
  // The count follows the depth after the bin. With 1024 partitions in the CTU, uiDepth 1 and a
  // split bin of 1 give depth 2 and 1024 >> 4 = 64 entries, a quarter of the 256 that an unsplit
  // node would mark. The fill relies on the partitions of a quadtree node being consecutive from
  // uiAbsPartIdx.
  std::memset(pcCU->getDepth() + uiAbsPartIdx, int(depth), numParts);
}

// Up to three bins are read: split or not, then direction, then binary or triple. Where the
// allowed set already settles a choice, the stream holds no bin for it and the implied value is
// used. Reading a bin there would put the arithmetic decoder out of step with everything that
// follows.
void TDecSbac::parseBTSplitMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiWidth, uint32_t uiHeight,
                                uint32_t uiBTDepth)
{
  const uint32_t allowed = pcCU->getAllowedSplitModes(uiAbsPartIdx, uiWidth, uiHeight, uiBTDepth);
  uint32_t split = 0;
  if (allowed != 0)
  {
    m_pcTDecBinIf->decodeContextBin(
      split, m_contexts.get(CTX_BT_SPLIT_MODE, pcCU->deriveBinarySplitContext(uiAbsPartIdx, uiWidth, uiHeight)));
  }
  // Reached both for a coded 0 and for an empty allowed set, where no bin was read. Mode 0 is
  // stored either way, so the entry for this depth is defined.
  if (!split)
  {
    pcCU->storeBTSplitMode(0, uiWidth, uiHeight, uiBTDepth);
    return;
  }
  assert(allowed != (SPLIT_ALLOW_HOR_TT | SPLIT_ALLOW_VER_TT));
  // The implied direction is the starting value and is overwritten when the direction is coded.
  uint32_t vertical = impliedBTDirection(allowed);
  if (isBTDirectionCoded(allowed))
  {
    // The three kinds of bin share one context set: direction contexts start at 3, and the
    // binary-or-triple bin uses 8 to 10. Changing an offset would mix their statistics and break
    // decoding.
    m_pcTDecBinIf->decodeContextBin(vertical, m_contexts.get(CTX_BT_SPLIT_MODE, 3 + btDirectionContext(uiWidth, uiHeight)));
  }
  // This has to wait for the final direction, because the modes still open are looked up for that
  // direction.
  uint32_t triple = impliedBTMode(allowed, vertical);
  if (isBTModeCoded(allowed, vertical))
  {
    const uint32_t areaDepth =
      getBTAreaDepth(pcCU->getSlice()->getSPS()->getCTUSize(), pcCU->getDepth(uiAbsPartIdx), uiWidth, uiHeight);
    // Area depths 0, 1 and 2 or more select contexts 8, 9 and 10.
    m_pcTDecBinIf->decodeContextBin(triple, m_contexts.get(CTX_BT_SPLIT_MODE, 8 + std::min(2u, areaDepth)));
  }
  pcCU->storeBTSplitMode(btSplitNibble(vertical, triple), uiWidth, uiHeight, uiBTDepth);
}

void TDecSbac::parseTransquantBypassFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth)
{
  uint32_t bin = 0;
  m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_TRANSQUANT_BYPASS, 0));
  pcCU->setCUTransquantBypassSubParts(uint8_t(bin), uiAbsPartIdx, uiDepth);
}

// ---- skip, mode and CTU flags ----

void TDecSbac::parseCuSkipFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  if (pcCU->getSlice()->isIntra())
  {
    return;
  }
  uint32_t bin = 0;
  m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_SKIP_FLAG, pcCU->deriveSkipFlagContext(uiAbsPartIdx)));
  if (bin)
  {
    // Skip implies inter prediction and merge, so the three fields are set together. Later tests
    // such as the merge check in parseiMVFlag then see a skipped CU as a merge CU.
    fillOverCu(pcCU, pcCU->getSkipFlag(), 1, uiAbsPartIdx);
    fillOverCu(pcCU, pcCU->getPredictionMode(), uint8_t(MODE_INTER), uiAbsPartIdx);
    fillOverCu(pcCU, pcCU->getMergeFlag(), 1, uiAbsPartIdx);
  }
}

void TDecSbac::parsePredModeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  uint32_t bin = 1;
  if (!pcCU->getSlice()->isIntra())
  {
    m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_PRED_MODE, 0));
  }
  fillOverCu(pcCU, pcCU->getPredictionMode(), uint8_t(bin ? MODE_INTRA : MODE_INTER), uiAbsPartIdx);
}

void TDecSbac::parseChannelNeighbourFlag(TComDataCU* pcCtu, ChannelType chType)
{
  const TComDataCU* left = pcCtu->getCtuLeft();
  // A left CTU that is absent or lies in another slice or tile counts as not reduced. The null
  // test must stay first, since the later terms use the pointer.
  const uint32_t ctx = (left != nullptr && pcCtu->isSameSliceAndTile(left) && left->isReducedResolution(chType)) ? 1 : 0;
  uint32_t bin = 0;
  m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_CHANNEL_NEIGHBOUR_FLAG, ctx));
  pcCtu->setReducedResolution(chType, bin != 0);
}

// The flag is stored once for the CTU; uiAbsPartIdx serves to derive the context and does not
// select where the result goes.
void TDecSbac::parseCuNeighbourFlag(TComDataCU* pcCtu, uint32_t uiAbsPartIdx)
{
  uint32_t bin = 0;
  m_pcTDecBinIf->decodeContextBin(bin,
                                  m_contexts.get(CTX_CNN_UPSAMPLE_FLAG, pcCtu->deriveCnnUpsampleFlagContext(uiAbsPartIdx)));
  pcCtu->setCnnUpsampleFlag(uint8_t(bin));
}

void TDecSbac::parseInterSliceCuFlag(TComDataCU* pcCtu, uint32_t, uint32_t)
{
  uint32_t bin = 0;
  m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_INTER_SLICE_FLAG, 0));
  pcCtu->setInterSliceFlag(uint8_t(bin));
}

// ---- PCM ----

void TDecSbac::parsePcmSamples(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth)
{
  uint32_t pcm = 0;
  // The PCM flag is a terminating bin because, after a 1, the arithmetic decoder gives way to raw
  // sample codes. After a 0, arithmetic decoding simply goes on and no PCM field is touched.
  m_pcTDecBinIf->decodeTerminatingBin(pcm);
  if (!pcm)
  {
    return;
  }
  pcCU->setPCMFlagSubParts(uiAbsPartIdx, uiDepth);
  // A PCM CU carries every component; the separate trees of an I slice take their own
  // channel from it, and the chroma tree leaves the luma samples of the luma tree alone.
  const TComSlice* slice = pcCU->getSlice();
  const bool chromaTree = slice->isIntra() && slice->getTextType() == CHANNEL_TYPE_CHROMA;
  for (int c = 0; c < getNumPcmComponents(pcCU); c++)
  {
    const PcmComponentBlock block = getPcmComponentBlock(pcCU, uiAbsPartIdx, ComponentID(c));
    Pel* samples = pcCU->getPCMSample(ComponentID(c)) + block.offset;
    const bool keep = !(chromaTree && c == COMPONENT_Y);
    for (uint32_t i = 0; i < block.width * block.height; i++)
    {
      uint32_t code = 0;
      // The code is read even when it is then dropped. The luma samples come before the chroma
      // samples in the stream, so skipping the read for a chroma tree would make chroma take luma
      // bits.
      m_pcTDecBinIf->readRawPcmCode(block.bitDepth, code);
      if (keep)
      {
        samples[i] = Pel(code);
      }
    }
  }
  // The raw samples did not pass through the arithmetic decoder, so it must be started afresh at
  // the current position. This belongs after the last sample and on the PCM path alone.
  m_pcTDecBinIf->startDecoding();
}

// ---- merge and FRUC ----

void TDecSbac::parseMergeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  uint32_t bin = 0;
  m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_MERGE_FLAG, 0));
  fillOverCu(pcCU, pcCU->getMergeFlag(), uint8_t(bin), uiAbsPartIdx);
}

void TDecSbac::parseMergeIndex(TComDataCU* pcCU, uint32_t& ruiMergeIndex)
{
  // The index is truncated unary. With 7 candidates, bins 1, 1, 0 give 2, and six ones give 6
  // without a closing 0. Bins from the fifth on share context 4. With one candidate or none,
  // nothing is read and the index is 0; the guard also keeps the unsigned numCand - 1 from
  // wrapping.
  const uint32_t numCand = pcCU->getSlice()->getMaxNumMergeCand();
  uint32_t index = 0;
  if (numCand > 1)
  {
    uint32_t bin = 1;
    while (bin && index < numCand - 1)
    {
      m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_MERGE_IDX, std::min(index, 4u)));
      index += bin;
    }
  }
  ruiMergeIndex = index;
}

void TDecSbac::parseFRUCMgrMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  const TComSlice* slice = pcCU->getSlice();
  // With the tool off in the SPS the field is left untouched, whereas a decoded 0 below stores
  // FRUC_MERGE_OFF over the CU.
  if (!slice->getSPS()->getUseFRUCMgrMode())
  {
    return;
  }
  uint32_t bin = 0;
  m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_FRUC_FLAG, pcCU->deriveFrucMergeModeContext(uiAbsPartIdx)));
  uint32_t mode = FRUC_MERGE_OFF;
  if (bin)
  {
    ContextModel& sizeCtx =
      m_contexts.get(CTX_FRUC_TEMPLATE, frucTemplateContext(pcCU->getWidth(uiAbsPartIdx), pcCU->getHeight(uiAbsPartIdx)));
    bool readSizeBin = true;
    if (slice->getNumRefIdx(REF_PIC_LIST_0) > 1 && slice->getNumRefIdx(REF_PIC_LIST_1) > 1)
    {
      if (slice->getSliceType() == P_SLICE)
      {
        mode = FRUC_MERGE_TEMPLATE;
        readSizeBin = false;
      }
      else
      {
        m_pcTDecBinIf->decodeContextBin(bin,
                                        m_contexts.get(CTX_FRUC_BILATERAL, pcCU->deriveFrucModeKindContext(uiAbsPartIdx)));
        if (bin)
        {
          mode = FRUC_MERGE_BILATERALMV;
          readSizeBin = false;
        }
      }
    }
    if (readSizeBin)
    {
      m_pcTDecBinIf->decodeContextBin(bin, sizeCtx);
      mode = bin ? FRUC_MERGE_TEMPLATE : 3;
    }
  }
  fillOverCu(pcCU, pcCU->getFRUCMgrMode(), uint8_t(mode), uiAbsPartIdx);
}

void TDecSbac::parseMergeComplexFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  uint32_t bin = 0;
  m_pcTDecBinIf->decodeContextBin(
    bin, m_contexts.get(CTX_MERGE_COMPLEX_FLAG, pcCU->deriveComplexMergeFlagContext(uiAbsPartIdx)));
  fillOverCu(pcCU, pcCU->getMergeComplexFlag(), uint8_t(bin), uiAbsPartIdx);
}

void TDecSbac::parseMergeComplexIndex(TComDataCU*, uint32_t, uint32_t& ruiIndex)
{
  uint32_t high = 0;
  uint32_t low = 0;
  m_pcTDecBinIf->decodeContextBin(high, m_contexts.get(CTX_MERGE_COMPLEX_IDX, 0));
  m_pcTDecBinIf->decodeBypassBins(low, 2);
  // The context-coded bin is the top bit above two bypass bins, which gives 0 to 7: high 1 and low
  // 2 give 6.
  ruiIndex = (high << 2) | low;
}

// ---- affine ----

void TDecSbac::parseAffineFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  if (pcCU->getSlice()->isIntra())
  {
    return;
  }
  uint32_t bin = 0;
  m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_AFFINE_FLAG, pcCU->deriveAffineFlagContext(uiAbsPartIdx)));
  fillOverCu(pcCU, pcCU->getAffineFlag(), uint8_t(bin), uiAbsPartIdx);
  // Clearing the parameter flag here makes a CU without a type flag count as having two control
  // points in parseAffineMvd. parseAffineTypeFlag must therefore run after this method, or its
  // result would be lost.
  fillOverCu(pcCU, pcCU->getAffineParamFlag(), 0, uiAbsPartIdx);
}

void TDecSbac::parseAffineTypeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  if (pcCU->getSlice()->isIntra())
  {
    return;
  }
  uint32_t bin = 0;
  m_pcTDecBinIf->decodeContextBin(bin,
                                  m_contexts.get(CTX_AFFINE_TYPE_FLAG, pcCU->deriveAffineParamFlagContext(uiAbsPartIdx)));
  fillOverCu(pcCU, pcCU->getAffineParamFlag(), uint8_t(bin), uiAbsPartIdx);
}

void TDecSbac::parseAffineMvd(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t, uint32_t, RefPicList eRefList)
{
  const uint32_t width = pcCU->getWidth(uiAbsPartIdx);
  const uint32_t height = pcCU->getHeight(uiAbsPartIdx);
  const bool threePoints = pcCU->getAffineParamFlag(uiAbsPartIdx) != 0;
  // With the list 1 zero flag set, a bi-predicted CU (direction 3) has no list 1 differences in
  // the stream, and zeros are stored instead. The inter direction must therefore be set before
  // this call.
  const bool suppressed =
    eRefList == REF_PIC_LIST_1 && pcCU->getSlice()->getMvdL1ZeroFlag() && pcCU->getInterDir(uiAbsPartIdx) == 3;
  // Control points: top-left, top-right, bottom-left (1/16-sample storage).
  MotionVector cp[3];
  const int numPoints = threePoints ? 3 : 2;
  for (int k = 0; k < numPoints; k++)
  {
    int hor = 0;
    int ver = 0;
    if (!suppressed)
    {
      xReadMvdPair(hor, ver);
    }
    // In the two-point model the second vector belongs to the bottom-left corner when the CU is at
    // least twice as tall as wide. An 8x16 CU gives 16 / 8 = 2, so k = 1 goes to entry 2; 16x24
    // gives 1 after integer division and stays at the top-right entry.
    const int entry = (k == 1 && !threePoints && height / width >= 2) ? 2 : k;
    // Coded units are four times coarser than the storage: a coded 3 is stored as 12, which is
    // 12/16 of a sample.
    cp[entry] = MotionVector(4 * hor, 4 * ver);
  }
  CuMotionField* field = pcCU->getCUMvField(eRefList);
  MotionVector* mvd = field->getMvdArray();
  // Both terms are multiples of 4, so the shift halves the sum exactly, for negative sums too.
  const MotionVector mean((cp[1].getHor() + cp[2].getHor()) >> 1, (cp[1].getVer() + cp[2].getVer()) >> 1);
  // The fill covers the whole CU, so it must come before the corner writes, which replace four of
  // its entries.
  pcCU->fillPartRect(mean, mvd, uiAbsPartIdx, width, height);
  mvd[uiAbsPartIdx] = cp[0];
  // The offsets step back by MIN_PU_SIZE to hit the last partition column or row inside the CU
  // instead of its neighbour.
  mvd[partAtOffset(pcCU, uiAbsPartIdx, width - MIN_PU_SIZE, 0)] = cp[1];
  mvd[partAtOffset(pcCU, uiAbsPartIdx, 0, height - MIN_PU_SIZE)] = cp[2];
  // The fourth corner completes the parallelogram: horizontal parts 4, 12 and 8 at the control
  // points give 12 + 8 - 4 = 16.
  mvd[partAtOffset(pcCU, uiAbsPartIdx, width - MIN_PU_SIZE, height - MIN_PU_SIZE)] =
    MotionVector(cp[1].getHor() + cp[2].getHor() - cp[0].getHor(), cp[1].getVer() + cp[2].getVer() - cp[0].getVer());
}

// ---- intra directions ----

void TDecSbac::parseLumaIntraMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  int mpm[NUM_MOST_PROBABLE_MODES];
  // The -1 entries make a slot that the list builder leaves unset fail the range check at the end
  // if the stream selects it.
  std::fill_n(mpm, NUM_MOST_PROBABLE_MODES, -1);
  pcCU->buildLumaMPMList(uiAbsPartIdx, mpm, false);
  uint32_t isMpm = 0;
  m_pcTDecBinIf->decodeContextBin(isMpm, m_contexts.get(CTX_LUMA_INTRA_MODE, 0));
  int mode = 0;
  if (isMpm)
  {
    uint32_t pos = 0;
    uint32_t bin = 1;
    // The position is truncated unary, so the last one has no closing 0. The first three bins take
    // their context from the class of the candidate being tested, which is why the list is built
    // before anything is read.
    while (bin && pos < NUM_MOST_PROBABLE_MODES - 1)
    {
      if (pos < 3)
      {
        m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_LUMA_INTRA_MODE, mpmModeClass(mpm[pos])));
      }
      else
      {
        m_pcTDecBinIf->decodeBypassBin(bin);
      }
      pos += bin;
    }
    mode = mpm[pos];
  }
  else
  {
    uint32_t selected = 0;
    m_pcTDecBinIf->decodeContextBin(selected, m_contexts.get(CTX_LUMA_INTRA_MODE, 9));
    uint32_t rank = 0;
    if (selected)
    {
      // The selected modes are the ranks divisible by 4: four bypass bits with value 5 give rank
      // 20, and the largest rank is 60.
      m_pcTDecBinIf->decodeBypassBins(rank, 4);
      rank *= 4;
    }
    else
    {
      uint32_t v = 0;
      parseTruncatedBinary(v, NUM_NON_MPM_OTHER_MODES);
      rank = nonSelectedValueToRank(v);
    }
    // The rank counts just the modes outside the candidate list. Going through the candidates in
    // ascending order, every one at or below the running mode pushes it up by one: rank 3 with
    // candidates 0, 1, 5, 50 and higher becomes 4, 5, then 6. Without the sort, a candidate could
    // be passed before the mode had grown to reach it.
    std::sort(mpm, mpm + NUM_MOST_PROBABLE_MODES);
    mode = int(rank);
    for (int i = 0; i < NUM_MOST_PROBABLE_MODES; i++)
    {
      if (mpm[i] <= mode)
      {
        mode++;
      }
    }
  }
  // Both paths end here, so a bad candidate and a rank pushed too high are caught alike. Planar
  // replaces the value so that the stored direction stays in range after the error is flagged.
  if (mode < 0 || mode >= LM_CHROMA_IDX)
  {
    setDecodingError("luma intra mode out of range");
    mode = PLANAR_IDX;
  }
  fillOverCu(pcCU, pcCU->getIntraDir(CHANNEL_TYPE_LUMA), uint8_t(mode), uiAbsPartIdx);
}

void TDecSbac::parseChromaIntraMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  // Without LM chroma in the SPS no bin is read, and the starting value 1 leads to the candidate
  // list.
  uint32_t conventional = 1;
  if (pcCU->getSlice()->getSPS()->getUseLMChroma())
  {
    m_pcTDecBinIf->decodeContextBin(conventional, m_contexts.get(CTX_CHROMA_INTRA_MODE, 0));
  }
  int mode = 0;
  if (!conventional)
  {
    uint32_t bin = 0;
    // The LM modes form a small code tree: 1 gives LM_CHROMA_IDX + 1, 0 1 gives LM_CHROMA_IDX
    // itself, and 0 0 is followed by two more bins for offsets 2 to 5. For example, 0 0 1 0 gives
    // LM_CHROMA_IDX + 4.
    mode = LM_CHROMA_IDX;
    m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_CHROMA_INTRA_MODE, 6));
    if (bin)
    {
      mode = LM_CHROMA_IDX + 1;
    }
    else
    {
      m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_CHROMA_INTRA_MODE, 7));
      if (!bin)
      {
        uint32_t b1 = 0;
        uint32_t b0 = 0;
        m_pcTDecBinIf->decodeContextBin(b1, m_contexts.get(CTX_CHROMA_INTRA_MODE, 8));
        m_pcTDecBinIf->decodeContextBin(b0, m_contexts.get(CTX_CHROMA_INTRA_MODE, 9));
        mode = LM_CHROMA_IDX + 2 + int(2 * b1 + b0);
      }
    }
  }
  else
  {
    uint32_t index = 0;
    uint32_t bin = 1;
    while (bin && index < NUM_CHROMA_DM_CANDIDATES - 1)
    {
      m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_CHROMA_INTRA_MODE, 1 + index));
      index += bin;
    }
    int candidates[NUM_CHROMA_MODE];
    pcCU->getChromaIntraCandidates(uiAbsPartIdx, candidates);
    // The DM candidates sit at the end of the list. In a list of 11 with 5 of them, index 2 would
    // read entry 11 - 5 + 2 = 8.
    mode = candidates[NUM_CHROMA_MODE - NUM_CHROMA_DM_CANDIDATES + int(index)];
    // Unlike the luma check, this one lets LM modes through. It is needed on this path because the
    // mode comes from a derived list and not from constants.
    if (mode < 0 || mode > MAX_LM_CHROMA_IDX)
    {
      setDecodingError("chroma intra mode out of range");
      mode = PLANAR_IDX;
    }
  }
  fillOverCu(pcCU, pcCU->getIntraDir(CHANNEL_TYPE_CHROMA), uint8_t(mode), uiAbsPartIdx);
}

// ---- inter syntax ----

void TDecSbac::parseInterDirection(TComDataCU* pcCU, uint32_t& ruiInterDir, uint32_t uiAbsPartIdx)
{
  const uint32_t ctx = interDirContext(pcCU->getWidth(uiAbsPartIdx), pcCU->getHeight(uiAbsPartIdx));
  uint32_t bin = 0;
  m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_INTER_DIR, ctx));
  if (bin)
  {
    // The direction is a mask of reference lists: 1 is list 0, 2 is list 1 and 3 is both. The bin
    // for both lists comes first, with a context chosen by CU size.
    ruiInterDir = 3;
    return;
  }
  m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_INTER_DIR, 4));
  assert(bin == 0 || bin == 1);
  ruiInterDir = 1 + bin;
}

void TDecSbac::parseRefIndex(TComDataCU* pcCU, int& riRefFrmIdx, RefPicList eRefList)
{
  // Truncated unary with two context-coded bins and bypass bins after them. With 4 references, 1,
  // 1, 0 gives 2 and 1, 1, 1 gives 3. The count is signed, so 0 or 1 reads nothing and yields
  // index 0.
  const int numRef = pcCU->getSlice()->getNumRefIdx(eRefList);
  int index = 0;
  uint32_t bin = 1;
  while (bin && index < numRef - 1)
  {
    if (index < 2)
    {
      m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_REF_IDX, uint32_t(index)));
    }
    else
    {
      m_pcTDecBinIf->decodeBypassBin(bin);
    }
    index += int(bin);
  }
  riRefFrmIdx = index;
}

void TDecSbac::xReadMvdPair(int& riHor, int& riVer)
{
  uint32_t horNonZero = 0;
  uint32_t verNonZero = 0;
  uint32_t horAbove1 = 0;
  uint32_t verAbove1 = 0;
  // The bins of the two components are interleaved: both non-zero flags, then both above-1 flags,
  // then remainder and sign for each component. The flags are therefore collected first and the
  // values finished afterwards.
  m_pcTDecBinIf->decodeContextBin(horNonZero, m_contexts.get(CTX_MVD, 0));
  m_pcTDecBinIf->decodeContextBin(verNonZero, m_contexts.get(CTX_MVD, 0));
  if (horNonZero)
  {
    m_pcTDecBinIf->decodeContextBin(horAbove1, m_contexts.get(CTX_MVD, 1));
  }
  if (verNonZero)
  {
    m_pcTDecBinIf->decodeContextBin(verAbove1, m_contexts.get(CTX_MVD, 1));
  }
  // MVDs are stored in 16 bits at 4 times their coded value.
  const uint32_t limit = (1u << 13) - 1;
  auto readComponent = [&](uint32_t nonZero, uint32_t above1) {
    if (!nonZero)
    {
      return 0;
    }
    uint32_t magnitude = 1;
    if (above1)
    {
      uint32_t rest = 0;
      parseExpGolombBypass(rest, 1, "motion vector difference (abs_mvd_minus2) of more than 32 Exp-Golomb bins");
      // The remainder starts at magnitude 2, so a rest of 3 means 5.
      magnitude = rest + 2;
    }
    uint32_t sign = 0;
    m_pcTDecBinIf->decodeBypassBin(sign);
    // The largest value, 8191, is stored as 32764 and still fits a signed 16-bit field, while 8192
    // would become 32768. The sign has been read by now, so clamping does not shift the stream
    // position.
    if (magnitude > limit)
    {
      setDecodingError("motion vector difference out of range");
      magnitude = limit;
    }
    return sign ? -int(magnitude) : int(magnitude);
  };
  // Both calls consume bins, so horizontal must stay ahead of vertical.
  riHor = readComponent(horNonZero, horAbove1);
  riVer = readComponent(verNonZero, verAbove1);
}

void TDecSbac::parseMvd(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t, uint32_t, RefPicList eRefList)
{
  int hor = 0;
  int ver = 0;
  // The same suppression as in parseAffineMvd applies; the zero difference is still written below,
  // so no earlier vector stays in the field.
  if (!(eRefList == REF_PIC_LIST_1 && pcCU->getSlice()->getMvdL1ZeroFlag() && pcCU->getInterDir(uiAbsPartIdx) == 3))
  {
    xReadMvdPair(hor, ver);
  }
  CuMotionField* field = pcCU->getCUMvField(eRefList);
  pcCU->fillPartRect(MotionVector(4 * hor, 4 * ver), field->getMvdArray(), uiAbsPartIdx, pcCU->getWidth(uiAbsPartIdx),
                     pcCU->getHeight(uiAbsPartIdx));
}

void TDecSbac::parseMvpIndex(int& riMVPIdx)
{
  uint32_t bin = 0;
  m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_MVP_IDX, 0));
  riMVPIdx = int(bin);
}

void TDecSbac::parseiMVFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  // The merge and affine state must be known before this call. These returns, like a first bin of
  // 0, leave the stored flag as it was.
  if (pcCU->getSlice()->isIntra() || pcCU->getMergeFlag(uiAbsPartIdx) || pcCU->isAffine(uiAbsPartIdx))
  {
    return;
  }
  uint32_t bin = 0;
  m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_IMV_FLAG, pcCU->deriveMvPrecisionFlagContext(uiAbsPartIdx)));
  if (!bin)
  {
    return;
  }
  m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_IMV_FLAG, 3));
  // The second bin picks between the two non-zero values, 1 and 2.
  fillOverCu(pcCU, pcCU->getiMVFlag(), uint8_t(1 + bin), uiAbsPartIdx);
}

void TDecSbac::parseObmcFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  // The inferred value 1 goes in first and stays for every CU without a coded flag, including
  // intra CUs and CUs in streams with the tool off. A stored 1 alone therefore does not show that
  // the tool is enabled. By size, 16x16 has 256 samples and may carry a flag, while 16x32 has 512
  // and does not.
  fillOverCu(pcCU, pcCU->getOBMCFlag(), 1, uiAbsPartIdx);
  if (!pcCU->getSlice()->getSPS()->getUseOBMC() || pcCU->isIntra(uiAbsPartIdx) || pcCU->getMergeFlag(uiAbsPartIdx) ||
      uint32_t(pcCU->getWidth(uiAbsPartIdx)) * pcCU->getHeight(uiAbsPartIdx) > 256)
  {
    return;
  }
  uint32_t bin = 0;
  m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_OBMC_FLAG, 0));
  fillOverCu(pcCU, pcCU->getOBMCFlag(), uint8_t(bin), uiAbsPartIdx);
}

void TDecSbac::parseIllumCompFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  uint32_t bin = 0;
  m_pcTDecBinIf->decodeContextBin(bin, m_contexts.get(CTX_ILLUM_COMP_FLAG, 0));
  fillOverCu(pcCU, pcCU->getICFlag(), uint8_t(bin), uiAbsPartIdx);
}

void TDecSbac::parseIndexedContextBin(uint32_t& ruiBin, uint32_t uiCtxIdx)
{
  m_pcTDecBinIf->decodeContextBin(ruiBin, m_contexts.get(CTX_INDEXED_BIN, uiCtxIdx));
}
