// The decoder's check of the references of pictures that follow an IRAP picture.

#include <cstdio>

#include "TComSlice.h"

bool TComSlice::checkCraReferences(const TComReferencePictureSet* rps, int& pocCRA, NalUnitType& irapType,
                                   const TComPicList& rcListPic) const
{
  bool valid = true;
  auto report = [&](int refPoc) {
    std::printf("\nWarning: picture POC %d refers to POC %d, which precedes its IRAP picture POC %d\n", m_iPOC, refPoc,
                pocCRA);
    valid = false;
  };
  if (pocCRA != -1 && m_iPOC > pocCRA)
  {
    const int numShortTerm = rps->getNumberOfNegativePictures() + rps->getNumberOfPositivePictures();
    for (int i = 0; i < numShortTerm; i++)
    {
      if (m_iPOC + rps->getDeltaPOC(i) < pocCRA)
      {
        report(m_iPOC + rps->getDeltaPOC(i));
      }
    }
    for (int i = numShortTerm; i < rps->getNumberOfPictures(); i++)
    {
      if (rps->getCheckLTMSBPresent(i))
      {
        if (rps->getPOC(i) < pocCRA)
        {
          report(rps->getPOC(i));
        }
        continue;
      }
      // Without MSBs the entry names a picture by its POC LSBs; an empty list has none.
      const TComPic* pic = xGetLongTermRefPic(rcListPic, rps->getPOC(i), false);
      if (pic != nullptr && pic->getPOC() < pocCRA)
      {
        report(pic->getPOC());
      }
    }
  }
  if (isCodedIRAP(m_eNalUnitType))
  {
    pocCRA = m_iPOC;
    irapType = m_eNalUnitType;
  }
  return valid;
}
