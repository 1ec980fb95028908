// TEncSearch: the AMVP inter prediction search of one CU. Per list and reference the MV
// predictor is chosen by template cost and motion is estimated; a bi-prediction is then
// refined by alternating between the lists; the cheapest of list 0, list 1 and bi is
// written into the CU and its final prediction (with OBMC) formed. Also the MV-precision
// refinement of the predictor that the integer motion estimation calls for CUs whose
// MVs are coded at integer or four-sample precision.
//
// Costs are search-internal: distortion + (int)(bits x sqrt(lambda) x 2^-15), bits in
// 1/32768 bit. MVs in 1/16 sample. A candidate replaces a best only when strictly
// cheaper, unless stated.

#include <algorithm>
#include <cassert>
#include <cmath>

#include "TEncCfg.h"
#include "TEncSearch.h"
#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"

namespace
{
// The largest value the type holds, so the first candidate with a real cost wins, and a list or
// mode that was never searched loses.
const Distortion MAX_SEARCH_COST = ~Distortion(0);

// One reference list's state of the uni-directional search, per reference index.
struct ListSearchState
{
  // Predictors of the uni search. The final decision needs them unchanged for the MVD, so the bi
  // search works on its own copies below.
  MotionVector mvPred[MAX_IDX_ADAPT_SR];
  MotionVector mvPredBi[MAX_IDX_ADAPT_SR];
  MotionVector mv[MAX_IDX_ADAPT_SR];
  int mvpIdx[MAX_IDX_ADAPT_SR] = {};
  int mvpIdxBi[MAX_IDX_ADAPT_SR] = {};
  int mvpNum[MAX_IDX_ADAPT_SR] = {};
  // A copy of the candidate list per reference, because the CU's own list is rebuilt for each
  // reference searched.
  MvpCandidateList amvp[MAX_IDX_ADAPT_SR];
  // The list's best uni result.
  MotionVector bestMv;
  int bestRef = 0;
  Distortion bestCost = MAX_SEARCH_COST;
  uint32_t bestBits = 0;
};

// Sets MV and reference index together for the CU; a reference index of -1 marks the list as
// unused.
void setListMotion(TComDataCU* cu, RefPicList list, const MotionVector& mv, int refIdx)
{
  cu->getCUMvField(list)->fillMvRefPair(MvRefPair(mv, refIdx), 0);
}
}  // namespace

// Rate of the vector difference, counted separately per component. The predictor index is not
// included; callers add it from m_auiMVPIdxCost.
uint32_t TEncSearch::xMvdBits(const TComDataCU* cu, const MotionVector& mv, const MotionVector& pred) const
{
  return mvComponentBitCost(cu, 0, mv.getHor() - pred.getHor()) + mvComponentBitCost(cu, 0, mv.getVer() - pred.getVer());
}

// Rates an AMVP candidate by predicting the block with it and comparing against org, then adds the
// cost of its index. It overwrites m_tempPrediction, which also holds the target of the bi search,
// so it must not run between building that target and searching it.
Distortion TEncSearch::xMvCandidateDistortion(TComDataCU* cu, uint32_t partIdx, TComYuv* org,
                                              const MotionVector& candidate, int candidateIdx, RefPicList list,
                                              int refIdx, uint32_t width, uint32_t height)
{
  // Only a copy is clipped for the prediction; the candidate in the list keeps its value.
  MotionVector mv = candidate;
  cu->clipMvToPicture(mv);
  TComSlice* slice = cu->getSlice();
  const TComPicYuv* refPic = slice->getRefPic(list, refIdx)->getPicYuvRec();
  const int bitDepth = slice->getSPS()->getBitDepth(CHANNEL_TYPE_LUMA);
  const bool ic = cu->getICFlag(partIdx) != 0;
  const bool weighted = slice->getSliceType() == P_SLICE && slice->getPPS()->getUseWP() && !ic;
  // Weighted: the intermediate-precision block, then the explicit uni weighting.
  interpolateComponentBlock(COMPONENT_Y, cu, refPic, partIdx, mv, width, height, &m_tempPrediction, weighted,
                            bitDepth, false, 0, ic);
  if (weighted)
  {
    predictWeightedUni(cu, &m_tempPrediction, partIdx, width, height, list, &m_tempPrediction, refIdx);
  }
  DistortionParams params;
  m_pcRdCost->setBlockDistParams(params, bitDepth, org->getPartSampleAddr(COMPONENT_Y, partIdx),
                                 int(org->getWidth(COMPONENT_Y)), m_tempPrediction.getPartSampleAddr(COMPONENT_Y, partIdx),
                                 int(m_tempPrediction.getWidth(COMPONENT_Y)), int(width), int(height), false);
  return params.pfnDistortion(&params) + m_pcRdCost->getMotionCost(m_auiMVPIdxCost[candidateIdx][2]);
}

// Puts a small cache in front of the base class derivation, which can be asked for the same inputs
// several times. A result is reused only if node epoch, placement, partition, list, reference,
// illumination flag and all candidates agree.
bool TEncSearch::deriveFrucAmvpCandidate(TComDataCU* cu, uint32_t partIdx, RefPicList list, int refIdx,
                                         const std::vector<MotionVector>& amvpCandidates)
{
  // Epoch 0 turns the cache off. A candidate list too long for the fixed array in the key goes
  // round it as well, as copying it would overrun the array.
  if (m_cuNodeEpoch == 0 || amvpCandidates.size() > size_t(MVP_CANDIDATE_CAPACITY))
  {
    m_interCounters.frucAmvpDerivations++;
    return TComPrediction::deriveFrucAmvpCandidate(cu, partIdx, list, refIdx, amvpCandidates);
  }
  FrucAmvpResult key;
  key.epoch = m_cuNodeEpoch;
  key.placement = CuPlacement::of(cu);
  key.partIdx = partIdx;
  key.list = list;
  key.refIdx = refIdx;
  key.icFlag = cu->getICFlag(partIdx);
  key.numCandidates = int(amvpCandidates.size());
  std::copy(amvpCandidates.begin(), amvpCandidates.end(), key.candidates);
  auto sameInputs = [&key](const FrucAmvpResult& r) {
    return r.epoch == key.epoch && r.placement == key.placement && r.partIdx == key.partIdx && r.list == key.list &&
           r.refIdx == key.refIdx && r.icFlag == key.icFlag && r.numCandidates == key.numCandidates &&
           std::equal(r.candidates, r.candidates + r.numCandidates, key.candidates);
  };
  for (const FrucAmvpResult& r : m_frucAmvpResults)
  {
    if (sameInputs(r))
    {
      m_interCounters.frucAmvpReused++;
      if (r.derived)
      {
        // The base derivation leaves its MV in the CU's motion field, so a cache hit has to write
        // it there too, or the caller would read an older vector.
        cu->getCUMvField(list)->fillMv(r.mv, cu->getPartitionLayout(), 0, cu->getWidth(0), cu->getHeight(0));
      }
      return r.derived;
    }
  }
  m_interCounters.frucAmvpDerivations++;
  // A failed derivation is stored as well, so that the same inputs do not repeat it.
  key.derived = TComPrediction::deriveFrucAmvpCandidate(cu, partIdx, list, refIdx, amvpCandidates);
  if (key.derived)
  {
    key.mv = cu->getCUMvField(list)->getMv(0);
  }
  // The table is a ring: once it is full, the oldest entry is replaced.
  m_frucAmvpResults[m_frucAmvpNext] = key;
  m_frucAmvpNext = (m_frucAmvpNext + 1) % FRUC_AMVP_RESULTS;
  return key.derived;
}

// Decides whether template costs stored by an earlier search still hold. They do only for the same
// epoch, the same placement and identical target samples; otherwise a new generation number
// starts, and entries with the old number no longer match. Nothing has to be cleared.
void TEncSearch::xBeginAmvpTemplateCosts(const TComDataCU* cu, const TComYuv* org)
{
  if (m_cuNodeEpoch == 0)
  {
    // Generation 0 makes xChooseAmvpPredictor calculate every cost directly.
    m_amvpTemplateGeneration = 0;
    return;
  }
  const CuPlacement placement = CuPlacement::of(cu);
  const int width = int(cu->getWidth(0));
  const int height = int(cu->getHeight(0));
  const Pel* samples = org->getPlane(COMPONENT_Y);
  const int stride = int(org->getWidth(COMPONENT_Y));
  bool same = m_amvpTemplateGeneration != 0 && m_amvpTemplateEpoch == m_cuNodeEpoch &&
              m_amvpTemplatePlacement == placement;
  // The samples themselves are compared, since org can differ between two searches of the same CU.
  // The saved copy has no gaps between rows, so its stride is the width.
  for (int y = 0; same && y < height; y++)
  {
    same = std::equal(samples + y * stride, samples + y * stride + width, m_amvpTemplateOrg.data() + y * width);
  }
  if (same)
  {
    return;
  }
  m_amvpTemplateGeneration = ++m_amvpTemplateGenerations;
  m_amvpTemplateEpoch = m_cuNodeEpoch;
  m_amvpTemplatePlacement = placement;
  m_amvpTemplateOrg.resize(size_t(width) * size_t(height));
  for (int y = 0; y < height; y++)
  {
    std::copy(samples + y * stride, samples + y * stride + width, m_amvpTemplateOrg.data() + y * width);
  }
}

// Builds the AMVP list for one reference, predicts the block with each candidate and keeps the
// cheapest. The list stays in the CU's motion field, where xCheckBestMvp and xRefineAmvpWithImv
// read it later, and the chosen index and the list's size are written to the CU.
void TEncSearch::xChooseAmvpPredictor(TComDataCU* cu, TComYuv* org, uint32_t partIdx, RefPicList list, int refIdx,
                                      MotionVector& predictor, Distortion& biPDistortion)
{
  MvpCandidateList& amvp = *cu->getCUMvField(list)->getMvpCandidateList();
  cu->buildAmvpCandidates(partIdx, cu->getZorderIdxInCtu() + partIdx, list, refIdx, amvp, this);
  const uint32_t width = cu->getWidth(CHANNEL_TYPE_LUMA, partIdx);
  const uint32_t height = cu->getHeight(CHANNEL_TYPE_LUMA, partIdx);
  int bestIdx = 0;
  Distortion bestCost = MAX_SEARCH_COST;
  const TComSlice* slice = cu->getSlice();
  const TComPicYuv* refPic = slice->getRefPic(list, refIdx)->getPicYuvRec();
  const uint8_t icFlag = cu->getICFlag(partIdx);
  const bool weighted = slice->getSliceType() == P_SLICE && slice->getPPS()->getUseWP() && icFlag == 0;
  auto templateCost = [&](int i) {
    const MotionVector& mv = amvp.m_acMvCand[i];
    // Kept apart from the distortion because the same MV can stand at another index in another
    // list.
    const Distortion indexCost = m_pcRdCost->getMotionCost(m_auiMVPIdxCost[i][2]);
    if (m_amvpTemplateGeneration == 0 || partIdx != 0)
    {
      return xMvCandidateDistortion(cu, partIdx, org, mv, i, list, refIdx, width, height);
    }
    for (const AmvpTemplateCost& t : m_amvpTemplateCosts)
    {
      // Entries are matched by picture rather than by list and index, so a picture present in both
      // lists is measured only once. With explicit weighting the weights depend on list and index,
      // so these must match too.
      if (t.generation == m_amvpTemplateGeneration && t.refPic == refPic && t.mv == mv && t.icFlag == icFlag &&
          t.weighted == weighted && (!weighted || (t.list == list && t.refIdx == refIdx)))
      {
        m_interCounters.templateCostsReused++;
        return t.distortion + indexCost;
      }
    }
    m_interCounters.templateCosts++;
    const Distortion cost = xMvCandidateDistortion(cu, partIdx, org, mv, i, list, refIdx, width, height);
    AmvpTemplateCost& t = m_amvpTemplateCosts[m_amvpTemplateCostNext];
    m_amvpTemplateCostNext = (m_amvpTemplateCostNext + 1) % AMVP_TEMPLATE_COSTS;
    t.generation = m_amvpTemplateGeneration;
    t.refPic = refPic;
    t.list = list;
    t.refIdx = refIdx;
    t.weighted = weighted;
    t.icFlag = icFlag;
    t.mv = mv;
    // Only the distortion is stored; a later hit adds the index cost of its own position.
    t.distortion = cost - indexCost;
    return cost;
  };
  for (int i = 0; i < amvp.iN; i++)
  {
    const Distortion cost = templateCost(i);
    if (cost < bestCost)
    {
      bestCost = cost;
      bestIdx = i;
    }
  }
  // At equal cost the lower index stays. The returned cost includes the index and is compared
  // between references for the bi candidate with zero list 1 MVD.
  predictor = amvp.m_acMvCand[bestIdx];
  biPDistortion = bestCost;
  cu->setMVPIdxSubParts(bestIdx, list, partIdx);
  cu->setMVPNumSubParts(amvp.iN, list, partIdx);
}

// Once the MV is known, another candidate may code it more cheaply than the one the search started
// from. The MV and its distortion stay as they are; only predictor, index, bits and cost change.
void TEncSearch::xCheckBestMvp(TComDataCU* cu, RefPicList list, const MotionVector& mv, MotionVector& mvPred,
                               int& mvpIdx, uint32_t& bits, Distortion& cost)
{
  // At integer or four-sample precision the MV was built from its predictor, and
  // xRefineAmvpWithImv has already chosen the index along with it.
  if (cu->getiMVFlag(0) != 0)
  {
    return;
  }
  const MvpCandidateList& amvp = *cu->getCUMvField(list)->getMvpCandidateList();
  // The CU must hold the candidate list of this very reference, so callers that switch references
  // have to copy it back first.
  assert(amvp.m_acMvCand[mvpIdx] == mvPred && "pcAMVPInfo->m_acMvCand[riMVPIdx] == rcMvPred");
  if (amvp.iN < 2)
  {
    return;
  }
  const uint32_t orgBits = xMvdBits(cu, mv, mvPred) + m_auiMVPIdxCost[mvpIdx][2];
  int bestIdx = mvpIdx;
  uint32_t bestBits = orgBits;
  for (int i = 0; i < amvp.iN; i++)
  {
    const uint32_t candBits = xMvdBits(cu, mv, amvp.m_acMvCand[i]) + m_auiMVPIdxCost[i][2];
    if (candBits < bestBits)
    {
      bestBits = candBits;
      bestIdx = i;
    }
  }
  if (bestIdx == mvpIdx)
  {
    return;
  }
  mvpIdx = bestIdx;
  mvPred = amvp.m_acMvCand[bestIdx];
  const uint32_t oldTotal = bits;
  // Swaps the old MVD and index rate for the new one: a total of 100 with an old share of 30 and a
  // new one of 22 becomes 92.
  bits = bits - orgBits + bestBits;
  // The cost of the whole total is exchanged, not that of the difference, because the conversion
  // to an integer cost rounds and separate parts need not add up.
  cost = cost - m_pcRdCost->getMotionCost(oldTotal) + m_pcRdCost->getMotionCost(bits);
}

// Searches the MV again on the coarse grid that the CU's precision allows, jointly with the choice
// between the first two predictors. On entry bits must not contain an index cost. The chosen index
// goes into the CU, from where searchInterPrediction reads it back.
void TEncSearch::xRefineAmvpWithImv(TComDataCU* cu, uint32_t partIdx, RefPicList list, const TComPattern& pattern,
                                    const Pel* refBlock, int refStride, MotionVector& mv, uint32_t& bits,
                                    Distortion& cost, double weight)
{
  const int imvFlag = cu->getiMVFlag(partIdx);
  assert(imvFlag != 0 && "intMvRefineNeeded(pcCU, 0)");
  const MvpCandidateList& amvp = *cu->getCUMvField(list)->getMvpCandidateList();
  const int currentIdx = std::max(0, int(cu->getMVPIdx(list, partIdx)));
  assert(amvp.m_acMvCand[currentIdx] == m_pcRdCost->getMotionPredictor() &&
         "pcAMVPInfo->m_acMvCand[riMVPIdx] == rcMvPred");
  (void)currentIdx;
  // In 1/16 units, flag 2 means steps of four samples (64); any other non-zero flag means one
  // sample (16).
  const int step = imvFlag == 2 ? 64 : 16;
  const int shift = imvFlag == 2 ? 6 : 4;
  const int rounding = step / 2;

  m_pcRdCost->setSubPelDistParams(pattern, refBlock, refStride, 1, m_cDistParam, m_pcEncCfg->getUseHADME(),
                                  m_cDistParam.pWeights);
  m_pcRdCost->setSearchPrecisionShift(0);
  const TComSPS* sps = cu->getSlice()->getSPS();
  const TComDataCU::MvClipBounds bounds = TComDataCU::getMvClipBounds(
      sps->getPicWidthInLumaSamples(), sps->getPicHeightInLumaSamples(), int(sps->getCTUSize()),
      int(cu->getCUPelX()), int(cu->getCUPelY()));

  const int numCands = std::min(amvp.iN, 2);
  MotionVector baseMvd[2];
  for (int k = 0; k < numCands; k++)
  {
    baseMvd[k] = mv - amvp.m_acMvCand[k];
    assert((baseMvd[k].getHor() & 3) == 0 && (baseMvd[k].getVer() & 3) == 0 &&
           "(cBaseMvd[0].getHor() & 3) == 0 && (cBaseMvd[0].getVer() & 3) == 0");
    // Rounds the difference to the nearest step, halves upwards. With step 16, 24 gives (24 + 8)
    // >> 4 = 2 and so 32, while -24 gives -1 and so -16.
    auto roundComponent = [&](int v) { return ((v + rounding) >> shift) * (1 << shift); };
    baseMvd[k].set(roundComponent(baseMvd[k].getHor()), roundComponent(baseMvd[k].getVer()));
  }

  auto weightedDistortion = [&](const MotionVector& testMv) {
    // Clipping affects only the samples that are read. The candidate MV itself stays unclipped, so
    // its difference to the predictor remains a multiple of the step.
    const int hor = bounds.clipHor(testMv.getHor()) >> 4;
    const int ver = bounds.clipVer(testMv.getVer()) >> 4;
    m_cDistParam.pCandBlock = refBlock + ver * refStride + hor;
    m_cDistParam.compIdx = COMPONENT_Y;  // the weighted measures take the component anew each call
    const Distortion d = m_cDistParam.pfnDistortion(&m_cDistParam);
    keepOriginalSum(m_cDistParam);
    return Distortion(std::floor(double(d) * weight));
  };

  // The rounded position comes first, so it wins ties against its eight neighbours.
  static const int OFFSETS[9][2] = { { 0, 0 },  { -1, -1 }, { -1, 0 }, { -1, 1 }, { 0, -1 },
                                     { 0, 1 },  { 1, -1 },  { 1, 0 },  { 1, 1 } };
  Distortion bestCost = MAX_SEARCH_COST;
  uint32_t bestRateBits = 0;
  int bestIdx = 0;
  MotionVector bestMv = mv;
  for (const auto& offset : OFFSETS)
  {
    MotionVector candidateMv[2];
    Distortion candidateDist[2] = {};
    for (int k = 0; k < numCands; k++)
    {
      const MotionVector& pred = amvp.m_acMvCand[k];
      // Offsets are added to the difference, not to a rounded MV, which keeps the coded difference
      // on the grid whatever the predictor is.
      candidateMv[k] = pred + baseMvd[k] + MotionVector(step * offset[0], step * offset[1]);
      // Candidate 1 reuses candidate 0's distortion at the same MV.
      candidateDist[k] = (k == 1 && candidateMv[1] == candidateMv[0]) ? candidateDist[0]
                                                                        : weightedDistortion(candidateMv[k]);
      const uint32_t rateBits = xMvdBits(cu, candidateMv[k], pred) + m_auiMVPIdxCost[k][2];
      const Distortion c = candidateDist[k] + m_pcRdCost->getMotionCost(rateBits);
      if (c < bestCost)
      {
        bestCost = c;
        bestRateBits = rateBits;
        bestIdx = k;
        bestMv = candidateMv[k];
      }
    }
  }
  mv = bestMv;
  bits += bestRateBits;
  // bestCost contains the rate of its own bits. That part is taken out and replaced by the cost of
  // all bits, leaving distortion plus total rate.
  cost = m_pcRdCost->getMotionCost(bits) + bestCost - m_pcRdCost->getMotionCost(bestRateBits);
  cu->setMVPIdxSubParts(bestIdx, list, partIdx);
}

// Runs the whole search for one CU: uni-directional per list and reference, then bi-directional,
// then the decision, the affine comparison and the final prediction. The stages share the state
// array, the CU's candidate lists and m_listPrediction, so their order matters. On return the CU
// holds the chosen motion, pred the final samples and predBeforeObmc the samples before
// overlapping; the result is the number of colour components.
int TEncSearch::searchInterPrediction(TComDataCU* cu, TComDataCU* bestCu, TComYuv* org, TComYuv* pred,
                                      TComYuv* resi, TComYuv* predBeforeObmc, TComYuv* obmcScratch)
{
  const uint32_t partIdx = 0;
  assert(partIdx == 0 && "iPartIdx == 0");
  (void)bestCu;
  m_interCounters.searches++;
  TComSlice* slice = cu->getSlice();
  const TComSPS* sps = slice->getSPS();
  const uint32_t width = cu->getWidth(CHANNEL_TYPE_LUMA, 0);
  const uint32_t height = cu->getHeight(CHANNEL_TYPE_LUMA, 0);
  const bool isB = slice->isInterB();
  const bool mvdL1Zero = isB && slice->getMvdL1ZeroFlag();
  const int numLists = isB ? 2 : 1;
  const bool imv = cu->getiMVFlag(partIdx) != 0;

  // Preparation.
  resi->clear();
  prepareMotionRate(cu);
  uint32_t interDirBits[3];
  fillInterDirBits(slice->getSliceType() == P_SLICE, interDirBits, cu, partIdx);
  // Runs on org before any cost is measured, so the searches below see its result. The template
  // check that follows compares org's samples and therefore has to come after it.
  applyOverlappedBlockMC(cu, org, obmcScratch, true, true);
  xBeginAmvpTemplateCosts(cu, org);

  const uint32_t zIdx = cu->getZorderIdxInCtu();
  const uint32_t widthClass = g_aucConvertToBit[width];
  const uint32_t heightClass = g_aucConvertToBit[height];
  const uint32_t route = cu->getRouteIdx();
  const bool routeStored = getRouteField(ROUTE_STATE, route, zIdx, widthClass, heightClass) == 2;
  // A stored route that did not end in bi-prediction (3) saves the bi search here, and the same
  // flag is passed on to the affine search.
  const bool skipBi = routeStored && getRouteField(ROUTE_INTER_DIR, route, zIdx, widthClass, heightClass) != 3;
  const bool skipAffineByRoute =
      routeStored && getRouteField(ROUTE_AFFINE_FLAG, route, zIdx, widthClass, heightClass) == 0;

  ListSearchState state[2];
  // Kept per reference so that list 1 can take over the result for a picture that is in both
  // lists.
  Distortion list0Cost[MAX_IDX_ADAPT_SR] = {};
  uint32_t list0Bits[MAX_IDX_ADAPT_SR] = {};
  // The best list-1 result among references that are not also list-0 references.
  MotionVector validList1Mv;
  int validList1Ref = 0;
  Distortion validList1Cost = MAX_SEARCH_COST;
  uint32_t validList1Bits = 0;
  // The MVD-L1-zero bi-P candidate of list 1.
  int biPRef = 0;
  int biPMvpIdx = 0;
  Distortion biPCost = MAX_SEARCH_COST;

  // The predictor and MVP index the MV-precision refinement chose, read back from the CU.
  auto takeRefinedPredictor = [&](RefPicList list, MotionVector& mvPred, int& mvpIdx) {
    // Only the MV-precision refinement changes the index inside the estimation; otherwise the
    // caller's predictor is still the right one.
    if (imv)
    {
      mvpIdx = cu->getMVPIdx(list, partIdx);
      mvPred = cu->getCUMvField(list)->getMvpCandidateList()->m_acMvCand[mvpIdx];
    }
  };

  // Uni-directional search.
  for (int l = 0; l < numLists; l++)
  {
    const RefPicList list = RefPicList(l);
    ListSearchState& s = state[l];
    const int numRefs = slice->getNumRefIdx(list);
    for (int ref = 0; ref < numRefs; ref++)
    {
      // The rate starts with direction and reference index; predictor index and MVD follow below.
      uint32_t bits = interDirBits[l] + refIdxBitCost(ref, numRefs);
      Distortion templateCost = 0;
      xChooseAmvpPredictor(cu, org, partIdx, list, ref, s.mvPred[ref], templateCost);
      s.mvpIdx[ref] = cu->getMVPIdx(list, partIdx);
      s.mvpNum[ref] = cu->getMVPNum(list, partIdx);
      // With zero list 1 MVDs the MV is the predictor itself, so its template cost already tells
      // which reference suits best.
      if (mvdL1Zero && l == 1 && templateCost < biPCost)
      {
        biPCost = templateCost;
        biPRef = ref;
        biPMvpIdx = s.mvpIdx[ref];
      }
      bits += m_auiMVPIdxCost[s.mvpIdx[ref]][2];

      Distortion cost = 0;
      const int list0Ref = l == 1 ? slice->getRefIdxOfL0FromRefIdxOfL1(ref) : -1;
      if (m_pcEncCfg->getFastMEForGenBLowDelayEnabled() && l == 1 && list0Ref >= 0)
      {
        // The same picture as a list-0 reference: that result, costed against this predictor.
        s.mv[ref] = state[0].mv[list0Ref];
        bits += xMvdBits(cu, s.mv[ref], s.mvPred[ref]);
        // Keeps the distortion and exchanges the rate: a list 0 cost of 500 with 60 for its bits
        // becomes 510 if the bits here cost 70.
        cost = list0Cost[list0Ref] - m_pcRdCost->getMotionCost(list0Bits[list0Ref]) + m_pcRdCost->getMotionCost(bits);
      }
      else
      {
        m_interCounters.motionEstimations++;
        xEstimateMotionForRef(cu, org, partIdx, list, &s.mvPred[ref], ref, s.mv[ref], bits, cost, false);
        takeRefinedPredictor(list, s.mvPred[ref], s.mvpIdx[ref]);
      }
      // Saved now because the next reference overwrites the CU's list. The check that follows may
      // change the index, but not the list.
      copyAmvpList(*cu->getCUMvField(list)->getMvpCandidateList(), s.amvp[ref]);
      xCheckBestMvp(cu, list, s.mv[ref], s.mvPred[ref], s.mvpIdx[ref], bits, cost);

      if (l == 0)
      {
        // Stored after the predictor check, so cost and bits belong together when list 1 subtracts
        // one from the other.
        list0Cost[ref] = cost;
        list0Bits[ref] = bits;
      }
      if (cost < s.bestCost)
      {
        s.bestCost = cost;
        s.bestBits = bits;
        s.bestMv = s.mv[ref];
        s.bestRef = ref;
      }
      // A list 1 reference that is also in list 0 offers no new uni prediction, so it does not
      // compete in the final decision. It still counts for bestCost, from which the bi search
      // starts.
      if (l == 1 && cost < validList1Cost && list0Ref < 0)
      {
        validList1Cost = cost;
        validList1Bits = bits;
        validList1Mv = s.mv[ref];
        validList1Ref = ref;
      }
    }
  }

  // Bi-directional search.
  MotionVector biMv[2] = { state[0].bestMv, state[1].bestMv };
  int biRef[2] = { state[0].bestRef, state[1].bestRef };
  Distortion biCost = MAX_SEARCH_COST;
  uint32_t biBits = 0;
  if (isB && !skipBi && slice->getNumRefIdx(REF_PIC_LIST_0) > 0 && slice->getNumRefIdx(REF_PIC_LIST_1) > 0)
  {
    for (ListSearchState& s : state)
    {
      // The bi search may change predictors and indices; the uni results must survive in case a
      // single list wins.
      std::copy(s.mvPred, s.mvPred + MAX_IDX_ADAPT_SR, s.mvPredBi);
      std::copy(s.mvpIdx, s.mvpIdx + MAX_IDX_ADAPT_SR, s.mvpIdxBi);
    }
    uint32_t motionBits[2] = {};
    if (!mvdL1Zero)
    {
      // The uni direction rate is removed, because a bi-predicted CU pays the bi direction once
      // for both lists.
      motionBits[0] = state[0].bestBits - interDirBits[0];
      motionBits[1] = state[1].bestBits - interDirBits[1];
    }
    else
    {
      // List 1 is the bi-P candidate's predictor itself.
      ListSearchState& s1 = state[1];
      copyAmvpList(s1.amvp[biPRef], *cu->getCUMvField(REF_PIC_LIST_1)->getMvpCandidateList());
      s1.mvpIdxBi[biPRef] = biPMvpIdx;
      s1.mvPredBi[biPRef] = s1.amvp[biPRef].m_acMvCand[biPMvpIdx];
      biMv[1] = s1.mvPredBi[biPRef];
      biRef[1] = biPRef;
      cu->setMVPIdxSubParts(biPMvpIdx, REF_PIC_LIST_1, partIdx);
      setListMotion(cu, REF_PIC_LIST_1, biMv[1], biRef[1]);
      // List 1 stays fixed for the whole bi search in this mode, so its prediction is formed once,
      // here.
      predictInterPartition(cu, &m_listPrediction[1], false, REF_PIC_LIST_1, 0);
      motionBits[1] = interDirBits[1] + refIdxBitCost(biRef[1], slice->getNumRefIdx(REF_PIC_LIST_1)) +
                      m_auiMVPIdxCost[biPMvpIdx][2];
      motionBits[0] = state[0].bestBits - interDirBits[0];
    }
    biBits = interDirBits[2] + motionBits[0] + motionBits[1];

    const int numIterations = (m_pcEncCfg->getUseFastEnc() || mvdL1Zero) ? 1 : 4;
    for (int iter = 0; iter < numIterations; iter++)
    {
      // Without other settings the four passes search list 0, 1, 0, 1, each against the latest
      // result of the other list.
      int searched = iter % 2;
      if (m_pcEncCfg->getUseFastEnc())
      {
        // With a single pass, the list with the worse uni result has more to gain and is searched;
        // a tie picks list 1.
        searched = state[1].bestCost >= state[0].bestCost ? 1 : 0;
      }
      if (mvdL1Zero)
      {
        searched = 0;
      }
      const int other = 1 - searched;
      const RefPicList searchedList = RefPicList(searched);
      if (iter == 0 && !mvdL1Zero)
      {
        setListMotion(cu, RefPicList(other), state[other].bestMv, state[other].bestRef);
        // The first pass needs the fixed list's prediction to build its target. Later passes find
        // it already updated by the previous winner.
        predictInterPartition(cu, &m_listPrediction[other], false, RefPicList(other), 0);
      }
      bool changed = false;
      ListSearchState& s = state[searched];
      const int numRefs = slice->getNumRefIdx(searchedList);
      for (int ref = 0; ref < numRefs; ref++)
      {
        uint32_t bits = interDirBits[2] + motionBits[other] + refIdxBitCost(ref, numRefs) +
                        m_auiMVPIdxCost[s.mvpIdxBi[ref]][2];
        MvpCandidateList& cuAmvp = *cu->getCUMvField(searchedList)->getMvpCandidateList();
        // Puts this reference's candidates and index back into the CU, because the estimation and
        // the predictor check read them from there.
        copyAmvpList(s.amvp[ref], cuAmvp);
        cu->setMVPIdxSubParts(s.mvpIdxBi[ref], searchedList, partIdx);
        Distortion cost = 0;
        m_interCounters.motionEstimations++;
        xEstimateMotionForRef(cu, org, partIdx, searchedList, &s.mvPredBi[ref], ref, s.mv[ref], bits, cost, true);
        takeRefinedPredictor(searchedList, s.mvPredBi[ref], s.mvpIdxBi[ref]);
        copyAmvpList(cuAmvp, s.amvp[ref]);
        xCheckBestMvp(cu, searchedList, s.mv[ref], s.mvPredBi[ref], s.mvpIdxBi[ref], bits, cost);
        assert(s.mvPredBi[ref] == s.amvp[ref].m_acMvCand[s.mvpIdxBi[ref]] &&
               "cMvPredBi[iRefList][iRefIdxTemp] == aacAMVPInfo[iRefList][iRefIdxTemp].m_acMvCand[aaiMvpIdxBi[iRefList][iRefIdxTemp]]");
        // biCost carries over between passes, so a later pass has to beat the best pair found so
        // far, not just its own candidates.
        if (cost < biCost)
        {
          changed = true;
          biMv[searched] = s.mv[ref];
          biRef[searched] = ref;
          biCost = cost;
          // What is left after taking out the direction and the other list's share is this list's
          // rate, which the next pass needs as its fixed part.
          motionBits[searched] = bits - interDirBits[2] - motionBits[other];
          biBits = bits;
          // With one pass nobody uses the prediction again, so forming it would be wasted work.
          if (numIterations != 1)
          {
            setListMotion(cu, searchedList, biMv[searched], biRef[searched]);
            predictInterPartition(cu, &m_listPrediction[searched], false, searchedList, 0);
          }
        }
      }
      if (!changed)
      {
        // A pass without a gain means the pair has settled. The last predictor check is worth its
        // time only if bi-prediction is not beaten by either list.
        if (biCost <= state[0].bestCost && biCost <= state[1].bestCost)
        {
          // With zero list 1 MVDs, list 1 is left out: its MV equals the chosen predictor, and
          // another index would need a non-zero difference.
          for (int l = 0; l < (mvdL1Zero ? 1 : 2); l++)
          {
            const RefPicList list = RefPicList(l);
            ListSearchState& sl = state[l];
            copyAmvpList(sl.amvp[biRef[l]], *cu->getCUMvField(list)->getMvpCandidateList());
            xCheckBestMvp(cu, list, biMv[l], sl.mvPredBi[biRef[l]], sl.mvpIdxBi[biRef[l]], biBits, biCost);
          }
        }
        break;
      }
    }
  }

  // Decision.
  for (int l = 0; l < 2; l++)
  {
    const RefPicList list = RefPicList(l);
    // Both lists are reset first, so a list the decision does not use keeps no motion left over
    // from the search.
    setListMotion(cu, list, MotionVector(), -1);
    cu->getCUMvField(list)->fillMvd(MotionVector(), 0);
    cu->setMVPIdxSubParts(-1, list, partIdx);
    cu->setMVPNumSubParts(-1, list, partIdx);
  }
  // List 1 now competes only with references that list 0 lacks. This has to wait until here, since
  // the bi search starts from the unrestricted best. If there is no such reference, the cost stays
  // at the maximum and list 1 cannot win.
  state[1].bestMv = validList1Mv;
  state[1].bestRef = validList1Ref;
  state[1].bestCost = validList1Cost;
  state[1].bestBits = validList1Bits;
  auto installList = [&](int l, const MotionVector& mv, int ref, const MotionVector& mvPred, int mvpIdx) {
    const RefPicList list = RefPicList(l);
    setListMotion(cu, list, mv, ref);
    // The difference is taken against the predictor that belongs to the given index, so mvPred and
    // mvpIdx must come from the same search, uni or bi.
    cu->getCUMvField(list)->fillMvd(mv - mvPred, 0);
    cu->setMVPIdxSubParts(mvpIdx, list, partIdx);
    cu->setMVPNumSubParts(state[l].mvpNum[ref], list, partIdx);
  };
  Distortion hevcCost = 0;
  // Ties go to bi-prediction here, and between the two single lists to list 0.
  if (isB && biCost <= state[0].bestCost && biCost <= state[1].bestCost)
  {
    for (int l = 0; l < 2; l++)
    {
      installList(l, biMv[l], biRef[l], state[l].mvPredBi[biRef[l]], state[l].mvpIdxBi[biRef[l]]);
    }
    cu->setInterDirSubParts(3, partIdx);
    hevcCost = biCost;
  }
  else
  {
    const int l = state[1].bestCost < state[0].bestCost ? 1 : 0;
    const ListSearchState& s = state[l];
    installList(l, s.bestMv, s.bestRef, s.mvPred[s.bestRef], s.mvpIdx[s.bestRef]);
    // The direction is a bit mask of the lists used: 1 for list 0, 2 for list 1 and 3 for both.
    cu->setInterDirSubParts(uint8_t(l + 1), partIdx);
    hevcCost = s.bestCost;
  }

  // Affine motion: CUs wider and taller than 8 with the SPS tool, quarter-sample MVs and
  // no illumination compensation, unless the saved route rules it out.
  uint8_t affineType = 0;
  const bool affineAllowed = width > 8 && height > 8 && sps->getUseAffine() && !imv && cu->getICFlag(partIdx) == 0 &&
                             !skipAffineByRoute;
  if (affineAllowed)
  {
    // Receives the cost of the translational winner as the mark to beat, so it can run only after
    // the decision above.
    affineType = uint8_t(xChooseAffineOverHevc(cu, bestCu, org, partIdx, hevcCost, skipBi));
  }
  // Written in every case, so a CU without affine motion gets 0 instead of an older value.
  cu->fillPartRectByte(affineType, cu->getAffineParamFlag(), partIdx, width, height);

  // Final prediction.
  predictInterPartition(cu, pred, true);
  for (int c = 0; c < pred->getNumberValidComponents(); c++)
  {
    // Copied before the overlapping step works on pred, so the caller has both versions.
    pred->copyComponentPartBlockTo(ComponentID(c), predBeforeObmc, partIdx, width, height);
  }
  applyOverlappedBlockMC(cu, pred, obmcScratch, true, false);
  for (int c = 0; c < org->getNumberValidComponents(); c++)
  {
    // org was handed to the overlapped step at the start, so the picture's own samples are loaded
    // again before it goes back to the caller.
    org->loadComponentFromPicture(ComponentID(c), cu->getPic()->getPicYuvOrg(), int(cu->getCtuRsAddr()),
                                  cu->getZorderIdxInCtu());
  }
  // m_cDistParam outlives this search, and a weighted setting left on would affect the next user.
  m_cDistParam.bWeighted = false;
  return cu->getChromaFormat() == CHROMA_400 ? 1 : 3;
}
