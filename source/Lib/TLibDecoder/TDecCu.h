#pragma once
// The CU decoder. The parse side (TDecCuParse.cpp) walks the quadtree and the
// binary/ternary tree of a CTU, infers the splits the syntax does not carry (blocks
// above 128, blocks crossing the picture edge) and stores every CU's syntax in the CTU
// record; no sample is touched. The reconstruction side (TDecCuRecon.cpp) walks the
// same tree again from the stored data and reconstructs each CU into the picture.
//
// Partition indices are absolute z-order indices of 4x4 units in the CTU record. In a
// reduced-resolution CTU the luma tree is parsed at half size; every inside-the-picture
// test maps the block to its full-resolution rectangle first.

#include <cstdint>
#include <vector>

#include "TLibCommon/TComMotionInfo.h"
#include "TLibCommon/TComYuv.h"
#include "TLibCommon/TypeDef.h"

class TComDataCU;
class TComPrediction;
class TComTrQuant;
class TComTU;
class TDecEntropy;

class TDecCu
{
public:
  static const int NUM_SUB_PU_SETS = 3;
  static const int SUB_PU_FIELD_SIZE = 2048;  // two lists x 1024 sub-blocks
  static const int SUB_PU_DIR_SIZE = 1024;

  TDecCu();
  virtual ~TDecCu();
  TDecCu(const TDecCu&) = delete;
  TDecCu& operator=(const TDecCu&) = delete;

  void init(TDecEntropy* entropyDecoder, TComTrQuant* trQuant, TComPrediction* prediction);
  // maxDepth: log2 CTU size - 2. Runs at every activation; the records and buffers of
  // an earlier call are kept when the CTU size and chroma format are unchanged.
  void create(uint32_t maxDepth, uint32_t maxWidth, uint32_t maxHeight, ChromaFormat chromaFormat);
  void destroy();

  // Parses one CTU (both trees in I slices) and the end-of-slice-segment bin after them.
  void parseCtuSyntax(TComDataCU* pCtu, bool& isLastCtuOfSliceSegment);
  // Reconstructs the CTU parsed last into the picture.
  void reconstructCtuSamples(TComDataCU* pCtu);

  // A stream condition reconstruction cannot honour (FRUC merge or template KLT without
  // candidates, an affine neighbour type out of range); the slice decoder stops the slice.
  bool hasStreamError() const { return m_streamError != nullptr; }
  const char* getStreamError() const { return m_streamError; }
  void clearStreamError() { m_streamError = nullptr; }

  TComPrediction* getPrediction() const { return m_pcPrediction; }

protected:
  // Where a block of the current tree lies: its origin, whether its full-resolution
  // rectangle ends inside the picture in each direction, and the quadtree depth from
  // which an edge block may be split by the binary/ternary tree.
  struct BlockPlace
  {
    uint32_t x, y;
    bool insideH, insideV;
    uint32_t maxBTSize, minBTDepth;
  };
  BlockPlace xPlaceBlock(const TComDataCU* pCtu, uint32_t uiAbsPartIdx, uint32_t uiWidth, uint32_t uiHeight) const;

  // ---- parse (TDecCuParse.cpp) ----
  void xDecodeCuTree(TComDataCU* pCtu, uint32_t uiAbsPartIdx, uint32_t uiDepth, uint32_t uiWidth, uint32_t uiHeight,
                     uint32_t uiBTDepth, bool& isLastCtuOfSliceSegment, int splitConstraint);
  void xDecodeLeafCu(TComDataCU* pCtu, uint32_t uiAbsPartIdx, uint32_t uiDepth, uint32_t uiWidth, uint32_t uiHeight);
  void xStartQuantGroup(TComDataCU* pCtu, uint32_t uiAbsPartIdx, uint32_t uiWidth, uint32_t uiHeight);
  void xEndQuantGroup(TComDataCU* pCtu, uint32_t uiAbsPartIdx, uint32_t uiWidth, uint32_t uiHeight);
  void xFinishCu(TComDataCU* pCtu, uint32_t uiAbsPartIdx, uint32_t uiWidth, uint32_t uiHeight);
  // The view record for a CU of that size (log2 width - 2, log2 height - 2).
  TComDataCU* xViewFor(uint32_t uiWidth, uint32_t uiHeight);
  // That record made a view of the CU at uiAbsPartIdx (both trees' arrays bound).
  TComDataCU* xBindView(TComDataCU* pCtu, uint32_t uiAbsPartIdx, uint32_t uiWidth, uint32_t uiHeight);
  TComYuv* xYuvFor(int set, uint32_t uiWidth, uint32_t uiHeight);

  // ---- reconstruction (TDecCuRecon.cpp) ----
  void xDecompressCuTree(TComDataCU* pCtu, uint32_t uiAbsPartIdx, uint32_t uiDepth, uint32_t uiWidth,
                         uint32_t uiHeight);
  void xReconstructCu(TComDataCU* pCtu, uint32_t uiAbsPartIdx, uint32_t uiDepth, uint32_t uiWidth, uint32_t uiHeight);
  void xDeriveMergeMotion(TComDataCU* pCu);
  // Motion of a merge-complex CU from its corner-motion candidate, as the encoder applies it.
  void xDeriveMergeComplexMotion(TComDataCU* pCu);
  // Control points of an affine AMVP CU: predictor plus the differences, the third
  // point of the four-parameter model derived from the other two.
  void xDeriveAffineAmvpMotion(TComDataCU* pCu, RefPicList list);
  void xReconstructInter(TComDataCU* pCu);
  void xReconstructIntra(TComDataCU* pCu);
  void xReconstructIntraBlock(TComYuv* reco, TComYuv* resi, ComponentID compID, TComTU& rTu);
  // A luma TU with its KLT flag set: the template-matching prediction, the residual by the
  // KLT trained on the template candidates (or by the ordinary transform when fewer than 8
  // were found); a block without any candidate stops the slice.
  void xReconstructTemplateKltBlock(TComYuv* reco, TComYuv* resi, TComTU& rTu);
  // The end of every intra block: clip(prediction + residual) over the prediction in the
  // CU buffer, the bilateral filter of coded luma blocks, and the block into the pictures.
  void xFinishIntraBlock(TComYuv* reco, const TComYuv* resi, ComponentID compID, TComTU& rTu);
  // Exchanges the chroma tree's PCM and bypass flags with those of the record.
  void xSwapChromaTreeFlags(TComDataCU* pCtu);
  void xDecodePcmTexture(TComDataCU* pCu);
  // Reduced-resolution CTUs exist only with this CTU size.
  static const uint32_t REDUCED_RESOLUTION_CTU_SIZE = 128;
  // The component's samples of the CU also go to the half-resolution reconstruction: the
  // luma tree of a reduced-resolution CTU.
  static bool xWritesHalfResolution(const TComDataCU* cu, ComponentID compID);
  // After the reduced luma tree: its half-size reconstruction into the half-resolution
  // picture, and the CTU's full-resolution luma by the network (BarcIntraLuma and the
  // CTU's CNN flag set) or by the fixed filter.
  void xRestoreReducedCtu(TComDataCU* pCtu);
  // After the luma tree of a full-resolution I-slice CTU: its half-size luma, by the
  // down-scaling network with BarcIntraLuma, else by the fixed 2:1 filter.
  void xDownsampleCtuToHalfResolution(TComDataCU* pCtu);
  void xSaveLosslessSamples(TComDataCU* pCu);
  void xSetStreamError(const char* message)
  {
    if (m_streamError == nullptr)
    {
      m_streamError = message;
    }
  }

  // Full-resolution rectangle of a block of the current tree: right and bottom ends.
  void xFullResolutionEnd(const TComDataCU* pCtu, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t& right,
                          uint32_t& bottom) const;
  bool xOriginInside(const TComDataCU* pCtu, uint32_t x, uint32_t y) const;
  void xPartOrigin(const TComDataCU* pCtu, uint32_t uiAbsPartIdx, uint32_t& x, uint32_t& y) const;

  uint32_t m_uiMaxDepth = 0;
  uint32_t m_ctuSize = 0;
  ChromaFormat m_chromaFormat = CHROMA_420;
  // Per size [log2 w - 2][log2 h - 2]: residual, prediction/reconstruction, OBMC
  // temporary and a spare buffer, and the CU view record.
  static const int NUM_YUV_SETS = 4;
  std::vector<std::vector<TComYuv*>> m_yuv[NUM_YUV_SETS];
  std::vector<std::vector<TComDataCU*>> m_ppcCU;
  TComTrQuant* m_pcTrQuant = nullptr;
  TComPrediction* m_pcPrediction = nullptr;
  TDecEntropy* m_pcEntropyDecoder = nullptr;
  bool m_bDQPPending = false;
  bool m_bChromaQpAdjPending = false;
  MvRefPair* m_pMvFieldSP[NUM_SUB_PU_SETS] = {};
  uint8_t* m_phInterDirSP[NUM_SUB_PU_SETS] = {};
  std::vector<uint8_t> m_workBuffer;
  // Up-sampling network output of one CTU (MAX_CU_SIZE x MAX_CU_SIZE, sample / 1023).
  std::vector<double> m_cnnUpsampleValues;
  // The PCM and transquant-bypass flags per partition of the chroma tree of the I-slice
  // CTU parsed last (the record holds the luma tree's between the tree walks).
  std::vector<uint8_t> m_chromaTreePcm;
  std::vector<uint8_t> m_chromaTreeBypass;
  const char* m_streamError = nullptr;
};
