/*
 * Runs the network over a picture, then decides block by block whether its output replaces the
 * reconstruction. The measure is the drop in squared error against the original, taken for luma
 * alone and for both chroma components together. Winning blocks are copied into the reconstruction
 * and the choices are stored as flags.
 */
#include "TEncCNNLoopFilter.h"

#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComRdCostKernels.h"

int64_t ssdGain(const Pel* rec, const Pel* org, const Pel* cnn, int recStride, int orgStride, int cnnStride, int width,
                int height)
{
  // One row of at most 128 samples of up to 12 bits stays below 2^32 in the 32-bit row sum
  // of the SSE kernel (exact up to differences of 32767).
  const SseFunc sse = getRdCostKernels(KERNEL_ISA_ACTIVE).sse;
  int64_t gain = 0;
  for (int y = 0; y < height; y++)
  {
    for (int x0 = 0; x0 < width; x0 += 128)
    {
      const int w = std::min(128, width - x0);
      // Error of the reconstruction minus error of the network output, so a positive result
      // favours the network. The total is kept in 64 bits because only a single strip is bounded
      // to 32.
      gain += int64_t(sse(org + y * orgStride + x0, 0, rec + y * recStride + x0, 0, w, 1, 0));
      gain -= int64_t(sse(org + y * orgStride + x0, 0, cnn + y * cnnStride + x0, 0, w, 1, 0));
    }
  }
  return gain;
}

void TEncCNNLoopFilter::applyToPicture(TComPic* pic)
{
  // Has to come first, as the decision reads the network's picture.
  runNetworkOnWorkPicture(pic, nullptr);
  decideFilteredBlocks(pic, pic->getPicYuvOrg(), pic->getPicYuvRec(), m_pcPicYuvCnn,
                       pic->getPicSym()->getCnnLoopFilterFlags());
}

void TEncCNNLoopFilter::decideFilteredBlocks(TComPic* pic, const TComPicYuv* org, TComPicYuv* rec,
                                             const TComPicYuv* cnn, uint8_t* flags)
{
  (void)pic;
  const ChromaFormat format = rec->getChromaFormat();
  // Also hands back the rectangle through r, so that take copies exactly the area measured.
  auto gainOf = [&](int b, ComponentID c, CnnBlockRect& r) {
    r = getBlockRect(b, c, format);
    const int recStride = rec->getStride(c);
    const int orgStride = org->getStride(c);
    const int cnnStride = cnn->getStride(c);
    return ssdGain(rec->getPlaneOrigin(c) + r.y * recStride + r.x, org->getPlaneOrigin(c) + r.y * orgStride + r.x,
                   cnn->getPlaneOrigin(c) + r.y * cnnStride + r.x, recStride, orgStride, cnnStride, r.width,
                   r.height);
  };
  auto take = [&](ComponentID c, const CnnBlockRect& r) {
    const int recStride = rec->getStride(c);
    const int cnnStride = cnn->getStride(c);
    copySampleRows(rec->getPlaneOrigin(c) + r.y * recStride + r.x, cnn->getPlaneOrigin(c) + r.y * cnnStride + r.x,
                   recStride, cnnStride, r.width, r.height);
  };

  for (int b = 0; b < m_numBlocks; b++)
  {
    CnnBlockRect luma;
    // A tie keeps the reconstruction. Three flags are stored per block, so block 2 starts at index
    // 6.
    flags[3 * b + COMPONENT_Y] = gainOf(b, COMPONENT_Y, luma) > 0 ? 1 : 0;
    if (flags[3 * b + COMPONENT_Y])
    {
      take(COMPONENT_Y, luma);
    }
    uint8_t chromaFlag = 0;
    if (format != CHROMA_400)
    {
      CnnBlockRect cb;
      CnnBlockRect cr;
      // One decision for both: gains of +500 and -200 sum to +300, so Cr is replaced too although
      // it gets worse.
      const int64_t gain = gainOf(b, COMPONENT_Cb, cb) + gainOf(b, COMPONENT_Cr, cr);
      chromaFlag = gain > 0 ? 1 : 0;
      if (chromaFlag)
      {
        take(COMPONENT_Cb, cb);
        take(COMPONENT_Cr, cr);
      }
    }
    // Written for 4:0:0 as well, where both are 0, so no old flag survives.
    flags[3 * b + COMPONENT_Cb] = chromaFlag;
    flags[3 * b + COMPONENT_Cr] = chromaFlag;
  }
}
