#pragma once
// The CTU loop of one slice segment: binds the CABAC parser to each CTU's substream,
// resets, saves and restores the context states (tiles, wavefront rows, dependent
// slice segments), reads the per-CTU filter syntax that precedes the CU data (CNN
// loop-filter flags, SAO parameters, the picture's ALF parameters at CTU 0), parses and
// reconstructs every CTU, and checks the end of the segment and of every substream.
//
// A stream fault (a missing end-of-substream bit or last-CTU flag, a CTU address past
// the picture, a syntax value the records cannot hold) stops the slice with a message
// on stderr; decodeSliceCtus then returns false.

#include <cstdint>

#include "TDecSbac.h"

struct AlfPictureParams;
class TComInputBitstream;
class TComPic;
class TDecCu;
class TDecEntropy;

class TDecSlice
{
public:
  TDecSlice() {}
  virtual ~TDecSlice() {}
  TDecSlice(const TDecSlice&) = delete;
  TDecSlice& operator=(const TDecSlice&) = delete;

  void init(TDecEntropy* entropyDecoder, TDecCu* cuDecoder)
  {
    m_pcEntropyDecoder = entropyDecoder;
    m_pcCuDecoder = cuDecoder;
  }

  // substreams: numSubstreams bitstreams of the segment, the first being that of its
  // first CTU. False when a stream fault stopped the slice.
  bool decodeSliceCtus(TComInputBitstream** substreams, uint32_t numSubstreams, TComPic* pic, TDecSbac* sbacDecoder,
                       AlfPictureParams* alfParams);
  TDecCu* getCuDecoder() const { return m_pcCuDecoder; }
  // The picture's noise-suppressor flags (at the first CTU of the picture); false when
  // the picture cannot hold its block flags.
  bool parseNoiseSuppressorFlags(TComPic* pic, TDecSbac* sbacDecoder);

private:
  // Reports the stopped slice and starts the records of the CTUs it leaves undecoded;
  // false.
  bool fail(TComPic* pic, const char* reason) const;

  TDecEntropy* m_pcEntropyDecoder = nullptr;
  TDecCu* m_pcCuDecoder = nullptr;
  TDecSbac m_cSegmentEndContextStore;
  TDecSbac m_cWavefrontContextStore;
};
