// The front end's gating and order: which writer operations a CU's prediction and
// residual syntax reach, under the slice, SPS and CU conditions.

#include <gtest/gtest.h>

#include <string>

#include "TLibCommon/CuNeighbourhood.h"
#include "TLibCommon/TComTU.h"
#include "TLibEncoder/TEncEntropy.h"

namespace
{
using namespace vextest;

// A writer that only logs the operations it is asked for, with the component of the
// residual ones.
class CallLog : public TEncEntropyIf
{
public:
  // The trace of one front-end call: operation names in call order, separated by single spaces. It
  // is never cleared here, so each expected string needs a fresh log.
  std::string text;
  void log(const char* name)
  {
    // The separator is added only once something has been logged, so a trace has no leading space
    // and a call that codes nothing compares equal to "".
    text += text.empty() ? "" : " ";
    text += name;
  }
  // Appends the component letter without a space, so log("cbf", COMPONENT_Cb) adds "cbfU". The
  // index relies on the components being numbered Y, Cb, Cr from 0; any other component would read
  // past the three letters.
  void log(const char* name, ComponentID c)
  {
    log(name);
    text += "YUV"[c];
  }
  // Appends the list digit in the same way: "mvd" for list 1 becomes "mvd1". Anything other than
  // REF_PIC_LIST_0 is logged as 1.
  void log(const char* name, RefPicList l)
  {
    log(name);
    text += l == REF_PIC_LIST_0 ? "0" : "1";
  }

  // Overrides with an empty body leave no entry in the trace, so an expected string neither
  // demands nor rules out a call to them. The fixed return values only satisfy the interface.
  void initSliceContexts(TComSlice*) override {}
  SliceType chooseCabacInitTable(TComSlice*) override { return B_SLICE; }
  void setOutputBitstream(TComBitIf*) override {}
  void resetBitCount() override {}
  uint32_t getWrittenBitCount() override { return 0; }
  void codeVpsSyntax(const TComVPS*) override {}
  void codeSpsSyntax(const TComSPS*) override {}
  void codePpsSyntax(const TComPPS*) override {}
  void codeSliceHeaderSyntax(TComSlice*) override {}
  void codeEntryPointOffsets(TComSlice*) override {}
  void codeTerminatingBin(uint32_t) override {}
  void finishSliceData() override {}
  void codeMvpIndex(TComDataCU*, uint32_t, RefPicList l) override { log("mvp", l); }
  void codeTransquantBypassFlag(TComDataCU*, uint32_t) override { log("bypass"); }
  void codeCuSkipFlag(TComDataCU*, uint32_t) override { log("skip"); }
  void codeInterSliceCuFlag(TComDataCU*, uint32_t) override { log("interSlice"); }
  void codeChannelNeighbourFlag(TComDataCU*, ChannelType) override { log("reduced"); }
  void codeCuNeighbourFlag(TComDataCU*, uint32_t) override { log("cnnUp"); }
  void codeLumaSecondaryTransformIdx(TComDataCU*, uint32_t, uint32_t) override { log("nsstY"); }
  void codeChromaSecondaryTransformIdx(TComDataCU*, uint32_t, uint32_t) override { log("nsstC"); }
  void codeiMVFlag(TComDataCU*, uint32_t) override { log("imv"); }
  void codeObmcFlag(TComDataCU*, uint32_t) override { log("obmc"); }
  void codeIllumCompFlag(TComDataCU*, uint32_t) override { log("ic"); }
  void codeMergeFlag(TComDataCU*, uint32_t) override { log("merge"); }
  void codeMergeIndex(TComDataCU*, uint32_t) override { log("mergeIdx"); }
  void codeCabacOnlyPartFlag(ComponentID, const uint8_t*, TComDataCU*) override { log("cnnLf"); }
  void codeFRUCMgrMode(TComDataCU*, uint32_t, uint32_t) override { log("fruc"); }
  void codeQtSplitFlag(TComDataCU*, uint32_t, uint32_t) override { log("qt"); }
  void codeBTSplitMode(TComDataCU*, uint32_t, uint32_t, uint32_t) override { log("bt"); }
  void codePredModeFlag(TComDataCU*, uint32_t) override { log("predMode"); }
  void codePcmSamples(TComDataCU*, uint32_t) override { log("pcm"); }
  void codeIndexedContextBin(uint32_t, uint32_t) override { log("indexed"); }
  void codeCodedBlockFlag(TComTU&, ComponentID c, bool) override { log("cbf", c); }
  void codeRootCodedBlockFlag(TComDataCU*, uint32_t) override { log("rootCbf"); }
  void codeZeroCodedBlockFlag(TComTU&, ChannelType) override { log("zeroCbf"); }
  void codeZeroRootCodedBlockFlag() override { log("zeroRootCbf"); }
  void codeLumaIntraMode(TComDataCU*, uint32_t, bool, const int*) override { log("lumaDir"); }
  void codeChromaIntraMode(TComDataCU*, uint32_t) override { log("chromaDir"); }
  void codeInterDirection(TComDataCU*, uint32_t) override { log("interDir"); }
  void codeRefIndex(TComDataCU*, uint32_t, RefPicList l) override { log("ref", l); }
  void codeMvd(TComDataCU*, uint32_t, RefPicList l) override { log("mvd", l); }
  void codeCrossComponentWeight(TComTU&, ComponentID) override { log("ccp"); }
  void codeDeltaQp(TComDataCU*, uint32_t) override { log("dqp"); }
  void codeChromaQpAdjustment(TComDataCU*, uint32_t) override { log("cqpAdj"); }
  // The two reference counters are left untouched, so a non-zero count seen after encodeCuResidual
  // was produced by the front end and not by this writer.
  void codeCoeffNxN(TComTU&, TCoeff*, ComponentID c, uint32_t&, int&) override { log("coeff", c); }
  void codeTransformSkipFlag(TComTU&, ComponentID) override { log("ts"); }
  void codeLumaTuFlag(TComTU&, ComponentID) override { log("klt"); }
  void codeSaoCtuParams(const SaoCtuParams&, int, int, const bool*, bool, bool, bool) override { log("sao"); }
  void storeContextStates(CoeffBitEstimates*, uint32_t, uint32_t, ChannelType, COEFF_SCAN_TYPE) override
  {
    log("rdoqBits");
  }
  void fillContextBitCosts(ModeBitCosts*) override { log("modeBits"); }
  void codeTuTernaryIndex(TComTU&, ComponentID) override { log("rdpcm"); }
  void* getAuxPointer() override { return nullptr; }
  void setAuxPointer(void*) override {}
  void codeStoredContextTable(TComSlice*, TComStats*) override {}
  // These operations are silent too; an entry that a trace has to show needs a log call here
  // first.
  void codeAlfTruncatedValue(uint32_t, uint32_t) override {}
  void codeAlfGolombValue(uint32_t) override {}
  void codeAlfFlag(uint32_t) override {}
  int getAlfCtrl() override { return 0; }
  int getAlfCtrlDepth() override { return 0; }
  void setAlfCtrl(int) override {}
  void setAlfCtrlDepth(int) override {}
  void codeAlfCtrlDepth(uint32_t) override {}
  void codeAlfBit(uint32_t) override {}
  void codeAlfUnsignedValue(uint32_t) override {}
  void codeAlfSignedValue(int) override {}
  void codeAlfRangedValue(uint32_t, uint32_t) override {}
  void codeAlfCtrlFlag(uint32_t) override {}
  void codeCuTernaryIndex(TComDataCU*, uint32_t) override { log("emtIdx"); }
  void codeEmtCuFlag(TComDataCU*, uint32_t, uint32_t, bool) override { log("emt"); }
  void codeAffineFlag(TComDataCU*, uint32_t) override { log("affine"); }
  void codeMergeComplexFlag(TComDataCU*, uint32_t) override { log("mc"); }
  void codeMergeComplexIndex(TComDataCU*, uint32_t) override { log("mcIdx"); }
  void codeAffineTypeFlag(TComDataCU*, uint32_t) override { log("affineType"); }
  void codeTwoBypassBits(uint32_t) override {}
  void codeContextFlag(uint32_t) override {}
  void codeBypassBin(uint32_t) override {}
  void codeBypassBinAlt(uint32_t) override {}
};

// Returns the configuration passed to every CuNeighbourhood below. The affine, imv, mc and dqp
// entries of the expected traces belong to the tools switched on here, so dropping one of them
// changes those strings.
CuNeighbourhood::Configure tools()
{
  return [](TComSPS& sps, TComPPS& pps) {
    sps.setUseAffine(true);
    sps.setIMV(true);
    sps.setUseMRGComplex(true);
    pps.setUseDQP(true);
  };
}

// Couples a front end with its own log. The front end is given the address of the member log, so a
// copy would still write to the original's trace. Since log is declared before front, it is also
// destroyed after it.
struct FrontEnd
{
  FrontEnd() { front.setEntropyCoder(&log); }
  CallLog log;
  TEncEntropy front;
};

// Cbf bit 0 of each component of a 16 x 16 CU at (0, 0), and n luma coefficients.
void setResidual(TComDataCU* cu, uint8_t cbfY, uint8_t cbfU, uint8_t cbfV, int numLumaCoeffs)
{
  // Writing the value 1 sets bit 0, the cbf at transform depth 0, over the whole 16 x 16 area.
  // Chroma coefficients are not filled, so a chroma "coeff" entry follows from the cbf alone.
  cu->fillPartRectByte(cbfY, cu->getCbf(COMPONENT_Y), 0, 16, 16);
  cu->fillPartRectByte(cbfU, cu->getCbf(COMPONENT_Cb), 0, 16, 16);
  cu->fillPartRectByte(cbfV, cu->getCbf(COMPONENT_Cr), 0, 16, 16);
  // All 256 luma coefficients of the 16 x 16 block are rewritten, the first numLumaCoeffs as 3 and
  // the rest as 0, so the number of non-zero ones is exact. The secondary transform cases depend
  // on it: in a B slice 2 coefficients give no nsstY and 3 do.
  for (int i = 0; i < 256; i++)
  {
    cu->getCoeff(COMPONENT_Y)[i] = i < numLumaCoeffs ? 3 : 0;
  }
}

TEST(TEncEntropy, CuResidualOrderAndInferences)
{
  const struct
  {
    SliceType type;
    // Selects the tree being coded. It matters in the I-slice rows, where the luma pass ignores
    // set chroma cbfs and the chroma pass ignores the luma cbf and its 5 coefficients.
    ChannelType pass;
    bool intra;
    bool merge;
    uint8_t cbfY, cbfU, cbfV;
    int numLumaCoeffs;
    // The complete expected trace. It also decides whether the delta QP flag should be cleared, so
    // that expectation needs no column of its own.
    const char* calls;
  } cases[] = {
    // A merge CU codes no root cbf; without any cbf nothing follows.
    { B_SLICE, CHANNEL_TYPE_LUMA, false, true, 0, 0, 0, 0, "" },
    { B_SLICE, CHANNEL_TYPE_LUMA, false, false, 0, 0, 0, 0, "rootCbf" },
    // Inter luma cbf inferred when neither chroma cbf is set; 2 coefficients stay below
    // the B-slice threshold of the secondary transform.
    { B_SLICE, CHANNEL_TYPE_LUMA, false, false, 1, 0, 0, 2, "rootCbf cbfU cbfV emt coeffY dqp" },
    { B_SLICE, CHANNEL_TYPE_LUMA, false, true, 1, 1, 0, 3, "cbfU coeffU cbfV cbfY emt coeffY dqp nsstY" },
    // I slice with separate trees: each pass codes its own components.
    { I_SLICE, CHANNEL_TYPE_LUMA, true, false, 1, 1, 1, 2, "cbfY emt coeffY dqp nsstY" },
    { I_SLICE, CHANNEL_TYPE_LUMA, true, false, 0, 1, 1, 0, "cbfY" },
    { I_SLICE, CHANNEL_TYPE_CHROMA, true, false, 1, 0, 1, 5, "cbfU cbfV coeffV dqp" },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.calls);
    CuNeighbourhood pic(64, 64, 32, c.type, 8, CHROMA_420, tools());
    pic.slice()->setTextType(c.pass);
    if (c.intra)
    {
      pic.placeIntra(0, 0, 16, 16, 50);
    }
    else
    {
      pic.placeInter(0, 0, 16, 16, mvRef(4, 0, 0));
    }
    TComDataCU* cu = pic.ctu(0);
    cu->fillPartRectByte(c.merge ? 1 : 0, cu->getMergeFlag(), 0, 16, 16);
    setResidual(cu, c.cbfY, c.cbfU, c.cbfV, c.numLumaCoeffs);
    FrontEnd fe;
    // Passed by reference as input and output: true means a delta QP is still owed, and the call
    // resets it when it codes one.
    bool codeDQP = true;
    // False on entry, so no row expects a cqpAdj entry.
    bool codeChromaQpAdj = false;
    int numNonZero = 0;
    int numNonZeroNotTs = 0;
    fe.front.encodeCuResidual(cu, 0, 1, codeDQP, codeChromaQpAdj, numNonZero, numNonZeroNotTs);
    EXPECT_EQ(fe.log.text, c.calls);
    // A substring search is enough because no other logged name contains "dqp". For the row "cbfY"
    // nothing is found, so codeDQP must still be true.
    const bool dqpCoded = std::string(c.calls).find("dqp") != std::string::npos;
    EXPECT_EQ(codeDQP, !dqpCoded) << "the pending flag is cleared once the delta QP is coded";
  }
}

// Same CU type and cbfs as the B-slice row ending in "coeffY dqp", but with the flag false on
// entry: the trace is the same up to coeffY and the dqp entry is gone. The single coefficient also
// stays below the B-slice limit for nsstY.
TEST(TEncEntropy, DeltaQpOnlyWhilePending)
{
  CuNeighbourhood pic(64, 64, 32, B_SLICE, 8, CHROMA_420, tools());
  pic.placeInter(0, 0, 16, 16, mvRef(4, 0, 0));
  TComDataCU* cu = pic.ctu(0);
  setResidual(cu, 1, 0, 0, 1);
  FrontEnd fe;
  bool codeDQP = false;
  bool codeChromaQpAdj = false;
  int n = 0;
  int nNotTs = 0;
  fe.front.encodeCuResidual(cu, 0, 1, codeDQP, codeChromaQpAdj, n, nNotTs);
  EXPECT_EQ(fe.log.text, "rootCbf cbfU cbfV emt coeffY");
  // The counter starts at 0 and must end at the one coefficient that setResidual wrote.
  EXPECT_EQ(n, 1);
}

// Checks the order merge flag, direction, affine flag, then list 0 completely before list 1, each
// list as reference index, MVD and predictor index. Merge rows replace all of that with fruc, mc
// where the size allows it (16 x 8 but not 8 x 8), and the merge index.
TEST(TEncEntropy, InterPredictionOrder)
{
  const struct
  {
    SliceType type;
    uint32_t w, h;
    bool merge;
    // noMotion() marks a list as unused, and no ref, mvd or mvp entry is expected for it. The
    // table sets no MVD, which is why none of its rows ends in imv.
    MvRefPair l0, l1;
    const char* calls;
  } cases[] = {
    // List 1 has one active reference: no reference index; non-zero MVD: precision last.
    { B_SLICE, 16, 16, false, mvRef(0, 0, 1), mvRef(0, 0, 0), "merge interDir affine ref0 mvd0 mvp0 mvd1 mvp1" },
    { B_SLICE, 8, 16, false, noMotion(), mvRef(0, 0, 0), "merge interDir mvd1 mvp1" },  // no affine below 16 x 16
    { P_SLICE, 16, 16, false, mvRef(0, 0, 0), noMotion(), "merge affine ref0 mvd0 mvp0" },
    { B_SLICE, 8, 8, true, mvRef(0, 0, 0), noMotion(), "merge fruc mergeIdx" },
    { B_SLICE, 16, 8, true, mvRef(0, 0, 0), noMotion(), "merge fruc mc mergeIdx" },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.calls);
    CuNeighbourhood pic(64, 64, 32, c.type, 8, CHROMA_420, tools());
    // Two active references make the list 0 index necessary, hence ref0 in the traces. A P slice
    // gets no list 1 references and its row has no interDir.
    pic.slice()->setNumRefIdx(REF_PIC_LIST_0, 2);
    pic.slice()->setNumRefIdx(REF_PIC_LIST_1, c.type == B_SLICE ? 1 : 0);
    pic.placeInter(0, 0, c.w, c.h, c.l0, c.l1);
    TComDataCU* cu = pic.ctu(0);
    cu->fillPartRectByte(c.merge ? 1 : 0, cu->getMergeFlag(), 0, c.w, c.h);
    FrontEnd fe;
    fe.front.encodeCuPrediction(cu, 0);
    EXPECT_EQ(fe.log.text, c.calls);
  }

  // A non-zero MVD adds the MV precision.
  CuNeighbourhood pic(64, 64, 32, B_SLICE, 8, CHROMA_420, tools());
  // With a single list 0 reference ref0 disappears, and the 8 x 8 size keeps affine out, leaving a
  // short trace that ends in imv.
  pic.slice()->setNumRefIdx(REF_PIC_LIST_0, 1);
  pic.placeInter(0, 0, 8, 8, mvRef(0, 0, 0));
  // Only the entry at index 0 is written, which is the partition index handed to
  // encodeCuPrediction below.
  pic.ctu(0)->getCUMvField(REF_PIC_LIST_0)->setMvd(0, MotionVector(4, 0));
  FrontEnd fe;
  fe.front.encodeCuPrediction(pic.ctu(0), 0);
  EXPECT_EQ(fe.log.text, "merge interDir mvd0 mvp0 imv");
}
}  // namespace
