// Affine luma prediction for the encoder's affine search: a block is predicted straight
// from trial control-point vectors, before any motion is stored in the CU, in
// sub-blocks whose size follows from how much the control points differ.

#include "TComDataCU.h"
#include "TComPic.h"
#include "TComPrediction.h"

namespace
{
const int AFFINE_MIN_SUB_BLOCK = 4;
const int AFFINE_GRADIENT_SHIFT = 8;  // gradients in 1/256 vector unit per sample
const int MV_FRACTION_MASK = (1 << (2 + Orlan_AZ07_MV_ADD_PRECISION_BIT_FOR_STORE)) - 1;

// The sub-block side along a block side of `side` samples over which the control points
// differ by up to `difference` (1/16 sample): about one 1/16-sample step per sub-block,
// a divisor of the side, at least 4.
int subBlockSide(int side, int difference)
{
  if (difference == 0)
  {
    return side;
  }
  int n = std::max(1, side / difference);
  while (side % n != 0)
  {
    n--;
  }
  return std::max(n, AFFINE_MIN_SUB_BLOCK);
}

int maxComponentDifference(const MotionVector& a, const MotionVector& b)
{
  return std::max(std::abs(a.getHor() - b.getHor()), std::abs(a.getVer() - b.getVer()));
}

// ((v1 - v0) << 8) / side of the 16-bit difference, rounding toward zero.
int gradient(int v1, int v0, int side)
{
  return int(int16_t(v1 - v0)) * (1 << AFFINE_GRADIENT_SHIFT) / side;
}
}  // namespace

void TComPrediction::predictAffineLuma(const TComDataCU* cu, const TComPicYuv* refPic, uint32_t partIdx,
                                       const MotionVector controlPoints[3], uint32_t width, uint32_t height,
                                       TComYuv* dst, bool bi, int bitDepth, bool sixParameter)
{
  const MotionVector& cp0 = controlPoints[0];
  const MotionVector& cp1 = controlPoints[1];
  const MotionVector& cp2 = controlPoints[2];
  if (cp1 == cp0 && (!sixParameter || cp2 == cp0))
  {
    MotionVector mv = cp0;
    interpolateComponentBlock(COMPONENT_Y, cu, refPic, partIdx, mv, width, height, dst, bi, bitDepth, false, 0, false);
    return;
  }

  const int w = int(width);
  const int h = int(height);
  const int subWidth = subBlockSide(w, maxComponentDifference(cp1, cp0));
  const int subHeight = subBlockSide(h, maxComponentDifference(cp2, cp0));
  const int a = gradient(cp1.getHor(), cp0.getHor(), w);
  const int b = gradient(cp1.getVer(), cp0.getVer(), w);
  const int c = sixParameter ? gradient(cp2.getHor(), cp0.getHor(), h) : -b;
  const int d = sixParameter ? gradient(cp2.getVer(), cp0.getVer(), h) : a;

  const int refStride = refPic->getStride(COMPONENT_Y);
  Pel* dstOrigin = dst->getPartSampleAddr(COMPONENT_Y, cu->getBufferPartIdx(partIdx));
  const int dstStride = int(dst->getWidth(COMPONENT_Y));
  const ChromaFormat fmt = cu->getPic()->getChromaFormat();
  for (int y = 0; y < h; y += subHeight)
  {
    for (int x = 0; x < w; x += subWidth)
    {
      // Corner sub-blocks carry their control point exactly, the others the model's
      // vector at their centre, rounded down.
      MotionVector mv;
      if (x == 0 && y == 0)
      {
        mv = cp0;
      }
      else if (x == 0 && y == h - subHeight)
      {
        mv = cp2;
      }
      else if (x == w - subWidth && y == 0)
      {
        mv = cp1;
      }
      else
      {
        const int cx = x + (subWidth >> 1);
        const int cy = y + (subHeight >> 1);
        const int hor = (cp0.getHor() * (1 << AFFINE_GRADIENT_SHIFT) + a * cx + c * cy) >> AFFINE_GRADIENT_SHIFT;
        const int ver = (cp0.getVer() * (1 << AFFINE_GRADIENT_SHIFT) + b * cx + d * cy) >> AFFINE_GRADIENT_SHIFT;
        mv.set(Clip3(-32768, 32767, hor), Clip3(-32768, 32767, ver));
      }
      // The bounds (CTU size + 7 samples beyond the left and top edges, 7 beyond the right
      // and bottom ones, from the CU's position) are those of every motion vector.
      cu->clipMvToPicture(mv);
      m_numInterpolatedBlocks++;
      interpolateBlock(COMPONENT_Y, referenceSamples(refPic, COMPONENT_Y, cu, partIdx, mv) + y * refStride + x,
                       refStride, dstOrigin + y * dstStride + x, dstStride, subWidth, subHeight,
                       mv.getHor() & MV_FRACTION_MASK, mv.getVer() & MV_FRACTION_MASK, !bi, fmt, bitDepth, 0);
    }
  }
}
