#pragma once
// The temporal store of ALF parameter sets that later pictures may reuse by index: per
// temporal layer (0..4) a ring of 6 sets. A newly sent set goes into the ring of its
// picture's layer and of every higher layer, so an entry serves its own and higher
// layers. The store is cleared at every BLA or IDR picture and again at the first picture
// whose POC exceeds that of the last BLA, IDR or CRA picture (so the leading pictures of a
// CRA still see the old store). Encoder and decoder keep one each with the same rule, so
// that a transmitted index addresses the same entry on both sides.

#include "AlfPictureParams.h"
#include "TypeDef.h"

class TComAdaptiveLoopFilter;
class TComPic;

static const int ALF_STORE_LAYERS = 5;
static const int ALF_STORE_ENTRIES = 6;

class TComAlfTemporalStore
{
public:
  TComAlfTemporalStore() = default;
  ~TComAlfTemporalStore() { release(); }
  TComAlfTemporalStore(const TComAlfTemporalStore&) = delete;
  TComAlfTemporalStore& operator=(const TComAlfTemporalStore&) = delete;

  // Gives the 30 records their arrays the first time (sized by the ALF object's CTU
  // count); later calls do nothing.
  void allocate(const TComAdaptiveLoopFilter& alf);
  void release();
  bool isAllocated() const { return m_allocated; }

  // The reset rule for one picture: true when the store is cleared for it (all write
  // counts become 0; the records keep their contents).
  bool startPicture(NalUnitType nalUnitType, int poc);

  // Takes the filters of entry prev_idx of the layer's ring into a temporally predicted
  // record, which keeps its own alf_flag, cu_control_flag, chroma_idc and CU flags. An
  // entry never written since the last reset, a layer of 5 or more, or a picture that
  // reset the store ends the program with a message naming the POC.
  void fetch(int temporalLayer, AlfPictureParams* params, bool storeWasReset, int poc) const;

  // Stores a newly sent set into the layer's ring and every higher one (nothing for
  // layers of 5 or more), each copy described as the 9x9 diamond that holds the final
  // per-class coefficients.
  void storeNewSet(int temporalLayer, const AlfPictureParams& params);

  int getWriteCount(int layer) const { return m_writeCount[layer]; }
  // Entries written to a layer's ring since the last reset (at most 6).
  int getNumValidEntries(int layer) const;
  AlfPictureParams& getEntry(int layer, int idx) { return m_entries[layer][idx]; }
  const AlfPictureParams& getEntry(int layer, int idx) const { return m_entries[layer][idx]; }

  // The decoder's ALF step of a picture's filter chain: the reset rule with the NAL unit
  // type and POC of the picture's current slice, the temporal reuse of its record,
  // runDecoderAlf, storing a newly sent set, and the release of the record's arrays.
  void runDecoderAlfStep(TComAdaptiveLoopFilter& alf, TComPic* pic, AlfPictureParams* params);

private:
  AlfPictureParams m_entries[ALF_STORE_LAYERS][ALF_STORE_ENTRIES];
  int m_writeCount[ALF_STORE_LAYERS] = {};
  bool m_allocated = false;
  bool m_resetPending = false;
  int m_resetPoc = 0;
};
