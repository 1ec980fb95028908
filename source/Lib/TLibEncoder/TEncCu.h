#pragma once
// The CU encoder: the rate-distortion decision over the coding tree of each CTU. This
// holds the set-up the encoder top drives; the decision joins it with its own work.

#include <cstdint>

#include "TLibCommon/TComRom.h"
#include "TLibCommon/TypeDef.h"

class TEncTop;

class TEncCu
{
public:
  TEncCu() {}
  virtual ~TEncCu() {}

  // maxDepth: log2 of the CTU size - 2 (splits down to the 4x4 unit). Rebuilds the unit maps of the global tables for
  // the CTU size, which every picture of the encoder addresses its CTUs with.
  void create(uint8_t maxDepth, uint32_t maxWidth, uint32_t maxHeight, ChromaFormat chromaFormat)
  {
    (void)chromaFormat;
    buildCtuUnitMaps(int(maxWidth), int(maxHeight), int(maxDepth) + 1);
  }
  void destroy() {}
  void init(TEncTop* top) { m_encTop = top; }

protected:
  TEncTop* m_encTop = nullptr;
};
