#pragma once
// A scene for the motion-compensation tests: a current picture with its CTUs started,
// reference pictures in both lists whose reconstructions are given by a function of the
// component and the sample position (borders extended), a prediction object whose
// protected work buffers the tests can reach, and a small builder of inter CUs.

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "CuTestPicture.h"
#include "TLibCommon/TComPrediction.h"
#include "common/ClipParamScope.h"

namespace vextest
{
using SampleGen = std::function<int(ComponentID, int, int)>;

// The prediction object with its work buffers in reach.
class TestPrediction : public TComPrediction
{
public:
  using TComPrediction::applyOverlappedBlockMCWith;
  TComYuv& searchBuffer() { return m_tempPrediction; }
  TComYuv& halfSampleBlock(int h, int v) { return m_halfSampleBlocks[h][v]; }
  TComYuv& listPrediction(int l) { return m_listPrediction[l]; }
  Pel* gradient(int list, int direction) { return m_bioGradient[list][direction]; }
  void setCurrentRefList(int l) { m_currentRefList = l; }
};

// Writes gen into every valid plane of a picture buffer and extends its borders.
inline void fillPicture(TComPicYuv* pic, const SampleGen& gen)
{
  for (int comp = 0; comp < pic->getNumberValidComponents(); comp++)
  {
    const ComponentID c = ComponentID(comp);
    Pel* plane = pic->getPlaneOrigin(c);
    for (int y = 0; y < pic->getHeight(c); y++)
    {
      for (int x = 0; x < pic->getWidth(c); x++)
      {
        plane[y * pic->getStride(c) + x] = Pel(gen(c, x, y));
      }
    }
  }
  pic->setBorderExtension(false);
  pic->padBorders();
}

// A smooth 8-bit test picture with detail in both directions and per component.
inline int texturedSample(ComponentID c, int x, int y)
{
  return (x * 7 + y * 13 + ((x * y) >> 3) + 40 * int(c)) % 200 + 20;
}

class InterTestScene
{
public:
  InterTestScene(int width, int height, uint32_t ctuSize, ChromaFormat fmt, SliceType type, int poc,
                 const CuTestPicture::Configure& configure = CuTestPicture::Configure(), int bitDepth = 8)
    : m_configure([configure, bitDepth](TComSPS& sps, TComPPS& pps) {
        sps.setBitDepth(CHANNEL_TYPE_LUMA, bitDepth);
        sps.setBitDepth(CHANNEL_TYPE_CHROMA, bitDepth);
        if (configure)
        {
          configure(sps, pps);
        }
      }),
      cur(width, height, ctuSize, fmt, type, 30, m_configure)
  {
    clip.setBitDepthRange(bitDepth);
    slice()->setPOC(poc);
    cur.startAll();
    pred.allocateWorkBuffers(fmt, bitDepth, false, width, height, ctuSize, ctuSize, log2Of(ctuSize) - 2);
    fillPicture(cur.pic.getPicYuvRec(), [](ComponentID, int, int) { return 0; });
  }

  TComSlice* slice() { return cur.slice(); }
  const TComSPS* sps() { return slice()->getSPS(); }

  // A reference picture of the given POC appended to list l; returns its index.
  int addReference(RefPicList l, int poc, const SampleGen& gen)
  {
    m_refs.push_back(std::make_unique<CuTestPicture>(cur.sps.getPicWidthInLumaSamples(),
                                                     cur.sps.getPicHeightInLumaSamples(), cur.sps.getCTUSize(),
                                                     cur.sps.getChromaFormatIdc(), P_SLICE, 30, m_configure));
    CuTestPicture& ref = *m_refs.back();
    ref.slice()->setPOC(poc);
    fillPicture(ref.pic.getPicYuvRec(), gen);
    const int idx = slice()->getNumRefIdx(l);
    slice()->setNumRefIdx(l, idx + 1);
    slice()->setRefPic(&ref.pic, l, idx);
    slice()->setRefPOC(poc, l, idx);
    return idx;
  }
  TComPicYuv* reference(RefPicList l, int idx) { return slice()->getRefPic(l, idx)->getPicYuvRec(); }

  // The CTU record at raster address ctuAddr made an inter CU of the whole CTU with the
  // given motion (a negative index leaves the list unused).
  TComDataCU* interCtu(uint32_t ctuAddr, const MvRefPair& l0, const MvRefPair& l1 = MvRefPair())
  {
    TComDataCU* cu = cur.ctu(ctuAddr);
    setMotion(cu, l0, l1);
    return cu;
  }

  // Uniform motion over the CU's whole block.
  static void setMotion(TComDataCU* cu, const MvRefPair& l0, const MvRefPair& l1)
  {
    cu->setPredModeSubParts(MODE_INTER);
    const CuPartitionLayout layout = cu->getPartitionLayout();
    cu->getCUMvField(REF_PIC_LIST_0)->fillMvRefPair(l0, layout, 0, cu->getWidth(0), cu->getHeight(0));
    cu->getCUMvField(REF_PIC_LIST_1)->fillMvRefPair(l1, layout, 0, cu->getWidth(0), cu->getHeight(0));
    cu->setInterDirSubParts(uint8_t((l0.getRefIdx() >= 0 ? 1 : 0) | (l1.getRefIdx() >= 0 ? 2 : 0)), 0);
  }

  ClipParamScope clip;
  CuTestPicture::Configure m_configure;
  CuTestPicture cur;
  TestPrediction pred;

private:
  std::vector<std::unique_ptr<CuTestPicture>> m_refs;
};

// A CTU-sized block buffer that releases itself.
struct PredictionBuffer
{
  explicit PredictionBuffer(const TComPic& pic)
  {
    yuv.create(pic.getCtuSize(), pic.getCtuSize(), pic.getChromaFormat());
  }
  ~PredictionBuffer() { yuv.destroy(); }
  PredictionBuffer(const PredictionBuffer&) = delete;
  PredictionBuffer& operator=(const PredictionBuffer&) = delete;
  TComYuv* operator->() { return &yuv; }
  TComYuv* get() { return &yuv; }
  Pel at(ComponentID c, int x, int y) { return yuv.getSampleAddrXY(c, x, y)[0]; }
  TComYuv yuv;
};
}  // namespace vextest
