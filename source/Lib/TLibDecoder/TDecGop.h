#pragma once
// The decoder's picture-level worker: decodes each slice of the current picture through
// the slice decoder and, once the picture is complete, runs the in-loop filters, prints
// the picture's line and checks the decoded-picture hash. Every coding object it uses
// belongs to the decoder top, which wires them in with init.
//
// The picture-level operations are virtual so that the decoder top can be driven
// against a recording stand-in.

#include <cstdio>

#include "TLibCommon/AlfPictureParams.h"
#include "TLibCommon/TComAlfTemporalStore.h"
#include "TLibCommon/TypeDef.h"

class TComInputBitstream;
class TComPicYuv;
class TComSlice;
class SEIDecodedPictureHash;
class TComPic;
class TComStats;
class TDecEntropy;
class TDecSbac;
class TDecBinCABAC;
class TDecCavlc;
class TDecSlice;
class TComLoopFilter;
class TComAdaptiveLoopFilter;
class TComSampleAdaptiveOffset;
class TComCNNLoopFilter;

class TDecGop
{
public:
  TDecGop();
  virtual ~TDecGop();
  TDecGop(const TDecGop&) = delete;
  TDecGop& operator=(const TDecGop&) = delete;

  // Keeps the nine objects (not owned) and zeroes the mismatch count.
  virtual void init(TDecEntropy* entropyDecoder, TDecSbac* sbacDecoder, TDecBinCABAC* binCabac,
                    TDecCavlc* cavlcDecoder, TDecSlice* sliceDecoder, TComLoopFilter* loopFilter,
                    TComAdaptiveLoopFilter* alf, TComSampleAdaptiveOffset* sao, TComCNNLoopFilter* cnnLoopFilter);
  // Releases the stored ALF parameter records.
  virtual void destroy();

  // Decodes the picture's current slice from the slice NAL unit's payload.
  virtual void decodeSliceOfPicture(TComInputBitstream* bitstream, TComPic* pic, TComStats* stats);
  // Filters and finishes a fully decoded picture: filters, motion-field compression,
  // the picture line, the hash check, and the output and reconstructed marks.
  virtual void runPictureLoopFilters(TComPic* pic);

  void setDecodedPictureHashSEIEnabled(int enabled) { m_bCheckPictureHash = enabled; }
  int getHashMismatchCount() const { return m_iHashMismatchCount; }
  // Slices stopped by a stream fault (the message is printed; the picture is still
  // finished and output). The decoder top turns a non-zero count into exit code 1.
  int getSliceErrorCount() const { return m_sliceErrorCount; }

  // Noise suppression of the reconstruction by the flags the slice parser stored.
  void applyNoiseSuppressor(TComPic* pic, const TComSlice* slice);

  // Prints "[<method>:<digest>,(OK|***ERROR***|unk)] " (and the received digest on a
  // mismatch) to out; hash null: the status is "(unk)". A mismatch, a digest of another
  // length included, raises mismatchCount by one.
  static void verifyPictureHash(const TComPicYuv& pic, const SEIDecodedPictureHash* hash,
                                const int bitDepths[MAX_NUM_CHANNEL_TYPE], int& mismatchCount, FILE* out = stdout);

protected:
  TDecEntropy* m_pcEntropyDecoder = nullptr;
  TDecSbac* m_pcSbacDecoder = nullptr;
  TDecBinCABAC* m_pcBinCabac = nullptr;
  TDecCavlc* m_pcCavlcDecoder = nullptr;
  TDecSlice* m_pcSliceDecoder = nullptr;
  TComLoopFilter* m_pcLoopFilter = nullptr;
  TComCNNLoopFilter* m_pcCnnLoopFilter = nullptr;
  TComSampleAdaptiveOffset* m_pcSao = nullptr;
  double m_dPictureDecodeTime = 0.0;  // process-clock seconds spent on the current picture
  int m_bCheckPictureHash = 0;
  int m_iHashMismatchCount = 0;
  TComAdaptiveLoopFilter* m_pcAlf = nullptr;
  AlfPictureParams m_cAlfParam;
  TComAlfTemporalStore m_alfStore;
  int m_sliceErrorCount = 0;
};
