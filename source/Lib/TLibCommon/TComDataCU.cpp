// TComDataCU: storage, CTU start and the availability predicates.

#include "TComDataCU.h"

#include <array>
#include <cstring>
#include <memory>

#include "TComByteRuns.h"
#include "TComPic.h"

namespace
{
// Rounds up to a multiple of the alignment by integer division. With an alignment of 32, 33 bytes
// give (33 + 31) / 32 * 32 = 64, while 0 and 32 stay as they are.
size_t alignedBytes(size_t bytes)
{
  return (bytes + MEMORY_ALIGN_BYTES - 1) / MEMORY_ALIGN_BYTES * MEMORY_ALIGN_BYTES;
}

// Points array at base + offset (nothing while only counting) and advances the offset
// by count elements, rounded up to the alignment.
template <typename T> void carve(T*& array, uint8_t* base, size_t& offset, size_t count)
{
  // The offset advances even with a null base, so a counting pass and a binding pass over the same
  // sequence reach the same total.
  array = base != nullptr ? reinterpret_cast<T*>(base + offset) : nullptr;
  offset += alignedBytes(count * sizeof(T));
}
}  // namespace

// Leaves a record without storage. The two null block pointers matter, because create asserts that
// it starts from exactly this state.
TComDataCU::TComDataCU()
  : m_pcPic(nullptr)
  , m_pcSlice(nullptr)
  , m_ctuRsAddr(0)
  , m_absZIdxInCtu(0)
  , m_uiCUPelX(0)
  , m_uiCUPelY(0)
  , m_uiNumPartition(0)
  , m_uiNumPartsAllocated(0)
  , m_sampleCapacity(0)
  , m_unitSize(0)
  , m_chromaFormat(CHROMA_420)
  , m_mergeComplexCand(nullptr)
  , m_partitionBlock(nullptr)
  , m_cnnUpsampleFlag(0)
  , m_interSliceFlag(0)
  , m_useAbsoluteZIdxToCtu(false)
  , m_sampleBlock(nullptr)
  , m_arlCoeffIsBorrowed(false)
  , m_arraysAreBorrowed(false)
  , m_pCtuAboveLeft(nullptr)
  , m_pCtuAboveRight(nullptr)
  , m_pCtuAbove(nullptr)
  , m_pCtuLeft(nullptr)
  , m_mvSearchCandidates{ MvRefPair(MotionVector(), -1), MvRefPair(MotionVector(), -1), MvRefPair(MotionVector(), -1) }
  , m_splitRestriction(0)
  , m_dTotalCost(MAX_DOUBLE)
  , m_uiTotalDistortion(0)
  , m_uiTotalBits(0)
  , m_uiTotalBins(0)
  , m_quantGroupZorderIdx(0)
  , m_qpPredictionReference(0)
  , m_splitSearchPairs{}
  , m_btPartIdx(0)
  , m_btPath(0)
  , m_uiQTLeafZorderIdx(0)
  , m_qtLeafOffsetX(0)
  , m_qtLeafOffsetY(0)
  , m_qtLeafAreaOffset(0)
{
  std::fill_n(m_partBytes, int(NUM_PART_BYTE_ARRAYS), nullptr);
  for (auto& channel : m_channelBytes)
  {
    std::fill_n(channel, int(NUM_CHANNEL_BYTE_ARRAYS), nullptr);
  }
  for (auto& component : m_componentBytes)
  {
    std::fill_n(component, int(NUM_COMPONENT_BYTE_ARRAYS), nullptr);
  }
  for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
  {
    m_apiMVPIdx[list] = nullptr;
    m_apiMVPNum[list] = nullptr;
    m_apcCUColocated[list] = nullptr;
  }
  std::fill_n(m_pcTrCoeff, int(MAX_NUM_COMPONENT), nullptr);
  std::fill_n(m_pcArlCoeff, int(MAX_NUM_COMPONENT), nullptr);
  std::fill_n(m_pcIPCMSample, int(MAX_NUM_COMPONENT), nullptr);
  std::fill_n(m_reducedResolution, int(MAX_NUM_CHANNEL_TYPE), 0);
  std::fill_n(m_codedQP, int(MAX_NUM_CHANNEL_TYPE), 0);
  // The motion fields describe this record's partitions: their partition-index
  // operations read its index space and CU sizes.
  for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
  {
    m_acCUMvField[list].setCU(this);
    m_acProjMvField[list].setCU(this);
  }
}

// Runs in two modes: with a null base it returns the bytes needed, with a real block it sets the
// pointers into it. The counting mode also sets every array pointer to null, so a record that is
// in use must be bound again afterwards. The order of the carving has to follow ByteRowRange,
// because resetModeRun and setTreeRun reach the arrays by row number.
size_t TComDataCU::bindPartitionArrays(uint8_t* base, uint32_t numPartition)
{
  m_byteRows = base;
  m_byteRowStride = alignedBytes(numPartition);
  size_t offset = 0;
  for (uint8_t*& array : m_partBytes)
  {
    carve(array, base, offset, numPartition);
  }
  for (auto& channel : m_channelBytes)
  {
    for (uint8_t*& array : channel)
    {
      carve(array, base, offset, numPartition);
    }
  }
  for (auto& component : m_componentBytes)
  {
    for (uint8_t*& array : component)
    {
      carve(array, base, offset, numPartition);
    }
  }
  for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
  {
    carve(m_apiMVPIdx[list], base, offset, numPartition);
    carve(m_apiMVPNum[list], base, offset, numPartition);
  }
  // Catches a byte array added to the enums but not carved here, or the reverse: the last count
  // array must land on the last row.
  assert(base == nullptr || reinterpret_cast<uint8_t*>(m_apiMVPNum[REF_PIC_LIST_1]) ==
                               base + size_t(NUM_BYTE_ROWS - 1) * m_byteRowStride);
  // Placed after the byte rows because its elements are not single bytes and would break their
  // common stride.
  carve(m_mergeComplexCand, base, offset, numPartition);
  return offset;
}

// Counts or binds like bindPartitionArrays. Without withArl the QP-selection pointers are left
// untouched, since create points them into the external buffer. In 4:2:0, 4096 luma samples give
// 4096 >> 2 = 1024 for each chroma component.
size_t TComDataCU::bindSampleBuffers(uint8_t* base, uint32_t lumaSamples, bool withArl)
{
  size_t offset = 0;
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    const uint32_t samples = componentSamples(ComponentID(c), lumaSamples);
    carve(m_pcTrCoeff[c], base, offset, samples);
    if (withArl)
    {
      carve(m_pcArlCoeff[c], base, offset, samples);
    }
    carve(m_pcIPCMSample[c], base, offset, samples);
  }
  return offset;
}

// Sizes both blocks with a counting pass, takes them from the donor or allocates them, clears them
// and only then binds the arrays. The record must be new or destroyed, otherwise its old blocks
// would be lost.
void TComDataCU::create(ChromaFormat chromaFormat, uint32_t numPartition, uint32_t width, uint32_t height,
                        uint32_t unitSize, uint32_t maxWidth, uint32_t maxHeight, TCoeff* externalArlBuffer,
                        TComDataCU* storageDonor)
{
  assert(m_partitionBlock == nullptr && m_sampleBlock == nullptr);
  m_chromaFormat = chromaFormat;
  m_unitSize = unitSize;
  m_uiNumPartsAllocated = numPartition;
  m_sampleCapacity = width * height;
  m_arraysAreBorrowed = false;
  m_arlCoeffIsBorrowed = externalArlBuffer != nullptr;

  // A donor's block serves when it has exactly the size this record needs; it is
  // cleared below as a fresh one is.
  const size_t partBytes = bindPartitionArrays(nullptr, numPartition);
  const size_t sampleBytes = bindSampleBuffers(nullptr, m_sampleCapacity, !m_arlCoeffIsBorrowed);
  // A donor that borrows its arrays or is a view owns no block that could be passed on.
  if (storageDonor != nullptr && !storageDonor->m_arraysAreBorrowed && storageDonor->m_viewSource == nullptr)
  {
    TComDataCU& donor = *storageDonor;
    // The counting call sets the donor's array pointers to null, which is acceptable only because
    // the donor is destroyed below. The two blocks are judged separately, so one may be reused
    // while the other is allocated.
    if (donor.m_partitionBlock != nullptr && donor.bindPartitionArrays(nullptr, donor.m_uiNumPartsAllocated) == partBytes)
    {
      m_partitionBlock = donor.m_partitionBlock;
      // Ownership has moved here; without this the donor's destroy would free the block.
      donor.m_partitionBlock = nullptr;
    }
    if (donor.m_sampleBlock != nullptr &&
        donor.bindSampleBuffers(nullptr, donor.m_sampleCapacity, !donor.m_arlCoeffIsBorrowed) == sampleBytes)
    {
      m_sampleBlock = donor.m_sampleBlock;
      donor.m_sampleBlock = nullptr;
    }
    donor.destroy();
  }

  if (m_partitionBlock == nullptr)
  {
    m_partitionBlock = alignedAlloc<uint8_t>(partBytes);
  }
  std::memset(m_partitionBlock, 0, partBytes);
  bindPartitionArrays(m_partitionBlock, numPartition);
  createAlfFlags();
  // Has to follow the memset, which would otherwise overwrite whatever the constructors set in the
  // raw memory.
  std::uninitialized_default_construct_n(m_mergeComplexCand, numPartition);
  for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
  {
    // Marks the MVP indices as unset; the count arrays keep the 0 of the clearing until
    // resetModeRun sets them to -1 as well.
    std::memset(m_apiMVPIdx[list], -1, numPartition);
  }

  if (m_sampleBlock == nullptr)
  {
    m_sampleBlock = alignedAlloc<uint8_t>(sampleBytes);
  }
  std::memset(m_sampleBlock, 0, sampleBytes);
  bindSampleBuffers(m_sampleBlock, m_sampleCapacity, !m_arlCoeffIsBorrowed);
  if (m_arlCoeffIsBorrowed)
  {
    // In 4:2:0 with a capacity of 4096 the slices start at 0, 4096 and 5120, so the external
    // buffer needs 6144 entries. Its contents are not cleared here.
    TCoeff* slice = externalArlBuffer;
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      m_pcArlCoeff[c] = slice;
      slice += componentSamples(ComponentID(c), m_sampleCapacity);
    }
  }

  for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
  {
    m_acCUMvField[list].create(numPartition);
    m_acProjMvField[list].create(numPartition);
  }

  // A 128x128 area with 4x4 units gives 16384 / 16 = 1024 partitions. This count may be lower than
  // the array length, which stays numPartition.
  m_uiNumPartition = maxWidth * maxHeight / (unitSize * unitSize);
  assert(m_uiNumPartition <= numPartition);
  for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
  {
    m_acCUMvField[list].setNumPartitions(m_uiNumPartition);
    m_acProjMvField[list].setNumPartitions(m_uiNumPartition);
  }
}

// Releases only what the record owns, then returns it to a state that create accepts. A second
// call finds null blocks and unbound fields.
void TComDataCU::destroy()
{
  auto destroyField = [](CuMotionField& field) {
    if (field.getMvArray() != nullptr)
    {
      field.destroy();
    }
  };
  if (!m_arraysAreBorrowed)
  {
    alignedFree(m_partitionBlock);
    alignedFree(m_sampleBlock);
    for (CuMotionField& field : m_acCUMvField)
    {
      destroyField(field);
    }
  }
  if (m_viewSource == nullptr)
  {
    for (CuMotionField& field : m_acProjMvField)
    {
      destroyField(field);
    }
  }
  else
  {
    // A view's fields point into its source: unbind them so that a later destroy of
    // the record (no longer marked as borrowing) does not free the source's arrays.
    const CuMotionField unbound;
    for (CuMotionField* fields : { m_acCUMvField, m_acProjMvField })
    {
      for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
      {
        fields[list].bindView(unbound, 0);
      }
    }
  }
  // Cleared only now, because the branches above use these marks to decide what may be freed.
  m_viewSource = nullptr;
  m_arraysAreBorrowed = false;
  destroyAlfFlags();
  m_partitionBlock = nullptr;
  m_sampleBlock = nullptr;
  // Binding to a null base resets every array pointer. Passing true for withArl includes the
  // QP-selection pointers, so none is left pointing into an external buffer.
  bindPartitionArrays(nullptr, 0);
  bindSampleBuffers(nullptr, 0, true);
  m_uiNumPartsAllocated = 0;
  m_sampleCapacity = 0;

  m_pcPic = nullptr;
  m_unitsPerCtuRow = 0;
  m_pcSlice = nullptr;
  m_pCtuAboveLeft = nullptr;
  m_pCtuAboveRight = nullptr;
  m_pCtuAbove = nullptr;
  m_pCtuLeft = nullptr;
  m_apcCUColocated[REF_PIC_LIST_0] = nullptr;
  m_apcCUColocated[REF_PIC_LIST_1] = nullptr;
}

uint32_t TComDataCU::ctuSize() const
{
  return m_pcPic->getCtuSize();
}

uint32_t TComDataCU::numPartsInCtuWidth() const
{
  return m_pcPic->getNumPartInCtuWidth();
}


// Fills the run row by row from a table with one default per byte row, leaving out the tree rows,
// which setTreeRun writes. It needs the row base, so it cannot be used on a view.
void TComDataCU::resetModeRun(uint32_t first, uint32_t count, uint8_t transquantBypass)
{
  // Positional: the entries must stay in the order of PartByteArray, and a new array there needs
  // its default inserted at the same place.
  static const uint8_t partDefaults[NUM_PART_BYTE_ARRAYS] = {
    0,          // skip
    MODE_NONE,  // prediction mode
    0,          // transquant bypass (given)
    0,          // chroma QP adjustment
    0, 0, 0,    // merge flag, index, type
    1,          // OBMC
    0, 0, 0,    // FRUC mode, MV resolution, IC
    0,          // inter direction
    0, 0, 0,    // PCM, ternary index, multiple-transform CU flag
    0, 0,       // affine flag, affine type
    0, 0,       // merge-complex flag, index
  };
  // Built once, on the first call, and only read afterwards.
  static const auto defaults = [] {
    std::array<uint8_t, NUM_BYTE_ROWS> rows{};
    std::copy_n(partDefaults, int(NUM_PART_BYTE_ARRAYS), rows.begin());
    rows[rowOfChannel(CHANNEL_TYPE_LUMA, CH_INTRA_DIR)] = DC_IDX;
    rows[rowOfChannel(CHANNEL_TYPE_CHROMA, CH_INTRA_DIR)] = PLANAR_IDX;
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      rows[rowOfComponent(c, CB_EXPLICIT_RDPCM)] = RDPCM_MODE_NOT_SET;
    }
    // Covers the index and the count rows of both lists, which are the last rows of the block.
    std::fill(rows.begin() + ROW_MVP_FIRST, rows.end(), uint8_t(0xff));  // -1: unset
    return rows;
  }();
  assert(m_byteRows != nullptr && first + count <= m_uiNumPartsAllocated);
  const uint8_t* const rowDefaults = defaults.data();
  uint8_t* const base = m_byteRows + first;
  const size_t stride = m_byteRowStride;
  withByteRun(count, [&](auto run) {
    auto fillRows = [&](int from, int to) {
      for (int r = from; r < to; r++)
      {
        run.fill(base + r * stride, rowDefaults[r], count);
      }
    };
    fillRows(0, NUM_PART_BYTE_ARRAYS);
    for (int ch = 0; ch < MAX_NUM_CHANNEL_TYPE; ch++)
    {
      // Starts at the intra direction because the rows before it in each channel belong to the
      // coding tree.
      fillRows(rowOfChannel(ch, CH_INTRA_DIR), rowOfChannel(ch, CH_SECONDARY_TRANSFORM_IDX) + 1);
    }
    // The component rows and the MVP rows are adjacent, so one range covers both.
    fillRows(rowOfComponent(0, 0), NUM_BYTE_ROWS);
    // The table already wrote 0 to this row, so only a non-zero flag needs a second fill.
    if (transquantBypass != 0)
    {
      run.fill(base + rowOfPart(PB_TRANSQUANT_BYPASS) * stride, transquantBypass, count);
    }
  });
}

// Turns each value into one byte per row, then fills the channel's tree rows over the run. Depth,
// width and height must fit in a byte: 128 does, 256 would be stored as 0.
void TComDataCU::setTreeRun(ChannelType chType, uint32_t first, uint32_t count, int qp, uint32_t depth,
                            uint32_t width, uint32_t height, uint32_t qtLeafIdx, int64_t splitCode)
{
  assert(m_byteRows != nullptr && first + count <= m_uiNumPartsAllocated);
  uint8_t values[NUM_TREE_BYTE_ARRAYS];
  values[CH_DEPTH] = uint8_t(depth);
  values[CH_WIDTH] = uint8_t(width);
  values[CH_HEIGHT] = uint8_t(height);
  // A negative QP survives the unsigned storage: -5 is kept as 251, and getQP casts it back to -5.
  values[CH_QP] = uint8_t(int8_t(qp));
  // The index is stored in 16 bits: 0x0123 becomes 0x23 in the low row and 0x01 in the high row.
  values[CH_QT_LEAF_LO] = uint8_t(qtLeafIdx & 0xff);
  values[CH_QT_LEAF_HI] = uint8_t((qtLeafIdx >> 8) & 0xff);
  for (uint32_t b = 0; b < 4; b++)
  {
    // The lowest byte goes first, so a code of 0x84 puts 0x84 in the first row and 0 in the other
    // three.
    values[CH_SPLIT_CODE_0 + b] = uint8_t((splitCode >> (8 * b)) & 0xff);
  }
  uint8_t* const base = m_byteRows + first + size_t(rowOfChannel(chType, 0)) * m_byteRowStride;
  const size_t stride = m_byteRowStride;
  withByteRun(count, [&](auto run) {
    for (int a = 0; a < NUM_TREE_BYTE_ARRAYS; a++)
    {
      // A negative code skips just the four split-code rows; the remaining tree rows are always
      // written.
      if (splitCode >= 0 || a < CH_SPLIT_CODE_0 || a > CH_SPLIT_CODE_3)
      {
        run.fill(base + a * stride, values[a], count);
      }
    }
  });
}

void TComDataCU::clearSampleBuffers(uint32_t lumaSamples, bool withPcm)
{
  for (uint32_t c = 0; c < numComponents(); c++)
  {
    const ComponentID compID = ComponentID(c);
    // Limited to the allocated size, so a block larger than the record's buffers does not write
    // past their end.
    const uint32_t count =
        std::min(componentSamples(compID, lumaSamples), componentSamples(compID, m_sampleCapacity));
    std::memset(m_pcTrCoeff[c], 0, sizeof(TCoeff) * count);
    std::memset(m_pcArlCoeff[c], 0, sizeof(TCoeff) * count);
    if (withPcm)
    {
      std::memset(m_pcIPCMSample[c], 0, sizeof(Pel) * count);
    }
  }
}

void TComDataCU::startCtu(TComPic* pic, uint32_t ctuRsAddr)
{
  // Comes first because ctuSize and the slice lookups below depend on the picture and slice it
  // sets.
  placeAtCtu(pic, pic->getSlice(), ctuRsAddr);
  const uint32_t ctu = ctuSize();
  const uint32_t frameWidthInCtus = pic->getFrameWidthInCtus();

  m_dTotalCost = MAX_DOUBLE;
  m_uiTotalDistortion = 0;
  m_uiTotalBits = 0;
  m_uiTotalBins = 0;
  // Restores the full count, which setupReducedResolutionCtu may have cut to a quarter in an
  // earlier pass; the resets below rely on it.
  m_uiNumPartition = pic->getNumPartitionsInCtu();
  std::fill_n(m_codedQP, int(MAX_NUM_CHANNEL_TYPE), 0);
  m_interSliceFlag = 0;
  std::fill_n(m_reducedResolution, int(MAX_NUM_CHANNEL_TYPE), 0);
  m_cnnUpsampleFlag = 0;

  int qp = m_pcSlice->getSliceQp();
  // Intra slices use the slice QP for every CTU, even when a QP map exists.
  if (!m_pcSlice->isIntra() && m_pcSlice->getCtuQpMap() != nullptr)
  {
    qp = m_pcSlice->getCtuQpMap()[ctuRsAddr];
  }
  resetModeRun(0, m_uiNumPartition, 0);
  // Both channels start as one undivided CTU at depth 0 with the same QP, QT leaf 0 and an empty
  // split code.
  for (int ch = 0; ch < MAX_NUM_CHANNEL_TYPE; ch++)
  {
    setTreeRun(ChannelType(ch), 0, m_uiNumPartition, qp, 0, ctu, ctu, 0, 0);
  }
  // The coefficient and QP-selection buffers are left as they are: the encoder's CTU
  // record takes every CU's samples from its trial record (storeToCtu), whose
  // initialisation clears them, and the decoder reads the levels of coded blocks only,
  // which their parsing writes whole. That spares 8 bytes per sample of the CTU.
  for (CuMotionField& field : m_acCUMvField)
  {
    field.resetAll();
  }

  // With 10 CTUs per row, address 10 has no left neighbour (10 % 10 = 0), CTU 0 above and CTU 1
  // above right. Only picture edges count here; slice and tile limits are left to the isSame
  // predicates.
  const bool hasLeft = ctuRsAddr % frameWidthInCtus != 0;
  const bool hasAbove = ctuRsAddr >= frameWidthInCtus;
  const bool hasRight = ctuRsAddr % frameWidthInCtus != frameWidthInCtus - 1;
  m_pCtuLeft = hasLeft ? pic->getCtu(ctuRsAddr - 1) : nullptr;
  m_pCtuAbove = hasAbove ? pic->getCtu(ctuRsAddr - frameWidthInCtus) : nullptr;
  m_pCtuAboveLeft = hasLeft && hasAbove ? pic->getCtu(ctuRsAddr - frameWidthInCtus - 1) : nullptr;
  m_pCtuAboveRight = hasAbove && hasRight ? pic->getCtu(ctuRsAddr - frameWidthInCtus + 1) : nullptr;
  for (int list = 0; list < NUM_REF_PIC_LIST_01; list++)
  {
    const RefPicList e = RefPicList(list);
    // A list without references, as in an intra slice, gives no collocated CTU.
    const TComPic* ref = m_pcSlice->getNumRefIdx(e) > 0 ? m_pcSlice->getRefPic(e, 0) : nullptr;
    m_apcCUColocated[list] = ref != nullptr ? ref->getCtu(ctuRsAddr) : nullptr;
  }
}

// Has to follow startCtu, whose defaults it partly overwrites. A 128x128 CTU with 1024 partitions
// keeps 256, with luma size 64 at depth 1. The chroma tree and the partitions beyond the first
// quarter stay as startCtu left them.
void TComDataCU::setupReducedResolutionCtu(TComPic* pic)
{
  m_uiNumPartition = pic->getNumPartitionsInCtu() / 4;
  m_reducedResolution[CHANNEL_TYPE_LUMA] = 1;
  const uint32_t halfSize = pic->getCtuSize() / 2;
  std::memset(m_channelBytes[CHANNEL_TYPE_LUMA][CH_WIDTH], int(halfSize), m_uiNumPartition);
  std::memset(m_channelBytes[CHANNEL_TYPE_LUMA][CH_HEIGHT], int(halfSize), m_uiNumPartition);
  std::memset(m_channelBytes[CHANNEL_TYPE_LUMA][CH_DEPTH], 1, m_uiNumPartition);
}

// A record without a slice, such as one never started or already destroyed, counts as absent. This
// record itself must already be placed in a picture.
bool TComDataCU::isSameTile(const TComDataCU* other) const
{
  const TComPicSym* picSym = m_pcPic->getPicSym();
  return other != nullptr && other->getSlice() != nullptr &&
         picSym->getTileIdxMap(other->getCtuRsAddr()) == picSym->getTileIdxMap(getCtuRsAddr());
}

// Compares the start addresses and not the slice pointers, so two slice objects with the same
// start count as one slice.
bool TComDataCU::isSameSlice(const TComDataCU* other) const
{
  return other != nullptr && other->getSlice() != nullptr &&
         other->getSlice()->getSliceCurStartCtuTsAddr() == getSlice()->getSliceCurStartCtuTsAddr();
}

bool TComDataCU::isSameSliceAndTile(const TComDataCU* other) const
{
  return isSameSlice(other) && isSameTile(other);
}

// With entropy coding sync enabled, the other CTU must also have the same luma row, so a CTU above
// is rejected even inside the same slice and tile.
bool TComDataCU::isSameSliceTileAndRow(const TComDataCU* other) const
{
  return isSameSliceAndTile(other) &&
         (!getSlice()->getPPS()->getEntropyCodingSyncEnabledFlag() || other->getCUPelY() == getCUPelY());
}
