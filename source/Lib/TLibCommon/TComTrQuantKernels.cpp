// Plain forms of the transform and quantisation kernels with a vector form.

#include "TComTrQuantKernels.h"

#include "TComRom.h"
#include "TComTransformEvenOdd.h"

// Computes the scalar forward and inverse DCT-II and DST-VII passes, dequantises blocks and adds
// or removes cross-component prediction, then offers these routines through one constant table. A
// forward pass reads each line as N consecutive coefficients and writes its outputs lines apart,
// so the result is transposed; an inverse pass reads that layout and writes consecutive lines
// again. Lines skipped at the end are not transformed, but their outputs are still set to zero.
// Callers reach the file-local routines by table slot, while the DST-VII matrix product and the
// coefficient constructor can also be used directly.
void forwardDst7MatrixPlain(const int16_t* T, int N, const TCoeff* src, TCoeff* dst, int shift, int lines,
                            int skippedLines, int zeroedOutputs)
{
  // Half of the divisor, so that the shift rounds to nearest instead of down: with shift 7 the
  // offset is 64, and a sum of 100 gives (100 + 64) >> 7 = 1. The shift must be at least 1, or the
  // offset itself would shift by a negative count.
  const TCoeff add = TCoeff(1) << (shift - 1);
  const int kEnd = N - zeroedOutputs;
  const int computedLines = lines - skippedLines;
  for (int i = 0; i < computedLines; i++)
  {
    const TCoeff* x = src + i * N;
    for (int k = 0; k < kEnd; k++)
    {
      const int16_t* row = T + k * N;
      TCoeff sum = 0;
      for (int n = 0; n < N; n++)
      {
        sum += row[n] * x[n];
      }
      // With lines = 4, output k = 2 of line i = 1 lands at index 2 * 4 + 1 = 9.
      dst[k * lines + i] = (sum + add) >> shift;
    }
    // The zeroed outputs are written explicitly, so dst need not be cleared beforehand.
    for (int k = kEnd; k < N; k++)
    {
      dst[k * lines + i] = 0;
    }
  }
  clearSkippedForwardLines(dst, N, lines, computedLines);
}

// The coefficients come from the same matrix the general product uses, which ties the fast form to
// the stored basis. Each kernel call builds them once, ahead of its line loop.
Dst7Fast4Coefficients::Dst7Fast4Coefficients()
{
  const int16_t* T = getTransformMatrix(TRANSFORM_DST7, 4);
  a = T[0];
  b = T[1];
  c = T[2];
}

namespace
{
// Passed as the multiply of the shared 4-point templates, which take it as a parameter so that a
// vector lane type can supply its own.
inline TCoeff mulPlain(TCoeff k, TCoeff v) { return k * v; }

void forwardDst7Fast4Plain(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, int)
{
  const Dst7Fast4Coefficients k;
  const TCoeff add = transform::roundingOffset(shift);
  const int computedLines = lines - skippedLines;
  for (int i = 0; i < computedLines; i++)
  {
    // The template writes four adjacent values, so they are held here until rounded and spread out
    // at a distance of lines.
    TCoeff y[4];
    forwardDst7Fast4(src + 4 * i, y, k, mulPlain);
    for (int j = 0; j < 4; j++)
    {
      dst[j * lines + i] = (y[j] + add) >> shift;
    }
  }
  clearSkippedForwardLines(dst, 4, lines, computedLines);
}

void inverseDst7Fast4Plain(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, int,
                           TCoeff clipMin, TCoeff clipMax)
{
  const Dst7Fast4Coefficients k;
  const TCoeff add = transform::roundingOffset(shift);
  const int computedLines = lines - skippedLines;
  for (int i = 0; i < computedLines; i++)
  {
    // Gathers one column of the transposed input: for lines = 4 and i = 1 these are indices 1, 5,
    // 9 and 13.
    const TCoeff y[4] = { src[i], src[lines + i], src[2 * lines + i], src[3 * lines + i] };
    TCoeff x[4];
    inverseDst7Fast4(y, x, k, mulPlain);
    for (int j = 0; j < 4; j++)
    {
      // Clipping follows the rounding shift, so the limits apply to the final value and not to the
      // larger unshifted sum.
      dst[4 * i + j] = transform::clipCoeff((x[j] + add) >> shift, clipMin, clipMax);
    }
  }
  // Inverse output lines are contiguous, so the skipped ones form a single tail that one fill
  // covers; in the forward layout they are scattered over every output row.
  std::fill(dst + computedLines * 4, dst + lines * 4, 0);
}

// The compact flag picks the matrix at compile time, which gives every size and matrix pair its
// own function with the plain signature a table slot needs.
template <int N, bool compact>
void forwardDct2Plain(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, int zeroedOutputs)
{
  const int16_t* T = transform::dct2Matrix<N, compact>();
  const int computedLines = lines - skippedLines;
  for (int i = 0; i < computedLines; i++)
  {
    transform::forwardDct2Line<N>(T, src + i * N, dst + i, lines, shift, N - zeroedOutputs);
  }
  clearSkippedForwardLines(dst, N, lines, computedLines);
}

template <int N, bool compact>
void inverseDct2Plain(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, int zeroInputs,
                      TCoeff clipMin, TCoeff clipMax)
{
  const int16_t* T = transform::dct2Matrix<N, compact>();
  const int computedLines = lines - skippedLines;
  for (int i = 0; i < computedLines; i++)
  {
    // Input starts at column i with a step of lines, and N - zeroInputs is the number of leading
    // coefficients passed as used.
    transform::inverseDct2Line<N>(T, src + i, lines, dst + i * N, shift, N - zeroInputs, clipMin, clipMax);
  }
  std::fill(dst + computedLines * N, dst + lines * N, 0);
}

template <int N>
void inverseDst7Plain(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, int zeroInputs,
                      TCoeff clipMin, TCoeff clipMax)
{
  const int16_t* T = getTransformMatrix(TRANSFORM_DST7, N);
  const int computedLines = lines - skippedLines;
  for (int i = 0; i < computedLines; i++)
  {
    transform::inverseDst7Line<N>(T, src + i, lines, dst + i * N, shift, N - zeroInputs, clipMin, clipMax);
  }
  std::fill(dst + computedLines * N, dst + lines * N, 0);
}

// Binds N at compile time, so that the shared matrix product, which takes the size at run time,
// fits the kernel signature.
template <int N>
void forwardDst7Plain(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, int zeroedOutputs)
{
  forwardDst7MatrixPlain(getTransformMatrix(TRANSFORM_DST7, N), N, src, dst, shift, lines, skippedLines,
                         zeroedOutputs);
}

// The row walk of the plain dequantisers: scaleAt(y, x) gives the scale of a position.
template <typename ScaleAt>
void dequantiseRowsPlain(int width, int height, int zeroCols, int zeroRows, const TCoeff* src, int srcStride,
                         TCoeff* dst, int dstStride, ScaleAt scaleAt, int signedShift, int factor, TCoeff inMin,
                         TCoeff inMax, TCoeff outMin, TCoeff outMax)
{
  const int usedCols = width - zeroCols;
  const int usedRows = height - zeroRows;
  for (int y = 0; y < height; y++)
  {
    TCoeff* out = dst + y * dstStride;
    if (y >= usedRows)
    {
      // A zeroed row is filled without reading src, and only across width, so samples between
      // width and the stride keep their values.
      std::fill(out, out + width, 0);
      continue;
    }
    const TCoeff* in = src + y * srcStride;
    for (int x = 0; x < usedCols; x++)
    {
      out[x] = dequantiseValue(in[x], scaleAt(y, x), factor, signedShift, inMin, inMax, outMin, outMax);
    }
    std::fill(out + usedCols, out + width, 0);
  }
}

template <bool rightShift>
void dequantiseScaledPlain(int width, int height, int zeroCols, int zeroRows, const TCoeff* src, int srcStride,
                           TCoeff* dst, int dstStride, const int32_t* scales, int shift, int factor, TCoeff inMin,
                           TCoeff inMax, TCoeff outMin, TCoeff outMax)
{
  // Folds both directions into one signed shift: a left shift of 2 is passed as -2, so a product
  // of 48 becomes 48 * 4 = 192, while a right shift of 4 gives (48 + 8) >> 4 = 3. The scales are
  // indexed by the full width, whatever the source stride or the number of zeroed columns.
  dequantiseRowsPlain(
    width, height, zeroCols, zeroRows, src, srcStride, dst, dstStride,
    [&](int y, int x) { return scales[y * width + x]; }, rightShift ? shift : -shift, factor, inMin, inMax, outMin,
    outMax);
}

void dequantiseFlatPlain(int width, int height, int zeroCols, int zeroRows, const TCoeff* src, int srcStride,
                         TCoeff* dst, int dstStride, int32_t scale, int rightShift, int factor, TCoeff inMin,
                         TCoeff inMax, TCoeff outMin, TCoeff outMax)
{
  dequantiseRowsPlain(
    width, height, zeroCols, zeroRows, src, srcStride, dst, dstStride, [scale](int, int) { return scale; },
    rightShift, factor, inMin, inMax, outMin, outMax);
}

void crossComponentPlain(const Pel* luma, int lumaStride, const Pel* chroma, int chromaStride, Pel* dst,
                         int dstStride, int width, int height, int alpha, int bitDepthDelta, bool reverse)
{
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      const int l = luma[x];
      // Multiplies instead of shifting left because l can be negative, and shifting a negative
      // value left is undefined before C++20. For a delta of -2, l = -3 becomes -12.
      const int s = bitDepthDelta >= 0 ? l >> bitDepthDelta : l * (1 << -bitDepthDelta);
      // The weight is in eighths, and the shift rounds toward minus infinity: alpha = 3 and s = -3
      // give -9 >> 3 = -2. Replacing it with a division by 8 would give -1 and change the result.
      const int p = (alpha * s) >> 3;
      const int c = chroma[x];
      dst[x] = reverse ? Pel(Clip3(-32768, 32767, c + p)) : Pel(c - p);
    }
    luma += lumaStride;
    chroma += chromaStride;
    dst += dstStride;
  }
}
}  // namespace

// Entries are matched to the struct members by position, and many share a type, so a swapped pair
// would still compile. Size 8 sits at index 2 in the full DCT-II lists, which start at 2 points,
// but at index 1 in the compact and DST-VII lists, which start at 4.
const TrQuantKernels g_trQuantKernelsPlain = {
  { forwardDct2Plain<2, false>, forwardDct2Plain<4, false>, forwardDct2Plain<8, false>, forwardDct2Plain<16, false>,
    forwardDct2Plain<32, false>, forwardDct2Plain<64, false>, forwardDct2Plain<128, false> },
  { inverseDct2Plain<2, false>, inverseDct2Plain<4, false>, inverseDct2Plain<8, false>, inverseDct2Plain<16, false>,
    inverseDct2Plain<32, false>, inverseDct2Plain<64, false>, inverseDct2Plain<128, false> },
  { forwardDct2Plain<4, true>, forwardDct2Plain<8, true>, forwardDct2Plain<16, true>, forwardDct2Plain<32, true> },
  { inverseDct2Plain<4, true>, inverseDct2Plain<8, true>, inverseDct2Plain<16, true>, inverseDct2Plain<32, true> },
  { forwardDst7Fast4Plain, forwardDst7Plain<8>, forwardDst7Plain<16>, forwardDst7Plain<32>, forwardDst7Plain<64>,
    forwardDst7Plain<128> },
  { inverseDst7Fast4Plain, inverseDst7Plain<8>, inverseDst7Plain<16>, inverseDst7Plain<32>, inverseDst7Plain<64>,
    inverseDst7Plain<128> },
  dequantiseScaledPlain<true>,
  dequantiseScaledPlain<false>,
  dequantiseFlatPlain,
  crossComponentPlain,
};

const TrQuantKernels& getTrQuantKernels(KernelIsa isa)
{
  return selectKernelTable<TrQuantKernels, overlayTrQuantKernelsAvx2>(isa, g_trQuantKernelsPlain, g_trQuantKernelsSse41);
}
