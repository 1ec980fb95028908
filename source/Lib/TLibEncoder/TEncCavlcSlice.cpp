// The slice segment header, its reference syntax and weight table, the entry points
// and the stored-context table.

#include "TEncCavlc.h"

#include <cstdlib>

#include "TLibCommon/TComHlsSyntax.h"
#include "TLibCommon/TComStats.h"

// Writes one short-term reference picture set, either predicted from another set or as explicit
// POC distances. idx is the position of the set in the SPS list; the slice header passes the
// number of SPS sets, one past the last, for a set of its own.
void TEncCavlc::codeShortTermRps(const TComReferencePictureSet* rps, bool calledFromSliceHeader, int idx)
{
  // Set 0 has no earlier set to be predicted from, so the flag is left out and the reader takes
  // the set as explicit.
  if (idx > 0)
  {
    flag(rps->getInterRPSPrediction());
  }
  if (rps->getInterRPSPrediction())
  {
    assert(idx > 0);
    // Only a set in a slice header may choose which SPS set it is predicted from; inside the SPS
    // the reference is the set just before it.
    if (calledFromSliceHeader)
    {
      uvlc(uint32_t(rps->getDeltaRIdxMinus1()));
    }
    const int deltaRPS = rps->getDeltaRPS();
    assert(deltaRPS != 0);
    // Sign and magnitude are written apart, the magnitude less 1 because zero is ruled out above.
    // A deltaRPS of -3 gives the flag 1 and the value 2.
    flag(deltaRPS < 0);
    uvlc(uint32_t(std::abs(deltaRPS) - 1));
    for (int j = 0; j < rps->getNumRefIdc(); j++)
    {
      const int refIdc = rps->getRefIdc(j);
      // Each refIdc takes one or two bits: 1 is written as 1, 0 as 00 and 2 as 01.
      flag(refIdc == 1);
      if (refIdc != 1)
      {
        flag((refIdc >> 1) != 0);
      }
    }
    return;
  }
  const int numNegative = rps->getNumberOfNegativePictures();
  const int numPositive = rps->getNumberOfPositivePictures();
  uvlc(uint32_t(numNegative));
  uvlc(uint32_t(numPositive));
  int prev = 0;
  // Negative pictures must be ordered from the nearest to the farthest, since each is coded as the
  // gap to the one before, less 1. POC deltas -1, -3, -8 are written as 0, 1, 4.
  for (int j = 0; j < numNegative; j++)
  {
    assert(rps->getDeltaPOC(j) < prev);
    uvlc(uint32_t(prev - rps->getDeltaPOC(j) - 1));
    prev = rps->getDeltaPOC(j);
    flag(rps->getUsed(j));
  }
  // The positive side is measured from the current picture again, so the running value has to
  // restart at 0. Deltas 2 and 5 are then written as 1 and 2.
  prev = 0;
  for (int j = numNegative; j < numNegative + numPositive; j++)
  {
    assert(rps->getDeltaPOC(j) > prev);
    uvlc(uint32_t(rps->getDeltaPOC(j) - prev - 1));
    prev = rps->getDeltaPOC(j);
    flag(rps->getUsed(j));
  }
}

// Returns the first SPS long-term candidate that agrees in both the POC low bits and the used
// flag, or -1. Both must agree because an entry coded by index takes both from the SPS.
int TEncCavlc::findMatchingLongTermPicture(const TComSPS* sps, int pocLsb, bool used)
{
  for (uint32_t k = 0; k < sps->getNumLongTermRefPicSPS(); k++)
  {
    if (int(sps->getLtRefPicPocLsbSps(k)) == pocLsb && sps->getUsedByCurrPicLtSPSFlag(k) == used)
    {
      return int(k);
    }
  }
  return -1;
}

// Writes the long-term entries of the set, which are stored behind the negative and positive ones.
// A first pass counts the entries the SPS list can supply, since the counts precede the entries; a
// second pass in the same order writes them.
void TEncCavlc::codeLongTermPictures(const TComSlice* pcSlice, const TComReferencePictureSet* rps)
{
  const TComSPS* sps = pcSlice->getSPS();
  const uint32_t bitsForPoc = sps->getBitsForPOC();
  // Masking yields the non-negative low part of a negative POC too: with 8 bits, -1 becomes 255.
  const int pocMask = int((1u << bitsForPoc) - 1);
  const int first = rps->getNumberOfPictures() - 1;
  const int last = rps->getNumberOfNegativePictures() + rps->getNumberOfPositivePictures();

  // Entries from the last index down: those the SPS list holds come first.
  int spsIndex[MAX_NUM_REF_PICS];
  int numLtrpInSPS = 0;
  for (int j = first; j >= last; j--)
  {
    const int k = findMatchingLongTermPicture(sps, rps->getPOC(j) & pocMask, rps->getUsed(j));
    if (k >= 0)
    {
      spsIndex[numLtrpInSPS++] = k;
    }
  }
  const int numLtrpInSH = rps->getNumberOfLongtermPictures() - numLtrpInSPS;
  // The second pass takes the first numLtrpInSPS entries as the indexed ones. That split matches
  // the walking order only when all or none of the entries were found in the SPS list, hence the
  // check.
  assert(numLtrpInSH == 0 || numLtrpInSPS == 0);
  // Without SPS candidates the reader expects no count for them, so only the header count follows.
  if (sps->getNumLongTermRefPicSPS() > 0)
  {
    uvlc(uint32_t(numLtrpInSPS));
  }
  uvlc(uint32_t(numLtrpInSH));

  // With a single candidate the index is known and needs no bits, which the test in the loop below
  // respects.
  const uint32_t ltIdxBits = hls::ceilLog2(sps->getNumLongTermRefPicSPS());
  hls::LongTermMsbCycle msbCycle(numLtrpInSPS);
  int c = 0;
  for (int j = first; j >= last; j--, c++)
  {
    if (c < numLtrpInSPS)
    {
      if (ltIdxBits > 0)
      {
        code(uint32_t(spsIndex[c]), ltIdxBits);
      }
    }
    else
    {
      // An entry the SPS does not hold has to carry its own POC low bits and used flag.
      code(uint32_t(rps->getPocLSBLT(j)), bitsForPoc);
      flag(rps->getUsed(j));
    }
    flag(rps->getDeltaPocMSBPresentFlag(j));
    if (rps->getDeltaPocMSBPresentFlag(j))
    {
      // msbCycle hears about each entry in coding order, through codedValue here or noMsb below.
      // Both calls use the position c, so neither branch can be dropped or reordered alone.
      const int coded = msbCycle.codedValue(c, rps->getDeltaPocMSBCycleLT(j));
      assert(coded >= 0);
      uvlc(uint32_t(coded));
    }
    else
    {
      msbCycle.noMsb(c);
    }
  }
}

// Writes explicit reference orders, list 1 only for B slices. Each index takes as many bits as are
// needed to tell the usable pictures apart, so 3 pictures need 2 bits; the slice header calls this
// only when there are more than one.
void TEncCavlc::codeRefPicListModification(const TComSlice* pcSlice)
{
  const TComRefPicListModification* mod = pcSlice->getRefPicListModification();
  const uint32_t length = hls::ceilLog2(uint32_t(pcSlice->countUsedByCurrRefs()));
  flag(mod->getRefPicListModificationFlagL0());
  if (mod->getRefPicListModificationFlagL0())
  {
    for (int i = 0; i < pcSlice->getNumRefIdx(REF_PIC_LIST_0); i++)
    {
      code(mod->getRefPicSetIdxL0(uint32_t(i)), length);
    }
  }
  if (pcSlice->isInterB())
  {
    flag(mod->getRefPicListModificationFlagL1());
    if (mod->getRefPicListModificationFlagL1())
    {
      for (int i = 0; i < pcSlice->getNumRefIdx(REF_PIC_LIST_1); i++)
      {
        code(mod->getRefPicSetIdxL1(uint32_t(i)), length);
      }
    }
  }
}

// Writes the weighted prediction parameters in the order the reader needs: the denominators once,
// then for each list all luma flags, all chroma flags and finally the weights and offsets of the
// flagged references.
void TEncCavlc::codePredWeightTable(const TComSlice* pcSlice)
{
  const TComSPS* sps = pcSlice->getSPS();
  const bool chroma = sps->getChromaFormatIdc() != CHROMA_400;
  const int numLists = pcSlice->isInterB() ? 2 : 1;
  // Half the chroma sample range at full precision, for example 512 at 10 bits; otherwise the
  // 8-bit value of 128 at any depth.
  const int chromaOffsetRange = sps->getHighPrecisionOffsetsEnabledFlag()
                                  ? (1 << sps->getBitDepth(CHANNEL_TYPE_CHROMA)) / 2
                                  : 128;
  bool denominatorsWritten = false;
  uint32_t totalSignalledWeightFlags = 0;
  for (int l = 0; l < numLists; l++)
  {
    const RefPicList list = RefPicList(l);
    const int numRef = pcSlice->getNumRefIdx(list);
    for (int r = 0; r < numRef; r++)
    {
      const WeightedPredictionParams* wp = pcSlice->getWeightParams(list, r);
      // The denominators are taken from the first reference of list 0 and written once for the
      // whole slice, so all references have to share them; the weights further down are coded
      // relative to them.
      if (!denominatorsWritten)
      {
        uvlc(wp[COMPONENT_Y].uiLog2WeightDenom);
        if (chroma)
        {
          assert(wp[COMPONENT_Cb].uiLog2WeightDenom == wp[COMPONENT_Cr].uiLog2WeightDenom);
          svlc(int(wp[COMPONENT_Cb].uiLog2WeightDenom) - int(wp[COMPONENT_Y].uiLog2WeightDenom));
        }
        denominatorsWritten = true;
      }
      flag(wp[COMPONENT_Y].bPresentFlag);
      totalSignalledWeightFlags += wp[COMPONENT_Y].bPresentFlag;
    }
    if (chroma)
    {
      // The chroma flags need a loop of their own, because all flags of a list come before its
      // first weight.
      for (int r = 0; r < numRef; r++)
      {
        const WeightedPredictionParams* wp = pcSlice->getWeightParams(list, r);
        assert(wp[COMPONENT_Cb].bPresentFlag == wp[COMPONENT_Cr].bPresentFlag);
        flag(wp[COMPONENT_Cb].bPresentFlag);
        // One chroma flag stands for both Cb and Cr and so counts twice towards the limit checked
        // at the end.
        totalSignalledWeightFlags += 2 * wp[COMPONENT_Cb].bPresentFlag;
      }
    }
    for (int r = 0; r < numRef; r++)
    {
      const WeightedPredictionParams* wp = pcSlice->getWeightParams(list, r);
      if (wp[COMPONENT_Y].bPresentFlag)
      {
        // The weight is coded as its distance from the neutral weight: with denominator exponent 6
        // neutral is 64, so a weight of 70 is written as 6.
        svlc(wp[COMPONENT_Y].iWeight - (1 << wp[COMPONENT_Y].uiLog2WeightDenom));
        svlc(wp[COMPONENT_Y].iOffset);
      }
      if (chroma && wp[COMPONENT_Cb].bPresentFlag)
      {
        for (int c = COMPONENT_Cb; c <= COMPONENT_Cr; c++)
        {
          const int denom = int(wp[c].uiLog2WeightDenom);
          svlc(wp[c].iWeight - (1 << denom));
          // The offset is coded against a prediction made from the weight. With range 128,
          // exponent 6, weight 70 and offset 3 this is (128 * 70 >> 6) + 3 - 128 = 15; the reader
          // undoes it with the weight it has just read, so the weight must come first.
          svlc(((chromaOffsetRange * wp[c].iWeight) >> denom) + wp[c].iOffset - chromaOffsetRange);
        }
      }
    }
  }
  // The limit covers both lists together. The cast below keeps the counter from being reported as
  // unused when assertions are compiled out.
  assert(totalSignalledWeightFlags <= 24);
  (void)totalSignalledWeightFlags;
}

// Writes the picture's clipping bounds with the low cquantiz bits dropped, so only multiples of 1
// << cquantiz survive exactly. When clipping is inactive a single 0 bit is the whole syntax.
void TEncCavlc::codeClippingBounds(const TComSlice* pcSlice)
{
  const ClipParam& clip = pcSlice->getPic()->getClipParam();
  const int shift = ClipParam::cquantiz;
  const uint32_t bitsY = uint32_t(ClipParam::nbBitsY - shift);
  const uint32_t bitsUV = uint32_t(ClipParam::nbBitsUV - shift);
  flag(clip.isActive);
  if (!clip.isActive)
  {
    return;
  }
  for (int32_t bound : clip.Y)
  {
    const uint32_t coded = uint32_t(bound >> shift);
    // A negative bound turns into a very large unsigned number in the cast and is caught here too.
    assert(coded < (1u << bitsY));
    code(coded, bitsY);
  }
  flag(clip.isChromaActive);
  if (clip.isChromaActive)
  {
    // Both U bounds are written before both V bounds, under one shared flag.
    for (const int32_t* pair : { clip.U, clip.V })
    {
      for (int i = 0; i < 2; i++)
      {
        const uint32_t coded = uint32_t(pair[i] >> shift);
        assert(coded < (1u << bitsUV));
        code(coded, bitsUV);
      }
    }
  }
}

// Writes the slice segment header in bitstream order. It also changes the slice: the reference
// counts of lists the slice type does not use are set to 0, and the CABAC init flag is stored. A
// dependent segment skips the large middle block and carries only its address, the entry points
// and the trailing parts.
void TEncCavlc::codeSliceHeaderSyntax(TComSlice* pcSlice)
{
  const TComSPS* sps = pcSlice->getSPS();
  const TComPPS* pps = pcSlice->getPPS();
  const TComPicSym* picSym = pcSlice->getPic()->getPicSym();
  const bool chroma = sps->getChromaFormatIdc() != CHROMA_400;
  const uint32_t numCtus = picSym->getNumberOfCtusInFrame();
  const uint32_t addressBits = hls::ceilLog2(numCtus);
  // Slice segments are tracked in tile scan order while the header carries a raster address, so
  // the start has to be converted.
  const uint32_t ctuRsAddr = picSym->getCtuTsToRsAddrMap(pcSlice->getSliceSegmentCurStartCtuTsAddr());
  const bool dependent = pcSlice->getDependentSliceSegmentFlag();
  const NalUnitType nalType = pcSlice->getNalUnitType();

  flag(ctuRsAddr == 0);
  if (TComSlice::isCodedIRAP(nalType))
  {
    flag(pcSlice->getNoOutputPriorPicsFlag());
  }
  uvlc(uint32_t(pcSlice->getPPSId()));
  // The first segment of a picture cannot be dependent, so its flag is left out; the slice must
  // then hold false, or the block below would be skipped without the reader knowing.
  if (pps->getDependentSliceSegmentsEnabledFlag() && ctuRsAddr != 0)
  {
    flag(dependent);
  }
  if (ctuRsAddr > 0)
  {
    // The address has a fixed length set by the picture size: 510 CTUs need 9 bits.
    code(ctuRsAddr, addressBits);
  }

  if (!dependent)
  {
    for (int i = 0; i < pps->getNumExtraSliceHeaderBits(); i++)
    {
      flag(false);
    }
    uvlc(uint32_t(pcSlice->getSliceType()));
    if (pps->getOutputFlagPresentFlag())
    {
      flag(pcSlice->getPicOutputFlag());
    }

    // An IDR picture has no earlier references, so its POC, reference sets and temporal motion
    // flag are all absent.
    if (!pcSlice->getIdrPicFlag())
    {
      const uint32_t bitsForPoc = sps->getBitsForPOC();
      // The POC counts from the last IDR, and only its low bits are sent. With 8 bits, POC 300 and
      // last IDR 32 give (268 + 256) & 255 = 12.
      const int pocLsb = (pcSlice->getPOC() - pcSlice->getLastIDR() + (1 << bitsForPoc)) & ((1 << bitsForPoc) - 1);
      code(uint32_t(pocLsb), bitsForPoc);
      const TComReferencePictureSet* rps = pcSlice->getRPS();
      // An IRAP picture other than IDR still sends its set, to keep pictures for later ones, but
      // may not predict from any of them itself.
      if (TComSlice::isIRAP(nalType))
      {
        for (int picIdx = 0; picIdx < rps->getNumberOfPictures(); picIdx++)
        {
          assert(!rps->getUsed(picIdx));
        }
      }
      const int numSpsSets = sps->getRPSList()->getNumberOfReferencePictureSets();
      flag(pcSlice->getRPSidx() >= 0);
      if (pcSlice->getRPSidx() < 0)
      {
        // Passing the number of SPS sets as the index lets the set be predicted from an SPS set;
        // with none in the SPS it is 0 and the set is explicit.
        codeShortTermRps(rps, true, numSpsSets);
      }
      else if (numSpsSets > 1)
      {
        code(uint32_t(pcSlice->getRPSidx()), hls::ceilLog2(uint32_t(numSpsSets)));
      }
      if (sps->getLongTermRefsPresent())
      {
        codeLongTermPictures(pcSlice, rps);
      }
      if (sps->getTMVPFlagsPresent())
      {
        flag(pcSlice->getEnableTMVPFlag());
      }
    }

    if (sps->getUseSAO())
    {
      flag(pcSlice->getSaoEnabledFlag(CHANNEL_TYPE_LUMA));
      if (chroma)
      {
        flag(pcSlice->getSaoEnabledFlag(CHANNEL_TYPE_CHROMA));
      }
    }

    if (pcSlice->isIntra())
    {
      pcSlice->setNumRefIdx(REF_PIC_LIST_0, 0);
      pcSlice->setNumRefIdx(REF_PIC_LIST_1, 0);
    }
    else
    {
      // The counts are sent only when they differ from the PPS defaults. In a P slice list 1 is
      // left out of the comparison, so a stale count there cannot force an override.
      const bool overrideFlag =
        !(uint32_t(pcSlice->getNumRefIdx(REF_PIC_LIST_0)) == pps->getNumRefIdxL0DefaultActive() &&
          (pcSlice->isInterP() || uint32_t(pcSlice->getNumRefIdx(REF_PIC_LIST_1)) == pps->getNumRefIdxL1DefaultActive()));
      flag(overrideFlag);
      if (overrideFlag)
      {
        uvlc(uint32_t(pcSlice->getNumRefIdx(REF_PIC_LIST_0) - 1));
        if (pcSlice->isInterB())
        {
          uvlc(uint32_t(pcSlice->getNumRefIdx(REF_PIC_LIST_1) - 1));
        }
      }
      if (pcSlice->isInterP())
      {
        pcSlice->setNumRefIdx(REF_PIC_LIST_1, 0);
      }
    }

    // With a single usable picture there is nothing to reorder, and the indices would have length
    // 0.
    if (pps->getListsModificationPresentFlag() && !pcSlice->isIntra() && pcSlice->countUsedByCurrRefs() > 1)
    {
      codeRefPicListModification(pcSlice);
    }
    if (pcSlice->isInterB())
    {
      flag(pcSlice->getMvdL1ZeroFlag());
    }
    if (!pcSlice->isIntra() && pps->getCabacInitPresentFlag())
    {
      // The flag asks for the initialization table of the other inter slice type: a P slice whose
      // chosen table is B sets it. A choice of I_SLICE leaves the slice on its own table.
      const SliceType tableType = pcSlice->getEncCABACTableIdx();
      const bool cabacInitFlag = tableType != pcSlice->getSliceType() && tableType != I_SLICE;
      flag(cabacInitFlag);
      pcSlice->setCabacInitFlag(cabacInitFlag);
    }
    if (pcSlice->getEnableTMVPFlag() && !pcSlice->isIntra())
    {
      if (pcSlice->isInterB())
      {
        flag(pcSlice->getColFromL0Flag());
      }
      // A P slice has list 0 only, so the stored direction flag counts for B slices alone.
      const RefPicList colList = pcSlice->getColFromL0Flag() || pcSlice->isInterP() ? REF_PIC_LIST_0 : REF_PIC_LIST_1;
      // With one reference in the chosen list the index can only be 0 and is not sent.
      if (pcSlice->getNumRefIdx(colList) > 1)
      {
        uvlc(pcSlice->getColRefIdx());
      }
    }
    if ((pcSlice->isInterP() && pps->getUseWP()) || (pcSlice->isInterB() && pps->getWPBiPred()))
    {
      codePredWeightTable(pcSlice);
    }
    if (!pcSlice->isIntra())
    {
      if (sps->getIlluCompEnable())
      {
        flag(pcSlice->getApplyIC());
      }
      const uint32_t log2Ctu = hls::floorLog2(sps->getCTUSize());
      const uint32_t log2MaxBT = hls::floorLog2(pcSlice->getMaxBTSize());
      // The largest binary-tree block is sent as the number of halvings below the CTU size: CTU
      // 128 and block 32 give 7 - 5 = 2. A block size above the CTU size is sent as 0.
      uvlc(log2MaxBT < log2Ctu ? log2Ctu - log2MaxBT : 0);
      assert(pcSlice->getMaxNumMergeCand() <= MRG_MAX_NUM_CANDS);
      // The count is sent as its distance below the base, so it must not exceed that base, which
      // changes when ATMVP is used.
      uvlc(hls::mergeCandidateBase(sps->getUseATMVP()) - pcSlice->getMaxNumMergeCand());
    }
    // The PPS stores its initial QP less 26, so 26 is added back first: slice QP 37 with a stored
    // 6 gives 37 - 32 = 5.
    svlc(pcSlice->getSliceQp() - (pps->getPicInitQPMinus26() + 26));
    if (sps->getUseBBR() && !pcSlice->isIntra())
    {
      svlc(pcSlice->getSliceQp() - pcSlice->getSliceBgQp());
    }
    if (pps->getSliceChromaQpFlag() && chroma)
    {
      svlc(pcSlice->getSliceChromaQpDelta(COMPONENT_Cb));
      svlc(pcSlice->getSliceChromaQpDelta(COMPONENT_Cr));
    }
    if (pps->getChromaQpOffsetListEnabledFlag())
    {
      flag(pcSlice->getUseChromaQpAdj());
    }
    if (pps->getDeblockingFilterControlPresentFlag())
    {
      if (pps->getDeblockingFilterOverrideEnabledFlag())
      {
        flag(pcSlice->getDeblockingFilterOverrideFlag());
      }
      // This test reads the slice's flag whether or not it was just written. When the PPS does not
      // allow overrides the slice has to hold false, or fields would follow that the reader does
      // not expect.
      if (pcSlice->getDeblockingFilterOverrideFlag())
      {
        flag(pcSlice->getDeblockingFilterDisable());
        if (!pcSlice->getDeblockingFilterDisable())
        {
          svlc(pcSlice->getDeblockingFilterBetaOffsetDiv2());
          svlc(pcSlice->getDeblockingFilterTcOffsetDiv2());
        }
      }
    }
    const bool saoUsed = sps->getUseSAO() && (pcSlice->getSaoEnabledFlag(CHANNEL_TYPE_LUMA) ||
                                              (chroma && pcSlice->getSaoEnabledFlag(CHANNEL_TYPE_CHROMA)));
    // Filtering across the slice border only matters if some filter runs, so the flag is dropped
    // when both SAO and deblocking are off for the slice.
    if (pps->getLoopFilterAcrossSlicesEnabledFlag() && (saoUsed || !pcSlice->getDeblockingFilterDisable()))
    {
      flag(pcSlice->getLFCrossSliceBoundaryFlag());
    }
  }

  // Dependent segments reach this call as well. The substream sizes have to be known by now, so
  // the slice data is coded before its header is written.
  codeEntryPointOffsets(pcSlice);

  if (ctuRsAddr == 0 && pps->getUseClipQuant())
  {
    codeClippingBounds(pcSlice);
  }
  if (pps->getSliceHeaderExtensionPresentFlag())
  {
    // A zero length tells the reader that no extension bytes follow.
    uvlc(0);
  }
}

// Writes how many substreams can be entered directly and the size of each, all in one common bit
// length. Without tiles and wavefronts there is one substream and no syntax at all.
void TEncCavlc::codeEntryPointOffsets(TComSlice* pcSlice)
{
  const TComPPS* pps = pcSlice->getPPS();
  if (!pps->getTilesEnabledFlag() && !pps->getEntropyCodingSyncEnabledFlag())
  {
    return;
  }
  const uint32_t numEntryPoints = pcSlice->getNumberOfSubstreamSizes();
  uint32_t maxSize = 0;
  for (uint32_t idx = 0; idx < numEntryPoints; idx++)
  {
    maxSize = std::max(maxSize, pcSlice->getSubstreamSize(idx));
  }
  uint32_t offsetLenMinus1 = 0;
  // Finds the shortest length that holds the largest size: for 300 the loop stops at 8, meaning 9
  // bits. The bound of 31 comes first in the test so that the shift never reaches 32.
  while (offsetLenMinus1 < 31 && maxSize >= (1u << (offsetLenMinus1 + 1)))
  {
    offsetLenMinus1++;
  }
  // Refuses sizes from 2^31 up, which would need 32 bits.
  assert(offsetLenMinus1 + 1 < 32);
  uvlc(numEntryPoints);
  if (numEntryPoints > 0)
  {
    uvlc(offsetLenMinus1);
    for (uint32_t idx = 0; idx < numEntryPoints; idx++)
    {
      assert(pcSlice->getSubstreamSize(idx) > 0);
      // Sizes are sent less 1, so an empty substream would wrap to a huge number; the assert above
      // rules it out.
      code(pcSlice->getSubstreamSize(idx) - 1, offsetLenMinus1 + 1);
    }
  }
}

// Codes the set of used contexts as run lengths: before each used entry the number of unused ones
// passed, then any unused tail. Flags 0, 0, 1, 1, 0 give 2, 0, 1. The reader knows the table size,
// so no tail is written when the last entry is used.
void TEncCavlc::xCodeContextTableEntry(const uint8_t* usedFlags)
{
  uint32_t run = 0;
  for (int i = 0; i < MAX_NUM_CTX_MOD; i++)
  {
    if (usedFlags[i])
    {
      uvlc(run);
      run = 0;
    }
    else
    {
      run++;
    }
  }
  if (run > 0)
  {
    uvlc(run);
  }
}

// Writes one of three forms: 0 for no stored table, 11 for a table sent before, or 10 followed by
// a new table. Each form ends byte aligned.
void TEncCavlc::codeStoredContextTable(TComSlice* pcSlice, TComStats* pcStats)
{
  const TComStats* stats = pcStats;
  const int type = int(pcSlice->getSliceType());
  const int idx = pcSlice->getStatsEntryIdx();
  // The order of the tests matters: the statistics are asked for their count only after the
  // pointer and the index are known to be usable.
  if (stats == nullptr || idx < 0 || stats->getNumSignalledContexts(type, idx) == 0)
  {
    flag(false);
  }
  else
  {
    flag(true);
    const bool isNew = stats->getSlot(type, idx).isNew != 0;
    // The bit is the inverse of isNew, so 1 means that no table follows.
    flag(!isNew);
    if (isNew)
    {
      const uint8_t* usedFlags = stats->getWindowSignalFlags(type, idx);
      const uint8_t* windows = stats->getWindowSizes(type, idx);
      xCodeContextTableEntry(usedFlags);
      // Window sizes follow in the same context order as the run lengths, so the reader can match
      // them without further indices.
      for (int i = 0; i < MAX_NUM_CTX_MOD; i++)
      {
        if (usedFlags[i])
        {
          assert(windows[i] >= hls::STORED_CONTEXT_WINDOW_OFFSET &&
                 windows[i] <= hls::STORED_CONTEXT_WINDOW_OFFSET + hls::STORED_CONTEXT_MAX_CODE);
          uvlc(windows[i] - hls::STORED_CONTEXT_WINDOW_OFFSET);
        }
      }
    }
  }
  // Placed after all branches, since even a lone 0 flag has to be closed and aligned.
  writeStopBitAndAlign();
}
