#pragma once
// A scene for the affine-search tests: the intra-search scene's search object, counting
// CABAC coders and RD cost on a 128 x 128 inter picture of 64 x 64 CTUs, references
// filled from a smooth texture, and the CU of the last CTU (at (64, 64)) reshaped to the
// size under test. The original can be made by warping a reference with a known affine
// model, so that the search has an exact answer.

#include <cmath>

#include <gtest/gtest.h>

#include "IntraSearchScene.h"

namespace vextest
{
// A smooth 8-bit texture with detail in both directions and no repeats over the picture.
inline int warpTexture(ComponentID c, int x, int y)
{
  return Clip3(0, 255, int(128 + 55 * std::sin(x * 0.19 + 0.3 * int(c)) * std::cos(y * 0.23) +
                           35 * std::sin((x - 2 * y) * 0.07 + 1.0)));
}

struct AffineSceneOptions
{
  SliceType sliceType = P_SLICE;
  double lambda = 20.0;
  CuTestPicture::Configure configure;
};

class AffineSearchScene
{
public:
  static const uint32_t CTU = 64;

  explicit AffineSearchScene(const AffineSceneOptions& o = AffineSceneOptions())
    : s(sceneOptions(o))
  {
    s.cfg.setFastMEForGenBLowDelayEnabled(true);
    s.cfg.setUseFastEnc(false);
    s.cfg.setClipForBiPredMeEnabled(false);
  }

  // A reference of POC poc in list l with the warp texture shifted by (dx, dy) samples.
  int addReference(RefPicList l, int poc, int dx = 0, int dy = 0)
  {
    const int idx = s.scene.addReference(l, poc, [dx, dy](ComponentID c, int x, int y) {
      return warpTexture(c, x + dx, y + dy);
    });
    s.slice()->mapList1ToList0();
    return idx;
  }

  // The CU reshaped to width x height at the CTU origin, inter, no motion.
  TComDataCU* cu(uint32_t width, uint32_t height)
  {
    TComDataCU* c = s.cu();
    c->initTrialCU(0, 30, false, width, height);
    c->setPredModeSubParts(MODE_INTER);
    c->getCUMvField(REF_PIC_LIST_0)->resetCuArea();
    c->getCUMvField(REF_PIC_LIST_1)->resetCuArea();
    return c;
  }

  // The original of the CU: reference (list, refIdx) predicted with the control points.
  void warpOriginal(TComDataCU* c, RefPicList list, int refIdx, const MotionVector cp[3], bool sixParameter)
  {
    s.search.predictAffineLuma(c, s.scene.reference(list, refIdx), 0, cp, c->getWidth(0), c->getHeight(0), &s.org,
                               false, 8, sixParameter);
  }

  // Slot 0 of the CU's size class holds the state the CU starts from; the search's
  // context bit costs and MVP table come from it.
  void startCu(TComDataCU* c)
  {
    s.startCu();
    s.search.prepareMotionRate(c);
  }

  IntraSearchScene s;

private:
  static IntraSceneOptions sceneOptions(const AffineSceneOptions& o)
  {
    IntraSceneOptions options;
    options.cuSize = CTU;
    options.sliceType = o.sliceType;
    options.lambda = o.lambda;
    options.configure = [o](TComSPS& sps, TComPPS& pps) {
      sps.setUseAffine(true);
      if (o.configure)
      {
        o.configure(sps, pps);
      }
    };
    return options;
  }
};
}  // namespace vextest
