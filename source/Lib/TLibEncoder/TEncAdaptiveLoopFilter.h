#pragma once
// The encoder's adaptive loop filter decision. This holds the place the encoder top
// keeps for it; the filter and its decision join it with their own work.

class TEncAdaptiveLoopFilter
{
public:
  TEncAdaptiveLoopFilter() {}
  virtual ~TEncAdaptiveLoopFilter() {}
};
