// The ALF filtering shared by encoder and decoder: clip table, chroma filter row,
// classification walk and the plane and region filters over the kernel table.

#include <cstring>

#include "TComAdaptiveLoopFilter.h"
#include "TComPicYuv.h"

namespace
{
// Shape index of a tap count: 9, 7 and anything else (5).
int shapeOfTap(int tap)
{
  return tap == 9 ? 0 : (tap == 7 ? 1 : 2);
}

// Pairs the full sample range with the component's own limits, so the kernels can apply both in
// one final step. The initialiser order has to follow the fields of AlfClipRange: maxValue,
// clipMin, clipMax.
AlfClipRange clipRangeOf(int component, int maxValue)
{
  const ComponentID c = ComponentID(component);
  return { maxValue, g_ClipParam.min(c), g_ClipParam.max(c) };
}

// Positions of the 5x5 chroma diamond in the 41-entry layout, in the kernel's order.
const int kChromaPositions[7] = { 22, 30, 31, 32, 38, 39, 40 };
}  // namespace

void TComAdaptiveLoopFilter::buildClipTable()
{
  // Entry i stands for the value i - m_clipTableOffset, which lets negative inputs be looked up.
  // With m_nBitIncrement = 2 the offset is 1536 and the size 4096, covering -1536 to 2559.
  m_clipTableOffset = 384 << m_nBitIncrement;
  const int size = 1024 << m_nBitIncrement;
  // The array is allocated once and refilled on later calls, so m_nBitIncrement must not grow
  // after the first call.
  if (m_clipTable == nullptr)
  {
    m_clipTable = new uint16_t[size];
  }
  for (int i = 0; i < size; i++)
  {
    m_clipTable[i] = uint16_t(Clip3(0, m_maxSampleValue, i - m_clipTableOffset));
  }
}

int TComAdaptiveLoopFilter::clipLookup(int value) const
{
  assert(m_clipTable != nullptr);
  // The sum is formed in 64 bits so that a value near the int limit cannot overflow before the
  // clamp. Values beyond the table then read its first or last entry.
  const int64_t index = int64_t(m_clipTableOffset) + value;
  return m_clipTable[Clip3<int64_t>(0, (1024 << m_nBitIncrement) - 1, index)];
}

void TComAdaptiveLoopFilter::prepareFiltering(const AlfPictureParams* params)
{
  buildClipTable();
  const int shape = shapeOfTap(params->tap_chroma);
  // coeff_chroma is dense while the class row has a slot for each of the 41 positions, so next
  // advances only where the shape has a coefficient. Row 0 is also what buildLumaFilterBank reads
  // as luma class 0, so it can serve only one of the two uses at a time.
  int next = 0;
  for (int k = 0; k < ALF_NUM_POSITIONS; k++)
  {
    m_classCoeff16[0][k] = s_shapeCoeffNumber[shape][k] != 0 ? int16_t(params->coeff_chroma[next++]) : int16_t(0);
  }
}

void TComAdaptiveLoopFilter::classifyPicture(int16_t** classMap, const Pel* src, int picHeight, int picWidth,
                                             int stride)
{
  for (int y = 0; y < picHeight; y += ALF_REGION_SIZE)
  {
    for (int x = 0; x < picWidth; x += ALF_REGION_SIZE)
    {
      // Regions at the right and bottom edges are cut to what remains of the picture. The plain
      // kernel asserts even sides of at most 32, so the picture sides must be even too.
      classifyBlock(classMap, src, std::min(ALF_REGION_SIZE, picHeight - y), std::min(ALF_REGION_SIZE, picWidth - x),
                    stride, x, y);
    }
  }
}

void TComAdaptiveLoopFilter::classifyBlock(int16_t** classMap, const Pel* src, int blockHeight, int blockWidth,
                                           int stride, int x, int y)
{
  // The kernel gets one pointer and m_picWidth as row stride, so the rows behind classMap must lie
  // m_picWidth entries apart in a single array.
  m_kernels->classifyBlock(src + y * stride + x, stride, classMap[y] + x, m_picWidth, blockWidth, blockHeight,
                           m_nBitIncrement);
}

void TComAdaptiveLoopFilter::decodeClassCode(int code, int& classIdx, int& transformIdx)
{
  // For example, code 83 = 64 + 16 + 3 has activity 3, strength 1 and primary direction 1: class 3
  // + 5 + 10 = 18, transform 0.
  classIdx = alfClassOfCode(code);
  transformIdx = alfTransformOfCode(code);
}

void TComAdaptiveLoopFilter::buildLumaFilterBank()
{
  // Index of each diamond offset in g_alfDiamondOffsets, by (dy + 4) x 9 + dx + 4 of its
  // upper-half representative.
  int pairOfOffset[81];
  // The value -1 marks the centre, the lower half and everything outside the diamond, so the
  // assert below catches an offset that was not folded into the upper half.
  std::fill(pairOfOffset, pairOfOffset + 81, -1);
  for (int n = 0; n < ALF_DIAMOND_PAIRS; n++)
  {
    pairOfOffset[(g_alfDiamondOffsets[n][0] + 4) * 9 + g_alfDiamondOffsets[n][1] + 4] = n;
  }
  for (int cls = 0; cls < ALF_NUM_CLASSES; cls++)
  {
    const int16_t* c = m_classCoeff16[cls];
    for (int t = 0; t < ALF_NUM_TRANSFORMS; t++)
    {
      int16_t* out = m_lumaBank.coeff[cls * ALF_NUM_TRANSFORMS + t];
      // Slots 21 to 23 are not written again, which leaves zeros in the padding of the last two
      // paired words.
      std::fill(out, out + 24, int16_t(0));
      for (int k = 0; k < ALF_CENTRE_POS; k++)
      {
        if (s_shapeCoeffNumber[0][k] == 0)
        {
          continue;  // outside the 9x9 diamond: always 0
        }
        const int dy = k / 9 - 4;
        const int dx = k % 9 - 4;
        // P = (dy, dx), transposed, mirrored or rotated.
        int ty = dy, tx = dx;
        // Position (-1, -3) goes to (-3, -1) for t = 1, to (-1, 3) for t = 2 and to (-3, 1) for t
        // = 3.
        switch (t)
        {
        case 1: ty = dx, tx = dy; break;
        case 2: ty = dy, tx = -dx; break;
        case 3: ty = dx, tx = -dy; break;
        default: break;
        }
        // The kernels multiply the sum of both point-symmetric samples, so an offset in the lower
        // half can be replaced by its partner. With t = 1, (-1, 2) becomes (2, -1) and is folded
        // to (-2, 1), pair 7.
        if (ty > 0 || (ty == 0 && tx > 0))
        {
          ty = -ty, tx = -tx;
        }
        const int n = pairOfOffset[(ty + 4) * 9 + tx + 4];
        assert(n >= 0);
        out[n] = c[k];
      }
      out[ALF_DIAMOND_PAIRS] = c[ALF_CENTRE_POS];
      int32_t* paired = m_lumaBank.paired[cls * ALF_NUM_TRANSFORMS + t];
      for (int m = 0; m < ALF_PAIRED_WORDS; m++)
      {
        // The casts to uint16_t keep the sign bits of a negative low coefficient out of the high
        // half: -6 and 3 pack to 0x0003FFFA.
        paired[m] = int32_t(uint32_t(uint16_t(out[2 * m])) | (uint32_t(uint16_t(out[2 * m + 1])) << 16));
      }
    }
  }
  // Codes the classification never forms (activity above 4, strength 3) stay inside the
  // bank.
  for (int code = 0; code < 256; code++)
  {
    // Code 215, for instance, yields class 7 + 15 + 10 = 32, which is limited to 24. The largest
    // filter index is then 99 and fits in uint8_t.
    const int cls = std::min(alfClassOfCode(code), ALF_NUM_CLASSES - 1);
    m_lumaBank.filterOfCode[code] = uint8_t(cls * ALF_NUM_TRANSFORMS + alfTransformOfCode(code));
  }
}

void TComAdaptiveLoopFilter::filterRegion(Pel* dst, const Pel* src, const AlfPictureParams* params, int yStart,
                                          int yEnd, int xStart, int xEnd, int stride, int component)
{
  if (yEnd <= yStart || xEnd <= xStart)
  {
    return;
  }
  const int offset = yStart * stride + xStart;
  const AlfClipRange range = clipRangeOf(component, m_maxSampleValue);
  if (component == COMPONENT_Y)
  {
    assert(xStart % 2 == 0);
    // Reads the bank as it stands, so buildLumaFilterBank must have run for the current
    // coefficients before a luma region is filtered directly.
    m_kernels->filterLuma(src + offset, dst + offset, stride, m_classCodeRows[yStart] + xStart, m_picWidth,
                          xEnd - xStart, yEnd - yStart, m_lumaBank, range);
    return;
  }
  (void)params;  // the chroma filter is always the 5x5 diamond of row 0
  assert(params->tap_chroma == 5);
  int16_t coeff[7];
  for (int i = 0; i < 7; i++)
  {
    // Gathers the seven values that prepareFiltering spread over row 0, hence that call has to
    // come first.
    coeff[i] = m_classCoeff16[0][kChromaPositions[i]];
  }
  m_kernels->filterChroma(src + offset, dst + offset, stride, xEnd - xStart, yEnd - yStart, coeff, range);
}

void TComAdaptiveLoopFilter::filterPlane(Pel* dst, const Pel* src, const AlfPictureParams* params, int height,
                                         int width, int stride, int component)
{
  if (component == COMPONENT_Y)
  {
    // The bank is derived from m_classCoeff16, so it is rebuilt for each luma plane before the
    // filter reads it. Chroma takes its coefficients straight from row 0.
    buildLumaFilterBank();
  }
  filterRegion(dst, src, params, 0, height, 0, width, stride, component);
}

void TComAdaptiveLoopFilter::filterChromaComponent(const AlfPictureParams* params, const TComPicYuv* src,
                                                   TComPicYuv* dst, bool cr)
{
  const ComponentID c = cr ? COMPONENT_Cr : COMPONENT_Cb;
  // Only the source stride is passed on, and the kernels use it for both planes, so dst must have
  // the same stride as src.
  filterPlane(dst->getPlaneOrigin(c), src->getPlaneOrigin(c), params, src->getHeight(c), src->getWidth(c),
              src->getStride(c), c);
}
