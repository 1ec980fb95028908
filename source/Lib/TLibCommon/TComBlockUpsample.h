#pragma once
// Fixed 2x up-sampling of blocks coded at reduced resolution, used wherever the
// up-sampling network is not.

#include "CommonDef.h"

// Writes the 2W x 2H destination block from the W x H source block (strides in samples)
// with symmetric half-sample filters: luma (component 0) -1, 4, -11, 40, 40, -11, 4, -1,
// chroma -4, 36, 36, -4, each normalised by 64 with rounding and clipped to the
// component's g_ClipParam pair. Source samples land on the odd output rows and
// columns; the interpolated ones half a source sample above and to the left of them.
// With useAbove the 4 (luma) or 2 (chroma) source rows above the block are read, with
// useLeft as many columns to its left; otherwise the first row or column is repeated.
// Rows below and columns to the right always repeat the last row or column.
void upsampleBlock2x(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, bool useAbove,
                     bool useLeft, ComponentID compID);
