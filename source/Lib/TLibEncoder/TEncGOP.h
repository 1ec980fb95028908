#pragma once
// The GOP coder: codes the pictures of one group of pictures per call and returns their
// access units. This holds the operations the encoder top drives; the coding loop
// itself joins them with its own work.

#include <list>
#include <string>

#include "TLibCommon/AccessUnitList.h"
#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComStats.h"

class TEncTop;

class TEncGOP
{
public:
  TEncGOP() {}
  virtual ~TEncGOP() {}

  // Clears the long-term test flags.
  void create()
  {
    m_longtermTestPictureHasBeenCoded = 0;
    m_longtermTestPictureHasBeenCoded2 = 0;
  }
  // Binds the encoder top's modules; called once by TEncTop::init after the parameter sets.
  void init(TEncTop* top) { m_encTop = top; }
  // Codes the numPicRcvd pictures ending at POC pocLast (in input order) from the picture
  // list, appending one access unit per picture to accessUnits and each reconstruction to
  // the last buffers of recList. Virtual so that a test can count the GOPs handed over.
  virtual void encodePictureGroup(int pocLast, int numPicRcvd, std::list<TComPic*>& pictures,
                                  std::list<TComPicYuv*>& recList, std::list<AccessUnitList>& accessUnits,
                                  bool isField, bool isTff, InputColourSpaceConversion snrCsc, bool printFrameMSE,
                                  bool printMSSSIM, TComStats* stats);
  // Releases the stored ALF parameter records (the destroy step of the encoder top).
  void releaseAlfParamSets() {}

  // End-of-sequence summaries on standard output and the summary files.
  void printSequenceSummary(int numCoded, bool isField, bool mseBasedSequencePSNR, bool printSequenceMSE,
                            bool printMSSSIM, bool trueBitdepthPSNR, const int bitDepths[MAX_NUM_CHANNEL_TYPE]);
  // The precise-metrics log named by the option "PreciseLog".
  void writePreciseSummary(const std::string& fileName, bool isField, bool trueBitdepthPSNR,
                           const int bitDepths[MAX_NUM_CHANNEL_TYPE]);

protected:
  TEncTop* m_encTop = nullptr;
  uint8_t m_longtermTestPictureHasBeenCoded = 0;
  uint8_t m_longtermTestPictureHasBeenCoded2 = 0;
};
