// CU-level QP: the base QP of a block (adaptive QP), the QP ranges a node tries, the
// luma-level delta-QP table, the delta-QP bits of a split quantisation group and the
// intra Hadamard cost of a CTU for rate control.

#include "TEncCu.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "TLibCommon/TComCabacSyntax.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPicYuv.h"
#include "TLibCommon/TComRdCost.h"
#include "TLibCommon/TComSlice.h"
#include "TEncEntropy.h"
#include "TEncPic.h"
#include "TEncRateCtrl.h"
#include "TEncSlice.h"
#include "TEncTop.h"

namespace
{
// Bounds a luma QP by minus the luma bit-depth offset below and MAX_QP above. Negative QPs are
// therefore valid at higher bit depths: with an offset of 12, -15 becomes -12 and -5 stays.
int clipQp(const TComSlice* slice, int qp)
{
  return Clip3(-slice->getSPS()->getQpBDOffset(CHANNEL_TYPE_LUMA), MAX_QP, qp);
}
}  // namespace

uint32_t TEncCu::xAreaDepth(uint32_t depth, uint32_t width, uint32_t height) const
{
  // A quadtree level quarters the area and so counts as two steps. This puts the result on the
  // same scale as 2 * getMaxCuDQPDepth(), which the callers compare it with.
  return 2 * depth + CabacSyntax::getBTAreaDepth(m_pcEncCfg->getMaxCUWidth(), depth, width, height);
}

int TEncCu::xComputeAdaptiveQp(TComDataCU* cu, uint32_t depth)
{
  const TComSlice* slice = cu->getSlice();
  int qp = slice->getSliceQp();
  if (m_pcEncCfg->getAdaptiveQP())
  {
    TEncPic* pic = dynamic_cast<TEncPic*>(cu->getPic());
    assert(pic != nullptr && pic->getNumAqLayers() > 0);
    // Blocks deeper than the last activity layer use that last layer.
    const uint32_t layerIdx = std::min(depth, pic->getNumAqLayers() - 1);
    const TEncPicQPAdaptationLayer* layer = pic->getAqLayer(layerIdx);
    // Raster index of the activity partition that holds the block's top-left sample.
    const uint32_t idx = (cu->getCUPelY() / layer->getAQPartHeight()) * layer->getNumAQPartInWidth() +
                         cu->getCUPelX() / layer->getAQPartWidth();
    const double activity = layer->getActivity(idx);
    const double average = layer->getAvgActivity();
    // k bounds the QP offset: the ratio stays between 1/k and k, which is minus to plus the
    // adaptation range after the logarithm.
    const double k = std::pow(2.0, double(m_pcEncCfg->getMaxQPAdaptationRange()) / 6.0);
    const double ratio = (k * activity + average) / (k * average + activity);
    // Average activity gives ratio 1 and offset 0. With range 6 (k = 2) and three times the
    // average activity, the ratio is 7/5, 6 * log2 gives about 2.91 and the QP rises by 3.
    qp += int(std::floor(6.0 * std::log2(ratio) + 0.49999));
  }
  return clipQp(slice, qp);
}

// Builds a step function: each level takes the delta of the last mapping point at or below it, and
// levels before the first point get 0. With points (0, -3) and (300, 0), level 299 maps to -3 and
// level 300 to 0. The early break relies on points sorted by ascending level.
void TEncCu::xBuildLumaLevelQpTable()
{
  const LumaLevelToDeltaQPMapping& mapping = m_pcEncCfg->getLumaLevelToDeltaQPMapping();
  for (int level = 0; level < LUMA_LEVEL_TABLE_SIZE; level++)
  {
    int deltaQp = 0;
    for (const std::pair<int, int>& point : mapping.mapping)
    {
      if (point.first > level)
      {
        break;
      }
      deltaQp = point.second;
    }
    m_lumaLevelToDeltaQPLUT[level] = deltaQp;
  }
}

int TEncCu::xLumaLevelDeltaQp(TComDataCU* cu, const TComYuv* org)
{
  const TComSPS* sps = cu->getSlice()->getSPS();
  // The block is cut at the picture edge so that samples outside do not shift the mean. The
  // subtraction is unsigned, so the block's origin must lie inside the picture.
  const uint32_t width = std::min<uint32_t>(cu->getWidth(0), uint32_t(sps->getPicWidthInLumaSamples()) - cu->getCUPelX());
  const uint32_t height =
      std::min<uint32_t>(cu->getHeight(0), uint32_t(sps->getPicHeightInLumaSamples()) - cu->getCUPelY());
  const uint32_t stride = org->getWidth(COMPONENT_Y);
  const Pel* samples = org->getPlane(COMPONENT_Y);
  double sum = 0;
  for (uint32_t y = 0; y < height; y++)
  {
    for (uint32_t x = 0; x < width; x++)
    {
      sum += samples[y * stride + x];
    }
  }
  const uint32_t count = width * height;
  const int mean = count == 0 ? 0 : int(sum / count + 0.5);
  // The clamp keeps the index inside the table whatever the bit depth of the samples.
  return m_lumaLevelToDeltaQPLUT[std::min(std::max(mean, 0), LUMA_LEVEL_TABLE_SIZE - 1)];
}

int TEncCu::xRateControlQp() const
{
  return m_pcRateCtrl->getCtuQp();
}

// The rules run from weakest to strongest: delta-QP range, luma-level QP, rate control, then the
// lossless entry. Each later one overwrites or extends the range left by those before it, so their
// order matters.
TEncCu::NodeQpRange TEncCu::xUnsplitQpRange(TComDataCU* best, TComDataCU* temp, uint32_t depth, uint32_t width,
                                            uint32_t height, int baseQp)
{
  const TComSlice* slice = best->getSlice();
  const TComPPS* pps = slice->getPPS();
  // With a maximum delta-QP depth of 1, blocks of area depth 0, 1 and 2 start a quantisation
  // group, and deeper ones belong to the group of a larger block.
  const bool qgStart = xAreaDepth(depth, width, height) <= 2 * pps->getMaxCuDQPDepth();
  NodeQpRange range;
  if (qgStart)
  {
    range.minQp = clipQp(slice, baseQp - m_pcEncCfg->getMaxDeltaQP());
    range.maxQp = clipQp(slice, baseQp + m_pcEncCfg->getMaxDeltaQP());
    if (pps->getUseDQP())
    {
      // Both records get the same prediction reference, so a QP costs the same delta whichever
      // record holds the trial.
      const int lastCodedQp = best->getCodedQP();
      for (TComDataCU* cu : { best, temp })
      {
        cu->setQuantGroupZorderIdx(cu->getZorderIdxInCtu());
        cu->setQpPredictionReference(lastCodedQp);
      }
    }
  }
  else
  {
    range.minQp = range.maxQp = temp->getQP(0);
  }
  if (m_pcEncCfg->getLumaLevelToDeltaQPMapping().isEnabled())
  {
    if (qgStart)
    {
      // Measured only where a group starts and kept in the member, so that the smaller blocks
      // inside the group reuse the offset of the whole group.
      m_lumaQPOffset = xLumaLevelDeltaQp(best, m_ppcOrigYuv[xSizeClass(width)][xSizeClass(height)]);
      range.lumaLevelAdjusted = true;
    }
    range.minQp = range.maxQp = clipQp(slice, baseQp - m_lumaQPOffset);
  }
  if (m_pcEncCfg->getRateControl())
  {
    range.minQp = range.maxQp = xRateControlQp();
  }
  // Taken before the lossless entry lowers minQp, so it remains the lowest QP of a lossy trial.
  range.lowestQp = range.minQp;
  if (pps->getTransquantBypassEnabledFlag())
  {
    // The chroma tree of an I slice codes the bypass flag that the record holds, the luma
    // tree's at the CU's first partition: it is lossless exactly where that flag is set.
    bool lumaTreeFlag = false;
    const bool chromaTree = slice->isIntra() && slice->getTextType() == CHANNEL_TYPE_CHROMA;
    if (chromaTree)
    {
      lumaTreeFlag = best->getPic()->getCtu(best->getCtuRsAddr())->getCUTransquantBypass(best->getZorderIdxInCtu()) != 0;
    }
    if (!chromaTree || lumaTreeFlag)
    {
      range.addLossless = true;
      // The lossless trial takes one extra value below the range: 30..34 becomes 29..34, with
      // lowestQp still 30.
      range.minQp -= 1;
    }
    if (m_pcEncCfg->getCUTransquantBypassFlagForce() || lumaTreeFlag)
    {
      // Only the lowest entry is left, which is the lossless one if it was added above.
      range.maxQp = range.minQp;
    }
  }
  return range;
}

// The QP loop belongs to the level whose area equals the quantisation group. Above it, the groups
// inside pick their own QPs, so one pass with baseQp is enough; below it, the QP already held by
// temp applies.
void TEncCu::xSplitQpRange(TComDataCU* temp, uint32_t depth, uint32_t width, uint32_t height, int baseQp, int& minQp,
                           int& maxQp)
{
  const TComSlice* slice = temp->getSlice();
  const uint32_t qgLimit = 2 * slice->getPPS()->getMaxCuDQPDepth();
  const uint32_t areaDepth = xAreaDepth(depth, width, height);
  if (areaDepth == qgLimit)
  {
    minQp = clipQp(slice, baseQp - m_pcEncCfg->getMaxDeltaQP());
    maxQp = clipQp(slice, baseQp + m_pcEncCfg->getMaxDeltaQP());
  }
  else if (areaDepth < qgLimit)
  {
    minQp = maxQp = baseQp;
  }
  else
  {
    minQp = maxQp = temp->getQP(0);
  }
  if (m_pcEncCfg->getRateControl())
  {
    minQp = maxQp = xRateControlQp();
  }
  if (m_pcEncCfg->getCUTransquantBypassFlagForce())
  {
    maxQp = minQp;
  }
}

void TEncCu::xFinishSplitQuantGroup(TComDataCU* temp, uint32_t depth, uint32_t width, uint32_t height)
{
  const TComSlice* slice = temp->getSlice();
  const TComPPS* pps = slice->getPPS();
  // Larger areas contain several groups that each settle their own delta QP, and smaller ones
  // leave it to the enclosing block.
  if (!pps->getUseDQP() || xAreaDepth(depth, width, height) != 2 * pps->getMaxCuDQPDepth())
  {
    return;
  }
  // The walk over the coded tree, which finds the partition that carries the delta QP,
  // also decides whether there is one: a flat scan of every partition of the area can
  // disagree with it (it reads partitions no leaf covers, such as the part of a boundary
  // CTU outside the picture).
  const int predictedQp = temp->getPredictedQP(0);
  uint32_t target = 0;
  bool foundNonZeroCbf = false;
  temp->setQPOfUncodedParts(predictedQp, 0, depth, width, height, target, foundNonZeroCbf);
  if (foundNonZeroCbf)
  {
    // The reset makes the bit count below cover the delta QP alone, which is then added to the
    // bits of the parts.
    m_pcEntropyCoder->resetBits();
    m_pcEntropyCoder->encodeDeltaQp(temp, target);
    temp->setTotalBits(temp->getTotalBits() + m_pcEntropyCoder->getNumberOfWrittenBits());
    temp->setTotalBins(temp->getTotalBins() + xGoOnBins());
    xSetDefaultRdCost(temp);
  }
  else
  {
    // Without coefficients no delta QP is sent and a decoder uses the predicted QP, so the records
    // must hold that value too.
    temp->fillQPInRect(predictedQp, 0, width, height);
    temp->setCodedQP(predictedQp);
  }
}

int TEncCu::ctuIntraHadamardCost(TComDataCU* ctu, int width, int height)
{
  const TComPicYuv* org = ctu->getPic()->getPicYuvOrg();
  const Pel* origin = org->getSampleAddr(COMPONENT_Y, int(ctu->getCtuRsAddr()), 0);
  return int(areaIntraHadamardCost(origin, org->getStride(COMPONENT_Y), width, height));
}
