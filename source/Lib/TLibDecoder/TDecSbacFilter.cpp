// SAO, CNN loop-filter flag, ALF value-code and end-of-slice syntax of the CABAC parser.

#include <cassert>

#include "TDecSbac.h"

void TDecSbac::parseSaoBlkParam(SaoCtuParams&, const bool*, bool, bool, const int*)
{
  assert(!"TDecSbac::parseSaoBlkParam");
}
void TDecSbac::parseCnnLoopFilterCtuFlags(uint8_t*, TComDataCU*) { assert(!"TDecSbac::parseCnnLoopFilterCtuFlags"); }
void TDecSbac::parseCnnLoopFilterCtuFlag(uint8_t*, TComDataCU*, uint8_t& ruiFlag, ComponentID)
{
  assert(!"TDecSbac::parseCnnLoopFilterCtuFlag");
  ruiFlag = 0;
}
void TDecSbac::parseAlfBit(uint32_t& ruiValue)
{
  assert(!"TDecSbac::parseAlfBit");
  ruiValue = 0;
}
void TDecSbac::parseAlfTruncatedValue(uint32_t& ruiValue, uint32_t)
{
  assert(!"TDecSbac::parseAlfTruncatedValue");
  ruiValue = 0;
}
void TDecSbac::parseAlfGolombValue(uint32_t& ruiValue)
{
  assert(!"TDecSbac::parseAlfGolombValue");
  ruiValue = 0;
}
void TDecSbac::parseAlfFlag(uint32_t& ruiValue)
{
  assert(!"TDecSbac::parseAlfFlag");
  ruiValue = 0;
}
void TDecSbac::parseAlfUnsignedValue(uint32_t& ruiValue)
{
  assert(!"TDecSbac::parseAlfUnsignedValue");
  ruiValue = 0;
}
void TDecSbac::parseAlfSignedValue(int& riValue)
{
  assert(!"TDecSbac::parseAlfSignedValue");
  riValue = 0;
}
void TDecSbac::parseAlfCtrlDepth(uint32_t& ruiDepth, uint32_t)
{
  assert(!"TDecSbac::parseAlfCtrlDepth");
  ruiDepth = 0;
}
void TDecSbac::parseAlfRangedValue(uint32_t& ruiValue, uint32_t, uint32_t)
{
  assert(!"TDecSbac::parseAlfRangedValue");
  ruiValue = 0;
}
void TDecSbac::parseAlfCtrlFlag(uint32_t& ruiFlag)
{
  assert(!"TDecSbac::parseAlfCtrlFlag");
  ruiFlag = 0;
}
void TDecSbac::parseTerminatingBin(uint32_t& ruiBit)
{
  assert(!"TDecSbac::parseTerminatingBin");
  ruiBit = 1;
}
void TDecSbac::finishSliceData(bool) { assert(!"TDecSbac::finishSliceData"); }
