#pragma once
// Serialises SEI messages into the RBSP of one SEI NAL unit: per message the payload
// type and the payload size in bytes (each as a run of 0xFF bytes and a last byte
// below 255), then the payload. Sizes are measured beforehand by writing the payload
// into a bit counter, so every payload is written twice.

#include "SyntaxElementWriter.h"
#include "TLibCommon/SEI.h"
#include "TLibCommon/TComSPS.h"

class SEIWriter : public SyntaxElementWriter
{
public:
  SEIWriter() {}
  ~SEIWriter() override {}

  // Writes the messages in list order into bitstream; unless nested, ends with the rbsp
  // trailing bits. The SPS supplies the HRD lengths and flags of the timing payloads
  // and may be null when the list holds none of them.
  void writeSeiMessageList(TComBitIf& bitstream, const SEIMessages& seiList, const TComSPS* sps, bool isNested);
  // One payload by its type, then the payload byte alignment.
  void writeSeiPayload(TComBitIf& bitstream, const SEI& sei, const TComSPS* sps);

private:
  void xWriteByteRun(uint32_t value);
  void xWriteBufferingPeriod(const SEIBufferingPeriod& sei, const TComSPS& sps);
  void xWritePictureTiming(const SEIPictureTiming& sei, const TComSPS& sps);
  void xWriteUserDataUnregistered(const SEIuserDataUnregistered& sei);
  void xWriteRecoveryPoint(const SEIRecoveryPoint& sei);
  void xWriteToneMappingInfo(const SEIToneMappingInfo& sei);
  void xWriteFramePacking(const SEIFramePacking& sei);
  void xWriteDisplayOrientation(const SEIDisplayOrientation& sei);
  void xWriteSOPDescription(const SEISOPDescription& sei);
  void xWriteActiveParameterSets(const SEIActiveParameterSets& sei);
  void xWriteDecodingUnitInfo(const SEIDecodingUnitInfo& sei, const TComSPS& sps);
  void xWriteTemporalLevel0Index(const SEITemporalLevel0Index& sei);
  void xWriteDecodedPictureHash(const SEIDecodedPictureHash& sei);
  void xWriteScalableNesting(TComBitIf& bitstream, const SEIScalableNesting& sei, const TComSPS* sps);
  void xWriteGradualDecodingRefreshInfo(const SEIGradualDecodingRefreshInfo& sei);
  void xWriteTimeCode(const SEITimeCode& sei);
  void xWriteMasteringDisplayColourVolume(const SEIMasteringDisplayColourVolume& sei);
  void xWriteSegmentedRectFramePacking(const SEISegmentedRectFramePacking& sei);
  void xWriteTempMotionConstrainedTileSets(const SEITempMotionConstrainedTileSets& sei);
  void xWriteChromaSamplingFilterHint(const SEIChromaSamplingFilterHint& sei);
  void xWriteKneeFunctionInfo(const SEIKneeFunctionInfo& sei);
  void xWriteByteAlign();
};
