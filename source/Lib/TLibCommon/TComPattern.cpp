// Intra reference samples: the unit counts of a block's reference line, the copy and
// substitution of unavailable units and the smoothing of the gathered line. The
// prediction engine's use of them (smoothing decision, availability, gathering) is in
// TComPredictionIntraReference.cpp.

#include "TComPattern.h"

#include <cstdlib>

#include "TComRom.h"

const uint8_t IntraSmoothingThresholds[MAX_NUM_CHANNEL_TYPE][MAX_INTRA_FILTER_DEPTHS] = {
  { 20, 20, 14, 2, 0, 20, 0 },  // luma
  { 20, 20, 14, 2, 0, 20, 0 },  // chroma (4:4:4)
};

IntraReferenceUnitCounts countIntraReferenceUnits(int width, int height, int unitWidth, int unitHeight)
{
  assert(width > 0 && height > 0 && unitWidth > 0 && unitHeight > 0);
  assert(width % unitWidth == 0 && height % unitHeight == 0);
  IntraReferenceUnitCounts counts;
  counts.left = height / unitHeight;
  counts.above = width / unitWidth;
  // The far stretches end where their side reaches W + H samples; a last unit that
  // reaches beyond is cut short.
  counts.belowLeft = (width + unitHeight - 1) / unitHeight;
  counts.aboveRight = (height + unitWidth - 1) / unitWidth;
  return counts;
}

void substituteReferenceSamples(int bitDepth, const Pel* src, int srcStride, Pel* dst, const bool* unitFlags,
                                int numAvailableUnits, int unitWidth, int unitHeight, int width, int height)
{
  const int sideLength = width + height;  // samples of each side, beyond the corner
  const int refStride = sideLength + 1;
  const IntraReferenceUnitCounts counts = countIntraReferenceUnits(width, height, unitWidth, unitHeight);
  const int numUnits = counts.total();
  assert(numAvailableUnits >= 0 && numAvailableUnits <= numUnits);

  if (numAvailableUnits == 0)
  {
    const Pel mid = Pel(1 << (bitDepth - 1));
    for (int k = 0; k < refStride; k++)
    {
      dst[k] = mid;
      dst[k * refStride] = mid;
    }
    return;
  }

  if (numAvailableUnits == numUnits)
  {
    const Pel* row = src - srcStride - 1;
    for (int k = 0; k < refStride; k++)
    {
      dst[k] = row[k];
    }
    const Pel* column = src - 1;
    for (int k = 1; k < refStride; k++)
    {
      dst[k * refStride] = column[(k - 1) * srcStride];
    }
    return;
  }

  // One line from the lowest below-left sample up the left side, through the corner unit
  // (unitWidth copies of the corner) and along the top to its far end.
  static const int MAX_LINE = 2 * 2 * MAX_CU_SIZE + MAX_CU_SIZE;
  const int cornerStart = sideLength;
  const int topStart = sideLength + unitWidth;
  const int lineLength = topStart + sideLength;
  assert(lineLength <= MAX_LINE);
  Pel line[MAX_LINE];
  bool available[MAX_LINE];

  const int numLeftStretch = counts.belowLeft + counts.left;
  for (int p = 0; p < sideLength; p++)
  {
    const int rowBelowTop = sideLength - 1 - p;  // 0 = the row of the block's first sample
    available[p] = unitFlags[numLeftStretch - 1 - rowBelowTop / unitHeight];
    if (available[p])
    {
      line[p] = src[rowBelowTop * srcStride - 1];
    }
  }
  for (int p = cornerStart; p < topStart; p++)
  {
    available[p] = unitFlags[counts.corner()];
    if (available[p])
    {
      line[p] = src[-srcStride - 1];
    }
  }
  for (int k = 0; k < sideLength; k++)
  {
    const int p = topStart + k;
    available[p] = unitFlags[counts.corner() + 1 + k / unitWidth];
    if (available[p])
    {
      line[p] = src[k - srcStride];
    }
  }

  int first = 0;
  while (!available[first])
  {
    first++;
  }
  for (int p = 0; p < first; p++)
  {
    line[p] = line[first];
  }
  for (int p = first + 1; p < lineLength; p++)
  {
    if (!available[p])
    {
      line[p] = line[p - 1];
    }
  }

  for (int k = 0; k < refStride; k++)
  {
    dst[k] = line[topStart - 1 + k];
  }
  for (int k = 1; k < refStride; k++)
  {
    dst[k * refStride] = line[sideLength - k];
  }
}

void smoothReferenceSamples(const Pel* ref, Pel* dst, int width, int height, bool allowStrong, int bitDepth)
{
  const int sideLength = width + height;
  const int refStride = sideLength + 1;
  const int corner = ref[0];
  const int bottomLeft = ref[sideLength * refStride];
  const int topRight = ref[sideLength];
  auto left = [&](int k) { return int(ref[k * refStride]); };
  auto top = [&](int k) { return int(ref[k]); };

  if (allowStrong && width == height && width >= 32)
  {
    const int threshold = 1 << (bitDepth - 5);
    if (std::abs(bottomLeft + corner - 2 * left(height)) < threshold &&
        std::abs(topRight + corner - 2 * top(width)) < threshold)
    {
      const int n = width;
      const int shift = g_aucConvertToBit[n] + MIN_CU_LOG2 + 1;
      dst[0] = Pel(corner);
      dst[sideLength] = Pel(topRight);
      dst[sideLength * refStride] = Pel(bottomLeft);
      for (int k = 1; k < 2 * n; k++)
      {
        dst[k * refStride] = Pel((k * bottomLeft + (2 * n - k) * corner + n) >> shift);
        dst[k] = Pel((k * topRight + (2 * n - k) * corner + n) >> shift);
      }
      return;
    }
  }

  dst[0] = Pel((left(1) + 2 * corner + top(1) + 2) >> 2);
  for (int k = 1; k < sideLength; k++)
  {
    dst[k * refStride] = Pel((left(k + 1) + 2 * left(k) + left(k - 1) + 2) >> 2);
    dst[k] = Pel((top(k + 1) + 2 * top(k) + top(k - 1) + 2) >> 2);
  }
  dst[sideLength * refStride] = Pel(bottomLeft);
  dst[sideLength] = Pel(topRight);
}
