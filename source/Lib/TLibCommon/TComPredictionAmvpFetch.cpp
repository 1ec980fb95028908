// TComPrediction: the decoder's fetch of the AMVP predictor that a parsed index selects.

#include "TComDataCU.h"
#include "TComPrediction.h"

void TComPrediction::fetchAmvpPredictorByIndex(TComDataCU* cu, uint32_t partIdx, RefPicList list, MotionVector& out)
{
  const MvpCandidateList& candidates = *cu->getCUMvField(list)->getMvpCandidateList();
  if (candidates.iN > 1)
  {
    assert(cu->getMVPIdx(list, partIdx) >= 0);
    out = candidates.m_acMvCand[cu->getMVPIdx(list, partIdx)];
    return;
  }
  out = candidates.m_acMvCand[0];
  cu->setMVPIdxSubParts(0, list, partIdx);
  cu->setMVPNumSubParts(candidates.iN, list, partIdx);
}
