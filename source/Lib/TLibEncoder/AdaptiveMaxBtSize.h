#pragma once
// The slice's largest binary-tree root from the CUs coded before it: per hierarchy
// depth of the GOP (capped at 9) the CU syntax writer adds the area of every coded CU of
// a non-I slice, and the next slice of that depth takes 32, 64 or 128 from the root mean
// area. The statistics restart at every I slice and again at the first non-I slice
// whose POC follows it. Process-wide: one encoder per process.

#include <cstdint>

class TComSlice;

class AdaptiveMaxBtSize
{
public:
  static const int NUM_DEPTHS = 10;

  static AdaptiveMaxBtSize& instance();

  // One coded CU of a non-I slice of the given hierarchy depth; sizes in luma samples.
  void addCodedCu(int hierarchyDepth, uint32_t width, uint32_t height);
  // The rule run for each slice once its reference lists are built: sets the slice's
  // maximum binary-tree size when statistics of its depth exist, and uses them up.
  void applyToSlice(TComSlice* slice);
  // Back to the start of a run.
  void reset();

  uint32_t getAreaSum(int depth) const { return m_areaSum[depth]; }
  int getCuCount(int depth) const { return m_cuCount[depth]; }

private:
  void clearStatistics();

  uint32_t m_areaSum[NUM_DEPTHS] = {};  // luma samples, wraps at 2^32 like the counter it mirrors
  int m_cuCount[NUM_DEPTHS] = {};
  bool m_intraSeen = false;
  int m_intraPoc = 0;
};
