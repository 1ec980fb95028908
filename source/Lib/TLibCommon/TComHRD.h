/*
 * Holds decoder buffer and picture timing parameters as plain values, in the form in which they
 * are coded. TimingInfo and TComHRD are independent of each other; a user that needs both reads
 * them separately. TComHRD keeps stream-wide fields itself and one HRDSubLayerInfo per temporal
 * layer, and its layer accessors go through subLayer(), cpbIdx() and kindIdx(), which assert the
 * index before the array is touched. No setter checks its value or updates a related field, so
 * keeping flags, counts and tables consistent is up to the caller.
 */
#pragma once
// Hypothetical reference decoder parameters and the timing information that the VPS
// and the VUI carry.

#include "CommonDef.h"

// Timing of the coded pictures: a clock tick is numUnitsInTick / timeScale seconds.
class TimingInfo
{
public:
  TimingInfo() {}
  // Declaring the destructor suppresses the implicit move operations, so a move of this object
  // falls back to a member-wise copy.
  virtual ~TimingInfo() {}

  bool getTimingInfoPresentFlag() const { return m_timingInfoPresentFlag; }
  void setTimingInfoPresentFlag(bool b) { m_timingInfoPresentFlag = b; }
  uint32_t getNumUnitsInTick() const { return m_numUnitsInTick; }
  void setNumUnitsInTick(uint32_t x) { m_numUnitsInTick = x; }
  uint32_t getTimeScale() const { return m_timeScale; }
  void setTimeScale(uint32_t x) { m_timeScale = x; }
  bool getPocProportionalToTimingFlag() const { return m_pocProportionalToTimingFlag; }
  void setPocProportionalToTimingFlag(bool b) { m_pocProportionalToTimingFlag = b; }
  int getNumTicksPocDiffOneMinus1() const { return m_numTicksPocDiffOneMinus1; }
  // Takes the value already reduced by one; nothing is subtracted here.
  void setNumTicksPocDiffOneMinus1(int x) { m_numTicksPocDiffOneMinus1 = x; }

private:
  bool m_timingInfoPresentFlag = false;
  // With the defaults a tick lasts 1001 / 60000 s, about 16.68 ms, which gives roughly 59.94 ticks
  // per second.
  uint32_t m_numUnitsInTick = 1001;
  uint32_t m_timeScale = 60000;
  bool m_pocProportionalToTimingFlag = false;
  // Has meaning only while m_pocProportionalToTimingFlag is set; the stored 0 then stands for one
  // tick per POC step.
  int m_numTicksPocDiffOneMinus1 = 0;
};

// The HRD parameters of one temporal sub-layer; CPB tables are [CPB][0 NAL, 1 VCL].
struct HRDSubLayerInfo
{
  bool fixedPicRateFlag = false;
  bool fixedPicRateWithinCvsFlag = false;
  // Stored minus 1, so the default 0 stands for a duration of one clock tick.
  uint32_t picDurationInTcMinus1 = 0;
  bool lowDelayHrdFlag = false;
  // Stored minus 1: 0 means one CPB, and the largest value the tables below can serve is
  // MAX_CPB_CNT - 1. Entries beyond the count still exist and keep their zeros until written.
  uint32_t cpbCntMinus1 = 0;
  uint32_t bitRateValueMinus1[MAX_CPB_CNT][2] = {};
  // This and the next two tables lack the Minus1 suffix, yet the accessors that reach them carry
  // it. The accessors copy the number unchanged, so what is stored here is the value minus 1.
  uint32_t cpbSizeValue[MAX_CPB_CNT][2] = {};
  uint32_t ducpbSizeValue[MAX_CPB_CNT][2] = {};
  uint32_t duBitRateValue[MAX_CPB_CNT][2] = {};
  bool cbrFlag[MAX_CPB_CNT][2] = {};
};

// Copying a TComHRD copies the tables of all MAX_TLAYER layers, because they are held by value in
// m_HRD.
class TComHRD
{
public:
  TComHRD() {}
  virtual ~TComHRD() {}

  bool getNalHrdParametersPresentFlag() const { return m_nalHrdParametersPresentFlag; }
  void setNalHrdParametersPresentFlag(bool b) { m_nalHrdParametersPresentFlag = b; }
  bool getVclHrdParametersPresentFlag() const { return m_vclHrdParametersPresentFlag; }
  void setVclHrdParametersPresentFlag(bool b) { m_vclHrdParametersPresentFlag = b; }
  bool getSubPicCpbParamsPresentFlag() const { return m_subPicCpbParamsPresentFlag; }
  void setSubPicCpbParamsPresentFlag(bool b) { m_subPicCpbParamsPresentFlag = b; }
  uint32_t getTickDivisorMinus2() const { return m_tickDivisorMinus2; }
  void setTickDivisorMinus2(uint32_t x) { m_tickDivisorMinus2 = x; }
  uint32_t getDuCpbRemovalDelayLengthMinus1() const { return m_duCpbRemovalDelayLengthMinus1; }
  void setDuCpbRemovalDelayLengthMinus1(uint32_t x) { m_duCpbRemovalDelayLengthMinus1 = x; }
  bool getSubPicCpbParamsInPicTimingSEIFlag() const { return m_subPicCpbParamsInPicTimingSEIFlag; }
  void setSubPicCpbParamsInPicTimingSEIFlag(bool b) { m_subPicCpbParamsInPicTimingSEIFlag = b; }
  uint32_t getDpbOutputDelayDuLengthMinus1() const { return m_dpbOutputDelayDuLengthMinus1; }
  void setDpbOutputDelayDuLengthMinus1(uint32_t x) { m_dpbOutputDelayDuLengthMinus1 = x; }
  uint32_t getBitRateScale() const { return m_bitRateScale; }
  void setBitRateScale(uint32_t x) { m_bitRateScale = x; }
  uint32_t getCpbSizeScale() const { return m_cpbSizeScale; }
  void setCpbSizeScale(uint32_t x) { m_cpbSizeScale = x; }
  uint32_t getDuCpbSizeScale() const { return m_ducpbSizeScale; }
  void setDuCpbSizeScale(uint32_t x) { m_ducpbSizeScale = x; }
  uint32_t getInitialCpbRemovalDelayLengthMinus1() const { return m_initialCpbRemovalDelayLengthMinus1; }
  void setInitialCpbRemovalDelayLengthMinus1(uint32_t x) { m_initialCpbRemovalDelayLengthMinus1 = x; }
  uint32_t getCpbRemovalDelayLengthMinus1() const { return m_cpbRemovalDelayLengthMinus1; }
  void setCpbRemovalDelayLengthMinus1(uint32_t x) { m_cpbRemovalDelayLengthMinus1 = x; }
  uint32_t getDpbOutputDelayLengthMinus1() const { return m_dpbOutputDelayLengthMinus1; }
  void setDpbOutputDelayLengthMinus1(uint32_t x) { m_dpbOutputDelayLengthMinus1 = x; }

  // Per temporal layer.
  bool getFixedPicRateFlag(int tLayer) const { return subLayer(tLayer).fixedPicRateFlag; }
  void setFixedPicRateFlag(int tLayer, bool b) { subLayer(tLayer).fixedPicRateFlag = b; }
  bool getFixedPicRateWithinCvsFlag(int tLayer) const { return subLayer(tLayer).fixedPicRateWithinCvsFlag; }
  void setFixedPicRateWithinCvsFlag(int tLayer, bool b) { subLayer(tLayer).fixedPicRateWithinCvsFlag = b; }
  uint32_t getPicDurationInTcMinus1(int tLayer) const { return subLayer(tLayer).picDurationInTcMinus1; }
  void setPicDurationInTcMinus1(int tLayer, uint32_t x) { subLayer(tLayer).picDurationInTcMinus1 = x; }
  bool getLowDelayHrdFlag(int tLayer) const { return subLayer(tLayer).lowDelayHrdFlag; }
  void setLowDelayHrdFlag(int tLayer, bool b) { subLayer(tLayer).lowDelayHrdFlag = b; }
  uint32_t getCpbCntMinus1(int tLayer) const { return subLayer(tLayer).cpbCntMinus1; }
  void setCpbCntMinus1(int tLayer, uint32_t x) { subLayer(tLayer).cpbCntMinus1 = x; }

  // Per temporal layer, CPB and kind (0 NAL, 1 VCL).
  uint32_t getBitRateValueMinus1(int tLayer, int cpb, int nalOrVcl) const { return subLayer(tLayer).bitRateValueMinus1[cpbIdx(cpb)][kindIdx(nalOrVcl)]; }
  void setBitRateValueMinus1(int tLayer, int cpb, int nalOrVcl, uint32_t x) { subLayer(tLayer).bitRateValueMinus1[cpbIdx(cpb)][kindIdx(nalOrVcl)] = x; }
  uint32_t getCpbSizeValueMinus1(int tLayer, int cpb, int nalOrVcl) const { return subLayer(tLayer).cpbSizeValue[cpbIdx(cpb)][kindIdx(nalOrVcl)]; }
  // Stores x as it is: a caller holding the real value must subtract 1 first, and a reader must
  // add it back.
  void setCpbSizeValueMinus1(int tLayer, int cpb, int nalOrVcl, uint32_t x) { subLayer(tLayer).cpbSizeValue[cpbIdx(cpb)][kindIdx(nalOrVcl)] = x; }
  uint32_t getDuCpbSizeValueMinus1(int tLayer, int cpb, int nalOrVcl) const { return subLayer(tLayer).ducpbSizeValue[cpbIdx(cpb)][kindIdx(nalOrVcl)]; }
  void setDuCpbSizeValueMinus1(int tLayer, int cpb, int nalOrVcl, uint32_t x) { subLayer(tLayer).ducpbSizeValue[cpbIdx(cpb)][kindIdx(nalOrVcl)] = x; }
  uint32_t getDuBitRateValueMinus1(int tLayer, int cpb, int nalOrVcl) const { return subLayer(tLayer).duBitRateValue[cpbIdx(cpb)][kindIdx(nalOrVcl)]; }
  void setDuBitRateValueMinus1(int tLayer, int cpb, int nalOrVcl, uint32_t x) { subLayer(tLayer).duBitRateValue[cpbIdx(cpb)][kindIdx(nalOrVcl)] = x; }
  bool getCbrFlag(int tLayer, int cpb, int nalOrVcl) const { return subLayer(tLayer).cbrFlag[cpbIdx(cpb)][kindIdx(nalOrVcl)]; }
  void setCbrFlag(int tLayer, int cpb, int nalOrVcl, bool b) { subLayer(tLayer).cbrFlag[cpbIdx(cpb)][kindIdx(nalOrVcl)] = b; }

  // Hands out the live entry, so writes through the reference change this object. The layer is
  // checked, but indexing the CPB tables through it bypasses cpbIdx() and kindIdx().
  HRDSubLayerInfo& getHRDSubLayerInfo(int tLayer) { return subLayer(tLayer); }
  const HRDSubLayerInfo& getHRDSubLayerInfo(int tLayer) const { return subLayer(tLayer); }

private:
  // The setters reach their layer through this overload and the const getters through the one
  // below, so both must accept the same range. The assertion is gone when NDEBUG is defined, and
  // the index is then used as given.
  HRDSubLayerInfo& subLayer(int tLayer)
  {
    assert(tLayer >= 0 && tLayer < MAX_TLAYER);
    return m_HRD[tLayer];
  }
  const HRDSubLayerInfo& subLayer(int tLayer) const
  {
    assert(tLayer >= 0 && tLayer < MAX_TLAYER);
    return m_HRD[tLayer];
  }
  // Passes the index through unchanged, which lets the check sit inside the subscript expression.
  // The bound is the table size and not cpbCntMinus1, so entries may be filled before the count is
  // set.
  static int cpbIdx(int cpb)
  {
    assert(cpb >= 0 && cpb < MAX_CPB_CNT);
    return cpb;
  }
  // Only 0 and 1 are valid because the second table dimension is 2; any other value would reach
  // into a neighbouring CPB's entry.
  static int kindIdx(int nalOrVcl)
  {
    assert(nalOrVcl == 0 || nalOrVcl == 1);
    return nalOrVcl;
  }

  bool m_nalHrdParametersPresentFlag = false;
  bool m_vclHrdParametersPresentFlag = false;
  bool m_subPicCpbParamsPresentFlag = false;
  // Stored minus 2, so 0 stands for a divisor of 2.
  uint32_t m_tickDivisorMinus2 = 0;
  uint32_t m_duCpbRemovalDelayLengthMinus1 = 0;
  bool m_subPicCpbParamsInPicTimingSEIFlag = false;
  uint32_t m_dpbOutputDelayDuLengthMinus1 = 0;
  uint32_t m_bitRateScale = 0;
  uint32_t m_cpbSizeScale = 0;
  uint32_t m_ducpbSizeScale = 0;
  // Coded as the length in bits minus 1.
  uint32_t m_initialCpbRemovalDelayLengthMinus1 = 23;
  // The default 23 stands for a field of 24 bits.
  uint32_t m_cpbRemovalDelayLengthMinus1 = 23;
  uint32_t m_dpbOutputDelayLengthMinus1 = 23;
  // Starts out all zero and false through the member initialisers of HRDSubLayerInfo.
  HRDSubLayerInfo m_HRD[MAX_TLAYER];
};
