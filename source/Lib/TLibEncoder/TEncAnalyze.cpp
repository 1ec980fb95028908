/*
 * Keeps running sums of per-picture quality and bits, and turns them into averages only when a
 * report is asked for. accumulatePicture adds one picture to the sums; the const output methods
 * divide by the picture count, so reports can be made at any point without disturbing the totals.
 * combinedYuvPsnr supplies the joint YUV figures to all three outputs, while average and
 * bitRateKbps supply the others. The frame rate must be set before a bit rate is reported, since
 * it starts at 0 and reset leaves it alone.
 */
#include "TEncAnalyze.h"

#include <cmath>
#include <cstring>

int psnrPeakValue(int bitDepth, bool trueBitDepth)
{
  // With 10 bits the two conventions differ slightly: 1023 for the true peak, 255 << 2 = 1020 for
  // the scaled one. The scaled form needs a bitDepth of at least 8, as the shift count must not be
  // negative.
  return trueBitDepth ? (1 << bitDepth) - 1 : 255 << (bitDepth - 8);
}

double psnrFromSsd(double ssd, double numSamples, int peak)
{
  // Equals peak^2 / MSE with MSE = ssd / numSamples: an ssd of 100 over 100 samples is an MSE of
  // 1, about 48.13 dB at peak 255. The zero test keeps the division from yielding infinity.
  return ssd != 0.0 ? 10.0 * std::log10(double(peak) * double(peak) * numSamples / ssd) : 999.99;
}

namespace
{
// Does not return, so callers continue after the check with a known format and need no error path.
[[noreturn]] void unknownFormat()
{
  std::fprintf(stderr, "Unknown format during print out\n");
  std::fflush(stdout);
  std::exit(1);
}

bool isKnownFormat(ChromaFormat format)
{
  return format == CHROMA_400 || format == CHROMA_420 || format == CHROMA_422 || format == CHROMA_444;
}

uint64_t bitPattern(double value)
{
  uint64_t bits;
  // Copies the bytes, as reading a double through an integer pointer would break the aliasing
  // rules. 1.0 gives 3ff0000000000000, so the log shows differences that decimal rounding would
  // hide.
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}
}  // namespace

// PSNR is summed in dB, so its average is a mean of logarithms. That differs from the PSNR of the
// average MSE, which is why the MSE is summed alongside.
void TEncAnalyze::accumulatePicture(const double psnr[MAX_NUM_COMPONENT], double bits,
                                    const double mse[MAX_NUM_COMPONENT], const double msssim[MAX_NUM_COMPONENT])
{
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    m_psnrSum[c] += psnr[c];
    m_mseSum[c] += mse[c];
    m_msssimSum[c] += msssim[c];
  }
  m_bits += bits;
  m_numPics++;
}

void TEncAnalyze::reset()
{
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    m_psnrSum[c] = 0.0;
    m_mseSum[c] = 0.0;
    m_msssimSum[c] = 0.0;
  }
  m_bits = 0.0;
  m_numPics = 0;
}

// The guard gives an empty class 0 instead of a division by zero.
double TEncAnalyze::average(double sum) const { return m_numPics > 0 ? sum / double(m_numPics) : 0.0; }

// Bits per picture times pictures per second, over 1000: 100000 bits in 2 pictures at 50 per
// second give 100000 x 0.05 / 2 = 2500 kbit/s.
double TEncAnalyze::bitRateKbps() const { return average(m_bits * (m_frameRate / 1000.0)); }

void TEncAnalyze::combinedYuvPsnr(ChromaFormat format, double& psnrYuv, double& mseYuv, bool trueBitDepth,
                                  const int bitDepths[MAX_NUM_CHANNEL_TYPE], int* maxVal) const
{
  const int maxBitDepth = std::max(bitDepths[CHANNEL_TYPE_LUMA], bitDepths[CHANNEL_TYPE_CHROMA]);
  const int peak = psnrPeakValue(maxBitDepth, trueBitDepth);
  // Done before the early return below, so the caller gets the peak even for a class without
  // pictures.
  if (maxVal != nullptr)
  {
    *maxVal = peak;
  }
  psnrYuv = 0.0;
  mseYuv = 0.0;
  if (m_numPics == 0)
  {
    return;
  }

  double weightedMse = 0.0;
  int weightSum = 0;
  for (int c = 0; c < getNumberValidComponents(format); c++)
  {
    const ComponentID comp = ComponentID(c);
    // 4:2:0 gives weights 4, 1, 1 (sum 6), 4:2:2 gives 4, 2, 2 (sum 8) and 4:4:4 gives 4, 4, 4
    // (sum 12), in proportion to the sample counts. With 4:0:0 only luma enters.
    const int weight = 4 >> (getComponentScaleX(comp, format) + getComponentScaleY(comp, format));
    // An MSE is a squared quantity, so a depth difference counts twice: 8-bit luma beside 10-bit
    // chroma is shifted by 4 bits, a factor of 16. Using the larger depth keeps the shift from
    // going negative.
    const int scaleBits = 2 * (maxBitDepth - bitDepths[toChannelType(comp)]);
    weightedMse += weight * (m_mseSum[c] * double(1 << scaleBits) / double(m_numPics));
    weightSum += weight;
  }
  mseYuv = weightedMse / double(weightSum);
  psnrYuv = mseYuv != 0.0 ? 10.0 * std::log10(double(peak) * double(peak) / mseYuv) : 999.99;
}

void TEncAnalyze::printAverages(char type, ChromaFormat format, bool printMSEBasedSNR, bool printSequenceMSE,
                                bool printMSSSIM, bool trueBitDepth, const int bitDepths[MAX_NUM_CHANNEL_TYPE]) const
{
  // Checked before any output, so an unknown format leaves no partial block.
  if (!isKnownFormat(format))
  {
    unknownFormat();
  }
  double psnrYuv = 0.0;
  double mseYuv = 0.0;
  combinedYuvPsnr(format, psnrYuv, mseYuv, trueBitDepth, bitDepths);

  const int numPics = int(m_numPics);
  const double rate = bitRateKbps();
  const double y = average(m_psnrSum[COMPONENT_Y]);
  const double u = average(m_psnrSum[COMPONENT_Cb]);
  const double v = average(m_psnrSum[COMPONENT_Cr]);
  const double mY = average(m_msssimSum[COMPONENT_Y]);
  const double mU = average(m_msssimSum[COMPONENT_Cb]);
  const double mV = average(m_msssimSum[COMPONENT_Cr]);
  const double eY = average(m_mseSum[COMPONENT_Y]);
  const double eU = average(m_mseSum[COMPONENT_Cb]);
  const double eV = average(m_mseSum[COMPONENT_Cr]);

  // PSNR of the average MSE, per component.
  double fromMse[MAX_NUM_COMPONENT] = {};
  // The picture count is part of the loop condition, so an empty class skips the division and
  // keeps the zeros set above.
  for (int c = 0; c < MAX_NUM_COMPONENT && m_numPics > 0; c++)
  {
    // Each component uses the peak of its own channel type, unlike the YUV figure, which uses the
    // peak of the larger depth.
    const int peak = psnrPeakValue(bitDepths[toChannelType(ComponentID(c))], trueBitDepth);
    const double mse = m_mseSum[c] / double(m_numPics);
    fromMse[c] = m_mseSum[c] != 0.0 ? 10.0 * std::log10(double(peak) * double(peak) / mse) : 999.99;
  }

  // Luma alone is printed here; the chroma and YUV columns exist only in the block further down.
  if (format == CHROMA_400)
  {
    if (printMSEBasedSNR)
    {
      std::printf("         \tTotal Frames |   Bitrate     Y-PSNR");
      if (printMSSSIM)
      {
        std::printf("    Y-MS-SSIM");
      }
      std::printf(printSequenceMSE ? "    Y-MSE\n" : "\n");
      std::printf("Average: \t %8d    %c %12.4lf  %8.4lf", numPics, type, rate, y);
      if (printMSSSIM)
      {
        std::printf("    %1.6lf", mY);
      }
      if (printSequenceMSE)
      {
        std::printf("  %8.4lf\n", eY);
      }
      else
      {
        std::printf("\n");
      }
      std::printf("From MSE:\t %8d    %c %12.4lf  %8.4lf\n", numPics, type, rate, fromMse[COMPONENT_Y]);
    }
    else
    {
      std::printf("\tTotal Frames |   Bitrate     Y-PSNR");
      if (printMSSSIM)
      {
        std::printf("Y-MS-SSIM");
      }
      std::printf(printSequenceMSE ? "    Y-MSE\n" : "\n");
      std::printf("\t %8d    %c %12.4lf  %8.4lf", numPics, type, rate, y);
      if (printMSSSIM)
      {
        std::printf("%1.6lf", mY);
      }
      if (printSequenceMSE)
      {
        std::printf("  %8.4lf\n", eY);
      }
      else
      {
        std::printf("\n");
      }
    }
    return;
  }

  std::printf(printMSEBasedSNR ? "         \tTotal Frames |   Bitrate     Y-PSNR    U-PSNR    V-PSNR    YUV-PSNR "
                               : "\tTotal Frames |   Bitrate     Y-PSNR    U-PSNR    V-PSNR    YUV-PSNR ");
  if (printMSSSIM)
  {
    std::printf("   Y-MS-SSIM    U-MS-SSIM    V-MS-SSIM ");
  }
  std::printf(printSequenceMSE ? " Y-MSE     U-MSE     V-MSE    YUV-MSE \n" : "\n");
  // Both format strings consume the same arguments in the same order, so a column added to one
  // must be added to the other and to the heading.
  std::printf(printMSEBasedSNR ? "Average: \t %8d    %c %12.4lf  %8.4lf  %8.4lf  %8.4lf  %8.4lf"
                               : "\t %8d    %c %12.4lf  %8.4lf  %8.4lf  %8.4lf  %8.4lf",
              numPics, type, rate, y, u, v, psnrYuv);
  if (printMSSSIM)
  {
    std::printf("    %1.6lf     %1.6lf     %1.6lf ", mY, mU, mV);
  }
  if (printSequenceMSE)
  {
    std::printf("  %8.4lf  %8.4lf  %8.4lf  %8.4lf\n", eY, eU, eV, mseYuv);
  }
  else
  {
    std::printf("\n");
  }
  if (printMSEBasedSNR)
  {
    // The YUV column repeats the value of the row above, because psnrYuv is already derived from
    // averaged MSE.
    std::printf("From MSE:\t %8d    %c %12.4lf  %8.4lf  %8.4lf  %8.4lf  %8.4lf\n", numPics, type, rate,
                fromMse[COMPONENT_Y], fromMse[COMPONENT_Cb], fromMse[COMPONENT_Cr], psnrYuv);
  }
}

void TEncAnalyze::writeSummaryLine(ChromaFormat format, bool printSequenceMSE, bool trueBitDepth,
                                   const int bitDepths[MAX_NUM_CHANNEL_TYPE], const std::string& fileName) const
{
  // Comes before the file is opened, so an unknown format does not create or touch it.
  if (!isKnownFormat(format))
  {
    unknownFormat();
  }
  FILE* file = std::fopen(fileName.c_str(), "a");
  VEX_CHECK(file != nullptr, "Error: cannot open the summary file \"%s\" for appending", fileName.c_str());

  double psnrYuv = 0.0;
  double mseYuv = 0.0;
  combinedYuvPsnr(format, psnrYuv, mseYuv, trueBitDepth, bitDepths);
  const double rate = bitRateKbps();
  // A 4:0:0 line holds just the rate and the luma PSNR, whatever printSequenceMSE says.
  if (format == CHROMA_400)
  {
    std::fprintf(file, "%f\t %f\n", rate, average(m_psnrSum[COMPONENT_Y]));
  }
  else
  {
    std::fprintf(file, "%f\t %f\t %f\t %f\t %f", rate, average(m_psnrSum[COMPONENT_Y]),
                 average(m_psnrSum[COMPONENT_Cb]), average(m_psnrSum[COMPONENT_Cr]), psnrYuv);
    if (printSequenceMSE)
    {
      std::fprintf(file, "\t %f\t %f\t %f\t %f\n", average(m_mseSum[COMPONENT_Y]), average(m_mseSum[COMPONENT_Cb]),
                   average(m_mseSum[COMPONENT_Cr]), mseYuv);
    }
    else
    {
      std::fprintf(file, "\n");
    }
  }
  // The error flag has to be read while the stream is still open. fclose flushes the remaining
  // buffer and can fail by itself, for example on a full disk, so both results count.
  const bool failed = std::ferror(file) != 0;
  VEX_CHECK(std::fclose(file) == 0 && !failed, "Error: cannot write the summary file \"%s\"", fileName.c_str());
}

void TEncAnalyze::printHexTotals(FILE* file, ChromaFormat format, bool trueBitDepth,
                                 const int bitDepths[MAX_NUM_CHANNEL_TYPE]) const
{
  double psnrYuv = 0.0;
  double mseYuv = 0.0;
  int maxVal = 0;
  combinedYuvPsnr(format, psnrYuv, mseYuv, trueBitDepth, bitDepths, &maxVal);
  std::fprintf(file, "\tTotal Frames | %16s %16s %16s %16s %16s %6s\n", "Bitrate", "Y-PSNR", "U-PSNR", "V-PSNR",
               "YUV-MSE", "MAXVAL");
  // The casts match %llx on platforms where uint64_t is unsigned long. The class letter is fixed
  // to 'x' here.
  std::fprintf(file, "\t%9d    %c %016llx %016llx %016llx %016llx %016llx %6d", int(m_numPics), 'x',
               (unsigned long long)bitPattern(bitRateKbps()),
               (unsigned long long)bitPattern(average(m_psnrSum[COMPONENT_Y])),
               (unsigned long long)bitPattern(average(m_psnrSum[COMPONENT_Cb])),
               (unsigned long long)bitPattern(average(m_psnrSum[COMPONENT_Cr])),
               (unsigned long long)bitPattern(mseYuv), maxVal);
}
