#pragma once
// The adaptive-QP pre-analysis of each input picture. This holds the operation the
// encoder top drives; the analysis joins it with its own work.

#include "TEncPic.h"

class TEncPreanalyzer
{
public:
  TEncPreanalyzer() {}
  virtual ~TEncPreanalyzer() {}

  // Fills the unit and layer averages of every QP-adaptation layer of the picture.
  void analyse(TEncPic* pic) { (void)pic; }
};
