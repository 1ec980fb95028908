// TComTrQuant: forward, inverse and error-scale tables of every block shape, list and
// QP remainder, flat or from scaling-list weights.

#include "TComTrQuant.h"

#include <cmath>

const int g_scalingListSideLengths[SCALING_LIST_SIZE_NUM] = { 2, 4, 8, 16, 32, 64, 128 };

namespace
{
const int SCALING_LIST_MAX_MATRIX_SIDE = 8;

// Entries per (list, rem) over all 49 shapes: (2 + 4 + ... + 128)^2.
const size_t QUANT_TABLE_ENTRIES_PER_LIST_REM = 254 * 254;

// A weight of 0 would divide by zero in the forward scale; it is taken as neutral in both
// directions, so encoder and decoder stay matched.
int usableWeight(int w) { return w > 0 ? w : SCALING_LIST_DC; }

ChannelType listChannelType(int listId) { return listId % 3 == 0 ? CHANNEL_TYPE_LUMA : CHANNEL_TYPE_CHROMA; }

// Weight of position (x, y) of a side x side block: each matrix value covers a square of
// side / 8 positions; position 0 of blocks of 16 and more takes the DC weight.
int weightAt(const int* weights, int dcWeight, int side, int x, int y)
{
  const int matrixSide = std::min(SCALING_LIST_MAX_MATRIX_SIDE, side);
  const int ratio = side / matrixSide;
  if (ratio > 1 && x == 0 && y == 0)
  {
    return usableWeight(dcWeight);
  }
  return usableWeight(weights[matrixSide * (y / ratio) + x / ratio]);
}
}  // namespace

void TComTrQuant::allocateQuantTables()
{
  const size_t total = QUANT_TABLE_ENTRIES_PER_LIST_REM * SCALING_LIST_NUM * NUM_QP_REMAINDERS;
  m_quantScaleStorage = new int32_t[total];
  m_dequantScaleStorage = new int32_t[total];
  m_rdoqErrorScaleStorage = new double[total];
  size_t offset = 0;
  for (int w = 0; w < SCALING_LIST_SIZE_NUM; w++)
  {
    for (int h = 0; h < SCALING_LIST_SIZE_NUM; h++)
    {
      const size_t numCoeff = size_t(g_scalingListSideLengths[w]) * g_scalingListSideLengths[h];
      for (int list = 0; list < SCALING_LIST_NUM; list++)
      {
        for (int rem = 0; rem < NUM_QP_REMAINDERS; rem++)
        {
          m_quantScaleTable[w][h][list][rem] = m_quantScaleStorage + offset;
          m_dequantScaleTable[w][h][list][rem] = m_dequantScaleStorage + offset;
          m_rdoqErrorScale[w][h][list][rem] = m_rdoqErrorScaleStorage + offset;
          m_rdoqErrorScaleFlat[w][h][list][rem] = 0;
          offset += numCoeff;
        }
      }
    }
  }
  assert(offset == total);
}

void TComTrQuant::releaseQuantTables()
{
  delete[] m_quantScaleStorage;
  delete[] m_dequantScaleStorage;
  delete[] m_rdoqErrorScaleStorage;
  m_quantScaleStorage = nullptr;
  m_dequantScaleStorage = nullptr;
  m_rdoqErrorScaleStorage = nullptr;
}

void TComTrQuant::fillFlatQuantTables(const int maxLog2TrDynamicRange[MAX_NUM_CHANNEL_TYPE],
                                      const int bitDepths[MAX_NUM_CHANNEL_TYPE])
{
  if (m_flatTablesCurrent && std::equal(maxLog2TrDynamicRange, maxLog2TrDynamicRange + MAX_NUM_CHANNEL_TYPE,
                                        m_flatTablesRange) &&
      std::equal(bitDepths, bitDepths + MAX_NUM_CHANNEL_TYPE, m_flatTablesBitDepths))
  {
    return;
  }
  for (int w = 0; w < SCALING_LIST_SIZE_NUM; w++)
  {
    for (int h = 0; h < SCALING_LIST_SIZE_NUM; h++)
    {
      const int numCoeff = g_scalingListSideLengths[w] * g_scalingListSideLengths[h];
      for (int list = 0; list < SCALING_LIST_NUM; list++)
      {
        for (int rem = 0; rem < NUM_QP_REMAINDERS; rem++)
        {
          int32_t* dequant = m_dequantScaleTable[w][h][list][rem];
          std::fill(dequant, dequant + numCoeff, g_invQuantScales[rem] << 4);
          if (!m_dequantTablesOnly)
          {
            int32_t* quant = m_quantScaleTable[w][h][list][rem];
            std::fill(quant, quant + numCoeff, g_quantScales[rem]);
            computeRdoqErrorScale(list, w, h, rem, maxLog2TrDynamicRange, bitDepths);
          }
        }
      }
    }
  }
  m_flatTablesCurrent = true;
  std::copy(maxLog2TrDynamicRange, maxLog2TrDynamicRange + MAX_NUM_CHANNEL_TYPE, m_flatTablesRange);
  std::copy(bitDepths, bitDepths + MAX_NUM_CHANNEL_TYPE, m_flatTablesBitDepths);
}

// errorScale = 2^(-2t) * 32768 / q^2 / 2^(2(B - 8)) with the transform shift t taken as a
// real number (half a bit less for an odd-area shape). It turns a squared error of scaled
// coefficients into a squared error at 8-bit sample precision in 1/32768 units of lambda.
void TComTrQuant::computeRdoqErrorScale(int listId, int widthIdx, int heightIdx, int rem,
                                        const int maxLog2TrDynamicRange[MAX_NUM_CHANNEL_TYPE],
                                        const int bitDepths[MAX_NUM_CHANNEL_TYPE])
{
  m_flatTablesCurrent = false;
  const ChannelType ch = listChannelType(listId);
  const int bitDepth = bitDepths[ch];
  const int log2Sum = widthIdx + heightIdx + 2;
  const bool oddArea = (log2Sum & 1) != 0;
  // -2t = 2 * ((log2Sum >> 1) - D + B) + (odd ? 1 : 0), an integer.
  const int minusTwoT = 2 * ((log2Sum >> 1) - maxLog2TrDynamicRange[ch] + bitDepth) + (oddArea ? 1 : 0);
  const double base = std::ldexp(32768.0, minusTwoT);
  const double bitDepthDivisor = std::ldexp(1.0, 2 * (bitDepth - 8));
  const int numCoeff = g_scalingListSideLengths[widthIdx] * g_scalingListSideLengths[heightIdx];
  const int32_t* quant = m_quantScaleTable[widthIdx][heightIdx][listId][rem];
  double* errorScale = m_rdoqErrorScale[widthIdx][heightIdx][listId][rem];
  // Runs of equal scales (every flat table, the squares of a weight matrix) share one value.
  int32_t lastScale = 0;
  double lastErrorScale = 0;
  for (int i = 0; i < numCoeff; i++)
  {
    if (i == 0 || quant[i] != lastScale)
    {
      lastScale = quant[i];
      lastErrorScale = base / lastScale / lastScale / bitDepthDivisor;
    }
    errorScale[i] = lastErrorScale;
  }
  const double e = oddArea ? std::floor(g_quantScales[rem] * 181.0 / 128.0) : double(g_quantScales[rem]);
  m_rdoqErrorScaleFlat[widthIdx][heightIdx][listId][rem] = base / e / e / bitDepthDivisor;
}

void TComTrQuant::buildQuantTableFromWeights(const int* weights, int dcWeight, int listId, int sizeIdx, int rem)
{
  m_flatTablesCurrent = false;
  const int side = g_scalingListSideLengths[sizeIdx];
  const int32_t scale = g_quantScales[rem] * SCALING_LIST_DC;
  int32_t* quant = m_quantScaleTable[sizeIdx][sizeIdx][listId][rem];
  for (int y = 0; y < side; y++)
  {
    for (int x = 0; x < side; x++)
    {
      quant[y * side + x] = scale / weightAt(weights, dcWeight, side, x, y);
    }
  }
}

void TComTrQuant::buildDequantTableFromWeights(const int* weights, int dcWeight, int listId, int sizeIdx, int rem)
{
  m_flatTablesCurrent = false;
  const int side = g_scalingListSideLengths[sizeIdx];
  int32_t* dequant = m_dequantScaleTable[sizeIdx][sizeIdx][listId][rem];
  for (int y = 0; y < side; y++)
  {
    for (int x = 0; x < side; x++)
    {
      dequant[y * side + x] = g_invQuantScales[rem] * weightAt(weights, dcWeight, side, x, y);
    }
  }
}

void TComTrQuant::buildQuantTableFromScalingList(const TComScalingList& scalingList, int listId, int sizeIdx, int rem)
{
  buildQuantTableFromWeights(scalingList.getScalingListAddress(sizeIdx, listId),
                             scalingList.getScalingListDC(sizeIdx, listId), listId, sizeIdx, rem);
}

void TComTrQuant::buildDequantTableFromScalingList(const TComScalingList& scalingList, int listId, int sizeIdx,
                                                   int rem)
{
  buildDequantTableFromWeights(scalingList.getScalingListAddress(sizeIdx, listId),
                               scalingList.getScalingListDC(sizeIdx, listId), listId, sizeIdx, rem);
}

void TComTrQuant::fillScalingListQuantTables(const TComScalingList& scalingList,
                                             const int maxLog2TrDynamicRange[MAX_NUM_CHANNEL_TYPE],
                                             const int bitDepths[MAX_NUM_CHANNEL_TYPE])
{
  // Every shape gets a table: the non-square ones are read by the quantisers as well.
  fillFlatQuantTables(maxLog2TrDynamicRange, bitDepths);
  for (int sizeIdx = 0; sizeIdx < SCALING_LIST_SIZE_NUM; sizeIdx++)
  {
    for (int list = 0; list < SCALING_LIST_NUM; list++)
    {
      for (int rem = 0; rem < NUM_QP_REMAINDERS; rem++)
      {
        buildDequantTableFromScalingList(scalingList, list, sizeIdx, rem);
        if (!m_dequantTablesOnly)
        {
          buildQuantTableFromScalingList(scalingList, list, sizeIdx, rem);
          computeRdoqErrorScale(list, sizeIdx, sizeIdx, rem, maxLog2TrDynamicRange, bitDepths);
        }
      }
    }
  }
}
