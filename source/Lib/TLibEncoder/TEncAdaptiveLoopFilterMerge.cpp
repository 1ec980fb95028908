// TEncAdaptiveLoopFilter: the luma filters of one shape. Per class a fixed filter to
// predict from (or none), the statistics of the remaining error, the greedy merging of
// the 25 classes, the choice of the number of filters and of the zero-filter flags by
// rate and distortion, the per-class coefficients, the filtered picture and the coding
// fields of the record.

#include <cmath>
#include <cstring>

#include "TEncAdaptiveLoopFilter.h"

#include "TLibCommon/TComPicYuv.h"

namespace
{
// The bank holds ALF_NUM_FIXED_FILTERS candidates per class, class after class; the identity
// follows the last block.
const int IDENTITY_FILTER = ALF_NUM_CLASSES * ALF_NUM_FIXED_FILTERS;  // bank index of the identity
}  // namespace

// Classifies the picture, switches every sample on, collects 9x9 statistics and runs
// xDesignForShape, then measures the result. rec is written only when the cost is below NO_COST.
// The record reaches m_pcBestParams in either case, so the caller has to look at cost.
void TEncAdaptiveLoopFilter::xDesignLumaFilters(TComPicYuv* org, TComPicYuv* unfilteredPadded, TComPicYuv* rec,
                                                uint64_t& bits, uint64_t& dist, double& cost, TComSlice* slice)
{
  AlfPictureParams local;
  allocateAlfParams(&local);
  clearAlfParams(&local);
  local.alf_flag = 1;
  local.cu_control_flag = 0;
  local.chroma_idc = 0;
  local.tap = local.tap_v = 9;
  local.num_coeff = 21;
  m_pcTrialParams.tap = m_pcTrialParams.tap_v = 9;
  m_pcTrialParams.num_coeff = 21;

  m_bUseFixedFilters = true;
  m_bFullStatistics = true;
  m_bFixedFiltersChosen = false;

  const int stride = unfilteredPadded->getStride(COMPONENT_Y);
  assert(org->getStride(COMPONENT_Y) == stride && rec->getStride(COMPONENT_Y) == stride);
  const Pel* unf = unfilteredPadded->getPlaneOrigin(COMPONENT_Y);
  classifyPicture(m_classCodeImage, unf, m_iEncPicHeight, m_iEncPicWidth, stride);
  m_curClassCodeImage = m_classCodeImage;
  for (int y = 0; y < m_iEncPicHeight; y++)
  {
    std::fill(m_cuOnMap[y], m_cuOnMap[y] + m_iEncPicWidth, int16_t(1));
  }

  xCollectLumaStatistics(org->getPlaneOrigin(COMPONENT_Y), unf, 9, stride);
  xDesignForShape(org->getPlaneOrigin(COMPONENT_Y), unf, m_pcWorkPicture->getPlaneOrigin(COMPONENT_Y), &local, 9,
                  stride, slice);
  xParamsRdCost(org, m_pcWorkPicture, &local, bits, dist, cost, slice);
  if (cost < NO_COST)
  {
    copyLuma(m_pcWorkPicture, rec);
  }
  else
  {
    bits = dist = NO_RESULT;
    cost = NO_COST;
  }
  copyAlfParams(&m_pcBestParams, &local);
  releaseAlfParams(&local);
}

// Designs the filters of one shape: merging first, then the expansion to one set per class, the
// filtered picture and the record. The order matters, because the filtering reads m_classCoeff and
// xFinishFilterParams reads the flags, map and coded coefficients that xMergeClasses leaves in
// members.
void TEncAdaptiveLoopFilter::xDesignForShape(const Pel* org, const Pel* unfiltered, Pel* out,
                                             AlfPictureParams* params, int tap, int stride, TComSlice* slice)
{
  const int shape = shapeOfTap(tap);
  if (!m_bFullStatistics)
  {
    // The saved vectors use 9x9 numbering and are mapped before xMergeClasses, which in this mode
    // takes m_adjustedVector as it finds it.
    for (int c = 0; c < ALF_NUM_CLASSES; c++)
    {
      mapShapeVector(m_savedAdjustedVector[c], m_adjustedVector[c], s_shapeCoeffNumber[0],
                     s_shapeCoeffNumber[shape]);
    }
  }
  // Statistics distortions are in full-bit-depth units.
  const double lambdaInt = double(int64_t(m_dLambda) << (2 * m_nBitIncrement));
  int numFilters = 0;
  // The multiplier grows by 4 for each extra bit of depth, as squared errors do: m_dLambda 10.7
  // with an increment of 2 becomes 10 << 4 = 160, the fraction being dropped first.
  xMergeClasses(shape, numFilters, unfiltered, lambdaInt, slice, org, stride);
  if (m_bFullStatistics)
  {
    // Saved after the merge, since xChooseFixedFilters may have replaced these with values against
    // the fixed-filtered picture; a smaller shape derived later starts from them.
    for (int c = 0; c < ALF_NUM_CLASSES; c++)
    {
      std::memcpy(m_savedAdjustedVector[c], m_adjustedVector[c], sizeof(double) * ALF_NUM_POSITIONS);
      m_savedWorkEnergy[c] = m_workEnergy[c];
    }
  }
  xExpandClassCoeffs(shape);
  for (int c = 0; c < ALF_NUM_CLASSES; c++)
  {
    for (int p = 0; p < ALF_NUM_POSITIONS; p++)
    {
      // Numbers in the shape table start at 1, and 0 marks a position without a coefficient. The
      // 9x9 table serves every shape here, because the fixed part spans the 9x9 positions.
      const int k9 = s_shapeCoeffNumber[0][p];
      if (k9 > 0)
      {
        params->coeff_final[c][k9 - 1] = m_classCoeff[c][p];
      }
    }
  }
  xFilterLumaPictureEnc(unfiltered, out, stride);
  xFinishFilterParams(shape, numFilters, params, slice);
}

// Chooses how many filters the classes share. xGreedyMergeClasses prepares one class map per
// count, and each count is then designed and priced with and without zero filters. The winner
// stays in members, where the later steps of xDesignForShape read it.
void TEncAdaptiveLoopFilter::xMergeClasses(int shape, int& numFilters, const Pel* unfiltered, double lambda,
                                           TComSlice* slice, const Pel* org, int stride)
{
  const int count = s_shapeNumCoeff[shape];
  const int halfSize = s_shapeTaps[shape] / 2;
  const int* weights = coeffWeights(shape);
  for (int c = 0; c < ALF_NUM_CLASSES; c++)
  {
    m_workEnergy[c] = m_statEnergy[c];
    for (int k = 0; k < count; k++)
    {
      std::memcpy(m_workMatrix[c][k], m_statMatrix[shape][c][k], sizeof(double) * size_t(count));
    }
    if (m_bFullStatistics)
    {
      std::memcpy(m_adjustedVector[c], m_statVector[shape][c], sizeof(double) * size_t(count));
    }
    else
    {
      // Derived statistics keep the energies against the fixed-filtered target that
      // belong to their saved adjusted vectors.
      m_workEnergy[c] = m_savedWorkEnergy[c];
    }
  }
  xChooseFixedFilters(shape, org, unfiltered, stride, count, halfSize);
  for (int i = 0; i < ALF_NUM_CLASSES; i++)
  {
    std::fill(m_groupCoeffInt[i], m_groupCoeffInt[i] + ALF_NUM_POSITIONS, 0);
    std::fill(m_codedCoeff[i], m_codedCoeff[i] + ALF_NUM_POSITIONS, 0);
  }
  xGreedyMergeClasses(count);
  // The statistics are fixed from here on: group designs stored below stay valid.
  m_numGroupDesigns = 0;

  // One candidate filter count: its cost and zero-filter choice, the coded flags into
  // coded.
  auto evaluate = [&](const int* classToFilter, int groups, bool* coded, bool& useZeros) {
    const double dist = xDesignGroupFilters(classToFilter, ALF_NUM_CLASSES, count, groups, weights, m_groupDist);
    int bitsPerFilter[ALF_NUM_CLASSES];
    estimateBitsPerFilter(m_codedCoeff, halfSize, count, groups, bitsPerFilter);
    double distZeros = 0;
    decideCodedFilters(coded, distZeros, m_groupDist, bitsPerFilter, lambda, groups);
    const uint64_t b0 =
      xCoeffBitsWithZeroFilters(m_codedCoeff, halfSize, count, groups, coded, false, &m_pcMergeParams, slice);
    const uint64_t b1 = xCoeffBitsPredicted(m_codedCoeff, halfSize, count, groups, false, &m_pcMergeParams, slice);
    // Leaving filters out saves bits but costs distortion. With lambda 10, 100 bits and distortion
    // 5000 give 6000, against 5900 for 140 bits and 4500, so zero filters stay off; a tie also
    // leaves them off.
    const double cost0 = double(b0) * lambda + distZeros;
    const double cost1 = double(b1) * lambda + dist;
    useZeros = cost1 > cost0;
    return std::min(cost0, cost1);
  };

  double bestCost = 0;
  int bestGroups = ALF_NUM_CLASSES;
  for (int groups = ALF_NUM_CLASSES; groups >= 1; groups--)
  {
    bool coded[ALF_NUM_CLASSES];
    bool useZeros = false;
    const double cost = evaluate(m_mergeTable[groups - 1], groups, coded, useZeros);
    // Only a strictly lower cost replaces the first candidate.
    if (groups == ALF_NUM_CLASSES || cost < bestCost)
    {
      bestCost = cost;
      bestGroups = groups;
      std::memcpy(m_classToFilter, m_mergeTable[groups - 1], sizeof(m_classToFilter));
      std::memcpy(m_filterCodedFlags, coded, sizeof(m_filterCodedFlags));
      m_bZeroFilters = useZeros;
    }
  }
  bool useZeros = false;
  // The loop ends on the single-filter candidate, so the winner is designed again; otherwise the
  // coefficients of one filter would be paired with the winner's class map.
  evaluate(m_classToFilter, bestGroups, m_filterCodedFlags, useZeros);
  numFilters = bestGroups;

  m_pcMergeParams.filter_shape = m_pcMergeParams.filter_mode = shape;
  assert(m_pcMergeParams.filter_mode >= 0 && "filtNo >= 0");
  m_pcMergeParams.num_filters = bestGroups;
  m_pcMergeParams.zero_filters_flag = useZeros;
  std::memcpy(m_pcMergeParams.class_filter_idx, m_classToFilter, sizeof(m_classToFilter));
  std::memcpy(m_pcMergeParams.fixed_filter_idx, m_fixedFilterIdx, sizeof(m_fixedFilterIdx));
  if (useZeros)
  {
    xCoeffBitsWithZeroFilters(m_codedCoeff, halfSize, count, bestGroups, m_filterCodedFlags, false, &m_pcMergeParams,
                              slice);
    for (int i = 0; i < bestGroups; i++)
    {
      if (!m_filterCodedFlags[i])
      {
        // A filter that is not coded adds nothing, so xExpandClassCoeffs leaves its classes with
        // their fixed filter alone.
        std::fill(m_groupCoeffInt[i], m_groupCoeffInt[i] + ALF_NUM_POSITIONS, 0);
        std::fill(m_codedCoeff[i], m_codedCoeff[i] + ALF_NUM_POSITIONS, 0);
      }
    }
  }
  else
  {
    xCoeffBitsPredicted(m_codedCoeff, halfSize, count, bestGroups, false, &m_pcMergeParams, slice);
    std::fill(m_filterCodedFlags, m_filterCodedFlags + ALF_NUM_CLASSES, true);
  }
  m_bZeroFilters = useZeros;
}

// Estimates a class's squared error after a fixed candidate from the statistics, without
// filtering. The filter enters as a change to the sample, so a centre of 0.9 becomes -0.1 and the
// identity becomes all zeros. The result is capped at the energy, the error of leaving the class
// as it is.
double TEncAdaptiveLoopFilter::xFixedFilterError(int classIdx, int candidate, int count) const
{
  const double* filter = m_fixedFilterBank[classIdx * ALF_NUM_FIXED_FILTERS + candidate];
  double c[ALF_MAX_NUM_COEF];
  for (int j = 0; j < ALF_MAX_NUM_COEF; j++)
  {
    c[j] = filter[j] - (j == ALF_MAX_NUM_COEF - 1 ? 1.0 : 0.0);
  }
  const double energy = m_workEnergy[classIdx];
  return std::min(energy,
                  energy + quadraticError(m_workMatrix[classIdx], m_adjustedVector[classIdx], c,
                                          std::min(count, ALF_MAX_NUM_COEF)));
}

// Sets the fixed filter of each class and, on full statistics, the target the designed filters
// still have to explain. Candidates are ranked by estimate, then tested by real filtering, and
// only afterwards are the vectors and energies recomputed. With fixed filters off, the classes get
// the identity and the statistics stay as they are.
void TEncAdaptiveLoopFilter::xChooseFixedFilters(int shape, const Pel* org, const Pel* unfiltered, int stride,
                                                 int count, int halfSize)
{
  const double* identity = m_fixedFilterBank[IDENTITY_FILTER];
  if (!m_bUseFixedFilters)
  {
    for (int c = 0; c < ALF_NUM_CLASSES; c++)
    {
      m_fixedFilterIdx[c] = 0;
      m_fixedChoice[c] = -1;
      for (int j = 0; j < ALF_MAX_NUM_COEF; j++)
      {
        m_fixedCoeffInt[c][j] = int(512 * identity[j]);
      }
    }
    return;
  }
  // A smaller shape designed on fresh statistics (CU control) keeps the per-class
  // choice made with the 9x9 shape; only its adjusted vectors are recomputed below.
  if (!m_bFixedFiltersChosen || (m_bFullStatistics && shape == 0))
  {
    int chosen[ALF_NUM_CLASSES];
    for (int c = 0; c < ALF_NUM_CLASSES; c++)
    {
      chosen[c] = 0;
      double best = 0;
      for (int k = 0; k < m_pcMergeParams.num_fixed_filters; k++)
      {
        const double e = xFixedFilterError(c, k, count);
        // Estimates are capped at the energy, so if no candidate helps they all tie and candidate
        // 0 stays; xDecideFixedFilterClasses then settles whether the class uses it.
        if (k == 0 || e < best)
        {
          best = e;
          chosen[c] = k;
        }
      }
      const double* filter = m_fixedFilterBank[c * ALF_NUM_FIXED_FILTERS + chosen[c]];
      for (int j = 0; j < ALF_MAX_NUM_COEF; j++)
      {
        // 512 stands for 1.0 and the cast cuts towards zero, so 0.1 becomes 51 and -0.1 becomes
        // -51.
        m_fixedCoeffInt[c][j] = int(512 * filter[j]);
      }
    }
    bool keep[ALF_NUM_CLASSES];
    xDecideFixedFilterClasses(org, unfiltered, stride, chosen, keep);
    xApplyFixedFilters(unfiltered, stride, keep);
    for (int c = 0; c < ALF_NUM_CLASSES; c++)
    {
      // The record's index is shifted by one so that 0 can mean no fixed filter, while
      // m_fixedChoice uses -1 for none: candidate 3 gives 4 and 3.
      m_fixedFilterIdx[c] = int8_t(keep[c] ? chosen[c] + 1 : 0);
      m_fixedChoice[c] = keep[c] ? chosen[c] : -1;
      if (!keep[c])
      {
        for (int j = 0; j < ALF_MAX_NUM_COEF; j++)
        {
          m_fixedCoeffInt[c][j] = int(512 * identity[j]);
        }
      }
    }
    m_bFixedFiltersChosen = true;
  }
  // Derived statistics already carry saved vectors and energies against the fixed-filtered target,
  // so they are left alone.
  if (m_pcMergeParams.num_fixed_filters == 0 || !m_bFullStatistics)
  {
    return;
  }
  // The adjusted vectors and energies against source - fixed-filtered.
  int marked = 0;
  // If no sample is marked, the whole picture is used, so the statistics do not come out empty.
  for (int y = 0; y < m_iEncPicHeight; y++)
  {
    for (int x = 0; x < m_iEncPicWidth; x++)
    {
      marked += m_cuOnMap[y][x] != 0 ? 1 : 0;
    }
  }
  std::vector<int64_t> vectors(size_t(ALF_NUM_CLASSES) * count, 0);
  int64_t energies[ALF_NUM_CLASSES] = {};
  int x[ALF_MAX_NUM_COEF];
  for (int row = 0; row < m_iEncPicHeight; row++)
  {
    for (int col = 0; col < m_iEncPicWidth; col++)
    {
      if (marked != 0 && m_cuOnMap[row][col] == 0)
      {
        continue;
      }
      const int code = m_curClassCodeImage[row][col];
      const int cls = alfClassOfCode(code);
      // The transform in the class code turns the neighbourhood to a common orientation, so x[k]
      // means the same tap for samples of one class.
      xGatherTapSums(x, unfiltered, row, col, halfSize, alfTransformOfCode(code), stride);
      const int d = org[row * stride + col] - m_fixedFilteredImage[size_t(row) * stride + col];
      int64_t* v = vectors.data() + size_t(cls) * count;
      for (int k = 0; k < count; k++)
      {
        // The product is formed in int before widening: a target and a tap sum within 16 bits
        // signed give at most 2^30.
        v[k] += int64_t(d * x[k]);
      }
      energies[cls] += int64_t(d * d);
    }
  }
  for (int c = 0; c < ALF_NUM_CLASSES; c++)
  {
    for (int k = 0; k < count; k++)
    {
      m_adjustedVector[c][k] = double(vectors[size_t(c) * count + k]);
    }
    m_workEnergy[c] = double(energies[c]);
  }
}

// Filters the whole picture with the chosen candidates and compares, per class, the true squared
// error with that of the unfiltered samples. Only marked samples count. A class without any has 0
// on both sides and is not kept, since the comparison is strict.
void TEncAdaptiveLoopFilter::xDecideFixedFilterClasses(const Pel* org, const Pel* unfiltered, int stride,
                                                       const int* chosen, bool* keep)
{
  (void)chosen;  // m_fixedCoeffInt holds the chosen candidates
  for (int c = 0; c < ALF_NUM_CLASSES; c++)
  {
    for (int p = 0; p < ALF_NUM_POSITIONS; p++)
    {
      const int k9 = s_shapeCoeffNumber[0][p];
      m_classCoeff16[c][p] = int16_t(k9 > 0 ? m_fixedCoeffInt[c][k9 - 1] : 0);
    }
  }
  m_classCodeRows = m_curClassCodeImage;
  filterPlane(m_fixedScratch.data(), unfiltered, &m_pcMergeParams, m_iEncPicHeight, m_iEncPicWidth, stride,
              COMPONENT_Y);
  uint64_t sseFiltered[ALF_NUM_CLASSES] = {};
  uint64_t sseUnfiltered[ALF_NUM_CLASSES] = {};
  for (int y = 0; y < m_iEncPicHeight; y++)
  {
    for (int x = 0; x < m_iEncPicWidth; x++)
    {
      if (m_cuOnMap[y][x] == 0)
      {
        continue;
      }
      const int cls = alfClassOfCode(m_curClassCodeImage[y][x]);
      const int64_t df = org[y * stride + x] - m_fixedScratch[size_t(y) * stride + x];
      const int64_t du = org[y * stride + x] - unfiltered[y * stride + x];
      sseFiltered[cls] += uint64_t(df * df);
      sseUnfiltered[cls] += uint64_t(du * du);
    }
  }
  for (int c = 0; c < ALF_NUM_CLASSES; c++)
  {
    keep[c] = sseFiltered[c] < sseUnfiltered[c];
  }
}

void TEncAdaptiveLoopFilter::xApplyFixedFilters(const Pel* unfiltered, int stride, const bool* keep)
{
  // Every sample of a kept class is filtered (only the marked ones are read).
  for (int y = 0; y < m_iEncPicHeight; y++)
  {
    for (int x = 0; x < m_iEncPicWidth; x++)
    {
      const size_t i = size_t(y) * stride + x;
      // m_fixedScratch still has to hold the output of xDecideFixedFilterClasses. Classes that are
      // not kept copy the unfiltered sample, which makes their target the plain source difference.
      m_fixedFilteredImage[i] = keep[alfClassOfCode(m_curClassCodeImage[y][x])] ? m_fixedScratch[i] : unfiltered[i];
    }
  }
}

// Builds a class map for each filter count by joining, pass by pass, the two groups whose union
// raises the minimum error least. Joins are never undone, so the map for 10 filters refines the
// one for 9. The work is done on copies, which leaves the per-class statistics whole.
void TEncAdaptiveLoopFilter::xGreedyMergeClasses(int count)
{
  const int n = ALF_NUM_CLASSES;
  int label[ALF_NUM_CLASSES];
  bool live[ALF_NUM_CLASSES];
  for (int c = 0; c < n; c++)
  {
    label[c] = c;
    live[c] = true;
    m_mergeEnergy[c] = m_workEnergy[c];
    std::memcpy(m_mergeVector[c], m_adjustedVector[c], sizeof(double) * size_t(count));
    for (int k = 0; k < count; k++)
    {
      std::memcpy(m_mergeMatrix[c][k], m_workMatrix[c][k], sizeof(double) * size_t(count));
    }
    m_mergeTable[n - 1][c] = c;
    m_mergeTable[0][c] = 0;
  }
  if (n < 3)
  {
    return;
  }
  double vector[ALF_NUM_POSITIONS];
  for (int groups = n; groups > 2; groups--)
  {
    double own[ALF_NUM_CLASSES];
    for (int i = 0; i < n; i++)
    {
      own[i] = live[i] ? minimumError(m_mergeMatrix[i], m_mergeVector[i], m_mergeEnergy[i], count) : 0.0;
    }
    int bestI = -1, bestJ = -1;
    double bestCost = 0;
    for (int i = 0; i < n; i++)
    {
      if (!live[i])
      {
        continue;
      }
      for (int j = i + 1; j < n; j++)
      {
        if (!live[j])
        {
          continue;
        }
        for (int k = 0; k < count; k++)
        {
          for (int l = 0; l < count; l++)
          {
            m_groupMatrix[k][l] = m_mergeMatrix[i][k][l] + m_mergeMatrix[j][k][l];
          }
          vector[k] = m_mergeVector[i][k] + m_mergeVector[j][k];
        }
        // Subtracting the groups' own errors gives the increase: two groups at 40 and 60 that
        // reach 130 together cost 30.
        const double cost =
          minimumError(m_groupMatrix, vector, m_mergeEnergy[i] + m_mergeEnergy[j], count) - own[i] - own[j];
        // The first pair among equal costs wins.
        if (bestI < 0 || cost < bestCost)
        {
          bestCost = cost;
          bestI = i;
          bestJ = j;
        }
      }
    }
    for (int k = 0; k < count; k++)
    {
      for (int l = 0; l < count; l++)
      {
        // The statistics of a union are plain sums. The joined group keeps the lower index, as j
        // starts above i.
        m_mergeMatrix[bestI][k][l] += m_mergeMatrix[bestJ][k][l];
      }
      m_mergeVector[bestI][k] += m_mergeVector[bestJ][k];
    }
    m_mergeEnergy[bestI] += m_mergeEnergy[bestJ];
    live[bestJ] = false;
    for (int c = 0; c < n; c++)
    {
      label[c] = label[c] == bestJ ? bestI : label[c];
    }
    // Filter indices 0, 1, ... go to the surviving labels in ascending order.
    int rank[ALF_NUM_CLASSES];
    int next = 0;
    for (int g = 0; g < n; g++)
    {
      // Ranks close the gap a retired label leaves: if the first pass joins 3 and 7, class 7
      // shares filter 3 and class 8 moves from filter 8 to 7.
      rank[g] = live[g] ? next++ : -1;
    }
    for (int c = 0; c < n; c++)
    {
      m_mergeTable[groups - 2][c] = rank[label[c]];
    }
  }
}

// Adds the filter of the group to the class's own fixed filter; a position outside the current
// shape keeps the fixed part alone. Merged classes can therefore still end with different filters.
void TEncAdaptiveLoopFilter::xExpandClassCoeffs(int shape)
{
  for (int c = 0; c < ALF_NUM_CLASSES; c++)
  {
    const int f = m_classToFilter[c];
    int* out = m_classCoeff[c];
    int sum = 0;
    for (int p = 0; p < ALF_NUM_POSITIONS; p++)
    {
      const int k9 = s_shapeCoeffNumber[0][p];
      const int ks = s_shapeCoeffNumber[shape][p];
      out[p] = k9 > 0 ? m_fixedCoeffInt[c][k9 - 1] + (ks > 0 ? m_groupCoeffInt[f][ks - 1] : 0) : 0;
      sum += p < ALF_CENTRE_POS ? 2 * out[p] : 0;
    }
    // The centre is derived from the others so that the total gain is 512: coefficients before the
    // centre summing to 60 give 512 - 120 = 392.
    out[ALF_CENTRE_POS] = 512 - sum;
  }
}

void TEncAdaptiveLoopFilter::loadClassCoeff16()
{
  for (int c = 0; c < ALF_NUM_CLASSES; c++)
  {
    for (int p = 0; p < ALF_NUM_POSITIONS; p++)
    {
      m_classCoeff16[c][p] = int16_t(m_classCoeff[c][p]);
    }
  }
}

void TEncAdaptiveLoopFilter::xFilterLumaPictureEnc(const Pel* unfiltered, Pel* out, int stride)
{
  loadClassCoeff16();
  m_classCodeRows = m_curClassCodeImage;
  filterPlane(out, unfiltered, &m_pcTrialParams, m_iEncPicHeight, m_iEncPicWidth, stride, COMPONENT_Y);
}

// Writes the outcome of xMergeClasses into the record. The bit counters run on params with their
// flag set to true, where the search passed false and m_pcMergeParams.
void TEncAdaptiveLoopFilter::xFinishFilterParams(int shape, int numFilters, AlfPictureParams* params,
                                                 TComSlice* slice)
{
  const int count = s_shapeNumCoeff[shape];
  params->filters_per_group = params->filters_per_group_diff = numFilters;
  params->zero_filters_flag = m_bZeroFilters;
  for (int i = 0; i < ALF_NUM_CLASSES; i++)
  {
    params->filter_coded[i] = m_bZeroFilters ? m_filterCodedFlags[i] : true;
  }
  xClassMergeBits(shape, numFilters, m_classToFilter, params, slice, m_fixedFilterIdx, m_bZeroFilters);
  params->num_coeff = count;
  params->pred_from_previous = 0;
  params->filter_shape = shape;
  if (m_bZeroFilters)
  {
    xCoeffBitsWithZeroFilters(m_codedCoeff, s_shapeTaps[shape] / 2, count, numFilters, m_filterCodedFlags, true,
                              params, slice);
  }
  else
  {
    xCoeffBitsPredicted(m_codedCoeff, s_shapeTaps[shape] / 2, count, numFilters, true, params, slice);
  }
}
