/*
 * Turns a block and a phase into one kernel call per pass. The horizontal and vertical entry
 * points send phase 0 to copyIntegerPosition(); for other phases selectTaps() picks a table row,
 * applyTapRow() turns its run-time length into a template argument, and applyTaps() adds rounding,
 * clipping bounds and the source step-back before running the kernel. A two-dimensional phase
 * takes a horizontal pass with isLast false, then a vertical one with isFirst false, both at the
 * same bit depth so that their offsets and shifts cancel. The only mutable state is the switch
 * that forces the plain kernels.
 */
#include "TComInterpolationFilter.h"

// Tap 3 weighs the sample at the output position and tap 4 the next one, as row 0 shows; in the
// chroma table these are taps 1 and 2, in the bilinear one taps 0 and 1. applyTaps() relies on
// this placing when it steps the source back.
const TFilterCoeff g_lumaInterpolationTaps[NUM_LUMA_INTERPOLATION_PHASES][NTAPS_LUMA] = {
  { 0, 0, 0, 64, 0, 0, 0, 0 },        { 0, 1, -3, 63, 4, -2, 1, 0 },     { -1, 2, -5, 62, 8, -3, 1, 0 },
  { -1, 3, -8, 60, 13, -4, 1, 0 },    { -1, 4, -10, 58, 17, -5, 1, 0 },  { -1, 4, -11, 52, 26, -8, 3, -1 },
  { -1, 3, -9, 47, 31, -10, 4, -1 },  { -1, 4, -11, 45, 34, -10, 4, -1 }, { -1, 4, -11, 40, 40, -11, 4, -1 },
  { -1, 4, -10, 34, 45, -11, 4, -1 }, { -1, 4, -10, 31, 47, -9, 3, -1 }, { -1, 3, -8, 26, 52, -11, 4, -1 },
  { 0, 1, -5, 17, 58, -10, 4, -1 },   { 0, 1, -4, 13, 60, -8, 3, -1 },   { 0, 1, -3, 8, 62, -5, 2, -1 },
  { 0, 1, -2, 4, 63, -3, 1, 0 },
};

const TFilterCoeff g_chromaInterpolationTaps[NUM_CHROMA_INTERPOLATION_PHASES][NTAPS_CHROMA] = {
  { 0, 64, 0, 0 },     { -1, 63, 2, 0 },    { -2, 62, 4, 0 },    { -2, 60, 7, -1 },   { -2, 58, 10, -2 },
  { -3, 57, 12, -2 },  { -4, 56, 14, -2 },  { -4, 55, 15, -2 },  { -4, 54, 16, -2 },  { -5, 53, 18, -2 },
  { -6, 52, 20, -2 },  { -6, 49, 24, -3 },  { -6, 46, 28, -4 },  { -5, 44, 29, -4 },  { -4, 42, 30, -4 },
  { -4, 39, 33, -4 },  { -4, 36, 36, -4 },  { -4, 33, 39, -4 },  { -4, 30, 42, -4 },  { -4, 29, 44, -5 },
  { -4, 28, 46, -6 },  { -3, 24, 49, -6 },  { -2, 20, 52, -6 },  { -2, 18, 53, -5 },  { -2, 16, 54, -4 },
  { -2, 15, 55, -4 },  { -2, 14, 56, -4 },  { -2, 12, 57, -3 },  { -2, 10, 58, -2 },  { -1, 7, 60, -2 },
  { 0, 4, 62, -2 },    { 0, 2, 63, -1 },
};

const TFilterCoeff g_bilinearInterpolationTaps[NUM_LUMA_INTERPOLATION_PHASES][NTAPS_BILINEAR] = {
  { 64, 0 },  { 60, 4 },  { 56, 8 },  { 52, 12 }, { 48, 16 }, { 44, 20 }, { 40, 24 }, { 36, 28 },
  { 32, 32 }, { 28, 36 }, { 24, 40 }, { 20, 44 }, { 16, 48 }, { 12, 52 }, { 8, 56 },  { 4, 60 },
};

namespace
{
// The taps of one pass: a row of one of the tables and its length.
struct TapRow
{
  int numTaps;
  const TFilterCoeff* coeff;
};

// Checks the phase range for luma only; the callers assert the chroma range before they come here.
TapRow selectTaps(ComponentID compID, int frac, int chromaScale, int lumaFilter)
{
  if (isLuma(compID))
  {
    assert(frac >= 0 && frac < (LUMA_INTERPOLATION_FILTER_SUB_SAMPLE_POSITIONS<<Orlan_AZ07_MV_ADD_PRECISION_BIT_FOR_STORE));
    return lumaFilter == 1 ? TapRow{ NTAPS_BILINEAR, g_bilinearInterpolationTaps[frac] }
                           : TapRow{ NTAPS_LUMA, g_lumaInterpolationTaps[frac] };
  }
  // A plane that is not subsampled in this direction has chromaScale 0, so phase 5 (in 1/16) takes
  // row 10 (in 1/32); with chromaScale 1 the phase is the row.
  return TapRow{ NTAPS_CHROMA, g_chromaInterpolationTaps[frac << (1 - chromaScale)] };
}

// The applyTaps member of a tap count, for a direction and pass kind.
template <bool isVertical, bool isFirst, bool isLast>
void applyTapRow(const TapRow& taps, int bitDepth, const Pel* src, int srcStride, Pel* dst, int dstStride, int width,
                 int height, ComponentID compID)
{
  switch (taps.numTaps)
  {
  case NTAPS_LUMA:
    TComInterpolationFilter::applyTaps<NTAPS_LUMA, isVertical, isFirst, isLast>(
      bitDepth, src, srcStride, dst, dstStride, width, height, taps.coeff, compID);
    break;
  case NTAPS_CHROMA:
    TComInterpolationFilter::applyTaps<NTAPS_CHROMA, isVertical, isFirst, isLast>(
      bitDepth, src, srcStride, dst, dstStride, width, height, taps.coeff, compID);
    break;
  // Two taps: selectTaps() returns no other length than the three handled here.
  default:
    TComInterpolationFilter::applyTaps<NTAPS_BILINEAR, isVertical, isFirst, isLast>(
      bitDepth, src, srcStride, dst, dstStride, width, height, taps.coeff, compID);
    break;
  }
}
}  // namespace

int TComInterpolationFilter::getIntermediateHeadroom(int bitDepth)
{
  // Bit depths below 8 cannot be signalled; they would make the first-pass shift negative.
  assert(bitDepth >= 8 && bitDepth <= 16);
  // Gives 6 for 8 bits, 4 for 10, and 2 from 12 bits up. It never exceeds 6, which keeps
  // INTERP_FILTER_PRECISION - headroom at 0 or more.
  return std::max<int>(2, INTERP_INTERMEDIATE_PRECISION - bitDepth);
}

void TComInterpolationFilter::getPassRounding(bool isFirst, bool isLast, int bitDepth, int& offset, int& shift)
{
  const int headroom = getIntermediateHeadroom(bitDepth);
  if (isFirst && isLast)
  {
    shift = INTERP_FILTER_PRECISION;
    offset = 1 << (shift - 1);
  }
  else if (isFirst)
  {
    // At 10 bits the shift is 2 and the offset -32768. A flat area of 1023 sums to 65472, and
    // (65472 - 32768) >> 2 = 8176, which equals (1023 << 4) - 8192.
    shift = INTERP_FILTER_PRECISION - headroom;
    offset = -(INTERP_INTERMEDIATE_OFFSET << shift);
  }
  else if (isLast)
  {
    // Removes filter gain and headroom in one shift, and adds back the 8192 scaled by the tap sum
    // 64. At 10 bits the shift is 10 and the offset 524800: a flat 8176 gives (523264 + 524800) >>
    // 10 = 1023.
    shift = INTERP_FILTER_PRECISION + headroom;
    offset = (1 << (shift - 1)) + (INTERP_INTERMEDIATE_OFFSET << INTERP_FILTER_PRECISION);
  }
  else
  {
    // The taps sum to 64, so the -8192 already in the input comes out unchanged and needs no
    // correction.
    shift = INTERP_FILTER_PRECISION;
    offset = 0;
  }
}

namespace
{
// Shared by all threads and not atomic, so it must not be changed while passes run.
bool s_forcePlainInterpolationKernels = false;
}

const InterpolationKernels& TComInterpolationFilter::kernelsForBitDepth(int bitDepth)
{
  return bitDepth <= INTERP_MAX_VECTOR_BIT_DEPTH && !s_forcePlainInterpolationKernels
           ? getInterpolationKernels(KERNEL_ISA_ACTIVE)
           : g_interpolationKernelsPlain;
}

void TComInterpolationFilter::forcePlainKernels(bool plain)
{
  s_forcePlainInterpolationKernels = plain;
}

template <int N, bool isVertical, bool isFirst, bool isLast>
void TComInterpolationFilter::applyTaps(int bitDepth, const Pel* src, int srcStride, Pel* dst, int dstStride,
                                        int width, int height, const TFilterCoeff* coeff, ComponentID compID)
{
  static_assert(N == NTAPS_LUMA || N == NTAPS_CHROMA || N == NTAPS_BILINEAR, "8, 4 or 2 taps");
  static_assert(isVertical || isFirst, "the horizontal pass is always a first pass");
  int offset = 0;
  int shift = 0;
  getPassRounding(isFirst, isLast, bitDepth, offset, shift);
  // Passes that write intermediate samples hand over clip = false (isLast), so their zero bounds
  // are not used.
  const Pel lowerBound = isLast ? Pel(g_ClipParam.min(compID)) : Pel(0);
  const Pel upperBound = isLast ? Pel(g_ClipParam.max(compID)) : Pel(0);
  // Steps back 3, 1 or 0 samples or rows for 8, 4 or 2 taps, so that the kernel's first tap meets
  // the first sample of the footprint.
  const ptrdiff_t tapsBefore = (N / 2 - 1) * ptrdiff_t(isVertical ? srcStride : 1);
  kernelsForBitDepth(bitDepth).get(N, isVertical)(src - tapsBefore, srcStride, dst, dstStride, coeff, width, height,
                                                   isLast, lowerBound, upperBound, offset, shift);
}

#define VEX_INSTANTIATE_APPLY_TAPS(N, isVertical, isFirst, isLast)                                                 \
  template void TComInterpolationFilter::applyTaps<N, isVertical, isFirst, isLast>(                                \
    int, const Pel*, int, Pel*, int, int, int, const TFilterCoeff*, ComponentID);
// The body of applyTaps() is visible only in this source file, so callers elsewhere link to these
// instances. A horizontal pass with isFirst false is left out because the static_assert rejects
// it; a new tap count needs its own line below.
#define VEX_INSTANTIATE_APPLY_TAPS_OF(N)            \
  VEX_INSTANTIATE_APPLY_TAPS(N, false, true, true)  \
  VEX_INSTANTIATE_APPLY_TAPS(N, false, true, false) \
  VEX_INSTANTIATE_APPLY_TAPS(N, true, true, true)   \
  VEX_INSTANTIATE_APPLY_TAPS(N, true, true, false)  \
  VEX_INSTANTIATE_APPLY_TAPS(N, true, false, true)  \
  VEX_INSTANTIATE_APPLY_TAPS(N, true, false, false)
VEX_INSTANTIATE_APPLY_TAPS_OF(NTAPS_LUMA)
VEX_INSTANTIATE_APPLY_TAPS_OF(NTAPS_CHROMA)
VEX_INSTANTIATE_APPLY_TAPS_OF(NTAPS_BILINEAR)
#undef VEX_INSTANTIATE_APPLY_TAPS_OF
#undef VEX_INSTANTIATE_APPLY_TAPS

void TComInterpolationFilter::copyIntegerPosition(int bitDepth, const Pel* src, int srcStride, Pel* dst,
                                                  int dstStride, int width, int height, bool isFirst, bool isLast,
                                                  ComponentID compID)
{
  // Input and output have the same format here, ordinary or intermediate, so no conversion is due.
  // copyBlockBytes() is given strides and width in bytes.
  if (isFirst == isLast)
  {
    copyBlockBytes(dst, dstStride * int(sizeof(Pel)), src, srcStride * int(sizeof(Pel)), width * int(sizeof(Pel)),
                   height);
    return;
  }
  const int headroom = getIntermediateHeadroom(bitDepth);
  if (isFirst)
  {
    shiftBlockToIntermediate(src, srcStride, dst, dstStride, width, height, headroom);
  }
  else
  {
    shiftBlockFromIntermediate(src, srcStride, dst, dstStride, width, height, headroom,
                               Pel(g_ClipParam.min(compID)), Pel(g_ClipParam.max(compID)), compID);
  }
}

void TComInterpolationFilter::interpolateHorizontal(ComponentID compID, const Pel* src, int srcStride, Pel* dst,
                                                    int dstStride, int width, int height, int frac, bool isLast,
                                                    ChromaFormat fmt, int bitDepth, int lumaFilter)
{
  // Row 0 has the single tap 64, so filtering would give the same values before clipping; the copy
  // also reads no samples outside the block.
  if (frac == 0)
  {
    copyIntegerPosition(bitDepth, src, srcStride, dst, dstStride, width, height, true, isLast, compID);
    return;
  }
  const int csx = getComponentScaleX(compID, fmt);
  if (isChroma(compID))
  {
    assert(frac >=0 && csx<2 && (frac<<(1-csx)) < (CHROMA_INTERPOLATION_FILTER_SUB_SAMPLE_POSITIONS<<Orlan_AZ07_MV_ADD_PRECISION_BIT_FOR_STORE));
  }
  const TapRow taps = selectTaps(compID, frac, csx, lumaFilter);
  if (isLast)
  {
    applyTapRow<false, true, true>(taps, bitDepth, src, srcStride, dst, dstStride, width, height, compID);
  }
  else
  {
    applyTapRow<false, true, false>(taps, bitDepth, src, srcStride, dst, dstStride, width, height, compID);
  }
}

// After a horizontal pass, src is that pass's output, which must include the extra rows of the
// vertical taps: for 8 taps, 3 rows above the block and 4 below, height + 7 in all.
void TComInterpolationFilter::interpolateVertical(ComponentID compID, const Pel* src, int srcStride, Pel* dst,
                                                  int dstStride, int width, int height, int frac, bool isFirst,
                                                  bool isLast, ChromaFormat fmt, int bitDepth, int lumaFilter)
{
  if (frac == 0)
  {
    copyIntegerPosition(bitDepth, src, srcStride, dst, dstStride, width, height, isFirst, isLast, compID);
    return;
  }
  // In 4:2:2 this is 0 while the horizontal scale is 1, so the same chroma phase can pick
  // different rows in the two directions.
  const int csy = getComponentScaleY(compID, fmt);
  if (isChroma(compID))
  {
    assert(frac >=0 && csy<2 && (frac<<(1-csy)) < (CHROMA_INTERPOLATION_FILTER_SUB_SAMPLE_POSITIONS<<Orlan_AZ07_MV_ADD_PRECISION_BIT_FOR_STORE));
  }
  const TapRow taps = selectTaps(compID, frac, csy, lumaFilter);
  if (isFirst && isLast)
  {
    applyTapRow<true, true, true>(taps, bitDepth, src, srcStride, dst, dstStride, width, height, compID);
  }
  else if (isFirst)
  {
    applyTapRow<true, true, false>(taps, bitDepth, src, srcStride, dst, dstStride, width, height, compID);
  }
  else if (isLast)
  {
    applyTapRow<true, false, true>(taps, bitDepth, src, srcStride, dst, dstStride, width, height, compID);
  }
  else
  {
    // The result stays intermediate, ready for averaging or weighting with another prediction.
    applyTapRow<true, false, false>(taps, bitDepth, src, srcStride, dst, dstStride, width, height, compID);
  }
}
