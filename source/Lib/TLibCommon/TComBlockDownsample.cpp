#include "TComBlockDownsample.h"

namespace
{
const int NUM_SIDE_TAPS = 5;
const int CENTRE_WEIGHT = 64;
const int SIDE_WEIGHTS[NUM_SIDE_TAPS] = { 40, 0, -12, 0, 4 };  // distances 1..5
const int WEIGHT_SUM = 128;
const int MAX_SOURCE_SIDE = 132;
const int WORK_STRIDE = MAX_SOURCE_SIDE + 2 * NUM_SIDE_TAPS;  // 142

// The filter sum rounded to the nearest value, halves away from zero for positive
// sums and toward zero for negative ones (the division truncates).
inline int normalise(int sum, int minVal, int maxVal)
{
  return Clip3(minVal, maxVal, (sum + WEIGHT_SUM / 2) / WEIGHT_SUM);
}
}  // namespace

void resampleBlockFiveTap(const Pel* src, Pel* dst, int srcStride, int dstStride, int width, int height,
                          bool topAvailable, bool leftAvailable, ComponentID compID)
{
  assert(width >= 2 && height >= 2 && width <= MAX_SOURCE_SIDE && height <= MAX_SOURCE_SIDE);
  assert((width & 1) == 0 && (height & 1) == 0);
  const int minVal = g_ClipParam.min(compID);
  const int maxVal = g_ClipParam.max(compID);
  const int outWidth = width / 2;
  const int outHeight = height / 2;

  // One work row per output row: the vertically filtered source columns, with
  // NUM_SIDE_TAPS samples of margin on each side for the horizontal pass.
  Pel work[(MAX_SOURCE_SIDE / 2) * WORK_STRIDE];
  for (int r = 0; r < outHeight; r++)
  {
    const int y = 2 * r + 1;
    const Pel* rowsBelow[NUM_SIDE_TAPS];
    const Pel* rowsAbove[NUM_SIDE_TAPS];
    for (int k = 1; k <= NUM_SIDE_TAPS; k++)
    {
      rowsBelow[k - 1] = src + std::min(y + k, height - 1) * srcStride;
      const int above = y - k;
      rowsAbove[k - 1] = src + (above >= 0 || topAvailable ? above : 1) * srcStride;
    }
    Pel* workRow = work + r * WORK_STRIDE + NUM_SIDE_TAPS;
    const Pel* centre = src + y * srcStride;
    for (int x = 0; x < width; x++)
    {
      int sum = CENTRE_WEIGHT * centre[x];
      for (int k = 0; k < NUM_SIDE_TAPS; k++)
      {
        sum += SIDE_WEIGHTS[k] * (rowsBelow[k][x] + rowsAbove[k][x]);
      }
      workRow[x] = Pel(normalise(sum, minVal, maxVal));
    }
    for (int k = 1; k <= NUM_SIDE_TAPS; k++)
    {
      workRow[-k] = leftAvailable ? centre[-k] : workRow[0];
      workRow[width - 1 + k] = workRow[width - 1];
    }
  }

  for (int r = 0; r < outHeight; r++)
  {
    const Pel* workRow = work + r * WORK_STRIDE + NUM_SIDE_TAPS;
    Pel* out = dst + r * dstStride;
    for (int c = 0; c < outWidth; c++)
    {
      const int x = 2 * c + 1;
      int sum = CENTRE_WEIGHT * workRow[x];
      for (int k = 0; k < NUM_SIDE_TAPS; k++)
      {
        sum += SIDE_WEIGHTS[k] * (workRow[x + k + 1] + workRow[x - k - 1]);
      }
      out[c] = Pel(normalise(sum, minVal, maxVal));
    }
  }

  // The block's last row and column have no full neighbourhood on their far side.
  const Pel* lastRow = src + (height - 1) * srcStride;
  Pel* outLastRow = dst + (outHeight - 1) * dstStride;
  for (int c = 0; c < outWidth; c++)
  {
    const int v = lastRow[2 * c] + 2 * lastRow[2 * c + 1] + lastRow[std::min(2 * c + 2, width - 1)];
    outLastRow[c] = Pel(Clip3(minVal, maxVal, v >> 2));
  }
  const Pel* lastCol = src + (width - 1);
  for (int r = 0; r < outHeight; r++)
  {
    const int v = lastCol[2 * r * srcStride] + 2 * lastCol[(2 * r + 1) * srcStride] +
                  lastCol[std::min(2 * r + 2, height - 1) * srcStride];
    dst[r * dstStride + outWidth - 1] = Pel(Clip3(minVal, maxVal, v >> 2));
  }
}
