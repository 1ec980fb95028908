// Transform and coefficient syntax of the CABAC parser.

#include <cassert>

#include "TDecSbac.h"

void TDecSbac::parseCodedBlockFlag(TComTU&, ComponentID) { assert(!"TDecSbac::parseCodedBlockFlag"); }
void TDecSbac::parseRootCodedBlockFlag(TComDataCU*, uint32_t& ruiQtRootCbf)
{
  assert(!"TDecSbac::parseRootCodedBlockFlag");
  ruiQtRootCbf = 0;
}
void TDecSbac::parseTransformSkipFlag(TComTU&, ComponentID) { assert(!"TDecSbac::parseTransformSkipFlag"); }
void TDecSbac::parseTuTernaryIndex(TComTU&, ComponentID) { assert(!"TDecSbac::parseTuTernaryIndex"); }
void TDecSbac::parseLumaTuFlag(TComTU&, ComponentID) { assert(!"TDecSbac::parseLumaTuFlag"); }
void TDecSbac::parseEmtCuFlag(TComDataCU*, uint32_t, uint32_t, bool) { assert(!"TDecSbac::parseEmtCuFlag"); }
void TDecSbac::parseCuTernaryIndex(TComDataCU*, uint32_t) { assert(!"TDecSbac::parseCuTernaryIndex"); }
void TDecSbac::parseLumaSecondaryTransformIdx(TComDataCU*, uint32_t, uint32_t)
{
  assert(!"TDecSbac::parseLumaSecondaryTransformIdx");
}
void TDecSbac::parseChromaSecondaryTransformIdx(TComDataCU*, uint32_t, uint32_t)
{
  assert(!"TDecSbac::parseChromaSecondaryTransformIdx");
}
void TDecSbac::parseCrossComponentWeight(TComTU&, ComponentID) { assert(!"TDecSbac::parseCrossComponentWeight"); }
void TDecSbac::parseDeltaQp(TComDataCU*, uint32_t) { assert(!"TDecSbac::parseDeltaQp"); }
void TDecSbac::parseChromaQpAdjustment(TComDataCU*, uint32_t, uint32_t) { assert(!"TDecSbac::parseChromaQpAdjustment"); }
void TDecSbac::parseCoeffNxN(TComTU&, ComponentID, uint8_t*, int32_t*) { assert(!"TDecSbac::parseCoeffNxN"); }
void TDecSbac::parseLastSignificantXY(uint32_t& uiPosLastX, uint32_t& uiPosLastY, int, int, ComponentID, uint32_t)
{
  assert(!"TDecSbac::parseLastSignificantXY");
  uiPosLastX = uiPosLastY = 0;
}
void TDecSbac::parseCoeffRemainder(uint32_t& rSymbol, uint32_t, bool, int)
{
  assert(!"TDecSbac::parseCoeffRemainder");
  rSymbol = 0;
}
