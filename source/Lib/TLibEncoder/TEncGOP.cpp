/*
 * Gives both summary methods empty bodies: calling them prints and writes nothing.
 */
#include "TEncGOP.h"

void TEncGOP::printSequenceSummary(int, bool, bool, bool, bool, bool, const int[MAX_NUM_CHANNEL_TYPE])
{
}

void TEncGOP::writePreciseSummary(const std::string&, bool, bool, const int[MAX_NUM_CHANNEL_TYPE])
{
}
