/*
 * Runs a whole encoding: frames are read from the input file, handed to m_encTop, and the finished
 * pictures and access units are written to the reconstruction file and the bitstream. runEncoding
 * drives the other methods in a fixed order: set-up, the frame loop, the summaries, then the
 * release of resources. A pool of reconstruction buffers links the loop to the output, because its
 * newest buffers are kept at the tail and writeEncodedOutput counts back from there. A regular
 * bitstream file gets its final name only after it has been closed without error.
 */
#include "VexEncTop.h"

#include <sys/stat.h>

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <string>

#include "TLibCommon/TComReconBilateralFilter.h"
#include "TLibEncoder/AnnexBwrite.h"

namespace
{
// A null result marks an unknown format, which printChromaFormats turns into an error exit.
const char* chromaFormatName(ChromaFormat format)
{
  switch (format)
  {
  case CHROMA_400: return "  4:0:0";
  case CHROMA_420: return "  4:2:0";
  case CHROMA_422: return "  4:2:2";
  case CHROMA_444: return "  4:4:4";
  default: return nullptr;
  }
}

// NAL unit types of parameter sets and slices: 0..9 and 16..21 (coded slices), 32..34.
bool isParameterSetOrSlice(NalUnitType type)
{
  // The ranges are inclusive: 9 and 34 count, 10 and 35 do not.
  return (type >= 0 && type <= 9) || (type >= 16 && type <= 21) || (type >= 32 && type <= 34);
}

// The bitstream is written under a temporary name and renamed once the run succeeded;
// whatever ends the program before (an error anywhere, by std::exit) removes it, so that
// no bitstream that looks complete is left behind.
std::string g_partialBitstream;

// Runs at program exit. It is registered during runEncoding, after the global string was
// constructed, so it is called before that string is destroyed. An empty name means that there is
// nothing to remove.
void removePartialBitstream()
{
  if (!g_partialBitstream.empty())
  {
    std::remove(g_partialBitstream.c_str());
    g_partialBitstream.clear();
  }
}

// Devices, pipes and other files that are not regular are written directly.
bool writesThroughTemporaryName(const std::string& name)
{
  struct stat info;
  // A name that stat cannot find counts as a new regular file. For a device such as /dev/null the
  // result is false, because the final rename would put a plain file in its place.
  return stat(name.c_str(), &info) != 0 || S_ISREG(info.st_mode);
}
}  // namespace

VexEncTop::VexEncTop()
{
}

// Nothing is released here: the pool, the files and the statistics object are let go at the end of
// runEncoding.
VexEncTop::~VexEncTop()
{
}

// A normal return means that the bitstream is complete under its requested name. Failures detected
// here do not return to the caller, and the exit handler then removes the temporary file.
void VexEncTop::runEncoding()
{
  const std::string bitstreamName = m_pchBitstreamFile != nullptr ? m_pchBitstreamFile : "";
  const bool temporary = !bitstreamName.empty() && writesThroughTemporaryName(bitstreamName);
  // "out.bin" is written as "out.bin.part" in the same directory, so the later rename stays within
  // one file system.
  const std::string writtenName = temporary ? bitstreamName + ".part" : bitstreamName;
  std::ofstream bitstreamFile(writtenName, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!bitstreamFile)
  {
    std::fprintf(stderr, "\nfailed to open bitstream file `%s' for writing\n", bitstreamName.c_str());
    std::exit(1);
  }
  if (temporary)
  {
    // A static local registers the handler once per process, however often this method runs.
    static const bool registered = std::atexit(removePartialBitstream) == 0;
    (void)registered;
    // Set only after the open succeeded, so that a failed open never leads to a removal.
    g_partialBitstream = writtenName;
  }

  m_activity = "setting up the encoder for " + std::to_string(m_sourceWidth) + "x" + std::to_string(m_sourceHeight) +
               " pictures";
  // The two input pictures are released however the run ends (a failed allocation
  // leaves it by an exception).
  TComPicYuv orgPictureBuffer;
  TComPicYuv trueOrgPicture;
  // Declared after both pictures, so its destructor runs while they still exist. It acts on a
  // return or an exception, but not on std::exit, which does not unwind local objects.
  struct InputPictureRelease
  {
    TComPicYuv& org;
    TComPicYuv& trueOrg;
    ~InputPictureRelease()
    {
      org.destroy();
      trueOrg.destroy();
    }
  } inputPictureRelease{ orgPictureBuffer, trueOrgPicture };
  TComPicYuv* orgPicture = &orgPictureBuffer;
  TComPicYuv* reconBuffer = nullptr;

  configureEncoder();
  createCodingResources();
  initEncoder(m_fieldCoding);

  printChromaFormats();

  const InputColourSpaceConversion inputCsc = m_inputColourSpaceConvert;
  // When the SNR is measured in the internal colour space, the encoder is given no conversion to
  // apply for it.
  const InputColourSpaceConversion snrCsc = m_snrInternalColourSpace ? IPCOLOURSPACE_UNCHANGED : inputCsc;

  // With field coding an input picture holds the whole frame, while the buffers of the pool are
  // created with m_sourceHeight.
  const int pictureHeight = m_fieldCoding ? m_sourceFrameHeight : m_sourceHeight;
  orgPicture->create(m_sourceWidth, pictureHeight, m_chromaFormatIDC, m_ctuSize, m_ctuSize, m_maxTotalCUDepth, true);
  trueOrgPicture.create(m_sourceWidth, pictureHeight, m_chromaFormatIDC, m_ctuSize, m_ctuSize, m_maxTotalCUDepth,
                        true);

  // The filter is one shared instance. Its tables are filled before the first frame, for each QP
  // from BILATERAL_MIN_QP up to BILATERAL_MIN_QP + BILATERAL_NUM_QPS - 1.
  TComReconBilateralFilter& bilateralFilter = TComReconBilateralFilter::instance();
  bilateralFilter.buildDivisionTable();
  for (int qp = BILATERAL_MIN_QP; qp < BILATERAL_MIN_QP + BILATERAL_NUM_QPS; qp++)
  {
    bilateralFilter.buildWeightTables(qp);
  }

  const int padding[2] = { m_horizontalPadding, m_verticalPadding };
  // Padding is not stored in the file, so skipping must use the unpadded size: a source width of
  // 416 with 6 columns of padding means 410 samples per line in the file.
  const int skipWidth = m_sourceWidth - m_horizontalPadding;
  const int skipHeight = inputFrameHeight();
  // Each pass of the loop reads a whole frame, which makes two fields, so 60 pictures to encode
  // take 30 passes with field coding.
  const int framesToCode = m_fieldCoding ? (m_framesToBeEncoded >> 1) : m_framesToBeEncoded;
  std::list<AccessUnitList> accessUnits;
  bool endOfSequence = false;
  const std::string inputName = m_pchInputFile != nullptr ? m_pchInputFile : "";
  while (!endOfSequence)
  {
    m_activity = "encoding input frame " + std::to_string(m_framesReceived + 1) + " of `" + inputName + "'";
    // Must come before the encode call, which works on the pool: it puts the buffer for this frame
    // at the tail.
    obtainReconstructionBuffer(reconBuffer);
    m_inputYuvFile.readPicture(orgPicture, &trueOrgPicture, inputCsc, padding, m_InputChromaFormatIDC,
                               m_clipInputVideoToRec709Range);
    m_framesReceived++;
    endOfSequence = m_framesReceived == framesToCode;
    bool flush = false;
    if (m_inputYuvFile.atEndOfFile())
    {
      // A short last frame is not coded: the call becomes the flush.
      m_framesReceived--;
      // If the 11th read meets the end of the file, the count goes from 11 back to 10 and the
      // encoder is told that 10 is the final number.
      m_encTop.setFramesToBeEncoded(m_framesReceived);
      endOfSequence = true;
      flush = true;
    }

    int numEncoded = 0;
    // Null pictures mark a call that only flushes. When the loop ends by the frame count instead,
    // the last frame is real and is still passed.
    TComPicYuv* org = flush ? nullptr : orgPicture;
    TComPicYuv* trueOrg = flush ? nullptr : &trueOrgPicture;
    if (m_fieldCoding)
    {
      m_encTop.encodeFieldPair(endOfSequence, org, trueOrg, snrCsc, m_reconBufferList, accessUnits, numEncoded,
                               m_topFieldFirst, m_statistics);
    }
    else
    {
      m_encTop.encodeFrame(endOfSequence, org, trueOrg, snrCsc, m_reconBufferList, accessUnits, numEncoded,
                           m_statistics);
    }

    // A call may finish no picture, while the encoder is still collecting input, or several at
    // once.
    if (numEncoded > 0)
    {
      writeEncodedOutput(bitstreamFile, numEncoded, accessUnits);
      // The list is reused by the next call, so units left in it would be written twice.
      accessUnits.clear();
      // Stream errors persist, so one test covers all the units just written.
      if (!bitstreamFile)
      {
        vexFatal("\nfailed to write bitstream file `%s'", bitstreamName.c_str());
      }
    }
    if (m_temporalSubsampleRatio > 1)
    {
      // With a ratio of 4, three frames are skipped after each one read, so frames 0, 4 and 8 are
      // coded.
      m_inputYuvFile.skipInputFrames(int(m_temporalSubsampleRatio) - 1, skipWidth, skipHeight,
                                     m_InputChromaFormatIDC);
    }
  }

  // An input that gave no frame (unreadable, or every frame skipped) codes nothing.
  if (m_framesReceived == 0)
  {
    vexFatal("Error: no frame was read from the input file `%s'", inputName.c_str());
  }

  m_activity = "writing the summaries";
  const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { m_encTop.getSPS()->getBitDepth(CHANNEL_TYPE_LUMA),
                                                m_encTop.getSPS()->getBitDepth(CHANNEL_TYPE_CHROMA) };
  // The summaries query m_encTop and its GOP encoder, so they must come before
  // releaseCodingResources destroys the encoder.
  m_encTop.getGOPEncoder()->printSequenceSummary(int(m_encTop.getNumAllPicCoded()), m_fieldCoding,
                                                 m_mseBasedSequencePSNR, m_printSequenceMSE, m_printMSSSIM,
                                                 m_trueBitdepthPSNR, bitDepths);
  if (m_pchPreciseLogFile != nullptr && m_pchPreciseLogFile[0] != '\0')
  {
    m_encTop.getGOPEncoder()->writePreciseSummary(m_pchPreciseLogFile, m_fieldCoding, m_trueBitdepthPSNR, bitDepths);
  }

  m_encTop.deletePictureBuffers();
  deleteReconstructionBuffers();
  releaseCodingResources();

  printRateSummary();
  // Closing flushes the remaining data, so an error such as a full disk may show only here. It is
  // tested before the rename so that a truncated file never gets the final name.
  bitstreamFile.close();
  if (bitstreamFile.fail())
  {
    std::fprintf(stderr, "\nfailed to close bitstream file `%s'\n", bitstreamName.c_str());
    std::exit(1);
  }
  if (temporary)
  {
    if (std::rename(writtenName.c_str(), bitstreamName.c_str()) != 0)
    {
      vexFatal("\nfailed to rename `%s' to the bitstream file `%s'", writtenName.c_str(), bitstreamName.c_str());
    }
    // The temporary name no longer exists, so the exit handler is left with nothing to do. After a
    // failed rename the name is still set and the file is removed.
    g_partialBitstream.clear();
  }
}

void VexEncTop::createCodingResources()
{
  const std::string inputName = m_pchInputFile != nullptr ? m_pchInputFile : "";
  m_inputYuvFile.open(inputName, false, m_inputBitDepth, m_MSBExtendedBitDepth, m_internalBitDepth);
  // A regular input file holds whole frames of the given size and format.
  struct stat info;
  // Pipes and devices have no meaningful size, so they skip the checks.
  if (stat(inputName.c_str(), &info) == 0 && S_ISREG(info.st_mode))
  {
    const std::streamoff frameBytes = m_inputYuvFile.getFrameBytes(
      m_sourceWidth - m_horizontalPadding, inputFrameHeight(), m_InputChromaFormatIDC);
    // Needs its own test, because zero bytes would pass as a whole number of frames below.
    if (info.st_size == 0)
    {
      vexFatal("Error: the input file `%s' is empty", inputName.c_str());
    }
    // The first condition also prevents a division by zero. With 149760 bytes per frame, a file of
    // 449280 bytes holds 3 frames, while one of 450000 leaves 720 over and is refused.
    if (frameBytes > 0 && info.st_size % frameBytes != 0)
    {
      vexFatal("Error: the input file `%s' of %lld bytes is not a whole number of frames of %lld bytes (%dx%d, "
               "chroma format %d, %d-bit samples): the size, chroma format or bit depth does not match the file",
               inputName.c_str(), (long long)info.st_size, (long long)frameBytes,
               m_sourceWidth - m_horizontalPadding, inputFrameHeight(),
               int(m_InputChromaFormatIDC), m_inputBitDepth[CHANNEL_TYPE_LUMA]);
    }
  }
  // Moves past the leading frames once, before the loop reads its first picture.
  m_inputYuvFile.skipInputFrames(int(m_frameSkip), m_sourceWidth - m_horizontalPadding, inputFrameHeight(),
                                 m_InputChromaFormatIDC);
  if (m_pchReconFile != nullptr && m_pchReconFile[0] != '\0')
  {
    m_reconYuvFile.open(m_pchReconFile, true, m_outputBitDepth, m_outputBitDepth, m_internalBitDepth);
  }
  m_encTop.create();
  // Owned by this object and deleted in releaseCodingResources.
  m_statistics = new TComStats();
}

void VexEncTop::releaseCodingResources()
{
  m_inputYuvFile.close();
  // Called even when no reconstruction name was given and the file was never opened.
  m_reconYuvFile.close();
  delete m_statistics;
  m_statistics = nullptr;
  m_encTop.destroy();
}

// The first m_gopSize calls each add a buffer; later calls move the oldest one to the tail and
// reuse it. With a size of 8, the ninth call returns the first buffer, so its earlier picture must
// have been written out by then.
void VexEncTop::obtainReconstructionBuffer(TComPicYuv*& buffer)
{
  // With a size of 0 the pool would stay empty and front() below would be undefined.
  assert(m_gopSize > 0 && "m_iGOPSize > 0");
  if (int(m_reconBufferList.size()) < m_gopSize)
  {
    // In the pool before its planes are made, so that a failed allocation leaves no
    // buffer without an owner.
    buffer = new TComPicYuv();
    m_reconBufferList.push_back(buffer);
    buffer->create(m_sourceWidth, m_sourceHeight, m_chromaFormatIDC, m_ctuSize, m_ctuSize, m_maxTotalCUDepth, true);
    return;
  }
  buffer = m_reconBufferList.front();
  m_reconBufferList.pop_front();
  m_reconBufferList.push_back(buffer);
}

void VexEncTop::deleteReconstructionBuffers()
{
  for (TComPicYuv* buffer : m_reconBufferList)
  {
    buffer->destroy();
    delete buffer;
  }
  m_reconBufferList.clear();
}

void VexEncTop::writeEncodedOutput(std::ostream& bitstream, int numEncoded,
                                   const std::list<AccessUnitList>& accessUnits)
{
  const InputColourSpaceConversion outputCsc =
    m_outputInternalColourSpace ? IPCOLOURSPACE_UNCHANGED : m_inputColourSpaceConvert;
  const bool writeRecon = m_pchReconFile != nullptr && m_pchReconFile[0] != '\0';

  // The reconstructions of this call are the last numEncoded buffers of the pool.
  std::list<TComPicYuv*>::const_iterator buffer = m_reconBufferList.end();
  // Steps back from the end, but not past the beginning: with 8 buffers and 3 encoded pictures,
  // writing starts at the sixth buffer.
  std::advance(buffer, -std::min<std::ptrdiff_t>(numEncoded, std::ptrdiff_t(m_reconBufferList.size())));
  std::list<AccessUnitList>::const_iterator unit = accessUnits.begin();
  // Writes the next unit in list order and adds its sizes to the totals. Buffers and units advance
  // separately, so a lack of one does not shift the other.
  auto writeNextAccessUnit = [&]() {
    if (unit != accessUnits.end())
    {
      accountNalUnitBytes(*unit, writeByteStreamUnits(bitstream, *unit, m_pchBitstreamFile));
      ++unit;
    }
  };

  // An access unit is written even if its reconstruction buffer were missing.
  auto nextBuffer = [&]() -> const TComPicYuv* { return buffer != m_reconBufferList.end() ? *buffer++ : nullptr; };
  if (m_fieldCoding)
  {
    // Each pass handles two fields: 8 encoded pictures give 4 reconstructed frames and up to 8
    // access units.
    for (int i = 0; i < numEncoded / 2; i++)
    {
      const TComPicYuv* top = nextBuffer();
      const TComPicYuv* bottom = nextBuffer();
      // Both fields are needed to form a frame; if either is missing, only the reconstruction is
      // skipped.
      if (writeRecon && top != nullptr && bottom != nullptr &&
          !m_reconYuvFile.writeFieldPairPicture(top, bottom, outputCsc, m_confWinLeft, m_confWinRight, m_confWinTop,
                                                m_confWinBottom, NUM_CHROMA_FORMAT, m_topFieldFirst))
      {
        vexFatal("\nfailed to write reconstructed YUV file `%s'", m_pchReconFile);
      }
      writeNextAccessUnit();
      writeNextAccessUnit();
    }
  }
  else
  {
    for (int i = 0; i < numEncoded; i++)
    {
      const TComPicYuv* picture = nextBuffer();
      if (writeRecon && picture != nullptr &&
          !m_reconYuvFile.writePicture(picture, outputCsc, m_confWinLeft, m_confWinRight, m_confWinTop,
                                       m_confWinBottom, NUM_CHROMA_FORMAT, m_clipOutputVideoToRec709Range))
      {
        vexFatal("\nfailed to write reconstructed YUV file `%s'", m_pchReconFile);
      }
      writeNextAccessUnit();
    }
  }
}

void VexEncTop::accountNalUnitBytes(const AccessUnitList& accessUnit, const std::vector<uint32_t>& sizes)
{
  std::vector<uint32_t>::const_iterator size = sizes.begin();
  // Sizes belong to NAL units by position, and the walk stops at the shorter of the two lists.
  for (AccessUnitList::const_iterator nalu = accessUnit.begin(); nalu != accessUnit.end() && size != sizes.end();
       ++nalu, ++size)
  {
    m_bytesWritten += *size;
    if (isParameterSetOrSlice((*nalu)->m_nalUnitType))
    {
      m_spsPpsSliceBytes += *size;
    }
  }
}

void VexEncTop::printRateSummary() const
{
  // Skipped frames count towards the duration, hence the ratio. 60 frames at 30 per second with a
  // ratio of 1 last 2 seconds, so 250000 bytes are 2000 kilobits, or 1000 kbps.
  const double seconds = double(m_framesReceived) / m_frameRate * m_temporalSubsampleRatio;
  // No frame read (or no frame rate) gives no duration: the rate is reported as 0.
  auto kbps = [seconds](uint32_t bytes) { return seconds > 0.0 ? bytes * 0.008 / seconds : 0.0; };
  std::printf("Bytes written to file: %u (%.3f kbps)\n", m_bytesWritten, kbps(m_bytesWritten));
  if (m_summaryVerboseness > 0)
  {
    std::printf("Bytes for SPS/PPS/Slice (Incl. Annex B): %u (%.3f kbps)\n", m_spsPpsSliceBytes,
                kbps(m_spsPpsSliceBytes));
  }
}

void VexEncTop::printChromaFormats() const
{
  const char* input = chromaFormatName(m_InputChromaFormatIDC);
  const char* internal = chromaFormatName(m_encTop.getChromaFormatIdc());
  // The width applies only to the next item written, so it is set again for the second label.
  std::cout << std::setw(43) << "Input ChromaFormatIDC = ";
  // The label is already out, so its line is ended before the error goes to standard error.
  if (input == nullptr)
  {
    std::cout << std::endl;
    std::cerr << "Invalid" << std::endl;
    std::exit(1);
  }
  std::cout << input << std::endl;
  std::cout << std::setw(43) << "Output (internal) ChromaFormatIDC = ";
  if (internal == nullptr)
  {
    std::cout << std::endl;
    std::cerr << "Invalid" << std::endl;
    std::exit(1);
  }
  std::cout << internal << "\n" << std::endl;
}
