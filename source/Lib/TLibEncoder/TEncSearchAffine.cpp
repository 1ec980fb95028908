// The affine motion search of one CU: per list and reference the affine MV predictor,
// the gradient estimation of the control points (TEncSearchAffineGradient.cpp) and the
// predictor re-check; then the bi-prediction refinement that alternates between the
// lists, and the choice between list 0, list 1 and bi-prediction against the cost the
// caller already has. Costs compare strictly lower, so ties keep the earlier candidate.

#include <algorithm>
#include <climits>

#include "TEncCfg.h"
#include "TEncSbac.h"
#include "TEncSearch.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"

// Written at the end of a four-parameter pass and read by the six-parameter pass, so the two
// passes must run in that order. The array is static, so it keeps its values between calls. An
// entry of -1 puts no restriction on that list.
int TEncSearch::s_affineFourParameterRefIdx[2] = { -1, -1 };

TEncSearch::AffineWorkBuffers::AffineWorkBuffers()
{
  // Luma only, at the largest CU size, so one buffer serves a CU of any size without reallocation.
  prediction.create(MAX_CU_SIZE, MAX_CU_SIZE, CHROMA_400);
}

TEncSearch::AffineWorkBuffers::~AffineWorkBuffers()
{
  prediction.destroy();
}

namespace
{
// Per-(list, reference) state of one affine search.
struct AffineRefState
{
  // Stays false for references the six-parameter rule skips. The list-1 shortcut and the bi
  // refinement test it before using the other fields.
  bool searched = false;
  MotionVector predictor[3];
  int mvpIdx = 0;
  MotionVector found[3];
  // A private copy is needed because the CU holds one candidate list per list and affine type,
  // which the next reference overwrites.
  AffineMvpCandidateList amvp;
  uint32_t bits = 0;
  uint32_t cost = UINT32_MAX;
  // The bi refinement's copies.
  MotionVector biPredictor[3];
  // Refinement changes predictor, index and vectors. Working on copies keeps the uni-directional
  // results intact in case one of them wins the decision.
  int biMvpIdx = 0;
  MotionVector biTriple[3];
};

// Cheapest result seen so far. It starts with refIdx -1 and the maximum cost, so refIdx >= 0 tells
// that some reference was taken.
struct AffineListBest
{
  int refIdx = -1;
  MotionVector mv[3];
  uint32_t bits = 0;
  uint32_t cost = UINT32_MAX;
  void take(int r, const MotionVector* triple, uint32_t b, uint32_t c)
  {
    refIdx = r;
    std::copy(triple, triple + 3, mv);
    bits = b;
    cost = c;
  }
};

void copyTriple(const MotionVector* src, MotionVector* dst) { std::copy(src, src + 3, dst); }
}  // namespace

// Copies the iN valid candidates and leaves later entries of dst as they were, so readers must
// stay below dst.iN.
void TEncSearch::copyAffineAmvpInfo(const AffineMvpCandidateList& src, AffineMvpCandidateList& dst)
{
  assert(src.iN >= 0 && src.iN <= MVP_CANDIDATE_CAPACITY);
  dst.iN = src.iN;
  for (int i = 0; i < src.iN; i++)
  {
    copyTriple(src.m_acMvCand[i], dst.m_acMvCand[i]);
  }
}

void TEncSearch::xPredictAffine(TComDataCU* cu, uint32_t partIdx, RefPicList list, int refIdx,
                                const AffineTriple triple, TComYuv* dst, int affineType)
{
  const TComPicYuv* ref = cu->getSlice()->getRefPic(list, refIdx)->getPicYuvRec();
  predictAffineLuma(cu, ref, partIdx, triple, cu->getWidth(partIdx), cu->getHeight(partIdx), dst, false,
                    cu->getSlice()->getSPS()->getBitDepth(CHANNEL_TYPE_LUMA), affineType == 1);
}

// The three control points share one reference index, as a CU's affine motion uses a single
// picture per list.
void TEncSearch::xSetAffineListMotion(TComDataCU* cu, uint32_t partIdx, RefPicList list, const AffineTriple triple,
                                      int refIdx, int affineType)
{
  const MvRefPair cp[3] = { MvRefPair(triple[0], refIdx), MvRefPair(triple[1], refIdx), MvRefPair(triple[2], refIdx) };
  cu->setAffineMotionField(partIdx, cp, list, affineType == 1);
}

// Prices one set of control points: luma SAD of the motion-compensated block against the original,
// plus the rate of the MVP index. No MVD bits are included, so it suits comparing predictors and
// start points, not final costs.
uint32_t TEncSearch::xAffinePrediction(TComDataCU* cu, TComYuv* org, uint32_t partIdx, RefPicList list, int refIdx,
                                       const AffineTriple triple, int mvpIdx, int affineType)
{
  const uint32_t w = cu->getWidth(partIdx);
  const uint32_t h = cu->getHeight(partIdx);
  TComSlice* slice = cu->getSlice();
  const int bitDepth = slice->getSPS()->getBitDepth(CHANNEL_TYPE_LUMA);
  // Shared scratch buffer: each call overwrites the previous prediction.
  TComYuv& pred = m_affineBuffers.prediction;
  // Weighting applies here for P slices with weighted prediction enabled; B slices are measured
  // unweighted.
  const bool weighted = slice->getSliceType() == P_SLICE && slice->getPPS()->getUseWP();
  const TComPicYuv* ref = slice->getRefPic(list, refIdx)->getPicYuvRec();
  // Explicit weighting takes the prediction at intermediate precision.
  predictAffineLuma(cu, ref, partIdx, triple, w, h, &pred, weighted, bitDepth, affineType == 1);
  if (weighted)
  {
    predictWeightedUni(cu, &pred, partIdx, w, h, list, &pred, refIdx);
  }
  const Distortion sad = m_pcRdCost->getBlockDistortion(
    bitDepth, pred.getPartSampleAddr(COMPONENT_Y, partIdx), int(pred.getWidth(COMPONENT_Y)),
    org->getPartSampleAddr(COMPONENT_Y, partIdx), int(org->getWidth(COMPONENT_Y)), int(w), int(h), COMPONENT_Y,
    DIST_SAD, nullptr, 0, cu->getPic()->getChromaFormat());
  // The index is clamped to the table's second entry, so candidates 2, 3 and so on are priced like
  // candidate 1.
  return uint32_t(sad) + m_pcRdCost->getMotionCost(m_auiMVPIdxCost[std::min(mvpIdx, 1)][2]);
}

// Builds the candidate list inside the CU's motion field, tries every entry with xAffinePrediction
// and returns the cheapest as predictor. The chosen index is also stored in the CU, where the
// caller reads it back. The list must not be empty, since entry 0 is the fallback.
bool TEncSearch::xAffineAmvpCandidates(TComDataCU* cu, TComYuv* org, uint32_t partIdx, RefPicList list, int refIdx,
                                       AffineTriple predictor, uint32_t& cost, int affineType)
{
  AffineMvpCandidateList& info = *cu->getCUMvField(list)->getAffineMvpCandidateList(affineType);
  cu->buildAffineAmvpCandidates(0, cu->getZorderIdxInCtu() + partIdx, list, refIdx, info, affineType == 1);
  assert(info.iN > 0 && "pcAffineAMVPInfo->iN > 0");
  int best = 0;
  uint32_t bestCost = UINT32_MAX;
  for (int i = 0; i < info.iN; i++)
  {
    const uint32_t c = xAffinePrediction(cu, org, partIdx, list, refIdx, info.m_acMvCand[i], i, affineType);
    if (c < bestCost)
    {
      bestCost = c;
      best = i;
    }
  }
  copyTriple(info.m_acMvCand[best], predictor);
  cost = bestCost;
  cu->setMVPIdxSubParts(best, list, partIdx);
  cu->setMVPNumSubParts(info.iN, list, partIdx);
  return true;
}

// After the search has moved the vectors, another candidate may give shorter MVDs. This compares
// the first two candidates by bits alone and switches when one is strictly cheaper. It reads the
// candidate list held by the CU, so the caller must first make sure that list belongs to the
// reference being checked.
void TEncSearch::xAffineMvdBits(TComDataCU* cu, uint32_t partIdx, RefPicList list, const AffineTriple triple,
                                AffineTriple predictor, int& mvpIdx, uint32_t& bits, uint32_t& cost, int affineType)
{
  const AffineMvpCandidateList& info = *cu->getCUMvField(list)->getAffineMvpCandidateList(affineType);
  // With a single candidate there is nothing to switch to, and predictor, index, bits and cost
  // stay as they were.
  if (info.iN < 2)
  {
    return;
  }
  m_pcRdCost->selectMotionLambda(cu->getCUTransquantBypass(partIdx) != 0);
  m_pcRdCost->setCostScale(0);
  m_pcRdCost->setSearchPrecisionShift(0);
  const int numCandidates = std::min(info.iN, 2);
  auto candidateBits = [&](int k) {
    return xAffineControlPointBits(cu, partIdx, triple, info.m_acMvCand[k], affineType) + m_auiMVPIdxCost[k][2];
  };
  const uint32_t currentBits = candidateBits(mvpIdx);
  int best = mvpIdx;
  uint32_t bestBits = currentBits;
  for (int k = 0; k < numCandidates; k++)
  {
    if (k != mvpIdx)
    {
      const uint32_t b = candidateBits(k);
      if (b < bestBits)
      {
        bestBits = b;
        best = k;
      }
    }
  }
  if (best == mvpIdx)
  {
    return;
  }
  // The predictor must change together with the index, because the final MVD is computed as vector
  // minus predictor.
  copyTriple(info.m_acMvCand[best], predictor);
  mvpIdx = best;
  // Swaps the old vector and index bits for the new ones and keeps the rest. With 60 total bits,
  // 25 for the current candidate and 20 for the better one, the total becomes 55. The cost is
  // corrected before bits is overwritten, since it needs both totals.
  const uint32_t newBits = bits + bestBits - currentBits;
  cost = m_pcRdCost->correctMotionCost(cost, bits, newBits);
  bits = newBits;
}

// Runs one pass for one affine type. Result carries the best affine choice across passes: its cost
// is the bar to beat, and it is replaced only by a strictly cheaper outcome. The four-parameter
// pass fills fourParameter, which the six-parameter pass uses as start points. On return without
// improvement the CU's motion is cleared, so the caller must install or restore something.
void TEncSearch::xAffineMotionSearch(TComDataCU* cu, TComYuv* org, uint32_t partIdx, AffineSearchResult& result,
                                     AffineFourParameterResults& fourParameter, const AffineSearchOptions& options)
{
  const int affineType = options.affineType;
  TComSlice* slice = cu->getSlice();
  const bool isB = slice->getSliceType() == B_SLICE;
  const bool mvdL1Zero = slice->getMvdL1ZeroFlag();
  const uint32_t width = cu->getWidth(partIdx);
  const uint32_t height = cu->getHeight(partIdx);

  loadStoredCoderState(cu);
  // Entries 0 and 1 are the direction bits for a single list, entry 2 those for bi-prediction.
  uint32_t dirBits[3] = {};
  fillInterDirBits(!isB, dirBits, cu, partIdx);
  // Must precede the searches, as predictor choice and bit totals below read m_auiMVPIdxCost.
  buildMvpIdxBitTable();
  m_pcRdCost->setCostScale(0);
  cu->fillPartRectByte(1, cu->getAffineFlag(), partIdx, width, height);
  cu->setMergeFlagSubParts(0, partIdx);
  cu->fillPartRectByte(affineType == 1 ? 1 : 0, cu->getAffineParamFlag(), partIdx, width, height);
  const int numLists = isB ? 2 : 1;

  AffineRefState refs[2][AFFINE_MAX_REFS];
  AffineListBest best[2];
  AffineListBest validList1;  // list-1 references that are not list-0 references
  // The MVD-L1-zero candidate of list 1: its predictor as chosen with its MVP index (the
  // predictor re-check after the search may move the reference's own predictor to the
  // other index, while the index coded for list 1 stays this one).
  struct
  {
    int refIdx = -1;
    int mvpIdx = 0;
    uint32_t cost = UINT32_MAX;
    MotionVector predictor[3];
  } biP;
  // The six-parameter pass searches just the reference that won the four-parameter pass. With
  // three references and a stored index of 1, references 0 and 2 are skipped. A list with one
  // reference, or a stored -1, skips nothing.
  auto skippedBySixParameterRule = [&](int list, int r) {
    const int stored = s_affineFourParameterRefIdx[list];
    return affineType == 1 && slice->getNumRefIdx(RefPicList(list)) > 1 && stored >= 0 && r != stored;
  };

  // ---- uni-directional search ----
  for (int l = 0; l < numLists; l++)
  {
    const RefPicList list = RefPicList(l);
    const int numRefs = slice->getNumRefIdx(list);
    for (int r = 0; r < numRefs && r < AFFINE_MAX_REFS; r++)
    {
      if (skippedBySixParameterRule(l, r))
      {
        continue;
      }
      AffineRefState& s = refs[l][r];
      s.searched = true;
      uint32_t bits = dirBits[l] + refIdxBitCost(r, numRefs);
      uint32_t predictorCost = 0;
      xAffineAmvpCandidates(cu, org, partIdx, list, r, s.predictor, predictorCost, affineType);
      s.mvpIdx = cu->getMVPIdx(list, partIdx);
      MotionVector start[3];
      copyTriple(s.predictor, start);
      if (affineType == 1)
      {
        MotionVector fromFour[3];
        for (int k = 0; k < 3; k++)
        {
          // The four-parameter result for the same list and reference becomes a second start
          // point, rounded to quarter-pel before it is tested.
          fromFour[k] = fourParameter.mv[l][r][k].roundToQuarterPel();
        }
        // Both sides are priced with the same MVP index, so the comparison comes down to SAD. On a
        // tie the predictor remains the start.
        if (xAffinePrediction(cu, org, partIdx, list, r, fromFour, s.mvpIdx, affineType) < predictorCost)
        {
          copyTriple(fromFour, start);
        }
      }
      // With zero list-1 MVDs, bi-prediction uses the list-1 predictor as its motion. The
      // reference is therefore picked by predictor cost, not by the cost after the search.
      if (mvdL1Zero && l == 1 && predictorCost < biP.cost)
      {
        biP.refIdx = r;
        biP.mvpIdx = s.mvpIdx;
        biP.cost = predictorCost;
        copyTriple(s.predictor, biP.predictor);
      }
      bits += m_auiMVPIdxCost[s.mvpIdx][2];

      const int list0Ref = l == 1 ? slice->getRefIdxOfL0FromRefIdxOfL1(r) : -1;
      uint32_t cost = 0;
      // When the same picture was already searched through list 0, its vectors are reused and only
      // the rate is recomputed. With a list-0 cost of 1000 of which 100 is rate, and a list-1 rate
      // of 120, the cost is 1020. The searched test guards against list-0 references that were
      // skipped.
      if (l == 1 && m_pcEncCfg->getFastMEForGenBLowDelayEnabled() && list0Ref >= 0 && refs[0][list0Ref].searched)
      {
        const AffineRefState& s0 = refs[0][list0Ref];
        copyTriple(s0.found, s.found);
        bits += xAffineControlPointBits(cu, partIdx, s.found, s.predictor, affineType);
        cost = s0.cost - m_pcRdCost->getMotionCost(s0.bits) + m_pcRdCost->getMotionCost(bits);
      }
      else
      {
        // The gradient search refines s.found in place, so it has to hold the start point first.
        // The predictor is passed separately because MVD bits are measured against it, not against
        // the start.
        copyTriple(start, s.found);
        xAffineGradientSearch(cu, org, partIdx, list, s.predictor, r, s.found, bits, cost, affineType, false);
      }
      // Saved now, while the CU's list still belongs to this reference.
      copyAffineAmvpInfo(*cu->getCUMvField(list)->getAffineMvpCandidateList(affineType), s.amvp);
      xAffineMvdBits(cu, partIdx, list, s.found, s.predictor, s.mvpIdx, bits, cost, affineType);
      s.bits = bits;
      s.cost = cost;
      if (affineType == 0)
      {
        copyTriple(s.found, fourParameter.mv[l][r]);
      }
      if (cost < best[l].cost)
      {
        best[l].take(r, s.found, bits, cost);
      }
      // A list-1 reference that also appears in list 0 can lead best[1] but never validList1, so
      // it can serve bi-prediction without being offered as a list-1 uni result.
      if (l == 1 && cost < validList1.cost && list0Ref < 0)
      {
        validList1.take(r, s.found, bits, cost);
      }
    }
  }

  // ---- bi-directional refinement ----
  // List 1 starts from its best valid result, else (every list-1 reference is also a
  // list-0 one, or the six-parameter rule skipped the valid ones) from its best result.
  const AffineListBest& list1Start = validList1.refIdx >= 0 ? validList1 : best[1];
  // List 1 counts with its valid result only. If there is none, its cost stays at the maximum and
  // it cannot win the decision.
  const uint32_t uniCost[2] = { best[0].cost, validList1.cost };
  uint32_t biCost = UINT32_MAX;
  uint32_t biBits = 0;
  int biRef[2] = { best[0].refIdx, list1Start.refIdx };
  MotionVector biMv[2][3];
  if (isB && !options.skipBiSearch && best[0].refIdx >= 0 && list1Start.refIdx >= 0)
  {
    for (int l = 0; l < 2; l++)
    {
      for (AffineRefState& s : refs[l])
      {
        copyTriple(s.predictor, s.biPredictor);
        s.biMvpIdx = s.mvpIdx;
        copyTriple(s.found, s.biTriple);
      }
    }
    copyTriple(best[0].mv, biMv[0]);
    copyTriple(list1Start.mv, biMv[1]);
    // Removing the uni direction bits leaves the list's own share: reference index, MVP index and
    // MVDs. A total of 40 with 3 direction bits gives 37, to which the bi direction bits are added
    // later.
    uint32_t motionBits[2] = { best[0].bits - dirBits[0], list1Start.bits - dirBits[1] };
    // List 1 is pinned to the stored predictor and its prediction is built once here. Its bits
    // hold reference and MVP index but no MVD. Vector and predictor are set equal, so the MVD
    // computed at the end is zero.
    if (mvdL1Zero && biP.refIdx >= 0)
    {
      AffineRefState& s = refs[1][biP.refIdx];
      biRef[1] = biP.refIdx;
      copyTriple(biP.predictor, biMv[1]);
      copyTriple(biP.predictor, s.biTriple);
      copyTriple(biP.predictor, s.biPredictor);
      s.biMvpIdx = biP.mvpIdx;
      copyAffineAmvpInfo(s.amvp, *cu->getCUMvField(REF_PIC_LIST_1)->getAffineMvpCandidateList(affineType));
      cu->setMVPIdxSubParts(biP.mvpIdx, REF_PIC_LIST_1, partIdx);
      xSetAffineListMotion(cu, partIdx, REF_PIC_LIST_1, biMv[1], biRef[1], affineType);
      xPredictAffine(cu, partIdx, REF_PIC_LIST_1, biRef[1], biMv[1], &m_listPrediction[1], affineType);
      motionBits[1] = refIdxBitCost(biRef[1], slice->getNumRefIdx(REF_PIC_LIST_1)) + m_auiMVPIdxCost[biP.mvpIdx][2];
    }
    biBits = dirBits[2] + motionBits[0] + motionBits[1];

    // Four rounds visit lists 0, 1, 0, 1. Fast encoding does a single round, and so does the
    // zero-MVD mode, where list 1 has nothing to refine.
    const int numIterations = (m_pcEncCfg->getUseFastEnc() || mvdL1Zero) ? 1 : 4;
    for (int iteration = 0; iteration < numIterations; iteration++)
    {
      int l = iteration % 2;
      if (m_pcEncCfg->getUseFastEnc())
      {
        // The single fast round refines the list with the higher uni cost and holds the better one
        // fixed. With costs 900 and 1000, list 1 is refined.
        l = uniCost[0] <= uniCost[1] ? 1 : 0;
      }
      if (mvdL1Zero)
      {
        l = 0;
      }
      const RefPicList list = RefPicList(l);
      const int other = 1 - l;
      // The first round needs the fixed list's prediction in m_listPrediction before searching. In
      // zero-MVD mode it was built above; later rounds use the one refreshed whenever a result is
      // accepted.
      if (iteration == 0 && !mvdL1Zero)
      {
        xSetAffineListMotion(cu, partIdx, RefPicList(other), biMv[other], biRef[other], affineType);
        xPredictAffine(cu, partIdx, RefPicList(other), biRef[other], biMv[other], &m_listPrediction[other],
                       affineType);
      }
      bool changed = false;
      const int numRefs = slice->getNumRefIdx(list);
      for (int r = 0; r < numRefs && r < AFFINE_MAX_REFS; r++)
      {
        AffineRefState& s = refs[l][r];
        if (skippedBySixParameterRule(l, r) || !s.searched)
        {
          continue;
        }
        // The total is rebuilt for each reference from the fixed list's share, so bits of earlier
        // trials do not accumulate.
        uint32_t bits =
          dirBits[2] + motionBits[other] + refIdxBitCost(r, numRefs) + m_auiMVPIdxCost[s.biMvpIdx][2];
        uint32_t cost = 0;
        // biTriple and biPredictor persist between rounds, so a list visited again continues from
        // its last refinement.
        xAffineGradientSearch(cu, org, partIdx, list, s.biPredictor, r, s.biTriple, bits, cost, affineType, true);
        // The CU's list belongs to whichever reference was handled last, so this reference's own
        // copy goes back before the predictor re-check reads it.
        copyAffineAmvpInfo(s.amvp, *cu->getCUMvField(list)->getAffineMvpCandidateList(affineType));
        xAffineMvdBits(cu, partIdx, list, s.biTriple, s.biPredictor, s.biMvpIdx, bits, cost, affineType);
        // biCost spans both lists and all rounds, so a refinement is accepted only if it beats the
        // best pair so far.
        if (cost < biCost)
        {
          biCost = cost;
          biBits = bits;
          copyTriple(s.biTriple, biMv[l]);
          biRef[l] = r;
          // Isolates this list's share for when it becomes the fixed side. With 80 total bits, 30
          // for the other list and 5 for direction, 45 remain.
          motionBits[l] = bits - motionBits[other] - dirBits[2];
          changed = true;
          // The refreshed prediction serves the next round, which searches the other list against
          // it. With one round nobody would read it.
          if (numIterations > 1)
          {
            xSetAffineListMotion(cu, partIdx, list, biMv[l], r, affineType);
            xPredictAffine(cu, partIdx, list, r, biMv[l], &m_listPrediction[l], affineType);
          }
        }
      }
      // If this list did not move, the other one would face the same fixed prediction again, so
      // the alternation ends.
      if (!changed)
      {
        break;
      }
    }
    // The last predictor re-check is spent only on a pair that can still win. In zero-MVD mode
    // list 1 is left out, since its index and predictor were fixed together.
    if (biCost <= uniCost[0] && biCost <= uniCost[1])
    {
      for (int l = 0; l < (mvdL1Zero ? 1 : 2); l++)
      {
        AffineRefState& s = refs[l][biRef[l]];
        copyAffineAmvpInfo(s.amvp, *cu->getCUMvField(RefPicList(l))->getAffineMvpCandidateList(affineType));
        xAffineMvdBits(cu, partIdx, RefPicList(l), biMv[l], s.biPredictor, s.biMvpIdx, biBits, biCost, affineType);
      }
    }
  }

  // ---- decision ----
  for (int l = 0; l < 2; l++)
  {
    const RefPicList list = RefPicList(l);
    // Wipes the trial motion left by the search in both lists. The winner is written back at the
    // end of this method; on the early return the fields stay cleared.
    cu->getCUMvField(list)->resetCuArea();
    cu->setMVPIdxSubParts(-1, list, partIdx);
    cu->setMVPNumSubParts(-1, list, partIdx);
  }
  if (affineType == 0)
  {
    s_affineFourParameterRefIdx[0] = best[0].refIdx;
    // Stores the valid list-1 winner. If all list-1 references are also in list 0, this is -1 and
    // the six-parameter pass searches list 1 without restriction.
    s_affineFourParameterRefIdx[1] = validList1.refIdx;
  }

  const uint32_t incoming = result.cost;
  int lastMode = -1;
  // Bi-prediction wins ties with uni-prediction, and list 0 wins ties with list 1: costs of 500
  // for bi, 500 and 700 for the lists choose bi. If the cheapest mode fails against the incoming
  // cost, the later branches fail too, because their costs are no lower.
  if (biCost <= uniCost[0] && biCost <= uniCost[1] && biCost < incoming)
  {
    lastMode = 2;
  }
  else if (uniCost[1] < uniCost[0] && uniCost[1] < incoming)
  {
    lastMode = 1;
  }
  else if (uniCost[0] < incoming)
  {
    lastMode = 0;
  }
  if (lastMode < 0)
  {
    return;
  }

  result.found = true;
  result.lastMode = lastMode;
  result.affineType = affineType;
  // A bit mask of used lists: mode 0 gives 1, mode 1 gives 2 and bi-prediction gives 3. The loops
  // here and in installAffineResult test it with 1 << l.
  result.interDir = uint8_t(lastMode == 2 ? 3 : lastMode + 1);
  result.cost = lastMode == 2 ? biCost : uniCost[lastMode];
  for (int l = 0; l < 2; l++)
  {
    result.refIdx[l] = -1;
    result.mvpIdx[l] = -1;
    result.mvpNum[l] = -1;
    if ((result.interDir & (1 << l)) == 0)
    {
      continue;
    }
    const RefPicList list = RefPicList(l);
    const bool bi = lastMode == 2;
    const int r = bi ? biRef[l] : (l == 0 ? best[0].refIdx : validList1.refIdx);
    const AffineRefState& s = refs[l][r];
    // Vectors and predictor must come from the same search, uni or bi, or the MVD below would not
    // rebuild the vector.
    const MotionVector* mv = bi ? biMv[l] : s.found;
    const MotionVector* predictor = bi ? s.biPredictor : s.predictor;
    result.refIdx[l] = r;
    result.mvpIdx[l] = bi ? s.biMvpIdx : s.mvpIdx;
    result.mvpNum[l] = s.amvp.iN;
    for (int k = 0; k < 3; k++)
    {
      result.mv[l][k] = mv[k];
      result.mvd[l][k] = mv[k] - predictor[k];
    }
    copyAffineAmvpInfo(s.amvp, *cu->getCUMvField(list)->getAffineMvpCandidateList(affineType));
  }
  installAffineResult(cu, partIdx, result);
}

// Writes the CU from result alone, independent of the search's local state. That lets the caller
// repeat it after a later pass has cleared the motion fields.
void TEncSearch::installAffineResult(TComDataCU* cu, uint32_t partIdx, const AffineSearchResult& result)
{
  assert(result.found && result.interDir >= 1 && result.interDir <= 3);
  const uint32_t width = cu->getWidth(partIdx);
  const uint32_t height = cu->getHeight(partIdx);
  cu->fillPartRectByte(1, cu->getAffineFlag(), partIdx, width, height);
  cu->fillPartRectByte(result.affineType == 1 ? 1 : 0, cu->getAffineParamFlag(), partIdx, width, height);
  cu->setMergeFlagSubParts(0, partIdx);
  for (int l = 0; l < 2; l++)
  {
    const RefPicList list = RefPicList(l);
    // An unused list is cleared explicitly, so no motion or MVP index of an earlier trial remains
    // in it.
    if ((result.interDir & (1 << l)) == 0)
    {
      cu->getCUMvField(list)->resetCuArea();
      cu->setMVPIdxSubParts(-1, list, partIdx);
      cu->setMVPNumSubParts(-1, list, partIdx);
      continue;
    }
    xSetAffineListMotion(cu, partIdx, list, result.mv[l], result.refIdx[l], result.affineType);
    cu->setAffineCornerMvds(partIdx, result.mvd[l], list);
    cu->setMVPIdxSubParts(result.mvpIdx[l], list, partIdx);
    cu->setMVPNumSubParts(result.mvpNum[l], list, partIdx);
  }
  cu->setInterDirSubParts(result.interDir, partIdx);
}

// Runs the affine passes on a CU that already holds the HEVC decision, then leaves the cheaper of
// the two in the CU. The return value is the type of the best affine result even when HEVC wins,
// and 0 also when no affine result was found; the CU's affine flag tells who won.
int TEncSearch::xChooseAffineOverHevc(TComDataCU* cu, const TComDataCU* bestCu, TComYuv* org, uint32_t partIdx,
                                      Distortion hevcCost, bool skipBiSearch)
{
  const uint32_t width = cu->getWidth(partIdx);
  const uint32_t height = cu->getHeight(partIdx);
  // The HEVC decision, uniform over the CU.
  struct SavedList
  {
    MvRefPair motion;
    MotionVector mvd;
    int mvpIdx;
    int mvpNum;
  } saved[2];
  // The search overwrites these fields in place, so everything needed to bring the HEVC decision
  // back is read first.
  for (int l = 0; l < 2; l++)
  {
    const RefPicList list = RefPicList(l);
    const CuMotionField* field = cu->getCUMvField(list);
    saved[l] = { field->getMvRefPair(partIdx), field->getMvd(partIdx), cu->getMVPIdx(list, partIdx),
                 cu->getMVPNum(list, partIdx) };
  }
  const uint8_t savedMergeFlag = cu->getMergeFlag(partIdx);
  const uint8_t savedMergeIndex = cu->getMergeIndex(partIdx);
  const uint8_t savedInterDir = cu->getInterDir(partIdx);

  // Read before the search writes the CU, which may be the best CU itself.
  const bool bestUsesAffine = bestCu != nullptr && (bestCu->getMergeComplexFlag(0) != 0 || bestCu->isAffine(0));
  AffineSearchResult affine;
  AffineFourParameterResults fourParameter;
  AffineSearchOptions options;
  options.skipBiSearch = skipBiSearch;
  options.affineType = 0;
  xAffineMotionSearch(cu, org, partIdx, affine, fourParameter, options);
  // The six-parameter search runs unless the four-parameter result clearly lost: worse
  // than the HEVC decision while the best CU so far uses no affine motion.
  if (bestUsesAffine || !(hevcCost < Distortion(affine.cost)))
  {
    options.affineType = 1;
    // Receives the same affine object, so the six-parameter result replaces the four-parameter one
    // only when strictly cheaper.
    xAffineMotionSearch(cu, org, partIdx, affine, fourParameter, options);
  }

  bool affineWins = false;
  if (affine.found)
  {
    assert(hevcCost != Distortion(UINT32_MAX) && "uiHevcCost != MAX_UINT");
    assert(affine.cost != UINT32_MAX && "uiAffineCost != MAX_UINT");
    // Needed even though the search installs its winner: a six-parameter pass without improvement
    // leaves the motion cleared while affine still holds the four-parameter result.
    installAffineResult(cu, partIdx, affine);
    // Each side pays for its own value of the affine flag, and affine pays one more bit. With
    // equal totals the HEVC decision stays.
    const Distortion affineSide = Distortion(affine.cost) + m_pcRdCost->getCostOfOneBit() +
                                  m_pcRdCost->getMotionCost(affineFlagBitCost(cu, partIdx, true));
    const Distortion hevcSide = hevcCost + m_pcRdCost->getMotionCost(affineFlagBitCost(cu, partIdx, false));
    affineWins = affineSide < hevcSide;
  }
  if (affineWins)
  {
    assert(cu->isAffine(partIdx) && "pcCU->isAffine(uiPartAddr)");
  }
  else
  {
    // Undoes the search's changes: the affine flag goes back to 0, and merge data, direction,
    // motion, MVDs and MVP data return to the saved values. One saved value per list is enough to
    // fill the whole area, as the decision was uniform.
    cu->fillPartRectByte(0, cu->getAffineFlag(), partIdx, width, height);
    cu->setMergeFlagSubParts(savedMergeFlag, partIdx);
    cu->setMergeIndexSubParts(savedMergeIndex, partIdx);
    cu->setInterDirSubParts(savedInterDir, partIdx);
    const CuPartitionLayout layout = cu->getPartitionLayout();
    for (int l = 0; l < 2; l++)
    {
      const RefPicList list = RefPicList(l);
      CuMotionField* field = cu->getCUMvField(list);
      field->fillMvRefPair(saved[l].motion, layout, partIdx, width, height);
      field->fillMvd(saved[l].mvd, layout, partIdx, width, height);
      cu->setMVPIdxSubParts(saved[l].mvpIdx, list, partIdx);
      cu->setMVPNumSubParts(saved[l].mvpNum, list, partIdx);
    }
  }
  return affine.found ? affine.affineType : 0;
}
