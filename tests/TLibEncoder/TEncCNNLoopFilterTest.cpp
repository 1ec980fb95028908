#include <gtest/gtest.h>

#include <cstring>

#include "TLibCommon/CnnLoopFilterTestSupport.h"
#include "TLibEncoder/TEncCNNLoopFilter.h"

using namespace vextest;

TEST(TEncCNNLoopFilter, SsdGainSumsIn64Bits)
{
  const struct
  {
    int width, height;
    Pel org, rec, cnn;
    int64_t gain;
  } cases[] = {
    { 4, 2, 10, 12, 11, 8 * (4 - 1) },
    { 4, 2, 10, 11, 13, 8 * (1 - 9) },
    { 3, 3, 50, 47, 53, 0 },
    // 128 x 128 differences of 1023: beyond 32 bits.
    { 128, 128, 1023, 0, 1023, 128LL * 128 * 1023 * 1023 },
    { 200, 3, 0, 4095, 0, 600LL * 4095 * 4095 },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const int stride = c.width + 5;
    std::vector<Pel> org(size_t(stride) * c.height, c.org);
    std::vector<Pel> rec(size_t(stride + 1) * c.height, c.rec);
    std::vector<Pel> cnn(size_t(stride + 2) * c.height, c.cnn);
    EXPECT_EQ(ssdGain(rec.data(), org.data(), cnn.data(), stride + 1, stride, stride + 2, c.width, c.height), c.gain);
  }
}

namespace
{
// Sets the first count samples (raster order inside the rectangle) of a block of comp to v.
void setSamples(TComPicYuv& yuv, ComponentID comp, const CnnBlockRect& r, int count, Pel v, int firstRow = 0)
{
  for (int i = 0; i < count; i++)
  {
    const int x = r.x + i % r.width;
    const int y = r.y + firstRow + i / r.width;
    yuv.getPlaneOrigin(comp)[y * yuv.getStride(comp) + x] = v;
  }
}

void fillAll(TComPicYuv& yuv, Pel v)
{
  for (int c = 0; c < yuv.getNumberValidComponents(); c++)
  {
    const ComponentID comp = ComponentID(c);
    for (int y = 0; y < yuv.getHeight(comp); y++)
    {
      std::fill_n(yuv.getPlaneOrigin(comp) + y * yuv.getStride(comp), yuv.getWidth(comp), v);
    }
  }
}
}  // namespace

// Luma takes the network output when its gain is above 0; Cb and Cr together when the sum
// of their gains is; ties keep the deblocked samples. Every flag byte is written and the
// chosen blocks are copied.
TEST(TEncCNNLoopFilter, DecisionPerBlockAndChannel)
{
  struct BlockCase
  {
    int lumaGain;  // +n: n rec errors of 1 (cnn exact); -n: n cnn errors of 1; 0: equal
    int cbGain;
    int crGain;
    uint8_t luma, chroma;
  };
  const BlockCase blocks[] = {
    { -3, 10, -5, 0, 1 },
    { 1, -10, 5, 1, 0 },
    { 0, 5, -5, 0, 0 },
  };
  for (ChromaFormat format : { CHROMA_420, CHROMA_422, CHROMA_444, CHROMA_400 })
  {
    SCOPED_TRACE(testing::Message() << "format " << format);
    CnnTestPicture p(192, 64, format, 64, 10, "Opencv", "", 32);
    TComPicYuv cnn;
    cnn.create(192, 64, format, 64, 64, 4, true);
    fillAll(p.org(), 500);
    fillAll(p.rec(), 500);
    fillAll(cnn, 500);
    TEncCNNLoopFilter filter;
    p.createFilter(filter);
    for (int b = 0; b < 3; b++)
    {
      const int gains[3] = { blocks[b].lumaGain, blocks[b].cbGain, blocks[b].crGain };
      for (int c = 0; c < p.rec().getNumberValidComponents(); c++)
      {
        const ComponentID comp = ComponentID(c);
        const CnnBlockRect r = filter.getBlockRect(b, comp, format);
        // Chroma differences lie in the lower half of the block rows, which only the
        // format's own geometry reaches.
        const int firstRow = c == 0 ? 0 : r.height - 2;
        if (gains[c] > 0)
        {
          setSamples(p.rec(), comp, r, gains[c], 501, firstRow);
        }
        else if (gains[c] < 0)
        {
          setSamples(cnn, comp, r, -gains[c], 499, firstRow);
        }
        else
        {
          setSamples(p.rec(), comp, r, 4, 503, firstRow);
          setSamples(cnn, comp, r, 4, 497, firstRow);
        }
      }
    }
    std::memset(p.flags(), 7, 9);
    CnnTestPicture unchanged(192, 64, format, 64, 10, "Opencv", "", 32);
    p.rec().copyTo(&unchanged.rec(), MAX_NUM_COMPONENT, true);
    filter.decideFilteredBlocks(&p.pic(), &p.org(), &p.rec(), &cnn, p.flags());
    for (int b = 0; b < 3; b++)
    {
      const uint8_t chroma = format == CHROMA_400 ? 0 : blocks[b].chroma;
      EXPECT_EQ(p.flags()[3 * b], blocks[b].luma) << "block " << b;
      EXPECT_EQ(p.flags()[3 * b + 1], chroma) << "block " << b;
      EXPECT_EQ(p.flags()[3 * b + 2], chroma) << "block " << b;
      for (int c = 0; c < p.rec().getNumberValidComponents(); c++)
      {
        const ComponentID comp = ComponentID(c);
        const CnnBlockRect r = filter.getBlockRect(b, comp, format);
        const bool taken = p.flags()[3 * b + c] != 0;
        int wrong = 0;
        for (int y = r.y; y < r.y + r.height; y++)
        {
          for (int x = r.x; x < r.x + r.width; x++)
          {
            wrong += sampleAt(p.rec(), comp, x, y) != sampleAt(taken ? cnn : unchanged.rec(), comp, x, y);
          }
        }
        EXPECT_EQ(wrong, 0) << "block " << b << " component " << c;
      }
    }
    cnn.destroy();
  }
}

// The encoder's whole picture process on a noisy picture with the box network: some
// blocks take the output and some do not, and the decoder's flagged copy from the same
// deblocked picture and flags gives the encoder's reconstruction, also across back ends.
TEST(TEncCNNLoopFilter, DecoderRepeatsTheEncoderSelection)
{
  const std::string box = writeLoopFilterModels("box_enc", boxLayer());
  const uint32_t seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  const struct
  {
    ChromaFormat format;
    int bitDepth;
    const char* encFramework;
    const char* decFramework;
  } cases[] = {
    { CHROMA_420, 10, "Opencv", "Caffe" },
    { CHROMA_420, 8, "Caffe", "Caffe" },
    { CHROMA_400, 10, "Opencv", "Opencv" },
    { CHROMA_422, 10, "Caffe", "Opencv" },
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "format " << c.format << ", " << c.bitDepth << " bits, " << c.encFramework);
    std::mt19937 rng(seed);
    const int maxValue = (1 << c.bitDepth) - 1;
    CnnTestPicture enc(320, 192, c.format, 64, c.bitDepth, c.encFramework, box, 37);
    // Smooth CTUs with noise alternate with clean textured CTUs (of a small amplitude, so
    // that the box over a CTU border does not outweigh the noise removed).
    std::uniform_int_distribution<int> noise(-40, 40);
    std::uniform_int_distribution<int> texture(maxValue / 4, maxValue / 4 + 63);
    for (int comp = 0; comp < enc.org().getNumberValidComponents(); comp++)
    {
      const ComponentID id = ComponentID(comp);
      const int sx = enc.org().getComponentScaleX(id);
      const int sy = enc.org().getComponentScaleY(id);
      for (int y = 0; y < enc.org().getHeight(id); y++)
      {
        for (int x = 0; x < enc.org().getWidth(id); x++)
        {
          const int ctu = ((y << sy) / 64) * 5 + (x << sx) / 64;
          const bool smooth = ctu % 2 == 0;
          const int o = smooth ? maxValue / 4 + (x + y) % 64 : texture(rng);
          const int r = smooth ? Clip3(0, maxValue, o + noise(rng)) : o;
          enc.org().getPlaneOrigin(id)[y * enc.org().getStride(id) + x] = Pel(o);
          enc.rec().getPlaneOrigin(id)[y * enc.rec().getStride(id) + x] = Pel(r);
        }
      }
    }
    CnnTestPicture dec(320, 192, c.format, 64, c.bitDepth, c.decFramework, box, 37);
    enc.rec().copyTo(&dec.rec(), MAX_NUM_COMPONENT, true);
    const std::vector<Pel> deblocked = visibleSamples(enc.rec());

    TEncCNNLoopFilter encoder;
    enc.createFilter(encoder);
    std::memset(enc.flags(), 7, 3 * enc.numCtus());
    encoder.applyToPicture(&enc.pic());
    int lumaOn = 0;
    for (int b = 0; b < enc.numCtus(); b++)
    {
      lumaOn += enc.flags()[3 * b];
      EXPECT_EQ(enc.flags()[3 * b + 1], enc.flags()[3 * b + 2]);
      EXPECT_LE(enc.flags()[3 * b + 1], c.format == CHROMA_400 ? 0 : 1);
    }
    EXPECT_GT(lumaOn, 0);
    EXPECT_LT(lumaOn, enc.numCtus());
    EXPECT_NE(visibleSamples(enc.rec()), deblocked);

    std::memcpy(dec.flags(), enc.flags(), 3 * enc.numCtus());
    TComCNNLoopFilter decoder;
    dec.createFilter(decoder);
    decoder.filterDecodedPicture(&dec.pic());
    EXPECT_EQ(visibleSamples(dec.rec()), visibleSamples(enc.rec()));
  }
}

// A framework without a loop-filter network: every gain is 0, so every flag is 0 and the
// reconstruction stays deblocked.
TEST(TEncCNNLoopFilter, FrameworkWithoutNetworkSetsNoFlag)
{
  const uint32_t seed = testSeed();
  SCOPED_TRACE(seedTrace(seed));
  std::mt19937 rng(seed);
  CnnTestPicture p(128, 128, CHROMA_420, 64, 10, "Tensorflow", "", 37);
  fillRandom(p.org(), rng, 1023);
  fillRandom(p.rec(), rng, 1023);
  const std::vector<Pel> before = visibleSamples(p.rec());
  std::memset(p.flags(), 1, 3 * p.numCtus());
  TEncCNNLoopFilter filter;
  p.createFilter(filter);
  testing::internal::CaptureStdout();
  filter.applyToPicture(&p.pic());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(visibleSamples(p.rec()), before);
  EXPECT_EQ(std::count(p.flags(), p.flags() + 3 * p.numCtus(), 0), 3 * p.numCtus());
}
