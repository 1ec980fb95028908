#pragma once
// Block buffers (TComYuv) in tests: a buffer that creates and destroys itself, the
// intermediate sample form of predictions, and a fixture with the unit maps of 128 x 128
// CTUs and its own clipping bounds.

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComYuv.h"
#include "common/ClipParamScope.h"

namespace vextest
{
struct ScopedYuv
{
  TComYuv yuv;

  ScopedYuv(uint32_t width, uint32_t height, ChromaFormat format) { yuv.create(width, height, format); }
  ~ScopedYuv() { yuv.destroy(); }
  ScopedYuv(const ScopedYuv&) = delete;
  ScopedYuv& operator=(const ScopedYuv&) = delete;

  TComYuv* operator->() { return &yuv; }
  TComYuv* get() { return &yuv; }

  Pel& at(ComponentID c, int x, int y) { return yuv.getSampleAddrXY(c, x, y)[0]; }

  // Sets every sample of every valid component to gen(c, x, y).
  void fill(const std::function<int(ComponentID, int, int)>& gen)
  {
    for (int comp = 0; comp < yuv.getNumberValidComponents(); comp++)
    {
      const ComponentID c = ComponentID(comp);
      for (int y = 0; y < int(yuv.getHeight(c)); y++)
      {
        for (int x = 0; x < int(yuv.getWidth(c)); x++)
        {
          at(c, x, y) = Pel(gen(c, x, y));
        }
      }
    }
  }
  void fill(int value)
  {
    fill([value](ComponentID, int, int) { return value; });
  }
};

// A sample of a bit depth in the intermediate precision of bi- and weighted prediction.
inline Pel toIntermediate(int value, int bitDepth)
{
  return Pel((value << std::max(2, 14 - bitDepth)) - 8192);
}

// Partition indices address 4x4 units of 128 x 128 CTUs; g_ClipParam is restored after
// the test.
class BlockBufferTest : public ::testing::Test
{
protected:
  void SetUp() override { buildCtuUnitMaps(128, 128, 6); }
  ClipParamScope clipScope;
};
}  // namespace vextest
