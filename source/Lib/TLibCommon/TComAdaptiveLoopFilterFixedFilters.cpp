// The fixed luma filters that predict the coefficients of each class: 25 classes x 16
// filters of 21 coefficients in 9x9 diamond order, centre last, each with
// 2 x (sum of the first 20) + centre = 512.
//
// These are not trained filters. Four rows are known values (class 0 filters 0 and 1,
// class 1 filter 0, class 24 filter 15) and are kept verbatim; every other row comes from
// the generator below, identical in both programs: one of the four known rows, chosen by
// (class + filter) mod 4, with each non-centre coefficient moved by a pseudo-random step
// of at most 6 (a fixed linear congruential sequence seeded by class and filter), and the
// centre derived so that the row sums to 512. They predict as well as any plausible
// low-pass filter would; a trained table would give better prediction, never a different
// decoding of a given stream, as long as both programs use the same table.

#include "TComAdaptiveLoopFilter.h"

namespace
{
// clang-format off
const int kKnownRows[4][ALF_MAX_NUM_COEF] = {
  { 0, -6, 3, -6, -8, -2, 7, 0, -5, -10, -1, 28, 64, 36, 4, -2, -1, 7, 15, 68, 130 },
  { -6, -5, 6, -4, -5, 1, 10, 4, 3, -7, 4, 24, 53, 34, 11, 2, -9, 8, 20, 61, 102 },
  { 2, 1, -8, -1, -3, -14, -1, -11, 0, 0, -12, 30, 80, 38, -10, 3, 2, -11, 4, 83, 168 },
  { -1, -6, 8, 0, 4, -2, 8, -20, 8, 7, -16, -9, 17, 14, -16, 4, 2, -11, 0, 85, 360 },
};
// clang-format on

struct FixedFilterTable
{
  int coeff[ALF_NUM_CLASSES][ALF_NUM_FIXED_FILTERS][ALF_MAX_NUM_COEF];

  FixedFilterTable()
  {
    for (int c = 0; c < ALF_NUM_CLASSES; c++)
    {
      for (int f = 0; f < ALF_NUM_FIXED_FILTERS; f++)
      {
        int* row = coeff[c][f];
        const int known = knownRowAt(c, f);
        if (known >= 0)
        {
          std::copy(kKnownRows[known], kKnownRows[known] + ALF_MAX_NUM_COEF, row);
          continue;
        }
        const int* base = kKnownRows[(c + f) % 4];
        uint32_t state = 1u + 16u * uint32_t(c) + uint32_t(f);
        int sum = 0;
        for (int k = 0; k < ALF_MAX_NUM_COEF - 1; k++)
        {
          state = state * 1103515245u + 12345u;
          const int step = int((state >> 16) % 13u) - 6;
          row[k] = base[k] + step;
          sum += row[k];
        }
        row[ALF_MAX_NUM_COEF - 1] = 512 - 2 * sum;
      }
    }
  }

  static int knownRowAt(int c, int f)
  {
    if (c == 0 && f < 2)
    {
      return f;
    }
    if (c == 1 && f == 0)
    {
      return 2;
    }
    if (c == 24 && f == 15)
    {
      return 3;
    }
    return -1;
  }
};
}  // namespace

const int* TComAdaptiveLoopFilter::fixedFilter(int classIdx, int filterIdx)
{
  static const FixedFilterTable table;
  assert(classIdx >= 0 && classIdx < ALF_NUM_CLASSES && filterIdx >= 0 && filterIdx < ALF_NUM_FIXED_FILTERS);
  return table.coeff[classIdx][filterIdx];
}
