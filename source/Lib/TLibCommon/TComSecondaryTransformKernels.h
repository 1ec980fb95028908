#pragma once
// The rotation cascade of the non-separable secondary transform: layers (stages) of Givens
// rotations over the TU corner's elements (16 for the 4x4 form, 64 for the 8x8 form).
// A RotationKernels table per instruction-set form (plain in
// TComSecondaryTransformKernels.cpp, SSE4.1 and AVX2 in
// x86/TComSecondaryTransformKernels_sse41.cpp and _avx2.cpp); the plain form is the
// reference and every form gives its result for any input.
//
// A rotation is given as a packed pair: the low 16 bits hold c, the high 16 bits s (both
// signed, |c|, |s| <= 1024: an entry of RotationTable, see packRotation). Stage t of a
// cascade runs at distance d = 2^(t mod log2 numElements) with the numElements / 2
// rotations rotations[t * numElements / 2 + i]; rotation i acts on a = i + (i with its
// log2 d lowest bits cleared) and b = a + d:
//   forward  x[a] = (c xa - s xb + r) >> shift,  x[b] = (s xa + c xb + r) >> shift
//   inverse  x[a] = (c xa + s xb + r) >> shift,  x[b] = (c xb - s xa + r) >> shift
// with 64-bit products, an arithmetic shift and the low 32 bits kept; shift is
// SECONDARY_ROTATION_SHIFT, or SECONDARY_LAST_ROTATION_SHIFT for the last stage applied,
// and r half of it. The forward cascade applies stages 0 .. numStages - 1, the inverse
// one numStages - 1 down to 0.

#include "CommonDef.h"

static const int SECONDARY_ROTATION_SHIFT = 10;
static const int SECONDARY_LAST_ROTATION_SHIFT = 15;

// The packed pair of (c, s).
constexpr uint32_t packRotation(int c, int s) { return uint32_t(uint16_t(c)) | (uint32_t(uint16_t(s)) << 16); }
inline int rotationCos(uint32_t packed) { return int16_t(packed & 0xFFFF); }
inline int rotationSin(uint32_t packed) { return int16_t(packed >> 16); }

// numElements is 16 or 64; numStages >= 1.
typedef void (*RotationCascadeFunc)(int32_t* x, int numElements, const uint32_t* rotations, int numStages);

struct RotationKernels
{
  RotationCascadeFunc forward;
  RotationCascadeFunc inverse;
};

extern const RotationKernels g_rotationKernelsPlain;
extern const RotationKernels g_rotationKernelsSse41;
// The AVX2 table is the SSE4.1 table with the AVX2 cascades written over it.
void overlayRotationKernelsAvx2(RotationKernels& k);

const RotationKernels& getRotationKernels(KernelIsa isa);

inline const RotationKernels& activeRotationKernels()
{
  return activeKernelTable<RotationKernels, getRotationKernels>();
}

// Stages per pass over the distances 1 .. numElements / 2.
constexpr int rotationStagesPerPass(int numElements) { return numElements == 16 ? 4 : 6; }
