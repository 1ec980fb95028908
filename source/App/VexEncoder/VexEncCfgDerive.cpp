// The derived settings of the encoder configuration: owned file names, frame counts,
// tiles, bit depths, chroma formats, the process-wide clipping values, the profile
// constraints, the conformance window, the delta-QP array, the SAO offset shifts, the
// luma-level delta-QP table, the SEI payload arrays and the maximum CU depth.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TLibCommon/TComRom.h"
#include "VexEncCfg.h"

namespace
{
// Turns parsed option values into the settings the encoder runs with. deriveSettings drives the
// work: it copies the file names, then calls one derive step per topic, and later steps read
// members that earlier ones wrote. Frame counts come before the delta-QP array, and bit depths and
// chroma formats before clipping, profile constraints, conformance window and SAO shifts. The
// helpers in the unnamed namespace make owned copies and read option lists with a fallback for
// missing entries. Besides the members of VexEncCfg, the clipping step writes globals and static
// ClipParam fields that the whole process shares.
char* copyOrNull(const std::string& text)
{
  // An empty option counts as not given. Later code tests for nullptr, as readDeltaQPFile does, so
  // an empty string must not become a non-null pointer.
  if (text.empty())
  {
    return nullptr;
  }
  // The extra byte holds the terminating zero, which c_str() supplies and memcpy copies. The
  // caller owns the array and has to free it with delete[].
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// Configuration errors that are reported on standard output.
[[noreturn]] void failOnStdout(const char* message)
{
  // With a FatalErrorScope open the error travels as an exception and nothing is printed here.
  // Without one the message goes to standard output and the process ends with status 1. Neither
  // path returns, so callers need no code after the call.
  if (FatalErrorScope::isOpen())
  {
    throw VexFatalError(message);
  }
  std::fputs(message, stdout);
  std::fflush(stdout);
  std::exit(1);
}

// An array of count ints taking the list's values, fill past the end of the list.
template <typename T>
int* makeArrayFromList(const px::program_options_lite::SMultiValueInput<T>& list, size_t count, int fill)
{
  // The caller owns the array. List values past count are ignored and missing ones become fill:
  // the list 5, 6 with count 4 and fill 0 gives 5, 6, 0, 0.
  int* array = new int[count];
  for (size_t i = 0; i < count; i++)
  {
    array[i] = i < list.size() ? (int)list[i] : fill;
  }
  return array;
}

// T is deduced from both the list and the fallback, so the fallback must have exactly the element
// type: false for a list of flags, 0 for a list of int. A mismatch does not compile.
template <typename T>
T listValueOr(const px::program_options_lite::SMultiValueInput<T>& list, size_t index, T fallback)
{
  return index < list.size() ? list[index] : fallback;
}

// Zero stands for "not set", so a setting that goes through here cannot ask for a real 0. A source
// that is itself 0 leaves the value at 0.
void takeIfZero(int& value, int source)
{
  if (value == 0)
  {
    value = source;
  }
}

// The tile sizes of explicit spacing: exactly numMinus1 of them (the last tile takes the
// rest). Uniform spacing, or a single tile, gives none.
std::vector<unsigned> explicitTileSizes(bool uniformSpacing, int numMinus1,
                                        const px::program_options_lite::SMultiValueInput<unsigned>& sizes,
                                        const char* tooManyMessage, const char* tooFewMessage)
{
  // This test also protects the casts below: a negative numMinus1 turned into size_t would become
  // a huge count.
  if (uniformSpacing || numMinus1 <= 0)
  {
    return std::vector<unsigned>();
  }
  // The two messages differ, so too many and too few sizes are tested apart. Past both tests the
  // list holds exactly numMinus1 entries; for 4 columns that is 3 widths.
  if (sizes.size() > (size_t)numMinus1)
  {
    failOnStdout(tooManyMessage);
  }
  if (sizes.size() < (size_t)numMinus1)
  {
    failOnStdout(tooFewMessage);
  }
  return sizes.getValues();
}

// Conformance-window units of each chroma format, in luma samples.
const int WINDOW_UNIT_X[NUM_CHROMA_FORMAT] = { 1, 2, 2, 1 };
// Both tables are indexed by the ChromaFormat value, so their order has to follow that
// enumeration.
const int WINDOW_UNIT_Y[NUM_CHROMA_FORMAT] = { 1, 2, 1, 1 };

// The SEI syntax codes the number of tone-map pivots in 16 bits.
const int MAX_TONE_MAP_PIVOTS = 65535;
}  // namespace

// Both bounds are inclusive. If minimum exceeds maximum, a value below minimum gives minimum, so
// callers should pass an ordered range.
int clampToRange(int minimum, int maximum, int value)
{
  return value < minimum ? minimum : (value > maximum ? maximum : value);
}

// Chooses the smallest constraint pair by walking from the most demanding case down: extended
// precision or 16 bits, then the general tools, then colour, then monochrome. Both results go out
// through the reference parameters, and each path sets both. Example: 8-bit 4:2:0 without tools,
// chroma QP adjustment or the intra constraint gives 4:2:0 with a depth of 12.
void deriveRextConstraints(bool usingGeneralRExtTools, bool usingChromaQPAdjustment, bool usingExtendedPrecision,
                           bool intraConstraintFlag, int maxBitDepth, ChromaFormat chromaFormat,
                           unsigned& bitDepthConstraint, ChromaFormat& chromaFormatConstraint)
{
  // Round the bit depth up to one that a profile offers.
  int bitDepth = maxBitDepth;
  // Nine bits become 10 and 11 become 12. Anything above 12 becomes 16, which then takes the first
  // branch below whatever the tools are.
  if (bitDepth <= 8)
  {
    bitDepth = 8;
  }
  else if (bitDepth <= 10)
  {
    bitDepth = 10;
  }
  else if (bitDepth <= 12)
  {
    bitDepth = 12;
  }
  else
  {
    bitDepth = 16;
  }

  if (usingExtendedPrecision || bitDepth == 16)
  {
    bitDepthConstraint = 16;
    // Monochrome stays 4:0:0 only without the intra constraint; with it the constraint rises to
    // 4:4:4.
    chromaFormatConstraint = (intraConstraintFlag || chromaFormat != CHROMA_400) ? CHROMA_444 : CHROMA_400;
  }
  else if (usingGeneralRExtTools)
  {
    // The general tools put colour formats, and intra-constrained monochrome, under 4:4:4 at the
    // rounded depth. Other monochrome goes to 4:0:0 at 16 bits.
    if (chromaFormat != CHROMA_400 || intraConstraintFlag)
    {
      bitDepthConstraint = bitDepth;
      chromaFormatConstraint = CHROMA_444;
    }
    else
    {
      bitDepthConstraint = 16;
      chromaFormatConstraint = CHROMA_400;
    }
  }
  else if (chromaFormat != CHROMA_400)
  {
    bitDepthConstraint = bitDepth;
    chromaFormatConstraint = chromaFormat;
    // The order of these three tests matters, since each looks at what the previous one left. Take
    // 4:2:0 at 8 bits with chroma QP adjustment: the format becomes 4:2:2, the second test then
    // lifts the depth to 10, and the third no longer applies because the format is not 4:2:0 any
    // more.
    if (chromaFormatConstraint == CHROMA_420 && usingChromaQPAdjustment)
    {
      chromaFormatConstraint = CHROMA_422;
    }
    if (chromaFormatConstraint == CHROMA_422 && bitDepthConstraint == 8)
    {
      bitDepthConstraint = 10;
    }
    if (chromaFormatConstraint == CHROMA_420 && !intraConstraintFlag)
    {
      bitDepthConstraint = 12;
    }
  }
  else if (!intraConstraintFlag)
  {
    // Monochrome without the intra constraint knows just two depths here: 8 stays 8, while 10 and
    // 12 both give 12.
    chromaFormatConstraint = CHROMA_400;
    bitDepthConstraint = bitDepth == 8 ? 8 : 12;
  }
  else
  {
    // Intra-constrained monochrome is placed under the 4:2:0 constraint at the rounded depth.
    chromaFormatConstraint = CHROMA_420;
    bitDepthConstraint = bitDepth;
  }
}

// The order of the calls is part of the contract. readDeltaQPFile, for instance, needs the file
// name copied here, the frame count from deriveFrameCounts and the array from makeDeltaQPArray.
void VexEncCfg::deriveSettings(const OptionValues& values)
{
  // Has to stay first: the assignments below overwrite the pointer members without looking at
  // their old values.
  releaseOwnedData();

  m_strongIntraSmoothing = false;

  m_pchInputFile = copyOrNull(values.inputFileName);
  m_pchBitstreamFile = copyOrNull(values.bitstreamFileName);
  m_pchReconFile = copyOrNull(values.reconFileName);
  m_pchPreciseLogFile = copyOrNull(values.preciseLogFileName);
  m_pchdQPFile = copyOrNull(values.dQPFileName);
  m_pchCNNModelPrefix = copyOrNull(values.cnnModelPrefix);
  m_pchDLFramework = copyOrNull(values.dlFramework);
  m_pchWorkingMode = copyOrNull(values.workingMode);
  // A negative GPU number falls back to device 0.
  m_gpuId = values.gpuId >= 0 ? values.gpuId : 0;

  deriveFrameCounts();
  deriveTiles(values);
  m_pchScalingListFile = copyOrNull(values.scalingListFileName);
  deriveBitDepthsAndChromaFormats(values);
  setClippingValues();
  deriveProfileConstraints(values);
  m_inputColourSpaceConvert = parseColourSpaceConversion(values.inputColourSpaceConvert.c_str());
  deriveConformanceWindow();
  makeDeltaQPArray();
  deriveSaoOffsetBitShifts(values);
  deriveLumaLevelToDeltaQP(values);
  readDeltaQPFile();
  deriveSeiPayloads(values);
}

// Converts the input frame count into coded pictures. Subsampling is applied before the doubling
// for fields: 10 frames at a ratio of 4 give (10 + 3) / 4 = 3 frames, and 6 pictures with field
// coding.
void VexEncCfg::deriveFrameCounts()
{
  // Refused here already: the frame count and the delta-QP array divide by it.
  VEX_CHECK(m_temporalSubsampleRatio >= 1, "Error: Temporal subsample rate must be no less than 1");

  // Coded pictures: every TemporalSubsampleRatio-th input frame, rounding up. A count of
  // 0 or less stays as given for the parameter checks to refuse.
  if (m_framesToBeEncoded > 0)
  {
    // The sum is formed in 64 bits, so a frame count near the int limit does not overflow when the
    // ratio is added.
    m_framesToBeEncoded = (int)(((uint64_t)m_framesToBeEncoded + m_temporalSubsampleRatio - 1) / m_temporalSubsampleRatio);
  }
  // Each frame becomes two fields. From here on m_sourceHeight is the height of one field, and
  // m_sourceFrameHeight keeps the full frame: 1080 becomes 540 and 1080. The conformance window
  // step relies on this split.
  if (m_fieldCoding)
  {
    m_sourceFrameHeight = m_sourceHeight;
    m_sourceHeight >>= 1;
    m_framesToBeEncoded *= 2;
  }
}

void VexEncCfg::deriveTiles(const OptionValues& values)
{
  m_tileColumnWidth = explicitTileSizes(m_tileUniformSpacingFlag, m_numTileColumnsMinus1, values.tileColumnWidths,
                                        "The number of columns whose width are defined is larger than the allowed "
                                        "number of columns.\n",
                                        "The width of some columns is not defined.\n");
  m_tileRowHeight = explicitTileSizes(m_tileUniformSpacingFlag, m_numTileRowsMinus1, values.tileRowHeights,
                                      "The number of rows whose height are defined is larger than the allowed number "
                                      "of rows.\n",
                                      "The height of some rows is not defined.\n");
}

void VexEncCfg::deriveBitDepthsAndChromaFormats(const OptionValues& values)
{
  const int L = CHANNEL_TYPE_LUMA;
  const int C = CHANNEL_TYPE_CHROMA;
  // Each depth left at 0 takes the one it follows, in this order.
  takeIfZero(m_MSBExtendedBitDepth[L], m_inputBitDepth[L]);
  // The order carries a value down the chain. With just an input luma depth of 8 given, the
  // extended, internal, input chroma and output depths all end at 8. With an internal luma depth
  // of 10 given as well, internal chroma and both output depths become 10, and the extended depths
  // stay 8.
  takeIfZero(m_MSBExtendedBitDepth[C], m_MSBExtendedBitDepth[L]);
  takeIfZero(m_internalBitDepth[L], m_MSBExtendedBitDepth[L]);
  takeIfZero(m_internalBitDepth[C], m_internalBitDepth[L]);
  takeIfZero(m_inputBitDepth[C], m_inputBitDepth[L]);
  takeIfZero(m_outputBitDepth[L], m_internalBitDepth[L]);
  takeIfZero(m_outputBitDepth[C], m_internalBitDepth[C]);

  m_InputChromaFormatIDC = chromaFormatFromNumber(values.inputChromaFormat);
  // A chroma format of 0 means "same as the input file", so the input format must be settled
  // first.
  m_chromaFormatIDC = values.chromaFormatIDC != 0 ? chromaFormatFromNumber(values.chromaFormatIDC) : m_InputChromaFormatIDC;
}

// Checks both depths before it writes anything, then publishes them. Globals and static ClipParam
// fields belong to the process, so a second configuration replaces the values of the first.
void VexEncCfg::setClippingValues()
{
  const int lumaDepth = m_internalBitDepth[CHANNEL_TYPE_LUMA];
  const int chromaDepth = m_internalBitDepth[CHANNEL_TYPE_CHROMA];
  // The clipping ranges are (1 << depth) - 1; samples are 16-bit.
  VEX_CHECK(lumaDepth >= 1 && lumaDepth <= 16, "Error: InternalBitDepth must be in the range of 1 to 16 (it is %d)",
            lumaDepth);
  VEX_CHECK(chromaDepth >= 1 && chromaDepth <= 16,
            "Error: InternalBitDepthC must be in the range of 1 to 16 (it is %d)", chromaDepth);

  g_internalBitDepthLuma = lumaDepth;
  g_internalBitDepthChroma = chromaDepth;
  ClipParam::nbBitsY = lumaDepth;
  ClipParam::nbBitsUV = chromaDepth;

  // For a depth of 10 the range is 0 to 1023. Cb and Cr share the chroma depth.
  m_clipParam.setRange(COMPONENT_Y, 0, (1 << lumaDepth) - 1);
  m_clipParam.setRange(COMPONENT_Cb, 0, (1 << chromaDepth) - 1);
  m_clipParam.setRange(COMPONENT_Cr, 0, (1 << chromaDepth) - 1);

  // The coded clip bounds drop the extra internal precision in steps of 2 bits, at most 6.
  // An internal depth below the input depth gives no shift at all (a negative shift would
  // be undefined).
  const int extraBits =
    lumaDepth - std::max(m_inputBitDepth[CHANNEL_TYPE_LUMA], m_inputBitDepth[CHANNEL_TYPE_CHROMA]);
  // Subtracting the remainder rounds to an even number, and the clamp limits it. Internal 11 over
  // input 8 has 3 extra bits and gives 2; 16 over 8 has 8 and gives 6; an internal depth below the
  // input gives 0.
  ClipParam::cquantiz = clampToRange(0, 6, extraBits - extraBits % 2);
}

// Settles the profile first and its bit depth and chroma limits second. A constraint of 0 means
// "not given". Reads m_chromaFormatIDC and the internal depths, so deriveBitDepthsAndChromaFormats
// must have run.
void VexEncCfg::deriveProfileConstraints(const OptionValues& values)
{
  const int extendedProfile = values.extendedProfile;
  int chromaConstraintNumber;
  // Numbers in 1000 to 12316 pack an explicit range-extensions profile into decimal digits; other
  // values are plain profile names.
  if (extendedProfile < 1000 || extendedProfile > 12316)
  {
    m_profile = (Profile::Name)extendedProfile;
    chromaConstraintNumber = values.maxChromaFormatConstraint;
  }
  else
  {
    m_profile = Profile::MAINREXT;
    if (m_bitDepthConstraint != 0 || values.maxChromaFormatConstraint != 0)
    {
      vexFatal("Error: The bit depth and chroma format constraints are not used when an explicit RExt profile is "
               "specified");
    }
    // The last two digits are the bit depth, the hundreds digit the chroma format, the thousands
    // digit (2 or more) the intra constraint, and 10000 upward marks one picture only. So 2110
    // reads as 10 bits, 4:2:0, intra, and 12316 as 16 bits, 4:4:4, intra, one picture.
    m_bitDepthConstraint = extendedProfile % 100;
    // The remainder strips the one-picture digit first; otherwise every number from 10000 up would
    // count as intra.
    m_intraConstraintFlag = (extendedProfile % 10000) >= 2000;
    m_onePictureOnlyConstraintFlag = extendedProfile >= 10000;
    switch ((extendedProfile / 100) % 10)
    {
    case 0: chromaConstraintNumber = 400; break;
    case 1: chromaConstraintNumber = 420; break;
    case 2: chromaConstraintNumber = 422; break;
    default: chromaConstraintNumber = 444; break;
    }
  }

  if (m_profile == Profile::HIGHTHROUGHPUTREXT)
  {
    if (m_bitDepthConstraint == 0)
    {
      m_bitDepthConstraint = 16;
    }
    m_chromaFormatConstraint = chromaConstraintNumber != 0 ? chromaFormatFromNumber(chromaConstraintNumber) : CHROMA_444;
  }
  else if (m_profile == Profile::MAINREXT)
  {
    // Both limits given are taken as they are, both missing are derived from the tools in use, and
    // a single one is refused.
    if (m_bitDepthConstraint != 0 && chromaConstraintNumber != 0)
    {
      m_chromaFormatConstraint = chromaFormatFromNumber(chromaConstraintNumber);
    }
    else if (m_bitDepthConstraint == 0 && chromaConstraintNumber == 0)
    {
      // Intra reference smoothing counts when it is off, and the transform-skip size when it
      // differs from 2; the other tools count when on.
      const bool usingGeneralRExtTools = m_residualRotation || m_singleSignificanceMapContext ||
                                         m_implicitResidualDPCM || m_explicitResidualDPCM ||
                                         m_golombRiceParameterAdaptation || !m_intraReferenceSmoothing ||
                                         m_transformSkipLog2MaxSize != 2;
      // A negative depth means the adjustment is off; 0 already switches it on.
      const bool usingChromaQPAdjustment = m_maxCUChromaQpAdjustmentDepth >= 0;
      const int maxBitDepth =
        m_chromaFormatIDC == CHROMA_400
          ? m_internalBitDepth[CHANNEL_TYPE_LUMA]
          : std::max(m_internalBitDepth[CHANNEL_TYPE_LUMA], m_internalBitDepth[CHANNEL_TYPE_CHROMA]);
      if (m_onePictureOnlyConstraintFlag)
      {
        m_chromaFormatConstraint = CHROMA_444;
        if (!m_intraConstraintFlag)
        {
          vexFatal("Error: Intra constraint flag must be true when one_picture_only_constraint_flag is true");
        }
        // Just 8 and 16 can result, the two depths for which the report has a still-picture name.
        m_bitDepthConstraint = maxBitDepth > 8 ? 16 : 8;
      }
      else
      {
        deriveRextConstraints(usingGeneralRExtTools, usingChromaQPAdjustment, m_extendedPrecision,
                              m_intraConstraintFlag, maxBitDepth, m_chromaFormatIDC, m_bitDepthConstraint,
                              m_chromaFormatConstraint);
      }
    }
    else
    {
      vexFatal("Error: The bit depth and chroma format constraints must either both be specified or both be "
               "configured automatically");
    }
  }
  else
  {
    m_chromaFormatConstraint =
      chromaConstraintNumber != 0 ? chromaFormatFromNumber(chromaConstraintNumber) : m_chromaFormatIDC;
    // Overwrites any bit depth constraint that was given: 10 for MAIN10 and 8 for the remaining
    // profiles.
    m_bitDepthConstraint = m_profile == Profile::MAIN10 ? 10 : 8;
  }
}

// Mode 0 uses no window, 1 pads automatically, 2 pads by the given amounts and 3 keeps the given
// window. The padded modes enlarge the source size and record the same amount in the window, so
// the real picture can be recovered by subtraction. Needs the field height from deriveFrameCounts.
void VexEncCfg::deriveConformanceWindow()
{
  switch (m_conformanceWindowMode)
  {
  case 0:
    m_confWinLeft = m_confWinRight = m_confWinTop = m_confWinBottom = 0;
    m_horizontalPadding = m_verticalPadding = 0;
    break;
  case 1:
  {
    // Pad to a multiple of the largest minimum quadtree size.
    const unsigned unit = std::max(m_minQTLumaISlice, std::max(m_minQTChromaISlice, m_minQTNonISlice));
    // Also keeps the remainders below defined, since a unit of 0 would divide by zero.
    VEX_CHECK(unit >= 1 && unit <= (unsigned)MAX_CU_SIZE,
              "Error: automatic padding needs MinQTLumaISlice, MinQTChromaISlice and MinQTNonISlice of at most %d, "
              "and one of them above 0",
              MAX_CU_SIZE);
    const int padUnit = (int)unit;
    // A width of 1916 with a unit of 8 leaves 4, so 4 columns are added and the coded width is
    // 1920.
    if (m_sourceWidth % padUnit != 0)
    {
      m_confWinRight = m_horizontalPadding = padUnit - m_sourceWidth % padUnit;
      m_sourceWidth += m_confWinRight;
    }
    if (m_sourceHeight % padUnit != 0)
    {
      m_confWinBottom = m_verticalPadding = padUnit - m_sourceHeight % padUnit;
      m_sourceHeight += m_confWinBottom;
      // The window counts field lines while the padding counts frame lines, hence the factor of 2.
      // A field height of 540 with a unit of 8 gets 4 lines and becomes 544; the frame height goes
      // from 1080 to 1088 and the vertical padding is 8.
      if (m_fieldCoding)
      {
        m_sourceFrameHeight += m_confWinBottom * 2;
        m_verticalPadding = m_confWinBottom * 2;
      }
    }
    // An invalid chroma format is refused by the parameter checks; it sets no unit here.
    const bool validFormat = m_chromaFormatIDC < NUM_CHROMA_FORMAT;
    // The test comes before the lookup, so an out-of-range format does not index past the tables.
    // A unit of 1 makes both checks below pass.
    const int unitX = validFormat ? WINDOW_UNIT_X[m_chromaFormatIDC] : 1;
    const int unitY = validFormat ? WINDOW_UNIT_Y[m_chromaFormatIDC] : 1;
    if (m_horizontalPadding % unitX != 0)
    {
      vexFatal("Error: picture width is not an integer multiple of the specified chroma subsampling");
    }
    if (m_verticalPadding % unitY != 0)
    {
      vexFatal("Error: picture height is not an integer multiple of the specified chroma subsampling");
    }
    break;
  }
  case 2:
    m_sourceWidth += m_horizontalPadding;
    m_sourceHeight += m_verticalPadding;
    m_confWinRight = m_horizontalPadding;
    m_confWinBottom = m_verticalPadding;
    break;
  case 3:
    if (m_confWinLeft == 0 && m_confWinRight == 0 && m_confWinTop == 0 && m_confWinBottom == 0)
    {
      std::fprintf(stderr, "Warning: Conformance window enabled, but all conformance window parameters set to zero\n");
    }
    if (m_horizontalPadding != 0 || m_verticalPadding != 0)
    {
      std::fprintf(stderr, "Warning: Conformance window enabled, padding parameters will be ignored\n");
    }
    // The window stays as given and the source size is unchanged; padding is cleared so that no
    // later reader applies it.
    m_horizontalPadding = m_verticalPadding = 0;
    break;
  default: break;
  }
}

void VexEncCfg::makeDeltaQPArray()
{
  // One entry per coded picture plus a GOP of margin. Counts the parameter checks refuse
  // (negative) add nothing, so the array is always valid.
  const size_t count = (size_t)std::max(m_framesToBeEncoded, 0) + (size_t)std::max(m_gopSize, 0) + 1;
  // The empty parentheses set the entries to 0, so pictures without a delta keep the base QP.
  m_aidQP = new int[count]();
  if (m_qpIncrementFrame.bPresent)
  {
    const unsigned firstFrame = m_qpIncrementFrame.value;
    // The option names a source frame, while the array counts coded pictures after skipping and
    // subsampling. Frame 20 with 4 skipped and a ratio of 2 gives entry 8. The comparison keeps
    // the unsigned subtraction from wrapping, and a start past the end leaves the array at 0.
    const size_t start = firstFrame > m_frameSkip ? (firstFrame - m_frameSkip) / m_temporalSubsampleRatio : 0;
    for (size_t i = start; i < count; i++)
    {
      m_aidQP[i] = 1;
    }
  }
}

void VexEncCfg::deriveSaoOffsetBitShifts(const OptionValues& values)
{
  for (int ch = 0; ch < MAX_NUM_CHANNEL_TYPE; ch++)
  {
    int shift = values.saoOffsetBitShift[ch];
    if (shift < 0)
    {
      const int depth = m_internalBitDepth[ch];
      // A negative option asks for an automatic shift. Depths up to 10 get 0; above that it grows
      // with QP, capped at depth - 10. At 12 bits, QP 22 gives 2.91, cut to 2, and QP 37 gives
      // 5.385, clamped to 2.
      shift = depth <= 10 ? 0 : clampToRange(0, depth - 10, (int)(m_qp * 0.165 + (depth - 10) - 3.22 + 0.5));
    }
    m_saoOffsetBitShift[ch] = shift;
  }
}

void VexEncCfg::deriveLumaLevelToDeltaQP(const OptionValues& values)
{
  VEX_CHECK(values.lumaLevelToDeltaQPMode < LUMALVL_TO_DQP_NUM_MODES,
            "Error: LumaLevelToDeltaQPMode must be 0 or 1 (lumaLevelToDeltaQPMode<LUMALVL_TO_DQP_NUM_MODES)");
  m_lumaLevelToDeltaQPMapping.mode = (LumaLevelToDQPMode)values.lumaLevelToDeltaQPMode;
  // Cleared before the early return, so a repeated derivation does not keep or double old points.
  m_lumaLevelToDeltaQPMapping.mapping.clear();
  if (m_lumaLevelToDeltaQPMapping.mode != LUMALVL_TO_DQP_AVG_METHOD)
  {
    return;
  }
  // Built-in tables; the mapping options themselves are not used.
  static const int SDR_LUMA[] = { 0, 117, 150, 184, 217, 250, 284, 317, 350, 384, 417, 450, 484 };
  static const int SDR_DQP[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
  static const int HDR_LUMA[] = { 0, 301, 367, 434, 501, 567, 634, 701, 767, 834 };
  static const int HDR_DQP[] = { -3, -2, -1, 0, 1, 2, 3, 4, 5, 6 };
  // Luma table, delta table and point count must follow the same flag, because entries are paired
  // by index. In the HDR tables luma 434 pairs with a delta of 0.
  const int* luma = m_isSDR ? SDR_LUMA : HDR_LUMA;
  const int* dqp = m_isSDR ? SDR_DQP : HDR_DQP;
  const int points = m_isSDR ? (int)(sizeof(SDR_LUMA) / sizeof(SDR_LUMA[0])) : (int)(sizeof(HDR_LUMA) / sizeof(HDR_LUMA[0]));
  for (int i = 0; i < points; i++)
  {
    m_lumaLevelToDeltaQPMapping.mapping.push_back(std::make_pair(luma[i], dqp[i]));
  }
}

void VexEncCfg::readDeltaQPFile()
{
  if (m_pchdQPFile == nullptr)
  {
    return;
  }
  FILE* file = std::fopen(m_pchdQPFile, "rt");
  // A file that cannot be opened leaves the array as makeDeltaQPArray built it.
  if (file == nullptr)
  {
    return;
  }
  // One decimal integer per coded frame; reading stops at the end of the file or at the
  // first token that is not an integer, and the later entries keep their values.
  for (int i = 0; i < m_framesToBeEncoded; i++)
  {
    // Values read here replace the QP increment set earlier. The loop bound stays below the array
    // size, which has the GOP margin on top.
    if (std::fscanf(file, "%d", &m_aidQP[i]) != 1)
    {
      break;
    }
  }
  std::fclose(file);
}

// Fills payload data for the SEI messages that are switched on. Short lists are padded, so the
// encoder does not meet entries left unset within the counted range.
void VexEncCfg::deriveSeiPayloads(const OptionValues& values)
{
  if (m_seiMasteringDisplayColourVolume)
  {
    for (int i = 0; i < NUM_MASTERING_PRIMARY_VALUES; i++)
    {
      m_masteringDisplayPrimaries[i] = (uint16_t)listValueOr(values.masteringDisplayPrimaries, i, 0);
    }
    for (int i = 0; i < NUM_MASTERING_WHITE_POINT_VALUES; i++)
    {
      m_masteringDisplayWhitePoint[i] = (uint16_t)listValueOr(values.masteringDisplayWhitePoint, i, 0);
    }
  }

  if (m_seiToneMappingInfo && !m_seiToneMapCancelFlag)
  {
    // A target depth of 10 gives 1024 entries. The range check comes before the shift, since the
    // depth sets the allocation size.
    if (m_seiToneMapModelId == 2 && !values.toneMapStartOfCodedInterval.empty())
    {
      // The user table has one entry per target sample value.
      VEX_CHECK(m_seiToneMapTargetBitDepth >= 1 && m_seiToneMapTargetBitDepth <= 16,
                "Error: SEIToneMapTargetBitDepth must be in the range of 1 to 16 for the user table of "
                "SEIToneMapModelId 2 (it is %d)",
                m_seiToneMapTargetBitDepth);
      m_startOfCodedInterval =
        makeArrayFromList(values.toneMapStartOfCodedInterval, (size_t)1 << m_seiToneMapTargetBitDepth, 0);
    }
    if (m_seiToneMapModelId == 3 && m_seiToneMapNumPivots > 0)
    {
      // Coded and target pivots form pairs, so both arrays are built or neither is.
      if (!values.toneMapCodedPivotValue.empty() && !values.toneMapTargetPivotValue.empty())
      {
        VEX_CHECK(m_seiToneMapNumPivots <= MAX_TONE_MAP_PIVOTS,
                  "Error: SEIToneMapNumPivots must be in the range of 0 to %d (it is %d)", MAX_TONE_MAP_PIVOTS,
                  m_seiToneMapNumPivots);
        m_codedPivotValue = makeArrayFromList(values.toneMapCodedPivotValue, m_seiToneMapNumPivots, 0);
        m_targetPivotValue = makeArrayFromList(values.toneMapTargetPivotValue, m_seiToneMapNumPivots, 0);
      }
    }
  }

  if (m_kneeSEIEnabled && !m_kneeSEICancelFlag)
  {
    VEX_CHECK(m_kneeSEINumKneePointsMinus1 >= 0 && m_kneeSEINumKneePointsMinus1 < 999,
              "Error: SEIKneeFunctionNumKneePointsMinus1 must be in the range of 0 to 998 "
              "(m_kneeSEINumKneePointsMinus1 >= 0 && m_kneeSEINumKneePointsMinus1 < 999)");
    const size_t points = (size_t)m_kneeSEINumKneePointsMinus1 + 1;
    // One more point than the "minus1" count, so 0 gives one point. Missing input points become 1
    // and missing output points 0.
    m_kneeSEIInputKneePoint = makeArrayFromList(values.kneeInputKneePointValue, points, 1);
    m_kneeSEIOutputKneePoint = makeArrayFromList(values.kneeOutputKneePointValue, points, 0);
  }

  if (m_seiTimeCodeEnabled)
  {
    // The requested count is capped at the size of m_timeSetArray; a count of 0 or less fills
    // nothing.
    const int sets = std::min(m_seiTimeCodeNumClockTs, (int)MAX_TIME_SETS);
    for (int k = 0; k < sets; k++)
    {
      TimeSet& set = m_timeSetArray[k];
      set.clockTimeStampFlag = listValueOr(values.timeCodeTimeStampFlag, k, false);
      set.numUnitFieldBasedFlag = listValueOr(values.timeCodeFieldBasedFlag, k, false);
      set.countingType = listValueOr(values.timeCodeCountingType, k, 0);
      set.fullTimeStampFlag = listValueOr(values.timeCodeFullTsFlag, k, false);
      set.discontinuityFlag = listValueOr(values.timeCodeDiscontinuityFlag, k, false);
      set.cntDroppedFlag = listValueOr(values.timeCodeCntDroppedFlag, k, false);
      set.numberOfFrames = listValueOr(values.timeCodeNumFrames, k, 0);
      set.secondsValue = listValueOr(values.timeCodeSecondsValue, k, 0);
      set.minutesValue = listValueOr(values.timeCodeMinutesValue, k, 0);
      set.hoursValue = listValueOr(values.timeCodeHoursValue, k, 0);
      set.secondsFlag = listValueOr(values.timeCodeSecondsFlag, k, false);
      set.minutesFlag = listValueOr(values.timeCodeMinutesFlag, k, false);
      set.hoursFlag = listValueOr(values.timeCodeHoursFlag, k, false);
      set.timeOffsetLength = listValueOr(values.timeCodeOffsetLength, k, 0);
      set.timeOffsetValue = listValueOr(values.timeCodeTimeOffset, k, 0);
    }
  }
}

// Counts the halvings from the CTU size down to 4: a CTU of 128 gives 5, and one of 4 or less
// gives 0. deriveSettings does not call it, so it needs its own call once m_ctuSize is set.
void VexEncCfg::deriveMaxTotalCUDepth()
{
  m_maxTotalCUDepth = 0;
  while ((m_ctuSize >> m_maxTotalCUDepth) > 4)
  {
    m_maxTotalCUDepth++;
  }
}
