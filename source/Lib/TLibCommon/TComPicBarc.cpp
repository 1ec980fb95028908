// The TComPic operations that prepare and run the two networks of block-adaptive
// resolution coding over the luma plane.

#include "TComPic.h"

#include <algorithm>
#include <vector>

#include "TComBarcNetworks.h"
#include "TComBlockUpsample.h"
#include "TComConvNet.h"
#include "TComDataCU.h"
#include "TComSlice.h"
#include "TComUtils.h"

namespace
{
// One run of a network on a width x height luma block (stride in samples): the output
// values, at least outWidth x outHeight of them in rows of outWidth.
std::vector<float> runOnLumaBlock(TComConvNet& net, const Pel* src, int srcStride, int width, int height,
                                  int outWidth, int outHeight)
{
  // A negative size is raised to 0, which gives an empty image that the check below reports.
  cv::Mat img(std::max(height, 0), std::max(width, 0), CV_16UC1);
  for (int y = 0; y < img.rows; y++)
  {
    uint16_t* row = img.ptr<uint16_t>(y);
    for (int x = 0; x < img.cols; x++)
    {
      // The image holds unsigned 16-bit values, so a negative sample is raised to 0 first;
      // otherwise -1 would turn into 65535.
      row[x] = uint16_t(std::max<int>(0, src[y * srcStride + x]));
    }
  }
  VEX_CHECK(!img.empty(), "Check failed: !input_img.empty() Unable to reconstruct image ");
  // The sizes are set anew for each run, because blocks at the picture edge can be smaller than
  // the others.
  net.setInputSize(img.cols, img.rows);
  net.setOutputSize(outWidth, outHeight);
  net.run(img);
  std::vector<float> out = net.getOutput();
  // The callers index the result as outHeight rows of outWidth values, so fewer values would make
  // them read past its end. Surplus values are accepted and ignored.
  VEX_CHECK(out.size() >= size_t(outWidth) * size_t(outHeight),
            "The block-adaptive resolution network gives %zu values for a %dx%d block, not the %dx%d it must give",
            out.size(), width, height, outWidth, outHeight);
  return out;
}
}  // namespace

// The SPS is reached through the current slice, so that slice must exist before this is called. A
// slice that has no SPS yet counts as the tool being off.
bool TComPic::usesBarcNetworks() const
{
  const TComSPS* sps = getSlice()->getSPS();
  return sps != nullptr && sps->getUseBarcIntraLuma();
}

// Relies on the current slice already carrying its SPS and QP, since both choose what is loaded.
// It has to run before any network tile of the slice is processed.
void TComPic::initBarcNetworks()
{
  if (!usesBarcNetworks())
  {
    return;
  }
  assert(m_upsamplingNet != nullptr && m_downscalingNet != nullptr);
  const TComSlice* slice = getSlice();
  const TComSPS* sps = slice->getSPS();
  const std::string framework = barcFramework(sps->getDLframework());
  const std::string mode = sps->getWorkingMode();
  const int deviceId = sps->getGpuId();

  // The weights file follows the QP class, so a slice whose QP falls into another class makes the
  // up-sampler load again, while the down-scaler, whose files do not depend on QP, stays loaded.
  const std::string upWeights = barcUpsamplerWeightsFile(barcQpClass(slice->getSliceQp()));
  if (!m_upsamplingNet->isInitialisedWith(BARC_UPSAMPLER_DEFINITION, upWeights, BARC_UPSAMPLER_BLOB, framework, mode,
                                          deviceId))
  {
    // The sizes are left at zero here because runOnLumaBlock sets the real input and output sizes
    // before every run.
    m_upsamplingNet->init(BARC_UPSAMPLER_DEFINITION, upWeights, BARC_UPSAMPLER_BLOB, framework, mode, deviceId,
                          cv::Size(0, 0), cv::Size(0, 0));
  }
  // The name of the output blob depends on the framework that runs the network, so it is chosen
  // before the comparison with what is already loaded.
  const char* downBlob = TComConvNet::isOpencv(framework) ? BARC_DOWNSCALER_BLOB_OPENCV : BARC_DOWNSCALER_BLOB_CAFFE;
  if (!m_downscalingNet->isInitialisedWith(BARC_DOWNSCALER_DEFINITION, BARC_DOWNSCALER_WEIGHTS, downBlob, framework,
                                           mode, deviceId))
  {
    m_downscalingNet->init(BARC_DOWNSCALER_DEFINITION, BARC_DOWNSCALER_WEIGHTS, downBlob, framework, mode, deviceId,
                           cv::Size(0, 0), cv::Size(0, 0));
  }
}

// The output size is rounded down: a block 7 samples wide gives 3 output samples per row. The
// source and destination strides are independent, as the two blocks usually lie in different
// pictures.
void TComPic::cnnDownsampleTile(const Pel* src, Pel* dst, int srcStride, int dstStride, int width, int height)
{
  assert(m_downscalingNet != nullptr);
  const int outWidth = width / 2;
  const int outHeight = height / 2;
  const std::vector<float> out = runOnLumaBlock(*m_downscalingNet, src, srcStride, width, height, outWidth, outHeight);
  // The output rows hold width / 2 values (also for an odd width).
  for (int i = 0; i < outHeight; i++)
  {
    for (int j = 0; j < outWidth; j++)
    {
      dst[i * dstStride + j] = barcNetworkValueToLuma(out[size_t(i) * outWidth + j]);
    }
  }
}

// The results stay as doubles and are not yet samples; the caller converts them. The destination
// needs room for twice the width and height of the source block.
void TComPic::cnnUpsampleTile(const Pel* src, double* dst, int srcStride, int dstStride, int width, int height)
{
  assert(m_upsamplingNet != nullptr);
  const int outWidth = 2 * width;
  const int outHeight = 2 * height;
  const std::vector<float> out = runOnLumaBlock(*m_upsamplingNet, src, srcStride, width, height, outWidth, outHeight);
  for (int i = 0; i < outHeight; i++)
  {
    for (int j = 0; j < outWidth; j++)
    {
      dst[i * dstStride + j] = double(out[size_t(i) * outWidth + j]) + 0.5;
    }
  }
}

void TComPic::downScaleOrgCRCNN()
{
  if (!usesBarcNetworks())
  {
    return;
  }
  const TComPicYuv* org = getPicYuv(PIC_YUV_ORG);
  TComPicYuv* half = m_cnnHalfOrg;
  assert(half != nullptr);
  const int stride = org->getStride(COMPONENT_Y);
  const int halfStride = half->getStride(COMPONENT_Y);
  // Clearing the lowest bit makes the size even, so 1081 rows become 1080 and every output sample
  // has a full 2x2 source area.
  const int width = org->getWidth(COMPONENT_Y) & ~1;
  const int height = org->getHeight(COMPONENT_Y) & ~1;
  for (const BarcTile& t : barcTiles(width, height, BARC_DOWNSCALE_TILE, 2))
  {
    // Tile positions are halved for the destination: a tile at (512, 0) in the original is written
    // at (256, 0), so neighbouring tiles also meet without a gap in the half-size picture.
    cnnDownsampleTile(org->getPlaneOrigin(COMPONENT_Y) + t.y * stride + t.x,
                      half->getPlaneOrigin(COMPONENT_Y) + (t.y / 2) * halfStride + t.x / 2, stride, halfStride,
                      t.width, t.height);
  }
}

void TComPic::upsampleReducedPicture()
{
  if (!usesBarcNetworks())
  {
    return;
  }
  // Every CTU starts as full resolution, so only those whose luma is marked as reduced below are
  // written by the up-sampling.
  std::vector<BarcCtuUpsampling> modes(getNumberOfCtusInFrame(), BARC_CTU_FULL_RESOLUTION);
  for (uint32_t addr = 0; addr < modes.size(); addr++)
  {
    const TComDataCU* ctu = getCtu(addr);
    if (ctu->isReducedResolution(CHANNEL_TYPE_LUMA))
    {
      modes[addr] = ctu->getCnnUpsampleFlag() ? BARC_CTU_NETWORK : BARC_CTU_FIXED_FILTER;
    }
  }
  // The lambda lends this picture's up-sampler to the shared up-sampling routine, which picks the
  // method for each CTU from modes.
  upsampleReducedLuma(*getPicYuv(PIC_YUV_REDUCED_REC), *getPicYuv(PIC_YUV_REC), int(getCtuSize()), modes,
                      [this](const Pel* src, double* dst, int srcStride, int dstStride, int width, int height) {
                        cnnUpsampleTile(src, dst, srcStride, dstStride, width, height);
                      });
}

void TComPic::getVisibleCtuSize(uint32_t ctuRsAddr, int& width, int& height) const
{
  const TComSPS& sps = m_picSym.getSPS();
  const int ctuSize = int(sps.getCTUSize());
  // The CTU's column and row come from the remainder and quotient of its raster address, and what
  // is left of the picture from there limits the size. With 128x128 CTUs in a 1920x1080 picture,
  // CTU 120 is column 0, row 8, and measures 128 x 56. The address must lie inside the picture, or
  // the height would come out zero or negative.
  width = std::min(ctuSize, sps.getPicWidthInLumaSamples() - int(ctuRsAddr % m_uiFrameWidthInCtus) * ctuSize);
  height = std::min(ctuSize, sps.getPicHeightInLumaSamples() - int(ctuRsAddr / m_uiFrameWidthInCtus) * ctuSize);
}

// The returned pointers lead into the picture's own buffers and own nothing. They are fetched for
// each call, because setPicYuvRec can put another reconstruction in place between calls.
TComPic::CtuLumaPlanes TComPic::ctuLumaPlanes(uint32_t ctuRsAddr)
{
  CtuLumaPlanes p;
  getVisibleCtuSize(ctuRsAddr, p.width, p.height);
  TComPicYuv* rec = getPicYuv(PIC_YUV_REC);
  TComPicYuv* half = getPicYuv(PIC_YUV_REDUCED_REC);
  p.rec = rec->getSampleAddr(COMPONENT_Y, int(ctuRsAddr));
  p.recStride = rec->getStride(COMPONENT_Y);
  p.half = half->getHalfResSampleAddr(COMPONENT_Y, int(ctuRsAddr), 0);
  p.halfStride = half->getStride(COMPONENT_Y);
  return p;
}

void TComPic::copyReducedCtuToHalfResolution(uint32_t ctuRsAddr)
{
  const CtuLumaPlanes p = ctuLumaPlanes(ctuRsAddr);
  // The copy works in bytes, so strides and width are multiplied by the sample size, while the
  // height stays a count of rows.
  copyBlockBytes(p.half, p.halfStride * int(sizeof(Pel)), p.rec, p.recStride * int(sizeof(Pel)),
                 p.width / 2 * int(sizeof(Pel)), p.height / 2);
}

void TComPic::upsampleReducedCtuFixed(uint32_t ctuRsAddr)
{
  const CtuLumaPlanes p = ctuLumaPlanes(ctuRsAddr);
  // Only the first CTU row lacks picture above and only the first column lacks it to the left.
  // With 15 CTUs per row, CTU 7 has a left neighbour only, and CTU 15 has one above only.
  const bool hasAbove = ctuRsAddr >= m_uiFrameWidthInCtus;
  const bool hasLeft = ctuRsAddr % m_uiFrameWidthInCtus != 0;
  upsampleBlock2x(p.half, p.halfStride, p.rec, p.recStride, p.width / 2, p.height / 2, hasAbove, hasLeft, COMPONENT_Y);
}

void TComPic::upsampleReducedCtuNetwork(uint32_t ctuRsAddr, double* values)
{
  const CtuLumaPlanes p = ctuLumaPlanes(ctuRsAddr);
  // The work area has MAX_CU_SIZE rows and columns, so a larger CTU would be written past its end.
  assert(p.width <= MAX_CU_SIZE && p.height <= MAX_CU_SIZE);
  cnnUpsampleTile(p.half, values, p.halfStride, MAX_CU_SIZE, p.width / 2, p.height / 2);
  for (int y = 0; y < p.height; y++)
  {
    for (int x = 0; x < p.width; x++)
    {
      // Rows of the work area are MAX_CU_SIZE apart even when the CTU is cut by the picture edge,
      // so this stride must match the one given to cnnUpsampleTile.
      p.rec[y * p.recStride + x] = barcNetworkValueToLuma(values[y * MAX_CU_SIZE + x]);
    }
  }
}

// Reads the CTU at full size from the reconstruction and overwrites its half-size block, so the
// reconstruction must hold the full-resolution samples when this is called.
void TComPic::downsampleCtuNetwork(uint32_t ctuRsAddr)
{
  const CtuLumaPlanes p = ctuLumaPlanes(ctuRsAddr);
  cnnDownsampleTile(p.rec, p.half, p.recStride, p.halfStride, p.width, p.height);
}
