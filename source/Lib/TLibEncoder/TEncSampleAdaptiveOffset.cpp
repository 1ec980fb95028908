// TEncSampleAdaptiveOffset: life cycle, the statistics of a picture, the picture-level
// enables and the offsets of one type.

#include "TEncSampleAdaptiveOffset.h"

#include <climits>
#include <cmath>

#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"
#include "TEncBinCoderCABACCounter.h"
#include "TEncSbac.h"

namespace
{
// Gathers, for each CTU, the class sums of original minus reconstructed samples, then turns those
// sums into offsets and into an estimate of the squared error they save. Allocation fills the skip
// tables, which decide how the samples of a CTU are split between the normal pass and the optional
// pass run before deblocking; addPreDeblockStatistics then joins both halves. The picture enables
// come from off rates left by earlier pictures at a lower hierarchy depth, so pictures must arrive
// in coding order. The offset search works on one type at a time and leaves the choice between
// types to its caller.
const int kNoIrapPoc = INT_MAX;

// Skip tables [type][component]: columns right, rows bottom.
const int kSkipRightNormal[NUM_SAO_TYPES][MAX_NUM_COMPONENT] = { { 5, 3, 3 }, { 5, 3, 3 }, { 5, 3, 3 }, { 5, 3, 3 }, { 5, 3, 3 } };
// Both passes use the same margins, so what one leaves out the other can count. The normal tables
// serve when there is no second pass, and the skipped samples then go uncounted.
const int kSkipBottomNormal[NUM_SAO_TYPES][MAX_NUM_COMPONENT] = { { 4, 2, 2 }, { 4, 2, 2 }, { 4, 2, 2 }, { 4, 2, 2 }, { 4, 2, 2 } };
const int kSkipRightPre[NUM_SAO_TYPES][MAX_NUM_COMPONENT] = { { 5, 3, 3 }, { 4, 2, 2 }, { 5, 3, 3 }, { 5, 3, 3 }, { 4, 2, 2 } };
const int kSkipBottomPre[NUM_SAO_TYPES][MAX_NUM_COMPONENT] = { { 3, 1, 1 }, { 4, 2, 2 }, { 4, 2, 2 }, { 4, 2, 2 }, { 3, 1, 1 } };
}  // namespace

TEncSampleAdaptiveOffset::TEncSampleAdaptiveOffset()
  : m_rdCoders{}, m_pcRdGoOnCoder(nullptr), m_rdBinCounters{}, m_lambda{ 0.0, 0.0, 0.0 }, m_ctuStatistics(nullptr),
    m_preDeblockStatistics(nullptr), m_saoOffRate{}, m_lastIrapPoc(kNoIrapPoc), m_skipColumnsRight{},
    m_skipRowsBottom{}, m_pcEntropyCoder(nullptr)
{
}

TEncSampleAdaptiveOffset::~TEncSampleAdaptiveOffset()
{
  // Repeated release is harmless, because each pointer is set to null after its delete.
  releaseEncoderData();
}

void TEncSampleAdaptiveOffset::allocateEncoderData(bool preDeblockStatistics)
{
  // A second allocation must first free the arrays of the first, whose length may differ.
  releaseEncoderData();
  for (int k = 0; k < NUM_SAO_RD_CODERS; k++)
  {
    m_rdBinCounters[k] = new TEncBinCABACCounter;
    m_rdCoders[k] = new TEncSbac;
    m_rdCoders[k]->init(m_rdBinCounters[k]);
  }
  // The length comes from m_numCtusInPic, so the base class must already know the picture size.
  // The SaoStatistics constructor zeroes the sums.
  m_ctuStatistics = new SaoCtuStatistics[size_t(m_numCtusInPic)];
  if (preDeblockStatistics)
  {
    m_preDeblockStatistics = new SaoCtuStatistics[size_t(m_numCtusInPic)];
  }
  for (auto& rates : m_saoOffRate)
  {
    // Zero rates exceed no positive limit, so no component is switched off until a picture has
    // been measured.
    std::fill_n(rates, NUM_SAO_OFF_RATE_DEPTHS, 0.0);
  }
  m_lastIrapPoc = kNoIrapPoc;
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    for (int t = 0; t < NUM_SAO_TYPES; t++)
    {
      // The tables are indexed [type][component] but the members [component][type], hence the
      // swapped indices.
      m_skipColumnsRight[c][t] = preDeblockStatistics ? kSkipRightPre[t][c] : kSkipRightNormal[t][c];
      m_skipRowsBottom[c][t] = preDeblockStatistics ? kSkipBottomPre[t][c] : kSkipBottomNormal[t][c];
    }
  }
}

void TEncSampleAdaptiveOffset::releaseEncoderData()
{
  for (int k = 0; k < NUM_SAO_RD_CODERS; k++)
  {
    // The coder was initialised with a pointer to its counter, so it is deleted first.
    delete m_rdCoders[k];
    delete m_rdBinCounters[k];
    m_rdCoders[k] = nullptr;
    m_rdBinCounters[k] = nullptr;
  }
  delete[] m_ctuStatistics;
  delete[] m_preDeblockStatistics;
  m_ctuStatistics = nullptr;
  m_preDeblockStatistics = nullptr;
}

// ---- statistics ----

void TEncSampleAdaptiveOffset::collectStatistics(SaoCtuStatistics* statistics, const TComPicYuv* org,
                                                 const TComPicYuv* rec, const TComPic* pic, bool preDeblock)
{
  prepareSignLines();
  const TComSPS& sps = pic->getPicSym()->getSPS();
  for (int addr = 0; addr < m_numCtusInPic; addr++)
  {
    int x, y, width, height;
    ctuRectangle(addr, x, y, width, height);
    SaoNeighbours nb;
    bool unusedRight, unusedBelow, unusedAboveRight;
    pic->getPicSym()->getNeighbourCtuAvailability(uint32_t(addr), nb.left, unusedRight, nb.above, unusedBelow,
                                                  nb.aboveLeft, unusedAboveRight, nb.belowLeft, nb.belowRight);
    // Right, below and above-right look at the picture border only.
    nb.right = x + m_ctuSize < m_picWidth;
    nb.below = y + m_ctuSize < m_picHeight;
    nb.aboveRight = y > 0 && nb.right;
    for (int c = 0; c < numValidComponents(); c++)
    {
      const ComponentID compID = ComponentID(c);
      // Rectangles are in luma samples and are scaled for each component: in 4:2:0 a 64x64 CTU at
      // (128, 64) becomes a 32x32 chroma block at (64, 32).
      const int sx = getComponentScaleX(compID, m_chromaFormat);
      const int sy = getComponentScaleY(compID, m_chromaFormat);
      const int recStride = rec->getStride(compID);
      const int orgStride = org->getStride(compID);
      collectCtuStatistics(compID, rec->getPlaneOrigin(compID) + (y >> sy) * recStride + (x >> sx), recStride,
                           org->getPlaneOrigin(compID) + (y >> sy) * orgStride + (x >> sx), orgStride, width >> sx,
                           height >> sy, nb, statistics[addr].s[compID], preDeblock,
                           sps.getBitDepth(toChannelType(compID)));
    }
  }
}

// Counts one block for all types. Each type gets its own sample range, since the edge types
// compare a sample with two neighbours that must exist, while the band type looks at the sample
// alone. Margins apply on the right or below only where a neighbour lies there; at the picture
// border just the samples without a partner are dropped.
void TEncSampleAdaptiveOffset::collectCtuStatistics(ComponentID compID, const Pel* rec, int recStride,
                                                    const Pel* org, int orgStride, int width, int height,
                                                    const SaoNeighbours& nb, SaoStatistics* statistics,
                                                    bool preDeblock, int bitDepth)
{
  prepareSignLines();
  const int W = width;
  const int H = height;
  for (int type = 0; type < NUM_SAO_TYPES; type++)
  {
    SaoStatistics& st = statistics[type];
    // The sums start afresh here, so pre-deblocking statistics must be added after this pass, not
    // before.
    st.reset();
    const int R = m_skipColumnsRight[compID][type];
    const int B = m_skipRowsBottom[compID][type];
    // Ranges are half open, and an empty or inverted one counts nothing. The code below relies on
    // this and passes collapsed ranges rather than testing for them.
    const auto count = [&](int x0, int x1, int y0, int y1) {
      if (x1 <= x0 || y1 <= y0)
      {
        return;
      }
      if (type == SAO_TYPE_START_BO)
      {
        m_kernels->bandStatistics(rec, recStride, org, orgStride, x0, x1, y0, y1, bitDepth, st.diff, st.count);
      }
      else
      {
        m_kernels->edgeStatistics[type](rec, recStride, org, orgStride, x0, x1, y0, y1, st.diff, st.count);
      }
    };
    // The horizontal and diagonal types need the sample to the left, so column 0 drops out without
    // a left neighbour.
    const int sx = nb.left ? 0 : 1;
    // Rows and the column ranges of the normal pass.
    int rowStart = 0;
    int rowEnd = nb.below ? H - B : H;
    int colEnd = nb.right ? W - R : W;  // exclusive end of the normal columns, types 1 and 4
    if (type == 1 || type == 2 || type == 3)
    {
      // Vertical and diagonal types read the row below, so without a CTU below the last row has no
      // partner.
      rowEnd = nb.below ? H - B : H - 1;
    }
    if (type == 1)
    {
      // Only type 1 moves its first row here; the normal pass treats row 0 of the diagonal types
      // separately.
      rowStart = nb.above ? 0 : 1;
    }
    if (type == 0 || type == 2 || type == 3)
    {
      // The last picture column has no right-hand partner, so one column is lost there even
      // without a margin.
      colEnd = nb.right ? W - R : W - 1;
    }
    const int ex = colEnd;
    if (!preDeblock)
    {
      switch (type)
      {
      case 0: count(sx, ex, rowStart, rowEnd); break;
      case 1:
      case SAO_TYPE_START_BO: count(0, colEnd, rowStart, rowEnd); break;
      case 2:
        // In row 0 the partner of column 0 lies in the above-left CTU and that of the later
        // columns in the CTU above. If only the above-left CTU is available, column 0 alone is
        // counted.
        count(nb.aboveLeft ? 0 : 1, nb.above ? ex : 1, 0, 1);
        count(sx, ex, 1, rowEnd);
        break;
      default:
        // Type 3 leans the other way, so its row 0 depends on the CTU above. When that is missing
        // the range starts at ex and is empty.
        count(nb.above ? sx : ex, (!nb.right && nb.aboveRight) ? W : ex, 0, 1);
        count(sx, ex, 1, rowEnd);
        break;
      }
      continue;
    }
    // Pre-deblocking pass: the right strip of the same rows, then the bottom rows.
    const bool diagonalOrHorizontal = type == 0 || type == 2 || type == 3;
    // This strip begins where the normal pass stopped. With W = 64 and R = 5 the normal pass ends
    // before column 59 and the strip covers 59 to 63. Without a right neighbour start and end
    // coincide.
    const int stripStart = diagonalOrHorizontal ? (nb.right ? W - R : W - 1) : (nb.right ? W - R : W);
    const int stripEnd = diagonalOrHorizontal ? (nb.right ? W : W - 1) : W;
    count(stripStart, stripEnd, type == 2 || type == 3 ? 0 : rowStart, rowEnd);
    if (nb.below)
    {
      if (diagonalOrHorizontal)
      {
        // The bottom rows run over the full width, including the corner below the right strip. The
        // strip stops at rowEnd, so no sample is counted twice.
        count(sx, nb.right ? W : W - 1, rowEnd, rowEnd + B);
      }
      else
      {
        count(0, W, rowEnd, rowEnd + B);
      }
    }
  }
}

void TEncSampleAdaptiveOffset::collectPreDeblockStatistics(const TComPic* pic)
{
  assert(m_preDeblockStatistics != nullptr);
  collectStatistics(m_preDeblockStatistics, pic->getPicYuvOrg(), pic->getPicYuvRec(), pic, true);
}

// Both arrays must describe the same picture: collectPreDeblockStatistics has to run for it first,
// or sums of an earlier picture are added.
void TEncSampleAdaptiveOffset::addPreDeblockStatistics(SaoCtuStatistics* statistics) const
{
  for (int addr = 0; addr < m_numCtusInPic; addr++)
  {
    for (int c = 0; c < MAX_NUM_COMPONENT; c++)
    {
      for (int t = 0; t < NUM_SAO_TYPES; t++)
      {
        // All components are added, even those the chroma format lacks; their sums are still the
        // zeros of the constructor.
        statistics[addr].s[c][t].addSaoStatistics(m_preDeblockStatistics[addr].s[c][t]);
      }
    }
  }
}

// ---- picture enables ----

void TEncSampleAdaptiveOffset::decidePictureEnables(const TComPic* pic, bool enables[MAX_NUM_COMPONENT],
                                                    double saoEncodingRate, double saoEncodingRateChroma)
{
  const TComSlice* slice = pic->getSlice(0);
  const int nalType = slice->getNalUnitType();
  if (nalType >= NAL_UNIT_CODED_SLICE_BLA_W_LP && nalType <= NAL_UNIT_RESERVED_IRAP_VCL23)
  {
    // Remembers the random access picture, so that the first picture after it in output order can
    // clear the history.
    m_lastIrapPoc = slice->getPOC();
  }
  // Pictures that follow the IRAP picture in coding order but precede it in output order still use
  // the old rates. With no IRAP pending the stored value is INT_MAX and the test fails.
  if (slice->getPOC() > m_lastIrapPoc)
  {
    for (auto& rates : m_saoOffRate)
    {
      // Depth 0 keeps its rate; the deeper levels start again from 0.
      std::fill_n(rates + 1, NUM_SAO_OFF_RATE_DEPTHS - 1, 0.0);
    }
    m_lastIrapPoc = kNoIrapPoc;
  }
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    enables[c] = c < numValidComponents();
  }
  if (saoEncodingRate <= 0.0)
  {
    return;
  }
  const int depth = slice->getHierarchyDepth();
  if (depth <= 0)
  {
    // Pictures at depth 0 are not restricted by the history, so their rate is measured anew and
    // the history cannot lock SAO off for good.
    return;
  }
  // The previous level of the hierarchy; levels beyond the history share its last entry.
  const int previous = std::min(depth - 1, NUM_SAO_OFF_RATE_DEPTHS - 1);
  // With a chroma limit each component is judged by its own rate one level up: depth 3 reads entry
  // 2, depth 9 reads entry 6. Otherwise the one combined rate of depth 0 decides for all
  // components.
  if (saoEncodingRateChroma > 0.0)
  {
    for (int c = 0; c < numValidComponents(); c++)
    {
      const double limit = c == COMPONENT_Y ? saoEncodingRate : saoEncodingRateChroma;
      if (m_saoOffRate[c][previous] > limit)
      {
        enables[c] = false;
      }
    }
  }
  else if (m_saoOffRate[COMPONENT_Y][0] > saoEncodingRate)
  {
    std::fill_n(enables, int(MAX_NUM_COMPONENT), false);
  }
}

// ---- offsets ----

int TEncSampleAdaptiveOffset::roundSaoOffset(int bitDepth, double f)
{
  if (bitDepth <= 8)
  {
    return int(f >= 0 ? f + 0.5 : f - 0.5);
  }
  // At 10 bits half is 2 and unit is 4: f = 5.7 gives (5 + 2) / 4 = 1, f = 6 gives 8 / 4 = 2 and f
  // = -6 gives -2. Integer division truncates towards zero, which keeps both signs symmetric.
  const int t = int(f);
  const int half = 1 << (bitDepth - 9);
  const int unit = 1 << (bitDepth - 8);
  return f > 0 ? (t + half) / unit : (t - half) / unit;
}

int TEncSampleAdaptiveOffset::xSearchBestOffset(int typeIdc, double lambda, int initialOffset, int64_t count,
                                                int64_t diff, int shift, int offsetShift, int64_t& bestDistortion,
                                                double& bestCost, int maxMagnitude)
{
  // An offset of 0 changes no distortion and takes one bin, so lambda is the cost to beat.
  double best = lambda;
  int result = 0;
  const int step = initialOffset > 0 ? -1 : 1;
  for (int candidate = initialOffset; candidate != 0; candidate += step)
  {
    // Edge example with count 100, diff 250, lambda 40, no shifts, maximum 7 and a start at 3:
    // offset 3 costs -600 + 160 = -440, offset 2 costs -600 + 120 = -480 and offset 1 costs -400 +
    // 80 = -320, so 2 is taken. Multiplying by a power of two avoids shifting a negative
    // candidate.
    const int64_t distortion = saoDistortion(count, candidate * (1 << offsetShift), diff, shift);
    const int magnitude = std::abs(candidate);
    // Truncated unary magnitude, plus the sign bin of a band offset; the largest
    // magnitude has no terminating bin.
    const int rate = magnitude + 1 + (typeIdc == SAO_TYPE_START_BO ? 1 : 0) - (magnitude == maxMagnitude ? 1 : 0);
    const double cost = double(distortion) + lambda * rate;
    if (cost < best)
    {
      best = cost;
      result = candidate;
      bestDistortion = distortion;
      bestCost = cost;
    }
  }
  return result;
}

void TEncSampleAdaptiveOffset::deriveTypeOffsets(ComponentID compID, int bitDepth, int typeIdc,
                                                 const SaoStatistics& statistics, int offsets[MAX_NUM_SAO_CLASSES],
                                                 int& bandPosition) const
{
  // The bit depth must be at least 8, or this shift and those below become negative.
  const int shift = 2 * (bitDepth - 8);
  const int maxMagnitude = maxSaoOffsetMagnitude(bitDepth);
  const int offsetShift = m_offsetShift[compID];
  const double lambda = m_lambda[compID];
  std::fill_n(offsets, MAX_NUM_SAO_CLASSES, 0);
  const bool band = typeIdc == SAO_TYPE_START_BO;
  if (!band && (typeIdc < SAO_TYPE_START_EO || typeIdc >= SAO_TYPE_START_EO + SAO_NUM_EO_TYPES))
  {
    internalError("Not a supported type");
  }
  const int numClasses = band ? SAO_NUM_BANDS : SAO_EO_CATEGORIES;
  for (int k = 0; k < numClasses; k++)
  {
    if ((!band && k == SAO_CLASS_EO_PLAIN) || statistics.count[k] == 0)
    {
      // Empty classes keep offset 0, which also avoids a division by zero.
      continue;
    }
    // The factor for the bit depth cancels the division in roundSaoOffset and keeps the fraction
    // of the mean: at 10 bits with offsetShift 0 a mean of 1.5 gives f = 6 and the offset 2.
    const double f = double(statistics.diff[k] * (int64_t(1) << (bitDepth - 8))) /
                     double(statistics.count[k] * (int64_t(1) << offsetShift));
    offsets[k] = Clip3(-maxMagnitude, maxMagnitude, roundSaoOffset(bitDepth, f));
  }
  int64_t distortion = 0;
  if (!band)
  {
    bandPosition = 0;
    for (int k = 0; k < SAO_EO_CATEGORIES; k++)
    {
      // Categories 0 and 1 (local minima) only rise, 3 and 4 only fall.
      if ((k < SAO_CLASS_EO_PLAIN && offsets[k] < 0) || (k > SAO_CLASS_EO_PLAIN && offsets[k] > 0))
      {
        // An edge offset is coded without a sign bin, so an offset of the wrong sign could not be
        // expressed.
        offsets[k] = 0;
      }
      if (offsets[k] != 0)
      {
        double cost = 0;
        offsets[k] = xSearchBestOffset(typeIdc, lambda, offsets[k], statistics.count[k], statistics.diff[k], shift,
                                       offsetShift, distortion, cost, maxMagnitude);
      }
    }
    return;
  }
  double cost[SAO_NUM_BANDS];
  for (int k = 0; k < SAO_NUM_BANDS; k++)
  {
    // Bands with offset 0 cost lambda, and the search leaves this value in place when it takes no
    // candidate.
    cost[k] = lambda;
    if (offsets[k] != 0)
    {
      offsets[k] = xSearchBestOffset(typeIdc, lambda, offsets[k], statistics.count[k], statistics.diff[k], shift,
                                     offsetShift, distortion, cost[k], maxMagnitude);
    }
  }
  // The window of four bands of least cost; it never wraps, the lowest start wins ties.
  double bestCost = MAX_DOUBLE;
  bandPosition = 0;
  for (int b = 0; b <= SAO_NUM_BANDS - SAO_NUM_OFFSETS; b++)
  {
    // With lambda 10 and costs of -50 in band 11 and -30 in band 13, the windows from 10 and from
    // 11 both total -60, and the strict comparison keeps 10.
    const double windowCost = cost[b] + cost[b + 1] + cost[b + 2] + cost[b + 3];
    if (windowCost < bestCost)
    {
      bestCost = windowCost;
      bandPosition = b;
    }
  }
  for (int k = 0; k < SAO_NUM_BANDS; k++)
  {
    if (k < bandPosition || k >= bandPosition + SAO_NUM_OFFSETS)
    {
      // Bands outside the window are not transmitted, so their offsets must not remain.
      offsets[k] = 0;
    }
  }
}

int64_t TEncSampleAdaptiveOffset::estimateOffsetDistortion(int bitDepth, int typeIdc, int bandPosition,
                                                           const int* offsets, const SaoStatistics& statistics)
{
  const int shift = 2 * bitDepth - 16;
  int64_t distortion = 0;
  if (typeIdc >= SAO_TYPE_START_EO && typeIdc < SAO_TYPE_START_EO + SAO_NUM_EO_TYPES)
  {
    for (int k = 0; k < SAO_EO_CATEGORIES; k++)
    {
      // Offsets are in applied form here, so coded ones must go through convertOffsets first.
      distortion += saoDistortion(statistics.count[k], offsets[k], statistics.diff[k], shift);
    }
  }
  else if (typeIdc == SAO_TYPE_START_BO)
  {
    for (int i = 0; i < SAO_NUM_OFFSETS; i++)
    {
      // Offsets are indexed by band, not by place in the window; the modulo lets a window run past
      // the last band.
      const int k = (bandPosition + i) % SAO_NUM_BANDS;
      distortion += saoDistortion(statistics.count[k], offsets[k], statistics.diff[k], shift);
    }
  }
  else
  {
    internalError("Not a supported type");
  }
  return distortion;
}
