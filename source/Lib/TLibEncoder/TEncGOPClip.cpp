// Adaptive clipping: the per-picture clip bounds of the original, quantised as the slice
// header codes them, and the choice whether signalling them pays for their bits.

#include <algorithm>
#include <cmath>

#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"
#include "TEncGOP.h"
#include "TEncTop.h"

namespace
{
// The record without signalling: the full range of each channel type's bit depth.
ClipParam defaultClipParam(const TComSPS& sps)
{
  ClipParam clip;
  const int maxY = (1 << sps.getBitDepth(CHANNEL_TYPE_LUMA)) - 1;
  const int maxC = (1 << sps.getBitDepth(CHANNEL_TYPE_CHROMA)) - 1;
  clip.setRange(COMPONENT_Y, 0, maxY);
  clip.setRange(COMPONENT_Cb, 0, maxC);
  clip.setRange(COMPONENT_Cr, 0, maxC);
  return clip;
}
}  // namespace

std::array<int32_t, 2> quantizeClipPair(const std::array<int32_t, 2>& pair, int codedBits, int bitDepth)
{
  const int shift = ClipParam::cquantiz;
  const int32_t largestCode = (1 << (codedBits - shift)) - 1;
  const int32_t largestSample = (1 << bitDepth) - 1;
  std::array<int32_t, 2> out{};
  for (int i = 0; i < 2; i++)
  {
    const int32_t coded = std::min(pair[i] >> shift, largestCode);
    out[i] = std::clamp(coded * (1 << shift), 0, largestSample);
  }
  return out;
}

void TEncGOP::quantizeClipBounds(ClipParam& out, const ClipParam& in)
{
  out.isActive = in.isActive;
  out.isChromaActive = in.isChromaActive;
  const struct
  {
    ComponentID comp;
    int codedBits;
    int bitDepth;
  } bounds[3] = { { COMPONENT_Y, ClipParam::nbBitsY, g_internalBitDepthLuma },
                  { COMPONENT_Cb, ClipParam::nbBitsUV, g_internalBitDepthChroma },
                  { COMPONENT_Cr, ClipParam::nbBitsUV, g_internalBitDepthChroma } };
  for (const auto& b : bounds)
  {
    const std::array<int32_t, 2> q = quantizeClipPair({ in.min(b.comp), in.max(b.comp) }, b.codedBits, b.bitDepth);
    out.setRange(b.comp, q[0], q[1]);
  }
}

ClipParam TEncGOP::decideClipBoundSignalling(const ClipParam& orgRange, int nearY, int nearC, double lambdaY,
                                             double lambdaCb)
{
  ClipParam out;
  quantizeClipBounds(out, orgRange);
  // Costs in units of sqrt(lambda) x bits against the samples that clipping would pull
  // back: luma codes a flag and two bounds, chroma four more bounds.
  const double costLuma = 2.0 * std::sqrt(lambdaY) * (2 * (ClipParam::nbBitsY - ClipParam::cquantiz) + 1) - nearY;
  const double costWithChroma =
    2.0 * std::sqrt(lambdaCb) * 4 * (ClipParam::nbBitsUV - ClipParam::cquantiz) + costLuma - nearC;
  out.isChromaActive = costWithChroma < costLuma;
  const double cost = out.isChromaActive ? costWithChroma : costLuma;
  if (cost > 0)
  {
    out.isActive = false;
  }
  else if (!out.isChromaActive)
  {
    const int maxC = (1 << g_internalBitDepthChroma) - 1;
    out.setRange(COMPONENT_Cb, 0, maxC);
    out.setRange(COMPONENT_Cr, 0, maxC);
  }
  return out;
}

void TEncGOP::xDecideClipBounds(TComPic* pic, const TComSlice* slice)
{
  ClipParam clip = defaultClipParam(*slice->getSPS());
  if (m_encTop->getClipParam().isActive)
  {
    ClipParam range;
    int nearY = 0;
    int nearC = 0;
    pic->computeOrgClipRange(range, nearY, nearC);
    const double* lambdas = slice->getLambdas();
    const ClipParam decided = decideClipBoundSignalling(range, nearY, nearC, lambdas[COMPONENT_Y], lambdas[COMPONENT_Cb]);
    if (decided.isActive)
    {
      clip = decided;
    }
  }
  pic->getClipParam() = clip;
  g_ClipParam = clip;
}
