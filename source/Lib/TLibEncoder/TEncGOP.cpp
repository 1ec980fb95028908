#include "TEncGOP.h"

void TEncGOP::encodePictureGroup(int, int, std::list<TComPic*>&, std::list<TComPicYuv*>&, std::list<AccessUnitList>&,
                                 bool, bool, InputColourSpaceConversion, bool, bool, TComStats*)
{
}
