// TEncAdaptiveLoopFilter: the bits of the luma coefficient code. Inside the class
// merging they are estimates from the Golomb order choice; the write modes code the
// record for real on a freshly reset coder and return the bits written.

#include <cstdlib>
#include <cstring>

#include "TEncAdaptiveLoopFilter.h"
#include "TEncEntropy.h"

namespace
{
// Prices sets of luma filters in bits so that rate can be weighed against distortion. The
// estimates share two steps: Golomb orders are chosen once for a whole set, then the coefficient
// lengths under those orders are summed. On top of them, xChooseZeroFilters prices each filter,
// picks the ones worth their bits and compares that subset with coding the whole set, optionally
// as differences. Difference and zeroed rows live in member scratch arrays and results pass
// through an AlfPictureParams record, so a later call overwrites what an earlier one left there.
int shapeOfHalfTaps(int halfTaps)
{
  return halfTaps == 4 ? 0 : (halfTaps == 3 ? 1 : 2);
}
}  // namespace

// The length depends on the magnitude alone, so 5 and -5 cost the same.
int TEncAdaptiveLoopFilter::alfGolombLength(int value, int k)
{
  return TEncEntropy::alfGolombLength(std::abs(value), k);
}

// Adds up numCoeff - 1 lengths per filter; the last coefficient, the centre, is never counted.
// groupOf numbers its groups from 1, hence the - 1 when it indexes orders.
int TEncAdaptiveLoopFilter::sumCoeffBits(int numCoeff, int numFilters, const int* groupOf, int** filters,
                                         const int* orders)
{
  int bits = 0;
  for (int i = 0; i < numFilters; i++)
  {
    for (int j = 0; j < numCoeff - 1; j++)
    {
      bits += alfGolombLength(filters[i][j], orders[groupOf[j] - 1]);
    }
  }
  return bits;
}

int TEncAdaptiveLoopFilter::estimateFilterBits(int** filters, int halfTaps, int numCoeff, int numFilters)
{
  const int shape = shapeOfHalfTaps(halfTaps);
  int orders[ALF_NUM_GOLOMB_ORDERS] = {};
  TEncEntropy::chooseAlfGolombOrders(shape, numCoeff, numFilters, nullptr, filters, orders);
  return s_shapeMaxGolombGroup[shape] + 3 + sumCoeffBits(numCoeff, numFilters, s_golombGroup[shape], filters, orders);
}

int TEncAdaptiveLoopFilter::estimateCodedFilterBits(int** filters, int halfTaps, int numCoeff, int numFilters,
                                                    const bool* coded, int createBitstream)
{
  assert(createBitstream == 0 && "createBitstream == 0");
  (void)createBitstream;
  const int shape = shapeOfHalfTaps(halfTaps);
  int orders[ALF_NUM_GOLOMB_ORDERS] = {};
  TEncEntropy::chooseAlfGolombOrders(shape, numCoeff, numFilters, coded, filters, orders);
  // One bit per filter goes to its coded flag, whether or not the filter is coded; the
  // coefficients of uncoded filters add nothing.
  int bits = numFilters + s_shapeMaxGolombGroup[shape] + 3;
  for (int i = 0; i < numFilters; i++)
  {
    if (coded[i])
    {
      bits += sumCoeffBits(numCoeff, 1, s_golombGroup[shape], &filters[i], orders);
    }
  }
  return bits;
}

// The orders are chosen over all filters together and not per filter, so each entry is a share of
// the joint cost without the fixed part that estimateFilterBits adds.
void TEncAdaptiveLoopFilter::estimateBitsPerFilter(int** filters, int halfTaps, int numCoeff, int numFilters,
                                                   int* bitsOut)
{
  const int shape = shapeOfHalfTaps(halfTaps);
  int orders[ALF_NUM_GOLOMB_ORDERS] = {};
  TEncEntropy::chooseAlfGolombOrders(shape, numCoeff, numFilters, nullptr, filters, orders);
  for (int i = 0; i < numFilters; i++)
  {
    bitsOut[i] = sumCoeffBits(numCoeff, 1, s_golombGroup[shape], &filters[i], orders);
  }
}

void TEncAdaptiveLoopFilter::decideCodedFilters(bool* codedOut, double& errorSum, const double (*errors)[2],
                                                const int* bitsPerFilter, double lambda, int numFilters)
{
  errorSum = 0;
  for (int i = 0; i < numFilters; i++)
  {
    // errors[i][0] is the error with filter i left out, errors[i][1] with it applied. For errors
    // 1000 and 400, 50 bits and lambda 10, 1000 - (500 + 400) = 100, so the filter is coded and
    // 400 is added. At lambda 12 the difference is 0 and the tie leaves it uncoded, adding 1000.
    // The sum holds distortion only; the caller adds the rate.
    codedOut[i] = errors[i][0] - (bitsPerFilter[i] * lambda + errors[i][1]) > 0;
    errorSum += codedOut[i] ? errors[i][1] : errors[i][0];
  }
}

// Fills params in both modes, so even a pure estimate overwrites the record's coefficients and
// flags.
uint64_t TEncAdaptiveLoopFilter::xCoeffBitsPredicted(int** filters, int halfTaps, int numCoeff, int numFilters,
                                                     bool write, AlfPictureParams* params, TComSlice* slice)
{
  int* diffRows[ALF_NUM_CLASSES];
  for (int i = 0; i < numFilters; i++)
  {
    diffRows[i] = m_aiDiffCoeff[i];
    for (int j = 0; j < numCoeff - 1; j++)
    {
      // The first filter has no predecessor and stays as it is. Each later row subtracts the
      // unmodified previous filter, so filters must not point into m_aiDiffCoeff: the row above
      // would already hold differences.
      m_aiDiffCoeff[i][j] = i == 0 ? filters[i][j] : filters[i][j] - filters[i - 1][j];
    }
  }
  const int bitsPlain = estimateFilterBits(filters, halfTaps, numCoeff, numFilters);
  const int bitsPredicted = estimateFilterBits(diffRows, halfTaps, numCoeff, numFilters);
  // Prediction is one decision for the whole set, and a tie keeps the plain coefficients.
  const bool predicted = bitsPredicted < bitsPlain;
  params->pred_from_previous = predicted ? 1 : 0;
  params->zero_filters_flag = false;
  params->filters_per_group_diff = params->filters_per_group = numFilters;
  params->num_coeff = numCoeff;
  params->filter_shape = numCoeff == 7 ? 2 : (numCoeff == 13 ? 1 : 0);
  for (int i = 0; i < numFilters; i++)
  {
    std::memcpy(params->coeff_coded[i], predicted ? diffRows[i] : filters[i], sizeof(int) * size_t(numCoeff - 1));
    params->filter_coded[i] = true;
  }
  if (!write)
  {
    return uint64_t(estimateFilterBits(params->coeff_coded, halfTaps, numCoeff, numFilters) + 1);
  }
  uint32_t rate = 0;
  m_pcCostEntropyCoder->estimateAlfCoeffBits(params, rate, slice);
  return rate;
}

// Prices the variant in which uncoded filters are sent as zero. Unlike xCoeffBitsPredicted, an
// estimate leaves params untouched; the record is filled only when write is set, and then always
// without prediction.
uint64_t TEncAdaptiveLoopFilter::xCoeffBitsWithZeroFilters(int** filters, int halfTaps, int numCoeff,
                                                           int numFilters, const bool* coded, bool write,
                                                           AlfPictureParams* params, TComSlice* slice)
{
  int* zeroedRows[ALF_NUM_CLASSES];
  for (int i = 0; i < numFilters; i++)
  {
    zeroedRows[i] = m_aiZeroedCoeff[i];
    for (int j = 0; j < numCoeff - 1; j++)
    {
      m_aiZeroedCoeff[i][j] = coded[i] ? filters[i][j] : 0;
    }
  }
  if (!write)
  {
    return uint64_t(estimateCodedFilterBits(zeroedRows, halfTaps, numCoeff, numFilters, coded, 0) + 1);
  }
  params->zero_filters_flag = true;
  params->filters_per_group_diff = params->filters_per_group = numFilters;
  params->pred_from_previous = 0;
  params->num_coeff = numCoeff;
  params->filter_shape = numCoeff == 7 ? 2 : (numCoeff == 13 ? 1 : 0);
  for (int i = 0; i < numFilters; i++)
  {
    std::memcpy(params->coeff_coded[i], zeroedRows[i], sizeof(int) * size_t(numCoeff - 1));
    params->filter_coded[i] = coded[i];
  }
  uint32_t rate = 0;
  m_pcCostEntropyCoder->estimateAlfCoeffBits(params, rate, slice);
  return rate;
}

// Returns the lower Lagrangian cost, bits * lambda + error, of two variants: only the worthwhile
// filters coded, or all of them. errorAllCoded must be the summed error with every filter applied.
// Afterwards m_pcMergeParams describes the all-coded variant even if the other one wins, since
// only that estimate writes to it.
double TEncAdaptiveLoopFilter::xChooseZeroFilters(bool* codedOut, int** filters, int halfTaps, int numCoeff,
                                                  int numFilters, const double (*errors)[2], double errorAllCoded,
                                                  double lambda, TComSlice* slice)
{
  int bitsPerFilter[ALF_NUM_CLASSES];
  estimateBitsPerFilter(filters, halfTaps, numCoeff, numFilters, bitsPerFilter);
  bool coded[ALF_NUM_CLASSES];
  double errorForced = 0;
  decideCodedFilters(coded, errorForced, errors, bitsPerFilter, lambda, numFilters);
  const double costForced =
    double(xCoeffBitsWithZeroFilters(filters, halfTaps, numCoeff, numFilters, coded, false, &m_pcMergeParams, slice)) *
      lambda +
    errorForced;
  const double costAll =
    double(xCoeffBitsPredicted(filters, halfTaps, numCoeff, numFilters, false, &m_pcMergeParams, slice)) * lambda +
    errorAllCoded;
  // On equal cost all filters stay coded.
  const bool forced = costForced < costAll;
  for (int i = 0; i < numFilters; i++)
  {
    codedOut[i] = forced ? coded[i] : true;
  }
  return forced ? costForced : costAll;
}

uint64_t TEncAdaptiveLoopFilter::xClassMergeBits(int shape, int numFilters, const int* classToFilter,
                                                 AlfPictureParams* params, TComSlice* slice,
                                                 const int8_t* fixedFilterIdx, bool zeroFilters)
{
  assert(shape >= 0 && "filtNo >= 0");
  params->filter_shape = shape;
  params->filter_mode = shape;
  params->num_filters = numFilters;
  params->zero_filters_flag = zeroFilters;
  // The copy lengths come from the record's own members, so classToFilter and fixedFilterIdx must
  // each provide at least that many bytes, however small numFilters is.
  std::memcpy(params->class_filter_idx, classToFilter, sizeof(params->class_filter_idx));
  std::memcpy(params->fixed_filter_idx, fixedFilterIdx, sizeof(params->fixed_filter_idx));
  uint32_t rate = 0;
  m_pcCostEntropyCoder->estimateAlfHeaderBits(params, rate, slice);
  return rate;
}
