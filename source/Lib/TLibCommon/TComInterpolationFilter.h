#pragma once
// Sub-sample interpolation: the samples of a block at a fractional position of a
// reference plane, by one horizontal and one vertical filter pass. Luma uses an 8-tap
// filter at 1/16 sample (or, for FRUC, a 2-tap bilinear one), chroma a 4-tap filter at
// 1/32 sample.
//
// Each pass reads ordinary samples (a first pass) or intermediate samples, and writes
// ordinary samples (a last pass) or intermediate samples. Intermediate samples are
// 16-bit values at 14-bit precision with an offset of -8192: a sample s of bit depth B
// is (s << headroom) - 8192, headroom = max(2, 14 - B). They carry a first pass's
// result to the second pass, and a prediction on to bi-prediction averaging and
// weighted prediction. They are exact for bit depths up to 12; above that the
// formulas stay the same and values that leave 16 bits wrap.
//
// Passes that write ordinary samples clip them to the component's g_ClipParam bounds,
// never to the bit-depth range; a phase-0 copy of ordinary samples does not clip.
//
// The filter holds no state: every operation is static and reads only the constant
// tables below and g_ClipParam, so instances may be copied and shared freely. No pass
// allocates; the caller owns every buffer. Pointers address 16-bit samples, strides
// are in samples, and width and height are those of the block written. A pass reads
// N/2 - 1 samples (rows) before and N/2 after the block in its direction, N being
// the filter's number of taps.

#include "CommonDef.h"
#include "TComInterpolationKernels.h"
#include "TComMotionInfo.h"
#include "TComUtils.h"

static const int LUMA_INTERPOLATION_FILTER_SUB_SAMPLE_POSITIONS = 4;    // quarter-sample phases of coded vectors
static const int CHROMA_INTERPOLATION_FILTER_SUB_SAMPLE_POSITIONS = 8;  // eighth-sample phases of coded vectors
static const int NUM_LUMA_INTERPOLATION_PHASES =
  LUMA_INTERPOLATION_FILTER_SUB_SAMPLE_POSITIONS << Orlan_AZ07_MV_ADD_PRECISION_BIT_FOR_STORE;  // 16
static const int NUM_CHROMA_INTERPOLATION_PHASES =
  CHROMA_INTERPOLATION_FILTER_SUB_SAMPLE_POSITIONS << Orlan_AZ07_MV_ADD_PRECISION_BIT_FOR_STORE;  // 32
static const int NTAPS_LUMA = 8;
static const int NTAPS_CHROMA = 4;
static const int NTAPS_BILINEAR = 2;
static const int INTERP_FILTER_PRECISION = 6;         // taps of every phase sum to 1 << 6
static const int INTERP_INTERMEDIATE_PRECISION = 14;  // bits of an intermediate sample
static const int INTERP_INTERMEDIATE_OFFSET = IF_INTERNAL_OFFS;  // 8192
// Bit depths whose passes run the vector kernels; deeper samples use the plain loops.
static const int INTERP_MAX_VECTOR_BIT_DEPTH = 10;

// Taps by luma phase in 1/16 sample; row 16 - p is row p reversed.
extern const TFilterCoeff g_lumaInterpolationTaps[NUM_LUMA_INTERPOLATION_PHASES][NTAPS_LUMA];
// Taps by chroma phase in 1/32 sample; row 32 - p is row p reversed.
extern const TFilterCoeff g_chromaInterpolationTaps[NUM_CHROMA_INTERPOLATION_PHASES][NTAPS_CHROMA];
// Bilinear taps by luma phase in 1/16 sample: (64 - 4p, 4p).
extern const TFilterCoeff g_bilinearInterpolationTaps[NUM_LUMA_INTERPOLATION_PHASES][NTAPS_BILINEAR];

class TComInterpolationFilter
{
public:
  // Horizontal pass, always a first pass: src holds ordinary samples. isLast makes the
  // output ordinary samples, otherwise intermediate. frac is the phase: 0..15 for luma,
  // for chroma in 1/32 sample where the plane is subsampled horizontally, else in
  // 1/16 sample (then doubled to index the 1/32 table). lumaFilter 1 selects the
  // bilinear filter for luma, any other value the 8-tap filter; chroma ignores it.
  static void interpolateHorizontal(ComponentID compID, const Pel* src, int srcStride, Pel* dst, int dstStride,
                                    int width, int height, int frac, bool isLast, ChromaFormat fmt, int bitDepth,
                                    int lumaFilter = 0);

  // Vertical pass; isFirst says that src holds ordinary samples, else intermediate.
  // frac as above, chroma subsampled vertically only in 4:2:0.
  static void interpolateVertical(ComponentID compID, const Pel* src, int srcStride, Pel* dst, int dstStride,
                                  int width, int height, int frac, bool isFirst, bool isLast, ChromaFormat fmt,
                                  int bitDepth, int lumaFilter = 0);

  // The phase-0 pass: a copy when isFirst equals isLast, else the conversion to or
  // from intermediate samples (the latter rounded and clipped to compID's bounds).
  static void copyIntegerPosition(int bitDepth, const Pel* src, int srcStride, Pel* dst, int dstStride, int width,
                                  int height, bool isFirst, bool isLast, ComponentID compID);

  // One filter pass of N taps (8, 4 or 2) with one table row, for callers that
  // choose the taps themselves (whole-picture phase planes, the encoder's
  // refinement planes). src points at the block's first sample, as for the passes
  // above. compID chooses the clipping bounds of passes that write ordinary samples.
  // Bit depths up to 10 run the vector kernels, deeper ones the plain loops.
  template <int N, bool isVertical, bool isFirst, bool isLast>
  static void applyTaps(int bitDepth, const Pel* src, int srcStride, Pel* dst, int dstStride, int width,
                        int height, const TFilterCoeff* coeff, ComponentID compID);

  // Headroom of the intermediate format at a bit depth: max(2, 14 - bitDepth).
  static int getIntermediateHeadroom(int bitDepth);

  // Rounding offset and shift of a pass kind at a bit depth, as the kernels take them:
  //   first and last:  32, 6
  //   first only:      -(8192 << (6 - headroom)), 6 - headroom  (a floor, no rounding)
  //   last only:       (1 << (5 + headroom)) + (8192 << 6), 6 + headroom
  //   neither:         0, 6                                      (a floor)
  static void getPassRounding(bool isFirst, bool isLast, int bitDepth, int& offset, int& shift);

  // The kernel table that a pass of this bit depth runs.
  static const InterpolationKernels& kernelsForBitDepth(int bitDepth);
  // Benchmarks only: with plain set, every pass runs the plain kernels.
  static void forcePlainKernels(bool plain);
};
