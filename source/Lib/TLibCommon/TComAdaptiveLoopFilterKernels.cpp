/*
 * Classifies luma blocks by local gradients and applies the diamond-shaped luma and chroma filters
 * in plain C++. Classification turns second differences into window sums and then into an 8-bit
 * code for each 2x2 block; the luma filter later uses that code to look up its coefficients in the
 * bank, so the class map must be filled first. The filters add the two point-symmetric samples
 * before multiplying, work on a 512 scale and clip the result. The column functions take a column
 * range so that vector forms can leave their remaining columns to them. No state is kept between
 * calls.
 */
#include "TComAdaptiveLoopFilterKernels.h"

#include <cstdlib>

// clang-format off
const int8_t g_alfDiamondOffsets[ALF_DIAMOND_PAIRS][2] = {
  { -4, 0 },
  { -3, -1 }, { -3, 0 }, { -3, 1 },
  { -2, -2 }, { -2, -1 }, { -2, 0 }, { -2, 1 }, { -2, 2 },
  { -1, -3 }, { -1, -2 }, { -1, -1 }, { -1, 0 }, { -1, 1 }, { -1, 2 }, { -1, 3 },
  { 0, -4 }, { 0, -3 }, { 0, -2 }, { 0, -1 },
};
// clang-format on

namespace
{
const int kActivityOfSum[16] = { 0, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4 };

// Largest block side the classification serves, and its gradient grid: (32 + 4) / 2 = 18
// 2x2 gradient blocks a side.
const int kMaxClassifySide = 32;
const int kGradSide = kMaxClassifySide / 2 + 2;

void classifyBlockPlain(const Pel* src, int srcStride, int16_t* classMap, int classStride, int width, int height,
                        int bitIncrement)
{
  // The gradient grids are fixed-size stack arrays, and a side above 32 would write past them.
  assert(width % 2 == 0 && height % 2 == 0 && width <= kMaxClassifySide && height <= kMaxClassifySide);
  int gradV[kGradSide][kGradSide];
  int gradH[kGradSide][kGradSide];
  int gradD0[kGradSide][kGradSide];
  int gradD1[kGradSide][kGradSide];
  const int rows = height / 2 + 2;  // 2x2 blocks from row -2 to height
  const int cols = width / 2 + 2;
  // Gradients of every 2x2 sample block from (-2, -2) to (height, width).
  for (int i = 0; i < rows; i++)
  {
    for (int j = 0; j < cols; j++)
    {
      int v = 0, h = 0, d0 = 0, d1 = 0;
      // Grid row 0 covers sample rows -2 and -1. With the neighbours used below, reads extend 3
      // samples beyond the block on each side.
      for (int r = 2 * i - 2; r < 2 * i; r++)
      {
        const Pel* s = src + r * srcStride;
        for (int c = 2 * j - 2; c < 2 * j; c++)
        {
          // Second difference along a line: samples 10, 20, 10 give 40 - 10 - 10 = 20, while a
          // flat area or an even ramp gives 0.
          const int centre = 2 * s[c];
          v += std::abs(centre - s[c - srcStride] - s[c + srcStride]);
          h += std::abs(centre - s[c - 1] - s[c + 1]);
          d0 += std::abs(centre - s[c - srcStride - 1] - s[c + srcStride + 1]);
          d1 += std::abs(centre - s[c - srcStride + 1] - s[c + srcStride - 1]);
        }
      }
      gradV[i][j] = v;
      gradH[i][j] = h;
      gradD0[i][j] = d0;
      gradD1[i][j] = d1;
    }
  }
  // Window sums over 3 x 3 gradient blocks: rows of three first, in place, then columns.
  for (int i = 0; i < rows; i++)
  {
    // Summing in place works because j ascends and reads only entries to its right that are still
    // unsummed. The last two columns keep their single values and are not used below.
    for (int j = 0; j + 2 < cols; j++)
    {
      gradV[i][j] += gradV[i][j + 1] + gradV[i][j + 2];
      gradH[i][j] += gradH[i][j + 1] + gradH[i][j + 2];
      gradD0[i][j] += gradD0[i][j + 1] + gradD0[i][j + 2];
      gradD1[i][j] += gradD1[i][j + 1] + gradD1[i][j + 2];
    }
  }
  for (int a = 0; a < height / 2; a++)
  {
    for (int b = 0; b < width / 2; b++)
    {
      // Grid row a starts at sample row 2a - 2, so rows a to a + 2 span samples 2a - 2 to 2a + 3:
      // a 6x6 window centred on the 2x2 block being coded.
      const int v = gradV[a][b] + gradV[a + 1][b] + gradV[a + 2][b];
      const int h = gradH[a][b] + gradH[a + 1][b] + gradH[a + 2][b];
      const int d0 = gradD0[a][b] + gradD0[a + 1][b] + gradD0[a + 2][b];
      const int d1 = gradD1[a][b] + gradD1[a + 1][b] + gradD1[a + 2][b];
      const int16_t code = int16_t(alfClassCodeFromSums(v, h, d0, d1, bitIncrement));
      int16_t* out = classMap + 2 * a * classStride + 2 * b;
      out[0] = out[1] = out[classStride] = out[classStride + 1] = code;
    }
  }
}

void filterLumaPlain(const Pel* src, Pel* dst, int stride, const int16_t* classMap, int classStride, int width,
                     int height, const AlfLumaFilterBank& bank, const AlfClipRange& range)
{
  alfFilterLumaColumnsPlain(src, dst, stride, classMap, classStride, 0, width, height, bank, range);
}

void filterChromaPlain(const Pel* src, Pel* dst, int stride, int width, int height, const int16_t* coeff,
                       const AlfClipRange& range)
{
  alfFilterChromaColumnsPlain(src, dst, stride, 0, width, height, coeff, range);
}
}  // namespace

int alfClassCodeFromSums(int sumV, int sumH, int sumD0, int sumD1, int bitIncrement)
{
  // The shift grows with the bit depth to keep the thresholds comparable. With bitIncrement 2,
  // sums of 2000 and 1000 give 72000 >> 13 = 8, hence activity 3.
  const int activity = kActivityOfSum[std::min(15, ((sumV + sumH) * 24) >> (11 + bitIncrement))];
  int hvDir, hvMax, hvMin, dDir, dMax, dMin;
  // Horizontal and vertical directions get odd numbers, diagonal ones even. Equal sums take the
  // else branch, and every form of the kernel must break ties the same way.
  if (sumH < sumV)
  {
    hvDir = 1, hvMax = sumV, hvMin = sumH;
  }
  else
  {
    hvDir = 3, hvMax = sumH, hvMin = sumV;
  }
  if (sumD1 < sumD0)
  {
    dDir = 0, dMax = sumD0, dMin = sumD1;
  }
  else
  {
    dDir = 2, dMax = sumD1, dMin = sumD0;
  }
  // The products reach 2^35 with 10-bit samples.
  int primary, secondary, maxSum, minSum;
  // Compares the ratios dMax / dMin and hvMax / hvMin by cross-multiplying, which avoids dividing
  // by a zero minimum. With 30/10 against 40/20, 600 > 400 makes the diagonal primary; a tie goes
  // to horizontal/vertical.
  if (int64_t(dMax) * hvMin > int64_t(dMin) * hvMax)
  {
    primary = dDir, secondary = hvDir, maxSum = dMax, minSum = dMin;
  }
  else
  {
    primary = hvDir, secondary = dDir, maxSum = hvMax, minSum = hvMin;
  }
  // Strength is 0 up to a ratio of 2, 1 up to 4.5 and 2 above it. For 50 against 10 both tests
  // hold (50 > 20, 100 > 90), giving 2.
  const int strength = (int64_t(maxSum) > 2 * int64_t(minSum)) + (2 * int64_t(maxSum) > 9 * int64_t(minSum));
  // One bit is enough for the secondary direction, since the primary's parity tells which pair it
  // belongs to. Activity 3, primary 1, secondary 2 and strength 2 give 3 + 16 + 8 + 128 = 155; the
  // largest code is 188.
  return activity + 16 * primary + 8 * (secondary >> 1) + 64 * strength;
}

void alfFilterLumaColumnsPlain(const Pel* src, Pel* dst, int stride, const int16_t* classMap, int classStride,
                               int x0, int x1, int height, const AlfLumaFilterBank& bank, const AlfClipRange& range)
{
  int offsets[ALF_DIAMOND_PAIRS];
  for (int n = 0; n < ALF_DIAMOND_PAIRS; n++)
  {
    // Negating an offset gives the symmetric partner: with stride 100, (-1, 3) is -97 and its
    // partner +97.
    offsets[n] = g_alfDiamondOffsets[n][0] * stride + g_alfDiamondOffsets[n][1];
  }
  for (int y = 0; y < height; y++)
  {
    const Pel* srcRow = src + y * stride;
    Pel* dstRow = dst + y * stride;
    const int16_t* codes = classMap + y * classStride;
    for (int x = x0; x < x1; x++)
    {
      const int16_t* c = bank.coeff[bank.filterOfCode[codes[x] & 0xff]];
      const Pel* s = srcRow + x;
      // Unsigned arithmetic: the sum wraps around in 32 bits.
      uint32_t sum = uint32_t(c[ALF_DIAMOND_PAIRS]) * uint32_t(s[0]);
      for (int n = 0; n < ALF_DIAMOND_PAIRS; n++)
      {
        sum += uint32_t(c[n]) * uint32_t(s[offsets[n]] + s[-offsets[n]]);
      }
      // Adding 256 rounds the division by 512. The cast to int32_t restores the sign before the
      // shift, so a negative sum clips to the lower limit instead of becoming a huge value.
      dstRow[x] = alfClipValue(int32_t(sum + 256) >> 9, range);
    }
  }
}

void alfFilterChromaColumnsPlain(const Pel* src, Pel* dst, int stride, int x0, int x1, int height,
                                 const int16_t* coeff, const AlfClipRange& range)
{
  // The order must match that of coeff, whose seventh entry is the centre weight.
  const int offsets[6] = { -2 * stride, -stride - 1, -stride, -stride + 1, -2, -1 };
  for (int y = 0; y < height; y++)
  {
    const Pel* srcRow = src + y * stride;
    Pel* dstRow = dst + y * stride;
    for (int x = x0; x < x1; x++)
    {
      const Pel* s = srcRow + x;
      uint32_t sum = uint32_t(coeff[6]) * uint32_t(s[0]);
      for (int n = 0; n < 6; n++)
      {
        sum += uint32_t(coeff[n]) * uint32_t(s[offsets[n]] + s[-offsets[n]]);
      }
      dstRow[x] = alfClipValue(int32_t(sum + 256) >> 9, range);
    }
  }
}

const AlfKernels g_alfKernelsPlain = { classifyBlockPlain, filterLumaPlain, filterChromaPlain };

const AlfKernels& getAlfKernels(KernelIsa isa)
{
  return selectKernelTable<AlfKernels, overlayAlfKernelsAvx2>(isa, g_alfKernelsPlain, g_alfKernelsSse41);
}
