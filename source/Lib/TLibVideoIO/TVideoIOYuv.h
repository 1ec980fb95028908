#pragma once
// Raw planar YUV files: no header, frames back to back, the planes of a frame in the
// order Y, Cb, Cr, rows without gaps. A file holds one byte per sample when the file
// bit depths of luma and chroma are both 8 or less, otherwise two bytes little-endian
// (low byte first) for every plane. File bit depths are at most 16.
//
// TVideoIOYuv converts between that format and TComPicYuv pictures: bit depth (MSB
// extension and scaling to the internal depth), chroma format (on reading), colour-plane
// order, padding of the input to the coded size and cropping of the output to the
// conformance window. A field pair is stored as one frame whose rows alternate between
// the two fields; reading such a file as frames yields the interleaved rows.

#include <fstream>
#include <iosfwd>
#include <string>

#include "TLibCommon/CommonDef.h"
#include "TLibCommon/TComPicYuv.h"

class TVideoIOYuv
{
public:
  TVideoIOYuv() {}
  virtual ~TVideoIOYuv() {}

  // Opens the file for reading, or for writing (created or truncated) in write mode.
  // Per channel type: the sample depth in the file, the depth after extending the file
  // samples with zero MSBs, and the codec's internal depth. A file that cannot be
  // opened, or a file depth above 16 for reading, ends the program with exit code 1.
  // For writing, a depth above 16 is lowered to 16 with a warning, and so is the
  // MSB-extended depth, so that the written samples fit in two bytes.
  void open(const std::string& fileName, bool writeMode, const int fileBitDepth[MAX_NUM_CHANNEL_TYPE],
            const int msbExtendedBitDepth[MAX_NUM_CHANNEL_TYPE], const int internalBitDepth[MAX_NUM_CHANNEL_TYPE]);
  // A failed close sets the stream's fail state.
  void close();
  // True once a read has met the end of the file, or a read error has ended the input.
  bool atEndOfFile() const;

  // Skips numFrames frames of width x height luma samples in the given chroma format.
  // Seeks where the stream allows it; on a pipe the bytes are read and discarded.
  void skipInputFrames(int numFrames, int width, int height, ChromaFormat format);
  // Bytes of one frame of the file at the given size and format.
  std::streamoff getFrameBytes(int width, int height, ChromaFormat format) const;

  // Reads one frame of (picture size - padding) luma samples into picTrueOrg, pads it
  // on the right and at the bottom to the picture size, scales it to the internal bit
  // depth, and stores it in pic after the colour-space conversion. padding[0] is
  // horizontal, padding[1] vertical, in luma samples. fileFormat NUM_CHROMA_FORMAT (or
  // above) means the picture's own format. Returns false at the end of the input; a
  // read error is reported on standard error and ends the input as well.
  bool readPicture(TComPicYuv* pic, TComPicYuv* picTrueOrg, InputColourSpaceConversion ipCSC, const int padding[2],
                   ChromaFormat fileFormat = NUM_CHROMA_FORMAT, bool clipToRec709 = false);

  // Writes the picture cropped by the conformance offsets (luma samples), after the
  // inverse colour-space conversion and scaling to the file bit depth. Files are
  // always written in the picture's chroma format: fileFormat must be that format or
  // NUM_CHROMA_FORMAT. Returns false on a write failure.
  bool writePicture(const TComPicYuv* pic, InputColourSpaceConversion ipCSC, int confLeft = 0, int confRight = 0,
                    int confTop = 0, int confBottom = 0, ChromaFormat fileFormat = NUM_CHROMA_FORMAT,
                    bool clipToRec709 = false);

  // Writes two fields as one interleaved frame: each field row gives a row of the first
  // field then the same row of the second; the top field comes first when isTff. The
  // fields must agree in size and format.
  bool writeFieldPairPicture(const TComPicYuv* top, const TComPicYuv* bottom, InputColourSpaceConversion ipCSC,
                             int confLeft = 0, int confRight = 0, int confTop = 0, int confBottom = 0,
                             ChromaFormat fileFormat = NUM_CHROMA_FORMAT, bool isTff = true);

private:
  bool uses2ByteSamples() const;
  // The picture to write: pic itself, or a copy after the inverse colour-space
  // conversion and the scaling to the MSB-extended depth (held in the two buffers,
  // which the caller destroys).
  const TComPicYuv* prepareForWriting(const TComPicYuv* pic, InputColourSpaceConversion ipCSC, bool clipToRec709,
                                      TComPicYuv& convertedCopy, TComPicYuv& scaledCopy) const;

  // Hands the written picture to the file at once: a fatal stop later in the run ends the
  // program without flushing its streams, and the pictures written before it must stay.
  bool flushPicture();

  std::fstream m_fileStream;
  int m_fileBitDepths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
  int m_msbExtendedBitDepths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
  int m_bitDepthShifts[MAX_NUM_CHANNEL_TYPE] = { 0, 0 };  // internal depth - MSB-extended depth
  bool m_readFailed = false;  // a read error (not the end of the file) ended the input
};

// Reads one plane of a file frame of width444 x height444 luma samples into dst and
// pads it by padX444 / padY444 luma samples (right and bottom) with the last column and
// row. stride444 is the luma stride of the destination picture, in samples. The file's
// chroma format may differ from the destination's: chroma is then subsampled (nearest
// sample) or repeated, a missing file chroma plane becomes mid-grey, and a plane the
// destination lacks is skipped in the file. Two-byte samples are little-endian; every
// sample is masked to fileBitDepth. Returns false on end of file or a stream failure.
bool readFilePlane(Pel* dst, std::istream& fd, bool is16bit, int stride444, int width444, int height444,
                   int padX444, int padY444, ComponentID compID, ChromaFormat destFormat, ChromaFormat fileFormat,
                   int fileBitDepth);

// Writes one plane of width444 x height444 luma samples of a picture in the given
// chroma format, one file row per write, as the low byte of each sample or as two bytes
// little-endian. The samples must already be at the file bit depth. Returns false on a
// stream failure.
bool writeFilePlane(std::ostream& fd, const Pel* src, bool is16bit, int stride444, int width444, int height444,
                    ComponentID compID, ChromaFormat format);

// The same for two fields of width444 x height444 each: every field row yields the row
// of the first field and the row of the second, written together.
bool writeFieldPairPlane(std::ostream& fd, const Pel* srcTop, const Pel* srcBottom, bool is16bit, int stride444,
                         int width444, int height444, ComponentID compID, ChromaFormat format, bool isTff);

// shift > 0: every sample << shift, unclipped. shift < 0: every sample, taken as an
// unsigned 16-bit value (so that 16-bit file samples keep their magnitude), becomes
// (s + (1 << (-shift - 1))) >> -shift clipped to [minVal, maxVal]. Stride in samples.
void shiftPlaneBitDepth(Pel* plane, int stride, int width, int height, int shift, int minVal, int maxVal);

// Copies the visible samples of one plane into a plane of the same width and height.
void copyPicturePlane(const TComPicYuv& src, ComponentID srcPlane, TComPicYuv& dest, ComponentID destPlane);

// Reorders the colour planes of src into dest (same size and format). Forwards is the
// direction of reading, backwards that of writing. YCbCrtoYYY and RGBtoGBR need 4:4:4
// and end the program otherwise.
void convertColourSpace(const TComPicYuv& src, TComPicYuv& dest, InputColourSpaceConversion mode, bool forwards);
