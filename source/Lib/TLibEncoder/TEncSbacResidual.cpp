// Transform and coefficient syntax of the CABAC writer.

#include <cassert>

#include "TEncSbac.h"

void TEncSbac::codeCodedBlockFlag(TComTU&, ComponentID, bool) { assert(!"TEncSbac::codeCodedBlockFlag"); }
void TEncSbac::codeRootCodedBlockFlag(TComDataCU*, uint32_t) { assert(!"TEncSbac::codeRootCodedBlockFlag"); }
void TEncSbac::codeZeroCodedBlockFlag(TComTU&, ChannelType) { assert(!"TEncSbac::codeZeroCodedBlockFlag"); }
void TEncSbac::codeZeroRootCodedBlockFlag() { assert(!"TEncSbac::codeZeroRootCodedBlockFlag"); }
void TEncSbac::codeTransformSkipFlag(TComTU&, ComponentID) { assert(!"TEncSbac::codeTransformSkipFlag"); }
void TEncSbac::codeTuTernaryIndex(TComTU&, ComponentID) { assert(!"TEncSbac::codeTuTernaryIndex"); }
void TEncSbac::codeLumaTuFlag(TComTU&, ComponentID) { assert(!"TEncSbac::codeLumaTuFlag"); }
void TEncSbac::codeEmtCuFlag(TComDataCU*, uint32_t, uint32_t, bool) { assert(!"TEncSbac::codeEmtCuFlag"); }
void TEncSbac::codeCuTernaryIndex(TComDataCU*, uint32_t) { assert(!"TEncSbac::codeCuTernaryIndex"); }
void TEncSbac::codeLumaSecondaryTransformIdx(TComDataCU*, uint32_t, uint32_t)
{
  assert(!"TEncSbac::codeLumaSecondaryTransformIdx");
}
void TEncSbac::codeChromaSecondaryTransformIdx(TComDataCU*, uint32_t, uint32_t)
{
  assert(!"TEncSbac::codeChromaSecondaryTransformIdx");
}
void TEncSbac::codeCrossComponentWeight(TComTU&, ComponentID) { assert(!"TEncSbac::codeCrossComponentWeight"); }
void TEncSbac::codeDeltaQp(TComDataCU*, uint32_t) { assert(!"TEncSbac::codeDeltaQp"); }
void TEncSbac::codeChromaQpAdjustment(TComDataCU*, uint32_t) { assert(!"TEncSbac::codeChromaQpAdjustment"); }
void TEncSbac::codeCoeffNxN(TComTU&, TCoeff*, ComponentID, uint32_t&, int&) { assert(!"TEncSbac::codeCoeffNxN"); }
void TEncSbac::xCodeLastCoeffPosition(uint32_t, uint32_t, int, int, ComponentID, uint32_t)
{
  assert(!"TEncSbac::xCodeLastCoeffPosition");
}
void TEncSbac::xCodeCoeffRemainder(uint32_t, uint32_t, bool, int) { assert(!"TEncSbac::xCodeCoeffRemainder"); }
