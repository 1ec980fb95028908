// TEncEntropy: the ALF parameter syntax of a picture (filter header, coefficients with
// their adaptive Golomb orders, CU-control flags) and its bit estimates, written through
// the ALF value codes of the coder in use.

#include <cstdlib>

#include "TEncEntropy.h"

#include "TLibCommon/AlfPictureParams.h"
#include "TLibCommon/TComAdaptiveLoopFilter.h"
#include "TLibCommon/TComSlice.h"

namespace
{
// A group raises the order by at most one, so a start of 7 over 5 groups ends at 12 at most.
// Looking one order ahead therefore stays within the 14 orders that are priced. Raising the start
// limit or the group count means checking this margin again.
const int MAX_GOLOMB_START = 7;    // start orders tried: 1..7
const int MAX_GOLOMB_ORDER = 14;   // orders priced per group
const int MAX_GOLOMB_GROUPS = 5;

// The shape of the luma filters (filter_shape), or of the chroma filter by its taps.
int chromaShape(int tapChroma) { return tapChroma == 5 ? 2 : (tapChroma == 7 ? 1 : 0); }

// The coefficient rows a Golomb-coded filter set consists of.
struct CodedFilters
{
  int shape;
  int numCoeff;
  int numFilters;
  const bool* coded;  // null: every filter
  int* const* rows;

  // A null flag array marks sets without per-filter flags, such as the single chroma filter.
  bool isCoded(int i) const { return coded == nullptr || coded[i]; }
};

CodedFilters lumaFilters(const AlfPictureParams* p)
{
  return { p->filter_shape, p->num_coeff, p->filters_per_group_diff, p->filter_coded, p->coeff_coded };
}

// Stores the start and per-group orders of TEncEntropy::chooseAlfGolombOrders.
void chooseGolombOrders(AlfPictureParams* p, const CodedFilters& f)
{
  // The result is stored in the parameter record, so even a bit estimate changes
  // golomb_order_start and golomb_order. The writers below read the orders from there, so this
  // must run before them.
  p->golomb_order_start =
    TEncEntropy::chooseAlfGolombOrders(f.shape, f.numCoeff, f.numFilters, f.coded, f.rows, p->golomb_order);
}

// The start order, then per group whether its order is one above the previous one;
// with flags, the coded flag of each of numFlags filters.
void encodeAlfGolombOrders(TEncEntropyIf* coder, const AlfPictureParams* p, int numGroups, bool writeFlags,
                           int numFlags, const bool* flags)
{
  // Starts begin at 1, so the value is sent less one: start 1 is coded as 0.
  coder->codeAlfUnsignedValue(uint32_t(p->golomb_order_start - 1));
  int previous = p->golomb_order_start;
  for (int g = 0; g < numGroups; g++)
  {
    // One bit per group can only say "same" or "one higher", so a larger step could not be
    // expressed. With start 2 and orders 2, 3, 3 the bits are 0, 1, 0. The first group may already
    // lie one above the start.
    assert(p->golomb_order[g] <= previous + 1 && "kMinTab[scanPos] <= kMin + 1");
    coder->codeAlfBit(p->golomb_order[g] != previous ? 1 : 0);
    previous = p->golomb_order[g];
  }
  if (writeFlags)
  {
    for (int i = 0; i < numFlags; i++)
    {
      coder->codeAlfFlag(flags[i] ? 1 : 0);
    }
  }
}

void encodeAlfFilter(TEncEntropy& entropy, const AlfPictureParams* p, int shape, int numCoeff, const int* row)
{
  // The table gives each coefficient position a group number counted from 1, while golomb_order is
  // indexed from 0, hence the -1 below.
  const int* groupOf = TComAdaptiveLoopFilter::s_golombGroup[shape];
  // The last coefficient of the row is not written. chooseAlfGolombOrders leaves it out of its
  // costs too, and the two loops must keep the same bound.
  for (int j = 0; j < numCoeff - 1; j++)
  {
    entropy.encodeAlfGolombCoeff(row[j], p->golomb_order[groupOf[j] - 1]);
  }
}

void encodeAlfFlaggedFilters(TEncEntropy& entropy, const AlfPictureParams* p, const CodedFilters& f)
{
  for (int i = 0; i < f.numFilters; i++)
  {
    if (f.isCoded(i))
    {
      encodeAlfFilter(entropy, p, f.shape, f.numCoeff, f.rows[i]);
    }
  }
}

// Luma filters of a set with some filters forced to zero: orders, per-filter coded
// flags, the coefficients of the coded filters.
void encodeAlfPredictedCoeffs(TEncEntropy& entropy, AlfPictureParams* p)
{
  const CodedFilters f = lumaFilters(p);
  chooseGolombOrders(p, f);
  encodeAlfGolombOrders(entropy.getEntropyCoder(), p, TComAdaptiveLoopFilter::s_shapeMaxGolombGroup[f.shape], true,
                        p->filters_per_group, p->filter_coded);
  encodeAlfFlaggedFilters(entropy, p, f);
}

void encodeAlfCoeffsGolomb(TEncEntropy& entropy, AlfPictureParams* p, bool chroma)
{
  // Presents the chroma coefficients as a set of one row so that luma and chroma share the same
  // code. Choosing the chroma orders overwrites the luma ones in the record, so luma coefficients
  // have to be written first, as encodeAlfPictureParams does.
  int* chromaRow[1] = { p->coeff_chroma };
  const CodedFilters f = chroma ? CodedFilters{ chromaShape(p->tap_chroma), p->num_coeff_chroma, 1, nullptr, chromaRow }
                                : lumaFilters(p);
  chooseGolombOrders(p, f);
  encodeAlfGolombOrders(entropy.getEntropyCoder(), p, TComAdaptiveLoopFilter::s_shapeMaxGolombGroup[f.shape], false,
                        0, nullptr);
  encodeAlfFlaggedFilters(entropy, p, f);
}
}  // namespace

int TEncEntropy::chooseAlfGolombOrders(int shape, int numCoeff, int numFilters, const bool* coded, int* const* rows,
                                       int* orders)
{
  const int numGroups = TComAdaptiveLoopFilter::s_shapeMaxGolombGroup[shape];
  const int* groupOf = TComAdaptiveLoopFilter::s_golombGroup[shape];
  // cost[g][k] sums the bits of group g's coefficients at order k over the coded filters. Groups
  // count from 1, so row 0 stays unused.
  int cost[MAX_GOLOMB_GROUPS + 2][MAX_GOLOMB_ORDER + 2] = {};
  for (int i = 0; i < numFilters; i++)
  {
    if (coded != nullptr && !coded[i])
    {
      continue;
    }
    for (int j = 0; j < numCoeff - 1; j++)
    {
      const int c = rows[i][j];
      for (int k = 1; k <= MAX_GOLOMB_ORDER; k++)
      {
        cost[groupOf[j]][k] += alfGolombLength(std::abs(c), k);
      }
    }
  }
  int bestStart = 1;
  int bestTotal = 0;
  for (int start = 1; start <= MAX_GOLOMB_START; start++)
  {
    int k = start;
    int total = 0;
    for (int g = 1; g <= numGroups; g++)
    {
      // The comparison is strict, so a tie keeps the lower order. A lone magnitude 4 costs 5 bits
      // at orders 1 and 2 and stays at 1; a lone magnitude 8 costs 7 and then 6 bits and moves up.
      if (cost[g][k + 1] < cost[g][k])
      {
        k++;
      }
      // Only coefficient bits are counted; the bits that signal the start and the group steps are
      // left out.
      total += cost[g][k];
    }
    if (start == 1 || total < bestTotal)
    {
      bestStart = start;
      bestTotal = total;
    }
  }
  // Only the total of each start was kept, so the walk is repeated for the winner to recover its
  // orders. Its step rule must match the one in the search above.
  int k = bestStart;
  for (int g = 1; g <= numGroups; g++)
  {
    if (cost[g][k + 1] < cost[g][k])
    {
      k++;
    }
    orders[g - 1] = k;
  }
  return bestStart;
}

void TEncEntropy::encodeAlfPictureParams(AlfPictureParams* pAlfParam, uint32_t uiMaxTotalCUDepth, TComSlice* pcSlice)
{
  m_pcEntropyCoderIf->codeAlfBit(uint32_t(pAlfParam->alf_flag));
  if (!pAlfParam->alf_flag)
  {
    return;
  }
  if (pcSlice->isIntra())
  {
    // An intra slice gets no temporal flag in the stream, so the record must not ask for temporal
    // prediction.
    assert(pAlfParam->temproalPredFlag == false);
  }
  else
  {
    m_pcEntropyCoderIf->codeAlfBit(pAlfParam->temproalPredFlag ? 1 : 0);
  }
  if (pAlfParam->temproalPredFlag)
  {
    // The index takes the place of the class merge and the luma coefficients. chroma_idc is still
    // written below, but the chroma coefficients are not.
    m_pcEntropyCoderIf->codeAlfUnsignedValue(uint32_t(pAlfParam->prev_idx));
  }
  else
  {
    encodeAlfClassMerge(pAlfParam);
    encodeAlfFilterCoeffs(pAlfParam);
  }
  m_pcEntropyCoderIf->codeAlfUnsignedValue(uint32_t(pAlfParam->chroma_idc));
  if (!pAlfParam->temproalPredFlag && pAlfParam->chroma_idc != 0)
  {
    encodeAlfCoeffsGolomb(*this, pAlfParam, true);
  }
  m_pcEntropyCoderIf->codeAlfBit(uint32_t(pAlfParam->cu_control_flag));
  if (!pAlfParam->cu_control_flag)
  {
    return;
  }
  // With CU control on, the coder's own ALF control state must already be non-zero when this is
  // called. The CU flags themselves are written separately by encodeAlfCtrlFlags.
  assert((pAlfParam->cu_control_flag && m_pcEntropyCoderIf->getAlfCtrl()) ||
         (!pAlfParam->cu_control_flag && !m_pcEntropyCoderIf->getAlfCtrl()));
  m_pcEntropyCoderIf->codeAlfCtrlDepth(uiMaxTotalCUDepth);
}

void TEncEntropy::encodeAlfClassMerge(AlfPictureParams* pAlfParam)
{
  m_pcEntropyCoderIf->codeAlfTruncatedValue(uint32_t(pAlfParam->num_filters - 1), ALF_NUM_CLASSES);
  const int tap = TComAdaptiveLoopFilter::s_shapeTaps[pAlfParam->filter_shape];
  // Taps 5, 7 and 9 are coded as 0, 1 and 2.
  m_pcEntropyCoderIf->codeAlfUnsignedValue(uint32_t((tap - 5) / 2));
  // With a single filter each class maps to it, so no class map is sent.
  if (pAlfParam->num_filters > 1)
  {
    for (int c = 0; c < ALF_NUM_CLASSES; c++)
    {
      m_pcEntropyCoderIf->codeAlfTruncatedValue(uint32_t(pAlfParam->class_filter_idx[c]),
                                                uint32_t(pAlfParam->num_filters));
    }
  }
  if (pAlfParam->num_fixed_filters == 0)
  {
    return;
  }
  int numPredicted = 0;
  for (int c = 0; c < ALF_NUM_CLASSES; c++)
  {
    numPredicted += pAlfParam->fixed_filter_idx[c] > 0 ? 1 : 0;
  }
  // 0 no class predicted from a fixed filter, 1 every class, 2 per-class flags; coded as
  // 1, 0, 2.
  const uint8_t pattern = numPredicted == 0 ? 0 : (numPredicted == ALF_NUM_CLASSES ? 1 : 2);
  static const uint32_t patternCode[3] = { 1, 0, 2 };
  pAlfParam->iPredPattern = pattern;
  m_pcEntropyCoderIf->codeAlfGolombValue(patternCode[pattern]);
  if (pattern == 2)
  {
    for (int c = 0; c < ALF_NUM_CLASSES; c++)
    {
      m_pcEntropyCoderIf->codeAlfFlag(pAlfParam->fixed_filter_idx[c] > 0 ? 1 : 0);
    }
  }
  else if (pattern == 0)
  {
    return;
  }
  // With one fixed filter the index is implied, so it is sent only when there are at least two.
  // Indices count from 1, with 0 meaning not predicted: index 3 is coded as 2.
  if (pAlfParam->num_fixed_filters >= 2)
  {
    for (int c = 0; c < ALF_NUM_CLASSES; c++)
    {
      if (pAlfParam->fixed_filter_idx[c] > 0)
      {
        m_pcEntropyCoderIf->codeAlfTruncatedValue(uint32_t(pAlfParam->fixed_filter_idx[c] - 1),
                                                  pAlfParam->num_fixed_filters);
      }
    }
  }
}

void TEncEntropy::encodeAlfFilterCoeffs(AlfPictureParams* pAlfParam)
{
  m_pcEntropyCoderIf->codeAlfFlag(pAlfParam->zero_filters_flag ? 1 : 0);
  if (pAlfParam->zero_filters_flag)
  {
    encodeAlfPredictedCoeffs(*this, pAlfParam);
    return;
  }
  // A lone filter has no previous one to be predicted from, so the flag is left out.
  if (pAlfParam->filters_per_group > 1)
  {
    m_pcEntropyCoderIf->codeAlfBit(uint32_t(pAlfParam->pred_from_previous));
  }
  encodeAlfCoeffsGolomb(*this, pAlfParam, false);
}

void TEncEntropy::encodeAlfCtrlFlags(AlfPictureParams* pAlfParam)
{
  m_pcEntropyCoderIf->codeAlfRangedValue(uint32_t(pAlfParam->num_cu_flags), uint32_t(pAlfParam->num_ctus));
  for (int i = 0; i < pAlfParam->num_cu_flags; i++)
  {
    m_pcEntropyCoderIf->codeAlfCtrlFlag(pAlfParam->cu_flags[i]);
  }
}

void TEncEntropy::encodeAlfGolombCoeff(int iCoeff, int k)
{
  // Writes the quotient magnitude >> k in unary, a closing 0, the k low bits starting with the
  // lowest, then a sign bit (1 for positive) unless the value is zero. For -5 at k = 1 the bits
  // are 1, 1, 0, 1, 0.
  const uint32_t magnitude = uint32_t(std::abs(iCoeff));
  for (uint32_t q = magnitude >> k; q > 0; q--)
  {
    m_pcEntropyCoderIf->codeAlfBit(1);
  }
  m_pcEntropyCoderIf->codeAlfBit(0);
  for (int i = 0; i < k; i++)
  {
    m_pcEntropyCoderIf->codeAlfBit((magnitude >> i) & 1);
  }
  if (iCoeff != 0)
  {
    m_pcEntropyCoderIf->codeAlfBit(iCoeff > 0 ? 1 : 0);
  }
}

int TEncEntropy::alfGolombLength(int a, int k)
{
  // Must equal the number of bits encodeAlfGolombCoeff writes, and expects a non-negative
  // magnitude. The final term is the closing 0 plus the sign: 5 at k = 1 gives 2 + 1 + 2 = 5 bits,
  // and 0 at k = 1 gives 2.
  return a / (1 << k) + k + (a != 0 ? 2 : 1);
}

namespace
{
// Bits of one part of the syntax from freshly initialised contexts.
template <typename Code>
void estimateAlfBits(TEncEntropyIf* coder, void* auxPointer, TComSlice* slice, uint32_t& bits, Code code)
{
  // Contexts and counter are reset before the run, so earlier coding does not affect the price,
  // and again after it, so the trial leaves no adapted contexts behind. Any context state or bit
  // count the caller had in this coder is lost.
  coder->setAuxPointer(auxPointer);
  coder->initSliceContexts(slice);
  coder->resetBitCount();
  code();
  // The count has to be read before the second reset clears it.
  bits = coder->getWrittenBitCount();
  coder->setAuxPointer(auxPointer);
  coder->initSliceContexts(slice);
  coder->resetBitCount();
}
}  // namespace

void TEncEntropy::estimateAlfCoeffBits(AlfPictureParams* pAlfParam, uint32_t& ruiRate, TComSlice* pcSlice)
{
  estimateAlfBits(m_pcEntropyCoderIf, m_pAlfAuxPointer, pcSlice, ruiRate,
                  [&]() { encodeAlfFilterCoeffs(pAlfParam); });
}

void TEncEntropy::estimateAlfParamBits(AlfPictureParams* pAlfParam, uint32_t uiMaxTotalCUDepth, uint32_t& ruiRate,
                                       TComSlice* pcSlice)
{
  estimateAlfBits(m_pcEntropyCoderIf, m_pAlfAuxPointer, pcSlice, ruiRate, [&]() {
    encodeAlfPictureParams(pAlfParam, uiMaxTotalCUDepth, pcSlice);
    // encodeAlfPictureParams stops at the control depth, so the CU flags are added here to price
    // the whole record.
    if (pAlfParam->cu_control_flag)
    {
      encodeAlfCtrlFlags(pAlfParam);
    }
  });
}

void TEncEntropy::estimateAlfHeaderBits(AlfPictureParams* pAlfParam, uint32_t& ruiRate, TComSlice* pcSlice)
{
  // Covers the class merge, filter shape and fixed-filter prediction only. Like the real writing
  // pass, it can update iPredPattern in the record.
  estimateAlfBits(m_pcEntropyCoderIf, m_pAlfAuxPointer, pcSlice, ruiRate,
                  [&]() { encodeAlfClassMerge(pAlfParam); });
}
