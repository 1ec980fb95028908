// The AMVP predictor list of a CU: spatial predictors from the left and above sides,
// the temporal predictor, zero vectors, and the rounding to the precision in which the
// MV difference is coded. The decoder rebuilds the same list, so every order and
// pruning step here is part of the bitstream semantics.

#include "TComDataCU.h"
#include "TComPic.h"
#include "TComPrediction.h"

#include <vector>

namespace
{
// Builds the two-entry MV predictor list for one reference picture and re-derives a CU's motion at
// coarse MV precision. buildAmvpCandidates fills the list in a fixed order: spatial, temporal,
// FRUC, zero vectors. The spatial ones come through fetchAmvpCandidate, which takes at most one
// vector per neighbour position. resetMotionToIMVPrecision either rebuilds the merge motion or
// calls buildAmvpCandidates and recomputes the MV difference against the chosen predictor. The
// FRUC derivations write into the CU's own motion field, so whatever is still needed from that
// field must be read before them.
void appendCandidate(MvpCandidateList& out, const MotionVector& mv)
{
  assert(out.iN < MVP_CANDIDATE_CAPACITY);
  out.m_acMvCand[out.iN++] = mv;
}

bool containsCandidate(const MvpCandidateList& out, const MotionVector& mv)
{
  return std::find(out.m_acMvCand, out.m_acMvCand + out.iN, mv) != out.m_acMvCand + out.iN;
}
}  // namespace

const TComDataCU* TComDataCU::getAmvpNeighbour(uint32_t& outIdx, uint32_t pos, int dir) const
{
  switch (dir)
  {
  case AMVP_LEFT: return getLeftNeighbour(outIdx, pos);
  case AMVP_ABOVE: return getAboveNeighbour(outIdx, pos);
  case AMVP_ABOVE_RIGHT: return getAboveRightNeighbour(outIdx, pos);
  case AMVP_BELOW_LEFT: return getBelowLeftNeighbour(outIdx, pos);
  case AMVP_ABOVE_LEFT: return getAboveLeftNeighbour(outIdx, pos);
  default: return nullptr;
  }
}

// Tries the below-left neighbour first and the left one only if that is absent or fails. The test
// is a plain function pointer, so a lambda passed here cannot capture anything.
bool TComDataCU::leftSideNeighbourPasses(uint32_t lb, bool (*test)(const TComDataCU* cu, uint32_t idx)) const
{
  uint32_t idx = 0;
  const TComDataCU* belowLeft = getBelowLeftNeighbour(idx, lb);
  if (belowLeft != nullptr && test(belowLeft, idx))
  {
    return true;
  }
  const TComDataCU* left = getLeftNeighbour(idx, lb);
  return left != nullptr && test(left, idx);
}

// Adds at most one vector from the neighbour and returns whether it did. The requested list is
// tried first, then the other one, since both lists may refer to the same picture.
bool TComDataCU::fetchAmvpCandidate(MvpCandidateList& out, RefPicList list, int refIdx, uint32_t pos, int dir,
                                    bool suppressDuplicates, bool scaled) const
{
  uint32_t idx = 0;
  const TComDataCU* neighbour = getAmvpNeighbour(idx, pos, dir);
  if (neighbour == nullptr)
  {
    return false;
  }
  const int curPoc = m_pcSlice->getPOC();
  const int targetPoc = m_pcSlice->getRefPOC(list, refIdx);
  const bool targetLongTerm = m_pcSlice->getIsUsedAsLongTerm(list, refIdx);
  const RefPicList lists[2] = { list, RefPicList(1 - list) };
  for (int i = 0; i < 2; i++)
  {
    const int nbRef = neighbour->getCUMvField(lists[i])->getRefIdx(idx);
    if (nbRef < 0)
    {
      continue;
    }
    // The index is resolved through the neighbour's own slice, because its reference lists may
    // differ from those of the current slice. Pictures are therefore compared by POC and not by
    // index.
    const int nbRefPoc = neighbour->getSlice()->getRefPOC(lists[i], nbRef);
    // Unscaled: the same picture; scaled: any reference of the same long-term status.
    if (scaled ? neighbour->getSlice()->getIsUsedAsLongTerm(lists[i], nbRef) != targetLongTerm
               : nbRefPoc != targetPoc)
    {
      continue;
    }
    MotionVector mv = neighbour->getCUMvField(lists[i])->getMv(idx);
    // Long-term vectors are taken over unscaled, as POC distance says nothing useful about their
    // motion. For short-term ones, current POC 8, target 4 and neighbour reference 0 give the
    // distances 4 and 8, so the vector is about halved.
    if (scaled && !targetLongTerm)
    {
      const MotionVector unscaled = mv;
      scaleMvByPocDistance(mv, unscaled, curPoc, targetPoc, curPoc, nbRefPoc);
    }
    if (suppressDuplicates && containsCandidate(out, mv))
    {
      if (i == 0)
      {
        continue;  // the other list may still give a new vector
      }
      return false;
    }
    appendCandidate(out, mv);
    return true;
  }
  return false;
}

bool TComDataCU::addAmvpCandidate(MvpCandidateList& out, RefPicList list, int refIdx, uint32_t pos, int dir,
                                  bool suppressDuplicates) const
{
  return fetchAmvpCandidate(out, list, refIdx, pos, dir, suppressDuplicates, false);
}

bool TComDataCU::addScaledAmvpCandidate(MvpCandidateList& out, RefPicList list, int refIdx, uint32_t pos, int dir,
                                        bool suppressDuplicates) const
{
  return fetchAmvpCandidate(out, list, refIdx, pos, dir, suppressDuplicates, true);
}

// Puts the vector in front and keeps at most one older entry behind it. [A, B] with F becomes [F,
// A], and B is dropped; [A] becomes [F, A]. A vector equal to the first entry leaves the list as
// it is.
void TComDataCU::insertFrucAmvpCandidate(MvpCandidateList& out, const MotionVector& mv)
{
  if (out.iN == 0)
  {
    appendCandidate(out, mv);
  }
  else if (!(mv == out.m_acMvCand[0]))
  {
    out.m_acMvCand[1] = out.m_acMvCand[0];
    out.m_acMvCand[0] = mv;
    out.iN = std::min(out.iN + 1, 2);
  }
}

// Here partIdx counts from the start of the CTU, unlike in resetMotionToIMVPrecision, where it
// counts from the start of the CU. A negative refIdx gives an empty list; otherwise the list ends
// with exactly two entries.
void TComDataCU::buildAmvpCandidates(uint32_t puIdx, uint32_t partIdx, RefPicList list, int refIdx,
                                     MvpCandidateList& out, TComPrediction* prediction)
{
  out.iN = 0;
  if (refIdx < 0)
  {
    return;
  }
  // The CU's own arrays are indexed from its first partition, so the flags and the motion below
  // are read with this relative index.
  const uint32_t relIdx = getRelZorderIdx(m_absZIdxInCtu, partIdx);
  uint32_t lt = 0;
  uint32_t rt = 0;
  uint32_t lb = 0;
  getTopRightPart(lt, rt);
  getBottomLeftPart(lb);

  const bool leftSideInter =
      leftSideNeighbourPasses(lb, [](const TComDataCU* cu, uint32_t idx) { return cu->isInter(idx); });
  // Duplicates are let through at this stage; the comparison further down removes them once the
  // vectors have been rounded.
  addSpatialPredictors(
      lb, rt, lt, leftSideInter,
      [&](uint32_t pos, int dir) { return addAmvpCandidate(out, list, refIdx, pos, dir, false); },
      [&](uint32_t pos, int dir) { return addScaledAmvpCandidate(out, list, refIdx, pos, dir, false); });

  const bool coarsePrecision = getiMVFlag(relIdx) != 0 && m_pcSlice->getSPS()->getIMV();
  auto roundToCodedPrecision = [&]() {
    if (coarsePrecision)
    {
      for (int i = 0; i < out.iN; i++)
      {
        roundMvToIMVPrecision(out.m_acMvCand[i], relIdx);
      }
    }
  };
  // Rounding comes before the comparison, because two vectors that differ only in the fine bits
  // become equal at the coarse precision and would waste an entry.
  roundToCodedPrecision();
  if (out.iN == 2 && out.m_acMvCand[0] == out.m_acMvCand[1])
  {
    out.iN = 1;
  }

  // Temporal predictor: bottom-right inside the current CTU row, else the centre.
  if (m_pcSlice->getEnableTMVPFlag())
  {
    uint32_t bottomRight = 0;
    getBottomRightPart(bottomRight);
    uint32_t brCtu = 0;
    uint32_t brPart = 0;
    MotionVector mv;
    const bool hasBottomRight = getColocatedBottomRightPos(ZscanToRasterTable[bottomRight], true, brCtu, brPart);
    // The centre is tried both when there is no bottom-right position and when that position
    // yields no vector. The result is not compared with the spatial entries. It may become a third
    // entry, which the FRUC derivation still sees before the list is cut to two.
    if ((hasBottomRight && getColocatedMv(list, brCtu, brPart, mv, refIdx)) ||
        getColocatedMv(list, m_ctuRsAddr, getCentrePartIdx(), mv, refIdx))
    {
      appendCandidate(out, mv);
    }
  }

  // FRUC predictor: the derivations leave their vector in the CU's list motion field.
  if (prediction != nullptr && m_pcSlice->getSPS()->getUseFRUCMgrMode() != 0)
  {
    bool derived = false;
    if (getMergeFlag(relIdx) != 0)
    {
      derived = prediction->deriveFrucMergeMotion(this, puIdx, false);
      if (derived)
      {
        const uint8_t frucMode = getFRUCMgrMode(relIdx);
        prediction->searchFrucSubBlockMotion(this, frucMode == 2 || frucMode == 3);
      }
    }
    else
    {
      // A copy of the list as it stands, taken before the FRUC vector is inserted.
      const std::vector<MotionVector> current(out.m_acMvCand, out.m_acMvCand + out.iN);
      derived = prediction->deriveFrucAmvpCandidate(this, puIdx, list, refIdx, current);
    }
    if (derived)
    {
      insertFrucAmvpCandidate(out, getCUMvField(list)->getMv(relIdx));
    }
  }

  out.iN = std::min(out.iN, 2);
  // Padding with zero vectors keeps both values of the predictor index valid: a single candidate A
  // gives [A, 0].
  while (out.iN < 2)
  {
    appendCandidate(out, MotionVector());
  }
  for (int i = 0; i < out.iN; i++)
  {
    out.m_acMvCand[i] = out.m_acMvCand[i].roundToQuarterPel();
  }
  // The temporal, FRUC and zero entries were added after the first pass, so the list is rounded
  // again. Entries that become equal now both stay, which keeps the size at two.
  roundToCodedPrecision();
}

// Rewrites the CU's motion for its coarse MV precision, which must already be set in the flag.
// Returns false only when the FRUC merge derivation finds no motion.
bool TComDataCU::resetMotionToIMVPrecision(uint32_t partIdx, TComPrediction* prediction)
{
  assert(getiMVFlag(partIdx) != 0 && "getiMVFlag( uiAbsPartIdx ) != 0");
  const CuPartitionLayout layout = getPartitionLayout();
  const uint32_t width = getWidth(0);
  const uint32_t height = getHeight(0);
  if (getMergeFlag(partIdx) != 0)
  {
    const uint8_t frucMode = getFRUCMgrMode(partIdx);
    if (frucMode != 0)
    {
      assert(prediction != nullptr);
      if (!prediction->deriveFrucMergeMotion(this, 0, false))
      {
        return false;
      }
      prediction->searchFrucSubBlockMotion(this, frucMode == 2 || frucMode == 3);
      return true;
    }

    // Two entries per candidate, one for each list: candidate 3 occupies entries 6 and 7, read
    // below as 2 * idx + l.
    MvRefPair motion[2 * MRG_MAX_NUM_CANDS];
    uint8_t interDirs[MRG_MAX_NUM_CANDS] = {};
    bool icFlags[MRG_MAX_NUM_CANDS] = {};
    uint8_t mergeTypes[MRG_MAX_NUM_CANDS] = {};
    std::vector<MvRefPair> subPuMotionStore[NUM_SUB_PU_MOTION_SETS];
    std::vector<uint8_t> subPuDirStore[NUM_SUB_PU_MOTION_SETS];
    MvRefPair* subPuMotion[NUM_SUB_PU_MOTION_SETS];
    uint8_t* subPuDir[NUM_SUB_PU_MOTION_SETS];
    for (int t = 0; t < NUM_SUB_PU_MOTION_SETS; t++)
    {
      // Reference index -1 marks a part without motion, so entries the derivation does not fill
      // count as unused.
      subPuMotionStore[t].assign(2 * MAX_NUM_PARTS_IN_CTU, MvRefPair(MotionVector(), -1));
      subPuDirStore[t].assign(MAX_NUM_PARTS_IN_CTU, 0);
      subPuMotion[t] = subPuMotionStore[t].data();
      subPuDir[t] = subPuDirStore[t].data();
    }
    int numValid = 0;
    buildMergeCandidates(partIdx, 0, motion, interDirs, numValid, icFlags, mergeTypes, subPuMotion, subPuDir);
    const int idx = getMergeIndex(partIdx);
    assert(idx < numValid);
    setInterDirSubParts(interDirs[idx], partIdx);
    setICFlagSubParts(m_pcSlice->getApplyIC() ? uint8_t(icFlags[idx]) : 0);
    for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
    {
      const RefPicList list = RefPicList(l);
      if (m_pcSlice->getNumRefIdx(list) > 0)
      {
        setMVPIdxSubParts(0, list, partIdx);
        setMVPNumSubParts(0, list, partIdx);
        getCUMvField(list)->fillMvd(MotionVector(), layout, partIdx, width, height);
        getCUMvField(list)->fillMvRefPair(motion[2 * idx + l], layout, partIdx, width, height);
      }
    }
    const uint8_t type = mergeTypes[idx];
    setMergeTypeSubParts(type);
    // Sub-block motion is applied after the uniform fill above, which would otherwise overwrite
    // it. The merge type doubles as the index of the motion set.
    if (type == MRG_TYPE_SUBPU_ATMVP || type == MRG_TYPE_SUBPU_ST)
    {
      applySubPuMotion(subPuMotion[type], subPuDir[type]);
    }
    return true;
  }

  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    const RefPicList list = RefPicList(l);
    CuMotionField* field = getCUMvField(list);
    const int refIdx = field->getRefIdx(0);
    if (refIdx < 0)
    {
      continue;
    }
    // Read first: the FRUC predictor derivation writes into the motion field.
    MotionVector mv = field->getMv(partIdx);
    MvpCandidateList* amvp = field->getMvpCandidateList();
    // Fills the candidate list stored in the motion field itself, so the list kept with the CU
    // matches the predictor used here.
    buildAmvpCandidates(0, m_absZIdxInCtu + partIdx, list, refIdx, *amvp, prediction);
    MotionVector predictor = amvp->m_acMvCand[getMVPIdx(list, partIdx)];
    // Vector and predictor are both rounded before the subtraction, so the difference is taken
    // between values of the same precision.
    roundMvToIMVPrecision(mv, partIdx);
    roundMvToIMVPrecision(predictor, partIdx);
    MotionVector mvd = mv - predictor;
    // With this slice flag a bi-predicted CU carries no list 1 difference, so the vector has to
    // equal its predictor. For a vector of 20 and a predictor of 16, the result is 16 with
    // difference 0, not 20 with difference 4.
    if (list == REF_PIC_LIST_1 && m_pcSlice->getMvdL1ZeroFlag() && getInterDir(partIdx) == 3)
    {
      mvd = MotionVector();
      mv = predictor;
    }
    field->fillMvRefPair(MvRefPair(mv, refIdx), layout, partIdx, width, height);
    field->fillMvd(mvd, layout, partIdx, width, height);
  }
  return true;
}
