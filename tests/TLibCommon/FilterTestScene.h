#pragma once
// A small picture for the in-loop filter tests: a CuNeighbourhood (CTU records started,
// CUs placed at sample positions) whose reconstruction is filled by a function, with
// helpers for the CU data the filters read (QP, coded-block flag, PCM and bypass flags,
// the split code of a quadtree leaf) and for a second slice. Bit depths and the
// picture's clipping bounds follow the given bit depth.

#include <functional>

#include "TLibCommon/CuNeighbourhood.h"

namespace vextest
{
class FilterScene : public CuNeighbourhood
{
public:
  using SampleFn = std::function<int(ComponentID, int x, int y)>;

  FilterScene(int width, int height, uint32_t ctuSize, SliceType sliceType = I_SLICE,
              ChromaFormat format = CHROMA_420, int bitDepth = 8, const Configure& configure = Configure())
    : CuNeighbourhood(width, height, ctuSize, sliceType, 8, format, [&](TComSPS& sps, TComPPS& pps) {
      sps.setBitDepth(CHANNEL_TYPE_LUMA, bitDepth);
      sps.setBitDepth(CHANNEL_TYPE_CHROMA, bitDepth);
      if (configure)
      {
        configure(sps, pps);
      }
    })
  {
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      pic.getClipParam().setRange(ComponentID(c), 0, (1 << bitDepth) - 1);
    }
  }

  int numComponents() const { return getNumberValidComponents(pic.getChromaFormat()); }
  TComPicYuv* rec() { return pic.getPicYuvRec(); }
  Pel& sample(ComponentID c, int x, int y)
  {
    return rec()->getPlaneOrigin(c)[y * rec()->getStride(c) + x];
  }
  // Every sample of the reconstruction (margins excluded) from fn.
  void fill(const SampleFn& fn)
  {
    for (int c = 0; c < numComponents(); c++)
    {
      const ComponentID comp = ComponentID(c);
      for (int y = 0; y < rec()->getHeight(comp); y++)
      {
        for (int x = 0; x < rec()->getWidth(comp); x++)
        {
          sample(comp, x, y) = Pel(fn(comp, x, y));
        }
      }
    }
  }
  // The visible samples of a component, row after row.
  std::vector<Pel> plane(ComponentID c)
  {
    std::vector<Pel> out;
    for (int y = 0; y < rec()->getHeight(c); y++)
    {
      for (int x = 0; x < rec()->getWidth(c); x++)
      {
        out.push_back(sample(c, x, y));
      }
    }
    return out;
  }

  // Byte arrays of the CU block w x h at (x, y) (luma samples) in its CTU record.
  void setQp(int x, int y, uint32_t w, uint32_t h, int qp, ChannelType ch = CHANNEL_TYPE_LUMA)
  {
    TComDataCU* record = ctu(ctuAt(x, y));
    record->fillPartRectByte(uint8_t(int8_t(qp)), reinterpret_cast<uint8_t*>(qpArray(record, ch)), partAt(x, y), w, h);
  }
  void setLumaCbf(int x, int y, uint32_t w, uint32_t h)
  {
    TComDataCU* record = ctu(ctuAt(x, y));
    record->fillPartRectByte(1, record->getCbf(COMPONENT_Y), partAt(x, y), w, h);
  }
  void setPcm(int x, int y, uint32_t w, uint32_t h)
  {
    TComDataCU* record = ctu(ctuAt(x, y));
    record->fillPartRectByte(1, record->getPCMFlag(), partAt(x, y), w, h);
  }
  void setBypass(int x, int y, uint32_t w, uint32_t h)
  {
    TComDataCU* record = ctu(ctuAt(x, y));
    record->fillPartRectByte(1, record->getCUTransquantBypass(), partAt(x, y), w, h);
  }
  // The level-0 binary or three-part split of the size x size quadtree leaf at (x, y)
  // (its CUs already placed): the split code over the leaf, the quarter bit on the outer
  // parts of a three-part split.
  void splitLeaf(int x, int y, uint32_t size, uint32_t code)
  {
    TComDataCU* record = ctu(ctuAt(x, y));
    uint8_t* bytes = record->getBTSplitCodeBytes(0);
    record->fillPartRectByte(uint8_t(code), bytes, partAt(x, y), size, size);
    if ((code & 2) != 0)
    {
      const bool vertical = (code & 8) != 0;
      const uint32_t q = size / 4;
      record->fillPartRectByte(uint8_t(code | 1), bytes, partAt(x, y), vertical ? q : size, vertical ? size : q);
      record->fillPartRectByte(uint8_t(code | 1), bytes, partAt(vertical ? x + 3 * q : x, vertical ? y : y + 3 * q),
                               vertical ? q : size, vertical ? size : q);
    }
  }
  // A second slice from CTU address `firstCtu` (raster = tile scan without tiles) on:
  // its CTUs restarted on it. Returns the new slice.
  TComSlice* addSliceFrom(uint32_t firstCtu)
  {
    TComSlice* second = pic.addNewSlice();
    second->setSliceCurStartCtuTsAddr(firstCtu);
    second->setSliceSegmentCurStartCtuTsAddr(firstCtu);
    pic.setCurrSliceIdx(pic.getNumAllocatedSlice() - 1);
    for (uint32_t addr = firstCtu; addr < pic.getNumberOfCtusInFrame(); addr++)
    {
      ctu(addr)->startCtu(&pic, addr);
    }
    pic.setCurrSliceIdx(0);
    return second;
  }

private:
  static int8_t* qpArray(TComDataCU* record, ChannelType ch)
  {
    const ChannelType saved = record->getSlice()->getTextType();
    record->getSlice()->setTextType(ch);
    int8_t* array = record->getQP();
    record->getSlice()->setTextType(saved);
    return array;
  }
};
}  // namespace vextest
