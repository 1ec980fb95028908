/*
 * Plain value storage for profile, tier and level data, plus a lookup of the largest picture size
 * by level. TComProfileTierLevel holds its ProfileTierLevel entries by value and hands out
 * pointers to them, so a caller writes a field through the entry and not through the container.
 * Setters store their argument without comparing it with other fields; only array indices are
 * asserted. The presence flags of a sub-layer live beside its entry, and nothing here keeps the
 * two in step.
 */
#pragma once
// Profile, tier and level of a coded video sequence: one entry for the general level
// and one per sub-layer. All fields are zero or false at construction.

#include "CommonDef.h"

// Largest picture size in luma samples (MaxLumaPs) at a level. "None", level 8.5 and
// values that name no level get the largest bound of any level.
inline uint32_t getMaxLumaPictureSize(Level::Name level)
{
  // Levels 4.1, 5.1 and 5.2 share the bound of their major level, while 2.1 and 3.1 have their
  // own. A 1920x1080 picture has 2073600 luma samples: too many for the 983040 of level 3.1,
  // within the 2228224 of level 4.
  switch (level)
  {
  case Level::LEVEL1: return 36864;
  case Level::LEVEL2: return 122880;
  case Level::LEVEL2_1: return 245760;
  case Level::LEVEL3: return 552960;
  case Level::LEVEL3_1: return 983040;
  case Level::LEVEL4:
  case Level::LEVEL4_1: return 2228224;
  case Level::LEVEL5:
  case Level::LEVEL5_1:
  case Level::LEVEL5_2: return 8912896;
  // Any level not listed above lands here, so a new level with a smaller bound needs its own case.
  default: return 35651584;
  }
}

// One profile-tier-level entry.
class ProfileTierLevel
{
public:
  static constexpr int NUM_PROFILE_COMPATIBILITY_FLAGS = 32;

  ProfileTierLevel() {}
  virtual ~ProfileTierLevel() {}

  int getProfileSpace() const { return m_profileSpace; }
  void setProfileSpace(int x) { m_profileSpace = x; }
  Level::Tier getTierFlag() const { return m_tierFlag; }
  void setTierFlag(Level::Tier x) { m_tierFlag = x; }
  Profile::Name getProfileIdc() const { return m_profileIdc; }
  void setProfileIdc(Profile::Name x) { m_profileIdc = x; }
  bool getProfileCompatibilityFlag(int i) const
  {
    assert(i >= 0 && i < NUM_PROFILE_COMPATIBILITY_FLAGS);
    return m_profileCompatibilityFlag[i];
  }
  // Changes this one flag only. setProfileIdc does not set the matching flag either, so a caller
  // that needs both to agree must make both calls.
  void setProfileCompatibilityFlag(int i, bool x)
  {
    assert(i >= 0 && i < NUM_PROFILE_COMPATIBILITY_FLAGS);
    m_profileCompatibilityFlag[i] = x;
  }
  Level::Name getLevelIdc() const { return m_levelIdc; }
  void setLevelIdc(Level::Name x) { m_levelIdc = x; }

  bool getProgressiveSourceFlag() const { return m_progressiveSourceFlag; }
  void setProgressiveSourceFlag(bool b) { m_progressiveSourceFlag = b; }
  bool getInterlacedSourceFlag() const { return m_interlacedSourceFlag; }
  void setInterlacedSourceFlag(bool b) { m_interlacedSourceFlag = b; }
  bool getNonPackedConstraintFlag() const { return m_nonPackedConstraintFlag; }
  void setNonPackedConstraintFlag(bool b) { m_nonPackedConstraintFlag = b; }
  bool getFrameOnlyConstraintFlag() const { return m_frameOnlyConstraintFlag; }
  void setFrameOnlyConstraintFlag(bool b) { m_frameOnlyConstraintFlag = b; }

  uint32_t getBitDepthConstraint() const { return m_bitDepthConstraintValue; }
  void setBitDepthConstraint(uint32_t bitDepth) { m_bitDepthConstraintValue = bitDepth; }
  ChromaFormat getChromaFormatConstraint() const { return m_chromaFormatConstraintValue; }
  void setChromaFormatConstraint(ChromaFormat fmt) { m_chromaFormatConstraintValue = fmt; }
  bool getIntraConstraintFlag() const { return m_intraConstraintFlag; }
  void setIntraConstraintFlag(bool b) { m_intraConstraintFlag = b; }
  bool getOnePictureOnlyConstraintFlag() const { return m_onePictureOnlyConstraintFlag; }
  void setOnePictureOnlyConstraintFlag(bool b) { m_onePictureOnlyConstraintFlag = b; }
  bool getLowerBitRateConstraintFlag() const { return m_lowerBitRateConstraintFlag; }
  void setLowerBitRateConstraintFlag(bool b) { m_lowerBitRateConstraintFlag = b; }

private:
  int m_profileSpace = 0;
  Level::Tier m_tierFlag = Level::MAIN;
  Profile::Name m_profileIdc = Profile::NONE;
  bool m_profileCompatibilityFlag[NUM_PROFILE_COMPATIBILITY_FLAGS] = {};
  // While the level is NONE, getMaxLumaPictureSize returns its largest bound for it, so an unset
  // level does not limit the picture size.
  Level::Name m_levelIdc = Level::NONE;
  bool m_progressiveSourceFlag = false;
  bool m_interlacedSourceFlag = false;
  bool m_nonPackedConstraintFlag = false;
  bool m_frameOnlyConstraintFlag = false;
  uint32_t m_bitDepthConstraintValue = 0;
  // An entry whose constraint was never set reads the same as one set to 4:0:0.
  ChromaFormat m_chromaFormatConstraintValue = CHROMA_400;
  bool m_intraConstraintFlag = false;
  bool m_onePictureOnlyConstraintFlag = false;
  bool m_lowerBitRateConstraintFlag = false;
};

// The general entry and one entry per sub-layer (sub-layers 0 .. MAX_TLAYER - 2), each
// sub-layer with its profile-present and level-present flags.
class TComProfileTierLevel
{
public:
  // One less than the number of temporal layers, because in H.265 the general entry describes the
  // highest sub-layer.
  static constexpr int MAX_SUB_LAYERS = MAX_TLAYER - 1;

  TComProfileTierLevel() {}
  virtual ~TComProfileTierLevel() {}

  // Points into this object: writes through it change the stored entry, and it is valid only as
  // long as the object lives.
  ProfileTierLevel* getGeneralPTL() { return &m_generalPTL; }
  const ProfileTierLevel* getGeneralPTL() const { return &m_generalPTL; }
  ProfileTierLevel* getSubLayerPTL(int i)
  {
    assert(i >= 0 && i < MAX_SUB_LAYERS);
    return &m_subLayerPTL[i];
  }
  const ProfileTierLevel* getSubLayerPTL(int i) const
  {
    assert(i >= 0 && i < MAX_SUB_LAYERS);
    return &m_subLayerPTL[i];
  }

  bool getSubLayerProfilePresentFlag(int i) const
  {
    assert(i >= 0 && i < MAX_SUB_LAYERS);
    return m_subLayerProfilePresentFlag[i];
  }
  // Marks presence only. The entry keeps its contents when the flag is cleared, so a reader has to
  // test the flag before using the entry.
  void setSubLayerProfilePresentFlag(int i, bool x)
  {
    assert(i >= 0 && i < MAX_SUB_LAYERS);
    m_subLayerProfilePresentFlag[i] = x;
  }
  bool getSubLayerLevelPresentFlag(int i) const
  {
    assert(i >= 0 && i < MAX_SUB_LAYERS);
    return m_subLayerLevelPresentFlag[i];
  }
  void setSubLayerLevelPresentFlag(int i, bool x)
  {
    assert(i >= 0 && i < MAX_SUB_LAYERS);
    m_subLayerLevelPresentFlag[i] = x;
  }

private:
  ProfileTierLevel m_generalPTL;
  ProfileTierLevel m_subLayerPTL[MAX_SUB_LAYERS];
  bool m_subLayerProfilePresentFlag[MAX_SUB_LAYERS] = {};
  bool m_subLayerLevelPresentFlag[MAX_SUB_LAYERS] = {};
};
