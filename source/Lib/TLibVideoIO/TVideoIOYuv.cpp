/*
 * Moves raw planar video between a binary stream and picture planes, changing chroma format,
 * sample depth, component order, padding and cropping on the way. Opening fixes a file depth and a
 * bit-depth shift per channel type, and all later reads and writes depend on them. Reading fills
 * the true-original picture plane by plane, scales it in place and then copies it, with components
 * reordered, into the working picture. Writing runs the other way through temporary copies, so the
 * source picture stays unchanged. The stream position is shared state: planes carry no headers, so
 * each must be consumed in full and in component order.
 */
#include "TVideoIOYuv.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <vector>

#include "TLibCommon/TComUtils.h"

namespace
{
// A file sample takes at most two bytes, which sets this limit.
const int MAX_FILE_BIT_DEPTH = 16;
const int DISCARD_BLOCK_BYTES = 512;  // read size when a pipe must be skipped by reading

// Sample range of a bit depth: the full range, or with rec709 the range that leaves
// the lowest and highest 8-bit code values free (1..254 at 8 bits).
void sampleRange(int bitDepth, bool rec709, int& minVal, int& maxVal)
{
  // The rec709 branch needs bitDepth of at least 8, or the shift count turns negative; callers
  // test this before asking for it. At 10 bits it gives 4..1019, against 0..1023 for the full
  // range.
  if (rec709)
  {
    minVal = 1 << (bitDepth - 8);
    maxVal = (255 << (bitDepth - 8)) - 1;
  }
  else
  {
    minVal = 0;
    maxVal = (1 << bitDepth) - 1;
  }
}

// Advances the input by numBytes: a seek where the stream allows it, else (pipes) the
// bytes are read and discarded. False when the stream ended or failed on the way.
bool skipBytes(std::istream& fd, std::streamoff numBytes)
{
  // A seek on a regular file can go past its end without failing, so true does not prove that the
  // skipped bytes exist; the next read finds that out.
  fd.seekg(numBytes, std::ios::cur);
  if (fd.fail())
  {
    // The failed seek leaves the fail bit set, and every read would be refused until it is
    // cleared.
    fd.clear();
    char discard[DISCARD_BLOCK_BYTES];
    // Skipping 1200 bytes takes reads of 512, 512 and 176. A short read sets the stream's fail
    // bit, which ends the loop and makes the result false.
    while (numBytes > 0 && fd.good())
    {
      const std::streamsize blockBytes = std::streamsize(std::min<std::streamoff>(numBytes, DISCARD_BLOCK_BYTES));
      fd.read(discard, blockBytes);
      numBytes -= blockBytes;
    }
  }
  return fd.good();
}

// Stores width samples as file bytes: the low byte, or the low then the high byte.
void packRow(const Pel* src, int width, bool is16bit, uint8_t* out)
{
  for (int x = 0; x < width; x++)
  {
    // Going through an unsigned type keeps a sample with its top bit set from being sign-extended
    // before the shift. The value 0x1234 is stored as 0x34, 0x12.
    const uint16_t v = uint16_t(src[x]);
    if (is16bit)
    {
      out[2 * x] = uint8_t(v & 0xff);
      out[2 * x + 1] = uint8_t(v >> 8);
    }
    else
    {
      out[x] = uint8_t(v & 0xff);
    }
  }
}

// Writes the rows of one plane; with a second plane, every file write holds a row of
// the first plane followed by the same row of the second (interleaved fields).
bool writePlaneRows(std::ostream& fd, const Pel* first, const Pel* second, bool is16bit, int stride444,
                    int width444, int height444, ComponentID compID, ChromaFormat format)
{
  // Sizes and stride arrive in luma samples and are scaled down here, so a chroma plane's stride
  // must equal the luma stride shifted by the horizontal chroma scale.
  const int sx = getComponentScaleX(compID, format);
  const int sy = getComponentScaleY(compID, format);
  const int stride = stride444 >> sx;
  const int width = width444 >> sx;
  const int height = height444 >> sy;
  const size_t rowBytes = size_t(width) * (is16bit ? 2 : 1);
  const int numPlanes = second ? 2 : 1;
  std::vector<uint8_t> buffer(rowBytes * numPlanes);
  if (buffer.empty())
  {
    return true;  // a conformance window that removes the whole width writes nothing
  }

  for (int y = 0; y < height; y++)
  {
    packRow(first + y * stride, width, is16bit, buffer.data());
    if (second)
    {
      packRow(second + y * stride, width, is16bit, buffer.data() + rowBytes);
    }
    // The buffer holds one row, or a row of each field, so a single write keeps the two fields'
    // rows adjacent in the file.
    fd.write(reinterpret_cast<const char*>(buffer.data()), std::streamsize(buffer.size()));
    if (!fd.good())
    {
      return false;
    }
  }
  return true;
}

const Pel* croppedOrigin(const TComPicYuv& pic, ComponentID compID, int confLeft, int confTop)
{
  // The window offsets are in luma samples. For 4:2:0 chroma, confTop 8 and confLeft 4 move the
  // origin down 4 rows and right 2 samples.
  return pic.getPlaneOrigin(compID) + (confTop >> pic.getComponentScaleY(compID)) * pic.getStride(compID) +
         (confLeft >> pic.getComponentScaleX(compID));
}

void warnZeroSizeOutput(int width, int height)
{
  std::printf("\nWarning: writing %d x %d luma sample output picture!", width, height);
}
}  // namespace

// ---------------------------------------------------------------------------------------
// Free plane functions

bool readFilePlane(Pel* dst, std::istream& fd, bool is16bit, int stride444, int width444, int height444,
                   int padX444, int padY444, ComponentID compID, ChromaFormat destFormat, ChromaFormat fileFormat,
                   int fileBitDepth)
{
  // File and destination each have their own chroma grid, both derived from the same luma size.
  // The padding is not in the file: it is added to the destination only, on the right and at the
  // bottom.
  const int bytesPerSample = is16bit ? 2 : 1;
  const int fileSx = getComponentScaleX(compID, fileFormat);
  const int fileSy = getComponentScaleY(compID, fileFormat);
  const int dstSx = getComponentScaleX(compID, destFormat);
  const int dstSy = getComponentScaleY(compID, destFormat);
  const int fileWidth = width444 >> fileSx;
  const int fileHeight = height444 >> fileSy;
  const std::streamoff fileRowBytes = std::streamoff(fileWidth) * bytesPerSample;
  const int dstStride = stride444 >> dstSx;
  const int dstWidth = width444 >> dstSx;
  const int dstHeight = height444 >> dstSy;
  const int dstPaddedWidth = (width444 + padX444) >> dstSx;
  const int dstPaddedHeight = (height444 + padY444) >> dstSy;

  // This branch must come before any use of dst, which the caller passes as null when the
  // destination has no such plane. Luma never enters it.
  if (isChroma(compID) && (fileFormat == CHROMA_400 || destFormat == CHROMA_400))
  {
    if (destFormat != CHROMA_400)
    {
      // The file has no chroma: mid-grey at the file bit depth, padding included.
      const Pel midValue = Pel(1 << (fileBitDepth - 1));
      for (int y = 0; y < dstPaddedHeight; y++)
      {
        std::fill_n(dst + y * dstStride, dstPaddedWidth, midValue);
      }
      return true;
    }
    if (fileFormat != CHROMA_400)
    {
      // The unwanted chroma still has to be consumed, or the next plane would be read from the
      // wrong position.
      return skipBytes(fd, fileHeight * fileRowBytes);
    }
    return true;
  }

  // Masking keeps out-of-range file values (stray high bits) out of the picture.
  const int mask = (1 << fileBitDepth) - 1;
  // At least one sample, so that the column clamp below stays inside the buffer.
  std::vector<uint8_t> fileRow(size_t(std::max(fileWidth, 1)) * bytesPerSample, 0);
  // With a vertical scale of 1 the mask is 1, so only even luma rows touch that grid; with scale 0
  // the mask is 0 and every row does.
  const int fileRowMask = (1 << fileSy) - 1;
  const int dstRowMask = (1 << dstSy) - 1;

  // Walks the luma rows: a file row is read at each row of the file's chroma grid and
  // a destination row written at each row of the destination's grid, so chroma rows
  // are dropped or repeated by nearest sample. The row counts are bounded so that odd
  // sizes neither read past the file plane nor write past the destination plane.
  for (int y = 0; y < height444; y++)
  {
    // With 5 luma rows and 4:2:0 chroma the file plane has 2 rows. At y = 4 the bound stops a
    // third read, and a 4:4:4 destination row reuses file row 1 still held in the buffer.
    if ((y & fileRowMask) == 0 && (y >> fileSy) < fileHeight)
    {
      fd.read(reinterpret_cast<char*>(fileRow.data()), fileRowBytes);
      // Reading exactly up to the last byte does not set the end-of-file bit, so the last complete
      // picture succeeds and the end is noticed at the following read.
      if (!fd.good())
      {
        return false;
      }
    }
    if ((y & dstRowMask) == 0 && (y >> dstSy) < dstHeight)
    {
      Pel* row = dst + (y >> dstSy) * dstStride;
      for (int x = 0; x < dstWidth; x++)
      {
        // From 4:4:4 to 4:2:0, destination column 3 takes file column 6; the other way, columns 6
        // and 7 both take file column 3.
        int fileX = fileSx < dstSx ? x << (dstSx - fileSx) : x >> (fileSx - dstSx);
        // Odd widths need the clamp: with 5 luma columns a 4:2:0 file row has 2 samples, and
        // destination column 4 of a 4:4:4 plane would ask for sample 2. A file width of 0 ends at
        // index 0, the zeroed spare sample.
        fileX = std::max(0, std::min(fileX, fileWidth - 1));
        const int v = is16bit ? fileRow[2 * fileX] | (fileRow[2 * fileX + 1] << 8) : fileRow[fileX];
        row[x] = Pel(v & mask);
      }
      // Without a real sample in the row, row[dstWidth - 1] would lie before its start.
      if (dstWidth > 0)
      {
        std::fill(row + dstWidth, row + dstPaddedWidth, row[dstWidth - 1]);
      }
    }
  }

  // Runs after the right padding, so the copied row already includes it and the bottom right
  // corner is filled too.
  if (dstHeight > 0 && dstPaddedHeight > dstHeight)
  {
    // Source stride 0: every padding row is a copy of the last padded row.
    const Pel* lastRow = dst + (dstHeight - 1) * dstStride;
    copyBlockBytes(dst + dstHeight * dstStride, dstStride * int(sizeof(Pel)), lastRow, 0,
                   dstPaddedWidth * int(sizeof(Pel)), dstPaddedHeight - dstHeight);
  }
  return true;
}

bool writeFilePlane(std::ostream& fd, const Pel* src, bool is16bit, int stride444, int width444, int height444,
                    ComponentID compID, ChromaFormat format)
{
  return writePlaneRows(fd, src, nullptr, is16bit, stride444, width444, height444, compID, format);
}

// The field that comes first in display order supplies the upper row of each pair, so the file
// receives a full frame of twice the given field height.
bool writeFieldPairPlane(std::ostream& fd, const Pel* srcTop, const Pel* srcBottom, bool is16bit, int stride444,
                         int width444, int height444, ComponentID compID, ChromaFormat format, bool isTff)
{
  return writePlaneRows(fd, isTff ? srcTop : srcBottom, isTff ? srcBottom : srcTop, is16bit, stride444, width444,
                        height444, compID, format);
}

// Positive shifts scale up and negative ones scale down with rounding. The limits minVal and
// maxVal act only on the way down; scaling up keeps the low 16 bits of the result without
// clipping.
void shiftPlaneBitDepth(Pel* plane, int stride, int width, int height, int shift, int minVal, int maxVal)
{
  if (shift == 0)
  {
    return;
  }
  for (int y = 0; y < height; y++, plane += stride)
  {
    if (shift > 0)
    {
      for (int x = 0; x < width; x++)
      {
        // The sample is widened as unsigned first, so a value with bit 15 set is shifted as a
        // positive number.
        plane[x] = Pel(uint16_t(uint32_t(uint16_t(plane[x])) << shift));
      }
    }
    else
    {
      const int rightShift = -shift;
      const int rounding = 1 << (rightShift - 1);
      for (int x = 0; x < width; x++)
      {
        // Rounding can exceed the target range, hence the clip: from 10 to 8 bits, 1023 becomes
        // (1023 + 2) >> 2 = 256 and is clipped to 255.
        const int v = (int(uint16_t(plane[x])) + rounding) >> rightShift;
        plane[x] = Pel(Clip3(minVal, maxVal, v));
      }
    }
  }
}

// Strides may differ between the two pictures, but the plane sizes must match, because the copy
// uses the source's size for both.
void copyPicturePlane(const TComPicYuv& src, ComponentID srcPlane, TComPicYuv& dest, ComponentID destPlane)
{
  const int width = src.getWidth(srcPlane);
  const int height = src.getHeight(srcPlane);
  assert(dest.getWidth(destPlane) == width);
  assert(dest.getHeight(destPlane) == height);
  copyBlockBytes(dest.getPlaneOrigin(destPlane), dest.getStride(destPlane) * int(sizeof(Pel)),
                 src.getPlaneOrigin(srcPlane), src.getStride(srcPlane) * int(sizeof(Pel)), width * int(sizeof(Pel)),
                 height);
}

// Each pass copies one source plane to one destination plane, and src and dest must be different
// pictures, since a reordering done in place would overwrite planes still to be read.
void convertColourSpace(const TComPicYuv& src, TComPicYuv& dest, InputColourSpaceConversion mode, bool forwards)
{
  const int numComp = src.getNumberValidComponents();
  const ChromaFormat format = src.getChromaFormat();
  if (mode == IPCOLOURSPACE_YCbCrtoYYY || mode == IPCOLOURSPACE_RGBtoGBR)
  {
    // These two modes copy between luma and chroma positions, which works only if all planes have
    // the same size. Swapping the two chroma planes has no such need.
    VEX_CHECK(format == CHROMA_444,
              "\nERROR: format==CHROMA_444 does not hold: colour-space conversion %d needs 4:4:4 video", int(mode));
  }

  for (int i = 0; i < numComp; i++)
  {
    int srcComp = i;
    int destComp = i;
    switch (mode)
    {
    case IPCOLOURSPACE_YCbCrtoYCrCb:
      // With three components this maps 0, 1, 2 to 0, 2, 1, which is its own inverse, so the
      // direction does not matter. With one component it gives 0.
      destComp = (numComp - i) % numComp;
      break;
    case IPCOLOURSPACE_YCbCrtoYYY:
      // Forwards, every destination plane receives luma. Backwards the planes are copied straight
      // across, as the original chroma cannot be recovered.
      srcComp = forwards ? 0 : i;
      break;
    case IPCOLOURSPACE_RGBtoGBR:
      // Forwards, destinations 0, 1, 2 take sources 1, 2, 0; backwards, sources 0, 1, 2 go to
      // destinations 1, 2, 0, which undoes it exactly.
      if (forwards)
      {
        srcComp = (i + 1) % 3;
      }
      else
      {
        destComp = (i + 1) % 3;
      }
      break;
    default:
      break;
    }
    copyPicturePlane(src, ComponentID(srcComp), dest, ComponentID(destComp));
  }
}

// ---------------------------------------------------------------------------------------
// TVideoIOYuv

void TVideoIOYuv::open(const std::string& fileName, bool writeMode, const int fileBitDepth[MAX_NUM_CHANNEL_TYPE],
                       const int msbExtendedBitDepth[MAX_NUM_CHANNEL_TYPE],
                       const int internalBitDepth[MAX_NUM_CHANNEL_TYPE])
{
  for (int ch = 0; ch < MAX_NUM_CHANNEL_TYPE; ch++)
  {
    // Input deeper than 16 bits is a fatal error, while output only warns and is capped by the
    // lines below.
    if (fileBitDepth[ch] > MAX_FILE_BIT_DEPTH)
    {
      if (!writeMode)
      {
        vexFatal("\nERROR: Cannot read a yuv file of bit depth greater than 16\n");
      }
      std::cerr << "\nWARNING: Cannot write a yuv file of bit depth greater than 16 - output will be right-shifted "
                   "down to 16-bit precision\n"
                << std::endl;
    }
    m_fileBitDepths[ch] = std::min(fileBitDepth[ch], MAX_FILE_BIT_DEPTH);
    // Written samples are scaled to the MSB-extended depth; above 16 bits they would
    // not fit in the file's two bytes.
    m_msbExtendedBitDepths[ch] =
      writeMode ? std::min(msbExtendedBitDepth[ch], MAX_FILE_BIT_DEPTH) : msbExtendedBitDepth[ch];
    // The sign is defined for reading: 8-bit input with 10-bit internal samples gives +2, a left
    // shift. Writing applies the negated value.
    m_bitDepthShifts[ch] = internalBitDepth[ch] - m_msbExtendedBitDepths[ch];
  }
  m_readFailed = false;

  const std::ios::openmode mode =
    std::ios::binary | (writeMode ? std::ios::out | std::ios::trunc : std::ios::in);
  m_fileStream.open(fileName, mode);
  if (!m_fileStream.is_open())
  {
    std::printf(writeMode ? "\nfailed to write reconstructed YUV file\n" : "\nfailed to open Input YUV file\n");
    std::fflush(stdout);
    vexFatal("Error: cannot open `%s' for %s", fileName.c_str(), writeMode ? "writing" : "reading");
  }
}

void TVideoIOYuv::close()
{
  m_fileStream.close();
}

bool TVideoIOYuv::atEndOfFile() const
{
  // The end-of-file bit appears only after a read has run out of data, so this is still false
  // right after the last complete picture. The flag covers stream errors that do not set that bit.
  return m_fileStream.eof() || m_readFailed;
}

bool TVideoIOYuv::uses2ByteSamples() const
{
  // One sample size serves the whole file: with 8-bit luma and 10-bit chroma, luma samples take
  // two bytes as well.
  return m_fileBitDepths[CHANNEL_TYPE_LUMA] > 8 || m_fileBitDepths[CHANNEL_TYPE_CHROMA] > 8;
}

void TVideoIOYuv::skipInputFrames(int numFrames, int width, int height, ChromaFormat format)
{
  if (numFrames <= 0)
  {
    return;
  }
  // The result is not needed here, as running out of input shows up at the next picture read. The
  // product is formed in the wide offset type, since 100 frames of 3840x2160 4:2:0 at two bytes
  // already exceed 2^31 bytes.
  skipBytes(m_fileStream, getFrameBytes(width, height, format) * numFrames);
}

std::streamoff TVideoIOYuv::getFrameBytes(int width, int height, ChromaFormat format) const
{
  // Sample size by the same rule as reading, so that skipping and reading agree.
  std::streamoff frameBytes = 0;
  // For 1920x1080 4:2:0 the sum is 2073600 + 2 x 518400 = 3110400 samples, thus 6220800 bytes with
  // two-byte samples.
  for (int c = 0; c < getNumberValidComponents(format); c++)
  {
    const ComponentID compID = ComponentID(c);
    frameBytes += std::streamoff(width >> getComponentScaleX(compID, format)) *
                  (height >> getComponentScaleY(compID, format));
  }
  return frameBytes * (uses2ByteSamples() ? 2 : 1);
}

bool TVideoIOYuv::readPicture(TComPicYuv* pic, TComPicYuv* picTrueOrg, InputColourSpaceConversion ipCSC,
                              const int padding[2], ChromaFormat fileFormat, bool clipToRec709)
{
  if (atEndOfFile())
  {
    return false;
  }
  const ChromaFormat destFormat = picTrueOrg->getChromaFormat();
  // An out-of-range format value means that the file has the same chroma format as the picture.
  if (fileFormat >= NUM_CHROMA_FORMAT)
  {
    fileFormat = destFormat;
  }
  const bool is16bit = uses2ByteSamples();
  // The stride comes from one picture and the size from the other, so both must have the same
  // dimensions. The picture size includes the padding: 1088 rows with padding 8 take 1080 rows
  // from the file.
  const int stride444 = picTrueOrg->getStride(COMPONENT_Y);
  const int width444 = pic->getWidth(COMPONENT_Y) - padding[0];
  const int height444 = pic->getHeight(COMPONENT_Y) - padding[1];

  // Runs over every possible component, not just those of the picture, so that chroma in the file
  // is stepped over when the picture is luma only.
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    const ComponentID compID = ComponentID(c);
    const ChannelType ch = toChannelType(compID);
    const int shift = m_bitDepthShifts[ch];
    // Adding the shift back gives the internal bit depth, the depth the samples have after
    // scaling.
    const int targetBitDepth = m_msbExtendedBitDepths[ch] + shift;
    int minVal, maxVal;
    // The narrower range is requested only when samples are scaled down, the one case in which
    // clipping takes place, and only at depths where it is defined.
    sampleRange(targetBitDepth, clipToRec709 && shift < 0 && targetBitDepth >= 8, minVal, maxVal);

    const bool destHasPlane = c < picTrueOrg->getNumberValidComponents();
    Pel* dst = destHasPlane ? picTrueOrg->getPlaneOrigin(compID) : nullptr;
    if (!readFilePlane(dst, m_fileStream, is16bit, stride444, width444, height444, padding[0], padding[1], compID,
                       destFormat, fileFormat, m_fileBitDepths[ch]))
    {
      // Reaching the end of the file is the normal way to finish and gives no message. In either
      // case the colour conversion below is not reached, though picTrueOrg may already hold some
      // new planes.
      if (!m_fileStream.eof())
      {
        // Not the end of the file: a stream error. The input ends here, so that no
        // picture is made of what the failed read left behind.
        std::cerr << "\nERROR: reading the YUV file failed before its end; the input ends here" << std::endl;
        m_readFailed = true;
      }
      return false;
    }
    if (destHasPlane)
    {
      // The plane's full size is used, so padding is scaled along with the picture. Mid-grey
      // filled in for missing chroma is scaled too: 128 with a shift of 2 becomes 512.
      shiftPlaneBitDepth(dst, picTrueOrg->getStride(compID), picTrueOrg->getWidth(compID),
                         picTrueOrg->getHeight(compID), shift, minVal, maxVal);
    }
  }

  convertColourSpace(*picTrueOrg, *pic, ipCSC, true);
  return true;
}

// Returns pic itself when nothing has to change, otherwise a pointer to one of the caller's two
// copies. The caller must keep both alive until the planes are written and destroy them
// afterwards.
const TComPicYuv* TVideoIOYuv::prepareForWriting(const TComPicYuv* pic, InputColourSpaceConversion ipCSC,
                                                 bool clipToRec709, TComPicYuv& convertedCopy,
                                                 TComPicYuv& scaledCopy) const
{
  const int width = pic->getWidth(COMPONENT_Y);
  const int height = pic->getHeight(COMPONENT_Y);
  const ChromaFormat format = pic->getChromaFormat();
  const TComPicYuv* src = pic;

  if (ipCSC != IPCOLOURSPACE_UNCHANGED)
  {
    convertedCopy.create(width, height, format, width, height, 0, false);
    convertColourSpace(*pic, convertedCopy, ipCSC, false);
    src = &convertedCopy;
  }

  // One channel type needing a shift is enough to copy the whole picture; planes whose shift is 0
  // then pass through the loop unchanged.
  if (m_bitDepthShifts[CHANNEL_TYPE_LUMA] != 0 || m_bitDepthShifts[CHANNEL_TYPE_CHROMA] != 0)
  {
    scaledCopy.create(width, height, format, width, height, 0, false);
    src->copyTo(&scaledCopy, MAX_NUM_COMPONENT, false);
    for (int c = 0; c < scaledCopy.getNumberValidComponents(); c++)
    {
      const ComponentID compID = ComponentID(c);
      const ChannelType ch = toChannelType(compID);
      const int shift = m_bitDepthShifts[ch];
      const int msbExtendedBitDepth = m_msbExtendedBitDepths[ch];
      int minVal, maxVal;
      // A positive shift means scaling down here, because it is negated below; this is the mirror
      // of the test used for reading. From 10 to 8 bits, 1023 ends as 255, or as 254 with the
      // narrower range.
      sampleRange(msbExtendedBitDepth, clipToRec709 && shift > 0 && msbExtendedBitDepth >= 8, minVal, maxVal);
      shiftPlaneBitDepth(scaledCopy.getPlaneOrigin(compID), scaledCopy.getStride(compID),
                         scaledCopy.getWidth(compID), scaledCopy.getHeight(compID), -shift, minVal, maxVal);
    }
    src = &scaledCopy;
  }
  return src;
}

bool TVideoIOYuv::writePicture(const TComPicYuv* pic, InputColourSpaceConversion ipCSC, int confLeft, int confRight,
                               int confTop, int confBottom, ChromaFormat fileFormat, bool clipToRec709)
{
  // Writing does no chroma format conversion: the file format must be the picture's own or an
  // out-of-range value. The cast keeps the parameter used when assertions are compiled out.
  assert(fileFormat >= NUM_CHROMA_FORMAT || fileFormat == pic->getChromaFormat());
  (void)fileFormat;
  TComPicYuv convertedCopy, scaledCopy;
  const TComPicYuv* src = prepareForWriting(pic, ipCSC, clipToRec709, convertedCopy, scaledCopy);
  const bool is16bit = uses2ByteSamples();

  const int width = src->getWidth(COMPONENT_Y) - confLeft - confRight;
  const int height = src->getHeight(COMPONENT_Y) - confTop - confBottom;
  // An empty window is not an error: the sizes are clamped to 0 below, no samples are written and
  // the call can still succeed.
  if (width <= 0 || height <= 0)
  {
    warnZeroSizeOutput(width, height);
  }

  bool ok = true;
  for (int c = 0; c < src->getNumberValidComponents() && ok; c++)
  {
    const ComponentID compID = ComponentID(c);
    ok = writeFilePlane(m_fileStream, croppedOrigin(*src, compID, confLeft, confTop), is16bit,
                        src->getStride(COMPONENT_Y), std::max(width, 0), std::max(height, 0), compID,
                        src->getChromaFormat());
  }
  // Must follow the plane loop, since src may point to either copy.
  convertedCopy.destroy();
  scaledCopy.destroy();
  return ok && flushPicture();
}

bool TVideoIOYuv::writeFieldPairPicture(const TComPicYuv* top, const TComPicYuv* bottom,
                                        InputColourSpaceConversion ipCSC, int confLeft, int confRight, int confTop,
                                        int confBottom, ChromaFormat fileFormat, bool isTff)
{
  assert(fileFormat >= NUM_CHROMA_FORMAT || fileFormat == top->getChromaFormat());
  (void)fileFormat;
  // Both fields are needed at the same time for row interleaving, so each has its own pair of
  // copies.
  TComPicYuv convertedTop, scaledTop, convertedBottom, scaledBottom;
  const TComPicYuv* srcTop = prepareForWriting(top, ipCSC, false, convertedTop, scaledTop);
  const TComPicYuv* srcBottom = prepareForWriting(bottom, ipCSC, false, convertedBottom, scaledBottom);
  assert(srcTop->getNumberValidComponents() == srcBottom->getNumberValidComponents());
  assert(srcTop->getChromaFormat() == srcBottom->getChromaFormat());
  assert(srcTop->getWidth(COMPONENT_Y) == srcBottom->getWidth(COMPONENT_Y));
  assert(srcTop->getHeight(COMPONENT_Y) == srcBottom->getHeight(COMPONENT_Y));
  // The plane writer takes a single stride for both fields, so they must agree in layout as well
  // as in size.
  assert(srcTop->getStride(COMPONENT_Y) == srcBottom->getStride(COMPONENT_Y));
  const bool is16bit = uses2ByteSamples();

  const int width = srcTop->getWidth(COMPONENT_Y) - confLeft - confRight;
  const int height = srcTop->getHeight(COMPONENT_Y) - confTop - confBottom;

  bool ok = true;
  for (int c = 0; c < srcTop->getNumberValidComponents() && ok; c++)
  {
    const ComponentID compID = ComponentID(c);
    if (width <= 0 || height <= 0)
    {
      warnZeroSizeOutput(width, height);
    }
    ok = writeFieldPairPlane(m_fileStream, croppedOrigin(*srcTop, compID, confLeft, confTop),
                             croppedOrigin(*srcBottom, compID, confLeft, confTop), is16bit,
                             srcTop->getStride(COMPONENT_Y), std::max(width, 0), std::max(height, 0), compID,
                             srcTop->getChromaFormat(), isTff);
  }
  convertedTop.destroy();
  scaledTop.destroy();
  convertedBottom.destroy();
  scaledBottom.destroy();
  return ok && flushPicture();
}

bool TVideoIOYuv::flushPicture()
{
  // Flushing after each picture pushes buffered data out, so a write error such as a full disk is
  // reported for this picture and not for a later one.
  m_fileStream.flush();
  return !m_fileStream.fail();
}
