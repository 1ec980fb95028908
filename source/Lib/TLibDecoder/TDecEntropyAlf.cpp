// TDecEntropy: the ALF parameters of a picture, read as TEncEntropy writes them.

#include "TDecEntropy.h"

#include "TLibCommon/AlfPictureParams.h"
#include "TLibCommon/TComAdaptiveLoopFilter.h"
#include "TLibCommon/TComSlice.h"

namespace
{
// A Golomb order of 2^k above this cannot be a coefficient of 32 bits.
const int MAX_ALF_GOLOMB_ORDER = 30;
// Larger codes are refused because the shape derived from the code indexes the shape tables, and
// the pattern code indexes a table of three entries.
const int MAX_ALF_SHAPE_CODE = 2;
const int MAX_ALF_PATTERN_CODE = 2;

// The shape number is recovered from the coefficient count: 21 gives 0, 13 gives 1 and any other
// count gives 2. It selects the Golomb tables, so the count must be set first.
int lumaShapeByNumCoeff(int numCoeff) { return numCoeff == 21 ? 0 : (numCoeff == 13 ? 1 : 2); }
int chromaShapeByTap(int tapChroma) { return tapChroma == 5 ? 2 : (tapChroma == 7 ? 1 : 0); }
}  // namespace

void TDecEntropy::decodeAlfPictureParams(AlfPictureParams* pAlfParam, uint32_t uiMaxCuDepth, TComSlice* pcSlice)
{
  uint32_t value = 0;
  m_pcEntropyDecoderIf->parseAlfBit(value);
  pAlfParam->alf_flag = int(value);
  // With the filter off nothing more is coded, and the other fields keep the values of the reset
  // record.
  if (!pAlfParam->alf_flag)
  {
    return;
  }
  pAlfParam->temproalPredFlag = false;
  // An intra slice carries no temporal flag and so always takes the branch that reads new filters.
  if (!pcSlice->isIntra())
  {
    m_pcEntropyDecoderIf->parseAlfBit(value);
    pAlfParam->temproalPredFlag = value != 0;
  }
  if (pAlfParam->temproalPredFlag)
  {
    m_pcEntropyDecoderIf->parseAlfUnsignedValue(value);
    // The index addresses a ring of six entries, so 0 to 5 are valid. A larger one becomes 0 and
    // raises the error.
    if (value >= uint32_t(ALF_STORE_SIZE))
    {
      setDecodingError("ALF temporal store index (prev_idx) above 5");
      value = 0;
    }
    pAlfParam->prev_idx = int(value);
  }
  else
  {
    // The class merge sets the number of filters and coefficients that the coefficient reader
    // loops over, so it must come first.
    decodeAlfClassMerge(pAlfParam);
    decodeAlfFilterCoeffs(pAlfParam);
  }
  m_pcEntropyDecoderIf->parseAlfUnsignedValue(value);
  pAlfParam->chroma_idc = int(value);
  if (!pAlfParam->temproalPredFlag && pAlfParam->chroma_idc != 0)
  {
    // The tap size is taken from the record, not read here. Taps of 5, 7 and 9 give 7, 13 and 21:
    // for 5, 25 >> 2 is 6, plus 1.
    pAlfParam->num_coeff_chroma = ((pAlfParam->tap_chroma * pAlfParam->tap_chroma) >> 2) + 1;
    // Chroma writes its orders into the same golomb_order array that luma used, so the luma
    // coefficients must be completely read before this call.
    decodeAlfGolombParams(pAlfParam, true);
    decodeAlfCoeffs(pAlfParam, true);
  }
  m_pcEntropyDecoderIf->parseAlfBit(value);
  pAlfParam->cu_control_flag = int(value);
  if (!pAlfParam->cu_control_flag)
  {
    return;
  }
  // The depth has to be known before the flags, because the range of their count depends on it.
  m_pcEntropyDecoderIf->parseAlfCtrlDepth(value, uiMaxCuDepth);
  pAlfParam->cu_control_depth = int(value);
  decodeAlfCtrlFlags(pAlfParam);
}

void TDecEntropy::decodeAlfClassMerge(AlfPictureParams* pAlfParam)
{
  pAlfParam->filters_per_group = 0;
  std::fill_n(pAlfParam->class_filter_idx, ALF_NUM_CLASSES, 0);
  std::fill_n(pAlfParam->fixed_filter_idx, ALF_NUM_CLASSES, int8_t(0));
  pAlfParam->filter_mode = 1;

  uint32_t value = 0;
  m_pcEntropyDecoderIf->parseAlfTruncatedValue(value, ALF_NUM_CLASSES);
  // The stream codes the count minus one, so there is at least one filter.
  const int numFilters = int(value) + 1;
  pAlfParam->num_filters = numFilters;
  pAlfParam->filters_per_group = numFilters;

  m_pcEntropyDecoderIf->parseAlfUnsignedValue(value);
  if (value > uint32_t(MAX_ALF_SHAPE_CODE))
  {
    setDecodingError("ALF filter shape code above 2");
    value = 0;
  }
  // The code runs opposite to the shape number: code 0 is shape 2 and code 2 is shape 0.
  pAlfParam->filter_shape = MAX_ALF_SHAPE_CODE - int(value);
  pAlfParam->tap = TComAdaptiveLoopFilter::s_shapeTaps[pAlfParam->filter_shape];
  pAlfParam->num_coeff = TComAdaptiveLoopFilter::s_shapeNumCoeff[pAlfParam->filter_shape];

  // With a single filter no map is coded, and every class keeps the index 0 set above.
  if (numFilters >= 2)
  {
    for (int c = 0; c < ALF_NUM_CLASSES; c++)
    {
      m_pcEntropyDecoderIf->parseAlfTruncatedValue(value, uint32_t(numFilters));
      pAlfParam->class_filter_idx[c] = int(value);
    }
  }
  std::copy_n(pAlfParam->class_filter_idx, ALF_NUM_CLASSES, pAlfParam->class_filter_idx_copy);
  if (pAlfParam->num_fixed_filters == 0)
  {
    return;
  }

  m_pcEntropyDecoderIf->parseAlfGolombValue(value);
  if (value > uint32_t(MAX_ALF_PATTERN_CODE))
  {
    setDecodingError("ALF prediction pattern code above 2");
    // Code 1 maps to pattern 0, so a refused code continues as if no class used a fixed filter.
    value = 1;
  }
  static const uint8_t patternOfCode[3] = { 1, 0, 2 };
  pAlfParam->iPredPattern = patternOfCode[value];
  if (pAlfParam->iPredPattern == 0)
  {
    return;
  }
  for (int c = 0; c < ALF_NUM_CLASSES; c++)
  {
    // Pattern 1 turns the fixed filter on for all classes without reading anything; pattern 2
    // reads one flag per class.
    uint32_t flag = 1;
    if (pAlfParam->iPredPattern == 2)
    {
      m_pcEntropyDecoderIf->parseAlfFlag(flag);
    }
    pAlfParam->fixed_filter_idx[c] = int8_t(flag != 0 ? 1 : 0);
  }
  // Stored indices start at 1 because 0 means none. All flags precede the first index in the
  // stream, hence the second loop. With one fixed filter the 1 already stored is the index.
  if (pAlfParam->num_fixed_filters >= 2)
  {
    for (int c = 0; c < ALF_NUM_CLASSES; c++)
    {
      if (pAlfParam->fixed_filter_idx[c] > 0)
      {
        m_pcEntropyDecoderIf->parseAlfTruncatedValue(value, pAlfParam->num_fixed_filters);
        pAlfParam->fixed_filter_idx[c] = int8_t(value + 1);
      }
    }
  }
}

void TDecEntropy::decodeAlfFilterCoeffs(AlfPictureParams* pAlfParam)
{
  if (pAlfParam->filter_mode < 0)
  {
    return;
  }
  pAlfParam->filters_per_group_diff = pAlfParam->filters_per_group;
  uint32_t value = 0;
  m_pcEntropyDecoderIf->parseAlfFlag(value);
  pAlfParam->zero_filters_flag = value != 0;
  pAlfParam->pred_from_previous = 0;
  // Prediction from the previous filter needs at least two filters and no skipped ones; otherwise
  // the bit is absent and the value stays 0.
  if (!pAlfParam->zero_filters_flag && pAlfParam->filters_per_group > 1)
  {
    m_pcEntropyDecoderIf->parseAlfBit(value);
    pAlfParam->pred_from_previous = int(value);
  }
  // This call fills the orders and the filter_coded flags that decodeAlfCoeffs relies on.
  decodeAlfGolombParams(pAlfParam, false);
  decodeAlfCoeffs(pAlfParam, false);
}

void TDecEntropy::decodeAlfGolombParams(AlfPictureParams* pAlfParam, bool bChroma)
{
  const int shape = bChroma ? chromaShapeByTap(pAlfParam->tap_chroma) : lumaShapeByNumCoeff(pAlfParam->num_coeff);
  const int numGroups = TComAdaptiveLoopFilter::s_shapeMaxGolombGroup[shape];
  uint32_t value = 0;
  m_pcEntropyDecoderIf->parseAlfUnsignedValue(value);
  if (value + 1 + uint32_t(numGroups) > uint32_t(MAX_ALF_GOLOMB_ORDER))
  {
    setDecodingError("ALF Golomb order too large for a 32-bit coefficient");
    value = 0;
  }
  pAlfParam->golomb_order_start = int(value) + 1;
  int k = pAlfParam->golomb_order_start;
  for (int g = 0; g < numGroups; g++)
  {
    m_pcEntropyDecoderIf->parseAlfBit(value);
    // Each bit raises the order by at most one, so orders never fall from group to group. A start
    // of 3 with bits 1, 0, 1 gives 4, 4, 5.
    k += int(value);
    pAlfParam->golomb_order[g] = k;
  }
  if (bChroma)
  {
    return;
  }
  for (int i = 0; i < pAlfParam->filters_per_group; i++)
  {
    // Unless zero filters are announced, each filter counts as coded and no flag is read.
    uint32_t coded = 1;
    if (pAlfParam->zero_filters_flag)
    {
      m_pcEntropyDecoderIf->parseAlfFlag(coded);
    }
    pAlfParam->filter_coded[i] = coded != 0;
  }
}

void TDecEntropy::decodeAlfCoeffs(AlfPictureParams* pAlfParam, bool bChroma)
{
  if (bChroma)
  {
    const int* groupOf = TComAdaptiveLoopFilter::s_golombGroup[chromaShapeByTap(pAlfParam->tap_chroma)];
    // The last coefficient is not in the stream, so the loop stops one short. Group numbers in the
    // table start at 1, hence the -1 on the index.
    for (int i = 0; i < pAlfParam->num_coeff_chroma - 1; i++)
    {
      pAlfParam->coeff_chroma[i] = decodeAlfGolombCoeff(pAlfParam->golomb_order[groupOf[i] - 1]);
    }
    return;
  }
  const int* groupOf = TComAdaptiveLoopFilter::s_golombGroup[lumaShapeByNumCoeff(pAlfParam->num_coeff)];
  for (int i = 0; i < pAlfParam->filters_per_group_diff; i++)
  {
    if (!pAlfParam->filter_coded[i])
    {
      // A filter that is not coded has no bits in the stream, and its row in the record is left as
      // it was.
      continue;
    }
    for (int j = 0; j < pAlfParam->num_coeff - 1; j++)
    {
      pAlfParam->coeff_coded[i][j] = decodeAlfGolombCoeff(pAlfParam->golomb_order[groupOf[j] - 1]);
    }
  }
}

// The value is a run of ones ended by a zero, then k low bits, then a sign. For k = 2 the bits
// 110, 10, 1 give quotient 2 and remainder 1, so 2 * 4 + 1 = +9.
int TDecEntropy::decodeAlfGolombCoeff(int k)
{
  // More ones than any 32-bit coefficient has at this order: a damaged stream.
  const uint32_t maxQuotient = k >= 31 ? 0 : (0x7FFFFFFFu >> k);
  uint32_t quotient = 0;
  uint32_t bit = 1;
  while (true)
  {
    m_pcEntropyDecoderIf->parseAlfBit(bit);
    if (!bit)
    {
      break;
    }
    // The limit keeps the shifted sum within a signed int: at k = 30 a quotient of 1 is still
    // allowed, and the largest value is then 2^31 - 1.
    if (++quotient > maxQuotient)
    {
      setDecodingError("ALF coefficient beyond 32 bits");
      return 0;
    }
  }
  uint32_t remainder = 0;
  for (int i = 0; i < k; i++)
  {
    m_pcEntropyDecoderIf->parseAlfBit(bit);
    // The lowest bit arrives first.
    remainder |= bit << i;
  }
  const int value = int((quotient << k) + remainder);
  // Zero carries no sign bit; reading one would shift everything that follows.
  if (value == 0)
  {
    return 0;
  }
  m_pcEntropyDecoderIf->parseAlfBit(bit);
  return bit ? value : -value;
}

void TDecEntropy::decodeAlfCtrlFlags(AlfPictureParams* pAlfParam)
{
  uint32_t value = 0;
  m_pcEntropyDecoderIf->parseAlfRangedValue(value, uint32_t(pAlfParam->num_ctus), uint32_t(pAlfParam->cu_control_depth));
  // The count is checked against the array's capacity before any flag is stored. A refused count
  // becomes 0, so the loop below neither reads nor writes.
  if (value > uint32_t(pAlfParam->cu_flags_capacity))
  {
    setDecodingError("more ALF CU flags than the picture's CUs can hold");
    value = 0;
  }
  pAlfParam->num_cu_flags = int(value);
  for (int i = 0; i < pAlfParam->num_cu_flags; i++)
  {
    uint32_t flag = 0;
    m_pcEntropyDecoderIf->parseAlfCtrlFlag(flag);
    pAlfParam->cu_flags[i] = flag;
  }
}
