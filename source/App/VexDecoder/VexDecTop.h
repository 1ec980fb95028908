#pragma once
// The decoder application: the decoding loop over the NAL units of the byte stream, the
// rewind that reads a unit again when it starts a new picture, and the output of the
// decoded pictures in display order.

#include <cstdint>
#include <fstream>
#include <istream>
#include <string>
#include <vector>

#include "TLibCommon/InputNALUnit.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComStats.h"
#include "TLibDecoder/TDecTop.h"
#include "TLibVideoIO/TVideoIOYuv.h"
#include "VexDecCfg.h"

class VexDecTop : public VexDecCfg
{
public:
  // The POC before the first written picture and after every flush.
  static constexpr int POC_NONE_DISPLAYED = -2147483647;

  VexDecTop();
  ~VexDecTop() override;

  // The whole decoding run. False when the bitstream or the decoded-SEI file cannot be
  // opened (the message is printed); the program then ends with exit code 1.
  bool runDecoding();
  // The decoding run over a byte stream already open. An error that ends decoding (a
  // damaged picture, a stream the decoder cannot go on with) is printed, the pictures
  // finished before it are written in output order, and the run ends with every
  // picture buffer released; reportExitCode then gives 1.
  bool decodeStream(std::istream& bitstream);
  // Prints the error summary lines and gives the program's exit code: 1 when decoding
  // stopped at an error or decoded no picture, a picture failed its hash, or a unit or
  // slice was refused.
  int reportExitCode() const;
  // Decodes a whole Annex-B byte stream held in memory through the program's own path,
  // with options as on the program's command line (without -b). Gives the exit code the
  // program would end with. Nothing is kept between calls.
  static int decodeBytes(const uint8_t* data, size_t size, const std::vector<std::string>& options);
  // POC of the picture in which decoding stopped, or POC_NONE_DISPLAYED.
  int getFirstDamagedPoc() const { return m_firstDamagedPoc; }
  // A decoded-picture hash did not match, a unit was refused or a slice stopped by a
  // stream fault: exit code 1.
  int getHashMismatchCount() const { return m_decoder->getHashMismatchCount(); }
  int getRefusedUnitCount() const { return m_decoder->getRefusedUnitCount(); }
  int getSliceErrorCount() const { return m_decoder->getSliceErrorCount(); }

protected:
  void createDecoderLibrary();
  void initDecoderLibrary();
  void destroyDecoderLibrary();
  // Writes the pictures of the list that are due, in display order.
  void writeOutput(TComPicList* picList);
  // Writes every picture still waiting, deletes all pictures and empties the list.
  void flushOutput(TComPicList* picList);
  bool isNaluWithinTargetDecLayerIdSet(const InputNALUnit* nalu) const;

  // The loop drives decoder instead of the own decoder top (not owned).
  void useDecoderTop(TDecTop* decoder) { m_decoder = decoder; }
  int getPocLastDisplay() const { return m_pocLastDisplay; }
  // Opens the output file at the bit depths of the first picture of the list.
  void openReconFile(const TComPicList& picList);

private:
  // The loop over the NAL units; throws VexFatalError when decoding cannot go on.
  void decodeNalUnits(std::istream& bitstream, TComPicList*& picList);
  void writeFrame(const TComPic* pic);
  void writeFieldPair(const TComPic* top, const TComPic* bottom);
  // The picture has been written: its output mark goes, and so does its reconstructed
  // mark once it is no longer a reference.
  static void markWritten(TComPic* pic);
  // Crop offsets in luma samples: conformance window, plus the default display window
  // when it is respected.
  void getCropOffsets(const TComPic* pic, int& left, int& right, int& top, int& bottom) const;

  TDecTop m_decTop;
  TVideoIOYuv m_reconYuvFile;
  TComStats* m_stats = nullptr;
  int32_t m_pocLastDisplay = POC_NONE_DISPLAYED;
  std::ofstream m_seiMessageFile;

  TDecTop* m_decoder = &m_decTop;  // the decoder top in use
  bool m_reconFileOpened = false;
  bool m_stoppedByError = false;
  int m_picturesDecoded = 0;  // pictures finished (filtered and hash-checked)
  int m_firstDamagedPoc = POC_NONE_DISPLAYED;
};
