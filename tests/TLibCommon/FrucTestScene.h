#pragma once
// A scene with one known translation for the FRUC tests: a B picture between two
// references that show its texture shifted by the true motion in opposite directions.

#include "InterTestScene.h"

namespace vextest
{
// The true motion of the scene: 3 samples right and 2 down, in 1/16 sample.
const MotionVector kTrue(48, 32);

inline int texture(int x, int y)
{
  return (x * 7 + y * 13 + ((x * y) >> 3)) % 200 + 20;
}

// A B picture at POC 4 (by default 256 x 64 samples in 16 x 16 CTUs, FRUC sub-blocks of
// the nominal size), between a list-0 reference at POC 0 and a list-1 reference at POC 8;
// the current reconstruction is the texture, the list-0 reference shows it kTrue earlier
// and the list-1 reference kTrue later.
struct FrucScene
{
  explicit FrucScene(int frucSwitch = 1, SliceType type = B_SLICE, int width = 256, int height = 64,
                     uint32_t ctuSize = 16, int refineDepth = 0)
    : s(width, height, ctuSize, CHROMA_420, type, 4, [frucSwitch, refineDepth](TComSPS& sps, TComPPS&) {
        sps.setUseFRUCMgrMode(frucSwitch);
        sps.setFRUCRefineFilter(0);
        sps.setFRUCRefineRange(8 * 16);
        sps.setFRUCSmallBlkRefineDepth(refineDepth);
      })
  {
    TComPrediction::resetFrucStoredTemplateResult();
    const int dx = kTrue.getHor() / 16;
    const int dy = kTrue.getVer() / 16;
    auto gen = [](int ox, int oy) {
      return [ox, oy](ComponentID c, int x, int y) { return c == COMPONENT_Y ? texture(x + ox, y + oy) : 128; };
    };
    ref0 = s.addReference(REF_PIC_LIST_0, 0, gen(-dx, -dy));
    if (type == B_SLICE)
    {
      ref1 = s.addReference(REF_PIC_LIST_1, 8, gen(dx, dy));
    }
    vextest::fillPicture(s.cur.pic.getPicYuvRec(), gen(0, 0));
  }
  // The true motion in list 0 and its mirror in list 1 (when the slice has one).
  MvRefPair trueMotion(RefPicList l) const
  {
    return l == REF_PIC_LIST_0 ? MvRefPair(kTrue, ref0)
           : ref1 >= 0         ? MvRefPair(MotionVector(-kTrue.getHor(), -kTrue.getVer()), ref1)
                               : MvRefPair();
  }
  // A FRUC merge CU at CTU addr; its left neighbour (CTU addr - 1) carries the true
  // motion as a candidate.
  TComDataCU* cu(uint32_t addr, int mode, bool neighbourMotion = true)
  {
    if (neighbourMotion && addr % 16 != 0)
    {
      s.interCtu(addr - 1, trueMotion(REF_PIC_LIST_0), trueMotion(REF_PIC_LIST_1));
    }
    TComDataCU* c = s.interCtu(addr, MvRefPair(MotionVector(5, 5), ref0));
    c->setMergeFlagSubParts(1, 0);
    c->setFRUCMgrModeSubParts(uint8_t(mode));
    return c;
  }
  static MvRefPair motion(const TComDataCU* c, RefPicList l, uint32_t part = 0)
  {
    return c->getCUMvField(l)->getMvRefPair(part);
  }

  InterTestScene s;
  int ref0 = -1;
  int ref1 = -1;
};
}  // namespace vextest
