// TComTrQuant: the coefficient-group context. The per-coefficient template contexts are
// inline in TComCoeffContexts.h.

#include "TComTrQuant.h"

// Returns 1 when the group to the right or the one below has its flag set, else 0; neighbours
// beyond the grid count as unset.
int TComTrQuant::getSigGroupContext(const uint8_t* groupFlags, int groupX, int groupY, int widthInGroups,
                                    int heightInGroups, int scanType)
{
  int width = widthInGroups;
  int height = heightInGroups;
  // Flags lie in one line here: for SCAN_HOR, group (0, 1) has no right neighbour and reads index
  // 2 below.
  if (widthInGroups == 2 && heightInGroups == 2)
  {
    if (scanType == SCAN_HOR)
    {
      width = 1;
      height = 4;
    }
    else if (scanType == SCAN_VER)
    {
      width = 4;
      height = 1;
    }
  }
  const bool right = groupX < width - 1 && groupFlags[groupY * width + groupX + 1] != 0;
  const bool below = groupY < height - 1 && groupFlags[(groupY + 1) * width + groupX] != 0;
  return (right || below) ? 1 : 0;
}
