#include "TComBlockUpsample.h"

#include <vector>

namespace
{
const int MAX_HALF_TAPS = 4;  // taps on each side of the half-sample position
const int LUMA_HALF_TAPS = 4;
const int CHROMA_HALF_TAPS = 2;
// Coefficient of the k-th pair of samples counted outward from the half-sample position.
const int LUMA_PAIR_COEFFS[LUMA_HALF_TAPS] = { 40, -11, 4, -1 };
const int CHROMA_PAIR_COEFFS[CHROMA_HALF_TAPS] = { 36, -4 };
const int FILTER_SHIFT = 6;  // the coefficients of each filter sum to 64

struct HalfSampleFilter
{
  int numTaps;  // per side
  const int* coeffs;
  int minVal;
  int maxVal;

  // The filtered value of the pairs (after[k], before[k]), k = 0 .. numTaps - 1, where
  // after[k] lies k samples past the half-sample position and before[k] k + 1 samples
  // before it; each sample is read through the accessor.
  template <typename At> Pel apply(At&& at) const
  {
    int sum = 0;
    for (int k = 0; k < numTaps; k++)
    {
      sum += coeffs[k] * (at(k) + at(-1 - k));
    }
    return Pel(Clip3(minVal, maxVal, (sum + (1 << (FILTER_SHIFT - 1))) >> FILTER_SHIFT));
  }
};
}  // namespace

void upsampleBlock2x(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, bool useAbove,
                     bool useLeft, ComponentID compID)
{
  const bool luma = compID == COMPONENT_Y;
  const HalfSampleFilter filter = { luma ? LUMA_HALF_TAPS : CHROMA_HALF_TAPS,
                                    luma ? LUMA_PAIR_COEFFS : CHROMA_PAIR_COEFFS, g_ClipParam.min(compID),
                                    g_ClipParam.max(compID) };
  const int n = filter.numTaps;

  // Two work rows per source row: the vertical half-sample row above it, then the row
  // itself, each extended by n samples on both sides for the horizontal pass.
  const int workStride = width + 2 * n;
  std::vector<Pel> work(size_t(2 * height) * workStride);
  auto workRow = [&](int r) { return work.data() + size_t(r) * workStride + n; };

  // Source rows for the vertical pass: rows below the block repeat its last row, rows
  // above it repeat its first row unless the caller supplies them.
  const Pel* rows[2 * MAX_HALF_TAPS];
  for (int i = 0; i < height; i++)
  {
    for (int k = -n; k < n; k++)
    {
      int r = std::min(i + k, height - 1);
      if (r < 0 && !useAbove)
      {
        r = 0;
      }
      rows[k + n] = src + r * srcStride;
    }
    Pel* interpolated = workRow(2 * i);
    Pel* original = workRow(2 * i + 1);
    for (int j = 0; j < width; j++)
    {
      interpolated[j] = filter.apply([&](int k) { return int(rows[k + n][j]); });
      original[j] = rows[n][j];
    }
    for (Pel* row : { interpolated, original })
    {
      for (int k = 1; k <= n; k++)
      {
        row[-k] = useLeft ? src[i * srcStride - k] : row[0];
        row[width - 1 + k] = row[width - 1];
      }
    }
  }

  for (int r = 0; r < 2 * height; r++)
  {
    const Pel* row = workRow(r);
    Pel* out = dst + r * dstStride;
    for (int j = 0; j < width; j++)
    {
      out[2 * j] = filter.apply([&](int k) { return int(row[j + k]); });
      out[2 * j + 1] = row[j];
    }
  }
  // The top-right output sample takes the value of the one below it.
  dst[2 * width - 1] = dst[dstStride + 2 * width - 1];
}
