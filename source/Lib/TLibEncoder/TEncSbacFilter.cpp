// SAO, CNN loop-filter flag and ALF value-code syntax of the CABAC writer.

#include <cassert>

#include "TEncSbac.h"

void TEncSbac::codeSaoCtuParams(const SaoCtuParams&, int, int, const bool*, bool, bool, bool)
{
  assert(!"TEncSbac::codeSaoCtuParams");
}
void TEncSbac::codeSaoComponentOffsets(ComponentID, const SaoComponentParams&, bool, int)
{
  assert(!"TEncSbac::codeSaoComponentOffsets");
}
void TEncSbac::codeCabacOnlyPartFlag(ComponentID, const uint8_t*, TComDataCU*)
{
  assert(!"TEncSbac::codeCabacOnlyPartFlag");
}
void TEncSbac::codeAlfTruncatedValue(uint32_t, uint32_t) { assert(!"TEncSbac::codeAlfTruncatedValue"); }
void TEncSbac::codeAlfGolombValue(uint32_t) { assert(!"TEncSbac::codeAlfGolombValue"); }
void TEncSbac::codeAlfFlag(uint32_t) { assert(!"TEncSbac::codeAlfFlag"); }
void TEncSbac::codeAlfCtrlDepth(uint32_t) { assert(!"TEncSbac::codeAlfCtrlDepth"); }
void TEncSbac::codeAlfBit(uint32_t) { assert(!"TEncSbac::codeAlfBit"); }
void TEncSbac::codeAlfUnsignedValue(uint32_t) { assert(!"TEncSbac::codeAlfUnsignedValue"); }
void TEncSbac::codeAlfSignedValue(int) { assert(!"TEncSbac::codeAlfSignedValue"); }
void TEncSbac::codeAlfRangedValue(uint32_t, uint32_t) { assert(!"TEncSbac::codeAlfRangedValue"); }
void TEncSbac::codeAlfCtrlFlag(uint32_t) { assert(!"TEncSbac::codeAlfCtrlFlag"); }
