#pragma once
// Rate control by the R-lambda model lambda = alpha x bpp^beta (bpp: bits per luma
// pixel), QP = 4.2005 ln(lambda) + 13.7122. The controller spreads the target bit rate
// over GOPs, pictures and CTUs ("LCUs" below), turns each budget into a lambda and a QP,
// and adapts alpha and beta from the bits each CTU and picture actually cost.
// Bit budgets are whole bits; sequence and GOP budgets are 64-bit because the target
// rate times the number of frames passes 32 bits at ordinary rates.

#include <cstdint>
#include <list>
#include <vector>

#include "TLibCommon/TypeDef.h"

class TEncRateCtrl;

// The frame rate rate control works with: the input rate after temporal subsampling,
// rounded. The configuration checks refuse values below 1.
inline int rateControlFrameRate(int frameRate, unsigned temporalSubsampleRatio)
{
  return int(double(frameRate) / double(temporalSubsampleRatio) + 0.5);
}

// One R-lambda model.
struct TRCParameter
{
  double m_alpha = 0.0;
  double m_beta = 0.0;
};

// The rate state of one CTU of a picture.
struct TRCLCU
{
  int m_actualBits = 0;
  int m_QP = 0;
  int m_targetBits = 0;
  double m_lambda = 0.0;
  double m_bitWeight = 1.0;
  int m_numberOfPixel = 0;  // the CTU's luma area inside the picture
  double m_costIntra = 0.0;
  int m_targetBitsLeft = 0;  // intra: target bits of this CTU and every later one
};

// The sequence state: budgets, the per-position ratios and levels, and the models.
class TEncRcSequence
{
public:
  // Adaptation steps of alpha and beta for a target of targetBpp bits per pixel.
  static void alphaBetaSteps(double targetBpp, double& alphaUpdate, double& betaUpdate);

  void create(int totalFrames, int targetBitrate, int frameRate, int GOPSize, int picWidth, int picHeight,
              int LCUWidth, int LCUHeight, int numberOfLevel, bool useLCUSeparateModel, int adaptiveBit);
  void destroy();
  void initBitsRatio(const std::vector<int>& bitsRatio);
  void initGOPID2Level(const std::vector<int>& GOPID2Level);
  // Level 0 (intra) starts from alpha 6.7542, beta 1.786, every other level from alpha
  // 3.2003, beta -1.367.
  void initPictureModels();
  // Every CTU model of a level starts as the level's picture model.
  void initLCUModels();
  void updateAfterPicture(int64_t bits);

  int getTotalFrames() const { return m_totalFrames; }
  int getTargetRate() const { return m_targetRate; }
  int getFrameRate() const { return m_frameRate; }
  int getGOPSize() const { return m_GOPSize; }
  int getPicWidth() const { return m_picWidth; }
  int getPicHeight() const { return m_picHeight; }
  int getLCUWidth() const { return m_LCUWidth; }
  int getLCUHeight() const { return m_LCUHeight; }
  int getNumberOfLevel() const { return m_numberOfLevel; }
  int getAverageBits() const { return m_averageBits; }
  int getNumPixel() const { return m_numberOfPixel; }
  int64_t getTargetBits() const { return m_targetBits; }
  int getNumberOfLCU() const { return m_numberOfLCU; }
  int getFramesLeft() const { return m_framesLeft; }
  int64_t getBitsLeft() const { return m_bitsLeft; }
  double getTargetBpp() const { return m_targetBpp; }
  double getAlphaUpdate() const { return m_alphaUpdate; }
  double getBetaUpdate() const { return m_betaUpdate; }
  bool getUseLCUSeparateModel() const { return m_useLCUSeparateModel; }
  int getAdaptiveBits() const { return m_adaptiveBit; }
  double getLastLambda() const { return m_lastLambda; }
  void setLastLambda(double lambda) { m_lastLambda = lambda; }
  // Bits left per frame left.
  int getLeftAverageBits() const;

  int getGOPID2Level(int ID) const;
  int getBitRatio(int idx) const;
  void setBitRatio(int idx, int ratio);
  TRCParameter getPicPara(int level) const;
  void setPicPara(int level, const TRCParameter& para);
  TRCParameter getLCUPara(int level, int LCUIdx) const;
  void setLCUPara(int level, int LCUIdx, const TRCParameter& para);

private:
  int m_totalFrames = 0;
  int m_targetRate = 0;  // bits per second
  int m_frameRate = 0;
  int m_GOPSize = 0;
  int m_picWidth = 0;
  int m_picHeight = 0;
  int m_LCUWidth = 0;
  int m_LCUHeight = 0;
  int m_numberOfLevel = 0;
  int m_averageBits = 0;  // target bits per frame
  int m_numberOfPixel = 0;
  int64_t m_targetBits = 0;
  int m_numberOfLCU = 0;
  std::vector<int> m_bitsRatio;    // [GOP position]
  std::vector<int> m_GOPID2Level;  // [GOP position]
  std::vector<TRCParameter> m_picPara;               // [level]
  std::vector<std::vector<TRCParameter>> m_LCUPara;  // [level][CTU], separate model only
  int m_framesLeft = 0;
  int64_t m_bitsLeft = 0;
  double m_targetBpp = 0.0;
  double m_alphaUpdate = 0.0;
  double m_betaUpdate = 0.0;
  bool m_useLCUSeparateModel = false;
  int m_adaptiveBit = 0;
  double m_lastLambda = 0.0;  // smoothed lambda of level-1 pictures
};

// The rate state of one GOP, made by the encoder top for every GOP it hands over.
class TEncRcGop
{
public:
  // Lambda that makes sum_i a_i x lambda^b_i equal targetBpp: bisection from 100 in
  // [0.1, 10000], at most 20 steps, the result clipped to that range.
  static double solveLambdaEquation(double targetBpp, const std::vector<double>& coeffA,
                                    const std::vector<double>& coeffB);

  void create(TEncRateCtrl* rateCtrl, int numPictures);
  void destroy();
  void updateAfterPicture(int64_t bits);

  TEncRcSequence* getSequence() const { return m_encRCSeq; }
  int getNumPic() const { return m_numPic; }
  int64_t getTargetBits() const { return m_targetBits; }
  int getPicLeft() const { return m_picLeft; }
  int64_t getBitsLeft() const { return m_bitsLeft; }
  int getTargetBitInGOP(int i) const { return m_picTargetBitInGOP.at(size_t(i)); }

private:
  // Re-derives the sequence's bit ratios from the last lambda (KeepHierarchicalBit 2).
  void xAdaptiveBitRatios(int64_t targetBits);

  TEncRcSequence* m_encRCSeq = nullptr;
  std::vector<int> m_picTargetBitInGOP;
  int m_numPic = 0;
  int64_t m_targetBits = 0;
  int m_picLeft = 0;
  int64_t m_bitsLeft = 0;
};

// The rate state of one picture; kept in the controller's list of previous pictures
// once coded.
class TEncRcPicture
{
public:
  void create(TEncRcSequence* encRCSeq, TEncRcGop* encRCGOP, int frameLevel,
              const std::list<TEncRcPicture*>& listPreviousPictures);
  void destroy();

  double estimatePictureLambda(const std::list<TEncRcPicture*>& listPreviousPictures, SliceType sliceType);
  int estimatePictureQp(double lambda, const std::list<TEncRcPicture*>& listPreviousPictures) const;
  // The intra picture's budget from its cost and bits, the average bits left per frame;
  // an overspent sequence (bits <= 0) gets the floor of 200 bits.
  int refineIntraTargetBits(int bits) const;
  void initLcuIntraTargets();

  double lcuTargetBpp(SliceType sliceType);
  double lcuLambdaFromBpp(double bpp) const;
  int lcuQpFromLambda(double lambda, int picQp) const;
  // Intra CTUs: lambda from the CTU's cost, QP within 2 of picQp and 1 of the last CTU.
  double clipLcuLambda(double bpp, int picQp, int& qp) const;
  void updateAfterLcu(int LCUIdx, int bits, int QP, double lambda, bool updateLCUParameter);

  double averageLcuQp() const;
  double averageLcuLambda() const;
  void updateModelAfterPicture(int actualHeaderBits, int actualTotalBits, double averageQP, double averageLambda,
                               SliceType sliceType);

  int getFrameLevel() const { return m_frameLevel; }
  int getNumberOfPixel() const { return m_numberOfPixel; }
  int getNumberOfLCU() const { return m_numberOfLCU; }
  int getTargetBits() const { return m_targetBits; }
  // Sets the target and the bits left for the picture's data.
  void setTargetBits(int bits)
  {
    m_targetBits = bits;
    m_bitsLeft = bits;
  }
  int getEstHeaderBits() const { return m_estHeaderBits; }
  int getLCULeft() const { return m_LCULeft; }
  int getBitsLeft() const { return m_bitsLeft; }
  int getPixelsLeft() const { return m_pixelsLeft; }
  int getLCUCoded() const { return m_numberOfLCU - m_LCULeft; }
  TRCLCU& getLCU(int LCUIdx) { return m_LCUs.at(size_t(LCUIdx)); }
  const TRCLCU& getLCU(int LCUIdx) const { return m_LCUs.at(size_t(LCUIdx)); }
  double getEstimatedLambda() const { return m_estPicLambda; }
  int getPicEstQP() const { return m_estPicQP; }
  void setPicEstQP(int QP) { m_estPicQP = QP; }
  double getTotalIntraCost() const { return m_totalCostIntra; }
  void setTotalIntraCost(double cost) { m_totalCostIntra = cost; }
  double getRemainingIntraCost() const { return m_remainingCostIntra; }
  int getPicActualHeaderBits() const { return m_picActualHeaderBits; }
  int getPicActualBits() const { return m_picActualBits; }
  int getPicActualQP() const { return m_picQP; }
  double getPicActualLambda() const { return m_picLambda; }

private:
  int xEstPicTargetBits() const;
  int xEstPicHeaderBits(const std::list<TEncRcPicture*>& listPreviousPictures) const;
  TRCParameter xLcuModel(int LCUIdx) const;

  TEncRcSequence* m_encRCSeq = nullptr;
  TEncRcGop* m_encRCGOP = nullptr;
  int m_frameLevel = 0;
  int m_numberOfPixel = 0;
  int m_numberOfLCU = 0;
  int m_targetBits = 0;
  int m_estHeaderBits = 0;
  double m_estPicLambda = 100.0;
  int m_estPicQP = 0;
  int m_LCULeft = 0;
  int m_bitsLeft = 0;
  int m_pixelsLeft = 0;
  std::vector<TRCLCU> m_LCUs;
  int m_picActualHeaderBits = 0;
  double m_totalCostIntra = 0.0;
  double m_remainingCostIntra = 0.0;
  int m_picActualBits = 0;
  int m_picQP = 0;  // average CTU QP rounded, RC_INVALID_QP when none
  double m_picLambda = 0.0;
};

class TEncRateCtrl
{
public:
  static constexpr int RC_INVALID_QP = -999;
  static constexpr double RC_INVALID_LAMBDA = -1.0;
  // Pictures kept beyond the newest one in the list of previous pictures.
  static constexpr size_t RC_MAX_PIC_LIST_SIZE = 32;

  TEncRateCtrl() {}
  virtual ~TEncRateCtrl() { destroy(); }
  TEncRateCtrl(const TEncRateCtrl&) = delete;
  TEncRateCtrl& operator=(const TEncRateCtrl&) = delete;

  // targetBitrate in bits per second, frameRate in pictures per second after temporal
  // subsampling; sizes in luma samples; gopList the GOPSize entries of the
  // configuration. Prints a notice and allocates flat when KeepHierarchicalBit asks for
  // a hierarchy this GOP structure has no tables for.
  void init(int totalFrames, int targetBitrate, int frameRate, int GOPSize, int picWidth, int picHeight,
            int LCUWidth, int LCUHeight, int keepHierBits, bool useLCUSeparateModel, const GOPEntry* gopList);
  void destroy();

  // A new picture state of frameLevel becomes the current one.
  void initRCPic(int frameLevel);
  // The current picture joins the list of previous pictures, which keeps the newest 33.
  void pushPreviousPicture(TEncRcPicture* pic);

  TEncRcSequence* getRCSeq() const;
  TEncRcGop* getRCGOP() const;
  TEncRcPicture* getRCPic() const;
  bool hasRCPic() const { return m_encRCPic != nullptr; }
  const std::list<TEncRcPicture*>& getPicList() const { return m_listRCPictures; }

  // The QP the controller chose for the CTU being coded; the CU decision codes with it.
  int getCtuQp() const { return m_ctuQp; }
  void setCtuQp(int qp) { m_ctuQp = qp; }

  // The GOP being coded (not owned); null between GOPs.
  void setRCGOP(TEncRcGop* gop) { m_encRCGOP = gop; }

  // A lambda about to set a slice or CTU coding: ends the run with an internal error
  // when it is not finite, so that no stream is coded from a poisoned model.
  static double requireFiniteLambda(double lambda, const char* where);

private:
  TEncRcSequence* m_encRCSeq = nullptr;
  TEncRcGop* m_encRCGOP = nullptr;
  TEncRcPicture* m_encRCPic = nullptr;
  std::list<TEncRcPicture*> m_listRCPictures;
  int m_ctuQp = 0;
};
