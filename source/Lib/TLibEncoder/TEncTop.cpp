/*
 * Builds the encoder, feeds it pictures and takes it down again. create allocates the tools and
 * coder sets, then init fills the parameter sets and connects the tools, which has to happen
 * before the first picture because picture buffers are created from those sets. encodeFrame and
 * encodeFieldPair copy each input into a buffer from obtainPictureBuffer and hand the waiting
 * pictures to the GOP encoder once enough have arrived. They share the picture list, the last POC
 * and the count of waiting pictures. deletePictureBuffers frees the pictures, and destroy releases
 * the rest.
 */
#include "TEncTop.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "TLibCommon/TComRom.h"
#include "TLibCommon/TComUtils.h"
#include "TEncCavlc.h"

TEncTop::TEncTop()
{
}

// destroy sets the pointer to null after deleting the coder, and deleting null does nothing, so
// the destructor works whether or not destroy has run.
TEncTop::~TEncTop()
{
  delete m_cavlcCoder;
}

// Allocates according to the configuration, so the settings have to be final before this call. The
// SAO, ALF and size settings must also stay unchanged until destroy, which tests the same switches
// to decide what to release.
void TEncTop::create()
{
  initGlobalTables();
  m_cGOPEncoder.create();

  const ChromaFormat format = getChromaFormatIdc();
  const uint32_t ctuSize = getMaxCUWidth();
  m_cSliceEncoder.create(getSourceWidth(), getSourceHeight(), format, ctuSize, getMaxCUHeight(),
                         uint8_t(getMaxTotalCUDepth()));
  m_cCuEncoder.create(uint8_t(getMaxTotalCUDepth()), ctuSize, getMaxCUHeight(), format);

  if (getUseSAO())
  {
    m_cEncSAO.create(getSourceWidth(), getSourceHeight(), format, ctuSize, ctuSize, getMaxTotalCUDepth(),
                     uint32_t(getSaoOffsetBitShift(CHANNEL_TYPE_LUMA)),
                     uint32_t(getSaoOffsetBitShift(CHANNEL_TYPE_CHROMA)));
    m_cEncSAO.allocateEncoderData(getSaoCtuBoundary());
  }
  if (getAdaptiveQpSelection())
  {
    // Slice QP offsets of adaptive QP selection start at 0 below QP 17 and 1 from it.
    m_cTrQuant.resetSliceQpOffsets();
  }
  m_cLoopFilter.create(getMaxTotalCUDepth());

  // Blocks of the CTU size. Missing model files end the run here, before any output.
  m_cCNNLoopFilter.create(getSourceWidth(), getSourceHeight(), format, int(ctuSize), int(ctuSize),
                          getMaxTotalCUDepth());
  if (TEncCfg::getCNNLoopFilter() && cnnLoopFilterRunsNetwork(getDLFramework()))
  {
    checkCnnLoopFilterModelFiles(getCNNModelPrefix());
  }

  if (getRateControl())
  {
    m_cRateCtrl.init(getFramesToBeEncoded(), getTargetBitrate(),
                     rateControlFrameRate(getFrameRate(), getTemporalSubsampleRatio()), getGOPSize(),
                     getSourceWidth(), getSourceHeight(), int(ctuSize), int(getMaxCUHeight()),
                     getKeepHierarchicalBit(), getUseLCUSeparateModel(), &m_GOPList[0]);
  }

  createRdCoderSets();
  if (m_cavlcCoder == nullptr)
  {
    m_cavlcCoder = new TEncCavlc();
  }
  m_cSbacCoder.init(&m_cBinCoderCABAC);
  m_cRDGoOnSbacCoder.init(&m_cRDGoOnBinCoderCounter);

  if (getALF())
  {
    // Unequal depths are refused by the application's parameter checks.
    assert(getBitDepth(CHANNEL_TYPE_LUMA) == getBitDepth(CHANNEL_TYPE_CHROMA));
    m_cAdaptiveLoopFilter.create(getSourceWidth(), getSourceHeight(), format, int(ctuSize), int(ctuSize),
                                 int(getMaxTotalCUDepth()), getBitDepth(CHANNEL_TYPE_LUMA),
                                 getBitDepth(CHANNEL_TYPE_CHROMA));
  }

  setSpsToolFlags();
}

// Runs at the end of create, so these switches are already in the SPS when init calls fillSps.
void TEncTop::setSpsToolFlags()
{
  m_cSPS.setUseIntra4TapFilter(getIntraFourTapFilter());
  m_cSPS.setUseIntraBoundaryFilter(getIntraBoundaryFilter());
  m_cSPS.setUseBIO(getBIO());
  m_cSPS.setUseDMVR(getDMVR());
  m_cSPS.setUseNSST(getNSST());
}

// Builds one coder per width class, height class and slot, each bound to a bin counter of its own,
// so that states kept in one slot do not disturb another. A CTU size of 128 gives 7 - 1 = 6
// classes per direction, hence 36 width and height pairs.
void TEncTop::createRdCoderSets()
{
  // Classes 4, 8, ..., CTUSize per direction: log2(CTUSize) - 1 of them.
  m_numRDCoderClasses = int(g_aucConvertToBit[getMaxCUWidth()]) + 1;
  const int n = m_numRDCoderClasses;
  m_ppppcRDSbacCoder = new TEncSbac***[n];
  m_ppppcBinCoderCABAC = new TEncBinCABACCounter***[n];
  for (int w = 0; w < n; w++)
  {
    m_ppppcRDSbacCoder[w] = new TEncSbac**[n];
    m_ppppcBinCoderCABAC[w] = new TEncBinCABACCounter**[n];
    for (int h = 0; h < n; h++)
    {
      m_ppppcRDSbacCoder[w][h] = new TEncSbac*[NUM_RD_CODER_SLOTS];
      m_ppppcBinCoderCABAC[w][h] = new TEncBinCABACCounter*[NUM_RD_CODER_SLOTS];
      for (int s = 0; s < NUM_RD_CODER_SLOTS; s++)
      {
        m_ppppcBinCoderCABAC[w][h][s] = new TEncBinCABACCounter();
        m_ppppcRDSbacCoder[w][h][s] = new TEncSbac();
        m_ppppcRDSbacCoder[w][h][s]->init(m_ppppcBinCoderCABAC[w][h][s]);
      }
    }
  }
}

// The loops use the class count stored at creation, so they match what was allocated. The null
// test makes a repeated call, or one without a prior create, do nothing.
void TEncTop::destroyRdCoderSets()
{
  if (m_ppppcRDSbacCoder == nullptr)
  {
    return;
  }
  const int n = m_numRDCoderClasses;
  for (int w = 0; w < n; w++)
  {
    for (int h = 0; h < n; h++)
    {
      for (int s = 0; s < NUM_RD_CODER_SLOTS; s++)
      {
        // The coder goes before the bin counter it was initialised with, so it never holds a
        // pointer to a deleted object.
        delete m_ppppcRDSbacCoder[w][h][s];
        delete m_ppppcBinCoderCABAC[w][h][s];
      }
      delete[] m_ppppcRDSbacCoder[w][h];
      delete[] m_ppppcBinCoderCABAC[w][h];
    }
    delete[] m_ppppcRDSbacCoder[w];
    delete[] m_ppppcBinCoderCABAC[w];
  }
  delete[] m_ppppcRDSbacCoder;
  delete[] m_ppppcBinCoderCABAC;
  m_ppppcRDSbacCoder = nullptr;
  m_ppppcBinCoderCABAC = nullptr;
  m_numRDCoderClasses = 0;
}

// Undoes create and init, with the global tables released last. The pictures in m_cListPic are not
// touched here; deletePictureBuffers frees those.
void TEncTop::destroy()
{
  m_cGOPEncoder.releaseAlfParamSets();
  m_cSliceEncoder.destroy();
  m_cCuEncoder.destroy();
  if (getUseSAO())
  {
    m_cEncSAO.releaseEncoderData();
    m_cEncSAO.destroy();
  }
  m_cLoopFilter.destroy();
  if (getALF())
  {
    m_cAdaptiveLoopFilter.destroy();
  }
  // The CNN loop filter's picture is released with that module.
  m_cRateCtrl.destroy();
  if (m_cSearch.isInitialized())  // create without init leaves it bare
  {
    m_cSearch.destroy();
  }
  destroyRdCoderSets();
  delete m_cavlcCoder;
  m_cavlcCoder = nullptr;
  // The picture exists only if init made it for BBR. Clearing the pointer keeps the SPS from
  // referring to deleted memory.
  if (TComPic* background = m_cSPS.getPicBg())
  {
    background->destroy();
    delete background;
    m_cSPS.setPicBg(nullptr);
  }
  destroyGlobalTables();
}

// The SPS is filled first because the background picture and the quantiser setup read it. The
// search receives the coder sets by pointer, so create must have built them. Scaling lists come
// last, once m_cTrQuant is configured.
void TEncTop::init(bool isFieldCoding)
{
  fillSps();
  if (m_cSPS.getUseBBR())
  {
    TComPic* background = new TComPic();
    background->create(m_cSPS, m_cPPS, nullptr, nullptr);
    background->getPicYuvRec()->clearPlanes();
    background->createSpliceIdx();
    // From here on the SPS holds the sole pointer to this picture, and destroy deletes it through
    // that pointer.
    m_cSPS.setPicBg(background);
  }
  fillVps();
  m_cRdCost.setCostMode(getCostMode());
  fillPps();
  buildRpsList(isFieldCoding);
  fillPpsTiles();

  m_cGOPEncoder.init(this);
  m_cSliceEncoder.init(this);
  m_cCuEncoder.init(this);

  m_cTrQuant.configure(int(m_cSPS.getCTUSize()), getKLT(), getUseRDOQ(), getUseRDOQTS(), getUseSelectiveRDOQ(),
                       true, getUseTransformSkipFast(), getAdaptiveQpSelection());
  m_cSearch.init(this, &m_cTrQuant, getSearchRange(), getBipredSearchRange(), getFastSearch(), getMaxCUWidth(),
                 getMaxCUHeight(), getMaxTotalCUDepth(), &m_cEntropyCoder, &m_cRdCost, m_ppppcRDSbacCoder,
                 &m_cRDGoOnSbacCoder);

  setupScalingLists();
}

// Prepares the quantiser tables for the chosen scaling list mode and sets the presence flags to
// match. An unreadable list file or an unknown mode ends the process.
void TEncTop::setupScalingLists()
{
  int maxLog2TrDynamicRange[MAX_NUM_CHANNEL_TYPE];
  int bitDepths[MAX_NUM_CHANNEL_TYPE];
  for (int ch = 0; ch < MAX_NUM_CHANNEL_TYPE; ch++)
  {
    bitDepths[ch] = m_cSPS.getBitDepth(ChannelType(ch));
    // With extended precision, 10-bit video gets max(15, 16) = 16 and 8-bit video max(15, 14) =
    // 15. Without it the range is 15 at any depth.
    maxLog2TrDynamicRange[ch] = getExtendedPrecisionProcessingFlag() ? std::max(15, bitDepths[ch] + 6) : 15;
  }

  TComScalingList& scalingList = m_cSPS.getScalingList();
  switch (getUseScalingListId())
  {
  case SCALING_LIST_OFF:
    // Flat tables use no lists, so this case returns before the list tables and the predictor
    // search.
    m_cTrQuant.fillFlatQuantTables(maxLog2TrDynamicRange, bitDepths);
    m_cTrQuant.setScalingListEnabled(false);
    m_cSPS.setScalingListPresentFlag(false);
    m_cPPS.setScalingListPresentFlag(false);
    return;
  case SCALING_LIST_DEFAULT:
    scalingList.resetToDefaults();
    m_cSPS.setScalingListPresentFlag(false);
    m_cPPS.setScalingListPresentFlag(false);
    break;
  case SCALING_LIST_FILE_READ:
    scalingList.resetToDefaults();
    // A true result means failure.
    if (scalingList.readFromFile(getScalingListFile().c_str()))
    {
      // The reader has printed the reason.
      std::fflush(stdout);
      std::exit(1);
    }
    scalingList.fillMissingWithDefaults();
    // A file that merely repeats the default lists is signalled like the default mode, without
    // sending any lists.
    m_cSPS.setScalingListPresentFlag(scalingList.differsFromDefault());
    m_cPPS.setScalingListPresentFlag(false);
    break;
  default:
    std::printf("error : ScalingList == %d not supported\n", int(getUseScalingListId()));
    std::fflush(stdout);
    std::exit(1);
  }
  m_cTrQuant.fillScalingListQuantTables(scalingList, maxLog2TrDynamicRange, bitDepths);
  m_cTrQuant.setScalingListEnabled(true);

  for (uint32_t sizeId = 0; sizeId < SCALING_LIST_SIZE_NUM; sizeId++)
  {
    // At 32x32 only every third list id is visited, starting with 0; the other sizes visit each
    // one.
    const uint32_t step = sizeId == SCALING_LIST_32x32 ? 3 : 1;
    for (uint32_t listId = 0; listId < SCALING_LIST_NUM; listId += step)
    {
      // The search needs the final list contents, so it runs after the defaults or the file have
      // been applied.
      scalingList.findPredictorList(sizeId, listId);
    }
  }
}

// Frees every picture the encoder created for its list. Clearing the list afterwards leaves no
// dangling pointers behind.
void TEncTop::deletePictureBuffers()
{
  for (TComPic* pic : m_cListPic)
  {
    pic->destroy();
    delete pic;
  }
  m_cListPic.clear();
}

// Returns a buffer for the next input picture and counts that picture as received. The list grows
// up to its capacity, then buffers are reused: a GOP size of 8 and a decoded picture buffering of
// 5 allow 8 + 5 + 2 = 15 pictures.
void TEncTop::obtainPictureBuffer(TComPic*& pic)
{
  // Both the search for a free picture and the fallback to the last one rely on ascending POC
  // order.
  TComSlice::sortPicListByPOC(m_cListPic);

  const int capacity = getGOPSize() + getMaxDecPicBuffering(MAX_TLAYER - 1) + 2;
  if (int(m_cListPic.size()) < capacity)
  {
    // Adaptive QP needs the derived picture type, because the encoding methods cast the buffer
    // back to it before the pre-analysis.
    if (getAdaptiveQP())
    {
      TEncPic* encPic = new TEncPic();
      encPic->create(m_cSPS, m_cPPS, m_cPPS.getMaxCuDQPDepth() + 1, &m_upsamplingNet, &m_downscalingNet);
      pic = encPic;
    }
    else
    {
      pic = new TComPic();
      pic->create(m_cSPS, m_cPPS, &m_upsamplingNet, &m_downscalingNet);
    }
    m_cListPic.push_back(pic);
  }
  else
  {
    // The first picture (lowest POC) no longer used for reference; the highest POC when
    // every picture still is.
    pic = m_cListPic.back();
    for (TComPic* candidate : m_cListPic)
    {
      if (!candidate->getSlice(0)->isReferenced())
      {
        pic = candidate;
        break;
      }
    }
  }

  // A reused buffer still carries the marks of its former picture, so reconstruction and border
  // extension are reset. POCs follow the order of arrival.
  pic->setReconMark(false);
  m_iPOCLast++;
  m_iNumPicRcvd++;
  pic->getSlice(0)->setPOC(m_iPOCLast);
  pic->getPicYuvRec()->setBorderExtension(false);
}

// Takes at most one new picture and codes a group when one is complete. A null org adds nothing,
// which lets a caller flush what is waiting; with a non-null org, trueOrg must be valid too.
// numEncoded is 0 while pictures are only being collected.
void TEncTop::encodeFrame(bool flush, TComPicYuv* org, TComPicYuv* trueOrg, InputColourSpaceConversion snrCsc,
                          std::list<TComPicYuv*>& recList, std::list<AccessUnitList>& accessUnits, int& numEncoded,
                          TComStats* stats)
{
  if (org != nullptr)
  {
    TComPic* pic = nullptr;
    obtainPictureBuffer(pic);
    org->copyTo(pic->getPicYuvOrg(), MAX_NUM_COMPONENT, true);
    trueOrg->copyTo(pic->getPicYuvTrueOrg(), MAX_NUM_COMPONENT, true);
    if (getAdaptiveQP())
    {
      TEncPic* encPic = dynamic_cast<TEncPic*>(pic);
      assert(encPic != nullptr);
      m_cPreanalyzer.analyse(encPic);
    }
  }

  // The first picture is coded alone, then whole GOPs, and on flush whatever is pending.
  if (m_iNumPicRcvd == 0 || (!flush && m_iPOCLast != 0 && m_iNumPicRcvd != getGOPSize() && getGOPSize() != 0))
  {
    // With a GOP size of 8, POC 0 is coded at once, POCs 1 to 7 return here and POC 8 completes
    // the group. A flush with 3 pictures waiting codes those 3, and one with none waiting returns
    // here. A GOP size of 0 codes on each call.
    numEncoded = 0;
    return;
  }

  TEncRcGop* rcGop = nullptr;
  if (getRateControl())
  {
    // This object lives for a single group. The rate control's pointer is reset once it is
    // deleted, so no stale one remains.
    rcGop = new TEncRcGop();
    rcGop->create(&m_cRateCtrl, m_iNumPicRcvd);
    m_cRateCtrl.setRCGOP(rcGop);
  }

  m_gopCoder->encodePictureGroup(m_iPOCLast, m_iNumPicRcvd, m_cListPic, recList, accessUnits, false, false, snrCsc,
                                 getPrintFrameMSE(), getPrintMSSSIM(), stats);

  if (rcGop != nullptr)
  {
    rcGop->destroy();
    delete rcGop;
    m_cRateCtrl.setRCGOP(nullptr);
  }

  // The count is handed out before it is cleared, since the clearing starts the next group.
  numEncoded = m_iNumPicRcvd;
  m_iNumPicRcvd = 0;
  m_uiNumAllPicCoded += uint32_t(numEncoded);
}

// Copies every second row by doubling the source stride, beginning at row 0 for the top field and
// row 1 for the bottom field. From 1080 rows each field gets 540, the bottom one rows 1, 3, up to
// 1079. Strides count samples, so they are multiplied by the sample size to give bytes.
void TEncTop::copyFieldRows(const TComPicYuv* frame, TComPicYuv* field, bool isTopField)
{
  for (int c = 0; c < frame->getNumberValidComponents(); c++)
  {
    const ComponentID comp = ComponentID(c);
    const int width = frame->getWidth(comp);
    const int fieldHeight = frame->getHeight(comp) / 2;
    const int frameStride = frame->getStride(comp);
    const Pel* src = frame->getPlaneOrigin(comp) + (isTopField ? 0 : frameStride);
    copyBlockBytes(field->getPlaneOrigin(comp), int(field->getStride(comp) * sizeof(Pel)), src,
                   int(2 * frameStride * sizeof(Pel)), int(width * sizeof(Pel)), fieldHeight);
  }
}

// Splits one frame into two field pictures with consecutive POCs and may code a group after either
// of them, so numEncoded adds up over both passes.
void TEncTop::encodeFieldPair(bool flush, TComPicYuv* org, TComPicYuv* trueOrg, InputColourSpaceConversion snrCsc,
                              std::list<TComPicYuv*>& recList, std::list<AccessUnitList>& accessUnits,
                              int& numEncoded, bool isTff, TComStats* stats)
{
  numEncoded = 0;
  for (int field = 0; field < 2; field++)
  {
    if (org != nullptr)
    {
      TComPic* pic = nullptr;
      obtainPictureBuffer(pic);
      // Both fields share one full-height output picture, so it is added with the second field
      // only. The list grows to the GOP size plus one, after which the front picture moves to the
      // back for reuse.
      if (field == 1)
      {
        TComPicYuv* rec = nullptr;
        if (int(recList.size()) < getGOPSize() + 1)
        {
          rec = new TComPicYuv();
          rec->create(getSourceWidth(), getSourceHeight(), getChromaFormatIdc(), getMaxCUWidth(), getMaxCUHeight(),
                      getMaxTotalCUDepth(), true);
        }
        else
        {
          rec = recList.front();
          recList.pop_front();
        }
        recList.push_back(rec);
      }
      pic->getSlice(0)->setPOC(m_iPOCLast);
      // With isTff set, the first pass takes the top field and the second the bottom field;
      // without it the order is reversed.
      const bool isTopField = isTff == (field == 0);
      copyFieldRows(org, pic->getPicYuvOrg(), isTopField);
      copyFieldRows(trueOrg, pic->getPicYuvTrueOrg(), isTopField);
      pic->setTopField(isTopField);
      if (getAdaptiveQP())
      {
        TEncPic* encPic = dynamic_cast<TEncPic*>(pic);
      assert(encPic != nullptr);
      m_cPreanalyzer.analyse(encPic);
      }
    }

    // m_iPOCLast / 2 is 0 for POCs 0 and 1, so the two fields of the first frame are coded one at
    // a time and that call reports 2 pictures. Later fields wait for a full group. A flush waits
    // for the second pass, so that both fields of the last frame are included.
    if (m_iNumPicRcvd > 0 && ((flush && field == 1) || m_iPOCLast / 2 == 0 || m_iNumPicRcvd == getGOPSize()))
    {
      m_gopCoder->encodePictureGroup(m_iPOCLast, m_iNumPicRcvd, m_cListPic, recList, accessUnits, true, isTff,
                                     snrCsc, getPrintFrameMSE(), getPrintMSSSIM(), stats);
      numEncoded += m_iNumPicRcvd;
      m_uiNumAllPicCoded += uint32_t(m_iNumPicRcvd);
      m_iNumPicRcvd = 0;
    }
  }
}
