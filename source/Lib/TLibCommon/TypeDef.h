#pragma once
// Basic types and enumerations shared by every library of the codec.

#include <cstdint>
#include <cstddef>

// Every sample buffer holds signed 16-bit samples, whatever the bit depth;
// residual blocks use the same type.
typedef int16_t Pel;
// Transform coefficients and intermediate transform values.
typedef int32_t TCoeff;
// Distortion sums.
typedef uint64_t Distortion;

enum ChromaFormat
{
  CHROMA_400 = 0,
  CHROMA_420 = 1,
  CHROMA_422 = 2,
  CHROMA_444 = 3,
  NUM_CHROMA_FORMAT = 4
};

enum ComponentID
{
  COMPONENT_Y = 0,
  COMPONENT_Cb = 1,
  COMPONENT_Cr = 2,
  MAX_NUM_COMPONENT = 3
};

enum ChannelType
{
  CHANNEL_TYPE_LUMA = 0,
  CHANNEL_TYPE_CHROMA = 1,
  MAX_NUM_CHANNEL_TYPE = 2
};

// Scan types of coefficient blocks.
enum COEFF_SCAN_TYPE
{
  SCAN_DIAG = 0,
  SCAN_HOR = 1,
  SCAN_VER = 2,
  SCAN_NUMBER_OF_TYPES = 3
};

// Coefficient scans are either over the whole block or by coefficient groups.
enum COEFF_SCAN_GROUPING
{
  SCAN_UNGROUPED = 0,
  SCAN_GROUPED_4x4 = 1,
  SCAN_NUMBER_OF_GROUP_TYPES = 2
};

// Colour-space conversion of the encoder input (and its inverse on output).
enum InputColourSpaceConversion
{
  IPCOLOURSPACE_UNCHANGED = 0,
  IPCOLOURSPACE_YCbCrtoYCrCb = 1,
  IPCOLOURSPACE_YCbCrtoYYY = 2,
  IPCOLOURSPACE_RGBtoGBR = 3,
  NUMBER_INPUT_COLOUR_SPACE_CONVERSIONS = 4
};

// Decoded-picture hash methods as numbered in the hash SEI message.
enum HashType
{
  HASHTYPE_MD5 = 0,
  HASHTYPE_CRC = 1,
  HASHTYPE_CHECKSUM = 2,
  HASHTYPE_NONE = 3,
  NUMBER_OF_HASHTYPES = 4
};

// NAL unit types (the 6-bit type of the NAL unit header).
enum NalUnitType
{
  NAL_UNIT_CODED_SLICE_TRAIL_N = 0,
  NAL_UNIT_CODED_SLICE_TRAIL_R = 1,
  NAL_UNIT_CODED_SLICE_TSA_N = 2,
  NAL_UNIT_CODED_SLICE_TSA_R = 3,
  NAL_UNIT_CODED_SLICE_STSA_N = 4,
  NAL_UNIT_CODED_SLICE_STSA_R = 5,
  NAL_UNIT_CODED_SLICE_RADL_N = 6,
  NAL_UNIT_CODED_SLICE_RADL_R = 7,
  NAL_UNIT_CODED_SLICE_RASL_N = 8,
  NAL_UNIT_CODED_SLICE_RASL_R = 9,
  NAL_UNIT_RESERVED_VCL_N10 = 10,
  NAL_UNIT_RESERVED_VCL_R11 = 11,
  NAL_UNIT_RESERVED_VCL_N12 = 12,
  NAL_UNIT_RESERVED_VCL_R13 = 13,
  NAL_UNIT_RESERVED_VCL_N14 = 14,
  NAL_UNIT_RESERVED_VCL_R15 = 15,
  NAL_UNIT_CODED_SLICE_BLA_W_LP = 16,
  NAL_UNIT_CODED_SLICE_BLA_W_RADL = 17,
  NAL_UNIT_CODED_SLICE_BLA_N_LP = 18,
  NAL_UNIT_CODED_SLICE_IDR_W_RADL = 19,
  NAL_UNIT_CODED_SLICE_IDR_N_LP = 20,
  NAL_UNIT_CODED_SLICE_CRA = 21,
  NAL_UNIT_RESERVED_IRAP_VCL22 = 22,
  NAL_UNIT_RESERVED_IRAP_VCL23 = 23,
  NAL_UNIT_RESERVED_VCL24 = 24,
  NAL_UNIT_RESERVED_VCL31 = 31,
  NAL_UNIT_VPS = 32,
  NAL_UNIT_SPS = 33,
  NAL_UNIT_PPS = 34,
  NAL_UNIT_ACCESS_UNIT_DELIMITER = 35,
  NAL_UNIT_EOS = 36,
  NAL_UNIT_EOB = 37,
  NAL_UNIT_FILLER_DATA = 38,
  NAL_UNIT_PREFIX_SEI = 39,
  NAL_UNIT_SUFFIX_SEI = 40,
  NAL_UNIT_RESERVED_NVCL41 = 41,
  NAL_UNIT_RESERVED_NVCL47 = 47,
  NAL_UNIT_UNSPECIFIED_48 = 48,
  NAL_UNIT_UNSPECIFIED_63 = 63,
  NAL_UNIT_INVALID = 64
};

// Adaptive clipping record: per component {minimum, maximum} of the samples that
// prediction and reconstruction may produce. Every clipping kernel clips to the
// pair of its component, not to the bit-depth range.
struct ClipParam
{
  bool isActive = false;        // adaptive clipping enabled for luma
  bool isChromaActive = false;  // adaptive clipping enabled for chroma
  int32_t Y[2] = { 0, 255 };
  int32_t U[2] = { 0, 255 };
  int32_t V[2] = { 0, 255 };

  int32_t min(ComponentID c) const { return c == COMPONENT_Y ? Y[0] : (c == COMPONENT_Cb ? U[0] : V[0]); }
  int32_t max(ComponentID c) const { return c == COMPONENT_Y ? Y[1] : (c == COMPONENT_Cb ? U[1] : V[1]); }
  void setRange(ComponentID c, int32_t lo, int32_t hi)
  {
    int32_t* p = c == COMPONENT_Y ? Y : (c == COMPONENT_Cb ? U : V);
    p[0] = lo;
    p[1] = hi;
  }

  static int nbBitsY;   // internal luma bit depth
  static int nbBitsUV;  // internal chroma bit depth
  static int cquantiz;  // shift of the coded clip bounds, 0 to 6
};

// The process-wide clipping bounds read by every clipping kernel.
extern ClipParam g_ClipParam;

// Process-wide internal bit depths, set once by the configuration.
extern int g_internalBitDepthLuma;
extern int g_internalBitDepthChroma;

// Instruction-set forms of the vector kernels. Each kernel stage gathers its kernels in
// a table of function pointers with one table per form; the plain form is the scalar
// reference that every other form matches bit for bit.
enum KernelIsa
{
  KERNEL_ISA_PLAIN = 0,
  KERNEL_ISA_SSE41 = 1,
  KERNEL_ISA_AVX2 = 2,
  NUM_KERNEL_ISAS = 3
};

// ---- Block rectangles ----

// A rectangle of one component, in samples of that component: its size and the offset of
// its top-left sample inside the block it belongs to (for a transform unit, its CU).
struct TComRectangle
{
  uint32_t width;
  uint32_t height;
  uint32_t x0;
  uint32_t y0;
};

// ---- High-level syntax and encoder configuration: slice types, reference lists, profiles,
// levels, cost and scaling-list modes, GOP entries, windows ----

#include <utility>
#include <vector>

enum SliceType
{
  B_SLICE = 0,
  P_SLICE = 1,
  I_SLICE = 2,
  NUMBER_OF_SLICE_TYPES = 3
};

enum RefPicList
{
  REF_PIC_LIST_0 = 0,
  REF_PIC_LIST_1 = 1,
  NUM_REF_PIC_LIST_01 = 2,
  REF_PIC_LIST_X = 100  // either list, resolved by the caller
};

// Profiles as signalled; every range-extensions profile is MAINREXT.
namespace Profile
{
enum Name
{
  NONE = 0,
  MAIN = 1,
  MAIN10 = 2,
  MAINSTILLPICTURE = 3,
  MAINREXT = 4,
  HIGHTHROUGHPUTREXT = 5
};
}

namespace Level
{
enum Tier
{
  MAIN = 0,
  HIGH = 1
};

// The level number times 30.
enum Name
{
  NONE = 0,
  LEVEL1 = 30,
  LEVEL2 = 60,
  LEVEL2_1 = 63,
  LEVEL3 = 90,
  LEVEL3_1 = 93,
  LEVEL4 = 120,
  LEVEL4_1 = 123,
  LEVEL5 = 150,
  LEVEL5_1 = 153,
  LEVEL5_2 = 156,
  LEVEL6 = 180,
  LEVEL6_1 = 183,
  LEVEL6_2 = 186,
  LEVEL8_5 = 255
};
}  // namespace Level

// How the rate-distortion cost weighs bits against distortion: only the lossy mode
// (0) prices bits by lambda; the lossless modes work in the bit domain.
enum CostMode
{
  COST_STANDARD_LOSSY = 0,
  COST_SEQUENCE_LEVEL_LOSSLESS = 1,
  COST_LOSSLESS_CODING = 2,
  COST_MIXED_LOSSLESS_LOSSY_CODING = 3
};

enum ScalingListMode
{
  SCALING_LIST_OFF = 0,        // flat
  SCALING_LIST_DEFAULT = 1,    // the default matrices
  SCALING_LIST_FILE_READ = 2   // matrices read from the scaling-list file
};

enum LumaLevelToDQPMode
{
  LUMALVL_TO_DQP_DISABLED = 0,
  LUMALVL_TO_DQP_AVG_METHOD = 1,  // delta QP from the average luma of the CU
  LUMALVL_TO_DQP_NUM_MODES = 2
};

// Delta QP by luma level: (luma level, delta QP) pairs in increasing luma order.
struct LumaLevelToDeltaQPMapping
{
  LumaLevelToDQPMode mode = LUMALVL_TO_DQP_DISABLED;
  std::vector<std::pair<int, int>> mapping;

  bool isEnabled() const { return mode != LUMALVL_TO_DQP_DISABLED; }
};

// One picture position of the GOP structure. A configuration holds 64: the configured
// GOP first, then the extra reference picture sets of the pictures at the start of the
// sequence. A constructed entry (POC -1) is unused.
struct GOPEntry
{
  static constexpr int MAX_REF_PICS = 16;  // capacity of the reference arrays
  static constexpr int MAX_REF_IDC = 17;   // capacity of the inter-RPS idc array (references + 1)

  int m_POC = -1;
  int m_QPOffset = 0;
  double m_QPOffsetModelOffset = 0.0;
  double m_QPOffsetModelScale = 0.0;
  double m_QPFactor = 0.0;
  int m_tcOffsetDiv2 = 0;
  int m_betaOffsetDiv2 = 0;
  int m_temporalId = 0;
  bool m_refPic = false;
  int m_numRefPicsActive = 0;
  char m_sliceType = 'P';
  int m_numRefPics = 0;
  int m_referencePics[MAX_REF_PICS] = {};  // POC deltas
  int m_usedByCurrPic[MAX_REF_PICS] = {};  // 0 or 1
  int m_interRPSPrediction = 0;            // 0 none, 1 explicit, 2 automatic
  int m_deltaRPS = 0;
  int m_numRefIdc = 0;
  int m_refIdc[MAX_REF_IDC] = {};
  bool m_isEncoded = false;
};

// Scaling-list block sizes by size id.
enum ScalingListSize
{
  SCALING_LIST_2x2 = 0,
  SCALING_LIST_4x4 = 1,
  SCALING_LIST_8x8 = 2,
  SCALING_LIST_16x16 = 3,
  SCALING_LIST_32x32 = 4,
  SCALING_LIST_64x64 = 5,
  SCALING_LIST_128x128 = 6,
  SCALING_LIST_SIZE_NUM = 7
};

// A cropping window: offsets in luma samples from each picture edge.
class Window
{
public:
  Window() {}
  virtual ~Window() {}

  bool getWindowEnabledFlag() const { return m_enabledFlag; }
  void setWindowEnabledFlag(bool b) { m_enabledFlag = b; }
  int getWindowLeftOffset() const { return m_winLeftOffset; }
  int getWindowRightOffset() const { return m_winRightOffset; }
  int getWindowTopOffset() const { return m_winTopOffset; }
  int getWindowBottomOffset() const { return m_winBottomOffset; }
  // Sets the four offsets and enables the window.
  void setWindow(int left, int right, int top, int bottom)
  {
    m_enabledFlag = true;
    m_winLeftOffset = left;
    m_winRightOffset = right;
    m_winTopOffset = top;
    m_winBottomOffset = bottom;
  }
  void resetWindow() { *this = Window(); }

private:
  bool m_enabledFlag = false;
  int m_winLeftOffset = 0;
  int m_winRightOffset = 0;
  int m_winTopOffset = 0;
  int m_winBottomOffset = 0;
};

// ---- Coding-unit records ----

// Prediction mode of a partition; MODE_NONE marks a partition that no mode test has
// decided yet.
enum PredMode
{
  MODE_INTER = 0,
  MODE_INTRA = 1,
  MODE_NONE = 2
};

// ---- Compile-time switches ----

// The codec is built without these: samples are 16-bit, the forward transform keeps its
// normal precision, and neither the decoder's bit statistics nor best-effort decoding
// are compiled in. The encoder reports their values at start-up.
#ifndef RExt__DECODER_DEBUG_BIT_STATISTICS
#define RExt__DECODER_DEBUG_BIT_STATISTICS 0
#endif
#ifndef RExt__HIGH_BIT_DEPTH_SUPPORT
#define RExt__HIGH_BIT_DEPTH_SUPPORT 0
#endif
#ifndef RExt__HIGH_PRECISION_FORWARD_TRANSFORM
#define RExt__HIGH_PRECISION_FORWARD_TRANSFORM 0
#endif
#ifndef O0043_BEST_EFFORT_DECODING
#define O0043_BEST_EFFORT_DECODING 0
#endif
