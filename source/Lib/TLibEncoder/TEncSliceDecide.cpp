// TEncSlice: the decision pass over the CTUs of a slice segment and the slice and
// segment CTU ranges. All CTU addresses are tile-scan addresses unless named raster.

#include "TEncSlice.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "TLibCommon/TComBitCounter.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComStats.h"
#include "TLibCommon/TComTrQuant.h"
#include "TEncBinCoderCABAC.h"
#include "TEncCfg.h"
#include "TEncCu.h"
#include "TEncEntropy.h"
#include "TEncRateCtrl.h"
#include "TEncSearch.h"

// Works out which CTUs a slice and its current segment cover, then decides them one by one and
// counts their bits. The range step writes both ends into the slice, and the decision loop pulls
// them back when a byte limit is hit. Two coders share the work: one carries the contexts from CTU
// to CTU and prices the final syntax, the other is reloaded from it before each CTU's decision.
// Context snapshots held in members link wavefront rows and dependent segments, so CTUs must be
// visited in tile-scan order. Under rate control, each decision is bracketed by a call that sets
// the CTU's lambda and one that reports its result.
void TEncSlice::ctuRangeForSliceMode(uint32_t start, uint32_t& bound, bool& reachedTile, const TComPic* pic, int mode,
                                     uint32_t argument)
{
  const TComPicSym* picSym = pic->getPicSym();
  const uint32_t numCtus = pic->getNumberOfCtusInFrame();
  const uint32_t widthInCtus = pic->getFrameWidthInCtus();
  const bool wavefronts = picSym->getPPS().getEntropyCodingSyncEnabledFlag();
  reachedTile = false;
  switch (mode)
  {
  case 1:
    // The sum is formed in 64 bits, so a huge argument is cut to the CTU count instead of wrapping
    // round to a small bound.
    bound = uint32_t(std::min<uint64_t>(uint64_t(start) + argument, numCtus));
    break;
  case 3:
  {
    // The tiles past the last one add nothing.
    const uint32_t firstTile = picSym->getTileIdxMap(picSym->getCtuTsToRsAddrMap(start));
    // Whole tile sizes are added to start, so the bound falls on a tile edge when start is the
    // first CTU of a tile. With tiles of 20 CTUs, start 20 and argument 2, the end is 20 + 20 + 20
    // = 60.
    uint64_t end = start;
    for (uint64_t t = firstTile; t < uint64_t(firstTile) + argument && t < picSym->getNumTiles(); t++)
    {
      const TComTile* tile = picSym->getTComTile(uint32_t(t));
      end += uint64_t(tile->getTileWidthInCtus()) * tile->getTileHeightInCtus();
    }
    bound = uint32_t(std::min<uint64_t>(end, numCtus));
    break;
  }
  default:
    bound = numCtus;
    break;
  }
  // Only the CTU and byte modes can stop in the middle of a tile or row, so the tile and wavefront
  // limits below apply to them alone.
  if (mode != 1 && mode != 2)
  {
    return;
  }
  if (picSym->getNumTiles() > 1)
  {
    const TComTile* tile = picSym->getTComTile(picSym->getTileIdxMap(picSym->getCtuTsToRsAddrMap(start)));
    const uint32_t tileStart = picSym->getCtuRsToTsAddrMap(tile->getFirstCtuRsAddr());
    const uint32_t tileWidth = tile->getTileWidthInCtus();
    const uint32_t tileEnd = tileStart + tileWidth * tile->getTileHeightInCtus();
    // The column counts within the tile, not the picture. For a tile 5 wide and 4 high whose first
    // address is 20, start 27 gives column 2, a row limit of 27 + 5 - 2 = 30 and a tile end of 40.
    const uint32_t column = (start - tileStart) % tileWidth;
    // With wavefronts a slice that starts inside a CTU row ends within that row.
    if (wavefronts && column != 0)
    {
      bound = std::min(bound, start + tileWidth - column);
    }
    // The comparison is strict: a bound that already equals the tile end does not set reachedTile.
    if (tileEnd < bound)
    {
      bound = tileEnd;
      reachedTile = true;
    }
  }
  else if (wavefronts && start % widthInCtus != 0)
  {
    // Without tiles, tile scan equals raster scan, so the picture width gives the row end: with 10
    // CTUs per row, start 23 is limited to 23 - 3 + 10 = 30. A start in column 0 may span several
    // rows.
    bound = std::min(bound, start - start % widthInCtus + widthInCtus);
  }
}

void TEncSlice::findSliceCtuRange(uint32_t& start, uint32_t& bound, TComPic* pic) const
{
  TComSlice* slice = pic->getSlice(pic->getCurrSliceIdx());
  bool reachedTile = false;
  const uint32_t sliceStart = slice->getSliceCurStartCtuTsAddr();
  uint32_t sliceEnd = 0;
  ctuRangeForSliceMode(sliceStart, sliceEnd, reachedTile, pic, slice->getSliceMode(), slice->getSliceArgument());
  slice->setSliceCurEndCtuTsAddr(sliceEnd);

  const uint32_t segmentStart = slice->getSliceSegmentCurStartCtuTsAddr();
  uint32_t segmentEnd = 0;
  ctuRangeForSliceMode(segmentStart, segmentEnd, reachedTile, pic, slice->getSliceSegmentMode(),
                       slice->getSliceSegmentArgument());
  // A segment never outlives its slice. With a slice of CTUs 0 to 99 and a segment of 30 CTUs
  // starting at 80, the computed end of 110 becomes 100.
  segmentEnd = std::min(segmentEnd, sliceEnd);
  slice->setSliceSegmentCurEndCtuTsAddr(segmentEnd);

  start = std::max(sliceStart, segmentStart);
  bound = segmentEnd;
}

bool TEncSlice::continuesPreviousSegment(const TComPic* pic, const TComSlice* slice, uint32_t startTs)
{
  if (!slice->getDependentSliceSegmentFlag())
  {
    return false;
  }
  const TComPicSym* picSym = pic->getPicSym();
  const uint32_t startRs = picSym->getCtuTsToRsAddrMap(startTs);
  const TComTile* tile = picSym->getTComTile(picSym->getTileIdxMap(startRs));
  const bool wavefronts = slice->getPPS()->getEntropyCodingSyncEnabledFlag();
  // With wavefronts a segment starting a row of its tile (every CTU of a one-CTU-wide
  // tile) begins from fresh contexts and the row above's, as every row does.
  const uint32_t widthInCtus = pic->getFrameWidthInCtus();
  // Both columns are taken in the picture, so equal values mean the first column of the tile. With
  // 10 CTUs per row and a tile whose first raster address is 4, address 24 starts a row and
  // address 25 does not.
  const bool wavefrontRowStart = wavefronts && startRs % widthInCtus == tile->getFirstCtuRsAddr() % widthInCtus;
  return tile->getFirstCtuRsAddr() != startRs && !wavefrontRowStart;
}

bool TEncSlice::wavefrontSourceAvailable(const TComPic* pic, const TComDataCU* ctu)
{
  const uint32_t rs = ctu->getCtuRsAddr();
  const uint32_t widthInCtus = pic->getFrameWidthInCtus();
  // The first row has nothing above it and the last picture column has no above-right CTU. This
  // test must come before the address below is formed, which would otherwise fall outside the
  // picture or in the wrong row.
  if (ctu->getCtuAbove() == nullptr || rs % widthInCtus + 1 >= widthInCtus)
  {
    return false;
  }
  // With 10 CTUs per row, raster address 20 looks at 11, the second CTU of the row above, which is
  // the one after which the decision loop takes its snapshot.
  return ctu->isSameSliceAndTile(pic->getCtu(rs - widthInCtus + 1));
}

void TEncSlice::injectStoredStates(TEncSbac* coder, const TComSlice* slice)
{
  TComStats* stats = slice->getStats();
  // Intra slices, a missing store and a negative entry index leave the coder's contexts as they
  // are, so a caller has to check only that it is at the picture's first CTU.
  if (slice->isIntra() || stats == nullptr || slice->getFirstFreeStatsEntryIdx() < 0)
  {
    return;
  }
  coder->storeContextStatesForQp(stats, int(slice->getSliceType()), slice->getStatsEntryIdx(), 1,
                                 slice->getFirstFreeStatsEntryIdx());
}

// Runs in three stages: slice-wide set-up (range, weights, QP, contexts), the loop that decides
// and then prices each CTU, and a closing stage that restores the slice QP and saves the contexts
// for a following dependent segment.
void TEncSlice::decideSliceCtus(TComPic* pic, bool compressEntireSlice, bool fastDeltaQp)
{
  TComSlice* slice = pic->getSlice(pic->getCurrSliceIdx());
  const TComSPS* sps = slice->getSPS();
  const TComPPS* pps = slice->getPPS();
  const TComPicSym* picSym = pic->getPicSym();
  const uint32_t widthInCtus = pic->getFrameWidthInCtus();
  const bool wavefronts = pps->getEntropyCodingSyncEnabledFlag();
  const int w = g_aucConvertToBit[sps->getCTUSize()];
  TEncSbac* ctuCoder = m_ppppcRDSbacCoder[w][w][0];

  // Only the segment count restarts here. The slice count runs on, because a byte limit on the
  // slice covers the segments already coded in it.
  slice->setSliceSegmentBits(0);
  uint32_t startTs = 0;
  uint32_t boundTs = 0;
  findSliceCtuRange(startTs, boundTs, pic);
  pic->getPicYuvRec()->fillLumaMarginWithMidValue(sps->getBitDepth(CHANNEL_TYPE_LUMA));
  // The slice's reference pictures are new to the search.
  m_pcPredSearch->clearObmcNeighbourCache();
  if (compressEntireSlice)
  {
    // The range search has just stored a segment end in the slice, so that field is moved to the
    // slice end along with the loop bound.
    boundTs = slice->getSliceCurEndCtuTsAddr();
    slice->setSliceSegmentCurEndCtuTsAddr(boundTs);
  }

  m_uiPicTotalBits = 0;
  m_uiPicDist = 0;
  m_dPicRdCost = 0.0;

  // The network steps of block-adaptive resolution run only where CTUs may be reduced.
  const bool barcIntra = slice->isIntra() && sps->getUseReducedResolutionCtus();
  if (barcIntra)
  {
    pic->initBarcNetworks();
    std::printf("POC %d downScaleOrgCRCNN start.\n", slice->getPOC());
    const std::clock_t before = std::clock();
    pic->downScaleOrgCRCNN();
    std::printf("POC %d enc downScaleOrgCRCNN done! Time: %.3f sec.\n", slice->getPOC(), processSecondsSince(before));
  }

  const bool background = sps->getUseBBR() && !slice->isIntra();
  // Kept because the background QP map overwrites the slice QP during the loop; the end of the
  // pass goes back to this value.
  const int startQp = slice->getSliceQp();

  TComBitCounter bitCounter;
  m_pcEntropyCoder->setAlfAuxPointer(slice->getStats());
  m_pcEntropyCoder->setEntropyCoder(ctuCoder);
  // The coder writes into a counter, so this pass yields bit counts and context states but no
  // stream.
  m_pcEntropyCoder->setBitstream(&bitCounter);
  ctuCoder->setAuxPointer(slice->getStats());
  ctuCoder->initSliceContexts(slice);
  TEncBinCABAC* ctuBins = ctuCoder->getEncBinIf()->getCabacCoder();
  ctuBins->resetNumBinsCoded();
  m_pcCuEncoder->setFastDeltaQp(fastDeltaQp);
  ctuCoder->setAlfCtrl(0);
  ctuCoder->setAlfCtrlDepth(0);

  const bool weightedP = slice->isInterP() && pps->getUseWP();
  const bool weightedB = slice->isInterB() && pps->getWPBiPred();
  // Plane statistics are gathered whenever the PPS enables either kind of weighting, even for an
  // intra slice; the weights themselves are estimated only for a slice type whose own flag is set.
  if (pps->getUseWP() || pps->getWPBiPred())
  {
    computePlaneStatistics(slice);
  }
  if (weightedP || weightedB)
  {
    // The configuration checks refuse this combination; a library caller that skipped
    // them still gets no stream.
    if (slice->getSliceMode() == 2 || slice->getSliceSegmentMode() == 2)
    {
      std::printf("Weighted Prediction is not supported with slice mode determined by max number of bins.\n");
      std::fflush(stdout);
      std::exit(1);
    }
    estimateWeights(slice);
    slice->deriveWeightTables(*sps);
    applySliceWeightFlags(slice);
  }

  // A dependent segment keeps the statistics and the QP that its slice began with. For a P or B
  // slice with base QP 30 and offset -1 the slice QP becomes 29; base 50 with offset 3 is held at
  // 51.
  if (m_pcCfg->getAdaptiveQpSelection() && !slice->getDependentSliceSegmentFlag())
  {
    m_pcTrQuant->clearLevelStatistics();
    const int qpBase = slice->getSliceQpBase();
    // Offsets are kept for base QPs 0..51 only; the result stays a valid slice QP.
    if (!slice->isIntra() && qpBase >= 0 && qpBase <= MAX_QP)
    {
      slice->setSliceQp(std::min(MAX_QP, qpBase + m_pcTrQuant->getSliceQpOffset(qpBase)));
    }
  }

  if (m_pcCfg->getIlluCompEnable())
  {
    slice->decideIlluCompensation();
  }
  slice->deriveBoundaryHalvings();

  // Replaces the fresh contexts set above. It cannot clash with the resets inside the loop, since
  // those happen at tile starts and wavefront row starts, the very places where this test is
  // false.
  if (continuesPreviousSegment(pic, slice, startTs))
  {
    ctuCoder->loadContexts(&m_lastSliceSegmentEndContextState);
  }

  const bool rateControl = m_pcCfg->getRateControl();
  const int* qpMap = slice->getCtuQpMap();
  const TComPic* backgroundPic = sps->getPicBg();
  TEncBinCABAC* goOnBins = m_pcRDGoOnSbacCoder->getEncBinIf()->getCabacCoder();
  for (uint32_t ts = startTs; ts < boundTs; ts++)
  {
    const uint32_t rs = picSym->getCtuTsToRsAddrMap(ts);
    const TComTile* tile = picSym->getTComTile(picSym->getTileIdxMap(rs));
    const uint32_t tileFirstRs = tile->getFirstCtuRsAddr();
    const uint32_t tileStartX = tileFirstRs % widthInCtus;
    const uint32_t ctuX = rs % widthInCtus;
    TComDataCU* ctu = pic->getCtu(rs);
    ctu->startCtu(pic, rs);

    if (rs == tileFirstRs)
    {
      ctuCoder->initSliceContexts(slice);
    }
    else if (wavefronts && ctuX == tileStartX)
    {
      // Fresh contexts come first, so the row has a defined start even when no snapshot from the
      // row above may be used.
      ctuCoder->initSliceContexts(slice);
      if (wavefrontSourceAvailable(pic, ctu))
      {
        ctuCoder->loadContexts(&m_entropyCodingSyncContextState);
      }
    }

    m_pcEntropyCoder->setEntropyCoder(m_pcRDGoOnSbacCoder);
    m_pcEntropyCoder->setBitstream(&bitCounter);
    // Must follow the resets above, which would wipe the stored states, and precede the load
    // below, so that the deciding coder starts from them as well.
    if (ts == 0)
    {
      injectStoredStates(ctuCoder, slice);
    }
    m_pcRDGoOnSbacCoder->load(ctuCoder);
    goOnBins->setBinCountingEnabled(true);

    const double sliceLambda = rateControl ? xRateControlCtuStart(pic, slice) : 0.0;
    if (background && qpMap != nullptr)
    {
      // The change in QP is previous minus current, and lambda follows the QP as 2^(QP/3). Going
      // from 32 to 35 gives delta -3, so lambda is divided by 2^-1 and doubles.
      const int delta = rs == 0 ? slice->getSliceQp() - qpMap[0] : qpMap[rs - 1] - qpMap[rs];
      TComSlice* first = pic->getSlice(0);
      first->setSliceQp(qpMap[rs]);
      first->setSliceQpBase(qpMap[rs]);
      setupLambdas(first, first->getLambdas()[0] / std::pow(2.0, delta / 3.0), qpMap[rs]);
    }

    m_pcCuEncoder->decideCtu(ctu);

    if (background && qpMap != nullptr)
    {
      ctu->setCodedQP(0);
      // A CTU is flagged when the background picture records this picture's POC for it; the flag
      // later selects the QP stored for the CTU.
      const bool refreshed = backgroundPic != nullptr && backgroundPic->hasSpliceIdx() &&
                             backgroundPic->getSpliceIdx(rs) == slice->getPOC();
      ctu->setInterSliceFlag(refreshed ? 1 : 0);
    }

    // The CTU's bits: its syntax written once on the RD coder.
    m_pcEntropyCoder->setEntropyCoder(ctuCoder);
    m_pcEntropyCoder->setBitstream(&bitCounter);
    ctuBins->setBinCountingEnabled(true);
    // Clearing the count first makes the number read below the bits of this CTU alone.
    m_pcEntropyCoder->resetBits();
    m_pcCuEncoder->writeCtu(ctu);
    ctuBins->setBinCountingEnabled(false);
    const uint32_t ctuBits = m_pcEntropyCoder->getNumberOfWrittenBits();

    // A byte-limited slice or segment ends before the CTU that overflows it; a slice
    // always keeps its first CTU.
    const uint32_t boundary = ts + (ts == startTs ? 1 : 0);
    // The argument is in bytes and the counts in bits. With 1500 bytes the limit is 12000: 11900
    // bits plus a CTU of 200 ends the slice, while a total of exactly 12000 still fits.
    if (slice->getSliceMode() == 2 &&
        uint64_t(slice->getSliceBits()) + ctuBits > 8 * uint64_t(slice->getSliceArgument()))
    {
      slice->setSliceCurEndCtuTsAddr(boundary);
      slice->setSliceSegmentCurEndCtuTsAddr(boundary);
      boundTs = boundary;
    }
    else if (!compressEntireSlice && slice->getSliceSegmentMode() == 2 &&
             uint64_t(slice->getSliceSegmentBits()) + ctuBits > 8 * uint64_t(slice->getSliceSegmentArgument()))
    {
      slice->setSliceSegmentCurEndCtuTsAddr(boundary);
      boundTs = boundary;
    }
    // Leaves before any total is touched, so a CTU pushed out of the slice adds no bits, cost or
    // distortion. For the first CTU the boundary is ts + 1, so it passes this test, is counted,
    // and the loop then ends.
    if (ts >= boundTs)
    {
      break;
    }
    slice->setSliceBits(slice->getSliceBits() + ctuBits);
    slice->setSliceSegmentBits(slice->getSliceSegmentBits() + ctuBits);

    // Taken after the second CTU of a tile row has been written, ready for the row below. A tile
    // one CTU wide never gets here, and its rows start afresh because their above-right CTU is not
    // in the same tile.
    if (wavefronts && ctuX == tileStartX + 1)
    {
      m_entropyCodingSyncContextState.loadContexts(ctuCoder);
    }
    if (rateControl)
    {
      xRateControlCtuFinish(slice, ctu, ctuBits, sliceLambda);
    }
    m_uiPicTotalBits += ctuBits;
    m_dPicRdCost += ctu->getTotalCost();
    m_uiPicDist += ctu->getTotalDistortion();

    if (background && qpMap != nullptr)
    {
      // Replaces the QP of every partition once the costs have been added up: flagged CTUs get the
      // slice's background QP, the others the QP the slice started with.
      const int qp = ctu->getInterSliceFlag() ? slice->getSliceBgQp() : startQp;
      std::fill_n(ctu->getQP(), pic->getNumPartitionsInCtu(), int8_t(qp));
    }
  }

  if (barcIntra)
  {
    pic->upsampleReducedPicture();
  }
  // Undoes the map's QP changes with the same lambda rule: from 35 back to 32, delta is 3 and
  // lambda is halved.
  if (background && slice->getSliceQp() != startQp)
  {
    const int delta = slice->getSliceQp() - startQp;
    slice->setSliceQp(startQp);
    slice->setSliceQpBase(startQp);
    setupLambdas(slice, slice->getLambdas()[0] / std::pow(2.0, delta / 3.0), startQp);
  }
  if (pps->getDependentSliceSegmentsEnabledFlag())
  {
    m_lastSliceSegmentEndContextState.loadContexts(ctuCoder);
  }
  // The bit counter is local to this call, so neither coder may keep it as its output afterwards.
  ctuCoder->setOutputBitstream(nullptr);
  m_pcRDGoOnSbacCoder->setOutputBitstream(nullptr);
}

double TEncSlice::xRateControlCtuStart(const TComPic* pic, const TComSlice* slice)
{
  TEncRcPicture& rcPic = *m_pcRateCtrl->getRCPic();
  const double sliceLambda = m_pcRdCost->getLambda();
  int qp = slice->getSliceQp();
  // When CTU-level control is off, or the first slice is intra and its QP is forced, the lambda
  // stays as it is and the controller is simply given the slice QP.
  if ((!pic->getSlice(0)->isIntra() || !m_pcCfg->getForceIntraQP()) && m_pcCfg->getLCULevelRC())
  {
    const double bpp = rcPic.lcuTargetBpp(slice->getSliceType());
    double lambda = 0.0;
    if (slice->isIntra())
    {
      lambda = rcPic.clipLcuLambda(bpp, slice->getSliceQp(), qp);
    }
    else
    {
      lambda = rcPic.lcuLambdaFromBpp(bpp);
      qp = rcPic.lcuQpFromLambda(lambda, slice->getSliceQp());
    }
    // The lower limit drops with bit depth: 10-bit luma has an offset of 12, so the QP may lie
    // between -12 and 51.
    qp = Clip3(-slice->getSPS()->getQpBDOffset(CHANNEL_TYPE_LUMA), MAX_QP, qp);
    TEncRateCtrl::requireFiniteLambda(lambda, "CTU");
    // The CTU's cost decisions use this lambda: the default cost's lambda is set too,
    // not only the base and motion lambdas.
    m_pcRdCost->setLambdaAndMotionCost(lambda);
    m_pcRdCost->resetLambda();
    // Dividing by the chroma weight has the same effect as weighting chroma distortion: lambda 60
    // with weight 1.2 gives 50, making chroma errors count for more against bits.
    const double chromaLambda = lambda / m_pcRdCost->getChromaDistortionWeight();
    m_pcTrQuant->setComponentLambda(COMPONENT_Y, lambda);
    m_pcTrQuant->setComponentLambda(COMPONENT_Cb, chromaLambda);
    m_pcTrQuant->setComponentLambda(COMPONENT_Cr, chromaLambda);
    m_pcTrQuant->setLambda(lambda);
  }
  m_pcRateCtrl->setCtuQp(qp);
  return sliceLambda;
}

void TEncSlice::xRateControlCtuFinish(const TComSlice* slice, const TComDataCU* ctu, uint32_t bits, double sliceLambda)
{
  // A CTU of skipped CUs only says nothing about the QP.
  int actualQp = TEncRateCtrl::RC_INVALID_QP;
  // The search stops at the first coded partition that is not skipped, but the QP reported is that
  // of partition 0. If none is found, the invalid marker goes to the controller.
  for (uint32_t idx = 0; idx < ctu->getPic()->getNumPartitionsInCtu(); idx++)
  {
    if (ctu->getPredictionMode(idx) != MODE_NONE && ctu->getSkipFlag(idx) == 0)
    {
      actualQp = ctu->getQP(CHANNEL_TYPE_LUMA, 0);
      break;
    }
  }
  // The CTU's lambda must be read before the slice lambda is put back, or the controller would be
  // told the wrong value.
  const double ctuLambda = m_pcRdCost->getLambda();
  m_pcRdCost->setLambdaAndMotionCost(sliceLambda);
  m_pcRdCost->resetLambda();
  TEncRcPicture& rcPic = *m_pcRateCtrl->getRCPic();
  rcPic.updateAfterLcu(rcPic.getLCUCoded(), int(bits), actualQp, ctuLambda,
                       !slice->isIntra() && m_pcCfg->getLCULevelRC());
}
