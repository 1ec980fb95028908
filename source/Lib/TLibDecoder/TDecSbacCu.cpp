// CU and prediction syntax of the CABAC parser.

#include <cassert>

#include "TDecSbac.h"

void TDecSbac::parseMvpIndex(int& r)
{
  assert(!"TDecSbac::parseMvpIndex");
  r = 0;
}
void TDecSbac::parseCuSkipFlag(TComDataCU*, uint32_t)
{
  assert(!"TDecSbac::parseCuSkipFlag");
}
void TDecSbac::parseInterSliceCuFlag(TComDataCU*, uint32_t, uint32_t)
{
  assert(!"TDecSbac::parseInterSliceCuFlag");
}
void TDecSbac::parseCuNeighbourFlag(TComDataCU*, uint32_t)
{
  assert(!"TDecSbac::parseCuNeighbourFlag");
}
void TDecSbac::parseChannelNeighbourFlag(TComDataCU*, ChannelType)
{
  assert(!"TDecSbac::parseChannelNeighbourFlag");
}
void TDecSbac::parseObmcFlag(TComDataCU*, uint32_t)
{
  assert(!"TDecSbac::parseObmcFlag");
}
void TDecSbac::parseiMVFlag(TComDataCU*, uint32_t)
{
  assert(!"TDecSbac::parseiMVFlag");
}
void TDecSbac::parseIllumCompFlag(TComDataCU*, uint32_t)
{
  assert(!"TDecSbac::parseIllumCompFlag");
}
void TDecSbac::parseTransquantBypassFlag(TComDataCU*, uint32_t, uint32_t)
{
  assert(!"TDecSbac::parseTransquantBypassFlag");
}
void TDecSbac::parseQtSplitFlag(TComDataCU*, uint32_t, uint32_t)
{
  assert(!"TDecSbac::parseQtSplitFlag");
}
void TDecSbac::parseBTSplitMode(TComDataCU*, uint32_t, uint32_t, uint32_t, uint32_t)
{
  assert(!"TDecSbac::parseBTSplitMode");
}
void TDecSbac::parseMergeFlag(TComDataCU*, uint32_t)
{
  assert(!"TDecSbac::parseMergeFlag");
}
void TDecSbac::parseMergeIndex(TComDataCU*, uint32_t& r)
{
  assert(!"TDecSbac::parseMergeIndex");
  r = 0;
}
void TDecSbac::parseFRUCMgrMode(TComDataCU*, uint32_t)
{
  assert(!"TDecSbac::parseFRUCMgrMode");
}
void TDecSbac::parsePredModeFlag(TComDataCU*, uint32_t)
{
  assert(!"TDecSbac::parsePredModeFlag");
}
void TDecSbac::parseLumaIntraMode(TComDataCU*, uint32_t)
{
  assert(!"TDecSbac::parseLumaIntraMode");
}
void TDecSbac::parseChromaIntraMode(TComDataCU*, uint32_t)
{
  assert(!"TDecSbac::parseChromaIntraMode");
}
void TDecSbac::parseInterDirection(TComDataCU*, uint32_t& r, uint32_t)
{
  assert(!"TDecSbac::parseInterDirection");
  r = 1;
}
void TDecSbac::parseRefIndex(TComDataCU*, int& r, RefPicList)
{
  assert(!"TDecSbac::parseRefIndex");
  r = 0;
}
void TDecSbac::parseMvd(TComDataCU*, uint32_t, uint32_t, uint32_t, RefPicList)
{
  assert(!"TDecSbac::parseMvd");
}
void TDecSbac::parseIndexedContextBin(uint32_t& r, uint32_t)
{
  assert(!"TDecSbac::parseIndexedContextBin");
  r = 0;
}
void TDecSbac::parsePcmSamples(TComDataCU*, uint32_t, uint32_t)
{
  assert(!"TDecSbac::parsePcmSamples");
}
void TDecSbac::parseAffineFlag(TComDataCU*, uint32_t)
{
  assert(!"TDecSbac::parseAffineFlag");
}
void TDecSbac::parseAffineMvd(TComDataCU*, uint32_t, uint32_t, uint32_t, RefPicList)
{
  assert(!"TDecSbac::parseAffineMvd");
}
void TDecSbac::parseAffineTypeFlag(TComDataCU*, uint32_t)
{
  assert(!"TDecSbac::parseAffineTypeFlag");
}
void TDecSbac::parseMergeComplexFlag(TComDataCU*, uint32_t)
{
  assert(!"TDecSbac::parseMergeComplexFlag");
}
void TDecSbac::parseMergeComplexIndex(TComDataCU*, uint32_t, uint32_t& r)
{
  assert(!"TDecSbac::parseMergeComplexIndex");
  r = 0;
}
