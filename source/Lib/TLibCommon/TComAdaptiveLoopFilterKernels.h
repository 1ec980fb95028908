#pragma once
// The pixel loops of the adaptive loop filter: the 2x2 classification of a block of luma
// samples, the luma filter of a rectangle (class and transform chosen per 2x2 block by
// the class map) and the 5x5 chroma filter. Plain forms in
// TComAdaptiveLoopFilterKernels.cpp, SSE4.1 forms in
// x86/TComAdaptiveLoopFilterKernels_sse41.cpp, AVX2 forms in
// x86/TComAdaptiveLoopFilterKernels_avx2.cpp; every form gives identical results.
//
// Every kernel reads up to 4 samples beyond its block on every side (padded planes).
// Strides are in samples.

#include <cstdint>

#include "CommonDef.h"

static const int ALF_NUM_TRANSFORMS = 4;
static const int ALF_NUM_LUMA_FILTERS = 25 * ALF_NUM_TRANSFORMS;  // one per class and transform
static const int ALF_DIAMOND_PAIRS = 20;  // non-centre positions of the 9x9 diamond
static const int ALF_PAIRED_WORDS = 12;   // 32-bit words of a paired filter (10 pairs, centre, pad)

// The luma filters of a picture laid out for the kernels: filter f = class x 4 +
// transform. coeff[f][n] multiplies the pair sum at the n-th diamond offset of
// g_alfDiamondOffsets (the transform already applied), coeff[f][20] the centre sample.
// paired[f][m] holds coeff[f][2m] in its low and coeff[f][2m + 1] in its high 16 bits
// (m = 10: the centre and 0), so that two products form with one multiply-add.
struct AlfLumaFilterBank
{
  alignas(16) int16_t coeff[ALF_NUM_LUMA_FILTERS][24];
  alignas(16) int32_t paired[ALF_NUM_LUMA_FILTERS][ALF_PAIRED_WORDS];
  // The filter of each 8-bit class code.
  uint8_t filterOfCode[256];
};

// (dy, dx) of the 20 non-centre positions of the 9x9 diamond, raster order of the
// upper half (the point-symmetric partner is implied).
extern const int8_t g_alfDiamondOffsets[ALF_DIAMOND_PAIRS][2];

// Output range: values are first clipped to [0, maxValue], then to [clipMin, clipMax].
struct AlfClipRange
{
  int maxValue;
  int clipMin;
  int clipMax;
};

// Class codes of a width x height block (both even, at most 32) whose top-left sample is
// src; codes go to classMap (row stride classStride), the same code for the four samples
// of every 2x2 block. bitIncrement = bit depth - 8.
typedef void (*AlfClassifyBlockKernel)(const Pel* src, int srcStride, int16_t* classMap, int classStride, int width,
                                       int height, int bitIncrement);

// Filters a width x height luma rectangle from src into dst (same stride, planes
// distinct). classMap points at the class code of the rectangle's top-left sample; the
// rectangle starts at an even column and codes are constant over aligned 2x2 blocks.
// Sums wrap around in 32 bits.
typedef void (*AlfFilterLumaKernel)(const Pel* src, Pel* dst, int stride, const int16_t* classMap, int classStride,
                                    int width, int height, const AlfLumaFilterBank& bank, const AlfClipRange& range);

// The 5x5 diamond chroma filter: coeff holds the 7 coefficients in shape order (the
// pair at (-2, 0), (-1, -1), (-1, 0), (-1, 1), (0, -2), (0, -1), then the centre).
typedef void (*AlfFilterChromaKernel)(const Pel* src, Pel* dst, int stride, int width, int height,
                                      const int16_t* coeff, const AlfClipRange& range);

struct AlfKernels
{
  AlfClassifyBlockKernel classifyBlock;
  AlfFilterLumaKernel filterLuma;
  AlfFilterChromaKernel filterChroma;
};

extern const AlfKernels g_alfKernelsPlain;
extern const AlfKernels g_alfKernelsSse41;
// The AVX2 table is the SSE4.1 table with the AVX2 forms of
// x86/TComAdaptiveLoopFilterKernels_avx2.cpp written over it; getAlfKernels builds it at its
// first use.
void overlayAlfKernelsAvx2(AlfKernels& k);

const AlfKernels& getAlfKernels(KernelIsa isa);

inline const AlfKernels& activeAlfKernels()
{
  return activeKernelTable<AlfKernels, getAlfKernels>();
}

// Class index (0..24) and transform index (0..3) of a class code.
inline int alfClassOfCode(int code)
{
  const int activity = code & 7;
  return code < 64 ? activity : activity + 5 * (code >> 6) + 10 * ((code >> 4) & 1);
}
inline int alfTransformOfCode(int code)
{
  static const int8_t kTransform[8] = { 0, 1, 0, 2, 2, 3, 1, 3 };
  return kTransform[(code >> 3) & 7];
}

// The class code of one 2x2 block from the four 6x6-window gradient sums.
int alfClassCodeFromSums(int sumV, int sumH, int sumD0, int sumD1, int bitIncrement);

// The final clipping of a filtered value (sum already rounded and shifted).
inline Pel alfClipValue(int value, const AlfClipRange& range)
{
  int v = std::min(std::max(value, 0), range.maxValue);
  v = std::max(v, range.clipMin);
  v = std::min(v, range.clipMax);
  return Pel(v);
}

// Plain tails of the vector forms: luma columns x0 .. x1 - 1 of every row of a rectangle.
void alfFilterLumaColumnsPlain(const Pel* src, Pel* dst, int stride, const int16_t* classMap, int classStride,
                               int x0, int x1, int height, const AlfLumaFilterBank& bank, const AlfClipRange& range);
void alfFilterChromaColumnsPlain(const Pel* src, Pel* dst, int stride, int x0, int x1, int height,
                                 const int16_t* coeff, const AlfClipRange& range);
