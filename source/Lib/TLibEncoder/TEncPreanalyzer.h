#pragma once
// The adaptive-QP pre-analysis of each input picture: the spatial activity of every
// block of every QP-adaptation layer, from the original luma.

#include "TEncPic.h"

class TEncPreanalyzer
{
public:
  TEncPreanalyzer() {}
  virtual ~TEncPreanalyzer() {}

  // Per block: 1 + the smallest of the variances of its four quadrants, each variance
  // taken with the sample count of the whole block; per layer the mean activity.
  void analyse(TEncPic* pic) const;
};
