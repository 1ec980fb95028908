#pragma once
// Rate control: the sequence model, one rate state per GOP and per picture. This holds
// the operations the encoder top drives; the models join them with their own work.

#include "TLibCommon/TypeDef.h"

class TEncRateCtrl;

// The rate state of one GOP, made by the encoder top for every GOP it hands over.
class TEncRcGop
{
public:
  TEncRcGop() {}
  virtual ~TEncRcGop() {}

  void create(TEncRateCtrl* rateCtrl, int numPictures)
  {
    m_rateCtrl = rateCtrl;
    m_numPictures = numPictures;
  }
  void destroy() { m_rateCtrl = nullptr; }

  int getNumPictures() const { return m_numPictures; }

private:
  TEncRateCtrl* m_rateCtrl = nullptr;
  int m_numPictures = 0;
};

class TEncRateCtrl
{
public:
  TEncRateCtrl() {}
  virtual ~TEncRateCtrl() {}

  // targetBitrate in bits per second, frameRate in pictures per second after temporal
  // subsampling; sizes in luma samples; gopList the configuration's GOP entries.
  void init(int /*totalFrames*/, int /*targetBitrate*/, int /*frameRate*/, int /*gopSize*/, int /*picWidth*/,
            int /*picHeight*/, int /*lcuWidth*/, int /*lcuHeight*/, int /*keepHierBits*/,
            bool /*useLCUSeparateModel*/, const GOPEntry* /*gopList*/)
  {
  }
  void destroy() {}

  // The QP the controller chose for the CTU being coded; the CU decision codes with it.
  int getCtuQp() const { return m_ctuQp; }
  void setCtuQp(int qp) { m_ctuQp = qp; }

  // The GOP being coded (not owned); null between GOPs.
  void setRCGOP(TEncRcGop* gop) { m_encRCGOP = gop; }
  TEncRcGop* getRCGOP() const { return m_encRCGOP; }

private:
  TEncRcGop* m_encRCGOP = nullptr;
  int m_ctuQp = 0;
};
