// Plain form of the coefficient group pre-pass.

#include "TEncCoeffGroupKernels.h"

#include "TLibCommon/TComCoeffTemplate.h"

namespace
{
// For one 4x4 group, derives context offsets, Rice parameters, magnitudes and bit masks from the
// levels in two passes. The first stores all 16 shares and the second sums templates over them, so
// the passes can't be merged: a template also reads positions of this group that come later in
// raster order.
void analyseGroupPlain(const TCoeff* levels, uint32_t* shares, int shareStride, const CoeffGroupGeometry& group,
                       bool chroma, CoeffGroupAnalysis& out)
{
  const int width = 1 << group.log2Width;
  for (int r = 0; r < 16; r++)
  {
    // r splits into row r >> 2 and column r & 3, so r = 6 is row 1, column 2.
    shares[(r >> 2) * shareStride + (r & 3)] = coeffctx::packedTemplateShare(levels[group.origin + uint32_t((r >> 2) * width + (r & 3))]);
  }
  out.sigMask = 0;
  out.signMask = 0;
  for (int i = 0; i < 16; i++)
  {
    const int r = group.rasterOrder[i];
    const TCoeff level = levels[group.origin + uint32_t((r >> 2) * width + (r & 3))];
    const coeffctx::TemplateCounts t = coeffctx::unpackTemplate(
      coeffctx::paddedTemplateSum(shares + (r >> 2) * shareStride + (r & 3), shareStride),
      group.diagonal0 + (r >> 2) + (r & 3));
    out.sigCtx[i] = uint8_t(coeffctx::significanceContext(t, chroma));
    out.greater1Ctx[i] = uint8_t(coeffctx::greaterContext(t.numGreater1, t.diagonal, chroma));
    out.greater2Ctx[i] = uint8_t(coeffctx::greaterContext(t.numGreater2, t.diagonal, chroma));
    out.riceParam[i] = uint8_t(coeffctx::riceParameter(t));
    // Magnitudes are indexed by position r, while the other outputs and both masks use scan entry
    // i.
    out.absLevel[r] = uint32_t(std::abs(level));
    out.sigMask |= (level != 0 ? 1u : 0u) << i;
    out.signMask |= (level < 0 ? 1u : 0u) << i;
  }
}
}  // namespace

const CoeffGroupKernels g_coeffGroupKernelsPlain = { analyseGroupPlain };

const CoeffGroupKernels& getCoeffGroupKernels(KernelIsa isa)
{
  return selectKernelTable(isa, g_coeffGroupKernelsPlain, g_coeffGroupKernelsSse41);
}
