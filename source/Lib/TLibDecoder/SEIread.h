#pragma once
// Reads the SEI messages of one SEI NAL unit into payload objects and, when a text
// stream is given, writes a readable trace of every message read (the decoded-SEI
// text output).
//
// Payloads are bounded by their coded size: each is read from a reader of exactly its
// bytes. A payload whose values lie outside what the payload classes hold (counts
// that would overrun their arrays or the payload, undefined types) is skipped with a
// warning on standard output, and reading goes on with the next message.

#include <ostream>

#include "SyntaxElementParser.h"
#include "TLibCommon/SEI.h"
#include "TLibCommon/TComSPS.h"

// The name of a payload type, "Unknown" for a type without one.
const char* getSeiMessageName(SEI::PayloadType payloadType);

class SEIReader : public SyntaxElementParser
{
public:
  SEIReader() {}
  ~SEIReader() override {}

  // Reads every message of the NAL unit, whose reader stands after the NAL unit header,
  // appending the new objects to seis (which owns them), then the rbsp trailing bits.
  // sps is the active SPS or null; decodedSeiText is null when no text is wanted.
  void parseSeiMessages(TComInputBitstream* bs, SEIMessages& seis, NalUnitType nalUnitType, const TComSPS* sps,
                        std::ostream* decodedSeiText);

protected:
  // One sei_message(): type, size, payload, payload extension and trailing bits.
  void xReadSeiMessage(SEIMessages& seis, NalUnitType nalUnitType, const TComSPS* sps, std::ostream* os);
  // The dash line and the title line "<name> SEI message (<size> bytes)".
  static void xWriteSeiHeader(const SEI& sei, std::ostream* os, uint32_t payloadSize);

  // Element reads that also write an element line when os is set.
  void readCodeLogged(std::ostream* os, uint32_t length, uint32_t& ruiCode, const char* name);
  void readUvlcLogged(std::ostream* os, uint32_t& ruiCode, const char* name);
  void readSvlcLogged(std::ostream* os, int32_t& riCode, const char* name);
  void readFlagLogged(std::ostream* os, uint32_t& ruiCode, const char* name);

  // The payload readers return false when the message must be skipped; they have then
  // printed the warning naming what was refused.
  bool xParseBufferingPeriod(SEIBufferingPeriod& sei, uint32_t payloadSize, const TComSPS& sps, std::ostream* os);
  bool xParsePictureTiming(SEIPictureTiming& sei, uint32_t payloadSize, const TComSPS& sps, std::ostream* os);
  bool xParseUserDataUnregistered(SEIuserDataUnregistered& sei, uint32_t payloadSize, std::ostream* os);
  bool xParseRecoveryPoint(SEIRecoveryPoint& sei, uint32_t payloadSize, std::ostream* os);
  bool xParseToneMappingInfo(SEIToneMappingInfo& sei, uint32_t payloadSize, std::ostream* os);
  bool xParseFramePacking(SEIFramePacking& sei, uint32_t payloadSize, std::ostream* os);
  bool xParseDisplayOrientation(SEIDisplayOrientation& sei, uint32_t payloadSize, std::ostream* os);
  bool xParseSOPDescription(SEISOPDescription& sei, uint32_t payloadSize, std::ostream* os);
  bool xParseActiveParameterSets(SEIActiveParameterSets& sei, uint32_t payloadSize, std::ostream* os);
  bool xParseDecodingUnitInfo(SEIDecodingUnitInfo& sei, uint32_t payloadSize, const TComSPS& sps, std::ostream* os);
  bool xParseTemporalLevel0Index(SEITemporalLevel0Index& sei, uint32_t payloadSize, std::ostream* os);
  bool xParseDecodedPictureHash(SEIDecodedPictureHash& sei, uint32_t payloadSize, std::ostream* os);
  bool xParseScalableNesting(SEIScalableNesting& sei, uint32_t payloadSize, const TComSPS* sps, std::ostream* os);
  bool xParseRegionRefreshInfo(SEIGradualDecodingRefreshInfo& sei, uint32_t payloadSize, std::ostream* os);
  bool xParseNoDisplay(SEINoDisplay& sei, uint32_t payloadSize, std::ostream* os);
  bool xParseTimeCode(SEITimeCode& sei, uint32_t payloadSize, std::ostream* os);
  bool xParseMasteringDisplayColourVolume(SEIMasteringDisplayColourVolume& sei, uint32_t payloadSize,
                                          std::ostream* os);
  bool xParseSegmentedRectFramePacking(SEISegmentedRectFramePacking& sei, uint32_t payloadSize, std::ostream* os);
  bool xParseTempMotionConstrainedTileSets(SEITempMotionConstrainedTileSets& sei, uint32_t payloadSize,
                                           std::ostream* os);
  bool xParseChromaSamplingFilterHint(SEIChromaSamplingFilterHint& sei, uint32_t payloadSize, std::ostream* os);
  bool xParseKneeFunctionInfo(SEIKneeFunctionInfo& sei, uint32_t payloadSize, std::ostream* os);

private:
  // Creates the payload object of a type this NAL unit type reads and runs its reader;
  // null for a type that is not read here or whose message was skipped.
  SEI* xReadPayload(SEI::PayloadType type, uint32_t payloadSize, NalUnitType nalUnitType, const TComSPS* sps,
                    std::ostream* os, bool& known);
  // The bits left in the payload being read.
  uint32_t xBitsLeft() const { return m_pcBitstream->getNumBitsLeft(); }

  int m_nestingDepth = 0;  // scalable nesting messages being read around the current one
};
