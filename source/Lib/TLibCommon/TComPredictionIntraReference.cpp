// The prediction engine's intra reference line: whether a mode uses the smoothed line,
// the availability of the units around a transform unit and the gathering of the line
// from the reconstruction (the sample operations are in TComPattern.cpp).

#include <algorithm>
#include <cstdlib>

#include "TComPattern.h"
#include "TComPic.h"
#include "TComPrediction.h"
#include "TComRom.h"
#include "TComTU.h"

// Smoothing is decided by how far the mode number lies from the nearer of the pure horizontal and
// vertical modes, measured against a threshold chosen by channel type and block size. Chroma gets
// that far only in 4:4:4.
bool TComPrediction::isReferenceSmoothingApplied(ChannelType chType, uint32_t mode, uint32_t width, uint32_t height,
                                                 ChromaFormat chromaFormat, bool smoothingDisabled)
{
  if (smoothingDisabled || (chType == CHANNEL_TYPE_CHROMA && chromaFormat != CHROMA_444))
  {
    return false;
  }
  assert((width >= uint32_t(MIN_PU_SIZE) && height >= uint32_t(MIN_PU_SIZE) && width <= uint32_t(MAX_CU_SIZE) &&
          height <= uint32_t(MAX_CU_SIZE)) &&
         "uiTuChWidth>=MIN_PU_SIZE && uiTuChHeight>=MIN_PU_SIZE && uiTuChWidth<=MAX_CU_SIZE && uiTuChHeight<=MAX_CU_SIZE");
  // DC leaves before the distance test, which treats mode numbers as directions; every other mode
  // number goes through that test.
  if (mode == uint32_t(DC_IDX))
  {
    return false;
  }
  // Averages the log2-based codes of both sides, so a 4x16 block gets the index of an 8x8 block;
  // an odd sum rounds down.
  const int sizeIndex = ((g_aucConvertToBit[width] + g_aucConvertToBit[height]) >> 1) + 1;
  assert(sizeIndex < MAX_INTRA_FILTER_DEPTHS && "sizeIndex < MAX_INTRA_FILTER_DEPTHS");
  const int distance = std::min(std::abs(int(mode) - VER_IDX), std::abs(int(mode) - HOR_IDX));
  // The comparison is strict: a mode exactly at the threshold distance keeps the unsmoothed line.
  return distance > IntraSmoothingThresholds[chType][sizeIndex];
}

// ---------------------------------------------------------------------------------------
// Availability and gathering
// ---------------------------------------------------------------------------------------

namespace
{
bool isUsableReference(const TComDataCU* cu, const TComDataCU* neighbour, uint32_t neighbourIdx)
{
  // A null neighbour has to be ruled out first, because isIntra is called on it below. With
  // constrained intra prediction on, only intra-coded neighbours count.
  if (neighbour == nullptr)
  {
    return false;
  }
  return !cu->getSlice()->getPPS()->getConstrainedIntraPred() || neighbour->isIntra(neighbourIdx);
}

// One flag per unit i = 0..numUnits-1, the flags pointer moving by step (+1 or -1);
// lookup(i, idx) finds the neighbour of unit i and its partition index.
template <typename Lookup> int markUnits(const TComDataCU* cu, int numUnits, int step, bool* flags, Lookup&& lookup)
{
  int count = 0;
  for (int i = 0; i < numUnits; i++, flags += step)
  {
    uint32_t idx = 0;
    // The lookup must come before the test: it sets idx, which isUsableReference then receives by
    // value.
    const TComDataCU* neighbour = lookup(i, idx);
    *flags = isUsableReference(cu, neighbour, idx);
    count += *flags ? 1 : 0;
  }
  // Callers add these counts up for the whole line, or compare one with the number of units to
  // learn whether a side is complete.
  return count;
}
}  // namespace

bool isAboveLeftUnitAvailable(const TComDataCU* cu, uint32_t partIdxLT)
{
  uint32_t idx = 0;
  const TComDataCU* neighbour = cu->getAboveLeftNeighbour(idx, partIdxLT);
  return isUsableReference(cu, neighbour, idx);
}

int markAboveUnitsAvailable(const TComDataCU* cu, uint32_t partIdxLT, uint32_t partIdxRT, bool* flags)
{
  // Units along a row are consecutive in raster order but not in z-order, so the walk counts in
  // raster and converts each index back. Corners at raster 5 and 8 give 8 - 5 + 1 = 4 units.
  const uint32_t first = ZscanToRasterTable[partIdxLT];
  return markUnits(cu, int(ZscanToRasterTable[partIdxRT] - first) + 1, 1, flags, [&](int i, uint32_t& idx) {
    return cu->getAboveNeighbour(idx, g_auiRasterToZscan[first + uint32_t(i)], true, true);
  });
}

int markLeftUnitsAvailable(const TComDataCU* cu, uint32_t partIdxLT, uint32_t partIdxLB, bool* flags)
{
  const uint32_t unitsPerRow = cu->getPic()->getNumPartInCtuWidth();
  const uint32_t first = ZscanToRasterTable[partIdxLT];
  // One unit down adds a full row to the raster index: with 16 units per row, corners at raster 3
  // and 51 give 48 / 16 + 1 = 4 units.
  const int numUnits = int((ZscanToRasterTable[partIdxLB] - first) / unitsPerRow) + 1;
  // With step -1, flags must point at the entry of the topmost unit; lower units go to lower
  // addresses.
  return markUnits(cu, numUnits, -1, flags, [&](int i, uint32_t& idx) {
    return cu->getLeftNeighbour(idx, g_auiRasterToZscan[first + uint32_t(i) * unitsPerRow], true, true);
  });
}

int markAboveRightUnitsAvailable(const TComDataCU* cu, uint32_t partIdxRT, int numUnits, bool* flags)
{
  // The units lie outside the block, so they are addressed by their distance from the top-right
  // corner, starting at 1, and the caller has to supply their number.
  return markUnits(cu, numUnits, 1, flags, [&](int i, uint32_t& idx) {
    return cu->getAboveRightNeighbour(idx, partIdxRT, uint32_t(i + 1));
  });
}

int markBelowLeftUnitsAvailable(const TComDataCU* cu, uint32_t partIdxLB, int numUnits, bool* flags)
{
  return markUnits(cu, numUnits, -1, flags, [&](int i, uint32_t& idx) {
    return cu->getBelowLeftNeighbour(idx, partIdxLB, uint32_t(i + 1));
  });
}

// Fills unitFlags as one path from the lowest below-left unit, at index 0, up to the corner and
// then right to the last above-right unit. With two units in each group and the corner at index 4,
// left fills 3 and 2, below-left 1 and 0, above 5 and 6, above-right 7 and 8.
int TComPrediction::markIntraReferenceUnits(const TComTU& tu, ComponentID compID, bool* unitFlags)
{
  const TComDataCU* cu = tu.getCU();
  const TComRectangle& rect = tu.getRect(compID);
  const IntraReferenceUnitCounts counts =
    countIntraReferenceUnits(int(rect.width), int(rect.height), intraUnitWidth(cu, compID), intraUnitHeight(cu, compID));
  assert(counts.left > 0 && counts.above > 0 && "iTUHeightInUnits > 0 && iTUWidthInUnits > 0");
  assert(tu.GetAbsPartIdxTU() == 0 && "uiZorderIdxInPart==0");

  uint32_t partIdxLT = 0;
  uint32_t partIdxRT = 0;
  uint32_t partIdxLB = 0;
  getIntraReferenceCorners(tu, counts.above, counts.left, partIdxLT, partIdxRT, partIdxLB);

  bool* corner = unitFlags + counts.corner();
  int numAvailable = 0;
  *corner = isAboveLeftUnitAvailable(cu, partIdxLT);
  numAvailable += *corner ? 1 : 0;
  numAvailable += markAboveUnitsAvailable(cu, partIdxLT, partIdxRT, corner + 1);
  numAvailable += markAboveRightUnitsAvailable(cu, partIdxRT, counts.aboveRight, corner + 1 + counts.above);
  numAvailable += markLeftUnitsAvailable(cu, partIdxLT, partIdxLB, corner - 1);
  numAvailable += markBelowLeftUnitsAvailable(cu, partIdxLB, counts.belowLeft, unitFlags + counts.belowLeft - 1);
  return numAvailable;
}

// Both unit counts must be at least 1, since the corners are inclusive. With 16 units per row, a
// top-left at raster 18 and 4x4 units, the top-right is raster 21 and the bottom-left 18 + 3 * 16
// = 66.
void TComPrediction::getIntraReferenceCorners(const TComTU& tu, int widthUnits, int heightUnits, uint32_t& partIdxLT,
                                              uint32_t& partIdxRT, uint32_t& partIdxLB)
{
  // One unit is one partition along either side.
  const TComDataCU* cu = tu.getCU();
  const uint32_t unitsPerRow = cu->getPic()->getNumPartInCtuWidth();
  partIdxLT = cu->getZorderIdxInCtu() + tu.GetAbsPartIdxTU();
  const uint32_t rasterLT = ZscanToRasterTable[partIdxLT];
  partIdxRT = g_auiRasterToZscan[rasterLT + uint32_t(widthUnits) - 1];
  partIdxLB = g_auiRasterToZscan[rasterLT + unitsPerRow * uint32_t(heightUnits - 1)];
}

int TComPrediction::intraUnitWidth(const TComDataCU* cu, ComponentID compID)
{
  // The unit is measured in samples of the component: a minimum width of 4 luma samples becomes 2
  // chroma samples in 4:2:0.
  return int(cu->getPic()->getMinCUWidth()) >> getComponentScaleX(compID, cu->getPic()->getChromaFormat());
}

int TComPrediction::intraUnitHeight(const TComDataCU* cu, ComponentID compID)
{
  // Starts from the same minimum size as intraUnitWidth, so the two differ only where the format
  // scales chroma differently in each direction.
  return int(cu->getPic()->getMinCUWidth()) >> getComponentScaleY(compID, cu->getPic()->getChromaFormat());
}

void TComPrediction::gatherIntraReferenceSamples(const TComTU& tu, ComponentID compID, bool smooth,
                                                 bool reducedResolutionSource)
{
  const TComDataCU* cu = tu.getCU();
  const TComRectangle& rect = tu.getRect(compID);
  const int width = int(rect.width);
  const int height = int(rect.height);
  bool unitFlags[MAX_INTRA_REFERENCE_UNITS];
  const int numAvailable = markIntraReferenceUnits(tu, compID, unitFlags);

  // The reference is kept in a square layout with a stride of width + height + 1, so the buffer
  // must hold the square of that, not just the line itself.
  assert((width + height + 1) * (width + height + 1) <= m_iYuvExtSize && "uiROIWidth*uiROIHeight <= m_iYuvExtSize");

  TComPic* pic = cu->getPic();
  const uint32_t partIdxLT = cu->getZorderIdxInCtu() + tu.GetAbsPartIdxTU();
  TComPicYuv* rec = reducedResolutionSource ? pic->getPicYuvReducedRec() : pic->getPicYuvRec();
  const Pel* src = reducedResolutionSource ? rec->getHalfResSampleAddr(compID, int(cu->getCtuRsAddr()), int(partIdxLT))
                                           : rec->getSampleAddr(compID, int(cu->getCtuRsAddr()), int(partIdxLT));
  const TComSPS& sps = *cu->getSlice()->getSPS();
  const int bitDepth = sps.getBitDepth(toChannelType(compID));
  // Substitution takes the flags and their count from markIntraReferenceUnits and must finish
  // before smoothing, which reads its result.
  substituteReferenceSamples(bitDepth, src, rec->getStride(compID), m_intraRef[compID][0], unitFlags, numAvailable,
                             intraUnitWidth(cu, compID), intraUnitHeight(cu, compID), width, height);
  if (smooth)
  {
    // The smoothed line goes to buffer 1 and leaves buffer 0 unfiltered, which linear-model chroma
    // prediction reads later. The strong variant is limited to luma.
    smoothReferenceSamples(m_intraRef[compID][0], m_intraRef[compID][1], width, height,
                           isLuma(compID) && sps.getUseStrongIntraSmoothing(), bitDepth);
  }
}
