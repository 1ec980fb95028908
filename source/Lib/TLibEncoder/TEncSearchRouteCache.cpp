// Saved per-route decisions of the CU decision: a block reached again through another
// split path of the same CTU finds the decision stored by an earlier path with the
// same (or nearly the same) route keys.

#include "TEncSearch.h"

#include "TLibCommon/TComDataCU.h"

// The classes lie in one flat array, row by width class, which must be allocated before the first
// access.
const TEncSearch::RouteClass& TEncSearch::routeClass(uint32_t widthClass, uint32_t heightClass) const
{
  assert(widthClass < uint32_t(SEARCH_NUM_SIZE_CLASSES) && heightClass < uint32_t(SEARCH_NUM_SIZE_CLASSES));
  assert(!m_routeCache.empty());
  return m_routeCache[widthClass * SEARCH_NUM_SIZE_CLASSES + heightClass];
}

TEncSearch::RouteClass& TEncSearch::routeClass(uint32_t widthClass, uint32_t heightClass)
{
  return const_cast<RouteClass&>(static_cast<const TEncSearch*>(this)->routeClass(widthClass, heightClass));
}

// Returns the route slot for a block at this position: an exact key match first, then a near
// match, then a newly reserved slot. ROUTE_NOT_REUSABLE means no match and no room.
uint32_t TEncSearch::lookupSavedRoute(uint32_t position, uint32_t widthClass, uint32_t heightClass,
                                      uint32_t lookupFlag, const uint32_t keys[3])
{
  assert(position < ROUTE_POSITIONS);
  RouteClass& rc = routeClass(widthClass, heightClass);
  if (lookupFlag == 0)
  {
    // Without a lookup the block takes route 0, whose state sits at offset position. The count
    // still grows and no keys are written.
    rc.fields[ROUTE_STATE][position] = 1;
    rc.count[position]++;
    return 0;
  }
  const uint32_t numSaved = rc.count[position];
  auto at = [position](uint32_t route) { return size_t(route) * ROUTE_POSITIONS + position; };

  uint32_t found = ROUTE_NOT_REUSABLE;
  // The count can pass MAX_NUM_ROUTE, so both limits are needed to stay inside the arrays. There
  // is no early exit, so the latest matching route wins.
  for (uint32_t r = 0; r < numSaved && r < MAX_NUM_ROUTE; r++)
  {
    if (rc.keys[0][at(r)] == keys[0] && rc.keys[1][at(r)] == keys[1] && rc.keys[2][at(r)] == keys[2])
    {
      found = r;
    }
  }
  if (found != ROUTE_NOT_REUSABLE)
  {
    return found;
  }
  // The near match still needs keys[0] to be equal but ignores the low two bits of the other two:
  // 13 and 14 match (both 3 after the shift), 15 and 16 do not.
  for (uint32_t r = 0; r < numSaved && r < MAX_NUM_ROUTE; r++)
  {
    if (rc.keys[0][at(r)] == keys[0] && (rc.keys[1][at(r)] >> 2) == (keys[1] >> 2)
        && (rc.keys[2][at(r)] >> 2) == (keys[2] >> 2))
    {
      found = r;
    }
  }
  if (found != ROUTE_NOT_REUSABLE)
  {
    return found;
  }
  if (numSaved >= MAX_NUM_ROUTE)
  {
    // Every route of the block is taken: nothing is saved for this one.
    return ROUTE_NOT_REUSABLE;
  }
  const uint32_t route = numSaved & 0xFF;
  for (int k = 0; k < 3; k++)
  {
    rc.keys[k][at(route)] = keys[k];
  }
  // State 1 only reserves the route. hasSavedRouteDecision accepts nothing but state 2, so a
  // reserved route is not mistaken for a finished decision.
  rc.fields[ROUTE_STATE][at(route)] = 1;
  rc.count[position]++;
  return route;
}

// When it returns false, savedEmtTuIdx is left untouched, so the caller must not read it.
bool TEncSearch::hasSavedRouteDecision(const TComDataCU* cu, uint8_t* savedEmtTuIdx) const
{
  const uint32_t zIdx = cu->getZorderIdxInCtu();
  const uint32_t widthClass = g_aucConvertToBit[cu->getWidth(0)];
  const uint32_t heightClass = g_aucConvertToBit[cu->getHeight(0)];
  const uint32_t route = cu->getRouteIdx();
  // A route index at or beyond MAX_NUM_ROUTE reads as state 0, so a block without a slot reports
  // no decision here.
  if (getRouteField(ROUTE_STATE, route, zIdx, widthClass, heightClass) != 2)
  {
    return false;
  }
  if (savedEmtTuIdx != nullptr)
  {
    *savedEmtTuIdx = getRouteField(ROUTE_TERNARY_INDEX, route, zIdx, widthClass, heightClass);
  }
  return true;
}

// Only the count is cleared. Old keys and states stay in memory, but lookups stop at the count and
// so no longer match them.
void TEncSearch::resetRouteCount(uint32_t position, uint32_t widthClass, uint32_t heightClass)
{
  assert(position < ROUTE_POSITIONS);
  routeClass(widthClass, heightClass).count[position] = 0;
}

uint32_t TEncSearch::getRouteCount(uint32_t position, uint32_t widthClass, uint32_t heightClass) const
{
  assert(position < ROUTE_POSITIONS);
  return routeClass(widthClass, heightClass).count[position];
}

uint8_t TEncSearch::getRouteField(int field, uint32_t route, uint32_t position, uint32_t widthClass,
                                  uint32_t heightClass) const
{
  assert(field >= 0 && field < NUM_ROUTE_FIELDS && position < ROUTE_POSITIONS);
  if (route >= MAX_NUM_ROUTE)
  {
    return 0;
  }
  return routeClass(widthClass, heightClass).fields[field][size_t(route) * ROUTE_POSITIONS + position];
}

// Writes for a route outside the table are dropped silently, mirroring the 0 that getRouteField
// returns, so callers need no check of their own.
void TEncSearch::setRouteField(int field, uint32_t route, uint32_t position, uint32_t widthClass,
                               uint32_t heightClass, uint8_t value)
{
  assert(field >= 0 && field < NUM_ROUTE_FIELDS && position < ROUTE_POSITIONS);
  if (route >= MAX_NUM_ROUTE)
  {
    return;
  }
  routeClass(widthClass, heightClass).fields[field][size_t(route) * ROUTE_POSITIONS + position] = value;
}
