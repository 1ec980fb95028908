/*
 * Turns a target bit rate into a lambda and QP for pictures and CTUs, and corrects its models from
 * the bits they cost. The controller owns the sequence state and the picture states; a GOP state
 * borrows the sequence and takes a share of its remaining bits, and a picture takes a share of its
 * GOP's. CTU estimates work on the first uncoded CTU, so updateAfterLcu has to run before the next
 * CTU is estimated. After a picture, its averages adapt the model of its level, and the list of
 * previous pictures limits how far the next lambda and QP may jump.
 */
#include "TEncRateCtrl.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "TLibCommon/CommonDef.h"

namespace
{
// A surplus or debt of the sequence is spread over this many coming pictures instead of being
// settled in the next GOP.
const int GOP_SMOOTHING_WINDOW = 40;  // pictures
const int LCU_SMOOTHING_WINDOW = 4;   // CTUs
const int BISECTION_STEPS = 20;
const double INTRA_COST_EXPONENT = 1.2517;
const double MIN_LAMBDA = 0.1;
const double MAX_LAMBDA = 10000.0;
const double MIN_ALPHA = 0.05;
const double MAX_ALPHA = 500.0;
const double MIN_BETA = -3.0;
const double MAX_BETA = -0.1;

// int(x) of a budget or weight; values beyond the int range saturate instead of being
// undefined.
int truncToInt(double x)
{
  // Written as a negated comparison so that NaN, for which every ordering test is false, also
  // enters this branch and becomes 0.
  if (!(x > double(std::numeric_limits<int>::min())))
  {
    return std::isnan(x) ? 0 : std::numeric_limits<int>::min();
  }
  if (x >= double(std::numeric_limits<int>::max()))
  {
    return std::numeric_limits<int>::max();
  }
  return int(x);
}

// QP of a lambda, rounded as int(x + 0.5).
int qpFromLambda(double lambda)
{
  // Lambda 100 gives 19.34 + 13.71 + 0.5 = 33.56, so QP 33. A lambda of 0 or infinity saturates to
  // the int limits, and the callers' clips bring it back into range.
  return truncToInt(4.2005 * std::log(lambda) + 13.7122 + 0.5);
}

// A model lambda may be infinite (a flat CTU, a zero budget): the clips that follow
// bound it. A NaN would pass them unnoticed.
void rejectNan(double lambda, const char* where)
{
  if (std::isnan(lambda))
  {
    TEncRateCtrl::requireFiniteLambda(lambda, where);
  }
}

// One model step from the bits a CTU or picture cost: towards the lambda it was coded
// with, or a shrink of both parameters when the sample is unusable. False for the shrink.
bool updateModel(TRCParameter& model, double bpp, double inputLambda, double alphaUpdate, double betaUpdate)
{
  double alpha = model.m_alpha;
  double beta = model.m_beta;
  double calLambda = alpha * std::pow(bpp, beta);
  bool regular = true;
  // These samples would put a zero or tiny value into the logarithms below. Shrinking both
  // parameters lowers the lambda predicted at low bpp: with steps 0.1 and 0.05, alpha 3.2003
  // becomes 3.0403 and beta -1.367 becomes -1.3328.
  if (inputLambda < 0.01 || calLambda < 0.01 || bpp < 0.0001)
  {
    alpha *= 1.0 - alphaUpdate / 2.0;
    beta *= 1.0 - betaUpdate / 2.0;
    regular = false;
  }
  else
  {
    // Limits one sample's influence: the log difference below stays within ln 10, about 2.3,
    // either way.
    calLambda = Clip3(inputLambda / 10.0, inputLambda * 10.0, calLambda);
    const double step = std::log(inputLambda) - std::log(calLambda);
    // Example with steps 0.1 and 0.05, alpha 3.2003, beta -1.367 and bpp 0.1: the model predicts
    // lambda 74.5. If the picture was coded with 100, step is 0.294, alpha rises to about 3.294
    // and beta falls to about -1.401, so the same bpp now predicts a higher lambda.
    alpha += alphaUpdate * step * alpha;
    beta += betaUpdate * step * Clip3(-5.0, -0.1, std::log(bpp));
  }
  // Alpha stays positive and beta strictly negative, so lambda keeps falling as bits grow, and the
  // inverse model, which divides by both, stays defined.
  model.m_alpha = Clip3(MIN_ALPHA, MAX_ALPHA, alpha);
  model.m_beta = Clip3(MIN_BETA, MAX_BETA, beta);
  return regular;
}
}  // namespace

// ---- sequence ----

void TEncRcSequence::alphaBetaSteps(double targetBpp, double& alphaUpdate, double& betaUpdate)
{
  // The higher the target bpp, the larger the steps; beta's step is half of alpha's. A target
  // equal to a threshold belongs to the higher tier: 0.08 gives 0.1 and 0.05.
  if (targetBpp < 0.03)
  {
    alphaUpdate = 0.01;
    betaUpdate = 0.005;
  }
  else if (targetBpp < 0.08)
  {
    alphaUpdate = 0.05;
    betaUpdate = 0.025;
  }
  else if (targetBpp < 0.2)
  {
    alphaUpdate = 0.1;
    betaUpdate = 0.05;
  }
  else if (targetBpp < 0.5)
  {
    alphaUpdate = 0.2;
    betaUpdate = 0.1;
  }
  else
  {
    alphaUpdate = 0.4;
    betaUpdate = 0.2;
  }
}

// Sizes the tables and resets the budgets. It has to run before the init methods, which write into
// tables of these sizes.
void TEncRcSequence::create(int totalFrames, int targetBitrate, int frameRate, int GOPSize, int picWidth,
                            int picHeight, int LCUWidth, int LCUHeight, int numberOfLevel, bool useLCUSeparateModel,
                            int adaptiveBit)
{
  destroy();
  assert(totalFrames > 0 && frameRate > 0 && GOPSize > 0 && "rate control needs frames, a frame rate and a GOP");
  m_totalFrames = totalFrames;
  m_targetRate = targetBitrate;
  m_frameRate = frameRate;
  m_GOPSize = GOPSize;
  m_picWidth = picWidth;
  m_picHeight = picHeight;
  m_LCUWidth = LCUWidth;
  m_LCUHeight = LCUHeight;
  m_numberOfLevel = numberOfLevel;
  m_useLCUSeparateModel = useLCUSeparateModel;
  m_numberOfPixel = picWidth * picHeight;
  // Multiplying first keeps the fraction of a bit per frame: 1000000 bit/s at 30 Hz over 300
  // frames gives 10000000 bits, while 33333 per frame would give 9999900.
  m_targetBits = int64_t(targetBitrate) * totalFrames / frameRate;
  m_averageBits = int(m_targetBits / totalFrames);
  // Rounded up so that partial CTUs at the right and bottom edges count: 1920x1080 with 64x64 CTUs
  // gives 30 x 17 = 510.
  const int widthInLCUs = (picWidth + LCUWidth - 1) / LCUWidth;
  const int heightInLCUs = (picHeight + LCUHeight - 1) / LCUHeight;
  m_numberOfLCU = widthInLCUs * heightInLCUs;
  // 1000000 bit/s at 30 Hz in 832x480 gives about 0.083 bits per pixel, which selects the steps
  // 0.1 and 0.05.
  m_targetBpp = double(targetBitrate) / double(frameRate) / double(m_numberOfPixel);
  alphaBetaSteps(m_targetBpp, m_alphaUpdate, m_betaUpdate);
  m_bitsRatio.assign(size_t(GOPSize), 1);
  m_GOPID2Level.assign(size_t(GOPSize), 1);
  m_picPara.assign(size_t(numberOfLevel), TRCParameter());
  if (useLCUSeparateModel)
  {
    m_LCUPara.assign(size_t(numberOfLevel), std::vector<TRCParameter>(size_t(m_numberOfLCU)));
  }
  m_framesLeft = totalFrames;
  m_bitsLeft = m_targetBits;
  m_adaptiveBit = adaptiveBit;
  // Zero means that no level-1 picture has finished yet; TEncRcGop::create leaves the bit ratios
  // alone until this value passes 0.1.
  m_lastLambda = 0.0;
}

void TEncRcSequence::destroy()
{
  m_bitsRatio.clear();
  m_GOPID2Level.clear();
  m_picPara.clear();
  m_LCUPara.clear();
}

void TEncRcSequence::initBitsRatio(const std::vector<int>& bitsRatio)
{
  for (int i = 0; i < m_GOPSize; i++)
  {
    // A list shorter than the GOP throws from at(); entries beyond the GOP size are ignored.
    m_bitsRatio[size_t(i)] = bitsRatio.at(size_t(i));
  }
}

void TEncRcSequence::initGOPID2Level(const std::vector<int>& GOPID2Level)
{
  for (int i = 0; i < m_GOPSize; i++)
  {
    m_GOPID2Level[size_t(i)] = GOPID2Level.at(size_t(i));
  }
}

void TEncRcSequence::initPictureModels()
{
  assert(!m_picPara.empty() && "m_picPara != NULL");
  for (int level = 0; level < m_numberOfLevel; level++)
  {
    // The positive beta of level 0 belongs to the intra formula, which raises cost/bpp to it; the
    // negative beta of the others applies to bpp itself. In both, fewer bits mean a higher lambda.
    m_picPara[size_t(level)] = level == 0 ? TRCParameter{ 6.7542, 1.786 } : TRCParameter{ 3.2003, -1.367 };
  }
}

void TEncRcSequence::initLCUModels()
{
  for (int level = 0; level < m_numberOfLevel && m_useLCUSeparateModel; level++)
  {
    // Copies the picture models as they are now, so initPictureModels has to come first; otherwise
    // every CTU would start with alpha 0.
    std::fill(m_LCUPara[size_t(level)].begin(), m_LCUPara[size_t(level)].end(), m_picPara[size_t(level)]);
  }
}

void TEncRcSequence::updateAfterPicture(int64_t bits)
{
  // The balance may go negative after an overspend; it is carried on, so later GOPs pay the debt
  // back.
  m_bitsLeft -= bits;
  m_framesLeft--;
}

int TEncRcSequence::getLeftAverageBits() const
{
  assert(m_framesLeft > 0 && "m_framesLeft > 0");
  return int(m_bitsLeft / m_framesLeft);
}

int TEncRcSequence::getGOPID2Level(int ID) const
{
  // With asserts compiled out, at() still rejects a bad index, including a negative one, which
  // converts to a huge size_t.
  assert(ID < m_GOPSize && "ID < m_GOPSize");
  return m_GOPID2Level.at(size_t(ID));
}

int TEncRcSequence::getBitRatio(int idx) const
{
  assert(idx < m_GOPSize && "idx<m_GOPSize");
  return m_bitsRatio.at(size_t(idx));
}

void TEncRcSequence::setBitRatio(int idx, int ratio)
{
  assert(idx < m_GOPSize && "idx<m_GOPSize");
  m_bitsRatio.at(size_t(idx)) = ratio;
}

TRCParameter TEncRcSequence::getPicPara(int level) const
{
  assert(level < m_numberOfLevel && "level < m_numberOfLevel");
  return m_picPara.at(size_t(level));
}

void TEncRcSequence::setPicPara(int level, const TRCParameter& para)
{
  assert(level < m_numberOfLevel && "level < m_numberOfLevel");
  m_picPara.at(size_t(level)) = para;
}

TRCParameter TEncRcSequence::getLCUPara(int level, int LCUIdx) const
{
  assert(level < m_numberOfLevel && "level < m_numberOfLevel");
  assert(LCUIdx < m_numberOfLCU && "LCUIdx < m_numberOfLCU");
  // Without the separate CTU model this table is empty and at() throws; xLcuModel picks the source
  // accordingly.
  return m_LCUPara.at(size_t(level)).at(size_t(LCUIdx));
}

void TEncRcSequence::setLCUPara(int level, int LCUIdx, const TRCParameter& para)
{
  assert(level < m_numberOfLevel && "level < m_numberOfLevel");
  assert(LCUIdx < m_numberOfLCU && "LCUIdx < m_numberOfLCU");
  m_LCUPara.at(size_t(level)).at(size_t(LCUIdx)) = para;
}

// ---- GOP ----

double TEncRcGop::solveLambdaEquation(double targetBpp, const std::vector<double>& coeffA,
                                      const std::vector<double>& coeffB)
{
  // Starts at 100 rather than at the middle of the range. For one term with alpha 3.2003, beta
  // -1.367 and target 0.1, lambda 100 gives 0.081, too few bits, so it moves to 50.05; that gives
  // 0.134, so it moves up to 75.03, closing in on 74.5.
  double solution = 100.0;
  double minNumber = MIN_LAMBDA;
  double maxNumber = MAX_LAMBDA;
  for (int step = 0; step < BISECTION_STEPS; step++)
  {
    double fx = 0.0;
    for (size_t j = 0; j < coeffA.size(); j++)
    {
      fx += coeffA[j] * std::pow(solution, coeffB[j]);
    }
    if (std::fabs(fx - targetBpp) < 0.000001)
    {
      break;
    }
    // The sum falls as lambda grows (every b_i is negative).
    if (fx > targetBpp)
    {
      minNumber = solution;
      solution = (solution + maxNumber) / 2.0;
    }
    else
    {
      maxNumber = solution;
      solution = (solution + minNumber) / 2.0;
    }
  }
  return Clip3(MIN_LAMBDA, MAX_LAMBDA, solution);
}

void TEncRcGop::create(TEncRateCtrl* rateCtrl, int numPictures)
{
  destroy();
  m_encRCSeq = rateCtrl->getRCSeq();
  const TEncRcSequence& seq = *m_encRCSeq;
  assert(numPictures > 0 && numPictures <= seq.getGOPSize() && "a GOP state covers at most one GOP");

  const int framesLeft = seq.getFramesLeft();
  // Near the end of the sequence the window shrinks to the frames that remain; at 0 the division
  // is skipped and the floor of 200 bits stands.
  const int window = std::min(framesLeft, GOP_SMOOTHING_WINDOW);
  int64_t targetBits = 200;
  if (window > 0)
  {
    // Frames beyond the window are reserved at the average rate, and the window absorbs the rest.
    // With 300 frames left, an average of 40000 and 11600000 bits left (400000 overspent), 260
    // frames reserve 10400000, leaving 1200000 / 40 = 30000 per picture, or 120000 for a GOP of 4.
    const int64_t perPicture =
      (seq.getBitsLeft() - int64_t(framesLeft - window) * seq.getAverageBits()) / window;
    targetBits = std::max<int64_t>(200, int64_t(numPictures) * perPicture);
  }

  // Has to precede the sum below, because it rewrites the ratios stored in the sequence. The
  // pictures of this GOP read the same ratios again for their own targets.
  if (seq.getAdaptiveBits() > 0 && seq.getLastLambda() > 0.1)
  {
    xAdaptiveBitRatios(targetBits);
  }

  int64_t totalPicRatio = 0;
  for (int i = 0; i < numPictures; i++)
  {
    totalPicRatio += seq.getBitRatio(i);
  }
  m_picTargetBitInGOP.assign(size_t(numPictures), 0);
  for (int i = 0; i < numPictures && totalPicRatio > 0; i++)
  {
    // With ratios 2, 3, 2, 14 and 120000 bits the pictures get 11428, 17142, 11428 and 80000;
    // truncation drops less than one bit from each. A shorter last GOP divides its bits among its
    // first positions only.
    m_picTargetBitInGOP[size_t(i)] = truncToInt(double(seq.getBitRatio(i)) * double(targetBits) / double(totalPicRatio));
  }

  m_numPic = numPictures;
  m_targetBits = targetBits;
  m_picLeft = numPictures;
  m_bitsLeft = targetBits;
}

// Gives each GOP position a lambda that is a fixed multiple of one base lambda, solves for the
// base that meets the GOP budget, and stores the bits each position is then predicted to need as
// its new ratio.
void TEncRcGop::xAdaptiveBitRatios(int64_t targetBits)
{
  TEncRcSequence& seq = *m_encRCSeq;
  const int gopSize = seq.getGOPSize();
  const double L = seq.getLastLambda();
  std::vector<double> lambdaRatio(size_t(gopSize), 1.0);
  if (seq.getAdaptiveBits() == 1)
  {
    assert(gopSize == 4 && "adaptive ratios of a low-delay GOP of 4");
    if (L < 120.0)
    {
      // A larger multiple means fewer bits, so the last picture, at 1.0, gets the finest coding.
      // With L = 50 the multiples are about 4.44, 3.42, 4.44 and 1.
      lambdaRatio[1] = 0.725 * std::log(L) + 0.5793;
      lambdaRatio[0] = 1.3 * lambdaRatio[1];
      lambdaRatio[2] = 1.3 * lambdaRatio[1];
      lambdaRatio[3] = 1.0;
    }
    else
    {
      lambdaRatio = { 5.0, 4.0, 5.0, 1.0 };
    }
  }
  else if (seq.getAdaptiveBits() == 2)
  {
    assert(gopSize == 8 && "adaptive ratios of a random-access GOP of 8");
    lambdaRatio[0] = 1.0;
    if (L < 90.0)
    {
      // The groups follow the levels of the GOP-of-8 table in init: position 0 is level 1,
      // position 1 level 2, positions 2 and 5 level 3, the others level 4. L = 50 gives about
      // 3.63, 4.72 and 11.8 after the 1.0.
      lambdaRatio[1] = 0.725 * std::log(L) + 0.7963;
      lambdaRatio[2] = lambdaRatio[5] = 1.3 * lambdaRatio[1];
      lambdaRatio[3] = lambdaRatio[4] = lambdaRatio[6] = lambdaRatio[7] = 3.25 * lambdaRatio[1];
    }
    else
    {
      lambdaRatio[1] = 4.0;
      lambdaRatio[2] = lambdaRatio[5] = 5.0;
      lambdaRatio[3] = lambdaRatio[4] = lambdaRatio[6] = lambdaRatio[7] = 12.3;
    }
  }

  std::vector<double> coeffA(static_cast<size_t>(gopSize));
  std::vector<double> coeffB(static_cast<size_t>(gopSize));
  for (int i = 0; i < gopSize; i++)
  {
    const TRCParameter model = seq.getPicPara(seq.getGOPID2Level(i));
    coeffB[size_t(i)] = 1.0 / model.m_beta;
    // Inverts lambda = alpha x bpp^beta: at ratio x lambda the position spends (ratio x lambda /
    // alpha)^(1/beta) bits per pixel. Everything except lambda is gathered into coeffA.
    coeffA[size_t(i)] = std::pow(1.0 / model.m_alpha, coeffB[size_t(i)]) * std::pow(lambdaRatio[size_t(i)], coeffB[size_t(i)]);
  }
  const double lambda = solveLambdaEquation(double(targetBits) / seq.getNumPixel(), coeffA, coeffB);
  for (int i = 0; i < gopSize; i++)
  {
    // The ratios become predicted bits per picture instead of small weights; the users divide by
    // their sum, so the scale does not matter.
    seq.setBitRatio(i, truncToInt(std::pow(lambda, coeffB[size_t(i)]) * coeffA[size_t(i)] * seq.getNumPixel()));
  }
}

void TEncRcGop::destroy()
{
  // Drops the pointer only; the sequence is owned by the controller.
  m_encRCSeq = nullptr;
  m_picTargetBitInGOP.clear();
}

void TEncRcGop::updateAfterPicture(int64_t bits)
{
  m_bitsLeft -= bits;
  m_picLeft--;
}

// ---- picture ----

int TEncRcPicture::xEstPicTargetBits() const
{
  const TEncRcSequence& seq = *m_encRCSeq;
  const TEncRcGop& gop = *m_encRCGOP;
  // The number of pictures already coded in this GOP, so the estimate depends on
  // TEncRcGop::updateAfterPicture having run for each of them.
  const int position = gop.getNumPic() - gop.getPicLeft();
  int64_t totalPicRatio = 0;
  for (int i = position; i < gop.getNumPic(); i++)
  {
    totalPicRatio += seq.getBitRatio(i);
  }
  int targetBits = totalPicRatio > 0 ? truncToInt(double(gop.getBitsLeft()) * seq.getBitRatio(position) /
                                                  double(totalPicRatio))
                                     : 0;
  targetBits = std::max(targetBits, 100);
  if (seq.getFramesLeft() > 16)
  {
    // Only a tenth of the GOP's drift is corrected at once. If the first picture of a 120000-bit
    // GOP with ratios 2, 3, 2, 14 costs 15000, the second's share of the rest is 105000 x 3 / 19 =
    // 16578; blended with its planned 17142 it gets 17085. In the last 16 frames the current share
    // is used unblended.
    targetBits = truncToInt(0.1 * targetBits + 0.9 * gop.getTargetBitInGOP(position));
  }
  return targetBits;
}

// Averages the header bits of earlier pictures of the same level; the first picture of a level
// gets 0.
int TEncRcPicture::xEstPicHeaderBits(const std::list<TEncRcPicture*>& listPreviousPictures) const
{
  int64_t sum = 0;
  int count = 0;
  for (const TEncRcPicture* pic : listPreviousPictures)
  {
    if (pic->getFrameLevel() == m_frameLevel)
    {
      sum += pic->getPicActualHeaderBits();
      count++;
    }
  }
  return count > 0 ? int(sum / count) : 0;
}

void TEncRcPicture::create(TEncRcSequence* encRCSeq, TEncRcGop* encRCGOP, int frameLevel,
                           const std::list<TEncRcPicture*>& listPreviousPictures)
{
  destroy();
  // These three fields have to be set before the estimates below, which read them.
  m_encRCSeq = encRCSeq;
  m_encRCGOP = encRCGOP;
  m_frameLevel = frameLevel;

  const int targetBits = xEstPicTargetBits();
  const int estHeaderBits = xEstPicHeaderBits(listPreviousPictures);
  // Leaves at least 100 bits for the CTUs: a target of 150 with 120 estimated header bits is
  // raised to 220.
  m_targetBits = std::max(targetBits, estHeaderBits + 100);
  m_estHeaderBits = estHeaderBits;
  m_bitsLeft = m_targetBits - estHeaderBits;

  const int picWidth = encRCSeq->getPicWidth();
  const int picHeight = encRCSeq->getPicHeight();
  const int LCUWidth = encRCSeq->getLCUWidth();
  const int LCUHeight = encRCSeq->getLCUHeight();
  const int widthInLCUs = (picWidth + LCUWidth - 1) / LCUWidth;
  m_numberOfPixel = encRCSeq->getNumPixel();
  m_numberOfLCU = encRCSeq->getNumberOfLCU();
  m_LCULeft = m_numberOfLCU;
  m_pixelsLeft = m_numberOfPixel;
  m_LCUs.assign(size_t(m_numberOfLCU), TRCLCU());
  for (int i = 0; i < m_numberOfLCU; i++)
  {
    const int x = (i % widthInLCUs) * LCUWidth;
    const int y = (i / widthInLCUs) * LCUHeight;
    // CTUs cut by the picture edge count only their inside part, so their bpp is not understated:
    // in 1920x1080 a 64x64 CTU of the last row has 64 x 56 = 3584 pixels.
    m_LCUs[size_t(i)].m_numberOfPixel = std::min(LCUWidth, picWidth - x) * std::min(LCUHeight, picHeight - y);
  }
  m_picActualHeaderBits = 0;
  m_picActualBits = 0;
  m_picQP = 0;
  m_picLambda = 0.0;
  m_totalCostIntra = 0.0;
  m_remainingCostIntra = 0.0;
  m_estPicLambda = 100.0;
  m_estPicQP = 0;
}

void TEncRcPicture::destroy()
{
  m_LCUs.clear();
  m_encRCSeq = nullptr;
  m_encRCGOP = nullptr;
}

TRCParameter TEncRcPicture::xLcuModel(int LCUIdx) const
{
  return m_encRCSeq->getUseLCUSeparateModel() ? m_encRCSeq->getLCUPara(m_frameLevel, LCUIdx)
                                              : m_encRCSeq->getPicPara(m_frameLevel);
}

double TEncRcPicture::estimatePictureLambda(const std::list<TEncRcPicture*>& listPreviousPictures,
                                            SliceType sliceType)
{
  const TRCParameter model = m_encRCSeq->getPicPara(m_frameLevel);
  const double bpp = double(m_targetBits) / double(m_numberOfPixel);
  double estLambda = 0.0;
  if (sliceType == I_SLICE)
  {
    const double costPerPixel = std::pow(m_totalCostIntra / double(m_numberOfPixel), INTRA_COST_EXPONENT);
    estLambda = model.m_alpha / 256.0 * std::pow(costPerPixel / bpp, model.m_beta);
  }
  else
  {
    estLambda = model.m_alpha * std::pow(bpp, model.m_beta);
  }
  rejectNan(estLambda, "picture model");

  // Here -1 means none found. The list runs from oldest to newest, so each variable ends up with
  // the most recent match.
  double lastLevelLambda = -1.0;
  double lastPicLambda = -1.0;
  double lastValidLambda = -1.0;
  for (const TEncRcPicture* pic : listPreviousPictures)
  {
    if (pic->getFrameLevel() == m_frameLevel)
    {
      lastLevelLambda = pic->getPicActualLambda();
    }
    lastPicLambda = pic->getPicActualLambda();
    if (lastPicLambda > 0.0)
    {
      lastValidLambda = lastPicLambda;
    }
  }
  if (lastLevelLambda > 0.0)
  {
    lastLevelLambda = Clip3(MIN_LAMBDA, MAX_LAMBDA, lastLevelLambda);
    // Doubling lambda adds about 2.9 to the QP, so this factor of 2 matches the 3 QP steps allowed
    // in estimatePictureQp, and the 2^(10/3) below matches its 10 steps.
    estLambda = Clip3(lastLevelLambda / 2.0, lastLevelLambda * 2.0, estLambda);
  }
  // Falls back to the newest picture with a positive lambda when the last one has none. This wider
  // limit is applied second, so it wins where the two ranges do not overlap.
  const double q = lastPicLambda > 0.0 ? lastPicLambda : lastValidLambda;
  if (q > 0.0)
  {
    const double clipped = Clip3(MIN_LAMBDA, 2000.0, q);
    estLambda = Clip3(clipped * std::pow(2.0, -10.0 / 3.0), clipped * std::pow(2.0, 10.0 / 3.0), estLambda);
  }
  else
  {
    estLambda = Clip3(MIN_LAMBDA, MAX_LAMBDA, estLambda);
  }
  estLambda = std::max(estLambda, MIN_LAMBDA);
  m_estPicLambda = TEncRateCtrl::requireFiniteLambda(estLambda, "picture");

  // The CTUs' shares of the target at this lambda, by their own models.
  double totalWeight = 0.0;
  for (int i = 0; i < m_numberOfLCU; i++)
  {
    const TRCParameter lcuModel = xLcuModel(i);
    TRCLCU& lcu = m_LCUs[size_t(i)];
    // The bits the CTU's model predicts at the picture lambda. The floor of 0.01 keeps the total
    // above 0 for the division below.
    lcu.m_bitWeight = std::max(0.01, std::pow(estLambda / lcuModel.m_alpha, 1.0 / lcuModel.m_beta) * lcu.m_numberOfPixel);
    totalWeight += lcu.m_bitWeight;
  }
  for (TRCLCU& lcu : m_LCUs)
  {
    // Scales the predictions to add up to the picture target, which lets lcuTargetBpp compare the
    // weights still to come with the bits left.
    lcu.m_bitWeight = m_targetBits * lcu.m_bitWeight / totalWeight;
  }
  return estLambda;
}

int TEncRcPicture::estimatePictureQp(double lambda, const std::list<TEncRcPicture*>& listPreviousPictures) const
{
  int QP = qpFromLambda(lambda);
  int lastLevelQP = TEncRateCtrl::RC_INVALID_QP;
  int lastPicQP = TEncRateCtrl::RC_INVALID_QP;
  int lastValidQP = TEncRateCtrl::RC_INVALID_QP;
  for (const TEncRcPicture* pic : listPreviousPictures)
  {
    if (pic->getFrameLevel() == m_frameLevel)
    {
      lastLevelQP = pic->getPicActualQP();
    }
    lastPicQP = pic->getPicActualQP();
    if (lastPicQP > TEncRateCtrl::RC_INVALID_QP)
    {
      lastValidQP = lastPicQP;
    }
  }
  if (lastLevelQP > TEncRateCtrl::RC_INVALID_QP)
  {
    // Lambda 200 gives QP 36; with a last QP of 30 at this level it becomes 33, and if the
    // previous picture had 20, the next clip lowers it to 30.
    QP = Clip3(lastLevelQP - 3, lastLevelQP + 3, QP);
  }
  const int v = lastPicQP > TEncRateCtrl::RC_INVALID_QP ? lastPicQP : lastValidQP;
  if (v > TEncRateCtrl::RC_INVALID_QP)
  {
    QP = Clip3(v - 10, v + 10, QP);
  }
  return QP;
}

int TEncRcPicture::refineIntraTargetBits(int bits) const
{
  if (bits <= 0)
  {
    return 200;
  }
  // The smaller factor applies below 1/40 bit per pixel. For 40000 bits in 832x480 and a total
  // cost of 4000000, 0.3 x 400^0.5582 is about 8.5, so the intra picture gets some 8.5 times the
  // average.
  const double c = double(bits) * 40.0 < m_numberOfPixel ? 0.25 : 0.3;
  return truncToInt(c * std::pow(m_totalCostIntra * 4.0 / bits, 0.5582) * bits + 0.5);
}

void TEncRcPicture::initLcuIntraTargets()
{
  m_remainingCostIntra = m_totalCostIntra;
  int sum = 0;
  // Runs backwards to build the sum from each CTU to the end. A target of 1000 with costs 10, 30
  // and 60 stores 1000, 900 and 600. The target and all costs have to be final by now.
  for (int i = m_numberOfLCU - 1; i >= 0; i--)
  {
    TRCLCU& lcu = m_LCUs[size_t(i)];
    // A picture without any intra cost (flat) gives every CTU a share of 0.
    if (m_totalCostIntra > 0.0)
    {
      sum += truncToInt(double(m_targetBits) * lcu.m_costIntra / m_totalCostIntra);
    }
    lcu.m_targetBitsLeft = sum;
  }
}

double TEncRcPicture::lcuTargetBpp(SliceType sliceType)
{
  const int LCUIdx = getLCUCoded();
  TRCLCU& lcu = m_LCUs.at(size_t(LCUIdx));
  int avgBits = 0;
  if (sliceType == I_SLICE)
  {
    const int LCUsLeft = m_numberOfLCU - LCUIdx + 1;
    const int window = std::min(LCU_SMOOTHING_WINDOW, LCUsLeft);
    if (m_remainingCostIntra > 0.1)
    {
      // Equals the bits left plus the drift from the plan, magnified by LCUsLeft / window so that
      // a few CTUs absorb it. With 9000 bits left against 10000 planned, LCUsLeft 20 and window 4,
      // it is 9000 - 5000 = 4000; a CTU with 5% of the remaining cost gets 200 bits.
      const double weightedBitsLeft =
        (double(m_bitsLeft) * window + double(m_bitsLeft - lcu.m_targetBitsLeft) * LCUsLeft) / double(window);
      avgBits = truncToInt(lcu.m_costIntra * weightedBitsLeft / m_remainingCostIntra);
    }
    else
    {
      avgBits = m_bitsLeft / m_LCULeft;
    }
    // Subtracted only after the division above, whose remaining cost has to include this CTU.
    m_remainingCostIntra -= lcu.m_costIntra;
  }
  else
  {
    double totalWeight = 0.0;
    for (int i = LCUIdx; i < m_numberOfLCU; i++)
    {
      totalWeight += m_LCUs[size_t(i)].m_bitWeight;
    }
    const int window = std::min(LCU_SMOOTHING_WINDOW, m_LCULeft);
    // The CTU's own share minus its part of the expected overrun. Weight 500, 10000 still to come,
    // 9200 bits left and a window of 4 give 500 - 800 / 4 = 300.
    avgBits = truncToInt(lcu.m_bitWeight - (totalWeight - m_bitsLeft) / window + 0.5);
  }
  // At least one bit keeps bpp above 0, where a negative beta would otherwise make lambda
  // infinite.
  avgBits = std::max(avgBits, 1);
  lcu.m_targetBits = avgBits;
  return double(avgBits) / double(lcu.m_numberOfPixel);
}

double TEncRcPicture::lcuLambdaFromBpp(double bpp) const
{
  const int LCUIdx = getLCUCoded();
  const TRCParameter model = xLcuModel(LCUIdx);
  double estLambda = model.m_alpha * std::pow(bpp, model.m_beta);
  rejectNan(estLambda, "CTU model");
  double neighbourLambda = -1.0;
  for (int i = LCUIdx - 1; i >= 0; i--)
  {
    if (m_LCUs[size_t(i)].m_lambda > 0.0)
    {
      neighbourLambda = m_LCUs[size_t(i)].m_lambda;
      break;
    }
  }
  if (neighbourLambda > 0.0)
  {
    // About one QP step either way from the nearest earlier CTU that has a lambda. With neighbour
    // 70 and picture lambda 100, a model value of 200 is cut to 88.2; the picture range, 63 to
    // 158.7, is applied last and leaves it there.
    estLambda = Clip3(neighbourLambda * std::pow(2.0, -1.0 / 3.0), neighbourLambda * std::pow(2.0, 1.0 / 3.0), estLambda);
  }
  if (m_estPicLambda > 0.0)
  {
    estLambda = Clip3(m_estPicLambda * std::pow(2.0, -2.0 / 3.0), m_estPicLambda * std::pow(2.0, 2.0 / 3.0), estLambda);
  }
  else
  {
    estLambda = Clip3(10.0, 1000.0, estLambda);
  }
  return TEncRateCtrl::requireFiniteLambda(std::max(estLambda, MIN_LAMBDA), "CTU");
}

int TEncRcPicture::lcuQpFromLambda(double lambda, int picQp) const
{
  const int LCUIdx = getLCUCoded();
  int QP = qpFromLambda(lambda);
  for (int i = LCUIdx - 1; i >= 0; i--)
  {
    if (m_LCUs[size_t(i)].m_QP > TEncRateCtrl::RC_INVALID_QP)
    {
      // Skips CTUs without a valid QP. The picture limit comes afterwards and has the last word: a
      // QP of 28 after a CTU at 30 becomes 29, then 31 if the picture QP is 33.
      QP = Clip3(m_LCUs[size_t(i)].m_QP - 1, m_LCUs[size_t(i)].m_QP + 1, QP);
      break;
    }
  }
  return Clip3(picQp - 2, picQp + 2, QP);
}

double TEncRcPicture::clipLcuLambda(double bpp, int picQp, int& qp) const
{
  const int LCUIdx = getLCUCoded();
  // Intra CTUs use the picture model of the level even when separate CTU models are enabled.
  const TRCParameter model = m_encRCSeq->getPicPara(m_frameLevel);
  const TRCLCU& lcu = m_LCUs.at(size_t(LCUIdx));
  const double costPerPixel = std::pow(lcu.m_costIntra / double(lcu.m_numberOfPixel), INTRA_COST_EXPONENT);
  double estLambda = model.m_alpha / 256.0 * std::pow(costPerPixel / bpp, model.m_beta);
  rejectNan(estLambda, "intra CTU model");

  // Within 2 of the picture QP and, inside that, within 1 of the last coded CTU.
  int minQP = picQp - 2;
  int maxQP = picQp + 2;
  for (int i = LCUIdx - 1; i >= 0; i--)
  {
    const int previous = m_LCUs[size_t(i)].m_QP;
    if (previous > TEncRateCtrl::RC_INVALID_QP)
    {
      minQP = std::max(minQP, previous - 1);
      maxQP = std::min(maxQP, previous + 1);
      break;
    }
  }
  // The 0.49 margin stays inside the interval that rounds to the limit QP: for minQP 30 the lambda
  // is about 43.0, which qpFromLambda turns back into 30.
  const double minLambda = std::exp((minQP - 0.49 - 13.7122) / 4.2005);
  const double maxLambda = std::exp((maxQP + 0.49 - 13.7122) / 4.2005);
  estLambda = Clip3(minLambda, maxLambda, estLambda);
  qp = Clip3(minQP, maxQP, qpFromLambda(estLambda));
  return TEncRateCtrl::requireFiniteLambda(estLambda, "intra CTU");
}

void TEncRcPicture::updateAfterLcu(int LCUIdx, int bits, int QP, double lambda, bool updateLCUParameter)
{
  TRCLCU& lcu = m_LCUs.at(size_t(LCUIdx));
  lcu.m_actualBits = bits;
  lcu.m_QP = QP;
  lcu.m_lambda = lambda;
  // Moves getLCUCoded on to the next CTU, so the per-CTU estimates after this call refer to that
  // one. The budget is updated even when model adaptation is off.
  m_LCULeft--;
  m_bitsLeft -= bits;
  m_pixelsLeft -= lcu.m_numberOfPixel;
  if (!updateLCUParameter || !m_encRCSeq->getUseLCUSeparateModel())
  {
    return;
  }
  TRCParameter model = m_encRCSeq->getLCUPara(m_frameLevel, LCUIdx);
  // The result is ignored because the shrunk model of an unusable sample is stored as well.
  updateModel(model, double(bits) / lcu.m_numberOfPixel, lambda, m_encRCSeq->getAlphaUpdate(),
              m_encRCSeq->getBetaUpdate());
  m_encRCSeq->setLCUPara(m_frameLevel, LCUIdx, model);
}

double TEncRcPicture::averageLcuQp() const
{
  double sum = 0.0;
  int count = 0;
  for (const TRCLCU& lcu : m_LCUs)
  {
    // CTUs with QP 0 or below are left out of the average, which also skips entries never coded
    // and those marked RC_INVALID_QP.
    if (lcu.m_QP > 0)
    {
      sum += lcu.m_QP;
      count++;
    }
  }
  return count > 0 ? sum / count : double(TEncRateCtrl::RC_INVALID_QP);
}

double TEncRcPicture::averageLcuLambda() const
{
  double sum = 0.0;
  int count = 0;
  for (const TRCLCU& lcu : m_LCUs)
  {
    if (lcu.m_lambda > 0.01)
    {
      sum += std::log(lcu.m_lambda);
      count++;
    }
  }
  // A geometric mean, matching a QP that is linear in ln(lambda): 50 and 200 average to about 100,
  // not 125.
  return count > 0 ? std::pow(2.7183, sum / count) : TEncRateCtrl::RC_INVALID_LAMBDA;
}

void TEncRcPicture::updateModelAfterPicture(int actualHeaderBits, int actualTotalBits, double averageQP,
                                            double averageLambda, SliceType sliceType)
{
  m_picActualHeaderBits = actualHeaderBits;
  m_picActualBits = actualTotalBits;
  m_picQP = averageQP > 0.0 ? int(averageQP + 0.5) : TEncRateCtrl::RC_INVALID_QP;
  m_picLambda = averageLambda;

  TRCParameter model = m_encRCSeq->getPicPara(m_frameLevel);
  if (sliceType == I_SLICE)
  {
    const double lnbpp = std::log(std::pow(m_totalCostIntra / double(m_numberOfPixel), INTRA_COST_EXPONENT));
    // Spending 10% over target with beta 1.786 gives 0.25 x 1.786 x 0.0953 = 0.0426: alpha 6.7542
    // rises to about 7.05, and at a cost of 10 per pixel beta gains 0.0148. The clip limits one
    // picture to a factor of about 1.13 on alpha.
    const double diffLambda =
      Clip3(-0.125, 0.125, 0.25 * model.m_beta * (std::log(double(m_picActualBits)) - std::log(double(m_targetBits))));
    model.m_alpha *= std::exp(diffLambda);
    // A cost of exactly 1 per pixel (ln 0) or of 0 says nothing about beta.
    if (lnbpp != 0.0 && std::isfinite(lnbpp))
    {
      model.m_beta += diffLambda / lnbpp;
    }
  }
  else if (!updateModel(model, double(m_picActualBits) / m_numberOfPixel, m_picLambda, m_encRCSeq->getAlphaUpdate(),
                        m_encRCSeq->getBetaUpdate()))
  {
    // Stores the shrunk model but returns before the smoothing below, so an unusable sample does
    // not enter the last lambda.
    m_encRCSeq->setPicPara(m_frameLevel, model);
    return;
  }
  m_encRCSeq->setPicPara(m_frameLevel, model);
  if (m_frameLevel == 1)
  {
    const double lastLambda = m_encRCSeq->getLastLambda();
    // Starting from 0, two level-1 pictures at lambda 80 give 40 and then 60. xAdaptiveBitRatios
    // works from this value.
    m_encRCSeq->setLastLambda(0.5 * lastLambda + 0.5 * Clip3(MIN_LAMBDA, MAX_LAMBDA, m_picLambda));
  }
}

// ---- controller ----

void TEncRateCtrl::init(int totalFrames, int targetBitrate, int frameRate, int GOPSize, int picWidth, int picHeight,
                        int LCUWidth, int LCUHeight, int keepHierBits, bool useLCUSeparateModel,
                        const GOPEntry* gopList)
{
  destroy();

  bool isLowdelay = true;
  for (int i = 0; i < GOPSize - 1; i++)
  {
    // Low delay means that the POCs never fall in coding order: 1, 2, 3, 4 qualifies, 8, 4, 2, 1
    // does not.
    if (gopList[i].m_POC > gopList[i + 1].m_POC)
    {
      isLowdelay = false;
      break;
    }
  }

  int numberOfLevel = 1;
  int adaptiveBit = 0;
  if (keepHierBits > 0)
  {
    // Log2 of the GOP size, rounded, plus 1: GOP 4 gives 3 and GOP 8 gives 4, before the two extra
    // levels below.
    numberOfLevel = int(std::log(double(GOPSize)) / std::log(2.0) + 0.5) + 1;
  }
  // Independent of keepHierBits, because the level table chosen for this structure further down
  // uses levels up to 4 in either case.
  if (!isLowdelay && GOPSize == 8)
  {
    numberOfLevel = 4;
  }
  numberOfLevel++;  // intra pictures
  numberOfLevel++;  // non-reference pictures

  std::vector<int> bitsRatio(static_cast<size_t>(GOPSize));
  for (int i = 0; i < GOPSize; i++)
  {
    bitsRatio[size_t(i)] = gopList[i].m_refPic ? 10 : 2;
  }
  if (keepHierBits > 0)
  {
    const double bpp = double(targetBitrate) / (double(frameRate) * picWidth * picHeight);
    if (GOPSize == 4 && isLowdelay)
    {
      // The fewer bits per pixel, the larger the share of the last picture: at 0.083 the ratios
      // are 2, 3, 2, 12.
      const int last = bpp > 0.2 ? 6 : bpp > 0.1 ? 10 : bpp > 0.05 ? 12 : 14;
      bitsRatio = { 2, 3, 2, last };
      adaptiveBit = keepHierBits == 2 ? 1 : 0;
    }
    else if (GOPSize == 8 && !isLowdelay)
    {
      const int first = bpp > 0.2 ? 15 : bpp > 0.1 ? 20 : bpp > 0.05 ? 25 : 30;
      const int second = bpp > 0.2 ? 5 : bpp > 0.1 ? 6 : bpp > 0.05 ? 7 : 8;
      bitsRatio = { first, second, 4, 1, 1, 4, 1, 1 };
      adaptiveBit = keepHierBits == 2 ? 2 : 0;
    }
    else
    {
      std::printf("\n hierarchical bit allocation is not support for the specified coding structure currently.\n");
    }
  }

  std::vector<int> GOPID2Level(static_cast<size_t>(GOPSize));
  for (int i = 0; i < GOPSize; i++)
  {
    GOPID2Level[size_t(i)] = gopList[i].m_refPic ? 1 : 2;
  }
  if (keepHierBits > 0 && GOPSize == 4 && isLowdelay)
  {
    GOPID2Level = { 3, 2, 3, 1 };
  }
  if (!isLowdelay && GOPSize == 8)
  {
    GOPID2Level = { 1, 2, 3, 4, 4, 3, 4, 4 };
  }

  // The order matters: create sizes the tables, the init calls fill them, and the CTU models are
  // copied from the picture models last.
  m_encRCSeq = new TEncRcSequence();
  m_encRCSeq->create(totalFrames, targetBitrate, frameRate, GOPSize, picWidth, picHeight, LCUWidth, LCUHeight,
                     numberOfLevel, useLCUSeparateModel, adaptiveBit);
  m_encRCSeq->initBitsRatio(bitsRatio);
  m_encRCSeq->initGOPID2Level(GOPID2Level);
  m_encRCSeq->initPictureModels();
  if (useLCUSeparateModel)
  {
    m_encRCSeq->initLCUModels();
  }
}

void TEncRateCtrl::destroy()
{
  delete m_encRCSeq;
  m_encRCSeq = nullptr;
  // The GOP state belongs to the encoder top, which replaces it per GOP.
  m_encRCGOP = nullptr;
  // A current picture that was already pushed is freed with the list below; deleting it here too
  // would free it twice.
  if (m_encRCPic != nullptr &&
      std::find(m_listRCPictures.begin(), m_listRCPictures.end(), m_encRCPic) == m_listRCPictures.end())
  {
    delete m_encRCPic;
  }
  m_encRCPic = nullptr;
  for (TEncRcPicture* pic : m_listRCPictures)
  {
    delete pic;
  }
  m_listRCPictures.clear();
}

void TEncRateCtrl::initRCPic(int frameLevel)
{
  // A state that was never pushed has no other owner and is freed here; a pushed one stays in the
  // list as history.
  if (m_encRCPic != nullptr &&
      std::find(m_listRCPictures.begin(), m_listRCPictures.end(), m_encRCPic) == m_listRCPictures.end())
  {
    delete m_encRCPic;
  }
  m_encRCPic = new TEncRcPicture();
  // Needs the sequence and a GOP set through setRCGOP, since both getters assert on null.
  m_encRCPic->create(getRCSeq(), getRCGOP(), frameLevel, m_listRCPictures);
}

void TEncRateCtrl::pushPreviousPicture(TEncRcPicture* pic)
{
  // Checked before appending, so the list drops its oldest entry once it holds 33. The list takes
  // ownership of pic, and the current pointer is cleared if it refers to the deleted picture.
  if (m_listRCPictures.size() > RC_MAX_PIC_LIST_SIZE)
  {
    TEncRcPicture* oldest = m_listRCPictures.front();
    m_listRCPictures.pop_front();
    if (oldest == m_encRCPic)
    {
      m_encRCPic = nullptr;
    }
    delete oldest;
  }
  m_listRCPictures.push_back(pic);
}

TEncRcSequence* TEncRateCtrl::getRCSeq() const
{
  assert(m_encRCSeq != nullptr && "m_encRCSeq != NULL");
  return m_encRCSeq;
}

TEncRcGop* TEncRateCtrl::getRCGOP() const
{
  assert(m_encRCGOP != nullptr && "m_encRCGOP != NULL");
  return m_encRCGOP;
}

TEncRcPicture* TEncRateCtrl::getRCPic() const
{
  assert(m_encRCPic != nullptr && "m_encRCPic != NULL");
  return m_encRCPic;
}

double TEncRateCtrl::requireFiniteLambda(double lambda, const char* where)
{
  // RC_INVALID_LAMBDA is finite and passes. Standard output is flushed first so that the log
  // written so far precedes the error message.
  if (!std::isfinite(lambda))
  {
    std::fflush(stdout);
    std::fprintf(stderr, "Internal error: rate control produced a non-finite %s lambda; nothing is coded with it\n",
                 where);
    std::exit(1);
  }
  return lambda;
}
