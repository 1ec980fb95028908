#pragma once
// A tiny picture list for the reference-picture tests: 16x16 pictures whose slice 0
// carries the POC and the reference mark, as the codec's picture list holds them.

#include <vector>

#include "TLibCommon/TComSlice.h"

namespace vextest
{
class TestPictureSet
{
public:
  TestPictureSet()
  {
    sps.setPicWidthInLumaSamples(16);
    sps.setPicHeightInLumaSamples(16);
    sps.setCTUSize(16);
    sps.setMaxTotalCUDepth(2);
  }
  ~TestPictureSet()
  {
    for (TComPic* pic : owned)
    {
      pic->destroy();
      delete pic;
    }
  }
  TestPictureSet(const TestPictureSet&) = delete;
  TestPictureSet& operator=(const TestPictureSet&) = delete;

  // A reconstructed picture of the given POC, referenced unless said otherwise,
  // appended to the list.
  TComPic* add(int poc, bool referenced = true, uint32_t tLayer = 0)
  {
    TComPic* pic = create(poc);
    pic->getSlice(0)->setReferenced(referenced);
    pic->setTLayer(tLayer);
    pic->getSlice(0)->setTLayer(tLayer);
    pic->setReconMark(true);
    list.push_back(pic);
    return pic;
  }
  // A picture that is not in the list (for example the background picture).
  TComPic* create(int poc)
  {
    TComPic* pic = new TComPic;
    pic->create(sps, pps, nullptr, nullptr);
    // The picture's slice reads the picture's own copies of the parameter sets; the
    // tests point it at the set's, so that they can change them after the pictures exist.
    pic->getSlice(0)->setSPS(&sps);
    pic->getSlice(0)->setPPS(&pps);
    pic->getSlice(0)->setPOC(poc);
    owned.push_back(pic);
    return pic;
  }
  // The current picture: in the list, its slice set up with the given RPS.
  TComSlice* current(int poc, SliceType type, const TComReferencePictureSet& rpsIn, int numRefL0 = 0, int numRefL1 = 0)
  {
    rps = rpsIn;
    TComPic* pic = add(poc);
    TComSlice* slice = pic->getSlice(0);
    slice->setSliceType(type);
    slice->setNalUnitType(NAL_UNIT_CODED_SLICE_TRAIL_R);
    slice->setRPS(&rps);
    slice->setNumRefIdx(REF_PIC_LIST_0, numRefL0);
    slice->setNumRefIdx(REF_PIC_LIST_1, numRefL1);
    return slice;
  }
  std::vector<int> pocs(const TComSlice* slice, RefPicList l) const
  {
    std::vector<int> result;
    for (int i = 0; i < slice->getNumRefIdx(l); i++)
    {
      result.push_back(slice->getRefPic(l, i)->getPOC());
    }
    return result;
  }

  TComSPS sps;
  TComPPS pps;
  TComPicList list;
  TComReferencePictureSet rps;

private:
  std::vector<TComPic*> owned;
};

// A set of short-term entries (negative ones first) and long-term POCs of a picture
// at currentPoc.
inline TComReferencePictureSet makeRPS(const std::vector<int>& deltas, const std::vector<bool>& used,
                                       const std::vector<int>& longTermPocs = {}, bool longTermMsb = true,
                                       int currentPoc = 0)
{
  TComReferencePictureSet rps;
  int neg = 0;
  int i = 0;
  for (; i < int(deltas.size()); i++)
  {
    rps.setDeltaPOC(i, deltas[size_t(i)]);
    rps.setUsed(i, used[size_t(i)]);
    neg += deltas[size_t(i)] < 0;
  }
  for (int poc : longTermPocs)
  {
    rps.setPOC(i, poc);
    rps.setDeltaPOC(i, poc - currentPoc);
    rps.setUsed(i, true);
    rps.setCheckLTMSBPresent(i, longTermMsb);
    i++;
  }
  rps.setNumberOfNegativePictures(neg);
  rps.setNumberOfPositivePictures(int(deltas.size()) - neg);
  rps.setNumberOfLongtermPictures(int(longTermPocs.size()));
  rps.setNumberOfPictures(i);
  return rps;
}
}  // namespace vextest
