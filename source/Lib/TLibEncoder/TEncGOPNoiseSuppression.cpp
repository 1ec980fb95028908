// The noise-suppression decision after SAO: whether the noise-suppressed picture replaces
// the reconstruction nowhere, everywhere or block by block, by rate-distortion cost.

#include <cassert>
#include <cstdint>
#include <vector>

#include "TLibCommon/TComBitCounter.h"
#include "TLibCommon/TComNoiseSuppressor.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComSlice.h"
#include "TEncEntropy.h"
#include "TEncGOP.h"
#include "TEncSbac.h"
#include "TEncSlice.h"
#include "TEncTop.h"

namespace
{
// Candidate 0 keeps the reconstruction, 1 filters the whole picture, 2..5 choose per
// block of CTU size >> (candidate - 2).
const int NS_NUM_CANDIDATES = 6;
// Also the offset between a candidate and the index stored in the picture: candidate 3 is stored
// as index 1.
const int NS_FIRST_BLOCK_CANDIDATE = 2;
}  // namespace

// Sums squared error against the original for the reconstruction and for the filtered plane, one
// entry per block in raster order. The filtered plane has no stride parameter because its rows
// must be packed at exactly width samples.
void TEncGOP::measureBlockDistortions(const Pel* org, int orgStride, const Pel* rec, int recStride, const Pel* filtered,
                                      int width, int height, int blockWidth, int blockHeight, int bitDepth,
                                      std::vector<uint64_t>& recSsd, std::vector<uint64_t>& filteredSsd)
{
  // Rounds up so a partial block at the right edge gets its own entry: width 416 with 64-sample
  // blocks gives 479 / 64 = 7 columns, the last 32 samples wide.
  const int perRow = (width + blockWidth - 1) / blockWidth;
  const int rows = (height + blockHeight - 1) / blockHeight;
  // Brings squared errors to the 8-bit scale: at 10 bits the shift is 4, a division by 16. The bit
  // depth must be at least 8, since a negative shift count is undefined.
  const int shift = 2 * (bitDepth - 8);
  recSsd.assign(size_t(perRow) * rows, 0);
  filteredSsd.assign(size_t(perRow) * rows, 0);
  for (int by = 0; by < rows; by++)
  {
    for (int bx = 0; bx < perRow; bx++)
    {
      uint64_t dRec = 0;
      uint64_t dFlt = 0;
      for (int y = by * blockHeight; y < std::min(height, (by + 1) * blockHeight); y++)
      {
        for (int x = bx * blockWidth; x < std::min(width, (bx + 1) * blockWidth); x++)
        {
          const int64_t o = org[y * orgStride + x];
          const int64_t r = o - rec[y * recStride + x];
          const int64_t f = o - filtered[size_t(y) * width + x];
          dRec += uint64_t(r * r);
          dFlt += uint64_t(f * f);
        }
      }
      // The shift is applied to the block sum, not to each sample, so rounding loses less than one
      // unit per block.
      recSsd[size_t(by) * perRow + bx] = dRec >> shift;
      filteredSsd[size_t(by) * perRow + bx] = dFlt >> shift;
    }
  }
}

// Tries the candidates in order, writing each one's choice into the picture symbol so that its
// syntax can be counted, then writes the winner back. On return the symbol holds the winning
// decision and the coder has no output bitstream attached.
int TEncGOP::chooseNoiseSuppression(TComPic* pic, TComSlice* slice, const YuvPlaneBuffers& filtered,
                                    TEncEntropy* entropy, TEncSbac* rdCoder)
{
  TComPicSym* sym = pic->getPicSym();
  const TComPicYuv* org = pic->getPicYuvOrg();
  const TComPicYuv* rec = pic->getPicYuvRec();
  const int width = rec->getWidth(COMPONENT_Y);
  const int height = rec->getHeight(COMPONENT_Y);
  const int ctuSize = int(slice->getSPS()->getCTUSize());
  const int bitDepth = slice->getSPS()->getBitDepth(CHANNEL_TYPE_LUMA);
  const double lambda = slice->getLambdas()[COMPONENT_Y];
  int32_t* flags = sym->getNsBlockDecisions(0);

  std::vector<uint64_t> recSsd;
  std::vector<uint64_t> filteredSsd;
  std::vector<int32_t> blockFlags[NS_NUM_CANDIDATES];
  double bestCost = 0;
  int best = -1;
  for (int c = 0; c < NS_NUM_CANDIDATES; c++)
  {
    const bool blockWise = c >= NS_FIRST_BLOCK_CANDIDATE;
    // With a CTU size of 64, candidates 2, 3, 4 and 5 use blocks of 64, 32, 16 and 8 samples.
    const int block = blockWise ? ctuSize >> (c - NS_FIRST_BLOCK_CANDIDATE) : 0;
    // Candidates 0 and 1 measure the picture as one block, once.
    if (c != 1)
    {
      // Candidate 1 reads the vectors candidate 0 left behind, so those two must stay adjacent and
      // in this order.
      measureBlockDistortions(org->getPlaneOrigin(COMPONENT_Y), org->getStride(COMPONENT_Y),
                              rec->getPlaneOrigin(COMPONENT_Y), rec->getStride(COMPONENT_Y), filtered.luma.data(),
                              width, height, blockWise ? block : width, blockWise ? block : height, bitDepth, recSsd,
                              filteredSsd);
    }
    uint64_t distortion = 0;
    if (blockWise)
    {
      // Guards the copy below, which writes one entry per block into the picture's decision array.
      assert(recSsd.size() <= size_t(pic->getNumberOfCtusInFrame()) * NS_BLOCK_DECISIONS_PER_CTU);
      blockFlags[c].resize(recSsd.size());
      for (size_t b = 0; b < recSsd.size(); b++)
      {
        // Each block is chosen on distortion alone; the flag's rate only enters the cost of the
        // whole candidate. Equal errors keep the reconstruction.
        blockFlags[c][b] = filteredSsd[b] < recSsd[b] ? 1 : 0;
        distortion += blockFlags[c][b] != 0 ? filteredSsd[b] : recSsd[b];
      }
      // The flag writer is given only the picture, so the trial decisions must be in the symbol
      // before the bits are counted.
      std::copy(blockFlags[c].begin(), blockFlags[c].end(), flags);
      sym->setNsEnabledFlag(1);
      sym->setNsCandidateIdx(c - NS_FIRST_BLOCK_CANDIDATE);
    }
    else
    {
      distortion = c == 0 ? recSsd[0] : filteredSsd[0];
      sym->setNsEnabledFlag(0);
      // With block decisions off, this flag alone tells the two picture-wide choices apart: 0
      // keeps the reconstruction, 1 filters everything.
      sym->setNsSecondFlag(uint8_t(c));
    }

    // The bins the slice writer writes for this choice, from slice 0's contexts.
    TComBitCounter counter;
    rdCoder->setOutputBitstream(&counter);
    entropy->setEntropyCoder(rdCoder);
    rdCoder->setAuxPointer(slice->getStats());
    // Run again for every candidate, so that no candidate is costed with contexts adapted by the
    // one before it.
    rdCoder->initSliceContexts(slice);
    rdCoder->resetBitCount();
    TEncSlice::writeNoiseSuppressorFlags(entropy, pic);
    const uint32_t bits = entropy->getNumberOfWrittenBits();
    // The counter is local to this iteration, so the coder must let go of it before it is
    // destroyed.
    rdCoder->setOutputBitstream(nullptr);

    // Strictly lower costs win, so ties keep the earlier candidate.
    const double cost = double(bits) * lambda + double(distortion);
    // The negative index admits the first candidate whatever its cost. With lambda 50, 3 bits and
    // distortion 1000 the cost is 1150.
    if (best < 0 || cost < bestCost)
    {
      best = c;
      bestCost = cost;
    }
  }

  // The symbol still describes the last candidate tried, so the winner's fields and flags have to
  // be restored.
  if (best >= NS_FIRST_BLOCK_CANDIDATE)
  {
    sym->setNsEnabledFlag(1);
    sym->setNsCandidateIdx(best - NS_FIRST_BLOCK_CANDIDATE);
    // Only as many entries as the winner has blocks are rewritten; entries past them keep values
    // from finer candidates.
    std::copy(blockFlags[best].begin(), blockFlags[best].end(), flags);
  }
  else
  {
    sym->setNsEnabledFlag(0);
    sym->setNsSecondFlag(uint8_t(best));
  }
  return best;
}

// Filters a copy of the reconstruction, lets the rate-distortion choice record its result in the
// picture, then applies it. The reconstruction itself must stay unfiltered until the choice is
// made, because the choice measures it.
void TEncGOP::decideNoiseSuppression(TComPic* pic, TComSlice* slice)
{
  const TComSPS& sps = *slice->getSPS();
  const int bitDepth = sps.getBitDepth(CHANNEL_TYPE_LUMA);
  TComNoiseSuppressor::checkSupport(sps.getChromaFormatIdc(), bitDepth);
  TComPicYuv* rec = pic->getPicYuvRec();
  const YuvPlaneBuffers input = TComNoiseSuppressor::copyPicturePlanes(*rec);
  // Starts as a copy of the input so that its planes already have the right sizes.
  YuvPlaneBuffers filtered(input);
  const float sigma = TComNoiseSuppressor::sigmaForSlice(slice->getSliceQp(), slice->isIntra(), bitDepth);
  runNoiseSuppressor(sigma, input, filtered, bitDepth);
  // The returned index is not needed here: the decision travels to the apply step through the
  // picture's own fields.
  chooseNoiseSuppression(pic, slice, filtered, m_pcEntropyCoder, m_encTop->getRDGoOnSbacCoder());
  // The decoder replaces the same parts by the same fields.
  TComNoiseSuppressor::applyDecision(filtered, pic);
}
