#pragma once
// Tables of the non-separable secondary transform: the class of each intra direction, the
// rotation angles of every stage and the output order of each class and set, and the
// diagonal scan of the top-left 8x8 region for every TU width.
//
// The angle and order tables hold the codec's trained values where they are
// known (the first stages and orders of class 0, set 0); every other entry comes from a
// fixed deterministic generator (TComSecondaryTransform.cpp), so encoder and decoder hold
// identical tables. They are not trained tables: the transform stays exactly invertible
// up to the rounding of its rotations, but it does not compact energy as a trained one
// would.

#include <cstdint>

static const int NUM_SECONDARY_TRANSFORM_CLASSES = 35;
static const int NUM_SECONDARY_TRANSFORM_SETS = 3;  // index 1..3 of a CU
static const int SECONDARY_TRANSFORM_4x4_STAGES = 8;   // 2 passes of 4
static const int SECONDARY_TRANSFORM_8x8_STAGES = 24;  // 4 passes of 6
static const int NUM_SECONDARY_TRANSFORM_SCAN_WIDTHS = 5;  // TU widths 8, 16, 32, 64, 128

// Class 0..34 of the intra directions 0..71: m for 0..34, 68 - m for 35..66 (the
// directions mirrored about the diagonal, whose blocks are transposed), 0 for 67..71.
extern const uint8_t (&g_secondaryTransformClass)[72];

// Angle indices into RotationTable, per class, set, stage and rotation.
extern const int32_t (&g_secondaryTransform4x4Params)[NUM_SECONDARY_TRANSFORM_CLASSES][NUM_SECONDARY_TRANSFORM_SETS]
                                                     [SECONDARY_TRANSFORM_4x4_STAGES][8];
extern const int32_t (&g_secondaryTransform8x8Params)[NUM_SECONDARY_TRANSFORM_CLASSES][NUM_SECONDARY_TRANSFORM_SETS]
                                                     [SECONDARY_TRANSFORM_8x8_STAGES][32];
// Entry k: the element of the transformed vector that goes to scan position k (each row a
// permutation).
extern const int32_t (&g_secondaryTransform4x4Order)[NUM_SECONDARY_TRANSFORM_CLASSES][NUM_SECONDARY_TRANSFORM_SETS][16];
extern const int32_t (&g_secondaryTransform8x8Order)[NUM_SECONDARY_TRANSFORM_CLASSES][NUM_SECONDARY_TRANSFORM_SETS][64];

// The 64 positions of the top-left 8x8 region of a TU of width 8 << row, as raster
// positions in that width: its four 4x4 groups top-left, bottom-left, top-right,
// bottom-right, each by diagonals from the corner, each diagonal from its bottom-left end
// upwards.
extern const int32_t (&g_secondaryTransform8x8Scan)[NUM_SECONDARY_TRANSFORM_SCAN_WIDTHS][64];
