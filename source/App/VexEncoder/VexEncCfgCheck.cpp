// The parameter checks of the encoder configuration: every check runs, each failure is
// reported as "Error: <message>" on standard output, and warnings are boxes of asterisks
// on standard error. The same step completes the GOP list with the extra reference
// picture sets of the first pictures and derives the temporal layers, the reorder and
// buffering sizes and the minimum spatial segmentation of the VUI.

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "TLibCommon/TComAlfTemporalStore.h"
#include "TLibCommon/TComConvNet.h"
#include "TLibCommon/TComNoiseSuppressor.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComScalingList.h"
#include "TLibEncoder/TEncRateCtrl.h"
#include "VexEncCfg.h"

namespace
{
// A picture dimension or window offset in luma samples that must be a multiple of the
// chroma subsampling of its direction.
struct ChromaAlignedValue
{
  // Name put at the start of the error message, so it is written as the user should read it, for
  // example "Picture width".
  const char* what;
  int value;
  // Selects the unit the value is tested against: true for widths and left or right offsets, false
  // for heights and top or bottom offsets.
  bool horizontal;
};
}  // namespace

// Collects the outcome of one run of the checks. checkParameters creates it and hands it by
// reference to each check method. Reporting a failure does not leave the calling method, so the
// code after a check still runs with the refused value and has to guard its own divisions and
// array indexes.
class VexEncCfg::ParameterCheck
{
public:
  // Reports message as a failed check when fires is true.
  void error(bool fires, const char* message)
  {
    if (fires)
    {
      std::printf("Error: %s\n", message);
      m_failed = true;
    }
  }

  // Formatted variant of error. The hidden this pointer counts as argument 1, so the format string
  // is argument 3 and its values start at 4. The caller evaluates those values even when fires is
  // false, so they must be valid to compute in the good case too.
  void errorf(bool fires, const char* format, ...) __attribute__((format(printf, 3, 4)))
  {
    if (fires)
    {
      // vsnprintf cuts a longer text to 255 characters plus the terminator, so a long file name
      // shortens the message but cannot overrun the buffer.
      char message[256];
      va_list args;
      va_start(args, format);
      std::vsnprintf(message, sizeof(message), format, args);
      va_end(args);
      error(true, message);
    }
  }

  // A warning box on standard error: a border of asterisks as long as the longest line,
  // the lines, the same border.
  static void warning(bool fires, std::initializer_list<const char*> lines)
  {
    // A warning touches no member, which is why it can be static, and it never makes
    // checkParameters return false.
    if (!fires)
    {
      return;
    }
    size_t width = 0;
    for (const char* line : lines)
    {
      width = std::max(width, std::strlen(line));
    }
    const std::string border(width, '*');
    std::fprintf(stderr, "%s\n", border.c_str());
    for (const char* line : lines)
    {
      std::fprintf(stderr, "%s\n", line);
    }
    std::fprintf(stderr, "%s\n", border.c_str());
  }

  // Reports each value that is not a multiple of the chroma unit of its direction.
  void chromaMultiples(int unitX, int unitY, std::initializer_list<ChromaAlignedValue> values)
  {
    for (const ChromaAlignedValue& v : values)
    {
      // A negative offset is tested as well: -3 % 2 is -1, which is not 0, so it is reported. Both
      // units must be at least 1, because a zero unit would divide by zero.
      errorf(v.value % (v.horizontal ? unitX : unitY) != 0,
             "%s must be an integer multiple of the specified chroma subsampling", v.what);
    }
  }

  bool failed() const { return m_failed; }

private:
  // Set by error and cleared nowhere, so one failure decides the result no matter how many later
  // checks pass.
  bool m_failed = false;
};

namespace
{
// Window units of each chroma format in luma samples: horizontal, vertical.
const int CHROMA_UNIT_X[NUM_CHROMA_FORMAT] = { 1, 2, 2, 1 };
// Both tables are indexed by ChromaFormat and need their entries in the order 4:0:0, 4:2:0, 4:2:2,
// 4:4:4. 4:2:2 halves the chroma width but not its height, so its entry is 2 in the horizontal
// table and 1 here.
const int CHROMA_UNIT_Y[NUM_CHROMA_FORMAT] = { 1, 2, 1, 1 };

// The largest value of the VUI's min_spatial_segmentation_idc.
const int64_t MAX_MIN_SPATIAL_SEGMENTATION = 4095;

bool isPowerOfTwo(unsigned value)
{
  // Clearing the lowest set bit leaves 0 only for a power of two: 128 & 127 is 0, while 96 & 95 is
  // 64. Zero would pass that test as well, hence the separate condition.
  return value != 0 && (value & (value - 1)) == 0;
}

// 2 to the power log2Size is above limit; exponents beyond 31 are above any limit.
bool powerOfTwoAbove(unsigned log2Size, unsigned limit)
{
  // The exponent is tested first so that the shift stays inside 64 bits. For a limit of 32,
  // log2Size 5 gives 32 and is not above it, while 6 gives 64 and is.
  return log2Size >= 32 || (uint64_t(1) << log2Size) > limit;
}

// Division rounded up, for a non-negative a and a positive b. A height of 1080 in CTUs of 128
// gives (1080 + 127) / 128 = 9, so the partial last CTU row is counted.
int64_t ceilDiv(int64_t a, int64_t b)
{
  return (a + b - 1) / b;
}

// The widest tile of one direction in luma samples: pictureSize samples in numCtus CTUs
// of ctuSize, split into numMinus1 + 1 tiles, uniformly or with the listed sizes (in
// CTUs, the last tile taking the rest).
int64_t largestTileSize(int pictureSize, int64_t ctuSize, int numMinus1, bool uniform,
                        const std::vector<unsigned>& listed)
{
  const int64_t numCtus = ceilDiv(pictureSize, ctuSize);
  if (numMinus1 <= 0)
  {
    // A single tile spans the direction exactly, so the true size is returned rather than a whole
    // number of CTUs.
    return pictureSize;
  }
  const int64_t numTiles = numMinus1 + 1;
  if (uniform)
  {
    // 1920 samples in CTUs of 128 are 15 CTUs. Split into 4 uniform tiles, the largest has ceil(15
    // / 4) = 4 CTUs, which is 512 samples.
    int64_t largest = ctuSize * ceilDiv(numCtus, numTiles);
    if ((numCtus - 1) % numTiles == 0)
    {
      // Only the last tile has the larger CTU count, and its last CTU may be partial.
      const int64_t lastCtuSize = (pictureSize - 1) % ctuSize + 1;
      // Replaces one full CTU by the partial one. 1000 samples are 8 CTUs of 128, the last holding
      // 104 samples. With 7 tiles the last tile has 2 CTUs, so 256 + 104 - 128 = 232 samples.
      largest += lastCtuSize - ctuSize;
    }
    return largest;
  }
  int64_t widest = 0;
  int64_t sum = 0;
  for (unsigned size : listed)
  {
    // Only the listed tiles are compared here. The last tile is not in the list, and its size
    // follows from the sum.
    widest = std::max<int64_t>(widest, size);
    sum += size;
  }
  // With 15 CTUs and listed sizes 4 and 6 the last tile gets 5, so the widest is 6 CTUs. If the
  // list adds up to more than the picture, the rest is negative and the widest listed size wins.
  // This path counts whole CTUs, so the result can exceed the picture size.
  return ctuSize * std::max(widest, numCtus - sum);
}
}  // namespace

// Looks up the range extensions profile that matches the three constraint values. EXT_PROFILE_NONE
// means that no profile has this combination, and checkProfileConstraints turns that answer into
// an error. For example, inter coding with depth 10 and 4:2:2 selects row 1, column 2, which is
// EXT_PROFILE_MAIN_422_10.
ExtendedProfileName rextProfileFromConstraints(bool intraConstraintFlag, unsigned bitDepthConstraint,
                                               ChromaFormat chromaFormatConstraint)
{
  // Rows: bit depth 8, 10, 12, 16; columns: 4:0:0, 4:2:0, 4:2:2, 4:4:4.
  static const ExtendedProfileName INTER_PROFILES[4][NUM_CHROMA_FORMAT] = {
    { EXT_PROFILE_MONOCHROME_8, EXT_PROFILE_NONE, EXT_PROFILE_NONE, EXT_PROFILE_MAIN_444 },
    { EXT_PROFILE_NONE, EXT_PROFILE_NONE, EXT_PROFILE_MAIN_422_10, EXT_PROFILE_MAIN_444_10 },
    { EXT_PROFILE_MONOCHROME_12, EXT_PROFILE_MAIN_12, EXT_PROFILE_MAIN_422_12, EXT_PROFILE_MAIN_444_12 },
    { EXT_PROFILE_MONOCHROME_16, EXT_PROFILE_NONE, EXT_PROFILE_NONE, EXT_PROFILE_MAIN_444_16 },
  };
  // Same layout as the inter table. The 4:0:0 column holds no intra profile, and depth 16 has one
  // for 4:4:4 only.
  static const ExtendedProfileName INTRA_PROFILES[4][NUM_CHROMA_FORMAT] = {
    { EXT_PROFILE_NONE, EXT_PROFILE_MAIN_INTRA, EXT_PROFILE_NONE, EXT_PROFILE_MAIN_444_INTRA },
    { EXT_PROFILE_NONE, EXT_PROFILE_MAIN_10_INTRA, EXT_PROFILE_MAIN_422_10_INTRA, EXT_PROFILE_MAIN_444_10_INTRA },
    { EXT_PROFILE_NONE, EXT_PROFILE_MAIN_12_INTRA, EXT_PROFILE_MAIN_422_12_INTRA, EXT_PROFILE_MAIN_444_12_INTRA },
    { EXT_PROFILE_NONE, EXT_PROFILE_NONE, EXT_PROFILE_NONE, EXT_PROFILE_MAIN_444_16_INTRA },
  };
  int depthRow;
  switch (bitDepthConstraint)
  {
  case 8: depthRow = 0; break;
  case 10: depthRow = 1; break;
  case 12: depthRow = 2; break;
  case 16: depthRow = 3; break;
  // The depth must match a row exactly. A constraint of 9 or 14 is not rounded up to the next row
  // but has no profile.
  default: return EXT_PROFILE_NONE;
  }
  // The callers' checks do not stop on a bad chroma format, so the value is tested here before it
  // becomes a column index.
  if (chromaFormatConstraint < CHROMA_400 || chromaFormatConstraint >= NUM_CHROMA_FORMAT)
  {
    return EXT_PROFILE_NONE;
  }
  return (intraConstraintFlag ? INTRA_PROFILES : INTER_PROFILES)[depthRow][chromaFormatConstraint];
}

// Runs the check methods in a fixed order and returns true when none of them reported a failure.
// The order matters because the methods also change the configuration: checkCodingTools may reduce
// the CTU size, and the spatial segmentation that checkGopStructure derives afterwards must use
// the reduced one.
bool VexEncCfg::checkParameters()
{
  ParameterCheck check;
  checkProfileConstraints(check);
  checkFormatAndStructure(check);
  checkCodingTools(check);
  checkGopStructure(check);
  checkSeiAndRateControl(check);
  return !check.failed();
}

// Compares the configured tools with what the chosen profile permits. The two range extensions
// profiles have rules of their own. Any other profile value, Profile::NONE included, goes through
// the last branch, where the extension tools have to be off.
void VexEncCfg::checkProfileConstraints(ParameterCheck& check)
{
  const int L = CHANNEL_TYPE_LUMA;
  const int C = CHANNEL_TYPE_CHROMA;

  ParameterCheck::warning(m_seiDecodedPictureHash == 0,
                          { "** WARNING: --SEIDecodedPictureHash is now disabled by default. **",
                            "**          Automatic verification of decoded pictures by a     **",
                            "**          decoder requires this option to be enabled.         **" });
  ParameterCheck::warning(m_profile == Profile::NONE,
                          { "** WARNING: For conforming bitstreams a valid Profile value must be set! **" });
  ParameterCheck::warning(m_level == Level::NONE,
                          { "** WARNING: For conforming bitstreams a valid Level value must be set!   **" });

  check.error(m_pchBitstreamFile == nullptr, "A bitstream file name must be specified (BitstreamFile)");
  // 4:0:0 has no chroma samples, so its chroma depth is ignored. With luma 8 and chroma 10, a
  // constraint of 8 is enough for 4:0:0 but is refused for 4:2:0.
  const int maxBitDepth = m_chromaFormatIDC == CHROMA_400 ? m_internalBitDepth[L]
                                                          : std::max(m_internalBitDepth[L], m_internalBitDepth[C]);
  check.error(m_bitDepthConstraint < (unsigned)maxBitDepth,
              "The internalBitDepth must not be greater than the bitDepthConstraint value");
  // Relies on the enum order 4:0:0, 4:2:0, 4:2:2, 4:4:4, in which a larger value stands for more
  // chroma samples.
  check.error(m_chromaFormatConstraint < m_chromaFormatIDC,
              "The chroma format used must not be greater than the chromaFormatConstraint value");
  // The tool is switched off here instead of being refused, so this message does not count as a
  // failure.
  if (m_chromaFormatIDC != CHROMA_420 && m_lmChroma)
  {
    std::printf("LMChroma must be off for non-420 chroma format input\n");
    m_lmChroma = false;
  }

  // Tools that the main range extensions profile allows only for 4:4:4, or for 4:0:0 at 16 bits.
  // One of them is enough to trip the combined check further down.
  const bool usingGeneralRExtTools = m_residualRotation || m_singleSignificanceMapContext ||
                                     m_implicitResidualDPCM || m_explicitResidualDPCM ||
                                     m_golombRiceParameterAdaptation;
  if (m_profile == Profile::MAINREXT || m_profile == Profile::HIGHTHROUGHPUTREXT)
  {
    // At least one of the two flags has to be set: the lower bit rate constraint may be dropped
    // for intra-only streams alone.
    check.error(!m_lowerBitRateConstraintFlag && !m_intraConstraintFlag,
                "The lowerBitRateConstraint flag cannot be false when intraConstraintFlag is false");
    check.error(m_alignCABACBeforeBypass && m_profile != Profile::HIGHTHROUGHPUTREXT,
                "AlignCABACBeforeBypass must not be enabled unless the high throughput profile is being used.");
    if (m_profile == Profile::MAINREXT)
    {
      check.error(rextProfileFromConstraints(m_intraConstraintFlag, m_bitDepthConstraint, m_chromaFormatConstraint) ==
                    EXT_PROFILE_NONE,
                  "Invalid intra constraint flag, bit depth constraint flag and chroma format constraint flag "
                  "combination for a RExt profile");
      // A depth of 0 already enables the adjustment, and a negative depth means it is off.
      check.error((m_chromaFormatConstraint == CHROMA_400 || m_chromaFormatConstraint == CHROMA_420) &&
                    m_maxCUChromaQpAdjustmentDepth >= 0,
                  "CU Chroma QP adjustment cannot be used for 4:0:0 or 4:2:0 RExt profiles");
      check.error(m_bitDepthConstraint != 16 && m_extendedPrecision,
                  "Extended precision can only be used in 16-bit RExt profiles");
      const bool toolsAllowed = m_chromaFormatConstraint == CHROMA_444 ||
                                (m_chromaFormatConstraint == CHROMA_400 && m_bitDepthConstraint == 16);
      // Without the general tools the remaining settings must keep their plain values as well:
      // reference smoothing on, and transform skip limited to 4x4 blocks, whose log2 size is 2.
      check.error(!toolsAllowed &&
                    (usingGeneralRExtTools || !m_intraReferenceSmoothing || m_transformSkipLog2MaxSize != 2),
                  "Combination of tools and profiles are not possible in the specified RExt profile.");
      check.error(m_onePictureOnlyConstraintFlag && m_chromaFormatConstraint != CHROMA_444,
                  "chroma format constraint must be 4:4:4 when one-picture-only constraint flag is 1");
      check.error(m_onePictureOnlyConstraintFlag && m_bitDepthConstraint != 8 && m_bitDepthConstraint != 16,
                  "bit depth constraint must be 8 or 16 when one-picture-only constraint flag is 1");
      check.error(m_onePictureOnlyConstraintFlag && m_framesToBeEncoded > 1,
                  "Number of frames to be encoded must be 1 when one-picture-only constraint flag is 1.");
      // The inter table does hold an entry for 16-bit 4:4:4, so this combination passes the lookup
      // above. The user is told about it, but encoding goes on.
      ParameterCheck::warning(!m_intraConstraintFlag && m_bitDepthConstraint == 16 &&
                                m_chromaFormatConstraint == CHROMA_444,
                              { "** WARNING: The RExt constraint flags describe a non standard combination (used "
                                "for development only) **" });
    }
    else
    {
      // In the high throughput profile each constraint has one permitted value, so they are tested
      // one by one and no table lookup is needed.
      check.error(m_chromaFormatConstraint != CHROMA_444,
                  "chroma format constraint must be 4:4:4 in the High Throughput 4:4:4 16-bit Intra profile.");
      check.error(m_bitDepthConstraint != 16,
                  "bit depth constraint must be 4:4:4 in the High Throughput 4:4:4 16-bit Intra profile.");
      check.error(!m_intraConstraintFlag,
                  "intra constraint flag must be 1 in the High Throughput 4:4:4 16-bit Intra profile.");
    }
  }
  else
  {
    // MAIN10 is the one profile in this branch that expects 10. The others, an unset profile
    // included, are held to 8.
    check.error(m_bitDepthConstraint != (m_profile == Profile::MAIN10 ? 10u : 8u),
                "BitDepthConstraint must be 8 for MAIN profile and 10 for MAIN10 profile.");
    check.error(m_chromaFormatConstraint != CHROMA_420, "ChromaFormatConstraint must be 420 for non main-RExt profiles.");
    check.error(m_intraConstraintFlag, "IntraConstraintFlag must be false for non main_RExt profiles.");
    check.error(!m_lowerBitRateConstraintFlag, "LowerBitrateConstraintFlag must be true for non main-RExt profiles.");
    check.error(m_profile == Profile::MAINSTILLPICTURE && m_framesToBeEncoded > 1,
                "Number of frames to be encoded must be 1 when main still picture profile is used.");
    check.error(m_crossComponentPrediction, "CrossComponentPrediction must not be used for non main-RExt profiles.");
    check.error(m_transformSkipLog2MaxSize != 2, "Transform Skip Log2 Max Size must be 2 for V1 profiles.");
    check.error(m_residualRotation, "UseResidualRotation must not be enabled for non main-RExt profiles.");
    check.error(m_singleSignificanceMapContext,
                "UseSingleSignificanceMapContext must not be enabled for non main-RExt profiles.");
    check.error(m_implicitResidualDPCM, "ImplicitResidualDPCM must not be enabled for non main-RExt profiles.");
    check.error(m_explicitResidualDPCM, "ExplicitResidualDPCM must not be enabled for non main-RExt profiles.");
    check.error(m_golombRiceParameterAdaptation,
                "GolombRiceParameterAdaption must not be enabled for non main-RExt profiles.");
    check.error(m_extendedPrecision, "UseExtendedPrecision must not be enabled for non main-RExt profiles.");
    check.error(m_highPrecisionPredictionWeighting,
                "UseHighPrecisionPredictionWeighting must not be enabled for non main-RExt profiles.");
    check.error(!m_intraReferenceSmoothing, "EnableIntraReferenceSmoothing must be enabled for non main-RExt profiles.");
    check.error(m_alignCABACBeforeBypass, "AlignCABACBeforeBypass cannot be enabled for non main-RExt profiles.");
  }
}

// Checks sample formats, frame counts, GOP size, QP and filter ranges. Two options that do not fit
// the rest of the configuration are corrected here rather than refused: cross-component prediction
// outside 4:4:4, and Hadamard motion estimation with forced transquant bypass.
void VexEncCfg::checkFormatAndStructure(ParameterCheck& check)
{
  const int L = CHANNEL_TYPE_LUMA;
  const int C = CHANNEL_TYPE_CHROMA;

  check.error(m_inputBitDepth[L] < 8, "InputBitDepth must be at least 8");
  check.error(m_inputBitDepth[C] < 8, "InputBitDepthC must be at least 8");
  const int maxInternalBitDepth = m_extendedPrecision ? 8 : 12;
  // The in-loop filters scale their thresholds by 1 << (bit depth - 8).
  check.error(m_internalBitDepth[L] < 8, "InternalBitDepth must be at least 8");
  check.error(m_internalBitDepth[C] < 8, "InternalBitDepthC must be at least 8");
  for (int ch : { L, C })
  {
    check.error(m_internalBitDepth[ch] > maxInternalBitDepth,
                "Model is not configured to support high enough internal accuracies - enable "
                "RExt__HIGH_BIT_DEPTH_SUPPORT to use increased precision internal data types etc...");
  }
  check.error(m_MSBExtendedBitDepth[L] < m_inputBitDepth[L],
              "MSB-extended bit depth for luma channel (--MSBExtendedBitDepth) must be greater than or equal to input "
              "bit depth for luma channel (--InputBitDepth)");
  check.error(m_MSBExtendedBitDepth[C] < m_inputBitDepth[C],
              "MSB-extended bit depth for chroma channel (--MSBExtendedBitDepthC) must be greater than or equal to "
              "input bit depth for chroma channel (--InputBitDepthC)");
  // The cast makes a negative shift a huge unsigned number, so one comparison covers both ends of
  // the range. A 12-bit depth allows 0 to 2. An 8-bit depth would give -2, which max raises to 0,
  // so only a shift of 0 passes.
  check.error((unsigned)m_saoOffsetBitShift[L] > (unsigned)std::max(0, m_internalBitDepth[L] - 10),
              "SaoLumaOffsetBitShift must be in the range of 0 to InternalBitDepth-10, inclusive");
  check.error((unsigned)m_saoOffsetBitShift[C] > (unsigned)std::max(0, m_internalBitDepth[C] - 10),
              "SaoChromaOffsetBitShift must be in the range of 0 to InternalBitDepthC-10, inclusive");
  check.error(m_chromaFormatIDC >= NUM_CHROMA_FORMAT, "ChromaFormatIDC must be either 400, 420, 422 or 444");
  check.errorf(m_inputColourSpaceConvert >= NUMBER_INPUT_COLOUR_SPACE_CONVERSIONS,
               "InputColourSpaceConvert must be empty, %s", getColourSpaceConversionList());
  check.error(m_InputChromaFormatIDC >= NUM_CHROMA_FORMAT, "InputChromaFormatIDC must be either 400, 420, 422 or 444");
  check.error(m_frameRate <= 0, "Frame rate must be more than 1");
  check.error(m_framesToBeEncoded <= 0, "Total Number Of Frames encoded must be more than 0");
  check.error(m_temporalSubsampleRatio < 1, "Temporal subsample rate must be no less than 1");
  check.error(m_gopSize < 1, "GOP Size must be greater or equal to 1");
  // A GOP of one picture is the only odd size allowed: 1, 2 and 8 pass, 3 is refused.
  check.error(m_gopSize > 1 && m_gopSize % 2 != 0, "GOP Size must be a multiple of 2, if GOP Size is greater than 1");
  // The GOP list has MAX_GOP entries for the configured GOP and its extra entries.
  check.errorf(m_gopSize > MAX_GOP, "GOP Size must be less than or equal to %d", MAX_GOP);
  // Negative periods pass, as there is no periodic intra picture to place. For a GOP of 16, a
  // period of 8 is refused here and 16 is accepted. checkGopStructure further demands a multiple
  // of the GOP size.
  check.error(m_intraPeriod == 0 || (m_intraPeriod > 0 && m_intraPeriod < m_gopSize),
              "Intra period must be more than GOP size, or -1 , not 0");
  check.error(m_decodingRefreshType < 0 || m_decodingRefreshType > 3,
              "Decoding Refresh Type must be comprised between 0 and 3 included");
  // Refresh type 3 marks its random access points with recovery point SEI messages, so it cannot
  // work while those are switched off.
  check.error(m_decodingRefreshType == 3 && m_seiRecoveryPoint == 0,
              "When using RecoveryPointSEI messages as RA points, recoveryPointSEI must be enabled");
  ParameterCheck::warning(m_fieldCoding && m_seiPictureTiming == 0,
                          { "** WARNING: Picture Timing SEI should be enabled for field coding!        **" });
  // checkProfileConstraints has already seen the option as the user set it. For a profile without
  // range extensions it was therefore reported as an error before being cleared here.
  if (m_crossComponentPrediction && m_chromaFormatIDC != CHROMA_444)
  {
    ParameterCheck::warning(true, { "** WARNING: Cross-component prediction is specified for 4:4:4 format only **" });
    m_crossComponentPrediction = false;
  }
  if (m_cuTransquantBypassFlagForce && m_hadamardME)
  {
    ParameterCheck::warning(true, { "** WARNING: --HadamardME has been disabled due to the enabling of         **",
                                    "**          --CUTransquantBypassFlagForce                                 **" });
    m_hadamardME = false;
  }
  check.error(m_transformSkipLog2MaxSize < 2, "Transform Skip Log2 Max Size must be at least 2 (4x4)");
  ParameterCheck::warning(m_transformSkipLog2MaxSize != 2 && m_transformSkipFast,
                          { "** WARNING: Transform skip fast is enabled (which only tests NxN splits),**",
                            "**          but transform skip log2 max size is not 2 (4x4)              **",
                            "**          It may be better to disable transform skip fast mode         **" });
  // Each bit of depth above 8 extends the range by 6 QP steps downwards. At 8 bits the lowest QP
  // is 0, at 10 bits it is -6 * (10 - 8) = -12. The upper end stays at 51.
  check.error(m_qp < -6 * (m_internalBitDepth[L] - 8) || m_qp > 51, "QP exceeds supported range (-QpBDOffsety to 51)");
  check.error(m_deblockingFilterMetric && (m_loopFilterDisable || m_loopFilterOffsetInPPS),
              "If DeblockingFilterMetric is true then both LoopFilterDisable and LoopFilterOffsetInPPS must be 0");
  // This covers the global offset alone. checkGopStructure tests it again after adding the offset
  // of each GOP entry, since the sum can leave the range when both parts are inside it.
  check.error(m_loopFilterBetaOffsetDiv2 < -6 || m_loopFilterBetaOffsetDiv2 > 6,
              "Loop Filter Beta Offset div. 2 exceeds supported range (-6 to 6)");
  check.error(m_loopFilterTcOffsetDiv2 < -6 || m_loopFilterTcOffsetDiv2 > 6,
              "Loop Filter Tc Offset div. 2 exceeds supported range (-6 to 6)");
  check.error(m_fastSearch > 2, "Fast Search Mode is not supported value (0:Full search  1:Diamond  2:PMVFAST)");
  check.error(m_searchRange < 0 || m_bipredSearchRange < 0, "Search Range must be more than 0");
  check.error(m_minSearchWindow < 0,
              "Minimum motion search window size for the adaptive window ME must be greater than or equal to 0");
  check.error(m_maxDeltaQP > 7, "Absolute Delta QP exceeds supported range (0 to 7)");
  // Luma-based delta QP chooses the QP from the picture content, so it is kept apart from the
  // slice level QP search and from chroma formats its weighting does not cover.
  const bool lumaLevelDeltaQP = m_lumaLevelToDeltaQPMapping.isEnabled();
  check.error(lumaLevelDeltaQP && m_deltaQpRD > 0,
              "Luma-based Delta QP cannot be used together with slice level multiple-QP optimization!\n");
  check.error(lumaLevelDeltaQP && m_chromaFormatIDC != CHROMA_420,
              "Weighted distortion currently is only implemented for CHROMA_420 format!\n");
  check.error(m_cbQpOffset < -12, "Min. Chroma Cb QP Offset is -12");
  check.error(m_cbQpOffset > 12, "Max. Chroma Cb QP Offset is  12");
  check.error(m_crQpOffset < -12, "Min. Chroma Cr QP Offset is -12");
  check.error(m_crQpOffset > 12, "Max. Chroma Cr QP Offset is  12");
  check.error(m_maxQPAdaptationRange < 1, "QP Adaptation Range must be more than 0");
  // Stricter than the earlier period check for refresh type 2: with a GOP of 16, a period of 16 is
  // refused as well. Together with the multiple-of-GOP rule, 32 is the smallest positive period
  // left.
  check.error(m_decodingRefreshType == 2 && m_intraPeriod >= 1 && m_intraPeriod <= m_gopSize,
              "Intra period must be larger than GOP size for periodic IDR pictures");
}

// Halves the CTU size until two CTUs fit along at least one side of the picture. For 176x144 and
// 128, 256 exceeds both sides, so the size drops to 64, and 128 no longer exceeds 176. For
// 416x240, 128 is kept because 256 fits into the width.
void VexEncCfg::reduceCtuSizeToPicture()
{
  const auto tooLarge = [this](unsigned size) {
    // Both sides must be too short, so a wide but low picture keeps its large CTUs. The product is
    // formed in 64 bits so that a huge configured size cannot wrap around.
    return (int64_t)2 * size > m_sourceWidth && (int64_t)2 * size > m_sourceHeight;
  };
  // Returning here also keeps the message below from being printed when nothing changes.
  if (!tooLarge(m_ctuSize))
  {
    return;
  }
  m_ctuSize /= 2;
  // The test for 0 ends the loop when a picture side is zero or negative, where no CTU size would
  // ever fit. The resulting size of 0 is refused by the minimum CTU size check.
  while (m_ctuSize > 0 && tooLarge(m_ctuSize))
  {
    m_ctuSize /= 2;
  }
  std::printf("\nWarning: CTU size is reduced to (%dx%d) to better fit picture size (%dx%d)\n", (int)m_ctuSize,
              (int)m_ctuSize, m_sourceWidth, m_sourceHeight);
}

// Checks the partitioning, the coding tools, slices, tiles and windows, and the tools tied to one
// chroma format or CTU size. It may reduce the CTU size and switch off the background reference
// picture.
void VexEncCfg::checkCodingTools(ParameterCheck& check)
{
  const int L = CHANNEL_TYPE_LUMA;
  const int C = CHANNEL_TYPE_CHROMA;

  // Has to come first, because the checks below must judge the size the encoder will use. For
  // example, a 128 CTU reduced to 64 for a small picture no longer meets the CTU size that BBR
  // needs.
  reduceCtuSizeToPicture();
  check.error(m_minQTLumaISlice < 4, "Minimum QT size should be larger than or equal to 4");
  check.error(m_minQTChromaISlice < 4, "Minimum QT size should be larger than or equal to 4");
  check.error(m_minQTNonISlice < 4, "Minimum QT size should be larger than or equal to 4");
  check.error(m_ctuSize < 16, "Maximum partition width size should be larger than or equal to 16");
  check.error(m_ctuSize < 16, "Maximum partition height size should be larger than or equal to 16");
  // The loop filter runs on both channel types at one bit depth.
  check.error(m_alf && m_internalBitDepth[L] != m_internalBitDepth[C],
              "ALF requires InternalBitDepth and InternalBitDepthC to be equal");
  check.error(m_scalingListMode != SCALING_LIST_OFF && m_scalingListMode != SCALING_LIST_DEFAULT &&
                m_scalingListMode != SCALING_LIST_FILE_READ,
              "ScalingList must be 0, 1 or 2");
  // The name is tested for null and empty before it goes to the reader and to the %s of the
  // message.
  if (m_scalingListMode == SCALING_LIST_FILE_READ && m_pchScalingListFile != nullptr && m_pchScalingListFile[0] != '\0')
  {
    // Read once here so that a file the encoder cannot use is refused with the others;
    // the reader prints what was wrong.
    TComScalingList probe;
    // The probe is a local object, so the lists read into it are discarded. This step only finds
    // out whether the file can be used.
    probe.resetToDefaults();
    // readFromFile returns true when reading failed, so its result can serve directly as the
    // condition of the error.
    check.errorf(probe.readFromFile(m_pchScalingListFile), "ScalingListFile \"%s\" cannot be read",
                 m_pchScalingListFile);
  }
  for (int repeat = 0; repeat < 3; repeat++)
  {
    check.error(m_sourceWidth % 4 != 0, "Resulting coded frame width must be a multiple of the minimum unit size");
    check.error(m_sourceHeight % 4 != 0, "Resulting coded frame height must be a multiple of the minimum unit size");
  }
  check.error(m_maxNumMergeCand < 1, "MaxNumMergeCand must be 1 or greater.");
  check.error(m_maxNumMergeCand > 5, "MaxNumMergeCand must be 5 or smaller.");
  check.error(m_subPUTempLog2Size < 2, "SubPULog2Size must be 2 or greater.");
  check.error(m_subPUTempLog2Size > 6, "SubPULog2Size must be 6 or smaller.");
  // The sub-block must fit into a CTU. With a CTU size of 32, log2 size 5 is accepted, and 6 is
  // refused although it lies within the fixed range above.
  check.error(powerOfTwoAbove(m_subPUTempLog2Size, m_ctuSize), "SubPULog2Size must be log2(maxCUSize) or smaller.");
  check.error(m_adaptiveQpSelection && m_qp < 0, "AdaptiveQpSelection must be disabled when QP < 0.");
  check.error(m_adaptiveQpSelection && (m_cbQpOffset != 0 || m_crQpOffset != 0),
              "AdaptiveQpSelection must be disabled when ChromaQpOffset is not equal to 0.");
  check.error(m_emt > 3, "EMT must be 0, 1, 2 or 3");
  check.error(m_emtFast > 3, "FEMT must be 0, 1, 2 or 3");
  check.error(m_klt > 3, "KLT must be 0(disabled), 1(intra KLT), 2(inter KLT) or 3(intra KLT and inter KLT");
  // "Tensorflow" serves the block-adaptive resolution networks (through Caffe); the CNN
  // loop filter runs no network with it.
  const std::string framework = m_pchDLFramework != nullptr ? m_pchDLFramework : "";
  // A null option is looked up as an empty name. The name is held in a local string so that
  // c_str() stays valid during the call, because a std::string itself cannot be passed through
  // variadic arguments.
  check.errorf(!TComConvNet::isKnownFramework(framework),
               "DLframework \"%s\" is not known: it must be Caffe, Opencv or Tensorflow", framework.c_str());

  // The PCM sizes and depths matter only when the tool is on, so odd values are left unreported
  // while it is off.
  if (m_pcmEnabledFlag)
  {
    for (int ch : { L, C })
    {
      // With the flag set, PCM samples are stored at the input depth. That depth must not exceed
      // the internal one, or sample bits would be lost.
      check.error(m_pcmInputBitDepthFlag && m_MSBExtendedBitDepth[ch] > m_internalBitDepth[ch],
                  "PCM bit depth cannot be greater than internal bit depth (PCMInputBitDepthFlag cannot be used when "
                  "InputBitDepth or MSBExtendedBitDepth > InternalBitDepth)");
    }
    // The sizes are log2 values: 3 to 5 stand for blocks of 8x8 to 32x32 samples.
    check.error(m_pcmLog2MinSize < 3, "PCMLog2MinSize must be 3 or greater.");
    check.error(m_pcmLog2MinSize > 5, "PCMLog2MinSize must be 5 or smaller.");
    check.error(m_pcmLog2MaxSize > 5, "PCMLog2MaxSize must be 5 or smaller.");
    check.error(m_pcmLog2MaxSize < m_pcmLog2MinSize,
                "PCMLog2MaxSize must be equal to or greater than m_uiPCMLog2MinSize.");
  }

  check.error(m_sliceMode < 0 || m_sliceMode > 3, "SliceMode exceeds supported range (0 to 3)");
  // Mode 0 does not split the picture, so its argument is ignored. The other modes need a positive
  // amount per slice.
  check.error(m_sliceMode != 0 && m_sliceArgument < 1, "SliceArgument should be larger than or equal to 1");
  check.error(m_sliceSegmentMode < 0 || m_sliceSegmentMode > 3, "SliceSegmentMode exceeds supported range (0 to 3)");
  check.error(m_sliceSegmentMode != 0 && m_sliceSegmentArgument < 1,
              "SliceSegmentArgument should be larger than or equal to 1");
  check.error((m_weightedPredP || m_weightedPredB) && (m_sliceMode == 2 || m_sliceSegmentMode == 2),
              "Weighted Prediction is not supported with slice mode determined by max number of bins.");

  // The counts are stored minus 1, so 0 in both directions is a single tile covering the picture
  // and does not count as using tiles.
  const bool tilesUsed = m_numTileColumnsMinus1 > 0 || m_numTileRowsMinus1 > 0;
  check.error(m_profile != Profile::HIGHTHROUGHPUTREXT && tilesUsed && m_waveFrontSynchro != 0,
              "Tile and Wavefront can not be applied together, except in the High Throughput Intra 4:4:4 16 profile");

  // An invalid chroma format is refused above; it sets no unit here.
  const bool validFormat = m_chromaFormatIDC < NUM_CHROMA_FORMAT;
  // The format test keeps an invalid value from indexing past the tables. The fallback unit of 1
  // divides every number, so the multiples check below then stays silent and the format is
  // reported once.
  const int unitX = validFormat ? CHROMA_UNIT_X[m_chromaFormatIDC] : 1;
  const int unitY = validFormat ? CHROMA_UNIT_Y[m_chromaFormatIDC] : 1;
  // In 4:2:2 a left offset of 3 is refused, because the horizontal unit is 2, while a top offset
  // of 3 is accepted, because the vertical unit is 1.
  check.chromaMultiples(unitX, unitY,
                        { { "Picture width", m_sourceWidth, true },
                          { "Picture height", m_sourceHeight, false },
                          { "Horizontal padding", m_horizontalPadding, true },
                          { "Vertical padding", m_verticalPadding, false },
                          { "Left conformance window offset", m_confWinLeft, true },
                          { "Right conformance window offset", m_confWinRight, true },
                          { "Top conformance window offset", m_confWinTop, false },
                          { "Bottom conformance window offset", m_confWinBottom, false } });

  // Comes before the BBR checks below, so a short sequence or another refresh type drops the tool
  // with a warning and does not run into their errors.
  if (m_bbr && (m_decodingRefreshType != 0 || m_framesToBeEncoded < 50))
  {
    ParameterCheck::warning(true, { "** WARNING: Disable background reference picture automatically           **",
                                    "**          due to required refresh type or short encoded frames         **" });
    m_bbr = false;
  }
  // Both tools map chroma blocks to luma grid positions as 4:2:0 lays them out, and the
  // background picture is refreshed in CTUs of 128 (the decoder refuses other streams).
  check.error(m_rrcns && validFormat && m_chromaFormatIDC != CHROMA_420,
              "RRCNS (the noise suppressor) needs 4:2:0 video: set RRCNS to 0 for other chroma formats");
  // Depths below 8 are already refused for any configuration. The lower bound is repeated so that
  // the message names the tool that cannot run.
  check.error(m_rrcns && (m_internalBitDepth[L] < 8 || m_internalBitDepth[L] > NS_MAX_BIT_DEPTH),
              "RRCNS (the noise suppressor) needs an InternalBitDepth of 8 to 10: set RRCNS to 0");
  check.error(m_bbr && validFormat && m_chromaFormatIDC != CHROMA_420,
              "BBR (the background reference picture) needs 4:2:0 video: set BBR to 0 for other chroma formats");
  check.error(m_bbr && m_ctuSize != unsigned(TComPic::BACKGROUND_BLOCK_SIZE),
              "BBR (the background reference picture) needs a CTUSize of 128: set BBR to 0");

  check.error(m_defaultDisplayWindowFlag && !m_vuiParametersPresent,
              "VUI needs to be enabled for default display window");
  // The offsets of the default display window are used only with its flag, so unused values are
  // not reported.
  if (m_defaultDisplayWindowFlag)
  {
    check.chromaMultiples(unitX, unitY,
                          { { "Left default display window offset", m_defDispWinLeftOffset, true },
                            { "Right default display window offset", m_defDispWinRightOffset, true },
                            { "Top default display window offset", m_defDispWinTopOffset, false },
                            { "Bottom default display window offset", m_defDispWinBottomOffset, false } });
  }

  // Halving a size that is not a power of two never makes it one, so a configured 96 is refused
  // here whether or not it was reduced. A size of 0 is refused too.
  check.error(!isPowerOfTwo(m_ctuSize), "Width should be 2^n");
  check.error(!isPowerOfTwo(m_ctuSize), "Height should be 2^n");
}

// Walks the pictures in coding order, tracking which POCs are still held for reference. A picture
// whose references reach before POC 0 gets an extra list entry with a trimmed set. The walk
// succeeds once each configured entry has been met with its full set. It returns false for an
// unset entry, a missing reference or a full list. The GOP size must be 1 to MAX_GOP, because it
// is a divisor and an array bound here.
bool VexEncCfg::completeGopWithExtraEntries()
{
  const int gopSize = m_gopSize;
  std::vector<int> available = { 0 };  // absolute POCs of the pictures that can be referenced
  if (m_fieldCoding)
  {
    // With field coding the first frame supplies two pictures, POC 0 and POC 1, and both can be
    // referenced from the start.
    available.push_back(1);
  }
  const auto isAvailable = [&available](int poc) {
    return std::find(available.begin(), available.end(), poc) != available.end();
  };
  // Marks the entries met with a complete set, so that an entry seen again in a later GOP is not
  // counted twice.
  bool accepted[MAX_GOP] = {};
  int numAccepted = 0;
  m_extraRPSs = 0;

  for (int n = 0;; n++)
  {
    // n counts pictures in coding order over several GOPs, and the entries repeat every gopSize
    // pictures. With a GOP of 8, n = 9 is entry 1 of the second GOP. If that entry has POC 4, the
    // picture's POC is 8 + 4 = 12.
    const int curGOP = n % gopSize;
    GOPEntry& entry = m_GOPList[curGOP];
    // An entry that was never configured still has a negative POC, so the list is shorter than the
    // GOP size.
    if (entry.m_POC < 0)
    {
      std::printf("\nError: found fewer Reference Picture Sets than GOPSize\n");
      return false;
    }
    const int curPOC = (n / gopSize) * gopSize + entry.m_POC;

    bool beforeStart = false;
    bool missing = false;
    for (int i = 0; i < entry.m_numRefPics; i++)
    {
      const int absPOC = curPOC + entry.m_referencePics[i];
      if (absPOC < 0)
      {
        // The picture referred to does not exist, which is normal near the start of the sequence.
        // It calls for an extra entry and is not an error.
        beforeStart = true;
        continue;
      }
      if (!isAvailable(absPOC))
      {
        std::printf("\nError: ref pic %d is not available for GOP frame %d\n", entry.m_referencePics[i], curGOP + 1);
        // The loop goes on after a missing reference so that all of them are printed before the
        // method gives up.
        missing = true;
        continue;
      }
      for (int k = 0; k < gopSize; k++)
      {
        GOPEntry& other = m_GOPList[k];
        // Finds the list entry that codes the referenced picture. The comparison is modulo the GOP
        // size because the picture may belong to an earlier GOP. With a GOP of 8, POC 0 and POC 16
        // both match the entry with POC 8.
        if (other.m_POC % gopSize == absPOC % gopSize)
        {
          if (other.m_temporalId == entry.m_temporalId)
          {
            other.m_refPic = true;
          }
          // A picture of a higher temporal layer may stay in the set for later pictures, but the
          // current one must not predict from it. Otherwise dropping the higher layer would break
          // the lower one.
          entry.m_usedByCurrPic[i] = other.m_temporalId <= entry.m_temporalId ? 1 : 0;
        }
      }
    }
    if (missing)
    {
      return false;
    }

    // Points at the set that applies to this picture, either the configured entry or the extra one
    // made below. The list of available pictures is updated from it.
    const GOPEntry* current = &entry;
    if (!beforeStart)
    {
      if (!accepted[curGOP])
      {
        accepted[curGOP] = true;
        numAccepted++;
      }
      if (numAccepted == gopSize)
      {
        return true;
      }
    }
    else
    {
      // Extra entries are stored directly behind the configured ones, so their index is gopSize +
      // m_extraRPSs and must stay below MAX_GOP. This limit also guarantees that the walk ends.
      if (gopSize + m_extraRPSs >= MAX_GOP)
      {
        std::printf("\nError: GOP size %d with the extra reference picture sets of the first pictures needs more "
                    "than %d GOP entries\n",
                    gopSize, MAX_GOP);
        return false;
      }
      GOPEntry& extra = m_GOPList[gopSize + m_extraRPSs];
      // The copy carries over slice type, QP, filter settings and temporal layer. Only the
      // reference data and the POC are rebuilt below.
      extra = entry;
      int numRefs = 0;
      for (int i = 0; i < entry.m_numRefPics; i++)
      {
        // Keeps the references that exist and closes the gaps, so that both arrays stay parallel.
        // With POC 4 and references -4 and -8, only -4 (POC 0) remains.
        if (curPOC + entry.m_referencePics[i] >= 0)
        {
          extra.m_referencePics[numRefs] = entry.m_referencePics[i];
          extra.m_usedByCurrPic[numRefs] = entry.m_usedByCurrPic[i];
          numRefs++;
        }
      }
      // Earlier pictures in coding order fill the set up to the active reference count.
      for (int m = n - 1; m >= 0; m--)
      {
        // Steps back from the picture coded just before this one, using the same mapping from
        // coding order to entry and POC as the walk itself.
        GOPEntry& earlier = m_GOPList[m % gopSize];
        const int poc = (m / gopSize) * gopSize + earlier.m_POC;
        const int delta = poc - curPOC;
        const bool known = std::find(extra.m_referencePics, extra.m_referencePics + numRefs, delta) !=
                           extra.m_referencePics + numRefs;
        // A candidate must exist, lie in the same or a lower temporal layer, still be held, and
        // not be in the set already. The last condition keeps the insertion below inside the
        // arrays.
        if (poc >= 0 && earlier.m_temporalId <= entry.m_temporalId && isAvailable(poc) && !known &&
            numRefs < GOPEntry::MAX_REF_PICS)
        {
          if (earlier.m_temporalId == entry.m_temporalId)
          {
            earlier.m_refPic = true;
          }
          // Finds the place that keeps past pictures ordered from nearest to farthest and ahead of
          // the future ones. Inserting -2 into -1, -3, 2 stops at position 1 and gives -1, -2, -3,
          // 2.
          int pos = 0;
          while (pos < numRefs && !(extra.m_referencePics[pos] < delta || extra.m_referencePics[pos] > 0))
          {
            pos++;
          }
          // Shifts from the end towards pos so that no value is overwritten before it has moved.
          // The flags move along with their references.
          for (int j = numRefs; j > pos; j--)
          {
            extra.m_referencePics[j] = extra.m_referencePics[j - 1];
            extra.m_usedByCurrPic[j] = extra.m_usedByCurrPic[j - 1];
          }
          extra.m_referencePics[pos] = delta;
          // The layer test above has already ensured that the current picture may predict from
          // this one.
          extra.m_usedByCurrPic[pos] = 1;
          numRefs++;
        }
        if (numRefs >= entry.m_numRefPicsActive)
        {
          break;
        }
      }
      extra.m_numRefPics = numRefs;
      // Extra entries hold the absolute POC of the one picture they serve. The difference between
      // two of them therefore needs no GOP offset.
      extra.m_POC = curPOC;

      if (m_extraRPSs == 0)
      {
        // The first extra set is coded explicitly, as there is no extra entry before it to predict
        // from.
        extra.m_interRPSPrediction = 0;
        extra.m_numRefIdc = 0;
      }
      else
      {
        // Predicted from the previous extra entry: one idc per reference of that entry and
        // one for the entry's own picture.
        const GOPEntry& previous = m_GOPList[gopSize + m_extraRPSs - 1];
        for (int i = 0; i <= previous.m_numRefPics; i++)
        {
          // The last round, where i equals the reference count, uses delta 0 and so stands for the
          // previous entry's own picture.
          const int delta = i < previous.m_numRefPics ? previous.m_referencePics[i] : 0;
          // Expresses a picture known to the previous entry relative to the current one. If the
          // previous entry has POC 8 with reference -8 and the current POC is 4, the two rounds
          // give 8 - 8 - 4 = -4 and 8 + 0 - 4 = 4.
          const int relativePOC = previous.m_POC + delta - curPOC;
          // 1: referenced and used by the picture, 2: referenced only, 0: dropped.
          bool used = false;
          bool kept = false;
          for (int j = 0; j < numRefs; j++)
          {
            if (extra.m_referencePics[j] == relativePOC)
            {
              kept = true;
              used = used || extra.m_usedByCurrPic[j] != 0;
            }
          }
          // If the current set is -4 and 4, both used, the example above yields the idc values 1
          // and 1.
          extra.m_refIdc[i] = used ? 1 : (kept ? 2 : 0);
        }
        extra.m_interRPSPrediction = 1;
        extra.m_numRefIdc = previous.m_numRefPics + 1;
        // In the same example there are 1 + 1 = 2 idc values and the POC difference is 8 - 4 = 4.
        extra.m_deltaRPS = previous.m_POC - curPOC;
      }
      current = &extra;
      m_extraRPSs++;
    }

    // Only the pictures named in the current set, and the current picture itself, survive. A
    // picture left out once is gone for good, so a later entry that asks for it is reported as not
    // available.
    available.clear();
    for (int i = 0; i < current->m_numRefPics; i++)
    {
      if (curPOC + current->m_referencePics[i] >= 0)
      {
        available.push_back(curPOC + current->m_referencePics[i]);
      }
    }
    available.push_back(curPOC);
  }
}

// Derives, for each temporal layer, how many pictures can precede another in coding order yet
// follow it in output order, and how many picture buffers that takes. It also runs after failed
// checks, so the GOP size is capped to the list and a size of 0 or less visits no entry.
void VexEncCfg::deriveReorderAndBuffering()
{
  const int gopSize = std::min(m_gopSize, (int)MAX_GOP);
  for (int layer = 0; layer < MAX_TLAYER; layer++)
  {
    // These are the smallest values: no reordering, and one buffer for the picture being coded.
    m_numReorderPics[layer] = 0;
    m_maxDecPicBuffering[layer] = 1;
  }
  for (int i = 0; i < gopSize; i++)
  {
    const GOPEntry& entry = m_GOPList[i];
    const int layer = entry.m_temporalId;
    if (layer < 0 || layer >= MAX_TLAYER)
    {
      continue;  // refused by the checks
    }
    // A picture needs room for its whole reference set plus itself.
    m_maxDecPicBuffering[layer] = std::max(m_maxDecPicBuffering[layer], entry.m_numRefPics + 1);
    int highest = 0;
    for (int j = 0; j < gopSize; j++)
    {
      if (m_GOPList[j].m_POC <= entry.m_POC)
      {
        // Ends as the last position in coding order whose picture is output no later than this
        // one. Pictures coded after that position are not counted as reordering.
        highest = j;
      }
    }
    int reorder = 0;
    for (int j = 0; j < highest; j++)
    {
      // For the coding order 8, 4, 2, 1, 3, 6, 5, 7 with POC 1 in layer 3, the pictures 8, 4 and 2
      // are coded earlier but output later, so layer 3 needs 3. POC 2 in layer 2 has only 8 and 4
      // ahead of it, which gives 2.
      if (m_GOPList[j].m_temporalId <= layer && m_GOPList[j].m_POC > entry.m_POC)
      {
        reorder++;
      }
    }
    m_numReorderPics[layer] = std::max(m_numReorderPics[layer], reorder);
  }
  for (int layer = 0; layer < MAX_TLAYER - 1; layer++)
  {
    // Decoding a layer includes the layers below it, so neither value may fall from one layer to
    // the next. The reordered pictures must also fit into the buffer together with the current
    // one. Going upwards lets a large value in a low layer reach the top in one pass.
    m_numReorderPics[layer + 1] = std::max(m_numReorderPics[layer + 1], m_numReorderPics[layer]);
    m_maxDecPicBuffering[layer] = std::max(m_maxDecPicBuffering[layer], m_numReorderPics[layer] + 1);
    m_maxDecPicBuffering[layer + 1] = std::max(m_maxDecPicBuffering[layer + 1], m_maxDecPicBuffering[layer]);
  }
  // The loop stops one layer early because it writes to layer + 1, so the top layer still needs
  // its own reorder limit applied.
  m_maxDecPicBuffering[MAX_TLAYER - 1] =
    std::max(m_maxDecPicBuffering[MAX_TLAYER - 1], m_numReorderPics[MAX_TLAYER - 1] + 1);
}

// Computes a lower bound on how finely the picture is divided, as 4 * picture size / segment size
// - 4. Without VUI or bitstream restriction data the value stays 0, which states no restriction.
// It needs the final CTU size, so it has to run after checkCodingTools.
void VexEncCfg::deriveMinSpatialSegmentation()
{
  m_minSpatialSegmentationIdc = 0;
  if (!m_vuiParametersPresent || !m_bitstreamRestriction || m_ctuSize == 0)
  {
    return;
  }
  const int64_t ctuSize = m_ctuSize;
  const int64_t pictureSize = (int64_t)m_sourceWidth * m_sourceHeight;
  // The segment that bounds the value, in luma samples; none leaves the value 0.
  int64_t segmentSize = 0;
  // Tiles take precedence over wavefronts, which matters in the high throughput profile, where
  // both may be on. Slices count only when neither is used.
  if (m_numTileColumnsMinus1 > 0 || m_numTileRowsMinus1 > 0)
  {
    // For 1920x1080 with CTUs of 128, 4 uniform columns and 2 uniform rows, the largest tile is
    // 512 x 568 = 290816 samples. 4 * 2073600 / 290816 is 28 after rounding down, so the value
    // becomes 24.
    segmentSize = largestTileSize(m_sourceWidth, ctuSize, m_numTileColumnsMinus1, m_tileUniformSpacingFlag,
                                  m_tileColumnWidth) *
                  largestTileSize(m_sourceHeight, ctuSize, m_numTileRowsMinus1, m_tileUniformSpacingFlag,
                                  m_tileRowHeight);
  }
  else if (m_waveFrontSynchro != 0)
  {
    // For 1920x1080 with CTUs of 128 this is (2160 + 1920) * 128 = 522240. 4 * 2073600 / 522240
    // rounds down to 15, so the value becomes 11.
    segmentSize = (2 * (int64_t)m_sourceHeight + m_sourceWidth) * ctuSize;
  }
  else if (m_sliceMode == 1)
  {
    // Slice mode 1 limits a slice to a number of CTUs. 100 CTUs of 128x128 are 1638400 samples,
    // and for 1920x1080 the value becomes 5 - 4 = 1.
    segmentSize = (int64_t)m_sliceArgument * ctuSize * ctuSize;
  }
  // Avoids a division by zero when nothing divides the picture, and leaves 0 for picture or slice
  // sizes the checks have refused.
  if (segmentSize <= 0 || pictureSize <= 0)
  {
    return;
  }
  // A segment as large as the picture (or larger, for partial CTUs) gives no restriction
  // rather than a negative value.
  m_minSpatialSegmentationIdc =
    (int)std::min(std::max<int64_t>(4 * pictureSize / segmentSize - 4, 0), MAX_MIN_SPATIAL_SEGMENTATION);
}

// Checks the GOP entries, then completes the list and derives the layer count, the buffering sizes
// and the segmentation value. The default all-intra entry must be in place before anything reads
// the list. The derivations come last because they read the finished entries.
void VexEncCfg::checkGopStructure(ParameterCheck& check)
{
  if (m_intraPeriod == 1 && m_GOPList[0].m_POC == -1)
  {
    // An all-intra configuration without GOP lines: one entry of one picture.
    m_GOPList[0] = GOPEntry();
    // One entry is enough, since checkFormatAndStructure refuses an intra period of 1 together
    // with a larger GOP.
    m_GOPList[0].m_POC = 1;
    m_GOPList[0].m_QPFactor = 1.0;
    m_GOPList[0].m_tcOffsetDiv2 = 0;
    m_GOPList[0].m_betaOffsetDiv2 = 0;
    m_GOPList[0].m_numRefPicsActive = 4;
  }
  else
  {
    check.error(m_intraConstraintFlag, "IntraConstraintFlag cannot be 1 for inter sequences");
  }

  // The flag protects the modulo below from a GOP size of 0. The clamped count after it lets the
  // loops read the entries of a refused size without leaving the list.
  const bool validGopSize = m_gopSize >= 1 && m_gopSize <= MAX_GOP;
  const int numEntries = std::max(0, std::min(m_gopSize, (int)MAX_GOP));
  check.error(validGopSize && m_intraPeriod >= 0 && m_intraPeriod % m_gopSize != 0,
              "Intra period must be a multiple of GOPSize, or -1");
  for (int i = 0; i < numEntries; i++)
  {
    // The picture with POC equal to the GOP size is output last and starts the next GOP's
    // references, so it must remain when higher temporal layers are dropped.
    check.error(m_GOPList[i].m_POC == m_gopSize && m_GOPList[i].m_temporalId != 0,
                "The last frame in each GOP must have temporal ID = 0 ");
  }
  // Per-picture offsets are added to the global ones only when the offsets are not in the PPS and
  // the filter is on. A global offset of 5 and an entry offset of 2 are each in range, but their
  // sum of 7 is refused.
  if (m_intraPeriod != 1 && !m_loopFilterOffsetInPPS && !m_loopFilterDisable)
  {
    for (int i = 0; i < numEntries; i++)
    {
      const int beta = m_GOPList[i].m_betaOffsetDiv2 + m_loopFilterBetaOffsetDiv2;
      const int tc = m_GOPList[i].m_tcOffsetDiv2 + m_loopFilterTcOffsetDiv2;
      check.error(beta < -6 || beta > 6,
                  "Loop Filter Beta Offset div. 2 for one of the GOP entries exceeds supported range (-6 to 6)");
      check.error(tc < -6 || tc > 6,
                  "Loop Filter Tc Offset div. 2 for one of the GOP entries exceeds supported range (-6 to 6)");
    }
  }

  // The first entry has no earlier reference picture set to be predicted from.
  check.error(m_GOPList[0].m_interRPSPrediction != 0, "Frame1 cannot use inter RPS prediction");

  // A GOP size that is refused above is not walked.
  if (validGopSize)
  {
    // The method prints the exact cause before it returns false, and this line records the failure
    // for the overall result.
    check.error(!completeGopWithExtraEntries(), "Invalid GOP structure given");
  }

  // Holds the number of temporal layers, not the highest ID: entries with IDs 0, 1 and 2 give 3.
  m_maxTempLayer = 1;
  for (int i = 0; i < numEntries; i++)
  {
    // Only the configured entries are visited. The extra ones are copies of them and have the same
    // slice type, temporal ID and active count.
    const GOPEntry& entry = m_GOPList[i];
    check.error(entry.m_sliceType != 'B' && entry.m_sliceType != 'P' && entry.m_sliceType != 'I',
                "Slice type must be equal to B or P or I");
    // The per-layer tables have MAX_TLAYER entries and a reference set at most
    // MAX_REF_PICS pictures.
    check.errorf(entry.m_temporalId < 0 || entry.m_temporalId >= MAX_TLAYER,
                 "Temporal ID of Frame%d must be in the range of 0 to %d", i + 1, MAX_TLAYER - 1);
    check.errorf(m_alf && entry.m_temporalId >= ALF_STORE_LAYERS,
                 "ALF keeps parameters for temporal IDs 0 to %d only, and Frame%d has temporal ID %d: set ALF to 0",
                 ALF_STORE_LAYERS - 1, i + 1, entry.m_temporalId);
    check.errorf(entry.m_numRefPics < 0, "Number of reference pictures of Frame%d must not be negative", i + 1);
    check.errorf(entry.m_numRefPicsActive < 0 || entry.m_numRefPicsActive > GOPEntry::MAX_REF_PICS,
                 "Number of active reference pictures of Frame%d must be in the range of 0 to %d", i + 1,
                 GOPEntry::MAX_REF_PICS);
    // An ID beyond the tables has been reported above and must not raise the layer count.
    if (entry.m_temporalId >= m_maxTempLayer && entry.m_temporalId < MAX_TLAYER)
    {
      m_maxTempLayer = entry.m_temporalId + 1;
    }
  }
  // Runs even when a check has failed. The methods called here skip or cap refused values
  // themselves.
  deriveReorderAndBuffering();
  deriveMinSpatialSegmentation();
}

// Checks the settings of the SEI messages and the options that rate control or slice level QP
// search cannot share. It switches off two options that lack what they depend on: forced intra QP
// without an initial QP, and the motion-constrained tile set message without tiles.
void VexEncCfg::checkSeiAndRateControl(ParameterCheck& check)
{
  check.error(m_waveFrontSynchro < 0, "WaveFrontSynchro cannot be negative");
  check.error(m_seiDecodedPictureHash < 0 || m_seiDecodedPictureHash > 3, "this hash type is not correct!\n");

  if (m_seiToneMappingInfo)
  {
    check.error(m_seiToneMapCodedDataBitDepth < 8 || m_seiToneMapCodedDataBitDepth > 14,
                "SEIToneMapCodedDataBitDepth must be in rage 8 to 14");
    // Model 2 codes 2^target_bit_depth interval starts: larger depths cannot be written.
    check.error(m_seiToneMapTargetBitDepth < 1 || m_seiToneMapTargetBitDepth > 16,
                "SEIToneMapTargetBitDepth must be in rage 1 to 16");
    check.error(m_seiToneMapModelId < 0 || m_seiToneMapModelId > 4, "SEIToneMapModelId must be in rage 0 to 4");
    check.error(m_seiToneMapCameraIsoSpeedValue == 0, "SEIToneMapCameraIsoSpeedValue shall not be equal to 0");
    check.error(m_seiToneMapExposureIndexValue == 0, "SEIToneMapExposureIndexValue shall not be equal to 0");
    check.error(m_seiToneMapExtendedRangeWhiteLevel < 100,
                "SEIToneMapExtendedRangeWhiteLevel should be greater than or equal to 100");
    // This check and the next one order the luma code values as black < white <= extended white.
    check.error(m_seiToneMapNominalBlackLevelLumaCodeValue >= m_seiToneMapNominalWhiteLevelLumaCodeValue,
                "SEIToneMapNominalWhiteLevelLumaCodeValue shall be greater than SEIToneMapNominalBlackLevelLumaCodeValue");
    check.error(m_seiToneMapExtendedWhiteLevelLumaCodeValue < m_seiToneMapNominalWhiteLevelLumaCodeValue,
                "SEIToneMapExtendedWhiteLevelLumaCodeValue shall be greater than or equal to "
                "SEIToneMapNominalWhiteLevelLumaCodeValue");
  }

  // A message that cancels an earlier knee function carries no points, so there is nothing to
  // check.
  if (m_kneeSEIEnabled && !m_kneeSEICancelFlag)
  {
    // The count is stored minus 1, so up to 999 points are allowed. That is also the most that
    // strictly increasing inputs from 1 to 999 can hold.
    const bool validCount = m_kneeSEINumKneePointsMinus1 >= 0 && m_kneeSEINumKneePointsMinus1 <= 998;
    check.error(!validCount, "SEIKneeFunctionNumKneePointsMinus1 must be in the range of 0 to 998");
    // The point arrays exist for a valid count only.
    for (int i = 0; validCount && m_kneeSEIInputKneePoint != nullptr && i <= m_kneeSEINumKneePointsMinus1; i++)
    {
      const int input = m_kneeSEIInputKneePoint[i];
      const int output = m_kneeSEIOutputKneePoint[i];
      check.error(input < 1 || input > 999, "SEIKneeFunctionInputKneePointValue must be in the range of 1 to 999");
      check.error(output > 1000, "SEIKneeFunctionOutputKneePointValue must be in the range of 0 to 1000");
      // The first point has no predecessor to compare with. Input values must rise strictly, while
      // output values may stay level from one point to the next.
      if (i > 0)
      {
        check.error(input <= m_kneeSEIInputKneePoint[i - 1],
                    "The i-th SEIKneeFunctionInputKneePointValue must be greater than the (i-1)-th value");
        check.error(output < m_kneeSEIOutputKneePoint[i - 1],
                    "The i-th SEIKneeFunctionOutputKneePointValue must be greater than or equal to the (i-1)-th "
                    "value");
      }
    }
  }

  // An initial QP of 0 counts as not specified. There is then no QP to force on intra pictures, so
  // the option is cleared and the run goes on.
  if (m_rateControl && m_rcForceIntraQP && m_initialQP == 0)
  {
    std::printf("\nInitial QP for rate control is not specified. Reset not to use force intra QP!");
    m_rcForceIntraQP = false;
  }
  if (m_rateControl)
  {
    check.error(m_targetBitrate <= 0, "TargetBitrate must be greater than 0 with RateControl");
    check.error(m_keepHierarchicalBit < 0 || m_keepHierarchicalBit > 2,
                "KeepHierarchicalBit must be 0, 1 or 2 with RateControl");
    check.error(m_fieldCoding, "Rate control is not supported with field coding");
    // Rate control divides by this rate.
    check.error(m_temporalSubsampleRatio > 0 && rateControlFrameRate(m_frameRate, m_temporalSubsampleRatio) < 1,
                "Rate control needs FrameRate / TemporalSubsampleRatio of at least 1 (rounded)");
  }
  check.error(m_rateControl && m_deltaQpRD > 0,
              "Rate control cannot be used together with slice level multiple-QP optimization!\n");
  check.error(m_sliceMode == 2 && m_deltaQpRD > 0,
              "Slice level multiple-QP optimization cannot be used with slices of a fixed number of bytes (SliceMode 2)!\n");
  // Forcing the bypass on each CU depends on the enable flag that permits the bypass at all.
  check.error(m_cuTransquantBypassFlagForce && !m_transquantBypassEnableFlag,
              "CUTransquantBypassFlagForce cannot be 1 when TransquantBypassEnableFlag is 0");
  check.error(m_log2ParallelMergeLevel < 2, "Log2ParallelMergeLevel should be larger than or equal to 2");
  // The type is looked at only when the message is on, so a leftover type value does no harm
  // otherwise.
  check.error(m_seiFramePacking != 0 && (m_seiFramePackingType < 3 || m_seiFramePackingType > 5),
              "SEIFramePackingType must be in rage 3 to 5");
  check.error(m_seiSegmentedRectFramePacking != 0 && m_seiFramePacking > 0,
              "SEISegmentedRectFramePacking must be 0 when SEIFramePacking is 1");
  // Counts are stored minus 1, so this is the case of a single tile. The message describes sets of
  // tiles and is switched off with a warning, not refused.
  if (m_numTileColumnsMinus1 <= 0 && m_numTileRowsMinus1 <= 0 && m_seiTempMotionConstrainedTileSets)
  {
    std::printf("Warning: SEITempMotionConstrainedTileSets is set to false to disable temporal motion-constrained "
                "tile sets SEI message because there are no tiles enabled.\n");
    m_seiTempMotionConstrainedTileSets = false;
  }
  check.error(m_seiTimeCodeEnabled && m_seiTimeCodeNumClockTs > 3, "Number of time sets cannot exceed 3");
}
