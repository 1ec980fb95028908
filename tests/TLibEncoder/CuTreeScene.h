#pragma once
// A scene for the CU encoder tests: an encoder top configured for a small picture whose
// original is a seeded texture, one picture with its slice set up (I by default, or
// turned into a P slice), the RD coders started from the slice's contexts, and a CU
// encoder whose protected members the tests can reach. Mode checks can be replaced by
// stand-ins that record their calls and produce a trial of a chosen cost.

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../TLibCommon/InterTestScene.h"
#include "TEncTopTestSupport.h"
#include "common/ClipParamScope.h"
#include "TLibCommon/TComBitCounter.h"
#include "TLibEncoder/TEncBinCoderCABAC.h"
#include "TLibEncoder/TEncCu.h"
#include "TLibEncoder/TEncPic.h"
#include "TLibEncoder/TEncSbac.h"
#include "TLibEncoder/TEncSlice.h"
#include "TLibEncoder/TEncTop.h"

namespace cutreetest
{
enum class CheckKind
{
  MERGE_SKIP,
  FRUC,
  AFFINE_MERGE,
  INTER,
  OBMC,
  INTRA,
  PCM
};

// One mode check the decision asked for.
struct CheckCall
{
  CheckKind kind;
  uint32_t x, y, width, height;
  int qp;            // the trial CU's QP
  bool lossless;     // the trial CU's transquant-bypass flag
  int mvPrecision;   // inter checks
  bool reduced = false;  // the trial CU is a block of a reduced-resolution CTU
};

// What a stand-in check makes of the trial: prediction mode, skip, residual and cost
// (MAX_DOUBLE: no result). The trial replaces the best when strictly cheaper.
struct FakeTrial
{
  PredMode mode = MODE_INTRA;
  bool skip = false;
  bool residual = true;
  uint32_t bits = 100;
  uint32_t distortion = 0;
  double cost = MAX_DOUBLE;
  bool earlySkip = false;   // merge check: report early skip detection
  bool merge = false;       // the trial is a merge CU (a skip trial is one too)
  int numNonZero = 1;       // intra check
};

class CuTreeProbe : public TEncCu
{
public:
  using TEncCu::NodeQpRange;
  using TEncCu::xAreaDepth;
  using TEncCu::xBlockEdges;
  using TEncCu::xComputeAdaptiveQp;
  using TEncCu::xLumaLevelDeltaQp;
  using TEncCu::xSearchCuTree;
  using TEncCu::xSetReducedResolutionLambda;
  using TEncCu::xSplitQpRange;
  using TEncCu::xUnsplitQpRange;

  TComDataCU* bestCu(uint32_t w, uint32_t h) { return m_ppcBestCU[xSizeClass(w)][xSizeClass(h)]; }
  TComDataCU* tempCu(uint32_t w, uint32_t h) { return m_ppcTempCU[xSizeClass(w)][xSizeClass(h)]; }
  TComYuv* origYuv(uint32_t w, uint32_t h) { return m_ppcOrigYuv[xSizeClass(w)][xSizeClass(h)]; }
  TComYuv* bestReco(uint32_t w, uint32_t h) { return m_ppcRecoYuvBest[xSizeClass(w)][xSizeClass(h)]; }
  int lumaLevelEntry(int level) const { return m_lumaLevelToDeltaQPLUT[level]; }
  double bestInterCost(int precision) const { return m_bestInterCost[precision]; }

  // With fake set, every mode check is a stand-in: it records the call and, when the
  // function gives a trial, fills the trial CU with it and keeps the cheaper CU.
  bool fake = false;
  // With fake set, the merge and FRUC checks still run for real.
  bool realMergeFamily = false;
  std::function<FakeTrial(const CheckCall&)> trialOf = [](const CheckCall&) { return FakeTrial(); };
  std::vector<CheckCall> calls;

  size_t count(CheckKind kind) const
  {
    size_t n = 0;
    for (const CheckCall& c : calls)
    {
      n += c.kind == kind ? 1 : 0;
    }
    return n;
  }

protected:
  void xTryMergeSkip(TComDataCU*& best, TComDataCU*& temp, bool* earlySkip) override
  {
    if (!fake || realMergeFamily)
    {
      return TEncCu::xTryMergeSkip(best, temp, earlySkip);
    }
    const FakeTrial t = run(CheckKind::MERGE_SKIP, best, temp, 0);
    if (t.earlySkip)
    {
      *earlySkip = true;
    }
  }
  void xTryFrucMerge(TComDataCU*& best, TComDataCU*& temp) override
  {
    fake && !realMergeFamily ? (void)run(CheckKind::FRUC, best, temp, 0) : TEncCu::xTryFrucMerge(best, temp);
  }
  void xTryAffineMerge(TComDataCU*& best, TComDataCU*& temp) override
  {
    fake ? (void)run(CheckKind::AFFINE_MERGE, best, temp, 0) : TEncCu::xTryAffineMerge(best, temp);
  }
  void xTryInterAmvp(TComDataCU*& best, TComDataCU*& temp, int precision) override
  {
    if (!fake)
    {
      return TEncCu::xTryInterAmvp(best, temp, precision);
    }
    const FakeTrial t = run(CheckKind::INTER, best, temp, precision);
    m_bestInterCost[precision] = std::min(m_bestInterCost[precision], t.cost);
  }
  void xTryObmc(TComDataCU*& best, TComDataCU*& temp, bool klt) override
  {
    fake ? (void)run(CheckKind::OBMC, best, temp, 0) : TEncCu::xTryObmc(best, temp, klt);
  }
  void xTryIntra(TComDataCU*& best, TComDataCU*& temp, double& cost, int& numNonZero) override
  {
    if (!fake)
    {
      return TEncCu::xTryIntra(best, temp, cost, numNonZero);
    }
    const FakeTrial t = run(CheckKind::INTRA, best, temp, 0);
    cost = t.cost;
    numNonZero = t.numNonZero;
  }
  void xTryPcm(TComDataCU*& best, TComDataCU*& temp) override
  {
    fake ? (void)run(CheckKind::PCM, best, temp, 0) : TEncCu::xTryPcm(best, temp);
  }

private:
  FakeTrial run(CheckKind kind, TComDataCU*& best, TComDataCU*& temp, int precision)
  {
    const CheckCall call{ kind,          temp->getCUPelX(),       temp->getCUPelY(), temp->getWidth(0),
                          temp->getHeight(0), temp->getQP(0), temp->getCUTransquantBypass(0) != 0, precision,
                          temp->isReducedResolution(CHANNEL_TYPE_LUMA) };
    calls.push_back(call);
    const FakeTrial t = trialOf(call);
    if (t.cost >= MAX_DOUBLE)
    {
      return t;
    }
    temp->setPredModeSubParts(t.mode);
    temp->setSkipFlagSubParts(t.skip ? 1 : 0);
    temp->setMergeFlagSubParts(t.merge || t.skip ? 1 : 0, 0);
    temp->setCbfSubParts(t.residual ? 1 : 0, COMPONENT_Y, 0);
    temp->setTotalBits(t.bits);
    temp->setTotalDistortion(t.distortion);
    temp->setTotalCost(t.cost);
    if (temp->getTotalCost() < best->getTotalCost())
    {
      std::swap(best, temp);
    }
    return t;
  }
};

struct SceneOptions
{
  int width = 64;
  int height = 64;
  uint32_t ctuSize = 64;
  ChromaFormat format = CHROMA_420;
  int bitDepth = 8;
  int qp = 27;
  SliceType sliceType = I_SLICE;
  int poc = 0;  // of the picture whose slice is prepared (its QP and lambda follow its GOP entry)
  std::function<void(TEncTop&)> configure;
  uint32_t seed = 1;
};

// A seeded texture of the bit depth: ramps plus noise, per component.
inline vextest::SampleGen sceneTexture(int bitDepth, uint32_t seed)
{
  return [bitDepth, seed](ComponentID c, int x, int y) {
    const uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ (seed + uint32_t(c) * 83492791u);
    const int noise = int(h % 23) - 11;
    const int base = (x * 3 + y * 5 + ((x * y) >> 4) + 30 * int(c)) % 170 + 40;
    return Clip3(0, (1 << bitDepth) - 1, (base + noise) << (bitDepth - 8));
  };
}

class CuTreeScene
{
public:
  explicit CuTreeScene(const SceneOptions& o) : options(o)
  {
    clipScope.setBitDepthRange(o.bitDepth);
    enctoptest::configureSmallEncoder(top, 1);
    top.setSourceWidth(o.width);
    top.setSourceHeight(o.height);
    top.setChromaFormatIdc(o.format);
    top.setBitDepth(CHANNEL_TYPE_LUMA, o.bitDepth);
    top.setBitDepth(CHANNEL_TYPE_CHROMA, o.bitDepth);
    top.setMaxCUWidth(o.ctuSize);
    top.setMaxCUHeight(o.ctuSize);
    top.setMaxTotalCUDepth(uint32_t(std::log2(double(o.ctuSize))) - 2);
    top.setQuadtreeTULog2MaxSize(std::min(6, int(std::log2(double(o.ctuSize)))));
    top.setQP(o.qp);
    top.setIntraPeriod(1);
    for (int t = 0; t < MAX_TLAYER; t++)
    {
      top.setLambdaModifier(t, 1.0);
    }
    top.getGOPEntry(0).m_QPFactor = 0.4;
    top.setIQPFactor(-1.0);  // the default intra lambda factor
    if (o.configure)
    {
      o.configure(top);
    }
    top.create();
    top.init(false);
    cu.create(uint8_t(std::log2(double(o.ctuSize)) - 2), o.ctuSize, o.ctuSize, o.format);
    cu.init(&top);

    pic = std::make_unique<TEncPic>();
    pic->create(*top.getSPS(), *top.getPPS(), top.getPPS()->getMaxCuDQPDepth() + 1, top.getUpsamplingNet(),
                top.getDownscalingNet());
    vextest::fillPicture(pic->getPicYuvOrg(), sceneTexture(o.bitDepth, o.seed));
    top.getGOPEncoder()->chooseGopSize(0, 1, false);
    top.getSliceEncoder()->prepareSlice(pic.get(), o.poc, o.poc, 0, slice, false);
    slice->setSliceType(o.sliceType);
    slice->setMaxBTSize(o.sliceType == I_SLICE ? 32 : 128);
    slice->deriveBoundaryHalvings();
    if (o.sliceType != I_SLICE)
    {
      slice->setNumRefIdx(REF_PIC_LIST_0, 0);
      slice->setNumRefIdx(REF_PIC_LIST_1, 0);
    }
    // The CTU coder (RD coder 0 of the CTU class) starts from the slice's contexts.
    TEncSbac* ctuCoder = ctuRdCoder();
    top.getEntropyCoder()->setEntropyCoder(ctuCoder);
    top.getEntropyCoder()->setBitstream(&bitCounter);
    ctuCoder->initSliceContexts(slice);
  }
  ~CuTreeScene()
  {
    if (reference)
    {
      reference->destroy();
    }
    cu.destroy();
    pic->destroy();
    top.destroy();
  }
  CuTreeScene(const CuTreeScene&) = delete;
  CuTreeScene& operator=(const CuTreeScene&) = delete;

  // The P or B slice refers to one picture (POC 0, the slice POC 1): the scene's texture
  // moved by (dx, dy) samples, without motion of its own.
  void addShiftedReference(int dx, int dy)
  {
    reference = std::make_unique<TComPic>();
    reference->create(*top.getSPS(), *top.getPPS(), nullptr, nullptr);
    reference->getSlice(0)->setPOC(0);
    const vextest::SampleGen texture = sceneTexture(options.bitDepth, options.seed);
    vextest::fillPicture(reference->getPicYuvRec(),
                         [&](ComponentID c, int x, int y) { return texture(c, x + dx, y + dy); });
    for (uint32_t addr = 0; addr < reference->getNumberOfCtusInFrame(); addr++)
    {
      reference->getCtu(addr)->startCtu(reference.get(), addr);
    }
    slice->setPOC(1);
    slice->setNumRefIdx(REF_PIC_LIST_0, 1);
    slice->setRefPic(reference.get(), REF_PIC_LIST_0, 0);
    slice->setRefPOC(0, REF_PIC_LIST_0, 0);
    slice->setEnableTMVPFlag(false);
    slice->setMaxNumMergeCand(5);
    top.getSliceEncoder()->setupSearchRange(slice);
  }

  TEncSbac* ctuRdCoder()
  {
    const uint32_t c = uint32_t(g_aucConvertToBit[options.ctuSize]);
    return top.getRDSbacCoders()[c][c][0];
  }
  // Decides CTU addr with every trial coded through the go-on coder, which starts from
  // the CTU coder, as the slice's decision pass does.
  TComDataCU* decide(uint32_t addr)
  {
    TComDataCU* ctu = pic->getCtu(addr);
    ctu->startCtu(pic.get(), addr);
    TEncSbac* goOn = top.getRDGoOnSbacCoder();
    top.getEntropyCoder()->setEntropyCoder(goOn);
    top.getEntropyCoder()->setBitstream(&bitCounter);
    goOn->load(ctuRdCoder());
    goOn->getEncBinIf()->getCabacCoder()->setBinCountingEnabled(true);
    cu.decideCtu(ctu);
    return ctu;
  }
  uint32_t numCtus() const { return pic->getNumberOfCtusInFrame(); }
  // The half-resolution originals of an I picture with reduced-resolution CTUs, as the
  // slice coder makes them: the fixed-filter one, then the networks loaded (from
  // ./CaffeModel/) and the network's one.
  void prepareReducedResolution()
  {
    downsampleLumaPicture2to1(pic->getPicYuvOrg(), pic->getPicYuvHalfOrg());
    pic->initBarcNetworks();
    pic->downScaleOrgCRCNN();
  }

  SceneOptions options;
  vextest::ClipParamScope clipScope;  // reconstructions clip to the bit depth
  TEncTop top;
  CuTreeProbe cu;
  std::unique_ptr<TEncPic> pic;
  std::unique_ptr<TComPic> reference;
  TComSlice* slice = nullptr;
  TComBitCounter bitCounter;
};
}  // namespace cutreetest
