/*
 * Stores the video usability information as independent values and flags, each with a default that
 * stands until it is set. No setter touches another member: storing a value does not raise its
 * present flag, and clearing a flag leaves the values behind it as they were. Code that reads or
 * writes a group therefore has to consult the group's flag itself. The display window, HRD record
 * and timing are embedded objects that can be edited through the returned reference or pointer.
 */
#pragma once
// Video usability information of the SPS.

#include "TComHRD.h"

class TComVUI
{
public:
  TComVUI() {}
  virtual ~TComVUI() {}

  bool getAspectRatioInfoPresentFlag() const { return m_aspectRatioInfoPresentFlag; }
  void setAspectRatioInfoPresentFlag(bool b) { m_aspectRatioInfoPresentFlag = b; }
  // In H.265 the explicit width and height below apply when this is 255; other defined values
  // select a ratio from a table. The class does not enforce that link, so both sizes can be set
  // with any idc.
  int getAspectRatioIdc() const { return m_aspectRatioIdc; }
  void setAspectRatioIdc(int x) { m_aspectRatioIdc = x; }
  int getSarWidth() const { return m_sarWidth; }
  void setSarWidth(int x) { m_sarWidth = x; }
  int getSarHeight() const { return m_sarHeight; }
  void setSarHeight(int x) { m_sarHeight = x; }

  bool getOverscanInfoPresentFlag() const { return m_overscanInfoPresentFlag; }
  void setOverscanInfoPresentFlag(bool b) { m_overscanInfoPresentFlag = b; }
  bool getOverscanAppropriateFlag() const { return m_overscanAppropriateFlag; }
  void setOverscanAppropriateFlag(bool b) { m_overscanAppropriateFlag = b; }

  bool getVideoSignalTypePresentFlag() const { return m_videoSignalTypePresentFlag; }
  void setVideoSignalTypePresentFlag(bool b) { m_videoSignalTypePresentFlag = b; }
  int getVideoFormat() const { return m_videoFormat; }
  void setVideoFormat(int x) { m_videoFormat = x; }
  bool getVideoFullRangeFlag() const { return m_videoFullRangeFlag; }
  void setVideoFullRangeFlag(bool b) { m_videoFullRangeFlag = b; }
  // This flag is nested in the syntax: the colour description is coded inside the video signal
  // type group, so it has an effect in the stream when getVideoSignalTypePresentFlag() is true as
  // well. Setting one does not set the other.
  bool getColourDescriptionPresentFlag() const { return m_colourDescriptionPresentFlag; }
  void setColourDescriptionPresentFlag(bool b) { m_colourDescriptionPresentFlag = b; }
  int getColourPrimaries() const { return m_colourPrimaries; }
  void setColourPrimaries(int x) { m_colourPrimaries = x; }
  int getTransferCharacteristics() const { return m_transferCharacteristics; }
  void setTransferCharacteristics(int x) { m_transferCharacteristics = x; }
  int getMatrixCoefficients() const { return m_matrixCoefficients; }
  void setMatrixCoefficients(int x) { m_matrixCoefficients = x; }

  bool getChromaLocInfoPresentFlag() const { return m_chromaLocInfoPresentFlag; }
  void setChromaLocInfoPresentFlag(bool b) { m_chromaLocInfoPresentFlag = b; }
  // The two fields are held separately, so a progressive source that wants one chroma position has
  // to set both.
  int getChromaSampleLocTypeTopField() const { return m_chromaSampleLocTypeTopField; }
  void setChromaSampleLocTypeTopField(int x) { m_chromaSampleLocTypeTopField = x; }
  int getChromaSampleLocTypeBottomField() const { return m_chromaSampleLocTypeBottomField; }
  void setChromaSampleLocTypeBottomField(int x) { m_chromaSampleLocTypeBottomField = x; }

  bool getNeutralChromaIndicationFlag() const { return m_neutralChromaIndicationFlag; }
  void setNeutralChromaIndicationFlag(bool b) { m_neutralChromaIndicationFlag = b; }
  bool getFieldSeqFlag() const { return m_fieldSeqFlag; }
  void setFieldSeqFlag(bool b) { m_fieldSeqFlag = b; }
  bool getFrameFieldInfoPresentFlag() const { return m_frameFieldInfoPresentFlag; }
  void setFrameFieldInfoPresentFlag(bool b) { m_frameFieldInfoPresentFlag = b; }

  // Returns the member itself, so a change made through the reference alters this object at once;
  // setDefaultDisplayWindow replaces the whole window instead.
  Window& getDefaultDisplayWindow() { return m_defaultDisplayWindow; }
  const Window& getDefaultDisplayWindow() const { return m_defaultDisplayWindow; }
  void setDefaultDisplayWindow(const Window& w) { m_defaultDisplayWindow = w; }

  bool getHrdParametersPresentFlag() const { return m_hrdParametersPresentFlag; }
  void setHrdParametersPresentFlag(bool b) { m_hrdParametersPresentFlag = b; }
  // The record is embedded, so the pointer is never null and does not show whether HRD data is in
  // use; getHrdParametersPresentFlag() tells that. The pointer is valid as long as this object
  // lives.
  TComHRD* getHrdParameters() { return &m_hrdParameters; }
  const TComHRD* getHrdParameters() const { return &m_hrdParameters; }
  TimingInfo* getTimingInfo() { return &m_timingInfo; }
  const TimingInfo* getTimingInfo() const { return &m_timingInfo; }

  // Governs the group down to the motion vector lengths. While it is false the members keep their
  // defaults, or whatever was set before, and the getters still return them.
  bool getBitstreamRestrictionFlag() const { return m_bitstreamRestrictionFlag; }
  void setBitstreamRestrictionFlag(bool b) { m_bitstreamRestrictionFlag = b; }
  bool getTilesFixedStructureFlag() const { return m_tilesFixedStructureFlag; }
  void setTilesFixedStructureFlag(bool b) { m_tilesFixedStructureFlag = b; }
  bool getMotionVectorsOverPicBoundariesFlag() const { return m_motionVectorsOverPicBoundariesFlag; }
  void setMotionVectorsOverPicBoundariesFlag(bool b) { m_motionVectorsOverPicBoundariesFlag = b; }
  bool getRestrictedRefPicListsFlag() const { return m_restrictedRefPicListsFlag; }
  void setRestrictedRefPicListsFlag(bool b) { m_restrictedRefPicListsFlag = b; }
  int getMinSpatialSegmentationIdc() const { return m_minSpatialSegmentationIdc; }
  void setMinSpatialSegmentationIdc(int x) { m_minSpatialSegmentationIdc = x; }
  int getMaxBytesPerPicDenom() const { return m_maxBytesPerPicDenom; }
  void setMaxBytesPerPicDenom(int x) { m_maxBytesPerPicDenom = x; }
  int getMaxBitsPerMinCuDenom() const { return m_maxBitsPerMinCuDenom; }
  void setMaxBitsPerMinCuDenom(int x) { m_maxBitsPerMinCuDenom = x; }
  int getLog2MaxMvLengthHorizontal() const { return m_log2MaxMvLengthHorizontal; }
  void setLog2MaxMvLengthHorizontal(int x) { m_log2MaxMvLengthHorizontal = x; }
  int getLog2MaxMvLengthVertical() const { return m_log2MaxMvLengthVertical; }
  void setLog2MaxMvLengthVertical(int x) { m_log2MaxMvLengthVertical = x; }

private:
  bool m_aspectRatioInfoPresentFlag = false;
  int m_aspectRatioIdc = 0;
  int m_sarWidth = 0;
  int m_sarHeight = 0;
  bool m_overscanInfoPresentFlag = false;
  bool m_overscanAppropriateFlag = false;
  bool m_videoSignalTypePresentFlag = false;
  int m_videoFormat = 5;  // unspecified
  bool m_videoFullRangeFlag = false;
  bool m_colourDescriptionPresentFlag = false;
  // These three defaults are code points, not counts: 0 would not mean "unspecified", so the
  // explicit 2 must stay if the initializers are ever reworked.
  int m_colourPrimaries = 2;          // unspecified
  int m_transferCharacteristics = 2;  // unspecified
  int m_matrixCoefficients = 2;       // unspecified
  bool m_chromaLocInfoPresentFlag = false;
  int m_chromaSampleLocTypeTopField = 0;
  int m_chromaSampleLocTypeBottomField = 0;
  bool m_neutralChromaIndicationFlag = false;
  bool m_fieldSeqFlag = false;
  bool m_frameFieldInfoPresentFlag = false;
  Window m_defaultDisplayWindow;
  bool m_hrdParametersPresentFlag = false;
  TComHRD m_hrdParameters;
  TimingInfo m_timingInfo;
  bool m_bitstreamRestrictionFlag = false;
  bool m_tilesFixedStructureFlag = false;
  // Starts true, the permissive value: motion vectors may refer to samples outside the picture.
  bool m_motionVectorsOverPicBoundariesFlag = true;
  bool m_restrictedRefPicListsFlag = true;
  // 0 states no minimum size for independently decodable segments.
  int m_minSpatialSegmentationIdc = 0;
  // A denominator: a larger value promises a smaller maximum picture size, and 0 promises no
  // limit. The next field works the same way for the bits of a coding unit.
  int m_maxBytesPerPicDenom = 2;
  int m_maxBitsPerMinCuDenom = 1;
  // An exponent n limits a vector component to -2^n .. 2^n - 1 in quarter luma samples. For 15
  // that is -32768 .. 32767, about 8192 luma samples either way.
  int m_log2MaxMvLengthHorizontal = 15;
  int m_log2MaxMvLengthVertical = 15;
};
