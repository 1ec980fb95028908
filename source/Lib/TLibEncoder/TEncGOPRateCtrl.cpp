// Rate control in the GOP coding loop: before a picture's slices are decided, its rate
// state, QP and lambdas; after it is written, the model and budget updates.

#include <cmath>
#include <vector>

#include "TLibCommon/CommonDef.h"
#include "TEncGOP.h"
#include "TEncRateCtrl.h"
#include "TEncSlice.h"
#include "TEncTop.h"

int TEncGOP::xRateControlStartPicture(TComPic* pic, int gopEntry)
{
  TComSlice* slice = pic->getSlice(0);
  TEncRateCtrl& rateCtrl = *m_pcRateCtrl;
  const int frameLevel = slice->isIntra() ? 0 : rateCtrl.getRCSeq()->getGOPID2Level(gopEntry);
  rateCtrl.initRCPic(frameLevel);
  TEncRcPicture& rcPic = *rateCtrl.getRCPic();
  const int estimatedBits = rcPic.getTargetBits();

  const int initialQp = m_encTop->getInitialQP();
  double lambda = 0.0;
  int qp = 0;
  if ((slice->getPOC() == 0 && initialQp > 0) || (frameLevel == 0 && m_encTop->getForceIntraQP()))
  {
    qp = initialQp;
    const double gopFactor = 1.0 - Clip3(0.0, 0.5, 0.05 * (m_encTop->getGOPSize() - 1));
    lambda = 0.57 * gopFactor * std::pow(2.0, (qp - 12.0) / 3.0);
  }
  else
  {
    if (frameLevel == 0)
    {
      std::vector<int> ctuCosts;
      const int64_t totalCost = m_pcSliceEncoder->estimateIntraCostForRc(pic, ctuCosts);
      for (int i = 0; i < rcPic.getNumberOfLCU(); i++)
      {
        rcPic.getLCU(i).m_costIntra = ctuCosts.at(size_t(i));
      }
      rcPic.setTotalIntraCost(double(totalCost));
      // An all-intra sequence keeps the even share.
      if (m_encTop->getIntraPeriod() != 1)
      {
        const int bits = rcPic.refineIntraTargetBits(rateCtrl.getRCSeq()->getLeftAverageBits());
        rcPic.setTargetBits(std::max(200, bits));
      }
      rcPic.initLcuIntraTargets();
    }
    lambda = rcPic.estimatePictureLambda(rateCtrl.getPicList(), slice->getSliceType());
    qp = rcPic.estimatePictureQp(lambda, rateCtrl.getPicList());
  }

  qp = Clip3(-slice->getSPS()->getQpBDOffset(CHANNEL_TYPE_LUMA), MAX_QP, qp);
  rcPic.setPicEstQP(qp);
  slice->setSliceQp(qp);
  slice->setSliceQpBase(qp);
  m_pcSliceEncoder->setupLambdas(slice, TEncRateCtrl::requireFiniteLambda(lambda, "picture"), qp);
  // The slice set-up left the default cost at the lambda of the configured QP; the
  // picture is decided with rate control's.
  m_encTop->getRdCost()->resetLambda();
  return estimatedBits;
}

void TEncGOP::xRateControlFinishPicture(TComPic* pic, int estimatedBits, uint32_t headerBits, uint32_t totalBits)
{
  TEncRateCtrl& rateCtrl = *m_pcRateCtrl;
  TEncRcPicture* rcPic = rateCtrl.getRCPic();
  const SliceType sliceType = pic->getSlice(0)->getSliceType();
  const double averageQp = rcPic->averageLcuQp();
  double averageLambda = rcPic->averageLcuLambda();
  if (averageLambda < 0.0)
  {
    averageLambda = rcPic->getEstimatedLambda();
  }
  rcPic->updateModelAfterPicture(int(headerBits), int(totalBits), averageQp, averageLambda, sliceType);
  rateCtrl.pushPreviousPicture(rcPic);
  rateCtrl.getRCSeq()->updateAfterPicture(totalBits);
  // An intra picture's refined budget may exceed its share; the GOP counts the share.
  rateCtrl.getRCGOP()->updateAfterPicture(sliceType == I_SLICE ? int64_t(estimatedBits) : int64_t(totalBits));
}
