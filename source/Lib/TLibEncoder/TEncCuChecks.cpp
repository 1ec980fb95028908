// TEncCu: the mode checks other than the merge family (intra, PCM, AMVP inter with its
// OBMC variants, the OBMC re-check, affine merge), the protocol that closes every check
// and keeps the cheaper of best and trial CU, and the services around the checks.
//
// Every check fills the trial CU of the node's size, codes it through the RD go-on
// coder for its rate and leaves the cheaper of the two CUs in best.

#include "TEncCu.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <utility>

#include "TEncEntropy.h"
#include "TEncSbac.h"
#include "TEncSearch.h"
#include "TEncTop.h"
#include "TLibCommon/TComCabacSyntax.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComPrediction.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComTrQuant.h"

// ---- closing protocol ----

void TEncCu::xAddDeltaQpCost(TComDataCU* cu)
{
  const TComSlice* slice = cu->getSlice();
  const TComPPS* pps = slice->getPPS();
  if (!pps->getUseDQP())
  {
    return;
  }
  // A CU deeper than the quantisation-group size lies inside a group whose delta QP is
  // priced where the group is decided.
  if (cu->getBTSizeDelta(0) + 2 * cu->getDepth(0) > 2 * pps->getMaxCuDQPDepth())
  {
    // A quadtree level counts as two steps here, which puts it on one scale with the size delta.
    // For a maximum delta-QP depth of 1, a CU at depth 1 with a size delta of 1 gives 1 + 2 = 3 >
    // 2 and leaves unpriced, while a size delta of 0 gives 2 and goes on.
    return;
  }
  bool hasResidual = false;
  if (slice->isIntra())
  {
    hasResidual = slice->getTextType() == CHANNEL_TYPE_LUMA
                      ? cu->getCbf(0, COMPONENT_Y) != 0
                      : cu->getChromaFormat() != CHROMA_400 &&
                            (cu->getCbf(0, COMPONENT_Cb) != 0 || cu->getCbf(0, COMPONENT_Cr) != 0);
  }
  else
  {
    hasResidual = xHasRootCbf(cu);
  }
  if (hasResidual)
  {
    // The bit counter restarts so that it holds the delta-QP bits alone, which are then added to
    // the total already in the CU. The cost has to be derived again because it was based on the
    // smaller total.
    m_pcEntropyCoder->resetBits();
    m_pcEntropyCoder->encodeDeltaQp(cu, 0);
    cu->setTotalBits(cu->getTotalBits() + m_pcEntropyCoder->getNumberOfWrittenBits());
    cu->setTotalBins(cu->getTotalBins() + xGoOnBins());
    xSetDefaultRdCost(cu);
    return;
  }
  assert((slice->isIntra() || slice->getTextType() == CHANNEL_TYPE_LUMA) && "getTextType() == CHANNEL_TYPE_LUMA");
  // Without a residual no delta QP is coded, so the CU takes the predicted QP over its whole area;
  // keeping the trial's own QP would leave a value that the bitstream does not carry.
  cu->fillQPInRect(cu->getPredictedQP(0), 0, cu->getWidth(0), cu->getHeight(0));
}

// Makes a cheaper trial the new best by swapping the caller's two CU pointers together with the
// prediction and reconstruction buffers of that size class. No samples are copied, and each CU
// stays paired with its buffers. After a win temp refers to the former best, and a pointer fetched
// earlier from a swapped Temp table now points at the best's samples, so a caller that runs
// another trial has to look it up again.
void TEncCu::xKeepBestCandidate(TComDataCU*& best, TComDataCU*& temp, uint32_t width, uint32_t height)
{
  // Strictly lower cost only: a tie keeps the earlier candidate.
  if (!(temp->getTotalCost() < best->getTotalCost()))
  {
    return;
  }
  // A width or height of 0 asks for the trial's own size; both are replaced even if just one of
  // them is 0.
  if (width == 0 || height == 0)
  {
    width = temp->getWidth(0);
    height = temp->getHeight(0);
  }
  const uint32_t w = xSizeClass(width);
  const uint32_t h = xSizeClass(height);
  std::swap(best, temp);
  std::swap(m_ppcPredYuvBest[w][h], m_ppcPredYuvTemp[w][h]);
  std::swap(m_ppcRecoYuvBest[w][h], m_ppcRecoYuvTemp[w][h]);
  // Slot 1 holds the coder state that belongs to best and slot 2 that of the trial, so the
  // winner's state follows the swap. The trial's end state must therefore be in slot 2 before this
  // call, as xTryIntra and xTryPcm arrange it.
  xRdCoder(width, height, 1)->load(xRdCoder(width, height, 2));
}

// Ends a trial in a fixed order: delta QP is priced first because it changes the cost that is
// compared, then the cheaper CU is kept, then temp is reset. Because of that reset, a caller that
// runs several trials has to set the mode fields again for the next one.
void TEncCu::xCloseTrial(TComDataCU*& best, TComDataCU*& temp)
{
  // These are read before the comparison: if the trial wins, temp refers to the former best, and
  // the next trial would inherit that CU's QP, depth and bypass flag.
  const int qp = temp->getQP(0);
  const uint32_t depth = temp->getDepth(0);
  const bool bypass = temp->getCUTransquantBypass(0) != 0;
  xAddDeltaQpCost(temp);
  xKeepBestCandidate(best, temp);
  temp->initTrialCU(depth, qp, bypass);
}

// ---- inter checks ----

void TEncCu::xTryInterAmvp(TComDataCU*& best, TComDataCU*& temp, int mvPrecision)
{
  // Motion is searched once and the result is coded up to twice, with and without overlapped block
  // motion compensation (OBMC). The search leaves the overlapped prediction in the Temp buffer and
  // the plain one in preObmc, and the SAD of the two against the original decides which variants
  // get a residual trial.
  const uint32_t width = temp->getWidth(0);
  const uint32_t height = temp->getHeight(0);
  if (m_bFastDeltaQP && width > xFastDeltaQpMaxSize(temp))
  {
    return;
  }
  const uint32_t w = xSizeClass(width);
  const uint32_t h = xSizeClass(height);
  const uint32_t depth = temp->getDepth(0);
  TComYuv* org = m_ppcOrigYuv[w][h];
  TComYuv* preObmc = m_ppcPreObmcYuv[w][h];

  temp->setPredModeSubParts(MODE_INTER);
  temp->setChromaQpAdjSubParts(temp->getCUTransquantBypass(0) ? 0 : uint8_t(m_cuChromaQpOffsetIdxPlus1));
  temp->setOBMCFlagSubParts(1);
  temp->setiMVFlagSubParts(uint8_t(mvPrecision));
  const uint8_t icFlag = temp->getICFlag(0);
  m_pcPredSearch->searchInterPrediction(temp, best, org, m_ppcPredYuvTemp[w][h], m_ppcResiYuvTemp[w][h], preObmc,
                                        m_ppcObmcYuv[w][h]);
  // At integer or four-sample precision a CU without an MVD is the quarter-sample CU.
  if (mvPrecision != 0 && !temp->hasNonZeroMvd())
  {
    // No cost has been computed at this point, so m_bestInterCost keeps its earlier value for this
    // precision.
    return;
  }

  TComDataCU* spare = xSpareCU(width, height);
  // The searched CU is parked in the spare because xCloseTrial resets temp after the first variant
  // and may swap it with best. Both variants start from this copy.
  spare->initTrialCU(depth, temp->getQP(0), temp->getCUTransquantBypass(0) != 0);
  spare->copyFromQuadSubCU(temp, 0, depth, width, height, false);

  bool withObmc = true;
  bool withoutObmc = true;
  if (!temp->getSlice()->getSPS()->getUseOBMC())
  {
    withObmc = false;
  }
  else if (temp->isIntra(0) || temp->getMergeFlag(0) || width * height > 256)
  {
    // A 16x16 block has exactly 256 samples and still goes through the SAD test below; a 16x32
    // block is coded with OBMC alone.
    withoutObmc = false;
  }
  else
  {
    const int sadWith = org->sumAbsDiffLuma(m_ppcPredYuvTemp[w][h]);
    const int sadWithout = org->sumAbsDiffLuma(preObmc);
    // The plain variant is tried when overlapping raised the SAD, and the overlapped one is
    // dropped if the plain prediction is exact as well. SADs of 900 with and 1000 without give
    // OBMC alone, 1000 and 900 give both variants, 5 and 0 give the plain one alone.
    withoutObmc = sadWith > sadWithout;
    withObmc = !(sadWith > sadWithout && sadWithout == 0);
  }
  // The overlapped variant has to come first: its prediction has been in the Temp buffer since the
  // search, and the plain variant overwrites that buffer.
  for (int obmc = 1; obmc >= 0; obmc--)
  {
    if (!(obmc ? withObmc : withoutObmc))
    {
      continue;
    }
    temp->copyFromQuadSubCU(spare, 0, depth, width, height, false);
    if (!obmc)
    {
      // The table is read after a possible swap, so the plain prediction lands in the buffer that
      // belongs to temp now.
      preObmc->copyIntoPart(m_ppcPredYuvTemp[w][h], 0);
    }
    temp->setOBMCFlagSubParts(uint8_t(obmc));
    temp->setICFlagSubParts(icFlag);
    m_pcPredSearch->codeInterResidualRd(temp, org, m_ppcPredYuvTemp[w][h], m_ppcResiYuvTemp[w][h],
                                        m_ppcResiYuvBest[w][h], m_ppcRecoYuvTemp[w][h], false,
                                        best->getTotalCost());
    xSetDefaultRdCost(temp);
    // Recorded before xCloseTrial, so the figure leaves out the delta-QP bits added there and
    // counts even if the trial loses to best. Afterwards temp no longer holds this CU.
    m_bestInterCost[mvPrecision] = std::min(m_bestInterCost[mvPrecision], temp->getTotalCost());
    xCloseTrial(best, temp);
  }
}

// Predicts from the motion already stored in the CU and blends the result by OBMC. It passes false
// to predictInterPartition where xPredictInterWithObmc passes true, so the two helpers are not
// interchangeable. The flag is set before the overlap because a CU that xTryObmc copied from best
// can arrive with it at 0.
void TEncCu::xPredictWithOwnMotion(TComDataCU* cu, TComYuv* pred)
{
  const uint32_t w = xSizeClass(cu->getWidth(0));
  const uint32_t h = xSizeClass(cu->getHeight(0));
  m_pcPredSearch->predictInterPartition(cu, pred, false);
  cu->setOBMCFlagSubParts(1);
  m_pcPredSearch->applyOverlappedBlockMC(cu, pred, m_ppcObmcYuv[w][h], false, false);
}

// Codes the motion of the current best again with OBMC on, and with the inter KLT trial if asked,
// to see whether the same CU gets cheaper. It handles square blocks and takes everything from
// best, which must already hold a decided inter CU. Temp is not reset at the end; the caller has
// to do that before another trial.
void TEncCu::xTryObmc(TComDataCU*& best, TComDataCU*& temp, bool interKltTrial)
{
  const uint32_t width = best->getWidth(0);
  const uint32_t height = best->getHeight(0);
  if (width != height || (m_bFastDeltaQP && width > xFastDeltaQpMaxSize(best)))
  {
    return;
  }
  const uint32_t w = xSizeClass(width);
  const uint32_t h = xSizeClass(height);
  temp->copyAllFrom(best, 0, best->getDepth(0));
  xPredictWithOwnMotion(temp, m_ppcPredYuvTemp[w][h]);
  TEncSearch::setInterKltTrial(interKltTrial);
  m_pcPredSearch->codeInterResidualRd(temp, m_ppcOrigYuv[w][h], m_ppcPredYuvTemp[w][h], m_ppcResiYuvTemp[w][h],
                                      m_ppcResiYuvBest[w][h], m_ppcRecoYuvTemp[w][h], false, best->getTotalCost());
  // The switch is static, so it outlives this call; left on, it would also apply to later residual
  // trials of other checks.
  TEncSearch::setInterKltTrial(false);
  if (best->getSkipFlag(0))
  {
    // A skip CU copied from best can gain a residual when it is coded again, and then its skip
    // flag has to fall. If best was not a skip CU, the copied flag stays as it is.
    temp->setSkipFlagSubParts(xHasRootCbf(temp) ? 0 : 1);
  }
  xAddDeltaQpCost(temp);
  xKeepBestCandidate(best, temp);
}

void TEncCu::xTryAffineMerge(TComDataCU*& best, TComDataCU*& temp)
{
  assert(temp->getSlice()->getSliceType() != I_SLICE && "rpcTempCU->getSlice()->getSliceType() != I_SLICE");
  const uint32_t width = temp->getWidth(0);
  const uint32_t height = temp->getHeight(0);
  // The limit is on the area: 8x8 and 4x16 have 64 samples and pass, 4x8 has 32 and is refused.
  if (m_bFastDeltaQP || width * height < 64)
  {
    return;
  }
  // Control points: list 0 in entries 0..2, list 1 in 3..5.
  MvRefPair controlPoints[2 * 3];
  uint8_t interDir = 0;
  int numCandidates = 0;
  int neighbourAffineParam = 0;
  temp->deriveAffineMergeCandidate(controlPoints, interDir, numCandidates, neighbourAffineParam);
  assert((neighbourAffineParam == 0 || neighbourAffineParam == 1) &&
         "neighborAffineParam == 0 || neighborAffineParam == 1");
  if (numCandidates == -1)
  {
    return;
  }
  const uint32_t w = xSizeClass(width);
  const uint32_t h = xSizeClass(height);
  const bool bypass = temp->getCUTransquantBypass(0) != 0;
  const int passes = temp->getSlice()->getPPS()->getTransquantBypassEnabledFlag() && bypass ? 1 : 2;
  bool noResidualInPass0[1] = { false };
  for (int pass = 0; pass < passes; pass++)
  {
    for (int cand = 0; cand < numCandidates; cand++)
    {
      if (pass == 1 && noResidualInPass0[cand])
      {
        continue;
      }
      // The mode fields are written anew for each trial because xCloseTrial resets temp.
      temp->setPredModeSubParts(MODE_INTER);
      temp->setChromaQpAdjSubParts(bypass ? 0 : uint8_t(m_cuChromaQpOffsetIdxPlus1));
      temp->fillPartRectByte(1, temp->getAffineFlag(), 0, width, height);
      temp->fillPartRectByte(neighbourAffineParam != 0 ? 1 : 0, temp->getAffineParamFlag(), 0, width, height);
      temp->setMergeFlagSubParts(1, 0);
      temp->setMergeIndexSubParts(uint8_t(cand), 0);
      temp->setInterDirSubParts(interDir, 0);
      for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
      {
        temp->setAffineMotionField(0, controlPoints + 3 * l, RefPicList(l), neighbourAffineParam != 0);
      }
      // The skip pass codes the residual pass's prediction: the CU is set up alike.
      TComYuv* pred = m_ppcPredYuvTemp[w][h];
      if (pass == 0)
      {
        xPredictWithOwnMotion(temp, pred);
        // A copy outside the Temp table is needed because xCloseTrial can hand the Temp buffer to
        // best, and the skip pass would then find other samples in it.
        pred->copyPartBlockTo(&m_mergeTrialPredYuv, 0, width, height);
      }
      else
      {
        temp->setOBMCFlagSubParts(1);
        m_mergeTrialPredYuv.copyPartBlockTo(pred, 0, width, height);
      }
      m_pcPredSearch->codeInterResidualRd(temp, m_ppcOrigYuv[w][h], pred, m_ppcResiYuvTemp[w][h],
                                          m_ppcResiYuvBest[w][h], m_ppcRecoYuvTemp[w][h], pass == 1,
                                          best->getTotalCost());
      if (pass == 0)
      {
        // This has to be read before the trial is closed. A residual pass that ended without
        // coefficients already gave the skip result, so pass 1 leaves the candidate out.
        noResidualInPass0[cand] = !xHasRootCbf(temp);
      }
      temp->setSkipFlagSubParts(xHasRootCbf(temp) ? 0 : 1);
      xCloseTrial(best, temp);
    }
  }
}

// ---- intra and PCM checks ----

void TEncCu::xTryIntra(TComDataCU*& best, TComDataCU*& temp, double& cost, int& numNonZero)
{
  if (xIntraCheckDeclines(temp))
  {
    return;
  }
  const uint32_t width = temp->getWidth(0);
  const uint32_t height = temp->getHeight(0);
  TComSlice* slice = temp->getSlice();
  const ChannelType channel = slice->getTextType();
  const uint32_t w = xSizeClass(width);
  const uint32_t h = xSizeClass(height);
  TComYuv* org = m_ppcOrigYuv[w][h];
  TComYuv* pred = m_ppcPredYuvTemp[w][h];
  TComYuv* resi = m_ppcResiYuvTemp[w][h];
  TComYuv* reco = m_ppcRecoYuvTemp[w][h];

  temp->setSkipFlagSubParts(0);
  temp->setOBMCFlagSubParts(0);
  temp->setPredModeSubParts(MODE_INTRA);
  temp->setChromaQpAdjSubParts(temp->getCUTransquantBypass(0) ? 0 : uint8_t(m_cuChromaQpOffsetIdxPlus1));

  if (channel == CHANNEL_TYPE_LUMA)
  {
    m_pcPredSearch->searchLumaIntraModes(temp, org, pred, resi, reco, m_lumaResidual);
    if (temp->getTotalDistortion() == UINT32_MAX)
    {
      // The inter SATD showed that intra cannot win: nothing was evaluated.
      assert(temp->getInterSatd() == 0 && "rpcTempCU->getInterHAD()==0");
      return;
    }
    if (!slice->isIntra())
    {
      reco->storeComponentToPicture(COMPONENT_Y, temp->getPic()->getPicYuvRec(), int(temp->getCtuRsAddr()),
                                    temp->getZorderIdxInCtu());
    }
  }
  if (temp->getChromaFormat() != CHROMA_400 && (channel == CHANNEL_TYPE_CHROMA || !slice->isIntra()))
  {
    m_pcPredSearch->searchChromaIntraModes(temp, org, pred, resi, reco, m_lumaResidual);
  }

  m_pcEntropyCoder->resetBits();
  if (slice->getPPS()->getTransquantBypassEnabledFlag())
  {
    m_pcEntropyCoder->encodeTransquantBypassFlag(temp, 0, true);
  }
  m_pcEntropyCoder->encodeCuSkipFlag(temp, 0, true);
  m_pcEntropyCoder->encodePredModeFlag(temp, 0, true);
  m_pcEntropyCoder->encodeCuPrediction(temp, 0);
  m_pcEntropyCoder->encodePcmSamples(temp, 0, true);
  bool codeDeltaQp = m_bEncodeDQP;
  bool codeChromaQpAdj = m_bEncodeChromaQpAdj;
  numNonZero = 0;
  int numNonZeroNotTs = 0;
  m_pcEntropyCoder->encodeCuResidual(temp, 0, temp->getDepth(0), codeDeltaQp, codeChromaQpAdj, numNonZero,
                                     numNonZeroNotTs);
  m_bEncodeDQP = codeDeltaQp;
  m_bEncodeChromaQpAdj = codeChromaQpAdj;

  // The state is stored before delta QP is priced: those bits enter the cost, but slot 2 keeps the
  // contexts as the residual left them.
  xRdCoder(width, height, 2)->load(m_pcRDGoOnSbacCoder);
  temp->setTotalBits(m_pcEntropyCoder->getNumberOfWrittenBits());
  temp->setTotalBins(xGoOnBins());
  xSetDefaultRdCost(temp);
  xAddDeltaQpCost(temp);

  if (xSecondaryIndexUnsignalled(temp, numNonZeroNotTs))
  {
    // MAX_DOUBLE cannot be strictly lower than the cost of best, so the trial loses the comparison
    // whatever its rate, and the caller sees the same value in cost.
    temp->setTotalCost(MAX_DOUBLE);
  }

  cost = temp->getTotalCost();
  // Cost and SATD are taken before the comparison because a win turns temp into the former best.
  // The SATD is written back afterwards, so temp carries it whichever CU it refers to.
  const uint32_t interSatd = temp->getInterSatd();
  xKeepBestCandidate(best, temp);
  temp->setInterSatd(interSatd);
}

bool TEncCu::xSecondaryIndexUnsignalled(const TComDataCU* cu, int numNonZeroNotTs) const
{
  const TComSlice* slice = cu->getSlice();
  const ChannelType channel = slice->getTextType();
  // The residual coder signals the index only above this many coefficients coded with a
  // transform: 2 in the joint tree of P and B slices, 1 in either tree of an I slice.
  const int threshold = slice->isIntra() ? 1 : 2;
  if (cu->getSecondaryTransformIdx(channel, 0) == 0 || numNonZeroNotTs > threshold)
  {
    return false;
  }
  // Unsignalled, the decoder takes index 0: the coefficients would be inverted with
  // another transform, or the prediction would be smoothed otherwise.
  if (numNonZeroNotTs > 0)
  {
    return true;
  }
  if (channel != CHANNEL_TYPE_LUMA)
  {
    return false;
  }
  return TComPrediction::isReferenceSmoothingApplied(CHANNEL_TYPE_LUMA, cu->getIntraDir(CHANNEL_TYPE_LUMA, 0),
                                                     cu->getWidth(0), cu->getHeight(0), cu->getChromaFormat(),
                                                     slice->getSPS()->getIntraSmoothingDisabledFlag());
}

void TEncCu::xTryPcm(TComDataCU*& best, TComDataCU*& temp)
{
  const TComSlice* slice = temp->getSlice();
  const TComSPS* sps = slice->getSPS();
  const uint32_t width = temp->getWidth(0);
  const uint32_t height = temp->getHeight(0);
  const uint32_t pcmMin = 1u << sps->getPCMLog2MinSize();
  const uint32_t pcmMax = 1u << sps->getPCMLog2MaxSize();
  // With fast delta QP the width limit is 32, or the largest PCM size if that is smaller, but not
  // less than the smallest one. Log2 sizes 3 and 6 give max(8, min(64, 32)) = 32; a minimum log2
  // size of 6 gives 64.
  if (m_bFastDeltaQP && width > std::max(pcmMin, std::min(pcmMax, 32u)))
  {
    return;
  }
  const uint32_t w = xSizeClass(width);
  const uint32_t h = xSizeClass(height);

  temp->setSkipFlagSubParts(0);
  temp->setOBMCFlagSubParts(0);
  temp->setPCMFlagSubParts(0, temp->getDepth(0));
  temp->setPredModeSubParts(MODE_INTRA);
  temp->setChromaQpAdjSubParts(temp->getCUTransquantBypass(0) ? 0 : uint8_t(m_cuChromaQpOffsetIdxPlus1));
  m_pcPredSearch->evaluatePcmMode(temp, m_ppcOrigYuv[w][h], m_ppcPredYuvTemp[w][h], m_ppcResiYuvTemp[w][h],
                                  m_ppcRecoYuvTemp[w][h]);

  // Slot 0 supplies the starting contexts, so the bit count does not depend on what an earlier
  // check left in the go-on coder.
  m_pcRDGoOnSbacCoder->load(xRdCoder(width, height, 0));
  m_pcEntropyCoder->resetBits();
  if (slice->getPPS()->getTransquantBypassEnabledFlag())
  {
    m_pcEntropyCoder->encodeTransquantBypassFlag(temp, 0, true);
  }
  m_pcEntropyCoder->encodeCuSkipFlag(temp, 0, true);
  m_pcEntropyCoder->encodePredModeFlag(temp, 0, true);
  m_pcEntropyCoder->encodePcmSamples(temp, 0, true);
  xRdCoder(width, height, 2)->load(m_pcRDGoOnSbacCoder);

  temp->setTotalBits(m_pcEntropyCoder->getNumberOfWrittenBits());
  temp->setTotalBins(xGoOnBins());
  xSetDefaultRdCost(temp);
  xAddDeltaQpCost(temp);
  xKeepBestCandidate(best, temp);
}

// ---- services ----

void TEncCu::xCopyBestToPicture(TComPic* pic, uint32_t ctuRsAddr, uint32_t absPartIdx, uint32_t depth,
                                uint32_t cuDepth, uint32_t width, uint32_t height, bool halfRes)
{
  const uint32_t w = xSizeClass(width);
  const uint32_t h = xSizeClass(height);
  const TComYuv* reco = m_ppcRecoYuvBest[w][h];
  const TComYuv* pred = m_ppcPredYuvBest[w][h];
  TComPicYuv* picPred = pic->getPicYuvPred();
  // The difference is unsigned, so depth must be at least cuDepth; a smaller value would wrap to a
  // huge one.
  const uint32_t depthDiff = depth - cuDepth;
  if (pic->getSlice()->getTextType() == CHANNEL_TYPE_LUMA)
  {
    reco->storeToPicture(pic->getPicYuvRec(), int(ctuRsAddr), absPartIdx, depthDiff);
    // The prediction picture is optional: with a null pointer the reconstruction alone is written.
    if (picPred != nullptr)
    {
      pred->storeToPicture(picPred, int(ctuRsAddr), absPartIdx, depthDiff);
    }
    if (halfRes)
    {
      reco->storeToPicture(pic->getPicYuvReducedRec(), int(ctuRsAddr), absPartIdx, depthDiff, 0, true);
    }
    return;
  }
  // The chroma tree: Cb and Cr only.
  for (int c = 1; c < getNumberValidComponents(pic->getChromaFormat()); c++)
  {
    // Starting at component 1 keeps the luma that the luma tree wrote. With 4:0:0 there is one
    // component and the loop does not run. The halfRes request has no effect on this path.
    const ComponentID comp = ComponentID(c);
    reco->storeComponentToPicture(comp, pic->getPicYuvRec(), int(ctuRsAddr), absPartIdx, depthDiff);
    if (picPred != nullptr)
    {
      pred->storeComponentToPicture(comp, picPred, int(ctuRsAddr), absPartIdx, depthDiff);
    }
  }
}

// Places the best samples of a finished sub-block into the parent's Temp buffers, so that a split
// parent is put together piece by piece. Kind 0 lowers both size classes by one, 1 and 3 the
// height, 2 and 4 the width, while 5 and 6 lower height or width by two.
void TEncCu::xCopySubCuResultToTemp(uint32_t parentZIdx, uint32_t subZIdx, uint32_t parentWidth, uint32_t parentHeight,
                                    int kind)
{
  // Size classes of the sub-block by kind (width, height below the parent's).
  static const int WIDTH_STEP[7] = { 1, 0, 1, 0, 1, 0, 2 };
  static const int HEIGHT_STEP[7] = { 1, 1, 0, 1, 0, 2, 0 };
  assert(kind >= 0 && kind < 7);
  const uint32_t pw = xSizeClass(parentWidth);
  const uint32_t ph = xSizeClass(parentHeight);
  const uint32_t sw = pw - uint32_t(WIDTH_STEP[kind]);
  const uint32_t sh = ph - uint32_t(HEIGHT_STEP[kind]);
  const uint32_t rasterSrc = ZscanToRasterTable[subZIdx];
  const uint32_t rasterDst = ZscanToRasterTable[parentZIdx];
  assert(rasterSrc >= rasterDst && "uiRasterSrc>=uiRasterDst");
  // Both raster indices share one row length, so their difference is the sub-block's position
  // counted from the parent's corner. With 32 units in a row, a parent at 4 and a sub-block two
  // rows below at 68 give 64, the start of row 2, which is turned back into z-order for the copy.
  const uint32_t offsetIdx = g_auiRasterToZscan[rasterSrc - rasterDst];
  m_ppcRecoYuvBest[sw][sh]->copyIntoPart(m_ppcRecoYuvTemp[pw][ph], offsetIdx);
  m_ppcPredYuvBest[sw][sh]->copyIntoPart(m_ppcPredYuvTemp[pw][ph], offsetIdx);
}

void TEncCu::xCopyOriginalToPcmSamples(TComDataCU* cu, const TComYuv* org)
{
  const ChromaFormat format = cu->getChromaFormat();
  const uint32_t width = cu->getWidth(0);
  const uint32_t height = cu->getHeight(0);
  const int numComps = format == CHROMA_400 ? 1 : 3;
  for (int c = 0; c < numComps; c++)
  {
    const ComponentID comp = ComponentID(c);
    const bool chroma = comp != COMPONENT_Y;
    // A 16x8 CU has 8x4 chroma samples per plane in 4:2:0, 8x8 in 4:2:2 and 16x8 in 4:4:4.
    const uint32_t compWidth = chroma && format != CHROMA_444 ? width >> 1 : width;
    const uint32_t compHeight = chroma && format == CHROMA_420 ? height >> 1 : height;
    const Pel* src = org->getPlane(comp);
    const uint32_t stride = org->getWidth(comp);
    Pel* dst = cu->getPCMSample(comp);
    for (uint32_t y = 0; y < compHeight; y++)
    {
      // Source rows lie a full buffer width apart, while the PCM samples are packed: row y starts
      // at y * compWidth.
      std::copy(src + y * stride, src + y * stride + compWidth, dst + y * compWidth);
    }
  }
}

// Sums level statistics over the units of the CTU that are inter coded and have bit 0 of the luma
// cbf set, and passes them to the quantiser in one call. Unit u owns 16 levels from u * 16 on, so
// unit 3 covers levels 48 to 63.
void TEncCu::xCollectLevelStatistics(TComDataCU* ctu)
{
  static const int NUM_LEVEL_BINS = TComTrQuant::LEVEL_STAT_MAX + 1;
  static const int COEFFS_PER_UNIT = MIN_PU_SIZE * MIN_PU_SIZE;
  double sums[NUM_LEVEL_BINS] = {};
  uint32_t counts[NUM_LEVEL_BINS] = {};
  // The levels are taken in step with the partition index, 16 per 4x4 unit.
  const TCoeff* levels = ctu->getCoeff(COMPONENT_Y);
  const TCoeff* companion = ctu->getArlCoeff(COMPONENT_Y);
  for (uint32_t u = 0; u < ctu->getTotalNumPart(); u++)
  {
    if (ctu->isInter(u) && (ctu->getCbf(u, COMPONENT_Y) & 1))
    {
      xAccumulateLevelStatistics(levels + u * COEFFS_PER_UNIT, companion + u * COEFFS_PER_UNIT, COEFFS_PER_UNIT,
                                 sums, counts);
    }
  }
  m_pcTrQuant->addLevelStatistics(sums, counts);
}

void TEncCu::xAccumulateLevelStatistics(const TCoeff* levels, const TCoeff* companion, int count, double* sums,
                                        uint32_t* counts)
{
  // Only coefficients with a level count.
  for (int i = 0; i < count; i++)
  {
    if (levels[i] != 0)
    {
      TComTrQuant::accumulateLevelStatistic(levels[i], companion[i], sums, counts);
    }
  }
}
