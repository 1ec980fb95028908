#pragma once
// Fixed 2:1 down-sampling of full-resolution blocks, which the decoder uses to keep the
// half-resolution reconstruction of I-slice CTUs coded at full resolution.

#include "CommonDef.h"

// Writes the W/2 x H/2 destination block from the W x H source block (strides in
// samples; W and H even, at most 132) with the symmetric 11-tap filter of weights 64 at
// the centre and 40, 0, -12, 0, 4 at distances 1..5, normalised by 128 with rounding
// toward zero and clipped to the component's g_ClipParam pair; output (r, c) is centred
// on source sample (2r + 1, 2c + 1). Rows below the block repeat its last row; rows above
// it are read from the picture with topAvailable, else taken from the block's row 1.
// Columns left of the block are read unfiltered from the picture with leftAvailable,
// else the first vertically filtered column is repeated; columns right of it repeat the
// last one. The last output row and then the last output column are replaced by a
// 1-2-1 filter along the block's last source row and column.
void resampleBlockFiveTap(const Pel* src, Pel* dst, int srcStride, int dstStride, int width, int height,
                          bool topAvailable, bool leftAvailable, ComponentID compID);
