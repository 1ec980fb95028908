// The decoded-picture hash check of the picture line: each method's name and digest,
// "(OK)" for a matching digest, "(***ERROR***)" with the received digest and one more
// mismatch for a corrupted or shorter one, and "(unk)" without a hash message.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "TLibCommon/SEI.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComPictureHash.h"
#include "TLibDecoder/TDecGop.h"

namespace
{
// Owns a 16 x 8 picture with a fixed sample pattern, so the digest a test computes and the one the
// check computes come from the same samples. The destructor releases the planes that the
// constructor created.
struct HashScene
{
  HashScene()
  {
    pic.create(16, 8, CHROMA_420, 16, 16, 2, false);
    for (int c = 0; c < 3; c++)
    {
      const ComponentID comp = ComponentID(c);
      for (int y = 0; y < pic.getHeight(comp); y++)
      {
        for (int x = 0; x < pic.getWidth(comp); x++)
        {
          // The c * 50 term keeps the planes apart, so a digest taken from the wrong plane cannot
          // match. Cb at x = 2, y = 1 gives 14 + 3 + 50 = 67, and the mask keeps samples inside
          // the 8-bit depth declared below.
          pic.getPlaneOrigin(comp)[y * pic.getStride(comp) + x] = Pel((x * 7 + y * 3 + c * 50) & 255);
        }
      }
    }
  }
  ~HashScene() { pic.destroy(); }

  // Runs the check and returns what it printed.
  std::string check(const SEIDecodedPictureHash* hash, int& mismatches)
  {
    // The check prints to a FILE, so a temporary one collects the text. It must be rewound before
    // reading, because the position stands at the end after the writes.
    FILE* out = std::tmpfile();
    TDecGop::verifyPictureHash(pic, hash, bitDepths, mismatches, out);
    std::rewind(out);
    std::string text;
    for (int ch = std::fgetc(out); ch != EOF; ch = std::fgetc(out))
    {
      text += char(ch);
    }
    std::fclose(out);
    return text;
  }

  const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { 8, 8 };
  TComPicYuv pic;
};

struct MethodCase
{
  HashType method;
  const char* name;
};

class TDecGopHash : public ::testing::TestWithParam<MethodCase>
{
};

TEST_P(TDecGopHash, ReportsMatchAndMismatch)
{
  HashScene scene;
  SEIDecodedPictureHash hash;
  hash.m_method = GetParam().method;
  int bytes = 0;
  // Each compute function fills the digest and returns its length in bytes, which the hex
  // conversion below needs.
  switch (GetParam().method)
  {
  case HASHTYPE_MD5: bytes = computePictureMd5(scene.pic, hash.m_pictureHash, scene.bitDepths); break;
  case HASHTYPE_CRC: bytes = computePictureCrc(scene.pic, hash.m_pictureHash, scene.bitDepths); break;
  default: bytes = computePictureChecksum(scene.pic, hash.m_pictureHash, scene.bitDepths); break;
  }
  const std::string digest = digestToHexString(hash.m_pictureHash, bytes);
  const std::string name = GetParam().name;

  int mismatches = 0;
  EXPECT_EQ(scene.check(&hash, mismatches), "[" + name + ":" + digest + ",(OK)] ");
  EXPECT_EQ(mismatches, 0);

  SEIDecodedPictureHash corrupted = hash;
  // One flipped bit in the received digest is enough. The picture is untouched, so the line still
  // shows the computed digest first and the altered one only in the rx part.
  corrupted.m_pictureHash[0] ^= 1;
  EXPECT_EQ(scene.check(&corrupted, mismatches), "[" + name + ":" + digest + ",(***ERROR***)] [rx" + name + ":" +
                                                     digestToHexString(corrupted.m_pictureHash, bytes) + "] ");
  EXPECT_EQ(mismatches, 1);

  SEIDecodedPictureHash shorter = hash;
  // A digest that is one byte short must count as a mismatch even though its remaining bytes
  // agree. The counter is not reset between calls, hence 2 after this one.
  shorter.m_pictureHash.pop_back();
  EXPECT_NE(scene.check(&shorter, mismatches).find("(***ERROR***)"), std::string::npos);
  EXPECT_EQ(mismatches, 2);
}

INSTANTIATE_TEST_SUITE_P(Methods, TDecGopHash,
                         ::testing::Values(MethodCase{ HASHTYPE_MD5, "MD5" }, MethodCase{ HASHTYPE_CRC, "CRC" },
                                           MethodCase{ HASHTYPE_CHECKSUM, "Checksum" }));

TEST(TDecGopHashUnknown, WithoutAHashMessageTheStatusIsUnknown)
{
  HashScene scene;
  int mismatches = 0;
  // With a null hash both the method name and the digest stay blank, and the counter must not
  // move.
  EXPECT_EQ(scene.check(nullptr, mismatches), "[:,(unk)] ");
  EXPECT_EQ(mismatches, 0);
}
}  // namespace
