// The decoder's ALF picture process: coefficient reconstruction (temporal reuse,
// prediction between filter rows, forced-zero filters, fixed or identity prediction,
// derived centre), the CU-flag traversal of the coding tree, and the filtering of luma
// in 32 x 32 regions or CU by CU and of the chroma planes chroma_idc selects.

#include <cstring>

#include "TComAdaptiveLoopFilter.h"
#include "TComDataCU.h"
#include "TComPic.h"
#include "TComPicYuv.h"
#include "TComRom.h"
#include "TComUtils.h"

namespace
{
// Guards each narrowing of a coefficient to int16_t: 32767 passes, while 32768 would wrap to a
// negative value if it were cast unchecked.
bool fitsInt16(int v)
{
  return v >= INT16_MIN && v <= INT16_MAX;
}

// Copies a rectangle of a plane (both pictures share the geometry).
void copyRect(Pel* dst, const Pel* src, int stride, int x, int y, int width, int height)
{
  // A leaf cut at the picture edge can have no width or height left, so an empty rectangle is
  // accepted and nothing is copied.
  if (width <= 0 || height <= 0)
  {
    return;
  }
  // The stride counts samples, while copyBlockBytes takes bytes, hence the factors of sizeof(Pel).
  const int offset = y * stride + x;
  copyBlockBytes(dst + offset, stride * int(sizeof(Pel)), src + offset, stride * int(sizeof(Pel)),
                 width * int(sizeof(Pel)), height);
}

// Copies the visible plane without its borders. The source's stride is used for both pictures, so
// they must be laid out alike.
void copyPlane(TComPicYuv* dst, const TComPicYuv* src, ComponentID c)
{
  copyRect(dst->getPlaneOrigin(c), src->getPlaneOrigin(c), src->getStride(c), 0, 0, src->getWidth(c),
           src->getHeight(c));
}
}  // namespace

// One traversal serves flag assignment, flag-controlled filtering and visitCuFlagLeaves. They must
// all visit the same leaves in the same order, since flags are matched to leaves by position
// alone; a change to the splitting or skipping rules here changes how many flags a picture
// consumes.
template <typename Leaf>
void TComAdaptiveLoopFilter::forEachCuFlagLeaf(const TComDataCU* ctu, const AlfPictureParams* params,
                                               uint32_t partIdx, uint32_t depth, int width, int height, Leaf&& leaf)
{
  const int ctuX = int(ctu->getCUPelX());
  const int ctuY = int(ctu->getCUPelY());
  // With r = 1, an offset inside the CTU counts twice when compared with the picture size; with r
  // = 0, the comparisons use plain sample positions.
  const int r = ctu->isReducedResolution(CHANNEL_TYPE_LUMA) ? 1 : 0;
  const int x = ctuX + int(RasterToPelTables[0][ZscanToRasterTable[partIdx]]);
  const int y = ctuY + int(RasterToPelTables[1][ZscanToRasterTable[partIdx]]);
  // Splitting stops at the coding depth or at cu_control_depth, whichever comes first. Several
  // small CUs below the control depth therefore share one flag, and a large CU has one of its own.
  if (depth < ctu->getDepth(CHANNEL_TYPE_LUMA, partIdx) && int(depth) < params->cu_control_depth)
  {
    // Partitions in one quadrant of the current block: with 256 partitions in a CTU, this gives 64
    // at depth 0 and 16 at depth 1.
    const uint32_t quarter = (ctu->getPic()->getNumPartitionsInCtu() >> (2 * depth)) >> 2;
    for (uint32_t q = 0; q < 4; q++)
    {
      const int qx = x + int(q & 1) * (width / 2);
      const int qy = y + int(q >> 1) * (height / 2);
      // Quadrants that start outside the picture are skipped and use up no flag; the partition
      // index of the others still counts them through q * quarter. For a reduced-resolution CTU at
      // 64, a quadrant at 96 is tested as 96 + 32 = 128.
      if (qx + r * (qx - ctuX) < m_picWidth && qy + r * (qy - ctuY) < m_picHeight)
      {
        forEachCuFlagLeaf(ctu, params, partIdx + q * quarter, depth + 1, width / 2, height / 2, leaf);
      }
    }
    return;
  }
  // At full resolution the limits are just the picture size: with a width of 416, a 64-wide leaf
  // at 384 ends at 416. At reduced resolution the limit is lowered by the distance from the CTU's
  // left edge to the leaf's right edge.
  const int limitX = m_picWidth - r * (x + width - ctuX);
  const int limitY = m_picHeight - r * (y + height - ctuY);
  const int endX = x + width - 1 < limitX ? x + width : limitX;
  const int endY = y + height - 1 < limitY ? y + height : limitY;
  // The limit can lie before the leaf's start, for example 416 - 64 = 352 for a reduced-resolution
  // leaf at 384. The clamp turns that into an empty range (endX = x), yet the leaf is still
  // visited and so still takes its flag.
  leaf(partIdx, depth, x, y, std::max(x, std::min(m_picWidth, endX)), std::max(y, std::min(m_picHeight, endY)));
}

void TComAdaptiveLoopFilter::visitCuFlagLeaves(const TComDataCU* ctu, int controlDepth, const CuFlagLeaf& leaf)
{
  // The traversal reads nothing but cu_control_depth from the record, so a temporary one holding
  // that single field is enough.
  AlfPictureParams depthOnly;
  depthOnly.cu_control_depth = controlDepth;
  const int ctuSize = int(ctu->getPic()->getCtuSize());
  forEachCuFlagLeaf(ctu, &depthOnly, 0, 0, ctuSize, ctuSize, leaf);
}

void TComAdaptiveLoopFilter::runDecoderAlf(TComPic* pic, AlfPictureParams* params)
{
  // Leaves before the picture buffers are exchanged, so an unfiltered picture keeps its
  // reconstruction buffer as it is.
  if (params->alf_flag == 0)
  {
    return;
  }
  m_decodingPoc = pic->getPOC();
  const TComSPS& sps = pic->getPicSym()->getSPS();
  const ChromaFormat format = sps.getChromaFormatIdc();
  VEX_CHECK(params->chroma_idc >= 0 && params->chroma_idc <= 3,
            "Bitstream error: ALF chroma_idc %d above 3 in the picture of POC %d", params->chroma_idc, m_decodingPoc);
  VEX_CHECK(format != CHROMA_400 || params->chroma_idc == 0,
            "Bitstream error: ALF chroma_idc %d in a 4:0:0 picture (POC %d)", params->chroma_idc, m_decodingPoc);
  // A single clip table and maximum sample value serve luma and chroma alike, which works only if
  // both have the same bit depth.
  VEX_CHECK(format == CHROMA_400 || sps.getBitDepth(CHANNEL_TYPE_LUMA) == sps.getBitDepth(CHANNEL_TYPE_CHROMA),
            "Error: ALF needs equal luma and chroma bit depths (%d and %d) in the picture of POC %d",
            sps.getBitDepth(CHANNEL_TYPE_LUMA), sps.getBitDepth(CHANNEL_TYPE_CHROMA), m_decodingPoc);
  VEX_CHECK(m_picWidth % 2 == 0 && m_picHeight % 2 == 0,
            "Error: ALF needs an even picture width and height (%dx%d) in the picture of POC %d", m_picWidth,
            m_picHeight, m_decodingPoc);
  // The two picture buffers are about to trade places and are later addressed with one stride, so
  // their size and format must agree.
  assert(pic->getPicYuvRec()->getWidth(COMPONENT_Y) == m_picWidth &&
         pic->getPicYuvRec()->getHeight(COMPONENT_Y) == m_picHeight &&
         pic->getPicYuvRec()->getChromaFormat() == m_pcTempPicYuv->getChromaFormat());

  pic->getSlice(0)->setTextType(CHANNEL_TYPE_LUMA);

  // The unfiltered samples become the source; the former work picture receives the
  // filtered ones and becomes the reconstruction.
  TComPicYuv* src = pic->getPicYuvRec();
  // The buffers are exchanged rather than copied, so picture and filter each end up owning the
  // other's former buffer. Pointers to the reconstruction or the work picture fetched earlier now
  // refer to the opposite role.
  TComPicYuv* dst = m_pcTempPicYuv;
  pic->setPicYuvRec(dst);
  m_pcTempPicYuv = src;
  src->setBorderExtension(false);
  // Must come before any filtering, as classification and kernel read up to ALF_PADDING samples
  // outside the plane.
  src->padBorders(ALF_PADDING);

  m_numClasses = ALF_NUM_CLASSES;
  m_numFilterRows = ALF_NUM_CLASSES;

  // Flags are stored in the CTUs before luma filtering, which reads them back from there. The
  // counter runs on across all CTUs because cu_flags is one list for the whole picture.
  if (params->cu_control_flag != 0)
  {
    int counter = 0;
    for (uint32_t addr = 0; addr < pic->getNumberOfCtusInFrame(); addr++)
    {
      assignCuFlags(params, pic->getCtu(addr), 0, 0, int(pic->getCtuSize()), int(pic->getCtuSize()), counter);
    }
    // Catches a record with more flags than leaves; one with too few already fails inside
    // assignCuFlags.
    VEX_CHECK(counter == params->num_cu_flags,
              "Bitstream error: %d ALF CU flags for %d controlled CUs in the picture of POC %d", params->num_cu_flags,
              counter, m_decodingPoc);
  }

  filterDecoderLuma(pic, params, src, dst);

  if (format == CHROMA_400)
  {
    return;
  }
  if (params->chroma_idc != 0)
  {
    // Runs after luma because it overwrites row 0 of m_classCoeff16, which luma uses for class 0.
    prepareDecoderChroma(params, params->temproalPredFlag);
    // Taken after the call above, so that the saved final row includes the derived centre.
    std::copy(params->coeff_chroma, params->coeff_chroma + ALF_CHROMA_COEF_ROW, params->coeff_chroma_final);
    filterDecoderChroma(params, src, dst);
  }
  else
  {
    // The destination is the former work picture and holds unrelated samples, so unfiltered planes
    // have to be copied too.
    copyPlane(dst, src, COMPONENT_Cb);
    copyPlane(dst, src, COMPONENT_Cr);
  }
}

// Completes and checks the chroma filter in the record itself. A temporally predicted filter is
// used with the centre it already has; otherwise the last coefficient is overwritten.
void TComAdaptiveLoopFilter::prepareDecoderChroma(AlfPictureParams* params, bool temporal)
{
  VEX_CHECK(params->tap_chroma == 5 && params->num_coeff_chroma == 7,
            "Bitstream error: ALF chroma filter of %d taps and %d coefficients in the picture of POC %d",
            params->tap_chroma, params->num_coeff_chroma, m_decodingPoc);
  buildClipTable();
  if (!temporal)
  {
    // Unsigned: parsed coefficients of a damaged stream may be huge; such centres fail
    // the 16-bit check below.
    uint32_t sum = 0;
    for (int i = 0; i < params->num_coeff_chroma - 1; i++)
    {
      sum += uint32_t(params->coeff_chroma[i]);
    }
    // Each non-centre coefficient weighs a sample and its mirror, so the centre takes what is left
    // of 512. Coefficients 10, 20, 10, 20, 30, 40 sum to 130, giving 512 - 260 = 252 and a total
    // gain of 1.0.
    params->coeff_chroma[params->num_coeff_chroma - 1] = int(512u - 2u * sum);
  }
  for (int i = 0; i < params->num_coeff_chroma; i++)
  {
    VEX_CHECK(fitsInt16(params->coeff_chroma[i]),
              "Bitstream error: ALF chroma coefficient %d beyond 16 bits in the picture of POC %d",
              params->coeff_chroma[i], m_decodingPoc);
  }
  prepareFiltering(params);
}

// The order matters: the filter bank is laid out from the rows that reconstructLumaCoeffs fills,
// and both filtering paths write their class codes through m_classCodeRows, so it has to be set
// first.
void TComAdaptiveLoopFilter::filterDecoderLuma(TComPic* pic, AlfPictureParams* params, const TComPicYuv* src,
                                               TComPicYuv* dst)
{
  reconstructLumaCoeffs(params);
  buildLumaFilterBank();
  m_classCodeRows = m_classCodeImage;
  const int stride = src->getStride(COMPONENT_Y);
  if (params->cu_control_flag != 0)
  {
    // The traversal leaves parts of reduced-resolution CTUs at the picture edge outside
    // every leaf; they keep their unfiltered samples instead of the work picture's stale ones.
    copyPlane(dst, src, COMPONENT_Y);
    filterLumaByCuFlags(pic, params, dst->getPlaneOrigin(COMPONENT_Y), src->getPlaneOrigin(COMPONENT_Y), stride);
  }
  else
  {
    filterLumaRegions(dst->getPlaneOrigin(COMPONENT_Y), src->getPlaneOrigin(COMPONENT_Y), params, stride);
  }
}

// Brings the record's coefficients into the 41-position layout, one row per class, from either the
// reused final filters or newly decoded ones, and then narrows them to the 16-bit rows used for
// filtering.
void TComAdaptiveLoopFilter::reconstructLumaCoeffs(AlfPictureParams* params)
{
  VEX_CHECK(params->filter_shape >= 0 && params->filter_shape < ALF_NUM_SHAPES,
            "Bitstream error: ALF filter shape %d in the picture of POC %d", params->filter_shape, m_decodingPoc);
  if (params->temproalPredFlag)
  {
    for (int c = 0; c < ALF_NUM_CLASSES; c++)
    {
      std::fill(m_classCoeff[c], m_classCoeff[c] + ALF_NUM_POSITIONS, 0);
      for (int k = 0; k < ALF_NUM_POSITIONS; k++)
      {
        // Shape numbers are 1-based and 0 means unused, so number n reads coefficient n - 1, and
        // positions outside the shape stay zero.
        const int n = s_shapeCoeffNumber[params->filter_shape][k];
        if (n != 0)
        {
          m_classCoeff[c][k] = params->coeff_final[c][n - 1];
        }
      }
    }
  }
  else
  {
    if (params->filter_mode >= 0)
    {
      decodeFilterRows(params, m_groupCoeffInt);
    }
    else
    {
      // Without coded filters, every class points to an all-zero row and ends up with its
      // prediction alone. Filling from row 0 across all rows relies on the matrix being one
      // contiguous block.
      std::fill(m_groupCoeffInt[0], m_groupCoeffInt[0] + ALF_NUM_CLASSES * ALF_NUM_POSITIONS, 0);
      std::fill(params->class_filter_idx_copy, params->class_filter_idx_copy + ALF_NUM_CLASSES, 0);
    }
    buildClassFilters(m_groupCoeffInt, params);
  }
  for (int c = 0; c < ALF_NUM_CLASSES; c++)
  {
    for (int k = 0; k < ALF_NUM_POSITIONS; k++)
    {
      // All 41 positions are checked before the cast, so no coefficient is silently truncated,
      // including derived centres.
      VEX_CHECK(fitsInt16(m_classCoeff[c][k]),
                "Bitstream error: ALF coefficient %d of class %d beyond 16 bits in the picture of POC %d",
                m_classCoeff[c][k], c, m_decodingPoc);
      m_classCoeff16[c][k] = int16_t(m_classCoeff[c][k]);
    }
  }
  buildClipTable();
}

void TComAdaptiveLoopFilter::decodeFilterRows(AlfPictureParams* params, int** decodedRows)
{
  // These bounds keep the row loops below within the 25 rows of the matrices; the coefficient
  // bound that follows does the same for the columns.
  VEX_CHECK(params->filters_per_group >= 0 && params->filters_per_group <= ALF_NUM_CLASSES &&
              params->filters_per_group_diff >= 0 && params->filters_per_group_diff <= params->filters_per_group,
            "Bitstream error: %d ALF filters of which %d coded in the picture of POC %d", params->filters_per_group,
            params->filters_per_group_diff, m_decodingPoc);
  VEX_CHECK(params->num_coeff > 0 && params->num_coeff <= ALF_MAX_NUM_COEF,
            "Bitstream error: ALF filter of %d coefficients in the picture of POC %d", params->num_coeff,
            m_decodingPoc);
  int** rows = m_parsedCoeff;
  std::fill(rows[0], rows[0] + ALF_NUM_CLASSES * ALF_NUM_POSITIONS, 0);
  for (int i = 0; i < params->filters_per_group_diff; i++)
  {
    std::copy(params->coeff_coded[i], params->coeff_coded[i] + params->num_coeff, rows[i]);
  }
  // Each row was sent as a difference from the row before it, so ascending order is required: row
  // i - 1 must already be complete. Coded values 5, 2, -1 at one position become 5, 7, 6.
  if (params->pred_from_previous != 0)
  {
    for (int i = 1; i < params->filters_per_group_diff; i++)
    {
      for (int j = 0; j < params->num_coeff; j++)
      {
        // Unsigned: a damaged stream may not overflow; such sums fail the 16-bit check.
        rows[i][j] = int(uint32_t(rows[i][j]) + uint32_t(rows[i - 1][j]));
      }
    }
  }
  std::fill(decodedRows[0], decodedRows[0] + ALF_NUM_CLASSES * ALF_NUM_POSITIONS, 0);
  int coded = 0;
  for (int i = 0; i < params->filters_per_group; i++)
  {
    // A row not marked as coded stays zero, so the classes using it fall back to their prediction.
    // Rows keep their index, because the classes refer to filters by row number.
    if (!params->zero_filters_flag || params->filter_coded[i])
    {
      std::copy(rows[i], rows[i] + params->num_coeff, decodedRows[i]);
      coded++;
    }
  }
  if (params->zero_filters_flag)
  {
    // The record is modified here: the count now tells how many rows were marked as coded.
    params->filters_per_group_diff = coded;
  }
}

// Each class adds the decoded row it selects to its prediction, over the full 9x9 diamond whatever
// the coded shape is. The result goes both to the record's coeff_final and to m_classCoeff.
void TComAdaptiveLoopFilter::buildClassFilters(int** decodedRows, AlfPictureParams* params)
{
  static const int kIdentity[ALF_MAX_NUM_COEF] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                   0, 0, 0, 0, 0, 0, 0, 0, 0, 512 };
  for (int c = 0; c < ALF_NUM_CLASSES; c++)
  {
    const int fixedIdx = params->fixed_filter_idx[c];
    VEX_CHECK(fixedIdx >= 0 && fixedIdx <= ALF_NUM_FIXED_FILTERS,
              "Bitstream error: ALF fixed filter index %d of class %d in the picture of POC %d", fixedIdx, c,
              m_decodingPoc);
    const int filterIdx = params->class_filter_idx_copy[c];
    VEX_CHECK(filterIdx >= 0 && filterIdx < ALF_NUM_CLASSES,
              "Bitstream error: ALF filter index %d of class %d in the picture of POC %d", filterIdx, c,
              m_decodingPoc);
    // Index 0 selects the identity and 1 to 16 select fixed filters 0 to 15. With iPredPattern at
    // 0, the identity is used for all classes, though the index must still be in range.
    const int* prediction =
      params->iPredPattern != 0 && fixedIdx > 0 ? fixedFilter(c, fixedIdx - 1) : kIdentity;
    std::copy(prediction, prediction + ALF_MAX_NUM_COEF, m_fixedCoeffInt[c]);
    std::fill(m_classCoeff[c], m_classCoeff[c] + ALF_NUM_POSITIONS, 0);
    int sum = 0;
    for (int k = 0; k < ALF_NUM_POSITIONS; k++)
    {
      const int n = s_shapeCoeffNumber[0][k];
      if (n == 0)
      {
        continue;
      }
      // The same position has different numbers in the 9x9 shape and the coded shape. Where a
      // smaller shape has no coefficient, m is 0 and the prediction passes through unchanged.
      const int m = s_shapeCoeffNumber[params->filter_shape][k];
      const int value =
        m != 0 ? int(uint32_t(decodedRows[filterIdx][m - 1]) + uint32_t(prediction[n - 1])) : prediction[n - 1];
      m_classCoeff[c][k] = value;
      params->coeff_final[c][n - 1] = value;
      // The centre, number 21, is left out of the sum because it is derived from the other 20.
      if (n < ALF_MAX_NUM_COEF)
      {
        sum = int(uint32_t(sum) + uint32_t(value));
      }
    }
    // Replaces the centre value stored in the loop, so any coded centre has no effect. A sum of
    // 100 gives 512 - 200 = 312; with all others zero it is 512, which leaves samples unchanged.
    const int centre = int(512u - 2u * uint32_t(sum));
    params->coeff_final[c][ALF_MAX_NUM_COEF - 1] = centre;
    m_classCoeff[c][ALF_CENTRE_POS] = centre;
  }
}

// Splits an area into blocks that classifyBlock accepts, at most 32 x 32. The grid starts at (x,
// y): a width of 48 gives blocks of 32 and 16, and an empty area gives none.
void TComAdaptiveLoopFilter::classifyRegion(int16_t** classMap, const Pel* src, int height, int width, int stride,
                                            int x, int y)
{
  for (int by = y; by < y + height; by += ALF_REGION_SIZE)
  {
    for (int bx = x; bx < x + width; bx += ALF_REGION_SIZE)
    {
      classifyBlock(classMap, src, std::min(ALF_REGION_SIZE, y + height - by), std::min(ALF_REGION_SIZE, x + width - bx),
                    stride, bx, by);
    }
  }
}

void TComAdaptiveLoopFilter::filterLumaRegions(Pel* dst, const Pel* src, const AlfPictureParams* params, int stride)
{
  for (int y = 0; y < m_picHeight; y += ALF_REGION_SIZE)
  {
    for (int x = 0; x < m_picWidth; x += ALF_REGION_SIZE)
    {
      const int xEnd = std::min(x + ALF_REGION_SIZE, m_picWidth);
      const int yEnd = std::min(y + ALF_REGION_SIZE, m_picHeight);
      // Each region is classified just before it is filtered. Both steps read the unfiltered
      // source, so samples already written to dst do not influence later regions. At a height of
      // 1080, the last row of regions starts at 1056 and has 24 lines.
      classifyRegion(m_classCodeRows, src, yEnd - y, xEnd - x, stride, x, y);
      filterRegion(dst, src, params, y, yEnd, x, xEnd, stride, COMPONENT_Y);
    }
  }
}

void TComAdaptiveLoopFilter::filterLumaByCuFlags(TComPic* pic, const AlfPictureParams* params, Pel* dst,
                                                 const Pel* src, int stride)
{
  for (uint32_t addr = 0; addr < pic->getNumberOfCtusInFrame(); addr++)
  {
    // Starts at partition 0 and depth 0 with the full CTU size, exactly as the flag assignment
    // did, so each leaf finds the flag stored for it.
    filterCuTree(pic->getCtu(addr), params, dst, src, stride, 0, 0, int(pic->getCtuSize()), int(pic->getCtuSize()));
  }
}

void TComAdaptiveLoopFilter::filterCuTree(TComDataCU* ctu, const AlfPictureParams* params, Pel* dst, const Pel* src,
                                          int stride, uint32_t partIdx, uint32_t depth, int width, int height)
{
  forEachCuFlagLeaf(ctu, params, partIdx, depth, width, height,
                    [&](uint32_t leafIdx, uint32_t, int x, int y, int endX, int endY) {
                      // The flag is read at the leaf's first partition, which is enough because
                      // assignCuFlags wrote the same value to all partitions of the leaf.
                      if (ctu->getAlfCtrlFlag(leafIdx) != 0)
                      {
                        classifyRegion(m_classCodeRows, src, endY - y, endX - x, stride, x, y);
                        filterRegion(dst, src, params, y, endY, x, endX, stride, COMPONENT_Y);
                      }
                      else
                      {
                        copyRect(dst, src, stride, x, y, endX - x, endY - y);
                      }
                    });
}

void TComAdaptiveLoopFilter::assignCuFlags(const AlfPictureParams* params, TComDataCU* ctu, uint32_t partIdx,
                                           uint32_t depth, int width, int height, int& flagCounter)
{
  const uint32_t partsInCtu = ctu->getPic()->getNumPartitionsInCtu();
  forEachCuFlagLeaf(ctu, params, partIdx, depth, width, height,
                    [&](uint32_t leafIdx, uint32_t leafDepth, int, int, int, int) {
                      // Checked before each read of cu_flags, against both the signalled number
                      // and the allocated capacity, since the number of leaves is known only once
                      // the tree has been walked.
                      VEX_CHECK(flagCounter < params->num_cu_flags && flagCounter < params->cu_flags_capacity,
                                "Bitstream error: %d ALF CU flags, too few for the controlled CUs of the picture of "
                                "POC %d",
                                params->num_cu_flags, m_decodingPoc);
                      // The flag is reduced to 0 or 1 and spread over the whole leaf: with 256
                      // partitions in a CTU, a leaf at depth 2 covers 256 >> 4 = 16.
                      ctu->setAlfCtrlFlagRun(uint8_t(params->cu_flags[flagCounter] != 0 ? 1 : 0), leafIdx,
                                             partsInCtu >> (2 * leafDepth));
                      flagCounter++;
                    });
}

void TComAdaptiveLoopFilter::filterDecoderChroma(const AlfPictureParams* params, const TComPicYuv* src,
                                                 TComPicYuv* dst)
{
  // Bit 1 (value 2) selects Cb and bit 0 (value 1) selects Cr, so a chroma_idc of 1 filters Cr
  // alone and 3 filters both. The plane not selected is copied, so that dst is complete.
  if ((params->chroma_idc & 2) != 0)
  {
    filterChromaComponent(params, src, dst, false);
  }
  else
  {
    copyPlane(dst, src, COMPONENT_Cb);
  }
  if ((params->chroma_idc & 1) != 0)
  {
    filterChromaComponent(params, src, dst, true);
  }
  else
  {
    copyPlane(dst, src, COMPONENT_Cr);
  }
}
