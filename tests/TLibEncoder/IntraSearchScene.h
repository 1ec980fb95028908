#pragma once
// A scene for the intra-search tests: a picture of 2 x 2 CTUs whose reconstruction holds
// a seeded texture, the CU of the last CTU (neighbours above and left available), a
// search object initialised with a real quantiser, RD cost and counting CABAC coders of
// every size class, and CU-sized original, prediction, residual and reconstruction
// buffers. Tools are chosen through the SPS/PPS configure function and the TEncCfg.

#include <algorithm>
#include <cassert>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "../TLibCommon/InterTestScene.h"
#include "TLibCommon/TComBitCounter.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComTU.h"
#include "TLibCommon/TComTrQuant.h"
#include "TLibEncoder/TEncBinCoderCABACCounter.h"
#include "TLibEncoder/TEncCfg.h"
#include "TLibEncoder/TEncEntropy.h"
#include "TLibEncoder/TEncSbac.h"
#include "TLibEncoder/TEncSearch.h"

namespace vextest
{
class IntraSearchProbe : public TEncSearch
{
public:
  using TEncSearch::xCodeIntraTu;
  using TEncSearch::xEstimateCrossComponentWeight;
  using TEncSearch::xIntraCuBits;
  using TEncSearch::xRdCoder;
  using TEncSearch::m_intraTuCache;
  // The inter search's steps.
  using TEncSearch::xInterCuBits;
  using TEncSearch::xMvCandidateDistortion;
};

// A seeded texture of the bit depth: smooth ramps plus noise, per component.
inline SampleGen seededTexture(int bitDepth, uint32_t seed)
{
  return [bitDepth, seed](ComponentID c, int x, int y) {
    const uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ (seed + uint32_t(c) * 83492791u);
    const int noise = int(h % 17) - 8;
    const int base = (x * 5 + y * 3 + 30 * int(c)) % 160 + 48;
    return Clip3(0, (1 << bitDepth) - 1, (base + noise) << (bitDepth - 8));
  };
}

struct IntraSceneOptions
{
  uint32_t cuSize = 16;
  // A CU of cuWidth x cuHeight at the CTU's origin instead of the whole CTU of cuSize
  // (0: cuSize); the larger side must be cuSize.
  uint32_t cuWidth = 0;
  uint32_t cuHeight = 0;
  uint32_t width() const { return cuWidth != 0 ? cuWidth : cuSize; }
  uint32_t height() const { return cuHeight != 0 ? cuHeight : cuSize; }
  ChromaFormat format = CHROMA_420;
  SliceType sliceType = I_SLICE;
  int bitDepth = 8;
  int qp = 30;
  double lambda = 50.0;
  CuTestPicture::Configure configure;
  uint32_t seed = 1;
};

class IntraSearchScene
{
public:
  static const int NUM_SLOTS = 7;

  explicit IntraSearchScene(const IntraSceneOptions& o)
    : options(o),
      scene(int(2 * o.cuSize), int(2 * o.cuSize), o.cuSize, o.format, o.sliceType, 8, o.configure, o.bitDepth)
  {
    fillPicture(scene.cur.pic.getPicYuvRec(), seededTexture(o.bitDepth, o.seed));
    cfg.setSourceWidth(int(2 * o.cuSize));
    cfg.setSourceHeight(int(2 * o.cuSize));
    cfg.setChromaFormatIdc(o.format);
    cfg.setBitDepth(CHANNEL_TYPE_LUMA, o.bitDepth);
    cfg.setBitDepth(CHANNEL_TYPE_CHROMA, o.bitDepth);
    cfg.setIntraPeriod(32);
    rd.setLambdaAndMotionCost(o.lambda);
    rd.resetLambda();
    const int ranges[MAX_NUM_CHANNEL_TYPE] = { 15, 15 };
    const int depths[MAX_NUM_CHANNEL_TYPE] = { o.bitDepth, o.bitDepth };
    trQuant.fillFlatQuantTables(ranges, depths);
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      trQuant.setComponentLambda(ComponentID(c), o.lambda);
    }
    const int n = SEARCH_NUM_SIZE_CLASSES;
    coders = new TEncSbac***[n];
    for (int w = 0; w < n; w++)
    {
      coders[w] = new TEncSbac**[n];
      for (int h = 0; h < n; h++)
      {
        coders[w][h] = new TEncSbac*[NUM_SLOTS];
        for (int s = 0; s < NUM_SLOTS; s++)
        {
          bins.push_back(std::make_unique<TEncBinCABACCounter>());
          sbacs.push_back(std::make_unique<TEncSbac>());
          sbacs.back()->init(bins.back().get());
          sbacs.back()->setOutputBitstream(&bitCounter);
          sbacs.back()->initSliceContexts(slice());
          coders[w][h][s] = sbacs.back().get();
        }
      }
    }
    goOn.init(&goOnBins);
    goOn.setOutputBitstream(&bitCounter);
    goOn.initSliceContexts(slice());
    entropy.setEntropyCoder(&goOn);
    const uint32_t depth = log2Of(o.cuSize) - 2;
    search.init(&cfg, &trQuant, 16, 4, 1, o.cuSize, o.cuSize, depth, &entropy, &rd, coders, &goOn);
    for (TComYuv* b : { &org, &pred, &resi, &recon })
    {
      b->create(o.width(), o.height(), o.format);
      b->clear();
    }
    for (std::vector<Pel>& plane : lumaResidual)
    {
      plane.assign(size_t(MAX_CU_SIZE) * MAX_CU_SIZE, 0);
    }
    // The CU: the last CTU, intra, one TU.
    TComDataCU* c = cu();
    c->setPredModeSubParts(MODE_INTRA);
    c->setCUTransquantBypassSubParts(0, 0, 0);
    c->clearTuFlagsSubParts(0);
    c->fillQPInRect(int8_t(o.qp), 0, o.cuSize, o.cuSize);
    if (o.width() != o.cuSize || o.height() != o.cuSize)
    {
      assert(std::max(o.width(), o.height()) == o.cuSize);
      c->setSizeSubParts(o.width(), o.height(), 0);
    }
    setOriginal(seededTexture(o.bitDepth, o.seed + 7));
  }
  ~IntraSearchScene()
  {
    search.destroy();
    for (TComYuv* b : { &org, &pred, &resi, &recon })
    {
      b->destroy();
    }
    for (int w = 0; w < SEARCH_NUM_SIZE_CLASSES; w++)
    {
      for (int h = 0; h < SEARCH_NUM_SIZE_CLASSES; h++)
      {
        delete[] coders[w][h];
      }
      delete[] coders[w];
    }
    delete[] coders;
  }
  IntraSearchScene(const IntraSearchScene&) = delete;
  IntraSearchScene& operator=(const IntraSearchScene&) = delete;

  TComSlice* slice() { return scene.slice(); }
  TComDataCU* cu() { return scene.cur.ctu(3); }
  int cuX() const { return int(options.cuSize); }

  // The original of the CU from a function of the position in the CU.
  void setOriginal(const SampleGen& gen)
  {
    for (int comp = 0; comp < org.getNumberValidComponents(); comp++)
    {
      const ComponentID c = ComponentID(comp);
      for (uint32_t y = 0; y < org.getHeight(c); y++)
      {
        for (uint32_t x = 0; x < org.getWidth(c); x++)
        {
          org.getSampleAddrXY(c, int(x), int(y))[0] = Pel(gen(c, int(x), int(y)));
        }
      }
    }
  }
  // Slot 0 of the CU's size class holds the state the CU starts from.
  void startCu()
  {
    search.xRdCoder(cu(), 0)->load(&goOn);
  }
  void searchIntra()
  {
    startCu();
    Pel* residual[2] = { lumaResidual[0].data(), lumaResidual[1].data() };
    cu()->setTotalDistortion(0);
    search.searchLumaIntraModes(cu(), &org, &pred, &resi, &recon, residual);
    if (cu()->getTotalDistortion() != UINT32_MAX)
    {
      search.searchChromaIntraModes(cu(), &org, &pred, &resi, &recon, residual);
    }
  }

  IntraSceneOptions options;
  InterTestScene scene;
  TEncCfg cfg;
  TComRdCost rd;
  TComTrQuant trQuant;
  TComBitCounter bitCounter;
  std::vector<std::unique_ptr<TEncBinCABACCounter>> bins;
  std::vector<std::unique_ptr<TEncSbac>> sbacs;
  TEncSbac**** coders = nullptr;
  TEncBinCABACCounter goOnBins;
  TEncSbac goOn;
  TEncEntropy entropy;
  IntraSearchProbe search;
  TComYuv org;
  TComYuv pred;
  TComYuv resi;
  TComYuv recon;
  std::vector<Pel> lumaResidual[2];
};
}  // namespace vextest
