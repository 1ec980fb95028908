// TComTrQuant: cross-component prediction of chroma residuals from the luma residual.

#include "TComTrQuant.h"

#include "TComTrQuantKernels.h"

// alpha is in units of 1/8 (-8..8); the luma residual is first brought to the chroma bit
// depth by an arithmetic shift.
void TComTrQuant::predictChromaResidualFromLuma(int alpha, int lumaBitDepth, int chromaBitDepth,
                                                const Pel* lumaResidual, int lumaStride, const Pel* chromaResidual,
                                                int chromaStride, Pel* target, int targetStride, int width,
                                                int height, bool reverse)
{
  activeTrQuantKernels().crossComponentPrediction(lumaResidual, lumaStride, chromaResidual, chromaStride, target,
                                                  targetStride, width, height, alpha, lumaBitDepth - chromaBitDepth,
                                                  reverse);
}
