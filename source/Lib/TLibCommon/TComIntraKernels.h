#pragma once
// Intra prediction kernels: the planar prediction of a block from its reference row and
// column, the rows of the angular prediction and the transpose of a block (the
// horizontal modes are predicted transposed). Free functions over pointer + stride (strides in samples), gathered in an
// IntraKernels table per instruction-set form: the plain form in TComIntraKernels.cpp,
// the SSE4.1 form in x86/TComIntraKernels_sse41.cpp. The forms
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
  // One row of an angular prediction at a fractional position, from the main reference
  // m (a row reads m[0] .. m[width + 2]; no output depends on m[width + 2], but the
  // caller keeps it set). width >= 2, a power of two. Four taps c:
  //   row[x] = (c0 p0 + c1 p1 + c2 p2 + c3 p3 + 128) >> 8 with p_k = m[x + k], except
  //   p0 = p1 at x = 0 and p3 = p2 at x = width - 1; clipped to [lo, hi] when clip is set;
  // two taps at phase f (1..31):
  //   row[x] = ((32 - f) m[x + 1] + f m[x + 2] + 16) >> 5.
  // Sums in 32 bits, the low 16 bits stored, as the plain form does.
  void (*angularRowFourTap)(const Pel* m, Pel* row, int width, const int32_t* taps, bool clip, int lo, int hi);
  void (*angularRowTwoTap)(const Pel* m, Pel* row, int width, int f);
  // The transpose of a block: dst[y * dstStride + x] = src[x * srcStride + y] for the
  // width x height output (sides 2..128, powers of two); src and dst do not overlap.
  void (*transposeBlock)(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height);
};

// The plain four-tap sample at x.
inline Pel angularFourTapSample(const Pel* m, int x, int width, const int32_t* c, bool clip, int lo, int hi)
{
  const int p1 = m[x + 1];
  const int p2 = m[x + 2];
  const int p0 = x == 0 ? p1 : m[x];
  const int p3 = x == width - 1 ? p2 : m[x + 3];
  const int v = (c[0] * p0 + c[1] * p1 + c[2] * p2 + c[3] * p3 + 128) >> 8;
  return Pel(clip ? Clip3(lo, hi, v) : v);
}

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
// The plain angular rows; the SSE4.1 two-tap form finishes rows narrower than 8 with it.
void angularRowFourTapPlain(const Pel* m, Pel* row, int width, const int32_t* taps, bool clip, int lo, int hi);
void angularRowTwoTapPlain(const Pel* m, Pel* row, int width, int f);
// The plain transpose; the vector form transposes blocks with a side of 2 with it.
void transposeBlockPlain(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height);

extern const IntraKernels g_intraKernelsPlain;
extern const IntraKernels g_intraKernelsSse41;

const IntraKernels& getIntraKernels(KernelIsa isa);

inline const IntraKernels& activeIntraKernels()
{
  return activeKernelTable<IntraKernels, getIntraKernels>();
}
