// Temporary definitions of the CU encoder's methods that other sources will define; each
// is removed when its real definition lands.

#include "TEncCu.h"

// ---- TEncCuChecks.cpp ----
void TEncCu::xTryInterAmvp(TComDataCU*&, TComDataCU*&, int) {}
void TEncCu::xTryObmc(TComDataCU*&, TComDataCU*&, bool) {}
void TEncCu::xTryAffineMerge(TComDataCU*&, TComDataCU*&) {}
