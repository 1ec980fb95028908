#pragma once
// The slice coder: prepares each slice, decides its CTUs and writes its data. This holds
// the set-up the encoder top drives; the slice coding joins it with its own work.

#include <cstdint>

#include "TLibCommon/TypeDef.h"

class TEncTop;

class TEncSlice
{
public:
  TEncSlice() {}
  virtual ~TEncSlice() {}

  // Sizes in luma samples; maxDepth is the maximum total CU depth.
  void create(int width, int height, ChromaFormat chromaFormat, uint32_t maxCUWidth, uint32_t maxCUHeight,
              uint8_t maxDepth)
  {
    (void)width, (void)height, (void)chromaFormat, (void)maxCUWidth, (void)maxCUHeight, (void)maxDepth;
  }
  void destroy() {}
  void init(TEncTop* top) { m_encTop = top; }

protected:
  TEncTop* m_encTop = nullptr;
};
