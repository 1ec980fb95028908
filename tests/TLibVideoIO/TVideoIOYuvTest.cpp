#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "TLibVideoIO/TVideoIOYuv.h"
#include "common/TestSupport.h"

namespace
{
// ---------------------------------------------------------------------------------------
// Fixtures: an independent model of a raw frame, its file bytes, and pictures.

// One frame as the file holds it: per plane, rows of samples without gaps.
struct FrameModel
{
  ChromaFormat format = CHROMA_420;
  int width = 0;
  int height = 0;
  std::vector<uint16_t> planes[MAX_NUM_COMPONENT];

  int numPlanes() const { return getNumberValidComponents(format); }
  int planeWidth(int c) const { return width >> getComponentScaleX(ComponentID(c), format); }
  int planeHeight(int c) const { return height >> getComponentScaleY(ComponentID(c), format); }
  uint16_t at(int c, int x, int y) const { return planes[c][size_t(y) * planeWidth(c) + x]; }
};

FrameModel makeFrame(ChromaFormat format, int width, int height)
{
  FrameModel f;
  f.format = format;
  f.width = width;
  f.height = height;
  for (int c = 0; c < f.numPlanes(); c++)
  {
    f.planes[c].assign(size_t(f.planeWidth(c)) * f.planeHeight(c), 0);
  }
  return f;
}

FrameModel randomFrame(ChromaFormat format, int width, int height, int bitDepth, std::mt19937& rng)
{
  FrameModel f = makeFrame(format, width, height);
  std::uniform_int_distribution<int> dist(0, (1 << bitDepth) - 1);
  for (int c = 0; c < f.numPlanes(); c++)
  {
    for (uint16_t& v : f.planes[c])
    {
      v = uint16_t(dist(rng));
    }
  }
  return f;
}

FrameModel constantFrame(ChromaFormat format, int width, int height, uint16_t value)
{
  FrameModel f = makeFrame(format, width, height);
  for (int c = 0; c < f.numPlanes(); c++)
  {
    std::fill(f.planes[c].begin(), f.planes[c].end(), value);
  }
  return f;
}

// The rectangle [x0, x0 + w) x [y0, y0 + h) in luma samples of a frame.
FrameModel cropFrame(const FrameModel& f, int x0, int y0, int w, int h)
{
  FrameModel out = makeFrame(f.format, w, h);
  for (int c = 0; c < f.numPlanes(); c++)
  {
    const int cx0 = x0 >> getComponentScaleX(ComponentID(c), f.format);
    const int cy0 = y0 >> getComponentScaleY(ComponentID(c), f.format);
    for (int y = 0; y < out.planeHeight(c); y++)
    {
      for (int x = 0; x < out.planeWidth(c); x++)
      {
        out.planes[c][size_t(y) * out.planeWidth(c) + x] = f.at(c, cx0 + x, cy0 + y);
      }
    }
  }
  return out;
}

void appendFileBytes(const FrameModel& f, bool twoBytes, std::vector<uint8_t>& out)
{
  for (int c = 0; c < f.numPlanes(); c++)
  {
    for (uint16_t v : f.planes[c])
    {
      out.push_back(uint8_t(v & 0xff));
      if (twoBytes)
      {
        out.push_back(uint8_t(v >> 8));
      }
    }
  }
}

std::vector<uint8_t> fileBytes(const std::vector<FrameModel>& frames, bool twoBytes)
{
  std::vector<uint8_t> out;
  for (const FrameModel& f : frames)
  {
    appendFileBytes(f, twoBytes, out);
  }
  return out;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> readFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Picture
{
  TComPicYuv pic;
  Picture(int width, int height, ChromaFormat format) { pic.create(width, height, format, width, height, 0, false); }
  ~Picture() { pic.destroy(); }
  Pel at(int c, int x, int y) const
  {
    const ComponentID id = ComponentID(c);
    return pic.getPlaneOrigin(id)[y * pic.getStride(id) + x];
  }
  void set(int c, int x, int y, Pel v)
  {
    const ComponentID id = ComponentID(c);
    pic.getPlaneOrigin(id)[y * pic.getStride(id) + x] = v;
  }
};

// Stores a model frame (at the picture's own format and size) into a picture.
void fillPicture(Picture& p, const FrameModel& f)
{
  for (int c = 0; c < f.numPlanes(); c++)
  {
    for (int y = 0; y < f.planeHeight(c); y++)
    {
      for (int x = 0; x < f.planeWidth(c); x++)
      {
        p.set(c, x, y, Pel(f.at(c, x, y)));
      }
    }
  }
}

struct BitDepths
{
  int file[MAX_NUM_CHANNEL_TYPE];
  int msbExtended[MAX_NUM_CHANNEL_TYPE];
  int internal[MAX_NUM_CHANNEL_TYPE];
};

BitDepths sameDepths(int file, int internal)
{
  return { { file, file }, { file, file }, { internal, internal } };
}

void openYuv(TVideoIOYuv& yuv, const std::string& path, bool writeMode, const BitDepths& d)
{
  yuv.open(path, writeMode, d.file, d.msbExtended, d.internal);
}

const int NO_PADDING[2] = { 0, 0 };

bool readFrame(TVideoIOYuv& yuv, Picture& pic, Picture& trueOrg, const int padding[2] = NO_PADDING,
               ChromaFormat fileFormat = NUM_CHROMA_FORMAT, bool clipToRec709 = false,
               InputColourSpaceConversion csc = IPCOLOURSPACE_UNCHANGED)
{
  return yuv.readPicture(&pic.pic, &trueOrg.pic, csc, padding, fileFormat, clipToRec709);
}

// ---------------------------------------------------------------------------------------
// Round trips: read with padding, write back cropped.

struct RoundTripCase
{
  ChromaFormat format;
  int bitDepth;
  int width, height;    // frame in the file
  int padX, padY;       // added on reading
  int confLeft, confRight, confTop, confBottom;  // removed on writing, besides the padding
};

TEST(TVideoIOYuvRoundTrip, ReadPadsAndWriteCropsEveryFormat)
{
  const RoundTripCase cases[] = {
    { CHROMA_400, 8, 24, 16, 0, 0, 0, 0, 0, 0 },
    { CHROMA_420, 8, 24, 16, 8, 0, 0, 0, 0, 0 },
    { CHROMA_422, 8, 24, 16, 0, 4, 2, 4, 0, 2 },
    { CHROMA_444, 8, 20, 12, 4, 4, 0, 0, 2, 0 },
    { CHROMA_400, 10, 20, 12, 2, 6, 2, 0, 2, 0 },
    { CHROMA_420, 10, 24, 16, 8, 8, 4, 2, 2, 4 },
    { CHROMA_422, 10, 24, 16, 0, 0, 0, 0, 0, 0 },
    { CHROMA_444, 10, 16, 16, 8, 2, 1, 3, 1, 1 },
  };
  const uint32_t seed = vextest::testSeed();
  SCOPED_TRACE(vextest::seedTrace(seed));
  std::mt19937 rng(seed);

  for (const RoundTripCase& tc : cases)
  {
    SCOPED_TRACE(testing::Message() << "format " << tc.format << " depth " << tc.bitDepth << " pad " << tc.padX
                                    << "x" << tc.padY << " crop " << tc.confLeft << "," << tc.confRight << ","
                                    << tc.confTop << "," << tc.confBottom);
    const bool twoBytes = tc.bitDepth > 8;
    const std::vector<FrameModel> frames = { randomFrame(tc.format, tc.width, tc.height, tc.bitDepth, rng),
                                             randomFrame(tc.format, tc.width, tc.height, tc.bitDepth, rng) };
    const std::string inPath = vextest::tempPath("roundtrip_in.yuv");
    const std::string outPath = vextest::tempPath("roundtrip_out.yuv");
    writeFile(inPath, fileBytes(frames, twoBytes));

    TVideoIOYuv input, output;
    openYuv(input, inPath, false, sameDepths(tc.bitDepth, tc.bitDepth));
    openYuv(output, outPath, true, sameDepths(tc.bitDepth, tc.bitDepth));
    const int padding[2] = { tc.padX, tc.padY };
    Picture pic(tc.width + tc.padX, tc.height + tc.padY, tc.format);
    Picture trueOrg(tc.width + tc.padX, tc.height + tc.padY, tc.format);
    std::vector<FrameModel> expectedOut;

    for (const FrameModel& f : frames)
    {
      ASSERT_TRUE(readFrame(input, pic, trueOrg, padding));
      // Padding repeats the last column and the last row of each plane.
      for (int c = 0; c < f.numPlanes(); c++)
      {
        const int w = pic.pic.getWidth(ComponentID(c));
        const int h = pic.pic.getHeight(ComponentID(c));
        for (int y = 0; y < h; y++)
        {
          for (int x = 0; x < w; x++)
          {
            const int fx = std::min(x, f.planeWidth(c) - 1);
            const int fy = std::min(y, f.planeHeight(c) - 1);
            ASSERT_EQ(pic.at(c, x, y), f.at(c, fx, fy)) << "plane " << c << " at (" << x << ", " << y << ")";
          }
        }
      }
      ASSERT_TRUE(output.writePicture(&pic.pic, IPCOLOURSPACE_UNCHANGED, tc.confLeft, tc.confRight + tc.padX,
                                      tc.confTop, tc.confBottom + tc.padY));
      expectedOut.push_back(cropFrame(f, tc.confLeft, tc.confTop, tc.width - tc.confLeft - tc.confRight,
                                      tc.height - tc.confTop - tc.confBottom));
    }
    EXPECT_FALSE(readFrame(input, pic, trueOrg, padding));
    EXPECT_TRUE(input.atEndOfFile());
    output.close();
    input.close();
    EXPECT_EQ(readFile(outPath), fileBytes(expectedOut, twoBytes));
  }
}

// The whole real clip read frame by frame matches the file and writes back unchanged.
TEST(TVideoIOYuvRoundTrip, RealClipReadsAndWritesBackUnchanged)
{
  const std::string clip = vextest::testDataDir() + "/tree_320x240_8bit_420_30f.yuv";
  struct stat clipStat;
  if (stat(clip.c_str(), &clipStat) != 0)
  {
    GTEST_SKIP() << "the test clip is not present at " << clip;
  }
  const std::vector<uint8_t> clipBytes = readFile(clip);
  const size_t frameBytes = 320 * 240 * 3 / 2;
  ASSERT_EQ(clipBytes.size(), 30 * frameBytes) << clip;

  const std::string outPath = vextest::tempPath("tree_copy.yuv");
  TVideoIOYuv input, output;
  openYuv(input, clip, false, sameDepths(8, 8));
  openYuv(output, outPath, true, sameDepths(8, 8));
  Picture pic(320, 240, CHROMA_420), trueOrg(320, 240, CHROMA_420);
  int frames = 0;
  while (readFrame(input, pic, trueOrg))
  {
    // Spot check: the first chroma sample of the frame (Cb after 320 x 240 luma bytes).
    ASSERT_EQ(pic.at(1, 0, 0), clipBytes[frames * frameBytes + 320 * 240]);
    ASSERT_TRUE(output.writePicture(&pic.pic, IPCOLOURSPACE_UNCHANGED));
    frames++;
  }
  EXPECT_EQ(frames, 30);
  EXPECT_TRUE(input.atEndOfFile());
  output.close();
  EXPECT_EQ(readFile(outPath), clipBytes);

  // Skipping 29 frames leaves the last one.
  TVideoIOYuv skipped;
  openYuv(skipped, clip, false, sameDepths(8, 8));
  skipped.skipInputFrames(29, 320, 240, CHROMA_420);
  ASSERT_TRUE(readFrame(skipped, pic, trueOrg));
  for (int y = 0; y < 240; y += 17)
  {
    ASSERT_EQ(pic.at(0, 300, y), clipBytes[29 * frameBytes + y * 320 + 300]);
  }
  EXPECT_FALSE(readFrame(skipped, pic, trueOrg));
}

// ---------------------------------------------------------------------------------------
// Chroma-format conversion on reading.

struct FormatCase
{
  ChromaFormat fileFormat;
  ChromaFormat picFormat;
};

TEST(TVideoIOYuvRead, ConvertsChromaFormatByNearestSample)
{
  const FormatCase cases[] = {
    { CHROMA_444, CHROMA_420 }, { CHROMA_420, CHROMA_444 }, { CHROMA_422, CHROMA_420 },
    { CHROMA_420, CHROMA_422 }, { CHROMA_444, CHROMA_422 }, { CHROMA_400, CHROMA_420 },
    { CHROMA_420, CHROMA_400 }, { CHROMA_444, CHROMA_400 },
  };
  const uint32_t seed = vextest::testSeed();
  SCOPED_TRACE(vextest::seedTrace(seed));
  std::mt19937 rng(seed);
  const int width = 16, height = 8;

  for (const FormatCase& tc : cases)
  {
    SCOPED_TRACE(testing::Message() << "file " << tc.fileFormat << " picture " << tc.picFormat);
    // Two frames, so that a wrongly sized chroma read or skip shows in the second.
    const std::vector<FrameModel> frames = { randomFrame(tc.fileFormat, width, height, 8, rng),
                                             randomFrame(tc.fileFormat, width, height, 8, rng) };
    const std::string path = vextest::tempPath("format.yuv");
    writeFile(path, fileBytes(frames, false));

    // Internal depth 10: the mid-grey of a missing chroma plane is scaled like a sample.
    TVideoIOYuv yuv;
    openYuv(yuv, path, false, sameDepths(8, 10));
    Picture pic(width, height, tc.picFormat), trueOrg(width, height, tc.picFormat);
    for (const FrameModel& f : frames)
    {
      ASSERT_TRUE(readFrame(yuv, pic, trueOrg, NO_PADDING, tc.fileFormat));
      for (int c = 0; c < pic.pic.getNumberValidComponents(); c++)
      {
        const ComponentID id = ComponentID(c);
        const int sx = pic.pic.getComponentScaleX(id), sy = pic.pic.getComponentScaleY(id);
        const int fsx = getComponentScaleX(id, tc.fileFormat), fsy = getComponentScaleY(id, tc.fileFormat);
        for (int y = 0; y < pic.pic.getHeight(id); y++)
        {
          for (int x = 0; x < pic.pic.getWidth(id); x++)
          {
            const int expected8 = c < f.numPlanes() ? f.at(c, (x << sx) >> fsx, (y << sy) >> fsy) : 128;
            ASSERT_EQ(pic.at(c, x, y), expected8 << 2) << "plane " << c << " at (" << x << ", " << y << ")";
          }
        }
      }
    }
    EXPECT_FALSE(readFrame(yuv, pic, trueOrg, NO_PADDING, tc.fileFormat));
  }
}

// ---------------------------------------------------------------------------------------
// Bit depths.

struct ReadDepthCase
{
  int fileDepth, msbExtendedDepth, internalDepth;
  bool clipToRec709;
  uint16_t fileValue;  // as stored in the file (two bytes when the depth is above 8)
  int expected;
};

TEST(TVideoIOYuvBitDepth, ReadScalesMasksAndClips)
{
  const ReadDepthCase cases[] = {
    { 8, 8, 10, false, 255, 1020 },      // shifted left, not clipped
    { 8, 8, 10, true, 0, 0 },            // Rec.709 clipping only when scaling down
    { 10, 10, 8, false, 1021, 255 },     // (1021 + 2) >> 2
    { 10, 10, 8, false, 1022, 255 },     // 256 clipped
    { 10, 10, 8, false, 2, 1 },
    { 10, 10, 8, true, 0, 1 },           // Rec.709 range 1..254
    { 10, 10, 8, true, 1023, 254 },
    { 12, 12, 10, true, 4095, 1019 },    // Rec.709 range 4..1019 at 10 bits
    { 8, 10, 10, false, 200, 200 },      // MSB extension alone keeps the value
    { 8, 10, 12, false, 200, 800 },      // MSB-extended to 10, then scaled to 12
    { 16, 16, 10, false, 65535, 1023 },  // 16-bit samples keep their magnitude
    { 16, 16, 10, false, 40000, 625 },
    { 10, 10, 10, false, 0xffff, 1023 },  // stray high bits are masked off
    { 12, 12, 12, false, 0xf123, 0x123 },
  };
  const std::string path = vextest::tempPath("depth_read.yuv");
  for (const ReadDepthCase& tc : cases)
  {
    SCOPED_TRACE(testing::Message() << "file " << tc.fileDepth << " msb " << tc.msbExtendedDepth << " internal "
                                    << tc.internalDepth << " rec709 " << tc.clipToRec709 << " value "
                                    << tc.fileValue);
    writeFile(path, fileBytes({ constantFrame(CHROMA_420, 8, 4, tc.fileValue) }, tc.fileDepth > 8));
    TVideoIOYuv yuv;
    const BitDepths d = { { tc.fileDepth, tc.fileDepth },
                          { tc.msbExtendedDepth, tc.msbExtendedDepth },
                          { tc.internalDepth, tc.internalDepth } };
    openYuv(yuv, path, false, d);
    Picture pic(8, 4, CHROMA_420), trueOrg(8, 4, CHROMA_420);
    ASSERT_TRUE(readFrame(yuv, pic, trueOrg, NO_PADDING, NUM_CHROMA_FORMAT, tc.clipToRec709));
    EXPECT_EQ(pic.at(0, 7, 3), tc.expected);
    EXPECT_EQ(pic.at(2, 3, 1), tc.expected);
    EXPECT_EQ(trueOrg.at(0, 0, 0), tc.expected);
  }
}

struct WriteDepthCase
{
  int internalDepth, fileDepth;
  bool clipToRec709;
  Pel value;
  int expected;  // in the file
};

TEST(TVideoIOYuvBitDepth, WriteScalesAndClips)
{
  const WriteDepthCase cases[] = {
    { 10, 8, false, 1023, 255 }, { 10, 8, false, 1022, 255 }, { 10, 8, false, 2, 1 },
    { 10, 8, false, 1, 0 },      { 10, 8, true, 0, 1 },       { 10, 8, true, 1023, 254 },
    { 8, 10, false, 255, 1020 },  // scaled up: no clipping, Rec.709 or not
    { 8, 10, true, 0, 0 },
    { 10, 17, false, 1023, 1023 << 6 },  // lowered to a 16-bit file
  };
  const std::string path = vextest::tempPath("depth_write.yuv");
  for (const WriteDepthCase& tc : cases)
  {
    SCOPED_TRACE(testing::Message() << "internal " << tc.internalDepth << " file " << tc.fileDepth << " rec709 "
                                    << tc.clipToRec709 << " value " << tc.value);
    Picture pic(4, 2, CHROMA_444);
    fillPicture(pic, constantFrame(CHROMA_444, 4, 2, uint16_t(tc.value)));
    TVideoIOYuv yuv;
    testing::internal::CaptureStderr();
    openYuv(yuv, path, true, sameDepths(tc.fileDepth, tc.internalDepth));
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_EQ(warning.find("greater than 16") != std::string::npos, tc.fileDepth > 16);
    ASSERT_TRUE(yuv.writePicture(&pic.pic, IPCOLOURSPACE_UNCHANGED, 0, 0, 0, 0, NUM_CHROMA_FORMAT, tc.clipToRec709));
    yuv.close();
    const bool twoBytes = tc.fileDepth > 8;
    EXPECT_EQ(readFile(path), fileBytes({ constantFrame(CHROMA_444, 4, 2, uint16_t(tc.expected)) }, twoBytes));
  }
}

// Luma at 8 bits and chroma at 10: every plane, luma included, takes two bytes a
// sample, for reading and for skipping, also in a 4:0:0 file.
TEST(TVideoIOYuvBitDepth, MixedDepthsUseTwoBytesForEveryPlane)
{
  const BitDepths d = { { 8, 10 }, { 8, 10 }, { 8, 10 } };
  for (ChromaFormat format : { CHROMA_420, CHROMA_400 })
  {
    SCOPED_TRACE(testing::Message() << "format " << format);
    std::vector<FrameModel> frames;
    for (uint16_t v : { 0x1aa, 0x1bb, 0x0cc })
    {
      frames.push_back(constantFrame(format, 8, 4, v));
    }
    const std::string path = vextest::tempPath("mixed.yuv");
    writeFile(path, fileBytes(frames, true));

    TVideoIOYuv yuv;
    openYuv(yuv, path, false, d);
    Picture pic(8, 4, format), trueOrg(8, 4, format);
    yuv.skipInputFrames(1, 8, 4, format);
    ASSERT_TRUE(readFrame(yuv, pic, trueOrg));
    EXPECT_EQ(pic.at(0, 0, 0), 0xbb);  // luma masked to 8 bits
    if (format != CHROMA_400)
    {
      EXPECT_EQ(pic.at(1, 0, 0), 0x1bb);
    }
    ASSERT_TRUE(readFrame(yuv, pic, trueOrg));
    EXPECT_EQ(pic.at(0, 3, 3), 0xcc);
    EXPECT_FALSE(readFrame(yuv, pic, trueOrg));
  }
}

// ---------------------------------------------------------------------------------------
// Skipping and the end of the input.

// Frames of constant luma value i, so that the frame read tells where the input stands.
std::vector<FrameModel> numberedFrames(int count, ChromaFormat format, int width, int height)
{
  std::vector<FrameModel> frames;
  for (int i = 0; i < count; i++)
  {
    frames.push_back(constantFrame(format, width, height, uint16_t(10 + i)));
  }
  return frames;
}

TEST(TVideoIOYuvSkip, SkipsFramesOfAFile)
{
  const std::string path = vextest::tempPath("skip.yuv");
  writeFile(path, fileBytes(numberedFrames(5, CHROMA_420, 20, 10), false));
  TVideoIOYuv yuv;
  openYuv(yuv, path, false, sameDepths(8, 8));
  Picture pic(20, 10, CHROMA_420), trueOrg(20, 10, CHROMA_420);

  yuv.skipInputFrames(0, 20, 10, CHROMA_420);
  ASSERT_TRUE(readFrame(yuv, pic, trueOrg));
  EXPECT_EQ(pic.at(0, 0, 0), 10);
  yuv.skipInputFrames(2, 20, 10, CHROMA_420);
  ASSERT_TRUE(readFrame(yuv, pic, trueOrg));
  EXPECT_EQ(pic.at(0, 0, 0), 13);
  yuv.skipInputFrames(5, 20, 10, CHROMA_420);
  EXPECT_FALSE(readFrame(yuv, pic, trueOrg));
  EXPECT_TRUE(yuv.atEndOfFile());
}

struct JoinedThread
{
  std::thread thread;
  ~JoinedThread()
  {
    if (thread.joinable())
    {
      thread.join();
    }
  }
};

// On a pipe nothing can seek: frames and the chroma planes of a 4:2:0 input read into a
// 4:0:0 picture are read and discarded. A 20 x 10 frame is 300 bytes, so skipping two
// takes one 512-byte block and a remainder.
TEST(TVideoIOYuvSkip, SkipsByReadingOnAPipe)
{
  std::signal(SIGPIPE, SIG_IGN);
  const std::vector<FrameModel> frames = numberedFrames(6, CHROMA_420, 20, 10);
  const std::vector<uint8_t> bytes = fileBytes(frames, false);
  for (ChromaFormat picFormat : { CHROMA_420, CHROMA_400 })
  {
    SCOPED_TRACE(testing::Message() << "picture format " << picFormat);
    const std::string fifo = vextest::tempPath("skip.fifo");
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Joined after the reader is gone, also when an assertion leaves early: closing the
    // reading end lets a blocked writer finish.
    JoinedThread writer{ std::thread([&] { writeFile(fifo, bytes); }) };

    TVideoIOYuv yuv;
    openYuv(yuv, fifo, false, sameDepths(8, 8));
    Picture pic(20, 10, picFormat), trueOrg(20, 10, picFormat);
    std::vector<int> lumaValues;
    ASSERT_TRUE(readFrame(yuv, pic, trueOrg, NO_PADDING, CHROMA_420));
    lumaValues.push_back(pic.at(0, 19, 9));
    yuv.skipInputFrames(2, 20, 10, CHROMA_420);
    while (readFrame(yuv, pic, trueOrg, NO_PADDING, CHROMA_420))
    {
      lumaValues.push_back(pic.at(0, 19, 9));
    }
    EXPECT_TRUE(yuv.atEndOfFile());
    yuv.close();
    ::unlink(fifo.c_str());
    EXPECT_EQ(lumaValues, (std::vector<int>{ 10, 13, 14, 15 }));
  }
}

TEST(TVideoIOYuvSkip, ShortLastFrameIsNotAPicture)
{
  std::vector<uint8_t> bytes = fileBytes(numberedFrames(2, CHROMA_420, 8, 4), false);
  bytes.resize(bytes.size() - 10);
  const std::string path = vextest::tempPath("short.yuv");
  writeFile(path, bytes);
  TVideoIOYuv yuv;
  openYuv(yuv, path, false, sameDepths(8, 8));
  Picture pic(8, 4, CHROMA_420), trueOrg(8, 4, CHROMA_420);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(readFrame(yuv, pic, trueOrg));
  EXPECT_FALSE(readFrame(yuv, pic, trueOrg));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(yuv.atEndOfFile());
}

// A read error that is not the end of the file (here: the input is a folder) is
// reported and ends the input; it never yields a picture.
TEST(TVideoIOYuvSkip, ReadErrorEndsTheInput)
{
  TVideoIOYuv yuv;
  openYuv(yuv, vextest::tempDir(), false, sameDepths(8, 8));
  Picture pic(8, 4, CHROMA_420), trueOrg(8, 4, CHROMA_420);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(readFrame(yuv, pic, trueOrg));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("failed before its end"), std::string::npos);
  EXPECT_TRUE(yuv.atEndOfFile());
  EXPECT_FALSE(readFrame(yuv, pic, trueOrg));
}

// ---------------------------------------------------------------------------------------
// Colour-space conversions.

struct ColourSpaceCase
{
  InputColourSpaceConversion mode;
  int pictureSource[3];    // file plane that each picture plane holds after reading
  int roundTripSource[3];  // file plane that each plane of the written file holds
};

TEST(TVideoIOYuvColourSpace, ReordersPlanesOnReadAndWrite)
{
  const ColourSpaceCase cases[] = {
    { IPCOLOURSPACE_UNCHANGED, { 0, 1, 2 }, { 0, 1, 2 } },
    { IPCOLOURSPACE_YCbCrtoYCrCb, { 0, 2, 1 }, { 0, 1, 2 } },
    { IPCOLOURSPACE_YCbCrtoYYY, { 0, 0, 0 }, { 0, 0, 0 } },
    { IPCOLOURSPACE_RGBtoGBR, { 1, 2, 0 }, { 0, 1, 2 } },
  };
  const FrameModel f = [] {
    FrameModel m = makeFrame(CHROMA_444, 4, 2);
    for (int c = 0; c < 3; c++)
    {
      for (size_t i = 0; i < m.planes[c].size(); i++)
      {
        m.planes[c][i] = uint16_t(50 * c + i);
      }
    }
    return m;
  }();
  const std::string inPath = vextest::tempPath("csc_in.yuv");
  const std::string outPath = vextest::tempPath("csc_out.yuv");
  writeFile(inPath, fileBytes({ f }, false));

  for (const ColourSpaceCase& tc : cases)
  {
    SCOPED_TRACE(testing::Message() << "mode " << tc.mode);
    TVideoIOYuv input, output;
    openYuv(input, inPath, false, sameDepths(8, 8));
    openYuv(output, outPath, true, sameDepths(8, 8));
    Picture pic(4, 2, CHROMA_444), trueOrg(4, 2, CHROMA_444);
    ASSERT_TRUE(readFrame(input, pic, trueOrg, NO_PADDING, NUM_CHROMA_FORMAT, false, tc.mode));
    for (int c = 0; c < 3; c++)
    {
      EXPECT_EQ(pic.at(c, 3, 1), f.at(tc.pictureSource[c], 3, 1)) << "plane " << c;
      EXPECT_EQ(trueOrg.at(c, 3, 1), f.at(c, 3, 1)) << "plane " << c;
    }
    ASSERT_TRUE(output.writePicture(&pic.pic, tc.mode));
    output.close();
    FrameModel expected = f;
    for (int c = 0; c < 3; c++)
    {
      expected.planes[c] = f.planes[tc.roundTripSource[c]];
    }
    EXPECT_EQ(readFile(outPath), fileBytes({ expected }, false));
  }
}

TEST(TVideoIOYuvColourSpace, SwapsChromaOf420AndLeavesLumaOnly400Alone)
{
  Picture src(8, 4, CHROMA_420), dst(8, 4, CHROMA_420);
  src.set(0, 0, 0, 1);
  src.set(1, 0, 0, 2);
  src.set(2, 0, 0, 3);
  convertColourSpace(src.pic, dst.pic, IPCOLOURSPACE_YCbCrtoYCrCb, true);
  EXPECT_EQ(dst.at(0, 0, 0), 1);
  EXPECT_EQ(dst.at(1, 0, 0), 3);
  EXPECT_EQ(dst.at(2, 0, 0), 2);

  Picture mono(8, 4, CHROMA_400), monoDst(8, 4, CHROMA_400);
  mono.set(0, 7, 3, 9);
  convertColourSpace(mono.pic, monoDst.pic, IPCOLOURSPACE_YCbCrtoYCrCb, false);
  EXPECT_EQ(monoDst.at(0, 7, 3), 9);
}

TEST(TVideoIOYuvColourSpaceDeathTest, ConversionsThatNeed444EndTheProgram)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Picture src(8, 4, CHROMA_420), dst(8, 4, CHROMA_420);
  for (InputColourSpaceConversion mode : { IPCOLOURSPACE_YCbCrtoYYY, IPCOLOURSPACE_RGBtoGBR })
  {
    for (bool forwards : { true, false })
    {
      EXPECT_EXIT(convertColourSpace(src.pic, dst.pic, mode, forwards), testing::ExitedWithCode(1),
                  "format==CHROMA_444");
    }
  }
}

// ---------------------------------------------------------------------------------------
// Field pairs.

struct FieldPairCase
{
  bool isTff;
  int confLeft, confRight, confTop, confBottom;
};

// Two 10-bit fields written to an 8-bit file and read back as one frame: the frame rows
// alternate between the fields, the first field by the top-field-first flag.
TEST(TVideoIOYuvFieldPair, WritesInterleavedFieldsThatReadBackAsAFrame)
{
  const FieldPairCase cases[] = {
    { true, 0, 0, 0, 0 },
    { false, 0, 0, 0, 0 },
    { true, 2, 4, 2, 0 },
  };
  const int width = 16, fieldHeight = 4;
  const uint32_t seed = vextest::testSeed();
  SCOPED_TRACE(vextest::seedTrace(seed));
  std::mt19937 rng(seed);
  // Samples that are multiples of 4, so that scaling to 8 bits gives exactly v >> 2.
  FrameModel fields[2] = { randomFrame(CHROMA_420, width, fieldHeight, 8, rng),
                           randomFrame(CHROMA_420, width, fieldHeight, 8, rng) };
  Picture top(width, fieldHeight, CHROMA_420), bottom(width, fieldHeight, CHROMA_420);
  for (int i = 0; i < 2; i++)
  {
    FrameModel scaled = fields[i];
    for (auto& plane : scaled.planes)
    {
      for (uint16_t& v : plane)
      {
        v = uint16_t(v << 2);
      }
    }
    fillPicture(i == 0 ? top : bottom, scaled);
  }

  const std::string path = vextest::tempPath("fields.yuv");
  for (const FieldPairCase& tc : cases)
  {
    SCOPED_TRACE(testing::Message() << "tff " << tc.isTff << " crop " << tc.confLeft << "," << tc.confRight << ","
                                    << tc.confTop << "," << tc.confBottom);
    TVideoIOYuv output;
    openYuv(output, path, true, sameDepths(8, 10));
    ASSERT_TRUE(output.writeFieldPairPicture(&top.pic, &bottom.pic, IPCOLOURSPACE_UNCHANGED, tc.confLeft,
                                             tc.confRight, tc.confTop, tc.confBottom, NUM_CHROMA_FORMAT, tc.isTff));
    output.close();

    const int outWidth = width - tc.confLeft - tc.confRight;
    const int outFieldHeight = fieldHeight - tc.confTop - tc.confBottom;
    const FrameModel first = cropFrame(fields[tc.isTff ? 0 : 1], tc.confLeft, tc.confTop, outWidth, outFieldHeight);
    const FrameModel second = cropFrame(fields[tc.isTff ? 1 : 0], tc.confLeft, tc.confTop, outWidth, outFieldHeight);

    TVideoIOYuv input;
    openYuv(input, path, false, sameDepths(8, 8));
    Picture frame(outWidth, 2 * outFieldHeight, CHROMA_420), trueOrg(outWidth, 2 * outFieldHeight, CHROMA_420);
    ASSERT_TRUE(readFrame(input, frame, trueOrg));
    for (int c = 0; c < 3; c++)
    {
      const ComponentID id = ComponentID(c);
      for (int y = 0; y < frame.pic.getHeight(id); y++)
      {
        for (int x = 0; x < frame.pic.getWidth(id); x++)
        {
          const FrameModel& field = (y % 2 == 0) ? first : second;
          ASSERT_EQ(frame.at(c, x, y), field.at(c, x, y / 2)) << "plane " << c << " at (" << x << ", " << y << ")";
        }
      }
    }
    EXPECT_FALSE(readFrame(input, frame, trueOrg));
  }
}

// ---------------------------------------------------------------------------------------
// Output failures and warnings.

TEST(TVideoIOYuvWrite, WindowWithoutWidthWarnsAndWritesNothing)
{
  Picture pic(8, 4, CHROMA_420);
  fillPicture(pic, constantFrame(CHROMA_420, 8, 4, 7));
  const std::string path = vextest::tempPath("empty.yuv");
  TVideoIOYuv yuv;
  openYuv(yuv, path, true, sameDepths(8, 8));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(yuv.writePicture(&pic.pic, IPCOLOURSPACE_UNCHANGED, 4, 4, 0, 0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nWarning: writing 0 x 4 luma sample output picture!");
  yuv.close();
  EXPECT_TRUE(readFile(path).empty());
}

TEST(TVideoIOYuvWrite, FailedWriteReturnsFalse)
{
  if (::access("/dev/full", W_OK) != 0)
  {
    GTEST_SKIP() << "/dev/full is not available";
  }
  // Larger than the stream buffer, so the write reaches the device at once.
  Picture pic(320, 240, CHROMA_420);
  fillPicture(pic, constantFrame(CHROMA_420, 320, 240, 1));
  TVideoIOYuv yuv;
  openYuv(yuv, "/dev/full", true, sameDepths(8, 8));
  EXPECT_FALSE(yuv.writePicture(&pic.pic, IPCOLOURSPACE_UNCHANGED));
}

TEST(TVideoIOYuvDeathTest, OpenFailuresAndDeepInputEndWithExitCode1)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string missing = vextest::tempPath("no-such-folder/file.yuv");
  // The open messages go to standard output; the death test reads standard error.
  EXPECT_EXIT(
    {
      ::dup2(STDERR_FILENO, STDOUT_FILENO);
      TVideoIOYuv yuv;
      openYuv(yuv, missing, false, sameDepths(8, 8));
    },
    testing::ExitedWithCode(1), "failed to open Input YUV file");
  EXPECT_EXIT(
    {
      ::dup2(STDERR_FILENO, STDOUT_FILENO);
      TVideoIOYuv yuv;
      openYuv(yuv, missing, true, sameDepths(8, 8));
    },
    testing::ExitedWithCode(1), "failed to write reconstructed YUV file");
  const std::string path = vextest::tempPath("deep.yuv");
  writeFile(path, std::vector<uint8_t>(64, 0));
  const BitDepths deepChroma = { { 8, 17 }, { 8, 17 }, { 8, 10 } };
  EXPECT_EXIT(
    {
      TVideoIOYuv yuv;
      openYuv(yuv, path, false, deepChroma);
    },
    testing::ExitedWithCode(1), "Cannot read a yuv file of bit depth greater than 16");
}
}  // namespace
