// CU and prediction syntax of the CABAC writer.

#include <cassert>

#include "TEncSbac.h"

void TEncSbac::codeMvpIndex(TComDataCU*, uint32_t, RefPicList) { assert(!"TEncSbac::codeMvpIndex"); }
void TEncSbac::codeTransquantBypassFlag(TComDataCU*, uint32_t) { assert(!"TEncSbac::codeTransquantBypassFlag"); }
void TEncSbac::codeCuSkipFlag(TComDataCU*, uint32_t) { assert(!"TEncSbac::codeCuSkipFlag"); }
void TEncSbac::codeInterSliceCuFlag(TComDataCU*, uint32_t) { assert(!"TEncSbac::codeInterSliceCuFlag"); }
void TEncSbac::codeChannelNeighbourFlag(TComDataCU*, ChannelType) { assert(!"TEncSbac::codeChannelNeighbourFlag"); }
void TEncSbac::codeCuNeighbourFlag(TComDataCU*, uint32_t) { assert(!"TEncSbac::codeCuNeighbourFlag"); }
void TEncSbac::codeiMVFlag(TComDataCU*, uint32_t) { assert(!"TEncSbac::codeiMVFlag"); }
void TEncSbac::codeObmcFlag(TComDataCU*, uint32_t) { assert(!"TEncSbac::codeObmcFlag"); }
void TEncSbac::codeIllumCompFlag(TComDataCU*, uint32_t) { assert(!"TEncSbac::codeIllumCompFlag"); }
void TEncSbac::codeMergeFlag(TComDataCU*, uint32_t) { assert(!"TEncSbac::codeMergeFlag"); }
void TEncSbac::codeMergeIndex(TComDataCU*, uint32_t) { assert(!"TEncSbac::codeMergeIndex"); }
void TEncSbac::codeFRUCMgrMode(TComDataCU*, uint32_t, uint32_t) { assert(!"TEncSbac::codeFRUCMgrMode"); }
void TEncSbac::codeQtSplitFlag(TComDataCU*, uint32_t, uint32_t) { assert(!"TEncSbac::codeQtSplitFlag"); }
void TEncSbac::codeBTSplitMode(TComDataCU*, uint32_t, uint32_t, uint32_t) { assert(!"TEncSbac::codeBTSplitMode"); }
void TEncSbac::codePredModeFlag(TComDataCU*, uint32_t) { assert(!"TEncSbac::codePredModeFlag"); }
void TEncSbac::codePcmSamples(TComDataCU*, uint32_t) { assert(!"TEncSbac::codePcmSamples"); }
void TEncSbac::codeIndexedContextBin(uint32_t, uint32_t) { assert(!"TEncSbac::codeIndexedContextBin"); }
void TEncSbac::codeLumaIntraMode(TComDataCU*, uint32_t, bool, const int*) { assert(!"TEncSbac::codeLumaIntraMode"); }
void TEncSbac::codeChromaIntraMode(TComDataCU*, uint32_t) { assert(!"TEncSbac::codeChromaIntraMode"); }
void TEncSbac::codeInterDirection(TComDataCU*, uint32_t) { assert(!"TEncSbac::codeInterDirection"); }
void TEncSbac::codeRefIndex(TComDataCU*, uint32_t, RefPicList) { assert(!"TEncSbac::codeRefIndex"); }
void TEncSbac::codeMvd(TComDataCU*, uint32_t, RefPicList) { assert(!"TEncSbac::codeMvd"); }
void TEncSbac::codeAffineFlag(TComDataCU*, uint32_t) { assert(!"TEncSbac::codeAffineFlag"); }
void TEncSbac::codeMergeComplexFlag(TComDataCU*, uint32_t) { assert(!"TEncSbac::codeMergeComplexFlag"); }
void TEncSbac::codeMergeComplexIndex(TComDataCU*, uint32_t) { assert(!"TEncSbac::codeMergeComplexIndex"); }
void TEncSbac::codeAffineTypeFlag(TComDataCU*, uint32_t) { assert(!"TEncSbac::codeAffineTypeFlag"); }
void TEncSbac::codeTwoBypassBits(uint32_t) { assert(!"TEncSbac::codeTwoBypassBits"); }
void TEncSbac::codeContextFlag(uint32_t) { assert(!"TEncSbac::codeContextFlag"); }
void TEncSbac::codeBypassBin(uint32_t) { assert(!"TEncSbac::codeBypassBin"); }
void TEncSbac::codeBypassBinAlt(uint32_t) { assert(!"TEncSbac::codeBypassBinAlt"); }
void TEncSbac::xCodeTruncatedUnary(uint32_t, ContextModel*, int, uint32_t) { assert(!"TEncSbac::xCodeTruncatedUnary"); }
void TEncSbac::xCodeExpGolombBypass(uint32_t, uint32_t) { assert(!"TEncSbac::xCodeExpGolombBypass"); }
void TEncSbac::xCodeTruncatedBinary(uint32_t, uint32_t) { assert(!"TEncSbac::xCodeTruncatedBinary"); }
