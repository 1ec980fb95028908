#pragma once
// The transform and quantisation kernels that have a vector form beside their plain
// form: the forward DST-VII matrix products of 16 points and more, the dequantisers with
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
  // matrices by log2(N) - 2 (N = 4..32; the compact kernels take no zeroed or zero counts
  // and are passed 0).
  ForwardTransformKernel forwardDct2[NUM_TRANSFORM_SIZES];
  InverseTransformKernel inverseDct2[NUM_TRANSFORM_SIZES];
  ForwardTransformKernel forwardDct2Compact[4];
  InverseTransformKernel inverseDct2Compact[4];
  // Forward DST-VII products of N = 16, 32, 64, 128 (index log2Dst7TableIndex(N)), which
  // accumulate four lanes of a dot product at a time, and the inverse products of
  // N = 8..128 (index log2(N) - 3).
  ForwardTransformKernel forwardDst7[4];
  InverseTransformKernel inverseDst7[5];
  DequantiseScaledKernel dequantiseScaledRightShift;
  DequantiseScaledKernel dequantiseScaledLeftShift;
  DequantiseFlatKernel dequantiseFlat;
  CrossComponentKernel crossComponentPrediction;
};

extern const TrQuantKernels g_trQuantKernelsPlain;
extern const TrQuantKernels g_trQuantKernelsSse41;
// The AVX2 table is the SSE4.1 table with the AVX2 forms of x86/TComTrQuantKernels_avx2.cpp
// (the 64-point forward DCT-II kernel and the inverse DST-VII products of 8 to 64 points)
// written over it; getTrQuantKernels builds it at its first use.
void overlayTrQuantKernelsAvx2(TrQuantKernels& k);

// The table of one form.
const TrQuantKernels& getTrQuantKernels(KernelIsa isa);

// The form the codec runs (KERNEL_ISA_ACTIVE, chosen once per process).
inline const TrQuantKernels& activeTrQuantKernels()
{
  return activeKernelTable<TrQuantKernels, getTrQuantKernels>();
}

constexpr int log2Dst7TableIndex(int size) { return size == 16 ? 0 : size == 32 ? 1 : size == 64 ? 2 : 3; }

// Plain forward DST-VII matrix product on an N x N matrix (row length N): outputs
// k < N - zeroedOutputs of the first lines - skippedLines lines, the rest zero.
void forwardDst7MatrixPlain(const int16_t* T, int N, const TCoeff* src, TCoeff* dst, int shift, int lines,
                            int skippedLines, int zeroedOutputs);
