#pragma once
// A reference picture set: the pictures, relative to the current one, that stay
// referenced. Entries 0 .. neg-1 are the short-term pictures before the current one
// (delta POC < 0), then the positive ones, then the long-term pictures.

#include <vector>

#include "CommonDef.h"

class TComReferencePictureSet
{
public:
  TComReferencePictureSet() {}
  virtual ~TComReferencePictureSet() {}

  int getNumberOfPictures() const { return m_numberOfPictures; }
  void setNumberOfPictures(int n) { m_numberOfPictures = n; }
  int getNumberOfNegativePictures() const { return m_numberOfNegativePictures; }
  void setNumberOfNegativePictures(int n) { m_numberOfNegativePictures = n; }
  int getNumberOfPositivePictures() const { return m_numberOfPositivePictures; }
  void setNumberOfPositivePictures(int n) { m_numberOfPositivePictures = n; }
  int getNumberOfLongtermPictures() const { return m_numberOfLongtermPictures; }
  void setNumberOfLongtermPictures(int n) { m_numberOfLongtermPictures = n; }

  int getDeltaPOC(int i) const { return m_deltaPOC[entry(i)]; }
  void setDeltaPOC(int i, int deltaPOC) { m_deltaPOC[entry(i)] = deltaPOC; }
  int getPOC(int i) const { return m_POC[entry(i)]; }
  void setPOC(int i, int poc) { m_POC[entry(i)] = poc; }
  bool getUsed(int i) const { return m_used[entry(i)]; }
  void setUsed(int i, bool used) { m_used[entry(i)] = used; }

  bool getInterRPSPrediction() const { return m_interRPSPrediction; }
  void setInterRPSPrediction(bool b) { m_interRPSPrediction = b; }
  int getDeltaRIdxMinus1() const { return m_deltaRIdxMinus1; }
  void setDeltaRIdxMinus1(int x) { m_deltaRIdxMinus1 = x; }
  int getDeltaRPS() const { return m_deltaRPS; }
  void setDeltaRPS(int x) { m_deltaRPS = x; }
  int getNumRefIdc() const { return m_numRefIdc; }
  void setNumRefIdc(int x) { m_numRefIdc = x; }
  // 0 not present, 1 present and used, 2 present and unused.
  int getRefIdc(int i) const
  {
    assert(i >= 0 && i < MAX_NUM_REF_PICS + 1);
    return m_refIdc[i];
  }
  void setRefIdc(int i, int refIdc)
  {
    assert(i >= 0 && i < MAX_NUM_REF_PICS + 1);
    m_refIdc[i] = refIdc;
  }

  // Long-term entries: identified by the full POC (MSBs included) when set.
  bool getCheckLTMSBPresent(int i) const { return m_bCheckLTMSB[entry(i)]; }
  void setCheckLTMSBPresent(int i, bool b) { m_bCheckLTMSB[entry(i)] = b; }
  int getPocLSBLT(int i) const { return m_pocLSBLT[entry(i)]; }
  void setPocLSBLT(int i, int x) { m_pocLSBLT[entry(i)] = x; }
  int getDeltaPocMSBCycleLT(int i) const { return m_deltaPOCMSBCycleLT[entry(i)]; }
  void setDeltaPocMSBCycleLT(int i, int x) { m_deltaPOCMSBCycleLT[entry(i)] = x; }
  bool getDeltaPocMSBPresentFlag(int i) const { return m_deltaPocMSBPresentFlag[entry(i)]; }
  void setDeltaPocMSBPresentFlag(int i, bool b) { m_deltaPocMSBPresentFlag[entry(i)] = b; }

  // Sorts the short-term entries so that the negative ones run from -1 outward
  // (nearest first) and the positive ones from +1 outward; used flags move with
  // their entries.
  void orderDeltaPOCs();

private:
  static int entry(int i)
  {
    assert(i >= 0 && i < MAX_NUM_REF_PICS);
    return i;
  }

  int m_numberOfPictures = 0;
  int m_numberOfNegativePictures = 0;
  int m_numberOfPositivePictures = 0;
  int m_numberOfLongtermPictures = 0;
  int m_deltaPOC[MAX_NUM_REF_PICS] = {};
  int m_POC[MAX_NUM_REF_PICS] = {};
  bool m_used[MAX_NUM_REF_PICS] = {};
  bool m_interRPSPrediction = false;
  int m_deltaRIdxMinus1 = 0;
  int m_deltaRPS = 0;
  int m_numRefIdc = 0;
  int m_refIdc[MAX_NUM_REF_PICS + 1] = {};
  bool m_bCheckLTMSB[MAX_NUM_REF_PICS] = {};
  int m_pocLSBLT[MAX_NUM_REF_PICS] = {};
  int m_deltaPOCMSBCycleLT[MAX_NUM_REF_PICS] = {};
  bool m_deltaPocMSBPresentFlag[MAX_NUM_REF_PICS] = {};
};

// The short-term reference picture sets of an SPS, by set index.
class TComRPSList
{
public:
  TComRPSList() {}
  virtual ~TComRPSList() {}

  // Resizes the list; new sets are empty.
  void create(int numberOfReferencePictureSets) { m_referencePictureSets.resize(size_t(numberOfReferencePictureSets)); }

  TComReferencePictureSet* getReferencePictureSet(int rpsIdx)
  {
    assert(rpsIdx >= 0 && rpsIdx < getNumberOfReferencePictureSets());
    return &m_referencePictureSets[size_t(rpsIdx)];
  }
  const TComReferencePictureSet* getReferencePictureSet(int rpsIdx) const
  {
    assert(rpsIdx >= 0 && rpsIdx < getNumberOfReferencePictureSets());
    return &m_referencePictureSets[size_t(rpsIdx)];
  }
  int getNumberOfReferencePictureSets() const { return int(m_referencePictureSets.size()); }

private:
  std::vector<TComReferencePictureSet> m_referencePictureSets;
};
