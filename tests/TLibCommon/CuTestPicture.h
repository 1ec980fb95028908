#pragma once
// A small picture for the CU-record, picture and symbol-store tests: a given size, CTU
// size (4x4 minimum units) and chroma format, its first slice of a given type and QP,
// and the process-wide unit maps built for its CTU size.

#include <functional>

#include "TLibCommon/TComDataCU.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComSlice.h"

namespace vextest
{
inline uint32_t log2Of(uint32_t v)
{
  uint32_t l = 0;
  while ((1u << (l + 1)) <= v)
  {
    l++;
  }
  return l;
}

// Sets every visible sample of one plane of pic to f(x, y); margins stay as they are.
template <typename F>
void fillPlane(TComPicYuv& pic, ComponentID comp, F&& f)
{
  Pel* row = pic.getPlaneOrigin(comp);
  for (int y = 0; y < pic.getHeight(comp); y++, row += pic.getStride(comp))
  {
    for (int x = 0; x < pic.getWidth(comp); x++)
    {
      row[x] = Pel(f(x, y));
    }
  }
}

class CuTestPicture
{
public:
  using Configure = std::function<void(TComSPS&, TComPPS&)>;

  CuTestPicture(int width, int height, uint32_t ctuSize, ChromaFormat format = CHROMA_420,
                SliceType sliceType = I_SLICE, int sliceQp = 30, const Configure& configure = Configure())
  {
    initGlobalTables();
    const uint32_t depth = log2Of(ctuSize) - 2;
    buildCtuUnitMaps(int(ctuSize), int(ctuSize), int(depth) + 1);
    sps.setPicWidthInLumaSamples(width);
    sps.setPicHeightInLumaSamples(height);
    sps.setCTUSize(ctuSize);
    sps.setMaxTotalCUDepth(depth);
    sps.setChromaFormatIdc(format);
    if (configure)
    {
      configure(sps, pps);
    }
    pic.create(sps, pps, nullptr, nullptr);
    slice()->setSliceType(sliceType);
    slice()->setSliceQp(sliceQp);
  }
  ~CuTestPicture() { pic.destroy(); }
  CuTestPicture(const CuTestPicture&) = delete;
  CuTestPicture& operator=(const CuTestPicture&) = delete;

  TComSlice* slice() { return pic.getSlice(0); }
  TComDataCU* ctu(uint32_t addr) { return pic.getCtu(addr); }
  // Starts every CTU of the picture.
  void startAll()
  {
    for (uint32_t addr = 0; addr < pic.getNumberOfCtusInFrame(); addr++)
    {
      ctu(addr)->startCtu(&pic, addr);
    }
  }

  TComSPS sps;
  TComPPS pps;
  TComPic pic;
};

// A CTU-sized work record of a picture, as the encoder's CU decision keeps them.
class TrialCU
{
public:
  explicit TrialCU(const TComPic& pic)
  {
    const uint32_t ctu = pic.getCtuSize();
    cu.create(pic.getChromaFormat(), pic.getNumPartitionsInCtu(), ctu, ctu, pic.getMinCUWidth(), ctu, ctu);
  }
  ~TrialCU() { cu.destroy(); }
  TComDataCU* operator->() { return &cu; }
  TComDataCU* get() { return &cu; }

  TComDataCU cu;
};
}  // namespace vextest
