#pragma once
// The encoder library's top object: the configuration plus every coding module. The
// application copies its settings into the configuration, calls create and init, hands
// over one input frame per encodeFrame (or encodeFieldPair) call and ends with one flush
// call, destroy and delete. Pictures are buffered until a GOP is complete (the first
// picture is coded alone) and handed to the GOP coder, which returns one access unit per
// coded picture.

#include <cstdint>
#include <list>

#include "TLibCommon/AccessUnitList.h"
#include "TLibCommon/TComConvNet.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComPPS.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComSPS.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComStats.h"
#include "TLibCommon/TComTrQuant.h"
#include "TEncAdaptiveLoopFilter.h"
#include "TEncBinCoderCABAC.h"
#include "TEncBinCoderCABACCounter.h"
#include "TEncCNNLoopFilter.h"
#include "TEncSampleAdaptiveOffset.h"
#include "TLibCommon/TComLoopFilter.h"
#include "TEncCfg.h"
#include "TEncCu.h"
#include "TEncEntropy.h"
#include "TEncGOP.h"
#include "TEncPic.h"
#include "TEncPreanalyzer.h"
#include "TEncRateCtrl.h"
#include "TEncSbac.h"
#include "TEncSearch.h"
#include "TEncSlice.h"

// Modules built elsewhere and held through pointers until they join the encoder top.
class TEncCavlc;

class TEncTop : public TEncCfg
{
public:
  // Coder slots of each block-size class in the RD coder sets.
  static const int NUM_RD_CODER_SLOTS = 7;

  TEncTop();
  ~TEncTop() override;
  TEncTop(const TEncTop&) = delete;
  TEncTop& operator=(const TEncTop&) = delete;

  // Allocations for the configured picture size, chroma format and CTU size.
  void create();
  // Parameter sets, reference picture sets, module binding and quantisation tables.
  void init(bool isFieldCoding);
  // Releases what create and init allocated (the pictures of the list excepted).
  void destroy();

  // Takes org (and trueOrg) into a free picture buffer when given and codes the pending
  // pictures when a GOP is complete, when the first picture is pending, or on flush.
  // numEncoded receives the pictures coded by this call (0 when none).
  void encodeFrame(bool flush, TComPicYuv* org, TComPicYuv* trueOrg, InputColourSpaceConversion snrCsc,
                   std::list<TComPicYuv*>& recList, std::list<AccessUnitList>& accessUnits, int& numEncoded,
                   TComStats* stats);
  // The field-coding form: org and trueOrg are frames; their two fields are taken in turn
  // (the top field first when isTff) and the second field's reconstruction buffer is
  // appended to recList here.
  void encodeFieldPair(bool flush, TComPicYuv* org, TComPicYuv* trueOrg, InputColourSpaceConversion snrCsc,
                       std::list<TComPicYuv*>& recList, std::list<AccessUnitList>& accessUnits, int& numEncoded,
                       bool isTff, TComStats* stats);

  // Calls TComPic::destroy on every picture of the list and deletes it.
  void deletePictureBuffers();

  // ---- parameter sets and reference structure from the configuration ----
  void fillSps();
  void fillHrdParameters();
  void fillVps();
  void fillPps();
  void fillPpsTiles();
  void buildRpsList(bool isFieldCoding);
  // Gives the slice the RPS of GOP entry gopId, or of the extra RPS that matches poc.
  void chooseRpsForPicture(TComSlice* slice, int poc, int gopId, bool isField);
  // The RPS index chooseRpsForPicture would take, without the field rule.
  int findRpsIndexForPoc(int poc, int defaultIndex) const;
  // The slice QP of GOP entry gopId, clipped to -QpBDOffset .. 51.
  int computeSliceQp(int gopId, const TComSlice* slice) const;

  // ---- modules and state ----
  TComPicList* getListPic() { return &m_cListPic; }
  TEncSearch* getPredSearch() { return &m_cSearch; }
  TComTrQuant* getTrQuant() { return &m_cTrQuant; }
  TEncGOP* getGOPEncoder() { return m_gopCoder; }
  TEncSlice* getSliceEncoder() { return &m_cSliceEncoder; }
  TEncCu* getCuEncoder() { return &m_cCuEncoder; }
  TComRdCost* getRdCost() { return &m_cRdCost; }
  TEncEntropy* getEntropyCoder() { return &m_cEntropyCoder; }
  // The header writer (parameter sets, slice headers, entry points); made by create.
  TEncCavlc* getCavlcCoder() { return m_cavlcCoder; }
  TEncSbac* getSbacCoder() { return &m_cSbacCoder; }
  TEncBinCABAC* getBinCABAC() { return &m_cBinCoderCABAC; }
  TEncSbac* getRDGoOnSbacCoder() { return &m_cRDGoOnSbacCoder; }
  TEncRateCtrl* getRateCtrl() { return &m_cRateCtrl; }
  TEncPreanalyzer* getPreanalyzer() { return &m_cPreanalyzer; }
  TComLoopFilter* getLoopFilter() { return &m_cLoopFilter; }
  TEncSampleAdaptiveOffset* getSAO() { return &m_cEncSAO; }
  TEncAdaptiveLoopFilter* getAdaptiveLoopFilter() { return &m_cAdaptiveLoopFilter; }
  TEncCNNLoopFilter* getCNNLoopFilter() { return &m_cCNNLoopFilter; }
  TComConvNet* getUpsamplingNet() { return &m_upsamplingNet; }
  TComConvNet* getDownscalingNet() { return &m_downscalingNet; }
  TComSPS* getSPS() { return &m_cSPS; }
  const TComSPS* getSPS() const { return &m_cSPS; }
  TComPPS* getPPS() { return &m_cPPS; }
  const TComPPS* getPPS() const { return &m_cPPS; }
  // RD coder sets: [width class][height class][slot], each over its own bit counter.
  TEncSbac**** getRDSbacCoders() { return m_ppppcRDSbacCoder; }
  TEncBinCABACCounter**** getRDBinCoders() { return m_ppppcBinCoderCABAC; }
  int getNumRDCoderClasses() const { return m_numRDCoderClasses; }

  int getPOCLast() const { return m_iPOCLast; }
  int getNumPicRcvd() const { return m_iNumPicRcvd; }
  uint32_t getNumAllPicCoded() const { return m_uiNumAllPicCoded; }

protected:
  // A free picture of the list for the next input picture, with its POC set.
  void obtainPictureBuffer(TComPic*& pic);
  void setupScalingLists();

  int m_iPOCLast = -1;               // POC of the last received picture
  int m_iNumPicRcvd = 0;             // pictures received since the last GOP
  uint32_t m_uiNumAllPicCoded = 0;   // pictures coded in total

  // Networks of block-adaptive resolution coding, shared by every picture.
  TComConvNet m_upsamplingNet;
  TComConvNet m_downscalingNet;

  TComPicList m_cListPic;
  TEncSearch m_cSearch;
  TComTrQuant m_cTrQuant;
  TComLoopFilter m_cLoopFilter;
  TEncSampleAdaptiveOffset m_cEncSAO;
  TEncCNNLoopFilter m_cCNNLoopFilter;
  TEncCavlc* m_cavlcCoder = nullptr;
  TEncEntropy m_cEntropyCoder;
  TEncSbac m_cSbacCoder;
  TEncBinCABAC m_cBinCoderCABAC;
  TEncGOP m_cGOPEncoder;
  TEncSlice m_cSliceEncoder;
  TEncCu m_cCuEncoder;
  TComSPS m_cSPS;
  TComPPS m_cPPS;
  TComRdCost m_cRdCost;
  TEncSbac**** m_ppppcRDSbacCoder = nullptr;
  TEncBinCABACCounter**** m_ppppcBinCoderCABAC = nullptr;
  int m_numRDCoderClasses = 0;  // block-size classes per direction: log2(CTUSize) - 1
  TEncSbac m_cRDGoOnSbacCoder;
  TEncBinCABACCounter m_cRDGoOnBinCoderCounter;
  TEncPreanalyzer m_cPreanalyzer;
  TEncRateCtrl m_cRateCtrl;
  TEncAdaptiveLoopFilter m_cAdaptiveLoopFilter;

  // The GOP coder encodeFrame hands GOPs to: m_cGOPEncoder, or a test's counting coder.
  TEncGOP* m_gopCoder = &m_cGOPEncoder;

private:
  // The SPS flags of the intra 4-tap and boundary filters, BIO, DMVR and NSST.
  void setSpsToolFlags();
  void createRdCoderSets();
  void destroyRdCoderSets();
  // Copies the field rows (every second row from the first for the top field, from the
  // second otherwise) of every plane of frame into field.
  static void copyFieldRows(const TComPicYuv* frame, TComPicYuv* field, bool isTopField);
};
