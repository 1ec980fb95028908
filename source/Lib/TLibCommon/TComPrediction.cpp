// The prediction object's construction, work buffers and tables.

#include "TComPrediction.h"

#include <cstdlib>
#include <cstring>

namespace
{
// count elements of T for the vector kernels, 32-byte aligned and zeroed up to the end of
// the last 32-byte block (which the kernels may read).
template <typename T> T* allocZeroedAligned(size_t count)
{
  T* p = alignedAlloc<T>(count);
  // Rounds the byte count up to whole blocks: 513 int32 values take 2052 bytes, and 2080 are
  // cleared. The clearing may pass the last element, so alignedAlloc has to reserve whole blocks
  // too.
  const size_t bytes = (count * sizeof(T) + MEMORY_ALIGN_BYTES - 1) / MEMORY_ALIGN_BYTES * MEMORY_ALIGN_BYTES;
  std::memset(static_cast<void*>(p), 0, bytes);
  return p;
}

// Takes the pointer by reference and nulls it, so a repeated call is harmless and the null tests
// in allocateWorkBuffers see that the buffer is gone. The memory must come from an allocator that
// std::free matches.
template <typename T> void freeAligned(T*& p)
{
  std::free(p);
  p = nullptr;
}
}  // namespace

TComPrediction::TComPrediction()
  : m_currentRefList(-1), m_iYuvExtSize(0), m_lmLumaBuffer(nullptr), m_lmLumaStride(0), m_chromaModeCounter(0),
    m_subSampleWorkPicture(nullptr), m_frucSavedIndex(0)
{
  for (auto& list : m_bioGradient)
  {
    for (Pel*& gradient : list)
    {
      gradient = allocZeroedAligned<Pel>(PRED_BIO_GRADIENT_SIZE);
    }
  }
  m_planarRefLine = allocZeroedAligned<int32_t>(PRED_PLANAR_LINE_SIZE);
  m_planarRefLineFiltered = allocZeroedAligned<int32_t>(PRED_PLANAR_LINE_SIZE);
  m_refFilterLine = allocZeroedAligned<int32_t>(PRED_REF_FILTER_LINE_SIZE);
  // These nulls matter: hasWorkBuffers tests m_intraRef[0][0], and allocateWorkBuffers decides by
  // null pointers what is still to be made.
  for (auto& component : m_intraRef)
  {
    component[0] = component[1] = nullptr;
  }
  for (Pel*& buffer : m_lmLumaAltBuffer)
  {
    buffer = nullptr;
  }
  std::memset(m_lmDivisionTable, 0, sizeof(m_lmDivisionTable));
  std::memset(m_icReciprocalTable, 0, sizeof(m_icReciprocalTable));
  std::memset(m_bioReciprocalTable, 0, sizeof(m_bioReciprocalTable));
  m_frucTemplateAvailable[0] = m_frucTemplateAvailable[1] = false;
  std::memset(m_frucMergeCandTypes, 0, sizeof(m_frucMergeCandTypes));
  for (int i = 0; i < PRED_NUM_SUB_PU_MOTION_SETS; i++)
  {
    m_subPuMotion[i] = nullptr;
    m_subPuInterDir[i] = nullptr;
  }
  m_templateRdCost.initDistortionFunctions();
}

TComPrediction::~TComPrediction()
{
  // Covers what allocateWorkBuffers made; the loops and calls after it free the constructor's own
  // buffers, which a plain release leaves in place for further use.
  releaseWorkBuffers();
  for (auto& list : m_bioGradient)
  {
    for (Pel*& gradient : list)
    {
      freeAligned(gradient);
    }
  }
  freeAligned(m_planarRefLine);
  freeAligned(m_planarRefLineFiltered);
  freeAligned(m_refFilterLine);
}

// Each group of buffers has its own guard, so a repeated call allocates only what is absent, while
// the tables are recomputed every time because the bit depth may have changed.
void TComPrediction::allocateWorkBuffers(ChromaFormat chromaFormat, int bitDepth, bool allocatePictureBuffer,
                                         int picWidth, int picHeight, uint32_t maxCUWidth, uint32_t maxCUHeight,
                                         uint32_t maxDepth)
{
  // The format of m_tempPrediction stands for that of all block buffers, as they are created
  // together. The release also drops the linear-model, sub-PU and picture buffers, which the later
  // steps make again as needed.
  if (hasWorkBuffers() && m_tempPrediction.getChromaFormat() != chromaFormat)
  {
    releaseWorkBuffers();
  }

  // One pointer, m_intraRef[0][0], answers for this whole group, so a buffer added here must also
  // be freed in releaseWorkBuffers.
  if (!hasWorkBuffers())
  {
    for (auto& row : m_halfSampleBlocks)
    {
      for (TComYuv& block : row)
      {
        block.create(PRED_HALF_SAMPLE_WIDTH, PRED_HALF_SAMPLE_HEIGHT, chromaFormat);
      }
    }
    for (TComYuv& block : m_intermediateBlock)
    {
      block.create(PRED_INTERMEDIATE_WIDTH, PRED_INTERMEDIATE_HEIGHT, chromaFormat);
    }
    m_iYuvExtSize = PRED_INTRA_REF_SIZE;
    for (auto& component : m_intraRef)
    {
      component[0] = allocZeroedAligned<Pel>(m_iYuvExtSize);
      component[1] = allocZeroedAligned<Pel>(m_iYuvExtSize);
    }
    for (TComYuv& block : m_listPrediction)
    {
      block.create(PRED_LIST_PREDICTION_SIDE, PRED_LIST_PREDICTION_SIDE, chromaFormat);
    }
    m_tempPrediction.create(PRED_TEMP_PREDICTION_SIDE, PRED_TEMP_PREDICTION_SIDE, chromaFormat);
    for (TComYuv& block : m_frucTemplate)
    {
      block.create(MAX_CU_SIZE, MAX_CU_SIZE, chromaFormat);
    }
  }

  // Set on every call, outside the guards, because a release resets it to 0.
  m_lmLumaStride = PRED_LM_LUMA_STRIDE;
  const int lmLumaSize = PRED_LM_LUMA_STRIDE * PRED_LM_LUMA_STRIDE;
  if (!m_lmLumaBuffer)
  {
    m_lmLumaBuffer = allocZeroedAligned<Pel>(lmLumaSize);
  }
  for (Pel*& buffer : m_lmLumaAltBuffer)
  {
    if (!buffer)
    {
      buffer = allocZeroedAligned<Pel>(lmLumaSize);
    }
  }

  // Rounded reciprocals for divisors 32..63, stored from index 0. At bit depth 10 the numerator is
  // 16384: divisor 32 gives 16400 / 32 = 512 and divisor 63 gives 16415 / 63 = 260.
  for (int i = 32; i < 32 + PRED_LM_DIVISION_TABLE_SIZE; i++)
  {
    m_lmDivisionTable[i - 32] = ((1 << (bitDepth + 4)) + i / 2) / i;
  }

  // The first set stands for all of them. On later calls the arrays keep their contents; they are
  // not reset.
  if (!m_subPuMotion[0])
  {
    for (int i = 0; i < PRED_NUM_SUB_PU_MOTION_SETS; i++)
    {
      m_subPuMotion[i] = new MvRefPair[PRED_SUB_PU_MOTION_SIZE];  // MV (0, 0), reference index -1
      m_subPuInterDir[i] = new uint8_t[MAX_NUM_PARTS_IN_CTU]();
    }
  }

  // Entry 0 has no reciprocal and is set apart to avoid a division by zero. Entry 1 is 32768, one
  // more than a signed 16-bit value holds, and entry 3 is 32769 / 3 = 10923.
  m_icReciprocalTable[0] = 0;
  for (int k = 1; k < PRED_RECIPROCAL_TABLE_SIZE; k++)
  {
    m_icReciprocalTable[k] = (32768 + k / 2) / k;
  }
  std::memcpy(m_bioReciprocalTable, m_icReciprocalTable, sizeof(m_bioReciprocalTable));

  // Without the flag, a picture buffer from an earlier call stays as it is, unless a format change
  // released it above.
  if (allocatePictureBuffer)
  {
    createPictureWorkBuffer(picWidth, picHeight, chromaFormat, maxCUWidth, maxCUHeight, maxDepth);
  }
}

// Works from any state, since freeing or deleting a null pointer does nothing. Nulling the intra
// reference pointers makes hasWorkBuffers false, so the next allocateWorkBuffers builds everything
// again. The reciprocal and division tables are members and keep their values.
void TComPrediction::releaseWorkBuffers()
{
  for (auto& row : m_halfSampleBlocks)
  {
    for (TComYuv& block : row)
    {
      block.destroy();
    }
  }
  for (TComYuv& block : m_intermediateBlock)
  {
    block.destroy();
  }
  for (auto& component : m_intraRef)
  {
    freeAligned(component[0]);
    freeAligned(component[1]);
  }
  for (TComYuv& block : m_listPrediction)
  {
    block.destroy();
  }
  m_tempPrediction.destroy();
  for (TComYuv& block : m_frucTemplate)
  {
    block.destroy();
  }
  freeAligned(m_lmLumaBuffer);
  for (Pel*& buffer : m_lmLumaAltBuffer)
  {
    freeAligned(buffer);
  }
  m_lmLumaStride = 0;
  for (int i = 0; i < PRED_NUM_SUB_PU_MOTION_SETS; i++)
  {
    delete[] m_subPuMotion[i];
    delete[] m_subPuInterDir[i];
    m_subPuMotion[i] = nullptr;
    m_subPuInterDir[i] = nullptr;
  }
  destroyPictureWorkBuffer();
}

void TComPrediction::createPictureWorkBuffer(int picWidth, int picHeight, ChromaFormat chromaFormat,
                                             uint32_t maxCUWidth, uint32_t maxCUHeight, uint32_t maxDepth)
{
  // The decoder asks at every picture: a buffer of the same geometry is kept, so that
  // a picture-sized allocation happens once per size rather than once per picture.
  // Margins are the CTU size plus 16, so equal margins mean an equal CTU size.
  TComPicYuv* pic = m_subSampleWorkPicture;
  // The null test must come first, as the other conditions read the picture. For a 128 x 128 CTU
  // both luma margins have to be 144.
  if (pic && pic->getWidth(COMPONENT_Y) == picWidth && pic->getHeight(COMPONENT_Y) == picHeight
      && pic->getChromaFormat() == chromaFormat && pic->getHorizontalMargin(COMPONENT_Y) == int(maxCUWidth) + 16
      && pic->getVerticalMargin(COMPONENT_Y) == int(maxCUHeight) + 16)
  {
    return;
  }
  // Freeing the old buffer before making the new one keeps two picture-sized allocations from
  // existing at once.
  destroyPictureWorkBuffer();
  m_subSampleWorkPicture = new TComPicYuv;
  // The final true asks for the margins of CTU size plus 16 that the test above relies on; with
  // false they would be 16, and the buffer would be rebuilt at every call.
  m_subSampleWorkPicture->create(picWidth, picHeight, chromaFormat, maxCUWidth, maxCUHeight, maxDepth, true);
}

void TComPrediction::destroyPictureWorkBuffer()
{
  if (m_subSampleWorkPicture)
  {
    // The picture's destructor frees no planes or tables, so destroy has to run before delete or
    // they would leak.
    m_subSampleWorkPicture->destroy();
    delete m_subSampleWorkPicture;
    m_subSampleWorkPicture = nullptr;
  }
}
