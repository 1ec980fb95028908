#pragma once
// The pixel loops of the affine gradient search: the Sobel gradient pair of a prediction
// and the accumulation of the normal equations of the four- and six-parameter models.
// Plain forms in TEncSearchAffineKernels.cpp, SSE4.1 forms in
// x86/TEncSearchAffineKernels_sse41.cpp; every form gives identical results for any
// input, width (a multiple of 4) and even height.

#include <cstdint>

#include "TLibCommon/CommonDef.h"

static const int AFFINE_EQUATION_SIDE = 7;  // rows and columns of the normal-equation matrix

// Horizontal and vertical Sobel gradients of a width x height prediction (stride in
// samples) into two blocks of stride gradientStride: the 3x3 Sobel sums at the inner
// samples, then columns 0 and width - 1 copied from their inner neighbours (inner
// rows), then rows 0 and height - 1 from theirs.
typedef void (*AffineSobelPairKernel)(const Pel* pred, int predStride, int32_t* gradientX, int32_t* gradientY,
                                      int gradientStride, int width, int height);

// Adds to rows 1..n (n = 4 or 6) the products c_i c_j (columns 0..n-1) and c_i x 8 e
// (column n) of every sample, e the error, c the model's coefficient vector of the
// sample's gradients at its position (x, y) in the block: n = 4: (gx, x gx + y gy, gy,
// y gx - x gy); n = 6: (gx, x gx, gy, x gy, y gx, y gy). Sums in 64 bits. The
// gradients are Sobel sums of 16-bit samples (magnitude below 2^20), which keeps every
// coefficient within 32 bits; blocks of samples of at most 12 bits keep the sums within
// 64 bits.
typedef void (*AffineEquationsKernel)(const Pel* error, const int32_t* gradientX, const int32_t* gradientY,
                                      int stride, int64_t matrix[AFFINE_EQUATION_SIDE][AFFINE_EQUATION_SIDE],
                                      int width, int height);

struct AffineSearchKernels
{
  AffineSobelPairKernel sobelPair;
  AffineEquationsKernel equations4;  // four-parameter model
  AffineEquationsKernel equations6;  // six-parameter model
};

extern const AffineSearchKernels g_affineSearchKernelsPlain;
extern const AffineSearchKernels g_affineSearchKernelsSse41;

const AffineSearchKernels& getAffineSearchKernels(KernelIsa isa);

inline const AffineSearchKernels& activeAffineSearchKernels()
{
  return activeKernelTable<AffineSearchKernels, getAffineSearchKernels>();
}

// The plain gradient of one direction, which the pair runs twice.
void affineSobelHorizontalPlain(const Pel* pred, int predStride, int32_t* gradient, int gradientStride, int width,
                                int height);
void affineSobelVerticalPlain(const Pel* pred, int predStride, int32_t* gradient, int gradientStride, int width,
                              int height);
void affineSobelPairPlain(const Pel* pred, int predStride, int32_t* gradientX, int32_t* gradientY, int gradientStride,
                          int width, int height);
void affineEquations4Plain(const Pel* error, const int32_t* gradientX, const int32_t* gradientY, int stride,
                           int64_t matrix[AFFINE_EQUATION_SIDE][AFFINE_EQUATION_SIDE], int width, int height);
void affineEquations6Plain(const Pel* error, const int32_t* gradientX, const int32_t* gradientY, int stride,
                           int64_t matrix[AFFINE_EQUATION_SIDE][AFFINE_EQUATION_SIDE], int width, int height);
// The border copies of one gradient block whose inner samples are set.
void affineGradientBorders(int32_t* gradient, int gradientStride, int width, int height);
