#pragma once
// Quality accumulator of one class of coded pictures (all, I, P, B, ...): sums of the
// per-picture PSNR, MSE, MS-SSIM and access-unit bits, and the summary outputs built
// from them: the block on standard output, the line of a summary file and the
// hexadecimal block of the precise log.

#include <cstdint>
#include <cstdio>
#include <string>

#include "TLibCommon/CommonDef.h"

// Peak sample value of a channel of bitDepth bits: 2^bd - 1 with true-bit-depth PSNR,
// else 255 scaled to the bit depth (255 << (bd - 8)).
int psnrPeakValue(int bitDepth, bool trueBitDepth);
// 10 log10(peak^2 x numSamples / ssd) in dB; 999.99 for a perfect match (ssd 0).
double psnrFromSsd(double ssd, double numSamples, int peak);

class TEncAnalyze
{
public:
  TEncAnalyze() : m_frameRate(0.0) { reset(); }
  virtual ~TEncAnalyze() {}

  // Adds one picture: PSNR in dB, bits of its access unit, MSE and MS-SSIM per
  // component (Y, Cb, Cr; zeros where not measured).
  void accumulatePicture(const double psnr[MAX_NUM_COMPONENT], double bits, const double mse[MAX_NUM_COMPONENT],
                         const double msssim[MAX_NUM_COMPONENT]);
  // Clears the sums and the count (not the frame rate).
  void reset();

  double getPsnr(ComponentID c) const { return m_psnrSum[c]; }
  double getMse(ComponentID c) const { return m_mseSum[c]; }
  double getMsssim(ComponentID c) const { return m_msssimSum[c]; }
  double getBits() const { return m_bits; }
  void setBits(double bits) { m_bits = bits; }
  uint32_t getNumPic() const { return m_numPics; }
  // Pictures per second of the class; the bit rate is derived from it.
  void setFrameRate(double frameRate) { m_frameRate = frameRate; }
  double getFrameRate() const { return m_frameRate; }

  // Weighted mean of the per-component average MSE (luma weight 4, each chroma
  // component 4 >> its subsampling shifts), with every component scaled to the larger
  // of the two bit depths, and the PSNR of that MSE at the larger bit depth's peak.
  // maxVal, when given, receives that peak. Zeros for a class without pictures.
  void combinedYuvPsnr(ChromaFormat format, double& psnrYuv, double& mseYuv, bool trueBitDepth,
                       const int bitDepths[MAX_NUM_CHANNEL_TYPE], int* maxVal = nullptr) const;
  // One summary block on standard output; type is the class letter ('a', 'i', ...).
  // Ends the program on a chroma format it does not know.
  void printAverages(char type, ChromaFormat format, bool printMSEBasedSNR, bool printSequenceMSE,
                     bool printMSSSIM, bool trueBitDepth, const int bitDepths[MAX_NUM_CHANNEL_TYPE]) const;
  // Appends one tab-separated line to the text file fileName. Ends the program when
  // the file cannot be opened or written.
  void writeSummaryLine(ChromaFormat format, bool printSequenceMSE, bool trueBitDepth,
                        const int bitDepths[MAX_NUM_CHANNEL_TYPE], const std::string& fileName) const;
  // The precise block: bit rate, PSNRs and YUV MSE as IEEE-754 bit patterns in hex,
  // and the peak value; no line end.
  void printHexTotals(FILE* file, ChromaFormat format, bool trueBitDepth,
                      const int bitDepths[MAX_NUM_CHANNEL_TYPE]) const;

private:
  // Bit rate in kbit/s; 0 without pictures.
  double bitRateKbps() const;
  // The sum divided by the picture count; 0 without pictures.
  double average(double sum) const;

  double m_psnrSum[MAX_NUM_COMPONENT];
  double m_bits;
  uint32_t m_numPics;
  double m_frameRate;
  double m_mseSum[MAX_NUM_COMPONENT];
  double m_msssimSum[MAX_NUM_COMPONENT];
};
