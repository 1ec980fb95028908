/*
 * Decodes one byte stream unit by unit and writes the finished pictures in output order. After
 * parseConfiguration, decodeStream sets up the decoder and runs decodeNalUnits, which finishes a
 * picture whenever the next one begins. writeOutput then releases pictures as the reorder and
 * buffer limits demand, while flushOutput writes whatever remains and frees the pictures. Both
 * share m_pocLastDisplay, the POC last put out. Decoding errors end in decodeStream, which still
 * flushes and tears down, and reportExitCode turns the outcome into the exit code.
 */
#include "VexDecTop.h"

#include <cstdio>
#include <iostream>
#include <new>
#include <sstream>
#include <string>

#include "OptionParser/ParseFailure.h"

#include "TLibCommon/TComReconBilateralFilter.h"
#include "TLibDecoder/AnnexBread.h"
#include "TLibDecoder/NALread.h"

VexDecTop::VexDecTop()
{
}

VexDecTop::~VexDecTop()
{
  // Null after a normal run, since destroyDecoderLibrary resets it; this covers an object that was
  // left earlier.
  delete m_stats;
}

// Compares as unsigned, which loses nothing because the layer file admits only ids from 0 to 63.
bool VexDecTop::isNaluWithinTargetDecLayerIdSet(const InputNALUnit* nalu) const
{
  if (m_targetDecLayerIdSet.empty())
  {
    return true;
  }
  for (int32_t layerId : m_targetDecLayerIdSet)
  {
    if (uint32_t(layerId) == nalu->m_nuhLayerId)
    {
      return true;
    }
  }
  return false;
}

void VexDecTop::createDecoderLibrary()
{
  m_decoder->createSlicePilot();
  // Frees the statistics of an earlier stream, so a repeated call does not leak them.
  delete m_stats;
  m_stats = new TComStats;
}

void VexDecTop::initDecoderLibrary()
{
  m_decoder->init();
  m_decoder->setDecodedPictureHashSEIEnabled(m_seiDecodedPictureHash);
  m_decoder->setCnnSettings(m_dlFramework, m_caffeModelPrefix, m_workingMode, m_gpuId);
  if (!m_outputDecodedSeiMessagesFilename.empty())
  {
    // The file is open only when a real name was given; for "-" decodeStream opens none and the
    // text goes to standard output.
    m_decoder->setDecodedSeiTextStream(m_seiMessageFile.is_open() ? static_cast<std::ostream*>(&m_seiMessageFile)
                                                                  : &std::cout);
  }
}

void VexDecTop::destroyDecoderLibrary()
{
  // The output file is opened with the first finished picture, so a name alone does not mean that
  // there is a file to close.
  if (m_reconFile != nullptr && m_reconFileOpened)
  {
    m_reconYuvFile.close();
  }
  delete m_stats;
  m_stats = nullptr;
  m_decoder->destroy();
}

bool VexDecTop::runDecoding()
{
  // Binary mode keeps every byte as it is, which the start codes and the seek back by bytes in
  // decodeNalUnits depend on.
  std::ifstream bitstreamFile(m_bitstreamFile, std::ifstream::in | std::ifstream::binary);
  if (!bitstreamFile.is_open())
  {
    std::fprintf(stderr, "\nfailed to open bitstream file `%s' for reading\n", m_bitstreamFile);
    return false;
  }
  return decodeStream(bitstreamFile);
}

namespace
{
// Touches 64 KB of stack below the caller's frame, one byte a page, so that those pages
// stay mapped: printing a report after a failed allocation (glibc formats to an unbuffered
// stream through a buffer on the stack) then needs no further address space, which a
// process at its address-space limit could not get.
__attribute__((noinline)) void reserveStackForReports()
{
  // Volatile keeps the compiler from dropping writes that nobody reads. One byte every 4096 makes
  // 16 writes over the 65536 bytes.
  volatile char area[64 * 1024];
  for (size_t i = 0; i < sizeof(area); i += 4096)
  {
    area[i] = 0;
  }
}
}  // namespace

// Returns false only when the SEI text file cannot be opened. A failure during decoding or writing
// still returns true and is kept in m_stoppedByError for reportExitCode.
bool VexDecTop::decodeStream(std::istream& bitstreamFile)
{
  if (!m_outputDecodedSeiMessagesFilename.empty() && m_outputDecodedSeiMessagesFilename != "-")
  {
    m_seiMessageFile.open(m_outputDecodedSeiMessagesFilename, std::ios::out);
    if (!m_seiMessageFile.is_open())
    {
      std::fprintf(stderr, "\nUnable to open file `%s' for writing decoded SEI messages\n",
                   m_outputDecodedSeiMessagesFilename.c_str());
      return false;
    }
  }

  createDecoderLibrary();
  initDecoderLibrary();
  // Read before decoding starts, because m_skipFrames is counted down as pictures are skipped.
  m_pocLastDisplay += m_skipFrames;

  TComReconBilateralFilter& bilateral = TComReconBilateralFilter::instance();
  bilateral.buildDivisionTable();
  // The weight tables for the whole QP range are built up front, so they exist before the first
  // picture is decoded.
  for (int qp = BILATERAL_MIN_QP; qp < BILATERAL_MIN_QP + BILATERAL_NUM_QPS; qp++)
  {
    bilateral.buildWeightTables(qp);
  }

  // decodeNalUnits gets this by reference, so the list it last stored is still known here when it
  // leaves by an exception.
  TComPicList* pcListPic = nullptr;
  bool completed = true;
  // Nothing lost: after an error that ends decoding, every picture finished before it is
  // written in output order; the picture in progress is not.
  auto stopDecoding = [&](const std::string& message) {
    completed = false;
    // Brings out the buffered progress text first, so that the error message follows it when both
    // streams share a terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", message.c_str());
    TComPic* damaged = m_decoder->getPictureInProgress();
    if (damaged != nullptr)
    {
      std::fprintf(stderr, "Error: decoding stopped in the picture with POC %d; the pictures decoded before it are "
                           "written\n", damaged->getPOC());
      // Without its output mark flushOutput does not write the incomplete picture, though it still
      // frees it.
      damaged->setOutputMark(false);
    }
    else
    {
      std::fprintf(stderr, "Error: decoding `%s' stopped; the pictures decoded before the error are written\n",
                   m_bitstreamFile);
    }
    m_firstDamagedPoc = damaged != nullptr ? damaged->getPOC() : POC_NONE_DISPLAYED;
    // Asks the decoder itself, since the error may have come before any finished picture had set
    // the list.
    pcListPic = &m_decoder->getPictureList();
  };
  // Made before decoding, so that reporting a failed allocation needs none.
  reserveStackForReports();
  const char* streamName = m_bitstreamFile != nullptr ? m_bitstreamFile : "";
  const std::string outOfMemory = std::string("Error: out of memory while decoding `") + streamName + "'";
  try
  {
    // While this object lives a fatal error is thrown as VexFatalError, which the handler below
    // needs.
    const FatalErrorScope fatalErrorsThrow;
    decodeNalUnits(bitstreamFile, pcListPic);
  }
  catch (const VexFatalError& error)
  {
    stopDecoding(error.what());
  }
  catch (const std::bad_alloc&)
  {
    stopDecoding(outOfMemory);
  }

  // Writing has its own try block because it must run after good and failed decoding alike and can
  // fail itself; either way the teardown below still follows.
  try
  {
    const FatalErrorScope fatalErrorsThrow;
    flushOutput(pcListPic);
  }
  catch (const VexFatalError& error)
  {
    completed = false;
    std::fprintf(stderr, "%s\n", error.what());
  }
  catch (const std::bad_alloc&)
  {
    completed = false;
    std::fprintf(stderr, "Error: out of memory while writing the decoded pictures of `%s'\n", streamName);
  }
  // Comes after flushOutput, which still reads the picture buffers. The decoder is destroyed last.
  m_decoder->deletePictureBuffers();
  destroyDecoderLibrary();
  // A stream without a picture (empty, no NAL unit, only parameter sets, every picture
  // skipped) gives the user nothing: that is a failure, not a success.
  if (completed && m_picturesDecoded == 0)
  {
    std::fflush(stdout);
    std::fprintf(stderr, "Error: no picture was decoded from `%s'\n", streamName);
    completed = false;
  }
  m_stoppedByError = !completed;
  return true;
}

// A picture's end shows only when a unit of the next picture arrives. decode() then returns true
// without having used that unit, so the stream is set back and the same unit is read again once
// the finished picture has been dealt with.
void VexDecTop::decodeNalUnits(std::istream& bitstreamFile, TComPicList*& pcListPic)
{
  ByteStreamReader bytestream(bitstreamFile);
  while (bitstreamFile.good())
  {
    // Taken before the read, as it is the position to return to if this unit turns out to open the
    // next picture.
    const std::streampos location = bitstreamFile.tellg();
    InputNALUnit nalu;
    AnnexBCounts counts;
    readNextAnnexBNalUnit(bytestream, nalu.m_Bitstream.getFifo(), counts);

    bool newPicture = false;
    if (nalu.m_Bitstream.getFifo().empty())
    {
      std::fprintf(stderr, "Warning: Attempt to decode an empty NAL unit\n");
    }
    else
    {
      readInputNalUnit(nalu);
      // A limit of -1 switches the temporal test off. A dropped unit still goes through the tests
      // below, so the end of the stream finishes the open picture even if its last unit was
      // dropped.
      const bool dropped = (m_maxTemporalLayer >= 0 && nalu.m_temporalId > m_maxTemporalLayer) ||
                           !isNaluWithinTargetDecLayerIdSet(&nalu);
      if (!dropped)
      {
        newPicture = m_decoder->decode(nalu, m_skipFrames, m_stats);
      }
      if (newPicture)
      {
        // The reader had taken this unit's three-byte start code at location.
        bitstreamFile.clear();
        // The state is cleared first because reading the last unit sets end-of-file, which would
        // end the loop with this unit undecoded. For a location of 100 the start code lies at 97
        // to 99, and reading resumes at 97.
        bitstreamFile.seekg(location - std::streamoff(3));
        // What the reader remembers belongs to the position before the seek.
        bytestream.reset();
      }
    }

    const NalUnitType type = nalu.m_nalUnitType;
    // A picture is complete when the next one begins, when the stream ends or at an
    // end-of-sequence unit.
    if (newPicture || !bitstreamFile.good() || type == NAL_UNIT_EOS)
    {
      if (!m_decoder->getAwaitingFirstSliceOfSequence())
      {
        int poc = 0;
        TComPicList* finished = nullptr;
        m_decoder->finishPicture(poc, finished);
        // Without a finished picture the list from earlier rounds stays in use and the count is
        // unchanged.
        if (finished != nullptr)
        {
          pcListPic = finished;
          m_picturesDecoded++;
        }
        if (type == NAL_UNIT_EOS)
        {
          m_decoder->setAwaitingFirstSliceOfSequence(true);
        }
      }
      else
      {
        m_decoder->setAwaitingFirstSliceOfPicture(true);
      }
    }

    if (pcListPic != nullptr)
    {
      // Waits for the first picture because the bit depths of the file may come from its SPS.
      if (m_reconFile != nullptr && !m_reconFileOpened && !pcListPic->empty())
      {
        openReconFile(*pcListPic);
      }
      if (newPicture)
      {
        writeOutput(pcListPic);
      }
      // Must stand between the normal output above and the flush below: pictures already due are
      // written, and the rest lose their marks so that the flush frees them unwritten.
      if ((newPicture || type == NAL_UNIT_CODED_SLICE_CRA) && m_decoder->getApplyNoOutputOfPriorPics())
      {
        m_decoder->clearOutputMarks(pcListPic);
        m_decoder->setApplyNoOutputOfPriorPics(false);
      }
      // An IDR or BLA picture starts a new POC count, so all earlier pictures have to leave before
      // its own are compared with m_pocLastDisplay.
      if (newPicture && type >= NAL_UNIT_CODED_SLICE_BLA_W_LP && type <= NAL_UNIT_CODED_SLICE_IDR_N_LP)
      {
        flushOutput(pcListPic);
      }
      if (type == NAL_UNIT_EOS)
      {
        writeOutput(pcListPic);
        m_decoder->setAwaitingFirstSliceOfPicture(false);
      }
      // Types up to 31 are slice data. Other units release nothing here, and what is left at the
      // end of the stream goes out with the flush in decodeStream.
      if (!newPicture && type <= NAL_UNIT_RESERVED_VCL31)
      {
        writeOutput(pcListPic);
      }
    }
  }
}

// The tests are independent, so each kind of fault prints its own line, and the result is 0 or 1
// however many apply.
int VexDecTop::reportExitCode() const
{
  int exitCode = m_stoppedByError ? 1 : 0;
  if (getHashMismatchCount() != 0)
  {
    std::printf("\n\n***ERROR*** A decoding mismatch occured: signalled md5sum does not match\n");
    exitCode = 1;
  }
  if (getRefusedUnitCount() != 0)
  {
    std::printf("\n\n***ERROR*** %d NAL units could not be decoded\n", getRefusedUnitCount());
    exitCode = 1;
  }
  if (getSliceErrorCount() != 0)
  {
    std::printf("\n\n***ERROR*** %d slices stopped at a fault in their data\n", getSliceErrorCount());
    exitCode = 1;
  }
  return exitCode;
}

// Each call uses a decoder of its own, so no decoder state carries over. Refused options and an
// SEI file that cannot be opened give 1, like a decoding error.
int VexDecTop::decodeBytes(const uint8_t* data, size_t size, const std::vector<std::string>& options)
{
  VexDecTop decoder;
  // The stream comes from memory; the name is never opened.
  std::vector<const char*> argv = { "VexDecoder", "-b", "<memory>" };
  for (const std::string& option : options)
  {
    // The pointer is borrowed from the caller's strings, which outlive the parse.
    argv.push_back(option.c_str());
  }
  try
  {
    if (!decoder.parseConfiguration(int(argv.size()), argv.data()))
    {
      return 1;
    }
  }
  catch (const px::program_options_lite::ParseFailure&)
  {
    return 1;
  }
  std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size), std::ios::in | std::ios::binary);
  if (!decoder.decodeStream(stream))
  {
    return 1;
  }
  return decoder.reportExitCode();
}

// The list must not be empty. A depth of 0 is replaced in the member by the SPS depth: with 10-bit
// video, 0 gives a 10-bit file, while a given 8 stays 8.
void VexDecTop::openReconFile(const TComPicList& picList)
{
  const TComSPS& sps = picList.front()->getPicSym()->getSPS();
  int internalBitDepth[MAX_NUM_CHANNEL_TYPE];
  for (int ch = 0; ch < MAX_NUM_CHANNEL_TYPE; ch++)
  {
    internalBitDepth[ch] = sps.getBitDepth(ChannelType(ch));
    if (m_outputBitDepth[ch] == 0)
    {
      m_outputBitDepth[ch] = internalBitDepth[ch];
    }
  }
  m_reconYuvFile.open(m_reconFile, true, m_outputBitDepth, m_outputBitDepth, internalBitDepth);
  m_reconFileOpened = true;
}

void VexDecTop::getCropOffsets(const TComPic* pic, int& left, int& right, int& top, int& bottom) const
{
  const TComSPS& sps = pic->getPicSym()->getSPS();
  left = right = top = bottom = 0;
  const Window& conformance = sps.getConformanceWindow();
  if (conformance.getWindowEnabledFlag())
  {
    left = conformance.getWindowLeftOffset();
    right = conformance.getWindowRightOffset();
    top = conformance.getWindowTopOffset();
    bottom = conformance.getWindowBottomOffset();
  }
  // The default display window counts from inside the conformance window, so the offsets add up: 8
  // and 4 on the left crop 12. The flag is tested before the VUI data is read.
  if (m_respectDefDispWindow != 0 && sps.getVuiParametersPresentFlag())
  {
    const Window& display = sps.getVuiParameters()->getDefaultDisplayWindow();
    if (display.getWindowEnabledFlag())
    {
      left += display.getWindowLeftOffset();
      right += display.getWindowRightOffset();
      top += display.getWindowTopOffset();
      bottom += display.getWindowBottomOffset();
    }
  }
}

// To be called after the picture is written. One still used for reference keeps its reconstruction
// mark and loses only the output mark.
void VexDecTop::markWritten(TComPic* pic)
{
  if (!pic->getSlice(0)->isReferenced() && pic->getReconMark())
  {
    pic->setReconMark(false);
    pic->getPicYuvRec()->setBorderExtension(false);
  }
  pic->setOutputMark(false);
}

// Without an output file this does nothing, but the callers still advance m_pocLastDisplay and the
// marks, so decoding runs the same with or without writing.
void VexDecTop::writeFrame(const TComPic* pic)
{
  if (m_reconFile == nullptr || !m_reconFileOpened)
  {
    return;
  }
  int left, right, top, bottom;
  getCropOffsets(pic, left, right, top, bottom);
  m_reconYuvFile.writePicture(pic->getPicYuvRec(), InputColourSpaceConversion(m_outputColourSpaceConvert), left, right,
                              top, bottom, NUM_CHROMA_FORMAT, m_clipOutputVideoToRec709Range);
}

void VexDecTop::writeFieldPair(const TComPic* top, const TComPic* bottom)
{
  if (m_reconFile == nullptr || !m_reconFileOpened)
  {
    return;
  }
  int left, right, topOffset, bottomOffset;
  // The first field's offsets are applied to both fields of the pair.
  getCropOffsets(top, left, right, topOffset, bottomOffset);
  m_reconYuvFile.writeFieldPairPicture(top->getPicYuvRec(), bottom->getPicYuvRec(),
                                       InputColourSpaceConversion(m_outputColourSpaceConvert), left, right, topOffset,
                                       bottomOffset, NUM_CHROMA_FORMAT, top->isTopField());
}

// Writes pictures only while more are waiting than may be reordered or the buffer is too full.
// With a reorder limit of 2 and POCs 4, 5 and 6 waiting, 4 is written; then 2 are left and, if the
// buffer is not over its limit, 5 and 6 stay.
void VexDecTop::writeOutput(TComPicList* picList)
{
  if (picList == nullptr || picList->empty())
  {
    return;
  }
  const TComSPS& sps = picList->front()->getPicSym()->getSPS();
  const uint32_t numSubLayers = sps.getMaxTLayers();
  // As unsigned, -1 becomes the largest value and so selects the highest sub-layer. With 3
  // sub-layers, -1 and 5 both give 2, and 1 gives 1.
  const uint32_t subLayer =
    uint32_t(m_maxTemporalLayer) < numSubLayers ? uint32_t(m_maxTemporalLayer) : numSubLayers - 1;
  const int numReorderPics = int(sps.getNumReorderPics(subLayer));
  const int maxDecPicBuffering = int(sps.getMaxDecPicBuffering(subLayer));

  int notDisplayed = 0;
  int fullness = 0;
  // Fullness counts pictures waiting for output and those kept only for reference; any other
  // picture takes no place.
  for (const TComPic* pic : *picList)
  {
    if (pic->getOutputMark() && pic->getPOC() > m_pocLastDisplay)
    {
      notDisplayed++;
      fullness++;
    }
    else if (pic->getSlice(0)->isReferenced())
    {
      fullness++;
    }
  }

  // More than two waiting pictures guarantee that the list has a second entry.
  const TComPic* decider = notDisplayed > 2 ? *std::next(picList->begin()) : picList->front();
  if (decider->isField())
  {
    if (notDisplayed <= 2)
    {
      return;
    }
    for (auto it = picList->begin(); it != picList->end() && std::next(it) != picList->end(); ++it)
    {
      TComPic* top = *it;
      TComPic* bottom = *std::next(it);
      const int topPoc = top->getPOC();
      // A pair is an even POC followed by the next odd one, and it must directly continue what was
      // last put out unless nothing was yet. Once written, both lose their output marks, so the
      // bottom field cannot match again as the top of the next pair.
      if (top->getOutputMark() && bottom->getOutputMark() &&
          (notDisplayed > numReorderPics || fullness > maxDecPicBuffering) && topPoc % 2 == 0 &&
          bottom->getPOC() == topPoc + 1 && (topPoc == m_pocLastDisplay + 1 || m_pocLastDisplay < 0))
      {
        notDisplayed -= 2;
        bool display = true;
        // A no-display message on the first field holds back the whole pair, yet the output
        // position and marks move on as if it had been written.
        if (m_seiNoDisplay)
        {
          SEIMessages& seis = const_cast<TComPic*>(top)->getSEIs();
          SEIMessages noDisplay = selectSeiMessagesByType(seis, SEI::NO_DISPLAY);
          display = noDisplay.empty() || !static_cast<const SEINoDisplay*>(noDisplay.front())->m_noDisplay;
        }
        if (display)
        {
          writeFieldPair(top, bottom);
        }
        m_pocLastDisplay = bottom->getPOC();
        markWritten(top);
        markWritten(bottom);
      }
    }
    return;
  }

  for (TComPic* pic : *picList)
  {
    // The limits are tested anew for each picture with the counts updated below, so writing stops
    // as soon as both are met.
    if (pic->getOutputMark() && pic->getPOC() > m_pocLastDisplay &&
        (notDisplayed > numReorderPics || fullness > maxDecPicBuffering))
    {
      notDisplayed--;
      // A picture still needed for reference keeps its place in the buffer after it is written.
      if (!pic->getSlice(0)->isReferenced())
      {
        fullness--;
      }
      writeFrame(pic);
      m_pocLastDisplay = pic->getPOC();
      markWritten(pic);
    }
  }
}

// Ignores the reorder limits and deletes every picture, even one still marked as reference, so it
// belongs only where nothing decoded so far will be referenced again.
void VexDecTop::flushOutput(TComPicList* picList)
{
  if (picList == nullptr || picList->empty())
  {
    return;
  }
  if (picList->front()->isField())
  {
    // Every field is written, paired where it can be, and every picture is freed.
    for (auto it = picList->begin(); it != picList->end(); ++it)
    {
      TComPic* top = *it;
      auto next = std::next(it);
      TComPic* bottom = next != picList->end() ? *next : nullptr;
      if (bottom != nullptr && top->getOutputMark() && bottom->getOutputMark() && top->getPOC() % 2 == 0 &&
          bottom->getPOC() == top->getPOC() + 1)
      {
        writeFieldPair(top, bottom);
        m_pocLastDisplay = bottom->getPOC();
        markWritten(top);
        markWritten(bottom);
        // Steps over the bottom field, which has just been written with its partner; the loop's
        // own step then goes to the next pair.
        ++it;
      }
      else if (top->getOutputMark())
      {
        // A field without a partner is written alone, as a frame.
        writeFrame(top);
        m_pocLastDisplay = top->getPOC();
        markWritten(top);
      }
    }
  }
  else
  {
    for (TComPic* pic : *picList)
    {
      if (pic->getOutputMark())
      {
        writeFrame(pic);
        m_pocLastDisplay = pic->getPOC();
        markWritten(pic);
      }
    }
  }
  // A separate pass, because the writing above needs both pictures of a pair alive. The list holds
  // bare pointers, so clearing it alone would free nothing.
  for (TComPic* pic : *picList)
  {
    pic->destroy();
    delete pic;
  }
  picList->clear();
  // The next sequence may start again at a low POC, which the old position would keep from being
  // written.
  m_pocLastDisplay = POC_NONE_DISPLAYED;
}
