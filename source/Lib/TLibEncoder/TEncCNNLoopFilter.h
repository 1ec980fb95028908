#pragma once
// The encoder's CNN loop filter. This holds the place the encoder top keeps for it; the
// filter joins it with its own work.

class TEncCNNLoopFilter
{
public:
  TEncCNNLoopFilter() {}
  virtual ~TEncCNNLoopFilter() {}
};
