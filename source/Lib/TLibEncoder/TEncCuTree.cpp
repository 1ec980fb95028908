// The recursive mode decision over the coding tree of a CTU: one node tries every
// allowed mode at every trial QP, prices the syntax that ends the tree there, then the
// binary, triple and quadtree splits, recursing into the sub-blocks.
//
// RD coder protocol of a node (w x h): slot 0 holds the coder state at the start of the
// block, slot 1 the state after its best result, slot 2 the state after the last trial.
// A sub-block's slot 0 starts from the parent's slot 0 (first part) or from the previous
// part's slot 1; every trial is coded through the go-on coder. A wrong load silently
// biases every later estimate, so each load below names its source.

#include "TEncCu.h"

#include <algorithm>
#include <cassert>

#include "TLibCommon/TComBarcNetworks.h"
#include "TLibCommon/TComCabacSyntax.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComSlice.h"
#include "TEncEntropy.h"
#include "TEncSbac.h"
#include "TEncSearch.h"
#include "TEncSlice.h"
#include "TEncTop.h"

namespace
{
// Saved-decision fields of the route cache written by the decision (beyond those named
// by TEncSearch::RouteField).
const int ROUTE_EMT_FLAG = 1;
const int ROUTE_NSST_INDEX = 3;

// Reset value of the best inter cost per MV precision.
const double BEST_INTER_COST_RESET = 8.5e307;

// The cost of the integer-precision inter check above which four-sample precision is
// not tried, relative to the quarter-precision one.
const double IMV_FOUR_SAMPLE_RATIO = 1.06;
// An intra trial above this multiple of the best inter cost skips the EMT intra trials
// of the node.
const double SKIP_EMT_RATIO = 1.4;

// Slice (segment) mode of slices limited to a number of bytes.
const int SLICE_MODE_FIXED_BYTES = 2;
}  // namespace

void TEncCu::xRouteKeys(const TComDataCU* cu, uint32_t width, uint32_t height, int splitRestriction,
                        uint32_t keys[3]) const
{
  const TComPic* pic = cu->getPic();
  const TComDataCU* ctu = pic->getCtu(cu->getCtuRsAddr());
  const TComSPS* sps = cu->getSlice()->getSPS();
  const int units = int(sps->getCTUSize() / MIN_PU_SIZE);
  const int x4 = int(cu->getCUPelX() - ctu->getCUPelX()) / MIN_PU_SIZE;
  const int y4 = int(cu->getCUPelY() - ctu->getCUPelY()) / MIN_PU_SIZE;
  const int w4 = int(width) / MIN_PU_SIZE;
  const int h4 = int(height) / MIN_PU_SIZE;
  // Units outside the CTU count as coded above and to the left of it (the CTUs there are
  // decided before it) and as not coded elsewhere.
  auto coded = [&](int x, int y) -> uint32_t {
    if (y >= units || (x >= units && y >= 0))
    {
      return 0;
    }
    if (x < 0 || y < 0)
    {
      return 1;
    }
    return pic->getCodedMap(uint32_t(x), uint32_t(y)) != 0 ? 1 : 0;
  };
  // Key 0: which of the left, above, above-right, below-left and above-left neighbours
  // are decided; keys 1 and 2: how far the decided area reaches along the above-right
  // row and the below-left column, with the split restriction and the part index in
  // their low two bits (a partial match ignores those).
  keys[0] = coded(x4 - 1, y4) | (coded(x4, y4 - 1) << 1) | (coded(x4 + w4, y4 - 1) << 2) |
            (coded(x4 - 1, y4 + h4) << 3) | (coded(x4 - 1, y4 - 1) << 4);
  uint32_t aboveRight = 0;
  while (aboveRight < uint32_t(w4) && coded(x4 + w4 + int(aboveRight), y4 - 1))
  {
    aboveRight++;
  }
  uint32_t belowLeft = 0;
  while (belowLeft < uint32_t(h4) && coded(x4 - 1, y4 + h4 + int(belowLeft)))
  {
    belowLeft++;
  }
  keys[1] = (aboveRight << 2) | uint32_t(splitRestriction & 3);
  keys[2] = (belowLeft << 2) | (cu->getBTPartIdx() & 3);
}

void TEncCu::xApplySliceByteLimit(TComDataCU* best) const
{
  if (best->getTotalCost() >= MAX_DOUBLE)
  {
    return;
  }
  const TComSlice* slice = best->getSlice();
  const uint32_t ctuTsAddr = best->getPic()->getPicSym()->getCtuRsToTsAddrMap(best->getCtuRsAddr());
  const uint64_t bits = uint64_t(slice->getSliceBits()) + best->getTotalBits();
  const bool sliceFull = slice->getSliceMode() == SLICE_MODE_FIXED_BYTES &&
                         bits > (uint64_t(slice->getSliceArgument()) << 3) &&
                         ctuTsAddr != slice->getSliceCurStartCtuTsAddr();
  const bool segmentFull = slice->getSliceSegmentMode() == SLICE_MODE_FIXED_BYTES &&
                           bits > (uint64_t(slice->getSliceSegmentArgument()) << 3) &&
                           ctuTsAddr != slice->getSliceSegmentCurStartCtuTsAddr();
  if (sliceFull || segmentFull)
  {
    best->setTotalCost(MAX_DOUBLE);
  }
}

void TEncCu::xSearchCuTree(TComDataCU*& best, TComDataCU*& temp, uint32_t depth, uint32_t width, uint32_t height,
                           uint32_t splitCode, int splitRestriction)
{
  m_counters.nodes++;
  m_pcPredSearch->beginCuNode();
  TComPic* pic = best->getPic();
  TComSlice* slice = best->getSlice();
  const TComSPS* sps = slice->getSPS();
  const TComPPS* pps = slice->getPPS();
  const ChannelType chType = slice->getTextType();
  const bool intraSlice = slice->isIntra();
  const uint32_t ctuSize = sps->getCTUSize();
  const uint32_t wc = xSizeClass(width);
  const uint32_t hc = xSizeClass(height);
  const uint32_t ctuRsAddr = best->getCtuRsAddr();
  const uint32_t zIdx = best->getZorderIdxInCtu();
  const bool reduced = best->isReducedResolution(chType);
  const uint32_t btDepth = TComDataCU::countBTLevels(splitCode);
  const TComDataCU* ctu = pic->getCtu(ctuRsAddr);
  const uint32_t x4 = (best->getCUPelX() - ctu->getCUPelX()) / MIN_PU_SIZE;
  const uint32_t y4 = (best->getCUPelY() - ctu->getCUPelY()) / MIN_PU_SIZE;
  TComYuv* org = m_ppcOrigYuv[wc][hc];

  // 1. Set-up.
  best->setSplitRestriction(splitRestriction);
  temp->setSplitRestriction(splitRestriction);
  org->loadFromPicture(reduced ? pic->getPicYuvReducedOrg() : pic->getPicYuvOrg(), int(ctuRsAddr), zIdx, reduced);
  pic->setCodedMapRect(0, x4, y4, width / MIN_PU_SIZE, height / MIN_PU_SIZE);

  // 2. Route: a quadtree node starts its area afresh; [z, z + n) is half-open.
  if (btDepth == 0)
  {
    const uint32_t units = (ctuSize >> (depth + 2)) * (ctuSize >> (depth + 2));
    for (uint32_t p = zIdx; p < zIdx + units && p < TEncSearch::ROUTE_POSITIONS; p++)
    {
      for (uint32_t w = 0; w < uint32_t(NUM_SIZE_CLASSES); w++)
      {
        for (uint32_t h = 0; h < uint32_t(NUM_SIZE_CLASSES); h++)
        {
          m_pcPredSearch->resetRouteCount(p, w, h);
        }
      }
    }
  }
  uint32_t keys[3] = {};
  xRouteKeys(best, width, height, splitRestriction, keys);
  const uint32_t route = DECISION_PRUNING ? m_pcPredSearch->lookupSavedRoute(zIdx, wc, hc, btDepth, keys)
                                          : TEncSearch::ROUTE_NOT_REUSABLE;
  for (TComDataCU* cu : { best, temp })
  {
    cu->setRouteIdx(route);
    for (uint32_t i = 0; i < 3; i++)
    {
      cu->setRouteKey(i, keys[i]);
    }
  }
  auto routeField = [&](int field) { return m_pcPredSearch->getRouteField(field, route, zIdx, wc, hc); };
  const uint8_t routeState = routeField(TEncSearch::ROUTE_STATE);
  const bool saved = routeState == 2;
  if (saved)
  {
    m_counters.savedRouteHits++;
  }

  // 3. Costs and QPs.
  for (double& cost : m_bestInterCost)
  {
    cost = BEST_INTER_COST_RESET;
  }
  double unsplitCost = MAX_DOUBLE;
  const int baseQp = xComputeAdaptiveQp(best, depth);
  NodeQpRange qpRange = xUnsplitQpRange(best, temp, depth, width, height, baseQp);
  const int codedQp = best->getCodedQP();
  const bool qgStart = xAreaDepth(depth, width, height) <= 2 * pps->getMaxCuDQPDepth();

  // 4. Depth range.
  uint32_t minDepth = 0;
  uint32_t maxDepth = CabacSyntax::getMaxQtDepth(slice);
  if (m_pcEncCfg->getLCTUFast())
  {
    best->getNeighbourDepthRange(minDepth, maxDepth, 0);
  }

  const BlockEdges edges = xBlockEdges(best, width, height);
  bool earlyDetectionSkipMode = false;

  // 5. The mode search, unless the block crosses the picture, lies above the minimum
  // depth or is wider than the largest CU.
  if (!edges.crossesPicture && depth >= minDepth && width <= uint32_t(MAX_CU_SIZE))
  {
    m_counters.modeSearchNodes++;
    // 6. History and the reduced-resolution QP offset.
    const bool wasSkip = pic->getBlockDecision(TComPic::BLOCK_DECIDED_SKIP, zIdx, width, height);
    const bool wasIntra = pic->getBlockDecision(TComPic::BLOCK_DECIDED_INTRA, zIdx, width, height);
    const bool wasInter = pic->getBlockDecision(TComPic::BLOCK_DECIDED_INTER, zIdx, width, height);
    if (reduced && chType == CHANNEL_TYPE_LUMA && qpRange.minQp == baseQp)
    {
      qpRange.minQp = reducedResolutionQp(qpRange.minQp, sps->getQpBDOffset(CHANNEL_TYPE_LUMA));
      qpRange.maxQp = reducedResolutionQp(qpRange.maxQp, sps->getQpBDOffset(CHANNEL_TYPE_LUMA));
    }

    const uint8_t savedAffine = routeField(TEncSearch::ROUTE_AFFINE_FLAG);
    const uint8_t savedFruc = routeField(TEncSearch::ROUTE_FRUC_MODE);
    const uint8_t savedMerge = routeField(TEncSearch::ROUTE_MERGE_FLAG);
    const uint8_t savedImv = routeField(TEncSearch::ROUTE_IMV_FLAG);
    const uint8_t savedIc = routeField(TEncSearch::ROUTE_IC_FLAG);
    const uint8_t savedEmt = routeField(ROUTE_EMT_FLAG);
    const uint8_t savedNsst = routeField(ROUTE_NSST_INDEX);

    // The trial set-up of one QP of the loops: lossless trial, luma-level lambda, chroma
    // QP adjustment, trial CU initialisation.
    struct Trial
    {
      int qp;
      bool lossless;
    };
    auto startTrial = [&](int qp) {
      Trial t;
      t.lossless = qpRange.addLossless && qp == qpRange.minQp;
      t.qp = t.lossless ? qpRange.lowestQp : qp;
      if (m_pcEncCfg->getLumaLevelToDeltaQPMapping().isEnabled() && qgStart)
      {
        m_pcSliceEncoder->lambdaForQp(slice, Clip3(-sps->getQpBDOffset(CHANNEL_TYPE_LUMA), MAX_QP,
                                                   baseQp - m_lumaQPOffset));
      }
      m_cuChromaQpOffsetIdxPlus1 = 0;
      if (slice->getUseChromaQpAdj())
      {
        const int log2MinQt = int(CabacSyntax::log2Side(CabacSyntax::getMinQtSize(slice)));
        const int log2Ctu = int(CabacSyntax::log2Side(ctuSize));
        const int s = log2MinQt + std::max(0, log2Ctu - log2MinQt - int(pps->getDiffCuChromaQpOffsetDepth()));
        const int x = int(best->getCUPelX());
        const int y = int(best->getCUPelY());
        m_cuChromaQpOffsetIdxPlus1 = ((x >> s) + (y >> s)) % (pps->getChromaQpOffsetListLen() + 1);
      }
      temp->initTrialCU(depth, t.qp, t.lossless);
      return t;
    };

    // 7. Inter QP loop.
    if (!intraSlice)
    {
      const int icPasses = slice->getApplyIC() ? 2 : 1;
      for (int qp = qpRange.minQp; qp <= qpRange.maxQp; qp++)
      {
        const Trial t = startTrial(qp);
        auto reinit = [&]() { temp->initTrialCU(depth, t.qp, t.lossless); };
        for (int p = 0; p < icPasses; p++)
        {
          const uint8_t ic = p != 0 ? 1 : 0;
          // A saved route's merge or IC choice rules out this inter check as it does the
          // one below.
          const bool savedRulesOutInter = saved && (savedMerge != 0 || ic != savedIc);
          if (m_pcEncCfg->getUseEarlySkipDetection() && !savedRulesOutInter)
          {
            temp->setICFlagSubParts(ic);
            m_counters.interChecks[0]++;
            xTryInterAmvp(best, temp, 0);
            reinit();
          }
          if (p == 0)
          {
            if (sps->getUseAffine() && !wasIntra && !(saved && savedAffine == 0))
            {
              m_counters.affineMergeChecks++;
              xTryAffineMerge(best, temp);
              reinit();
            }
            xTryMergeSkip(best, temp, &earlyDetectionSkipMode);
            reinit();
          }
          if (sps->getUseFRUCMgrMode() && !wasIntra && !(saved && savedFruc == 0))
          {
            temp->setICFlagSubParts(ic);
            xTryFrucMerge(best, temp);
            reinit();
          }
          if (!m_pcEncCfg->getUseEarlySkipDetection() && !wasSkip && !wasIntra && !savedRulesOutInter)
          {
            temp->setICFlagSubParts(ic);
            m_counters.interChecks[0]++;
            xTryInterAmvp(best, temp, 0);
            reinit();
          }
        }
        if (m_pcEncCfg->getIMV() && !wasIntra && !wasSkip && !(saved && (savedImv == 0 || savedMerge != 0)))
        {
          for (int precision = 1; precision <= 2; precision++)
          {
            if (precision == 2 && !(m_bestInterCost[1] <= IMV_FOUR_SAMPLE_RATIO * m_bestInterCost[0]))
            {
              break;
            }
            for (int p = 0; p < icPasses; p++)
            {
              const uint8_t ic = p != 0 ? 1 : 0;
              if (saved && ic != savedIc)
              {
                continue;
              }
              temp->setICFlagSubParts(ic);
              m_counters.interChecks[precision]++;
              xTryInterAmvp(best, temp, precision);
              reinit();
            }
          }
        }
      }
    }

    // 8. Intra QP loop.
    if (earlyDetectionSkipMode)
    {
      m_counters.earlySkips++;
    }
    else
    {
      const bool fastInterEmt = m_pcEncCfg->getInterEMT() && m_pcEncCfg->getFastInterEMT();
      bool skipEmt = false;
      for (int qp = qpRange.minQp; qp <= qpRange.maxQp; qp++)
      {
        const Trial t = startTrial(qp);
        double intraCost = 0;
        double bestInterCost = MAX_DOUBLE;
        bool tryIntra = true;
        if (!intraSlice)
        {
          tryIntra = !m_pcEncCfg->getDisableIntraPUsInInterSlices() && !wasInter && xHasRootCbf(best);
          if (fastInterEmt)
          {
            bestInterCost = best->getTotalCost();
          }
        }
        if (tryIntra && !xIntraCheckDeclines(temp))
        {
          xMeasureInterSatd(best, temp, width, height);
          const uint32_t interSatd = temp->getInterSatd();
          const uint32_t nsstPasses =
              sps->getUseNSST() ? ((chType == CHANNEL_TYPE_CHROMA && (width < 8 || height < 8)) ? 1 : 4) : 1;
          const uint32_t emtPasses =
              (width <= 64 && height <= 64 && sps->getUseIntraEMT() && chType == CHANNEL_TYPE_LUMA) ? 2 : 1;
          for (uint32_t nsst = 0; nsst < nsstPasses; nsst++)
          {
            if (saved && nsst != 0 && nsst != savedNsst)
            {
              continue;
            }
            int numNonZero = -1;  // -1: no intra check reported
            for (uint32_t emt = 0; emt < emtPasses; emt++)
            {
              if (saved && emt != savedEmt)
              {
                continue;
              }
              if (emt == 1 && skipEmt && fastInterEmt)
              {
                continue;
              }
              temp->setEmtCuFlagSubParts(uint8_t(emt));
              temp->setReducedResolution(chType, best->isReducedResolution(chType));
              temp->setSecondaryTransformIdxSubParts(chType, uint8_t(nsst));
              if (!intraSlice)
              {
                temp->setSecondaryTransformIdxSubParts(CHANNEL_TYPE_CHROMA, uint8_t(nsst));
              }
              if (!(best->isInter(0) && !intraSlice && temp->getInterSatd() == 0))
              {
                m_counters.intraChecks++;
                xTryIntra(best, temp, intraCost, numNonZero);
              }
              if (emt == 0 && !best->isIntra(0) && fastInterEmt && bestInterCost < MAX_DOUBLE &&
                  intraCost > SKIP_EMT_RATIO * bestInterCost)
              {
                skipEmt = true;
              }
              temp->initTrialCU(depth, t.qp, t.lossless);
              temp->setInterSatd(interSatd);
            }
            if (best->isIntra(0) && numNonZero == 0)
            {
              break;
            }
          }
        }
        // PCM, never for reduced-resolution blocks nor in the chroma tree of an I slice
        // (the record keeps one PCM flag, the luma tree's).
        const uint32_t pcmMin = 1u << sps->getPCMLog2MinSize();
        const uint32_t pcmMax = 1u << sps->getPCMLog2MaxSize();
        if (sps->getUsePCM() && width >= pcmMin && width <= pcmMax && !reduced &&
            !(intraSlice && chType == CHANNEL_TYPE_CHROMA))
        {
          const uint32_t rawBits = pcmRawBits(width, height, best->getChromaFormat(),
                                              sps->getBitDepth(CHANNEL_TYPE_LUMA), sps->getBitDepth(CHANNEL_TYPE_CHROMA));
          if (best->getTotalBits() > rawBits ||
              m_pcRdCost->computeRdCost(rawBits, 0, DIST_DEFAULT) < best->getTotalCost())
          {
            m_counters.pcmChecks++;
            xTryPcm(best, temp);
            temp->initTrialCU(depth, t.qp, t.lossless);
          }
        }
      }
    }

    // 9. OBMC and KLT re-check of an inter best with residual.
    if (sps->getUseInterKLT() && best->getTotalCost() < MAX_DOUBLE && !best->isIntra(0) && xHasRootCbf(best))
    {
      m_counters.obmcRechecks++;
      xTryObmc(best, temp, true);
      temp->initTrialCU(depth, best->getQP(0), false);
    }

    // 10. The unsplit result with the syntax that ends the tree here.
    if (best->getTotalCost() < MAX_DOUBLE)
    {
      m_pcRDGoOnSbacCoder->load(xRdCoder(width, height, 1));
      m_pcEntropyCoder->resetBits();
      if (btDepth == 0)
      {
        m_pcEntropyCoder->encodeQtSplitFlag(best, 0, depth, true);
      }
      const uint32_t maxBTSize = CabacSyntax::getMaxBTSize(slice);
      if (width <= maxBTSize && height <= maxBTSize && (width > 4 || height > 4) &&
          btDepth < CabacSyntax::getMaxBTDepth(best, 0))
      {
        m_pcEntropyCoder->encodeBTSplitMode(best, 0, width, height, true);
      }
      best->setTotalBits(best->getTotalBits() + m_pcEntropyCoder->getNumberOfWrittenBits());
      best->setTotalBins(best->getTotalBins() + xGoOnBins());
      xSetDefaultRdCost(best);
      unsplitCost = best->getTotalCost();
      xRdCoder(width, height, 1)->load(m_pcRDGoOnSbacCoder);

      if (routeState == 1)
      {
        auto store = [&](int field, uint8_t value) {
          m_pcPredSearch->setRouteField(field, route, zIdx, wc, hc, value);
        };
        store(ROUTE_EMT_FLAG, best->getEmtCuFlag(0));
        // The value the CU's three-valued transform index codes: its luma EMT TU index.
        store(TEncSearch::ROUTE_TERNARY_INDEX, best->getEmtTuIdx(0, COMPONENT_Y));
        store(ROUTE_NSST_INDEX, best->getSecondaryTransformIdx(chType, 0));
        if (!best->isIntra(0))
        {
          store(TEncSearch::ROUTE_FRUC_MODE, best->getFRUCMgrMode(0));
          store(TEncSearch::ROUTE_IMV_FLAG, best->getiMVFlag(0));
          store(TEncSearch::ROUTE_IC_FLAG, best->getICFlag(0));
          store(TEncSearch::ROUTE_MERGE_FLAG, best->getMergeFlag(0));
          store(TEncSearch::ROUTE_AFFINE_FLAG, best->isAffine(0) ? 1 : 0);
          store(TEncSearch::ROUTE_INTER_DIR, best->getInterDir(0));
        }
        store(TEncSearch::ROUTE_STATE, 2);
      }
      if (pps->getUseDQP())
      {
        best->setCodedQP(best->getQP(0));
      }
    }
  }

  // 11. Lossless CUs keep their original samples.
  const bool mustSplit = depth < minDepth || edges.crossesPicture;
  if (best->getTotalCost() < MAX_DOUBLE && pps->getTransquantBypassEnabledFlag() && best->getCUTransquantBypass(0) &&
      !best->getPCMFlag(0))
  {
    xCopyOriginalToPcmSamples(best, org);
  }

  // 12. Split QP range and decision history.
  int splitMinQp = 0;
  int splitMaxQp = 0;
  xSplitQpRange(temp, depth, width, height, baseQp, splitMinQp, splitMaxQp);
  if (!mustSplit && best->getTotalCost() < MAX_DOUBLE)
  {
    if (best->getSkipFlag(0))
    {
      pic->setBlockDecision(TComPic::BLOCK_DECIDED_SKIP, zIdx, width, height, true);
    }
    if (best->isInter(0))
    {
      pic->setBlockDecision(TComPic::BLOCK_DECIDED_INTER, zIdx, width, height, true);
    }
    else if (best->isIntra(0))
    {
      pic->setBlockDecision(TComPic::BLOCK_DECIDED_INTRA, zIdx, width, height, true);
    }
  }

  // Whether the quadtree split is allowed (before the fast rules of the split trials).
  const bool subBranch =
      mustSplit || !((m_pcEncCfg->getUseEarlyCU() && best->getTotalCost() < MAX_DOUBLE && best->getSkipFlag(0)) ||
                     (m_pcEncCfg->getLCTUFast() && depth >= maxDepth));
  const uint32_t minQtSize = CabacSyntax::getMinQtSize(slice);
  bool quadSplitAllowed = btDepth == 0 && subBranch &&
                          (!m_bFastDeltaQP || width > xFastDeltaQpMaxSize(best) || edges.crossesPicture) &&
                          (width > minQtSize || edges.crossesPicture) &&
                          !((edges.bottomOnly || edges.rightOnly) && depth >= CabacSyntax::getMaxBTSizeDepth(slice));

  // 13. Binary and triple splits.
  xSearchBinaryTripleSplits(best, temp, depth, width, height, splitCode, mustSplit, splitMinQp, splitMaxQp, codedQp,
                            unsplitCost, quadSplitAllowed);

  // 14. Quadtree split.
  if (quadSplitAllowed)
  {
    const uint32_t uiWidth = width;
    const uint32_t uiHeight = height;
    assert(uiWidth == uiHeight);
    (void)uiWidth;
    (void)uiHeight;
    m_counters.quadSplitTrials++;
    const uint32_t subWidth = width / 2;
    const uint32_t subHeight = height / 2;
    const uint32_t swc = wc - 1;
    const uint32_t shc = hc - 1;
    TComDataCU*& subBest = m_ppcBestCU[swc][shc];
    TComDataCU*& subTemp = m_ppcTempCU[swc][shc];
    for (int qp = splitMinQp; qp <= splitMaxQp; qp++)
    {
      temp->initTrialCU(depth, qp, false);
      if (pps->getUseDQP())
      {
        for (TComDataCU* sub : { subBest, subTemp })
        {
          // Each part's initialisation below writes the contents again.
          sub->initQuadSubCU(temp, 0, depth + 1, qp, false);
          sub->setCodedQP(codedQp);
          sub->setQuantGroupZorderIdx(temp->getQuantGroupZorderIdx());
          sub->setQpPredictionReference(temp->getQpPredictionReference());
        }
      }
      for (uint32_t part = 0; part < 4; part++)
      {
        // The best record may be stored as it is (a part outside the picture, or one
        // without any result); the trial record and the spare start every use with
        // initTrialCU.
        subBest->initQuadSubCU(temp, part, depth + 1, qp);
        subTemp->initQuadSubCU(temp, part, depth + 1, qp, false);
        m_ppcSpareCU[swc][shc]->initQuadSubCU(temp, part, depth + 1, qp, false);
        if (xPartOriginInside(subBest, subBest->getCUPelX(), subBest->getCUPelY()))
        {
          xRdCoder(subWidth, subHeight, 0)->load(part == 0 ? xRdCoder(width, height, 0)
                                                           : xRdCoder(subWidth, subHeight, 1));
          xSearchCuTree(subBest, subTemp, depth + 1, subWidth, subHeight, 0, 0);
          temp->copyFromQuadSubCU(subBest, part, depth + 1, subWidth, subHeight, false);
          if (pps->getUseDQP())
          {
            temp->setCodedQP(subBest->getCodedQP());
            subBest->setCodedQP(temp->getCodedQP());
            subTemp->setCodedQP(temp->getCodedQP());
          }
          assert(subBest->getTotalNumPart() * part == subBest->getZorderIdxInCtu() - temp->getZorderIdxInCtu());
          xCopySubCuResultToTemp(temp->getZorderIdxInCtu(), subBest->getZorderIdxInCtu(), width, height, 0);
        }
        else
        {
          subBest->storeToCtu(depth + 1, subWidth, subHeight);
          temp->copyFromQuadSubCU(subBest, part, depth + 1, subWidth, subHeight, false);
          pic->addCodedAreaInCTU(int(subWidth * subHeight));
        }
      }

      m_pcRDGoOnSbacCoder->load(xRdCoder(subWidth, subHeight, 1));
      if (!mustSplit)
      {
        m_pcEntropyCoder->resetBits();
        if (width <= uint32_t(MAX_CU_SIZE))
        {
          m_pcEntropyCoder->encodeQtSplitFlag(temp, 0, depth, true);
        }
        temp->setTotalBits(temp->getTotalBits() + m_pcEntropyCoder->getNumberOfWrittenBits());
        temp->setTotalBins(temp->getTotalBins() + xGoOnBins());
      }
      xSetDefaultRdCost(temp);
      xFinishSplitQuantGroup(temp, depth, width, height);
      xRdCoder(width, height, 2)->load(m_pcRDGoOnSbacCoder);
      xApplySliceByteLimit(best);
      // The node's size: partition 0 of the trial holds the first sub-block's size.
      xKeepBestCandidate(best, temp, width, height);
      pic->setCodedMapRect(0, x4, y4, width / MIN_PU_SIZE, height / MIN_PU_SIZE);
      pic->addCodedAreaInCTU(-int(width * height));
    }
  }

  // 15. The node's result into the CTU and the picture.
  best->storeToCtu(depth, width, height);
  pic->setCodedMapRect(1, x4, y4, width / MIN_PU_SIZE, height / MIN_PU_SIZE);
  pic->addCodedAreaInCTU(int(width * height));
  xCopyBestToPicture(pic, ctuRsAddr, zIdx, depth, depth, width, height, reduced);
}

void TEncCu::xMeasureInterSatd(TComDataCU* best, TComDataCU* temp, uint32_t width, uint32_t height)
{
  temp->setInterSatd(UINT32_MAX);
  if (best->getSlice()->isIntra() || !best->isInter(0))
  {
    return;
  }
  const uint32_t wc = xSizeClass(width);
  const uint32_t hc = xSizeClass(height);
  TComYuv* pred = m_ppcPredYuvTemp[wc][hc];
  m_pcPredSearch->predictInterPartition(best, pred, false);
  m_pcPredSearch->applyOverlappedBlockMC(best, pred, m_ppcObmcYuv[wc][hc], false, false);
  const TComYuv* org = m_ppcOrigYuv[wc][hc];
  const TComSPS* sps = best->getSlice()->getSPS();
  const Distortion satd = m_pcRdCost->getBlockDistortion(
      sps->getBitDepth(CHANNEL_TYPE_LUMA), pred->getPlane(COMPONENT_Y), int(pred->getWidth(COMPONENT_Y)),
      org->getPlane(COMPONENT_Y), int(org->getWidth(COMPONENT_Y)), int(width), int(height), COMPONENT_Y,
      best->getCUTransquantBypass(0) ? DIST_SAD : DIST_HADAMARD, nullptr, 0, best->getChromaFormat());
  temp->setInterSatd(uint32_t(std::min<Distortion>(satd, UINT32_MAX - 1)));
}
