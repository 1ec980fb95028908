#pragma once
// The encoder's SAO decision. Per picture: statistics of original minus deblocked
// sample per CTU, component, type and class; the picture-level enables (with the
// off-rate history of the GOP hierarchy); then CTU by CTU in raster order the
// parameters of least rate-distortion cost, rates counted by coding trial syntax
// through a CABAC bit counter, the chosen parameters stored in coded form in the
// picture's records and applied to the reconstruction as it goes.
//
// Costs: distortion in squared samples at 8-bit scale (shifted down by 2 (bit depth -
// 8)), rates in bits, lambda per component from the first slice.
//
// Sources: TEncSampleAdaptiveOffset.cpp (life cycle, statistics, enables, offsets of a
// type), TEncSampleAdaptiveOffsetRd.cpp (the saved coders and the CTU decision).
//
// The five saved coders: 0 the state at the start of the picture, 1 at the start of the
// current CTU, 2 after the best mode of the CTU so far, 3 after the merge flags (later
// after the best luma choice), 4 after the best trial of a mode. To load coder k is to
// copy its state into the go-on coder; to store into k the reverse.

#include "TLibCommon/TComSampleAdaptiveOffset.h"

class TComPic;
class TComSlice;
class TEncBinCABACCounter;
class TEncEntropy;
class TEncSbac;

// Statistics of one SAO type for one component of one CTU, per edge category (0..4)
// or band (0..31).
struct SaoStatistics
{
  int64_t diff[MAX_NUM_SAO_CLASSES];   // sum of original minus deblocked sample
  int64_t count[MAX_NUM_SAO_CLASSES];  // samples counted

  SaoStatistics() { reset(); }
  void reset()
  {
    std::fill_n(diff, MAX_NUM_SAO_CLASSES, 0);
    std::fill_n(count, MAX_NUM_SAO_CLASSES, 0);
  }
  void addSaoStatistics(const SaoStatistics& other)
  {
    for (int i = 0; i < MAX_NUM_SAO_CLASSES; i++)
    {
      diff[i] += other.diff[i];
      count[i] += other.count[i];
    }
  }
};

// The statistics of one CTU: [component][type].
struct SaoCtuStatistics
{
  SaoStatistics s[MAX_NUM_COMPONENT][NUM_SAO_TYPES];
};

static const int NUM_SAO_RD_CODERS = 5;
static const int NUM_SAO_OFF_RATE_DEPTHS = 7;  // hierarchy depths 0..6; deeper pictures use 6

class TEncSampleAdaptiveOffset : public TComSampleAdaptiveOffset
{
public:
  TEncSampleAdaptiveOffset();
  ~TEncSampleAdaptiveOffset() override;

  // After create: the statistics arrays (pre-deblocking ones too with the flag), the
  // saved coders, the off-rate history and the skip tables.
  void allocateEncoderData(bool preDeblockStatistics);
  void releaseEncoderData();

  void setEntropyCoder(TEncEntropy* entropyCoder) { m_pcEntropyCoder = entropyCoder; }
  // Takes the go-on coder (not owned) for the picture: the entropy coder's writer as its
  // auxiliary pointer, contexts for the slice, bit count reset, saved as coder 0.
  void initRdCoder(TEncSbac* goOnCoder, TComSlice* slice);

  // The whole decision of a picture after deblocking: sliceEnabled receives the
  // picture's component enables, the picture's records the coded parameters, the
  // reconstruction the filtered samples (PCM and lossless CUs still to be restored).
  void processPicture(TComPic* pic, bool sliceEnabled[MAX_NUM_COMPONENT], const double lambdas[MAX_NUM_COMPONENT],
                      bool testSaoDisableAtPictureLevel, double saoEncodingRate, double saoEncodingRateChroma,
                      bool preDeblockStatistics);

  // Statistics of every CTU of the picture from the original and the given
  // reconstruction: the normal pass, or (preDeblock) only what the normal pass leaves out.
  void collectStatistics(SaoCtuStatistics* statistics, const TComPicYuv* org, const TComPicYuv* rec,
                         const TComPic* pic, bool preDeblock);
  // Before deblocking: the pre-deblocking statistics of the reconstruction.
  void collectPreDeblockStatistics(const TComPic* pic);
  void addPreDeblockStatistics(SaoCtuStatistics* statistics) const;

  // The components SAO may use in the picture (from its first slice).
  void decidePictureEnables(const TComPic* pic, bool enables[MAX_NUM_COMPONENT], double saoEncodingRate,
                            double saoEncodingRateChroma);
  // Coded offsets of one type from its statistics, with the band position of a band
  // offset (0 for the edge types).
  void deriveTypeOffsets(ComponentID compID, int bitDepth, int typeIdc, const SaoStatistics& statistics,
                         int offsets[MAX_NUM_SAO_CLASSES], int& bandPosition) const;
  // The mean f rounded half away from zero at the 8-bit scale of the offsets.
  static int roundSaoOffset(int bitDepth, double f);
  // The candidates from the initial offset towards 0 (0 excluded): the cheapest one,
  // or 0 when none costs less than lambda. bestDistortion and bestCost are written only
  // when a candidate is taken.
  static int xSearchBestOffset(int typeIdc, double lambda, int initialOffset, int64_t count, int64_t diff, int shift,
                               int offsetShift, int64_t& bestDistortion, double& bestCost, int maxMagnitude);
  // The change of the squared error when offset o (applied form) is added to count
  // samples whose differences sum to diff.
  static int64_t saoDistortion(int64_t count, int offset, int64_t diff, int shift)
  {
    return ((count * offset - 2 * diff) * offset) >> shift;
  }
  // The distortion change of applied offsets of a type.
  static int64_t estimateOffsetDistortion(int bitDepth, int typeIdc, int bandPosition, const int* offsets,
                                          const SaoStatistics& statistics);

  // ---- read by tests ----
  const SaoCtuStatistics* getCtuStatistics() const { return m_ctuStatistics; }
  int getSkipColumnsRight(ComponentID compID, int typeIdc) const { return m_skipColumnsRight[compID][typeIdc]; }
  int getSkipRowsBottom(ComponentID compID, int typeIdc) const { return m_skipRowsBottom[compID][typeIdc]; }
  double getSaoOffRate(ComponentID compID, int depth) const { return m_saoOffRate[compID][depth]; }
  void setSaoOffRate(ComponentID compID, int depth, double rate) { m_saoOffRate[compID][depth] = rate; }
  void setLambdas(const double lambdas[MAX_NUM_COMPONENT]) { std::copy_n(lambdas, int(MAX_NUM_COMPONENT), m_lambda); }

private:
  // CTU by CTU in raster order: coded parameters, applied parameters and the filtered
  // CTU (from src into rec).
  void decideCtuParams(TComPic* pic, bool enables[MAX_NUM_COMPONENT], const SaoCtuStatistics* statistics,
                       const TComPicYuv* src, TComPicYuv* rec, SaoCtuParams* appliedParams, SaoCtuParams* codedParams,
                       bool testSaoDisableAtPictureLevel, double saoEncodingRate, double saoEncodingRateChroma);
  // Costs are normalised by lambda: bits plus distortion / lambda.
  void decideNewParams(const int bitDepths[MAX_NUM_CHANNEL_TYPE], SaoCtuParams* candidates[2],
                       const bool enables[MAX_NUM_COMPONENT], const SaoCtuStatistics& statistics,
                       SaoCtuParams& result, double& cost);
  void decideMergeParams(const int bitDepths[MAX_NUM_CHANNEL_TYPE], SaoCtuParams* candidates[2],
                         const bool enables[MAX_NUM_COMPONENT], const SaoCtuStatistics& statistics,
                         SaoCtuParams& result, double& cost);
  void loadCoder(int k);
  void storeCoder(int k);
  uint32_t writtenBits();
  // The five statistics of a block of one component.
  void collectCtuStatistics(ComponentID compID, const Pel* rec, int recStride, const Pel* org, int orgStride,
                            int width, int height, const SaoNeighbours& nb, SaoStatistics* statistics,
                            bool preDeblock, int bitDepth);

  TEncSbac* m_rdCoders[NUM_SAO_RD_CODERS];
  TEncSbac* m_pcRdGoOnCoder;
  TEncBinCABACCounter* m_rdBinCounters[NUM_SAO_RD_CODERS];
  double m_lambda[MAX_NUM_COMPONENT];
  SaoCtuStatistics* m_ctuStatistics;
  SaoCtuStatistics* m_preDeblockStatistics;
  double m_saoOffRate[MAX_NUM_COMPONENT][NUM_SAO_OFF_RATE_DEPTHS];
  int m_lastIrapPoc;
  int m_skipColumnsRight[MAX_NUM_COMPONENT][NUM_SAO_TYPES];
  int m_skipRowsBottom[MAX_NUM_COMPONENT][NUM_SAO_TYPES];
  TEncEntropy* m_pcEntropyCoder;
};
