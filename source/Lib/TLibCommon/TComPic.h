#pragma once
// One picture of the codec: its slices, its sample buffers, its SEI messages and the
// marks that reference-picture handling maintains (referenced through slice 0,
// long-term, used by the current picture, reconstructed).
//
// This is the part of the picture that reference marking and list construction use.
// The slices are held here until the picture symbol store takes them over; the CU
// records, tiles, caches and network operations join the class with the CU data.

#include <deque>
#include <list>

#include "SEI.h"
#include "TComPicYuv.h"

class TComConvNet;
class TComSlice;
class TComSPS;
class TComPPS;

class TComPic
{
public:
  // The sample buffers by index.
  enum PictureBuffer
  {
    PIC_YUV_ORG = 0,           // original, as coded
    PIC_YUV_REC = 1,           // reconstruction: hashed, and read by later pictures as reference
    PIC_YUV_TRUE_ORG = 2,      // the input frame as read; quality figures are measured against it
    PIC_YUV_WORK = 3,          // work picture of the encoder's CU decision
    PIC_YUV_REDUCED_REC = 4,   // reduced-resolution reconstruction (half-size picture in its top-left quarter)
    PIC_YUV_HALF_ORG = 5,      // half-resolution original (top-left quarter)
    NUM_PIC_YUV = 6
  };

  TComPic();
  virtual ~TComPic();
  TComPic(const TComPic&) = delete;
  TComPic& operator=(const TComPic&) = delete;

  // Creates the six sample buffers at the SPS picture size with margins and the
  // picture's first slice, pointed at sps and pps; keeps the two networks (not owned).
  void create(const TComSPS& sps, const TComPPS& pps, TComConvNet* upsamplingNet, TComConvNet* downscalingNet);
  // Releases what create allocated and the SEI messages; safe to call twice.
  virtual void destroy();

  uint32_t getTLayer() const { return m_uiTLayer; }
  void setTLayer(uint32_t tLayer) { m_uiTLayer = tLayer; }
  bool getUsedByCurr() const { return m_bUsedByCurr; }
  void setUsedByCurr(bool b) { m_bUsedByCurr = b; }
  bool getIsLongTerm() const { return m_bIsLongTerm; }
  void setIsLongTerm(bool b) { m_bIsLongTerm = b; }
  bool getReconMark() const { return m_bReconMark; }
  void setReconMark(bool b) { m_bReconMark = b; }
  // Set when the picture enters a reference list: a long-term entry identifies it by
  // its full POC (MSBs included); false for short-term entries.
  bool getCheckLTMSBPresent() const { return m_bCheckLTMSB; }
  void setCheckLTMSBPresent(bool b) { m_bCheckLTMSB = b; }
  bool isField() const { return m_isField; }
  void setField(bool b) { m_isField = b; }
  bool isTopField() const { return m_isTopField; }
  void setTopField(bool b) { m_isTopField = b; }

  // ---- slices ----
  uint32_t getCurrSliceIdx() const { return m_uiCurrSliceIdx; }
  void setCurrSliceIdx(uint32_t i) { m_uiCurrSliceIdx = i; }
  TComSlice* getSlice(uint32_t i) const
  {
    assert(i < m_apSlices.size());
    return m_apSlices[i];
  }
  TComSlice* getSlice() const { return getSlice(m_uiCurrSliceIdx); }
  uint32_t getNumAllocatedSlice() const { return uint32_t(m_apSlices.size()); }
  // Appends a slice pointed at the parameter sets of the first one; a further slice
  // starts as a copy of the previous slice's header with its per-picture fields reset.
  TComSlice* addNewSlice();
  void deleteAllSlices();
  // The POC of the current slice.
  int getPOC() const;

  // ---- buffers ----
  TComPicYuv* getPicYuv(PictureBuffer idx) const { return m_apcPicYuv[idx]; }
  TComPicYuv* getPicYuvOrg() const { return m_apcPicYuv[PIC_YUV_ORG]; }
  TComPicYuv* getPicYuvRec() const { return m_apcPicYuv[PIC_YUV_REC]; }
  TComPicYuv* getPicYuvTrueOrg() const { return m_apcPicYuv[PIC_YUV_TRUE_ORG]; }

  TComConvNet* getUpsamplingNet() const { return m_upsamplingNet; }
  TComConvNet* getDownscalingNet() const { return m_downscalingNet; }

  // ---- networks of block-adaptive resolution coding (luma only; TComPicBarc.cpp) ----
  // Prepares both networks for the current slice when its SPS enables block-adaptive
  // resolution for intra luma (otherwise nothing): framework, working mode and device from
  // the SPS, the up-sampler's weights by the slice QP's class. A network already loaded
  // from the same files is kept.
  void initBarcNetworks();
  // Fills the top-left quarter of the half-resolution original from the original, in
  // network runs over tiles of at most 512 x 512 samples; an odd last column or row is
  // left out. Nothing when the tool is off.
  void downScaleOrgCRCNN();
  // cnnDownsampleTile: one run of the down-scaler on a width x height block (strides in
  // samples), writing width/2 x height/2 luma samples clipped to the luma ClipParam bounds.
  void cnnDownsampleTile(const Pel* src, Pel* dst, int srcStride, int dstStride, int width, int height);
  // cnnUpsampleTile: one run of the up-sampler on a width x height block, writing
  // 2 width x 2 height values, each the network output + 0.5, i.e. sample / 1023.
  void cnnUpsampleTile(const Pel* src, double* dst, int srcStride, int dstStride, int width, int height);

  // Owned messages.
  SEIMessages& getSEIs() { return m_SEIs; }
  const SEIMessages& getSEIs() const { return m_SEIs; }

private:
  bool usesBarcNetworks() const;

  uint32_t m_uiTLayer;
  bool m_bUsedByCurr;
  bool m_bIsLongTerm;
  std::deque<TComSlice*> m_apSlices;
  TComPicYuv* m_apcPicYuv[NUM_PIC_YUV];
  TComConvNet* m_upsamplingNet;
  TComConvNet* m_downscalingNet;
  bool m_bReconMark;
  bool m_bCheckLTMSB;
  bool m_isField;
  bool m_isTopField;
  uint32_t m_uiCurrSliceIdx;
  SEIMessages m_SEIs;
  const TComSPS* m_sps;
  const TComPPS* m_pps;
};

// The codec's list of pictures.
typedef std::list<TComPic*> TComPicList;
