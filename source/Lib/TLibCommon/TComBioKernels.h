#pragma once
// Sample kernels of bi-directional optical flow: the 6-tap filter passes that form the
// horizontal and vertical gradients of a luma block, and the tables they use. Free
// functions over pointer + stride (strides in samples) in a BioKernels table per
// instruction-set form (plain in TComBioKernels.cpp, SSE4.1 in
// x86/TComBioKernels_sse41.cpp, AVX2 in x86/TComBioKernels_avx2.cpp); the plain form is
// the reference.
//
// A pass with taps c and rounding (shift, offset) writes, for each output position,
// sign(s) x ((|s| + offset) >> shift) with s = sum of c[k] x in(pos - 2 + k), k = 0..5,
// sign(0) = +1, an arithmetic shift, and the low 16 bits of the result. Sums are formed
// in 32 bits; inputs are 16-bit samples, so they never overflow. Every form gives the
// same result for any input and any width and height.

#include "CommonDef.h"

static const int BIO_FILTER_TAPS = 6;
static const int BIO_TAPS_BEFORE = 2;  // samples (rows) read before the output position
static const int BIO_TAPS_AFTER = 3;   // and after it
static const int BIO_NUM_PHASES = 16;  // 1/16 sample
static const int BIO_WINDOW_SIDE = 8;  // the window of a 4x4 block with two samples around it

// Interpolation taps by phase; every row sums to 64.
extern const int16_t g_bioInterpolationTaps[BIO_NUM_PHASES][BIO_FILTER_TAPS];
// Gradient taps by phase; every row sums to 0.
extern const int16_t g_bioGradientTaps[BIO_NUM_PHASES][BIO_FILTER_TAPS];
// Weights of the 8x8 window, u(i) x u(j) with u = 1, 2, 3, 4, 4, 3, 2, 1 (400 in all).
extern const int g_bioWindowWeights[BIO_WINDOW_SIDE][BIO_WINDOW_SIDE];

// The two list predictions of a luma block (intermediate samples) and their gradients
// (stride gradientStride), as the offset fit and the correction read them. width and
// height are multiples of BIO_BLOCK, width at most BIO_MAX_WIDTH.
struct BioBlock
{
  const Pel* gx[2];
  const Pel* gy[2];
  int gradientStride;
  const Pel* pred[2];
  int predStride[2];
  int width;
  int height;
};

static const int BIO_BLOCK = 4;  // side of the blocks that share one offset
static const int BIO_MAX_WIDTH = MAX_CU_SIZE;
// The window sums of a block, in this order, each sum_j u(j) sum_i u(i) p(i, j) over the
// window's 8 x 8 positions with gx = gx0 + gx1, gy = gy0 + gy1 and dI = pred0 - pred1.
enum BioWindowSum
{
  BIO_SUM_GX_GX,
  BIO_SUM_GX_GY,
  BIO_SUM_GX_DI,
  BIO_SUM_GY_GY,
  BIO_SUM_GY_DI,
  BIO_NUM_SUMS
};

struct BioKernels
{
  // src points at the input under the first output sample; tapStep is the distance
  // between the inputs of two taps: 1 for a horizontal pass, srcStride for a vertical
  // one. The pass reads 2 inputs before and 3 after along its direction.
  void (*filter)(const Pel* src, int srcStride, int tapStep, Pel* dst, int dstStride, int width, int height,
                 const int16_t* taps, int shift, int offset);
  // The window sums of every 4 x 4 block: block (bx, by) writes its BIO_NUM_SUMS sums at
  // sums + (by x width / 4 + bx) x BIO_NUM_SUMS. A block's window reaches two samples
  // (rows) before and after it, positions outside the block taking the nearest inside
  // one. Exact 64-bit sums for any input.
  void (*windowSums)(const BioBlock& block, int64_t* sums);
  // The corrected average: for the sample (x, y) of block (bx, by), with v = (vx, vy) at
  // index by x width / 4 + bx,
  //   t = (gx0 - gx1) vx + (gy0 - gy1) vy      (32 bits)
  //   c = sign(t) x ((|t| + 32) >> 6)
  //   dst = clip(lo, hi, (pred0 + pred1 + c + offset) >> shift).
  // |vx|, |vy| must be at most BIO_MAX_OFFSET so that t fits 32 bits.
  void (*correct)(const BioBlock& block, const int* vx, const int* vy, Pel* dst, int dstStride, int offset,
                  int shift, Pel lo, Pel hi);
};
// Bound of the fitted offsets (12 << 6 at bit depth 8, the largest threshold).
static const int BIO_MAX_OFFSET = 12 << 6;

extern const BioKernels g_bioKernelsPlain;
extern const BioKernels g_bioKernelsSse41;
// The AVX2 table is the SSE4.1 table with the AVX2 gradient passes and correction of
// x86/TComBioKernels_avx2.cpp written over it; getBioKernels builds it at its first use.
void overlayBioKernelsAvx2(BioKernels& k);

const BioKernels& getBioKernels(KernelIsa isa);

// Bit depths whose gradients run the vector kernels (their pass results fit 16 bits).
static const int BIO_MAX_VECTOR_BIT_DEPTH = 12;

inline const BioKernels& bioKernelsForBitDepth(int bitDepth)
{
  return bitDepth <= BIO_MAX_VECTOR_BIT_DEPTH ? getBioKernels(KERNEL_ISA_ACTIVE) : g_bioKernelsPlain;
}

// One output of a pass from its filter sum.
inline Pel bioRoundFilterSum(int sum, int shift, int offset)
{
  const int magnitude = ((sum < 0 ? -sum : sum) + offset) >> shift;
  return Pel(sum < 0 ? -magnitude : magnitude);
}

// One output of a pass whose first input (2 before the output position) is `in`; every
// form's scalar path uses it.
inline Pel bioFilterSample(const Pel* in, int tapStep, const int16_t* taps, int shift, int offset)
{
  int sum = 0;
  for (int k = 0; k < BIO_FILTER_TAPS; k++)
  {
    sum += taps[k] * in[k * tapStep];
  }
  return bioRoundFilterSum(sum, shift, offset);
}
