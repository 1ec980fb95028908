/*
 * Wires a coding chain for ALF tests: entropy calls go to the SBAC coder, which uses the counting
 * bin coder and has the bit counter as its output. The constructor builds picture, chain and ALF
 * object; allocate() then hands the picture and the chain to ALF. The destructor body releases the
 * ALF buffers while picture and coders still exist.
 */
#pragma once
// A small picture for the ALF encoder tests: source and reconstruction planes filled by
// the test, a rate-counting coder, and the ALF encoder created and given its buffers.

#include <functional>
#include <memory>
#include <random>

#include "TLibCommon/CuTestPicture.h"
#include "TLibCommon/TComBitCounter.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibEncoder/TEncAdaptiveLoopFilter.h"
#include "TLibEncoder/TEncBinCoderCABACCounter.h"
#include "TLibEncoder/TEncEntropy.h"
#include "TLibEncoder/TEncSbac.h"
#include "common/ClipParamScope.h"

namespace vextest
{
using SampleFn = std::function<int(int comp, int x, int y)>;

struct AlfEncoderScene
{
  ClipParamScope clip;
  std::unique_ptr<CuTestPicture> picture;
  TComBitCounter bitstream;
  TEncBinCABACCounter counter;
  TEncSbac sbac;
  TEncEntropy entropy;
  TEncAdaptiveLoopFilter alf;
  int bitDepth;

  AlfEncoderScene(int width, int height, uint32_t ctuSize, ChromaFormat format, SliceType sliceType, int depth = 8)
    : bitDepth(depth)
  {
    clip.setBitDepthRange(depth);
    picture.reset(new CuTestPicture(width, height, ctuSize, format, sliceType, 32, [&](TComSPS& sps, TComPPS&) {
      sps.setUseALF(true);
      sps.setBitDepth(CHANNEL_TYPE_LUMA, depth);
      sps.setBitDepth(CHANNEL_TYPE_CHROMA, depth);
    }));
    picture->slice()->setSPS(&picture->sps);
    picture->slice()->setPPS(&picture->pps);
    picture->slice()->setReferenced(true);
    picture->startAll();
    sbac.init(&counter);
    sbac.setOutputBitstream(&bitstream);
    entropy.setEntropyCoder(&sbac);
    // Halvings from the CTU size down to 4 samples: a CTU of 64 gives 6 - 2 = 4.
    const uint32_t maxDepth = log2Of(ctuSize) - 2;
    alf.create(width, height, format, int(ctuSize), int(ctuSize), int(maxDepth), depth, depth);
  }
  ~AlfEncoderScene() { alf.releaseEncoderBuffers(); }

  TComPic& pic() { return picture->pic; }
  TComSlice* slice() { return picture->slice(); }
  TComPicYuv* org() { return pic().getPicYuvOrg(); }
  TComPicYuv* rec() { return pic().getPicYuvRec(); }

  static void fill(TComPicYuv* p, const SampleFn& f)
  {
    for (int c = 0; c < p->getNumberValidComponents(); c++)
    {
      const ComponentID comp = ComponentID(c);
      for (int y = 0; y < p->getHeight(comp); y++)
      {
        for (int x = 0; x < p->getWidth(comp); x++)
        {
          // The value is narrowed to Pel without clipping, so f itself must stay within the bit
          // depth.
          p->getPlaneOrigin(comp)[y * p->getStride(comp) + x] = Pel(f(c, x, y));
        }
      }
    }
  }
  int sample(TComPicYuv* p, int comp, int x, int y)
  {
    const ComponentID c = ComponentID(comp);
    return p->getPlaneOrigin(c)[y * p->getStride(c) + x];
  }
  bool planesEqual(TComPicYuv* a, TComPicYuv* b, int comp)
  {
    const ComponentID c = ComponentID(comp);
    // Plane a sets the area compared, so b must be at least as large; each plane is read with its
    // own stride.
    for (int y = 0; y < a->getHeight(c); y++)
    {
      for (int x = 0; x < a->getWidth(c); x++)
      {
        if (sample(a, comp, x, y) != sample(b, comp, x, y))
        {
          return false;
        }
      }
    }
    return true;
  }
  // A smooth source; value in range for the bit depth.
  int smooth(int comp, int x, int y) const
  {
    const int scale = 1 << (bitDepth - 8);
    // Component 2 peaks at 100 + 40 + 63 + 30 = 233; at 10 bits the scale of 4 makes that 932,
    // below 1023.
    return scale * (100 + comp * 20 + ((x * 3 + y * 2) % 64) + ((x / 8 + y / 8) % 4) * 10);
  }
  void allocate() { alf.allocateEncoderBuffers(&pic(), &entropy); }
};

// Zero-mean noise of amplitude +-amp, from a seeded generator.
class Noise
{
public:
  explicit Noise(uint32_t seed) : m_rng(seed) {}
  // With amp 3 the remainder modulo 7 is 0..6, shifted to -3..3. Each call advances the generator,
  // so results depend on call order.
  int operator()(int amp) { return int(m_rng() % uint32_t(2 * amp + 1)) - amp; }

private:
  std::mt19937 m_rng;
};
}  // namespace vextest
