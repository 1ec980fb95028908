#pragma once
// Intra prediction kernels: the planar prediction of a block from its reference row and
// column. Free functions over pointer + stride (strides in samples), gathered in an
// IntraKernels table per instruction-set form: the plain form in TComIntraKernels.cpp,
// the SSE4.1 form (four columns a step) in x86/TComIntraKernels_sse41.cpp. The forms
// agree bit for bit for every input: every sum fits 32 bits for 16-bit references and
// blocks up to 128 x 128, so the vector form serves every bit depth.

#include "CommonDef.h"

struct IntraKernels
{
  // Planar prediction of a width x height block (sides 2..128, powers of two). The
  // reference array is addressed from the block's top-left sample blockOrigin with
  // stride refStride: the top row t[x] = blockOrigin[x - refStride] for x = 0..width,
  // the left column l[y] = blockOrigin[y * refStride - 1] for y = 0..height (t[width]
  // and l[height] are the first above-right and below-left samples). Each sample is
  //   (((H - 1 - y) t[x] + (y + 1) l[H]) << log2 W) + (((W - 1 - x) l[y] + (x + 1) t[W]) << log2 H) + W H
  // shifted right by log2 W + log2 H + 1, not clipped.
  void (*predictPlanar)(const Pel* blockOrigin, int refStride, Pel* dst, int dstStride, int width, int height);
};

// The planar sample at (x, y), shared by every form's scalar path.
inline Pel planarSample(int top, int topRight, int left, int bottomLeft, int x, int y, int width, int height,
                        int log2Width, int log2Height)
{
  // Products rather than left shifts: the filtered planar references may be negative.
  const int vertical = ((height - 1 - y) * top + (y + 1) * bottomLeft) * (1 << log2Width);
  const int horizontal = ((width - 1 - x) * left + (x + 1) * topRight) * (1 << log2Height);
  return Pel((vertical + horizontal + width * height) >> (log2Width + log2Height + 1));
}

// The plain loop for any block; the vector form finishes narrow blocks with it.
void predictPlanarPlain(const Pel* blockOrigin, int refStride, Pel* dst, int dstStride, int width, int height);

extern const IntraKernels g_intraKernelsPlain;
extern const IntraKernels g_intraKernelsSse41;

const IntraKernels& getIntraKernels(KernelIsa isa);

inline const IntraKernels& activeIntraKernels()
{
  return KERNEL_ISA_ACTIVE == KERNEL_ISA_SSE41 ? g_intraKernelsSse41 : g_intraKernelsPlain;
}
