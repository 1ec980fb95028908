/*
 * Keeps recent filter sets in one ring per temporal layer and runs the decoder's filter step
 * around them. For each picture the step first applies the reset rule, then fills a predicted
 * record from the store, filters, and finally stores a newly sent set. Resets touch just the write
 * counts, which decide both the next slot and which entries may be fetched. The arrays inside the
 * entries live from allocate to release.
 */
#include "TComAlfTemporalStore.h"

#include "TComAdaptiveLoopFilter.h"
#include "TComPic.h"
#include "TComSlice.h"

void TComAlfTemporalStore::allocate(const TComAdaptiveLoopFilter& alf)
{
  if (m_allocated)
  {
    return;
  }
  for (auto& layer : m_entries)
  {
    for (AlfPictureParams& entry : layer)
    {
      alf.allocateAlfParams(&entry);
      TComAdaptiveLoopFilter::clearAlfParams(&entry);
    }
  }
  m_allocated = true;
}

void TComAlfTemporalStore::release()
{
  // The destructor also calls release, so the flag prevents the arrays from being released twice.
  if (!m_allocated)
  {
    return;
  }
  for (auto& layer : m_entries)
  {
    for (AlfPictureParams& entry : layer)
    {
      TComAdaptiveLoopFilter::releaseAlfParams(&entry);
    }
  }
  m_allocated = false;
}

bool TComAlfTemporalStore::startPicture(NalUnitType nalUnitType, int poc)
{
  bool reset = false;
  // Handles the reset left pending by an earlier picture before the current one can arm a new one.
  // After a CRA at POC 32, a picture at POC 28 still sees the old sets and one at POC 40 clears
  // them.
  if (m_resetPending && m_resetPoc < poc)
  {
    m_resetPending = false;
    reset = true;
  }
  if (nalUnitType >= NAL_UNIT_CODED_SLICE_BLA_W_LP && nalUnitType <= NAL_UNIT_CODED_SLICE_IDR_N_LP)
  {
    m_resetPending = true;
    m_resetPoc = poc;
    reset = true;
  }
  else if (nalUnitType == NAL_UNIT_CODED_SLICE_CRA)
  {
    m_resetPending = true;
    m_resetPoc = poc;
  }
  if (reset)
  {
    std::fill(m_writeCount, m_writeCount + ALF_STORE_LAYERS, 0);
  }
  return reset;
}

int TComAlfTemporalStore::getNumValidEntries(int layer) const
{
  // The write count keeps growing past the ring size, so it is limited here.
  return std::min(m_writeCount[layer], ALF_STORE_ENTRIES);
}

void TComAlfTemporalStore::fetch(int temporalLayer, AlfPictureParams* params, bool storeWasReset, int poc) const
{
  VEX_CHECK(!storeWasReset, "Bitstream error: ALF temporal reuse in the picture of POC %d, which resets the store",
            poc);
  VEX_CHECK(temporalLayer >= 0 && temporalLayer < ALF_STORE_LAYERS,
            "Bitstream error: ALF temporal reuse in the picture of POC %d of temporal layer %d (the store has %d)",
            poc, temporalLayer, ALF_STORE_LAYERS);
  // prev_idx is a slot number in the ring, not an age, and has to be checked before it indexes
  // m_entries.
  VEX_CHECK(m_allocated && params->prev_idx >= 0 && params->prev_idx < getNumValidEntries(temporalLayer),
            "Bitstream error: ALF temporal reuse of store entry %d, of which layer %d holds %d, in the picture of "
            "POC %d",
            params->prev_idx, temporalLayer, getNumValidEntries(temporalLayer), poc);
  assert(params->temproalPredFlag);
  TComAdaptiveLoopFilter::copyAlfParams(params, &m_entries[temporalLayer][params->prev_idx]);
}

void TComAlfTemporalStore::storeNewSet(int temporalLayer, const AlfPictureParams& params)
{
  assert(m_allocated);
  for (int layer = std::max(0, temporalLayer); layer < ALF_STORE_LAYERS; layer++)
  {
    // The seventh set since a reset has count 6 and lands in slot 0, replacing the oldest.
    AlfPictureParams& entry = m_entries[layer][m_writeCount[layer] % ALF_STORE_ENTRIES];
    m_writeCount[layer]++;
    entry.temproalPredFlag = false;
    TComAdaptiveLoopFilter::copyAlfParams(&entry, &params);
    entry.filter_shape = 0;
    entry.filter_mode = 0;
    entry.tap = 9;
    entry.tap_v = 9;
    entry.num_coeff = ALF_MAX_NUM_COEF;
  }
}

void TComAlfTemporalStore::runDecoderAlfStep(TComAdaptiveLoopFilter& alf, TComPic* pic, AlfPictureParams* params)
{
  const TComSlice* slice = pic->getSlice();
  const int layer = int(slice->getTLayer());
  allocate(alf);
  // Runs even if the picture does not use the filter, because the reset rule depends on the type
  // and POC of each picture.
  const bool reset = startPicture(slice->getNalUnitType(), slice->getPOC());
  if (params->temproalPredFlag)
  {
    fetch(layer, params, reset, slice->getPOC());
  }
  alf.runDecoderAlf(pic, params);
  // A reused set is not stored again, so it takes up no further slot.
  if (params->alf_flag != 0 && !params->temproalPredFlag)
  {
    storeNewSet(layer, *params);
  }
  TComAdaptiveLoopFilter::releaseAlfParams(params);
}
