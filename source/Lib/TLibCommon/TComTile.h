#pragma once
// One tile of the picture's tile layout, in CTUs.

#include <cstdint>

class TComTile
{
public:
  TComTile() {}
  virtual ~TComTile() {}

  uint32_t getTileWidthInCtus() const { return m_tileWidthInCtus; }
  void setTileWidthInCtus(uint32_t width) { m_tileWidthInCtus = width; }
  uint32_t getTileHeightInCtus() const { return m_tileHeightInCtus; }
  void setTileHeightInCtus(uint32_t height) { m_tileHeightInCtus = height; }
  // Frame CTU column of the tile's last column, frame CTU row of its last row.
  uint32_t getRightEdgePosInCtus() const { return m_rightEdgePosInCtus; }
  void setRightEdgePosInCtus(uint32_t column) { m_rightEdgePosInCtus = column; }
  uint32_t getBottomEdgePosInCtus() const { return m_bottomEdgePosInCtus; }
  void setBottomEdgePosInCtus(uint32_t row) { m_bottomEdgePosInCtus = row; }
  // Raster address of the tile's top-left CTU.
  uint32_t getFirstCtuRsAddr() const { return m_firstCtuRsAddr; }
  void setFirstCtuRsAddr(uint32_t addr) { m_firstCtuRsAddr = addr; }

private:
  uint32_t m_tileWidthInCtus = 0;
  uint32_t m_tileHeightInCtus = 0;
  uint32_t m_rightEdgePosInCtus = 0;
  uint32_t m_bottomEdgePosInCtus = 0;
  uint32_t m_firstCtuRsAddr = 0;
};
