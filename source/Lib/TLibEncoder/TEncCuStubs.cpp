// Temporary definitions of the CU encoder's methods that other sources will define; each
// is removed when its real definition lands.

#include "TEncCu.h"

// ---- TEncCuWrite.cpp ----
void TEncCu::writeCtu(TComDataCU*) {}
void TEncCu::xWriteCuTree(TComDataCU*, uint32_t, uint32_t, uint32_t, uint32_t, int) {}
void TEncCu::xFinishCtu(TComDataCU*) {}

// ---- TEncCuChecks.cpp ----
void TEncCu::xAddDeltaQpCost(TComDataCU*) {}
void TEncCu::xKeepBestCandidate(TComDataCU*&, TComDataCU*&, uint32_t, uint32_t) {}
void TEncCu::xCloseTrial(TComDataCU*&, TComDataCU*&) {}
void TEncCu::xTryInterAmvp(TComDataCU*&, TComDataCU*&, int) {}
void TEncCu::xTryObmc(TComDataCU*&, TComDataCU*&, bool) {}
void TEncCu::xTryAffineMerge(TComDataCU*&, TComDataCU*&) {}
void TEncCu::xTryIntra(TComDataCU*&, TComDataCU*&, double&, int&) {}
void TEncCu::xTryPcm(TComDataCU*&, TComDataCU*&) {}
void TEncCu::xCopyBestToPicture(TComPic*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, bool) {}
void TEncCu::xCopySubCuResultToTemp(uint32_t, uint32_t, uint32_t, uint32_t, int) {}
void TEncCu::xCopyOriginalToPcmSamples(TComDataCU*, const TComYuv*) {}
void TEncCu::xCollectLevelStatistics(TComDataCU*) {}
void TEncCu::xAccumulateLevelStatistics(const TCoeff*, const TCoeff*, int, double*, uint32_t*) {}
