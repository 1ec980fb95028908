#pragma once
// The rotation stage of the non-separable secondary transform: one layer of Givens
// rotations over the TU corner's elements (16 for the 4x4 form, 64 for the 8x8 form).
// A RotationKernels table per instruction-set form (plain in
// TComSecondaryTransformKernels.cpp, SSE4.1 in x86/TComSecondaryTransformKernels_sse41.cpp);
// the plain form is the reference and every form gives its result for any input.
//
// Rotation i of a stage at distance d (a power of two, d <= numElements / 2) acts on
// a = i + (i with its log2 d lowest bits cleared) and b = a + d, with (c, s) =
// RotationTable[angles[i]]:
//   forward  x[a] = (c xa - s xb + r) >> shift,  x[b] = (s xa + c xb + r) >> shift
//   inverse  x[a] = (c xa + s xb + r) >> shift,  x[b] = (c xb - s xa + r) >> shift
// with 64-bit products, an arithmetic shift and the low 32 bits kept; shift is
// SECONDARY_ROTATION_SHIFT, or SECONDARY_LAST_ROTATION_SHIFT for the last stage applied
// (lastStage), and r half of it.

#include "CommonDef.h"

static const int SECONDARY_ROTATION_SHIFT = 10;
static const int SECONDARY_LAST_ROTATION_SHIFT = 15;

// numElements is 16 or 64.
typedef void (*RotationStageFunc)(int32_t* x, int numElements, int distance, const int32_t* angles, bool lastStage);

struct RotationKernels
{
  RotationStageFunc forwardStage;
  RotationStageFunc inverseStage;
};

extern const RotationKernels g_rotationKernelsPlain;
extern const RotationKernels g_rotationKernelsSse41;

const RotationKernels& getRotationKernels(KernelIsa isa);
