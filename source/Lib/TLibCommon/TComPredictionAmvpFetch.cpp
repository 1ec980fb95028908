// TComPrediction: the decoder's fetch of the AMVP predictor that a parsed index selects.

#include "TComDataCU.h"
#include "TComPrediction.h"

namespace
{
// The candidate of the CU's MVP index with a choice of several; candidate 0 otherwise,
// which also becomes the CU's MVP index, with the candidate count as its MVP count.
int selectedCandidate(TComDataCU* cu, uint32_t partIdx, RefPicList list, int numCandidates)
{
  if (numCandidates > 1)
  {
    assert(cu->getMVPIdx(list, partIdx) >= 0 && "pcCU->getMVPIdx(eRefPicList,uiPartAddr) >= 0");
    return cu->getMVPIdx(list, partIdx);
  }
  cu->setMVPIdxSubParts(0, list, partIdx);
  cu->setMVPNumSubParts(numCandidates, list, partIdx);
  return 0;
}
}  // namespace

void TComPrediction::fetchAmvpPredictorByIndex(TComDataCU* cu, uint32_t partIdx, RefPicList list, MotionVector& out)
{
  const MvpCandidateList& candidates = *cu->getCUMvField(list)->getMvpCandidateList();
  out = candidates.m_acMvCand[selectedCandidate(cu, partIdx, list, candidates.iN)];
}

void TComPrediction::fetchAffineAmvpPredictorByIndex(TComDataCU* cu, uint32_t partIdx, RefPicList list,
                                                     MotionVector* out, int affineType)
{
  const AffineMvpCandidateList& candidates = *cu->getCUMvField(list)->getAffineMvpCandidateList(affineType);
  const int index = selectedCandidate(cu, partIdx, list, candidates.iN);
  for (int k = 0; k < 3; k++)
  {
    out[k] = candidates.m_acMvCand[index][k];
  }
}
