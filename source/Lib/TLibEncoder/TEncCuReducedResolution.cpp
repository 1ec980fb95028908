// The reduced-resolution trial of an I-slice CTU: after the full-resolution luma tree,
// the luma tree is decided again on the CTU at half size against a half-resolution
// original, once for fixed-filter and once for network up-sampling, and the variant of
// lowest full-resolution cost is kept. The chroma tree always stays at full resolution.
//
// Save areas: A holds the full-resolution luma reconstruction, B the fixed-filter
// up-sampled one (both row stride FULL_RES_SAVE_STRIDE), the reduced area the fixed
// candidate's half-size reconstruction (row stride REDUCED_SAVE_STRIDE). The picture's
// two spare CTU records keep the full-resolution and the fixed-filter CTU records.

#include "TEncCu.h"

#include <algorithm>
#include <cmath>

#include "TLibCommon/TComBarcNetworks.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComUtils.h"
#include "TEncSbac.h"
#include "TEncSlice.h"

namespace
{
// Spare CTU records of the picture that the trial keeps its candidates in.
const uint32_t SPARE_FULL_RESOLUTION = 0;
const uint32_t SPARE_FIXED_FILTER = 1;
// Visible sides that are not a multiple of this keep full resolution.
const int REDUCED_SIDE_GRANULE = 16;
}  // namespace

TEncCu::ResolutionChoice TEncCu::chooseResolution(double c, double m, double n)
{
  if (c < m && c < n)
  {
    return KEEP_FULL_RESOLUTION;
  }
  return m < n ? REDUCED_FIXED_FILTER : REDUCED_NETWORK;
}

void TEncCu::xTryReducedResolution(TComDataCU* ctu)
{
  TComPic* pic = ctu->getPic();
  TComSlice* slice = ctu->getSlice();
  int width = 0;
  int height = 0;
  pic->getVisibleCtuSize(ctu->getCtuRsAddr(), width, height);
  if (width % REDUCED_SIDE_GRANULE != 0 || height % REDUCED_SIDE_GRANULE != 0)
  {
    xDownsampleCtuReconstruction(ctu);
    return;
  }
  m_counters.reducedTrials++;
  TComDataCU* spareFull = pic->getPicSym()->getSpareCtu(SPARE_FULL_RESOLUTION);
  TComDataCU* spareFixed = pic->getPicSym()->getSpareCtu(SPARE_FIXED_FILTER);

  // Full-resolution candidate: the luma tree's RD cost from the decision.
  xStoreFullResolutionRecon(ctu, true);
  spareFull->initFromCtu(ctu);
  const double fullCost = ctu->getTotalCost();

  // Fixed-filter candidate against the fixed-filter half-resolution original.
  const uint32_t ctuSize = slice->getSPS()->getCTUSize();
  pic->setCodedMapRect(0, 0, 0, ctuSize / MIN_PU_SIZE, ctuSize / MIN_PU_SIZE);
  xDecideReducedLumaTree(ctu);
  xUpsampleReducedCtuFixed(ctu);
  xSetReducedResolutionLambda(slice, false);
  xStoreFixedUpsampledRecon(ctu, true);
  const double fixedCost = xCtuRdCost(ctu);
  spareFixed->initFromCtu(ctu);

  // Network candidate against the network's half-resolution original.
  pic->useCnnReducedOrg(true);
  xDecideReducedLumaTree(ctu);
  xSetReducedResolutionLambda(slice, false);
  xUpsampleReducedCtu(ctu);
  const double networkCost = xCtuRdCost(ctu);
  pic->useCnnReducedOrg(false);

  switch (chooseResolution(fullCost, fixedCost, networkCost))
  {
  case KEEP_FULL_RESOLUTION:
    ctu->initFromCtu(spareFull);
    xStoreFullResolutionRecon(ctu, false);
    xDownsampleCtuReconstruction(ctu);
    break;
  case REDUCED_FIXED_FILTER:
    m_counters.reducedFixed++;
    ctu->initFromCtu(spareFixed);
    xStoreFixedUpsampledRecon(ctu, false);
    xCtuRdCost(ctu);
    break;
  case REDUCED_NETWORK:
    m_counters.reducedNetwork++;
    break;
  }
}

void TEncCu::xDecideReducedLumaTree(TComDataCU* ctu)
{
  TComPic* pic = ctu->getPic();
  TComSlice* slice = ctu->getSlice();
  const uint32_t ctuSize = slice->getSPS()->getCTUSize();
  const uint32_t halfSize = ctuSize / 2;
  const uint32_t c = xSizeClass(ctuSize);

  ctu->startCtu(pic, ctu->getCtuRsAddr());
  ctu->setupReducedResolutionCtu(pic);
  // The reduced tree starts from the coder state at the start of the CTU.
  xRdCoder(halfSize, halfSize, 0)->load(m_ppppcRDSbacCoder[c][c][0]);
  xSetReducedResolutionLambda(slice, true);
  xStartTreeCus(ctu, c - 1, true, true);
  xSearchCuTree(m_ppcBestCU[c - 1][c - 1], m_ppcTempCU[c - 1][c - 1], 1, halfSize, halfSize, 0, 0);
}

double TEncCu::xCtuRdCost(TComDataCU* ctu)
{
  TComPic* pic = ctu->getPic();
  const TComSPS* sps = ctu->getSlice()->getSPS();
  int width = 0;
  int height = 0;
  ctu->getPic()->getVisibleCtuSize(ctu->getCtuRsAddr(), width, height);
  const TComPicYuv* rec = pic->getPicYuvRec();
  const TComPicYuv* org = pic->getPicYuvOrg();
  const int addr = int(ctu->getCtuRsAddr());
  const Distortion distortion =
    m_pcRdCost->getBlockDistortion(sps->getBitDepth(CHANNEL_TYPE_LUMA), rec->getSampleAddr(COMPONENT_Y, addr, 0),
                                   rec->getStride(COMPONENT_Y), org->getSampleAddr(COMPONENT_Y, addr, 0),
                                   org->getStride(COMPONENT_Y), width, height, COMPONENT_Y, DIST_SSE, nullptr, 0,
                                   pic->getChromaFormat());
  const double cost = m_pcRdCost->computeRdCost(ctu->getTotalBits(), distortion, DIST_DEFAULT);
  ctu->setTotalCost(cost);
  ctu->setTotalDistortion(uint32_t(distortion));
  return cost;
}

void TEncCu::xUpsampleReducedCtuFixed(TComDataCU* ctu)
{
  TComPic* pic = ctu->getPic();
  int width = 0;
  int height = 0;
  ctu->getPic()->getVisibleCtuSize(ctu->getCtuRsAddr(), width, height);
  const TComPicYuv* rec = pic->getPicYuvRec();
  copyBlockBytes(m_reducedSave, REDUCED_SAVE_STRIDE * int(sizeof(Pel)),
                 rec->getSampleAddr(COMPONENT_Y, int(ctu->getCtuRsAddr()), 0),
                 rec->getStride(COMPONENT_Y) * int(sizeof(Pel)), width / 2 * int(sizeof(Pel)), height / 2);
  pic->copyReducedCtuToHalfResolution(ctu->getCtuRsAddr());
  pic->upsampleReducedCtuFixed(ctu->getCtuRsAddr());
  ctu->setCnnUpsampleFlag(0);
}

void TEncCu::xUpsampleReducedCtu(TComDataCU* ctu)
{
  TComPic* pic = ctu->getPic();
  pic->copyReducedCtuToHalfResolution(ctu->getCtuRsAddr());
  pic->upsampleReducedCtuNetwork(ctu->getCtuRsAddr(), m_cnnUpsampleValues);
  ctu->setCnnUpsampleFlag(1);
}

void TEncCu::xDownsampleCtuReconstruction(TComDataCU* ctu)
{
  ctu->getPic()->downsampleCtuNetwork(ctu->getCtuRsAddr());
}

void TEncCu::xSetReducedResolutionLambda(TComSlice* slice, bool reduced)
{
  const double q = double(slice->getSliceQp() - (reduced ? BARC_REDUCED_QP_OFFSET : 0));
  const int qp = Clip3(-slice->getSPS()->getQpBDOffset(CHANNEL_TYPE_LUMA), MAX_QP, int(std::floor(q + 0.5)));
  const double lambda = 0.57 * std::pow(2.0, (q - 12.0) / 3.0);
  m_pcSliceEncoder->setupLambdas(slice, lambda, qp);
  m_pcRdCost->resetLambda();
}

void TEncCu::xStoreFullResolutionRecon(TComDataCU* ctu, bool save)
{
  int width = 0;
  int height = 0;
  ctu->getPic()->getVisibleCtuSize(ctu->getCtuRsAddr(), width, height);
  TComPicYuv* rec = ctu->getPic()->getPicYuvRec();
  Pel* picture = rec->getSampleAddr(COMPONENT_Y, int(ctu->getCtuRsAddr()));
  const int pictureStrideBytes = rec->getStride(COMPONENT_Y) * int(sizeof(Pel));
  const int areaStrideBytes = FULL_RES_SAVE_STRIDE * int(sizeof(Pel));
  if (save)
  {
    copyBlockBytes(m_fullResSaveA, areaStrideBytes, picture, pictureStrideBytes, width * int(sizeof(Pel)), height);
  }
  else
  {
    copyBlockBytes(picture, pictureStrideBytes, m_fullResSaveA, areaStrideBytes, width * int(sizeof(Pel)), height);
  }
}

void TEncCu::xStoreFixedUpsampledRecon(TComDataCU* ctu, bool save)
{
  int width = 0;
  int height = 0;
  ctu->getPic()->getVisibleCtuSize(ctu->getCtuRsAddr(), width, height);
  TComPic* pic = ctu->getPic();
  const int addr = int(ctu->getCtuRsAddr());
  TComPicYuv* rec = pic->getPicYuvRec();
  Pel* picture = rec->getSampleAddr(COMPONENT_Y, addr);
  const int pictureStrideBytes = rec->getStride(COMPONENT_Y) * int(sizeof(Pel));
  const int areaStrideBytes = FULL_RES_SAVE_STRIDE * int(sizeof(Pel));
  if (save)
  {
    copyBlockBytes(m_fullResSaveB, areaStrideBytes, picture, pictureStrideBytes, width * int(sizeof(Pel)), height);
    return;
  }
  copyBlockBytes(picture, pictureStrideBytes, m_fullResSaveB, areaStrideBytes, width * int(sizeof(Pel)), height);
  TComPicYuv* half = pic->getPicYuvReducedRec();
  copyBlockBytes(half->getHalfResSampleAddr(COMPONENT_Y, addr, 0), half->getStride(COMPONENT_Y) * int(sizeof(Pel)),
                 m_reducedSave, REDUCED_SAVE_STRIDE * int(sizeof(Pel)), width / 2 * int(sizeof(Pel)), height / 2);
}
