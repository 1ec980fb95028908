#pragma once
// Sample kernels of sample adaptive offset: the four edge-offset types and the band
// offset applied to a block, and the statistics of the encoder's decision (per edge
// category or band: the sum of original minus reconstructed sample and the count).
// Free functions over pointer + stride (strides in samples), gathered in a SaoKernels
// table per instruction-set form (plain in TComSaoKernels.cpp, SSE4.1 in
// x86/TComSaoKernels_sse41.cpp); the plain form is the reference every other form
// matches bit for bit.
//
// Edge types by the two neighbours compared: 0 left and right, 1 above and below, 2
// above-left and below-right, 3 above-right and below-left. The edge category of a
// sample c with neighbours a, b is 2 + sign(c - a) + sign(c - b) (0 local minimum, 4
// local maximum). Samples at most 12 bits; offsets small enough that sample + offset
// stays within 16 bits.

#include "CommonDef.h"

static const int SAO_NUM_EO_TYPES = 4;
static const int SAO_EO_CATEGORIES = 5;
static const int SAO_NUM_BANDS = 32;

// Which neighbouring CTUs of a block may be read (inside the picture and allowed across
// slice and tile borders).
struct SaoNeighbours
{
  bool left = false, right = false, above = false, below = false;
  bool aboveLeft = false, aboveRight = false, belowLeft = false, belowRight = false;
};

struct SaoKernels
{
  // dst = clip(src + offsets[category]) over the samples the type may classify: those
  // whose neighbours lie in the block or in an available neighbour. The other samples
  // of dst are not written. Width and height at least 2. signLine1 and signLine2 (width + 1
  // entries each) are scratch for the signs kept between rows; their contents on entry
  // do not matter.
  void (*offsetEdge[SAO_NUM_EO_TYPES])(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height,
                                       const int offsets[SAO_EO_CATEGORIES], const SaoNeighbours& nb, Pel clipMin,
                                       Pel clipMax, int8_t* signLine1, int8_t* signLine2);
  // dst = clip(src + offsets[band]) on every sample, band = min(src >> (bitDepth - 5), 31)
  // (0 for a negative sample).
  void (*offsetBand)(const Pel* src, int srcStride, Pel* dst, int dstStride, int width, int height, int bitDepth,
                     const int offsets[SAO_NUM_BANDS], Pel clipMin, Pel clipMax);
  // Adds, for the samples of rows y0..y1 - 1 and columns x0..x1 - 1 of the block, org -
  // rec to diff[category] and 1 to count[category]. Neighbours are read from rec.
  void (*edgeStatistics[SAO_NUM_EO_TYPES])(const Pel* rec, int recStride, const Pel* org, int orgStride, int x0,
                                           int x1, int y0, int y1, int64_t diff[SAO_EO_CATEGORIES],
                                           int64_t count[SAO_EO_CATEGORIES]);
  // The same per band of rec.
  void (*bandStatistics)(const Pel* rec, int recStride, const Pel* org, int orgStride, int x0, int x1, int y0, int y1,
                         int bitDepth, int64_t diff[SAO_NUM_BANDS], int64_t count[SAO_NUM_BANDS]);
};

// The offsets from neighbour a to neighbour b of each edge type: (dx, dy) of a; b is
// the mirror image.
static const int SAO_EO_NEIGHBOUR_DX[SAO_NUM_EO_TYPES] = { -1, 0, -1, 1 };
static const int SAO_EO_NEIGHBOUR_DY[SAO_NUM_EO_TYPES] = { 0, -1, -1, -1 };

inline int saoSign(int v)
{
  return (v > 0) - (v < 0);
}

// The band of a sample; out-of-range samples land in the first or last band instead of
// reading past the table.
inline int saoBandOf(int sample, int bitDepth)
{
  return Clip3(0, SAO_NUM_BANDS - 1, sample >> (bitDepth - 5));
}

inline Pel saoClip(int v, Pel clipMin, Pel clipMax)
{
  return Pel(Clip3<int>(clipMin, clipMax, v));
}

extern const SaoKernels g_saoKernelsPlain;
extern const SaoKernels g_saoKernelsSse41;

const SaoKernels& getSaoKernels(KernelIsa isa);
