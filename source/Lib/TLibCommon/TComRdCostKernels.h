#pragma once
// Pixel kernels of the distortion measures: raw sums over an original and a
// candidate block, each given as pointer + stride (strides in samples, not bytes).
// They know nothing of bit-depth normalisation, mean removal, weighting or row
// sub-sampling; TComRdCost applies those around them.
//
// Every kernel slot has a plain form and, where it pays, an SSE4.1 form, gathered in
// one RdCostKernels table per instruction-set form (plain in TComRdCostKernels.cpp,
// SSE4.1 in x86/TComRdCostKernels_sse41.cpp); tests and benchmarks take either with
// getRdCostKernels. A vector form returns exactly the plain form's value whenever every
// difference org - cand of the block lies within the range stated for its slot below;
// outside that range only the plain forms are exact. Vector loads touch only the
// block's own samples, never past the end of a row.

#include <cmath>

#include "CommonDef.h"

// Fixed-width SAD kernels by width class.
enum SadWidthClass
{
  SAD_WIDTH_4 = 0,
  SAD_WIDTH_8,
  SAD_WIDTH_12,
  SAD_WIDTH_16,
  SAD_WIDTH_24,
  SAD_WIDTH_32,
  SAD_WIDTH_48,
  SAD_WIDTH_64,
  NUM_SAD_WIDTH_CLASSES
};

// Hadamard tiles, wide x tall.
enum HadamardTile
{
  HADAMARD_2x2 = 0,
  HADAMARD_4x4,
  HADAMARD_8x8,
  HADAMARD_16x8,
  HADAMARD_8x16,
  HADAMARD_8x4,
  HADAMARD_4x8,
  NUM_HADAMARD_TILES
};

// Sum of |org - cand| over `rows` rows of a fixed width. The caller multiplies the
// strides by the row step when it sub-samples rows.
typedef uint32_t (*SadBlockFunc)(const Pel* org, int orgStride, const Pel* cand, int candStride, int rows);
// Sum of |org - cand| over one row whose width is a multiple of 8.
typedef uint32_t (*SadRowFunc)(const Pel* org, const Pel* cand, int width);
// Sum of |org - cand| over a block whose width is a multiple of 4.
typedef uint32_t (*SadAnyWidthFunc)(const Pel* org, int orgStride, const Pel* cand, int candStride, int width,
                                    int rows);
// Sum of ((org - cand)^2 >> shift) over a block of any width; each square is shifted
// before it is added. Sums wrap modulo 2^32 in every form alike.
typedef uint32_t (*SseFunc)(const Pel* org, int orgStride, const Pel* cand, int candStride, int width, int rows,
                            int shift);
// The normalised value of one Hadamard tile (see hadamardTileValue).
typedef uint32_t (*HadamardTileFunc)(const Pel* org, int orgStride, const Pel* cand, int candStride);
// Sum of |org - cand - offset| over a block of any width (the mean-removed SAD).
typedef uint32_t (*SadWithOffsetFunc)(const Pel* org, int orgStride, const Pel* cand, int candStride, int width,
                                      int rows, int offset);
// Sum of the samples of a block of any width (at most 128 x 128 samples, so it fits an int).
typedef int (*SumSamplesFunc)(const Pel* block, int stride, int width, int rows);

// Exact ranges of |org - cand| of the SSE4.1 forms, by slot: sad and sadLine8N 1023,
// sadAnyWidth 16383, sse 32767, hadamard 1023, hadamard8Bit 511 (the 16x8 and 8x16
// tiles keep every butterfly stage in 16-bit lanes there; 511 covers 8-bit samples and
// their differences after mean removal). The 12-wide SAD and the 2x2
// Hadamard tile are the plain forms in every table. The plain forms, and the vector forms
// of sadWithOffset and sumSamples (32-bit lanes, sums modulo 2^32 like the plain ones),
// are exact for any 16-bit samples.
struct RdCostKernels
{
  SadBlockFunc sad[NUM_SAD_WIDTH_CLASSES];
  SadRowFunc sadLine8N;
  SadAnyWidthFunc sadAnyWidth;
  SseFunc sse;
  HadamardTileFunc hadamard[NUM_HADAMARD_TILES];
  HadamardTileFunc hadamard8Bit[NUM_HADAMARD_TILES];
  SadWithOffsetFunc sadWithOffset;
  SumSamplesFunc sumSamples;
};

// Both tables are constant-initialised.
extern const RdCostKernels g_rdCostKernelsPlain;
extern const RdCostKernels g_rdCostKernelsSse41;
// The AVX2 table is the SSE4.1 table with the AVX2 forms of x86/TComRdCostKernels_avx2.cpp
// (the fixed-width SADs of 16 samples and more and the 16x8 and 8x16 tiles of the
// hadamard slots, with the SSE4.1 forms' exact ranges) written over it; getRdCostKernels builds it at its first use.
void overlayRdCostKernelsAvx2(RdCostKernels& k);

// The table of one form.
const RdCostKernels& getRdCostKernels(KernelIsa isa);

static const int MAX_RDCOST_KERNEL_BIT_DEPTH = 16;
// The forms the codec uses for samples of a bit depth (0..16), chosen by the bit depth
// alone: the fixed-width SAD and the row kernel of KERNEL_ISA_ACTIVE up to 10 bits, its
// any-width SAD up to 14 bits, its SSE up to 15 bits, its Hadamard tiles at exactly 8
// (hadamard8Bit) and 10 bits; the plain forms everywhere else. The composed table's
// hadamard8Bit slots equal its hadamard slots.
const RdCostKernels& rdCostKernelsForBitDepth(int bitDepth);
// Benchmarks only: with plain set, rdCostKernelsForBitDepth gives the plain table at
// every bit depth, so a whole search can be timed on either form.
void forcePlainRdCostKernels(bool plain);

// Sum of |coefficient| of the unnormalised two-dimensional Walsh-Hadamard transform
// of a width x height block of differences (row-major, both sides powers of two up to
// 16). The plain arithmetic shared by every plain Hadamard form; diff is overwritten.
uint32_t hadamardAbsSum(int32_t* diff, int width, int height);

// Scales a tile's sum of absolute coefficients S to its value: 2x2 S, 4x4 (S + 1) >> 1,
// 8x8 (S + 2) >> 2, the non-square tiles trunc(S / sqrt(samples) * 2) in double.
inline uint32_t hadamardTileValue(HadamardTile tile, uint32_t sum)
{
  switch (tile)
  {
  case HADAMARD_2x2:
    return sum;
  case HADAMARD_4x4:
    return (sum + 1) >> 1;
  case HADAMARD_8x8:
    return (sum + 2) >> 2;
  case HADAMARD_16x8:
  case HADAMARD_8x16:
    return uint32_t(double(sum) / std::sqrt(128.0) * 2.0);
  default:
    return uint32_t(double(sum) / std::sqrt(32.0) * 2.0);
  }
}

// The plain forms that the vector tables share (no vector form pays for them).
uint32_t sadBlock12Plain(const Pel* org, int orgStride, const Pel* cand, int candStride, int rows);
uint32_t hadamard2x2Plain(const Pel* org, int orgStride, const Pel* cand, int candStride);

// The plain forms of sumSamples and sadWithOffset.
int sumBlockSamples(const Pel* block, int stride, int width, int rows);
uint32_t sadBlockWithOffset(const Pel* org, int orgStride, const Pel* cand, int candStride, int width, int rows,
                            int offset);
