#pragma once
// Saves the process-wide clipping bounds (g_ClipParam) and puts them back when the scope
// ends, so a test may set its own bounds.

#include "TLibCommon/TypeDef.h"

namespace vextest
{
struct ClipParamScope
{
  ClipParam saved = g_ClipParam;
  ~ClipParamScope() { g_ClipParam = saved; }

  // Every component clipped to 0 .. 2^bitDepth - 1.
  void setBitDepthRange(int bitDepth)
  {
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      g_ClipParam.setRange(ComponentID(c), 0, (1 << bitDepth) - 1);
    }
  }
};
}  // namespace vextest
