/*
 * Builds and frees the per-picture tables that are indexed by CTU raster or tile-scan address.
 * create works in a fixed order: it detaches reusable storage, calls destroy, copies the parameter
 * sets, allocates records and tables, then runs setupTiles and buildCtuScanMaps. setupTiles turns
 * the PPS tile syntax into tile edges and a CTU-to-tile map, and buildCtuScanMaps walks the
 * picture through getNextCtuInTileScan, which reads both. Slices point at m_sps and m_pps, so
 * those members must outlive them. getNeighbourCtuAvailability combines the tile map with the
 * slices attached to the CTU records.
 */
#include "TComPicSym.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "TComDataCU.h"
#include "TComSlice.h"

// Null pointers and a zero CTU count let destroy run on an object that was not created. The three
// noise-suppressor scalars get their start values here, and neither create nor destroy changes
// them.
TComPicSym::TComPicSym()
  : m_frameWidthInCtus(0)
  , m_frameHeightInCtus(0)
  , m_uiMinCUWidth(0)
  , m_uiMinCUHeight(0)
  , m_uhTotalDepth(0)
  , m_numPartitionsInCtu(0)
  , m_numPartInCtuWidth(0)
  , m_numPartInCtuHeight(0)
  , m_numCtusInFrame(0)
  , m_pictureCtuArray(nullptr)
  , m_numTileColumnsMinus1(0)
  , m_numTileRowsMinus1(0)
  , m_ctuTsToRsAddrMap(nullptr)
  , m_puiTileIdxMap(nullptr)
  , m_ctuRsToTsAddrMap(nullptr)
  , m_saoCtuParams(nullptr)
  , m_cnnLoopFilterFlags(nullptr)
  , m_ctuCoefficientBuffer(nullptr)
  , m_nsEnabledFlag(0)
  , m_nsSecondFlag(0)
  , m_nsCandidateIdx(-1)
  , m_nsBlockDecisions(nullptr)
{
  std::fill_n(m_spareCtus, NUM_SPARE_CTUS, nullptr);
}

void TComPicSym::create(const TComSPS& sps, const TComPPS& pps, uint32_t maxDepth)
{
  // The records of a previous create hand their storage to the new ones (a picture
  // buffer taken again), so that a picture does not free and fault in its CTU records.
  std::unique_ptr<TComDataCU*[]> donors(m_pictureCtuArray);
  // Read before destroy, which sets m_numCtusInFrame to zero; the donors are counted by the old
  // picture size, not the new one.
  const uint32_t numDonors = donors != nullptr ? m_numCtusInFrame : 0;
  // Detached so that destroy finds no array and leaves the old records alive as donors. The
  // unique_ptr frees the pointer array but not the records in it, which the release loop below
  // handles.
  m_pictureCtuArray = nullptr;
  TComDataCU* spareDonors[NUM_SPARE_CTUS];
  std::copy_n(m_spareCtus, NUM_SPARE_CTUS, spareDonors);
  std::fill_n(m_spareCtus, NUM_SPARE_CTUS, nullptr);
  // A full CTU area is reserved for all three components whatever the chroma format: a 64x64 CTU
  // gives 3 * 64 * 64 = 12288 entries.
  const size_t coefficientCount = size_t(MAX_NUM_COMPONENT) * sps.getCTUSize() * sps.getCTUSize();
  TCoeff* coefficientBuffer = nullptr;
  if (m_ctuCoefficientBuffer != nullptr && m_ctuCoefficientCount == coefficientCount)
  {
    coefficientBuffer = m_ctuCoefficientBuffer;
    // Clearing the member passes ownership to the local pointer; otherwise destroy would free the
    // buffer that is about to be reused.
    m_ctuCoefficientBuffer = nullptr;
  }
  destroy();

  // From here on the slices refer to these copies, so the caller's parameter sets need not outlive
  // the call.
  m_sps = sps;
  m_pps = pps;
  const ChromaFormat chromaFormat = sps.getChromaFormatIdc();
  const uint32_t ctuSize = sps.getCTUSize();
  m_uhTotalDepth = uint8_t(maxDepth);
  // Each depth level splits a square into four. With maxDepth 4 a CTU has 256 partitions, 16 per
  // side, and a 64-sample CTU gives partitions of 4 samples.
  m_numPartitionsInCtu = 1u << (2 * maxDepth);
  m_numPartInCtuWidth = 1u << maxDepth;
  m_numPartInCtuHeight = 1u << maxDepth;
  m_uiMinCUWidth = ctuSize >> maxDepth;
  m_uiMinCUHeight = ctuSize >> maxDepth;
  // Rounded up so that a partly covered CTU at the right or bottom edge counts: 1920x1080 with
  // 64-sample CTUs gives 30 columns and (1080 + 63) / 64 = 17 rows, 510 CTUs.
  m_frameWidthInCtus = (uint32_t(sps.getPicWidthInLumaSamples()) + ctuSize - 1) / ctuSize;
  m_frameHeightInCtus = (uint32_t(sps.getPicHeightInLumaSamples()) + ctuSize - 1) / ctuSize;
  m_numCtusInFrame = m_frameWidthInCtus * m_frameHeightInCtus;

  // Null until created: a failed allocation part way leaves destroy a clean array.
  m_pictureCtuArray = new TComDataCU*[m_numCtusInFrame]();
  // The spare records get no shared coefficient buffer, unlike the picture's CTU records below.
  for (int i = 0; i < int(NUM_SPARE_CTUS); i++)
  {
    m_spareCtus[i] = new TComDataCU;
    m_spareCtus[i]->create(chromaFormat, m_numPartitionsInCtu, ctuSize, ctuSize, m_uiMinCUWidth, ctuSize, ctuSize,
                           nullptr, spareDonors[i]);
  }

  deleteAllSlices();
  // Needs m_pps filled in, since the PPS id is read from it. The list is empty here, so the first
  // slice copies no earlier header.
  addNewSlice();

  if (coefficientBuffer != nullptr)
  {
    // A reused buffer is zeroed to match the value-initialised one allocated in the other branch.
    std::fill_n(coefficientBuffer, coefficientCount, TCoeff(0));
    m_ctuCoefficientBuffer = coefficientBuffer;
  }
  else
  {
    m_ctuCoefficientBuffer = new TCoeff[coefficientCount]();
  }
  m_ctuCoefficientCount = coefficientCount;
  for (uint32_t addr = 0; addr < m_numCtusInFrame; addr++)
  {
    // Records are paired with donors by raster address. When the new picture has more CTUs than
    // the old one, the extra records get a null donor.
    m_pictureCtuArray[addr] = new TComDataCU;
    m_pictureCtuArray[addr]->create(chromaFormat, m_numPartitionsInCtu, ctuSize, ctuSize, m_uiMinCUWidth, ctuSize,
                                    ctuSize, m_ctuCoefficientBuffer, addr < numDonors ? donors[addr] : nullptr);
  }
  auto release = [](TComDataCU* cu) {
    if (cu != nullptr)
    {
      cu->destroy();
      delete cu;
    }
  };
  // Donors are released only after the create calls that may take their storage. The loop runs
  // over the old count, so donors beyond the new picture size are freed too.
  for (uint32_t addr = 0; addr < numDonors; addr++)
  {
    release(donors[addr]);
  }
  for (TComDataCU* spare : spareDonors)
  {
    release(spare);
  }

  // Both scan maps have one entry more than there are CTUs, so that the address one past the end
  // can be translated as well.
  m_ctuTsToRsAddrMap = new uint32_t[m_numCtusInFrame + 1];
  m_puiTileIdxMap = new uint32_t[m_numCtusInFrame];
  m_ctuRsToTsAddrMap = new uint32_t[m_numCtusInFrame + 1];
  for (uint32_t i = 0; i <= m_numCtusInFrame; i++)
  {
    m_ctuTsToRsAddrMap[i] = i;
    m_ctuRsToTsAddrMap[i] = i;
  }
  m_saoCtuParams = new SaoCtuParams[m_numCtusInFrame];
  m_cnnLoopFilterFlags = new uint8_t[size_t(MAX_NUM_COMPONENT) * m_numCtusInFrame]();
  m_nsBlockDecisions = new int32_t[size_t(NS_BLOCK_DECISIONS_PER_CTU) * m_numCtusInFrame]();

  // setupTiles must come first: it fills the tile index map and the tile edges that the scan walk
  // in buildCtuScanMaps reads.
  setupTiles();
  buildCtuScanMaps();
}

// Every freed pointer is set to null and the containers are emptied, so a repeated call finds
// nothing to free. The parameter-set copies and the picture dimensions keep their values.
void TComPicSym::destroy()
{
  deleteAllSlices();
  if (m_pictureCtuArray != nullptr)
  {
    // create fills the array in address order, so the first null entry marks where an interrupted
    // create stopped and no record follows it.
    for (uint32_t addr = 0; addr < m_numCtusInFrame && m_pictureCtuArray[addr] != nullptr; addr++)
    {
      m_pictureCtuArray[addr]->destroy();
      delete m_pictureCtuArray[addr];
    }
    delete[] m_pictureCtuArray;
    m_pictureCtuArray = nullptr;
  }
  for (TComDataCU*& spare : m_spareCtus)
  {
    if (spare != nullptr)
    {
      spare->destroy();
      delete spare;
      spare = nullptr;
    }
  }
  delete[] m_ctuTsToRsAddrMap;
  delete[] m_puiTileIdxMap;
  delete[] m_ctuRsToTsAddrMap;
  delete[] m_saoCtuParams;
  delete[] m_cnnLoopFilterFlags;
  delete[] m_ctuCoefficientBuffer;
  delete[] m_nsBlockDecisions;
  m_ctuTsToRsAddrMap = nullptr;
  m_puiTileIdxMap = nullptr;
  m_ctuRsToTsAddrMap = nullptr;
  m_saoCtuParams = nullptr;
  m_cnnLoopFilterFlags = nullptr;
  m_ctuCoefficientBuffer = nullptr;
  m_ctuCoefficientCount = 0;
  m_nsBlockDecisions = nullptr;
  m_tileParameters.clear();
  // Cleared last because the loop over the CTU records above depends on it.
  m_numCtusInFrame = 0;
}

// The list owns the slice; the returned pointer is valid until deleteAllSlices, or until
// swapSliceObject hands the slice to a caller.
TComSlice* TComPicSym::addNewSlice()
{
  TComSlice* slice = new TComSlice;
  if (!m_apSlices.empty())
  {
    slice->copyFrom(m_apSlices.back());
    // Must follow copyFrom, which would otherwise bring back the previous slice's per-picture
    // values.
    slice->reset();
  }
  slice->setSPS(&m_sps);
  slice->setPPS(&m_pps);
  slice->setPPSId(m_pps.getPPSId());
  m_apSlices.push_back(slice);
  return slice;
}

// Ownership is exchanged: the store takes over the slice passed in, which must not be null, and
// the caller becomes responsible for the one handed back.
void TComPicSym::swapSliceObject(TComSlice*& slice, uint32_t i)
{
  assert(i < m_apSlices.size());
  slice->setSPS(&m_sps);
  slice->setPPS(&m_pps);
  slice->setPPSId(m_pps.getPPSId());
  TComSlice* replaced = m_apSlices[i];
  m_apSlices[i] = slice;
  // The replaced slice may outlive this store, so it must not keep pointers to the store's
  // parameter sets.
  replaced->setSPS(nullptr);
  replaced->setPPS(nullptr);
  replaced->setPPSId(-1);
  slice = replaced;
}

void TComPicSym::deleteAllSlices()
{
  for (TComSlice* slice : m_apSlices)
  {
    delete slice;
  }
  m_apSlices.clear();
}

// Works in three steps: it derives column widths and row heights, checks them while storing the
// edges of each tile, then maps every CTU to its tile. Tiles are numbered row by row.
void TComPicSym::setupTiles()
{
  const uint32_t columns = uint32_t(m_pps.getNumTileColumnsMinus1()) + 1;
  const uint32_t rows = uint32_t(m_pps.getNumTileRowsMinus1()) + 1;
  m_numTileColumnsMinus1 = columns - 1;
  m_numTileRowsMinus1 = rows - 1;
  m_tileParameters.assign(size_t(columns) * rows, TComTile());

  // Column widths and row heights in CTUs; signed, so that explicit sizes adding up to
  // more than the picture give a last column or row that the checks below refuse.
  const int64_t frameW = m_frameWidthInCtus;
  const int64_t frameH = m_frameHeightInCtus;
  std::vector<int64_t> widths(columns);
  std::vector<int64_t> heights(rows);
  if (m_pps.getTileUniformSpacingFlag())
  {
    for (uint32_t j = 0; j < columns; j++)
    {
      // Taking differences of rounded-down boundaries spreads the remainder and makes the sum
      // exactly frameW. For 30 CTUs in 4 columns the boundaries are 0, 7, 15, 22, 30 and the
      // widths 7, 8, 7, 8.
      widths[j] = (int64_t(j + 1) * frameW) / columns - (int64_t(j) * frameW) / columns;
    }
    for (uint32_t i = 0; i < rows; i++)
    {
      heights[i] = (int64_t(i + 1) * frameH) / rows - (int64_t(i) * frameH) / rows;
    }
  }
  else
  {
    int64_t sum = 0;
    // The last column is not read from the PPS but takes what is left: explicit widths 10 and 12
    // in a 30-CTU picture leave 8, while 20 and 15 leave -5.
    for (uint32_t j = 0; j + 1 < columns; j++)
    {
      widths[j] = m_pps.getTileColumnWidth(j);
      sum += widths[j];
    }
    widths[columns - 1] = frameW - sum;
    sum = 0;
    for (uint32_t i = 0; i + 1 < rows; i++)
    {
      heights[i] = m_pps.getTileRowHeight(i);
      sum += heights[i];
    }
    heights[rows - 1] = frameH - sum;
  }

  // Main and Main 10 pictures with tiles need tiles of at least 256 x 64 samples.
  const Profile::Name profile = m_sps.getPTL()->getGeneralPTL()->getProfileIdc();
  const bool mainProfileTiles = (profile == Profile::MAIN || profile == Profile::MAIN10) && m_pps.getTilesEnabledFlag();
  const int64_t ctuSize = m_sps.getCTUSize();
  // Limits in whole CTUs: 64-sample CTUs need tiles of 4 x 1 CTUs, 16-sample CTUs need 16 x 4. If
  // the CTU is larger than the limit the division gives 0, which is why the checks below take the
  // maximum with 1.
  const int64_t minWidth = mainProfileTiles ? 256 / ctuSize : 1;
  const int64_t minHeight = mainProfileTiles ? 64 / ctuSize : 1;

  // Starting at -1 makes the accumulated edges inclusive: a first row 8 CTUs high ends at row 7.
  int64_t bottomRow = -1;
  for (uint32_t i = 0; i < rows; i++)
  {
    bottomRow += heights[i];
    int64_t rightColumn = -1;
    for (uint32_t j = 0; j < columns; j++)
    {
      rightColumn += widths[j];
      const uint32_t tileIdx = i * columns + j;
      // Both checks come before the casts to unsigned below, where a negative size would turn into
      // a huge one.
      VEX_CHECK(widths[j] >= std::max<int64_t>(minWidth, 1),
                "Tile layout: column %u is %lld CTUs wide (m_tileParameters[tileIdx].getTileWidthInCtus() >= minWidth, "
                "minWidth = %lld)",
                j, static_cast<long long>(widths[j]), static_cast<long long>(minWidth));
      VEX_CHECK(heights[i] >= std::max<int64_t>(minHeight, 1),
                "Tile layout: row %u is %lld CTUs high (m_tileParameters[tileIdx].getTileHeightInCtus() >= minHeight, "
                "minHeight = %lld)",
                i, static_cast<long long>(heights[i]), static_cast<long long>(minHeight));
      TComTile& tile = m_tileParameters[tileIdx];
      tile.setTileWidthInCtus(uint32_t(widths[j]));
      tile.setTileHeightInCtus(uint32_t(heights[i]));
      tile.setRightEdgePosInCtus(uint32_t(rightColumn));
      tile.setBottomEdgePosInCtus(uint32_t(bottomRow));
      // Top row times picture width plus left column. In a 30-CTU-wide picture, a tile with bottom
      // row 16, height 9, right column 14 and width 8 starts at 8 * 30 + 7 = 247.
      tile.setFirstCtuRsAddr(uint32_t((bottomRow - heights[i] + 1) * frameW + rightColumn - widths[j] + 1));
    }
  }

  // Tile column of every CTU column and tile row of every CTU row.
  std::vector<uint32_t> columnOf(m_frameWidthInCtus);
  std::vector<uint32_t> rowOf(m_frameHeightInCtus);
  // The first entries of m_tileParameters are the tiles of the top row, so index j is also the
  // column number. The last right edge is the last CTU column, which keeps j in range.
  for (uint32_t x = 0, j = 0; x < m_frameWidthInCtus; x++)
  {
    while (m_tileParameters[j].getRightEdgePosInCtus() < x)
    {
      j++;
    }
    columnOf[x] = j;
  }
  for (uint32_t y = 0, i = 0; y < m_frameHeightInCtus; y++)
  {
    while (m_tileParameters[i * columns].getBottomEdgePosInCtus() < y)
    {
      i++;
    }
    rowOf[y] = i;
  }
  for (uint32_t addr = 0; addr < m_numCtusInFrame; addr++)
  {
    m_puiTileIdxMap[addr] = columnOf[addr % m_frameWidthInCtus] + columns * rowOf[addr / m_frameWidthInCtus];
  }
}

// Within a tile the scan goes right, then down to the tile's left column, then on to the next
// tile.
uint32_t TComPicSym::getNextCtuInTileScan(uint32_t ctuRsAddr) const
{
  const uint32_t tileIdx = getTileIdxMap(ctuRsAddr);
  const TComTile& tile = m_tileParameters[tileIdx];
  if (ctuRsAddr % m_frameWidthInCtus != tile.getRightEdgePosInCtus())
  {
    return ctuRsAddr + 1;
  }
  if (ctuRsAddr / m_frameWidthInCtus == tile.getBottomEdgePosInCtus())
  {
    return tileIdx + 1 < m_tileParameters.size() ? m_tileParameters[tileIdx + 1].getFirstCtuRsAddr() : m_numCtusInFrame;
  }
  // Steps down one row and back to the tile's left column: in a 30-CTU-wide picture with a tile
  // spanning columns 7 to 14, CTU 254 is followed by 254 + 30 - 8 + 1 = 277, which is column 7 of
  // the next row.
  return ctuRsAddr + m_frameWidthInCtus - tile.getTileWidthInCtus() + 1;
}

// Writing both maps at each step keeps them inverse to each other. A 4x2 picture with two tiles of
// 2x2 is walked as 0, 1, 4, 5, 2, 3, 6, 7, so tile-scan address 2 maps to raster address 4 and
// back.
void TComPicSym::buildCtuScanMaps()
{
  uint32_t rsAddr = 0;
  for (uint32_t tsAddr = 0; tsAddr < m_numCtusInFrame; tsAddr++)
  {
    m_ctuTsToRsAddrMap[tsAddr] = rsAddr;
    m_ctuRsToTsAddrMap[rsAddr] = tsAddr;
    rsAddr = getNextCtuInTileScan(rsAddr);
  }
  m_ctuTsToRsAddrMap[m_numCtusInFrame] = m_numCtusInFrame;
  m_ctuRsToTsAddrMap[m_numCtusInFrame] = m_numCtusInFrame;
}

// Slices are told apart by this start address rather than by pointer.
int64_t TComPicSym::sliceStartOf(uint32_t ctuRsAddr) const
{
  const TComSlice* slice = getCtu(ctuRsAddr)->getSlice();
  return slice != nullptr ? int64_t(slice->getSliceCurStartCtuTsAddr()) : -1;
}

// Starts from the picture borders and then only narrows or replaces the result for neighbours
// inside the picture: first by slice, then by tile.
void TComPicSym::getNeighbourCtuAvailability(uint32_t ctuRsAddr, bool& left, bool& right, bool& above, bool& below,
                                             bool& aboveLeft, bool& aboveRight, bool& belowLeft,
                                             bool& belowRight) const
{
  const uint32_t w = m_frameWidthInCtus;
  const uint32_t x = ctuRsAddr % w;
  left = x != 0;
  right = x != w - 1;
  above = ctuRsAddr >= w;
  below = ctuRsAddr + w < m_numCtusInFrame;
  // A diagonal needs both of its sides. Without this test, the above-left offset in column 0 would
  // land on the last CTU of an earlier row or before the picture.
  aboveLeft = above && left;
  aboveRight = above && right;
  belowLeft = below && left;
  belowRight = below && right;

  const TComSlice* currSlice = getCtu(ctuRsAddr)->getSlice();
  const int64_t currStart = sliceStartOf(ctuRsAddr);
  // ownerOfFlag: whose cross-slice flag decides when the slices differ: 0 the current
  // CTU's slice, 1 the neighbour's, 2 the slice that starts later.
  struct Neighbour
  {
    bool* flag;
    int32_t offset;
    int ownerOfFlag;
  };
  const int32_t wi = int32_t(w);
  // The slice that comes later in the scan decides. Left, above and above-left neighbours precede
  // the current CTU, and right, below and below-right follow it. With tiles the other two
  // diagonals can fall on either side, so their slice starts are compared.
  const Neighbour neighbours[] = {
    { &left, -1, 0 },        { &right, 1, 1 },        { &above, -wi, 0 },     { &below, wi, 1 },
    { &aboveLeft, -wi - 1, 0 }, { &aboveRight, -wi + 1, 2 }, { &belowLeft, wi - 1, 2 }, { &belowRight, wi + 1, 1 },
  };
  const bool tileBordersOpen = currSlice == nullptr || currSlice->getPPS()->getLoopFilterAcrossTilesEnabledFlag();
  for (const Neighbour& n : neighbours)
  {
    // Must be tested before the address is formed, since a neighbour outside the picture has no
    // valid CTU address.
    if (!*n.flag)
    {
      continue;
    }
    const uint32_t addr = uint32_t(int32_t(ctuRsAddr) + n.offset);
    const TComSlice* otherSlice = getCtu(addr)->getSlice();
    if (currSlice == nullptr || otherSlice == nullptr)
    {
      *n.flag = false;
      continue;
    }
    const int64_t otherStart = sliceStartOf(addr);
    // Equal starts mean the same slice, and the neighbour stays available whatever the cross-slice
    // flag says.
    if (otherStart != currStart)
    {
      const TComSlice* owner = n.ownerOfFlag == 0 ? currSlice
                               : n.ownerOfFlag == 1 ? otherSlice
                                                    : (otherStart > currStart ? otherSlice : currSlice);
      *n.flag = owner->getLFCrossSliceBoundaryFlag();
    }
    // Can only close a neighbour, so one already refused by the slice rule is not opened again by
    // being in the same tile.
    if (*n.flag && !tileBordersOpen)
    {
      *n.flag = m_puiTileIdxMap[addr] == m_puiTileIdxMap[ctuRsAddr];
    }
  }
}
