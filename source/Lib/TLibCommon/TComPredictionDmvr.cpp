// Decoder-side motion-vector refinement: the two vectors of a bi-predicted merge CU are
// refined without signalling, by matching each list's luma prediction against the
// average of both (the template). Whole-sample steps alternate between the lists, the
// other list moving by the mirrored offset; a half-sample step then refines each list
// alone. The refined vectors replace the CU's motion.

#include "TComDataCU.h"
#include "TComPic.h"
#include "TComPrediction.h"

namespace
{
const int DMVR_INTME_RANGE = 1;        // search range of one pass, in pattern steps
const int DMVR_MAX_INTEGER_STEPS = 11;
const int DMVR_MAX_VISITED = DMVR_MAX_INTEGER_STEPS + 1;
const int DMVR_INTEGER_SHIFT = 4;      // pattern step of one luma sample in 1/16 units
const int DMVR_HALF_SAMPLE_SHIFT = 3;  // half a sample
const int NUM_CROSS_CANDIDATES = 4;
const int NUM_SEARCH_CANDIDATES = 5;   // the cross and the diagonal

// Pattern offsets (horizontal, vertical): down, up, right, left.
const int CROSS_PATTERN[NUM_CROSS_CANDIDATES][2] = { { 0, 1 }, { 0, -1 }, { 1, 0 }, { -1, 0 } };

// mv + (dx, dy) with each component kept in the 16-bit range.
MotionVector offsetMv(const MotionVector& mv, int dx, int dy)
{
  return MotionVector(Clip3(-32768, 32767, mv.getHor() + dx), Clip3(-32768, 32767, mv.getVer() + dy));
}

// A candidate's offset from the pass's start in pattern steps.
struct PatternDelta
{
  int hor;
  int ver;
  int getAbsHor() const { return std::abs(hor); }
  int getAbsVer() const { return std::abs(ver); }
};

int lumaBitDepth(const TComDataCU* cu)
{
  return cu->getSlice()->getSPS()->getBitDepth(CHANNEL_TYPE_LUMA);
}

const TComPicYuv* listReference(const TComDataCU* cu, RefPicList list, uint32_t partIdx)
{
  return cu->getSlice()->getRefPic(list, cu->getCUMvField(list)->getRefIdx(partIdx))->getPicYuvRec();
}

// Writes one vector of a list over the CU's width x height block at partIdx.
void writeListMv(TComDataCU* cu, uint32_t partIdx, RefPicList list, const MotionVector& mv, uint32_t width,
                 uint32_t height)
{
  if (cu->getUseAbsoluteZIdxToCtu())
  {
    const TComDataCU* ctu = cu->getPic()->getCtu(cu->getCtuRsAddr());
    assert(ctu != nullptr);
    (void)ctu;
  }
  cu->getCUMvField(list)->fillMv(mv, cu->getPartitionLayout(), partIdx, width, height);
}

Distortion templateCost(DistortionParams& params, const Pel* cand, int candStride)
{
  params.pCandBlock = cand;
  params.iCandStride = candStride;
  params.iMeanMode = 0;
  return params.pfnDistortion(&params);
}
}  // namespace

void TComPrediction::interpolateLumaBlockAtMv(const TComDataCU* cu, const TComPicYuv* refPic, uint32_t partIdx,
                                              MotionVector mv, uint32_t width, uint32_t height, Pel* dst,
                                              int dstStride, int bitDepth)
{
  cu->clipMvToPicture(mv);
  const int fractionMask = (1 << DMVR_INTEGER_SHIFT) - 1;
  interpolateBlock(COMPONENT_Y, referenceSamples(refPic, COMPONENT_Y, cu, partIdx, mv), refPic->getStride(COMPONENT_Y),
                   dst, dstStride, int(width), int(height), mv.getHor() & fractionMask, mv.getVer() & fractionMask,
                   false, cu->getPic()->getChromaFormat(), bitDepth, 0);
}

void TComPrediction::fillDmvrSearchBorder(TComDataCU* cu, uint32_t partIdx, RefPicList list, uint32_t width,
                                          uint32_t height, TComYuv* searchBuffer)
{
  const MotionVector mv = cu->getCUMvField(list)->getMv(partIdx);
  const TComPicYuv* refPic = listReference(cu, list, partIdx);
  const int bitDepth = lumaBitDepth(cu);
  Pel* buffer = searchBuffer->getPlane(COMPONENT_Y);
  const int stride = int(searchBuffer->getWidth(COMPONENT_Y));
  const int sample = 1 << DMVR_INTEGER_SHIFT;
  const int w = int(width);
  const int h = int(height);
  // Top row and bottom row span the corners; the columns lie between them.
  interpolateLumaBlockAtMv(cu, refPic, partIdx, offsetMv(mv, -sample, -sample), width + 2, 1, buffer, stride,
                           bitDepth);
  interpolateLumaBlockAtMv(cu, refPic, partIdx, offsetMv(mv, -sample, 0), 1, height, buffer + stride, stride,
                           bitDepth);
  interpolateLumaBlockAtMv(cu, refPic, partIdx, offsetMv(mv, w * sample, 0), 1, height, buffer + stride + w + 1,
                           stride, bitDepth);
  interpolateLumaBlockAtMv(cu, refPic, partIdx, offsetMv(mv, -sample, h * sample), width + 2, 1,
                           buffer + (h + 1) * stride, stride, bitDepth);
}

void TComPrediction::prepareDmvrHalfSampleBlocks(TComDataCU* cu, uint32_t partIdx, RefPicList list, uint32_t width,
                                                 uint32_t height)
{
  const MotionVector mv = cu->getCUMvField(list)->getMv(partIdx);
  const TComPicYuv* refPic = listReference(cu, list, partIdx);
  const int bitDepth = lumaBitDepth(cu);
  const int half = 1 << DMVR_HALF_SAMPLE_SHIFT;
  TComYuv& up = m_halfSampleBlocks[0][1];
  TComYuv& left = m_halfSampleBlocks[1][0];
  interpolateLumaBlockAtMv(cu, refPic, partIdx, offsetMv(mv, 0, -half), width, height + 1, up.getPlane(COMPONENT_Y),
                           int(up.getWidth(COMPONENT_Y)), bitDepth);
  interpolateLumaBlockAtMv(cu, refPic, partIdx, offsetMv(mv, -half, 0), width + 1, height,
                           left.getPlane(COMPONENT_Y), int(left.getWidth(COMPONENT_Y)), bitDepth);
}

void TComPrediction::refineMotionByDmvr(TComDataCU* cu, uint32_t partIdx, RefPicList list, uint32_t width,
                                        uint32_t height, const TComYuv* templ, int shift, Distortion& bestCost,
                                        DistortionParams& params, MotionVector& bestOffset, bool halfSample)
{
  (void)templ;
  assert(params.pOrgBlock == templ->getPartSampleAddr(COMPONENT_Y, partIdx));
  const MotionVector start = cu->getCUMvField(list)->getMv(partIdx);
  const int numCandidates = halfSample ? NUM_CROSS_CANDIDATES : NUM_SEARCH_CANDIDATES;
  Distortion costs[NUM_SEARCH_CANDIDATES] = {};
  MotionVector winner(0, 0);
  bool won = false;
  for (int i = 0; i < numCandidates; i++)
  {
    PatternDelta cMvD;
    if (i < NUM_CROSS_CANDIDATES)
    {
      cMvD = { CROSS_PATTERN[i][0], CROSS_PATTERN[i][1] };
    }
    else
    {
      // The diagonal between the better of right/left and the better of down/up; ties
      // point left and up.
      cMvD = { costs[2] < costs[3] ? 1 : -1, costs[0] < costs[1] ? 1 : -1 };
    }
    assert(cMvD.getAbsHor() <= DMVR_INTME_RANGE && cMvD.getAbsVer() <= DMVR_INTME_RANGE);

    const Pel* cand = nullptr;
    int candStride = 0;
    if (!halfSample)
    {
      candStride = int(m_tempPrediction.getWidth(COMPONENT_Y));
      cand = m_tempPrediction.getPlane(COMPONENT_Y) + (1 + cMvD.ver) * candStride + 1 + cMvD.hor;
    }
    else if (cMvD.hor == 0)
    {
      // Row 0 of the vertical block is half a sample up, row 1 half a sample down.
      const TComYuv& vertical = m_halfSampleBlocks[0][1];
      candStride = int(vertical.getWidth(COMPONENT_Y));
      cand = vertical.getPlane(COMPONENT_Y) + (cMvD.ver > 0 ? candStride : 0);
    }
    else
    {
      const TComYuv& horizontal = m_halfSampleBlocks[1][0];
      candStride = int(horizontal.getWidth(COMPONENT_Y));
      cand = horizontal.getPlane(COMPONENT_Y) + (cMvD.hor > 0 ? 1 : 0);
    }
    costs[i] = templateCost(params, cand, candStride);
    // Strictly lower cost wins, so ties keep the earlier candidate.
    if (costs[i] < bestCost)
    {
      bestCost = costs[i];
      winner.set(cMvD.hor, cMvD.ver);
      won = true;
    }
  }
  if (won)
  {
    bestOffset = winner;
  }
  const MotionVector result =
    won ? offsetMv(start, winner.getHor() * (1 << shift), winner.getVer() * (1 << shift)) : start;
  writeListMv(cu, partIdx, list, result, width, height);
}

void TComPrediction::refineBiMotionByDmvr(TComDataCU* cu, uint32_t partIdx, uint32_t width, uint32_t height,
                                          TComYuv* pred0, TComYuv* pred1, TComYuv* dst, bool bioApplied)
{
  TComYuv* preds[NUM_REF_PIC_LIST_01] = { pred0, pred1 };
  const int bitDepth = lumaBitDepth(cu);
  DistortionParams params;
  params.pOrgBlock = dst->getPartSampleAddr(COMPONENT_Y, partIdx);
  params.iOrgStride = int(dst->getWidth(COMPONENT_Y));
  params.iBitDepth = bitDepth;
  params.bMeanRemoved = true;
  m_templateRdCost.setSizeDistParams(int(width), int(height), DIST_SAD, params);
  auto costOfList = [&](int l) {
    return templateCost(params, preds[l]->getPartSampleAddr(COMPONENT_Y, partIdx),
                        int(preds[l]->getWidth(COMPONENT_Y)));
  };
  auto listMv = [&](int l) { return cu->getCUMvField(RefPicList(l))->getMv(partIdx); };

  // Whole-sample stage.
  MotionVector visited[DMVR_MAX_VISITED];
  int numVisited = 0;
  visited[numVisited++] = listMv(0);
  Distortion lastCost[NUM_REF_PIC_LIST_01] = {};
  bool searched[NUM_REF_PIC_LIST_01] = { false, false };
  for (int step = 0; step < DMVR_MAX_INTEGER_STEPS; step++)
  {
    dst->averageLuma(pred0, pred1, partIdx, width, height);
    const int listX = step & 1;
    const int listY = 1 - listX;
    Distortion cost = costOfList(listX);
    preds[listX]->copyLumaPartIntoBordered(&m_tempPrediction, partIdx, width, height);
    fillDmvrSearchBorder(cu, partIdx, RefPicList(listX), width, height, &m_tempPrediction);

    const MotionVector oldX = listMv(listX);
    MotionVector offset(0, 0);
    refineMotionByDmvr(cu, partIdx, RefPicList(listX), width, height, dst, DMVR_INTEGER_SHIFT, cost, params, offset,
                       false);
    lastCost[listX] = cost;
    searched[listX] = true;

    // The other list moves by the mirrored offset, so the vectors' sum stays the same.
    const MotionVector newX = listMv(listX);
    const MotionVector newY =
      offsetMv(listMv(listY), oldX.getHor() - newX.getHor(), oldX.getVer() - newX.getVer());
    writeListMv(cu, partIdx, RefPicList(listY), newY, width, height);

    const MotionVector mv0 = listMv(0);
    const bool repeated = std::find(visited, visited + numVisited, mv0) != visited + numVisited;
    if (!repeated)
    {
      visited[numVisited++] = mv0;
    }
    if (newX != oldX)
    {
      m_tempPrediction.copyLumaWindowToPart(preds[listX], partIdx, 1 + offset.getHor(), 1 + offset.getVer(), width,
                                            height);
      interpolateLumaBlockAtMv(cu, listReference(cu, RefPicList(listY), partIdx), partIdx, newY, width, height,
                               preds[listY]->getPartSampleAddr(COMPONENT_Y, partIdx),
                               int(preds[listY]->getWidth(COMPONENT_Y)), bitDepth);
    }
    if (repeated)
    {
      break;
    }
  }

  // Half-sample stage: each list alone against one template, beating its last
  // whole-sample cost.
  dst->averageLuma(pred0, pred1, partIdx, width, height);
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    Distortion threshold = searched[l] ? lastCost[l] : costOfList(l);
    prepareDmvrHalfSampleBlocks(cu, partIdx, RefPicList(l), width, height);
    MotionVector offset(0, 0);
    refineMotionByDmvr(cu, partIdx, RefPicList(l), width, height, dst, DMVR_HALF_SAMPLE_SHIFT, threshold, params,
                       offset, true);
    if (offset != MotionVector(0, 0))
    {
      const TComYuv& block = offset.getHor() == 0 ? m_halfSampleBlocks[0][1] : m_halfSampleBlocks[1][0];
      block.copyLumaWindowToPart(preds[l], partIdx, offset.getHor() > 0 ? 1 : 0, offset.getVer() > 0 ? 1 : 0, width,
                                 height);
    }
  }

  // Completion at the refined vectors: optical-flow gradients and chroma.
  const TComSPS* sps = cu->getSlice()->getSPS();
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    m_currentRefList = l;
    const TComPicYuv* refPic = listReference(cu, RefPicList(l), partIdx);
    if (bioApplied)
    {
      MotionVector mv = listMv(l);
      interpolateComponentBlock(COMPONENT_Y, cu, refPic, partIdx, mv, width, height, preds[l], true, bitDepth, true, 0,
                                false, false);
    }
    for (int comp = 1; comp < preds[l]->getNumberValidComponents(); comp++)
    {
      const ComponentID compID = ComponentID(comp);
      MotionVector mv = listMv(l);
      interpolateComponentBlock(compID, cu, refPic, partIdx, mv, width, height, preds[l], true,
                                sps->getBitDepth(CHANNEL_TYPE_CHROMA), false, 0, false, true);
    }
  }
}
