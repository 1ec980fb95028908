// The recursive mode decision over the coding tree of a CTU.

#include "TEncCu.h"

void TEncCu::xSearchCuTree(TComDataCU*& best, TComDataCU*&, uint32_t depth, uint32_t width, uint32_t height,
                           uint32_t, int)
{
  m_counters.nodes++;
  best->storeToCtu(depth, width, height);
}
