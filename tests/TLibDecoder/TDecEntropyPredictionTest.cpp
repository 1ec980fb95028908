// The decoder front end reads a CU's inter prediction data as the encoder front end
// writes it, with the values it infers: the P-slice direction, the reference index of a
// single active reference, the MVP index and count, and the motion vector from the
// AMVP predictor and the MVD.

#include <gtest/gtest.h>

#include "TLibCommon/CuNeighbourhood.h"
#include "TLibDecoder/ResidualSyntaxScene.h"
#include "TLibDecoder/TDecEntropy.h"
#include "TLibEncoder/TEncEntropy.h"

namespace
{
using vextest::CabacReader;
using vextest::CabacWriter;
using vextest::mvRef;

class TDecEntropyPrediction : public vextest::TwoReferenceScene
{
protected:
  // The CU of w x h at (32, 32): written, its prediction data cleared, and read back.
  void roundTrip(uint32_t w, uint32_t h)
  {
    TComDataCU* ctu = nb.pic.getCtu(nb.ctuAt(32, 32));
    const uint32_t part = nb.partAt(32, 32);
    CabacWriter writer(nb.slice());
    TEncEntropy encoder;
    encoder.setEntropyCoder(&writer.sbac);
    encoder.encodeCuPrediction(ctu, part);

    for (int l = 0; l < 2; l++)
    {
      CuMotionField* field = ctu->getCUMvField(RefPicList(l));
      field->fillRefIdxRect(field->getRefIdxArray(), -1, part);
      field->fillMvd(MotionVector(), part);
      field->fillMv(MotionVector(), part);
    }
    ctu->fillPartRectByte(0, ctu->getMergeIndex(), part, w, h);
    ctu->fillPartRectByte(0, ctu->getMergeFlag(), part, w, h);
    ctu->fillPartRectByte(0, ctu->getInterDir(), part, w, h);
    CabacReader reader(writer.bytes(), nb.slice());
    TDecEntropy decoder;
    decoder.setEntropyDecoder(&reader.sbac);
    TComDataCU view;
    decoder.decodeCuPrediction(ctu, part, 0, &view);
    EXPECT_FALSE(decoder.hasDecodingError());
    reader.finish();
  }
};

TEST_F(TDecEntropyPrediction, NonMergeCuOfAPSliceWithTwoReferences)
{
  nb.placeInter(32, 32, 16, 16, mvRef(0, 0, 1));
  TComDataCU* ctu = nb.pic.getCtu(nb.ctuAt(32, 32));
  const uint32_t part = nb.partAt(32, 32);
  ctu->getCUMvField(REF_PIC_LIST_0)->fillMvd(MotionVector(12, -20), part);
  ctu->setMVPIdxSubParts(1, REF_PIC_LIST_0, part);
  ctu->setMergeFlagSubParts(0, part);
  // The predictor the decoder will derive for reference 1.
  TComDataCU view;
  view.initSubCUViewForChannel(ctu, part, REF_PIC_LIST_0);
  MvpCandidateList amvp;
  view.buildAmvpCandidates(0, part, REF_PIC_LIST_0, 1, amvp);
  ASSERT_EQ(amvp.iN, 2);
  view.destroy();

  roundTrip(16, 16);
  EXPECT_EQ(ctu->getInterDir(part), 1);  // P slice: no direction coded
  EXPECT_EQ(ctu->getCUMvField(REF_PIC_LIST_0)->getRefIdx(part), 1);
  EXPECT_EQ(ctu->getCUMvField(REF_PIC_LIST_0)->getMvd(part), MotionVector(12, -20));
  EXPECT_EQ(ctu->getMVPIdx(REF_PIC_LIST_0, part), 1);
  EXPECT_EQ(ctu->getMVPNum(REF_PIC_LIST_0, part), 2);
  EXPECT_EQ(ctu->getCUMvField(REF_PIC_LIST_0)->getMv(part), amvp.m_acMvCand[1] + MotionVector(12, -20));
  // List 1 has no active reference: skipped, reference index -1.
  EXPECT_EQ(ctu->getCUMvField(REF_PIC_LIST_1)->getRefIdx(part), -1);
}

TEST_F(TDecEntropyPrediction, SingleActiveReferenceIsInferredAndMergeIndexRead)
{
  nb.slice()->setNumRefIdx(REF_PIC_LIST_0, 1);
  nb.slice()->setMaxNumMergeCand(5);
  nb.placeInter(32, 32, 8, 8, mvRef(0, 0, 0));
  TComDataCU* ctu = nb.pic.getCtu(nb.ctuAt(32, 32));
  const uint32_t part = nb.partAt(32, 32);
  ctu->setMVPIdxSubParts(0, REF_PIC_LIST_0, part);
  ctu->setMergeFlagSubParts(0, part);
  roundTrip(8, 8);
  EXPECT_EQ(ctu->getCUMvField(REF_PIC_LIST_0)->getRefIdx(part), 0);
  EXPECT_EQ(ctu->getMVPIdx(REF_PIC_LIST_1, part), -1);

  // An 8x8 merge CU codes no merge-complex flag, only its merge index.
  ctu->setMergeFlagSubParts(1, part);
  ctu->setMergeIndexSubParts(3, part);
  CabacWriter writer(nb.slice());
  TEncEntropy encoder;
  encoder.setEntropyCoder(&writer.sbac);
  encoder.encodeCuPrediction(ctu, part);
  ctu->setMergeIndexSubParts(0, part);
  ctu->setMergeFlagSubParts(0, part);
  CabacReader reader(writer.bytes(), nb.slice());
  TDecEntropy decoder;
  decoder.setEntropyDecoder(&reader.sbac);
  TComDataCU view;
  decoder.decodeCuPrediction(ctu, part, 0, &view);
  reader.finish();
  EXPECT_EQ(ctu->getMergeFlag(part), 1);
  EXPECT_EQ(ctu->getMergeIndex(part), 3);
}
}  // namespace
