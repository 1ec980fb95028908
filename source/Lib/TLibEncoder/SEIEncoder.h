#pragma once
// Fills SEI payload objects from the encoder configuration, the current slice and
// picture and the parameter sets. Several messages carry fixed values chosen here;
// they are part of the bitstream the encoder produces.

#include <functional>
#include <string>

#include "TLibCommon/SEI.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComVPS.h"
#include "TEncCfg.h"

class TEncTop;

class SEIEncoder
{
public:
  // The NAL unit type the GOP coder gives the picture of a POC, from the POC of the last
  // IDR picture and the field-coding flag.
  using NalUnitTypeChoice = std::function<NalUnitType(int poc, int lastIdrPoc, bool isField)>;

  SEIEncoder() {}
  virtual ~SEIEncoder() {}

  // The configuration, the encoder top (for the RPS of a POC) and the GOP coder's NAL
  // unit type choice (for the structure-of-pictures description).
  void bind(const TEncCfg* cfg, const TEncTop* encTop, NalUnitTypeChoice chooseNalUnitType);

  void fillActiveParameterSets(SEIActiveParameterSets* seiActiveParameterSets, const TComVPS* vps,
                               const TComSPS* sps);
  // currPicNum: the pictures already coded in the current GOP.
  void fillFramePacking(SEIFramePacking* seiFramePacking, int currPicNum);
  void fillSegmentedRectFramePacking(SEISegmentedRectFramePacking* seiSegmentedRectFramePacking);
  void fillDisplayOrientation(SEIDisplayOrientation* seiDisplayOrientation);
  void fillToneMappingInfo(SEIToneMappingInfo* seiToneMappingInfo);
  void fillSOPDescription(SEISOPDescription* sopDescriptionSEI, const TComSlice* slice, int picInGOP, int lastIdr,
                          int currGOPSize);
  void fillBufferingPeriod(SEIBufferingPeriod* bufferingPeriodSEI, const TComSlice* slice);
  // The nested list is emptied, then takes the given messages (the same objects).
  void fillScalableNesting(SEIScalableNesting* scalableNestingSEI, const SEIMessages& nestedSEIs);
  void fillRecoveryPoint(SEIRecoveryPoint* recoveryPointSEI, const TComSlice* slice);
  // By "SEIDecodedPictureHash" (1 MD5, 2 CRC, 3 checksum) the digest of the
  // reconstruction, also returned as hexadecimal text; any other value leaves the
  // message and the text as they are.
  void fillDecodedPictureHash(SEIDecodedPictureHash* decodedPictureHashSEI, const TComPic* pcPic,
                              std::string& rHashString, const int bitDepths[MAX_NUM_CHANNEL_TYPE]);
  // Counters modulo 256: the level-0 picture index and the IRAP picture id.
  void fillTemporalLevel0Index(SEITemporalLevel0Index* temporalLevel0IndexSEI, const TComSlice* slice);
  // One tile set per tile of the PPS grid.
  void fillTempMotionConstrainedTileSets(SEITempMotionConstrainedTileSets* sei, const TComPPS* pps);
  void fillKneeFunctionInfo(SEIKneeFunctionInfo* seiKneeFunctionInfo);
  void fillChromaSamplingFilterHint(SEIChromaSamplingFilterHint* seiChromaSamplingFilterHint, int iHorFilterIndex,
                                    int iVerFilterIndex);
  void fillTimeCode(SEITimeCode* seiTimeCode);

private:
  const TEncCfg* m_pcCfg = nullptr;
  const TEncTop* m_pcEncTop = nullptr;
  NalUnitTypeChoice m_chooseNalUnitType;
  uint32_t m_tl0Idx = 0;  // modulo 256
  uint32_t m_rapIdx = 0;  // modulo 256
  bool m_isInitialized = false;
};
