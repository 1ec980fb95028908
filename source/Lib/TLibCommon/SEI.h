/*
 * Defines the messages as a small class hierarchy over an abstract base, with list helpers that
 * pick messages by the number payloadType() returns. The derived classes are mostly passive
 * records: their public fields are filled and read directly, and default values give a new message
 * a defined start. Lists hold raw pointers, so ownership is a convention: selecting shares
 * messages, taking moves them to the new list, and clearing deletes them. The classes that own
 * heap objects through raw pointers free them on destruction and cannot be copied.
 */
#pragma once
// Supplemental enhancement information: one class per payload type, each holding the
// syntax elements of its payload as plain fields. A message list owns its messages.

#include <list>
#include <vector>

#include "CommonDef.h"

class SEI
{
public:
  // The values are the payload type numbers of the HEVC syntax, hence the gaps; renumbering one
  // would break the match with the bitstream.
  enum PayloadType
  {
    BUFFERING_PERIOD = 0,
    PICTURE_TIMING = 1,
    PAN_SCAN_RECT = 2,
    FILLER_PAYLOAD = 3,
    USER_DATA_REGISTERED_ITU_T_T35 = 4,
    USER_DATA_UNREGISTERED = 5,
    RECOVERY_POINT = 6,
    SCENE_INFO = 9,
    FULL_FRAME_SNAPSHOT = 15,
    PROGRESSIVE_REFINEMENT_SEGMENT_START = 16,
    PROGRESSIVE_REFINEMENT_SEGMENT_END = 17,
    FILM_GRAIN_CHARACTERISTICS = 19,
    POST_FILTER_HINT = 22,
    TONE_MAPPING_INFO = 23,
    FRAME_PACKING = 45,
    DISPLAY_ORIENTATION = 47,
    SOP_DESCRIPTION = 128,
    ACTIVE_PARAMETER_SETS = 129,
    DECODING_UNIT_INFO = 130,
    TEMPORAL_LEVEL0_INDEX = 131,
    DECODED_PICTURE_HASH = 132,
    SCALABLE_NESTING = 133,
    REGION_REFRESH_INFO = 134,
    NO_DISPLAY = 135,
    TIME_CODE = 136,
    MASTERING_DISPLAY_COLOUR_VOLUME = 137,
    SEGM_RECT_FRAME_PACKING = 138,
    TEMP_MOTION_CONSTRAINED_TILE_SETS = 139,
    CHROMA_SAMPLING_FILTER_HINT = 140,
    KNEE_FUNCTION_INFO = 141
  };

  SEI() {}
  // Must stay virtual: clearSeiMessageList deletes through SEI pointers, and the vectors, nested
  // lists and filter tables of derived classes are released only by their own destructors.
  virtual ~SEI() {}
  virtual PayloadType payloadType() const = 0;
};

// Destroying or clearing the list itself frees no message; an owning list has to go through
// clearSeiMessageList first.
typedef std::list<SEI*> SEIMessages;

// A new list of the messages of the given type; it shares them and owns none.
SEIMessages selectSeiMessagesByType(SEIMessages& seiList, SEI::PayloadType seiType);
// Moves the messages of the given type, in order, into a new list that owns them.
SEIMessages takeSeiMessagesByType(SEIMessages& seiList, SEI::PayloadType seiType);
// Deletes every message of the list and empties it.
void clearSeiMessageList(SEIMessages& seiList);

class SEIBufferingPeriod : public SEI
{
public:
  PayloadType payloadType() const override { return BUFFERING_PERIOD; }
  void copyValuesTo(SEIBufferingPeriod& target) const;

  uint32_t m_bpSeqParameterSetId = 0;
  bool m_rapCpbParamsPresentFlag = false;
  uint32_t m_cpbDelayOffset = 0;
  uint32_t m_dpbDelayOffset = 0;
  // [CPB][0 NAL, 1 VCL]
  uint32_t m_initialCpbRemovalDelay[MAX_CPB_CNT][2] = {};
  uint32_t m_initialCpbRemovalDelayOffset[MAX_CPB_CNT][2] = {};
  uint32_t m_initialAltCpbRemovalDelay[MAX_CPB_CNT][2] = {};
  uint32_t m_initialAltCpbRemovalDelayOffset[MAX_CPB_CNT][2] = {};
  bool m_concatenationFlag = false;
  uint32_t m_auCpbRemovalDelayDelta = 0;
};

class SEIPictureTiming : public SEI
{
public:
  PayloadType payloadType() const override { return PICTURE_TIMING; }
  // Assignment copies the two vectors too, so the target drops its old decoding unit entries and
  // gets its own storage.
  void copyValuesTo(SEIPictureTiming& target) const;

  uint32_t m_picStruct = 0;
  uint32_t m_sourceScanType = 0;
  bool m_duplicateFlag = false;
  uint32_t m_auCpbRemovalDelay = 0;  // minus 1
  uint32_t m_picDpbOutputDelay = 0;
  uint32_t m_picDpbOutputDuDelay = 0;
  // Stored minus one: 0 stands for one decoding unit, 3 for four. Setting it does not resize the
  // two vectors below, so their lengths have to be brought in step separately.
  uint32_t m_numDecodingUnitsMinus1 = 0;
  bool m_duCommonCpbRemovalDelayFlag = false;
  uint32_t m_duCommonCpbRemovalDelayMinus1 = 0;
  std::vector<uint32_t> m_numNalusInDuMinus1;
  std::vector<uint32_t> m_duCpbRemovalDelayMinus1;
};

class SEIuserDataUnregistered : public SEI
{
public:
  PayloadType payloadType() const override { return USER_DATA_UNREGISTERED; }

  uint8_t m_uuid_iso_iec_11578[ISO_IEC_11578_LEN] = {};
  std::vector<uint8_t> m_userData;
};

class SEIRecoveryPoint : public SEI
{
public:
  PayloadType payloadType() const override { return RECOVERY_POINT; }

  // Signed, because the recovery point is given as a picture order count difference and may lie
  // before the current picture.
  int m_recoveryPocCnt = 0;
  bool m_exactMatchingFlag = false;
  bool m_brokenLinkFlag = false;
};

class SEIToneMappingInfo : public SEI
{
public:
  PayloadType payloadType() const override { return TONE_MAPPING_INFO; }

  int m_toneMapId = 0;
  bool m_toneMapCancelFlag = false;
  bool m_toneMapPersistenceFlag = false;
  int m_codedDataBitDepth = 0;
  int m_targetBitDepth = 0;
  // Selects which of the following fields carry meaning: 0 the minimum and maximum, 1 the sigmoid
  // pair, 2 the coded intervals, 3 the pivots, 4 the camera and exposure values.
  int m_modelId = 0;
  int m_minValue = 0;
  int m_maxValue = 0;
  int m_sigmoidMidpoint = 0;
  int m_sigmoidWidth = 0;
  std::vector<int> m_startOfCodedInterval;
  int m_numPivots = 0;
  std::vector<int> m_codedPivotValue;
  std::vector<int> m_targetPivotValue;
  int m_cameraIsoSpeedIdc = 0;
  int m_cameraIsoSpeedValue = 0;
  int m_exposureIndexIdc = 0;
  int m_exposureIndexValue = 0;
  bool m_exposureCompensationValueSignFlag = false;
  int m_exposureCompensationValueNumerator = 0;
  int m_exposureCompensationValueDenomIdc = 0;
  int m_refScreenLuminanceWhite = 0;
  int m_extendedRangeWhiteLevel = 0;
  int m_nominalBlackLevelLumaCodeValue = 0;
  int m_nominalWhiteLevelLumaCodeValue = 0;
  int m_extendedWhiteLevelLumaCodeValue = 0;
};

class SEIFramePacking : public SEI
{
public:
  PayloadType payloadType() const override { return FRAME_PACKING; }

  int m_arrangementId = 0;
  bool m_arrangementCancelFlag = false;
  int m_arrangementType = 0;
  bool m_quincunxSamplingFlag = false;
  int m_contentInterpretationType = 0;
  bool m_spatialFlippingFlag = false;
  bool m_frame0FlippedFlag = false;
  bool m_fieldViewsFlag = false;
  bool m_currentFrameIsFrame0Flag = false;
  bool m_frame0SelfContainedFlag = false;
  bool m_frame1SelfContainedFlag = false;
  int m_frame0GridPositionX = 0;
  int m_frame0GridPositionY = 0;
  int m_frame1GridPositionX = 0;
  int m_frame1GridPositionY = 0;
  int m_arrangementReservedByte = 0;
  bool m_arrangementPersistenceFlag = false;
  bool m_upsampledAspectRatio = false;
};

class SEIDisplayOrientation : public SEI
{
public:
  PayloadType payloadType() const override { return DISPLAY_ORIENTATION; }

  // Starts as true, unlike the cancel flags of the other messages here, so a default message
  // cancels an orientation instead of setting one.
  bool m_cancelFlag = true;
  bool m_persistenceFlag = false;
  bool m_horFlip = false;
  bool m_verFlip = false;
  // In units of 1/65536 of a full turn: 16384 is 90 degrees, 32768 is 180.
  uint32_t m_anticlockwiseRotation = 0;
};

class SEISOPDescription : public SEI
{
public:
  // Bounds the four arrays below, which are stored inline: 4 arrays of 1024 four-byte entries make
  // a message of about 16 KB.
  static constexpr int MAX_SOP_PICTURES = 1024;
  PayloadType payloadType() const override { return SOP_DESCRIPTION; }

  uint32_t m_sopSeqParameterSetId = 0;
  // The last used index of the arrays, so it must not exceed MAX_SOP_PICTURES - 1 = 1023.
  uint32_t m_numPicsInSopMinus1 = 0;
  uint32_t m_sopDescVclNaluType[MAX_SOP_PICTURES] = {};
  uint32_t m_sopDescTemporalId[MAX_SOP_PICTURES] = {};
  uint32_t m_sopDescStRpsIdx[MAX_SOP_PICTURES] = {};
  int m_sopDescPocDelta[MAX_SOP_PICTURES] = {};
};

class SEIActiveParameterSets : public SEI
{
public:
  PayloadType payloadType() const override { return ACTIVE_PARAMETER_SETS; }

  int m_activeVPSId = 0;
  bool m_selfContainedCvsFlag = false;
  bool m_noParameterSetUpdateFlag = false;
  int m_numSpsIdsMinus1 = 0;
  std::vector<int> m_activeSeqParameterSetId;
};

class SEIDecodingUnitInfo : public SEI
{
public:
  PayloadType payloadType() const override { return DECODING_UNIT_INFO; }

  int m_decodingUnitIdx = 0;
  int m_duSptCpbRemovalDelay = 0;
  bool m_dpbOutputDuDelayPresentFlag = false;
  int m_picSptDpbOutputDuDelay = 0;
};

class SEITemporalLevel0Index : public SEI
{
public:
  PayloadType payloadType() const override { return TEMPORAL_LEVEL0_INDEX; }

  uint32_t m_tl0Idx = 0;
  uint32_t m_rapIdx = 0;
};

class SEIDecodedPictureHash : public SEI
{
public:
  PayloadType payloadType() const override { return DECODED_PICTURE_HASH; }

  // Fixes the digest length and so how m_pictureHash divides into components: MD5 takes 16 bytes
  // each, so three components fill 48 bytes, with the second digest starting at byte 16.
  HashType m_method = HASHTYPE_MD5;
  // The digest of each component in turn.
  std::vector<uint8_t> m_pictureHash;
};

class SEIScalableNesting : public SEI
{
public:
  static constexpr int MAX_NESTING_OPS = 1024;
  static constexpr int MAX_NESTING_LAYERS = 64;
  PayloadType payloadType() const override { return SCALABLE_NESTING; }
  SEIScalableNesting() {}
  // Deletes the nested messages.
  ~SEIScalableNesting() override { clearSeiMessageList(m_nestedSEIs); }
  // A member-wise copy would hold the same nested pointers, and both destructors would then delete
  // them.
  SEIScalableNesting(const SEIScalableNesting&) = delete;
  SEIScalableNesting& operator=(const SEIScalableNesting&) = delete;

  bool m_bitStreamSubsetFlag = false;
  // Chooses between two groups of fields: when true the operation point fields down to
  // m_nestingOpIdx apply, when false the layer fields from m_allLayersFlag on.
  bool m_nestingOpFlag = false;
  bool m_defaultOpFlag = false;
  uint32_t m_nestingNumOpsMinus1 = 0;
  uint32_t m_nestingMaxTemporalIdPlus1[MAX_NESTING_OPS] = {};  // per operation point
  uint32_t m_nestingOpIdx[MAX_NESTING_OPS] = {};
  bool m_allLayersFlag = false;
  uint32_t m_nestingNoOpMaxTemporalIdPlus1 = 0;
  uint32_t m_nestingNumLayersMinus1 = 0;
  uint8_t m_nestingLayerId[MAX_NESTING_LAYERS] = {};
  // Adding a message here hands it over; it must not stay in another owning list. A nesting
  // message inside this list frees its own list in turn.
  SEIMessages m_nestedSEIs;  // owned
};

class SEIGradualDecodingRefreshInfo : public SEI
{
public:
  PayloadType payloadType() const override { return REGION_REFRESH_INFO; }

  bool m_gdrForegroundFlag = false;
};

class SEINoDisplay : public SEI
{
public:
  PayloadType payloadType() const override { return NO_DISPLAY; }

  bool m_noDisplay = false;
};

struct TComSEITimeSet
{
  bool clockTimeStampFlag = false;
  bool numUnitFieldBasedFlag = false;
  int countingType = 0;
  bool fullTimeStampFlag = false;
  bool discontinuityFlag = false;
  bool cntDroppedFlag = false;
  int numberOfFrames = 0;
  int secondsValue = 0;
  int minutesValue = 0;
  int hoursValue = 0;
  // Used when fullTimeStampFlag is false. The three flags form a chain: minutes can be present
  // only with seconds, and hours only with minutes.
  bool secondsFlag = false;
  bool minutesFlag = false;
  bool hoursFlag = false;
  int timeOffsetLength = 0;
  int timeOffsetValue = 0;
};

class SEITimeCode : public SEI
{
public:
  static constexpr int MAX_TIMECODE_SEI_SETS = 3;
  PayloadType payloadType() const override { return TIME_CODE; }

  uint32_t m_numClockTs = 0;
  TComSEITimeSet m_timeSetArray[MAX_TIMECODE_SEI_SETS];
};

class SEIMasteringDisplayColourVolume : public SEI
{
public:
  PayloadType payloadType() const override { return MASTERING_DISPLAY_COLOUR_VOLUME; }

  // [colour][0 x, 1 y]
  uint16_t m_primaries[3][2] = {};
  // Chromaticity x and y in steps of 0.00002, as for the primaries: 15635 stands for 0.3127.
  uint16_t m_whitePoint[2] = {};
  // Both luminances are in steps of 0.0001 candela per square metre, so 10000000 means 1000.
  uint32_t m_maxLuminance = 0;
  uint32_t m_minLuminance = 0;
};

class SEISegmentedRectFramePacking : public SEI
{
public:
  PayloadType payloadType() const override { return SEGM_RECT_FRAME_PACKING; }

  bool m_arrangementCancelFlag = false;
  int m_contentInterpretationType = 0;
  bool m_arrangementPersistenceFlag = false;
};

class SEITempMotionConstrainedTileSets : public SEI
{
public:
  struct TileSetData
  {
    int m_mcts_id = 0;
    bool m_display_tile_set_flag = false;
    int m_num_tile_rects_in_set = 0;  // entries of the two index arrays
    std::vector<int> m_top_left_tile_index;
    std::vector<int> m_bottom_right_tile_index;
    bool m_exact_sample_value_match_flag = false;
    bool m_mcts_tier_level_idc_present_flag = false;
    bool m_mcts_tier_flag = false;
    int m_mcts_level_idc = 0;

    // Keeps the count and both index arrays in step. Going from 2 to 3 keeps the first two entries
    // and adds a zero; going down drops the tail. n must not be negative, as it would turn into a
    // huge size_t.
    void setNumberOfTileRects(int n)
    {
      m_num_tile_rects_in_set = n;
      m_top_left_tile_index.resize(size_t(n));
      m_bottom_right_tile_index.resize(size_t(n));
    }
  };

  PayloadType payloadType() const override { return TEMP_MOTION_CONSTRAINED_TILE_SETS; }

  bool m_mc_all_tiles_exact_sample_value_match_flag = false;
  bool m_each_tile_one_tile_set_flag = false;
  bool m_limited_tile_set_display_flag = false;
  bool m_max_mcts_tier_level_idc_present_flag = false;
  bool m_max_mcts_tier_flag = false;
  int m_max_mcts_level_idc = 0;
  std::vector<TileSetData> m_tile_set_data;
};

class SEIChromaSamplingFilterHint : public SEI
{
public:
  PayloadType payloadType() const override { return CHROMA_SAMPLING_FILTER_HINT; }
  // Frees the filter tables it holds (allocated for a direction whose filter idc is 1).
  ~SEIChromaSamplingFilterHint() override;
  SEIChromaSamplingFilterHint() {}
  // Copying is ruled out since two messages would delete the same tables.
  SEIChromaSamplingFilterHint(const SEIChromaSamplingFilterHint&) = delete;
  SEIChromaSamplingFilterHint& operator=(const SEIChromaSamplingFilterHint&) = delete;

  int m_verChromaFilterIdc = 0;
  int m_horChromaFilterIdc = 0;
  bool m_verFilteringProcessFlag = false;
  int m_targetFormatIdc = 0;
  // Heap blocks (new[]) owned by the message: tap lengths and one coefficient row per filter.
  int m_numVerticalFilters = 0;
  int* m_verTapLengthMinus1 = nullptr;
  int** m_verFilterCoeff = nullptr;
  // Also the number of rows the destructor frees in m_horFilterCoeff, so it has to match the
  // allocated row count for as long as the table exists.
  int m_numHorizontalFilters = 0;
  int* m_horTapLengthMinus1 = nullptr;
  int** m_horFilterCoeff = nullptr;
};

class SEIKneeFunctionInfo : public SEI
{
public:
  PayloadType payloadType() const override { return KNEE_FUNCTION_INFO; }

  int m_kneeId = 0;
  bool m_kneeCancelFlag = false;
  bool m_kneePersistenceFlag = false;
  int m_kneeInputDrange = 0;
  int m_kneeInputDispLuminance = 0;
  int m_kneeOutputDrange = 0;
  int m_kneeOutputDispLuminance = 0;
  // One less than the number of knee points; point i is the pair of entry i in the two vectors,
  // which are sized separately.
  int m_kneeNumKneePointsMinus1 = 0;
  std::vector<int> m_kneeInputKneePoint;
  std::vector<int> m_kneeOutputKneePoint;
};
