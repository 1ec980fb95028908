/*
 * Finds explicit prediction weights and offsets for a slice by comparing the mean and the spread
 * of its source planes with those of its reference pictures. computePlaneStatistics must have run
 * for the current picture and its references before estimateWeights reads their statistics. The
 * fit fills the work table m_wp, lowering the shared denominator until the weights can be coded,
 * and a SAD test then resets references that gain too little. The table is copied into the slice,
 * where applySliceWeightFlags reads it to switch weighted prediction on or off.
 */
#include "WeightPredAnalysis.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Range of delta_luma_weight and delta_chroma_weight in the slice header.
const int MIN_CODED_WEIGHT_DELTA = -128;
const int MAX_CODED_WEIGHT_DELTA = 127;

// Gives 0 for a slice that is neither P nor B, so the loops over lists do nothing there.
int numListsOf(const TComSlice* slice)
{
  return slice->isInterB() ? 2 : (slice->isInterP() ? 1 : 0);
}
}  // namespace

WeightPredAnalysis::WeightPredAnalysis()
{
  makeAllNeutral();
}

void WeightPredAnalysis::makeAllNeutral()
{
  for (auto& list : m_wp)
  {
    for (auto& ref : list)
    {
      for (WeightedPredictionParams& wp : ref)
      {
        // A weight of 1 with a denominator of 1 << 0 leaves the prediction unchanged.
        wp.bPresentFlag = false;
        wp.uiLog2WeightDenom = 0;
        wp.iWeight = 1;
        wp.iOffset = 0;
      }
    }
  }
}

void WeightPredAnalysis::computePlaneStatistics(TComSlice* slice)
{
  const TComPicYuv* org = slice->getPic()->getPicYuvOrg();
  WPACDCParam* stats = slice->getWpAcDcParam();
  for (int c = 0; c < org->getNumberValidComponents(); c++)
  {
    const ComponentID comp = ComponentID(c);
    const int width = org->getWidth(comp);
    const int height = org->getHeight(comp);
    const int stride = org->getStride(comp);
    const Pel* plane = org->getPlaneOrigin(comp);
    const int64_t count = int64_t(width) * height;
    int64_t sum = 0;
    for (int y = 0; y < height; y++)
    {
      for (int x = 0; x < width; x++)
      {
        sum += plane[y * stride + x];
      }
    }
    // The mean is rounded to nearest: samples 10 and 11 give (21 + 1) / 2 = 11. The AC value is
    // the sum of distances from it, here 1, and is not divided by the sample count, so comparing
    // two pictures assumes equal plane sizes. An empty plane would divide by zero.
    const int64_t dc = (sum + count / 2) / count;
    int64_t ac = 0;
    for (int y = 0; y < height; y++)
    {
      for (int x = 0; x < width; x++)
      {
        ac += std::abs(int64_t(plane[y * stride + x]) - dc);
      }
    }
    stats[c].iDC = dc;
    stats[c].iAC = ac;
  }
}

// Fits all references with one denominator and returns false at the first value that cannot be
// coded. By then m_wp may be partly overwritten, so the caller must fit again or reset the table.
bool WeightPredAnalysis::fitWeightsForDenominator(const TComSlice* slice, int log2Denom)
{
  const TComSPS* sps = slice->getSPS();
  const bool highPrecision = sps->getHighPrecisionOffsetsEnabledFlag();
  const int numComp = getNumberValidComponents(sps->getChromaFormatIdc());
  const WPACDCParam* cur = slice->getWpAcDcParam();
  const int64_t unity = int64_t(1) << log2Denom;
  for (int l = 0; l < numListsOf(slice); l++)
  {
    const RefPicList list = RefPicList(l);
    for (int r = 0; r < slice->getNumRefIdx(list); r++)
    {
      const WPACDCParam* ref = slice->getRefPic(list, r)->getSlice(0)->getWpAcDcParam();
      for (int c = 0; c < numComp; c++)
      {
        const int bitDepth = sps->getBitDepth(toChannelType(ComponentID(c)));
        const int range = highPrecision ? (1 << bitDepth) / 2 : 128;
        // Without high precision, offsets are in 8-bit units, so deeper video needs bitDepth - 8
        // more bits of shift: 10-bit video with log2Denom 6 shifts by 8.
        const int shift = highPrecision ? log2Denom : log2Denom + bitDepth - 8;
        const int64_t rounding = shift > 0 ? int64_t(1) << (shift - 1) : 0;
        // A flat reference has an AC of 0 and gives no ratio, so its weight stays at unity.
        const double ratio =
            ref[c].iAC != 0 ? Clip3(-16.0, 15.0, double(cur[c].iAC) / double(ref[c].iAC)) : 1.0;
        const int weight = int(double(unity) * ratio + 0.5);
        // The weight is coded as its difference from 1 << log2Denom.
        const int64_t delta = weight - unity;
        // A ratio of 3.5 at log2Denom 6 gives weight 224 and delta 160, which is too large; at 5
        // it gives 112 - 32 = 80, which fits.
        if (delta < std::max(-range, MIN_CODED_WEIGHT_DELTA) || delta > std::min(range - 1, MAX_CODED_WEIGHT_DELTA))
        {
          return false;
        }
        // The offset makes up the difference in mean that the weight leaves. For 8 bits, log2Denom
        // 6, weight 77 and means of 100 and 80, (6400 + 32 - 6160) >> 6 = 4.
        const int64_t fitted = ((cur[c].iDC * unity) + rounding - int64_t(weight) * ref[c].iDC) >> shift;
        int64_t offset;
        if (c == COMPONENT_Y)
        {
          offset = Clip3<int64_t>(-range, range - 1, fitted);
        }
        else
        {
          // Chroma offsets are coded as their difference from pred, within 4 ranges.
          const int64_t pred = range - ((int64_t(range) * weight) >> log2Denom);
          offset = Clip3<int64_t>(-4 * range, 4 * range - 1, fitted - pred) + pred;
          const int64_t lo = std::max<int64_t>(-range, pred - 4 * range);
          const int64_t hi = std::min<int64_t>(range - 1, pred + 4 * range - 1);
          // The two limits can exclude each other. At log2Denom 0 with range 128, weight 15 gives
          // pred = 128 - 1920 = -1792, so hi = -1281 lies below lo = -128.
          if (lo > hi)
          {
            return false;
          }
          offset = Clip3(lo, hi, offset);
        }
        WeightedPredictionParams& wp = m_wp[l][r][c];
        wp.bPresentFlag = true;
        wp.uiLog2WeightDenom = uint32_t(log2Denom);
        wp.iWeight = weight;
        wp.iOffset = int(offset);
      }
    }
  }
  return true;
}

// Returns the mean absolute error in units of 1 / (1 << log2Denom) of a sample step, which avoids
// rounding each prediction. Results compare only under the same denominator.
int64_t WeightPredAnalysis::weightedSad(int bitDepth, const Pel* org, const Pel* ref, int width, int height,
                                        int orgStride, int refStride, int log2Denom, int weight, int offset,
                                        bool highPrecision)
{
  const int offsetShift = highPrecision ? log2Denom : log2Denom + bitDepth - 8;
  // Multiplies instead of shifting because the offset may be negative.
  const int64_t scaledOffset = int64_t(offset) * (int64_t(1) << offsetShift);
  int64_t sad = 0;
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      const int64_t o = int64_t(org[y * orgStride + x]) * (int64_t(1) << log2Denom);
      sad += std::abs(o - int64_t(weight) * ref[y * refStride + x] - scaledOffset);
    }
  }
  return sad / (int64_t(width) * height);
}

void WeightPredAnalysis::dropIneffectiveWeights(const TComSlice* slice, int log2Denom)
{
  const TComSPS* sps = slice->getSPS();
  const bool highPrecision = sps->getHighPrecisionOffsetsEnabledFlag();
  // A ratio of 0.90 keeps the weights at threshold 0.99 but drops them at 0.85, the stricter limit
  // used with illumination compensation.
  const double threshold = sps->getIlluCompEnable() ? 0.85 : 0.99;
  const TComPicYuv* org = slice->getPic()->getPicYuvOrg();
  const int numComp = org->getNumberValidComponents();
  for (int l = 0; l < numListsOf(slice); l++)
  {
    const RefPicList list = RefPicList(l);
    for (int r = 0; r < slice->getNumRefIdx(list); r++)
    {
      const TComPicYuv* rec = slice->getRefPic(list, r)->getPicYuvRec();
      int64_t sadWeighted = 0;
      int64_t sadPlain = 0;
      for (int c = 0; c < numComp; c++)
      {
        const ComponentID comp = ComponentID(c);
        const int bitDepth = sps->getBitDepth(toChannelType(comp));
        const WeightedPredictionParams& wp = m_wp[l][r][c];
        const int width = org->getWidth(comp);
        const int height = org->getHeight(comp);
        sadWeighted += weightedSad(bitDepth, org->getPlaneOrigin(comp), rec->getPlaneOrigin(comp), width, height,
                                   org->getStride(comp), rec->getStride(comp), log2Denom, wp.iWeight, wp.iOffset,
                                   highPrecision);
        sadPlain += weightedSad(bitDepth, org->getPlaneOrigin(comp), rec->getPlaneOrigin(comp), width, height,
                                org->getStride(comp), rec->getStride(comp), log2Denom, 1 << log2Denom, 0,
                                highPrecision);
      }
      // Without any SAD to remove the weights cannot pay.
      const bool ineffective = sadPlain == 0 || double(sadWeighted) / double(sadPlain) >= threshold;
      if (ineffective)
      {
        for (WeightedPredictionParams& wp : m_wp[l][r])
        {
          wp.bPresentFlag = false;
          wp.uiLog2WeightDenom = uint32_t(log2Denom);
          // Unity is 1 << log2Denom here, not 1, because the denominator stays shared with
          // references that keep their weights.
          wp.iWeight = 1 << log2Denom;
          wp.iOffset = 0;
        }
      }
    }
  }
}

void WeightPredAnalysis::estimateWeights(TComSlice* slice)
{
  int log2Denom = slice->getNumRefIdx(REF_PIC_LIST_0) > 3 ? 7 : 6;
  bool fitted = fitWeightsForDenominator(slice, log2Denom);
  while (!fitted && log2Denom > 0)
  {
    log2Denom--;
    fitted = fitWeightsForDenominator(slice, log2Denom);
  }
  if (fitted)
  {
    dropIneffectiveWeights(slice, log2Denom);
  }
  else
  {
    // A chroma fade steeper than any codable weight and offset: no weighted prediction.
    makeAllNeutral();
  }
  for (int l = 0; l < NUM_REF_PIC_LIST_01; l++)
  {
    for (int r = 0; r < MAX_NUM_REF; r++)
    {
      // Copies entries beyond the active references too, so the slice's whole table is replaced.
      std::copy(m_wp[l][r], m_wp[l][r] + MAX_NUM_COMPONENT, slice->getWeightParams(RefPicList(l), r));
    }
  }
}

// Needs the weights already in the slice, so it follows estimateWeights. One present flag is
// enough to hand the decision to the PPS switches; with none, the flags and both tables are reset.
void WeightPredAnalysis::applySliceWeightFlags(TComSlice* slice)
{
  bool anyPresent = false;
  for (int l = 0; l < NUM_REF_PIC_LIST_01 && !anyPresent; l++)
  {
    for (int r = 0; r < MAX_NUM_REF && !anyPresent; r++)
    {
      const WeightedPredictionParams* wp = slice->getWeightParams(RefPicList(l), r);
      for (int c = 0; c < MAX_NUM_COMPONENT; c++)
      {
        anyPresent = anyPresent || wp[c].bPresentFlag;
      }
    }
  }
  if (anyPresent)
  {
    slice->setUseWeightedPred(slice->getPPS()->getUseWP());
    slice->setUseWeightedBiPred(slice->getPPS()->getWPBiPred());
    return;
  }
  slice->setUseWeightedPred(false);
  slice->setUseWeightedBiPred(false);
  makeAllNeutral();
  slice->resetWeightParams();
}
