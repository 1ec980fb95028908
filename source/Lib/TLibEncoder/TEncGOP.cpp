#include "TEncGOP.h"

void TEncGOP::encodePictureGroup(int, int, std::list<TComPic*>&, std::list<TComPicYuv*>&, std::list<AccessUnitList>&,
                                 bool, bool, InputColourSpaceConversion, bool, bool, TComStats*)
{
}

void TEncGOP::printSequenceSummary(int, bool, bool, bool, bool, bool, const int[MAX_NUM_CHANNEL_TYPE])
{
}

void TEncGOP::writePreciseSummary(const std::string&, bool, bool, const int[MAX_NUM_CHANNEL_TYPE])
{
}
