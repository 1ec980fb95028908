/*
 * Replaces picture samples with the output of a neural network, run over each colour component in
 * sub-images. Samples go from a source picture into a 16-bit plane image, through the network as a
 * view of that image, and come back as floats that are scaled, limited and stored in a target
 * picture. Two grids overlap here: flags belong to blocks, network runs to sub-images, and
 * rectangle overlap links them. The decoder's path runs the network from the reconstruction into a
 * work picture, then copies the flagged blocks back. The block grid and work picture must be
 * created before that path or any flagged run.
 */
#include "TComCNNLoopFilter.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "TComCNNLoopFilterKernels.h"
#include "TComPic.h"
#include "TComPicYuv.h"
#include "TComSlice.h"
#include "TComUtils.h"
#include "TComYuvKernels.h"

// A position in this table is also the slot in m_networks, and the value is part of the weights
// file name, so a changed entry needs a matching model file.
const int CNN_LF_QP_CLASSES[CNN_LF_NUM_QP_CLASSES] = { 28, 34, 40, 46 };
const char* const CNN_LF_OUTPUT_BLOB = "res";

namespace
{
// Splits the time of a run between the stages of the run statistics, with one reading of
// the monotonic clock at each stage boundary: a process-clock reading is a system call,
// and two of them per stage and sub-image cost more than the copies they measure.
class StageClock
{
public:
  StageClock() : m_last(std::chrono::steady_clock::now()) {}
  // Adds the time since the last boundary to seconds.
  void lap(double& seconds)
  {
    // One reading ends this stage and starts the next, so no time between two laps is lost or
    // counted twice.
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    seconds += std::chrono::duration<double>(now - m_last).count();
    m_last = now;
  }

private:
  std::chrono::steady_clock::time_point m_last;
};

bool overlaps(const CnnBlockRect& a, const SubImg& s)
{
  // Both rectangles are half-open and must be in samples of the same component. A block covering x
  // 128 to 255 overlaps the sub-images covering 0 to 139 and 140 to 279, while rectangles that
  // only share an edge do not overlap.
  return a.x < s.x + s.width && s.x < a.x + a.width && a.y < s.y + s.height && s.y < a.y + a.height;
}
}  // namespace

int cnnLoopFilterQpClassIndex(int qp)
{
  // Increasing order, replaced only by a strictly nearer class: ties keep the lower one.
  int best = 0;
  for (int i = 1; i < CNN_LF_NUM_QP_CLASSES; i++)
  {
    // QP 31 is 3 away from both 28 and 34 and stays at index 0; QP 32 is 4 and 2 away and moves to
    // index 1. A QP outside the table takes an end class: 22 gives 0 and 51 gives 3.
    if (std::abs(qp - CNN_LF_QP_CLASSES[i]) < std::abs(qp - CNN_LF_QP_CLASSES[best]))
    {
      best = i;
    }
  }
  return best;
}

std::string cnnLoopFilterDefinitionFile(const std::string& prefix)
{
  return prefix + "deploy.prototxt";
}

std::string cnnLoopFilterWeightsFile(const std::string& prefix, int qpClass)
{
  return prefix + "QP" + std::to_string(qpClass) + ".caffemodel";
}

bool cnnLoopFilterRunsNetwork(const std::string& framework)
{
  return TComConvNet::isCaffe(framework) || TComConvNet::isOpencv(framework);
}

void checkCnnLoopFilterModelFiles(const std::string& prefix)
{
  std::vector<std::string> files = { cnnLoopFilterDefinitionFile(prefix) };
  // The weights of every class are tested, although a picture uses one class, because networkFor
  // loads a class only when a slice QP first selects it. A missing file would otherwise show up in
  // the middle of a run.
  for (int qpClass : CNN_LF_QP_CLASSES)
  {
    files.push_back(cnnLoopFilterWeightsFile(prefix, qpClass));
  }
  for (const std::string& file : files)
  {
    // This tests that the file opens for reading, not that its content is a valid model.
    VEX_CHECK(std::ifstream(file, std::ios::binary).good(),
              "The CNN loop filter model file \"%s\" cannot be read (model folder \"%s\", option CaffeModelPrefix)",
              file.c_str(), prefix.c_str());
  }
}

void TComSplitImg::splitPlane(const cv::Mat& plane, std::vector<SubImg>& subImg)
{
  const int width = plane.cols;
  const int height = plane.rows;
  m_numSubImgCols = 1;
  m_numSubImgRows = 1;
  if (width > m_subImgWidth || height > m_subImgHeight)
  {
    // The division is in floating point because an integer division would drop the remainder
    // before the ceiling. A 1920x1080 plane gives 8 rows (7.71 rounded up) and 14 columns (13.71
    // rounded up).
    m_numSubImgRows = int(std::ceil(float(height) / float(m_subImgHeight)));
    m_numSubImgCols = int(std::ceil(float(width) / float(m_subImgWidth)));
  }
  for (int r = 0; r < m_numSubImgRows; r++)
  {
    for (int c = 0; c < m_numSubImgCols; c++)
    {
      SubImg s;
      s.x = c * m_subImgWidth;
      s.y = r * m_subImgHeight;
      // For a plane 1920 wide, the last column starts at 13 * 140 = 1820 and keeps the remaining
      // 100 samples.
      s.width = std::min(m_subImgWidth, width - s.x);
      s.height = std::min(m_subImgHeight, height - s.y);
      // An empty rectangle leaves block empty instead of asking OpenCV for an invalid view;
      // runSubImages ends with an error on such an entry.
      if (s.width > 0 && s.height > 0)
      {
        // The view shares the plane's memory, so samples written to the plane later are seen
        // through it. runSubImages relies on this: it splits first and fills each rectangle just
        // before its run.
        s.block = plane(cv::Rect(s.x, s.y, s.width, s.height));
      }
      // Entries are appended and never cleared here, so a caller that reuses the vector must empty
      // it first.
      subImg.push_back(s);
    }
  }
}

TComCNNLoopFilter::~TComCNNLoopFilter()
{
  releaseWorkPicture();
}

void TComCNNLoopFilter::releaseWorkPicture()
{
  if (m_pcPicYuvCnn != nullptr)
  {
    m_pcPicYuvCnn->destroy();
    delete m_pcPicYuvCnn;
    // The null pointer makes a second release harmless; both create and the destructor come
    // through here.
    m_pcPicYuvCnn = nullptr;
  }
}

void TComCNNLoopFilter::create(int picWidth, int picHeight, ChromaFormat chromaFormat, int blockWidth,
                               int blockHeight, uint32_t maxCUDepth)
{
  assert(blockWidth > 0 && blockHeight > 0);
  releaseWorkPicture();
  m_picWidth = picWidth;
  m_picHeight = picHeight;
  m_chromaFormat = chromaFormat;
  m_blockWidth = blockWidth;
  m_blockHeight = blockHeight;
  // Rounding up gives partly covered blocks at the right and bottom their own index. With 128x128
  // blocks, 1920x1080 gives 15 per row and (1080 + 127) / 128 = 9 per column, 135 in all.
  m_numBlocksInRow = (picWidth + blockWidth - 1) / blockWidth;
  m_numBlocksInCol = (picHeight + blockHeight - 1) / blockHeight;
  m_numBlocks = m_numBlocksInRow * m_numBlocksInCol;
  m_pcPicYuvCnn = new TComPicYuv;
  m_pcPicYuvCnn->create(picWidth, picHeight, chromaFormat, uint32_t(blockWidth), uint32_t(blockWidth), maxCUDepth,
                        true);
}

void TComCNNLoopFilter::copySampleRows(Pel* dst, const Pel* src, int dstStride, int srcStride, int width, int height)
{
  // copyBlockBytes works in bytes, so the strides and the width are scaled by the sample size, but
  // the row count is not.
  copyBlockBytes(dst, dstStride * int(sizeof(Pel)), src, srcStride * int(sizeof(Pel)), width * int(sizeof(Pel)),
                 height);
}

CnnBlockRect TComCNNLoopFilter::getBlockRect(int b, ComponentID compID, ChromaFormat chromaFormat) const
{
  assert(b >= 0 && b < m_numBlocks);
  // Blocks are numbered in raster order. With 15 blocks of 128 per row, block 17 lies at x = 2 *
  // 128 = 256 and y = 128.
  const int x = (b % m_numBlocksInRow) * m_blockWidth;
  const int y = (b / m_numBlocksInRow) * m_blockHeight;
  const int sx = getComponentScaleX(compID, chromaFormat);
  const int sy = getComponentScaleY(compID, chromaFormat);
  // The size is clipped in luma samples and then scaled to the component. In a 1080-line picture,
  // the block row at y = 1024 keeps 56 luma lines, which is 28 lines at y = 512 in 4:2:0 chroma.
  return { x >> sx, y >> sy, std::min(m_blockWidth, m_picWidth - x) >> sx,
           std::min(m_blockHeight, m_picHeight - y) >> sy };
}

void TComCNNLoopFilter::planeToMat(TComPic* pic, ComponentID compID, cv::Mat& plane, TComPicYuv* buffer) const
{
  (void)pic;
  // The size of plane decides how much is copied, so the caller must have allocated it as a 16-bit
  // image of the component's size.
  copyToPlaneImage(buffer, compID, plane, { 0, 0, plane.cols, plane.rows });
}

void TComCNNLoopFilter::matToPlane(TComPic* pic, ComponentID compID, const cv::Mat& plane, TComPicYuv* buffer) const
{
  const ClipParam& clip = pic->getClipParam();
  copyFromPlaneImage(plane, { 0, 0, plane.cols, plane.rows }, compID, buffer, clip.min(compID), clip.max(compID));
}

void TComCNNLoopFilter::copyToPlaneImage(const TComPicYuv* buffer, ComponentID compID, cv::Mat& plane,
                                         const CnnBlockRect& r)
{
  assert(plane.type() == CV_16UC1 && r.x + r.width <= plane.cols && r.y + r.height <= plane.rows);
  // Samples are non-negative 16-bit values either way: limiting to [0, 32767] turns the
  // negative ones into 0, as the unsigned conversion saturates them.
  const int stride = buffer->getStride(compID);
  // step1() is the row step in 16-bit elements, the same unit as the picture stride; the byte step
  // would address the wrong rows.
  activeYuvKernels().copyBlockClipped(buffer->getPlaneOrigin(compID) + r.y * stride + r.x, stride,
                                      reinterpret_cast<Pel*>(plane.ptr<uint16_t>(r.y) + r.x), int(plane.step1()),
                                      r.width, r.height, 0, INT16_MAX);
}

void TComCNNLoopFilter::copyFromPlaneImage(const cv::Mat& plane, const CnnBlockRect& r, ComponentID compID,
                                           TComPicYuv* buffer, int minValue, int maxValue)
{
  assert(plane.type() == CV_16UC1 && r.x + r.width <= plane.cols && r.y + r.height <= plane.rows);
  // The plane image holds values of at most 32767 (samples, and network outputs limited
  // to the sample bounds), which read the same as 16-bit signed samples.
  const int stride = buffer->getStride(compID);
  // The bounds are narrowed to 0..32767 before the cast to Pel, so the cast cannot wrap them.
  activeYuvKernels().copyBlockClipped(reinterpret_cast<const Pel*>(plane.ptr<uint16_t>(r.y) + r.x),
                                      int(plane.step1()), buffer->getPlaneOrigin(compID) + r.y * stride + r.x, stride,
                                      r.width, r.height, Pel(std::max(0, minValue)),
                                      Pel(std::min(int(INT16_MAX), maxValue)));
}

void TComCNNLoopFilter::splitIntoSubImages(TComSplitImg& splitImg, TComPic* pic, std::vector<SubImg>& subImg,
                                           ComponentID compID, TComPicYuv* buffer, cv::Mat& plane) const
{
  planeToMat(pic, compID, plane, buffer);
  splitImg.splitPlane(plane, subImg);
}

void TComCNNLoopFilter::writeSubImageOutput(cv::Mat& plane, const SubImg& subImg, const std::vector<float>& output,
                                            int minValue, int maxValue)
{
  // The plane image holds unsigned 16-bit values, here at most 32767 (see
  // copyFromPlaneImage), which are the same bits as 16-bit samples.
  writeSubImageSamples(reinterpret_cast<Pel*>(plane.ptr<uint16_t>(subImg.y) + subImg.x), int(plane.step1()), subImg,
                       output, minValue, maxValue);
}

void TComCNNLoopFilter::writeSubImageSamples(Pel* dst, int dstStride, const SubImg& subImg,
                                             const std::vector<float>& output, int minValue, int maxValue)
{
  // The kernel requires 0 <= lo <= hi <= 32767. The lower bound is brought into range first and
  // the upper one is then raised to at least that, so the condition holds even for reversed
  // bounds. With bounds 64 and 940, an output of 0.5 becomes 511.5 and is stored as 511, while
  // 0.01 becomes 10.23 and is stored as 64.
  const int lo = std::max(0, std::min(int(INT16_MAX), minValue));
  const int hi = std::max(lo, std::min(int(INT16_MAX), maxValue));
  assert(output.size() >= size_t(subImg.width) * size_t(subImg.height));
  activeCnnLoopFilterKernels().networkOutputToSamples(output.data(), subImg.width, subImg.height, dst, dstStride, lo,
                                                      hi);
}

TComConvNet& TComCNNLoopFilter::networkFor(int classIdx, const std::string& definition, const std::string& weights,
                                           const std::string& framework, const std::string& mode, int deviceId)
{
  // Each class has its own slot, so pictures that alternate between QP classes do not reload
  // files. A slot is initialised again only when its files, framework, mode or device differ from
  // those it holds.
  TComConvNet& net = m_networks[classIdx];
  if (!net.isInitialisedWith(definition, weights, CNN_LF_OUTPUT_BLOB, framework, mode, deviceId))
  {
    // The sizes are left at zero here because runSubImages sets the real ones before each forward
    // pass.
    net.init(definition, weights, CNN_LF_OUTPUT_BLOB, framework, mode, deviceId, cv::Size(0, 0), cv::Size(0, 0));
    m_stats.networkLoads++;
  }
  return net;
}

void TComCNNLoopFilter::applyCnnBySubImages(TComSplitImg& splitImg, TComPic* pic, TComPicYuv* buffer,
                                            std::string framework, const uint8_t* runFlags)
{
  TComPicYuv* yuv = buffer != nullptr ? buffer : pic->getPicYuvRec();
  runSubImages(splitImg, pic, yuv, yuv, framework, runFlags);
}

void TComCNNLoopFilter::runSubImages(TComSplitImg& splitImg, TComPic* pic, const TComPicYuv* source,
                                     TComPicYuv* target, const std::string& framework, const uint8_t* runFlags)
{
  assert(cnnLoopFilterRunsNetwork(framework));
  const TComSlice* slice = pic->getSlice();
  const TComSPS* sps = slice->getSPS();
  // The class comes from the picture's current slice and applies to the whole picture, for all
  // components.
  const int classIdx = cnnLoopFilterQpClassIndex(slice->getSliceQp());
  const std::string prefix = sps->getCaffeModelPrefix();
  const std::string weights = cnnLoopFilterWeightsFile(prefix, CNN_LF_QP_CLASSES[classIdx]);
  TComConvNet& net = networkFor(classIdx, cnnLoopFilterDefinitionFile(prefix), weights, framework,
                                sps->getWorkingMode(), sps->getGpuId());

  const ChromaFormat format = source->getChromaFormat();
  assert(target->getChromaFormat() == format);
  const ClipParam& clip = pic->getClipParam();
  for (int c = 0; c < getNumberValidComponents(format); c++)
  {
    const ComponentID compID = ComponentID(c);
    std::vector<CnnBlockRect> flagged;
    if (runFlags != nullptr)
    {
      for (int b = 0; b < m_numBlocks; b++)
      {
        // Flags are stored as three bytes per block, one for each component: block 5, component 2
        // is byte 17. The step stays 3 for every chroma format.
        if (runFlags[3 * b + c] != 0)
        {
          flagged.push_back(getBlockRect(b, compID, format));
        }
      }
      // With flags given but none set for this component, nothing is converted or run, and the
      // target keeps its samples.
      if (flagged.empty())
      {
        continue;
      }
    }
    const int width = int(sps->getPicWidthInLumaSamples()) >> getComponentScaleX(compID, format);
    const int height = int(sps->getPicHeightInLumaSamples()) >> getComponentScaleY(compID, format);

    // The plane image of the component is kept between pictures (no allocation while its
    // size stays); the samples of a sub-image go in, and its output out, only when it runs.
    StageClock clock;
    cv::Mat& plane = m_planeImages[c];
    // cv::Mat::create keeps the memory when size and type match and does not clear it, so the
    // image may still hold samples of an earlier picture. Only rectangles filled by
    // copyToPlaneImage below may be read.
    plane.create(height, width, CV_16UC1);
    std::vector<SubImg>& subImg = m_subImages;
    subImg.clear();
    splitImg.splitPlane(plane, subImg);
    clock.lap(m_stats.copySeconds);

    for (size_t i = 0; i < subImg.size(); i++)
    {
      const SubImg& s = subImg[i];
      VEX_CHECK(!s.block.empty(), "Check failed: !subImg[i].block.empty() Unable to reconstruct image ");
      // One flagged block can need several sub-images: a 128x128 luma block at x = 128, y = 0
      // overlaps the first two columns of 140, so both run. Without flags no sub-image is skipped.
      if (runFlags != nullptr &&
          std::none_of(flagged.begin(), flagged.end(), [&s](const CnnBlockRect& r) { return overlaps(r, s); }))
      {
        continue;
      }
      clock.lap(m_stats.copySeconds);
      copyToPlaneImage(source, compID, plane, { s.x, s.y, s.width, s.height });
      clock.lap(m_stats.copySeconds);

      // The size is set for each sub-image because those at the right and bottom edges can be
      // smaller, such as 100x140 after a row of 140x140.
      net.setInputSize(s.width, s.height);
      if (TComConvNet::isOpencv(framework))
      {
        net.setOutputSize(s.width, s.height);
      }
      net.run(s.block);
      const std::vector<float> output = net.getOutput();
      clock.lap(m_stats.forwardSeconds);
      m_stats.forwardPasses++;
      // The count must match before the write below, which reads width * height values from the
      // output.
      VEX_CHECK(output.size() == size_t(s.width) * size_t(s.height),
                "The CNN loop filter network \"%s\" gives %zu values for a %dx%d sub-image, not one for each sample",
                weights.c_str(), output.size(), s.width, s.height);
      // writeSubImageOutput and matToPlane in one step: the output, limited to the
      // bounds, straight into the target's samples.
      const int stride = target->getStride(compID);
      writeSubImageSamples(target->getPlaneOrigin(compID) + s.y * stride + s.x, stride, s, output, clip.min(compID),
                           clip.max(compID));
      clock.lap(m_stats.writeBackSeconds);
    }
  }
}

void TComCNNLoopFilter::runNetworkOnWorkPicture(TComPic* pic, const uint8_t* runFlags)
{
  const std::string framework = pic->getSlice()->getSPS()->getDLframework();
  TComPicYuv* rec = pic->getPicYuvRec();
  // The work picture must match the reconstruction in size and format, as block rectangles are
  // computed once and used in both. After a change of either, create has to run again.
  assert(m_pcPicYuvCnn != nullptr && rec->getWidth(COMPONENT_Y) == m_picWidth &&
         rec->getHeight(COMPONENT_Y) == m_picHeight && rec->getChromaFormat() == m_chromaFormat);
  TComSplitImg splitImg;
  if (cnnLoopFilterRunsNetwork(framework))
  {
    // The network reads the reconstruction and writes the work picture: every sample of
    // the work picture that a caller reads (all of it, or the flagged blocks) is an output
    // of a sub-image that ran, so no copy of the reconstruction is needed first.
    runSubImages(splitImg, pic, rec, m_pcPicYuvCnn, framework, runFlags);
    return;
  }
  if (!m_warnedNoNetwork)
  {
    // "Tensorflow" serves the block-adaptive resolution networks but has no loop-filter network.
    std::printf("Warning: the framework \"%s\" runs no CNN loop filter network; its blocks keep the deblocked "
                "samples\n",
                framework.c_str());
    m_warnedNoNetwork = true;
  }
  // The work picture is the unfiltered copy; the decoder's flagged blocks would copy it
  // back unchanged, so only a caller that reads every block needs it.
  if (runFlags == nullptr)
  {
    StageClock clock;
    rec->copyTo(m_pcPicYuvCnn, MAX_NUM_COMPONENT, true);
    clock.lap(m_stats.copySeconds);
  }
}

void TComCNNLoopFilter::filterDecodedPicture(TComPic* pic, bool runAllSubImages)
{
  uint8_t* flags = pic->getPicSym()->getCnnLoopFilterFlags();
  const std::string framework = pic->getSlice()->getSPS()->getDLframework();
  // Passing null only widens the set of sub-images that run. The copy below still follows the
  // flags, so both settings change the same blocks.
  runNetworkOnWorkPicture(pic, runAllSubImages ? nullptr : flags);
  if (!cnnLoopFilterRunsNetwork(framework))
  {
    return;  // the flagged blocks of the unfiltered copy equal the reconstruction
  }
  TComPicYuv* rec = pic->getPicYuvRec();
  for (int b = 0; b < m_numBlocks; b++)
  {
    // Copying starts only after the network has run over the whole picture, so every sub-image
    // reads unfiltered samples, even where it overlaps a flagged block.
    copyFlaggedBlock(b, rec, m_pcPicYuvCnn, flags, pic);
  }
}

void TComCNNLoopFilter::copyFlaggedBlock(int b, TComPicYuv* rec, const TComPicYuv* work, const uint8_t* flags,
                                         const TComPic* pic) const
{
  (void)pic;
  const int numComponents = m_chromaFormat == CHROMA_400 ? 1 : 3;
  for (int c = 0; c < numComponents; c++)
  {
    if (flags[3 * b + c] == 0)
    {
      continue;
    }
    const ComponentID compID = ComponentID(c);
    const CnnBlockRect r = getBlockRect(b, compID, rec->getChromaFormat());
    const int dstStride = rec->getStride(compID);
    const int srcStride = work->getStride(compID);
    // Both pictures share one rectangle, but each uses its own stride for the offset and the row
    // step.
    copySampleRows(rec->getPlaneOrigin(compID) + r.y * dstStride + r.x,
                   work->getPlaneOrigin(compID) + r.y * srcStride + r.x, dstStride, srcStride, r.width, r.height);
  }
}
