#pragma once
// The encoder application: the configuration plus the encoder library top, the YUV files,
// the statistics store and the pool of reconstruction buffers. runEncoding reads the input
// one frame at a time, hands it to the encoder top and writes every access unit that comes
// back as an Annex-B byte stream, with the matching reconstructed pictures.

#include <cstdint>
#include <list>
#include <ostream>
#include <string>
#include <vector>

#include "TLibCommon/AccessUnitList.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComStats.h"
#include "TLibEncoder/TEncTop.h"
#include "TLibVideoIO/TVideoIOYuv.h"
#include "VexEncCfg.h"

class VexEncTop : public VexEncCfg
{
public:
  VexEncTop();
  ~VexEncTop() override;

  // The whole run: bitstream file, configuration transfer, encoder creation, frame loop,
  // summaries and release. Ends the program with exit code 1 when the bitstream file
  // cannot be opened, written or closed.
  void runEncoding();
  // What the run is doing, for the report of a failed allocation ("setting up the
  // encoder", "encoding input frame 3 of `clip.yuv'", ...).
  const std::string& getActivity() const { return m_activity; }

protected:
  // Copies the settings into the encoder top and checks its tile layout.
  void configureEncoder();
  // Opens the YUV files, creates the encoder top and the statistics store.
  void createCodingResources();
  void releaseCodingResources();
  void initEncoder(bool isField) { m_encTop.init(isField); }
  // Rows of one frame of the input file: with field coding a frame holds both fields,
  // so reading, skipping and the file-size check go by whole frames.
  int inputFrameHeight() const { return (m_fieldCoding ? m_sourceFrameHeight : m_sourceHeight) - m_verticalPadding; }

  // The next reconstruction buffer: a new one while the pool holds fewer than GOPSize,
  // else the oldest; it goes to the back of the pool.
  void obtainReconstructionBuffer(TComPicYuv*& buffer);
  void deleteReconstructionBuffers();

  // Writes the reconstructions (the last numEncoded buffers of the pool) and the access
  // units of one encode call.
  void writeEncodedOutput(std::ostream& bitstream, int numEncoded, const std::list<AccessUnitList>& accessUnits);
  // Adds the byte counts of an access unit's NAL units (start codes included).
  void accountNalUnitBytes(const AccessUnitList& accessUnit, const std::vector<uint32_t>& sizes);
  void printRateSummary() const;
  // Prints the input and internal chroma formats; an invalid format ends the program
  // with exit code 1.
  void printChromaFormats() const;

  TEncTop m_encTop;
  TVideoIOYuv m_inputYuvFile;
  TVideoIOYuv m_reconYuvFile;
  TComStats* m_statistics = nullptr;
  std::list<TComPicYuv*> m_reconBufferList;  // oldest first
  int32_t m_framesReceived = 0;
  uint32_t m_spsPpsSliceBytes = 0;  // parameter-set and slice NAL units, start codes included
  uint32_t m_bytesWritten = 0;      // every NAL unit, start codes included
  std::string m_activity = "reading the configuration";
};
