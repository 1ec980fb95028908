#pragma once
// The transform and quantisation kernels that have a vector form beside their plain
// form: the DCT-II and DST-VII kernels, the dequantisers with
// and without scaling lists and cross-component residual prediction. Each form fills one
// TrQuantKernels table (plain scalar in TComTrQuantKernels.cpp, SSE4.1 and AVX2 in
// x86/TComTrQuantKernels_sse41.cpp and x86/TComTrQuantKernels_avx2.cpp); the codec calls the active table, tests and
// benchmarks take either table. Every form gives bit-identical results.

#include "CommonDef.h"
#include "TComTransformKernels.h"

// Scaling-list dequantiser of a width x height block (strides in coefficients): for the
// rows y < height - zeroRows and columns x < width - zeroCols
//   v = factor * clip(level, inMin, inMax) * scales[y * width + x]
//   rightShift form: (v + (1 << (shift - 1))) >> shift   (shift >= 1)
//   leftShift form:  v << shift                           (shift >= 0)
// then clipped to [outMin, outMax]; every other output is 0. The product and the
// rounding are formed in 64 bits: with the odd-area factor 181 and large list weights the
// product of a clipped level can pass 32 bits.
typedef void (*DequantiseScaledKernel)(int width, int height, int zeroCols, int zeroRows, const TCoeff* src,
                                       int srcStride, TCoeff* dst, int dstStride, const int32_t* scales, int shift,
                                       int factor, TCoeff inMin, TCoeff inMax, TCoeff outMin, TCoeff outMax);

// Dequantiser without scaling lists: the same as the scaling-list form with every scale
// equal to scale, and rightShift signed (> 0: right with rounding, else left by
// -rightShift).
typedef void (*DequantiseFlatKernel)(int width, int height, int zeroCols, int zeroRows, const TCoeff* src,
                                     int srcStride, TCoeff* dst, int dstStride, int32_t scale, int rightShift,
                                     int factor, TCoeff inMin, TCoeff inMax, TCoeff outMin, TCoeff outMax);

// Cross-component residual prediction over a width x height block: with
// s = bitDepthDelta >= 0 ? L >> bitDepthDelta : L << -bitDepthDelta and p = (alpha * s) >> 3,
// forward dst = C - p wrapped to 16 bits, reverse dst = C + p clipped to the 16-bit range.
// dst may be the chroma block itself.
typedef void (*CrossComponentKernel)(const Pel* luma, int lumaStride, const Pel* chroma, int chromaStride, Pel* dst,
                                     int dstStride, int width, int height, int alpha, int bitDepthDelta,
                                     bool reverse);

// One dequantised value: factor * clip(level, inMin, inMax) * scale in 64 bits, shifted
// right with rounding by rightShift (> 0) or left by -rightShift, clipped to
// [outMin, outMax].
inline TCoeff dequantiseValue(TCoeff level, int32_t scale, int factor, int rightShift, TCoeff inMin, TCoeff inMax,
                              TCoeff outMin, TCoeff outMax)
{
  const int64_t v = int64_t(factor) * Clip3(inMin, inMax, level) * scale;
  const int64_t r = rightShift > 0 ? (v + (int64_t(1) << (rightShift - 1))) >> rightShift
                                   : v * (int64_t(1) << -rightShift);
  return TCoeff(Clip3<int64_t>(outMin, outMax, r));
}

// Kernel slots with the contracts of ForwardTransformKernel and InverseTransformKernel.
struct TrQuantKernels
{
  // DCT-II on the basis store by size index log2(N) - 1 (N = 2..128), and on the compact
  // matrices by log2(N) - 2 (N = 4..32; their forward kernels are passed no zeroed
  // outputs). Every inverse slot leaves the zeroInputs it is given out of its sums.
  ForwardTransformKernel forwardDct2[NUM_TRANSFORM_SIZES];
  InverseTransformKernel inverseDct2[NUM_TRANSFORM_SIZES];
  ForwardTransformKernel forwardDct2Compact[4];
  InverseTransformKernel inverseDct2Compact[4];
  // DST-VII on the basis store by dst7TableIndex(N) = log2(N) - 2 (N = 4..128): the
  // 4-point fast form and the matrix products of 8 points and more.
  ForwardTransformKernel forwardDst7[6];
  InverseTransformKernel inverseDst7[6];
  DequantiseScaledKernel dequantiseScaledRightShift;
  DequantiseScaledKernel dequantiseScaledLeftShift;
  DequantiseFlatKernel dequantiseFlat;
  CrossComponentKernel crossComponentPrediction;
};

extern const TrQuantKernels g_trQuantKernelsPlain;
extern const TrQuantKernels g_trQuantKernelsSse41;
// The AVX2 table is the SSE4.1 table with the AVX2 forms of x86/TComTrQuantKernels_avx2.cpp
// (the 64-point forward DCT-II kernel and the inverse DST-VII products of 8 to 128 points)
// written over it; getTrQuantKernels builds it at its first use.
void overlayTrQuantKernelsAvx2(TrQuantKernels& k);

// The table of one form.
const TrQuantKernels& getTrQuantKernels(KernelIsa isa);

// The form the codec runs (KERNEL_ISA_ACTIVE, chosen once per process).
inline const TrQuantKernels& activeTrQuantKernels()
{
  return activeKernelTable<TrQuantKernels, getTrQuantKernels>();
}

constexpr int dst7TableIndex(int size)
{
  return size == 4 ? 0 : size == 8 ? 1 : size == 16 ? 2 : size == 32 ? 3 : size == 64 ? 4 : 5;
}

// Plain forward DST-VII matrix product on an N x N matrix (row length N): outputs
// k < N - zeroedOutputs of the first lines - skippedLines lines, the rest zero.
void forwardDst7MatrixPlain(const int16_t* T, int N, const TCoeff* src, TCoeff* dst, int shift, int lines,
                            int skippedLines, int zeroedOutputs);

// The 4-point DST-VII in its fast form. With a, b, c the first three entries of row 0 of
// the store matrix (117, 219, 296) the rows are (a, b, c, a+b), (c, c, 0, -c),
// (a+b, -a, -c, b), (b, -(a+b), c, -a); exact because the store has T[0][3] = a + b. V is
// TCoeff or a vector lane type with +, - and mul(coefficient, value).
struct Dst7Fast4Coefficients
{
  TCoeff a, b, c;
  Dst7Fast4Coefficients();
};

template <typename V, typename Mul>
inline void forwardDst7Fast4(const V* x, V* y, const Dst7Fast4Coefficients& k, Mul mul)
{
  y[0] = mul(k.a, x[0] + x[3]) + mul(k.b, x[1] + x[3]) + mul(k.c, x[2]);
  y[1] = mul(k.c, x[0] + x[1] - x[3]);
  y[2] = mul(k.a, x[0] - x[1]) + mul(k.b, x[0] + x[3]) - mul(k.c, x[2]);
  y[3] = mul(k.b, x[0] - x[1]) + mul(k.c, x[2]) - mul(k.a, x[1] + x[3]);
}

template <typename V, typename Mul>
inline void inverseDst7Fast4(const V* y, V* x, const Dst7Fast4Coefficients& k, Mul mul)
{
  x[0] = mul(k.a, y[0] + y[2]) + mul(k.b, y[2] + y[3]) + mul(k.c, y[1]);
  x[1] = mul(k.b, y[0] - y[3]) - mul(k.a, y[2] + y[3]) + mul(k.c, y[1]);
  x[2] = mul(k.c, y[0] - y[2] + y[3]);
  x[3] = mul(k.a, y[0] - y[3]) + mul(k.b, y[0] + y[2]) - mul(k.c, y[1]);
}
