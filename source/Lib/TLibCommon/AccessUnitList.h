#pragma once
// The NAL units of one coded access unit in stream order. The list owns them: its
// destructor deletes every unit it still holds, so it cannot be copied, only moved.

#include <list>

#include "NALUnitEBSP.h"

class AccessUnitList : public std::list<NALUnitEBSP*>
{
public:
  AccessUnitList() {}
  AccessUnitList(const AccessUnitList&) = delete;
  AccessUnitList& operator=(const AccessUnitList&) = delete;
  AccessUnitList(AccessUnitList&&) = default;
  AccessUnitList& operator=(AccessUnitList&&) = delete;
  ~AccessUnitList()
  {
    for (NALUnitEBSP* nalu : *this)
    {
      delete nalu;
    }
  }
};
