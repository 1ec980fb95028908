#pragma once
// The writer of everything outside the CABAC slice data: the video, sequence and
// picture parameter sets (TEncCavlc.cpp) and the slice segment header with its entry
// points and stored-context table (TEncCavlcSlice.cpp). Every order, width and
// condition here is bitstream format: TDecCavlc reads exactly this syntax.
//
// Slice NAL unit layout: slice segment header (its entry points directly after
// slice_loop_filter_across_slices_enabled_flag), the stored-context table, the stop bit
// and byte alignment, then the slice data. The entry-point offsets are the sizes of the
// coded substreams, so the header is written once the slice data is coded.

#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComVPS.h"
#include "SyntaxElementWriter.h"

class TComStats;

class TEncCavlc : public SyntaxElementWriter
{
public:
  TEncCavlc() {}
  ~TEncCavlc() override;

  void setOutputBitstream(TComBitIf* p) { setBitstream(p); }
  void resetBitCount() { m_pcBitIf->resetCount(); }
  uint32_t getWrittenBitCount() const { return m_pcBitIf->getWrittenBitCount(); }

  // Each parameter set as one RBSP, rbsp trailing bits included.
  void codeVpsSyntax(const TComVPS* pcVPS);
  void codeSpsSyntax(const TComSPS* pcSPS);
  void codePpsSyntax(const TComPPS* pcPPS);

  // The slice segment header, entry points included. Sets both active reference counts
  // of an I slice to 0, the L1 count of a P slice to 0 and stores the cabac_init_flag
  // it writes. The slice's picture supplies the CTU address map and the clipping bounds.
  void codeSliceHeaderSyntax(TComSlice* pcSlice);
  // num_entry_point_offsets and the offsets from the slice's substream sizes (bytes);
  // nothing unless the PPS enables tiles or entropy-coding sync.
  void codeEntryPointOffsets(const TComSlice* pcSlice);
  // The stored-context table of the slice's statistics-store entry, then the stop bit
  // and the byte alignment that end the header.
  void codeStoredContextTable(const TComSlice* pcSlice);

  // st_ref_pic_set(idx); the slice-header form may code the reference set's distance.
  void codeShortTermRps(const TComReferencePictureSet* rps, bool calledFromSliceHeader, int idx);

  // ALF control state (held for the ALF syntax; the CAVLC writer has no use for it).
  int getAlfCtrl() const { return m_alfCtrl; }
  void setAlfCtrl(int v) { m_alfCtrl = v; }
  int getAlfCtrlDepth() const { return m_alfCtrlDepth; }
  void setAlfCtrlDepth(int v) { m_alfCtrlDepth = v; }
  void* getAuxPointer() const { return m_auxPointer; }
  void setAuxPointer(void* p) { m_auxPointer = p; }

private:
  void code(uint32_t value, uint32_t length) { writeFixedLengthCode(value, length); }
  void uvlc(uint32_t value) { writeUnsignedExpGolomb(value); }
  void svlc(int32_t value) { writeSignedExpGolomb(value); }
  void flag(bool value) { writeOneBit(value ? 1 : 0); }

  void codeProfileTier(const ProfileTierLevel* ptl);
  void codePTL(const TComProfileTierLevel* ptl, bool profilePresent, int maxNumSubLayersMinus1);
  void codeHrdParameters(const TComHRD* hrd, bool commonInfPresent, uint32_t maxNumSubLayersMinus1);
  void codeVUI(const TComVUI* vui, const TComSPS* sps);
  void codeScalingList(const TComScalingList& scalingList);
  void codeScalingMatrix(const TComScalingList& scalingList, uint32_t sizeId, uint32_t listId);

  void codeLongTermPictures(const TComSlice* pcSlice, const TComReferencePictureSet* rps);
  void codeRefPicListModification(const TComSlice* pcSlice);
  void codePredWeightTable(const TComSlice* pcSlice);
  void codeClippingBounds(const TComSlice* pcSlice);
  // The first SPS long-term entry with this POC LSB and used flag, or -1.
  static int findMatchingLongTermPicture(const TComSPS* sps, int pocLsb, bool used);
  // The used flags of a stored-context entry as runs of clear flags.
  void xCodeContextTableEntry(const uint8_t* usedFlags);

  int m_alfCtrl = 0;
  int m_alfCtrlDepth = 0;
  void* m_auxPointer = nullptr;
};
