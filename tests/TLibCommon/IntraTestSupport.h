#pragma once
// Shared fixture of the intra prediction tests: a prediction object whose reference
// arrays and linear-model buffers the tests write and read, with 10-bit clipping
// bounds and the global tables ready.

#include <functional>

#include <gtest/gtest.h>

#include "TLibCommon/TComPrediction.h"
#include "TLibCommon/TComRom.h"
#include "common/ClipParamScope.h"

namespace vextest
{
class IntraPredictionProbe : public TComPrediction
{
public:
  using TComPrediction::m_intraRef;
  using TComPrediction::m_lmDivisionTable;
  using TComPrediction::m_lmLumaAltBuffer;
  using TComPrediction::m_lmLumaBuffer;
  using TComPrediction::m_lmLumaStride;
  using TComPrediction::m_planarRefLine;

  // Writes the first row and column of the reference array [compID][smoothed] of a
  // width x height block: the corner, top(k) and left(k) for k = 0..W+H-1.
  void setReference(ComponentID compID, int width, int height, int corner, const std::function<int(int)>& top,
                    const std::function<int(int)>& left, int smoothed = 0)
  {
    const int s = width + height + 1;
    Pel* ref = m_intraRef[compID][smoothed];
    ref[0] = Pel(corner);
    for (int k = 0; k < width + height; k++)
    {
      ref[1 + k] = Pel(top(k));
      ref[(1 + k) * s] = Pel(left(k));
    }
  }
  void setConstantReference(ComponentID compID, int width, int height, int value, int smoothed = 0)
  {
    setReference(compID, width, height, value, [=](int) { return value; }, [=](int) { return value; }, smoothed);
  }
};

class IntraPredictionTest : public ::testing::Test
{
protected:
  static constexpr int kBitDepth = 10;
  static void SetUpTestSuite() { initGlobalTables(); }

  IntraPredictionTest()
  {
    m_clip.setBitDepthRange(kBitDepth);
    m_pred.allocateWorkBuffers(CHROMA_420, kBitDepth, false, 256, 256, 128, 128, 5);
  }

  ClipParamScope m_clip;
  IntraPredictionProbe m_pred;
};
}  // namespace vextest
