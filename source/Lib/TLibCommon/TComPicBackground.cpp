// The background reference picture of block-based background reference, as both programs
// build it: started from the picture with POC 0, refreshed block by block afterwards.

#include <algorithm>
#include <cstring>

#include "TComDataCU.h"
#include "TComPic.h"

namespace
{
// Copies one rectangle of a plane between two pictures. Position and size are in samples of that
// component, so the caller scales them for chroma.
void copyPlaneBlock(const TComPicYuv& src, TComPicYuv& dst, ComponentID comp, int x, int y, int width, int height)
{
  const int stride = src.getStride(comp);
  const Pel* from = src.getPlaneOrigin(comp) + y * stride + x;
  Pel* to = dst.getPlaneOrigin(comp) + y * dst.getStride(comp) + x;
  for (int row = 0; row < height; row++)
  {
    // Each picture steps by its own stride, because the two may be laid out with different
    // margins. Only the rectangle's width is copied, so samples beside it stay as they were.
    std::memcpy(to + row * dst.getStride(comp), from + row * stride, sizeof(Pel) * size_t(width));
  }
}
}  // namespace

// Also changes first: its margins are padded and marked as extended before the copy, so that the
// background receives valid margins along with the samples.
void TComPic::startBackgroundFrom(TComPic& first)
{
  TComPicYuv* firstRec = first.getPicYuvRec();
  firstRec->padBorders();
  firstRec->setBorderExtension(true);
  firstRec->copyTo(getPicYuvRec(), MAX_NUM_COMPONENT, true);
  for (uint32_t ctu = 0; ctu < getNumberOfCtusInFrame(); ctu++)
  {
    TComDataCU* record = getCtu(ctu);
    record->startCtu(this, ctu);
    record->getCUMvField(REF_PIC_LIST_0)->resetAll();
    record->getCUMvField(REF_PIC_LIST_1)->resetAll();
    // Together with the two motion resets this leaves no motion from an earlier use of this
    // picture for later readers of its CTU records.
    std::memset(record->getPredictionMode(), MODE_INTRA, record->getTotalNumPart());
  }
}

void TComPic::refreshBackgroundBlocks(const TComPic& previous, int spliceValue)
{
  const TComPicYuv& src = *previous.getPicYuvRec();
  TComPicYuv& dst = *getPicYuvRec();
  const int width = dst.getWidth(COMPONENT_Y);
  const int height = dst.getHeight(COMPONENT_Y);
  const uint32_t blocksPerRow = getFrameWidthInCtus();
  for (int y = 0; y < height; y += BACKGROUND_BLOCK_SIZE)
  {
    for (int x = 0; x < width; x += BACKGROUND_BLOCK_SIZE)
    {
      // Blocks are numbered in raster order with the CTU count of a row, so the number matches the
      // splice table only when CTUs are 128 wide. In a picture 1920 wide, with 15 CTUs per row,
      // position (256, 128) gives 2 + 1 * 15 = 17.
      const uint32_t blockAddr = uint32_t(x / BACKGROUND_BLOCK_SIZE) + uint32_t(y / BACKGROUND_BLOCK_SIZE) * blocksPerRow;
      if (getSpliceIdx(blockAddr) != spliceValue)
      {
        continue;
      }
      // Blocks at the right and bottom edges are cut to the picture: at height 1080 the last row
      // starts at 1024 and is 56 high.
      const int w = std::min(BACKGROUND_BLOCK_SIZE, width - x);
      const int h = std::min(BACKGROUND_BLOCK_SIZE, height - y);
      copyPlaneBlock(src, dst, COMPONENT_Y, x, y, w, h);
      if (dst.getChromaFormat() == CHROMA_420)
      {
        copyPlaneBlock(src, dst, COMPONENT_Cb, x / 2, y / 2, w / 2, h / 2);
        copyPlaneBlock(src, dst, COMPONENT_Cr, x / 2, y / 2, w / 2, h / 2);
      }
    }
  }
  // The copied blocks may touch the picture edge, which makes the former margins stale. The
  // extension mark is therefore taken off before padding and set again afterwards.
  dst.setBorderExtension(false);
  dst.padBorders();
  dst.setBorderExtension(true);
}
