// Sub-sample reference pictures: a reconstruction pre-interpolated into its sixteen
// quarter-sample luma phases, so that the inter-KLT candidate search reads a block at
// any quarter-sample displacement as whole samples of one picture.

#include "TComInterpolationFilter.h"
#include "TComPic.h"
#include "TComPrediction.h"

namespace
{
const int NUM_PHASE_PICTURES = PRED_NUM_SUB_SAMPLE_PHASES * PRED_NUM_SUB_SAMPLE_PHASES;
const int LUMA_TAPS_BEFORE = NTAPS_LUMA / 2 - 1;  // 3 samples (rows) before the output position
const int LUMA_TAPS_AFTER = NTAPS_LUMA / 2;       // 4 after

// The 8-tap filter of quarter-sample phase q (1..3): luma rows 4, 8 and 12.
const TFilterCoeff* quarterSampleTaps(int q)
{
  return g_lumaInterpolationTaps[q * (NUM_LUMA_INTERPOLATION_PHASES / PRED_NUM_SUB_SAMPLE_PHASES)];
}

[[maybe_unused]] bool sameLumaGeometry(const TComPicYuv& a, const TComPicYuv& b)
{
  return a.getWidth(COMPONENT_Y) == b.getWidth(COMPONENT_Y) && a.getHeight(COMPONENT_Y) == b.getHeight(COMPONENT_Y)
         && a.getStride(COMPONENT_Y) == b.getStride(COMPONENT_Y)
         && a.getVerticalMargin(COMPONENT_Y) == b.getVerticalMargin(COMPONENT_Y);
}
}  // namespace

void TComPrediction::buildSubSamplePhasePictures(TComPicYuv* const phasePictures[PRED_NUM_SUB_SAMPLE_PHASES * PRED_NUM_SUB_SAMPLE_PHASES],
                                                 int bitDepth)
{
  TComPicYuv* rec = phasePictures[0];
  TComPicYuv* work = m_subSampleWorkPicture;
  assert(rec && work && sameLumaGeometry(*rec, *work));
  assert(rec->getHorizontalMargin(COMPONENT_Y) >= LUMA_TAPS_AFTER
         && rec->getVerticalMargin(COMPONENT_Y) >= LUMA_TAPS_AFTER + LUMA_TAPS_BEFORE);
  for (int p = 0; p < NUM_PHASE_PICTURES; p++)
  {
    assert(phasePictures[p] && sameLumaGeometry(*rec, *phasePictures[p]));
    phasePictures[p]->setBorderExtension(false);
  }
  rec->padBorders();

  const int width = rec->getWidth(COMPONENT_Y);
  const int height = rec->getHeight(COMPONENT_Y);
  const int stride = rec->getStride(COMPONENT_Y);
  const Pel* src = rec->getPlaneOrigin(COMPONENT_Y);
  auto lumaOf = [](TComPicYuv* pic) { return pic->getPlaneOrigin(COMPONENT_Y); };

  for (int q = 1; q < PRED_NUM_SUB_SAMPLE_PHASES; q++)
  {
    TComInterpolationFilter::applyTaps<NTAPS_LUMA, false, true, true>(
      bitDepth, src, stride, lumaOf(phasePictures[q]), stride, width, height, quarterSampleTaps(q), COMPONENT_Y);
    TComInterpolationFilter::applyTaps<NTAPS_LUMA, true, true, true>(
      bitDepth, src, stride, lumaOf(phasePictures[PRED_NUM_SUB_SAMPLE_PHASES * q]), stride, width, height,
      quarterSampleTaps(q), COMPONENT_Y);
  }

  // Diagonal phases: each horizontal phase is filtered once into the work picture, over
  // the rows that the vertical taps need (work row k + 3 holds picture row k), and then
  // serves the three vertical phases.
  Pel* workRows = lumaOf(work);
  const int workHeight = height + NTAPS_LUMA - 1;
  for (int j = 1; j < PRED_NUM_SUB_SAMPLE_PHASES; j++)
  {
    TComInterpolationFilter::applyTaps<NTAPS_LUMA, false, true, false>(
      bitDepth, src - LUMA_TAPS_BEFORE * stride, stride, workRows, stride, width, workHeight, quarterSampleTaps(j),
      COMPONENT_Y);
    for (int i = 1; i < PRED_NUM_SUB_SAMPLE_PHASES; i++)
    {
      TComInterpolationFilter::applyTaps<NTAPS_LUMA, true, false, true>(
        bitDepth, workRows + LUMA_TAPS_BEFORE * stride, stride, lumaOf(phasePictures[PRED_NUM_SUB_SAMPLE_PHASES * i + j]),
        stride, width, height, quarterSampleTaps(i), COMPONENT_Y);
    }
  }

  for (int p = 0; p < NUM_PHASE_PICTURES; p++)
  {
    phasePictures[p]->padBorders();
  }
}

void TComPrediction::buildSubSampleReferencePictures(TComPic* pic)
{
  TComPicYuv* phasePictures[NUM_PHASE_PICTURES];
  for (int i = 0; i < PRED_NUM_SUB_SAMPLE_PHASES; i++)
  {
    for (int j = 0; j < PRED_NUM_SUB_SAMPLE_PHASES; j++)
    {
      phasePictures[PRED_NUM_SUB_SAMPLE_PHASES * i + j] = pic->getPhasePicture(i, j);
    }
  }
  assert(phasePictures[0] == pic->getPicYuvRec());
  buildSubSamplePhasePictures(phasePictures, pic->getPicSym()->getSPS().getBitDepth(CHANNEL_TYPE_LUMA));
}
