// Projection of the reference pictures' motion onto the current picture, the starting
// motion of the frame-rate up-conversion candidates.

#include "TComDataCU.h"
#include "TComPic.h"
#include "TComPicSym.h"
#include "TComRom.h"
#include "TComSlice.h"

namespace
{
// The projection adds 2 to a unit's corner to reach the middle of a 4-sample unit, so it depends
// on this minimum size.
static_assert(MAX_CU_DEPTH == 5 + MIN_CU_LOG2 && MIN_PU_SIZE == 4,
              "MAX_CU_DEPTH == g_aucConvertToBit[MAX_CU_SIZE] + MIN_CU_LOG2 && MIN_PU_SIZE == 4");

int clipPocDistance(int distance)
{
  // Keeps the distance within the 256 entries per table dimension: after the offset of 128 used
  // below, -128 becomes index 0 and 127 becomes index 255.
  return Clip3(-128, 127, distance);
}

// mv, which spans the POC distance td, rescaled to span tb; unchanged for equal distances.
MotionVector scaleToDistance(const MotionVector& mv, int tb, int td)
{
  if (tb == td)
  {
    return mv;
  }
  const int factor = MvScaleTable[clipPocDistance(tb) + 128][clipPocDistance(td) + 128];
  // A factor of 4096 stands for a ratio of one, so the vector is returned without passing through
  // the rescaling.
  return factor == 4096 ? mv : mv.scaleByFactor(factor);
}
}  // namespace

// Follows each motion vector of a reference picture onward to the current picture's time and
// stores it in the unit it lands on. Units that no vector reaches keep the reset state.
void TComPicSym::projectRefMotionFields()
{
  const TComPic* currPic = getSlice(0)->getPic();
  const TComSlice* pCurSlice = currPic->getSlice();
  assert(!pCurSlice->isIntra());
  const int currPoc = pCurSlice->getPOC();
  const int picWidth = m_sps.getPicWidthInLumaSamples();
  const int picHeight = m_sps.getPicHeightInLumaSamples();

  for (uint32_t addr = 0; addr < m_numCtusInFrame; addr++)
  {
    for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
    {
      // All fields are reset before any projection, because a vector from one CTU can land in
      // another and the test for a free unit below relies on index -1.
      m_pictureCtuArray[addr]->getProjectedMvField(RefPicList(list))->resetAll();
    }
  }

  for (int listIdx = 0; listIdx < NUM_REF_PIC_LIST_01; listIdx++)
  {
    const RefPicList list = RefPicList(listIdx);
    for (int refIdx = 0; refIdx < pCurSlice->getNumRefIdx(list); refIdx++)
    {
      const int refPoc = pCurSlice->getRefPOC(list, refIdx);
      if (refPoc < 0)
      {
        continue;  // the background reference
      }
      const int pocOfRefZero = pCurSlice->getRefPOC(list, 0);
      const TComPic* pColPic = pCurSlice->getRefPic(list, refIdx);
      assert(getNumberOfCtusInFrame() == pColPic->getNumberOfCtusInFrame());
      const TComSlice* refSlice = pColPic->getSlice(0);
      for (uint32_t refAddr = 0; refAddr < pColPic->getNumberOfCtusInFrame(); refAddr++)
      {
        const TComDataCU* refCtu = pColPic->getCtu(refAddr);
        const CuMotionField* refField = refCtu->getCUMvField(list);
        for (uint32_t z = 0; z < m_numPartitionsInCtu; z++)
        {
          const int k = refField->getRefIdx(z);
          if (k < 0)
          {
            continue;
          }
          const MotionVector unscaled = refField->getMv(z);
          // The time span the stored vector covers, from the reference picture to the picture it
          // refers to itself.
          const int distance = refPoc - refSlice->getRefPOC(list, k);
          const MotionVector mv = scaleToDistance(unscaled, currPoc - refPoc, distance);

          const uint32_t raster = ZscanToRasterTable[z];
          const int unitX = int(refCtu->getCUPelX() + RasterToPelTables[0][raster]);
          const int unitY = int(refCtu->getCUPelY() + RasterToPelTables[1][raster]);
          // Subtracting continues the motion past the reference picture. The shift divides by 16
          // with rounding. With the current picture at POC 8, the reference at 4 and its own
          // reference at 0, both distances are 4, so a horizontal 64 stays 64 and x = unitX + 2 -
          // (72 >> 4) = unitX - 2.
          const int x = unitX + 2 - ((mv.getHor() + 8) >> 4);
          const int y = unitY + 2 - ((mv.getVer() + 8) >> 4);
          if (x < 0 || y < 0 || x >= picWidth || y >= picHeight)
          {
            // Motion that leaves the picture has no unit to be stored in.
            continue;
          }
          uint32_t targetAddr;
          uint32_t targetPart;
          currPic->getCtuAndPartFromPosition(uint32_t(x), uint32_t(y), targetAddr, targetPart);
          CuMotionField* target = m_pictureCtuArray[targetAddr]->getProjectedMvField(list);
          // Makes the loop order a priority: lower reference indices win, then lower CTU
          // addresses, then lower z-scan positions.
          if (target->getRefIdx(targetPart) != -1)
          {
            continue;  // a unit keeps the first projection stored into it
          }
          // Stored relative to reference index 0 of the list.
          const MotionVector stored = refIdx == 0 ? mv : scaleToDistance(unscaled, currPoc - pocOfRefZero, distance);
          // The landing position uses the distance to this reference, but the stored vector spans
          // the distance to reference 0, which matches the index 0 written next.
          target->setMv(targetPart, stored);
          target->setRefIdx(targetPart, 0);
        }
      }
    }
  }
}
