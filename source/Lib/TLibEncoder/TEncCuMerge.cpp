// The merge family of mode checks, outside I slices: the ordinary and sub-PU merge
// candidates, each with and without a coded residual (a merge CU without residual is a
// skip CU), chosen from a Hadamard pre-selection, and the three FRUC merge modes. Every
// trial ends with the closing protocol (delta-QP bits, best keeping, re-initialisation).

#include "TEncCu.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComSlice.h"
#include "TEncSbac.h"
#include "TEncSearch.h"
#include "TEncTop.h"

// ---- merge candidates ----

uint32_t TEncCu::xMergeIndexBits(const ModeBitCosts& costs, int index, int numCandidates)
{
  if (numCandidates < 2)
  {
    return 0;
  }
  // Truncated unary: bin l is 1 below the index and 0 at it; bin l has context min(l, 4).
  uint32_t bits = 0;
  // The last index needs no closing 0, hence the bound numCandidates - 2. With 5 candidates, index
  // 2 is priced as 1, 1, 0 and index 4 as 1, 1, 1, 1.
  for (int l = 0; l <= std::min(index, numCandidates - 2); l++)
  {
    bits += uint32_t(costs.mergeIdxBits[std::min(l, 4)][l != index ? 1 : 0]);
  }
  return bits;
}

// Counts the leading candidates whose cost is within 25 percent of the cheapest, which needs the
// costs in ascending order. Costs of 100, 120 and 130 give 2, because 130 exceeds 125. An entry
// still at MAX_DOUBLE ends the count in the same way, so a list with one priced candidate gives 1.
int TEncCu::xNumPreselectedMergeCandidates(const double* sortedCosts)
{
  for (int p = 1; p < MERGE_PRESELECTION_SIZE; p++)
  {
    if (sortedCosts[p] > 1.25 * sortedCosts[0])
    {
      return p;
    }
  }
  return MERGE_PRESELECTION_SIZE;
}

// Turns the CU into merge candidate c. The pre-selection calls this repeatedly on one CU without a
// reset in between, so flags that do not apply are cleared explicitly; otherwise the IC flag or
// merge type of the previous candidate would remain.
void TEncCu::xApplyMergeCandidate(TComDataCU* cu, const MergeCandidates& cands, int c) const
{
  const TComSlice* slice = cu->getSlice();
  const uint32_t w = cu->getWidth(0);
  const uint32_t h = cu->getHeight(0);
  cu->setPredModeSubParts(MODE_INTER);
  cu->setChromaQpAdjSubParts(cu->getCUTransquantBypass(0) ? 0 : uint8_t(m_cuChromaQpOffsetIdxPlus1));
  cu->setMergeFlagSubParts(1, 0);
  cu->setMergeIndexSubParts(uint8_t(c), 0);
  cu->setOBMCFlagSubParts(1);
  cu->fillPartRectByte(0, cu->getAffineFlag(), 0, w, h);
  cu->fillPartRectByte(0, cu->getMergeComplexFlag(), 0, w, h);
  cu->setICFlagSubParts(slice->getApplyIC() && cands.icFlags[c] ? 1 : 0);
  const uint8_t type = cands.mergeTypes[c];
  cu->setMergeTypeSubParts(type);
  if (type != MRG_TYPE_REGULAR)
  {
    // A sub-PU candidate has its motion in the tables of its type, one set per sub-PU, so the
    // single motion pair in cands is not used for it.
    cu->applySubPuMotion(m_pMvFieldSP[type], m_phInterDirSP[type]);
    return;
  }
  cu->setInterDirSubParts(cands.interDirs[c], 0);
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    // Candidate c owns entries 2 * c for list 0 and 2 * c + 1 for list 1.
    cu->getCUMvField(RefPicList(l))->fillMvRefPair(cands.motion[2 * c + l], 0);
  }
}

// Returns the first earlier regular candidate that predicts the same samples, or -1. Since the
// first match is returned, and that one has no match before it, its prediction was made directly
// and is not itself a reuse. Sub-PU candidates are not compared because their motion lies outside
// cands.
int TEncCu::xEarlierSameMergeCandidate(const MergeCandidates& cands, int c)
{
  if (cands.mergeTypes[c] != MRG_TYPE_REGULAR)
  {
    return -1;
  }
  for (int e = 0; e < c; e++)
  {
    if (cands.mergeTypes[e] == MRG_TYPE_REGULAR && cands.interDirs[e] == cands.interDirs[c] &&
        cands.icFlags[e] == cands.icFlags[c] && cands.motion[2 * e] == cands.motion[2 * c] &&
        cands.motion[2 * e + 1] == cands.motion[2 * c + 1])
    {
      return e;
    }
  }
  return -1;
}

// Predicts and overlaps into pred, using the OBMC buffer of the same size class as scratch space,
// whose previous content is lost. The CU's own motion may be refined on the way, which is why
// callers save or copy it after this call.
void TEncCu::xPredictInterWithObmc(TComDataCU* cu, TComYuv* pred)
{
  m_pcPredSearch->predictInterPartition(cu, pred, true);
  TComYuv* scratch = m_ppcObmcYuv[xSizeClass(cu->getWidth(0))][xSizeClass(cu->getHeight(0))];
  m_pcPredSearch->applyOverlappedBlockMC(cu, pred, scratch, true, false);
}

// Writes the motion that the prediction left in the CU back into the candidate. The RD passes
// reuse the stored prediction without predicting again, so without this step they would code the
// samples of the refined motion with the unrefined vectors. It has to run straight after the
// prediction, while the CU still holds candidate c.
void TEncCu::xKeepRefinedMergeMotion(const TComDataCU* cu, MergeCandidates& cands, int c)
{
  const uint8_t type = cands.mergeTypes[c];
  if (type == MRG_TYPE_REGULAR)
  {
    // Just bi-predicted motion (direction 3) is taken back; the reference indices stay as they
    // were in the list.
    if (cands.interDirs[c] == 3)
    {
      for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
      {
        MvRefPair& pair = cands.motion[2 * c + l];
        pair.setMvRefPair(cu->getCUMvField(RefPicList(l))->getMv(0), pair.getRefIdx());
      }
    }
    return;
  }
  uint32_t numPerRow = 0;
  uint32_t numSubPu = 0;
  uint32_t subWidth = 0;
  uint32_t subHeight = 0;
  cu->getSubPuLayout(numPerRow, numSubPu, subWidth, subHeight);
  for (uint32_t i = 0; i < numSubPu; i++)
  {
    if (m_phInterDirSP[type][i] != 3)
    {
      continue;
    }
    const uint32_t part = cu->getSubPuPartIdx(i);
    for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
    {
      // Sub-PU i owns two entries, so for i = 3 the pairs are 6 and 7. Its vectors are read at the
      // partition where that sub-PU starts.
      MvRefPair& pair = m_pMvFieldSP[type][2 * i + l];
      pair.setMvRefPair(cu->getCUMvField(RefPicList(l))->getMv(part), pair.getRefIdx());
    }
  }
}

// ---- merge and skip ----

void TEncCu::xTryMergeSkip(TComDataCU*& best, TComDataCU*& temp, bool* earlyDetectionSkipMode)
{
  // The merge list is built once, narrowed by a cheap distortion estimate where pre-selection
  // applies, and the survivors are coded in full: first all with a residual, then as skip. The
  // flag behind earlyDetectionSkipMode is set here but not cleared, so the caller has to start it
  // at false.
  assert(temp->getSlice()->getSliceType() != I_SLICE && "rpcTempCU->getSlice()->getSliceType() != I_SLICE");
  if (m_bFastDeltaQP)
  {
    return;
  }
  m_counters.mergeSkipChecks++;
  const TComSlice* slice = temp->getSlice();
  const TComSPS* sps = slice->getSPS();
  const uint32_t width = temp->getWidth(0);
  const uint32_t height = temp->getHeight(0);
  const uint32_t w = xSizeClass(width);
  const uint32_t h = xSizeClass(height);
  TComYuv* org = m_ppcOrigYuv[w][h];

  MergeCandidates cands;
  temp->buildMergeCandidates(0, 0, cands.motion, cands.interDirs, cands.count, cands.icFlags, cands.mergeTypes,
                             m_pMvFieldSP, m_phInterDirSP);
  // Marks of the candidates whose residual pass coded no residual.
  bool noResidualSeen[MRG_MAX_NUM_CANDS] = {};

  // The block was decided as skip on another route: only skip candidates are tried.
  bool bestIsSkip = temp->getPic()->getBlockDecision(TComPic::BLOCK_DECIDED_SKIP, temp->getZorderIdxInCtu(), width,
                                                     height);
  // The identity order serves the route without pre-selection, where candidates are tried in list
  // order; pre-selection replaces it with the order by cost.
  uint32_t order[MRG_MAX_NUM_CANDS];
  double orderCost[MRG_MAX_NUM_CANDS];
  for (int i = 0; i < MRG_MAX_NUM_CANDS; i++)
  {
    order[i] = uint32_t(i);
    orderCost[i] = MAX_DOUBLE;
  }
  // A block marked skip tests the first four candidates in either build: that limit is
  // the skip mark's, not the pre-selection's.
  int numToTest =
    DECISION_PRUNING || bestIsSkip ? std::min(MERGE_PRESELECTION_SIZE, cands.count) : cands.count;
  const bool preselected = DECISION_PRUNING && !bestIsSkip;
  const bool bypass = temp->getCUTransquantBypass(0) != 0;
  if (preselected)
  {
    m_pcPredSearch->storeBestCoderState(temp);
    m_pcPredSearch->loadStoredCoderState(temp);
    // xMergeIndexBits prices the index from these tables, so they are filled before the first
    // candidate is costed.
    m_pcRDGoOnSbacCoder->fillContextBitCosts(m_pcPredSearch->getContextBitCosts());
    const ModeBitCosts& bitCosts = *m_pcPredSearch->getContextBitCosts();
    const int bitDepth = sps->getBitDepth(CHANNEL_TYPE_LUMA);
    // The list repeats candidates; a regular candidate with the motion, direction and IC
    // flag of an earlier one gets that one's prediction, refined motion and distortion
    // (the merge index, the only field that differs, plays no part in the prediction).
    const MergeCandidates unrefined = cands;
    Distortion candDistortion[MRG_MAX_NUM_CANDS] = {};
    for (int c = 0; c < cands.count; c++)
    {
      xApplyMergeCandidate(temp, cands, c);
      TComYuv* pred = &m_mergeCandYuv[c];
      // The search for a match runs on the unrefined copy. In cands the earlier entry may already
      // hold refined vectors, and a true repeat would no longer compare equal.
      const int same = xEarlierSameMergeCandidate(unrefined, c);
      if (same >= 0)
      {
        m_counters.mergePredictionsReused++;
        m_mergeCandYuv[same].copyPartBlockTo(pred, 0, width, height);
        cands.motion[2 * c] = cands.motion[2 * same];
        cands.motion[2 * c + 1] = cands.motion[2 * same + 1];
        candDistortion[c] = candDistortion[same];
      }
      else
      {
        xPredictInterWithObmc(temp, pred);
        xKeepRefinedMergeMotion(temp, cands, c);
        candDistortion[c] = m_pcRdCost->getBlockDistortion(
          bitDepth, pred->getPlane(COMPONENT_Y), int(pred->getWidth(COMPONENT_Y)), org->getPlane(COMPONENT_Y),
          int(org->getWidth(COMPONENT_Y)), int(width), int(height), COMPONENT_Y, bypass ? DIST_SAD : DIST_HADAMARD,
          nullptr, 0, temp->getChromaFormat());
      }
      const Distortion distortion = candDistortion[c];
      // The index cost is in fixed point with 32768 per bit: table entries that add up to 65536
      // count as 2 bits and add twice the square root of lambda to the distortion.
      const double cost =
        double(distortion) + double(xMergeIndexBits(bitCosts, c, slice->getMaxNumMergeCand())) *
                               m_pcRdCost->getSqrtLambda() / 32768.0;
      TEncSearch::insertCandidateByCost(uint32_t(c), cost, MERGE_PRESELECTION_SIZE, order, orderCost);
    }
    numToTest = xNumPreselectedMergeCandidates(orderCost);
  }

  // A lossless CU has the residual pass only; it stands in for the skip pass of a block
  // decided as skip, else such a block would be left without any merge trial. FDM's
  // mark still ends it: a lossless best without residual is the skip result.
  const bool bypassOnly = slice->getPPS()->getTransquantBypassEnabledFlag() && bypass;
  const bool residualPassOfSkipBlock = bypassOnly && bestIsSkip;
  const int numPasses = bypassOnly ? 1 : 2;
  for (int pass = 0; pass < numPasses; pass++)
  {
    const bool noResidual = pass == 1;
    for (int i = 0; i < numToTest; i++)
    {
      const int c = int(order[i]);
      // The first part drops a skip trial that the residual pass has already produced. The second
      // drops residual trials once skip is decided, except for a lossless CU, which has no second
      // pass to fall back on.
      if ((noResidual && noResidualSeen[c]) || (!noResidual && bestIsSkip && !residualPassOfSkipBlock))
      {
        continue;
      }
      m_counters.mergeRdTrials[pass]++;
      xApplyMergeCandidate(temp, cands, c);
      TComYuv* pred = m_ppcPredYuvTemp[w][h];
      if (preselected)
      {
        // The candidate's samples were made during pre-selection and are copied into whichever
        // buffer belongs to temp now, since an earlier trial may have swapped it.
        m_mergeCandYuv[c].copyPartBlockTo(pred, 0, width, height);
      }
      else
      {
        xPredictInterWithObmc(temp, pred);
      }
      m_pcPredSearch->codeInterResidualRd(temp, org, pred, m_ppcResiYuvTemp[w][h], m_ppcResiYuvBest[w][h],
                                          m_ppcRecoYuvTemp[w][h], noResidual, best->getTotalCost());
      // Tested before xCloseTrial, which resets temp and may exchange it with best.
      if (!noResidual && !xHasRootCbf(temp))
      {
        noResidualSeen[c] = true;
      }
      xCloseTrial(best, temp);
      // With the fast decision, a best without residual ends the remaining residual trials, while
      // the skip pass still runs for the other candidates. The number of candidates to test is not
      // recalculated.
      if (m_pcEncCfg->getUseFastDecisionForMerge() && !bestIsSkip)
      {
        bestIsSkip = !xHasRootCbf(best);
      }
    }
    // Early skip is judged once, after the residual pass. A best without residual qualifies if it
    // is a merge CU or, unless the fast search mode is 2, if its motion vector differences are all
    // zero in the lists in use. One difference of (0, 1) makes the sum 1 and rules it out.
    if (pass == 0 && m_pcEncCfg->getUseEarlySkipDetection() && !xHasRootCbf(best))
    {
      bool earlySkip = best->getMergeFlag(0) != 0;
      if (!earlySkip && m_pcEncCfg->getFastSearch() != 2)
      {
        int mvdSum = 0;
        for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
        {
          if (slice->getNumRefIdx(RefPicList(l)) > 0)
          {
            const MotionVector& mvd = best->getCUMvField(RefPicList(l))->getMvd(0);
            mvdSum += mvd.getAbsHor() + mvd.getAbsVer();
          }
        }
        earlySkip = mvdSum == 0;
      }
      if (earlySkip)
      {
        *earlyDetectionSkipMode = true;
      }
    }
  }

  // One side of 16 is enough: 16x4 is tried, 8x8 is not. This runs whether or not early skip was
  // signalled above.
  if (sps->getUseMRGComplex() && (width >= 16 || height >= 16))
  {
    xTryMergeComplex(best, temp, numPasses);
  }
}

// The search picks a single candidate from the set, and that one is coded with a residual and then
// as skip. Passing on numPasses keeps a lossless CU to its residual pass. With an empty set temp
// is left as it came.
void TEncCu::xTryMergeComplex(TComDataCU*& best, TComDataCU*& temp, int numPasses)
{
  const uint32_t width = temp->getWidth(0);
  const uint32_t height = temp->getHeight(0);
  const uint32_t w = xSizeClass(width);
  const uint32_t h = xSizeClass(height);
  TEncSearch::MergeComplexCandidateSet set;
  temp->buildComplexMergeCandidates(set.cornerInterDir, set.cornerMotion, set.cornerCount, set.distinct,
                                    set.candidates, set.numCandidates);
  if (set.numCandidates == 0)
  {
    return;
  }
  int interDir = 0;
  MergeComplexCandidateRecord record;
  uint32_t index = 0;
  uint32_t distortion = 0;
  m_pcPredSearch->evaluateMergeComplexCandidates(temp, m_ppcOrigYuv[w][h], set, interDir, record, index, distortion);

  for (int pass = 0; pass < numPasses; pass++)
  {
    const bool noResidual = pass == 1;
    // The fields are set inside the loop because closing the first pass resets temp.
    temp->setPredModeSubParts(MODE_INTER);
    temp->setChromaQpAdjSubParts(temp->getCUTransquantBypass(0) ? 0 : uint8_t(m_cuChromaQpOffsetIdxPlus1));
    temp->setMergeFlagSubParts(1, 0);
    temp->setOBMCFlagSubParts(1);
    temp->fillPartRectByte(0, temp->getAffineFlag(), 0, width, height);
    temp->fillPartRectByte(1, temp->getMergeComplexFlag(), 0, width, height);
    temp->setICFlagSubParts(0);
    temp->setMergeTypeSubParts(MRG_TYPE_REGULAR);
    temp->fillPartRectByte(uint8_t(index), temp->getMergeComplexIndex(), 0, width, height);
    temp->fillPartRectRecord(record, temp->getMergeComplexCandidates(), 0, width, height);
    temp->applyComplexMergeCandidate(uint8_t(interDir), int(index));
    temp->setInterDirSubParts(uint8_t(interDir), 0);
    if (xCodeMergeTrial(best, temp, noResidual))
    {
      // Without a residual in the residual pass the candidate's skip trial is the same.
      break;
    }
  }
}

// ---- FRUC merge ----

void TEncCu::xTryFrucMerge(TComDataCU*& best, TComDataCU*& temp)
{
  m_counters.frucChecks++;
  const uint32_t width = temp->getWidth(0);
  const uint32_t height = temp->getHeight(0);
  const uint32_t w = xSizeClass(width);
  const uint32_t h = xSizeClass(height);
  const uint32_t route = temp->getRouteIdx();
  const uint32_t z = temp->getZorderIdxInCtu();
  // State 2 means that a FRUC mode has been recorded for this block's position and size, and the
  // loop below then tries that mode alone.
  const bool saved = m_pcPredSearch->getRouteField(TEncSearch::ROUTE_STATE, route, z, w, h) == 2;
  const uint8_t savedMode = m_pcPredSearch->getRouteField(TEncSearch::ROUTE_FRUC_MODE, route, z, w, h);
  // The caller's IC flag holds for every mode, also after a trial re-initialised the CU.
  const uint8_t icFlag = temp->getICFlag(0);
  bool templateFound = false;  // the derivation of mode 2 succeeded
  for (uint8_t mode = 1; mode <= 3; mode++)
  {
    if (saved && savedMode != mode)
    {
      continue;
    }
    temp->setPredModeSubParts(MODE_INTER);
    temp->setMergeFlagSubParts(1, 0);
    temp->setMergeIndexSubParts(0, 0);
    temp->setFRUCMgrModeSubParts(mode);
    temp->fillPartRectByte(0, temp->getAffineFlag(), 0, width, height);
    temp->fillPartRectByte(0, temp->getAffineParamFlag(), 0, width, height);
    temp->setICFlagSubParts(icFlag);
    // FRUC trials are coded without transquant bypass, even if the CU came in with the flag set;
    // xCloseTrial carries the cleared flag on to the next trial.
    temp->fillPartRectByte(0, temp->getCUTransquantBypass(), 0, width, height);

    // For mode 3, templateFound carries the outcome of mode 2, so the modes have to run in
    // ascending order. When a saved mode 3 makes the loop pass over mode 2, the flag is still
    // false here.
    const bool derived = m_pcPredSearch->deriveFrucMergeMotion(temp, 0, templateFound);
    if (derived)
    {
      m_pcPredSearch->searchFrucSubBlockMotion(temp, mode == 2 || mode == 3);
    }
    if (mode == 2)
    {
      templateFound = derived;
    }
    if (!derived)
    {
      continue;
    }
    // Both passes code the same prediction: it is made once, and the spare keeps the
    // motion as the prediction left it (refined by DMVR).
    xPredictInterWithObmc(temp, &m_mergeTrialPredYuv);
    xSaveTrialToSpare(temp);
    for (int pass = 0; pass < 2; pass++)
    {
      const bool noResidual = pass == 1;
      if (noResidual)
      {
        // Closing pass 0 reset temp, so its fields and refined motion come back from the spare.
        // The prediction itself is in m_mergeTrialPredYuv, outside the buffers that are swapped.
        xRestoreTrialFromSpare(temp);
      }
      // A residual pass without coefficients was already the skip trial, so the mode is finished.
      if (xCodeMergeTrial(best, temp, noResidual, &m_mergeTrialPredYuv) && !noResidual)
      {
        break;
      }
    }
  }
}

// Codes the merge CU that the caller has set up, closes the trial and returns true if no residual
// was coded. A prediction made beforehand is copied in; with a null pointer it is made here from
// the CU's motion. Afterwards temp is reset, so the caller has to set it up again for another
// pass.
bool TEncCu::xCodeMergeTrial(TComDataCU*& best, TComDataCU*& temp, bool noResidual, const TComYuv* madePrediction)
{
  const uint32_t width = temp->getWidth(0);
  const uint32_t height = temp->getHeight(0);
  const uint32_t w = xSizeClass(width);
  const uint32_t h = xSizeClass(height);
  TComYuv* pred = m_ppcPredYuvTemp[w][h];
  if (madePrediction)
  {
    madePrediction->copyPartBlockTo(pred, 0, width, height);
  }
  else
  {
    xPredictInterWithObmc(temp, pred);
  }
  m_pcPredSearch->codeInterResidualRd(temp, m_ppcOrigYuv[w][h], pred, m_ppcResiYuvTemp[w][h], m_ppcResiYuvBest[w][h],
                                      m_ppcRecoYuvTemp[w][h], noResidual, best->getTotalCost());
  // The result is kept in a local because after xCloseTrial temp no longer describes this trial.
  const bool codedNoResidual = !xHasRootCbf(temp);
  temp->setSkipFlagSubParts(codedNoResidual ? 1 : 0);
  xCloseTrial(best, temp);
  return codedNoResidual;
}

// ---- spare CU ----

void TEncCu::xSaveTrialToSpare(TComDataCU* temp)
{
  const uint32_t width = temp->getWidth(0);
  const uint32_t height = temp->getHeight(0);
  const uint32_t depth = temp->getDepth(0);
  // The spare is chosen by size alone, and xTryInterAmvp parks its CU there too, so a saved trial
  // has to be restored before another check of the same size uses it.
  TComDataCU* spare = xSpareCU(width, height);
  spare->initTrialCU(depth, temp->getQP(0), temp->getCUTransquantBypass(0) != 0, width, height);
  spare->copyFromQuadSubCU(temp, 0, depth, width, height, false);
}

// Needs a preceding xSaveTrialToSpare for the same size. The depth comes from temp, which is right
// after xCloseTrial because the reset keeps the trial's depth.
void TEncCu::xRestoreTrialFromSpare(TComDataCU* temp)
{
  const uint32_t width = temp->getWidth(0);
  const uint32_t height = temp->getHeight(0);
  temp->copyFromQuadSubCU(xSpareCU(width, height), 0, temp->getDepth(0), width, height, false);
}
