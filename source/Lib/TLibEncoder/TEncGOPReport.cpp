// Quality reports of the GOP coder: the report line of every coded picture and of every
// interlaced frame, the accumulators behind the summaries, MS-SSIM, access-unit bits,
// the rate variation measure, the end-of-sequence summaries and the precise log.

#include <cmath>
#include <ctime>

#include "AnnexBwrite.h"
#include "TEncGOP.h"
#include "TEncTop.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComRom.h"
#include "TLibVideoIO/TVideoIOYuv.h"

namespace
{
// Sum of squared differences of two planes (strides in samples); 64-bit, so a whole
// picture of 16-bit samples cannot overflow.
uint64_t planeSsd(const Pel* org, int orgStride, const Pel* rec, int recStride, int width, int height)
{
  uint64_t ssd = 0;
  for (int y = 0; y < height; y++, org += orgStride, rec += recStride)
  {
    for (int x = 0; x < width; x++)
    {
      const int64_t diff = int64_t(org[x]) - int64_t(rec[x]);
      ssd += uint64_t(diff * diff);
    }
  }
  return ssd;
}

// The same with every squared difference weighted by the luma-level weight of the
// co-located original luma sample (subsampling shifts sx, sy of the component).
double planeWeightedSsd(const Pel* org, int orgStride, const Pel* rec, int recStride, int width, int height,
                        const Pel* orgLuma, int lumaStride, int sx, int sy)
{
  double wssd = 0.0;
  for (int y = 0; y < height; y++, org += orgStride, rec += recStride)
  {
    // Maps a component row to its luma row: with both shifts 1, as in 4:2:0, chroma sample (5, 3)
    // takes its weight from luma sample (10, 6).
    const Pel* lumaRow = orgLuma + (y << sy) * lumaStride;
    for (int x = 0; x < width; x++)
    {
      // The sample value is the table index, so values outside the table use its first or last
      // weight.
      const int level = Clip3(0, LUMA_LEVEL_WEIGHT_TABLE_SIZE - 1, int(lumaRow[x << sx]));
      const double diff = double(org[x]) - double(rec[x]);
      wssd += diff * diff * g_lumaLevelWeights[level];
    }
  }
  return wssd;
}

// A reconstruction mapped back into the colour space of the true original; the
// picture itself when no conversion is configured.
class RecInOriginalSpace
{
public:
  // Keeps a pointer to the caller's picture, which must outlive this object unless a conversion
  // replaces it with the member picture.
  RecInOriginalSpace(const TComPicYuv* rec, InputColourSpaceConversion csc) : m_rec(rec)
  {
    if (csc != IPCOLOURSPACE_UNCHANGED)
    {
      const int width = rec->getWidth(COMPONENT_Y);
      const int height = rec->getHeight(COMPONENT_Y);
      m_converted.create(width, height, rec->getChromaFormat(), width, height, 0, false);
      convertColourSpace(*rec, m_converted, csc, false);
      m_rec = &m_converted;
    }
  }
  // Runs destroy on the member picture even when no conversion created it.
  ~RecInOriginalSpace() { m_converted.destroy(); }
  // Copying is disabled because m_rec may point at this object's own m_converted; a copied pointer
  // would refer to the other object's picture.
  RecInOriginalSpace(const RecInOriginalSpace&) = delete;
  RecInOriginalSpace& operator=(const RecInOriginalSpace&) = delete;

  const TComPicYuv& get() const { return *m_rec; }

private:
  const TComPicYuv* m_rec;
  TComPicYuv m_converted;
};

// Must be given the same conversion setting as RecInOriginalSpace, so that both sides of a
// comparison are in the same colour space.
const TComPicYuv& referenceOriginal(const TComPic& pic, InputColourSpaceConversion csc)
{
  return csc != IPCOLOURSPACE_UNCHANGED ? *pic.getPicYuvTrueOrg() : *pic.getPicYuvOrg();
}

// Weight rows of the scales: row S - 1 holds the exponents of scales 0 .. S - 1.
const double MS_SSIM_WEIGHTS[5][5] = { { 1.0 },
                                        { 0.1356, 0.8644 },
                                        { 0.0711, 0.4530, 0.4760 },
                                        { 0.0517, 0.3295, 0.3462, 0.2726 },
                                        { 0.0448, 0.2856, 0.3001, 0.2363, 0.1333 } };
// The window centre 5 and the scale limits 22, 44, 88 and 176 in computeMsSsim follow from this
// size and must change with it.
const int SSIM_WINDOW = 11;

// The NAL types that never count in the reported bits.
bool isSeiNalUnit(NalUnitType type) { return type == NAL_UNIT_PREFIX_SEI || type == NAL_UNIT_SUFFIX_SEI; }

// The PSNR block of a report line and, when asked for, its MS-SSIM and MSE blocks.
void printQualityBlocks(const double psnr[MAX_NUM_COMPONENT], const double msssim[MAX_NUM_COMPONENT],
                        const double mse[MAX_NUM_COMPONENT], bool printMSSSIM, bool printFrameMSE)
{
  // All three components are printed even for a luma-only picture; the callers zero their arrays,
  // so missing components show as 0.
  std::printf(" [Y %6.4lf dB    U %6.4lf dB    V %6.4lf dB]", psnr[COMPONENT_Y], psnr[COMPONENT_Cb],
              psnr[COMPONENT_Cr]);
  if (printMSSSIM)
  {
    std::printf(" [MS-SSIM Y %1.6lf    U %1.6lf    V %1.6lf]", msssim[COMPONENT_Y], msssim[COMPONENT_Cb],
                msssim[COMPONENT_Cr]);
  }
  if (printFrameMSE)
  {
    std::printf(" [Y MSE %6.4lf  U MSE %6.4lf  V MSE %6.4lf]", mse[COMPONENT_Y], mse[COMPONENT_Cb],
                mse[COMPONENT_Cr]);
  }
}
}  // namespace

// Multiplies the mean similarity of up to five scales, each raised to its weight. Every scale
// contributes the contrast and structure term, the last one also the luminance term. Identical
// planes give 1.
double TEncGOP::computeMsSsim(const Pel* org, int orgStride, const Pel* rec, int recStride, int width, int height,
                              int bitDepth)
{
  // A plane smaller than the window has no valid position, so the result is 0 rather than a
  // division by zero.
  if (width < SSIM_WINDOW || height < SSIM_WINDOW)
  {
    return 0.0;
  }
  const int minSide = std::min(width, height);
  // Each limit is 11 times a power of two, so the shorter side still holds a full window at the
  // coarsest scale: 176 >> 4 = 11 with five scales, and a side of 100 gets four scales, ending at
  // 12.
  const int numScales = minSide < 22 ? 1 : minSide < 44 ? 2 : minSide < 88 ? 3 : minSide < 176 ? 4 : 5;

  double window[SSIM_WINDOW][SSIM_WINDOW];
  double windowSum = 0.0;
  for (int y = 0; y < SSIM_WINDOW; y++)
  {
    for (int x = 0; x < SSIM_WINDOW; x++)
    {
      // A Gaussian of standard deviation 1.5 centred on sample (5, 5); the divisor is 2 * 1.5 *
      // 1.5 = 4.5.
      window[y][x] = std::exp(-double((x - 5) * (x - 5) + (y - 5) * (y - 5)) / 4.5);
      windowSum += window[y][x];
    }
  }
  for (auto& row : window)
  {
    for (double& w : row)
    {
      // Makes the weights sum to 1, so the weighted sums below are true means and need no further
      // division.
      w /= windowSum;
    }
  }

  const double maxValue = double((1 << bitDepth) - 1);
  // These constants keep the quotients defined in flat or black areas. At 8 bits they are 2.55
  // squared = 6.5025 and 7.65 squared = 58.5225.
  const double c1 = (0.01 * maxValue) * (0.01 * maxValue);
  const double c2 = (0.03 * maxValue) * (0.03 * maxValue);

  // Scale s is stored with (width >> s) as its row length.
  std::vector<double> orgScale(size_t(width) * height);
  std::vector<double> recScale(orgScale.size());
  for (int y = 0; y < height; y++)
  {
    for (int x = 0; x < width; x++)
    {
      orgScale[size_t(y) * width + x] = org[y * orgStride + x];
      recScale[size_t(y) * width + x] = rec[y * recStride + x];
    }
  }

  double result = 1.0;
  int scaleWidth = width;
  int scaleHeight = height;
  for (int s = 0; s < numScales; s++)
  {
    if (s > 0)
    {
      const int prevWidth = scaleWidth;
      // Shifting the original size gives the same result as halving the previous one each time; an
      // odd last column or row is dropped, so 45 columns become 22.
      scaleWidth = width >> s;
      scaleHeight = height >> s;
      for (int y = 0; y < scaleHeight; y++)
      {
        for (int x = 0; x < scaleWidth; x++)
        {
          // The previous scale is averaged in place. This works because the write position never
          // passes samples that are still to be read, but it needs rows and columns visited in
          // ascending order and the source indexed with the previous width.
          const size_t a = size_t(2 * y) * prevWidth + 2 * x;
          const size_t b = a + prevWidth;
          orgScale[size_t(y) * scaleWidth + x] =
            (orgScale[a] + orgScale[a + 1] + orgScale[b] + orgScale[b + 1]) / 4.0;
          recScale[size_t(y) * scaleWidth + x] =
            (recScale[a] + recScale[a + 1] + recScale[b] + recScale[b + 1]) / 4.0;
        }
      }
    }

    const bool lastScale = s == numScales - 1;
    double sum = 0.0;
    // Counts only positions where the window lies fully inside the plane: a width of 22 gives 12.
    const int positionsX = scaleWidth - SSIM_WINDOW + 1;
    const int positionsY = scaleHeight - SSIM_WINDOW + 1;
    for (int py = 0; py < positionsY; py++)
    {
      for (int px = 0; px < positionsX; px++)
      {
        double muO = 0.0, muR = 0.0, sumOO = 0.0, sumRR = 0.0, sumOR = 0.0;
        for (int wy = 0; wy < SSIM_WINDOW; wy++)
        {
          // Rows are packed at the current scale's width, not at the width of the full-size plane.
          const double* o = &orgScale[size_t(py + wy) * scaleWidth + px];
          const double* r = &recScale[size_t(py + wy) * scaleWidth + px];
          for (int wx = 0; wx < SSIM_WINDOW; wx++)
          {
            const double w = window[wy][wx];
            muO += w * o[wx];
            muR += w * r[wx];
            sumOO += w * o[wx] * o[wx];
            sumRR += w * r[wx] * r[wx];
            sumOR += w * o[wx] * r[wx];
          }
        }
        // Variance and covariance are obtained as the mean of products minus the product of means,
        // which avoids a second pass over the window.
        const double varO = sumOO - muO * muO;
        const double varR = sumRR - muR * muR;
        const double covar = sumOR - muO * muR;
        double value = (2.0 * covar + c2) / (varO + varR + c2);
        if (lastScale)
        {
          // Luminance is compared only at the coarsest scale; at the finer ones the value stays
          // the contrast and structure term.
          value *= (2.0 * muO * muR + c1) / (muO * muO + muR * muR + c1);
        }
        sum += value;
      }
    }
    const double scaleValue = sum / (double(positionsX) * double(positionsY));
    // The weight row depends on the number of scales in use, so a small picture uses exponents
    // meant for its own scale count. With one scale the exponent is 1 and the mean is returned as
    // it is.
    result *= std::pow(scaleValue, MS_SSIM_WEIGHTS[numScales - 1][s]);
  }
  return result;
}

// Returns the size of the access unit in bits, with start codes but without SEI units. The verbose
// listing still prints the SEI units, so its sizes can add up to more than the result.
unsigned TEncGOP::accessUnitBits(const AccessUnitList& accessUnit, unsigned verboseness)
{
  unsigned numBytes = 0;
  bool first = true;
  for (const NALUnitEBSP* nalu : accessUnit)
  {
    const unsigned naluBytes = unsigned(nalu->m_nalUnitData.str().size());
    if (verboseness > 0)
    {
      std::printf("*** %6s numBytesInNALunit: %u\n", getNalUnitTypeName(nalu->m_nalUnitType), naluBytes);
    }
    if (!isSeiNalUnit(nalu->m_nalUnitType))
    {
      // The start code length depends on the unit type and on whether the unit opens the access
      // unit.
      numBytes += naluBytes + startCodeBytes(nalu->m_nalUnitType, first);
    }
    // Cleared after any unit, SEI included, so a unit that follows a leading SEI is not treated as
    // the first.
    first = false;
  }
  return numBytes * 8;
}

// Measures each component, feeds the accumulators for the summaries and prints one report line. It
// must run once per coded picture, since the final summary asserts that the accumulated count
// matches the number coded.
void TEncGOP::reportPictureQuality(TComPic* pic, const TComPicYuv* rec, const AccessUnitList& accessUnit,
                                   double encTimeSeconds, InputColourSpaceConversion snrCsc, bool printFrameMSE,
                                   bool printMSSSIM)
{
  const TEncCfg& cfg = *m_encTop;
  const RecInOriginalSpace recPic(rec, snrCsc);
  const TComPicYuv& recon = recPic.get();
  const TComPicYuv& org = referenceOriginal(*pic, snrCsc);
  const TComSPS& sps = *pic->getSlice(0)->getSPS();
  const bool weighted = cfg.getLumaLevelToDeltaQPMapping().mode > LUMALVL_TO_DQP_DISABLED;

  // Zeroed because components beyond the valid ones are never written but are still accumulated
  // and printed.
  double psnr[MAX_NUM_COMPONENT] = {};
  double mse[MAX_NUM_COMPONENT] = {};
  double wpsnr[MAX_NUM_COMPONENT] = {};
  double wmse[MAX_NUM_COMPONENT] = {};
  double msssim[MAX_NUM_COMPONENT] = {};
  for (int c = 0; c < recon.getNumberValidComponents(); c++)
  {
    const ComponentID comp = ComponentID(c);
    const int sx = recon.getComponentScaleX(comp);
    const int sy = recon.getComponentScaleY(comp);
    // Padding columns are left out of the measurement. The padding is in luma samples, so 8
    // columns become 4 for a chroma plane of half width.
    const int width = recon.getWidth(comp) - (cfg.getPad(0) >> sx);
    // A field carries half of the frame's padding rows: 8 rows of frame padding are 4 in a field,
    // and 2 in its chroma when that is halved vertically.
    const int height = recon.getHeight(comp) - ((cfg.getPad(1) >> (pic->isField() ? 1 : 0)) >> sy);
    const double size = double(width) * double(height);
    const int peak = psnrPeakValue(sps.getBitDepth(toChannelType(comp)), cfg.getTrueBitdepthPSNR());

    const Pel* orgPlane = org.getPlaneOrigin(comp);
    const Pel* recPlane = recon.getPlaneOrigin(comp);
    const int orgStride = org.getStride(comp);
    const int recStride = recon.getStride(comp);
    const double ssd = double(planeSsd(orgPlane, orgStride, recPlane, recStride, width, height));
    psnr[c] = psnrFromSsd(ssd, size, peak);
    mse[c] = ssd / size;
    if (weighted)
    {
      // The weights come from the original's luma plane for every component, chroma included.
      const double wssd = planeWeightedSsd(orgPlane, orgStride, recPlane, recStride, width, height,
                                           org.getPlaneOrigin(COMPONENT_Y), org.getStride(COMPONENT_Y), sx, sy);
      wpsnr[c] = psnrFromSsd(wssd, size, peak);
      wmse[c] = wssd / size;
    }
    if (printMSSSIM)
    {
      msssim[c] = computeMsSsim(orgPlane, orgStride, recPlane, recStride, width, height,
                                cfg.getBitDepth(toChannelType(comp)));
    }
  }

  const unsigned bits = accessUnitBits(accessUnit, cfg.getSummaryVerboseness());
  // Kept in the order pictures are reported; computeRateVariation later reads this list.
  m_accessUnitBits.push_back(int(bits));

  const TComSlice* slice = pic->getSlice(0);
  m_gcAnalyzeAll.accumulatePicture(psnr, bits, mse, msssim);
  if (weighted)
  {
    m_gcAnalyzeWPSNR.accumulatePicture(wpsnr, bits, wmse, msssim);
  }
  char typeLetter = 'B';
  switch (slice->getSliceType())
  {
  case I_SLICE:
    m_gcAnalyzeI.accumulatePicture(psnr, bits, mse, msssim);
    typeLetter = 'I';
    break;
  case P_SLICE:
    m_gcAnalyzeP.accumulatePicture(psnr, bits, mse, msssim);
    typeLetter = 'P';
    break;
  default:
    m_gcAnalyzeB.accumulatePicture(psnr, bits, mse, msssim);
    break;
  }
  // Drops just the picture with POC 0 from this total; later intra pictures still count.
  if (pic->getPOC() > 0)
  {
    m_gcAnalyzeExcludingFirst.accumulatePicture(psnr, bits, mse, msssim);
  }
  if (!slice->isReferenced())
  {
    // Lower case marks a picture that is not used for reference: 'B' becomes 'b'.
    typeLetter = char(typeLetter - 'A' + 'a');
  }

  std::printf("POC %4d TId: %1d ( %c-SLICE, nQP %d QP %d ) %10d bits", slice->getPOC(), int(slice->getTLayer()),
              typeLetter, slice->getSliceQpBase(), slice->getSliceQp(), int(bits));
  printQualityBlocks(psnr, msssim, mse, printMSSSIM, printFrameMSE);
  if (weighted)
  {
    std::printf(" [WY %6.4lf dB    WU %6.4lf dB    WV %6.4lf dB]", wpsnr[COMPONENT_Y], wpsnr[COMPONENT_Cb],
                wpsnr[COMPONENT_Cr]);
  }
  std::printf(" [ET %5.0f ]", encTimeSeconds);
  for (int list = 0; list < 2; list++)
  {
    std::printf(" [L%d ", list);
    for (int refIdx = 0; refIdx < slice->getNumRefIdx(RefPicList(list)); refIdx++)
    {
      // Reference POCs are printed relative to the last IDR picture: with an IDR at 32, a
      // reference at POC 40 shows as 8.
      std::printf("%d ", slice->getRefPOC(RefPicList(list), refIdx) - slice->getLastIDR());
    }
    std::printf("]");
  }
}

// Measures two fields as one frame by pooling their squared errors, then adds the result to the
// field-pair accumulator and prints it. Both fields must have the same chroma format and plane
// sizes.
void TEncGOP::reportInterlacedFrameQuality(TComPic* firstField, TComPic* secondField, const TComPicYuv* firstRec,
                                           const TComPicYuv* secondRec, InputColourSpaceConversion snrCsc,
                                           bool printFrameMSE, bool printMSSSIM)
{
  const TEncCfg& cfg = *m_encTop;
  const RecInOriginalSpace rec0(firstRec, snrCsc);
  const RecInOriginalSpace rec1(secondRec, snrCsc);
  const TComPicYuv* recFields[2] = { &rec0.get(), &rec1.get() };
  const TComPicYuv* orgFields[2] = { &referenceOriginal(*firstField, snrCsc),
                                     &referenceOriginal(*secondField, snrCsc) };
  const TComSPS& sps = *firstField->getSlice(0)->getSPS();

  assert(recFields[0]->getChromaFormat() == recFields[1]->getChromaFormat() &&
         "apcPicRecFields[0]->getChromaFormat()==apcPicRecFields[1]->getChromaFormat()");
  double psnr[MAX_NUM_COMPONENT] = {};
  double mse[MAX_NUM_COMPONENT] = {};
  double msssim[MAX_NUM_COMPONENT] = {};
  for (int c = 0; c < recFields[0]->getNumberValidComponents(); c++)
  {
    const ComponentID comp = ComponentID(c);
    assert(recFields[0]->getWidth(comp) == recFields[1]->getWidth(comp) &&
           "apcPicRecFields[0]->getWidth(ch)==apcPicRecFields[1]->getWidth(ch)");
    assert(recFields[0]->getHeight(comp) == recFields[1]->getHeight(comp) &&
           "apcPicRecFields[0]->getHeight(ch)==apcPicRecFields[1]->getHeight(ch)");
    const int sx = recFields[0]->getComponentScaleX(comp);
    const int sy = recFields[0]->getComponentScaleY(comp);
    const int width = recFields[0]->getWidth(comp) - (cfg.getPad(0) >> sx);
    // The vertical padding is halved unconditionally here, because both inputs are fields.
    const int height = recFields[0]->getHeight(comp) - ((cfg.getPad(1) >> 1) >> sy);
    const double size = double(width) * double(height);
    const int peak = psnrPeakValue(sps.getBitDepth(toChannelType(comp)), cfg.getTrueBitdepthPSNR());

    double ssd = 0.0;
    for (int f = 0; f < 2; f++)
    {
      const Pel* orgPlane = orgFields[f]->getPlaneOrigin(comp);
      const Pel* recPlane = recFields[f]->getPlaneOrigin(comp);
      ssd += double(planeSsd(orgPlane, orgFields[f]->getStride(comp), recPlane, recFields[f]->getStride(comp),
                             width, height));
      if (printMSSSIM)
      {
        // MS-SSIM cannot be pooled like squared error, so the frame value is the mean of the two
        // field values.
        msssim[c] += 0.5 * computeMsSsim(orgPlane, orgFields[f]->getStride(comp), recPlane,
                                         recFields[f]->getStride(comp), width, height,
                                         cfg.getBitDepth(toChannelType(comp)));
      }
    }
    // The error sum covers both fields, hence twice the sample count. This is the PSNR of the
    // pooled error, not the mean of two PSNR values: field errors of 10 and 30 per sample count as
    // 20.
    psnr[c] = psnrFromSsd(ssd, 2.0 * size, peak);
    mse[c] = ssd / (2.0 * size);
  }
  // No bits are recorded here; printSequenceSummary fills in the total before printing.
  m_gcAnalyzeAllField.accumulatePicture(psnr, 0.0, mse, msssim);

  // Fields 2k and 2k + 1 both divide to k, so the frame number does not depend on which field
  // comes second: POC 6 and 7 both give 3.
  std::printf("\n                                      Interlaced frame %d:", secondField->getPOC() / 2);
  printQualityBlocks(psnr, msssim, mse, printMSSSIM, printFrameMSE);
}

// Reports the picture and, for field coding, also the whole frame once its other field is coded.
// If the partner is not coded yet, only the picture line is printed and the frame is left to the
// partner's own call.
void TEncGOP::reportGopQuality(bool isField, bool isTff, int gopIndex, TComPic* pic,
                               const AccessUnitList& accessUnit, TComPicList& pictures, double encTimeSeconds,
                               InputColourSpaceConversion snrCsc, bool printFrameMSE, bool printMSSSIM)
{
  reportPictureQuality(pic, pic->getPicYuvRec(), accessUnit, encTimeSeconds, snrCsc, printFrameMSE, printMSSSIM);
  if (!isField)
  {
    return;
  }

  // The other field of the frame, once it is coded.
  const int poc = pic->getPOC();
  // Stays 0 for POC 1, whose partner is POC 0.
  int partnerPoc = 0;
  // The first field has no coded partner yet; its frame is reported when POC 1 arrives.
  if (poc == 0)
  {
    return;
  }
  if (poc != 1)
  {
    // Looks up the partner by its position in the GOP structure: for POC 12 coded from the entry
    // with POC 4, the entry with POC 5 must be marked as encoded, and the partner is POC 13.
    const int entryPoc = m_encTop->getGOPEntry(gopIndex).m_POC + (poc % 2 == 0 ? 1 : -1);
    // Stays false when no GOP entry has the partner's POC, so such a picture gets no frame report.
    bool partnerCoded = false;
    for (int i = 0; i < m_iGopSize; i++)
    {
      const GOPEntry& entry = m_encTop->getGOPEntry(i);
      if (entry.m_POC == entryPoc)
      {
        partnerCoded = entry.m_isEncoded;
        break;
      }
    }
    if (!partnerCoded)
    {
      return;
    }
    partnerPoc = poc % 2 == 0 ? poc + 1 : poc - 1;
  }

  TComPic* partner = nullptr;
  for (TComPic* candidate : pictures)
  {
    if (candidate->getPOC() == partnerPoc)
    {
      partner = candidate;
      break;
    }
  }
  // A partner that is no longer in the picture list means the frame line is skipped without an
  // error.
  if (partner == nullptr)
  {
    return;
  }
  // True for a top field in top-first order and for a bottom field in bottom-first order, so the
  // pair is passed on in display order whichever was coded last.
  const bool currentFirst = pic->isTopField() == isTff;
  TComPic* first = currentFirst ? pic : partner;
  TComPic* second = currentFirst ? partner : pic;
  reportInterlacedFrameQuality(first, second, first->getPicYuvRec(), second->getPicYuvRec(), snrCsc, printFrameMSE,
                               printMSSSIM);
}

// Simulates a buffer filled by each picture's bits and drained at a moving average, and returns
// the spread of its level relative to the average rate. It returns 0 where the measure does not
// apply: a GOP size other than 1, all-intra coding, or 8 pictures or fewer.
double TEncGOP::computeRateVariation() const
{
  const TEncCfg& cfg = *m_encTop;
  if (cfg.getGOPSize() != 1 || cfg.getIntraPeriod() == 1 || cfg.getFramesToBeEncoded() <= 8)
  {
    return 0.0;
  }
  const int n = int(m_accessUnitBits.size());
  // Checked apart from the configured frame count, because fewer pictures may have been recorded.
  if (n - 8 <= 0)
  {
    return 0.0;
  }
  const std::vector<int>& r = m_accessUnitBits;
  // Buffer level B[i] of a buffer drained at the 8-picture moving average RL[i].
  std::vector<double> buffer(size_t(n), 0.0);
  double rateSum = 0.0;
  double bufferSum = 0.0;
  // The bounds keep the window from i - 4 to i + 3 within entries 1 to n - 1, so the first picture
  // is never used. The loop visits n - 8 pictures, the count used for the averages.
  for (int i = 5; i <= n - 4; i++)
  {
    double movingSum = 0.0;
    for (int k = i - 4; k <= i + 3; k++)
    {
      movingSum += r[k];
    }
    // The level starts from buffer[4], which is 0. If seven pictures in the window have 1000 bits
    // and the current one 1800, the average is 1100 and the level rises by 700.
    buffer[i] = buffer[i - 1] + r[i] - movingSum / 8.0;
    rateSum += r[i];
    bufferSum += buffer[i];
  }
  const double count = double(n - 8);
  const double rateAvg = rateSum / count;
  const double bufferAvg = bufferSum / count;
  double variance = 0.0;
  for (int i = 5; i <= n - 4; i++)
  {
    variance += (buffer[i] - bufferAvg) * (buffer[i] - bufferAvg);
  }
  const double sigma = std::sqrt(variance / count);
  // The check avoids dividing by zero when the pictures in the range have no bits.
  return rateAvg != 0.0 ? sigma / rateAvg * std::sqrt(7.2) : 0.0;
}

void TEncGOP::printCodingProgress(int numCoded) const
{
  // The time is processor time used by the process, not elapsed time. It goes to stderr, apart
  // from the report on stdout.
  std::fprintf(stderr, "Coded picture %d of %d (%.3f sec.)\n", numCoded, m_encTop->getFramesToBeEncoded(),
               double(std::clock()) / CLOCKS_PER_SEC);
}

// Sets the rates first, then prints the averages over all pictures and by slice type, followed by
// the optional weighted, file and interlaced summaries. Bit rates depend on these rates, so they
// must be set before any averages are printed.
void TEncGOP::printSequenceSummary(int numCoded, bool isField, bool mseBasedSequencePSNR, bool printSequenceMSE,
                                   bool printMSSSIM, bool trueBitdepthPSNR, const int bitDepths[MAX_NUM_CHANNEL_TYPE])
{
  assert(uint32_t(numCoded) == m_gcAnalyzeAll.getNumPic() && "uiNumAllPicCoded == m_gcAnalyzeAll.getNumPic()");
  (void)numCoded;
  const TEncCfg& cfg = *m_encTop;
  const ChromaFormat format = cfg.getChromaFormatIdc();
  const bool weighted = cfg.getLumaLevelToDeltaQPMapping().mode > LUMALVL_TO_DQP_DISABLED;
  const double frameRate = double(cfg.getFrameRate()) / double(cfg.getTemporalSubsampleRatio());
  // In field coding each accumulated picture is a field, so the rate doubles: 50 frames per second
  // subsampled by 2 gives 25 frames and 50 fields.
  const double pictureRate = frameRate * (isField ? 2.0 : 1.0);

  m_gcAnalyzeAll.setFrameRate(pictureRate);
  m_gcAnalyzeI.setFrameRate(pictureRate);
  m_gcAnalyzeP.setFrameRate(pictureRate);
  m_gcAnalyzeB.setFrameRate(pictureRate);
  if (weighted)
  {
    m_gcAnalyzeWPSNR.setFrameRate(pictureRate);
  }

  const struct
  {
    const char* heading;
    const TEncAnalyze& analyze;
    char type;
  } blocks[] = {
    { "\n\nSUMMARY --------------------------------------------------------\n", m_gcAnalyzeAll, 'a' },
    { "\n\nI Slices--------------------------------------------------------\n", m_gcAnalyzeI, 'i' },
    { "\n\nP Slices--------------------------------------------------------\n", m_gcAnalyzeP, 'p' },
    { "\n\nB Slices--------------------------------------------------------\n", m_gcAnalyzeB, 'b' },
  };
  for (const auto& block : blocks)
  {
    std::printf("%s", block.heading);
    block.analyze.printAverages(block.type, format, mseBasedSequencePSNR, printSequenceMSE, printMSSSIM,
                                trueBitdepthPSNR, bitDepths);
  }
  if (weighted)
  {
    std::printf("\n\nWPSNR SUMMARY---------------------------------------------------\n");
    // MSE and MS-SSIM output are switched off for the weighted block whatever the caller asked
    // for.
    m_gcAnalyzeWPSNR.printAverages('w', format, mseBasedSequencePSNR, false, false, trueBitdepthPSNR, bitDepths);
  }

  const std::string& summaryFile = cfg.getSummaryOutFilename();
  if (!summaryFile.empty())
  {
    m_gcAnalyzeAll.writeSummaryLine(format, printSequenceMSE, trueBitdepthPSNR, bitDepths, summaryFile);
  }
  const std::string& picFileBase = cfg.getSummaryPicFilenameBase();
  if (!picFileBase.empty())
  {
    m_gcAnalyzeI.writeSummaryLine(format, printSequenceMSE, trueBitdepthPSNR, bitDepths, picFileBase + "I.txt");
    m_gcAnalyzeP.writeSummaryLine(format, printSequenceMSE, trueBitdepthPSNR, bitDepths, picFileBase + "P.txt");
    m_gcAnalyzeB.writeSummaryLine(format, printSequenceMSE, trueBitdepthPSNR, bitDepths, picFileBase + "B.txt");
  }

  if (isField)
  {
    // Each entry of this accumulator is a pair of fields, so it takes the frame rate without
    // doubling.
    m_gcAnalyzeAllField.setFrameRate(frameRate);
    // The pairs were accumulated with zero bits, so the total is taken from the per-field
    // accumulator, which has counted both fields.
    m_gcAnalyzeAllField.setBits(m_gcAnalyzeAll.getBits());
    std::printf("\n\nSUMMARY INTERLACED ---------------------------------------------\n");
    m_gcAnalyzeAllField.printAverages('a', format, mseBasedSequencePSNR, printSequenceMSE, printMSSSIM,
                                      trueBitdepthPSNR, bitDepths);
    if (!summaryFile.empty())
    {
      m_gcAnalyzeAllField.writeSummaryLine(format, printSequenceMSE, trueBitdepthPSNR, bitDepths, summaryFile);
    }
  }

  std::printf("\nRVM: %.3lf\n", computeRateVariation());
}

// Writes the totals twice, with and without POC 0, to a log file opened for overwriting.
void TEncGOP::writePreciseSummary(const std::string& fileName, bool isField, bool trueBitdepthPSNR,
                                  const int bitDepths[MAX_NUM_CHANNEL_TYPE])
{
  const TEncCfg& cfg = *m_encTop;
  const ChromaFormat format = cfg.getChromaFormatIdc();
  const double pictureRate =
    double(cfg.getFrameRate()) * (isField ? 2.0 : 1.0) / double(cfg.getTemporalSubsampleRatio());
  // The rates are set again here, so this does not rely on printSequenceSummary; that method never
  // sets the rate of the accumulator that excludes the first picture.
  m_gcAnalyzeAll.setFrameRate(pictureRate);
  m_gcAnalyzeExcludingFirst.setFrameRate(pictureRate);

  FILE* file = std::fopen(fileName.c_str(), "w");
  VEX_CHECK(file != nullptr, "Error: cannot open the precise log \"%s\" for writing", fileName.c_str());
  std::fprintf(file, "\n\nPrecise All --------------------------------------------------------\n");
  m_gcAnalyzeAll.printHexTotals(file, format, trueBitdepthPSNR, bitDepths);
  std::fprintf(file, "\n");
  std::fprintf(file, "\n\nPrecise Excluding First --------------------------------------------------------\n");
  m_gcAnalyzeExcludingFirst.printHexTotals(file, format, trueBitdepthPSNR, bitDepths);
  std::fprintf(file, "\n");
  // The error state must be read before the file is closed, as the stream cannot be used
  // afterwards.
  const bool failed = std::ferror(file) != 0;
  // Closing comes first in the condition so that it happens even after a failed write. It also
  // flushes buffered data, so a full disk may only show up here.
  VEX_CHECK(std::fclose(file) == 0 && !failed, "Error: cannot write the precise log \"%s\"", fileName.c_str());
}
