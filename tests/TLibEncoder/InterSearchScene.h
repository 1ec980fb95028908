#pragma once
// A scene for the inter-search tests: the intra-search scene (2 x 2 CTUs, the CU of the
// last CTU, a real quantiser, RD cost and counting CABAC coders of every size class) made
// an inter picture whose original holds a seeded texture, with reference pictures that
// hold the same texture moved by known shifts, so that the CU's original matches each
// reference exactly at a known MV. Slice type, tools and bit depth come from the options
// (SPS/PPS through the configure function, encoder settings through cfg). Buffers of the
// CU size: original, prediction, prediction before OBMC, residual, best residual,
// reconstruction, and the OBMC scratch 4 samples wider and higher.

#include <cmath>
#include <vector>

#include "IntraSearchScene.h"
#include "TLibCommon/TComPic.h"

namespace vextest
{
inline IntraSceneOptions interSceneOptions(SliceType type, uint32_t cuSize = 16, ChromaFormat format = CHROMA_420,
                                           int bitDepth = 8, const CuTestPicture::Configure& configure = {})
{
  IntraSceneOptions o;
  o.sliceType = type;
  o.cuSize = cuSize;
  o.format = format;
  o.bitDepth = bitDepth;
  o.configure = configure;
  return o;
}

// A smooth texture without repeats (a block matches in one place only) plus seeded
// noise of +-2, per component, at the bit depth.
inline SampleGen smoothSeededTexture(int bitDepth, uint32_t seed)
{
  return [bitDepth, seed](ComponentID c, int x, int y) {
    const uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ (seed + uint32_t(c) * 83492791u);
    const double wave = 50 * std::sin(x * 0.21 + 0.5 + c) * std::cos(y * 0.17) + 20 * std::sin((x + 2 * y) * 0.09);
    const int v = int(128 + wave) + int(h % 5) - 2;
    return Clip3(0, (1 << bitDepth) - 1, v << (bitDepth - 8));
  };
}

class InterSearchScene : public IntraSearchScene
{
public:
  explicit InterSearchScene(const IntraSceneOptions& o)
    : IntraSearchScene(o), texture(smoothSeededTexture(o.bitDepth, o.seed))
  {
    fillPicture(scene.cur.pic.getPicYuvOrg(), texture);
    for (TComYuv* b : { &predBeforeObmc, &bestResi })
    {
      b->create(o.width(), o.height(), o.format);
      b->clear();
    }
    obmcScratch.create(o.width() + 4, o.height() + 4, o.format);
    TComDataCU* c = cu();
    c->setPredModeSubParts(MODE_INTER);
    c->setOBMCFlagSubParts(0);
    loadOriginal();
  }
  ~InterSearchScene()
  {
    for (TComYuv* b : { &predBeforeObmc, &bestResi, &obmcScratch })
    {
      b->destroy();
    }
  }

  // A reference of list l whose picture is the texture moved by (mx, my) luma samples
  // (even, so that chroma moves by whole samples too): the CU matches it at MV (mx, my).
  int addShiftedReference(RefPicList l, int poc, int mx, int my)
  {
    const ChromaFormat format = options.format;
    const SampleGen tex = texture;
    const int idx = scene.addReference(l, poc, [tex, mx, my, format](ComponentID c, int x, int y) {
      return tex(c, x - (mx >> getComponentScaleX(c, format)), y - (my >> getComponentScaleY(c, format)));
    });
    slice()->mapList1ToList0();
    return idx;
  }
  void loadOriginal()
  {
    org.loadFromPicture(scene.cur.pic.getPicYuvOrg(), 3, 0);
  }
  int searchInter()
  {
    startCu();
    return search.searchInterPrediction(cu(), cu(), &org, &pred, &resi, &predBeforeObmc, &obmcScratch);
  }
  Distortion codeResidual(bool skip, double bestCost = MAX_DOUBLE)
  {
    startCu();
    return search.codeInterResidualRd(cu(), &org, &pred, &resi, &bestResi, &recon, skip, bestCost);
  }
  // The CU's motion of list l at partition 0.
  MvRefPair motion(RefPicList l) { return cu()->getCUMvField(l)->getMvRefPair(0); }

  SampleGen texture;
  TComYuv predBeforeObmc;
  TComYuv bestResi;
  TComYuv obmcScratch;
};

// Sample-wise equality of the valid components of two buffers over a width x height block.
inline ::testing::AssertionResult sameBlock(const TComYuv& a, const TComYuv& b, uint32_t width, uint32_t height)
{
  for (int comp = 0; comp < a.getNumberValidComponents(); comp++)
  {
    const ComponentID c = ComponentID(comp);
    for (uint32_t y = 0; y < (height >> a.getComponentScaleY(c)); y++)
    {
      for (uint32_t x = 0; x < (width >> a.getComponentScaleX(c)); x++)
      {
        const Pel va = a.getSampleAddrXY(c, int(x), int(y))[0];
        const Pel vb = b.getSampleAddrXY(c, int(x), int(y))[0];
        if (va != vb)
        {
          return ::testing::AssertionFailure() << "component " << comp << " at (" << x << ", " << y << "): " << va
                                               << " != " << vb;
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}
}  // namespace vextest
