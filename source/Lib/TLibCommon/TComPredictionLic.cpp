// Local illumination compensation: a CU's prediction x becomes a x / 32 + b, with the
// scale a and offset b fitted by least squares so that the reference samples next to
// the displaced block map onto the reconstructed samples next to the CU (the row above
// and the column to the left). Only the CU flag is signalled; encoder and decoder fit
// the same way.

#include <algorithm>

#include "TComDataCU.h"
#include "TComPic.h"
#include "TComPrediction.h"

namespace
{
const int IC_SCALE_SHIFT = 5;     // a = 32 is the identity
const int IC_MAX_SCALE = 128;
const int IC_MAX_SUM_BITS = 29;   // the sample count is capped so that every sum fits 32 bits
const int IC_MAX_SAMPLE_BITS = 12;  // deeper samples are shifted down to 12 bits first
const int IC_ENERGY_BIAS_SHIFT = 7;  // the bias added to both terms: sum of x^2 >> 7
const int IC_DENOMINATOR_TABLE_BITS = 6;
const int IC_NUMERATOR_KEEP_BITS = 18;
const int IC_RECIPROCAL_PRECISION = 15;

int significantBits(int64_t v)
{
  const uint64_t magnitude = uint64_t(v < 0 ? -v : v);
  int n = 1;
  while (n < 64 && (magnitude >> n) != 0)
  {
    n++;
  }
  return n;
}

int log2Of(int v)
{
  int l = 0;
  while ((2 << l) <= v)
  {
    l++;
  }
  return l;
}

struct NeighbourSums
{
  int64_t x = 0;   // reference samples
  int64_t y = 0;   // reconstructed samples
  int64_t xx = 0;
  int64_t xy = 0;
  void add(int refSample, int curSample)
  {
    x += refSample;
    y += curSample;
    xx += int64_t(refSample) * refSample;
    xy += int64_t(refSample) * curSample;
  }
};
}  // namespace

void TComPrediction::deriveIlluminationCompParams(const TComDataCU* cu, const MotionVector& mv,
                                                  const TComPicYuv* refPic, int& scale, int& offset,
                                                  ComponentID compID, int bitDepth) const
{
  // The records holding the row above and the column left of the CU's top-left
  // partition, each side only within the CU's slice and tile.
  const bool memo = m_icMemoDepth > 0 || m_neighbourhoodEpoch != 0;
  const CuPlacement placement = memo ? CuPlacement::of(cu) : CuPlacement();
  if (m_neighbourhoodEpoch != 0 && m_icMemoEpoch != m_neighbourhoodEpoch)
  {
    m_icMemoUsed = 0;
    m_icMemoNext = 0;
    m_icMemoEpoch = m_neighbourhoodEpoch;
  }
  if (memo)
  {
    for (int i = 0; i < m_icMemoUsed; i++)
    {
      const IcParamsMemo& m = m_icMemo[i];
      // The vector and the reference reject almost every entry; the placement, whose
      // pairs of 32-bit fields the compiler reloads as 64-bit words (a store-forwarding
      // stall), is compared last.
      if (m.mv == mv && m.refPic == refPic && m.compID == compID && m.cu == cu && m.bitDepth == bitDepth
          && m.placement == placement)
      {
        scale = m.scale;
        offset = m.offset;
        return;
      }
    }
  }
  uint32_t aboveIdx = 0;
  uint32_t leftIdx = 0;
  const TComDataCU* above = cu->getAboveNeighbour(aboveIdx, cu->getZorderIdxInCtu(), true, true);
  const TComDataCU* left = cu->getLeftNeighbour(leftIdx, cu->getZorderIdxInCtu(), true, true);
  deriveIlluminationCompParamsFrom(cu, above, left, mv, refPic, scale, offset, compID, bitDepth);
  if (memo)
  {
    IcParamsMemo& m = m_icMemo[m_icMemoNext];
    m_icMemoNext = (m_icMemoNext + 1) % IC_MEMO_ENTRIES;
    m_icMemoUsed = std::min(m_icMemoUsed + 1, IC_MEMO_ENTRIES);
    m.cu = cu;
    m.placement = placement;
    m.compID = compID;
    m.refPic = refPic;
    m.mv = mv;
    m.bitDepth = bitDepth;
    m.scale = scale;
    m.offset = offset;
  }
}

void TComPrediction::deriveIlluminationCompParamsFrom(const TComDataCU* cu, const TComDataCU* aboveRecord,
                                                      const TComDataCU* leftRecord, const MotionVector& mv,
                                                      const TComPicYuv* refPic, int& scale, int& offset,
                                                      ComponentID compID, int bitDepth) const
{
  // The extent: the CU's luma size, halved for chroma in every chroma format.
  const int halve = isChroma(compID) ? 1 : 0;
  const int width = int(cu->getWidth(0)) >> halve;
  const int height = int(cu->getHeight(0)) >> halve;
  const int shortSide = std::min(width, height);
  int step = shortSide > 8 ? 2 : 1;
  while (shortSide / step > (1 << (IC_MAX_SUM_BITS - 2 * std::min(bitDepth, IC_MAX_SAMPLE_BITS))))
  {
    step <<= 1;
  }
  // Both sides contribute shortSide / step samples.
  const int stepAlongWidth = width > height ? step * (width / height) : step;
  const int stepAlongHeight = height > width ? step * (height / width) : step;

  const int csx = getComponentScaleX(compID, refPic->getChromaFormat());
  const int csy = getComponentScaleY(compID, refPic->getChromaFormat());
  const int shiftHor = 2 + Orlan_AZ07_MV_ADD_PRECISION_BIT_FOR_STORE + csx;
  const int shiftVer = 2 + Orlan_AZ07_MV_ADD_PRECISION_BIT_FOR_STORE + csy;
  // The vector at whole samples of the component, halves rounded up.
  auto roundToWhole = [](int v, int shift) {
    return Clip3(-32768, 32767, ((v + (1 << (shift - 1))) >> shift) * (1 << shift));
  };
  const MotionVector rounded(roundToWhole(mv.getHor(), shiftHor), roundToWhole(mv.getVer(), shiftVer));
  // Each side is displaced by the vector clipped for the record that holds its samples.
  auto displacement = [&](const TComDataCU* record, int& dx, int& dy) {
    MotionVector v = rounded;
    record->clipMvToPicture(v);
    dx = v.getHor() >> shiftHor;
    dy = v.getVer() >> shiftVer;
  };

  const int sampleShift = std::max(0, bitDepth - IC_MAX_SAMPLE_BITS);
  const TComPicYuv* rec = cu->getPic()->getPicYuvRec();
  const Pel* cur = rec->getPlaneOrigin(compID);
  const int curStride = rec->getStride(compID);
  const Pel* ref = refPic->getPlaneOrigin(compID);
  const int refStride = refPic->getStride(compID);
  const int x0 = int(cu->getCUPelX()) >> csx;
  const int y0 = int(cu->getCUPelY()) >> csy;

  NeighbourSums sums;
  int numSides = 0;
  int dx = 0;
  int dy = 0;
  if (aboveRecord != nullptr)
  {
    displacement(aboveRecord, dx, dy);
    for (int k = 0; k < width; k += stepAlongWidth)
    {
      sums.add(ref[(y0 - 1 + dy) * refStride + x0 + k + dx] >> sampleShift,
               cur[(y0 - 1) * curStride + x0 + k] >> sampleShift);
    }
    numSides++;
  }
  if (leftRecord != nullptr)
  {
    displacement(leftRecord, dx, dy);
    for (int k = 0; k < height; k += stepAlongHeight)
    {
      sums.add(ref[(y0 + k + dy) * refStride + x0 - 1 + dx] >> sampleShift,
               cur[(y0 + k) * curStride + x0 - 1] >> sampleShift);
    }
    numSides++;
  }
  if (numSides == 0)
  {
    scale = 1 << IC_SCALE_SHIFT;
    offset = 0;
    return;
  }

  const int n = log2Of(shortSide / step) + (numSides == 2 ? 1 : 0);
  const int s = std::max(0, bitDepth + n - sampleShift - 15);
  const int64_t bias = sums.xx >> IC_ENERGY_BIAS_SHIFT;
  const int64_t count = int64_t(1) << n;
  const int64_t numerator = ((sums.xy + bias) >> (2 * s)) * count - (sums.x >> s) * (sums.y >> s);
  const int64_t denominator = ((sums.xx + bias) >> (2 * s)) * count - (sums.x >> s) * (sums.x >> s);

  const int q = significantBits(denominator);
  const int highShift = std::max(0, q - IC_DENOMINATOR_TABLE_BITS);
  const int lowShift = std::max(0, q - IC_NUMERATOR_KEEP_BITS);
  const int64_t k = Clip3<int64_t>(0, PRED_RECIPROCAL_TABLE_SIZE - 1, denominator >> highShift);
  const int64_t a = (int64_t(m_icReciprocalTable[k]) * (numerator >> lowShift))
                    >> (highShift - lowShift + IC_RECIPROCAL_PRECISION - IC_SCALE_SHIFT);
  scale = int(Clip3<int64_t>(0, IC_MAX_SCALE, a));

  const int64_t b = ((int64_t(1) << (n - 1)) + sums.y * (1 << sampleShift)
                     - ((int64_t(scale) * (sums.x * (1 << sampleShift))) >> IC_SCALE_SHIFT))
                    >> n;
  offset = int(Clip3<int64_t>(-(int64_t(1) << (bitDepth - 1)), (int64_t(1) << (bitDepth - 1)) - 1, b));
}
