#pragma once
// Sample adaptive offset, as both programs apply it: coded parameters turned into
// applied offsets, merge candidates, the filtering of a block, a CTU and a picture, and
// afterwards the restoration of the unfiltered samples of PCM and lossless CUs.
//
// Parameter records (SaoCtuParams.h) exist in two forms. Coded: as signalled, a merge
// naming its candidate, offsets as coded. Applied: mode off or new, offsets multiplied
// by 1 << the component's offset shift. Edge categories 0..4 (2 carries no offset),
// bands 0..31.
//
// The pixel loops are the SaoKernels taken at create. Filtered samples are clipped to
// the picture's ClipParam bounds. Samples of the source are compared, results written
// to the destination, so the decoder filters from a copy of the deblocked picture.
//
// Sources: TComSampleAdaptiveOffset.cpp (parameters and filtering),
// TComSampleAdaptiveOffsetRestore.cpp (PCM and lossless restoration).

#include "SaoCtuParams.h"
#include "TComPicYuv.h"
#include "TComSaoKernels.h"

class TComDataCU;
class TComPic;

static const int NUM_SAO_TYPES = 5;        // edge types 0..3 (from SAO_TYPE_START_EO), band offset 4
static const int SAO_CLASS_EO_PLAIN = 2;   // the edge category without offset

class TComSampleAdaptiveOffset
{
public:
  TComSampleAdaptiveOffset();
  virtual ~TComSampleAdaptiveOffset();
  TComSampleAdaptiveOffset(const TComSampleAdaptiveOffset&) = delete;
  TComSampleAdaptiveOffset& operator=(const TComSampleAdaptiveOffset&) = delete;

  // Replaces the picture copy; the CTU is square. The kernel table serves every later call.
  void create(int picWidth, int picHeight, ChromaFormat format, uint32_t maxCUWidth, uint32_t maxCUHeight,
              uint32_t maxCUDepth, uint32_t lumaBitShift, uint32_t chromaBitShift,
              const SaoKernels& kernels = getSaoKernels(KERNEL_ISA_ACTIVE));
  void destroy();

  // Coded to applied offsets (dst may be src): the band's four slots, or the five edge
  // categories, times 1 << the component's shift; every other slot 0.
  void convertOffsets(ComponentID compID, int typeIdc, int typeAuxInfo, int* dstOffsets, const int* srcOffsets) const;
  // candidates[0] the left CTU, [1] the above one, each only in the current CTU's slice
  // (not before its first CTU) and tile; null otherwise. Returns the number found.
  int collectMergeCandidates(const TComPic* pic, int ctuRsAddr, SaoCtuParams* ctuParams,
                             SaoCtuParams* candidates[2]) const;
  // Coded to applied form in place; candidates are already resolved.
  void resolveCtuParams(SaoCtuParams& ctuParams, SaoCtuParams* candidates[2]) const;
  // Filters one block of a component with applied offsets; the eight flags say which
  // neighbouring samples may be read.
  void applyOffsetsToBlock(int bitDepth, int typeIdc, const int* offsets, const Pel* src, Pel* dst, int srcStride,
                           int dstStride, int width, int height, bool left, bool right, bool above, bool below,
                           bool aboveLeft, bool aboveRight, bool belowLeft, bool belowRight, ComponentID compID,
                           const ClipParam& clip);
  // Filters the CTU of every component that is not off, from src into dst.
  void applyToCtu(int ctuRsAddr, const TComPicYuv* src, TComPicYuv* dst, const SaoCtuParams& ctuParams,
                  const TComPic* pic);
  // Decoder: resolves every CTU's parameters in raster order and records which
  // components have some CTU on.
  void resolvePictureParams(const TComPic* pic, SaoCtuParams* ctuParams);
  // Decoder: filters the reconstruction from a copy of itself; nothing (not even the
  // copy) when every component is off.
  void applyToPicture(TComPic* pic);
  // Puts back the unfiltered samples of every PCM (with its loop filtering disabled)
  // and lossless leaf CU of each component's tree, over the CU's own rectangle.
  void restoreUnfilteredSamples(TComPic* pic);

  static int maxSaoOffsetMagnitude(int bitDepth) { return int(::maxSaoOffsetMagnitude(bitDepth)); }

  bool getPicSaoEnabled(ComponentID compID) const { return m_picSaoEnabled[compID]; }
  int getOffsetShift(ComponentID compID) const { return m_offsetShift[compID]; }

protected:
  // An internal invariant broken (a mode or type outside its range): prints text, stops.
  [[noreturn]] static void internalError(const char* text);
  int numValidComponents() const { return getNumberValidComponents(m_chromaFormat); }
  // The CTU's luma rectangle, clipped to the picture.
  void ctuRectangle(int ctuRsAddr, int& x, int& y, int& width, int& height) const;
  // Sizes the sign line buffers for the CTU size.
  void prepareSignLines();

  int m_offsetShift[MAX_NUM_COMPONENT];
  TComPicYuv* m_pcPicYuvSaoSrc;
  int m_picWidth;
  int m_picHeight;
  int m_ctuSize;
  int m_numCtusInWidth;
  int m_numCtusInHeight;
  int m_numCtusInPic;
  int m_signLineBufWidth;
  int8_t* m_signLineBuf1;
  int8_t* m_signLineBuf2;
  ChromaFormat m_chromaFormat;
  bool m_picSaoEnabled[MAX_NUM_COMPONENT];
  const SaoKernels* m_kernels;

private:
  // The leaf CUs of the tree of the slice's current channel type, components firstComp..lastComp.
  void restoreCuTree(TComDataCU* ctu, ComponentID firstComp, ComponentID lastComp, bool pcmNoFilter);
  // storeOffset: luma samples of the CUs before this one in the tree's coding order.
  // shift: left shift of the stored samples.
  void restoreCuSamples(TComDataCU* ctu, uint32_t zIdx, uint32_t width, uint32_t height, uint32_t storeOffset,
                        ComponentID compID, int shift);
};
