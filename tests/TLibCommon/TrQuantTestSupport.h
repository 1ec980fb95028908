#pragma once
// Builders shared by the tests of the transform and quantisation object: TU records with
// their coefficient scan, coefficient blocks placed by scan position, and the flat-table
// arguments of 8-bit video.

#include <initializer_list>
#include <utility>
#include <vector>

#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComTrQuant.h"

namespace vextest
{
inline const int kFlatDynamicRange[MAX_NUM_CHANNEL_TYPE] = { 15, 15 };
inline const int kBitDepths8[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };

inline int log2Side(int n)
{
  int l = 0;
  while ((1 << l) < n)
  {
    l++;
  }
  return l;
}

// A TU of one component with the grouped coefficient scan of scanType (global tables
// initialised).
inline TrQuantTuParams scannedTu(int width, int height, ComponentID comp = COMPONENT_Y, int scanType = SCAN_DIAG,
                                 int bitDepth = 8)
{
  TrQuantTuParams tu;
  tu.compID = comp;
  tu.width = width;
  tu.height = height;
  tu.bitDepth = bitDepth;
  tu.scanType = scanType;
  tu.scan = ScanOrderTables[SCAN_GROUPED_4x4][scanType][log2Side(width)][log2Side(height)];
  return tu;
}

// The TU's block of zeros with the given (scan position, value) coefficients.
inline std::vector<TCoeff> coefficientsAtScan(const TrQuantTuParams& tu,
                                              std::initializer_list<std::pair<int, TCoeff>> entries)
{
  std::vector<TCoeff> c(size_t(tu.width) * tu.height, 0);
  for (const auto& e : entries)
  {
    c[tu.scan[e.first]] = e.second;
  }
  return c;
}
}  // namespace vextest
