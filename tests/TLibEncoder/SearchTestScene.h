#pragma once
// A scene for the motion-search tests: an inter picture of 16x16 CTUs (each CTU one CU),
// list-0 references filled from a sample function, a search object initialised for
// that picture with its protected steps in reach, an RD cost and a context bit-cost
// record of known values.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "../TLibCommon/InterTestScene.h"
#include "TLibCommon/TComInterpolationFilter.h"
#include "TLibEncoder/TEncCfg.h"
#include "TLibEncoder/TEncSearch.h"

namespace vextest
{
class SearchProbe : public TEncSearch
{
public:
  using TEncSearch::IntTZSearchStruct;
  using TEncSearch::SearchWindow;
  using TEncSearch::xBuildRefinementPlanesStage1;
  using TEncSearch::xBuildRefinementPlanesStage2;
  using TEncSearch::xDiamondPatternSearch;
  using TEncSearch::xExtendedPatternSearch;
  using TEncSearch::xFullSearch;
  using TEncSearch::xSubPelRefinement;
  using TEncSearch::xTestSearchPoint;
  DistortionParams& distParam() { return m_cDistParam; }
  SearchWindow& window() { return m_searchWindow; }
  void setMethod(int method) { m_motionEstimationSearchMethod = method; }
  void setRangeInForce(int range) { m_iSearchRange = range; }
  void setAdaptiveRange(int range)
  {
    for (auto& list : m_aaiAdaptSR)
    {
      for (int& r : list)
      {
        r = range;
      }
    }
  }
  TComYuv& plane(int phaseY, int phaseX) { return refinementPlane(phaseY, phaseX); }
  int planeStride() { return refinementStride(); }
  TComYuv& listPrediction(int list) { return m_listPrediction[list]; }
};

// Context bit costs (1/32768 bit) that tell each context and bin apart.
inline void fillKnownBitCosts(ModeBitCosts& c)
{
  c.mvdBits[0][0] = 1000;  // greater-0 flag
  c.mvdBits[0][1] = 40000;
  c.mvdBits[1][0] = 20000;  // greater-1 flag
  c.mvdBits[1][1] = 50000;
  c.refIdxBits[0][0] = 100;
  c.refIdxBits[0][1] = 200;
  c.refIdxBits[1][0] = 300;
  c.refIdxBits[1][1] = 400;
  c.mvpIdxBits[0] = 7;
  c.mvpIdxBits[1] = 9;
  for (int i = 0; i < 5; i++)
  {
    c.interDirBits[i][0] = 1000 * (i + 1);
    c.interDirBits[i][1] = 1000 * (i + 1) + 500;
  }
  for (int i = 0; i < 3; i++)
  {
    c.affineFlagBits[i][0] = 10 + i;
    c.affineFlagBits[i][1] = 20 + i;
  }
}

// A smooth 8-bit picture without repeats, so that a block matches in one place only.
inline int smoothSample(ComponentID, int x, int y)
{
  return int(128 + 50 * std::sin(x * 0.21 + 0.5) * std::cos(y * 0.17) + 20 * std::sin((x + 2 * y) * 0.09));
}

class SearchScene
{
public:
  static const int PIC_SIZE = 96;
  static const uint32_t CTU = 16;

  explicit SearchScene(const SampleGen& refGen = smoothSample, int searchRange = 16, int fastSearch = 1)
    : scene(PIC_SIZE, PIC_SIZE, CTU, CHROMA_420, P_SLICE, 8)
  {
    scene.addReference(REF_PIC_LIST_0, 0, refGen);
    cfg.setSourceWidth(PIC_SIZE);
    cfg.setSourceHeight(PIC_SIZE);
    cfg.setChromaFormatIdc(CHROMA_420);
    cfg.setBitDepth(CHANNEL_TYPE_LUMA, 8);
    cfg.setBitDepth(CHANNEL_TYPE_CHROMA, 8);
    cfg.setFastMEAssumingSmootherMVEnabled(false);
    cfg.setUseHADME(false);
    rd.setLambdaAndMotionCost(1.0);
    search.init(&cfg, nullptr, searchRange, 4, fastSearch, CTU, CTU, 2, nullptr, &rd, nullptr, nullptr);
    fillKnownBitCosts(*search.getContextBitCosts());
  }

  // The CU of the CTU at (col, row), inter with no motion yet.
  TComDataCU* cu(int col = 2, int row = 2)
  {
    TComDataCU* c = scene.cur.ctu(uint32_t(row * (PIC_SIZE / int(CTU)) + col));
    c->setPredModeSubParts(MODE_INTER);
    return c;
  }
  TComPicYuv* ref() { return scene.reference(REF_PIC_LIST_0, 0); }
  // The reference sample of the CU at (col, row) displaced by (dx, dy) samples.
  const Pel* refAt(int col, int row, int dx, int dy)
  {
    TComPicYuv* r = ref();
    return r->getPlaneOrigin(COMPONENT_Y) + (row * int(CTU) + dy) * r->getStride(COMPONENT_Y) + col * int(CTU) + dx;
  }

  InterTestScene scene;
  TEncCfg cfg;
  TComRdCost rd;
  SearchProbe search;
};

// A luma block of refBlock's plane at quarter-sample displacement (qx, qy), by the
// 8-tap filter's two passes (horizontal first), as motion compensation computes it.
inline void interpolateAtQuarter(const Pel* refBlock, int refStride, int width, int height, int qx, int qy,
                                 Pel* dst, int dstStride)
{
  const int ix = qx >> 2;
  const int iy = qy >> 2;
  const int fx = (qx & 3) * 4;
  const int fy = (qy & 3) * 4;
  const Pel* src = refBlock + iy * refStride + ix;
  if (fy == 0)
  {
    TComInterpolationFilter::interpolateHorizontal(COMPONENT_Y, src, refStride, dst, dstStride, width, height, fx,
                                                   true, CHROMA_420, 8);
    return;
  }
  std::vector<Pel> tmp(size_t(width) * size_t(height + 7));
  TComInterpolationFilter::interpolateHorizontal(COMPONENT_Y, src - 3 * refStride, refStride, tmp.data(), width,
                                                 width, height + 7, fx, false, CHROMA_420, 8);
  TComInterpolationFilter::interpolateVertical(COMPONENT_Y, tmp.data() + 3 * width, width, dst, dstStride, width,
                                               height, fy, false, true, CHROMA_420, 8);
}
}  // namespace vextest
