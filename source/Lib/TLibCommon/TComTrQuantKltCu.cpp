// TComTrQuant: the template-matching KLT steps for the block of a CU. The block records
// of the searches are taken from the CU, its picture (reconstruction, coded map, tiles,
// phase pictures of the references), its slice and its parameter sets.

#include "TComTrQuant.h"

#include "TComDataCU.h"
#include "TComPic.h"
#include "TComRom.h"
#include "TComYuv.h"

namespace
{
// The top-left luma sample of the block at partIdx. Partition indices count from the
// CU's first partition (z-order as if the CU's top-left corner were the CTU's): the
// encoder's CU records own their arrays, and the decoder's views of a CTU record start
// theirs at the CU, so the transform unit of either gives its index relative to the CU.
void blockPosition(const TComDataCU& cu, uint32_t partIdx, int& x, int& y)
{
  const uint32_t raster = ZscanToRasterTable[partIdx];
  x = int(cu.getCUPelX() + RasterToPelTables[0][raster]);
  y = int(cu.getCUPelY() + RasterToPelTables[1][raster]);
}

// The picture geometry that both searches read.
template <typename Info> void fillPictureGeometry(const TComDataCU& cu, uint32_t partIdx, Info& info)
{
  const TComSPS& sps = *cu.getSlice()->getSPS();
  const TComPicYuv* rec = cu.getPic()->getPicYuvRec();
  info.recOrigin = rec->getPlaneOrigin(COMPONENT_Y);
  info.recStride = rec->getStride(COMPONENT_Y);
  info.picWidth = sps.getPicWidthInLumaSamples();
  info.picHeight = sps.getPicHeightInLumaSamples();
  info.ctuSize = int(sps.getCTUSize());
  info.bitDepth = sps.getBitDepth(CHANNEL_TYPE_LUMA);
  blockPosition(cu, partIdx, info.blockX, info.blockY);
}

// The intra search's view of a CU's block, with a copy of the CTU's coded map.
struct IntraCuBlock
{
  KltIntraBlockInfo info;
  uint8_t codedMap[TComPic::CODED_MAP_SIZE * TComPic::CODED_MAP_SIZE];

  IntraCuBlock(const TComDataCU& cu, uint32_t partIdx)
  {
    fillPictureGeometry(cu, partIdx, info);
    const TComPic& pic = *cu.getPic();
    const int S = info.ctuSize;
    const uint32_t ctuAddr = cu.getCtuRsAddr();
    const uint32_t widthInCtus = pic.getFrameWidthInCtus();
    info.ctuX = int(ctuAddr % widthInCtus) * S;
    info.ctuY = int(ctuAddr / widthInCtus) * S;
    const TComPicSym& picSym = *pic.getPicSym();
    const TComTile& tile = *picSym.getTComTile(picSym.getTileIdxMap(ctuAddr));
    info.tileX0 = int(tile.getRightEdgePosInCtus() + 1 - tile.getTileWidthInCtus()) * S;
    info.tileY0 = int(tile.getBottomEdgePosInCtus() + 1 - tile.getTileHeightInCtus()) * S;
    info.tileX1 = std::min(info.picWidth, int(tile.getRightEdgePosInCtus() + 1) * S);
    info.tileY1 = std::min(info.picHeight, int(tile.getBottomEdgePosInCtus() + 1) * S);
    const int units = S / 4;
    for (int v = 0; v < units; v++)
    {
      for (int u = 0; u < units; u++)
      {
        codedMap[v * units + u] = pic.getCodedMap(uint32_t(u), uint32_t(v));
      }
    }
    info.codedMap = codedMap;
    info.codedMapStride = units;
  }
};

// The inter search's view of a CU's block: its motion and the phase pictures of the
// slice's references (which live while the search runs).
struct InterCuBlock
{
  static const int NUM_PHASES = TComPic::NUM_QUARTER_PHASES * TComPic::NUM_QUARTER_PHASES;

  KltInterBlockInfo info;
  KltInterReference refs[2][MAX_NUM_REF];
  TComPicYuv* phases[2][MAX_NUM_REF][NUM_PHASES];

  InterCuBlock(const TComDataCU& cu, uint32_t partIdx)
  {
    fillPictureGeometry(cu, partIdx, info);
    const TComSlice& slice = *cu.getSlice();
    info.currentPoc = slice.getPOC();
    for (int list = 0; list < 2; list++)
    {
      const RefPicList refList = RefPicList(list);
      info.numRefIdx[list] = slice.getNumRefIdx(refList);
      for (int r = 0; r < info.numRefIdx[list]; r++)
      {
        const TComPic* ref = slice.getRefPic(refList, r);
        for (int p = 0; p < NUM_PHASES; p++)
        {
          phases[list][r][p] = ref->getPhasePicture(p / TComPic::NUM_QUARTER_PHASES, p % TComPic::NUM_QUARTER_PHASES);
          assert(phases[list][r][p] && "the references of an inter-KLT slice carry their phase pictures");
        }
        refs[list][r].poc = slice.getRefPOC(refList, r);
        refs[list][r].phasePictures = phases[list][r];
      }
      info.refs[list] = refs[list];
      TComDataCU::getMvField(&cu, partIdx, refList, info.motion[list]);
    }
  }
};
}  // namespace

void TComTrQuant::buildIntraKltTemplate(const TComDataCU* cu, uint32_t partIdx, int blockSize, int templateSize)
{
  const IntraCuBlock block(*cu, partIdx);
  buildIntraKltTemplate(block.info, blockSize, templateSize);
}

void TComTrQuant::searchIntraKltCandidates(const TComDataCU* cu, uint32_t partIdx, int blockSize, int templateSize)
{
  const IntraCuBlock block(*cu, partIdx);
  searchIntraKltCandidates(block.info, blockSize, templateSize);
}

void TComTrQuant::buildInterKltPatch(const TComDataCU* cu, uint32_t partIdx, const TComYuv* prediction,
                                     int blockSize, int templateSize)
{
  KltInterBlockInfo info;
  fillPictureGeometry(*cu, partIdx, info);
  buildInterKltPatch(info, prediction->getPartSampleAddr(COMPONENT_Y, partIdx),
                     int(prediction->getWidth(COMPONENT_Y)), blockSize, templateSize);
}

void TComTrQuant::searchInterKltCandidates(const TComDataCU* cu, uint32_t partIdx, int blockSize, int templateSize)
{
  const InterCuBlock block(*cu, partIdx);
  searchInterKltCandidates(block.info, blockSize, templateSize);
}

bool TComTrQuant::predictIntraKltBlock(const TComDataCU* cu, uint32_t partIdx, int blockSize, Pel* prediction,
                                       int predictionStride, bool& useKlt)
{
  const int templateSize = g_kltIntraTemplateSize[kltSizeIndex(blockSize)];
  buildIntraKltTemplate(cu, partIdx, blockSize, templateSize);
  searchIntraKltCandidates(cu, partIdx, blockSize, templateSize);
  int numCandidates = 0;
  useKlt = false;
  if (!predictFromKltCandidates(prediction, predictionStride, blockSize, numCandidates) || numCandidates == 0)
  {
    return false;
  }
  useKlt = prepareIntraKlt(prediction, predictionStride, blockSize);
  return true;
}
