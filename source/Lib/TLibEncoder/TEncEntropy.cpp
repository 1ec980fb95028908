// The entropy-coding front end: gating of each element and the prediction and residual
// order of a CU.

#include "TEncEntropy.h"

#include <cassert>

#include "TLibCommon/TComCabacSyntax.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComTU.h"

using namespace CabacSyntax;

// ---- plain forwarders ----

void TEncEntropy::encodeVpsSyntax(const TComVPS* pcVPS) { m_pcEntropyCoderIf->codeVpsSyntax(pcVPS); }
// The forwarders in this group apply no condition of their own. Whether an element belongs in the
// stream at this point must be settled by the caller, as the CTU writer does before it sends the
// neighbour flags.
void TEncEntropy::encodeSpsSyntax(const TComSPS* pcSPS) { m_pcEntropyCoderIf->codeSpsSyntax(pcSPS); }
void TEncEntropy::encodePpsSyntax(const TComPPS* pcPPS) { m_pcEntropyCoderIf->codePpsSyntax(pcPPS); }
void TEncEntropy::encodeSliceHeaderSyntax(TComSlice* pcSlice) { m_pcEntropyCoderIf->codeSliceHeaderSyntax(pcSlice); }
void TEncEntropy::encodeEntryPointOffsets(TComSlice* pcSlice) { m_pcEntropyCoderIf->codeEntryPointOffsets(pcSlice); }
void TEncEntropy::encodeStoredContextTable(TComSlice* pcSlice, TComStats* pcStats)
{
  m_pcEntropyCoderIf->codeStoredContextTable(pcSlice, pcStats);
}
void TEncEntropy::encodeTerminatingBin(uint32_t uiBin) { m_pcEntropyCoderIf->codeTerminatingBin(uiBin); }
void TEncEntropy::finishSliceData() { m_pcEntropyCoderIf->finishSliceData(); }
void TEncEntropy::encodeChannelNeighbourFlag(TComDataCU* pcCU, ChannelType chType)
{
  m_pcEntropyCoderIf->codeChannelNeighbourFlag(pcCU, chType);
}
void TEncEntropy::encodeCuNeighbourFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_pcEntropyCoderIf->codeCuNeighbourFlag(pcCU, uiAbsPartIdx);
}
void TEncEntropy::encodeCabacOnlyPartFlag(ComponentID compID, const uint8_t* flags, TComDataCU* pcCtu)
{
  m_pcEntropyCoderIf->codeCabacOnlyPartFlag(compID, flags, pcCtu);
}
void TEncEntropy::encodeLumaSecondaryTransformIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth)
{
  m_pcEntropyCoderIf->codeLumaSecondaryTransformIdx(pcCU, uiAbsPartIdx, uiDepth);
}
void TEncEntropy::encodeChromaSecondaryTransformIdx(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth)
{
  m_pcEntropyCoderIf->codeChromaSecondaryTransformIdx(pcCU, uiAbsPartIdx, uiDepth);
}
void TEncEntropy::encodeMergeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx) { m_pcEntropyCoderIf->codeMergeFlag(pcCU, uiAbsPartIdx); }
void TEncEntropy::encodeFRUCMgrMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiPUIdx)
{
  m_pcEntropyCoderIf->codeFRUCMgrMode(pcCU, uiAbsPartIdx, uiPUIdx);
}
void TEncEntropy::encodeLumaIntraMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool isMultiple, const int* mpmList)
{
  m_pcEntropyCoderIf->codeLumaIntraMode(pcCU, uiAbsPartIdx, isMultiple, mpmList);
}
void TEncEntropy::encodeChromaIntraMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_pcEntropyCoderIf->codeChromaIntraMode(pcCU, uiAbsPartIdx);
}
void TEncEntropy::encodeCrossComponentWeight(TComTU& rTu, ComponentID compID)
{
  m_pcEntropyCoderIf->codeCrossComponentWeight(rTu, compID);
}
void TEncEntropy::encodeZeroCodedBlockFlag(TComTU& rTu, ChannelType chType)
{
  m_pcEntropyCoderIf->codeZeroCodedBlockFlag(rTu, chType);
}
void TEncEntropy::encodeZeroRootCodedBlockFlag() { m_pcEntropyCoderIf->codeZeroRootCodedBlockFlag(); }
void TEncEntropy::encodeChromaQpAdjustment(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_pcEntropyCoderIf->codeChromaQpAdjustment(pcCU, uiAbsPartIdx);
}
void TEncEntropy::fillContextBitCosts(ModeBitCosts* pcCosts) { m_pcEntropyCoderIf->fillContextBitCosts(pcCosts); }
void TEncEntropy::encodeEmtCuFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, bool bCodeCuFlag)
{
  m_pcEntropyCoderIf->codeEmtCuFlag(pcCU, uiAbsPartIdx, uiDepth, bCodeCuFlag);
}
void TEncEntropy::encodeRootCodedBlockFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_pcEntropyCoderIf->codeRootCodedBlockFlag(pcCU, uiAbsPartIdx);
}
void TEncEntropy::encodeTransformSkipFlag(TComTU& rTu, ComponentID compID)
{
  m_pcEntropyCoderIf->codeTransformSkipFlag(rTu, compID);
}
void TEncEntropy::encodeLumaTuFlag(TComTU& rTu, ComponentID compID) { m_pcEntropyCoderIf->codeLumaTuFlag(rTu, compID); }
void TEncEntropy::encodeTuTernaryIndex(TComTU& rTu, ComponentID compID)
{
  m_pcEntropyCoderIf->codeTuTernaryIndex(rTu, compID);
}
void TEncEntropy::encodeCuTernaryIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  m_pcEntropyCoderIf->codeCuTernaryIndex(pcCU, uiAbsPartIdx);
}
void TEncEntropy::encodeSaoCtuParams(const SaoCtuParams& ctuParams, int lumaBitDepth, int chromaBitDepth,
                                     const bool* sliceEnabled, bool leftMergeAvail, bool aboveMergeAvail,
                                     bool onlyMergeInfo)
{
  m_pcEntropyCoderIf->codeSaoCtuParams(ctuParams, lumaBitDepth, chromaBitDepth, sliceEnabled, leftMergeAvail,
                                       aboveMergeAvail, onlyMergeInfo);
}

// ---- rate-estimation forwarders: a trial CU is coded at partition 0 ----

void TEncEntropy::encodeTransquantBypassFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool rd)
{
  m_pcEntropyCoderIf->codeTransquantBypassFlag(pcCU, rd ? 0 : uiAbsPartIdx);
}

void TEncEntropy::encodeMergeIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool rd)
{
  m_pcEntropyCoderIf->codeMergeIndex(pcCU, rd ? 0 : uiAbsPartIdx);
}

void TEncEntropy::encodeQtSplitFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, bool rd)
{
  // Only the partition index is replaced for a trial CU; the depth stays that of the tree node
  // being priced.
  m_pcEntropyCoderIf->codeQtSplitFlag(pcCU, rd ? 0 : uiAbsPartIdx, uiDepth);
}

void TEncEntropy::encodeBTSplitMode(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiWidth, uint32_t uiHeight,
                                    bool rd)
{
  m_pcEntropyCoderIf->codeBTSplitMode(pcCU, rd ? 0 : uiAbsPartIdx, uiWidth, uiHeight);
}

void TEncEntropy::encodeMergeComplexIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool rd)
{
  m_pcEntropyCoderIf->codeMergeComplexIndex(pcCU, rd ? 0 : uiAbsPartIdx);
}

// ---- gated by the slice type and the SPS ----

void TEncEntropy::encodeCuSkipFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool rd)
{
  if (pcCU->getSlice()->isIntra())
  {
    return;
  }
  m_pcEntropyCoderIf->codeCuSkipFlag(pcCU, rd ? 0 : uiAbsPartIdx);
}

void TEncEntropy::encodePredModeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool rd)
{
  if (pcCU->getSlice()->isIntra())
  {
    return;
  }
  m_pcEntropyCoderIf->codePredModeFlag(pcCU, rd ? 0 : uiAbsPartIdx);
}

void TEncEntropy::encodeInterSliceCuFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  if (pcCU->getSlice()->isIntra())
  {
    return;
  }
  m_pcEntropyCoderIf->codeInterSliceCuFlag(pcCU, uiAbsPartIdx);
}

void TEncEntropy::encodeInterDirection(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  // Only a B slice offers a choice between the two lists. In a P slice the direction is implied,
  // and nothing is written.
  if (pcCU->getSlice()->getSliceType() != B_SLICE)
  {
    return;
  }
  m_pcEntropyCoderIf->codeInterDirection(pcCU, uiAbsPartIdx);
}

void TEncEntropy::encodeAffineFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  if (pcCU->getSlice()->isIntra() || !pcCU->getSlice()->getSPS()->getUseAffine())
  {
    return;
  }
  m_pcEntropyCoderIf->codeAffineFlag(pcCU, uiAbsPartIdx);
}

void TEncEntropy::encodeAffineTypeFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  if (pcCU->getSlice()->isIntra() || !pcCU->getSlice()->getSPS()->getUseAffine())
  {
    return;
  }
  m_pcEntropyCoderIf->codeAffineTypeFlag(pcCU, uiAbsPartIdx);
}

void TEncEntropy::encodeMergeComplexFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  if (pcCU->getSlice()->isIntra() || !pcCU->getSlice()->getSPS()->getUseMRGComplex())
  {
    return;
  }
  // One side of 16 is enough: 16x4 passes, 8x8 does not. encodeMergeData makes the same size test
  // before it calls, so the two conditions must change together.
  assert((pcCU->getWidth(uiAbsPartIdx) >= 16) || (pcCU->getHeight(uiAbsPartIdx) >= 16));
  m_pcEntropyCoderIf->codeMergeComplexFlag(pcCU, uiAbsPartIdx);
}

void TEncEntropy::encodePcmSamples(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool rd)
{
  const TComSPS* sps = pcCU->getSlice()->getSPS();
  const uint32_t width = pcCU->getWidth(uiAbsPartIdx);
  // The width range is inclusive at both ends: with log2 limits of 3 and 5, widths 8, 16 and 32
  // pass. xWriteLeafCu applies the same range before it binds its view, and afterwards reads the
  // PCM flag from that view to decide whether prediction and residual follow, so both tests must
  // agree.
  if (!sps->getUsePCM() || width < (1u << sps->getPCMLog2MinSize()) || width > (1u << sps->getPCMLog2MaxSize()))
  {
    return;
  }
  m_pcEntropyCoderIf->codePcmSamples(pcCU, rd ? 0 : uiAbsPartIdx);
}

void TEncEntropy::encodeObmcFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx, bool rd)
{
  // The area limit is inclusive: 16x16 and 32x8 both give 256 and may carry the flag, while 32x16
  // gives 512 and may not. Merge CUs never get it.
  if (!pcCU->getSlice()->getSPS()->getUseOBMC() || pcCU->isIntra(uiAbsPartIdx) || pcCU->getMergeFlag(uiAbsPartIdx) ||
      uint32_t(pcCU->getWidth(uiAbsPartIdx)) * pcCU->getHeight(uiAbsPartIdx) > 256)
  {
    return;
  }
  m_pcEntropyCoderIf->codeObmcFlag(pcCU, rd ? 0 : uiAbsPartIdx);
}

void TEncEntropy::encodeIllumCompFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  // The tests from here on read the prediction mode, merge flag, FRUC mode, affine flag and
  // complex merge flag. A parser can repeat them only if those elements come first, which is why
  // the CU writer calls this after the merge data or the whole prediction syntax.
  if (pcCU->isIntra(uiAbsPartIdx) || !pcCU->getSlice()->getApplyIC())
  {
    return;
  }
  // A merge CU carries the flag only when a FRUC mode is on; with ordinary merging nothing is
  // written.
  if (pcCU->getMergeFlag(uiAbsPartIdx) && pcCU->getFRUCMgrMode(uiAbsPartIdx) == FRUC_MERGE_OFF)
  {
    return;
  }
  if (pcCU->isAffine(uiAbsPartIdx) || pcCU->getMergeComplexFlag(uiAbsPartIdx))
  {
    return;
  }
  m_pcEntropyCoderIf->codeIllumCompFlag(pcCU, uiAbsPartIdx);
}

void TEncEntropy::encodeiMVFlag(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  // The SPS switch is the caller's duty here, unlike the slice type, which is tested below.
  assert(pcCU->getSlice()->getSPS()->getIMV());
  if (pcCU->getSlice()->isIntra())
  {
    return;
  }
  if (pcCU->getMergeFlag(uiAbsPartIdx) || pcCU->isAffine(uiAbsPartIdx))
  {
    // Nothing in the stream could convey another value for these CUs, so the record has to hold 0
    // already.
    assert(pcCU->getiMVFlag(uiAbsPartIdx) == 0);
    return;
  }
  m_pcEntropyCoderIf->codeiMVFlag(pcCU, uiAbsPartIdx);
}

// ---- prediction syntax ----

void TEncEntropy::encodeCuPrediction(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  if (!pcCU->isIntra(uiAbsPartIdx))
  {
    encodeInterPrediction(pcCU, uiAbsPartIdx);
    return;
  }
  const TComSlice* slice = pcCU->getSlice();
  if (slice->getTextType() == CHANNEL_TYPE_LUMA)
  {
    encodeLumaIntraMode(pcCU, uiAbsPartIdx);
  }
  if (pcCU->getChromaFormat() != CHROMA_400 && (slice->getTextType() == CHANNEL_TYPE_CHROMA || !slice->isIntra()))
  {
    encodeChromaIntraMode(pcCU, uiAbsPartIdx);
  }
}

void TEncEntropy::encodeInterPrediction(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  const TComSlice* slice = pcCU->getSlice();
  const uint32_t width = pcCU->getWidth(uiAbsPartIdx);
  const uint32_t height = pcCU->getHeight(uiAbsPartIdx);
  // A skipped CU does not come through here: the CU writer goes straight to encodeMergeData, since
  // skipping already implies merging and no merge flag is needed.
  encodeMergeFlag(pcCU, uiAbsPartIdx);
  if (pcCU->getMergeFlag(uiAbsPartIdx))
  {
    encodeMergeData(pcCU, uiAbsPartIdx);
  }
  else
  {
    encodeInterDirection(pcCU, uiAbsPartIdx);
    // Both sides must exceed 8, so 16x16 may be affine and 16x8 may not. The flag comes before the
    // list loop because encodeMvd uses it to choose between one MVD and several.
    if (width > 8 && height > 8)
    {
      encodeAffineFlag(pcCU, uiAbsPartIdx);
      if (pcCU->isAffine(uiAbsPartIdx))
      {
        encodeAffineTypeFlag(pcCU, uiAbsPartIdx);
      }
    }
    for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
    {
      const RefPicList list = RefPicList(l);
      // A list without reference pictures is passed over, as list 1 is in a P slice. The calls
      // inside also test the CU's direction bits, so a list that has pictures but is not used by
      // this CU writes nothing either.
      if (slice->getNumRefIdx(list) > 0)
      {
        encodeRefIndex(pcCU, uiAbsPartIdx, list);
        encodeMvd(pcCU, uiAbsPartIdx, list);
        encodeMvpIndex(pcCU, uiAbsPartIdx, list);
      }
    }
    // The MVDs of both lists are read at the CU's first partition; for an affine CU that is the
    // first control point alone.
    const bool nonZeroMvd = pcCU->getCUMvField(REF_PIC_LIST_0)->getMvd(uiAbsPartIdx) != MotionVector() ||
                            pcCU->getCUMvField(REF_PIC_LIST_1)->getMvd(uiAbsPartIdx) != MotionVector();
    if (nonZeroMvd && slice->getSPS()->getIMV())
    {
      encodeiMVFlag(pcCU, uiAbsPartIdx);
      // The early return keeps the assertion below away from CUs whose flag was just handled and
      // may be non-zero. The other paths, namely merge, zero MVDs or the tool switched off, write
      // no flag and must therefore hold 0.
      return;
    }
  }
  assert(pcCU->getiMVFlag(uiAbsPartIdx) == 0);
}

void TEncEntropy::encodeMergeData(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  encodeFRUCMgrMode(pcCU, uiAbsPartIdx, 0);
  // With a FRUC mode on, the merge data ends here: no complex flag, affine flag or merge index
  // follows.
  if (pcCU->getFRUCMgrMode(uiAbsPartIdx) != FRUC_MERGE_OFF)
  {
    return;
  }
  if (pcCU->getWidth(uiAbsPartIdx) >= 16 || pcCU->getHeight(uiAbsPartIdx) >= 16)
  {
    encodeMergeComplexFlag(pcCU, uiAbsPartIdx);
    if (pcCU->getMergeComplexFlag(uiAbsPartIdx))
    {
      encodeMergeComplexIndex(pcCU, uiAbsPartIdx);
    }
  }
  // This test is also reached by CUs with both sides below 16, for which no complex flag was
  // coded. Their record must hold 0: an 8x8 CU with the flag set would write neither kind of merge
  // index.
  if (!pcCU->getMergeComplexFlag(uiAbsPartIdx))
  {
    // The affine flag is written only beside an affine neighbour. Without one the record must say
    // non-affine, or the merge index would be left out with nothing to tell the parser why.
    if (pcCU->hasAffineNeighbour(uiAbsPartIdx))
    {
      encodeAffineFlag(pcCU, uiAbsPartIdx);
    }
    if (!pcCU->isAffine(uiAbsPartIdx))
    {
      encodeMergeIndex(pcCU, uiAbsPartIdx);
    }
  }
}

void TEncEntropy::encodeRefIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList)
{
  assert(pcCU->isInter(uiAbsPartIdx));
  // An index is written only when there is a choice, so one reference picture costs nothing. Bit 0
  // of the direction stands for list 0 and bit 1 for list 1: a direction of 3 uses both, 2 only
  // list 1.
  if (pcCU->getSlice()->getNumRefIdx(eRefList) != 1 && (pcCU->getInterDir(uiAbsPartIdx) & (1 << eRefList)))
  {
    m_pcEntropyCoderIf->codeRefIndex(pcCU, uiAbsPartIdx, eRefList);
  }
}

void TEncEntropy::encodeMvd(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList)
{
  assert(pcCU->isInter(uiAbsPartIdx));
  if (!(pcCU->getInterDir(uiAbsPartIdx) & (1 << eRefList)))
  {
    return;
  }
  if (!pcCU->isAffine(uiAbsPartIdx))
  {
    m_pcEntropyCoderIf->codeMvd(pcCU, uiAbsPartIdx, eRefList);
    return;
  }
  // One MVD per control point, each stored at its corner unit.
  const uint32_t width = pcCU->getWidth(uiAbsPartIdx);
  const uint32_t height = pcCU->getHeight(uiAbsPartIdx);
  // Subtracting one unit keeps the address inside the block; an offset of the full width would
  // land in the neighbour to the right. For a width of 32 and a unit of 4 the offset is 28.
  const uint32_t topRight = partAtOffset(pcCU, uiAbsPartIdx, width - MIN_PU_SIZE, 0);
  const uint32_t bottomLeft = partAtOffset(pcCU, uiAbsPartIdx, 0, height - MIN_PU_SIZE);
  m_pcEntropyCoderIf->codeMvd(pcCU, uiAbsPartIdx, eRefList);
  // With the parameter flag set, three MVDs are sent in the order top left, top right, bottom
  // left; otherwise two.
  if (pcCU->getAffineParamFlag(uiAbsPartIdx))
  {
    m_pcEntropyCoderIf->codeMvd(pcCU, topRight, eRefList);
    m_pcEntropyCoderIf->codeMvd(pcCU, bottomLeft, eRefList);
  }
  else
  {
    // The integer division picks the bottom-left corner only when the height is at least twice the
    // width. 16x32 gives 2 and takes bottom left; 16x24 and 16x16 give 1 and 32x16 gives 0, so
    // these take top right.
    m_pcEntropyCoderIf->codeMvd(pcCU, height / width > 1 ? bottomLeft : topRight, eRefList);
  }
}

void TEncEntropy::encodeMvpIndex(TComDataCU* pcCU, uint32_t uiAbsPartIdx, RefPicList eRefList)
{
  if (pcCU->getInterDir(uiAbsPartIdx) & (1 << eRefList))
  {
    m_pcEntropyCoderIf->codeMvpIndex(pcCU, uiAbsPartIdx, eRefList);
  }
}

// ---- residual syntax ----

void TEncEntropy::encodeCodedBlockFlag(TComTU& rTu, ComponentID compID)
{
  m_pcEntropyCoderIf->codeCodedBlockFlag(rTu, compID, true);
}

void TEncEntropy::encodeCoeffNxN(TComTU& rTu, TCoeff* pcCoef, ComponentID compID)
{
  TComDataCU* cu = rTu.getCU();
  if (cu->getCbf(rTu.GetAbsPartIdxTU(), compID, rTu.GetTransformDepthRel(compID)))
  {
    // Both counts are discarded here; encodeCuResidual makes its own count over the coefficient
    // buffers.
    uint32_t absSum = 0;
    int numNonZeroNotTs = 0;
    m_pcEntropyCoderIf->codeCoeffNxN(rTu, pcCoef, compID, absSum, numNonZeroNotTs);
  }
}

void TEncEntropy::storeContextStates(CoeffBitEstimates* pcEstimates, uint32_t width, uint32_t height,
                                     ChannelType chType, COEFF_SCAN_TYPE scanType)
{
  // For blocks with a side of 2 the call returns without touching the estimates, so the caller's
  // table keeps whatever it held before.
  if (width == 2 || height == 2)
  {
    return;
  }
  m_pcEntropyCoderIf->storeContextStates(pcEstimates, width, height, chType, scanType);
}

void TEncEntropy::encodeDeltaQp(TComDataCU* pcCU, uint32_t uiAbsPartIdx)
{
  const TComSlice* slice = pcCU->getSlice();
  if (!slice->getPPS()->getUseDQP())
  {
    return;
  }
  if (!slice->getSPS()->getUseBBR())
  {
    m_pcEntropyCoderIf->codeDeltaQp(pcCU, uiAbsPartIdx);
  }
  assert(slice->isIntra() || slice->getTextType() == CHANNEL_TYPE_LUMA);
  // The coded QP becomes the prediction reference when the tree walk starts its next quantisation
  // group, so it must follow the QP of the CU just coded.
  pcCU->setCodedQP(pcCU->getQP(uiAbsPartIdx));
}

void TEncEntropy::encodeSingleTuResidual(TComTU& rTu, ComponentID compID)
{
  // The block flags below are all read at transform depth 0, which is right only while the CU is a
  // single TU.
  assert(rTu.GetTransformDepthRel() == 0);
  TComDataCU* cu = rTu.getCU();
  const uint32_t part = rTu.GetAbsPartIdxTU();
  const bool hasChroma = cu->getChromaFormat() != CHROMA_400;
  // The luma decision depends on both chroma flags, so a parser must already have them.
  // encodeCuResidual therefore codes Cb and Cr before Y. For an inter CU with residual in luma
  // only, two zero flags are written and the luma flag is inferred.
  const bool chromaCbf = hasChroma && (cu->getCbf(part, COMPONENT_Cb, 0) || cu->getCbf(part, COMPONENT_Cr, 0));
  if (cu->isIntra(part) || compID != COMPONENT_Y || chromaCbf)
  {
    encodeCodedBlockFlag(rTu, compID);
  }
  else
  {
    // An inter CU that reaches its residual without chroma residual has a luma one.
    assert(cu->getCbf(part, COMPONENT_Y, 0));
  }
  if (!cu->getCbf(part, compID, 0))
  {
    return;
  }
  if (compID == COMPONENT_Y)
  {
    // This is sent only for luma with a coded residual, and ahead of the coefficients.
    encodeEmtCuFlag(cu, part, rTu.GetTransformDepthTotal(), true);
  }
  // The CU writer advances the picture's coded area by this CU before the residual is coded, and
  // the offset relies on that order.
  encodeCoeffNxN(rTu, cu->getCoeff(compID) + rTu.getCoefficientOffset(compID), compID);
}

// Writes the CU's residual in the order chroma, luma, cross-component weights, QP elements and
// secondary transform index. The two flags passed by reference belong to the tree walk, which arms
// them at group starts; clearing them here limits each element to one per group.
void TEncEntropy::encodeCuResidual(TComDataCU* pcCU, uint32_t uiAbsPartIdx, uint32_t uiDepth, bool& codeDQP,
                                   bool& codeChromaQpAdj, int& numNonZero, int& numNonZeroNotTs)
{
  // The counts are cleared first so that the early return for a CU without residual still hands
  // back defined values.
  numNonZero = 0;
  numNonZeroNotTs = 0;
  const TComSlice* slice = pcCU->getSlice();
  const bool hasChroma = pcCU->getChromaFormat() != CHROMA_400;
  if (!pcCU->isIntra(uiAbsPartIdx))
  {
    // A merge CU has no root flag, so one that reaches this point is expected to have a residual;
    // without one it should have been coded as skipped.
    if (!pcCU->getMergeFlag(uiAbsPartIdx))
    {
      encodeRootCodedBlockFlag(pcCU, uiAbsPartIdx);
    }
    const bool anyCbf = pcCU->getCbf(uiAbsPartIdx, COMPONENT_Y, 0) ||
                        (hasChroma && (pcCU->getCbf(uiAbsPartIdx, COMPONENT_Cb, 0) || pcCU->getCbf(uiAbsPartIdx, COMPONENT_Cr, 0)));
    // Only inter CUs leave here. An intra CU goes on and writes its block flags even when they are
    // all zero.
    if (!anyCbf)
    {
      return;
    }
  }

  TComTU tu(pcCU, uiAbsPartIdx, uiDepth);
  const bool codeLuma = slice->getTextType() == CHANNEL_TYPE_LUMA;
  const bool codeChroma = hasChroma && (slice->getTextType() == CHANNEL_TYPE_CHROMA || !slice->isIntra());
  bool chromaCbf = false;
  bool passCbf = false;
  if (codeChroma)
  {
    encodeSingleTuResidual(tu, COMPONENT_Cb);
    encodeSingleTuResidual(tu, COMPONENT_Cr);
    chromaCbf = pcCU->getCbf(uiAbsPartIdx, COMPONENT_Cb, 0) || pcCU->getCbf(uiAbsPartIdx, COMPONENT_Cr, 0);
    passCbf = chromaCbf;
  }
  if (codeLuma)
  {
    encodeSingleTuResidual(tu, COMPONENT_Y);
    passCbf = passCbf || pcCU->getCbf(uiAbsPartIdx, COMPONENT_Y, 0);
  }
  // The cross-component weights of both chroma components follow the luma residual they
  // scale, so that the parser knows whether there is one; without it they are 0.
  if (codeLuma && codeChroma && slice->getPPS()->getCrossComponentPredictionEnabledFlag() &&
      pcCU->getCbf(uiAbsPartIdx, COMPONENT_Y, 0))
  {
    encodeCrossComponentWeight(tu, COMPONENT_Cb);
    encodeCrossComponentWeight(tu, COMPONENT_Cr);
  }

  // The delta goes with the first CU of the group that has a residual in this pass. If a group's
  // first CU is skipped and the second has coefficients, the flag stays armed across the first and
  // the second carries the delta.
  if (slice->getPPS()->getUseDQP() && passCbf && codeDQP)
  {
    encodeDeltaQp(pcCU, uiAbsPartIdx);
    codeDQP = false;
  }
  // Only a chroma residual triggers this element. A lossless CU neither sends it nor clears the
  // flag, so a later CU of the group still can.
  if (slice->getUseChromaQpAdj() && chromaCbf && codeChromaQpAdj && !pcCU->getCUTransquantBypass(uiAbsPartIdx))
  {
    encodeChromaQpAdjustment(pcCU, uiAbsPartIdx);
    codeChromaQpAdj = false;
  }

  // Non-zero coefficients of the pass's components over their TU rectangles.
  for (int c = 0; c < (hasChroma ? 3 : 1); c++)
  {
    const ComponentID comp = ComponentID(c);
    if ((comp == COMPONENT_Y && !codeLuma) || (comp != COMPONENT_Y && !codeChroma))
    {
      continue;
    }
    const TComRectangle& rect = tu.getRect(comp);
    const TCoeff* coeff = pcCU->getCoeff(comp) + tu.getCoefficientOffset(comp);
    int count = 0;
    // The coefficients of a TU lie contiguously without a stride. The block flag is not consulted,
    // so the buffer of a component without residual has to hold zeros, or stale values would raise
    // the count.
    for (uint32_t i = 0; i < rect.width * rect.height; i++)
    {
      count += coeff[i] != 0 ? 1 : 0;
    }
    numNonZero += count;
    // Transform-skipped components enter the total but not the count that decides on the secondary
    // transform index.
    if (!pcCU->getTransformSkip(uiAbsPartIdx, comp))
    {
      numNonZeroNotTs += count;
    }
  }

  const int threshold = (slice->isIntra() || !codeLuma) ? 1 : 2;
  if (numNonZeroNotTs > threshold)
  {
    if (codeLuma)
    {
      encodeLumaSecondaryTransformIdx(pcCU, uiAbsPartIdx, uiDepth);
    }
    else if (pcCU->getWidth(uiAbsPartIdx) >= 8 && pcCU->getHeight(uiAbsPartIdx) >= 8)
    {
      assert(slice->isIntra());
      encodeChromaSecondaryTransformIdx(pcCU, uiAbsPartIdx, uiDepth);
    }
  }
}
