/*
 * Decodes a picture slice by slice, then filters, reports and verifies it once its slices are in.
 * The slice step binds the CABAC parser to its bin decoder, cuts the payload into substreams and
 * hands them to the slice decoder, which also receives the picture's ALF record. The picture step
 * reads that record back at the end of the filter chain, so the slices must be decoded first and
 * slice 0 must come before the others. Decoding time builds up over both steps and is cleared when
 * printed, while the hash mismatch and slice error counts outlive the picture.
 */
#include "TDecGop.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "TDecBinCoderCABAC.h"
#include "TDecCu.h"
#include "TDecSbac.h"
#include "TDecSlice.h"
#include "TDecEntropy.h"
#include "TLibCommon/SEI.h"
#include "TLibCommon/TComAdaptiveLoopFilter.h"
#include "TLibCommon/TComCNNLoopFilter.h"
#include "TLibCommon/TComInputBitstream.h"
#include "TLibCommon/TComLoopFilter.h"
#include "TLibCommon/TComNoiseSuppressor.h"
#include "TLibCommon/TComPic.h"
#include "TLibCommon/TComPictureHash.h"
#include "TLibCommon/TComPrediction.h"
#include "TLibCommon/TComSampleAdaptiveOffset.h"
#include "TLibCommon/TComSlice.h"
#include "TLibCommon/TComStats.h"

namespace
{
// Registers (slice type, slice QP) in the stored-context table: the first slot in use
// with that QP loses its new mark, or else the first free slot before it is taken and
// marked new; then the first slot holding that QP is marked invalid for the slice.
void registerStatsSlot(TComSlice* slice, TComStats* stats)
{
  // Intra slices are never registered, and without a table the slice's entry index is left as it
  // is too.
  if (stats == nullptr || slice->isIntra())
  {
    return;
  }
  const int type = int(slice->getSliceType());
  // One pass serves both cases, because the scan stops at the first slot that matches the QP or is
  // free. If every slot is taken by other QPs, the table stays unchanged.
  for (int i = 0; i < NUM_STATS_QP_SLOTS; i++)
  {
    TComStatsSlot& slot = stats->getSlot(type, i);
    if (slot.inUse && slot.qp == slice->getSliceQp())
    {
      slot.isNew = 0;
      break;
    }
    if (!slot.inUse)
    {
      slot.inUse = 1;
      slot.qp = slice->getSliceQp();
      slot.isNew = 1;
      break;
    }
  }
  slice->invalidateStatsEntry();
}
}  // namespace

TDecGop::TDecGop()
{
}

TDecGop::~TDecGop()
{
  // destroy releases the same record, so releaseAlfParams has to accept one that is already
  // released.
  TComAdaptiveLoopFilter::releaseAlfParams(&m_cAlfParam);
}

void TDecGop::init(TDecEntropy* entropyDecoder, TDecSbac* sbacDecoder, TDecBinCABAC* binCabac,
                   TDecCavlc* cavlcDecoder, TDecSlice* sliceDecoder, TComLoopFilter* loopFilter,
                   TComAdaptiveLoopFilter* alf, TComSampleAdaptiveOffset* sao, TComCNNLoopFilter* cnnLoopFilter)
{
  m_pcEntropyDecoder = entropyDecoder;
  m_pcSbacDecoder = sbacDecoder;
  m_pcBinCabac = binCabac;
  m_pcCavlcDecoder = cavlcDecoder;
  m_pcSliceDecoder = sliceDecoder;
  m_pcLoopFilter = loopFilter;
  m_pcAlf = alf;
  m_pcSao = sao;
  m_pcCnnLoopFilter = cnnLoopFilter;
  m_iHashMismatchCount = 0;
}

void TDecGop::destroy()
{
  m_alfStore.release();
  TComAdaptiveLoopFilter::releaseAlfParams(&m_cAlfParam);
}

void TDecGop::decodeSliceOfPicture(TComInputBitstream* bitstream, TComPic* pic, TComStats* stats)
{
  TComSlice* slice = pic->getSlice(pic->getCurrSliceIdx());
  const TComSPS* sps = slice->getSPS();
  assert(m_pcEntropyDecoder != nullptr && m_pcSliceDecoder != nullptr && m_pcLoopFilter != nullptr &&
         m_pcSao != nullptr && m_pcAlf != nullptr && "init wires every decoding object");
  const std::clock_t start = std::clock();

  // The parser forwards its bitstream to the bin decoder, so the bin decoder has to be in place
  // before any substream is attached.
  m_pcSbacDecoder->init(m_pcBinCabac);
  m_pcEntropyDecoder->setEntropyDecoder(m_pcSbacDecoder);
  slice->setStats(stats);
  m_pcEntropyDecoder->setStats(stats);

  pic->getClipParam() = slice->getClipParam();
  // The clipping range is also kept in a global, which each slice overwrites. It must be set
  // before the CTUs are reconstructed.
  g_ClipParam = slice->getClipParam();

  // Substream i of the entry points, the last one taking every bit still unread.
  const uint32_t numSubstreams = slice->getNumberOfSubstreamSizes() + 1;
  // The unique pointers own the substreams, while the second vector only lends raw pointers to the
  // slice decoder. Both must live until decodeSliceCtus returns.
  std::vector<std::unique_ptr<TComInputBitstream>> owned;
  std::vector<TComInputBitstream*> substreams;
  for (uint32_t i = 0; i < numSubstreams; i++)
  {
    // Entry point sizes are in bytes, hence the factor of 8. Sizes of 100 and 50 give three
    // substreams: 800 bits, 400 bits and the rest of the payload.
    const uint32_t bits = i + 1 < numSubstreams ? slice->getSubstreamSize(i) * 8 : bitstream->getNumBitsLeft();
    owned.emplace_back(bitstream->extractSubstream(bits));
    substreams.push_back(owned.back().get());
  }

  // Only the first slice resets the ALF record. The later slices of the picture share it, and a
  // reset there would drop what the earlier ones had parsed.
  if (sps->getUseALF() && pic->getCurrSliceIdx() == 0)
  {
    m_pcAlf->setNumCtusInPic(int(pic->getNumberOfCtusInFrame()));
    TComAdaptiveLoopFilter::releaseAlfParams(&m_cAlfParam);
    m_pcAlf->allocateAlfParams(&m_cAlfParam);
    TComAdaptiveLoopFilter::clearAlfParams(&m_cAlfParam);
  }

  // Must precede the CTU decoding, since the context set-up of the slice uses the entry index to
  // load the stored window shifts.
  slice->lookupStatsEntry();
  // A failed slice is only counted. The slot registration and timing below still run, and the
  // picture can still be filtered and output.
  if (!m_pcSliceDecoder->decodeSliceCtus(substreams.data(), uint32_t(substreams.size()), pic, m_pcSbacDecoder,
                                         &m_cAlfParam))
  {
    m_sliceErrorCount++;
  }
  registerStatsSlot(slice, stats);

  m_dPictureDecodeTime += processSecondsSince(start);
}

void TDecGop::applyNoiseSuppressor(TComPic* pic, const TComSlice* slice)
{
  TComNoiseSuppressor::applyToPicture(pic, slice);
}

// Expects the slices of the picture to be decoded. Each filter works on the result of the one
// before, in the order deblocking, CNN filter, SAO, noise suppression, ALF, so moving a step
// changes the reconstruction and with it the hash.
void TDecGop::runPictureLoopFilters(TComPic* pic)
{
  // The current slice is the one last selected in the picture. Its SPS steers the filters, and its
  // type, QP and reference lists are what the picture line shows.
  TComSlice* slice = pic->getSlice(pic->getCurrSliceIdx());
  const TComSPS* sps = slice->getSPS();
  const std::clock_t t0 = std::clock();

  m_pcLoopFilter->setLFCrossTile(slice->getPPS()->getLoopFilterAcrossTilesEnabledFlag());
  m_pcLoopFilter->deblockPicture(pic);

  std::printf("POC %d cnn loop filter start.\n", slice->getPOC());
  const std::clock_t t1 = std::clock();
  if (sps->getUseCNNLoopFilter())
  {
    assert(m_pcCnnLoopFilter != nullptr && "init wires the CNN loop filter");
    m_pcCnnLoopFilter->filterDecodedPicture(pic);
  }
  std::printf("Total dec cnn done! Time: %.3f sec.\n", processSecondsSince(t1));

  if (sps->getUseSAO())
  {
    // The CTU parameters are resolved for the whole picture before SAO is applied.
    m_pcSao->resolvePictureParams(pic, pic->getPicSym()->getSAOCtuParams());
    m_pcSao->applyToPicture(pic);
    m_pcSao->restoreUnfilteredSamples(pic);
  }
  if (sps->getUseRRCNS())
  {
    applyNoiseSuppressor(pic, slice);
  }
  if (sps->getUseALF())
  {
    // Uses the record filled while the slices were parsed, so it must not be released between the
    // last slice and this point.
    m_alfStore.runDecoderAlfStep(*m_pcAlf, pic, &m_cAlfParam);
  }

  // ATMVP reads the collocated motion at any 4x4 unit, so with it the field stays whole,
  // as the encoder keeps it.
  if (!sps->getUseATMVP())
  {
    pic->compressMotionField();
  }

  const int type = int(slice->getSliceType());
  char letter = type == I_SLICE ? 'I' : type == P_SLICE ? 'P' : 'B';
  if (!slice->isReferenced())
  {
    // A lower-case letter marks a picture that is not used for reference, for example 'b' instead
    // of 'B'.
    letter = char(letter + ('a' - 'A'));
  }
  std::printf("POC %4d TId: %1d ( %c-SLICE, QP%3d ) ", slice->getPOC(), int(slice->getTLayer()), letter,
              slice->getSliceQp());
  m_dPictureDecodeTime += processSecondsSince(t0);
  std::printf("[DT %6.3f] ", m_dPictureDecodeTime);
  // Cleared after printing so that the next picture starts from zero; its slices add to the same
  // field.
  m_dPictureDecodeTime = 0;
  for (int list = 0; list < 2; list++)
  {
    std::printf("[L%d ", list);
    for (int i = 0; i < slice->getNumRefIdx(RefPicList(list)); i++)
    {
      std::printf("%d ", slice->getRefPOC(RefPicList(list), i));
    }
    std::printf("] ");
  }

  if (m_bCheckPictureHash)
  {
    SEIMessages hashes = selectSeiMessagesByType(pic->getSEIs(), SEI::DECODED_PICTURE_HASH);
    const SEIDecodedPictureHash* hash =
        hashes.empty() ? nullptr : static_cast<const SEIDecodedPictureHash*>(hashes.front());
    if (hashes.size() > 1)
    {
      std::printf("Warning: Got multiple decoded picture hash SEI messages. Using first.");
    }
    const int bitDepths[MAX_NUM_CHANNEL_TYPE] = { sps->getBitDepth(CHANNEL_TYPE_LUMA),
                                                  sps->getBitDepth(CHANNEL_TYPE_CHROMA) };
    // Runs after the last filter, because the hash covers the finished reconstruction. A null hash
    // is passed on and reported as unknown.
    verifyPictureHash(*pic->getPicYuvRec(), hash, bitDepths, m_iHashMismatchCount);
  }
  std::printf("\n");

  // The output flag comes from slice 0, not from the current slice used above.
  pic->setOutputMark(pic->getSlice(0)->getPicOutputFlag());
  pic->setReconMark(true);
  // The inter KLT of later pictures searches the sub-sample phases of the filtered picture.
  if (sps->getUseInterKLT())
  {
    m_pcSliceDecoder->getCuDecoder()->getPrediction()->buildSubSampleReferencePictures(pic);
  }
}

void TDecGop::verifyPictureHash(const TComPicYuv& pic, const SEIDecodedPictureHash* hash,
                                const int bitDepths[MAX_NUM_CHANNEL_TYPE], int& mismatchCount, FILE* out)
{
  const char* name = "";
  std::vector<uint8_t> digest;
  int bytesPerComponent = 0;
  if (hash != nullptr)
  {
    switch (hash->m_method)
    {
    case HASHTYPE_MD5:
      name = "MD5";
      bytesPerComponent = computePictureMd5(pic, digest, bitDepths);
      break;
    case HASHTYPE_CRC:
      name = "CRC";
      bytesPerComponent = computePictureCrc(pic, digest, bitDepths);
      break;
    // Any method other than MD5 and CRC is treated as a checksum.
    default:
      name = "Checksum";
      bytesPerComponent = computePictureChecksum(pic, digest, bitDepths);
      break;
    }
  }
  const char* status = "(unk)";
  if (hash != nullptr)
  {
    // Vector equality compares the lengths as well as the bytes, so a truncated digest counts as a
    // mismatch.
    status = hash->m_pictureHash == digest ? "(OK)" : "(***ERROR***)";
  }
  const std::string computed = hash != nullptr ? digestToHexString(digest, bytesPerComponent) : std::string();
  std::fprintf(out, "[%s:%s,%s] ", name, computed.c_str(), status);
  if (hash != nullptr && hash->m_pictureHash != digest)
  {
    mismatchCount++;
    std::fprintf(out, "[rx%s:%s] ", name, digestToHexString(hash->m_pictureHash, bytesPerComponent).c_str());
  }
}
