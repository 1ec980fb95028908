/*
 * Provides the constant filter shape tables, the matrix allocators and the buffer handling that
 * the adaptive loop filter works with. A two-dimensional matrix is a table of row pointers over
 * one contiguous zero-filled block, and the code that clears and copies parameters relies on this
 * by treating all rows as one array. Run create first: it sets the CTU count and depth from which
 * allocateAlfParams sizes the flags of a parameter set, which can then be cleared, copied and
 * finally released. A failed matrix allocation ends the process instead of returning an error.
 */
#include "TComAdaptiveLoopFilter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TComPicYuv.h"

// clang-format off
const int TComAdaptiveLoopFilter::s_shapeCoeffNumber[ALF_NUM_SHAPES][ALF_NUM_POSITIONS] = {
  { 0, 0, 0, 0, 1, 0, 0, 0, 0,
    0, 0, 0, 2, 3, 4, 0, 0, 0,
    0, 0, 5, 6, 7, 8, 9, 0, 0,
    0,10,11,12,13,14,15,16, 0,
   17,18,19,20,21 },
  { 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 1, 0, 0, 0, 0,
    0, 0, 0, 2, 3, 4, 0, 0, 0,
    0, 0, 5, 6, 7, 8, 9, 0, 0,
    0,10,11,12,13 },
  { 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 1, 0, 0, 0, 0,
    0, 0, 0, 2, 3, 4, 0, 0, 0,
    0, 0, 5, 6, 7 },
};

// Group of each coefficient by its number, rising from 1 at the edge of a diamond row towards its
// middle: the last row of the 5-tap shape, coefficients 5 to 7, gets 1, 2, 3. Shorter shapes leave
// the rest of their row zero.
const int TComAdaptiveLoopFilter::s_golombGroup[ALF_NUM_SHAPES][ALF_MAX_NUM_COEF] = {
  { 1, 1, 2, 1, 1, 2, 3, 2, 1, 1, 2, 3, 4, 3, 2, 1, 1, 2, 3, 4, 5 },
  { 1, 1, 2, 1, 1, 2, 3, 2, 1, 1, 2, 3, 4 },
  { 1, 1, 2, 1, 1, 2, 3 },
};
// clang-format on

const int TComAdaptiveLoopFilter::s_shapeTaps[ALF_NUM_SHAPES] = { 9, 7, 5 };
// A diamond with point symmetry needs one coefficient per pair of positions plus the centre: 41
// positions give 21, 25 give 13 and 13 give 7.
const int TComAdaptiveLoopFilter::s_shapeNumCoeff[ALF_NUM_SHAPES] = { 21, 13, 7 };
// One below the highest group of the shape in s_golombGroup, which only the centre coefficient
// has.
const int TComAdaptiveLoopFilter::s_shapeMaxGolombGroup[ALF_NUM_SHAPES] = { 4, 3, 2 };

namespace
{
[[noreturn]] void matrixFailure(const char* message)
{
  std::fputs(message, stdout);
  std::fflush(stdout);
  std::exit(-1);
}

// Adds the line end itself and reports on standard error with exit code 100, whereas matrixFailure
// expects the line end in the message and uses standard output.
[[noreturn]] void pelMatrixFailure(const char* message)
{
  std::fputs(message, stderr);
  std::fputc('\n', stderr);
  std::exit(100);
}

// Row-pointer table plus one zero-filled block; nullptr when either allocation fails.
template <typename T> T** allocRows(int rows, int columns)
{
  // Sizes are raised to at least 1 because calloc may return null for a zero size, which would
  // look like a failure.
  T** table = static_cast<T**>(std::calloc(size_t(std::max(rows, 1)), sizeof(T*)));
  T* block = static_cast<T*>(std::calloc(size_t(std::max(rows, 1)) * size_t(std::max(columns, 1)), sizeof(T)));
  if (table == nullptr || block == nullptr)
  {
    std::free(table);
    std::free(block);
    return nullptr;
  }
  for (int r = 0; r < rows; r++)
  {
    table[r] = block + size_t(r) * columns;
  }
  // The loop above sets nothing for zero rows, yet freeRows finds the block through entry 0.
  if (rows == 0)
  {
    table[0] = block;
  }
  return table;
}

template <typename T> void freeRows(T** m)
{
  std::free(m[0]);
  std::free(m);
}

// The int and 16-bit forms of initMatrix_int and destroyMatrix_int.
template <typename T> void initIntMatrix(T*** m2D, int d1, int d2)
{
  *m2D = allocRows<T>(d1, d2);
  if (*m2D == nullptr)
  {
    matrixFailure("initMatrix_int: memory allocation problem\n");
  }
}

template <typename T> void destroyIntMatrix(T** m2D)
{
  // Null is accepted so that destroy can run on matrices that were not created; a table without a
  // block ends the process.
  if (m2D == nullptr)
  {
    return;
  }
  if (m2D[0] == nullptr)
  {
    matrixFailure("destroyMatrix_int: memory free problem\n");
  }
  freeRows(m2D);
}

int cuFlagCapacity(int numCtus, int maxCuDepth)
{
  // Each CTU gets 4^(maxCuDepth - 1) flags: depth 4 gives a shift of 6, so 10 CTUs need 640. Depth
  // 0 would make the shift negative, which is undefined, so it falls back to one flag per CTU.
  const int shift = 2 * maxCuDepth - 2;
  return shift >= 0 ? numCtus << shift : numCtus;
}
}  // namespace

void TComAdaptiveLoopFilter::initMatrix_int(int*** m2D, int d1, int d2)
{
  initIntMatrix(m2D, d1, d2);
}

void TComAdaptiveLoopFilter::initMatrix_int(int16_t*** m2D, int d1, int d2)
{
  initIntMatrix(m2D, d1, d2);
}

void TComAdaptiveLoopFilter::destroyMatrix_int(int** m2D)
{
  destroyIntMatrix(m2D);
}

void TComAdaptiveLoopFilter::destroyMatrix_int(int16_t** m2D)
{
  destroyIntMatrix(m2D);
}

void TComAdaptiveLoopFilter::get_mem2Dpel(Pel*** array2D, int rows, int columns)
{
  *array2D = allocRows<Pel>(rows, columns);
  if (*array2D == nullptr)
  {
    std::fprintf(stderr, "Could not allocate memory: %s", "get_mem2Dpel: array2D");
    pelMatrixFailure("");
  }
}

void TComAdaptiveLoopFilter::free_mem2Dpel(Pel** array2D)
{
  if (array2D == nullptr)
  {
    return;
  }
  if (array2D[0] == nullptr)
  {
    pelMatrixFailure("free_mem2Dpel: trying to free unused memory");
  }
  freeRows(array2D);
}

void TComAdaptiveLoopFilter::initMatrix_double(double*** m2D, int d1, int d2)
{
  *m2D = allocRows<double>(d1, d2);
  if (*m2D == nullptr)
  {
    matrixFailure("initMatrix_double: memory allocation problem\n");
  }
}

// Allocates d1 separate planes, so only the d2 x d3 values inside one plane are contiguous.
void TComAdaptiveLoopFilter::initMatrix3D_double(double**** m3D, int d1, int d2, int d3)
{
  *m3D = static_cast<double***>(std::calloc(size_t(std::max(d1, 1)), sizeof(double**)));
  if (*m3D == nullptr)
  {
    matrixFailure("initMatrix3D_double: memory allocation problem\n");
  }
  for (int j = 0; j < d1; j++)
  {
    (*m3D)[j] = allocRows<double>(d2, d3);
    if ((*m3D)[j] == nullptr)
    {
      matrixFailure("initMatrix3D_double: memory allocation problem\n");
    }
  }
}

void TComAdaptiveLoopFilter::initMatrix4D_double(double***** m4D, int d1, int d2, int d3, int d4)
{
  *m4D = static_cast<double****>(std::calloc(size_t(std::max(d1, 1)), sizeof(double***)));
  if (*m4D == nullptr)
  {
    matrixFailure("initMatrix4D_double: memory allocation problem\n");
  }
  for (int j = 0; j < d1; j++)
  {
    initMatrix3D_double(&(*m4D)[j], d2, d3, d4);
  }
}

void TComAdaptiveLoopFilter::destroyMatrix_double(double** m2D)
{
  // Unlike the integer form, null is an error here and ends the process, so the 3D and 4D forms
  // cannot skip missing planes.
  if (m2D == nullptr || m2D[0] == nullptr)
  {
    matrixFailure("destroyMatrix_double: memory free problem\n");
  }
  freeRows(m2D);
}

// The extent is not stored with the matrix: d1 must be the value given at allocation, as fewer
// would leak planes and more would read past the table.
void TComAdaptiveLoopFilter::destroyMatrix3D_double(double*** m3D, int d1)
{
  if (m3D == nullptr)
  {
    matrixFailure("destroyMatrix3D_double: memory free problem\n");
  }
  for (int i = 0; i < d1; i++)
  {
    destroyMatrix_double(m3D[i]);
  }
  std::free(m3D);
}

void TComAdaptiveLoopFilter::destroyMatrix4D_double(double**** m4D, int d1, int d2)
{
  if (m4D == nullptr)
  {
    matrixFailure("destroyMatrix4D_double: memory free problem\n");
  }
  for (int j = 0; j < d1; j++)
  {
    destroyMatrix3D_double(m4D[j], d2);
  }
  std::free(m4D);
}

TComAdaptiveLoopFilter::TComAdaptiveLoopFilter() {}

TComAdaptiveLoopFilter::~TComAdaptiveLoopFilter()
{
  destroy();
}

// Sets up the buffers for one picture format. A repeated call with the same format keeps them, so
// it can be made per picture at little cost.
void TComAdaptiveLoopFilter::create(int picWidth, int picHeight, ChromaFormat chromaFormat, int maxCUWidth,
                                    int maxCUHeight, int maxCUDepth, int lumaBitDepth, int chromaBitDepth)
{
  assert(lumaBitDepth == chromaBitDepth && chromaBitDepth >= 8);
  if (m_pcTempPicYuv != nullptr && picWidth == m_picWidth && picHeight == m_picHeight &&
      lumaBitDepth == m_lumaBitDepth && chromaBitDepth == m_chromaBitDepth && chromaFormat == m_chromaFormat &&
      maxCUWidth == m_maxCuWidth && maxCUHeight == m_maxCuHeight && maxCUDepth == m_maxCuDepth)
  {
    // The kept picture gets new samples, so its border must count as not yet extended.
    m_pcTempPicYuv->setBorderExtension(false);
    return;
  }
  destroy();

  m_picWidth = picWidth;
  m_picHeight = picHeight;
  m_chromaFormat = chromaFormat;
  m_maxCuWidth = maxCUWidth;
  m_maxCuHeight = maxCUHeight;
  m_lumaBitDepth = lumaBitDepth;
  m_chromaBitDepth = chromaBitDepth;
  m_nBitIncrement = std::max(0, chromaBitDepth - 8);
  m_maxSampleValue = (1 << lumaBitDepth) - 1;
  m_maxCuDepth = maxCUDepth;
  // Rounded up so that partial CTUs at the right and bottom count: 1920x1080 with 64x64 CTUs gives
  // 30 x 17 = 510.
  const int ctusWide = (picWidth + maxCUWidth - 1) / maxCUWidth;
  const int ctusHigh = (picHeight + maxCUHeight - 1) / maxCUHeight;
  m_numCtusInPic = ctusWide * ctusHigh;

  m_pcTempPicYuv = new TComPicYuv;
  m_pcTempPicYuv->create(picWidth, picHeight, chromaFormat, maxCUWidth, maxCUHeight, maxCUDepth, true);

  const int gradSide = ALF_REGION_SIZE + 7;
  initMatrix_int(&m_gradV, gradSide, gradSide);
  initMatrix_int(&m_gradH, gradSide, gradSide);
  initMatrix_int(&m_gradD0, gradSide, gradSide);
  initMatrix_int(&m_gradD1, gradSide, gradSide);
  initMatrix_int(&m_classCodeImage, picHeight, picWidth);
  // A second pointer to the same rows, not an allocation; destroy frees the matrix once and clears
  // both.
  m_classCodeRows = m_classCodeImage;
  initMatrix_int(&m_groupCoeffInt, ALF_NUM_CLASSES, ALF_NUM_POSITIONS);
  initMatrix_int(&m_classCoeff, ALF_NUM_CLASSES, ALF_NUM_POSITIONS);
  initMatrix_int(&m_parsedCoeff, ALF_NUM_CLASSES, ALF_NUM_POSITIONS);
  initMatrix_int(&m_predictedCoeff, ALF_NUM_CLASSES, ALF_NUM_POSITIONS);
  initMatrix_int(&m_classCoeff16, ALF_NUM_CLASSES, ALF_NUM_POSITIONS);
  initMatrix_int(&m_fixedCoeffInt, ALF_NUM_CLASSES, ALF_MAX_NUM_COEF);
}

// Leaves every pointer it frees null, so create, a second call and the destructor can follow in
// any order.
void TComAdaptiveLoopFilter::destroy()
{
  if (m_pcTempPicYuv != nullptr)
  {
    m_pcTempPicYuv->destroy();
    delete m_pcTempPicYuv;
    m_pcTempPicYuv = nullptr;
  }
  int*** intMatrices[] = { &m_gradV, &m_gradH, &m_gradD0, &m_gradD1, &m_groupCoeffInt, &m_classCoeff,
                          &m_parsedCoeff, &m_predictedCoeff, &m_fixedCoeffInt };
  for (int*** m : intMatrices)
  {
    destroyMatrix_int(*m);
    *m = nullptr;
  }
  destroyMatrix_int(m_classCodeImage);
  m_classCodeImage = nullptr;
  m_classCodeRows = nullptr;
  destroyMatrix_int(m_classCoeff16);
  m_classCoeff16 = nullptr;
  delete[] m_clipTable;
  m_clipTable = nullptr;
  m_picWidth = m_picHeight = 0;
  m_lumaBitDepth = m_chromaBitDepth = 0;
}

void TComAdaptiveLoopFilter::allocateAlfParams(AlfPictureParams* params) const
{
  // Guards against overwriting live buffers; releaseAlfParams puts both pointers back to null,
  // after which the structure can be allocated again.
  assert(params->coeff_chroma == nullptr && params->cu_flags == nullptr);
  params->coeff_chroma = new int[ALF_CHROMA_COEF_ROW]();
  params->coeff_chroma_final = new int[ALF_CHROMA_COEF_ROW]();
  initMatrix_int(&params->coeff_coded, ALF_NUM_CLASSES, ALF_COEF_ROW);
  initMatrix_int(&params->coeff_final, ALF_NUM_CLASSES, ALF_COEF_ROW);
  params->cu_flags_capacity = cuFlagCapacity(m_numCtusInPic, m_maxCuDepth);
  params->cu_flags = new unsigned int[size_t(std::max(params->cu_flags_capacity, 1))]();

  params->alf_flag = 0;
  params->cu_control_flag = 0;
  params->num_fixed_filters = ALF_NUM_FIXED_FILTERS;
  params->iPredPattern = 0;
  std::fill(params->golomb_order, params->golomb_order + ALF_NUM_GOLOMB_ORDERS, 0);
  params->num_cu_flags = 0;
  params->num_ctus = m_numCtusInPic;
  params->cu_control_depth = 0;
  params->temproalPredFlag = false;
  params->prev_idx = -1;
}

void TComAdaptiveLoopFilter::releaseAlfParams(AlfPictureParams* params)
{
  assert(params != nullptr);
  delete[] params->coeff_chroma;
  params->coeff_chroma = nullptr;
  delete[] params->coeff_chroma_final;
  params->coeff_chroma_final = nullptr;
  destroyMatrix_int(params->coeff_coded);
  params->coeff_coded = nullptr;
  destroyMatrix_int(params->coeff_final);
  params->coeff_final = nullptr;
  delete[] params->cu_flags;
  params->cu_flags = nullptr;
  params->cu_flags_capacity = 0;
}

// Resets the filter description but keeps the buffers, and leaves num_ctus, cu_control_depth and
// the contents of cu_flags as they are; only the count of flags goes to zero.
void TComAdaptiveLoopFilter::clearAlfParams(AlfPictureParams* params)
{
  assert(params->coeff_chroma != nullptr && params->coeff_final != nullptr);
  params->alf_flag = 0;
  params->cu_control_flag = 0;
  params->chroma_idc = 0;
  params->tap = 0;
  params->tap_v = 0;
  params->num_coeff = 0;
  params->tap_chroma = 5;
  std::fill(params->coeff_chroma, params->coeff_chroma + ALF_CHROMA_COEF_ROW, 0);
  params->filter_shape = 0;
  params->filter_mode = 0;
  std::fill(params->class_filter_idx, params->class_filter_idx + ALF_NUM_CLASSES, 0);
  std::fill(params->fixed_filter_idx, params->fixed_filter_idx + ALF_NUM_CLASSES, int8_t(0));
  params->num_fixed_filters = ALF_NUM_FIXED_FILTERS;
  params->iPredPattern = 0;
  params->num_filters = 0;
  std::fill(params->class_filter_idx_copy, params->class_filter_idx_copy + ALF_NUM_CLASSES, 0);
  params->temproalPredFlag = false;
  params->prev_idx = -1;
  // Clears all rows in one run from row 0, which works because initMatrix_int lays them out as one
  // block.
  std::fill(params->coeff_final[0], params->coeff_final[0] + ALF_NUM_CLASSES * ALF_COEF_ROW, 0);
  std::fill(params->coeff_chroma_final, params->coeff_chroma_final + ALF_CHROMA_COEF_ROW, 0);
  params->filters_per_group_diff = 0;
  params->filters_per_group = 0;
  params->zero_filters_flag = false;
  std::fill(params->filter_coded, params->filter_coded + ALF_NUM_CLASSES, true);
  params->pred_from_previous = 0;
  std::fill(params->coeff_coded[0], params->coeff_coded[0] + ALF_NUM_CLASSES * ALF_COEF_ROW, 0);
  std::fill(params->golomb_order, params->golomb_order + ALF_NUM_GOLOMB_ORDERS, 0);
  params->num_cu_flags = 0;
}

// Copies values between two allocated sets; each keeps its own buffers. The destination's
// temproalPredFlag and prev_idx are not overwritten.
void TComAdaptiveLoopFilter::copyAlfParams(AlfPictureParams* dst, const AlfPictureParams* src)
{
  assert(dst->coeff_chroma != nullptr && src->coeff_chroma != nullptr);
  // std::copy does not allow the destination to start inside the source range, so a self-copy must
  // stop here.
  if (dst == src)
  {
    return;
  }
  // The destination's own flag decides. When it is set, the destination keeps its on/off flags and
  // CU flags and takes over just the filters, so set it before the call.
  if (!dst->temproalPredFlag)
  {
    dst->alf_flag = src->alf_flag;
    dst->cu_control_flag = src->cu_control_flag;
    dst->chroma_idc = src->chroma_idc;
    dst->num_cu_flags = src->num_cu_flags;
    // Sets allocated for different picture sizes may differ: with capacities 640 and 512, 512
    // flags are copied.
    const int numFlags = std::min(dst->cu_flags_capacity, src->cu_flags_capacity);
    std::copy(src->cu_flags, src->cu_flags + numFlags, dst->cu_flags);
  }
  dst->tap = src->tap;
  dst->tap_v = src->tap_v;
  dst->num_coeff = src->num_coeff;
  dst->tap_chroma = src->tap_chroma;
  dst->num_coeff_chroma = src->num_coeff_chroma;
  std::copy(src->coeff_chroma, src->coeff_chroma + ALF_CHROMA_COEF_ROW, dst->coeff_chroma);
  dst->filter_shape = src->filter_shape;
  dst->filter_mode = src->filter_mode;
  std::copy(src->class_filter_idx, src->class_filter_idx + ALF_NUM_CLASSES, dst->class_filter_idx);
  std::copy(src->fixed_filter_idx, src->fixed_filter_idx + ALF_NUM_CLASSES, dst->fixed_filter_idx);
  dst->num_fixed_filters = src->num_fixed_filters;
  dst->iPredPattern = src->iPredPattern;
  dst->num_filters = src->num_filters;
  std::copy(src->class_filter_idx_copy, src->class_filter_idx_copy + ALF_NUM_CLASSES, dst->class_filter_idx_copy);
  std::copy(src->coeff_final[0], src->coeff_final[0] + ALF_NUM_CLASSES * ALF_COEF_ROW, dst->coeff_final[0]);
  std::copy(src->coeff_chroma_final, src->coeff_chroma_final + ALF_CHROMA_COEF_ROW, dst->coeff_chroma_final);
  dst->filters_per_group_diff = src->filters_per_group_diff;
  dst->filters_per_group = src->filters_per_group;
  dst->zero_filters_flag = src->zero_filters_flag;
  std::copy(src->filter_coded, src->filter_coded + ALF_NUM_CLASSES, dst->filter_coded);
  dst->pred_from_previous = src->pred_from_previous;
  std::copy(src->coeff_coded[0], src->coeff_coded[0] + ALF_NUM_CLASSES * ALF_COEF_ROW, dst->coeff_coded[0]);
  dst->golomb_order_start = src->golomb_order_start;
  std::copy(src->golomb_order, src->golomb_order + ALF_NUM_GOLOMB_ORDERS, dst->golomb_order);
}
