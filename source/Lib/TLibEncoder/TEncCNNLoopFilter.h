#pragma once
// The encoder's CNN loop filter: the network over a copy of the deblocked reconstruction,
// then per CTU-sized block the choice between the network output and the deblocked
// samples by squared error against the original, once for luma and once for Cb and Cr
// together. The choice goes into the picture's CNN flag array, the chosen samples into the
// reconstruction.

#include <cstdint>

#include "TLibCommon/TComCNNLoopFilter.h"

class TComPic;
class TComPicYuv;

class TEncCNNLoopFilter : public TComCNNLoopFilter
{
public:
  TEncCNNLoopFilter() {}
  virtual ~TEncCNNLoopFilter() {}

  // The whole process of one picture (the current slice gives the SPS settings and QP).
  void applyToPicture(TComPic* pic);
  // Per block: luma takes the network output when its gain is above 0, Cb and Cr when the
  // sum of their gains is; ties keep the deblocked samples. Writes every flag byte of the
  // picture's blocks (4:0:0: both chroma bytes 0) and copies the chosen blocks from cnn
  // into rec.
  void decideFilteredBlocks(TComPic* pic, const TComPicYuv* org, TComPicYuv* rec, const TComPicYuv* cnn,
                            uint8_t* flags);
};

// Sum of (org - rec)^2 minus the sum of (org - cnn)^2 over a width x height block (strides
// in samples): above 0 when the network output is nearer to the original. Squares in 32
// bits, sums in 64 bits.
int64_t ssdGain(const Pel* rec, const Pel* org, const Pel* cnn, int recStride, int orgStride, int cnnStride, int width,
                int height);
