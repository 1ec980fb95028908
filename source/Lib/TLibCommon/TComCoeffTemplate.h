#pragma once
// Context templates read from a block of packed template shares
// (coeffctx::packedTemplateShare) instead of the levels themselves: the block holds one
// share per coefficient of the TU, padded by two zero columns on the right and two zero
// rows below, so the five neighbours of any position are read without bounds tests and
// add in one word.

#include <cstdint>

#include "TComTrQuant.h"

namespace coeffctx
{
// The template reaches two positions right and two below.
static const int TEMPLATE_PADDING = 2;

// Row stride, in shares, of the padded block of a TU `width` coefficients wide.
inline int paddedTemplateStride(int width) { return width + TEMPLATE_PADDING; }

// Index in the padded block of raster position `pos` of a TU 2^log2Width coefficients
// wide: y * (width + 2) + x.
inline uint32_t paddedTemplateIndex(uint32_t pos, int log2Width) { return pos + ((pos >> log2Width) << 1); }

// The sum of the five neighbour shares of the position at `at` (right, two right, below,
// below right, two below).
__attribute__((always_inline)) inline uint32_t paddedTemplateSum(const uint32_t* at, int stride)
{
  return at[1] + at[2] + at[stride] + at[stride + 1] + at[2 * stride];
}
}  // namespace coeffctx
