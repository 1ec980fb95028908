// Temporary definitions of the CU encoder's methods that other sources will define; each
// is removed when its real definition lands.

#include "TEncCu.h"

// ---- TEncCuSplit.cpp ----
void TEncCu::xTryBinarySplit(TComDataCU*&, TComDataCU*&, uint32_t, uint32_t, uint32_t, uint32_t, SplitTrialParams&,
                             SplitTrialResult&)
{
}
void TEncCu::xTryTripleSplit(TComDataCU*&, TComDataCU*&, uint32_t, uint32_t, uint32_t, uint32_t, SplitTrialParams&,
                             SplitTrialResult&)
{
}
void TEncCu::xSearchBinaryTripleSplits(TComDataCU*&, TComDataCU*&, uint32_t, uint32_t, uint32_t, uint32_t, bool, int,
                                       int, int, double, bool&)
{
}

// ---- TEncCuMerge.cpp ----
void TEncCu::xTryMergeSkip(TComDataCU*&, TComDataCU*&, bool*) {}
void TEncCu::xTryFrucMerge(TComDataCU*&, TComDataCU*&) {}

// ---- TEncCuChecks.cpp ----
void TEncCu::xTryInterAmvp(TComDataCU*&, TComDataCU*&, int) {}
void TEncCu::xTryObmc(TComDataCU*&, TComDataCU*&, bool) {}
void TEncCu::xTryAffineMerge(TComDataCU*&, TComDataCU*&) {}
