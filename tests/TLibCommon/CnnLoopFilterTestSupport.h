#pragma once
// Loop-filter model folders of tiny test networks (one-channel input "data", a last layer
// that is not in place, output blob "res"), and pictures to run them on.

#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "NetTestSupport.h"
#include "TLibCommon/TComCNNLoopFilter.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"

namespace vextest
{
// The layer of a network of one QP class.
using LoopFilterLayerFn = std::function<vexmodel::NetLayer(int qpClass)>;

// Writes deploy.prototxt and the four QP<class>.caffemodel files into a fresh folder and
// returns its prefix (ending with '/').
inline std::string writeLoopFilterModels(const std::string& name, const LoopFilterLayerFn& layerOf)
{
  const std::string folder = tempPath("cnnlf_" + name);
  std::filesystem::create_directories(folder);
  const std::string prefix = folder + "/";
  for (int qpClass : CNN_LF_QP_CLASSES)
  {
    const vexmodel::NetDescription net = singleLayerNet(layerOf(qpClass));
    EXPECT_TRUE(vexmodel::writeNetFiles(net, cnnLoopFilterDefinitionFile(prefix),
                                        cnnLoopFilterWeightsFile(prefix, qpClass)));
  }
  return prefix;
}

inline vexmodel::NetLayer loopFilterConv(int kernel, const std::vector<float>& taps, float bias)
{
  return vexmodel::convolutionLayer("res", "data", "res", kernel, kernel, 1, kernel / 2, taps, bias);
}

// Output = input sample (half a sample added against the truncation).
inline LoopFilterLayerFn identityLayer()
{
  return [](int) { return loopFilterConv(1, { 1.0f }, 0.5f / 1023.0f); };
}
// Output (y, x) = input (y - 1, x - 1) of the same sub-image, 0 outside it.
inline LoopFilterLayerFn shiftLayer()
{
  return [](int) {
    std::vector<float> taps(9, 0.0f);
    taps[0] = 1.0f;
    return loopFilterConv(3, taps, 0.5f / 1023.0f);
  };
}
// Every output is the QP class of the weights.
inline LoopFilterLayerFn constantPerClassLayer()
{
  return [](int qpClass) { return loopFilterConv(1, { 0.0f }, (float(qpClass) + 0.5f) / 1023.0f); };
}
// Every output is far above any sample bound.
inline LoopFilterLayerFn clipLayer()
{
  return [](int) { return loopFilterConv(1, { 0.0f }, 2.0f); };
}
// 3x3 mean with zero padding at the sub-image borders.
inline LoopFilterLayerFn boxLayer()
{
  return [](int) { return loopFilterConv(3, std::vector<float>(9, 1.0f / 9.0f), 0.3f / 1023.0f); };
}

// A picture with its parameter sets and adaptive-clipping bounds of the bit depth.
class CnnTestPicture
{
public:
  CnnTestPicture(int width, int height, ChromaFormat format, int ctuSize, int bitDepth, const std::string& framework,
                 const std::string& prefix, int qp)
  {
    m_sps.setPicWidthInLumaSamples(width);
    m_sps.setPicHeightInLumaSamples(height);
    m_sps.setChromaFormatIdc(format);
    m_sps.setCTUSize(uint32_t(ctuSize));
    m_sps.setMaxTotalCUDepth(uint32_t(std::log2(ctuSize)) - 2);
    m_sps.setBitDepth(CHANNEL_TYPE_LUMA, bitDepth);
    m_sps.setBitDepth(CHANNEL_TYPE_CHROMA, bitDepth);
    m_sps.setDLframework(framework);
    m_sps.setCaffeModelPrefix(prefix);
    m_sps.setWorkingMode("CPU");
    m_pic.create(m_sps, m_pps, nullptr, nullptr);
    m_pic.getSlice()->setSliceQp(qp);
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      m_pic.getClipParam().setRange(ComponentID(c), 0, (1 << bitDepth) - 1);
    }
  }
  ~CnnTestPicture() { m_pic.destroy(); }

  TComPic& pic() { return m_pic; }
  TComPicYuv& rec() { return *m_pic.getPicYuvRec(); }
  TComPicYuv& org() { return *m_pic.getPicYuvOrg(); }
  uint8_t* flags() { return m_pic.getPicSym()->getCnnLoopFilterFlags(); }
  int numCtus() const { return int(m_pic.getNumberOfCtusInFrame()); }
  // Sets up a loop filter for this picture (blocks of the CTU size).
  void createFilter(TComCNNLoopFilter& filter)
  {
    filter.create(m_sps.getPicWidthInLumaSamples(), m_sps.getPicHeightInLumaSamples(), m_sps.getChromaFormatIdc(),
                  int(m_sps.getCTUSize()), int(m_sps.getCTUSize()), m_sps.getMaxTotalCUDepth());
  }

private:
  TComSPS m_sps;
  TComPPS m_pps;
  TComPic m_pic;
};

// Random samples in [0, maxValue] in every visible sample of every component.
inline void fillRandom(TComPicYuv& yuv, std::mt19937& rng, int maxValue)
{
  std::uniform_int_distribution<int> sample(0, maxValue);
  for (int c = 0; c < yuv.getNumberValidComponents(); c++)
  {
    const ComponentID compID = ComponentID(c);
    for (int y = 0; y < yuv.getHeight(compID); y++)
    {
      for (int x = 0; x < yuv.getWidth(compID); x++)
      {
        yuv.getPlaneOrigin(compID)[y * yuv.getStride(compID) + x] = Pel(sample(rng));
      }
    }
  }
}

inline Pel sampleAt(const TComPicYuv& yuv, ComponentID c, int x, int y)
{
  return yuv.getPlaneOrigin(c)[y * yuv.getStride(c) + x];
}

// The visible samples of every component, plane after plane.
inline std::vector<Pel> visibleSamples(const TComPicYuv& yuv)
{
  std::vector<Pel> samples;
  for (int c = 0; c < yuv.getNumberValidComponents(); c++)
  {
    for (int y = 0; y < yuv.getHeight(ComponentID(c)); y++)
    {
      for (int x = 0; x < yuv.getWidth(ComponentID(c)); x++)
      {
        samples.push_back(sampleAt(yuv, ComponentID(c), x, y));
      }
    }
  }
  return samples;
}
}  // namespace vextest
