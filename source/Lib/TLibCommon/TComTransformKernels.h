#pragma once
// One-dimensional integer transforms: DCT-II (N = 2..128) and DST-VII (N = 4..128),
// forward (samples to coefficients) and inverse, over a batch of lines of one length.
//
// Line layout: a forward kernel reads `lines` lines of N samples one after another
// (sample n of line i at src[i * N + n]) and writes them transposed (coefficient k of
// line i at dst[k * lines + i]); an inverse kernel reads that transposed layout and
// writes lines one after another. Two passes therefore leave a block in row-major order.
//
// Every kernel computes exactly the integer matrix product
//   forward  y[k] = (sum_n T[k][n] x[n] + r) >> shift
//   inverse  x[n] = clip((sum_k T[k][n] y[k] + r) >> shift)
// in 32-bit arithmetic, with an arithmetic right shift and r = 1 << (shift - 1) (the
// compact kernels use r = 0 when shift is 0). The even-odd and 4-point fast forms are
// bit-identical to it because the matrices are exactly symmetric.
//
// Counts that skip work on zero data:
//   skippedLines   the last skippedLines lines are not computed; their outputs are 0;
//   zeroedOutputs  (forward) outputs k >= N - zeroedOutputs of every line are written as 0;
//   zeroInputs     (inverse) the caller guarantees coefficients k >= N - zeroInputs are 0.
//
// Matrix shift: the compact matrices (H.265 integers) approximate 2^6 * sqrt(N) times the
// orthonormal basis, the basis store (TransformMatrices) 2^8 * sqrt(N).

#include "CommonDef.h"

static const int TRANSFORM_DCT2 = 0;
static const int TRANSFORM_DST7 = 4;
static const int NUM_TRANSFORM_SIZES = 7;  // size index log2(N) - 1: N = 2 .. 128
static const int COMPACT_MATRIX_SHIFT = 6;
static const int STORE_MATRIX_SHIFT = 8;

// The 32-point DCT-II of H.265 and its 4-, 8- and 16-point sub-matrices (row k of the
// N-point matrix is row k * 32 / N of the 32-point one, first N entries), and the 4-point
// DST-VII of H.265. [k][n]: basis function k at sample n.
extern const int16_t (&g_dct2Matrix32)[32][32];
extern const int16_t (&g_dct2Matrix16)[16][16];
extern const int16_t (&g_dct2Matrix8)[8][8];
extern const int16_t (&g_dct2Matrix4)[4][4];
extern const int16_t g_dst7Matrix4[4][4];
// The compact DCT-II matrix of N = 4, 8, 16 or 32 points as a row-major N x N array.
const int16_t* getCompactDct2Matrix(int N);

typedef void (*ForwardTransformKernel)(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines,
                                       int zeroedOutputs);
typedef void (*InverseTransformKernel)(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines,
                                       int zeroInputs, TCoeff clipMin, TCoeff clipMax);

// Kernels on the compact matrices, N = 4, 8, 16, 32 (template argument), and the 4-point
// DST-VII, which always transforms exactly 4 lines.
template <int N> void forwardDct2Compact(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines);
template <int N>
void inverseDct2Compact(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, TCoeff clipMin,
                        TCoeff clipMax);
// The same with zeroInputs: the caller guarantees that coefficients k >= N - zeroInputs of
// every line are zero, and the kernel leaves them out of its sums (same result).
template <int N>
void inverseDct2Compact(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, int zeroInputs,
                        TCoeff clipMin, TCoeff clipMax);
void forwardDst7Compact4(const TCoeff* src, TCoeff* dst, int shift);
void inverseDst7Compact4(const TCoeff* src, TCoeff* dst, int shift, TCoeff clipMin, TCoeff clipMax);

// Kernels on the basis store, which initGlobalTables must have built. shift >= 1.
// DCT-II: N = 2 .. 128; DST-VII: N = 4 .. 128. The DCT-II kernels up to 32 points and the
// 4-point DST-VII ignore zeroedOutputs; the 4-point DST-VII ignores zeroInputs.
template <int N>
void forwardDct2Kernel(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, int zeroedOutputs);
template <int N>
void inverseDct2Kernel(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, int zeroInputs,
                       TCoeff clipMin, TCoeff clipMax);
template <int N>
void forwardDst7Kernel(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, int zeroedOutputs);
template <int N>
void inverseDst7Kernel(const TCoeff* src, TCoeff* dst, int shift, int lines, int skippedLines, int zeroInputs,
                       TCoeff clipMin, TCoeff clipMax);

// The store kernels by [type number][size index]. Only TRANSFORM_DCT2 (N = 2..128) and
// TRANSFORM_DST7 (N = 4..128) are filled; every other entry is null.
extern const ForwardTransformKernel g_forwardTransformKernels[NUM_TRANSFORM_TYPES][NUM_TRANSFORM_SIZES];
extern const InverseTransformKernel g_inverseTransformKernels[NUM_TRANSFORM_TYPES][NUM_TRANSFORM_SIZES];

// Zeroes every output of the lines computedLines .. lines - 1 of a forward kernel's
// transposed output (N outputs per line).
inline void clearSkippedForwardLines(TCoeff* dst, int N, int lines, int computedLines)
{
  for (int k = 0; k < N; k++)
  {
    for (int i = computedLines; i < lines; i++)
    {
      dst[k * lines + i] = 0;
    }
  }
}
