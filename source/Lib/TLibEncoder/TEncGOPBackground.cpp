// Block-based background reference: the encoder keeps a background picture built from
// static 128x128 blocks of earlier pictures, refreshes it with the blocks chosen at the
// previous picture and chooses which blocks of the current picture refresh it next. The
// chosen CTUs carry the background flag in the slice data and may get a lower QP; the
// decoder refreshes its copy by the same flags.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"
#include "TEncGOP.h"
#include "TEncTop.h"

namespace
{
const int BLOCK = TComPic::BACKGROUND_BLOCK_SIZE;
// Side of the blocks of the static-content test.
const int STATIC_BLOCK = 32;
// Pictures closer than this to the end of the sequence leave the background alone: a
// refresh block chosen later could not pay back its lower QP.
const int FRAMES_LEFT_FOR_BACKGROUND = 48;
// Weighted three-sample sums at or above this count as a visible step at a seam.
const int SEAM_THRESHOLD = 36;
const double NO_CANDIDATE_COST = 1e10;

TComPic* findPicture(TComPicList& pictures, int poc)
{
  for (TComPic* pic : pictures)
  {
    if (pic->getPOC() == poc)
    {
      return pic;
    }
  }
  return nullptr;
}

// Sums of absolute differences of a block between two originals: luma over the block's
// samples, chroma over the 4:2:0 samples of its even rows and columns.
struct BlockSad
{
  double sum[MAX_NUM_COMPONENT] = {};
  double total() const { return sum[0] + sum[1] + sum[2]; }
};

BlockSad blockSad(const TComPicYuv& a, const TComPicYuv& b, int x, int y, int width, int height)
{
  BlockSad sad;
  for (int c = 0; c < MAX_NUM_COMPONENT; c++)
  {
    const ComponentID comp = ComponentID(c);
    const int shift = c == 0 ? 0 : 1;
    const Pel* pa = a.getPlaneOrigin(comp);
    const Pel* pb = b.getPlaneOrigin(comp);
    const int sa = a.getStride(comp);
    const int sb = b.getStride(comp);
    for (int row = y >> shift; row < (y + height) >> shift; row++)
    {
      for (int col = x >> shift; col < (x + width) >> shift; col++)
      {
        sad.sum[c] += std::abs(pa[row * sa + col] - pb[row * sb + col]);
      }
    }
  }
  return sad;
}
}  // namespace

int TEncGOP::backgroundQp(int qp, int framesToBeEncoded, int poc)
{
  const double lowering = std::trunc(3.5 * std::log(double(framesToBeEncoded - poc)) - 8.5);
  const int clippedLowering = int(std::clamp(lowering, 0.0, 15.0));
  return std::min(qp, std::max(0, qp - clippedLowering));
}

bool TEncGOP::isStaticTexturedBlock(const TComPicYuv& cur, const TComPicYuv& past, int x, int y)
{
  const int width = std::min(STATIC_BLOCK, cur.getWidth(COMPONENT_Y) - x);
  const int height = std::min(STATIC_BLOCK, cur.getHeight(COMPONENT_Y) - y);
  const Pel* curY = cur.getPlaneOrigin(COMPONENT_Y);
  const Pel* pastY = past.getPlaneOrigin(COMPONENT_Y);
  const Pel* curC[2] = { cur.getPlaneOrigin(COMPONENT_Cb), cur.getPlaneOrigin(COMPONENT_Cr) };
  const Pel* pastC[2] = { past.getPlaneOrigin(COMPONENT_Cb), past.getPlaneOrigin(COMPONENT_Cr) };
  const int strideY = cur.getStride(COMPONENT_Y);
  const int pastStrideY = past.getStride(COMPONENT_Y);
  const int strideC = cur.getStride(COMPONENT_Cb);
  const int pastStrideC = past.getStride(COMPONENT_Cb);

  double lumaSad = 0;
  double chromaSad[2] = { 0, 0 };
  double lumaSum = 0;
  int changed = 0;  // samples that moved visibly in any component
  for (int row = y; row < y + height; row++)
  {
    for (int col = x; col < x + width; col++)
    {
      const int dY = std::abs(curY[row * strideY + col] - pastY[row * pastStrideY + col]);
      int dC[2];
      for (int k = 0; k < 2; k++)
      {
        dC[k] = std::abs(curC[k][(row >> 1) * strideC + (col >> 1)] - pastC[k][(row >> 1) * pastStrideC + (col >> 1)]);
      }
      lumaSad += dY;
      lumaSum += curY[row * strideY + col];
      changed += (dY > 16 || dC[0] > 8 || dC[1] > 8) ? 1 : 0;
      if ((row & 1) == 0 && (col & 1) == 0)
      {
        chromaSad[0] += dC[0];
        chromaSad[1] += dC[1];
      }
    }
  }
  const double samples = double(width) * height;
  const double mean = lumaSum / samples;
  double variance = 0;
  for (int row = y; row < y + height; row++)
  {
    for (int col = x; col < x + width; col++)
    {
      const double d = curY[row * strideY + col] - mean;
      variance += d * d;
    }
  }
  variance /= samples;
  return changed / samples < 0.01 && lumaSad / samples < 4 && chromaSad[0] / samples < 0.5 &&
         chromaSad[1] / samples < 0.5 && variance > 16;
}

bool TEncGOP::passesSeamTest(const TComPic& background, const TComPicYuv& curOrg, int x, int y)
{
  const TComPicYuv& bgRec = *background.getPicYuvRec();
  const int width = bgRec.getWidth(COMPONENT_Y);
  const int height = bgRec.getHeight(COMPONENT_Y);
  const int blocksPerRow = int(background.getFrameWidthInCtus());
  const int blockRows = (height + BLOCK - 1) / BLOCK;
  const int bx = x / BLOCK;
  const int by = y / BLOCK;
  const Pel* bgY = bgRec.getPlaneOrigin(COMPONENT_Y);
  const Pel* orgY = curOrg.getPlaneOrigin(COMPONENT_Y);
  const int bgStride = bgRec.getStride(COMPONENT_Y);
  const int orgStride = curOrg.getStride(COMPONENT_Y);

  // (dx, dy) of the neighbour; the edge runs along the other axis.
  const int neighbours[4][2] = { { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 } };
  for (const auto& n : neighbours)
  {
    const int nbx = bx + n[0];
    const int nby = by + n[1];
    if (nbx < 0 || nbx >= blocksPerRow || nby < 0 || nby >= blockRows ||
        background.getSpliceIdx(uint32_t(nby * blocksPerRow + nbx)) == 0)
    {
      continue;
    }
    const bool verticalEdge = n[0] != 0;
    // Lines across the edge: the background two samples into the neighbour, and the
    // current original at the block's own edge.
    const int backgroundLine = verticalEdge ? (n[0] < 0 ? x - 2 : x + BLOCK + 1) : (n[1] < 0 ? y - 2 : y + BLOCK + 1);
    const int ownLine = verticalEdge ? (n[0] < 0 ? x : x + BLOCK - 1) : (n[1] < 0 ? y : y + BLOCK - 1);
    // Positions along the edge keep one sample inside the block and two to the border.
    const int start = verticalEdge ? y : x;
    const int extent = verticalEdge ? height : width;
    const int first = std::max(start + 1, 2);
    const int last = std::min(start + BLOCK - 2, extent - 3);
    // Weighted sum (1, 2, 1) along the edge at position p of line `line`.
    const auto sum121 = [&](const Pel* plane, int stride, int line, int p) {
      const auto at = [&](int q) { return int(verticalEdge ? plane[q * stride + line] : plane[line * stride + q]); };
      return at(p - 1) + 2 * at(p) + at(p + 1);
    };
    int count = 0;
    int steps = 0;      // seam steps between the background and the current picture
    int gradients = 0;  // positions where the background itself has an edge
    for (int p = first; p <= last; p++)
    {
      count++;
      const int diff = sum121(bgY, bgStride, backgroundLine, p) - sum121(orgY, orgStride, ownLine, p);
      const int gradient =
        sum121(bgY, bgStride, backgroundLine + 1, p) - sum121(bgY, bgStride, backgroundLine - 1, p);
      steps += std::abs(diff) >= SEAM_THRESHOLD ? 1 : 0;
      gradients += std::abs(gradient) >= SEAM_THRESHOLD ? 1 : 0;
    }
    if (steps > count / 3 && gradients <= count / 6)
    {
      return false;
    }
  }
  return true;
}

void TEncGOP::updateBackgroundPicture(TComPic* pic, TComSlice* slice)
{
  const int poc = slice->getPOC();
  const int framesToBeEncoded = m_encTop->getFramesToBeEncoded();
  if (framesToBeEncoded - poc < FRAMES_LEFT_FOR_BACKGROUND)
  {
    return;
  }
  TComPic* background = slice->getSPS()->getPicBg();
  assert(background != nullptr && background->hasSpliceIdx());
  TComPicList& pictures = *m_pcListPic;
  TComPic* prev = findPicture(pictures, poc - 1);
  TComPic* cur = findPicture(pictures, poc);
  assert(prev != nullptr && prev->getPOC() == poc - 1 && "rpcPrevPic->getPOC() == pocCurr - 1");
  assert(cur != nullptr && cur == pic && cur->getPOC() == poc && "rpcCurPic->getPOC() == pocCurr");
  (void)pic;
  const uint32_t numCtus = background->getNumberOfCtusInFrame();

  if (poc == 1)
  {
    TComPic* first = findPicture(pictures, 0);
    assert(first != nullptr && first->getPOC() == 0 && "rpcPicBg->getPOC() == 0");
    background->startBackgroundFrom(*first);
    TComPicYuv* firstOrg = first->getPicYuvOrg();
    firstOrg->padBorders();
    firstOrg->setBorderExtension(true);
    firstOrg->copyTo(background->getPicYuvOrg(), MAX_NUM_COMPONENT, true);
  }
  else
  {
    background->refreshBackgroundBlocks(*prev, poc - 1);
    bool everyCtuRefreshed = true;
    for (uint32_t ctu = 0; ctu < numCtus && everyCtuRefreshed; ctu++)
    {
      everyCtuRefreshed = background->getSpliceIdx(ctu) != 0;
    }
    if (everyCtuRefreshed || framesToBeEncoded - poc <= FRAMES_LEFT_FOR_BACKGROUND)
    {
      return;
    }
  }

  // Selection only where enough of the picture stands still against six pictures back.
  const TComPicYuv& curOrg = *cur->getPicYuvOrg();
  TComPic* past = findPicture(pictures, std::max(0, poc - 6));
  if (past == nullptr)
  {
    past = pictures.back();
  }
  const int width = curOrg.getWidth(COMPONENT_Y);
  const int height = curOrg.getHeight(COMPONENT_Y);
  int numStaticBlocks = 0;
  int numBlocks = 0;
  for (int y = 0; y < height; y += STATIC_BLOCK)
  {
    for (int x = 0; x < width; x += STATIC_BLOCK)
    {
      numBlocks++;
      numStaticBlocks += isStaticTexturedBlock(curOrg, *past->getPicYuvOrg(), x, y) ? 1 : 0;
    }
  }
  if (numStaticBlocks <= numBlocks / 10)
  {
    return;
  }

  // The cheapest blocks, at most a tenth of the picture: {cost, CTU}.
  std::vector<std::pair<double, int>> candidates(std::max<size_t>(1, numCtus / 10), { NO_CANDIDATE_COST, -1 });
  const TComPicYuv& prevOrg = *prev->getPicYuvOrg();
  const TComPicYuv& backgroundOrg = *background->getPicYuvOrg();
  const bool prevIsIntra = prev->getSlice(0)->isIntra();
  const int blocksPerRow = int(background->getFrameWidthInCtus());
  for (uint32_t ctu = 0; ctu < numCtus; ctu++)
  {
    const int x = int(ctu) % blocksPerRow * BLOCK;
    const int y = int(ctu) / blocksPerRow * BLOCK;
    const int blockWidth = std::min(BLOCK, width - x);
    const int blockHeight = std::min(BLOCK, height - y);
    const BlockSad change = blockSad(curOrg, prevOrg, x, y, blockWidth, blockHeight);
    const BlockSad againstBackground = blockSad(backgroundOrg, prevOrg, x, y, blockWidth, blockHeight);
    if (!prevIsIntra && change.total() > againstBackground.total())
    {
      continue;
    }
    if (!passesSeamTest(*background, curOrg, x, y) || background->getSpliceIdx(ctu) != 0)
    {
      continue;
    }
    const double samples = double(blockWidth) * blockHeight;
    if (change.sum[COMPONENT_Y] / samples < 3.5 && change.sum[COMPONENT_Cb] / samples < 0.5 &&
        change.sum[COMPONENT_Cr] / samples < 0.5)
    {
      const double cost = change.total() / samples;
      // One pass of neighbour swaps brings the most expensive entry to the end.
      for (size_t i = 0; i + 1 < candidates.size(); i++)
      {
        if (candidates[i].first > candidates[i + 1].first)
        {
          std::swap(candidates[i], candidates[i + 1]);
        }
      }
      if (cost < candidates.back().first)
      {
        candidates.back() = { cost, int(ctu) };
      }
    }
  }

  // The chosen CTUs refresh the background at the next picture; their QP map reaches the
  // decision pass, which flags them in the slice data. Without BBRwithDQP they keep the
  // slice QP, but still need the map: the flags are what the decoder refreshes by.
  int* qpMap = new int[numCtus];
  std::fill_n(qpMap, numCtus, slice->getSliceQp());
  const bool lowerQp = m_encTop->getBBRWithDQP();
  const int qpBackground = lowerQp ? backgroundQp(m_encTop->getQP(), framesToBeEncoded, poc) : slice->getSliceQp();
  for (const auto& entry : candidates)
  {
    if (entry.second >= 0)
    {
      background->setSpliceIdx(uint32_t(entry.second), poc);
      qpMap[entry.second] = qpBackground;
    }
  }
  delete[] slice->getCtuQpMap();
  slice->setCtuQpMap(qpMap);
  slice->setSliceBgQp(qpBackground);
}
