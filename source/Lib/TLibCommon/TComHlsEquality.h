#pragma once
// Equality of the high-level syntax objects in everything the bitstream carries: a
// parameter set or slice header written and parsed back compares equal to the
// original. Settings that are never coded (network settings, encoder-only limits, the
// background picture, derived prediction weights) are not compared.

#include "TComSlice.h"
#include "TComVPS.h"

bool operator==(const Window& a, const Window& b);
bool operator==(const ProfileTierLevel& a, const ProfileTierLevel& b);
bool operator==(const TComProfileTierLevel& a, const TComProfileTierLevel& b);
bool operator==(const TimingInfo& a, const TimingInfo& b);
bool operator==(const TComHRD& a, const TComHRD& b);
bool operator==(const TComVUI& a, const TComVUI& b);
bool operator==(const TComScalingList& a, const TComScalingList& b);
bool operator==(const TComReferencePictureSet& a, const TComReferencePictureSet& b);
bool operator==(const TComVPS& a, const TComVPS& b);
bool operator==(const TComSPS& a, const TComSPS& b);
bool operator==(const TComPPS& a, const TComPPS& b);
bool operator==(const TComRefPicListModification& a, const TComRefPicListModification& b);
bool operator==(const ClipParam& a, const ClipParam& b);

// The slice-header fields of two slices; weights are compared for the active references.
// The clipping bounds are not: the writer takes them from the picture, the parser puts
// them into the slice.
bool sameSliceHeader(const TComSlice& a, const TComSlice& b);

